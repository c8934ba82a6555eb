// Creating a company from nothing, and the cases where a folder already
// holds something.
#include "bwps/accounts.h"
#include "bwps/files.h"
#include "bwps/records/general.h"
#include "bwps/records/tenders.h"
#include "tests/extensions/company/fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/ordinals.h"
#include "bwps/records.h"
#include "bwps/reports.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "bwps/versions.h"
#include "fx.h"
#include "tests/support/catalogue_table.h"

namespace fs = std::filesystem;

namespace companytest {
namespace {

// Each test of this fixture starts a session with no current data folder, so any data folder the
// session holds afterwards comes from the company the test created or opened.
class CreateCompanyTest : public CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        Start("");
    }
};

TEST_F(CreateCompanyTest, NewCompanyHasEveryDataFileAndOpensAsCurrent)
{
    const std::string folder = Folder("new/store");  // parents are made too
    // The transcript is printed only when creation fails, so that the library's own messages show
    // why it failed.
    ASSERT_TRUE(Create("New Store", folder)) << Transcript();

    // Every file of kinds 1 and 2 of the documented catalogue, with its
    // record length.
    int created = 0;
    // Only catalogue rows of the two per-company kinds are checked. Rows of any other kind are
    // skipped and not counted.
    for (const bwpstest::CatalogueRow& row : bwpstest::kCatalogueRows) {
        if (row.kind != FOLDER_DATA && row.kind != FOLDER_SHARED)
            continue;
        const std::string path = folder + "/" + row.name;
        ASSERT_TRUE(fs::exists(path)) << path;
        // StoredRecordLength gives -1 for a file it cannot stat, so an unreadable file fails here
        // with -1 against the catalogue's length.
        EXPECT_EQ(StoredRecordLength(path), row.length) << path;
        ++created;
    }
    // This count is the number of catalogue rows of the two kinds, so adding such a row to the
    // catalogue or removing one changes it.
    EXPECT_EQ(created, 55);
    EXPECT_EQ(DetectDataSetVersion(folder.c_str()), DATASET_CURRENT);

    // The new company is the session's data folder.
    EXPECT_EQ(std::string(Session().DataPath), folder);
    // rfind with a start of 0 tests for a prefix: the result is 0 only when the files path begins
    // with the company folder, and npos otherwise.
    EXPECT_EQ(std::string(GetFilesPath()).rfind(folder, 0), 0u);
    // Created without the screen, it is not in the company list.
    EXPECT_TRUE(ListRecords().empty());
}

// The defaults of a new company's interface record, byte for byte: every
// listed value at its stored offset, every other byte after the key zero.
TEST(InterfaceDefaults, EveryByteIsAtItsStoredOffset)
{
    struct Value {
        int offset;
        int width;  // 1 a byte, 2 a 16-bit word
        int value;
    };
    const Value kValues[] = {
        {21, 2, 1},    {27, 2, 1},    {31, 2, 1},    {35, 2, 1},    {47, 2, 1},
        {55, 2, 1},    {63, 2, 1},    {69, 2, 1},    {39, 2, 30},   {71, 2, 0x59},
        {73, 2, 0x59}, {75, 2, 0x59}, {77, 2, 0x59}, {79, 2, 0x59}, {441, 1, 'N'},
        {443, 1, 'N'}, {444, 1, 'Y'}, {445, 1, 1},   {446, 1, 'N'}, {447, 1, 'N'},
        {449, 1, 'N'}, {450, 1, 'N'}, {451, 1, 'N'}, {452, 1, 'N'}, {453, 1, 'N'},
    };
    unsigned char record[477];
    // Filling with 0xEE first means that a byte the initialiser never writes keeps 0xEE and fails
    // the final zero check. The test therefore proves that every byte is written.
    std::memset(record, 0xEE, sizeof record);
    InitSysInterfaceRecord(record);
    // The 16-byte key includes its trailing NUL, so the key is compared with the explicit-length
    // constructor and not as a C string.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 16),
              std::string("0sysinterface  \0", 16));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record) + 85, 11),
              std::string("CASH      \0", 11));
    // A byte is marked when the key, the 11-byte text at 85 or a table entry covers it. Every byte
    // left unmarked must be zero.
    std::vector<bool> listed(sizeof record, false);
    for (int i = 0; i < 16; ++i)
        listed[i] = true;
    for (int i = 85; i < 96; ++i)
        listed[i] = true;
    for (const Value& v : kValues) {
        // Words are little-endian: the low byte is at the offset and the high byte at the next
        // one. Bytes 30 and 0 at offset 39 give 30.
        int stored = record[v.offset];
        if (v.width == 2)
            stored |= record[v.offset + 1] << 8;
        EXPECT_EQ(stored, v.value) << "offset " << v.offset;
        for (int i = 0; i < v.width; ++i)
            listed[v.offset + i] = true;
    }
    for (size_t i = 0; i < sizeof record; ++i)
        if (!listed[i]) {
            EXPECT_EQ(record[i], 0) << "offset " << i;
        }
}

TEST_F(CreateCompanyTest, SettingsRecordsAreSeeded)
{
    const std::string folder = Folder("store");
    ASSERT_TRUE(Create("Store", folder));

    // Each buffer is exactly the record length passed to BtrGet. ReadSetting returns BtrGet's
    // status, which is 0 when the key is found.
    char company[818];
    ASSERT_EQ(ReadSetting(folder, "0Company       ", company, sizeof company), 0);
    // The two 31-byte fields at 16 and 180 each hold 30 spaces followed by a NUL.
    EXPECT_EQ(std::string(company + 16, 31), std::string(30, ' ') + '\0');
    EXPECT_EQ(std::string(company + 180, 31), std::string(30, ' ') + '\0');
    EXPECT_EQ(company[300], 0);

    char passwords[167];
    ASSERT_EQ(ReadSetting(folder, "0Passwords     ", passwords, sizeof passwords), 0);
    EXPECT_EQ(passwords[16], 'L');

    TagSysInterface iface{};
    ASSERT_EQ(ReadSetting(folder, "0sysinterface  ", &iface, sizeof iface), 0);
    EXPECT_EQ(static_cast<int>(iface.Interfaced), 0);
    EXPECT_EQ(iface.PasswordsInForce, 'N');
    EXPECT_EQ(iface.ProductActivity, 'Y');
    EXPECT_EQ(iface.InterfacedChar, 'N');
    EXPECT_EQ(static_cast<int>(iface.VerifyBeforeCopy), 0x59);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&iface) + 85, 10), "CASH      ");
    // Copying with memcpy reads the 16-bit word at byte 39 without depending on its alignment. It
    // must agree with the table entry {39, 2, 30} of InterfaceDefaults.
    int16_t word = 0;
    std::memcpy(&word, reinterpret_cast<char*>(&iface) + 39, 2);
    EXPECT_EQ(word, 30);

    char defaults[1479];
    ASSERT_EQ(ReadSetting(folder, "0Defaults      ", defaults, sizeof defaults), 0);
    // The expected value has a NUL in its middle, so it is built with an explicit length of 5.
    EXPECT_EQ(std::string(defaults + 133, 5), std::string("NOY\0R", 5));
    EXPECT_EQ(std::string(defaults + 811 + 67, 3), std::string("EA\0", 3))
        << "the product image holds the product defaults";
    EXPECT_EQ(defaults[811 + 268], 3);

    char last[60];
    ASSERT_EQ(ReadSetting(folder, "0lastnumbers   ", last, sizeof last), 0);
    int32_t value = 0;
    std::memcpy(&value, last + 28, 4);
    EXPECT_EQ(value, 1);

    char year[20];
    ASSERT_EQ(ReadSetting(folder, "0currentyear   ", year, sizeof year), 0);
    std::memcpy(&word, year + 16, 2);
    // Integer division by 10000 drops the last four decimal digits of FxToday's value, and the
    // stored word must equal what is left.
    EXPECT_EQ(word, FxToday() / 10000);

    char lookUps[76];
    ASSERT_EQ(ReadSetting(folder, "0LookUps       ", lookUps, sizeof lookUps), 0);
    EXPECT_EQ(std::string(lookUps + 16, 16), std::string(16, 'C'));
    EXPECT_EQ(std::string(lookUps + 36, 13), std::string(13, 'N'));

    TagFilesVersion stamp{};
    // The version stamp is read from the general settings file of the new company.
    const std::string general = folder + "/" + GetDataFileName(bwps::No(bwps::FileNo::General));
    ASSERT_EQ(ReadFileVersionStamp(&stamp, general.c_str()), 0);
    EXPECT_EQ(stamp.Major, 14);
    EXPECT_EQ(stamp.Minor, 0);
}

TEST_F(CreateCompanyTest, DefaultTendersAreSeeded)
{
    const std::string folder = Folder("store");
    ASSERT_TRUE(Create("Store", folder));
    uint16_t handle = 0;
    ASSERT_EQ(BtrOpenFile(&handle,
                          (folder + "/" + GetDataFileName(bwps::No(bwps::FileNo::Tenders))).c_str(),
                          0, 0),
              0);
    struct Row {
        const char* code;
        const char* account;
        char kind;
    };
    // The rows are in ascending code order because B_GET_FIRST and B_GET_NEXT walk the file in the
    // order of its key. A different seed order in the file would still be read in this order.
    const Row expected[] = {{"AMEX      ", "11025     ", 'O'},
                            {"CASH      ", "11021     ", 'C'},
                            {"CHECK     ", "11021     ", 'K'},
                            {"M/C       ", "11023     ", 'O'},
                            {"VISA      ", "11024     ", 'O'}};
    char key[64] = {};
    TagTender record;
    // Each pass checks the status of the record read before it and then reads the next one. After
    // the fifth row the status must be end of file, which proves there are exactly five tenders.
    int status = BtrGet(B_GET_FIRST, handle, key, &record, sizeof record);
    for (const Row& row : expected) {
        ASSERT_EQ(status, 0) << row.code;
        EXPECT_EQ(std::string(record.Code, 10), row.code);
        EXPECT_EQ(std::string(record.Account, 10), row.account) << row.code;
        EXPECT_EQ(record.Type, row.kind) << row.code;
        EXPECT_EQ(record.Processing, 'N');
        status = BtrGet(B_GET_NEXT, handle, key, &record, sizeof record);
    }
    EXPECT_EQ(status, B_END_OF_FILE);
    BtrCloseFile(handle);
}

// Every account a new company's settings name, its tenders' accounts and
// the built-in interface accounts, is a detail account of its own chart
// whose parents are there too: the first customer, tender or sale of a new
// store finds its account.
TEST_F(CreateCompanyTest, EveryAccountTheNewCompanyNamesIsInItsChart)
{
    const std::string folder = Folder("store");
    ASSERT_TRUE(Create("Store", folder));
    std::vector<std::string> named;
    // Rows 1 to 18 of the built-in interface accounts are gathered, and all-blank ones are
    // skipped.
    for (int row = 1; row <= 18; ++row) {
        const std::string account = DefaultInterfaceAccount(row);
        if (account.find_first_not_of(' ') != std::string::npos)
            named.push_back(account);
    }
    uint16_t tenders = 0;
    ASSERT_EQ(BtrOpenFile(&tenders,
                          (folder + "/" + GetDataFileName(bwps::No(bwps::FileNo::Tenders))).c_str(),
                          0, 0),
              0);
    char key[64] = {};
    TagTender tender;
    for (int s = BtrGet(B_GET_FIRST, tenders, key, &tender, sizeof tender); s == 0;
         s = BtrGet(B_GET_NEXT, tenders, key, &tender, sizeof tender))
        named.emplace_back(tender.Account, 10);
    BtrCloseFile(tenders);
    // At most 18 interface accounts can be gathered, so a size above 18 proves that at least one
    // tender account was read.
    ASSERT_GT(named.size(), 18u);

    uint16_t chart = 0;
    ASSERT_EQ(BtrOpenFile(
                  &chart,
                  (folder + "/" + GetDataFileName(bwps::No(bwps::FileNo::Accounts))).c_str(), 0, 0),
              0);
    for (const std::string& account : named) {
        TagAccount found{};
        EXPECT_EQ(ValidateAccountNo(chart, account.c_str(), &found), 1) << account;
        EXPECT_EQ(found.Kind, 'D') << account;
        // Each lookup overwrites found, so parent.assign reads the parent of the account just
        // found. The walk climbs until a blank parent, and each ancestor must be a 'G' account.
        for (std::string parent(found.Parent, 10);
             parent.find_first_not_of(' ') != std::string::npos; parent.assign(found.Parent, 10)) {
            ASSERT_EQ(ValidateAccountNo(chart, parent.c_str(), &found), 1)
                << account << " " << parent;
            EXPECT_EQ(found.Kind, 'G') << parent;
        }
    }
    BtrCloseFile(chart);
}

TEST_F(CreateCompanyTest, SeedDataFilesComeFromTheBaseFolder)
{
    const std::string folder = Folder("store");
    ASSERT_TRUE(Create("Store", folder));
    // File numbers whose file is absent from the base folder are skipped, so only seed files the
    // build ships are compared.
    for (int file : {1, 7, 28, 27, 71, 16}) {
        const std::string name = GetDataFileName(file);
        if (!fs::exists(base() + "/" + name))
            continue;
        EXPECT_EQ(fs::file_size(folder + "/" + name), fs::file_size(base() + "/" + name)) << name;
    }
}

// A folder that already holds data files is not emptied unless the user
// says so: No keeps every record, Yes makes the files new.
TEST_F(CreateCompanyTest, ExistingDataFilesAreReplacedOnlyWhenConfirmed)
{
    const std::string folder = Folder("store");
    ASSERT_TRUE(Create("Store", folder));
    const std::string tenders = folder + "/" + GetDataFileName(bwps::No(bwps::FileNo::Tenders));

    // The lambda returns -1 when the file cannot be opened, so a missing file is told apart from
    // an empty one.
    auto tenderCount = [&]() {
        uint16_t handle = 0;
        if (BtrOpenFile(&handle, tenders.c_str(), 0, 0) != 0)
            return -1;
        const int count = BtrGetRecordCount(handle);
        BtrCloseFile(handle);
        return count;
    };
    // A record the user added after the creation.
    uint16_t handle = 0;
    ASSERT_EQ(BtrOpenFile(&handle, tenders.c_str(), 0, 0), 0);
    // The inserted record has the code GIFT and zeroes in every other byte. With the five seeded
    // tenders the file then holds 6 records.
    char record[97] = {};
    std::memcpy(record, "GIFT      ", 10);
    char key[64] = {};
    ASSERT_EQ(BtrWrite(B_INSERT, handle, key, record, sizeof record), 0);
    BtrCloseFile(handle);
    ASSERT_EQ(tenderCount(), 6);

    // Both an empty script and an explicit No must refuse the creation, report the existing files
    // and keep all 6 tenders.
    for (const char* answer : {"", "answer No\n"}) {
        Script(answer);
        FxTranscriptClear();
        EXPECT_FALSE(Create("Store", folder));
        EXPECT_TRUE(Saw("already holds company data files"));
        EXPECT_EQ(tenderCount(), 6) << "answer: " << answer;
    }

    Script("answer Yes\n");
    EXPECT_TRUE(Create("Store", folder));
    // After Yes the file is made new, so only the 5 seeded tenders remain and GIFT is gone.
    EXPECT_EQ(tenderCount(), 5);
}

// A company interfaced with an accounting company takes that company's
// settings, and its tenders take the interface's first default account.
TEST_F(CreateCompanyTest, InterfacedCompanyTakesTheAccountingSettings)
{
    const std::string acc = Folder("accounting");
    fs::create_directories(acc);
    char spec[16] = {};
    ASSERT_EQ(CreateSessionDataFile(bwps::No(bwps::FileNo::AccountingGeneral), 0, acc.c_str(),
                                    nullptr, spec),
              0);
    const std::string accGeneral =
        acc + "/" + GetAccountingDataFileName(bwps::No(bwps::FileNo::AccountingGeneral));
    ASSERT_TRUE(fs::exists(accGeneral)) << accGeneral;
    uint16_t handle = 0;
    ASSERT_EQ(BtrOpenFile(&handle, accGeneral.c_str(), 0, 0), 0);
    // The lambda clears the 16-byte key area, copies the key text into it and inserts the record
    // of the given length into the accounting general file.
    auto put = [&](const char* key, char* record, int length) {
        std::memset(record, 0, 16);
        std::memcpy(record, key, std::strlen(key));
        char k[64] = {};
        EXPECT_EQ(BtrWrite(B_INSERT, handle, k, record, length), 0) << key;
    };
    char company[818] = {}, lookUps[76] = {}, defaults[2274] = {}, iface[204] = {};
    std::memcpy(company + 16, "Ledger House", 12);
    std::memset(lookUps + 16, 'N', 16);
    // Bytes 16 to 810 are set to 'A' and bytes 1606 to 2273 to 'P'. The second range is 668 bytes
    // long, the same as 1479 - 811, which is the span the new company's defaults record must
    // receive at 811.
    std::memset(defaults + 16, 'A', 810 - 16 + 1);
    std::memset(defaults + 1606, 'P', 2273 - 1606 + 1);
    std::memcpy(iface + offsetof(TagInterfaceRecord, Accounts), "10100     ", 10);
    put("0Company       ", company, sizeof company);
    put("0LookUps       ", lookUps, sizeof lookUps);
    put("0Defaults      ", defaults, sizeof defaults);
    put("0Interface     ", iface, sizeof iface);
    BtrCloseFile(handle);

    TagSysInterface record{};
    InitSysInterfaceRecord(&record);
    record.Interfaced = 1;
    std::memcpy(record.AccountingFolder, acc.c_str(), acc.size());
    const std::string folder = Folder("linked");
    // The result starts at -5, so reading 0 afterwards proves the call wrote it.
    int result = -5;
    ASSERT_EQ(CreateCompanyInFolder(0, "Linked", folder.c_str(), &record, &result), 0)
        << Transcript();
    EXPECT_EQ(result, 0);

    // One buffer sized for the largest record, 1479 bytes, is reused for each read, with each
    // read's length given separately.
    char read[1479] = {};
    ASSERT_EQ(ReadSetting(folder, "0Company       ", read, 818), 0);
    EXPECT_EQ(std::string(read + 16, 12), "Ledger House");
    ASSERT_EQ(ReadSetting(folder, "0LookUps       ", read, 76), 0);
    EXPECT_EQ(std::string(read + 16, 16), std::string(16, 'N'));
    ASSERT_EQ(ReadSetting(folder, "0Defaults      ", read, 1479), 0);
    EXPECT_EQ(std::string(read + 16, 795), std::string(795, 'A'));
    EXPECT_EQ(std::string(read + 811, 668), std::string(668, 'P'));

    ASSERT_EQ(BtrOpenFile(&handle,
                          (folder + "/" + GetDataFileName(bwps::No(bwps::FileNo::Tenders))).c_str(),
                          0, 0),
              0);
    char key[64] = {};
    char tender[97];
    int count = 0;
    // The count grows in the loop's step, so it counts each record read with status 0. Each
    // tender's account, bytes 44 to 53, must be the interface's first account.
    for (int st = BtrGet(B_GET_FIRST, handle, key, tender, sizeof tender); st == 0;
         st = BtrGet(B_GET_NEXT, handle, key, tender, sizeof tender), ++count)
        EXPECT_EQ(std::string(tender + 44, 10), "10100     ") << std::string(tender, 10);
    EXPECT_EQ(count, 5);
    BtrCloseFile(handle);
}

// A failure while seeding another company than the session's names that
// company's file and the operation that failed.
TEST_F(CreateCompanyTest, SeedingFailureNamesTheFileOfTheNewCompany)
{
    // Creating "store" makes it the session's folder. "bare" exists but holds no data files, so
    // seeding it must fail, and the message must name bare's file and not the session's.
    ASSERT_TRUE(Create("Store", Folder("store")));
    fs::create_directories(Folder("bare"));
    FxTranscriptClear();
    EXPECT_EQ(SeedCompanySettingsRecords(Folder("bare").c_str(), nullptr), B_FILE_NOT_FOUND);
    EXPECT_TRUE(Saw(Folder("bare") + "/BPOSGNRL.DB")) << Transcript();
    EXPECT_FALSE(Saw(Folder("store") + "/BPOSGNRL.DB")) << Transcript();

    FxTranscriptClear();
    EXPECT_EQ(SeedTenders(Folder("bare").c_str(), 0), B_FILE_NOT_FOUND);
    EXPECT_TRUE(Saw(Folder("bare") + "/BPOSTEND.DB")) << Transcript();
}

TEST_F(CreateCompanyTest, FolderThatCannotBeMadeIsReported)
{
    const std::string file = Folder("plain-file");
    // The temporary stream writes and closes at the end of the statement, leaving a plain file
    // where the folder's parent would have to be.
    std::ofstream(file) << "x";
    FxTranscriptClear();
    EXPECT_FALSE(Create("Store", file + "/store"));
    EXPECT_TRUE(Saw("The data folder could not be created."));
}

// ---- the "RSFileCreate" screen from the company list ----

class CreateScreenTest : public CreateCompanyTest {
protected:
    // Only the screen's own output stays in the transcript, because it is cleared after the
    // company list is opened. The name and folder the screen fills in are copied out of the
    // 32-byte and 160-byte buffers.
    int RunScreen(const std::string& script, std::string* name = nullptr,
                  std::string* folder = nullptr, int newUser = 0)
    {
        Script(script);
        uint16_t handle = 0;
        int created = 0;
        EXPECT_EQ(OpenCompanyList(&handle, base().c_str(), 0, &created), 0);
        char n[32] = {}, f[160] = {};
        FxTranscriptClear();
        const int result = CreateCompanyFiles(handle, newUser, n, f);
        BtrCloseFile(handle);
        if (name)
            *name = n;
        if (folder)
            *folder = f;
        return result;
    }
};

TEST_F(CreateScreenTest, CreatesAndListsTheCompany)
{
    std::string name, folder;
    const int result =
        RunScreen("field 1 Shop\nfield 2 " + Folder("shop") + "\nkey F10\n", &name, &folder);
    EXPECT_EQ(result, 0) << Transcript();
    EXPECT_EQ(name, "Shop");
    EXPECT_EQ(folder, Folder("shop"));
    const auto records = ListRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_STREQ(records[0].CompanyId, "Shop");
    EXPECT_EQ(records[0].Status, 'D');
    EXPECT_EQ(std::string(Session().DataPath), Folder("shop"));
}

// A company folder is never inside the program folder: the default is
// POSFILES in the home folder.
TEST_F(CreateScreenTest, DefaultFolderIsPosfilesInTheHomeFolder)
{
    const char* oldHome = std::getenv("HOME");
    const std::string keep = oldHome != nullptr ? oldHome : "";
    setenv("HOME", Folder("home").c_str(), 1);
    std::string folder;
    // Even when cancelled with Esc, the screen leaves its default folder in the folder buffer,
    // with newUser at 1 and at 0 alike.
    EXPECT_EQ(RunScreen("key Esc\n", nullptr, &folder, 1), ExitCancelled);
    EXPECT_EQ(folder, Folder("home") + "/POSFILES");
    EXPECT_EQ(RunScreen("key Esc\n", nullptr, &folder, 0), ExitCancelled);
    EXPECT_EQ(folder, Folder("home") + "/POSFILES");
    EXPECT_TRUE(ListRecords().empty());

    // "~" stands for the home folder; the company's folder is stored whole.
    EXPECT_EQ(RunScreen("field 1 Home\nfield 2 ~/shop\nkey F10\n", nullptr, &folder), 0)
        << Transcript();
    EXPECT_EQ(folder, Folder("home") + "/shop");
    ASSERT_EQ(ListRecords().size(), 1u);
    EXPECT_EQ(std::string(ListRecords()[0].Folder), Folder("home") + "/shop");
    if (oldHome != nullptr)
        setenv("HOME", keep.c_str(), 1);
    else
        unsetenv("HOME");
}

// Typed folders go through CheckFolderText: "." and ".." are resolved and
// the absolute folder is stored; a relative folder, an empty field and the
// program folder (or inside it) are refused with their messages and nothing
// is created. A control character never reaches the check from the screen
// (the field takes none); the check itself refuses one.
TEST_F(CreateScreenTest, TypedFoldersAreCheckedAndStoredAbsolute)
{
    std::string folder;
    // "x/../dots/./" resolves to the dots folder: ".." cancels x and "." is dropped, and that
    // absolute folder is what gets stored.
    EXPECT_EQ(RunScreen("field 1 Dots\nfield 2 " + Folder("x") + "/../dots/./\nkey F10\n", nullptr,
                        &folder),
              0)
        << Transcript();
    EXPECT_EQ(folder, Folder("dots"));
    ASSERT_EQ(ListRecords().size(), 1u);
    EXPECT_EQ(std::string(ListRecords()[0].Folder), Folder("dots"));

    struct Case {
        std::string typed;
        const char* message;
    };
    const Case cases[] = {
        {"relative/shop", "The folder name is not valid."},
        {"/", "The folder name is not valid."},
        {program() + "/POSFILES", "cannot be the program folder or a folder inside it."},
        {"   ", "Enter the folder of the company's data files."},
    };
    // Each refused case ends with Esc, so the screen reports a cancel, and the list keeps only the
    // one earlier company.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(RunScreen("field 1 Other\nfield 2 " + c.typed + "\nkey F10\nkey Esc\n"),
                  ExitCancelled);
        EXPECT_TRUE(Saw(c.message)) << Transcript();
        EXPECT_EQ(ListRecords().size(), 1u);
    }
    // A relative folder would have been made under the working directory, so its absence shows
    // that nothing was created.
    EXPECT_FALSE(fs::exists("relative"));
    EXPECT_FALSE(fs::exists(program() + "/POSFILES"));

    char tab[FOLDER_BUFFER_SIZE] = "/a/tab\tname";
    EXPECT_EQ(CheckFolderText(tab), 0);
    // "/a/./b/../c/" becomes "/a/c": "." is dropped, "b/.." cancels out and the trailing slash is
    // removed.
    char text[FOLDER_BUFFER_SIZE] = "/a/./b/../c/";
    EXPECT_EQ(CheckFolderText(text), 1);
    EXPECT_STREQ(text, "/a/c");
    // The field holds 143 characters; a longer folder text is refused.
    char out[FOLDER_BUFFER_SIZE];
    // The text is a slash followed by COMPANY_FOLDER_MAX - 1 letters, COMPANY_FOLDER_MAX
    // characters in all. One more letter is too long, while an extra "/./" still passes because it
    // resolves away.
    const std::string longest = "/" + std::string(COMPANY_FOLDER_MAX - 1, 'a');
    EXPECT_EQ(CheckFolderTextProblem(longest.c_str(), out, sizeof out), FOLDER_TEXT_OK);
    EXPECT_EQ(CheckFolderTextProblem((longest + "a").c_str(), out, sizeof out),
              FOLDER_TEXT_TOO_LONG);
    EXPECT_EQ(CheckFolderTextProblem((longest + "/./").c_str(), out, sizeof out), FOLDER_TEXT_OK);
    // Ordinal 374 of the exported table must be this very function.
    EXPECT_EQ(BWPSOrdinal(374), reinterpret_cast<void*>(&CheckFolderText));
}

// A creation that stops on a failure leaves the screen with its status, so
// that the caller and the clean-up see it (not a cancel).
TEST_F(CreateScreenTest, StoppedCreationAnswersItsStatus)
{
    uint16_t handle = 0;
    int created = 0;
    // The company list is opened and closed first so that it exists. Removing the key definitions
    // file from the base folder then makes the screen's creation stop with B_FILE_NOT_FOUND.
    ASSERT_EQ(OpenCompanyList(&handle, base().c_str(), 0, &created), 0);
    BtrCloseFile(handle);
    fs::remove(base() + "/" +
               GetDataFileName(bwps::No(bwps::FileNo::KeyDefinitions)));  // the key definitions
    const int result = RunScreen("field 1 Shop\nfield 2 " + Folder("shop") + "\nkey F10\n");
    EXPECT_EQ(result, B_FILE_NOT_FOUND) << Transcript();
    EXPECT_TRUE(ListRecords().empty());
}

TEST_F(CreateScreenTest, RefusesTheProgramFolderAndAKnownName)
{
    CreateListed("Shop", Folder("shop"));
    // The script ends with Esc, so that after the refusal the screen is left and reports a cancel.
    EXPECT_EQ(RunScreen("field 1 Other\nfield 2 " + program() + "\nkey F10\nkey Esc\n"),
              ExitCancelled);
    EXPECT_TRUE(Saw("The data folder cannot be the program folder")) << Transcript();

    EXPECT_EQ(RunScreen("field 1 Shop\nfield 2 " + Folder("other") + "\nkey F10\nkey Esc\n"),
              ExitCancelled);
    EXPECT_TRUE(Saw("Company name already exist.")) << Transcript();
    // The known name is refused before any folder is made for it.
    EXPECT_FALSE(fs::exists(Folder("other")));
}

// A folder with a current company: Yes lists it and opens it; No leaves
// the list and the session's data folder as they were.
TEST_F(CreateScreenTest, FolderWithACompanyIsListedOnlyWhenConfirmed)
{
    ASSERT_TRUE(Create("Old", Folder("old")));
    // The last company created is the session's, so the later checks can tell whether opening
    // "old" moved the session.
    ASSERT_TRUE(Create("Current", Folder("current")));
    ASSERT_EQ(std::string(Session().DataPath), Folder("current"));

    EXPECT_EQ(RunScreen("field 1 Old\nfield 2 " + Folder("old") + "\nkey F10\nanswer No\n"),
              ExitCancelled);
    EXPECT_TRUE(Saw("This folder already holds company data.")) << Transcript();
    EXPECT_EQ(std::string(Session().DataPath), Folder("current"));
    EXPECT_TRUE(ListRecords().empty());

    EXPECT_EQ(RunScreen("field 1 Old\nfield 2 " + Folder("old") + "\nkey F10\nanswer Yes\n"), 0);
    EXPECT_EQ(std::string(Session().DataPath), Folder("old"));
    ASSERT_EQ(ListRecords().size(), 1u);
    EXPECT_STREQ(ListRecords()[0].CompanyId, "Old");
}

// A folder typed with accents is the filesystem's (UTF-8) folder: the
// company moved there is offered for adding, and no second folder of the
// typed bytes is made beside it.
TEST_F(CreateScreenTest, AFolderTypedWithAccentsIsTheFolderOnDisk)
{
    const std::string moved = Folder("Moved Place/zoé déplacée");
    ASSERT_TRUE(Create("Zoe", moved)) << Transcript();
    ASSERT_TRUE(Create("Current", Folder("current")));
    EXPECT_EQ(RunScreen("field 1 Zoe\nfield 2 " + moved + "\nkey F10\nanswer Yes\n"), 0)
        << Transcript();
    EXPECT_TRUE(Saw("This folder already holds company data.")) << Transcript();
    EXPECT_EQ(std::string(Session().DataPath), moved);
    ASSERT_EQ(ListRecords().size(), 1u);
    std::vector<std::string> inPlace;
    // Only one entry may exist under "Moved Place", so no second folder spelled with other bytes
    // was made beside the existing one.
    for (const auto& e : fs::directory_iterator(Folder("Moved Place")))
        inPlace.push_back(e.path().filename().string());
    EXPECT_EQ(inPlace, std::vector<std::string>{"zoé déplacée"});
}

}  // namespace
}  // namespace companytest
