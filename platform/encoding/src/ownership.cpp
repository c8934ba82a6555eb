/*
 * Turns user and group numbers, modes and stat results into the words of messages about a file's
 * rights.
 */
#include "ownership.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>

namespace bwps {

std::string UserName(uid_t id)
{
    const passwd* p = ::getpwuid(id);
    return p != nullptr ? std::string(p->pw_name) : std::to_string(id);
}

std::string GroupName(gid_t id)
{
    const group* g = ::getgrgid(id);
    return g != nullptr ? std::string(g->gr_name) : std::to_string(id);
}

std::string ThisUserName()
{
    return UserName(::geteuid());
}

std::string ModeText(mode_t mode)
{
    char text[8];
    // Only the permission bits are kept, so a regular file of mode 0100660 gives "0660".
    std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
    return text;
}

std::string BelongsTo(const struct stat& st)
{
    return "belongs to " + UserName(st.st_uid) + ", group " + GroupName(st.st_gid) + ", mode " +
           ModeText(st.st_mode);
}

// An empty path is false without a look. A missing "/x" falls back to "/", "a/b" to "a" and a bare
// name to "."; named is left at the last one looked at.
bool StatOrFolder(const std::string& path, std::string& named, struct stat& st)
{
    named = path;
    if (named.empty())
        return false;
    if (::stat(named.c_str(), &st) == 0)
        return true;
    const size_t slash = named.rfind('/');
    named = slash == std::string::npos ? "." : named.substr(0, slash == 0 ? 1 : slash);
    return ::stat(named.c_str(), &st) == 0;
}

}  // namespace bwps
