// One data file: a SQLite database holding the records, their key indexes
// and the file's specification.
//
// Layout of the database:
//   meta(name, value)              format tag, record length, page size, file
//                                  flags, the counter for index names
//   keys(keyno, ixname, spec, col) one row per key, numbered from 0; spec is
//                                  the key's segment block (+ its collating
//                                  sequence); col names the key's column
//   rec(pos, ver, data, kc0, ...)  pos = INTEGER PRIMARY KEY = the record's
//                                  32-bit physical position; ver changes at
//                                  every update (conflict detection); data =
//                                  the record bytes; kcN = the encoded value
//                                  of key N (see keys.hpp)
// The keys given at creation have a column each, indexed (unique when the key
// allows no duplicates); an update rewrites only the indexes whose key value
// changed. A supplemental key added later is an index on the expression
// rmkey(data, X'<spec>'), an SQL function that encodes the key from the
// record: since the expression carries the key's whole definition, every
// connection keeps that index right, even one that opened the file before
// the key was added. An index entry ends with pos, so duplicates come back in
// position order, which is insertion order (a new record always gets a
// position above every existing one).
//
// Transactions over several files (BtrTransaction, api.cpp): a process
// transaction opens BEGIN IMMEDIATE on each file's connection at its first
// write there and COMMITs them all at the end. While it runs, each file
// keeps in memory the after-image of every record it changes (the last
// one). How the commit makes them durable together with one sync (the
// folder's log, txlog.hpp) is told at the top of api.cpp. Each file keeps
// in meta: "txfile", an id drawn at its first logged commit (a file made
// anew under the same name has another, so that a log never brings its
// records into it); "txseq", one up at each logged commit, which orders
// the logged commits of one file; "txlog", the slot whose log holds its
// last logged commit while that may not be on the disk yet (-1 once the
// file was synced); "txrun", which transaction of that slot's process it
// was (the run and count the slot notes as done once every file took one,
// marker.hpp). A file copied away from its folder's logs whose last logged
// commit the copied marker file does not note as done cannot tell whether
// the other files took that transaction, and is not opened (14).
// Files of an older build may hold rows of rm_tx and rm_undo (the before-
// images of a transaction and the slot that named it): opening such a file
// puts back a transaction whose slot still names it, as those builds did.
// Savepoints (BtrSavepoint) are each file's own, set at its first write
// after the savepoint was set (a file the unit does not write takes none):
// the file remembers how many after-images it held then and, for each
// record the unit writes, how it stood before its first write there;
// undoing puts those records back (File::spUndo).
//
// Lock bytes on the descriptor each File holds for its whole life (never a
// second descriptor on the data file, -wal or -shm: closing any descriptor
// of a file drops every POSIX lock the process holds on it, SQLite's too):
//   kLockBase + position   record locks (open-file-description locks)
//   kOpenByte              read-locked while the file is open (BtrCreateFile
//                          of another process tests it: 85)
//   kCommitByte            write-locked by a transaction from before its
//                          first COMMIT to after its last; a reader that sees
//                          a commit it has not checked yet waits for it to
//                          be free, so no process reads half a transaction
#pragma once

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "keys.hpp"
#include "marker.hpp"
#include "recman.h"
#include "store_core.hpp"
#include "txlog.hpp"

namespace recman {

constexpr const char* kFormatTag = "recman data file 1";

// A prepared statement that is reset when the holder goes out of scope.
// Its parameters are cleared too, unless `clear` is false: the statement's
// every use binds each of its parameters anew.
class StmtUse {
public:
    explicit StmtUse(sqlite3_stmt* s, bool clear = true) : s_(s), clear_(clear) {}
    ~StmtUse()
    {
        if (s_) {
            sqlite3_reset(s_);
            if (clear_)
                sqlite3_clear_bindings(s_);
        }
    }
    StmtUse(const StmtUse&) = delete;
    StmtUse& operator=(const StmtUse&) = delete;
    sqlite3_stmt* get() const { return s_; }

private:
    sqlite3_stmt* s_;
    bool clear_;
};

constexpr off_t kLockBase = off_t(1) << 40;
constexpr off_t kOpenByte = kLockBase - 1;
constexpr off_t kCommitByte = kLockBase - 2;

// How long a statement waits for another process's write (recman.h).
constexpr int kBusyMs = RECMAN_BUSY_WAIT_MS;

// What the commits of a run keep on the disk besides the files themselves:
// a folder's transaction log (api.cpp) and each file's -wal. Each is
// emptied once it holds its share of the room left on the disk (at most
// kLogMostBytes, kWalMostBytes; at least kLogLeastBytes, kWalLeastBytes),
// so that a run on a disk near full gives the room back before it runs out
// and needs only a small margin beyond the company (README); with room to
// spare they fill up to the most, as the syncs of emptying them cost time.
constexpr int64_t kLogMostBytes = int64_t(64) << 20;
constexpr int64_t kLogLeastBytes = int64_t(1) << 20;
constexpr int64_t kLogRoomShare = 8;                            // an eighth of the room
constexpr int64_t kWalMostBytes = int64_t(4000) * (4096 + 24);  // 4000 pages
constexpr int64_t kWalLeastBytes = int64_t(256) << 10;
constexpr int64_t kWalRoomShare = 64;  // for each file written: a posting run writes a dozen

// The room left on the disk that holds the open file `fd` (what a process
// without privileges may still take); -1 when it cannot be told.
int64_t roomOnDisk(int fd);
// What a log or -wal of `most` bytes at most, `least` at least, may hold on
// the disk of `fd`: the room's `share` in between.
int64_t shareOfRoom(int fd, int64_t least, int64_t most, int64_t share);

// Record positions to indexes, for the after-images of a transaction: open
// addressing in one array kept from one transaction to the next, emptied in
// one step (an entry of an older round counts as free), so that a record
// written costs no allocation.
class PosIndex {
public:
    static constexpr size_t kNone = SIZE_MAX;
    static constexpr size_t kKept = 4096;  // slots kept from one transaction to the next
    size_t find(uint32_t pos) const
    {
        if (slots_.empty())
            return kNone;
        for (size_t i = home(pos);; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.round != round_)
                return kNone;
            if (s.pos == pos)
                return s.at;
        }
    }
    void set(uint32_t pos, size_t at)
    {
        if ((used_ + 1) * 2 > slots_.size())
            grow();
        for (size_t i = home(pos);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.round != round_) {
                s = Slot{pos, round_, at};
                ++used_;
                return;
            }
            if (s.pos == pos) {
                s.at = at;
                return;
            }
        }
    }
    void clear()
    {
        used_ = 0;
        if (slots_.size() > kKept) {  // a large transaction's room is given back
            slots_ = std::vector<Slot>();
            round_ = 1;
            return;
        }
        if (++round_ == 0) {  // every round number used: the array starts afresh
            slots_.assign(slots_.size(), Slot{});
            round_ = 1;
        }
    }

private:
    struct Slot {
        uint32_t pos = 0;
        uint32_t round = 0;  // the round the entry belongs to; 0: never used
        size_t at = 0;
    };
    size_t home(uint32_t pos) const
    {
        return size_t(uint32_t(pos * 0x9E3779B1u) >> shift_) & mask_;
    }
    void grow()
    {
        std::vector<Slot> old;
        old.swap(slots_);
        const size_t n = old.empty() ? 64 : old.size() * 2;
        slots_.assign(n, Slot{});
        mask_ = n - 1;
        shift_ = 32 - __builtin_ctzll(n);
        const uint32_t was = round_;
        round_ = 1;
        used_ = 0;
        for (const Slot& s : old)
            if (s.round == was)
                set(s.pos, s.at);
    }
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    int shift_ = 32;
    size_t used_ = 0;
    uint32_t round_ = 1;
};

// The local store: one SQLite database per data file.
class File final : public Store {
public:
    ~File() override;

    // Opens an existing data file; 0 or a status. `recover` runs the
    // recovery of transactions whose process died (see above): 14 when a
    // transaction's marker cannot be found. A data file is a plain file of
    // its folder, known by its own name: a symbolic link there, a file of
    // a second name, or one at its -wal or -shm, gives 14 (refuseDataFile;
    // as damage of the log `log` when a log named it), nothing opened
    // through it. (A folder on the way may be a link.)
    static int open(const std::string& path, std::shared_ptr<File>& out, bool recover = true,
                    const std::string& log = {});
    // Creates (or replaces) a data file; 0 or a status.
    // The file's id replaced by `id` (RecmanSetFileId).
    int setFileId(int64_t id);
    static int create(const std::string& path, int recordLength, int pageSize, int fileFlags,
                      const std::vector<KeyDef>& keys);

    sqlite3* db() const { return db_; }
    bool local() const override { return true; }

    int keyQuery(int key, KeyQuery q, const std::string* enc, uint32_t pos, int limit, RowSet& rows,
                 bool append = false) override;
    int byPosition(uint32_t pos, Row& row, bool& found) override;
    int step(int dir, uint32_t pos, int limit, RowSet& rows) override;
    int count(int64_t& n) override;
    int rowAtRank(int key, int64_t rank, Row& row, bool& found) override;
    int rankOf(int key, const std::string& enc, uint32_t pos, int64_t& rank) override;

    // Keys with a column of their own (the keys given at creation).
    bool hasColumn(int key) const override { return !cols_[size_t(key)].empty(); }
    int insert(const std::vector<uint8_t>& data, int64_t ver, const std::vector<std::string>& encs,
               uint32_t& pos) override;
    int update(uint32_t pos, int64_t ver, const std::vector<uint8_t>& data,
               const std::vector<std::string>& encs, const std::vector<bool>& changed,
               const std::vector<uint8_t>& old) override;
    int remove(uint32_t pos, int64_t ver, const std::vector<uint8_t>& old) override;

    bool snapshot(Snapshot& out) const override
    {
        if (!shm_)
            return false;
        std::memcpy(out.hdr, const_cast<const uint8_t*>(shm_), sizeof out.hdr);
        out.seq = writeSeq_;
        return true;
    }
    bool readSign(Snapshot& out) const override
    {
        if (!readTx_)
            return snapshot(out);
        if (!readTxSigned_)
            return false;
        std::memcpy(out.hdr, readTxHdr_, sizeof out.hdr);
        out.seq = writeSeq_;
        return true;
    }
    bool unchanged(const Snapshot& s) const override
    {
        if (!shm_ || s.seq != writeSeq_)
            return false;
        uint8_t now[sizeof s.hdr];
        std::memcpy(now, const_cast<const uint8_t*>(shm_), sizeof now);
        return std::memcmp(now, s.hdr, sizeof now) == 0;
    }

    // Transactions around multi-step writes (autoincrement, index builds);
    // savepoints inside a process transaction.
    int begin() override;
    int commit() override;
    void rollback() override;
    // begin() waiting at most `ms` for another process's write.
    int beginWithin(int ms);
    // Ends what begin() began: committed when `st` is 0, else (and when the
    // commit fails) rolled back; the status.
    int endStep(int st);

    int addKey(const KeyDef& k, int& keyNo, const IndexTold& told) override;
    int dropKey(int keyNo) override;

    // ---- process transactions ----
    bool inTx() const override { return txId_ != 0; }
    int64_t txId() const { return txId_; }
    // First write of transaction `id` to this file: BEGIN IMMEDIATE within
    // kTranWaitMs (else 85), left-overs of committed transactions dropped.
    int txJoin(int64_t id) override;
    // For a transaction over several files, before the first COMMIT: inside
    // its transaction the file's sequence number goes one up, "txlog" names
    // `slot` and "txrun" holds `run`; its part of the log record (its name
    // `name` relative to the log's folder, its id, the sequence number, the
    // after-images) goes into `w`.
    int txLogPart(LogWriter& w, const std::string& name, int slot, int64_t run);
    int txCommit() override;  // COMMIT; the file leaves the transaction
    // After txCommit under this process's commit byte: every commit the
    // file holds now is whole (a transaction of another process commits
    // only under that byte), so the next read need not ask whether one is
    // still committing.
    void noteWholeCommits();
    void txRollback() override;  // ROLLBACK; the file leaves the transaction
    int spSet() override;
    int spRelease() override;
    int spUndo() override;
    int recordLock(uint32_t pos, bool wait) override;
    void recordUnlock(uint32_t pos) override;
    bool recordLockedElsewhere(uint32_t pos) override;
    // Each run of consecutive positions is let go with one call.
    void recordUnlockAll(const std::vector<uint32_t>& positions) override;
    // Whether another process holds a lock on any position from `first` to
    // `last`: one look for the records of a group of updates.
    bool recordsLockedElsewhere(uint32_t first, uint32_t last);
    // Syncs what the last COMMIT wrote to the disk; 0 or a status.
    int syncCommitted();
    bool hasSavepoint() const { return spAfter_ >= 0; }
    // Reads inside a process transaction on a file it has not written: one
    // read transaction, begun at the first read and checked once, serves
    // every read to the end of the process transaction (endReadTx).
    bool inReadTx() const { return readTx_; }
    void endReadTx();
    // Puts back the before-images of transaction `id` in a transaction of
    // its own; 0 or a status.
    int undo(int64_t id);
    // Runs recovery of transactions whose process died, and drops the rows
    // of those that committed; 0 or a status (14: a marker that cannot be
    // found).
    int recoverDead();
    // Brings the file up to the logged commits of `parts` (each with
    // whether its transaction committed: 1, did not: 0, cannot be told: -1),
    // in order of sequence number, those it lacks in a transaction of its
    // own, then syncs it; 0 or a status (14: a commit it lacks cannot be
    // told committed, or one before it is missing).
    struct RedoPart {
        const LogPart* part;
        int committed;
    };
    int redo(std::vector<RedoPart> parts);
    // "txlog" back to -1 once the file holds its logged commits on the disk
    // (at a checkpoint of the log, or the close); without waiting for a
    // file busy elsewhere (the busy timeout the caller set holds); 0 or a
    // status.
    int unlogSlot();
    // A logged commit of this process that may not be on the disk yet.
    bool logged = false;
    // Syncs the file and notes that it holds every logged commit; 0 or a
    // status.
    int settle();
    // The same at the close, by a checkpoint into the file.
    void settleClosing();
    // Closes several files at once, each settled as at its close (see
    // store.cpp); what is left of each goes with its File. `watch`, when
    // given, is told on this thread how many are closed of how many: at
    // the start, as they close and a few times a second meanwhile.
    static void closeTogether(const std::vector<File*>& files,
                              const std::function<void(size_t closed, size_t total)>& watch = {});
    // The slot "txlog" names (-1: none) and "txrun" (0: none); false when
    // they cannot be read.
    bool loggedSlot(int& slot, int64_t& run);
    // Its id ("txfile") and sequence number ("txseq"); false when they
    // cannot be read.
    bool loggedSeq(int64_t& id, int64_t& seq);
    // Own transactions of the older build past their commit point: their
    // rows are left-overs, dropped at the next first write or at the close.
    std::vector<int64_t> doneTx;
    std::string folder;  // the folder of the file, resolved (marker.hpp)
    // The file's name in the log of the folder `from` (relative to it),
    // kept for the next commit.
    const std::string& logName(const std::string& from)
    {
        if (logFrom_ != from || logCanon_ != canon) {
            logFrom_ = from;
            logCanon_ = canon;
            logName_ = relativePath(from, canon);
        }
        return logName_;
    }

    // Whether a -wal of `bytes` holds its share of the room left on the
    // disk (shareOfRoom). The room is looked at again only once the -wal has
    // taken half of what its share left it at the last look: a look is a
    // system call, which every commit of every file made, and the -wal
    // never outgrows the share that look gave.
    bool walHoldsShare(int64_t bytes);

    // The descriptor that holds the OS byte-range locks of records.
    int lockFd = -1;
    std::vector<int> spareFds;  // descriptors of this file closed only after SQLite's

    dev_t dev = 0;
    ino_t ino = 0;

private:
    File() = default;
    int connect(int flags, const std::string& name);
    // Before the close's checkpoint: the slot's mark cleared.
    void closingUnlog();
    int readSchema();
    int loadKeys();
    int endKeyChange(int rc);
    void dropStatements();
    sqlite3_stmt* prepare(sqlite3_stmt*& slot, const std::string& sql);
    // Runs a statement without parameters or rows, prepared once in `slot`;
    // 0 or a status.
    int runKept(sqlite3_stmt*& slot, const char* sql);
    // Notes how record `pos` stood before the unit's first write to it.
    void noteBefore(uint32_t pos, bool present, int64_t ver, const std::vector<uint8_t>* data);
    std::string keyExpr(const KeyDef& k) const;
    // After a read outside a transaction: 0 when what was read is whole,
    // 1 when it must be read again (a transaction of another process was
    // committing), or a status.
    int afterRead();
    // Runs `read` (0 or a status) so that what it reads is whole: inside a
    // process transaction in the file's read transaction (beforeRead), and
    // again while afterRead asks for it.
    template <typename Read>
    int readWhole(Read read);
    // Inside a process transaction: keeps the after-image of a record that
    // changed (absent: deleted).
    void noteAfter(uint32_t pos, bool present, int64_t ver, const std::vector<uint8_t>* data);
    // The after-images again as they stood at the newest mark (a savepoint
    // or a step undone).
    void dropAfterTo(size_t items, size_t bytes);
    void clearAfter();
    int metaGet(const char* name, int64_t& value, bool& found);
    // The file's id ("txfile"), drawn and synced first when it has none.
    int ensureFileId();
    int metaPut(const char* name, int64_t value);
    // Puts the record at `pos` as an image has it (`data` null: removed),
    // with the statements in `del` and `ins` (prepared at the first use,
    // finalized by the caller); a SQLite result code.
    int putImage(sqlite3_stmt*& del, sqlite3_stmt*& ins, int64_t pos, int64_t ver,
                 const uint8_t* data, size_t len);
    // Before a read: inside a process transaction, the file's one read
    // transaction is begun; 0 or a status.
    int beforeRead();
    struct Leftover {
        int64_t txid;
        std::string marker;
    };
    int leftovers(std::vector<Leftover>& out);
    int dropRows(int64_t txid);
    // The state of a left-over's transaction; for one whose process died,
    // the marker and slot that name it (`slot` -1: a marker of the older
    // form, a file of its own).
    TxState txState(const Leftover& l, std::string& marker, int& slot);
    // Drops the rows of transactions that committed, in a transaction of
    // its own, without waiting for other processes (left for later when
    // the file is busy).
    void dropLeftovers(const std::vector<int64_t>& txids);
    int recoverOlderMarker(const Leftover& l);

    std::string logFrom_, logCanon_, logName_;
    int64_t walLookAt_ = 0;  // the -wal's size at which walHoldsShare looks again
    sqlite3* db_ = nullptr;
    std::vector<std::string> exprs_;
    std::vector<std::string> cols_;
    std::vector<std::vector<sqlite3_stmt*>> keyStmts_;
    std::map<std::string, sqlite3_stmt*> updates_;  // by changed key columns, a byte each
    std::string updateKey_;
    sqlite3_stmt* updateKeysKept_ = nullptr;  // that of no changed key, one of updates_
    const volatile uint8_t* shm_ = nullptr;   // SQLite's own mapping of the -shm file
    uint8_t checkedHdr_[48] = {};
    uint64_t writeSeq_ = 0;
    int64_t txId_ = 0;
    int savepoints_ = 0;
    bool readTx_ = false;       // a read transaction of the process transaction is open
    bool readChecked_ = false;  // and what it sees was checked whole
    // The -wal index header as the read transaction began, and whether it
    // is what the transaction sees (nothing committed while it took its
    // snapshot).
    uint8_t readTxHdr_[48] = {};
    bool readTxSigned_ = false;
    // After-images: the bytes of all in one buffer, the newest of a
    // position found through afterAt_; an image older than the newest mark
    // is never written over (undoing to the mark takes it back).
    struct After : RowSet::Item {
        bool present;
    };
    std::vector<After> after_;
    std::vector<uint8_t> afterBytes_;
    PosIndex afterAt_;
    long spAfter_ = -1;  // images held when the savepoint was set; -1: none set
    size_t spBytes_ = 0;
    // The records the unit wrote as they stood before it (their bytes in
    // beforeBytes_).
    struct Before {
        uint32_t pos;
        bool present;
        int64_t ver;
        size_t off, len;
    };
    std::vector<Before> before_;
    std::vector<uint8_t> beforeBytes_;
    std::vector<std::pair<size_t, size_t>> stepMarks_;  // of each open step (begin())
    uint64_t fileId_ = 0;
    int64_t seq_ = 0;
    bool loggedTx_ = false;  // the open transaction is logged
    // "txlog" may name a slot: set by a logged commit, cleared once
    // unlogSlot wrote -1 (the close or a checkpoint then has nothing to
    // note).
    bool slotNamed_ = false;
    sqlite3_stmt* metaGet_ = nullptr;
    sqlite3_stmt* metaPut_ = nullptr;
    sqlite3_stmt* logMark_ = nullptr;  // "txseq", "txlog", "txrun" at a logged commit
    sqlite3_stmt* byPos_ = nullptr;
    sqlite3_stmt* stepStmts_[4] = {};
    sqlite3_stmt* count_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* readBegin_ = nullptr;
    sqlite3_stmt* leftovers_ = nullptr;
    sqlite3_stmt* dropRows_[2] = {};
    bool txTables_ = false;

    friend struct FileAccess;
};

// The name of a local file among the files this process has open.
std::string localIdent(dev_t dev, ino_t ino);

// Why the name `path` of a data file (or of its -wal or -shm), as lstat
// tells it in `st`, is no plain file of its folder: a symbolic link, not a
// regular file, or (with `oneName`) a file of more than one name, but for
// a second name in its own folder (where a repair keeps a damaged file: it
// holds the file against opening meanwhile, so a second name is looked at
// under the open lock); null when it is one.
const char* notPlainFile(const std::string& path, const struct stat& st, bool oneName);
// Refuses the data file `path` for `why`: 14, and the line naming it (as
// damage of the log `log` that names it, when given).
int refuseDataFile(const std::string& path, const char* why, const std::string& log = {});

// Finds a file this process has open by device and inode (set by the
// client calls).
extern std::function<std::shared_ptr<File>(dev_t, ino_t)> openHere;
// The slot this process holds in the marker file of a folder, whose log it
// holds for as long (-1: none; set by the client calls).
extern std::function<int(const std::string&)> slotHere;

// Puts back transaction `txid` of a process that died between the commits
// of its files: every file that slot `slot` of `marker` names (`self`
// first, when given), each synced, then clears the slot. With `fd` >= 0
// the caller holds the slot's lock on that descriptor; else it is taken
// here, waiting for another process at the same work. A file that cannot
// be put back now keeps the slot naming the transaction (the next open of
// one of its files tries again); `cleared` tells whether the slot names it
// no more (done here or elsewhere). With `self`, the status of putting
// `self` back; else the status of the first file that failed.
int recoverSlot(const std::string& marker, int fd, int slot, int64_t txid, File* self,
                bool* cleared = nullptr);

// Brings up to date, from the logs of processes that died (or of a machine
// that stopped) in `folder`, every file they name (`self` among them, when
// given), each synced, then empties those logs. A log whose files cannot
// all be brought up to date now is kept for the next try. With `self`, the
// status of `self`; else the first failure (14: a transaction that cannot
// be told committed).
int recoverLogs(const std::string& folder, File* self);
// True when a log of `folder` is left by a process that died (no process
// holds it: its owner locks its first byte for its life) and holds records,
// or is being brought in by another process: a first write waits for that.
// The log of the slot this process holds is neither.
bool deadLogs(const std::string& folder);

// Set while this process has a transaction open (api.cpp); the files read
// in it with a read transaction of their own, ended with the transaction.
extern bool processTxActive;
extern std::vector<File*> readTxFiles;

// Lock helpers on a File's descriptor (open-file-description locks).
// 0 when set, else errno.
int lockBytes(int fd, short type, off_t at, off_t count, bool wait = false);
inline int lockByte(int fd, short type, off_t at, bool wait = false)
{
    return lockBytes(fd, type, at, 1, wait);
}
void unlockByte(int fd, off_t at);
// True when another descriptor (of any process) holds a lock on the byte
// that conflicts with `type`.
bool byteHeld(int fd, short type, off_t at);

// Maps a SQLite result code to a record-manager status.
int statusOf(int rc);
// The same, for a call on `db`: an I/O error that met a full disk is 18.
int statusOf(sqlite3* db, int rc);

// Registers the key function on a connection.
void registerKeyFunction(sqlite3* db);

}  // namespace recman
