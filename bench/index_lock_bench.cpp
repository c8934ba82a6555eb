// A supplemental index made over a file of a store's size while another
// station works in it: a file of N records (210,000 unless given) of a
// product's length, 1,600 bytes, with a unique code; a second process adds
// an index on a 12-byte field (duplicates allowed, as every caller's index
// by a column) and drops it again, while this one, every 20 ms, reads a
// record by its code and updates it, outside a transaction and inside one
// (a write that gives 85, busy, is tried again, as a station's save is).
// Prints how long the index took to make, and the longest time a read and
// a write of the other station waited meanwhile, with the statuses other
// than 0 and 85 they got (the goal: none, and no wait of seconds).
//
// With --server URI the file is on that PostgreSQL server (a schema of its
// own, dropped at the end); else in a local folder.
//
//   index_lock_bench [records] [folder] [--server URI]
#include <libpq-fe.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "bench/bench_args.h"
#include "recman.h"
#include "recman_index.h"

namespace {

constexpr int kLen = 1600;
constexpr int kFieldAt = 637;  // the indexed field (from 0), 12 bytes

#pragma pack(push, 1)
struct Record {
    char code[16];  // key 0, unique
    char rest[kLen - 16];
};
#pragma pack(pop)
static_assert(sizeof(Record) == kLen);

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

[[noreturn]] void Fail(const std::string& what, int status = 0)
{
    std::fprintf(stderr, "index_lock_bench: %s (status %d)\n", what.c_str(), status);
    std::exit(1);
}

Record Make(long i)
{
    Record r{};
    char code[32];
    std::snprintf(code, sizeof code, "P%09ld", i);
    std::memcpy(r.code, code, std::min(std::strlen(code), sizeof r.code));
    std::snprintf(r.rest + kFieldAt - 16, 12, "W%02ld", i % 37);
    for (size_t j = 0; j < 200; ++j)
        r.rest[j] = char('a' + (i + long(j)) % 26);
    return r;
}

void Fill(const std::string& path, long records)
{
    uint8_t spec[16] = {};
    const uint16_t length = kLen;
    std::memcpy(spec, &length, 2);
    spec[3] = 0x10;
    spec[4] = 1;
    uint8_t keys[16] = {};
    keys[0] = 1;
    keys[2] = 16;
    if (const int st = BtrCreateFile(path.c_str(), spec, keys))
        Fail("the file cannot be made", st);
    uint16_t h = 0;
    if (const int st = BtrOpenFile(&h, path.c_str(), 0, 0))
        Fail("the file cannot be opened", st);
    RecmanDeferWrites(h, 1);
    for (long i = 1; i <= records;) {
        if (const int st = BtrTransaction(B_BEGIN_TRAN))
            Fail("begin", st);
        for (int n = 0; n < 1000 && i <= records; ++n, ++i) {
            Record r = Make(i);
            if (const int st = BtrWrite(B_INSERT, h, nullptr, &r, kLen))
                Fail("insert", st);
        }
        if (const int st = BtrTransaction(B_END_TRAN))
            Fail("end", st);
    }
    BtrCloseFile(h);
}

// The other station: reads and writes until the index is made and dropped.
struct Station {
    double longestRead = 0, longestWrite = 0, longestTxWrite = 0;
    long reads = 0, writes = 0, busy = 0;
    std::map<int, long> failures;
};

void Work(uint16_t h, long records, Station& s, long n)
{
    Record r{};
    char key[32] = {};
    std::snprintf(key, sizeof key, "P%09ld", 1 + (n * 7919) % records);
    key[16] = 0;
    double t = Now();
    int st = BtrGet(B_GET_EQUAL, h, key, &r, kLen);
    s.longestRead = std::max(s.longestRead, Now() - t);
    ++s.reads;
    if (st) {
        ++s.failures[st];
        return;
    }
    const bool inTx = n % 2 == 1;
    r.rest[300] = char('A' + n % 26);
    t = Now();
    for (;;) {
        if (inTx && BtrTransaction(B_BEGIN_TRAN) != 0)
            Fail("begin");
        st = BtrWrite(B_UPDATE, h, nullptr, &r, kLen);
        if (inTx)
            st = st ? (BtrTransaction(B_ABORT_TRAN), st) : BtrTransaction(B_END_TRAN);
        if (st != B_FILE_IN_USE)
            break;
        ++s.busy;
        if (BtrGet(B_GET_EQUAL, h, key, &r, kLen) != 0)
            break;
        r.rest[300] = char('A' + n % 26);
    }
    double& longest = inTx ? s.longestTxWrite : s.longestWrite;
    longest = std::max(longest, Now() - t);
    ++s.writes;
    if (st)
        ++s.failures[st];
}

}  // namespace

int main(int argc, char** argv)
{
    const BenchArgs args = ParseBenchArgs(argc, argv);
    const long records = !args.positional.empty() ? std::atol(args.positional[0].c_str()) : 210000;
    std::string folder = args.positional.size() > 1 ? args.positional[1] : "/tmp";
    folder += "/index_lock_bench" + std::to_string(::getpid());
    ::mkdir(folder.c_str(), 0755);
    const std::string schema = "ilbench" + std::to_string(::getpid());
    if (!args.server.empty())
        std::ofstream(folder + "/SERVER.CONF") << args.server << "\nschema " << schema << "\n";
    const std::string path = folder + "/PRODUCTS.DB";
    double t = Now();
    Fill(path, records);
    std::printf("%ld records of %d bytes%s stored in %.1f s\n", records, kLen,
                args.server.empty() ? " in a local file" : " on the server", Now() - t);
    std::fflush(stdout);

    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        Fail("pipe");
    const pid_t kid = ::fork();
    if (kid == 0) {
        ::close(pipeFds[0]);
        uint16_t x = 0;
        int st = BtrOpenFile(&x, path.c_str(), 0, 0);
        double times[2] = {};
        // the longest time the index's making told nothing: from its start
        // to its first count, between two counts, from the last to its end
        struct Silence {
            double last = 0, longest = 0;
            void At(double now)
            {
                longest = std::max(longest, now - last);
                last = now;
            }
        } silence;
        if (!st) {
            uint8_t block[16] = {};
            const uint16_t position = kFieldAt + 1;
            std::memcpy(block, &position, 2);
            block[2] = 12;
            block[4] = KF_DUPLICATES | KF_MODIFIABLE;
            const double a = Now();
            silence.last = a;
            st = RecmanCreateSupIndexTold(
                x, sizeof block, block,
                [](long, long, void* context) { static_cast<Silence*>(context)->At(Now()); },
                &silence);
            silence.At(Now());
            times[0] = Now() - a;
            const double b = Now();
            if (!st)
                st = BtrDropSupIndex(x, -1);
            times[1] = Now() - b;
        }
        double out[4] = {times[0], times[1], double(st), silence.longest};
        if (::write(pipeFds[1], out, sizeof out) != sizeof out)
            ::_exit(2);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    uint16_t h = 0;
    if (const int st = BtrOpenFile(&h, path.c_str(), 0, 0))
        Fail("open", st);
    Station s;
    for (long n = 0;; ++n) {
        int status = 0;
        if (::waitpid(kid, &status, WNOHANG) == kid)
            break;
        Work(h, records, s, n);
        ::usleep(20000);
    }
    double made[4] = {};
    if (::read(pipeFds[0], made, sizeof made) != sizeof made)
        Fail("the index process said nothing");
    std::printf(
        "%s: the index made in %.2f s (status %d; at most %.2f s between its counts of the records "
        "keyed), dropped in %.2f s; meanwhile %ld reads and "
        "%ld writes of another station: the longest read %.2f s, write %.2f s, write in a "
        "transaction %.2f s, %ld writes busy and tried again",
        args.server.empty() ? "local" : "server", made[0], int(made[2]), made[3], made[1], s.reads,
        s.writes, s.longestRead, s.longestWrite, s.longestTxWrite, s.busy);
    for (const auto& [status, count] : s.failures)
        std::printf(", %ld gave status %d", count, status);
    std::printf("\n");
    BtrCloseFile(h);
    RecmanRemoveFile(path.c_str());
    if (!args.server.empty()) {
        PGconn* c = PQconnectdb(args.server.c_str());
        if (PQstatus(c) == CONNECTION_OK) {
            PQclear(PQexec(c, "SET client_min_messages = warning"));
            PQclear(PQexec(c, ("DROP SCHEMA IF EXISTS " + schema + " CASCADE").c_str()));
        }
        PQfinish(c);
        ::unlink((folder + "/SERVER.CONF").c_str());
    }
    ::rmdir(folder.c_str());
    return 0;
}
