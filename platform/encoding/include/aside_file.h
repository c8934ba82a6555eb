// A whole file written aside: beside its target, in the target's folder,
// under a name of its own, and renamed into place once it is complete, so
// that the target holds what it held or the whole new file at every moment,
// and two runs writing one target never write into one file.
//
// The aside name is the target's, hidden, with the program's mark and a
// tail of its own (".NAME.bwps-aside-Xxxxxx"). The run that makes it holds
// it (a lock on the open file) until it is put in place or dropped; a
// process that ends holds nothing. Every aside file made in a folder first
// removes the aside files there that nobody holds: those of a run that was
// killed. Files of other names are never touched.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace bwps {

class AsideFile {
public:
    AsideFile() = default;
    AsideFile(const AsideFile&) = delete;
    AsideFile& operator=(const AsideFile&) = delete;
    AsideFile(AsideFile&& other) noexcept;
    AsideFile& operator=(AsideFile&& other) noexcept;
    // An aside file that was not put in place is removed.
    ~AsideFile();

    // Makes the aside file of `target`, empty and open for writing through
    // Descriptor() or, by its Path(), through a writer of its own. A new
    // target takes `mode` less the umask; a file it replaces keeps its own
    // mode and group. False (errno set) when the folder takes no file.
    bool Make(const std::string& target, mode_t mode = 0666);

    const std::string& Path() const { return aside_; }
    const std::string& Target() const { return target_; }
    int Descriptor() const { return fd_; }
    bool Made() const { return fd_ >= 0; }

    // Writes the bytes of the file `from` into the aside file from its
    // start (an append starts from the target's text). False, errno set,
    // when one cannot be read or the other written.
    bool CopyFrom(const std::string& from);

    // Puts the written file on the disk and renames it to the target. False
    // (errno set): the aside file is removed and the target is as it was.
    bool Place();
    // Removes the aside file: the target is as it was.
    void Drop();

private:
    std::string target_, aside_;
    int fd_ = -1;
};

// True for a name that AsideFile gives (the folder left aside).
bool IsAsideName(std::string_view name);

// Removes the aside files in `folder` that no process holds.
void RemoveLeftAsideFiles(const std::string& folder);

}  // namespace bwps
