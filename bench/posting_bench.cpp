// A store's day end measured three ways. The store: a company made by
// `bwpos create-company` (every option a new company has: the journal
// check, the sales check before the pass, the customer history) in a
// program folder of the bench's own, with the sample store and N sales of
// every kind a register rings (cash, on account, returns, two tenders, a
// layaway's deposit, service and billing-code lines, lines at the
// register) over 20,000 customers and 10,000 products (fewer below 10,000
// sales: two customers and one product a sale), written by the sale
// writer. The days are measured each by a run of the bench of its own
// (--day ordered|store-skewed|store-even runs one): the ordered day, sale j over customer
// j % 20,000 and products (5j + k) % 10,000, all dated today, so that
// consecutive sales share their records; and a store's day, each sale's
// customer drawn at random and its products by a seeded skewed draw (a few
// products sell most), the sales dated over five days (host::DrawStoreSale).
// A store's day is rung twice, each by a run of its own: with that skewed
// draw (--day store-skewed) and with its products drawn evenly over the
// catalogue (--day store-even), and the program against the raw side is
// printed for both (--day store runs the two).
// The raw sides write the same rows in the same order. The three:
// - the program itself: `bwpos ... 206` on a copy of the company, a process
//   of its own, from its start to its exit (time, processor time, peak);
// - the whole run (command 206) in this process, beside its posting pass's
//   (from its window's opening to its closing) and what came after the
//   pass (its files closed, the register purge, the rest), with the syncs
//   asked of the disk (fsync, fdatasync) per transaction it ended and the
//   memory of the process (what it used when the run began, its peak while
//   the run went and what it used at its end; run it once per size to
//   compare sizes);
// - raw SQLite doing the same writes with prepared statements, each table
//   with as many indexes as the run's data file it stands for has keys and
//   rows as long as its records: the sales check's read pass (every sale
//   and its lines, each customer and each item its lines name looked up
//   once), then per sale the sale read and marked posted, its lines
//   (copied from its register first for every tenth sale), its open items
//   looked for, each product line's product read and written back, its
//   period history added in and its activity record added, the customer
//   read and written back and its statistics added in, the company's
//   counter written, each product line's cost written back where the line
//   was read and the sale's total cost with its posted mark; an invoice on
//   account also writes back its open item
//   and its payments' record and adds its numbered customer history header
//   and detail. Per batch the batch's ledger lines merged by account and
//   side, about 40 writes of the chart's accounts and the run's journal
//   entry. In transactions of 50 sales (the run's batches) synced to the
//   disk (synchronous=FULL, durable as the run's batches are) in one
//   database and in one database per data file (each table in a database
//   of its own, as the run's files are, but for two pairs and the ledger's
//   three files that share one: a sync per database written at each
//   commit), and not synced (synchronous=NORMAL); up to 20,000 sales also
//   one transaction per sale, synced or not.
// Prints each one's time, sales per second, processor time and syncs per
// transaction, the ratios of the run to each, and last the program's run
// against the raw side of one database per data file. Those two are timed
// in kPairs pairs, one right after the other (which goes first alternates),
// each program run on a fresh copy of the unposted company: a pair's ratio
// sees the machine as it was for both, and the line gives the medians, with
// each pair's ratio on the line after it.
//
// Given a folder, the bench works in it and keeps it (the companies and
// the program's run's work folder); else in one of its own, removed at its
// end.
//
// With --server URI the companies' data files are on that PostgreSQL server
// (schemas pbench, pbench_program) and the raw side is libpq doing the
// run's work with prepared statements on tables of the same rows (schema
// pbench_raw), one transaction per 50 sales and, up to 20,000 sales, per sale
// (see RawPostgres).
//
// --products N rings the day over N products (10,000 unless given, or as
// many as the sales below that).
//
//   posting_bench [sales] [folder] [--server URI] [--products N]
//                 [--day ordered|store|store-skewed|store-even]
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "bench/bench_args.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "bench/sync_count.h"
#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/records/general.h"
#include "bwps/records/sales.h"
#include "bwps/screens.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "fx.h"
#include "host/sample_store.h"
#include "host/store_run.h"
#include "recman.h"

// The transactions the run ends, counted on their way to the record
// manager.
namespace {
long gEnded = 0;
// the program's run and raw SQLite's per data file, timed in pairs
constexpr int kPairs = 3;
// the most sales the raw side writes a transaction a sale (a sync a sale
// on files, a round trip a statement on a server)
constexpr int kMostSalesOneByOne = 20000;
// where a sales line keeps its cost and a sale its total cost
constexpr std::size_t kLineCostAt = offsetof(TagSalesDetail, Cost),
                      kTotalCostAt = offsetof(TagSalesHdr, TotalCost);
}  // namespace

extern "C" int BtrTransaction(int op)
{
    using Fn = int (*)(int);
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "BtrTransaction"));
    if (op == B_END_TRAN)
        ++gEnded;
    return real(op);
}

// The round trips to the server, counted on their way to libpq: a statement
// run and waited for, or a pipeline's sync (what was sent before it goes
// with it). Read by the transcript's reader too, to tell the run's phases.
namespace {
std::atomic<long> gRoundTrips = 0;

template <class Fn>
Fn RealPq(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" {

PGresult* PQexec(PGconn* conn, const char* query)
{
    static const auto real = RealPq<PGresult* (*)(PGconn*, const char*)>("PQexec");
    ++gRoundTrips;
    return real(conn, query);
}

PGresult* PQexecParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                       const char* const* paramValues, const int* paramLengths,
                       const int* paramFormats, int resultFormat)
{
    static const auto real =
        RealPq<PGresult* (*)(PGconn*, const char*, int, const Oid*, const char* const*, const int*,
                             const int*, int)>("PQexecParams");
    ++gRoundTrips;
    return real(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats,
                resultFormat);
}

PGresult* PQprepare(PGconn* conn, const char* stmtName, const char* query, int nParams,
                    const Oid* paramTypes)
{
    static const auto real =
        RealPq<PGresult* (*)(PGconn*, const char*, const char*, int, const Oid*)>("PQprepare");
    ++gRoundTrips;
    return real(conn, stmtName, query, nParams, paramTypes);
}

PGresult* PQexecPrepared(PGconn* conn, const char* stmtName, int nParams,
                         const char* const* paramValues, const int* paramLengths,
                         const int* paramFormats, int resultFormat)
{
    static const auto real = RealPq<PGresult* (*)(PGconn*, const char*, int, const char* const*,
                                                  const int*, const int*, int)>("PQexecPrepared");
    ++gRoundTrips;
    return real(conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat);
}

int PQpipelineSync(PGconn* conn)
{
    static const auto real = RealPq<int (*)(PGconn*)>("PQpipelineSync");
    ++gRoundTrips;
    return real(conn);
}

}  // extern "C"

namespace fs = std::filesystem;

namespace {

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "posting_bench: %s\n", what);
        std::exit(1);
    }
}

// Processor time of the process (user and system), which waiting for the
// disk does not count: on a busy machine the syncs' waits vary from run to
// run while this stays.
// Reads every file of the folder through once (into the system's cache).
void ReadThrough(const std::string& folder)
{
    std::vector<char> buffer(1 << 20);
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) ||
               in.gcount() > 0) {
        }
    }
}

// The processor time of the calling thread.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double ProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The read and write calls the process made so far (/proc/self/io: every
// read and write of a file, a pipe or a socket); {-1, -1} without it.
std::pair<long, long> IoCalls()
{
    std::FILE* io = std::fopen("/proc/self/io", "r");
    if (io == nullptr)
        return {-1, -1};
    char line[128];
    long reads = -1, writes = -1;
    while (std::fgets(line, sizeof line, io) != nullptr) {
        if (std::strncmp(line, "syscr:", 6) == 0)
            reads = std::atol(line + 6);
        else if (std::strncmp(line, "syscw:", 6) == 0)
            writes = std::atol(line + 6);
    }
    std::fclose(io);
    return {reads, writes};
}

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A figure of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 without it.
long StatusKilobytes(const char* name)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return -1;
    char line[256];
    long kb = -1;
    const std::size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::strncmp(line, name, length) == 0 && line[length] == ':') {
            kb = std::atol(line + length + 1);
            break;
        }
    std::fclose(status);
    return kb;
}

// What the files directly in `folder` take on the disk (their allocated
// blocks); files that go while it looks count as what was seen.
long long FolderBytes(const std::string& folder)
{
    long long bytes = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        if (::stat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            bytes += static_cast<long long>(st.st_blocks) * 512;
    }
    return bytes;
}

// The most the company folder took while the run went on, looked at every
// 10 ms on a thread of its own (the transaction log and the files' -wal
// grow and are emptied as the run goes).
class FolderPeak {
public:
    explicit FolderPeak(std::string folder)
        : folder_(std::move(folder)), peak_(FolderBytes(folder_))
    {
        thread_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            while (!done_) {
                lock.unlock();
                peak_ = std::max(peak_.load(), FolderBytes(folder_));
                processor_ = ThreadSeconds();
                lock.lock();
                wake_.wait_for(lock, std::chrono::milliseconds(10));
            }
        });
    }
    // The processor time the watching took so far (not the run's).
    double Processor() const { return processor_; }
    long long Stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
        return peak_;
    }

private:
    std::string folder_;
    std::atomic<long long> peak_;
    std::atomic<double> processor_{0.0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

// Starts the process's peak (VmHWM) again from what it uses now, so that
// the peak of the run is not the filling's.
bool ResetPeak()
{
    std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
    if (refs == nullptr)
        return false;
    const bool ok = std::fputs("5", refs) >= 0;
    return std::fclose(refs) == 0 && ok;
}

std::string ProgramFolder()
{
    return fs::canonical("/proc/self/exe").parent_path().string();
}

// The program's own run beside the raw side it is measured against.
void PrintProgramRun(const host::ProgramRun& run, int sales, double rawSeconds, double rawProcessor,
                     const char* raw)
{
    // Against a server the raw side's work is mostly the server's, in
    // processes of its own: no processor time is set against it.
    char byProcessor[48] = "";
    if (rawProcessor > 0.0)
        std::snprintf(byProcessor, sizeof byProcessor, ", by processor time %.2f",
                      run.processor / rawProcessor);
    std::printf(
        "program (bwpos 206): %.2f s, %.0f sales/s, processor %.2f s; program / %s %.2f%s "
        "(peak memory %ld kB)\n",
        run.seconds, sales / run.seconds, run.processor, raw,
        rawSeconds > 0.0 ? run.seconds / rawSeconds : 0.0, byProcessor, run.peakKilobytes);
}

// What a raw side did: its time, processor time, syncs and transactions.
struct RawRun {
    double seconds = 0.0;  // to its database closed, as the run's files are
    double processor = 0.0;
    double closeSeconds = 0.0;                        // of which its close (the last checkpoint)
    double checkSeconds = 0.0, checkProcessor = 0.0;  // of which the sales check's reads
    long syncs = 0;
    long commits = 0;
    long reads = 0, writes = 0;  // the read and write calls it made
};

// The raw tables; with `perFile` each in a database of its own but for a
// few that share one (attached: a transaction that writes several commits
// each, synced on its own). The rows are those of the run's store
// (host::AddStoreDay): its customers and products, each sale's customer,
// products and date as the day drew them (host::DrawStoreSale), a return
// one line, a sale with a service and a billing code seven, the others
// five, every tenth sale's lines still at its register; the bodies are as
// long as the run's records.
RawRun RawSqlite(const std::string& folder, const host::StoreDay& size, int32_t day, int perCommit,
                 bool synced, bool perFile, bool checkOnly = false)
{
    // Each table has as many keys as the run's data file it stands for
    // (its primary key the first); a further key is a column of the row,
    // made from its fields at the width the file's key takes, with an
    // index of its own. The bodies are as long as the file's records.
    struct Table {
        const char* name;
        const char* columns;
        int width;                      // of each further key
        std::vector<const char*> keys;  // what each further key holds
    };
    const Table tables[] = {
        // the sales header: seven keys (the date's, day and invoice, below)
        {"sale",
         "invoice TEXT PRIMARY KEY, day INT, flags INT, customer TEXT, body BLOB",
         16,
         {"customer || invoice", "invoice || customer", "substr(invoice, 6) || customer",
          "customer", "'T' || invoice"}},
        // the sales lines: two
        {"line",
         "invoice TEXT, n INT, item TEXT, qty REAL, amount REAL, body BLOB, "
         "PRIMARY KEY(invoice, n)",
         34,
         {"item || invoice || n"}},
        // the register's detail file, a plain file the run only reads
        {"reg",
         "invoice TEXT, n INT, item TEXT, qty REAL, amount REAL, body BLOB, "
         "PRIMARY KEY(invoice, n)",
         0,
         {}},
        // products: nine
        {"product",
         "code TEXT PRIMARY KEY, qty REAL, value REAL, body BLOB",
         13,
         {"substr(code, 7) || code", "substr(code, 6) || code", "substr(code, 5) || code",
          "substr(code, 4) || code", "'V' || code", "'C' || code", "'B' || code", "'L' || code"}},
        // a product's period history: one
        {"history",
         "code TEXT, year INT, sales REAL, cost REAL, body BLOB, PRIMARY KEY(code, year)",
         0,
         {}},
        // a product's activity, a record a product line: four
        {"activity",
         "product TEXT, invoice TEXT, n INT, qty REAL, amount REAL, body BLOB, "
         "PRIMARY KEY(product, invoice, n)",
         16,
         {"invoice || n || product", "'S' || invoice || product", "n || product || invoice"}},
        // customers: seven
        {"customer",
         "code TEXT PRIMARY KEY, sales REAL, count INT, body BLOB",
         14,
         {"substr(code, 7) || code", "substr(code, 6) || code", "substr(code, 5) || code",
          "'Z' || code", "'N' || code", "'T' || code"}},
        // a customer's period statistics: one
        {"custstat",
         "code TEXT, year INT, sales REAL, cost REAL, body BLOB, PRIMARY KEY(code, year)",
         0,
         {}},
        // open items (three) and their payments (four)
        {"openitem",
         "customer TEXT, invoice TEXT, amount REAL, body BLOB, PRIMARY KEY(customer, invoice)",
         14,
         {"invoice || customer", "'O' || customer || invoice"}},
        {"openpay",
         "customer TEXT, invoice TEXT, amount REAL, body BLOB, PRIMARY KEY(customer, invoice)",
         21,
         {"invoice || customer", "'O' || customer || invoice", "'P' || invoice"}},
        // an open-item invoice's numbered customer history: its header
        // (three) and its detail (two)
        {"custhist",
         "code TEXT, n INT, invoice TEXT, body BLOB, PRIMARY KEY(code, n)",
         19,
         {"invoice || code", "code || invoice"}},
        {"custhistline",
         "code TEXT, n INT, invoice TEXT, body BLOB, PRIMARY KEY(code, n)",
         22,
         {"invoice || code"}},
        // the company's counters: one
        {"counter", "name TEXT PRIMARY KEY, value INT, body BLOB", 0, {}},
        // the chart of accounts: four
        {"account",
         "number TEXT PRIMARY KEY, debit REAL, credit REAL, body BLOB",
         17,
         {"'T' || number", "'G' || number", "'R' || number"}},
        // the run's ledger lines (two) and its journal entry (three)
        {"ledger",
         "account TEXT, side TEXT, amount REAL, body BLOB, PRIMARY KEY(account, side)",
         40,
         {"side || account"}},
        {"journal",
         "code TEXT PRIMARY KEY, debit REAL, body BLOB",
         10,
         {"'J' || code", "'D' || code"}},
    };
    const auto removeDb = [](const std::string& path) {
        fs::remove(path);
        fs::remove(path + "-wal");
        fs::remove(path + "-shm");
    };
    const std::string path = folder + "/raw.sqlite";
    removeDb(path);
    for (const Table& t : tables)
        removeDb(folder + "/raw-" + std::string(t.name) + ".sqlite");
    sqlite3* db = nullptr;
    Check(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "raw database");
    const std::string mode = synced ? "journal_mode=WAL; PRAGMA synchronous=FULL;"
                                    : "journal_mode=WAL; PRAGMA synchronous=NORMAL;";
    sqlite3_exec(db, ("PRAGMA " + mode).c_str(), nullptr, nullptr, nullptr);
    // Each table in a database of its own but for those that share one:
    // this SQLite attaches at most ten databases to one, and the main
    // database holds the register's detail file (a plain file the run only
    // reads) and the counters. An open item and its payments' record share
    // one, so do the customer history's header and detail, and the chart's
    // accounts, the ledger lines and the journal entry (written once a
    // batch).
    const auto FileOf = [](const std::string& name) -> std::string {
        if (name == "reg" || name == "counter")
            return "";
        if (name == "openpay")
            return "openitem";
        if (name == "custhistline")
            return "custhist";
        if (name == "ledger" || name == "journal")
            return "account";
        return name;
    };
    std::unordered_set<std::string> attached;
    for (const Table& t : tables) {
        const std::string file = perFile ? FileOf(t.name) : "";
        const std::string schema = file.empty() ? "" : file + ".";
        std::string sql;
        if (!file.empty() && attached.insert(file).second)
            sql = "ATTACH '" + folder + "/raw-" + file + ".sqlite' AS " + file + "; PRAGMA " +
                  file + ".journal_mode=WAL; PRAGMA " + file +
                  ".synchronous=" + (synced ? "FULL;" : "NORMAL;");
        // (the further keys' columns before a primary key of several fields)
        std::string columns = t.columns;
        const std::size_t primary = columns.find(", PRIMARY KEY(");
        const std::string constraint =
            primary == std::string::npos ? std::string() : columns.substr(primary);
        columns = columns.substr(0, primary);
        const std::string width = std::to_string(t.width);
        for (std::size_t k = 0; k < t.keys.size(); ++k)
            columns += ", k" + std::to_string(k + 1) + " TEXT AS (printf('%-" + width + "." +
                       width + "s', " + t.keys[k] + ")) STORED";
        sql += "CREATE TABLE " + schema + t.name + "(" + columns + constraint;
        sql += ");";
        for (std::size_t k = 0; k < t.keys.size(); ++k)
            sql += "CREATE INDEX " + schema + t.name + "_k" + std::to_string(k + 1) + " ON " +
                   t.name + "(k" + std::to_string(k + 1) + ");";
        // the sales in the order the run posts them: by date, then invoice
        if (std::string(t.name) == "sale")
            sql += "CREATE INDEX " + schema + "sale_day ON sale(day, invoice);";
        Check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK, sql.c_str());
    }
    const int sales = size.sales, customers = std::max(1, size.customers),
              products = std::max(2, size.products);
    const auto code = [](char letter, int n) {
        char text[16];
        std::snprintf(text, sizeof text, "%c%06d", letter, n % 1000000);
        return std::string(text);
    };
    const auto fill = [&](const char* sql, int rows,
                          const std::function<void(sqlite3_stmt*, int)>& bind) {
        sqlite3_stmt* p = nullptr;
        Check(sqlite3_prepare_v2(db, sql, -1, &p, nullptr) == SQLITE_OK, sql);
        for (int i = 0; i < rows; ++i) {
            bind(p, i);
            sqlite3_step(p);
            sqlite3_reset(p);
        }
        sqlite3_finalize(p);
    };
    const std::string body(800, 'x');
    // The run writes the accounts of a batch's ledger lines as its sales
    // reach them: about 40 writes a batch of 50 sales over 18 of the
    // chart's accounts (in a transaction of fewer sales, fewer).
    constexpr int kAccounts = 26, kAccountsWritten = 18, kAccountWrites = 40;
    const auto bindBody = [&](sqlite3_stmt* p, int at, int bytes) {
        sqlite3_bind_blob(p, at, body.data(), bytes, SQLITE_STATIC);
    };
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    fill("INSERT INTO product VALUES(?1, 0, 0, ?2)", products, [&](sqlite3_stmt* p, int n) {
        sqlite3_bind_text(p, 1, code('P', n).c_str(), -1, SQLITE_TRANSIENT);
        bindBody(p, 2, 668);
    });
    fill("INSERT INTO customer VALUES(?1, 0, 0, ?2)", customers, [&](sqlite3_stmt* p, int n) {
        sqlite3_bind_text(p, 1, code('C', n).c_str(), -1, SQLITE_TRANSIENT);
        bindBody(p, 2, 795);
    });
    // each sale's customer, products and date, as the store's day drew them
    std::vector<std::string> invoices;
    std::vector<host::DrawnSale> drawn;
    for (int i = 0; i < sales; ++i) {
        char invoice[11];
        std::snprintf(invoice, sizeof invoice, "%010d", 2000000001 + i);
        invoices.emplace_back(invoice);
        drawn.push_back(host::DrawStoreSale(size, day, i));
    }
    fill("INSERT INTO sale VALUES(?1, ?2, 8, ?3, ?4)", sales, [&](sqlite3_stmt* p, int i) {
        sqlite3_bind_text(p, 1, invoices[i].c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int(p, 2, drawn[i].date);
        sqlite3_bind_text(p, 3, code('C', drawn[i].customer).c_str(), -1, SQLITE_TRANSIENT);
        bindBody(p, 4, 586);
    });
    {
        // A sale's lines as the store's day rings them: a return one, a sale
        // with a service and a billing code seven, the others five; the
        // lines of every tenth sale wait at its register. What a customer
        // owes on account is an open item with its payments' record.
        sqlite3_stmt *line = nullptr, *reg = nullptr, *open = nullptr, *pay = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO line VALUES(?1, ?2, ?3, ?4, ?5, ?6)", -1, &line,
                           nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO reg VALUES(?1, ?2, ?3, ?4, ?5, ?6)", -1, &reg, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO openitem VALUES(?1, ?2, 0, ?3)", -1, &open, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO openpay VALUES(?1, ?2, 0, ?3)", -1, &pay, nullptr);
        for (int i = 0; i < sales; ++i) {
            const int kind = i % 10, count = kind == 5 ? 1 : kind == 7 ? 7 : 5;
            sqlite3_stmt* p = kind == 9 ? reg : line;
            for (int k = 0; k < count; ++k) {
                sqlite3_bind_text(p, 1, invoices[i].c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_int(p, 2, k + 1);
                const std::string item = k < 5    ? code('P', drawn[i].products[k])
                                         : k == 5 ? std::string("INSTALL")
                                                  : std::string("FRT");
                sqlite3_bind_text(p, 3, item.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_double(p, 4, kind == 5 ? -1.0 : 1.0);
                sqlite3_bind_double(p, 5, k < 5 ? 10.0 + (i + k) % 7 : k == 5 ? 60.0 : 5.0);
                bindBody(p, 6, 182);
                sqlite3_step(p);
                sqlite3_reset(p);
            }
            if (kind == 4) {
                sqlite3_bind_text(open, 1, code('C', drawn[i].customer).c_str(), -1,
                                  SQLITE_TRANSIENT);
                sqlite3_bind_text(open, 2, invoices[i].c_str(), -1, SQLITE_STATIC);
                bindBody(open, 3, 124);
                sqlite3_step(open);
                sqlite3_reset(open);
                sqlite3_bind_text(pay, 1, code('C', drawn[i].customer).c_str(), -1,
                                  SQLITE_TRANSIENT);
                sqlite3_bind_text(pay, 2, invoices[i].c_str(), -1, SQLITE_STATIC);
                bindBody(pay, 3, 123);
                sqlite3_step(pay);
                sqlite3_reset(pay);
            }
        }
        sqlite3_finalize(line);
        sqlite3_finalize(reg);
        sqlite3_finalize(open);
        sqlite3_finalize(pay);
    }
    // The chart's accounts, the company's counters, the run's journal.
    fill("INSERT INTO account VALUES(?1, 0, 0, ?2)", kAccounts, [&](sqlite3_stmt* p, int n) {
        sqlite3_bind_text(p, 1, std::to_string(11000 + n).c_str(), -1, SQLITE_TRANSIENT);
        bindBody(p, 2, 569);
    });
    sqlite3_exec(db,
                 "INSERT INTO counter VALUES('POS', 0, zeroblob(360));"
                 "INSERT INTO journal VALUES('POS', 0, zeroblob(79))",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // The run's files are whole on the disk when it begins, their logs folded
    // in, and it opens them with nothing of them in its memory: so do these
    // (every attached database's log folded in, the connection's pages let
    // go).
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA shrink_memory;", nullptr, nullptr,
                 nullptr);

    // What the run does per sale: the sale read and its lines (copied from
    // its register first when they are there), its open items looked for
    // (an invoice on account: its open item and payments' record written
    // back, its numbered customer history header and detail added), each
    // product line's product read and written back, its history added in
    // and its activity record added, the customer read and written back
    // and its statistics added in, the company's counter written, each
    // product line's cost written back where the line was read, the sale
    // marked posted with its total cost. Per batch: the batch's ledger
    // lines, merged by account and side, its accounts written and the
    // run's journal entry.
    sqlite3_stmt *checkSales, *checkLines, *checkRegister, *checkCustomer, *checkItem, *readSale,
        *copyLines, *readLines, *readOpen, *writeOpen, *writePay, *readProduct, *writeProduct,
        *addHistory, *addActivity, *readCustomer, *writeCustomer, *addStat, *addCustomerHistory,
        *addCustomerHistoryLine, *writeCounter, *writeLineCost, *markSale, *mergeLedger,
        *writeAccount, *writeJournal;
    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&checkSales, "SELECT invoice, flags, customer, body FROM sale ORDER BY day, invoice"},
        {&checkLines, "SELECT item, qty, amount, body FROM line WHERE invoice = ?1 ORDER BY n"},
        {&checkRegister, "SELECT item, qty, amount, body FROM reg WHERE invoice = ?1 ORDER BY n"},
        {&checkCustomer, "SELECT body FROM customer WHERE code = ?1"},
        {&checkItem, "SELECT body FROM product WHERE code = ?1"},
        {&readSale,
         "SELECT invoice, flags, customer, body, day FROM sale WHERE (day, invoice) > (?2, ?1) "
         "ORDER BY day, invoice LIMIT 1"},
        {&copyLines, "INSERT OR IGNORE INTO line SELECT * FROM reg WHERE invoice = ?1"},
        {&readLines,
         "SELECT item, qty, amount, body, n, rowid FROM line WHERE invoice = ?1 ORDER BY n"},
        {&readOpen, "SELECT body FROM openitem WHERE customer = ?1 AND invoice = ?2"},
        {&writeOpen,
         "UPDATE openitem SET amount = amount + ?3, body = ?4 WHERE customer = ?1 AND invoice = "
         "?2"},
        {&writePay,
         "UPDATE openpay SET amount = amount + ?3, body = ?4 WHERE customer = ?1 AND invoice = ?2"},
        {&readProduct, "SELECT qty, value, body FROM product WHERE code = ?1"},
        {&writeProduct, "UPDATE product SET qty = qty - ?2, value = value - ?3 WHERE code = ?1"},
        {&addHistory,
         "INSERT INTO history VALUES(?1, 2026, ?2, ?3, zeroblob(227)) ON CONFLICT(code, year)"
         " DO UPDATE SET sales = sales + ?2, cost = cost + ?3"},
        {&addActivity, "INSERT INTO activity VALUES(?1, ?2, ?3, ?4, ?5, zeroblob(175))"},
        {&readCustomer, "SELECT sales, count, body FROM customer WHERE code = ?1"},
        {&writeCustomer,
         "UPDATE customer SET sales = sales + ?2, count = count + 1 WHERE code = ?1"},
        {&addStat,
         "INSERT INTO custstat VALUES(?1, 2026, ?2, ?3, zeroblob(223)) ON CONFLICT(code, year)"
         " DO UPDATE SET sales = sales + ?2, cost = cost + ?3"},
        {&addCustomerHistory, "INSERT INTO custhist VALUES(?1, ?2, ?3, zeroblob(157))"},
        {&addCustomerHistoryLine, "INSERT INTO custhistline VALUES(?1, ?2, ?3, zeroblob(125))"},
        {&writeCounter, "UPDATE counter SET value = value + 1 WHERE name = 'POS'"},
        // each product line's cost where it was read, the sale's total cost
        // with its posted mark: each record written whole, as the run does
        {&writeLineCost, "UPDATE line SET body = ?2 WHERE rowid = ?1"},
        {&markSale, "UPDATE sale SET flags = flags | 2, body = ?2 WHERE invoice = ?1"},
        {&mergeLedger,
         "INSERT INTO ledger VALUES(?1, ?2, ?3, zeroblob(84)) ON CONFLICT(account, side)"
         " DO UPDATE SET amount = amount + ?3"},
        {&writeAccount, "UPDATE account SET debit = debit + ?2 WHERE number = ?1"},
        {&writeJournal, "UPDATE journal SET debit = debit + ?1 WHERE code = 'POS'"},
    };
    for (const auto& [statement, sql] : statements)
        Check(sqlite3_prepare_v2(db, sql, -1, statement, nullptr) == SQLITE_OK, sql);
    const auto step = [](sqlite3_stmt* s) {
        sqlite3_step(s);
        sqlite3_reset(s);
    };
    double batchSales = 0.0, batchCost = 0.0;
    const auto ledger = [&] {
        for (const auto& [account, side, amount] :
             {std::tuple{"11021", "D", batchSales}, std::tuple{"4101", "C", batchSales},
              std::tuple{"5101", "D", batchCost}, std::tuple{"11071", "C", batchCost}}) {
            sqlite3_bind_text(mergeLedger, 1, account, -1, SQLITE_STATIC);
            sqlite3_bind_text(mergeLedger, 2, side, -1, SQLITE_STATIC);
            sqlite3_bind_double(mergeLedger, 3, amount);
            step(mergeLedger);
        }
        for (int k = 0; k < std::max(1, kAccountWrites * perCommit / 50); ++k) {
            sqlite3_bind_text(writeAccount, 1, std::to_string(11000 + k % kAccountsWritten).c_str(),
                              -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(writeAccount, 2, batchSales);
            step(writeAccount);
        }
        sqlite3_bind_double(writeJournal, 1, batchSales + batchCost);
        step(writeJournal);
        batchSales = batchCost = 0.0;
    };

    RawRun run;
    const long syncsBefore = benchsync::Count();
    const std::pair<long, long> callsBefore = IoCalls();
    const double began = Now();
    const double processorBegan = ProcessorSeconds();
    // The sales check: one read pass over the sales and their lines (in
    // the sales lines, else at the register), each customer and each item
    // a line names (a product, a service, a billing code) looked up once,
    // as the check looks each code up once a run.
    {
        const double checkBegan = Now(), checkProcessorBegan = ProcessorSeconds();
        std::unordered_set<std::string> customersSeen, itemsSeen;
        while (sqlite3_step(checkSales) == SQLITE_ROW) {
            const std::string invoice =
                reinterpret_cast<const char*>(sqlite3_column_text(checkSales, 0));
            const std::string customer =
                reinterpret_cast<const char*>(sqlite3_column_text(checkSales, 2));
            bool any = false;
            for (sqlite3_stmt* lines : {checkLines, checkRegister}) {
                sqlite3_bind_text(lines, 1, invoice.c_str(), -1, SQLITE_TRANSIENT);
                while (sqlite3_step(lines) == SQLITE_ROW) {
                    any = true;
                    const std::string item =
                        reinterpret_cast<const char*>(sqlite3_column_text(lines, 0));
                    if (itemsSeen.insert(item).second) {
                        sqlite3_bind_text(checkItem, 1, item.c_str(), -1, SQLITE_TRANSIENT);
                        step(checkItem);
                    }
                }
                sqlite3_reset(lines);
                if (any)
                    break;
            }
            if (customersSeen.insert(customer).second) {
                sqlite3_bind_text(checkCustomer, 1, customer.c_str(), -1, SQLITE_TRANSIENT);
                step(checkCustomer);
            }
        }
        sqlite3_reset(checkSales);
        run.checkSeconds = Now() - checkBegan;
        run.checkProcessor = ProcessorSeconds() - checkProcessorBegan;
    }
    std::string last;
    int lastDay = 0;
    int inCommit = 0;
    std::vector<std::pair<sqlite3_int64, std::string>> costedLines;
    // (with checkOnly, the sales check's reads alone)
    for (; !checkOnly;) {
        sqlite3_bind_text(readSale, 1, last.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(readSale, 2, lastDay);
        if (sqlite3_step(readSale) != SQLITE_ROW) {
            sqlite3_reset(readSale);
            break;
        }
        char invoice[11] = {}, customer[8] = {};
        std::snprintf(invoice, sizeof invoice, "%s",
                      reinterpret_cast<const char*>(sqlite3_column_text(readSale, 0)));
        std::snprintf(customer, sizeof customer, "%s",
                      reinterpret_cast<const char*>(sqlite3_column_text(readSale, 2)));
        lastDay = sqlite3_column_int(readSale, 4);
        std::string saleBody(static_cast<const char*>(sqlite3_column_blob(readSale, 3)),
                             static_cast<std::size_t>(sqlite3_column_bytes(readSale, 3)));
        sqlite3_reset(readSale);
        last = invoice;
        if (inCommit == 0)
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_text(copyLines, 1, invoice, -1, SQLITE_STATIC);
        step(copyLines);
        sqlite3_bind_text(readOpen, 1, customer, -1, SQLITE_STATIC);
        sqlite3_bind_text(readOpen, 2, invoice, -1, SQLITE_STATIC);
        step(readOpen);
        const bool onAccount = (std::atoi(invoice + 1) - 1) % 10 == 4;
        if (onAccount)
            for (sqlite3_stmt* write : {writeOpen, writePay}) {
                sqlite3_bind_text(write, 1, customer, -1, SQLITE_STATIC);
                sqlite3_bind_text(write, 2, invoice, -1, SQLITE_STATIC);
                sqlite3_bind_double(write, 3, 0.0);
                bindBody(write, 4, write == writeOpen ? 124 : 123);
                step(write);
            }
        sqlite3_bind_text(readLines, 1, invoice, -1, SQLITE_STATIC);
        double total = 0.0, cost = 0.0;
        costedLines.clear();
        while (sqlite3_step(readLines) == SQLITE_ROW) {
            char item[16] = {};
            std::snprintf(item, sizeof item, "%s",
                          reinterpret_cast<const char*>(sqlite3_column_text(readLines, 0)));
            const double qty = sqlite3_column_double(readLines, 1);
            const double amount = sqlite3_column_double(readLines, 2);
            total += amount;
            if (item[0] != 'P')
                continue;  // a service or a billing code: no stock
            cost += 4.0 * qty;
            // the line's record with its cost, written back once the sale's
            // other writes are made
            std::string lineBody(static_cast<const char*>(sqlite3_column_blob(readLines, 3)),
                                 static_cast<std::size_t>(sqlite3_column_bytes(readLines, 3)));
            const double lineCost = 4.0 * qty;
            if (lineBody.size() >= kLineCostAt + sizeof lineCost)
                std::memcpy(lineBody.data() + kLineCostAt, &lineCost, sizeof lineCost);
            costedLines.emplace_back(sqlite3_column_int64(readLines, 5), std::move(lineBody));
            sqlite3_bind_text(readProduct, 1, item, -1, SQLITE_STATIC);
            step(readProduct);
            sqlite3_bind_text(writeProduct, 1, item, -1, SQLITE_STATIC);
            sqlite3_bind_double(writeProduct, 2, qty);
            sqlite3_bind_double(writeProduct, 3, 4.0 * qty);
            step(writeProduct);
            sqlite3_bind_text(addHistory, 1, item, -1, SQLITE_STATIC);
            sqlite3_bind_double(addHistory, 2, amount);
            sqlite3_bind_double(addHistory, 3, 4.0 * qty);
            step(addHistory);
            sqlite3_bind_text(addActivity, 1, item, -1, SQLITE_STATIC);
            sqlite3_bind_text(addActivity, 2, invoice, -1, SQLITE_STATIC);
            sqlite3_bind_int(addActivity, 3, sqlite3_column_int(readLines, 4));
            sqlite3_bind_double(addActivity, 4, qty);
            sqlite3_bind_double(addActivity, 5, amount);
            step(addActivity);
        }
        sqlite3_reset(readLines);
        sqlite3_bind_text(readCustomer, 1, customer, -1, SQLITE_STATIC);
        int count = 0;
        if (sqlite3_step(readCustomer) == SQLITE_ROW)
            count = sqlite3_column_int(readCustomer, 1);
        sqlite3_reset(readCustomer);
        // an invoice on account: its numbered customer history records
        if (onAccount)
            for (sqlite3_stmt* add : {addCustomerHistory, addCustomerHistoryLine}) {
                sqlite3_bind_text(add, 1, customer, -1, SQLITE_STATIC);
                sqlite3_bind_int(add, 2, count + 1);
                sqlite3_bind_text(add, 3, invoice, -1, SQLITE_STATIC);
                step(add);
            }
        step(writeCounter);
        sqlite3_bind_text(writeCustomer, 1, customer, -1, SQLITE_STATIC);
        sqlite3_bind_double(writeCustomer, 2, total);
        step(writeCustomer);
        sqlite3_bind_text(addStat, 1, customer, -1, SQLITE_STATIC);
        sqlite3_bind_double(addStat, 2, total);
        sqlite3_bind_double(addStat, 3, cost);
        step(addStat);
        for (const auto& [row, lineBody] : costedLines) {
            sqlite3_bind_int64(writeLineCost, 1, row);
            sqlite3_bind_blob(writeLineCost, 2, lineBody.data(), int(lineBody.size()),
                              SQLITE_STATIC);
            step(writeLineCost);
        }
        if (saleBody.size() >= kTotalCostAt + sizeof cost)
            std::memcpy(saleBody.data() + kTotalCostAt, &cost, sizeof cost);
        sqlite3_bind_text(markSale, 1, invoice, -1, SQLITE_STATIC);
        sqlite3_bind_blob(markSale, 2, saleBody.data(), int(saleBody.size()), SQLITE_STATIC);
        step(markSale);
        batchSales += total;
        batchCost += cost;
        if (++inCommit == perCommit) {
            ledger();
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            ++run.commits;
            inCommit = 0;
        }
    }
    if (inCommit > 0) {
        ledger();
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        ++run.commits;
    }
    // The run's time ends with its files closed and their logs folded in;
    // so does this side's.
    const double closing = Now();
    for (const auto& [statement, sql] : statements)
        sqlite3_finalize(*statement);
    sqlite3_close(db);
    run.seconds = Now() - began;
    run.closeSeconds = Now() - closing;
    run.processor = ProcessorSeconds() - processorBegan;
    run.syncs = benchsync::Count() - syncsBefore;
    run.reads = IoCalls().first - callsBefore.first;
    run.writes = IoCalls().second - callsBefore.second;
    removeDb(path);
    for (const Table& t : tables)
        removeDb(folder + "/raw-" + std::string(t.name) + ".sqlite");
    return run;
}

// The same work in raw libpq: text parameters, prepared statements.
class RawPg {
public:
    explicit RawPg(const std::string& uri)
    {
        c_ = PQconnectdb(uri.c_str());
        Check(PQstatus(c_) == CONNECTION_OK, "raw connection");
        Exec("SET client_min_messages = warning");
    }
    ~RawPg() { PQfinish(c_); }
    void Exec(const std::string& sql)
    {
        PGresult* r = PQexec(c_, sql.c_str());
        Check(PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK,
              sql.c_str());
        PQclear(r);
    }
    void Prepare(const char* name, const char* sql)
    {
        PGresult* r = PQprepare(c_, name, sql, 0, nullptr);
        Check(PQresultStatus(r) == PGRES_COMMAND_OK, sql);
        PQclear(r);
    }
    // Runs a prepared statement; the result (caller clears).
    PGresult* Run(const char* name, const std::vector<std::string>& values)
    {
        std::vector<const char*> v;
        for (const std::string& s : values)
            v.push_back(s.c_str());
        PGresult* r = PQexecPrepared(c_, name, int(v.size()), v.data(), nullptr, nullptr, 0);
        Check(PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK, name);
        return r;
    }
    void Do(const char* name, const std::vector<std::string>& values)
    {
        PQclear(Run(name, values));
    }

private:
    PGconn* c_ = nullptr;
};

// What the raw libpq side did: its time and its round trips.
struct RawPgRun {
    double seconds = 0.0;
    long trips = 0;
};

// The run's work per sale, as a program of its own would do it: the next
// sale by date, the sale locked and read again, its lines and open items,
// its products and customer read, the products written, the product and
// customer history added to (one statement each), each line's activity
// record added, the customer and the company's counter written, each
// line's cost written and the sale marked with its total cost; an invoice
// on account also writes its open item and its
// payments back and adds its numbered customer history header and detail;
// every tenth sale first copies its five lines from its register. Each
// table has as many indexes as the run's data file has keys. The sales, their customers,
// products and dates are the filling's (host::DrawStoreSale). The ledger lines are summed
// in the transaction and written at its end, merged by account, with each account's totals, as the
// run writes its ledger once a batch, and about 40 account writes a batch of 50 sales.
RawPgRun RawPostgres(const std::string& uri, const host::StoreDay& size, int32_t day, int perCommit)
{
    RawPg pg(uri);
    pg.Exec(
        "DROP SCHEMA IF EXISTS pbench_raw CASCADE; CREATE SCHEMA pbench_raw;"
        " SET search_path = pbench_raw");
    pg.Exec(
        "CREATE TABLE sale(invoice text PRIMARY KEY, day int, customer text, flags int,"
        "  body bytea);"
        "CREATE INDEX sale_day ON sale(day, invoice);"
        "CREATE TABLE line(invoice text, n int, item text, qty float8, amount float8,"
        "  body bytea, PRIMARY KEY(invoice, n));"
        "CREATE TABLE register(invoice text, n int, item text, qty float8, amount float8,"
        "  body bytea, PRIMARY KEY(invoice, n));"
        "CREATE TABLE openitem(customer text, invoice text, status text, body bytea,"
        "  PRIMARY KEY(customer, invoice));"
        "CREATE TABLE product(code text PRIMARY KEY, qty float8, value float8, body bytea);"
        "CREATE TABLE customer(code text PRIMARY KEY, balance float8, body bytea);"
        "CREATE TABLE account(number text PRIMARY KEY, debit float8, credit float8, body bytea);"
        "CREATE TABLE ledger(account text, side text, amount float8, body bytea,"
        "  PRIMARY KEY(account, side));"
        "CREATE TABLE history(code text, year int, sales float8, cost float8, body bytea,"
        "  PRIMARY KEY(code, year));"
        "CREATE TABLE custhistory(code text, year int, sales float8, cost float8, body bytea,"
        "  PRIMARY KEY(code, year));"
        "CREATE TABLE activity(product text, invoice text, n int, qty float8, amount float8,"
        "  body bytea, PRIMARY KEY(product, invoice, n));"
        "CREATE TABLE openpay(customer text, invoice text, amount float8, body bytea,"
        "  PRIMARY KEY(customer, invoice));"
        "CREATE TABLE custinvoice(code text, n int, invoice text, body bytea, PRIMARY KEY(code, "
        "n));"
        "CREATE TABLE custinvoiceline(code text, n int, invoice text, body bytea,"
        "  PRIMARY KEY(code, n));"
        "CREATE TABLE counter(name text PRIMARY KEY, value int, body bytea);");
    // As many indexes on each table as the run's data file has keys.
    pg.Exec(
        "CREATE INDEX ON sale((customer || invoice)); CREATE INDEX ON sale((invoice || customer));"
        "CREATE INDEX ON sale(customer); CREATE INDEX ON sale(('D' || invoice));"
        "CREATE INDEX ON sale(('T' || invoice));"
        "CREATE INDEX ON line((item || invoice || n));"
        "CREATE INDEX ON openitem((invoice || customer)); CREATE INDEX ON openitem(status);"
        "CREATE INDEX ON openpay((invoice || customer)); CREATE INDEX ON openpay(('O' || "
        "customer)); CREATE INDEX ON openpay(('P' || invoice));"
        "CREATE INDEX ON activity((invoice || n || product));"
        "CREATE INDEX ON activity(('S' || invoice || product));"
        "CREATE INDEX ON activity((n || product || invoice));"
        "CREATE INDEX ON custinvoice((invoice || code)); CREATE INDEX ON custinvoice((code || "
        "invoice));"
        "CREATE INDEX ON custinvoiceline((invoice || code));"
        "CREATE INDEX ON account(('T' || number)); CREATE INDEX ON account(('G' || number));"
        "CREATE INDEX ON account(('R' || number)); CREATE INDEX ON ledger((side || account))");
    for (const char* letter : {"A", "B", "C", "D", "E", "F", "G", "H"}) {
        const std::string l = letter;
        pg.Exec("CREATE INDEX ON product(('" + l + "' || code))");
        if (l < "G")
            pg.Exec("CREATE INDEX ON customer(('" + l + "' || code))");
    }
    const int sales = size.sales, customers = std::max(1, size.customers),
              products = std::max(2, size.products);
    const auto code = [](char kind, int n) {
        char text[16];
        std::snprintf(text, sizeof text, "%c%06d", kind, n % 1000000);
        return std::string(text);
    };
    pg.Exec("BEGIN");
    pg.Prepare("put", "INSERT INTO sale VALUES($1, $2, $3, 8, decode(repeat('78', 586), 'hex'))");
    pg.Prepare("putline",
               "INSERT INTO line VALUES($1, $2, $3, 1, $4, decode(repeat('79', 182), 'hex'))");
    pg.Prepare("putregister",
               "INSERT INTO register VALUES($1, $2, $3, 1, $4, decode(repeat('79', 182), 'hex'))");
    for (int i = 0; i < sales; ++i) {
        char invoice[11];
        std::snprintf(invoice, sizeof invoice, "%010d", 2000000001 + i);
        const host::DrawnSale drawn = host::DrawStoreSale(size, day, i);
        pg.Do("put", {invoice, std::to_string(drawn.date), code('C', drawn.customer)});
        for (int k = 0; k < 5; ++k)
            pg.Do(i % 10 == 9 ? "putregister" : "putline",
                  {invoice, std::to_string(k + 1), code('P', drawn.products[k]),
                   std::to_string(10.0 + (i + k) % 7)});
    }
    pg.Exec(
        "INSERT INTO product SELECT 'P' || lpad(n::text, 6, '0'), 0, 0,"
        " decode(repeat('70', 668), 'hex') FROM generate_series(0, " +
        std::to_string(products - 1) +
        ") n;"
        "INSERT INTO customer SELECT 'C' || lpad(n::text, 6, '0'), 0,"
        " decode(repeat('63', 795), 'hex') FROM generate_series(0, " +
        std::to_string(customers - 1) +
        ") n;"
        "INSERT INTO account SELECT n, 0, 0, decode(repeat('61', 569), 'hex') FROM"
        " unnest(ARRAY['11021', '4101', '5101', '11071']) n;"
        "INSERT INTO account SELECT (11000 + n)::text, 0, 0, decode(repeat('61', 569), 'hex')"
        " FROM generate_series(0, 17) n;"
        "INSERT INTO counter VALUES('POS', 0, decode(repeat('00', 360), 'hex'))");
    // What a customer owes on account: an open item and its payments.
    pg.Prepare("putopen",
               "INSERT INTO openitem VALUES($1, $2, 'O', decode(repeat('6f', 124), 'hex'))");
    pg.Prepare("putpay", "INSERT INTO openpay VALUES($1, $2, 0, decode(repeat('70', 123), 'hex'))");
    for (int i = 4; i < sales; i += 10) {
        char invoice[11];
        std::snprintf(invoice, sizeof invoice, "%010d", 2000000001 + i);
        const int customer = host::DrawStoreSale(size, day, i).customer;
        pg.Do("putopen", {code('C', customer), invoice});
        pg.Do("putpay", {code('C', customer), invoice});
    }
    pg.Exec("COMMIT");

    pg.Prepare("readsale",
               "SELECT invoice, customer, flags, day FROM sale WHERE (day, invoice) > ($2, $1)"
               " ORDER BY day, invoice LIMIT 1");
    pg.Prepare("locksale", "SELECT flags, body FROM sale WHERE invoice = $1 FOR UPDATE");
    pg.Prepare("readregister",
               "SELECT n, item, amount FROM register WHERE invoice = $1 ORDER BY n");
    pg.Prepare("readlines",
               "SELECT item, qty, amount, body, n FROM line WHERE invoice = $1 ORDER BY n");
    pg.Prepare("readopen",
               "SELECT body FROM openitem WHERE customer = $1 AND invoice = $2 AND status = 'O'");
    pg.Prepare("readproduct", "SELECT qty, value, body FROM product WHERE code = $1");
    pg.Prepare("readcustomer", "SELECT balance, body FROM customer WHERE code = $1");
    pg.Prepare("writeproduct",
               "UPDATE product SET qty = qty - $2, value = value - $3 WHERE code = $1");
    pg.Prepare("addhistory",
               "INSERT INTO history VALUES($1, 2026, $2, $3, decode(repeat('00', 227), 'hex'))"
               " ON CONFLICT(code, year) DO UPDATE SET sales = history.sales + $2,"
               " cost = history.cost + $3");
    pg.Prepare("addcusthistory",
               "INSERT INTO custhistory VALUES($1, 2026, $2, $3, decode(repeat('00', 227), 'hex'))"
               " ON CONFLICT(code, year) DO UPDATE SET sales = custhistory.sales + $2,"
               " cost = custhistory.cost + $3");
    pg.Prepare("writecustomer", "UPDATE customer SET balance = balance + 0 WHERE code = $1");
    // each product line's cost, the sale's total cost with its posted mark
    const std::string lineCostAt = std::to_string(kLineCostAt + 1),
                      totalCostAt = std::to_string(kTotalCostAt + 1);
    pg.Prepare("writelinecost",
               ("UPDATE line SET body = overlay(body placing float8send($3::float8) from " +
                lineCostAt + ") WHERE invoice = $1 AND n = $2")
                   .c_str());
    pg.Prepare("marksale", ("UPDATE sale SET flags = flags | 2, body = overlay(body placing "
                            "float8send($2::float8) from " +
                            totalCostAt + ") WHERE invoice = $1")
                               .c_str());
    pg.Prepare("mergeledger",
               "INSERT INTO ledger VALUES($1, $2, $3, decode(repeat('00', 84), 'hex'))"
               " ON CONFLICT(account, side) DO UPDATE SET amount = ledger.amount + $3");
    pg.Prepare("writeaccount",
               "UPDATE account SET debit = debit + $2, credit = credit + $3 WHERE number = $1");
    pg.Prepare("writeopen", "UPDATE openitem SET body = body WHERE customer = $1 AND invoice = $2");
    pg.Prepare("writepay",
               "UPDATE openpay SET amount = amount + 0 WHERE customer = $1 AND invoice = $2");
    pg.Prepare("addactivity",
               "INSERT INTO activity VALUES($1, $2, $3, $4, $5, decode(repeat('00', 175), 'hex'))");
    pg.Prepare("addcustinvoice",
               "INSERT INTO custinvoice VALUES($1, (SELECT count(*) FROM custinvoice WHERE code ="
               " $1) + 1, $2, decode(repeat('00', 157), 'hex'))");
    pg.Prepare("addcustinvoiceline",
               "INSERT INTO custinvoiceline VALUES($1, (SELECT count(*) FROM custinvoiceline"
               " WHERE code = $1) + 1, $2, decode(repeat('00', 125), 'hex'))");
    pg.Prepare("writecounter", "UPDATE counter SET value = value + 1 WHERE name = 'POS'");
    pg.Prepare("begin", "BEGIN");
    pg.Prepare("commit", "COMMIT");

    // The transaction's ledger lines by account and side.
    const char* const accounts[][2] = {
        {"11021", "D"}, {"4101", "C"}, {"5101", "D"}, {"11071", "C"}};
    double ledger[4] = {};
    const auto commit = [&] {
        for (int a = 0; a < 4; ++a) {
            const char* side = accounts[a][1];
            pg.Do("mergeledger", {accounts[a][0], side, std::to_string(ledger[a])});
            pg.Do("writeaccount", {accounts[a][0], std::to_string(side[0] == 'D' ? ledger[a] : 0.0),
                                   std::to_string(side[0] == 'C' ? ledger[a] : 0.0)});
            ledger[a] = 0.0;
        }
        // the rest of a batch's account writes (about 40 a batch of 50 sales
        // in all, fewer in a smaller one)
        for (int k = 0; k < 36 * perCommit / 50; ++k)
            pg.Do("writeaccount", {std::to_string(11000 + k % 18), "0", "0"});
        pg.Do("commit", {});
    };
    const long tripsBefore = gRoundTrips;
    const double began = Now();
    std::string last, lastDay = "0";
    int inCommit = 0;
    for (;;) {
        PGresult* sale = pg.Run("readsale", {last, lastDay});
        if (PQntuples(sale) == 0) {
            PQclear(sale);
            break;
        }
        const std::string invoice = PQgetvalue(sale, 0, 0);
        const std::string customer = PQgetvalue(sale, 0, 1);
        lastDay = PQgetvalue(sale, 0, 3);
        PQclear(sale);
        last = invoice;
        if (inCommit == 0)
            pg.Do("begin", {});
        pg.Do("locksale", {invoice});
        if (std::atoi(invoice.c_str() + 7) % 10 == 0) {
            // the register's lines into the sales lines
            PGresult* kept = pg.Run("readregister", {invoice});
            for (int k = 0; k < PQntuples(kept); ++k)
                pg.Do("putline", {invoice, PQgetvalue(kept, k, 0), PQgetvalue(kept, k, 1),
                                  PQgetvalue(kept, k, 2)});
            PQclear(kept);
        }
        PGresult* lines = pg.Run("readlines", {invoice});
        pg.Do("readopen", {customer, invoice});
        const bool onAccount = (std::atoi(invoice.c_str() + 1) - 1) % 10 == 4;
        if (onAccount) {
            pg.Do("writeopen", {customer, invoice});
            pg.Do("writepay", {customer, invoice});
        }
        double total = 0.0, cost = 0.0;
        for (int k = 0; k < PQntuples(lines); ++k)
            pg.Do("readproduct", {PQgetvalue(lines, k, 0)});
        pg.Do("readcustomer", {customer});
        for (int k = 0; k < PQntuples(lines); ++k) {
            const double qty = std::atof(PQgetvalue(lines, k, 1));
            pg.Do("writeproduct",
                  {PQgetvalue(lines, k, 0), std::to_string(qty), std::to_string(4.0 * qty)});
        }
        for (int k = 0; k < PQntuples(lines); ++k) {
            const double qty = std::atof(PQgetvalue(lines, k, 1));
            const double amount = std::atof(PQgetvalue(lines, k, 2));
            pg.Do("addhistory",
                  {PQgetvalue(lines, k, 0), std::to_string(amount), std::to_string(4.0 * qty)});
            pg.Do("addactivity", {PQgetvalue(lines, k, 0), invoice, std::to_string(k + 1),
                                  std::to_string(qty), std::to_string(amount)});
            total += amount;
            cost += 4.0 * qty;
        }
        pg.Do("addcusthistory", {customer, std::to_string(total), std::to_string(cost)});
        pg.Do("writecustomer", {customer});
        if (onAccount) {
            pg.Do("addcustinvoice", {customer, invoice});
            pg.Do("addcustinvoiceline", {customer, invoice});
        }
        pg.Do("writecounter", {});
        for (int k = 0; k < PQntuples(lines); ++k) {
            const double qty = std::atof(PQgetvalue(lines, k, 1));
            pg.Do("writelinecost", {invoice, PQgetvalue(lines, k, 4), std::to_string(4.0 * qty)});
        }
        PQclear(lines);
        pg.Do("marksale", {invoice, std::to_string(cost)});
        ledger[0] += total;
        ledger[1] += total;
        ledger[2] += cost;
        ledger[3] += cost;
        if (++inCommit == perCommit) {
            commit();
            inCommit = 0;
        }
    }
    if (inCommit > 0)
        commit();
    RawPgRun run;
    run.seconds = Now() - began;
    run.trips = gRoundTrips - tripsBefore;
    pg.Exec("DROP SCHEMA pbench_raw CASCADE");
    return run;
}

}  // namespace

// Both days, each measured by a run of this bench of its own (a process
// whose posting screen has run once): their lines as they come, then the
// program's line of each side by side.
int BothDays(int argc, char** argv, const std::vector<const char*>& days)
{
    std::vector<std::string> summary;
    for (const char* day : days) {
        std::vector<std::string> args(argv, argv + argc);
        args.insert(args.end(), {"--day", day});
        // a folder given: each day's in a folder of its own within it
        const BenchArgs parsed = ParseBenchArgs(argc, argv);
        if (parsed.positional.size() > 1)
            for (std::string& a : args)
                if (a == parsed.positional[1]) {
                    a += std::string("/") + day;
                    break;
                }
        std::vector<char*> argvChild;
        for (std::string& a : args)
            argvChild.push_back(a.data());
        argvChild.push_back(nullptr);
        int ends[2];
        Check(pipe(ends) == 0, "no pipe for a day's run");
        std::fflush(stdout);
        const pid_t child = fork();
        Check(child >= 0, "a day's run cannot be started");
        if (child == 0) {
            dup2(ends[1], STDOUT_FILENO);
            close(ends[0]);
            close(ends[1]);
            execv("/proc/self/exe", argvChild.data());
            _exit(127);
        }
        close(ends[1]);
        std::string pending, program;
        char chunk[4096];
        for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) > 0;) {
            std::fwrite(chunk, 1, static_cast<std::size_t>(n), stdout);
            std::fflush(stdout);
            pending.append(chunk, static_cast<std::size_t>(n));
            for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                if (line.rfind("program (bwpos 206): ", 0) == 0 &&
                    line.find("program / raw") != std::string::npos)
                    program = line.substr(std::strlen("program (bwpos 206): "));
            }
        }
        close(ends[0]);
        int status = 0;
        waitpid(child, &status, 0);
        Check(WIFEXITED(status) && WEXITSTATUS(status) == 0, "a day's run failed");
        summary.push_back(std::string(std::strcmp(day, "store-skewed") == 0 ? "a store's day"
                                      : std::strcmp(day, "store-even") == 0
                                          ? "a store's day, products drawn evenly"
                                          : "the ordered day") +
                          ": " + program);
    }
    std::printf("\nthe program against the raw side, each day:\n");
    for (const std::string& line : summary)
        std::printf("  %s\n", line.c_str());
    return 0;
}

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it comes, also into a file
    const BenchArgs parsed = ParseBenchArgs(argc, argv);
    const std::vector<std::string>& args = parsed.positional;
    const std::string& server = parsed.server;
    const int sales = args.size() > 0 ? std::atoi(args[0].c_str()) : 10000;
    Check(sales > 0, "the number of sales must be above 0");
    Check(parsed.day.empty() || parsed.day == "ordered" || parsed.day == "store" ||
              parsed.day == "store-skewed" || parsed.day == "store-even",
          "--day is ordered, store, store-skewed or store-even");
    if (parsed.day.empty())
        return BothDays(argc, argv, {"ordered", "store-skewed", "store-even"});
    if (parsed.day == "store")
        return BothDays(argc, argv, {"store-skewed", "store-even"});
    const std::string folder = args.size() > 1 ? args[1]
                                               : fs::temp_directory_path().string() +
                                                     "/posting-bench-" + std::to_string(getpid());
    fs::remove_all(folder);
    // A program folder of its own: the company goes into its company list.
    const fs::path built = ProgramFolder();
    const std::string program = folder + "/program";
    fs::create_directories(program);
    for (const auto& entry : fs::directory_iterator(built)) {
        const std::string name = entry.path().filename().string();
        if (name == "bwpos" || name.find(".so") != std::string::npos)
            fs::copy(entry.path(), program + "/" + name);
    }
    for (const char* base : {"RAZAVUR", "ROVAZERI"})
        fs::copy(built / base, program + "/" + base, fs::copy_options::recursive);
    fs::remove(program + "/RAZAVUR/BPOSCID.DB");
    const std::string bwpos = program + "/bwpos";

    // Two companies of the same store, made as a store's is (create-company,
    // then the registers' sales through the sale writer): one posted by the
    // program, the other in this process. A company of files is copied,
    // unposted, for each run of the program; a company on the server is
    // made twice.
    const std::string data = folder + "/company", programData = folder + "/company-program",
                      unposted = folder + "/company-unposted";
    const int32_t day = FxToday();
    host::StoreDay size{sales, std::min(20000, 2 * sales), std::min(10000, sales)};
    if (parsed.products > 0)
        size.products = static_cast<int>(parsed.products);
    if (parsed.day == "store-skewed") {
        size.draw = host::DayDraw::Store;
        std::printf(
            "a store's day: each sale's customer drawn at random, its products by a skewed "
            "draw (a few sell most), the sales dated over %d days\n",
            host::kStoreDays);
    } else if (parsed.day == "store-even") {
        size.draw = host::DayDraw::StoreEven;
        std::printf(
            "a store's day, products drawn evenly: each sale's customer drawn at random, its "
            "products drawn evenly over the %d products, the sales dated over %d days\n",
            size.products, host::kStoreDays);
    } else {
        std::printf(
            "the ordered day: sale j over customer j %% %d and products (5j + k) %% %d, all "
            "dated today\n",
            size.customers, size.products);
    }
    std::string error;
    const double seeding = Now();
    const auto make = [&](const std::string& company, const char* schema) {
        std::vector<std::string> options;
        if (!server.empty())
            options = {"--server", server, "--schema", schema};
        Check(host::MakeStoreCompany(bwpos, company, day, size, error, options), error.c_str());
    };
    if (!server.empty()) {
        RawPg(server).Exec("DROP SCHEMA IF EXISTS pbench CASCADE");
        RawPg(server).Exec("DROP SCHEMA IF EXISTS pbench_program CASCADE");
        make(data, "pbench");
        make(programData, "pbench_program");
    } else {
        make(data, "");
        // copied as a company is (its logs brought into its files first),
        // not as a folder caught in the middle of its writer's work: each
        // copy opens as the store's files do after the registers closed
        Check(RecmanClearStaleMarkers(data.c_str()) >= 0, "the company's logs cannot be settled");
        fs::copy(data, unposted, fs::copy_options::recursive);
    }
    std::printf("stored %d sales of mixed kinds over %d customers and %d products in %.2f s\n",
                sales, size.customers, size.products, Now() - seeding);

    // The program's own run, from its start to its exit: on a server here
    // (its round trips counted in it as in this process), on files in pairs
    // with the raw side at the end.
    fs::create_directories(folder + "/work");
    const auto runProgram = [&] {
        const host::ProgramRun run = host::PostWithProgram(bwpos, programData, folder + "/work");
        if (run.status != 0 || run.output.find("Sales posted:") == std::string::npos)
            std::fputs(run.output.c_str(), stderr);
        Check(run.status == 0, "the program's run failed");
        return run;
    };
    host::ProgramRun programRun;
    long programTrips = -1;
    if (!server.empty()) {
        const std::string tripsFile = folder + "/work/trips";
        setenv("LD_PRELOAD", BENCH_PQ_TRIPS_LIB, 1);
        setenv("BENCH_PQ_TRIPS", tripsFile.c_str(), 1);
        programRun = runProgram();
        unsetenv("LD_PRELOAD");
        unsetenv("BENCH_PQ_TRIPS");
        if (std::FILE* in = std::fopen(tripsFile.c_str(), "r")) {
            for (long n = 0; std::fscanf(in, "%ld", &n) == 1;)
                programTrips = std::max(programTrips, n);
            std::fclose(in);
        }
    }

    // Both sides read what they read from the system's cache, not the disk:
    // raw SQLite's files have just been written; the company's are read
    // through once. Raw SQLite's read pass over the sales is timed just
    // before the run and again after it (with the other raw sides), and
    // compared with the sales check by the two together, so that a change
    // in the machine's load between the two sides does not fall on one.
    RawRun checkBefore;
    if (server.empty()) {
        ReadThrough(data);
        checkBefore = RawSqlite(folder, size, day, 50, true, true, true);
    }
    const long before = PeakKilobytes();
    const long inUse = StatusKilobytes("VmRSS");
    const bool runPeak = ResetPeak();

    Check(ShowPosPostScreen != nullptr, "the posting is not in this build");
    // The run's transcript is read as the run writes it: the posting pass is
    // timed from its window's opening to its closing.
    int ends[2];
    Check(pipe(ends) == 0, "no pipe for the transcript");
    Check(FxTranscriptStream(ends[1]) == 0, "the transcript cannot be streamed");
    struct Mark {
        double at, processor;
        long trips;        // round trips to the server so far
        std::string line;  // "progress open NAME ..." or "progress close NAME"
    };
    std::vector<Mark> marks;
    std::string transcript;
    // The run's processor time is the process's less the bench's own
    // threads' (this reader, the watch of the company's size).
    const long long companyBefore = server.empty() ? FolderBytes(data) : 0;
    std::optional<FolderPeak> peak;
    if (server.empty())
        peak.emplace(data);
    std::atomic<double> readerProcessor{0.0};
    const auto runProcessor = [&] {
        return ProcessorSeconds() - readerProcessor.load() - (peak ? peak->Processor() : 0.0);
    };
    std::thread reader([&] {
        std::string pending;
        char chunk[65536];
        for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) > 0;) {
            const double at = Now();
            readerProcessor = ThreadSeconds();
            pending.append(chunk, static_cast<std::size_t>(n));
            for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                if (line.rfind("progress open ", 0) == 0 || line.rfind("progress close ", 0) == 0)
                    marks.push_back({at, runProcessor(), gRoundTrips.load(), line});
                if (line.rfind("note ", 0) == 0 || line.rfind("message ", 0) == 0)
                    transcript += line + "\n";
            }
        }
    });
    FxScriptLoad("key F10\nanswer Continue\n");
    const long syncsBefore = benchsync::Count();
    const std::pair<long, long> callsBefore = IoCalls();
    const long endedBefore = gEnded;
    const long tripsBefore = gRoundTrips;
    const double began = Now();
    const double processorBegan = runProcessor();
    host::PostInProcess(program, data);
    const double ended = Now();
    const double postingProcessor = runProcessor() - processorBegan;
    const long long companyPeak = peak ? peak->Stop() : 0;
    const long long companyAfter = server.empty() ? FolderBytes(data) : 0;
    const double posting = ended - began;
    const long syncs = benchsync::Count() - syncsBefore;
    const std::pair<long, long> calls = {IoCalls().first - callsBefore.first,
                                         IoCalls().second - callsBefore.second};
    const long commits = gEnded - endedBefore;
    const long trips = gRoundTrips - tripsBefore;
    FxTranscriptStream(-1);
    close(ends[1]);
    reader.join();
    close(ends[0]);
    // The run's window shows the count of the sales, then the pass, then the
    // closing of its files: the pass is its longest showing.
    const std::string passWindow = "RSPostingTrnHdrs";
    double passBegan = 0.0, passEnded = 0.0, passProcessor = 0.0;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (marks[i].line.rfind("progress open " + passWindow + " ", 0) != 0)
            continue;
        for (std::size_t j = i + 1; j < marks.size(); ++j)
            if (marks[j].line == "progress close " + passWindow) {
                if (marks[j].at - marks[i].at > passEnded - passBegan) {
                    passBegan = marks[i].at;
                    passEnded = marks[j].at;
                    passProcessor = marks[j].processor - marks[i].processor;
                }
                break;
            }
    }
    // The checks before the pass, the sales check last: each window from
    // its opening to its closing, with its count.
    double checkSeconds = 0.0, checkProcessor = 0.0;  // the last: the sales check
    std::string checks;
    const std::string checkOpen = "progress open RSVerifyingPosted ";
    for (std::size_t i = 0; i < marks.size() && marks[i].at < passBegan; ++i) {
        if (marks[i].line.rfind(checkOpen, 0) != 0)
            continue;
        for (std::size_t j = i + 1; j < marks.size(); ++j)
            if (marks[j].line == "progress close RSVerifyingPosted") {
                const double seconds = marks[j].at - marks[i].at;
                const double processor = marks[j].processor - marks[i].processor;
                checkSeconds = seconds;
                checkProcessor = processor;
                char text[128];
                std::snprintf(text, sizeof text, "%s%.2f s (processor %.2f s) over %s",
                              checks.empty() ? "" : ", ", seconds, processor,
                              marks[i].line.substr(checkOpen.size()).c_str());
                checks += text;
                break;
            }
    }
    // After the pass: its files closed (each folding its commits in), then
    // the register purge's window.
    double purgeBegan = 0.0, purgeEnded = 0.0;
    for (const Mark& m : marks) {
        if (m.at < passEnded)
            continue;
        if (purgeBegan == 0.0 && m.line.rfind("progress open RSPurgingRegister ", 0) == 0)
            purgeBegan = m.at;
        else if (purgeBegan > 0.0 && m.line == "progress close RSPurgingRegister") {
            purgeEnded = m.at;
            break;
        }
    }
    if (transcript.find("Sales posted:") == std::string::npos)
        std::fputs(transcript.c_str(), stderr);
    const auto note = transcript.find("Sales posted:");
    std::printf("whole run (command 206): %.2f s, %.0f sales/s, processor %.2f s (%s)\n", posting,
                sales / posting, postingProcessor,
                note == std::string::npos
                    ? "no summary"
                    : transcript.substr(note, transcript.find('"', note) - note).c_str());
    const double pass = passEnded - passBegan;
    std::printf(
        "posting pass: %.2f s, %.0f sales/s, processor %.2f s; whole run / pass %.2f"
        " (before the pass %.2f s, after it %.2f s)\n",
        pass, pass > 0.0 ? sales / pass : 0.0, passProcessor, pass > 0.0 ? posting / pass : 0.0,
        passBegan > 0.0 ? passBegan - began : 0.0, passEnded > 0.0 ? ended - passEnded : 0.0);
    if (!checks.empty())
        std::printf("the checks before the pass, the sales check last: %s\n", checks.c_str());
    if (purgeEnded > 0.0)
        std::printf(
            "after the pass: its files closed %.3f s, the register purge %.3f s, the rest %.3f s\n",
            purgeBegan - passEnded, purgeEnded - purgeBegan, ended - purgeEnded);
    std::printf("syncs: %ld in the run, %ld transactions ended, %.2f syncs per transaction\n",
                syncs, commits, commits > 0 ? double(syncs) / double(commits) : 0.0);
    if (calls.first >= 0)
        std::printf("read and write calls a sale in the run: %.1f reads, %.1f writes\n",
                    double(calls.first) / sales, double(calls.second) / sales);
    if (server.empty())
        std::printf(
            "disk: the company took %.1f MB before the run, %.1f MB after it, at most %.1f MB"
            " while it ran (%.1f MB beyond its size after the run)\n",
            double(companyBefore) / 1e6, double(companyAfter) / 1e6, double(companyPeak) / 1e6,
            double(companyPeak - companyAfter) / 1e6);
    std::printf("peak memory: %ld kB before the run, %ld kB after\n", before, PeakKilobytes());
    if (runPeak && inUse > 0)
        std::printf(
            "memory of the run: %ld kB in use at its start, peak %ld kB, %ld kB in use"
            " at its end\n",
            inUse, StatusKilobytes("VmHWM"), StatusKilobytes("VmRSS"));

    struct Way {
        const char* name;
        int perCommit;
        bool synced;
        bool perFile;
        bool small;  // only up to kMostSalesOneByOne sales
    } ways[] = {
        {"one transaction per sale, not synced", 1, false, false, true},
        {"one transaction per sale, synced", 1, true, false, true},
        {"one transaction per 50 sales, not synced", 50, false, false, false},
        {"one transaction per 50 sales, synced, one database", 50, true, false, false},
        {"one transaction per 50 sales, synced, one database per data file", 50, true, true, false},
    };
    if (!server.empty()) {
        std::printf("round trips to the server: %ld in the run, %.1f per sale\n", trips,
                    double(trips) / sales);
        // By phase, from the windows' marks (taken as the transcript is
        // read, a moment after they were written: a phase may take a
        // round trip or two of the next): each check's window, the count
        // between the checks and the sales check (the last check), the
        // sales check, the pass's own count before its window, the pass.
        {
            struct Window {
                std::string name;
                long open, close;
                double at;
            };
            std::vector<Window> windows;
            for (std::size_t i = 0; i < marks.size(); ++i) {
                const std::string open = "progress open ";
                if (marks[i].line.rfind(open, 0) != 0)
                    continue;
                const std::string name = marks[i].line.substr(
                    open.size(), marks[i].line.find(' ', open.size()) - open.size());
                for (std::size_t j = i + 1; j < marks.size(); ++j)
                    if (marks[j].line == "progress close " + name) {
                        windows.push_back({name, marks[i].trips, marks[j].trips, marks[i].at});
                        break;
                    }
            }
            // The pass is the window timed above (its longest showing); the
            // window of the same name before it, the pass's count; the last
            // check before those, the sales check, and the one before it the
            // count of its sales.
            std::size_t pass = windows.size();
            for (std::size_t i = 0; i < windows.size() && pass == windows.size(); ++i)
                if (windows[i].name == passWindow && windows[i].at == passBegan)
                    pass = i;
            std::size_t salesCheck = windows.size();
            for (std::size_t i = 0; i < pass; ++i)
                if (windows[i].name == "RSVerifyingPosted")
                    salesCheck = i;
            std::string phases;
            const auto add = [&](const std::string& what, long n) {
                char text[160];
                std::snprintf(text, sizeof text, "%s%s %.2f", phases.empty() ? "" : ", ",
                              what.c_str(), double(n) / sales);
                phases += text;
            };
            long at = tripsBefore;
            for (std::size_t i = 0; i < windows.size() && i <= pass; ++i) {
                const std::string what =
                    i == pass                       ? "the pass"
                    : i == salesCheck               ? "the sales check"
                    : i + 1 == salesCheck           ? "the count"
                    : windows[i].name == passWindow ? "the pass's count"
                    : i == 0                        ? "the journal check"
                             : "check " + std::to_string(i + 1) + " (" + windows[i].name + ")";
                if (windows[i].open - at > 0)
                    add("before " + what, windows[i].open - at);
                add(what, windows[i].close - windows[i].open);
                at = windows[i].close;
            }
            add("after", tripsBefore + trips - at);
            add("whole run", trips);
            std::printf("round trips a sale: %s\n", phases.c_str());
        }
        RawPgRun batched;
        for (const int perCommit : {1, 50}) {
            if (perCommit == 1 && sales > kMostSalesOneByOne)
                continue;  // as on files
            const RawPgRun raw = RawPostgres(server, size, day, perCommit);
            if (perCommit == 50)
                batched = raw;
            std::printf(
                "raw libpq, one transaction per %d sale%s: %.2f s, %.0f sales/s, %.1f round "
                "trips per sale; posting / raw %.2f\n",
                perCommit, perCommit == 1 ? "" : "s", raw.seconds, sales / raw.seconds,
                double(raw.trips) / sales, posting / raw.seconds);
        }
        PrintProgramRun(programRun, sales, batched.seconds, 0.0, "raw libpq per 50 sales");
        if (programTrips >= 0)
            std::printf("program (bwpos 206): %ld round trips to the server, %.1f per sale\n",
                        programTrips, double(programTrips) / sales);
        std::printf("peak memory at the end: %ld kB\n", PeakKilobytes());
        RawPg(server).Exec("DROP SCHEMA IF EXISTS pbench CASCADE");
        RawPg(server).Exec("DROP SCHEMA IF EXISTS pbench_program CASCADE");
        if (args.size() < 2)
            fs::remove_all(folder);
        return 0;
    }
    const auto printRaw = [&](const Way& way, const RawRun& raw) {
        std::printf(
            "raw SQLite, %s: %.2f s (its close %.3f s), %.0f sales/s, processor %.2f s, %.2f "
            "syncs per transaction, %.1f reads and %.1f writes a sale; posting / raw %.2f, by "
            "processor time %.2f\n",
            way.name, raw.seconds, raw.closeSeconds, sales / raw.seconds, raw.processor,
            raw.commits > 0 ? double(raw.syncs) / double(raw.commits) : 0.0,
            double(raw.reads) / sales, double(raw.writes) / sales, posting / raw.seconds,
            raw.processor > 0.0 ? postingProcessor / raw.processor : 0.0);
    };
    for (const Way& way : ways) {
        if ((way.small && sales > kMostSalesOneByOne) || way.perFile)
            continue;
        printRaw(way, RawSqlite(folder, size, day, way.perCommit, way.synced, way.perFile));
    }
    // The program and raw SQLite in one database per data file, in pairs.
    struct Pair {
        host::ProgramRun program;
        RawRun raw;
    };
    std::vector<Pair> pairs(kPairs);
    for (int i = 0; i < kPairs; ++i) {
        fs::remove_all(programData);
        fs::copy(unposted, programData, fs::copy_options::recursive);
        const Way& way = ways[std::size(ways) - 1];
        // each side starts on a settled disk: what the copy or the side
        // before wrote is on it, not written back under the next one
        const auto raw = [&] {
            ::sync();
            pairs[i].raw = RawSqlite(folder, size, day, way.perCommit, way.synced, way.perFile);
        };
        if (i % 2 == 1)
            raw();
        ::sync();
        pairs[i].program = runProgram();
        if (i % 2 == 0)
            raw();
    }
    const auto sorted = [&](const std::function<double(const Pair&)>& of) {
        std::vector<double> v;
        for (const Pair& p : pairs)
            v.push_back(of(p));
        std::sort(v.begin(), v.end());
        return v;
    };
    // The raw side of the pair whose raw processor time is the median stands
    // for it in the lines that compare with one raw run.
    std::vector<Pair> byRaw = pairs;
    std::sort(byRaw.begin(), byRaw.end(),
              [](const Pair& a, const Pair& b) { return a.raw.processor < b.raw.processor; });
    const RawRun perFile = byRaw[kPairs / 2].raw;
    printRaw(ways[std::size(ways) - 1], perFile);
    if (checkSeconds > 0.0 && perFile.checkSeconds > 0.0 && checkBefore.checkSeconds > 0.0) {
        const double rawSeconds = (checkBefore.checkSeconds + perFile.checkSeconds) / 2.0;
        const double rawProcessor = (checkBefore.checkProcessor + perFile.checkProcessor) / 2.0;
        std::printf(
            "the sales check / raw SQLite's read pass over the sales: %.2f, by processor time "
            "%.2f (the check %.2f s, processor %.2f s; raw before the run %.2f s, processor "
            "%.2f s, after it %.2f s, processor %.2f s)\n",
            checkSeconds / rawSeconds, rawProcessor > 0.0 ? checkProcessor / rawProcessor : 0.0,
            checkSeconds, checkProcessor, checkBefore.checkSeconds, checkBefore.checkProcessor,
            perFile.checkSeconds, perFile.checkProcessor);
    }
    const std::vector<double> wall = sorted([](const Pair&p) { return p.program.seconds; }),
                              processor = sorted([](const Pair&p) { return p.program.processor; }),
                              peakKb = sorted(
                                  [](const Pair&p) { return double(p.program.peakKilobytes); }),
                              rawWall = sorted([](const Pair&p) { return p.raw.seconds; }),
                              rawProcessor = sorted([](const Pair&p) { return p.raw.processor; }),
                              wallRatio = sorted(
                                  [](const Pair&p) { return p.program.seconds / p.raw.seconds; }),
                              processorRatio = sorted([](const Pair&p) {
                                  return p.raw.processor > 0.0
                                             ? p.program.processor / p.raw.processor
                                             : 0.0;
                              });
    std::printf(
        "program (bwpos 206): %.2f s, %.0f sales/s, processor %.2f s (%.3f ms a sale); program / "
        "raw per file %.2f, by processor time %.2f (peak memory %.0f kB; medians of %d pairs)\n",
        wall[kPairs / 2], sales / wall[kPairs / 2], processor[kPairs / 2],
        processor[kPairs / 2] / sales * 1e3, wallRatio[kPairs / 2], processorRatio[kPairs / 2],
        peakKb[kPairs / 2], kPairs);
    std::string each;
    for (const Pair& p : pairs) {
        char text[160];
        std::snprintf(text, sizeof text, "%s%.2f s / %.2f s, processor %.2f s / %.2f s",
                      each.empty() ? "" : "; ", p.program.seconds, p.raw.seconds,
                      p.program.processor, p.raw.processor);
        each += text;
    }
    std::printf(
        "program / raw per file, each pair: %s; wall %.2f-%.2f, processor %.2f-%.2f"
        " (raw per file's median %.2f s, processor %.2f s)\n",
        each.c_str(), wallRatio.front(), wallRatio.back(), processorRatio.front(),
        processorRatio.back(), rawWall[kPairs / 2], rawProcessor[kPairs / 2]);
    std::printf("peak memory at the end: %ld kB\n", PeakKilobytes());
    if (args.size() < 2)
        fs::remove_all(folder);
    return 0;
}
