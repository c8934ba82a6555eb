/*
 * Shared setup and helpers for the services tests. SetUp builds on the company catalogue fixture,
 * copies the WBWPOCOL.DB dictionary from beside the built base folder into the program's ROVAZERI
 * folder, and clears the display transcript. Record helpers turn a file number into a path with
 * GetDataFilePath and read or write through the catalogue test helpers. Interface() has to run
 * before PutAccounting, because it sets the accounting folder that PutAccounting writes into.
 */
#include "tests/session/services/fixture.h"
#include "bwps/files.h"

#include <filesystem>

#include "bwps/catalogue.h"
#include "bwps/records.h"
#include "bwps/settings.h"
#include "fx.h"
#include "recman.h"

namespace fs = std::filesystem;

namespace svctest {

void ServicesTest::SetUp()
{
    cattest::CompanyCatalogueTest::SetUp();
    if (IsSkipped())
        return;
    const fs::path dictionary =
        bwpstest::BuiltBaseFolder().parent_path() / "ROVAZERI" / "WBWPOCOL.DB";
    // The dictionary must exist in the build tree; when it is absent the setup stops here instead
    // of copying.
    ASSERT_TRUE(fs::exists(dictionary)) << dictionary;
    fs::copy_file(dictionary, program() + "/ROVAZERI/WBWPOCOL.DB",
                  fs::copy_options::overwrite_existing);
    FxTranscriptClear();
}

std::string ServicesTest::PathOf(int fileNumber) const
{
    return GetDataFilePath(fileNumber);
}

void ServicesTest::Put(int fileNumber, const void* record, int length, int keyLength)
{
    ASSERT_EQ(cattest::PutRecord(PathOf(fileNumber), record, length, keyLength), 0) << fileNumber;
}

std::vector<std::vector<uint8_t>> ServicesTest::All(int fileNumber, int length) const
{
    return cattest::ReadAll(PathOf(fileNumber), length);
}

// Creates the accounting general file in a scratch folder and renames it to BWAGNRL.DB. It then
// stores an interface record that points at that folder with the interfaced flags set, and reloads
// the record so the running code treats the store as interfaced.
std::string ServicesTest::Interface()
{
    accounting_ = scratch() + "/acct";
    fs::create_directories(accounting_);
    TagFileSpec spec{};
    EXPECT_EQ(CreateDataFile(bwps::No(bwps::FileNo::AccountingGeneral), 0, accounting_.c_str(),
                             nullptr, &spec),
              0);
    fs::rename(accounting_ + "/BPOSGNRL.DB", accounting_ + "/BWAGNRL.DB");
    auto record = Keyed<TagSysInterface>(GENERAL_KEY_SYSINTERFACE);
    std::snprintf(record.AccountingFolder, sizeof record.AccountingFolder, "%s",
                  accounting_.c_str());
    record.Interfaced = 1;
    record.InterfacedChar = 'Y';
    PutSettings(&record, sizeof record);
    EXPECT_TRUE(LoadSysInterfaceRecord());
    EXPECT_TRUE(IsInterfacedToAccounting());
    return accounting_;
}

void ServicesTest::PutAccounting(const void* record, int length)
{
    // Accounting records are written with a 15-byte key.
    ASSERT_EQ(cattest::PutRecord(accounting_ + "/BWAGNRL.DB", record, length, 15), 0);
}

void ServicesTest::PasswordsOn(bool on)
{
    auto record = Keyed<TagSysInterface>(GENERAL_KEY_SYSINTERFACE);
    record.PasswordsInForce = on ? 'Y' : 'N';
    PutSettings(&record, sizeof record);
    // The interface record is reloaded so the new password flag takes effect in memory, not only
    // on disk.
    LoadSysInterfaceRecord();
}

std::string ServicesTest::Transcript() const
{
    return FxTranscript();
}

}  // namespace svctest
