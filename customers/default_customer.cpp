// The default customer: the customer half of "0Defaults", whose listed
// fields every new customer takes over. A save rewrites the record as it is
// stored at that moment, so the product half that another station saved
// meanwhile is kept.
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include <bwps/message_names.h>
#include "bwps/accounts.h"
#include "bwps/fixed_text.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records/accounts.h"
#include "bwps/records/options.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "bwps/settings.h"
#include "bwps/string_names.h"
#include "customers/customer_fields.h"
#include "customers/customer_record.h"
#include "fx.h"
#include "recman.h"

namespace bwps::customers {
namespace {

// Field numbers in screen order; kTemplate holds each at index number minus 1, which
// EditDefaultCustomer relies on when it sets exit handlers.
enum Field {
    kCity = 1,
    kState,
    kZip,
    kAreaCode,
    kText15,
    kInterfaceCode,
    kAccountType,
    kPriceLevel,
    kLedgerAccount,
    kTaxCode,
    kTaxDescription,
    kTermsCode,
    kTermsDescription,
    kRate,
    kAmountLimit,
    kCreditLimit
};

constexpr int kKeyLookUp = FX_KEY_F5;
constexpr int kKeySave = FX_KEY_F10;
constexpr int kKeyDelete = FX_KEY_F6;
constexpr int kKeyAdd = FX_KEY_F8;

// Choice lists of the two menu fields, account type and price level.
const char kAccountTypes[] = "\001Open,Balance Forward,Cash";
const char kPriceLevels[] = "\001None,A,B,C,D,E,F";

// Sixteen fields followed by an empty entry; the two description fields are display only and are
// filled by CheckTax and CheckTerms.
constexpr std::array<ScreenField, 17> kTemplate{{
    bwps::Field(kCity, 1, 22, "%-15s").Prompt(str::kNewCustomerFieldValue),
    bwps::Field(kState, 2, 22, "%-3sC").Flags(FX_FIELD_UPPER).Prompt(str::kNewCustomerFieldValue),
    bwps::Field(kZip, 3, 22, "ccccc-cccc").Prompt(str::kNewCustomerFieldValue),
    bwps::Field(kAreaCode, 4, 22, "(nnn)").Prompt(str::kNewCustomerAreaCode),
    bwps::Field(kText15, 5, 22, "%-13s").Prompt(str::kNewCustomerFieldValue),
    bwps::Field(kInterfaceCode, 6, 22, "%-5s").Prompt(str::kNewCustomerInterfaceCode),
    bwps::Field(kAccountType, 7, 22, "%-28sm")
        .Choices(kAccountTypes)
        .Prompt(str::kNewCustomerAccountType),
    bwps::Field(kPriceLevel, 8, 22, "%-19sm")
        .Choices(kPriceLevels)
        .Prompt(str::kNewCustomerPriceLevel),
    bwps::Field(kLedgerAccount, 9, 22, "%-10sC")
        .Flags(FX_FIELD_UPPER)
        .Prompt(str::kNewCustomerAccount),
    bwps::Field(kTaxCode, 10, 22, "%-5sC").Flags(FX_FIELD_UPPER).Prompt(str::kNewCustomerTax),
    bwps::Field(kTaxDescription, 10, 30, "%-10s").DisplayOnly(),
    bwps::Field(kTermsCode, 11, 22, "%-5sC").Flags(FX_FIELD_UPPER).Prompt(str::kNewCustomerTerms),
    bwps::Field(kTermsDescription, 11, 30, "%-17s").DisplayOnly(),
    bwps::Field(kRate, 12, 22, "%6.3fu").Prompt(str::kNewCustomerRate),
    bwps::Field(kAmountLimit, 12, 50, "%12.2f").Flags(0x10).Prompt(str::kNewCustomerLargestSale),
    bwps::Field(kCreditLimit, 13, 22, "%12.2f").Prompt(str::kNewCustomerCreditLimit),
    {},
}};

using text::Put;

// State of one edit: the four tables opened by EditDefaultCustomer, the whole defaults record as
// last read, and image, its customer half, which the form edits.
struct DefaultsScreen {
    FxContext fx{};
    FxForm form{};
    FxWindow window{};
    Table general, terms, taxes, accounts;
    TagDefaults stored{};
    CustomerRecord image{};

    static DefaultsScreen& Of(void* context) { return *static_cast<DefaultsScreen*>(context); }

    // lockBias is added to the read: 0 when showing, B_LOCK_MULTI_NOWAIT when saving, so only a
    // save holds a lock.
    Status ReadStored(int lockBias)
    {
        KeyBuffer key;
        std::memcpy(key.bytes, GENERAL_KEY_DEFAULTS, GENERAL_KEY_SIZE - 1);
        return general.Get(B_GET_EQUAL + lockBias, key.bytes, &stored,
                           static_cast<int>(sizeof stored));
    }
    // Copies the customer half out of stored at kDefaultsCustomerOffset; PutImage copies it back,
    // leaving the rest of stored as read.
    void TakeImage()
    {
        std::memcpy(&image, reinterpret_cast<const uint8_t*>(&stored) + kDefaultsCustomerOffset,
                    sizeof image);
    }
    void PutImage()
    {
        std::memcpy(reinterpret_cast<uint8_t*>(&stored) + kDefaultsCustomerOffset, &image,
                    sizeof image);
    }

    void ImageToScreen()
    {
        auto set = [this](int field, const char* text, size_t width) {
            FxFieldSet(&form, field, bwps::text::FieldTrim(text, width).c_str());
        };
        set(kCity, image.City, sizeof image.City);
        set(kState, image.State, sizeof image.State);
        set(kZip, image.Zip, sizeof image.Zip);
        // the area code: the digits between the parentheses of telephone 1
        std::string area;
        // Only the first five characters are scanned. Example: a stored phone beginning "(555)"
        // shows 555.
        for (size_t i = 0; i < 5 && image.Phone[0][i] != '\0'; ++i)
            if (image.Phone[0][i] >= '0' && image.Phone[0][i] <= '9')
                area += image.Phone[0][i];
        FxFieldSet(&form, kAreaCode, area.c_str());
        set(kText15, image.Field15, sizeof image.Field15);
        set(kInterfaceCode, image.InterfaceCode, sizeof image.InterfaceCode);
        ShowAccountType(&form, kAccountType, image.AccountType);
        ShowPriceLevel(&form, kPriceLevel, image.PriceLevel);
        set(kLedgerAccount, image.LedgerAccount, sizeof image.LedgerAccount);
        set(kTaxCode, image.TaxCode, sizeof image.TaxCode);
        set(kTermsCode, image.TermsCode, sizeof image.TermsCode);
        ShowRate(&form, kRate, image);
        ShowFieldAmount(&form, kAmountLimit, image.AmountLimit, 2);
        ShowFieldAmount(&form, kCreditLimit, image.CreditLimit, 2);
    }

    void ScreenToImage()
    {
        // each text in the form the customer's layout declares for it
        auto get = [this](int field, char* out, size_t width) {
            // The field's offset inside image, worked out from its address, so PutStoredAt stores
            // the text in the layout the customer file declares.
            const auto offset = static_cast<int>(out - reinterpret_cast<char*>(&image));
            bwps::text::PutStoredAt(FileNo::Customers, &image, offset, width,
                                    FxFieldGet(&form, field));
        };
        get(kCity, image.City, sizeof image.City);
        get(kState, image.State, sizeof image.State);
        get(kZip, image.Zip, sizeof image.Zip);
        // Area code rebuilt from the digits typed, padded with blanks or cut to three. Example:
        // "55" is stored as "(55 )    -    ".
        std::string digits;
        for (const char* p = FxFieldGet(&form, kAreaCode); *p != '\0'; ++p)
            if (*p >= '0' && *p <= '9')
                digits += *p;
        digits.resize(3, ' ');
        char phone[16];
        std::snprintf(phone, sizeof phone, "(%s)    -    ", digits.c_str());
        // The whole first telephone is rewritten, so only the area code of the default phone is
        // kept.
        bwps::text::PutStoredAt(FileNo::Customers, &image, offsetof(CustomerRecord, Phone),
                                sizeof image.Phone[0], phone);
        get(kText15, image.Field15, sizeof image.Field15);
        bwps::text::PutStoredAt(FileNo::Customers, &image, offsetof(CustomerRecord, InterfaceCode),
                                sizeof image.InterfaceCode,
                                bwps::text::Trim(FxFieldGet(&form, kInterfaceCode)));
        image.AccountType = AccountTypeOf(&form, kAccountType);
        image.PriceLevel = PriceLevelOf(&form, kPriceLevel);
        get(kLedgerAccount, image.LedgerAccount, sizeof image.LedgerAccount);
        get(kTaxCode, image.TaxCode, sizeof image.TaxCode);
        get(kTermsCode, image.TermsCode, sizeof image.TermsCode);
        TakeRate(&form, kRate, image);
        image.AmountLimit = FieldAmount(&form, kAmountLimit);
        image.CreditLimit = FieldAmount(&form, kCreditLimit);
    }

    // Clears the description first, so a blank or unknown code leaves it blank; a blank code is
    // accepted. Quiet mode, used on show and after a pick, suppresses every message.
    int CheckTax(bool quiet)
    {
        const std::string code = bwps::text::FieldTrim(FxFieldGet(&form, kTaxCode), 16);
        FxFieldSet(&form, kTaxDescription, " ");
        if (code.empty())
            return FX_GO_ON;
        TaxRecord t{};
        const Status s = FindShortCode(taxes, code, t);
        if (s.Ok()) {
            FxFieldSet(&form, kTaxDescription, bwps::text::FieldTrim(t.Description, 11).c_str());
            return FX_GO_ON;
        }
        if (!quiet) {
            if (s.NotFound())
                ShowMessage(bwps::msg::kTaxMissing, MESSAGE_DEFAULT_CONTEXT);
            else
                s.Report();
        }
        return FX_STAY;
    }

    // As CheckTax, except that an unknown code is announced even when quiet; quiet only silences
    // other read errors.
    int CheckTerms(bool quiet)
    {
        const std::string code = bwps::text::FieldTrim(FxFieldGet(&form, kTermsCode), 16);
        FxFieldSet(&form, kTermsDescription, " ");
        if (code.empty())
            return FX_GO_ON;
        TagTermsRecord t{};
        const Status s = FindShortCode(terms, code, t);
        if (s.Ok()) {
            FxFieldSet(&form, kTermsDescription,
                       bwps::text::FieldTrim(t.Description, sizeof t.Description).c_str());
            return FX_GO_ON;
        }
        if (s.NotFound())
            ShowMessage(bwps::msg::kTermsMissing, MESSAGE_DEFAULT_CONTEXT);
        else if (!quiet)
            s.Report();
        return FX_STAY;
    }

    int CheckAccount()
    {
        // A blank account is accepted; otherwise CheckDetailAccount decides.
        const std::string account = bwps::text::FieldTrim(FxFieldGet(&form, kLedgerAccount), 16);
        return account.empty() ? FX_GO_ON : CheckDetailAccount(accounts, account);
    }

    int CheckAmountLimit() { return customers::CheckAmountLimit(FieldAmount(&form, kAmountLimit)); }
};

int OnShow(void* context)
{
    // Runs as the form's new-record step: reads without a lock, shows the customer half, then
    // looks up the tax and terms descriptions without messages. A failed read is reported and
    // nothing is shown.
    DefaultsScreen& s = DefaultsScreen::Of(context);
    const Status read = s.ReadStored(0);
    if (!read.Ok()) {
        read.Report();
        return FX_STAY;
    }
    s.TakeImage();
    s.ImageToScreen();
    s.CheckTax(true);
    s.CheckTerms(true);
    return FX_GO_ON;
}

int OnTax(void* context)
{
    return DefaultsScreen::Of(context).CheckTax(false);
}
int OnTerms(void* context)
{
    return DefaultsScreen::Of(context).CheckTerms(false);
}
int OnAccount(void* context)
{
    return DefaultsScreen::Of(context).CheckAccount();
}
int OnAmountLimit(void* context)
{
    return DefaultsScreen::Of(context).CheckAmountLimit();
}

// The fields F5 has a pick list for.
int LooksUp(void*, FxForm*, int field)
{
    return field == kTermsCode || field == kTaxCode || field == kLedgerAccount ||
           field == kInterfaceCode;
}

int OnLookUp(void* context)
{
    DefaultsScreen& s = DefaultsScreen::Of(context);
    const int field = s.form.currentField;
    const std::string text = bwps::text::FieldTrim(FxFieldGet(&s.form, field), 64);
    // A typed value is where the pick list starts; a blank field passes null.
    const char* start = text.empty() ? nullptr : text.c_str();
    switch (field) {
        case kTermsCode: {
            TagTermsRecord t{};
            if (!FlyTerms(start, 0, s.terms.Handle(), &t, 4, 27, 13, 26, nullptr))
                return FX_STAY;
            FxFieldSet(&s.form, field, bwps::text::FieldTrim(t.Code, sizeof t.Code).c_str());
            // Rechecked quietly so the description beside the code follows the pick.
            s.CheckTerms(true);
            return FX_LOOKUP_SET;
        }
        case kTaxCode: {
            TaxRecord t{};
            if (!FlyTaxes(start, 0, s.taxes.Handle(), &t, 4, 28, 13, 24, nullptr))
                return FX_STAY;
            FxFieldSet(&s.form, field, bwps::text::FieldTrim(t.Code, sizeof t.Code).c_str());
            s.CheckTax(true);
            return FX_LOOKUP_SET;
        }
        case kLedgerAccount: {
            TagAccount a{};
            if (!FlyAccount(start, 0, s.accounts.Handle(), &a, 4, 13, 13, 54, nullptr, 1))
                return FX_STAY;
            FxFieldSet(&s.form, field, bwps::text::FieldTrim(a.Number, sizeof a.Number).c_str());
            s.CheckAccount();
            return FX_LOOKUP_SET;
        }
        case kInterfaceCode: {
            // Interface codes can be picked only when the system is interfaced to accounting.
            if (IsInterfacedToAccounting() == 0) {
                ShowMessage(bwps::msg::kNotInterfaced, MESSAGE_DEFAULT_CONTEXT);
                return FX_STAY;
            }
            char code[16] = {};
            std::snprintf(code, sizeof code, "%s", text.c_str());
            TagAccount a{};
            if (FlyAccountInterface(code, 0, s.accounts.Handle(), &a, 6, 1, 10, 65, nullptr) !=
                ACCOUNT_INTERFACE_PICKED)
                return FX_STAY;
            // The field takes the code the pick left in the buffer.
            FxFieldSet(&s.form, field, code);
            return FX_LOOKUP_SET;
        }
        default:
            return FX_STAY;
    }
}

int OnSave(void* context)
{
    DefaultsScreen& s = DefaultsScreen::Of(context);
    // With accounting interfaced and flag 'C', the interface code must be accepted before anything
    // is saved; otherwise the cursor goes back to it.
    if (IsInterfacedToAccounting() != 0 && GetInterfaceFlag() == 'C' &&
        !InterfaceCodeAccepted(s.accounts, FxFieldGet(&s.form, kInterfaceCode))) {
        FxFocusField(&s.form, kInterfaceCode);
        return FX_STAY_FOCUSED;
    }
    if (s.CheckAmountLimit() != FX_GO_ON) {
        FxFocusField(&s.form, kAmountLimit);
        return FX_STAY_FOCUSED;
    }
    // the record as stored now: the product half another station saved stays
    Status st = s.ReadStored(B_LOCK_MULTI_NOWAIT);
    if (!st.Ok()) {
        st.Report();
        s.general.UnlockAll();
        return FX_STAY;
    }
    // The freshly read image replaces the one shown, and the form's values are laid over it, so
    // fields of the customer half that this form lacks keep their stored values.
    s.TakeImage();
    s.ScreenToImage();
    s.PutImage();
    KeyBuffer key;
    std::memcpy(key.bytes, GENERAL_KEY_DEFAULTS, GENERAL_KEY_SIZE - 1);
    st = s.general.Write(B_UPDATE, &s.stored, static_cast<int>(sizeof s.stored), &key);
    // Unlocked whether the write worked or not.
    s.general.UnlockAll();
    if (!st.Ok()) {
        st.Report();
        // On a conflict or duplicate key the form stays open with the values typed; any other
        // failure closes it.
        return st.Is(B_CONFLICT) || st.Is(B_DUPLICATE_KEY) ? FX_GO_ON : FX_LEAVE;
    }
    FxShowStatusText("Saved.");
    return FX_LEAVE;
}

int EditDefaultCustomer()
{
    // A copy per call, so exit handlers are set without touching the template.
    std::array<ScreenField, kTemplate.size()> fields = kTemplate;
    auto screen = std::make_unique<DefaultsScreen>();
    DefaultsScreen& s = *screen;
    const FileNo files[] = {FileNo::General, FileNo::Terms, FileNo::TaxTable, FileNo::Accounts};
    Table* tables[] = {&s.general, &s.terms, &s.taxes, &s.accounts};
    // All four tables must open; the first failure is reported and the screen is not shown.
    for (size_t i = 0; i < std::size(files); ++i) {
        const Status st = tables[i]->Open(files[i]);
        if (!st.Ok()) {
            st.Report();
            return 0;
        }
    }
    // Indexed by field number minus 1, following the template's order.
    fields[kTaxCode - 1].exitHandler = OnTax;
    fields[kTermsCode - 1].exitHandler = OnTerms;
    fields[kLedgerAccount - 1].exitHandler = OnAccount;
    fields[kAmountLimit - 1].exitHandler = OnAmountLimit;
    FxAppBegin(&s.fx);
    if (!FxFormLoad(&s.form, fields.data(), 1)) {
        FxAppEnd(&s.fx);
        return 0;
    }
    if (FxWindowCreate(&s.window, 4, 1, 18, 73, 1, 1, ' ', nullptr) != 0) {
        FxAppEnd(&s.fx);
        return 0;
    }
    FxWindowSetName(&s.window, "RSEditDefaultCustomer");
    SetupStandardScreen(&s.form, 0x23, 0);
    // OnShow fills the form each time it starts a record.
    s.form.newRecord = OnShow;
    s.form.question = AskChoiceMessage;
    FxSetKeyHandler(&s.form, kKeySave, OnSave);
    FxSetKeyHandler(&s.form, kKeyLookUp, OnLookUp);
    FxSetKeyFields(&s.form, kKeyLookUp, LooksUp);
    // the defaults are one record: nothing to add or delete
    FxReleaseKey(&s.form, kKeyDelete);
    FxReleaseKey(&s.form, kKeyAdd);
    FxWindowAttachForm(&s.window, &s.form, 0);
    FxAppRun(&s.fx, 0);
    FxWindowClose(&s.window, 1);
    FxAppEnd(&s.fx);
    return 1;
}

}  // namespace
}  // namespace bwps::customers

extern "C" {

int RSEditDefaultCustomer(int)
{
    return bwps::customers::EditDefaultCustomer();
}

}  // extern "C"

BWPS_ORDINAL(640, RSEditDefaultCustomer);
