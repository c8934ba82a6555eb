// Comma-separated export and import of a data file by dictionary columns.
#include "bwps/transfer.h"
#include "bwps/files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "aside_file.h"
#include "bwps/catalogue.h"
#include "bwps/counters.h"
#include "bwps/dictionary.h"
#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/money.h"
#include "bwps/ordinals.h"
#include "bwps/progress.h"
#include "bwps/record_pages.h"
#include "bwps/records/general.h"
#include "bwps/records/ledger.h"
#include "bwps/records/masters.h"
#include "bwps/records/products.h"
#include "bwps/records/promotions.h"
#include "bwps/records/sales.h"
#include "bwps/settings.h"
#include "bwps/stored_text.h"
#include "bwps/table.h"
#include "csv_writer.h"
#include "fx.h"
#include "recman.h"
#include "session/data/customer_defaults.h"
#include "session/data/import_documents.h"
#include "session/data/key_repeats.h"
#include "session/data/product_defaults.h"
#include "text_encoding.h"

#include <bwps/message_names.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kMaxParts = 64;
constexpr int kListParts = 14;
constexpr int kCountRow = 5;
constexpr int kLineRow = 6;
// Records written in one record-manager transaction by an import.
constexpr int kBatchRecords = 1000;
// A running count is shown at its first value and then every so many.
constexpr long kCountStep = 1000;

struct Column {
    TagColumnInfo info;
    int width = 0;                           // text: its characters at most
    int bytes = 0;                           // text: the field's bytes
    bwps::FileNo file = bwps::FileNo::None;  // text: set in the form its layout declares
    bool path = false;  // text: a folder or file's name, held as on disk (UTF-8)
};

struct Columns {
    std::vector<Column> list;
    // the file's every column in the order of their numbers: a line of an
    // export written before the last columns were added gives only the
    // first of them
    bool whole = false;
};

// The reason in UTF-8 (the file's own texts and names are UTF-8), cut
// between characters when it is longer than the context keeps.
void SetError(TransferContext* c, const std::string& text)
{
    const std::string cut = bwps::encoding::Utf8Cut(text, std::string::npos, sizeof c->Error - 1);
    std::memcpy(c->Error, cut.data(), cut.size());
    c->Error[cut.size()] = '\0';
}

// Why the data file of a transfer could not be opened, in words.
std::string DataFileRefusal(int fileNumber, int status)
{
    const std::string name = GetDataFileName(fileNumber);
    if (status == B_FILE_IN_USE || status == B_RECORD_IN_USE || status == B_INCOMPATIBLE_MODE)
        return name +
               ": the data file is in use: another process holds it locked; try again "
               "when it is done";
    if (status == B_PERMISSION_ERROR)
        return name +
               ": this user may not read the data file (make the company folder's files "
               "readable and writable for every user of bwpos)";
    if (status == B_FILE_NOT_FOUND)
        return name + ": the data file is missing";
    // the record manager's own line, naming the file at fault (a link at
    // the data file, a log of the folder)
    char line[1024] = {};
    char file[1024] = {};
    if (status == B_RECOVERY_FILE && RecmanProblem(line, sizeof line) > 0) {
        RecmanProblemFile(file, sizeof file);
        return name + ": record-manager error 14 on " + (file[0] ? file : name.c_str()) + " (" +
               line + ")";
    }
    return name + ": the data file cannot be opened (record-manager status " +
           std::to_string(status) + ")";
}

// Shows the failure of a line: one message naming file, line and column.
void ShowLineError(TransferContext* c)
{
    FxMessageBox(nullptr, bwps::encoding::StoredShown(c->Error).c_str(), "Import", FX_MB_ICONERROR,
                 0);
}

// "-" names standard input (import) or standard output (export).
bool Standard(const TransferContext* c)
{
    return std::strcmp(c->Path, "-") == 0;
}

// The text file as messages name it (messages are stored text).
std::string NameOf(const TransferContext* c)
{
    return Standard(c) ? std::string("standard input") : std::string(c->Path);
}

// Why a record or a batch could not be written: a full disk names the
// folder of the data file; another failure its status.
std::string WriteFailure(const TransferContext* c, int status)
{
    if (status != B_DISK_FULL)
        return "status " + std::to_string(status);
    const char* path = GetDataFilePath(c->FileNumber);
    std::string folder = path != nullptr ? path : "";
    const size_t slash = folder.find_last_of('/');
    folder.resize(slash == std::string::npos ? 0 : slash);
    return "the disk that holds " + (folder.empty() ? std::string("the company") : folder) +
           " is full: make room on it and import again";
}

// A file whose records are numbered one by one (offset 42, the file's
// unique key) from a counter of the general file: open items and customer
// history lines. Its number is all a record is known by, so the number of
// a line must name the same customer's same document as the record stored
// under it.
constexpr int kItemNumberOffset = 42;
constexpr int kItemNameBytes = 22;  // customer (11) and document (11)
bool NumberedItems(int fileNumber)
{
    return fileNumber == bwps::No(bwps::FileNo::ReceivablesOpenItems) ||
           fileNumber == bwps::No(bwps::FileNo::PayablesOpenItems) ||
           fileNumber == bwps::No(bwps::FileNo::CustomerHistoryDetail);
}

int32_t ItemNumber(const uint8_t* record)
{
    int32_t number = 0;
    std::memcpy(&number, record + kItemNumberOffset, sizeof number);
    return number;
}

// ---- Numbers brought in by import

// The number a counter gave a record: a 32-bit number, or the digits of a
// number kept as text (blanks around it); 0 for a text that is not one.
int32_t BinaryNumber(const uint8_t* record, std::size_t offset)
{
    int32_t number = 0;
    std::memcpy(&number, record + offset, sizeof number);
    return number;
}
int32_t TextNumber(const uint8_t* record, std::size_t offset, std::size_t width)
{
    const std::string text =
        bwps::text::FieldTrim(reinterpret_cast<const char*>(record) + offset, width);
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

// The highest numbers the lines of a file bring, and the counters they
// were given from, kept past them once the records are written, so that
// the next record the program numbers itself does not take a number
// already held: open items and history (the counters record), check
// register entries, ledger transactions (the record key, and each
// journal's own count, which their lines keep too), promotions (from their
// lines too), product activity and customer codes (counters of "0lastnumbers   ").
class NumbersBrought {
public:
    explicit NumbersBrought(int file) : file_(static_cast<bwps::FileNo>(file)) {}

    void Note(const uint8_t* record)
    {
        using bwps::FileNo;
        switch (file_) {
            case FileNo::ReceivablesOpenItems:
            case FileNo::PayablesOpenItems:
            case FileNo::CustomerHistoryDetail:
                Raise(highest_, ItemNumber(record));
                break;
            case FileNo::CheckRegister:
                Raise(highest_, BinaryNumber(record, kCheckNumberAt));
                break;
            case FileNo::LedgerHeader: {
                const auto* header = reinterpret_cast<const TagGLHeader*>(record);
                Raise(highest_, header->TranKey);
                const std::string journal =
                    bwps::text::FieldTrim(header->JournalCode, sizeof header->JournalCode);
                Raise(journals_[journal],
                      TextNumber(record, offsetof(TagGLHeader, TranNo), sizeof header->TranNo));
                break;
            }
            case FileNo::LedgerDetail: {
                // lines brought without their transaction still hold its
                // number in their journal
                const auto* line = reinterpret_cast<const TagLedgerDetail*>(record);
                const std::string journal =
                    bwps::text::FieldTrim(line->JournalCode, sizeof line->JournalCode);
                Raise(journals_[journal],
                      TextNumber(record, offsetof(TagLedgerDetail, TranNo), sizeof line->TranNo));
                break;
            }
            case FileNo::PromotionHeader:
                Raise(highest_, TextNumber(record, offsetof(PromotionHeaderRecord, Number),
                                           sizeof PromotionHeaderRecord::Number));
                break;
            case FileNo::PromotionProducts:
            case FileNo::PromotionCustomers:
                // lines brought without their promotion still hold its number
                Raise(highest_, TextNumber(record, offsetof(PromotionProductLine, Number),
                                           sizeof PromotionProductLine::Number));
                break;
            case FileNo::Journals: {
                const auto* journal = reinterpret_cast<const TagJournal*>(record);
                Raise(journals_[bwps::text::FieldTrim(journal->JournalCode,
                                                      sizeof journal->JournalCode)],
                      0);
                break;
            }
            case FileNo::ProductActivity:
                Raise(highest_, TextNumber(record, offsetof(TagProductActivity, Number),
                                           sizeof TagProductActivity::Number));
                break;
            case FileNo::Customers:
                Raise(highest_, TextNumber(record, offsetof(CustomerRecord, Code),
                                           sizeof CustomerRecord::Code));
                break;
            default:
                break;
        }
    }

    // The stored record a line changes: a journal's count before the
    // import.
    void NoteHeld(const uint8_t* stored)
    {
        if (file_ != bwps::FileNo::Journals)
            return;
        const auto* journal = reinterpret_cast<const TagJournal*>(stored);
        const uint32_t last = journal->LastNumber;  // a packed field, read by value
        Raise(journals_[bwps::text::FieldTrim(journal->JournalCode, sizeof journal->JournalCode)],
              static_cast<int32_t>(std::min<uint32_t>(last, INT32_MAX)));
    }

    // Moves the counters on; the reason when one could not be.
    std::string Keep() const
    {
        using bwps::FileNo;
        switch (file_) {
            case FileNo::ReceivablesOpenItems:
            case FileNo::PayablesOpenItems:
            case FileNo::CustomerHistoryDetail:
            case FileNo::CheckRegister:
                return Failed(bwps::KeepIndexValuePast(bwps::No(file_), highest_), highest_);
            case FileNo::LedgerDetail:
                for (const auto& [journal, number] : journals_)
                    if (const std::string why = KeepJournalPast(journal, number); !why.empty())
                        return why;
                return {};
            case FileNo::LedgerHeader: {
                if (const std::string why =
                        Failed(bwps::KeepIndexValuePast(bwps::No(file_), highest_), highest_);
                    !why.empty())
                    return why;
                for (const auto& [journal, number] : journals_)
                    if (const std::string why = KeepJournalPast(journal, number); !why.empty())
                        return why;
                return {};
            }
            case FileNo::Journals:
                // a journal's count, whatever the line gave, stays at
                // least what it was and past the transactions of it the
                // ledger holds
                for (const auto& [journal, number] : journals_)
                    if (const std::string why =
                            KeepJournalPast(journal, std::max(number, HighestTransaction(journal)));
                        !why.empty())
                        return why;
                return {};
            case FileNo::PromotionHeader:
            case FileNo::PromotionProducts:
            case FileNo::PromotionCustomers:
                return KeepLastNumberPast(FileNo::General, GENERAL_KEY_LASTNUMBERS,
                                          kPromotionCounter, highest_);
            case FileNo::ProductActivity:
                // numbered from the accounting company's counters when
                // interfaced
                return IsInterfacedToAccounting() != 0
                           ? KeepLastNumberPast(FileNo::AccountingGeneral, GENERAL_KEY_TRANSINFO,
                                                kInterfacedActivityCounter, highest_)
                           : KeepLastNumberPast(FileNo::General, GENERAL_KEY_LASTNUMBERS,
                                                kActivityCounter, highest_);
            case FileNo::Customers:
                return KeepLastNumberPast(FileNo::General, GENERAL_KEY_LASTNUMBERS,
                                          kCustomerCounter, highest_);
            default:
                return {};
        }
    }

private:
    static constexpr std::size_t kCheckNumberAt = 114;  // a register entry's number
    static constexpr int kCustomerCounter = LASTNUMBER_SECOND;
    static constexpr int kPromotionCounter = 5;
    static constexpr int kActivityCounter = 8;
    static constexpr int kInterfacedActivityCounter = 15;

    static void Raise(int32_t& highest, int32_t number) { highest = std::max(highest, number); }
    static std::string Failed(int status, int32_t number)
    {
        return status == 0
                   ? std::string()
                   : "the count their numbers are given from could not be kept past " +
                         std::to_string(number) + " (status " + std::to_string(status) + ")";
    }

    // Counter `counter` of the general record `key` (of "0lastnumbers   "
    // or "0TransInfo     ") at least at `number`. A company without the
    // record has nothing to keep.
    static std::string KeepLastNumberPast(bwps::FileNo file, const char* key, int counter,
                                          int32_t number)
    {
        if (number <= 0)
            return {};
        bwps::Table general;
        bwps::Status s = general.Open(file);
        if (!s.Ok()) {
            s.Report();
            return Failed(s.status, number);
        }
        TagTransInfo record{};  // the longer of the two layouts
        const int length = std::strcmp(key, GENERAL_KEY_TRANSINFO) == 0 ? GENERAL_TRANSINFO_SIZE
                                                                        : GENERAL_LASTNUMBERS_SIZE;
        bwps::KeyBuffer buffer;
        std::memcpy(buffer.bytes, key, GENERAL_KEY_SIZE);
        s = general.Get(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, buffer.bytes, &record, length);
        if (s.NotFound())
            return {};
        if (s.Ok() && record.Counters[counter] < number) {
            record.Counters[counter] = number;
            s = general.Write(B_UPDATE, &record, length, &buffer);
        }
        general.UnlockAll();
        if (!s.Ok())
            s.Report();
        return Failed(s.status, number);
    }

    // The highest number of the journal's transactions in the ledger.
    static int32_t HighestTransaction(const std::string& code)
    {
        bwps::Table headers;
        if (!headers.Open(bwps::FileNo::LedgerHeader).Ok())
            return 0;
        TagGLHeader header{};
        char journal[sizeof header.JournalCode] = {};
        bwps::text::StoredKey(bwps::FileNo::LedgerHeader, journal, sizeof journal, code);
        bwps::KeyBuffer key;
        std::memcpy(key.bytes, journal, sizeof journal);
        int32_t highest = 0;
        for (bwps::Status s = headers.Get(B_GET_GE, key, header);
             s.Ok() && std::memcmp(header.JournalCode, journal, sizeof journal) == 0;
             s = headers.Get(B_GET_NEXT, key, header))
            Raise(highest, TextNumber(reinterpret_cast<const uint8_t*>(&header),
                                      offsetof(TagGLHeader, TranNo), sizeof header.TranNo));
        return highest;
    }

    // The journal's count of transaction numbers at least at `number` (a
    // journal not in the journals file is added with it).
    static std::string KeepJournalPast(const std::string& code, int32_t number)
    {
        if (number <= 0)
            return {};
        bwps::Table journals;
        bwps::Status s = journals.Open(bwps::FileNo::Journals);
        if (!s.Ok()) {
            s.Report();
            return Failed(s.status, number);
        }
        TagJournal journal{};
        bwps::text::StoredKey(bwps::FileNo::Journals, journal.JournalCode,
                              sizeof journal.JournalCode, code);
        bwps::KeyBuffer key;
        key.Set(journal.JournalCode);
        // (a read that finds nothing leaves the record cleared)
        TagJournal record{};
        s = journals.Get(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, key, record);
        if (s.NotFound()) {
            journal.LastNumber = static_cast<uint32_t>(number);
            s = journals.Insert(journal);
        } else if (s.Ok() && record.LastNumber < static_cast<uint32_t>(number)) {
            record.LastNumber = static_cast<uint32_t>(number);
            s = journals.Update(record);
        }
        journals.UnlockAll();
        if (!s.Ok())
            s.Report();
        return s.Ok() ? std::string() : "journal " + code + ": " + Failed(s.status, number);
    }

    bwps::FileNo file_;
    int32_t highest_ = 0;
    std::map<std::string, int32_t> journals_;
};

std::string Where(const TransferContext* c, int line, int column)
{
    std::string s = NameOf(c) + ", line " + std::to_string(line);
    if (column > 0)
        s += ", column " + std::to_string(column);
    return s + ": ";
}

int PictureWidth(const char* picture)
{
    char work[20] = {};
    std::snprintf(work, sizeof work, "%s", picture);
    FxTrimText(5, work);
    return FxPictureWidth(work);
}

// A picture of a path field ("%-143sP"): its text is a name on disk.
bool IsPathPicture(const char* picture)
{
    char work[20] = {};
    std::snprintf(work, sizeof work, "%s", picture);
    FxTrimText(5, work);
    const size_t n = std::strlen(work);
    return n > 1 && work[n - 1] == 'P' && work[n - 2] == 's';
}

int PictureDecimals(const char* picture)
{
    int decimals = 0, width = 0, sign = 0;
    if (FxPictureNumberInfo(picture, &decimals, &width, &sign) != 0)
        return 2;
    return decimals;
}

// The numbers of a file's every column, in the dictionary's order: those
// that lie inside its record.
std::vector<int> FileColumnNumbers(bwps::Table& dictionary, const char* table, int length)
{
    std::vector<int> numbers;
    char key[256] = {};
    std::memcpy(key, table, 12);
    TagDictionaryRecord record{};
    for (bwps::Status s = dictionary.Get(B_GET_GE, key, &record, DICTIONARY_RECORD_SIZE);
         s.Ok() && std::memcmp(record.TableName, table, 12) == 0;
         s = dictionary.Get(B_GET_NEXT, key, &record, DICTIONARY_RECORD_SIZE)) {
        if (record.Offset + record.Length <= length)
            numbers.push_back(record.Number);
    }
    return numbers;
}

// The column list of the context: parts 1-14 of the text, each a list of
// column numbers and runs of them ("1-203"). False (with the error set) when a column cannot be
// read or is of a kind this transfer cannot write.
bool BuildColumns(TransferContext* c, Columns& columns)
{
    std::vector<std::string> parts;
    std::string text = c->ColumnList;
    size_t start = 0;
    while (static_cast<int>(parts.size()) < kMaxParts) {
        const size_t end = text.find(';', start);
        parts.push_back(
            text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    bwps::Table dictionary;
    const bwps::Status opened = dictionary.Open(bwps::FileNo::DictionaryColumns);
    if (!opened.Ok()) {
        opened.Report(1, 0);
        SetError(c, "the data dictionary cannot be opened");
        return false;
    }
    char table[13];
    DataFileTableName(c->FileNumber, table);
    const int length = GetDataFileRecordLength(c->FileNumber);
    bool ok = true;
    for (size_t p = 1; p < parts.size() && p <= kListParts && ok; ++p) {
        const std::string& part = parts[p];
        size_t i = 0;
        while (i < part.size() && ok) {
            size_t comma = part.find(',', i);
            std::string item =
                part.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
            i = comma == std::string::npos ? part.size() : comma + 1;
            if (item.find_first_not_of(' ') == std::string::npos)
                continue;
            // a number, or a run of numbers "first-last" (the list of a
            // file of many columns)
            const char* digits = item.c_str();
            char* end = nullptr;
            const long first = std::strtol(digits, &end, 10);
            long last = first;
            bool bad = end == digits;
            const char* rest = end;
            while (*rest == ' ')
                ++rest;
            if (!bad && *rest == '-') {
                const char* from = rest + 1;
                last = std::strtol(from, &end, 10);
                bad = end == from;
                rest = end;
                while (*rest == ' ')
                    ++rest;
            }
            if (bad || *rest != '\0' || first < 1 || last < first || last > 32767) {
                SetError(c, "\"" + item + "\" is not a column number");
                ok = false;
                break;
            }
            for (long number = first; number <= last && ok; ++number) {
                Column col;
                if (GetColumnDefinition(dictionary, static_cast<int>(number), table, &col.info) !=
                    0) {
                    SetError(c,
                             "column " + std::to_string(number) + " is not in the data dictionary");
                    ok = false;
                    break;
                }
                const int kind = col.info.Kind;
                if (kind < COLUMN_CHAR || kind > COLUMN_AMOUNT) {
                    SetError(c, "column " + std::to_string(number) +
                                    " is of a kind that cannot be transferred");
                    ok = false;
                    break;
                }
                col.width = kind == COLUMN_TEXT ? PictureWidth(col.info.Picture) : 0;
                col.path = kind == COLUMN_TEXT && IsPathPicture(col.info.Picture);
                col.file = static_cast<bwps::FileNo>(c->FileNumber);
                col.bytes = col.width + 1;
                const bwps::records::FieldForm* form =
                    bwps::records::FormOf(col.file, col.info.Offset);
                if (kind == COLUMN_TEXT && form != nullptr &&
                    form->kind == bwps::records::FieldKind::Text) {
                    // a column wider than the text field its layout declares
                    // there holds that field: the rest of its bytes are the
                    // field's own (the billing code's ledger account)
                    if (form->width < col.bytes) {
                        col.bytes = form->width;
                        col.width = form->width - 1;
                    }
                    // a field whose text may take its whole width (no NUL after it)
                    if (form->width == col.bytes &&
                        form->padding == bwps::records::TextPadding::BlanksOrFull)
                        col.width = col.bytes;
                }
                // a field of bytes whose text may take its whole width (the
                // product activity's two document-kind letters, "PP")
                if (kind == COLUMN_TEXT && form != nullptr &&
                    form->kind == bwps::records::FieldKind::Bytes && form->width == col.bytes)
                    col.width = col.bytes;
                const int size = kind == COLUMN_TEXT ? col.bytes : col.info.Length;
                if (col.info.Offset < 0 || col.info.Offset + size > length) {
                    SetError(c, "column " + std::to_string(number) + " lies outside the record");
                    ok = false;
                    break;
                }
                columns.list.push_back(col);
            }
        }
    }
    if (ok && !columns.list.empty()) {
        const std::vector<int> every = FileColumnNumbers(dictionary, table, length);
        columns.whole = every.size() == columns.list.size();
        for (size_t i = 0; i < columns.list.size() && columns.whole; ++i)
            columns.whole = columns.list[i].info.Number == every[i];
    }
    dictionary.Close();
    if (ok && columns.list.empty()) {
        SetError(c, "no column is listed");
        ok = false;
    }
    return ok;
}

template <class T>
T Read(const uint8_t* record, int offset)
{
    T v;
    std::memcpy(&v, record + offset, sizeof v);
    return v;
}

template <class T>
void Write(uint8_t* record, int offset, T v)
{
    std::memcpy(record + offset, &v, sizeof v);
}

// A number as text: with `decimals` decimals, or with as many more as the
// value holds, so that the text reads back to the very value (export then
// import keeps it byte for byte: a float as a float); a zero of either
// sign is written 0.
std::string Number(double value, int decimals, bool single = false)
{
    char text[400];
    if (value == 0.0)
        value = 0.0;
    decimals = std::clamp(decimals, 0, 60);
    int places = decimals;
    for (; places <= 60; ++places) {
        std::snprintf(text, sizeof text, "%.*f", places, value);
        if (single ? std::strtof(text, nullptr) == static_cast<float>(value)
                   : std::strtod(text, nullptr) == value)
            break;
    }
    if (places > decimals && places <= 60) {
        // a value past its column's decimals is written with the 17
        // significant digits of a stored value, which import keeps as
        // written where it rounds a typed number to the column
        const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
        std::snprintf(text, sizeof text, "%.*f", std::clamp(16 - magnitude, places, 60), value);
    }
    if (std::strspn(text, "-0.") == std::strlen(text))
        std::snprintf(text, sizeof text, "%.*f", decimals, 0.0);
    return text;
}

// One column's value as text (stored text).
std::string FormatValue(const Column& col, const uint8_t* record)
{
    const int o = col.info.Offset;
    switch (col.info.Kind) {
        case COLUMN_CHAR: {
            const char ch = static_cast<char>(record[o]);
            return ch == '\0' ? std::string() : std::string(1, ch);
        }
        case COLUMN_TEXT: {
            std::string text(
                reinterpret_cast<const char*>(record + o),
                strnlen(reinterpret_cast<const char*>(record + o), static_cast<size_t>(col.width)));
            std::vector<char> work(text.begin(), text.end());
            work.push_back('\0');
            FxTrimText(4, work.data());
            return work.data();
        }
        case COLUMN_DATE: {
            const int32_t date = Read<int32_t>(record, o);
            if (date == 0)
                return std::string();
            char text[16] = {};
            FxDateFormatLong(text, date);
            return text;
        }
        case COLUMN_BYTE:
            return std::to_string(record[o]);
        case COLUMN_INT16:
            return std::to_string(Read<int16_t>(record, o));
        case COLUMN_UINT16:
            return std::to_string(Read<uint16_t>(record, o));
        case COLUMN_INT32:
            return std::to_string(Read<int32_t>(record, o));
        case COLUMN_UINT32:
            return std::to_string(Read<uint32_t>(record, o));
        case COLUMN_FLOAT:
            return Number(Read<float>(record, o), PictureDecimals(col.info.Picture), true);
        case COLUMN_DOUBLE:
            return Number(Read<double>(record, o), PictureDecimals(col.info.Picture));
        case COLUMN_AMOUNT:
            return Number(Read<double>(record, o), PictureDecimals(col.info.Picture));
        default:
            return std::string();
    }
}

// A control byte in a column (a one-character column, or anywhere in a
// text): a text file cannot carry the byte itself, so it is written as its
// picture (U+2400 + the byte, U+2421 for DEL), which the import reads back to
// the same byte. The byte a list shows a mark with is one of them: a check
// mark is no character a text can hold.
bool IsControlByte(uint8_t byte)
{
    return byte != 0 && (byte < 0x20 || byte == 0x7F);
}

std::string ControlPicture(uint8_t byte)
{
    const int code = byte == 0x7F ? 0x2421 : 0x2400 + byte;
    return {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
            static_cast<char>(0x80 | (code & 0x3F))};
}

bool HasControlByte(const std::string& stored)
{
    for (const char c : stored)
        if (IsControlByte(static_cast<uint8_t>(c)))
            return true;
    return false;
}

// A text as UTF-8 with each control byte written as its picture.
std::string WithControlPictures(const std::string& stored)
{
    std::string utf8, run;
    for (const char c : stored) {
        if (!IsControlByte(static_cast<uint8_t>(c))) {
            run += c;
            continue;
        }
        utf8 += bwps::encoding::Utf8FromStored(run) + ControlPicture(static_cast<uint8_t>(c));
        run.clear();
    }
    return utf8 + bwps::encoding::Utf8FromStored(run);
}

// The control byte a picture stands for; false for any other text.
bool ControlOfPicture(const std::string& text, uint8_t* byte)
{
    for (int b = 1; b < 0x80; ++b)
        if (IsControlByte(static_cast<uint8_t>(b)) &&
            text == ControlPicture(static_cast<uint8_t>(b))) {
            *byte = static_cast<uint8_t>(b);
            return true;
        }
    return false;
}

// A quoted value that the line ends inside: a spreadsheet writes a line
// break within a cell so, and a line of the file is one record.
constexpr const char* kNotClosed = "a quoted text is not closed";
constexpr const char* kLineBreakInValue =
    "a quoted value goes on past the end of its line: a line break inside a value (a cell "
    "of more than one line) cannot be imported; take it out of the value";

// Splits one line into fields (RFC 4180 within one line). False with the
// error text set.
bool SplitLine(const std::string& line, char separator, char quote,
               std::vector<std::string>& fields, std::vector<bool>& quoted, std::string& error,
               int& errorField)
{
    fields.clear();
    quoted.clear();
    size_t i = 0;
    for (;;) {
        std::string field;
        bool isQuoted = false;
        if (i < line.size() && line[i] == quote) {
            isQuoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == quote) {
                    if (i + 1 < line.size() && line[i + 1] == quote) {
                        field += quote;
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                field += line[i++];
            }
            if (!closed) {
                error = kNotClosed;
                errorField = static_cast<int>(fields.size()) + 1;
                return false;
            }
            if (i < line.size() && line[i] != separator) {
                error = "a quote stands inside a value";
                errorField = static_cast<int>(fields.size()) + 1;
                return false;
            }
        } else {
            while (i < line.size() && line[i] != separator) {
                if (line[i] == quote) {
                    error = "a quote stands inside a value";
                    errorField = static_cast<int>(fields.size()) + 1;
                    return false;
                }
                field += line[i++];
            }
        }
        fields.push_back(field);
        quoted.push_back(isQuoted);
        if (i >= line.size())
            break;
        ++i;  // the separator
    }
    return true;
}

bool ParseInteger(const std::string& text, long long low, long long high, long long& value)
{
    std::string t = text;
    while (!t.empty() && t.front() == ' ')
        t.erase(0, 1);
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    if (t.empty()) {
        value = 0;
        return true;
    }
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(t.c_str(), &end, 10);
    if (errno != 0 || end == t.c_str() || *end != '\0' || v < low || v > high)
        return false;
    value = v;
    return true;
}

bool ParseReal(const std::string& text, double& value)
{
    std::string t = text;
    while (!t.empty() && t.front() == ' ')
        t.erase(0, 1);
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    if (t.empty()) {
        value = 0;
        return true;
    }
    // a plain decimal number: a sign, digits and one point; no exponent,
    // hexadecimal, infinity or not-a-number
    bool digit = false, point = false;
    for (size_t i = t[0] == '+' || t[0] == '-' ? 1 : 0; i < t.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(t[i])))
            digit = true;
        else if (t[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    if (!digit)
        return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (errno != 0 || end == t.c_str() || *end != '\0' || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// True when the number, written as the column's picture writes it
// ("%11.4f": four decimals), takes no more places than the picture has;
// else false with the reason. A picture without a width takes any number.
bool FitsPicture(const Column& col, double value, std::string& why)
{
    const std::string picture(col.info.Picture, strnlen(col.info.Picture, sizeof col.info.Picture));
    int width = 0, decimals = 0;
    if (std::sscanf(picture.c_str(), "%%%d.%df", &width, &decimals) != 2 &&
        std::sscanf(picture.c_str(), "%%-%d.%df", &width, &decimals) != 2)
        return true;
    if (width <= 0 || decimals < 0 || decimals > 15)
        return true;
    char shown[400];
    const int places = std::snprintf(shown, sizeof shown, "%.*f", decimals, value);
    if (places <= width)
        return true;
    why = "the number takes " + std::to_string(places) + " places written with " +
          std::to_string(decimals) + " decimals; the column has " + std::to_string(width) + " (" +
          picture + ")";
    return false;
}

// The decimals a number column keeps, as its picture writes it ("%11.4f":
// four); -1 for a picture that names none.
int ColumnDecimals(const Column& col)
{
    const std::string picture(col.info.Picture, strnlen(col.info.Picture, sizeof col.info.Picture));
    int width = 0, decimals = -1;
    if (std::sscanf(picture.c_str(), "%%%d.%df", &width, &decimals) != 2 &&
        std::sscanf(picture.c_str(), "%%-%d.%df", &width, &decimals) != 2)
        return -1;
    return decimals >= 0 && decimals <= 12 ? decimals : -1;
}

// A number rounded to `decimals` places by the one money rule (1.005 is
// 1.01 at two, as the posting rounds it); one too large to have places
// left is whole already.
double AtDecimals(double value, int decimals)
{
    if (decimals < 0 || std::fabs(value) * std::pow(10.0, decimals) >= 4503599627370496.0)
        return value;
    return bwps::money::Round(value, decimals);
}

// A number written with the digits of a stored value rather than typed:
// 15 significant digits or more, as export writes a value that holds more
// places than its column (a quantity summed by the posting, 6.800000000000001).
constexpr int kStoredValueDigits = 15;
bool WithStoredDigits(const std::string& text)
{
    int digits = 0;
    bool leading = true;
    for (const char ch : text) {
        if (ch < '0' || ch > '9')
            continue;
        leading = leading && ch == '0';
        digits += leading ? 0 : 1;
    }
    return digits >= kStoredValueDigits;
}

// A number as its column keeps it: at the column's decimals, unless the
// text gives it with the digits of a stored value, which it keeps.
double AtColumnDecimals(const Column& col, const std::string& text, double value)
{
    return WithStoredDigits(text) ? value : AtDecimals(value, ColumnDecimals(col));
}

// The form of a one-character column that its layout declares a flag of
// known values; null for any other column.
const bwps::records::FieldForm* FlagForm(const Column& col)
{
    if (col.info.Kind != COLUMN_CHAR)
        return nullptr;
    const bwps::records::FieldForm* form = bwps::records::FormOf(col.file, col.info.Offset);
    if (form == nullptr || form->kind != bwps::records::FieldKind::Flag || form->values == nullptr)
        return nullptr;
    return form;
}

// "the column keeps Y or N": the values of a flag column; empty for a
// column that is no flag.
std::string FlagKeeps(const Column& col)
{
    const bwps::records::FieldForm* form = FlagForm(col);
    if (form == nullptr)
        return std::string();
    std::string keeps = "the column keeps ";
    for (const char* v = form->values; *v != '\0'; ++v) {
        keeps += v == form->values ? "" : v[1] == '\0' ? " or " : ", ";
        keeps += IsControlByte(static_cast<uint8_t>(*v)) ? ControlPicture(static_cast<uint8_t>(*v))
                                                         : std::string(1, *v);
    }
    return keeps;
}

const char* AllowedWhat(const Column& col);

// Stores one field in the record by its column; false with the reason.
bool StoreValue(const Column& col, const std::string& text, uint8_t* record, std::string& why)
{
    const int o = col.info.Offset;
    long long n = 0;
    double d = 0;
    switch (col.info.Kind) {
        case COLUMN_CHAR:
            if (text.size() > 1) {
                // a flag names what it keeps ("TRUE", "Yes" or "Y " for Y)
                why = "\"" + bwps::encoding::Utf8FromStored(text) + "\"";
                if (const char* what = AllowedWhat(col))
                    why += std::string(": ") + what;
                else if (FlagForm(col) != nullptr)
                    why += ": " + FlagKeeps(col);
                else
                    why += " is longer than one character";
                return false;
            }
            record[o] = text.empty() ? 0 : static_cast<uint8_t>(text[0]);
            return true;
        case COLUMN_TEXT: {
            if (static_cast<int>(text.size()) > col.width) {
                why = col.path
                          ? "the name takes more than " + std::to_string(col.width) + " bytes"
                          : "the text is longer than " + std::to_string(col.width) + " characters";
                return false;
            }
            std::vector<char> work(text.begin(), text.end());
            work.push_back('\0');
            FxTrimText(4, work.data());
            const std::string trimmed(work.data(), strnlen(work.data(), text.size()));
            const bwps::records::FieldForm* form = bwps::records::FormOf(col.file, o);
            if (form != nullptr && form->kind == bwps::records::FieldKind::Bytes &&
                col.width == col.bytes) {
                // bytes that hold letters of their whole width: as given
                std::memset(record + o, 0, static_cast<size_t>(col.bytes));
                std::memcpy(record + o, trimmed.data(), trimmed.size());
                return true;
            }
            bwps::text::PutStoredAt(col.file, record, o, static_cast<size_t>(col.bytes), trimmed);
            return true;
        }
        case COLUMN_DATE: {
            std::string t = text;
            while (!t.empty() && t.back() == ' ')
                t.pop_back();
            if (t.find_first_not_of(' ') == std::string::npos) {
                Write<int32_t>(record, o, 0);
                return true;
            }
            const int32_t date = FxDateParse(t.c_str());
            if (date == 0) {
                why = "\"" + bwps::encoding::Utf8FromStored(text) + "\" is not a date";
                return false;
            }
            Write<int32_t>(record, o, date);
            return true;
        }
        case COLUMN_BYTE:
            if (!ParseInteger(text, 0, 255, n))
                break;
            record[o] = static_cast<uint8_t>(n);
            return true;
        case COLUMN_INT16:
            if (!ParseInteger(text, INT16_MIN, INT16_MAX, n))
                break;
            Write<int16_t>(record, o, static_cast<int16_t>(n));
            return true;
        case COLUMN_UINT16:
            if (!ParseInteger(text, 0, UINT16_MAX, n))
                break;
            Write<uint16_t>(record, o, static_cast<uint16_t>(n));
            return true;
        case COLUMN_INT32:
            if (!ParseInteger(text, INT32_MIN, INT32_MAX, n))
                break;
            Write<int32_t>(record, o, static_cast<int32_t>(n));
            return true;
        case COLUMN_UINT32:
            if (!ParseInteger(text, 0, UINT32_MAX, n))
                break;
            Write<uint32_t>(record, o, static_cast<uint32_t>(n));
            return true;
        case COLUMN_FLOAT:
            if (!ParseReal(text, d) || std::fabs(d) > std::numeric_limits<float>::max())
                break;
            d = AtColumnDecimals(col, text, d);
            if (!FitsPicture(col, d, why))
                return false;
            Write<float>(record, o, static_cast<float>(d));
            return true;
        case COLUMN_DOUBLE:
        case COLUMN_AMOUNT:
            if (!ParseReal(text, d))
                break;
            d = AtColumnDecimals(col, text, d);
            if (!FitsPicture(col, d, why))
                return false;
            Write<double>(record, o, d);
            return true;
        default:
            why = "the column cannot be read";
            return false;
    }
    why = "\"" + bwps::encoding::Utf8FromStored(text) + "\" is not a number of this column";
    return false;
}

// A value holds text only: no NUL or other control character, and UTF-8
// that stored text can hold; `stored` gets it as stored text. False with
// the reason.
bool HoldsNoControl(const std::string& text, std::string& why)
{
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", b);
            why = std::string("the value holds the control character ") + hex;
            return false;
        }
    }
    return true;
}

bool PlainText(const std::string& text, std::string& stored, std::string& why)
{
    return HoldsNoControl(text, why) && bwps::encoding::StoredFromUtf8(text, stored, &why);
}

// A name on disk is held as it is (UTF-8): no control character, and
// valid UTF-8. False with the reason.
bool PathText(const std::string& text, std::string& held, std::string& why)
{
    if (!HoldsNoControl(text, why))
        return false;
    if (!bwps::encoding::IsUtf8(text)) {
        why = "the value is not valid UTF-8";
        return false;
    }
    held = text;
    return true;
}

// Why a value is refused, where it is not UTF-8: the file was saved in
// another character set (a spreadsheet's plain "CSV" is Windows-1252), and
// the way to save it as import reads it.
std::string WithTheWayToUtf8(const std::string& value, const std::string& why)
{
    if (bwps::encoding::IsUtf8(value))
        return why;
    return "the text is not UTF-8 (a spreadsheet saves plain \"CSV\" in Windows-1252); import "
           "reads UTF-8 (save it as \"CSV UTF-8\")";
}

// A text value as stored text, the pictures of control bytes (as export
// writes them) read back to their bytes; false with the reason as
// PlainText.
bool TextWithControls(const std::string& text, std::string& stored, std::string& why)
{
    stored.clear();
    size_t from = 0;
    for (size_t at = 0; at + 3 <= text.size(); ++at) {
        uint8_t control = 0;
        if (static_cast<uint8_t>(text[at]) != 0xE2 ||
            !ControlOfPicture(text.substr(at, 3), &control))
            continue;
        std::string piece;
        if (!PlainText(text.substr(from, at - from), piece, why))
            return false;
        stored += piece;
        stored += static_cast<char>(control);
        from = at + 3;
        at += 2;
    }
    std::string piece;
    if (!PlainText(text.substr(from), piece, why))
        return false;
    stored += piece;
    return true;
}

// The values a column of a master file may hold, as its editor offers
// them; a value outside them is refused with its line and column.
struct Allowed {
    bwps::FileNo file;
    int offset;
    const char* letters;  // a character column: one of these
    int low, high;        // a number column: within these
    const char* what;     // what the column holds
};

constexpr Allowed kAllowed[] = {
    {bwps::FileNo::Products, 268, nullptr, 1, 3,
     "the item type is 1 (Normal), 2 (Non-Inventory) or 3 (Negative)"},
    {bwps::FileNo::Products, 667, "AI", 0, 0, "the status is A (active) or I (inactive)"},
    {bwps::FileNo::Products, 262, "YN", 0, 0, "the flag is Y or N"},
    {bwps::FileNo::Products, 263, "YN", 0, 0, "the flag is Y or N"},
    {bwps::FileNo::Products, 264, "YN", 0, 0, "the flag is Y or N"},
    {bwps::FileNo::Products, 265, "YN", 0, 0, "the flag is Y or N"},
    {bwps::FileNo::Products, 266, "YN", 0, 0, "the flag is Y or N"},
    {bwps::FileNo::Products, 267, "YN", 0, 0, "the flag is Y or N"},
    {bwps::FileNo::Products, 270, nullptr, 1, INT16_MAX, "the units are at least 1"},
    {bwps::FileNo::Products, 272, nullptr, 1, INT16_MAX, "the units are at least 1"},
    {bwps::FileNo::Tenders, 42, "YN", 0, 0, "the column keeps Y or N"},
    {bwps::FileNo::Tenders, 96, "KCO", 0, 0, "the column keeps K, C or O"},
};

// What a column of a master file holds, where it is one of those; null
// for any other column.
const char* AllowedWhat(const Column& col)
{
    for (const Allowed& a : kAllowed)
        if (a.file == col.file && a.offset == col.info.Offset)
            return a.what;
    return nullptr;
}

// False (with the reason) when the column's stored value is outside what
// its file allows.
bool WithinAllowed(const TransferContext* c, const Column& col, const uint8_t* record,
                   std::string& why)
{
    for (const Allowed& a : kAllowed) {
        if (bwps::No(a.file) != c->FileNumber || a.offset != col.info.Offset)
            continue;
        bool ok = true;
        const int o = col.info.Offset;
        switch (col.info.Kind) {
            case COLUMN_CHAR:
                ok = a.letters != nullptr && record[o] != 0 &&
                     std::strchr(a.letters, record[o]) != nullptr;
                break;
            case COLUMN_BYTE:
                ok = record[o] >= a.low && record[o] <= a.high;
                break;
            case COLUMN_INT16:
                ok = Read<int16_t>(record, o) >= a.low && Read<int16_t>(record, o) <= a.high;
                break;
            case COLUMN_UINT16:
                ok = Read<uint16_t>(record, o) >= a.low && Read<uint16_t>(record, o) <= a.high;
                break;
            default:
                break;
        }
        if (!ok) {
            why = a.what;
            return false;
        }
    }
    return true;
}

// A one-character column of a flag its layout declares: a value the flag
// does not keep is refused (false, with the values it keeps); a blank is
// the flag's default: the value a NUL in the flag stands for where its
// layout names one (a product's Taxable: N), else the NUL itself, which
// the flag's readers take as its default (a customer's account type).
void BlankFlagAsItsDefault(const Column& col, uint8_t* record)
{
    const bwps::records::FieldForm* form = FlagForm(col);
    if (form != nullptr && record[col.info.Offset] == 0 && form->unset != nullptr)
        record[col.info.Offset] = static_cast<uint8_t>(form->unset[0]);
}

bool KeptByItsFlag(const Column& col, const uint8_t* record, std::string& why)
{
    const bwps::records::FieldForm* form = FlagForm(col);
    const uint8_t held = record[col.info.Offset];
    if (form == nullptr || held == 0 || std::strchr(form->values, held) != nullptr)
        return true;
    why = FlagKeeps(col);
    return false;
}

// "the values are separated by semicolons ...": where a line that does not
// split into its columns would with another usual separator; else empty.
std::string OtherSeparator(const TransferContext* c, const std::string& line,
                           const Columns& columns)
{
    static const struct {
        char separator;
        const char* name;
    } kOthers[] = {{';', "semicolons"}, {'\t', "tabs"}, {',', "commas"}, {'|', "bars"}};
    for (const auto& other : kOthers) {
        if (other.separator == c->Separator)
            continue;
        std::vector<std::string> fields;
        std::vector<bool> quoted;
        std::string why;
        int field = 0;
        if (SplitLine(line, other.separator, c->Quote, fields, quoted, why, field) &&
            fields.size() == columns.list.size())
            return std::string("the values are separated by ") + other.name +
                   ", and the import reads them separated by " +
                   (c->Separator == ',' ? std::string("commas")
                                        : "'" + std::string(1, c->Separator) + "'");
    }
    return std::string();
}

// A first line that gives the columns' names or captions in place of
// values (a spreadsheet's header row): every value that is no blank is
// one of them, and at least one is.
bool HeaderRow(const std::vector<std::string>& fields, const Columns& columns)
{
    const auto same = [](std::string a, const char* b, size_t size) {
        std::string t(b, strnlen(b, size));
        while (!t.empty() && t.back() == ' ')
            t.pop_back();
        while (!a.empty() && a.back() == ' ')
            a.pop_back();
        while (!a.empty() && a.front() == ' ')
            a.erase(0, 1);
        return !a.empty() && a.size() == t.size() &&
               std::equal(a.begin(), a.end(), t.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) ==
                          std::tolower(static_cast<unsigned char>(y));
               });
    };
    int names = 0;
    for (size_t i = 0; i < fields.size() && i < columns.list.size(); ++i) {
        const TagColumnInfo& info = columns.list[i].info;
        if (fields[i].find_first_not_of(' ') == std::string::npos)
            continue;
        if (!same(fields[i], info.Caption, sizeof info.Caption) &&
            !same(fields[i], info.Name, sizeof info.Name))
            return false;
        ++names;
    }
    return names > 0;
}

// Fills the record (cleared first) from one line. False with the error set.
bool FillRecord(TransferContext* c, Columns& columns, const std::string& line, uint8_t* record)
{
    std::memset(record, 0, static_cast<size_t>(c->RecordLength));
    std::vector<std::string> fields;
    std::vector<bool> quoted;
    std::string why;
    int field = 0;
    const bool split = SplitLine(line, c->Separator, c->Quote, fields, quoted, why, field);
    // an export of fewer columns (an earlier build's): its lines give the
    // first columns, and every line as many; a line that splits into the
    // whole list with another usual separator is no such export
    if (split && columns.whole && !fields.empty() && fields.size() < columns.list.size() &&
        OtherSeparator(c, line, columns).empty())
        columns.list.resize(fields.size());
    columns.whole = false;
    if (!split || fields.size() != columns.list.size()) {
        const std::string other = OtherSeparator(c, line, columns);
        if (!other.empty())
            SetError(c, Where(c, c->LineNumber, 0) + other);
        else if (!split)
            SetError(c, Where(c, c->LineNumber, field) +
                            (why == kNotClosed ? std::string(kLineBreakInValue) : why));
        else
            SetError(c, Where(c, c->LineNumber, 0) + std::to_string(fields.size()) +
                            " values for " + std::to_string(columns.list.size()) + " columns");
        return false;
    }
    if (c->LineNumber == 1 && HeaderRow(fields, columns)) {
        SetError(c, Where(c, c->LineNumber, 0) +
                        "the line names the columns (a header row): an import takes values "
                        "only; take the line out of the file");
        return false;
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        std::string value;
        uint8_t control = 0;
        if (columns.list[i].info.Kind == COLUMN_CHAR && ControlOfPicture(fields[i], &control)) {
            record[columns.list[i].info.Offset] = control;
            value = fields[i];
        } else if (!(columns.list[i].path ? PathText(fields[i], value, why)
                     : columns.list[i].info.Kind == COLUMN_TEXT
                         ? TextWithControls(fields[i], value, why)
                         : PlainText(fields[i], value, why)) ||
                   !StoreValue(columns.list[i], value, record, why)) {
            SetError(c, Where(c, c->LineNumber, static_cast<int>(i) + 1) +
                            WithTheWayToUtf8(fields[i], why));
            return false;
        }
        BlankFlagAsItsDefault(columns.list[i], record);
        if (!WithinAllowed(c, columns.list[i], record, why) ||
            !KeptByItsFlag(columns.list[i], record, why)) {
            SetError(c, Where(c, c->LineNumber, static_cast<int>(i) + 1) + "\"" + fields[i] +
                            "\": " + why);
            return false;
        }
    }
    return true;
}

// What a record new to the file starts from before the listed columns go
// onto it: a product or a customer starts as its editor starts a new one,
// from the company's default product or default customer; other records
// as their layout starts one (the defaults it declares), or from zeros.
std::vector<uint8_t> NewRecordStart(int fileNumber)
{
    std::vector<uint8_t> start;
    const auto keep = [&start](const auto& record) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
        start.assign(bytes, bytes + sizeof record);
    };
    if (fileNumber != bwps::No(bwps::FileNo::Customers) &&
        fileNumber != bwps::No(bwps::FileNo::Products)) {
        // every other record as its layout starts one: its flags and texts
        // given their defaults (no layout: zeros)
        const auto file = static_cast<bwps::FileNo>(fileNumber);
        if (bwps::records::LayoutOf(file) != nullptr) {
            start.assign(static_cast<size_t>(bwps::records::LayoutOf(file)->size), 0);
            bwps::text::StartRecord(file, start.data(), static_cast<int>(start.size()));
        }
        return start;
    }
    if (fileNumber == bwps::No(bwps::FileNo::Customers)) {
        bwps::Table general;
        if (general.Open(bwps::FileNo::General).Ok()) {
            keep(bwps::NewCustomerFromDefaults(general));
        } else {
            CustomerRecord customer{};
            bwps::InitCustomer(customer);
            keep(customer);
        }
        return start;
    }
    if (fileNumber != bwps::No(bwps::FileNo::Products))
        return start;
    TagProduct product{};
    TagDefaults stored{};
    bwps::Table general;
    if (!general.Open(bwps::FileNo::General).Ok() ||
        !bwps::ReadProductDefaults(general, &stored, &product))
        bwps::BuiltInProductDefaults(&product);
    bwps::StartProductFromDefaults(&product);
    keep(product);
    return start;
}

// The listed columns of the record put onto the start of a new record.
void OntoNewRecord(const std::vector<uint8_t>& start, const Columns& columns, uint8_t* record,
                   int length)
{
    if (start.empty() || static_cast<int>(start.size()) > length)
        return;
    std::vector<uint8_t> fresh(start);
    for (const Column& col : columns.list) {
        const int size = col.info.Kind == COLUMN_TEXT ? col.bytes : col.info.Length;
        std::memcpy(fresh.data() + col.info.Offset, record + col.info.Offset,
                    static_cast<size_t>(size));
    }
    std::memcpy(record, fresh.data(), fresh.size());
}

bool SameText(const uint8_t* a, const uint8_t* b, int size)
{
    const auto width = static_cast<size_t>(size);
    return bwps::text::FieldTrim(reinterpret_cast<const char*>(a), width) ==
           bwps::text::FieldTrim(reinterpret_cast<const char*>(b), width);
}

// What an update writes: the listed columns of the line onto the stored
// record (columns the file does not list keep their values; a text that
// reads the same, blanks and the end of the text aside, keeps its stored
// bytes).
void MergeOntoStored(const Columns& columns, const uint8_t* stored, const uint8_t* line,
                     uint8_t* merged, int length)
{
    if (merged != stored)
        std::memcpy(merged, stored, static_cast<size_t>(length));
    for (const Column& col : columns.list) {
        const int size = col.info.Kind == COLUMN_TEXT ? col.bytes : col.info.Length;
        if (col.info.Kind == COLUMN_TEXT &&
            SameText(stored + col.info.Offset, line + col.info.Offset, size))
            continue;
        std::memcpy(merged + col.info.Offset, line + col.info.Offset, static_cast<size_t>(size));
    }
}

// Reads the next line without its line end; false at the end of the file.
// A line longer than the limit gives `tooLong`.
// Reading stops at the limit (and its line end): a line without end is
// never taken into memory.
bool NextLine(std::FILE* file, std::string& line, int limit, bool& tooLong)
{
    line.clear();
    tooLong = false;
    // room for the limit and a CR before the LF
    const size_t most = limit > 0 ? static_cast<size_t>(limit) + 1 : std::string::npos;
    int ch;
    bool any = false;
    while ((ch = std::fgetc(file)) != EOF) {
        any = true;
        if (ch == '\n')
            break;
        if (line.size() >= most) {
            tooLong = true;
            return true;
        }
        line += static_cast<char>(ch);
    }
    if (!any)
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (limit > 0 && static_cast<int>(line.size()) > limit)
        tooLong = true;
    return true;
}

// Where an import reads, kept while the lines after it are read ahead: the
// text file's place, the line number and the error are given back at the
// end of the scope.
class ReadPlaceKept {
public:
    ReadPlaceKept(TransferContext* c, std::FILE* file)
        : c_(c), file_(file), at_(::ftello(file)), lineNumber_(c->LineNumber)
    {
        std::memcpy(error_, c->Error, sizeof error_);
    }
    ~ReadPlaceKept()
    {
        std::clearerr(file_);
        ::fseeko(file_, at_, SEEK_SET);
        c_->LineNumber = lineNumber_;
        std::memcpy(c_->Error, error_, sizeof error_);
    }
    ReadPlaceKept(const ReadPlaceKept&) = delete;
    ReadPlaceKept& operator=(const ReadPlaceKept&) = delete;

private:
    TransferContext* c_;
    std::FILE* file_;
    off_t at_;
    int lineNumber_;
    char error_[sizeof TransferContext::Error];
};

// The lines of the document that `first` (just read) begins: `first` and
// the lines after it while they are of its document, read on from where
// the text stands and the text put back there. Reading stops at a line
// that cannot be read, which the pass names when it comes to it.
std::vector<std::vector<uint8_t>> DocumentAhead(TransferContext* c, Columns& columns,
                                                std::FILE* file, const uint8_t* first,
                                                const bwps::LinesOfDocument& lines, int length)
{
    std::vector<std::vector<uint8_t>> found{{first, first + length}};
    const ReadPlaceKept place(c, file);
    std::vector<uint8_t> record(static_cast<size_t>(c->RecordLength));
    std::string line;
    bool tooLong = false;
    while (NextLine(file, line, c->LineLength, tooLong)) {
        ++c->LineNumber;
        if (tooLong)
            break;
        if (line.empty())
            continue;
        if (!FillRecord(c, columns, line, record.data()) ||
            !lines.SameDocument(record.data(), first))
            break;
        found.emplace_back(record.begin(), record.begin() + length);
    }
    return found;
}

void ShowCount(TransferContext* c, int row, long value)
{
    if (c->Progress == nullptr)
        return;
    char text[32];
    std::snprintf(text, sizeof text, "%ld", value);
    FxStatusSetLine(static_cast<FxStatus*>(c->Progress), row, text);
}

// A running count, shown at its first value and every kCountStep after.
void ShowCountNow(TransferContext* c, int row, long value)
{
    if (value == 1 || value % kCountStep == 0)
        ShowCount(c, row, value);
}

// The lines of a text file (a last line without its end counts), read from
// its start; the file is left at its start.
long long CountLines(std::FILE* file)
{
    std::rewind(file);
    std::vector<char> buffer(1 << 16);
    long long lines = 0;
    char last = '\n';
    for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;) {
        lines += std::count(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n), '\n');
        last = buffer[n - 1];
    }
    if (last != '\n')
        ++lines;
    std::rewind(file);
    return lines;
}

// Puts the text back at its first character: a UTF-8 byte-order mark
// (what spreadsheets write before "CSV UTF-8") is passed over. False, with
// the reason, for text in UTF-16, which import does not read.
bool ToTextStart(std::FILE* file, std::string& why)
{
    std::rewind(file);
    unsigned char head[3] = {};
    const size_t n = std::fread(head, 1, sizeof head, file);
    std::rewind(file);
    if (n == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        std::fseek(file, 3, SEEK_SET);
        return true;
    }
    // a UTF-16 byte-order mark, or a first character of one byte and a
    // NUL, in either order
    const bool utf16 =
        n >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF) ||
                   ((head[0] == 0) != (head[1] == 0)));
    if (utf16) {
        why = "the text is UTF-16; import reads UTF-8 (save it as \"CSV UTF-8\")";
        return false;
    }
    return true;
}

bool UserBreak()
{
    uint8_t work[32] = {};
    return ReportCheckUserBreak(work) != 0;
}

// "the import was stopped", with the signal that stopped it where one did
// ("(SIGTERM)").
std::string Stopped(const char* what)
{
    const int signal = FxStopSignal();
    return std::string("the ") + what + " was stopped" +
           (signal != 0 ? std::string(" (") + FxStopSignalName(signal) + ")" : std::string());
}

// The key that identifies a record of the file: its first key that admits
// no duplicates, and where its value lies: its segments, read once from
// the file (asking the record manager for them on every record would cost
// a count of the file each time). A file without such a key cannot tell
// which stored record a line is: every line is a new record.
struct KeyShape {
    struct Segment {
        int position;  // 0-based offset in the record
        int length;
    };
    std::vector<Segment> segments;
    size_t length = 0;    // the key's bytes, its segments put together
    bool unique = false;  // a unique key was found
    int number = 0;       // its number

    explicit KeyShape(const bwps::Table& data)
    {
        std::vector<uint8_t> info(RECMAN_STAT_BUFFER);
        for (int key = 0; key < RECMAN_MAX_SEGMENTS && !unique; ++key) {
            auto* segment = static_cast<TagKeySegment*>(data.KeyInfo(info.data(), key));
            if (segment == nullptr)
                break;
            segments.clear();
            bool duplicates = false;
            int at = 0;
            for (int i = 0; i < RECMAN_MAX_SEGMENTS; ++i, ++segment) {
                if (at + segment->Length > 255)
                    break;
                if (segment->Flags & KF_DUPLICATES)
                    duplicates = true;
                segments.push_back({segment->Position - 1, segment->Length});
                at += segment->Length;
                if (!(segment->Flags & KF_SEGMENTED))
                    break;
            }
            length = static_cast<size_t>(at);
            unique = !duplicates;
            number = key;
        }
    }

    // The key's value of a record, in a 256-byte buffer.
    void Of(const uint8_t* record, char* key) const
    {
        std::memset(key, 0, 256);
        int at = 0;
        for (const Segment& s : segments) {
            std::memcpy(key + at, record + s.position, static_cast<size_t>(s.length));
            at += s.length;
        }
    }
};

class TextFile {
public:
    ~TextFile() { Close(); }
    bool Open(const std::string& path, const char* mode)
    {
        file_ = std::fopen(path.c_str(), mode);
        return file_ != nullptr;
    }
    // A stream this file does not own (standard output): closing it
    // flushes it.
    void Borrow(std::FILE* file)
    {
        file_ = file;
        borrowed_ = true;
    }
    bool Close()
    {
        bool ok = true;
        if (file_ != nullptr)
            ok = borrowed_ ? std::fflush(file_) == 0 && !std::ferror(file_)
                           : std::fclose(file_) == 0;
        file_ = nullptr;
        borrowed_ = false;
        return ok;
    }
    // Reading: a regular file only (a folder, device or pipe is refused
    // without waiting on it); `why` says what the path is otherwise.
    bool OpenRegular(const std::string& path, std::string& why)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            why = std::string("the text file cannot be opened: ") + std::strerror(errno);
            return false;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            why = S_ISDIR(st.st_mode) ? "is a folder, not a text file" : "is not a regular file";
            return false;
        }
        file_ = ::fdopen(fd, "rb");
        if (file_ == nullptr) {
            why = std::string("the text file cannot be opened: ") + std::strerror(errno);
            ::close(fd);
        }
        return file_ != nullptr;
    }
    // The text of an import: the regular file at `path`, or standard input
    // ("-"), copied first to a scratch file that the writing pass reads
    // again.
    bool OpenInput(const std::string& path, std::string& why)
    {
        if (path != "-")
            return OpenRegular(path, why);
        const int fd = bwps::OpenScratchFile(why);
        if (fd < 0)
            return false;
        std::vector<char> buffer(1 << 16);
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                why = "cannot be read";
                ::close(fd);
                return false;
            }
            if (n == 0)
                break;
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(fd, buffer.data() + done, static_cast<size_t>(n - done));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0) {
                    why = std::string("cannot be set aside in a scratch file (") +
                          std::strerror(errno) + ")";
                    ::close(fd);
                    return false;
                }
                done += w;
            }
        }
        file_ = ::lseek(fd, 0, SEEK_SET) == 0 ? ::fdopen(fd, "rb") : nullptr;
        if (file_ == nullptr) {
            ::close(fd);
            why = "cannot be read again";
        }
        return file_ != nullptr;
    }
    std::FILE* get() const { return file_; }

private:
    std::FILE* file_ = nullptr;
    bool borrowed_ = false;
};

}  // namespace

extern "C" {

int ListFileColumns(int fileNumber, char* out, int size)
{
    if (out == nullptr || size < 1)
        return 0;
    out[0] = '\0';
    bwps::Table dictionary;
    if (!dictionary.Open(bwps::FileNo::DictionaryColumns).Ok())
        return 0;
    char table[13];
    DataFileTableName(fileNumber, table);
    const std::vector<int> numbers =
        FileColumnNumbers(dictionary, table, GetDataFileRecordLength(fileNumber));
    dictionary.Close();
    // Each number, or, where that is longer than the list may be, each run
    // of three or more following numbers as "first-last".
    auto listed = [&numbers](bool runs) {
        std::string list;
        for (size_t i = 0; i < numbers.size();) {
            size_t j = i;
            while (runs && j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
                ++j;
            list += (list.empty() ? "" : ",") + std::to_string(numbers[i]);
            if (j >= i + 2) {
                list += "-" + std::to_string(numbers[j]);
                i = j + 1;
            } else {
                ++i;
            }
        }
        return list;
    };
    std::string list = listed(false);
    if (static_cast<int>(list.size()) >= size)
        list = listed(true);
    if (static_cast<int>(list.size()) >= size)
        return 0;
    std::snprintf(out, static_cast<size_t>(size), "%s", list.c_str());
    return static_cast<int>(numbers.size());
}

int ImportIdentifyingKey(int fileNumber)
{
    bwps::Table data;
    if (!data.Open(static_cast<bwps::FileNo>(fileNumber)).Ok())
        return -1;
    const KeyShape shape(data);
    // a file of lines is matched by its document and line number (key 0)
    return shape.unique ? shape.number : bwps::LinesFile(fileNumber) ? 0 : -1;
}

int ExportDataFileToText(TransferContext* c)
{
    c->Error[0] = '\0';
    c->RecordCount = 0;
    c->LineNumber = 0;
    Columns columns;
    if (!BuildColumns(c, columns)) {
        FxMessageBox(nullptr, bwps::encoding::StoredShown(c->Error).c_str(), "Export",
                     FX_MB_ICONERROR, 0);
        return 0;
    }
    std::vector<uint8_t> record(
        static_cast<size_t>(std::max(c->RecordLength, GetDataFileRecordLength(c->FileNumber))));
    // The context holds the column list and the text file only while this
    // call runs.
    struct Forget {
        TransferContext* c;
        ~Forget()
        {
            c->Columns = nullptr;
            c->TextFile = nullptr;
            c->Handle = 0;
        }
    } forget{c};
    c->Columns = &columns;

    // The text goes to a file of its own beside the target, put in place
    // at the end: a failed or stopped export leaves the target as it was.
    // Standard output ("-") is written straight through.
    const bool toOutput = Standard(c);
    const std::string target = toOutput ? std::string("standard output") : std::string(c->Path);
    const std::string& shown = target;
    std::error_code ec;
    bwps::AsideFile work;
    TextFile text;
    if (toOutput) {
        text.Borrow(stdout);
    } else {
        // Only a regular file (or no file) is replaced: a link, pipe, device
        // or folder at the path stays what it is.
        const fs::file_status was = fs::symlink_status(target, ec);
        if (fs::exists(was) && !fs::is_regular_file(was)) {
            SetError(c, shown + ": is not a regular file; nothing was written");
            ShowMessage(bwps::msg::kTextFile, MESSAGE_DEFAULT_CONTEXT);
            return 0;
        }
        if (!work.Make(target)) {
            SetError(c, shown + ": the text file cannot be written: " + std::strerror(errno));
            ShowMessage(bwps::msg::kTextFile, MESSAGE_DEFAULT_CONTEXT);
            return 0;
        }
        if (c->Mode == TRANSFER_APPEND && fs::exists(target)) {
            if (!work.CopyFrom(target)) {
                SetError(c, shown + ": the text file cannot be copied: " + std::strerror(errno));
                ShowMessage(bwps::msg::kTextFile, MESSAGE_DEFAULT_CONTEXT);
                return 0;
            }
        }
        if (!text.Open(work.Path(), "ab")) {
            SetError(c, shown + ": the text file cannot be written: " + std::strerror(errno));
            ShowMessage(bwps::msg::kTextFile, MESSAGE_DEFAULT_CONTEXT);
            return 0;
        }
    }
    c->TextFile = text.get();

    bwps::Table data;
    bwps::Status s = data.Open(static_cast<bwps::FileNo>(c->FileNumber));
    if (!s.Ok()) {
        s.Report();
        SetError(c, DataFileRefusal(c->FileNumber, s.status));
        text.Close();
        return 0;
    }
    c->Handle = data.Handle();
    const int length = static_cast<int>(record.size());
    char key[256] = {};
    // both passes read the records a batch at a time (a round trip a batch
    // on a server)
    bwps::KeyPages walk(data, length);
    // Without a window of the caller's, the export shows its own count of
    // the total (and a command line its progress), the total the record
    // manager's count: a pass that counted the records first would walk the
    // whole file with nothing shown.
    long count = c->Progress == nullptr ? data.RecordCount() : -1;
    if (count < 0) {
        count = 0;
        for (bwps::Status st = walk.Get(B_GET_FIRST, key, record.data()); st.Ok();
             st = walk.Next(record.data()))
            ShowCountNow(c, kCountRow, ++count);
        ShowCount(c, kCountRow, count);
    }
    c->RecordCount = static_cast<int32_t>(count);
    std::optional<bwps::CountProgress> writing;
    if (c->Progress == nullptr)
        writing.emplace("RSExportWriting", count);

    // A file without records gives an empty text: an export of nothing is
    // done, not failed.
    int status = walk.Get(B_GET_FIRST, key, record.data()).status;
    if (status != 0 && status != B_END_OF_FILE) {
        ReportRecordManagerError(status, 1, B_GET_FIRST, c->FileNumber, 0);
        SetError(c, std::string(GetDataFileName(c->FileNumber)) +
                        ": a record cannot be read (status " + std::to_string(status) + ")");
        text.Close();
        return 0;
    }
    bool ok = true;
    while (status == 0) {
        if (UserBreak()) {
            SetError(c, Stopped("export"));
            ok = false;
            break;
        }
        ShowCountNow(c, kLineRow, ++c->LineNumber);
        if (writing)
            writing->Show(c->LineNumber);
        bwps::csv::Row row(c->Separator, c->Quote);
        for (const Column& col : columns.list) {
            const std::string value = FormatValue(col, record.data());
            if (col.path)
                row.Utf8Text(bwps::encoding::Utf8FromKept(value));
            else if (col.info.Kind == COLUMN_CHAR && IsControlByte(record[col.info.Offset]))
                row.Utf8Value(ControlPicture(record[col.info.Offset]));
            else if (col.info.Kind == COLUMN_TEXT && HasControlByte(value))
                row.Utf8Text(WithControlPictures(value));
            else if (col.info.Kind == COLUMN_TEXT)
                row.Text(value);
            else
                row.Value(value);
        }
        const std::string line = row.Utf8();
        if (std::fwrite(line.data(), 1, line.size(), text.get()) != line.size()) {
            const std::string why = std::strerror(errno);
            ShowMessage(bwps::msg::kTextFile, MESSAGE_DEFAULT_CONTEXT);
            SetError(c, shown + ": the text file cannot be written: " + why);
            ok = false;
            break;
        }
        status = walk.Next(record.data()).status;
    }
    ShowCount(c, kLineRow, c->LineNumber);
    c->RecordCount = c->LineNumber;
    if (ok && status != B_END_OF_FILE) {
        ReportRecordManagerError(status, 1, B_GET_NEXT, c->FileNumber, 0);
        SetError(c, std::string(GetDataFileName(c->FileNumber)) +
                        ": a record cannot be read (status " + std::to_string(status) + ")");
        ok = false;
    }
    if (!text.Close() && ok) {
        const std::string why = std::strerror(errno);
        ShowMessage(bwps::msg::kTextFile, MESSAGE_DEFAULT_CONTEXT);
        SetError(c, shown + ": the text file cannot be written: " + why);
        ok = false;
    }
    c->TextFile = nullptr;
    c->Columns = nullptr;
    c->Handle = 0;
    if (ok && !toOutput && !work.Place()) {
        const std::string why = std::strerror(errno);
        ShowMessage(bwps::msg::kTextFile, MESSAGE_DEFAULT_CONTEXT);
        SetError(c, shown + ": the text file cannot be put in place: " + why);
        ok = false;
    }
    return ok ? 1 : 0;
}

int ImportDataFileFromText(TransferContext* c)
{
    c->Error[0] = '\0';
    c->RecordCount = 0;
    c->LineNumber = 0;
    Columns columns;
    if (!BuildColumns(c, columns)) {
        FxMessageBox(nullptr, bwps::encoding::StoredShown(c->Error).c_str(), "Import",
                     FX_MB_ICONERROR, 0);
        return 0;
    }
    const int length = GetDataFileRecordLength(c->FileNumber);
    if (c->Record == nullptr || c->RecordLength < length) {
        SetError(c, "the record buffer is shorter than the record");
        ShowMessage(bwps::msg::kNotEnoughMemory, MESSAGE_DEFAULT_CONTEXT);
        return 0;
    }
    struct Forget {
        TransferContext* c;
        ~Forget()
        {
            c->Columns = nullptr;
            c->TextFile = nullptr;
            c->Line = nullptr;
            c->Handle = 0;
        }
    } forget{c};
    c->Columns = &columns;
    TextFile text;
    std::string why;
    if (!text.OpenInput(c->Path, why)) {
        SetError(c, NameOf(c) + ": " + why);
        ShowMessage(bwps::msg::kTextFile, MESSAGE_DEFAULT_CONTEXT);
        return 0;
    }
    if (!ToTextStart(text.get(), why)) {
        SetError(c, NameOf(c) + ": " + why);
        ShowMessage(bwps::msg::kTextFile, MESSAGE_DEFAULT_CONTEXT);
        return 0;
    }
    c->TextFile = text.get();
    bwps::Table data;
    bwps::Status s = data.Open(static_cast<bwps::FileNo>(c->FileNumber), 1024);
    if (!s.Ok()) {
        s.Report();
        SetError(c, DataFileRefusal(c->FileNumber, s.status));
        return 0;
    }
    c->Handle = data.Handle();
    const std::vector<uint8_t> start = NewRecordStart(c->FileNumber);
    auto* record = static_cast<uint8_t*>(c->Record);
    std::vector<uint8_t> stored(static_cast<size_t>(length));
    std::vector<uint8_t> merged;  // a stored record with an --update line laid over it
    bwps::KeyBuffer keyBuffer;
    char* const key = reinterpret_cast<char*>(keyBuffer.bytes);
    const KeyShape shape(data);
    // A lines file without a unique key: a line is known by its document
    // and its number (key 0), so that an update finds it in place.
    const std::optional<bwps::LinesOfDocument> linesOf = bwps::LinesFile(c->FileNumber);
    const bool lineKeyed = linesOf && linesOf->Numbered() && !shape.unique;
    if (shape.unique)
        data.SetKey(shape.number);
    else if (lineKeyed)
        data.SetKey(0);
    auto exists = [&](uint8_t* r) {
        if (shape.unique)
            shape.Of(r, key);
        else if (lineKeyed)
            linesOf->Key(r, key);
        else
            return false;
        return data.Get(B_GET_EQUAL, key, stored.data(), length).Ok();
    };
    // On a server the checks of the keys are asked ahead, many lines at a
    // time: the lines after the one at hand are read (and the text put
    // back) and a get equal of each one's key announced, so that one round
    // trip answers the checks of those lines (the keys of a text are
    // different: none is asked twice). The first pass asks a batch's lines
    // together; the writing pass a quarter of them, since each write looks
    // through the answers not read yet. A local file reads when asked.
    const bool onServer = RecmanOnServer(GetDataFilePath(c->FileNumber)) == 1;
    const bool asksAhead = onServer && (shape.unique || lineKeyed);
    int askTogether = kBatchRecords;
    std::vector<bwps::KeyBuffer> aheadKeys;
    std::vector<const void*> aheadAsked;
    std::vector<uint16_t> aheadHandles;
    bool aheadSent = false;
    const auto dropAhead = [&] {
        if (aheadSent)
            RecmanReadAhead(0, nullptr, nullptr, nullptr);
        aheadSent = false;
    };
    struct DropAhead {
        const decltype(dropAhead)& drop;
        ~DropAhead() { drop(); }
    } dropAtEnd{dropAhead};
    int askedAhead = 0;  // lines asked ahead and not checked yet
    auto keyOf = [&](const uint8_t* r, bwps::KeyBuffer& k) {
        k.Clear();
        if (shape.unique)
            shape.Of(r, reinterpret_cast<char*>(k.bytes));
        else
            linesOf->Key(r, reinterpret_cast<char*>(k.bytes));
    };
    auto askAhead = [&](const uint8_t* first) {
        if (!asksAhead || askedAhead-- > 0)
            return;
        dropAhead();
        askedAhead = askTogether - 1;
        aheadKeys.resize(static_cast<size_t>(askTogether));
        keyOf(first, aheadKeys[0]);
        size_t asked = 1;
        {
            const ReadPlaceKept place(c, text.get());
            std::vector<uint8_t> next(static_cast<size_t>(c->RecordLength));
            std::string following;
            bool beyond = false;
            while (asked < aheadKeys.size() &&
                   NextLine(text.get(), following, c->LineLength, beyond)) {
                ++c->LineNumber;
                if (beyond)
                    break;
                if (following.empty())
                    continue;
                if (!FillRecord(c, columns, following, next.data()))
                    break;
                keyOf(next.data(), aheadKeys[asked++]);
            }
        }
        aheadAsked.clear();
        for (size_t i = 0; i < asked; ++i)
            aheadAsked.push_back(aheadKeys[i].bytes);
        aheadHandles.assign(asked, data.Handle());
        aheadSent = RecmanReadAhead(static_cast<int>(asked), aheadHandles.data(), aheadAsked.data(),
                                    nullptr) == 0;
    };
    bwps::ImportDocuments documents(
        c->FileNumber, length, data,
        [&columns, length](const uint8_t* held, const uint8_t* line, uint8_t* merged) {
            MergeOntoStored(columns, held, line, merged, length);
        });
    auto call = [&](int event) {
        if (c->Callback == nullptr)
            return true;
        c->Event = event;
        return c->Callback(c) != 0;
    };
    auto finish = [&](bool ok) {
        text.Close();
        c->TextFile = nullptr;
        if (c->Report != nullptr)
            c->Report = nullptr;
        c->Columns = nullptr;
        call(TRANSFER_EVENT_END);
        c->Handle = 0;
        if (!ok && c->Error[0] != '\0')
            ShowLineError(c);
        return ok ? 1 : 0;
    };

    // The first pass reads and checks every line; nothing is written
    // unless every line can be. It holds no line: a key that two lines
    // give is found by sorting the keys (on disk when they are many).
    bwps::KeyRepeats repeats(lineKeyed ? linesOf->KeyLength() : shape.length);
    // The documents of a file of lines, one key a document: a document
    // whose lines come apart in the text is found as a key given twice.
    bwps::KeyRepeats runs(documents.Grouped() ? std::size_t(linesOf->documentBytes) : 1);
    std::vector<uint8_t> runFirst;  // the first line of the document being read
    int runHeld = 0, runAt = 0;     // its lines the file holds as they are; lines read
    const bool numbered = NumberedItems(c->FileNumber);
    NumbersBrought brought(c->FileNumber);
    // Without a window of the caller's, each pass shows its own count of
    // the lines (and a command line its progress).
    const long long total = c->Progress == nullptr ? CountLines(text.get()) : 0;
    ToTextStart(text.get(), why);
    std::optional<bwps::CountProgress> passing;
    if (c->Progress == nullptr)
        passing.emplace("RSImportChecking", total);
    call(TRANSFER_EVENT_BEGIN);
    std::string line;
    bool tooLong = false;
    int lines = 0;
    while (NextLine(text.get(), line, c->LineLength, tooLong)) {
        c->LineNumber = ++lines;
        ShowCountNow(c, kCountRow, lines);
        if (passing)
            passing->Show(lines);
        if (tooLong) {
            SetError(c, Where(c, lines, 0) + "the line is longer than " +
                            std::to_string(c->LineLength) + " characters");
            return finish(false);
        }
        if (line.empty())
            continue;
        if (UserBreak()) {
            SetError(c, Where(c, lines, 0) + Stopped("import") + "; nothing was written");
            return finish(false);
        }
        if (!FillRecord(c, columns, line, record))
            return finish(false);
        askAhead(record);
        c->Exists = exists(record) ? 1 : 0;
        if (!c->Exists)
            OntoNewRecord(start, columns, record, length);
        if (numbered) {
            // Another company's item under a number this file gives to
            // another document is not written over it.
            if (c->Exists && std::memcmp(stored.data(), record, kItemNameBytes) != 0) {
                const auto* held = reinterpret_cast<const char*>(stored.data());
                SetError(
                    c,
                    Where(c, lines, 0) + "number " + std::to_string(ItemNumber(record)) + " is " +
                        bwps::encoding::Utf8FromStored(bwps::text::FieldTrimRight(held, 11) + " " +
                                                       bwps::text::FieldTrimRight(held + 11, 11)) +
                        " in the file, another document; nothing was written");
                return finish(false);
            }
        }
        brought.Note(record);
        if (c->Exists)
            brought.NoteHeld(stored.data());
        // A document's lines are checked together at its first line.
        if (documents.Grouped() &&
            (runFirst.empty() || !linesOf->SameDocument(runFirst.data(), record))) {
            runFirst.assign(record, record + length);
            runAt = 0;
            char document[256] = {};
            std::memcpy(document, record + linesOf->documentAt,
                        std::size_t(linesOf->documentBytes));
            if (!runs.Add(document, lines)) {
                SetError(c, runs.Error() + "; nothing was written");
                return finish(false);
            }
            const std::string refused = documents.CheckDocument(
                DocumentAhead(c, columns, text.get(), record, *linesOf, length), runHeld);
            if (!refused.empty()) {
                SetError(c, Where(c, lines, 0) + bwps::encoding::Utf8FromStored(refused) +
                                "; nothing was written");
                return finish(false);
            }
        }
        // the stored lines of a document whose lines carry no number
        if (documents.Grouped() && runAt++ < runHeld)
            c->Exists = 1;
        if (const std::string refused = documents.CheckLine(record, c->Exists != 0, stored.data());
            !refused.empty()) {
            SetError(c, Where(c, lines, 0) + bwps::encoding::Utf8FromStored(refused) +
                            "; nothing was written");
            return finish(false);
        }
        // One key once in the text: a second line would overwrite the
        // first or fail half-way.
        if (lineKeyed)
            linesOf->Key(record, key);
        else
            shape.Of(record, key);
        if ((shape.unique || lineKeyed) && !repeats.Add(key, lines)) {
            SetError(c, repeats.Error() + "; nothing was written");
            return finish(false);
        }
        // Without a callback every line is an insert: a key that is in the
        // file is refused now.
        if (c->Callback == nullptr && c->Exists) {
            SetError(c, Where(c, lines, 0) + "the record already exists");
            return finish(false);
        }
        if (c->Callback != nullptr) {
            c->Event = TRANSFER_EVENT_SCAN_LINE;
            if (!c->Callback(c) || c->Event == TRANSFER_EVENT_SCAN_FAILED) {
                if (c->Error[0] == '\0')
                    SetError(c, Where(c, lines, 0) + "the line is refused");
                return finish(false);
            }
        }
    }
    if (std::ferror(text.get())) {
        SetError(c, NameOf(c) + ": the text file cannot be read; nothing was written");
        return finish(false);
    }
    ShowCount(c, kCountRow, lines);
    bwps::KeyRepeats::Repeat repeat;
    if (!repeats.First(repeat)) {
        SetError(c, repeats.Error() + "; nothing was written");
        return finish(false);
    }
    if (repeat.line != 0) {
        SetError(c, Where(c, repeat.line, 0) + "the key of line " + std::to_string(repeat.first) +
                        " comes again: the record already exists");
        return finish(false);
    }
    if (!runs.First(repeat)) {
        SetError(c, runs.Error() + "; nothing was written");
        return finish(false);
    }
    if (repeat.line != 0) {
        SetError(c, Where(c, repeat.line, 0) + "the " + linesOf->document + " of line " +
                        std::to_string(repeat.first) +
                        " comes again after other lines: the lines of a " + linesOf->document +
                        " come one after another; nothing was written");
        return finish(false);
    }
    ToTextStart(text.get(), why);
    dropAhead();
    askedAhead = 0;
    askTogether = kBatchRecords / 4;
    if (passing) {
        passing.reset();
        passing.emplace("RSImportWriting", total);
    }

    // The writing pass: the lines in batches, each batch one record-manager
    // transaction, so that other stations go on between batches and no
    // transaction grows with the text. A stop or a failure keeps the
    // batches before it whole and writes nothing of its own.
    int writtenThrough = 0;  // the last line of the last committed batch
    auto failWriting = [&](const std::string& reason) {
        SetError(
            c, reason + (writtenThrough == 0 ? std::string("; nothing was written")
                                             : "; lines 1 to " + std::to_string(writtenThrough) +
                                                   " were written, the lines after them were not"));
        return finish(false);
    };
    // On a server a batch's writes go with its next statement there, many
    // in one round trip, and their status comes at the latest with the
    // commit. A batch of which one fails is written again one write at a
    // time, so that the line that fails is the one named.
    bool deferring = onServer;
    if (deferring)
        data.DeferWrites();
    lines = 0;
    bool more = true;
    while (more) {
        const off_t batchStart = ::ftello(text.get());
        const int linesBefore = lines;
        const auto recordsBefore = c->RecordCount;
        // The batch is taken again from its first line.
        const auto fromBatchStart = [&] {
            c->RecordCount = recordsBefore;
            lines = linesBefore;
            return ::fseeko(text.get(), batchStart, SEEK_SET) == 0;
        };
        // Another station may change a record between this batch's read
        // of it and its write (the record manager then answers 80): nothing
        // of the batch stays, and its lines are written again on what is
        // stored now.
        constexpr int kAttempts = 5;
        for (int attempt = 1;; ++attempt) {
            bwps::WriteBatch batch;
            if (!batch.Begun().Ok()) {
                batch.Begun().Report();
                return failWriting("the records cannot be written together (" +
                                   WriteFailure(c, batch.Begun().status) + ")");
            }
            bool changedMeanwhile = false;
            bool oneByOne = false;
            askedAhead = 0;
            int inBatch = 0;
            more = false;
            std::vector<uint8_t> writing;  // the first line of the document being written
            int writeHeld = 0, writeAt = 0;
            for (;;) {
                const off_t lineAt = ::ftello(text.get());
                if (!(more = NextLine(text.get(), line, c->LineLength, tooLong)))
                    break;
                c->LineNumber = ++lines;
                ShowCountNow(c, kLineRow, lines);
                if (passing)
                    passing->Show(lines);
                if (line.empty())
                    continue;
                if (UserBreak())
                    return failWriting(Where(c, lines, 0) + Stopped("import"));
                if (!FillRecord(c, columns, line, record))
                    return failWriting(c->Error);
                // A batch ends at a document's end: a stop between two
                // batches leaves each document whole or absent.
                const bool newDocument = !documents.Grouped() || writing.empty() ||
                                         !linesOf->SameDocument(writing.data(), record);
                if (inBatch >= kBatchRecords && newDocument) {
                    if (::fseeko(text.get(), lineAt, SEEK_SET) != 0)
                        return failWriting(NameOf(c) + ": the text file cannot be read again");
                    c->LineNumber = --lines;
                    break;
                }
                if (documents.Grouped() && newDocument) {
                    writing.assign(record, record + length);
                    writeHeld = documents.HeldLines(record);
                    writeAt = 0;
                }
                // the lines a document holds already, as they are stored
                if (documents.Grouped() && writeAt++ < writeHeld) {
                    ++c->RecordCount;
                    continue;
                }
                askAhead(record);
                const bool found = exists(record);
                c->Exists = found ? 1 : 0;
                if (!found)
                    OntoNewRecord(start, columns, record, length);
                int op = B_INSERT;
                if (c->Callback != nullptr) {
                    c->Line = line.data();
                    c->Event = TRANSFER_EVENT_WRITE_LINE;
                    c->Action = 0;
                    c->Decision = 0;
                    if (!c->Callback(c) || c->Action == TRANSFER_ACTION_STOP)
                        return failWriting(c->Error[0] != '\0'
                                               ? std::string(c->Error)
                                               : Where(c, lines, 0) + Stopped("import"));
                    if (c->Exists) {
                        if (c->Action == TRANSFER_ACTION_SKIP ||
                            (c->Action == TRANSFER_ACTION_DECIDE && c->Decision == 0))
                            continue;
                        op = B_UPDATE;
                    }
                }
                int status = 0;
                if (op == B_UPDATE && found) {
                    merged.assign(stored.begin(), stored.begin() + length);
                    MergeOntoStored(columns, merged.data(), record, merged.data(), length);
                    // A record the line leaves as it is stays unwritten: another
                    // station that read it may still save its own change.
                    if (std::memcmp(merged.data(), stored.data(), static_cast<size_t>(length)) ==
                        0) {
                        ++c->RecordCount;
                        ++inBatch;
                        continue;
                    }
                    status = data.Write(B_UPDATE, merged.data(), length, &keyBuffer).status;
                } else {
                    op = B_INSERT;
                    status = data.Write(B_INSERT, record, length, &keyBuffer).status;
                }
                if (status != 0 && deferring) {
                    oneByOne = true;
                    break;
                }
                if (status == B_CONFLICT && attempt < kAttempts) {
                    changedMeanwhile = true;
                    break;
                }
                if (status != 0) {
                    ReportRecordManagerError(status, 1, op, c->FileNumber, 0);
                    return failWriting(
                        Where(c, lines, 0) +
                        (status == B_DUPLICATE_KEY ? std::string("the record already exists")
                         : status == B_CONFLICT
                             ? std::string("another station kept changing the record")
                             : "the record cannot be written (" + WriteFailure(c, status) + ")"));
                }
                ++c->RecordCount;
                ++inBatch;
            }
            // The batch is written again a record at a time, so that the
            // write that fails names its line; not counted as an attempt.
            const auto oneAtATime = [&] {
                deferring = false;
                RecmanDeferWrites(data.Handle(), 0);
                --attempt;
                return fromBatchStart();
            };
            if (oneByOne) {
                batch.Abort();
                if (!oneAtATime())
                    return failWriting(NameOf(c) + ": the text file cannot be read again");
                continue;
            }
            if (changedMeanwhile) {
                batch.Abort();
                if (!fromBatchStart())
                    return failWriting(NameOf(c) + ": the text file cannot be read again");
                std::this_thread::sleep_for(std::chrono::milliseconds(20 * attempt));
                continue;
            }
            if (std::ferror(text.get()))
                return failWriting(NameOf(c) + ": the text file cannot be read");
            const bwps::Status committed = batch.Commit();
            if (!committed.Ok() && deferring && !bwps::WriteBatch::Stands()) {
                if (!oneAtATime())
                    return failWriting(NameOf(c) + ": the text file cannot be read again");
                continue;
            }
            if (!committed.Ok()) {
                committed.Report();
                c->RecordCount = recordsBefore;
                return failWriting("the records cannot be written (" +
                                   WriteFailure(c, committed.status) + ")");
            }
            writtenThrough = lines;
            break;
        }
        if (!more)
            ShowCount(c, kLineRow, lines);
    }
    // The numbers the lines brought are taken: the next one given is past them.
    if (const std::string why = brought.Keep(); !why.empty()) {
        SetError(c, NameOf(c) + ": the records were written, but " + why);
        return finish(false);
    }
    return finish(true);
}

}  // extern "C"

BWPS_ORDINAL(321, ExportDataFileToText);
BWPS_ORDINAL(322, ImportDataFileFromText);
