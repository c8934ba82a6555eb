// The state file of a conversion and what the next open of the folder does
// with one that its process left behind (see bwps/conversion.h).
#include "bwps/conversion.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/records/general.h"
#include "bwps/versions.h"
#include "recman.h"

namespace bwps::conversion {
namespace {

constexpr const char* kStateName = "CVTSTATE.TXT";
constexpr const char* kStateNew = "CVTSTATE.NEW";
constexpr const char* kLockName = "CVTSTATE.LCK";
constexpr const char* kPartSuffix = ".part";

std::string Join(const std::string& folder, const std::string& name)
{
    std::string p = folder;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p + "/" + name;
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A data file of a company on a server is asked of, moved and removed by the
// record manager; the state file stays in the folder on disk.
bool OnServer(const std::string& path)
{
    return RecmanOnServer(path.c_str()) == 1;
}

// A data file is there (one whose server does not answer counts as there:
// nothing is made or moved in its place).
bool DataFileThere(const std::string& path)
{
    return OnServer(path) ? RecmanFileExists(path.c_str()) != 0 : Exists(path);
}

void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A name written into the state file: one line, no separator.
bool PlainName(const std::string& name)
{
    return !name.empty() && name.find_first_of("/\n\t ") == std::string::npos;
}

}  // namespace

// The holder removes the lock file when it lets go, so a station that
// opened the file just before may lock a file that no longer has the name.
// A lock counts only while the name still leads to the locked file; on a
// file that was removed meanwhile the open is tried again.
Lock::Lock(const std::string& folder) : path_(Join(folder, kLockName))
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            return;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return;
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::stat(path_.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            fd_ = fd;
            return;
        }
        ::close(fd);
    }
}

Lock::~Lock()
{
    if (fd_ < 0)
        return;
    // Removed while still held: no other station can hold it at that moment.
    ::unlink(path_.c_str());
    ::close(fd_);
}

bool WriteJournal(const std::string& folder, const Journal& journal)
{
    std::ostringstream text;
    text << "code " << journal.code << "\n";
    text << "delete " << (journal.deleteOld ? 1 : 0) << "\n";
    for (const std::string& name : journal.created) {
        if (!PlainName(name))
            return false;
        text << "created " << name << "\n";
    }
    for (const std::string& name : journal.temporary) {
        if (!PlainName(name))
            return false;
        text << "temporary " << name << "\n";
    }
    const std::pair<const char*, const std::vector<std::pair<std::string, std::string>>*> pairs[] =
        {{"swapped", &journal.swapped},
         {"copied", &journal.copied},
         {"plaincopied", &journal.plainCopied}};
    for (const auto& [word, list] : pairs)
        for (const auto& [name, backup] : *list) {
            if (!PlainName(name) || !PlainName(backup))
                return false;
            text << word << " " << name << " " << backup << "\n";
        }
    for (const std::string& name : journal.plainCreated) {
        if (!PlainName(name))
            return false;
        text << "plaincreated " << name << "\n";
    }
    text << "end\n";
    const std::string body = text.str();
    const std::string fresh = Join(folder, kStateNew);
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size());
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    if (ok)
        ok = std::rename(fresh.c_str(), Join(folder, kStateName).c_str()) == 0;
    if (!ok) {
        ::unlink(fresh.c_str());
        return false;
    }
    SyncFolder(folder);
    return true;
}

bool ReadJournal(const std::string& folder, Journal& journal)
{
    journal = Journal{};
    std::ifstream in(Join(folder, kStateName));
    if (!in)
        return false;
    std::string line;
    bool ended = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string what;
        words >> what;
        if (what == "code") {
            words >> journal.code;
        } else if (what == "delete") {
            int flag = 0;
            words >> flag;
            journal.deleteOld = flag != 0;
        } else if (what == "created" || what == "temporary" || what == "plaincreated") {
            std::string name;
            words >> name;
            if (!PlainName(name))
                return false;
            (what == "created"     ? journal.created
             : what == "temporary" ? journal.temporary
                                   : journal.plainCreated)
                .push_back(name);
        } else if (what == "swapped" || what == "copied" || what == "plaincopied") {
            std::string name, backup;
            words >> name >> backup;
            if (!PlainName(name) || !PlainName(backup))
                return false;
            (what == "swapped"  ? journal.swapped
             : what == "copied" ? journal.copied
                                : journal.plainCopied)
                .emplace_back(name, backup);
        } else if (what == "end") {
            ended = true;
        }
    }
    return ended;
}

bool JournalExists(const std::string& folder)
{
    return Exists(Join(folder, kStateName));
}

bool MoveDataFile(const std::string& from, const std::string& to)
{
    if (OnServer(from) || OnServer(to))
        return RecmanRenameFile(from.c_str(), to.c_str()) == 0;
    RemoveDataFile(to);
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return false;
    if (Exists(from + "-wal"))
        std::rename((from + "-wal").c_str(), (to + "-wal").c_str());
    ::unlink((from + "-shm").c_str());
    return true;
}

void RemoveDataFile(const std::string& path)
{
    if (OnServer(path)) {
        RecmanRemoveFile(path.c_str());
        return;
    }
    for (const char* extra : {"", "-wal", "-shm"})
        ::unlink((path + extra).c_str());
    // A creation or copy that was cut short leaves its file under
    // "<name>.new-<pid>".
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string prefix =
        (slash == std::string::npos ? path : path.substr(slash + 1)) + ".new-";
    if (DIR* d = ::opendir(folder.c_str())) {
        std::vector<std::string> leftovers;
        while (dirent* e = ::readdir(d))
            if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0)
                leftovers.push_back(e->d_name);
        ::closedir(d);
        for (const std::string& name : leftovers)
            for (const char* extra : {"", "-wal", "-shm"})
                ::unlink((folder + "/" + name + extra).c_str());
    }
}

bool CopyDataFile(const std::string& from, const std::string& to)
{
    const std::string part = to + kPartSuffix;
    RemoveDataFile(part);
    if (RecmanCopyFile(from.c_str(), part.c_str()) != 0 || !MoveDataFile(part, to)) {
        RemoveDataFile(part);
        return false;
    }
    return true;
}

bool CopyPlainFile(const std::string& from, const std::string& to)
{
    const std::string fresh = to + ".new";
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        if (::write(out, buffer, static_cast<size_t>(got)) != got) {
            ok = false;
            break;
        }
    }
    ::close(in);
    ok = ::fsync(out) == 0 && ok;
    ::close(out);
    if (ok)
        ok = std::rename(fresh.c_str(), to.c_str()) == 0;
    if (!ok)
        ::unlink(fresh.c_str());
    return ok;
}

void UndoConversion(const std::string& folder, const Journal& journal)
{
    // A transaction of a run that died between the commits of its files is
    // brought into them first: put back afterwards, it would be brought
    // into the files put back at their next open.
    RecmanClearStaleMarkers(folder.c_str());
    // A copy that is there was taken whole before its file was first changed.
    for (const auto& [name, copy] : journal.copied) {
        if (DataFileThere(Join(folder, copy)))
            MoveDataFile(Join(folder, copy), Join(folder, name));
        RemoveDataFile(Join(folder, copy));
        RemoveDataFile(Join(folder, copy + kPartSuffix));
    }
    for (const auto& [name, copy] : journal.plainCopied) {
        if (Exists(Join(folder, copy)))
            std::rename(Join(folder, copy).c_str(), Join(folder, name).c_str());
        ::unlink(Join(folder, copy + ".new").c_str());
    }
    for (const std::string& name : journal.plainCreated)
        ::unlink(Join(folder, name).c_str());
    for (auto it = journal.swapped.rbegin(); it != journal.swapped.rend(); ++it) {
        const std::string name = Join(folder, it->first);
        const std::string backup = Join(folder, it->second);
        if (DataFileThere(backup))
            MoveDataFile(backup, name);
    }
    for (const std::string& name : journal.temporary)
        RemoveDataFile(Join(folder, name));
    for (const std::string& name : journal.created)
        RemoveDataFile(Join(folder, name));
    SyncFolder(folder);
    ::unlink(Join(folder, kStateNew).c_str());
    ::unlink(Join(folder, kStateName).c_str());
    SyncFolder(folder);
}

void CommitConversion(const std::string& folder, const Journal& journal)
{
    for (const std::string& name : journal.temporary)
        RemoveDataFile(Join(folder, name));
    for (const auto& copied : journal.copied) {
        RemoveDataFile(Join(folder, copied.second));
        RemoveDataFile(Join(folder, copied.second + kPartSuffix));
    }
    for (const auto& copied : journal.plainCopied)
        ::unlink(Join(folder, copied.second).c_str());
    for (const std::string& name : journal.plainCreated)
        ::unlink(Join(folder, name).c_str());
    if (journal.deleteOld)
        for (const auto& swapped : journal.swapped)
            RemoveDataFile(Join(folder, swapped.second));
    SyncFolder(folder);
    ::unlink(Join(folder, kStateNew).c_str());
    ::unlink(Join(folder, kStateName).c_str());
    SyncFolder(folder);
}

bool CurrentStampInFolder(const std::string& folder)
{
    const std::string path = Join(folder, GetDataFileEntry(No(FileNo::General))->Name);
    if (!DataFileThere(path))
        return false;
    TagFilesVersion stamp{};
    return ReadFileVersionStamp(&stamp, path.c_str()) == 0 && stamp.Major == FILE_VERSION_MAJOR &&
           stamp.Minor == FILE_VERSION_MINOR;
}

Pending ResolvePending(const std::string& folder)
{
    if (folder.empty())
        return Pending::None;
    if (!JournalExists(folder)) {
        // A run killed before or while it wrote its first state had touched
        // nothing else: its lock file and unfinished state file go, unless
        // that run still lives.
        if (Exists(Join(folder, kStateNew)) || Exists(Join(folder, kLockName))) {
            Lock lock(folder);
            if (lock.Held())
                ::unlink(Join(folder, kStateNew).c_str());
        }
        return Pending::None;
    }
    Lock lock(folder);
    if (!lock.Held())
        return Pending::Busy;
    Journal journal;
    if (!ReadJournal(folder, journal)) {
        // Written whole by rename: a state file without its end is not ours.
        return Pending::Busy;
    }
    // The stamp is the last write of a run: with it the run was complete.
    bool swappedIn = true;
    for (const auto& swapped : journal.swapped)
        if (!DataFileThere(Join(folder, swapped.first)))
            swappedIn = false;
    if (!journal.swapped.empty() && swappedIn && CurrentStampInFolder(folder)) {
        CommitConversion(folder, journal);
        return Pending::Finished;
    }
    UndoConversion(folder, journal);
    return Pending::Undone;
}

}  // namespace bwps::conversion
