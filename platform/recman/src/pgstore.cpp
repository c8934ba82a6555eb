#include "pgstore.hpp"

#include <endian.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string_view>
#include <unordered_map>

#include "recman.h"

namespace recman {

namespace {

constexpr int kMaxParams = 160;

const int* binaryFormats()
{
    static int f[kMaxParams];
    static bool init = [] {
        for (int& v : f)
            v = 1;
        return true;
    }();
    (void)init;
    return f;
}

std::map<std::string, std::shared_ptr<PgConn>>& conns()
{
    static auto* m = new std::map<std::string, std::shared_ptr<PgConn>>;
    return *m;
}

std::mt19937_64& rng()
{
    static std::mt19937_64 r{std::random_device{}()};
    return r;
}

uint32_t fnv(const std::string& a, const std::string& b)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : a + std::string(1, '\0') + b) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// Advisory lock keys: the bigint form is a space of its own (the server
// tells it from the two-int form of record locks). Advisory locks are the
// database's own, so a key names what it locks inside the database (the
// schema, and the file): every spelling of one connection (user in the
// authority or in the parameters, a host by name or by address) takes the
// same key.
int64_t openKeyOf(const ServerConf& c, const std::string& name)
{
    return (int64_t(1) << 32) | int64_t(fnv(c.schema, name));
}
int64_t schemaKeyOf(const ServerConf& c)
{
    return (int64_t(3) << 32) | int64_t(fnv("schema", c.schema));
}

// Parameters of a statement, all in binary form.
struct Params {
    std::vector<std::string> keep;
    const char* v[kMaxParams] = {};
    int l[kMaxParams] = {};
    int n = 0;
    Params() { keep.reserve(kMaxParams); }
    void raw(const void* p, size_t len)
    {
        v[n] = len ? static_cast<const char*>(p) : "";
        l[n] = int(len);
        ++n;
    }
    void bytes(const std::string& s) { raw(s.data(), s.size()); }
    void bytes(const std::vector<uint8_t>& b) { raw(b.data(), b.size()); }
    void i8(int64_t x)
    {
        const uint64_t be = htobe64(uint64_t(x));
        keep.emplace_back(reinterpret_cast<const char*>(&be), 8);
        raw(keep.back().data(), 8);
    }
    void i4(int32_t x)
    {
        const uint32_t be = htobe32(uint32_t(x));
        keep.emplace_back(reinterpret_cast<const char*>(&be), 4);
        raw(keep.back().data(), 4);
    }
};

// One step of a pipeline: the prepared statement `name` of `sql` with the
// parameters `p` (both kept by the caller until the pipeline ran).
PgConn::Step stepOf(const std::string& name, const std::string& sql, const Params& p)
{
    PgConn::Step s;
    s.name = name;
    s.sql = &sql;
    s.n = p.n;
    s.values = p.v;
    s.lengths = p.l;
    return s;
}

// The parameters of the reads: $n of the type the server is to take.
std::string serverParam(int n, bool bytes)
{
    return "$" + std::to_string(n) + (bytes ? "::bytea" : "::int8");
}
std::string serverLimit(int n)
{
    return serverParam(n + 1, false);
}

int64_t getI8(PGresult* r, int row, int col)
{
    uint64_t be = 0;
    std::memcpy(&be, PQgetvalue(r, row, col), 8);
    return int64_t(be64toh(be));
}
int32_t getI4(PGresult* r, int row, int col)
{
    uint32_t be = 0;
    std::memcpy(&be, PQgetvalue(r, row, col), 4);
    return int32_t(be32toh(be));
}
bool getBool(PGresult* r, int row, int col)
{
    return PQgetvalue(r, row, col)[0] != 0;
}

struct Result {
    PGresult* r = nullptr;
    ~Result() { PQclear(r); }
};

std::string sqlState(PGresult* r)
{
    const char* s = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return s ? s : "";
}

void quiet(void*, const char*) {}

int connectTo(const ServerConf& conf, std::shared_ptr<PgConn>& out)
{
    auto c = std::make_shared<PgConn>();
    c->key = conf.uri + "\n" + conf.schema;
    c->pg = PQconnectdb(conf.uri.c_str());
    if (!c->pg || PQstatus(c->pg) != CONNECTION_OK)
        return B_SESSION_LOST;
    PQsetNoticeProcessor(c->pg, quiet, nullptr);
    char* q = PQescapeIdentifier(c->pg, conf.schema.c_str(), conf.schema.size());
    if (!q)
        return B_IO_ERROR;
    c->schema = q;
    PQfreemem(q);
    char sql[384];
    // The server lets a connection's locks go when the connection ends:
    // keepalives tell it soon when the client's machine went away. Every
    // statement is one index probe or walk, planned once when prepared (not
    // again at each run: planning cost more than most runs).
    std::snprintf(
        sql, sizeof sql,
        "SET lock_timeout = %d; SET client_min_messages = warning; SET tcp_keepalives_idle = 10;"
        " SET tcp_keepalives_interval = 5; SET tcp_keepalives_count = 3;"
        " SET plan_cache_mode = force_generic_plan; SET application_name = 'recman %d';",
        RECMAN_TRAN_WAIT_MS, int(::getpid()));
    int st = c->simple("SET search_path TO " + c->schema + "; " + sql);
    if (st)
        return st;
    out = std::move(c);
    return 0;
}

// The process's connection to a server folder (a new one when the last
// one was lost).
int connection(const ServerConf& conf, std::shared_ptr<PgConn>& out)
{
    const std::string key = conf.uri + "\n" + conf.schema;
    auto& m = conns();
    auto it = m.find(key);
    if (it != m.end() && !it->second->lost) {
        out = it->second;
        return 0;
    }
    std::shared_ptr<PgConn> c;
    const int st = connectTo(conf, c);
    if (st)
        return st;
    m[key] = c;
    out = c;
    return 0;
}

constexpr const char* kCatalog =
    "CREATE TABLE IF NOT EXISTS rm_files(name text PRIMARY KEY, tbl text NOT NULL, reclen int NOT "
    "NULL,"
    " pagesize int NOT NULL, flags int NOT NULL, gen int NOT NULL, nextix int NOT NULL, lockid int "
    "NOT NULL);"
    "CREATE TABLE IF NOT EXISTS rm_keys(name text NOT NULL, keyno int NOT NULL, spec bytea NOT "
    "NULL,"
    " col text NOT NULL, PRIMARY KEY(name, keyno));";

std::string hexOf(uint64_t v, int digits)
{
    char b[17];
    std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
    return std::string(b + 16 - digits);
}

// A statement with text parameters and binary results.
PGresult* textQuery(PgConn& c, const std::string& sql, const std::vector<std::string>& params,
                    int& st)
{
    if ((st = c.flushPending()))
        return nullptr;
    std::vector<const char*> v;
    for (const auto& p : params)
        v.push_back(p.c_str());
    PGresult* r =
        PQexecParams(c.pg, sql.c_str(), int(v.size()), nullptr, v.data(), nullptr, nullptr, 1);
    st = c.statusOf(r);
    if (st) {
        PQclear(r);
        return nullptr;
    }
    return r;
}

std::string indexSql(const std::string& tbl, const std::string& ix, const std::string& col,
                     bool dups)
{
    return std::string(dups ? "CREATE INDEX " : "CREATE UNIQUE INDEX ") + ix + " ON " + tbl + "(" +
           col + (dups ? ", pos)" : ")");
}

// Drops a file's table and catalog rows inside the caller's transaction.
int dropFile(PgConn& c, const std::string& name)
{
    int st = 0;
    Result r;
    r.r = textQuery(c, "SELECT tbl FROM rm_files WHERE name = $1", {name}, st);
    if (st)
        return st;
    if (PQntuples(r.r) == 0)
        return B_FILE_NOT_FOUND;
    const std::string tbl(PQgetvalue(r.r, 0, 0), size_t(PQgetlength(r.r, 0, 0)));
    if ((st = c.simple("DROP TABLE IF EXISTS " + tbl)))
        return st;
    Result d;
    d.r = textQuery(c, "DELETE FROM rm_files WHERE name = $1", {name}, st);
    if (!st) {
        Result k;
        k.r = textQuery(c, "DELETE FROM rm_keys WHERE name = $1", {name}, st);
    }
    return st;
}

// Runs `body` in a transaction on `c`: committed when it gives 0, else
// rolled back; the status.
template <typename Body>
int transaction(PgConn& c, Body body)
{
    int st = c.simple("BEGIN");
    if (st)
        return st;
    st = body();
    if (st) {
        c.simple("ROLLBACK");
        return st;
    }
    return c.commitNow();
}

// Runs `body` in a transaction of its own: on the process's connection,
// or, while that one is inside the process transaction, on a connection of
// its own (a file is made, renamed or removed at once, as on disk).
template <typename Body>
int ownTransaction(const ServerConf& conf, Body body)
{
    std::shared_ptr<PgConn> main;
    int st = connection(conf, main);
    if (st)
        return st;
    std::shared_ptr<PgConn> c = main;
    if ((main->inTx || main->snapshot) && (st = connectTo(conf, c)))
        return st;
    return transaction(*c, [&] { return body(*c); });
}

// 85 unless no other connection has the file open (the caller's
// transaction holds it so until its end).
int claimName(PgConn& c, const ServerConf& conf, const std::string& name)
{
    Params p;
    p.i8(openKeyOf(conf, name));
    int st = 0;
    Result r;
    r.r =
        c.execPrepared("rm_claim", "SELECT pg_try_advisory_xact_lock($1::int8)", p.n, p.v, p.l, st);
    if (st)
        return st;
    return getBool(r.r, 0, 0) ? 0 : B_FILE_IN_USE;
}

}  // namespace

int pgStatus(const char* s)
{
    if (!s || !*s)
        return B_IO_ERROR;
    const std::string st(s);
    if (st == "23505")
        return B_DUPLICATE_KEY;
    // a write of the layout before a key was made or dropped at another
    // station (the layout check, a key column gone): the file is busy
    // there; outside a transaction the write is made again in the new one
    if (st == "23514" || st == "42703")
        return B_FILE_IN_USE;
    if (st == "55P03" || st == "40P01" || st == "40001" || st == "57014" || st == "25P02" ||
        st == "55006")
        return B_FILE_IN_USE;
    if (st == "42501")
        return B_PERMISSION_ERROR;
    if (st == "53100")
        return B_DISK_FULL;
    if (st == "42P01" || st == "3F000")
        return B_FILE_NOT_FOUND;
    if (st.compare(0, 2, "08") == 0 || st.compare(0, 2, "57") == 0)
        return B_SESSION_LOST;
    return B_IO_ERROR;
}

void splitPath(const std::string& path, std::string& folder, std::string& name)
{
    const size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

int serverFolder(const std::string& folder, ServerConf& conf)
{
    const std::string p = folder + "/" + kServerConfName;
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0)
        return 0;
    std::ifstream in(p);
    if (!in)
        return -B_PERMISSION_ERROR;
    std::string line;
    conf = ServerConf();
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        size_t b = line.find_first_not_of(" \t");
        if (b == std::string::npos || line[b] == '#')
            continue;
        line = line.substr(b);
        if (line.compare(0, 7, "schema ") == 0) {
            conf.schema = line.substr(line.find_first_not_of(' ', 7));
        } else if (conf.uri.empty()) {
            conf.uri = line;
        }
    }
    if (conf.uri.empty() || conf.schema.empty())
        return -B_IO_ERROR;
    return 1;
}

// ---- connection -------------------------------------------------------------

PgConn::~PgConn()
{
    if (pg && !forgotten)
        PQfinish(pg);
}

int PgConn::statusOf(PGresult* r)
{
    const ExecStatusType t = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (t == PGRES_COMMAND_OK || t == PGRES_TUPLES_OK)
        return 0;
    // An error without a state is libpq's own: the server gave no answer.
    // Whether the connection is gone shows once what the server sent, if
    // anything, has been read.
    const bool ownError = !r || !PQresultErrorField(r, PG_DIAG_SQLSTATE);
    if (!pg || PQstatus(pg) == CONNECTION_BAD || (ownError && PQconsumeInput(pg) == 0) ||
        PQstatus(pg) == CONNECTION_BAD) {
        lost = true;
        return B_SESSION_LOST;
    }
    if (inTx)
        failed = true;
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    if (state && (std::strcmp(state, "23514") == 0 || std::strcmp(state, "42703") == 0))
        ++layoutChanges;
    return pgStatus(state);
}

int PgConn::simple(const std::string& sql)
{
    if (lost)
        return B_SESSION_LOST;
    // writes that waited go first, in a round trip of their own (their
    // parameters cannot go in a query string)
    if (writesPending > 0)
        if (const int st = sendPending())
            return st;
    // the statements pending go first, in the same query string (the
    // server stops at the first that fails)
    std::string all;
    for (const Later& q : pending)
        all += (all.empty() ? "" : "; ") + q.sql;
    dropPending();
    if (!sql.empty())
        all += (all.empty() ? "" : "; ") + sql;
    Result r;
    r.r = PQexec(pg, all.c_str());
    return statusOf(r.r);
}

int PgConn::flushPending()
{
    return pending.empty() ? 0 : writesPending > 0 ? sendPending() : simple("");
}

int PgConn::sendPending()
{
    if (pending.empty())
        return 0;
    std::vector<Step> none;
    return pipeline(none);
}

void PgConn::forgetAhead(const std::string& tbl, uint32_t pos, const std::vector<std::string>* encs)
{
    for (auto it = ahead.begin(); it != ahead.end();) {
        const auto& [table, key, q, limit, enc] = it->first;
        bool drop = false;
        if (table == tbl) {
            for (const RowSet::Item& item : it->second.items)
                drop = drop || item.pos == pos;
            // a record written with the value asked (equal), or at or after
            // it (greater or equal), may be found by the read
            if (encs && size_t(key) < encs->size()) {
                const std::string& written = (*encs)[size_t(key)];
                drop = drop || (q == int(KQ_EQ) ? written == enc : written >= enc);
            }
        }
        it = drop ? ahead.erase(it) : std::next(it);
    }
}

PGresult* PgConn::exec(const std::string& sql, int& status)
{
    if (lost) {
        status = B_SESSION_LOST;
        return nullptr;
    }
    if ((status = flushPending()))
        return nullptr;
    PGresult* r = PQexecParams(pg, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1);
    status = statusOf(r);
    if (status) {
        PQclear(r);
        return nullptr;
    }
    return r;
}

PGresult* PgConn::execPrepared(const std::string& name, const std::string& sql, int n,
                               const char* const* values, const int* lengths, int& status,
                               std::string* state)
{
    if (lost) {
        status = B_SESSION_LOST;
        return nullptr;
    }
    if (!pending.empty()) {
        std::vector<Step> one(1);
        one[0].name = name;
        one[0].sql = &sql;
        one[0].n = n;
        one[0].values = values;
        one[0].lengths = lengths;
        pipeline(one);
        status = one[0].status;
        if (state)
            *state = one[0].state;
        return one[0].result;
    }
    if (!prepared.count(name)) {
        Result p;
        p.r = PQprepare(pg, name.c_str(), sql.c_str(), n, nullptr);
        if ((status = statusOf(p.r))) {
            if (state)
                *state = sqlState(p.r);
            return nullptr;
        }
        prepared.insert(name);
    }
    PGresult* r = PQexecPrepared(pg, name.c_str(), n, values, lengths, binaryFormats(), 1);
    status = statusOf(r);
    if (status) {
        if (state)
            *state = sqlState(r);
        PQclear(r);
        return nullptr;
    }
    return r;
}

namespace {
// A one-dimensional array of values already in the server's binary form
// of its element type ('8' int8, '4' int4, 'b' bytea).
std::string arrayOf(char type, const std::vector<const std::string*>& values)
{
    std::string out;
    size_t size = 20;
    for (const std::string* v : values)
        size += 4 + v->size();
    out.reserve(size);
    const auto put = [&out](uint32_t v) {
        const uint32_t be = htobe32(v);
        out.append(reinterpret_cast<const char*>(&be), 4);
    };
    put(1);  // dimensions
    put(0);  // no nulls
    put(type == '8' ? 20 : type == '4' ? 23 : 17);
    put(uint32_t(values.size()));
    put(1);  // lower bound
    for (const std::string* v : values) {
        put(uint32_t(v->size()));
        out += *v;
    }
    return out;
}

// The writes that waited, those of one statement next to each other (each
// record once) made one statement of many rows.
std::vector<PgConn::Later> joinRows(std::vector<PgConn::Later> writes)
{
    std::vector<PgConn::Later> out;
    for (size_t i = 0; i < writes.size();) {
        size_t end = i + 1;
        if (!writes[i].rowsSql.empty()) {
            std::set<uint32_t> records{writes[i].pos};
            while (end < writes.size() && writes[end].rowsName == writes[i].rowsName &&
                   writes[end].params.size() == writes[i].params.size() &&
                   (writes[end].pos == 0 || records.insert(writes[end].pos).second))
                ++end;
        }
        if (end == i + 1) {
            out.push_back(std::move(writes[i++]));
            continue;
        }
        PgConn::Later rows;
        rows.name = writes[i].rowsName;
        rows.sql = writes[i].rowsSql;
        rows.file = writes[i].file;
        rows.update = writes[i].update;
        const size_t n = writes[i].params.size();
        for (size_t k = 0; k < n; ++k) {
            std::vector<const std::string*> column;
            for (size_t j = i; j < end; ++j)
                column.push_back(&writes[j].params[k]);
            rows.params.push_back(arrayOf(writes[i].types[k], column));
        }
        out.push_back(std::move(rows));
        i = end;
    }
    return out;
}
}  // namespace

int PgConn::pipeline(std::vector<Step>& steps)
{
    auto fail = [&steps](int st) {
        for (Step& s : steps) {
            PQclear(s.result);
            s.result = nullptr;
            if (!s.status)
                s.status = st;
        }
        return st;
    };
    if (lost)
        return fail(B_SESSION_LOST);
    if (PQenterPipelineMode(pg) != 1) {
        // one at a time
        int st = 0;
        std::vector<Later> out = joinRows(std::move(pending));
        pending.clear();
        writesPending = 0;
        for (const Later& q : out) {
            if (st)
                break;
            if (q.name.empty()) {
                st = simple(q.sql);
                continue;
            }
            std::vector<const char*> v;
            std::vector<int> l;
            for (const std::string& x : q.params) {
                v.push_back(x.data());
                l.push_back(int(x.size()));
            }
            std::string state;
            Result r;
            r.r = execPrepared(q.name, q.sql, int(v.size()), v.data(), l.data(), st, &state);
            if (st && q.update)
                st = state == "22012"   ? int(B_RECORD_IN_USE)
                     : state == "22003" ? int(B_CONFLICT)
                                        : st;
            if (st && !laterFailed && !lost) {
                laterFailed = st;
                laterFile = q.file;
            }
        }
        for (Step& s : steps) {
            if (st) {
                s.status = st;
                continue;
            }
            s.result = execPrepared(s.name, *s.sql, s.n, s.values, s.lengths, s.status, &s.state);
            st = s.status;
        }
        return st;
    }
    // What goes out, in order: a pending statement (step -1, `later` its
    // place), a step's preparation or the step itself.
    struct Sent {
        int step;
        bool prepare;
        int later = -1;
    };
    std::vector<Sent> sent;
    std::set<std::string> preparing;
    bool ok = true;
    std::vector<Later> out = joinRows(std::move(pending));
    pending.clear();
    writesPending = 0;
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (size_t i = 0; i < out.size(); ++i) {
        const Later& q = out[i];
        if (q.name.empty()) {
            ok = ok && PQsendQueryParams(pg, q.sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr,
                                         0) == 1;
            sent.push_back({-1, false, int(i)});
            continue;
        }
        const int n = int(q.params.size());
        if (!prepared.count(q.name) && preparing.insert(q.name).second) {
            ok = ok && PQsendPrepare(pg, q.name.c_str(), q.sql.c_str(), n, nullptr) == 1;
            sent.push_back({-1, true, int(i)});
        }
        values.resize(size_t(n));
        lengths.resize(size_t(n));
        for (int k = 0; k < n; ++k) {
            values[size_t(k)] = q.params[size_t(k)].data();
            lengths[size_t(k)] = int(q.params[size_t(k)].size());
        }
        ok = ok && PQsendQueryPrepared(pg, q.name.c_str(), n, values.data(), lengths.data(),
                                       binaryFormats(), 1) == 1;
        sent.push_back({-1, false, int(i)});
    }
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        if (!prepared.count(s.name) && preparing.insert(s.name).second) {
            ok = ok && PQsendPrepare(pg, s.name.c_str(), s.sql->c_str(), s.n, nullptr) == 1;
            sent.push_back({int(i), true});
        }
        ok = ok && PQsendQueryPrepared(pg, s.name.c_str(), s.n, s.values, s.lengths,
                                       binaryFormats(), 1) == 1;
        sent.push_back({int(i), false});
    }
    ok = ok && PQpipelineSync(pg) == 1;
    int first = 0;
    for (size_t k = 0; ok && k < sent.size(); ++k) {
        PGresult* r = PQgetResult(pg);
        if (!r) {
            ok = false;
            break;
        }
        const ExecStatusType t = PQresultStatus(r);
        int st = 0;
        std::string state;
        if (t == PGRES_PIPELINE_ABORTED) {
            st = first ? first : int(B_IO_ERROR);
        } else if (t != PGRES_COMMAND_OK && t != PGRES_TUPLES_OK) {
            state = sqlState(r);
            st = statusOf(r);
            const Later* q = sent[k].later >= 0 ? &out[size_t(sent[k].later)] : nullptr;
            if (q && !q->name.empty() && !sent[k].prepare) {
                // a write that waited: an update or delete tells by its
                // error why it wrote nothing (see PgFile::laterSql)
                if (q->update && state == "22012")
                    st = B_RECORD_IN_USE;
                else if (q->update && state == "22003")
                    st = B_CONFLICT;
                if (!laterFailed && !lost) {
                    laterFailed = st;
                    laterFile = q->file;
                }
            }
        }
        if (st && !first)
            first = st;
        Step* step = sent[k].step < 0 ? nullptr : &steps[size_t(sent[k].step)];
        if (step && !sent[k].prepare && !st && !step->status) {
            step->result = r;
        } else {
            PQclear(r);
            if (step && st && !step->status) {
                step->status = st;
                step->state = state;
            }
            if (step && sent[k].prepare && !st)
                prepared.insert(step->name);
            if (!step && sent[k].prepare && !st)
                prepared.insert(out[size_t(sent[k].later)].name);
        }
        // each statement's results end with a null
        if (PGresult* extra = PQgetResult(pg)) {
            PQclear(extra);
            ok = false;
        }
        if (lost)
            ok = false;
    }
    if (ok) {
        PGresult* sync = PQgetResult(pg);
        ok = sync && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
        PQclear(sync);
    }
    if (!ok || PQexitPipelineMode(pg) != 1) {
        // the connection is in no state to go on with
        lost = true;
        return fail(B_SESSION_LOST);
    }
    return first;
}

int PgConn::txBegin()
{
    dropPending();
    clearLater();
    const int st = simple("BEGIN");
    if (st)
        return st;
    inTx = true;
    failed = false;
    sp = false;
    steps = 0;
    return 0;
}

int PgConn::commitNow()
{
    if (lost)
        return B_SESSION_LOST;
    Result r;
    r.r = PQexec(pg, "COMMIT");
    const int st = statusOf(r.r);
    // a transaction that failed on the server ends in ROLLBACK
    if (!st && std::strcmp(PQcmdStatus(r.r), "COMMIT") != 0)
        return B_FILE_IN_USE;
    return st;
}

int PgConn::txCommit()
{
    ahead.clear();
    ++epoch;
    // the writes that waited go first; the savepoint statements go with
    // the commit, which ends every savepoint
    int st = writesPending > 0 ? sendPending() : 0;
    dropPending();
    if (!st && laterFailed)
        st = laterFailed;
    if (!laterFailed)
        laterFile.clear();
    if (st) {
        if (!lost)
            simple("ROLLBACK");
    } else {
        st = commitNow();
    }
    laterFailed = 0;
    for (PgFile* f : joined)
        f->joined_ = false;
    joined.clear();
    inTx = failed = sp = false;
    steps = 0;
    lastCommit = st;
    return st;
}

void PgConn::txRollback()
{
    ahead.clear();
    ++epoch;
    dropPending();
    clearLater();
    if (!lost && inTx)
        simple("ROLLBACK");
    for (PgFile* f : joined)
        f->joined_ = false;
    joined.clear();
    inTx = failed = sp = false;
    steps = 0;
}

void pgForgetInherited()
{
    for (auto& [k, c] : conns())
        c->forgotten = true;
    // kept, never closed: the parent's sessions
    static auto* inherited = new std::vector<std::shared_ptr<PgConn>>;
    for (auto& [k, c] : conns())
        inherited->push_back(c);
    conns().clear();
}

void pgCloseAll()
{
    conns().clear();
}

// ---- files -------------------------------------------------------------------

PgFile::~PgFile()
{
    if (joined_ && conn_) {
        // the process transaction keeps its other files; this one leaves it
        auto& j = conn_->joined;
        for (size_t i = 0; i < j.size(); ++i)
            if (j[i] == this) {
                j.erase(j.begin() + long(i));
                break;
            }
    }
    if (openLocked_ && conn_ && !conn_->lost && !conn_->forgotten) {
        Params p;
        p.i8(openKey_);
        int st = 0;
        Result r;
        r.r = conn_->execPrepared("rm_openrel", "SELECT pg_advisory_unlock_shared($1::int8)", p.n,
                                  p.v, p.l, st);
        for (auto& [pos, e] : locks)
            recordUnlock(pos);
    }
}

int PgFile::gone()
{
    return B_SESSION_LOST;
}

// A file's catalog row and its keys, one row a key (one row with null key
// columns for a file without keys).
const std::string kLoadSql =
    "SELECT f.tbl, f.reclen, f.pagesize, f.flags, f.gen, f.lockid, k.keyno, k.spec, k.col"
    " FROM rm_files f LEFT JOIN rm_keys k ON k.name = f.name WHERE f.name = $1::text"
    " ORDER BY k.keyno";

int PgFile::load()
{
    conn_->ahead.clear();  // the keys may be others now
    ++conn_->epoch;
    layoutSeen_ = conn_->layoutChanges;
    Params p;
    p.raw(name_.data(), name_.size());
    int st = 0;
    Result r;
    r.r = conn_->execPrepared("rm_load", kLoadSql, p.n, p.v, p.l, st);
    return st ? st : loadFrom(r.r);
}

int PgFile::loadFrom(PGresult* r)
{
    const int n = PQntuples(r);
    if (n == 0)
        return B_FILE_NOT_FOUND;
    const std::string tbl(PQgetvalue(r, 0, 0), size_t(PQgetlength(r, 0, 0)));
    recordLength_ = getI4(r, 0, 1);
    pageSize_ = getI4(r, 0, 2);
    fileFlags_ = getI4(r, 0, 3);
    gen_ = getI4(r, 0, 4);
    lockId_ = getI4(r, 0, 5);
    tbl_ = tbl;
    reads_ = ReadSql{tbl_, serverParam, serverLimit};
    keys_.clear();
    cols_.clear();
    for (int i = 0; i < n && !PQgetisnull(r, i, 6); ++i) {
        KeyDef def;
        const auto* spec = reinterpret_cast<const uint8_t*>(PQgetvalue(r, i, 7));
        if (getI4(r, i, 6) != i || !keyFromSpec(spec, PQgetlength(r, i, 7), def))
            return B_IO_ERROR;
        keys_.push_back(std::move(def));
        cols_.emplace_back(PQgetvalue(r, i, 8), size_t(PQgetlength(r, i, 8)));
    }
    noteKeyBytes();
    // statements name the table and the layout they were made for
    tag_ = "f" + tbl_.substr(3) + "g" + std::to_string(gen_) + "_";
    return 0;
}

int PgFile::open(const ServerConf& conf, const std::string& name, std::shared_ptr<Store>& out)
{
    std::shared_ptr<PgConn> c;
    int st = connection(conf, c);
    if (st)
        return st;
    std::shared_ptr<PgFile> f(new PgFile);
    f->conn_ = c;
    f->name_ = name;
    f->path_ = name;
    // The name is held open (shared) for the life of the file (a creation
    // holds it for a moment only), and the file read after the lock, both
    // in one round trip.
    f->openKey_ = openKeyOf(conf, name);
    static const std::string lockSql = "SELECT pg_try_advisory_lock_shared($1::int8)";
    const bool done = retryFor(kTranWaitMs, 2000, [&] {
        Params p;
        p.i8(f->openKey_);
        Params q;
        q.raw(name.data(), name.size());
        std::vector<PgConn::Step> steps{stepOf("rm_open", lockSql, p),
                                        stepOf("rm_load", kLoadSql, q)};
        c->pipeline(steps);
        Result locked, file;
        locked.r = steps[0].result;
        file.r = steps[1].result;
        if ((st = steps[0].status))
            return true;
        // a file that is not opened lets its name go as it ends
        f->openLocked_ = getBool(locked.r, 0, 0);
        if ((st = steps[1].status))
            return true;
        if (PQntuples(file.r) == 0)
            st = B_FILE_NOT_FOUND;
        else if (f->openLocked_)
            st = f->loadFrom(file.r);
        return st || f->openLocked_;
    });
    if (!done)
        return B_FILE_IN_USE;
    if (!st)
        out = std::move(f);
    return st;
}

int PgFile::create(const ServerConf& conf, const std::string& name, int recordLength, int pageSize,
                   int fileFlags, const std::vector<KeyDef>& keys)
{
    // the catalog, once per schema (serialised: two first creations race)
    int st = ownTransaction(conf, [&](PgConn& c) {
        Params p;
        p.i8(schemaKeyOf(conf));
        int s = 0;
        Result r;
        r.r = c.execPrepared("rm_schemalock", "SELECT pg_advisory_xact_lock($1::int8)", p.n, p.v,
                             p.l, s);
        if (s)
            return s;
        return c.simple("CREATE SCHEMA IF NOT EXISTS " + c.schema + "; " + kCatalog);
    });
    if (st)
        return st;
    return ownTransaction(conf, [&](PgConn& c) {
        int s = claimName(c, conf, name);
        if (s)
            return s;
        s = dropFile(c, name);
        if (s && s != B_FILE_NOT_FOUND)
            return s;
        const uint64_t id = rng()();
        const std::string tbl = "rm_" + hexOf(id, 12);
        std::string sql =
            "CREATE TABLE " + tbl +
            "(pos bigint GENERATED BY DEFAULT AS IDENTITY (MAXVALUE 4294967295) PRIMARY KEY,"
            " ver bigint NOT NULL, gen int NOT NULL, data bytea NOT NULL";
        for (size_t i = 0; i < keys.size(); ++i)
            sql += ", kc" + std::to_string(i) + " bytea NOT NULL";
        // Room left on each page: a record rewritten with its keys unchanged
        // (a total added to) takes its new version on the same page, and no
        // index is touched.
        sql += ", CONSTRAINT " + tbl + "_gen CHECK (gen = 0)) WITH (fillfactor = 80)";
        if ((s = c.simple(sql)))
            return s;
        for (size_t i = 0; i < keys.size(); ++i) {
            const std::string col = "kc" + std::to_string(i);
            if ((s = c.simple(indexSql(tbl, tbl + "_" + col, col, keys[i].duplicates))))
                return s;
            const auto spec = keys[i].spec();
            Params p;
            p.raw(name.data(), name.size());
            p.i4(int32_t(i));
            p.bytes(spec);
            p.raw(col.data(), col.size());
            Result r;
            // name and col go as text: the binary form of text is its bytes
            r.r = c.execPrepared(
                "rm_addkey",
                "INSERT INTO rm_keys(name, keyno, spec, col) VALUES($1::text, $2::int4,"
                " $3::bytea, $4::text)",
                p.n, p.v, p.l, s);
            if (s)
                return s;
        }
        Params p;
        p.raw(name.data(), name.size());
        p.raw(tbl.data(), tbl.size());
        p.i4(recordLength);
        p.i4(pageSize);
        p.i4(fileFlags);
        p.i4(int32_t(keys.size()));
        p.i4(int32_t(uint32_t(id >> 32)));
        Result r;
        r.r = c.execPrepared(
            "rm_addfile",
            "INSERT INTO rm_files(name, tbl, reclen, pagesize, flags, gen, nextix, lockid)"
            " VALUES($1::text, $2::text, $3::int4, $4::int4, $5::int4, 0, $6::int4, $7::int4)",
            p.n, p.v, p.l, s);
        return s;
    });
}

int PgFile::remove(const ServerConf& conf, const std::string& name)
{
    return ownTransaction(conf, [&](PgConn& c) {
        const int s = claimName(c, conf, name);
        return s ? s : dropFile(c, name);
    });
}

int PgFile::renameAll(const ServerConf& conf,
                      const std::vector<std::pair<std::string, std::string>>& names)
{
    return ownTransaction(conf, [&](PgConn& c) {
        for (const auto& [from, to] : names) {
            if (from == to)
                continue;
            int s = claimName(c, conf, from);
            if (!s)
                s = claimName(c, conf, to);
            if (s)
                return s;
            s = dropFile(c, to);
            if (s && s != B_FILE_NOT_FOUND)
                return s;
            Result r;
            r.r = textQuery(c, "UPDATE rm_files SET name = $2 WHERE name = $1", {from, to}, s);
            if (s)
                return s;
            if (std::strcmp(PQcmdTuples(r.r), "1") != 0)
                return int(B_FILE_NOT_FOUND);
            Result k;
            k.r = textQuery(c, "UPDATE rm_keys SET name = $2 WHERE name = $1", {from, to}, s);
            if (s)
                return s;
        }
        return 0;
    });
}

int PgFile::snapshot(const ServerConf& conf, bool begin)
{
    std::shared_ptr<PgConn> c;
    int st = connection(conf, c);
    if (st)
        return st;
    c->ahead.clear();
    ++c->epoch;
    if (begin) {
        if (c->inTx || c->snapshot)
            return B_FILE_IN_USE;
        if ((st = c->simple("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")))
            return st;
        c->snapshot = true;
        ++c->snapshots;
        return 0;
    }
    if (!c->snapshot)
        return 0;
    c->snapshot = false;
    return c->simple("COMMIT");
}

bool PgFile::snapshot(Snapshot& out) const
{
    if (!conn_->snapshot || conn_->lost)
        return false;
    out.seq = conn_->snapshots;
    return true;
}

bool PgFile::unchanged(const Snapshot& s) const
{
    return conn_->snapshot && !conn_->lost && s.seq == conn_->snapshots;
}

int PgFile::rename(const ServerConf& conf, const std::string& from, const std::string& to)
{
    if (from == to)
        return exists(conf, from) == 1 ? 0 : B_FILE_NOT_FOUND;
    return renameAll(conf, {{from, to}});
}

int PgFile::exists(const ServerConf& conf, const std::string& name)
{
    std::shared_ptr<PgConn> c;
    int st = connection(conf, c);
    if (st)
        return -st;
    Result r;
    r.r = textQuery(*c, "SELECT 1 FROM rm_files WHERE name = $1", {name}, st);
    if (st == B_FILE_NOT_FOUND)
        return 0;  // no catalog yet
    if (st)
        return -st;
    return PQntuples(r.r) > 0 ? 1 : 0;
}

int PgFile::openElsewhere(const ServerConf& conf, const std::string& name)
{
    std::shared_ptr<PgConn> c;
    int st = connection(conf, c);
    if (st)
        return -st;
    Params p;
    p.i8(openKeyOf(conf, name));
    Result r;
    r.r = c->execPrepared("rm_probe", "SELECT pg_try_advisory_lock($1::int8)", p.n, p.v, p.l, st);
    if (st)
        return -st;
    if (!getBool(r.r, 0, 0))
        return 1;
    Result u;
    u.r = c->execPrepared("rm_unprobe", "SELECT pg_advisory_unlock($1::int8)", p.n, p.v, p.l, st);
    return 0;
}

int PgFile::list(const ServerConf& conf, std::vector<std::string>& names)
{
    names.clear();
    std::shared_ptr<PgConn> c;
    int st = connection(conf, c);
    if (st)
        return st;
    Result r;
    r.r = textQuery(*c, "SELECT name FROM rm_files ORDER BY name", {}, st);
    if (st == B_FILE_NOT_FOUND)
        return 0;
    if (st)
        return st;
    for (int i = 0; i < PQntuples(r.r); ++i)
        names.emplace_back(PQgetvalue(r.r, i, 0), size_t(PQgetlength(r.r, i, 0)));
    return 0;
}

// ---- reads -------------------------------------------------------------------

int PgFile::run(const std::string& tag, const std::string& sql, int n, const char* const* v,
                const int* l, PGresult*& out)
{
    int st = 0;
    out = conn_->execPrepared(tag_ + tag, sql, n, v, l, st);
    return st;
}

int PgFile::rowsOf(PGresult* r, RowSet& rows)
{
    const int n = PQntuples(r);
    rows.items.reserve(rows.items.size() + size_t(n));
    for (int i = 0; i < n; ++i) {
        const size_t len = size_t(PQgetlength(r, i, 2));
        if (const int st = rowFits(len))
            return st;
        rows.add(uint32_t(getI8(r, i, 0)), getI8(r, i, 1),
                 reinterpret_cast<const uint8_t*>(PQgetvalue(r, i, 2)), len);
    }
    return 0;
}

int PgFile::readRows(const std::string& tag, const std::string& sql, int n, const char* const* v,
                     const int* l, RowSet& rows)
{
    Result r;
    const int st = run(tag, sql, n, v, l, r.r);
    return st ? st : rowsOf(r.r, rows);
}

namespace {
// Records kept as written per file and transaction, at most.
constexpr size_t kOwnRecords = 4096;
}  // namespace

bool PgFile::ownValid()
{
    const bool valid = conn_->inTx && !conn_->failed && !conn_->lost && !conn_->snapshot;
    if (!valid || ownEpoch_ != conn_->epoch) {
        own_.clear();
        ownByKey_.clear();
        ownEpoch_ = conn_->epoch;
    }
    return valid;
}

void PgFile::ownGone(uint32_t pos)
{
    const auto it = own_.find(pos);
    if (it == own_.end())
        return;
    for (size_t k = 0; k < it->second.keys.size(); ++k)
        if (!keys_[k].duplicates)
            ownByKey_.erase({int(k), it->second.keys[k]});
    own_.erase(it);
}

void PgFile::ownWritten(uint32_t pos, int64_t ver, const std::vector<uint8_t>& data)
{
    if (!ownValid())
        return;
    ownGone(pos);
    if (own_.size() >= kOwnRecords)
        return;
    Own& o = own_[pos];
    o.row.pos = pos;
    o.row.ver = ver;
    o.row.data = data;
    o.keys.resize(keys_.size());
    for (size_t k = 0; k < keys_.size(); ++k)
        if (!keys_[k].duplicates) {
            // (the writes' own values of the keys they leave alone are not
            // filled in)
            encodeRecordKey(keys_[k], data.data(), data.size(), o.keys[k]);
            ownByKey_[{int(k), o.keys[k]}] = pos;
        }
}

int PgFile::keyQuery(int key, KeyQuery q, const std::string* enc, uint32_t pos, int limit,
                     RowSet& rows, bool append)
{
    if (!append)
        rows.clear();
    if (!validKey(key))
        return B_INVALID_KEY_NUMBER;
    if (q == KQ_EQ && enc && !append && limit > 0 && !keys_[size_t(key)].duplicates &&
        !own_.empty() && ownValid()) {
        // a record this transaction wrote, as written
        const auto it = ownByKey_.find({key, *enc});
        if (it != ownByKey_.end()) {
            const Row& row = own_.at(it->second).row;
            rows.add(row.pos, row.ver, row.data.data(), row.data.size());
            return 0;
        }
    }
    if ((q == KQ_EQ || q == KQ_GE) && enc && !append && !conn_->ahead.empty() && !conn_->lost) {
        // an answer asked ahead; a read from a key takes the first rows of
        // one asked for more
        auto it = conn_->ahead.find({tbl_, key, int(q), limit, *enc});
        size_t n = it != conn_->ahead.end() ? it->second.size() : size_t(limit);
        if (it == conn_->ahead.end() && q == KQ_GE && limit > 0)
            for (auto a = conn_->ahead.begin(); a != conn_->ahead.end(); ++a) {
                const auto& [table, k, query, most, value] = a->first;
                if (table == tbl_ && k == key && query == int(q) && most > limit && value == *enc) {
                    it = a;
                    break;
                }
            }
        if (it != conn_->ahead.end()) {
            const RowSet& kept = it->second;
            n = std::min(n, kept.size());
            for (size_t i = 0; i < n; ++i)
                rows.add(kept.items[i].pos, kept.items[i].ver, kept.data(i), kept.items[i].len);
            conn_->ahead.erase(it);
            return 0;
        }
    }
    // KQ_EQ an equality the server plans as one index probe
    const std::string sql =
        keyQuerySql(reads_, q, cols_[size_t(key)], keys_[size_t(key)].duplicates, true);
    if (sql.empty())
        return B_INVALID_OPERATION;
    Params p;
    if (enc)
        p.bytes(*enc);
    if (q == KQ_EQ_AFTER || q == KQ_EQ_BEFORE)
        p.i8(pos);
    p.i8(limit);
    return readRows("k" + std::to_string(key) + "_" + std::to_string(int(q)), sql, p.n, p.v, p.l,
                    rows);
}

void PgFile::readAhead(const std::vector<AheadRead>& reads)
{
    std::vector<PgConn*> done;
    for (const AheadRead& first : reads) {
        PgConn* c = first.file->conn_.get();
        if (std::find(done.begin(), done.end(), c) != done.end())
            continue;
        done.push_back(c);
        if (c->lost)
            continue;
        // The reads of this connection, each as keyQuery would ask it;
        // those of one value of a unique key of a file, two or more, in
        // one statement that finds every value.
        std::deque<Params> params;
        std::deque<std::string> sqls, arrays;
        std::vector<std::vector<const AheadRead*>> of;
        std::vector<PgConn::Step> steps;
        const auto together = [](const AheadRead& r) {
            return r.q == KQ_EQ && !r.file->keys_[size_t(r.key)].duplicates;
        };
        for (size_t i = 0; i < reads.size(); ++i) {
            const AheadRead& r = reads[i];
            PgFile& f = *r.file;
            if (f.conn_.get() != c || r.key < 0 || size_t(r.key) >= f.keys_.size())
                continue;
            std::vector<const AheadRead*> group{&r};
            if (together(r)) {
                bool asked = false;
                for (size_t j = 0; j < i; ++j)
                    asked = asked || (reads[j].file == r.file && reads[j].key == r.key &&
                                      together(reads[j]));
                if (asked)
                    continue;  // asked with the first of its file and key
                for (size_t j = i + 1; j < reads.size(); ++j)
                    if (reads[j].file == r.file && reads[j].key == r.key && together(reads[j]))
                        group.push_back(&reads[j]);
            }
            const std::string& col = f.cols_[size_t(r.key)];
            Params& p = params.emplace_back();
            PgConn::Step& step = steps.emplace_back();
            if (group.size() > 1) {
                std::vector<const std::string*> values;
                for (const AheadRead* g : group)
                    values.push_back(&g->enc);
                p.bytes(arrays.emplace_back(arrayOf('b', values)));
                sqls.push_back("SELECT pos, ver, data, " + col + " FROM " + f.tbl_ + " WHERE " +
                               col + " = ANY($1::bytea[])");
                step.name = f.tag_ + "k" + std::to_string(r.key) + "_any";
            } else {
                p.bytes(r.enc);
                sqls.push_back(
                    keyQuerySql(f.reads_, r.q, col, f.keys_[size_t(r.key)].duplicates, true));
                p.i8(r.limit);
                step.name = f.tag_ + "k" + std::to_string(r.key) + "_" + std::to_string(int(r.q));
            }
            step.sql = &sqls.back();
            step.n = p.n;
            step.values = p.v;
            step.lengths = p.l;
            of.push_back(std::move(group));
        }
        if (steps.empty())
            continue;
        c->pipeline(steps);
        for (size_t i = 0; i < steps.size(); ++i) {
            Result r;
            r.r = steps[i].result;
            if (steps[i].status || !r.r)
                continue;
            const std::vector<const AheadRead*>& group = of[i];
            PgFile& f = *group.front()->file;
            // the rows of a read of many values, by value
            std::unordered_multimap<std::string_view, int> byValue;
            if (group.size() > 1)
                for (int k = 0; k < PQntuples(r.r); ++k)
                    byValue.emplace(
                        std::string_view(PQgetvalue(r.r, k, 3), size_t(PQgetlength(r.r, k, 3))), k);
            for (const AheadRead* g : group) {
                RowSet rows;
                bool fits = true;
                if (group.size() == 1) {
                    fits = f.rowsOf(r.r, rows) == 0;
                } else {
                    // in the order the server gave them
                    std::vector<int> found;
                    const auto [from, to] = byValue.equal_range(g->enc);
                    for (auto at = from; at != to; ++at)
                        found.push_back(at->second);
                    std::sort(found.begin(), found.end());
                    for (const int k : found) {
                        const size_t len = size_t(PQgetlength(r.r, k, 2));
                        fits = fits && f.rowFits(len) == 0;
                        rows.add(uint32_t(getI8(r.r, k, 0)), getI8(r.r, k, 1),
                                 reinterpret_cast<const uint8_t*>(PQgetvalue(r.r, k, 2)), len);
                    }
                }
                if (fits)
                    c->ahead[{f.tbl_, g->key, int(g->q), g->limit, g->enc}] = std::move(rows);
            }
        }
    }
}

void PgFile::forgetAhead()
{
    for (auto& [k, c] : conns())
        c->ahead.clear();
}

int PgFile::keyWalk(int key, bool next, const std::string& enc, uint32_t pos, int limit,
                    RowSet& rows)
{
    if (!validKey(key))
        return B_INVALID_KEY_NUMBER;
    // one search of the key's index on (key, position)
    const std::string& e = cols_[size_t(key)];
    Params p;
    p.bytes(enc);
    p.i8(pos);
    p.i8(limit);
    return readRows("kw" + std::to_string(key) + (next ? "n" : "p"),
                    "SELECT pos, ver, data FROM " + tbl_ + " WHERE (" + e + ", pos) " +
                        (next ? "> ($1::bytea, $2::int8) ORDER BY " + e + ", pos"
                              : "< ($1::bytea, $2::int8) ORDER BY " + e + " DESC, pos DESC") +
                        " LIMIT $3::int8",
                    p.n, p.v, p.l, rows);
}

// One statement, each row tested on the server, planned for the value it
// is given: the code's index when few codes lie at or after it, else the
// order's index walked to the first row that passes.
int PgFile::firstFrom(int order, int by, const std::string& enc, uint32_t at,
                      const std::string& match, Row& row, bool& found)
{
    found = false;
    if (!validKey(order) || !validKey(by))
        return B_INVALID_KEY_NUMBER;
    const std::string& o = cols_[size_t(order)];
    Params p;
    p.bytes(enc);
    p.bytes(match);
    p.i4(int32_t(at) + 1);
    RowSet rows;
    if (const int st = conn_->simple("SET plan_cache_mode = force_custom_plan"))
        return st;
    int st =
        readRows("ff" + std::to_string(order) + "_" + std::to_string(by),
                 "SELECT pos, ver, data FROM " + tbl_ + " WHERE " + cols_[size_t(by)] +
                     " >= $1::bytea AND (length($2::bytea) = 0 OR substring(data from $3::int4 for "
                     "length($2::bytea)) = $2::bytea) ORDER BY " +
                     o + ", pos LIMIT 1",
                 p.n, p.v, p.l, rows);
    const int back = conn_->simple("SET plan_cache_mode = force_generic_plan");
    if (!st)
        st = back;
    if (st || rows.empty())
        return st;
    row = rows.row(0);
    found = true;
    return 0;
}

int PgFile::readRow(const std::string& tag, const std::string& sql, int64_t param, Row& row,
                    bool& found)
{
    found = false;
    Params p;
    p.i8(param);
    RowSet rows;
    const int st = readRows(tag, sql, p.n, p.v, p.l, rows);
    if (st || rows.empty())
        return st;
    row = rows.row(0);
    found = true;
    return 0;
}

int PgFile::byPosition(uint32_t pos, Row& row, bool& found)
{
    return readRow("bypos", byPositionSql(reads_), pos, row, found);
}

int PgFile::step(int dir, uint32_t pos, int limit, RowSet& rows)
{
    rows.clear();
    Params p;
    if (dir == 1 || dir == 2)
        p.i8(pos);
    p.i8(limit);
    return readRows("step" + std::to_string(dir), stepSql(reads_, dir), p.n, p.v, p.l, rows);
}

int PgFile::count(int64_t& n)
{
    Result r;
    const int st = run("count", countSql(reads_), 0, nullptr, nullptr, r.r);
    if (st)
        return st;
    n = getI8(r.r, 0, 0);
    return 0;
}

int PgFile::rowAtRank(int key, int64_t rank, Row& row, bool& found)
{
    found = false;
    if (!validKey(key))
        return B_INVALID_KEY_NUMBER;
    return readRow("rank" + std::to_string(key), rowAtRankSql(reads_, cols_[size_t(key)]), rank,
                   row, found);
}

int PgFile::rankOf(int key, const std::string& enc, uint32_t pos, int64_t& rank)
{
    if (!validKey(key))
        return B_INVALID_KEY_NUMBER;
    Params p;
    p.bytes(enc);
    p.i8(pos);
    Result r;
    const int st = run("rankof" + std::to_string(key), rankOfSql(reads_, cols_[size_t(key)]), p.n,
                       p.v, p.l, r.r);
    if (st)
        return st;
    rank = getI8(r.r, 0, 0);
    return 0;
}

// ---- writes ------------------------------------------------------------------

namespace {
bool staleLayout(PgConn& c, int st, const std::string& state)
{
    (void)c;
    return st && (state == "23514" || state == "42703" || state == "0A000");
}
}  // namespace

namespace {
// An insert's columns, its values' placeholders and the values: the
// record's version, generation and bytes, then each key column.
void InsertRow(const std::vector<std::string>& keyCols, const std::vector<uint8_t>& data,
               int64_t ver, int32_t gen, const std::vector<std::string>& encs, std::string& cols,
               std::string& vals, Params& p)
{
    cols = "ver, gen, data";
    vals = "$1::int8, $2::int4, $3::bytea";
    p.i8(ver);
    p.i4(gen);
    p.bytes(data);
    for (size_t i = 0; i < keyCols.size(); ++i) {
        cols += ", " + keyCols[i];
        vals += ", $" + std::to_string(i + 4) + "::bytea";
        p.bytes(encs[i]);
    }
}
}  // namespace

int PgFile::writeInsert(const std::vector<uint8_t>& data, int64_t ver,
                        const std::vector<std::string>& encs, uint32_t& pos, std::string& state)
{
    std::string cols, vals;
    Params p;
    InsertRow(cols_, data, ver, gen_, encs, cols, vals, p);
    int st = 0;
    Result r;
    r.r = conn_->execPrepared(tag_ + "ins",
                              "INSERT INTO " + tbl_ + "(" + cols + ") VALUES(" + vals +
                                  ") ON CONFLICT DO NOTHING RETURNING pos",
                              p.n, p.v, p.l, st, &state);
    if (st)
        return st;
    if (PQntuples(r.r) == 0)
        return B_DUPLICATE_KEY;
    const int64_t at = getI8(r.r, 0, 0);
    if (at > int64_t(UINT32_MAX) || at <= 0)
        return B_FILE_FULL;
    pos = uint32_t(at);
    return 0;
}

namespace {
// Writes that wait for one connection, at most: then they are sent.
constexpr size_t kWritesWaiting = 1000;
}  // namespace

bool PgFile::canWait() const
{
    return writeLater && conn_->inTx && joined_ && !conn_->failed && !conn_->lost &&
           !conn_->snapshot && conn_->laterFailed == 0;
}

int PgFile::writeLaterOf(std::string name, std::string sql, const void* params, bool update,
                         std::string rowsSql, std::string types, uint32_t pos)
{
    const auto& p = *static_cast<const Params*>(params);
    PgConn::Later l;
    if (!rowsSql.empty()) {
        l.rowsName = name + "_rows";
        l.rowsSql = std::move(rowsSql);
        l.types = std::move(types);
        l.pos = pos;
    }
    l.name = std::move(name);
    l.sql = std::move(sql);
    l.params.reserve(size_t(p.n));
    for (int i = 0; i < p.n; ++i)
        l.params.emplace_back(p.v[i], size_t(p.l[i]));
    l.file = canon;
    l.update = update;
    conn_->pending.push_back(std::move(l));
    ++conn_->writesPending;
    return conn_->writesPending >= kWritesWaiting ? conn_->sendPending() : 0;
}

int PgFile::freshLayout()
{
    if (layoutSeen_ == conn_->layoutChanges || conn_->failed)
        return 0;
    return load();
}

int PgFile::insert(const std::vector<uint8_t>& data, int64_t ver,
                   const std::vector<std::string>& encs, uint32_t& pos)
{
    if (conn_->lost)
        return gone();
    if (conn_->snapshot)
        return B_FILE_IN_USE;
    if (const int st = freshLayout())
        return st;
    if (canWait() && encs.size() == keys_.size()) {
        // Sent with the next statement; a value a unique key has already
        // is the server's error, which stops what follows it.
        std::string cols, vals;
        Params p;
        InsertRow(cols_, data, ver, gen_, encs, cols, vals, p);
        conn_->forgetAhead(tbl_, 0, &encs);
        pos = 0;
        // many together: each column an array, the rows inserted in their
        // order (positions ascend as they were written)
        std::string types = "84b", as = "c0, c1, c2", from;
        for (size_t i = 0; i < cols_.size(); ++i) {
            types += 'b';
            as += ", c" + std::to_string(i + 3);
        }
        for (size_t i = 0; i < types.size(); ++i)
            from += (i ? ", $" : "$") + std::to_string(i + 1) +
                    (types[i] == '8'   ? "::int8[]"
                     : types[i] == '4' ? "::int4[]"
                                       : "::bytea[]");
        return writeLaterOf(
            tag_ + "insl", "INSERT INTO " + tbl_ + "(" + cols + ") VALUES(" + vals + ")", &p, false,
            "INSERT INTO " + tbl_ + "(" + cols + ") SELECT " + as + " FROM unnest(" + from +
                ") WITH ORDINALITY AS r(" + as + ", o) ORDER BY o",
            types);
    }
    for (int attempt = 0;; ++attempt) {
        std::vector<std::string> mine;
        const std::vector<std::string>* use = &encs;
        if (attempt > 0 || encs.size() != keys_.size()) {
            for (const auto& k : keys_)
                mine.push_back(encodeRecordKey(k, data.data(), data.size()));
            use = &mine;
        }
        std::string state;
        const int st = writeInsert(data, ver, *use, pos, state);
        if (st) {
            conn_->ahead.clear();
        } else {
            conn_->forgetAhead(tbl_, 0, use);
            ownWritten(pos, ver, data);
        }
        // another process changed the keys: read them again and write anew
        // (inside a transaction the server has given it up: 85)
        if (staleLayout(*conn_, st, state) && attempt == 0 && !conn_->inTx && load() == 0)
            continue;
        return st;
    }
}

std::string PgFile::updateSql(const std::vector<bool>& changed, bool fresh, std::string& tag,
                              bool& uniqueChange) const
{
    std::string sql = "UPDATE " + tbl_ + " SET data = $1::bytea, ver = ver + 1, gen = $2::int4";
    tag = "upd";
    uniqueChange = false;
    int n = 6;
    for (size_t i = 0; i < cols_.size(); ++i) {
        if (!fresh && !changed[i])
            continue;
        sql += ", " + cols_[i] + " = $" + std::to_string(++n) + "::bytea";
        tag += "_" + std::to_string(i);
        uniqueChange = uniqueChange || !keys_[i].duplicates;
    }
    if (fresh)
        tag += "_all";
    return sql +
           " WHERE pos = $3::int8 AND ver = $4::int8 AND "
           "pg_try_advisory_xact_lock_shared($5::int4, $6::int4)"
           " RETURNING 1";
}

int PgFile::update(uint32_t pos, int64_t ver, const std::vector<uint8_t>& data,
                   const std::vector<std::string>& encs, const std::vector<bool>& changed,
                   const std::vector<uint8_t>&)
{
    if (conn_->lost)
        return gone();
    if (conn_->snapshot)
        return B_FILE_IN_USE;
    if (const int st = freshLayout())
        return st;
    // what was asked ahead of the record (by its old or new keys) goes,
    // whether or not the write is done
    conn_->forgetAhead(tbl_, pos, &encs);
    if (canWait() && encs.size() == keys_.size()) {
        std::string tag;
        bool uniqueChange = false;
        const std::string sql = updateSql(changed, false, tag, uniqueChange);
        if (!uniqueChange) {
            Params p;
            p.bytes(data);
            p.i4(gen_);
            p.i8(pos);
            p.i8(ver);
            p.i4(lockId_);
            p.i4(int32_t(pos));
            for (size_t i = 0; i < cols_.size(); ++i)
                if (changed[i])
                    p.bytes(encs[i]);
            ownWritten(pos, ver + 1, data);
            // many together: each parameter an array; when one of them
            // writes nothing the statement fails as the first such one
            // would alone (see laterSql)
            std::string types = "b48844", as = "d, g, p, v, l, lp", set;
            for (size_t i = 0; i < cols_.size(); ++i)
                if (changed[i]) {
                    types += 'b';
                    as += ", k" + std::to_string(i);
                    set += ", " + cols_[i] + " = a.k" + std::to_string(i);
                }
            std::string from;
            for (size_t i = 0; i < types.size(); ++i)
                from += (i ? ", $" : "$") + std::to_string(i + 1) +
                        (types[i] == '8'   ? "::int8[]"
                         : types[i] == '4' ? "::int4[]"
                                           : "::bytea[]");
            const std::string rows =
                "WITH a AS (SELECT * FROM unnest(" + from + ") WITH ORDINALITY AS a(" + as +
                ", o)), w AS (UPDATE " + tbl_ + " t SET data = a.d, ver = t.ver + 1, gen = a.g" +
                set +
                " FROM a WHERE t.pos = a.p AND t.ver = a.v AND"
                " pg_try_advisory_xact_lock_shared(a.l, a.lp) RETURNING a.o),"
                " f AS (SELECT a.p, a.v FROM a WHERE a.o NOT IN (SELECT o FROM w)"
                " ORDER BY a.o LIMIT 1), n AS (SELECT count(*)::int AS n FROM f)"
                " SELECT CASE WHEN n = 0 THEN 1"
                " WHEN EXISTS (SELECT 1 FROM " +
                tbl_ +
                " t, f WHERE t.pos = f.p AND t.ver = f.v) THEN 1 / (n * 0)"
                " ELSE 2147483647 + n END FROM n";
            return writeLaterOf(tag_ + tag + "_l", laterSql(sql), &p, true, rows, types, pos);
        }
    }
    for (int attempt = 0;; ++attempt) {
        const bool fresh = attempt > 0 || encs.size() != keys_.size();
        std::string tag;
        bool uniqueChange = false;
        const std::string sql = updateSql(changed, fresh, tag, uniqueChange);
        Params p;
        p.bytes(data);
        p.i4(gen_);
        p.i8(pos);
        p.i8(ver);
        p.i4(lockId_);
        p.i4(int32_t(pos));
        std::vector<std::string> mine;
        if (fresh)
            mine.reserve(keys_.size());
        for (size_t i = 0; i < cols_.size(); ++i) {
            if (fresh) {
                mine.push_back(encodeRecordKey(keys_[i], data.data(), data.size()));
                p.bytes(mine.back());
            } else if (changed[i]) {
                p.bytes(encs[i]);
            }
        }
        // inside a transaction a failed statement would end it on the
        // server: a change of a unique key (which may clash) is guarded
        const bool guard = conn_->inTx && uniqueChange;
        if (guard && conn_->simple("SAVEPOINT rm_w"))
            return B_FILE_IN_USE;
        int st = 0;
        std::string state;
        Result r;
        r.r = conn_->execPrepared(tag_ + tag, sql, p.n, p.v, p.l, st, &state);
        if (guard && st != B_SESSION_LOST) {
            if (st) {
                conn_->simple("ROLLBACK TO rm_w");
                conn_->failed = false;
            }
            conn_->simple("RELEASE rm_w");
        }
        if (st) {
            if (staleLayout(*conn_, st, state) && attempt == 0 && !conn_->inTx && load() == 0)
                continue;
            ownGone(pos);
            return st;
        }
        if (PQntuples(r.r) != 1) {
            ownGone(pos);
            return notWritten(pos, ver);
        }
        ownWritten(pos, ver + 1, data);
        return 0;
    }
}

int PgFile::updateMany(const std::vector<Update>& writes)
{
    if (writes.empty())
        return 0;
    PgConn& c = *writes.front().file->conn_;
    if (c.lost)
        return B_SESSION_LOST;
    if (!c.inTx || c.failed || c.snapshot)
        return -1;
    std::vector<std::string> names(writes.size()), sqls(writes.size());
    for (size_t i = 0; i < writes.size(); ++i) {
        const Update& w = writes[i];
        PgFile& f = *w.file;
        if (f.conn_.get() != &c || !f.joined_ || w.encs->size() != f.keys_.size())
            return -1;
        std::string tag;
        bool uniqueChange = false;
        sqls[i] = f.updateSql(*w.changed, false, tag, uniqueChange);
        names[i] = f.tag_ + tag;
        // a unique key changed may clash: alone, under its own guard
        if (uniqueChange)
            return -1;
    }
    // Under a savepoint of their own: when one of them writes nothing
    // (its record changed or went since it was read, or another
    // connection locks it), all of them are undone.
    static const std::string mark = "SAVEPOINT rm_g";
    std::vector<Params> params(writes.size());
    const Params none;
    std::vector<PgConn::Step> steps;
    steps.reserve(writes.size() + 1);
    steps.push_back(stepOf("rm_markg", mark, none));
    for (size_t i = 0; i < writes.size(); ++i) {
        const Update& w = writes[i];
        PgFile& f = *w.file;
        c.forgetAhead(f.tbl_, w.pos, w.encs);
        Params& p = params[i];
        p.bytes(*w.data);
        p.i4(f.gen_);
        p.i8(w.pos);
        p.i8(w.ver);
        p.i4(f.lockId_);
        p.i4(int32_t(w.pos));
        for (size_t k = 0; k < f.cols_.size(); ++k)
            if ((*w.changed)[k])
                p.bytes((*w.encs)[k]);
        steps.push_back(stepOf(names[i], sqls[i], p));
    }
    const int st = c.pipeline(steps);
    bool all = !st;
    for (PgConn::Step& s : steps) {
        all = all && (&s == &steps.front() || (s.result && PQntuples(s.result) == 1));
        PQclear(s.result);
    }
    if (all) {
        c.queue("RELEASE rm_g");
        for (const Update& w : writes)
            w.file->ownWritten(w.pos, w.ver + 1, *w.data);
        return 0;
    }
    for (const Update& w : writes)
        w.file->ownGone(w.pos);
    if (c.lost)
        return B_SESSION_LOST;
    // what went before the updates failed: the transaction with it
    if (steps.front().status)
        return steps.front().status;
    if (const int back = c.simple("ROLLBACK TO rm_g; RELEASE rm_g"))
        return back;
    c.failed = false;
    return -1;
}

// An update or delete (ending in RETURNING 1, its record at $3 of version
// $4) that fails when it writes nothing: division by zero (22012) when the
// record is there as it was read (another process locks it: 84), an
// integer out of range (22003) when it changed or went since (80). The
// check reads the record as it stood before the write.
std::string PgFile::laterSql(const std::string& write) const
{
    return "WITH w AS (" + write +
           "), n AS (SELECT count(*)::int AS n FROM w)"
           " SELECT CASE WHEN n = 1 THEN 1"
           " WHEN EXISTS (SELECT 1 FROM " +
           tbl_ +
           " WHERE pos = $3::int8 AND ver = $4::int8) THEN 1 / (n * 0)"
           " ELSE 2147483647 + (n + 1) END FROM n";
}

int PgFile::notWritten(uint32_t pos, int64_t ver)
{
    Params q;
    q.i8(pos);
    Result v;
    if (const int st =
            run("ver", "SELECT ver FROM " + tbl_ + " WHERE pos = $1::int8", q.n, q.v, q.l, v.r))
        return st;
    return PQntuples(v.r) == 1 && getI8(v.r, 0, 0) == ver ? B_RECORD_IN_USE : B_CONFLICT;
}

int PgFile::remove(uint32_t pos, int64_t ver, const std::vector<uint8_t>&)
{
    if (conn_->lost)
        return gone();
    if (conn_->snapshot)
        return B_FILE_IN_USE;
    conn_->forgetAhead(tbl_, pos, nullptr);
    Params p;
    p.i8(pos);
    p.i8(ver);
    p.i4(lockId_);
    p.i4(int32_t(pos));
    Result r;
    const int st = run("del",
                       "DELETE FROM " + tbl_ +
                           " WHERE pos = $1::int8 AND ver = $2::int8 AND "
                           "pg_try_advisory_xact_lock_shared($3::int4, $4::int4)"
                           " RETURNING 1",
                       p.n, p.v, p.l, r.r);
    ownGone(pos);
    if (st)
        return st;
    return PQntuples(r.r) == 1 ? 0 : notWritten(pos, ver);
}

// An autoincrement value and its insert: one transaction (a savepoint
// inside the process transaction) under the file's own advisory lock, so
// that two processes never draw the same value.
int PgFile::begin()
{
    if (conn_->lost)
        return gone();
    if (conn_->snapshot)
        return B_FILE_IN_USE;  // a consistent read writes nothing
    int st = conn_->inTx ? conn_->simple("SAVEPOINT rm_step") : conn_->simple("BEGIN");
    if (st)
        return st;
    if (conn_->inTx)
        ++conn_->steps;
    Params p;
    p.i8((int64_t(2) << 32) | int64_t(uint32_t(lockId_)));
    Result r;
    r.r = conn_->execPrepared("rm_autolock", "SELECT pg_advisory_xact_lock($1::int8)", p.n, p.v,
                              p.l, st);
    if (st)
        rollback();
    return st;
}

int PgFile::commit()
{
    if (conn_->inTx) {
        if (conn_->steps <= 0)
            return 0;
        --conn_->steps;
        return conn_->simple("RELEASE rm_step");
    }
    return conn_->commitNow();
}

void PgFile::rollback()
{
    conn_->ahead.clear();
    ++conn_->epoch;
    if (conn_->lost)
        return;
    if (conn_->inTx) {
        if (conn_->steps <= 0)
            return;
        --conn_->steps;
        conn_->simple("ROLLBACK TO rm_step; RELEASE rm_step");
        conn_->failed = false;
        return;
    }
    conn_->simple("ROLLBACK");
}

namespace {
// Rows a round trip of the key build reads, and keys it sends.
constexpr int kKeyBatch = 8192;

// Sends the rows of `text` (COPY's text form) into the COPY under way.
int copyRows(PgConn& c, const std::string& text)
{
    if (PQputCopyData(c.pg, text.data(), int(text.size())) != 1) {
        c.lost = PQstatus(c.pg) == CONNECTION_BAD;
        return c.lost ? int(B_SESSION_LOST) : int(B_IO_ERROR);
    }
    return 0;
}

// Ends the COPY under way: its status.
int copyEnd(PgConn& c)
{
    if (PQputCopyEnd(c.pg, nullptr) != 1) {
        c.lost = PQstatus(c.pg) == CONNECTION_BAD;
        return c.lost ? int(B_SESSION_LOST) : int(B_IO_ERROR);
    }
    int st = 0;
    while (PGresult* r = PQgetResult(c.pg)) {
        const int s = c.statusOf(r);
        PQclear(r);
        if (!st)
            st = s;
    }
    return st;
}
}  // namespace

// A key made: the records' key values, encoded here as every write encodes
// them, go to the server in batches (the key's bytes of a batch of records
// read through a cursor, their keys sent with COPY into a scratch table)
// while writers wait and readers go on; then, under the table's exclusive lock, the column is
// added, filled from the scratch table in one statement and indexed. A
// dropped key is its column dropped.
int PgFile::changeKeys(const KeyDef* add, int dropNo, int& keyNo)
{
    conn_->ahead.clear();
    if (conn_->lost)
        return gone();
    if (conn_->inTx)
        return B_NOT_ALLOWED;
    if (conn_->snapshot)
        return B_FILE_IN_USE;
    int st = transaction(*conn_, [&]() -> int {
        int s = conn_->simple("LOCK TABLE " + tbl_ + " IN " + (add ? "SHARE" : "ACCESS EXCLUSIVE") +
                              " MODE");
        if (s)
            return s;
        Result m;
        m.r = textQuery(*conn_, "SELECT gen, nextix FROM rm_files WHERE name = $1 FOR UPDATE",
                        {name_}, s);
        if (s)
            return s;
        if (PQntuples(m.r) != 1)
            return B_FILE_NOT_FOUND;
        const int gen = getI4(m.r, 0, 0) + 1;
        const int next = getI4(m.r, 0, 1);
        if (add) {
            // only the bytes of the key's segments leave the server
            std::string cols;
            size_t end = 0;
            for (const Segment& g : add->segs) {
                cols += ", substring(data from " + std::to_string(g.position) + " for " +
                        std::to_string(g.length) + ")";
                end = std::max(end, size_t(g.position) - 1 + g.length);
            }
            if ((s = conn_->simple("CREATE TEMP TABLE rm_newkey(pos int8, k bytea) ON COMMIT DROP;"
                                   " DECLARE rm_keyrows NO SCROLL CURSOR FOR SELECT pos" +
                                   cols + " FROM " + tbl_)))
                return s;
            static const char hex[] = "0123456789abcdef";
            std::string enc, text;
            std::vector<uint8_t> rec(end);
            for (;;) {
                Result rows;
                rows.r = conn_->exec("FETCH " + std::to_string(kKeyBatch) + " FROM rm_keyrows", s);
                if (s)
                    return s;
                const int n = PQntuples(rows.r);
                if (n == 0)
                    break;
                text.clear();
                for (int i = 0; i < n; ++i) {
                    // the record's key bytes in their places, zeros between
                    // them and past a short record's end
                    std::fill(rec.begin(), rec.end(), uint8_t(0));
                    for (size_t g = 0; g < add->segs.size(); ++g)
                        std::memcpy(rec.data() + add->segs[g].position - 1,
                                    PQgetvalue(rows.r, i, int(g) + 1),
                                    std::min<size_t>(size_t(PQgetlength(rows.r, i, int(g) + 1)),
                                                     add->segs[g].length));
                    encodeRecordKey(*add, rec.data(), rec.size(), enc);
                    text += std::to_string(getI8(rows.r, i, 0));
                    text += "\t\\\\x";
                    for (const char ch : enc) {
                        text += hex[uint8_t(ch) >> 4];
                        text += hex[uint8_t(ch) & 15];
                    }
                    text += '\n';
                }
                Result copy;
                copy.r = PQexec(conn_->pg, "COPY rm_newkey(pos, k) FROM STDIN");
                if (PQresultStatus(copy.r) != PGRES_COPY_IN)
                    return conn_->statusOf(copy.r);
                if ((s = copyRows(*conn_, text)) || (s = copyEnd(*conn_)))
                    return s;
                if (n < kKeyBatch)
                    break;
            }
            if ((s = conn_->simple("CLOSE rm_keyrows; ANALYZE rm_newkey")))
                return s;
        }
        // a writer that does not know this layout yet is refused by the check
        std::string sql = "LOCK TABLE " + tbl_ + " IN ACCESS EXCLUSIVE MODE; ALTER TABLE " + tbl_ +
                          " DROP CONSTRAINT " + tbl_ + "_gen";
        if (add) {
            const std::string col = "kc" + std::to_string(next);
            sql += "; ALTER TABLE " + tbl_ + " ADD COLUMN " + col + " bytea; UPDATE " + tbl_ +
                   " t SET " + col + " = n.k, gen = " + std::to_string(gen) +
                   " FROM rm_newkey n WHERE t.pos = n.pos; ALTER TABLE " + tbl_ + " ALTER COLUMN " +
                   col + " SET NOT NULL; " + indexSql(tbl_, tbl_ + "_" + col, col, add->duplicates);
            if ((s = conn_->simple(sql)))
                return s;
            const auto spec = add->spec();
            Params p;
            p.raw(name_.data(), name_.size());
            p.i4(int32_t(keys_.size()));
            p.bytes(spec);
            p.raw(col.data(), col.size());
            Result r;
            r.r = PQexecParams(conn_->pg,
                               "INSERT INTO rm_keys(name, keyno, spec, col) VALUES($1::text, "
                               "$2::int4, $3::bytea, $4::text)",
                               p.n, nullptr, p.v, p.l, binaryFormats(), 1);
            if ((s = conn_->statusOf(r.r)))
                return s;
        } else {
            const std::string col = cols_[size_t(dropNo)];
            if ((s = conn_->simple(sql + "; ALTER TABLE " + tbl_ + " DROP COLUMN " + col)))
                return s;
            const std::string n = std::to_string(dropNo);
            Result a, b, c;
            a.r = textQuery(*conn_, "DELETE FROM rm_keys WHERE name = $1 AND keyno = " + n, {name_},
                            s);
            if (!s)
                b.r = textQuery(
                    *conn_, "UPDATE rm_keys SET keyno = -keyno WHERE name = $1 AND keyno > " + n,
                    {name_}, s);
            if (!s)
                c.r = textQuery(
                    *conn_, "UPDATE rm_keys SET keyno = -keyno - 1 WHERE name = $1 AND keyno < 0",
                    {name_}, s);
            if (s)
                return s;
        }
        if ((s = conn_->simple("ALTER TABLE " + tbl_ + " ADD CONSTRAINT " + tbl_ +
                               "_gen CHECK (gen = " + std::to_string(gen) + ") NOT VALID")))
            return s;
        Result u;
        u.r = textQuery(*conn_,
                        "UPDATE rm_files SET gen = $2::int4, nextix = $3::int4 WHERE name = $1",
                        {name_, std::to_string(gen), std::to_string(add ? next + 1 : next)}, s);
        return s;
    });
    const int l = load();
    if (!st)
        st = l;
    keyNo = int(keys_.size()) - 1;
    return st;
}

namespace {
// A one-dimensional int8[] in the server's binary form.
std::string int8Array(const std::vector<int64_t>& values)
{
    std::string out;
    const auto put = [&out](uint32_t v) {
        const uint32_t be = htobe32(v);
        out.append(reinterpret_cast<const char*>(&be), 4);
    };
    put(1);   // dimensions
    put(0);   // no nulls
    put(20);  // int8
    put(uint32_t(values.size()));
    put(1);  // lower bound
    for (const int64_t v : values) {
        put(8);
        const uint64_t be = htobe64(uint64_t(v));
        out.append(reinterpret_cast<const char*>(&be), 8);
    }
    return out;
}

// Times a batch of the key column's filling is tried again when a record
// of it is held by another station's transaction.
constexpr int kFillTries = 3;
}  // namespace

// A key that allows duplicates is made without holding the file against
// the other stations for longer than a moment: its column is added (the
// table's exclusive lock for a change of the catalog only, with the
// layout check, so that every write from then on fills it), then filled
// in batches of records, each batch its own statement, its keys encoded
// here as every write encodes them (a record another station writes
// meanwhile has its key from that write and is left as it is), then
// indexed (writes wait for that, reads go on). A key that fails on the way
// is dropped again.
int PgFile::addKeyInBatches(const KeyDef& add, int& keyNo, const IndexTold& told)
{
    std::string col;
    int st = transaction(*conn_, [&]() -> int {
        int s = conn_->simple("LOCK TABLE " + tbl_ + " IN ACCESS EXCLUSIVE MODE");
        if (s)
            return s;
        Result m;
        m.r = textQuery(*conn_, "SELECT gen, nextix FROM rm_files WHERE name = $1 FOR UPDATE",
                        {name_}, s);
        if (s)
            return s;
        if (PQntuples(m.r) != 1)
            return B_FILE_NOT_FOUND;
        const int gen = getI4(m.r, 0, 0) + 1;
        const int next = getI4(m.r, 0, 1);
        col = "kc" + std::to_string(next);
        if ((s = conn_->simple("ALTER TABLE " + tbl_ + " DROP CONSTRAINT " + tbl_ +
                               "_gen; ALTER TABLE " + tbl_ + " ADD COLUMN " + col +
                               " bytea; ALTER TABLE " + tbl_ + " ADD CONSTRAINT " + tbl_ +
                               "_gen CHECK (gen = " + std::to_string(gen) + ") NOT VALID")))
            return s;
        const auto spec = add.spec();
        Params p;
        p.raw(name_.data(), name_.size());
        p.i4(int32_t(keys_.size()));
        p.bytes(spec);
        p.raw(col.data(), col.size());
        Result r;
        r.r = PQexecParams(conn_->pg,
                           "INSERT INTO rm_keys(name, keyno, spec, col) VALUES($1::text, "
                           "$2::int4, $3::bytea, $4::text)",
                           p.n, nullptr, p.v, p.l, binaryFormats(), 1);
        if ((s = conn_->statusOf(r.r)))
            return s;
        Result u;
        u.r = textQuery(*conn_,
                        "UPDATE rm_files SET gen = $2::int4, nextix = $3::int4 WHERE name = $1",
                        {name_, std::to_string(gen), std::to_string(next + 1)}, s);
        return s;
    });
    if (const int l = load(); !st)
        st = l;
    if (st)
        return st;
    keyNo = int(keys_.size()) - 1;
    st = fillKeyColumn(add, col, told);
    if (!st)
        st = conn_->simple(indexSql(tbl_, tbl_ + "_" + col, col, true));
    if (st) {
        if (!conn_->lost) {
            int unused = 0;
            changeKeys(nullptr, keyNo, unused);
        }
        keyNo = int(keys_.size()) - 1;
    }
    return st;
}

// Fills the key column `col` of every record that has none yet, in
// batches in position order, told after each batch (and before the first,
// with the count of records to fill, when someone listens).
int PgFile::fillKeyColumn(const KeyDef& add, const std::string& col, const IndexTold& told)
{
    long total = 0;
    if (told.told != nullptr) {
        int s = 0;
        Result c;
        c.r =
            textQuery(*conn_, "SELECT count(*) FROM " + tbl_ + " WHERE " + col + " IS NULL", {}, s);
        if (s)
            return s;
        total = PQntuples(c.r) == 1 ? long(getI8(c.r, 0, 0)) : 0;
        told(0, total);
    }
    long keyed = 0;
    // only the bytes of the key's segments leave the server
    std::string cols;
    size_t end = 0;
    for (const Segment& g : add.segs) {
        cols += ", substring(data from " + std::to_string(g.position) + " for " +
                std::to_string(g.length) + ")";
        end = std::max(end, size_t(g.position) - 1 + g.length);
    }
    const std::string read = "SELECT pos" + cols + " FROM " + tbl_ + " WHERE pos > $1::int8 AND " +
                             col + " IS NULL ORDER BY pos LIMIT " + std::to_string(kKeyBatch);
    const std::string fill = "UPDATE " + tbl_ + " t SET " + col +
                             " = v.k, gen = " + std::to_string(gen_) +
                             " FROM unnest($1::int8[], $2::bytea[]) AS v(pos, k)" +
                             " WHERE t.pos = v.pos AND t." + col + " IS NULL";
    std::vector<uint8_t> rec(end);
    std::vector<int64_t> positions;
    std::vector<std::string> encs;
    std::vector<const std::string*> encRefs;
    for (int64_t last = 0;;) {
        Params q;
        q.i8(last);
        Result rows;
        int st = 0;
        rows.r = conn_->execPrepared(tag_ + "kfill_r", read, q.n, q.v, q.l, st);
        if (st)
            return st;
        const int n = PQntuples(rows.r);
        if (n == 0)
            return 0;
        positions.assign(size_t(n), 0);
        encs.assign(size_t(n), std::string());
        encRefs.assign(size_t(n), nullptr);
        for (int i = 0; i < n; ++i) {
            // the record's key bytes in their places, zeros between them
            // and past a short record's end
            std::fill(rec.begin(), rec.end(), uint8_t(0));
            for (size_t g = 0; g < add.segs.size(); ++g)
                std::memcpy(rec.data() + add.segs[g].position - 1,
                            PQgetvalue(rows.r, i, int(g) + 1),
                            std::min<size_t>(size_t(PQgetlength(rows.r, i, int(g) + 1)),
                                             add.segs[g].length));
            encodeRecordKey(add, rec.data(), rec.size(), encs[size_t(i)]);
            positions[size_t(i)] = getI8(rows.r, i, 0);
            encRefs[size_t(i)] = &encs[size_t(i)];
        }
        last = positions.back();
        const std::string posArray = int8Array(positions);
        const std::string keyArray = arrayOf('b', encRefs);
        Params p;
        p.bytes(posArray);
        p.bytes(keyArray);
        for (int tries = 1;; ++tries) {
            Result done;
            done.r = conn_->execPrepared(tag_ + "kfill_w", fill, p.n, p.v, p.l, st);
            if (!st || st != B_FILE_IN_USE || tries == kFillTries)
                break;
        }
        if (st)
            return st;
        keyed += n;
        told(keyed, total);
        if (n < kKeyBatch)
            return 0;
    }
}

int PgFile::addKey(const KeyDef& k, int& keyNo, const IndexTold& told)
{
    conn_->ahead.clear();
    if (conn_->lost)
        return gone();
    if (conn_->inTx)
        return B_NOT_ALLOWED;
    if (conn_->snapshot)
        return B_FILE_IN_USE;
    if (k.duplicates)
        return addKeyInBatches(k, keyNo, told);
    return changeKeys(&k, -1, keyNo);
}

int PgFile::dropKey(int keyNo)
{
    int unused = 0;
    return changeKeys(nullptr, keyNo, unused);
}

// ---- process transactions ------------------------------------------------------

int PgFile::txJoin(int64_t)
{
    if (conn_->lost)
        return gone();
    if (conn_->snapshot)
        return B_FILE_IN_USE;  // a consistent read writes nothing
    if (!conn_->inTx) {
        const int st = conn_->txBegin();
        if (st)
            return st;
    }
    joined_ = true;
    conn_->joined.push_back(this);
    return 0;
}

int PgFile::txCommit()
{
    if (!joined_)
        return conn_->lastCommit;
    return conn_->txCommit();
}

void PgFile::txRollback()
{
    if (joined_)
        conn_->txRollback();
}

// In a sound transaction the savepoint's statements wait for the next
// statement and go with it (a savepoint that nothing followed is simply
// forgotten); in one where a statement failed, or on a lost connection,
// they run at once and give their status.
namespace {
bool deferrable(const PgConn& c)
{
    return c.inTx && !c.failed && !c.lost;
}
bool unsentSavepoint(PgConn& c)
{
    if (c.pending.empty() || c.pending.back().sql != "SAVEPOINT rm_sp")
        return false;
    c.pending.pop_back();
    return true;
}
}  // namespace

int PgFile::spSet()
{
    if (conn_->sp)
        return 0;
    if (deferrable(*conn_)) {
        conn_->queue("SAVEPOINT rm_sp");
        conn_->sp = true;
        return 0;
    }
    const int st = conn_->simple("SAVEPOINT rm_sp");
    if (!st)
        conn_->sp = true;
    return st;
}

int PgFile::spRelease()
{
    if (!conn_->sp)
        return 0;
    // A write since the mark that failed, or that has not been sent yet,
    // is known before the mark goes: a unit that fails can still be undone
    // alone (the mark stays).
    if (conn_->laterFailed)
        return conn_->laterFailed;
    if (conn_->writesPending > 0 && !conn_->lost) {
        conn_->queue("RELEASE rm_sp");
        const int st = conn_->sendPending();
        if (st)
            return conn_->laterFailed ? conn_->laterFailed : st;
        conn_->sp = false;
        return 0;
    }
    conn_->sp = false;
    if (unsentSavepoint(*conn_))
        return 0;
    if (deferrable(*conn_)) {
        conn_->queue("RELEASE rm_sp");
        return 0;
    }
    return conn_->simple("RELEASE rm_sp");
}

int PgFile::spUndo()
{
    conn_->ahead.clear();
    ++conn_->epoch;
    if (!conn_->sp)
        return 0;
    conn_->sp = false;
    // What was not sent since the mark is undone by not sending it: the
    // mark itself, when it was not sent either, and what followed it.
    auto& p = conn_->pending;
    size_t mark = p.size();
    for (size_t i = 0; i < p.size(); ++i)
        if (p[i].sql == "SAVEPOINT rm_sp")
            mark = i;
    const bool markSent = mark == p.size();
    p.erase(p.begin() + long(markSent ? 0 : mark), p.end());
    conn_->writesPending = 0;
    for (const PgConn::Later& l : p)
        conn_->writesPending += l.name.empty() ? 0 : 1;
    // (every write that waited came after the mark)
    conn_->clearLater();
    if (!markSent)
        return 0;
    const int st = conn_->simple("ROLLBACK TO rm_sp; RELEASE rm_sp");
    if (!st)
        conn_->failed = false;
    return st;
}

// ---- record locks ----------------------------------------------------------------

// Session-level advisory locks (lockid, position), taken with no-wait
// attempts (pollRecordLock).
int PgFile::recordLock(uint32_t pos, bool wait)
{
    if (conn_->lost)
        return gone();
    conn_->ahead.clear();  // reads after a lock see what committed before it
    return pollRecordLock(wait, [&] {
        Params p;
        p.i4(lockId_);
        p.i4(int32_t(pos));
        int st = 0;
        Result r;
        r.r = conn_->execPrepared("rm_lock", "SELECT pg_try_advisory_lock($1::int4, $2::int4)", p.n,
                                  p.v, p.l, st);
        if (st)
            return st;
        return getBool(r.r, 0, 0) ? 0 : kLockHeld;
    });
}

// The lock and the read in one round trip: the read is a statement of its
// own after the lock's, so it sees what committed before the lock was had.
int PgFile::recordLockRead(uint32_t pos, bool wait, Row& row, bool& found, bool& read)
{
    read = false;
    if (conn_->lost)
        return gone();
    conn_->ahead.clear();  // reads after a lock see what committed before it
    static const std::string lockSql = "SELECT pg_try_advisory_lock($1::int4, $2::int4)";
    const std::string readSql = byPositionSql(reads_);
    return pollRecordLock(wait, [&] {
        Params p;
        p.i4(lockId_);
        p.i4(int32_t(pos));
        Params q;
        q.i8(pos);
        std::vector<PgConn::Step> steps{stepOf("rm_lock", lockSql, p),
                                        stepOf(tag_ + "bypos", readSql, q)};
        conn_->pipeline(steps);
        Result locked, rec;
        locked.r = steps[0].result;
        rec.r = steps[1].result;
        if (steps[0].status)
            return steps[0].status;
        if (getBool(locked.r, 0, 0)) {
            RowSet rows;
            if (!steps[1].status && rowsOf(rec.r, rows) == 0) {
                read = true;
                found = !rows.empty();
                if (found)
                    row = rows.row(0);
            }
            return 0;
        }
        return kLockHeld;
    });
}

// Every unlock in one round trip.
void PgFile::recordUnlockAll(const std::vector<uint32_t>& positions)
{
    if (positions.size() < 2) {
        for (uint32_t pos : positions)
            recordUnlock(pos);
        return;
    }
    if (conn_->lost || conn_->forgotten)
        return;
    static const std::string sql = "SELECT pg_advisory_unlock($1::int4, $2::int4)";
    const size_t n = positions.size();
    std::vector<uint32_t> be(2 * n);
    std::vector<const char*> values(2 * n);
    std::vector<int> lengths(2 * n, 4);
    std::vector<PgConn::Step> steps(n);
    for (size_t i = 0; i < n; ++i) {
        be[2 * i] = htobe32(uint32_t(lockId_));
        be[2 * i + 1] = htobe32(positions[i]);
        values[2 * i] = reinterpret_cast<const char*>(&be[2 * i]);
        values[2 * i + 1] = reinterpret_cast<const char*>(&be[2 * i + 1]);
        steps[i].name = "rm_unlock";
        steps[i].sql = &sql;
        steps[i].n = 2;
        steps[i].values = &values[2 * i];
        steps[i].lengths = &lengths[2 * i];
    }
    conn_->pipeline(steps);
    for (PgConn::Step& s : steps)
        PQclear(s.result);
}

void PgFile::recordUnlock(uint32_t pos)
{
    if (conn_->lost || conn_->forgotten)
        return;
    Params p;
    p.i4(lockId_);
    p.i4(int32_t(pos));
    int st = 0;
    Result r;
    r.r = conn_->execPrepared("rm_unlock", "SELECT pg_advisory_unlock($1::int4, $2::int4)", p.n,
                              p.v, p.l, st);
}

// Writes ask the server themselves (an update or delete of a record that
// another connection locks gives 84): no question here.
bool PgFile::recordLockedElsewhere(uint32_t)
{
    return false;
}

}  // namespace recman
