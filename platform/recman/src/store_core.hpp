// The core every store of data files shares: the rows a read gives, the
// record locks a client holds per handle, what a read ahead depends on, and
// the Store interface through which the client calls reach a data file.
// Each store adds its own dialect: the local one (store.hpp) its SQLite
// statements and byte-range locks, the server one (pgstore.hpp) its SQL,
// connection and advisory locks.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "keys.hpp"
#include "recman.h"

namespace recman {

// The searches of one key (Store::keyQuery), each at most `limit` rows in
// key order (descending for LE, LT, EQ_BEFORE and LAST).
enum KeyQuery {
    KQ_GE,
    KQ_GT,
    KQ_LE,
    KQ_LT,  // against the encoded key
    KQ_EQ_AFTER,
    KQ_EQ_BEFORE,  // the encoded key's rows past (before) a position
    KQ_FIRST,
    KQ_LAST,
    KQ_EQ,  // the first row of the encoded key (a store may give the first at or
            // after it, which the caller tells apart)
    KQ_COUNT_
};

struct Row {
    uint32_t pos = 0;
    int64_t ver = 0;
    std::vector<uint8_t> data;
};

// The rows of one query, their bytes kept in one buffer.
struct RowSet {
    struct Item {
        uint32_t pos;
        int64_t ver;
        size_t off;
        size_t len;
    };
    std::vector<uint8_t> bytes;
    std::vector<Item> items;
    size_t size() const { return items.size(); }
    bool empty() const { return items.empty(); }
    const uint8_t* data(size_t i) const { return bytes.data() + items[i].off; }
    void clear()
    {
        bytes.clear();
        items.clear();
    }
    // Adds a row after those held.
    void add(uint32_t pos, int64_t ver, const uint8_t* p, size_t len)
    {
        const size_t off = bytes.size();
        bytes.insert(bytes.end(), p, p + len);
        items.push_back({pos, ver, off, len});
    }
    // Keeps the first `n` rows.
    void truncate(size_t n)
    {
        if (items.size() <= n)
            return;
        bytes.resize(items[n].off);
        items.resize(n);
    }
    Row row(size_t i) const
    {
        Row r;
        r.pos = items[i].pos;
        r.ver = items[i].ver;
        r.data.assign(data(i), data(i) + items[i].len);
        return r;
    }
};

struct LockEntry {
    uint16_t handle = 0;
    bool multi = false;
    bool tx = false;  // taken inside a transaction: held to its end
};

// Bounded waits (documented in recman.h).
constexpr int kTranWaitMs = RECMAN_TRAN_WAIT_MS;
constexpr int kLockWaitMs = RECMAN_LOCK_WAIT_MS;

// What a read ahead depends on. The local store: the write-ahead-log index
// header (changes at every commit of any connection) and this process's own
// write counter (changes at every write, also inside a transaction, whose
// commit is still to come). The server store: the consistent read it was
// read in (seq only).
struct Snapshot {
    uint8_t hdr[48];
    uint64_t seq;
};

// Milliseconds of a monotonic clock.
int64_t nowMs();

// Hears how far the making of a key is: the records keyed so far and the
// file's count (its return is not heard: a key once begun is made whole).
struct IndexTold {
    void (*told)(long done, long total, void* context) = nullptr;
    void* context = nullptr;
    void operator()(long done, long total) const
    {
        if (told != nullptr)
            told(done, std::max(done, total), context);
    }
};

// What every store of data files does (the local SQLite store, File in
// store.hpp, and the server store, PgFile in pgstore.hpp): the client calls
// of api.cpp reach a data file only through this. What the stores share
// beyond their dialect lives here too: the file's description, the check of
// a key number and of a stored record's length, and the wait for a record
// lock.
class Store {
public:
    virtual ~Store() = default;

    // True for a file of the local store (a File).
    virtual bool local() const = 0;

    int recordLength() const { return recordLength_; }
    int pageSize() const { return pageSize_; }
    int fileFlags() const { return fileFlags_; }
    bool variable() const { return fileFlags_ & 0x0001; }
    const std::vector<KeyDef>& keys() const { return keys_; }
    // The bytes the keys read, as runs [first, end) of the record, in order
    // and apart; false when a segment has no place in the record (then
    // only each key's own look tells whether a record changed it).
    using ByteRun = std::pair<uint32_t, uint32_t>;
    bool keyBytes(const std::vector<ByteRun>*& runs) const
    {
        runs = &keyBytes_;
        return keyBytesKnown_;
    }
    const std::string& path() const { return path_; }

    // Row access: 0 or a status for an engine failure; `rows` gets at most
    // `limit` rows (none when nothing matched).
    // With `append`, the rows are added after those `rows` holds already.
    virtual int keyQuery(int key, KeyQuery q, const std::string* enc, uint32_t pos, int limit,
                         RowSet& rows, bool append = false) = 0;
    // The rows that follow (next) or precede the row of encoded key `enc`
    // at position `pos` in the order of key `key`, which allows duplicates:
    // those of the same key value past `pos`, then those of the keys past
    // `enc`. At most `limit`, appended to `rows`.
    virtual int keyWalk(int key, bool next, const std::string& enc, uint32_t pos, int limit,
                        RowSet& rows);
    // The first row in the order of key `order` whose key `by` encodes at
    // or after `enc` and whose bytes from `at` are `match` (empty: any).
    // Here a walk of the order in batches; a store may ask it at once.
    virtual int firstFrom(int order, int by, const std::string& enc, uint32_t at,
                          const std::string& match, Row& row, bool& found);
    virtual int byPosition(uint32_t pos, Row& row, bool& found) = 0;
    // dir: 0 first, 1 next, 2 prev, 3 last
    virtual int step(int dir, uint32_t pos, int limit, RowSet& rows) = 0;
    virtual int count(int64_t& n) = 0;
    // Key order by rank: the row at rank `rank` (from 0) of key `key`, and
    // the rank of the row of encoded key `enc` at position `pos`.
    virtual int rowAtRank(int key, int64_t rank, Row& row, bool& found) = 0;
    virtual int rankOf(int key, const std::string& enc, uint32_t pos, int64_t& rank) = 0;

    // Keys whose encoded value the writes pass in `encs`.
    virtual bool hasColumn(int key) const = 0;
    // `encs` holds the encoded value of every key (only column keys are used).
    virtual int insert(const std::vector<uint8_t>& data, int64_t ver,
                       const std::vector<std::string>& encs, uint32_t& pos) = 0;
    // `changed` marks the column keys whose value changes.
    // `old` is the record as stored (version `ver`): its before-image.
    virtual int update(uint32_t pos, int64_t ver, const std::vector<uint8_t>& data,
                       const std::vector<std::string>& encs, const std::vector<bool>& changed,
                       const std::vector<uint8_t>& old) = 0;
    virtual int remove(uint32_t pos, int64_t ver, const std::vector<uint8_t>& old) = 0;

    // Snapshot of what rows read ahead depend on; false when there is
    // nothing to look at (then nothing is read ahead).
    virtual bool snapshot(Snapshot&) const { return false; }
    virtual bool unchanged(const Snapshot&) const { return false; }
    // Taken before a read: a snapshot of what the read will see, so that
    // unchanged() after it tells that the rows read are the file as it
    // stands; false when that cannot be told (a read transaction begun
    // earlier may see an older file than its snapshot shows).
    virtual bool readSign(Snapshot&) const { return false; }

    // A transaction around a multi-step write (an autoincrement value and
    // its insert): no other process draws a value of this file meanwhile.
    virtual int begin() = 0;
    virtual int commit() = 0;
    virtual void rollback() = 0;

    // `told` (when set) hears the records keyed so far and the file's
    // count as the key is made.
    virtual int addKey(const KeyDef& k, int& keyNo, const IndexTold& told) = 0;
    virtual int dropKey(int keyNo) = 0;

    // ---- process transactions ----
    virtual bool inTx() const = 0;
    // First write of transaction `id` to this file.
    virtual int txJoin(int64_t id) = 0;
    virtual int txCommit() = 0;     // the file leaves the transaction, its writes kept
    virtual void txRollback() = 0;  // the file leaves the transaction, its writes dropped
    virtual int spSet() = 0;
    virtual int spRelease() = 0;
    virtual int spUndo() = 0;
    // Whether the savepoint is still set after a release that failed (a
    // write that waited failed: the unit can still be undone alone).
    virtual bool spHeld() const { return false; }
    // The file (its canon path) of the write sent late whose failure gave
    // the status of the last failed release or commit here; empty when that
    // status was not a late write's.
    virtual std::string failedWriteFile() const { return {}; }
    // Set by the caller around one write whose status may come later
    // (RecmanDeferWrites): a store that can send it with its next statement
    // does so and gives 0 at once (an insert then gives position 0).
    bool writeLater = false;

    // Record locks that keep other processes out (the in-process table,
    // `locks`, is the client's): 0, 84 (held elsewhere, no wait) or 78
    // (still held after kLockWaitMs).
    virtual int recordLock(uint32_t pos, bool wait) = 0;
    // recordLock, and once the lock is taken the record at `pos` read as
    // byPosition does, where the store can do both at once (`read` tells).
    virtual int recordLockRead(uint32_t pos, bool wait, Row& row, bool& found, bool& read)
    {
        (void)row;
        (void)found;
        read = false;
        return recordLock(pos, wait);
    }
    virtual void recordUnlock(uint32_t pos) = 0;
    // recordUnlock of each position.
    virtual void recordUnlockAll(const std::vector<uint32_t>& positions)
    {
        for (uint32_t pos : positions)
            recordUnlock(pos);
    }
    // True when another process holds the lock of a position.
    virtual bool recordLockedElsewhere(uint32_t pos) = 0;

    // A key number of this file.
    bool validKey(int key) const { return key >= 0 && size_t(key) < keys_.size(); }
    // 0 when a stored record of n bytes fits the file: exactly the record
    // length in a fixed-length file, at least that in a variable-length one;
    // else 2 (a damaged record).
    int rowFits(size_t n) const
    {
        if (variable() ? n < size_t(recordLength_) : n != size_t(recordLength_))
            return B_IO_ERROR;
        return 0;
    }
    // rowFits of every row of `rows` from the `from`th on.
    int rowsFit(const RowSet& rows, size_t from = 0) const
    {
        for (size_t i = from; i < rows.items.size(); ++i)
            if (int st = rowFits(rows.items[i].len))
                return st;
        return 0;
    }

    std::map<uint32_t, LockEntry> locks;
    // The record a search of a handle found last (the client's, api.cpp),
    // and the file as it stood before that read (readSign): a read of it
    // under a lock taken since takes it while the file is unchanged.
    struct Found {
        uint16_t handle = 0;
        uint32_t pos = 0;
        int64_t ver = 0;
        Snapshot sign{};
    } lastFound;
    // The handle whose kept rows this process's updates of the file are
    // weighed against (api.cpp); 0: none.
    uint16_t keeper = 0;
    bool readOnly = false;  // opened for reading only
    std::string canon;      // the path with its folder resolved
    std::string ident;      // names the file among those this process has open
    int handles = 0;

protected:
    // Finds keyBytes anew once keys_ was read.
    void noteKeyBytes();

    std::string path_;
    int recordLength_ = 0;
    int pageSize_ = 0;
    int fileFlags_ = 0;
    std::vector<KeyDef> keys_;

private:
    std::vector<ByteRun> keyBytes_;
    bool keyBytesKnown_ = false;
};

// The reads every store makes of its record table (pos, ver, data, one
// key column per key), in SQL. What they select and in which order is the
// same in every store; each store gives its own spelling of the table and
// of the parameters. The parameters of each read, in order: the encoded
// key, then the position (as far as the read has them), then the row
// limit.
struct ReadSql {
    std::string table;
    // The n-th parameter (from 1): the encoded key's (bytes) or a number's.
    std::string (*param)(int n, bool bytes);
    // The row limit's parameter, after n others.
    std::string (*limitParam)(int n);
};
// KeyQuery `q` on the key whose value is `key` (a column or an expression);
// `posInOrder`: the order names the position after the key (needed where
// the key allows duplicates); `eqProbe`: KQ_EQ is an equality, else a
// search at or after the key. Empty for an unknown query.
std::string keyQuerySql(const ReadSql& s, KeyQuery q, const std::string& key, bool posInOrder,
                        bool eqProbe);
// In position order from the first (dir 0), past a position (1), before it
// (2), from the last (3).
std::string stepSql(const ReadSql& s, int dir);
std::string byPositionSql(const ReadSql& s);
std::string countSql(const ReadSql& s);
// The row at a rank (the parameter) in the order of a key, and the rank
// of the row of an encoded key at a position.
std::string rowAtRankSql(const ReadSql& s, const std::string& key);
std::string rankOfSql(const ReadSql& s, const std::string& key);

// Tries `attempt` (true once done) again after a pause of `pauseUs` until
// it is done or `ms` milliseconds have passed; false when the time ran out.
template <typename Attempt>
bool retryFor(int ms, useconds_t pauseUs, Attempt attempt)
{
    const int64_t end = nowMs() + ms;
    for (;;) {
        if (attempt())
            return true;
        if (nowMs() > end)
            return false;
        ::usleep(pauseUs);
    }
}

// What one attempt of pollRecordLock gives for a lock another process holds.
constexpr int kLockHeld = -1;

// The wait for a record lock, the same in every store: `attempt` tries once
// without blocking (0 taken, kLockHeld, or a status). Without `wait` a held
// lock gives 84. A wait polls with growing pauses and gives 78 when the
// record is still held after kLockWaitMs, so that a cycle of waits between
// processes always ends (neither the kernel's locks nor the server's see a
// deadlock between processes that poll).
template <typename Attempt>
int pollRecordLock(bool wait, Attempt attempt)
{
    const int64_t end = wait ? nowMs() + kLockWaitMs : 0;
    useconds_t pause = 1000;
    for (;;) {
        const int got = attempt();
        if (got != kLockHeld)
            return got;
        if (!wait)
            return B_RECORD_IN_USE;
        if (nowMs() >= end)
            return B_DEADLOCK;
        ::usleep(pause);
        pause = std::min<useconds_t>(pause * 2, 20000);
    }
}

}  // namespace recman
