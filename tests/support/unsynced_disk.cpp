/*
 * Catches open, write, pwrite, ftruncate, unlink, rename, link and the sync calls by defining them
 * in the program, and reaches the real ones through dlsym(RTLD_NEXT). Inside these calls it
 * records changes to one folder, cuts a process between commits, measures space, or fails growth
 * with ENOSPC. While recording is on, each change is appended to a log under the disk folder as a
 * Header followed by names and bytes, and each file sync copies the file into a snapshot there.
 * PowerBack later replays the base copy, the log and the snapshots to rebuild the folder. Mirror
 * must come before PowerBack, and CutBetweenCommits before any cut, since it allocates the list of
 * committing files.
 */
#include "tests/support/unsynced_disk.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---- the real calls

template <class F>
F Real(const char* name)
{
    // RTLD_NEXT looks past this program's own definitions, so each wrapper reaches the C library's
    // call rather than itself.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);
using TruncateFn = int (*)(int, off_t);
using UnlinkFn = int (*)(const char*);
using UnlinkAtFn = int (*)(int, const char*, int);
using RenameFn = int (*)(const char*, const char*);
using RenameAtFn = int (*)(int, const char*, int, const char*);
using SyncFn = int (*)(int);

// The lookup runs once, on first use. Log and Synced write through this pointer, so their own
// writes never pass back through the write wrapper.
WriteFn RealWrite()
{
    static WriteFn f = Real<WriteFn>("write");
    return f;
}

// ---- what is recorded, and where

char g_folder[PATH_MAX] = {};
// The canonical disk folder, which holds the base copy, base.list, the log and the snapshots.
char g_disk[PATH_MAX] = {};
// Recording is on only while the log is open; Mirror sets this flag and Stop clears it.
bool g_on = false;
// The disk log's descriptor, opened with O_APPEND and written only through RealWrite.
int g_log = -1;
// the record manager syncs files closed together on threads of their own:
// every snapshot gets a name of its own
std::atomic<unsigned> g_snaps{0};

// The canonical folder watched for the cut; paths below it count too, in subfolders as well.
char g_cutFolder[PATH_MAX] = {};
// Which transaction, counted from 1, the cut comes in. 0 turns the cut off, and the cut resets it
// to 0 so that it fires once.
int g_cutNth = 0;
int g_cutSeen = 0;
// How many distinct files may begin committing after the log holds the transaction; the next new
// file is cut.
int g_cutCommitted = 1;
bool g_cutFill = false;
bool g_cutStop = false;
// Set once the nth transaction's log record is written. Writes to other files are counted only
// from then on.
bool g_cutArmed = false;
bool g_cutBeforeLogSync = false;
// Checked in Written after every watched write, whatever the folder.
bool g_killAfterWrite = false;             // the write under way is the last
std::vector<ino_t>* g_cutFiles = nullptr;  // the files committing, in order

char g_limitFolder[PATH_MAX] = {};
// A limit of 0 or less turns the disk-full check off.
int64_t g_limit = 0;

char g_spaceFolder[PATH_MAX] = {};
char g_spaceFile[PATH_MAX] = {};
int g_spaceNth = 0;
int g_spaceSeen = 0;
// The last transaction counted, so a transaction written to several logs counts once.
int64_t g_spaceTx = 0;

// Writes to files whose names start with this prefix mark transactions.
constexpr const char* kLogPrefix = ".recman-tx-log-";
int64_t g_cutTx = 0;  // the transaction whose log record came last

// The write, pwrite and truncate wrappers pass straight through unless at least one of the four
// modes is on.
bool Watching()
{
    return g_on || g_cutNth > 0 || g_limit > 0 || g_spaceNth > 0;
}

// The folder and name of an absolute path.
void Split(const std::string& path, std::string& dir, std::string& name)
{
    // For "/a/b" the slash is at 1, giving "/a" and "b"; for "/b" it is at 0, and the folder is
    // kept as "/" rather than an empty string.
    const size_t slash = path.rfind('/');
    dir = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
}

// The path an open descriptor names ("" when it is none, or was removed).
std::string PathOf(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    // The /proc link names the file the descriptor is open on; one byte is held back for the
    // terminator.
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return "";
    path[n] = '\0';
    const std::string p(path);
    // Linux adds " (deleted)" to the link of a removed file, and such a file no longer has a name
    // in the folder to record.
    if (p.size() > 10 && p.compare(p.size() - 10, 10, " (deleted)") == 0)
        return "";
    return p;
}

// A path as given to a call, made absolute with its folder resolved.
std::string Resolved(int dirfd, const char* path)
{
    if (path == nullptr)
        return "";
    std::string p(path);
    if (p.empty())
        return "";
    // A relative path is joined to the working folder for AT_FDCWD, or else to the folder the
    // descriptor names.
    if (p[0] != '/') {
        std::string base;
        if (dirfd == AT_FDCWD) {
            char cwd[PATH_MAX];
            if (!getcwd(cwd, sizeof cwd))
                return "";
            base = cwd;
        } else {
            base = PathOf(dirfd);
        }
        p = base + "/" + p;
    }
    std::string dir, name;
    Split(p, dir, name);
    // Only the folder part is resolved, because the file itself may not exist yet (an open with
    // O_CREAT) or any more. The result then compares equal to the canonical folders kept above.
    char real[PATH_MAX];
    if (!realpath(dir.c_str(), real))
        return "";
    return std::string(real) + "/" + name;
}

// The name of a file directly in `folder`, or "".
std::string NameIn(const char* folder, const std::string& path)
{
    // An empty folder means its mode is off, so nothing matches. A file in a subfolder also gives
    // "", because only the direct folder is compared.
    if (folder[0] == '\0' || path.empty())
        return "";
    std::string dir, name;
    Split(path, dir, name);
    return dir == folder ? name : "";
}

bool EndsWith(const std::string& s, const char* tail)
{
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// ---- the record of changes

struct Header {
    // The header is written as raw bytes, padding included, and PowerBack copies it back with the
    // same layout.
    char type;  // C made, U removed, R renamed, L linked, D folder synced, W written,
                // T truncated, S synced
    uint32_t name;
    // The lengths of the two names that follow the header, in this order.
    uint32_t name2;
    // The inode number keys writes, truncations and syncs, so they follow a file across renames
    // and links. It is 0 for entry records.
    uint64_t ino;
    // The offset of a write, or the new length of a truncation.
    int64_t off;
    // The number of data bytes that follow the names; it is only present for W records.
    uint64_t len;
};

void Log(char type, const std::string& name, const std::string& name2, uint64_t ino, int64_t off,
         const void* bytes, uint64_t len)
{
    if (g_log < 0)
        return;
    // The record is built whole before any write. A short write resumes where it stopped, and a
    // failed write drops the rest without a report.
    Header h{type, uint32_t(name.size()), uint32_t(name2.size()), ino, off, len};
    std::string rec(reinterpret_cast<const char*>(&h), sizeof h);
    rec += name;
    rec += name2;
    if (bytes)
        rec.append(static_cast<const char*>(bytes), size_t(len));
    // one write: records of a parent and its children never interleave
    size_t put = 0;
    while (put < rec.size()) {
        const ssize_t w = RealWrite()(g_log, rec.data() + put, rec.size() - put);
        if (w <= 0)
            return;
        put += size_t(w);
    }
}

uint64_t InoOf(int fd)
{
    struct stat st {};
    // The inode number is 0 when fstat fails.
    return fstat(fd, &st) == 0 ? uint64_t(st.st_ino) : 0;
}

// A sync: the file as it stands is kept as its durable content.
void Synced(int fd)
{
    const std::string path = PathOf(fd);
    // A sync of the folder itself is recorded as D, and PowerBack then applies the entry changes
    // made since the previous D.
    if (path == g_folder) {
        Log('D', "", "", 0, 0, nullptr, 0);
        return;
    }
    // Syncs of files outside the folder, or in its subfolders, are not recorded.
    if (NameIn(g_folder, path).empty())
        return;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    // read through a descriptor of its own where it can be: `fd` may be
    // open for writing only, and its sync makes what it wrote durable all
    // the same
    static OpenFn realOpen = Real<OpenFn>("open");
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    // Reopening /proc/self/fd/N opens the same file afresh for reading. If that fails, the
    // original descriptor is read instead.
    const int in = realOpen(self, O_RDONLY | O_CLOEXEC);
    std::vector<char> bytes;
    bool ok = true;
    for (char b[65536];;) {
        // The file is read by position from offset 0 onward, so the caller's file offset is left
        // untouched.
        const ssize_t r = pread(in >= 0 ? in : fd, b, sizeof b, off_t(bytes.size()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            ok = r == 0;
            break;
        }
        bytes.insert(bytes.end(), b, b + r);
    }
    if (in >= 0)
        close(in);
    // The pid and an atomic counter together keep snapshot names apart across forked children and
    // across threads of one process.
    const std::string snap = "snap-" + std::to_string(getpid()) + "-" + std::to_string(++g_snaps);
    const std::string target = std::string(g_disk) + "/" + snap;
    const int out =
        ok ? realOpen(target.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0666) : -1;
    size_t put = 0;
    while (out >= 0 && put < bytes.size()) {
        const ssize_t w = RealWrite()(out, bytes.data() + put, bytes.size() - put);
        if (w <= 0)
            break;
        put += static_cast<size_t>(w);
    }
    if (out >= 0)
        close(out);
    if (out < 0 || put < bytes.size()) {
        // a sync the disk did not keep would pass for one never made
        std::fprintf(stderr, "unsynced disk: cannot keep the sync of %s\n", path.c_str());
        std::abort();
    }
    // S carries the snapshot name in name2. PowerBack takes that snapshot as the file's durable
    // content and drops the changes pending before it.
    Log('S', "", snap, uint64_t(st.st_ino), 0, nullptr, 0);
}

// ---- a disk of a given size

int64_t Bytes(const char* folder)
{
    // Sums the sizes of regular files directly in the folder. Links are not followed and
    // subfolders are not entered; an unreadable folder counts as 0.
    int64_t total = 0;
    DIR* d = opendir(folder);
    if (!d)
        return 0;
    while (dirent* e = readdir(d)) {
        struct stat st {};
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            total += st.st_size;
    }
    closedir(d);
    return total;
}

// True when making the file of `fd` reach `end` bytes would fill the disk.
bool NoRoom(int fd, int64_t end)
{
    if (g_limit <= 0 || NameIn(g_limitFolder, PathOf(fd)).empty())
        return false;
    struct stat st {};
    // Only growth counts, so a write inside the current size or a shrinking truncation never
    // fails. For example, with a limit of 1000, a folder taking 900 and a file of 100 written up
    // to 250, 900 + 150 > 1000 means there is no room.
    if (fstat(fd, &st) != 0 || end <= st.st_size)
        return false;
    return Bytes(g_limitFolder) + (end - st.st_size) > g_limit;
}

// ---- the transactions a folder's log takes

// The transaction a write to `name` of `n` bytes from `buf` appends to a
// folder's log, or 0 when it is no such record.
int64_t LoggedTransaction(const std::string& name, const void* buf, size_t n)
{
    if (name.compare(0, std::strlen(kLogPrefix), kLogPrefix) != 0)
        return 0;
    const char* p = static_cast<const char*>(buf);
    int64_t txid = 0;
    // The record must be at least 24 bytes long and begin with one of the two 8-byte tags. The
    // transaction is then the 8 bytes at offset 16, in host byte order.
    if (n < 24 || (std::memcmp(p, "RMTXLOG1", 8) != 0 && std::memcmp(p, "RMTXLOG2", 8) != 0))
        return 0;
    std::memcpy(&txid, p + 16, sizeof txid);
    return txid;
}

// Before a write: what the folder's files take is kept once its log is
// about to take the transaction looked for.
void MeasureBeforeWrite(int fd, const void* buf, size_t n)
{
    // This is off once the measurement is taken, because g_spaceNth is reset to 0.
    if (g_spaceNth <= 0)
        return;
    const int64_t txid = LoggedTransaction(NameIn(g_spaceFolder, PathOf(fd)), buf, n);
    // The same transaction appended again, as it is to each of its folders' logs, counts once.
    if (txid == 0 || txid == g_spaceTx)
        return;
    g_spaceTx = txid;
    if (++g_spaceSeen < g_spaceNth)
        return;
    // The counter is reset before the file is written, so the folder is measured once.
    g_spaceNth = 0;
    const std::string text = std::to_string(Bytes(g_spaceFolder));
    // The real open keeps this file's creation out of the record.
    static OpenFn realOpen = Real<OpenFn>("open");
    const int out = realOpen(g_spaceFile, O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0666);
    if (out >= 0) {
        (void)!RealWrite()(out, text.data(), text.size());
        close(out);
    }
}

// ---- the cut between two commits

// Before a write of `n` bytes: the cut comes here when it is the first
// write of a file past the `committed` ones after the log took the
// transaction.
void BeforeWrite(int fd, const void* buf, size_t n)
{
    // Measuring runs first in every cut mode, so it sees the folder before this write.
    MeasureBeforeWrite(fd, buf, n);
    if (g_cutNth <= 0)
        return;
    const std::string path = PathOf(fd);
    const size_t len = std::strlen(g_cutFolder);
    // Only paths strictly below the cut folder count, and -shm files are skipped.
    if (path.compare(0, len, g_cutFolder) != 0 || path.size() <= len || path[len] != '/' ||
        EndsWith(path, "-shm"))
        return;
    std::string dir, name;
    Split(path, dir, name);
    if (name.compare(0, std::strlen(kLogPrefix), kLogPrefix) == 0) {
        // a record of a transaction appended to a folder's log (each of its
        // folders gets one: the transaction counts once)
        const int64_t txid = LoggedTransaction(name, buf, n);
        if (txid == 0)
            return;
        // Every new transaction id updates g_cutTx and advances the count, but only the nth one
        // arms the cut. For example, with nth 2: tx 7 makes the count 1, a repeat of 7 is skipped,
        // and tx 9 makes it 2.
        if (txid != g_cutTx && (g_cutTx = txid, ++g_cutSeen == g_cutNth)) {
            // This log write itself goes through; Written then kills the process right after it.
            if (g_cutBeforeLogSync) {
                g_cutNth = 0;
                g_killAfterWrite = true;
                return;
            }
            g_cutArmed = true;
            g_cutFiles->clear();
        }
        return;
    }
    if (!g_cutArmed)
        return;
    // a file's commit writes its -wal (and, past a checkpoint, the file)
    const std::string base = EndsWith(name, "-wal") ? path.substr(0, path.size() - 4) : path;
    struct stat st {};
    if (stat(base.c_str(), &st) != 0)
        return;
    // A file already counted as committing goes on writing freely.
    for (ino_t i : *g_cutFiles)
        if (i == st.st_ino)
            return;
    // With committed 1, the first distinct file is added and passes. The first write of the second
    // distinct file is the cut, made before that write happens.
    if (int(g_cutFiles->size()) < g_cutCommitted) {
        g_cutFiles->push_back(st.st_ino);
        return;
    }
    g_cutArmed = false;
    g_cutNth = 0;
    if (g_cutStop) {
        // The process stops here, before the write.
        raise(SIGSTOP);  // held there until SIGCONT (or a kill)
        return;
    }
    if (!g_cutFill)
        raise(SIGKILL);
    // DiskFull makes the limit what the folder's files take now. This write and any later growth
    // of a file directly in that folder then fail with ENOSPC.
    std::snprintf(g_limitFolder, sizeof g_limitFolder, "%s", dir.c_str());
    g_limit = Bytes(g_limitFolder);
}

// ---- the calls

ssize_t Written(int fd, const void* buf, int64_t off, ssize_t done)
{
    // Only writes that moved bytes are recorded, at the offset taken before the write.
    if (done > 0 && g_on && !NameIn(g_folder, PathOf(fd)).empty())
        Log('W', "", "", InoOf(fd), off, buf, uint64_t(done));
    // This is set by a KillBeforeLogSync cut: the process dies once the log record has been
    // written.
    if (g_killAfterWrite)
        raise(SIGKILL);
    return done;
}

void Opened(const std::string& path, bool existed, int flags, int fd)
{
    if (fd < 0 || !g_on)
        return;
    const std::string name = NameIn(g_folder, path);
    if (name.empty())
        return;
    // Existence was tested before the open. A new file gives C, an existing one opened with
    // O_TRUNC gives a truncation to 0, and any other open records nothing.
    if (!existed && (flags & O_CREAT))
        Log('C', name, "", InoOf(fd), 0, nullptr, 0);
    else if (flags & O_TRUNC)
        Log('T', "", "", InoOf(fd), 0, nullptr, 0);
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && lstat(path.c_str(), &st) == 0;
}

int OpenAny(OpenAtFn realAt, OpenFn real, int dirfd, const char* path, int flags, mode_t mode)
{
    if (!g_on)
        return realAt ? realAt(dirfd, path, flags, mode) : real(path, flags, mode);
    const std::string full = Resolved(dirfd, path);
    // Existence must be tested before the real open, which may create the file.
    const bool existed = Exists(full);
    const int fd = realAt ? realAt(dirfd, path, flags, mode) : real(path, flags, mode);
    // errno is kept across the recording, whose own calls may change it, so the caller sees the
    // open's errno.
    const int e = errno;
    Opened(full, existed, flags, fd);
    errno = e;
    return fd;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    static OpenFn real = Real<OpenFn>("open");
    mode_t mode = 0;
    // The mode argument is read only when the flags say one was passed.
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, mode_t);
        va_end(ap);
    }
    return OpenAny(nullptr, real, AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...)
{
    static OpenAtFn real = Real<OpenAtFn>("openat");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, mode_t);
        va_end(ap);
    }
    return OpenAny(real, nullptr, dirfd, path, flags, mode);
}

ssize_t write(int fd, const void* buf, size_t n)
{
    // Descriptors 0 to 2 pass straight through, so messages such as the abort notice on stderr are
    // neither recorded nor limited.
    if (!Watching() || fd <= 2)
        return RealWrite()(fd, buf, n);
    // With O_APPEND the data lands at the end of the file, so the file's size stands in for the
    // current offset.
    int64_t off = lseek(fd, 0, SEEK_CUR);
    if (fcntl(fd, F_GETFL) & O_APPEND) {
        struct stat st {};
        off = fstat(fd, &st) == 0 ? st.st_size : off;
    }
    BeforeWrite(fd, buf, n);
    // A failed lseek, as on a pipe, gives -1 and skips the space check.
    if (off >= 0 && NoRoom(fd, off + int64_t(n))) {
        errno = ENOSPC;
        return -1;
    }
    return Written(fd, buf, off, RealWrite()(fd, buf, n));
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t off)
{
    static PwriteFn real = Real<PwriteFn>("pwrite");
    if (!Watching())
        return real(fd, buf, n, off);
    // pwrite names its offset, so no lseek is needed.
    BeforeWrite(fd, buf, n);
    if (NoRoom(fd, int64_t(off) + int64_t(n))) {
        errno = ENOSPC;
        return -1;
    }
    return Written(fd, buf, off, real(fd, buf, n, off));
}

static int Truncated(TruncateFn real, int fd, off_t len)
{
    if (!Watching())
        return real(fd, len);
    // Only a truncation that grows the file can fail for space.
    if (NoRoom(fd, len)) {
        errno = ENOSPC;
        return -1;
    }
    const int rc = real(fd, len);
    // A truncation is recorded as T, with its new length in off.
    if (rc == 0 && g_on && !NameIn(g_folder, PathOf(fd)).empty())
        Log('T', "", "", InoOf(fd), len, nullptr, 0);
    return rc;
}

int ftruncate(int fd, off_t len)
{
    static TruncateFn real = Real<TruncateFn>("ftruncate");
    return Truncated(real, fd, len);
}

int unlink(const char* path)
{
    static UnlinkFn real = Real<UnlinkFn>("unlink");
    if (!g_on)
        return real(path);
    // The record is made only when the call succeeds and the path was directly in the folder.
    const std::string name = NameIn(g_folder, Resolved(AT_FDCWD, path));
    const int rc = real(path);
    if (rc == 0 && !name.empty())
        Log('U', name, "", 0, 0, nullptr, 0);
    return rc;
}

int unlinkat(int dirfd, const char* path, int flags)
{
    static UnlinkAtFn real = Real<UnlinkAtFn>("unlinkat");
    if (!g_on)
        return real(dirfd, path, flags);
    const std::string name = NameIn(g_folder, Resolved(dirfd, path));
    const int rc = real(dirfd, path, flags);
    // Removing a subfolder is not recorded, since only files are mirrored.
    if (rc == 0 && !name.empty() && !(flags & AT_REMOVEDIR))
        Log('U', name, "", 0, 0, nullptr, 0);
    return rc;
}

static int Renamed(int rc, const std::string& from, const std::string& to)
{
    if (rc != 0)
        return rc;
    // If both names are in the folder, the change is a rename. A move out of the folder counts as
    // a removal, and a move into it from elsewhere records nothing.
    const std::string a = NameIn(g_folder, from), b = NameIn(g_folder, to);
    if (!a.empty() && !b.empty())
        Log('R', a, b, 0, 0, nullptr, 0);
    else if (!a.empty())
        Log('U', a, "", 0, 0, nullptr, 0);
    return rc;
}

int rename(const char* from, const char* to)
{
    static RenameFn real = Real<RenameFn>("rename");
    if (!g_on)
        return real(from, to);
    const std::string a = Resolved(AT_FDCWD, from), b = Resolved(AT_FDCWD, to);
    return Renamed(real(from, to), a, b);
}

int renameat(int fromfd, const char* from, int tofd, const char* to)
{
    static RenameAtFn real = Real<RenameAtFn>("renameat");
    if (!g_on)
        return real(fromfd, from, tofd, to);
    const std::string a = Resolved(fromfd, from), b = Resolved(tofd, to);
    return Renamed(real(fromfd, from, tofd, to), a, b);
}

int link(const char* from, const char* to)
{
    // link has the same signature as rename, so the same pointer type serves.
    static RenameFn real = Real<RenameFn>("link");
    if (!g_on)
        return real(from, to);
    const std::string a = NameIn(g_folder, Resolved(AT_FDCWD, from)),
                      b = NameIn(g_folder, Resolved(AT_FDCWD, to));
    const int rc = real(from, to);
    if (rc == 0 && !a.empty() && !b.empty())
        Log('L', a, b, 0, 0, nullptr, 0);
    return rc;
}

// The 64-bit names are the same calls here (off_t is 64 bits wide).
static_assert(sizeof(off_t) == 8);
// The 64-bit entry points bind to the same definitions, so calls made under either name are
// caught.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));
int openat64(int dirfd, const char* path, int flags, ...) __attribute__((alias("openat")));
ssize_t pwrite64(int fd, const void* buf, size_t n, off_t off) __attribute__((alias("pwrite")));
int ftruncate64(int fd, off_t len) __attribute__((alias("ftruncate")));

int fsync(int fd)
{
    static SyncFn real = Real<SyncFn>("fsync");
    // The real sync runs first, and only a successful one makes content durable.
    const int rc = real(fd);
    if (rc == 0 && g_on)
        Synced(fd);
    return rc;
}

int fdatasync(int fd)
{
    static SyncFn real = Real<SyncFn>("fdatasync");
    const int rc = real(fd);
    if (rc == 0 && g_on)
        Synced(fd);
    return rc;
}

}  // extern "C"

namespace testdisk {

namespace {

// A write of bytes at off, or a truncation to off, not yet made durable by a sync.
struct Pending {
    bool truncate;
    int64_t off;
    std::string bytes;
};

// A file's content as of its last sync, plus its changes since then, in order.
struct Inode {
    std::string durable;
    std::vector<Pending> pending;
};

// The inode is used only for C; the other operations look entries up by name.
struct EntryOp {
    char type;  // C, U, R, L
    std::string name, name2;
    size_t inode;
};

void Apply(std::string& content, const Pending& p)
{
    // A truncation resizes to off and zero-fills when it grows the file. A write past the end
    // first zero-fills the gap: "ab" written with "xy" at 3 gives "ab\0xy".
    if (p.truncate) {
        content.resize(size_t(p.off), '\0');
        return;
    }
    const size_t end = size_t(p.off) + p.bytes.size();
    if (content.size() < end)
        content.resize(end, '\0');
    content.replace(size_t(p.off), p.bytes.size(), p.bytes);
}

void Apply(std::map<std::string, size_t>& dir, const EntryOp& op)
{
    // C, and R or L onto an existing name, replace that entry. R or L from a name that is absent
    // does nothing.
    if (op.type == 'C') {
        dir[op.name] = op.inode;
    } else if (op.type == 'U') {
        dir.erase(op.name);
    } else if (op.type == 'R') {
        auto it = dir.find(op.name);
        if (it == dir.end())
            return;
        const size_t inode = it->second;
        dir.erase(it);
        dir[op.name2] = inode;
    } else if (op.type == 'L') {
        const auto it = dir.find(op.name);
        if (it != dir.end())
            dir[op.name2] = it->second;
    }
}

std::string ReadAllOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

void Mirror(const std::string& folder, const std::string& disk)
{
    // Any earlier log is closed first.
    Stop();
    fs::remove_all(disk);
    fs::create_directories(disk + "/base");
    std::ofstream manifest(disk + "/base.list");
    for (const auto& e : fs::directory_iterator(folder)) {
        // Only regular files are copied, and -shm files are left out.
        if (!e.is_regular_file() || e.is_symlink())
            continue;
        const std::string name = e.path().filename().string();
        if (EndsWith(name, "-shm"))
            continue;
        struct stat st {};
        if (stat(e.path().c_str(), &st) != 0)
            continue;
        fs::copy_file(e.path(), fs::path(disk) / "base" / name);
        // Each line pairs an inode number with a name, so log records keyed by inode find their
        // base copy.
        manifest << st.st_ino << " " << name << "\n";
    }
    manifest.close();
    // Canonical paths, so they compare equal to the paths Resolved and PathOf produce.
    std::snprintf(g_folder, sizeof g_folder, "%s", fs::canonical(folder).string().c_str());
    std::snprintf(g_disk, sizeof g_disk, "%s", fs::canonical(disk).string().c_str());
    static OpenFn realOpen = Real<OpenFn>("open");
    g_log = realOpen((std::string(g_disk) + "/log").c_str(),
                     O_CREAT | O_TRUNC | O_WRONLY | O_APPEND | O_CLOEXEC, 0666);
    g_on = g_log >= 0;
}

void Stop()
{
    g_on = false;
    if (g_log >= 0)
        close(g_log);
    g_log = -1;
}

void PowerBack(const std::string& folder, const std::string& disk, uint32_t seed)
{
    Stop();
    std::vector<Inode> inodes;
    // A C record for a reused inode number points that number at the new file.
    std::map<uint64_t, size_t> live;  // inode number -> its latest inode
    // durable holds the entries as the last folder sync left them; current holds them as they
    // stand.
    std::map<std::string, size_t> durable, current;
    std::vector<EntryOp> since;  // entry changes since the last folder sync

    std::ifstream manifest(disk + "/base.list");
    uint64_t ino = 0;
    std::string name;
    // The rest of each line is the name, so names containing spaces survive.
    while (manifest >> ino && std::getline(manifest >> std::ws, name)) {
        inodes.push_back(Inode{ReadAllOf(disk + "/base/" + name), {}});
        live[ino] = inodes.size() - 1;
        durable[name] = current[name] = inodes.size() - 1;
    }
    const std::string log = ReadAllOf(disk + "/log");
    size_t at = 0;
    while (at + sizeof(Header) <= log.size()) {
        Header h;
        std::memcpy(&h, log.data() + at, sizeof h);
        at += sizeof h;
        // Only W records carry data bytes.
        const uint64_t payload = h.type == 'W' ? h.len : 0;
        // A record the log holds only in part ends the replay.
        if (at + h.name + h.name2 + payload > log.size())
            break;  // cut short by a kill
        const std::string a = log.substr(at, h.name), b = log.substr(at + h.name, h.name2);
        at += h.name + h.name2;
        const std::string bytes = log.substr(at, size_t(payload));
        at += size_t(payload);
        switch (h.type) {
            case 'C':
                inodes.push_back(Inode{});
                live[h.ino] = inodes.size() - 1;
                current[a] = inodes.size() - 1;
                since.push_back({'C', a, "", inodes.size() - 1});
                break;
            case 'U':
                current.erase(a);
                since.push_back({'U', a, "", 0});
                break;
            case 'R':
                if (current.count(a)) {
                    current[b] = current[a];
                    current.erase(a);
                }
                since.push_back({'R', a, b, 0});
                break;
            case 'L':
                if (current.count(a))
                    current[b] = current[a];
                since.push_back({'L', a, b, 0});
                break;
            case 'D':
                // A folder sync makes every entry change since the previous one durable, in order.
                for (const EntryOp& op : since)
                    Apply(durable, op);
                since.clear();
                break;
            case 'W':
            case 'T':
                // Changes to inodes that were neither in the base nor created while recording are
                // dropped.
                if (live.count(h.ino))
                    inodes[live[h.ino]].pending.push_back({h.type == 'T', h.off, bytes});
                break;
            case 'S':
                if (live.count(h.ino)) {
                    Inode& i = inodes[live[h.ino]];
                    i.durable = ReadAllOf(disk + "/" + b);
                    i.pending.clear();
                }
                break;
            default:
                break;
        }
    }

    // What the power loss kept: the entries up to a random point of those
    // changed since the folder's last sync, and of every file a random
    // subset of the writes since its last sync.
    std::mt19937 random(seed);
    // How many of the entry changes since the last folder sync survive, from none to all, taken in
    // order.
    const size_t kept = std::uniform_int_distribution<size_t>(0, since.size())(random);
    for (size_t i = 0; i < kept; ++i)
        Apply(durable, since[i]);
    // Only files and links directly in the folder are replaced; subfolders stay as they are.
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_symlink() || e.is_regular_file())
            fs::remove(e.path());
    for (const auto& [entry, inode] : durable) {
        if (EndsWith(entry, "-shm"))
            continue;  // nothing syncs it: SQLite builds it again
        // Each pending change is kept or dropped on its own draw, and those kept are applied in
        // their original order.
        std::string content = inodes[inode].durable;
        for (const Pending& p : inodes[inode].pending)
            if (random() & 1)
                Apply(content, p);
        std::ofstream(fs::path(folder) / entry, std::ios::binary) << content;
    }
    fs::remove_all(disk);
}

void CutBetweenCommits(const std::string& folder, int nth, int committed, Cut how)
{
    // An empty folder turns the cut off without passing it to canonical.
    std::snprintf(g_cutFolder, sizeof g_cutFolder, "%s",
                  folder.empty() ? "" : fs::canonical(folder).string().c_str());
    g_cutNth = folder.empty() ? 0 : nth;
    g_cutSeen = 0;
    g_cutTx = 0;
    g_cutCommitted = committed;
    g_cutFill = how == Cut::DiskFull;
    g_cutStop = how == Cut::Stop;
    g_cutBeforeLogSync = how == Cut::KillBeforeLogSync;
    g_cutArmed = false;
    g_killAfterWrite = false;
    // The list is allocated on first use and kept for the rest of the process.
    if (!g_cutFiles)
        g_cutFiles = new std::vector<ino_t>;
    g_cutFiles->clear();
}

void LimitSpace(const std::string& folder, int64_t bytes)
{
    // A limit of 0 clears the folder, so NameIn matches nothing.
    std::snprintf(g_limitFolder, sizeof g_limitFolder, "%s",
                  bytes > 0 ? fs::canonical(folder).string().c_str() : "");
    g_limit = bytes;
}

void MeasureSpaceAtCommit(const std::string& folder, int nth, const std::string& into)
{
    std::snprintf(g_spaceFolder, sizeof g_spaceFolder, "%s",
                  fs::canonical(folder).string().c_str());
    std::snprintf(g_spaceFile, sizeof g_spaceFile, "%s", into.c_str());
    g_spaceSeen = 0;
    g_spaceTx = 0;
    // Setting nth last turns measuring on only after the folder, the file and the counters are in
    // place.
    g_spaceNth = nth;
}

int64_t FolderBytes(const std::string& folder)
{
    return Bytes(fs::canonical(folder).c_str());
}

}  // namespace testdisk
