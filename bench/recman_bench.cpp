// Record manager against raw SQLite: the same work done both ways in one run.
// 100,000 records of 200 bytes with two keys (a unique 10-byte string and an
// integer with duplicates): insert, get equal, get next over the whole file,
// and read-then-update. The raw side uses prepared statements on a table with
// the keys in their own indexed columns, in the same journal mode and
// synchronous setting as the record manager. Prints each time and the ratio.
// Then transactions: 10 inserts over 3 files per transaction (4, 3, 3), the
// record manager's BtrTransaction (durable when it ends) against raw SQLite
// synced (synchronous=FULL) with one transaction per file (BEGIN ... COMMIT
// on each of the three databases, a sync each) and with the three tables
// in one database (one sync a transaction), and not synced; with the syncs
// (fsync, fdatasync) each asked of the disk per transaction.
//
// With --server URI the record manager works in a folder on that PostgreSQL
// server (schema rmbench) and the raw side is libpq: prepared statements on
// a table with the keys as bytea columns, each single operation in its own
// statement, each transaction one BEGIN ... COMMIT over the three tables;
// the scan once more inside a RecmanSnapshot (where rows are read ahead)
// against the raw side's paged scan.
//
//   recman_bench [records] [folder] [transactions] [--server URI]
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include "bench/bench_args.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/sync_count.h"
#include "recman.h"

namespace {

// Each record is exactly kLen bytes on both sides. The raw SQLite and libpq sides store the whole
// struct as their data column, so its first 10 bytes are always the code.
constexpr int kLen = 200;

#pragma pack(push, 1)
// Packed to 10 + 4 + 186 = 200 bytes, with no padding between code and group. The static_assert
// below stops the build if the layout ever stops matching kLen.
struct Record {
    // makeRecord fills all 10 bytes: nine zero-padded digits plus the terminating NUL that
    // snprintf writes.
    char code[10];  // key 0, unique
    int32_t group;  // key 1, duplicates
    char payload[kLen - 14];
};
#pragma pack(pop)
static_assert(sizeof(Record) == kLen);

// The same i always gives the same record, so lookups and updates can rebuild a key from its index
// alone. Example: i=3 gives code "000000021", group 3, and a payload that starts at 'd'. Codes are
// distinct while i*7 stays below 1000003, that is for i up to 142857. Zero padding makes string
// order match the numeric order of i*7 % 1000003.
Record makeRecord(int i)
{
    Record r{};
    std::snprintf(r.code, sizeof r.code, "%09d", i * 7 % 1000003);
    r.group = i % 1000;
    for (size_t j = 0; j < sizeof r.payload; ++j)
        r.payload[j] = char('a' + (i + int(j)) % 26);
    return r;
}

// Only differences between two calls are used, so the epoch of the steady clock does not matter.
double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Exits at the first failure, so no destructor runs and files from that run are left in the
// folder.
void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "failed: %s\n", what);
        std::exit(1);
    }
}

struct Times {
    // The scan time holds a minimum over repeats, so it starts high. The other times are sums over
    // slices, so they start at zero.
    double insert = 0, equal = 0, scan = 1e9, update = 0;
};

// The two sides run in alternating slices of each operation, so that a
// change of machine load falls on both alike; a scan runs several times and
// its best time counts.
class RecmanSide {
public:
    // Creates the file before opening it; a failure in either step ends the run through check.
    explicit RecmanSide(const std::string& path)
    {
        create(path);
        check(BtrOpenFile(&h_, path.c_str(), 0, 0) == 0, "open");
    }
    // Static so that RecmanTx can build its three files with the same record and key layout. Only
    // the bytes assigned here are set; the rest of both tables stay zero when BtrCreateFile
    // receives them.
    static void create(const std::string& path)
    {
        uint8_t spec[16] = {};
        spec[0] = kLen;
        spec[3] = 0x10;
        spec[4] = 2;
        uint8_t keys[32] = {};
        keys[0] = 1;
        keys[2] = 10;  // string at 1, unique
        keys[16] = 11;
        keys[18] = 4;
        // Key 1 is created with KF_MODIFIABLE, which matters because update() changes group.
        keys[20] = KF_DUPLICATES | KF_MODIFIABLE;
        keys[21] = KF_EXTENDED >> 8;
        keys[26] = KT_INTEGER;
        check(BtrCreateFile(path.c_str(), spec, keys) == 0, "create");
    }
    uint16_t handle() const { return h_; }
    ~RecmanSide() { BtrCloseFile(h_); }
    // r_ is reused as the record buffer for every call. key_ is passed as the key buffer for the
    // write.
    void insert(int i)
    {
        r_ = makeRecord(i);
        check(BtrWrite(B_INSERT, h_, key_, &r_, kLen) == 0, "insert");
    }
    // Copies only the 10 code bytes into the 16-byte key_; bytes 10 to 15 keep whatever the last
    // call left. The found record lands in r_, and update() relies on that.
    void equal(int i)
    {
        Record want = makeRecord(i);
        std::memcpy(key_, want.code, 10);
        check(BtrGet(B_GET_EQUAL, h_, key_, &r_, kLen) == 0, "get equal");
    }
    // Walks key order from the first record until any nonzero status, so an error ends the walk
    // just as end of file does. The count check in run() catches a short scan.
    int scan()
    {
        int seen = 0;
        for (int st = BtrGet(B_GET_FIRST, h_, key_, &r_, kLen); st == 0;
             st = BtrGet(B_GET_NEXT, h_, key_, &r_, kLen))
            ++seen;
        return seen;
    }
    // equal() first positions on the record and loads it into r_. B_UPDATE then rewrites that
    // record with group raised by one and the first payload byte marked.
    void update(int i)
    {
        equal(i);
        r_.group += 1;
        r_.payload[0] = 'U';
        check(BtrWrite(B_UPDATE, h_, key_, &r_, kLen) == 0, "update");
    }

private:
    uint16_t h_ = 0;
    // Large enough for the 10-byte code.
    char key_[16] = {};
    Record r_{};
};

// On failure, the SQL text itself becomes the error message.
sqlite3_stmt* prep(sqlite3* db, const char* sql)
{
    sqlite3_stmt* s = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK, sql);
    return s;
}

class RawSide {
public:
    // Only the main database file is unlinked before opening. The negative cache_size is in KiB,
    // which gives SQLite a 16 MiB page cache.
    explicit RawSide(const std::string& path)
    {
        ::unlink(path.c_str());
        check(sqlite3_open(path.c_str(), &db_) == SQLITE_OK, "raw open");
        check(sqlite3_exec(
                  db_,
                  "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-16384;"
                  "CREATE TABLE rec(pos INTEGER PRIMARY KEY, code BLOB NOT NULL, grp INTEGER NOT "
                  "NULL,"
                  " data BLOB NOT NULL);"
                  "CREATE UNIQUE INDEX rec_code ON rec(code); CREATE INDEX rec_grp ON rec(grp);",
                  nullptr, nullptr, nullptr) == SQLITE_OK,
              "raw schema");
        // pos is the rowid. equal() returns it so that update can address the row directly rather
        // than through the code index.
        ins_ = prep(db_, "INSERT INTO rec(code, grp, data) VALUES(?1, ?2, ?3)");
        get_ = prep(db_, "SELECT pos, data FROM rec WHERE code = ?1");
        // Ordered by code, through the unique index, to match the record manager's key 0 order.
        scan_ = prep(db_, "SELECT data FROM rec ORDER BY code");
        upd_ = prep(db_, "UPDATE rec SET grp = ?1, data = ?2 WHERE pos = ?3");
    }
    ~RawSide()
    {
        for (auto* s : {ins_, get_, scan_, upd_})
            sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    void insert(int i)
    {
        r_ = makeRecord(i);
        // SQLITE_STATIC means SQLite does not copy the bytes. r_ is a member and is not touched
        // until the step finishes, so the bound memory stays valid.
        sqlite3_bind_blob(ins_, 1, r_.code, 10, SQLITE_STATIC);
        sqlite3_bind_int(ins_, 2, r_.group);
        // The data column holds the whole 200-byte record, code and group included, as the record
        // manager stores it.
        sqlite3_bind_blob(ins_, 3, &r_, kLen, SQLITE_STATIC);
        check(sqlite3_step(ins_) == SQLITE_DONE, "raw insert");
        sqlite3_reset(ins_);
    }
    int64_t equal(int i)
    {
        Record want = makeRecord(i);
        sqlite3_bind_blob(get_, 1, want.code, 10, SQLITE_STATIC);
        // Exactly one row must match, because codes are unique. The reset afterwards releases the
        // statement for the next lookup.
        check(sqlite3_step(get_) == SQLITE_ROW, "raw get");
        const int64_t pos = sqlite3_column_int64(get_, 0);
        // The row is copied into r_ so that update() can modify and write it back.
        std::memcpy(&r_, sqlite3_column_blob(get_, 1), kLen);
        sqlite3_reset(get_);
        return pos;
    }
    // The reset rewinds the statement, so each of the repeated scans in run() starts from the
    // first row.
    int scan()
    {
        int seen = 0;
        while (sqlite3_step(scan_) == SQLITE_ROW) {
            std::memcpy(&r_, sqlite3_column_blob(scan_, 0), kLen);
            ++seen;
        }
        sqlite3_reset(scan_);
        return seen;
    }
    // Writes grp as well as data, so the group index sees the new value just as the record
    // manager's key 1 does.
    void update(int i)
    {
        const int64_t pos = equal(i);
        r_.group += 1;
        r_.payload[0] = 'U';
        sqlite3_bind_int(upd_, 1, r_.group);
        sqlite3_bind_blob(upd_, 2, &r_, kLen, SQLITE_STATIC);
        sqlite3_bind_int64(upd_, 3, pos);
        check(sqlite3_step(upd_) == SQLITE_DONE, "raw update");
        sqlite3_reset(upd_);
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt *ins_ = nullptr, *get_ = nullptr, *scan_ = nullptr, *upd_ = nullptr;
    Record r_{};
};

// The raw side on a PostgreSQL server.
class PgRaw {
public:
    // A failed connection ends the run.
    explicit PgRaw(const std::string& uri)
    {
        c_ = PQconnectdb(uri.c_str());
        check(PQstatus(c_) == CONNECTION_OK, "raw connect");
        // Keeps the notices from DROP ... IF EXISTS out of the output.
        exec("SET client_min_messages = warning");
        // Each run starts with an empty rmbench_raw schema. The search_path is a session setting,
        // so every later unqualified table name on this connection lands in that schema.
        exec(
            "DROP SCHEMA IF EXISTS rmbench_raw CASCADE; CREATE SCHEMA rmbench_raw;"
            " SET search_path = rmbench_raw");
    }
    ~PgRaw() { PQfinish(c_); }
    // Takes one or more statements in one string. Both a command result and a row result count as
    // success.
    void exec(const std::string& sql)
    {
        PGresult* r = PQexec(c_, sql.c_str());
        check(PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK,
              sql.c_str());
        PQclear(r);
    }
    // Keys are stored as bytea, so their order is byte order. Because the group index carries pos,
    // rows of one group sort by insertion position.
    void table(const std::string& name)
    {
        exec("CREATE TABLE " + name +
             "(pos bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, code bytea NOT NULL,"
             " grp bytea NOT NULL, data bytea NOT NULL);"
             "CREATE UNIQUE INDEX ON " +
             name + "(code); CREATE INDEX ON " + name + "(grp, pos)");
    }
    // No parameter types are given, so the server infers them from the statement. Statement names
    // are per connection, so a repeated name would fail here and end the run.
    void prepare(const std::string& name, const std::string& sql)
    {
        PGresult* r = PQprepare(c_, name.c_str(), sql.c_str(), 0, nullptr);
        check(PQresultStatus(r) == PGRES_COMMAND_OK, sql.c_str());
        PQclear(r);
    }
    // Runs a prepared statement on binary values; the result (caller clears).
    PGresult* run(const std::string& name, std::initializer_list<std::pair<const void*, int>> vs)
    {
        // Callers pass at most four values, the size of these arrays.
        const char* v[4] = {};
        int l[4] = {}, f[4] = {};
        int n = 0;
        for (const auto& [p, len] : vs) {
            v[n] = static_cast<const char*>(p);
            l[n] = len;
            // Each parameter is sent in binary format. The final 1 in PQexecPrepared asks for
            // binary results, which is why pos comes back as eight big-endian bytes.
            f[n] = 1;
            ++n;
        }
        PGresult* r = PQexecPrepared(c_, name.c_str(), n, v, l, f, 1);
        check(PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK,
              name.c_str());
        return r;
    }

private:
    PGconn* c_ = nullptr;
};

// The group in byte order (the record manager's encoding of an integer key
// orders as its bytes do; the raw side keeps the same width).
uint32_t groupBytes(int32_t g)
{
    // Flipping the sign bit makes unsigned order match signed order, and the swap gives big-endian
    // bytes on a little-endian host. Example: -1 becomes 7F FF FF FF and 0 becomes 80 00 00 00, so
    // -1 sorts first as bytea.
    const uint32_t u = uint32_t(g) ^ 0x80000000u;
    return __builtin_bswap32(u);
}

class PgRawSide {
public:
    // Uses the shared connection and its rmbench_raw search path. The statement names ins, get,
    // scan and upd must not clash with those PgRawTx prepares.
    explicit PgRawSide(PgRaw& pg) : pg_(pg)
    {
        pg_.table("rec");
        pg_.prepare("ins", "INSERT INTO rec(code, grp, data) VALUES($1, $2, $3)");
        pg_.prepare("get", "SELECT pos, data FROM rec WHERE code = $1");
        // Keyset paging: each page starts after the last code seen, and LIMIT keeps a page to 200
        // rows.
        pg_.prepare("scan", "SELECT data FROM rec WHERE code > $1 ORDER BY code LIMIT 200");
        pg_.prepare("upd", "UPDATE rec SET grp = $1, data = $2 WHERE pos = $3");
    }
    void insert(int i)
    {
        r_ = makeRecord(i);
        const uint32_t g = groupBytes(r_.group);
        // The insert returns no rows, so its result is cleared at once.
        PQclear(pg_.run("ins", {{r_.code, 10}, {&g, 4}, {&r_, kLen}}));
    }
    int64_t equal(int i)
    {
        Record want = makeRecord(i);
        PGresult* r = pg_.run("get", {{want.code, 10}});
        check(PQntuples(r) == 1, "raw get");
        uint64_t be = 0;
        // In binary form a bigint is eight big-endian bytes, which are swapped back into host
        // order.
        std::memcpy(&be, PQgetvalue(r, 0, 0), 8);
        std::memcpy(&r_, PQgetvalue(r, 0, 1), kLen);
        PQclear(r);
        return int64_t(__builtin_bswap64(be));
    }
    // In pages of 200 rows, as the record manager reads ahead.
    int scan()
    {
        int seen = 0;
        char after[10] = {};
        for (;;) {
            // The first page sends a zero-length bytea. Every code is 10 bytes and so greater than
            // that, so the first page starts at the lowest code.
            PGresult* r = pg_.run("scan", {{after, seen ? 10 : 0}});
            const int n = PQntuples(r);
            for (int k = 0; k < n; ++k)
                std::memcpy(&r_, PQgetvalue(r, k, 0), kLen);
            // r_ ends up holding the last row of the page, and its first 10 bytes are that row's
            // code.
            if (n > 0)
                std::memcpy(after, r_.code, 10);
            PQclear(r);
            seen += n;
            // A short page ends the scan. With 100000 rows there are 500 full pages, then one
            // empty page ends it, so 501 queries in all.
            if (n < 200)
                return seen;
        }
    }
    void update(int i)
    {
        const int64_t pos = equal(i);
        r_.group += 1;
        r_.payload[0] = 'U';
        const uint32_t g = groupBytes(r_.group);
        // pos goes back to the server as a binary bigint, which means big-endian bytes.
        const uint64_t p = __builtin_bswap64(uint64_t(pos));
        PGresult* r = pg_.run("upd", {{&g, 4}, {&r_, kLen}, {&p, 8}});
        // PQcmdTuples gives the affected row count as text, which must be exactly one row.
        check(std::strcmp(PQcmdTuples(r), "1") == 0, "raw update");
        PQclear(r);
    }

private:
    PgRaw& pg_;
    Record r_{};
};

// Three files, 10 inserts per transaction.
constexpr int kTxFiles = 3;
// The inserts go round the three files by j % 3: file 0 gets j = 0, 3, 6, 9 and files 1 and 2 get
// three each, the 4, 3, 3 split.
constexpr int kTxInserts = 10;

class RecmanTx {
public:
    // The transaction files sit beside the main file under separate names and are created fresh
    // with RecmanSide's layout.
    explicit RecmanTx(const std::string& dir)
    {
        for (int i = 0; i < kTxFiles; ++i) {
            paths_[i] = dir + "/recman_bench_tx" + std::to_string(i) + ".db";
            RecmanSide::create(paths_[i]);
            check(BtrOpenFile(&h_[i], paths_[i].c_str(), 0, 0) == 0, "open tx file");
        }
    }
    // Also unlinks the -wal and -shm names that can sit beside each file.
    ~RecmanTx()
    {
        for (int i = 0; i < kTxFiles; ++i)
            BtrCloseFile(h_[i]);
        for (auto& p : paths_) {
            ::unlink(p.c_str());
            ::unlink((p + "-wal").c_str());
            ::unlink((p + "-shm").c_str());
        }
    }
    // Transaction t writes records t*10 to t*10+9, so transaction 2 writes records 20 to 29. No
    // code repeats within a file across transactions.
    void run(int t)
    {
        check(BtrTransaction(B_BEGIN_TRAN) == 0, "begin");
        for (int j = 0; j < kTxInserts; ++j) {
            Record r = makeRecord(t * kTxInserts + j);
            check(BtrWrite(B_INSERT, h_[j % kTxFiles], key_, &r, kLen) == 0, "tx insert");
        }
        check(BtrTransaction(B_END_TRAN) == 0, "end");
    }
    // measure() compares this sum with ntx * 10 after every transaction has run.
    int64_t count() const
    {
        int64_t n = 0;
        for (int i = 0; i < kTxFiles; ++i)
            n += BtrGetRecordCount(h_[i]);
        return n;
    }

private:
    std::string paths_[kTxFiles];
    uint16_t h_[kTxFiles] = {};
    char key_[16] = {};
};

// The raw side of the transactions: a database per file, or the three
// tables in one; synced at each commit or not.
class RawTx {
public:
    // With oneDb there is a single database holding all three tables; otherwise there is one
    // database per table.
    RawTx(const std::string& prefix, bool synced, bool oneDb) : dbs_(oneDb ? 1 : kTxFiles)
    {
        // In WAL mode, FULL syncs the log at each commit, while NORMAL leaves commits unsynced.
        const std::string mode = synced ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                                        : "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";
        for (int i = 0; i < dbs_; ++i) {
            paths_[i] = prefix + std::to_string(i) + ".db";
            // Clears leftovers, including -wal and -shm, so each database starts empty.
            remove(paths_[i]);
            check(sqlite3_open(paths_[i].c_str(), &db_[i]) == SQLITE_OK, "raw tx open");
            check(sqlite3_exec(db_[i], (mode + " PRAGMA cache_size=-16384;").c_str(), nullptr,
                               nullptr, nullptr) == SQLITE_OK,
                  "raw tx mode");
            begin_[i] = prep(db_[i], "BEGIN");
            commit_[i] = prep(db_[i], "COMMIT");
        }
        // The tables are rec0 to rec2. Their distinct names let all three share db_[0] when oneDb
        // is set.
        for (int i = 0; i < kTxFiles; ++i) {
            sqlite3* db = db_[oneDb ? 0 : i];
            const std::string t = "rec" + std::to_string(i);
            check(sqlite3_exec(db,
                               ("CREATE TABLE " + t +
                                "(pos INTEGER PRIMARY KEY, code BLOB NOT NULL, grp INTEGER NOT "
                                "NULL, data BLOB NOT NULL);"
                                "CREATE UNIQUE INDEX " +
                                t + "_code ON " + t + "(code); CREATE INDEX " + t + "_grp ON " + t +
                                "(grp);")
                                   .c_str(),
                               nullptr, nullptr, nullptr) == SQLITE_OK,
                  "raw tx schema");
            // There is always one insert statement per table, so ins_ has kTxFiles entries even
            // when dbs_ is 1.
            ins_[i] =
                prep(db, ("INSERT INTO " + t + "(code, grp, data) VALUES(?1, ?2, ?3)").c_str());
        }
    }
    ~RawTx()
    {
        for (auto* s : ins_)
            sqlite3_finalize(s);
        for (int i = 0; i < dbs_; ++i) {
            sqlite3_finalize(begin_[i]);
            sqlite3_finalize(commit_[i]);
            sqlite3_close(db_[i]);
            remove(paths_[i]);
        }
    }
    // Every database is begun before any insert and committed only after all of them. With three
    // databases, each commit is separate and so is each sync under FULL.
    void run(int t)
    {
        for (int d = 0; d < dbs_; ++d) {
            check(sqlite3_step(begin_[d]) == SQLITE_DONE, "raw begin");
            sqlite3_reset(begin_[d]);
        }
        for (int i = 0; i < kTxFiles; ++i) {
            // File i gets j = i, i+3 and so on, the same records and the same 4, 3, 3 split as
            // RecmanTx, grouped by file instead of interleaved.
            for (int j = i; j < kTxInserts; j += kTxFiles) {
                Record r = makeRecord(t * kTxInserts + j);
                sqlite3_bind_blob(ins_[i], 1, r.code, 10, SQLITE_STATIC);
                sqlite3_bind_int(ins_[i], 2, r.group);
                sqlite3_bind_blob(ins_[i], 3, &r, kLen, SQLITE_STATIC);
                check(sqlite3_step(ins_[i]) == SQLITE_DONE, "raw tx insert");
                sqlite3_reset(ins_[i]);
            }
        }
        for (int d = 0; d < dbs_; ++d) {
            check(sqlite3_step(commit_[d]) == SQLITE_DONE, "raw commit");
            sqlite3_reset(commit_[d]);
        }
    }

private:
    // Removes the database and its -wal and -shm companions.
    static void remove(const std::string& p)
    {
        ::unlink(p.c_str());
        ::unlink((p + "-wal").c_str());
        ::unlink((p + "-shm").c_str());
    }
    int dbs_;
    std::string paths_[kTxFiles];
    sqlite3* db_[kTxFiles] = {};
    sqlite3_stmt* ins_[kTxFiles] = {};
    sqlite3_stmt* begin_[kTxFiles] = {};
    sqlite3_stmt* commit_[kTxFiles] = {};
};

class PgRawTx {
public:
    // The tables tx0 to tx2 share the rmbench_raw schema with rec. BEGIN and COMMIT are prepared
    // too, so every step goes through run().
    explicit PgRawTx(PgRaw& pg) : pg_(pg)
    {
        for (int i = 0; i < kTxFiles; ++i) {
            const std::string t = "tx" + std::to_string(i);
            pg_.table(t);
            pg_.prepare("txins" + std::to_string(i),
                        "INSERT INTO " + t + "(code, grp, data) VALUES($1, $2, $3)");
        }
        pg_.prepare("begin", "BEGIN");
        pg_.prepare("commit", "COMMIT");
    }
    // All ten inserts, interleaved over the three tables as in RecmanTx, sit inside one server
    // transaction with a single commit.
    void run(int t)
    {
        PQclear(pg_.run("begin", {}));
        for (int j = 0; j < kTxInserts; ++j) {
            Record r = makeRecord(t * kTxInserts + j);
            const uint32_t g = groupBytes(r.group);
            PQclear(pg_.run("txins" + std::to_string(j % kTxFiles),
                            {{r.code, 10}, {&g, 4}, {&r, kLen}}));
        }
        PQclear(pg_.run("commit", {}));
    }

private:
    PgRaw& pg_;
};

template <typename F>
double timed(F&& f)
{
    // Returns wall-clock seconds for one call of f.
    const double t0 = now();
    f();
    return now() - t0;
}

template <typename Raw>
void run(RecmanSide& rm, Raw& raw, int n, const std::vector<int>& order, Times& trm, Times& traw)
{
    // per is n/10 rounded up. For n=25, per is 3, and the last slice has lo=27 above hi=25, so its
    // loop does not run.
    const int slices = 10;
    const int per = (n + slices - 1) / slices;
    for (int s = 0; s < slices; ++s) {
        const int lo = s * per, hi = std::min(n, lo + per);
        // In each slice the raw side runs before the record manager. Inserts finish for both sides
        // before any lookup, because later steps need every record present.
        traw.insert += timed([&] {
            for (int i = lo; i < hi; ++i)
                raw.insert(i);
        });
        trm.insert += timed([&] {
            for (int i = lo; i < hi; ++i)
                rm.insert(i);
        });
    }
    for (int s = 0; s < slices; ++s) {
        const int lo = s * per, hi = std::min(n, lo + per);
        // order is shuffled, so lookups hit the keys in random order, but both sides see the same
        // order.
        traw.equal += timed([&] {
            for (int i = lo; i < hi; ++i)
                raw.equal(order[size_t(i)]);
        });
        trm.equal += timed([&] {
            for (int i = lo; i < hi; ++i)
                rm.equal(order[size_t(i)]);
        });
    }
    // Five scans per side, keeping each side's best time. Every scan must see all n records.
    for (int s = 0; s < 5; ++s) {
        int a = 0, b = 0;
        traw.scan = std::min(traw.scan, timed([&] { a = raw.scan(); }));
        trm.scan = std::min(trm.scan, timed([&] { b = rm.scan(); }));
        check(a == n && b == n, "scan count");
    }
    // Each index appears once in order, so each record is updated exactly once per side.
    for (int s = 0; s < slices; ++s) {
        const int lo = s * per, hi = std::min(n, lo + per);
        traw.update += timed([&] {
            for (int i = lo; i < hi; ++i)
                raw.update(order[size_t(i)]);
        });
        trm.update += timed([&] {
            for (int i = lo; i < hi; ++i)
                rm.update(order[size_t(i)]);
        });
    }
}

// A raw side of the transactions, by name.
struct RawTxWay {
    // The label printed in the transaction table.
    const char* name;
    // Runs transaction t on that raw side.
    std::function<void(int)> run;
};

template <typename Raw>
void measure(const std::string& dir, int n, int ntx, const char* rawName, Raw& rawSide,
             const std::vector<RawTxWay>& rawTxs)
{
    const std::string rmPath = dir + "/recman_bench.db";
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = i;
    // A fixed seed makes the lookup order the same on every run.
    std::shuffle(order.begin(), order.end(), std::mt19937(42));

    Times rm, raw;
    // Zero means the snapshot scan was not measured, and its row is then left out of the table.
    double snapshotScan = 0;
    {
        // The scope closes the record manager file before measure() removes it at the end.
        RecmanSide rmSide(rmPath);
        run(rmSide, rawSide, n, order, rm, raw);
        // Each repeat turns the snapshot on, scans, and turns it off again. Only the scan is
        // timed, and the off call's status is not checked.
        if (RecmanOnServer(rmPath.c_str())) {
            snapshotScan = 1e9;
            for (int s = 0; s < 5; ++s) {
                check(RecmanSnapshot(dir.c_str(), 1) == 0, "snapshot");
                int seen = 0;
                snapshotScan = std::min(snapshotScan, timed([&] { seen = rmSide.scan(); }));
                RecmanSnapshot(dir.c_str(), 0);
                check(seen == n, "snapshot scan count");
            }
        }
    }
    std::printf("%d records of %d bytes, two keys\n", n, kLen);
    std::printf("%-22s %12s %12s %8s\n", "operation", "recman s", rawName, "ratio");
    // The ratio is record manager time over raw time, so 2.0 s against 1.0 s prints 2.00 and means
    // the record manager was twice as slow.
    auto row = [](const char* what, double a, double b) {
        std::printf("%-22s %12.3f %12.3f %8.2f\n", what, a, b, a / b);
    };
    row("insert", rm.insert, raw.insert);
    row("get equal", rm.equal, raw.equal);
    row("get next scan", rm.scan, raw.scan);
    if (snapshotScan > 0)
        row("scan in a snapshot", snapshotScan, raw.scan);
    row("get equal + update", rm.update, raw.update);

    // the sides in turn, a tenth of the transactions at a time, so that a
    // change of the machine's load falls on each alike
    double txRm = 0;
    long syncsRm = 0;
    // There is one total per raw way, so every way can be compared with the same record manager
    // time.
    std::vector<double> txRaw(rawTxs.size(), 0.0);
    std::vector<long> syncsRaw(rawTxs.size(), 0);
    {
        RecmanTx rmTx(dir);
        const int slices = 10;
        const int per = (ntx + slices - 1) / slices;
        for (int s = 0; s < slices; ++s) {
            const int lo = s * per, hi = std::min(ntx, lo + per);
            for (size_t w = 0; w < rawTxs.size(); ++w) {
                // The change in the sync count over a slice gives the syncs that slice asked of
                // the disk.
                const long before = benchsync::Count();
                txRaw[w] += timed([&] {
                    for (int t = lo; t < hi; ++t)
                        rawTxs[w].run(t);
                });
                syncsRaw[w] += benchsync::Count() - before;
            }
            const long before = benchsync::Count();
            txRm += timed([&] {
                for (int t = lo; t < hi; ++t)
                    rmTx.run(t);
            });
            syncsRm += benchsync::Count() - before;
        }
        // Checks that every transaction left its ten records.
        check(rmTx.count() == int64_t(ntx) * kTxInserts, "tx count");
    }
    // Syncs per transaction are totals over ntx, so 15000 syncs over 5000 transactions prints
    // 3.00.
    std::printf(
        "%d transactions of %d inserts over %d files (recman: %.2f syncs per transaction)\n", ntx,
        kTxInserts, kTxFiles, double(syncsRm) / ntx);
    std::printf("%-50s %9s %9s %8s %7s\n", "raw side", "recman s", "raw s", "ratio", "syncs");
    for (size_t w = 0; w < rawTxs.size(); ++w)
        std::printf("%-50s %9.3f %9.3f %8.2f %7.2f\n", rawTxs[w].name, txRm, txRaw[w],
                    txRm / txRaw[w], double(syncsRaw[w]) / ntx);
    std::printf("recman per transaction: %.3f ms\n", txRm * 1000 / ntx);
    // The -wal and -shm companions are unlinked by name as well.
    RecmanRemoveFile(rmPath.c_str());
    ::unlink((rmPath + "-wal").c_str());
    ::unlink((rmPath + "-shm").c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    // --server is taken out of the arguments; the rest stay positional.
    const BenchArgs parsed = ParseBenchArgs(argc, argv);
    const std::vector<std::string>& args = parsed.positional;
    const std::string& server = parsed.server;
    // atoi turns non-numeric text into 0. The defaults are 100000 records, /tmp and 5000
    // transactions.
    const int n = args.size() > 0 ? std::atoi(args[0].c_str()) : 100000;
    std::string dir = args.size() > 1 ? args[1] : "/tmp";
    const int ntx = args.size() > 2 ? std::atoi(args[2].c_str()) : 5000;
    if (server.empty()) {
        const std::string rawPath = dir + "/recman_bench_raw.db";
        {
            // The scope finalizes and closes every raw database before the raw file's names are
            // unlinked.
            RawSide rawSide(rawPath);
            RawTx perFile(dir + "/recman_bench_rawtx_files", true, false);
            RawTx oneDb(dir + "/recman_bench_rawtx_one", true, true);
            RawTx unsynced(dir + "/recman_bench_rawtx_unsynced", false, false);
            measure(
                dir, n, ntx, "sqlite s", rawSide,
                {{"raw SQLite, synced, a database per file", [&](int t) { perFile.run(t); }},
                 {"raw SQLite, synced, one database", [&](int t) { oneDb.run(t); }},
                 {"raw SQLite, not synced, a database per file", [&](int t) { unsynced.run(t); }}});
        }
        ::unlink(rawPath.c_str());
        ::unlink((rawPath + "-wal").c_str());
        ::unlink((rawPath + "-shm").c_str());
        return 0;
    }
    // The record manager's folder names the server.
    dir += "/recman_bench_server";
    ::mkdir(dir.c_str(), 0755);
    // The file holds two lines: the server URI, then "schema rmbench".
    std::ofstream(dir + "/SERVER.CONF") << server << "\nschema rmbench\n";
    // This one connection serves both raw classes. Its constructor has already set the search path
    // to rmbench_raw.
    PgRaw pg(server);
    // The record manager's schema is dropped first so that it starts empty.
    pg.exec("DROP SCHEMA IF EXISTS rmbench CASCADE");
    {
        // rawSide and rawTx hold references to pg, so they end before the schemas are dropped.
        PgRawSide rawSide(pg);
        PgRawTx rawTx(pg);
        measure(dir, n, ntx, "libpq s", rawSide,
                {{"raw libpq, one server transaction", [&](int t) { rawTx.run(t); }}});
    }
    // Both schemas go, then the config file and the folder, which rmdir removes only once it is
    // empty.
    pg.exec("DROP SCHEMA IF EXISTS rmbench CASCADE; DROP SCHEMA IF EXISTS rmbench_raw CASCADE");
    ::unlink((dir + "/SERVER.CONF").c_str());
    ::rmdir(dir.c_str());
    return 0;
}
