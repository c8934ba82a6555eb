// Converting a company of an older release whose data files are on a
// PostgreSQL server (the test run's server, RECMAN_TEST_SERVER): the files
// are built, swapped and their old copies kept or removed on the server,
// and the state of the run stays in the folder on disk.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/versions.h"
#include "extensions/convert/convert_testing.h"
#include "fx.h"
#include "recman.h"
#include "tests/extensions/company/fixture.h"
#include "tests/extensions/convert/old_release.h"
#include "tests/support/test_server.h"

namespace fs = std::filesystem;
using bwps::FileNo;
using namespace convtest;

namespace {

using bwpstest::DropSchema;
using bwpstest::ServerUri;

std::set<std::string> ServerFiles(const std::string& folder)
{
    std::set<std::string> names;
    RecmanListFiles(
        folder.c_str(),
        [](const char* name, void* context) {
            static_cast<std::set<std::string>*>(context)->insert(name);
        },
        &names);
    return names;
}

class ServerConversionTest : public companytest::CompanyTest {
protected:
    void SetUp() override
    {
        if (ServerUri().empty())
            GTEST_SKIP() << "no test server (RECMAN_TEST_SERVER)";
        CompanyTest::SetUp();
        if (IsSkipped())
            return;
        ResetConversionState();
        FxUseScriptDriver();
        // a company of code 12 made locally, then put on the server: its
        // data files copied there, its other files beside the connection file
        const std::string local = Folder("local");
        Start("");
        ASSERT_TRUE(Create("Store", local)) << Transcript();
        MakeOldRelease(local, 12);
        ASSERT_FALSE(HasFatalFailure());
        schema_ = "convert_" + std::to_string(::getpid());
        DropSchema(schema_);
        folder_ = Folder("onserver");
        fs::create_directories(folder_);
        std::ofstream(folder_ + "/SERVER.CONF") << ServerUri() << "\nschema " << schema_ << "\n";
        const std::set<std::string> data = ServerFiles(local);
        ASSERT_FALSE(data.empty());
        for (const auto& e : fs::directory_iterator(local)) {
            const std::string name = e.path().filename().string();
            if (!e.is_regular_file() || name.ends_with("-wal") || name.ends_with("-shm") ||
                name.starts_with(".recman"))
                continue;
            if (data.count(name)) {
                ASSERT_EQ(RecmanCopyFile(e.path().c_str(), (folder_ + "/" + name).c_str()), 0)
                    << name;
            } else {
                fs::copy_file(e.path(), folder_ + "/" + name);
            }
        }
        ASSERT_EQ(DetectDataSetVersion(folder_.c_str()), 12);
    }
    void TearDown() override
    {
        CompanyTest::TearDown();
        if (!schema_.empty())
            DropSchema(schema_);
    }

    std::string schema_;
    std::string folder_;
};

class ServerConversionRun : public ServerConversionTest,
                            public ::testing::WithParamInterface<int> {};

TEST_P(ServerConversionRun, TheFilesAreConvertedOnTheServerWithTheOldOnesKeptOrRemoved)
{
    const int deleteOld = GetParam();
    ASSERT_EQ(ConvertCompanyFolder(folder_.c_str(), 0, deleteOld), 0) << Transcript();
    EXPECT_EQ(DetectDataSetVersion(folder_.c_str()), DATASET_CURRENT);
    // the first tender is cash, the second one something else
    const std::string tenders = PathOf(folder_, FileNo::Tenders);
    const auto records = ReadRecords(tenders, RecordLengthOf(tenders));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0][96], 'C');
    EXPECT_EQ(records[1][96], 'O');
    int kept = 0;
    for (const std::string& name : ServerFiles(folder_)) {
        EXPECT_FALSE(name.ends_with(".TMP")) << name;
        kept += name.ends_with(".V10") ? 1 : 0;
    }
    EXPECT_EQ(kept > 0, deleteOld == 0);
    // no data file of the run on disk, and its state file is gone
    for (const auto& e : fs::directory_iterator(folder_)) {
        const std::string name = e.path().filename().string();
        EXPECT_FALSE(name.ends_with(".TMP") || name.ends_with(".V10") || name == "CVTSTATE.TXT")
            << name;
    }
}

INSTANTIATE_TEST_SUITE_P(OldFiles, ServerConversionRun, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "Deleted" : "Kept"; });

}  // namespace
