// The opening open items of one customer or vendor: a list of documents
// entered on a grid and posted at once. Each line becomes an open-invoice
// line (with its header kept in step) and, for a customer, a history line;
// the total goes to the ledger as one transaction of journal "SU" against
// the difference account, to both accounts' period totals and to the
// master record's balance and history. Everything of one posting is
// written in one record-manager transaction: a failure anywhere leaves
// none of it, so ledger, open invoices and master never disagree.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <bwps/message_names.h>
#include "bwps/accounts.h"
#include "bwps/counters.h"
#include "bwps/customer_history.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/open_invoices.h"
#include "bwps/open_items.h"
#include "bwps/options.h"
#include "bwps/ordinals.h"
#include "bwps/periods.h"
#include "bwps/progress.h"
#include "bwps/records.h"
#include "bwps/records/masters.h"
#include "bwps/records/options.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "bwps/settings.h"
#include "bwps/stored_text.h"
#include "bwps/string_names.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"

namespace {

using bwps::FileNo;
using bwps::No;

enum : int {
    F_POSTING_DATE = 1
};
enum : int {
    G_DOCUMENT = 1,
    G_TYPE,
    G_DATE,
    G_TERMS_A,
    G_TERMS_B,
    G_AMOUNT,
    G_DISCOUNT
};

// Result of Edit whenever nothing was posted; OnPost sets the answer to 1 once posting has been
// tried.
constexpr int kNotPosted = 0x20;
constexpr int kLineRemoved = 0x80002;
constexpr int kColourSet = 5;
constexpr int kF4 = FX_KEY_F4;
constexpr int kF5 = FX_KEY_F5;
constexpr int kF6 = FX_KEY_F6;
constexpr int kF8 = FX_KEY_F8;
constexpr int kShiftF6 = FX_KEY_SHIFT_F6;
// Key number set on the open-items file for the whole run; Edit saves the file's own key before
// setting it, and undo puts it back.
constexpr int kNumberKey = 3;

// Journal code of the ledger transaction; EnsureJournalCode makes sure it exists and yields the
// journal number that each open item stores as its journal text.
const char kJournal[] = "SU";
const char kDescription[] = "Summ. Customer Setup";

// One document of the grid (40 bytes, as the grid holds it).
#pragma pack(push, 1)
struct Line {
    // Ten characters and a terminating NUL: AcceptLine copies with snprintf, so a longer number
    // typed is cut to ten. An empty first byte marks a line that counting and posting skip.
    char document[11];
    char type;
    int32_t date;
    // The due date is stored ahead of the discount date in this layout, so the fields are always
    // set by name, never by position.
    int32_t termsB;
    int32_t termsA;
    double amount;
    double discount;
};
#pragma pack(pop)
// The grid holds lines of exactly this size (FxGridNewLine is asked for sizeof(Line)), so the
// packing keeps the 11+1+4+4+4+8+8 bytes together.
static_assert(sizeof(Line) == 40, "grid line");

// All state of one run, shared by every handler through g_screen; Edit fills the handles, terms,
// master pointer and date before the forms are loaded.
struct Screen {
    FxContext fx;  // first: the framework hands it to the handlers
    FxForm main;
    FxForm grid;
    FxWindow window;
    ScreenField mainFields[2];
    ScreenField gridFields[8];
    bool customer;
    uint16_t masterFile;
    uint16_t openFile;
    uint16_t accounts;
    // Handles opened by OpenFileList in Edit, in the order given there: journals, ledger detail,
    // ledger header, general. WriteAll and KeepHistoryCounterPast take them by that position.
    uint16_t files[30];
    TagTermsRecord terms;
    // The caller's own master record; OnPost overwrites it only after the batch has committed.
    CustomerRecord* master;
    TagInterfaceRecord iface;
    TagAccount difference;
    TagPeriodInfo period;
    // Posting date, set to today when Edit starts; the period lookup, the ledger transaction and
    // the posting-date field all use it.
    int32_t date;
    // True while the cursor is on the lines, so that F10 first takes in the line being typed and
    // Shift+F6 acts only there.
    bool inGrid;
    int answer;
    uint8_t colours[COLOR_SET_SIZE];
};

// Handlers get no screen of their own and reach it here; it is set only while the forms run and
// cleared before Edit returns.
Screen* g_screen = nullptr;

bool IsZero(double value)
{
    return FxIsZeroAmount(&value) != 0;
}

FileNo MasterFileNo(const Screen& s)
{
    return s.customer ? FileNo::Customers : FileNo::Vendors;
}
FileNo OpenFileNo(const Screen& s)
{
    return s.customer ? FileNo::ReceivablesOpenItems : FileNo::PayablesOpenItems;
}
// Side of the customer's or vendor's own account: debit for customers, credit for vendors. The
// ledger sign and the difference account's opposite side both follow from it.
char Side(const Screen& s)
{
    return s.customer ? 'D' : 'C';
}

// Terms dates A (discount) and B (due) of a document date.
void TermsDates(const Screen& s, int32_t date, int32_t& a, int32_t& b)
{
    // Both dates start at the document date. The routine takes the due date's address ahead of the
    // discount date's, and its discount output is not used here: DiscountOf works the discount out
    // from the amount instead.
    double discount = 0;
    a = b = date;
    ComputeTermsDates(&s.terms, date, 0.0, &b, &a, &discount);
}

double DiscountOf(const Screen& s, char type, double amount, int32_t date, int32_t termsA)
{
    const int typeDigit = type == 'D' ? 2 : type == 'C' ? 3 : 1;
    // No discount once the document date is past the discount date, or when the amount's sign does
    // not suit the type on this side (1 for the debit side, 2 for the credit side).
    if (date > termsA || !IsAmountSignValid(Side(s) == 'D' ? 1 : 2, typeDigit, amount))
        return 0.0;
    const double percent = s.terms.DiscountPercent;
    // Example: terms of 2.5 percent on 1234.00 give 30.85.
    return FxRound(percent / 100.0 * amount, 2);
}

void SetDate(FxForm* form, int field, int32_t date)
{
    char text[16] = {};
    FxFieldSet(form, field, FxDateFormat(text, date));
}

void ShowLine(Screen& s, const Line& line)
{
    char text[32];
    FxFieldSet(&s.grid, G_DOCUMENT, line.document);
    const char type[2] = {line.type, '\0'};
    FxFieldSet(&s.grid, G_TYPE, type);
    SetDate(&s.grid, G_DATE, line.date);
    SetDate(&s.grid, G_TERMS_A, line.termsA);
    SetDate(&s.grid, G_TERMS_B, line.termsB);
    FxFieldSet(&s.grid, G_AMOUNT, FxFormatAmount(line.amount, text, 2));
    FxFieldSet(&s.grid, G_DISCOUNT, FxFormatAmount(line.discount, text, 2));
}

Line NewLine(const Screen& s)
{
    Line line{};
    line.type = 'I';
    line.date = FxToday();
    int32_t a = 0, b = 0;
    TermsDates(s, line.date, a, b);
    line.termsA = a;
    line.termsB = b;
    return line;
}

// Unparsable or infinite input reads as 0.0, so a bad amount never reaches a line or the total.
double Amount(FxForm* form, int field)
{
    double value = 0;
    if (FxParseNumber(FxFieldGet(form, field), 1, &value) != 0 || !std::isfinite(value))
        return 0.0;
    return value;
}

// Shows the line under the cursor or, on the empty new row, a fresh invoice dated today with its
// terms dates filled; marks the cursor as being on the lines.
int OnLineEnter(void*)
{
    Screen& s = *g_screen;
    s.inGrid = true;
    const auto* line = static_cast<const Line*>(FxGridCurrent(&s.grid));
    ShowLine(s, line != nullptr ? *line : NewLine(s));
    return FX_GO_ON;
}

// Redraws an existing line only; the empty new row keeps its fields as they stand.
int OnLineShow(void*)
{
    Screen& s = *g_screen;
    if (const auto* line = static_cast<const Line*>(FxGridCurrent(&s.grid)))
        ShowLine(s, *line);
    return FX_GO_ON;
}

// Shows the message and puts the cursor back on the refused field; FX_STAY_FOCUSED keeps it there
// rather than moving on.
int Refuse(Screen& s, int message, int field)
{
    ShowMessage(message, MESSAGE_DEFAULT_CONTEXT);
    FxFocusField(&s.grid, field);
    return FX_STAY_FOCUSED;
}

// Takes the line under the cursor into the grid; a new line left without a
// document number is nothing.
int AcceptLine(Screen& s, bool leavingGrid)
{
    auto* line = static_cast<Line*>(FxGridCurrent(&s.grid));
    const std::string document = bwps::text::Trim(FxFieldGet(&s.grid, G_DOCUMENT));
    if (document.empty()) {
        // the grid's empty last row, or the cursor leaving the grid
        const bool emptyNewRow = line == nullptr && IsZero(Amount(&s.grid, G_AMOUNT));
        // Leaving the lines with a blank number accepts without storing anything, even with an
        // amount typed; otherwise the number is required, also on an existing line whose number
        // was erased.
        if (emptyNewRow || leavingGrid)
            return FX_GO_ON;
        return Refuse(s, bwps::msg::kDocumentRequired, G_DOCUMENT);
    }
    const std::string type = bwps::text::Trim(FxFieldGet(&s.grid, G_TYPE));
    // Exactly one character, I, D or C, once trimmed.
    if (type.size() != 1 || std::strchr("IDC", type[0]) == nullptr)
        return Refuse(s, bwps::msg::kBadType, G_TYPE);
    int32_t dates[3] = {};
    const int fields[3] = {G_DATE, G_TERMS_A, G_TERMS_B};
    // The three dates are checked in column order and the first bad one gets the cursor, so
    // nothing is stored unless all three parse.
    for (int i = 0; i < 3; ++i) {
        const char* text = FxFieldGet(&s.grid, fields[i]);
        if (!FxDateValid(text))
            return Refuse(s, bwps::msg::kBadDate, fields[i]);
        dates[i] = FxDateParse(text);
    }
    const double amount = FxRound(Amount(&s.grid, G_AMOUNT), 2);
    // Only now, with every field checked, is a new row appended; a refused entry never leaves a
    // half-filled line in the grid.
    if (line == nullptr) {
        line = static_cast<Line*>(FxGridNewLine(&s.grid, sizeof(Line)));
        // When the grid cannot take another line, the cursor stays and nothing is kept.
        if (line == nullptr)
            return FX_STAY;
        FxGridLine(&s.fx, &s.grid, line, 0x200000);
    }
    std::snprintf(line->document, sizeof line->document, "%s", document.c_str());
    line->type = type[0];
    line->date = dates[0];
    line->termsA = dates[1];
    line->termsB = dates[2];
    line->amount = amount;
    // The discount is taken as shown: OnAmountExit filled it from the terms unless it was typed
    // over afterwards.
    line->discount = FxRound(Amount(&s.grid, G_DISCOUNT), 2);
    // a line kept is typed work: Esc asks before it is dropped
    FxFormSetChanged(&s.main, 1);
    return FX_GO_ON;
}

int OnLineLeave(void*)
{
    return AcceptLine(*g_screen, false);
}

// A new document date recomputes both terms dates and overwrites whatever was typed in them; the
// discount is not recomputed until the amount is left again.
int OnDateExit(void*)
{
    Screen& s = *g_screen;
    const char* text = FxFieldGet(&s.grid, G_DATE);
    if (!FxDateValid(text))
        return Refuse(s, bwps::msg::kBadDate, G_DATE);
    int32_t a = 0, b = 0;
    TermsDates(s, FxDateParse(text), a, b);
    SetDate(&s.grid, G_TERMS_A, a);
    SetDate(&s.grid, G_TERMS_B, b);
    FxFormRedraw(&s.fx, &s.grid);
    return FX_GO_ON;
}

// Shared by both terms-date fields; which one is checked comes from the grid's current field.
int OnTermsExit(void*)
{
    Screen& s = *g_screen;
    const int field = s.grid.currentField;
    if (!FxDateValid(FxFieldGet(&s.grid, field)))
        return Refuse(s, bwps::msg::kBadDate, field);
    return FX_GO_ON;
}

int OnTypeExit(void*)
{
    Screen& s = *g_screen;
    const std::string type = bwps::text::Trim(FxFieldGet(&s.grid, G_TYPE));
    if (type.size() != 1 || std::strchr("IDC", type[0]) == nullptr)
        return Refuse(s, bwps::msg::kBadType, G_TYPE);
    return FX_GO_ON;
}

// Rounds the amount to cents and replaces the discount with the one the terms give; an empty type
// counts as an invoice. Example: 100.004 becomes 100.00, and with 2 percent terms and a date not
// past the discount date the discount becomes 2.00.
int OnAmountExit(void*)
{
    Screen& s = *g_screen;
    const double amount = FxRound(Amount(&s.grid, G_AMOUNT), 2);
    const std::string type = bwps::text::Trim(FxFieldGet(&s.grid, G_TYPE));
    const double discount = DiscountOf(s, type.empty() ? 'I' : type[0], amount,
                                       FxDateParse(FxFieldGet(&s.grid, G_DATE)),
                                       FxDateParse(FxFieldGet(&s.grid, G_TERMS_A)));
    char text[32];
    FxFieldSet(&s.grid, G_AMOUNT, FxFormatAmount(amount, text, 2));
    FxFieldSet(&s.grid, G_DISCOUNT, FxFormatAmount(discount, text, 2));
    FxFormRedraw(&s.fx, &s.grid);
    return FX_GO_ON;
}

// The posting: a slot of the master's history arrays by the period of the
// posting date.
int HistorySlot(const TagPeriodInfo& period)
{
    // Before is tested first, so it wins over the next-year flag; a date in the next year gives
    // slot 4, any other date slot 2.
    if (period.Before != 0)
        return 1;
    if (period.NextYear != 0)
        return 4;
    return 2;
}

TagOpenInvoice OpenItemOf(const Screen& s, const Line& line, const char* journalText)
{
    // Every field not set below stays zero; the customer code is stored trimmed, dates and amounts
    // are copied as typed, and the journal number goes in as journal text.
    TagOpenInvoice d;
    std::memset(&d, 0, sizeof d);
    bwps::text::PutStored(OpenFileNo(s), d.Customer, bwps::text::FieldTrimRight(s.master->Code));
    std::memcpy(d.Invoice, line.document, sizeof d.Invoice);
    d.Type = line.type;
    d.Status = 'P';
    // Same type mapping as DiscountOf uses: D gives '2', C gives '3', anything else '1'.
    d.Type2 = line.type == 'D' ? '2' : line.type == 'C' ? '3' : '1';
    d.Date = line.date;
    d.DueDate = line.termsB;
    d.DiscountDate = line.termsA;
    d.PostingPeriod = s.period.Period;
    d.Amount = line.amount;
    d.DiscountAvailable = line.discount;
    bwps::text::PutStoredAt(OpenFileNo(s), &d, offsetof(TagOpenInvoice, JournalText),
                            sizeof d.JournalText, journalText);
    d.StatusCode = 'S';
    d.Data118[0] = '0';
    return d;
}

// The history line of an opening item keeps the item's number; the count
// of history numbers is kept at least as high, so that the posting's next
// history line does not take that number again. False (reported) when the
// count cannot be read or kept.
bool KeepHistoryCounterPast(uint16_t general, int32_t number)
{
    // Example: with the count at 120 and the item numbered 125 the count becomes 125; with the
    // item at 110 nothing is written.
    TagIndexValues counters{};
    int status = ReadIndexValues(&counters, B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, general);
    if (status == 0 && counters.CustomerHistory < number) {
        counters.CustomerHistory = number;
        status = WriteIndexValues(&counters, B_UPDATE, general);
    }
    // Runs whether the read or the write failed, so the lock taken by the read never outlives this
    // call.
    bwps::Table::Lent(FileNo::General, general).UnlockAll();
    if (status != 0)
        ReportRecordManagerError(status, 1, B_UPDATE, No(FileNo::General), 0);
    return status == 0;
}

// Every write of the posting, inside the caller's transaction; false (the
// failure reported) when one failed.
bool WriteAll(Screen& s, CustomerRecord& master)
{
    // The master's own account; a blank one falls back to the interface record's default, entry 1
    // for customers and entry 2 for vendors.
    char account[ACCOUNT_NUMBER_WIDTH + 1] = {};
    std::memcpy(account, s.master->Account, ACCOUNT_NUMBER_WIDTH);
    if (bwps::text::Trim(account).empty())
        std::memcpy(account, s.iface.Accounts[s.customer ? 1 : 2], ACCOUNT_NUMBER_WIDTH);
    TagAccount posting;
    const int read = ReadPostingAccount(0, s.accounts, account, &posting, nullptr);
    if (read != 0) {
        ReportRecordManagerError(read, 1, B_GET_EQUAL, No(FileNo::Accounts), 0);
        return false;
    }
    const uint16_t journals = s.files[0], lines = s.files[1], headers = s.files[2];
    char number[16] = {};
    // number receives the journal's number, under which the ledger transaction is written and
    // which each open item keeps as journal text.
    if (EnsureJournalCode(3, journals, kJournal, number) != 0)
        return false;

    const int openNo = No(OpenFileNo(s));
    // Header of the open-items file, kept in step by AddOpenInvoiceFromHistory as each item is
    // inserted.
    BwOIHeader header(BwOIHeader::GetHdrFileId(openNo), -1, static_cast<short>(s.openFile));
    if (!header.Init()) {
        ReportRecordManagerError(header.GetResultError(), 1, B_OPEN,
                                 BwOIHeader::GetHdrFileId(openNo), 0);
        return false;
    }
    double total = 0;
    int invoices = 0;
    long long documents = 0;
    // This pass only counts lines that have a number, to size the progress display; the next pass
    // does the writes.
    for (void* p = FxGridFirst(&s.grid); p != nullptr; p = FxGridNext(&s.grid))
        if (static_cast<const Line*>(p)->document[0] != '\0')
            ++documents;
    bwps::CountProgress progress("RSPostingCVBal", documents);
    for (void* p = FxGridFirst(&s.grid); p != nullptr; p = FxGridNext(&s.grid)) {
        const Line& line = *static_cast<const Line*>(p);
        if (line.document[0] == '\0')
            continue;
        progress.Step(("Document " + bwps::text::FieldTrim(line.document)).c_str());
        TagOpenInvoice item = OpenItemOf(s, line, number);
        // Inserted through the general file's handle and the open-items file; a failure ends the
        // posting before anything is committed.
        const int added =
            AddOpenInvoiceFromHistory(B_INSERT, s.files[3], s.openFile, openNo, &item, &header);
        if (added != 0) {
            ReportRecordManagerError(added, 1, B_INSERT, openNo, 0);
            return false;
        }
        // A customer's item also gets a history line, and the history counter is then raised past
        // that item's number.
        if (s.customer) {
            HistPostResult result{};
            if (PostCustHistDetail(B_INSERT, 1, &item, &master, nullptr, &result) != 0)
                ReportRecordManagerError(result.Status, 1, result.Operation, result.File, 0);
            else if (!KeepHistoryCounterPast(s.files[3], item.Id))
                return false;
        }
        const bool adds = s.customer ? line.type != 'C' : line.type != 'D';
        total += adds ? line.amount : -line.amount;
        if (line.type == 'I')
            ++invoices;
    }
    total = FxRound(total, 2);

    // The ledger writer puts a positive amount on the account's own side:
    // the sign makes it land on the run's side.
    const bool debitAccount = posting.Type == ACCOUNT_ASSET || posting.Type == ACCOUNT_EXPENSE ||
                              posting.Type == ACCOUNT_OTHER_DEBIT;
    // Example: a customer (side D) on an asset account posts +380.00; a vendor (side C) on the
    // same kind of account posts -380.00.
    const double signedTotal = (debitAccount ? 'D' : 'C') == Side(s) ? total : -total;
    // Here a zero result means failure, unlike the other calls in this function.
    if (WriteGLTransaction(headers, lines, kJournal, number, kDescription, s.date, signedTotal,
                           &posting, nullptr) == 0)
        return false;
    char difference[ACCOUNT_NUMBER_WIDTH + 1] = {};
    std::memcpy(difference, s.difference.Number, ACCOUNT_NUMBER_WIDTH);
    // Year flag and period index of the posting date, as GetPeriodInfo gave them in Edit.
    const int year = s.period.NextYear, index = s.period.Index;
    const char side = Side(s), other = side == 'D' ? 'C' : 'D';
    // The same total goes to the posting account on the run's side and to the difference account
    // on the other, so the period totals balance.
    if (PostAccountAmount(s.accounts, account, side, year, index, total, nullptr) != 0 ||
        PostAccountAmount(s.accounts, difference, other, year, index, total, nullptr) != 0)
        return false;

    // The master is read again under the lock, so that the totals are added
    // to the record as it stands now.
    bwps::Table table;
    bwps::Status st = table.Borrow(MasterFileNo(s), s.masterFile);
    // The code is copied into a buffer of its own to serve as the lookup key.
    char code[11] = {};
    std::memcpy(code, s.master->Code, sizeof code);
    if (st.Ok())
        st = table.Find(code, master);
    if (!st.Ok()) {
        ReportRecordManagerError(st.status, 1, B_GET_EQUAL, No(MasterFileNo(s)), 0);
        return false;
    }
    const int slot = HistorySlot(s.period);
    master.Invoices[slot] += invoices;
    master.Payments[slot] += total;
    master.Balance += total;
    if (s.customer)
        master.ChargesTotal += total;
    else
        master.CreditsTotal += total;
    // The update still lies inside the batch; the caller's copy is replaced only after the commit.
    st = table.Update(master);
    if (!st.Ok()) {
        ReportRecordManagerError(st.status, 1, B_UPDATE, No(MasterFileNo(s)), 0);
        return false;
    }
    return true;
}

// What F10 would post: the documents typed and their total, as the
// posting adds them up.
struct Typed {
    int documents = 0;
    double total = 0;
};

// Follows the same skip rule, sign rule and rounding as WriteAll, so the total the question names
// is the total posted.
Typed TypedDocuments(Screen& s)
{
    Typed t;
    for (void* p = FxGridFirst(&s.grid); p != nullptr; p = FxGridNext(&s.grid)) {
        const Line& line = *static_cast<const Line*>(p);
        if (line.document[0] == '\0')
            continue;
        ++t.documents;
        const bool adds = s.customer ? line.type != 'C' : line.type != 'D';
        t.total += adds ? line.amount : -line.amount;
    }
    t.total = FxRound(t.total, 2);
    return t;
}

// F10 posts at once what cannot be taken back here: it asks first, naming
// what goes where.
bool PostConfirmed(Screen& s, const Typed& t)
{
    // Example: two documents totalling 380.00 for a customer ask "Post 2 documents (total 380.00)
    // as the opening balance of customer …"; only Yes posts.
    char amount[32] = {};
    FxFormatAmount(t.total, amount, 2);
    const std::string who = bwps::text::FieldTrimRight(s.master->Code, sizeof s.master->Code);
    const std::string text = "Post " + std::to_string(t.documents) +
                             (t.documents == 1 ? " document" : " documents") + " (total " +
                             bwps::text::Trim(amount) + ") as the opening balance of " +
                             (s.customer ? "customer " : "vendor ") + who +
                             "?\nThe ledger, the open items and the balance take them at once.";
    return FxMessageBox(FxGetMainWindow(), text.c_str(), nullptr, FX_MB_YESNO | FX_MB_ICONQUESTION,
                        0) == FX_ID_YES;
}

int OnPost(void*)
{
    Screen& s = *g_screen;
    // Any line still being typed is taken in first; if it is refused the cursor stays and nothing
    // is posted.
    if (s.inGrid && AcceptLine(s, true) != FX_GO_ON)
        return FX_STAY;
    const Typed typed = TypedDocuments(s);
    if (typed.documents == 0) {
        FxMessageBox(FxGetMainWindow(),
                     "No document was typed: there is nothing to post.\nType the customer's "
                     "open documents on the lines, then press F10.",
                     nullptr, FX_MB_OK | FX_MB_ICONINFORMATION, 0);
        return FX_STAY;
    }
    if (!PostConfirmed(s, typed))
        return FX_STAY;
    // The posting works on a copy: WriteAll re-reads it from the file and adds to it, and it
    // reaches the caller's record only after the commit.
    CustomerRecord master = *s.master;
    // One record-manager transaction around every write; if it cannot begin, the failure is
    // reported and the screen closes without writing.
    bwps::WriteBatch batch;
    if (!batch.Active()) {
        batch.Begun().Report(1, 0);
        s.answer = 1;
        return FX_LEAVE;
    }
    // When WriteAll fails it has already reported why, and the batch is never committed.
    if (WriteAll(s, master)) {
        const bwps::Status done = batch.Commit();
        done.Report(1, 0);
        if (done.Ok())
            *s.master = master;
    }
    // Once posting has been tried, whatever its outcome, the screen closes and Edit returns 1.
    s.answer = 1;
    return FX_LEAVE;
}

// Whether to leave without posting the lines typed; No is the default: the
// lines typed are kept.
bool AbandonConfirmed()
{
    // Starts at 2, the No button; only a successful ask answered with choice 1 leaves.
    int choice = 2;
    return AskMessage(bwps::msg::kAbandon, MESSAGE_DEFAULT_CONTEXT, &choice, MESSAGE_BUTTONS_YES_NO,
                      nullptr, 0, 0, 0, 0, 0) == 0 &&
           choice == 1;
}

int OnAbandon(void*)
{
    return AbandonConfirmed() ? FX_LEAVE : FX_STAY;
}

// Esc with lines typed asks as F6 does.
int AskLeave(FxForm*)
{
    // Returns 1 to let Esc leave and 0 to stay, the same answer F6 gets from OnAbandon.
    return AbandonConfirmed() ? 1 : 0;
}

int OnRemoveLine(void*)
{
    Screen& s = *g_screen;
    // Acts only on an existing line under the cursor; the empty new row and the posting date are
    // left alone.
    if (!s.inGrid || FxGridCurrent(&s.grid) == nullptr)
        return FX_STAY;
    FxGridLine(&s.fx, &s.grid, nullptr, 0x400000);
    return kLineRemoved;
}

int OnMainEnter(void*)
{
    // The cursor on the posting date is off the lines, so F10 will not try to take one in.
    g_screen->inGrid = false;
    return FX_GO_ON;
}

// The posting date is today's: it is shown, whatever was typed goes. The
// cursor passes it on its way to the lines.
int OnMainExit(void*)
{
    Screen& s = *g_screen;
    SetDate(&s.main, F_POSTING_DATE, s.date);
    FxFormRedraw(&s.fx, &s.main);
    return FX_GO_ON;
}

void SetKeys(FxForm* form)
{
    // Set on both forms, so F10, F6 and Shift+F6 work whether the cursor is on the posting date or
    // on the lines; F4 is switched off.
    FxSetKeyState(form, kF4, 0);
    FxSetKeyHandler(form, FX_KEY_F10, OnPost);
    FxSetKeyCaption(form, FX_KEY_F10, "Post");
    FxSetKeyHandler(form, kF6, OnAbandon);
    FxSetKeyCaption(form, kF6, "Abandon");
    FxSetKeyHandler(form, kShiftF6, OnRemoveLine);
    // the standard frame's F5 and F8 have nothing to do here
    FxReleaseKey(form, kF5);
    FxReleaseKey(form, kF8);
}

void BuildFields(Screen& s)
{
    // Shown for reference only: OnMainExit resets it to the run's date on leaving.
    s.mainFields[0] = bwps::Field(F_POSTING_DATE, 1, 16, "nn/nn/nn");
    s.mainFields[0].entryHandler = OnMainEnter;
    s.mainFields[0].exitHandler = OnMainExit;
    // Each field array ends with an empty ScreenField after its last real field.
    s.mainFields[1] = ScreenField{};
    s.gridFields[0] = bwps::Field(G_DOCUMENT, 4, 1, "%-10sC").Prompt(bwps::str::kBalanceDocument);
    s.gridFields[1] = bwps::Field(G_TYPE, 4, 13, "%-1sC").Prompt(bwps::str::kBalanceType);
    s.gridFields[1].exitHandler = OnTypeExit;
    s.gridFields[2] = bwps::Field(G_DATE, 4, 16, "nn/nn/nn").Prompt(bwps::str::kBalanceDate);
    s.gridFields[2].exitHandler = OnDateExit;
    s.gridFields[3] =
        bwps::Field(G_TERMS_A, 4, 26, "nn/nn/nn").Prompt(bwps::str::kBalanceDiscountDate);
    s.gridFields[3].exitHandler = OnTermsExit;
    s.gridFields[4] = bwps::Field(G_TERMS_B, 4, 36, "nn/nn/nn").Prompt(bwps::str::kBalanceDueDate);
    s.gridFields[4].exitHandler = OnTermsExit;
    s.gridFields[5] = bwps::Field(G_AMOUNT, 4, 46, "%12.2f").Prompt(bwps::str::kBalanceAmount);
    s.gridFields[5].exitHandler = OnAmountExit;
    s.gridFields[6] = bwps::Field(G_DISCOUNT, 4, 60, "%10.2f").Prompt(bwps::str::kBalanceDiscount);
    s.gridFields[7] = ScreenField{};
}

bool Confirmed(const Screen& s)
{
    // A zero balance on the master starts at once; any other balance asks first.
    if (IsZero(s.master->Balance))
        return true;
    char text[96];
    std::snprintf(text, sizeof text, "Warning: Balances already exist for this %s.\nProceed.",
                  s.customer ? "customer" : "vendor");
    return FxMessageBox(FxGetMainWindow(), text, nullptr, FX_MB_YESNO | FX_MB_ICONQUESTION, 0) ==
           FX_ID_YES;
}

int Edit(int customer, uint16_t masterFile, uint16_t openFile, uint16_t accounts, const void* terms,
         void* master)
{
    // Without terms or a master record nothing is opened and nothing posted.
    if (terms == nullptr || master == nullptr)
        return kNotPosted;
    auto screen = std::make_unique<Screen>();
    Screen& s = *screen;
    s.customer = customer != 0;
    s.masterFile = masterFile;
    s.openFile = openFile;
    s.accounts = accounts;
    // The terms are copied for the whole run; the master is used in place through its pointer.
    std::memcpy(&s.terms, terms, sizeof s.terms);
    s.master = static_cast<CustomerRecord*>(master);
    s.date = FxToday();

    // The caller's handles, lent: the open items' key is put back at the end.
    bwps::Table openItems = bwps::Table::Lent(OpenFileNo(s), openFile);
    bwps::Table ledgerAccounts = bwps::Table::Lent(FileNo::Accounts, accounts);
    int savedKey = 0, savedSecond = 0;
    // The key in use is saved before anything changes it, so undo can restore it on every later
    // exit.
    openItems.Keys(savedKey, savedSecond);
    if (!Confirmed(s))
        return kNotPosted;
    openItems.SetKey(kNumberKey, -1);
    // History files are opened only for a customer; the flag tells undo whether to close them.
    const bool history = s.customer && OpenCustomerHistoryFiles() == 0;
    // Reverses what Edit did to the caller's files: history closed, the key restored and any
    // account locks released. Every exit after this point runs it.
    auto undo = [&]() {
        if (history)
            CloseCustomerHistoryFiles();
        openItems.SetKey(savedKey, savedSecond);
        ledgerAccounts.UnlockAll();
    };
    // Setup stops when the interface record or the period cannot be read, the period index is
    // negative, or GetDifferenceAccount gives zero, which is taken as no difference account.
    if (ReadInterfaceRecord(&s.iface) != 0 || GetPeriodInfo(0, s.date, &s.period) != 0 ||
        s.period.Index < 0 || GetDifferenceAccount(accounts, 400, &s.difference) == 0) {
        undo();
        return kNotPosted;
    }
    FxAppBegin(&s.fx);
    // Opened in this order so that files holds journals, ledger detail, ledger header and general,
    // the positions WriteAll reads.
    if (OpenFileList(s.files, No(FileNo::Journals), No(FileNo::LedgerDetail),
                     No(FileNo::LedgerHeader), No(FileNo::General), 0) != 0) {
        FxAppEnd(&s.fx);
        undo();
        return kNotPosted;
    }
    BuildFields(s);
    // From here until the forms end, handlers find the screen through g_screen.
    g_screen = &s;
    s.answer = kNotPosted;
    if (FxFormLoad(&s.main, s.mainFields, 1) && FxFormLoad(&s.grid, s.gridFields, 1)) {
        SetColorSet(s.colours, kColourSet);
        // from row 7 (the customer's code and name stay in sight above) to
        // the last row a window may take: ten document lines in view
        FxWindowCreate(&s.window, 7, 1, FX_SCREEN_LAST_ROW, 1 + 78 - 1, 1, 1, ' ',
                       s.customer ? "Customer Setup Balance" : "Vendor Setup Balance");
        FxWindowSetName(&s.window, "RSEditCVBal");
        SetupStandardScreen(&s.main, 0x27, 0);
        FxWindowAttachForm(&s.window, &s.main, 0);
        FxWindowText(&s.window, 1, 2, -1, "Posting date:", 0);
        FxWindowText(&s.window, 3, 1, -1,
                     "Document    T Date      Disc. by  Due       Amount        Discount", 0);
        s.grid.lineEnter = OnLineEnter;
        s.grid.lineShow = OnLineShow;
        s.grid.lineLeave = OnLineLeave;
        s.main.question = AskLeave;
        SetKeys(&s.main);
        SetKeys(&s.grid);
        FxGridBlock block{FX_SCREEN_LAST_ROW - 7 - 4, 1, 75, 1};
        FxGridAttach(&s.main, &s.grid, &block);
        SetDate(&s.main, F_POSTING_DATE, s.date);
        FxAppRun(&s.fx, 0);
        FxWindowClose(&s.window, 1);
    } else {
        // Forms that fail to load give 0 rather than kNotPosted.
        s.answer = 0;
    }
    // Teardown runs backwards: grid lines freed, framework ended, g_screen cleared, file list
    // closed, then undo on the caller's files.
    FxGridClear(&s.grid);
    FxAppEnd(&s.fx);
    g_screen = nullptr;
    CloseFileList(s.files);
    undo();
    return s.answer;
}

}  // namespace

extern "C" {

// C entry point taking the caller's file handles; terms and master are raw records, checked only
// for null.
int RSEditCVBal(int customer, uint16_t masterFile, uint16_t openInvoiceFile, uint16_t accountFile,
                void* terms, void* master)
{
    return Edit(customer, masterFile, openInvoiceFile, accountFile, terms, master);
}

}  // extern "C"

BWPS_ORDINAL(602, RSEditCVBal);
