// The posting run killed (SIGKILL) at random moments, cut by a power loss
// (a disk that keeps only what was synced) or by a full disk, each time run
// again, also after the company folder was moved or copied in between: the
// books end as those of a run never interrupted, every sale posted exactly
// once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "bwps/files.h"
#include "bwps/messages.h"
#include "bwps/records.h"
#include "bwps/records/products.h"
#include "bwps/screens.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "extensions/posting_run/post_outcome.h"
#include "fx.h"
#include "posting/posting_internal.h"
#include "recman.h"
#include "recman_testing.h"
#include "tests/extensions/posting_run/books.h"
#include "tests/posting/fixture.h"
#include "tests/support/library.h"
#include "tests/support/unsynced_disk.h"

namespace fs = std::filesystem;
using namespace postingtest;
using namespace bwps::posting;

namespace {

constexpr int kSales = 150;
constexpr int kKills = 50;

// What the books hold: per account the debit and credit totals, per
// product the quantity on hand, the sales posted, and the ledger lines'
// net per account.
class PostingKillTest : public PostingTest {
protected:
    void TearDown() override
    {
        RecmanReset();
        if (!mounted_.empty())
            ::umount2(mounted_.c_str(), MNT_DETACH);
        PostingTest::TearDown();
    }
    void SetUp() override
    {
        PostingTest::SetUp();
        if (IsSkipped())
            return;
        FxUseScriptDriver();
        SetOnline('N');
        for (int i = 0; i < kSales; ++i) {
            char invoice[11];
            std::snprintf(invoice, sizeof invoice, "%010d", 5000 + i);
            TagSalesHdr h = Sale(invoice, 1, 30.0 + i);
            h.FirstLineOffset = -1;
            bwps::text::Put(h.Tender1, i % 3 == 0 ? "CHECK" : "CASH");
            h.TenderAmount1 = h.Tendered = 30.0 + i;
            if (i % 5 == 0)
                PutSale(h, {{'P', "WIDGET", "", 1.0, 10.0}, {'S', "INSTALL", "", 1.0, 20.0 + i}});
            else
                PutSale(h, {{'P', "GADGET", "", 2.0, 30.0 + i}});
        }
    }

    Books Read(const std::string& folder) { return ReadBooks(folder); }

    // A posting run in a process of its own; `first` runs there before it,
    // `then` after it.
    pid_t Start(const std::string& folder, const std::function<void()>& first = {},
                const std::function<void()>& then = {})
    {
        const pid_t pid = fork();
        if (pid == 0) {
            if (first)
                first();
            SessionBlock* session = GetSessionPaths();
            std::snprintf(session->DataPath, sizeof session->DataPath, "%s", folder.c_str());
            SetFolders(program_.c_str(), folder.c_str(), (program_ + "/RAZAVUR").c_str());
            FxScriptLoad("type 01/05/26\nkey F10\nanswer Continue\n");
            ShowPosPostScreen();
            if (then)
                then();
            _exit(0);
        }
        return pid;
    }

    // The books are those of the run never interrupted.
    static void ExpectBooks(const Books& got, const Books& expected)
    {
        EXPECT_EQ(got.posted, kSales);
        EXPECT_EQ(got.accounts, expected.accounts);
        EXPECT_EQ(got.lineNet, expected.lineNet);
        EXPECT_EQ(got.onHand, expected.onHand);
    }

    static bool Ended(pid_t pid)
    {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // A copy of the company's data files, for the run never interrupted.
    std::string CopyOfTheCompany(const char* name = "reference")
    {
        const std::string copy = scratch_.path() + "/" + name;
        fs::create_directories(copy);
        for (const auto& entry : fs::directory_iterator(data_))
            fs::copy_file(entry.path(), copy + "/" + entry.path().filename().string());
        return copy;
    }

    int Posted(const std::string& folder)
    {
        int posted = 0;
        ForEachRecord<TagSalesHdr>(
            folder + "/" + GetDataFileName(bwps::No(bwps::FileNo::SalesHeader)),
            [&](const TagSalesHdr& h) { posted += (h.Flags & 2) ? 1 : 0; });
        return posted;
    }

    // After a crash, before anything opens the company again, its folder is
    // moved (round 1 of 3) or copied (round 2 of 3: the run goes on in the
    // copy), as a user's mv or cp -a would; `folder` follows it. A folder
    // copied from is kept with its bytes in `left`, to be checked untouched.
    struct Left {
        std::string folder;
        std::map<std::string, std::string> bytes;
    };
    Left MoveOrCopy(std::string& folder, int round)
    {
        Left left;
        const std::string next = scratch_.path() + "/round" + std::to_string(round);
        if (round % 3 == 1) {
            fs::rename(folder, next);
            folder = next;
        } else if (round % 3 == 2) {
            left = Left{folder, bwpstest::FolderContents(folder)};
            fs::copy(folder, next, fs::copy_options::recursive);
            folder = next;
        }
        return left;
    }
    // The folder copied from is as the crash left it; it goes.
    void CheckUntouched(const Left& left)
    {
        if (left.folder.empty())
            return;
        EXPECT_EQ(bwpstest::FolderContents(left.folder), left.bytes)
            << "the folder copied from is untouched: " << left.folder;
        fs::remove_all(left.folder);
    }

    // The files of the last transaction the folder's logs hold (the next
    // open brings it into those that lack it), else none.
    static std::vector<std::string> NamedFiles(const std::string& folder)
    {
        std::vector<std::string> files;
        const auto logged = bwpstest::LoggedTransactions(folder);
        if (!logged.empty())
            for (const auto& [name, images] : logged.back().files)
                files.push_back(name);
        return files;
    }

    std::string mounted_;  // a file system this test mounted
};

TEST_F(PostingKillTest, KilledRunsRunAgainEndWithTheBooksOfOneRun)
{
    const std::string reference = CopyOfTheCompany();

    // The run never interrupted.
    ASSERT_TRUE(Ended(Start(reference)));
    const Books expected = Read(reference);
    ASSERT_EQ(expected.posted, kSales);

    // Each run is killed once it has posted a few more sales (or at once),
    // a random moment later: inside a sale, between sales, in a commit.
    std::mt19937 random(20261210);
    std::uniform_int_distribution<int> more(0, 2);
    std::uniform_int_distribution<int> later(0, 3000);
    // A run that ends before its kill (a loaded machine) starts the
    // company over, so the kills keep landing inside runs.
    const std::string unposted = CopyOfTheCompany("unposted");
    std::string folder = data_;
    int kills = 0, cutMidway = 0;
    for (; kills < kKills; ++kills) {
        if (Posted(folder) == kSales) {
            for (const auto& entry : fs::directory_iterator(folder))
                fs::remove_all(entry.path());
            for (const auto& entry : fs::directory_iterator(unposted))
                fs::copy_file(entry.path(), fs::path(folder) / entry.path().filename());
        }
        const int target = Posted(folder) + more(random);
        const pid_t pid = Start(folder);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool ended = false;
        while (Posted(folder) < target && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;  // reaped: its number is no longer ours to kill
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const int pause = later(random);
        if (!ended) {
            std::this_thread::sleep_for(std::chrono::microseconds(pause));
            ::kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        const Left left = MoveOrCopy(folder, kills);
        const int posted = Posted(folder);
        CheckUntouched(left);
        cutMidway += posted < kSales ? 1 : 0;
    }
    EXPECT_GT(cutMidway, 5) << "the kills did not fall inside the runs";
    ASSERT_TRUE(Ended(Start(folder)));

    ExpectBooks(Read(folder), expected);
}

// Ctrl+C, SIGTERM or a hangup caught by the run (here before its pass
// begins, the signal sent by the run itself) stops it between two sales,
// without a question: the sales posted so far stay posted and the run
// counts them and says it was stopped; no sale is half posted, and the next
// run posts the rest, so that the books are those of one run.
TEST_F(PostingKillTest, ASignalStopsTheRunBetweenSalesAndTheNextRunPostsTheRest)
{
    const std::string reference = CopyOfTheCompany();
    ASSERT_TRUE(Ended(Start(reference)));
    const Books expected = Read(reference);

    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const std::string folder = CopyOfTheCompany(("signal" + std::to_string(signal)).c_str());
        int told[2];
        ASSERT_EQ(::pipe(told), 0);
        const pid_t pid = Start(
            folder,
            [signal] {
                FxCatchStopSignals(1);
                ::raise(signal);
            },
            [&] {
                int outcome[4] = {};
                outcome[0] = PostingRunOutcome(&outcome[1], &outcome[2], &outcome[3]);
                (void)!::write(told[1], outcome, sizeof outcome);
            });
        ::close(told[1]);
        ASSERT_TRUE(Ended(pid));
        int outcome[4] = {};
        ASSERT_EQ(::read(told[0], outcome, sizeof outcome), static_cast<ssize_t>(sizeof outcome));
        ::close(told[0]);
        EXPECT_EQ(outcome[0], 1) << "sales are left unposted";
        EXPECT_EQ(outcome[1], kSales);
        EXPECT_EQ(outcome[3], 1) << "the run says it was stopped";
        EXPECT_EQ(outcome[2], Posted(folder)) << "every sale counted posted is posted, whole";
        EXPECT_GE(outcome[2], 1);
        EXPECT_LT(outcome[2], kSales);

        ASSERT_TRUE(Ended(Start(folder)));
        ExpectBooks(Read(folder), expected);
    }
}

}  // namespace

namespace {

// Two stations post the same day at once: each sale is posted by one of
// them, once; what a station left (it stops at a sale the other holds)
// the next run posts; the books are those of one run.
TEST_F(PostingKillTest, TwoStationsPostingAtOnceEndWithTheBooksOfOneRun)
{
    const std::string reference = CopyOfTheCompany();
    ASSERT_TRUE(Ended(Start(reference)));
    const Books expected = Read(reference);

    const pid_t first = Start(data_);
    const pid_t second = Start(data_);
    EXPECT_TRUE(Ended(first));
    EXPECT_TRUE(Ended(second));
    ASSERT_TRUE(Ended(Start(data_)));

    ExpectBooks(Read(data_), expected);
}

}  // namespace

namespace {

// The power fails at random moments of runs: the disk keeps only what was
// synced. When it comes back, every sale is whole or absent (the stock on
// hand is what the posted sales took, the ledger balances with the cost of
// those sales), and the run goes on to the books of one run never
// interrupted. That every transaction whose end answered is there the
// record manager's own power-loss test shows.
TEST_F(PostingKillTest, PowerLossesLeaveEverySaleWholeOrAbsentAndARerunGivesTheBooksOfOneRun)
{
    constexpr int kCuts = 10;
    const std::string reference = CopyOfTheCompany();
    ASSERT_TRUE(Ended(Start(reference)));
    const Books expected = Read(reference);
    const Books start = Read(data_);
    const std::string disk = scratch_.path() + "/disk";

    std::mt19937 random(20261211);
    std::uniform_int_distribution<int> more(1, 60);
    std::uniform_int_distribution<int> later(0, 50000);
    // A run that ends before its cut (a loaded machine) starts the company
    // over while no cut has fallen inside a run yet.
    const std::string unposted = CopyOfTheCompany("unposted");
    int cutMidway = 0;
    std::string folder = data_;
    for (int cut = 0; cut < kCuts; ++cut) {
        if (Posted(folder) == kSales) {
            if (cutMidway > 0)
                break;
            for (const auto& entry : fs::directory_iterator(folder))
                fs::remove_all(entry.path());
            for (const auto& entry : fs::directory_iterator(unposted))
                fs::copy_file(entry.path(), fs::path(folder) / entry.path().filename());
        }
        const bool fresh = Posted(folder) == 0;
        RecmanReset();
        testdisk::Mirror(folder, disk);
        // (this process goes on recording: what its reads write, a
        // checkpoint when it closes a file last, is on the same disk)
        const pid_t pid = Start(folder);
        // Cut once the run has committed a few more sales, a random moment
        // later: inside a batch, between batches, in a commit.
        // The cut of a run from the start comes as soon as the sales are
        // seen committed, so that it falls inside the run however fast the
        // run posts.
        const int target = Posted(folder) + more(random);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool ended = false;
        while (Posted(folder) < target && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        if (!ended) {
            const int pause = later(random);
            if (!fresh)
                std::this_thread::sleep_for(std::chrono::microseconds(pause));
            ::kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        testdisk::PowerBack(folder, disk, random());
        const Left left = MoveOrCopy(folder, cut);

        // What each posted sale took: one widget (every fifth) or two gadgets.
        std::map<std::string, double> took;
        int posted = 0;
        ForEachRecord<TagSalesHdr>(
            folder + "/" + GetDataFileName(bwps::No(bwps::FileNo::SalesHeader)),
            [&](const TagSalesHdr& h) {
                if (!(h.Flags & 2))
                    return;
                ++posted;
                const int i = std::atoi(std::string(h.InvoiceNo, 10).c_str()) - 5000;
                took[i % 5 == 0 ? "WIDGET" : "GADGET"] += i % 5 == 0 ? 1.0 : 2.0;
            });
        const Books got = Read(folder);
        CheckUntouched(left);
        for (const char* code : {"WIDGET", "GADGET"}) {
            const double before = start.onHand.at(code), now = got.onHand.at(code);
            ASSERT_NEAR(before - now, took[code], 1e-9)
                << code << " after cut " << cut << " with " << posted << " posted";
        }
        // The ledger lines balance, and their cost of goods is that of the
        // posted sales (a widget costs 4, a gadget 10).
        double net = 0.0, cost = 0.0;
        for (const auto& [account, amount] : got.lineNet) {
            net += amount;
            if (account.substr(0, account.find_first_of(std::string(" \0", 2))) == "5101")
                cost += amount;
        }
        ASSERT_NEAR(net, 0.0, 0.005) << "after cut " << cut;
        ASSERT_NEAR(cost, took["WIDGET"] * 4.0 + took["GADGET"] * 10.0, 0.005)
            << "after cut " << cut;
        cutMidway += posted > 0 && posted < kSales ? 1 : 0;
    }
    EXPECT_GT(cutMidway, 0) << "no cut fell inside a run";
    ASSERT_TRUE(Ended(Start(folder)));
    ExpectBooks(Read(folder), expected);
}

}  // namespace

namespace {

// A run cut between the commits of a batch (its marker names the batch;
// some of the batch's files have committed it, the others not), then the
// company folder moved, or copied, before anything opens it again: the run
// in the new place puts the batch back and ends with the books of one run
// never interrupted. The folder copied from is untouched by it, and a run
// there too ends with those books.
TEST_F(PostingKillTest, ARunCutBetweenTheCommitsOfABatchThenMovedOrCopiedEndsWithTheBooksOfOneRun)
{
    const std::string reference = CopyOfTheCompany();
    ASSERT_TRUE(Ended(Start(reference)));
    const Books expected = Read(reference);
    const std::string unposted = CopyOfTheCompany("unposted");
    struct Case {
        const char* name;
        bool copy;
        int committed;  // the batch's files committed at the cut
    };
    const Case cases[] = {{"moved", false, 3}, {"copied", true, 6}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = scratch_.path() + "/cut" + std::to_string(n);
        const std::string to = scratch_.path() + "/cut" + std::to_string(n) + "-" + c.name;
        ++n;
        fs::copy(unposted, folder, fs::copy_options::recursive);
        RecmanReset();
        const pid_t pid =
            Start(folder, [&] { testdisk::CutBetweenCommits(folder, 1, c.committed); });
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        const std::vector<std::string> named = NamedFiles(folder);
        ASSERT_NE(std::find(named.begin(), named.end(),
                            GetDataFileName(bwps::No(bwps::FileNo::SalesHeader))),
                  named.end())
            << "the cut fell in a batch of sales";

        const auto before = bwpstest::FolderContents(folder);
        if (c.copy)
            fs::copy(folder, to, fs::copy_options::recursive);
        else
            fs::rename(folder, to);
        ASSERT_TRUE(Ended(Start(to)));
        ExpectBooks(Read(to), expected);
        if (!c.copy)
            continue;
        EXPECT_EQ(bwpstest::FolderContents(folder), before)
            << "the folder copied from is untouched";
        ASSERT_TRUE(Ended(Start(folder)));
        ExpectBooks(Read(folder), expected);
    }
}

// A file system of its own, `bytes` large, mounted at `at` (a tmpfs); false
// where this process may not mount one.
bool MountSmallDisk(const std::string& at, int64_t bytes)
{
    fs::create_directories(at);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    return ::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

// Room left on the disk of `folder`.
int64_t RoomOn(const std::string& folder)
{
    struct statvfs v {};
    return ::statvfs(folder.c_str(), &v) == 0 ? int64_t(v.f_bavail) * int64_t(v.f_frsize) : 0;
}

// The disk fills up during the run: the run stops with the disk-full status
// naming a file of the company, and keeps nothing of the batch it was
// committing; once there is room again, the next run posts the rest, each
// sale once: the books of one run never interrupted. The disk is a small
// file system of its own where this test may mount one, else a disk of the
// same room made by the test's write hook.
TEST_F(PostingKillTest, ARunOnAFullDiskStopsNamingTheFileAndARerunWithRoomPostsEachSaleOnce)
{
    // The run never interrupted, and the room its files took as its second
    // batch of sales began its commit: the disk that fills up has that
    // much, so that it is full in the middle of the run, after the files
    // were opened. A run cuts its batches by count or by time, so the runs
    // here may batch differently; yet whatever the batches, those before a
    // run's last one hold at least as many sales as the first batch here
    // and commit at least once more, so they take more than that room: the
    // disk is full before the last batch is in.
    const std::string reference = CopyOfTheCompany();
    const int64_t before = testdisk::FolderBytes(reference);
    const std::string taken = scratch_.path() + "/taken.txt";
    ASSERT_TRUE(
        Ended(Start(reference, [&] { testdisk::MeasureSpaceAtCommit(reference, 2, taken); })));
    const Books expected = Read(reference);
    int64_t atSecond = 0;
    std::ifstream(taken) >> atSecond;
    const int64_t room = atSecond - before;
    ASSERT_GT(room, 0);
    const std::string unposted = CopyOfTheCompany("unposted");
    struct Case {
        const char* name;
        bool mounted;
    };
    const Case cases[] = {{"a small file system", true}, {"the write hook", false}};
    int ran = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = scratch_.path() + "/full-" + (c.mounted ? "mounted" : "hooked");
        std::string ballast;
        if (c.mounted) {
            const std::string disk = scratch_.path() + "/small-disk";
            if (!MountSmallDisk(disk, before + 64 * 1024 * 1024)) {
                std::printf("[ info ] no file system can be mounted here: %s left out\n", c.name);
                continue;
            }
            mounted_ = disk;
            folder = disk + "/company";
            fs::copy(unposted, folder, fs::copy_options::recursive);
            ballast = disk + "/ballast";
            const int fd = ::open(ballast.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::posix_fallocate(fd, 0, RoomOn(disk) - room), 0);
            ::close(fd);
        } else {
            fs::copy(unposted, folder, fs::copy_options::recursive);
        }
        ++ran;
        const std::string result = scratch_.path() + "/result.txt";
        const int64_t limit = c.mounted ? 0 : testdisk::FolderBytes(folder) + room;
        RecmanReset();
        const auto report = [&] {
            int status = 0;
            char path[512] = {};
            RecordManagerErrorsReported(&status, path, sizeof path);
            std::ofstream(result) << status << "\n" << path << "\n";
        };
        ASSERT_TRUE(Ended(Start(
            folder, [&] { testdisk::LimitSpace(folder, limit); }, report)));
        std::ifstream in(result);
        int status = 0;
        std::string path;
        in >> status >> std::ws;
        std::getline(in, path);
        EXPECT_EQ(status, B_DISK_FULL);
        EXPECT_EQ(path.rfind(fs::canonical(folder).string() + "/", 0), 0u)
            << "the line names a file of the company: " << path;
        // (the log may still hold the batch the disk cut: its files could
        // not all take it then; the next open brings it in)
        const size_t named = NamedFiles(folder).size();
        const int posted = Posted(folder);
        EXPECT_LT(posted, kSales) << "the disk filled up before the run's end";

        if (!ballast.empty())
            fs::remove(ballast);
        ASSERT_TRUE(Ended(Start(folder)));
        ExpectBooks(Read(folder), expected);
        std::printf(
            "[ info ] %s: %d of %d posted when the disk was full, %s\n", c.name, posted, kSales,
            named ? "the batch it cut left to the next open" : "no batch left to the next open");
    }
    EXPECT_GT(ran, 0);
}

// The disk fills up between the commits of a batch, once the folder's log
// holds it: the batch stands (the files that could not take it take it at
// their next open), and the run counts its sales as posted: its count is
// what the company holds once it is opened again.
TEST_F(PostingKillTest, ARunCutByAFullDiskPastItsCommitPointCountsTheBatchTheNextOpenFinishes)
{
    const std::string folder = CopyOfTheCompany("full");
    const std::string result = scratch_.path() + "/outcome.txt";
    RecmanReset();
    int reportsBefore = 0;  // (in the run's process)
    ASSERT_TRUE(Ended(Start(
        folder,
        [&] {
            reportsBefore = RecordManagerErrorsReported(nullptr, nullptr, 0);
            testdisk::CutBetweenCommits(folder, 2, 3, testdisk::Cut::DiskFull);
        },
        [&] {
            int found = 0, posted = 0, stopped = 0, status = 0;
            PostingRunOutcome(&found, &posted, &stopped);
            const int reports = RecordManagerErrorsReported(&status, nullptr, 0) - reportsBefore;
            std::ofstream(result) << posted << " " << status << " " << reports << "\n";
        })));
    int posted = -1, status = 0, reports = 0;
    std::ifstream(result) >> posted >> status >> reports;
    EXPECT_EQ(reports, 1) << "one error shown: the line names the file the dialog named";
    EXPECT_EQ(status, B_DISK_FULL);
    const std::vector<std::string> named = NamedFiles(folder);
    ASSERT_NE(
        std::find(named.begin(), named.end(), GetDataFileName(bwps::No(bwps::FileNo::SalesHeader))),
        named.end())
        << "the log holds the batch of sales the disk cut";
    EXPECT_GT(posted, 0);
    EXPECT_EQ(posted, Posted(folder)) << "the sales posted once the company is opened again";
}

}  // namespace
