// bwps/table.h: the one way the libraries reach stored records.
//
//  - Status: a record-manager status with the operation and the file that
//    gave it. Internal code passes it upward; the exported function that a
//    caller sees reports it once (Status::Report) in the shape its screen
//    wants.
//  - Table: a data file opened by number through the catalogue and the
//    session's folders (or a handle the caller lends), closed on every path;
//    typed reads and writes of the file's record struct.
//  - WriteBatch: begins a record-manager transaction; Commit ends it, and a
//    batch left without a commit is aborted. Code that writes several files
//    together does it inside one.
//
// Header only: both libraries and the host compile it over the exported C
// calls of recman and bwpsbase.
#ifndef BWPS_TABLE_H
#define BWPS_TABLE_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/messages.h"
#include "recman.h"

namespace bwps {

// Operation reported for a failed open (the error report's convention).
constexpr int kOpenOperation = OPEN_OPERATION;

struct Status {
    int status = 0;     // record-manager status; 0 success
    int operation = 0;  // the operation that gave it (kOpenOperation for an open)
    FileNo file = FileNo::None;

    constexpr bool Ok() const { return status == 0; }
    constexpr bool Is(int code) const { return status == code; }
    // 4 (not found) or 9 (end of file): a walk or a search that found nothing.
    constexpr bool NotFound() const { return status == B_KEY_NOT_FOUND || status == B_END_OF_FILE; }
    // 84 and 85 (and 88, 94 as the services treat them): another station has it.
    constexpr bool InUse() const
    {
        return status == B_RECORD_IN_USE || status == B_FILE_IN_USE ||
               status == B_INCOMPATIBLE_MODE || status == B_PERMISSION_ERROR;
    }

    // Shows the record-manager error report for this status, naming the
    // file's path. kind and mode as ReportRecordManagerError takes them.
    void Report(int kind = 1, int mode = 0) const
    {
        if (status != 0)
            ReportRecordManagerError(status, kind, operation, No(file), mode);
    }
};

constexpr Status Success()
{
    return Status{};
}

// A key buffer: the record manager reads and writes up to 255 bytes.
struct KeyBuffer {
    uint8_t bytes[256] = {};

    void Clear() { std::memset(bytes, 0, sizeof bytes); }
    // Copies a key struct (or any trivially copyable value) into the front.
    template <class K>
    void Set(const K& key)
    {
        static_assert(std::is_trivially_copyable_v<K> && sizeof(K) <= 255);
        Clear();
        std::memcpy(bytes, &key, sizeof key);
    }
    template <class K>
    K As() const
    {
        static_assert(std::is_trivially_copyable_v<K> && sizeof(K) <= 255);
        K key;
        std::memcpy(&key, bytes, sizeof key);
        return key;
    }
    void* data() { return bytes; }
};

class Table {
public:
    Table() = default;
    explicit Table(FileNo file) : file_(file) {}
    ~Table() { Close(); }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    Table(Table&& other) noexcept { *this = std::move(other); }
    Table& operator=(Table&& other) noexcept
    {
        if (this != &other) {
            Close();
            handle_ = std::exchange(other.handle_, 0);
            owned_ = std::exchange(other.owned_, false);
            file_ = other.file_;
        }
        return *this;
    }

    // Opens the file at its catalogue path (GetDataFilePath).
    Status Open(FileNo file, int mode = 0)
    {
        const char* path = GetDataFilePath(No(file));
        return OpenPath(file, path, mode);
    }
    Status Open(int mode = 0) { return Open(file_, mode); }
    // Opens the file at another path (a copy, a file of another folder);
    // errors still name the file number.
    Status OpenPath(FileNo file, const char* path, int mode = 0)
    {
        Close();
        file_ = file;
        if (path == nullptr)
            return {B_INVALID_FILE_NAME, kOpenOperation, file};
        uint16_t handle = 0;
        const int status = BtrOpenFile(&handle, path, mode, 0);
        if (status != 0)
            return {status, kOpenOperation, file};
        handle_ = handle;
        owned_ = true;
        return {};
    }
    // Uses a handle the caller owns (never closed here). A zero handle
    // opens the file instead, and that one is closed here.
    Status Borrow(FileNo file, uint16_t handle, int mode = 0)
    {
        if (handle == 0)
            return Open(file, mode);
        Close();
        file_ = file;
        handle_ = handle;
        owned_ = false;
        return {};
    }
    // Uses another table's file (never closed here); a closed one opens the
    // file instead, as a zero handle does.
    Status Borrow(FileNo file, const Table& other, int mode = 0)
    {
        return Borrow(file, other.handle_, mode);
    }
    // A handle the caller owns, wrapped as it is: never opened nor closed
    // here (a zero handle stays closed and its calls fail as on one).
    static Table Lent(FileNo file, uint16_t handle)
    {
        Table table(file);
        table.handle_ = handle;
        return table;
    }
    // Takes over a handle opened elsewhere: closed here from now on.
    void Adopt(FileNo file, uint16_t handle)
    {
        Close();
        file_ = file;
        handle_ = handle;
        owned_ = handle != 0;
    }
    // Closes a handle opened or adopted here (a lent one is only let go);
    // the status of the close.
    Status Close()
    {
        int status = 0;
        if (owned_ && handle_ != 0)
            status = BtrCloseFile(handle_);
        handle_ = 0;
        owned_ = false;
        return Result(status, B_CLOSE);
    }
    // Gives up ownership: the caller closes the handle.
    uint16_t Release()
    {
        owned_ = false;
        return std::exchange(handle_, 0);
    }

    bool IsOpen() const { return handle_ != 0; }
    bool Owned() const { return owned_; }
    uint16_t Handle() const { return handle_; }
    FileNo File() const { return file_; }

    // ---- Reading. op is a get operation, with a lock bias when wanted.
    Status Get(int op, void* key, void* data, int length)
    {
        return Result(BtrGet(op, handle_, key, data, length), op);
    }
    // Reads a whole record struct. A record shorter than the struct (a
    // damaged or foreign file) gives 22 and leaves the struct's tail zeroed,
    // never filled past the bytes read.
    template <class R>
    Status Get(int op, KeyBuffer& key, R& record)
    {
        static_assert(std::is_trivially_copyable_v<R>);
        std::memset(&record, 0, sizeof record);
        Status s = Get(op, key.bytes, &record, static_cast<int>(sizeof record));
        if (s.Ok() && IsFixedRead(op) && BytesRead() < static_cast<int>(sizeof record)) {
            ReleaseLockOfFailedRead(op);
            return {B_DATA_BUFFER_TOO_SHORT, op % 100, file_};
        }
        return s;
    }
    // Get equal by a key struct.
    template <class R, class K>
    Status Find(const K& keyValue, R& record, int lockBias = 0)
    {
        KeyBuffer key;
        key.Set(keyValue);
        return Get(B_GET_EQUAL + lockBias, key, record);
    }
    // Several records in one read (RecmanGetMany): op B_GET_GE from `key`,
    // or B_GET_NEXT after the current record, in the current key's order;
    // at most `count` into `records`, `count` set to how many. The table
    // then stands on the last one.
    template <class R>
    Status GetMany(int op, KeyBuffer& key, R* records, int& count)
    {
        static_assert(std::is_trivially_copyable_v<R>);
        return Result(
            RecmanGetMany(handle_, op, key.bytes, records, static_cast<int>(sizeof(R)), &count),
            op);
    }
    // The same, with each record's position in `positions` (room for
    // `count`).
    template <class R>
    Status GetMany(int op, KeyBuffer& key, R* records, int& count, uint32_t* positions)
    {
        static_assert(std::is_trivially_copyable_v<R>);
        return Result(RecmanGetManyAt(handle_, op, key.bytes, records, static_cast<int>(sizeof(R)),
                                      &count, positions),
                      op);
    }
    // Makes the record at `position`, as a GetMany with positions gave it,
    // current without reading it again (RecmanCurrentAsRead): an update
    // then applies while the stored record is still that one (else 80).
    Status CurrentAsRead(uint32_t position)
    {
        return Result(RecmanCurrentAsRead(handle_, position), B_GET_DIRECT);
    }
    // The first record in the current key's order whose key `byKey` is at
    // or after `from` and whose bytes at `matchOffset` are `match` (none
    // when matchLength is 0), into `data`; the current key's value into
    // `key` and the table standing on it (RecmanGetFirstFrom).
    Status GetFirstFrom(int byKey, const void* from, int matchOffset, int matchLength,
                        const void* match, void* data, int length, void* key)
    {
        return Result(RecmanGetFirstFrom(handle_, byKey, from, matchOffset, matchLength, match,
                                         data, length, key),
                      B_GET_GE);
    }
    int BytesRead() const { return BtrCall218(handle_); }
    // Drops the supplemental index of the current key.
    int DropSelectedIndex() { return BtrCall211(handle_); }
    // Tells the record manager a rebuild of the file is finished.
    void FinishRebuild() { BtrCall212(handle_); }

    // The current key; second (-1 leaves it) is only kept for Keys.
    Status SetKey(int key, int second = -1)
    {
        return Result(BtrSetDefaults(handle_, key, second), 207);
    }
    int Key() const
    {
        int key = 0, second = 0;
        BtrGetDefaults(handle_, &key, &second);
        return key;
    }
    // The current key and the second value set with it.
    Status Keys(int& key, int& second) const
    {
        return Result(BtrGetDefaults(handle_, &key, &second), 217);
    }
    // A supplemental index from a key definition block (216), and the drop
    // of one (210; -1 the last one added).
    Status CreateIndex(const void* block, int length)
    {
        return Result(BtrCreateSupIndex(handle_, length, block), 216);
    }
    Status DropIndex(int key) { return Result(BtrDropSupIndex(handle_, key), 210); }
    // The current record's position (get position, 22).
    Status Position(uint32_t& position)
    {
        uint8_t buffer[4] = {};
        Status s = Result(BtrGet(B_GET_POSITION, handle_, nullptr, buffer, 4), B_GET_POSITION);
        std::memcpy(&position, buffer, 4);
        return s;
    }
    // Remembers the current record (206, op 23) without reading anything,
    // and makes it current again later (op 0; 43 when it is gone).
    Status Remember(uint32_t& position)
    {
        return Result(BtrPosition(B_GET_DIRECT, handle_, &position), 206);
    }
    Status Recall(uint32_t position) { return Result(BtrPosition(0, handle_, &position), 206); }
    // Get direct (23): the record at a position, made current in the key.
    template <class R>
    Status Direct(uint32_t position, KeyBuffer& key, R& record, int lockBias = 0)
    {
        static_assert(std::is_trivially_copyable_v<R> && sizeof(R) >= 4);
        std::memset(&record, 0, sizeof record);
        std::memcpy(&record, &position, 4);
        const int op = B_GET_DIRECT + lockBias;
        Status s = Get(op, key.bytes, &record, static_cast<int>(sizeof record));
        if (s.Ok() && BytesRead() < static_cast<int>(sizeof record))
            return {B_DATA_BUFFER_TOO_SHORT, B_GET_DIRECT, file_};
        return s;
    }

    // ---- Writing: the record struct whole.
    template <class R>
    Status Insert(R& record, KeyBuffer* key = nullptr)
    {
        return Write(B_INSERT, &record, static_cast<int>(sizeof record), key);
    }
    template <class R>
    Status Update(R& record, KeyBuffer* key = nullptr)
    {
        return Write(B_UPDATE, &record, static_cast<int>(sizeof record), key);
    }
    // Deletes the current record.
    Status Delete()
    {
        uint8_t none[1] = {0};
        return Result(BtrWrite(B_DELETE, handle_, nullptr, none, 0), B_DELETE);
    }
    Status Write(int op, void* data, int length, KeyBuffer* key = nullptr)
    {
        return Result(BtrWrite(op, handle_, key != nullptr ? key->bytes : nullptr, data, length),
                      op);
    }
    // The same with the caller's own key buffer (255 bytes, or null).
    Status Write(int op, void* key, void* data, int length)
    {
        return Result(BtrWrite(op, handle_, key, data, length), op);
    }

    // ---- Locks
    Status UnlockAll() { return Result(BtrUnlock(-2, handle_, nullptr), B_UNLOCK); }
    // Its inserts and updates inside a transaction may reach a server with
    // the next statement sent there; a failure is then reported by that
    // call, at the latest by the savepoint's release or the commit
    // (RecmanDeferWrites). For writes whose failure fails the whole unit.
    void DeferWrites()
    {
        if (IsOpen())
            RecmanDeferWrites(handle_, 1);
    }
    Status Unlock() { return Result(BtrUnlock(0, handle_, nullptr), B_UNLOCK); }

    // Updates the current record of each tables[i] with records[i] (as
    // Update), in turn, stopping at the first that fails: its status, with
    // `done` the records written before it. On a server, inside a
    // transaction, they take one round trip (RecmanUpdateMany).
    static Status UpdateEach(const std::vector<Table*>& tables, void* const* records,
                             const int* lengths, std::size_t& done)
    {
        std::vector<uint16_t> handles;
        for (const Table* t : tables)
            handles.push_back(t->handle_);
        int made = 0;
        const int status = RecmanUpdateMany(static_cast<int>(handles.size()), handles.data(),
                                            records, lengths, &made);
        done = static_cast<std::size_t>(made);
        return done < tables.size() ? tables[done]->Result(status, B_UPDATE) : Status{};
    }

    // Closes the tables (each as Close does; a lent one is only let go)
    // together: the files whose last handle goes are synced at once rather
    // than one after another (RecmanCloseMany). The status of the close.
    // `watch`, when given, is told how many of the files that close at once
    // are closed of how many, at the start, as each closes and a few times
    // a second meanwhile (RecmanCloseManyWatched).
    static Status CloseTogether(const std::vector<Table*>& tables,
                                const std::function<void(int closed, int total)>& watch = {})
    {
        std::vector<uint16_t> handles;
        for (Table* t : tables) {
            if (t->owned_ && t->handle_ != 0)
                handles.push_back(t->handle_);
            t->handle_ = 0;
            t->owned_ = false;
        }
        if (handles.empty())
            return {};
        const int status =
            watch ? RecmanCloseManyWatched(
                        static_cast<int>(handles.size()), handles.data(),
                        [](int closed, int total, void* context) {
                            (*static_cast<const std::function<void(int, int)>*>(context))(closed,
                                                                                          total);
                        },
                        const_cast<void*>(static_cast<const void*>(&watch)))
                  : RecmanCloseMany(static_cast<int>(handles.size()), handles.data());
        return status == 0 ? Status{} : Status{status, B_CLOSE, FileNo::None};
    }

    int32_t RecordCount() const { return BtrGetRecordCount(handle_); }
    // The file's statistics block (RECMAN_STAT_BUFFER bytes: the file
    // specification, then the key segments).
    Status Stat(void* buffer) const { return Result(BtrStat(handle_, buffer), B_STAT); }
    // The first segment of a key's definition (TagKeySegment), read into
    // buffer (RECMAN_STAT_BUFFER bytes); null for an unknown key.
    void* KeyInfo(void* buffer, int key) const { return BtrGetKeyInfo(handle_, buffer, key); }

private:
    Status Result(int status, int op) const
    {
        if (status == 0)
            return {};
        return {status, op % 100, file_};
    }
    // A read refused after the record manager served it leaves no lock.
    void ReleaseLockOfFailedRead(int op)
    {
        const int bias = op / 100 * 100;
        if (bias == B_LOCK_SINGLE_WAIT || bias == B_LOCK_SINGLE_NOWAIT) {
            BtrUnlock(0, handle_, nullptr);
        } else if (bias == B_LOCK_MULTI_WAIT || bias == B_LOCK_MULTI_NOWAIT) {
            uint32_t position = 0;
            if (Position(position).Ok())
                BtrUnlock(-1, handle_, &position);
        }
    }
    static bool IsFixedRead(int op)
    {
        const int base = op % 100;
        return base != B_GET_POSITION;
    }

    uint16_t handle_ = 0;
    bool owned_ = false;
    FileNo file_ = FileNo::None;
};

// A walk through a table in its current key's order that reads the records
// after the first in batches (GetMany), more at a time the longer it goes
// on: on a server each batch takes one round trip. Each batch holds the
// records as one read found them. For a scan that only reads (a count, a
// check); a walk that writes as it goes reads one record at a time.
template <class R>
class BatchedWalk {
public:
    explicit BatchedWalk(Table& table) : table_(table) {}
    // The first record, as Table::Get(op, key, record).
    Status Get(int op, KeyBuffer& key, R& record)
    {
        batch_.clear();
        at_ = 0;
        ask_ = kFirstBatch;
        return table_.Get(op, key, record);
    }
    // The record after the one given last; NotFound after the last.
    Status Next(R& record)
    {
        if (at_ == batch_.size()) {
            batch_.resize(static_cast<std::size_t>(ask_));
            int count = ask_;
            const Status s = table_.GetMany(B_GET_NEXT, key_, batch_.data(), count);
            batch_.resize(s.Ok() ? static_cast<std::size_t>(std::max(count, 0)) : 0);
            at_ = 0;
            ask_ = std::min(ask_ * 4, kLastBatch);
            if (!s.Ok())
                return s;
            if (batch_.empty())
                return {B_END_OF_FILE, B_GET_NEXT, table_.File()};
        }
        record = batch_[at_++];
        return {};
    }

private:
    static constexpr int kFirstBatch = 16, kLastBatch = 256;
    Table& table_;
    KeyBuffer key_;
    std::vector<R> batch_;
    std::size_t at_ = 0;
    int ask_ = kFirstBatch;
};

// The record manager's default alternate collating sequence, as a key
// definition that sorts by it carries it (RECMAN_COLLATE_SIZE bytes).
inline void DefaultCollating(uint8_t (&sequence)[RECMAN_COLLATE_SIZE])
{
    BtrGetAltCollating(sequence);
}

// Creates (or replaces a closed) data file at path from a file
// specification and its key segments.
inline Status CreateFile(FileNo file, const char* path, const void* spec, const void* segments)
{
    const int status = BtrCreateFile(path, spec, segments);
    return status == 0 ? Status{} : Status{status, B_CREATE, file};
}

// Waits count x 50 ms before a record another station holds is tried again.
inline void LockDelay(int count)
{
    BtrLockDelay(count);
}

// The record manager's client block (RECMAN_CLIENT_BLOCK bytes: the
// session's folders). It is no stored record: read and set as it is.
inline int ReadClientBlock(void* block)
{
    return BtrGetClientConfig(block);
}
inline int SetClientBlock(const void* block)
{
    return BtrSetClientConfig(block);
}

// The record manager's version, its revision (8 bytes) and its platform
// letter (4 bytes), as an about box names them.
inline Status RecordManagerVersion(int16_t& version, char* revision, char* platform)
{
    const int status = BtrGetVersion(&version, revision, platform);
    return status == 0 ? Status{} : Status{status, B_VERSION, FileNo::None};
}

// Reads about to be made, announced together (RecmanReadAhead): on a
// server they take one round trip for all, and each answer serves the
// first such read of its file and key value through any table. What was
// not read is dropped when this goes (or at Drop).
//
//   ReadsAhead ahead;
//   ahead.Add(products, key);  ... ahead.Send();
//   ... products.Get(B_GET_EQUAL, key, ...) ...
class ReadsAhead {
public:
    ReadsAhead() = default;
    ReadsAhead(const ReadsAhead&) = delete;
    ReadsAhead& operator=(const ReadsAhead&) = delete;
    ~ReadsAhead() { Drop(); }

    // A get equal of `key` (its bytes, the rest of the buffer zero) on the
    // table's current key; one added before (sent or not) is not added again.
    void Add(const Table& table, const std::string& key)
    {
        KeyBuffer k;
        std::memcpy(k.bytes, key.data(), std::min(key.size(), sizeof k.bytes));
        Add(table, k);
    }
    void Add(const Table& table, const KeyBuffer& key) { Add(table, key, 0); }
    // A read of `records` records from the first at or after `key` (Get
    // B_GET_GE for 1, GetMany B_GET_GE for more).
    void AddFrom(const Table& table, const KeyBuffer& key, int records)
    {
        Add(table, key, std::max(records, 1));
    }
    // Asks those added since the last Send. Nothing to report: a read that
    // could not be asked ahead asks for itself.
    void Send()
    {
        if (sent_ == handles_.size())
            return;
        std::vector<const void*>& keys = sending_;
        keys.clear();
        for (std::size_t i = sent_; i < keys_.size(); ++i)
            keys.push_back(keys_[i].bytes);
        if (RecmanReadAhead(static_cast<int>(keys.size()), handles_.data() + sent_, keys.data(),
                            records_.data() + sent_) == 0)
            asked_ = true;
        sent_ = handles_.size();
    }
    void Drop()
    {
        if (asked_)
            RecmanReadAhead(0, nullptr, nullptr, nullptr);
        asked_ = false;
        sent_ = 0;
        handles_.clear();
        keys_.clear();
        records_.clear();
    }

private:
    void Add(const Table& table, const KeyBuffer& key, int records)
    {
        if (!table.IsOpen())
            return;
        for (std::size_t i = 0; i < handles_.size(); ++i)
            if (handles_[i] == table.Handle() && records_[i] == records &&
                std::memcmp(keys_[i].bytes, key.bytes, sizeof key.bytes) == 0)
                return;
        handles_.push_back(table.Handle());
        keys_.push_back(key);
        records_.push_back(records);
    }

    std::vector<uint16_t> handles_;
    std::vector<KeyBuffer> keys_;
    std::vector<int> records_;          // 0 a get equal
    std::vector<const void*> sending_;  // the keys of a Send, room kept
    std::size_t sent_ = 0;              // those before were sent
    bool asked_ = false;
};

// Writes of several files together: all or nothing.
//
//   WriteBatch batch;
//   if (!batch.Begun().Ok()) return batch.Begun();
//   ... table writes; on any failure: return failure (the batch aborts) ...
//   return batch.Commit();
class WriteBatch {
public:
    WriteBatch() : begun_{BtrTransaction(B_BEGIN_TRAN), B_BEGIN_TRAN, FileNo::None}
    {
        active_ = begun_.Ok();
    }
    ~WriteBatch() { Abort(); }
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

    // The status of the begin: a batch that did not begin writes nothing.
    const Status& Begun() const { return begun_; }
    bool Active() const { return active_; }

    Status Commit()
    {
        if (!active_)
            return begun_.Ok() ? Status{B_INVALID_OPERATION, B_END_TRAN, FileNo::None} : begun_;
        active_ = false;
        const int status = BtrTransaction(B_END_TRAN);
        return status == 0 ? Status{} : Status{status, B_END_TRAN, FileNo::None};
    }
    // After a Commit that failed: whether the batch stands all the same
    // (it failed past its commit point; the files that could not take it
    // take it at their next open).
    static bool Stands() { return RecmanTransactionStands() != 0; }
    void Abort()
    {
        if (active_) {
            active_ = false;
            BtrTransaction(B_ABORT_TRAN);
        }
    }

    // A unit of work inside the batch: Mark before it, then Keep when it
    // went through or Undo to put back all it wrote (the batch goes on).
    Status Mark() { return Savepoint(RECMAN_SAVEPOINT_SET); }
    Status Keep() { return Savepoint(RECMAN_SAVEPOINT_RELEASE); }
    Status Undo() { return Savepoint(RECMAN_SAVEPOINT_UNDO); }

private:
    Status Savepoint(int op)
    {
        if (!active_)
            return Status{B_NO_TRANSACTION, B_BEGIN_TRAN, FileNo::None};
        const int status = BtrSavepoint(op);
        return status == 0 ? Status{} : Status{status, B_BEGIN_TRAN, FileNo::None};
    }

    Status begun_;
    bool active_ = false;
};

// Many reads taken together, writing nothing: while it stands the record
// manager reads each local file in one snapshot, with no lock asked per
// read. Kept short (a few dozen records' work): another process's commits
// are not seen, nor its log checkpointed past the snapshot, until it ends.
// Inside a transaction of the caller's it is nothing (the caller's holds).
class ReadBatch {
public:
    ReadBatch() : active_(BtrTransaction(B_BEGIN_TRAN) == 0) {}
    ~ReadBatch() { End(); }
    ReadBatch(const ReadBatch&) = delete;
    ReadBatch& operator=(const ReadBatch&) = delete;

    void End()
    {
        if (active_) {
            active_ = false;
            BtrTransaction(B_END_TRAN);
        }
    }
    // Ends the batch and begins the next.
    void Renew()
    {
        End();
        active_ = BtrTransaction(B_BEGIN_TRAN) == 0;
    }

private:
    bool active_ = false;
};

// A write batch that joins a record-manager transaction the caller has
// already begun (the begin answers 37): then the caller's commit or abort
// decides for both, and Commit here is a no-op success.
class JoinedBatch {
public:
    JoinedBatch() : joined_(batch_.Begun().Is(kNested)) {}
    JoinedBatch(const JoinedBatch&) = delete;
    JoinedBatch& operator=(const JoinedBatch&) = delete;
    bool Ok() const { return batch_.Active() || joined_; }
    // True when the caller's transaction is the one that commits.
    bool Joined() const { return joined_; }
    const Status& Begun() const { return batch_.Begun(); }
    Status Commit() { return joined_ ? Success() : batch_.Commit(); }
    void Abort() { batch_.Abort(); }

private:
    static constexpr int kNested = 37;
    WriteBatch batch_;
    bool joined_;
};

}  // namespace bwps

#endif
