// Transactions across a power loss: a writer of transactions over three
// files is cut at random moments on a disk that keeps only what was
// synced (of the rest, a random part: writes, files made, removed and
// renamed); when the power comes back, and after the folder was moved or
// copied, every transaction is whole or absent, and every transaction whose
// end had answered 0 is there.
#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "multiproc.hpp"
#include "tests/support/folders.h"
#include "tests/support/unsynced_disk.h"

using namespace rmtest;
using mp::Pipe;

namespace {

constexpr int kLen = 16;

struct Rec {
    int32_t id;
    char text[12];
};
static_assert(sizeof(Rec) == kLen);

class PowerLoss : public RecmanTest {
protected:
    void SetUp() override
    {
        RecmanTest::SetUp();
        data = path("data");
        disk = path("disk");
        std::filesystem::create_directories(data);
        for (int i = 0; i < 3; ++i) {
            names[i] = data + "/t" + std::to_string(i) + ".db";
            auto spec = fileSpec(kLen, 1);
            auto keys = segBlock({{1, 4, KF_EXTENDED, KT_INTEGER}});
            ASSERT_EQ(BtrCreateFile(names[i].c_str(), spec.data(), keys.data()), 0);
        }
    }
    // The folder (and its files) now at `to`.
    void MoveTo(const std::string& to)
    {
        for (auto& n : names)
            n = to + n.substr(n.rfind('/'));
        data = to;
    }
    std::string data, disk, names[3];
};

// The last transaction whose end answered 0, as the writer synced it.
int32_t EndedUpTo(const std::string& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int32_t v = 0;
    if (::pread(fd, &v, sizeof v, 0) != ssize_t(sizeof v))
        v = 0;
    ::close(fd);
    return v;
}

TEST_F(PowerLoss, EveryTransactionIsWholeOrAbsentAndEveryEndedOneIsThere)
{
    RMTEST_LOCAL_ONLY();
    constexpr int kTransactions = 60;
    constexpr int kCuts = 12;
    {
        uint16_t c = 0;
        ASSERT_EQ(BtrOpenFile(&c, names[1].c_str(), 0, 0), 0);
        Rec counter{-1, "0"};
        ASSERT_EQ(BtrWrite(B_INSERT, c, nullptr, &counter, kLen), 0);
        RecmanReset();
    }
    // what the writer synced: made here, durable with its folder
    std::string ended = data + "/ended";
    ::close(::open(ended.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666));
    std::mt19937 rng(20261211);
    int done = 0, rounds = 0;
    uint32_t window = 20000;
    while (done < kTransactions) {
        const bool cut = rounds < kCuts;
        ++rounds;
        RecmanReset();
        testdisk::Mirror(data, disk);
        Pipe started;
        const int from = done;
        const pid_t kid = mp::spawn([&]() -> int {
            uint16_t hs[3];
            for (int i = 0; i < 3; ++i)
                if (BtrOpenFile(&hs[i], names[i].c_str(), 0, 0))
                    return 10;
            const int progress = ::open(ended.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
            if (progress < 0)
                return 16;
            started.put('s');
            for (int32_t t = from + 1; t <= kTransactions; ++t) {
                if (BtrTransaction(B_BEGIN_TRAN))
                    return 11;
                for (int i = 0; i < 3; ++i) {
                    Rec r{t, "tx"};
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
                if (::pwrite(progress, &t, sizeof t, 0) != ssize_t(sizeof t) ||
                    ::fdatasync(progress))
                    return 17;
            }
            return 0;
        });
        ASSERT_EQ(started.get(), 's');
        if (cut) {
            ::usleep(useconds_t(500 + rng() % window));
            ::kill(kid, SIGKILL);
        }
        const int rc = mp::reap(kid, 60000);
        ASSERT_TRUE(rc == 1000 + SIGKILL || rc == 0) << "writer ended with " << rc;
        testdisk::PowerBack(data, disk, rng());
        // moved, or copied (the run goes on in the copy), every third round
        const std::string left = data, next = path("round" + std::to_string(rounds));
        std::map<std::string, std::string> leftAs;
        if (rounds % 3 == 1) {
            std::filesystem::rename(data, next);
            MoveTo(next);
        } else if (rounds % 3 == 2) {
            leftAs = bwpstest::FolderContents(data);
            std::filesystem::copy(data, next, std::filesystem::copy_options::recursive);
            MoveTo(next);
        }
        ended = data + "/ended";

        uint16_t h[3];
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(BtrOpenFile(&h[i], names[i].c_str(), 0, 0), 0);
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
        ASSERT_GE(whole, EndedUpTo(ended))
            << "a transaction whose end answered 0 was lost (round " << rounds << ")";
        for (int t = 1; t <= whole; ++t)
            ASSERT_EQ(present[size_t(t)], 3) << "transactions end in order";
        if (!leftAs.empty()) {
            ASSERT_EQ(bwpstest::FolderContents(left), leftAs)
                << "the folder copied from is untouched";
            std::filesystem::remove_all(left);
        }
        window = whole > done ? std::max<uint32_t>(4000, window / 2) : window + 8000;
        done = whole;
    }
    EXPECT_EQ(done, kTransactions);
    std::printf("[ info ] %d rounds\n", rounds);
}

}  // namespace

namespace {

std::string Content(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "(none)";
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Put(const std::string& path, const char* text, bool sync, int mode = O_RDWR)
{
    const int fd = ::open(path.c_str(), O_CREAT | mode | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::pwrite(fd, text, std::strlen(text), 0), ssize_t(std::strlen(text)));
    if (sync) {
        ASSERT_EQ(::fsync(fd), 0);
    }
    ::close(fd);
}

// What the disk of these tests keeps of a folder after a power loss, over
// many draws: a file made and synced with its folder is always there with
// what was synced (also through a descriptor open for writing only); a
// file made and synced without a sync of its folder, a
// file removed or renamed without one, and a write not synced are each
// kept in some draws and lost in others, and nothing else is ever found.
// Files closed together are whole and synced when the call returns: after
// a power loss right then, each holds every commit by itself, without the
// folder's logs (as a copy of the data files alone would).
TEST_F(PowerLoss, FilesClosedTogetherHoldEveryCommitOnTheDiskWhenTheCloseReturns)
{
    RMTEST_LOCAL_ONLY();
    namespace fs = std::filesystem;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        RecmanReset();
        const std::string f = path("closed" + std::to_string(seed));
        fs::create_directories(f);
        std::string files[3];
        uint16_t hs[3] = {};
        for (int i = 0; i < 3; ++i) {
            files[i] = f + "/t" + std::to_string(i) + ".db";
            fs::copy_file(names[i], files[i]);
            ASSERT_EQ(BtrOpenFile(&hs[i], files[i].c_str(), 0, 0), 0);
        }
        testdisk::Mirror(f, disk);
        for (int32_t t = 0; t < 4; ++t) {
            ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
            for (int i = 0; i < 3; ++i)
                for (int32_t id = 1; id <= 150; ++id) {
                    Rec r{t * 1000 + id, "closed"};
                    ASSERT_EQ(BtrWrite(B_INSERT, hs[i], nullptr, &r, kLen), 0);
                }
            ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);
        }
        ASSERT_EQ(RecmanCloseMany(3, hs), 0);
        testdisk::PowerBack(f, disk, seed);
        RecmanReset();
        for (const auto& entry : fs::directory_iterator(f))
            if (entry.path().filename().string().rfind(".recman-tx-log-", 0) == 0)
                fs::remove(entry.path());
        for (const std::string& file : files) {
            uint16_t o = 0;
            ASSERT_EQ(BtrOpenFile(&o, file.c_str(), 0, 0), 0) << file;
            EXPECT_EQ(BtrGetRecordCount(o), 600) << file;
            BtrCloseFile(o);
        }
    }
}

// A transaction over files of two folders stands in the log of each
// folder, and counts as committed only while both hold it. Emptying one
// folder's log (as before its files are copied) syncs the other folder's
// files too: after a power loss right then, those files hold every
// transaction that ended.
TEST_F(PowerLoss, EmptyingOneFoldersLogLeavesTheOtherFoldersFilesHoldingWhatEnded)
{
    RMTEST_LOCAL_ONLY();
    namespace fs = std::filesystem;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        RecmanReset();
        const std::string shop = path("shop" + std::to_string(seed)),
                          acct = path("acct" + std::to_string(seed));
        fs::create_directories(shop);
        fs::create_directories(acct);
        const std::string files[2] = {shop + "/t0.db", acct + "/t1.db"};
        fs::copy_file(names[0], files[0]);
        fs::copy_file(names[1], files[1]);
        testdisk::Mirror(acct, disk);
        const pid_t kid = mp::spawn([&]() -> int {
            uint16_t hs[2];
            for (int i = 0; i < 2; ++i)
                if (BtrOpenFile(&hs[i], files[i].c_str(), 0, 0))
                    return 10;
            for (int32_t t = 0; t < 4; ++t) {
                if (BtrTransaction(B_BEGIN_TRAN))
                    return 11;
                for (int i = 0; i < 2; ++i)
                    for (int32_t id = 1; id <= 150; ++id) {
                        Rec r{t * 1000 + id, "shared"};
                        if (BtrWrite(B_INSERT, hs[i], nullptr, &r, kLen))
                            return 12;
                    }
                if (BtrTransaction(B_END_TRAN))
                    return 13;
            }
            return RecmanClearStaleMarkers(shop.c_str()) ? 14 : 0;
        });
        ASSERT_EQ(mp::reap(kid, 60000), 0);
        testdisk::PowerBack(acct, disk, seed);
        RecmanReset();
        for (const std::string& file : files) {
            uint16_t o = 0;
            ASSERT_EQ(BtrOpenFile(&o, file.c_str(), 0, 0), 0) << file;
            EXPECT_EQ(BtrGetRecordCount(o), 600) << file;
            BtrCloseFile(o);
        }
    }
}

// A transaction over two folders, then one whose commit the disk cut
// short in a third folder: the first folder's log is let go with the
// transaction, and it tells the first transaction committed only together
// with the second folder's log. Once there is room again, the next write
// in the first folder brings that log in, its files synced, before the
// folder takes a log anew; emptying the second folder's log (as before its
// files are copied) then loses nothing: after a power loss, every file
// holds every transaction that ended, and the one cut short too.
TEST_F(PowerLoss, ALogLetGoAfterAFailedCommitIsBroughtInBeforeItsFolderLogsAgain)
{
    RMTEST_LOCAL_ONLY();
    namespace fs = std::filesystem;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        RecmanReset();
        const std::string root = path("kept" + std::to_string(seed));
        const std::string shop = root + "/shop", acct = root + "/acct", other = root + "/other";
        for (const std::string& f : {shop, acct, other})
            fs::create_directories(f);
        // sale and till in the shop, the ledger elsewhere, a spare on a disk
        // that fills up
        const std::string sale = shop + "/sale.db", till = shop + "/till.db",
                          ledger = acct + "/ledger.db", spare = other + "/spare.db";
        for (const std::string& f : {sale, till, ledger, spare}) {
            auto spec = fileSpec(kLen, 1);
            auto keys = segBlock({{1, 4, KF_EXTENDED, KT_INTEGER}});
            ASSERT_EQ(BtrCreateFile(f.c_str(), spec.data(), keys.data()), 0) << f;
        }
        testdisk::Mirror(shop, disk);
        const pid_t kid = mp::spawn([&]() -> int {
            const std::string files[4] = {sale, ledger, till, spare};
            uint16_t hs[4];
            for (int i = 0; i < 4; ++i)
                if (BtrOpenFile(&hs[i], files[i].c_str(), 0, 0))
                    return 10;
            auto insert = [&](int file, int32_t from) {
                for (int32_t id = from; id < from + 150; ++id) {
                    Rec r{id, "kept"};
                    if (BtrWrite(B_INSERT, hs[file], nullptr, &r, kLen))
                        return false;
                }
                return true;
            };
            // the sale and the ledger
            if (BtrTransaction(B_BEGIN_TRAN) || !insert(0, 1000) || !insert(1, 1000) ||
                BtrTransaction(B_END_TRAN))
                return 11;
            // the till and the spare: the disk fills up after the till's commit
            testdisk::CutBetweenCommits(root, 1, 1, testdisk::Cut::DiskFull);
            if (BtrTransaction(B_BEGIN_TRAN) || !insert(2, 2000) || !insert(3, 2000))
                return 12;
            if (BtrTransaction(B_END_TRAN) != B_DISK_FULL)
                return 13;
            testdisk::CutBetweenCommits("", 0);
            testdisk::LimitSpace("", 0);  // room again
            // the till and the ledger again: the shop takes a slot anew
            if (BtrTransaction(B_BEGIN_TRAN) || !insert(2, 3000) || !insert(1, 3000) ||
                BtrTransaction(B_END_TRAN))
                return 14;
            return RecmanClearStaleMarkers(acct.c_str()) ? 15 : 0;
        });
        ASSERT_EQ(mp::reap(kid, 60000), 0);
        testdisk::PowerBack(shop, disk, seed);
        RecmanReset();
        struct Holds {
            const std::string& file;
            int records;
        } const holds[] = {{sale, 150}, {ledger, 300}, {till, 300}, {spare, 150}};
        for (const Holds& h : holds) {
            uint16_t o = 0;
            ASSERT_EQ(BtrOpenFile(&o, h.file.c_str(), 0, 0), 0) << h.file;
            EXPECT_EQ(BtrGetRecordCount(o), h.records) << h.file;
            BtrCloseFile(o);
        }
    }
}

// The first transaction of a folder makes the folder's log (written
// aside, synced, put in place, the folder synced) before the log takes its
// record. The writer dies right after the log took a record, before that
// log is synced, or after, before or once one file committed: after a power
// loss every file opens, and the transaction is in all of them or in none
// (in all once the log was synced).
TEST_F(PowerLoss, ATransactionWhoseWriterDiedAroundTheLogsSyncIsWholeOrAbsent)
{
    RMTEST_LOCAL_ONLY();
    namespace fs = std::filesystem;
    struct Case {
        const char* where;
        int nth;  // the transaction cut: 1 makes the folder's log
        testdisk::Cut how;
        int committed;
        bool synced;  // the log held the transaction on the disk
    } const cases[] = {
        {"the log just made, its first record not synced", 1, testdisk::Cut::KillBeforeLogSync, 0,
         false},
        {"the first record synced, no file committed", 1, testdisk::Cut::Kill, 0, true},
        {"the first record synced, one file committed", 1, testdisk::Cut::Kill, 1, true},
        {"a second record not synced", 2, testdisk::Cut::KillBeforeLogSync, 0, false},
    };
    int folder = 0;
    for (const Case& c : cases)
        for (uint32_t seed = 1; seed <= 5; ++seed) {
            SCOPED_TRACE(std::string(c.where) + ", draw " + std::to_string(seed));
            RecmanReset();
            const std::string f = path("first" + std::to_string(++folder));
            fs::create_directories(f);
            std::string files[3];
            for (int i = 0; i < 3; ++i) {
                files[i] = f + "/t" + std::to_string(i) + ".db";
                fs::copy_file(names[i], files[i]);
            }
            testdisk::Mirror(f, disk);
            const pid_t kid = mp::spawn([&]() -> int {
                uint16_t hs[3];
                for (int i = 0; i < 3; ++i)
                    if (BtrOpenFile(&hs[i], files[i].c_str(), 0, 0))
                        return 10;
                testdisk::CutBetweenCommits(f, c.nth, c.committed, c.how);
                for (int32_t t = 1; t <= c.nth; ++t) {
                    if (BtrTransaction(B_BEGIN_TRAN))
                        return 11;
                    for (int i = 0; i < 3; ++i) {
                        Rec r{t, "first"};
                        if (BtrWrite(B_INSERT, hs[i], nullptr, &r, kLen))
                            return 12;
                    }
                    if (BtrTransaction(B_END_TRAN))
                        return 13;
                }
                return 0;
            });
            ASSERT_EQ(mp::reap(kid, 60000), 1000 + SIGKILL);
            testdisk::PowerBack(f, disk, seed);
            RecmanReset();
            int counts[3] = {};
            for (int i = 0; i < 3; ++i) {
                uint16_t o = 0;
                ASSERT_EQ(BtrOpenFile(&o, files[i].c_str(), 0, 0), 0) << files[i];
                counts[i] = BtrGetRecordCount(o);
                BtrCloseFile(o);
            }
            EXPECT_TRUE(counts[0] == counts[1] && counts[1] == counts[2])
                << counts[0] << " " << counts[1] << " " << counts[2];
            // the transactions before the one cut ended: they are there
            EXPECT_GE(counts[0], c.nth - 1);
            EXPECT_LE(counts[0], c.nth);
            if (c.synced) {
                EXPECT_EQ(counts[0], c.nth) << "the log held it on the disk";
            }
        }
}

TEST_F(PowerLoss, TheDiskKeepsWhatWasSyncedAndOfTheRestSomeNeverMore)
{
    RMTEST_LOCAL_ONLY();
    std::map<std::string, std::set<std::string>> seen;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        const std::string f = path("draw" + std::to_string(seed));
        std::filesystem::create_directories(f);
        Put(f + "/a", "A0", false);
        Put(f + "/b", "B0", false);
        Put(f + "/c", "C0", false);
        testdisk::Mirror(f, disk);
        Put(f + "/a", "A1", true);
        Put(f + "/e", "E", true);
        Put(f + "/w", "W", true, O_WRONLY);
        const int dir = ::open(f.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_EQ(::fsync(dir), 0);
        ::close(dir);
        Put(f + "/d", "D", true);
        ASSERT_EQ(::unlink((f + "/b").c_str()), 0);
        ASSERT_EQ(::rename((f + "/c").c_str(), (f + "/c2").c_str()), 0);
        const int a = ::open((f + "/a").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_EQ(::pwrite(a, "X", 1, 1), 1);
        ::close(a);
        testdisk::PowerBack(f, disk, seed);

        EXPECT_EQ(Content(f + "/e"), "E") << "made and synced with its folder";
        EXPECT_EQ(Content(f + "/w"), "W") << "made write-only and synced with its folder";
        const std::string c = Content(f + "/c"), c2 = Content(f + "/c2");
        EXPECT_TRUE((c == "C0") != (c2 == "C0")) << "renamed: under one name, " << c << " " << c2;
        seen["a"].insert(Content(f + "/a"));
        seen["b"].insert(Content(f + "/b"));
        seen["c"].insert(c);
        seen["d"].insert(Content(f + "/d"));
    }
    const std::map<std::string, std::set<std::string>> expected = {
        {"a", {"A1", "AX"}},      // the write after the sync: kept or lost
        {"b", {"B0", "(none)"}},  // removed: gone or back
        {"c", {"C0", "(none)"}},  // renamed: under its new name or its old one
        {"d", {"D", "(none)"}},   // made without a folder sync: there or not
    };
    EXPECT_EQ(seen, expected);
}

}  // namespace
