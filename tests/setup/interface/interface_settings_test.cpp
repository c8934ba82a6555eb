// The interface settings editors and the link to an accounting company,
// over a throw-away company folder.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "bwps/catalogue.h"
#include "bwps/interface_settings.h"
#include "bwps/records/masters.h"
#include "bwps/records/tenders.h"
#include "bwps/screens.h"
#include "bwps/versions.h"
#include "tests/setup/station_fixture.h"

namespace bwps::test {
namespace {

// Fills every byte with a repeating pattern, so byte 0 is 0xA0, byte 6 is 0xA6 and byte 7 is 0xA0
// again. The key and the fields the editors handle are then set over it. Comparing whole records
// then exposes any save that disturbs a byte no field covers.
TagSysInterface CanonicalRecord()
{
    TagSysInterface r{};
    auto* bytes = reinterpret_cast<uint8_t*>(&r);
    // Bytes no editor knows carry a pattern that must survive every save.
    for (int i = 0; i < GENERAL_SYSINTERFACE_SIZE; ++i)
        bytes[i] = static_cast<uint8_t>(0xA0 + i % 7);
    // The key is zeroed first and only GENERAL_KEY_SIZE - 1 bytes are copied, so its last byte
    // stays zero.
    std::memset(r.Key, 0, sizeof r.Key);
    std::memcpy(r.Key, GENERAL_KEY_SYSINTERFACE, GENERAL_KEY_SIZE - 1);
    r.LookupOrder = 2;
    r.OptionWords[0] = 1;  // 23
    r.OptionWords[1] = 0;  // 25
    r.OptionWords[2] = 1;  // 27
    r.OptionWords[3] = 0;  // 29
    r.SessionOption = 1;
    r.Word35 = 0;
    r.Word37 = 1;
    r.Number39 = 7;
    r.SerialLevel = 3;
    r.Interfaced = 0;
    r.Word53 = 1;
    r.CheckJournalPrinted = 0;
    r.StationPrompt = 1;
    r.VerifyBeforeCopy = 'N';
    r.CustomerHistoryKept = 'Y';
    r.SalespersonTotalsKept = 'N';
    r.TimeClock = 'Y';
    r.Word79 = 'N';
    r.CardAuthorizer = 'Y';
    r.PostingVariant = 1;
    r.DescribeBySale = 'Y';
    // Text fields are zeroed so the pattern does not run on as part of their text. TermsCode and
    // CardProgram are copied without a terminator and rely on this zeroing for it.
    std::memset(r.TenderCode, 0, sizeof r.TenderCode);
    std::memset(r.TermsCode, 0, sizeof r.TermsCode);
    std::memcpy(r.TermsCode, "NET30", 5);
    std::memset(r.DefaultTaxCode, 0, sizeof r.DefaultTaxCode);
    std::memset(r.AccountingFolder, 0, sizeof r.AccountingFolder);
    std::memset(r.CardProgram, 0, sizeof r.CardProgram);
    std::memcpy(r.CardProgram, "/opt/card/verify", 16);
    r.OpeningAmount = 'N';
    r.Byte442 = 1;
    r.PasswordsInForce = 'Y';
    r.ProductActivity = 'N';
    r.SerialLevelByte = 2;
    r.InterfacedChar = 'N';
    r.Flag447 = 'Y';
    r.CardAddressEntry = 'A';
    r.CreditLimitCheck = 'W';
    r.PastDueCheck = 'E';
    r.PasswordRequired = 'N';
    r.OptionSet = 1;
    // With Password zeroed, the record starts with no stored password.
    std::memset(r.Password, 0, sizeof r.Password);
    return r;
}

// Before each test the data folder holds a general file stamped as version 14, empty tax, terms,
// tender and account files, counters 100 to 110, the canonical record, one tender and two tax
// codes.
class InterfaceSettingsTest : public InstallationTest {
protected:
    void SetUp() override
    {
        InstallationTest::SetUp();
        CreateGeneralFile();
        uint8_t spec[FILE_SPEC_SIZE] = {};
        // An ASSERT failing here returns from SetUp, so the test body sees an incomplete folder
        // and its own checks report the failure.
        for (FileNo f : {FileNo::TaxTable, FileNo::Terms, FileNo::Tenders, FileNo::Accounts})
            ASSERT_EQ(CreateDataFile(No(f), 0, Folder(data_).c_str(), nullptr, spec), 0);
        PutStamp(data_, 14);
        TagLastNumbers numbers{};
        std::memcpy(numbers.Key, GENERAL_KEY_LASTNUMBERS, GENERAL_KEY_SIZE - 1);
        // Each counter gets a distinct value, so a test can tell which counter the options screen
        // changed. Counter 3, for example, must still read 103.
        for (int i = 0; i < 11; ++i)
            numbers.Counters[i] = 100 + i;
        PutGeneralRecord(&numbers, sizeof numbers);
        record_ = CanonicalRecord();
        // record_ holds the bytes that tests later expect to find unchanged or changed only in
        // named fields.
        PutGeneralRecord(&record_, sizeof record_);
        // a tender as a new company's base files keep it (blank padded)
        TagTender tender{};
        std::memcpy(tender.Code, "CASH      ", 10);
        // The key is the full 10-byte code with its trailing blanks, as the code is declared.
        EXPECT_EQ(bwpstest::PutRecord(GetDataFilePath(No(FileNo::Tenders)), tender.Code,
                                      sizeof tender.Code, &tender, sizeof tender),
                  0);
        // tax codes as the tax-code editor keeps them
        for (const char* code : {"TX1", "IL"}) {
            // The tax codes are made by scripting the tax-code editor itself, so they are stored
            // in whatever form that editor uses. The check below confirms that both were kept.
            FxScriptLoad(
                (std::string("type ") + code + "\nkey Enter\nfield 2 Tax\nkey F10\nkey Esc\n")
                    .c_str());
            RSEditTaxCode(0);
        }
        ASSERT_EQ(ReadAll<TaxRecord>(GetDataFilePath(No(FileNo::TaxTable))).size(), 2u)
            << FxTranscript();
        FxTranscriptClear();
    }

    // Writes a files-version record with the given major number into the folder's general file, or
    // into the named file when a name is given. The key is copied at its full GENERAL_KEY_SIZE.
    void PutStamp(const fs::path& folder, int major, const char* name = nullptr)
    {
        TagFilesVersion stamp{};
        std::memcpy(stamp.Key, GENERAL_KEY_FILESVERSION, GENERAL_KEY_SIZE);
        stamp.Major = static_cast<uint8_t>(major);
        const fs::path path = folder / (name ? name : "BPOSGNRL.DB");
        EXPECT_EQ(
            bwpstest::PutRecord(path.string(), stamp.Key, GENERAL_KEY_SIZE, &stamp, sizeof stamp),
            0);
    }

    // An accounting company of the current version: its general file with
    // the version stamp, and every other file it must hold.
    fs::path MakeAccountingCompany()
    {
        // The general file is created under its store name and then renamed to the accounting
        // general name before it is stamped. Every id from 1 to 100 whose kind is shared or
        // accounting that is still missing gets a one-byte file.
        const fs::path acct = root_ / "acct";
        fs::create_directories(acct);
        uint8_t spec[FILE_SPEC_SIZE] = {};
        EXPECT_EQ(CreateDataFile(No(FileNo::General), 0, Folder(acct).c_str(), nullptr, spec), 0);
        const std::string general = AccountingFileNameOfId(No(FileNo::AccountingGeneral));
        fs::rename(acct / "BPOSGNRL.DB", acct / general);
        PutStamp(acct, 14, general.c_str());
        for (int file = 1; file <= 100; ++file) {
            const int kind = GetDataFileKind(file);
            if (kind != FOLDER_SHARED && kind != FOLDER_ACCOUNTING)
                continue;
            const fs::path path = acct / AccountingFileNameOfId(file);
            if (!fs::exists(path))
                std::ofstream(path.string()).put('\0');
        }
        return acct;
    }

    // Reads the record straight from the general file by an equal-key get. When asked, it also
    // returns BtrCall218's value, which the older-layout test compares to the old record size.
    TagSysInterface Stored(int* length = nullptr)
    {
        TagSysInterface record{};
        uint16_t handle = 0;
        EXPECT_EQ(BtrOpenFile(&handle, GetDataFilePath(No(FileNo::General)), 0, 0), 0);
        char key[255] = {};
        std::memcpy(key, GENERAL_KEY_SYSINTERFACE, GENERAL_KEY_SIZE);
        EXPECT_EQ(BtrGet(B_GET_EQUAL, handle, key, &record, sizeof record), 0);
        if (length != nullptr)
            *length = BtrCall218(handle);
        BtrCloseFile(handle);
        return record;
    }

    TagLastNumbers StoredNumbers()
    {
        TagLastNumbers record{};
        EXPECT_EQ(ReadGeneralRecord(0, 0, sizeof record, GENERAL_KEY_LASTNUMBERS, &record), 0);
        return record;
    }

    // Compares every byte, padding and pattern bytes included, so a save that reshapes any part of
    // the record fails the check.
    static bool SameBytes(const TagSysInterface& a, const TagSysInterface& b)
    {
        return std::memcmp(&a, &b, sizeof a) == 0;
    }

    int RunOptions(const std::string& script)
    {
        FxScriptLoad(script.c_str());
        // Its result is not checked by these tests; each test inspects what was stored instead.
        return RSEditInterface();
    }

    TagSysInterface record_{};
};

// ---- the link to an accounting company ----

TEST_F(InterfaceSettingsTest, LinkStoresAValidFolderAndUnlinkClearsIt)
{
    const fs::path acct = MakeAccountingCompany();
    const std::string folder = acct.string();
    ASSERT_EQ(BWPSInterfaceWithAcct(folder.c_str()), 1);
    // record_ has a zeroed AccountingFolder, so copying the path without its NUL still leaves the
    // stored text terminated.
    TagSysInterface expected = record_;
    expected.Interfaced = 1;
    std::memcpy(expected.AccountingFolder, folder.data(), folder.size());
    EXPECT_TRUE(SameBytes(Stored(), expected));
    // The session's copy of the record is updated along with the file.
    EXPECT_STREQ(GetSysInterfaceRecord()->AccountingFolder, folder.c_str());

    // An empty folder and a null folder both unlink, and each restores record_ byte for byte, flag
    // and folder included.
    ASSERT_EQ(BWPSInterfaceWithAcct(""), 1);
    EXPECT_TRUE(SameBytes(Stored(), record_));
    EXPECT_EQ(IsInterfacedToAccounting(), 0);
    ASSERT_EQ(BWPSInterfaceWithAcct(nullptr), 1);
    EXPECT_TRUE(SameBytes(Stored(), record_));
}

TEST_F(InterfaceSettingsTest, LinkRefusesFoldersThatHoldNoUsableCompany)
{
    const fs::path empty = root_ / "empty";
    fs::create_directories(empty);
    const fs::path older = root_ / "older";
    fs::create_directories(older);
    // The path is "/" plus 199 characters, 200 in all.
    const std::string longFolder = "/" + std::string(199, 'f');
    struct {
        const char* name;
        std::string folder;
    } cases[] = {
        {"missing folder", (root_ / "nowhere").string()},
        {"folder without accounting files", empty.string()},
        {"folder of another data set", older.string()},
        {"folder longer than the record holds", longFolder},
    };
    // The older folder holds only a store general file of an old version.
    uint8_t spec[FILE_SPEC_SIZE] = {};
    ASSERT_EQ(CreateDataFile(No(FileNo::General), 0, Folder(older).c_str(), nullptr, spec), 0);
    PutStamp(older, 11);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BWPSInterfaceWithAcct(c.folder.c_str()), 0);
        // Each refused folder must leave the stored record exactly as SetUp wrote it.
        EXPECT_TRUE(SameBytes(Stored(), record_));
    }
}

TEST_F(InterfaceSettingsTest, LinkWritesTheOlderLayoutAtItsOwnLength)
{
    PutStamp(data_, 11);  // a data set whose record ends at 452
    // Replace the record by its 452-byte form.
    uint16_t handle = 0;
    ASSERT_EQ(BtrOpenFile(&handle, GetDataFilePath(No(FileNo::General)), 0, 0), 0);
    char key[255] = {};
    std::memcpy(key, GENERAL_KEY_SYSINTERFACE, GENERAL_KEY_SIZE);
    TagSysInterface scratch{};
    ASSERT_EQ(BtrGet(B_GET_EQUAL, handle, key, &scratch, sizeof scratch), 0);
    // The record is deleted and reinserted because its length changes. It goes back under the same
    // key at GENERAL_SYSINTERFACE_OLD_SIZE bytes.
    ASSERT_EQ(BtrWrite(B_DELETE, handle, nullptr, &scratch, 0), 0);
    ASSERT_EQ(BtrWrite(B_INSERT, handle, key, &record_, GENERAL_SYSINTERFACE_OLD_SIZE), 0);
    BtrCloseFile(handle);

    const fs::path acct = MakeAccountingCompany();
    ASSERT_EQ(BWPSInterfaceWithAcct(acct.string().c_str()), 1);
    int length = 0;
    const TagSysInterface stored = Stored(&length);
    EXPECT_EQ(length, GENERAL_SYSINTERFACE_OLD_SIZE);
    EXPECT_EQ(+stored.Interfaced, 1);
    // Only the bytes before Interfaced are compared, since the link changes Interfaced and the
    // folder.
    EXPECT_EQ(std::memcmp(&stored, &record_, offsetof(TagSysInterface, Interfaced)), 0);
}

TEST_F(InterfaceSettingsTest, LinkWithoutVersionOrGeneralFileFails)
{
    // No version stamp and no version record: nothing is written.
    uint16_t handle = 0;
    ASSERT_EQ(BtrOpenFile(&handle, GetDataFilePath(No(FileNo::General)), 0, 0), 0);
    char key[255] = {};
    std::memcpy(key, GENERAL_KEY_FILESVERSION, GENERAL_KEY_SIZE);
    TagFilesVersion stamp{};
    ASSERT_EQ(BtrGet(B_GET_EQUAL, handle, key, &stamp, sizeof stamp), 0);
    ASSERT_EQ(BtrWrite(B_DELETE, handle, nullptr, &stamp, 0), 0);
    BtrCloseFile(handle);
    EXPECT_EQ(BWPSInterfaceWithAcct(""), 0);
    EXPECT_TRUE(SameBytes(Stored(), record_));
    fs::remove(GetDataFilePath(No(FileNo::General)));
    EXPECT_EQ(BWPSInterfaceWithAcct(""), 0);
}

// ---- the system-options screen ----

TEST_F(InterfaceSettingsTest, OptionsSaveWritesBackWhatItShowed)
{
    // These zero bytes are shown as the screen's readings, and saving writes those readings back
    // as 'O' and 1. A zeroed tender code comes back as ten blanks.
    record_.CardAddressEntry = 0;  // reads as "Optional"
    record_.SerialLevelByte = 0;   // reads as "No"
    PutGeneralRecord(&record_, sizeof record_);
    RunOptions("key F10\n");
    TagSysInterface expected = record_;
    expected.CardAddressEntry = 'O';
    expected.SerialLevelByte = 1;
    // the tender code is kept in its declared form, blank padded
    std::memcpy(expected.TenderCode, "          ", 10);
    EXPECT_TRUE(SameBytes(Stored(), expected)) << Transcript();
    EXPECT_NE(Transcript().find("status \"Saved.\""), std::string::npos) << Transcript();
    const TagLastNumbers numbers = StoredNumbers();
    // The counters are untouched, because no number field was edited.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(numbers.Counters[i], 100 + i);
}

TEST_F(InterfaceSettingsTest, OptionsSaveKeepsALongCardProgramPath)
{
    // 5 + 80 + 7 gives a 92-character path, which must come back whole.
    const std::string path = "/opt/" + std::string(80, 'p') + "/verify";
    std::memset(record_.CardProgram, 0, sizeof record_.CardProgram);
    std::memcpy(record_.CardProgram, path.data(), path.size());
    PutGeneralRecord(&record_, sizeof record_);
    RunOptions("key F10\n");
    EXPECT_STREQ(Stored().CardProgram, path.c_str());
}

TEST_F(InterfaceSettingsTest, OptionsStoreChangedFieldsAndNumbers)
{
    // Field 9 set to "By Period" gives PostingVariant 0. Field 36 feeds LASTNUMBER_FIRST and field
    // 40 feeds LASTNUMBER_SIXTH. Fields 44 and 45 take the password and its confirmation.
    RunOptions(
        "field 9 By Period\nkey Enter\nfield 12 TX1\nkey Enter\nfield 14 CASH\nkey Enter\n"
        "field 36 500\nkey Enter\nfield 40 7\nkey Enter\nfield 43 Yes\nkey Enter\n"
        "field 44 ABC\nfield 45 ABC\nkey Enter\nkey F10\n");
    const TagSysInterface stored = Stored();
    EXPECT_EQ(stored.PostingVariant, 0);
    EXPECT_EQ(stored.DescribeBySale, 'N');  // forced by "By Period"
    EXPECT_STREQ(stored.DefaultTaxCode, "TX1");
    EXPECT_STREQ(stored.TenderCode, "CASH      ");
    EXPECT_EQ(stored.PasswordRequired, 'Y');
    // The buffer is zero-filled so that the text FxPasswordToPlain converts in place ends in a
    // NUL.
    char plain[16] = {};
    std::memcpy(plain, stored.Password, sizeof stored.Password);
    FxPasswordToPlain(plain);
    EXPECT_STREQ(plain, "ABC");
    const TagLastNumbers numbers = StoredNumbers();
    EXPECT_EQ(numbers.Counters[LASTNUMBER_FIRST], 500);
    EXPECT_EQ(numbers.Counters[LASTNUMBER_SIXTH], 7);
    EXPECT_EQ(numbers.Counters[3], 103);  // not on the screen
}

// The tenders a new company starts with are kept blank-padded: their codes
// are accepted as typed, on leaving the field and on saving.
TEST_F(InterfaceSettingsTest, OptionsTakeATenderKeptBlankPadded)
{
    TagTender tender{};
    std::memcpy(tender.Code, "CHECK     ", 10);
    ASSERT_EQ(bwpstest::PutRecord(GetDataFilePath(No(FileNo::Tenders)), tender.Code,
                                  sizeof tender.Code, &tender, sizeof tender),
              0);
    RunOptions("field 14 CHECK\nkey Enter\nkey F10\n");
    EXPECT_EQ(Transcript().find("This tender code does not exist"), std::string::npos)
        << Transcript();
    EXPECT_STREQ(Stored().TenderCode, "CHECK     ");
}

// A tax code the tax-code editor kept is accepted as the store's default
// tax code, on leaving the field and on saving.
TEST_F(InterfaceSettingsTest, OptionsTakeATaxCodeTheTaxEditorKept)
{
    struct {
        const char* how;
        const char* script;
    } const cases[] = {
        {"typed", "field 12 IL\nkey Enter\nkey F10\n"},
        {"typed on saving", "field 12 IL\nkey F10\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        FxTranscriptClear();
        RunOptions(c.script);
        EXPECT_EQ(Transcript().find("This tax code does not exist"), std::string::npos)
            << Transcript();
        EXPECT_STREQ(Stored().DefaultTaxCode, "IL");
    }
}

TEST_F(InterfaceSettingsTest, OptionsFieldsRefuseBadValues)
{
    struct {
        const char* name;
        const char* script;
        const char* message;
    } cases[] = {
        {"number too large", "field 36 2147483648\nkey Enter\n", "Enter a whole number from 0"},
        {"negative number", "field 35 -5\nkey Enter\n", "Enter a whole number from 0"},
        {"letters in a number", "field 38 12a\nkey Enter\n", "Enter a whole number from 0"},
        {"unknown tender", "field 14 NOPE\nkey Enter\n", "This tender code does not exist"},
        {"unknown tax code", "field 12 ZZ\nkey Enter\n", "This tax code does not exist"},
        {"empty required password", "field 43 Yes\nkey Enter\nfield 44 \nkey Enter\nkey F10\n",
         "A password is required"},
        {"confirmation differs", "field 43 Yes\nkey Enter\nfield 44 ABC\nfield 45 ABD\nkey Enter\n",
         "The password and its confirmation differ"},
        {"save with a bad number", "field 39 x\nkey F10\n", "Enter a whole number from 0"},
        {"save with an unknown tender", "field 14 NOPE\nkey F10\n",
         "This tender code does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FxTranscriptClear();
        RunOptions(c.script);
        EXPECT_NE(Transcript().find(c.message), std::string::npos) << Transcript();
        // After every refusal, neither the record nor the first counter may have changed.
        EXPECT_TRUE(SameBytes(Stored(), record_));
        const TagLastNumbers numbers = StoredNumbers();
        EXPECT_EQ(numbers.Counters[LASTNUMBER_FIRST], 100);
    }
}

TEST_F(InterfaceSettingsTest, OptionsEscLeavesEverythingAsItWas)
{
    // Field 36 and field 12 are typed without Enter, and the script then leaves through the
    // prompts. Nothing may reach the file.
    RunOptions("field 36 900\nfield 12 TX1\nkey Esc\nanswer Yes\nkey Esc\nanswer No\nkey Esc\n");
    EXPECT_TRUE(SameBytes(Stored(), record_));
    EXPECT_EQ(StoredNumbers().Counters[LASTNUMBER_FIRST], 100);
}

TEST_F(InterfaceSettingsTest, OptionsLowerFirstNumberIsAskedAndPutBackOnNo)
{
    // Setting the first number below its stored 100 raises a question. No puts 100 back, while Yes
    // lets 50 be saved.
    RunOptions("field 36 50\nkey Enter\nanswer No\nkey F10\n");
    EXPECT_EQ(StoredNumbers().Counters[LASTNUMBER_FIRST], 100);
    FxTranscriptClear();
    RunOptions("field 36 50\nkey Enter\nanswer Yes\nkey F10\n");
    EXPECT_EQ(StoredNumbers().Counters[LASTNUMBER_FIRST], 50);
}

TEST_F(InterfaceSettingsTest, TurningPasswordsOffGivesTheSessionFullRights)
{
    // With the level lowered first, the jump to 5 can only come from the save that turns passwords
    // off.
    GetSessionPaths()->UserLevel = 0;
    RunOptions("field 2 No\nkey Enter\nkey F10\n");
    EXPECT_EQ(Stored().PasswordsInForce, 'N');
    EXPECT_EQ(GetSessionPaths()->UserLevel, 5);
}

TEST_F(InterfaceSettingsTest, AnOptionsSaveThatIsRefusedOrFailsKeepsTheSessionsRights)
{
    struct {
        const char* name;
        bool held;  // another station holds the record
        const char* script;
    } cases[] = {
        {"a required password left empty", false,
         "field 2 No\nkey Enter\nfield 43 Yes\nkey Enter\nfield 44 \nkey Enter\nkey F10\n"},
        {"the record held by another station", true, "field 2 No\nkey Enter\nkey F10\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GetSessionPaths()->UserLevel = 0;
        FxTranscriptClear();
        {
            std::unique_ptr<HeldGeneralRecord> held;
            if (c.held)
                held = std::make_unique<HeldGeneralRecord>(GENERAL_KEY_SYSINTERFACE);
            RunOptions(std::string(c.script) +
                       "key Esc\nanswer Yes\nkey Esc\nanswer No\nkey Esc\n");
        }
        EXPECT_TRUE(SameBytes(Stored(), record_)) << Transcript();
        // The session level stays 0, because passwords were not turned off in the file.
        EXPECT_EQ(GetSessionPaths()->UserLevel, 0) << Transcript();
    }
}

// ---- the accounting-interface screen ----

TEST_F(InterfaceSettingsTest, AccountingScreenRefusesBadFolders)
{
    const fs::path empty = root_ / "empty";
    fs::create_directories(empty);
    struct {
        const char* name;
        std::string script;
        const char* message;
    } cases[] = {
        {"blank folder", "field 1 Yes\nkey Enter\nfield 2 \nkey Enter\n",
         "This entry cannot be left empty"},
        {"no accounting company",
         "field 1 Yes\nkey Enter\nfield 2 " + empty.string() + "\nkey Enter\n",
         "No accounting company was found"},
        {"save linked without a folder", "field 1 Yes\nkey Enter\nkey F10\n",
         "No accounting company was found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FxTranscriptClear();
        FxScriptLoad(c.script.c_str());
        RSEditAccInterface();
        EXPECT_NE(Transcript().find(c.message), std::string::npos) << Transcript();
        EXPECT_TRUE(SameBytes(Stored(), record_));
        EXPECT_EQ(IsInterfacedToAccounting(), 0);
    }
}

TEST_F(InterfaceSettingsTest, AccountingScreenUnlinksAndClearsTheLink)
{
    // The record starts unlinked but with a folder and an account left in it. Saving clears both,
    // while the bytes before Interfaced and everything from CardProgram to the end stay as they
    // were.
    std::memcpy(record_.AccountingFolder, "/old/acct", 9);
    std::memcpy(record_.Accounts[0], "4100", 4);
    PutGeneralRecord(&record_, sizeof record_);
    FxScriptLoad("key F10\n");
    RSEditAccInterface();
    const TagSysInterface stored = Stored();
    EXPECT_EQ(+stored.Interfaced, 0);
    EXPECT_EQ(stored.AccountingFolder[0], '\0');
    EXPECT_EQ(stored.Accounts[0][0], '\0');
    EXPECT_EQ(std::memcmp(&stored, &record_, offsetof(TagSysInterface, Interfaced)), 0);
    EXPECT_EQ(std::memcmp(&stored.CardProgram, &record_.CardProgram,
                          sizeof record_ - offsetof(TagSysInterface, CardProgram)),
              0);
}

TEST_F(InterfaceSettingsTest, AccountingScreenLeftUnsavedKeepsTheSessionLink)
{
    // Loads the session's copy first, so that the check below reads a copy which an unsaved "Yes"
    // must not have changed.
    LoadSysInterfaceRecord();
    FxScriptLoad("field 1 Yes\nkey Enter\nkey Esc\nanswer Yes\nkey Esc\n");
    RSEditAccInterface();
    EXPECT_EQ(IsInterfacedToAccounting(), 0);
    EXPECT_TRUE(SameBytes(Stored(), record_));
}

}  // namespace
}  // namespace bwps::test
