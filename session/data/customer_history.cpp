// Customer history: detail lines of open-item customers (BPOSCUHD.DB, file
// 40) and one summary per customer and document (BPOSCUHS.DB, file 41),
// kept in step on every insert, change and delete; and the work files.
#include "bwps/customer_history.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "bwps/catalogue.h"
#include "bwps/counters.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records.h"
#include "bwps/records/counters.h"
#include "bwps/records/sales.h"
#include "bwps/settings.h"
#include "bwps/stored_text.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"
#include "session/data/customer_history_internal.h"
#include "session/state_resets.h"

namespace {

using bwps::FileNo;
using bwps::KeyBuffer;
using bwps::Status;
using bwps::Table;

// The mode value that OpenCustomerHistoryFiles sets; HistoryWanted requires it, so nothing is
// posted before the files are opened or after a state reset.
constexpr int kHistoryMode = 10;
// Key 1 of the detail file orders details by number; key 2 orders them by customer, document and
// line type.
constexpr int kDetailNumberKey = 1;
constexpr int kDocumentKey = 2;
// Byte position of the account type in a customer record. Only customers with 'O' there get
// history.
constexpr int kCustomerAccountTypeOffset = 118;

// Session state shared by the exported functions: handles[0] is the detail file and handles[1] the
// summary file, both filled by OpenFileList. kept stays true only when the system record asks for
// history and the files opened. ResetCustomerHistoryState zeroes all of it.
struct HistoryState {
    uint16_t handles[FILE_LIST_SLOTS] = {};
    int mode = 0;
    bool kept = false;
};
HistoryState g_state;

uint16_t DetailHandle()
{
    return g_state.handles[0];
}
uint16_t SummaryHandle()
{
    return g_state.handles[1];
}

bool HistoryWanted(const void* customer)
{
    // If any of these fails, the posting entry points return 0 without touching a file, so a
    // customer that is not open-item, or a session without history, simply gets none.
    if (customer == nullptr || g_state.mode != kHistoryMode || !g_state.kept)
        return false;
    return static_cast<const char*>(customer)[kCustomerAccountTypeOffset] == 'O';
}

// The result block: cleared, then the file, operation and status.
void Note(HistPostResult* result, FileNo file, int op, int status)
{
    // Tolerates a null result. It sets only three fields, which is why callers Clear first so
    // stale fields are not left behind.
    if (result == nullptr)
        return;
    result->File = bwps::No(file);
    result->Operation = op;
    result->Status = status;
}

void Clear(HistPostResult* result)
{
    if (result != nullptr)
        std::memset(result, 0, sizeof *result);
}

using Batch = bwps::JoinedBatch;
using Files = bwps::customers::HistoryTables;

// The history files the session opened (OpenCustomerHistoryFiles), lent to
// the writers for one call.
struct SessionFiles {
    // Wraps the session's open handles for the length of one call; when the files were not opened,
    // these handles are 0.
    Table detail = Table::Lent(FileNo::CustomerHistoryDetail, DetailHandle());
    Table summary = Table::Lent(FileNo::CustomerHistorySummary, SummaryHandle());
    Files files{detail, summary};
};

// ---- Building a detail -------------------------------------------------------

CustHistDetail BuildDetail(const TagOpenInvoice& line, bool copyOnly, const void* header)
{
    // With copyOnly the line is kept exactly as given, with no source, reference or tax. Otherwise
    // the source becomes "POS", the header (when given) supplies the invoice number and tax, and a
    // credit's cost is stored negated.
    CustHistDetail d;
    std::memset(&d, 0, sizeof d);
    d.Line = line;
    if (copyOnly)
        return d;
    bwps::text::PutStoredAt(FileNo::CustomerHistoryDetail, &d, offsetof(CustHistDetail, Source),
                            sizeof d.Source, "POS");
    if (header != nullptr) {
        const auto* sale = static_cast<const TagSalesHdr*>(header);
        std::memcpy(d.Reference, sale->InvoiceNo, sizeof d.Reference);
        d.TaxAmount = sale->TaxAmount;
    }
    if (d.Line.Type == 'C')
        d.Line.SaleCost = 0.0 - d.Line.SaleCost;  // a cost of 0 stays +0
    return d;
}

// ---- Summary arithmetic ------------------------------------------------------

void AddAmounts(CustHistSummary& s, const CustHistDetail& d, double sign)
{
    // Every amount moves together by sign, so removing a line (-1) undoes exactly what adding it
    // (+1) did, provided the detail is unchanged between the two.
    s.SaleCosts += sign * d.Line.SaleCost;
    s.Doubles62 += sign * d.Line.Double62;
    s.TaxAmounts += sign * d.TaxAmount;
    s.reserved109 += sign * d.reserved149;
    s.Total += sign * d.Line.Amount;
    s.DiscountsAvailable += sign * d.Line.DiscountAvailable;
}

// Adds (sign 1) or removes (sign -1) a line.
void ApplyLine(CustHistSummary& s, const CustHistDetail& d, double sign)
{
    // Credits apply with the opposite sign. A credit of 50 added to a summary lowers Total by 50,
    // and because BuildDetail stored its cost negated, -sign times -cost raises SaleCosts by the
    // original cost. Finance lines touch only Total, and unknown types change nothing.
    switch (d.Line.Type) {
        case 'I':
        case 'D':
            AddAmounts(s, d, sign);
            break;
        case 'C':
            AddAmounts(s, d, -sign);
            break;
        case 'F':
            s.Total += sign * d.Line.Amount;
            break;
        case 'P':
            s.Payments += sign * d.Line.Amount;
            s.PaymentDiscounts += sign * d.Line.Discount;
            break;
        default:
            break;
    }
}

void Refresh(CustHistSummary& s)
{
    // For example, a total of 100, payments of 60 and payment discounts of 2 leave an open balance
    // of 38.
    s.OpenBalance = s.Total - s.Payments - s.PaymentDiscounts;
}

void SetOrigin(CustHistSummary& s, const TagOpenInvoice& l)
{
    s.Type = l.Type;
    s.OriginNumber = l.Id;
    s.OriginDate = l.Date;
    s.OriginDiscountDate = l.DiscountDate;
    s.OriginDueDate = l.DueDate;
}

void SetPayment(CustHistSummary& s, const TagOpenInvoice& l)
{
    s.PaymentNumber = l.Id;
    s.PaymentDate = l.Date;
}

void TrackReferences(CustHistSummary& s, const TagOpenInvoice& l)
{
    // An empty summary, or a line that is already the origin, takes the origin outright. Otherwise
    // invoices beat debits and the earlier due date wins. A summary whose origin is a debit due 20
    // switches to an invoice due 30, and after that no debit replaces it. Payments keep the one
    // with the latest date.
    if (s.Type == 0 || s.OriginNumber == l.Id) {
        SetOrigin(s, l);
        if (l.Type == 'P')
            SetPayment(s, l);
        return;
    }
    if (l.Type == 'I') {
        if (s.Type != 'I' || l.DueDate < s.OriginDueDate)
            SetOrigin(s, l);
    } else if (l.Type == 'D') {
        if (s.Type != 'I' && l.DueDate < s.OriginDueDate)
            SetOrigin(s, l);
    } else if (l.Type == 'P') {
        if (l.Date > s.PaymentDate)
            SetPayment(s, l);
    }
}

bool SameDocument(const TagOpenInvoice& l, const char* customer, const char* document)
{
    // Customer and document are compared as fixed 11-byte fields, padding included.
    return std::memcmp(l.Customer, customer, 11) == 0 && std::memcmp(l.Invoice, document, 11) == 0;
}

// Reads a detail on key 2 of the detail file, from the document's line of
// the given type; when that read succeeds (or finds nothing) with `then`
// given, steps on with it (or reads the last). The key is restored after.
Status ReadByDocument(Files& f, int op, const char* customer, const char* document, char third,
                      CustHistDetail& out, int then = 0)
{
    // The third key part selects the line type to start from: 0 starts before every type of the
    // document. When nothing lies at or after the key, B_GET_LAST gives the file's last line, so a
    // following B_GET_PREVIOUS-style step still lands on the document's highest lines. The key
    // number is restored because callers rely on key 1 being current.
    Table& detail = f.detail;
    const int savedKey = detail.Key();
    detail.SetKey(kDocumentKey);
    CustHistDocumentKey start{};
    std::memcpy(start.Customer, customer, sizeof start.Customer);
    std::memcpy(start.Document, document, sizeof start.Document);
    start.Type = static_cast<char>(third);
    KeyBuffer key;
    key.Set(start);
    Status s = detail.Get(op, key, out);
    if (then && s.Ok())
        s = detail.Get(then, key, out);
    else if (then && s.NotFound())
        s = detail.Get(B_GET_LAST, key, out);
    detail.SetKey(savedKey);
    return s;
}

// The document's first remaining line.
bool FirstLine(Files& f, const char* customer, const char* document, CustHistDetail& out)
{
    // B_GET_GE can land on the next document or customer, so the line is checked against both
    // before it counts.
    Status s = ReadByDocument(f, B_GET_GE, customer, document, 0, out);
    return s.Ok() && SameDocument(out.Line, customer, document);
}

// The document's latest remaining payment line.
bool LatestPayment(Files& f, const char* customer, const char* document, CustHistDetail& out)
{
    // the line just before the document's lines of type '5'
    Status s = ReadByDocument(f, B_GET_GE, customer, document, '5', out, B_GET_PREVIOUS);
    // The line found must still belong to the document and must be a payment; otherwise there is
    // none.
    return s.Ok() && SameDocument(out.Line, customer, document) && out.Line.Type == 'P';
}

// Keeps the summary of the line's document in step. oldLine: the stored
// line before the change (update, delete); newLine: the line written
// (insert, update).
int UpdateSummary(Files& f, int op, const CustHistDetail* oldLine, const CustHistDetail* newLine,
                  HistPostResult* result)
{
    // Assumes oldLine is given for update and delete, and newLine for insert and update. The
    // document key comes from the old line on delete, because newLine is then absent or unused.
    Clear(result);
    Note(result, FileNo::CustomerHistorySummary, B_GET_EQUAL, 0);
    const TagOpenInvoice& keyLine = op == B_DELETE ? oldLine->Line : newLine->Line;
    char customer[11], document[11];
    std::memcpy(customer, keyLine.Customer, 11);
    std::memcpy(document, keyLine.Invoice, 11);

    Table& summaries = f.summary;
    auto read = [&](CustHistSummary& s) {
        CustHistDocumentKey start{};
        std::memcpy(start.Customer, customer, sizeof start.Customer);
        std::memcpy(start.Document, document, sizeof start.Document);
        KeyBuffer key;
        key.Set(start);
        Status st = summaries.Get(B_GET_GE, key, s);
        // B_GET_GE may return another document's summary, which is turned into not-found so the
        // insert path below can create one.
        if (st.Ok() && (std::memcmp(s.Customer, customer, 11) != 0 ||
                        std::memcmp(s.Document, document, 11) != 0))
            st = {B_KEY_NOT_FOUND, B_GET_GE, FileNo::CustomerHistorySummary};
        return st;
    };
    CustHistSummary s;
    Status st = read(s);
    if (st.Is(B_KEY_NOT_FOUND) || st.Is(B_END_OF_FILE)) {
        // Only an insert may create a summary; an update or delete of a document without one stops
        // with the read's status.
        if (op != B_INSERT) {
            Note(result, FileNo::CustomerHistorySummary, B_GET_GE, st.status);
            return st.status;
        }
        std::memset(&s, 0, sizeof s);
        std::memcpy(s.Customer, customer, 11);
        std::memcpy(s.Document, document, 11);
        // The new summary is seeded with the first six bytes of Text22 from the line that created
        // it.
        std::memcpy(s.Text22, newLine->Line.Text22, 6);
        st = summaries.Insert(s);
        if (!st.Ok()) {
            Note(result, FileNo::CustomerHistorySummary, B_INSERT, st.status);
            return st.status;
        }
        // Read again so the new summary is the current record, because the Update at the end
        // writes to the current position.
        st = read(s);
    }
    if (!st.Ok()) {
        Note(result, FileNo::CustomerHistorySummary, st.operation, st.status);
        return st.status;
    }

    if (op == B_INSERT) {
        ApplyLine(s, *newLine, 1);
        Refresh(s);
        TrackReferences(s, newLine->Line);
    } else if (op == B_UPDATE) {
        ApplyLine(s, *oldLine, -1);
        ApplyLine(s, *newLine, 1);
        Refresh(s);
        TrackReferences(s, newLine->Line);
    } else {
        CustHistDetail first;
        // The detail is deleted before this runs, so no remaining line means the document is gone:
        // the summary itself is deleted instead of updated.
        if (!FirstLine(f, customer, document, first)) {
            st = summaries.Delete();
            Note(result, FileNo::CustomerHistorySummary, B_DELETE, st.status);
            return st.status;
        }
        ApplyLine(s, *oldLine, -1);
        Refresh(s);
        // The removed line was the origin, so the document's first remaining line replaces it
        // directly rather than by the TrackReferences rules.
        if (s.OriginNumber == oldLine->Line.Id)
            SetOrigin(s, first.Line);
        if (s.PaymentNumber == oldLine->Line.Id) {
            CustHistDetail payment;
            if (LatestPayment(f, customer, document, payment)) {
                SetPayment(s, payment.Line);
            } else {
                // No payment line remains, so the payment reference is cleared to zero.
                s.PaymentNumber = 0;
                s.PaymentDate = 0;
            }
        }
        // The walks above moved the summary file's position: read it again.
        CustHistSummary current;
        // Read into a separate variable so the recomputed totals in s survive; only the file
        // position is wanted here.
        st = read(current);
        if (!st.Ok()) {
            Note(result, FileNo::CustomerHistorySummary, st.operation, st.status);
            return st.status;
        }
    }
    // Writes the recomputed summary over the current record; the result notes the update and its
    // status.
    st = summaries.Update(s);
    Note(result, FileNo::CustomerHistorySummary, B_UPDATE, st.status);
    return st.status;
}

// Reads the detail with this number (key 1) and makes it current.
Status ReadDetailByNumber(Files& f, int32_t number, CustHistDetail& out)
{
    // Find on key 1 also makes this detail the current record, which the Delete or Update that
    // follows depends on.
    return f.detail.Find(number, out);
}

// Deletes (op B_DELETE) or updates (B_UPDATE) the stored detail of the
// number in one batch and keeps its document's summary in step: change
// writes the detail (a copy of the stored one, to change first for an
// update) and answers the write's status. 0, or the failure's status.
template <class Change>
int ChangeStoredDetail(Files& f, int32_t number, int op, HistPostResult* result, Change change)
{
    // Steps in order: begin the batch, read the detail, apply the change, adjust the summary,
    // commit. Any failure returns before the commit. changed starts as a copy of stored, so the
    // summary can remove the old line and add the new one.
    Clear(result);
    if (!f.detail.IsOpen()) {
        Note(result, FileNo::CustomerHistoryDetail, B_GET_EQUAL, B_FILE_NOT_OPEN);
        return B_FILE_NOT_OPEN;
    }
    Batch batch;
    if (!batch.Ok())
        return batch.Begun().status;
    CustHistDetail stored;
    Status s = ReadDetailByNumber(f, number, stored);
    CustHistDetail changed = stored;
    if (s.Ok())
        s = change(f.detail, changed);
    // On success the result records op; on failure it records the step that failed, either the
    // read or the change.
    Note(result, FileNo::CustomerHistoryDetail, s.Ok() ? op : s.operation, s.status);
    if (!s.Ok())
        return s.status;
    const int status = UpdateSummary(f, op, &stored, op == B_DELETE ? nullptr : &changed, result);
    if (status != 0)
        return status;
    return batch.Commit().status;
}

// ---- "0IndexValues   ": the counter of history numbers -------------------------

// Reads the counters locked (building them from the files when missing)
// and takes the next history number.
Status TakeHistoryNumber(Table& general, TagIndexValues& values, int32_t& number)
{
    // The counters record is read with a no-wait lock held across several records, so two sessions
    // cannot take the same number. The lock is released by the caller.
    constexpr int kLockedRead = B_GET_EQUAL + B_LOCK_MULTI_NOWAIT;
    int status = ReadIndexValues(general, values, kLockedRead);
    int operation = B_GET_EQUAL;
    // When the counters record does not exist yet, it is rebuilt by scanning the files, raised,
    // inserted, and then read back locked. operation tracks which of those steps failed, so the
    // returned Status names it.
    if (status == B_KEY_NOT_FOUND) {
        status = ScanIndexValues(&values);
        if (status == 0) {
            RaiseIndexValues(&values);
            operation = B_INSERT;
            status = WriteIndexValues(general, values, B_INSERT);
        }
        if (status == 0) {
            operation = B_GET_EQUAL;
            status = ReadIndexValues(general, values, kLockedRead);
        }
    }
    if (status != 0)
        return Status{status, operation, general.File()};
    // Takes the next detail number and advances it in values only; the caller must write values
    // back for the number to stay taken.
    TakeIndexValue(&values, &number, bwps::No(FileNo::CustomerHistoryDetail));
    return {};
}

}  // namespace

namespace bwps::customers {

void ResetCustomerHistoryState()
{
    // Returns the state to its initial form: no handles, no mode, no history kept.
    g_state = HistoryState{};
}

// Opens the detail file, then the summary file, then sets key 1; stops at the first failure and
// returns its status.
Status OpenHistoryTables(Table& detail, Table& summary)
{
    Status s = detail.Open(FileNo::CustomerHistoryDetail);
    if (s.Ok())
        s = summary.Open(FileNo::CustomerHistorySummary);
    if (s.Ok())
        s = detail.SetKey(kDetailNumberKey, -1);
    return s;
}

// Order of steps: batch, number under lock, insert the numbered detail, write the counters back,
// unlock, update the summary, commit. Every failure after the lock unlocks the general file.
// line.Id is set only when everything commits.
int AddNumberedHistory(HistoryTables files, Table& general, TagOpenInvoice& line,
                       const void* header, HistPostResult* result)
{
    Clear(result);
    const FileNo generalFile = general.File();
    Batch batch;
    if (!batch.Ok()) {
        Note(result, FileNo::CustomerHistoryDetail, B_BEGIN_TRAN, batch.Begun().status);
        return batch.Begun().status;
    }
    TagIndexValues values;
    int32_t number = 0;
    Status s = TakeHistoryNumber(general, values, number);
    if (!s.Ok()) {
        general.UnlockAll();
        Note(result, generalFile, s.operation, s.status);
        return s.status;
    }
    CustHistDetail fresh = BuildDetail(line, false, header);
    fresh.Line.Id = number;
    s = files.detail.Insert(fresh);
    if (!s.Ok()) {
        general.UnlockAll();
        Note(result, FileNo::CustomerHistoryDetail, B_INSERT, s.status);
        return s.status;
    }
    // The counters are written only after the detail insert succeeds, so a failed insert leaves
    // the number untaken.
    s = general.Update(values);
    general.UnlockAll();
    if (!s.Ok()) {
        Note(result, generalFile, B_UPDATE, s.status);
        return s.status;
    }
    const int status = UpdateSummary(files, B_INSERT, nullptr, &fresh, result);
    if (status != 0)
        return status;
    s = batch.Commit();
    if (!s.Ok()) {
        Note(result, FileNo::CustomerHistoryDetail, B_END_TRAN, s.status);
        return s.status;
    }
    line.Id = number;
    return 0;
}

// Marks the stored detail posted and replaces its cost with amount; the summary removes the old
// cost and adds the new one within the same batch.
int MarkHistoryPosted(HistoryTables files, int32_t number, double amount, HistPostResult* result)
{
    return ChangeStoredDetail(files, number, B_UPDATE, result,
                              [amount](Table& detail, CustHistDetail& changed) {
                                  changed.Line.Status = 'P';
                                  changed.Line.SaleCost = amount;
                                  return detail.Update(changed);
                              });
}

}  // namespace bwps::customers

extern "C" {

// Clears the handles and sets the mode before anything else. When the system record does not ask
// for history, it answers 0 with no files open and kept false, so the posting calls do nothing.
BWPS_EXPORT int OpenCustomerHistoryFiles(void)
{
    std::memset(g_state.handles, 0, sizeof g_state.handles);
    g_state.mode = kHistoryMode;
    const TagSysInterface* sys = GetSysInterfaceRecord();
    g_state.kept = sys != nullptr && sys->CustomerHistoryKept == 'Y';
    if (!g_state.kept)
        return 0;
    const int status = OpenFileList(g_state.handles, bwps::No(FileNo::CustomerHistoryDetail),
                                    bwps::No(FileNo::CustomerHistorySummary), 0);
    // A failed open leaves kept false, so later posts are skipped instead of using half-opened
    // handles.
    if (status != 0) {
        g_state.kept = false;
        return status;
    }
    // Key 1 is made current on the detail handle, because reads by number depend on it.
    Table::Lent(FileNo::CustomerHistoryDetail, DetailHandle()).SetKey(kDetailNumberKey, -1);
    return 0;
}

BWPS_EXPORT int CloseCustomerHistoryFiles(void)
{
    // After closing, kept is false, so HistoryWanted refuses until the files are opened again.
    CloseFileList(g_state.handles);
    g_state.kept = false;
    return 0;
}

// Answers 0 without acting when the line is null or the customer gets no history. Any operation
// other than insert, update or delete answers B_INVALID_OPERATION.
BWPS_EXPORT int PostCustHistDetail(int16_t operation, int copyOnly, const TagOpenInvoice* line,
                                   const void* customer, const void* header, HistPostResult* result)
{
    if (line == nullptr || !HistoryWanted(customer))
        return 0;
    if (operation != B_INSERT && operation != B_UPDATE && operation != B_DELETE)
        return B_INVALID_OPERATION;
    Clear(result);
    Note(result, FileNo::CustomerHistoryDetail, B_GET_EQUAL, 0);
    Batch batch;
    if (!batch.Ok()) {
        Note(result, FileNo::CustomerHistoryDetail, B_BEGIN_TRAN, batch.Begun().status);
        return batch.Begun().status;
    }
    SessionFiles session;
    Table& detail = session.detail;
    CustHistDetail stored;
    std::memset(&stored, 0, sizeof stored);
    // For an update or delete, reading the stored detail by the line's Id both gives the old
    // amounts to the summary and makes that detail current for the write. For an insert, stored
    // stays zeroed.
    if (operation != B_INSERT) {
        Status s = ReadDetailByNumber(session.files, line->Id, stored);
        if (!s.Ok()) {
            Note(result, FileNo::CustomerHistoryDetail, B_GET_EQUAL, s.status);
            return s.status;
        }
    }
    CustHistDetail fresh = BuildDetail(*line, copyOnly != 0, header);
    // Delete removes the current detail; insert and update write the built detail with the
    // operation given.
    Status s =
        operation == B_DELETE ? detail.Delete() : detail.Write(operation, &fresh, sizeof fresh);
    if (!s.Ok()) {
        Note(result, FileNo::CustomerHistoryDetail, operation, s.status);
        return s.status;
    }
    const int status = UpdateSummary(session.files, operation, &stored, &fresh, result);
    if (status != 0)
        return status;
    s = batch.Commit();
    if (!s.Ok())
        Note(result, FileNo::CustomerHistoryDetail, B_END_TRAN, s.status);
    return s.status;
}

// The general file is the accounting company's when interfaced, otherwise the store's own; the
// caller's handle is borrowed, not opened.
BWPS_EXPORT int AddNumberedCustHistDetail(uint16_t generalHandle, TagOpenInvoice* line,
                                          const void* customer, const void* header,
                                          HistPostResult* result)
{
    if (line == nullptr || !HistoryWanted(customer))
        return 0;
    Clear(result);
    const FileNo generalFile =
        IsInterfacedToAccounting() ? FileNo::AccountingGeneral : FileNo::General;
    Table general;
    Status s = general.Borrow(generalFile, generalHandle);
    if (!s.Ok()) {
        // The history line cannot be numbered: the caller must keep what it
        // would have moved here.
        s.Report();
        Note(result, generalFile, s.operation, s.status);
        return s.status;
    }
    SessionFiles session;
    return bwps::customers::AddNumberedHistory(session.files, general, *line, header, result);
}

// Deletes the detail with this number and removes its amounts from the summary, deleting the
// summary too when no lines remain.
BWPS_EXPORT int DeleteCustHistDetail(int32_t number, HistPostResult* result)
{
    SessionFiles session;
    return ChangeStoredDetail(session.files, number, B_DELETE, result,
                              [](Table& detail, CustHistDetail&) { return detail.Delete(); });
}

BWPS_EXPORT int MarkCustHistDetailPosted(const TagOpenInvoice* line, const void* customer,
                                         const void*, HistPostResult* result)
{
    // Only the detail's status changes, outside any batch. ApplyLine ignores the status, so the
    // summary would not change anyway.
    if (line == nullptr || !HistoryWanted(customer))
        return 0;
    Clear(result);
    CustHistDetail stored;
    SessionFiles session;
    Status s = ReadDetailByNumber(session.files, line->Id, stored);
    if (s.Ok()) {
        stored.Line.Status = 'P';
        s = session.detail.Update(stored);
    }
    // The result records the update on success, or the failing read or update otherwise.
    Note(result, FileNo::CustomerHistoryDetail, s.Ok() ? B_UPDATE : s.operation, s.status);
    return s.status;
}

// Posts the detail with a new amount; see MarkHistoryPosted.
BWPS_EXPORT int UpdateCustHistDetail(int32_t number, double amount, HistPostResult* result)
{
    SessionFiles session;
    return bwps::customers::MarkHistoryPosted(session.files, number, amount, result);
}

// Every number it gives is below zero: 0 tells the caller it has none.
BWPS_EXPORT int32_t NextSetupCustHistNumber(void)
{
    // Reads the first detail in key order and answers one below the smallest negative number: a
    // smallest of -7 gives -8, and an empty file or no negative number gives -1.
    constexpr int32_t kNoNumber = 0;
    if (DetailHandle() == 0) {
        Status{B_FILE_NOT_OPEN, B_GET_FIRST, FileNo::CustomerHistoryDetail}.Report();
        return kNoNumber;
    }
    Table detail;
    detail.Borrow(FileNo::CustomerHistoryDetail, DetailHandle());
    KeyBuffer key;
    CustHistDetail first;
    // A not-found result means the file is empty, which is not an error here.
    Status s = detail.Get(B_GET_FIRST, key, first);
    if (!s.Ok() && !s.NotFound()) {
        s.Report();
        return kNoNumber;
    }
    const int32_t smallest = s.Ok() && first.Line.Id < 0 ? first.Line.Id : 0;
    return smallest - 1;
}

// ---- Work files -------------------------------------------------------------

BWPS_EXPORT int CreateWorkFile(uint16_t* handle, const char* name, int layout, int variable)
{
    // Each layout gives a record length, a page size and up to three key segments at 1-based
    // positions. A length of 0 ends the used segments: layout 1 keys only positions 1 to 6.
    struct Segment {
        int position, length;
    };
    struct Layout {
        int recordLength, pageSize;
        Segment segments[3];
    };
    static const Layout kLayouts[] = {
        {27, 512, {{1, 6}, {7, 1}, {8, 15}}},   {14, 512, {{1, 6}, {0, 0}, {0, 0}}},
        {40, 512, {{1, 1}, {2, 15}, {0, 0}}},   {43, 512, {{1, 1}, {2, 11}, {13, 15}}},
        {12, 1024, {{1, 11}, {12, 1}, {0, 0}}},
    };
    // Layouts 0 to 4 exist; anything else, or a null handle or name, answers 0 without creating a
    // file.
    if (handle == nullptr || name == nullptr || layout < 0 || layout > 4)
        return 0;
    char path[FOLDER_BUFFER_SIZE];
    std::snprintf(path, sizeof path, "%s", name);
    FxTrimText(5, path);
    const Layout& l = kLayouts[layout];
    TagFileSpec spec{};
    spec.RecordLength = static_cast<uint16_t>(l.recordLength);
    spec.PageSize = static_cast<uint16_t>(l.pageSize);
    spec.KeyCount = 1;
    if (variable)
        spec.Flags |= FF_VARIABLE;
    TagKeySegment segments[3] = {};
    int count = 0;
    // Every segment allows duplicates and changes, and every segment except the last is marked
    // segmented, so the used segments form one key.
    for (const Segment& seg : l.segments)
        if (seg.length > 0) {
            segments[count].Position = static_cast<uint16_t>(seg.position);
            segments[count].Length = static_cast<uint16_t>(seg.length);
            segments[count].Flags = KF_DUPLICATES | KF_MODIFIABLE;
            ++count;
        }
    for (int i = 0; i + 1 < count; ++i)
        segments[i].Flags |= KF_SEGMENTED;
    int status = bwps::CreateFile(FileNo::None, path, &spec, segments).status;
    if (status != 0) {
        ShowRecordManagerError(status, 1, B_OPEN, path, 0);  // a creation reported as an open
        return 0;
    }
    // The work file's handle is the caller's (CloseWorkFile closes it).
    Table work;
    status = work.OpenPath(FileNo::None, path, 0x100).status;
    *handle = work.Release();
    if (status != 0) {
        ShowRecordManagerError(status, 1, OPEN_OPERATION, path, 0x100);
        return 0;
    }
    return 1;
}

// Closes the caller's work file handle, then deletes the file when a name is given. Always answers
// 1.
BWPS_EXPORT int CloseWorkFile(uint16_t handle, const char* name)
{
    Table work;
    work.Adopt(FileNo::None, handle);
    work.Close();
    if (name != nullptr) {
        char path[FOLDER_BUFFER_SIZE];
        std::snprintf(path, sizeof path, "%s", name);
        FxTrimText(5, path);
        std::remove(path);
    }
    return 1;
}

}  // extern "C"

// These ordinals export the history and work-file entry points.
BWPS_ORDINAL(42, OpenCustomerHistoryFiles);
BWPS_ORDINAL(43, CloseCustomerHistoryFiles);
BWPS_ORDINAL(44, PostCustHistDetail);
BWPS_ORDINAL(45, AddNumberedCustHistDetail);
BWPS_ORDINAL(46, DeleteCustHistDetail);
BWPS_ORDINAL(47, MarkCustHistDetailPosted);
BWPS_ORDINAL(48, UpdateCustHistDetail);
BWPS_ORDINAL(49, NextSetupCustHistNumber);
BWPS_ORDINAL(396, CreateWorkFile);
BWPS_ORDINAL(397, CloseWorkFile);

namespace {
// Registers the reset at static initialization, so a session state reset also clears the history
// handles and flags.
[[maybe_unused]] const bool kStateReset =
    bwps::session::AddStateReset(bwps::customers::ResetCustomerHistoryState);
}  // namespace
