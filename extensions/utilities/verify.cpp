// Verification of the transaction files: headers that lost their lines and
// lines that lost their header, in the assembly and ledger pairs (kept with
// deleted-transaction markers) and in the layaway, quote and invoice files
// (whose headers carry the total of their lines).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <recman.h>

#include <bwps/message_names.h>
#include "bwps/accounts.h"
#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/products.h"
#include "bwps/record_pages.h"
#include "bwps/records/accounts.h"
#include "bwps/records/assemblies.h"
#include "bwps/records/ledger.h"
#include "bwps/records/sales.h"
#include "bwps/stations.h"
#include "bwps/status_windows.h"
#include "bwps/stored_text.h"
#include "bwps/table.h"
#include "extensions/utilities/utilities.h"
#include "extensions/utilities/verify_records.h"
#include "fx.h"

namespace {

using bwps::FileNo;
using bwps::No;

// Text lists of the lines written for a deleted header and its lines.
constexpr int kAssemblyFormats = 381;
// Text list number for the ledger pair's header and line formats, used by kLedgerPair.
constexpr int kLedgerFormats = 174;
// Open mode that VerifyAskedDocuments passes to Table::Open for both the header file and the line
// file of a layaway or quote check.
constexpr int kModeVerify = 0x400;
// A pair header whose description (assembly) or Reference (ledger) starts with these seven letters
// counts as a placeholder. The prefix is enough, so "DELETED 12" matches too. The header pass
// skips such a header, and the line pass treats it like a missing header.
constexpr const char* kDeleted = "DELETED";

// A null flag pointer means the run can never be stopped. Otherwise any nonzero value set by Poll
// or by the caller stops the passes.
bool Stopped(const int32_t* interrupted)
{
    return interrupted != nullptr && *interrupted != 0;
}

// Polls only while the flag is still zero, so once a key press sets it, it stays set. Nothing is
// polled when the pointer is null.
void Poll(UtilityRunContext* context, int32_t* interrupted)
{
    if (interrupted != nullptr && *interrupted == 0)
        *interrupted = PollInterruptKey(context, 0);
}

}  // namespace

void RecordCount::Step(const char* label)
{
    ++done_;
    const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    if (done_ > 1 && done_ < total_ && now - shownAt_ < 200)
        return;
    shownAt_ = now;
    const std::string text = std::string(label != nullptr && label[0] != '\0' ? label : "Record") +
                             ": " + std::to_string(done_) + " of " + std::to_string(total_);
    AddStatusLine(1, 0, text.c_str());
}

namespace {

void ShowFile(int fileNumber)
{
    AddStatusLine(0, 0, CheckEntryDescription(fileNumber));
}

// Every read, write or delete failure in the verify passes goes through this one error window call
// with the same fixed first two arguments.
void DatabaseError(int status, int operation, int fileNumber)
{
    ShowDatabaseErrorWindow(6, 3, status, operation, fileNumber, nullptr);
}

// One line to the list (when open) and to the message log.
void Report(bool listOpen, const char* format, const char* number)
{
    // snprintf cuts the finished line to 159 characters. The format must take exactly one %s for
    // the number.
    char line[160];
    std::snprintf(line, sizeof line, format, number);
    if (listOpen)
        WriteAuditLine(line);
    WriteMessageLogLine(line, 1, 1);
}

// Lines of these three types are left out of both the sum and the count compared with a header
// total, in CheckByDetailFile and in CheckInvoiceTotals.
bool IsUncounted(char type)
{
    return type == 'D' || type == 'M' || type == 'K';
}

// ---- Marker pairs

// The line formats of a pair: the first for headers, the second for lines.
struct Formats {
    // Up to eight format strings, as FxTextListLoad filled them. Index 0 is the header line and
    // index 1 is the detail line.
    char* lines[8] = {};
    bool loaded = false;
    // The width and count the loader reports are not kept. Only a zero return marks the list as
    // loaded.
    explicit Formats(int list)
    {
        int width = 0, count = 0;
        loaded = FxTextListLoad(list, lines, &width, &count, 8) == 0;
    }
    // Frees the list only when it was loaded, so a failed load is never freed.
    ~Formats()
    {
        if (loaded)
            FxTextListFree(lines);
    }
    // Falls back unless the list loaded with a first entry and, for any index but 0, a second one.
    // For example, a list holding only the header line gives the text from the list for At(0, ...)
    // and the fallback for At(1, ...).
    const char* At(int i, const char* fallback) const
    {
        return loaded && lines[0] != nullptr && (i == 0 || lines[1] != nullptr) &&
                       lines[i] != nullptr
                   ? lines[i]
                   : fallback;
    }
};

// Writes to the message log only; the pair checks keep no audit list. The line is cut to 199
// characters.
void LogFormatted(const char* format, const std::string& number)
{
    char line[200];
    std::snprintf(line, sizeof line, format, number.c_str());
    WriteMessageLogLine(line, 1, 1);
}

// What differs between the two pairs.
struct PairKind {
    // The header file and line file of the pair, checked against each other.
    FileNo header, detail;
    // Text list number handed to Formats for the log line formats.
    int formats;
    const char* headerFallback;
    const char* detailFallback;
    // Record sizes from the record structs. They size the read buffers, with 16 bytes spare, and
    // give the length of each read.
    int headerSize, detailSize;
    // Ledger records carry their number as two fields: 7 characters, then 11 characters at offset
    // 7. Assembly records carry one 11-character number at offset 0.
    bool ledger;
};

// Assembly pair: formats from kAssemblyFormats, with English fallbacks when the list cannot be
// read.
const PairKind kAssemblyPair{FileNo::AssemblyHeader,
                             FileNo::AssemblyDetail,
                             kAssemblyFormats,
                             "Assembly #%s was deleted",
                             "Detail Record for Assembly #%s was deleted",
                             static_cast<int>(sizeof(TagAssemblyHeader)),
                             static_cast<int>(sizeof(TagAssemblyLine)),
                             false};
// Ledger pair: two-field numbers, and the placeholder test reads the Reference field.
const PairKind kLedgerPair{FileNo::LedgerHeader,
                           FileNo::LedgerDetail,
                           kLedgerFormats,
                           "Transaction #%s was deleted",
                           "Detail Record for Transaction #%s was deleted",
                           static_cast<int>(sizeof(TagGLHeader)),
                           static_cast<int>(sizeof(TagLedgerDetail)),
                           true};

// The number of a record as shown and the status of a header or line search.
std::string PairNumber(const PairKind& k, const uint8_t* record)
{
    // For a ledger record the two fields are joined with a space, as in "ABC1234 00000000017". An
    // assembly record gives its single 11-character field.
    const char* r = reinterpret_cast<const char*>(record);
    if (!k.ledger)
        return bwps::text::FieldText(r, 11);
    return bwps::text::FieldText(r, 7) + " " + bwps::text::FieldText(r + 7, 11);
}

// Only the status matters: 0 means the search keyed by the header's number found a record. The
// record read lands in a local buffer and is dropped. On failure, `block` holds the operation and
// file number used for the error report.
int FindLines(const PairKind& k, uint16_t lines, const uint8_t* header, TagPostingStatus* block)
{
    std::vector<uint8_t> line(static_cast<size_t>(k.detailSize) + 16);
    const char* r = reinterpret_cast<const char*>(header);
    return k.ledger ? FindNextDeletedMarkerByNumber(lines, r, r + 7, line.data(), block)
                    : FindNextDeletedMarker(lines, r, line.data(), block);
}

// Unlike FindLines, the record found is written into the caller's `header` buffer, which
// VerifyPair then hands to IsPlaceholder.
int FindHeader(const PairKind& k, uint16_t headers, const uint8_t* line, uint8_t* header,
               TagPostingStatus* block)
{
    const char* r = reinterpret_cast<const char*>(line);
    return k.ledger ? FindDeletedMarkerByNumber(headers, r, r + 7, header, block)
                    : FindDeletedMarker(headers, r, header, block);
}

// Returns the status of clearing every line under the number of `line`. VerifyPair ends the line
// pass on any nonzero result.
int ClearLines(const PairKind& k, uint16_t lines, const uint8_t* line, TagPostingStatus* block)
{
    const char* r = reinterpret_cast<const char*>(line);
    return k.ledger ? ClearDeletedMarkersByNumber(lines, r, r + 7, block)
                    : ClearDeletedMarkers(lines, r, block);
}

// Ledger headers are tested at their Reference field and assembly headers at byte 26 of the
// record.
bool IsPlaceholder(const PairKind& k, const uint8_t* header)
{
    const char* description =
        reinterpret_cast<const char*>(header) + (k.ledger ? offsetof(TagGLHeader, Reference) : 26);
    return std::strncmp(description, kDeleted, std::strlen(kDeleted)) == 0;
}

// Only a clean "not found" lets a record go.
bool NotFound(int status)
{
    // Any other nonzero status is a real read failure and must stop the pass rather than delete
    // data.
    return status == B_KEY_NOT_FOUND || status == B_END_OF_FILE;
}

// A pass that ended with 0 or end of file ended cleanly. Any other status is reported as a
// get-next failure on `fileNumber` and returned.
int EndOfPass(int status, int fileNumber)
{
    if (status == 0 || status == B_END_OF_FILE)
        return 0;
    DatabaseError(status, B_GET_NEXT, fileNumber);
    return status;
}

// Two passes over a pair. First, each header that is not a placeholder and has no lines is logged
// and deleted. Then each line whose header is missing or a placeholder is logged, all lines of its
// number are cleared, and the walk resumes past that number. Returns 0, or the status that stopped
// a pass.
int VerifyPair(const PairKind& k, UtilityRunContext* context, int32_t* interrupted)
{
    Formats formats(k.formats);
    uint16_t list[FILE_LIST_SLOTS] = {};
    // Both files open through one file list; list[0] and list[1] receive their handles, and
    // CloseFileList closes them at the end, including after an early error.
    int status = OpenFileList(list, No(k.header) | (4 << 8), No(k.detail) | (4 << 8), 0);
    if (status != 0)
        return status;
    OpenMessageLog();
    const uint16_t headers = list[0], lines = list[1];
    // Lent tables use the list's handles and leave closing to CloseFileList.
    bwps::Table headerFile = bwps::Table::Lent(k.header, headers);
    bwps::Table lineFile = bwps::Table::Lent(k.detail, lines);
    std::vector<uint8_t> header(static_cast<size_t>(k.headerSize) + 16);
    std::vector<uint8_t> line(static_cast<size_t>(k.detailSize) + 16);
    // Positioning key shared by the reads of each pass. It is cleared before the line pass starts.
    uint8_t key[256] = {};
    TagPostingStatus block{};

    ShowFile(No(k.header));
    int failed = 0;  // a read that failed otherwise than "not found" stops the pass
    RecordCount headerCount(headerFile.RecordCount());
    // Walks the header file in key order from the first record.
    status = headerFile.Get(B_GET_FIRST, key, header.data(), k.headerSize).status;
    while (status == 0) {
        Poll(context, interrupted);
        if (Stopped(interrupted))
            break;
        const std::string number = PairNumber(k, header.data());
        headerCount.Step(number.c_str());
        // Placeholder headers are left for the line pass, which clears their lines.
        if (!IsPlaceholder(k, header.data())) {
            const int found = FindLines(k, lines, header.data(), &block);
            // A real read failure stops the header pass, since a header must never go on a failed
            // search.
            if (found != 0 && !NotFound(found)) {
                DatabaseError(found, block.Operation, block.FileNumber);
                failed = found;
                break;
            }
            // The header has no lines: it is logged and the current header record is deleted. A
            // failed delete is reported, but the pass goes on.
            if (found != 0) {
                LogFormatted(formats.At(0, k.headerFallback), number);
                const int deleted = headerFile.Delete().status;
                if (deleted != 0)
                    DatabaseError(deleted, B_DELETE, No(k.header));
            }
        }
        status = headerFile.Get(B_GET_NEXT, key, header.data(), k.headerSize).status;
    }
    // A header read failure wins. An interrupted pass counts as 0. Otherwise the last read status
    // decides through EndOfPass.
    status = failed != 0 ? failed : Stopped(interrupted) ? 0 : EndOfPass(status, No(k.header));

    // The line pass runs only after a clean, uninterrupted header pass.
    if (status == 0 && !Stopped(interrupted)) {
        ShowFile(No(k.detail));
        std::memset(key, 0, sizeof key);
        RecordCount lineCount(lineFile.RecordCount());
        int walk = lineFile.Get(B_GET_FIRST, key, line.data(), k.detailSize).status;
        while (walk == 0) {
            Poll(context, interrupted);
            if (Stopped(interrupted))
                break;
            const std::string number = PairNumber(k, line.data());
            lineCount.Step(number.c_str());
            // A line whose header exists and is not a placeholder stays untouched.
            const int found = FindHeader(k, headers, line.data(), header.data(), &block);
            if (found == 0 && !IsPlaceholder(k, header.data())) {
                walk = lineFile.Get(B_GET_NEXT, key, line.data(), k.detailSize).status;
                continue;
            }
            // A real failure while looking up the header ends the pass with that status; walk = -1
            // keeps EndOfPass from reporting it a second time.
            if (found != 0 && !NotFound(found)) {
                DatabaseError(found, block.Operation, block.FileNumber);
                status = found;
                walk = -1;
                break;
            }
            // Reached when the header is missing or is a placeholder. The line is logged once and
            // all lines of that number are cleared together.
            LogFormatted(formats.At(1, k.detailFallback), number);
            const int cleared = ClearLines(k, lines, line.data(), &block);
            if (cleared != 0) {
                // A "not found" from clearing gives status 0, yet it still ends the pass, like any
                // other nonzero result.
                walk = cleared == B_KEY_NOT_FOUND || cleared == B_END_OF_FILE ? 0 : cleared;
                if (walk != 0)
                    DatabaseError(walk, block.Operation, No(k.detail));
                status = walk;
                walk = -1;
                break;
            }
            // Go on after the lines of that number.
            std::memset(key, 0, sizeof key);
            // The key is the line's number: 11 bytes for an assembly, 18 (7 + 11) for a ledger.
            // With that number's lines cleared, the greater-or-equal read lands on the first line
            // of a later number.
            std::memcpy(key, line.data(), k.ledger ? 18 : 11);
            walk = lineFile.Get(B_GET_GE, key, line.data(), k.detailSize).status;
        }
        // EndOfPass judges the walk only when it ended on a read status, not after a break or an
        // interruption.
        if (walk != -1 && !Stopped(interrupted))
            status = EndOfPass(walk, No(k.detail));
    }
    CloseFileList(list);
    CloseMessageLog();
    return status;
}

// ---- Documents

struct DocumentKind {
    // The header file and line file of one kind of document.
    FileNo header, detail;
    int headerSize, detailSize;
    // Offset of the header's total: Total in a layaway, Subtotal in a quote or invoice.
    int totalAt;
    // Offsets, within a line, of the type character tested by IsUncounted and of the double added
    // to the sum.
    int lineTypeAt, amountAt;
    int detailKeyLength;  // number (+ line number)
    // Name of the audit list file opened for this kind.
    const char* listName;
    // Report formats. The %-10s pads the number to ten columns.
    const char* headerLine;
    const char* detailLine;
    // Written to the list only when a run removes nothing.
    const char* allFoundLine;
};

const DocumentKind kLayaways{FileNo::LayawayHeader,
                             FileNo::LayawayDetail,
                             static_cast<int>(sizeof(LayawayRecord)),
                             static_cast<int>(sizeof(LayawayLineRecord)),
                             static_cast<int>(offsetof(LayawayRecord, Total)),
                             static_cast<int>(offsetof(LayawayLineRecord, LineType)),
                             static_cast<int>(offsetof(LayawayLineRecord, Amount)),
                             11,
                             "verlay.txt",
                             "     Layaway #%-10s was deleted ",
                             "  Detail Record for Layaway #%-10s was deleted ",
                             "  All Layaways Found OK. None deleted "};
const DocumentKind kQuotes{FileNo::QuoteHeader,
                           FileNo::QuoteDetail,
                           static_cast<int>(sizeof(TagSalesHdr)),
                           static_cast<int>(sizeof(TagSalesDetail)),
                           static_cast<int>(offsetof(TagSalesHdr, Subtotal)),
                           static_cast<int>(offsetof(TagSalesDetail, Kind)),
                           static_cast<int>(offsetof(TagSalesDetail, LineAmount)),
                           13,
                           "verquote.txt",
                           "     Quote #%-10s was deleted ",
                           "     Detail Record for Quote #%-10s was deleted ",
                           "     All Quotes Found OK. None deleted "};
const DocumentKind kInvoices{FileNo::SalesHeader,
                             FileNo::SalesDetail,
                             static_cast<int>(sizeof(TagSalesHdr)),
                             static_cast<int>(sizeof(TagSalesDetail)),
                             static_cast<int>(offsetof(TagSalesHdr, Subtotal)),
                             static_cast<int>(offsetof(TagSalesDetail, Kind)),
                             static_cast<int>(offsetof(TagSalesDetail, LineAmount)),
                             13,
                             "versale.txt",
                             "     Invoice #%-10s was deleted ",
                             "     Detail Record for Invoice #%-10s was deleted ",
                             "     All Invoices Found OK. None deleted "};

// memcpy reads a double at any byte offset without needing it to be aligned.
double AmountAt(const uint8_t* record, int at)
{
    double value;
    std::memcpy(&value, record + at, sizeof value);
    return value;
}

// Lines of a document read from its own detail file: 1 sound, 0 unsound,
// -1 a line could not be read (reported).
int CheckByDetailFile(const DocumentKind& k, bwps::Table& lines, const uint8_t* header,
                      UtilityRunContext* context, int32_t* interrupted)
{
    // The key starts with the header's 11-byte number.
    uint8_t key[256] = {};
    std::memcpy(key, header, 11);
    // For line keys of 13 bytes, the 2-byte line number is set to INT16_MIN, so the
    // greater-or-equal read starts at the number's lowest line.
    if (k.detailKeyLength > 11) {
        const int16_t first = INT16_MIN;
        std::memcpy(key + 11, &first, sizeof first);
    }
    std::vector<uint8_t> line(static_cast<size_t>(k.detailSize) + 16);
    double sum = 0.0;
    int counted = 0;
    int status = lines.Get(B_GET_GE, key, line.data(), k.detailSize).status;
    // A line belongs to the header while its leading bytes match the header's number plus the byte
    // after it. For number "Q100" five bytes are compared, so a line of "Q1000" stops the walk,
    // because its fifth byte is '0' instead of '\0'.
    while (status == 0 &&
           std::memcmp(line.data(), header,
                       strnlen(reinterpret_cast<const char*>(header), 11) + 1) == 0) {
        Poll(context, interrupted);
        // An interrupted walk returns a partial verdict; the caller checks Stopped before acting
        // on it.
        if (Stopped(interrupted))
            break;
        if (!IsUncounted(static_cast<char>(line[k.lineTypeAt]))) {
            sum += AmountAt(line.data(), k.amountAt);
            ++counted;
        }
        status = lines.Get(B_GET_NEXT, key, line.data(), k.detailSize).status;
    }
    // End of file or a key past the number is a normal end. Any other status means the lines could
    // not be judged.
    if (status != 0 && !NotFound(status)) {
        DatabaseError(status, B_GET_NEXT, No(k.detail));
        return -1;
    }
    double total = AmountAt(header, k.totalAt);
    // With no counted lines, a header is sound only when its total is zero. A total of 12.50 with
    // only D lines gives 0.
    if (counted == 0)
        return FxIsZeroAmount(&total) ? 1 : 0;
    // Otherwise the sum of the counted line amounts must equal the header total, as FxAmountsEqual
    // judges.
    return FxAmountsEqual(sum, total) ? 1 : 0;
}

// An invoice through the invoice detail source: 1 sound, 0 unsound, -1 the
// source could not be opened or a line not read.
int CheckInvoiceTotals(const TagSalesHdr& invoice, UtilityRunContext* context, int32_t* interrupted)
{
    // Voided invoices and layaway invoices not yet completed are always taken as sound.
    if (invoice.Type == SALE_TYPE_VOID)
        return 1;
    if (SaleTypeIs(invoice.Type, SALE_TYPE_LAYAWAY) &&
        (invoice.Flags & SALE_LAYAWAY_COMPLETED) == 0)
        return 1;
    // Both the handle and the descriptor start at -1 before opening, and the source is given the
    // whole invoice header to find its lines.
    InvDetailSource source{};
    source.handle = -1;
    source.fd = -1;
    std::memcpy(source.header, &invoice, sizeof invoice);
    if (!OpenInvDetailSource(&source)) {
        ShowMessage(bwps::msg::kRegisterOpen, 1);
        return -1;
    }
    double sum = 0.0;
    int counted = 0;
    // Lines are matched by number length and bytes, so "A12" does not take the lines of "A123".
    const size_t width = strnlen(invoice.InvoiceNo, sizeof invoice.InvoiceNo);
    // The walk starts at the first line at or after the invoice's number.
    int status = ReadInvDetailSourceAt(&source, B_GET_GE);
    for (; status == 0; status = ReadInvDetailSourceAt(&source, B_GET_NEXT)) {
        TagSalesDetail line;
        std::memcpy(&line, source.line, sizeof line);
        if (strnlen(line.InvoiceNo, sizeof line.InvoiceNo) != width ||
            std::memcmp(line.InvoiceNo, invoice.InvoiceNo, width) != 0)
            break;
        Poll(context, interrupted);
        if (Stopped(interrupted))
            break;
        if (!IsUncounted(line.Kind)) {
            sum += line.LineAmount;
            ++counted;
        }
    }
    // The source's mode is read before closing, so the error report can name the register file or
    // the sales detail file.
    const bool registerFile = source.mode == 1;
    CloseInvDetailSource(&source);
    // A line that cannot be read says nothing about the sale.
    if (status != 0 && !NotFound(status)) {
        DatabaseError(status, B_GET_NEXT,
                      No(registerFile ? FileNo::Registers : FileNo::SalesDetail));
        return -1;
    }
    // With no counted lines, an invoice is unsound only when its subtotal is above 0.001. A
    // subtotal of 0.0005, or a negative one, passes.
    if (counted == 0)
        return invoice.Subtotal > 0.001 ? 0 : 1;
    return FxAmountsEqual(sum, invoice.Subtotal) ? 1 : 0;
}

// The layaway an invoice came from gives its lines back their amounts.
void RepairLayawayInvoice(const TagSalesHdr& invoice, bwps::Table& layawayLines, uint16_t products)
{
    // Invoices with this flag set are left unrepaired.
    if ((invoice.Flags & SALES_LINES_IN_DATA_FILE) != 0)
        return;
    // One candidate layaway line: its product code, its position for a direct read, and whether an
    // invoice line already took it. Packing keeps it at 20 bytes.
    struct __attribute__((packed)) Entry {
        char code[15];
        uint32_t position;
        uint8_t used;
    };
    static_assert(sizeof(Entry) == 20, "layaway line entry");
    std::vector<Entry> entries;
    uint8_t key[256] = {};
    // Layaway lines are looked up by the invoice's CustomerNo field, compared with each line's
    // Number.
    std::memcpy(key, invoice.CustomerNo, sizeof invoice.CustomerNo);
    LayawayLineRecord line{};
    const size_t width = strnlen(invoice.CustomerNo, sizeof invoice.CustomerNo);
    int status = layawayLines.Get(B_GET_GE, key, &line, sizeof line).status;
    while (status == 0 && strnlen(line.Number, sizeof line.Number) == width &&
           std::memcmp(line.Number, invoice.CustomerNo, width) == 0) {
        Entry e{};
        std::memcpy(e.code, line.ProductCode, sizeof e.code);
        uint32_t position = 0;
        // The position is kept so the line can be read again later with a direct read, after the
        // walk has moved on.
        layawayLines.Remember(position);
        e.position = position;
        entries.push_back(e);
        status = layawayLines.Get(B_GET_NEXT, key, &line, sizeof line).status;
    }
    // A real read failure abandons the repair before anything is written.
    if (status != 0 && status != B_END_OF_FILE && status != B_KEY_NOT_FOUND) {
        ReportRecordManagerError(status, 1, B_GET_NEXT, No(FileNo::LayawayDetail), 0);
        return;
    }
    InvDetailSource source{};
    source.handle = -1;
    source.fd = -1;
    std::memcpy(source.header, &invoice, sizeof invoice);
    if (!OpenInvDetailSource(&source)) {
        ShowMessage(bwps::msg::kRegisterOpen, 1);
        return;
    }
    // Register files are written by the point-of-sale program: only lines
    // of the detail file are repaired here.
    if (source.mode != 1) {
        const size_t number = strnlen(invoice.InvoiceNo, sizeof invoice.InvoiceNo);
        for (int s = ReadInvDetailSourceAt(&source, B_GET_GE); s == 0;
             s = ReadInvDetailSourceAt(&source, B_GET_NEXT)) {
            TagSalesDetail l;
            std::memcpy(&l, source.line, sizeof l);
            if (strnlen(l.InvoiceNo, sizeof l.InvoiceNo) != number ||
                std::memcmp(l.InvoiceNo, invoice.InvoiceNo, number) != 0)
                break;
            // A line with no type counts as a product line, both for the test below and for the
            // record written back.
            if (l.Kind == '\0')
                l.Kind = SALE_LINE_PRODUCT;
            double quantity = l.Quantity;
            // Only product lines with zero quantity are repaired. All other lines are skipped.
            if (l.Kind != SALE_LINE_PRODUCT || !FxIsZeroAmount(&quantity))
                continue;
            Entry* match = nullptr;
            // The first unused layaway line with the same code is taken. Marking it used lets two
            // zero lines with one code take two different layaway lines.
            for (Entry& e : entries)
                if (!e.used && std::strncmp(e.code, l.ItemCode, sizeof e.code) == 0) {
                    match = &e;
                    break;
                }
            if (match == nullptr)
                continue;
            LayawayLineRecord from{};
            const uint32_t position = match->position;
            // For a direct read, the position goes in the first four bytes of the record buffer.
            std::memcpy(&from, &position, sizeof position);
            const int read = layawayLines.Get(B_GET_DIRECT, key, &from, sizeof from).status;
            if (read != 0) {
                ReportRecordManagerError(read, 1, B_GET_DIRECT, No(FileNo::LayawayDetail), 0);
                continue;
            }
            // A candidate is marked used only once its direct read succeeded.
            match->used = 1;
            // The line takes its quantity, unit price and amount from the layaway line. UnitValue
            // and Data120 are cleared.
            l.Quantity = from.Quantity;
            l.UnitPrice = from.UnitPrice;
            l.UnitValue = 0.0;
            std::memset(l.Data120, 0, sizeof l.Data120);
            l.LineAmount = from.Amount;
            l.Extended = from.Amount;
            FxIsZeroAmount(&l.Cost);
            // The update goes through the source's own handle, so it rewrites the detail line that
            // ReadInvDetailSourceAt last read.
            bwps::Table detail =
                bwps::Table::Lent(FileNo::SalesDetail, static_cast<uint16_t>(source.handle));
            const int written = detail.Write(B_UPDATE, &l, sizeof l).status;
            if (written != 0)
                ReportRecordManagerError(written, 1, B_UPDATE, No(FileNo::SalesDetail), 0);
            else if (products != 0)
                UpdateProductRecord(products, l.ItemCode, l.Quantity);
        }
    }
    CloseInvDetailSource(&source);
}

void ReleaseLayawayOfInvoice(const TagSalesHdr& invoice, bwps::Table& layaways)
{
    // Only completed layaway invoices hold a layaway to release.
    if (!SaleTypeIs(invoice.Type, SALE_TYPE_LAYAWAY) ||
        (invoice.Flags & SALE_LAYAWAY_COMPLETED) == 0)
        return;
    uint8_t key[256] = {};
    std::memcpy(key, invoice.CustomerNo, sizeof invoice.CustomerNo);
    LayawayRecord layaway{};
    // The layaway header is found by the invoice's CustomerNo. A missing one is silently skipped,
    // and other failures are reported.
    int status = layaways.Get(B_GET_EQUAL, key, &layaway, sizeof layaway).status;
    if (status != 0) {
        if (status != B_KEY_NOT_FOUND)
            ReportRecordManagerError(status, 1, B_GET_EQUAL, No(FileNo::LayawayHeader), 0);
        return;
    }
    // Clearing HeldByInvoice is the only change written to the layaway.
    layaway.HeldByInvoice = 0;
    status = layaways.Write(B_UPDATE, &layaway, sizeof layaway).status;
    if (status != 0)
        ReportRecordManagerError(status, 1, B_UPDATE, No(FileNo::LayawayHeader), 0);
}

// The line pass shared by the three documents: lines whose header is not
// found go; a header that cannot be read stops the pass (reported).
bool DeleteOrphanLines(const DocumentKind& k, bwps::Table& headers, bwps::Table& lines,
                       bool listOpen, UtilityRunContext* context, int32_t* interrupted)
{
    // Becomes true once any line is reported. Callers use it to decide whether the "all found"
    // line is written.
    bool removed = false;
    ShowFile(No(k.detail));
    std::vector<uint8_t> line(static_cast<size_t>(k.detailSize) + 16);
    std::vector<uint8_t> header(static_cast<size_t>(k.headerSize) + 16);
    uint8_t key[256] = {};
    RecordCount count(lines.RecordCount());
    int status = lines.Get(B_GET_FIRST, key, line.data(), k.detailSize).status;
    while (status == 0) {
        Poll(context, interrupted);
        if (Stopped(interrupted))
            break;
        const std::string number =
            bwps::text::FieldText(reinterpret_cast<const char*>(line.data()), 11);
        count.Step(number.c_str());
        // The header is looked up by the first 11 bytes of the line, its number.
        uint8_t headerKey[256] = {};
        std::memcpy(headerKey, line.data(), 11);
        const int found = headers.Get(B_GET_EQUAL, headerKey, header.data(), k.headerSize).status;
        // A real header read failure ends the pass at once, without the end-of-pass report.
        if (found != 0 && !NotFound(found)) {
            DatabaseError(found, B_GET_EQUAL, No(k.header));
            return removed;
        }
        if (found != 0) {
            // The line has no header: the current line record is deleted and reported. A failed
            // delete is reported, but the walk goes on.
            const int deleted = lines.Delete().status;
            if (deleted != 0)
                DatabaseError(deleted, B_DELETE, No(k.detail));
            Report(listOpen, k.detailLine, number.c_str());
            removed = true;
        }
        status = lines.Get(B_GET_NEXT, key, line.data(), k.detailSize).status;
    }
    // Only end of file is a clean end here. Any other status is reported unless the user stopped
    // the run.
    if (status != 0 && status != B_END_OF_FILE && !Stopped(interrupted))
        DatabaseError(status, B_GET_NEXT, No(k.detail));
    return removed;
}

bool AskToVerify()
{
    // The default answer is 1. A failed question returns false, and any answer but 2 goes ahead.
    int choice = 1;
    if (AskMessage(bwps::msg::kAskVerify, 1, &choice, nullptr, nullptr, -1, -1, 0, 0, 0) != 0)
        return false;
    return choice != 2;
}

// The verification of one kind of document, once the question was answered.
int VerifyAskedDocuments(const DocumentKind& k, UtilityRunContext* context, int32_t* interrupted)
{
    // These tables are opened and closed here, unlike the lent tables of the file list functions.
    bwps::Table headers, lines;
    int status = headers.Open(k.header, kModeVerify).status;
    if (status != 0) {
        ReportRecordManagerError(status, 1, MESSAGE_OPEN_OPERATION, No(k.header), 0);
        // If the line file fails to open, the header file already open is closed before returning.
        return VERIFY_NOT_OPENED;
    }
    status = lines.Open(k.detail, kModeVerify).status;
    if (status != 0) {
        headers.Close();
        ReportRecordManagerError(status, 1, MESSAGE_OPEN_OPERATION, No(k.detail), 0);
        return VERIFY_NOT_OPENED;
    }
    // Without the audit list, reports still reach the message log.
    const bool listOpen = OpenAuditFile(k.listName) != 0;
    OpenMessageLog();
    ShowFile(No(k.header));
    bool removed = false;
    bool failed = false;
    std::vector<uint8_t> header(static_cast<size_t>(k.headerSize) + 16);
    uint8_t key[256] = {};
    RecordCount count(headers.RecordCount());
    status = headers.Get(B_GET_FIRST, key, header.data(), k.headerSize).status;
    while (status == 0) {
        Poll(context, interrupted);
        if (Stopped(interrupted))
            break;
        const std::string number =
            bwps::text::FieldText(reinterpret_cast<const char*>(header.data()), 11);
        count.Step(number.c_str());
        // 1 keeps the header, 0 deletes it after reporting, and -1 stops the header pass without
        // running the line pass.
        const int sound = CheckByDetailFile(k, lines, header.data(), context, interrupted);
        if (sound < 0) {
            failed = true;
            break;
        }
        if (sound == 0 && !Stopped(interrupted)) {
            Report(listOpen, k.headerLine, number.c_str());
            const int deleted = headers.Delete().status;
            if (deleted != 0)
                DatabaseError(deleted, B_DELETE, No(k.header));
            removed = true;
        }
        status = headers.Get(B_GET_NEXT, key, header.data(), k.headerSize).status;
    }
    // A header read failure other than end of file also keeps the line pass from running.
    if (!failed && status != 0 && status != B_END_OF_FILE && !Stopped(interrupted)) {
        DatabaseError(status, B_GET_NEXT, No(k.header));
        failed = true;
    }
    if (!failed && !Stopped(interrupted))
        removed = DeleteOrphanLines(k, headers, lines, listOpen, context, interrupted) || removed;
    lines.Close();
    headers.Close();
    // The "all found" line is written only when neither pass removed anything and the list is
    // open.
    if (!removed && listOpen)
        WriteAuditLine(k.allFoundLine);
    CloseAuditFile();
    CloseMessageLog();
    // Once both files opened, the result is VERIFY_DONE even after a failure; failures show only
    // through the reports.
    return VERIFY_DONE;
}

}  // namespace

BWPS1_API int VerifyMarkerPairAsth(UtilityRunContext* context, int32_t* interrupted)
{
    return VerifyPair(kAssemblyPair, context, interrupted);
}

BWPS1_API int VerifyMarkerPairGl(UtilityRunContext* context, int32_t* interrupted)
{
    return VerifyPair(kLedgerPair, context, interrupted);
}

// Declared here so VerifyInvoices and VerifyAllFiles can use it before it is defined.
static int VerifyAskedInvoices(UtilityRunContext* context, int32_t* interrupted);

// The question comes first; declining returns VERIFY_DECLINED without opening any file.
BWPS1_API int VerifyLayaways(UtilityRunContext* context, int32_t* interrupted)
{
    return AskToVerify() ? VerifyAskedDocuments(kLayaways, context, interrupted) : VERIFY_DECLINED;
}

BWPS1_API int VerifyQuotes(UtilityRunContext* context, int32_t* interrupted)
{
    return AskToVerify() ? VerifyAskedDocuments(kQuotes, context, interrupted) : VERIFY_DECLINED;
}

BWPS1_API int VerifyInvoices(UtilityRunContext* context, int32_t* interrupted)
{
    return AskToVerify() ? VerifyAskedInvoices(context, interrupted) : VERIFY_DECLINED;
}

// Unlike layaways and quotes, an unsound invoice is not deleted. A layaway invoice first gets its
// zero lines repaired and is checked again; if still unsound, it is voided in place and its
// layaway released. Lines without a header then go through DeleteOrphanLines.
static int VerifyAskedInvoices(UtilityRunContext* context, int32_t* interrupted)
{
    const DocumentKind& k = kInvoices;
    uint16_t list[FILE_LIST_SLOTS] = {};
    // The list slots follow the order given: 0 sales header, 1 sales detail, 2 layaway detail, 3
    // products, 4 layaway header.
    if (OpenFileList(list, No(FileNo::SalesHeader), No(FileNo::SalesDetail),
                     No(FileNo::LayawayDetail), No(FileNo::Products), No(FileNo::LayawayHeader),
                     0) != 0)
        return VERIFY_NOT_OPENED;
    bwps::Table headers = bwps::Table::Lent(FileNo::SalesHeader, list[0]);
    bwps::Table lines = bwps::Table::Lent(FileNo::SalesDetail, list[1]);
    bwps::Table layawayLines = bwps::Table::Lent(FileNo::LayawayDetail, list[2]);
    bwps::Table layaways = bwps::Table::Lent(FileNo::LayawayHeader, list[4]);
    // The products file is used only through its raw handle, by UpdateProductRecord.
    const uint16_t products = list[3];
    const bool listOpen = OpenAuditFile(k.listName) != 0;
    OpenMessageLog();
    ShowFile(No(k.header));
    bool removed = false;
    bool failed = false;
    TagSalesHdr invoice{};
    uint8_t key[256] = {};
    RecordCount count(headers.RecordCount());
    int status = headers.Get(B_GET_FIRST, key, &invoice, sizeof invoice).status;
    while (status == 0) {
        Poll(context, interrupted);
        if (Stopped(interrupted))
            break;
        const std::string number =
            bwps::text::FieldText(invoice.InvoiceNo, sizeof invoice.InvoiceNo);
        count.Step(number.c_str());
        // Receipts and cash in/out records are skipped, their totals never checked.
        if (SaleTypeIs(invoice.Type, SALE_TYPE_RECEIPT) ||
            SaleTypeIs(invoice.Type, SALE_TYPE_CASH_IN_OUT)) {
            status = headers.Get(B_GET_NEXT, key, &invoice, sizeof invoice).status;
            continue;
        }
        int sound = CheckInvoiceTotals(invoice, context, interrupted);
        // A failed check on a layaway invoice gets one repair and one recheck. A check that could
        // not run (-1) is not repaired.
        if (sound == 0 && SaleTypeIs(invoice.Type, SALE_TYPE_LAYAWAY) && !Stopped(interrupted)) {
            RepairLayawayInvoice(invoice, layawayLines, products);
            sound = CheckInvoiceTotals(invoice, context, interrupted);
        }
        if (sound < 0) {
            failed = true;
            break;
        }
        // Still unsound: the layaway is released first, while the invoice still carries its
        // layaway type and flags.
        if (sound == 0 && !Stopped(interrupted)) {
            ReleaseLayawayOfInvoice(invoice, layaways);
            // The invoice stays, as a void: its number is never given again.
            invoice.Type = SALE_TYPE_VOID;
            // All money fields are zeroed, FirstLineOffset is set to -1, and the customer name is
            // overwritten, so the record stays only as a void.
            invoice.Subtotal = invoice.TaxAmount = invoice.InvoiceTotal = invoice.Tendered = 0.0;
            invoice.ChangeGiven = invoice.TenderAmount1 = invoice.TenderAmount2 = 0.0;
            invoice.FirstLineOffset = -1;
            std::memset(invoice.CustomerName, 0, sizeof invoice.CustomerName);
            std::snprintf(invoice.CustomerName, sizeof invoice.CustomerName, "%s",
                          "Voided by Editor");
            Report(listOpen, k.headerLine, number.c_str());
            // The void is written over the current header. A failed write is reported, but the
            // walk goes on.
            const int updated = headers.Write(B_UPDATE, &invoice, sizeof invoice).status;
            if (updated != 0)
                DatabaseError(updated, B_UPDATE, No(FileNo::SalesHeader));
            removed = true;
        }
        status = headers.Get(B_GET_NEXT, key, &invoice, sizeof invoice).status;
    }
    if (!failed && status != 0 && status != B_END_OF_FILE && !Stopped(interrupted)) {
        DatabaseError(status, B_GET_NEXT, No(k.header));
        failed = true;
    }
    if (!failed && !Stopped(interrupted))
        removed = DeleteOrphanLines(k, headers, lines, listOpen, context, interrupted) || removed;
    CloseFileList(list);
    if (!removed && listOpen)
        WriteAuditLine(k.allFoundLine);
    CloseAuditFile();
    CloseMessageLog();
    return VERIFY_DONE;
}

// Picks a check by the header file's number. Any other file number gets the message chosen by
// CannotVerifyMessage and returns 1.
BWPS1_API int16_t VerifyFile(UtilityRunContext* context, int fileNumber, int32_t* interrupted)
{
    if (fileNumber == No(FileNo::AssemblyHeader))
        return static_cast<int16_t>(VerifyMarkerPairAsth(context, interrupted));
    if (fileNumber == No(FileNo::LedgerHeader))
        return static_cast<int16_t>(VerifyMarkerPairGl(context, interrupted));
    if (fileNumber == No(FileNo::LayawayHeader))
        return static_cast<int16_t>(VerifyLayaways(context, interrupted));
    if (fileNumber == No(FileNo::SalesHeader))
        return static_cast<int16_t>(VerifyInvoices(context, interrupted));
    if (fileNumber == No(FileNo::QuoteHeader))
        return static_cast<int16_t>(VerifyQuotes(context, interrupted));
    ShowMessage(CannotVerifyMessage(fileNumber), 1);
    return 1;
}

// Open-item files, pair detail files and all others each get their own message explaining why the
// file is not verified.
int CannotVerifyMessage(int fileNumber)
{
    if (fileNumber == No(FileNo::ReceivablesOpenItems) ||
        fileNumber == No(FileNo::ReceivablesOpenHeaders))
        return bwps::msg::kMasterFilesAreNotVerified;
    if (fileNumber == No(FileNo::AssemblyDetail) || fileNumber == No(FileNo::LedgerDetail))
        return bwps::msg::kVerifyTheHeaderFileInstead;
    return bwps::msg::kFileCannotBeVerified;
}

namespace {

// A unique key of a file: its segments, as (offset, length) in the record.
using KeySegments = std::vector<std::pair<int, int>>;

// The keys of the open file that admit no duplicates.
std::vector<std::pair<int, KeySegments>> UniqueKeysOf(const bwps::Table& file)
{
    // Each key's segment table is read into `info`. Keys are numbered from 0 until KeyInfo returns
    // null.
    std::vector<std::pair<int, KeySegments>> keys;
    std::vector<uint8_t> info(RECMAN_STAT_BUFFER);
    for (int key = 0; key < RECMAN_MAX_SEGMENTS; ++key) {
        auto* segment = static_cast<const TagKeySegment*>(file.KeyInfo(info.data(), key));
        if (segment == nullptr)
            break;
        // Whether duplicates are allowed is read from the first segment of each key.
        const bool unique = !(segment->Flags & KF_DUPLICATES);
        KeySegments segments;
        // A key's segments follow one another while KF_SEGMENTED is set. The 1-based Position
        // becomes a 0-based offset: Position 1, Length 11 gives (0, 11).
        for (int i = 0; i < RECMAN_MAX_SEGMENTS; ++i, ++segment) {
            segments.emplace_back(segment->Position - 1, segment->Length);
            if (!(segment->Flags & KF_SEGMENTED))
                break;
        }
        if (unique)
            keys.emplace_back(key, std::move(segments));
    }
    return keys;
}

// The bytes of a key of a record (empty when a segment lies past its end).
std::string KeyBytes(const KeySegments& segments, const std::vector<uint8_t>& record)
{
    // Segments are joined in order. On a 12-byte record, a segment (10, 5) runs past the end and
    // makes the whole key empty.
    std::string key;
    for (const auto& [offset, length] : segments) {
        if (offset < 0 || offset + length > static_cast<int>(record.size()))
            return {};
        key.append(reinterpret_cast<const char*>(record.data()) + offset,
                   static_cast<size_t>(length));
    }
    return key;
}

// Forms found in one file: the records that keep a field in another form
// than their layout declares (a key text of a file without a declared
// layout), those of them whose key in the declared form another record
// already holds on a unique key (Recover keeps the first and sets the
// other aside), and the records holding a value their field does not keep.
struct KeyFormCount {
    long outOfForm = 0;
    long clashing = 0;
    long foreign = 0;
};

// Whether the record, its fields put in the declared form, would take a
// unique key another record holds: one already in that form (looked up in
// `probe`), or one out of form seen before (in `seen`).
bool ClashesWhenMended(bwps::Table& probe, const std::vector<std::pair<int, KeySegments>>& keys,
                       const std::vector<uint8_t>& record, const std::vector<uint8_t>& mended,
                       std::unordered_set<std::string>& seen)
{
    // Each key that mending changes is checked two ways: against mended keys already seen in this
    // walk, and against records already stored under that key.
    bool clash = false;
    // one byte more than the record: a longer record is another one
    std::vector<uint8_t> found(record.size() + 1);
    for (const auto& [number, segments] : keys) {
        std::string key = KeyBytes(segments, mended);
        if (key.empty() || key == KeyBytes(segments, record))
            continue;
        // Entries are tagged with the key number, as in "0:ABC", so equal bytes on different keys
        // never collide.
        if (!seen.insert(std::to_string(number) + ':' + key).second)
            clash = true;
        uint8_t bytes[256] = {};
        // At most 255 key bytes are copied, so the key buffer always keeps a final zero.
        std::memcpy(bytes, key.data(), std::min(key.size(), sizeof bytes - 1));
        // The lookup finding a record that differs from this one in length or bytes means the
        // mended key is taken.
        if (probe.SetKey(number).Ok() &&
            probe.Get(B_GET_EQUAL, bytes, found.data(), static_cast<int>(found.size())).Ok() &&
            (probe.BytesRead() != static_cast<int>(record.size()) ||
             std::memcmp(found.data(), record.data(), record.size()) != 0))
            clash = true;
    }
    return clash;
}

KeyFormCount CountKeyForms(FileNo file, bwps::Table& table, UtilityRunContext* context,
                           int32_t* interrupted)
{
    KeyFormCount count;
    // Key texts and unique keys are read once per file, before the walk.
    const std::vector<bwps::text::KeyText> texts = bwps::text::KeyTextsOf(table);
    const auto keys = UniqueKeysOf(table);
    bwps::Table probe;
    // Lookups go through a second open of the file, not through `table`, whose page walk keeps its
    // place. Without unique keys, no clash is counted.
    const bool probing = !keys.empty() && probe.Open(file).Ok();
    std::unordered_set<std::string> seen;
    RecordCount shown(table.RecordCount());
    // Each record is read whole, at the length it has: a variable-length
    // file's records run past the length the catalogue gives its files.
    std::vector<uint8_t> buffer(
        std::max<size_t>(static_cast<size_t>(GetDataFileRecordLength(No(file))), 4096));
    uint8_t key[256] = {};
    // While a read fills the whole buffer, the record may be longer: the buffer doubles and the
    // record is read again at the same position. A 5000-byte record read into 4096 bytes is read
    // again into 8192.
    const auto whole = [&](bwps::Status st) {
        while (st.Ok() && table.BytesRead() >= static_cast<int>(buffer.size())) {
            uint32_t position = 0;
            st = table.Position(position);
            if (!st.Ok())
                break;
            buffer.assign(buffer.size() * 2, 0);
            std::memcpy(buffer.data(), &position, sizeof position);
            st = table.Get(B_GET_DIRECT, key, buffer.data(), static_cast<int>(buffer.size()));
        }
        return st;
    };
    // The records come a page at a time in physical order (a round trip a
    // page on a server); one longer than its slot is read again whole.
    const int slot = static_cast<int>(buffer.size());
    bwps::StepPages pages(table, slot);
    int length = 0;
    // Gives the next record in `buffer`, with its length in `length`. A record longer than its
    // slot is read again directly, with the buffer at least one byte longer than it.
    const auto next = [&]() -> bwps::Status {
        const uint8_t* record = nullptr;
        uint32_t position = 0;
        const bwps::Status s = pages.Next(record, length, position);
        if (!s.Ok())
            return s;
        if (length <= slot) {
            std::memcpy(buffer.data(), record, static_cast<size_t>(slot));
            return {};
        }
        // Moved tells the page walk that the table was repositioned by the direct read.
        pages.Moved();
        if (buffer.size() <= static_cast<size_t>(length))
            buffer.assign(static_cast<size_t>(length) + 1, 0);
        std::memcpy(buffer.data(), &position, sizeof position);
        const bwps::Status read =
            whole(table.Get(B_GET_DIRECT, key, buffer.data(), static_cast<int>(buffer.size())));
        // Length is taken from the direct read itself, not from the page.
        length = table.BytesRead();
        return read;
    };
    for (bwps::Status st = next(); st.Ok(); st = next()) {
        Poll(context, interrupted);
        if (Stopped(interrupted))
            break;
        shown.Step("Record");
        // Records with a declared layout are judged field by field. Those without a layout are
        // judged only by their key texts.
        const bool laidOut = bwps::text::RecordLayoutOf(file, buffer.data(), length) != nullptr;
        const bwps::text::RecordFormCount judged =
            bwps::text::JudgeRecord(file, buffer.data(), length);
        if (judged.foreign > 0)
            ++count.foreign;
        const int keyTexts = bwps::text::KeyTextsOutOfForm(file, texts, buffer.data(), length);
        // A record is skipped when nothing can be mended and either it has a layout or none of its
        // key texts is out of form.
        if (judged.mendable == 0 && (laidOut || keyTexts == 0))
            continue;
        ++count.outOfForm;
        // Mending works on a copy, so the original bytes remain to compare keys with.
        const std::vector<uint8_t> record(buffer.begin(), buffer.begin() + length);
        std::vector<uint8_t> mended = record;
        bwps::text::MendRecord(file, mended.data(), length);
        if (!laidOut)
            bwps::text::MendKeyTexts(file, texts, mended.data(), length);
        if (probing && ClashesWhenMended(probe, keys, record, mended, seen))
            ++count.clashing;
    }
    return count;
}

// The lines of a lines file that a Recover of it sets aside with their
// headers (NumbersOfLinesSetAside), counted as they are read.
long LinesOfHeadersSetAside(FileNo file, bwps::Table& lines)
{
    // Files with no numbers set aside return 0 without being read.
    const LinesSetAside aside = NumbersOfLinesSetAside(file);
    if (aside.numbers.empty())
        return 0;
    long count = 0;
    std::vector<uint8_t> record(
        std::max<size_t>(static_cast<size_t>(GetDataFileRecordLength(No(file))), 4096));
    uint8_t key[256] = {};
    const int size = static_cast<int>(record.size());
    RecordCount shown(lines.RecordCount());
    // Steps through the lines in physical order with a fixed buffer, without the regrowing used in
    // CountKeyForms. This walk is not polled for an interrupt.
    for (bwps::Status st = lines.Get(B_STEP_FIRST, key, record.data(), size); st.Ok();
         st = lines.Get(B_STEP_NEXT, key, record.data(), size)) {
        shown.Step("Line");
        if (aside.Carries(record.data(), lines.BytesRead()))
            ++count;
    }
    return count;
}

// Every data file of the company whose records keep a field in another
// form than the file's layout declares (written by an earlier build:
// padded or aligned otherwise, in small letters where the field keeps
// capitals, a flag in another spelling of its value): one line each in the
// message log, naming the file and the count, and the count of those
// whose key in the declared form another record already holds. Recover
// puts them in the declared form. Records holding a value their field does
// not keep are counted on a line of their own: Recover leaves them.
void VerifyKeyForms(UtilityRunContext* context, int32_t* interrupted)
{
    OpenMessageLog();
    // File numbers 1 to 100 are tried in order. An interruption stops before the next file.
    for (int fileNumber = 1; fileNumber <= 100 && !Stopped(interrupted); ++fileNumber) {
        const int kind = GetDataFileKind(fileNumber);
        // Only data, shared and accounting files with a positive record length are counted.
        if ((kind != FOLDER_DATA && kind != FOLDER_SHARED && kind != FOLDER_ACCOUNTING) ||
            GetDataFileRecordLength(fileNumber) <= 0)
            continue;
        const auto file = static_cast<FileNo>(fileNumber);
        bwps::Table table;
        // A file that cannot be opened is skipped without a log line.
        if (!table.Open(file).Ok())
            continue;
        AddStatusLine(0, 0, GetDataFileName(fileNumber));
        const KeyFormCount found = CountKeyForms(file, table, context, interrupted);
        const std::string name = GetDataFileName(fileNumber);
        std::string line;
        if (found.outOfForm > 0) {
            line = name + ": " + std::to_string(found.outOfForm) +
                   " records keep fields in another form; Recover mends them";
            WriteMessageLogLine(line.c_str(), 1, 1);
        }
        if (found.clashing > 0) {
            // The reject name is the file name up to its last dot, plus ".REJ". "STOCK.DAT" gives
            // "STOCK.REJ", and a name without a dot, such as "STOCK", also gives "STOCK.REJ".
            line = "  " + std::to_string(found.clashing) +
                   " of them share a key with another record: one of each goes to " +
                   name.substr(0, name.rfind('.')) + ".REJ";
            WriteMessageLogLine(line.c_str(), 1, 1);
        }
        if (found.foreign > 0) {
            line = name + ": " + std::to_string(found.foreign) +
                   " records hold values their fields do not keep; left as they are";
            WriteMessageLogLine(line.c_str(), 1, 1);
        }
        // Counted on the same open table after the form count, and logged only when above zero.
        const long aside = LinesOfHeadersSetAside(file, table);
        if (aside > 0) {
            line = name + ": " + std::to_string(aside) +
                   " lines go with their headers set aside, to " + name.substr(0, name.rfind('.')) +
                   ".REJ";
            WriteMessageLogLine(line.c_str(), 1, 1);
        }
    }
    CloseMessageLog();
}

}  // namespace

BWPS1_API int VerifyAllFiles(UtilityRunContext* context, int32_t* interrupted)
{
    // The ledger pair is checked first, then the assembly pair. A real failure returns its status,
    // and an interruption returns 0 before anything else runs.
    for (auto pair : {&VerifyMarkerPairGl, &VerifyMarkerPairAsth}) {
        const int status = pair(context, interrupted);
        if (status != 0 && status != B_KEY_NOT_FOUND && status != B_END_OF_FILE)
            return status;
        if (Stopped(interrupted))
            return 0;
    }
    // the three kinds of documents are verified on one answer
    if (!AskToVerify())
        return VERIFY_DECLINED;
    // The lambdas bind each document kind. Being captureless, they turn into plain function
    // pointers with a unary +, so all three fit one list with VerifyAskedInvoices.
    const auto layaways = [](UtilityRunContext* c, int32_t* i) {
        return VerifyAskedDocuments(kLayaways, c, i);
    };
    const auto quotes = [](UtilityRunContext* c, int32_t* i) {
        return VerifyAskedDocuments(kQuotes, c, i);
    };
    for (int (*document)(UtilityRunContext*, int32_t*) :
         {+VerifyAskedInvoices, +layaways, +quotes}) {
        const int result = document(context, interrupted);
        // Invoices are checked first, then layaways, then quotes. A file that would not open lets
        // the run go on; any other result, or an interruption, ends it with 0 before the key
        // forms.
        if ((result != VERIFY_DONE && result != VERIFY_NOT_OPENED) || Stopped(interrupted))
            return 0;
    }
    // The key form survey runs last and only reports; its findings do not change the return value.
    VerifyKeyForms(context, interrupted);
    return 0;
}
