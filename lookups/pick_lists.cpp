// Pick lists over the master files: products, customers and vendors,
// accounts, messages, salespersons, taxes, terms, warehouses, users,
// stations, the audit-log entities, and the brace text of form variables.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/catalogue.h"
#include "bwps/db_table.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records/accounts.h"
#include "bwps/records/audit.h"
#include "bwps/records/form_variables.h"
#include "bwps/records/general.h"
#include "bwps/records/keys.h"
#include "bwps/records/masters.h"
#include "bwps/records/messages.h"
#include "bwps/records/options.h"
#include "bwps/records/products.h"
#include "bwps/records/stations.h"
#include "bwps/records/users.h"
#include "bwps/right_names.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "bwps/string_names.h"
#include "bwps/table.h"
#include "bwps/users.h"
#include "lookups/lookups_internal.h"
#include "recman.h"
#include "session/state_resets.h"
#include "text_encoding.h"

using namespace bwps::lookups;
using bwps::FileNo;
using bwps::Table;

namespace {

// The dictionary column the active-only product filter compares with kActive.
constexpr int kProductStatusColumn = 86;
// The status byte of an active record; it is both the filter value and the key prefix written
// under the sort index.
const char kActive = 'A';
constexpr int kCustomerHistoryRight = bwps::right::kCustomerHistory;

// F3 of the customer lookup: the history of the customer under the cursor,
// the list coming back on the same row.
int CustomerHistoryKey(void* argument)
{
    // A missing lookup, data block or record does nothing.
    auto* l = static_cast<TagLookUp*>(argument);
    if (l == nullptr || l->Data == nullptr || l->Data->Record == nullptr)
        return 0;
    const auto* customer = static_cast<const CustomerRecord*>(l->Data->Record);
    char code[sizeof customer->Code + 1] = {};
    std::memcpy(code, customer->Code, sizeof customer->Code);
    // The code is trimmed first; an all-blank code opens no history.
    FxTrimText(5, code);
    if (code[0] == '\0')
        return 0;
    // Without the right the key answers FX_STAY and no history is shown.
    if (!CheckUserAccess(kCustomerHistoryRight, 0, GetSessionPaths()->UserId, 1))
        return FX_STAY;
    // The function pointer can be null; a message is shown instead.
    if (RSViewCustHistory == nullptr) {
        FxMessageBox(nullptr, "RSViewCustHistory is not available in this build.", nullptr,
                     FX_MB_ICONINFORMATION, 0);
        return 0;
    }
    TagLookUpData* d = l->Data;
    Table file = Table::Lent(static_cast<FileNo>(d->FileId), d->Handle);
    uint32_t position = 0;
    // The position of the row under the cursor is taken before the history screen runs.
    const bool stored = file.Remember(position).Ok();
    RSViewCustHistory(code, FxYearOfDate(FxToday()));
    // The record at that position is read into a scratch buffer, the position in its first four
    // bytes, and copied into the row only when the read succeeds, so a failed read leaves the row
    // as it was.
    if (stored) {
        std::vector<uint8_t> back(d->RecordLength, 0);
        std::memcpy(back.data(), &position, 4);
        char key[256] = {};
        if (file.Get(B_GET_DIRECT, key, back.data(), d->RecordLength).Ok())
            std::memcpy(d->Record, back.data(), d->RecordLength);
    }
    return 0;
}
// The dictionary columns the active-only filters compare with kActive, for customers and vendors
// and for accounts.
constexpr int kCustomerStatusColumn = 69;
constexpr int kAccountStatusColumn = 73;

void SetAvailable(void* record)
{
    TagProduct product;
    std::memcpy(&product, record, sizeof product);
    // The available quantity is the quantity less the second quantity; it is set on every row
    // read, so the listed value is computed, not the one stored.
    product.Amounts[PRODUCT_AVAILABLE] =
        product.Amounts[PRODUCT_QUANTITY] - product.Amounts[PRODUCT_SECOND_QUANTITY];
    std::memcpy(record, &product, sizeof product);
}

// The move code is passed straight through as the record manager operation.
int ProductRow(TagLookUp* l)
{
    TagLookUpData* d = l->Data;
    const int st = Table::Lent(static_cast<FileNo>(d->FileId), d->Handle)
                       .Get(d->Move, d->KeyBuffer, d->Record, d->RecordLength)
                       .status;
    if (st == 0)
        SetAvailable(d->Record);
    return st;
}

// The first segment of the key in use, in `stat`; null when it cannot be
// read.
const TagKeySegment* FirstSegment(const TagLookUpData* d, std::vector<uint8_t>& stat)
{
    // The pointer returned points into `stat`, so the vector must outlive every use of it; it is
    // sized to the record manager's stat buffer.
    stat.assign(RECMAN_STAT_BUFFER, 0);
    return static_cast<const TagKeySegment*>(
        Table::Lent(static_cast<FileNo>(d->FileId), d->Handle).KeyInfo(stat.data(), d->KeyNumber));
}

bool StatusFirst(const TagKeySegment* segment)
{
    // Key segment positions are one-based, hence the field offset plus one.
    return segment != nullptr && segment->Position == offsetof(TagProduct, Status) + 1;
}

// The place of the code in the key in use, in bytes: 0 when the key
// begins with it, the status's length when the key is the sort index of an
// active-only run (the status, then the code); -1 in any other order (the
// description's) or when the key cannot be read.
int CodeInKey(const TagLookUpData* d)
{
    std::vector<uint8_t> stat;
    const TagKeySegment* segment = FirstSegment(d, stat);
    if (segment == nullptr)
        return -1;
    int at = 0;
    // A status segment counts only when more segments follow it; it is then skipped and its length
    // becomes the code's place.
    if (StatusFirst(segment) && (segment->Flags & KF_SEGMENTED) != 0) {
        at = segment->Length;
        ++segment;
    }
    // The code segment must start at the code field, ascend, and be a string type when it is an
    // extended one. Example: a one-byte status then the code gives 1, the code alone gives 0, a
    // key beginning with the description gives -1.
    const bool code = segment->Position == offsetof(TagProduct, Code) + 1 &&
                      (segment->Flags & KF_DESCENDING) == 0 &&
                      ((segment->Flags & KF_EXTENDED) == 0 || segment->Type == KT_STRING ||
                       segment->Type == KT_ZSTRING);
    return code ? at : -1;
}

// Reads active products; "last" under the sort index (status first) is the
// record before the first inactive one; under another key, the last active
// record in key order.
int ActiveProductRow(TagLookUp* l)
{
    TagLookUpData* d = l->Data;
    CDbTblActiveProd table(d->Handle);
    int st;
    std::vector<uint8_t> stat;
    if (d->Move == LK_MOVE_LAST && StatusFirst(FirstSegment(d, stat))) {
        // The key 'I' followed by zero bytes: GE lands on the first record with that status or
        // above, and the one before it is the last below; when GE finds nothing, the file's last
        // record is taken.
        std::memset(d->KeyBuffer, 0, sizeof d->KeyBuffer);
        d->KeyBuffer[0] = 'I';
        st = table.Read(B_GET_GE, d->KeyBuffer, d->Record, static_cast<int16_t>(d->RecordLength));
        if (st == 0)
            st = table.Read(B_GET_PREVIOUS, d->KeyBuffer, d->Record,
                            static_cast<int16_t>(d->RecordLength));
        else
            st = table.Read(B_GET_LAST, d->KeyBuffer, d->Record,
                            static_cast<int16_t>(d->RecordLength));
    } else {
        // Any other move, or LAST under another key, is read as it stands.
        st = table.Read(static_cast<int16_t>(d->Move), d->KeyBuffer, d->Record,
                        static_cast<int16_t>(d->RecordLength));
    }
    if (st == 0)
        SetAvailable(d->Record);
    return st;
}

// Set by an active-only product lookup while its run starts, cleared by the
// first key text of the run and after the run: under the sort index (the
// status, then the code) that key text puts the active status in front of
// the start text, as the filter puts it in front of a text typed into the
// list.
bool g_productStartPending = false;

int ProductKeyText(TagLookUp* l)
{
    // Only the first key text of a pending run is changed; every later call leaves the key buffer
    // alone.
    if (!g_productStartPending || l == nullptr || l->Data == nullptr)
        return 0;
    g_productStartPending = false;
    TagLookUpData* d = l->Data;
    const int at = CodeInKey(d);
    // A key beginning with the code (0) or not holding it (-1) already suits the start text.
    if (at <= 0)
        return 0;
    char key[sizeof d->KeyBuffer] = {};
    // The status bytes are filled with kActive and the text is shifted right by that many bytes,
    // its tail cut so the buffer's last byte stays zero. Example: a one-byte status and start text
    // "AB12" give "AAB12".
    std::memset(key, kActive, static_cast<size_t>(at));
    std::memcpy(key + at, d->KeyBuffer, sizeof key - 1 - static_cast<size_t>(at));
    std::memcpy(d->KeyBuffer, key, sizeof key);
    return 0;
}

// Typing in the product lookup. In the order of the code (after the status
// the key buffer holds already under the sort index) a read at the text, in
// capitals as codes are kept, lands on the first code at or after it;
// in another order (the description's) on the first row of that order
// whose code is at or after the text. The row found has its
// available quantity set, as the row readers set it.
int ProductSearch(TagLookUp* l)
{
    TagLookUpData* d = l->Data;
    const int at = CodeInKey(d);
    int st;
    if (at > 0) {
        // the sort index: the listed (active) products first, every other
        // after them, so the first row at or after the text is listed or
        // none is
        for (size_t i = static_cast<size_t>(at); i < sizeof d->KeyBuffer && d->KeyBuffer[i] != 0;
             ++i)
            d->KeyBuffer[i] = bwps::encoding::UpperStored(d->KeyBuffer[i]);
        // Only the bytes after the status were raised to capitals; GE then lands at or after the
        // text among the active products.
        st = Table::Lent(static_cast<FileNo>(d->FileId), d->Handle)
                 .Get(B_GET_GE, d->KeyBuffer, d->Record, d->RecordLength)
                 .status;
        // A row whose status is not active lies past the active products, so the search answers
        // end of file.
        if (st == 0 && static_cast<const TagProduct*>(d->Record)->Status != kActive)
            st = B_END_OF_FILE;
        if (st == 0)
            SetAvailable(d->Record);
    } else if (at == 0) {
        for (size_t i = 0; i < sizeof d->KeyBuffer && d->KeyBuffer[i] != 0; ++i)
            d->KeyBuffer[i] = bwps::encoding::UpperStored(d->KeyBuffer[i]);
        // The list's own row reader does the GE read; neither reader treats GE as LAST, and both
        // set the available quantity.
        d->Move = B_GET_GE;
        st = l->Read(l);
    } else {
        // the first listed row in this order whose code is at or after the
        // text, in one read of the record manager (a statement on a server)
        char from[sizeof d->KeyBuffer] = {};
        // A copy, since the key buffer is also handed to the read as its output.
        std::memcpy(from, d->KeyBuffer, strnlen(d->KeyBuffer, sizeof d->KeyBuffer));
        // The status condition is applied only when the list is the active-only one, known by its
        // row reader.
        const bool active = l->Read == ActiveProductRow;
        st = Table::Lent(static_cast<FileNo>(d->FileId), d->Handle)
                 .GetFirstFrom(0, from, offsetof(TagProduct, Status), active ? 1 : 0, &kActive,
                               d->Record, d->RecordLength, d->KeyBuffer)
                 .status;
        if (st == 0)
            SetAvailable(d->Record);
    }
    if (st == 0)
        return LK_FOUND;
    // Not found and end of file become LK_NOT_FOUND; any other status passes through.
    return st == B_END_OF_FILE || st == B_KEY_NOT_FOUND ? LK_NOT_FOUND : st;
}

// The columns each lookup lists after its code and description.
const std::vector<int> kProductColumns = {
    kCodeColumn, kDescriptionColumn, 39, 31, 5, 8, 26, 33, 34, 45, 46, 48};
// Dictionary column numbers, each list starting with the code and the description.
const std::vector<int> kCustomerColumns = {kCodeColumn, kDescriptionColumn, 14, 6, 25, 54};
const std::vector<int> kVendorColumns = {kCodeColumn, kDescriptionColumn, 14, 25, 54};
const std::vector<int> kAccountColumns = {kCodeColumn, kDescriptionColumn, 4, 9, 6, 2, 10};

}  // namespace

extern "C" int FlyProducts(const char* startText, int restorePosition, uint16_t handle,
                           void* record, uint16_t row, uint16_t column, uint16_t height,
                           uint16_t width, FxHandler keyHandler, char activeOnly)
{
    Settings s;
    s.file = FileNo::Products;
    s.recordLength = sizeof(TagProduct);
    s.titleId = 297;
    s.startType = LOOKUP_PRODUCTS;
    s.columns = kProductColumns;
    s.lastPickType = LOOKUP_PRODUCTS;
    s.lastPickDescription = offsetof(TagProduct, Description);
    s.stays = Stays::UnlessRestore;
    // A plain list reads every product; the active-only one reads through the active-product
    // table.
    s.rowReader = activeOnly ? ActiveProductRow : ProductRow;
    s.search = ProductSearch;
    Call c{startText, restorePosition, handle, record, row, column, height, width, keyHandler};
    if (activeOnly) {
        c.filterColumn = kProductStatusColumn;
        c.filterValue = &kActive;
        // The active-only list filters on the status column, reads by the sort index and prefixes
        // its start text through ProductKeyText.
        c.sortIndex = true;
        s.keyText = ProductKeyText;
    }
    // Set just before the run and cleared after it, so ProductKeyText changes only the first key
    // text of an active-only run.
    g_productStartPending = activeOnly != 0;
    const int picked = RunStandard(s, c);
    g_productStartPending = false;
    return picked;
}

int FlyCustVend(const char* startText, int restorePosition, uint16_t handle, int fileId,
                void* record, uint16_t row, uint16_t column, uint16_t height, uint16_t width,
                FxHandler keyHandler, char activeOnly)
{
    // Any file number other than the vendors' opens the customers list; both read the customer
    // record layout.
    const bool vendors = fileId == bwps::No(FileNo::Vendors);
    Settings s;
    s.file = vendors ? FileNo::Vendors : FileNo::Customers;
    s.recordLength = sizeof(CustomerRecord);
    s.titleId = vendors ? 295 : 294;
    s.startType = vendors ? LOOKUP_VENDORS : LOOKUP_CUSTOMERS;
    s.columns = vendors ? kVendorColumns : kCustomerColumns;
    s.lastPickType = s.startType;
    s.lastPickDescription = offsetof(CustomerRecord, Name);
    s.stays = Stays::Always;
    // Only the customers list gets the form list and the F3 history key.
    if (!vendors) {
        s.formList = 418;
        s.f3 = CustomerHistoryKey;
    }
    Call c{startText, restorePosition, handle, record, row, column, height, width, keyHandler};
    if (activeOnly) {
        c.filterColumn = kCustomerStatusColumn;
        c.filterValue = &kActive;
    }
    return RunStandard(s, c);
}

extern "C" int FlyCustomers(const char* startText, int restorePosition, uint16_t handle,
                            void* record, uint16_t row, uint16_t column, uint16_t height,
                            uint16_t width, FxHandler keyHandler, char activeOnly)
{
    return FlyCustVend(startText, restorePosition, handle, bwps::No(FileNo::Customers), record, row,
                       column, height, width, keyHandler, activeOnly);
}

int FlyVendors(const char* startText, int restorePosition, uint16_t handle, void* record,
               uint16_t row, uint16_t column, uint16_t height, uint16_t width, FxHandler keyHandler,
               char activeOnly)
{
    return FlyCustVend(startText, restorePosition, handle, bwps::No(FileNo::Vendors), record, row,
                       column, height, width, keyHandler, activeOnly);
}

int FlyAccount(const char* startText, int restorePosition, uint16_t handle, void* record,
               uint16_t row, uint16_t column, uint16_t height, uint16_t width, FxHandler keyHandler,
               char activeOnly)
{
    Settings s;
    s.file = FileNo::Accounts;
    s.recordLength = sizeof(TagAccount);
    s.titleId = 293;
    s.startType = LOOKUP_ACCOUNTS;
    s.columns = kAccountColumns;
    s.lastPickType = LOOKUP_ACCOUNTS;
    s.lastPickDescription = offsetof(TagAccount, Description);
    s.stays = Stays::Always;
    Call c{startText, restorePosition, handle, record, row, column, height, width, keyHandler};
    if (activeOnly) {
        c.filterColumn = kAccountStatusColumn;
        c.filterValue = &kActive;
    }
    return RunStandard(s, c);
}

namespace {

// The settings the plain master lists share: library readers, the start type as last-pick type,
// and Stays::Always.
Settings Simple(FileNo file, int length, int title, int type, std::vector<int> columns,
                int description)
{
    Settings s;
    s.file = file;
    s.recordLength = length;
    s.titleId = title;
    s.startType = type;
    s.columns = std::move(columns);
    s.libraryReaders = true;
    s.lastPickType = type;
    s.lastPickDescription = description;
    s.stays = Stays::Always;
    return s;
}

}  // namespace

int FlyMessages(const char* startText, int restorePosition, uint16_t handle, void* record,
                uint16_t row, uint16_t column, uint16_t height, uint16_t width,
                FxHandler keyHandler)
{
    return RunStandard(
        Simple(FileNo::MessageCodes, sizeof(MessageCodeRecord), 79, LOOKUP_MESSAGES,
               {kCodeColumn, kDescriptionColumn, 2}, offsetof(MessageCodeRecord, Lines)),
        Call{startText, restorePosition, handle, record, row, column, height, width, keyHandler});
}

int FlySalespersons(const char* startText, int restorePosition, uint16_t handle, void* record,
                    uint16_t row, uint16_t column, uint16_t height, uint16_t width,
                    FxHandler keyHandler)
{
    return RunStandard(
        Simple(FileNo::Salespersons, sizeof(SalespersonRecord), 333, LOOKUP_SALESPERSONS,
               {kCodeColumn, kDescriptionColumn, 3}, offsetof(SalespersonRecord, Name)),
        Call{startText, restorePosition, handle, record, row, column, height, width, keyHandler});
}

int FlyTaxes(const char* startText, int restorePosition, uint16_t handle, void* record,
             uint16_t row, uint16_t column, uint16_t height, uint16_t width, FxHandler keyHandler)
{
    return RunStandard(
        Simple(FileNo::TaxTable, sizeof(TaxRecord), 348, LOOKUP_TAXES,
               {kCodeColumn, kDescriptionColumn, 5}, offsetof(TaxRecord, Description)),
        Call{startText, restorePosition, handle, record, row, column, height, width, keyHandler});
}

int FlyTerms(const char* startText, int restorePosition, uint16_t handle, void* record,
             uint16_t row, uint16_t column, uint16_t height, uint16_t width, FxHandler keyHandler)
{
    return RunStandard(
        Simple(FileNo::Terms, sizeof(TagTermsRecord), 78, LOOKUP_TERMS,
               {kCodeColumn, kDescriptionColumn, 3, 4, 5, 6, 7, 8},
               offsetof(TagTermsRecord, Description)),
        Call{startText, restorePosition, handle, record, row, column, height, width, keyHandler});
}

int FlyWarehouses(const char* startText, int restorePosition, uint16_t handle, void* record,
                  uint16_t row, uint16_t column, uint16_t height, uint16_t width,
                  FxHandler keyHandler)
{
    return RunStandard(
        Simple(FileNo::Warehouses, sizeof(WarehouseRecord), 508, LOOKUP_WAREHOUSES, {1, 2, 3},
               offsetof(WarehouseRecord, Description)),
        Call{startText, restorePosition, handle, record, row, column, height, width, keyHandler});
}

int FlyUsers(const char* startText, int restorePosition, uint16_t handle, void* record,
             uint16_t row, uint16_t column, uint16_t height, uint16_t width)
{
    // A start type of -1 with no last-pick type, key 0 kept, and the F8/F9 and Shift+F9 keys
    // removed.
    Settings s = Simple(FileNo::Users, sizeof(UserRecord), 441, -1, {1}, 0);
    s.lastPickType = -1;
    s.key = 0;
    s.keepKey = true;
    s.f8f9 = Keys::Removed;
    s.shiftF9 = Switch::Removed;
    s.stays = Stays::UnlessRestore;
    return RunStandard(
        s, Call{startText, restorePosition, handle, record, row, column, height, width, nullptr});
}

// ---- stations

namespace {

int StationDeleteKey(void* argument)
{
    auto* l = static_cast<TagLookUp*>(argument);
    // A missing lookup, data block or record does nothing.
    if (l == nullptr || l->Data == nullptr || l->Data->Record == nullptr)
        return 0;
    StationRecord station;
    std::memcpy(&station, l->Data->Record, sizeof station);
    char id[sizeof station.id + 1] = {};
    std::memcpy(id, station.id, sizeof station.id);
    // Both ids are trimmed before comparing, so padding never decides the match.
    FxTrimText(5, id);
    char own[sizeof(SessionBlock::StationId) + 1] = {};
    // Without a session the own id stays empty.
    if (const SessionBlock* session = GetSessionPaths())
        std::memcpy(own, session->StationId, sizeof session->StationId);
    FxTrimText(5, own);
    // The session's own station and the one named DEFAULT are refused with a message; any other
    // goes to the library's delete.
    if (std::strcmp(id, own) == 0 || std::strcmp(id, "DEFAULT") == 0) {
        ShowMessage(bwps::msg::kThisStationIsInUseBy, 0);
        return 0;
    }
    return LookUpDeleteRecord(l);
}

}  // namespace

int FlyStations(const char* startText, uint16_t handle, void* record, uint16_t row, uint16_t column,
                uint16_t height, uint16_t width)
{
    const int stations = bwps::No(FileNo::Stations);
    // the caller's handle, or the file opened here and closed on leaving
    Table table = Table::Lent(FileNo::Stations, handle);
    // A handle of zero means the caller has no open file: it is opened here, and a failed open is
    // reported and answers 0.
    if (handle == 0) {
        const bwps::Status opened = table.Open();
        if (!opened.Ok()) {
            opened.Report(1, 0);
            return 0;
        }
    }
    const uint16_t file = table.Handle();
    std::vector<TagLookUpField> columns;
    if (!LoadColumns(FileNo::Stations, {2}, columns))
        return 0;
    char title[65] = {};
    FxLoadString(bwps::str::kStationsTitle, sizeof title, title);
    TagLookUp lookup{};
    TagLookUpData data{};
    uint8_t work[32] = {};
    // The buffer is 16 bytes longer than a station record; only sizeof(StationRecord) bytes are
    // copied out on a pick.
    std::vector<uint8_t> buffer(sizeof(StationRecord) + 16, 0);
    FxForm form{};
    SetupStandardScreen(&form, 35, 0);
    // F6 deletes through StationDeleteKey; F5 is released.
    FxSetKeyHandler(&form, FX_KEY_F6, StationDeleteKey);
    FxReleaseKey(&form, FX_KEY_F5);
    int key = 0, second = 0;
    // The list reads by the file's current key.
    table.Keys(key, second);
    data.FileId = static_cast<uint16_t>(stations);
    data.RecordLength = sizeof(StationRecord);
    data.Handle = file;
    data.Record = buffer.data();
    data.KeyNumber = static_cast<uint16_t>(key);
    SetColorSet(lookup.Colours, 3);
    lookup.Row = row;
    lookup.Column = column;
    lookup.Height = height;
    lookup.Width = width;
    lookup.Title = title;
    lookup.SearchPrompt = "Search :";
    lookup.Columns = columns.data();
    lookup.Data = &data;
    lookup.WorkArea = work;
    lookup.Form = &form;
    lookup.DeleteAllowed = 1;
    lookup.Read = LookUpReadRecordCallback;
    lookup.ReadAtPosition = LookUpReadAtPositionCallback;
    lookup.Search = LookUpReadSearchCallback;
    lookup.Print = PrintLookUpList;
    // The start text is copied as given, cut to the key buffer; even an empty text starts the list
    // with a search.
    if (startText != nullptr) {
        std::snprintf(data.KeyBuffer, sizeof data.KeyBuffer, "%s", startText);
        lookup.StartMode = LK_START_SEARCH;
    } else {
        lookup.StartMode = LK_START_FIRST;
    }
    const int picked = LookUpProcess(&lookup);
    if (picked && record != nullptr)
        std::memcpy(record, buffer.data(), sizeof(StationRecord));
    return picked;
}

// ---- audit-log entities

namespace {

using AuditEntity = TagAuditEntity;

// The entities in list order; a pick answers the number of the chosen one.
constexpr AuditEntity kEntities[] = {
    {2, "Customers"},     {4, "Products"},        {5, "Services"},
    {6, "Master Items"},  {9, "Billing Codes"},   {10, "Salespersons"},
    {11, "Messages"},     {12, "Price Breaks"},   {13, "Shipping Methods"},
    {14, "Terms"},        {15, "Taxes"},          {16, "Warehouses"},
    {17, "Weight Units"}, {34, "Sales Register"}, {35, "Inventory Adjustments"},
    {36, "Assembly"}};

// The index of the last entry, derived from the array's length, so entries can be added without
// touching the readers.
constexpr int kLastEntity = static_cast<int>(sizeof kEntities / sizeof kEntities[0]) - 1;
// The current row's index, shared by EntityRow and EntityPosition.
int g_entity = 0;

int EntityRow(TagLookUp* l)
{
    switch (l->Data->Move) {
        case LK_MOVE_FIRST:
            g_entity = 0;
            break;
        case LK_MOVE_LAST:
            g_entity = kLastEntity;
            break;
        case LK_MOVE_NEXT:
            // At either end the index stays where it is and end of file is answered.
            if (g_entity >= kLastEntity)
                return B_END_OF_FILE;
            ++g_entity;
            break;
        case LK_MOVE_PREVIOUS:
            if (g_entity <= 0)
                return B_END_OF_FILE;
            --g_entity;
            break;
        default:
            return B_INVALID_OPERATION;
    }
    std::memcpy(l->Data->Record, &kEntities[g_entity], sizeof(AuditEntity));
    return 0;
}

int EntityPosition(TagLookUp* l)
{
    TagLookUpData* d = l->Data;
    switch (d->Move) {
        case LK_KEEP_A:
            // The slots hold row indexes; unlike the file-based lists, 0 is a valid one here.
            d->SlotA = static_cast<uint32_t>(g_entity);
            return 0;
        case LK_KEEP_B:
            d->SlotB = static_cast<uint32_t>(g_entity);
            return 0;
        case LK_BACK_A:
        case LK_BACK_B: {
            const uint32_t at = d->Move == LK_BACK_A ? d->SlotA : d->SlotB;
            // Unsigned, so only indexes above the last are refused.
            if (at > static_cast<uint32_t>(kLastEntity))
                return B_INVALID_POSITIONING;
            g_entity = static_cast<int>(at);
            std::memcpy(d->Record, &kEntities[g_entity], sizeof(AuditEntity));
            return 0;
        }
        default:
            return 1;
    }
}

}  // namespace

int FlyAuditEntities(int, char* textOut, int, int, uint16_t height, uint16_t width)
{
    TagLookUpField columns[2] = {};
    std::snprintf(columns[0].Title, sizeof columns[0].Title, "Entity Name");
    // The doubled percent sign gives the picture "%-40s".
    std::snprintf(columns[0].Picture, sizeof columns[0].Picture, "%%-40s");
    columns[0].Type = 2;
    columns[0].Offset = offsetof(AuditEntity, Name);
    AuditEntity record{};
    TagLookUp lookup{};
    TagLookUpData data{};
    uint8_t work[32] = {};
    data.RecordLength = sizeof record;
    data.Record = &record;
    lookup.Title = "Audit Trail Log Entities";
    // The list always opens at row 4, column 10; the unnamed parameters are not used.
    lookup.Row = 4;
    lookup.Column = 10;
    lookup.Height = height;
    lookup.Width = width;
    lookup.Columns = columns;
    lookup.Data = &data;
    lookup.WorkArea = work;
    lookup.StartMode = LK_START_FIRST;
    lookup.Read = EntityRow;
    lookup.ReadAtPosition = EntityPosition;
    lookup.Print = PrintLookUpList;
    const int picked = LookUpProcess(&lookup);
    // textOut receives the entity number as decimal text and must have room for it.
    if (picked && textOut != nullptr)
        std::sprintf(textOut, "%d", static_cast<int>(record.Number));
    return picked;
}

// ---- form variables: the group and the brace text

namespace {
// The group set by SetVariableLookUpGroup; 0 means none, and FlyFormVariables then shows nothing.
int g_variableGroup = 0;
// The last answer per group, indexed 1 to 7 with index 0 unused; it is preselected the next time
// the group's question is asked.
int g_groupChoice[8] = {1, 1, 1, 1, 1, 1, 1, 1};
}  // namespace

int SetVariableLookUpGroup(int group)
{
    g_variableGroup = group;
    // Any group is stored, but only groups 1 to 7 have their answer set back to 1.
    if (group >= 1 && group <= 7)
        g_groupChoice[group] = 1;
    return 0;
}

bool BuildVariableBraceText(const char* name, int width, char* out, int outSize)
{
    if (out == nullptr || outSize <= 0)
        return false;
    out[0] = '\0';
    // The width is limited to the output size; under 3 there is no room for both braces and one
    // character.
    if (width > outSize - 1)
        width = outSize - 1;
    if (width < 3 || name == nullptr)
        return false;
    std::string trimmed = name;
    while (!trimmed.empty() && trimmed.back() == ' ')
        trimmed.pop_back();
    // The name is cut to leave room for both braces. Example: "TOTAL" at width 10 gives
    // "{TOTAL...}", three dots filling the gap before the closing brace.
    if (static_cast<int>(trimmed.size()) > width - 2)
        trimmed.resize(static_cast<size_t>(width - 2));
    std::memset(out, '.', static_cast<size_t>(width));
    out[0] = '{';
    std::memcpy(out + 1, trimmed.data(), trimmed.size());
    out[width - 1] = '}';
    out[width] = '\0';
    return true;
}

namespace {

// The category of each answer to a group's question (0: none).
constexpr int kCategories[8][6] = {{0, 0, 0, 0, 0, 0},   {5, 2, 6, 7, 8, 1},   {5, 2, 6, 7, 9, 1},
                                   {10, 2, 6, 7, 11, 1}, {5, 2, 13, 7, 12, 1}, {5, 2, 14, 7, 15, 1},
                                   {3, 1, 0, 0, 0, 0},   {4, 1, 0, 0, 0, 0}};

}  // namespace

short FlyFormVariables(uint16_t row, uint16_t column, uint16_t height, uint16_t width, char* text)
{
    if (text != nullptr)
        text[0] = '\0';
    const int group = g_variableGroup;
    if (group < 1 || group > 7)
        return 0;
    // Groups 1 to 5 share one question; groups 6 and 7 have one each.
    const int message = group <= 5   ? bwps::msg::kDocumentVariableGroups
                        : group == 6 ? bwps::msg::kLabelVariableGroups
                                     : bwps::msg::kCheckVariableGroups;
    int choice = g_groupChoice[group];
    // A nonzero answer from AskMessage means nothing was chosen, and no list is shown.
    if (AskMessage(message, group <= 5 ? 319 : 1, &choice, nullptr, nullptr, 0, 0, 0, 0, 0) != 0)
        return 0;
    if (choice < 1 || choice > 6)
        return 0;
    g_groupChoice[group] = choice;
    // Row by group, column by answer; 0 marks an answer with no variable list.
    const int category = kCategories[group][choice - 1];
    if (category == 0)
        return 0;
    TagColumnVar variable{};
    if (!FlyVariables(static_cast<short>(category), -1, &variable, row, column, height, width))
        return 0;
    char name[sizeof variable.Name + 1] = {};
    std::memcpy(name, variable.Name, sizeof variable.Name);
    FxTrimText(5, name);
    // The text must hold FORM_VARIABLE_TEXT_SIZE bytes; on failure it is left empty and 0 is
    // answered.
    if (text == nullptr ||
        !BuildVariableBraceText(name, variable.Width, text, FORM_VARIABLE_TEXT_SIZE)) {
        if (text != nullptr)
            text[0] = '\0';
        return 0;
    }
    return 1;
}

namespace bwps::lookups {
// Sets this file's state back to its start values and runs the resets of the column, master-item
// and serial-number lookups.
void ResetMasters()
{
    g_entity = 0;
    g_productStartPending = false;
    g_variableGroup = 0;
    for (int& c : g_groupChoice)
        c = 1;
    ResetColumns();
    ResetItems();
    ResetVariables();
}
}  // namespace bwps::lookups

BWPS_ORDINAL(664, FlyAccount);
BWPS_ORDINAL(668, FlyCustomers);
BWPS_ORDINAL(669, FlyVendors);
BWPS_ORDINAL(685, FlyMessages);
BWPS_ORDINAL(690, FlyProducts);
BWPS_ORDINAL(698, FlySalespersons);
BWPS_ORDINAL(699, FlyStations);
BWPS_ORDINAL(700, FlyTaxes);
BWPS_ORDINAL(701, FlyTerms);
BWPS_ORDINAL(702, FlyUsers);
BWPS_ORDINAL(703, FlyFormVariables);
BWPS_ORDINAL(704, SetVariableLookUpGroup);
BWPS_ORDINAL(790, FlyAuditEntities);
BWPS_ORDINAL(3125, FlyWarehouses);

namespace {
// Registered when the module is initialised, so ResetMasters runs with the session's other state
// resets.
[[maybe_unused]] const bool kStateReset = bwps::session::AddStateReset(bwps::lookups::ResetMasters);
}  // namespace
