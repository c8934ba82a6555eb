// The check of a typed company folder: "~" and "." / ".." resolved, the
// result absolute, free of control characters, short enough for the
// session's folder fields and outside the program folder.
#include "bwps/catalogue.h"
#include "bwps/home_folder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/messages.h"
#include "bwps/ordinals.h"

namespace {

// Splits on '/', drops empty and "." parts, and lets ".." remove the part before it, e.g.
// "/a/./b/../c/" gives "/a/c"; a ".." at the top is dropped, so "/.." gives "/".
std::string Normalised(const std::string& path)
{
    std::vector<std::string> parts;
    size_t at = 0;
    // The "<=" makes the loop handle the last part when the path has no trailing slash; at = end +
    // 1 then passes the size and ends it.
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    return out.empty() ? "/" : out;
}

// Checks the separator after the prefix, so "/opt/bw2" is not inside "/opt/bw"; an empty parent is
// inside nothing.
bool Inside(const std::string& folder, const std::string& parent)
{
    if (parent.empty())
        return false;
    return folder == parent ||
           (folder.size() > parent.size() && folder.compare(0, parent.size(), parent) == 0 &&
            folder[parent.size()] == '/');
}

}  // namespace

extern "C" {

// Returns one FOLDER_TEXT_ code; the output buffer gets the normalised folder only on
// FOLDER_TEXT_OK and holds an empty string otherwise.
BWPS_EXPORT int CheckFolderTextProblem(const char* folder, char* normalised, int size)
{
    if (normalised != nullptr && size > 0)
        normalised[0] = '\0';
    std::string text = folder != nullptr ? folder : "";
    // Only spaces are trimmed; a leading or trailing tab stays and is then rejected as a control
    // character.
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return FOLDER_TEXT_EMPTY;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return FOLDER_TEXT_CONTROL;
    // The user name runs from after "~" to the first slash, e.g. "~ann/docs" becomes ann's home
    // folder followed by "/docs"; with "~/docs" the name is empty.
    if (text[0] == '~') {
        const size_t slash = text.find('/');
        const std::string user =
            text.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
        const std::string home = bwps::HomeFolderOf(user);
        // An unknown user's home is reported as a relative folder.
        if (home.empty())
            return FOLDER_TEXT_RELATIVE;
        text = home + (slash == std::string::npos ? "" : text.substr(slash));
    }
    if (text[0] != '/')
        return FOLDER_TEXT_RELATIVE;
    text = Normalised(text);
    // Anything that normalises to the root, such as "/.." or "///", is refused.
    if (text == "/")
        return FOLDER_TEXT_ROOT;
    // The length is checked after normalising, so "." and ".." parts do not count against
    // COMPANY_FOLDER_MAX.
    if (text.size() > static_cast<size_t>(COMPANY_FOLDER_MAX))
        return FOLDER_TEXT_TOO_LONG;
    const char* program = GetProgramPath();
    // The program folder is normalised too, so its trailing separator does not matter; an empty or
    // relative program path skips this check.
    if (program != nullptr && program[0] == '/' && Inside(text, Normalised(program)))
        return FOLDER_TEXT_PROGRAM;
    if (normalised != nullptr && size > 0)
        std::snprintf(normalised, static_cast<size_t>(size), "%s", text.c_str());
    return FOLDER_TEXT_OK;
}

BWPS_EXPORT int CheckFolderText(char* folder)
{
    // A null folder returns 0 without any message.
    if (folder == nullptr)
        return 0;
    char normalised[FOLDER_BUFFER_SIZE];
    const int problem = CheckFolderTextProblem(folder, normalised, sizeof normalised);
    switch (problem) {
        case FOLDER_TEXT_OK:
            // On success the caller's buffer is overwritten with the normalised text, terminator
            // included.
            std::memcpy(folder, normalised, std::strlen(normalised) + 1);
            return 1;
        case FOLDER_TEXT_EMPTY:
            ShowMessage(bwps::msg::kBadName, MESSAGE_DEFAULT_CONTEXT);
            return 0;
        case FOLDER_TEXT_PROGRAM:
            ShowMessage(bwps::msg::kDataFolderCannotBeProgramFolder, MESSAGE_DEFAULT_CONTEXT);
            return 0;
        // Control characters, relative, root and too-long folders all share the general message.
        default:
            ShowMessage(bwps::msg::kFolderNameIsNotValid, MESSAGE_DEFAULT_CONTEXT);
            return 0;
    }
}

}  // extern "C"

BWPS_ORDINAL(374, CheckFolderText);
