// Pick lists over history rows: a customer's history (the summary of each
// document and, from a summary, the document's lines), the substitutes of
// a product, the product transactions by activity number and the purchase
// history of a caller's file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bwps/dictionary.h"
#include "bwps/fixed_text.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records/customer_history.h"
#include "bwps/records/dictionary.h"
#include "bwps/records/products.h"
#include "bwps/screen_utils.h"
#include "bwps/table.h"
#include "lookups/lookups_internal.h"
#include "recman.h"
#include "session/state_resets.h"

using bwps::FileNo;
using bwps::Table;
using namespace bwps::lookups;

namespace {

constexpr int kCustomerSize = sizeof(CustHistSummary::Customer);
constexpr int kReferenceSize = sizeof(CustHistSummary::Document);
constexpr int kProductSize = sizeof(AltProductRecord::Code);
// Every range key is built in a buffer of this many bytes, which is zeroed first.
constexpr int kKeySize = 255;
constexpr int kShiftF7 = FX_KEY_SHIFT_F7;
constexpr int kF10 = FX_KEY_F10;
// This picture is given to every COLUMN_DOUBLE column of the history lists.
constexpr char kAmountPicture[] = "%10.2f";

// One text field of a key: its bytes, NUL padded to its length.
struct KeyField {
    // value may be null, which counts as empty text; length is the field's full width in the
    // record and in the key.
    const char* value;
    int length;
};

// The range of a list: the records whose leading key fields hold the
// values (each compared as text up to its NUL).
struct Range {
    // The fields lie one after another from byte 0, in the order of the key's leading segments.
    std::vector<KeyField> fields;
    // the key of the lowest record of the range past the fields (e.g. the
    // lowest line number), or empty: zeros
    std::vector<uint8_t> lowest;
};

void Report(int status, int operation, int fileId)
{
    ReportRecordManagerError(status, 1, operation, fileId, 0);
}

// Each field is compared at its offset as text, and strncmp stops at the first NUL. So "C10"
// matches a record field holding "C10" and then NULs, but not one holding "C100". A null value
// matches only a field that starts with NUL, and a range of no fields holds every record.
bool InRange(const Range& range, const uint8_t* record)
{
    int at = 0;
    for (const KeyField& f : range.fields) {
        if (std::strncmp(reinterpret_cast<const char*>(record) + at,
                         f.value != nullptr ? f.value : "", static_cast<size_t>(f.length)) != 0)
            return false;
        at += f.length;
    }
    return true;
}

// The key of the range's first record or, past, one above its last: each
// field's last byte is its text's NUL, raised by one in the last field.
void RangeKey(const Range& range, char* key, bool past)
{
    // The key is zeroed first, so each field's unused bytes and everything after the fields are
    // NUL.
    std::memset(key, 0, kKeySize);
    int at = 0;
    for (const KeyField& f : range.fields) {
        if (f.value != nullptr)
            std::memcpy(key + at, f.value, strnlen(f.value, static_cast<size_t>(f.length - 1)));
        at += f.length;
    }
    // For past, the last byte of the last field goes from 0 to 1. With a 10-byte customer field
    // holding "C10", the key "C10" plus seven NULs becomes "C10", six NULs and a 1, which sorts
    // above every NUL-padded record of "C10". Otherwise the lowest bytes, if any, follow the
    // fields.
    if (past)
        key[at - 1] = static_cast<char>(key[at - 1] + 1);
    else if (!range.lowest.empty())
        std::memcpy(key + at, range.lowest.data(), range.lowest.size());
}

// One move within the range into the record. A step out of the range goes
// back to the row it came from; at the end of the file the file has not
// moved.
int RangeRead(const Range& range, int move, Table& file, char* key, void* record, int length)
{
    if (key == nullptr || record == nullptr)
        return B_INVALID_OPERATION;
    const int fileId = bwps::No(file.File());
    // Reads go into a work buffer, so the caller's record changes only when a row of the range is
    // found.
    std::vector<uint8_t> work(static_cast<size_t>(length), 0);
    int st;
    switch (move) {
        case LK_MOVE_NEXT:
        case LK_MOVE_PREVIOUS:
            st = file.Get(move, key, work.data(), length).status;
            // End of file is answered without a report; any other error is reported with the move
            // that failed.
            if (st == B_END_OF_FILE)
                return st;
            if (st != 0) {
                Report(st, move, fileId);
                return st;
            }
            // A step that leaves the range is undone with the opposite move, so the file stays on
            // the range's edge row and the next step from there still works. The list is told it
            // is at the end.
            if (!InRange(range, work.data())) {
                const int back = move == LK_MOVE_NEXT ? LK_MOVE_PREVIOUS : LK_MOVE_NEXT;
                const int again = file.Get(back, key, work.data(), length).status;
                if (again != 0 && again != B_END_OF_FILE)
                    Report(again, back, fileId);
                return B_END_OF_FILE;
            }
            break;
        case LK_MOVE_FIRST:
        case LK_MOVE_LAST:
            RangeKey(range, key, move == LK_MOVE_LAST);
            // First reads the first record at or above the range key. For last, the record at or
            // above the past key is the first one beyond the range, so the record before it is the
            // range's last; when nothing lies beyond, the file's last record is taken.
            st = file.Get(B_GET_GE, key, work.data(), length).status;
            if (move == LK_MOVE_LAST) {
                if (st == 0)
                    st = file.Get(B_GET_PREVIOUS, key, work.data(), length).status;
                else if (st == B_END_OF_FILE || st == B_KEY_NOT_FOUND)
                    st = file.Get(B_GET_LAST, key, work.data(), length).status;
            }
            if (st == B_END_OF_FILE || st == B_KEY_NOT_FOUND)
                return B_END_OF_FILE;
            if (st != 0) {
                Report(st, B_GET_GE, fileId);
                return st;
            }
            // A first or last record outside the range means the range is empty, which is answered
            // as end of file.
            if (!InRange(range, work.data()))
                return B_END_OF_FILE;
            break;
        default:
            return B_INVALID_OPERATION;
    }
    // length bytes are copied, so record must hold a full row of that length.
    std::memcpy(record, work.data(), static_cast<size_t>(length));
    return 0;
}

Range CustomerRange(const char* customer)
{
    // The range of one customer's summary rows.
    return Range{{{customer, kCustomerSize}}, {}};
}

Range DocumentRange(const char* customer, const char* reference)
{
    // The range of one customer's lines of one document.
    return Range{{{customer, kCustomerSize}, {reference, kReferenceSize}}, {}};
}

Range ProductRange(const char* product)
{
    // the line number is a signed key segment: its lowest value first
    const int16_t lowest = INT16_MIN;
    // The bytes of -32768 are stored in the machine's order and follow the product code in the
    // first key.
    std::vector<uint8_t> line(sizeof lowest);
    std::memcpy(line.data(), &lowest, sizeof lowest);
    return Range{{{product, kProductSize}}, line};
}

// The state of the running history and substitute lists.
struct HistoryRun {
    // The NUL-padded customer code whose summaries and lines the lists show; FlyDepHistory sets
    // it.
    char customer[kCustomerSize];
    // The document of the summary row opened with Shift+F7 or Enter; OpenDetail sets it before the
    // lines list runs.
    char reference[kReferenceSize];
    // The handles and file numbers that go into the data blocks of the summary and detail lists.
    uint16_t summaryHandle;
    uint16_t detailHandle;
    int summaryFile;
    int detailFile;
};
// FlyDepHistory, the row readers and OpenDetail share this while a list runs, and ResetHistory
// clears it.
HistoryRun g_history{};
// The product whose substitutes SubstituteRow and SubstituteSearch keep to; FlySubstituteProducts
// sets it.
char g_product[kProductSize];

// A text of the resource file formatted with one text.
void Formatted(int textId, const char* value, char* out, size_t size)
{
    char format[65] = {};
    FxLoadString(textId, sizeof format, format);
    // The loaded text is used as the format, so it must take exactly one string argument. The
    // result is cut to size.
    std::snprintf(out, size, format, value);
}

// The text without its trailing blanks.
// Amount columns show two decimals in ten characters.
void AmountPictures(std::vector<TagLookUpField>& columns)
{
    for (TagLookUpField& c : columns) {
        // A column of type 0 ends the columns. Each double column before it gets the
        // ten-character, two-decimal picture, and other types keep theirs.
        if (c.Type == 0)
            break;
        if (c.Type == COLUMN_DOUBLE) {
            std::memset(c.Picture, 0, sizeof c.Picture);
            std::memcpy(c.Picture, kAmountPicture, sizeof kAmountPicture - 1);
        }
    }
}

// The key defaults and the record a list's file stands on, kept around the
// list and put back after it.
class FileState {
public:
    // Saves the current key settings and asks the file for its position; stored_ records whether
    // that worked.
    FileState(uint16_t handle, int length)
        : file_(Table::Lent(FileNo::None, handle)), length_(length)
    {
        file_.Keys(key_, second_);
        stored_ = file_.Remember(position_).Ok();
    }
    ~FileState()
    {
        // The key settings are always restored, but the record is read again by position only when
        // a position was saved.
        file_.SetKey(key_, second_);
        if (!stored_)
            return;
        // B_GET_DIRECT takes the position at the start of the data buffer, so it is placed there.
        // The four extra bytes keep room for it even when the record is shorter.
        std::vector<uint8_t> buffer(static_cast<size_t>(length_) + 4, 0);
        std::memcpy(buffer.data(), &position_, sizeof position_);
        char key[kKeySize + 1] = {};
        file_.Get(B_GET_DIRECT, key, buffer.data(), length_);
    }
    // Copying is deleted so that the file is restored once, by its one owner.
    FileState(const FileState&) = delete;
    FileState& operator=(const FileState&) = delete;

private:
    Table file_;
    int length_;
    int key_ = 0, second_ = 0;
    uint32_t position_ = 0;
    bool stored_ = false;
};

// Summary rows pass their open balance through FxIsZeroAmount before the list shows them, and
// SummaryPosition does the same for rows put back.
void PassAmount(void* record)
{
    CustHistSummary s;
    std::memcpy(&s, record, sizeof s);
    double balance = s.OpenBalance;  // the record is packed: round through an aligned copy
    FxIsZeroAmount(&balance);
    s.OpenBalance = balance;
    std::memcpy(record, &s, sizeof s);
}

int SummaryRow(TagLookUp* l)
{
    TagLookUpData* d = l->Data;
    // Borrows the summary table through the data block's handle and reads within
    // g_history.customer's range.
    Table summaries = Table::Lent(FileNo::CustomerHistorySummary, d->Handle);
    return CustHistorySummaryRead(d->Move, summaries, g_history.customer, d->KeyBuffer,
                                  static_cast<CustHistSummary*>(d->Record));
}

// The row put back from its position reads as the reader gave it.
int SummaryPosition(TagLookUp* l)
{
    const int st = LookUpReadAtPositionCallback(l);
    // Only the two back moves load a row; the keep moves store a position and leave the record as
    // it is.
    if (st == 0 && (l->Data->Move == LK_BACK_A || l->Data->Move == LK_BACK_B))
        PassAmount(l->Data->Record);
    return st;
}

int DetailRow(TagLookUp* l)
{
    TagLookUpData* d = l->Data;
    // Borrows the detail table through the handle and reads within the range of g_history's
    // customer and document.
    Table details = Table::Lent(FileNo::CustomerHistoryDetail, d->Handle);
    return CustHistoryDetailRead(d->Move, details, g_history.customer, g_history.reference,
                                 d->KeyBuffer, static_cast<CustHistDetail*>(d->Record));
}

void RunDetail(uint16_t row, uint16_t column, uint16_t height, uint16_t width)
{
    char customer[kCustomerSize + 1] = {};
    char reference[kReferenceSize + 1] = {};
    // The titles use the codes without trailing blanks, while the filter values below keep the
    // full fixed-width fields.
    bwps::text::Put(customer, bwps::text::FieldTrimRight(g_history.customer));
    bwps::text::Put(reference, bwps::text::FieldTrimRight(g_history.reference));
    std::vector<TagLookUpField> columns;
    std::vector<TagLookUpField> filter;
    // The lines' columns come from the detail dictionary, and the filter columns from the
    // summary's first two, which take the customer and the document. If either load fails, no list
    // opens and the summary list goes on.
    if (!LoadColumns(FileNo::CustomerHistoryDetail,
                     {5, 15, 11, 10, 9, 23, 24, 6, 14, 13, 25, 3, 1, 9, 16, 17}, columns) ||
        !LoadColumns(FileNo::CustomerHistorySummary, {1, 2}, filter))
        return;
    AmountPictures(columns);
    char title[65] = {};
    char caption[65] = {};
    // Text 362 formats the window title with the customer and the print title with empty text;
    // text 527 below puts the document in the subtitle.
    Formatted(362, customer, title, sizeof title);
    Formatted(362, "", caption, sizeof caption);
    const uint16_t handle = g_history.detailHandle;
    // state puts back the detail file's key and position when this function returns, after the
    // list closes.
    FileState state(handle, sizeof(CustHistDetail));
    // The range keys are built as customer then document, and the rows are read in key 0.
    Table::Lent(FileNo::CustomerHistoryDetail, handle).SetKey(0);
    FxForm form{};
    SetupStandardScreen(&form, 0, 0);
    TagLookUp lookup{};
    TagLookUpData data{};
    uint8_t work[32] = {};
    CustHistDetail buffer{};
    data.FileId = static_cast<uint16_t>(g_history.detailFile);
    data.RecordLength = sizeof buffer;
    data.Handle = handle;
    data.Record = &buffer;
    data.KeyNumber = 0;
    SetColorSet(lookup.Colours, 3);
    lookup.Row = row;
    lookup.Column = column;
    lookup.Height = height;
    lookup.Width = width;
    lookup.Title = title;
    lookup.ReportTitle = caption;
    Formatted(527, reference, lookup.Subtitle, sizeof lookup.Subtitle);
    lookup.SearchPrompt = "Search :";
    lookup.Columns = columns.data();
    lookup.Data = &data;
    lookup.WorkArea = work;
    lookup.Form = &form;
    lookup.Read = DetailRow;
    lookup.ReadAtPosition = LookUpReadAtPositionCallback;
    lookup.Search = LookUpReadSearchCallback;
    lookup.Print = PrintLookUpList;
    // the list holds the one document: it opens on its first line
    lookup.StartMode = LK_START_FIRST;
    char customerValue[kCustomerSize] = {};
    char referenceValue[kReferenceSize] = {};
    std::memcpy(customerValue, g_history.customer, sizeof customerValue);
    std::memcpy(referenceValue, g_history.reference, sizeof referenceValue);
    void* values[2] = {customerValue, referenceValue};
    // The filter gets fixed-width copies of the customer and the document, so it compares whole
    // fields.
    FilterLookUpProcess(&lookup, filter.data(), values);
}

// Shift+F7 and Enter of the summary list: the lines of the document under
// the cursor, one row lower; the summary list goes on.
int OpenDetail(TagLookUp* summary)
{
    // When nothing is under the cursor, no lines list opens.
    if (summary == nullptr || summary->Data == nullptr || summary->Data->Record == nullptr)
        return 0;
    CustHistSummary s;
    std::memcpy(&s, summary->Data->Record, sizeof s);
    // an empty list holds no summary of the customer
    if (s.Document[0] == '\0' ||
        std::strncmp(s.Customer, g_history.customer, sizeof s.Customer) != 0)
        return 0;
    // The reference is cleared and then copied to at most its size - 1 bytes, so it ends in a NUL
    // for RangeKey and InRange.
    std::memset(g_history.reference, 0, sizeof g_history.reference);
    std::memcpy(g_history.reference, s.Document, strnlen(s.Document, sizeof s.Document - 1));
    // The lines list opens one row below the summary list, with the same column, height and width.
    // Returning 0 keeps the summary list running.
    RunDetail(static_cast<uint16_t>(summary->Row + 1), summary->Column, summary->Height,
              summary->Width);
    return 0;
}

int DetailKey(void* summary)
{
    // The form's key handler receives the summary lookup as a plain pointer.
    return OpenDetail(static_cast<TagLookUp*>(summary));
}

// ---- substitutes

int SubstituteRow(TagLookUp* l)
{
    TagLookUpData* d = l->Data;
    // Rows are kept to g_product's substitutes, starting at its lowest line number.
    Table substitutes = Table::Lent(FileNo::AlternateProducts, d->Handle);
    return SubstituteProductRead(d->Move, substitutes, g_product, d->KeyBuffer,
                                 static_cast<AltProductRecord*>(d->Record));
}

// A search lands on the first substitute at or after the text when it is
// one of the product's.
int SubstituteSearch(TagLookUp* l)
{
    TagLookUpData* d = l->Data;
    AltProductRecord work{};
    // The search reads the first record at or above the typed key, in the data block's file and
    // key.
    const int st = Table::Lent(static_cast<FileNo>(d->FileId), d->Handle)
                       .Get(B_GET_GE, d->KeyBuffer, &work, sizeof work)
                       .status;
    // End of file or a missing key just answers not found; other errors are reported first.
    if (st != 0) {
        if (st != B_END_OF_FILE && st != B_KEY_NOT_FOUND)
            Report(st, B_GET_GE, d->FileId);
        return LK_NOT_FOUND;
    }
    // A record past the product's substitutes counts as not found, and the list's record is left
    // unchanged.
    if (!InRange(ProductRange(g_product), reinterpret_cast<const uint8_t*>(&work)))
        return LK_NOT_FOUND;
    std::memcpy(d->Record, &work, sizeof work);
    return LK_FOUND;
}

// ---- purchase history

TagLookUpField PurchHistField(const char* caption, const char* picture, int type, int offset,
                              int offset2, const char* name)
{
    // snprintf cuts each text to its field's size. Every field names the table PurcHist, which
    // PurchHistColumnInfo matches on.
    TagLookUpField f{};
    std::snprintf(f.Title, sizeof f.Title, "%s", caption);
    std::snprintf(f.Picture, sizeof f.Picture, "%s", picture);
    f.Type = type;
    f.Offset = offset;
    f.Offset2 = offset2;
    std::snprintf(f.Table, sizeof f.Table, "%s", "PurcHist");
    std::snprintf(f.Column, sizeof f.Column, "%s", name);
    return f;
}

const TagLookUpField* PurchHistTable()
{
    // Built once, on first use. Quantity alone carries a second offset, that of PackSize, and the
    // zeroed last field of type 0 ends the table.
    static const TagLookUpField table[PURCH_HIST_COLUMNS + 1] = {
        PurchHistField("Sales Date", "%-10s", COLUMN_DATE, offsetof(PurchHistRecord, Date), 0,
                       "Date"),
        PurchHistField("Item Type", "%12s", COLUMN_TEXT, offsetof(PurchHistRecord, ItemType), 0,
                       "ItemType"),
        PurchHistField("Item Number", "%-14s", COLUMN_TEXT, offsetof(PurchHistRecord, ItemNo), 0,
                       "ItemNo"),
        PurchHistField("Item Description", "%-40s", COLUMN_TEXT,
                       offsetof(PurchHistRecord, Description), 0, "Descrip"),
        PurchHistField("Quantity", "%11.4f", COLUMN_AMOUNT, offsetof(PurchHistRecord, Quantity),
                       offsetof(PurchHistRecord, PackSize), "Qty"),
        PurchHistField("Price", "%11.4f", COLUMN_DOUBLE, offsetof(PurchHistRecord, Price), 0,
                       "Price"),
        PurchHistField("Discount", "%12.2f", COLUMN_DOUBLE, offsetof(PurchHistRecord, Discount), 0,
                       "Discount"),
        PurchHistField("Extended", "%12.2f", COLUMN_DOUBLE, offsetof(PurchHistRecord, Extended), 0,
                       "Exteded"),
        TagLookUpField{},
    };
    return table;
}

int SelectKey(void* lookup)
{
    // F10 sends the select message to the list and answers 1.
    LookUpSendMsg(static_cast<TagLookUp*>(lookup), LK_MSG_SELECT);
    return 1;
}

}  // namespace

// ---- range readers

int CustHistorySummaryRead(int move, Table& summaries, const char* customer, char* key,
                           CustHistSummary* record)
{
    // Summary rows are kept to one customer, and on every successful read the open balance passes
    // through PassAmount.
    const int st =
        RangeRead(CustomerRange(customer), move, summaries, key, record, sizeof(CustHistSummary));
    if (st == 0)
        PassAmount(record);
    return st;
}

int CustHistoryDetailRead(int move, Table& details, const char* customer, const char* reference,
                          char* key, CustHistDetail* record)
{
    // Detail rows are kept to one customer's lines of one document.
    return RangeRead(DocumentRange(customer, reference), move, details, key, record,
                     sizeof(CustHistDetail));
}

int SubstituteProductRead(int move, Table& substitutes, const char* product, char* key,
                          AltProductRecord* record)
{
    // Substitutes start at the product's lowest line number, so a first move lands on the
    // product's first substitute.
    return RangeRead(ProductRange(product), move, substitutes, key, record,
                     sizeof(AltProductRecord));
}

// ---- customer history

int FlyDepHistory(const char* customer, uint16_t summaryHandle, uint16_t detailHandle, uint16_t row,
                  uint16_t column, uint16_t height, uint16_t width)
{
    // The state is cleared first, then the customer is copied to at most its size - 1 bytes. A
    // null customer leaves it empty, and the list then opens on its first row.
    g_history = HistoryRun{};
    if (customer != nullptr)
        std::memcpy(g_history.customer, customer, strnlen(customer, kCustomerSize - 1));
    g_history.summaryHandle = summaryHandle;
    g_history.detailHandle = detailHandle;
    g_history.summaryFile = bwps::No(FileNo::CustomerHistorySummary);
    g_history.detailFile = bwps::No(FileNo::CustomerHistoryDetail);
    char trimmed[kCustomerSize + 1] = {};
    bwps::text::Put(trimmed, bwps::text::FieldTrimRight(g_history.customer));
    char title[65] = {};
    char caption[65] = {};
    Formatted(361, trimmed, title, sizeof title);
    Formatted(361, "", caption, sizeof caption);
    std::vector<TagLookUpField> columns;
    std::vector<TagLookUpField> filter;
    // The summary's columns are loaded, and filter column 1 takes the customer. If either load
    // fails, 0 is answered and no list opens.
    if (!LoadColumns(FileNo::CustomerHistorySummary,
                     {2, 14, 9, 10, 7, 11, 12, 13, 8, 1, 3, 4, 15, 16, 17, 19}, columns) ||
        !LoadColumns(FileNo::CustomerHistorySummary, {1}, filter))
        return 0;
    AmountPictures(columns);
    {
        // The block ends before the return, so state puts back the summary file's key and position
        // as soon as the list closes.
        FileState state(summaryHandle, sizeof(CustHistSummary));
        Table::Lent(FileNo::CustomerHistorySummary, summaryHandle).SetKey(0);
        FxForm form{};
        SetupStandardScreen(&form, 0, 517);
        // Shift+F7 opens the lines of the document under the cursor, as Enter does through
        // RowAction.
        FxSetKeyHandler(&form, kShiftF7, DetailKey);
        FxSetKeyButton(&form, kShiftF7);
        FxSetKeyCaption(&form, kShiftF7, "DepHistory");
        TagLookUp lookup{};
        TagLookUpData data{};
        uint8_t work[32] = {};
        CustHistSummary buffer{};
        data.FileId = static_cast<uint16_t>(g_history.summaryFile);
        data.RecordLength = sizeof buffer;
        data.Handle = summaryHandle;
        data.Record = &buffer;
        data.KeyNumber = 0;
        SetColorSet(lookup.Colours, 3);
        lookup.Row = row;
        lookup.Column = column;
        lookup.Height = height;
        lookup.Width = width;
        lookup.Title = title;
        lookup.ReportTitle = caption;
        lookup.SearchPrompt = "Search :";
        lookup.Columns = columns.data();
        lookup.Data = &data;
        lookup.WorkArea = work;
        lookup.Form = &form;
        lookup.Read = SummaryRow;
        lookup.ReadAtPosition = SummaryPosition;
        lookup.Print = PrintLookUpList;
        lookup.RowAction = OpenDetail;
        // A customer code opens the list on a search; without one it opens on its first row.
        lookup.StartMode = g_history.customer[0] != '\0' ? LK_START_SEARCH : LK_START_FIRST;
        char value[kCustomerSize] = {};
        std::memcpy(value, g_history.customer, sizeof value);
        void* values[1] = {value};
        FilterLookUpProcess(&lookup, filter.data(), values);
    }
    // Answers 0 whether or not a list ran.
    return 0;
}

// ---- substitutes and product transactions

int FlySubstituteProducts(const char* product, const char* startText, int restorePosition,
                          uint16_t handle, void* record, uint16_t row, uint16_t column,
                          uint16_t height, uint16_t width)
{
    // The product is zeroed and copied to at most its size - 1 bytes. A null product leaves it
    // empty, so only rows whose code field starts with NUL are in range.
    std::memset(g_product, 0, sizeof g_product);
    if (product != nullptr)
        std::memcpy(g_product, product, strnlen(product, kProductSize - 1));
    Settings s;
    s.file = FileNo::AlternateProducts;
    s.recordLength = sizeof(AltProductRecord);
    s.titleText = "Lookup Substitute Products";
    s.columns = {1, 3, 4};
    s.key = 0;
    s.libraryReaders = true;
    // SubstituteRow and SubstituteSearch keep rows and searches to g_product's substitutes.
    s.rowReader = SubstituteRow;
    s.search = SubstituteSearch;
    s.f8f9 = Keys::Removed;
    s.shiftF9 = Switch::Left;
    s.formOptions = 0;
    s.formList = 0;
    s.stays = Stays::Always;
    return RunStandard(
        s, Call{startText, restorePosition, handle, record, row, column, height, width, nullptr});
}

int FlyTranP(const char* startText, int restorePosition, uint16_t handle, void* record,
             uint16_t row, uint16_t column, uint16_t height, uint16_t width)
{
    Settings s;
    s.file = FileNo::ProductActivity;
    s.recordLength = sizeof(TagProductActivity);
    s.titleId = 449;
    char title[65] = {};
    FxLoadString(s.titleId, sizeof title, title);
    char caption[96] = {};
    std::snprintf(caption, sizeof caption, "%s - FlyTranP", title);
    // caption points into this frame, and RunStandard returns before the frame ends.
    s.captionText = caption;
    s.columns = {2, 5, 10, 1, 12, 13, 14};
    s.key = 3;
    s.libraryReaders = true;
    s.f8f9 = Keys::Removed;
    s.shiftF9 = Switch::Left;
    s.stays = Stays::UnlessRestore;
    return RunStandard(
        s, Call{startText, restorePosition, handle, record, row, column, height, width, nullptr});
}

// ---- purchase history

CPurchHistColumn::CPurchHistColumn(TagLookUpField* field, tagTEXTMETRICA* metrics)
    : CDbLookupColumn(field, metrics)
{
}

CPurchHistColumn::~CPurchHistColumn() = default;

int CPurchHistColumn::ReadColumnInfo(const char* table, const char* column, void* out)
{
    // Column information comes from the built-in purchase-history table, not from a dictionary
    // file.
    return PurchHistColumnInfo(table, column, out);
}

int CPurchHistColumn::PurchHistColumnInfo(const char* table, const char* field, void* out)
{
    char t[64] = {};
    char f[64] = {};
    std::snprintf(t, sizeof t, "%s", table != nullptr ? table : "");
    std::snprintf(f, sizeof f, "%s", field != nullptr ? field : "");
    // Both names are trimmed by FxTrimText before comparing. Each row's fixed fields are copied
    // into longer zeroed buffers so that they compare as terminated text.
    FxTrimText(4, t);
    FxTrimText(4, f);
    for (const TagLookUpField* c = PurchHistTable(); c->Type != 0; ++c) {
        char rowTable[sizeof c->Table + 1] = {};
        char rowField[sizeof c->Column + 1] = {};
        std::memcpy(rowTable, c->Table, sizeof c->Table);
        std::memcpy(rowField, c->Column, sizeof c->Column);
        if (std::strcmp(rowTable, t) != 0 || std::strcmp(rowField, f) != 0)
            continue;
        // A null out only asks whether the column exists.
        if (out == nullptr)
            return 0;
        TagDictFieldSpec spec{};
        std::memcpy(spec.FileName, c->Table, sizeof c->Table);
        // The row's two offsets go to Value2 and Value3 and its picture to Name. For "Qty", these
        // are the offset of Quantity and the offset of PackSize.
        spec.Value2 = static_cast<int16_t>(c->Offset);
        spec.Value3 = static_cast<int16_t>(c->Offset2);
        spec.FieldType = static_cast<int16_t>(c->Type);
        std::memcpy(spec.Caption, c->Title, sizeof spec.Caption);
        std::memcpy(spec.Name, c->Picture, sizeof spec.Name);
        std::memcpy(out, &spec, sizeof spec);
        return 0;
    }
    // A table and column that are not in the table answer B_KEY_NOT_FOUND.
    return B_KEY_NOT_FOUND;
}

const TagLookUpField* CPurchHistColumn::Columns()
{
    return PurchHistTable();
}

int FlyCustPurchaseHistory(uint16_t handle, void* record107)
{
    if (record107 == nullptr)
        return 0;
    TagLookUpField columns[PURCH_HIST_COLUMNS + 1] = {};
    // The lookup gets its own copy of the table, terminator included.
    std::memcpy(columns, PurchHistTable(), sizeof columns);
    TagLookUp lookup{};
    TagLookUpData data{};
    uint8_t work[32] = {};
    // With file number 0 and the caller's record as the row buffer, rows are read straight into
    // record107, which must hold a PurchHistRecord.
    data.FileId = 0;
    data.RecordLength = sizeof(PurchHistRecord);
    data.Handle = handle;
    data.Record = record107;
    data.KeyNumber = 0;
    // The caller's file is read on key 0, which is set here and not put back after the list.
    Table::Lent(FileNo::None, handle).SetKey(0);
    FxForm form{};
    SetupStandardScreen(&form, 227, 0);
    // F10 selects the row under the cursor.
    FxSetKeyHandler(&form, kF10, SelectKey);
    FxSetKeyButton(&form, kF10);
    FxSetKeyCaption(&form, kF10, "Select");
    SetColorSet(lookup.Colours, 3);
    lookup.Row = 5;
    lookup.Column = 15;
    lookup.Height = 15;
    lookup.Width = 50;
    lookup.Title = "Lookup Customer Purchase History";
    lookup.SearchPrompt = "Search :";
    lookup.StartMode = LK_START_FIRST;
    lookup.Columns = columns;
    lookup.Data = &data;
    lookup.WorkArea = work;
    lookup.Form = &form;
    lookup.Print = PrintLookUpList;
    // Answers whatever DbLookUpProcess gives for the run.
    return DbLookUpProcess(&lookup);
}

void bwps::lookups::ResetHistory()
{
    // Clears the customer, document, handles and product that the lists share; it is registered
    // below as a session reset.
    g_history = HistoryRun{};
    std::memset(g_product, 0, sizeof g_product);
}

BWPS_ORDINAL(681, FlyDepHistory);
BWPS_ORDINAL(4080, FlyTranP);
BWPS_ORDINAL(6160, FlyCustPurchaseHistory);
BWPS_ORDINAL(6250, FlySubstituteProducts);

namespace {
[[maybe_unused]] const bool kStateReset = bwps::session::AddStateReset(bwps::lookups::ResetHistory);
}  // namespace
