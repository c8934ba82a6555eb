// The folder's crash log and marker file are trusted only when they can be:
// a name there that is no plain file of the folder (a link, a pipe, a file
// of two names) is refused and left untouched; a log naming a file outside
// its folder, or damaged, stops the open and is kept, every file as it was;
// a torn tail that no file took is dropped; readers wait for a log being
// brought in, and an open that cannot bring one in is refused.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "multiproc.hpp"
#include "tests/support/folders.h"
#include "tests/support/unsynced_disk.h"
#include "txlog.hpp"

using namespace rmtest;
using mp::Pipe;

namespace {

namespace fs = std::filesystem;

// Record: int32 id (key 0, unique), 12 bytes of text.
constexpr int kLen = 16;

struct Rec {
    int32_t id;
    char text[12];
};
static_assert(sizeof(Rec) == kLen);

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Problem()
{
    char text[1024] = {};
    RecmanProblem(text, sizeof text);
    return text;
}

// The records of a data file, read directly (with its write-ahead log).
int RecordsIn(const std::string& file)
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

// A value of a data file's own bookkeeping, read directly.
int64_t Meta(const std::string& file, const char* name)
{
    sqlite3* db = nullptr;
    int64_t v = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE name=?1", -1, &s, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(s, 1, name, -1, SQLITE_STATIC);
            if (sqlite3_step(s) == SQLITE_ROW)
                v = sqlite3_column_int64(s, 0);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return v;
}

// Appends to the emptied log of slot 0 of `dir` a record with good
// checksums: transaction `txid` of the log's run (its count past what the
// log brought in), naming the folders `others`, writing record 1 of the
// file `name` as the file of id `id` at sequence number `seq`. The log's
// bytes after.
std::string Craft(const std::string& dir, int64_t txid, const std::vector<recman::LogOther>& others,
                  const std::string& name, int64_t id, int64_t seq)
{
    const std::string log = dir + "/.recman-tx-log-0";
    std::string bytes = Bytes(log);
    EXPECT_EQ(bytes.size(), recman::kLogRunBytes) << "a log emptied at the writer's exit";
    int64_t run = 0;
    std::memcpy(&run, bytes.data() + 8, 8);
    recman::LogWriter w;
    w.begin(txid, (run & ~int64_t(0xffffffff)) | 2, others);
    w.beginFile(name, uint64_t(id), seq);
    Rec r{1, "changed"};
    w.op(1, true, 9, reinterpret_cast<const uint8_t*>(&r), kLen);
    w.endFile();
    const auto& record = w.finish();
    bytes.append(reinterpret_cast<const char*>(record.data()), record.size());
    Write(log, bytes);
    return bytes;
}

// The log `bytes` as the build before counted records wrote it: its run
// (checksum of run and prior, no count brought in), then records without
// their own count.
std::string PreviousBuildsLog(const std::string& bytes)
{
    std::string out = "RMTXRUN1" + bytes.substr(8, 16);
    const uint32_t head =
        recman::logChecksum(reinterpret_cast<const uint8_t*>(bytes.data()) + 8, 16);
    out.append(reinterpret_cast<const char*>(&head), 4);
    out.append(4, '\0');
    for (size_t at = recman::kLogRunBytes; at + 16 <= bytes.size();) {
        uint32_t len = 0;
        std::memcpy(&len, bytes.data() + at + 8, 4);
        const std::string body = bytes.substr(at + 16, 8) + bytes.substr(at + 32, len - 32);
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

class CrashLog : public RecmanTest {
protected:
    // Three data files in the folder `name` under the test's folder.
    std::string folder(const std::string& name)
    {
        const std::string dir = path(name);
        fs::create_directories(dir);
        for (int i = 0; i < 3; ++i) {
            const std::string f = dir + "/t" + std::to_string(i) + ".db";
            auto spec = fileSpec(kLen, 1);
            auto keys = segBlock({{1, 4, KF_EXTENDED, KT_INTEGER}});
            EXPECT_EQ(BtrCreateFile(f.c_str(), spec.data(), keys.data()), 0) << f;
        }
        return dir;
    }
    static std::string file(const std::string& dir, int i)
    {
        return dir + "/t" + std::to_string(i) + ".db";
    }

    // A process that ends `count` transactions over the three files of
    // `dir` (record t into each); with `cutAt`, it dies between the commits
    // of transaction `cutAt` once `committed` files took it; else it exits
    // through the exit handler (its log emptied), or, with `hold`, first
    // says so ('t') and waits for a byte of `release`.
    static pid_t writer(const std::string& dir, int count, int cutAt, int committed,
                        Pipe* hold = nullptr, Pipe* release = nullptr)
    {
        return mp::spawn(
            [=]() -> int {
                if (cutAt > 0)
                    testdisk::CutBetweenCommits(dir, cutAt, committed);
                return writes(dir, 1, count, hold, release);
            },
            cutAt == 0);
    }
    // The writer's work in this process: transactions `from` to `to`
    // (records of those ids); 0, or where it failed (the line why, when
    // there is one, on standard error).
    static int writes(const std::string& dir, int32_t from, int32_t to, Pipe* hold = nullptr,
                      Pipe* release = nullptr)
    {
        const auto failed = [](int code) {
            std::fprintf(stderr, "writer: %d %s\n", code, Problem().c_str());
            return code;
        };
        uint16_t hs[3];
        for (int i = 0; i < 3; ++i)
            if (BtrOpenFile(&hs[i], file(dir, i).c_str(), 0, 0))
                return failed(10);
        for (int32_t t = from; t <= to; ++t) {
            if (BtrTransaction(B_BEGIN_TRAN))
                return failed(11);
            for (uint16_t h : hs) {
                Rec r{t, "logged"};
                if (BtrWrite(B_INSERT, h, nullptr, &r, kLen))
                    return failed(12);
            }
            if (BtrTransaction(B_END_TRAN))
                return failed(13);
        }
        if (hold) {
            hold->put('t');
            release->get(60000);
        }
        return 0;
    }

    // The three files of `dir` left by a writer cut between the commits of
    // its last of `count` transactions once `committed` files took it.
    void cut(const std::string& dir, int count, int committed)
    {
        ASSERT_EQ(mp::reap(writer(dir, count, count, committed)), 1000 + SIGKILL);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(RecordsIn(file(dir, i)), i < committed ? count : count - 1)
                << "file " << i << ": the cut fell between the commits";
    }
};

// A link, a pipe or a second name at the marker file or a log: the call
// that would use it is refused with 14 and a line naming it; what the name
// leads to is untouched (another user's file, which the owner's next
// command would otherwise cut to nothing or write over).
TEST_F(CrashLog, AControlFileThatIsNoPlainFileOfTheFolderIsRefusedAndWhatItLeadsToUntouched)
{
    RMTEST_LOCAL_ONLY();
    enum Kind {
        Symlink,
        Fifo,
        HardLink
    };
    enum Where {
        Markers,
        FreeLog,
        HeldLog
    };
    struct Case {
        const char* name;
        Where where;
        Kind kind;
    } cases[] = {
        {"a link at the marker file", Markers, Symlink},
        {"a pipe at the marker file", Markers, Fifo},
        {"a second name of another file at the marker file", Markers, HardLink},
        {"a link at the log of a slot nobody holds", FreeLog, Symlink},
        {"a pipe at the log of a slot nobody holds", FreeLog, Fifo},
        {"a second name of another file at the log of a slot nobody holds", FreeLog, HardLink},
        {"a link at the log of a slot another process holds", HeldLog, Symlink},
        {"a second name of another file at the log of a slot another process holds", HeldLog,
         HardLink},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecmanReset();
        const std::string dir = folder("co" + std::to_string(n));
        const std::string victim = path("victim" + std::to_string(n++));
        const std::string precious(20000, 'p');  // as long as a log holding records
        Write(victim, precious);
        Pipe took, release;
        pid_t holder = 0;
        if (c.where == HeldLog) {
            holder = writer(dir, 1, 0, 0, &took, &release);
            ASSERT_EQ(took.get(), 't');
        }
        const std::string at = dir + (c.where == Markers   ? "/.recman-tx-markers"
                                      : c.where == FreeLog ? "/.recman-tx-log-3"
                                                           : "/.recman-tx-log-0");
        fs::remove(at);
        if (c.kind == Symlink)
            fs::create_symlink(victim, at);
        else if (c.kind == HardLink)
            fs::create_hard_link(victim, at);
        else
            ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);

        // the marker file is used by a transaction's end; a log by any open
        uint16_t h[2] = {};
        int st = BtrOpenFile(&h[0], file(dir, 0).c_str(), 0, 0);
        if (c.where == Markers) {
            ASSERT_EQ(st, 0);
            ASSERT_EQ(BtrOpenFile(&h[1], file(dir, 1).c_str(), 0, 0), 0);
            ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
            for (uint16_t one : h) {
                Rec r{9, "linked"};
                ASSERT_EQ(BtrWrite(B_INSERT, one, nullptr, &r, kLen), 0);
            }
            st = BtrTransaction(B_END_TRAN);
        }
        EXPECT_EQ(st, B_RECOVERY_FILE);
        EXPECT_NE(Problem().find(fs::path(at).filename().string()), std::string::npos) << Problem();
        EXPECT_EQ(Bytes(victim), precious);
        const fs::file_type left = c.kind == Symlink ? fs::file_type::symlink
                                   : c.kind == Fifo  ? fs::file_type::fifo
                                                     : fs::file_type::regular;
        EXPECT_EQ(fs::symlink_status(at).type(), left) << "the name is left as it was";
        RecmanReset();
        if (holder) {
            release.put('x');
            EXPECT_EQ(mp::reap(holder), 0);
        }
        EXPECT_EQ(Bytes(victim), precious);
    }
}

// A log whose checksums all hold but that names a file by a path (out of
// its folder, absolute, the folder itself): damaged; nothing outside the
// folder changes and the log is kept.
TEST_F(CrashLog, ALogNamingAFileOutsideItsFolderIsDamagedAndNothingOutsideChanges)
{
    RMTEST_LOCAL_ONLY();
    const std::string other = folder("vic");
    ASSERT_EQ(mp::reap(writer(other, 1, 0, 0)), 0);
    const std::string target = file(other, 1);
    const int64_t id = Meta(target, "txfile"), seq = Meta(target, "txseq");
    ASSERT_GT(id, 0);
    const char* names[] = {"../vic/t1.db", nullptr, "."};
    int n = 0;
    for (const char* name : names) {
        const std::string rel = name ? name : target;
        SCOPED_TRACE(rel);
        RecmanReset();
        const std::string dir = folder("a" + std::to_string(n++));
        ASSERT_EQ(mp::reap(writer(dir, 1, 0, 0)), 0);
        const std::string log = dir + "/.recman-tx-log-0";
        std::string bytes = Bytes(log);
        ASSERT_EQ(bytes.size(), recman::kLogRunBytes) << "a log emptied at the writer's exit";
        int64_t run = 0;
        std::memcpy(&run, bytes.data() + 8, 8);
        recman::LogWriter w;
        w.begin(77, (run & ~int64_t(0xffffffff)) | 2, {});
        w.beginFile(rel, uint64_t(id), seq + 1);
        Rec r{1, "changed"};
        w.op(1, true, 9, reinterpret_cast<const uint8_t*>(&r), kLen);
        w.endFile();
        const auto& record = w.finish();
        bytes.append(reinterpret_cast<const char*>(record.data()), record.size());
        Write(log, bytes);
        const auto before = bwpstest::FolderContents(other);

        uint16_t h = 0;
        EXPECT_EQ(BtrOpenFile(&h, file(dir, 0).c_str(), 0, 0), B_RECOVERY_FILE);
        EXPECT_NE(Problem().find("outside its folder"), std::string::npos) << Problem();
        EXPECT_EQ(bwpstest::FolderContents(other), before);
        EXPECT_EQ(Bytes(log), bytes) << "the log is kept";
    }
}

// A data file is a plain file of its folder, known by its own name: a link
// or a second name of another folder's file at a name a log names is
// damage (the log kept, the other folder untouched); one the company
// opens, and a link at its -wal or -shm, is refused with a line naming it,
// nothing opened through it.
TEST_F(CrashLog, ADataFileThatIsNoPlainFileOfItsFolderIsRefusedAndNeverFollowed)
{
    RMTEST_LOCAL_ONLY();
    enum Kind {
        Symlink,
        HardLink,
        WalLink,
        ShmLink
    };
    struct Case {
        const char* name;
        bool named;  // by a log of the folder, else opened
        Kind kind;
    } cases[] = {
        {"a plain name a log names, a link to another folder's file", true, Symlink},
        {"a plain name a log names, a second name of another folder's file", true, HardLink},
        {"a data file that is a link to another folder's file", false, Symlink},
        {"a data file that is a second name of another folder's file", false, HardLink},
        {"a link at a data file's -wal", false, WalLink},
        {"a link at a data file's -shm", false, ShmLink},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecmanReset();
        const std::string other = folder("vic" + std::to_string(n));
        ASSERT_EQ(mp::reap(writer(other, 1, 0, 0)), 0);
        const std::string dir = folder("co" + std::to_string(n++));
        ASSERT_EQ(mp::reap(writer(dir, 1, 0, 0)), 0);
        const std::string target = file(other, 1), precious = other + "/precious";
        Write(precious, std::string(20000, 'p'));
        std::string at = file(dir, 1);
        if (c.kind == WalLink || c.kind == ShmLink)
            at += c.kind == WalLink ? "-wal" : "-shm";
        fs::remove(at);
        if (c.kind == HardLink)
            fs::create_hard_link(target, at);
        else
            fs::create_symlink(c.kind == Symlink ? target : precious, at);
        const std::string log = dir + "/.recman-tx-log-0";
        const std::string logged =
            c.named ? Craft(dir, 77, {}, "t1.db", Meta(target, "txfile"), Meta(target, "txseq") + 1)
                    : Bytes(log);
        const auto before = bwpstest::FolderContents(other);

        uint16_t h = 0;
        EXPECT_EQ(BtrOpenFile(&h, file(dir, c.named ? 0 : 1).c_str(), 0, 0), B_RECOVERY_FILE);
        EXPECT_NE(Problem().find(fs::path(at).filename().string() + " is "), std::string::npos)
            << Problem();
        if (c.named) {
            EXPECT_NE(Problem().find(".recman-tx-log-0 is damaged"), std::string::npos)
                << Problem();
        }
        EXPECT_EQ(Bytes(log), logged) << "the log is kept";
        RecmanReset();
        EXPECT_EQ(bwpstest::FolderContents(other), before) << "the other folder is untouched";
        EXPECT_EQ(fs::symlink_status(at).type(),
                  c.kind == HardLink ? fs::file_type::regular : fs::file_type::symlink);
    }
}

// The folders on the way to a company may be links: a company reached
// through one opens, brings in what a crash left in its log and commits.
TEST_F(CrashLog, ACompanyReachedThroughALinkedFolderOpensAndBringsItsLogIn)
{
    RMTEST_LOCAL_ONLY();
    const std::string dir = folder("real/co");
    cut(dir, 2, 1);
    fs::create_directory_symlink(path("real"), path("via"));
    const std::string via = path("via") + "/co";
    uint16_t h[3] = {};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(BtrOpenFile(&h[i], file(via, i).c_str(), 0, 0), 0) << Problem();
        EXPECT_EQ(BtrGetRecordCount(h[i]), 2) << "file " << i;
    }
    ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
    for (uint16_t one : h) {
        Rec r{3, "through"};
        ASSERT_EQ(BtrWrite(B_INSERT, one, nullptr, &r, kLen), 0);
    }
    ASSERT_EQ(BtrTransaction(B_END_TRAN), 0) << Problem();
    RecmanReset();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(RecordsIn(file(dir, i)), 3) << "file " << i;
}

// A log's record of a transaction over several folders names the logs of
// its other folders: only a folder whose log holds that transaction naming
// this folder back is one of them. A crafted record naming another folder
// brings nothing of it in (its log and files stay as they are, for its own
// opens) and takes nothing; one whose transaction the other log holds
// without naming it back is damage.
TEST_F(CrashLog, ALogBringsInOnlyTheOtherFoldersThatNameItBack)
{
    RMTEST_LOCAL_ONLY();
    struct Case {
        const char* name;
        bool sameTransaction;
    } cases[] = {
        {"a folder whose log lacks the transaction", false},
        {"a folder whose log holds the transaction naming no other folder", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecmanReset();
        const std::string name = "b" + std::to_string(n), other = folder(name);
        cut(other, 2, 1);  // a log a crash left there
        const std::string otherLog = other + "/.recman-tx-log-0", left = Bytes(otherLog);
        const int64_t txid =
            c.sameTransaction ? bwpstest::LoggedTransactions(other).back().txid : 77;
        int64_t otherRun = 0;
        std::memcpy(&otherRun, left.data() + 8, 8);
        const std::string dir = folder("a" + std::to_string(n++));
        ASSERT_EQ(mp::reap(writer(dir, 1, 0, 0)), 0);
        const std::string mine = file(dir, 0);
        const std::string logged =
            Craft(dir, txid, {recman::LogOther{"../" + name, 0, otherRun | 2}}, "t0.db",
                  Meta(mine, "txfile"), Meta(mine, "txseq") + 1);
        const auto before = bwpstest::FolderContents(other);

        uint16_t h = 0;
        const int st = BtrOpenFile(&h, file(dir, 1).c_str(), 0, 0);
        if (c.sameTransaction) {
            EXPECT_EQ(st, B_RECOVERY_FILE);
            EXPECT_NE(Problem().find("does not name it back"), std::string::npos) << Problem();
            EXPECT_EQ(Bytes(dir + "/.recman-tx-log-0"), logged) << "the log is kept";
        } else {
            EXPECT_EQ(st, 0) << Problem();
        }
        RecmanReset();
        EXPECT_EQ(Bytes(otherLog), left) << "the other folder's log is not brought in from here";
        EXPECT_EQ(bwpstest::FolderContents(other), before);
        int32_t one = 1;
        Rec r{};
        uint16_t mh = 0;
        ASSERT_EQ(BtrOpenFile(&mh, mine.c_str(), 0, 0), c.sameTransaction ? B_RECOVERY_FILE : 0);
        if (!c.sameTransaction) {
            ASSERT_EQ(BtrGet(B_GET_EQUAL, mh, &one, &r, kLen), 0);
            EXPECT_STREQ(r.text, "logged") << "the crafted record is not taken";
        }
    }
}

// Stations signed in as different users of one group share a company
// folder set up for that group (2770, files g+rw, umask 007): the marker
// file and the logs one user makes are the group's (its group and group
// access, whatever that user's umask), so after one user's crash another
// brings the log in, and after a restore (the control files gone, the
// files put back) the users post in turn, each taking the slot another
// left.
TEST_F(CrashLog, StationUsersOfOneGroupShareTheFolderLogs)
{
    RMTEST_LOCAL_ONLY();
    if (::geteuid() != 0)
        GTEST_SKIP() << "two users of one group are made as root";
    constexpr gid_t kGroup = 64710;
    constexpr uid_t kUsers[2] = {64711, 64712};
    ::chmod(dir_.c_str(), 0755);
    const std::string dir = path("shop"), saved = path("saved");
    fs::create_directories(dir);
    fs::create_directories(saved);
    ASSERT_EQ(::chown(dir.c_str(), 0, kGroup), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 02770), 0);
    // `body` in a process of its own as station user `user`, its umask
    // `mask`; its exit code (or 1000 + a signal)
    const auto as = [&](int user, mode_t mask, const std::function<int()>& body,
                        bool atExit = true) {
        return mp::reap(mp::spawn(
            [&, user, mask]() -> int {
                if (::setgroups(1, &kGroup) || ::setresgid(kGroup, kGroup, kGroup) ||
                    ::setresuid(kUsers[user], kUsers[user], kUsers[user]))
                    return 90;
                ::umask(mask);
                try {
                    return body();
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "user %d: %s\n", user, e.what());
                    return 91;
                }
            },
            atExit));
    };
    ASSERT_EQ(as(0, 007,
                 [&] {
                     for (int i = 0; i < 3; ++i) {
                         auto spec = fileSpec(kLen, 1);
                         auto keys = segBlock({{1, 4, KF_EXTENDED, KT_INTEGER}});
                         if (BtrCreateFile(file(dir, i).c_str(), spec.data(), keys.data()))
                             return 20 + i;
                     }
                     return 0;
                 }),
              0);
    for (int i = 0; i < 3; ++i) {
        fs::copy_file(file(dir, i), file(saved, i));
        ::chmod(file(saved, i).c_str(), 0644);  // the backup the restore takes
    }

    // user 0 (umask 022) dies between the commits of its second transaction
    EXPECT_EQ(as(
                  0, 022,
                  [&] {
                      testdisk::CutBetweenCommits(dir, 2, 1);
                      return writes(dir, 1, 2);
                  },
                  false),
              1000 + SIGKILL);
    for (const char* name : {"/.recman-tx-markers", "/.recman-tx-log-0"}) {
        struct stat st {};
        ASSERT_EQ(::stat((dir + name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_gid, kGroup) << name;
        EXPECT_EQ(st.st_mode & 0777, 0660u) << name << ": the group's access";
    }
    // user 1 opens: the log is brought in
    EXPECT_EQ(as(1, 007,
                 [&] {
                     for (int i = 0; i < 3; ++i) {
                         uint16_t h = 0;
                         if (BtrOpenFile(&h, file(dir, i).c_str(), 0, 0)) {
                             std::fprintf(stderr, "open: %s\n", Problem().c_str());
                             return 30 + i;
                         }
                         if (BtrGetRecordCount(h) != 2)
                             return 40 + i;
                     }
                     return 0;
                 }),
              0);

    // a restore by user 1: the files put back, the control files gone
    EXPECT_EQ(as(1, 007,
                 [&] {
                     for (const auto& e : fs::directory_iterator(dir))
                         if (e.path().filename().string().rfind(".recman-tx-", 0) == 0)
                             fs::remove(e.path());
                     for (int i = 0; i < 3; ++i) {
                         Write(file(dir, i) + ".new", Bytes(file(saved, i)));
                         fs::rename(file(dir, i) + ".new", file(dir, i));
                     }
                     return 0;
                 }),
              0);
    // the users post in turn, user 0 first (making the marker file and the
    // log under umask 022)
    int32_t next = 1;
    for (int turn = 0; turn < 4; ++turn) {
        SCOPED_TRACE("turn " + std::to_string(turn));
        const int32_t from = next;
        EXPECT_EQ(as(turn % 2, turn == 0 ? 022 : 007, [&] { return writes(dir, from, from + 1); }),
                  0);
        next += 2;
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(RecordsIn(file(dir, i)), 8) << "file " << i;
}

// In a sticky folder of the group (3770) only a file's owner may replace
// it: a log that another member left is brought into the files the group
// may write, never into one it may not (0644 of root): the open is refused
// with 14 naming that file, the log is kept and every file is as it was.
// In a group folder that is not sticky a member may replace any file, and
// the log is brought in.
TEST_F(CrashLog, AnotherMembersLogIsBroughtInOnlyWhereTheGroupMayWriteTheFile)
{
    RMTEST_LOCAL_ONLY();
    if (::geteuid() != 0)
        GTEST_SKIP() << "a member of a group is made as root";
    constexpr gid_t kGroup = 64730;
    constexpr uid_t kMember = 64731;
    ::chmod(dir_.c_str(), 0755);
    struct Case {
        const char* name;
        mode_t folderMode;
        bool refused;
    } cases[] = {
        {"a sticky folder", 03770, true},
        {"a folder that is not sticky", 02770, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecmanReset();
        const std::string dir = folder("g" + std::to_string(n++));
        RecmanReset();
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind(".recman-tx-", 0) == 0)
                fs::remove(e.path());
        ASSERT_EQ(::chown(dir.c_str(), 0, kGroup), 0);
        ASSERT_EQ(::chmod(dir.c_str(), c.folderMode), 0);
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(::chown(file(dir, i).c_str(), 0, kGroup), 0);
            ASSERT_EQ(::chmod(file(dir, i).c_str(), 0660), 0);
        }
        // the member dies between the commits of its second transaction
        ASSERT_EQ(mp::reap(mp::spawn(
                      [&]() -> int {
                          if (::setgroups(1, &kGroup) || ::setresgid(kGroup, kGroup, kGroup) ||
                              ::setresuid(kMember, kMember, kMember))
                              return 90;
                          ::umask(007);
                          testdisk::CutBetweenCommits(dir, 2, 1);
                          return writes(dir, 1, 2);
                      },
                      false)),
                  1000 + SIGKILL);
        const std::string log = dir + "/.recman-tx-log-0", left = Bytes(log);
        struct stat st {};
        ASSERT_EQ(::stat(log.c_str(), &st), 0);
        ASSERT_EQ(st.st_uid, kMember);
        // then the group may no longer write t1.db
        ASSERT_EQ(::chown(file(dir, 1).c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod(file(dir, 1).c_str(), 0644), 0);
        ASSERT_EQ(RecordsIn(file(dir, 1)), 1);

        uint16_t h = 0;
        const int opened = BtrOpenFile(&h, file(dir, 0).c_str(), 0, 0);
        if (c.refused) {
            EXPECT_EQ(opened, B_RECOVERY_FILE);
            EXPECT_NE(Problem().find("may not write t1.db"), std::string::npos) << Problem();
            EXPECT_NE(Problem().find(".recman-tx-log-0"), std::string::npos) << Problem();
            RecmanReset();
            EXPECT_EQ(Bytes(log), left) << "the log is kept";
            for (int i = 1; i < 3; ++i)
                EXPECT_EQ(RecordsIn(file(dir, i)), 1) << "file " << i;
        } else {
            EXPECT_EQ(opened, 0) << Problem();
            RecmanReset();
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(RecordsIn(file(dir, i)), 2) << "file " << i;
        }
    }
}

// A -wal file SQLite would replay into a data file follows the rule of the
// logs: another member's, planted beside root's file (0644) in a sticky
// folder of the group, is refused (14, the line naming it and the file),
// the file and the -wal as they were; where the member could have written
// the file itself (the group may write it, or the folder is not sticky)
// it is brought in.
TEST_F(CrashLog, AnotherMembersWalIsReadOnlyWhereTheMemberMayWriteTheFile)
{
    RMTEST_LOCAL_ONLY();
    if (::geteuid() != 0)
        GTEST_SKIP() << "a member of a group is made as root";
    constexpr gid_t kGroup = 64750;
    constexpr uid_t kMember = 64751;
    ::chmod(dir_.c_str(), 0755);
    struct Case {
        const char* name;
        mode_t folderMode, fileMode;
        bool refused;
    } cases[] = {
        {"root's file in a sticky folder", 03770, 0644, true},
        {"a file the group may write in a sticky folder", 03770, 0660, false},
        {"root's file in a folder that is not sticky", 02770, 0644, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecmanReset();
        const std::string dir = folder("w" + std::to_string(n));
        const std::string scratch = folder("s" + std::to_string(n++));
        RecmanReset();
        // the member's -wal: one record written into a copy of t0.db, the
        // -wal taken while another connection keeps it from being folded in
        const std::string copy = file(scratch, 0);
        fs::copy_file(file(dir, 0), copy, fs::copy_options::overwrite_existing);
        sqlite3* holder = nullptr;
        ASSERT_EQ(sqlite3_open_v2(copy.c_str(), &holder, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(holder, "SELECT count(*) FROM rec", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        uint16_t h = 0;
        ASSERT_EQ(BtrOpenFile(&h, copy.c_str(), 0, 0), 0) << Problem();
        Rec r{7, "planted"};
        ASSERT_EQ(BtrWrite(B_INSERT, h, nullptr, &r, kLen), 0);
        ASSERT_EQ(BtrCloseFile(h), 0);
        const std::string wal = file(dir, 0) + "-wal";
        fs::copy_file(copy + "-wal", wal);
        sqlite3_close(holder);
        RecmanReset();

        ASSERT_EQ(::chown(dir.c_str(), 0, kGroup), 0);
        ASSERT_EQ(::chmod(dir.c_str(), c.folderMode), 0);
        ASSERT_EQ(::chown(file(dir, 0).c_str(), 0, kGroup), 0);
        ASSERT_EQ(::chmod(file(dir, 0).c_str(), c.fileMode), 0);
        ASSERT_EQ(::chown(wal.c_str(), kMember, kGroup), 0);
        const std::string bytes = Bytes(file(dir, 0)), planted = Bytes(wal);

        const int opened = BtrOpenFile(&h, file(dir, 0).c_str(), 0, 0);
        if (c.refused) {
            EXPECT_EQ(opened, B_RECOVERY_FILE);
            EXPECT_NE(Problem().find(wal), std::string::npos) << Problem();
            EXPECT_NE(Problem().find("may not write t0.db"), std::string::npos) << Problem();
            RecmanReset();
            EXPECT_EQ(Bytes(file(dir, 0)), bytes) << "the file is as it was";
            EXPECT_EQ(Bytes(wal), planted) << "the -wal is kept";
        } else {
            EXPECT_EQ(opened, 0) << Problem();
            RecmanReset();
            EXPECT_EQ(RecordsIn(file(dir, 0)), 1);
        }
    }
}

// A log of another user and another group in a folder shared by its
// group, which a station user may not even read: refused as another
// group's (14, the line naming it, its owner and its group), not taken for
// a data file this user may not read.
TEST_F(CrashLog, ALogOfAnotherGroupIsToldAsSuchEvenWhenItCannotBeRead)
{
    RMTEST_LOCAL_ONLY();
    if (::geteuid() != 0)
        GTEST_SKIP() << "users of two groups are made as root";
    constexpr gid_t kGroup = 64740, kOtherGroup = 64743;
    constexpr uid_t kMember = 64741, kStranger = 64742;
    ::chmod(dir_.c_str(), 0755);
    RecmanReset();
    const std::string dir = folder("shared");
    cut(dir, 2, 1);
    RecmanReset();
    ASSERT_EQ(::chown(dir.c_str(), 0, kGroup), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 02770), 0);
    for (const auto& e : fs::directory_iterator(dir)) {
        ASSERT_EQ(::chown(e.path().c_str(), 0, kGroup), 0);
        ASSERT_EQ(::chmod(e.path().c_str(), 0660), 0);
    }
    const std::string log = dir + "/.recman-tx-log-0";
    ASSERT_EQ(::chown(log.c_str(), kStranger, kOtherGroup), 0);
    ASSERT_EQ(::chmod(log.c_str(), 0600), 0);
    Pipe said;
    EXPECT_EQ(
        mp::reap(mp::spawn([&]() -> int {
            if (::setgroups(1, &kGroup) || ::setresgid(kGroup, kGroup, kGroup) ||
                ::setresuid(kMember, kMember, kMember))
                return 90;
            uint16_t h = 0;
            const int st = BtrOpenFile(&h, file(dir, 1).c_str(), 0, 0);
            const std::string line = Problem();
            said.put(line.find(log + " is owned by user 64742 of group 64743") != std::string::npos
                         ? 'y'
                         : 'n');
            if (st != B_RECOVERY_FILE || line.find(log) == std::string::npos)
                std::fprintf(stderr, "open %d: %s\n", st, line.c_str());
            return st;
        })),
        B_RECOVERY_FILE);
    EXPECT_EQ(said.get(), 'y');
}

// A station held in its commit (stopped by Ctrl-Z or a debugger between
// the commits of its files, holding them): another station's opens go
// through and its reads wait, then give 85 (busy), never half the
// transaction nor another status; once it goes on, every file holds it.
TEST_F(CrashLog, AStationHeldInItsCommitLeavesTheOthersBusyNeverHalfWay)
{
    RMTEST_LOCAL_ONLY();
    const std::string dir = folder("co");
    const pid_t held = mp::spawn(
        [dir] {
            testdisk::CutBetweenCommits(dir, 2, 1, testdisk::Cut::Stop);
            return writes(dir, 1, 2);
        },
        true);
    int status = 0;
    ASSERT_EQ(::waitpid(held, &status, WUNTRACED), held);
    ASSERT_TRUE(WIFSTOPPED(status)) << "held between the commits";
    ASSERT_EQ(RecordsIn(file(dir, 0)), 2);
    // the files in parallel: each read waits for the held commit
    std::vector<pid_t> readers;
    for (int i = 0; i < 3; ++i)
        readers.push_back(mp::spawn([&, i]() -> int {
            uint16_t h = 0;
            const int opened = BtrOpenFile(&h, file(dir, i).c_str(), 0, 0);
            int32_t key = 2;
            Rec r{};
            const int got = opened ? opened : BtrGet(B_GET_EQUAL, h, &key, &r, kLen);
            return got == 0 ? 100 : got;
        }));
    for (pid_t p : readers) {
        const int got = mp::reap(p, 60000);
        EXPECT_EQ(got, B_FILE_IN_USE) << "busy, not the transaction half way nor another status";
    }
    ::kill(held, SIGCONT);
    EXPECT_EQ(mp::reap(held), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(RecordsIn(file(dir, i)), 2) << "file " << i;
}

// From a folder left with a transaction that one file holds and two lack:
// a log garbled or cut is damage when a file holds what it lost (refused,
// the log kept, every file as it was); a torn tail that no file took is
// dropped and the files open without it. So too for a log of the build
// before counted records, told by the files' marks of its run.
TEST_F(CrashLog, ADamagedOrCutLogIsRefusedWhereAFileTookWhatItLostAndATornTailDroppedElse)
{
    RMTEST_LOCAL_ONLY();
    enum Harm {
        FlipLast,
        FlipFirst,
        FlipHeader,
        ZeroHeader,
        CutInLast,
        CutAtLast
    };
    struct Case {
        const char* name;
        Harm harm;
        int committed;  // files that took the last transaction
        bool refused;
        bool previous = false;  // the log as the build before counted records wrote it
    } cases[] = {
        {"a byte flipped in the last record", FlipLast, 1, true},
        {"a byte flipped in a record with another after it", FlipFirst, 1, true},
        {"a byte flipped in the header", FlipHeader, 1, true},
        {"the header overwritten", ZeroHeader, 1, true},
        {"cut inside the last record", CutInLast, 1, true},
        {"cut at the start of the last record", CutAtLast, 1, true},
        {"a byte flipped in a record with another after it, no file took the last", FlipFirst, 0,
         true},
        {"cut inside the last record, which no file took", CutInLast, 0, false},
        {"a byte flipped in the last record, which no file took", FlipLast, 0, false},
        {"an older log cut inside its last record", CutInLast, 1, true, true},
        {"an older log cut at the start of its last record", CutAtLast, 1, true, true},
        {"an older log with a byte flipped in its last record", FlipLast, 1, true, true},
        {"an older log cut inside its last record, which no file took", CutInLast, 0, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecmanReset();
        const std::string dir = folder("co" + std::to_string(n++));
        cut(dir, 2, c.committed);
        const std::string log = dir + "/.recman-tx-log-0";
        std::string bytes = Bytes(log);
        if (c.previous)
            bytes = PreviousBuildsLog(bytes);
        uint32_t first = 0;  // the length of the first record
        std::memcpy(&first, bytes.data() + recman::kLogRunBytes + 8, 4);
        const size_t last = recman::kLogRunBytes + first;
        ASSERT_LT(last + 100, bytes.size()) << "the log holds two records";
        switch (c.harm) {
            case FlipLast:
                bytes[last + (bytes.size() - last) / 2] ^= 0x10;
                break;
            case FlipFirst:
                bytes[recman::kLogRunBytes + first / 2] ^= 0x10;
                break;
            case FlipHeader:
                bytes[12] ^= 0x01;
                break;
            case ZeroHeader:
                std::fill(bytes.begin(), bytes.begin() + recman::kLogRunBytes, '\0');
                break;
            case CutInLast:
                bytes.resize(bytes.size() - 40);
                break;
            case CutAtLast:
                bytes.resize(last);
                break;
        }
        Write(log, bytes);
        int before[3];
        for (int i = 0; i < 3; ++i)
            before[i] = RecordsIn(file(dir, i));

        uint16_t h[3] = {};
        for (int i = 0; i < 3; ++i) {
            const int st = BtrOpenFile(&h[i], file(dir, i).c_str(), 0, 0);
            if (c.refused) {
                EXPECT_EQ(st, B_RECOVERY_FILE) << "file " << i;
                EXPECT_NE(Problem().find(".recman-tx-log-0 is damaged"), std::string::npos)
                    << Problem();
            } else {
                ASSERT_EQ(st, 0) << "file " << i;
                EXPECT_EQ(BtrGetRecordCount(h[i]), 1) << "file " << i;
            }
        }
        if (c.refused) {
            EXPECT_EQ(Bytes(log), bytes) << "the log is kept";
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(RecordsIn(file(dir, i)), before[i]) << "file " << i;
        }
    }
}

// Several processes open the files of a folder left with a transaction
// that one file holds while one of them brings the log in: each waits for
// the end of that, so none sees the transaction in one file and not in
// another.
TEST_F(CrashLog, ProcessesOpeningWhileTheLogIsBroughtInNeverSeeTheHalfTransaction)
{
    RMTEST_LOCAL_ONLY();
    constexpr int kRounds = 3, kReaders = 6;
    for (int round = 0; round < kRounds; ++round) {
        RecmanReset();
        const std::string dir = folder("co" + std::to_string(round));
        cut(dir, 2, 1);
        Pipe go, seen;
        std::vector<pid_t> readers;
        for (int k = 0; k < kReaders; ++k)
            readers.push_back(mp::spawn([&, dir]() -> int {
                if (go.get(60000) != 'g')
                    return 20;
                int holding = 0;
                for (int i = 2; i >= 0; --i) {  // the files that lack it first
                    uint16_t h = 0;
                    if (BtrOpenFile(&h, file(dir, i).c_str(), 0, 0))
                        return 21;
                    int32_t k2 = 2;
                    Rec r{};
                    holding += BtrGet(B_GET_EQUAL, h, &k2, &r, kLen) == 0;
                }
                seen.put(char('0' + holding));
                return 0;
            }));
        for (int k = 0; k < kReaders; ++k)
            go.put('g');
        for (int k = 0; k < kReaders; ++k)
            EXPECT_EQ(seen.get(), '3') << "round " << round << ": every file holds it";
        for (pid_t p : readers)
            EXPECT_EQ(mp::reap(p), 0);
    }
}

// A folder left with a transaction that one file holds, opened where the
// log cannot be brought in (a user who may only read, a read-only mount):
// refused, with the line that a writable open must bring the log in first;
// a writable open then does, and every file holds the transaction.
TEST_F(CrashLog, AnOpenThatCannotBringTheLogInIsRefusedWithWhatToDo)
{
    RMTEST_LOCAL_ONLY();
    if (::geteuid() != 0)
        GTEST_SKIP() << "a user who may only read and a read-only mount are made as root";
    ::chmod(dir_.c_str(), 0755);
    enum How {
        ReadOnlyUser,
        ReadOnlyMount
    };
    for (const How how : {ReadOnlyUser, ReadOnlyMount}) {
        SCOPED_TRACE(how == ReadOnlyUser ? "a user who may only read" : "a read-only mount");
        RecmanReset();
        const std::string dir = folder(how == ReadOnlyUser ? "user" : "mount");
        cut(dir, 2, 1);
        const std::string log = Bytes(dir + "/.recman-tx-log-0");
        Pipe said;
        const pid_t child = mp::spawn([&, dir, how]() -> int {
            if (how == ReadOnlyUser) {
                if (::setresgid(65534, 65534, 65534) || ::setresuid(65534, 65534, 65534))
                    return 30;
            } else if (::unshare(CLONE_NEWNS) ||
                       ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
                       ::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) ||
                       ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                               nullptr)) {
                return 31;
            }
            uint16_t h = 0;
            const int st = BtrOpenFile(&h, file(dir, 1).c_str(), 0, 0);
            const std::string line = Problem();
            said.put(line.data(), line.size());
            return st;
        });
        const int rc = mp::reap(child);
        said.closeWrite();
        if (rc == 31) {
            std::printf("[ info ] no read-only mount can be made here\n");
            continue;
        }
        EXPECT_EQ(rc, B_RECOVERY_FILE);
        std::string line;
        for (char ch; (ch = said.get(1000)) != 0;)
            line += ch;
        EXPECT_NE(line.find("can be written"), std::string::npos) << line;
        EXPECT_NE(line.find("brought in first"), std::string::npos) << line;
        EXPECT_EQ(Bytes(dir + "/.recman-tx-log-0"), log);
        EXPECT_EQ(RecordsIn(file(dir, 1)), 1);

        uint16_t h[3] = {};
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(BtrOpenFile(&h[i], file(dir, i).c_str(), 0, 0), 0);
            EXPECT_EQ(BtrGetRecordCount(h[i]), 2) << "file " << i;
        }
    }
}

// The marker file and the log carry the after-images of every file a
// transaction wrote (users' passwords among them): made no more open than
// the most private data files (0660), less the umask.
TEST_F(CrashLog, TheMarkerFileAndTheLogAreMadeAsPrivateAsThePrivateDataFiles)
{
    RMTEST_LOCAL_ONLY();
    const std::string dir = folder("co");
    ::chmod(dir.c_str(), 0755);  // a folder of its owner's (not one its group shares)
    const mode_t was = ::umask(022);
    const pid_t w = writer(dir, 1, 0, 0);
    ::umask(was);
    ASSERT_EQ(mp::reap(w), 0);
    for (const char* name : {"/.recman-tx-markers", "/.recman-tx-log-0"}) {
        struct stat st {};
        ASSERT_EQ(::stat((dir + name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0640u) << name;
    }
}

}  // namespace

// A station that committed in a company folder keeps its slot of the
// folder's marker file, and the slot's log, while it stays signed in with
// no file open. Another process sees it there (RecmanFolderInUse), so that
// a restore refuses to replace the folder; a process that let go of the
// folder (RecmanLeaveFolder) is not there any more. A station whose folder
// was replaced under it all the same (an exchange of names, as a restore
// makes) never marks the new files through the old marker file and log:
// its transaction is refused with the line that says so, writing nothing,
// and the next one takes a slot of the folder's own marker file, so the
// company opens in every other process, also once the station is killed.
TEST_F(CrashLog, AStationInsideAFolderIsSeenAndNeverMarksAFolderReplacedUnderIt)
{
    RMTEST_LOCAL_ONLY();
    const std::string dir = folder("co");
    Pipe said, go;
    // one transaction over the three files, opened for it and closed after
    // it: 0, or where it failed (as writes() tells it)
    const auto once = [&](int32_t t) {
        uint16_t hs[3] = {};
        int st = 0;
        for (int i = 0; i < 3 && !st; ++i)
            if (BtrOpenFile(&hs[i], file(dir, i).c_str(), 0, 0))
                st = 10;
        if (!st && BtrTransaction(B_BEGIN_TRAN))
            st = 11;
        for (int i = 0; i < 3 && !st; ++i) {
            Rec r{t, "logged"};
            if (BtrWrite(B_INSERT, hs[i], nullptr, &r, kLen))
                st = 12;
        }
        if (!st && BtrTransaction(B_END_TRAN))
            st = 13;
        for (uint16_t h : hs)
            if (h)
                BtrCloseFile(h);
        return st;
    };
    // the station: a transaction, its files closed, then (at a byte) one
    // more after the folder was replaced, and one after that, each one's
    // status and the line of a refusal told
    const pid_t station = mp::spawn([&]() -> int {
        if (once(1))
            return 1;
        said.put('s');
        for (int32_t t = 2; t <= 3; ++t) {
            if (go.get(60000) != 'g')
                return 2;
            const int st = once(t);
            said.putValue(st);
            const std::string line = Problem();
            said.putValue(int(line.find("was replaced") != std::string::npos));
        }
        go.get(60000);
        return 0;
    });
    ASSERT_EQ(said.get(60000), 's');
    EXPECT_EQ(RecmanFolderInUse(dir.c_str()), 1) << "the station holds its slot with no file open";

    // the folder replaced by a new one, as a restore exchanges them
    const std::string fresh = folder("fresh");
    ASSERT_EQ(::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, dir.c_str(), RENAME_EXCHANGE), 0);
    fs::remove_all(fresh);
    EXPECT_EQ(RecmanFolderInUse(dir.c_str()), 0) << "the new folder has no station inside";

    go.put('g');
    int st = -1, named = 0;
    ASSERT_TRUE(said.getValue(st, 60000));
    ASSERT_TRUE(said.getValue(named, 60000));
    EXPECT_EQ(st, 13) << "the transaction through the replaced marker is refused";
    EXPECT_EQ(named, 1) << "with the line that says the folder was replaced";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(RecordsIn(file(dir, i)), 0) << "file " << i << " took nothing";

    go.put('g');
    ASSERT_TRUE(said.getValue(st, 60000));
    ASSERT_TRUE(said.getValue(named, 60000));
    EXPECT_EQ(st, 0) << "the next transaction takes a slot of the new folder";
    EXPECT_EQ(RecmanFolderInUse(dir.c_str()), 1);
    // another process opens the files while the station lives, and after
    // it was killed
    const auto opens = [&] {
        return mp::reap(mp::spawn([&]() -> int {
            for (int i = 0; i < 3; ++i) {
                uint16_t h = 0;
                if (const int s = BtrOpenFile(&h, file(dir, i).c_str(), 0, 0)) {
                    std::fprintf(stderr, "%d %s\n", s, Problem().c_str());
                    return 10 + i;
                }
            }
            return 0;
        }));
    };
    EXPECT_EQ(opens(), 0) << "while the station lives";
    ::kill(station, SIGKILL);
    EXPECT_EQ(mp::reap(station), 1000 + SIGKILL);
    EXPECT_EQ(opens(), 0) << "once the station was killed";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(RecordsIn(file(dir, i)), 1) << "file " << i;
}

// A process that lets go of a folder holds nothing there any more: its
// files close with their commits in them, its log is empty, its slot free;
// the folder replaced, its next transaction there commits and the files
// open elsewhere.
TEST_F(CrashLog, AProcessThatLeftAFolderHoldsNothingThereAndWorksOnInTheOneThatReplacedIt)
{
    RMTEST_LOCAL_ONLY();
    const std::string dir = folder("co");
    ASSERT_EQ(writes(dir, 1, 2), 0);
    const pid_t other = mp::spawn([&]() -> int { return RecmanFolderInUse(dir.c_str()); });
    EXPECT_EQ(mp::reap(other), 1) << "another process sees this one inside";
    EXPECT_EQ(RecmanFolderInUse(dir.c_str()), 0) << "its own slot is not another station";
    ASSERT_EQ(RecmanLeaveFolder(dir.c_str()), 0);
    const pid_t after = mp::spawn([&]() -> int { return RecmanFolderInUse(dir.c_str()); });
    EXPECT_EQ(mp::reap(after), 0) << "nothing held there after leaving";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(RecordsIn(file(dir, i)), 2) << "file " << i << " holds its commits";

    const std::string fresh = folder("fresh");
    ASSERT_EQ(::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, dir.c_str(), RENAME_EXCHANGE), 0);
    fs::remove_all(fresh);
    ASSERT_EQ(writes(dir, 5, 5), 0) << Problem();
    const pid_t reader = mp::spawn([&]() -> int {
        for (int i = 0; i < 3; ++i) {
            uint16_t h = 0;
            if (BtrOpenFile(&h, file(dir, i).c_str(), 0, 0))
                return 10 + i;
        }
        return 0;
    });
    EXPECT_EQ(mp::reap(reader), 0);
}
