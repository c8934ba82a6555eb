// The company banner and the period lines of the main window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bwps/records.h"
#include "bwps/reports.h"
#include "bwps/screen_utils.h"
#include "fx.h"
#include "tests/setup/station_fixture.h"

namespace bwps::test {
namespace {

// Writes the company record of the general file directly and checks what the banner and
// period-line calls show in the transcript.
class BannerTest : public InstallationTest {
protected:
    void PutCompany(const char* name, const char* line1, const char* line2, const char* line3)
    {
        // The record starts zeroed, and the key is copied without its terminator.
        uint8_t record[GENERAL_COMPANY_SIZE] = {};
        std::memcpy(record, GENERAL_KEY_COMPANY, GENERAL_KEY_SIZE - 1);
        const struct {
            std::size_t offset;
            const char* text;
        } fields[] = {{16, name}, {98, line1}, {139, line2}, {180, line3}};
        // Each field is blanked over 30 bytes before its text is copied in, so the texts used here
        // are kept within 30 characters.
        for (const auto& f : fields) {
            std::memset(record + f.offset, ' ', 30);
            std::memcpy(record + f.offset, f.text, std::strlen(f.text));
        }
        PutGeneralRecord(record, sizeof record);
    }
};

// The address lines are joined by newlines and the blank second line is skipped.
TEST_F(BannerTest, BannerShowsNameAndTheAddressLinesThatAreNotBlank)
{
    CreateGeneralFile();
    PutCompany("Corner Shop", "1 High Street", "", "Springfield");
    ShowCompanyBanner(0);
    EXPECT_NE(Transcript().find("banner \"Corner Shop\\n1 High Street\\nSpringfield\""),
              std::string::npos)
        << Transcript();

    // The transcript is cleared so that the old name can only appear if the last call brings it
    // back. After the rename, all three lines are blank and the banner is the name alone.
    FxTranscriptClear();
    ShowCompanyBanner(1);  // the host keeps its own banner
    PutCompany("Renamed", "", "", "");
    ShowCompanyBanner(0);
    EXPECT_NE(Transcript().find("banner \"Renamed\""), std::string::npos) << Transcript();
    EXPECT_EQ(Transcript().find("Corner Shop"), std::string::npos) << Transcript();
}

TEST_F(BannerTest, NoCompanyRecordNoBanner)
{
    // Neither a missing general file nor a missing company record shows a banner; the call simply
    // returns.
    ShowCompanyBanner(0);  // no general file
    CreateGeneralFile();
    ShowCompanyBanner(0);  // no company record
    EXPECT_EQ(Transcript().find("banner"), std::string::npos) << Transcript();
}

TEST_F(BannerTest, PeriodLinesNeedTheGeneralFileUnlessSwitchedOff)
{
    // Without the general file both calls return B_FILE_NOT_FOUND and show no message. With period
    // headings switched off, ShowPeriodStatus returns 0 without reading the file.
    EXPECT_EQ(ShowPeriodStatus(), B_FILE_NOT_FOUND);
    EXPECT_EQ(ReportWritePeriodHeading(), B_FILE_NOT_FOUND) << "the listings' name for it";
    EXPECT_EQ(Transcript().find("message"), std::string::npos) << Transcript();
    ReportSetPeriodHeadingOff(1);
    EXPECT_EQ(ReportGetPeriodHeadingOff(), 1);
    EXPECT_EQ(ShowPeriodStatus(), 0);
    // The switch is turned back on before the file is created, so the final 0 comes from reading
    // the file itself.
    ReportSetPeriodHeadingOff(0);
    CreateGeneralFile();
    PutCompany("Corner Shop", "", "", "");
    EXPECT_EQ(ShowPeriodStatus(), 0);
}

}  // namespace
}  // namespace bwps::test
