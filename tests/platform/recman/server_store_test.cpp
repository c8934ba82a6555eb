// What only the server store has to show: a connection that is lost, a key
// layout changed by another process, two transactions on one record. The
// rest of the record manager's cases run against the server store as they
// are (RECMAN_TEST_SERVER).
#include <algorithm>
#include <fstream>

#include "multiproc.hpp"
#include "recman_index.h"

using namespace rmtest;
using mp::Pipe;

namespace {

// Record: int32 id (key 0, unique), 12 bytes of text.
constexpr int kLen = 16;

struct Rec {
    int32_t id;
    char text[12];
};
static_assert(sizeof(Rec) == kLen);

Rec rec(int32_t id, const char* text = "server")
{
    Rec r{};
    r.id = id;
    std::memcpy(r.text, text, std::min(std::strlen(text), sizeof r.text));
    return r;
}

class ServerStore : public RecmanTest {
protected:
    void SetUp() override
    {
        RecmanTest::SetUp();
        if (!serverStore())
            GTEST_SKIP() << "server store only";
        if (IsSkipped())
            return;
        for (int i = 0; i < 2; ++i) {
            names[i] = path("s" + std::to_string(i) + ".db");
            auto spec = fileSpec(kLen, 1);
            auto keys = segBlock({{1, 4, KF_EXTENDED, KT_INTEGER}});
            ASSERT_EQ(BtrCreateFile(names[i].c_str(), spec.data(), keys.data()), 0);
        }
    }
    void openAll()
    {
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(BtrOpenFile(&h[i], names[i].c_str(), 0, 0), 0);
    }
    // Ends this process's server session from outside, as a server restart
    // or a cut network would.
    void cutConnection()
    {
        ASSERT_TRUE(
            serverExec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                       "application_name = 'recman " +
                       std::to_string(::getpid()) + "'"));
        ::usleep(50000);
    }
    std::string names[2];
    uint16_t h[2] = {};
};

TEST_F(ServerStore, ALostConnectionGivesSessionLostUntilTheFileIsOpenedAgain)
{
    openAll();
    Rec r = rec(1);
    ASSERT_EQ(BtrWrite(B_INSERT, h[0], nullptr, &r, kLen), 0);
    cutConnection();
    int32_t k = 1;
    struct Case {
        const char* what;
        int st;
    } cases[] = {
        {"read", BtrGet(B_GET_EQUAL, h[0], &k, &r, kLen)},
        {"insert", BtrWrite(B_INSERT, h[0], nullptr, &(r = rec(2)), kLen)},
        {"lock read", BtrGet(B_GET_FIRST + B_LOCK_SINGLE_NOWAIT, h[1], &k, &r, kLen)},
        {"record count", BtrGetRecordCount(h[0]) < 0 ? int(B_SESSION_LOST) : 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.st, B_SESSION_LOST) << c.what;
    for (uint16_t x : h)
        EXPECT_EQ(BtrCloseFile(x), 0);
    openAll();
    EXPECT_EQ(BtrGetRecordCount(h[0]), 1)
        << "what was written before the cut is there, nothing after it";
    EXPECT_EQ(BtrGet(B_GET_EQUAL, h[0], &k, &r, kLen), 0);
}

TEST_F(ServerStore, ATransactionCutByALostConnectionLeavesNothing)
{
    openAll();
    ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
    for (int i = 0; i < 2; ++i) {
        Rec r = rec(10 + i);
        ASSERT_EQ(BtrWrite(B_INSERT, h[i], nullptr, &r, kLen), 0);
    }
    cutConnection();
    EXPECT_EQ(BtrTransaction(B_END_TRAN), B_SESSION_LOST);
    EXPECT_EQ(BtrTransaction(B_BEGIN_TRAN), 0) << "the transaction ended with the connection";
    EXPECT_EQ(BtrTransaction(B_ABORT_TRAN), 0);
    for (uint16_t x : h)
        BtrCloseFile(x);
    openAll();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(BtrGetRecordCount(h[i]), 0) << "file " << i;
}

// A key another process adds while this one has the file open is kept by
// this process's later writes: the record it inserts, and the new key
// value of a record it updates, are found through that key.
TEST_F(ServerStore, AKeyAddedByAnotherProcessIsKeptByThisProcessesWrites)
{
    openAll();
    Rec r = rec(1, "mmm");
    ASSERT_EQ(BtrWrite(B_INSERT, h[0], nullptr, &r, kLen), 0);
    const pid_t kid = mp::spawn([&]() -> int {
        uint16_t x = 0;
        if (BtrOpenFile(&x, names[0].c_str(), 0, 0))
            return 10;
        auto block = segBlock({{5, 12, KF_DUPLICATES | KF_MODIFIABLE}}, 0);
        return BtrCreateSupIndex(x, int(block.size()), block.data());
    });
    ASSERT_EQ(mp::reap(kid), 0);
    r = rec(2, "aaa");
    ASSERT_EQ(BtrWrite(B_INSERT, h[0], nullptr, &r, kLen), 0);
    int32_t k = 1;
    ASSERT_EQ(BtrGet(B_GET_EQUAL, h[0], &k, &r, kLen), 0);
    std::strncpy(r.text, "zzz", sizeof r.text);
    ASSERT_EQ(BtrWrite(B_UPDATE, h[0], nullptr, &r, kLen), 0);

    uint16_t y = 0;
    ASSERT_EQ(BtrOpenFile(&y, names[0].c_str(), 0, 0), 0);
    ASSERT_EQ(BtrSetDefaults(y, 1, -1), 0);
    char key[12] = {};
    std::vector<std::string> order;
    for (int st = BtrGet(B_GET_FIRST, y, key, &r, kLen); st == 0;
         st = BtrGet(B_GET_NEXT, y, key, &r, kLen))
        order.emplace_back(r.text);
    EXPECT_EQ(order, (std::vector<std::string>{"aaa", "zzz"}));
}

// A write inside a transaction made in the layout before another station
// added a key meets the layout check: the file is busy (85, the
// transaction to be aborted), never a disk fault (2); written again after
// the abort, it is made in the new layout. Insert, update, and each of
// them sent later with the next statement.
// A key made over the records in batches tells the records keyed after
// each batch, from none to all of them.
TEST_F(ServerStore, AKeyMadeInBatchesTellsTheRecordsKeyedAfterEachBatch)
{
    constexpr long kRecords = 8192 + 100;  // two batches
    openAll();
    ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
    for (int32_t i = 1; i <= kRecords; ++i) {
        Rec r = rec(i, i % 2 ? "odd" : "even");
        ASSERT_EQ(BtrWrite(B_INSERT, h[0], nullptr, &r, kLen), 0);
    }
    ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);
    std::vector<std::pair<long, long>> told;
    auto block = segBlock({{5, 12, KF_DUPLICATES | KF_MODIFIABLE}}, 0);
    ASSERT_EQ(RecmanCreateSupIndexTold(
                  h[0], int(block.size()), block.data(),
                  [](long done, long total, void* context) {
                      static_cast<std::vector<std::pair<long, long>>*>(context)->emplace_back(
                          done, total);
                  },
                  &told),
              0);
    EXPECT_EQ(told, (std::vector<std::pair<long, long>>{
                        {0, kRecords}, {8192, kRecords}, {kRecords, kRecords}}));
    char key[12] = {};
    std::memcpy(key, "even", 4);
    Rec r{};
    EXPECT_EQ(BtrGet(B_GET_EQUAL, h[0], key, &r, kLen), 0) << "the key finds its records";
}

TEST_F(ServerStore, AWriteInATransactionThatMeetsAKeyAddedElsewhereIsBusy)
{
    struct Case {
        const char* name;
        bool update;
        bool later;
    };
    const Case cases[] = {
        {"insert", false, false},
        {"update", true, false},
        {"insert sent later", false, true},
        {"update sent later", true, true},
    };
    openAll();
    int32_t next = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(BtrCloseFile(h[0]), 0);
        ASSERT_EQ(RecmanRemoveFile(names[0].c_str()), 0);
        auto spec = fileSpec(kLen, 1);
        auto keys = segBlock({{1, 4, KF_EXTENDED, KT_INTEGER}});
        ASSERT_EQ(BtrCreateFile(names[0].c_str(), spec.data(), keys.data()), 0);
        ASSERT_EQ(BtrOpenFile(&h[0], names[0].c_str(), 0, 0), 0);
        Rec r = rec(1, "mmm");
        ASSERT_EQ(BtrWrite(B_INSERT, h[0], nullptr, &r, kLen), 0);
        int32_t k = 1;
        ASSERT_EQ(BtrGet(B_GET_EQUAL, h[0], &k, &r, kLen), 0);
        const pid_t kid = mp::spawn([&]() -> int {
            uint16_t x = 0;
            if (BtrOpenFile(&x, names[0].c_str(), 0, 0))
                return 10;
            auto block = segBlock({{5, 12, KF_DUPLICATES | KF_MODIFIABLE}}, 0);
            return BtrCreateSupIndex(x, int(block.size()), block.data());
        });
        ASSERT_EQ(mp::reap(kid), 0);
        auto write = [&]() {
            if (c.update) {
                std::strncpy(r.text, "zzz", sizeof r.text);
                return BtrWrite(B_UPDATE, h[0], nullptr, &r, kLen);
            }
            Rec n = rec(++next, "aaa");
            return BtrWrite(B_INSERT, h[0], nullptr, &n, kLen);
        };
        ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
        ASSERT_EQ(RecmanDeferWrites(h[0], c.later ? 1 : 0), 0);
        int st = write();
        if (st == 0)
            st = BtrTransaction(B_END_TRAN);
        else
            EXPECT_EQ(BtrTransaction(B_ABORT_TRAN), 0);
        EXPECT_EQ(st, B_FILE_IN_USE);
        ASSERT_EQ(RecmanDeferWrites(h[0], 0), 0);
        ASSERT_EQ(BtrGet(B_GET_EQUAL, h[0], &k, &r, kLen), 0);
        ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
        EXPECT_EQ(write(), 0);
        EXPECT_EQ(BtrTransaction(B_END_TRAN), 0);
    }
}

// Two transactions that write one record: the second waits for the first,
// at most the documented time, then gives 85; after the first ends it
// reads what that one wrote.
TEST_F(ServerStore, TwoTransactionsWritingOneRecordWaitThenGiveFileInUse)
{
    openAll();
    Rec r = rec(1, "first");
    ASSERT_EQ(BtrWrite(B_INSERT, h[0], nullptr, &r, kLen), 0);
    Pipe ready, go;
    const pid_t kid = mp::spawn([&]() -> int {
        uint16_t x = 0;
        if (BtrOpenFile(&x, names[0].c_str(), 0, 0))
            return 10;
        Rec c;
        int32_t k = 1;
        if (BtrGet(B_GET_EQUAL, x, &k, &c, kLen))
            return 11;
        if (BtrTransaction(B_BEGIN_TRAN))
            return 12;
        std::strncpy(c.text, "other", sizeof c.text);
        if (BtrWrite(B_UPDATE, x, nullptr, &c, kLen))
            return 13;
        ready.put('r');
        if (go.get(30000) != 'g')
            return 14;
        return BtrTransaction(B_END_TRAN);
    });
    ASSERT_EQ(ready.get(), 'r');
    int32_t k = 1;
    ASSERT_EQ(BtrGet(B_GET_EQUAL, h[0], &k, &r, kLen), 0);
    EXPECT_STREQ(r.text, "first") << "the other transaction is not seen before its end";
    ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
    std::strncpy(r.text, "mine", sizeof r.text);
    const int64_t t0 = mp::nowMs();
    EXPECT_EQ(BtrWrite(B_UPDATE, h[0], nullptr, &r, kLen), B_FILE_IN_USE);
    const int64_t took = mp::nowMs() - t0;
    EXPECT_GE(took, RECMAN_TRAN_WAIT_MS - 500);
    EXPECT_LE(took, RECMAN_TRAN_WAIT_MS + 2000);
    EXPECT_EQ(BtrTransaction(B_END_TRAN), B_FILE_IN_USE)
        << "a transaction the server gave up does not end well";
    go.put('g');
    EXPECT_EQ(mp::reap(kid), 0);
    ASSERT_EQ(BtrGet(B_GET_EQUAL, h[0], &k, &r, kLen), 0);
    EXPECT_STREQ(r.text, "other");
}

}  // namespace

// A snapshot reads every file of the folder as one state: what another
// station commits meanwhile is seen only after it ends, and nothing is
// written inside it.
TEST_F(ServerStore, ASnapshotSeesOneStateOfEveryFileUntilItEnds)
{
    openAll();
    for (int i = 0; i < 2; ++i) {
        Rec r = rec(1);
        ASSERT_EQ(BtrWrite(B_INSERT, h[i], nullptr, &r, kLen), 0);
    }
    ASSERT_EQ(RecmanSnapshot(dir_.c_str(), 1), 0);
    EXPECT_EQ(BtrGetRecordCount(h[0]), 1);
    const pid_t kid = mp::spawn([&]() -> int {
        uint16_t x[2] = {};
        if (BtrOpenFile(&x[0], names[0].c_str(), 0, 0) ||
            BtrOpenFile(&x[1], names[1].c_str(), 0, 0))
            return 10;
        if (BtrTransaction(B_BEGIN_TRAN))
            return 11;
        for (uint16_t f : x) {
            Rec r = rec(2);
            if (BtrWrite(B_INSERT, f, nullptr, &r, kLen))
                return 12;
        }
        return BtrTransaction(B_END_TRAN);
    });
    ASSERT_EQ(mp::reap(kid), 0);
    Rec r = rec(3);
    struct Case {
        const char* what;
        int value;
        int expected;
    } cases[] = {
        {"first file", BtrGetRecordCount(h[0]), 1},
        {"second file", BtrGetRecordCount(h[1]), 1},
        {"a write", BtrWrite(B_INSERT, h[0], nullptr, &r, kLen), B_FILE_IN_USE},
        {"a second snapshot", RecmanSnapshot(dir_.c_str(), 1), B_FILE_IN_USE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.what;
    ASSERT_EQ(RecmanSnapshot(dir_.c_str(), 0), 0);
    for (uint16_t x : h)
        EXPECT_EQ(BtrGetRecordCount(x), 2) << "the other station's transaction after the end";
    EXPECT_EQ(BtrWrite(B_INSERT, h[0], nullptr, &r, kLen), 0);
}

// Walks inside a snapshot read ahead; every record comes once, in order,
// by key and by position, and a walk after the snapshot sees a record
// added meanwhile.
TEST_F(ServerStore, WalksInsideASnapshotGiveEveryRecordOnceInOrder)
{
    openAll();
    constexpr int kRecords = 700;
    ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
    for (int i = kRecords; i >= 1; --i) {
        Rec r = rec(i);
        ASSERT_EQ(BtrWrite(B_INSERT, h[0], nullptr, &r, kLen), 0);
    }
    ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);
    auto walk = [&](int first, int next) {
        std::vector<int32_t> ids;
        Rec r{};
        int32_t k = 0;
        for (int st = BtrGet(first, h[0], &k, &r, kLen); st == 0;
             st = BtrGet(next, h[0], &k, &r, kLen))
            ids.push_back(r.id);
        return ids;
    };
    ASSERT_EQ(RecmanSnapshot(dir_.c_str(), 1), 0);
    const std::vector<int32_t> byKey = walk(B_GET_FIRST, B_GET_NEXT);
    const std::vector<int32_t> byPosition = walk(B_STEP_FIRST, B_STEP_NEXT);
    const pid_t kid = mp::spawn([&]() -> int {
        uint16_t x = 0;
        Rec r = rec(kRecords + 1);
        return BtrOpenFile(&x, names[0].c_str(), 0, 0) || BtrWrite(B_INSERT, x, nullptr, &r, kLen);
    });
    ASSERT_EQ(mp::reap(kid), 0);
    EXPECT_EQ(walk(B_GET_FIRST, B_GET_NEXT).size(), size_t(kRecords));
    ASSERT_EQ(RecmanSnapshot(dir_.c_str(), 0), 0);
    ASSERT_EQ(byKey.size(), size_t(kRecords));
    ASSERT_EQ(byPosition.size(), size_t(kRecords));
    for (int i = 0; i < kRecords; ++i) {
        EXPECT_EQ(byKey[size_t(i)], i + 1);
        EXPECT_EQ(byPosition[size_t(i)], kRecords - i);
    }
    EXPECT_EQ(walk(B_GET_FIRST, B_GET_NEXT).size(), size_t(kRecords + 1));
}

// Renaming several files at once is all or none: a missing source or an
// open file leaves every name as it was.
TEST_F(ServerStore, RenamingSeveralFilesIsAllOrNone)
{
    const std::string to[2] = {path("t0.db"), path("t1.db")};
    const char* from[2] = {names[0].c_str(), names[1].c_str()};
    const char* target[2] = {to[0].c_str(), to[1].c_str()};
    const std::string missing = path("none.db");
    const char* withMissing[2] = {names[0].c_str(), missing.c_str()};
    EXPECT_EQ(RecmanRenameFiles(2, withMissing, target), B_FILE_NOT_FOUND);
    EXPECT_EQ(RecmanFileExists(names[0].c_str()), 1) << "the first rename was undone";
    EXPECT_EQ(RecmanFileExists(to[0].c_str()), 0);

    // another station has the second file open until told
    RecmanReset();
    Pipe opened, hold, closed;
    const pid_t kid = mp::spawn([&]() -> int {
        uint16_t x = 0;
        if (BtrOpenFile(&x, names[1].c_str(), 0, 0))
            return 10;
        opened.put('o');
        hold.get(30000);
        return BtrCloseFile(x) == 0 ? 0 : 11;
    });
    ASSERT_EQ(opened.get(), 'o');
    EXPECT_EQ(RecmanRenameFiles(2, from, target), B_FILE_IN_USE);
    EXPECT_EQ(RecmanFileExists(names[0].c_str()), 1);
    hold.put('x');
    ASSERT_EQ(mp::reap(kid), 0);

    ASSERT_EQ(RecmanRenameFiles(2, from, target), 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(RecmanFileExists(names[i].c_str()), 0);
        EXPECT_EQ(RecmanFileExists(to[i].c_str()), 1);
    }
}

// Whether a file is there cannot be told while the folder's server does
// not answer: the answer is -1, never "not there".
TEST_F(ServerStore, AFileOfAServerThatDoesNotAnswerIsNeverReportedMissing)
{
    const auto gone = dir_ / "gone";
    std::filesystem::create_directories(gone);
    std::ofstream(gone / "SERVER.CONF")
        << "postgresql://postgres@/postgres?host=" << (dir_ / "no-server").string() << "\n";
    const auto unreadable = dir_ / "unreadable";
    std::filesystem::create_directories(unreadable);
    std::ofstream(unreadable / "SERVER.CONF") << "\n";
    struct Case {
        std::string path;
        int exists;
    } cases[] = {
        {names[0], 1},
        {path("none.db"), 0},
        {(gone / "s0.db").string(), -1},
        {(unreadable / "s0.db").string(), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecmanFileExists(c.path.c_str()), c.exists) << c.path;
}

namespace {

// The same server written another way (the user in the parameters instead
// of the authority), or "" when the URI is not of the form this knows.
std::string otherSpelling(const std::string& uri)
{
    const std::string scheme = "postgresql://";
    const size_t at = uri.find('@'), slash = uri.find('/', scheme.size()), q = uri.find('?');
    if (uri.compare(0, scheme.size(), scheme) != 0 || at == std::string::npos ||
        slash == std::string::npos || at > slash || q == std::string::npos)
        return "";
    const std::string user = uri.substr(scheme.size(), at - scheme.size());
    return scheme + uri.substr(slash, q - slash) + uri.substr(q) + "&user=" + user;
}

// A file another station has open, reached through a folder whose
// connection file names the same server and schema in another spelling:
// it is in use there as well, and is neither made anew nor removed.
TEST_F(ServerStore, TwoSpellingsOfOneServerSeeEachOthersOpenFiles)
{
    const std::string other = otherSpelling(serverUri());
    if (other.empty())
        GTEST_SKIP() << "no second spelling of " << serverUri();
    const auto elsewhere = dir_ / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::ofstream(elsewhere / "SERVER.CONF") << other << "\nschema " << schema_ << "\n";
    const std::string same = (elsewhere / "s0.db").string();
    RecmanReset();
    Pipe opened, hold, closed;
    const pid_t kid = mp::spawn([&]() -> int {
        uint16_t f = 0;
        if (BtrOpenFile(&f, names[0].c_str(), 0, 0))
            return 10;
        opened.put('o');
        hold.get(30000);
        // closed before the end: a process that just ends leaves its
        // session to the server, which lets it go a moment later
        if (BtrCloseFile(f))
            return 11;
        closed.put('c');
        return 0;
    });
    ASSERT_EQ(opened.get(), 'o');
    auto spec = fileSpec(kLen, 1);
    auto keys = segBlock({{1, 4, KF_EXTENDED, KT_INTEGER}});
    struct Case {
        const char* what;
        int got, expected;
    } cases[] = {
        {"in use", RecmanFileInUse(same.c_str()), 1},
        {"made anew", BtrCreateFile(same.c_str(), spec.data(), keys.data()), B_FILE_IN_USE},
        {"removed", RecmanRemoveFile(same.c_str()), B_FILE_IN_USE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
    hold.put('x');
    EXPECT_EQ(closed.get(), 'c');
    EXPECT_EQ(mp::reap(kid), 0);
    EXPECT_EQ(RecmanFileInUse(same.c_str()), 0);
}

// A transaction writes local files or files of a server, never both (their
// commits could not be made one): the first write of the other kind gives
// 41 and writes nothing, and RecmanTransactionFile names that file; the
// transaction goes on, and what it wrote before is all there at its end.
TEST_F(ServerStore, ATransactionOfLocalAndServerFilesIsRefusedAtTheFirstWriteOfTheOtherKind)
{
    const auto local = dir_ / "local";
    std::filesystem::create_directories(local);
    const std::string localFile = (local / "l0.db").string();
    auto spec = fileSpec(kLen, 1);
    auto keys = segBlock({{1, 4, KF_EXTENDED, KT_INTEGER}});
    ASSERT_EQ(BtrCreateFile(localFile.c_str(), spec.data(), keys.data()), 0);
    uint16_t l = 0;
    openAll();
    ASSERT_EQ(BtrOpenFile(&l, localFile.c_str(), 0, 0), 0);
    struct Case {
        const char* first;
        uint16_t written, refused;
        std::string refusedPath;
    } cases[] = {
        {"server first", h[0], l, std::filesystem::canonical(local).string() + "/l0.db"},
        {"local first", l, h[0], names[0]},
    };
    int32_t id = 1;
    for (const Case& c : cases) {
        ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0) << c.first;
        Rec a = rec(id), b = rec(id + 1);
        ASSERT_EQ(BtrWrite(B_INSERT, c.written, nullptr, &a, kLen), 0) << c.first;
        EXPECT_EQ(BtrWrite(B_INSERT, c.refused, nullptr, &b, kLen), B_NOT_ALLOWED) << c.first;
        char file[4096] = {};
        RecmanTransactionFile(file, sizeof file);
        EXPECT_EQ(std::string(file).substr(std::string(file).rfind('/')),
                  c.refusedPath.substr(c.refusedPath.rfind('/')))
            << c.first;
        EXPECT_EQ(BtrTransaction(B_END_TRAN), 0) << c.first;
        Rec r;
        int32_t k = id;
        EXPECT_EQ(BtrGet(B_GET_EQUAL, c.written, &k, &r, kLen), 0) << c.first;
        k = id + 1;
        EXPECT_EQ(BtrGet(B_GET_EQUAL, c.refused, &k, &r, kLen), B_KEY_NOT_FOUND) << c.first;
        id += 2;
    }
}

// Reads announced together are asked in one round trip and answered from
// there; what this process does between the announcement and the read
// (and may change the answer) makes the read ask the server again.
TEST_F(ServerStore, AnAnnouncedReadSeesWhatThisProcessChangedSinceTheAnnouncement)
{
    const std::string name = path("ahead.db");
    auto spec = fileSpec(kLen, 1);
    auto keys = segBlock({{1, 4, KF_EXTENDED | KF_MODIFIABLE, KT_INTEGER}});
    ASSERT_EQ(BtrCreateFile(name.c_str(), spec.data(), keys.data()), 0);
    uint16_t reader = 0, writer = 0;
    ASSERT_EQ(BtrOpenFile(&reader, name.c_str(), 0, 0), 0);
    ASSERT_EQ(BtrOpenFile(&writer, name.c_str(), 0, 0), 0);
    // a read of id (get equal, or greater or equal of `records`) and another
    // read of the same file
    const auto announce = [&](int32_t id, int records) {
        const uint16_t handles[] = {reader, reader};
        const int32_t other = id + 50;
        const void* keys[] = {&id, &other};
        const int counts[] = {records, 0};
        return RecmanReadAhead(2, handles, keys, counts);
    };
    // The writer finds its record with get greater or equal, which no
    // announcement answers.
    const auto change = [&](int32_t id, const char* text) {
        Rec r;
        if (BtrGet(B_GET_GE, writer, &id, &r, kLen) || r.id != id)
            return false;
        std::strncpy(r.text, text, sizeof r.text);
        return BtrWrite(B_UPDATE, writer, nullptr, &r, kLen) == 0;
    };
    struct Case {
        const char* what;
        // Case i stores id 10 * i + 1 ("stored") and 10 * i + 5 ("other");
        // `before` runs before the announcement of a read of id + `asked`
        // (get equal; with `records` 1, greater or equal), `between` after
        // it.
        int32_t asked;
        int records;
        std::function<bool(int32_t id)> before, between;
        int status;
        const char* text;
    } cases[] = {
        {"nothing", 0, 0, nullptr, [](int32_t) { return true; }, 0, "stored"},
        {"the record updated", 0, 0, nullptr, [&](int32_t id) { return change(id, "updated"); }, 0,
         "updated"},
        {"the record deleted", 0, 0, nullptr,
         [&](int32_t id) {
             Rec r;
             return BtrGet(B_GET_GE, writer, &id, &r, kLen) == 0 &&
                    BtrWrite(B_DELETE, writer, nullptr, &r, kLen) == 0;
         },
         B_KEY_NOT_FOUND, nullptr},
        {"nothing, greater or equal", 1, 1, nullptr, [](int32_t) { return true; }, 0, "other"},
        {"a record inserted after the start of a greater or equal", 1, 1, nullptr,
         [&](int32_t id) {
             Rec r = rec(id + 2, "inserted");
             return BtrWrite(B_INSERT, writer, nullptr, &r, kLen) == 0;
         },
         0, "inserted"},
        {"the missing record inserted", 1, 0, nullptr,
         [&](int32_t id) {
             Rec r = rec(id + 1, "inserted");
             return BtrWrite(B_INSERT, writer, nullptr, &r, kLen) == 0;
         },
         0, "inserted"},
        {"another record moved onto its key", 2, 0, nullptr,
         [&](int32_t id) {
             Rec r;
             int32_t k = id + 4;
             if (BtrGet(B_GET_GE, writer, &k, &r, kLen) || r.id != k)
                 return false;
             r.id = id + 2;
             std::strncpy(r.text, "moved", sizeof r.text);
             return BtrWrite(B_UPDATE, writer, nullptr, &r, kLen) == 0;
         },
         0, "moved"},
        {"a transaction that wrote it aborted", 0, 0,
         [&](int32_t id) { return BtrTransaction(B_BEGIN_TRAN) == 0 && change(id, "aborted"); },
         [&](int32_t) { return BtrTransaction(B_ABORT_TRAN) == 0; }, 0, "stored"},
        {"a savepoint undone", 0, 0,
         [&](int32_t id) {
             return BtrTransaction(B_BEGIN_TRAN) == 0 && BtrSavepoint(RECMAN_SAVEPOINT_SET) == 0 &&
                    change(id, "undone");
         },
         [&](int32_t) { return BtrSavepoint(RECMAN_SAVEPOINT_UNDO) == 0; }, 0, "stored"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const int32_t id = int32_t(10 * i + 1);
        Rec a = rec(id, "stored"), b = rec(id + 4, "other");
        ASSERT_EQ(BtrWrite(B_INSERT, writer, nullptr, &a, kLen), 0) << c.what;
        ASSERT_EQ(BtrWrite(B_INSERT, writer, nullptr, &b, kLen), 0) << c.what;
        if (c.before) {
            ASSERT_TRUE(c.before(id)) << c.what;
        }
        const int32_t asked = id + c.asked;
        ASSERT_EQ(announce(asked, c.records), 0) << c.what;
        ASSERT_TRUE(c.between(id)) << c.what;
        Rec r{};
        int32_t k = asked;
        EXPECT_EQ(BtrGet(c.records ? B_GET_GE : B_GET_EQUAL, reader, &k, &r, kLen), c.status)
            << c.what;
        if (c.text) {
            EXPECT_STREQ(r.text, c.text) << c.what;
        }
        BtrTransaction(B_END_TRAN);  // the savepoint's case is still in one
        EXPECT_EQ(RecmanReadAhead(0, nullptr, nullptr, nullptr), 0);
    }
}

// Reads of one file and key announced together are asked in one
// statement; each read still gets its own record, or none.
TEST_F(ServerStore, ReadsOfOneFileAnnouncedTogetherEachGetTheirOwnRecord)
{
    openAll();
    const char* const texts[] = {"one", "two", "three"};
    Rec stored[] = {rec(1, "one"), rec(2, "two"), rec(3, "three")};
    for (Rec& r : stored)
        ASSERT_EQ(BtrWrite(B_INSERT, h[0], nullptr, &r, kLen), 0);
    const int32_t ids[] = {3, 9, 1, 2};
    const void* keys[] = {&ids[0], &ids[1], &ids[2], &ids[3]};
    const uint16_t handles[] = {h[0], h[0], h[0], h[0]};
    ASSERT_EQ(RecmanReadAhead(4, handles, keys, nullptr), 0);
    for (int32_t id : {2, 9, 3, 1}) {
        Rec r{};
        int32_t k = id;
        if (id == 9) {
            EXPECT_EQ(BtrGet(B_GET_EQUAL, h[0], &k, &r, kLen), B_KEY_NOT_FOUND);
            continue;
        }
        ASSERT_EQ(BtrGet(B_GET_EQUAL, h[0], &k, &r, kLen), 0) << id;
        EXPECT_EQ(int{r.id}, id);
        EXPECT_STREQ(r.text, texts[id - 1]) << id;
    }
    EXPECT_EQ(RecmanReadAhead(0, nullptr, nullptr, nullptr), 0);
}

// An announced read gives the record as the server held it then; once this
// process takes a lock, or the answer is used, reads ask the server again.
TEST_F(ServerStore, AnAnnouncedReadIsAnsweredFromTheAnnouncementUntilALock)
{
    Pipe step, done;
    const pid_t kid = mp::spawn([&]() -> int {
        uint16_t x = 0;
        if (BtrOpenFile(&x, names[0].c_str(), 0, 0))
            return 10;
        for (const char* text : {"second", "third"}) {
            if (step.get(30000) != 's')
                return 11;
            Rec c;
            int32_t k = 1;
            if (BtrGet(B_GET_EQUAL, x, &k, &c, kLen))
                return 12;
            std::snprintf(c.text, sizeof c.text, "%s", text);
            if (BtrWrite(B_UPDATE, x, nullptr, &c, kLen))
                return 13;
            done.put('d');
        }
        return 0;
    });
    openAll();
    Rec r = rec(1, "first"), other = rec(2, "lockable");
    ASSERT_EQ(BtrWrite(B_INSERT, h[0], nullptr, &r, kLen), 0);
    ASSERT_EQ(BtrWrite(B_INSERT, h[1], nullptr, &other, kLen), 0);
    int32_t one = 1;
    const void* keys[] = {&one};
    ASSERT_EQ(RecmanReadAhead(1, &h[0], keys, nullptr), 0);
    step.put('s');
    ASSERT_EQ(done.get(), 'd');
    int32_t k = 1;
    ASSERT_EQ(BtrGet(B_GET_EQUAL, h[0], &k, &r, kLen), 0);
    EXPECT_STREQ(r.text, "first") << "answered from the announcement";
    ASSERT_EQ(BtrGet(B_GET_EQUAL, h[0], &k, &r, kLen), 0);
    EXPECT_STREQ(r.text, "second") << "an answer serves one read";

    ASSERT_EQ(RecmanReadAhead(1, &h[0], keys, nullptr), 0);
    step.put('s');
    ASSERT_EQ(done.get(), 'd');
    int32_t two = 2;
    ASSERT_EQ(BtrGet(B_GET_EQUAL + B_LOCK_SINGLE_NOWAIT, h[1], &two, &other, kLen), 0);
    ASSERT_EQ(BtrGet(B_GET_EQUAL, h[0], &k, &r, kLen), 0);
    EXPECT_STREQ(r.text, "third") << "a read after a lock sees what committed before it";
    EXPECT_EQ(mp::reap(kid), 0);
}

}  // namespace

// A record this process wrote inside its transaction is read as written
// (also after its key changed, or once it is gone) until a savepoint or the
// transaction is undone; another station sees only what was committed.
TEST_F(ServerStore, ARecordWrittenInATransactionIsReadAsWrittenByItAndAsCommittedByOthers)
{
    const std::string name = path("own.db");
    auto spec = fileSpec(kLen, 1);
    auto keys = segBlock({{1, 4, KF_EXTENDED | KF_MODIFIABLE, KT_INTEGER}});
    ASSERT_EQ(BtrCreateFile(name.c_str(), spec.data(), keys.data()), 0);
    uint16_t f = 0;
    ASSERT_EQ(BtrOpenFile(&f, name.c_str(), 0, 0), 0);
    for (int32_t id : {10, 12, 14, 16}) {
        Rec r = rec(id, "stored");
        ASSERT_EQ(BtrWrite(B_INSERT, f, nullptr, &r, kLen), 0);
    }
    // The text of the record of `id` as this process reads it, "-" when
    // there is none, and as another station reads it meanwhile.
    const auto mine = [&](int32_t id) {
        Rec r{};
        return BtrGet(B_GET_EQUAL, f, &id, &r, kLen) == 0 ? std::string(r.text) : "-";
    };
    const char* const texts[] = {"-", "stored", "first", "second", "moved", "undone"};
    const auto others = [&](int32_t id) {
        const pid_t kid = mp::spawn([&]() -> int {
            uint16_t x = 0;
            Rec r{};
            if (BtrOpenFile(&x, name.c_str(), 0, 0) != 0)
                return 100;
            if (BtrGet(B_GET_EQUAL, x, &id, &r, kLen) != 0)
                return 0;
            for (int i = 1; i < int(std::size(texts)); ++i)
                if (std::string(r.text) == texts[i])
                    return i;
            return 101;
        });
        const int i = mp::reap(kid);
        return i >= 0 && i < int(std::size(texts)) ? std::string(texts[i]) : "?";
    };
    const auto change = [&](int32_t id, int32_t to, const char* text) {
        Rec r{};
        if (BtrGet(B_GET_EQUAL, f, &id, &r, kLen) != 0)
            return false;
        r = rec(to, text);
        return BtrWrite(B_UPDATE, f, nullptr, &r, kLen) == 0;
    };
    ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
    ASSERT_TRUE(change(10, 10, "first"));
    ASSERT_TRUE(change(10, 10, "second"));
    ASSERT_TRUE(change(12, 13, "moved"));
    Rec gone{};
    int32_t k = 14;
    ASSERT_EQ(BtrGet(B_GET_EQUAL, f, &k, &gone, kLen), 0);
    ASSERT_EQ(BtrWrite(B_DELETE, f, nullptr, &gone, kLen), 0);
    ASSERT_EQ(BtrSavepoint(RECMAN_SAVEPOINT_SET), 0);
    ASSERT_TRUE(change(16, 16, "undone"));
    ASSERT_EQ(mine(16), "undone");
    ASSERT_EQ(BtrSavepoint(RECMAN_SAVEPOINT_UNDO), 0);
    struct Case {
        int32_t id;
        const char *mine, *others;
    } cases[] = {
        {10, "second", "stored"}, {12, "-", "stored"},      {13, "moved", "-"},
        {14, "-", "stored"},      {16, "stored", "stored"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mine(c.id), c.mine) << c.id;
        EXPECT_EQ(others(c.id), c.others) << c.id;
    }
    ASSERT_EQ(BtrTransaction(B_ABORT_TRAN), 0);
    for (const Case& c : cases)
        EXPECT_EQ(mine(c.id), c.id == 13 ? "-" : "stored") << c.id;
}

namespace {

// Writes whose status may come later (RecmanDeferWrites) go to the server
// with the next statement: a unit whose write fails learns it at the
// release of its savepoint at the latest, with the write's status, and is
// undone alone; a transaction whose write fails at its end is not there.
TEST_F(ServerStore, WritesSentLaterFailTheirUnitWithTheirOwnStatus)
{
    openAll();
    for (int32_t id : {10, 20}) {
        Rec r = rec(id, "stored");
        ASSERT_EQ(BtrWrite(B_INSERT, h[0], nullptr, &r, kLen), 0);
    }
    // inserts through a handle of their own: after one the handle stands on
    // no record
    uint16_t adds = 0;
    ASSERT_EQ(BtrOpenFile(&adds, names[0].c_str(), 0, 0), 0);
    for (uint16_t f : {h[0], adds})
        ASSERT_EQ(RecmanDeferWrites(f, 1), 0);
    const auto text = [&](uint16_t f, int32_t id) {
        Rec r{};
        return BtrGet(B_GET_EQUAL, f, &id, &r, kLen) == 0 ? std::string(r.text) : "-";
    };
    // Whether another station finds the record of `id`, or (with `to`)
    // changes its text to "other".
    const auto elsewhere = [&](int32_t id, bool change) {
        const pid_t kid = mp::spawn([&]() -> int {
            uint16_t x = 0;
            Rec r{};
            if (BtrOpenFile(&x, names[0].c_str(), 0, 0) != 0)
                return 100;
            if (BtrGet(B_GET_EQUAL, x, &id, &r, kLen) != 0)
                return 0;
            if (!change)
                return 1;
            std::memcpy(r.text, "other", 6);
            return BtrWrite(B_UPDATE, x, nullptr, &r, kLen) == 0 ? 1 : 102;
        });
        return mp::reap(kid);
    };
    // The file a failed release or end names: the one whose write failed,
    // though another file joined the transaction before it.
    const auto failedFile = [] {
        char path[512] = {};
        RecmanTransactionFile(path, int(sizeof path));
        const std::string p = path;
        return p.substr(p.find_last_of('/') + 1);
    };
    const std::string own = names[0].substr(names[0].find_last_of('/') + 1);
    const auto firstWrite = [&](int32_t id) {
        Rec r = rec(id, "first");
        ASSERT_EQ(BtrWrite(B_INSERT, h[1], nullptr, &r, kLen), 0);
    };
    struct Case {
        const char* what;
        int32_t insert;
        bool changedElsewhere;  // the record updated, after this one read it
        int status;
    } const cases[] = {
        {"changed", 31, true, B_CONFLICT},
        {"duplicate", 10, false, B_DUPLICATE_KEY},
        {"sound", 30, false, 0},
    };
    ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
    firstWrite(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(BtrSavepoint(RECMAN_SAVEPOINT_SET), 0);
        Rec r{};
        int32_t k = 20;
        ASSERT_EQ(BtrGet(B_GET_EQUAL, h[0], &k, &r, kLen), 0);
        if (c.changedElsewhere) {
            ASSERT_EQ(elsewhere(20, true), 1);
        }
        Rec fresh = rec(c.insert, c.what);
        EXPECT_EQ(BtrWrite(B_INSERT, adds, nullptr, &fresh, kLen), 0) << "sent later";
        std::memcpy(r.text, c.what, std::strlen(c.what) + 1);
        EXPECT_EQ(BtrWrite(B_UPDATE, h[0], nullptr, &r, kLen), 0) << "sent later";
        EXPECT_EQ(BtrSavepoint(RECMAN_SAVEPOINT_RELEASE), c.status);
        EXPECT_EQ(failedFile(), c.status != 0 ? own : "");
        if (c.status != 0) {
            EXPECT_EQ(BtrSavepoint(RECMAN_SAVEPOINT_UNDO), 0) << "the unit is undone alone";
        }
    }
    EXPECT_EQ(text(h[0], 30), "sound") << "a read sees what was written";
    EXPECT_EQ(elsewhere(30, false), 0) << "another station sees what was committed only";
    ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);
    EXPECT_EQ(text(h[0], 30), "sound");
    EXPECT_EQ(text(h[0], 20), "sound");
    EXPECT_EQ(text(h[0], 31), "-");
    EXPECT_EQ(text(h[0], 10), "stored");
    EXPECT_EQ(elsewhere(30, false), 1);

    // At the end of a transaction without a savepoint.
    ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
    firstWrite(2);
    Rec one = rec(40, "lost"), twice = rec(30, "twice");
    EXPECT_EQ(BtrWrite(B_INSERT, adds, nullptr, &one, kLen), 0);
    EXPECT_EQ(BtrWrite(B_INSERT, adds, nullptr, &twice, kLen), 0);
    EXPECT_EQ(BtrTransaction(B_END_TRAN), B_DUPLICATE_KEY);
    EXPECT_EQ(failedFile(), own);
    EXPECT_EQ(text(h[0], 40), "-");
    EXPECT_EQ(BtrGetRecordCount(h[1]), 1) << "the first file's write went with the rest";
    EXPECT_EQ(BtrTransaction(B_BEGIN_TRAN), 0) << "the next transaction begins";
    EXPECT_EQ(BtrTransaction(B_END_TRAN), 0);
    ASSERT_EQ(BtrCloseFile(adds), 0);
}

}  // namespace

namespace {

// A read of a few records from a key is answered from an announcement of
// more records from that key: the first of them, as the server held them
// when it was announced.
TEST_F(ServerStore, AReadOfFewerRecordsFromAnAnnouncedKeyTakesTheFirstOfThem)
{
    Pipe step, done;
    const pid_t kid = mp::spawn([&]() -> int {
        uint16_t x = 0;
        if (BtrOpenFile(&x, names[0].c_str(), 0, 0))
            return 10;
        if (step.get(30000) != 's')
            return 11;
        Rec c = rec(2, "late");
        if (BtrWrite(B_INSERT, x, nullptr, &c, kLen))
            return 12;
        done.put('d');
        return 0;
    });
    openAll();
    for (int32_t id : {1, 3, 5}) {
        Rec r = rec(id, "early");
        ASSERT_EQ(BtrWrite(B_INSERT, h[0], nullptr, &r, kLen), 0);
    }
    int32_t from = 1;
    const void* keys[] = {&from};
    const int records[] = {4};
    ASSERT_EQ(RecmanReadAhead(1, &h[0], keys, records), 0);
    step.put('s');
    ASSERT_EQ(done.get(), 'd');
    Rec got[2];
    int count = 2;
    int32_t k = 1;
    ASSERT_EQ(RecmanGetMany(h[0], B_GET_GE, &k, got, kLen, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(got[0].id, 1);
    EXPECT_EQ(got[1].id, 3) << "answered from the announcement";
    EXPECT_EQ(mp::reap(kid), 0);
}

}  // namespace
