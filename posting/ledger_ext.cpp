// The on-line ledger option of CBaseGL (every unposted sale in the ledger,
// or none, and the question that switches it) and CBaseGLExt, the repair of
// the unposted "PO" transactions whose sale is gone.

#include <bwps/message_names.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "bwps/accounts.h"
#include "bwps/catalogue.h"
#include "bwps/dictionary.h"
#include "bwps/ledger.h"
#include "bwps/messages.h"
#include "bwps/options.h"
#include "bwps/pos_services.h"
#include "bwps/progress.h"
#include "bwps/settings.h"
#include "bwps/status_windows.h"
#include "posting/posting_internal.h"

using namespace bwps;
using namespace bwps::posting;

namespace {

// Switches the on-line ledger option and repairs its unposted transactions. VerifyGLOnLine
// compares the wanted setting with the applied flag, asks the user, writes the flag, then either
// writes a ledger transaction for each unposted, non-void sale (Verify: a dry run, then the real
// pass) or takes them out again (Undo), and puts the flag back when a step fails. CBaseGLExt walks
// the ledger headers and turns each open "PO" transaction whose sale is gone into a deleted
// marker, logging each one. OpenAllTables must run first: it opens the ledger file list, a second
// pair of sales handles and an index that finds a sale by its ledger key; CloseAllTables undoes
// all of it.
constexpr uint16_t kClosed = 0xFFFF;
constexpr uint16_t kSalePosted = 2;   // flags of a sale (offset 475): posted
constexpr int kLedgerKeyColumn = 52;  // sales header column of the ledger key (574)
constexpr int kListMode = 0x400;
// The progress range is passed as a 16-bit value, so a larger record count is capped here: 40000
// headers give a range of 32767.
constexpr int kLargestRange = 32767;
// One less than the message buffer, leaving room for the terminating zero; snprintf cuts a longer
// message at this length.
constexpr std::size_t kMessageLimit = 1023;
constexpr const char* kRepairJournal = "PO";

bool IsOpen(uint16_t handle)
{
    // Both kClosed and zero count as no handle, so OpenAllTables opens a sales handle that is in
    // either state.
    return handle != kClosed && handle != 0;
}

// The journal code as the framework's fixed-width compare sees it.
bool IsJournal(const char* field, const char* code)
{
    // The field is read at the journal width with trailing blanks dropped, so "PO" matches a field
    // padded with spaces.
    return TrimRight(FieldText(field, LEDGER_JOURNAL_WIDTH)) == code;
}

// The question window: rows 4 to 10, columns 5 to 73, the named screen with
// two choices, the first preselected. Tab and Shift+Tab switch; 0x1111
// switches and closes; 'C', 'c', 'E' and 0x101 close with the choice; Alt+C
// picks the first, Alt+E the second; Enter closes. Esc closes with the
// second: a question left unanswered changes nothing.
bool AskQuestion(const char* screen, const char* line1, const char* line2)
{
    FxWindow window;
    std::memset(&window, 0, sizeof window);
    // When the window cannot be made, the answer is Exit, so the caller changes nothing.
    if (FxWindowCreate(&window, 4, 5, 10, 73, 1, 0, ' ', nullptr) != 0)
        return false;
    FxWindowSetName(&window, screen);
    FxWindowText(&window, 1, 2, 0, line1, 0);
    FxWindowText(&window, 2, 2, 0, line2, 0);
    bool first = true;
    for (;;) {
        // The brackets mark the current choice; the line is drawn again after every key that keeps
        // the window open.
        FxWindowText(&window, 4, 24, 0, first ? "[Continue]   Exit " : " Continue   [Exit]", 0);
        int32_t key = 0;
        // A failed read is taken as Esc, so the window closes with Exit chosen instead of waiting.
        if (FxKeyRead(&key, 1, 0) == 0)
            key = FX_KEY_ESC;
        if (key == FX_KEY_TAB || key == FX_KEY_SHIFT_TAB) {
            first = !first;
            continue;
        }
        if (key == 0x1111) {
            first = !first;
            break;
        }
        if (key == 'C' || key == 'c' || key == 'E' || key == 0x101 || key == FX_KEY_ENTER)
            break;
        if (key == FX_KEY_ALT_C) {
            first = true;
            break;
        }
        if (key == FX_KEY_ALT_E || key == FX_KEY_ESC) {
            first = false;
            break;
        }
    }
    // The window is closed on every way out of the loop; true means Continue was chosen.
    FxWindowClose(&window, 1);
    return first;
}

}  // namespace

// ---- The on-line option of CBaseGL

bool CBaseGL::VerifyWithSalesTran()
{
    // OpenTables gets the sales header and detail files and the customer and vendor ids; every
    // return after it goes through CloseTables.
    if (!OpenTables(No(FileNo::SalesHeader), No(FileNo::SalesDetail), CustId(), VendId()))
        return false;
    // A walk handle of its own: posting a sale reads and rewrites it
    // through the object's sales handle.
    Table sales;
    Status s = sales.Open(FileNo::SalesHeader);
    if (!s.Ok()) {
        s.Report();
        CloseTables();
        return false;
    }
    KeyBuffer key;
    TagSalesHdr sale;
    bool ok = true;
    // The walk stops at the first sale that fails, after showing it. In the dry run nothing has
    // been written yet; in the real pass the sales before it stay written, and VerifyGLOnLine then
    // takes them out with Undo.
    for (s = sales.Get(B_GET_FIRST, key, sale); s.Ok(); s = sales.Get(B_GET_NEXT, key, sale)) {
        // Bit kSalePosted of Flags marks a posted sale, so Flags 3 is skipped and Flags 1 is
        // processed. Void sales are skipped as well.
        if ((sale.Flags & kSalePosted) != 0 || sale.Type == SALE_TYPE_VOID)
            continue;
        bool posted;
        if (verify_) {
            // The dry run builds the sale's transaction in memory only:
            // every account is checked and nothing is written.
            std::vector<TagLedgerDetail> lines;
            posted = BuildSaleLines(sale, lines);
        } else {
            posted = UpdateFromSalesTran(sale);
        }
        if (!posted) {
            DisplayError(sale);
            ok = false;
            break;
        }
    }
    // A walk stopped by a failed sale has already shown its error; otherwise any status but end of
    // file is a read error and is reported here.
    if (ok && !s.Is(B_END_OF_FILE)) {
        s.Report();
        ok = false;
    }
    CloseTables();
    return ok;
}

bool CBaseGL::Verify()
{
    CProgressDialog progress;
    progress.Create(0, 2, 1, false, false, true, "RSMsgUpdatingOnlineGL");
    // Step one is the dry run with verify_ set, so a missing account is found before anything is
    // written; step two writes the transactions and runs only when the dry run passed.
    verify_ = true;
    progress.Step();
    bool ok = VerifyWithSalesTran();
    // verify_ is cleared before the result is tested, so the object does not stay in dry-run mode
    // after a failure.
    verify_ = false;
    if (ok) {
        progress.Step();
        ok = VerifyWithSalesTran();
    }
    CloseTables();
    progress.Destroy();
    return ok;
}

bool CBaseGL::UndoWithSalesTran()
{
    if (!OpenTables(No(FileNo::SalesHeader), No(FileNo::SalesDetail), CustId(), VendId()))
        return false;
    Table sales;
    Status s = sales.Open(FileNo::SalesHeader);
    if (!s.Ok()) {
        s.Report();
        CloseTables();
        return false;
    }
    KeyBuffer key;
    TagSalesHdr sale;
    for (s = sales.Get(B_GET_FIRST, key, sale); s.Ok(); s = sales.Get(B_GET_NEXT, key, sale)) {
        if ((sale.Flags & kSalePosted) != 0 || sale.Type == SALE_TYPE_VOID)
            continue;
        // A sale that cannot be taken out stays as it is; the others go on.
        DeleteTran(sale);
    }
    // The result depends only on the walk reaching end of file; a sale whose DeleteTran failed
    // does not make it false.
    const bool ok = s.Is(B_END_OF_FILE);
    if (!ok)
        s.Report();
    CloseTables();
    return ok;
}

bool CBaseGL::Undo()
{
    CProgressDialog progress;
    progress.Create(0, 2, 1, false, false, true, "RSMsgUpdatingOnlineGL");
    // The second of the two steps is shown only after a walk that ended at end of file.
    progress.Step();
    const bool ok = UndoWithSalesTran();
    if (ok)
        progress.Step();
    CloseTables();
    progress.Destroy();
    return ok;
}

bool CBaseGL::SetPOSFlag(bool on)
{
    // The OnlineLedger field of the cached interface record is written to the store; online_
    // changes only after the write succeeds, so a failure leaves the object's view as it was.
    if (!WriteInterfaceFlag(offsetof(TagSysInterface, OnlineLedger), on, sysInterface_,
                            sizeof sysInterface_))
        return false;
    online_ = on;
    return true;
}

bool CBaseGL::VerifyGLOnLine()
{
    // Without an accounting interface, or when the system or interface record cannot be read,
    // there is nothing to switch and the call counts as done.
    if (!IsInterfacedToAccounting())
        return true;
    TagSystemPref system;
    if (ReadSystemRecord(0, &system) != 0 || !ReadSysIntf())
        return true;
    // wanted is the stored setting and applied is the flag the sales were last handled under; when
    // they are equal, the ledger already matches.
    const bool wanted = IsGeneralLedgerOnline() != 0;
    const bool applied = IsPosOnLine();
    if (wanted == applied)
        return true;
    // Turning off: the flag goes off first, then the unposted sales' transactions are removed. If
    // either step fails the flag is set back on, because transactions may still be in the ledger.
    if (applied) {
        // Declining returns false, and the flag and the ledger stay as they were.
        if (!AskQuestion("RSAskGLUNDO", "The online general ledger is turned off:",
                         "remove the ledger transactions of the unposted sales?"))
            return false;
        if (!SetPOSFlag(false) || !Undo()) {
            SetPOSFlag(true);
            DisplayErrorStatus(true);
        }
    } else {
        if (!AskQuestion("RSASKGLONLINE", "The online general ledger is turned on:",
                         "write a ledger transaction for every unposted sale?"))
            return false;
        // Turning on: the flag goes on before Verify writes the transactions; if the flag cannot
        // be written, it is set back off and the error is shown.
        if (!SetPOSFlag(true)) {
            SetPOSFlag(false);
            DisplayErrorStatus(false);
        } else if (!Verify()) {
            // The sales written before the one that failed are taken out
            // again while the option is still on: no half set stays.
            Undo();
            SetPOSFlag(false);
            DisplayErrorStatus(false);
        }
    }
    // true is also returned after a failed switch; that failure has already been shown through
    // DisplayErrorStatus.
    return true;
}

void CBaseGL::DisplayError(const char* invoiceNo)
{
    // The journal code comes from header_, the transaction being built when the error arose; the
    // invoice number is optional and is blank when null.
    const std::string journal = Trim(FieldText(header_.JournalCode, 6));
    const std::string invoice =
        invoiceNo != nullptr ? TrimRight(FieldText(invoiceNo, sizeof header_.SourceDocument)) : "";
    char text[kMessageLimit + 1];
    // An account error also names the missing account from errorText_; any other error shows only
    // the journal and invoice, so journal "SA" with invoice "1001" ends in "Transaction: SA 1001".
    if (error_ == GL_ERROR_ACCOUNT)
        std::snprintf(text, sizeof text,
                      "An error occurred creating General Ledger transaction.\n\nAccount not "
                      "found: %s\n\nTransaction: %s %s",
                      errorText_, journal.c_str(), invoice.c_str());
    else
        std::snprintf(
            text, sizeof text,
            "An error occurred creating General Ledger transaction.\n\nTransaction: %s %s",
            journal.c_str(), invoice.c_str());
    FxMessageBox(nullptr, text, FxGetAppCaption(0), 0x10, 0);
}

void CBaseGL::DisplayError(const TagSalesHdr& sale)
{
    DisplayError(sale.InvoiceNo);
}

void CBaseGL::DisplayErrorStatus(bool undo)
{
    int choice = 0;
    // undo true reports that the option could not be turned off and false that it could not be
    // turned on; the user's choice is not used.
    AskMessage(undo ? bwps::msg::kOnlineLedgerNotTurnedOff : bwps::msg::kOnlineLedgerNotTurnedOn, 0,
               &choice, MESSAGE_BUTTONS_CONTINUE, nullptr, 0, 0, 0, 0, 0);
}

// ---- CBaseGLExt

CBaseGLExt::CBaseGLExt()
    : checked_{},
      list_{},
      listOpen_(false),
      checkHdr_(kClosed),
      checkDtl_(kClosed),
      indexCreated_(false),
      indexKey_(-1),
      logged_(0),
      log_(nullptr)
{
}

CBaseGLExt::~CBaseGLExt()
{
    // Closes the repair's files, the supplemental index and the base tables, so an object
    // destroyed while open releases all of them.
    CloseAllTables();
}

CBaseGLExt::CBaseGLExt(const CBaseGLExt& other)
    : CBaseGL(other),
      checked_{},
      list_{},
      listOpen_(false),
      checkHdr_(kClosed),
      checkDtl_(kClosed),
      indexCreated_(false),
      indexKey_(-1),
      logged_(0),
      log_(nullptr)
{
    // The extension fields start closed and empty, so CopyExt never works on another object's
    // handles; it copies the plain state and opens fresh files when the source had them open.
    CopyExt(other);
}

CBaseGLExt& CBaseGLExt::operator=(const CBaseGLExt& other)
{
    if (this != &other) {
        // The object's own files and index are closed before the base and extension state are
        // taken over; assigning an object to itself does nothing.
        CloseAllTables();
        CBaseGL::operator=(other);
        CopyExt(other);
    }
    return *this;
}

// The checked header, the count and the log (which the caller owns) are
// copied; the repair's files are never shared: a copy opens its own.
void CBaseGLExt::CopyExt(const CBaseGLExt& other)
{
    checked_ = other.checked_;
    logged_ = other.logged_;
    log_ = other.log_;
    // The files are opened again only when the source had its list open, so the copy of an idle
    // object stays idle too.
    if (other.listOpen_)
        OpenAllTables();
}

bool CBaseGLExt::OpenAllTables()
{
    if (!listOpen_) {
        int32_t words[30] = {};
        // Each file word is the file number with kListMode or'ed in; the remaining words of the 30
        // stay zero.
        words[0] = No(FileNo::LedgerHeader) | kListMode;
        words[1] = No(FileNo::LedgerDetail) | kListMode;
        uint16_t list[30] = {};
        int status = OpenFileListArray(list, words);
        if (status != 0) {
            // One more try; its end of file counts as opened.
            std::memset(list, 0, sizeof list);
            status = OpenFileListArray(list, words);
        }
        // Any other status closes whatever was opened so far and fails. On success the handles are
        // kept in list_, with the ledger header first and the lines second, which is how
        // FixIntegrity and DeleteGLRecord use them.
        if (status != 0 && status != B_END_OF_FILE) {
            CloseAllTables();
            return false;
        }
        std::memcpy(list_, list, sizeof list_);
        listOpen_ = true;
    }
    // The sales header and detail are opened on handles of their own, apart from the base
    // object's. A handle that is already open is kept, so a second call opens only what is
    // missing.
    for (auto [file, handle] : {std::pair<FileNo, uint16_t*>{FileNo::SalesHeader, &checkHdr_},
                                {FileNo::SalesDetail, &checkDtl_}}) {
        if (IsOpen(*handle))
            continue;
        const Status s = OpenWithRetry(file, *handle, kListMode);
        // A failed open marks the handle closed, reports the failure and closes everything, so the
        // object is not left half open.
        if (!s.Ok()) {
            *handle = kClosed;
            s.Report(1, kListMode);
            CloseAllTables();
            return false;
        }
    }
    // The index orders the sales headers by the ledger key column. It is made once per opening,
    // and its key number is saved so that CloseAllTables can select it again before dropping it.
    if (!indexCreated_) {
        if (CreateSupplementalIndex(No(FileNo::SalesHeader), checkHdr_, kLedgerKeyColumn, -1, -1) !=
            0) {
            CloseAllTables();
            return false;
        }
        indexKey_ = Table::Lent(FileNo::SalesHeader, checkHdr_).Key();
        indexCreated_ = true;
    }
    return true;
}

void CBaseGLExt::CloseAllTables()
{
    // Each part is guarded by its own flag or handle test, so the method may run after a partial
    // open or twice in a row.
    if (listOpen_) {
        CloseFileList(list_);
        std::memset(list_, 0, sizeof list_);
        listOpen_ = false;
    }
    // The saved index key is selected on the handle before the drop; when the handle is already
    // closed, only the flags are reset.
    if (indexCreated_ && IsOpen(checkHdr_)) {
        Table::Lent(FileNo::SalesHeader, checkHdr_).SetKey(indexKey_);
        DropTableSupIndex(No(FileNo::SalesHeader), checkHdr_);
    }
    indexCreated_ = false;
    indexKey_ = -1;
    CloseHandle(checkHdr_);
    CloseHandle(checkDtl_);
    // The base object's tables are closed too, so afterwards neither the repair nor CBaseGL holds
    // a file.
    CloseTables();
}

void* CBaseGLExt::SetFileHandle(void* file)
{
    // Only the pointer is stored; the caller keeps the file and gets back the previous one, so it
    // can restore or close it.
    void* previous = log_;
    log_ = file;
    return previous;
}

void CBaseGLExt::WriteLog(const std::string& text)
{
    // Every line goes to the message log. With a file set, the line is also appended with a CR LF
    // ending and flushed at once, and logged_ counts the lines written to the file.
    WriteMessageLogLine(text.c_str(), 1, 1);
    if (log_ == nullptr)
        return;
    auto* file = static_cast<std::FILE*>(log_);
    ++logged_;
    std::fputs(text.c_str(), file);
    std::fputs("\r\n", file);
    std::fflush(file);
}

void CBaseGLExt::LogEvent(const char* format)
{
    // Each format holds two %s, filled with the checked header's transaction number and then its
    // journal code, both trimmed of padding.
    WriteLog(FormatTexts(
        format, {bwps::text::FieldTrim(checked_.TranNo, sizeof checked_.TranNo),
                 bwps::text::FieldTrim(checked_.JournalCode, sizeof checked_.JournalCode)}));
}

bool CBaseGLExt::FixIntegrity()
{
    // With the on-line option off, or with files that fail to open, false is returned and nothing
    // is checked.
    if (!IsPosOnLine() || !OpenAllTables())
        return false;
    Table headers;
    headers.Borrow(FileNo::LedgerHeader, list_[0]);
    const int32_t count = headers.RecordCount();
    // An empty file returns true at once; a negative count returns false.
    if (count < 1) {
        CloseAllTables();
        return count == 0;
    }
    CProgressDialog progress;
    progress.Create(0, static_cast<int16_t>(std::min(count, kLargestRange)), 1, true, false, true,
                    "RSCheckingOnlineGL");
    progress.SetItemText(0, "Checking integrity of unposted general ledger transactions");
    // Headers are walked by key 0. checked_ is the record the helpers below read, and they may
    // replace it with a fresh copy, while the walk goes on from key.
    headers.SetKey(0);
    KeyBuffer key;
    bool ok = true;
    Status s = headers.Get(B_GET_FIRST, key, checked_);
    while (s.Ok()) {
        // Only open transactions of the "PO" journal that came from a document are checked; posted
        // or deleted headers and those with a blank source document are passed over.
        const bool open = !IsYes(checked_.Posted) && !IsYes(checked_.Deleted);
        const bool fromSale = !IsEmptyText(checked_.SourceDocument, sizeof checked_.SourceDocument);
        // A failed check stops the walk at once, so the repair does not go past a transaction it
        // could not judge or remove.
        if (open && fromSale && IsJournal(checked_.JournalCode, kRepairJournal) &&
            !FixIntegrityOfSales()) {
            ok = false;
            break;
        }
        progress.Step();
        // Cancelling is logged and returns false; the transactions repaired so far stay repaired.
        if (progress.Cancelled()) {
            WriteLog("Checking of unposted general ledger transactions cancelled.");
            ok = false;
            break;
        }
        s = headers.Get(B_GET_NEXT, key, checked_);
    }
    // A walk stopped by a failure or a cancel has already been reported; only a read that ended
    // other than at end of file is reported here.
    if (ok && !s.Is(B_END_OF_FILE)) {
        ReportRecordManagerError(s.status, 1, B_GET_NEXT, No(FileNo::LedgerHeader), 0);
        ok = false;
    }
    CloseAllTables();
    progress.Destroy();
    return ok;
}

bool CBaseGLExt::FixIntegrityOfSales()
{
    Table sales;
    sales.Borrow(FileNo::SalesHeader, checkHdr_);
    // The supplemental index made in OpenAllTables finds a sale by the ledger header's TranKey, so
    // one read tells whether the transaction still has its sale.
    sales.SetKey(indexKey_);
    KeyBuffer key;
    const int32_t ledgerKey = checked_.TranKey;
    key.Set(ledgerKey);
    TagSalesHdr sale;
    // Read with a lock: a sale that another station holds is not judged.
    const Status s = sales.Get(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, key, sale);
    // The lock is released at once: it only serves to tell a sale held elsewhere from a missing
    // one.
    sales.UnlockAll();
    // When the sale is found, the transaction keeps it and stays. Key not found means the sale is
    // gone, and the transaction becomes a deleted marker.
    if (s.Ok())
        return true;
    if (s.Is(B_KEY_NOT_FOUND))
        return DeleteGLRecord();
    // A sale that cannot be read (locked, damaged) is no missing sale: the
    // transaction stays and the repair stops.
    ReportRecordManagerError(s.status, 1, B_GET_EQUAL, No(FileNo::SalesHeader), 0);
    LogEvent("Could not check GL transaction number %s, journal code %s against its sale.");
    return false;
}

bool CBaseGLExt::DeleteGLRecord()
{
    Table headers;
    headers.Borrow(FileNo::LedgerHeader, list_[0]);
    TagPostingStatus block{};
    int status = 0;
    {
        // The header is read again and held while its lines go and it
        // becomes the marker; lines and marker are written together.
        KeyBuffer key;
        // The first LEDGER_KEY_WIDTH bytes, starting at the journal code, form the header's key of
        // journal and number, so the same header is read again.
        std::memcpy(key.bytes, checked_.JournalCode, LEDGER_KEY_WIDTH);
        TagGLHeader current;
        Status s = headers.Get(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, key, current);
        block.FileNumber = No(FileNo::LedgerHeader);
        block.Operation = B_GET_EQUAL;
        // After a failed locked read, block still names the ledger header and a get-equal for the
        // report below.
        if (!s.Ok()) {
            status = s.status;
        } else if (IsYes(current.Posted) || IsYes(current.Deleted)) {
            // Posted or removed meanwhile: nothing to repair.
            headers.UnlockAll();
            // The fresh copy replaces checked_, so the caller goes on with the stored state;
            // nothing is logged in this case.
            checked_ = current;
            return true;
        } else {
            checked_ = current;
            // The batch joins the marker write with the work on its lines. If the batch cannot
            // begin, the report names the begin-transaction step.
            JoinedBatch batch;
            if (!batch.Ok()) {
                status = batch.Begun().status;
                block.Operation = B_BEGIN_TRAN;
            } else {
                // WriteDeletedGLMarker updates the header on list_[0] and works on the lines on
                // list_[1], filling block with the failing step; on failure the batch is aborted,
                // so neither part is kept.
                status = WriteDeletedGLMarker(B_UPDATE, list_[0], list_[1], &checked_, &block);
                if (status == 0) {
                    const Status committed = batch.Commit();
                    status = committed.status;
                    // A failed commit is reported as the end-transaction step on the ledger
                    // header.
                    if (status != 0) {
                        block.Operation = B_END_TRAN;
                        block.FileNumber = No(FileNo::LedgerHeader);
                    }
                } else {
                    batch.Abort();
                }
            }
        }
        // The header lock is released on every path that read the header, after the batch has
        // finished.
        headers.UnlockAll();
    }
    if (status == 0) {
        LogEvent("Deleted GL transaction number %s, journal code %s. Invalid source transaction.");
        return true;
    }
    // A failure is reported with the step kept in block and is also logged; the false result stops
    // FixIntegrity.
    ReportRecordManagerError(status, 1, block.Operation, block.FileNumber, 0);
    LogEvent(
        "Failed to delete GL transaction number %s, journal code %s. Invalid source transaction.");
    return false;
}
