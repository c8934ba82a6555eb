// BwOIHeader: the header of an open invoice kept in step with its details.
#include "bwps/open_invoices.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/messages.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"

namespace {

// The four open-invoice file ids as plain ints. They are compared against the ids kept in
// BwOIHeader.
constexpr int kReceivablesHdr = bwps::No(bwps::FileNo::ReceivablesOpenHeaders);
constexpr int kPayablesHdr = bwps::No(bwps::FileNo::PayablesOpenHeaders);
constexpr int kReceivablesDtl = bwps::No(bwps::FileNo::ReceivablesOpenItems);
constexpr int kPayablesDtl = bwps::No(bwps::FileNo::PayablesOpenItems);

bwps::FileNo FileOf(int id)
{
    return static_cast<bwps::FileNo>(id);
}

// The file of a handle this object works through (its caller's, or one it
// opened itself): never closed by the table.
bwps::Table Borrowed(int fileId, short handle)
{
    bwps::Table table;
    if (handle != 0)  // 0 is no handle: never a file opened here
        table.Borrow(FileOf(fileId), static_cast<uint16_t>(handle));
    return table;
}

// The table's current record, so that it can be made current again after
// a search through the same handle.
struct Place {
    bool known = false;
    uint32_t position = 0;
    int key = 0;
};

// Captures the handle's physical position and current key number. When no position can be had,
// Restore only puts back the key.
Place Remember(bwps::Table& table)
{
    Place place;
    place.known = table.Position(place.position).Ok();
    place.key = table.Key();
    return place;
}

// The key is set back first, then the remembered record is made current again. The record read
// back is thrown away: only the position matters.
void Restore(bwps::Table& table, const Place& place)
{
    table.SetKey(place.key);
    if (place.known) {
        bwps::KeyBuffer key;
        TagOpenInvoice record;
        table.Direct(place.position, key, record);
    }
}

// Reports a record-manager failure other than not found and end of file.
void ReportUnlessNotFound(int status, int op, int fileId)
{
    if (status != 0 && status != B_KEY_NOT_FOUND && status != B_END_OF_FILE)
        bwps::Status{status, op, FileOf(fileId)}.Report();
}

// Compares raw bytes with no stop at a terminator, so two fields match only when their padding
// matches too.
bool SameText(const char* a, const char* b, size_t n)
{
    return std::memcmp(a, b, n) == 0;
}

// A detail whose amounts are not numbers is refused with a message that
// names it: nothing of it reaches the header.
bool AmountsUsable(const TagOpenInvoice& d)
{
    if (std::isfinite(d.Amount) && std::isfinite(d.Discount))
        return true;
    char text[96];
    // The precision limits each field to 11 characters, so fields without a terminator still print
    // safely.
    std::snprintf(text, sizeof text, "Open invoice %.11s of %.11s: the amount is not a number.",
                  d.Invoice, d.Customer);
    FxMessageBox(nullptr, text, "Open invoices", 0x10, 0);
    return false;
}

// The field is copied into a zeroed 16-byte buffer, so FxIsEmpty sees a terminated string. n must
// stay below 16; callers here pass 11.
bool EmptyField(const char* field, size_t n)
{
    char text[16] = {};
    std::memcpy(text, field, n);
    return FxIsEmpty(text) != 0;
}

// The 27-byte key of key 0: customer (11), invoice (11), zeros.
void BuildKey(char* key, const char* cust, const char* inv)
{
    // 255 bytes are cleared, so every key buffer passed here must hold at least that many. A null
    // customer or invoice leaves its part zero, the lowest key, which suits at-or-after searches.
    // strncpy zero-fills a short name, so "AB" becomes 'A', 'B' and nine zeros.
    std::memset(key, 0, 255);
    if (cust != nullptr)
        std::strncpy(key, cust, 11);
    if (inv != nullptr)
        std::strncpy(key + 11, inv, 11);
}

}  // namespace

CProgress::~CProgress() = default;

// Results of PrecedenceCompare: GT means the detail outranks the header and takes over its
// information, and LT means it does not.
const int BwOIHeader::m_iDTL_PRECEDENCE_EQ_HDR = 0;
const int BwOIHeader::m_iDTL_PRECEDENCE_GT_HDR = 1;
const int BwOIHeader::m_iDTL_PRECEDENCE_LT_HDR = -1;
// Marks a handle or file id as absent. OpenOne opens the file itself when it finds this handle.
const int BwOIHeader::m_iINVALID_FILE_HDL = -1;
const int BwOIHeader::m_iINVALID_FILE_ID = -1;

// ---- File ids ---------------------------------------------------------------

bool BwOIHeader::IsValidFileId(int id)
{
    return IsHdrFileId(id) || IsDtlFileId(id);
}
bool BwOIHeader::IsHdrFileId(int id)
{
    return id == kReceivablesHdr || id == kPayablesHdr;
}
bool BwOIHeader::IsDtlFileId(int id)
{
    return id == kReceivablesDtl || id == kPayablesDtl;
}

// Maps a detail id to its header id, as ResetAll uses it. An id outside the four files gives
// m_iINVALID_FILE_ID.
int BwOIHeader::GetHdrFileId(int id)
{
    if (!IsValidFileId(id))
        return m_iINVALID_FILE_ID;
    return id == kReceivablesDtl ? kReceivablesHdr : kPayablesHdr;
}

// Maps a header id to its detail id. An id outside the four files gives m_iINVALID_FILE_ID.
int BwOIHeader::GetDtlFileId(int id)
{
    if (!IsValidFileId(id))
        return m_iINVALID_FILE_ID;
    return id == kReceivablesHdr ? kReceivablesDtl : kPayablesDtl;
}

// A record needs both customer and invoice to be valid. A zeroed header fails this test, which is
// how the code below tells that no header is loaded.
bool BwOIHeader::IsValidTranStruct(const TagOpenInvoice& d)
{
    return !EmptyField(d.Customer, 11) && !EmptyField(d.Invoice, 11);
}

bool BwOIHeader::IsValidTranStruct(const TagOpenInvoiceHdr& h)
{
    return !EmptyField(h.Customer, 11) && !EmptyField(h.Invoice, 11);
}

// Compares customer first, then invoice, as unsigned bytes. True while the detail's key is at or
// below the limit. With the all-0xFF limits that Compress uses when none are given, every detail
// is in range.
bool BwOIHeader::IsInRange(const char* custTo, const char* invTo, const TagOpenInvoice& d)
{
    const int c = std::memcmp(d.Customer, custTo, 11);
    if (c < 0)
        return true;
    return c == 0 && std::memcmp(d.Invoice, invTo, 11) <= 0;
}

bool BwOIHeader::IsDtlFromThisHdr(const TagOpenInvoice& d, const TagOpenInvoiceHdr& h)
{
    return SameText(d.Customer, h.Customer, 11) && SameText(d.Invoice, h.Invoice, 11);
}

// Only payables details swap '2' and '3'. Every other type, and every receivables type, is its own
// precedence.
char BwOIHeader::GetPrecedence(int fileId, char type)
{
    if (fileId == kPayablesDtl) {
        if (type == '2')
            return '3';
        if (type == '3')
            return '2';
    }
    return type;
}

// The key number searched by record identifier: 3 on a detail file, 1 on a header file, 0
// otherwise.
int BwOIHeader::GetInvKey(int id)
{
    if (IsDtlFileId(id))
        return 3;
    if (IsHdrFileId(id))
        return 1;
    return 0;
}

// Always key 0, so Init leaves the header file on key 0.
int BwOIHeader::GetTypeDateKey(int)
{
    return 0;
}

// ---- Set-up -----------------------------------------------------------------

BwOIHeader::BwOIHeader(int fileId, short hdrHandle, short dtlHandle)
{
    hdrHandle_ = dtlHandle_ = -1;
    needToCloseHdr_ = needToCloseDtl_ = false;
    ResetAll(fileId, hdrHandle, dtlHandle);
}

// Each close puts back the key number found at open. Only a file this object opened is actually
// closed.
BwOIHeader::~BwOIHeader()
{
    CloseTableHdr();
    CloseTableDtl();
}

// newHeader_ starts true, so a Save with no successful read inserts.
void BwOIHeader::ResetAllButHandles()
{
    oldHdrKey_ = oldDtlKey_ = 0;
    oldHdrSecond_ = oldDtlSecond_ = 0;
    result_ = 0;
    std::memset(keyBuffer_, 0, sizeof keyBuffer_);
    std::memset(hdrKey_, 0, sizeof hdrKey_);
    std::memset(&hdr_, 0, sizeof hdr_);
    std::memset(&savedDtl_, 0, sizeof savedDtl_);
    savedDtlPos_ = 0;
    newHeader_ = true;
    hdrLocked_ = false;
    infoChanged_ = false;
    savedDtlCount_ = 0;
}

void BwOIHeader::ResetAll(int fileId, short hdrHandle, short dtlHandle)
{
    dtlFileId_ = GetDtlFileId(fileId);
    hdrFileId_ = GetHdrFileId(dtlFileId_);
    Reset(hdrHandle, dtlHandle);
}

// Handles given here are taken as the caller's: neither is marked to be closed by this object.
void BwOIHeader::Reset(short hdrHandle, short dtlHandle)
{
    hdrHandle_ = hdrHandle;
    dtlHandle_ = dtlHandle;
    needToCloseHdr_ = needToCloseDtl_ = false;
    ResetAllButHandles();
}

// Opens the file itself when no handle was given, keeps the released handle and marks it for
// closing. In both cases it records the handle's current key number, so closing can put that key
// back.
bool BwOIHeader::OpenOne(int fileId, short& handle, bool& needToClose, int32_t& savedKey,
                         int32_t& savedSecond)
{
    if (handle == m_iINVALID_FILE_HDL) {
        bwps::Table table;
        bwps::Status s = table.Open(FileOf(fileId));
        if (!s.Ok()) {
            result_ = static_cast<short>(s.status);
            s.Report();
            return false;
        }
        // Release hands the open handle out of the table, so it outlives this local and is closed
        // only by CloseTableHdr or CloseTableDtl.
        handle = static_cast<short>(table.Release());
        needToClose = true;
    }
    savedKey = Borrowed(fileId, handle).Key();
    savedSecond = -1;  // never changed here
    return true;
}

// Both ids must be set. A header opened before the detail file fails is closed again, so no
// half-open pair remains.
bool BwOIHeader::Init()
{
    if (!IsHdrFileId(hdrFileId_) || !IsDtlFileId(dtlFileId_))
        return false;
    if (!OpenOne(hdrFileId_, hdrHandle_, needToCloseHdr_, oldHdrKey_, oldHdrSecond_))
        return false;
    if (!OpenOne(dtlFileId_, dtlHandle_, needToCloseDtl_, oldDtlKey_, oldDtlSecond_)) {
        CloseTableHdr();
        return false;
    }
    Borrowed(hdrFileId_, hdrHandle_).SetKey(GetTypeDateKey(hdrFileId_));
    return true;
}

// Locks taken by locked reads are released before the handle is handed over to be closed. A
// caller's handle keeps its locks here.
void BwOIHeader::CloseTableHdr()
{
    if (hdrHandle_ == m_iINVALID_FILE_HDL)
        return;
    bwps::Table table = Borrowed(hdrFileId_, hdrHandle_);
    table.SetKey(oldHdrKey_);
    if (needToCloseHdr_) {
        table.UnlockAll();
        table.Adopt(FileOf(hdrFileId_), table.Handle());  // closed as it goes
        hdrHandle_ = m_iINVALID_FILE_HDL;
        needToCloseHdr_ = false;
    }
    hdrLocked_ = false;
}

void BwOIHeader::CloseTableDtl()
{
    if (dtlHandle_ == m_iINVALID_FILE_HDL)
        return;
    bwps::Table table = Borrowed(dtlFileId_, dtlHandle_);
    table.SetKey(oldDtlKey_);
    if (needToCloseDtl_) {
        table.Adopt(FileOf(dtlFileId_), table.Handle());  // closed as it goes
        dtlHandle_ = m_iINVALID_FILE_HDL;
        needToCloseDtl_ = false;
    }
}

void BwOIHeader::CloseTable(int id)
{
    if (IsHdrFileId(id))
        CloseTableHdr();
    else if (IsDtlFileId(id))
        CloseTableDtl();
}

// ---- The header record ------------------------------------------------------

void BwOIHeader::ReleaseLocks()
{
    // The flag is cleared even when no unlock call was made, so a later Save never unlocks twice.
    if (hdrLocked_ && hdrHandle_ != m_iINVALID_FILE_HDL)
        Borrowed(hdrFileId_, hdrHandle_).UnlockAll();
    hdrLocked_ = false;
}

// Reads a header by customer and invoice, optionally with a wait lock. On success hdr_ is
// replaced. On failure hdr_ keeps its old contents and newHeader_ is set, so the next Save
// inserts. Not found and end of file are not reported, only returned through result_.
bool BwOIHeader::Read(short op, const char* cust, const char* inv, bool lock)
{
    BuildKey(keyBuffer_, cust, inv);
    std::memcpy(hdrKey_, keyBuffer_, sizeof hdrKey_);
    const int fullOp = op + (lock ? B_LOCK_MULTI_WAIT : 0);
    TagOpenInvoiceHdr record;
    std::memset(&record, 0, sizeof record);
    const int status = Borrowed(hdrFileId_, hdrHandle_)
                           .Get(fullOp, keyBuffer_, &record, static_cast<int>(sizeof record))
                           .status;
    result_ = static_cast<short>(status);
    if (status == 0) {
        hdr_ = record;
        if (lock)
            hdrLocked_ = true;
        return true;
    }
    ReportUnlessNotFound(status, op, hdrFileId_);
    hdrLocked_ = false;
    newHeader_ = true;
    return false;
}

bool BwOIHeader::HdrExists(const char* cust, const char* inv, bool lock)
{
    if (!Read(B_GET_EQUAL, cust, inv, lock))
        return false;
    // Only a header actually read is marked as existing, which makes the next Save an update.
    newHeader_ = false;
    return true;
}

bool BwOIHeader::HdrExists(const TagOpenInvoice& d, bool lock)
{
    // 12-byte zeroed buffers give each 11-byte field the terminator that BuildKey's strncpy needs.
    char cust[12] = {}, inv[12] = {};
    std::memcpy(cust, d.Customer, 11);
    std::memcpy(inv, d.Invoice, 11);
    return HdrExists(cust, inv, lock);
}

// The framework's amount correction on a field of the packed record.
static void CorrectAmount(void* field)
{
    double value;
    // The value is copied out and back through memcpy because the field in the packed record may
    // not be aligned for a double.
    std::memcpy(&value, field, sizeof value);
    FxIsZeroAmount(&value);
    std::memcpy(field, &value, sizeof value);
}

void BwOIHeader::DoDataCorrections()
{
    CorrectAmount(&hdr_.Balance);
    CorrectAmount(&hdr_.DiscountAvailable);
    CorrectAmount(&hdr_.DiscountTotal);
    CorrectAmount(&hdr_.ChargesTotal);
    CorrectAmount(&hdr_.BalanceLessDiscount);
    CorrectAmount(&hdr_.PaymentsTotal);
    CorrectAmount(&hdr_.MemoTotal);
}

// Inserts or updates hdr_ depending on whether a header was read. The amounts are corrected first.
// The key is 22 bytes starting at Customer, and it is copied back after the write. Locks are
// released whatever the outcome. Not found and end of file count as success.
bool BwOIHeader::Save()
{
    DoDataCorrections();
    const int op = newHeader_ ? B_INSERT : B_UPDATE;
    BuildKey(keyBuffer_, nullptr, nullptr);
    std::memcpy(keyBuffer_, hdr_.Customer, 22);
    TagOpenInvoiceHdr record = hdr_;
    bwps::KeyBuffer key;
    std::memcpy(key.bytes, keyBuffer_, sizeof keyBuffer_);
    const int status = Borrowed(hdrFileId_, hdrHandle_)
                           .Write(op, &record, static_cast<int>(sizeof record), &key)
                           .status;
    std::memcpy(keyBuffer_, key.bytes, sizeof keyBuffer_);
    result_ = static_cast<short>(status);
    ReleaseLocks();
    if (status == 0 || status == B_END_OF_FILE || status == B_KEY_NOT_FOUND) {
        newHeader_ = false;
        return true;
    }
    bwps::Status{status, op, FileOf(hdrFileId_)}.Report();
    return false;
}

// Deletes the header record current on the handle, which is the one the last Read positioned. On
// failure the locks stay held.
bool BwOIHeader::Delete()
{
    const int status = Borrowed(hdrFileId_, hdrHandle_).Delete().status;
    result_ = static_cast<short>(status);
    if (status == 0 || status == B_END_OF_FILE || status == B_KEY_NOT_FOUND) {
        ReleaseLocks();
        newHeader_ = true;
        infoChanged_ = false;
        return true;
    }
    bwps::Status{status, B_DELETE, FileOf(hdrFileId_)}.Report();
    return false;
}

// Unlike InitializeData, this also resets the flags, so the next Save inserts.
void BwOIHeader::InitNewHdr()
{
    newHeader_ = true;
    infoChanged_ = false;
    std::memset(&hdr_, 0, sizeof hdr_);
}

void BwOIHeader::InitializeData()
{
    std::memset(&hdr_, 0, sizeof hdr_);
}
void BwOIHeader::GetData(TagOpenInvoiceHdr& out) const
{
    out = hdr_;
}
void BwOIHeader::SetData(const TagOpenInvoiceHdr& in)
{
    hdr_ = in;
}
TagOpenInvoiceHdr* BwOIHeader::GetDataPtr()
{
    return &hdr_;
}
bool BwOIHeader::IsNewHeader() const
{
    return newHeader_;
}
short BwOIHeader::GetResult() const
{
    return result_;
}
short BwOIHeader::GetResultError() const
{
    // A failure that left no status still yields a non-zero error, so callers never return 0 for a
    // refused step.
    return result_ == 0 ? static_cast<short>(B_KEY_NOT_FOUND) : result_;
}
void BwOIHeader::SetResult(short status)
{
    result_ = status;
}
int BwOIHeader::GetHdrFileId() const
{
    return hdrFileId_;
}
int BwOIHeader::GetDtlFileId() const
{
    return dtlFileId_;
}

bool BwOIHeader::SetHdrFileId(int id)
{
    if (!IsHdrFileId(id))
        return false;
    hdrFileId_ = id;
    return true;
}

bool BwOIHeader::SetDtlFileId(int id)
{
    if (!IsDtlFileId(id))
        return false;
    dtlFileId_ = id;
    return true;
}

void BwOIHeader::SetHdrHdl(short handle)
{
    hdrHandle_ = handle;
}
void BwOIHeader::SetDtlHdl(short handle)
{
    dtlHandle_ = handle;
}
short BwOIHeader::GetHdrHdl() const
{
    return hdrHandle_;
}
short BwOIHeader::GetDtlHdl() const
{
    return dtlHandle_;
}
bool BwOIHeader::GetNeedToCloseHdr() const
{
    return needToCloseHdr_;
}
bool BwOIHeader::GetNeedToCloseDtl() const
{
    return needToCloseDtl_;
}
void BwOIHeader::SetNeedToCloseHdr(bool v)
{
    needToCloseHdr_ = v;
}
void BwOIHeader::SetNeedToCloseDtl(bool v)
{
    needToCloseDtl_ = v;
}

bool BwOIHeader::GetNeedToClose(int id) const
{
    if (IsHdrFileId(id))
        return needToCloseHdr_;
    if (IsDtlFileId(id))
        return needToCloseDtl_;
    return false;
}

void BwOIHeader::SetNeedToClose(int id, bool v)
{
    if (IsHdrFileId(id))
        needToCloseHdr_ = v;
    else if (IsDtlFileId(id))
        needToCloseDtl_ = v;
}

// 0 for an id that is neither this object's header file nor its detail file.
int BwOIHeader::GetOldKey(int id) const
{
    if (id == hdrFileId_)
        return oldHdrKey_;
    if (id == dtlFileId_)
        return oldDtlKey_;
    return 0;
}

// ---- Copying from a detail --------------------------------------------------

void BwOIHeader::InitializeFromDtl(const TagOpenInvoice& d)
{
    std::memcpy(hdr_.Customer, d.Customer, 11);
    std::memcpy(hdr_.Invoice, d.Invoice, 11);
}

void BwOIHeader::SetTypesFromDtl(const TagOpenInvoice& d)
{
    hdr_.Precedence = d.Precedence;
    hdr_.Type2 = d.Type2;
    hdr_.Type = d.Type;
}

// Copying Id into MainId makes this detail the header's main detail, the one whose removal forces
// a new choice.
void BwOIHeader::CopyButTypeFromDtl(const TagOpenInvoice& d)
{
    std::memcpy(hdr_.JournalText, d.JournalText, 11);
    std::memcpy(hdr_.Reference, d.Reference, 11);
    hdr_.StatusCode = d.StatusCode;
    hdr_.MainId = d.Id;
    hdr_.PostingPeriod = d.PostingPeriod;
    hdr_.DueDate = d.DueDate;
    hdr_.DiscountDate = d.DiscountDate;
    hdr_.Date = d.Date;
    hdr_.DiscountAvailable = d.DiscountAvailable;
}

void BwOIHeader::CopyFromDtl(const TagOpenInvoice& d)
{
    SetTypesFromDtl(d);
    CopyButTypeFromDtl(d);
}

// Takes every identifying and descriptive field from the detail. The totals are left alone.
void BwOIHeader::CopyInfoFromDtl(const TagOpenInvoice& d)
{
    InitializeFromDtl(d);
    CopyFromDtl(d);
}

bool BwOIHeader::IsMainDtl(const TagOpenInvoice& d) const
{
    return d.Id == hdr_.MainId;
}

// A lower precedence character outranks a higher one, and equal ranks are decided by the earlier
// date. For example, a detail of '1' against a header of '2' gives GT; at equal precedence, a
// detail dated before the header also gives GT.
int BwOIHeader::PrecedenceCompare(const TagOpenInvoice& d) const
{
    const auto dl = static_cast<unsigned char>(d.Precedence);
    const auto hl = static_cast<unsigned char>(hdr_.Precedence);
    if (dl > hl)
        return m_iDTL_PRECEDENCE_LT_HDR;
    if (dl < hl)
        return m_iDTL_PRECEDENCE_GT_HDR;
    if (d.Date > hdr_.Date)
        return m_iDTL_PRECEDENCE_LT_HDR;
    if (d.Date < hdr_.Date)
        return m_iDTL_PRECEDENCE_GT_HDR;
    return m_iDTL_PRECEDENCE_EQ_HDR;
}

// ---- Keeping the header in step --------------------------------------------

bool BwOIHeader::ApplyTotalsFromDtl(const TagOpenInvoice& d, bool reverse)
{
    // Adds a detail to the totals, or takes it out when reverse is set. A memo is 'C' on
    // receivables or 'D' on payables, and 'P' is a payment. Both lower the balance; anything else
    // is a charge and raises it. For example: balance 100, payment 30 with discount 2 gives
    // balance 70 and BalanceLessDiscount 70 minus the whole DiscountTotal.
    const double a = reverse ? -d.Amount : d.Amount;
    const bool memo = (d.Type == 'C' && hdrFileId_ == kReceivablesHdr) ||
                      (d.Type == 'D' && hdrFileId_ == kPayablesHdr);
    bool lowers = false;
    if (memo) {
        hdr_.MemoTotal += a;
        lowers = true;
    } else if (d.Type == 'P') {
        hdr_.PaymentsTotal += a;
        hdr_.DiscountTotal += reverse ? -d.Discount : d.Discount;
        lowers = true;
    } else {
        hdr_.ChargesTotal += a;
    }
    hdr_.Balance += lowers ? -a : a;
    hdr_.BalanceLessDiscount = hdr_.Balance - hdr_.DiscountTotal;
    return true;
}

// Fields that a detail of the same precedence and date refreshes.
static void RefreshSameRank(TagOpenInvoiceHdr& h, const TagOpenInvoice& d)
{
    h.PostingPeriod = d.PostingPeriod;
    h.DueDate = d.DueDate;
    h.DiscountDate = d.DiscountDate;
    h.DiscountAvailable = d.DiscountAvailable;
}

// Brings a newly inserted detail into its header under a locked read. A detail that outranks the
// header becomes its main detail. One of equal rank refreshes the dates and the discount
// available. A lower-ranked one changes only the totals. A missing header is started from the
// detail.
bool BwOIHeader::UpdateDtlInsertion(const TagOpenInvoice& d)
{
    if (!AmountsUsable(d))
        return false;
    if (HdrExists(d, true)) {
        const int rank = PrecedenceCompare(d);
        if (rank == m_iDTL_PRECEDENCE_GT_HDR) {
            CopyInfoFromDtl(d);
            infoChanged_ = true;
        } else if (rank == m_iDTL_PRECEDENCE_EQ_HDR) {
            RefreshSameRank(hdr_, d);
        }
    } else {
        // A header that could not be read (in use, damaged) is never
        // replaced by a new one: that would lose its totals.
        if (result_ != B_KEY_NOT_FOUND && result_ != B_END_OF_FILE)
            return false;
        std::memset(&hdr_, 0, sizeof hdr_);
        CopyInfoFromDtl(d);
    }
    ApplyTotalsFromDtl(d, false);
    return Save();
}

// Keeps the detail as it is before a change, so UpdateDtlModification can take out its old
// amounts. With reread, the stored detail is fetched by identifier on the handle, which is then
// put back where it was. When a header is loaded, a detail of another header is refused.
bool BwOIHeader::SaveDtlBeforeModification(const TagOpenInvoice& d, bool reread)
{
    TagOpenInvoice kept = d;
    if (reread) {
        bwps::Table details = Borrowed(dtlFileId_, dtlHandle_);
        const Place place = Remember(details);
        details.SetKey(GetInvKey(dtlFileId_));
        bwps::KeyBuffer keyBuffer;
        std::memcpy(keyBuffer.bytes, &d.Id, 4);
        std::memset(&kept, 0, sizeof kept);
        const int status =
            details.Get(B_GET_EQUAL, keyBuffer.bytes, &kept, static_cast<int>(sizeof kept)).status;
        Restore(details, place);
        result_ = static_cast<short>(status);
        if (status != 0) {
            ReportUnlessNotFound(status, B_GET_EQUAL, dtlFileId_);
            return false;
        }
        if (IsValidTranStruct(hdr_) && !IsDtlFromThisHdr(kept, hdr_))
            return false;
    }
    savedDtl_ = kept;
    ++savedDtlCount_;
    return true;
}

// Applies a changed detail against the header of its saved before-image. An unchanged detail only
// releases the lock. When customer and invoice are unchanged, the old amounts are reversed and the
// new ones applied.
bool BwOIHeader::UpdateDtlModification(const TagOpenInvoice& d)
{
    if (!AmountsUsable(d))
        return false;
    if (!HdrExists(savedDtl_, true))
        return false;
    if (savedDtlCount_ > 0)
        --savedDtlCount_;
    if (std::memcmp(&savedDtl_, &d, sizeof d) == 0) {
        ReleaseLocks();
        return true;
    }
    if (IsDtlFromThisHdr(d, hdr_)) {
        const int rank = PrecedenceCompare(d);
        if (rank == m_iDTL_PRECEDENCE_GT_HDR) {
            CopyInfoFromDtl(d);
            infoChanged_ = true;
        } else if (rank == m_iDTL_PRECEDENCE_EQ_HDR) {
            RefreshSameRank(hdr_, d);
        }
        if (!ApplyTotalsFromDtl(savedDtl_, true) || !ApplyTotalsFromDtl(d, false))
            return false;
        return Save();
    }
    // The customer or invoice changed: the detail leaves its old header, then joins its new one,
    // with each header saved separately.
    const TagOpenInvoice saved = savedDtl_;
    if (!UpdateDtlDeletion(saved, false))
        return false;
    return UpdateDtlInsertion(d);
}

// Removes a detail from its header. When it was the main detail, the first remaining detail in key
// order takes over. skipFirst passes over one detail, for when the deleted one is still in the
// file. With no detail left, the header itself is deleted without reversing totals.
bool BwOIHeader::UpdateDtlDeletion(const TagOpenInvoice& d, bool skipFirst)
{
    if (!HdrExists(d, true))
        return false;
    if (IsMainDtl(d)) {
        TagOpenInvoice found;
        if (!GetMainDtl(found, skipFirst))
            return Delete();
        CopyInfoFromDtl(found);
        infoChanged_ = true;
    }
    ApplyTotalsFromDtl(d, true);
    return Save();
}

// Finds the first detail at or after the header's customer and invoice in key 0 order. The
// handle's position is put back afterwards. True only if that detail belongs to this header.
bool BwOIHeader::GetMainDtl(TagOpenInvoice& out, bool skipFirst)
{
    bwps::Table details = Borrowed(dtlFileId_, dtlHandle_);
    const Place place = Remember(details);
    details.SetKey(0);
    bwps::KeyBuffer keyBuffer;
    std::memcpy(keyBuffer.bytes, hdr_.Customer, 22);
    std::memset(&out, 0, sizeof out);
    int status = details.Get(B_GET_GE, keyBuffer.bytes, &out, static_cast<int>(sizeof out)).status;
    if (status == 0 && skipFirst)
        status =
            details.Get(B_GET_NEXT, keyBuffer.bytes, &out, static_cast<int>(sizeof out)).status;
    Restore(details, place);
    if (status == 0)
        return IsDtlFromThisHdr(out, hdr_);
    ReportUnlessNotFound(status, B_GET_GE, dtlFileId_);
    return false;
}

// Rebuild step: the first detail after InitNewHdr supplies the header's information, and later
// ones only add their amounts because infoChanged_ is then set.
bool BwOIHeader::CreateNewFromExistingDtl(const TagOpenInvoice& d)
{
    if (!infoChanged_ && newHeader_) {
        std::memset(&hdr_, 0, sizeof hdr_);
        CopyInfoFromDtl(d);
        infoChanged_ = true;
        newHeader_ = true;
    }
    return ApplyTotalsFromDtl(d, false);
}

// Rebuild step that also weighs each later detail's type and date. A zeroed header is read again
// when it is not new, or started from the detail when it is. After that, only details that did not
// fill the header go through ApplyDtlModification.
bool BwOIHeader::CreateNewFromExistingDtlEx(const TagOpenInvoice& d)
{
    if (!IsValidTranStruct(hdr_)) {
        if (!newHeader_ && !HdrExists(d, true)) {
            if (result_ != B_KEY_NOT_FOUND && result_ != B_END_OF_FILE)
                return false;
            newHeader_ = true;
        }
        if (newHeader_) {
            std::memset(&hdr_, 0, sizeof hdr_);
            CopyInfoFromDtl(d);
            infoChanged_ = true;
        }
    }
    if (!infoChanged_ && !ApplyDtlModification(d))
        return false;
    return ApplyTotalsFromDtl(d, false);
}

// infoChanged_ is set before the tests. A detail of the same type and earlier date supplies all
// but the type. An invoice ('I') detail takes over the types as well when the header's type is a
// memo side or is none of 'C', 'D' and 'I'.
bool BwOIHeader::ApplyDtlModification(const TagOpenInvoice& d)
{
    if (!IsDtlFromThisHdr(d, hdr_))
        return false;
    infoChanged_ = true;
    if (d.Type == hdr_.Type && d.Date < hdr_.Date) {
        CopyButTypeFromDtl(d);
        return true;
    }
    const char t = hdr_.Type;
    if ((t == 'C' && hdrFileId_ == kPayablesHdr && d.Type == 'I') ||
        (t == 'D' && hdrFileId_ == kReceivablesHdr && d.Type == 'I') ||
        (t != 'C' && t != 'D' && t != 'I' && d.Type == 'I'))
        CopyFromDtl(d);
    return true;
}

// ---- Rebuilding -------------------------------------------------------------

bool BwOIHeader::CompressFromExistingDtl(const char* custFrom, const char* invFrom,
                                         const char* custTo, const char* invTo, CProgress* progress)
{
    return Compress(custFrom, invFrom, custTo, invTo, progress, false);
}

bool BwOIHeader::CompressDtl(const char* custFrom, const char* invFrom, const char* custTo,
                             const char* invTo, CProgress* progress)
{
    return Compress(custFrom, invFrom, custTo, invTo, progress, true);
}

// Rebuilds headers from details in key 0 order within the range. Each change of customer or
// invoice saves the header gathered so far and starts a new one. For example, details A/1, A/1,
// A/2 give A/1 from two details, saved when A/2 arrives, and A/2, saved after the loop. The
// handle's key is put back on every exit.
bool BwOIHeader::Compress(const char* custFrom, const char* invFrom, const char* custTo,
                          const char* invTo, CProgress* progress, bool ex)
{
    // Absent limits become eleven 0xFF bytes, the highest key, so the walk runs to the end of the
    // file. Given limits are copied zero-padded.
    char endCust[12], endInv[12];
    std::memset(endCust, 0xFF, 11);
    std::memset(endInv, 0xFF, 11);
    endCust[11] = endInv[11] = 0;
    if (custTo != nullptr) {
        std::memset(endCust, 0, sizeof endCust);
        std::strncpy(endCust, custTo, 11);
    }
    if (invTo != nullptr) {
        std::memset(endInv, 0, sizeof endInv);
        std::strncpy(endInv, invTo, 11);
    }
    bwps::Table details = Borrowed(dtlFileId_, dtlHandle_);
    const int savedKey = details.Key();
    details.SetKey(0);

    char keyBuffer[256];
    BuildKey(keyBuffer, custFrom, invFrom);
    TagOpenInvoice d;
    std::memset(&d, 0, sizeof d);
    int status = details.Get(B_GET_GE, keyBuffer, &d, static_cast<int>(sizeof d)).status;
    result_ = static_cast<short>(status);
    // No detail at or after the start means nothing to rebuild, which counts as success.
    if (status == B_END_OF_FILE || status == B_KEY_NOT_FOUND) {
        details.SetKey(savedKey);
        return true;
    }
    if (status != 0) {
        bwps::Status{status, B_GET_GE, FileOf(dtlFileId_)}.Report();
        details.SetKey(savedKey);
        return false;
    }
    bool ok = true;
    bool first = true;
    TagOpenInvoice previous;
    std::memset(&previous, 0, sizeof previous);
    while (status == 0 && IsInRange(endCust, endInv, d)) {
        if (progress != nullptr)
            progress->Step();
        if (first || !SameText(d.Customer, previous.Customer, 11) ||
            !SameText(d.Invoice, previous.Invoice, 11)) {
            if (!first && !Save()) {
                ok = false;
                break;
            }
            InitNewHdr();
            first = false;
        }
        if (!(ex ? CreateNewFromExistingDtlEx(d) : CreateNewFromExistingDtl(d))) {
            ok = false;
            break;
        }
        previous = d;
        status = details.Get(B_GET_NEXT, keyBuffer, &d, static_cast<int>(sizeof d)).status;
        // Running off the file is the normal end, so the status is cleared to let the last header
        // be saved.
        if (status == B_END_OF_FILE || status == B_KEY_NOT_FOUND) {
            status = 0;
            break;
        }
        // Any other read error is reported. The loop then ends because the status is non-zero, and
        // ok being false skips the final save.
        if (status != 0) {
            bwps::Status{status, B_GET_NEXT, FileOf(dtlFileId_)}.Report();
            result_ = static_cast<short>(status);
            ok = false;
        }
    }
    // first still being true means no detail was gathered, so there is no header to save.
    if (ok && status == 0 && !first && !Save())
        ok = false;
    details.SetKey(savedKey);
    return ok;
}
