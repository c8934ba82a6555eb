#include "store.hpp"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <dirent.h>
#include <limits.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <type_traits>

#include "recman.h"

namespace recman {

int64_t roomOnDisk(int fd)
{
    struct statvfs v {};
    if (fd < 0 || ::fstatvfs(fd, &v) != 0)
        return -1;
    return int64_t(v.f_bavail) * int64_t(v.f_frsize);
}

int64_t shareOfRoom(int fd, int64_t least, int64_t most, int64_t share)
{
    const int64_t room = roomOnDisk(fd);
    return room < 0 ? most : std::clamp(room / share, least, most);
}

bool File::walHoldsShare(int64_t bytes)
{
    if (bytes < walLookAt_)
        return false;
    const int64_t share = shareOfRoom(lockFd, kWalLeastBytes, kWalMostBytes, kWalRoomShare);
    if (bytes >= share) {
        walLookAt_ = 0;
        return true;
    }
    walLookAt_ = bytes + (share - bytes) / 2;
    return false;
}

namespace {

// SQLite settings, chosen for durability against a crash of the process and
// for speed:
// - journal_mode=WAL: a commit appends the changed pages to the -wal file
//   with write(); once write() returned, the bytes are in the kernel's page
//   cache and survive a kill -9 of the process (the kernel writes them out).
//   Readers of other processes go on reading while one writes.
// - synchronous=NORMAL: no fsync at each commit, only at checkpoints. A
//   single write outside a transaction may be lost to a power loss or a
//   kernel crash (never to a process crash, and the file is never
//   corrupted); the end of a process transaction syncs what it committed
//   itself (File::syncCommitted), so a transaction that ended is durable.
// - busy timeout (set with sqlite3_busy_timeout before any statement, so
//   that the first read of the schema waits too): several processes share
//   the files; a write waits for another process's write to end instead of
//   failing at once.
// - the -wal file is folded into the file (a checkpoint, walCommitted) once
//   it holds 4000 pages (16 MiB) rather than SQLite's 1000, or, on a disk
//   near full, its share of the room left (store.hpp). Each fold costs
//   three syncs (the -wal file, the file, the -wal file's header when it
//   starts again) and writes each page once however often it changed, so a
//   posting run pays a quarter as many. (16000 pages saved a run of 100,000
//   sales 1.4-2.5 s of the system's time, about 5%, for up to 450 MB more
//   of the disk after the run: not worth a store's disk.)
// - journal_size_limit=256 KiB (kWalLeastBytes): a -wal file that starts
//   again after a fold is cut back to that much, so that the room it took
//   goes back to the disk (SQLite keeps it whole otherwise, until the
//   close).
// - cache_size=-2048: each open file keeps at most 2 MiB of pages of its
//   own (the kernel's cache keeps the rest): a run that opens twenty files
//   and writes to a dozen of them stays at about the same memory however
//   many sales it posts (16 MiB a file let a posting run grow from 22 to
//   92 MB between 1,000 and 100,000 sales). 1 MiB a file read a fifth more
//   pages back from the kernel on a store's day (117,000 reads against
//   92,000 at 10,000 sales), each a system call that copies the page.
// When the last connection closes, SQLite checkpoints and removes the -wal
// file, so a closed data file is one self-contained file on disk.
constexpr const char* kOpenPragmas =
    "PRAGMA synchronous=NORMAL;"
    "PRAGMA journal_size_limit=262144;"
    "PRAGMA cache_size=-2048;"
    "PRAGMA temp_store=MEMORY;";

// After each commit of a file (SQLite's hook, in place of its automatic
// checkpoint): its -wal is folded into the file once it holds 4000 pages,
// or its share of the room left on the disk (store.hpp).
int walCommitted(void* file, sqlite3* db, const char* schema, int pages)
{
    constexpr int64_t kFrameBytes = 4096 + 24;  // a page and its frame's head
    const int64_t bytes = int64_t(pages) * kFrameBytes;
    if (bytes < kWalLeastBytes ||
        (bytes < kWalMostBytes && !static_cast<File*>(file)->walHoldsShare(bytes)))
        return SQLITE_OK;
    sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

std::string hex(const std::vector<uint8_t>& b)
{
    static const char* d = "0123456789ABCDEF";
    std::string s;
    s.reserve(b.size() * 2);
    for (uint8_t c : b) {
        s += d[c >> 4];
        s += d[c & 15];
    }
    return s;
}

// rmkey(data, spec): the encoded key of a record. The parsed spec is kept as
// auxiliary data of the constant argument, so it is parsed once per statement.
void keyFunctionBody(sqlite3_context* ctx, int argc, sqlite3_value** argv);

// No C++ exception may cross SQLite's C frames.
void keyFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    try {
        keyFunctionBody(ctx, argc, argv);
    } catch (...) {
        sqlite3_result_error_nomem(ctx);
    }
}

void keyFunctionBody(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 2) {
        sqlite3_result_error(ctx, "rmkey takes two arguments", -1);
        return;
    }
    auto* def = static_cast<KeyDef*>(sqlite3_get_auxdata(ctx, 1));
    if (!def) {
        const auto* p = static_cast<const uint8_t*>(sqlite3_value_blob(argv[1]));
        const int n = sqlite3_value_bytes(argv[1]);
        auto* k = new KeyDef;
        if (!p || !keyFromSpec(p, n, *k) || validateKey(*k, 0xFFFF) != 0) {
            delete k;
            sqlite3_result_error(ctx, "rmkey: bad key specification", -1);
            return;
        }
        sqlite3_set_auxdata(ctx, 1, k, [](void* v) { delete static_cast<KeyDef*>(v); });
        def = static_cast<KeyDef*>(sqlite3_get_auxdata(ctx, 1));
        if (!def)
            def = k;  // SQLite may drop it at once; k stays valid until this call ends
    }
    const auto* data = static_cast<const uint8_t*>(sqlite3_value_blob(argv[0]));
    const int len = sqlite3_value_bytes(argv[0]);
    static const uint8_t empty[1] = {0};
    const std::string enc = encodeRecordKey(*def, data ? data : empty, data ? size_t(len) : 0);
    sqlite3_result_blob(ctx, enc.data(), int(enc.size()), SQLITE_TRANSIENT);
}

int execAll(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

int metaInt(sqlite3* db, const char* name, int64_t& out)
{
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE name=?1", -1, &s, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_bind_text(s, 1, name, -1, SQLITE_STATIC);
    rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        out = sqlite3_column_int64(s, 0);
        rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
        rc = SQLITE_NOTFOUND;
    }
    sqlite3_finalize(s);
    return rc;
}

int writeKeyRow(sqlite3* db, int keyNo, const std::string& ixname, const std::vector<uint8_t>& spec,
                const std::string& col)
{
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(
        db, "INSERT INTO keys(keyno, ixname, spec, col) VALUES(?1, ?2, ?3, ?4)", -1, &s, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_bind_int(s, 1, keyNo);
    sqlite3_bind_text(s, 2, ixname.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_blob(s, 3, spec.data(), int(spec.size()), SQLITE_TRANSIENT);
    if (col.empty())
        sqlite3_bind_null(s, 4);
    else
        sqlite3_bind_text(s, 4, col.c_str(), -1, SQLITE_TRANSIENT);
    rc = sqlite3_step(s);
    sqlite3_finalize(s);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string indexSql(const std::string& ixname, const KeyDef& k, const std::string& col)
{
    return std::string(k.duplicates ? "CREATE INDEX " : "CREATE UNIQUE INDEX ") + ixname +
           " ON rec(" + (col.empty() ? "rmkey(data, X'" + hex(k.spec()) + "')" : col) + ")";
}

int errnoStatus(int e)
{
    switch (e) {
        case ENOENT:
        case ENOTDIR:
            return B_FILE_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
            return B_PERMISSION_ERROR;
        case ENOSPC:
            return B_DISK_FULL;
        case ENAMETOOLONG:
            return B_INVALID_FILE_NAME;
        case EMFILE:
        case ENFILE:
            return B_TOO_MANY_FILES;
        default:
            return B_IO_ERROR;
    }
}

}  // namespace

int statusOf(int rc)
{
    switch (rc & 0xff) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE:
            return 0;
        case SQLITE_CONSTRAINT:
            return B_DUPLICATE_KEY;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return B_FILE_IN_USE;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return B_PERMISSION_ERROR;
        case SQLITE_FULL:
            return B_DISK_FULL;
        case SQLITE_NOTADB:
            return B_NOT_A_RECORD_FILE;
        case SQLITE_CANTOPEN:
            return B_FILE_NOT_FOUND;
        default:
            return B_IO_ERROR;
    }
}

int statusOf(sqlite3* db, int rc)
{
    const int st = statusOf(rc);
    if (st == B_IO_ERROR && db) {
        // a write that found the disk full, reported by SQLite as an I/O
        // error (the -shm or -wal file could not grow)
        const int e = sqlite3_system_errno(db);
        if (e == ENOSPC || e == EDQUOT)
            return B_DISK_FULL;
    }
    return st;
}

void registerKeyFunction(sqlite3* db)
{
    sqlite3_create_function_v2(db, "rmkey", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               keyFunction, nullptr, nullptr, nullptr);
}

int lockBytes(int fd, short type, off_t at, off_t count, bool wait)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = count;
    for (;;) {
        if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

void unlockByte(int fd, off_t at)
{
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    ::fcntl(fd, F_OFD_SETLK, &fl);
}
bool byteHeld(int fd, short type, off_t at)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return false;
    return fl.l_type != F_UNLCK;
}

std::string localIdent(dev_t dev, ino_t ino)
{
    return "local:" + std::to_string(uint64_t(dev)) + ":" + std::to_string(uint64_t(ino));
}

namespace {
// The one-byte lock range of a record position.
struct flock lockRange(short type, uint32_t pos)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = kLockBase + off_t(pos);
    fl.l_len = 1;
    return fl;
}
}  // namespace

// Records are locked across processes with open-file-description locks on
// one byte per position (kLockBase + position), far above the bytes SQLite
// locks (around 1 GiB) so that the two never meet. The kernel drops them
// when the process dies. A wait lock never blocks in the kernel: it polls
// (pollRecordLock).
int File::recordLock(uint32_t pos, bool wait)
{
    // a read-only descriptor can hold only read locks
    struct flock fl = lockRange(readOnly ? F_RDLCK : F_WRLCK, pos);
    const int st = pollRecordLock(wait, [&] {
        for (;;) {
            if (::fcntl(lockFd, F_OFD_SETLK, &fl) == 0)
                return 0;
            if (errno == EAGAIN || errno == EACCES)
                return kLockHeld;
            if (errno != EINTR)
                return int(B_IO_ERROR);
        }
    });
    // A record read under its lock is read as it stands now, not in the
    // snapshot a transaction's earlier reads of the file share: another
    // process may have changed it since (and released its lock).
    if (!st && readTx_)
        endReadTx();
    return st;
}

void File::recordUnlock(uint32_t pos)
{
    struct flock fl = lockRange(F_UNLCK, pos);
    ::fcntl(lockFd, F_OFD_SETLK, &fl);
}

void File::recordUnlockAll(const std::vector<uint32_t>& positions)
{
    // Only the positions given: a lock this process holds between two of
    // them stays.
    std::vector<uint32_t> sorted(positions);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (size_t i = 0; i < sorted.size();) {
        size_t end = i + 1;
        while (end < sorted.size() && sorted[end] == sorted[end - 1] + 1)
            ++end;
        struct flock fl = lockRange(F_UNLCK, sorted[i]);
        fl.l_len = off_t(end - i);
        ::fcntl(lockFd, F_OFD_SETLK, &fl);
        i = end;
    }
}

bool File::recordLockedElsewhere(uint32_t pos)
{
    struct flock fl = lockRange(F_WRLCK, pos);
    if (::fcntl(lockFd, F_OFD_GETLK, &fl) != 0)
        return false;
    return fl.l_type != F_UNLCK;
}

bool File::recordsLockedElsewhere(uint32_t first, uint32_t last)
{
    struct flock fl = lockRange(F_WRLCK, first);
    fl.l_len = off_t(last) - off_t(first) + 1;
    if (::fcntl(lockFd, F_OFD_GETLK, &fl) != 0)
        return true;  // unknown: each record is looked at alone
    return fl.l_type != F_UNLCK;
}

File::~File()
{
    if (readTx_)
        endReadTx();
    if (logged && db_)
        settleClosing();  // the log that holds its commits may be emptied once it is closed
    if (!doneTx.empty() && db_) {
        struct stat st {};
        if (::stat(path_.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino)
            dropLeftovers(doneTx);
    }
    dropStatements();
    for (sqlite3_stmt** s : {&begin_, &commit_, &rollback_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (db_) {
        // SQLite does not fold the -wal file back in when the file was
        // deleted or renamed over while open; its -wal (named after the path)
        // would then be replayed into whatever file comes to that path. Empty
        // it here so that it is harmless.
        struct stat st {};
        if (::stat(path_.c_str(), &st) != 0 || st.st_dev != dev || st.st_ino != ino)
            sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        sqlite3_close(db_);
    }
    shm_ = nullptr;
    // The lock descriptor is closed only after SQLite has closed its own:
    // closing any descriptor of a file drops the process's POSIX locks on
    // it, SQLite's included.
    if (lockFd >= 0)
        ::close(lockFd);
    for (int fd : spareFds)
        ::close(fd);
}

std::string File::keyExpr(const KeyDef& k) const
{
    return "rmkey(data, X'" + hex(k.spec()) + "')";
}

void File::dropStatements()
{
    for (auto& v : keyStmts_)
        for (auto* s : v)
            sqlite3_finalize(s);
    keyStmts_.clear();
    for (auto& [mask, s] : updates_)
        sqlite3_finalize(s);
    updates_.clear();
    updateKeysKept_ = nullptr;
    for (sqlite3_stmt** s : {&byPos_, &stepStmts_[0], &stepStmts_[1], &stepStmts_[2],
                             &stepStmts_[3], &count_, &insert_, &delete_, &readBegin_, &leftovers_,
                             &dropRows_[0], &dropRows_[1], &metaGet_, &metaPut_, &logMark_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
}

// Looks up a file this process has open (by device and inode); set by the
// client calls. Used so that a second descriptor is never closed under a
// SQLite connection of this process.
std::function<std::shared_ptr<File>(dev_t, ino_t)> openHere;
std::function<int(const std::string&)> slotHere;

namespace {

// Whether the log `path` (of the run of `mark`, noting less brought in)
// holds the transaction a file is marked with: 0 when it does (its living
// owner's, or one of its records), else 14 (the log lost it: damage).
int logHolds(const std::string& path, int64_t mark)
{
    int fd = -1;
    int st = openControl(path, O_RDONLY, fd);
    if (st)
        return st == B_FILE_NOT_FOUND ? B_RECOVERY_FILE : st;
    LogScan log;
    // a log carries no lock of SQLite's: closing its descriptor is harmless
    if (!byteHeld(fd, F_WRLCK, 0) &&
        (st = scanLog(fd, path, log, [](const LogRecord&, off_t, uint32_t) {})) == 0 &&
        logLost(log, mark)) {
        noteProblem(damageLine(path, "a file holds a transaction that the log lost"), path);
        st = B_RECOVERY_FILE;
    }
    ::close(fd);
    return st;
}

}  // namespace

namespace {

// Whether the file `path` (`st`, of two names) has its other name in its
// own folder: the name a repair keeps a damaged file under beside it (for
// a moment, or left by a repair that was killed then).
bool otherNameBeside(const std::string& path, const struct stat& st)
{
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string own = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return false;
    bool found = false;
    while (dirent* e = ::readdir(d)) {
        struct stat o {};
        if (e->d_ino == st.st_ino && own != e->d_name &&
            ::fstatat(::dirfd(d), e->d_name, &o, AT_SYMLINK_NOFOLLOW) == 0 &&
            o.st_dev == st.st_dev && o.st_ino == st.st_ino)
            found = true;
    }
    ::closedir(d);
    return found;
}

}  // namespace

const char* notPlainFile(const std::string& path, const struct stat& st, bool oneName)
{
    if (S_ISLNK(st.st_mode))
        return "a symbolic link";
    if (!S_ISREG(st.st_mode))
        return "not a regular file";
    // (a count of 0 is a name removed as it was looked at, as the last
    // close of a file in another process removes its -wal and -shm files:
    // gone, not a second name)
    if (oneName && st.st_nlink > 1 && !(st.st_nlink == 2 && otherNameBeside(path, st)))
        return "a file of more than one name (a hard link)";
    return nullptr;
}

// The files SQLite reads beside a data file of another user are brought
// in under the rule of the folder's transaction logs (README): only where
// that user could have written the data file itself. In a sticky folder
// (only a file's owner may replace it) a -wal, -shm or rollback journal of
// a user other than this one, root, the folder's owner or the file's owner
// is read only where the file's group, its own, may write the file (or
// everyone may); otherwise the open is refused (14) with a line naming it
// and the file, and nothing is read from it. In a folder that is not
// sticky whoever made it may replace the file itself.
int refuseForeignSideFile(const std::string& path, const struct stat& file)
{
    struct stat dir {};
    if (::stat(folderOf(path).c_str(), &dir) != 0 || !(dir.st_mode & S_ISVTX))
        return 0;
    for (const char* beside : {"-wal", "-shm", "-journal"}) {
        const std::string side = path + beside;
        struct stat b {};
        if (::lstat(side.c_str(), &b) != 0 || b.st_uid == ::geteuid() || b.st_uid == 0 ||
            b.st_uid == dir.st_uid || b.st_uid == file.st_uid || (file.st_mode & S_IWOTH) ||
            (b.st_gid == file.st_gid && (file.st_mode & S_IWGRP)))
            continue;
        const struct passwd* user = ::getpwuid(b.st_uid);
        const struct group* group = ::getgrgid(b.st_gid);
        const std::string name = path.substr(path.rfind('/') + 1);
        noteProblem(side + " is owned by " +
                        (user ? std::string(user->pw_name) : "user " + std::to_string(b.st_uid)) +
                        " of group " +
                        (group ? std::string(group->gr_name) : std::to_string(b.st_gid)) +
                        ", who may not write " + name +
                        " in this folder (sticky: only a file's owner may replace it): nothing "
                        "was read from it and no file was changed; move it away and try again",
                    side);
        return B_RECOVERY_FILE;
    }
    return 0;
}

int refuseDataFile(const std::string& path, const char* why, const std::string& log)
{
    const std::string what = path + " is " + why + ", not a data file of its folder";
    if (!log.empty())
        noteProblem(damageLine(log, "it names " + what), log);
    else
        noteProblem(what + ": nothing was opened through it and it was left untouched; move it " +
                        (path.ends_with("-wal") || path.ends_with("-shm")
                             ? "away and try again"
                             : "away and put the company's own file there (from a backup)"),
                    path);
    return B_RECOVERY_FILE;
}

int File::open(const std::string& path, std::shared_ptr<File>& out, bool recover,
               const std::string& log)
{
    // Look at the file before SQLite does: anything that is not a SQLite
    // database (an empty file included, which SQLite would take for a new
    // one) is not a data file of ours.
    // A file without write permission (the dictionary ships read-only) is
    // opened for reading; a write to it gives 94.
    // The descriptor opened here stays open for the life of the File (record
    // locks live on it) and is closed only after SQLite's own.
    // The name is looked at itself (never followed: a link to another
    // folder's file would write there), opened without following a link,
    // and what was opened is what the name holds.
    for (int attempt = 0;; ++attempt) {
        struct stat named {};
        if (::lstat(path.c_str(), &named) != 0)
            return errnoStatus(errno);
        if (S_ISLNK(named.st_mode))
            return refuseDataFile(path, "a symbolic link", log);
        const bool writable = ::access(path.c_str(), W_OK) == 0;
        int fd = ::open(path.c_str(),
                        (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
        if (fd < 0 && errno == ELOOP)
            return refuseDataFile(path, "a symbolic link", log);
        if (fd < 0)
            return errnoStatus(errno);
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            ::close(fd);
            return B_IO_ERROR;
        }
        if (st.st_dev != named.st_dev || st.st_ino != named.st_ino) {
            // replaced between the look and the open: looked at again
            ::close(fd);
            if (attempt < 20)
                continue;
            return B_FILE_IN_USE;
        }
        if (std::shared_ptr<File> here = openHere ? openHere(st.st_dev, st.st_ino) : nullptr) {
            // (open here, so no repair holds it under a second name)
            if (const char* why = notPlainFile(path, st, true)) {
                ::close(fd);
                return refuseDataFile(path, why, log);
            }
            // the path came to name a file this process has open: never
            // close a descriptor under its connection
            here->spareFds.push_back(fd);
            out = here;
            return 0;
        }
        // From here on no SQLite connection of this process is on this file:
        // closing `fd` on a failure is harmless.
        if (!S_ISREG(st.st_mode)) {
            ::close(fd);
            return B_NOT_A_RECORD_FILE;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        char head[16] = {};
        const ssize_t n = ::pread(fd, head, sizeof head, 0);
        if (n != ssize_t(sizeof head) || std::memcmp(head, "SQLite format 3", 16) != 0) {
            ::close(fd);
            return B_NOT_A_RECORD_FILE;
        }
        // Open: a read lock on the open byte, which BtrCreateFile of another
        // process tests. A creation holds it only for a moment.
        int e = 0;
        retryFor(kTranWaitMs, 2000, [&] {
            e = lockByte(fd, F_RDLCK, kOpenByte);
            return e != EAGAIN && e != EACCES;
        });
        if (e) {
            ::close(fd);
            return e == EAGAIN || e == EACCES ? B_FILE_IN_USE : B_IO_ERROR;
        }
        // The path may have been replaced meanwhile: then open what it
        // names now.
        struct stat now {};
        if (::lstat(path.c_str(), &now) != 0 || now.st_dev != st.st_dev ||
            now.st_ino != st.st_ino) {
            ::close(fd);
            if (attempt < 20)
                continue;
            return B_FILE_IN_USE;
        }
        // Under the open lock (a repair that keeps the file under a second
        // name holds it against opening meanwhile): one name, and the
        // files SQLite keeps beside it plain files of the folder too.
        const char* why = notPlainFile(path, now, true);
        std::string refused = path;
        for (const char* beside : {"-wal", "-shm"}) {
            struct stat b {};
            if (!why && ::lstat((path + beside).c_str(), &b) == 0 &&
                (why = notPlainFile(path + beside, b, true)) != nullptr)
                refused = path + beside;
        }
        if (why) {
            ::close(fd);
            return refuseDataFile(refused, why, log);
        }
        if (const int foreign = refuseForeignSideFile(path, now); foreign != 0) {
            ::close(fd);
            return foreign;
        }

        std::shared_ptr<File> f(new File);
        f->lockFd = fd;
        f->readOnly = !writable;
        f->dev = st.st_dev;
        f->ino = st.st_ino;
        f->ident = localIdent(st.st_dev, st.st_ino);
        f->path_ = path;
        f->folder = folderOf(path);
        bool immutable = false;
        int status = f->connect(writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, path);
        if (status && !writable && status != B_TOO_MANY_FILES) {
            // A read-only file in a folder where SQLite cannot make its -shm
            // file (read-only media): nobody can write it, so it is read as
            // immutable -- but only when no -wal file holds frames, which
            // that would not see (it would give older data silently).
            struct stat w {};
            if (::stat((path + "-wal").c_str(), &w) == 0 && w.st_size > 32)
                return B_PERMISSION_ERROR;
            sqlite3_close(f->db_);
            f->db_ = nullptr;
            char* uri = sqlite3_mprintf("file:%q?immutable=1", path.c_str());
            status = f->connect(SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, uri);
            sqlite3_free(uri);
            immutable = true;
        }
        if (status)
            return status;
        // SQLite opened the name as it resolves it (the links of the folders
        // on the way followed, never the name's own): the same file
        if (const char* opened = sqlite3_db_filename(f->db_, "main"); opened && *opened) {
            struct stat o {};
            if (::lstat(opened, &o) != 0 || o.st_dev != st.st_dev || o.st_ino != st.st_ino) {
                f.reset();
                if (attempt < 20)
                    continue;
                return B_FILE_IN_USE;
            }
        }

        // The connection's own mapping of the -wal index (made by the reads
        // above), through its VFS: its header changes at every commit of any
        // connection, which tells when rows read ahead are stale.
        if (!immutable) {
            sqlite3_file* fp = nullptr;
            if (sqlite3_file_control(f->db_, "main", SQLITE_FCNTL_FILE_POINTER, &fp) == SQLITE_OK &&
                fp && fp->pMethods && fp->pMethods->iVersion >= 2 && fp->pMethods->xShmMap) {
                volatile void* p = nullptr;
                if (fp->pMethods->xShmMap(fp, 0, 32768, 0, &p) == SQLITE_OK && p)
                    f->shm_ = static_cast<const volatile uint8_t*>(p);
            }
        }
        struct stat ms {};
        if (recover && f->readOnly && ::lstat((f->folder + "/" + kMarkerName).c_str(), &ms) == 0) {
            // nothing brought in here: a log another process brings in is
            // waited for, and one that this open would need brought in
            // refuses it (a folder that never held a transaction over
            // several files, as the program's own, has no marker file)
            status = recoverLogs(f->folder, nullptr);
            if (status == B_PERMISSION_ERROR) {
                noteProblem("the transaction logs of " + f->folder +
                                " hold transactions that its files may lack, and this open cannot "
                                "bring them in (a read-only folder or user): open the company once "
                                "where it can be written, so that the logs are brought in first",
                            f->folder);
                status = B_RECOVERY_FILE;
            }
            if (status)
                return status;
        }
        if (recover && !f->readOnly) {
            status = f->recoverDead();
            if (!status)
                status = recoverLogs(f->folder, f.get());
            // a file whose last logged commit may not be on the disk, away
            // from the log that holds it: whether the other files took that
            // transaction cannot be told, unless the marker file beside it
            // notes the transaction done (the run the same, the count as far)
            // -- or where the log of its slot is another run's (made again
            // after it was lost, or another folder's beside a file moved
            // on its own), which never held that transaction
            int slot = -1;
            int64_t run = 0;
            LogRun log;
            if (!status && f->loggedSlot(slot, run) && slot >= 0) {
                const std::string path = logPath(f->folder, slot);
                const LogKind kind = readLogRun(path, log);
                if (kind == LogKind::Damaged)
                    status = B_RECOVERY_FILE;
                else if (kind == LogKind::Run && (run >> 32) == (log.run >> 32) && log.done >= 0 &&
                         (run & 0xffffffff) > log.done &&
                         slot != (slotHere ? slotHere(f->folder) : -1))
                    status = logHolds(path, run);
                else if (kind == LogKind::Missing ||
                         (kind == LogKind::Run && !logStandsFor(log, run))) {
                    const int64_t done = slot < kMaxSlots && run > 0
                                             ? slotDone(f->folder + "/" + kMarkerName, slot)
                                             : 0;
                    if (done <= 0 || (done >> 32) != (run >> 32) || run > done)
                        status = B_RECOVERY_FILE;
                }
            }
            if (status)
                return status;
        }
        out = std::move(f);
        return 0;
    }
}

// SQLite's small allocations come from lists of freed blocks of this
// process, kept by size: the system's SQLite is built without its own
// per-connection allocator ("lookaside"), so each statement run took and
// gave back some forty blocks of the C library, an eighth of a posting
// run's processor time. Blocks up to 4 KiB are rounded up to one of 17
// sizes (16 bytes, then steps of half a power of two); at most 128 KiB of
// freed blocks of each size are kept (fewer than the SQLite that freed
// them had in use), the rest given back. Larger blocks (the
// pages of its caches) go to the C library as they come. Each block
// carries its size in the 8 bytes before it, as SQLite's own allocator
// does. (Under the address sanitizer SQLite's blocks come from the C
// library, so that it sees each one.)
#if !defined(__SANITIZE_ADDRESS__)
namespace {
namespace sqlmem {

constexpr size_t kHead = 8;
constexpr size_t kLargest = 4096;
constexpr int kSizes = 17;
constexpr size_t kKeptBytes = 128 * 1024;

constexpr size_t sizeOf(int c)
{
    if (c == 0)
        return 16;
    const int b = (c - 1) / 2 + 5;
    return c % 2 ? size_t(3) << (b - 2) : size_t(1) << b;
}

constexpr int classOf(size_t n)  // 1 <= n <= kLargest
{
    if (n <= 16)
        return 0;
    const int b = int(std::bit_width(n - 1));
    return (b - 5) * 2 + (n <= (size_t(3) << (b - 2)) ? 1 : 2);
}

// every request gets the smallest size that holds it
constexpr bool sizesFit()
{
    for (size_t n = 1; n <= kLargest; ++n) {
        const int c = classOf(n);
        if (c < 0 || c >= kSizes || sizeOf(c) < n || (c > 0 && sizeOf(c - 1) >= n))
            return false;
    }
    return sizeOf(kSizes - 1) == kLargest;
}
static_assert(sizesFit());

struct Block {
    Block* next;
};
struct Kept {
    Block* head = nullptr;
    size_t count = 0;
};
Kept kept[kSizes];
// The lists serve the thread that set SQLite up (before SQLite took its
// first block from them); blocks of any other thread come from the C
// library and go back to it.
// (A thread is told by its thread pointer, as the C library tells it.)
const void* owner = nullptr;

inline bool mine()
{
    return __builtin_thread_pointer() == owner;
}

inline size_t& sizeAt(void* p)
{
    return *reinterpret_cast<size_t*>(static_cast<char*>(p) - kHead);
}

void* take(int n)
{
    if (n <= 0)
        return nullptr;
    size_t size = size_t(n);
    if (size <= kLargest) {
        const int c = classOf(size);
        Kept& k = kept[c];
        if (mine() && k.head) {
            Block* b = k.head;
            k.head = b->next;
            --k.count;
            return b;
        }
        size = sizeOf(c);
    } else {
        size = (size + 7) & ~size_t(7);
    }
    char* p = static_cast<char*>(std::malloc(kHead + size));
    if (!p)
        return nullptr;
    *reinterpret_cast<size_t*>(p) = size;
    return p + kHead;
}

void give(void* p)
{
    if (!p)
        return;
    const size_t size = sizeAt(p);
    if (size <= kLargest) {
        Kept& k = kept[classOf(size)];
        if (mine() && k.count < kKeptBytes / size) {
            Block* b = static_cast<Block*>(p);
            b->next = k.head;
            k.head = b;
            ++k.count;
            return;
        }
    }
    std::free(static_cast<char*>(p) - kHead);
}

void* again(void* p, int n)
{
    if (!p)
        return take(n);
    if (n <= 0) {
        give(p);
        return nullptr;
    }
    const size_t had = sizeAt(p);
    if (size_t(n) <= had && (had <= kLargest || size_t(n) > had / 2))
        return p;
    void* q = take(n);
    if (q) {
        std::memcpy(q, p, std::min(had, size_t(n)));
        give(p);
    }
    return q;
}

int sizeOfBlock(void* p)
{
    return p ? int(sizeAt(p)) : 0;
}

int roundUp(int n)
{
    if (n <= 0)
        return 0;
    return size_t(n) <= kLargest ? int(sizeOf(classOf(size_t(n)))) : (n + 7) & ~7;
}

int init(void*)
{
    return SQLITE_OK;
}

void shutdown(void*) {}

}  // namespace sqlmem
}  // namespace
#endif

// The write-ahead logs of the data files go through this layer over the
// system's own: SQLite writes each page of a commit into the log as two
// writes, its 24-byte frame header and then the page, one system call
// each. Here a frame header waits for the page that follows it, and the
// two go to the log as one write: half the calls of a commit (a posting
// batch writes some 150 pages). Every other call on the log writes a
// waiting header first, so that what SQLite reads, syncs or measures is
// what it wrote; a process that dies with a header waiting loses what it
// would have lost a moment later (a frame without its page, which SQLite
// never counts). Data files and everything else are the system layer's
// own files, untouched.
namespace walshim {

// A commit writes each changed page to the write-ahead log as a frame: a
// 24-byte header, then the page, one write each. On this layer the frames
// a transaction appends are gathered and reach the file together when its
// last frame (the one whose header carries the database's size: the
// commit) is written; a posting batch writes some 150 frames, and a write
// call costs about as much as copying the page it writes. Nothing
// gathered is ever written once the connection lets go of the log's write
// lock: frames still gathered then belong to a transaction that did not
// commit (SQLite wrote them early, for a transaction larger than its
// cache, and rolled it back), and another process may by then have
// written its own frames where they would go. So the data file's
// shared-memory lock calls are seen too (Shim): the release of the
// write lock drops what its log still gathers, and its taking starts the
// transaction's count of what it wrote. A frame header written again over
// one the transaction wrote before (its checksum made anew after the
// commit frame) goes to the file at once. Anything else done to the log
// first writes what is gathered (the write lock is held while anything
// is). A process killed meanwhile loses only frames of a transaction that
// had not committed.

constexpr int kFrameHeader = 24;
constexpr int kGatherMost = 1 << 20;  // written out beyond this, commit or not
constexpr const char* kName = "recman-wal";

// A file of this layer: the system layer's file, in the room after this,
// with the name SQLite opened it by (valid until its close). The data
// files are only that: the release of their log's write lock is seen.
struct Shim {
    sqlite3_file base;
    sqlite3_file* real;
    const char* name;
};

struct LogFile {
    Shim io;
    sqlite3_int64 end;    // the end of what the transaction wrote (gathered too)
    sqlite3_int64 runAt;  // where the gathered bytes go
    int runLen;           // 0: nothing gathered
    bool commitFrame;     // the frame being gathered is a commit's last
    unsigned char* run;
    int runRoom;
};
static_assert(std::is_standard_layout_v<LogFile> && offsetof(LogFile, io) == 0,
              "a log is reached as a Shim too");
constexpr int kHead = int((sizeof(LogFile) + 15) / 16 * 16);

sqlite3_vfs* real()
{
    static sqlite3_vfs* const v = sqlite3_vfs_find(nullptr);
    return v;
}
Shim* shim(sqlite3_file* f)
{
    return reinterpret_cast<Shim*>(f);
}
LogFile* of(sqlite3_file* f)
{
    return reinterpret_cast<LogFile*>(f);
}
sqlite3_file* below(sqlite3_file* f)
{
    return shim(f)->real;
}

// The logs open in the process (the files closed together close on
// threads of their own).
std::mutex logsLock;
std::vector<LogFile*>& logs()
{
    static auto* g = new std::vector<LogFile*>;
    return *g;
}
void stopGathering(LogFile* l)
{
    l->runLen = 0;
    l->commitFrame = false;
}
// The system layer writes at most 128 KiB - 1 bytes a call (more is cut
// to its low 17 bits), so what is gathered goes in pieces below that.
constexpr int kWriteMost = 31 * 4096;
int flush(sqlite3_file* f)
{
    LogFile* l = of(f);
    if (l->runLen == 0)
        return SQLITE_OK;
    const int n = l->runLen;
    stopGathering(l);
    for (int at = 0; at < n; at += kWriteMost)
        if (const int rc = below(f)->pMethods->xWrite(below(f), l->run + at,
                                                      std::min(kWriteMost, n - at), l->runAt + at);
            rc != SQLITE_OK)
            return rc;
    return SQLITE_OK;
}
// The write lock of the log of the data file `data` is taken (`taken`) or
// let go: a transaction begins, whose frames are all appended or
// rewritten over its own; or it ended, and what is still gathered was not
// committed.
void writeLock(const char* data, bool taken)
{
    if (!data)
        return;
    const size_t n = std::strlen(data);
    const std::lock_guard<std::mutex> hold(logsLock);
    for (LogFile* l : logs())
        if (l->io.name && std::strncmp(l->io.name, data, n) == 0 &&
            std::strcmp(l->io.name + n, "-wal") == 0) {
            if (taken)
                l->end = 0;
            else
                stopGathering(l);
        }
}

int logClose(sqlite3_file* f)
{
    LogFile* l = of(f);
    stopGathering(l);  // a transaction that did not commit
    {
        const std::lock_guard<std::mutex> hold(logsLock);
        auto& all = logs();
        all.erase(std::remove(all.begin(), all.end(), l), all.end());
    }
    const int rc = below(f)->pMethods->xClose(below(f));
    sqlite3_free(l->run);
    l->run = nullptr;
    return rc;
}
int logRead(sqlite3_file* f, void* p, int n, sqlite3_int64 at)
{
    const int rc = flush(f);
    return rc != SQLITE_OK ? rc : below(f)->pMethods->xRead(below(f), p, n, at);
}
int logWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 at)
{
    LogFile* l = of(f);
    if (l->runLen && at != l->runAt + l->runLen)
        if (const int rc = flush(f); rc != SQLITE_OK)
            return rc;
    // Only frames appended are gathered; a frame's header written again
    // over one of the same transaction (its checksum made anew after the
    // commit frame) goes straight to the file.
    const bool header = n == kFrameHeader;
    const bool appended = at >= l->end;
    l->end = std::max(l->end, at + n);
    if ((l->runLen == 0 && !(header && appended)) || n <= 0)
        return below(f)->pMethods->xWrite(below(f), p, n, at);
    const int total = l->runLen + n;
    if (total > l->runRoom) {
        const int room = std::max(total, std::min(2 * l->runRoom, kGatherMost + 8192));
        auto* more = static_cast<unsigned char*>(sqlite3_realloc(l->run, room));
        if (!more) {
            const int rc = flush(f);
            return rc != SQLITE_OK ? rc : below(f)->pMethods->xWrite(below(f), p, n, at);
        }
        l->run = more;
        l->runRoom = room;
    }
    if (l->runLen == 0)
        l->runAt = at;
    std::memcpy(l->run + l->runLen, p, size_t(n));
    l->runLen = total;
    if (header) {
        const auto* h = static_cast<const unsigned char*>(p);
        l->commitFrame = (h[4] | h[5] | h[6] | h[7]) != 0;
        return SQLITE_OK;
    }
    return l->commitFrame || l->runLen >= kGatherMost ? flush(f) : SQLITE_OK;
}
int logTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    const int rc = flush(f);
    of(f)->end = std::min(of(f)->end, size);
    return rc != SQLITE_OK ? rc : below(f)->pMethods->xTruncate(below(f), size);
}
int logSync(sqlite3_file* f, int flags)
{
    const int rc = flush(f);
    return rc != SQLITE_OK ? rc : below(f)->pMethods->xSync(below(f), flags);
}
int logFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    const int rc = flush(f);
    return rc != SQLITE_OK ? rc : below(f)->pMethods->xFileSize(below(f), size);
}
// Calls that logs and data files alike pass straight through.
int passLock(sqlite3_file* f, int level)
{
    return below(f)->pMethods->xLock(below(f), level);
}
int passUnlock(sqlite3_file* f, int level)
{
    return below(f)->pMethods->xUnlock(below(f), level);
}
int passReserved(sqlite3_file* f, int* out)
{
    return below(f)->pMethods->xCheckReservedLock(below(f), out);
}
int logControl(sqlite3_file* f, int op, void* arg)
{
    const int rc = flush(f);
    return rc != SQLITE_OK ? rc : below(f)->pMethods->xFileControl(below(f), op, arg);
}
int passSectorSize(sqlite3_file* f)
{
    return below(f)->pMethods->xSectorSize(below(f));
}
int passDevice(sqlite3_file* f)
{
    return below(f)->pMethods->xDeviceCharacteristics(below(f));
}

int dataClose(sqlite3_file* f)
{
    return below(f)->pMethods->xClose(below(f));
}
int dataRead(sqlite3_file* f, void* p, int n, sqlite3_int64 at)
{
    return below(f)->pMethods->xRead(below(f), p, n, at);
}
int dataWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 at)
{
    return below(f)->pMethods->xWrite(below(f), p, n, at);
}
int dataTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    return below(f)->pMethods->xTruncate(below(f), size);
}
int dataSync(sqlite3_file* f, int flags)
{
    return below(f)->pMethods->xSync(below(f), flags);
}
int dataFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return below(f)->pMethods->xFileSize(below(f), size);
}
int dataControl(sqlite3_file* f, int op, void* arg)
{
    return below(f)->pMethods->xFileControl(below(f), op, arg);
}
int dataShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    return below(f)->pMethods->xShmMap(below(f), region, size, extend, out);
}
// The log's write lock is the shared-memory lock 0.
int dataShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    const bool writeLockOf = offset == 0 && (flags & SQLITE_SHM_EXCLUSIVE);
    if (writeLockOf && (flags & SQLITE_SHM_UNLOCK))
        writeLock(shim(f)->name, false);
    const int rc = below(f)->pMethods->xShmLock(below(f), offset, n, flags);
    if (writeLockOf && (flags & SQLITE_SHM_LOCK) && rc == SQLITE_OK)
        writeLock(shim(f)->name, true);
    return rc;
}
void dataShmBarrier(sqlite3_file* f)
{
    below(f)->pMethods->xShmBarrier(below(f));
}
int dataShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return below(f)->pMethods->xShmUnmap(below(f), deleteFlag);
}
int dataFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out)
{
    return below(f)->pMethods->xFetch(below(f), at, n, out);
}
int dataUnfetch(sqlite3_file* f, sqlite3_int64 at, void* p)
{
    return below(f)->pMethods->xUnfetch(below(f), at, p);
}
const sqlite3_io_methods kDataMethods = {
    3,
    dataClose,
    dataRead,
    dataWrite,
    dataTruncate,
    dataSync,
    dataFileSize,
    passLock,
    passUnlock,
    passReserved,
    dataControl,
    passSectorSize,
    passDevice,
    dataShmMap,
    dataShmLock,
    dataShmBarrier,
    dataShmUnmap,
    dataFetch,
    dataUnfetch,
};

// A log file is never mapped nor shared memory: version 1 of the methods.
const sqlite3_io_methods kLogMethods = {
    1,        logClose,   logRead,      logWrite,   logTruncate,    logSync,    logFileSize,
    passLock, passUnlock, passReserved, logControl, passSectorSize, passDevice, nullptr,
    nullptr,  nullptr,    nullptr,      nullptr,    nullptr,
};

int openFile(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    if (flags & SQLITE_OPEN_MAIN_DB) {
        Shim* d = shim(f);
        std::memset(d, 0, sizeof *d);
        d->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + kHead);
        d->name = name;
        const int rc = real()->xOpen(real(), name, d->real, flags, outFlags);
        if (rc != SQLITE_OK || !d->real->pMethods || d->real->pMethods->iVersion < 3) {
            if (d->real->pMethods)
                d->real->pMethods->xClose(d->real);
            d->base.pMethods = nullptr;
            return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
        }
        d->base.pMethods = &kDataMethods;
        return SQLITE_OK;
    }
    if (!(flags & SQLITE_OPEN_WAL))
        return real()->xOpen(real(), name, f, flags, outFlags);
    LogFile* l = of(f);
    std::memset(l, 0, sizeof *l);
    l->io.real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + kHead);
    l->io.name = name;
    const int rc = real()->xOpen(real(), name, l->io.real, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (l->io.real->pMethods)
            l->io.real->pMethods->xClose(l->io.real);
        l->io.base.pMethods = nullptr;
        return rc;
    }
    l->io.base.pMethods = &kLogMethods;
    const std::lock_guard<std::mutex> hold(logsLock);
    logs().push_back(l);
    return SQLITE_OK;
}

// The rest is the system layer's, called with its own description.
int deleteFile(sqlite3_vfs*, const char* name, int syncDir)
{
    return real()->xDelete(real(), name, syncDir);
}
int accessFile(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return real()->xAccess(real(), name, flags, out);
}
int fullPath(sqlite3_vfs*, const char* name, int n, char* out)
{
    return real()->xFullPathname(real(), name, n, out);
}
void* dlOpen(sqlite3_vfs*, const char* name)
{
    return real()->xDlOpen(real(), name);
}
void dlError(sqlite3_vfs*, int n, char* out)
{
    real()->xDlError(real(), n, out);
}
void (*dlSym(sqlite3_vfs*, void* h, const char* name))(void)
{
    return real()->xDlSym(real(), h, name);
}
void dlClose(sqlite3_vfs*, void* h)
{
    real()->xDlClose(real(), h);
}
int randomness(sqlite3_vfs*, int n, char* out)
{
    return real()->xRandomness(real(), n, out);
}
int sleepFor(sqlite3_vfs*, int us)
{
    return real()->xSleep(real(), us);
}
int currentTime(sqlite3_vfs*, double* out)
{
    return real()->xCurrentTime(real(), out);
}
int lastError(sqlite3_vfs*, int n, char* out)
{
    return real()->xGetLastError(real(), n, out);
}
int currentTime64(sqlite3_vfs*, sqlite3_int64* out)
{
    return real()->xCurrentTimeInt64(real(), out);
}

// Registered once (not as the default: other users of SQLite in the
// process keep theirs); nullptr when it cannot be.
const char* name()
{
    static const char* const n = []() -> const char* {
        sqlite3_vfs* r = real();
        if (!r || r->iVersion < 2)
            return nullptr;
        static sqlite3_vfs v{};
        v.iVersion = 2;
        v.szOsFile = kHead + r->szOsFile;
        v.mxPathname = r->mxPathname;
        v.zName = kName;
        v.xOpen = openFile;
        v.xDelete = deleteFile;
        v.xAccess = accessFile;
        v.xFullPathname = fullPath;
        v.xDlOpen = dlOpen;
        v.xDlError = dlError;
        v.xDlSym = dlSym;
        v.xDlClose = dlClose;
        v.xRandomness = randomness;
        v.xSleep = sleepFor;
        v.xCurrentTime = currentTime;
        v.xGetLastError = lastError;
        v.xCurrentTimeInt64 = currentTime64;
        return sqlite3_vfs_register(&v, 0) == SQLITE_OK ? kName : nullptr;
    }();
    return n;
}

}  // namespace walshim

// SQLite keeps no statistics of its memory (nobody here asks for them):
// with them, every allocation of SQLite's takes and releases a mutex, a
// twentieth of a posting run's processor time. Both settable only before
// SQLite starts, so asked before the first connection of the process; when
// SQLite is already in use (another part of the program opened a database
// first), it stays as it is.
namespace {
void configureSqlite()
{
    static const bool done = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
#if !defined(__SANITIZE_ADDRESS__)
        sqlmem::owner = __builtin_thread_pointer();
        static const sqlite3_mem_methods methods = {
            sqlmem::take,    sqlmem::give, sqlmem::again,    sqlmem::sizeOfBlock,
            sqlmem::roundUp, sqlmem::init, sqlmem::shutdown, nullptr,
        };
        sqlite3_config(SQLITE_CONFIG_MALLOC, &methods);
#endif
        return true;
    }();
    (void)done;
}
}  // namespace

int File::connect(int flags, const std::string& name)
{
    configureSqlite();
    int rc = sqlite3_open_v2(name.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, walshim::name());
    if (rc != SQLITE_OK) {
        const int e = db_ ? sqlite3_system_errno(db_) : 0;
        if (e == EMFILE || e == ENFILE)
            return B_TOO_MANY_FILES;
        return statusOf(db_, rc) == B_FILE_NOT_FOUND ? B_IO_ERROR : statusOf(db_, rc);
    }
    // Before any statement: the first read of the schema may meet another
    // process's write or checkpoint.
    sqlite3_busy_timeout(db_, kBusyMs);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_wal_hook(db_, walCommitted, this);
    registerKeyFunction(db_);
    int st = 0;
    retryFor(kBusyMs, 5000, [&] { return (st = readSchema()) != B_FILE_IN_USE; });
    if (st == B_IO_ERROR) {
        const int e = sqlite3_system_errno(db_);
        if (e == EMFILE || e == ENFILE)
            return B_TOO_MANY_FILES;
    }
    return st;
}

int File::readSchema()
{
    int rc = execAll(db_, kOpenPragmas);
    if (rc != SQLITE_OK)
        return statusOf(db_, rc);
    int64_t v = 0;
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v2(db_, "SELECT value FROM meta WHERE name='format'", -1, &s, nullptr);
    if (rc != SQLITE_OK) {
        const int st2 = statusOf(db_, rc);
        sqlite3_finalize(s);
        // no meta table: a SQLite database, but not one of ours
        return st2 == B_IO_ERROR && (rc & 0xff) == SQLITE_ERROR ? B_NOT_A_RECORD_FILE : st2;
    }
    rc = sqlite3_step(s);
    const bool ours =
        rc == SQLITE_ROW && sqlite3_column_type(s, 0) == SQLITE_TEXT &&
        std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), kFormatTag) == 0;
    sqlite3_finalize(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return statusOf(db_, rc);
    if (!ours)
        return B_NOT_A_RECORD_FILE;
    if ((rc = metaInt(db_, "reclen", v)) != SQLITE_OK)
        return rc == SQLITE_NOTFOUND ? B_NOT_A_RECORD_FILE : statusOf(db_, rc);
    recordLength_ = int(v);
    if ((rc = metaInt(db_, "pagesize", v)) != SQLITE_OK)
        return rc == SQLITE_NOTFOUND ? B_NOT_A_RECORD_FILE : statusOf(db_, rc);
    pageSize_ = int(v);
    if ((rc = metaInt(db_, "flags", v)) != SQLITE_OK)
        return rc == SQLITE_NOTFOUND ? B_NOT_A_RECORD_FILE : statusOf(db_, rc);
    fileFlags_ = int(v);
    if (recordLength_ <= 0 || recordLength_ > 0xFFFF)
        return B_NOT_A_RECORD_FILE;
    return loadKeys();
}

namespace {
// A stored key column name: kc<digits>.
bool columnName(const char* c)
{
    if (!c || c[0] != 'k' || c[1] != 'c' || !c[2])
        return false;
    for (const char* p = c + 2; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return std::strlen(c) < 8;
}
}  // namespace

int File::loadKeys()
{
    dropStatements();
    keys_.clear();
    exprs_.clear();
    cols_.clear();
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT keyno, spec, col FROM keys ORDER BY keyno", -1, &s,
                                nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(s);
        return (rc & 0xff) == SQLITE_ERROR ? B_NOT_A_RECORD_FILE : statusOf(db_, rc);
    }
    int expect = 0;
    int status = 0;
    int segments = 0;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        // A stored key is checked as BtrCreateFile checks one: a damaged
        // specification gives 2 here rather than a read past a record.
        KeyDef k;
        const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(s, 1));
        const int n = sqlite3_column_bytes(s, 1);
        const auto* col = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
        if (sqlite3_column_int(s, 0) != expect++ || !p || !keyFromSpec(p, n, k) ||
            int(k.spec().size()) != n || (k.usesAcs() && k.acs.size() != size_t(kAcsSize)) ||
            validateKey(k, recordLength_) != 0 || (col && !columnName(col)) ||
            (!col && !k.supplemental) || (segments += int(k.segs.size())) > 96 || expect > 119) {
            status = B_IO_ERROR;
            break;
        }
        cols_.push_back(col ? col : "");
        exprs_.push_back(col ? cols_.back() : keyExpr(k));
        keys_.push_back(std::move(k));
    }
    if (!status && rc != SQLITE_DONE)
        status = statusOf(db_, rc);
    sqlite3_finalize(s);
    keyStmts_.assign(keys_.size(), std::vector<sqlite3_stmt*>(KQ_COUNT_, nullptr));
    noteKeyBytes();
    return status;
}

int File::runKept(sqlite3_stmt*& slot, const char* sql)
{
    sqlite3_stmt* s = slot ? slot : prepare(slot, sql);
    if (!s)
        return B_IO_ERROR;
    StmtUse use(s);
    const int rc = sqlite3_step(s);
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? 0 : statusOf(db_, rc);
}

sqlite3_stmt* File::prepare(sqlite3_stmt*& slot, const std::string& sql)
{
    if (!slot) {
        if (sqlite3_prepare_v3(db_, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &slot,
                               nullptr) != SQLITE_OK) {
            sqlite3_finalize(slot);
            slot = nullptr;
        }
    }
    return slot;
}

// Inside a process transaction, a file it has not written is read in one
// read transaction: one snapshot for every read to the transaction's end,
// checked whole once (afterRead), with no lock taken or asked per read.
std::vector<File*> readTxFiles;
bool processTxActive = false;

int File::beforeRead()
{
    if (!processTxActive || txId_ || readTx_ || !shm_ || readOnly)
        return 0;
    std::memcpy(readTxHdr_, const_cast<const uint8_t*>(shm_), sizeof readTxHdr_);
    readTxSigned_ = false;
    if (const int st = runKept(readBegin_, "BEGIN DEFERRED"))
        return st;
    readTx_ = true;
    readChecked_ = false;
    readTxFiles.push_back(this);
    return 0;
}

void File::endReadTx()
{
    if (!readTx_)
        return;
    readTx_ = false;
    readChecked_ = false;
    for (size_t i = 0; i < readTxFiles.size(); ++i)
        if (readTxFiles[i] == this) {
            readTxFiles.erase(readTxFiles.begin() + long(i));
            break;
        }
    if (!sqlite3_get_autocommit(db_) && runKept(commit_, "COMMIT"))
        execAll(db_, "ROLLBACK");
}

int File::afterRead()
{
    if (txId_ || !shm_)
        return 0;
    if (readTx_ && readChecked_)
        return 0;
    uint8_t now[sizeof checkedHdr_];
    std::memcpy(now, const_cast<const uint8_t*>(shm_), sizeof now);
    // The first read of a read transaction took its snapshot: the header
    // unchanged across it is the file the transaction sees.
    if (readTx_)
        readTxSigned_ = std::memcmp(now, readTxHdr_, sizeof now) == 0;
    if (std::memcmp(now, checkedHdr_, sizeof now) == 0) {
        readChecked_ = readTx_;
        return 0;
    }
    // Something committed since the last check. While a transaction of
    // another process holds the commit byte, it is between the commits of
    // its files: what was read may be half of it. Wait for its end and read
    // again. Else every commit up to `now` is whole.
    if (!byteHeld(lockFd, F_WRLCK, kCommitByte)) {
        std::memcpy(checkedHdr_, now, sizeof now);
        readChecked_ = readTx_;
        return 0;
    }
    // A read transaction keeps its snapshot: it starts again, on a new one.
    const bool again = readTx_;
    if (again)
        endReadTx();
    if (!retryFor(kTranWaitMs, 500, [&] { return !byteHeld(lockFd, F_WRLCK, kCommitByte); }))
        return B_FILE_IN_USE;
    if (again) {
        const int st = beforeRead();
        if (st)
            return st;
    }
    return 1;
}

namespace {
// The reads of the record table "rec": parameters ?1, ?2, the row limit ?9.
std::string recParam(int n, bool)
{
    return "?" + std::to_string(n);
}
std::string recLimit(int)
{
    return "?9";
}
const ReadSql kRecReads{"rec", recParam, recLimit};
}  // namespace

template <typename Read>
int File::readWhole(Read read)
{
    if (int st = beforeRead())
        return st;
    for (;;) {
        if (const int st = read())
            return st;
        const int a = afterRead();
        if (a != 1)
            return a;
    }
}

static int fetchRow(sqlite3_stmt* s, Row& row, bool& found)
{
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        row.pos = uint32_t(sqlite3_column_int64(s, 0));
        row.ver = sqlite3_column_int64(s, 1);
        const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(s, 2));
        const int n = sqlite3_column_bytes(s, 2);
        if (p)
            row.data.assign(p, p + n);
        else
            row.data.clear();
        found = true;
        return 0;
    }
    found = false;
    return rc == SQLITE_DONE ? 0 : statusOf(sqlite3_db_handle(s), rc);
}

// Adds the rows of a query to `rows`.
static int fetchRows(sqlite3_stmt* s, int limit, RowSet& rows)
{
    rows.items.reserve(rows.items.size() + size_t(limit));
    for (bool first = true;; first = false) {
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE)
            return 0;
        if (rc != SQLITE_ROW)
            return statusOf(sqlite3_db_handle(s), rc);
        const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(s, 2));
        const size_t n = p ? size_t(sqlite3_column_bytes(s, 2)) : 0;
        if (first)
            rows.bytes.reserve(rows.bytes.size() + n * size_t(limit));
        rows.add(uint32_t(sqlite3_column_int64(s, 0)), sqlite3_column_int64(s, 1), p, n);
    }
}

int File::keyQuery(int key, KeyQuery q, const std::string* enc, uint32_t pos, int limit,
                   RowSet& rows, bool append)
{
    if (!append)
        rows.clear();
    const size_t had = rows.items.size();
    // The value of a unique key with a column of its own is one probe of
    // its index, which finds one row at most: no order, no limit to run.
    const bool probe = q == KQ_EQ && hasColumn(key) && !keys_[size_t(key)].duplicates;
    sqlite3_stmt*& slot = keyStmts_[size_t(key)][q];
    if (!slot) {
        const std::string sql =
            probe ? "SELECT pos, ver, data FROM rec WHERE " + exprs_[size_t(key)] + " = ?1"
                  : keyQuerySql(kRecReads, q, exprs_[size_t(key)], true, false);
        if (sql.empty())
            return B_INVALID_OPERATION;
        prepare(slot, sql);
    }
    sqlite3_stmt* s = slot;
    if (!s)
        return B_IO_ERROR;
    const int st = readWhole([&] {
        rows.truncate(had);
        StmtUse use(s, false);
        if (enc)
            sqlite3_bind_blob(s, 1, enc->data(), int(enc->size()), SQLITE_STATIC);
        else
            sqlite3_bind_null(s, 1);
        if (q == KQ_EQ_AFTER || q == KQ_EQ_BEFORE)
            sqlite3_bind_int64(s, 2, pos);
        if (!probe)
            sqlite3_bind_int(s, 9, limit);
        return fetchRows(s, limit, rows);
    });
    return st ? st : rowsFit(rows, had);
}

int File::byPosition(uint32_t pos, Row& row, bool& found)
{
    sqlite3_stmt* s = byPos_ ? byPos_ : prepare(byPos_, byPositionSql(kRecReads));
    if (!s)
        return B_IO_ERROR;
    const int st = readWhole([&] {
        StmtUse use(s, false);
        sqlite3_bind_int64(s, 1, pos);
        return fetchRow(s, row, found);
    });
    return st || !found ? st : rowFits(row.data.size());
}

int File::step(int dir, uint32_t pos, int limit, RowSet& rows)
{
    sqlite3_stmt*& slot = stepStmts_[dir];
    sqlite3_stmt* s = slot ? slot : prepare(slot, stepSql(kRecReads, dir));
    if (!s)
        return B_IO_ERROR;
    const int st = readWhole([&] {
        rows.clear();
        StmtUse use(s);
        if (dir == 1 || dir == 2)
            sqlite3_bind_int64(s, 1, pos);
        sqlite3_bind_int(s, 9, limit);
        return fetchRows(s, limit, rows);
    });
    return st ? st : rowsFit(rows);
}

int File::rowAtRank(int key, int64_t rank, Row& row, bool& found)
{
    found = false;
    if (!validKey(key))
        return B_INVALID_KEY_NUMBER;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, rowAtRankSql(kRecReads, exprs_[size_t(key)]).c_str(), -1, &s,
                           nullptr) != SQLITE_OK)
        return B_IO_ERROR;
    const int st = readWhole([&] {
        sqlite3_reset(s);
        sqlite3_bind_int64(s, 1, rank);
        return fetchRow(s, row, found);
    });
    sqlite3_finalize(s);
    return st || !found ? st : rowFits(row.data.size());
}

int File::rankOf(int key, const std::string& enc, uint32_t pos, int64_t& rank)
{
    if (!validKey(key))
        return B_INVALID_KEY_NUMBER;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, rankOfSql(kRecReads, exprs_[size_t(key)]).c_str(), -1, &s,
                           nullptr) != SQLITE_OK)
        return B_IO_ERROR;
    const int st = readWhole([&] {
        sqlite3_reset(s);
        sqlite3_bind_blob(s, 1, enc.data(), int(enc.size()), SQLITE_STATIC);
        sqlite3_bind_int64(s, 2, pos);
        const int rc = sqlite3_step(s);
        if (rc != SQLITE_ROW)
            return statusOf(db_, rc);
        rank = sqlite3_column_int64(s, 0);
        return 0;
    });
    sqlite3_finalize(s);
    return st;
}

int File::count(int64_t& n)
{
    sqlite3_stmt* s = count_ ? count_ : prepare(count_, countSql(kRecReads));
    if (!s)
        return B_IO_ERROR;
    return readWhole([&] {
        StmtUse use(s);
        const int rc = sqlite3_step(s);
        if (rc != SQLITE_ROW)
            return statusOf(db_, rc);
        n = sqlite3_column_int64(s, 0);
        return 0;
    });
}

void File::noteAfter(uint32_t pos, bool present, int64_t ver, const std::vector<uint8_t>* data)
{
    if (!txId_)
        return;
    const size_t len = present && data ? data->size() : 0;
    size_t floor = spAfter_ >= 0 ? size_t(spAfter_) : 0;
    if (!stepMarks_.empty())
        floor = std::max(floor, stepMarks_.back().first);
    const size_t at = afterAt_.find(pos);
    if (at != PosIndex::kNone && at >= floor) {
        After& a = after_[at];
        if (len > a.len) {
            a.off = afterBytes_.size();
            afterBytes_.resize(a.off + len);
        }
        if (len)
            std::memcpy(afterBytes_.data() + a.off, data->data(), len);
        a.len = len;
        a.present = present;
        a.ver = ver;
        return;
    }
    const size_t off = afterBytes_.size();
    if (len)  // appended as they are: no zeros written first
        afterBytes_.insert(afterBytes_.end(), data->begin(), data->end());
    afterAt_.set(pos, after_.size());
    after_.push_back(After{{pos, ver, off, len}, present});
}

void File::dropAfterTo(size_t items, size_t bytes)
{
    if (after_.size() <= items)
        return;
    after_.resize(items);
    afterBytes_.resize(bytes);
    afterAt_.clear();
    for (size_t i = 0; i < after_.size(); ++i)
        afterAt_.set(after_[i].pos, i);
}

void File::clearAfter()
{
    after_.clear();
    afterBytes_.clear();
    afterAt_.clear();
    spAfter_ = -1;
    spBytes_ = 0;
    before_.clear();
    beforeBytes_.clear();
    stepMarks_.clear();
    loggedTx_ = false;
}

int File::insert(const std::vector<uint8_t>& data, int64_t ver,
                 const std::vector<std::string>& encs, uint32_t& pos)
{
    ++writeSeq_;
    if (!insert_) {
        std::string cols = "ver, data", vals = "?1, ?2";
        for (size_t i = 0; i < cols_.size(); ++i) {
            if (cols_[i].empty())
                continue;
            cols += ", " + cols_[i];
            vals += ", ?" + std::to_string(i + 3);
        }
        prepare(insert_, "INSERT INTO rec(" + cols + ") VALUES(" + vals + ")");
    }
    sqlite3_stmt* s = insert_;
    if (!s)
        return B_IO_ERROR;
    int rc;
    {
        StmtUse use(s, false);
        sqlite3_bind_int64(s, 1, ver);
        sqlite3_bind_blob(s, 2, data.data(), int(data.size()), SQLITE_STATIC);
        for (size_t i = 0; i < cols_.size(); ++i)
            if (!cols_[i].empty())
                sqlite3_bind_blob(s, int(i) + 3, encs[i].data(), int(encs[i].size()),
                                  SQLITE_STATIC);
        rc = sqlite3_step(s);
    }
    if (rc != SQLITE_DONE)
        return statusOf(db_, rc);
    const int64_t p = sqlite3_last_insert_rowid(db_);
    if (p > int64_t(UINT32_MAX)) {  // positions are 32-bit
        sqlite3_stmt* d = nullptr;
        sqlite3_prepare_v2(db_, "DELETE FROM rec WHERE pos=?1", -1, &d, nullptr);
        sqlite3_bind_int64(d, 1, p);
        sqlite3_step(d);
        sqlite3_finalize(d);
        return B_FILE_FULL;
    }
    pos = uint32_t(p);
    noteBefore(pos, false, 0, nullptr);
    noteAfter(pos, true, ver, &data);
    return 0;
}

int File::update(uint32_t pos, int64_t ver, const std::vector<uint8_t>& data,
                 const std::vector<std::string>& encs, const std::vector<bool>& changed,
                 const std::vector<uint8_t>& old)
{
    ++writeSeq_;
    // One statement per set of changed key columns, so that an index whose
    // key value stays is not touched (found by a byte a column); that of
    // most updates, which change no key, is kept at hand.
    const bool keysKept = std::find(changed.begin(), changed.end(), true) == changed.end();
    if (!keysKept || !updateKeysKept_) {
        updateKey_.assign(changed.size(), '\0');
        for (size_t i = 0; i < changed.size(); ++i)
            updateKey_[i] = changed[i] ? '\1' : '\0';
    }
    sqlite3_stmt*& slot = keysKept && updateKeysKept_ ? updateKeysKept_ : updates_[updateKey_];
    if (!slot) {
        std::string sql = "UPDATE rec SET data = ?1, ver = ver + 1";
        for (size_t i = 0; i < cols_.size(); ++i)
            if (!cols_[i].empty() && changed[i])
                sql += ", " + cols_[i] + " = ?" + std::to_string(i + 4);
        prepare(slot, sql + " WHERE pos = ?2 AND ver = ?3");
    }
    if (keysKept && !updateKeysKept_)
        updateKeysKept_ = slot;
    sqlite3_stmt* s = slot;
    if (!s)
        return B_IO_ERROR;
    StmtUse use(s, false);
    sqlite3_bind_blob(s, 1, data.data(), int(data.size()), SQLITE_STATIC);
    sqlite3_bind_int64(s, 2, pos);
    sqlite3_bind_int64(s, 3, ver);
    for (size_t i = 0; i < cols_.size(); ++i)
        if (!cols_[i].empty() && changed[i])
            sqlite3_bind_blob(s, int(i) + 4, encs[i].data(), int(encs[i].size()), SQLITE_STATIC);
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE)
        return statusOf(db_, rc);
    if (sqlite3_changes(db_) != 1)
        return B_CONFLICT;
    noteBefore(pos, true, ver, &old);
    noteAfter(pos, true, ver + 1, &data);
    return 0;
}

int File::remove(uint32_t pos, int64_t ver, const std::vector<uint8_t>& old)
{
    ++writeSeq_;
    sqlite3_stmt* s = prepare(delete_, "DELETE FROM rec WHERE pos = ?1 AND ver = ?2");
    if (!s)
        return B_IO_ERROR;
    StmtUse use(s, false);
    sqlite3_bind_int64(s, 1, pos);
    sqlite3_bind_int64(s, 2, ver);
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE)
        return statusOf(db_, rc);
    if (sqlite3_changes(db_) != 1)
        return B_CONFLICT;
    noteBefore(pos, true, ver, &old);
    noteAfter(pos, false, 0, nullptr);
    return 0;
}

int File::begin()
{
    if (txId_) {  // inside a process transaction: a savepoint
        const int rc = execAll(db_, "SAVEPOINT rm_step");
        if (rc == SQLITE_OK) {
            ++savepoints_;
            stepMarks_.emplace_back(after_.size(), afterBytes_.size());
        }
        return statusOf(db_, rc);
    }
    return runKept(begin_, "BEGIN IMMEDIATE");
}

int File::beginWithin(int ms)
{
    sqlite3_busy_timeout(db_, ms);
    const int st = begin();
    sqlite3_busy_timeout(db_, kBusyMs);
    return st;
}

int File::endStep(int st)
{
    if (!st)
        st = commit();
    if (st)
        rollback();
    return st;
}

int File::commit()
{
    if (txId_) {
        if (savepoints_ <= 0)
            return 0;
        --savepoints_;
        if (!stepMarks_.empty())
            stepMarks_.pop_back();
        return statusOf(db_, execAll(db_, "RELEASE rm_step"));
    }
    return runKept(commit_, "COMMIT");
}

void File::rollback()
{
    ++writeSeq_;
    if (txId_) {
        if (savepoints_ <= 0)
            return;
        --savepoints_;
        execAll(db_, "ROLLBACK TO rm_step; RELEASE rm_step");
        if (!stepMarks_.empty()) {
            dropAfterTo(stepMarks_.back().first, stepMarks_.back().second);
            stepMarks_.pop_back();
        }
        return;
    }
    if (!sqlite3_get_autocommit(db_))
        runKept(rollback_, "ROLLBACK");
}

// ---- process transactions ---------------------------------------------------

namespace {

constexpr const char* kTxTables =
    "CREATE TABLE IF NOT EXISTS rm_tx(txid INTEGER PRIMARY KEY, marker TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS rm_undo(seq INTEGER PRIMARY KEY, txid INTEGER NOT NULL, pos "
    "INTEGER NOT NULL,"
    " ver INTEGER, data BLOB);";

enum class Marker {
    Absent,
    Alive,
    Dead
};

// The state of transaction `txid` by its marker: absent (the marker names
// another transaction or none: it committed, or was put back everywhere),
// held by its living owner, or left by a process that died.
Marker markerState(const std::string& m, int64_t txid)
{
    if (m.empty())
        return Marker::Absent;
    const int fd = ::open(m.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Marker::Absent : Marker::Alive;  // unknown: do not touch
    char b[17] = {};
    const bool named =
        ::pread(fd, b, 16, 0) == 16 && std::strtoull(b, nullptr, 16) == uint64_t(txid);
    const bool held = named && byteHeld(fd, F_WRLCK, 0);
    ::close(fd);  // a marker, not a data file: no lock of SQLite's is on it
    return !named ? Marker::Absent : held ? Marker::Alive : Marker::Dead;
}

// The files a marker names, one a line after the transaction's line, up
// to an empty line.
std::vector<std::string> markerFiles(const std::string& m)
{
    std::vector<std::string> out;
    FILE* f = std::fopen(m.c_str(), "re");
    if (!f)
        return out;
    char line[4200];
    bool first = true;
    while (std::fgets(line, sizeof line, f)) {
        std::string l(line);
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r'))
            l.pop_back();
        if (first) {
            first = false;
            continue;
        }
        if (l.empty())
            break;
        out.push_back(l);
    }
    std::fclose(f);
    return out;
}

}  // namespace

int File::txJoin(int64_t id)
{
    if (readOnly)
        return B_PERMISSION_ERROR;
    if (readTx_)
        endReadTx();  // the write transaction takes a snapshot of its own
    if (const int st = ensureFileId())
        return st;
    const int64_t end = nowMs() + kTranWaitMs;
    for (bool recover = false;; recover = true) {
        int st = 0;
        if (recover) {
            st = recoverDead();  // transactions of dead processes, each in a transaction of its own
            if (st && st != B_FILE_IN_USE)
                return st;
        }
        const int64_t left = end - nowMs();
        if (left <= 0)
            return B_FILE_IN_USE;
        if ((st = beginWithin(int(left))))
            return st;
        // Another process's transaction may still be committing its other
        // files (it wrote this one already): wait for its end.
        if (byteHeld(lockFd, F_WRLCK, kCommitByte)) {
            rollback();
            ::usleep(1000);
            continue;
        }
        // A process that died after its log held a transaction, before
        // every file took it: this file is brought up to date first (here,
        // or by the process already at it). The log goes only once every
        // file it names took it: one that cannot (a full disk, a file that
        // cannot be told) refuses the write with its reason at once.
        if (deadLogs(folder)) {
            rollback();
            st = recoverLogs(folder, nullptr);
            if (st && st != B_FILE_IN_USE)
                return st;
            ::usleep(1000);
            continue;
        }
        int rc = txTables_ ? SQLITE_OK : execAll(db_, kTxTables);
        if (rc == SQLITE_OK)
            txTables_ = true;
        std::vector<Leftover> rows;
        if (rc == SQLITE_OK)
            st = leftovers(rows);
        else
            st = statusOf(db_, rc);
        bool dead = false;
        for (const auto& l : rows) {
            if (st)
                break;
            const bool mine = std::find(doneTx.begin(), doneTx.end(), l.txid) != doneTx.end();
            std::string marker;
            int slot = 0;
            const TxState m = mine ? TxState::Committed : txState(l, marker, slot);
            if (m == TxState::Dead)
                dead = true;
            else if (m == TxState::Unresolvable)
                st = B_RECOVERY_FILE;
            else if (m == TxState::Committed)
                st = dropRows(l.txid);
        }
        if (!st && !dead)
            doneTx.clear();
        if (st || dead) {
            runKept(rollback_, "ROLLBACK");
            if (st)
                return st;
            continue;  // a process died meanwhile: recover first
        }
        txId_ = id;
        savepoints_ = 0;
        clearAfter();
        return 0;
    }
}

int File::leftovers(std::vector<Leftover>& out)
{
    out.clear();
    sqlite3_stmt* s = prepare(leftovers_, "SELECT txid, marker FROM rm_tx");
    if (!s)
        return 0;  // no such table (a file of an older build): nothing left over
    StmtUse use(s);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const auto* m = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        out.push_back({sqlite3_column_int64(s, 0), m ? m : ""});
    }
    return rc == SQLITE_DONE ? 0 : statusOf(db_, rc);
}

int File::dropRows(int64_t txid)
{
    for (int i = 0; i < 2; ++i) {
        sqlite3_stmt* s = prepare(dropRows_[i], i ? "DELETE FROM rm_tx WHERE txid=?1"
                                                  : "DELETE FROM rm_undo WHERE txid=?1");
        if (!s)
            return B_IO_ERROR;
        StmtUse use(s);
        sqlite3_bind_int64(s, 1, txid);
        const int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE)
            return statusOf(db_, rc);
    }
    return 0;
}

int File::txCommit()
{
    if (!txId_)
        return 0;
    if (const int st = runKept(commit_, "COMMIT"))
        return st;  // still in the transaction: the caller rolls back
    if (loggedTx_)
        logged = true;
    txId_ = 0;
    savepoints_ = 0;
    clearAfter();
    ++writeSeq_;
    return 0;
}

void File::noteWholeCommits()
{
    if (shm_)
        std::memcpy(checkedHdr_, const_cast<const uint8_t*>(shm_), sizeof checkedHdr_);
}

// The write-ahead log holds what COMMIT wrote (the connection's own file
// object syncs it: no second descriptor on the file, whose closing would
// drop this process's locks).
int File::syncCommitted()
{
    sqlite3_file* fp = nullptr;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &fp) != SQLITE_OK || !fp ||
        !fp->pMethods)
        return 0;  // no log open: the commit went into the file itself
    return fp->pMethods->xSync(fp, SQLITE_SYNC_NORMAL) == SQLITE_OK ? 0 : B_IO_ERROR;
}

void File::txRollback()
{
    if (loggedTx_)
        seq_ = 0;  // read again at the next logged commit
    txId_ = 0;
    savepoints_ = 0;
    clearAfter();
    ++writeSeq_;
    if (!sqlite3_get_autocommit(db_))
        runKept(rollback_, "ROLLBACK");
}

// A unit's savepoint is this file's own: while it is set, the first write
// of each record notes how the record stood before (as the writer read it:
// the write found it at that version); undoing the unit puts those back. A
// posting run sets and releases one for every sale in each file the sale
// writes: an SQLite savepoint there copied every page the sale touched
// once more and cost a statement at each end, a twentieth of the run.
int File::spSet()
{
    if (!txId_)
        return B_TRANSACTION_ACTIVE;
    if (spAfter_ >= 0)
        return 0;  // set at an earlier write of the unit
    spAfter_ = long(after_.size());
    spBytes_ = afterBytes_.size();
    before_.clear();
    beforeBytes_.clear();
    return 0;
}

void File::noteBefore(uint32_t pos, bool present, int64_t ver, const std::vector<uint8_t>* data)
{
    if (!txId_ || spAfter_ < 0)
        return;
    const size_t at = afterAt_.find(pos);
    if (at != PosIndex::kNone && at >= size_t(spAfter_))
        return;  // written in the unit already
    Before b{pos, present, ver, beforeBytes_.size(), 0};
    if (present && data) {
        b.len = data->size();
        beforeBytes_.insert(beforeBytes_.end(), data->begin(), data->end());
    }
    before_.push_back(b);
}

int File::spRelease()
{
    spAfter_ = -1;
    before_.clear();
    beforeBytes_.clear();
    return 0;
}

int File::spUndo()
{
    if (spAfter_ < 0)
        return 0;
    ++writeSeq_;
    // All in one step, so that a failure leaves the unit as it stands. Every
    // record the unit wrote goes first, then each comes back as it was: a
    // key value the unit moved from one record to another is free again
    // before the record that held it takes it back.
    int rc = execAll(db_, "SAVEPOINT rm_undo");
    sqlite3_stmt* del = nullptr;
    sqlite3_stmt* ins = nullptr;
    for (int pass = 0; pass < 2 && rc == SQLITE_OK; ++pass) {
        for (size_t i = 0; i < before_.size() && rc == SQLITE_OK; ++i) {
            const Before& b = before_[i];
            static const uint8_t empty[1] = {0};
            if (pass == 0) {
                rc = putImage(del, ins, b.pos, 0, nullptr, 0);
            } else if (b.present) {
                rc = putImage(del, ins, b.pos, b.ver, b.len ? beforeBytes_.data() + b.off : empty,
                              b.len);
            }
        }
    }
    sqlite3_finalize(del);
    sqlite3_finalize(ins);
    if (rc != SQLITE_OK) {
        const int st = statusOf(db_, rc);
        execAll(db_, "ROLLBACK TO rm_undo; RELEASE rm_undo");
        return st;
    }
    if ((rc = execAll(db_, "RELEASE rm_undo")) != SQLITE_OK)
        return statusOf(db_, rc);
    dropAfterTo(size_t(spAfter_), spBytes_);
    return spRelease();
}

int File::metaGet(const char* name, int64_t& value, bool& found)
{
    found = false;
    sqlite3_stmt* s = prepare(metaGet_, "SELECT value FROM meta WHERE name=?1");
    if (!s)
        return B_IO_ERROR;
    StmtUse use(s);
    sqlite3_bind_text(s, 1, name, -1, SQLITE_STATIC);
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        value = sqlite3_column_int64(s, 0);
        found = true;
        return 0;
    }
    return rc == SQLITE_DONE ? 0 : statusOf(db_, rc);
}

int File::metaPut(const char* name, int64_t value)
{
    sqlite3_stmt* s = prepare(metaPut_, "INSERT OR REPLACE INTO meta(name, value) VALUES(?1, ?2)");
    if (!s)
        return B_IO_ERROR;
    StmtUse use(s);
    sqlite3_bind_text(s, 1, name, -1, SQLITE_STATIC);
    sqlite3_bind_int64(s, 2, value);
    const int rc = sqlite3_step(s);
    return rc == SQLITE_DONE ? 0 : statusOf(db_, rc);
}

bool File::loggedSlot(int& slot, int64_t& run)
{
    slot = -1;
    run = 0;
    int64_t v = -1;
    bool found = false;
    if (metaGet("txlog", v, found))
        return false;
    if (found)
        slot = int(v);
    if (slot < 0)
        return true;
    found = false;
    if (metaGet("txrun", v, found))
        return false;
    if (found)
        run = v;
    return true;
}

bool File::loggedSeq(int64_t& id, int64_t& seq)
{
    id = seq = 0;
    bool found = false;
    return metaGet("txfile", id, found) == 0 && metaGet("txseq", seq, found) == 0;
}

int File::txLogPart(LogWriter& w, const std::string& name, int slot, int64_t run)
{
    if (!txId_)
        return 0;
    int64_t seq = 0;
    bool found = false;
    int st = metaGet("txseq", seq, found);
    if (!st) {
        // the rows in one statement: it runs once per file of every commit
        sqlite3_stmt* s = prepare(logMark_,
                                  "INSERT OR REPLACE INTO meta(name, value) "
                                  "VALUES('txseq', ?1), ('txlog', ?2), ('txrun', ?3)");
        if (!s)
            return B_IO_ERROR;
        StmtUse use(s, false);
        sqlite3_bind_int64(s, 1, seq + 1);
        sqlite3_bind_int64(s, 2, slot);
        sqlite3_bind_int64(s, 3, run);
        const int rc = sqlite3_step(s);
        st = rc == SQLITE_DONE ? 0 : statusOf(db_, rc);
    }
    if (st)
        return st;
    loggedTx_ = true;
    slotNamed_ = true;
    w.beginFile(name, fileId_, seq + 1);
    for (size_t i = 0; i < after_.size(); ++i) {
        const After& a = after_[i];
        if (afterAt_.find(a.pos) == i)
            w.op(a.pos, a.present, a.ver, afterBytes_.data() + a.off, a.len);
    }
    w.endFile();
    return 0;
}

namespace {

int64_t drawFileId()
{
    std::random_device rd;
    int64_t id = 0;
    while (id == 0)
        id = int64_t((uint64_t(rd()) << 32 | rd()) >> 1);
    return id;
}

}  // namespace

int File::ensureFileId()
{
    if (fileId_)
        return 0;
    int64_t id = 0;
    bool found = false;
    int st = metaGet("txfile", id, found);
    if (!st && (!found || id == 0)) {
        // a file of an older build: its id is on the disk before any log
        // names it
        if ((st = begin()))
            return st;
        st = metaGet("txfile", id, found);
        if (!st && (!found || id == 0))
            st = metaPut("txfile", id = drawFileId());
        if (!(st = endStep(st)))
            st = syncCommitted();
    }
    if (!st)
        fileId_ = uint64_t(id);
    return st;
}

int File::setFileId(int64_t id)
{
    if (readOnly || txId_ || id == 0)
        return B_FILE_IN_USE;
    int st = begin();
    if (st)
        return st;
    st = metaPut("txfile", id);
    if (!st) {
        // each record's version, drawn at its insert, from the id and its
        // position: distinct per record, the same wherever the file is made
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db_, "UPDATE rec SET ver = ?1 + pos", -1, &s, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_int64(s, 1, (id >> 2) & ~int64_t(0xFFFFFFFF));
            rc = sqlite3_step(s);
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE && rc != SQLITE_OK)
            st = statusOf(db_, rc);
    }
    if (!(st = endStep(st)))
        st = syncCommitted();
    if (!st) {
        // Where a record's drawn version took fewer bytes than the one
        // given here, the update moved its row within the page; the file is
        // written out again from its rows alone, so that its bytes follow
        // from what it holds, not from the versions its inserts drew.
        dropStatements();
        const int rc = sqlite3_exec(db_, "VACUUM", nullptr, nullptr, nullptr);
        st = rc == SQLITE_OK ? syncCommitted() : statusOf(db_, rc);
    }
    if (!st)
        fileId_ = uint64_t(id);
    return st;
}

int File::unlogSlot()
{
    if (readOnly || txId_)
        return B_FILE_IN_USE;
    if (readTx_)
        endReadTx();
    const int st = begin();
    sqlite3_busy_timeout(db_, kBusyMs);
    if (st)
        return st;
    ++writeSeq_;
    const int done = endStep(metaPut("txlog", -1));
    if (!done)
        slotNamed_ = false;
    return done;
}

// At the close the commits go into the file itself, as SQLite would fold
// them in anyway when its last connection closes: a checkpoint that syncs
// the write-ahead log and then the file costs two syncs, where a sync of
// the log followed by the close's own checkpoint costs three. When a
// reader elsewhere keeps part of the log from the file, the log is synced.
void File::settleClosing()
{
    closingUnlog();
    int frames = -1, done = -1;
    const int rc =
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &done);
    if ((rc == SQLITE_OK && frames >= 0 && done == frames) || syncCommitted() == 0)
        logged = false;
}

void File::closingUnlog()
{
    if (slotNamed_ && !txId_ && !readOnly) {
        sqlite3_busy_timeout(db_, 500);
        unlogSlot();
    }
}

// Files closed together (a posting run's two dozen at its end) close at
// once: what a close asks of the disk -- the checkpoint of a file written
// (its log synced, its pages written, the file synced) and SQLite's own
// close (the -wal and -shm files removed) -- is SQLite's work on the file's
// own connection alone, so each file's runs on a thread of its own and
// their syncs and removals overlap (a posting run's files closed one after
// another took 0.26-0.45 s on a busy disk, at once 0.13-0.17 s). All else
// -- the slot's mark cleared, the statements finalized, whether the path
// still names the file -- is done on the caller's thread before; the other
// threads touch nothing of this manager's state, and no connection is used
// by two threads at a time (the caller waits for every close to end). Each
// file is whole and synced when this returns, as after its destructor;
// what is left of the File (its lock descriptors) goes with it. A file with
// left-over rows of an older build to drop closes alone. What SQLite
// allocates on the other threads comes from the C library
// (configureSqlite).
void File::closeTogether(const std::vector<File*>& files,
                         const std::function<void(size_t closed, size_t total)>& watch)
{
    struct Closing {
        File* file;
        bool fold, replaced;
    };
    std::vector<Closing> closing;
    for (File* f : files) {
        if (!f || !f->db_ || !f->doneTx.empty())
            continue;
        if (f->readTx_)
            f->endReadTx();
        const bool fold = f->logged;
        if (fold)
            f->closingUnlog();
        f->dropStatements();
        for (sqlite3_stmt** st : {&f->begin_, &f->commit_, &f->rollback_}) {
            sqlite3_finalize(*st);
            *st = nullptr;
        }
        struct stat now {};
        const bool replaced =
            ::stat(f->path_.c_str(), &now) != 0 || now.st_dev != f->dev || now.st_ino != f->ino;
        closing.push_back({f, fold, replaced});
    }
    const auto closeOne = [&closing](size_t i) {
        const Closing& k = closing[i];
        sqlite3* db = k.file->db_;
        if (k.fold) {
            int frames = -1, done = -1;
            const int rc =
                sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &done);
            if (rc != SQLITE_OK || frames < 0 || done != frames)
                k.file->syncCommitted();
        }
        // (see the destructor)
        if (k.replaced)
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        sqlite3_close(db);
    };
    std::atomic<size_t> next{0};
    size_t closed = 0;  // under `mutex`
    std::mutex mutex;
    std::condition_variable anotherClosed;
    const auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < closing.size();) {
            closeOne(i);
            {
                const std::lock_guard<std::mutex> held(mutex);
                ++closed;
            }
            anotherClosed.notify_one();
        }
    };
    // a few threads share the files out; when none can be had, this one
    // closes every file itself
    constexpr size_t kThreads = 8;
    // With someone watching, this thread tells them how it goes while the
    // helpers close the files (or, when no helper can be had, after each
    // file it closes itself).
    std::vector<std::thread> helpers;
    for (size_t i = watch ? 0 : 1; i < std::min(closing.size(), kThreads); ++i) {
        try {
            helpers.emplace_back(work);
        } catch (...) {
            break;
        }
    }
    if (!watch) {
        work();
    } else if (helpers.empty()) {
        watch(0, closing.size());
        for (size_t i = 0; i < closing.size(); ++i) {
            closeOne(i);
            watch(i + 1, closing.size());
        }
    } else {
        constexpr auto kWatchEvery = std::chrono::milliseconds(200);
        watch(0, closing.size());
        std::unique_lock<std::mutex> held(mutex);
        for (size_t told = 0; told < closing.size();) {
            anotherClosed.wait_for(held, kWatchEvery, [&] { return closed != told; });
            told = closed;
            held.unlock();
            watch(told, closing.size());
            held.lock();
        }
    }
    for (std::thread& t : helpers)
        t.join();
    for (const Closing& k : closing) {
        k.file->db_ = nullptr;
        k.file->shm_ = nullptr;
        k.file->logged = false;
    }
}

int File::settle()
{
    if (!logged || !db_)
        return 0;
    if (slotNamed_ && !txId_ && !readOnly) {
        // noted after a short wait: a file that stays busy elsewhere is
        // only synced
        sqlite3_busy_timeout(db_, 500);
        unlogSlot();
    }
    const int st = syncCommitted();
    if (!st)
        logged = false;
    return st;
}

int File::putImage(sqlite3_stmt*& del, sqlite3_stmt*& ins, int64_t pos, int64_t ver,
                   const uint8_t* data, size_t len)
{
    int rc = SQLITE_OK;
    if (!del)
        rc = sqlite3_prepare_v2(db_, "DELETE FROM rec WHERE pos=?1", -1, &del, nullptr);
    if (rc == SQLITE_OK && !ins) {
        std::string cols = "pos, ver, data", vals = "?1, ?2, ?3";
        for (size_t i = 0; i < cols_.size(); ++i) {
            if (cols_[i].empty())
                continue;
            cols += ", " + cols_[i];
            vals += ", ?" + std::to_string(i + 4);
        }
        rc = sqlite3_prepare_v2(db_, ("INSERT INTO rec(" + cols + ") VALUES(" + vals + ")").c_str(),
                                -1, &ins, nullptr);
    }
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_bind_int64(del, 1, pos);
    rc = sqlite3_step(del);
    sqlite3_reset(del);
    if (rc != SQLITE_DONE || !data)
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    sqlite3_bind_int64(ins, 1, pos);
    sqlite3_bind_int64(ins, 2, ver);
    sqlite3_bind_blob(ins, 3, data, int(len), SQLITE_TRANSIENT);
    std::vector<std::string> encs(cols_.size());
    for (size_t i = 0; i < cols_.size(); ++i) {
        if (cols_[i].empty())
            continue;
        encs[i] = encodeRecordKey(keys_[i], data, len);
        sqlite3_bind_blob(ins, int(i) + 4, encs[i].data(), int(encs[i].size()), SQLITE_STATIC);
    }
    rc = sqlite3_step(ins);
    sqlite3_reset(ins);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int File::redo(std::vector<RedoPart> parts)
{
    if (readOnly)
        return B_PERMISSION_ERROR;
    std::stable_sort(parts.begin(), parts.end(), [](const RedoPart& a, const RedoPart& b) {
        return a.part->seq < b.part->seq;
    });
    const bool inTx = txId_ != 0;
    if (readTx_)
        endReadTx();
    int st = inTx ? 0 : begin();
    if (st)
        return st;
    int64_t id = 0, seq = 0;
    bool found = false;
    st = metaGet("txfile", id, found);
    if (!st)
        st = metaGet("txseq", seq, found);
    const int64_t from = seq;
    sqlite3_stmt* del = nullptr;
    sqlite3_stmt* ins = nullptr;
    for (const RedoPart& p : parts) {
        if (st)
            break;
        if (p.part->fileId != uint64_t(id) || p.part->seq <= seq || p.committed == 0)
            continue;
        if (p.part->seq != seq + 1 || p.committed < 0) {
            st = B_RECOVERY_FILE;
            break;
        }
        if (inTx) {
            st = B_FILE_IN_USE;  // its own transaction here holds it: brought up to date later
            break;
        }
        int rc = SQLITE_OK;
        for (size_t k = 0; rc == SQLITE_OK && k < p.part->ops.size(); ++k) {
            const LogOp& op = p.part->ops[k];
            static const uint8_t empty[1] = {0};
            rc = putImage(del, ins, op.pos, op.ver,
                          op.present ? (op.data ? op.data : empty) : nullptr, op.len);
        }
        if (rc != SQLITE_OK)
            st = statusOf(db_, rc);
        else
            seq = p.part->seq;
    }
    sqlite3_finalize(del);
    sqlite3_finalize(ins);
    if (inTx)
        return st ? st : syncCommitted();
    ++writeSeq_;
    if (!st && seq != from)
        st = metaPut("txseq", seq);
    if (!st)
        st = metaPut("txlog", -1);
    if ((st = endStep(st)))
        return st;
    logged = false;
    return syncCommitted();
}

int File::undo(int64_t id)
{
    if (txId_ || readOnly)
        return B_FILE_IN_USE;
    if (readTx_)
        endReadTx();
    int st = begin();
    if (st)
        return st;
    ++writeSeq_;
    sqlite3_stmt* q = nullptr;
    int rc = sqlite3_prepare_v2(
        db_, "SELECT pos, ver, data FROM rm_undo WHERE txid=?1 ORDER BY seq DESC", -1, &q, nullptr);
    sqlite3_stmt* del = nullptr;
    sqlite3_stmt* ins = nullptr;
    if (rc == SQLITE_OK) {
        sqlite3_bind_int64(q, 1, id);
        while (rc == SQLITE_OK && (rc = sqlite3_step(q)) == SQLITE_ROW) {
            static const uint8_t empty[1] = {0};
            const auto* blob = static_cast<const uint8_t*>(sqlite3_column_blob(q, 2));
            const bool present = sqlite3_column_type(q, 2) != SQLITE_NULL;
            rc = putImage(del, ins, sqlite3_column_int64(q, 0), sqlite3_column_int64(q, 1),
                          present ? (blob ? blob : empty) : nullptr,
                          size_t(sqlite3_column_bytes(q, 2)));
        }
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    sqlite3_finalize(q);
    sqlite3_finalize(del);
    sqlite3_finalize(ins);
    return endStep(rc == SQLITE_OK ? dropRows(id) : statusOf(db_, rc));
}

TxState File::txState(const Leftover& l, std::string& marker, int& slot)
{
    if (!l.marker.empty() && l.marker[0] == '/') {
        // a marker of the older form: a file of its own, named by its whole
        // path, that was removed once its process ended
        marker = l.marker;
        slot = -1;
        switch (markerState(l.marker, l.txid)) {
            case Marker::Absent:
                return TxState::Committed;
            case Marker::Alive:
                return TxState::Running;
            default:
                return TxState::Dead;
        }
    }
    if (!parseMarkerRef(folder, l.marker, marker, slot))
        return TxState::Unresolvable;
    return markerTxState(marker, slot, l.txid);
}

void File::dropLeftovers(const std::vector<int64_t>& txids)
{
    if (readOnly || txId_ || txids.empty())
        return;
    if (readTx_)
        endReadTx();
    int st = beginWithin(0);
    if (st)
        return;
    for (size_t i = 0; !st && i < txids.size(); ++i)
        st = dropRows(txids[i]);
    endStep(st);
    ++writeSeq_;
}

namespace {

// Opens a file named by a marker or by the log `log` to put a
// transaction back or bring one in (the file as this process has it open,
// or a connection of its own), or null when it is not there. A name that
// is no plain file of the folder (a link, a file of a second name) is
// refused, never followed: 14.
int markedFile(const std::string& path, const File* self, std::shared_ptr<File>& out, bool& isSelf,
               const std::string& log = {})
{
    out = nullptr;
    isSelf = false;
    struct stat ps {};
    if (::lstat(path.c_str(), &ps) != 0)
        return 0;  // gone: nothing to put back
    // (a second name is looked at under the open lock, but a file open
    // here is held by this process: no repair keeps it under another)
    const bool here = (self && ps.st_dev == self->dev && ps.st_ino == self->ino) ||
                      (openHere && (out = openHere(ps.st_dev, ps.st_ino)) != nullptr);
    if (const char* why = notPlainFile(path, ps, here)) {
        out = nullptr;
        return refuseDataFile(path, why, log);
    }
    if (here) {
        isSelf = !out;
        return 0;
    }
    return File::open(path, out, false, log);
}

}  // namespace

int recoverSlot(const std::string& marker, int fd, int slot, int64_t txid, File* self,
                bool* cleared)
{
    if (cleared)
        *cleared = false;
    const bool own = fd < 0;
    if (own) {
        const int opened = openControl(marker, O_RDWR, fd);
        if (opened)
            return opened == B_FILE_NOT_FOUND || opened == B_RECOVERY_FILE ? B_RECOVERY_FILE
                                                                           : opened;
        // Another process may be at the same work: wait for it.
        int e = 0;
        retryFor(kTranWaitMs, 1000, [&] {
            e = lockByte(fd, F_WRLCK, slotOffset(slot));
            return e != EAGAIN && e != EACCES;
        });
        if (e) {
            ::close(fd);
            return B_FILE_IN_USE;
        }
    }
    Slot text;
    int st = readSlot(fd, slot, text);
    int selfSt = 0;
    if (!st && text.txid == txid) {
        // Every file it names, this one first: a file that cannot be put
        // back now keeps the slot naming the transaction.
        if (self) {
            selfSt = self->undo(txid);
            if (!selfSt)
                selfSt = self->syncCommitted();
            st = selfSt;
        }
        const std::string dir = folderOf(marker);
        for (const std::string& rel : text.files) {
            std::shared_ptr<File> other;
            bool isSelf = false;
            int one = markedFile(joinPath(dir, rel), self, other, isSelf);
            if (!one && other) {
                one = other->undo(txid);
                if (!one)
                    one = other->syncCommitted();
            }
            if (one && !st)
                st = one;
        }
        if (!st)
            st = clearSlot(fd, slot);
    }
    if (cleared)
        *cleared = !st || text.txid != txid;
    if (own)
        ::close(fd);  // the slot's lock goes with it
    return self ? selfSt : st;
}

int File::recoverDead()
{
    if (readOnly || txId_)
        return 0;
    std::vector<Leftover> rows;
    int st = leftovers(rows);
    if (st)
        return st;
    std::vector<int64_t> committed;
    for (const auto& l : rows) {
        if (std::find(doneTx.begin(), doneTx.end(), l.txid) != doneTx.end()) {
            committed.push_back(l.txid);
            continue;
        }
        std::string marker;
        int slot = 0;
        const TxState m = txState(l, marker, slot);
        int one = 0;
        if (m == TxState::Committed)
            committed.push_back(l.txid);
        else if (m == TxState::Unresolvable)
            one = B_RECOVERY_FILE;
        else if (m == TxState::Dead && slot >= 0)
            one = recoverSlot(marker, -1, slot, l.txid, this);
        else if (m == TxState::Dead)
            one = recoverOlderMarker(l);
        if (one && !st)
            st = one;  // this file stays as it is: not opened
    }
    dropLeftovers(committed);
    return st;
}

// A transaction whose marker is of the older form: every file the marker
// names is put back (this one first), then the marker is removed.
int File::recoverOlderMarker(const Leftover& l)
{
    const int self = undo(l.txid);
    if (self)
        return self;
    bool all = true;
    for (const std::string& p : markerFiles(l.marker)) {
        std::shared_ptr<File> other;
        bool isSelf = false;
        int s2 = markedFile(p, this, other, isSelf);
        if (!s2 && other)
            s2 = other->undo(l.txid);
        if (s2)
            all = false;
    }
    // Another file that cannot be put back now (busy) keeps the marker:
    // its next open or transaction does it.
    if (all)
        ::unlink(l.marker.c_str());
    return 0;
}

namespace {

// The slots of `folder` that may have a log: those of its marker file, or,
// without a marker file, every log there.
std::vector<int> slotsWithLogs(const std::string& folder)
{
    std::vector<int> out;
    struct stat st {};
    if (::stat((folder + "/" + kMarkerName).c_str(), &st) == 0) {
        const int n = int((st.st_size + kSlotSize - 1) / kSlotSize);
        for (int slot = 0; slot < n && slot < kMaxSlots; ++slot)
            out.push_back(slot);
        return out;
    }
    DIR* d = ::opendir(folder.c_str());
    if (!d)
        return out;
    const size_t plen = std::strlen(kLogPrefix);
    while (dirent* e = ::readdir(d)) {
        if (std::strncmp(e->d_name, kLogPrefix, plen) != 0)
            continue;
        char* end = nullptr;
        const long slot = std::strtol(e->d_name + plen, &end, 10);
        if (end && *end == '\0' && slot >= 0 && slot < kMaxSlots)
            out.push_back(int(slot));
    }
    ::closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

// The log of a slot when it holds records and no process holds it (its
// owner locks its first byte for its life; a process bringing it in locks
// that byte and the next one for that work): 0 and the log's descriptor,
// with both locks taken when `take`; 0 and -1 when there is none. A log
// being brought in by another process is waited for (its files are not up
// to date before its end). Without `take`, such a log counts too. A name
// there that is no plain file of the folder gives 14 (problem()); a dead
// log holding records that this process may not write gives 14 and the
// line saying that a writable open must bring it in first.
int deadLog(const std::string& folder, int slot, bool take, int& out)
{
    out = -1;
    const std::string path = logPath(folder, slot);
    const int64_t end = nowMs() + kTranWaitMs;
    for (;;) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            return 0;
        if (S_ISREG(st.st_mode) && st.st_nlink == 1 && !logHoldsRecords(st.st_size))
            return 0;
        int fd = -1;
        int status = openControl(path, O_RDWR, fd);
        const bool writable = status == 0;
        if (status == B_PERMISSION_ERROR)
            status = openControl(path, O_RDONLY, fd);
        if (status == B_FILE_NOT_FOUND)
            return 0;
        if (status)
            return status;
        // a log carries no lock of SQLite's: closing its descriptor is harmless
        struct stat now {};
        if (::fstat(fd, &now) != 0 || !logHoldsRecords(now.st_size)) {
            ::close(fd);
            return 0;
        }
        // byte 0 alone is its living owner's; a process bringing it in
        // takes both bytes in one call. Byte 0 is looked at first: byte 1
        // taken after that is seen, and so never taken for the owner's.
        const bool held = byteHeld(fd, F_WRLCK, 0);
        if (byteHeld(fd, F_WRLCK, 1)) {
            // another process brings it in: waited for
            ::close(fd);
            if (!take)
                return out = -2, 0;
            if (nowMs() >= end)
                return B_FILE_IN_USE;
            ::usleep(2000);
            continue;
        }
        if (held) {
            ::close(fd);  // its living owner's (or brought in since)
            return 0;
        }
        if (!writable) {
            ::close(fd);
            noteProblem(
                "the transaction log " + path +
                    " holds transactions that its files may lack, and this open cannot "
                    "bring them in (a read-only folder or user): open the company once where "
                    "it can be written, so that the log is brought in first",
                path);
            return B_RECOVERY_FILE;
        }
        if (!take)
            return out = fd, 0;
        // both bytes in one call: another process never sees byte 0 taken
        // without byte 1 and takes the log for its living owner's
        if (lockBytes(fd, F_WRLCK, 0, 2) == 0)
            return out = fd, 0;
        ::close(fd);  // taken meanwhile: looked at again
        if (nowMs() >= end)
            return B_FILE_IN_USE;
        ::usleep(1000);
    }
}

// Folders being brought up to date here (a transaction over two folders
// leads from each to the other).
std::vector<std::string>& recovering()
{
    static auto* r = new std::vector<std::string>;
    return *r;
}

}  // namespace

bool deadLogs(const std::string& folder)
{
    // Asked at every first write of a transaction: a posting batch asks it
    // of each file it writes, and the log a process holds itself (locked
    // for its life, so nobody else brings it in) needs no look.
    const int own = slotHere ? slotHere(folder) : -1;
    for (int slot : slotsWithLogs(folder)) {
        if (slot == own)
            continue;
        int fd = -1;
        if (deadLog(folder, slot, false, fd) != 0)
            return true;  // refused: bringing the logs in tells why
        if (fd >= 0)
            ::close(fd);
        if (fd != -1)
            return true;
    }
    return false;
}

namespace {

// The data files of `folder` besides those named in `named`: each file of
// the folder that begins as a database does (a log cut inside a record
// may have named any of them).
std::vector<std::string> otherDataFiles(const std::string& folder,
                                        const std::set<std::string>& named)
{
    std::vector<std::string> out;
    DIR* d = ::opendir(folder.c_str());
    if (!d)
        return out;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name[0] == '.' || named.count(name))
            continue;
        const std::string path = joinPath(folder, name);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || notPlainFile(path, st, true) || st.st_size < 512)
            continue;
        if (openHere && openHere(st.st_dev, st.st_ino)) {
            out.push_back(name);  // open here: never a descriptor closed under it
            continue;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        char head[16] = {};
        const bool db = ::pread(fd, head, sizeof head, 0) == ssize_t(sizeof head) &&
                        std::memcmp(head, "SQLite format 3", 16) == 0;
        ::close(fd);  // read before any connection of this process is on it
        if (db)
            out.push_back(name);
    }
    ::closedir(d);
    return out;
}

}  // namespace

int recoverLogs(const std::string& folder, File* self)
{
    auto& busy = recovering();
    if (std::find(busy.begin(), busy.end(), folder) != busy.end())
        return 0;
    // (a log held is its living owner's; one another process brings in is
    // waited for)
    std::vector<int> taken, fds;
    int st = 0;
    for (int slot : slotsWithLogs(folder)) {
        int fd = -1;
        const int one = deadLog(folder, slot, true, fd);
        if (one && !st)
            st = one;
        if (fd >= 0) {
            taken.push_back(slot);
            fds.push_back(fd);
        }
    }
    const auto letGo = [&] {
        for (int fd : fds)
            ::close(fd);  // and its lock with it
    };
    if (st || taken.empty()) {
        letGo();
        return st;
    }
    busy.push_back(folder);
    // Each file's parts, with whether their transaction committed: a
    // transaction over several folders did when the log of every other
    // folder holds it too (each was synced before any file committed);
    // when one of those logs cannot be found, that cannot be told. The logs
    // are read a record at a time: a part is kept by where it lies, and
    // read again when its file takes it.
    struct Where {
        int64_t seq;
        size_t log;
        off_t at;
        uint32_t len;
        size_t part;  // of the record's files
        int committed;
        uint64_t fileId;
    };
    std::vector<std::vector<off_t>> recordsAt(taken.size());  // each log's whole records
    std::map<std::string, std::vector<Where>> byFile;
    std::vector<std::string> others;
    std::string strayed;     // the damage line of a record whose other folder is not its own
    std::string strayedLog;  // (of this log)
    // what each other log holds, read once
    std::map<std::string, std::map<int64_t, std::vector<LogOther>>> held;
    std::vector<LogScan> logs(taken.size());
    for (size_t i = 0; !st && i < taken.size(); ++i)
        st = scanLog(
            fds[i], logPath(folder, taken[i]), logs[i],
            [&](const LogRecord& r, off_t at, uint32_t len) {
                int committed = 1;
                for (const LogOther& o : r.others) {
                    const std::string dir = joinPath(folder, o.folder);
                    const std::string other = logPath(dir, o.slot);
                    // A log of another run there (made again after the
                    // one that took the transaction was lost) tells
                    // nothing of it, unless it stands for it (that
                    // folder noted it done).
                    LogRun run;
                    const LogKind kind = readLogRun(other, run);
                    const bool otherRun =
                        o.run > 0 && (kind == LogKind::Older ||
                                      (kind == LogKind::Run && (run.run >> 32) != (o.run >> 32)));
                    // The other folder is this transaction's only where
                    // its log holds the transaction naming this folder
                    // and slot back (and the folder is reached by its
                    // own name): only then are its logs brought in from
                    // here. A record of it there that names another
                    // folder is damage.
                    const auto* there = [&]() -> const std::vector<LogOther>* {
                        if (kind != LogKind::Run && kind != LogKind::Older)
                            return nullptr;
                        auto h = held.find(other);
                        if (h == held.end())
                            h = held.emplace(other, logTransactions(other)).first;
                        const auto t = h->second.find(r.txid);
                        return t == h->second.end() ? nullptr : &t->second;
                    }();
                    bool namesBack = false;
                    if (there)
                        for (const LogOther& back : *there)
                            namesBack = namesBack || (back.slot == taken[i] &&
                                                      joinPath(dir, back.folder) == folder);
                    char resolved[PATH_MAX];
                    if (namesBack && (!::realpath(dir.c_str(), resolved) || dir != resolved))
                        namesBack = false;
                    if (there && !namesBack && strayed.empty() &&
                        !(strayedLog = logPath(folder, taken[i])).empty())
                        strayed = damageLine(logPath(folder, taken[i]),
                                             "a record naming another folder, " + dir +
                                                 ", whose log does not name it back, "
                                                 "at offset " +
                                                 std::to_string(at));
                    if (kind == LogKind::Missing || kind == LogKind::Unreadable ||
                        kind == LogKind::Damaged ||
                        (otherRun && !(kind == LogKind::Run && logStandsFor(run, o.run))))
                        committed = -1;
                    else if (committed == 1 && !otherRun && !there)
                        committed = 0;
                    if (namesBack && std::find(others.begin(), others.end(), dir) == others.end())
                        others.push_back(dir);
                }
                for (size_t k = 0; k < r.files.size(); ++k)
                    byFile[r.files[k].file].push_back(
                        Where{r.files[k].seq, i, at, len, k, committed, r.files[k].fileId});
                recordsAt[i].push_back(at);
            });
    if (!st && !strayed.empty()) {
        noteProblem(strayed, strayedLog);
        st = B_RECOVERY_FILE;
    }
    // A log that another user of the folder's group made (trusted for that
    // group alone) is brought into a file only where that user could have
    // written the file itself: one of that user or writable by its group,
    // or any file of a folder that is not sticky (there a member may
    // replace any file). In a sticky folder, a file the group may not
    // write takes nothing from it.
    struct stat dir {};
    if (!st && ::stat(folder.c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX))
        for (size_t i = 0; !st && i < taken.size(); ++i) {
            struct stat log {};
            if (::fstat(fds[i], &log) != 0 || log.st_uid == ::geteuid() || log.st_uid == 0 ||
                log.st_uid == dir.st_uid)
                continue;
            for (const auto& [name, parts] : byFile) {
                if (std::none_of(parts.begin(), parts.end(),
                                 [&](const Where& w) { return w.log == i; }))
                    continue;
                struct stat f {};
                if (::lstat(joinPath(folder, name).c_str(), &f) != 0 || f.st_uid == log.st_uid ||
                    (f.st_gid == log.st_gid && (f.st_mode & S_IWGRP)))
                    continue;
                noteProblem(
                    "the transaction log " + logPath(folder, taken[i]) +
                        " is another user's of the folder's group, which may not write " + name +
                        " in this folder (sticky: only a file's owner may replace it): "
                        "it was left as it is and no file was changed; let the group write " +
                        name + ", or move the log away, and try again",
                    logPath(folder, taken[i]));
                st = B_RECOVERY_FILE;
                break;
            }
        }
    // Every file first looked at, before any takes a record: one marked
    // with a transaction past what its log holds of its run took what the
    // log lost (damage, the log kept as it is). After a torn tail every
    // data file of the folder is looked at: the lost record named them.
    struct Target {
        std::string name;
        std::shared_ptr<File> file;
        bool isSelf = false;
    };
    std::vector<Target> targets;
    std::set<std::string> named;
    for (const auto& [name, parts] : byFile) {
        targets.push_back(Target{name, nullptr, false});
        named.insert(name);
    }
    if (!st && std::any_of(logs.begin(), logs.end(), [](const LogScan& l) { return l.torn; }))
        for (const std::string& name : otherDataFiles(folder, named))
            targets.push_back(Target{name, nullptr, false});
    // A log of an older build (its records carry no count): a file with a
    // record in the log and a later commit through its slot (of the log's
    // run) took one the log lost. When its last record was cut, a file
    // marked with a count of its run past its last whole record did too:
    // the records of a run go up one count a record, so a file whose last
    // logged commit a whole record holds tells that record's count
    // (`lastCount`, of the log's last whole record).
    std::vector<int64_t> lastCount(taken.size(), -1);
    struct Counted {
        std::string name;
        size_t log;
        int64_t count;
    };
    std::vector<Counted> counted;
    const auto lost = [&](size_t i, const std::string& name) {
        noteProblem(
            damageLine(logPath(folder, taken[i]), name + " holds a transaction that the log lost"),
            logPath(folder, taken[i]));
        return B_RECOVERY_FILE;
    };
    for (Target& t : targets) {
        if (st)
            break;
        const auto parts = byFile.find(t.name);
        const std::string namedBy = parts == byFile.end()
                                        ? std::string()
                                        : logPath(folder, taken[parts->second.front().log]);
        int one = markedFile(joinPath(folder, t.name), self, t.file, t.isSelf, namedBy);
        if (one == B_NOT_A_RECORD_FILE)
            one = 0;  // no data file there now: it takes nothing
        if (one) {
            st = one;  // the log is kept for the next try
            break;
        }
        File* f = t.isSelf ? self : t.file.get();
        int slot = -1;
        int64_t mark = 0;
        if (!f || !f->loggedSlot(slot, mark))
            continue;
        for (size_t i = 0; !st && i < taken.size(); ++i) {
            if (slot != taken[i])
                continue;
            if (logLost(logs[i], mark)) {
                st = lost(i, t.name);
                continue;
            }
            int64_t id = 0, seq = 0;
            if (!logs[i].uncounted || !logs[i].headed || mark <= 0 ||
                (mark >> 32) != (logs[i].run.run >> 32) || !f->loggedSeq(id, seq))
                continue;
            int64_t most = -1;
            if (parts != byFile.end())
                for (const Where& w : parts->second) {
                    if (w.log != i || w.fileId != uint64_t(id))
                        continue;
                    most = std::max(most, w.seq);
                    if (w.seq != seq)
                        continue;
                    const auto& at = recordsAt[i];
                    const auto k = std::find(at.begin(), at.end(), w.at) - at.begin();
                    lastCount[i] = std::max(
                        lastCount[i], (mark & 0xffffffff) + int64_t(at.size()) - 1 - int64_t(k));
                }
            if (most >= 0 && seq > most)
                st = lost(i, t.name);
            else if (logs[i].torn)
                counted.push_back(Counted{t.name, i, mark & 0xffffffff});
        }
    }
    for (const Counted& c : counted)
        if (!st && lastCount[c.log] >= 0 && c.count > lastCount[c.log])
            st = lost(c.log, c.name);
    if (st) {
        letGo();
        busy.erase(std::find(busy.begin(), busy.end(), folder));
        return st;
    }
    // The other folders first, while these logs still tell what committed.
    for (const std::string& dir : others) {
        const int one = recoverLogs(dir, nullptr);
        if (one && !st)
            st = one;
    }
    // Each file takes its parts in the order of its sequence numbers, some
    // megabytes of records at a time.
    constexpr size_t kRedoBytes = size_t(8) << 20;
    int selfSt = 0;
    for (Target& t : targets) {
        const auto found = byFile.find(t.name);
        File* f = t.isSelf ? self : t.file.get();
        if (found == byFile.end() || !f)
            continue;
        std::vector<Where>& where = found->second;
        std::stable_sort(where.begin(), where.end(),
                         [](const Where& a, const Where& b) { return a.seq < b.seq; });
        struct Loaded {
            std::vector<uint8_t> bytes;
            LogRecord record;
        };
        std::vector<std::unique_ptr<Loaded>> loaded;
        std::vector<File::RedoPart> parts;
        size_t bytes = 0;
        int one = 0;
        for (size_t k = 0; !one && k <= where.size(); ++k) {
            if (!parts.empty() && (k == where.size() || bytes >= kRedoBytes)) {
                one = f->redo(parts);
                parts.clear();
                loaded.clear();
                bytes = 0;
            }
            if (one || k == where.size())
                continue;
            const Where& w = where[k];
            auto l = std::make_unique<Loaded>();
            one = readRecord(fds[w.log], w.at, w.len, logs[w.log].headed, l->bytes, l->record);
            if (!one && w.part < l->record.files.size()) {
                parts.push_back(File::RedoPart{&l->record.files[w.part], w.committed});
                bytes += l->bytes.size();
                loaded.push_back(std::move(l));
            } else if (!one) {
                one = B_IO_ERROR;
            }
        }
        if (t.isSelf)
            selfSt = one;
        if (one && !st)
            st = one;
    }
    for (size_t i = 0; i < fds.size(); ++i)
        // every file holds its records on the disk: the log is done (cut
        // back to its run, noting how far its run was brought in)
        if (!st)
            (void)!emptyLog(fds[i], logs[i].last);
    letGo();
    busy.erase(std::find(busy.begin(), busy.end(), folder));
    return self ? selfSt : st;
}

// One statement indexes the records: told before it with none done and
// after it with all.
int File::addKey(const KeyDef& k, int& keyNo, const IndexTold& told)
{
    int64_t total = 0;
    if (told.told != nullptr && count(total) != 0)
        total = 0;
    ++writeSeq_;  // what reads in key order find changes
    int st = begin();
    if (st)
        return st;
    told(0, long(total));
    int64_t next = 0;
    int rc = metaInt(db_, "nextix", next);
    const std::string ixname = "key_ix" + std::to_string(next);
    if (rc == SQLITE_OK)
        rc = writeKeyRow(db_, int(keys_.size()), ixname, k.spec(), "");
    if (rc == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v2(db_, "UPDATE meta SET value = value + 1 WHERE name='nextix'", -1,
                                &s, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(s) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
        sqlite3_finalize(s);
    }
    dropStatements();  // a schema change: let nothing hold the old schema
    if (rc == SQLITE_OK)
        rc = execAll(db_, indexSql(ixname, k, "").c_str());
    st = endKeyChange(rc);
    if (st)
        return st;
    told(long(total), long(total));
    keyNo = int(keys_.size());
    return loadKeys();
}

// Ends a change of the keys: commits it, or on any failure rolls it back and
// reads the keys as they were; the status.
int File::endKeyChange(int rc)
{
    const int st = endStep(rc != SQLITE_OK ? statusOf(db_, rc) : 0);
    if (st)
        loadKeys();
    return st;
}

int File::dropKey(int keyNo)
{
    ++writeSeq_;  // what reads in key order find changes
    int st = begin();
    if (st)
        return st;
    sqlite3_stmt* s = nullptr;
    std::string ixname;
    int rc = sqlite3_prepare_v2(db_, "SELECT ixname FROM keys WHERE keyno=?1", -1, &s, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_int(s, 1, keyNo);
        if (sqlite3_step(s) == SQLITE_ROW)
            ixname = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    }
    sqlite3_finalize(s);
    dropStatements();
    if (ixname.empty())
        rc = SQLITE_ERROR;
    if (rc == SQLITE_OK)
        rc = execAll(db_, ("DROP INDEX IF EXISTS " + ixname).c_str());
    if (rc == SQLITE_OK) {
        const std::string sql = "DELETE FROM keys WHERE keyno=" + std::to_string(keyNo) +
                                "; UPDATE keys SET keyno = -keyno WHERE keyno > " +
                                std::to_string(keyNo) +
                                "; UPDATE keys SET keyno = -keyno - 1 WHERE keyno < 0;";
        rc = execAll(db_, sql.c_str());
    }
    st = endKeyChange(rc);
    return st ? st : loadKeys();
}

int File::create(const std::string& path, int recordLength, int pageSize, int fileFlags,
                 const std::vector<KeyDef>& keys)
{
    // A file of that name open in another process (it holds a read lock on
    // the open byte) is not replaced: 85. The check holds a write lock on
    // the old file's open byte until the new file is in place, so that no
    // process opens the old one meanwhile. (The caller made sure that this
    // process has no connection on it: closing `old` drops no lock of
    // SQLite's.) A path that is not a regular file is never replaced: 30.
    int old = -1;
    struct stat ost {};
    if (::stat(path.c_str(), &ost) == 0) {
        if (!S_ISREG(ost.st_mode))
            return B_NOT_A_RECORD_FILE;
        const bool w = ::access(path.c_str(), W_OK) == 0;
        old = ::open(path.c_str(), (w ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
        if (old >= 0) {
            const bool busy =
                w ? lockByte(old, F_WRLCK, kOpenByte) != 0 : byteHeld(old, F_WRLCK, kOpenByte);
            if (busy) {
                ::close(old);
                return B_FILE_IN_USE;
            }
        }
    } else if (errno != ENOENT) {
        return errnoStatus(errno);
    }
    struct Closer {
        int& fd;
        ~Closer()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } closer{old};
    // Build the new file beside the target and move it in place in one
    // rename, so that a failed creation never leaves half a file behind.
    const std::string tmp = path + ".new-" + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    int fd = ::open(tmp.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0)
        return errnoStatus(errno);
    ::close(fd);

    sqlite3* db = nullptr;
    configureSqlite();
    int rc =
        sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    int status = 0;
    if (rc == SQLITE_OK) {
        registerKeyFunction(db);
        rc = execAll(
            db,
            "PRAGMA page_size=4096;"
            "PRAGMA journal_mode=WAL;"
            "BEGIN;"
            "CREATE TABLE meta(name TEXT PRIMARY KEY, value) WITHOUT ROWID;"
            "CREATE TABLE keys(keyno INTEGER PRIMARY KEY, ixname TEXT NOT NULL, spec BLOB NOT NULL,"
            " col TEXT);");
        if (rc == SQLITE_OK)
            rc = execAll(db, kTxTables);
    }
    if (rc == SQLITE_OK) {
        std::string sql =
            "CREATE TABLE rec(pos INTEGER PRIMARY KEY, ver INTEGER NOT NULL, data BLOB NOT NULL";
        for (size_t i = 0; i < keys.size(); ++i)
            sql += ", kc" + std::to_string(i) + " BLOB NOT NULL";
        rc = execAll(db, (sql + ")").c_str());
    }
    if (rc == SQLITE_OK) {
        char sql[512];
        std::snprintf(sql, sizeof sql,
                      "INSERT INTO meta VALUES('format', '%s'), ('reclen', %d), ('pagesize', %d), "
                      "('flags', %d),"
                      " ('nextix', %d), ('txfile', %lld);",
                      kFormatTag, recordLength, pageSize, fileFlags, int(keys.size()),
                      static_cast<long long>(drawFileId()));
        rc = execAll(db, sql);
    }
    for (size_t i = 0; rc == SQLITE_OK && i < keys.size(); ++i) {
        const std::string ixname = "key_ix" + std::to_string(i);
        const std::string col = "kc" + std::to_string(i);
        rc = writeKeyRow(db, int(i), ixname, keys[i].spec(), col);
        if (rc == SQLITE_OK)
            rc = execAll(db, indexSql(ixname, keys[i], col).c_str());
    }
    if (rc == SQLITE_OK)
        rc = execAll(db, "COMMIT;");
    if (rc != SQLITE_OK)
        status = statusOf(db, rc);
    sqlite3_close(db);
    if (!status) {
        // A -wal file left by a crashed process belongs to the file that is
        // being replaced; it must not be replayed into the new one.
        ::unlink((path + "-wal").c_str());
        ::unlink((path + "-shm").c_str());
        if (::rename(tmp.c_str(), path.c_str()) != 0)
            status = errnoStatus(errno);
    }
    if (status) {
        ::unlink(tmp.c_str());
        ::unlink((tmp + "-wal").c_str());
        ::unlink((tmp + "-shm").c_str());
    }
    return status;
}

}  // namespace recman
