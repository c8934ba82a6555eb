// Import templates ("*.IPT": a file type, ":", field numbers separated by
// ",", ended by ".") renumbered for the current record layouts, and the
// note-file names of a list file carried into the master records.
#include "extensions/convert/convert.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/catalogue.h"
#include "bwps/messages.h"
#include "bwps/table.h"
#include "extensions/convert/notice.h"
#include "extensions/convert/older_files.h"
#include "fx.h"
#include "recman.h"

namespace bwps1::convert {

std::vector<std::string> FilesOf(const std::string& folder, const char* pattern)
{
    std::vector<std::string> names;
    DIR* d = ::opendir(folder.c_str());
    if (!d)
        return names;
    while (dirent* e = ::readdir(d))
        if (::fnmatch(pattern, e->d_name, FNM_CASEFOLD) == 0)
            names.push_back(e->d_name);
    ::closedir(d);
    return names;
}

}  // namespace bwps1::convert

namespace {

using bwps1::convert::FilesOf;

// A template may be 4,095 bytes at most, so the zero-filled buffer always ends in a zero byte.
// Parse and the strncmp on the converted mark rely on that zero to stop.
constexpr int kBufferSize = 4096;
constexpr int kLargestTemplate = kBufferSize - 1;
// A list of exactly 100 fields is accepted; the 101st field makes Parse fail.
constexpr int kMostFields = 100;
// ShowOpenFailure shows the invalid-name message for this open status and the cannot-open message
// for any other.
constexpr int kFileMissing = 4;
// Templates of this release keep their file type. Type 10 and type 47 fields go through kMap2 and
// kMap6, while type 20 and type 21 fields keep their numbers.
constexpr int kReleaseOfOwnNumbering = 8;
// A field of -2 is written back unchanged, whatever the type.
constexpr int kKeepNumber = -2;
// Written after the "." that ends a converted template's list (text there
// is not read as part of the template): a template that carries it is
// never renumbered again, whether a run is repeated or cut short.
constexpr const char kConvertedMark[] = "\r\n;converted for data-version 16\r\n";

struct Pair {
    int from;
    int to;
};

// Customer fields (type 10) of the older releases. Field 2 becomes 53; a field not listed, such as
// 6, becomes 0.
constexpr Pair kMap1[] = {{1, 1},   {2, 53},  {3, 54},  {4, 55},  {5, 56},  {7, 58},
                          {8, 59},  {9, 60},  {10, 61}, {11, 62}, {12, 63}, {13, 65},
                          {15, 11}, {16, 2},  {17, 3},  {18, 4},  {19, 5},  {20, 6},
                          {21, 7},  {24, 10}, {25, 13}, {26, 14}, {29, 18}, {32, 21}};
// Customer fields of a template from the release of its own numbering. For example, field 16
// becomes 4 here, where kMap1 makes it 2.
constexpr Pair kMap2[] = {{1, 1},   {2, 53},  {3, 54},  {4, 55},  {5, 56},  {7, 58},
                          {8, 59},  {9, 60},  {10, 61}, {11, 62}, {12, 63}, {13, 65},
                          {14, 2},  {15, 3},  {16, 4},  {17, 5},  {18, 6},  {19, 7},
                          {22, 10}, {24, 11}, {26, 13}, {27, 14}, {31, 18}, {34, 21}};
// Fields of the old file type 38, which NewType turns into type 20.
constexpr Pair kMap3[] = {{1, 1},   {2, 2},   {4, 5},   {5, 6},   {6, 7},   {7, 8},
                          {16, 18}, {17, 19}, {18, 20}, {19, 21}, {20, 22}, {21, 23},
                          {23, 26}, {26, 29}, {27, 31}, {28, 32}, {29, 33}, {30, 34},
                          {31, 35}, {32, 36}, {36, 39}, {37, 41}, {38, 42}, {39, 43}};
// Fields of the old file type 41, which NewType turns into type 21.
constexpr Pair kMap4[] = {{1, 1}, {2, 2}, {3, 3}, {6, 8}, {10, 12}, {13, 14}, {25, 4}};
// Type 47 fields of the older releases; kMap6 below serves the release of its own numbering.
constexpr Pair kMap5[] = {{3, 3}, {6, 8}, {7, 9}};
constexpr Pair kMap6[] = {{3, 3}, {7, 9}, {9, 9}, {8, 8}};
// Old file types to current ones. A type not listed becomes 0, and only the four current types are
// recognised by IsCurrentType.
constexpr Pair kTypes[] = {{19, 10}, {38, 20}, {41, 21}, {79, 47}};

// The first pair whose from matches wins, and no match gives 0. For example, Through(kMap1, 15) is
// 11.
template <size_t N>
int Through(const Pair (&map)[N], int number)
{
    for (const Pair& p : map)
        if (p.from == number)
            return p.to;
    return 0;
}

bool IsCurrentType(int type)
{
    for (const Pair& p : kTypes)
        if (p.to == type)
            return true;
    return false;
}

// With release 5, type 38 becomes 20. With release 8, it stays 38.
int NewType(int type, int release)
{
    return release == kReleaseOfOwnNumbering ? type : Through(kTypes, type);
}

// The caller passes the new type, so the switch is on current types. For a release-8 template of a
// type other than 10, 20, 21 or 47, every field becomes 0.
int NewField(int type, int release, int field)
{
    if (field == kKeepNumber)
        return kKeepNumber;
    const bool own = release == kReleaseOfOwnNumbering;
    switch (type) {
        case 10:
            return own ? Through(kMap2, field) : Through(kMap1, field);
        case 20:
            return own ? field : Through(kMap3, field);
        case 21:
            return own ? field : Through(kMap4, field);
        case 47:
            return own ? Through(kMap6, field) : Through(kMap5, field);
        default:
            return 0;
    }
}

// The numbers of a template: its type and up to 100 fields. False when the
// text is not such a list (a character other than a digit, a sign or a
// blank inside a number, no ":" or no ".", more than 100 fields).
bool Parse(const char* text, int* type, std::vector<int>& fields, const char** after = nullptr)
{
    fields.clear();
    const char* p = text;
    // Skips blanks, takes an optional minus sign and at least one digit, then skips blanks again.
    // It succeeds when p stands on the expected end; for a field, "." is also accepted, and p is
    // left on that character. For example, "20: 1, 2 ." gives type 20 and fields 1 and 2.
    auto number = [&p](int* value, char end) {
        while (*p == ' ' || *p == '\r' || *p == '\n' || *p == '\t')
            ++p;
        bool negative = false;
        if (*p == '-') {
            negative = true;
            ++p;
        }
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return false;
        long v = 0;
        while (std::isdigit(static_cast<unsigned char>(*p))) {
            v = v * 10 + (*p - '0');
            // Numbers over 100000 are refused, so the later cast to int cannot overflow.
            if (v > 100000)
                return false;
            ++p;
        }
        while (*p == ' ' || *p == '\r' || *p == '\n' || *p == '\t')
            ++p;
        *value = static_cast<int>(negative ? -v : v);
        return *p == end || (end == ',' && *p == '.');
    };
    if (!number(type, ':'))
        return false;
    // Steps over the ":" that the type number stopped on.
    ++p;
    for (;;) {
        int field = 0;
        if (!number(&field, ','))
            return false;
        if (static_cast<int>(fields.size()) == kMostFields)
            return false;
        fields.push_back(field);
        // Consumes the "," or "."; after a ".", after points at the first byte past it, where the
        // converted mark would start.
        if (*p++ == '.') {
            if (after != nullptr)
                *after = p;
            return true;
        }
    }
}

// For example, "CUST.IPT" with "I60" gives "CUST.I60".
std::string WithExtension(const std::string& name, const char* extension)
{
    const size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + "." + extension;
}

void ShowOpenFailure(int status)
{
    ShowMessage(status == kFileMissing ? bwps::msg::kWorkFileNameNotValid : bwps::msg::kCannotOpen,
                1);
}

// One template into its ".I60" file; true when written (the old one is
// then deleted).
bool ConvertTemplate(const std::string& folder, const std::string& name, int release, char* buffer)
{
    const std::string path = folder + name;
    struct stat st {};
    // Anything that is not a regular file is passed over with no message.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (st.st_size > kLargestTemplate) {
        bwps1::convert::ShowMessageWithLine(bwps::msg::kImportTemplateTooLarge, name);
        return false;
    }
    int handle = -1;
    int status = FxFileOpen(path.c_str(), 2, 0, 0, &handle);
    if (status != 0) {
        ShowOpenFailure(status);
        return false;
    }
    std::memset(buffer, 0, kBufferSize);
    int count = 0;
    const int read = FxFileRead(handle, buffer, static_cast<int>(st.st_size), &count);
    FxFileClose(handle);
    if (read != 0 || count != st.st_size) {
        ShowMessage(bwps::msg::kShortRead, 1);
        return false;
    }
    int type = 0;
    std::vector<int> fields;
    const char* after = nullptr;
    if (!Parse(buffer, &type, fields, &after)) {
        bwps1::convert::ShowMessageWithLine(bwps::msg::kNotAList, name);
        return false;
    }
    // The mark is compared without its terminating zero. A template that carries it has already
    // been converted and is left as it is.
    if (std::strncmp(after, kConvertedMark, sizeof kConvertedMark - 1) == 0)
        return false;
    // A template of the current numbering (as a company of this release is
    // given) is no older template: renumbered, it would lose its file
    // type and every field.
    if (release != kReleaseOfOwnNumbering && IsCurrentType(type))
        return false;
    std::string text = std::to_string(NewType(type, release)) + ":";
    const int newType = NewType(type, release);
    // Each field is renumbered by the new type, so the maps are chosen by the current type
    // numbers.
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            text += ",";
        text += std::to_string(NewField(newType, release, fields[i]));
    }
    text += ".";
    text += kConvertedMark;

    const std::string output = folder + WithExtension(name, "I60");
    status = FxFileOpen(output.c_str(), 1 | 0x100 | 0x200, 0666, 0, &handle);
    if (status != 0) {
        ShowOpenFailure(status);
        return false;
    }
    int written = 0;
    const int write = FxFileWrite(handle, text.data(), static_cast<int>(text.size()), &written);
    FxFileClose(handle);
    if (write != 0 || written != static_cast<int>(text.size())) {
        ShowMessage(bwps::msg::kShortWrite, 1);
        // A partly written output is deleted, so the rename pass below never puts a short file in
        // place of the template, which still exists.
        FxFileDelete(output.c_str());
        return false;
    }
    // The old template is deleted only after its ".I60" is wholly written; until the rename, that
    // file is the only copy.
    FxFileDelete(path.c_str());
    return true;
}

}  // namespace

BWPS1_API int ConvertImportTemplates(int sourceRelease)
{
    // Trailing blanks are cut and one "/" is ensured, because paths are formed below by plain
    // concatenation.
    std::string folder = GetFilesPathBuffer();
    while (!folder.empty() && folder.back() == ' ')
        folder.pop_back();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    const std::vector<std::string> templates = FilesOf(folder, "*.IPT");
    // A run that stopped before its last step left converted ".I60" files.
    if (templates.empty() && FilesOf(folder, "*.I60").empty())
        return 0;
    char* buffer = static_cast<char*>(FxAlloc(kBufferSize, 1));
    if (buffer == nullptr)
        return -1;
    for (const std::string& name : templates)
        ConvertTemplate(folder, name, sourceRelease, buffer);
    FxFree(buffer);
    // Every ".I60" in the folder is renamed to ".IPT", including those left by an earlier run that
    // stopped before this step.
    for (const std::string& name : FilesOf(folder, "*.I60"))
        FxFileRename((folder + name).c_str(), (folder + WithExtension(name, "IPT")).c_str());
    return -1;
}

namespace {

// A list entry holds the master key at byte 0 and a 16-byte base name at byte 15.
constexpr size_t kListKey = 0;
constexpr size_t kListBase = 15;
constexpr size_t kBaseWidth = 16;
constexpr size_t kNoteWidth = 16;

// For each file type: the master file, the width of its key within a list entry, the offset of its
// 16-byte note-name field, and the extension added to the base name. For example, type 20 uses
// products, a 15-byte key, a field at 246 and ".PRD".
struct MasterKind {
    int type;
    bwps::FileNo file;
    size_t keyWidth;
    size_t noteAt;
    const char* extension;
};
constexpr MasterKind kKinds[] = {
    {10, bwps::FileNo::Customers, 11, 101, ".CST"},
    {20, bwps::FileNo::Products, 15, 246, ".PRD"},
    {21, bwps::FileNo::Services, 15, 73, ".SRV"},
};

}  // namespace

// Returns 0 at the end of the list and B_INVALID_OPERATION for a type other than 10, 20 or 21.
// Otherwise it returns the status of the first read of the list or master update that failed. An
// entry whose master is not found is passed over.
BWPS1_API int ConvertImportTemplateFields(void* window, uint16_t masterHandle, uint16_t listHandle,
                                          int fileType)
{
    const MasterKind* kind = nullptr;
    for (const MasterKind& k : kKinds)
        if (k.type == fileType)
            kind = &k;
    if (kind == nullptr)
        return B_INVALID_OPERATION;
    // The caller's handles, lent: the template list and the master file.
    bwps::Table list = bwps::Table::Lent(bwps::FileNo::None, listHandle);
    bwps::Table masters = bwps::Table::Lent(kind->file, masterHandle);
    std::vector<uint8_t> entry(kBufferSize), master(kBufferSize);
    uint8_t key[256] = {};
    for (int status = list.Get(B_GET_FIRST, key, entry.data(), kBufferSize).status;;
         status = list.Get(B_GET_NEXT, key, entry.data(), kBufferSize).status) {
        if (status == B_END_OF_FILE)
            return 0;
        if (status != 0)
            return status;
        // The key is at most 15 bytes, so the 32-byte text always ends in a zero byte.
        char text[32] = {};
        std::memcpy(text, entry.data() + kListKey, kind->keyWidth);
        if (window)
            FxWindowText(static_cast<FxWindow*>(window), 8, 43, -1, text, 0);
        bwps::KeyBuffer masterKey;
        std::memcpy(masterKey.bytes, entry.data() + kListKey, kind->keyWidth);
        masters.SetKey(0, -1);
        // The master buffer is cleared before each read, so no bytes of the previous master remain
        // past the length read.
        std::memset(master.data(), 0, master.size());
        status = masters.Get(B_GET_EQUAL, masterKey.bytes, master.data(), kBufferSize).status;
        if (status != 0)
            continue;
        const int length = masters.BytesRead();
        // Room for the 16 base bytes, the four-character extension and a terminating zero.
        char name[kBaseWidth + 8] = {};
        std::memcpy(name, entry.data() + kListBase, kBaseWidth);
        FxTrimText(5, name);
        std::strcat(name, kind->extension);
        // A name that does not fit the record's note-name field is left out
        // rather than written over the field that follows it.
        if (std::strlen(name) >= kNoteWidth)
            continue;
        std::memset(master.data() + kind->noteAt, 0, kNoteWidth);
        std::memcpy(master.data() + kind->noteAt, name, std::strlen(name));
        // The record is updated at the length it was read with, so its size does not change.
        status = masters.Write(B_UPDATE, master.data(), length, &masterKey).status;
        if (status != 0)
            return status;
    }
}
