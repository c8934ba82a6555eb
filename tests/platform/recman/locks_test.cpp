// Record locks between handles and between processes, update conflicts and
// durability across a killed process.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <functional>

#include "recman_fixture.hpp"

using namespace rmtest;

namespace {

constexpr int kLen = 8;

class Locks : public RecmanTest {
protected:
    void SetUp() override
    {
        RecmanTest::SetUp();
        a = make("l.db", kLen, {{1, 2, 0}}, 1);
        for (const char* r : {"r1 one  ", "r2 two  ", "r3 three"})
            ASSERT_EQ(BtrWrite(B_INSERT, a, nullptr, const_cast<char*>(r), kLen), 0);
        ASSERT_EQ(BtrOpenFile(&b, path("l.db").c_str(), 0, 0), 0);
    }
    // get equal on "rN" with a lock bias
    int read(uint16_t h, const char* k, int bias = 0)
    {
        char key[2] = {k[0], k[1]};
        return BtrGet(B_GET_EQUAL + bias, h, key, buf, kLen);
    }
    uint16_t a = 0, b = 0;
    char buf[kLen + 1] = {};
};

TEST_F(Locks, SingleRecordLockKeepsOtherHandlesOut)
{
    ASSERT_EQ(read(a, "r1", B_LOCK_SINGLE_NOWAIT), 0);
    EXPECT_EQ(read(b, "r1", B_LOCK_SINGLE_NOWAIT), B_RECORD_IN_USE);
    EXPECT_EQ(read(b, "r1", B_LOCK_MULTI_NOWAIT), B_RECORD_IN_USE);
    EXPECT_EQ(read(b, "r1", B_LOCK_SINGLE_WAIT), B_DEADLOCK)
        << "waiting on this process's own lock would hang";
    ASSERT_EQ(read(b, "r1"), 0) << "a read without lock is served";
    EXPECT_EQ(BtrWrite(B_UPDATE, b, nullptr, buf, kLen), B_RECORD_IN_USE);
    EXPECT_EQ(BtrWrite(B_DELETE, b, nullptr, nullptr, 0), B_RECORD_IN_USE);
    EXPECT_EQ(read(a, "r1", B_LOCK_SINGLE_NOWAIT), 0) << "the holder may read it again";

    // a new single lock of the holder releases the old one
    ASSERT_EQ(read(a, "r2", B_LOCK_SINGLE_NOWAIT), 0);
    EXPECT_EQ(read(b, "r1", B_LOCK_SINGLE_NOWAIT), 0);
    EXPECT_EQ(read(a, "r1", B_LOCK_SINGLE_NOWAIT), B_RECORD_IN_USE);
    // an update releases the single lock
    ASSERT_EQ(BtrWrite(B_UPDATE, b, nullptr, buf, kLen), 0);
    EXPECT_EQ(read(a, "r1", B_LOCK_SINGLE_NOWAIT), 0);
    // unlock with a key number releases it; so does closing
    ASSERT_EQ(BtrUnlock(0, a, nullptr), 0);
    EXPECT_EQ(read(b, "r1", B_LOCK_SINGLE_NOWAIT), 0);
    ASSERT_EQ(read(a, "r3", B_LOCK_SINGLE_NOWAIT), 0);
    ASSERT_EQ(BtrCloseFile(a), 0);
    EXPECT_EQ(read(b, "r3", B_LOCK_SINGLE_NOWAIT), 0);
}

// A locked get direct reads the record as it is once locked, from the
// position alone (the lock's read is the only one a server is asked).
TEST_F(Locks, ALockedGetDirectReadsTheRecordAtThePositionOnceLocked)
{
    const auto positionOf = [&](const char* k) {
        uint32_t pos = 0;
        EXPECT_EQ(read(a, k), 0);
        EXPECT_EQ(BtrGet(B_GET_POSITION, a, nullptr, &pos, 4), 0);
        return pos;
    };
    const auto direct = [&](uint16_t h, uint32_t pos, int bias) {
        std::memset(buf, 0, sizeof buf);
        std::memcpy(buf, &pos, 4);
        char key[2] = {};
        return BtrGet(B_GET_DIRECT + bias, h, key, buf, kLen);
    };
    struct Case {
        const char* what;
        const char* record;
        std::function<void(uint32_t pos)> before;
        int bias, status;
        const char* read;  // the record read, when found
    } cases[] = {
        {"a record there", "r1", [](uint32_t) {}, B_LOCK_SINGLE_NOWAIT, 0, "r1 one  "},
        {"changed since its position was taken", "r2",
         [&](uint32_t) {
             ASSERT_EQ(read(b, "r2"), 0);
             std::memcpy(buf, "r2 new  ", kLen);
             ASSERT_EQ(BtrWrite(B_UPDATE, b, nullptr, buf, kLen), 0);
         },
         B_LOCK_MULTI_NOWAIT, 0, "r2 new  "},
        {"deleted since", "r3",
         [&](uint32_t) {
             ASSERT_EQ(read(b, "r3"), 0);
             ASSERT_EQ(BtrWrite(B_DELETE, b, nullptr, nullptr, 0), 0);
         },
         B_LOCK_MULTI_NOWAIT, B_INVALID_RECORD_ADDRESS, nullptr},
        {"locked by another handle, no wait", "r1",
         [&](uint32_t) { ASSERT_EQ(read(b, "r1", B_LOCK_SINGLE_NOWAIT), 0); }, B_LOCK_MULTI_NOWAIT,
         B_RECORD_IN_USE, nullptr},
        {"locked by another handle, wait", "r1",
         [&](uint32_t) { ASSERT_EQ(read(b, "r1", B_LOCK_MULTI_NOWAIT), 0); }, B_LOCK_MULTI_WAIT,
         B_DEADLOCK, nullptr},
        {"held by this handle already", "r2",
         [&](uint32_t pos) { ASSERT_EQ(direct(a, pos, B_LOCK_MULTI_NOWAIT), 0); },
         B_LOCK_MULTI_NOWAIT, 0, "r2 new  "},
    };
    for (const Case& c : cases) {
        const uint32_t pos = positionOf(c.record);
        c.before(pos);
        EXPECT_EQ(direct(a, pos, c.bias), c.status) << c.what;
        if (c.read) {
            EXPECT_EQ(std::string(buf, kLen), c.read) << c.what;
            EXPECT_EQ(read(b, c.record, B_LOCK_SINGLE_NOWAIT), B_RECORD_IN_USE)
                << c.what << ": the lock is held";
        }
        for (uint16_t h : {a, b}) {
            BtrUnlock(0, h, nullptr);
            BtrUnlock(-2, h, nullptr);
        }
    }
}

TEST_F(Locks, MultipleRecordLocksAccumulateUntilUnlocked)
{
    ASSERT_EQ(read(a, "r1", B_LOCK_MULTI_NOWAIT), 0);
    uint32_t p1 = 0;
    ASSERT_EQ(BtrPosition(B_GET_DIRECT, a, &p1), 0);
    ASSERT_EQ(read(a, "r2", B_LOCK_MULTI_WAIT), 0);
    ASSERT_EQ(read(a, "r3", B_LOCK_MULTI_NOWAIT), 0);
    ASSERT_EQ(BtrWrite(B_UPDATE, a, nullptr, buf, kLen), 0);
    for (const char* k : {"r1", "r2", "r3"})
        EXPECT_EQ(read(b, k, B_LOCK_SINGLE_NOWAIT), B_RECORD_IN_USE) << k;
    ASSERT_EQ(BtrUnlock(-1, a, &p1), 0);
    EXPECT_EQ(read(b, "r1", B_LOCK_SINGLE_NOWAIT), 0);
    EXPECT_EQ(read(b, "r2", B_LOCK_SINGLE_NOWAIT), B_RECORD_IN_USE);
    ASSERT_EQ(BtrUnlock(-2, a, nullptr), 0);
    EXPECT_EQ(read(b, "r2", B_LOCK_MULTI_NOWAIT), 0);
    EXPECT_EQ(read(b, "r3", B_LOCK_MULTI_NOWAIT), 0);
    EXPECT_EQ(BtrUnlock(-1, b, nullptr), B_LOCK_ERROR);
}

TEST_F(Locks, UpdateOfARecordChangedSinceItWasReadGivesConflict)
{
    ASSERT_EQ(read(a, "r1"), 0);
    ASSERT_EQ(read(b, "r1"), 0);
    buf[3] = 'X';
    ASSERT_EQ(BtrWrite(B_UPDATE, b, nullptr, buf, kLen), 0);
    char mine[kLen] = {'r', '1', ' ', 'm', 'i', 'n', 'e', ' '};
    EXPECT_EQ(BtrWrite(B_UPDATE, a, nullptr, mine, kLen), B_CONFLICT);
    EXPECT_EQ(BtrWrite(B_DELETE, a, nullptr, nullptr, 0), B_CONFLICT);
    ASSERT_EQ(read(a, "r1"), 0);
    EXPECT_EQ(buf[3], 'X') << "the other handle's update stands";
    EXPECT_EQ(BtrWrite(B_UPDATE, a, nullptr, mine, kLen), 0)
        << "after a fresh read the update goes through";
    // a record deleted by another handle
    ASSERT_EQ(read(a, "r2"), 0);
    ASSERT_EQ(read(b, "r2"), 0);
    ASSERT_EQ(BtrWrite(B_DELETE, b, nullptr, nullptr, 0), 0);
    EXPECT_EQ(BtrWrite(B_UPDATE, a, nullptr, buf, kLen), B_CONFLICT);
}

// ---- two processes ----------------------------------------------------------

struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(fd), 0); }
    ~Pipe()
    {
        ::close(fd[0]);
        ::close(fd[1]);
    }
    void put(char c) { EXPECT_EQ(::write(fd[1], &c, 1), 1); }
    // the next byte, or 0 after a timeout or the writer's end
    char get(int ms = 10000)
    {
        pollfd p{fd[0], POLLIN, 0};
        if (::poll(&p, 1, ms) != 1)
            return 0;
        char c = 0;
        return ::read(fd[0], &c, 1) == 1 ? c : 0;
    }
};

pid_t spawn(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    return pid;
}

// One write of a record through handle `w`: 'u' update, 'i' insert or
// 'd' delete of `record` (its key first); an update with `movedFrom` is of
// the record of that key, moved to the key of `record`.
int writeOne(uint16_t w, char op, const char* record, const char* movedFrom = nullptr)
{
    char rec[kLen];
    std::memcpy(rec, movedFrom ? movedFrom : record, op == 'd' || movedFrom ? 2 : kLen);
    if (op == 'i')
        return BtrWrite(B_INSERT, w, nullptr, rec, kLen);
    if (const int st = BtrGet(B_GET_EQUAL, w, rec, rec, kLen))
        return st;
    std::memcpy(rec, record, op == 'd' ? 2 : kLen);
    return op == 'u' ? BtrWrite(B_UPDATE, w, nullptr, rec, kLen)
                     : BtrWrite(B_DELETE, w, nullptr, nullptr, 0);
}

// Who writes in the middle of a run of reads: nobody, another process, or
// another handle of this one.
enum class Writer {
    Nobody,
    OtherProcess,
    OtherHandle
};

// Runs `write` on a handle of `file` of its own, in a child process or in
// this one: 0 once it wrote, else what failed.
int writeBy(Writer by, const std::string& file, const std::function<int(uint16_t)>& write)
{
    const auto body = [&]() -> int {
        uint16_t w = 0;
        if (BtrOpenFile(&w, file.c_str(), 0, 0))
            return 10;
        const int st = write(w);
        BtrCloseFile(w);
        return st ? 11 : 0;
    };
    if (by == Writer::Nobody)
        return 0;
    if (by == Writer::OtherHandle)
        return body();
    const pid_t child = spawn(body);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A read from a key, something written, and a read from a key again.
struct ReadAgain {
    const char* what;
    bool inTransaction;
    const char* first;  // key of the first read
    Writer by;
    char op;             // 'u' update, 'i' insert, 'd' delete ...
    const char* record;  // ... of this record (its key first)
    const char* then;    // key of the second read
    int status;
    const char* read;  // what the second read gives
};

TEST_F(Locks, LocksHoldAcrossProcessesAndDieWithTheirProcess)
{
    Pipe toChild, toParent;
    const std::string file = path("l.db");
    const std::string released = path("released");
    const pid_t child = spawn([&]() -> int {
        uint16_t h = 0;
        char key[2], rec[kLen];
        if (BtrOpenFile(&h, file.c_str(), 0, 0))
            return 10;
        std::memcpy(key, "r1", 2);
        if (BtrGet(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, h, key, rec, kLen))
            return 11;
        toParent.put('a');
        if (toChild.get() != 'x')
            return 12;
        BtrUnlock(-2, h, nullptr);
        toParent.put('b');
        if (toChild.get() != 'y')
            return 13;
        std::memcpy(key, "r3", 2);
        if (BtrGet(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, h, key, rec, kLen))
            return 14;
        toParent.put('c');
        ::usleep(300000);
        std::ofstream(released)
            .close();  // made before the release: a waiter that got in early cannot see it
        BtrUnlock(-2, h, nullptr);
        if (toChild.get() != 'z')
            return 15;
        std::memcpy(key, "r2", 2);
        if (BtrGet(B_GET_EQUAL + B_LOCK_SINGLE_NOWAIT, h, key, rec, kLen))
            return 16;
        toParent.put('d');
        for (;;)
            ::pause();
    });
    ASSERT_GT(child, 0);

    ASSERT_EQ(toParent.get(), 'a');
    EXPECT_EQ(read(b, "r1", B_LOCK_SINGLE_NOWAIT), B_RECORD_IN_USE);
    EXPECT_EQ(read(b, "r1", B_LOCK_MULTI_NOWAIT), B_RECORD_IN_USE);
    ASSERT_EQ(read(b, "r1"), 0);
    EXPECT_EQ(BtrWrite(B_UPDATE, b, nullptr, buf, kLen), B_RECORD_IN_USE);
    EXPECT_EQ(read(b, "r2", B_LOCK_SINGLE_NOWAIT), 0) << "only the locked record is held";
    BtrUnlock(0, b, nullptr);
    toChild.put('x');

    ASSERT_EQ(toParent.get(), 'b');
    EXPECT_EQ(read(b, "r1", B_LOCK_SINGLE_NOWAIT), 0) << "released by the other process";
    BtrUnlock(0, b, nullptr);
    toChild.put('y');

    ASSERT_EQ(toParent.get(), 'c');
    EXPECT_EQ(read(b, "r3", B_LOCK_SINGLE_WAIT), 0);
    EXPECT_TRUE(std::filesystem::exists(released)) << "the wait read blocked until the release";
    BtrUnlock(0, b, nullptr);
    toChild.put('z');

    ASSERT_EQ(toParent.get(), 'd');
    EXPECT_EQ(read(b, "r2", B_LOCK_SINGLE_NOWAIT), B_RECORD_IN_USE);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "child ended early with " << WEXITSTATUS(status);
    // A server lets the locks of a connection go once it sees the
    // connection end: a moment after the kill.
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(serverStore() ? 2000 : 0);
    int st = read(b, "r2", B_LOCK_SINGLE_NOWAIT);
    while (st == B_RECORD_IN_USE && std::chrono::steady_clock::now() < until) {
        ::usleep(5000);
        st = read(b, "r2", B_LOCK_SINGLE_NOWAIT);
    }
    EXPECT_EQ(st, 0) << "the killed process's lock is gone";
}

// Several records of one file updated together inside a transaction, while
// another process holds a lock on one record of the file or on none: each
// locked record refuses its update (84) and stops the group there, and a
// lock on a record between them that the group does not write keeps none
// of them out.
TEST_F(Locks, UpdatesMadeTogetherSeeTheLocksOfAnotherProcess)
{
    const char* const keys[] = {"g1", "g2", "g3", "g4", "g5", "g6", "g7"};
    const int group[] = {0, 1, 3, 4, 6};  // g3 and g6 are not written
    constexpr int kGroup = 5;
    struct Case {
        const char* what;
        int locked;  // the record the other process locks; -1: none
        int status;
        int done;
    } const cases[] = {
        {"none locked", -1, 0, 5},
        {"a record between them locked", 2, 0, 5},
        {"another record between them locked", 5, 0, 5},
        {"the first locked", 0, B_RECORD_IN_USE, 0},
        {"the third locked", 3, B_RECORD_IN_USE, 2},
        {"the last locked", 6, B_RECORD_IN_USE, 4},
    };
    uint16_t g = make("g.db", kLen, {{1, 2, 0}}, 1);
    char rec[kLen + 1] = {};
    for (const char* k : keys) {
        std::snprintf(rec, sizeof rec, "%s 0    ", k);
        ASSERT_EQ(BtrWrite(B_INSERT, g, nullptr, rec, kLen), 0);
    }
    Pipe toChild, toParent;
    const std::string file = path("g.db");
    const pid_t child = spawn([&]() -> int {
        uint16_t h = 0;
        if (BtrOpenFile(&h, file.c_str(), 0, 0))
            return 10;
        for (;;) {
            const char c = toChild.get(30000);
            if (c == 'q' || c == 0)
                return 0;
            char key[2] = {'g', c}, r[kLen];
            if (BtrGet(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, h, key, r, kLen))
                return 11;
            toParent.put('l');
            if (toChild.get(30000) != 'u')
                return 12;
            BtrUnlock(-2, h, nullptr);
            toParent.put('r');
        }
    });
    ASSERT_GT(child, 0);
    uint16_t hs[kGroup] = {};
    for (uint16_t& h : hs)
        ASSERT_EQ(BtrOpenFile(&h, file.c_str(), 0, 0), 0);
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++round;
        if (c.locked >= 0) {
            toChild.put(keys[c.locked][1]);
            ASSERT_EQ(toParent.get(), 'l');
        }
        ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
        char recs[kGroup][kLen + 1] = {};
        void* records[kGroup];
        for (int i = 0; i < kGroup; ++i) {
            char key[2] = {keys[group[i]][0], keys[group[i]][1]};
            ASSERT_EQ(BtrGet(B_GET_EQUAL, hs[i], key, recs[i], kLen), 0);
            recs[i][3] = char('0' + round);
            records[i] = recs[i];
        }
        int done = -1;
        EXPECT_EQ(RecmanUpdateMany(kGroup, hs, records, nullptr, &done), c.status);
        EXPECT_EQ(done, c.done);
        ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);
        if (c.locked >= 0) {
            toChild.put('u');
            ASSERT_EQ(toParent.get(), 'r');
        }
        for (int i = 0; i < kGroup; ++i) {
            char key[2] = {keys[group[i]][0], keys[group[i]][1]}, stored[kLen + 1] = {};
            ASSERT_EQ(BtrGet(B_GET_EQUAL, g, key, stored, kLen), 0);
            EXPECT_EQ(stored[3] == char('0' + round), i < c.done) << keys[group[i]];
        }
    }
    toChild.put('q');
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child ended with " << status;
}

// Inside a long transaction, a lock another process takes after the
// transaction's first update of the file keeps a later update of that
// record out (84), as it does outside a transaction.
TEST_F(Locks, ALockTakenInTheMiddleOfALongTransactionKeepsItsRecordOut)
{
    Pipe toChild, toParent;
    const std::string file = path("l.db");
    const pid_t child = spawn([&]() -> int {
        uint16_t h = 0;
        char key[2] = {'r', '2'}, r[kLen];
        if (BtrOpenFile(&h, file.c_str(), 0, 0) || toChild.get(30000) != 'l')
            return 10;
        if (BtrGet(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, h, key, r, kLen))
            return 11;
        toParent.put('l');
        return toChild.get(30000) == 'q' ? 0 : 12;
    });
    ASSERT_GT(child, 0);
    ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
    ASSERT_EQ(read(a, "r1"), 0);
    buf[3] = '1';
    ASSERT_EQ(BtrWrite(B_UPDATE, a, nullptr, buf, kLen), 0);
    toChild.put('l');
    ASSERT_EQ(toParent.get(), 'l');
    ::usleep(200000);  // the transaction goes on
    ASSERT_EQ(read(a, "r2"), 0);
    buf[3] = '1';
    EXPECT_EQ(BtrWrite(B_UPDATE, a, nullptr, buf, kLen), B_RECORD_IN_USE);
    ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);
    toChild.put('q');
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child ended with " << status;
}

TEST_F(Locks, AReadingRunSeesAnotherProcessesWrites)
{
    for (const char* r : {"r4 four ", "r5 five ", "r6 six  "})
        ASSERT_EQ(BtrWrite(B_INSERT, a, nullptr, const_cast<char*>(r), kLen), 0);
    Pipe toChild, toParent;
    const std::string file = path("l.db");
    const pid_t child = spawn([&]() -> int {
        uint16_t h = 0;
        char key[2] = {'r', '5'}, rec[kLen];
        if (BtrOpenFile(&h, file.c_str(), 0, 0))
            return 10;
        if (toChild.get() != 'x')
            return 11;
        if (BtrGet(B_GET_EQUAL, h, key, rec, kLen))
            return 12;
        rec[3] = 'F';
        if (BtrWrite(B_UPDATE, h, nullptr, rec, kLen))
            return 13;
        key[1] = '4';
        if (BtrGet(B_GET_EQUAL, h, key, rec, kLen) || BtrWrite(B_DELETE, h, nullptr, nullptr, 0))
            return 14;
        if (BtrWrite(B_INSERT, h, nullptr, const_cast<char*>("r7 seven"), kLen))
            return 15;
        toParent.put('a');
        return 0;
    });
    // the reader is three records into a run (rows after it read ahead) when
    // the other process updates r5, deletes r4 and adds r7
    char key[2];
    std::string seen;
    ASSERT_EQ(BtrGet(B_GET_FIRST, b, key, buf, kLen), 0);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(BtrGet(B_GET_NEXT, b, key, buf, kLen), 0);
        seen += buf[1];
    }
    toChild.put('x');
    ASSERT_EQ(toParent.get(), 'a');
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    while (BtrGet(B_GET_NEXT, b, key, buf, kLen) == 0) {
        seen += buf[1];
        if (buf[1] == '5') {
            EXPECT_EQ(buf[3], 'F') << "the other process's update is read";
        }
    }
    EXPECT_EQ(seen, "23567");
}

// A record found by a search and then locked by its position (as a run
// takes each record it walks to) is read as it stands once locked: what
// another process committed after the search is seen, also inside a
// transaction whose reads of the file share one snapshot; so is what it
// committed before a search that read that older snapshot.
TEST_F(Locks, ALockedReadSeesWhatAnotherProcessChangedAfterTheRecordWasFound)
{
    const std::string file = path("l.db");
    struct Case {
        const char* what;
        bool inTransaction;
        bool sameHandle;   // the lock is taken by the handle that found the record
        bool changeFirst;  // the change comes after a first read, before the search
        const char* written;
    } cases[] = {
        {"outside a transaction", false, false, false, "r2 ext1 "},
        {"inside a transaction", true, false, false, "r2 ext2 "},
        {"inside a transaction, by the handle that found it", true, true, false, "r2 ext3 "},
        {"outside a transaction, by the handle that found it", false, true, false, "r2 ext4 "},
        {"inside a transaction that read the file before", true, false, true, "r2 ext5 "},
    };
    for (const Case& c : cases) {
        const auto change = [&] {
            ASSERT_EQ(writeBy(Writer::OtherProcess, file,
                              [&](uint16_t w) {
                                  char rec[kLen] = {'r', '2'};
                                  if (const int st = BtrGet(B_GET_EQUAL, w, rec, rec, kLen))
                                      return st;
                                  std::memcpy(rec, c.written, kLen);
                                  return BtrWrite(B_UPDATE, w, nullptr, rec, kLen);
                              }),
                      0)
                << c.what;
        };
        if (c.inTransaction) {
            ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0) << c.what;
        }
        if (c.changeFirst) {
            ASSERT_EQ(read(b, "r3"), 0) << c.what;
            change();
        }
        char key[2] = {'r', '1'};
        ASSERT_EQ(BtrGet(B_GET_GREATER, b, key, buf, kLen), 0) << c.what;
        ASSERT_EQ(std::string(buf, 2), "r2") << c.what;
        uint32_t pos = 0;
        ASSERT_EQ(BtrGet(B_GET_POSITION, b, nullptr, &pos, 4), 0) << c.what;
        if (!c.changeFirst)
            change();
        const uint16_t locker = c.sameHandle ? b : a;
        std::memset(buf, 0, sizeof buf);
        std::memcpy(buf, &pos, 4);
        ASSERT_EQ(BtrGet(B_GET_DIRECT + B_LOCK_MULTI_NOWAIT, locker, key, buf, kLen), 0) << c.what;
        EXPECT_EQ(std::string(buf, kLen), c.written) << c.what;
        buf[7] = 'U';
        EXPECT_EQ(BtrWrite(B_UPDATE, locker, nullptr, buf, kLen), 0)
            << c.what << ": the record read under the lock is the current one";
        if (c.inTransaction) {
            ASSERT_EQ(BtrTransaction(B_END_TRAN), 0) << c.what;
        }
        for (uint16_t h : {a, b})
            BtrUnlock(-2, h, nullptr);
    }
}

// Reads of several records from a key, one after another (as a run reads
// the lines of one sale after another): each gives the records as they
// stand, whatever another process or another handle wrote since the read
// before (inside a transaction, the transaction's own writes).
TEST_F(Locks, GetManyFromEachKeyInTurnSeesWhatWasWrittenSinceTheReadBefore)
{
    using By = Writer;
    const ReadAgain cases[] = {
        {"nothing written", false, "r1", By::Nobody, 0, nullptr, "r2", 0, "r2 two  r3 three"},
        {"updated by another process", false, "r1", By::OtherProcess, 'u', "r2 new  ", "r2", 0,
         "r2 new  r3 three"},
        {"updated inside a transaction", true, "r1", By::OtherHandle, 'u', "r3 new  ", "r2", 0,
         "r2 two  r3 new  "},
        {"inserted by another process", false, "r0", By::OtherProcess, 'i', "r0 zero ", "r0", 0,
         "r0 zero r1 one  "},
        {"deleted by another process", false, "r1", By::OtherProcess, 'd', "r2", "r2", 0,
         "r3 three"},
        {"updated through another handle", false, "r1", By::OtherHandle, 'u', "r2 mine ", "r2", 0,
         "r2 mine r3 three"},
        {"nothing past the last", false, "r3", By::Nobody, 0, nullptr, "r4", B_END_OF_FILE, ""},
        {"added past the last", false, "r3", By::OtherProcess, 'i', "r4 four ", "r4", 0,
         "r4 four "},
    };
    int n = 0;
    for (const ReadAgain& c : cases) {
        const std::string name = "many" + std::to_string(n++) + ".db";
        const std::string file = path(name);
        const uint16_t h = make(name, kLen, {{1, 2, 0}}, 1);
        for (const char* r : {"r1 one  ", "r2 two  ", "r3 three"})
            ASSERT_EQ(BtrWrite(B_INSERT, h, nullptr, const_cast<char*>(r), kLen), 0);
        const auto write = [&](uint16_t w) { return writeOne(w, c.op, c.record); };
        if (c.inTransaction) {
            ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0) << c.what;
        }
        char key[2], got[2 * kLen];
        std::memcpy(key, c.first, 2);
        int count = 2;
        ASSERT_EQ(RecmanGetMany(h, B_GET_GE, key, got, kLen, &count), 0) << c.what;
        ASSERT_EQ(writeBy(c.by, file, write), 0) << c.what;
        std::memcpy(key, c.then, 2);
        count = 2;
        EXPECT_EQ(RecmanGetMany(h, B_GET_GE, key, got, kLen, &count), c.status) << c.what;
        EXPECT_EQ(std::string(got, size_t(count) * kLen), c.read) << c.what;
        if (c.inTransaction) {
            ASSERT_EQ(BtrTransaction(B_END_TRAN), 0) << c.what;
        }
        ASSERT_EQ(BtrCloseFile(h), 0);
    }
}

// A walk by key, each step a get greater from the key of the record the
// step before gave (as a run takes one record after another), gives the
// records as they stand at each step: what another process or another
// handle of this one wrote in the middle of the walk is seen, inside a
// transaction or not.
TEST_F(Locks, AWalkByKeySeesWhatWasWrittenInTheMiddleOfIt)
{
    using By = Writer;
    struct Case {
        const char* what;
        bool inTransaction;
        By by;
        char op;             // 'u' update, 'i' insert, 'd' delete ...
        const char* record;  // ... of this record (its key first), once r3 is walked
        const char* moved;   // an update that changes the key: the record's key before
        const char* walk;    // the records walked
    } cases[] = {
        {"nothing written", false, By::Nobody, 0, nullptr, nullptr, "r1 r2 r3 r5 r7 r9 "},
        {"updated ahead by another process", false, By::OtherProcess, 'u', "r7 new  ", nullptr,
         "r1 r2 r3 r5 r7 new r9 "},
        {"inserted ahead by another process", false, By::OtherProcess, 'i', "r6 six  ", nullptr,
         "r1 r2 r3 r5 r6 six r7 r9 "},
        {"deleted ahead by another process", false, By::OtherProcess, 'd', "r5", nullptr,
         "r1 r2 r3 r7 r9 "},
        {"updated ahead through another handle", true, By::OtherHandle, 'u', "r7 mine ", nullptr,
         "r1 r2 r3 r5 r7 mine r9 "},
        {"updated behind through another handle", true, By::OtherHandle, 'u', "r3 mine ", nullptr,
         "r1 r2 r3 r5 r7 r9 "},
        {"updated behind outside a transaction", false, By::OtherHandle, 'u', "r3 mine ", nullptr,
         "r1 r2 r3 r5 r7 r9 "},
        {"moved ahead through another handle", true, By::OtherHandle, 'u', "r8 was3 ", "r3",
         "r1 r2 r3 r5 r7 r8 was3 r9 "},
        {"inserted ahead through another handle", true, By::OtherHandle, 'i', "r4 four ", nullptr,
         "r1 r2 r3 r4 four r5 r7 r9 "},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "walk" + std::to_string(n++) + ".db";
        const std::string file = path(name);
        const uint16_t h = make(name, kLen, {{1, 2, KF_MODIFIABLE}}, 1);
        for (const char* r :
             {"r1      ", "r2      ", "r3      ", "r5      ", "r7      ", "r9      "})
            ASSERT_EQ(BtrWrite(B_INSERT, h, nullptr, const_cast<char*>(r), kLen), 0);
        const auto write = [&](uint16_t w) { return writeOne(w, c.op, c.record, c.moved); };
        if (c.inTransaction) {
            ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0) << c.what;
        }
        std::string walked;
        char key[2] = {'r', '1'}, rec[kLen];
        for (int st = BtrGet(B_GET_EQUAL, h, key, rec, kLen); st == 0;
             st = BtrGet(B_GET_GREATER, h, key, rec, kLen)) {
            std::string tail(rec + 3, kLen - 3);
            tail.erase(tail.find_last_not_of(' ') + 1);
            walked += std::string(rec, 2) + (tail.empty() ? "" : " " + tail) + " ";
            if (std::string(rec, 2) == "r3") {
                ASSERT_EQ(writeBy(c.by, file, write), 0) << c.what;
            }
        }
        EXPECT_EQ(walked, c.walk) << c.what;
        if (c.inTransaction) {
            ASSERT_EQ(BtrTransaction(B_END_TRAN), 0) << c.what;
        }
        ASSERT_EQ(BtrCloseFile(h), 0);
    }
}

// Searches at or after one key after another (as a run looks up each
// sale's open items): each finds the record as it stands, whatever another
// process or another handle wrote since the search before (inside a
// transaction, the transaction's own writes).
TEST_F(Locks, SearchesFromOneKeyAfterAnotherSeeWhatWasWrittenSinceTheSearchBefore)
{
    using By = Writer;
    const ReadAgain cases[] = {
        {"nothing written", false, "r2", By::Nobody, 0, nullptr, "r3", 0, "r3 three"},
        {"from a key before the first", false, "r2", By::Nobody, 0, nullptr, "r1", 0, "r1 one  "},
        {"updated by another process", false, "r2", By::OtherProcess, 'u', "r3 new  ", "r3", 0,
         "r3 new  "},
        {"inserted by another process", false, "r2", By::OtherProcess, 'i', "r2 two  ", "r2", 0,
         "r2 two  "},
        {"deleted by another process", false, "r2", By::OtherProcess, 'd', "r3", "r3", 0,
         "r5 five "},
        {"updated inside a transaction", true, "r2", By::OtherHandle, 'u', "r3 mine ", "r3", 0,
         "r3 mine "},
        {"inserted inside a transaction", true, "r2", By::OtherHandle, 'i', "r2 mine ", "r2", 0,
         "r2 mine "},
        {"nothing past the last", false, "r6", By::Nobody, 0, nullptr, "r7", B_END_OF_FILE,
         nullptr},
        {"added past the last", false, "r6", By::OtherProcess, 'i', "r8 eight", "r7", 0,
         "r8 eight"},
    };
    int n = 0;
    for (const ReadAgain& c : cases) {
        const std::string name = "from" + std::to_string(n++) + ".db";
        const std::string file = path(name);
        const uint16_t h = make(name, kLen, {{1, 2, 0}}, 1);
        for (const char* r : {"r1 one  ", "r3 three", "r5 five "})
            ASSERT_EQ(BtrWrite(B_INSERT, h, nullptr, const_cast<char*>(r), kLen), 0);
        const auto write = [&](uint16_t w) { return writeOne(w, c.op, c.record); };
        if (c.inTransaction) {
            ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0) << c.what;
        }
        char key[2], rec[kLen];
        std::memcpy(key, c.first, 2);
        BtrGet(B_GET_GE, h, key, rec, kLen);
        ASSERT_EQ(writeBy(c.by, file, write), 0) << c.what;
        std::memcpy(key, c.then, 2);
        EXPECT_EQ(BtrGet(B_GET_GE, h, key, rec, kLen), c.status) << c.what;
        if (c.read) {
            EXPECT_EQ(std::string(rec, kLen), c.read) << c.what;
        }
        if (c.inTransaction) {
            ASSERT_EQ(BtrTransaction(B_END_TRAN), 0) << c.what;
        }
        ASSERT_EQ(BtrCloseFile(h), 0);
    }
}

TEST_F(RecmanTest, AWriteThatReturnedSurvivesKillOfItsProcess)
{
    const std::string file = path("d.db");
    uint16_t h = make("d.db", 16, {{1, 4, 0x100, KT_INTEGER}}, 1);
    BtrCloseFile(h);
    Pipe acks;
    const pid_t child = spawn([&]() -> int {
        uint16_t w = 0;
        if (BtrOpenFile(&w, file.c_str(), 0, 0))
            return 10;
        uint8_t rec[16];
        for (int32_t i = 1;; ++i) {
            std::memset(rec, 'v', sizeof rec);
            std::memcpy(rec, &i, 4);
            if (BtrWrite(B_INSERT, w, nullptr, rec, 16))
                return 11;
            if (i > 1) {  // and mark the previous record updated
                int32_t k = i - 1;
                if (BtrGet(B_GET_EQUAL, w, &k, rec, 16))
                    return 12;
                rec[8] = 'U';
                if (BtrWrite(B_UPDATE, w, nullptr, rec, 16))
                    return 13;
            }
            acks.put('+');
        }
    });
    int acked = 0;
    while (acked < 300 && acks.get() == '+')
        ++acked;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(acked, 300) << "child ended with " << WEXITSTATUS(status);

    ASSERT_EQ(BtrOpenFile(&h, file.c_str(), 0, 0), 0);
    ASSERT_GE(BtrGetRecordCount(h), acked);
    uint8_t rec[16];
    for (int32_t i = 1; i <= acked; ++i) {
        int32_t k = i;
        ASSERT_EQ(BtrGet(B_GET_EQUAL, h, &k, rec, 16), 0) << "record " << i;
        if (i < acked) {
            EXPECT_EQ(rec[8], 'U') << "update of record " << i;
        }
    }
    // the file is whole: the key order and the physical order agree in count
    int byKey = 0, byStep = 0;
    int32_t k;
    for (int st = BtrGet(B_GET_FIRST, h, &k, rec, 16); st == 0;
         st = BtrGet(B_GET_NEXT, h, &k, rec, 16))
        ++byKey;
    for (int st = BtrGet(B_STEP_FIRST, h, &k, rec, 16); st == 0;
         st = BtrGet(B_STEP_NEXT, h, &k, rec, 16))
        ++byStep;
    EXPECT_EQ(byKey, byStep);
    EXPECT_EQ(byKey, BtrGetRecordCount(h));
}

}  // namespace
