// Screens that keep one settings record each: the program date (with the
// date checks other screens use), the company identification, the default
// order of the lookups, the receipt banner lines and the current year.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <bwps/message_names.h>
#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/pos_transaction.h"
#include "bwps/records.h"
#include "bwps/records/messages.h"
#include "bwps/reports.h"
#include "bwps/right_names.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "bwps/setup_screens.h"
#include "bwps/string_names.h"
#include "bwps/table.h"
#include "bwps/users.h"
#include "fx.h"
#include "recman.h"
#include "setup/setup_screen.h"
#include "text_encoding.h"

using bwps::FileNo;
using bwps::KeyBuffer;
using bwps::Status;
using bwps::Table;

namespace {

constexpr int kColourSetDate = 5;
constexpr int kRightProgramDate = bwps::right::kSystemDate;
// Bit in the report block's first word that AcceptProgramDate sets when a date text was produced
// and clears otherwise.
constexpr uint32_t kReportDateSet = 0x40;
constexpr int kF2 = FX_KEY_F2, kF4 = FX_KEY_F4, kF5 = FX_KEY_F5;

// Copies exactly GENERAL_KEY_SIZE bytes, so key must point to at least that many.
KeyBuffer GeneralKey(const char* key)
{
    KeyBuffer buffer;
    std::memcpy(buffer.bytes, key, GENERAL_KEY_SIZE);
    return buffer;
}

using bwps::text::FieldText;

// Opens a window of the given rows and columns at a row and column.
void OpenWindow(FxWindow* window, int row, int column, int rows, int columns, const char* name)
{
    // Sizes become inclusive end corners: row 5 with 7 rows and column 27 with 52 columns give a
    // window from 5,27 to 11,78.
    FxWindowCreate(window, row, column, row + rows - 1, column + columns - 1, 1, 1, ' ', nullptr);
    FxWindowSetName(window, name);
}

// ============================================================ program date

struct DateScreen {
    // The callbacks cast their context straight to DateScreen, which holds only while fx stays the
    // first member.
    FxContext fx;  // first
    FxForm form;
    FxWindow window;
    uint8_t colours[COLOR_SET_SIZE];
};

int LoadProgramDate(void* context)
{
    auto* s = static_cast<DateScreen*>(context);
    SessionBlock* session = GetSessionPaths();
    // A zero session date means none is set yet: today's system date is taken and handed to the
    // framework too, so both agree before it is shown.
    if (session->ProgramDate == 0) {
        FxTodayRefresh();
        session->ProgramDate = FxSystemDate();
        FxSetProgramDate(session->ProgramDate);
    }
    char text[16] = {};
    FxTimeToText(text, session->ProgramDate);
    FxFieldSet(&s->form, 1, text);
    return FX_GO_ON;
}

int AcceptProgramDate(void* context)
{
    auto* s = static_cast<DateScreen*>(context);
    const std::string text = FxFieldGet(&s->form, 1);
    // A date outside the years the framework counts in would leave the
    // program without a usable working date: refused like a wrong date.
    if (!ValidateDateText(text.c_str(), 0))
        return FX_STAY;
    // The check above does not allow a blank date, so only text that passed it is parsed and
    // stored in the session and the framework.
    const int32_t date = FxDateParse(text.c_str());
    GetSessionPaths()->ProgramDate = date;
    FxSetProgramDate(date);
    // When a report block exists, its date gets the text, zero-filled and cut to the field's size,
    // and the date-set bit follows whether that text is empty.
    FxReportBlock* block = FxReportBlockGet();
    if (block != nullptr) {
        char shown[16] = {};
        FxTimeToText(shown, date);
        std::memset(block->date, 0, sizeof block->date);
        std::memcpy(block->date, shown, std::min(sizeof block->date, std::strlen(shown)));
        SetFlagBits(block, kReportDateSet, shown[0] != '\0');
    }
    ShowPeriodStatus();
    FxShowStatusText("Saved.");
    // Serves as both the field's exit and the F10 handler; a refused date keeps the screen open on
    // the field.
    return FX_LEAVE;
}

// One date field and the empty entry that ends the template; RSEDITDATE loads a copy of it, never
// the constant itself.
constexpr std::array<ScreenField, 2> kDateTemplate{{
    bwps::Field(1, 2, 20, "nn/nn/nnnn").Exit(AcceptProgramDate).Prompt(bwps::str::kWorkingDate),
    {},
}};

// ================================================== company identification

enum : int {
    // These numbers must match the field numbers used in kCompanyTemplate and kCompanyTexts.
    C_NAME = 1,
    C_ADDRESS1,
    C_ADDRESS2,
    C_ADDRESS3,
    C_ADDRESS4,
    C_REFERENCE,
    C_PHONE1,
    C_PHONE2,
    C_FAX,
    C_TEXT393,
    C_TEXT424,
    C_PICTURE_SHOWN,
    C_PICTURE
};

struct CompanyScreen : bwps::setup::SetupScreen {
    // Filled by LoadCompany and refilled from the screen on save.
    TagCompanyRecord record;
};

// The text fields and the record areas they edit.
struct CompanyText {
    int field;
    size_t offset;
    size_t size;
};
// Lets the loader and the saver handle the eleven text fields in one loop; the choice and picture
// fields are handled on their own.
constexpr CompanyText kCompanyTexts[] = {
    {C_NAME, offsetof(TagCompanyRecord, Name), sizeof(TagCompanyRecord::Name)},
    {C_ADDRESS1, offsetof(TagCompanyRecord, Address1), sizeof(TagCompanyRecord::Address1)},
    {C_ADDRESS2, offsetof(TagCompanyRecord, Address2), sizeof(TagCompanyRecord::Address2)},
    {C_ADDRESS3, offsetof(TagCompanyRecord, Address3), sizeof(TagCompanyRecord::Address3)},
    {C_ADDRESS4, offsetof(TagCompanyRecord, Address4), sizeof(TagCompanyRecord::Address4)},
    {C_REFERENCE, offsetof(TagCompanyRecord, Reference), sizeof(TagCompanyRecord::Reference)},
    {C_PHONE1, offsetof(TagCompanyRecord, Phone), sizeof(TagCompanyRecord::Phone)},
    {C_PHONE2, offsetof(TagCompanyRecord, Phone2), sizeof(TagCompanyRecord::Phone2)},
    {C_FAX, offsetof(TagCompanyRecord, Fax), sizeof(TagCompanyRecord::Fax)},
    {C_TEXT393, offsetof(TagCompanyRecord, Text393), sizeof(TagCompanyRecord::Text393)},
    {C_TEXT424, offsetof(TagCompanyRecord, Text424), sizeof(TagCompanyRecord::Text424)},
};

char* Area(TagCompanyRecord& record, const CompanyText& t)
{
    // Start of the t.size-byte area at t.offset inside record.
    return reinterpret_cast<char*>(&record) + t.offset;
}

int LoadCompany(void* context)
{
    auto* s = bwps::setup::ScreenOf<CompanyScreen>(context);
    // Zeroed first; a failed read leaves the screen at once.
    std::memset(&s->record, 0, sizeof s->record);
    if (ReadGeneralRecord(0, s->files[0].Handle(), GENERAL_COMPANY_SIZE, GENERAL_KEY_COMPANY,
                          &s->record) != 0)
        return FX_LEAVE;
    for (const auto& t : kCompanyTexts) {
        const char* area = Area(s->record, t);
        // strnlen stops at the area size, so text filling its whole area without a NUL is shown
        // without reading past it.
        FxFieldSet(&s->form, t.field, std::string(area, strnlen(area, t.size)).c_str());
    }
    // 'Y' selects choice 1, Yes; any other byte, an empty record's 0 included, selects No.
    FxChoiceSet(&s->form, C_PICTURE_SHOWN, s->record.PictureShown == 'Y' ? 1 : 2);
    // The stored picture name is in the kept encoding and is turned into UTF-8 for the field.
    FxFieldSet(&s->form, C_PICTURE,
               bwps::encoding::Utf8FromKept(FieldText(s->record.Picture)).c_str());
    FxFormRedraw(&s->fx, &s->form);
    return FX_GO_ON;
}

// A picture path keeps only its file name and extension.
std::string PictureName(const std::string& path)
{
    // Everything up to the last slash, backslash or colon is dropped, so "C:\pics\logo.bmp"
    // becomes "logo.bmp"; a name longer than the picture area less one byte is cut.
    const auto cut = path.find_last_of("/\\:");
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    char text[sizeof(TagCompanyRecord::Picture)] = {};
    std::memcpy(text, name.data(), std::min(name.size(), sizeof text - 1));
    FxTrimText(5, text);
    return text;
}

// The screen's fields into a record.
void TakeCompany(CompanyScreen* s, TagCompanyRecord& record)
{
    for (const auto& t : kCompanyTexts) {
        char* area = Area(record, t);
        const std::string text = FxFieldGet(&s->form, t.field);
        // Each area is zero-filled and takes at most size - 1 characters, so it always ends in a
        // NUL: a 41-byte area keeps the first 40.
        std::memset(area, 0, t.size);
        std::memcpy(area, text.data(), std::min(text.size(), t.size - 1));
    }
    record.PictureShown = FxChoiceGet(&s->form, C_PICTURE_SHOWN) == 1 ? 'Y' : 'N';
    bwps::text::Put(record.Picture, PictureName(bwps::text::Trim(FxFieldGet(&s->form, C_PICTURE))));
}

int OnSaveCompany(void* context)
{
    auto* s = bwps::setup::ScreenOf<CompanyScreen>(context);
    // A blank or all-space company name is refused before anything is read or written.
    if (bwps::text::Trim(FxFieldGet(&s->form, C_NAME)).empty()) {
        ShowMessage(bwps::msg::kNameEmpty, 1);
        return FX_STAY;
    }
    TakeCompany(s, s->record);
    // The record as stored now takes the screen's fields; what the other
    // writers of the record keep beside them stays.
    Table& general = s->files[0];
    TagCompanyRecord stored{};
    KeyBuffer key = GeneralKey(GENERAL_KEY_COMPANY);
    Status st = general.Get(B_GET_EQUAL, key.bytes, &stored, sizeof stored);
    if (!st.Ok()) {
        st.Report();
        return FX_LEAVE;
    }
    TakeCompany(s, stored);
    st = general.Update(stored, &key);
    if (st.Ok()) {
        FxShowStatusText("Saved.");
        return FX_LEAVE;
    }
    st.Report();
    // On a conflict or duplicate key the screen's record is given up; other errors keep the user
    // on the screen to try again.
    return st.Is(B_CONFLICT) || st.Is(B_DUPLICATE_KEY) ? FX_RECORD_DONE : FX_STAY;
}

// Choice 1 is Yes and choice 2 is No, the order LoadCompany and TakeCompany rely on.
constexpr char kYesNo[] = "Yes,No";

constexpr std::array<ScreenField, 14> kCompanyTemplate{{
    bwps::Field(C_NAME, 1, 20, "%-40s").Prompt(bwps::str::kCompanyName),
    bwps::Field(C_ADDRESS1, 2, 20, "%-40s").Prompt(bwps::str::kCompanyAddressLine),
    bwps::Field(C_ADDRESS2, 3, 20, "%-40s").Prompt(bwps::str::kCompanyAddressLine),
    bwps::Field(C_ADDRESS3, 4, 20, "%-40s").Prompt(bwps::str::kCompanyAddressLine),
    bwps::Field(C_ADDRESS4, 5, 20, "%-40s").Prompt(bwps::str::kCompanyAddressLine4),
    bwps::Field(C_REFERENCE, 6, 20, "%-13s").Prompt(bwps::str::kCompanyReference),
    bwps::Field(C_PHONE1, 7, 20, "(nnn) nnn-nnnn").Prompt(bwps::str::kCompanyPhone),
    bwps::Field(C_PHONE2, 7, 40, "(nnn) nnn-nnnn").Prompt(bwps::str::kCompanyPhone),
    bwps::Field(C_FAX, 7, 60, "(nnn) nnn-nnnn").Prompt(bwps::str::kCompanyPhone),
    bwps::Field(C_TEXT393, 8, 20, "%-13s").Prompt(bwps::str::kCompanyFurtherNumber),
    bwps::Field(C_TEXT424, 8, 40, "%-13s").Prompt(bwps::str::kCompanyFurtherNumber),
    bwps::Field(C_PICTURE_SHOWN, 9, 20, "%-3sm")
        .Choices(kYesNo)
        .Prompt(bwps::str::kCompanyShowsPicture),
    // The framework's fields hold 255 characters; the stored name and
    // extension never need more.
    bwps::Field(C_PICTURE, 9, 46, "%-255sP").Prompt(bwps::str::kCompanyPictureFile),
    {},
}};

// ============================================================ lookup orders

struct OrderField {
    int field;
    size_t offset;  // in TagLookUps
    const char* choices;
    // Byte stored for choice 1; second is the byte for choice 2.
    char first;
    char second;
};

// Byte offset of element index in one of TagLookUps' arrays.
#define ORDER(array, index) (offsetof(TagLookUps, array) + (index))
constexpr const char kCodeName[] = "Code,Name";
constexpr const char kCodeDescription[] = "Code,Description";
constexpr const char kNumberCode[] = "Number,Code";
// Field numbers do not follow the array index and 14 is unused; field 13 edits LookupOrder16 and
// the last three edit DocumentOrder. Each entry's choices must match its template field.
constexpr OrderField kOrderFields[] = {
    {1, ORDER(LookupOrder, 0), kCodeName, 'C', 'N'},
    {2, ORDER(LookupOrder, 1), kCodeName, 'C', 'N'},
    {3, ORDER(LookupOrder, 3), kCodeDescription, 'C', 'D'},
    {4, ORDER(LookupOrder, 4), kCodeDescription, 'C', 'D'},
    {5, ORDER(LookupOrder, 13), kCodeDescription, 'C', 'D'},
    {6, ORDER(LookupOrder, 5), kCodeDescription, 'C', 'D'},
    {7, ORDER(LookupOrder, 7), kCodeDescription, 'C', 'D'},
    {8, ORDER(LookupOrder, 9), kNumberCode, 'N', 'C'},
    {9, ORDER(LookupOrder, 8), kCodeName, 'C', 'N'},
    {10, ORDER(LookupOrder, 12), kCodeDescription, 'C', 'D'},
    {11, ORDER(LookupOrder, 11), kCodeDescription, 'C', 'D'},
    {12, ORDER(LookupOrder, 10), kCodeDescription, 'C', 'D'},
    {13, offsetof(TagLookUps, LookupOrder16), kCodeDescription, 'C', 'D'},
    {15, ORDER(DocumentOrder, 2), kNumberCode, 'N', 'C'},
    {16, ORDER(DocumentOrder, 7), kNumberCode, 'N', 'C'},
    {17, ORDER(DocumentOrder, 4), kNumberCode, 'N', 'C'},
};
#undef ORDER

struct LookupOrderScreen : bwps::setup::SetupScreen {
    TagLookUps record;
};

char& OrderByte(TagLookUps& record, const OrderField& f)
{
    // A reference, so reads and writes both go to the byte at the field's offset.
    return reinterpret_cast<char*>(&record)[f.offset];
}

int LoadLookupOrders(void* context)
{
    auto* s = bwps::setup::ScreenOf<LookupOrderScreen>(context);
    Table& general = s->files[0];
    KeyBuffer key = GeneralKey(GENERAL_KEY_LOOKUPS);
    const Status st = general.Get(B_GET_EQUAL, key.bytes, &s->record, sizeof s->record);
    if (!st.Ok()) {
        st.Report();
        return FX_LEAVE;
    }
    for (const auto& f : kOrderFields)
        FxChoiceSet(&s->form, f.field, OrderByte(s->record, f) == f.second ? 2 : 1);
    return FX_GO_ON;
}

int OnSaveLookupOrders(void* context)
{
    auto* s = bwps::setup::ScreenOf<LookupOrderScreen>(context);
    for (const auto& f : kOrderFields)
        OrderByte(s->record, f) = FxChoiceGet(&s->form, f.field) == 2 ? f.second : f.first;
    Table& general = s->files[0];
    KeyBuffer key = GeneralKey(GENERAL_KEY_LOOKUPS);
    // On the position of the start's read: a change another station made
    // since then is a conflict, not overwritten.
    const Status st = general.Update(s->record, &key);
    if (st.Ok()) {
        FxShowStatusText("Saved.");
        return FX_LEAVE;
    }
    st.Report();
    return st.Is(B_CONFLICT) || st.Is(B_DUPLICATE_KEY) ? FX_RECORD_DONE : FX_STAY;
}

// Fields 1 to 12 on rows 1 to 12 at column 30, then fields 13, 15, 16 and 17 on rows 1 to 4 at
// column 66.
constexpr std::array<ScreenField, 17> kLookupOrderTemplate{{
    bwps::Field(1, 1, 30, "%-4sm").Choices(kCodeName).Prompt(bwps::str::kLookupOrderByName),
    bwps::Field(2, 2, 30, "%-4sm").Choices(kCodeName).Prompt(bwps::str::kLookupOrderByName),
    bwps::Field(3, 3, 30, "%-11sm")
        .Choices(kCodeDescription)
        .Prompt(bwps::str::kLookupOrderByDescription),
    bwps::Field(4, 4, 30, "%-11sm")
        .Choices(kCodeDescription)
        .Prompt(bwps::str::kLookupOrderByDescription),
    bwps::Field(5, 5, 30, "%-11sm")
        .Choices(kCodeDescription)
        .Prompt(bwps::str::kLookupOrderByDescription),
    bwps::Field(6, 6, 30, "%-11sm")
        .Choices(kCodeDescription)
        .Prompt(bwps::str::kLookupOrderByDescription),
    bwps::Field(7, 7, 30, "%-11sm")
        .Choices(kCodeDescription)
        .Prompt(bwps::str::kLookupOrderByDescription),
    bwps::Field(8, 8, 30, "%-6sm").Choices(kNumberCode).Prompt(bwps::str::kLookupOrderByNumber),
    bwps::Field(9, 9, 30, "%-4sm").Choices(kCodeName).Prompt(bwps::str::kLookupOrderByName),
    bwps::Field(10, 10, 30, "%-11sm")
        .Choices(kCodeDescription)
        .Prompt(bwps::str::kLookupOrderByDescription),
    bwps::Field(11, 11, 30, "%-11sm")
        .Choices(kCodeDescription)
        .Prompt(bwps::str::kLookupOrderByDescription),
    bwps::Field(12, 12, 30, "%-11sm")
        .Choices(kCodeDescription)
        .Prompt(bwps::str::kLookupOrderByDescription),
    bwps::Field(13, 1, 66, "%-11sm")
        .Choices(kCodeDescription)
        .Prompt(bwps::str::kLookupOrderByDescription),
    bwps::Field(15, 2, 66, "%-6sm").Choices(kNumberCode).Prompt(bwps::str::kLookupOrderByNumber),
    bwps::Field(16, 3, 66, "%-6sm").Choices(kNumberCode).Prompt(bwps::str::kLookupOrderByNumber),
    bwps::Field(17, 4, 66, "%-6sm").Choices(kNumberCode).Prompt(bwps::str::kLookupOrderByNumber),
    {},
}};

// ================================================================ banners

struct BannerScreen : bwps::setup::SetupScreen {
    TagBanners* banners;  // the caller's area
    // True when no stored record was found, so the save must insert rather than update.
    bool isNew;
};
enum {
    // Slots follow the file list RSBanners gives OpenSetupScreen: message codes first, then the
    // general file.
    SLOT_MESSAGES = 0,
    SLOT_GENERAL = 1
};

int LoadBanners(void* context)
{
    auto* s = bwps::setup::ScreenOf<BannerScreen>(context);
    Table& general = s->files[SLOT_GENERAL];
    KeyBuffer key = GeneralKey(GENERAL_KEY_BANNERS);
    const Status st =
        general.Get(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, key.bytes, s->banners, sizeof *s->banners);
    s->isNew = false;
    // A missing record is not an error: the banners start blank and the save inserts them.
    if (st.Is(B_KEY_NOT_FOUND)) {
        std::memset(s->banners, 0, sizeof *s->banners);
        s->isNew = true;
    } else if (!st.Ok()) {
        // Other failures are reported as a plain get-equal, without the lock added to the
        // operation.
        Status{st.status, B_GET_EQUAL, st.file}.Report();
        return FX_LEAVE;
    }
    for (int line = 0; line < BANNER_LINES; ++line)
        FxFieldSet(&s->form, line + 1, FieldText(s->banners->Lines[line]).c_str());
    return FX_GO_ON;
}

int OnBannerLookup(void* context)
{
    auto* s = bwps::setup::ScreenOf<BannerScreen>(context);
    MessageCodeRecord message{};
    // When the picker returns false the fields stay as they are.
    if (!FlyMessages(nullptr, 0, s->files[SLOT_MESSAGES].Handle(), &message, 5, 10, 10, 50,
                     nullptr))
        return FX_STAY;
    // A current field of 0 counts as field 1. Fields up to BANNER_FIRST_GROUP form one group and
    // the rest another; a message fills from the current field only to the end of its group, and
    // lines that do not fit are dropped.
    const int current = std::max(1, static_cast<int>(s->form.currentField));
    const int last = current <= BANNER_FIRST_GROUP ? BANNER_FIRST_GROUP : BANNER_LINES;
    int field = current;
    // Blank lines use up no field: a message with lines "A", "", "B" started on field 2 fills
    // fields 2 and 3.
    for (const auto& line : message.Lines) {
        const std::string text = FieldText(line);
        if (bwps::text::Trim(text.c_str()).empty())
            continue;
        if (field > last)
            break;
        FxFieldSet(&s->form, field++, text.c_str());
    }
    return FX_LOOKUP_SET;
}

int OnSaveBanners(void* context)
{
    auto* s = bwps::setup::ScreenOf<BannerScreen>(context);
    TagBanners& b = *s->banners;
    // The screen's lines go into the caller's area before the write, so that area holds them even
    // when the write fails.
    for (int line = 0; line < BANNER_LINES; ++line)
        bwps::text::Put(b.Lines[line], std::string(FxFieldGet(&s->form, line + 1)));
    // The key bytes are set in the record itself so that inserting a blank new record stores it
    // under the right key.
    std::memcpy(b.Key, GENERAL_KEY_BANNERS, GENERAL_KEY_SIZE);
    Table& general = s->files[SLOT_GENERAL];
    KeyBuffer key = GeneralKey(GENERAL_KEY_BANNERS);
    // On failure the screen stays and isNew is unchanged, so the next F10 tries the same operation
    // again.
    const Status st = s->isNew ? general.Insert(b, &key) : general.Update(b, &key);
    if (!st.Ok()) {
        st.Report();
        return FX_GO_ON;
    }
    s->isNew = false;
    FxShowStatusText("Saved.");
    return FX_LEAVE;
}

constexpr std::array<ScreenField, 9> kBannerTemplate{{
    bwps::Field(1, 2, 10, "%-40s"),
    bwps::Field(2, 3, 10, "%-40s"),
    bwps::Field(3, 4, 10, "%-40s"),
    bwps::Field(4, 5, 10, "%-40s"),
    bwps::Field(5, 6, 10, "%-40s"),
    bwps::Field(6, 9, 10, "%-40s"),
    bwps::Field(7, 10, 10, "%-40s"),
    bwps::Field(8, 11, 10, "%-40s"),
    {},
}};

// ============================================================ current year

struct YearScreen {
    FxContext fx;  // first
    FxForm form;
    FxWindow window;
    // Opened and closed by RSEditCurrentYear itself rather than through OpenSetupScreen.
    Table general;
    TagCurrentYear record;
    bool isNew;
    uint8_t colours[COLOR_SET_SIZE];
};

int LoadCurrentYear(void* context)
{
    auto* s = static_cast<YearScreen*>(context);
    KeyBuffer key = GeneralKey(GENERAL_KEY_CURRENTYEAR);
    // Any failed read, not only a missing key, starts a new record holding the key, a zero Zero
    // and the year of today's date.
    s->isNew = !s->general.Get(B_GET_EQUAL, key.bytes, &s->record, sizeof s->record).Ok();
    if (s->isNew) {
        std::memset(&s->record, 0, sizeof s->record);
        std::memcpy(s->record.Key, GENERAL_KEY_CURRENTYEAR, GENERAL_KEY_SIZE);
        s->record.Zero = 0;
        s->record.Year = static_cast<int16_t>(FxYearOfDate(FxToday()));
    }
    char text[16];
    std::snprintf(text, sizeof text, "%-4ld", static_cast<long>(s->record.Year));
    FxFieldSet(&s->form, 1, text);
    return FX_GO_ON;
}

int OnSaveCurrentYear(void* context)
{
    auto* s = static_cast<YearScreen*>(context);
    // Text that is not a number parses as 0 and is refused; only 1 to 32767 is accepted, so the
    // year fits its 16-bit field.
    const long year = std::strtol(bwps::text::Trim(FxFieldGet(&s->form, 1)).c_str(), nullptr, 10);
    if (year <= 0 || year > 32767) {
        ShowMessage(bwps::msg::kYearZero, 1);
        return FX_STAY;
    }
    s->record.Year = static_cast<int16_t>(year);
    KeyBuffer key = GeneralKey(GENERAL_KEY_CURRENTYEAR);
    const Status st =
        s->isNew ? s->general.Insert(s->record, &key) : s->general.Update(s->record, &key);
    if (!st.Ok()) {
        st.Report();
        return FX_STAY;
    }
    // After a first successful insert, later saves update.
    s->isNew = false;
    FxShowStatusText("Saved.");
    return FX_LEAVE;
}

constexpr std::array<ScreenField, 2> kYearTemplate{{
    bwps::Field(1, 3, 30, "%-4ld"),
    {},
}};

}  // namespace

extern "C" {

// The first four bytes of block are read and written through memcpy, so block need not be aligned.
// mask's bits are set when set is non-zero and cleared otherwise, and the old word is returned:
// word 0x05 with mask 0x40 set becomes 0x45 and returns 0x05.
BWPS_EXPORT uint32_t SetFlagBits(void* block, uint32_t mask, int set)
{
    uint32_t word = 0;
    std::memcpy(&word, block, sizeof word);
    const uint32_t old = word;
    word = set != 0 ? (word | mask) : (word & ~mask);
    std::memcpy(block, &word, sizeof word);
    return old;
}

BWPS_EXPORT int ValidateDateText(const char* text, int blankAllowed)
{
    // A null text is checked as an empty string but never counts as blank, so "  /  /    " is
    // blank when allowed and null is not.
    const char* t = text != nullptr ? text : "";
    // a date field left empty holds only its blanks and separators, or
    // nothing at all: that is the blank date
    if (blankAllowed && text != nullptr && t[std::strspn(t, " /")] == '\0')
        return 1;
    // Returns 1 when FxDateCheck accepts the text; otherwise one message is shown, the
    // out-of-range one when FxDateValid accepts the text and the bad-date one when it does not,
    // and 0 is returned.
    if (FxDateCheck(t))
        return 1;
    ShowMessage(FxDateValid(t) ? bwps::msg::kDateOutside : bwps::msg::kBadDate, 1);
    return 0;
}

BWPS_EXPORT int ValidateDateField(void* context)
{
    // With no context or form the user may go on; unlike the program date screen, a blank date
    // passes here.
    auto* fx = static_cast<FxContext*>(context);
    if (fx == nullptr || fx->form == nullptr)
        return FX_GO_ON;
    const std::string text = FxFieldGet(fx->form, fx->form->currentField);
    return ValidateDateText(text.c_str(), 1) ? FX_GO_ON : FX_STAY;
}

BWPS_EXPORT int RSEDITDATE(void)
{
    SessionBlock* session = GetSessionPaths();
    // The right to set the date is checked before anything opens; without it nothing is shown.
    if (!CheckUserAccess(kRightProgramDate, 0, session->UserId, 1))
        return 0;
    std::array<ScreenField, kDateTemplate.size()> fields = kDateTemplate;
    auto screen = std::make_unique<DateScreen>();
    DateScreen& s = *screen;
    FxAppBegin(&s.fx);
    if (!FxFormLoad(&s.form, fields.data(), 1)) {
        FxAppEnd(&s.fx);
        return 0;
    }
    SetColorSet(s.colours, kColourSetDate);
    OpenWindow(&s.window, 5, 27, 7, 52, "RSEDITDATE");
    SetupStandardScreen(&s.form, 0, 0);
    FxWindowAttachForm(&s.window, &s.form, 0);
    // F4 would open this screen again, and F2 has no options here; F1
    // keeps the standard help, which says how the date is typed
    FxSetKeyState(&s.form, kF4, 0);
    FxReleaseKey(&s.form, kF2);
    // F10 saves through the same handler as the field's exit.
    FxSetKeyHandler(&s.form, FX_KEY_F10, AcceptProgramDate);
    s.form.newRecord = LoadProgramDate;
    s.form.question = AskChoiceMessage;
    FxAppRun(&s.fx, 1);
    FxWindowClose(&s.window, 1);
    FxAppEnd(&s.fx);
    // Returns 0 whether or not the date was changed.
    return 0;
}

BWPS_EXPORT int RSEditCompanyId(void)
{
    std::array<ScreenField, kCompanyTemplate.size()> fields = kCompanyTemplate;
    auto screen = std::make_unique<CompanyScreen>();
    CompanyScreen& s = *screen;
    if (!bwps::setup::OpenSetupScreen(
            s, fields.data(), {FileNo::General},
            {.name = "RSEditCompanyId", .top = 4, .left = 2, .bottom = 14, .right = 78}))
        return 0;
    FxSetKeyHandler(&s.form, FX_KEY_F10, OnSaveCompany);
    s.form.newRecord = LoadCompany;
    s.form.question = AskChoiceMessage;
    const int key = FxAppRun(&s.fx, 0);
    // Releases any locks held on the general file before the screen closes; the key that ended the
    // screen is returned.
    s.files[0].UnlockAll();
    bwps::setup::CloseSetupScreen(s);
    return key;
}

BWPS_EXPORT int RSEditSystemLook(void)
{
    std::array<ScreenField, kLookupOrderTemplate.size()> fields = kLookupOrderTemplate;
    auto screen = std::make_unique<LookupOrderScreen>();
    LookupOrderScreen& s = *screen;
    if (!bwps::setup::OpenSetupScreen(
            s, fields.data(), {FileNo::General},
            {.name = "RSEditSystemLook", .top = 2, .left = 2, .bottom = 15, .right = 79}))
        return 0;
    FxSetKeyHandler(&s.form, FX_KEY_F10, OnSaveLookupOrders);
    s.form.newRecord = LoadLookupOrders;
    s.form.question = AskChoiceMessage;
    FxAppRun(&s.fx, 0);
    bwps::setup::CloseSetupScreen(s);
    // The key that ended the screen is not passed on.
    return 0;
}

BWPS_EXPORT int16_t RSBanners(PosTransactionContext* context)
{
    // Without a transaction there is no banner area to edit.
    if (context == nullptr)
        return 0;
    std::array<ScreenField, kBannerTemplate.size()> fields = kBannerTemplate;
    auto screen = std::make_unique<BannerScreen>();
    BannerScreen& s = *screen;
    s.banners = &context->Banners;
    if (!bwps::setup::OpenSetupScreen(
            s, fields.data(), {FileNo::MessageCodes, FileNo::General},
            {.name = "RSBanners", .top = 5, .left = 7, .bottom = 18, .right = 67}))
        return 0;
    FxSetKeyHandler(&s.form, kF5, OnBannerLookup);
    FxSetKeyHandler(&s.form, FX_KEY_F10, OnSaveBanners);
    s.form.newRecord = LoadBanners;
    const int key = FxAppRun(&s.fx, 0);
    // Releases the lock LoadBanners took on the banner record.
    s.files[SLOT_GENERAL].UnlockAll();
    bwps::setup::CloseSetupScreen(s);
    // The key that ended the screen, narrowed to 16 bits.
    return static_cast<int16_t>(key);
}

BWPS_EXPORT int RSEditCurrentYear(void)
{
    std::array<ScreenField, kYearTemplate.size()> fields = kYearTemplate;
    auto screen = std::make_unique<YearScreen>();
    YearScreen& s = *screen;
    // Each failure after FxAppBegin ends the application context before returning 0; the general
    // file is opened only once the form has loaded.
    FxAppBegin(&s.fx);
    if (!FxFormLoad(&s.form, fields.data(), 1)) {
        FxAppEnd(&s.fx);
        return 0;
    }
    const Status opened = s.general.Open(FileNo::General);
    if (!opened.Ok()) {
        opened.Report();
        FxAppEnd(&s.fx);
        return 0;
    }
    SetupStandardScreen(&s.form, 0, 0);
    FxSetKeyHandler(&s.form, FX_KEY_F10, OnSaveCurrentYear);
    SetColorSet(s.colours, bwps::setup::kColourSetScreen);
    OpenWindow(&s.window, 6, 10, 9, 60, "RSEditCurrentYear");
    FxWindowAttachForm(&s.window, &s.form, 0);
    s.form.newRecord = LoadCurrentYear;
    const int key = FxAppRun(&s.fx, 0);
    FxWindowClose(&s.window, 1);
    // Closed after the screen ends, before the application context.
    s.general.Close();
    FxAppEnd(&s.fx);
    return key;
}

}  // extern "C"

BWPS_ORDINAL(599, RSEditCompanyId);
BWPS_ORDINAL(604, RSEDITDATE);
BWPS_ORDINAL(605, ValidateDateText);
BWPS_ORDINAL(606, ValidateDateField);
BWPS_ORDINAL(613, RSEditSystemLook);
BWPS_ORDINAL(639, RSEditCurrentYear);
