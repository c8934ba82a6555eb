// Record-manager transactions: all or nothing over every
// file a process writes between begin and end, also across a kill -9
// between the commits of two files; reads inside see their own writes;
// locks taken inside are held to the end; other processes see nothing of a
// transaction before its end.
#include <dirent.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "multiproc.hpp"
#include "tests/support/folders.h"
#include "tests/support/unsynced_disk.h"
#include "txlog.hpp"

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

Rec rec(int32_t id, const char* text = "transaction")
{
    Rec r{};
    r.id = id;
    std::strncpy(r.text, text, sizeof r.text);
    return r;
}

class Tran : public RecmanTest {
protected:
    void SetUp() override
    {
        RecmanTest::SetUp();
        for (int i = 0; i < 3; ++i) {
            names[i] = path("t" + std::to_string(i) + ".db");
            auto spec = fileSpec(kLen, 1);
            auto keys = segBlock({{1, 4, KF_EXTENDED, KT_INTEGER}});
            ASSERT_EQ(BtrCreateFile(names[i].c_str(), spec.data(), keys.data()), 0);
        }
    }
    void openAll() { openAll(names); }
    void openAll(const std::string (&files)[3])
    {
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(BtrOpenFile(&h[i], files[i].c_str(), 0, 0), 0) << files[i];
    }
    int count(int i) { return BtrGetRecordCount(h[i]); }
    bool has(uint16_t handle, int32_t id)
    {
        Rec r;
        int32_t k = id;
        return BtrGet(B_GET_EQUAL, handle, &k, &r, kLen) == 0;
    }
    std::string names[3];
    uint16_t h[3] = {};
};

TEST_F(Tran, BeginInsertIntoThreeFilesAbortLeavesNone)
{
    openAll();
    ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
    for (int i = 0; i < 3; ++i) {
        Rec r = rec(i + 1);
        ASSERT_EQ(BtrWrite(B_INSERT, h[i], nullptr, &r, kLen), 0);
        EXPECT_EQ(count(i), 1) << "the transaction reads its own write";
    }
    ASSERT_EQ(BtrTransaction(B_ABORT_TRAN), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(count(i), 0) << "file " << i;
    RecmanReset();
    openAll();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(count(i), 0) << "file " << i << " after reopening";
}

TEST_F(Tran, BeginWritesEndLeavesAll)
{
    openAll();
    Rec before = rec(50, "before");
    ASSERT_EQ(BtrWrite(B_INSERT, h[1], nullptr, &before, kLen), 0);
    ASSERT_EQ(BtrWrite(B_INSERT, h[2], nullptr, &before, kLen), 0);
    ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
    for (int i = 0; i < 3; ++i) {
        for (int32_t id = 1; id <= 4; ++id) {
            Rec r = rec(id);
            ASSERT_EQ(BtrWrite(B_INSERT, h[i], nullptr, &r, kLen), 0);
        }
    }
    Rec r;
    int32_t k = 50;
    ASSERT_EQ(BtrGet(B_GET_EQUAL, h[1], &k, &r, kLen), 0);
    std::strcpy(r.text, "changed");
    ASSERT_EQ(BtrWrite(B_UPDATE, h[1], nullptr, &r, kLen), 0);
    ASSERT_EQ(BtrGet(B_GET_EQUAL, h[2], &k, &r, kLen), 0);
    ASSERT_EQ(BtrWrite(B_DELETE, h[2], nullptr, nullptr, 0), 0);
    ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);
    RecmanReset();
    openAll();
    EXPECT_EQ(count(0), 4);
    EXPECT_EQ(count(1), 5);
    EXPECT_EQ(count(2), 4);
    ASSERT_EQ(BtrGet(B_GET_EQUAL, h[1], &k, &r, kLen), 0);
    EXPECT_STREQ(r.text, "changed");
    EXPECT_FALSE(has(h[2], 50));

    // an abort puts back updates and deletes too
    ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
    ASSERT_EQ(BtrGet(B_GET_EQUAL, h[1], &k, &r, kLen), 0);
    std::strcpy(r.text, "again");
    ASSERT_EQ(BtrWrite(B_UPDATE, h[1], nullptr, &r, kLen), 0);
    k = 1;
    ASSERT_EQ(BtrGet(B_GET_EQUAL, h[0], &k, &r, kLen), 0);
    ASSERT_EQ(BtrWrite(B_DELETE, h[0], nullptr, nullptr, 0), 0);
    ASSERT_EQ(BtrTransaction(B_ABORT_TRAN), 0);
    k = 50;
    ASSERT_EQ(BtrGet(B_GET_EQUAL, h[1], &k, &r, kLen), 0);
    EXPECT_STREQ(r.text, "changed");
    EXPECT_TRUE(has(h[0], 1));
}

// Handles closed together: each file whose last handle goes is closed with
// every commit in it (its write-ahead log folded in); a file another handle
// still holds goes on; a handle given twice closes once, and one that is not
// open gives 3 while the others close.
TEST_F(Tran, FilesClosedTogetherKeepEveryCommitAndAFileStillHeldGoesOn)
{
    openAll();
    uint16_t kept = 0;
    ASSERT_EQ(BtrOpenFile(&kept, names[2].c_str(), 0, 0), 0);
    for (int32_t t = 0; t < 3; ++t) {
        ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
        for (int i = 0; i < 3; ++i)
            for (int32_t id = 1; id <= 40; ++id) {
                Rec r = rec(t * 100 + id);
                ASSERT_EQ(BtrWrite(B_INSERT, h[i], nullptr, &r, kLen), 0);
            }
        ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);
    }
    const uint16_t together[] = {h[0], h[1], h[0], h[2]};
    ASSERT_EQ(RecmanCloseMany(4, together), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(count(i), -1) << "file " << i << " closed";
        if (i < 2 && !serverStore()) {
            EXPECT_FALSE(std::filesystem::exists(names[i] + "-wal")) << "file " << i;
        }
    }
    EXPECT_TRUE(has(kept, 240)) << "the file another handle holds goes on";
    Rec r = rec(500);
    EXPECT_EQ(BtrWrite(B_INSERT, kept, nullptr, &r, kLen), 0);

    const uint16_t notOpen[] = {h[0], kept};
    EXPECT_EQ(RecmanCloseMany(2, notOpen), B_FILE_NOT_OPEN);
    EXPECT_EQ(BtrGetRecordCount(kept), -1) << "closed all the same";
    RecmanReset();
    openAll();
    EXPECT_EQ(count(0), 120);
    EXPECT_EQ(count(1), 120);
    EXPECT_EQ(count(2), 121);
}

// Files closed together with a watch: it hears 0 of the files first and
// all of them last, the count never going back, and the files keep every
// commit.
TEST_F(Tran, FilesClosedTogetherAreCountedToTheirEnd)
{
    openAll();
    ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
    for (int i = 0; i < 3; ++i)
        for (int32_t id = 1; id <= 40; ++id) {
            Rec r = rec(id);
            ASSERT_EQ(BtrWrite(B_INSERT, h[i], nullptr, &r, kLen), 0);
        }
    ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);
    std::vector<std::pair<int, int>> told;
    const uint16_t together[] = {h[0], h[1], h[2]};
    ASSERT_EQ(RecmanCloseManyWatched(
                  3, together,
                  [](int closed, int total, void* context) {
                      static_cast<std::vector<std::pair<int, int>>*>(context)->emplace_back(closed,
                                                                                            total);
                  },
                  &told),
              0);
    if (!serverStore()) {
        ASSERT_GE(told.size(), 2u);
        EXPECT_EQ(told.front(), std::make_pair(0, 3));
        EXPECT_EQ(told.back(), std::make_pair(3, 3));
        for (std::size_t i = 1; i < told.size(); ++i)
            EXPECT_GE(told[i].first, told[i - 1].first);
    }
    RecmanReset();
    openAll();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(count(i), 40) << "file " << i;
}

TEST_F(Tran, NestedBeginAndEndOrAbortWithoutBeginGiveTheirStatuses)
{
    openAll();
    EXPECT_EQ(BtrTransaction(B_END_TRAN), B_NO_TRANSACTION);
    EXPECT_EQ(BtrTransaction(B_ABORT_TRAN), B_NO_TRANSACTION);
    EXPECT_EQ(BtrTransaction(7), B_INVALID_OPERATION);
    ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
    EXPECT_EQ(BtrTransaction(B_BEGIN_TRAN), B_TRANSACTION_ACTIVE);
    EXPECT_EQ(BtrGet(B_BEGIN_TRAN, h[0], nullptr, nullptr, 0), B_TRANSACTION_ACTIVE)
        << "op 19 through BtrGet";
    Rec r = rec(9);
    ASSERT_EQ(BtrWrite(B_INSERT, h[0], nullptr, &r, kLen), 0);
    EXPECT_EQ(BtrWrite(B_END_TRAN, 0, nullptr, nullptr, 0), 0) << "op 20 through BtrWrite";
    EXPECT_EQ(BtrGet(B_ABORT_TRAN, 0, nullptr, nullptr, 0), B_NO_TRANSACTION);
    EXPECT_EQ(count(0), 1);
    // supplemental keys are not made or dropped inside a transaction
    ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
    auto sup = segBlock({{5, 4, KF_DUPLICATES}}, 0);
    EXPECT_EQ(BtrCreateSupIndex(h[0], int(sup.size()), sup.data()), B_NOT_ALLOWED);
    EXPECT_EQ(BtrTransaction(B_ABORT_TRAN), 0);
}

TEST_F(Tran, ReadsInsideSeeOwnWritesThroughEveryHandle)
{
    openAll();
    uint16_t other = 0;
    ASSERT_EQ(BtrOpenFile(&other, names[0].c_str(), 0, 0), 0);
    for (int32_t id = 10; id < 20; ++id) {
        Rec r = rec(id);
        ASSERT_EQ(BtrWrite(B_INSERT, h[0], nullptr, &r, kLen), 0);
    }
    // the other handle is in a run of get next, rows read ahead
    Rec r;
    int32_t k = 0;
    ASSERT_EQ(BtrGet(B_GET_FIRST, other, &k, &r, kLen), 0);
    ASSERT_EQ(BtrGet(B_GET_NEXT, other, &k, &r, kLen), 0);
    ASSERT_EQ(BtrGet(B_GET_NEXT, other, &k, &r, kLen), 0);
    ASSERT_EQ(r.id, 12);
    ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
    Rec n = rec(13 + 100);
    k = 13;
    ASSERT_EQ(BtrGet(B_GET_EQUAL, h[0], &k, &r, kLen), 0);
    ASSERT_EQ(BtrWrite(B_DELETE, h[0], nullptr, nullptr, 0), 0);
    ASSERT_EQ(BtrWrite(B_INSERT, h[0], nullptr, &n, kLen), 0);
    std::vector<int32_t> seen;
    while (BtrGet(B_GET_NEXT, other, &k, &r, kLen) == 0)
        seen.push_back(r.id);
    EXPECT_EQ(seen, (std::vector<int32_t>{14, 15, 16, 17, 18, 19, 113}));
    EXPECT_TRUE(has(other, 113));
    ASSERT_EQ(BtrTransaction(B_ABORT_TRAN), 0);
    EXPECT_FALSE(has(other, 113));
    EXPECT_TRUE(has(other, 13));
}

TEST_F(Tran, LocksTakenInsideAreHeldToTheEnd)
{
    openAll();
    for (int32_t id = 1; id <= 3; ++id) {
        Rec r = rec(id);
        ASSERT_EQ(BtrWrite(B_INSERT, h[0], nullptr, &r, kLen), 0);
    }
    uint16_t other = 0;
    ASSERT_EQ(BtrOpenFile(&other, names[0].c_str(), 0, 0), 0);
    Rec r;
    int32_t k = 1;
    ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
    ASSERT_EQ(BtrGet(B_GET_EQUAL + B_LOCK_SINGLE_NOWAIT, h[0], &k, &r, kLen), 0);
    ASSERT_EQ(BtrWrite(B_UPDATE, h[0], nullptr, &r, kLen), 0);  // would release it outside
    k = 2;
    ASSERT_EQ(BtrGet(B_GET_EQUAL + B_LOCK_SINGLE_NOWAIT, h[0], &k, &r, kLen),
              0);  // would release 1
    ASSERT_EQ(BtrUnlock(0, h[0], nullptr), 0);
    k = 3;
    ASSERT_EQ(BtrGet(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, h[0], &k, &r, kLen), 0);
    ASSERT_EQ(BtrUnlock(-2, h[0], nullptr), 0);
    // Another process finds all three locked until the end.
    const pid_t kid = mp::spawn([&]() -> int {
        uint16_t elsewhere = 0;
        if (BtrOpenFile(&elsewhere, names[0].c_str(), 0, 0))
            return 10;
        for (int32_t id = 1; id <= 3; ++id) {
            Rec rr;
            int32_t kk = id;
            if (BtrGet(B_GET_EQUAL + B_LOCK_SINGLE_NOWAIT, elsewhere, &kk, &rr, kLen) !=
                B_RECORD_IN_USE)
                return 20 + id;
        }
        return 0;
    });
    EXPECT_EQ(mp::reap(kid), 0);
    ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);
    for (int32_t id = 1; id <= 3; ++id) {
        k = id;
        EXPECT_EQ(BtrGet(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, other, &k, &r, kLen), 0) << id;
    }
}

// The end lets go of the locks the transaction alone held, and of no
// other: one taken before it by another handle, or one a handle still
// holds, stays, also between positions that are let go.
// A transaction larger than a file's page cache writes some of its pages
// to the file's write-ahead log before its end. A file of records of a
// page each, for that.
class BigTransaction : public RecmanTest {
protected:
    static constexpr int kBig = 3000;
    void SetUp() override
    {
        RecmanTest::SetUp();
        file = path("big.db");
        auto spec = fileSpec(kBig, 1);
        auto keys = segBlock({{1, 4, KF_EXTENDED, KT_INTEGER}});
        ASSERT_EQ(BtrCreateFile(file.c_str(), spec.data(), keys.data()), 0);
    }
    // `count` records from `first`, each its id and `mark` over the page
    static int insert(uint16_t h, int32_t first, int count, char mark)
    {
        std::vector<char> r(kBig, mark);
        for (int32_t id = first; id < first + count; ++id) {
            std::memcpy(r.data(), &id, sizeof id);
            if (const int st = BtrWrite(B_INSERT, h, nullptr, r.data(), kBig))
                return st;
        }
        return 0;
    }
    // the records, id to its mark, as a new process reads them once the
    // -wal file's index is made anew from the -wal file itself
    std::map<int32_t, char> readBack()
    {
        RecmanReset();
        std::filesystem::remove(file + "-shm");
        std::map<int32_t, char> out;
        uint16_t h = 0;
        EXPECT_EQ(BtrOpenFile(&h, file.c_str(), 0, 0), 0);
        std::vector<char> r(kBig);
        int32_t key = 0;
        for (int st = BtrGet(B_GET_FIRST, h, &key, r.data(), kBig); st == 0;
             st = BtrGet(B_GET_NEXT, h, &key, r.data(), kBig)) {
            int32_t id = 0;
            std::memcpy(&id, r.data(), sizeof id);
            out[id] = r[kBig - 1];
        }
        BtrCloseFile(h);
        return out;
    }
    std::string file;
};

// Pages written early and changed again before the end: the log's frames
// are rewritten in place. A process that ends such a transaction and dies
// before closing the file leaves a log that holds the whole transaction.
TEST_F(BigTransaction, ACommittedTransactionThatOutgrewTheCacheIsWholeInTheLogAfterAKill)
{
    RMTEST_LOCAL_ONLY();
    const pid_t kid = mp::spawn([&]() -> int {
        uint16_t h = 0;
        if (BtrOpenFile(&h, file.c_str(), 0, 0) || BtrTransaction(B_BEGIN_TRAN))
            return 10;
        if (insert(h, 1, 400, 'a'))
            return 11;
        std::vector<char> r(kBig);
        for (int32_t id = 1; id <= 60; ++id) {
            if (BtrGet(B_GET_EQUAL, h, &id, r.data(), kBig))
                return 12;
            r[kBig - 1] = 'b';
            if (BtrWrite(B_UPDATE, h, nullptr, r.data(), kBig))
                return 13;
        }
        return BtrTransaction(B_END_TRAN) ? 14 : 0;  // and gone, the file not closed
    });
    ASSERT_EQ(mp::reap(kid, 60000), 0);
    const std::map<int32_t, char> got = readBack();
    ASSERT_EQ(got.size(), 400u);
    for (const auto& [id, mark] : got)
        EXPECT_EQ(mark, id <= 60 ? 'b' : 'a') << id;
}

// Pages written early for a transaction that is then undone never reach
// the log once another process has written its own transaction there.
TEST_F(BigTransaction, PagesWrittenEarlyForATransactionUndoneNeverLandOverAnotherProcesssCommit)
{
    RMTEST_LOCAL_ONLY();
    Pipe toKid, fromKid;
    const pid_t kid = mp::spawn([&]() -> int {
        uint16_t h = 0;
        if (BtrOpenFile(&h, file.c_str(), 0, 0) || BtrTransaction(B_BEGIN_TRAN))
            return 10;
        if (insert(h, 1000, 320, 'u'))
            return 11;
        if (BtrTransaction(B_ABORT_TRAN))
            return 12;
        fromKid.put('u');
        if (toKid.get(30000) != 'r')
            return 13;
        std::vector<char> r(kBig);
        int32_t key = 0;
        const int st = BtrGet(B_GET_FIRST, h, &key, r.data(), kBig);  // reads the log
        fromKid.put('r');
        return st == 0 && toKid.get(30000) == 'q' ? 0 : 14;
    });
    ASSERT_EQ(fromKid.get(30000), 'u');
    {
        uint16_t h = 0;
        ASSERT_EQ(BtrOpenFile(&h, file.c_str(), 0, 0), 0);
        ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
        ASSERT_EQ(insert(h, 1, 10, 'c'), 0);
        ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);
    }
    toKid.put('r');
    ASSERT_EQ(fromKid.get(30000), 'r');
    toKid.put('q');
    ASSERT_EQ(mp::reap(kid, 60000), 0);
    const std::map<int32_t, char> got = readBack();
    EXPECT_EQ(got.size(), 10u);
    for (const auto& [id, mark] : got)
        EXPECT_EQ(mark, 'c') << id;
}

TEST_F(Tran, TheEndLetsGoOnlyOfTheLocksHeldForTheTransaction)
{
    openAll();
    for (int32_t id = 1; id <= 6; ++id) {
        Rec r = rec(id);
        ASSERT_EQ(BtrWrite(B_INSERT, h[0], nullptr, &r, kLen), 0);
    }
    uint16_t before = 0;
    ASSERT_EQ(BtrOpenFile(&before, names[0].c_str(), 0, 0), 0);
    Rec r;
    int32_t k = 3;
    ASSERT_EQ(BtrGet(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, before, &k, &r, kLen), 0);
    ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
    for (int32_t id : {1, 2, 4, 6}) {
        k = id;
        ASSERT_EQ(BtrGet(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, h[0], &k, &r, kLen), 0) << id;
    }
    ASSERT_EQ(BtrUnlock(-2, h[0], nullptr), 0);
    k = 5;
    ASSERT_EQ(BtrGet(B_GET_EQUAL + B_LOCK_SINGLE_NOWAIT, h[0], &k, &r, kLen), 0);
    ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);
    const pid_t kid = mp::spawn([&]() -> int {
        uint16_t elsewhere = 0;
        if (BtrOpenFile(&elsewhere, names[0].c_str(), 0, 0))
            return 10;
        for (int32_t id = 1; id <= 6; ++id) {
            Rec rr;
            int32_t kk = id;
            const int want = id == 3 || id == 5 ? B_RECORD_IN_USE : 0;
            if (BtrGet(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, elsewhere, &kk, &rr, kLen) != want)
                return 20 + id;
        }
        return 0;
    });
    EXPECT_EQ(mp::reap(kid), 0) << "20 + the record whose lock is not as it should be";
}

TEST_F(Tran, ASecondProcessReadsNothingOfAnOpenTransaction)
{
    Pipe ready, go;
    const pid_t kid = mp::spawn([&]() -> int {
        uint16_t hs[3];
        for (int i = 0; i < 3; ++i)
            if (BtrOpenFile(&hs[i], names[i].c_str(), 0, 0))
                return 10;
        if (BtrTransaction(B_BEGIN_TRAN))
            return 11;
        for (int i = 0; i < 3; ++i)
            for (int32_t id = 1; id <= 5; ++id) {
                Rec r = rec(id);
                if (BtrWrite(B_INSERT, hs[i], nullptr, &r, kLen))
                    return 12;
            }
        ready.put('r');
        if (go.get() != 'g')
            return 13;
        if (BtrTransaction(B_END_TRAN))
            return 14;
        ready.put('e');
        return 0;
    });
    ASSERT_EQ(ready.get(), 'r');
    openAll();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(count(i), 0) << "file " << i;
        EXPECT_FALSE(has(h[i], 3));
        Rec r;
        int32_t k = 0;
        EXPECT_EQ(BtrGet(B_GET_FIRST, h[i], &k, &r, kLen), B_END_OF_FILE);
        EXPECT_EQ(BtrGet(B_STEP_FIRST, h[i], &k, &r, kLen), B_END_OF_FILE);
    }
    go.put('g');
    ASSERT_EQ(ready.get(), 'e');
    EXPECT_EQ(mp::reap(kid), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(count(i), 5) << "file " << i;
}

// A transaction whose first write to a file meets another process's open
// transaction on that file waits the documented time, then gives 85 (and
// stays active); once the other ends, the file can join.
TEST_F(Tran, AFileInAnotherProcessesTransactionGivesFileInUseAfterTheBoundedWait)
{
    RMTEST_LOCAL_ONLY();
    Pipe ready, go;
    const pid_t kid = mp::spawn([&]() -> int {
        uint16_t a = 0;
        if (BtrOpenFile(&a, names[0].c_str(), 0, 0))
            return 10;
        if (BtrTransaction(B_BEGIN_TRAN))
            return 11;
        Rec r = rec(1);
        if (BtrWrite(B_INSERT, a, nullptr, &r, kLen))
            return 12;
        ready.put('r');
        if (go.get(30000) != 'g')
            return 13;
        return BtrTransaction(B_END_TRAN);
    });
    ASSERT_EQ(ready.get(), 'r');
    openAll();
    ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
    Rec r = rec(2);
    ASSERT_EQ(BtrWrite(B_INSERT, h[1], nullptr, &r, kLen), 0);
    const int64_t t0 = mp::nowMs();
    EXPECT_EQ(BtrWrite(B_INSERT, h[0], nullptr, &r, kLen), B_FILE_IN_USE);
    const int64_t took = mp::nowMs() - t0;
    EXPECT_GE(took, RECMAN_TRAN_WAIT_MS - 500);
    EXPECT_LE(took, RECMAN_TRAN_WAIT_MS + 2000);
    go.put('g');
    EXPECT_EQ(mp::reap(kid), 0);
    EXPECT_EQ(BtrWrite(B_INSERT, h[0], nullptr, &r, kLen), 0) << "the other transaction ended";
    ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);
    EXPECT_EQ(count(0), 2);
    EXPECT_EQ(count(1), 1);
}

TEST_F(Tran, ATransactionLeftOpenAtExitIsRolledBack)
{
    const pid_t kid = mp::spawn(
        [&]() -> int {
            uint16_t hs[3];
            for (int i = 0; i < 3; ++i)
                if (BtrOpenFile(&hs[i], names[i].c_str(), 0, 0))
                    return 10;
            if (BtrTransaction(B_BEGIN_TRAN))
                return 11;
            for (int i = 0; i < 3; ++i) {
                Rec r = rec(7);
                if (BtrWrite(B_INSERT, hs[i], nullptr, &r, kLen))
                    return 12;
            }
            return 0;  // exit() with the transaction open
        },
        true);
    ASSERT_EQ(mp::reap(kid), 0);
    openAll();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(count(i), 0) << "file " << i;
}

// The records of a file whose writer died, read directly (with what its
// write-ahead log holds).
int recordsIn(const std::string& file)
{
    sqlite3* db = nullptr;
    int n = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM rec", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return n;
}

// A writer that ends two transactions over three files (record t into
// each), cut between the commits of the second once `committed` of its
// files took it: it dies there.
pid_t cutWriter(const std::string (&files)[3], const std::string& folder, int committed)
{
    return mp::spawn([&]() -> int {
        testdisk::CutBetweenCommits(folder, 2, committed);
        uint16_t hs[3];
        for (int i = 0; i < 3; ++i)
            if (BtrOpenFile(&hs[i], files[i].c_str(), 0, 0))
                return 10;
        for (int32_t t = 1; t <= 2; ++t) {
            if (BtrTransaction(B_BEGIN_TRAN))
                return 11;
            for (int i = 0; i < 3; ++i) {
                Rec r = rec(t);
                if (BtrWrite(B_INSERT, hs[i], nullptr, &r, kLen))
                    return 12;
            }
            if (BtrTransaction(B_END_TRAN))
                return 13;
        }
        return 0;
    });
}

// A forked writer runs 100 transactions, each inserting record t into the
// three files and adding one to a counter record in the second; it is
// killed with SIGKILL at random points, again and again (kKills times), and
// restarted from what is there; a last run (not killed) finishes them.
// After a kill the folder may be moved, or copied (as a user's mv or cp -a
// would: the run goes on in the copy), before it is opened again. After
// every kill each transaction is whole or absent, and the counter agrees;
// a folder copied from is left as the kill left it.
TEST_F(Tran, AWriterKilledAtRandomPointsLeavesEveryTransactionWholeOrAbsent)
{
    RMTEST_LOCAL_ONLY();
    constexpr int kTransactions = 100;
    constexpr int kKills = 30;
    std::string folder = path("round0");
    std::filesystem::create_directories(folder);
    const auto move = [&](const std::string& to) {
        for (auto& n : names)
            n = to + n.substr(n.rfind('/'));
        folder = to;
    };
    for (const auto& n : names)
        std::filesystem::rename(n, folder + n.substr(n.rfind('/')));
    move(folder);
    {
        uint16_t c = 0;
        ASSERT_EQ(BtrOpenFile(&c, names[1].c_str(), 0, 0), 0);
        Rec counter = rec(-1, "0");
        ASSERT_EQ(BtrWrite(B_INSERT, c, nullptr, &counter, kLen), 0);
        RecmanReset();
    }
    std::mt19937 rng(20261210);
    int done = 0, rounds = 0, cutBetweenCommits = 0, moved = 0, copied = 0;
    uint32_t window = 6000;
    while (done < kTransactions) {
        const bool kill = rounds < kKills;
        ++rounds;
        RecmanReset();
        Pipe started;
        const int from = done;
        const pid_t kid = mp::spawn([&]() -> int {
            uint16_t hs[3];
            for (int i = 0; i < 3; ++i)
                if (BtrOpenFile(&hs[i], names[i].c_str(), 0, 0))
                    return 10;
            started.put('s');
            for (int32_t t = from + 1; t <= kTransactions; ++t) {
                if (BtrTransaction(B_BEGIN_TRAN))
                    return 11;
                for (int i = 0; i < 3; ++i) {
                    Rec r = rec(t);
                    if (BtrWrite(B_INSERT, hs[i], nullptr, &r, kLen))
                        return 12;
                    if (i == 1) {
                        int32_t k = -1;
                        Rec c;
                        if (BtrGet(B_GET_EQUAL, hs[1], &k, &c, kLen))
                            return 13;
                        std::snprintf(c.text, sizeof c.text, "%d", std::atoi(c.text) + 1);
                        if (BtrWrite(B_UPDATE, hs[1], nullptr, &c, kLen))
                            return 14;
                    }
                }
                if (BtrTransaction(B_END_TRAN))
                    return 15;
                ::usleep(300);  // the work between two transactions
            }
            return 0;
        });
        ASSERT_EQ(started.get(), 's');
        if (kill) {
            // (the first commits of a run are the slowest: SQLite syncs each
            // new -wal header, so many kills fall between two commits)
            // The window of the kill widens while a round makes no progress
            // and narrows after one that did: many kills, at varied points.
            ::usleep(useconds_t(1000 + rng() % window));
            ::kill(kid, SIGKILL);
        }
        const int rc = mp::reap(kid, 60000);
        ASSERT_TRUE(rc == 1000 + SIGKILL || rc == 0) << "writer ended with " << rc;
        ASSERT_TRUE(kill || rc == 0) << "the last run ends by itself";
        // cut between two commits: the files hold different transactions
        // (the second holds the counter too); the log brings in the rest
        const int first = recordsIn(names[0]);
        if (recordsIn(names[1]) != first + 1 || recordsIn(names[2]) != first)
            ++cutBetweenCommits;

        // moved, or copied, every third round each
        const std::string left = folder;
        std::map<std::string, std::string> leftAs;
        const std::string next = path("round" + std::to_string(rounds));
        if (kill && rounds % 3 == 1) {
            std::filesystem::rename(folder, next);
            move(next);
            ++moved;
        } else if (kill && rounds % 3 == 2) {
            leftAs = bwpstest::FolderContents(folder);
            std::filesystem::copy(folder, next, std::filesystem::copy_options::recursive);
            move(next);
            ++copied;
        }

        openAll();
        std::vector<int> present(kTransactions + 1, 0);
        for (int i = 0; i < 3; ++i) {
            Rec r;
            int32_t k;
            for (int st = BtrGet(B_GET_FIRST, h[i], &k, &r, kLen); st == 0;
                 st = BtrGet(B_GET_NEXT, h[i], &k, &r, kLen))
                if (r.id > 0)
                    ++present[size_t(r.id)];
        }
        int whole = 0;
        for (int t = 1; t <= kTransactions; ++t) {
            ASSERT_TRUE(present[size_t(t)] == 0 || present[size_t(t)] == 3)
                << "transaction " << t << " is in " << present[size_t(t)] << " files (round "
                << rounds << ")";
            if (present[size_t(t)] == 3)
                ++whole;
        }
        Rec c;
        int32_t k = -1;
        ASSERT_EQ(BtrGet(B_GET_EQUAL, h[1], &k, &c, kLen), 0);
        ASSERT_EQ(std::atoi(c.text), whole) << "the counter agrees with the transactions there";
        for (int t = 1; t <= whole; ++t)
            ASSERT_EQ(present[size_t(t)], 3) << "transactions end in order";
        if (!leftAs.empty()) {
            ASSERT_EQ(bwpstest::FolderContents(left), leftAs)
                << "the folder copied from is untouched (round " << rounds << ")";
            std::filesystem::remove_all(left);
        }
        window = whole > done ? std::max<uint32_t>(6000, window / 2) : window + 4000;
        done = whole;
    }
    EXPECT_EQ(done, kTransactions) << "after " << rounds << " rounds";
    EXPECT_GE(rounds, 2);
    std::printf(
        "[ info ] %d rounds, %d of them cut between the commits of two files, the folder "
        "moved %d times and copied %d\n",
        rounds, cutBetweenCommits, moved, copied);
}

// A process that takes the first free slot of the marker file in `folder`:
// it ends a transaction over two files of its own there, says so ('t'),
// and exits (through the exit handler) at once with `leave`, else when
// `release` gives a byte.
pid_t slotTaker(const std::string& folder, Pipe& took, Pipe& release, bool leave)
{
    return mp::spawn(
        [&, folder, leave]() -> int {
            uint16_t hs[2];
            for (int i = 0; i < 2; ++i) {
                const std::string name = folder + "/other" + std::to_string(i) + ".db";
                auto spec = fileSpec(kLen, 1);
                auto keys = segBlock({{1, 4, KF_EXTENDED, KT_INTEGER}});
                if (BtrCreateFile(name.c_str(), spec.data(), keys.data()) ||
                    BtrOpenFile(&hs[i], name.c_str(), 0, 0))
                    return 10;
            }
            if (BtrTransaction(B_BEGIN_TRAN))
                return 11;
            for (uint16_t h : hs) {
                Rec r = rec(7);
                if (BtrWrite(B_INSERT, h, nullptr, &r, kLen))
                    return 12;
            }
            if (BtrTransaction(B_END_TRAN))
                return 13;
            took.put('t');
            if (!leave)
                release.get(60000);
            return 0;
        },
        true);
}

// A writer cut between the commits of its second transaction over three
// files (its folder's log holds it; one file, or two, have committed it,
// the others not); then its folder is moved or copied, as a user's mv or
// cp -a would, and opened there. The files opened bring in the transaction
// from the log they find in the folder they are in: every file holds both
// transactions, and a folder copied from is not touched (it is brought up
// to date when it is opened itself). In a copy made without the logs, a
// file that took the transaction cannot tell whether the others did: it is
// not opened (14), also once another process took the slot there (its log
// is not the one that held the transaction), while it holds the slot and
// after it ended.
TEST_F(Tran, AFolderMovedOrCopiedAfterACutBetweenCommitsBringsInItsOwnTransaction)
{
    RMTEST_LOCAL_ONLY();
    namespace fs = std::filesystem;
    enum How {
        Moved,
        Copied,
        CopiedWithoutMarker,
        CopiedWithoutLogs,
        CopiedWithoutLogsSlotHeld,
        CopiedWithoutLogsSlotTaken,
        TwoFoldersMoved,
    };
    const auto withoutLogs = [](How how) {
        return how == CopiedWithoutLogs || how == CopiedWithoutLogsSlotHeld ||
               how == CopiedWithoutLogsSlotTaken;
    };
    struct Case {
        const char* name;
        How how;
        int committed;  // files that had committed at the cut
    };
    const Case cases[] = {
        {"moved", Moved, 1},
        {"copied", Copied, 2},
        {"copied without its marker file", CopiedWithoutMarker, 1},
        {"copied without its logs", CopiedWithoutLogs, 1},
        {"copied without its logs, its slot then held by another process",
         CopiedWithoutLogsSlotHeld, 1},
        {"copied without its logs, its slot then taken by a process that ended",
         CopiedWithoutLogsSlotTaken, 2},
        {"over two folders, both moved", TwoFoldersMoved, 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecmanReset();
        const std::string from = path("from" + std::to_string(n)),
                          to = path("to" + std::to_string(n));
        ++n;
        // the second file in a folder of its own beside the others', both
        // under `from`, when the transaction spans two folders
        std::string files[3];
        for (int i = 0; i < 3; ++i) {
            const std::string dir =
                c.how == TwoFoldersMoved ? from + (i == 1 ? "/acct" : "/shop") : from;
            fs::create_directories(dir);
            files[i] = dir + "/t" + std::to_string(i) + ".db";
            fs::copy_file(names[i], files[i]);
        }
        ASSERT_EQ(mp::reap(cutWriter(files, from, c.committed)), 1000 + SIGKILL);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(recordsIn(files[i]), i < c.committed ? 2 : 1)
                << "file " << i << ": the cut fell between the commits";
        const std::string first = c.how == TwoFoldersMoved ? from + "/shop" : from;
        const auto logged = bwpstest::LoggedTransactions(first);
        ASSERT_EQ(logged.size(), 2u) << "the log holds both transactions";

        const auto before = bwpstest::FolderContents(first);
        if (c.how == Moved || c.how == TwoFoldersMoved) {
            fs::rename(from, to);
        } else {
            fs::create_directories(to);
            for (const auto& e : fs::directory_iterator(from)) {
                const std::string name = e.path().filename().string();
                if ((c.how == CopiedWithoutMarker && name == ".recman-tx-markers") ||
                    (withoutLogs(c.how) && name.rfind(".recman-tx-log-", 0) == 0))
                    continue;
                fs::copy(e.path(), to / e.path().filename());
            }
        }
        std::string moved[3];
        for (int i = 0; i < 3; ++i)
            moved[i] = to + files[i].substr(from.size());
        Pipe took, release;
        pid_t taker = -1;
        if (c.how == CopiedWithoutLogsSlotHeld || c.how == CopiedWithoutLogsSlotTaken) {
            taker = slotTaker(to, took, release, c.how == CopiedWithoutLogsSlotTaken);
            ASSERT_EQ(took.get(), 't');
            if (c.how == CopiedWithoutLogsSlotTaken) {
                ASSERT_EQ(mp::reap(taker), 0);
                taker = -1;
            }
            ASSERT_TRUE(fs::exists(to + "/.recman-tx-log-0")) << "the slot has a log again";
        }

        uint16_t hs[3] = {};
        if (withoutLogs(c.how)) {
            // the file that took the transaction cannot tell whether the
            // others did; they took none and open as they are
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(BtrOpenFile(&hs[i], moved[i].c_str(), 0, 0),
                          i < c.committed ? B_RECOVERY_FILE : 0)
                    << "file " << i;
            if (taker > 0) {
                release.put('x');
                EXPECT_EQ(mp::reap(taker), 0);
            }
        } else {
            // opened from the file that committed last: the log brings in the others
            for (int i : {c.committed - 1, 0, 1, 2}) {
                if (!hs[i]) {
                    ASSERT_EQ(BtrOpenFile(&hs[i], moved[i].c_str(), 0, 0), 0) << "file " << i;
                }
            }
            for (int i = 0; i < 3; ++i) {
                EXPECT_TRUE(has(hs[i], 1)) << "file " << i;
                EXPECT_TRUE(has(hs[i], 2)) << "file " << i;
            }
            EXPECT_TRUE(
                bwpstest::LoggedTransactions(c.how == TwoFoldersMoved ? to + "/shop" : to).empty())
                << "the log is emptied";
        }
        if (c.how != Moved && c.how != TwoFoldersMoved) {
            EXPECT_EQ(bwpstest::FolderContents(from), before)
                << "the folder copied from is untouched";
            RecmanReset();
            uint16_t o[3];
            for (int i = 0; i < 3; ++i) {
                ASSERT_EQ(BtrOpenFile(&o[i], files[i].c_str(), 0, 0), 0) << "file " << i;
                EXPECT_TRUE(has(o[i], 1)) << "file " << i;
                EXPECT_TRUE(has(o[i], 2)) << "file " << i;
            }
        }
    }
}

// A writer cut between the commits of a transaction over two folders (the
// second file in a folder of its own; the first two files took it, the
// third not); both folders are copied, the second without its logs. In the
// copy the log of the first folder cannot tell whether the transaction
// ended, as the log of the second that held it is not there -- also once
// another process took that slot and made a log there anew: the file that
// lacks it is not opened (14), nor is the second folder's; the one that
// took it opens.
TEST_F(Tran, ATransactionOverTwoFoldersIsNotTakenAsEndedFromALogMadeAgainInTheOther)
{
    RMTEST_LOCAL_ONLY();
    namespace fs = std::filesystem;
    int n = 0;
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "its slot taken in the copy" : "its slot left");
        RecmanReset();
        const std::string from = path("two" + std::to_string(n)),
                          to = path("copy" + std::to_string(n));
        ++n;
        std::string files[3];
        for (int i = 0; i < 3; ++i) {
            const std::string dir = from + (i == 1 ? "/acct" : "/shop");
            fs::create_directories(dir);
            files[i] = dir + "/t" + std::to_string(i) + ".db";
            fs::copy_file(names[i], files[i]);
        }
        ASSERT_EQ(mp::reap(cutWriter(files, from, 2)), 1000 + SIGKILL);
        ASSERT_EQ(recordsIn(files[2]), 1) << "the cut fell between the commits";
        fs::copy(from, to, fs::copy_options::recursive);
        for (const auto& e : fs::directory_iterator(to + "/acct"))
            if (e.path().filename().string().rfind(".recman-tx-log-", 0) == 0)
                fs::remove(e.path());
        if (taken) {
            Pipe took, hold;
            const pid_t taker = slotTaker(to + "/acct", took, hold, true);
            ASSERT_EQ(took.get(), 't');
            ASSERT_EQ(mp::reap(taker), 0);
            ASSERT_TRUE(fs::exists(to + "/acct/.recman-tx-log-0"));
        }
        const int expected[3] = {0, B_RECOVERY_FILE, B_RECOVERY_FILE};
        for (int i : {2, 0, 1}) {
            uint16_t o = 0;
            const std::string copied = to + files[i].substr(from.size());
            EXPECT_EQ(BtrOpenFile(&o, copied.c_str(), 0, 0), expected[i]) << copied;
            if (expected[i] == 0) {
                EXPECT_TRUE(has(o, 2)) << copied;
                BtrCloseFile(o);
            }
        }
    }
}

// A folder copied without its logs while its writer holds it between two
// transactions over its three files: every file took the last one, as the
// slot notes, so each opens in the copy with it -- also once another
// process took the slot there and made the slot's log anew.
TEST_F(Tran, AFolderCopiedWithoutItsLogsBetweenTransactionsOpensAlsoAfterItsSlotIsTaken)
{
    RMTEST_LOCAL_ONLY();
    namespace fs = std::filesystem;
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "slot taken in the copy" : "opened as copied");
        RecmanReset();
        const std::string from = path(taken ? "held1" : "held0"),
                          to = path(taken ? "copy1" : "copy0");
        fs::create_directories(from);
        fs::create_directories(to);
        std::string files[3];
        for (int i = 0; i < 3; ++i) {
            files[i] = from + "/t" + std::to_string(i) + ".db";
            fs::copy_file(names[i], files[i]);
        }
        Pipe ended, release;
        const pid_t writer = mp::spawn([&]() -> int {
            uint16_t hs[3];
            for (int i = 0; i < 3; ++i)
                if (BtrOpenFile(&hs[i], files[i].c_str(), 0, 0))
                    return 10;
            if (BtrTransaction(B_BEGIN_TRAN))
                return 11;
            for (uint16_t h : hs) {
                Rec r = rec(1);
                if (BtrWrite(B_INSERT, h, nullptr, &r, kLen))
                    return 12;
            }
            if (BtrTransaction(B_END_TRAN))
                return 13;
            ended.put('e');
            release.get(60000);
            return 0;
        });
        ASSERT_EQ(ended.get(), 'e');
        for (const auto& e : fs::directory_iterator(from)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(".recman-tx-log-", 0) != 0 && !name.ends_with("-shm"))
                fs::copy(e.path(), to / e.path().filename());
        }
        if (taken) {
            Pipe took, hold;
            const pid_t taker = slotTaker(to, took, hold, true);
            ASSERT_EQ(took.get(), 't');
            ASSERT_EQ(mp::reap(taker), 0);
            ASSERT_TRUE(fs::exists(to + "/.recman-tx-log-0"));
        }
        for (int i = 0; i < 3; ++i) {
            uint16_t o = 0;
            const std::string copied = to + "/t" + std::to_string(i) + ".db";
            ASSERT_EQ(BtrOpenFile(&o, copied.c_str(), 0, 0), 0) << copied;
            EXPECT_TRUE(has(o, 1)) << copied;
            BtrCloseFile(o);
        }
        release.put('x');
        EXPECT_EQ(mp::reap(writer), 0);
    }
}

// A log as an older build wrote it -- the same records, without the run
// before them -- left by a writer cut between the commits of its second
// transaction: it is brought in at the next open of a file, or before a
// process takes its slot (which then makes the log anew), and every file
// holds both transactions.
// The log `bytes` as an older build wrote it: no run before the records,
// none in them (a log of one folder: its records name no other).
std::string OlderBuildsLog(const std::string& bytes)
{
    std::string out;
    for (size_t at = 32; at + 16 <= bytes.size();) {
        uint32_t len = 0;
        std::memcpy(&len, bytes.data() + at + 8, 4);
        std::string body = bytes.substr(at + 16, 8) + bytes.substr(at + 32, len - 32);
        const uint32_t older = uint32_t(body.size() + 16);
        const uint32_t sum =
            recman::logChecksum(reinterpret_cast<const uint8_t*>(body.data()), body.size());
        out += "RMTXLOG1";
        out.append(reinterpret_cast<const char*>(&older), 4);
        out.append(reinterpret_cast<const char*>(&sum), 4);
        out += body;
        at += len;
    }
    return out;
}

TEST_F(Tran, ALogOfAnOlderBuildIsBroughtInAndItsSlotTakenAgain)
{
    RMTEST_LOCAL_ONLY();
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "slot taken first" : "opened");
        RecmanReset();
        const std::string dir = path(taken ? "older1" : "older0");
        std::filesystem::create_directories(dir);
        std::string files[3];
        for (int i = 0; i < 3; ++i) {
            files[i] = dir + "/t" + std::to_string(i) + ".db";
            std::filesystem::copy_file(names[i], files[i]);
        }
        ASSERT_EQ(mp::reap(cutWriter(files, dir, 1)), 1000 + SIGKILL);
        ASSERT_EQ(recordsIn(files[2]), 1) << "the cut fell between the commits";
        const std::string log = dir + "/.recman-tx-log-0";
        std::string bytes;
        {
            std::ifstream in(log, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        ASSERT_EQ(bytes.compare(0, 8, "RMTXRUN2"), 0);
        std::ofstream(log, std::ios::binary | std::ios::trunc) << OlderBuildsLog(bytes);
        ASSERT_EQ(bwpstest::LoggedTransactions(dir).size(), 2u);
        if (taken) {
            Pipe took, hold;
            const pid_t taker = slotTaker(dir, took, hold, true);
            ASSERT_EQ(took.get(), 't');
            ASSERT_EQ(mp::reap(taker), 0);
        }
        openAll(files);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(has(h[i], 1)) << "file " << i;
            EXPECT_TRUE(has(h[i], 2)) << "file " << i;
        }
        EXPECT_TRUE(bwpstest::LoggedTransactions(dir).empty()) << "the log is emptied";
    }
}

// Work on the data files as plain files right after a writer was cut
// between the commits of a transaction (its log holds it, one file took
// it, the others not), in a process that never opened them: a copy, a
// rename (as a conversion swaps files), a removal, a listing (the space
// figures and the copies that follow it) and the bringing in of the logs
// (before a backup or a restore archives or replaces the files as plain
// files, without the logs) each find every committed record.
TEST_F(Tran, PlainFileWorkRightAfterACutCommitSeesEveryCommittedRecord)
{
    RMTEST_LOCAL_ONLY();
    namespace fs = std::filesystem;
    enum Work {
        CopyFiles,
        RenameFiles,
        RemoveAFile,
        ListThenCopyPlain,
        BringInThenCopyPlain,
    };
    struct Case {
        const char* name;
        Work work;
    };
    const Case cases[] = {
        {"RecmanCopyFile", CopyFiles},
        {"RecmanRenameFile", RenameFiles},
        {"RecmanRemoveFile", RemoveAFile},
        {"RecmanListFiles, then a plain copy", ListThenCopyPlain},
        {"RecmanClearStaleMarkers, then a plain copy", BringInThenCopyPlain},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecmanReset();
        const std::string dir = path("work" + std::to_string(n)),
                          out = path("out" + std::to_string(n));
        ++n;
        fs::create_directories(dir);
        fs::create_directories(out);
        std::string files[3];
        for (int i = 0; i < 3; ++i) {
            files[i] = dir + "/t" + std::to_string(i) + ".db";
            fs::copy_file(names[i], files[i]);
        }
        ASSERT_EQ(mp::reap(cutWriter(files, dir, 1)), 1000 + SIGKILL);
        ASSERT_EQ(recordsIn(files[2]), 1) << "the cut fell between the commits";

        std::vector<std::string> result;  // the files to look at after the work
        switch (c.work) {
            case CopyFiles:
                for (int i = 0; i < 3; ++i) {
                    result.push_back(out + "/c" + std::to_string(i) + ".db");
                    ASSERT_EQ(RecmanCopyFile(files[i].c_str(), result.back().c_str()), 0);
                }
                break;
            case RenameFiles:
                for (int i = 2; i >= 0; --i) {
                    result.push_back(dir + "/r" + std::to_string(i) + ".db");
                    ASSERT_EQ(RecmanRenameFile(files[i].c_str(), result.back().c_str()), 0);
                }
                break;
            case RemoveAFile:
                ASSERT_EQ(RecmanRemoveFile(files[0].c_str()), 0);
                result = {files[1], files[2]};
                break;
            case ListThenCopyPlain:
            case BringInThenCopyPlain: {
                if (c.work == ListThenCopyPlain) {
                    int listed = 0;
                    ASSERT_EQ(
                        RecmanListFiles(
                            dir.c_str(),
                            [](const char*, void* count) { ++*static_cast<int*>(count); }, &listed),
                        0);
                    EXPECT_EQ(listed, 3);
                } else {
                    RecmanClearStaleMarkers(dir.c_str());
                }
                for (int i = 0; i < 3; ++i) {
                    result.push_back(out + "/t" + std::to_string(i) + ".db");
                    fs::copy_file(files[i], result.back());
                }
                break;
            }
        }
        RecmanReset();
        for (const std::string& f : result) {
            uint16_t o = 0;
            ASSERT_EQ(BtrOpenFile(&o, f.c_str(), 0, 0), 0) << f;
            EXPECT_TRUE(has(o, 1)) << f;
            EXPECT_TRUE(has(o, 2)) << f;
            BtrCloseFile(o);
        }
    }
}

// A disk that fills up between the commits of a transaction, after its log
// holds it: the file whose commit fails gives 18 and is named; the log
// keeps the transaction past the writer's exit; once there is room the
// next open brings it into every file.
TEST_F(Tran, ACommitCutByAFullDiskIsFinishedAtTheNextOpen)
{
    RMTEST_LOCAL_ONLY();
    const std::string folder = dir_.string();
    Pipe result;
    const pid_t kid = mp::spawn(
        [&]() -> int {
            testdisk::CutBetweenCommits(folder, 2, 1, testdisk::Cut::DiskFull);
            uint16_t hs[3];
            for (int i = 0; i < 3; ++i)
                if (BtrOpenFile(&hs[i], names[i].c_str(), 0, 0))
                    return 10;
            int st = 0;
            for (int32_t t = 1; t <= 2 && !st; ++t) {
                if (BtrTransaction(B_BEGIN_TRAN))
                    return 11;
                for (int i = 0; i < 3; ++i) {
                    Rec r = rec(t);
                    if (BtrWrite(B_INSERT, hs[i], nullptr, &r, kLen))
                        return 12;
                }
                st = BtrTransaction(B_END_TRAN);
            }
            char file[4096] = {};
            const int length = RecmanTransactionFile(file, sizeof file);
            result.putValue(st);
            result.putValue(length);
            result.put(file, size_t(length));
            return 0;  // an exit: the record manager closes every file
        },
        true);
    int status = 0, length = 0;
    ASSERT_TRUE(result.getValue(status));
    ASSERT_TRUE(result.getValue(length));
    std::string file(size_t(length), '\0');
    for (char& ch : file)
        ch = result.get();
    ASSERT_EQ(mp::reap(kid), 0);
    EXPECT_EQ(status, B_DISK_FULL);
    EXPECT_EQ(file, std::filesystem::canonical(names[1]).string())
        << "the file whose commit failed";
    EXPECT_EQ(recordsIn(names[0]), 2) << "the file that committed holds the transaction";
    EXPECT_EQ(recordsIn(names[1]), 1) << "the file whose commit failed does not yet";
    const auto logged = bwpstest::LoggedTransactions(folder);
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back().files.size(), 3u) << "the log keeps it past the exit";

    openAll();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(has(h[i], 1)) << "file " << i;
        EXPECT_TRUE(has(h[i], 2)) << "file " << i;
    }
    EXPECT_TRUE(bwpstest::LoggedTransactions(folder).empty());
    ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
    for (int i = 0; i < 3; ++i) {
        Rec r = rec(3);
        ASSERT_EQ(BtrWrite(B_INSERT, h[i], nullptr, &r, kLen), 0);
    }
    EXPECT_EQ(BtrTransaction(B_END_TRAN), 0);
}

// A commit over two folders cut by a full disk in one of them: the log of
// the other folder, let go with the transaction, cannot be brought in while
// the disk stays full, and a transaction's write in that folder says so; a
// write outside a transaction is made. With room again, the next write
// brings the log in and is made.
TEST_F(Tran, AWriteWhoseFolderLogWaitsForAFullDiskIsRefusedWithThatReason)
{
    RMTEST_LOCAL_ONLY();
    namespace fs = std::filesystem;
    const std::string shop = dir_.string() + "/shop", other = dir_.string() + "/other";
    fs::create_directories(shop);
    fs::create_directories(other);
    const std::string sale = shop + "/sale.db", till = shop + "/till.db",
                      spare = other + "/spare.db";
    for (const std::string& f : {sale, till, spare}) {
        auto spec = fileSpec(kLen, 1);
        auto keys = segBlock({{1, 4, KF_EXTENDED, KT_INTEGER}});
        ASSERT_EQ(BtrCreateFile(f.c_str(), spec.data(), keys.data()), 0) << f;
    }
    Pipe result;
    const pid_t kid = mp::spawn([&]() -> int {
        const std::string files[3] = {sale, till, spare};
        uint16_t hs[3];
        for (int i = 0; i < 3; ++i)
            if (BtrOpenFile(&hs[i], files[i].c_str(), 0, 0))
                return 10;
        testdisk::CutBetweenCommits(dir_.string(), 1, 1, testdisk::Cut::DiskFull);
        Rec r = rec(1);
        if (BtrTransaction(B_BEGIN_TRAN) || BtrWrite(B_INSERT, hs[1], nullptr, &r, kLen) ||
            BtrWrite(B_INSERT, hs[2], nullptr, &r, kLen))
            return 11;
        result.putValue(BtrTransaction(B_END_TRAN));
        testdisk::CutBetweenCommits("", 0);
        r = rec(2);
        if (BtrTransaction(B_BEGIN_TRAN))
            return 12;
        result.putValue(BtrWrite(B_INSERT, hs[0], nullptr, &r, kLen));
        BtrTransaction(B_ABORT_TRAN);
        result.putValue(BtrWrite(B_INSERT, hs[0], nullptr, &r, kLen));
        testdisk::LimitSpace("", 0);
        r = rec(3);
        if (BtrTransaction(B_BEGIN_TRAN))
            return 13;
        result.putValue(BtrWrite(B_INSERT, hs[0], nullptr, &r, kLen));
        result.putValue(BtrTransaction(B_END_TRAN));
        return 0;
    });
    int cut = -1, inside = -1, outside = -1, again = -1, ended = -1;
    ASSERT_TRUE(result.getValue(cut));
    ASSERT_TRUE(result.getValue(inside));
    ASSERT_TRUE(result.getValue(outside));
    ASSERT_TRUE(result.getValue(again));
    ASSERT_TRUE(result.getValue(ended));
    ASSERT_EQ(mp::reap(kid), 0);
    EXPECT_EQ(cut, B_DISK_FULL);
    EXPECT_EQ(inside, B_DISK_FULL) << "the reason, not a file in use";
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(again, 0);
    EXPECT_EQ(ended, 0);
    uint16_t o = 0;
    ASSERT_EQ(BtrOpenFile(&o, spare.c_str(), 0, 0), 0);
    EXPECT_TRUE(has(o, 1)) << "the commit cut short is whole";
    BtrCloseFile(o);
}

}  // namespace

namespace {

// A counter drawn twice inside one transaction, each time through a handle
// of its own that reads with a lock, updates and closes: the lock the
// transaction keeps after the first close is the process's own, so the
// second draw takes it over instead of finding the record in use.
// Updates made together (RecmanUpdateMany) inside a transaction stop at the
// first that cannot be made, with the status it gets alone; those before it
// stay in the transaction, those after it are not made, and the
// transaction goes on. Each handle is then on the record it wrote.
TEST_F(Tran, UpdatesMadeTogetherStopAtTheFirstThatCannotBeMade)
{
    openAll();
    struct Case {
        const char* what;
        int spoilt;  // the file whose record another handle changes or locks
        bool lock;
        int status;
        int done;
    } const cases[] = {
        {"every one made", -1, false, 0, 3},
        {"the second changed since it was read", 1, false, B_CONFLICT, 1},
        {"the first changed since it was read", 0, false, B_CONFLICT, 0},
        {"the third locked elsewhere", 2, true, B_RECORD_IN_USE, 2},
    };
    int32_t id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        id += 10;
        Rec r[3];
        void* records[3];
        for (int i = 0; i < 3; ++i) {
            r[i] = rec(id + i, "old");
            ASSERT_EQ(BtrWrite(B_INSERT, h[i], nullptr, &r[i], kLen), 0);
            records[i] = &r[i];
        }
        uint16_t other = 0;
        if (c.spoilt >= 0) {
            ASSERT_EQ(BtrOpenFile(&other, names[c.spoilt].c_str(), 0, 0), 0);
        }
        ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
        if (c.spoilt >= 0) {
            Rec o;
            int32_t k = id + c.spoilt;
            ASSERT_EQ(
                BtrGet(B_GET_EQUAL + (c.lock ? B_LOCK_SINGLE_NOWAIT : 0), other, &k, &o, kLen), 0);
            if (!c.lock) {
                std::strncpy(o.text, "other", sizeof o.text);
                ASSERT_EQ(BtrWrite(B_UPDATE, other, nullptr, &o, kLen), 0);
            }
        }
        for (Rec& x : r)
            std::strncpy(x.text, "new", sizeof x.text);
        int done = -1;
        EXPECT_EQ(RecmanUpdateMany(3, h, records, nullptr, &done), c.status);
        EXPECT_EQ(done, c.done);
        if (c.status == 0) {
            for (Rec& x : r)
                std::strncpy(x.text, "again", sizeof x.text);
            EXPECT_EQ(RecmanUpdateMany(3, h, records, nullptr, &done), 0)
                << "each handle holds the version it wrote";
        }
        EXPECT_EQ(BtrTransaction(B_END_TRAN), 0);
        if (other) {
            ASSERT_EQ(BtrCloseFile(other), 0);
        }
        for (int i = 0; i < 3; ++i) {
            Rec stored;
            int32_t k = id + i;
            ASSERT_EQ(BtrGet(B_GET_EQUAL, h[i], &k, &stored, kLen), 0);
            const char* want = c.status == 0              ? "again"
                               : i < c.done               ? "new"
                               : i == c.spoilt && !c.lock ? "other"
                                                          : "old";
            EXPECT_STREQ(stored.text, want) << "file " << i;
        }
    }
}

TEST_F(Tran, LocksKeptForTheTransactionServeItsOtherHandles)
{
    openAll();
    Rec counter = rec(1, "0");
    ASSERT_EQ(BtrWrite(B_INSERT, h[0], nullptr, &counter, kLen), 0);
    ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
    for (int draw = 0; draw < 2; ++draw) {
        uint16_t own = 0;
        ASSERT_EQ(BtrOpenFile(&own, names[0].c_str(), 0, 0), 0);
        Rec r;
        int32_t k = 1;
        ASSERT_EQ(BtrGet(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, own, &k, &r, kLen), 0)
            << "draw " << draw;
        r.text[0] = static_cast<char>('1' + draw);
        ASSERT_EQ(BtrWrite(B_UPDATE, own, nullptr, &r, kLen), 0) << "draw " << draw;
        ASSERT_EQ(BtrCloseFile(own), 0);
    }
    ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);
    Rec r;
    int32_t k = 1;
    ASSERT_EQ(BtrGet(B_GET_EQUAL, h[0], &k, &r, kLen), 0);
    EXPECT_EQ(r.text[0], '2');
}

}  // namespace

namespace {

off_t markerBytes(const std::string& dir)
{
    struct stat st {};
    return ::stat((dir + "/.recman-tx-markers").c_str(), &st) == 0 ? st.st_size : -1;
}

// Each process that ends transactions over several files in a folder holds
// a slot of the folder's marker file while it runs; the slot of a process
// that stopped (Ctrl+C, kill) is taken by the next one, so the file does
// not grow with the processes that ran, only with those that run at once.
// Markers of the older form, one file a process, are cleared when they name
// no transaction; the marker file stays.
TEST_F(Tran, ProcessesTakeSlotsOfTheFolderMarkerAndAStoppedProcesssSlotIsTakenAgain)
{
    RMTEST_LOCAL_ONLY();
    const std::string dir = dir_.string();
    const auto writer = [&](Pipe& ended, Pipe& hold) {
        return mp::spawn([&]() -> int {
            uint16_t hs[3];
            for (int i = 0; i < 3; ++i)
                if (BtrOpenFile(&hs[i], names[i].c_str(), 0, 0))
                    return 10;
            if (BtrTransaction(B_BEGIN_TRAN))
                return 11;
            for (int i = 0; i < 3; ++i) {
                Rec r = rec(100 + int(::getpid() % 1000) * 3 + i);
                if (BtrWrite(B_INSERT, hs[i], nullptr, &r, kLen))
                    return 12;
            }
            if (BtrTransaction(B_END_TRAN))
                return 13;
            ended.put('e');
            hold.get(60000);
            return 0;
        });
    };
    RecmanReset();
    Pipe ended1, hold1;
    const pid_t first = writer(ended1, hold1);
    ASSERT_EQ(ended1.get(), 'e');
    EXPECT_EQ(markerBytes(dir), 16384) << "one slot";

    openAll();
    ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
    for (int i = 0; i < 2; ++i) {
        Rec r = rec(10 + i);
        ASSERT_EQ(BtrWrite(B_INSERT, h[i], nullptr, &r, kLen), 0);
    }
    ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);
    EXPECT_EQ(markerBytes(dir), 2 * 16384) << "a second process, a second slot";

    ::kill(first, SIGKILL);
    mp::reap(first);
    Pipe ended2, hold2;
    const pid_t second = writer(ended2, hold2);
    ASSERT_EQ(ended2.get(), 'e');
    EXPECT_EQ(markerBytes(dir), 2 * 16384) << "the stopped process's slot is taken again";
    hold2.put('x');
    EXPECT_EQ(mp::reap(second), 0);

    const std::string older = dir + "/.recman-tx-4242-0badf00d";
    std::ofstream(older) << "0000000000000000\n";
    EXPECT_EQ(RecmanClearStaleMarkers((dir + "/").c_str()), 1);
    EXPECT_FALSE(std::filesystem::exists(older));
    EXPECT_EQ(markerBytes(dir), 2 * 16384) << "the marker file stays";
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(count(i), 3);
}

}  // namespace
