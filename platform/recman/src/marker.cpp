/*
 * Handles a folder's marker file: resolving and spelling the paths that name it, and reading and
 * writing its fixed-size slots with pread and pwrite at slotOffset. components, absolute and
 * joined normalise paths lexically; folderOf, relativePath and joinPath build on them, and
 * markerRef and parseMarkerRef build the "<path>#<slot>" text. A slot holds text written by
 * writeSlot and read back by readSlot; clearSlot blanks only its id. A separate checksummed note
 * sits in the slot's last 16 bytes. markerTxState combines a slot read with a lock probe to judge
 * a transaction's fate.
 */
#include "marker.hpp"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "recman.h"
#include "store.hpp"

namespace recman {

namespace {

// Splits on '/', dropping empty and "." parts and folding ".." into the part before it. A ".."
// with nothing left to fold is kept for relative paths and dropped at the root: "/a/../../b" gives
// [b], while "../x" gives ["..", "x"].
std::vector<std::string> components(const std::string& path)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        const std::string c = path.substr(at, end - at);
        if (c == "..") {
            if (!out.empty() && out.back() != "..")
                out.pop_back();
            else if (path.empty() || path[0] != '/')
                out.push_back(c);
        } else if (!c.empty() && c != ".") {
            out.push_back(c);
        }
        at = end + 1;
    }
    return out;
}

// If getcwd fails, the path is taken as relative to the root.
std::string absolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd))
        return "/" + path;
    return std::string(cwd) + "/" + path;
}

// For example, {"..", "b"} unrooted gives "../b". No parts gives "/" when rooted and "."
// otherwise.
std::string joined(const std::vector<std::string>& parts, bool rooted)
{
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() && !rooted ? "" : "/") + p;
    return out.empty() ? (rooted ? "/" : ".") : out;
}

int ioStatus(int e)
{
    return e == ENOSPC || e == EDQUOT ? B_DISK_FULL : B_IO_ERROR;
}

}  // namespace

// realpath makes two spellings of one folder give one text. If it fails, the folder is only
// normalised lexically.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string dir =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    char buf[PATH_MAX];
    if (::realpath(dir.c_str(), buf))
        return buf;
    return joined(components(absolute(dir)), true);
}

// Example: from /d/a to /d/b/m shares the part "d". That gives one ".." and then "b/m", i.e.
// "../b/m".
std::string relativePath(const std::string& from, const std::string& to)
{
    const std::vector<std::string> a = components(from), b = components(to);
    size_t common = 0;
    while (common < a.size() && common < b.size() && a[common] == b[common])
        ++common;
    std::vector<std::string> out(a.size() - common, "..");
    out.insert(out.end(), b.begin() + long(common), b.end());
    return joined(out, false);
}

std::string joinPath(const std::string& from, const std::string& rel)
{
    return joined(components(from + "/" + rel), true);
}

std::string markerRef(const std::string& fileFolder, const std::string& marker, int slot)
{
    return relativePath(fileFolder, marker) + "#" + std::to_string(slot);
}

bool parseMarkerRef(const std::string& fileFolder, const std::string& ref, std::string& marker,
                    int& slot)
{
    // The last '#' splits the reference. Absolute paths and an empty path or slot part are
    // refused.
    const size_t hash = ref.rfind('#');
    if (ref.empty() || ref[0] == '/' || hash == std::string::npos || hash == 0 ||
        hash + 1 == ref.size())
        return false;
    char* end = nullptr;
    const long n = std::strtol(ref.c_str() + hash + 1, &end, 10);
    // The slot must be digits only, in the range 0 to kMaxSlots - 1.
    if (*end != '\0' || n < 0 || n >= kMaxSlots)
        return false;
    marker = joinPath(fileFolder, ref.substr(0, hash));
    slot = int(n);
    return true;
}

int readSlot(int fd, int slot, Slot& out)
{
    out = Slot();
    std::string text(size_t(kSlotSize), '\0');
    ssize_t got = 0;
    // Reads are retried on EINTR. End of file stops early, so a slot past the file's end reads as
    // empty.
    while (got < kSlotSize) {
        const ssize_t n =
            ::pread(fd, &text[size_t(got)], size_t(kSlotSize - got), slotOffset(slot) + got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return B_IO_ERROR;
        }
        if (n == 0)
            break;
        got += n;
    }
    text.resize(size_t(got));
    const size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    // Text is cut at the first NUL. Fewer than 17 characters, or no newline after the 16 hex
    // digits, means txid stays 0.
    if (text.size() < 17 || text[16] != '\n')
        return 0;  // never written: no transaction
    char* end = nullptr;
    out.txid = int64_t(std::strtoull(text.substr(0, 16).c_str(), &end, 16));
    size_t at = 17;
    // Paths are collected until the first empty line.
    while (at < text.size()) {
        const size_t nl = text.find('\n', at);
        if (nl == std::string::npos || nl == at)
            break;
        out.files.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    return 0;
}

int writeSlot(int fd, int slot, const Slot& s, bool whole)
{
    char id[17];
    std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(s.txid));
    std::string text = std::string(id) + "\n";
    for (const std::string& f : s.files)
        text += f + "\n";
    text += "\n";
    // The size is checked before any write, so a list too long for a slot never overwrites the old
    // text.
    if (off_t(text.size()) > kSlotSize)
        return B_NOT_ALLOWED;  // more files than a slot can name
    // Padding to the full slot also zeroes the last 16 bytes, so slotDone then reports nothing
    // done.
    if (whole)
        text.resize(size_t(kSlotSize), '\0');
    size_t put = 0;
    while (put < text.size()) {
        const ssize_t n =
            ::pwrite(fd, text.data() + put, text.size() - put, slotOffset(slot) + off_t(put));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as EIO, so the loop cannot spin.
        if (n <= 0)
            return ioStatus(n < 0 ? errno : EIO);
        put += size_t(n);
    }
    return ::fdatasync(fd) == 0 ? 0 : ioStatus(errno);
}

int clearSlot(int fd, int slot, bool sync)
{
    // Overwriting only the 16 id digits with '0' characters makes readSlot give txid 0. The file
    // list stays in the slot.
    static const char zeros[] = "0000000000000000";
    if (::pwrite(fd, zeros, 16, slotOffset(slot)) != 16)
        return ioStatus(errno);
    if (sync && ::fdatasync(fd) != 0)
        return ioStatus(errno);
    return 0;
}

namespace {

constexpr off_t kDoneAt = kSlotSize - 16;

void putLe(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

uint64_t getLe(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= uint64_t(p[i]) << (8 * i);
    return v;
}

}  // namespace

// Stores the value and its complement: for done = 5, 05 00 ... then FA FF .... A torn or
// never-written note fails the check in slotDone.
int writeSlotDone(int fd, int slot, int64_t done)
{
    uint8_t b[16];
    putLe(b, uint64_t(done));
    putLe(b + 8, ~uint64_t(done));
    const ssize_t n = ::pwrite(fd, b, sizeof b, slotOffset(slot) + kDoneAt);
    return n == ssize_t(sizeof b) ? 0 : ioStatus(n < 0 ? errno : ENOSPC);
}

int64_t slotDone(int fd, int slot)
{
    uint8_t b[16];
    // A short read, such as a file that does not reach this slot, counts as nothing done.
    if (::pread(fd, b, sizeof b, slotOffset(slot) + kDoneAt) != ssize_t(sizeof b))
        return 0;
    const uint64_t v = getLe(b);
    // Zero, a mismatched complement or a negative value all give 0.
    return v != 0 && getLe(b + 8) == ~v && int64_t(v) > 0 ? int64_t(v) : 0;
}

int64_t slotDone(const std::string& marker, int slot)
{
    int fd = -1;
    if (openControl(marker, O_RDONLY, fd))
        return 0;
    const int64_t v = slotDone(fd, slot);
    ::close(fd);  // a marker, not a data file: no lock of SQLite's is on it
    return v;
}

// Unresolvable when the marker cannot be opened or read. Another id (including 0) means Committed.
// The same id means Running if byteHeld reports a write lock at the slot's offset, and Dead
// otherwise.
TxState markerTxState(const std::string& marker, int slot, int64_t txid)
{
    int fd = -1;
    if (openControl(marker, O_RDONLY, fd))
        return TxState::Unresolvable;
    Slot s;
    const int st = readSlot(fd, slot, s);
    const bool held = !st && s.txid == txid && byteHeld(fd, F_WRLCK, slotOffset(slot));
    ::close(fd);  // a marker, not a data file: no lock of SQLite's is on it
    if (st)
        return TxState::Unresolvable;
    if (s.txid != txid)
        return TxState::Committed;
    return held ? TxState::Running : TxState::Dead;
}

}  // namespace recman
