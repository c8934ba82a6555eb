// The rules by which an import keeps each document whole.
#include "session/data/import_documents.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/records/layaways.h"
#include "bwps/records/ledger.h"
#include "bwps/records/open_invoices.h"
#include "bwps/records/sales.h"
#include "recman.h"

namespace bwps {
namespace {

// A ledger transaction's posted flag: 'Y', 'y' or 1 count as posted.
bool Posted(char flag)
{
    // 1 here is the byte value, not the character '1'.
    return flag == 'Y' || flag == 'y' || flag == 1;
}

// A ledger transaction's journal and number, as shown.
std::string TransactionName(const uint8_t* record)
{
    const auto* text = reinterpret_cast<const char*>(record);
    // Both parts are trimmed and joined by one blank.
    return text::FieldTrim(text, LEDGER_JOURNAL_WIDTH) + " " +
           text::FieldTrim(text + LEDGER_JOURNAL_WIDTH, LEDGER_NUMBER_WIDTH);
}

}  // namespace

void LinesOfDocument::Key(const uint8_t* record, char* key) const
{
    // The key buffer must hold 256 bytes. It is zero-filled, then gets the document bytes and,
    // when the file numbers its lines, the line bytes right after them. With 11 document bytes and
    // 2 line bytes the key is 13 bytes followed by zeros.
    std::memset(key, 0, 256);
    std::memcpy(key, record + documentAt, std::size_t(documentBytes));
    if (lineBytes > 0)
        std::memcpy(key + documentBytes, record + lineAt, std::size_t(lineBytes));
}

bool LinesOfDocument::SameDocument(const uint8_t* a, const uint8_t* b) const
{
    // Only the document part is compared, so line numbers play no part.
    return std::memcmp(a + documentAt, b + documentAt, std::size_t(documentBytes)) == 0;
}

std::string LinesOfDocument::Name(const uint8_t* record) const
{
    const auto* text = reinterpret_cast<const char*>(record + documentAt);
    // A document part as wide as the ledger key is shown as journal and number; any other part is
    // shown as its trimmed text.
    if (documentBytes == LEDGER_KEY_WIDTH)
        return TransactionName(record + documentAt);
    return text::FieldTrim(text, std::size_t(documentBytes));
}

std::optional<LinesOfDocument> LinesFile(int fileNumber)
{
    switch (static_cast<FileNo>(fileNumber)) {
        case FileNo::SalesDetail:
            // Sales, quotes and promotions are known by an 11-byte number at the record's start,
            // with each line numbered by the 2 bytes after it.
            return LinesOfDocument{0, 11, 11, 2, "sale"};
        case FileNo::QuoteDetail:
            return LinesOfDocument{0, 11, 11, 2, "quote"};
        case FileNo::AssemblyDetail:
            // the two bytes after the assembly's number are the end of its
            // number's column: an assembly's lines carry no number of their
            // own that an export gives back
            return LinesOfDocument{0, 11, 0, 0, "assembly"};
        case FileNo::LedgerDetail:
            return LinesOfDocument{0, LEDGER_KEY_WIDTH, LEDGER_KEY_WIDTH, 2, "ledger transaction"};
        case FileNo::PromotionProducts:
        case FileNo::PromotionCustomers:
            return LinesOfDocument{0, 11, 11, 2, "promotion"};
        case FileNo::LayawayDetail:
            return LinesOfDocument{0, 11, 0, 0, "layaway"};
        case FileNo::ProductActivity:
            // known by its product and number; a product's activity is no
            // document of lines
            return LinesOfDocument{0, 15, 15, 11, "product", false};
        default:
            // Files not listed here have no document grouping, so lines_ stays empty.
            return std::nullopt;
    }
}

// merged_ is a scratch record of the file's length, reused by every Changes call and by
// CheckLine's header checks.
ImportDocuments::ImportDocuments(int fileNumber, int length, Table& data, Merge merge)
    : file_(fileNumber),
      length_(length),
      data_(data),
      merge_(std::move(merge)),
      lines_(LinesFile(fileNumber)),
      merged_(static_cast<std::size_t>(length))
{
}

bool ImportDocuments::Changes(const uint8_t* stored, const uint8_t* line)
{
    // The line is laid over the stored record into merged_. Any byte difference across the record
    // counts as a change, so a line that only repeats stored values changes nothing. merged_ is
    // overwritten on each call.
    merge_(stored, line, merged_.data());
    return std::memcmp(merged_.data(), stored, static_cast<std::size_t>(length_)) != 0;
}

std::vector<std::vector<uint8_t>> ImportDocuments::StoredLines(const uint8_t* record)
{
    std::vector<std::vector<uint8_t>> held;
    // lines_ must be set. The file's key number is switched to 0 for the walk and set back
    // afterwards, but the file's position is left where the walk stopped.
    const int keptKey = data_.Key();
    data_.SetKey(0);
    char key[256] = {};
    std::memcpy(key, record + lines_->documentAt, std::size_t(lines_->documentBytes));
    std::vector<uint8_t> line(static_cast<std::size_t>(length_));
    // With the line part of the key zeroed, GE lands on the document's first stored line. The walk
    // stops at the first record of another document or at any failed read.
    for (Status s = data_.Get(B_GET_GE, key, line.data(), length_);
         s.Ok() && lines_->SameDocument(line.data(), record);
         s = data_.Get(B_GET_NEXT, key, line.data(), length_))
        held.push_back(line);
    data_.SetKey(keptKey);
    return held;
}

bool ImportDocuments::SalePosted(const char* number)
{
    const std::string key(number, 11);
    // SalePosted, TransactionPosted and LayawayPickedUp share one cached key and answer, so
    // repeated lines of one document read the header once. A question about another number
    // replaces the cached entry.
    if (key == headerOf_)
        return headerAnswer_;
    headerOf_ = key;
    // The key is cached before the lookup, so a failed open or read is remembered as not posted
    // for that number.
    headerAnswer_ = false;
    Table sales;
    if (!sales.Open(FileNo::SalesHeader).Ok())
        return false;
    KeyBuffer buffer;
    std::memcpy(buffer.bytes, number, 11);
    TagSalesHdr sale{};
    headerAnswer_ = sales.Get(B_GET_EQUAL, buffer, sale).Ok() && (sale.Flags & SALE_POSTED) != 0;
    return headerAnswer_;
}

bool ImportDocuments::TransactionPosted(const char* key)
{
    const std::string number(key, LEDGER_KEY_WIDTH);
    if (number == headerOf_)
        return headerAnswer_;
    headerOf_ = number;
    headerAnswer_ = false;
    // headers_ is opened on first need and stays open for later calls.
    if (!headers_.IsOpen() && !headers_.Open(FileNo::LedgerHeader).Ok())
        return false;
    KeyBuffer buffer;
    std::memcpy(buffer.bytes, key, LEDGER_KEY_WIDTH);
    TagGLHeader header{};
    headerAnswer_ = headers_.Get(B_GET_EQUAL, buffer, header).Ok() && Posted(header.Posted);
    return headerAnswer_;
}

bool ImportDocuments::LayawayPickedUp(const char* number, std::string* receipt)
{
    const std::string key(number, 11);
    // receipt must be valid, because it is set from the cache on every call, whether or not the
    // number was cached.
    if (key != headerOf_) {
        headerOf_ = key;
        headerAnswer_ = false;
        headerReceipt_.clear();
        Table layaways;
        KeyBuffer buffer;
        std::memcpy(buffer.bytes, number, 11);
        LayawayRecord layaway{};
        if (layaways.Open(FileNo::LayawayHeader).Ok() &&
            layaways.Get(B_GET_EQUAL, buffer, layaway).Ok() && layaway.HeldByInvoice != 0) {
            headerAnswer_ = true;
            headerReceipt_ = text::FieldTrim(layaway.FinalReceipt, sizeof layaway.FinalReceipt);
        }
    }
    *receipt = headerReceipt_;
    return headerAnswer_;
}

std::string ImportDocuments::CheckDocument(const std::vector<std::vector<uint8_t>>& lines,
                                           int& held)
{
    // held counts the import lines already stored unchanged. The returned text is empty when the
    // document may be imported, and otherwise gives the reason it may not.
    held = 0;
    if (!Grouped() || lines.empty())
        return {};
    const uint8_t* first = lines.front().data();
    // The name is built from the first line's document part, giving text such as "the sale "
    // followed by the trimmed number.
    const std::string name = std::string("the ") + lines_->document + " " + lines_->Name(first);
    // lines without their document would join the next one of its number
    if (!DocumentHeld(first))
        return name + " is not in the file: a document's lines are imported after it";
    const std::vector<std::vector<uint8_t>> stored = StoredLines(first);
    // A document with no stored lines accepts any lines.
    if (stored.empty())
        return {};
    if (lines_->Numbered()) {
        // every line the document holds is among the import's: its own
        // export, or a rerun of an import stopped after it
        std::set<std::string> brought;
        // Line numbers are compared as raw bytes.
        for (const auto& line : lines)
            brought.emplace(reinterpret_cast<const char*>(line.data() + lines_->lineAt),
                            std::size_t(lines_->lineBytes));
        for (const auto& line : stored) {
            const std::string number(reinterpret_cast<const char*>(line.data() + lines_->lineAt),
                                     std::size_t(lines_->lineBytes));
            if (brought.count(number) != 0)
                continue;
            int16_t shown = 0;
            // The line's number is read as a 16-bit integer from its first two bytes, in host byte
            // order, and is used only in the message.
            std::memcpy(&shown, line.data() + lines_->lineAt, sizeof shown);
            return name + " has lines in the file that this import does not bring (its line " +
                   std::to_string(shown) +
                   "): a document's lines are imported with every line it holds, or into a "
                   "document that holds none";
        }
        return {};
    }
    // lines without a number: the stored lines are the first the import
    // brings of the document, as they are stored, and the rest follow them
    bool same = stored.size() <= lines.size();
    // Each stored line must be matched, in order, by the import line at the same position. With 2
    // stored and 3 imported, the first two unchanged, held becomes 2. With 3 stored against 2
    // imported, the check fails at once and reports "(3)".
    for (std::size_t i = 0; same && i < stored.size(); ++i)
        same = !Changes(stored[i].data(), lines[i].data());
    if (!same)
        return name + " has other lines in the file (" + std::to_string(stored.size()) +
               "): its lines are imported as a whole, those it holds first and unchanged";
    held = static_cast<int>(stored.size());
    std::string receipt;
    // Only a layaway that gains lines is checked for pickup, using the number at the start of its
    // first line.
    if (lines.size() > stored.size() && file_ == No(FileNo::LayawayDetail) &&
        LayawayPickedUp(reinterpret_cast<const char*>(first), &receipt))
        return name + " was picked up (final receipt " + receipt + "): import adds no line to it";
    return {};
}

// Returns an empty string when the line may be written, and otherwise the reason it may not.
// exists and stored tell whether a record with the same key is in the file.
std::string ImportDocuments::CheckLine(const uint8_t* record, bool exists, const uint8_t* stored)
{
    const auto file = static_cast<FileNo>(file_);
    const auto trimmed = [](const char* text, std::size_t width) {
        return text::FieldTrim(text, width);
    };
    switch (file) {
        case FileNo::SalesHeader:
        case FileNo::QuoteHeader: {
            if (!exists)
                return {};
            const char* what = file == FileNo::SalesHeader ? "sale " : "quote ";
            // the stored sale as the line would leave it (columns the
            // import does not list keep their values)
            merge_(stored, record, merged_.data());
            const auto* held = reinterpret_cast<const TagSalesHdr*>(stored);
            const auto* line = reinterpret_cast<const TagSalesHdr*>(merged_.data());
            if (trimmed(held->CustomerNo, sizeof held->CustomerNo) !=
                    trimmed(line->CustomerNo, sizeof line->CustomerNo) ||
                held->RegisterNumber != line->RegisterNumber)
                return std::string("the ") + what + trimmed(held->InvoiceNo, 11) +
                       " in the file is of customer " +
                       trimmed(held->CustomerNo, sizeof held->CustomerNo) + ", register " +
                       std::to_string(held->RegisterNumber) + "; this line's is of customer " +
                       trimmed(line->CustomerNo, sizeof line->CustomerNo) + ", register " +
                       std::to_string(line->RegisterNumber) +
                       ": another document of the same number";
            // Posted is a flag bit on the stored sale, and quotes are not checked for it.
            if (file == FileNo::SalesHeader && (held->Flags & SALE_POSTED) != 0 &&
                Changes(stored, record))
                return std::string("the sale ") + trimmed(held->InvoiceNo, 11) +
                       " is posted: import does not change a posted sale (its flags, cost, "
                       "amounts or lines)";
            return {};
        }
        case FileNo::SalesDetail: {
            const auto* line = reinterpret_cast<const TagSalesDetail*>(record);
            // Only lines of a posted sale are restricted.
            if (!SalePosted(line->InvoiceNo))
                return {};
            // a posted sale brought in without its lines takes them
            if (!exists)
                return StoredLines(record).empty()
                           ? std::string()
                           : std::string("the sale ") + trimmed(line->InvoiceNo, 11) +
                                 " is posted: import adds no line to it";
            // An unchanged line of a posted sale passes; a differing byte in the merged record
            // rejects it.
            if (Changes(stored, record))
                return std::string("the sale ") + trimmed(line->InvoiceNo, 11) +
                       " is posted: import does not change its line " +
                       std::to_string(line->LineNo);
            return {};
        }
        case FileNo::LedgerHeader: {
            const auto* held = reinterpret_cast<const TagGLHeader*>(stored);
            // The stored header is read only when it exists. An unposted or unchanged header
            // passes.
            if (!exists || !Posted(held->Posted) || !Changes(stored, record))
                return {};
            return "the ledger transaction " + TransactionName(stored) +
                   " is posted: import does not change a posted transaction";
        }
        case FileNo::LedgerDetail: {
            // The ledger key is read from the line's first bytes.
            if (!TransactionPosted(reinterpret_cast<const char*>(record)))
                return {};
            if (!exists)
                return StoredLines(record).empty()
                           ? std::string()
                           : "the ledger transaction " + TransactionName(record) +
                                 " is posted: import adds no line to it";
            if (Changes(stored, record)) {
                const uint16_t line = reinterpret_cast<const TagLedgerDetail*>(record)->LineNo;
                return "the ledger transaction " + TransactionName(record) +
                       " is posted: import does not change its line " + std::to_string(line);
            }
            return {};
        }
        case FileNo::LayawayHeader: {
            if (!exists)
                return {};
            merge_(stored, record, merged_.data());
            const auto* held = reinterpret_cast<const LayawayRecord*>(stored);
            const auto* line = reinterpret_cast<const LayawayRecord*>(merged_.data());
            const std::string number = trimmed(held->Number, sizeof held->Number);
            if (trimmed(held->Customer, sizeof held->Customer) !=
                trimmed(line->Customer, sizeof line->Customer))
                return "the layaway " + number + " in the file is of customer " +
                       trimmed(held->Customer, sizeof held->Customer) + "; this line's is of " +
                       trimmed(line->Customer, sizeof line->Customer) +
                       ": another layaway of the same number";
            // A picked-up layaway can still be imported if it is unchanged.
            if (held->HeldByInvoice != 0 && Changes(stored, record))
                return "the layaway " + number + " was picked up (final receipt " +
                       trimmed(held->FinalReceipt, sizeof held->FinalReceipt) +
                       "): import does not change it";
            return {};
        }
        case FileNo::ReceivablesOpenItems: {
            // a posted item is on the customer's balance and in the books:
            // an earlier copy of it would set it open again
            if (!exists)
                return {};
            const auto* held = reinterpret_cast<const TagOpenInvoice*>(stored);
            // Only status 'P' counts as posted here; an item with any other status may change.
            if (held->Status != 'P' || !Changes(stored, record))
                return {};
            return "the open item " + trimmed(held->Invoice, sizeof held->Invoice) +
                   " of customer " + trimmed(held->Customer, sizeof held->Customer) +
                   " is posted: import does not change a posted item";
        }
        case FileNo::ReceivablesOpenHeaders: {
            // a document's header totals its open items: one whose items
            // are not in the company would show a balance nothing settles
            const auto* header = reinterpret_cast<const TagOpenInvoiceHdr*>(record);
            // The header passes only when an open item with exactly its customer and invoice is
            // stored.
            if (HasOpenItem(header->Customer, header->Invoice))
                return {};
            return "the document " + trimmed(header->Invoice, sizeof header->Invoice) +
                   " of customer " + trimmed(header->Customer, sizeof header->Customer) +
                   " has no open item in the file: its open items are imported first";
        }
        case FileNo::ProductActivity:
            // New activity records pass, and a stored one passes only when it is unchanged.
            if (exists && Changes(stored, record))
                return "the activity " + trimmed(reinterpret_cast<const char*>(record) + 15, 11) +
                       " of product " + trimmed(reinterpret_cast<const char*>(record), 15) +
                       " is in the file with other values: import does not change it";
            return {};
        default:
            return {};
    }
}

bool ImportDocuments::DocumentHeld(const uint8_t* line)
{
    FileNo header = FileNo::None;
    // Only sales, quote and layaway detail lines need a stored header; every other file passes.
    switch (static_cast<FileNo>(file_)) {
        case FileNo::SalesDetail:
            header = FileNo::SalesHeader;
            break;
        case FileNo::QuoteDetail:
            header = FileNo::QuoteHeader;
            break;
        case FileNo::LayawayDetail:
            header = FileNo::LayawayHeader;
            break;
        default:
            return true;
    }
    // headers_ is opened once, on the first call, and kept open. A failed open reports the
    // document as absent.
    if (!headers_.IsOpen() && !headers_.Open(header).Ok())
        return false;
    char key[256] = {};
    std::memcpy(key, line + lines_->documentAt, std::size_t(lines_->documentBytes));
    // The record is read into a buffer of the header file's own record length, and only the read's
    // success is used.
    std::vector<uint8_t> record(static_cast<std::size_t>(GetDataFileRecordLength(No(header))));
    return headers_.Get(B_GET_EQUAL, key, record.data(), static_cast<int>(record.size())).Ok();
}

bool ImportDocuments::HasOpenItem(const char* customer, const char* invoice)
{
    if (!openItems_.IsOpen() && !openItems_.Open(FileNo::ReceivablesOpenItems).Ok())
        return false;
    TagOpenInvoice item{};
    char key[256] = {};
    std::memcpy(key, customer, sizeof item.Customer);
    std::memcpy(key + sizeof item.Customer, invoice, sizeof item.Invoice);
    // GE on customer then invoice lands on the first item at or after that pair. Both parts must
    // then match exactly, so a near neighbour does not count.
    return openItems_.Get(B_GET_GE, key, &item, static_cast<int>(sizeof item)).Ok() &&
           std::memcmp(item.Customer, customer, sizeof item.Customer) == 0 &&
           std::memcmp(item.Invoice, invoice, sizeof item.Invoice) == 0;
}

int ImportDocuments::HeldLines(const uint8_t* record)
{
    // Numbered files and ungrouped files report 0; other files report the count of stored lines in
    // the record's document.
    if (!Grouped() || lines_->Numbered())
        return 0;
    return static_cast<int>(StoredLines(record).size());
}

}  // namespace bwps
