// The transaction log of a folder: the after-images of the records that
// transactions over several local data files wrote, the commit of those
// transactions (see "Commit" at the top of api.cpp).
//
// Each process that ends such transactions holds a slot of the folder's
// marker file (marker.hpp) for its life; the log of slot N is the file
// ".recman-tx-log-N" beside it. A log is a sequence of records, each
// appended in one write and synced:
//
//   "RMTXLOG2"  length (u32, the whole record)  checksum (u32, of what follows)
//   txid (i64)  txrun (i64: the transaction's "txrun" in this folder)
//   others (u16), each: folder (u16 length + bytes, relative to this
//       folder), slot (i32), txrun (i64; not in a log without its run):
//       the logs of the transaction's other folders, and the transaction's
//       "txrun" there
//   files (u16), each: name (u16 length + bytes: a plain name of a file
//       of this folder), file id (u64), sequence number (i64), records
//       (u32), each: position (u32), present (u8), version (i64), length
//       (u32), bytes
//
// Integers are little-endian. Records of older builds ("RMTXLOG1") lack
// the txrun. Within a run the counts of the records go up.
//
// Before the records, the log's run (logs of older builds lack it; their
// records begin at the start):
//
//   "RMTXRUN2"  run (i64)  prior (i64)  checksum (u32, of run, prior and
//   done)  done (u32: the count of the run up to which every record of the
//   log was brought into its files and cut away)
//
// ("RMTXRUN1", of older builds: the checksum of run and prior, zeros.)
//
// What the log holds is told from a write a power loss cut short (a torn
// tail: the last record cut or garbled, no byte after it; dropped) and
// from damage (a record that fails with bytes after it, one that names a
// path, a header that does not parse, counts out of order, or a file
// marked with a count of the run past the last record and past `done`;
// in a log whose records carry no count, a file marked with a later
// transaction of the run than its last whole record holds of it, or, the
// last record cut, than the count that record stands at): damage stops
// the open with 14 and keeps the log as it is.
//
// Every transaction logged there is marked in its files with that run (the
// high 32 bits) and a count. A log is made, with a run drawn, where the
// slot's process finds none; the processes that take the slot after it go
// on with the run of the log they find, whose records are all in their
// files by then. So a mark of the run stands for a transaction that this
// very log held, and a log made again (the earlier one lost, or another
// folder's log beside the file) never stands for a mark of another run.
// `prior` keeps what the log stands for besides: when it was made where
// the slot's earlier log was missing, the slot's note of what that log's
// holder finished (marker.hpp: the marks of that run up to that count);
// when it took the place of an older build's log, -1 (every mark, as that
// build held); when its run was spent, that run whole; 0: nothing.
//
// A log is emptied (cut back to its run) once every file it names holds
// its records on the disk; it is never removed while its folder is in use.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace recman {

constexpr const char* kLogPrefix = ".recman-tx-log-";
constexpr char kLogMagic[9] = "RMTXLOG2";
constexpr char kLogMagicOlder[9] = "RMTXLOG1";
constexpr size_t kLogHeader = 16;  // magic, length, checksum

constexpr char kLogRunMagic[9] = "RMTXRUN2";
constexpr char kLogRunMagicOlder[9] = "RMTXRUN1";
constexpr size_t kLogRunBytes = 32;

// The mode control files (the marker file, the logs) are made with: that
// of the most private data files whose after-images a log carries (the
// users, settings and card files), less the umask; in a folder shared by
// its group (group-writable, not world-writable) with the folder's group
// and this mode whatever the umask, so that every station user of the
// group may take them.
constexpr unsigned kControlMode = 0660;

// Opens the control file `path` (the marker file, a log) with `flags`
// (O_RDONLY, O_RDWR, with O_CREAT | O_EXCL: made with kControlMode)
// without following a link or waiting on a pipe, and checks that it is a
// regular file of one link owned by this user, the folder's owner or
// root, or, in a folder shared by its group, by that group: 0 and `fd`;
// 12 when it is missing; 14 (and the line why, problem()) when it is not
// such a file, left untouched; else the status of the failure.
int openControl(const std::string& path, int flags, int& fd);

// The line that tells why the last refusal with 14 came (the file, and
// what to do), and the file at fault it names (a log, a control file, a
// data file); empty when none since clearProblem().
const std::string& problem();
const std::string& problemFile();
void noteProblem(const std::string& line, const std::string& file);
void clearProblem();

// Whether `name` is a plain name of a file in the folder (no "/", not "."
// or "..", not empty, no NUL).
bool plainName(const std::string& name);

// The checksum of a record's body: CRC-32 (that of zip), as logs already on
// disk carry it.
uint32_t logChecksum(const uint8_t* p, size_t n);

// The log of slot `slot` of the marker file in `folder`.
std::string logPath(const std::string& folder, int slot);

// One record's after-image: the record at `pos` as the transaction left it
// (absent: deleted).
struct LogOp {
    uint32_t pos = 0;
    bool present = false;
    int64_t ver = 0;
    const uint8_t* data = nullptr;
    uint32_t len = 0;
};

// What one data file took from a transaction: its sequence number after it
// (one more than before) and the after-images.
struct LogPart {
    std::string file;  // relative to the log's folder
    uint64_t fileId = 0;
    int64_t seq = 0;
    std::vector<LogOp> ops;
};

struct LogOther {
    std::string folder;  // relative to the log's folder
    int slot = 0;
    int64_t run = 0;  // the transaction's "txrun" there (0: not known)
};

// A record as read back; its LogOps point into the bytes it was read from.
struct LogRecord {
    int64_t txid = 0;
    int64_t txrun = 0;  // 0: a record of an older build
    std::vector<LogOther> others;
    std::vector<LogPart> files;
};

// A log's run and what it stands for besides (above).
struct LogRun {
    int64_t run = 0;  // the high 32 bits; the count bits zero
    int64_t prior = 0;
    int64_t done = -1;  // the count brought in and cut away; -1: not told (older build)
};

enum class LogKind {
    Missing,
    Older,       // a log without a run (an older build's)
    Run,         // a log with its run
    Unreadable,  // there, but it cannot be read
    Damaged,     // a header that does not parse, or not a plain file (problem())
};
LogKind readLogRun(const std::string& path, LogRun& out);

// Whether a log of `size` bytes holds records: past a run (a record of a
// file is longer than a run, so an older build's log of that size holds
// none either).
inline bool logHoldsRecords(off_t size)
{
    return size > off_t(kLogRunBytes);
}

// Whether the log `log` stands for a file's mark `mark` (the "txrun" of
// its last logged transaction): the log's own run, or one that `prior`
// covers.
bool logStandsFor(const LogRun& log, int64_t mark);

// The log of slot `slot` in `folder` for the process that took the slot
// (it holds no records: the caller looked), opened read-write into `fd`:
// the log found there (made anew with its run when this user may read it
// but not write it), or, where none is, or one of an older build, a log
// made with the run `fresh` and made durable with its folder. `note` is
// what the slot noted done before it was taken (marker.hpp). `run` is the
// "txrun" the holder goes on from: the log's run with the count of the
// note when the note is of that run. 0 or a status.
int takeLog(const std::string& folder, int slot, int64_t note, int64_t fresh, int& fd,
            int64_t& run);
// The run of the log `fd` becomes `fresh` (its count spent), standing for
// every mark of the run it had; synced. 0 or a status.
int renewLogRun(int fd, int64_t fresh);
// Empties the log `fd` (cut back to its run) once every file holds its
// records on the disk, noting in its run that the count `done` (the
// "txrun" of its last record) was brought in; synced. 0 or a status.
int emptyLog(int fd, int64_t done);

// Builds one record in a buffer that is kept from one transaction to the
// next.
class LogWriter {
public:
    void begin(int64_t txid, int64_t txrun, const std::vector<LogOther>& others);
    void beginFile(const std::string& file, uint64_t fileId, int64_t seq);
    void op(uint32_t pos, bool present, int64_t ver, const uint8_t* data, size_t len);
    void endFile();
    // Ends the record: length and checksum filled in.
    const std::vector<uint8_t>& finish();
    const std::vector<uint8_t>& bytes() const { return buf_; }

private:
    void put(const void* p, size_t n);
    template <class T>
    void putInt(T v);
    void putText(const std::string& s);
    std::vector<uint8_t> buf_;
    size_t filesAt_ = 0;  // where the count of files stands
    uint16_t files_ = 0;
    size_t opsAt_ = 0;  // where the current file's count of records stands
    uint32_t ops_ = 0;
};

// What a log tells besides its records: its run, whether its last record
// was cut or garbled (a torn tail, dropped), and the "txrun" up to which
// it tells what its files took (its last record's, or its run's `done`;
// 0 when it cannot tell).
struct LogScan {
    LogRun run;
    bool headed = false;  // with its run
    bool torn = false;
    bool uncounted = false;  // its records carry no count (an older build's)
    int64_t last = 0;
};
// Reads the log open as `fd` (named `path` in what it tells) one record at
// a time (in memory: the largest record), calling `each` with every whole
// record, where it lies and its length; the record's ops point into bytes
// that serve the next record. 0; 14 when it is damaged (above; the line
// why, problem()); 2 when it cannot be read.
using EachRecord = std::function<void(const LogRecord& r, off_t at, uint32_t len)>;
int scanLog(int fd, const std::string& path, LogScan& out, const EachRecord& each);
// Reads back the record that scanLog found at `at`, `len` bytes, into `r`,
// whose ops point into `buf`; 0 or 2.
int readRecord(int fd, off_t at, uint32_t len, bool headed, std::vector<uint8_t>& buf,
               LogRecord& r);
// Whether the log lost what the file mark `mark` of its run stands for: a
// mark past what it tells of its run (damage).
bool logLost(const LogScan& log, int64_t mark);
// The transactions of which the log at `path` holds a whole record, each
// with the other folders its record names (none when it cannot be read).
std::map<int64_t, std::vector<LogOther>> logTransactions(const std::string& path);
// The line for damage found in the log `path`: what, and what to do.
std::string damageLine(const std::string& path, const std::string& what);

// Appends `record` at `at` in the log `fd` and syncs it; 0 or a status (18
// for a full disk). On a failure the log is cut back to `at`.
int appendLog(int fd, off_t at, const std::vector<uint8_t>& record);

}  // namespace recman
