// The default product editor: the product half of "0Defaults", the values
// a new product starts with. The customer half of the record is written
// back as it was read when the screen opened.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <bwps/message_names.h>
#include "bwps/accounts.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records/general.h"
#include "bwps/records/products.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "bwps/settings.h"
#include "bwps/string_names.h"
#include "bwps/table.h"
#include "fx.h"
#include "items/item_editors.h"
#include "recman.h"
#include "session/data/product_defaults.h"

namespace bwps {
namespace {

// Edits the product half of the defaults record in the general file on one form. NewRecord reads
// the record into DefaultProductScreen::record and shows its product half. SaveKey (F10) checks
// the named price breaks and, when interfaced, the account, then checks both unit counts and
// builds the product half from the form. It then reads the record again under lock and writes the
// whole record back. LookUpKey (F5) picks an account or a price break. Each handler turns its
// context pointer back into the screen through Screen.
enum FieldNo {
    kAccount = 1,
    kFlag263,
    kType,
    kFlag264,
    kSerial,
    kUnit1,
    kUnits1,
    kUnit2,
    kUnits2,
    kPriceBreak1,
    // The six price breaks take fields 10 to 15.
    kPriceBreak6 = 15
};

// Topic passed with the unknown price break message.
constexpr int kPriceBreakTopic = 53;
// Message shown for a unit count above 9999.
constexpr int kUnitsOutOfRange = 349;

const char kNoYes[] = "\001No,Yes";
// Choice lists: kFlag264 lists Yes before No, while the other yes/no fields list No before Yes.
const char kYesNo[] = "\001Yes,No";
const char kTypes[] = "\001Normal,Non-Inventory,Negative";

using text::Trim;

using text::Put;

// The form's state. general, priceBreaks and accounts are read by the handlers, and interfaced
// decides whether the account is checked.
struct DefaultProductScreen {
    FxContext fx{};  // first: handlers receive the screen context
    FxForm form{};
    FxWindow window{};
    // Fifteen fields and an empty terminator, copied from kTemplate so that exit handlers can be
    // added.
    std::array<ScreenField, 16> table{};
    TagDefaults record{};  // the whole record as read when the form started
    Table general, priceBreaks, taxes, accounts;
    bool interfaced = false;

    FxForm* Form() { return &form; }
    std::string FieldText(int field) { return Trim(FxFieldGet(&form, field)); }
    // Moves the cursor and answers FX_STAY_FOCUSED, so a handler can refuse with return
    // s.Focus(f).
    int Focus(int field)
    {
        FxFocusField(&form, field);
        return FX_STAY_FOCUSED;
    }
};

DefaultProductScreen& Screen(void* context)
{
    // Valid only for the context from FxAppBegin(&s.fx): fx is the struct's first member, so its
    // address is the struct's.
    return *static_cast<DefaultProductScreen*>(context);
}

// Field numbers run 1 to 15 in table order, so field n is entry n-1. The price breaks sit in two
// columns of three.
constexpr std::array<ScreenField, 16> kTemplate{{
    Field(kAccount, 1, 21, "%-5s").Prompt(str::kNewProductAccount).Flags(FX_FIELD_UPPER),
    Field(kFlag263, 2, 21, "%-10sm").Prompt(str::kNewProductOption1).Choices(kNoYes),
    Field(kType, 3, 21, "%-32sm").Prompt(str::kNewProductType).Choices(kTypes),
    Field(kFlag264, 4, 21, "%-10sm").Prompt(str::kNewProductOption2).Choices(kYesNo),
    Field(kSerial, 5, 21, "%-10sm").Prompt(str::kNewProductSerials).Choices(kNoYes),
    Field(kUnit1, 7, 10, "%-8s").Prompt(str::kNewProductUnit1),
    Field(kUnits1, 7, 30, "%-4u").Prompt(str::kNewProductUnit1Count),
    Field(kUnit2, 7, 53, "%-8s").Prompt(str::kNewProductUnit2),
    Field(kUnits2, 7, 71, "%-4u").Prompt(str::kNewProductUnit2Count),
    Field(kPriceBreak1, 9, 21, "%-5sC").Prompt(str::kNewProductPriceBreak).Flags(FX_FIELD_UPPER),
    Field(kPriceBreak1 + 1, 10, 21, "%-5sC")
        .Prompt(str::kNewProductPriceBreak)
        .Flags(FX_FIELD_UPPER),
    Field(kPriceBreak1 + 2, 11, 21, "%-5sC")
        .Prompt(str::kNewProductPriceBreak)
        .Flags(FX_FIELD_UPPER),
    Field(kPriceBreak1 + 3, 9, 65, "%-5sC")
        .Prompt(str::kNewProductPriceBreak)
        .Flags(FX_FIELD_UPPER),
    Field(kPriceBreak1 + 4, 10, 65, "%-5sC")
        .Prompt(str::kNewProductPriceBreak)
        .Flags(FX_FIELD_UPPER),
    Field(kPriceBreak6, 11, 65, "%-5sC").Prompt(str::kNewProductPriceBreak).Flags(FX_FIELD_UPPER),
    {},
}};

void ProductToScreen(DefaultProductScreen& s)
{
    TagProduct p{};
    // The product half is held as bytes. It is copied into a TagProduct and normalised there,
    // leaving record unchanged.
    std::memcpy(&p, s.record.Product, sizeof p);
    NormaliseProductFlags(&p);
    char text[32];
    FxFieldSet(s.Form(), kAccount, bwps::text::FieldTrim(p.AccountCode).c_str());
    PutYesNoChoice(s.Form(), kFlag263, p.YesNo[1]);
    // A Kind outside 1 to 3 shows as choice 1; Kind 0, for example, appears as the first type.
    FxChoiceSet(s.Form(), kType, p.Kind >= 1 && p.Kind <= 3 ? p.Kind : 1);
    PutYesNoChoice(s.Form(), kFlag264, p.YesNo[2]);
    PutYesNoChoice(s.Form(), kSerial, p.YesNo[PRODUCT_FLAG_SERIALS]);
    FxFieldSet(s.Form(), kUnit1, bwps::text::FieldTrim(p.Unit1).c_str());
    // UnitFactor is signed and printed with %d; SecondUnitFactor is unsigned and printed with %u.
    std::snprintf(text, sizeof text, "%-4d", static_cast<int>(p.UnitFactor));
    FxFieldSet(s.Form(), kUnits1, text);
    FxFieldSet(s.Form(), kUnit2, bwps::text::FieldTrim(p.Unit2).c_str());
    std::snprintf(text, sizeof text, "%-4u", static_cast<unsigned>(p.SecondUnitFactor));
    FxFieldSet(s.Form(), kUnits2, text);
    for (int i = 0; i < 6; ++i)
        FxFieldSet(s.Form(), kPriceBreak1 + i, bwps::text::FieldTrim(p.PriceBreaks[i]).c_str());
}

// The form starts: the record as it stands on file.
int NewRecord(void* context)
{
    DefaultProductScreen& s = Screen(context);
    TagProduct product{};
    int status = 0;
    // A read failure is reported and the form answers FX_STAY.
    if (!ReadProductDefaults(s.general, &s.record, &product, 0, &status)) {
        ReportRecordManagerError(status, 1, B_GET_EQUAL, No(FileNo::General), 0);
        return FX_STAY;
    }
    ProductToScreen(s);
    return FX_GO_ON;
}

// Units in a unit: 1 to 9999 when the field is left.
int UnitsExit(void* context)
{
    DefaultProductScreen& s = Screen(context);
    const int field = s.form.currentField;
    const std::string text = s.FieldText(field);
    char* end = nullptr;
    // Examples: "12" passes. "", "12a" (end stops on 'a'), "0" and "10000" all get the same
    // message.
    const long units = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || units < 1 || units > 9999) {
        ShowMessage(bwps::msg::kDefaultProductUnitsZero, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    return FX_GO_ON;
}

// F5 looks up the account and the price breaks.
int LooksUp(void*, FxForm*, int field)
{
    // Nonzero only on the account and the six price-break fields, so F5 acts only there.
    return field == kAccount || (field >= kPriceBreak1 && field <= kPriceBreak6);
}

int LookUpKey(void* context)
{
    DefaultProductScreen& s = Screen(context);
    const int field = s.form.currentField;
    char text[64] = {};
    // The field's text, up to 63 characters; empty text gives the pick list a null start.
    std::snprintf(text, sizeof text, "%s", s.FieldText(field).c_str());
    if (field == kAccount)
        return items::PickAccount(s.Form(), context, field, s.accounts, s.interfaced);
    if (field >= kPriceBreak1 && field <= kPriceBreak6) {
        uint8_t priceBreak[128] = {};
        if (!FlyPriceBreaks(text[0] ? text : nullptr, 1, s.priceBreaks.Handle(), priceBreak, 4, 14,
                            13, 53, nullptr))
            return FX_STAY;
        // The code is read from the start of the picked record, at most 6 bytes, then trimmed.
        const char* code = reinterpret_cast<const char*>(priceBreak);
        FxFieldSet(s.Form(), field, Trim(std::string(code, strnlen(code, 6))).c_str());
        // The form is redrawn after the pick window, and the cursor stays on the field.
        FxFormRedrawAfterPick(context, s.Form());
        return FX_STAY_FOCUSED;
    }
    return FX_STAY;
}

int SaveKey(void* context)
{
    DefaultProductScreen& s = Screen(context);
    // 1. the price breaks named must exist
    for (int f = kPriceBreak1; f <= kPriceBreak6; ++f) {
        const std::string code = s.FieldText(f);
        if (code.empty())
            continue;
        KeyBuffer key;
        // At most 5 bytes of the code go into the key.
        std::memcpy(key.bytes, code.data(), std::min<size_t>(code.size(), 5));
        uint8_t record[128];
        const Status st = s.priceBreaks.Get(B_GET_EQUAL, key.bytes, record, sizeof record);
        // An unknown price break focuses its field; other read errors are reported and the form
        // answers FX_STAY.
        if (st.Is(B_KEY_NOT_FOUND)) {
            ShowMessage(bwps::msg::kPriceBreakUnknown, kPriceBreakTopic);
            return s.Focus(f);
        }
        if (!st.Ok()) {
            ReportRecordManagerError(st.status, 1, B_GET_EQUAL, No(FileNo::PriceBook), 0);
            return FX_STAY;
        }
    }
    // 2. the interface account
    if (s.interfaced && GetInterfaceFlag() == 'I') {
        const std::string account = s.FieldText(kAccount);
        if (!account.empty() && !items::AccountAccepted(s.accounts, account))
            return s.Focus(kAccount);
    }
    // 3. the screen into the product half (a copy: the record is unchanged
    // until the units have passed)
    TagProduct p{};
    std::memcpy(&p, s.record.Product, sizeof p);
    Put(p.AccountCode, s.FieldText(kAccount));
    p.YesNo[1] = static_cast<char>(ReadYesNoChoice(s.Form(), kFlag263));
    const int type = FxChoiceGet(s.Form(), kType);
    // A type out of range is stored as 1, matching the display.
    p.Kind = static_cast<uint8_t>(type >= 1 && type <= 3 ? type : 1);
    p.YesNo[2] = static_cast<char>(ReadYesNoChoice(s.Form(), kFlag264));
    p.YesNo[PRODUCT_FLAG_SERIALS] = static_cast<char>(ReadYesNoChoice(s.Form(), kSerial));
    Put(p.Unit1, s.FieldText(kUnit1));
    Put(p.Unit2, s.FieldText(kUnit2));
    for (int i = 0; i < 6; ++i)
        Put(p.PriceBreaks[i], s.FieldText(kPriceBreak1 + i));
    // 4. units: checked as numbers before they are narrowed into the
    // record; a default of 0 units would give every new product a unit
    // that its own save refuses
    for (int f : {kUnits2, kUnits1}) {
        const long units = std::strtol(s.FieldText(f).c_str(), nullptr, 10);
        if (units < 1 || units > 9999) {
            ShowMessage(units < 1 ? bwps::msg::kDefaultProductUnitsZero : kUnitsOutOfRange,
                        MESSAGE_DEFAULT_CONTEXT);
            return s.Focus(f);
        }
    }
    // Both values lie between 1 and 9999 here, so they fit int16_t and uint16_t.
    p.UnitFactor = static_cast<int16_t>(std::strtol(s.FieldText(kUnits1).c_str(), nullptr, 10));
    p.SecondUnitFactor =
        static_cast<uint16_t>(std::strtol(s.FieldText(kUnits2).c_str(), nullptr, 10));
    // Only now does record take the edited product half, so an earlier refusal leaves it as read.
    std::memcpy(s.record.Product, &p, sizeof p);
    // 5. the record again, under lock: the file stands on it for the update
    TagDefaults scratch{};
    TagProduct unused{};
    int status = 0;
    // scratch and unused are discarded. On failure the locks are released before the form answers
    // FX_STAY.
    if (!ReadProductDefaults(s.general, &scratch, &unused, B_LOCK_MULTI_NOWAIT, &status)) {
        ReportRecordManagerError(status, 1, B_GET_EQUAL, No(FileNo::General), 0);
        s.general.UnlockAll();
        return FX_STAY;
    }
    // 6. the customer half as read when the form started, the product half edited
    KeyBuffer key;
    std::memcpy(key.bytes, GENERAL_KEY_DEFAULTS, GENERAL_KEY_SIZE);
    const Status written = s.general.Update(s.record, &key);
    // Locks are released whether or not the update succeeded.
    s.general.UnlockAll();
    if (!written.Ok()) {
        ReportRecordManagerError(written.status, 1, B_UPDATE, No(FileNo::General), 0);
        // A conflict or a duplicate key keeps the form open after the report; any other failure
        // leaves the form just as a save does.
        if (written.Is(B_CONFLICT) || written.Is(B_DUPLICATE_KEY))
            return FX_GO_ON;
    } else {
        FxShowStatusText("Saved.");
    }
    return FX_LEAVE;
}

int RunDefaultProduct()
{
    DefaultProductScreen s;
    s.interfaced = IsInterfacedToAccounting() != 0;
    s.table = kTemplate;
    // Field n sits at index n-1; the unit fields get UnitsExit on the copy, not in kTemplate.
    s.table[kUnits1 - 1].exitHandler = UnitsExit;
    s.table[kUnits2 - 1].exitHandler = UnitsExit;
    FxAppBegin(&s.fx);
    struct Open {
        Table* table;
        FileNo file;
    } files[] = {{&s.general, FileNo::General},
                 {&s.priceBreaks, FileNo::PriceBook},
                 {&s.taxes, FileNo::TaxTable},
                 {&s.accounts, FileNo::Accounts}};
    // The first file that fails is reported, and the screen answers 0 without a form.
    for (const Open& f : files) {
        const Status st = f.table->Open(f.file);
        if (!st.Ok()) {
            st.Report();
            FxAppEnd(&s.fx);
            return 0;
        }
    }
    // A form that fails to load, or a window that is not made, also answers 0.
    if (FxFormLoad(&s.form, s.table.data(), 1) == 0 ||
        FxWindowCreate(&s.window, 4, 1, 20, 77, 0, 0, ' ', nullptr) != 0) {
        FxAppEnd(&s.fx);
        return 0;
    }
    FxWindowSetName(&s.window, "RSEditDefaultProduct");
    SetupStandardScreen(&s.form, 0x23, 0);
    FxSetKeyHandler(&s.form, FX_KEY_F10, SaveKey);
    FxSetKeyHandler(&s.form, FX_KEY_F5, LookUpKey);
    FxSetKeyFields(&s.form, FX_KEY_F5, LooksUp);
    // the defaults are one record: nothing to add or delete
    FxReleaseKey(&s.form, FX_KEY_F6);
    FxReleaseKey(&s.form, FX_KEY_F8);
    s.form.newRecord = NewRecord;
    // Questions on leaving the form are asked through AskChoiceMessage.
    s.form.question = AskChoiceMessage;
    FxWindowAttachForm(&s.window, &s.form, 0);
    // Row, column and text of each prompt; row and column are strings turned into numbers by atoi.
    static const char* const kPrompts[][3] = {
        {"1", "3", "Account:"},      {"2", "3", "Option 1:"},       {"3", "3", "Item type:"},
        {"4", "3", "Option 2:"},     {"5", "3", "Serial numbers:"}, {"7", "3", "Unit:"},
        {"9", "3", "Price breaks:"},
    };
    for (const auto& prompt : kPrompts)
        FxWindowText(&s.window, std::atoi(prompt[0]), std::atoi(prompt[1]), -1, prompt[2], 0);
    FxAppRun(&s.fx, 0);
    FxWindowClose(&s.window, 1);
    FxAppEnd(&s.fx);
    // 1 once the form has run, whether or not it was saved.
    return 1;
}

}  // namespace
}  // namespace bwps

extern "C" int RSEditDefaultProduct(void)
{
    return bwps::RunDefaultProduct();
}

BWPS_ORDINAL(641, RSEditDefaultProduct);
