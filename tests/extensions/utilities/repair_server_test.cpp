// Dropping supplemental indexes and rebuilding the data files of a company
// on a PostgreSQL server (the test run's server, RECMAN_TEST_SERVER): the
// records and keys are kept, the rebuilt file takes the data file's name on
// the server and nothing is left beside it, and a file that another process
// has open is left as it is.
#include <libpq-fe.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "extensions/utilities/utilities.h"
#include "recman.h"
#include "tests/extensions/utilities/fixture.h"
#include "tests/support/test_server.h"

namespace fs = std::filesystem;
using bwps::FileNo;
using bwps::No;

namespace utiltest {
namespace {

using bwpstest::DropSchema;
using bwpstest::ServerUri;

// Fixture that places the company's data files on the test server, in a schema of this process's
// own, and fills the customer file with 120 records before each test.
class ServerRepairTest : public UtilitiesTest {
protected:
    void SetUp() override
    {
        if (ServerUri().empty())
            GTEST_SKIP() << "no test server (RECMAN_TEST_SERVER)";
        // The schema is named by the process id so that runs side by side never share one; it is
        // dropped first in case an earlier run with the same id left it behind.
        schema_ = "repair_" + std::to_string(::getpid());
        DropSchema(schema_);
        const std::string folder = scratch_.path() + "/company";
        fs::create_directories(folder);
        // The company's SERVER.CONF holds the server URI on one line and "schema <name>" on the
        // next, and is written before the base setup runs.
        std::ofstream(folder + "/SERVER.CONF") << ServerUri() << "\nschema " << schema_ << "\n";
        UtilitiesTest::SetUp();
        // The base setup may skip the test, in which case no file is filled.
        if (IsSkipped())
            return;
        path_ = FilePath(No(FileNo::Customers));
        // Fails the setup unless the customer file really lives on the server.
        ASSERT_EQ(RecmanOnServer(path_.c_str()), 1);
        uint16_t handle = 0;
        ASSERT_EQ(BtrOpenFile(&handle, path_.c_str(), 0, 0), 0);
        ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
        // Each record has its code at byte 0 (e.g. i = 7 gives "C00000007") and "Name 0" to "Name
        // 6" at byte 350, so names repeat every seven records.
        for (int i = 0; i < 120; ++i) {
            std::vector<uint8_t> r(
                static_cast<size_t>(GetDataFileRecordLength(No(FileNo::Customers))), 0);
            char code[16] = {};
            std::snprintf(code, sizeof code, "C%08d", i);
            std::memcpy(r.data(), code, 10);
            std::snprintf(reinterpret_cast<char*>(r.data()) + 350, 40, "Name %d", i % 7);
            ASSERT_EQ(BtrWrite(B_INSERT, handle, nullptr, r.data(), 0), 0);
        }
        ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);
        BtrCloseFile(handle);
    }
    void TearDown() override
    {
        UtilitiesTest::TearDown();
        if (!schema_.empty())
            DropSchema(schema_);
    }
    // A file beside the customer file on the server (NEW, OLD, DMG).
    bool Beside(const char* extension) const
    {
        // The stem up to the last dot plus the extension given, e.g. a file ending ".DAT" becomes
        // the same name ending ".NEW".
        const std::string other = path_.substr(0, path_.rfind('.')) + "." + extension;
        return RecmanFileExists(other.c_str()) != 0;
    }
    int AddNameKey()
    {
        uint16_t handle = 0;
        int status = BtrOpenFile(&handle, path_.c_str(), 0, 0);
        if (status != 0)
            return status;
        uint8_t segment[16] = {};
        // Key positions count from 1, so 351 is the name at byte 350; duplicates must be allowed
        // because the 120 records share only seven names.
        const uint16_t position = 351, length = 30, flags = KF_DUPLICATES | KF_MODIFIABLE;
        // The segment holds position, length and flags as three 2-byte values in native order,
        // with the other ten bytes zero.
        std::memcpy(segment, &position, 2);
        std::memcpy(segment + 2, &length, 2);
        std::memcpy(segment + 4, &flags, 2);
        status = BtrCreateSupIndex(handle, sizeof segment, segment);
        BtrCloseFile(handle);
        return status;
    }

    std::string schema_;
    std::string path_;
};

TEST_F(ServerRepairTest, DropAndRebuildKeepRecordsAndKeysAndLeaveNothingBeside)
{
    const auto before = Records(path_);
    ASSERT_EQ(before.size(), 120u);
    const int keys = KeyCount(path_);
    ASSERT_EQ(AddNameKey(), 0);
    ASSERT_EQ(KeyCount(path_), keys + 1);
    EXPECT_EQ(DropFileIndexes(&context_, No(FileNo::Customers), &interrupted_), 0);
    EXPECT_EQ(KeyCount(path_), keys);
    // Once only the keys given at creation remain, a second drop finds nothing to drop.
    EXPECT_EQ(DropFileIndexes(&context_, No(FileNo::Customers), &interrupted_), B_KEY_NOT_FOUND);

    // The last argument 1 makes a quiet run that never reads the keyboard.
    EXPECT_EQ(RecoverFile(&context_, No(FileNo::Customers), &interrupted_, 1), 0);
    const auto after = Records(path_);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].substr(0, 10), before[i].substr(0, 10)) << i;
    EXPECT_EQ(KeyCount(path_), keys);
    for (const char* extension : {"NEW", "OLD", "DMG"})
        EXPECT_FALSE(Beside(extension)) << extension;
    // nothing of the rebuild went to the company folder on disk
    for (const auto& e : fs::directory_iterator(scratch_.path() + "/company"))
        EXPECT_EQ(e.path().filename().string().find(".NEW"), std::string::npos);
}

TEST_F(ServerRepairTest, AFileThatAnotherProcessHasOpenIsLeftAsItIs)
{
    // The child signals on "ready" once it holds the file open, then blocks on "done" so that the
    // file stays open while the parent tries the recover.
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = fork();
    if (child == 0) {
        uint16_t handle = 0;
        char byte = BtrOpenFile(&handle, path_.c_str(), 0, 0) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(done[0], &byte, 1);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    EXPECT_EQ(RecoverFile(&context_, No(FileNo::Customers), &interrupted_, 1), B_FILE_IN_USE);
    EXPECT_FALSE(Beside("NEW"));
    EXPECT_FALSE(Beside("OLD"));
    (void)!::write(done[1], "x", 1);
    ::waitpid(child, nullptr, 0);
    // After the child has closed its handle, the file still holds all its records, and a recover
    // now goes through.
    EXPECT_EQ(Records(path_).size(), 120u);
    EXPECT_EQ(RecoverFile(&context_, No(FileNo::Customers), &interrupted_, 1), 0);
    EXPECT_EQ(Records(path_).size(), 120u);
    // this process's own handle keeps it as well
    uint16_t handle = 0;
    ASSERT_EQ(BtrOpenFile(&handle, path_.c_str(), 0, 0), 0);
    // An open handle in this same process also makes the recover refuse the file.
    EXPECT_EQ(RecoverFile(&context_, No(FileNo::Customers), &interrupted_, 1), B_FILE_IN_USE);
    BtrCloseFile(handle);
    EXPECT_FALSE(Beside("NEW"));
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        ::close(fd);
}

}  // namespace
}  // namespace utiltest
