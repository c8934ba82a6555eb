// Writes a company again in the layouts of an older release, keeping its
// records, for the terminal checks that open such a company as a clerk
// does. Not a test of its own: the check runs it with
//   BWPS_OLDER_COMPANY  the folder of a company of this release
//   BWPS_OLDER_CODE     the data-version code to write it in (10 to 15)
// Each file the release kept in another layout gets the company's records
// cut to that release's record length, its register detail files are
// written in older lines; the settings records and the version record are
// those of the release.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bwps/files.h"
#include "bwps/records/general.h"
#include "bwps/versions.h"
#include "extensions/convert/convert_testing.h"
#include "tests/extensions/company/fixture.h"
#include "tests/extensions/convert/old_release.h"

namespace fs = std::filesystem;
using bwps::FileNo;
using namespace convtest;

namespace {

class OlderCompanyWriter : public companytest::CompanyTest {};

TEST_F(OlderCompanyWriter, WritesTheCompanyInTheLayoutsOfTheCode)
{
    const char* folderText = std::getenv("BWPS_OLDER_COMPANY");
    const char* codeText = std::getenv("BWPS_OLDER_CODE");
    ASSERT_TRUE(folderText != nullptr && codeText != nullptr)
        << "BWPS_OLDER_COMPANY and BWPS_OLDER_CODE name the company and its code";
    const std::string folder = fs::absolute(folderText).lexically_normal().string();
    const int code = std::atoi(codeText);
    ASSERT_TRUE(code >= 10 && code <= 15) << "no older code: " << codeText;
    Start("");
    ASSERT_EQ(DetectDataSetVersion(folder.c_str()), DATASET_CURRENT)
        << folder << " holds no company of this release";

    int files[32] = {};
    const int count = ConversionStageFiles(code, files, 32);
    std::map<FileNo, std::vector<std::vector<uint8_t>>> kept;
    for (int i = 0; i < count; ++i) {
        const auto file = static_cast<FileNo>(files[i]);
        if (file != FileNo::General)
            kept[file] = ReadRecords(PathOf(folder, file), RecordLengthOf(PathOf(folder, file)));
    }
    const std::vector<uint8_t> defaults = ReadSettingRecord(folder, GENERAL_KEY_DEFAULTS);
    MakeOldRelease(folder, code);
    ASSERT_FALSE(HasFatalFailure());
    // The company's own defaults in the release's length, not the
    // fixture's byte pattern: a new record on a screen starts from them.
    const size_t oldDefaults = ReadSettingRecord(folder, GENERAL_KEY_DEFAULTS).size();
    if (oldDefaults != 0 && oldDefaults != defaults.size()) {
        std::vector<uint8_t> cut = defaults;
        cut.resize(oldDefaults);
        WriteSettingRecord(folder, GENERAL_KEY_DEFAULTS, cut);
        ASSERT_FALSE(HasFatalFailure());
    }
    for (auto& [file, records] : kept) {
        for (auto& r : records)
            r.resize(static_cast<size_t>(OldLength(code, file)));
        WriteOldFile(folder, file, OldLength(code, file), records);
        ASSERT_FALSE(HasFatalFailure());
    }
    EXPECT_EQ(DetectDataSetVersion(folder.c_str()), code);
}

}  // namespace
