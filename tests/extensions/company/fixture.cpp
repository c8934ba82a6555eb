/*
 * Sets up a scratch program folder from a copy of the built base files for each company test,
 * starts and stops the library session around it, and offers helpers that create companies, run
 * scripted screens and read the company list and settings records. SetUp must run before Start,
 * because Start hands program_ to the session as both the program and executable path. The helpers
 * open and close their own file handle on each call, so no handle is shared between them. TearDown
 * reads the transcript for layout problems before it stops the session and resets the library.
 */
#include "tests/extensions/company/fixture.h"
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

namespace companytest {

void CompanyTest::SetUp()
{
    // Resetting first means nothing left from an earlier test, such as a session or a loaded
    // script, carries into this one.
    bwpstest::ResetLibraryState();
    program_ = scratch_.path() + "/program";
    fs::create_directories(program_ + "/ROVAZERI");
    const fs::path shipped = bwpstest::BuiltBaseFolder();
    // Checking for BPOSKEY.DB in the shipped folder makes a build without base files fail here
    // with a clear message, not later inside a test.
    ASSERT_TRUE(fs::exists(shipped / "BPOSKEY.DB")) << "the base files are missing: " << shipped;
    bwpstest::CopyBaseFolder(program_);
    // The company list of the build's base folder is not this test's.
    std::error_code ec;
    // The error_code overload keeps a base folder without a company list from throwing here.
    fs::remove(program_ + "/RAZAVUR/BPOSCID.DB", ec);
}

void CompanyTest::TearDown()
{
    // Every screen a test opens on a whole company is checked where it
    // stands: the framework names each layout problem as the screen starts.
    const std::string transcript = Transcript();
    // Searching again from at + 1 finds each later occurrence. Each failure reports the text up to
    // the end of its line, or the rest of the transcript if no newline follows.
    for (size_t at = transcript.find("layout problem "); at != std::string::npos;
         at = transcript.find("layout problem ", at + 1))
        ADD_FAILURE() << transcript.substr(at, transcript.find('\n', at) - at);
    BWPSStopSession();
    bwpstest::ResetLibraryState();
}

void CompanyTest::Start(const std::string& data)
{
    BWPSSetExePath(program_.c_str());
    // An empty data argument passes nullptr. DataPath is then zeroed so that the session has no
    // current company until a test creates or opens one.
    ASSERT_EQ(BWPSStartSession(program_.c_str(), data.empty() ? nullptr : data.c_str()), 1);
    if (data.empty())
        std::memset(GetSessionPaths()->DataPath, 0, BWPS_PATH_SIZE);
}

bool CompanyTest::Create(const std::string& name, const std::string& folder)
{
    // The three trailing arguments are all zero here. Any nonzero return counts as success.
    return BWPSCreateCompany(name.c_str(), folder.c_str(), 0, 0, 0) != 0;
}

void CompanyTest::CreateListed(const std::string& name, const std::string& folder)
{
    ASSERT_TRUE(Create(name, folder)) << Transcript();
    uint16_t handle = 0;
    int created = 0;
    ASSERT_EQ(OpenCompanyList(&handle, base().c_str(), 0, &created), 0);
    EXPECT_EQ(AddCompanyToList(handle, name.c_str(), folder.c_str()), 0);
    BtrCloseFile(handle);
}

void CompanyTest::Script(const std::string& text)
{
    ASSERT_EQ(FxScriptLoad(text.c_str()), 0) << text;
}

std::string CompanyTest::Transcript() const
{
    return FxTranscript();
}

bool CompanyTest::Saw(const std::string& text) const
{
    return Transcript().find(text) != std::string::npos;
}

// Matching lines are counted, so a line holding the text twice still counts as one.
int CompanyTest::Count(const std::string& text) const
{
    int n = 0;
    std::string line;
    std::istringstream lines(Transcript());
    while (std::getline(lines, line))
        if (line.find(text) != std::string::npos)
            ++n;
    return n;
}

int CompanyTest::Run(int command)
{
    Session().CommandNumber = command;
    return BWPSRunCommand();
}

SessionBlock& CompanyTest::Session() const
{
    return *GetSessionPaths();
}

std::vector<CompanyListRecord> CompanyTest::ListRecords()
{
    std::vector<CompanyListRecord> records;
    uint16_t handle = 0;
    int created = 0;
    // A company list that cannot be opened gives an empty vector, the same as a list with no
    // records.
    if (OpenCompanyList(&handle, base().c_str(), 0, &created) != 0)
        return records;
    char key[256] = {};
    CompanyListRecord r;
    for (int s = BtrGet(B_GET_FIRST, handle, key, &r, sizeof r); s == 0;
         s = BtrGet(B_GET_NEXT, handle, key, &r, sizeof r))
        records.push_back(r);
    BtrCloseFile(handle);
    return records;
}

int CompanyTest::ReadSetting(const std::string& folder, const char* key, void* record, int length)
{
    uint16_t handle = 0;
    const std::string path = folder + "/" + GetDataFileName(bwps::No(bwps::FileNo::General));
    int status = BtrOpenFile(&handle, path.c_str(), 0, 0);
    if (status != 0)
        return status;
    char keyBuffer[256] = {};
    // The key goes into a zeroed 256-byte buffer, so whatever follows the key's own characters is
    // NUL.
    std::memcpy(keyBuffer, key, std::strlen(key));
    status = BtrGet(B_GET_EQUAL, handle, keyBuffer, record, length);
    BtrCloseFile(handle);
    return status;
}

int CompanyTest::StoredRecordLength(const std::string& path)
{
    bwpstest::FileStat stat;
    // A file that StatFile cannot read gives -1, which no expected record length matches.
    return bwpstest::StatFile(path, stat) ? stat.recordLength : -1;
}

void CompanyTest::RequirePasswords(const std::string& folder)
{
    const std::string path = folder + "/" + GetDataFileName(bwps::No(bwps::FileNo::General));
    uint16_t handle = 0;
    ASSERT_EQ(BtrOpenFile(&handle, path.c_str(), 0, 0), 0);
    TagSysInterface record{};
    // The record is read by its key, its PasswordsInForce field is set to 'Y', and the record is
    // written back under the same key with B_UPDATE.
    char key[256] = "0sysinterface  ";
    ASSERT_EQ(BtrGet(B_GET_EQUAL, handle, key, &record, sizeof record), 0);
    record.PasswordsInForce = 'Y';
    EXPECT_EQ(BtrWrite(B_UPDATE, handle, key, &record, sizeof record), 0);
    BtrCloseFile(handle);
}

void CompanyTest::AddUser(const std::string& folder, const char* id, const char* password)
{
    UserRecord record{};
    // UserId is padded with spaces up to USER_ID_LENGTH - 1 and the id is copied over its start.
    // Its last byte keeps the zero from the value-initialised record.
    std::memset(record.UserId, ' ', USER_ID_LENGTH - 1);
    std::memcpy(record.UserId, id, std::strlen(id));
    std::strncpy(record.Password, password, sizeof record.Password - 1);
    // Each password character is changed in place, and strncpy's limit leaves the final byte of
    // the field zero, which ends this loop.
    for (char* c = record.Password; *c != '\0'; ++c)
        FxCharTransform89(c);
    std::memset(record.Rights, 'Y', sizeof record.Rights);
    for (char& c : record.Rights)
        FxCharTransform89(&c);
    record.WarehouseFlag = 'N';
    const std::string path = folder + "/" + GetDataFileName(bwps::No(bwps::FileNo::Users));
    uint16_t handle = 0;
    ASSERT_EQ(BtrOpenFile(&handle, path.c_str(), 0, 0), 0);
    char key[256] = {};
    EXPECT_EQ(BtrWrite(B_INSERT, handle, key, &record, sizeof record), 0);
    BtrCloseFile(handle);
}

}  // namespace companytest
