// A name on disk: the one form a file's or a folder's name has, from what
// is typed to the file system, the company list, the station's remembered
// folders, the archives of a backup and the lines the program writes. That
// form is UTF-8, the file system's. A stored text (Windows-1252) becomes a
// name in exactly one place, FromStored; a name read back from where an
// earlier build may have kept it in the stored set is read by one rule,
// FromKept; a screen, a box or a report, which show stored characters,
// show a name through Shown.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "text_encoding.h"

namespace bwps {

class Path {
public:
    Path() = default;

    // A name in UTF-8: typed on a screen (a path field gives it so), given
    // on the command line, read from the file system.
    static Path FromUtf8(std::string_view utf8) { return Path(std::string(utf8)); }
    // A stored text that becomes a name (a code naming its note file, a
    // company's name naming its folder): converted here, once.
    static Path FromStored(std::string_view stored)
    {
        return Path(encoding::Utf8FromStored(stored));
    }
    // A name kept by an earlier build, perhaps in the stored set: valid
    // UTF-8 is kept, anything else is read as Windows-1252 once.
    static Path FromKept(std::string_view bytes) { return Path(encoding::Utf8FromKept(bytes)); }

    const std::string& str() const { return utf8_; }
    const char* c_str() const { return utf8_.c_str(); }
    bool empty() const { return utf8_.empty(); }

    // The name as a screen, a box, a status line or a report shows it: in
    // the stored characters, "?" for one they lack.
    std::string Shown() const { return encoding::StoredShown(utf8_); }

    // A name inside this folder.
    Path operator/(const Path& name) const
    {
        if (utf8_.empty())
            return name;
        return Path(utf8_ + (utf8_.back() == '/' ? "" : "/") + name.utf8_);
    }

    bool operator==(const Path& other) const { return utf8_ == other.utf8_; }
    bool operator!=(const Path& other) const { return utf8_ != other.utf8_; }

private:
    explicit Path(std::string utf8) : utf8_(std::move(utf8)) {}
    std::string utf8_;
};

}  // namespace bwps
