// The destination screen, the report viewer and its print screen, driven by
// scripts over a throw-away installation.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bwps/desk_tools.h"
#include "bwps/text_report.h"
#include "fx.h"
#include "tests/setup/station_fixture.h"

// Called at the start and end of every test in the fixture, so report settings kept between opens
// start fresh each time.
extern "C" BWPS_EXPORT void ResetTextReportState(void);

namespace bwps::test {
namespace {

// Gives each test a throw-away installation with the screens' text files open, device output sent
// to the data folder and a company record in the general file. It also gives a zeroed report state
// with Quiet set. Keys reach the screens only through a loaded script, and the transcript records
// what the screens drew.
class ReportScreensTest : public InstallationTest {
protected:
    void SetUp() override
    {
        // The base setup runs first; the folders used below are its members.
        InstallationTest::SetUp();
        ResetTextReportState();
        const std::string built = Folder(bwpstest::BuiltBaseFolder());
        FxOpenStringFiles(built.c_str(), "WBPSRSC1.DAT", "WBPSRSC2.DAT");
        // Printer output lands in the data folder; the print test reads the printer's output file
        // from there.
        FxSetDeviceFolder(Folder(data_).c_str());
        CreateGeneralFile();
        // The company record: the key without its terminator at the start, then a 40-byte name
        // field at offset 16, padded with spaces and beginning with "Corner Shop".
        uint8_t record[GENERAL_COMPANY_SIZE] = {};
        std::memcpy(record, GENERAL_KEY_COMPANY, GENERAL_KEY_SIZE - 1);
        std::memset(record + 16, ' ', 40);
        std::memcpy(record + 16, "Corner Shop", 11);
        PutGeneralRecord(record, sizeof record);
        state_ = std::make_unique<TextReportState>();
        // Every field starts at zero, so only the fields a test sets differ from the defaults; the
        // refused-names test clears it again between cases.
        std::memset(state_.get(), 0, sizeof *state_);
        state_->Quiet = 1;
        // Cleared last, so the setup's own output never matches a test's search.
        FxTranscriptClear();
    }

    void TearDown() override
    {
        ResetTextReportState();
        FxSetDeviceFolder(nullptr);
        InstallationTest::TearDown();
    }

    // A script that fails to load stops the helper through ASSERT_EQ, not the test; the test goes
    // on and fails on its own checks.
    void Script(const std::string& text) { ASSERT_EQ(FxScriptLoad(text.c_str()), 0); }
    bool Shows(const std::string& text) const
    {
        // Searches everything drawn since the transcript was last cleared.
        return Transcript().find(text) != std::string::npos;
    }
    static std::string Transcript() { return FxTranscript(); }
    // A file that does not exist reads as an empty string, which the comparisons then fail
    // against.
    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // A screen report of the lines "line 1" .. "line n", open.
    void ScreenReport(int lines)
    {
        // With the destination preset to the screen, the report opens without a script for the
        // destination screen.
        state_->PresetDestination = TEXT_REPORT_TO_SCREEN;
        state_->Width = 20;
        ASSERT_EQ(TextReportOpen(state_.get()), 1) << Transcript();
        for (int i = 1; i <= lines; ++i)
            TextReportWriteText(state_.get(), ("line " + std::to_string(i)).c_str(), 0, 1);
    }

    std::unique_ptr<TextReportState> state_;
};

// Blank input answers 1, a name ending in a folder separator answers 2, and the path is checked
// only for 0. Spaces are trimmed, relative names go under the program folder with backslashes
// turned to slashes, and a typed extension is kept. Otherwise the kind picks the extension, e.g.
// "report" with HTML becomes "report.HTM", and spreadsheet kinds give ".XLSX".
TEST_F(ReportScreensTest, FileNamesAreCompletedFromTheProgramFolderAndTheExportKind)
{
    const std::string program = Folder(program_);
    const struct {
        const char* typed;
        int kind;
        int answer;
        std::string path;
    } cases[] = {
        {"", 0, 1, ""},
        {"   ", 2, 1, ""},
        {"reports/", 0, 2, ""},
        {"report", TEXT_EXPORT_HTML, 0, program + "report.HTM"},
        {"  report  ", TEXT_EXPORT_REPORT, 0, program + "report.PRN"},
        {"report", TEXT_EXPORT_DELIMITED, 0, program + "report.PRN"},
        {"report", TEXT_EXPORT_XLS2, 0, program + "report.XLSX"},
        {"report", TEXT_EXPORT_WK3, 0, program + "report.XLSX"},
        {"report", TEXT_EXPORT_WKW, 0, program + "report.XLSX"},
        {"out\\month.txt", 0, 0, program + "out/month.txt"},
        {"/tmp/x/month", 0, 0, "/tmp/x/month.PRN"},
    };
    for (const auto& c : cases) {
        std::string path;
        EXPECT_EQ(desk::CompleteReportFileName(c.typed, c.kind, path), c.answer) << c.typed;
        if (c.answer == 0) {
            EXPECT_EQ(path, c.path) << c.typed;
        }
    }
}

// F10 accepts the screen destination the screen offers first; the report goes to the temporary
// VF0.PRN in the program folder, and closing it deletes that file.
TEST_F(ReportScreensTest, TheScreenDestinationOpensTheTemporaryReport)
{
    Script("key F10\n");
    ASSERT_EQ(TextReportOpen(state_.get()), 1) << Transcript();
    EXPECT_EQ(state_->Destination, TEXT_REPORT_TO_SCREEN);
    EXPECT_EQ(std::string(state_->FileName), (program_ / "VF0.PRN").string());
    EXPECT_EQ(GetSessionPaths()->ReportDestination, TEXT_REPORT_TO_SCREEN);
    TextReportClose(state_.get());
    EXPECT_FALSE(fs::exists(program_ / "VF0.PRN"));
}

// Esc on the destination screen makes the open answer 0 before any temporary file is made.
TEST_F(ReportScreensTest, LeavingTheDestinationScreenLeavesTheReportUnopened)
{
    Script("key Esc\n");
    EXPECT_EQ(TextReportOpen(state_.get()), 0);
    EXPECT_FALSE(fs::exists(program_ / "VF0.PRN"));
}

TEST_F(ReportScreensTest, AnHtmlExportNamedWithoutFolderOrExtension)
{
    // Fields 5 and 6 are the file name and the export switch; pick 2 of the export list is HTML,
    // and the name gets the program folder and ".HTM".
    Script(
        "type File\nkey Enter\nfield 5 report\nfield 6 Export\nkey Enter\nkey Enter\npick 2\nkey "
        "F10\n");
    ASSERT_EQ(TextReportOpen(state_.get()), 1) << Transcript();
    EXPECT_EQ(state_->ExportKind, TEXT_EXPORT_HTML);
    EXPECT_EQ(std::string(state_->FileName), (program_ / "report.HTM").string());
    TextReportWriteText(state_.get(), "hello", 0, 1);
    TextReportClose(state_.get());
    EXPECT_NE(Read(program_ / "report.HTM").find("hello"), std::string::npos);
    EXPECT_EQ(GetSessionPaths()->ReportDestination, TEXT_REPORT_TO_FILE);
}

TEST_F(ReportScreensTest, ADelimitedExportTakesTheTypedQualifier)
{
    // Choosing File shows the record's qualifier and separator.
    Script(
        "type File\nkey Enter\nfield 5 rows.csv\nfield 6 Export\nkey Enter\nkey Enter\npick 1\n"
        "type '\nkey Enter\nkey F10\n");
    ASSERT_EQ(TextReportOpen(state_.get()), 1) << Transcript();
    // The screen first offers a double-quote qualifier and a comma separator; the typed apostrophe
    // then replaces the qualifier.
    EXPECT_TRUE(Shows("field 8 enter \"\\\"\"")) << Transcript();
    EXPECT_TRUE(Shows("field 9 enter \",\"")) << Transcript();
    EXPECT_EQ(state_->ExportKind, TEXT_EXPORT_DELIMITED);
    EXPECT_EQ(state_->Qualifier, '\'');
    EXPECT_EQ(state_->Separator, ',');
    const char* a = "ab";
    const char* b = "cd";
    // Both value columns are of type 2; the zeroed third entry follows them.
    TagReportColumn columns[3] = {};
    columns[0].type = columns[1].type = 2;
    std::strcpy(columns[0].format, "%-5s");
    std::strcpy(columns[1].format, "%-5s");
    columns[0].value = a;
    columns[1].value = b;
    TextReportWriteColumnRow(state_.get(), columns, 1);
    TextReportClose(state_.get());
    // Each value is wrapped in the qualifier and not padded to its "%-5s" width, and the row ends
    // with CR LF.
    EXPECT_EQ(Read(program_ / "rows.csv"), "'ab','cd'\r\n");
}

TEST_F(ReportScreensTest, RefusedNamesTouchNoFile)
{
    const struct {
        const char* name;
        const char* type;  // pick of the export type
        const char* message;
    } cases[] = {
        {"book.xls", "5", "must carry the extension of a workbook"},
        {"page.txt", "2", "must end in .HTM or .HTML"},
        {"", "0", "Enter the name of the report file"},
    };
    for (const auto& c : cases) {
        // Both files are rewritten for every case, so each case shows on its own that a refused
        // name leaves the file and adds no ".part" file.
        std::ofstream(program_ / "book.xls") << "kept";
        std::ofstream(program_ / "page.txt") << "kept";
        FxTranscriptClear();
        std::memset(state_.get(), 0, sizeof *state_);
        state_->Quiet = 1;
        std::string script = "type File\nkey Enter\nfield 5 " + std::string(c.name) + "\n";
        // A case with type "0" never switches to export and leaves the name empty.
        if (std::strcmp(c.type, "0") != 0)
            script += "field 6 Export\nkey Enter\nkey Enter\npick " + std::string(c.type) + "\n";
        // F10 is refused and shows the message; Esc then leaves the screen, so the open answers 0.
        script += "key F10\nkey Esc\n";
        Script(script);
        EXPECT_EQ(TextReportOpen(state_.get()), 0) << c.name;
        EXPECT_TRUE(Shows(c.message)) << c.name << Transcript();
        EXPECT_EQ(Read(program_ / "book.xls"), "kept");
        EXPECT_EQ(Read(program_ / "page.txt"), "kept");
        EXPECT_FALSE(fs::exists(program_ / "book.xls.part"));
        EXPECT_FALSE(fs::exists(program_ / "page.txt.part"));
    }
}

TEST_F(ReportScreensTest, TheViewerPagesThroughTheReport)
{
    ScreenReport(40);
    // End moves to the last line and Home back to the first; Down at the end is the case tested on
    // its own below.
    Script("key End\nkey Down\nkey Home\nkey Esc\n");
    TextReportClose(state_.get());
    const std::string t = Transcript();
    EXPECT_NE(t.find("Report Viewing"), std::string::npos) << t;
    const size_t last = t.find("> \"line 40");
    ASSERT_NE(last, std::string::npos) << t;
    // Home goes back to the first line.
    EXPECT_NE(t.find("> \"line 1\"", last), std::string::npos) << t;
    EXPECT_FALSE(fs::exists(program_ / "VF0.PRN"));
}

TEST_F(ReportScreensTest, DownOnTheLastLineChangesNothing)
{
    ScreenReport(3);
    Script("key End\nkey Down\nkey Esc\n");
    TextReportClose(state_.get());
    const std::string t = Transcript();
    const size_t last = t.rfind("> \"line 3");
    ASSERT_NE(last, std::string::npos) << t;
    // No row is drawn again after the move past the end.
    EXPECT_EQ(t.find("list row", last + 1), std::string::npos) << t;
}

TEST_F(ReportScreensTest, AShortReportFileIsReportedNotShown)
{
    ScreenReport(3);
    // The three lines are written before the cut, so the viewer meets a file shorter than the
    // lines it expects.
    fs::resize_file(program_ / "VF0.PRN", 3);
    Script("key Esc\n");
    TextReportClose(state_.get());
    EXPECT_TRUE(Shows("A line of the report could not be read")) << Transcript();
    EXPECT_FALSE(fs::exists(program_ / "VF0.PRN"));
}

TEST_F(ReportScreensTest, PrintAfterViewingSendsTheReportToThePrinter)
{
    ScreenReport(2);
    // F7 in the viewer opens the print screen and F10 accepts it, sending the lines to the printer
    // file in the data folder.
    Script("key F7\nkey F10\n");
    TextReportClose(state_.get());
    EXPECT_TRUE(Shows("RSDosReportRedirect")) << Transcript();
    const std::string printed = Read(data_ / "LPT1.out");
    EXPECT_NE(printed.find("line 1"), std::string::npos) << Transcript();
    EXPECT_NE(printed.find("line 2"), std::string::npos);
    EXPECT_FALSE(fs::exists(program_ / "VF0.PRN"));
}

TEST_F(ReportScreensTest, AnExtraViewerKeyRunsItsHandlerWithTheReport)
{
    // Static, so the lambda captures nothing and converts to the plain function pointer the
    // registration takes.
    static TextReportState* seen = nullptr;
    const uint32_t number = TextReportViewerHandler([](void* state) -> int {
        seen = static_cast<TextReportState*>(state);
        // Returning FX_LEAVE ends the viewer, so the script needs no Esc.
        return FX_LEAVE;
    });
    ASSERT_NE(number, 0u);
    // Viewer keys come in pairs of key and handler number; one pair is given here.
    state_->KeysGiven = 1;
    state_->ViewerKeys[0] = FX_KEY_F8;
    state_->ViewerKeys[1] = number;
    ScreenReport(2);
    Script("key F8\n");
    TextReportClose(state_.get());
    EXPECT_EQ(seen, state_.get());
}

}  // namespace
}  // namespace bwps::test
