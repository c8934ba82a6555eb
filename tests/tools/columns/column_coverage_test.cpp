// Every stored field of every file that export takes (a file the column
// dictionary has columns of) has a column of its own, so that export then
// import into another company carries the whole record, or is listed with
// the reason it has none (tables/columnless.txt). Bytes the layouts keep
// as they are (reserved, or carried unchanged without a meaning a column
// could name) have none.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "bwps/records/text_forms.h"
#include "column_table.h"
#include "key_table.h"

namespace basefiles {
namespace {

std::string Trimmed(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The fields without a column: table and offset, and the reason given.
std::map<std::pair<std::string, int>, std::string> Columnless()
{
    std::map<std::pair<std::string, int>, std::string> rows;
    std::ifstream in(std::string(BWPS_BASEFILES_TABLES) + "/columnless.txt");
    EXPECT_TRUE(in.good()) << "columnless.txt cannot be read";
    std::string line;
    while (std::getline(in, line)) {
        const std::string t = Trimmed(line);
        if (t.empty() || t[0] == '#')
            continue;
        std::vector<std::string> cells;
        size_t at = 1;
        for (size_t bar = t.find('|', at); bar != std::string::npos; bar = t.find('|', at)) {
            cells.push_back(Trimmed(t.substr(at, bar - at)));
            at = bar + 1;
        }
        EXPECT_EQ(cells.size(), 3u) << "a row is | table | offset | reason |: " << t;
        if (cells.size() != 3)
            continue;
        rows[{cells[0], std::stoi(cells[1])}] = cells[2];
    }
    return rows;
}

// The dictionary table of a data file (BPOS<table>.DB), "" for none.
std::string TableOf(const KeyTable& keys, int file)
{
    const FileKeys* f = keys.find(file);
    if (f == nullptr)
        return "";
    std::string name;
    for (char ch : f->name)
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const size_t dot = name.find('.');
    if (name.rfind("BPOS", 0) != 0 || dot == std::string::npos)
        return "";
    return name.substr(4, dot - 4);
}

TEST(ColumnCoverage, EveryFieldOfEveryExportedFileHasAColumnOrAReason)
{
    const KeyTable keys = LoadKeyTable(std::string(BWPS_BASEFILES_TABLES) + "/keys.txt");
    const ColumnTable table = LoadColumnTable(std::string(BWPS_BASEFILES_TABLES) + "/columns.txt");
    auto columnless = Columnless();
    // the bytes each table's columns cover
    std::map<std::string, std::set<int>> covered;
    for (const Column& c : table.columns)
        for (int b = c.offset; b < c.offset + c.length; ++b)
            covered[c.table].insert(b);
    std::string missing, unlisted;
    std::set<int> files;
    for (const bwps::records::FileLayout& layout : bwps::records::kFileLayouts) {
        const int file = bwps::No(layout.file);
        const std::string name = TableOf(keys, file);
        // export takes a file the dictionary has columns of
        if (covered.count(name) == 0)
            continue;
        files.insert(file);
        const std::set<int>& bytes = covered[name];
        for (int k = 0; k < layout.count; ++k) {
            const bwps::records::FieldForm& f = layout.forms[k];
            if (f.kind == bwps::records::FieldKind::Bytes)
                continue;
            // a number (or an array of them) has each of its bytes in a
            // column; a text or a flag has a column from its first bytes
            int in = 0;
            for (int b = f.offset; b < f.offset + f.width; ++b)
                in += bytes.count(b) != 0 ? 1 : 0;
            const bool whole = f.kind == bwps::records::FieldKind::Number ? in == f.width : in > 0;
            const auto listed = columnless.find({name, f.offset});
            if (listed != columnless.end()) {
                EXPECT_FALSE(listed->second.empty())
                    << name << "@" << f.offset << " gives no reason";
                EXPECT_EQ(in, 0) << name << "@" << f.offset << " is listed but has a column";
                columnless.erase(listed);
            } else if (!whole) {
                missing += " " + std::to_string(file) + "@" + std::to_string(f.offset);
            }
        }
    }
    EXPECT_EQ(missing, "") << "fields without a column (file@offset)";
    for (const auto& [field, reason] : columnless)
        unlisted += " " + field.first + "@" + std::to_string(field.second);
    EXPECT_EQ(unlisted, "") << "listed in columnless.txt, but no field of an exported file";
    // the files of a store's day, the masters and the program folder's
    // stations and registers are among them
    for (int file : {3, 10, 12, 20, 30, 36, 37, 48, 63, 75, 86, 100})
        EXPECT_EQ(files.count(file), 1u) << "file " << file << " is not examined";
}

}  // namespace
}  // namespace basefiles
