// The customer editor: customers of BPOSCUST.DB (and vendors of BPOSVEND.DB
// on the same screen), their checks, automatic numbers, the delete rules,
// the bulk delete of inactive records and the sub-screens of a customer.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <bwps/message_names.h>
#include "bwps/accounts.h"
#include "bwps/alt_addresses.h"
#include "bwps/code_editors.h"
#include "bwps/editor_frame.h"
#include "bwps/fixed_text.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records/accounts.h"
#include "bwps/records/messages.h"
#include "bwps/records/open_invoices.h"
#include "bwps/records/options.h"
#include "bwps/right_names.h"
#include "bwps/salespersons.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "bwps/stored_text.h"
#include "bwps/string_names.h"
#include "bwps/udf.h"
#include "bwps/users.h"
#include "customers/customer_fields.h"
#include "customers/customer_record.h"
#include "fx.h"
#include "recman.h"

namespace bwps::customers {

// ---------------------------------------------------------------------------
// The record

namespace {

using text::Put;

}  // namespace

// Answers true when any of the three history slots holds a non-zero count or amount. Each value is
// copied out with memcpy, so it reads wherever it lies in the record. RemovalCheck asks before
// going on when this answers true.
bool HasHistory(const CustomerRecord& r)
{
    for (int slot = 0; slot < 3; ++slot) {
        int32_t a = 0, b = 0;
        double c = 0, d = 0, e = 0;
        std::memcpy(&a, &r.Invoices[slot], sizeof a);
        std::memcpy(&b, &r.ZeroInvoices[slot], sizeof b);
        std::memcpy(&c, &r.Payments[slot], sizeof c);
        std::memcpy(&d, &r.Layaways[slot], sizeof d);
        std::memcpy(&e, &r.Sales[slot], sizeof e);
        if (a != 0 || b != 0 || c != 0.0 || d != 0.0 || e != 0.0)
            return true;
    }
    return false;
}

// These are the four running totals. Any non-zero one forbids making the customer inactive or
// deleting it, and keeps it out of the inactive purge.
bool HasAmounts(const CustomerRecord& r)
{
    const double amounts[] = {r.PaymentsTotal, r.ChargesTotal, r.CreditsTotal, r.Balance};
    for (double amount : amounts)
        if (amount != 0.0)
            return true;
    return false;
}

// A closed open-invoice table, such as a vendor's payables when the store is not interfaced,
// counts as no invoices. Otherwise the first line at or after the code is read, and it belongs to
// the customer only when its customer field equals the code: for code "AB", a first line of
// customer "ABC" answers false. A failure other than not found is reported and answers true, so
// the removal checks refuse.
bool HasOpenInvoice(Table& openInvoices, const std::string& code)
{
    if (!openInvoices.IsOpen())
        return false;
    TagOpenInvoice line{};
    KeyBuffer key;
    std::memcpy(key.bytes, code.data(), std::min(code.size(), sizeof line.Customer - 1));
    const Status s = openInvoices.Get(B_GET_GE, key.bytes, &line, static_cast<int>(sizeof line));
    if (s.NotFound())
        return false;
    if (!s.Ok()) {
        s.Report();
        return true;
    }
    return std::strncmp(line.Customer, code.c_str(), sizeof line.Customer) == 0;
}

// Takes the next automatic number. The general file's last-numbers record is read with a no-wait
// lock, its second counter is raised by one and written back, and the counter's decimal text
// becomes the code: a counter of 41 gives "42". *code is set only when both the write and the
// unlock succeed; a failed read unlocks and answers false.
bool TakeCustomerNumber(Table& general, std::string* code)
{
    TagLastNumbers numbers{};
    KeyBuffer key;
    std::memcpy(key.bytes, GENERAL_KEY_LASTNUMBERS, GENERAL_KEY_SIZE - 1);
    Status s = general.Get(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, key.bytes, &numbers,
                           static_cast<int>(sizeof numbers));
    if (!s.Ok()) {
        s.Report();
        general.UnlockAll();
        return false;
    }
    numbers.Counters[LASTNUMBER_SECOND] += 1;
    char text[16];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(numbers.Counters[LASTNUMBER_SECOND]));
    // The unlock runs whatever the write did. When both fail, the write's failure is the one
    // reported.
    s = general.Write(B_UPDATE, &numbers, static_cast<int>(sizeof numbers), &key);
    const Status unlocked = general.UnlockAll();
    if (s.Ok())
        s = unlocked;
    if (!s.Ok()) {
        s.Report();
        return false;
    }
    *code = text;
    return true;
}

namespace {

// ---------------------------------------------------------------------------
// The screen

enum Field {
    // Field numbers count from 1 in template order. Fields 33 to 43 are hidden one-character
    // fields, and the labels, values and running figures start where WithUdfFields places them,
    // which the static_assert in Template checks.
    kCode = 1,
    kName,
    kInactive,
    kText4,
    kAddress1,
    kAddress2,
    kText7,
    kCity,
    kState,
    kZip,
    kReference,
    kPhone1,
    kPhone2,
    kPhone3,
    kText15,
    kAccountType,
    kInterfaceCode,
    kLedgerAccount,
    kAccount,
    kTaxCode,
    kTaxDescription,
    kTermsCode,
    kTermsDescription,
    kMessageCode,
    kPriceLevel,
    kSalesperson,
    kBillingGroup,
    kCreditLimit,
    kRate,
    kAmountLimit,
    kText31,
    kShipVia,
    kFirstHidden = 33,
    kLastHidden = 43,
    kFirstLabel = 44,
    kFirstValue = 56,
    kFirstDateValue = 66,
    kRunning1 = 68,
    kRunningNet,
    kBalance,
    kAvailable,
    kDate1,
    kAmount1,
    kDate2,
    kAmount2
};

// The customer's text fields that the screen shows and reads back as they
// stand: visit(field, the record's text) for each (Record: a customer
// record, const to show).
template <class Record, class Visit>
void ForEachTextField(Record& r, Visit visit)
{
    // One list serves both RecordToScreen and ScreenToRecord, so a text field added here is shown
    // and read back alike. The three phones take kPhone1 to kPhone3 in order.
    visit(kName, r.Name);
    visit(kText4, r.Field4);
    visit(kAddress1, r.Address1);
    visit(kAddress2, r.Address2);
    visit(kText7, r.Field7);
    visit(kCity, r.City);
    visit(kState, r.State);
    visit(kZip, r.Zip);
    visit(kReference, r.Reference);
    for (int i = 0; i < 3; ++i)
        visit(kPhone1 + i, r.Phone[i]);
    visit(kText15, r.Field15);
    visit(kLedgerAccount, r.LedgerAccount);
    visit(kAccount, r.Account);
    visit(kTaxCode, r.TaxCode);
    visit(kTermsCode, r.TermsCode);
    visit(kMessageCode, r.MessageCode);
    visit(kSalesperson, r.Salesperson);
    visit(kBillingGroup, r.BillingGroup);
    visit(kShipVia, r.ShipVia);
}

constexpr int kCustomerFunction = 120;
constexpr int kDeleteRight = right::kCustomersDelete;
constexpr int kAddRight = right::kCustomersOpenAndAdd;
constexpr int kChangeRight = right::kCustomersChange;
constexpr int kInactiveRight = right::kCustomersInactive;
constexpr int kPurgeRight = right::kDeleteInactiveRecords;
constexpr int kReplaceRight = right::kReplaceCustomerCode;
// The audit entity applies only to the customer file; MakeSpec gives vendors 0.
constexpr int kCustomerEntity = 2;
// The help of the user-defined values of a customer.
constexpr uint16_t kUdfValuePrompt = str::kCustomerUdfValue;

constexpr int kKeyNotes = FX_KEY_F3;
constexpr int kKeyBalances = FX_KEY_F7;
constexpr int kKeyCodeEditor = FX_KEY_F8;
constexpr int kKeyDial = FX_KEY_F9;
constexpr int kKeyHistory = FX_KEY_SHIFT_F3;
constexpr int kKeyNoteName = FX_KEY_SHIFT_F4;
constexpr int kKeyAddresses = FX_KEY_SHIFT_F5;
constexpr int kKeyReplace = FX_KEY_SHIFT_F6;
constexpr int kKeyMailMerge = FX_KEY_SHIFT_F8;
constexpr int kKeyDefaults = FX_KEY_SHIFT_F9;
// Alt+U, the inactive purge, is bound only for a user with the purge right. CodeExit lets a blank
// code be left with it.
constexpr int kKeyPurge = FX_KEY_ALT_U;
constexpr int kKeyTransactions = FX_KEY_ALT_T;

// Choice numbers follow the order of the names, so "No" is choice 1 and "Yes" choice 2.
// RecordToScreen and ScreenToRecord rely on this for the inactive status.
const char kYesNo[] = "\001No,Yes";
const char kAccountTypes[] = "\001Open,Balance Forward,Cash";
const char kPriceLevels[] = "\001None,A,B,C,D,E,F";

// A user-defined companion record under the customer's code.
class UdfCompanion : public EditorCompanion {
public:
    // A user-defined file id below zero means the master has no such file; every method then
    // answers success and touches nothing.
    explicit UdfCompanion(FileNo master) : udf_(No(master)) {}
    bool Open() override { return udf_.GetFileId() < 0 || udf_.Open(); }
    void Close() override { udf_.Close(); }
    void Start(const void* record, bool existing) override
    {
        const auto* r = static_cast<const CustomerRecord*>(record);
        if (udf_.GetFileId() < 0)
            return;
        // An existing record whose values are found keeps them. A new record, or one with no
        // values found, starts blank under its code.
        if (!existing || !udf_.Find(r->Code))
            udf_.InitStruct(r->Code);
    }
    bool Save(const void* record) override
    {
        if (udf_.GetFileId() < 0)
            return true;
        const auto* r = static_cast<const CustomerRecord*>(record);
        // a numbered record has its code only now
        TagUDFDataCV values = udf_.Record();
        udf_.InitStruct(r->Code);
        std::memcpy(&udf_.Record().data, &values.data, sizeof values.data);
        return udf_.Save();
    }
    bool Delete(const void* record) override
    {
        if (udf_.GetFileId() < 0)
            return true;
        // The record to delete is named by the customer's code alone.
        udf_.InitStruct(static_cast<const CustomerRecord*>(record)->Code);
        return udf_.Delete();
    }
    CBwUDFDCV& Data() { return udf_; }

private:
    CBwUDFDCV udf_;
};

// The session of this build has no read-only mode: every key is bound.
constexpr bool ReadOnly()
{
    return false;
}

// Edits one master file, customers or vendors, on the shared editor frame. The frame calls the
// overrides below, and the field and key handlers reach the class through EditorHandler.
class CustomerEditor : public EditorFrame {
public:
    CustomerEditor(FileNo file, TagLookUp* caller)
        : EditorFrame(MakeSpec(file), caller), master_(file)
    {
        // Companions go in this order: note-file removal after a delete, the labels (customer file
        // only), then the user-defined record. The frame owns them all; udf_ only points at the
        // last one.
        auto udf = std::make_unique<UdfCompanion>(file);
        udf_ = udf.get();
        // the note file goes with the deleted record (after a question
        // when it exists)
        AddCompanion(std::make_unique<AfterDeleteCompanion>([file](const void* record) {
            const auto* r = static_cast<const CustomerRecord*>(record);
            const std::string name = bwps::text::FieldTrimRight(r->NoteName, sizeof r->NoteName);
            if (!name.empty())
                ConfirmDeleteNoteFile(name.c_str(), No(file));
        }));
        if (file == FileNo::Customers)
            AddCompanion(UdfLabelsCompanion('C'));
        AddCompanion(std::move(udf));
    }

    // ---- field handlers
    int CodeExit()
    {
        // A blank code may leave the field when automatic numbering will give one at save, or when
        // the key pressed is the purge, which needs no record.
        if (ScreenCode().empty()) {
            if (AutoNumbering())
                return FX_GO_ON;
            if (KeySlot() == kKeyPurge)
                return FX_GO_ON;
            ShowMessage(bwps::msg::kCustomerNoCode, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
        const int answer = CodeCheck();
        // saved_ holds the record as loaded, or zeros for a new code. CheckBeforeSave compares its
        // account type against the edited one.
        saved_ = Customer();
        if (!Existing())
            std::memset(&saved_, 0, sizeof saved_);
        return answer;
    }
    int LedgerAccountExit() { return CheckLedgerAccount(); }
    int AccountEnter()
    {
        accountOnEntry_ = FxFieldGet(Form(), kAccount);
        return FX_GO_ON;
    }
    int AccountExit() { return CheckAccountField(); }
    int TaxExit() { return CheckTax(); }
    int TermsExit() { return CheckTerms(); }
    int SalespersonExit() { return CheckSalesperson(); }
    int CreditLimitExit()
    {
        ShowAvailable();
        return FX_GO_ON;
    }
    int AmountLimitExit() { return CheckAmountLimit(Amount(kAmountLimit)); }

    // ---- keys
    int NotesKey()
    {
        // Any save result other than staying lets the notes open. The record is then read by its
        // code to find its note name.
        const int saved = Save();
        if (saved == FX_STAY_FOCUSED || saved == FX_STAY)
            return saved;
        const std::string code = RecordCode();
        CustomerRecord r{};
        if (!ReadByCode(code, &r, 0))
            return FX_STAY;
        char name[32] = {};
        std::snprintf(name, sizeof name, "%s",
                      bwps::text::FieldTrimRight(r.NoteName, sizeof r.NoteName).c_str());
        // The notes editor gets the name in a zeroed 32-byte buffer and may change it there.
        EditRecordNotes(name, code.c_str(), No(master_));
        // The record is read again after the notes, so only the note name is written over the
        // stored record, and only when the name changed.
        if (!ReadByCode(code, &r, 0))
            return FX_STAY;
        if (bwps::text::FieldTrimRight(r.NoteName, sizeof r.NoteName) != name) {
            Put(r.NoteName, sizeof r.NoteName, name);
            KeyBuffer key;
            std::memcpy(key.bytes, r.Code, sizeof r.Code);
            const Status s = File().Write(B_UPDATE, &r, static_cast<int>(sizeof r), &key);
            if (!s.Ok()) {
                s.Report();
                return FX_STAY;
            }
        }
        // The code is put back and CodeExit runs, so the screen reloads the stored record and
        // takes a new snapshot, with the cursor on the name.
        FxFieldSet(Form(), kCode, code.c_str());
        CodeExit();
        FxFocusField(Form(), kName);
        return FX_STAY_FOCUSED;
    }

    int BalancesKey()
    {
        // The checks run in order: a code, an account type other than cash ('C'), then a terms
        // code. Only then is the record saved and read with a no-wait lock for the balance editor.
        ScreenToRecord();
        if (ScreenCode().empty()) {
            ShowMessage(bwps::msg::kCustomerNoCode, MESSAGE_DEFAULT_CONTEXT);
            FxFocusField(Form(), kCode);
            return FX_STAY_FOCUSED;
        }
        if (Customer().AccountType == 'C') {
            ShowMessage(bwps::msg::kCashBalances, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
        if (bwps::text::FieldTrimRight(Customer().TermsCode, sizeof Customer().TermsCode).empty()) {
            ShowMessage(bwps::msg::kNoTerms, MESSAGE_DEFAULT_CONTEXT);
            FxFocusField(Form(), kTermsCode);
            return FX_STAY_FOCUSED;
        }
        // Entry points of other modules may be missing from a build. Each one is checked before
        // use, and a missing one is named through NotAvailable.
        if (RSEditCVBal == nullptr)
            return NotAvailable("RSEditCVBal");
        const int saved = Save();
        if (saved != FX_LEAVE && saved != FX_RECORD_DONE)
            return saved;
        SetDeleteKey();
        CustomerRecord r{};
        if (!ReadByCode(RecordCode(), &r, B_LOCK_MULTI_NOWAIT))
            return FX_STAY;
        TagTermsRecord terms{};
        // A terms code that cannot be read leaves the terms zeroed and is not reported.
        ReadTerms(bwps::text::FieldTrimRight(r.TermsCode, sizeof r.TermsCode), &terms, false);
        // The balance editor is told 1 for the customer file and 0 for vendors. A non-zero answer
        // means it changed the record, which is then copied back and redrawn. The snapshot follows
        // the record read either way, and the lock is released.
        if (RSEditCVBal(master_ == FileNo::Customers ? 1 : 0, File().Handle(),
                        openInvoices_.Handle(), accounts_.Handle(), &terms, &r) != 0) {
            std::memcpy(Record(), &r, sizeof r);
            RecordToScreen();
        }
        saved_ = r;
        File().UnlockAll();
        return FX_STAY;
    }

    // The fields whose code F8 opens on its own editor (the cases below).
    bool EditsCode(int field)
    {
        // Only these four fields have their own code editors; F8 does nothing on the others.
        return field == kTaxCode || field == kTermsCode || field == kMessageCode ||
               field == kSalesperson;
    }

    // F8: the code of the current field on its own editor, nested as a pick
    // list would open it; a saved code comes back into the field.
    int CodeEditorKey()
    {
        const int field = Form()->currentField;
        // The typed code is trimmed at 64 bytes and put into an otherwise blank record, so the
        // code editor starts on it.
        const std::string typed = bwps::text::FieldTrimRight(FxFieldGet(Form(), field), 64);
        switch (field) {
            case kTaxCode: {
                TaxRecord t{};
                return EditNested(field, typed, FileNo::TaxTable, taxes_, t, EditTaxCodeFromList,
                                  &CustomerEditor::CheckTax);
            }
            case kTermsCode: {
                TagTermsRecord t{};
                // A terms record made here starts with Mode and NextMonth both 'N'.
                t.Mode = 'N';
                t.NextMonth = 'N';
                return EditNested(field, typed, FileNo::Terms, terms_, t, EditTermsCodeFromList,
                                  &CustomerEditor::CheckTerms);
            }
            case kMessageCode: {
                MessageCodeRecord m{};
                Put(m.Code, sizeof m.Code, typed.c_str());
                // the editor starts on the code typed, as the other code editors do
                int32_t word = kEditorEdit;
                EditorCaller caller{messages_.Handle(), &m, &word};
                // The message-code editor signals a save by returning F10. Any other answer leaves
                // the field as typed.
                if (RSEditMsgCodeFor(&caller) != FX_KEY_F10)
                    return FX_STAY;
                return Picked(field, m.Code, sizeof m.Code);
            }
            case kSalesperson: {
                SalespersonRecord p{};
                return EditNested(field, typed, FileNo::Salespersons, salespersons_, p,
                                  RSEditSPerNoTrack, &CustomerEditor::CheckSalesperson);
            }
            default:
                return FX_STAY;
        }
    }

    int DialKey()
    {
        if (RSEditDialer == nullptr)
            return NotAvailable("RSEditDialer");
        // The screen is read into the record first, so the dialer sees numbers typed but not yet
        // saved.
        ScreenToRecord();
        RSEditDialer(Record());
        return FX_STAY;
    }

    int HistoryKey()
    {
        if (RSEditCustHist == nullptr)
            return NotAvailable("RSEditCustHist");
        // History opens only when the save completes the record with FX_RECORD_DONE; any other
        // result stays on the screen.
        if (Save() != FX_RECORD_DONE)
            return FX_STAY;
        SetDeleteKey();
        return RSEditCustHist(No(master_), File().Handle(), Record());
    }

    int ReplaceKey()
    {
        // The right is checked with its refusal shown. The code is taken from the screen before
        // the save; the replacement screen then borrows this editor's file handle, and afterwards
        // the frame is told the record is done.
        if (!CheckUserAccess(kReplaceRight, 0, User().c_str(), 1))
            return FX_STAY;
        if (RSSearchReplaceCode == nullptr)
            return NotAvailable("RSSearchReplaceCode");
        const std::string code = ScreenCode();
        const int saved = Save();
        if (saved == FX_STAY_FOCUSED || saved == FX_STAY)
            return saved;
        RSSearchReplaceCode(No(master_), File().Handle(), code.c_str());
        return FX_RECORD_DONE;
    }

    // Shift+F4: the name of the customer's note file.
    int NoteNameKey()
    {
        const int saved = Save();
        if (saved == FX_STAY_FOCUSED || saved == FX_STAY)
            return saved;
        char name[32] = {};
        // The note-name editor works on a zeroed copy. The name it leaves is put into the record
        // in memory.
        std::memcpy(name, Customer().NoteName, sizeof Customer().NoteName);
        RSEditNoteName(name, RecordCode().c_str(), No(master_));
        Put(Customer().NoteName, sizeof Customer().NoteName, name);
        return FX_STAY;
    }

    // Shift+F5: the customer's further addresses.
    int AddressesKey()
    {
        // The further addresses need a saved record. It is read back by code into the screen's
        // record before the address file opens for the pick list.
        if (Save() != FX_RECORD_DONE)
            return FX_STAY;
        const std::string code = RecordCode();
        CustomerRecord r{};
        if (!ReadByCode(code, &r, 0))
            return FX_STAY;
        std::memcpy(Record(), &r, sizeof r);
        SetDeleteKey();
        Table addresses;
        const Status s = addresses.Open(FileNo::CustomerAddresses);
        if (!s.Ok()) {
            s.Report();
            return FX_STAY;
        }
        TagAltAddress picked{};
        SelectAltAddress(1, code.c_str(), addresses.Handle(), &picked, 4, 5, 13, 68,
                         No(FileNo::CustomerAddresses), 1, 1);
        return FX_STAY;
    }

    // Shift+F8: the mail merge of this customer.
    int MailMergeKey()
    {
        if (RunCustomerMailMerge == nullptr)
            return NotAvailable("RunCustomerMailMerge");
        const int saved = Save();
        if (saved != FX_LEAVE && saved != FX_RECORD_DONE)
            return FX_STAY;
        const std::string code = RecordCode();
        if (code.empty())
            return FX_STAY;
        const int merged = RunCustomerMailMerge(code.c_str());
        CustomerRecord r{};
        if (ReadByCode(code, &r, 0))
            std::memcpy(Record(), &r, sizeof r);
        // The merge answers how many customers it wrote: the screen stays on
        // the customer whatever the count (a missing library was told).
        if (merged > 0)
            ShowMessage(bwps::msg::kMergeWritten, MESSAGE_DEFAULT_CONTEXT);
        else if (merged < 0)
            ShowMessage(bwps::msg::kMergeFailed, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }

    int DefaultsKey()
    {
        // The default customer is edited, then the defaults are read again from the general file.
        // The screen is read first, so typed entries survive the redraw. A new record takes over
        // the new defaults; an existing one keeps what it holds.
        RSEditDefaultCustomer(0);
        ScreenToRecord();
        defaults_ = ReadCustomerDefaults(general_);
        if (!Existing()) {
            TakeOverDefaults(Customer(), defaults_);
            RecordToScreen();
        }
        return FX_STAY;
    }

    int PurgeKey()
    {
        // The question opens on Cancel (choice 2), and only Continue purges. A failure is reported
        // as a delete error on the master file.
        int choice = 2;
        if (AskMessage(bwps::msg::kConfirmDeleteInactive, MESSAGE_DEFAULT_CONTEXT, &choice,
                       "\002 Continue,Cancel", nullptr, -1, -1, 0, 0, 0) != 0 ||
            choice != 1)
            return FX_STAY;
        const Status s = PurgeInactive();
        if (!s.Ok()) {
            ReportRecordManagerError(s.status, 1, B_DELETE, No(master_), 0);
            return FX_STAY;
        }
        return FX_RECORD_DONE;
    }

    int TransactionsKey()
    {
        // The deposit history opens only for a customer of the customer file with an open-item
        // account ('O') and a code.
        if (RecordCode().empty() || Customer().AccountType != 'O' || master_ != FileNo::Customers)
            return FX_STAY;
        FlyDepHistory(RecordCode().c_str(), historySummary_.Handle(), historyDetail_.Handle(), 6, 3,
                      8, 74);
        return FX_STAY;
    }

protected:
    static EditorSpec MakeSpec(FileNo file)
    {
        // Sets the screen name, window, rights, messages and menu the frame uses. Customers get
        // audit entity 2 and vendors 0.
        EditorSpec s = EditorSpecOf<CustomerRecord>(file);
        s.screenName = "RSEditCustomer";
        s.top = 1, s.left = 1, s.bottom = 21, s.right = 78;
        s.auditEntity = file == FileNo::Customers ? kCustomerEntity : 0;
        s.function = kCustomerFunction;
        s.deleteRight = kDeleteRight;
        s.addRight = kAddRight;
        s.changeRight = kChangeRight;
        s.blankCodeMessage = bwps::msg::kCustomerNoCode;
        s.deleteQuestion = bwps::msg::kCustomerDelete;
        s.menu = ReadOnly() ? 314 : 313;
        s.workOnCallerRecord = true;
        return s;
    }

    std::span<const ScreenField> Template() const override
    {
        // Built once at compile time: the 43 fields of the customer's own page, then the
        // user-defined fields that WithUdfFields inserts, then the running figures.
        static constexpr auto kFields = WithUdfFields(
            std::array<ScreenField, 43>{{
                bwps::Field(kCode, 1, 14, "%-10sC")
                    .Flags(FX_FIELD_UPPER)
                    .Prompt(str::kCustomerCode),
                bwps::Field(kName, 2, 14, "%-40s").Prompt(str::kCustomerName),
                bwps::Field(kInactive, 1, 60, "%-10sm")
                    .Choices(kYesNo)
                    .Prompt(str::kCustomerInactive),
                bwps::Field(kText4, 3, 14, "%-40s").Prompt(str::kCustomerContact),
                bwps::Field(kAddress1, 4, 14, "%-40s").Prompt(str::kCustomerStreet),
                bwps::Field(kAddress2, 5, 14, "%-40s").Prompt(str::kCustomerStreet),
                bwps::Field(kText7, 6, 14, "%-40s").Prompt(str::kCustomerAddressLine3),
                bwps::Field(kCity, 7, 14, "%-15s").Prompt(str::kCustomerCity),
                bwps::Field(kState, 7, 37, "%-3sC")
                    .Flags(FX_FIELD_UPPER)
                    .Prompt(str::kCustomerState),
                bwps::Field(kZip, 7, 46, "ccccc-cccc").Prompt(str::kCustomerZip),
                bwps::Field(kReference, 8, 14, "%-13s").Prompt(str::kCustomerReference),
                bwps::Field(kPhone1, 9, 14, "(nnn) nnn-nnnn").Prompt(str::kCustomerPhone),
                bwps::Field(kPhone2, 9, 35, "(nnn) nnn-nnnn").Prompt(str::kCustomerFurtherPhone),
                bwps::Field(kPhone3, 9, 56, "(nnn) nnn-nnnn").Prompt(str::kCustomerFurtherPhone),
                bwps::Field(kText15, 8, 46, "%-13s").Prompt(str::kCustomerFurtherText),
                bwps::Field(kAccountType, 10, 14, "%-28sm")
                    .Choices(kAccountTypes)
                    .Prompt(str::kCustomerAccountType),
                bwps::Field(kInterfaceCode, 10, 60, "%-5s").Prompt(str::kCustomerInterfaceCode),
                bwps::Field(kLedgerAccount, 11, 14, "%-10sC")
                    .Flags(FX_FIELD_UPPER)
                    .Prompt(str::kCustomerAccountNumber),
                bwps::Field(kAccount, 11, 46, "%-10sC")
                    .Flags(FX_FIELD_UPPER)
                    .Prompt(str::kCustomerReceivablesAccount),
                bwps::Field(kTaxCode, 12, 14, "%-5sC")
                    .Flags(FX_FIELD_UPPER)
                    .Prompt(str::kCustomerTax),
                bwps::Field(kTaxDescription, 12, 21, "%-10s")
                    .DisplayOnly()
                    .Prompt(str::kCustomerTerms),
                bwps::Field(kTermsCode, 13, 14, "%-5sC")
                    .Flags(FX_FIELD_UPPER)
                    .Prompt(str::kCustomerTerms),
                bwps::Field(kTermsDescription, 13, 21, "%-17s")
                    .DisplayOnly()
                    .Prompt(str::kCustomerTax),
                bwps::Field(kMessageCode, 14, 14, "%-5sC")
                    .Flags(FX_FIELD_UPPER)
                    .Prompt(str::kCustomerMessageCode),
                bwps::Field(kPriceLevel, 14, 46, "%-19sm")
                    .Choices(kPriceLevels)
                    .Prompt(str::kCustomerPriceLevel),
                bwps::Field(kSalesperson, 15, 14, "%-5sC")
                    .Flags(FX_FIELD_UPPER)
                    .Prompt(str::kCustomerSalesperson),
                bwps::Field(kBillingGroup, 15, 46, "%-5sC")
                    .Flags(FX_FIELD_UPPER)
                    .Prompt(str::kCustomerGroup),
                bwps::Field(kCreditLimit, 16, 14, "%12.2f").Prompt(str::kCustomerCreditLimit),
                bwps::Field(kRate, 16, 46, "%6.3fu").Prompt(str::kCustomerRate),
                bwps::Field(kAmountLimit, 17, 14, "%12.2f").Prompt(str::kCustomerLargestSale),
                bwps::Field(kText31, 17, 46, "%-5s").Prompt(str::kCustomerSecondText),
                bwps::Field(kShipVia, 18, 14, "%-15sC")
                    .Flags(FX_FIELD_UPPER)
                    .Prompt(str::kCustomerShipVia),
                bwps::Field(33, 23, 1, "%-1s").DisplayOnly(),
                bwps::Field(34, 23, 1, "%-1s").DisplayOnly(),
                bwps::Field(35, 23, 1, "%-1s").DisplayOnly(),
                bwps::Field(36, 23, 1, "%-1s").DisplayOnly(),
                bwps::Field(37, 23, 1, "%-1s").DisplayOnly(),
                bwps::Field(38, 23, 1, "%-1s").DisplayOnly(),
                bwps::Field(39, 23, 1, "%-1s").DisplayOnly(),
                bwps::Field(40, 23, 1, "%-1s").DisplayOnly(),
                bwps::Field(41, 23, 1, "%-1s").DisplayOnly(),
                bwps::Field(42, 23, 1, "%-1s").DisplayOnly(),
                bwps::Field(43, 23, 1, "%-1s").DisplayOnly(),
            }},
            4, kUdfValuePrompt,
            std::array<ScreenField, 9>{{
                bwps::Field(kRunning1, 16, 14, "%12.2f").DisplayOnly(),
                bwps::Field(kRunningNet, 16, 46, "%12.2f").DisplayOnly(),
                bwps::Field(kBalance, 17, 14, "%12.2f").DisplayOnly(),
                bwps::Field(kAvailable, 17, 46, "%12.2f").DisplayOnly(),
                bwps::Field(kDate1, 18, 14, "nn/nn/nn").DisplayOnly(),
                bwps::Field(kAmount1, 18, 46, "%12.2f").DisplayOnly(),
                bwps::Field(kDate2, 19, 14, "nn/nn/nn").DisplayOnly(),
                bwps::Field(kAmount2, 19, 46, "%12.2f").DisplayOnly(),
                {},
            }});
        // Each of these fields must stand at the index one below its number, since BindFields and
        // the handlers index the table that way. A change to the user-defined block that shifts
        // them fails the build.
        static_assert(kFields[kFirstLabel - 1].number == kFirstLabel &&
                      kFields[kFirstValue - 1].number == kFirstValue &&
                      kFields[kRunning1 - 1].number == kRunning1);
        return kFields;
    }

    void BindFields(ScreenField* t) override
    {
        // Handlers go into the copy the frame passes, each at its field number minus one.
        t[kCode - 1].exitHandler = EditorHandler<CustomerEditor, &CustomerEditor::CodeExit>;
        t[kLedgerAccount - 1].exitHandler =
            EditorHandler<CustomerEditor, &CustomerEditor::LedgerAccountExit>;
        t[kAccount - 1].entryHandler = EditorHandler<CustomerEditor, &CustomerEditor::AccountEnter>;
        t[kAccount - 1].exitHandler = EditorHandler<CustomerEditor, &CustomerEditor::AccountExit>;
        t[kTaxCode - 1].exitHandler = EditorHandler<CustomerEditor, &CustomerEditor::TaxExit>;
        t[kTermsCode - 1].exitHandler = EditorHandler<CustomerEditor, &CustomerEditor::TermsExit>;
        t[kSalesperson - 1].exitHandler =
            EditorHandler<CustomerEditor, &CustomerEditor::SalespersonExit>;
        t[kCreditLimit - 1].exitHandler =
            EditorHandler<CustomerEditor, &CustomerEditor::CreditLimitExit>;
        t[kAmountLimit - 1].exitHandler =
            EditorHandler<CustomerEditor, &CustomerEditor::AmountLimitExit>;
    }

    void BindKeys() override
    {
        // Keys bound before the readOnly return work in every mode. Mail merge is bound only on
        // the customer file, and the addresses and balances keys only when the editor is not
        // nested.
        const bool readOnly = ReadOnly();
        FxSetKeyHandler(Form(), kKeyNotes,
                        EditorHandler<CustomerEditor, &CustomerEditor::NotesKey>);
        FxSetKeyHandler(Form(), kKeyCodeEditor,
                        EditorHandler<CustomerEditor, &CustomerEditor::CodeEditorKey>);
        FxSetKeyFields(Form(), kKeyCodeEditor,
                       EditorActs<CustomerEditor, &CustomerEditor::EditsCode>);
        FxSetKeyCaption(Form(), kKeyCodeEditor, "Edit Code");
        FxSetKeyHandler(Form(), kKeyDial, EditorHandler<CustomerEditor, &CustomerEditor::DialKey>);
        FxSetKeyHandler(Form(), kKeyTransactions,
                        EditorHandler<CustomerEditor, &CustomerEditor::TransactionsKey>);
        FxSetKeyHandler(Form(), kKeyNoteName,
                        EditorHandler<CustomerEditor, &CustomerEditor::NoteNameKey>);
        if (master_ == FileNo::Customers) {
            FxSetKeyHandler(Form(), kKeyMailMerge,
                            EditorHandler<CustomerEditor, &CustomerEditor::MailMergeKey>);
            if (!Nested())
                FxSetKeyHandler(Form(), kKeyAddresses,
                                EditorHandler<CustomerEditor, &CustomerEditor::AddressesKey>);
        }
        if (readOnly)
            return;
        if (!Nested())
            FxSetKeyHandler(Form(), kKeyBalances,
                            EditorHandler<CustomerEditor, &CustomerEditor::BalancesKey>);
        FxSetKeyHandler(Form(), kKeyHistory,
                        EditorHandler<CustomerEditor, &CustomerEditor::HistoryKey>);
        FxSetKeyHandler(Form(), kKeyReplace,
                        EditorHandler<CustomerEditor, &CustomerEditor::ReplaceKey>);
        FxSetKeyHandler(Form(), kKeyDefaults,
                        EditorHandler<CustomerEditor, &CustomerEditor::DefaultsKey>);
        if (CheckUserAccess(kPurgeRight, 0, User().c_str(), 0))
            FxSetKeyHandler(Form(), kKeyPurge,
                            EditorHandler<CustomerEditor, &CustomerEditor::PurgeKey>);
    }

    // Codes typed are completed from their files: the code from the
    // customers (the vendors), both accounts from the active accounts (one
    // source), and the tax, terms, message, salesperson and ship-via codes.
    void MakeTypeAhead() override
    {
        // Each type-ahead lookup is given its table's handle as a short.
        auto handle = [](const Table& t) { return static_cast<short>(t.Handle()); };
        if (master_ == FileNo::Customers)
            AttachTypeAhead(std::make_unique<AutoLookupCustomer>(handle(File())), {kCode});
        else
            AttachTypeAhead(std::make_unique<AutoLookupVendor>(handle(File())), {kCode});
        AttachTypeAhead(std::make_unique<AutoLookupActiveAcct>(handle(accounts_)),
                        {kLedgerAccount, kAccount});
        AttachTypeAhead(std::make_unique<AutoLookupTax>(handle(taxes_)), {kTaxCode});
        AttachTypeAhead(std::make_unique<AutoLookupTerms>(handle(terms_)), {kTermsCode});
        AttachTypeAhead(std::make_unique<AutoLookupMessage>(handle(messages_)), {kMessageCode});
        AttachTypeAhead(std::make_unique<AutoLookupSalesperson>(handle(salespersons_)),
                        {kSalesperson});
        AttachTypeAhead(std::make_unique<AutoLookupShipping>(handle(shipVia_)), {kShipVia});
    }

    bool Prepare() override
    {
        // The ten files open in order into the matching tables below. The open-invoice file is the
        // receivables for customers and the payables for vendors.
        const FileNo files[] = {
            FileNo::Terms,
            FileNo::Accounts,
            FileNo::TaxTable,
            FileNo::MessageCodes,
            master_ == FileNo::Customers ? FileNo::ReceivablesOpenItems : FileNo::PayablesOpenItems,
            FileNo::General,
            FileNo::Salespersons,
            FileNo::CustomerHistoryDetail,
            FileNo::CustomerHistorySummary,
            FileNo::ShipVia};
        Table* tables[] = {&terms_,          &accounts_, &taxes_,        &messages_,
                           &openInvoices_,   &general_,  &salespersons_, &historyDetail_,
                           &historySummary_, &shipVia_};
        for (size_t i = 0; i < std::size(files); ++i) {
            const Status s = tables[i]->Open(files[i]);
            // the payables of a store not interfaced live nowhere: a vendor
            // then has no open invoices to check
            if (!s.Ok() && files[i] == FileNo::PayablesOpenItems && IsInterfacedToAccounting() == 0)
                continue;
            if (!s.Ok()) {
                s.Report();
                // On any other failure, the tables opened so far are closed and the editor does
                // not start.
                for (size_t j = 0; j < i; ++j)
                    tables[j]->Close();
                return false;
            }
        }
        // Defaults are read here once and again after Shift+F9; the snapshot starts empty.
        defaults_ = ReadCustomerDefaults(general_);
        std::memset(&saved_, 0, sizeof saved_);
        return true;
    }

    void ClearRecord() override
    {
        // A blank record takes the defaults, so a new customer opens with them.
        InitCustomer(Customer());
        TakeOverDefaults(Customer(), defaults_);
    }

    // Two pages: the customer's own fields, then the user-defined fields
    // and the running figures; the code, name and status show on both.
    void DrawTexts() override
    {
        // Fields 1 to kInactive are left out of both loops.
        for (int f = kInactive + 1; f < kFirstLabel; ++f)
            FxFieldSetPage(Form(), f, 1);
        for (int f = kFirstLabel; f <= kAmount2; ++f)
            FxFieldSetPage(Form(), f, 2);
    }

    void AfterNewRecord() override
    {
        std::memset(&saved_, 0, sizeof saved_);
        // The status field can be changed only by a user with the inactive right.
        FxFieldSetDisplayOnly(Form(), kInactive,
                              CheckUserAccess(kInactiveRight, 0, User().c_str(), 0) != 0 ? 0 : 1);
        // The hidden fields are set to state 2 on each new record.
        for (int f = kFirstHidden; f <= kLastHidden; ++f)
            FxFieldSetState(Form(), f, 2);
        // Dial and transactions stay off until a record loads.
        SetKey(kKeyDial, false);
        SetKey(kKeyTransactions, false);
    }

    void AfterLoad() override
    {
        if (Existing())
            saved_ = Customer();
        SetKey(kKeyDial, Existing());
        // Transactions need a code and an open-item account.
        SetKey(kKeyTransactions, !RecordCode().empty() && Customer().AccountType == 'O');
    }

    void RecordToScreen() override
    {
        const CustomerRecord& r = Customer();
        // Each text is trimmed at its record width before it is shown, so no padding appears on
        // screen.
        auto set = [this](int field, const char* text, size_t width) {
            FxFieldSet(Form(), field, bwps::text::FieldTrimRight(text, width).c_str());
        };
        set(kCode, r.Code, sizeof r.Code);
        ForEachTextField(r, [&](int field, const auto& text) { set(field, text, sizeof text); });
        // Status 'I' shows as Yes (choice 2); any other status shows as No.
        FxChoiceSet(Form(), kInactive, r.Status == 'I' ? 2 : 1);
        ShowAccountType(Form(), kAccountType, r.AccountType);
        set(kInterfaceCode, r.InterfaceCode, sizeof r.InterfaceCode);
        ShowPriceLevel(Form(), kPriceLevel, r.PriceLevel);
        ShowAmount(kCreditLimit, r.CreditLimit, 2);
        ShowRate(Form(), kRate, r);
        ShowAmount(kAmountLimit, r.AmountLimit, 2);
        // field 31 shows no more than its width, whatever the record holds
        set(kText31, r.Field31, 5);
        ShowAmount(kRunning1, r.PaymentsTotal, 2);
        // The net figure is charges minus credits: charges of 300.00 and credits of 50.00 show
        // 250.00.
        ShowAmount(kRunningNet, r.ChargesTotal - r.CreditsTotal, 2);
        ShowAmount(kBalance, r.Balance, 2);
        ShowAmount(kAmount1, r.LastSaleAmount, 2);
        ShowAmount(kAmount2, r.LastPaymentAmount, 2);
        ShowDate(kDate1, r.LastSaleDate);
        ShowDate(kDate2, r.LastPaymentDate);
        ShowAvailable();
        ShowDescriptions();
        // User-defined values fill from kFirstValue when the master has that file. The labels fill
        // only on the customer file.
        if (udf_->Data().GetFileId() >= 0)
            udf_->Data().StructToScreen(Form(), kFirstValue);
        if (master_ == FileNo::Customers)
            CBwUDFSMngr::CustStructToScreen(Form(), kFirstLabel);
    }

    void ScreenToRecord() override
    {
        CustomerRecord& r = Customer();
        // get works out the field's byte offset inside the record from its address, so PutStoredAt
        // can store the text at that offset by the master file's layout.
        auto get = [this, &r](int field, char* out, size_t width) {
            const auto offset = static_cast<int>(out - reinterpret_cast<char*>(&r));
            bwps::text::PutStoredAt(master_, &r, offset, width, FxFieldGet(Form(), field));
        };
        ForEachTextField(r, [&](int field, auto& text) { get(field, text, sizeof text); });
        // Choice 2 stores 'I' and anything else 'A', so a record saved here keeps no other status
        // letter.
        r.Status = FxChoiceGet(Form(), kInactive) == 2 ? 'I' : 'A';
        r.AccountType = AccountTypeOf(Form(), kAccountType);
        // the interface code in its declared form (blank padded, an empty
        // one too)
        get(kInterfaceCode, r.InterfaceCode, sizeof r.InterfaceCode);
        r.PriceLevel = PriceLevelOf(Form(), kPriceLevel);
        r.CreditLimit = Amount(kCreditLimit);
        TakeRate(Form(), kRate, r);
        r.AmountLimit = Amount(kAmountLimit);
        get(kText31, r.Field31, sizeof r.Field31);
        if (udf_->Data().GetFileId() >= 0)
            udf_->Data().ScreenToStruct(Form(), kFirstValue);
    }

    int CheckBeforeSave() override
    {
        CustomerRecord& r = Customer();
        // With the store interfaced and the interface flag 'C', an interface code is required and
        // must be accepted against the accounts. Both checks come before the screen is read into
        // the record.
        if (Interfaced() && GetInterfaceFlag() == 'C') {
            if (bwps::text::FieldTrimRight(FxFieldGet(Form(), kInterfaceCode), 64).empty())
                return Refuse(bwps::msg::kNoInterfaceCode, kInterfaceCode);
            if (!InterfaceCodeAccepted(accounts_, FxFieldGet(Form(), kInterfaceCode))) {
                FxFocusField(Form(), kInterfaceCode);
                return FX_STAY_FOCUSED;
            }
        }
        ScreenToRecord();
        // an account type that moves away from open items asks while
        // invoices are open
        if (Existing()) {
            // Leaving open items (O to B or C), or going from balance forward to cash, asks only
            // while the customer still has an open invoice. The question opens on Continue. B to O
            // passes without a question.
            const char before = saved_.AccountType, after = r.AccountType;
            if ((before == 'O' && after != 'O') || (before == 'B' && after == 'C')) {
                if (HasOpenInvoice(openInvoices_, RecordCode())) {
                    int choice = 1;
                    AskMessage(bwps::msg::kTypeChange, MESSAGE_DEFAULT_CONTEXT, &choice,
                               "\001 Continue,Cancel,F1 Help", nullptr, -1, -1, 0, 0, 0);
                    if (choice != 1) {
                        FxFocusField(Form(), kAccountType);
                        return FX_STAY_FOCUSED;
                    }
                }
            }
        }
        // Cash accounts skip tax and terms. For other accounts, a blank code is refused only when
        // the store is interfaced, and a typed one must exist.
        if (r.AccountType != 'C') {
            const bool required = Interfaced();
            const int tax =
                CodeAtSave(bwps::text::FieldTrimRight(r.TaxCode, sizeof r.TaxCode), required,
                           bwps::msg::kNoTax, kTaxCode, &CustomerEditor::CheckTax);
            if (tax != FX_GO_ON)
                return tax;
            const int terms =
                CodeAtSave(bwps::text::FieldTrimRight(r.TermsCode, sizeof r.TermsCode), required,
                           bwps::msg::kNoTerms, kTermsCode, &CustomerEditor::CheckTerms);
            if (terms != FX_GO_ON)
                return terms;
        }
        // A typed message code must exist; a blank one passes.
        const std::string message = bwps::text::FieldTrimRight(r.MessageCode, sizeof r.MessageCode);
        if (!message.empty()) {
            MessageCodeRecord m{};
            const Status s = FindShortCode(messages_, message, m);
            if (s.NotFound())
                return Refuse(bwps::msg::kMessageCodeMissing, kMessageCode);
            if (!s.Ok()) {
                s.Report();
                return FX_STAY;
            }
        }
        const std::string ledger =
            bwps::text::FieldTrimRight(r.LedgerAccount, sizeof r.LedgerAccount);
        const std::string account = bwps::text::FieldTrimRight(r.Account, sizeof r.Account);
        // The ledger account may be blank but may not equal the receivables account. The
        // receivables account is required and must be a detail account.
        if (!ledger.empty() && ledger == account)
            return Refuse(bwps::msg::kSameAccounts, kLedgerAccount);
        if (!ledger.empty() && CheckLedgerAccount() != FX_GO_ON) {
            FxFocusField(Form(), kLedgerAccount);
            return FX_STAY_FOCUSED;
        }
        if (account.empty())
            return Refuse(bwps::msg::kBlankAccount, kAccount);
        if (CheckDetailAccount(accounts_, account) != FX_GO_ON) {
            FxFocusField(Form(), kAccount);
            return FX_STAY_FOCUSED;
        }
        if (CheckAmountLimit(Amount(kAmountLimit)) != FX_GO_ON) {
            FxFocusField(Form(), kAmountLimit);
            return FX_STAY_FOCUSED;
        }
        // Saving a record as inactive runs the same checks as a delete.
        if (r.Status == 'I' && RemovalCheck() != FX_GO_ON)
            return FX_STAY;
        return FX_GO_ON;
    }

    int CheckBeforeDelete() override { return RemovalCheck(); }

    // A blank code at save is accepted only for a new record with automatic numbering.
    bool BlankCodeAccepted() override { return AutoNumbering() && !Existing(); }

    int NumberRecord(std::string* code) override
    {
        // TakeCustomerNumber has already reported any failure when this answers FX_STAY.
        return TakeCustomerNumber(general_, code) ? FX_GO_ON : FX_STAY;
    }

    int RenumberAfterDuplicate(std::string* code) override
    {
        int choice = 2;
        // When the number taken is already in use, the question opens on No. Only Yes takes
        // another number.
        if (AskMessage(bwps::msg::kNumberTaken, MESSAGE_DEFAULT_CONTEXT, &choice, "\001Yes,No",
                       nullptr, -1, -1, 0, 0, 0) != 0 ||
            choice != 1)
            return FX_STAY;
        return NumberRecord(code);
    }

    bool LooksUp(int field) override
    {
        switch (field) {
            case kCode:
            case kInterfaceCode:
            case kLedgerAccount:
            case kAccount:
            case kTaxCode:
            case kTermsCode:
            case kMessageCode:
            case kSalesperson:
            case kShipVia:
                return true;
            default:
                return false;
        }
    }

    int LookUp(int field) override
    {
        std::string text = bwps::text::FieldTrimRight(FxFieldGet(Form(), field), 64);
        const char* start = text.empty() ? nullptr : text.c_str();
        switch (field) {
            case kCode:
                // The pick list is chosen from the master file when it runs: customers or vendors.
                return LookUpCode([this](const char* s, uint16_t handle, void* record) {
                    return master_ == FileNo::Customers
                               ? FlyCustomers(s, 0, handle, record, 4, 5, 13, 68, nullptr, 0)
                               : FlyVendors(s, 0, handle, record, 4, 5, 13, 68, nullptr, 0);
                });
            case kInterfaceCode: {
                // The interface code can be picked only when the store is interfaced. An account
                // that InterfaceCodeAccepted refuses stays in the field, but the cursor does not
                // move on.
                if (!Interfaced()) {
                    ShowMessage(bwps::msg::kNotInterfaced, MESSAGE_DEFAULT_CONTEXT);
                    return FX_STAY;
                }
                TagAccount a{};
                if (!FlyAccount(start, 0, accounts_.Handle(), &a, 4, 13, 13, 54, nullptr, 1))
                    return FX_STAY;
                Picked(field, a.Number, sizeof a.Number);
                if (!InterfaceCodeAccepted(accounts_, FxFieldGet(Form(), field)))
                    return FX_STAY;
                return FX_LOOKUP_SET;
            }
            case kLedgerAccount:
            case kAccount: {
                TagAccount a{};
                if (!FlyAccount(start, 0, accounts_.Handle(), &a, 4, 13, 13, 54, nullptr, 1))
                    return FX_STAY;
                // Only the ledger account is checked at the pick. The receivables account is
                // checked when its field is left and at save.
                return Picked(
                    field, a.Number, sizeof a.Number,
                    field == kLedgerAccount ? &CustomerEditor::CheckLedgerAccount : nullptr);
            }
            case kTaxCode: {
                TaxRecord t{};
                if (!FlyTaxes(start, 0, taxes_.Handle(), &t, 4, 28, 13, 38, nullptr))
                    return FX_STAY;
                return Picked(field, t.Code, sizeof t.Code, &CustomerEditor::CheckTax);
            }
            case kTermsCode: {
                TagTermsRecord t{};
                if (!FlyTerms(start, 0, terms_.Handle(), &t, 5, 10, 10, 58, nullptr))
                    return FX_STAY;
                return Picked(field, t.Code, sizeof t.Code, &CustomerEditor::CheckTerms);
            }
            case kMessageCode: {
                MessageCodeRecord m{};
                if (!FlyMessages(start, 0, messages_.Handle(), &m, 4, 13, 13, 60, nullptr))
                    return FX_STAY;
                return Picked(field, m.Code, sizeof m.Code);
            }
            case kSalesperson: {
                SalespersonRecord p{};
                if (!FlySalespersons(start, 0, salespersons_.Handle(), &p, 5, 13, 13, 54, nullptr))
                    return FX_STAY;
                return Picked(field, p.Code, sizeof p.Code, &CustomerEditor::CheckSalesperson);
            }
            case kShipVia: {
                ShipViaRecord v{};
                if (!FlyShipVia(start, 0, shipVia_.Handle(), &v, 5, 6, 13, 67, nullptr))
                    return FX_STAY;
                return Picked(field, v.Code, sizeof v.Code);
            }
            default:
                return FX_STAY;
        }
    }

private:
    CustomerRecord& Customer() { return *static_cast<CustomerRecord*>(Record()); }

    static bool Interfaced() { return IsInterfacedToAccounting() != 0; }
    // Any non-zero session option word means automatic numbering.
    static bool AutoNumbering() { return GetSessionOptionWord() != 0; }
    static std::string User()
    {
        const SessionBlock* session = GetSessionPaths();
        // The user id may fill its field without a null; strnlen stops at the field's size.
        return std::string(session->UserId, strnlen(session->UserId, BWPS_USER_ID_SIZE));
    }

    static int NotAvailable(const char* entry)
    {
        const std::string note = std::string(entry) + " is not available in this build.";
        FxMessageBox(nullptr, note.c_str(), nullptr, FX_MB_ICONINFORMATION, 0);
        return FX_STAY;
    }

    // Opens an editor of a code file for this screen as its pick list
    // would: the record holds the code typed, the word asks for it. True
    // when the editor saved; the record then holds the saved one.
    static bool RunNested(FileNo file, Table& table, void* record, size_t length, int32_t word,
                          int (*editor)(void*))
    {
        // Builds the caller block a pick list builds: file number, handle, record and its length,
        // and a 32-byte work area whose first four bytes carry the word.
        TagLookUpData data{};
        data.FileId = static_cast<uint16_t>(No(file));
        data.Handle = table.Handle();
        data.RecordLength = static_cast<uint16_t>(length);
        data.Record = record;
        uint8_t work[32] = {};
        std::memcpy(work, &word, sizeof word);
        TagLookUp caller{};
        caller.Data = &data;
        caller.WorkArea = work;
        return editor(&caller) == kEditorSaved;
    }

    // A code picked or saved elsewhere into its field, then the field's
    // check (which shows the code's description): FX_LOOKUP_SET.
    int Picked(int field, const char* code, size_t width, int (CustomerEditor::*check)() = nullptr)
    {
        // The field's check runs after the code is set, so it reads the new code and shows its
        // description.
        FxFieldSet(Form(), field, bwps::text::FieldTrimRight(code, width).c_str());
        if (check != nullptr)
            (this->*check)();
        return FX_LOOKUP_SET;
    }

    // The code typed in a field on its own editor; a saved code comes back.
    template <class Record>
    int EditNested(int field, const std::string& typed, FileNo file, Table& table, Record& record,
                   int (*editor)(void*), int (CustomerEditor::*check)())
    {
        // The record starts with only the typed code in it.
        Put(record.Code, sizeof record.Code, typed.c_str());
        if (!RunNested(file, table, &record, sizeof record, kEditorEdit, editor))
            return FX_STAY;
        return Picked(field, record.Code, sizeof record.Code, check);
    }

    // The short code typed in a field, read from its file: FX_GO_ON when it
    // is blank or found (then true in *found), else FX_STAY with the missing
    // message or the failure shown.
    template <class Record>
    int FindTyped(int field, Table& table, int missing, Record& record, bool* found)
    {
        *found = false;
        // The typed code is trimmed at 16 bytes.
        const std::string code = bwps::text::FieldTrimRight(FxFieldGet(Form(), field), 16);
        if (code.empty())
            return FX_GO_ON;
        const Status s = FindShortCode(table, code, record);
        if (s.NotFound()) {
            ShowMessage(missing, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
        if (!s.Ok()) {
            s.Report();
            return FX_STAY;
        }
        *found = true;
        return FX_GO_ON;
    }

    int Refuse(int message, int field)
    {
        ShowMessage(message, MESSAGE_DEFAULT_CONTEXT);
        FxFocusField(Form(), field);
        return FX_STAY_FOCUSED;
    }

    // A code of the record at a save: a blank one refused where it is
    // required, else one that is not blank passes its field's check.
    int CodeAtSave(const std::string& code, bool required, int blankMessage, int field,
                   int (CustomerEditor::*check)())
    {
        // On an interfaced store, a blank tax code is refused with kNoTax and the cursor goes to
        // the tax field. The same blank code on a store that is not interfaced passes.
        if (code.empty())
            return required ? Refuse(blankMessage, field) : FX_GO_ON;
        if ((this->*check)() == FX_GO_ON)
            return FX_GO_ON;
        FxFocusField(Form(), field);
        return FX_STAY_FOCUSED;
    }

    bool ReadByCode(const std::string& code, CustomerRecord* r, int lockBias)
    {
        KeyBuffer key;
        // The key holds at most one byte less than the code's width. lockBias is added to the read
        // operation: 0 for plain reads, B_LOCK_MULTI_NOWAIT in BalancesKey.
        std::memcpy(key.bytes, code.data(), std::min(code.size(), sizeof r->Code - 1));
        const Status s =
            File().Get(B_GET_EQUAL + lockBias, key.bytes, r, static_cast<int>(sizeof *r));
        if (!s.Ok()) {
            s.Report();
            return false;
        }
        return true;
    }

    double Amount(int field) { return FieldAmount(Form(), field); }
    void ShowAmount(int field, double value, int decimals)
    {
        ShowFieldAmount(Form(), field, value, decimals);
    }
    void ShowDate(int field, int32_t date)
    {
        char text[16] = {};
        // The digits are read in pairs: the middle pair, then the last pair, then the pair above
        // them, so 123456 shows as 34/56/12. Zero leaves the field blank.
        if (date != 0)
            std::snprintf(text, sizeof text, "%02d/%02d/%02d", date / 100 % 100, date % 100,
                          date / 10000 % 100);
        FxFieldSet(Form(), field, text);
    }
    void ShowAvailable()
    {
        // The credit limit on the screen is used, so an edited limit counts before it is saved: a
        // limit of 500.00 and a balance of 120.00 show 380.00.
        const double balance = Customer().Balance;
        ShowAmount(kAvailable, Amount(kCreditLimit) - balance, 2);
    }

    bool ReadTerms(const std::string& code, TagTermsRecord* t, bool report)
    {
        const Status s = FindShortCode(terms_, code, *t);
        // Not found is never reported, even when report is asked for.
        if (!s.Ok() && report && !s.NotFound())
            s.Report();
        return s.Ok();
    }

    void ShowDescriptions()
    {
        const std::string tax = bwps::text::FieldTrimRight(FxFieldGet(Form(), kTaxCode), 16);
        TaxRecord t{};
        // A blank or unknown code shows a single space. Tax descriptions show at most 11 bytes.
        FxFieldSet(Form(), kTaxDescription,
                   !tax.empty() && FindShortCode(taxes_, tax, t).Ok()
                       ? bwps::text::FieldTrimRight(t.Description, 11).c_str()
                       : " ");
        const std::string termsCode =
            bwps::text::FieldTrimRight(FxFieldGet(Form(), kTermsCode), 16);
        TagTermsRecord terms{};
        FxFieldSet(
            Form(), kTermsDescription,
            !termsCode.empty() && ReadTerms(termsCode, &terms, false)
                ? bwps::text::FieldTrimRight(terms.Description, sizeof terms.Description).c_str()
                : " ");
    }

    int CheckLedgerAccount()
    {
        const std::string account =
            bwps::text::FieldTrimRight(FxFieldGet(Form(), kLedgerAccount), 16);
        // A blank ledger account passes without a check.
        return account.empty() ? FX_GO_ON : CheckDetailAccount(accounts_, account);
    }

    int CheckAccountField()
    {
        // The checks run in order: a code unless numbering is automatic, then an account that is
        // not blank. An account unchanged since entry passes with no more checks. A changed
        // account of an existing customer with open invoices is put back to its entry value. Then
        // difference accounts are refused, and the detail and interface checks follow.
        if (ScreenCode().empty() && !AutoNumbering()) {
            ShowMessage(bwps::msg::kCustomerNoCode, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
        const std::string account = bwps::text::FieldTrimRight(FxFieldGet(Form(), kAccount), 16);
        if (account.empty()) {
            ShowMessage(bwps::msg::kBlankAccount, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
        if (account == bwps::text::FieldTrimRight(accountOnEntry_.c_str(), 16))
            return FX_GO_ON;
        if (Existing() && HasOpenInvoice(openInvoices_, RecordCode())) {
            ShowMessage(bwps::msg::kOpenInvoicesAccount, MESSAGE_DEFAULT_CONTEXT);
            FxFieldSet(Form(), kAccount, accountOnEntry_.c_str());
            return FX_STAY;
        }
        if (IsDifferenceAccount(account.c_str())) {
            ShowMessage(bwps::msg::kDifferenceAccountCannotBeUsedHere, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
        if (CheckDetailAccount(accounts_, account) != FX_GO_ON)
            return FX_STAY;
        if (Interfaced() && !CheckNotInterfaceAccount(account.c_str(), 0, 2, 3, 0))
            return FX_STAY;
        return FX_GO_ON;
    }

    // The typed code checked as FindTyped checks it; found, the first
    // `width` bytes of its description go into descriptionField.
    template <class Record, std::size_t N>
    int CheckShowing(int field, Table& table, int missing, char (Record::*description)[N],
                     int descriptionField, std::size_t width = N)
    {
        // width defaults to the whole description; CheckTax passes 11.
        Record record{};
        bool found = false;
        const int answer = FindTyped(field, table, missing, record, &found);
        if (found)
            FxFieldSet(Form(), descriptionField,
                       bwps::text::FieldTrimRight(record.*description, width).c_str());
        return answer;
    }

    int CheckTax()
    {
        return CheckShowing(kTaxCode, taxes_, bwps::msg::kTaxMissing, &TaxRecord::Description,
                            kTaxDescription, 11);
    }

    int CheckTerms()
    {
        return CheckShowing(kTermsCode, terms_, bwps::msg::kTermsMissing,
                            &TagTermsRecord::Description, kTermsDescription);
    }

    int CheckSalesperson()
    {
        // Only the check's answer is used; the record found is dropped.
        SalespersonRecord p{};
        bool found = false;
        return FindTyped(kSalesperson, salespersons_, bwps::msg::kUnknownPerson, p, &found);
    }

    // Before a record is made inactive or deleted.
    int RemovalCheck()
    {
        // The screen's code is preferred; the loaded record's code is used when the screen is
        // blank.
        const std::string code = ScreenCode().empty() ? RecordCode() : ScreenCode();
        if (code.empty()) {
            ShowMessage(bwps::msg::kCustomerNoCode, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
        // the amounts as stored: postings of other stations count
        CustomerRecord stored = Customer();
        if (Existing()) {
            KeyBuffer key;
            std::memcpy(key.bytes, code.data(), std::min(code.size(), sizeof stored.Code - 1));
            CustomerRecord fresh{};
            // A failed read keeps the copy on screen and is not reported.
            if (File().Get(B_GET_EQUAL, key.bytes, &fresh, static_cast<int>(sizeof fresh)).Ok())
                stored = fresh;
        }
        // Amounts refuse outright, history asks (opening on Continue), and open invoices refuse.
        // The history question comes before the invoice check.
        if (HasAmounts(stored)) {
            ShowMessage(bwps::msg::kCustomerAmounts, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
        if (HasHistory(stored)) {
            int choice = 1;
            AskMessage(bwps::msg::kCustomerHistory, MESSAGE_DEFAULT_CONTEXT, &choice,
                       "\001 Continue,Cancel", nullptr, -1, -1, 0, 0, 0);
            if (choice != 1)
                return FX_STAY;
        }
        if (HasOpenInvoice(openInvoices_, code)) {
            ShowMessage(bwps::msg::kOpenInvoices, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
        return FX_GO_ON;
    }

    // Deletes every inactive record that has neither amounts nor open
    // invoices, with its note file and user-defined record.
    Status PurgeInactive()
    {
        // The walk runs on key 0, and the caller's key numbers are restored afterwards.
        int savedKey = 0, savedSecond = 0;
        File().Keys(savedKey, savedSecond);
        File().SetKey(0);
        CustomerRecord r{};
        KeyBuffer key;
        Status s = File().Get(B_GET_FIRST, key.bytes, &r, static_cast<int>(sizeof r));
        while (s.Ok()) {
            const std::string code = bwps::text::FieldTrimRight(r.Code, sizeof r.Code);
            if (r.Status == 'I' && !HasAmounts(r) && !HasOpenInvoice(openInvoices_, code)) {
                // the file stands on the record again after the invoice read
                KeyBuffer at;
                std::memcpy(at.bytes, r.Code, sizeof r.Code);
                s = File().Get(B_GET_EQUAL, at.bytes, &r, static_cast<int>(sizeof r));
                if (s.Ok())
                    s = File().Write(B_DELETE, &r, static_cast<int>(sizeof r), &at);
                // A failed read or delete stops the walk, and its status is returned.
                if (!s.Ok())
                    break;
                const std::string note = bwps::text::FieldTrimRight(r.NoteName, sizeof r.NoteName);
                // Once the delete succeeds, the note file and the user-defined record go with it,
                // without a question.
                if (!note.empty())
                    DeleteNoteFile(note.c_str(), No(master_));
                if (udf_->Data().GetFileId() >= 0) {
                    udf_->Data().InitStruct(r.Code);
                    udf_->Data().Delete();
                }
                // the next record after the deleted one
                std::memcpy(key.bytes, at.bytes, sizeof key.bytes);
                s = File().Get(B_GET_GREATER, key.bytes, &r, static_cast<int>(sizeof r));
                continue;
            }
            // A record that is kept moves the walk on with a plain next read.
            s = File().Get(B_GET_NEXT, key.bytes, &r, static_cast<int>(sizeof r));
        }
        File().SetKey(savedKey, savedSecond);
        // Reaching the end of the file (not found) counts as success.
        return s.NotFound() ? Status{} : s;
    }

    FileNo master_;
    UdfCompanion* udf_ = nullptr;
    Table terms_, accounts_, taxes_, messages_, openInvoices_, general_, salespersons_,
        historyDetail_, historySummary_, shipVia_;
    // The customer defaults from the general file, taken over by each new record.
    CustomerRecord defaults_{};
    // The record as last loaded or read, or zeros for a new one. Account-type changes are measured
    // against it.
    CustomerRecord saved_{};
    // The receivables account text when its field was entered. An unchanged account skips the exit
    // checks, and a refused change is put back to it.
    std::string accountOnEntry_;
};

}  // namespace

int EditCustomerFile(FileNo file, TagLookUp* caller)
{
    // Run returns when the editor closes, and its answer is passed on.
    CustomerEditor editor(file, caller);
    return editor.Run();
}

}  // namespace bwps::customers

extern "C" {

int RSEditCustomer(int caller)
{
    (void)caller;
    // The caller argument is unused; the editor opens on the customer file with no pick list
    // behind it.
    return bwps::customers::EditCustomerFile(bwps::FileNo::Customers, nullptr);
}

BWPS_EXPORT int EditCustomerFromList(void* lookup)
{
    // When opened from a pick list, the lookup block becomes the caller the editor works for.
    return bwps::customers::EditCustomerFile(bwps::FileNo::Customers,
                                             static_cast<TagLookUp*>(lookup));
}

}  // extern "C"

// The pick-list entry point is exported by ordinal.
BWPS_ORDINAL(600, EditCustomerFromList);
