#include "resource_table.h"

#include "table_error.h"
#include "text_util.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <set>
#include <tuple>

namespace basefiles {

namespace {

enum Column {
    kFile,
    kKind,
    kNumber,
    kLine,
    kText,
    kColumns
};

constexpr size_t kScreenNameSize = 32;

// The help index (text list 3903 of file 90): "number;screen;title;list",
// the topic's lines being text list `list`. A help window shows a line of
// at most kHelpColumns characters.
constexpr int kHelpIndexList = 3903;
constexpr int kHelpColumns = 68;

int Characters(const std::string& text)
{
    // the table is UTF-8: a character is a byte that does not continue one
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Every line of a help topic fits the help window: a longer one would be cut.
void CheckHelpWidths(const std::vector<Resource>& resources, const std::string& source)
{
    const int help = bwps::No(bwps::FileNo::Resources1);
    std::set<int> topics;
    for (const Resource& r : resources) {
        if (r.file != help || r.kind != FX_RES_TEXTLIST || r.number != kHelpIndexList)
            continue;
        const size_t last = r.text.rfind(';');
        if (last != std::string::npos)
            if (auto list = ParseInteger(r.text.substr(last + 1)))
                topics.insert(static_cast<int>(*list));
    }
    for (const Resource& r : resources)
        if (r.file == help && r.kind == FX_RES_TEXTLIST && topics.count(r.number) != 0 &&
            Characters(r.text) > kHelpColumns)
            throw TableError(source, r.tableLine,
                             "a help line of " + std::to_string(Characters(r.text)) +
                                 " characters: the help window shows " +
                                 std::to_string(kHelpColumns));
}

std::string Unescape(const std::string& text, const std::string& source, int line)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
            continue;
        }
        auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
        if (i + 3 < text.size() && text[i + 1] == 'x' && hex(text[i + 2]) && hex(text[i + 3])) {
            int value = std::stoi(text.substr(i + 2, 2), nullptr, 16);
            if (value == 0)
                throw TableError(source, line, "\\x00 would end the text");
            out += static_cast<char>(value);
            i += 3;
            continue;
        }
        throw TableError(source, line, "unknown escape in \"" + text + "\": write \\xHH or \\\\");
    }
    return out;
}

// A "name" row: the name the code gives string NUMBER of the file.
StringName NameRow(int file, const std::vector<std::string>& cells, const std::string& source,
                   int line)
{
    auto fail = [&](const std::string& what) { throw TableError(source, line, what); };
    StringName n;
    n.file = file;
    n.tableLine = line;
    auto number = ParseInteger(cells[kNumber]);
    if (!number || *number < 1 || *number > 65535)
        fail("number \"" + cells[kNumber] + "\" is not 1..65535");
    n.number = static_cast<int>(*number);
    if (cells[kLine] != "0")
        fail("a name has line 0 only");
    n.name = cells[kText];
    bool valid = !n.name.empty() && n.name[0] >= 'A' && n.name[0] <= 'Z';
    for (char c : n.name)
        valid = valid && std::isalnum(static_cast<unsigned char>(c)) != 0;
    if (!valid)
        fail("\"" + n.name + "\" is not a string name: a capital letter, then letters and digits");
    return n;
}

}  // namespace

ResourceTable ParseResourceTable(std::istream& in, const std::string& source)
{
    ResourceTable table;
    std::set<std::tuple<int, int, int, std::string>> seen;
    std::map<std::pair<int, std::string>, int> screenNumbers;  // (file, name) -> running number
    std::map<int, int> nextScreenNumber;
    std::vector<StringName> names;
    ReadTableRows(
        in, source, kColumns, "file", [&](const std::vector<std::string>& cells, int line) {
            auto fail = [&](const std::string& what) { throw TableError(source, line, what); };
            Resource r;
            r.tableLine = line;
            auto file = ParseInteger(cells[kFile]);
            if (!file || std::find(std::begin(kResourceFiles), std::end(kResourceFiles), *file) ==
                             std::end(kResourceFiles))
                fail("file \"" + cells[kFile] +
                     "\" is not a screen resource file (90, 91, 92, 93 or 95)");
            r.file = static_cast<int>(*file);
            const std::string& kind = cells[kKind];
            if (kind == "name") {
                names.push_back(NameRow(r.file, cells, source, line));
                return;
            }
            if (kind == "string")
                r.kind = FX_RES_STRING;
            else if (kind == "textlist")
                r.kind = FX_RES_TEXTLIST;
            else if (kind == "screen")
                r.kind = FX_RES_SCREEN;
            else
                fail("unknown kind \"" + kind + "\": string, textlist, screen or name");
            auto lineNumber = ParseInteger(cells[kLine]);
            if (!lineNumber || *lineNumber < 0 || *lineNumber > 65535)
                fail("line \"" + cells[kLine] + "\" is not 0..65535");
            r.line = static_cast<int>(*lineNumber);
            if (r.kind == FX_RES_STRING && r.line != 0)
                fail("a string has line 0 only");
            if (r.kind == FX_RES_SCREEN) {
                r.screen = cells[kNumber];
                if (r.screen.empty() || r.screen.size() >= kScreenNameSize)
                    fail("window name \"" + r.screen + "\" must have 1 to " +
                         std::to_string(kScreenNameSize - 1) + " characters");
                auto key = std::make_pair(r.file, r.screen);
                auto it = screenNumbers.find(key);
                if (it == screenNumbers.end())
                    it = screenNumbers.insert({key, ++nextScreenNumber[r.file]}).first;
                r.number = it->second;
            } else {
                auto number = ParseInteger(cells[kNumber]);
                if (!number || *number < 1 || *number > 65535)
                    fail("number \"" + cells[kNumber] + "\" is not 1..65535");
                r.number = static_cast<int>(*number);
            }
            r.text = Unescape(cells[kText], source, line);
            size_t room = sizeof(FxResourceRecord::data) - 1 -
                          (r.kind == FX_RES_SCREEN ? kScreenNameSize : 0);
            if (r.text.size() > room)
                fail("the text is longer than " + std::to_string(room) + " characters");
            if (!seen.insert({r.file, r.kind, r.line,
                              r.kind == FX_RES_SCREEN ? r.screen : std::to_string(r.number)})
                     .second)
                fail("this " + kind + " line is written twice");
            table.resources.push_back(r);
        });
    // Each name names a string of its file, and names one string only.
    std::set<std::string> given;
    std::set<std::pair<int, int>> named;
    for (StringName& n : names) {
        auto fail = [&](const std::string& what) { throw TableError(source, n.tableLine, what); };
        const auto string =
            std::find_if(table.resources.begin(), table.resources.end(), [&n](const Resource& r) {
                return r.kind == FX_RES_STRING && r.file == n.file && r.number == n.number;
            });
        if (string == table.resources.end())
            fail("the name " + n.name + " names no string " + std::to_string(n.number) +
                 " of file " + std::to_string(n.file));
        if (!given.insert(n.name).second)
            fail("the name " + n.name + " is given to two strings");
        if (!named.insert({n.file, n.number}).second)
            fail("string " + std::to_string(n.number) + " has two names");
        n.text = string->text;
    }
    table.names = std::move(names);
    CheckHelpWidths(table.resources, source);
    return table;
}

ResourceTable LoadResourceTable(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw TableError(path, 0, "cannot be opened");
    return ParseResourceTable(in, path);
}

std::map<int, std::vector<FxResourceRecord>> BuildResourceRecords(const ResourceTable& table)
{
    std::map<int, std::vector<FxResourceRecord>> files;
    for (int f : kResourceFiles)
        files[f];
    for (const Resource& r : table.resources) {
        FxResourceRecord rec;
        std::memset(&rec, 0, sizeof rec);
        rec.kind = static_cast<uint16_t>(r.kind);
        rec.number = static_cast<uint16_t>(r.number);
        rec.line = static_cast<uint16_t>(r.line);
        size_t at = 0;
        if (r.kind == FX_RES_SCREEN) {
            std::memcpy(rec.data, r.screen.data(), r.screen.size());
            at = kScreenNameSize;
        }
        std::memcpy(rec.data + at, r.text.data(), r.text.size());
        rec.length = static_cast<uint16_t>(at + r.text.size() + 1);
        files[r.file].push_back(rec);
    }
    for (auto& [file, records] : files)
        std::sort(records.begin(), records.end(),
                  [](const FxResourceRecord& a, const FxResourceRecord& b) {
                      return std::tie(a.kind, a.number, a.line) <
                             std::tie(b.kind, b.number, b.line);
                  });
    return files;
}

std::string StringNamesHeader(const ResourceTable& table)
{
    std::vector<const StringName*> named;
    for (const StringName& n : table.names)
        named.push_back(&n);
    std::sort(named.begin(), named.end(),
              [](const StringName* a, const StringName* b) { return a->number < b->number; });
    std::string out =
        "// The string numbers by name, written by the base-files builder from\n"
        "// tools/tables/resources.txt (its \"name\" rows). Do not edit.\n"
        "#pragma once\n\nnamespace bwps::str {\n\n";
    for (const StringName* n : named) {
        // the comment keeps to plain characters (a backslash at its end
        // would join the next line to it)
        std::string comment = n->text;
        for (char& c : comment)
            if (c < 0x20 || c > 0x7E || c == '\\')
                c = '?';
        out += "inline constexpr int k" + n->name + " = " + std::to_string(n->number) + ";  // " +
               comment + "\n";
    }
    out += "\n}  // namespace bwps::str\n";
    return out;
}

}  // namespace basefiles
