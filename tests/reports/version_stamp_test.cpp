// The data-files version stamp of a company's general settings file.
#include <gtest/gtest.h>

#include <cstring>

#include "bwps/records.h"
#include "bwps/reports.h"
#include "bwps/versions.h"
#include "tests/setup/station_fixture.h"

namespace bwps::test {
namespace {

// Fixture over an installation whose data folder holds the company's general settings file, with
// helpers that write a stamp record directly and count the stamp records.
class VersionStampTest : public InstallationTest {
protected:
    std::string GeneralPath() const { return (data_ / "BPOSGNRL.DB").string(); }

    // Plants a stamp record with any version bytes without going through the stamp writer, so a
    // test can leave an older stamp such as 12.0 and see whether a later write replaces it.
    void PutStamp(int major, int minor)
    {
        TagFilesVersion stamp{};
        // Only GENERAL_KEY_SIZE - 1 key bytes are copied; the rest of the key stays zero from the
        // value-initialisation.
        std::memcpy(stamp.Key, GENERAL_KEY_FILESVERSION, GENERAL_KEY_SIZE - 1);
        stamp.Major = static_cast<uint8_t>(major);
        stamp.Minor = static_cast<uint8_t>(minor);
        PutGeneralRecord(&stamp, sizeof stamp);
    }

    // Counts the records whose first 15 key characters match the stamp key; a count of 1 after
    // repeated writes shows that the writer updated the record in place rather than adding
    // another.
    int CountStamps()
    {
        int count = 0;
        for (const auto& record : ReadAll<TagFilesVersion>(GeneralPath()))
            if (std::strncmp(record.Key, GENERAL_KEY_FILESVERSION, 15) == 0)
                ++count;
        return count;
    }
};

TEST_F(VersionStampTest, WritingInsertsOnceThenUpdatesInPlace)
{
    CreateGeneralFile();
    TagFilesVersion stamp{};
    // The file exists but holds no stamp yet, so the read answers B_KEY_NOT_FOUND rather than -1.
    ASSERT_EQ(ReadFileVersionStamp(&stamp, GeneralPath().c_str()), B_KEY_NOT_FOUND);

    // With a path and handle 0, the stamp is written as version 14.0.
    ASSERT_EQ(GetFileVersionStamp(GeneralPath().c_str(), 0), 0);
    ASSERT_EQ(ReadFileVersionStamp(&stamp, GeneralPath().c_str()), 0);
    EXPECT_STREQ(stamp.Key, "0BwFilesVersion");
    EXPECT_EQ(stamp.Major, 14);
    EXPECT_EQ(stamp.Minor, 0);

    // A planted 12.0 stamp is overwritten by the next write with 14, and the record count stays at
    // 1.
    PutStamp(12, 0);
    ASSERT_EQ(GetFileVersionStamp(GeneralPath().c_str(), 0), 0);
    ASSERT_EQ(ReadFileVersionStamp(&stamp, GeneralPath().c_str()), 0);
    EXPECT_EQ(stamp.Major, 14);
    EXPECT_EQ(CountStamps(), 1);
}

TEST_F(VersionStampTest, WritingThroughAnOpenHandleAndAnEmptyStampText)
{
    CreateGeneralFile();
    {
        bwps::Table general;
        ASSERT_EQ(OpenFileVersionStampFile(GeneralPath().c_str(), general), 0);
        TagFilesVersion empty{};
        empty.Major = 13;
        ASSERT_EQ(WriteFileVersionStamp(general, &empty), 0);  // the key is put in first
        EXPECT_STREQ(empty.Key, "0BwFilesVersion");
        // A null path with the open table's handle writes through that handle, so the 13 set just
        // before is replaced by 14.
        ASSERT_EQ(GetFileVersionStamp(nullptr, general.Handle()), 0);
    }

    TagFilesVersion stamp{};
    ASSERT_EQ(ReadFileVersionStamp(&stamp, GeneralPath().c_str()), 0);
    EXPECT_EQ(stamp.Major, 14);
    EXPECT_EQ(CountStamps(), 1);
}

TEST_F(VersionStampTest, MissingFileOrStampLeavesEverythingAlone)
{
    TagFilesVersion stamp;
    // Filling the struct with 0xAB shows afterwards whether a failed read touched it.
    std::memset(&stamp, 0xAB, sizeof stamp);
    EXPECT_EQ(ReadFileVersionStamp(&stamp, GeneralPath().c_str()), -1);
    // With no general file, the write answers -1, and the next line checks that the write does not
    // create the file.
    EXPECT_EQ(GetFileVersionStamp(GeneralPath().c_str(), 0), -1);
    EXPECT_FALSE(fs::exists(GeneralPath()));
    EXPECT_EQ(static_cast<uint8_t>(stamp.Key[0]), 0xAB);

    CreateGeneralFile();
    EXPECT_EQ(ReadFileVersionStamp(&stamp, GeneralPath().c_str()), B_KEY_NOT_FOUND);
    EXPECT_EQ(static_cast<uint8_t>(stamp.Key[0]), 0xAB);
    EXPECT_EQ(stamp.Major, 0xAB);
}

// The folder's data-layout version as the version reader turns the stamp
// into a code.
TEST_F(VersionStampTest, StampGivesTheVersionCode)
{
    CreateGeneralFile();
    const struct {
        int major, minor;
        uint16_t code;
    } cases[] = {{14, 0, 1400}, {13, 0, 1300}, {12, 0, 1200}, {11, 0, 1100},
                 {14, 1, 20},   {10, 0, 20},   {15, 0, 20}};
    for (const auto& c : cases) {
        PutStamp(c.major, c.minor);
        uint16_t version = 0;
        // Status starts at -7 so the check can see that the reader sets it to 0.
        int status = -7;
        EXPECT_TRUE(ReadProgVersionRecord(&version, Folder(data_).c_str(), &status))
            << c.major << "." << c.minor;
        EXPECT_EQ(version, c.code) << c.major << "." << c.minor;
        EXPECT_EQ(status, 0);
    }
}

// Without a stamp, the version comes from the program version record (9 here); once the folder is
// stamped, the stamp's 14.0 gives 1400.
TEST_F(VersionStampTest, WithoutAStampTheProgramVersionRecordCounts)
{
    CreateGeneralFile();
    TagProgVersion record{};
    std::memcpy(record.Key, GENERAL_KEY_PROGVERSION, GENERAL_KEY_SIZE - 1);
    record.Version = 9;
    PutGeneralRecord(&record, sizeof record);
    uint16_t version = 0;
    int status = -7;
    EXPECT_TRUE(ReadProgVersionRecord(&version, Folder(data_).c_str(), &status));
    EXPECT_EQ(version, 9);

    // Stamping the folder takes over from the older record.
    ASSERT_TRUE(WriteDataVersionStamp(0, Folder(data_).c_str(), &status));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(ReadProgVersionRecord(&version, Folder(data_).c_str(), &status));
    EXPECT_EQ(version, 1400);
}

// A folder without a general file cannot be stamped: the call answers false with status -1 and
// creates no file.
TEST_F(VersionStampTest, StampingAFolderWithoutGeneralFileFails)
{
    int status = 0;
    EXPECT_FALSE(WriteDataVersionStamp(0, Folder(data_).c_str(), &status));
    EXPECT_EQ(status, -1);
    EXPECT_FALSE(fs::exists(GeneralPath()));
}

}  // namespace
}  // namespace bwps::test
