/*
 * Builds the shared gtest fixture for the session API tests. Each test gets a scratch program
 * folder holding a copy of the built base folder, an empty company folder, a started session and
 * the General data file. The helpers write settings, users, secured functions and warehouse grants
 * straight into data files through the record manager. Passwords and rights are passed through
 * FxCharTransform89 before they are stored. Script loads scripted answers, and Transcript and
 * TranscriptCount read back what was shown.
 */
#include "tests/session/api/fixture.h"
#include "bwps/files.h"

#include <cstring>
#include <filesystem>
#include <sstream>

#include "bwps/catalogue.h"
#include "bwps/records.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "bwps/users.h"
#include "fx.h"
#include "recman.h"
#include "tests/support/library.h"

namespace fs = std::filesystem;

namespace sessiontest {

// SetUp calls this before it builds any folder, and TearDown calls it after the session stops, so
// settings such as PasswordsInForce in the global sys-interface record never carry from one test
// into the next.
void ResetEverything()
{
    bwpstest::ResetLibraryState();
    std::memset(GetSysInterfaceRecord(), 0, sizeof(TagSysInterface));
}

void SessionTest::SetUp()
{
    ResetEverything();
    program_ = scratch_.path() + "/program";
    data_ = scratch_.path() + "/company";
    fs::create_directories(program_ + "/ROVAZERI");
    fs::create_directories(data_);
    const fs::path shipped = bwpstest::BuiltBaseFolder();
    // A fatal failure here ends SetUp. gtest then skips the test body but still runs TearDown,
    // which stops the session.
    ASSERT_TRUE(fs::exists(shipped / "BPOSKEY.DB")) << "the base files are missing: " << shipped;
    bwpstest::CopyBaseFolder(program_);

    BWPSSetExePath(program_.c_str());
    ASSERT_EQ(BWPSStartSession(program_.c_str(), data_.c_str()), 1);
    CreateFiles({bwps::No(bwps::FileNo::General)});
}

void SessionTest::TearDown()
{
    BWPSStopSession();
    ResetEverything();
}

void SessionTest::CreateFiles(std::initializer_list<int> files)
{
    for (int file : files) {
        uint8_t spec[FILE_SPEC_SIZE] = {};
        // Each file gets a zeroed spec. An ASSERT inside this void helper returns from the helper
        // only, so the loop stops at the first file that fails while the calling test keeps
        // running.
        ASSERT_EQ(CreateDataFile(file, 0, nullptr, nullptr, spec), 0) << "file " << file;
    }
}

namespace {

// Inserts the record, or replaces the one with the same key.
void PutRecord(int file, const void* key, size_t keyLength, const void* record, int length)
{
    // The failure is non-fatal, so the test goes on after a failed write. The path comes from
    // GetDataFilePath, so the file must already have been created.
    EXPECT_EQ(bwpstest::PutRecord(GetDataFilePath(file), key, keyLength, record, length), 0)
        << "writing to file " << file;
}

}  // namespace

void SessionTest::PutSettingsRecord(const char* key, const void* record, int length)
{
    // The key length counts the terminating NUL: the 15 characters of "0sysinterface  " give a
    // 16-byte key, which matches the 16 bytes copied into Key.
    PutRecord(bwps::No(bwps::FileNo::General), key, std::strlen(key) + 1, record, length);
}

void SessionTest::SetPasswordsInForce(bool on)
{
    TagSysInterface record{};
    std::memcpy(record.Key, "0sysinterface  ", 16);
    record.PasswordsInForce = on ? 'Y' : 'N';
    PutSettingsRecord("0sysinterface  ", &record, sizeof record);
}

void SessionTest::SetSupervisorPassword(const char* plain)
{
    PasswordsRecord record{};
    std::memcpy(record.Key, PASSWORDS_RECORD_KEY, 16);
    char* entry = record.Entries[PASSWORD_SUPERVISOR_ENTRY];
    // The record starts zeroed and at most PASSWORD_ENTRY_LENGTH - 1 characters are copied, so the
    // entry stays NUL-terminated and the loop transforms only the typed characters, never the
    // padding.
    std::strncpy(entry, plain, PASSWORD_ENTRY_LENGTH - 1);
    for (char* c = entry; *c != '\0'; ++c)
        FxCharTransform89(c);
    PutSettingsRecord(PASSWORDS_RECORD_KEY, &record, sizeof record);
}

void SessionTest::AddUser(const char* id, const char* password, std::initializer_list<int> rights,
                          char warehouseFlag)
{
    UserRecord record{};
    // As the user screen stores it: blank-padded to 14, then NUL.
    std::memset(record.UserId, ' ', USER_ID_LENGTH - 1);
    // For "ALICE" this gives ALICE and nine blanks, then the NUL set below: the same bytes the
    // host load test writes by hand.
    std::memcpy(record.UserId, id, std::strlen(id));
    record.UserId[USER_ID_LENGTH - 1] = '\0';
    std::strncpy(record.Password, password, sizeof record.Password - 1);
    for (char* c = record.Password; *c != '\0'; ++c)
        FxCharTransform89(c);
    std::memset(record.Rights, 'N', sizeof record.Rights);
    // Rights are numbered from 1, so right 5 sets Rights[4]. Every byte, 'N' included, is then
    // transformed.
    for (int right : rights)
        record.Rights[right - 1] = 'Y';
    for (char& c : record.Rights)
        FxCharTransform89(&c);
    record.WarehouseFlag = warehouseFlag;
    PutRecord(bwps::No(bwps::FileNo::Users), record.UserId, sizeof record.UserId, &record,
              sizeof record);
}

UserRecord SessionTest::ReadStoredUser(const char* id)
{
    UserRecord record{};
    uint16_t handle = 0;
    EXPECT_EQ(BtrOpenFile(&handle, GetDataFilePath(bwps::No(bwps::FileNo::Users)), 0, 0), 0);
    char key[256] = {};
    MakeUserIdKey(key, id);
    // The lookup key comes from MakeUserIdKey over the plain id. If no record matches, the failure
    // is reported and the zeroed record is returned.
    EXPECT_EQ(BtrGet(B_GET_EQUAL, handle, key, &record, sizeof record), 0);
    BtrCloseFile(handle);
    return record;
}

void SessionTest::AddSecuredFunction(int right, int command)
{
    SecuredFunctionRecord record{};
    record.Right = static_cast<int16_t>(right);
    std::snprintf(record.Name, sizeof record.Name, "Function %d", command);
    record.Command = static_cast<int16_t>(command);
    uint16_t handle = 0;
    ASSERT_EQ(BtrOpenFile(&handle, GetDataFilePath(bwps::No(bwps::FileNo::MenuRights)), 0, 0), 0);
    uint8_t key[256] = {};
    EXPECT_EQ(BtrWrite(B_INSERT, handle, key, &record, sizeof record), 0);
    BtrCloseFile(handle);
}

void SessionTest::AddWarehouseGrant(const char* id, const char* warehouse)
{
    UserWarehouseRecord record{};
    MakeUserIdKey(record.UserId, id);
    // The warehouse id is copied without its NUL into the zeroed record, and the whole record then
    // serves as its own key.
    std::memcpy(record.WarehouseId, warehouse, std::strlen(warehouse));
    PutRecord(bwps::No(bwps::FileNo::UserWarehouses), &record, sizeof record, &record,
              sizeof record);
}

void SessionTest::Script(const std::string& text)
{
    ASSERT_EQ(FxScriptLoad(text.c_str()), 0) << text;
}

std::string SessionTest::Transcript() const
{
    return FxTranscript();
}

int SessionTest::TranscriptCount(const std::string& text) const
{
    std::istringstream in(FxTranscript());
    std::string line;
    int n = 0;
    // This counts lines, not occurrences: a line holding the text twice adds one.
    while (std::getline(in, line))
        if (line.find(text) != std::string::npos)
            ++n;
    return n;
}

}  // namespace sessiontest
