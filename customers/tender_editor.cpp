// The tender editor and the tender pick list: the ways of paying at the
// register kept in BPOSTEND.DB, each with its ledger account and how a card
// or check taken with it is processed and verified.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include <bwps/message_names.h>
#include "bwps/accounts.h"
#include "bwps/editor_frame.h"
#include "bwps/fixed_text.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records/accounts.h"
#include "bwps/records/general.h"
#include "bwps/records/tenders.h"
#include "bwps/screen_fields.h"
#include "bwps/screens.h"
#include "bwps/settings.h"
#include "bwps/stored_text.h"
#include "bwps/string_names.h"
#include "fx.h"
#include "lookups/standard_lookup.h"
#include "setup/tender_list.h"

namespace bwps {
namespace {

// Edits tender records through an EditorFrame form of nine fields and offers a standard pick list
// over the same file. The frame works through the overrides: ClearRecord or RecordToScreen fill
// the form, field exit handlers check the account and switch the card fields on and off,
// CheckBeforeSave repeats the account checks, and ScreenToRecord writes the form back. The form's
// card-kind and verification choices become one stored processing kind through
// TenderKindFromChoices, and TenderChoicesFromKind splits that kind back into the two choices. The
// accounts table opened in Prepare serves every account check and the account lookup.
enum Field {
    kCode = 1,
    kDescription,
    kAccount,
    kAccountName,
    kType,
    kProcessing,
    kCardKind,
    kVerification,
    kRemark
};

// Card kinds of field 7 (option numbers) and verifications of field 8.
enum CardKind {
    kCredit = 1,
    kDebit = 2,
    kCheck = 3,
    kNoCard = 4
};
enum Verification {
    kMicr = 1,
    kLicense = 2,
    kLicenseAndBirthdate = 3
};
// Processing kinds as stored.
enum : uint8_t {
    kStoredCredit = 0,
    kStoredDebit = 1,
    kStoredMicr = 2,
    // Written by ClearRecord for a new tender, and by TenderKindFromChoices for the None card kind
    // or any card choice outside 1 to 3.
    kStoredNone = 3,
    kStoredLicense = 4,
    kStoredLicenseAndBirthdate = 5
};

// Options are numbered from 1 in list order, and the editor maps Check, Cash and Other to the
// stored Type letters 'K', 'C' and 'O'.
const char kTypeChoices[] = "\001Check,Cash,Other";
// Option 1 (No) is stored as Processing 'N' and option 2 (Yes) as 'Y'. SwitchCardFields treats
// option 2 as a processed tender.
const char kProcessingChoices[] = "\001No,Yes";
// Listed in CardKind order, so each option number equals its enum value.
const char kCardChoices[] = "\001Credit Card,Debit Card,Check,None";
// Listed in Verification order, so each option number equals its enum value.
const char kVerificationChoices[] = "\001MICR,Driver's License,Driver's License and Birthdate";

// The stored processing kind of a card-kind and verification choice. The
// verification counts only for a check: a card kind changed away from
// Check keeps its verification choice on the (switched-off) field.
uint8_t TenderKindFromChoices(int card, int verification)
{
    // Example: card 3 (Check) with verification 2 gives kStoredLicense (4), and card 1 gives
    // kStoredCredit (0) whatever the verification holds.
    switch (card) {
        case kCredit:
            return kStoredCredit;
        case kDebit:
            return kStoredDebit;
        case kCheck:
            // Any verification other than 2 or 3 falls back to MICR.
            return verification == kLicenseAndBirthdate ? kStoredLicenseAndBirthdate
                   : verification == kLicense           ? kStoredLicense
                                                        : kStoredMicr;
        default:
            return kStoredNone;
    }
}

// The choices that show a stored kind; a kind out of range shows no card.
void TenderChoicesFromKind(uint8_t kind, int* card, int* verification)
{
    *verification = kMicr;
    // Verification starts as MICR, so every kind except the two license kinds shows MICR. Each
    // stored kind maps back to the choices that produce it, for example 4 gives Check with
    // Driver's License.
    switch (kind) {
        case kStoredCredit:
            *card = kCredit;
            break;
        case kStoredDebit:
            *card = kDebit;
            break;
        case kStoredMicr:
            *card = kCheck;
            break;
        case kStoredLicense:
            *card = kCheck, *verification = kLicense;
            break;
        case kStoredLicenseAndBirthdate:
            *card = kCheck, *verification = kLicenseAndBirthdate;
            break;
        default:
            *card = kNoCard;
            break;
    }
}

class TenderEditor : public EditorFrame {
public:
    // The caller is null when RSEditTenders opens the editor standalone, and it is the opening
    // lookup when the editor starts from the tender list.
    explicit TenderEditor(TagLookUp* caller) : EditorFrame(MakeSpec(), caller) {}

    // Exit handler of the account field, which passes AccountCheck's result on as the field's exit
    // result.
    int AccountLeft() { return AccountCheck(); }

    // Exit handler shared by the processing and card-kind fields. It only changes which card
    // fields can be entered, so leaving either field always goes on.
    int ProcessingLeft()
    {
        SwitchCardFields();
        return FX_GO_ON;
    }

protected:
    static EditorSpec MakeSpec()
    {
        // The spec is built from TagTender and the tenders file, which Tender() relies on when it
        // casts Record().
        EditorSpec s = EditorSpecOf<TagTender>(FileNo::Tenders);
        s.screenName = "RSEditTenders";
        s.top = 3, s.left = 6, s.bottom = 12, s.right = 72;
        s.blankCodeMessage = bwps::msg::kTenderCodeFirst;
        s.deleteQuestion = bwps::msg::kTenderDeleteQuestion;
        s.workOnCallerRecord = true;
        return s;
    }

    std::span<const ScreenField> Template() const override
    {
        // Nine fields in Field order plus an empty closing entry. This order lets BindFields reach
        // field n at index n - 1.
        static constexpr std::array<ScreenField, 10> kFields{{
            bwps::Field(kCode, 1, 16, "%-10sC").Flags(FX_FIELD_UPPER).Prompt(str::kTenderCode),
            bwps::Field(kDescription, 2, 16, "%-30s").Prompt(str::kTenderDescription),
            bwps::Field(kAccount, 3, 16, "%-10sC")
                .Flags(FX_FIELD_UPPER)
                .Prompt(str::kTenderAccount),
            bwps::Field(kAccountName, 3, 28, "%-25s").DisplayOnly().Flags(FX_FIELD_SKIP),
            bwps::Field(kType, 4, 16, "%-5sm").Choices(kTypeChoices).Prompt(str::kTenderType),
            bwps::Field(kProcessing, 5, 16, "%-10sm")
                .Choices(kProcessingChoices)
                .Prompt(str::kTenderAuthorized),
            bwps::Field(kCardKind, 6, 16, "%-11sm")
                .Choices(kCardChoices)
                .Prompt(str::kTenderCardKind),
            bwps::Field(kVerification, 7, 16, "%-30sm")
                .Choices(kVerificationChoices)
                .Prompt(str::kTenderCheckQuestion),
            bwps::Field(kRemark, 8, 16, "%-40s").Prompt(str::kTenderRemark),
            {},
        }};
        return kFields;
    }

    void BindFields(ScreenField* table) override
    {
        // Fields are numbered from 1 and the table from 0.
        table[kAccount - 1].exitHandler = EditorHandler<TenderEditor, &TenderEditor::AccountLeft>;
        table[kProcessing - 1].exitHandler =
            EditorHandler<TenderEditor, &TenderEditor::ProcessingLeft>;
        // The card-kind field shares this handler so that choosing or leaving Check opens or locks
        // the verification field.
        table[kCardKind - 1].exitHandler =
            EditorHandler<TenderEditor, &TenderEditor::ProcessingLeft>;
    }

    // Switches the kKeyNewList key off for this editor.
    void BindKeys() override { SetKey(kKeyNewList, false); }

    bool Prepare() override
    {
        // The accounts table is opened once here and used by every AccountCheck and by the account
        // lookup. If opening fails, the status is reported and false is returned.
        const Status s = accounts_.Open(FileNo::Accounts);
        if (!s.Ok()) {
            s.Report();
            return false;
        }
        return true;
    }

    void DrawTexts() override
    {
        static const char* const kPrompts[] = {
            "Tender code:", "Description:", "Account:",      "Tender type:",
            "Processing:",  "Card kind:",   "Verification:", "Remark:"};
        // There are eight labels at column 2 for nine fields, because the account name shares row
        // 3 with the account. The fields start at column 16.
        static const int kRows[] = {1, 2, 3, 4, 5, 6, 7, 8};
        for (int i = 0; i < 8; ++i)
            FxWindowText(Window(), kRows[i], 2, -1, kPrompts[i], 0);
    }

    void ClearRecord() override
    {
        auto& r = Tender();
        // The whole record is zeroed first so unset text fields are blank. A new tender then gets
        // Processing No, no card, type Cash and the default account.
        std::memset(&r, 0, sizeof r);
        r.Processing = 'N';
        r.ProcessingKind = kStoredNone;
        r.Type = 'C';
        // The account stays blank when the interface record cannot be read.
        bwps::text::Put(r.Account, DefaultAccount());
    }

    void RecordToScreen() override
    {
        const auto& r = Tender();
        FxFieldSet(Form(), kCode, bwps::text::FieldTrim(r.Code, sizeof r.Code).c_str());
        FxFieldSet(Form(), kDescription,
                   bwps::text::FieldTrim(r.Description, sizeof r.Description).c_str());
        FxFieldSet(Form(), kRemark, bwps::text::FieldTrim(r.Remark, sizeof r.Remark).c_str());
        int card = kNoCard, verification = kMicr;
        // Splits the stored kind: for example, kStoredLicenseAndBirthdate (5) gives Check with
        // Driver's License and Birthdate.
        TenderChoicesFromKind(r.ProcessingKind, &card, &verification);
        FxChoiceSet(Form(), kCardKind, card);
        FxChoiceSet(Form(), kVerification, verification);
        // Type 'K' shows option 1 (Check), 'C' shows option 2 (Cash), and any other letter shows
        // option 3 (Other).
        FxChoiceSet(Form(), kType, r.Type == 'K' ? 1 : r.Type == 'C' ? 2 : 3);
        std::string account = bwps::text::FieldTrim(r.Account, sizeof r.Account);
        // A saved tender (one with a non-blank code) that has no account shows the default
        // account, which a save then stores. A record without a code keeps its account blank.
        if (account.empty() && !bwps::text::FieldTrim(r.Code, sizeof r.Code).empty())
            account = DefaultAccount();
        FxFieldSet(Form(), kAccount, account.c_str());
        // Any Processing letter other than 'N' shows Yes.
        FxChoiceSet(Form(), kProcessing, r.Processing == 'N' ? 1 : 2);
        // Fills the account name. Its result is not used, so a stored account that fails the
        // checks still loads.
        AccountCheck();
        // This must follow the choice sets above, because it reads the processing and card-kind
        // choices back from the form.
        SwitchCardFields();
    }

    void ScreenToRecord() override
    {
        auto& r = Tender();
        // Writes text into the record at the given offset, limited to width, through PutStoredAt
        // for the tenders file.
        const auto put = [&r](int offset, std::size_t width, std::string_view text) {
            bwps::text::PutStoredAt(bwps::FileNo::Tenders, &r, offset, width, text);
        };
        put(offsetof(TagTender, Description), sizeof r.Description,
            FxFieldGet(Form(), kDescription));
        // The account is trimmed to at most 64 characters and then stored within the account
        // field's width.
        put(offsetof(TagTender, Account), sizeof r.Account,
            bwps::text::FieldTrim(FxFieldGet(Form(), kAccount), 64));
        put(offsetof(TagTender, Remark), sizeof r.Remark, FxFieldGet(Form(), kRemark));
        const int type = FxChoiceGet(Form(), kType);
        // Reverses the RecordToScreen mapping: option 1 stores 'K', option 2 stores 'C', and any
        // other option stores 'O'.
        r.Type = type == 1 ? 'K' : type == 2 ? 'C' : 'O';
        r.Processing = FxChoiceGet(Form(), kProcessing) == 1 ? 'N' : 'Y';
        // Example: Check (3) with Driver's License (2) stores kStoredLicense (4), and Debit (2)
        // stores 1 whatever the verification field shows.
        r.ProcessingKind = TenderKindFromChoices(FxChoiceGet(Form(), kCardKind),
                                                 FxChoiceGet(Form(), kVerification));
    }

    int CheckBeforeSave() override
    {
        // Uses the same trim and 64-character limit as ScreenToRecord, so the check sees the
        // account that would be stored.
        const std::string account = bwps::text::FieldTrim(FxFieldGet(Form(), kAccount), 64);
        // an interfaced store posts every tender to its account
        if (account.empty() && IsInterfacedToAccounting() != 0) {
            ShowMessage(bwps::msg::kBlankAccount, MESSAGE_DEFAULT_CONTEXT);
            FxFocusField(Form(), kAccount);
            return FX_STAY_FOCUSED;
        }
        // an account typed and saved at once has not left its field yet
        if (AccountCheck() != FX_GO_ON) {
            // Focus returns to the account field so the refused account can be changed before
            // saving.
            FxFocusField(Form(), kAccount);
            return FX_STAY_FOCUSED;
        }
        return FX_GO_ON;
    }

    // the code looks up tenders, every other field the account
    bool LooksUp(int) override { return true; }

    int LookUp(int field) override
    {
        // The code field opens the tender list through LookUpCode.
        if (field == kCode)
            return LookUpCode([](const char*, uint16_t handle, void* record) {
                // The list opens at row 5, column 13, 13 rows high and 55 wide, with no start text
                // and no editor.
                return LookupTender(nullptr, 0, handle, record, 5, 13, 13, 55, nullptr);
            });
        TagAccount picked{};
        // Any other field opens the account picker over the table opened in Prepare. A cancelled
        // pick leaves the field unchanged.
        if (!FlyAccount(nullptr, 0, accounts_.Handle(), &picked, 5, 12, 13, 54, nullptr, 0))
            return FX_STAY;
        FxFieldSet(Form(), kAccount,
                   bwps::text::FieldTrim(picked.Number, sizeof picked.Number).c_str());
        // A picked account still has to pass AccountCheck, so an account that would be refused
        // when typed is also refused from the list.
        return AccountCheck() == FX_GO_ON ? FX_LOOKUP_SET : FX_STAY;
    }

private:
    TagTender& Tender() { return *static_cast<TagTender*>(Record()); }

    // The first default account of "0Interface".
    static std::string DefaultAccount()
    {
        TagInterfaceRecord iface{};
        // The interface record is read again on each call, and a failed read gives an empty
        // account.
        if (ReadInterfaceRecord(&iface) != 0)
            return std::string();
        return bwps::text::FieldTrim(iface.Accounts[0], sizeof iface.Accounts[0]);
    }

    // Card kind and verification are entered only for a processed tender;
    // the verification only for a check.
    void SwitchCardFields()
    {
        // Processing option 2 is Yes. A display-only value of 0 makes a field enterable and 1
        // locks it.
        const bool processed = FxChoiceGet(Form(), kProcessing) == 2;
        const bool check = FxChoiceGet(Form(), kCardKind) == kCheck;
        FxFieldSetDisplayOnly(Form(), kCardKind, processed ? 0 : 1);
        // Example: Processing Yes with card Credit leaves card kind open and locks verification.
        // Processing No locks both fields, which keep the values they show.
        FxFieldSetDisplayOnly(Form(), kVerification, processed && check ? 0 : 1);
    }

    int AccountCheck()
    {
        // A blank account is accepted here and clears the name. Whether a blank account may be
        // saved is decided in CheckBeforeSave.
        const std::string account = bwps::text::FieldTrim(FxFieldGet(Form(), kAccount), 64);
        if (account.empty()) {
            FxFieldSet(Form(), kAccountName, "");
            return FX_GO_ON;
        }
        TagInterfaceRecord iface{};
        // The checks stop at the first refusal, in this order: interface read, account in use,
        // difference account, account exists, not general, and register flag under an interface. A
        // failed read here refuses without a message of its own.
        if (ReadInterfaceRecord(&iface) != 0)
            return FX_STAY;
        if (CheckAccountInUse(account.c_str(), &iface) != 0)
            return FX_STAY;
        if (IsDifferenceAccount(account.c_str()) != 0) {
            ShowMessage(bwps::msg::kAccountDifferenceAccount, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
        TagAccount found{};
        if (!ValidateAccountNo(accounts_, account.c_str(), &found)) {
            ShowMessage(bwps::msg::kAccountMissing, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
        // An account whose Kind is 'G' is refused as a general account.
        if (found.Kind == 'G') {
            ShowMessage(bwps::msg::kGeneralAccount, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
        // This applies only under an accounting interface: an account whose CheckRegister is 'N'
        // is refused.
        if (IsInterfacedToAccounting() != 0 && found.CheckRegister == 'N') {
            ShowMessage(bwps::msg::kOutsideInterface, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
        // The name is shown only once every check has passed.
        FxFieldSet(Form(), kAccountName,
                   bwps::text::FieldTrim(found.Description, sizeof found.Description).c_str());
        return FX_GO_ON;
    }

    // Accounts file table, opened in Prepare.
    Table accounts_;
};

// Builds an editor for the caller and returns the result of its Run.
int EditTenders(TagLookUp* caller)
{
    TenderEditor editor(caller);
    return editor.Run();
}

}  // namespace
}  // namespace bwps

extern "C" {

int RSEditTenders(int)
{
    // Standalone entry that ignores its int argument and passes no calling lookup.
    return bwps::EditTenders(nullptr);
}

int EditTendersFromList(void* lookup)
{
    // The void pointer is taken to be the calling TagLookUp.
    return bwps::EditTenders(static_cast<TagLookUp*>(lookup));
}

int LookupTender(const char* startText, int restorePosition, uint16_t handle, void* record,
                 uint16_t row, uint16_t column, uint16_t height, uint16_t width, FxHandler editor)
{
    using namespace bwps::lookups;
    // Standard lookup over the tenders file. The start text, restore position, file handle, record
    // buffer, window geometry and editor are passed on to RunStandard.
    Settings s;
    s.file = bwps::FileNo::Tenders;
    s.recordLength = sizeof(TagTender);
    s.titleId = 347;
    s.startType = LOOKUP_TENDERS;
    // Shows the code and description columns plus two further columns given by number.
    s.columns = {kCodeColumn, kDescriptionColumn, 7, 5};
    s.libraryReaders = true;
    // The last pick is remembered under the tender lookup type and described by the record's
    // Description field.
    s.lastPickType = LOOKUP_TENDERS;
    s.lastPickDescription = offsetof(TagTender, Description);
    s.stays = Stays::Never;
    return RunStandard(
        s, Call{startText, restorePosition, handle, record, row, column, height, width, editor});
}

}  // extern "C"

namespace {
// The interface settings' tender field opens this list.
const bool kTenderListSet = bwps::setup::SetTenderListEntries({LookupTender, EditTendersFromList});
}  // namespace

BWPS_ORDINAL(633, EditTendersFromList);
BWPS_ORDINAL(634, LookupTender);
