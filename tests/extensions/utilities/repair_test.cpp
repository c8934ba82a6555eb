// Dropping supplemental indexes and rebuilding data files: records and keys
// kept, failures that leave the file as it was, a rebuild killed at any
// moment, a file held open by another process, a run stopped by the key.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <grp.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "bwps/catalogue.h"
#include "bwps/file_status.h"
#include "bwps/files.h"
#include "bwps/screens.h"
#include "bwps/session.h"
#include "extensions/utilities/utilities.h"
#include "fx.h"
#include "recman.h"
#include "recman_testing.h"
#include "tests/extensions/utilities/fixture.h"
#include "tests/support/privileges.h"

namespace fs = std::filesystem;
using bwps::FileNo;
using bwps::No;

// The rename that puts a rebuilt file in place stops the process first
// when it is over this path (a test's moment between the two names of a
// recover); other renames go through.
std::string g_stopRenameTo;

// The steps of a recover's swap a test counts: each call that makes,
// removes or renames a name of the data file's (`g_stepFile`, its NEW,
// DMG, -wal and -shm names), and each sync, mode or owner change of one of
// those files or of their folder. At the `g_killAtStep`th the process is
// killed before the call is made; `g_steps` counts them.
std::string g_stepFile;
int g_killAtStep = 0;
int g_steps = 0;

bool OfTheStepFile(const std::string& path)
{
    if (g_stepFile.empty() || path.empty())
        return false;
    const std::string stem = g_stepFile.substr(0, g_stepFile.rfind('.'));
    const std::string folder = g_stepFile.substr(0, g_stepFile.rfind('/'));
    if (path == folder)
        return true;
    for (const std::string& name : {g_stepFile, stem + ".NEW", stem + ".DMG"})
        for (const char* extra : {"", "-wal", "-shm"})
            if (path == name + extra)
                return true;
    return false;
}

std::string PathOfDescriptor(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : "";
}

void Step(const std::string& path)
{
    if (!OfTheStepFile(path))
        return;
    if (++g_steps == g_killAtStep)
        raise(SIGKILL);
}

template <class F>
F Real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

extern "C" int rename(const char* from, const char* to)
{
    static const auto real = Real<int (*)(const char*, const char*)>("rename");
    if (!g_stopRenameTo.empty() && g_stopRenameTo == to)
        raise(SIGSTOP);
    Step(to);
    return real(from, to);
}

extern "C" int link(const char* from, const char* to)
{
    static const auto real = Real<int (*)(const char*, const char*)>("link");
    Step(to);
    return real(from, to);
}

extern "C" int unlink(const char* path)
{
    static const auto real = Real<int (*)(const char*)>("unlink");
    Step(path);
    return real(path);
}

extern "C" int fsync(int fd)
{
    static const auto real = Real<int (*)(int)>("fsync");
    Step(PathOfDescriptor(fd));
    return real(fd);
}

extern "C" int fchmod(int fd, mode_t mode)
{
    static const auto real = Real<int (*)(int, mode_t)>("fchmod");
    Step(PathOfDescriptor(fd));
    return real(fd, mode);
}

extern "C" int fchown(int fd, uid_t user, gid_t group)
{
    static const auto real = Real<int (*)(int, uid_t, gid_t)>("fchown");
    Step(PathOfDescriptor(fd));
    return real(fd, user, group);
}

namespace utiltest {
namespace {

// A customer record with its code at 0 and a blank status byte.
std::vector<uint8_t> Customer(int n)
{
    std::vector<uint8_t> r(static_cast<size_t>(GetDataFileRecordLength(No(FileNo::Customers))), 0);
    char code[16] = {};
    std::snprintf(code, sizeof code, "C%08d", n % 100000000);
    std::memcpy(r.data(), code, 10);
    std::snprintf(reinterpret_cast<char*>(r.data()) + 350, 40, "Name %d", n % 97);
    r[734] = ' ';
    return r;
}

// A supplemental key over the customer's name (offset 350, 30 bytes).
int AddSupplementalKey(const std::string& path)
{
    uint16_t handle = 0;
    int status = BtrOpenFile(&handle, path.c_str(), 0, 0);
    if (status != 0)
        return status;
    uint8_t segment[16] = {};
    const uint16_t position = 351, length = 30, flags = KF_DUPLICATES | KF_MODIFIABLE;
    std::memcpy(segment, &position, 2);
    std::memcpy(segment + 2, &length, 2);
    std::memcpy(segment + 4, &flags, 2);
    status = BtrCreateSupIndex(handle, sizeof segment, segment);
    BtrCloseFile(handle);
    return status;
}

class RepairTest : public UtilitiesTest {
protected:
    // The records a walk of the file reads before it fails.
    static size_t ReadableRecords(const std::string& path)
    {
        uint16_t handle = 0;
        if (BtrOpenFile(&handle, path.c_str(), 0, 0) != 0)
            return 0;
        uint8_t key[256] = {};
        std::vector<uint8_t> r(4096);
        size_t n = 0;
        for (int st = BtrGet(B_STEP_FIRST, handle, key, r.data(), 0); st == 0;
             st = BtrGet(B_STEP_NEXT, handle, key, r.data(), 0))
            ++n;
        BtrCloseFile(handle);
        return n;
    }
    void PutCustomers(int count)
    {
        uint16_t handle = 0;
        ASSERT_EQ(BtrOpenFile(&handle, FilePath(No(FileNo::Customers)).c_str(), 0, 0), 0);
        ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
        for (int i = 0; i < count; ++i) {
            std::vector<uint8_t> r = Customer(i);
            ASSERT_EQ(BtrWrite(B_INSERT, handle, nullptr, r.data(), 0), 0);
        }
        ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);
        BtrCloseFile(handle);
    }
    bool Leftovers(const std::string& path)
    {
        for (const char* ext : {".NEW", ".OLD"}) {
            const std::string base = path.substr(0, path.rfind('.')) + ext;
            if (fs::exists(base))
                return true;
        }
        return false;
    }
};

struct DropCase {
    const char* name;
    bool supplemental;
    bool missing;
    int expected;
    int keysDropped;
};

TEST_F(RepairTest, DropIndexesAnswersByWhatTheFileHolds)
{
    const DropCase cases[] = {
        {"with a supplemental key", true, false, 0, 1},
        {"without one", false, false, B_KEY_NOT_FOUND, 0},
        {"missing", false, true, B_FILE_NOT_FOUND, 0},
    };
    const std::string path = FilePath(No(FileNo::Customers));
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(CreateDataFile(No(FileNo::Customers), 0, nullptr, nullptr, nullptr), 0);
        PutCustomers(5);
        const int keys = KeyCount(path);
        if (c.supplemental) {
            ASSERT_EQ(AddSupplementalKey(path), 0);
        }
        if (c.missing)
            fs::remove(path);
        EXPECT_EQ(DropFileIndexes(&context_, No(FileNo::Customers), &interrupted_), c.expected);
        if (!c.missing) {
            EXPECT_EQ(KeyCount(path), keys);
            EXPECT_EQ(Records(path).size(), 5u);
        }
    }
    // The file of the older-release table counts as done when missing.
    EXPECT_EQ(DropFileIndexes(&context_, CHECK_CONVERSION_FILE, &interrupted_), 0);
}

TEST_F(RepairTest, DropIndexesKeepsTheKeysGivenAtCreationAndDropsEverySupplementalOne)
{
    const std::string path = FilePath(No(FileNo::Customers));
    PutCustomers(3);
    const int keys = KeyCount(path);
    ASSERT_EQ(AddSupplementalKey(path), 0);
    // A second supplemental key over the code's tail.
    uint16_t handle = 0;
    ASSERT_EQ(BtrOpenFile(&handle, path.c_str(), 0, 0), 0);
    uint8_t segment[16] = {};
    const uint16_t position = 5, length = 4, flags = KF_DUPLICATES;
    std::memcpy(segment, &position, 2);
    std::memcpy(segment + 2, &length, 2);
    std::memcpy(segment + 4, &flags, 2);
    ASSERT_EQ(BtrCreateSupIndex(handle, sizeof segment, segment), 0);
    BtrCloseFile(handle);
    ASSERT_EQ(KeyCount(path), keys + 2);
    EXPECT_EQ(DropFileIndexes(&context_, No(FileNo::Customers), &interrupted_), 0);
    EXPECT_EQ(KeyCount(path), keys);
}

TEST_F(RepairTest, ReadOnlyFilesAreRefusedByBothOperations)
{
    const std::string path = FilePath(No(FileNo::Customers));
    PutCustomers(2);
    ASSERT_TRUE(bwpstest::GiveToUnprivileged(scratch_.path()));
    ::chmod(path.c_str(), 0444);
    const int answer = bwpstest::RunUnprivileged([&] {
        UtilityRunContext context{nullptr};
        int32_t interrupted = 0;
        const int drop = DropFileIndexes(&context, No(FileNo::Customers), &interrupted);
        const int recover = RecoverFile(&context, No(FileNo::Customers), &interrupted, 1);
        return drop == B_PERMISSION_ERROR && recover == B_PERMISSION_ERROR ? 0 : 1;
    });
    EXPECT_EQ(answer, 0);
    ::chmod(path.c_str(), 0644);
    EXPECT_EQ(Records(path).size(), 2u);
}

TEST_F(RepairTest, RecoverKeepsEveryRecordAndTheKeysAndMarksBlankStatusesActive)
{
    const std::string path = FilePath(No(FileNo::Customers));
    PutCustomers(300);
    const auto before = Records(path);
    const int keys = KeyCount(path);
    EXPECT_EQ(RecoverFile(&context_, No(FileNo::Customers), &interrupted_, 0), 0);
    const auto after = Records(path);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].substr(0, 734), before[i].substr(0, 734));
        EXPECT_EQ(after[i][734], 'A');
    }
    EXPECT_EQ(KeyCount(path), keys);
    EXPECT_FALSE(Leftovers(path));
}

struct RecoverCase {
    const char* name;
    int file;
    std::vector<int> lengths;  // records to store, by length (0: the record length)
};

TEST_F(RepairTest, RecoverCopiesRecordsWholeInEveryKindOfFile)
{
    const int general = No(FileNo::General);
    const int fixed = static_cast<int>(GetDataFileRecordLength(general));
    const RecoverCase cases[] = {
        {"empty file", No(FileNo::Customers), {}},
        {"variable-length records, longer than a page of the buffer",
         general,
         {fixed, fixed + 100, 10000, 70000}},
    };
    for (const RecoverCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = FilePath(c.file);
        ASSERT_EQ(CreateDataFile(c.file, 0, nullptr, nullptr, nullptr), 0);
        int n = 0;
        for (int length : c.lengths) {
            std::vector<uint8_t> r(static_cast<size_t>(length), 0);
            const std::string key = "0Record" + std::to_string(n++);
            std::memcpy(r.data(), key.c_str(), key.size());
            for (size_t i = key.size(); i < 15; ++i)
                r[i] = ' ';
            for (size_t i = 16; i < r.size(); ++i)
                r[i] = static_cast<uint8_t>('a' + (i * 7 + n) % 26);
            ASSERT_EQ(Insert(c.file, r.data(), length), 0);
        }
        const auto before = Records(path);
        EXPECT_EQ(RecoverFile(&context_, c.file, &interrupted_, 1), 0);
        EXPECT_EQ(Records(path), before);
        EXPECT_FALSE(Leftovers(path));
    }
}

// A customer file made here with one key, the code, of the flags given and
// records of the length given; the status.
int MakeCustomerFile(const std::string& path, int recordLength, uint16_t keyFlags)
{
    uint8_t spec[16] = {};
    const uint16_t length = static_cast<uint16_t>(recordLength), page = 4096;
    std::memcpy(spec, &length, 2);
    std::memcpy(spec + 2, &page, 2);
    spec[4] = 1;
    uint8_t segment[16] = {};
    const uint16_t position = 1, keyLength = 11;
    std::memcpy(segment, &position, 2);
    std::memcpy(segment + 2, &keyLength, 2);
    std::memcpy(segment + 4, &keyFlags, 2);
    std::filesystem::remove(path);
    return BtrCreateFile(path.c_str(), spec, segment);
}

struct LengthCase {
    const char* name;
    int extra;  // bytes more (or fewer) than the customer record
};

TEST_F(RepairTest, ASourceOfAnotherRecordLengthIsNotRebuilt)
{
    const int length = static_cast<int>(GetDataFileRecordLength(No(FileNo::Customers)));
    const std::string path = FilePath(No(FileNo::Customers));
    const LengthCase cases[] = {{"longer records: they would be cut", 40},
                                {"shorter records", -40}};
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(MakeCustomerFile(path, length + c.extra, 0), 0);
        for (int i = 0; i < 3; ++i) {
            std::vector<uint8_t> r = Customer(i);
            r.resize(static_cast<size_t>(length + c.extra), 'x');
            ASSERT_EQ(Insert(No(FileNo::Customers), r.data(), length + c.extra), 0);
        }
        const auto before = Records(path);
        EXPECT_EQ(RecoverFile(&context_, No(FileNo::Customers), &interrupted_, 1),
                  B_INVALID_RECORD_LENGTH);
        EXPECT_EQ(Records(path), before);
        EXPECT_FALSE(Leftovers(path));
        const std::string shown = FxTranscript();
        EXPECT_NE(shown.find("Error #  28 on file " + path), std::string::npos) << shown;
    }
}

TEST_F(RepairTest, RecordsTheRebuiltFileRefusesAreKeptInTheRejFile)
{
    const int length = static_cast<int>(GetDataFileRecordLength(No(FileNo::Customers)));
    const std::string path = FilePath(No(FileNo::Customers));
    const std::string rejects = path.substr(0, path.rfind('.')) + ".REJ";
    // The source lets one code stand twice; the rebuilt file does not.
    ASSERT_EQ(MakeCustomerFile(path, length, KF_DUPLICATES), 0);
    std::vector<uint8_t> twice = Customer(1);
    std::memcpy(twice.data() + 350, "Second of C1", 13);
    for (const std::vector<uint8_t>& r : {Customer(1), twice, Customer(2)})
        ASSERT_EQ(Insert(No(FileNo::Customers), r.data(), length), 0);

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        if (run == 2) {
            // a second recover adds what it leaves out after the first's
            ASSERT_EQ(MakeCustomerFile(path, length, KF_DUPLICATES), 0);
            for (const std::vector<uint8_t>& r : {Customer(1), twice, Customer(2)})
                ASSERT_EQ(Insert(No(FileNo::Customers), r.data(), length), 0);
        }
        EXPECT_EQ(RecoverFile(&context_, No(FileNo::Customers), &interrupted_, 1), 0);
        EXPECT_FALSE(Leftovers(path));
        std::ifstream in(rejects, std::ios::binary);
        const std::string kept((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        const size_t entry = 4 + static_cast<size_t>(length);
        ASSERT_EQ(kept.size(), entry * static_cast<size_t>(run));
        for (int i = 0; i < run; ++i) {
            const std::string e = kept.substr(entry * static_cast<size_t>(i), entry);
            uint32_t size = 0;
            for (int b = 0; b < 4; ++b)
                size |= static_cast<uint32_t>(static_cast<uint8_t>(e[static_cast<size_t>(b)]))
                        << (8 * b);
            EXPECT_EQ(size, static_cast<uint32_t>(length));
            EXPECT_EQ(e.substr(4), std::string(twice.begin(), twice.end()));
        }
        const std::string shown = FxTranscript();
        EXPECT_NE(shown.find(rejects.substr(rejects.rfind('/') + 1)), std::string::npos) << shown;
        const auto after = Records(path);
        ASSERT_EQ(after.size(), 2u);
        const std::vector<uint8_t> first = Customer(1);
        EXPECT_EQ(after[0].substr(0, 400), std::string(first.begin(), first.begin() + 400));
    }
}

TEST_F(RepairTest, RecoverOfAMissingFileAnswers12AndTheRunSkipsIt)
{
    fs::remove(FilePath(No(FileNo::Customers)));
    EXPECT_EQ(RecoverFile(&context_, No(FileNo::Customers), &interrupted_, 1), B_FILE_NOT_FOUND);
    EXPECT_EQ(RecoverFile(&context_, CHECK_CONVERSION_FILE, &interrupted_, 1), 0);
    LoadCheckTableCopy();
    int current = 0;
    EXPECT_EQ(RunUtilityOverAllFiles(&context_, CHECK_ALL_FILES, UTILITY_RECOVER, &current,
                                     &interrupted_, 1),
              0);
    EXPECT_EQ(interrupted_, 0);
}

TEST_F(RepairTest, DamagedFileGetsAnErrorAndStaysAsItWas)
{
    const std::string path = FilePath(No(FileNo::Customers));
    const std::string garbage(20000, '\x5A');
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << garbage;
    }
    const int status = RecoverFile(&context_, No(FileNo::Customers), &interrupted_, 1);
    EXPECT_NE(status, 0);
    std::ifstream in(path, std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now, garbage);
    EXPECT_FALSE(Leftovers(path));
    const std::string shown = FxTranscript();
    EXPECT_NE(shown.find("Error #  30 on file " + path), std::string::npos) << shown;
}

// A file that reads well up to a damaged page: the rebuilt file takes the
// records read before it, and the damaged file is kept whole in the DMG
// file beside it. A DMG file of an earlier recover is never replaced: the
// recover then fails, changes nothing and names it.
TEST_F(RepairTest, AFileDamagedPastItsFirstRecordsIsKeptInTheDmgFile)
{
    const std::string path = FilePath(No(FileNo::Customers));
    const std::string damaged = path.substr(0, path.rfind('.')) + ".DMG";
    auto slurp = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    struct Case {
        const char* name;
        const char* earlierDmg;  // a DMG file there before, or null
        int status;
    };
    const Case cases[] = {
        {"the records before the damage are rebuilt", nullptr, 0},
        {"a DMG file is there already", "kept from an earlier recover", B_IO_ERROR},
    };
    constexpr int kRecords = 3000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* extra : {"", "-wal", "-shm"}) {
            fs::remove(path + extra);
            fs::remove(damaged + extra);
        }
        ASSERT_EQ(CreateDataFile(No(FileNo::Customers), 0, nullptr, nullptr, nullptr), 0);
        // Each record carries a mark of its own where no key looks.
        {
            uint16_t handle = 0;
            ASSERT_EQ(BtrOpenFile(&handle, path.c_str(), 0, 0), 0);
            ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
            for (int i = 0; i < kRecords; ++i) {
                std::vector<uint8_t> r = Customer(i);
                std::snprintf(reinterpret_cast<char*>(r.data()) + 600, 16, "MARK%06d", i);
                ASSERT_EQ(BtrWrite(B_INSERT, handle, nullptr, r.data(), 0), 0);
            }
            ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);
            BtrCloseFile(handle);
        }
        const auto before = Records(path);
        ASSERT_EQ(before.size(), static_cast<size_t>(kRecords));
        ASSERT_FALSE(fs::exists(path + "-wal") && fs::file_size(path + "-wal") > 0);
        // The page that holds a record near the end gets a header no page has.
        std::string bytes = slurp(path);
        const size_t at = bytes.find("MARK002900");
        ASSERT_NE(at, std::string::npos);
        const size_t page = at / 4096 * 4096;
        ASSERT_GT(page, 0u);
        std::memset(bytes.data() + page, 0x7F, 12);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        ASSERT_GT(ReadableRecords(path), 0u);
        if (c.earlierDmg != nullptr)
            std::ofstream(damaged, std::ios::binary) << c.earlierDmg;
        FxTranscriptClear();

        EXPECT_EQ(RecoverFile(&context_, No(FileNo::Customers), &interrupted_, 1), c.status);
        EXPECT_FALSE(Leftovers(path));
        const std::string shown = FxTranscript();
        if (c.status == 0) {
            EXPECT_TRUE(slurp(damaged) == bytes) << "the DMG file is the damaged file";
            EXPECT_NE(shown.find("BPOSCUST.DMG"), std::string::npos) << shown;
            // the read that failed names the file it read, never a copy
            // that is not there
            EXPECT_NE(shown.find("on file " + path), std::string::npos) << shown;
            EXPECT_EQ(shown.find(".OLD"), std::string::npos) << shown;
            const auto after = Records(path);
            // every record read before the damaged page, those of the last
            // batch of the copy as well
            EXPECT_EQ(after.size(), ReadableRecords(damaged));
            EXPECT_LT(after.size(), before.size());
            for (size_t i = 0; i < after.size() && i < before.size(); ++i)
                ASSERT_EQ(after[i].substr(0, 734), before[i].substr(0, 734)) << "record " << i;
        } else {
            EXPECT_EQ(slurp(damaged), c.earlierDmg);
            EXPECT_TRUE(slurp(path) == bytes) << "the data file is as it was";
            const char* const inTheWay = "BPOSCUST.DMG is in the way: move it away";
            EXPECT_NE(shown.find(inTheWay), std::string::npos) << shown;
            char line[200] = {};
            EXPECT_EQ(RecoverRefusal(line, sizeof line), 1);
            EXPECT_STREQ(line, inTheWay);
        }
    }
}

// A recover keeps the damaged file under the DMG name, a second name of
// the data file, for a moment: while it holds the file against opening,
// until the rebuilt file takes the data file's name. An open meanwhile
// waits and opens the rebuilt file; an open after a recover killed at that
// moment opens the file of two names (the second beside it, the repair's
// own), never refusing it as a hard link.
TEST_F(RepairTest, TheDmgFilesSecondNameIsNeverTakenForAHardLink)
{
    const std::string path = FilePath(No(FileNo::Customers));
    const std::string damaged = path.substr(0, path.rfind('.')) + ".DMG";
    constexpr int kRecords = 3000;
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "the recover killed at that moment" : "an open at that moment");
        for (const char* extra : {"", "-wal", "-shm"}) {
            fs::remove(path + extra);
            fs::remove(damaged + extra);
        }
        ASSERT_EQ(CreateDataFile(No(FileNo::Customers), 0, nullptr, nullptr, nullptr), 0);
        {
            uint16_t handle = 0;
            ASSERT_EQ(BtrOpenFile(&handle, path.c_str(), 0, 0), 0);
            ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
            for (int i = 0; i < kRecords; ++i) {
                std::vector<uint8_t> r = Customer(i);
                std::snprintf(reinterpret_cast<char*>(r.data()) + 600, 16, "MARK%06d", i);
                ASSERT_EQ(BtrWrite(B_INSERT, handle, nullptr, r.data(), 0), 0);
            }
            ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);
            BtrCloseFile(handle);
        }
        // the page of a record near the end gets a header no page has
        std::string bytes;
        {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        const size_t at = bytes.find("MARK002900");
        ASSERT_NE(at, std::string::npos);
        std::memset(bytes.data() + at / 4096 * 4096, 0x7F, 12);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

        const pid_t recover = fork();
        if (recover == 0) {
            g_stopRenameTo = path;
            UtilityRunContext context{nullptr};
            int32_t interrupted = 0;
            _exit(RecoverFile(&context, No(FileNo::Customers), &interrupted, 1));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(recover, &status, WUNTRACED), recover);
        ASSERT_TRUE(WIFSTOPPED(status)) << "stopped as the rebuilt file takes the name";
        ASSERT_EQ(fs::hard_link_count(path), 2u) << "the damaged file is kept by a second name";
        if (killed) {
            ::kill(recover, SIGKILL);
            ::waitpid(recover, nullptr, 0);
        }
        int opened[2];
        ASSERT_EQ(::pipe(opened), 0);
        const pid_t opener = fork();
        if (opener == 0) {
            uint16_t handle = 0;
            const int st = BtrOpenFile(&handle, path.c_str(), 0, 0);
            const int32_t count = st == 0 ? BtrGetRecordCount(handle) : -1;
            (void)!::write(opened[1], &count, sizeof count);
            _exit(st);
        }
        if (!killed) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_EQ(::waitpid(opener, &status, WNOHANG), 0) << "the open waits for the recover";
            ::kill(recover, SIGCONT);
            ASSERT_EQ(::waitpid(recover, &status, 0), recover);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        ASSERT_EQ(::waitpid(opener, &status, 0), opener);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "open status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        int32_t count = -1;
        (void)!::read(opened[0], &count, sizeof count);
        ::close(opened[0]);
        ::close(opened[1]);
        if (!killed) {
            EXPECT_GT(count, 0);
            EXPECT_LT(count, kRecords) << "the rebuilt file: the records before the damage";
        }
    }
}

TEST_F(RepairTest, FileHeldOpenByAnotherProcessIsNotReplaced)
{
    const std::string path = FilePath(No(FileNo::Customers));
    PutCustomers(50);
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = fork();
    if (child == 0) {
        uint16_t handle = 0;
        char byte = BtrOpenFile(&handle, path.c_str(), 0, 0) == 0 ? 'y' : 'n';
        uint8_t key[256] = {};
        std::vector<uint8_t> r(1024);
        // A record lock as well.
        BtrGet(B_GET_FIRST + B_LOCK_SINGLE_NOWAIT, handle, key, r.data(), 0);
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(done[0], &byte, 1);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    EXPECT_EQ(RecoverFile(&context_, No(FileNo::Customers), &interrupted_, 1), B_FILE_IN_USE);
    EXPECT_FALSE(Leftovers(path));
    (void)!::write(done[1], "x", 1);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(Records(path).size(), 50u);
    EXPECT_EQ(RecoverFile(&context_, No(FileNo::Customers), &interrupted_, 1), 0);
    EXPECT_EQ(Records(path).size(), 50u);
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        ::close(fd);
}

TEST_F(RepairTest, RecoverKilledAtAnyMomentNeverLosesARecord)
{
    // Enough records that the copy into the new file takes a while: the
    // kills are spread over the whole run, so that the last steps (closing
    // and swapping in the rebuilt file) are hit as well as the copy.
    constexpr int kRecords = 5000;
    const std::string path = FilePath(No(FileNo::Customers));
    PutCustomers(kRecords);
    std::mt19937 random(20261211);
    // How long one whole recover takes, to spread the kills over it.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(RecoverFile(&context_, No(FileNo::Customers), &interrupted_, 1), 0);
    const int whole = static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(
                                           std::chrono::steady_clock::now() - start)
                                           .count());
    std::uniform_int_distribution<int> later(0, whole + whole / 5);
    for (int kill = 0; kill < 12; ++kill) {
        const pid_t child = fork();
        if (child == 0) {
            UtilityRunContext context{nullptr};
            int32_t interrupted = 0;
            _exit(RecoverFile(&context, No(FileNo::Customers), &interrupted, 1) == 0 ? 0 : 1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(later(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        int status = -1;
        ASSERT_EQ(Records(path, &status).size(), static_cast<size_t>(kRecords))
            << "kill " << kill << " open status " << status;
    }
    EXPECT_EQ(RecoverFile(&context_, No(FileNo::Customers), &interrupted_, 1), 0);
    EXPECT_EQ(Records(path).size(), static_cast<size_t>(kRecords));
    EXPECT_FALSE(Leftovers(path));
}

// A Recover of a damaged file killed while it copies the records (in
// batches, each a transaction) or swaps the rebuilt file in: the damaged
// file stays as it was, and its copy in the DMG file, when there is one,
// is the damaged file whole; once the rebuilt file is in place it holds
// the records read before the damage.
TEST_F(RepairTest, ARecoverOfADamagedFileKilledAtAnyMomentLeavesItAndItsCopyAsTheyWere)
{
    const std::string path = FilePath(No(FileNo::Customers));
    const std::string damaged = path.substr(0, path.rfind('.')) + ".DMG";
    const auto slurp = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // Enough records for several batches before the damaged page; each
    // carries a mark of its own where no key looks.
    constexpr int kRecords = 6000;
    {
        uint16_t handle = 0;
        ASSERT_EQ(BtrOpenFile(&handle, path.c_str(), 0, 0), 0);
        ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
        for (int i = 0; i < kRecords; ++i) {
            std::vector<uint8_t> r = Customer(i);
            std::snprintf(reinterpret_cast<char*>(r.data()) + 600, 16, "MARK%06d", i);
            ASSERT_EQ(BtrWrite(B_INSERT, handle, nullptr, r.data(), 0), 0);
        }
        ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);
        BtrCloseFile(handle);
    }
    std::string bytes = slurp(path);
    const size_t at = bytes.find("MARK005900");
    ASSERT_NE(at, std::string::npos);
    std::memset(bytes.data() + at / 4096 * 4096, 0x7F, 12);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    // How long one whole recover takes, on a copy of the damaged file.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(RecoverFile(&context_, No(FileNo::Customers), &interrupted_, 1), 0);
    const int whole = static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(
                                           std::chrono::steady_clock::now() - start)
                                           .count());
    const size_t rebuilt = Records(path).size();
    ASSERT_EQ(rebuilt, ReadableRecords(damaged));
    ASSERT_GT(rebuilt, 2000u);
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> later(whole / 10, whole + whole / 10);
    for (int kill = 0; kill < 10; ++kill) {
        SCOPED_TRACE(kill);
        fs::remove(damaged);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        const pid_t child = fork();
        if (child == 0) {
            UtilityRunContext context{nullptr};
            int32_t interrupted = 0;
            _exit(RecoverFile(&context, No(FileNo::Customers), &interrupted, 1) == 0 ? 0 : 1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(later(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        if (slurp(path) == bytes) {
            EXPECT_TRUE(!fs::exists(damaged) || slurp(damaged) == bytes);
        } else {
            EXPECT_TRUE(slurp(damaged) == bytes) << "the DMG file is the damaged file";
            EXPECT_EQ(Records(path).size(), rebuilt);
        }
    }
}

// A Recover of a damaged file killed at each step that names the data
// file's names (the rebuilt file made, kept whole and put in place, the
// damaged file kept under its DMG name, the folder synced): the Recover
// run again ends "The files are recovered.", the data file holding the
// records read before the damage and the DMG file the damaged file whole.
TEST_F(RepairTest, ARecoverKilledAtEachStepOfItsSwapIsFinishedByTheNextRecover)
{
    const std::string path = FilePath(No(FileNo::Customers));
    const std::string stem = path.substr(0, path.rfind('.'));
    const std::string damaged = stem + ".DMG";
    const auto slurp = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    {
        uint16_t handle = 0;
        ASSERT_EQ(BtrOpenFile(&handle, path.c_str(), 0, 0), 0);
        ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
        for (int i = 0; i < 3000; ++i) {
            std::vector<uint8_t> r = Customer(i);
            std::snprintf(reinterpret_cast<char*>(r.data()) + 600, 16, "MARK%06d", i);
            ASSERT_EQ(BtrWrite(B_INSERT, handle, nullptr, r.data(), 0), 0);
        }
        ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);
        BtrCloseFile(handle);
    }
    std::string bytes = slurp(path);
    const size_t at = bytes.find("MARK002900");
    ASSERT_NE(at, std::string::npos);
    std::memset(bytes.data() + at / 4096 * 4096, 0x7F, 12);
    const auto putDamaged = [&] {
        for (const std::string& name : {path, damaged, stem + ".NEW", stem + ".OLD"})
            for (const char* extra : {"", "-wal", "-shm"})
                fs::remove(name + extra);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    };
    // a Recover in a process of its own, killed at that step (0: none);
    // its wait status (exits with the steps it counted)
    const auto recover = [&](int killAt) {
        const pid_t child = fork();
        if (child == 0) {
            g_stepFile = path;
            g_killAtStep = killAt;
            UtilityRunContext context{nullptr};
            int32_t interrupted = 0;
            const int st = RecoverFile(&context, No(FileNo::Customers), &interrupted, 1);
            _exit(st != 0 ? 255 : std::min(g_steps, 250));
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return status;
    };
    putDamaged();
    const int whole = recover(0);
    ASSERT_TRUE(WIFEXITED(whole) && WEXITSTATUS(whole) < 250) << whole;
    const int steps = WEXITSTATUS(whole);
    ASSERT_GE(steps, 4);
    const size_t rebuilt = Records(path).size();
    ASSERT_GT(rebuilt, 0u);
    ASSERT_LT(rebuilt, 3000u);

    LoadResources();
    GetSessionPaths()->UserLevel = BWPS_SUPERVISOR_LEVEL;
    void* progress = nullptr;
    ASSERT_EQ(CheckAllFilesStatus(&progress), 1);
    char key[8] = {};
    CheckEntryKeyText(No(FileNo::Customers), key);
    const std::string script = std::string("type ") + key +
                               "\nkey Enter\ntype Recover\nkey F10\nanswer Continue\nanswer "
                               "Continue\nanswer Continue\nanswer Continue\nkey Esc\n";
    for (int step = 1; step <= steps; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step) + " of " + std::to_string(steps));
        putDamaged();
        const int killed = recover(step);
        ASSERT_TRUE(WIFSIGNALED(killed)) << killed;
        FxTranscriptClear();
        Script(script.c_str());
        ShowUtilityScreen();
        const std::string shown = FxTranscript();
        EXPECT_NE(shown.find("The files are recovered."), std::string::npos) << shown;
        EXPECT_EQ(Records(path).size(), rebuilt);
        EXPECT_TRUE(slurp(damaged) == bytes) << "the DMG file is the damaged file";
        EXPECT_FALSE(Leftovers(path));
    }
}

// A Recover by another station user of the folder's group (umask 022)
// leaves the rebuilt file with the group and the mode of the file it
// replaced, so that every station user keeps writing it.
TEST_F(RepairTest, ARecoverByAnotherUserOfTheGroupKeepsTheFilesGroupAndMode)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "two users of one group are made as root";
    constexpr gid_t kGroup = 64720;
    constexpr uid_t kOwner = 64721, kOther = 64722;
    const std::string path = FilePath(No(FileNo::Customers));
    PutCustomers(50);
    // the folders on the way may be passed; the company folder is the group's
    for (fs::path p = fs::path(data_).parent_path(); p != p.root_path(); p = p.parent_path()) {
        struct stat folder {};
        if (::stat(p.c_str(), &folder) == 0 && (folder.st_mode & 0011) != 0011)
            ::chmod(p.c_str(), (folder.st_mode & 07777) | 0011);
    }
    ASSERT_EQ(::chown(data_.c_str(), 0, kGroup), 0);
    ASSERT_EQ(::chmod(data_.c_str(), 02770), 0);
    for (const auto& e : fs::directory_iterator(data_)) {
        ASSERT_EQ(::lchown(e.path().c_str(), kOwner, kGroup), 0);
        ::chmod(e.path().c_str(), 0660);
    }
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    RecmanReset();
    const pid_t child = fork();
    if (child == 0) {
        if (::setgroups(1, &kGroup) || ::setresgid(kGroup, kGroup, kGroup) ||
            ::setresuid(kOther, kOther, kOther))
            _exit(90);
        ::umask(022);
        UtilityRunContext context{nullptr};
        int32_t interrupted = 0;
        _exit(RecoverFile(&context, No(FileNo::Customers), &interrupted, 1));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_EQ(WEXITSTATUS(status), 0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, kGroup);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(Records(path).size(), 50u);
}

struct StopCase {
    const char* name;
    const char* script;
    int32_t interrupted;
    bool allFiles;
};

TEST_F(RepairTest, AKeyDuringARunAsksAndYesStopsAfterTheCurrentFile)
{
    const StopCase cases[] = {
        {"answered No: the run goes on", "key Enter\nanswer No\n", 0, true},
        {"answered Yes: the current file is finished, the next is not begun",
         "key Enter\nanswer Yes\n", 1, false},
    };
    LoadCheckTableCopy();
    const FileCheckRow* table = CheckTableCopy();
    ASSERT_NE(table, nullptr);
    int last = 0;
    for (int i = 1; table[i].FileNumber != 0; ++i)
        last = table[i].FileNumber;
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The first file of the run holds records, so the key is polled in it.
        ASSERT_EQ(CreateDataFile(table[1].FileNumber, 0, nullptr, nullptr, nullptr), 0);
        std::vector<uint8_t> r(static_cast<size_t>(GetDataFileRecordLength(table[1].FileNumber)),
                               0);
        for (int i = 0; i < 3; ++i) {
            std::snprintf(reinterpret_cast<char*>(r.data()), 6, "A%03d", i);
            ASSERT_EQ(Insert(table[1].FileNumber, r.data(), static_cast<int>(r.size())), 0);
        }
        Script(c.script);
        interrupted_ = 0;
        context_.stopMessage = nullptr;
        int current = 0;
        EXPECT_EQ(RunUtilityOverAllFiles(&context_, CHECK_ALL_FILES, UTILITY_RECOVER, &current,
                                         &interrupted_, 0),
                  0);
        EXPECT_EQ(interrupted_, c.interrupted);
        EXPECT_EQ(current, c.allFiles ? last : table[1].FileNumber);
        EXPECT_EQ(Records(FilePath(table[1].FileNumber)).size(), 3u);
        if (context_.stopMessage != nullptr)
            FxStatusClose(context_.stopMessage);
    }
}

TEST_F(RepairTest, QuietRunsNeverReadTheKey)
{
    PutCustomers(3);
    Script("key Enter\n");
    EXPECT_EQ(RecoverFile(&context_, No(FileNo::Customers), &interrupted_, 1), 0);
    EXPECT_EQ(FxScriptRemaining(), 1);
    EXPECT_EQ(interrupted_, 0);
}

TEST_F(RepairTest, OpenAndCloseWithoutALineLeavesNoListAndTheDefaultNameIsUsed)
{
    ASSERT_EQ(OpenAuditFile(nullptr), 1);
    EXPECT_TRUE(fs::exists(data_ + "/CVTAUDIT.TXT"));
    CloseAuditFile();
    EXPECT_FALSE(fs::exists(data_ + "/CVTAUDIT.TXT"));

    // a bare name lies in the company's folder
    ASSERT_EQ(OpenAuditFile("list.txt"), 1);
    WriteAuditLine("one");
    WriteAuditLine("Caf\xE9 two");  // stored text, written as UTF-8
    CloseAuditFile();
    EXPECT_FALSE(fs::exists("list.txt"));
    std::ifstream in(data_ + "/list.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "one\nCaf\xC3\xA9 two\n");

    // A folder that does not exist: message 565, no list.
    EXPECT_EQ(OpenAuditFile("no/such/folder/list.txt"), 0);
    WriteAuditLine("lost");
    CloseAuditFile();
    EXPECT_NE(std::string(FxTranscript()).find("list file cannot be created"), std::string::npos)
        << FxTranscript();
}

}  // namespace
}  // namespace utiltest
