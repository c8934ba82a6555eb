/*
 * Reads the key table, which gives each data file its record length, page size and keys, and turns
 * it into segment specifications and key-file records built from the flags and type codes of
 * recman.h. ParseKeyTable feeds each data row to a Parser. A row with a file number starts a
 * FileKeys, and a row without one adds keys to the last file. Keys written as a copy of another
 * file are added as empty placeholders and listed in copies. Only after every row is read do
 * ResolveCopies fill the placeholders and CheckFiles validate the whole table, so a copy may point
 * to a later row.
 */
#include "key_table.h"

#include "table_error.h"
#include "text_util.h"

#include <recman.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

namespace basefiles {

namespace {

// These are the cell positions of a row, in table order; kColumns, eleven, is the cell count each
// row must have.
enum Column {
    kFile,
    kName,
    kLength,
    kPage,
    kVar,
    kInKeyFile,
    kKey,
    kSegments,
    kUnique,
    kModifiable,
    kEvidence,
    kColumns
};

// Segments that data-file creation can pass: its buffer holds 1536 bytes.
constexpr int kMaxSegmentsPerFile = 1536 / 16;

// Describes one segment type name: the width it demands and the flags it adds in MakeSegmentSpec.
struct TypeInfo {
    const char* name;
    int width;  // 0: any width
    uint8_t extType;
    bool extended;  // carries KF_EXTENDED and the type byte
    bool noCase;
};

// Only these names are accepted as segment types. s and ci are plain strings without the extended
// flag, ci and zci ignore case, and each numeric type fixes its width, so (0,3,i4) is refused.
constexpr TypeInfo kTypes[] = {
    {"s", 0, KT_STRING, false, false},   {"ci", 0, KT_STRING, false, true},
    {"z", 0, KT_ZSTRING, true, false},   {"zci", 0, KT_ZSTRING, true, true},
    {"i2", 2, KT_INTEGER, true, false},  {"i4", 4, KT_INTEGER, true, false},
    {"u1", 1, KT_UNSIGNED, true, false}, {"u2", 2, KT_UNSIGNED, true, false},
    {"u4", 4, KT_UNSIGNED, true, false}, {"f8", 8, KT_FLOAT, true, false},
    {"ai4", 4, KT_AUTOINC, true, false},
};

const TypeInfo* FindType(const std::string& name)
{
    for (const TypeInfo& t : kTypes)
        if (name == t.name)
            return &t;
    return nullptr;
}

// A run of keys copied from another file ("as file N" or "as NAME").
struct CopyRow {
    size_t fileIndex;
    int first, last;
    int fromFile;          // catalogue number, or
    std::string fromName;  // the name of a row when not empty
    int line;

    // Names the source for messages: "file 12" when copied by number, otherwise the row name.
    std::string From() const
    {
        return fromName.empty() ? "file " + std::to_string(fromFile) : fromName;
    }
};

// "-" in the file-number column: a file outside the catalogue.
bool Uncatalogued(const std::string& cell)
{
    return cell == "-";
}

// Holds everything gathered while reading: the table so far, the copy rows still to resolve and
// the placeholder keys they will fill.
struct Parser {
    std::string source;
    KeyTable table;
    std::vector<CopyRow> copies;
    // Keys of each file that a copy fills in later: (file index, key number).
    std::set<std::pair<size_t, int>> pending;

    // Every error ends parsing at once by throwing; nothing is recovered.
    [[noreturn]] void Fail(int line, const std::string& what) const
    {
        throw TableError(source, line, what);
    }

    // Both bounds are inclusive: low and high themselves pass.
    long Number(int line, const std::string& cell, const char* what, long low, long high) const
    {
        auto value = ParseInteger(cell);
        if (!value)
            Fail(line, std::string(what) + " \"" + cell + "\" is not a number");
        if (*value < low || *value > high)
            Fail(line, std::string(what) + " " + std::to_string(*value) + " is outside " +
                           std::to_string(low) + ".." + std::to_string(high));
        return *value;
    }

    std::pair<int, int> KeyRange(int line, const std::string& cell) const
    {
        auto dash = cell.find('-');
        if (dash == std::string::npos) {
            // Key numbers run from 0 to 118. "2-4" gives {2, 4} and "5" gives {5, 5}.
            int k = static_cast<int>(Number(line, cell, "key number", 0, 118));
            return {k, k};
        }
        int first = static_cast<int>(Number(line, cell.substr(0, dash), "key number", 0, 118));
        int last = static_cast<int>(Number(line, cell.substr(dash + 1), "key number", 0, 118));
        if (last < first)
            Fail(line, "key range \"" + cell + "\" runs backwards");
        return {first, last};
    }

    std::vector<Segment> Segments(int line, const std::string& cell) const
    {
        std::vector<Segment> segments;
        // Segments are joined with + and each is written as (offset,length,type), so
        // "(0,10,s)+(10,4,i4)" gives two.
        for (const std::string& raw : Split(cell, '+')) {
            std::string part = Trim(raw);
            if (part.size() < 2 || part.front() != '(' || part.back() != ')')
                Fail(line, "segment \"" + part + "\" is not written as (offset,length,type)");
            auto fields = Split(part.substr(1, part.size() - 2), ',');
            if (fields.size() != 3)
                Fail(line, "segment \"" + part + "\" needs offset, length and type");
            Segment s;
            // Offsets are zero-based here; MakeSegmentSpec adds 1 when it writes the position.
            s.offset = static_cast<int>(Number(line, fields[0], "segment offset", 0, 65534));
            s.length = static_cast<int>(Number(line, fields[1], "segment length", 1, 255));
            s.type = Trim(fields[2]);
            const TypeInfo* type = FindType(s.type);
            if (!type)
                Fail(line, "unknown segment type \"" + s.type + "\"");
            // A type of width 0 takes any length. Otherwise the length must match, so i2 needs
            // exactly 2.
            if (type->width && type->width != s.length)
                Fail(line, "segment \"" + part + "\": type " + s.type + " is " +
                               std::to_string(type->width) + " bytes wide");
            segments.push_back(s);
        }
        return segments;
    }

    void AddKey(FileKeys& file, int line, int number)
    {
        // A file's keys must be numbered 0, 1, 2 and so on, in row order. A file that has keys 0
        // and 1 can only take key 2 next.
        if (number != static_cast<int>(file.keys.size()))
            Fail(line, "key " + std::to_string(number) + " of " + file.name + " should be key " +
                           std::to_string(file.keys.size()));
        Key key;
        key.number = number;
        file.keys.push_back(key);
    }

    void Row(int line, const std::vector<std::string>& cells)
    {
        // An empty file cell marks a further key of the current file.
        bool fileRow = !cells[kFile].empty();
        if (!fileRow) {
            for (int c : {kName, kLength, kPage, kVar, kInKeyFile})
                if (!cells[c].empty())
                    Fail(line, "a further key of a file leaves the file columns empty");
            if (table.files.empty())
                Fail(line, "a key row comes before any file");
        } else {
            FileKeys file;
            file.line = line;
            file.name = cells[kName];
            if (Uncatalogued(cells[kFile])) {
                // Created in code under this name, or a label of a kind of
                // file that the caller names.
                file.fileNumber = kNotCatalogued;
                // An uncatalogued name may have up to 20 characters and needs no point, but it
                // must be unique among uncatalogued rows.
                if (file.name.empty() || file.name.size() > 20)
                    Fail(line, "name \"" + file.name +
                                   "\" of a file outside the catalogue is empty or too long");
                for (const FileKeys& other : table.files)
                    if (other.fileNumber == kNotCatalogued && other.name == file.name)
                        Fail(line, file.name + " is listed twice");
            } else {
                // File numbers -1 to 100 are allowed except 0. A catalogued name has at most 15
                // characters, no blank and a point.
                file.fileNumber =
                    static_cast<int>(Number(line, cells[kFile], "file number", -1, 100));
                if (file.fileNumber == 0)
                    Fail(line, "file number 0 is not a file");
                // find never matches an uncatalogued row, so only catalogued numbers are compared
                // here.
                if (table.find(file.fileNumber))
                    Fail(line, "file " + cells[kFile] + " is listed twice");
                if (file.name.empty() || file.name.size() > 15 ||
                    file.name.find(' ') != std::string::npos ||
                    file.name.find('.') == std::string::npos)
                    Fail(line, "file name \"" + file.name + "\" is not a data-file name");
            }
            file.recordLength =
                static_cast<int>(Number(line, cells[kLength], "record length", 1, 65535));
            file.pageSize = static_cast<int>(Number(line, cells[kPage], "page size", 512, 4096));
            // Together with the range above, this allows 512, 1024 and so on up to 4096.
            if (file.pageSize % 512)
                Fail(line, "page size " + cells[kPage] + " is not a multiple of 512");
            if (cells[kVar] != "" && cells[kVar] != "V" && cells[kVar] != "opt")
                Fail(line, "var must be V, opt or empty");
            // V and opt set separate flags; an empty cell sets neither.
            file.variable = cells[kVar] == "V";
            file.variableByCreator = cells[kVar] == "opt";
            if (cells[kInKeyFile] != "Y" && cells[kInKeyFile] != "N")
                Fail(line, "kf must be Y or N");
            file.inKeyFile = cells[kInKeyFile] == "Y";
            // A file outside the catalogue must stay out of the key file.
            if (file.fileNumber == kNotCatalogued && file.inKeyFile)
                Fail(line, "a file outside the catalogue is created in code: kf must be N");
            table.files.push_back(file);
        }
        // Both file rows and key rows reach this point, so a file row also defines the file's
        // first key or keys.
        size_t fileIndex = table.files.size() - 1;
        FileKeys& file = table.files.back();
        if (cells[kKey].empty())
            Fail(line, "key number missing");
        auto [first, last] = KeyRange(line, cells[kKey]);
        const std::string& spec = cells[kSegments];

        // This is a copy row. "as file 12" copies by catalogue number and "as NAME" by row name.
        // The key cell gives the numbers copied, and each copied key keeps its number.
        if (spec.rfind("as ", 0) == 0) {
            // Unique and modifiable come from the copied keys, so their cells must stay empty.
            if (!cells[kUnique].empty() || !cells[kModifiable].empty())
                Fail(line, "a copied key takes U/D and M from the file it copies");
            CopyRow copy{fileIndex, first, last, 0, "", line};
            if (spec.rfind("as file ", 0) == 0) {
                copy.fromFile =
                    static_cast<int>(Number(line, spec.substr(8), "copied file number", -1, 100));
                if (copy.fromFile == file.fileNumber)
                    Fail(line, "a file cannot copy its own keys");
            } else {
                copy.fromName = Trim(spec.substr(3));
                if (copy.fromName == file.name)
                    Fail(line, "a file cannot copy its own keys");
            }
            // The keys are added now, empty, so that numbering stays in order. pending marks them
            // until ResolveCopies fills them.
            for (int k = first; k <= last; ++k) {
                AddKey(file, line, k);
                pending.insert({fileIndex, k});
            }
            copies.push_back(copy);
            return;
        }

        // "2-4 | (0,4,i4) each" gives keys 2, 3 and 4 the same segments; without " each", a range
        // is refused.
        std::string segmentText = spec;
        bool each = false;
        if (segmentText.size() > 5 &&
            segmentText.compare(segmentText.size() - 5, 5, " each") == 0) {
            each = true;
            segmentText = Trim(segmentText.substr(0, segmentText.size() - 5));
        }
        if (first != last && !each)
            Fail(line, "a key range needs \"as file N\" or \"... each\"");
        if (segmentText.empty())
            Fail(line, "segments missing");
        std::vector<Segment> segments = Segments(line, segmentText);
        const std::string& ud = cells[kUnique];
        const std::string& m = cells[kModifiable];
        if (ud != "U" && ud != "D")
            Fail(line, "U/D must be U or D");
        if (m != "Y" && m != "N")
            Fail(line, "M must be Y or N");
        for (int k = first; k <= last; ++k) {
            AddKey(file, line, k);
            Key& key = file.keys.back();
            key.segments = segments;
            key.unique = ud == "U";
            key.modifiable = m == "Y";
            // An ai4 segment must be its key's only segment, and that key must be unique and not
            // modifiable.
            bool autoinc = std::any_of(segments.begin(), segments.end(),
                                       [](const Segment& s) { return s.type == "ai4"; });
            if (autoinc && (segments.size() != 1 || !key.unique || key.modifiable))
                Fail(line, "an autoincrement key is one unique, unmodifiable segment");
        }
    }

    // The row a copy takes its keys from: by number, or the one row of
    // that name.
    const FileKeys* Source(const CopyRow& copy) const
    {
        // By number, the lookup goes through find, which returns null for an unknown number. By
        // name, two rows of that name are ambiguous and fail.
        if (copy.fromName.empty())
            return table.find(copy.fromFile);
        const FileKeys* found = nullptr;
        for (const FileKeys& f : table.files)
            if (f.name == copy.fromName) {
                if (found)
                    Fail(copy.line,
                         "more than one row is named " + copy.fromName + ": copy by file number");
                found = &f;
            }
        return found;
    }

    // Works in three passes, so no file changes until every copy is known to be valid.
    void ResolveCopies()
    {
        for (const CopyRow& copy : copies) {
            const FileKeys* from = Source(copy);
            if (!from)
                Fail(copy.line, copy.From() + " is not in the table");
            for (int k = copy.first; k <= copy.last; ++k) {
                if (k >= static_cast<int>(from->keys.size()))
                    Fail(copy.line, copy.From() + " has no key " + std::to_string(k));
                size_t fromIndex = static_cast<size_t>(from - table.files.data());
                // Copying a key that is itself a pending copy is refused. Copies therefore never
                // chain, and their order does not matter.
                if (pending.count({fromIndex, k}))
                    Fail(copy.line, copy.From() + " copies its key " + std::to_string(k) +
                                        " too: copy from the file that defines it");
            }
        }
        for (const CopyRow& copy : copies) {
            FileKeys& file = table.files[copy.fileIndex];
            const FileKeys* from = Source(copy);
            // Each placeholder is overwritten with the source's whole key; its number is also k,
            // because AddKey numbered both files' keys in order.
            for (int k = copy.first; k <= copy.last; ++k)
                file.keys[k] = from->keys[k];
        }
        for (const CopyRow& copy : copies) {
            // Copying only some keys of a file that has more is a table error:
            // the copy says "the same keys".
            const FileKeys& file = table.files[copy.fileIndex];
            const FileKeys* from = Source(copy);
            // A copy from key 0 must leave the file with exactly the source's key count; copying
            // 0-1 of a file with 3 keys fails.
            if (copy.first == 0 && file.keys.size() != from->keys.size())
                Fail(copy.line, file.name + " copies " +
                                    std::to_string(copy.last - copy.first + 1) + " of the " +
                                    std::to_string(from->keys.size()) + " keys of " + copy.From());
        }
    }

    void CheckFiles()
    {
        std::map<std::string, const FileKeys*> byName;
        for (const FileKeys& file : table.files) {
            if (file.keys.empty())
                Fail(file.line, file.name + " has no key");
            // Counts every segment of every key against the limit of 1536 / 16, which is 96.
            if (file.segmentCount() > kMaxSegmentsPerFile)
                Fail(file.line, file.name + " has more than " +
                                    std::to_string(kMaxSegmentsPerFile) + " segments");
            // Checked after the copies are filled, so copied keys must fit this file's record too.
            for (const Key& key : file.keys)
                for (const Segment& s : key.segments)
                    if (s.offset + s.length > file.recordLength)
                        Fail(file.line, file.name + " key " + std::to_string(key.number) +
                                            ": segment (" + std::to_string(s.offset) + "," +
                                            std::to_string(s.length) +
                                            ") ends beyond the record length " +
                                            std::to_string(file.recordLength));
            // Only files stored in the key file are grouped by their stored name.
            if (!file.inKeyFile)
                continue;
            std::string name = AccountingName(file.name);
            auto [it, inserted] = byName.insert({name, &file});
            if (!inserted) {
                auto specsA = FileSegmentSpecs(*it->second);
                auto specsB = FileSegmentSpecs(file);
                // Two files may share a stored name only if their flattened segment specs are
                // equal byte for byte, since BuildKeyFileRecords keeps one entry per name. The
                // specs are zeroed before filling, so the comparison sees no stray padding.
                bool same = specsA.size() == specsB.size() &&
                            std::memcmp(specsA.data(), specsB.data(),
                                        specsA.size() * sizeof(TagKeySegment)) == 0;
                if (!same)
                    Fail(file.line, "file " + std::to_string(file.fileNumber) + " is stored as " +
                                        name + " like file " +
                                        std::to_string(it->second->fileNumber) +
                                        " but its keys differ: mark one of them kf N");
            }
        }
        // The table must have a row numbered 88, which KeyFileDefinition looks up as well.
        if (!table.find(88))
            Fail(0, "the table has no row for the key file itself (file 88)");
    }
};

}  // namespace

// Totals the segments over all keys, for the per-file limit in CheckFiles.
int FileKeys::segmentCount() const
{
    int n = 0;
    for (const Key& k : keys)
        n += static_cast<int>(k.segments.size());
    return n;
}

const FileKeys* KeyTable::find(int fileNumber) const
{
    // All uncatalogued rows share one number, so find never returns them; findUncatalogued reaches
    // them by name.
    if (fileNumber == kNotCatalogued)
        return nullptr;
    for (const FileKeys& f : files)
        if (f.fileNumber == fileNumber)
            return &f;
    return nullptr;
}

const FileKeys* KeyTable::findUncatalogued(const std::string& name) const
{
    for (const FileKeys& f : files)
        if (f.fileNumber == kNotCatalogued && f.name == name)
            return &f;
    return nullptr;
}

// Returns the first key-file row whose stored name matches, which is the same row
// BuildKeyFileRecords keeps.
const FileKeys* KeyTable::findByKeyFileName(const std::string& accountingName) const
{
    for (const FileKeys& f : files)
        if (f.inKeyFile && AccountingName(f.name) == accountingName)
            return &f;
    return nullptr;
}

// A BWA name passes unchanged. Otherwise BWA replaces the first four characters, so "BPOSCUST.DB"
// becomes "BWACUST.DB", and a name of four characters or fewer becomes just "BWA".
std::string AccountingName(const std::string& catalogueName)
{
    if (catalogueName.rfind("BWA", 0) == 0)
        return catalogueName;
    if (catalogueName.size() <= 4)
        return "BWA";
    return "BWA" + catalogueName.substr(4);
}

KeyTable ParseKeyTable(std::istream& in, const std::string& source)
{
    Parser p;
    p.source = source;
    std::string text;
    int line = 0;
    // Rows before the "F#" heading row are refused, while rule rows of dashes are skipped
    // anywhere.
    bool header = false;
    while (std::getline(in, text)) {
        ++line;
        std::string t = Trim(text);
        if (t.empty() || t[0] == '#')
            continue;
        if (t[0] != '|' || t.back() != '|' || t.size() < 2)
            p.Fail(line, "a table row begins and ends with \"|\"");
        std::vector<std::string> cells = Split(t.substr(1, t.size() - 2), '|');
        for (std::string& c : cells)
            c = Trim(c);
        if (cells.size() != kColumns)
            p.Fail(line, "a row has " + std::to_string(kColumns) + " columns, this one " +
                             std::to_string(cells.size()));
        if (cells[kFile] == "F#") {
            header = true;
            continue;
        }
        // In a rule row, every cell has three or more characters and holds only dashes. A single
        // empty cell makes it a data row.
        if (std::all_of(cells.begin(), cells.end(), [](const std::string& c) {
                return c.size() >= 3 && c.find_first_not_of("-") == std::string::npos;
            }))
            continue;
        if (!header)
            p.Fail(line, "the column header row must come first");
        p.Row(line, cells);
    }
    // Reports the last line read, or 0 when the input has no lines.
    if (p.table.files.empty())
        p.Fail(line, "the table holds no file");
    // Copies are resolved before the checks, so copied keys are checked like written ones.
    p.ResolveCopies();
    p.CheckFiles();
    return p.table;
}

KeyTable LoadKeyTable(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw TableError(path, 0, "cannot be opened");
    // Errors here name the full path as given, not its base name.
    return ParseKeyTable(in, path);
}

TagKeySegment MakeSegmentSpec(const Segment& segment, const Key& key, bool last)
{
    TagKeySegment spec;
    std::memset(&spec, 0, sizeof spec);
    const TypeInfo* type = FindType(segment.type);
    // The stored position is one-based: offset 0 becomes position 1.
    spec.Position = static_cast<uint16_t>(segment.offset + 1);
    spec.Length = static_cast<uint16_t>(segment.length);
    uint16_t flags = 0;
    if (!key.unique)
        flags |= KF_DUPLICATES;
    if (key.modifiable)
        flags |= KF_MODIFIABLE;
    // Every segment except a key's last is flagged as continued. A two-segment key therefore gives
    // one KF_SEGMENTED spec followed by one without it.
    if (!last)
        flags |= KF_SEGMENTED;
    // type is null only for a name outside kTypes, which parsing already refuses; such a segment
    // would get no type flags.
    if (type && type->extended) {
        flags |= KF_EXTENDED;
        spec.Type = type->extType;
    }
    if (type && type->noCase)
        flags |= KF_NO_CASE;
    spec.Flags = flags;
    return spec;
}

std::vector<TagKeySegment> FileSegmentSpecs(const FileKeys& file)
{
    std::vector<TagKeySegment> specs;
    for (const Key& key : file.keys)
        for (size_t i = 0; i < key.segments.size(); ++i)
            specs.push_back(MakeSegmentSpec(key.segments[i], key, i + 1 == key.segments.size()));
    return specs;
}

std::vector<TagKeyDefinition> BuildKeyFileRecords(const KeyTable& table)
{
    // One entry per stored name, the first row of that name; names in byte
    // order, which for these upper-case names is the key's order too.
    std::map<std::string, const FileKeys*> byName;
    // insert keeps the first row of each stored name. CheckFiles has already required any later
    // row of that name to have the same specs.
    for (const FileKeys& file : table.files)
        if (file.inKeyFile)
            byName.insert({AccountingName(file.name), &file});
    std::vector<TagKeyDefinition> records;
    for (const auto& [name, file] : byName) {
        // Segment numbers count from 0 across all keys of the file, not per key.
        int16_t number = 0;
        for (const TagKeySegment& spec : FileSegmentSpecs(*file)) {
            TagKeyDefinition r;
            std::memset(&r, 0, sizeof r);
            std::memset(r.FileName, ' ', sizeof r.FileName);
            // The name is blank-padded and cut at the field's size.
            std::memcpy(r.FileName, name.data(), std::min(name.size(), sizeof r.FileName));
            r.SegmentNumber = number++;
            r.Segment = spec;
            records.push_back(r);
        }
    }
    return records;
}

// Throws BuildError, which names no file or line, when no row is numbered 88.
const FileKeys& KeyFileDefinition(const KeyTable& table)
{
    const FileKeys* f = table.find(88);
    if (!f)
        throw BuildError("the key table has no row for file 88");
    return *f;
}

}  // namespace basefiles
