/*
 * Replaces a file by writing its new content into a hidden, locked file beside it and renaming
 * that over the target, so the target is either the old file or the whole new one. Make sweeps the
 * folder for aside files whose writer is gone, creates and exclusively locks a new one, and gives
 * it the old file's group and mode. Content then goes in (CopyFrom copies a file), and Place syncs
 * and renames it. Drop, run on failure, reassignment and destruction, unlinks an aside file not
 * yet placed; the lock, held while the file is open, is what tells a sweep it is still being
 * written.
 */
#include "aside_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

namespace bwps {

namespace {

// An aside name is ".", the target's name, this mark and kTail letters that mkostemp fills in:
// "report.csv" gives ".report.csv.bwps-aside-" and six letters.
constexpr std::string_view kMark = ".bwps-aside-";
constexpr size_t kTail = 6;        // the unique letters after the mark
// Cutting the target's name to 200 bytes keeps an aside name at most 1 + 200 + 12 + 6 = 219 bytes.
constexpr size_t kNameRoom = 200;  // of the target's name in the aside name

// "a/b" gives "a", "/b" gives "/", and a bare name gives ".".
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

// Matches what Make creates: a leading dot, then the mark followed by exactly kTail bytes at the
// end. For ".a.bwps-aside-Ab12Cd" (20 bytes) the mark is looked for at 20 - 6 - 12 = 2.
bool IsAsideName(std::string_view name)
{
    if (name.size() < 1 + kMark.size() + kTail || name[0] != '.')
        return false;
    const size_t mark = name.size() - kTail - kMark.size();
    return mark >= 1 && name.substr(mark, kMark.size()) == kMark;
}

void RemoveLeftAsideFiles(const std::string& folder)
{
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr)
        return;
    // Names are collected before any is removed, so the folder does not change while readdir walks
    // it.
    std::vector<std::string> found;
    while (const dirent* e = ::readdir(d))
        if (IsAsideName(e->d_name))
            found.push_back(folder + "/" + e->d_name);
    ::closedir(d);
    for (const std::string& path : found) {
        // O_NOFOLLOW fails on a symbolic link and O_NONBLOCK keeps the open from waiting on a
        // FIFO; only a regular file is removed.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // held: a run is writing it
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
}

// The moved-from object keeps no descriptor and no name, so its Drop removes nothing this one now
// owns.
AsideFile::AsideFile(AsideFile&& other) noexcept
    : target_(std::move(other.target_)), aside_(std::move(other.aside_)), fd_(other.fd_)
{
    other.fd_ = -1;
    other.aside_.clear();
}

AsideFile& AsideFile::operator=(AsideFile&& other) noexcept
{
    if (this != &other) {
        Drop();
        target_ = std::move(other.target_);
        aside_ = std::move(other.aside_);
        fd_ = other.fd_;
        other.fd_ = -1;
        other.aside_.clear();
    }
    return *this;
}

AsideFile::~AsideFile()
{
    Drop();
}

bool AsideFile::Make(const std::string& target, mode_t mode)
{
    Drop();
    target_ = target;
    const std::string folder = FolderOf(target);
    RemoveLeftAsideFiles(folder);
    const std::string name = NameOf(target).substr(0, kNameRoom);
    // A sweep of another run may take the new file between its making and
    // its lock: a file so removed is made again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string path = (folder == "/" ? "" : folder) + "/." + name + std::string(kMark) +
                           std::string(kTail, 'X');
        const int fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat st {};
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0) {
            const int why = errno;
            ::close(fd);
            ::unlink(path.c_str());
            errno = why;
            return false;
        }
        // A link count of zero means a sweep unlinked the file before the lock was taken; another
        // name is tried.
        if (st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        struct stat was {};
        if (::stat(target.c_str(), &was) == 0 && S_ISREG(was.st_mode)) {
            // what an administrator set on the file stays with it
            (void)!::fchown(fd, uid_t(-1), was.st_gid);
            ::fchmod(fd, was.st_mode & 07777);
        } else {
            // umask is read only by setting it, so it is set to 0 and put back at once.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(fd, mode & ~mask & 07777);
        }
        fd_ = fd;
        aside_ = std::move(path);
        return true;
    }
    errno = EEXIST;
    return false;
}

bool AsideFile::CopyFrom(const std::string& from)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    // The copy starts from an empty file at offset 0, so a second copy replaces the first; with no
    // file made nothing is copied.
    bool copied = fd_ >= 0 && ::ftruncate(fd_, 0) == 0 && ::lseek(fd_, 0, SEEK_SET) == 0;
    char buffer[65536];
    while (copied) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // A read of 0 is the end of the source, a success; any other error fails the copy.
        if (n <= 0) {
            copied = n == 0;
            break;
        }
        for (ssize_t done = 0; copied && done < n;) {
            const ssize_t w = ::write(fd_, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            // A write of zero bytes counts as a failure, so the loop cannot spin.
            copied = w > 0;
            done += w > 0 ? w : 0;
        }
    }
    const int why = errno;
    ::close(in);
    errno = why;
    return copied;
}

bool AsideFile::Place()
{
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    // synced by its name: a writer of its own may have put another file
    // at the name
    const int written = ::open(aside_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    bool placed = written >= 0 && ::fsync(written) == 0;
    if (written >= 0)
        ::close(written);
    // The rename runs only after the data are synced, so the target's name never points at
    // unwritten data.
    placed = placed && ::rename(aside_.c_str(), target_.c_str()) == 0;
    const int why = errno;
    // Closing releases the lock, and the folder sync keeps the rename itself; on failure Drop
    // removes the aside file and errno is put back to the failure's cause.
    if (placed) {
        ::close(fd_);
        fd_ = -1;
        aside_.clear();
        SyncFolder(FolderOf(target_));
        return true;
    }
    Drop();
    errno = why;
    return false;
}

void AsideFile::Drop()
{
    // Only a file still open is unlinked: after Place the name belongs to the target.
    if (fd_ >= 0) {
        ::unlink(aside_.c_str());
        ::close(fd_);
        fd_ = -1;
    }
    aside_.clear();
}

}  // namespace bwps
