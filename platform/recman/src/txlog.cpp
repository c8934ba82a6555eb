#include "txlog.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <array>
#include <cerrno>
#include <cstring>

#include "recman.h"

namespace recman {

namespace {

// CRC-32 (the polynomial of zip and PNG), eight bytes a step: table k
// gives the remainder of a byte followed by k zero bytes.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr CrcTables makeCrcTables()
{
    CrcTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    for (size_t k = 1; k < 8; ++k)
        for (uint32_t i = 0; i < 256; ++i)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

constexpr CrcTables kCrc = makeCrcTables();

}  // namespace

namespace {

uint32_t crcByTables(uint32_t c, const uint8_t* p, size_t n)
{
    for (; n >= 8; p += 8, n -= 8) {
        const uint32_t lo = c ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                 uint32_t(p[3]) << 24);
        c = kCrc[7][lo & 0xFF] ^ kCrc[6][(lo >> 8) & 0xFF] ^ kCrc[5][(lo >> 16) & 0xFF] ^
            kCrc[4][lo >> 24] ^ kCrc[3][p[4]] ^ kCrc[2][p[5]] ^ kCrc[1][p[6]] ^ kCrc[0][p[7]];
    }
    for (; n > 0; ++p, --n)
        c = kCrc[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    return c;
}

#if defined(__x86_64__)
// The same CRC folded 64 bytes a step with carry-less multiplication: four
// 128-bit lanes, each multiplied by x^(512+64) and x^512 modulo the
// polynomial (bit-reflected) and added to the next 64 bytes, then the lanes
// folded into one, that one to 64 and 32 bits, and a Barrett reduction.
// `n` is a multiple of 16, at least 64. A log record of a posting batch is
// some hundreds of kilobytes: by tables that was a twentieth of the run.
#define RECMAN_FOLDING __attribute__((target("pclmul,sse4.1")))

RECMAN_FOLDING inline __m128i load(const uint8_t* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

RECMAN_FOLDING inline __m128i fold(__m128i x, __m128i k)
{
    return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

RECMAN_FOLDING uint32_t crcByFolding(uint32_t c, const uint8_t* p, size_t n)
{
    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(c)));
    __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
    p += 64;
    n -= 64;
    const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    for (; n >= 64; p += 64, n -= 64) {
        x1 = _mm_xor_si128(fold(x1, k1k2), load(p));
        x2 = _mm_xor_si128(fold(x2, k1k2), load(p + 16));
        x3 = _mm_xor_si128(fold(x3, k1k2), load(p + 32));
        x4 = _mm_xor_si128(fold(x4, k1k2), load(p + 48));
    }
    const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    x1 = _mm_xor_si128(fold(x1, k3k4), x2);
    x1 = _mm_xor_si128(fold(x1, k3k4), x3);
    x1 = _mm_xor_si128(fold(x1, k3k4), x4);
    for (; n >= 16; p += 16, n -= 16)
        x1 = _mm_xor_si128(fold(x1, k3k4), load(p));
    // 128 to 64 bits (32 zero bits appended), then to 32
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(k3k4, x1, 0x01), _mm_srli_si128(x1, 8));
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
    const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k5, 0x00),
                       _mm_srli_si128(x1, 4));
    // Barrett: the polynomial and its reciprocal
    const __m128i poly = _mm_set_epi64x(0x1F7011641, 0x1DB710641);
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly, 0x00);
    return uint32_t(_mm_extract_epi32(_mm_xor_si128(t, x1), 1));
}

bool canFold()
{
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return can;
}
#endif

}  // namespace

uint32_t logChecksum(const uint8_t* p, size_t n)
{
    uint32_t c = 0xFFFFFFFFu;
#if defined(__x86_64__)
    if (n >= 64 && canFold()) {
        const size_t whole = n & ~size_t(15);
        c = crcByFolding(c, p, whole);
        p += whole;
        n -= whole;
    }
#endif
    return crcByTables(c, p, n) ^ 0xFFFFFFFFu;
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

bool parseRecord(const uint8_t* p, size_t n, bool runs, LogRecord& r)
{
    Reader in{p, n};
    r.txid = in.get<int64_t>();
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
    const auto* b = static_cast<const uint8_t*>(p);
    buf_.insert(buf_.end(), b, b + n);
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

void LogWriter::begin(int64_t txid, const std::vector<LogOther>& others)
{
    buf_.clear();
    put(kLogMagic, 8);
    putInt(uint32_t(0));
    putInt(uint32_t(0));
    putInt(txid);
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

void putRun(uint8_t (&b)[kLogRunBytes], const LogRun& r)
{
    std::memcpy(b, kLogRunMagic, 8);
    store(b + 8, r.run);
    store(b + 16, r.prior);
    store(b + 24, logChecksum(b + 8, 16));
    store(b + 28, uint32_t(0));
}

bool parseRun(const uint8_t* p, size_t n, LogRun& out)
{
    if (n < kLogRunBytes || std::memcmp(p, kLogRunMagic, 8) != 0)
        return false;
    Reader in{p + 8, kLogRunBytes - 8};
    LogRun r;
    r.run = in.get<int64_t>();
    r.prior = in.get<int64_t>();
    if (in.get<uint32_t>() != logChecksum(p + 8, 16) || r.run <= 0)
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

// The log of `slot` made anew, holding only the run `r`: written beside it
// and synced, put in its place in one rename, the folder synced, so that
// no log without its run is ever seen there. 0 or a status.
int makeLog(const std::string& folder, int slot, const LogRun& r)
{
    const std::string path = logPath(folder, slot);
    const std::string tmp = path + ".new-" + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return logErrno(errno);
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

LogKind readLogRun(const std::string& path, LogRun& out)
{
    out = LogRun();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? LogKind::Missing : LogKind::Unreadable;
    uint8_t b[kLogRunBytes];
    const ssize_t n = ::pread(fd, b, sizeof b, 0);
    ::close(fd);
    if (n < 0)
        return LogKind::Unreadable;
    return parseRun(b, size_t(n), out) ? LogKind::Run : LogKind::Older;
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
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT)
        return logErrno(errno);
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
            const bool sameRun = note > 0 && (note >> 32) == (r.run >> 32);
            run = (r.run & ~int64_t(0xffffffff)) | (sameRun ? (note & 0xffffffff) : 0);
            return 0;
        }
        // an older build's log, empty: its marks stand as they stood
        ::close(fd);
        fd = -1;
        r.prior = -1;
    } else {
        // the slot's log is missing (lost, or never made): what its holder
        // finished still stands
        r.prior = note;
    }
    r.run = fresh;
    if (const int st = makeLog(folder, slot, r))
        return st;
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return logErrno(errno);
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
    putRun(b, r);
    return writeAll(fd, b, sizeof b, 0) && ::fdatasync(fd) == 0 ? 0 : logErrno(errno);
}

size_t logStart(const std::vector<uint8_t>& bytes)
{
    // a run whose write was cut short is passed over all the same
    return bytes.size() >= kLogRunBytes && std::memcmp(bytes.data(), kLogRunMagic, 8) == 0
               ? kLogRunBytes
               : 0;
}

bool readLog(const std::string& path, std::vector<uint8_t>& bytes, std::vector<LogRecord>& out)
{
    bytes.clear();
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    // a log file carries no lock of SQLite's: closing it is harmless
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && st.st_size > 0) {
        bytes.resize(size_t(st.st_size));
        size_t got = 0;
        while (ok && got < bytes.size()) {
            const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, off_t(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += size_t(n);
        }
        bytes.resize(got);
    }
    ::close(fd);
    if (!ok)
        return false;
    size_t at = logStart(bytes);
    const bool runs = at > 0;  // a log with its run: the others' runs too
    while (bytes.size() - at >= kLogHeader && std::memcmp(bytes.data() + at, kLogMagic, 8) == 0) {
        Reader h{bytes.data() + at + 8, 8};
        const uint32_t len = h.get<uint32_t>();
        const uint32_t sum = h.get<uint32_t>();
        if (len < kLogHeader || len > bytes.size() - at)
            break;
        const uint8_t* body = bytes.data() + at + kLogHeader;
        if (logChecksum(body, len - kLogHeader) != sum)
            break;
        LogRecord r;
        if (!parseRecord(body, len - kLogHeader, runs, r))
            break;
        out.push_back(std::move(r));
        at += len;
    }
    return true;
}

std::set<int64_t> logTransactions(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::vector<LogRecord> records;
    std::set<int64_t> ids;
    if (readLog(path, bytes, records))
        for (const LogRecord& r : records)
            ids.insert(r.txid);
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
