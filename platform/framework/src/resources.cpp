// Screen resources: strings, text lists, line-item tables, form tables and
// screen texts read from record-manager files (FxResourceRecord).
//
// The framework sits below bwpsbase, and the table layer (bwps/table.h) is
// built on bwpsbase's catalogue and error reports: the resource files are
// read with the record manager's calls.
#include "internal.hpp"
#include "recman.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Key = std::tuple<int, int, int>;  // kind, number, line

// Holds the records from one source: the files opened under one origin, or records added in
// memory.
struct Group {
    int origin;  // 491, 478 or 0 (added in memory)
    std::map<Key, std::string> records;
    // screen texts by screen name and line (their record number is free)
    std::map<std::pair<std::string, int>, std::string> screens;
};

std::vector<Group> gGroups;  // in load order; the last one read wins

// Finds the single in-memory group, or inserts it at the front so the file groups keep their load
// order. The reference stays usable only until gGroups changes again.
Group& manualGroup()
{
    for (Group& g : gGroups)
        if (g.origin == 0)
            return g;
    gGroups.insert(gGroups.begin(), Group{0, {}, {}});
    return gGroups.front();
}

// Records added in memory are searched first, then file groups from newest to oldest, so the last
// file loaded wins. The pointer points into the map and becomes invalid once groups are read or
// forgotten.
const std::string* find(int kind, int number, int line)
{
    Key k{kind, number, line};
    for (const Group& g : gGroups)
        if (g.origin == 0) {
            auto it = g.records.find(k);
            if (it != g.records.end())
                return &it->second;
        }
    for (auto g = gGroups.rbegin(); g != gGroups.rend(); ++g) {
        if (g->origin == 0)
            continue;
        auto it = g->records.find(k);
        if (it != g->records.end())
            return &it->second;
    }
    return nullptr;
}

// All lines of one kind/number, in line order (later groups win per line).
std::vector<std::string> lines(int kind, int number)
{
    std::map<int, std::string> out;
    for (const Group& g : gGroups) {
        if (g.origin == 0)
            continue;
        // Keys sort by kind, number and line, so the scan starts at the first line of this kind
        // and number and stops at the first key that belongs to another.
        for (auto it = g.records.lower_bound(Key{kind, number, 0});
             it != g.records.end() && std::get<0>(it->first) == kind &&
             std::get<1>(it->first) == number;
             ++it)
            out[std::get<2>(it->first)] = it->second;
    }
    for (const Group& g : gGroups) {
        if (g.origin != 0)
            continue;
        for (auto it = g.records.lower_bound(Key{kind, number, 0});
             it != g.records.end() && std::get<0>(it->first) == kind &&
             std::get<1>(it->first) == number;
             ++it)
            out[std::get<2>(it->first)] = it->second;
    }
    std::vector<std::string> v;
    for (auto& [line, text] : out)
        v.push_back(text);
    return v;
}

// Cuts the stored bytes at the first null, since record data can carry padding after the text.
std::string textOf(const std::string& data)
{
    size_t z = data.find('\0');
    return z == std::string::npos ? data : data.substr(0, z);
}

// Screen records are keyed by name (the first 32 bytes, up to a null) and line, and their text is
// the rest up to a null; the record number is ignored. Every other kind is stored raw, padding
// included. A repeated key replaces the earlier data.
void store(Group& g, int kind, int number, int line, const std::string& data)
{
    if (kind == FX_RES_SCREEN) {
        std::string name = textOf(data.substr(0, std::min<size_t>(32, data.size())));
        g.screens[{name, line}] = data.size() > 32 ? textOf(data.substr(32)) : std::string();
        return;
    }
    g.records[Key{kind, number, line}] = data;
}

// Steps through every record from the first. Any nonzero status ends the loop, whether at end of
// file or on an error, and the group is added even when it is empty. It returns -1 only when the
// open fails.
int readFile(const std::string& path, int origin)
{
    uint16_t h = 0;
    if (BtrOpenFile(&h, path.c_str(), 0, 0) != 0)
        return -1;
    Group g{origin, {}, {}};
    FxResourceRecord rec;
    char key[256];
    int op = B_STEP_FIRST;
    for (;;) {
        // Clearing the record first means a short read leaves zeros, not the previous record's
        // bytes.
        std::memset(&rec, 0, sizeof rec);
        int st = BtrGet(op, h, key, &rec, sizeof rec);
        if (st != 0)
            break;
        op = B_STEP_NEXT;
        // The stated length is clamped to the size of the data buffer.
        int len = rec.length <= sizeof rec.data ? rec.length : static_cast<int>(sizeof rec.data);
        store(g, rec.kind, rec.number, rec.line, std::string(rec.data, len));
    }
    BtrCloseFile(h);
    gGroups.push_back(std::move(g));
    return 0;
}

// Backslashes become slashes and a separator is added when missing: "C:\res" with "str.dat" gives
// "C:/res/str.dat". An empty base gives the name alone.
std::string joinPath(const char* base, const char* name)
{
    std::string p = base ? base : "";
    for (char& c : p)
        if (c == '\\')
            c = '/';
    if (!p.empty() && p.back() != '/')
        p += '/';
    return p + (name ? name : "");
}

void forget(int origin)
{
    // Walking backwards means erasing an entry never skips the next one.
    for (size_t i = gGroups.size(); i-- > 0;)
        if (gGroups[i].origin == origin)
            gGroups.erase(gGroups.begin() + static_cast<long>(i));
}

}  // namespace

namespace fx {

// Clears the in-memory records as well as the files.
void resetResources()
{
    gGroups.clear();
}

// Lines of the named screen text (kind 5), in line order.
std::vector<std::string> screenText(const std::string& name)
{
    // Uses the same precedence as lines: files in load order, then records added in memory.
    std::map<int, std::string> out;
    for (const Group& g : gGroups) {
        if (g.origin == 0)
            continue;
        for (auto it = g.screens.lower_bound({name, 0});
             it != g.screens.end() && it->first.first == name; ++it)
            out[it->first.second] = it->second;
    }
    for (const Group& g : gGroups) {
        if (g.origin != 0)
            continue;
        for (auto it = g.screens.lower_bound({name, 0});
             it != g.screens.end() && it->first.first == name; ++it)
            out[it->first.second] = it->second;
    }
    std::vector<std::string> v;
    for (auto& [line, text] : out) {
        // The map is ordered by line, so the first line at kScreenTextLines or above ends the
        // text.
        if (line >= kScreenTextLines)
            break;  // the title and other lines above the text
        if (static_cast<size_t>(line) >= v.size())
            v.resize(line);
        v.push_back(text);
    }
    return v;
}

std::string screenTitle(const std::string& name)
{
    return screenLine(name, FX_SCREEN_TITLE_LINE);
}

// Returns an empty string for an empty name or a line that is not found.
std::string screenLine(const std::string& name, int line)
{
    if (name.empty())
        return std::string();
    std::string text;
    for (const Group& g : gGroups)  // the file read last wins
        if (g.origin != 0)
            if (auto it = g.screens.find({name, line}); it != g.screens.end())
                text = it->second;
    for (const Group& g : gGroups)  // records added in memory win over files
        if (g.origin == 0)
            if (auto it = g.screens.find({name, line}); it != g.screens.end())
                text = it->second;
    return text;
}

}  // namespace fx

extern "C" {

int FxResourceAdd(int kind, int number, int line, const void* data, int length)
{
    // Rejects kinds of 0 or less, negative numbers, lines or lengths, and data missing when a
    // length is given; data is then cut to 256 bytes.
    if (kind <= 0 || number < 0 || line < 0 || length < 0 || (length > 0 && !data))
        return -1;
    if (length > 256)
        length = 256;
    store(manualGroup(), kind, number, line, std::string(static_cast<const char*>(data), length));
    return 0;
}

int FxResourceLoadFile(const char* path)
{
    // Files read here get origin 1, which the string and screen close calls leave alone;
    // resetResources clears them.
    return path ? readFile(path, 1) : -1;
}

// The title is cut to size-1 characters and always null-terminated. It returns -1 when the title
// is empty or missing, with out set to "".
int FxScreenTitle(const char* name, char* out, int size)
{
    if (!out || size <= 0)
        return -1;
    const std::string title = fx::screenTitle(name ? name : "");
    const size_t n = std::min(title.size(), static_cast<size_t>(size) - 1);
    std::memcpy(out, title.data(), n);
    out[n] = '\0';
    return title.empty() ? -1 : 0;
}

// Replaces all string files: the old ones are forgotten first, each name is joined to base, and
// null or empty names are skipped. A missing file is recorded but the call still returns 0.
int FxOpenStringFiles(const char* base, const char* name1, const char* name2)
{
    forget(491);
    for (const char* n : {name1, name2})
        if (n && *n && readFile(joinPath(base, n), 491) != 0)
            fx::record("resource file missing " + fx::quote(joinPath(base, n)));
    return 0;
}

int FxOpenScreenFiles(const char* base, const char* name1, const char* name2, const char* name3)
{
    forget(478);
    for (const char* n : {name1, name2, name3})
        if (n && *n && readFile(joinPath(base, n), 478) != 0)
            fx::record("resource file missing " + fx::quote(joinPath(base, n)));
    return 0;
}

void FxCloseStringFiles(void)
{
    forget(491);
}

void FxCloseScreenFiles(void)
{
    forget(478);
}

int FxLoadString(int number, int size, char* buffer)
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = '\0';
    const std::string* d = find(FX_RES_STRING, number, 0);
    if (!d)
        return 0;
    std::string t = textOf(*d);
    if (t.size() >= static_cast<size_t>(size))
        t.resize(size - 1);
    std::memcpy(buffer, t.c_str(), t.size() + 1);
    return static_cast<int>(t.size());
}

// The last slot of lines is kept for the terminating null, so a capacity of 4 holds at most 3
// lines. Each line comes from FxAlloc and is released by FxTextListFree. It returns 1 when there
// is no such list, and 2 on a failed allocation after freeing the lines already made.
int FxTextListLoad(int id, char** lines, int* width, int* count, int capacity)
{
    if (width)
        *width = 0;
    if (count)
        *count = 0;
    if (!lines || capacity <= 0)
        return -1;
    lines[0] = nullptr;
    std::vector<std::string> v = ::lines(FX_RES_TEXTLIST, id);
    if (v.empty())
        return 1;
    int n = 0, w = 0;
    for (const std::string& raw : v) {
        if (n >= capacity - 1)
            break;
        std::string t = textOf(raw);
        char* p = static_cast<char*>(FxAlloc(static_cast<int>(t.size()) + 1, 1));
        if (!p) {
            FxTextListFree(lines);
            return 2;
        }
        std::memcpy(p, t.c_str(), t.size() + 1);
        lines[n++] = p;
        lines[n] = nullptr;
        if (static_cast<int>(t.size()) > w)
            w = static_cast<int>(t.size());
    }
    if (width)
        *width = w;
    if (count)
        *count = n;
    return 0;
}

// Splits at '|', '\n' or '\r', with "\r\n" counting as one break: "a|b\r\nc" gives "a", "b" and
// "c". Empty text gives one empty line, and a trailing separator adds an empty line, so "a|" gives
// "a" and "". Null text returns 1.
int FxTextListSplit(const char* text, char** lines, int* width, int* count, int capacity)
{
    if (width)
        *width = 0;
    if (count)
        *count = 0;
    if (!lines || capacity <= 0)
        return -1;
    lines[0] = nullptr;
    if (!text)
        return 1;
    int n = 0, w = 0;
    std::string part;
    for (const char* p = text;; ++p) {
        if (*p && *p != '|' && *p != '\n' && *p != '\r') {
            part += *p;
            continue;
        }
        if (*p == '\r' && p[1] == '\n')
            ++p;
        if (n >= capacity - 1)
            break;
        char* line = static_cast<char*>(FxAlloc(static_cast<int>(part.size()) + 1, 1));
        if (!line) {
            FxTextListFree(lines);
            return 2;
        }
        std::memcpy(line, part.c_str(), part.size() + 1);
        lines[n++] = line;
        lines[n] = nullptr;
        w = std::max(w, static_cast<int>(part.size()));
        part.clear();
        if (!*p)
            break;
    }
    if (width)
        *width = w;
    if (count)
        *count = n;
    return 0;
}

int FxTextListLoadOrSplit(intptr_t listOrText, char** lines, int* width, int* count, int capacity)
{
    // Values from 0 to 65535 are list numbers; anything else is taken as a pointer to the text.
    if (listOrText >= 0 && listOrText <= 0xFFFF)
        return FxTextListLoad(static_cast<int>(listOrText), lines, width, count, capacity);
    return FxTextListSplit(reinterpret_cast<const char*>(listOrText), lines, width, count,
                           capacity);
}

// Frees up to the first null and clears each slot; the array itself is not freed.
void FxTextListFree(char** lines)
{
    if (!lines)
        return;
    for (char** p = lines; *p; ++p) {
        FxFree(*p);
        *p = nullptr;
    }
}

// Line items are tried first and form fields only when none exist. bytes sets how many entries
// fit. Reading stops at the first entry with type 0 (or field number 0), and a zeroed entry ends
// the table when there is room. It returns 1 when neither kind exists.
int FxLoadResourceTable(void* table, int number, int bytes, int* count)
{
    if (count)
        *count = 0;
    if (!table || bytes <= 0)
        return -1;
    std::vector<std::string> items = lines(FX_RES_LINEITEMS, number);
    if (!items.empty()) {
        int cap = bytes / static_cast<int>(sizeof(FxLineItem));
        FxLineItem* out = static_cast<FxLineItem*>(table);
        int n = 0;
        for (const std::string& d : items) {
            if (n >= cap)
                break;
            FxLineItem it{};
            // A short record leaves the rest of the item zeroed, and the picture is always
            // null-terminated.
            std::memcpy(&it, d.data(), std::min(d.size(), sizeof it));
            it.picture[sizeof it.picture - 1] = '\0';
            if (it.type == 0)
                break;
            out[n++] = it;
        }
        if (n < cap)
            std::memset(&out[n], 0, sizeof(FxLineItem));
        if (count)
            *count = n;
        return 0;
    }
    std::vector<std::string> fields = lines(FX_RES_FORM, number);
    if (fields.empty())
        return 1;
    int cap = bytes / static_cast<int>(sizeof(ScreenField));
    ScreenField* out = static_cast<ScreenField*>(table);
    int n = 0;
    for (const std::string& d : fields) {
        if (n >= cap)
            break;
        FxStoredField sf{};
        std::memcpy(&sf, d.data(), std::min(d.size(), sizeof sf));
        if (sf.number == 0)
            break;
        ScreenField f{};
        f.number = sf.number;
        f.row = sf.row;
        f.column = sf.column;
        // The whole picture buffer is copied and then terminated at its last byte.
        std::memcpy(f.picture, sf.picture, sizeof f.picture);
        f.picture[sizeof f.picture - 1] = '\0';
        f.prompt = sf.prompt;
        f.flags = sf.flags;
        f.displayOnly = sf.displayOnly;
        out[n++] = f;
    }
    if (n < cap)
        std::memset(&out[n], 0, sizeof(ScreenField));
    if (count)
        *count = n;
    return 0;
}

}  // extern "C"
