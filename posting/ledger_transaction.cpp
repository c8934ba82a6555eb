// CBaseGL: the ledger transaction built in memory and written (header and
// lines inside one record-manager transaction), and the stored
// transactions read, replaced and deleted.

#include <cmath>
#include <cstring>
#include <vector>

#include "bwps/accounts.h"
#include "bwps/catalogue.h"
#include "bwps/ledger.h"
#include "bwps/messages.h"
#include "bwps/settings.h"
#include "posting/ledger_internal.h"
#include "posting/posting_internal.h"

using namespace bwps;
using namespace bwps::posting;

namespace {

// CBaseGL builds one ledger transaction in memory and writes it to the ledger files: BeginTran
// starts an empty line list, InsertHeader and InsertDetail fill header_ and that list, and Committ
// writes the header and then each line inside a JoinedBatch. If a write or commit fails,
// RemoveWritten deletes whatever header of this object's key is still stored. The files come from
// OpenTables, which fills handles_ from the file list and may also open the accounting general
// file and the sales, customer and vendor files; CloseTables releases all of them. UpdateTran
// replaces a stored transaction by saving it, deleting it and rewriting it, and puts the saved
// copy back if the rewrite fails. The DeleteTran overloads find a stored transaction by journal
// and number, by ledger key, or through a sale, and copies of the object reopen files instead of
// sharing handles.
constexpr uint16_t kClosed = 0xFFFF;
// Sizes the handle and file-number arrays passed to OpenFileListArray and CloseFileList; only the
// first entries, one per kListFiles item, are filled and the rest stay 0.
constexpr int kSlots = 30;
// The files of the ledger class, in the order of its handles.
constexpr FileNo kListFiles[] = {FileNo::LedgerHeader,  FileNo::LedgerDetail, FileNo::Journals,
                                 FileNo::Accounts,      FileNo::TaxTable,     FileNo::Products,
                                 FileNo::Services,      FileNo::BillingCodes, FileNo::Tenders,
                                 FileNo::LayawayHeader, FileNo::General};

// Both values mean closed: the constructor and CloseTables store kClosed, while the file list and
// a failed open leave 0.
bool IsOpen(uint16_t handle)
{
    return handle != kClosed && handle != 0;
}

// Opens a file by number into a handle that is closed: a failed open is
// tried once more, and the second try counts when it gives 0 or 9.
bool OpenInto(uint16_t& handle, FileNo file, int mode)
{
    // A handle that is already open is kept, so a second call never opens the same file twice into
    // one slot.
    if (IsOpen(handle))
        return true;
    const char* path = GetDataFilePath(No(file));
    if (path == nullptr)
        return false;
    if (std::strchr(path, '/') == nullptr) {
        // No folder for the file (an accounting file of a store that has
        // none): never a file of the working folder.
        ReportRecordManagerError(B_FILE_NOT_FOUND, 1, OPEN_OPERATION, No(file), mode);
        return false;
    }
    Table table;
    Status s = table.OpenPath(file, path, mode);
    if (!s.Ok()) {
        s = table.OpenPath(file, path, mode);
        if (!s.Ok() && !s.Is(B_END_OF_FILE)) {
            s.Report(1, mode);
            return false;
        }
    }
    // The handle passes from the local Table into the caller's slot; a handle of 0 is reported as
    // a failed open.
    handle = table.Release();
    return handle != 0;
}

// Zero-initialised so that bytes past the padded journal and number are equal, which the memcmp
// checks on stored keys depend on.
TagLedgerKey LedgerKeyOf(const char* journal, const char* number)
{
    TagLedgerKey key{};
    JournalKey(key.JournalCode, journal);
    bwps::text::Put(key.TranNo, sizeof key.TranNo, number);
    return key;
}

}  // namespace

namespace bwps::posting {

// Snapshots the stored header and every detail line under key; a missing header gives present
// false and Success, so a later restore knows nothing existed.
Status SaveStoredTransaction(Table& headers, Table& lines, const TagLedgerKey& key,
                             SavedTransaction& out)
{
    out = SavedTransaction{};
    headers.SetKey(0);
    KeyBuffer buffer;
    buffer.Set(key);
    Status s = headers.Get(B_GET_EQUAL, buffer, out.header);
    if (s.NotFound())
        return Success();
    if (!s.Ok())
        return s;
    out.present = true;
    lines.SetKey(0);
    buffer.Set(key);
    TagLedgerDetail line;
    // Lines are found from the first at or after the key, then read in key order until one no
    // longer starts with the key.
    s = lines.Get(B_GET_GE, buffer, line);
    // The detail record begins with the key fields, so comparing its first sizeof key bytes stops
    // the loop at the next transaction's first line.
    while (s.Ok() && std::memcmp(&line, &key, sizeof key) == 0) {
        out.lines.push_back(line);
        s = lines.Get(B_GET_NEXT, buffer, line);
    }
    // Running off the end of the file while reading lines is a normal end, not an error.
    return s.NotFound() ? Success() : s;
}

// Puts the saved transaction back under key: whatever header is stored there is removed first,
// then the saved header and lines are inserted again.
Status RestoreStoredTransaction(Table& headers, Table& lines, const TagLedgerKey& key,
                                const SavedTransaction& saved)
{
    headers.SetKey(0);
    KeyBuffer buffer;
    buffer.Set(key);
    TagGLHeader stored;
    Status s = headers.Get(B_GET_EQUAL, buffer, stored);
    if (s.Ok() && saved.present && std::memcmp(&stored, &saved.header, sizeof stored) == 0) {
        // The record manager put the old transaction back itself.
        return Success();
    }
    // A different transaction under the same key is deleted with its lines so the saved one can be
    // inserted without a duplicate key.
    if (s.Ok()) {
        TagPostingStatus block;
        const int status =
            WriteDeletedGLMarker(B_DELETE, headers.Handle(), lines.Handle(), &stored, &block);
        if (status != 0)
            return {status, block.Operation, static_cast<FileNo>(block.FileNumber)};
    } else if (!s.NotFound()) {
        return s;
    } else {
        TagPostingStatus block;
        // With no header stored, lines left with deleted markers under this number are cleared;
        // the result in block is not checked.
        ClearDeletedMarkersByNumber(lines.Handle(), key.JournalCode, key.TranNo, &block);
    }
    // Nothing existed before, so removing what is stored now completes the restore.
    if (!saved.present)
        return Success();
    TagGLHeader header = saved.header;
    s = headers.Insert(header);
    // Insertion stops at the first failed line, and that status is returned.
    for (std::size_t i = 0; s.Ok() && i < saved.lines.size(); ++i) {
        TagLedgerDetail line = saved.lines[i];
        s = lines.Insert(line);
    }
    return s;
}

}  // namespace bwps::posting

// ---- Construction

CBaseGL::CBaseGL()
    : salesHdr_(kClosed),
      salesDtl_(kClosed),
      cust_(kClosed),
      vend_(kClosed),
      cvHandle_(kClosed),
      accountingGeneral_(kClosed),
      cvFile_(0),
      hdrFile_(0),
      result_(0),
      open_(false),
      nextLine_(0),
      tranActive_(0),
      errorText_{},
      error_(0),
      lastFile_(0),
      lastOp_(0),
      online_(false),
      net_(0.0),
      costTotal_(0.0),
      updateDetail_(false),
      detailLines_(false),
      recordsFound_(false),
      savedCost_(0.0),
      postRef_{},
      verify_(false),
      sysInterface_{},
      system_{},
      header_{},
      detail_{},
      lines_{},
      interface_{}
{
    // Every slot of the file list starts closed, so CloseTables and IsOpen treat never-opened
    // slots the same as closed ones.
    for (uint16_t& handle : handles_)
        handle = kClosed;
    FxListInit(&lines_);
    // The system interface record is copied into the object; when none is available the bytes stay
    // zero.
    LoadSysInterfaceRecord();
    const TagSysInterface* record = GetSysInterfaceRecord();
    if (record != nullptr)
        std::memcpy(sysInterface_, record, sizeof sysInterface_);
}

// Closes the files only if the file list was opened, then frees the line list through EndTran.
CBaseGL::~CBaseGL()
{
    if (open_)
        CloseTables();
    EndTran();
    FxListClear(&lines_);
}

// Delegating to the default constructor means the handles start closed and lines_ is initialised
// before CopyFrom clears it.
CBaseGL::CBaseGL(const CBaseGL& other) : CBaseGL()
{
    CopyFrom(other);
}

CBaseGL& CBaseGL::operator=(const CBaseGL& other)
{
    // Self-assignment is skipped because CopyFrom first closes this object's files and clears its
    // lines, which would destroy the source it is copying from.
    if (this != &other)
        CopyFrom(other);
    return *this;
}

// Every member is copied; the line list is copied entry by entry, so the
// two objects never free the same entries, and the files are opened anew.
void CBaseGL::CopyFrom(const CBaseGL& other)
{
    CloseTables();
    FxListClear(&lines_);
    cvFile_ = other.cvFile_;
    hdrFile_ = other.hdrFile_;
    result_ = other.result_;
    open_ = other.open_;
    nextLine_ = other.nextLine_;
    tranActive_ = other.tranActive_;
    std::memcpy(errorText_, other.errorText_, sizeof errorText_);
    error_ = other.error_;
    lastFile_ = other.lastFile_;
    lastOp_ = other.lastOp_;
    online_ = other.online_;
    net_ = other.net_;
    costTotal_ = other.costTotal_;
    updateDetail_ = other.updateDetail_;
    detailLines_ = other.detailLines_;
    recordsFound_ = other.recordsFound_;
    savedCost_ = other.savedCost_;
    std::memcpy(postRef_, other.postRef_, sizeof postRef_);
    verify_ = other.verify_;
    std::memcpy(sysInterface_, other.sysInterface_, sizeof sysInterface_);
    std::memcpy(system_, other.system_, sizeof system_);
    header_ = other.header_;
    detail_ = other.detail_;
    FxList* source = const_cast<FxList*>(&other.lines_);
    FxListNode* walk = source->walk;
    for (FxListNode* node = source->first; node != nullptr; node = node->next)
        FxListAdd(&lines_, node->data, node->size);
    source->walk = walk;
    interface_ = other.interface_;
    sales_ = other.sales_;
    // A copy never shares the original's file handles (each object closes
    // its own): the files open in the original are opened again.
    for (uint16_t& handle : handles_)
        handle = kClosed;
    // open_ was copied above but is reset here, since these handles are new and OpenTables returns
    // early while open_ is true.
    salesHdr_ = salesDtl_ = cust_ = vend_ = cvHandle_ = accountingGeneral_ = kClosed;
    open_ = false;
    // Sales files are reopened only when the original had its sales header open as the sales
    // header file; the four-file form is used when its customer file was open too, and otherwise
    // only the general list is reopened if it was open.
    const bool salesOpen = IsOpen(other.salesHdr_) && other.hdrFile_ == No(FileNo::SalesHeader);
    if (salesOpen && IsOpen(other.cust_))
        OpenTables(other.hdrFile_, No(FileNo::SalesDetail), CustId(), VendId());
    else if (salesOpen)
        OpenTables(other.hdrFile_, No(FileNo::SalesDetail));
    else if (other.open_)
        OpenTables();
}

// ---- Files

bool CBaseGL::OpenTables()
{
    // Already open: the list is not opened a second time.
    if (open_)
        return true;
    uint16_t list[kSlots] = {};
    int32_t words[kSlots] = {};
    int n = 0;
    // File numbers go in kListFiles order, so handles_[i] corresponds to kListFiles[i];
    // IndexValHdl depends on slot 10 being the general file.
    for (FileNo file : kListFiles)
        words[n++] = No(file);
    int status = OpenFileListArray(list, words);
    // The accounting general file is opened only after the list succeeds; if it fails, the whole
    // list is closed and the call fails.
    if (status == 0 && IsInterfacedToAccounting()) {
        if (!OpenInto(accountingGeneral_, FileNo::AccountingGeneral, 0)) {
            CloseFileList(list);
            status = B_FILE_NOT_OPEN;
        }
    }
    for (int i = 0; i < kSlots; ++i)
        handles_[i] = list[i] != 0 ? list[i] : kClosed;
    // result_ keeps the status of the list open, or B_FILE_NOT_OPEN, for callers to check.
    result_ = static_cast<int16_t>(status);
    open_ = status == 0;
    return open_;
}

bool CBaseGL::OpenTables(int hdrFile, int dtlFile)
{
    // Any failure closes every file this object holds, including handles that were open before the
    // call; hdrFile_ is recorded only on success.
    if (!OpenInto(salesHdr_, static_cast<FileNo>(hdrFile), 0) ||
        !OpenInto(salesDtl_, static_cast<FileNo>(dtlFile), 0) || !OpenTables()) {
        CloseTables();
        return false;
    }
    hdrFile_ = hdrFile;
    return true;
}

bool CBaseGL::OpenTables(int hdrFile, int dtlFile, int custFile, int vendFile)
{
    // A store that is not interfaced keeps no vendor file of its own; the
    // posting of a sale never reads it, nor looks for it.
    const bool vendorNeeded = IsInterfacedToAccounting();
    if (!OpenInto(salesHdr_, static_cast<FileNo>(hdrFile), 0) ||
        !OpenInto(salesDtl_, static_cast<FileNo>(dtlFile), 0) ||
        !OpenInto(cust_, static_cast<FileNo>(custFile), 0) ||
        (vendorNeeded && !OpenInto(vend_, static_cast<FileNo>(vendFile), 0)) || !OpenTables()) {
        CloseTables();
        return false;
    }
    hdrFile_ = hdrFile;
    // cvHandle_ reuses the customer handle rather than opening the file again; CloseTables resets
    // it to kClosed without closing it a second time.
    cvHandle_ = cust_;
    cvFile_ = static_cast<int16_t>(CustId());
    return true;
}

void CBaseGL::CloseTables()
{
    uint16_t list[kSlots] = {};
    // Closed slots are passed as 0, so CloseFileList gets only the handles that are really open.
    for (int i = 0; i < kSlots; ++i)
        list[i] = IsOpen(handles_[i]) ? handles_[i] : 0;
    CloseFileList(list);
    for (uint16_t& handle : handles_)
        handle = kClosed;
    open_ = false;
    CloseHandle(salesHdr_);
    CloseHandle(salesDtl_);
    CloseHandle(cust_);
    CloseHandle(vend_);
    CloseHandle(accountingGeneral_);
    cvHandle_ = kClosed;
}

uint16_t CBaseGL::IndexValHdl() const
{
    // The counter file is the accounting general file when the store is interfaced, otherwise slot
    // 10 of the list, which holds FileNo::General.
    return IsInterfacedToAccounting() ? accountingGeneral_ : handles_[10];
}

bool CBaseGL::ReadSysIntf()
{
    Table general;
    // A local Table is used, so the read does not depend on whether this object's files are open.
    return ReadStoredSysInterface(general, sysInterface_, sizeof sysInterface_);
}

bool CBaseGL::IsPosOnLine()
{
    // If either read fails the result is false and online_ keeps its previous value.
    if (!ReadSysIntf() || ReadSystemRecordRaw(system_) != 0)
        return false;
    // Online posting is on only when the OnlineLedger byte of the copied interface record is 'Y'.
    online_ = sysInterface_[offsetof(TagSysInterface, OnlineLedger)] == 'Y';
    return online_;
}

// ---- The transaction in memory

bool CBaseGL::BeginTran()
{
    // Starting again discards any lines not yet written.
    if (tranActive_)
        EndTran();
    // The interface record is read before the list is reset; on failure no transaction is active,
    // because EndTran above has already run.
    if (ReadGeneralRecord(0, 0, GENERAL_INTERFACE_SIZE, GENERAL_KEY_INTERFACE, &interface_) != 0)
        return false;
    FxListClear(&lines_);
    FxListInit(&lines_);
    tranActive_ = 1;
    return true;
}

bool CBaseGL::EndTran()
{
    if (tranActive_)
        FxListClear(&lines_);
    tranActive_ = 0;
    return true;
}

void CBaseGL::AbortTran()
{
    // The lines are dropped by the next BeginTran or EndTran.
}

bool CBaseGL::ValidHeader()
{
    return true;
}

bool CBaseGL::InsertHeader()
{
    if (!ValidHeader())
        return false;
    // The debit total restarts at zero for each new header; InsertDetail adds each debit line to
    // it.
    header_.DebitTotal = 0.0;
    return true;
}

bool CBaseGL::InsertHeader(TagGLHeader* header)
{
    if (header != nullptr)
        header_ = *header;
    return InsertHeader();
}

bool CBaseGL::ValidDetail()
{
    TagAccount account;
    // Only accounts of kind 'D' are accepted; on failure errorText_ receives the account's
    // 11-character field with trailing blanks removed.
    if (ValidateAccountNo(AcctHdl(), detail_.Account, &account) && account.Kind == 'D')
        return true;
    error_ = GL_ERROR_ACCOUNT;
    bwps::text::Put(errorText_, sizeof errorText_,
                    TrimRight(FieldText(detail_.Account, 11)).c_str());
    return false;
}

bool CBaseGL::InsertDetail()
{
    if (!ValidDetail())
        return false;
    // NaN and infinite amounts are rejected before they can reach the debit total.
    if (!std::isfinite(detail_.Amount)) {
        error_ = GL_ERROR_LIST;
        return false;
    }
    // A negative amount becomes a positive one on the other side: -25.00 'D' is stored as 25.00
    // 'C', so every listed amount is non-negative.
    if (detail_.Amount < 0.0) {
        detail_.Amount *= -1.0;
        detail_.DebitCredit = detail_.DebitCredit == 'D' ? 'C' : 'D';
    }
    if (detail_.DebitCredit == 'D')
        header_.DebitTotal += detail_.Amount;
    // If the add fails the debit total has already grown, but UpdateTotal recomputes it from the
    // list before anything is written.
    if (FxListAdd(&lines_, &detail_, sizeof detail_) == nullptr) {
        error_ = GL_ERROR_LIST;
        return false;
    }
    return true;
}

bool CBaseGL::InsertDetail(TagLedgerDetail* detail)
{
    if (detail != nullptr)
        detail_ = *detail;
    return InsertDetail();
}

void CBaseGL::UpdateTotal()
{
    // Sums only debit lines: lines D 100, C 60 and D 40 give a DebitTotal of 140.
    double total = 0.0;
    for (FxListNode* node = lines_.first; node != nullptr; node = node->next) {
        const auto* line = static_cast<const TagLedgerDetail*>(node->data);
        if (line->DebitCredit == 'D')
            total += line->Amount;
    }
    header_.DebitTotal = total;
}

void CBaseGL::Fail(int error, int file, int operation)
{
    error_ = error;
    lastFile_ = file;
    lastOp_ = operation;
}

bool CBaseGL::Written(const Status& s, int error, int file, int operation)
{
    // result_ takes every write status, and on failure the error, file and operation are kept for
    // the caller.
    result_ = static_cast<int16_t>(s.status);
    if (!s.Ok())
        Fail(error, file, operation);
    return s.Ok();
}

bool CBaseGL::WriteHeader(bool clearTranNo)
{
    if (clearTranNo)
        std::memset(header_.TranNo, 0, sizeof header_.TranNo);
    // Stored journal codes are blank padded to 6 characters (key 0).
    char journal[LEDGER_JOURNAL_WIDTH];
    // The journal code is normalised before use, because it forms part of key 0 of both the header
    // and the line files.
    JournalKey(journal, header_.JournalCode);
    std::memcpy(header_.JournalCode, journal, sizeof journal);
    // Without a transaction number, the next one is taken from the journal file for this journal
    // code.
    if (IsEmptyText(header_.TranNo, sizeof header_.TranNo)) {
        char number[16] = {};
        if (EnsureJournalCode(3, GLJrnlHdl(), header_.JournalCode, number) != 0) {
            Fail(GL_ERROR_NUMBER, No(FileNo::Journals), B_UPDATE);
            return false;
        }
        bwps::text::Put(header_.TranNo, sizeof header_.TranNo, number);
    }
    // A header is always written unposted with StartDate 0, and its Deleted and Reverse flags are
    // forced to 'Y' or 'N'.
    header_.Posted = 'N';
    header_.StartDate = 0;
    header_.Deleted = header_.Deleted == 'Y' ? 'Y' : 'N';
    header_.Reverse = header_.Reverse == 'Y' ? 'Y' : 'N';
    // A header whose TranKey is below 1 goes through WriteHeaderUpdate, which also releases the
    // locks on the counter file.
    if (header_.TranKey < 1)
        return WriteHeaderUpdate();
    Table headers;
    headers.Borrow(FileNo::LedgerHeader, GLHdrHdl());
    return Written(headers.Insert(header_), GL_ERROR_HEADER_WRITE, No(FileNo::LedgerHeader),
                   B_INSERT);
}

bool CBaseGL::WriteHeaderUpdate()
{
    // TranKey is set to 0 before the insert for this path.
    header_.TranKey = 0;
    Table headers;
    headers.Borrow(FileNo::LedgerHeader, GLHdrHdl());
    if (!Written(headers.Insert(header_), GL_ERROR_HEADER_WRITE, No(FileNo::LedgerHeader),
                 B_INSERT))
        return false;
    // After the insert, every lock this handle holds on the counter file is released; nothing is
    // done when that file is not open.
    if (IsOpen(IndexValHdl())) {
        Table counters;
        counters.Borrow(IsInterfacedToAccounting() ? FileNo::AccountingGeneral : FileNo::General,
                        IndexValHdl());
        counters.UnlockAll();
    }
    return true;
}

bool CBaseGL::WriteDetail()
{
    // Each line takes the header's journal, number and date, so its key follows the header it was
    // written with.
    std::memcpy(detail_.JournalCode, header_.JournalCode, sizeof detail_.JournalCode);
    std::memcpy(detail_.TranNo, header_.TranNo, sizeof detail_.TranNo);
    detail_.LineNo = static_cast<uint16_t>(NextLine());
    detail_.TranDate = header_.TranDate;
    Table lines;
    lines.Borrow(FileNo::LedgerDetail, GLDtlHdl());
    return Written(lines.Insert(detail_), GL_ERROR_LINE_WRITE, No(FileNo::LedgerDetail), B_INSERT);
}

// Header, then every listed line numbered from 0.
bool CBaseGL::WriteTransaction(bool clearTranNo)
{
    // The total is recomputed from the list first, so the header matches the lines however they
    // were added.
    UpdateTotal();
    if (!WriteHeader(clearTranNo))
        return false;
    nextLine_ = 0;
    for (auto* entry = static_cast<TagLedgerDetail*>(FxListWalk(&lines_, 1, 0, 0));
         entry != nullptr; entry = static_cast<TagLedgerDetail*>(FxListWalk(&lines_, 2, 0, 0))) {
        detail_ = *entry;
        // The header is already inserted at this point; Committ aborts the batch and, if needed,
        // removes it.
        if (!WriteDetail()) {
            AbortTran();
            Fail(GL_ERROR_LINE_WRITE, No(FileNo::LedgerDetail), B_INSERT);
            return false;
        }
    }
    return true;
}

// After an aborted write: the header this object inserted (known by its
// new key) and its lines are removed when the record manager kept them.
bool CBaseGL::RemoveWritten(long newKey)
{
    // A key below 1 cannot identify a header of this object, so there is nothing to remove.
    if (newKey < 1)
        return true;
    Table headers;
    headers.Borrow(FileNo::LedgerHeader, GLHdrHdl());
    headers.SetKey(0);
    KeyBuffer key;
    key.Set(LedgerKeyOf(header_.JournalCode, header_.TranNo));
    TagGLHeader stored;
    Status s = headers.Get(B_GET_EQUAL, key, stored);
    if (s.NotFound())
        return true;
    // A header under this journal and number whose TranKey differs from newKey belongs to someone
    // else and is left in place.
    if (!s.Ok() || stored.TranKey != newKey)
        return s.Ok();
    TagPostingStatus block;
    return WriteDeletedGLMarker(B_DELETE, GLHdrHdl(), GLDtlHdl(), &stored, &block) == 0;
}

bool CBaseGL::Committ(bool clearTranNo)
{
    // In verify mode nothing is written and success is reported.
    if (verify_)
        return true;
    JoinedBatch batch;
    if (!batch.Ok())
        return Written(batch.Begun(), GL_ERROR_LINE_WRITE, No(FileNo::LedgerDetail), B_BEGIN_TRAN);
    if (!WriteTransaction(clearTranNo)) {
        // The key is read before the abort so RemoveWritten can tell this object's header apart
        // from another one stored under the same number.
        const long written = header_.TranKey;
        batch.Abort();
        // The removal runs only when this batch was not joined to another one.
        if (!batch.Joined())
            RemoveWritten(written);
        return false;
    }
    // If the commit fails, the header inserted under the current key is removed along with its
    // lines.
    if (!Written(batch.Commit(), GL_ERROR_LINE_WRITE, No(FileNo::LedgerDetail), B_END_TRAN)) {
        RemoveWritten(header_.TranKey);
        return false;
    }
    return true;
}

// ---- Stored transactions

bool CBaseGL::UpdateTran(char* journal, char* tranNo)
{
    // header_ is copied because DeleteTran reads the stored header into header_, and the new
    // version must be written from this copy.
    const TagGLHeader copy = header_;
    char code[LEDGER_JOURNAL_WIDTH], number[LEDGER_NUMBER_WIDTH];
    // A null argument means the header's own journal or number is used; the last byte is forced to
    // NUL so LedgerKeyOf always gets a terminated string.
    std::memcpy(code, journal != nullptr ? journal : copy.JournalCode, sizeof code);
    std::memcpy(number, tranNo != nullptr ? tranNo : copy.TranNo, sizeof number);
    code[sizeof code - 1] = '\0';
    number[sizeof number - 1] = '\0';
    const TagLedgerKey key = LedgerKeyOf(code, number);

    JoinedBatch batch;
    Table headers = Table::Lent(FileNo::LedgerHeader, GLHdrHdl());
    Table lines = Table::Lent(FileNo::LedgerDetail, GLDtlHdl());
    SavedTransaction old;
    // The old transaction is saved before it is deleted so it can be put back; the status of the
    // save is not checked.
    SaveStoredTransaction(headers, lines, key, old);
    if (!batch.Ok() || !DeleteTran(code, number, B_DELETE)) {
        header_ = copy;
        Fail(GL_ERROR_REPLACE, No(FileNo::LedgerHeader), B_UPDATE);
        return false;
    }
    header_ = copy;
    // The key fields are written in the normalised form of LedgerKeyOf, so the new header replaces
    // the old one under the same key.
    std::memcpy(header_.JournalCode, key.JournalCode, sizeof key.JournalCode);
    std::memcpy(header_.TranNo, key.TranNo, sizeof key.TranNo);
    // false keeps the existing number instead of taking a new one from the journal.
    bool written = Committ(false);
    if (written && !batch.Joined())
        written =
            Written(batch.Commit(), GL_ERROR_LINE_WRITE, No(FileNo::LedgerDetail), B_END_TRAN);
    if (!written) {
        // The old transaction stays: put back unless the record manager did.
        batch.Abort();
        if (!batch.Joined())
            RestoreStoredTransaction(headers, lines, key, old);
    }
    return written;
}

bool CBaseGL::DeleteTran(char* journal, char* tranNo, int kind)
{
    // A null journal or number fails without reading anything or changing header_.
    if (journal == nullptr || tranNo == nullptr)
        return false;
    Table headers;
    headers.Borrow(FileNo::LedgerHeader, GLHdrHdl());
    headers.SetKey(0);
    KeyBuffer key;
    key.Set(LedgerKeyOf(journal, tranNo));
    // The stored header is read into header_ with a lock and no wait, so a record held elsewhere
    // fails the delete.
    Status s = headers.Get(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, key, header_);
    result_ = static_cast<int16_t>(s.status);
    if (!s.Ok()) {
        Fail(GL_ERROR_REPLACE, No(FileNo::LedgerHeader), B_GET_EQUAL);
        ReportRecordManagerError(s.status, 1, B_GET_EQUAL, No(FileNo::LedgerHeader), 0);
        return false;
    }
    TagPostingStatus block;
    const int status =
        WriteDeletedGLMarker(static_cast<int16_t>(kind), GLHdrHdl(), GLDtlHdl(), &header_, &block);
    // The lock is released whether or not the delete succeeded.
    headers.UnlockAll();
    if (status != 0) {
        result_ = static_cast<int16_t>(status);
        Fail(GL_ERROR_REPLACE, No(FileNo::LedgerHeader), B_UPDATE);
        return false;
    }
    return true;
}

bool CBaseGL::ReadHeaderByKey(long key, TagGLHeader& out)
{
    Table headers;
    headers.Borrow(FileNo::LedgerHeader, GLHdrHdl());
    // The header is read through key 2 by its TranKey value, and the previous key number is
    // restored afterwards for later reads on the shared handle.
    const int saved = headers.Key();
    headers.SetKey(2);
    KeyBuffer buffer;
    const int32_t value = static_cast<int32_t>(key);
    buffer.Set(value);
    Status s = headers.Get(B_GET_EQUAL, buffer, out);
    headers.SetKey(saved);
    result_ = static_cast<int16_t>(s.status);
    return s.Ok();
}

bool CBaseGL::DeleteTran(long key)
{
    // A key below 1 means no ledger transaction exists, which counts as success only when posting
    // is not online.
    if (key < 1)
        return !IsPosOnLine();
    if (!OpenTables())
        return false;
    if (!ReadHeaderByKey(key, header_))
        return false;
    // Local copies are used because the overload called next reads the stored header into header_
    // while it runs.
    char journal[LEDGER_JOURNAL_WIDTH], number[LEDGER_NUMBER_WIDTH];
    std::memcpy(journal, header_.JournalCode, sizeof journal);
    std::memcpy(number, header_.TranNo, sizeof number);
    return DeleteTran(journal, number, B_UPDATE);
}

bool CBaseGL::DeleteTran(TagSalesHdr& sale)
{
    if (sale.LedgerKey < 1)
        return !IsPosOnLine();
    if (!IsOpen(salesHdr_) && !OpenTables(No(FileNo::SalesHeader), No(FileNo::SalesDetail)))
        return false;
    const int fileNumber = hdrFile_ != 0 ? hdrFile_ : No(FileNo::SalesHeader);
    Table sales;
    sales.Borrow(static_cast<FileNo>(fileNumber), salesHdr_);
    uint32_t position = 0;
    // The current position in the sales file is remembered so it can be restored after the keyed
    // read below.
    const bool kept = sales.Position(position).Ok();
    KeyBuffer key;
    std::memcpy(key.bytes, sale.InvoiceNo, sizeof sale.InvoiceNo);
    TagSalesHdr stored;
    Status s = sales.Get(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, key, stored);
    if (!s.Ok()) {
        ReportRecordManagerError(s.status, 1, B_GET_EQUAL, fileNumber, 0);
        return false;
    }
    JoinedBatch batch;
    // The ledger delete and the sale update share one batch, so the sale's LedgerKey is cleared
    // only together with its transaction.
    bool deleted = batch.Ok() && DeleteTran(static_cast<long>(stored.LedgerKey));
    if (deleted) {
        stored.LedgerKey = 0;
        s = sales.Update(stored);
        if (!s.Ok()) {
            batch.Abort();
            sales.UnlockAll();
            ReportRecordManagerError(s.status, 1, B_UPDATE, fileNumber, 0);
            return false;
        }
        s = batch.Commit();
        deleted = s.Ok();
        // The caller's sale changes only after the batch has committed.
        if (deleted)
            sale.LedgerKey = 0;
    }
    sales.UnlockAll();
    if (kept) {
        TagSalesHdr other;
        // Reading back at the saved position restores the file's current position; the record read
        // is not used.
        ReadDirect(sales, position, other);
    }
    return deleted;
}

bool CBaseGL::ReadGLHeader(long key, TagGLHeader& out)
{
    if (!OpenTables())
        return false;
    return ReadHeaderByKey(key, out);
}

// ---- Accessors with a rule

void CBaseGL::SetPostRef(const char* reference)
{
    // The reference is cleared first, so a null argument leaves it empty; otherwise at most 10
    // characters are stored.
    std::memset(postRef_, 0, sizeof postRef_);
    if (reference != nullptr)
        bwps::text::Put(postRef_, FieldText(reference, 10));
}

bool CBaseGL::PostRefEmpty() const
{
    return FxIsEmpty(postRef_) != 0;
}

void CBaseGL::SetTranNo(const char* number)
{
    bwps::text::Put(header_.TranNo, sizeof header_.TranNo, number);
}

void CBaseGL::SetJrnlCode(const char* code)
{
    // A null code stores an empty string in the journal field.
    bwps::text::PutStoredAt(
        FileNo::LedgerHeader, &header_, offsetof(TagGLHeader, JournalCode),
        sizeof header_.JournalCode,
        code != nullptr ? FieldText(code, sizeof header_.JournalCode) : std::string());
}

void CBaseGL::SetReference(const char* reference)
{
    bwps::text::Put(header_.Reference, sizeof header_.Reference, reference);
}

void CBaseGL::SetDetailAcct(const char* account)
{
    // A null account stores an empty string in the account field.
    bwps::text::PutStoredAt(
        FileNo::LedgerDetail, &detail_, offsetof(TagLedgerDetail, Account), sizeof detail_.Account,
        account != nullptr ? FieldText(account, sizeof detail_.Account) : std::string());
}

void CBaseGL::SetDetailDesc(const char* description)
{
    bwps::text::Put(detail_.Description, sizeof detail_.Description, description);
}
