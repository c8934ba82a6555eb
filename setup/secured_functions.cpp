// The list of secured functions: BPOSGEN2.DB rebuilt from the text list
// "security/function.dat" (name, number, menu symbol, five numbers a line),
// the menu symbols resolved through "inc/posmenu.h", and the header
// "security/function.h" with one constant per function written beside it.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/catalogue.h"
#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/table.h"
#include "bwps/user_rights.h"
#include "bwps/users.h"
#include "fx.h"
#include "recman.h"

using bwps::FileNo;
using bwps::KeyBuffer;
using bwps::Status;
using bwps::Table;

namespace {

// Read as text until the first line whose first field is {END}.
constexpr const char* kListPath = "security/function.dat";
constexpr const char* kHeaderPath = "security/function.h";
// The new header is written here and only renamed over the real one when the load runs to its end,
// so a load that stops early leaves the previous header in place.
constexpr const char* kHeaderWorkPath = "security/function.h.new";
constexpr const char* kMenuHeaderPath = "inc/posmenu.h";
// A line with fewer commas is padded out to this many fields, each missing one empty, so it parses
// as zero or as no menu symbol.
constexpr int kListFields = 8;

// Compares only the first length characters of both strings, ignoring case, and gives false when
// either is shorter. Resolve uses it as a case-blind prefix test: ("MENU_SALES", "menu_sale", 9)
// is true.
bool SameIgnoringCase(const std::string& a, const std::string& b, std::size_t length)
{
    if (a.size() < length || b.size() < length)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A decimal number filling the whole text; false for anything else.
bool ParseNumber(const std::string& text, long& value)
{
    // Surrounding spaces are dropped first, so " 12 " gives 12, while "12a" or an empty field
    // gives false.
    const std::string t = bwps::text::TrimSpace(text);
    if (t.empty())
        return false;
    // strtol reports overflow only through errno, so errno is cleared first; a value too large for
    // long sets ERANGE and fails.
    errno = 0;
    char* end = nullptr;
    value = std::strtol(t.c_str(), &end, 10);
    return errno == 0 && end != nullptr && *end == '\0';
}

// Saturates rather than wraps: 40000 becomes 32767 and -40000 becomes -32768.
int16_t Clamp16(long value)
{
    if (value > INT16_MAX)
        return INT16_MAX;
    if (value < INT16_MIN)
        return INT16_MIN;
    return static_cast<int16_t>(value);
}

// Reads one line of at most SECURED_FUNCTION_LINE_SIZE - 1 characters. A
// longer line is read to its end and marked overlong, so that its tail is
// never taken for a line of its own. False at the end of the file.
bool ReadLine(std::FILE* file, char* buffer, bool& overlong)
{
    overlong = false;
    // fgets stops after SECURED_FUNCTION_LINE_SIZE - 1 characters, so a buffer without a final
    // newline is either the file's last line or a line cut short.
    if (std::fgets(buffer, SECURED_FUNCTION_LINE_SIZE, file) == nullptr)
        return false;
    const std::size_t n = std::strlen(buffer);
    if (n > 0 && buffer[n - 1] == '\n')
        return true;
    // A last line without a newline is complete, not overlong.
    if (std::feof(file))
        return true;
    overlong = true;
    // The rest of the cut line, up to and including its newline, is consumed so the next call
    // starts on the following line; callers skip the whole line.
    for (int c = std::fgetc(file); c != EOF && c != '\n'; c = std::fgetc(file)) {
    }
    return true;
}

// The "#define" lines of the menu header, read once.
class MenuHeader {
public:
    // False (after message 1475) when the header cannot be read.
    bool Load()
    {
        // Later calls return the first result without reading the file again or repeating the
        // message.
        if (loaded_)
            return readable_;
        loaded_ = true;
        std::FILE* file = std::fopen(kMenuHeaderPath, "r");
        if (file == nullptr) {
            ShowMessage(bwps::msg::kSecuredFunctionsFile, MESSAGE_DEFAULT_CONTEXT);
            return false;
        }
        readable_ = true;
        std::unique_ptr<char[]> line(new char[SECURED_FUNCTION_LINE_SIZE]);
        bool overlong = false;
        while (ReadLine(file, line.get(), overlong)) {
            if (overlong)
                continue;
            const char* p = line.get();
            while (*p == ' ' || *p == '\t')
                ++p;
            // Only lines whose first non-blank text is #define count; the name runs to the next
            // blank or the line end.
            if (std::strncmp(p, "#define", 7) != 0)
                continue;
            p += 7;
            while (*p == ' ' || *p == '\t')
                ++p;
            const char* nameEnd = p;
            while (*nameEnd != '\0' && *nameEnd != ' ' && *nameEnd != '\t' && *nameEnd != '\n' &&
                   *nameEnd != '\r')
                ++nameEnd;
            Define define;
            define.name.assign(p, nameEnd);
            if (define.name.empty())
                continue;
            // atoi of the rest of the line: "#define MENU_X 42" gives 42, while a value that does
            // not start with a digit, such as "(42)", gives 0.
            define.value = std::atoi(bwps::text::TrimSpace(nameEnd).c_str());
            defines_.push_back(define);
        }
        std::fclose(file);
        return true;
    }

    int Resolve(const char* symbol)
    {
        // An empty symbol, one starting with '0', or an unreadable header resolves to 0.
        const std::string wanted = bwps::text::TrimSpace(symbol != nullptr ? symbol : "");
        if (wanted.empty() || wanted[0] == '0' || !Load())
            return 0;
        // An exact case-blind match returns at once; otherwise the first define whose name begins
        // with the symbol wins. With MENU_SALES = 12 listed before MENU_SALE = 7, "menu_sale"
        // gives 7; without MENU_SALE it gives 12.
        const Define* firstBeginning = nullptr;
        for (const Define& d : defines_) {
            if (!SameIgnoringCase(d.name, wanted, wanted.size()))
                continue;
            if (d.name.size() == wanted.size())
                return d.value;
            if (firstBeginning == nullptr)
                firstBeginning = &d;
        }
        return firstBeginning != nullptr ? firstBeginning->value : 0;
    }

private:
    struct Define {
        std::string name;
        int value = 0;
    };
    bool loaded_ = false;
    bool readable_ = false;
    std::vector<Define> defines_;
};

enum class LineKind {
    Blank,
    Function,
    Marker,
    End,
    Malformed
};

// Splits one line of the list into a record.
LineKind ParseLine(const char* line, MenuHeader& menus, SecuredFunctionRecord& record)
{
    std::memset(&record, 0, sizeof record);
    if (bwps::text::TrimSpace(line).empty())
        return LineKind::Blank;
    std::vector<std::string> fields;
    std::string current;
    // Fields are split on every comma with no quoting, so a name cannot hold a comma.
    for (const char* p = line; *p != '\0' && *p != '\n'; ++p) {
        if (*p == ',') {
            fields.push_back(current);
            current.clear();
        } else {
            current += *p;
        }
    }
    fields.push_back(current);
    fields.resize(std::max<std::size_t>(fields.size(), kListFields));

    const std::string name = bwps::text::TrimSpace(fields[0]);
    std::string upper = name;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Markers are matched case-blind on the trimmed first field; {END} stops the load and {START}
    // lines are skipped like blanks.
    if (upper == "{END}")
        return LineKind::End;
    const bool marker = upper == "{START}";
    if (marker)
        return LineKind::Marker;

    long number = 0;
    // The number must be a whole decimal that fits in 16 bits; otherwise the line is skipped
    // without a message.
    if (!ParseNumber(fields[1], number) || number < INT16_MIN || number > INT16_MAX)
        return LineKind::Malformed;
    record.Right = static_cast<int16_t>(number);
    // One less than the number, and 0 for numbers of 1 or less: number 5 gives 4, numbers 1 and -3
    // give 0.
    record.FlagIndex = static_cast<int16_t>(number > 1 ? std::min<long>(number - 1, INT16_MAX) : 0);
    // Space-padded to the full width, cut to it when longer, with a NUL after the width.
    std::memset(record.Name, ' ', SECURED_FUNCTION_NAME_WIDTH);
    std::memcpy(record.Name, name.data(),
                std::min<std::size_t>(name.size(), SECURED_FUNCTION_NAME_WIDTH));
    record.Name[SECURED_FUNCTION_NAME_WIDTH] = '\0';
    record.Command = Clamp16(menus.Resolve(bwps::text::TrimSpace(fields[2]).c_str()));
    // A trailing number that does not parse becomes 0; the others are saturated to 16 bits.
    for (int i = 0; i < 5; ++i) {
        long value = 0;
        record.Numbers[i] = ParseNumber(fields[3 + i], value) ? Clamp16(value) : int16_t{0};
    }
    // Checked after the record is filled; empty names and numbers above USER_RIGHT_COUNT are
    // rejected, and the caller inserts only Function lines.
    if (name.empty() || number > USER_RIGHT_COUNT)
        return LineKind::Malformed;
    return LineKind::Function;
}

struct TextFiles {
    std::FILE* list = nullptr;
    std::FILE* header = nullptr;
    // Whatever is still open is closed; an unfinished header is also deleted, which keeps the old
    // header after any early return.
    ~TextFiles()
    {
        if (list != nullptr)
            std::fclose(list);
        if (header != nullptr) {
            std::fclose(header);
            std::remove(kHeaderWorkPath);
        }
    }
    // Puts the header written in place of the old one.
    void FinishHeader()
    {
        // Clearing header after the close keeps the destructor from closing it again or removing
        // the work file.
        if (header == nullptr)
            return;
        std::fclose(header);
        header = nullptr;
        std::rename(kHeaderWorkPath, kHeaderPath);
    }
};

}  // namespace

extern "C" {

BWPS_EXPORT int ResolveMenuSymbol(const char* symbol)
{
    // A fresh MenuHeader per call, so the menu header is read again each time.
    MenuHeader menus;
    return menus.Resolve(symbol);
}

BWPS_EXPORT void WriteSecuredFunctionDefine(char* out, const SecuredFunctionRecord* record)
{
    // out must hold at least 128 bytes; it is left empty when the record is null.
    if (out == nullptr)
        return;
    out[0] = '\0';
    if (record == nullptr)
        return;
    std::string name = bwps::text::TrimSpace(
        std::string(record->Name, strnlen(record->Name, sizeof record->Name)));
    // Uppercased, with blanks, parentheses, dots and apostrophes turned into underscores: name
    // "Void Item (Line)" with number 12 gives "#define  _SEC_VOID_ITEM__LINE_" padded to 40
    // columns, then four spaces and 12.
    for (char& c : name) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (c == ' ' || c == '(' || c == ')' || c == '.' || c == '\'')
            c = '_';
    }
    std::snprintf(out, 128, "%s%-40s    %d\n", "#define  _SEC_", name.c_str(), record->Right);
}

BWPS_EXPORT int LoadSecuredFunctions(void)
{
    // A failed allocation is reported by message with -1 rather than by an exception.
    std::unique_ptr<char[]> line(new (std::nothrow) char[SECURED_FUNCTION_LINE_SIZE]);
    if (!line) {
        ShowMessage(bwps::msg::kNotEnoughMemory, MESSAGE_DEFAULT_CONTEXT);
        return -1;
    }
    // The list is opened first: without it the header of the last load
    // stays as it is.
    TextFiles text;
    text.list = std::fopen(kListPath, "r");
    if (text.list != nullptr)
        text.header = std::fopen(kHeaderWorkPath, "w");
    if (text.list == nullptr || text.header == nullptr) {
        ShowMessage(bwps::msg::kSecuredFunctionsFile, MESSAGE_DEFAULT_CONTEXT);
        return -1;
    }

    // The key definitions file is opened only to hand its handle to CreateDataFile, which builds
    // the rights file afresh before any insert; a non-zero result from it is returned as it
    // stands.
    Table keys;
    Status s = keys.Open(FileNo::KeyDefinitions);
    if (!s.Ok()) {
        s.Report();
        return s.status;
    }
    uint8_t spec[FILE_SPEC_SIZE] = {};
    const int created =
        CreateDataFile(bwps::No(FileNo::MenuRights), keys.Handle(), GetBasePath(), nullptr, spec);
    if (created != 0)
        return created;
    keys.Close();
    Table functions;
    s = functions.Open(FileNo::MenuRights);
    if (!s.Ok()) {
        s.Report();
        return s.status;
    }

    MenuHeader menus;
    int result = 0;
    bool overlong = false;
    while (ReadLine(text.list, line.get(), overlong)) {
        if (overlong)
            continue;
        SecuredFunctionRecord record;
        const LineKind kind = ParseLine(line.get(), menus, record);
        if (kind == LineKind::End)
            break;
        if (kind != LineKind::Function)
            continue;
        KeyBuffer key;
        s = functions.Insert(record, &key);
        // The first failed insert is reported and ends the load with result 1; records already
        // inserted stay.
        if (!s.Ok()) {
            s.Report();
            result = 1;
            break;
        }
        char define[128];
        WriteSecuredFunctionDefine(define, &record);
        std::fputs(define, text.header);
    }
    // Also reached after a failed insert, so the header then lists only the functions inserted
    // before it.
    text.FinishHeader();
    return result;
}

}  // extern "C"

BWPS_ORDINAL(592, LoadSecuredFunctions);
