// Data-set versions of a folder and the accounting data-set check.

#include <cstring>
#include <filesystem>
#include <string>

#include "bwps/catalogue.h"
#include "bwps/records.h"
#include "bwps/reports.h"
#include "bwps/settings.h"
#include "bwps/versions.h"
#include "recman.h"
#include "tests/session/catalogue/fixture.h"

namespace fs = std::filesystem;

namespace cattest {
namespace {

// Helpers that write the version records into the general settings and replace the customer file,
// so each test can steer DetectDataSetVersion from a single company folder.
class VersionsTest : public CatalogueTest {
protected:
    // Only the 15 key bytes are copied into the zero-initialised record; every byte after them
    // stays zero except Major and Minor.
    void Stamp(uint8_t major, uint8_t minor)
    {
        TagFilesVersion stamp{};
        std::memcpy(stamp.Key, GENERAL_KEY_FILESVERSION, 15);
        stamp.Major = major;
        stamp.Minor = minor;
        PutSettings(&stamp, sizeof stamp);
    }
    // The key copy here is 16 bytes, one more than the files-version stamp copies.
    void ProgVersion(int16_t version)
    {
        TagProgVersion record{};
        std::memcpy(record.Key, GENERAL_KEY_PROGVERSION, 16);
        record.Version = version;
        PutSettings(&record, sizeof record);
    }
    // Replaces the customer file by one of another record length.
    void CustomerRecordLength(int length)
    {
        // The old file is removed first, so CreateKeyedFile builds a fresh file at that path and
        // must return 0.
        fs::remove(DataPath("BPOSCUST.DB"));
        ASSERT_EQ(CreateKeyedFile(DataPath("BPOSCUST.DB"), length, 11), 0);
    }
};

// With no general file the folder reads as DATASET_NONE with release -1 and zero files.
// BWPSGetGeneralFileVer fails but still resets its output from 99 to 0.
TEST_F(VersionsTest, FoldersWithoutAGeneralFile)
{
    EXPECT_EQ(DetectDataSetVersion(data().c_str()), DATASET_NONE);
    EXPECT_EQ(BWPSDataFilesVersion(data().c_str()), -1);
    EXPECT_EQ(BWPSFilesInFolder(data().c_str()), 0);
    // A subfolder that does not exist also counts zero files instead of failing.
    EXPECT_EQ(BWPSFilesInFolder((data() + "/nothing").c_str()), 0);
    int32_t version = 99;
    EXPECT_FALSE(BWPSGetGeneralFileVer(data().c_str(), &version));
    EXPECT_EQ(version, 0);

    // Files are touched cumulatively, so each later case also shows that the newer account-file
    // name decides when the older names are still present.
    const struct {
        const char* file;
        int code;
    } older[] = {{"POSACCT.DB", 5}, {"POS1ACCT.DB", 6}, {"POS5ACCT.DB", 7}};
    for (const auto& c : older) {
        Touch(DataPath(c.file));
        EXPECT_EQ(DetectDataSetVersion(data().c_str()), c.code) << c.file;
    }
}

// CreateCompany builds a complete current set, which BWPSFilesInFolder counts as one.
TEST_F(VersionsTest, CurrentDataSetByItsStamp)
{
    CreateCompany();
    EXPECT_EQ(BWPSFilesInFolder(data().c_str()), 1);
    // Stamps 14.0 down to 11.0 map to codes 16 down to 13 and to releases equal to the major
    // number. Any other stamp, such as 14.1 or 10.0, gives code 20 and release -1, and
    // BWPSGetGeneralFileVer still succeeds but reports 0 for it.
    const struct {
        uint8_t major;
        uint8_t minor;
        int code;
        int release;
    } cases[] = {{14, 0, 16, 14}, {13, 0, 15, 13}, {12, 0, 14, 12},
                 {11, 0, 13, 11}, {14, 1, 20, -1}, {10, 0, 20, -1}};
    for (const auto& c : cases) {
        // Each Stamp call overwrites the previous record, so all cases run against the same
        // company.
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        Stamp(c.major, c.minor);
        EXPECT_EQ(DetectDataSetVersion(data().c_str()), c.code);
        EXPECT_EQ(BWPSDataFilesVersion(data().c_str()), c.release);
        int32_t version = -5;
        EXPECT_TRUE(BWPSGetGeneralFileVer(data().c_str(), &version));
        EXPECT_EQ(version, c.release < 0 ? 0 : c.release);
    }
    // File 75 is required of the current release only.
    fs::remove(DataPath("BPOSPPCU.DB"));
    // The stamp is rewritten after the removal and then lowered to 13.0 while the file is still
    // gone.
    Stamp(14, 0);
    EXPECT_EQ(DetectDataSetVersion(data().c_str()), DATASET_UNKNOWN);
    Stamp(13, 0);
    EXPECT_EQ(DetectDataSetVersion(data().c_str()), 15);
    // Any other missing file makes the set incomplete.
    fs::remove(DataPath("BPOSTEND.DB"));
    // With the tender file also removed, even the 13.0 stamp reads as DATASET_UNKNOWN.
    EXPECT_EQ(DetectDataSetVersion(data().c_str()), DATASET_UNKNOWN);
}

// Without a stamp, a program-version record of 10 is refined by the customer record length. With
// 795-byte records the set gives code 12 and release 10; with 700-byte records it gives code 10
// and release 8.
TEST_F(VersionsTest, ReleaseTenIsToldByTheCustomerRecords)
{
    CreateCompany();
    ProgVersion(10);
    EXPECT_EQ(DetectDataSetVersion(data().c_str()), 12);  // 795-byte customers
    EXPECT_EQ(BWPSDataFilesVersion(data().c_str()), 10);
    CustomerRecordLength(700);
    EXPECT_EQ(DetectDataSetVersion(data().c_str()), 10);
    EXPECT_EQ(BWPSDataFilesVersion(data().c_str()), 8);
    // After the 700-byte checks, the stored record reads back 8 instead of the 10 written at the
    // start, and the read reports status 0.
    uint16_t stored = 0;
    int status = -1;
    EXPECT_TRUE(ReadProgVersionRecord(&stored, data().c_str(), &status));
    EXPECT_EQ(stored, 8);
    EXPECT_EQ(status, 0);
    // 718-byte customers give code 12 again, even though the record now holds 8.
    CustomerRecordLength(718);
    EXPECT_EQ(DetectDataSetVersion(data().c_str()), 12);
    // With the 718-byte customers still in place, a record of 9 gives code 11 and release 9.
    ProgVersion(9);
    EXPECT_EQ(DetectDataSetVersion(data().c_str()), 11);
    EXPECT_EQ(BWPSDataFilesVersion(data().c_str()), 9);
}

TEST_F(VersionsTest, CurrentNamesWithoutVersionRecord)
{
    CreateCompany();
    // A general file without a stamp or version record: the names decide.
    EXPECT_EQ(DetectDataSetVersion(data().c_str()), 9);  // 586-byte sales headers
    // Files added by later releases are not required.
    fs::remove(DataPath("BPOSRSAV.DB"));
    EXPECT_EQ(DetectDataSetVersion(data().c_str()), 9);
    fs::remove(DataPath("BPOSLAYH.DB"));
    // Removing BPOSLAYH.DB, unlike BPOSRSAV.DB, leaves the set unknown. WalkFolderDataFiles then
    // returns 0 when given a null second argument.
    EXPECT_EQ(DetectDataSetVersion(data().c_str()), DATASET_UNKNOWN);
    EXPECT_EQ(WalkFolderDataFiles(data().c_str(), nullptr), 0);
    // Older sales headers tell release 8.
    Touch(DataPath("BPOSLAYH.DB"));
    // BPOSLAYH.DB is back as an empty file, and the sales headers are recreated with 531-byte
    // records, so both code and release become 8.
    fs::remove(DataPath("BPOSINHD.DB"));
    ASSERT_EQ(CreateKeyedFile(DataPath("BPOSINHD.DB"), 531, 11), 0);
    EXPECT_EQ(DetectDataSetVersion(data().c_str()), 8);
    EXPECT_EQ(BWPSDataFilesVersion(data().c_str()), 8);
}

// On a complete company, WriteDataVersionStamp returns true with status 0 and the folder then
// reads as DATASET_CURRENT. On a folder that does not exist it returns false and sets status to
// -1.
TEST_F(VersionsTest, StampWrittenAfterAConversion)
{
    CreateCompany();
    int status = 0;
    EXPECT_TRUE(WriteDataVersionStamp(0, data().c_str(), &status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(DetectDataSetVersion(data().c_str()), DATASET_CURRENT);
    EXPECT_FALSE(WriteDataVersionStamp(0, (scratch() + "/none").c_str(), &status));
    EXPECT_EQ(status, -1);
}

TEST_F(VersionsTest, AccountingDataSets)
{
    std::string acct = scratch() + "/acct";
    fs::create_directories(acct);
    // A current accounting company: every file of kinds 2 and 3 below 85
    // under its accounting name.
    SetInterfacedFlag(1);
    // Files 1 to 84 are created while the interfaced flag is 1, skipping every kind other than
    // FOLDER_SHARED and FOLDER_ACCOUNTING. The flag goes back to 0 before any check runs.
    for (int file = 1; file <= 84; ++file) {
        int kind = GetDataFileKind(file);
        if (kind != FOLDER_SHARED && kind != FOLDER_ACCOUNTING)
            continue;
        TagFileSpec spec{};
        ASSERT_EQ(CreateSessionDataFile(file, 0, acct.c_str(), nullptr, &spec), 0) << file;
    }
    SetInterfacedFlag(0);
    int missing = 0;
    // A full set gives DATASET_CURRENT, and SetAccountingFolderIfValid accepts it, making it the
    // accounting company path.
    EXPECT_EQ(FindAccountingFiles(acct.c_str(), &missing), DATASET_CURRENT);
    EXPECT_TRUE(SetAccountingFolderIfValid(acct.c_str()));
    EXPECT_EQ(std::string(GetAccountingCompanyPath()), acct);

    fs::remove(acct + "/BWACHCK.DB");
    // Without BWACHCK.DB the set is unknown and missing is set to 8. The folder is refused, and
    // CheckAccountingFiles against DATASET_CURRENT returns 0 and reports the same 8.
    EXPECT_EQ(FindAccountingFiles(acct.c_str(), &missing), DATASET_UNKNOWN);
    EXPECT_EQ(missing, 8);
    EXPECT_FALSE(SetAccountingFolderIfValid(acct.c_str()));
    EXPECT_EQ(CheckAccountingFiles(acct.c_str(), &missing, DATASET_CURRENT), 0);
    EXPECT_EQ(missing, 8);

    std::string older = scratch() + "/older";
    fs::create_directories(older);
    // An empty folder gives DATASET_NONE. BWA4ACCT.DB alone gives 4, and adding BA43QCOL.DB raises
    // the result to 7.
    EXPECT_EQ(FindAccountingFiles(older.c_str(), &missing), DATASET_NONE);
    Touch(older + "/BWA4ACCT.DB");
    EXPECT_EQ(FindAccountingFiles(older.c_str(), &missing), 4);
    Touch(older + "/BA43QCOL.DB");
    EXPECT_EQ(FindAccountingFiles(older.c_str(), &missing), 7);
}

TEST_F(VersionsTest, ReleaseOneNamesAreRenamed)
{
    // POS1CUST.DB becomes BPOSCUST.DB, and the call returns 1. POS1ACCT.DB stays in place because
    // BPOSACCT.DB already exists.
    Touch(DataPath("POS1CUST.DB"));
    Touch(DataPath("POS1ACCT.DB"));
    Touch(DataPath("BPOSACCT.DB"));
    EXPECT_EQ(RenameRelease1Files(data().c_str()), 1);
    EXPECT_TRUE(Exists(DataPath("BPOSCUST.DB")));
    EXPECT_FALSE(Exists(DataPath("POS1CUST.DB")));
    // A current file is never overwritten.
    EXPECT_TRUE(Exists(DataPath("POS1ACCT.DB")));
}

}  // namespace
}  // namespace cattest
