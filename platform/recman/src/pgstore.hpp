// The server store: the data files of a company folder kept in a PostgreSQL
// database, reached through libpq.
//
// A folder is on a server when it holds the connection file SERVER.CONF:
//   first line   the connection URI (postgresql://user@host:port/dbname;
//                the password comes from ~/.pgpass or the service file)
//   "schema X"   optional line: the schema that holds the folder's files
//                (public when none is given)
// Every path in that folder names a file on the server by its file name.
//
// Layout in the schema:
//   rm_files(name, tbl, reclen, pagesize, flags, gen, nextix, lockid)
//            one row per data file; tbl is the file's table, gen the
//            generation of its key layout, lockid the number its record
//            locks are taken under
//   rm_keys(name, keyno, spec, col)   the file's keys, numbered from 0
//   <tbl>(pos, ver, gen, data, kc0, ...)
//            pos: identity column, the record's 32-bit position (ascending
//            in insertion order); ver changes at every write (conflict
//            detection); data: the record bytes; kcN: the key's value in
//            the record manager's own encoding (keys.hpp), so that bytewise
//            order is key order; an index on (kcN) for a unique key, on
//            (kcN, pos) for one with duplicates. A supplemental key is one
//            more column and index. Each write states the key layout it
//            knows in gen; a CHECK on gen refuses a writer whose layout is
//            stale (another process added or dropped a key): it reloads
//            the layout and writes again.
//
// One connection per process and server folder (URI and schema), opened at
// the first file. A process transaction is one server transaction on it,
// begun at its first write of a server file (READ COMMITTED: each read sees
// what has committed, and the transaction's own writes). Record locks are
// session-level advisory locks (lockid, position); an open file holds a
// shared session advisory lock on its name, which BtrCreateFile of another
// process meets (85). The server releases both when the connection ends,
// however the process ends. A connection that is lost gives 95 for every
// later call on its files; opening a file again connects anew.
// RecmanSnapshot runs one read-only REPEATABLE READ transaction on the
// connection: reads see one state of every file, sequential reads fetch
// rows ahead (nothing can change them there), writes give 85.
#pragma once

#include <libpq-fe.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "store_core.hpp"

namespace recman {

constexpr const char* kServerConfName = "SERVER.CONF";

struct ServerConf {
    std::string uri;
    std::string schema = "public";
};

// Reads a folder's connection file: 1 when the folder is on a server (conf
// filled), 0 when it is local, or -status for a connection file that cannot
// be read.
int serverFolder(const std::string& folder, ServerConf& conf);

// Splits a path into its folder and file name.
void splitPath(const std::string& path, std::string& folder, std::string& name);

class PgFile;

class PgConn {
public:
    ~PgConn();
    PGconn* pg = nullptr;
    std::string key;     // URI and schema
    std::string schema;  // quoted
    bool lost = false;
    bool forgotten = false;  // inherited by a forked child: never used nor closed
    // the server transaction of the process transaction
    bool inTx = false;
    bool failed = false;     // a statement failed inside it: it can only be rolled back
    bool sp = false;         // the savepoint of BtrSavepoint is set
    bool snapshot = false;   // a read-only REPEATABLE READ transaction (RecmanSnapshot)
    uint64_t snapshots = 0;  // snapshots begun: rows read ahead in one serve only it
    int steps = 0;           // nested begin() inside the transaction
    int lastCommit = 0;
    // Changes at the end of every transaction and consistent read, an undone
    // savepoint or step, a key made or dropped: the records a file keeps as
    // this process wrote them (PgFile::own_) go.
    uint64_t epoch = 0;
    // Counts the writes refused for a layout another station changed (the
    // layout check, a key column gone): every file reads its keys again
    // before its next write outside a failed transaction.
    uint64_t layoutChanges = 0;
    std::vector<PgFile*> joined;
    std::set<std::string> prepared;
    // Statements of a sound transaction not sent yet: savepoint statements,
    // and writes whose status may wait (RecmanDeferWrites). They go to the
    // server in the round trip of the next statement, before it, in the
    // order they were made (a ROLLBACK of the whole transaction drops them;
    // a COMMIT or a savepoint's release sends them first). A write that
    // waits is written so that its failure is an error of the server's,
    // which stops what was sent after it.
    struct Later {
        std::string sql;
        std::string name;                 // prepared statement; empty for a plain one
        std::vector<std::string> params;  // binary
        std::string file;                 // the file a write is of
        bool update = false;              // an update or delete (else an insert)
        // A write that goes together with the writes of the same statement
        // next to it as one statement of many rows (at most one write of a
        // record there): that statement's name and text, each of its
        // parameters an array of the rows' values, their types ('8' int8,
        // '4' int4, 'b' bytea), and the record written (0 for an insert).
        // Empty for a write that goes alone.
        std::string rowsName, rowsSql, types;
        uint32_t pos = 0;
    };
    std::vector<Later> pending;
    size_t writesPending = 0;  // of them, writes
    // The first write sent late that failed in the transaction, and its
    // file (canon path): the status of the release of its savepoint and of
    // the commit. The file stays known past the commit that failed on it.
    int laterFailed = 0;
    std::string laterFile;
    void clearLater()
    {
        laterFailed = 0;
        laterFile.clear();
    }
    void queue(std::string sql)
    {
        Later l;
        l.sql = std::move(sql);
        pending.push_back(std::move(l));
    }
    void dropPending()
    {
        pending.clear();
        writesPending = 0;
    }
    // Sends what is pending (one round trip when there is any).
    int sendPending();
    // Answers of reads announced together (RecmanReadAhead), by table, key
    // number, query, limit and encoded value: each serves the first read
    // of them and goes. Dropped unused at a write that may change them,
    // a lock, the end of the transaction, an undone savepoint.
    std::map<std::tuple<std::string, int, int, int, std::string>, RowSet> ahead;
    // The answers of table `tbl` that a write of the record at `pos`, with
    // the keys `encs` (encoded; none for a delete), may change.
    void forgetAhead(const std::string& tbl, uint32_t pos, const std::vector<std::string>* encs);

    // One prepared statement of a pipeline: its result (caller clears) or
    // its status, and the server's SQLSTATE of a failure.
    struct Step {
        std::string name;
        const std::string* sql = nullptr;
        int n = 0;
        const char* const* values = nullptr;
        const int* lengths = nullptr;
        PGresult* result = nullptr;
        int status = 0;
        std::string state;
    };

    // Runs a statement; the result (caller clears), or null with `status`
    // set. `want` is PGRES_COMMAND_OK or PGRES_TUPLES_OK.
    PGresult* exec(const std::string& sql, int& status);
    // A prepared statement (prepared at its first use) with binary
    // parameters and results; `state` gets the SQLSTATE of a failure.
    PGresult* execPrepared(const std::string& name, const std::string& sql, int n,
                           const char* const* values, const int* lengths, int& status,
                           std::string* state = nullptr);
    // The statements pending, then `steps`, in one round trip. 0 when
    // every one ran, else the status of the first that failed (those after
    // it are not run and have that status).
    int pipeline(std::vector<Step>& steps);
    // Sends the statements pending on their own.
    int flushPending();
    // The status of a result (0 for success); marks the connection lost.
    int statusOf(PGresult* r);
    int simple(const std::string& sql);  // runs it, the status
    // COMMIT of the transaction open on the connection; 85 when the server
    // ended it in ROLLBACK (a statement in it had failed).
    int commitNow();
    int txBegin();
    int txCommit();
    void txRollback();
};

class PgFile final : public Store {
public:
    ~PgFile() override;
    static int open(const ServerConf& conf, const std::string& name, std::shared_ptr<Store>& out);
    static int create(const ServerConf& conf, const std::string& name, int recordLength,
                      int pageSize, int fileFlags, const std::vector<KeyDef>& keys);
    // Removes a file; 12 when there is none, 85 when it is open elsewhere.
    static int remove(const ServerConf& conf, const std::string& name);
    // Renames a file (the target is replaced).
    static int rename(const ServerConf& conf, const std::string& from, const std::string& to);
    // 1 when the file is there, 0 when not, or -status.
    static int exists(const ServerConf& conf, const std::string& name);
    // 1 when some connection other than this process's has it open, 0 when
    // none, or -status.
    static int openElsewhere(const ServerConf& conf, const std::string& name);
    // The files of a server folder.
    static int list(const ServerConf& conf, std::vector<std::string>& names);
    // Renames several files in one server transaction: all or none.
    static int renameAll(const ServerConf& conf,
                         const std::vector<std::pair<std::string, std::string>>& names);
    // Begins (or ends) one consistent read of every file of the folder on
    // this process's connection.
    static int snapshot(const ServerConf& conf, bool begin);
    // A key query (KQ_EQ or KQ_GE) about to be made on `file`:
    // RecmanReadAhead.
    struct AheadRead {
        PgFile* file;
        int key;
        KeyQuery q;
        int limit;
        std::string enc;
    };
    // Asks the reads of each connection in one round trip and keeps their
    // answers beside those kept before (those that failed are not kept:
    // the read asks again).
    static void readAhead(const std::vector<AheadRead>& reads);
    // Drops the answers not used, on every connection.
    static void forgetAhead();
    // An update of the record at `pos` read at version `ver` (as update()).
    struct Update {
        PgFile* file;
        uint32_t pos;
        int64_t ver;
        const std::vector<uint8_t>* data;
        const std::vector<std::string>* encs;
        const std::vector<bool>* changed;
    };
    // Makes the updates, of files of one connection inside its transaction,
    // in one round trip: 0 when all are made; -1 when none is (one of them
    // could not be, or they cannot go together): the caller makes them one
    // by one; or the status that leaves the transaction failed.
    static int updateMany(const std::vector<Update>& writes);

    bool local() const override { return false; }
    int keyQuery(int key, KeyQuery q, const std::string* enc, uint32_t pos, int limit, RowSet& rows,
                 bool append = false) override;
    int firstFrom(int order, int by, const std::string& enc, uint32_t at, const std::string& match,
                  Row& row, bool& found) override;
    int keyWalk(int key, bool next, const std::string& enc, uint32_t pos, int limit,
                RowSet& rows) override;
    int byPosition(uint32_t pos, Row& row, bool& found) override;
    int step(int dir, uint32_t pos, int limit, RowSet& rows) override;
    int count(int64_t& n) override;
    int rowAtRank(int key, int64_t rank, Row& row, bool& found) override;
    int rankOf(int key, const std::string& enc, uint32_t pos, int64_t& rank) override;
    bool hasColumn(int) const override { return true; }
    // Rows read ahead stay valid only inside one RecmanSnapshot (nothing
    // another station commits is seen there, and nothing is written).
    bool snapshot(Snapshot& out) const override;
    bool unchanged(const Snapshot& s) const override;
    int insert(const std::vector<uint8_t>& data, int64_t ver, const std::vector<std::string>& encs,
               uint32_t& pos) override;
    int update(uint32_t pos, int64_t ver, const std::vector<uint8_t>& data,
               const std::vector<std::string>& encs, const std::vector<bool>& changed,
               const std::vector<uint8_t>& old) override;
    int remove(uint32_t pos, int64_t ver, const std::vector<uint8_t>& old) override;
    int begin() override;
    int commit() override;
    void rollback() override;
    int addKey(const KeyDef& k, int& keyNo, const IndexTold& told) override;
    int dropKey(int keyNo) override;
    bool inTx() const override { return joined_; }
    int txJoin(int64_t id) override;
    int txCommit() override;
    void txRollback() override;
    int spSet() override;
    int spRelease() override;
    int spUndo() override;
    int recordLock(uint32_t pos, bool wait) override;
    int recordLockRead(uint32_t pos, bool wait, Row& row, bool& found, bool& read) override;
    void recordUnlock(uint32_t pos) override;
    void recordUnlockAll(const std::vector<uint32_t>& positions) override;
    bool recordLockedElsewhere(uint32_t pos) override;

    bool joined_ = false;
    bool spHeld() const override { return conn_ && conn_->sp; }
    std::string failedWriteFile() const override
    {
        return conn_ ? conn_->laterFile : std::string();
    }

private:
    PgFile() = default;
    int load();
    int loadFrom(PGresult* r);
    int rowsOf(PGresult* r, RowSet& rows);
    int run(const std::string& tag, const std::string& sql, int n, const char* const* v,
            const int* l, PGresult*& out);
    int readRows(const std::string& tag, const std::string& sql, int n, const char* const* v,
                 const int* l, RowSet& rows);
    // The first row a read of one number parameter gives.
    int readRow(const std::string& tag, const std::string& sql, int64_t param, Row& row,
                bool& found);
    int gone();  // the status for a call on a lost connection
    // The update of the record at $3 of version $4, unless another
    // connection locks it ($5, $6), to the data $1 under the key layout $2,
    // with the keys `changed` (every one when `fresh`) from $7 on; its
    // statement name, and whether it changes a unique key.
    std::string updateSql(const std::vector<bool>& changed, bool fresh, std::string& tag,
                          bool& uniqueChange) const;
    int writeInsert(const std::vector<uint8_t>& data, int64_t ver,
                    const std::vector<std::string>& encs, uint32_t& pos, std::string& state);
    int changeKeys(const KeyDef* add, int dropNo, int& keyNo);
    // Reads the keys again when a write of this connection met a layout
    // another station changed since they were read.
    int freshLayout();
    int addKeyInBatches(const KeyDef& add, int& keyNo, const IndexTold& told);
    int fillKeyColumn(const KeyDef& add, const std::string& col, const IndexTold& told);
    // The status of an update or delete of version `ver` at `pos` that
    // wrote nothing: 80 when the record changed or went since it was read,
    // 84 when another process locks it.
    int notWritten(uint32_t pos, int64_t ver);
    // Whether the write at hand may be sent with the next statement.
    bool canWait() const;
    // Queues a write of prepared statement `name` with `params` (a Params);
    // 0, or the status of sending them when many wait.
    int writeLaterOf(std::string name, std::string sql, const void* params, bool update,
                     std::string rowsSql = {}, std::string types = {}, uint32_t pos = 0);
    std::string laterSql(const std::string& write) const;

    std::shared_ptr<PgConn> conn_;
    std::string name_;
    std::string tbl_;  // quoted table name
    ReadSql reads_;    // the reads of tbl_
    std::string tag_;  // prefix of this file's statement names
    std::vector<std::string> cols_;
    int gen_ = 0;
    uint64_t layoutSeen_ = 0;  // the connection's layoutChanges at the last load
    int32_t lockId_ = 0;
    // The records this process wrote inside the server transaction open on
    // the connection, as written (the epoch they were written in): the
    // server holds each for the transaction, so that no other connection
    // changes or removes it nor gives another record its value of a unique
    // key; a read of such a value is the record written. The encoded value
    // of each unique key (empty for a key with duplicates) beside it, and
    // the positions by those values.
    struct Own {
        Row row;
        std::vector<std::string> keys;
    };
    std::map<uint32_t, Own> own_;
    std::map<std::pair<int, std::string>, uint32_t> ownByKey_;
    uint64_t ownEpoch_ = 0;
    // Forgets what own_ holds when its transaction is over; true when the
    // records written can be kept (inside a sound transaction).
    bool ownValid();
    void ownWritten(uint32_t pos, int64_t ver, const std::vector<uint8_t>& data);
    void ownGone(uint32_t pos);
    int64_t openKey_ = 0;
    bool openLocked_ = false;
};

// Connections of this process: forgotten in a forked child (never closed
// there: the parent uses them), closed at the end of the session.
void pgForgetInherited();
void pgCloseAll();

// Maps a server status to the record manager's.
int pgStatus(const char* sqlstate);

}  // namespace recman
