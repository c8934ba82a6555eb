// A company made on the command line, on a disk of about its own size (a
// small file system this test mounts, where it may): a posting run needs
// only the room README states beyond what the company takes, and with no
// room left at all the commands say that the disk is full, not that the
// company is damaged.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "host/sample_store.h"
#include "tests/support/folders.h"
#include "tests/support/library.h"
#include "tests/support/program.h"

namespace fs = std::filesystem;

namespace {

using bwpstest::Today;

// The room a posting run needs beyond what the company takes before it:
// 16 MiB, and 0.3 MB per 1,000 sales it posts (README, "Posting the
// sales").
constexpr int64_t kRunRoom = int64_t(16) << 20;
constexpr int64_t kRoomPerSale = 300;

// What the files directly in `folder` take on their disk.
int64_t DiskBytes(const std::string& folder)
{
    int64_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            bytes += int64_t(st.st_blocks) * 512;
    }
    return bytes;
}

// Room left on the disk of `folder`.
int64_t RoomOn(const std::string& folder)
{
    struct statvfs v {};
    return ::statvfs(folder.c_str(), &v) == 0 ? int64_t(v.f_bavail) * int64_t(v.f_frsize) : -1;
}

class DiskRoomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bwpstest::ResetLibraryState();
        program_ = folder_.path() + "/program";
        company_ = folder_.path() + "/shop";
        const bwpstest::ProgramRun o = bwpstest::InstallWithNewCompany(program_, company_);
        ASSERT_EQ(o.status, 0) << o.out;
    }
    void TearDown() override
    {
        if (!disk_.empty())
            ::umount2(disk_.c_str(), MNT_DETACH);
        bwpstest::ResetLibraryState();
    }

    std::string Path(const std::string& company, bwps::FileNo file) const
    {
        return company + "/" + GetDataFileName(bwps::No(file));
    }

    // A copy of the company on a file system of its own (a tmpfs) with
    // `room` bytes free besides; empty where this process may not mount
    // one.
    std::string CompanyOnADiskWithRoom(int64_t room)
    {
        bwpstest::ResetLibraryState();  // every file of the company closed
        const std::string at = folder_.path() + "/disk";
        fs::create_directories(at);
        const auto mount = [&](int64_t bytes, unsigned long flags) {
            const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
            return ::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | flags,
                           options.c_str()) == 0;
        };
        if (!mount(2 * DiskBytes(company_) + room, 0))
            return "";
        disk_ = at;
        fs::copy(company_, at + "/shop");
        struct statvfs v {};
        if (::statvfs(at.c_str(), &v) != 0 ||
            !mount(int64_t(v.f_blocks - v.f_bfree) * int64_t(v.f_frsize) + room, MS_REMOUNT))
            return "";
        return at + "/shop";
    }

    bwpstest::ProgramRun Post(const std::string& company)
    {
        const std::string script = folder_.path() + "/post.txt";
        std::ofstream(script) << "key F10\nanswer Continue\n";
        return bwpstest::RunBwpos(program_, {"--company", company, "--user", "", "--password", "",
                                             "--script", script, "206"});
    }

    bwpstest::ScratchFolder folder_{"diskroom"};
    std::string program_, company_, disk_;
};

// The run's transaction log and its files' -wal are emptied before they
// take more than the disk has left: 3,000 sales post on a disk that holds
// the company and the stated room besides.
TEST_F(DiskRoomTest, APostingRunCompletesWithTheStatedRoomBeyondTheCompany)
{
    constexpr int kSales = 3000;
    std::string error;
    const auto path = [&](bwps::FileNo file) { return Path(company_, file); };
    ASSERT_TRUE(host::AddSampleStore(path, company_, Today(), error)) << error;
    ASSERT_TRUE(host::AddManySales(path, company_, Today(), kSales, error)) << error;
    const std::string company = CompanyOnADiskWithRoom(kRunRoom + kSales * kRoomPerSale);
    if (company.empty())
        GTEST_SKIP() << "no file system can be mounted here";
    const bwpstest::ProgramRun run = Post(company);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("Sales posted: 3006 of 3006"), std::string::npos) << run.out;
}

// With no room left, every command that opens the company says the disk is
// full and names the folder: nothing in it is damaged.
TEST_F(DiskRoomTest, WithNoRoomLeftFilesSaysTheDiskIsFull)
{
    const std::string company = CompanyOnADiskWithRoom(int64_t(4) << 20);
    if (company.empty())
        GTEST_SKIP() << "no file system can be mounted here";
    {
        // the rest of the disk taken, to the last block
        const int fd = ::open((disk_ + "/ballast").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::vector<char> block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }
    ASSERT_EQ(RoomOn(company), 0);

    const bwpstest::ProgramRun o = bwpstest::RunBwpos(program_, {"files", "--company", company});
    EXPECT_EQ(o.status, 4) << o.out;
    EXPECT_NE(o.out.find("the disk that holds it is full"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find(company), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("damaged"), std::string::npos) << o.out;
}

// A full disk met by an import and by a backup: each says that the disk is
// full and names the folder (not "status 18" nor "Write error").
TEST_F(DiskRoomTest, AnImportAndABackupOnAFullDiskNameTheDiskAndTheFolder)
{
    const std::string company = CompanyOnADiskWithRoom(int64_t(1) << 20);
    if (company.empty())
        GTEST_SKIP() << "no file system can be mounted here";
    // customers enough to fill it, from the company on the roomy disk
    std::string error;
    const auto path = [&](bwps::FileNo file) { return Path(company_, file); };
    ASSERT_TRUE(host::AddSampleStore(path, company_, Today(), error)) << error;
    ASSERT_TRUE(host::AddManySales(path, company_, Today(), 15000, error)) << error;
    const std::string customers = folder_.path() + "/customers.csv";
    bwpstest::ProgramRun o =
        bwpstest::RunBwpos(program_, {"export", "--company", company_, "10", customers});
    ASSERT_EQ(o.status, 0) << o.out;

    o = bwpstest::RunBwpos(program_, {"import", "--company", company, "10", customers});
    EXPECT_EQ(o.status, 1) << o.out;
    EXPECT_NE(o.out.find("the disk that holds " + company + " is full"), std::string::npos)
        << o.out;
    EXPECT_EQ(o.out.find("(status 18)"), std::string::npos) << o.out;

    // the backup of the roomy company onto the full disk
    const std::string backups = disk_ + "/backups";
    fs::create_directories(backups);
    const std::string script = folder_.path() + "/backup.txt";
    std::ofstream(script) << "field 4 " << backups << "\nkey F10\nanswer Yes\n";
    o = bwpstest::RunBwpos(program_, {"--company", company_, "--user", "", "--password", "",
                                      "--script", script, "112"});
    EXPECT_NE(o.status, 0) << o.out;
    EXPECT_NE(o.out.find("the disk that holds " + backups + " is full"), std::string::npos)
        << o.out;
    EXPECT_EQ(o.out.find("Write error"), std::string::npos) << o.out;
}

}  // namespace
