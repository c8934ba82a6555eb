// Whose a file is, as the lines that refuse it for its rights name it:
// "belongs to USER, group GROUP, mode 0660", with this user's name beside.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace bwps {

// A user's or a group's name; its number where the system has no name.
std::string UserName(uid_t id);
std::string GroupName(gid_t id);
// The user this process runs as.
std::string ThisUserName();
// The mode's permission bits, four octal digits ("0660").
std::string ModeText(mode_t mode);

// "belongs to USER, group GROUP, mode 0660".
std::string BelongsTo(const struct stat& st);

// The path's status, or where the path is not there its folder's: the one
// looked at in `named`. False when neither can be looked at.
bool StatOrFolder(const std::string& path, std::string& named, struct stat& st);

}  // namespace bwps
