// The folder's crash log and marker file are trusted only when they can be:
// a name there that is no plain file of the folder (a link, a pipe, a file
// of two names) is refused and left untouched; a log naming a file outside
// its folder, or damaged, stops the open and is kept, every file as it was;
// a torn tail that no file took is dropped; readers wait for a log being
// brought in, and an open that cannot bring one in is refused.
#include <fcntl.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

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
                uint16_t hs[3];
                for (int i = 0; i < 3; ++i)
                    if (BtrOpenFile(&hs[i], file(dir, i).c_str(), 0, 0))
                        return 10;
                for (int32_t t = 1; t <= count; ++t) {
                    if (BtrTransaction(B_BEGIN_TRAN))
                        return 11;
                    for (uint16_t h : hs) {
                        Rec r{t, "logged"};
                        if (BtrWrite(B_INSERT, h, nullptr, &r, kLen))
                            return 12;
                    }
                    if (BtrTransaction(B_END_TRAN))
                        return 13;
                }
                if (hold) {
                    hold->put('t');
                    release->get(60000);
                }
                return 0;
            },
            cutAt == 0);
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

// From a folder left with a transaction that one file holds and two lack:
// a log garbled or cut is damage when a file holds what it lost (refused,
// the log kept, every file as it was); a torn tail that no file took is
// dropped and the files open without it.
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
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecmanReset();
        const std::string dir = folder("co" + std::to_string(n++));
        cut(dir, 2, c.committed);
        const std::string log = dir + "/.recman-tx-log-0";
        std::string bytes = Bytes(log);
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
