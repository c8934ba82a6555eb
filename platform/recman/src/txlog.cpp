#include "txlog.hpp"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "recman.h"

namespace recman {

uint32_t logChecksum(const uint8_t* p, size_t n)
{
    // CRC-32, the polynomial of zip and PNG
    return static_cast<uint32_t>(crc32_z(0, p, n));
}

namespace {

template <class T>
void store(uint8_t* at, T v)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        at[i] = uint8_t(uint64_t(v) >> (8 * i));
}

// Reads a record's fields in order; `ok` turns false past its end.
struct Reader {
    const uint8_t* p;
    size_t n;
    size_t at = 0;
    bool ok = true;
    template <class T>
    T get()
    {
        if (n - at < sizeof(T)) {
            ok = false;
            at = n;
            return T();
        }
        uint64_t v = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            v |= uint64_t(p[at + i]) << (8 * i);
        at += sizeof(T);
        return T(v);
    }
    const uint8_t* bytes(size_t len)
    {
        if (n - at < len) {
            ok = false;
            at = n;
            return nullptr;
        }
        const uint8_t* b = p + at;
        at += len;
        return b;
    }
    std::string text()
    {
        const size_t len = get<uint16_t>();
        const uint8_t* b = bytes(len);
        return b ? std::string(reinterpret_cast<const char*>(b), len) : std::string();
    }
};

bool parseRecord(const uint8_t* p, size_t n, bool runs, bool counted, LogRecord& r)
{
    Reader in{p, n};
    r.txid = in.get<int64_t>();
    if (counted)
        r.txrun = in.get<int64_t>();
    const uint16_t others = in.get<uint16_t>();
    for (uint16_t i = 0; in.ok && i < others; ++i) {
        LogOther o;
        o.folder = in.text();
        o.slot = in.get<int32_t>();
        if (runs)
            o.run = in.get<int64_t>();
        r.others.push_back(std::move(o));
    }
    const uint16_t files = in.get<uint16_t>();
    for (uint16_t i = 0; in.ok && i < files; ++i) {
        LogPart f;
        f.file = in.text();
        f.fileId = in.get<uint64_t>();
        f.seq = in.get<int64_t>();
        const uint32_t ops = in.get<uint32_t>();
        for (uint32_t k = 0; in.ok && k < ops; ++k) {
            LogOp o;
            o.pos = in.get<uint32_t>();
            o.present = in.get<uint8_t>() != 0;
            o.ver = in.get<int64_t>();
            o.len = in.get<uint32_t>();
            o.data = in.bytes(o.len);
            f.ops.push_back(o);
        }
        r.files.push_back(std::move(f));
    }
    return in.ok && in.at == n;
}

}  // namespace

std::string logPath(const std::string& folder, int slot)
{
    return folder + "/" + kLogPrefix + std::to_string(slot);
}

void LogWriter::put(const void* p, size_t n)
{
    if (n == 0)
        return;
    const size_t at = buf_.size();
    buf_.resize(at + n);
    std::memcpy(buf_.data() + at, p, n);
}

template <class T>
void LogWriter::putInt(T v)
{
    uint8_t b[sizeof(T)];
    store(b, v);
    put(b, sizeof b);
}

void LogWriter::putText(const std::string& s)
{
    putInt(uint16_t(s.size()));
    put(s.data(), s.size());
}

void LogWriter::begin(int64_t txid, int64_t txrun, const std::vector<LogOther>& others)
{
    buf_.clear();
    put(kLogMagic, 8);
    putInt(uint32_t(0));
    putInt(uint32_t(0));
    putInt(txid);
    putInt(txrun);
    putInt(uint16_t(others.size()));
    for (const LogOther& o : others) {
        putText(o.folder);
        putInt(int32_t(o.slot));
        putInt(o.run);
    }
    filesAt_ = buf_.size();
    files_ = 0;
    putInt(uint16_t(0));
}

void LogWriter::beginFile(const std::string& file, uint64_t fileId, int64_t seq)
{
    putText(file);
    putInt(fileId);
    putInt(seq);
    opsAt_ = buf_.size();
    ops_ = 0;
    putInt(uint32_t(0));
}

void LogWriter::op(uint32_t pos, bool present, int64_t ver, const uint8_t* data, size_t len)
{
    // position, presence, version, length and the bytes, the buffer grown
    // once: a commit writes one of these for every record it changed
    constexpr size_t kOpHead = 4 + 1 + 8 + 4;
    if (!present)
        len = 0;
    const size_t at = buf_.size();
    buf_.resize(at + kOpHead + len);
    uint8_t* p = buf_.data() + at;
    store(p, pos);
    store(p + 4, uint8_t(present ? 1 : 0));
    store(p + 5, ver);
    store(p + 13, uint32_t(len));
    if (len)
        std::memcpy(p + kOpHead, data, len);
    ++ops_;
}

void LogWriter::endFile()
{
    store(buf_.data() + opsAt_, ops_);
    ++files_;
}

const std::vector<uint8_t>& LogWriter::finish()
{
    store(buf_.data() + filesAt_, files_);
    store(buf_.data() + 8, uint32_t(buf_.size()));
    store(buf_.data() + 12, logChecksum(buf_.data() + kLogHeader, buf_.size() - kLogHeader));
    return buf_;
}

namespace {

// The checksum of a run's header: of run, prior and done.
uint32_t runChecksum(const uint8_t* b)
{
    uint8_t sum[20];
    std::memcpy(sum, b + 8, 16);
    std::memcpy(sum + 16, b + 28, 4);
    return logChecksum(sum, sizeof sum);
}

void putRun(uint8_t (&b)[kLogRunBytes], const LogRun& r)
{
    std::memcpy(b, kLogRunMagic, 8);
    store(b + 8, r.run);
    store(b + 16, r.prior);
    store(b + 28, uint32_t(r.done < 0 ? 0 : r.done));
    store(b + 24, runChecksum(b));
}

bool runMagic(const uint8_t* p, size_t n)
{
    return n >= 8 &&
           (std::memcmp(p, kLogRunMagic, 8) == 0 || std::memcmp(p, kLogRunMagicOlder, 8) == 0);
}

bool parseRun(const uint8_t* p, size_t n, LogRun& out)
{
    if (n < kLogRunBytes || !runMagic(p, n))
        return false;
    const bool older = std::memcmp(p, kLogRunMagicOlder, 8) == 0;
    Reader in{p + 8, kLogRunBytes - 8};
    LogRun r;
    r.run = in.get<int64_t>();
    r.prior = in.get<int64_t>();
    const uint32_t sum = in.get<uint32_t>();
    r.done = older ? -1 : int64_t(in.get<uint32_t>());
    if (sum != (older ? logChecksum(p + 8, 16) : runChecksum(p)) || r.run <= 0 ||
        (r.run & 0xffffffff) != 0)
        return false;
    out = r;
    return true;
}

int logErrno(int e)
{
    return e == ENOSPC || e == EDQUOT                ? B_DISK_FULL
           : e == EACCES || e == EPERM || e == EROFS ? B_PERMISSION_ERROR
           : e == EMFILE || e == ENFILE              ? B_TOO_MANY_FILES
                                                     : B_IO_ERROR;
}

bool writeAll(int fd, const uint8_t* p, size_t n, off_t at)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::pwrite(fd, p + done, n - done, at + off_t(done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            if (w == 0)
                errno = ENOSPC;
            return false;
        }
        done += size_t(w);
    }
    return true;
}

// The folder of the path of a file in it.
std::string folderPart(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// Whether a folder is shared by its group: group-writable, not
// world-writable (a company folder set up for the stations' users, README).
bool groupShared(const struct stat& d)
{
    return (d.st_mode & S_IWGRP) && !(d.st_mode & S_IWOTH);
}

// A control file just made in `folder` (open as `fd`): in a folder shared
// by its group, given that group and the group's access, so that every
// station user may take it; elsewhere left as the umask made it.
void shareWithGroup(int fd, const std::string& folder)
{
    struct stat d {};
    struct stat st {};
    if (::stat(folder.c_str(), &d) != 0 || !groupShared(d) || ::fstat(fd, &st) != 0)
        return;
    if (st.st_gid != d.st_gid)
        (void)!::fchown(fd, uid_t(-1), d.st_gid);
    (void)!::fchmod(fd, kControlMode);
}

// The log of `slot` made anew, holding only the run `r`: written beside it
// and synced, put in its place in one rename, the folder synced, so that
// no log without its run is ever seen there. 0 or a status.
int makeLog(const std::string& folder, int slot, const LogRun& r)
{
    const std::string path = logPath(folder, slot);
    const std::string tmp = path + ".new-" + std::to_string(::getpid());
    // made anew (a name left there by another process, of this id, goes:
    // nothing is ever written through it)
    int fd =
        ::open(tmp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, kControlMode);
    if (fd < 0 && errno == EEXIST && ::unlink(tmp.c_str()) == 0)
        fd =
            ::open(tmp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, kControlMode);
    if (fd < 0)
        return logErrno(errno);
    shareWithGroup(fd, folder);
    uint8_t b[kLogRunBytes];
    putRun(b, r);
    int e = writeAll(fd, b, sizeof b, 0) && ::fdatasync(fd) == 0 ? 0 : errno;
    ::close(fd);  // a log carries no lock of SQLite's
    if (!e && ::rename(tmp.c_str(), path.c_str()) != 0)
        e = errno;
    if (e) {
        ::unlink(tmp.c_str());
        return logErrno(e);
    }
    const int d = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = d >= 0 && ::fsync(d) == 0;
    if (d >= 0)
        ::close(d);
    return synced ? 0 : B_IO_ERROR;
}

}  // namespace

namespace {

std::string& problemText()
{
    static auto* p = new std::string;
    return *p;
}

std::string& problemPath()
{
    static auto* p = new std::string;
    return *p;
}

// Whether the control file `path` (`st`) is owned as the folder's data
// files are: by this user, by the folder's owner, or by the system; in a
// folder shared by its group, also by that group (any member may write
// every data file there: the owner adds nothing but a lock-out).
bool ownedHere(const std::string& path, const struct stat& st)
{
    if (st.st_uid == ::geteuid() || st.st_uid == 0)
        return true;
    struct stat d {};
    if (::stat(folderPart(path).c_str(), &d) != 0)
        return false;
    return d.st_uid == st.st_uid || (groupShared(d) && st.st_gid == d.st_gid);
}

// What a control file owned otherwise than ownedHere allows is, naming its
// owner and group.
std::string otherOwner(const struct stat& st)
{
    const struct passwd* user = ::getpwuid(st.st_uid);
    const struct group* group = ::getgrgid(st.st_gid);
    return "owned by " + (user ? std::string(user->pw_name) : "user " + std::to_string(st.st_uid)) +
           " of " +
           (group ? "group " + std::string(group->gr_name) : "group " + std::to_string(st.st_gid)) +
           ", another user than this one and the folder's owner, and not of the group of a "
           "folder shared by its group";
}

}  // namespace

const std::string& problem()
{
    return problemText();
}

const std::string& problemFile()
{
    return problemPath();
}

void noteProblem(const std::string& line, const std::string& file)
{
    problemText() = line;
    problemPath() = file;
}

void clearProblem()
{
    problemText().clear();
    problemPath().clear();
}

bool plainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

int openControl(const std::string& path, int flags, int& fd)
{
    fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kControlMode);
    const char* why = nullptr;
    std::string whose;
    if (fd < 0) {
        const int e = errno;
        struct stat st {};
        if (e == ENOENT)
            return B_FILE_NOT_FOUND;
        if (e == ELOOP)
            why = "a symbolic link";
        else if (e == ENXIO)
            why = "not a regular file";
        else if ((e == EACCES || e == EPERM) && ::lstat(path.c_str(), &st) == 0 &&
                 S_ISREG(st.st_mode) && !ownedHere(path, st))
            // another group's, which this user may not even read: told as such
            why = (whose = otherOwner(st)).c_str();
        else
            return logErrno(e);
    } else {
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            const int e = errno;
            ::close(fd);
            fd = -1;
            return logErrno(e);
        }
        if (!S_ISREG(st.st_mode))
            why = "not a regular file";
        else if (st.st_nlink != 1)
            why = "a file of more than one name (a hard link)";
        else if (!ownedHere(path, st))
            why = (whose = otherOwner(st)).c_str();
        else if ((flags & O_CREAT) && (flags & O_EXCL))
            shareWithGroup(fd, folderPart(path));
        if (why) {
            // a control file carries no lock of SQLite's: closing it is harmless
            ::close(fd);
            fd = -1;
        }
    }
    if (!why)
        return 0;
    noteProblem(path + " is " + why +
                    ", not the record manager's own file: it was left untouched and nothing was "
                    "opened; move it away (keep it if it may hold a log) and try again",
                path);
    return B_RECOVERY_FILE;
}

std::string damageLine(const std::string& path, const std::string& what)
{
    return "the transaction log " + path + " is damaged (" + what +
           "): it was kept as it is and no file was changed; keep a copy of the folder with it "
           "and restore the company from a backup";
}

LogKind readLogRun(const std::string& path, LogRun& out)
{
    out = LogRun();
    int fd = -1;
    const int st = openControl(path, O_RDONLY, fd);
    if (st == B_FILE_NOT_FOUND)
        return LogKind::Missing;
    if (st == B_RECOVERY_FILE)
        return LogKind::Damaged;
    if (st)
        return LogKind::Unreadable;
    uint8_t b[kLogRunBytes];
    const ssize_t n = ::pread(fd, b, sizeof b, 0);
    ::close(fd);
    if (n < 0)
        return LogKind::Unreadable;
    if (parseRun(b, size_t(n), out))
        return LogKind::Run;
    if (n == 0 || (n >= 8 && std::memcmp(b, kLogMagicOlder, 8) == 0))
        return LogKind::Older;
    noteProblem(damageLine(path, "its header does not parse"), path);
    return LogKind::Damaged;
}

bool logStandsFor(const LogRun& log, int64_t mark)
{
    if (mark > 0 && (mark >> 32) == (log.run >> 32))
        return true;
    if (log.prior == -1)
        return true;
    return log.prior > 0 && mark > 0 && (mark >> 32) == (log.prior >> 32) && mark <= log.prior;
}

int takeLog(const std::string& folder, int slot, int64_t note, int64_t fresh, int& fd, int64_t& run)
{
    const std::string path = logPath(folder, slot);
    int st = openControl(path, O_RDWR, fd);
    if (st == B_PERMISSION_ERROR && openControl(path, O_RDONLY, fd) == 0) {
        // a log of the folder's own that this user may read but not write
        // (another station user's, made under a narrower umask): made anew
        // as this user's, going on with its run
        uint8_t b[kLogRunBytes];
        LogRun kept;
        const bool parsed = ::pread(fd, b, sizeof b, 0) == ssize_t(sizeof b) &&
                            parseRun(b, sizeof b, kept) && kept.done >= 0;
        ::close(fd);
        fd = -1;
        if (!parsed || (st = makeLog(folder, slot, kept)) == 0)
            st = openControl(path, O_RDWR, fd);
    }
    if (st && st != B_FILE_NOT_FOUND)
        return st;
    LogRun r;
    if (fd >= 0) {
        uint8_t b[kLogRunBytes];
        const ssize_t n = ::pread(fd, b, sizeof b, 0);
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            fd = -1;
            return logErrno(e);
        }
        if (parseRun(b, size_t(n), r)) {
            // the count goes on past what the log brought in and what the
            // slot's last holder finished
            int64_t count = r.done < 0 ? 0 : r.done;
            if (note > 0 && (note >> 32) == (r.run >> 32))
                count = std::max(count, note & 0xffffffff);
            run = r.run | count;
            return 0;
        }
        ::close(fd);
        fd = -1;
        if (n > 0 && !(n >= 8 && std::memcmp(b, kLogMagicOlder, 8) == 0)) {
            noteProblem(damageLine(path, "its header does not parse"), path);
            return B_RECOVERY_FILE;
        }
        // an older build's log, empty: its marks stand as they stood
        r.prior = -1;
    } else {
        // the slot's log is missing (lost, or never made): what its holder
        // finished still stands
        r.prior = note;
    }
    r.run = fresh;
    r.done = 0;
    if ((st = makeLog(folder, slot, r)))
        return st;
    if ((st = openControl(path, O_RDWR, fd)))
        return st == B_FILE_NOT_FOUND ? B_IO_ERROR : st;
    run = fresh;
    return 0;
}

int renewLogRun(int fd, int64_t fresh)
{
    uint8_t b[kLogRunBytes];
    LogRun r;
    if (::pread(fd, b, sizeof b, 0) != ssize_t(sizeof b) || !parseRun(b, sizeof b, r))
        return B_IO_ERROR;
    r.prior = r.prior == -1 ? -1 : (r.run | 0xffffffff);
    r.run = fresh;
    r.done = 0;
    putRun(b, r);
    return writeAll(fd, b, sizeof b, 0) && ::fdatasync(fd) == 0 ? 0 : logErrno(errno);
}

int emptyLog(int fd, int64_t done)
{
    uint8_t b[kLogRunBytes];
    LogRun r;
    const ssize_t n = ::pread(fd, b, sizeof b, 0);
    if (n < 0)
        return logErrno(errno);
    if (!parseRun(b, size_t(n), r))
        return ::ftruncate(fd, 0) == 0 ? 0 : logErrno(errno);  // an older build's log
    // what was brought in is noted before the records go
    const int64_t count = done > 0 && (done >> 32) == (r.run >> 32) ? done & 0xffffffff : 0;
    if (r.done < 0 || count > r.done || std::memcmp(b, kLogRunMagic, 8) != 0) {
        r.done = std::max<int64_t>(r.done, count);
        putRun(b, r);
        if (!writeAll(fd, b, sizeof b, 0) || ::fdatasync(fd) != 0)
            return logErrno(errno);
    }
    return ::ftruncate(fd, off_t(kLogRunBytes)) == 0 ? 0 : logErrno(errno);
}

namespace {

bool allZero(const uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i])
            return false;
    return true;
}

}  // namespace

namespace {

bool readAt(int fd, uint8_t* p, size_t n, off_t at)
{
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, p + got, n - got, at + off_t(got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        got += size_t(r);
    }
    return true;
}

// Whether the bytes of `fd` from `at` to `end` are all zeros, read in
// pieces; false also when they cannot be read.
bool zerosFrom(int fd, off_t at, off_t end)
{
    uint8_t b[65536];
    while (at < end) {
        const size_t n = size_t(std::min<off_t>(end - at, off_t(sizeof b)));
        if (!readAt(fd, b, n, at) || !allZero(b, n))
            return false;
        at += off_t(n);
    }
    return true;
}

}  // namespace

int scanLog(int fd, const std::string& path, LogScan& out, const EachRecord& each)
{
    out = LogScan();
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return B_IO_ERROR;
    const off_t size = st.st_size;
    if (size == 0)
        return 0;
    const auto damaged = [&](const std::string& what) {
        noteProblem(damageLine(path, what), path);
        return B_RECOVERY_FILE;
    };
    uint8_t head[kLogRunBytes];
    const size_t headLen = size_t(std::min<off_t>(size, off_t(kLogRunBytes)));
    if (!readAt(fd, head, headLen, 0))
        return B_IO_ERROR;
    off_t at = 0;
    if (runMagic(head, headLen)) {
        if (!parseRun(head, headLen, out.run))
            return damaged("its header does not parse");
        out.headed = true;
        at = off_t(kLogRunBytes);
    } else if (!(headLen >= 8 && std::memcmp(head, kLogMagicOlder, 8) == 0)) {
        return damaged("its header does not parse");
    }
    const int64_t run = out.run.run;
    // (records the run's `done` covers were brought in: their cutting away
    // may not have reached the disk)
    int64_t last = out.headed && out.run.done >= 0 ? run | out.run.done : 0;
    int64_t prev = 0;
    std::vector<uint8_t> body;
    while (at < size) {
        const off_t rest = size - at;
        uint8_t h[kLogHeader];
        const size_t hn = size_t(std::min<off_t>(rest, off_t(kLogHeader)));
        if (!readAt(fd, h, hn, at))
            return B_IO_ERROR;
        const bool counted = hn >= 8 && std::memcmp(h, kLogMagic, 8) == 0;
        const bool older = hn >= 8 && std::memcmp(h, kLogMagicOlder, 8) == 0;
        if (hn < kLogHeader || (!counted && !older)) {
            // a record whose write was cut short at its start, or blocks
            // the file took without their bytes
            if (hn < kLogHeader || zerosFrom(fd, at, size)) {
                out.torn = true;
                break;
            }
            return damaged("bytes that are no record at offset " + std::to_string(at));
        }
        if (counted && !out.headed)
            return damaged("its header is missing");
        Reader hr{h + 8, 8};
        const uint32_t len = hr.get<uint32_t>();
        const uint32_t sum = hr.get<uint32_t>();
        if (off_t(len) > rest) {
            out.torn = true;  // cut inside its last record
            break;
        }
        if (len < kLogHeader)
            return damaged("a record of a bad length at offset " + std::to_string(at));
        body.resize(len - kLogHeader);
        if (!readAt(fd, body.data(), body.size(), at + off_t(kLogHeader)))
            return B_IO_ERROR;
        if (logChecksum(body.data(), body.size()) != sum) {
            if (off_t(len) == rest) {
                out.torn = true;  // the last record garbled
                break;
            }
            return damaged("a record that fails its checksum, with records after it, at offset " +
                           std::to_string(at));
        }
        LogRecord r;
        if (!parseRecord(body.data(), body.size(), out.headed, counted, r))
            return damaged("a record that does not parse at offset " + std::to_string(at));
        for (const LogPart& f : r.files)
            if (!plainName(f.file))
                return damaged("a record naming a file outside its folder at offset " +
                               std::to_string(at));
        out.uncounted = out.uncounted || older;
        if (counted) {
            if ((r.txrun >> 32) == (run >> 32)) {
                if (r.txrun <= prev || (r.txrun & 0xffffffff) == 0)
                    return damaged("a record out of order at offset " + std::to_string(at));
                prev = r.txrun;
                last = std::max(last, prev);
            } else if (!logStandsFor(LogRun{0, out.run.prior, -1}, r.txrun)) {
                return damaged("a record of another log at offset " + std::to_string(at));
            }
        }
        each(r, at, len);
        at += off_t(len);
    }
    out.last = last;
    return 0;
}

int readRecord(int fd, off_t at, uint32_t len, bool headed, std::vector<uint8_t>& buf, LogRecord& r)
{
    r = LogRecord();
    buf.resize(len);
    if (len < kLogHeader || !readAt(fd, buf.data(), len, at))
        return B_IO_ERROR;
    const bool counted = std::memcmp(buf.data(), kLogMagic, 8) == 0;
    return parseRecord(buf.data() + kLogHeader, len - kLogHeader, headed, counted, r) ? 0
                                                                                      : B_IO_ERROR;
}

bool logLost(const LogScan& log, int64_t mark)
{
    return log.headed && log.last > 0 && (mark >> 32) == (log.run.run >> 32) && mark > log.last;
}

std::map<int64_t, std::vector<LogOther>> logTransactions(const std::string& path)
{
    std::map<int64_t, std::vector<LogOther>> ids;
    int fd = -1;
    if (openControl(path, O_RDONLY, fd))
        return ids;
    LogScan log;
    std::map<int64_t, std::vector<LogOther>> found;
    if (scanLog(fd, path, log,
                [&](const LogRecord& r, off_t, uint32_t) { found[r.txid] = r.others; }) == 0)
        ids = std::move(found);
    ::close(fd);
    return ids;
}

int appendLog(int fd, off_t at, const std::vector<uint8_t>& record)
{
    size_t done = 0;
    int e = 0;
    while (done < record.size()) {
        const ssize_t n =
            ::pwrite(fd, record.data() + done, record.size() - done, at + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            e = n < 0 ? errno : ENOSPC;
            break;
        }
        done += size_t(n);
    }
    if (!e && ::fdatasync(fd) != 0)
        e = errno;
    if (!e)
        return 0;
    if (::ftruncate(fd, at) == 0)
        ::fdatasync(fd);
    return e == ENOSPC || e == EDQUOT ? B_DISK_FULL : B_IO_ERROR;
}

}  // namespace recman
