// A Recover and a power loss right after it: on a disk that keeps only what
// was synced (of the rest, a random part), the data file is the rebuilt
// one, and a damaged file's copy is kept under its DMG name.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "extensions/utilities/utilities.h"
#include "recman.h"
#include "recman_testing.h"
#include "tests/extensions/utilities/fixture.h"
#include "tests/support/unsynced_disk.h"

namespace fs = std::filesystem;
using bwps::FileNo;
using bwps::No;

namespace utiltest {
namespace {

std::string Slurp(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class RecoverPowerTest : public UtilitiesTest {};

TEST_F(RecoverPowerTest, APowerLossRightAfterARecoverKeepsTheRebuiltFile)
{
    const std::string path = FilePath(No(FileNo::Customers));
    const std::string damaged = path.substr(0, path.rfind('.')) + ".DMG";
    const std::string disk = scratch_.path() + "/disk";
    {
        uint16_t handle = 0;
        ASSERT_EQ(BtrOpenFile(&handle, path.c_str(), 0, 0), 0);
        ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
        std::vector<uint8_t> r(static_cast<size_t>(GetDataFileRecordLength(No(FileNo::Customers))));
        for (int i = 0; i < 3000; ++i) {
            std::fill(r.begin(), r.end(), 0);
            std::snprintf(reinterpret_cast<char*>(r.data()), 11, "C%08d", i);
            std::snprintf(reinterpret_cast<char*>(r.data()) + 600, 16, "MARK%06d", i);
            r[734] = ' ';  // a blank status: the rebuilt file's is active
            ASSERT_EQ(BtrWrite(B_INSERT, handle, nullptr, r.data(), 0), 0);
        }
        ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);
        BtrCloseFile(handle);
    }
    const std::string whole = Slurp(path);
    std::string bytes = whole;
    const size_t at = bytes.find("MARK002900");
    ASSERT_NE(at, std::string::npos);
    std::memset(bytes.data() + at / 4096 * 4096, 0x7F, 12);
    struct Case {
        const char* name;
        const std::string* file;
        size_t records;  // in the rebuilt file; 0: fewer than the file held
    } const cases[] = {
        {"a whole file", &whole, 3000},
        {"a file damaged past its first records", &bytes, 0},
    };
    for (const Case& c : cases)
        for (uint32_t seed = 1; seed <= 8; ++seed) {
            SCOPED_TRACE(std::string(c.name) + ", draw " + std::to_string(seed));
            RecmanReset();
            for (const char* extra : {"", "-wal", "-shm"}) {
                fs::remove(path + extra);
                fs::remove(damaged + extra);
            }
            // (the mirror takes the folder as it stands for what the disk
            // holds: no sync of the machine's disks is needed for that)
            std::ofstream(path, std::ios::binary | std::ios::trunc) << *c.file;
            testdisk::Mirror(data_, disk);
            const pid_t child = fork();
            if (child == 0) {
                UtilityRunContext context{nullptr};
                int32_t interrupted = 0;
                _exit(RecoverFile(&context, No(FileNo::Customers), &interrupted, 1));
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            const std::vector<std::string> rebuilt = Records(path);
            ASSERT_EQ(rebuilt.front()[734], 'A') << "the rebuilt file: every record active";
            RecmanReset();
            testdisk::PowerBack(data_, disk, seed);
            int opened = -1;
            EXPECT_TRUE(Records(path, &opened) == rebuilt) << "open status " << opened;
            if (c.records != 0) {
                EXPECT_EQ(rebuilt.size(), c.records);
            } else {
                EXPECT_LT(rebuilt.size(), 3000u);
                EXPECT_TRUE(Slurp(damaged) == bytes) << "the DMG file is the damaged file";
            }
        }
}

}  // namespace
}  // namespace utiltest
