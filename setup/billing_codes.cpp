// Billing codes (BPOSBICD.DB): the editor RSEditBillCode with its account
// checks, opened on its own, for a lookup, or by a parameter string.
#include <array>
#include <cstdio>
#include <cstring>

#include <bwps/message_names.h>
#include "bwps/accounts.h"
#include "bwps/code_editors.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/param_string.h"
#include "bwps/records.h"
#include "bwps/records/masters.h"
#include "bwps/right_names.h"
#include "bwps/screen_fields.h"
#include "bwps/screens.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "bwps/stored_text.h"
#include "bwps/string_names.h"
#include "bwps/users.h"
#include "recman.h"
#include "setup/code_editor.h"

using namespace bwps;
using namespace bwps::editors;

namespace {

// Edits billing-code records through a CodeEditor subclass whose form is laid out in kFields.
// Clear fills a new record, Show copies a record onto the form, Take copies the form back, and
// BeforeSave and MaySave decide whether a save goes ahead. The account is checked against the
// ledger chart on leaving its field (OnAccountLeave forwards to AccountCheck) and again before a
// save. Before a save it is also refused when it equals certain interface accounts or is
// referenced by customers or, when interfaced, by vendors. RSEditBillCode checks the screen's
// access right before building the editor. EditBillCodes and EditBillCodesByParams both open it on
// the billing-codes file, the latter first reading the record named in a parameter string.
constexpr int kEntity = 9;
constexpr int kCommand = 125;  // the access check of the screen
// The insert and update rights are checked at each save in MaySave; the delete right is checked
// only once, when the editor is built.
constexpr int kRightInsert = bwps::right::kBillingCodesOpenAndAdd;
constexpr int kRightUpdate = bwps::right::kBillingCodesChange;
constexpr int kRightDelete = bwps::right::kBillingCodesDelete;

// Field numbers of the form, in kFields order; F_ACCOUNT_NAME is display-only and skipped, and is
// filled from the chart by AccountCheck, Show and LookupOther.
enum {
    F_CODE = 1,
    F_DESCRIPTION,
    F_ACCOUNT,
    F_ACCOUNT_NAME,
    F_OPTION1,
    F_OPTION2,
    F_OPTION3,
    F_AMOUNT
};

// Declared ahead so that kFields can name it as the account field's exit handler; it is defined
// after the class.
int OnAccountLeave(void* context);

// The option fields map to the record's Options bytes: option 1 shows 'Y' as its first choice,
// options 2 and 3 show 'N' as theirs, so a cleared record shows the first choice in all three. The
// empty entry ends the list.
constexpr std::array<ScreenField, 9> kFields{{
    bwps::Field(F_CODE, 1, 20, "%-5sC")
        .Exit(CodeEditor::OnCodeLeave)
        .Prompt(bwps::str::kBillingCode),
    bwps::Field(F_DESCRIPTION, 2, 20, "%-40s").Prompt(bwps::str::kBillingDescription),
    bwps::Field(F_ACCOUNT, 3, 20, "%-10sC").Exit(OnAccountLeave).Prompt(bwps::str::kBillingAccount),
    bwps::Field(F_ACCOUNT_NAME, 3, 32, "%-25s").DisplayOnly().Flags(FX_FIELD_SKIP),
    bwps::Field(F_OPTION1, 5, 20, "%-5sm").Choices("\001Yes,No").Prompt(bwps::str::kBillingOption1),
    bwps::Field(F_OPTION2, 6, 20, "%-5sm").Choices("\001No,Yes").Prompt(bwps::str::kBillingOption2),
    bwps::Field(F_OPTION3, 7, 20, "%-5sm").Choices("\001No,Yes").Prompt(bwps::str::kBillingOption3),
    bwps::Field(F_AMOUNT, 8, 20, "%12.2f").Prompt(bwps::str::kBillingAmount),
    {},
}};

// Reads and writes the record buffer that CodeEditor owns, whose size comes from the layout,
// through Bill(), and holds the account and tax tables it opens itself.
class BillingEditor : public CodeEditor {
public:
    // The delete right is asked once here, so a change of rights while the screen is open only
    // takes effect at the next opening.
    BillingEditor(EditorCaller* caller, int fileNumber)
        : CodeEditor(EditorLayout{"RSEditBillCode", 3, 10, 12, 69, static_cast<FileNo>(fileNumber),
                                  kEntity, static_cast<int>(sizeof(BillingCodeRecord)), 6,
                                  bwps::msg::kBlankCode, bwps::msg::kBillingCodeDeleteQuestion},
                     caller),
          fileNumber_(fileNumber)
    {
        const std::string user = SessionUser();
        mayDelete_ = CheckUserAccess(kRightDelete, 0, user.c_str(), 0) != 0;
    }

    // Returns FX_STAY to keep the cursor in the account field, or FX_GO_ON once the account name
    // has been shown; public so that OnAccountLeave can reach it.
    int AccountCheck()
    {
        const std::string account = Trim(FxFieldGet(Form(), F_ACCOUNT));
        // A blank account passes here and only clears the name; BeforeSave refuses a blank account
        // on its own.
        if (account.empty()) {
            FxFieldSet(Form(), F_ACCOUNT_NAME, "");
            return FX_GO_ON;
        }
        TagAccount found{};
        if (!ValidateAccountNo(accounts_, account.c_str(), &found)) {
            ShowMessage(bwps::msg::kAccountMissing, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
        // An account of kind 'G' is refused here, while LookupOther is stricter and takes only
        // kind 'D'.
        if (found.Kind == 'G') {
            ShowMessage(bwps::msg::kGeneralAccount, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
        FxFieldSet(Form(), F_ACCOUNT_NAME,
                   FieldText(found.Description, sizeof found.Description).c_str());
        return FX_GO_ON;
    }

private:
    // Views the editor's raw record buffer as a billing-code record; valid because the layout
    // sizes the buffer with sizeof(BillingCodeRecord).
    BillingCodeRecord& Bill() { return *reinterpret_cast<BillingCodeRecord*>(Record()); }

    // The tax table is opened only after the accounts table opened, and the first failing status
    // is the one returned.
    Status OpenOtherFiles() override
    {
        Status s = accounts_.Open(FileNo::Accounts);
        if (s.Ok())
            s = taxes_.Open(FileNo::TaxTable);
        return s;
    }

    void DrawTexts() override
    {
        FxWindow& w = *Window();
        FxWindowText(&w, 1, 2, -1, "Billing Code:", 0);
        FxWindowText(&w, 2, 2, -1, "Description:", 0);
        FxWindowText(&w, 3, 2, -1, "Account:", 0);
        FxWindowText(&w, 5, 2, -1, "Option 1:", 0);
        FxWindowText(&w, 6, 2, -1, "Option 2:", 0);
        FxWindowText(&w, 7, 2, -1, "Option 3:", 0);
        FxWindowText(&w, 8, 2, -1, "Amount:", 0);
    }

    // Zeroes the whole record, then sets the code and the defaults Y, N, N, which Show turns into
    // choice 1 in all three option fields.
    void Clear(const std::string& code) override
    {
        std::memset(Record(), 0, sizeof(BillingCodeRecord));
        PutCode(Record(), code);
        Bill().Options[0] = 'Y';
        Bill().Options[1] = 'N';
        Bill().Options[2] = 'N';
        Bill().Amount = 0.0;
    }

    void Show() override
    {
        BillingCodeRecord& b = Bill();
        FxFieldSet(Form(), F_CODE, Trim(FieldText(b.Code, sizeof b.Code).c_str()).c_str());
        FxFieldSet(Form(), F_DESCRIPTION,
                   TrimRight(FieldText(b.Description, sizeof b.Description).c_str()).c_str());
        const std::string account = FieldText(b.Account, 23);
        FxFieldSet(Form(), F_ACCOUNT, account.c_str());
        TagAccount found{};
        // The name is looked up only for a non-blank account that validates; otherwise the name
        // field is blanked.
        const bool known = !Trim(account.c_str()).empty() &&
                           ValidateAccountNo(accounts_, Trim(account.c_str()).c_str(), &found);
        FxFieldSet(Form(), F_ACCOUNT_NAME,
                   known ? FieldText(found.Description, sizeof found.Description).c_str() : "");
        // Stored 'Y' for option 1, or 'N' for options 2 and 3, selects choice 1; any other byte,
        // including a zero, selects choice 2.
        FxChoiceSet(Form(), F_OPTION1, b.Options[0] == 'Y' ? 1 : 2);
        FxChoiceSet(Form(), F_OPTION2, b.Options[1] == 'N' ? 1 : 2);
        FxChoiceSet(Form(), F_OPTION3, b.Options[2] == 'N' ? 1 : 2);
        char amount[32];
        // The amount is shown with two decimals.
        FxFieldSet(Form(), F_AMOUNT, FxFormatAmount(b.Amount, amount, 2));
        FxFormRedraw(&Context()->fx, Form());
    }

    // Inverse of Show: the form goes back into the record, with the description right-trimmed and
    // the account fully trimmed before they are stored.
    void Take() override
    {
        BillingCodeRecord& b = Bill();
        bwps::text::PutStoredAt(FileNo::BillingCodes, &b, offsetof(BillingCodeRecord, Description),
                                sizeof b.Description, TrimRight(FxFieldGet(Form(), F_DESCRIPTION)));
        // the ledger account as the chart keeps it (ten characters blank
        // padded), the rest of its field NULs
        bwps::text::PutStoredAt(FileNo::BillingCodes, &b, offsetof(BillingCodeRecord, Account),
                                sizeof b.Account, Trim(FxFieldGet(Form(), F_ACCOUNT)));
        std::memset(b.AccountRest, 0, sizeof b.AccountRest);
        // Choice 1 stores the first letter of each field's list, matching the mapping in Show.
        b.Options[0] = FxChoiceGet(Form(), F_OPTION1) == 1 ? 'Y' : 'N';
        b.Options[1] = FxChoiceGet(Form(), F_OPTION2) == 1 ? 'N' : 'Y';
        b.Options[2] = FxChoiceGet(Form(), F_OPTION3) == 1 ? 'N' : 'Y';
        double amount = 0.0;
        // Text that does not parse stores 0.00; for example "abc" saves an amount of zero.
        if (FxParseNumber(FxFieldGet(Form(), F_AMOUNT), 0, &amount) != 0)
            amount = 0.0;
        b.Amount = amount;
    }

    bool RecordMayBeDeleted() override { return mayDelete_; }

    // Runs before the record is written; FX_STAY_FOCUSED returns the cursor to the account field,
    // and FX_LEAVE is returned when the interface record cannot be read.
    int BeforeSave() override
    {
        const std::string account = Trim(FxFieldGet(Form(), F_ACCOUNT));
        if (account.empty()) {
            ShowMessage(bwps::msg::kBlankAccount, MESSAGE_DEFAULT_CONTEXT);
            FxFocusField(Form(), F_ACCOUNT);
            return FX_STAY_FOCUSED;
        }
        if (AccountCheck() != FX_GO_ON) {
            FxFocusField(Form(), F_ACCOUNT);
            return FX_STAY_FOCUSED;
        }
        TagInterfaceRecord iface{};
        if (ReadGeneralRecord(0, 0, sizeof iface, GENERAL_KEY_INTERFACE, &iface) != 0)
            return FX_LEAVE;
        const bool interfaced = IsInterfacedToAccounting() != 0;
        // Compares one stored interface account, trimmed to the width of an Accounts entry, with
        // the typed account.
        const auto same = [&](const char* stored) {
            return Trim(FieldText(stored, sizeof iface.Accounts[0]).c_str()) == account;
        };
        bool refused = false;
        // Every check runs even after one fails, so a single save can show several messages before
        // the save is refused.
        const auto refuse = [&](bool failed, int message) {
            if (failed) {
                ShowMessage(message, MESSAGE_DEFAULT_CONTEXT);
                refused = true;
            }
        };
        refuse(same(iface.Accounts[1]), bwps::msg::kSalesAccount);
        // The company-account and vendor checks apply only when the system is interfaced to
        // accounting.
        refuse(interfaced && same(iface.Accounts[2]), bwps::msg::kCompanyAccount);
        refuse(same(iface.Accounts[3]), bwps::msg::kReturnsAccount);
        refuse(IsDifferenceAccount(account.c_str()) != 0, bwps::msg::kDifferenceAccount);
        refuse(IsAccountReferenced(account.c_str(), 0, No(FileNo::Customers)) != 0,
               bwps::msg::kCustomerAccount);
        refuse(interfaced && IsAccountReferenced(account.c_str(), 0, No(FileNo::Vendors)) != 0,
               bwps::msg::kVendorAccount);
        if (refused) {
            FxFocusField(Form(), F_ACCOUNT);
            return FX_STAY_FOCUSED;
        }
        return FX_GO_ON;
    }

    bool MaySave() override
    {
        // A refusal writes nothing and keeps the screen as it is: the caller
        // is not told of a save that did not happen.
        const std::string user = SessionUser();
        // A new record needs the insert right and an existing one the update right.
        return CheckUserAccess(IsNew() ? kRightInsert : kRightUpdate, 0, user.c_str(), 1) != 0;
    }

    // F-key lookups on fields other than the code are offered only for the account field.
    bool LooksUpOther(int field) override { return field == F_ACCOUNT; }

    int LookupOther(int) override
    {
        TagAccount picked{};
        const std::string start = Trim(FxFieldGet(Form(), F_ACCOUNT));
        // A cancelled picker leaves the field as it was.
        if (!FlyAccount(start.c_str(), 0, accounts_.Handle(), &picked, 5, 10, 10, 60, nullptr, 1))
            return FX_STAY;
        // Only kind 'D' accounts may be picked; anything else shows the general-account message.
        if (picked.Kind != 'D') {
            ShowMessage(bwps::msg::kGeneralAccount, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
        FxFieldSet(Form(), F_ACCOUNT, FieldText(picked.Number, sizeof picked.Number).c_str());
        FxFieldSet(Form(), F_ACCOUNT_NAME,
                   FieldText(picked.Description, sizeof picked.Description).c_str());
        return FX_LOOKUP_SET;
    }

    std::string LookupCode() override
    {
        BillingCodeRecord picked{};
        const std::string start = Trim(FxFieldGet(Form(), F_CODE));
        // Lists the billing codes of the editor's own file, starting at the typed code; an empty
        // result means nothing was picked.
        if (!FlyBillingCodes(start.c_str(), fileNumber_, 0, Lookups().Handle(), &picked, 5, 15, 10,
                             50, nullptr))
            return {};
        return Trim(FieldText(picked.Code, sizeof picked.Code).c_str());
    }

    // The file the editor works on, used by both the layout and the code lookup.
    int fileNumber_;
    bool mayDelete_ = false;
    Table accounts_;
    Table taxes_;
};

int OnAccountLeave(void* context)
{
    // The frame of the field context is the BillingEditor that Run was called on, so the cast
    // holds for this screen's fields.
    return static_cast<BillingEditor&>(EditorFrame::Of(context)).AccountCheck();
}

}  // namespace

extern "C" {

// Returns 0 without opening anything when the user lacks the screen's access right; otherwise
// returns what the editor's Run returns.
BWPS_EXPORT int RSEditBillCode(EditorCaller* caller, int fileNumber)
{
    const std::string user = SessionUser();
    if (!CheckUserAccessOrMessage(kCommand, user.c_str(), 1))
        return 0;
    BillingEditor editor(caller, fileNumber);
    // Run gets a writable copy of the field template, never kFields itself.
    std::array<ScreenField, kFields.size()> fields = kFields;
    return editor.Run(fields.data());
}

BWPS_EXPORT int EditBillCodes(EditorCaller* caller)
{
    // Opens the editor on the billing-codes file with no caller record.
    return RSEditBillCode(caller, No(FileNo::BillingCodes));
}

BWPS_EXPORT int EditBillCodesByParams(const char* text)
{
    // A null or blank string opens the plain editor.
    if (text == nullptr || Trim(text).empty()) {
        RSEditBillCode(nullptr, No(FileNo::BillingCodes));
        return 0;
    }
    // At most five characters of the code are taken, leaving room for the closing NUL.
    char value[6] = {};
    CParamString params(text, static_cast<int32_t>(std::strlen(text)));
    params.GetValue(value, sizeof value);
    CodeFile codes(FileNo::BillingCodes, kEntity, sizeof(BillingCodeRecord), 6);
    Status s = codes.Open();
    BillingCodeRecord record{};
    // The code is read only if the file opened; a failure of either step is reported and nothing
    // opens.
    if (s.Ok())
        s = codes.Read(Trim(value), &record);
    if (!s.Ok()) {
        s.Report();
        return 0;
    }
    int32_t key = 0;
    // The editor is opened on the record just read, through the code file's handle, with a key of
    // 0.
    EditorCaller caller{codes.File().Handle(), &record, &key};
    RSEditBillCode(&caller, No(FileNo::BillingCodes));
    // Always returns 0, whatever the editor did.
    return 0;
}

}  // extern "C"

// Binds the exported editor entry points to fixed export ordinals.
BWPS_ORDINAL(598, EditBillCodes);
BWPS_ORDINAL(5020, EditBillCodesByParams);
