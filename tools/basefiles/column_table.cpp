/*
 * Reads the pipe-delimited column table into Column entries, checks them against the key table's
 * data files, and turns them into column dictionary records. ParseColumnTable splits each row into
 * ten cells and expands a number range into one entry per element. CheckColumnTable resolves each
 * entry's data file through FileOfTable and refuses bad types, lengths, offsets, overlaps,
 * duplicates and moved cited columns; a second pass then checks the decimals references.
 * DictionaryRecords packs each entry into a zeroed, blank-padded TagDictionaryRecord and repeats
 * none of the checks.
 */
#include "column_table.h"

#include "table_error.h"
#include "text_util.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

namespace basefiles {

namespace {

// Column numbers whose offsets other parts of the system rely on.
struct Cited {
    const char* table;
    int number;
    int offset;
};
// Each entry pins one column number of a table to a fixed byte offset. CheckColumnTable refuses
// the table if that column is found at any other offset.
constexpr Cited kCited[] = {
    {"INHD", 52, 574}, {"INHD", 53, 578}, {"INHD", 54, 582}, {"CUST", 53, 350}, {"CUST", 58, 555},
    {"CUST", 59, 571}, {"CUST", 69, 734}, {"VEND", 53, 350}, {"VEND", 58, 555}, {"VEND", 59, 571},
    {"VEND", 69, 734}, {"PROD", 81, 626}, {"PROD", 82, 637}, {"PROD", 86, 667}, {"ACCT", 10, 79},
    {"ACCT", 73, 568}, {"SERV", 26, 195}, {"SNUM", 3, 36},
};

// Takes a copy and upper-cases it byte by byte. The unsigned char cast keeps bytes above 127 valid
// input for toupper.
std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The display width of a text picture ("%-10s" gives 10), -1 otherwise.
int TextPictureWidth(const std::string& picture)
{
    // Needs at least "%", a digit and "s". The "-" after "%" is optional, so "%10s" also gives 10,
    // while "%-s" or "%-10d" give -1.
    if (picture.size() < 3 || picture[0] != '%')
        return -1;
    size_t i = 1;
    if (picture[i] == '-')
        ++i;
    size_t start = i;
    while (i < picture.size() && std::isdigit(static_cast<unsigned char>(picture[i])))
        ++i;
    if (i == start || i >= picture.size() || picture[i] != 's')
        return -1;
    return std::stoi(picture.substr(start, i - start));
}

// The stored length of each fixed-size type code; 0 for text.
int TypeLength(int type)
{
    // Codes 6, 7 and 9 are text, whose length comes from the picture instead. Any code not listed
    // gives -1, which CheckColumnTable reports as not in use.
    switch (type) {
        case 1:
        case 2:
            return 1;
        case 6:
        case 7:
        case 9:
            return 0;
        case 11:
        case 12:
            return 2;
        case 13:
        case 14:
        case 15:
        case 16:
            return 4;
        case 17:
        case 18:
            return 8;
        default:
            return -1;
    }
}

int Number(const std::string& text, const std::string& source, int line, const char* what)
{
    // The cell is trimmed before parsing. There is no range check here: the parsed value is
    // narrowed to int as it stands.
    auto value = ParseInteger(Trim(text));
    if (!value)
        throw TableError(source, line, std::string("bad ") + what + ": \"" + text + "\"");
    return static_cast<int>(*value);
}

}  // namespace

ColumnTable ParseColumnTable(std::istream& in, const std::string& source)
{
    ColumnTable table;
    table.source = source;
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        std::string t = Trim(text);
        // Blank lines and lines starting with # are skipped, but they are still counted, so errors
        // name the right line.
        if (t.empty() || t[0] == '#')
            continue;
        if (t.front() != '|' || t.back() != '|')
            throw TableError(source, line, "a row begins and ends with |");
        // The outer bars are stripped first, so "| a | b |" splits into two cells.
        std::vector<std::string> cells = Split(t.substr(1, t.size() - 2), '|');
        if (cells.size() != 10)
            throw TableError(source, line,
                             "a row has 10 columns, this one " + std::to_string(cells.size()));
        for (auto& c : cells)
            c = Trim(c);
        Column c;
        c.line = line;
        c.table = Upper(cells[0]);
        if (c.table.empty() || c.table.size() > 12)
            throw TableError(source, line, "bad table name");
        int first = 0, last = 0;
        // A cell such as "3-5" is a range; a single number gives first == last.
        const size_t dash = cells[1].find('-');
        if (dash != std::string::npos) {
            first = Number(cells[1].substr(0, dash), source, line, "column number");
            last = Number(cells[1].substr(dash + 1), source, line, "column number");
        } else {
            first = last = Number(cells[1], source, line, "column number");
        }
        if (first < 1 || last < first)
            throw TableError(source, line, "bad column number range");
        c.name = cells[2];
        c.offset = Number(cells[3], source, line, "offset");
        c.length = Number(cells[4], source, line, "length");
        c.type = Number(cells[5], source, line, "type code");
        c.picture = cells[6];
        c.caption = cells[7];
        // An empty decimals cell means none (-1) and an empty flags cell means 0. Any other cell
        // must be a number.
        c.decimals = cells[8].empty() ? -1 : Number(cells[8], source, line, "decimals column");
        c.flags = cells[9].empty() ? 0 : Number(cells[9], source, line, "flags");
        if (c.picture.size() > 16)
            throw TableError(source, line, "picture longer than 16");
        if (c.caption.size() > 40)
            throw TableError(source, line, "caption longer than 40");
        // A range: one column per element, names numbered from 1.
        for (int n = first; n <= last; ++n) {
            // Elements lie end to end. For "3-5" at offset 100 with length 4, columns 3, 4 and 5
            // sit at 100, 104 and 108 and are named name1, name2 and name3; a single column keeps
            // its name as written.
            Column e = c;
            e.number = n;
            e.offset = c.offset + (n - first) * c.length;
            if (last > first)
                e.name = c.name + std::to_string(n - first + 1);
            // Checked per element, because the numbered suffix can push a 15-character name past
            // 16.
            if (e.name.empty() || e.name.size() > 16)
                throw TableError(source, line, "a column name has 1 to 16 characters");
            table.columns.push_back(e);
        }
    }
    return table;
}

ColumnTable LoadColumnTable(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw TableError(BaseName(path), 0, "cannot be read");
    return ParseColumnTable(in, BaseName(path));
}

const FileKeys* FileOfTable(const KeyTable& keys, const std::string& table)
{
    // Only rows with a positive file number and a name starting with BPOS count. The text between
    // BPOS and the first point is compared with the table name, ignoring case, so BPOSCUST.DB
    // matches CUST. For a name without a point, everything after BPOS is compared.
    for (const FileKeys& f : keys.files) {
        if (f.fileNumber <= 0)
            continue;
        std::string name = Upper(f.name);
        if (name.rfind("BPOS", 0) != 0)
            continue;
        const size_t dot = name.find('.');
        if (name.substr(4, dot - 4) == Upper(table))
            return &f;
    }
    return nullptr;
}

void CheckColumnTable(const ColumnTable& columns, const KeyTable& keys)
{
    const std::string& source = columns.source;
    // Holds the columns already accepted, per table. Pointers into columns.columns stay valid
    // because the vector is not changed here.
    std::map<std::string, std::vector<const Column*>> byTable;
    // Holds the (table, number) pairs seen so far; the decimals pass below uses it too.
    std::set<std::pair<std::string, int>> numbers;
    for (const Column& c : columns.columns) {
        const FileKeys* file = FileOfTable(keys, c.table);
        if (!file)
            throw TableError(source, c.line, "table " + c.table + " has no data file");
        const int typeLength = TypeLength(c.type);
        if (typeLength < 0)
            throw TableError(source, c.line,
                             "type code " + std::to_string(c.type) + " is not in use");
        // A fixed-size type must use exactly its stored length; type 13, for example, needs 4
        // bytes.
        if (typeLength > 0 && c.length != typeLength)
            throw TableError(source, c.line,
                             "type " + std::to_string(c.type) + " is " +
                                 std::to_string(typeLength) + " bytes long");
        if (typeLength == 0) {
            const int width = TextPictureWidth(c.picture);
            // A text column is its display width plus one byte, so "%-10s" needs a length of 11.
            if (width < 0 || width + 1 != c.length)
                throw TableError(source, c.line,
                                 "a text column of " + std::to_string(c.length) +
                                     " bytes has the picture %-" + std::to_string(c.length - 1) +
                                     "s");
        }
        // The column must end within the record length that the key table gives its data file.
        if (c.offset < 0 || c.offset + c.length > file->recordLength)
            throw TableError(source, c.line,
                             "column " + std::to_string(c.number) + " lies outside the " +
                                 std::to_string(file->recordLength) + "-byte record");
        if (!numbers.insert({c.table, c.number}).second)
            throw TableError(
                source, c.line,
                "column " + c.table + " " + std::to_string(c.number) + " is listed twice");
        for (const Column* other : byTable[c.table]) {
            // Half-open intervals overlap when each starts before the other ends. Offset 10 with
            // length 4 clashes with offset 12 with length 2, but not with offset 14.
            if (c.offset < other->offset + other->length && other->offset < c.offset + c.length)
                throw TableError(source, c.line,
                                 "column " + std::to_string(c.number) + " overlaps column " +
                                     std::to_string(other->number) + " (line " +
                                     std::to_string(other->line) + ")");
        }
        for (const Cited& cited : kCited) {
            if (c.table == cited.table && c.number == cited.number && c.offset != cited.offset)
                throw TableError(source, c.line,
                                 "column " + c.table + " " + std::to_string(c.number) +
                                     " must lie at offset " + std::to_string(cited.offset));
        }
        // Added only after all checks, so each column is compared only with earlier columns of its
        // table.
        byTable[c.table].push_back(&c);
    }
    // A decimals column may be listed after the amount that names it, so these references are
    // checked only once every number is known.
    for (const Column& c : columns.columns) {
        if (c.decimals < 0)
            continue;
        if (!numbers.count({c.table, c.decimals}))
            throw TableError(
                source, c.line,
                "decimals column " + std::to_string(c.decimals) + " is not a column of " + c.table);
    }
}

std::vector<TagDictionaryRecord> DictionaryRecords(const ColumnTable& columns)
{
    std::vector<TagDictionaryRecord> records;
    for (const Column& c : columns.columns) {
        TagDictionaryRecord r;
        // Zeroing first leaves unset fields and text ends as zero bytes. The names are then
        // blank-padded rather than zero-padded.
        std::memset(&r, 0, sizeof r);
        std::memset(r.TableName, ' ', sizeof r.TableName);
        std::memcpy(r.TableName, c.table.data(), c.table.size());
        std::memset(r.ColumnName, ' ', sizeof r.ColumnName);
        std::memcpy(r.ColumnName, c.name.data(), c.name.size());
        r.Number = static_cast<int16_t>(c.number);
        r.Type = static_cast<int16_t>(c.type);
        r.Length = static_cast<int16_t>(c.length);
        r.Offset = static_cast<int16_t>(c.offset);
        r.Flags = static_cast<uint8_t>(c.flags);
        // Copies at most one byte less than the field, so the zeroed last byte ends the text.
        std::strncpy(r.Description, c.caption.c_str(), sizeof r.Description - 1);
        std::memcpy(r.Picture, c.picture.data(), c.picture.size());
        // 0xFFFF marks an amount that has no decimals column.
        r.Decimals = c.decimals < 0 ? 0xFFFF : static_cast<uint16_t>(c.decimals);
        // The caption is copied without a terminator and is cut at the field's size if longer.
        std::memcpy(r.Caption, c.caption.data(), std::min(c.caption.size(), sizeof r.Caption));
        records.push_back(r);
    }
    return records;
}

}  // namespace basefiles
