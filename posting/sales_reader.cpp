// The sale being posted: its header and, one at a time, its lines in the
// order kind, category, item code through a small sorted index of record
// positions.

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "bwps/ledger.h"
#include "bwps/messages.h"
#include "posting/posting_internal.h"

namespace {

// The journal of a sale's ledger transaction when none is given.
const char* DefaultJournal()
{
    return bwps::records::DefaultOf(bwps::FileNo::LedgerHeader, offsetof(TagGLHeader, JournalCode));
}

}  // namespace

using namespace bwps;
using namespace bwps::posting;

CBaseGLSales::CBaseGLSales()
    : header_{},
      detail_{},
      index_(nullptr),
      customer_{},
      journal_{},
      count_(0),
      current_(0),
      indexAllocated_(0),
      handle_(0)
{
    bwps::text::Put(journal_, DefaultJournal());
}

CBaseGLSales::~CBaseGLSales()
{
    FreeIndex();
}

CBaseGLSales::CBaseGLSales(const CBaseGLSales& other) : CBaseGLSales()
{
    *this = other;
}

// A copy holds an index of its own: the entries are copied, never shared.
CBaseGLSales& CBaseGLSales::operator=(const CBaseGLSales& other)
{
    // Returns early on self-assignment: otherwise FreeIndex would release the very index this copy
    // is about to duplicate.
    if (this == &other)
        return *this;
    // Releases only an index this object allocated itself. Afterwards index_ is null, so if the
    // source has no index this copy keeps the source's count_ but GetFirst and GetNext return
    // false until InitDtlIndex is called.
    FreeIndex();
    header_ = other.header_;
    detail_ = other.detail_;
    std::memcpy(customer_, other.customer_, sizeof customer_);
    std::memcpy(journal_, other.journal_, sizeof journal_);
    count_ = other.count_;
    current_ = other.current_;
    handle_ = other.handle_;
    if (other.indexAllocated_ && other.index_ != nullptr) {
        // Sized count_ + 1 entries, the same size AllocCount uses, so the whole source array is
        // copied entry by entry.
        index_ = static_cast<TagSalesIndexEntry*>(FxAlloc(count_ + 1, sizeof(TagSalesIndexEntry)));
        if (index_ != nullptr) {
            std::memcpy(index_, other.index_, sizeof(TagSalesIndexEntry) * (count_ + 1));
            indexAllocated_ = 1;
        } else {
            // With no index to read from, the count is zeroed so the copy offers no lines.
            count_ = 0;
        }
    }
    return *this;
}

void CBaseGLSales::FreeIndex()
{
    if (indexAllocated_ && index_ != nullptr)
        FxFree(index_);
    index_ = nullptr;
    indexAllocated_ = 0;
}

void CBaseGLSales::SetHeader(const TagSalesHdr* header)
{
    // A null header leaves the current header in place.
    if (header != nullptr)
        header_ = *header;
}

void CBaseGLSales::SetJrnl(const char* code)
{
    // The whole buffer is cleared first so a shorter code leaves no bytes of the previous one
    // behind.
    std::memset(journal_, 0, sizeof journal_);
    if (code == nullptr)
        bwps::text::Put(journal_, DefaultJournal());
    else
        bwps::text::Put(journal_, FieldText(code, 6));
}

bool CBaseGLSales::InitDtlIndex(short dtlHandle)
{
    // Records the detail file handle, then rebuilds the index for the current header.
    handle_ = static_cast<uint16_t>(dtlHandle);
    return InitDtlIndex();
}

bool CBaseGLSales::InitDtlIndex()
{
    FreeIndex();
    // The counting pass must run first because AllocCount sizes the array from count_; if counting
    // fails, nothing is allocated.
    return CountDetail() && AllocCount();
}

bool CBaseGLSales::CountDetail()
{
    count_ = 0;
    // Without a handle there is no file to read, so the sale counts as having no lines.
    if (handle_ == 0)
        return false;
    Table lines;
    lines.Borrow(FileNo::SalesDetail, handle_);
    KeyBuffer key;
    std::memcpy(key.bytes, header_.InvoiceNo, sizeof header_.InvoiceNo);
    TagSalesDetail line;
    // B_GET_GE finds the first line whose key is at or after the invoice number; the loop ends at
    // the first line of another invoice.
    Status s = lines.Get(B_GET_GE, key, line);
    while (s.Ok() && FieldText(line.InvoiceNo, 11) == FieldText(header_.InvoiceNo, 11)) {
        ++count_;
        s = lines.Get(B_GET_NEXT, key, line);
    }
    // Reaching the end of the file is a normal finish; any other status fails the count.
    return s.Ok() || s.Is(B_END_OF_FILE);
}

bool CBaseGLSales::AllocCount()
{
    FreeIndex();
    if (handle_ == 0)
        return false;
    index_ = static_cast<TagSalesIndexEntry*>(FxAlloc(count_ + 1, sizeof(TagSalesIndexEntry)));
    if (index_ == nullptr)
        return false;
    indexAllocated_ = 1;
    Table lines;
    lines.Borrow(FileNo::SalesDetail, handle_);
    KeyBuffer key;
    std::memcpy(key.bytes, header_.InvoiceNo, sizeof header_.InvoiceNo);
    TagSalesDetail line;
    int32_t filled = 0;
    Status s = lines.Get(B_GET_GE, key, line);
    // Stops at count_ so lines added between the two passes cannot write past the array.
    while (s.Ok() && filled < count_ &&
           FieldText(line.InvoiceNo, 11) == FieldText(header_.InvoiceNo, 11)) {
        TagSalesIndexEntry& entry = index_[filled];
        entry.Kind = line.Kind;
        std::memcpy(entry.Category, line.Category, sizeof entry.Category);
        std::memcpy(entry.ItemCode, line.ItemCode, sizeof entry.ItemCode);
        uint32_t position = 0;
        // The record position of the current line, later passed to ReadDirect to fetch the line
        // without a key search.
        if (!lines.Position(position).Ok())
            return false;
        entry.Position = position;
        ++filled;
        s = lines.Get(B_GET_NEXT, key, line);
    }
    if (!s.Ok() && !s.Is(B_END_OF_FILE))
        return false;
    // Lines of the sale added after the count are not posted in this run;
    // lines removed since are not looked for.
    count_ = filled;
    // stable_sort keeps file order among entries whose first 22 bytes are equal.
    std::stable_sort(index_, index_ + filled,
                     [](const TagSalesIndexEntry& a, const TagSalesIndexEntry& b) {
                         return std::memcmp(&a, &b, 22) < 0;
                     });
    current_ = 0;
    return true;
}

bool CBaseGLSales::ReadEntry()
{
    Table lines;
    lines.Borrow(FileNo::SalesDetail, handle_);
    KeyBuffer key;
    // Fetches the line by the position stored in the index, not by key. Callers keep current_
    // below count_.
    Status s = ReadDirect(lines, index_[current_].Position, detail_);
    if (!s.Ok()) {
        ReportRecordManagerError(s.status, 1, B_GET_DIRECT, No(FileNo::SalesDetail), 0);
        return false;
    }
    return true;
}

bool CBaseGLSales::GetFirst()
{
    if (count_ < 1 || index_ == nullptr || handle_ == 0)
        return false;
    current_ = 0;
    return ReadEntry();
}

bool CBaseGLSales::GetNext()
{
    if (index_ == nullptr || handle_ == 0)
        return false;
    // Once current_ reaches count_, this and every later call return false until GetFirst restarts
    // at 0.
    current_ += 1;
    if (current_ >= count_)
        return false;
    return ReadEntry();
}
