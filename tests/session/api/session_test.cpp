// Library load, the session block, the session's paths, company
// information, the interface flag and the company-id list.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/messages.h"
#include "bwps/records.h"
#include "bwps/records/masters.h"
#include "bwps/records/products.h"
#include "bwps/screen_utils.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "bwps/stations.h"
#include "bwps/versions.h"
#include "fx.h"
#include "recman.h"
#include "recman_testing.h"
#include "session/testing.h"
#include "tests/session/api/fixture.h"
#include "tests/support/privileges.h"

namespace fs = std::filesystem;
using sessiontest::SessionTest;

// Lookup dialogs of this test program: they take the place of the
// library's own (the picks copy fields of whatever record the dialog gives).
namespace {
// Value that both lookup dialogs below return. The picks take only its low byte as their result,
// so 0x100 counts as 0 and 0x101 as 1.
int g_lookupResult = 0;
// Last path handed to the screen-library loader, or an empty string when the loader got null. The
// start-stop tests compare it with the program folder.
std::string g_screenLibrary;
}  // namespace

// The framework's loader of the screen resource library, seen from here.
extern "C" __attribute__((visibility("default"))) int FxLoadScreenLibrary(const char* path)
{
    // A null path is kept as empty rather than copied, because std::string cannot be built from a
    // null pointer.
    g_screenLibrary = path != nullptr ? path : "";
    return 0;
}

// Customer lookup dialog. It fills the record it is given with fixed texts and returns
// g_lookupResult. BWPSLookupCustomer then copies the record's fields into the caller's buffer. The
// trailing integer parameters are not used.
extern "C" __attribute__((visibility("default"))) int FlyCustomers(const char*, int, uint16_t,
                                                                   void* record, int, int, int, int,
                                                                   int, int)
{
    // The record pointer is taken as a CustomerRecord, the layout the customer pick reads back.
    auto* r = static_cast<CustomerRecord*>(record);
    std::memcpy(r->Code, "C1234567890", 11);  // 11 characters: only 10 are copied
    std::strcpy(r->Name, "Acme Hardware");
    std::strcpy(r->Zip, "62701");
    std::strcpy(r->Salesperson, "SP1");
    std::strcpy(r->Account, "1200");
    std::strcpy(r->InterfaceCode, "TX1");
    // Six bytes with no terminator, so the pick's own width decides where the text ends. The
    // expected buffer shows "BG123".
    std::memcpy(r->BillingGroup, "BG1234", 6);  // no NUL in the field: cut to 5
    return g_lookupResult;
}

// Product lookup dialog. Like the customer one, it fills a product record and returns
// g_lookupResult for the pick to copy from.
extern "C" __attribute__((visibility("default"))) int FlyProducts(const char*, int, uint16_t,
                                                                  void* record, int, int, int, int,
                                                                  int, int)
{
    auto* r = static_cast<TagProduct*>(record);
    std::strcpy(r->Code, "WIDGET-100");
    std::strcpy(r->Description, "Blue widget");
    std::strcpy(r->AccountCode, "HW");
    std::strcpy(r->AlternateCode, "UPC12345");
    std::strcpy(r->Vendor1, "VEND1");
    // The expected buffer shows "MAI" followed by an untouched byte, so the warehouse field
    // carries three characters.
    std::strcpy(r->Warehouse, "MAIN");  // cut to 3
    return g_lookupResult;
}

namespace {

// Everything is reset first, so the paths come from where the library itself was built rather than
// from any earlier test's BWPSSetExePath. The program folder is compared in canonical form, and
// the base and dictionary folders are subfolders of it.
TEST(LibraryLoad, ProgramFolderIsTheLibrarysOwnFolder)
{
    sessiontest::ResetEverything();
    const SessionBlock* session = GetSessionPaths();
    std::string program = fs::canonical(sessiontest::BuildProgramFolder()).string();
    EXPECT_EQ(std::string(session->ProgramPath), program);
    EXPECT_EQ(std::string(session->BasePath), program + "/RAZAVUR");
    EXPECT_EQ(std::string(session->DictionaryPath), program + "/ROVAZERI");
    EXPECT_EQ(std::string(GetBasePath()), program + "/RAZAVUR");
    EXPECT_NE(GetLibraryModuleHandle(), nullptr);
}

// The session's reset takes every part of the library back to its start,
// the parts that add their own reset (the station screens') with the
// session's own.
TEST(SessionReset, EveryPartsSwitchesGoBackToTheirStart)
{
    // Each case pairs a setter with its getter, so one loop can check that BWPSResetSession clears
    // every switch.
    struct Case {
        const char* name;
        void (*set)(int);
        int (*get)();
    };
    const Case cases[] = {
        {"station colours kept", SetStationColourKeep, GetStationColourKeep},
        {"period heading held off", ReportSetPeriodHeadingOff, ReportGetPeriodHeadingOff},
        {"status windows quiet", SetStatusWindowQuiet, GetStatusWindowQuiet},
    };
    for (const Case& c : cases) {
        // Each switch is set to 1 and must read nonzero before the reset. Otherwise a getter that
        // always answers 0 would pass.
        c.set(1);
        ASSERT_NE(c.get(), 0) << c.name;
        BWPSResetSession();
        EXPECT_EQ(c.get(), 0) << c.name;
    }
}

TEST(SessionPaths, ExeAndFilesPathsSetTheBlockAndTheFolders)
{
    // Starting from the reset state means the block holds only what this test writes.
    sessiontest::ResetEverything();
    SessionBlock* session = GetSessionPaths();
    std::memset(session->BasePath, 'x', sizeof session->BasePath);  // cleared before it is written

    EXPECT_EQ(BWPSSetExePath("/opt/store"), 0);
    EXPECT_STREQ(session->ProgramPath, "/opt/store");
    EXPECT_STREQ(session->BasePath, "/opt/store/RAZAVUR");
    // sizeof the literal is 19, 18 characters plus the NUL. Index 19 is the byte just past the
    // terminator. After the 'x' fill it can only be '\0' if the whole field was cleared, not just
    // terminated.
    EXPECT_EQ(session->BasePath[sizeof "/opt/store/RAZAVUR"], '\0');
    EXPECT_STREQ(session->DictionaryPath, "/opt/store/ROVAZERI");

    // Setting the files path changes DataPath only. The base path stays the one derived from the
    // executable folder.
    EXPECT_EQ(BWPSSetFilesPath("/data/shop1"), 0);
    EXPECT_STREQ(session->DataPath, "/data/shop1");
    EXPECT_STREQ(GetFilesPath(), "/data/shop1");
    EXPECT_STREQ(GetBasePath(), "/opt/store/RAZAVUR");

    // Null folders change nothing.
    EXPECT_EQ(BWPSSetExePath(nullptr), 0);
    // Both setters return 0 for null, and the two checks after show the earlier folders are kept.
    EXPECT_EQ(BWPSSetFilesPath(nullptr), 0);
    EXPECT_STREQ(session->ProgramPath, "/opt/store");
    EXPECT_STREQ(session->DataPath, "/data/shop1");

    // A folder longer than the field is cut inside it.
    std::string deep(300, 'd');
    // A 301-character folder does not fit. ProgramPath is cut to BWPS_PATH_SIZE - 1 characters,
    // and BasePath, built from it, is cut to the same length rather than overflowing.
    BWPSSetExePath(("/" + deep).c_str());
    EXPECT_EQ(std::strlen(session->ProgramPath), size_t{BWPS_PATH_SIZE - 1});
    EXPECT_EQ(std::strlen(session->BasePath), size_t{BWPS_PATH_SIZE - 1});
    // The session is reset again so the cut paths do not reach later tests.
    sessiontest::ResetEverything();
}

TEST(SessionPaths, BasePathIsCopiedWithinTheCallersSize)
{
    sessiontest::ResetEverything();
    BWPSSetExePath("/opt/store");
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    // With size 8 the copy takes 7 characters plus the NUL, giving "/opt/st". Byte 8 keeps its
    // '#', so nothing is written past the given size. The call still returns 1 although the path
    // was cut.
    EXPECT_EQ(BWPSGetBasePath(buffer, 8), 1);
    EXPECT_STREQ(buffer, "/opt/st");
    EXPECT_EQ(buffer[8], '#');
    EXPECT_EQ(BWPSGetBasePath(buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "/opt/store/RAZAVUR");
    // A null buffer is refused with 0.
    EXPECT_EQ(BWPSGetBasePath(nullptr, 10), 0);
    sessiontest::ResetEverything();
}

class SessionStartStop : public SessionTest {};

// A company whose files cannot be written, checked without the super-user's
// rights (permission bits do not bind the super-user, and CI runs the tests
// as the super-user): the files open for reading, a write gives 94, and the
// error report shows and counts it.
TEST_F(SessionStartStop, ReadOnlyCompanyReportsPermissionErrors)
{
    SetPasswordsInForce(false);  // a "0sysinterface  " record to rewrite
    RecmanReset();               // no connection opened for writing is kept
    // The scratch folder is the parent of the company's data folder, and it is prepared for the
    // unprivileged child. The test stops if that preparation fails.
    const std::string scratch = fs::path(data()).parent_path().string();
    ASSERT_TRUE(bwpstest::GiveToUnprivileged(scratch));
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const auto exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    for (const auto& entry : fs::directory_iterator(data()))
        fs::permissions(entry.path(), readOnly);
    // The data folder keeps its execute bits so its files can still be reached. Its read bits let
    // it be listed, and the files themselves get read bits only.
    fs::permissions(data(), readOnly | exec);

    // The child answers the number of the first check that failed.
    const int failed = bwpstest::RunUnprivileged([] {
        uint16_t handle = 0;
        if (BtrOpenFile(&handle, GetDataFilePath(bwps::No(bwps::FileNo::General)), 0, 0) != 0)
            return 1;
        char key[256] = "0sysinterface  ";
        TagSysInterface record{};
        if (BtrGet(B_GET_EQUAL, handle, key, &record, sizeof record) != 0)
            return 2;
        // Both an update and an insert on the read-only file must come back as B_PERMISSION_ERROR,
        // although the file opened and the get succeeded.
        if (BtrWrite(B_UPDATE, handle, key, &record, sizeof record) != B_PERMISSION_ERROR)
            return 3;
        if (BtrWrite(B_INSERT, handle, key, &record, sizeof record) != B_PERMISSION_ERROR)
            return 4;
        BtrCloseFile(handle);
        FxTranscriptClear();
        // The count of reported record-manager errors is taken before the write, so the check
        // after can require exactly one more.
        const int before = RecordManagerErrorsReported(nullptr, nullptr, 0);
        // The write still returns 0 while its failure shows up in the error count, status 94 and
        // the transcript.
        if (WriteSysInterfaceRecord() != 0)
            return 5;
        int status = 0;
        if (RecordManagerErrorsReported(&status, nullptr, 0) != before + 1 || status != 94)
            return 6;
        if (std::string(FxTranscript()).find("Btrieve Error #  94") == std::string::npos)
            return 7;
        return 0;
    });
    // The owner's rights are given back right after the child ends, before the result is checked.
    // The folder and its files are then writable again whichever check failed.
    fs::permissions(data(), fs::perms::owner_all);
    for (const auto& entry : fs::directory_iterator(data()))
        fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(failed, 0) << "check " << failed << " failed in the unprivileged child";
}

TEST_F(SessionStartStop, RecordManagerGetsThePathBlockAndAZeroBlockAtStop)
{
    SessionPathBlock block;
    // BtrGetClientConfig hands back the block the session gave the record manager. Its paths must
    // match the session block and the fixture's folders.
    ASSERT_EQ(BtrGetClientConfig(&block), 0);
    const SessionBlock* session = GetSessionPaths();
    EXPECT_STREQ(block.ProgramPath, session->ProgramPath);
    EXPECT_STREQ(block.BasePath, (program() + "/RAZAVUR").c_str());
    EXPECT_STREQ(block.DictionaryPath, (program() + "/ROVAZERI").c_str());
    EXPECT_STREQ(block.DataPath, data().c_str());
    // The accounting path stays empty while the company is not interfaced.
    EXPECT_STREQ(block.AccountingPath, "");  // not interfaced
    EXPECT_STREQ(block.Unused, "");
    EXPECT_EQ(block.Zero, 0);
    EXPECT_EQ(block.One, 1);

    EXPECT_EQ(BWPSStopSession(), 1);
    SessionPathBlock after;
    // The block is filled with 0x55 before the read. An all-zero result then proves the stop
    // cleared the record manager's block, since a read that wrote nothing would leave the fill.
    std::memset(&after, 0x55, sizeof after);
    BtrGetClientConfig(&after);
    SessionPathBlock zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&after, &zero, sizeof zero), 0);
}

TEST_F(SessionStartStop, InterfacedStoreHandsTheAccountingFolderToTheRecordManager)
{
    TagSysInterface record{};
    std::memcpy(record.Key, "0sysinterface  ", 16);
    record.Interfaced = 1;
    record.InterfacedChar = 'Y';
    // The folder is stored with trailing blanks. Both the interface record read back and the path
    // block must show it without them.
    std::strcpy(record.AccountingFolder, "/books/acme   ");
    // The settings record replaces whatever interface record the fixture's company had, and
    // BWPSIsInterfaced reads from it.
    PutSettingsRecord("0sysinterface  ", &record, sizeof record);

    EXPECT_EQ(BWPSIsInterfaced(), 1);
    EXPECT_STREQ(GetSysInterfaceRecord()->AccountingFolder, "/books/acme");  // trimmed
    SessionPathBlock block;
    FillSessionPathBlock(&block);
    EXPECT_STREQ(block.AccountingPath, "/books/acme");
}

TEST_F(SessionStartStop, InterfaceRecordIsClearedWhenMissing)
{
    // 'Y' is planted in memory so the check after can show a missing record clears the in-memory
    // copy.
    GetSysInterfaceRecord()->PasswordsInForce = 'Y';
    EXPECT_EQ(BWPSIsInterfaced(), 0);
    // With no interface record, the load returns 0 and shows status 4 in the transcript.
    EXPECT_EQ(LoadInterfaceRecord(), 0);  // the record does not exist: status 4, reported
    EXPECT_EQ(GetSysInterfaceRecord()->PasswordsInForce, 0);
    EXPECT_NE(Transcript().find("Btrieve Error #   4"), std::string::npos);

    // Without the general file nothing is reported.
    fs::remove(data() + "/BPOSGNRL.DB");
    // The transcript is cleared so only what the second load writes is searched.
    FxTranscriptClear();
    EXPECT_EQ(LoadInterfaceRecord(), 0);
    EXPECT_EQ(Transcript().find("Btrieve Error"), std::string::npos);
}

TEST_F(SessionStartStop, AccountingPathOfAnotherCompanyOnlyWhenALinkIsSet)
{
    // A second company in its own scratch folder gets a general file and an interface record, to
    // check that another company's accounting path can be read by its folder.
    sessiontest::ScratchFolder other;
    uint8_t spec[FILE_SPEC_SIZE] = {};
    ASSERT_EQ(
        CreateDataFile(bwps::No(bwps::FileNo::General), 0, other.path().c_str(), nullptr, spec), 0);
    uint16_t handle = 0;
    ASSERT_EQ(BtrOpenFile(&handle, (other.path() + "/BPOSGNRL.DB").c_str(), 0, 0), 0);
    TagSysInterface record{};
    std::memcpy(record.Key, "0sysinterface  ", 16);
    record.Interfaced = 1;
    std::strcpy(record.AccountingFolder, "/books/acme");
    char key[256] = "0sysinterface  ";
    ASSERT_EQ(BtrWrite(B_INSERT, handle, key, &record, sizeof record), 0);

    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    // With size 7 the path is cut to six characters plus the NUL, giving "/books". The result is
    // still 1.
    EXPECT_EQ(BWPSGetAccountingPath(other.path().c_str(), buffer, 7), 1);
    EXPECT_STREQ(buffer, "/books");
    EXPECT_EQ(BWPSGetAccountingPath(other.path().c_str(), buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "/books/acme");

    // Once the interface flag is cleared in that company's record, BWPSGetAccountingPath returns 0
    // and leaves an empty string in the buffer.
    record.Interfaced = 0;
    ASSERT_EQ(BtrWrite(B_UPDATE, handle, key, &record, sizeof record), 0);
    BtrCloseFile(handle);
    EXPECT_EQ(BWPSGetAccountingPath(other.path().c_str(), buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

TEST_F(SessionStartStop, ScreenLibraryComesFromTheProgramFolderOrTheLibrarysOwn)
{
    // The fixture's session start loaded the screen library from its program folder.
    EXPECT_EQ(g_screenLibrary, program() + "/DADOVIDA.DLL");
    BWPSStopSession();
    // Restarting with a null exe path makes the loader take the library's own build folder,
    // compared in canonical form.
    EXPECT_EQ(BWPSStartSession(nullptr, data().c_str()), 1);
    EXPECT_EQ(g_screenLibrary,
              fs::canonical(sessiontest::BuildProgramFolder()).string() + "/DADOVIDA.DLL");
}

TEST_F(SessionStartStop, FrameworkKnowsTheApplication)
{
    EXPECT_STREQ(FxGetAppCaption(0), "Bramlow Point of Sale");
    EXPECT_EQ(FxGetProductNumber(), 4);
}

class Picks : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // The two files numbered here are created for every pick test. MissingFileIsReported
        // removes one of them again.
        CreateFiles({10, 20});
    }
    // The buffer as text, with '#' for the bytes the pick left alone and
    // '.' for NULs.
    static std::string Shown(const char* buffer, int size)
    {
        std::string s(buffer, static_cast<size_t>(size));
        for (char& c : s)
            if (c == '\0')
                c = '.';
        return s;
    }
};

TEST_F(Picks, CustomerFieldsGoToTheirPlacesPaddedWithNuls)
{
    char buffer[100];
    std::memset(buffer, '#', sizeof buffer);
    // A lookup result of 0 returns 0 and leaves the first bytes of the buffer untouched.
    g_lookupResult = 0;
    EXPECT_EQ(BWPSLookupCustomer(buffer), 0);
    EXPECT_EQ(Shown(buffer, 8), "########");

    g_lookupResult = 1;
    EXPECT_EQ(BWPSLookupCustomer(buffer), 1);
    // Layout traced from the expected text: code in bytes 0-9, gap at 10, name in 11-50, zip in
    // 52-61, salesperson in 63-67, account in 69-78, interface code in 80-84, billing group in
    // 86-90, and '#' gaps between them. Each field is padded with NULs to its width, and byte 91
    // is untouched.
    EXPECT_EQ(Shown(buffer, 92),
              "C123456789#"
              "Acme Hardware..........................."
              "#62701.....#SP1..#1200......#TX1..#BG123#");
}

TEST_F(Picks, ProductResultIsTheLowByte)
{
    char buffer[80];
    std::memset(buffer, '#', sizeof buffer);
    // The low byte of 0x100 is 0, so the pick returns 0 and writes nothing into the buffer.
    g_lookupResult = 0x100;
    EXPECT_EQ(BWPSLookupProduct(buffer), 0);
    EXPECT_EQ(Shown(buffer, 4), "####");

    g_lookupResult = 0x101;
    EXPECT_EQ(BWPSLookupProduct(buffer), 1);
    // The product fields land at their offsets padded with NULs, with single untouched bytes
    // between them. Code takes 14 bytes, description 30, account code 5, alternate code 8, vendor
    // 10 and warehouse 3.
    EXPECT_EQ(Shown(buffer, 76),
              "WIDGET-100....#Blue widget...................#HW...#UPC12345#VEND1.....#MAI#");
}

TEST_F(Picks, MissingFileIsReported)
{
    // Without the customer file the pick returns 0 even though the dialog would answer 1. The
    // record manager's status 12 is reported.
    fs::remove(data() + "/BPOSCUST.DB");
    g_lookupResult = 1;
    char buffer[100] = {};
    EXPECT_EQ(BWPSLookupCustomer(buffer), 0);
    EXPECT_NE(Transcript().find("Btrieve Error #  12"), std::string::npos);
}

class CompanyInfo : public SessionTest {};

TEST_F(CompanyInfo, TextsAreCutOrBlankPaddedToTheirFields)
{
    // An 818-byte company record that is all zero apart from its 16-byte key, so every text field
    // starts empty.
    uint8_t record[818] = {};
    std::memcpy(record, "0Company       ", 16);
    PutSettingsRecord("0Company       ", record, sizeof record);

    // A 60-character name is longer than both places it goes. It is cut to 40 characters at offset
    // 16 and to 23 at offset 517.
    const std::string longName(60, 'N');
    ASSERT_EQ(BWPSUpdateCompanyInfo(longName.c_str(), "12 Main St", "", "Springfield", "IL", "US",
                                    "62701", "555-0100", "555-0101", "555-0102",
                                    "owner@example.com", "12-3456789", "ST-1", "RES-9"),
              1);

    uint8_t stored[818] = {};
    ASSERT_EQ(ReadGeneralRecord(0, 0, sizeof stored, "0Company       ", stored), 0);
    struct Row {
        int offset;
        int width;
        std::string text;
    };
    // Each row gives a field's offset and its width including the NUL. The stored text is expected
    // in the first width - 1 bytes, blank-padded.
    const Row rows[] = {
        {517, 24, std::string(23, 'N')},
        {16, 41, std::string(40, 'N')},
        {98, 41, "12 Main St"},
        {139, 41, ""},
        {180, 41, "Springfield"},
        {221, 16, "IL"},
        {237, 4, "US"},
        {241, 11, "62701"},
        {252, 15, "555-0100"},
        {268, 15, "555-0101"},
        {284, 15, "555-0102"},
        {300, 41, "owner@example.com"},
        {341, 14, "12-3456789"},
        {393, 14, "ST-1"},
        {424, 14, "RES-9"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.offset);
        // For example, {241, 11, "62701"} expects "62701" and five blanks in bytes 241-250. The
        // byte at 251 must be 0.
        std::string expected = row.text + std::string(row.width - 1 - row.text.size(), ' ');
        EXPECT_EQ(std::string(reinterpret_cast<char*>(stored + row.offset), row.width - 1),
                  expected);
        EXPECT_EQ(stored[row.offset + row.width - 1], 0);
    }
}

TEST_F(CompanyInfo, MissingRecordWritesNothing)
{
    // Without a company record the update returns 0, and the read after still gets status 4, so no
    // record was made.
    EXPECT_EQ(
        BWPSUpdateCompanyInfo("a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n"),
        0);
    uint8_t stored[818];
    EXPECT_EQ(ReadGeneralRecord(0, 0, sizeof stored, "0Company       ", stored), 4);
}

class CompanyIdList : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // The company-id file is removed so each test starts with an empty list.
        fs::remove(base() + "/BPOSCID.DB");
    }

    struct Entry {
        int result;
        std::string id;
        std::string path;
        int32_t date;
        char status;
    };
    // Hand calls the first or next read with buffers prefilled with '#', and date and status set
    // to -1 and '?'. It then puts a NUL at the last byte of each given size so the strings end.
    // Bytes the call left alone show up as '#'.
    Entry Hand(bool first, int idSize = 32, int pathSize = 160)
    {
        Entry e{};
        char id[64];
        char path[200];
        std::memset(id, '#', sizeof id);
        std::memset(path, '#', sizeof path);
        e.date = -1;
        e.status = '?';
        e.result = first
                       ? BWPSGetFirstAppCID(nullptr, id, idSize, path, pathSize, &e.date, &e.status)
                       : BWPSGetNextAppCID(nullptr, id, idSize, path, pathSize, &e.date, &e.status);
        // This is only valid for sizes from 1 up to the local buffers' lengths.
        id[idSize - 1] = '\0';
        path[pathSize - 1] = '\0';
        e.id = id;
        e.path = path;
        return e;
    }
};

TEST_F(CompanyIdList, FirstCompanyIsTheDefaultAndAKnownFolderIsNotAddedTwice)
{
    EXPECT_EQ(BWPSUpdateAppCID("Main Store", "/data/main"), 1);
    EXPECT_EQ(BWPSUpdateAppCID("Second Store", "/data/second"), 1);
    // "/DATA/Main" matches "/data/main" without regard to case. No third entry is made, and the
    // first entry keeps its id "Main Store".
    EXPECT_EQ(BWPSUpdateAppCID("Renamed", "/DATA/Main"), 1);  // the folder compares without case

    Entry a = Hand(true);
    Entry b = Hand(false);
    Entry end = Hand(false);
    ASSERT_EQ(a.result, 1);
    ASSERT_EQ(b.result, 1);
    EXPECT_EQ(end.result, 0);

    EXPECT_EQ(a.id, "Main Store");
    EXPECT_EQ(a.path, "/data/main");
    // The first company added is marked 'D' and dated today. Later ones, as the second entry
    // shows, are marked 'N'.
    EXPECT_EQ(a.status, 'D');
    EXPECT_EQ(a.date, FxToday());
    EXPECT_EQ(b.id, "Second Store");
    EXPECT_EQ(b.status, 'N');

    int count = 0;
    // The file itself holds two records, so the duplicate folder was not written under another
    // key.
    EXPECT_EQ(ReadCompanyIdRecords(GetBasePath(), nullptr, 0, &count), 0);
    EXPECT_EQ(count, 2);
}

TEST_F(CompanyIdList, ListIsEmptyAfterTheLastUntilItIsReadAgain)
{
    // Reading first on an empty list returns 0.
    EXPECT_EQ(Hand(true).result, 0);  // no companies yet
    ASSERT_EQ(BWPSUpdateAppCID("Only", "/data/only"), 1);
    // A next-read before any first-read returns 0 even though a company now exists.
    EXPECT_EQ(Hand(false).result, 0);  // nothing read yet
    EXPECT_EQ(Hand(true).result, 1);
    EXPECT_EQ(Hand(false).result, 0);
    // Past the last entry, next-reads keep returning 0 until a first-read starts the list again.
    EXPECT_EQ(Hand(false).result, 0);
    Entry again = Hand(true);
    EXPECT_EQ(again.result, 1);
    EXPECT_EQ(again.path, "/data/only");
}

TEST_F(CompanyIdList, TextsAreCutToTheRecordAndToTheCallersBuffers)
{
    const std::string id(30, 'I');
    const std::string folder = "/" + std::string(200, 'f');
    ASSERT_EQ(BWPSUpdateAppCID(id.c_str(), folder.c_str()), 1);
    Entry whole = Hand(true);
    // The record keeps 18 characters of the 30-character id and 143 of the 201-character folder.
    EXPECT_EQ(whole.id, std::string(18, 'I'));
    EXPECT_EQ(whole.path, folder.substr(0, 143));

    // With caller sizes 5 and 10, the id comes back as 4 characters and the path as 9, each
    // leaving room for the NUL.
    Entry cut = Hand(true, 5, 10);
    EXPECT_EQ(cut.id, "IIII");
    EXPECT_EQ(cut.path, folder.substr(0, 9));
}

}  // namespace
