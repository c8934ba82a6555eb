// The text report driver over a throw-away installation: the exact bytes
// each output receives (report files, delimited text, HTML, spreadsheets,
// printer ports, the screen's temporary file and index), page breaks,
// headings, columns, copies, condensed mode and the failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "bwps/ordinals.h"
#include "bwps/text_report.h"
#include "bwps/version.h"
#include "fx.h"
#include "tests/setup/station_fixture.h"

// Declared here and called from both SetUp and TearDown, so that module-wide report state left by
// one test cannot leak into the next.
extern "C" BWPS_EXPORT void ResetTextReportState(void);

namespace bwps::test {
namespace {

// The files written aside that are left in the folder (hidden, named
// ".NAME.bwps-aside-XXXXXX").
int AsideFilesLeft(const std::filesystem::path& folder)
{
    // The count is not recursive: only direct entries of the folder are checked, and each matching
    // name adds one because the bool converts to 0 or 1.
    int left = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        left += e.path().filename().string().find(".bwps-aside-") != std::string::npos;
    return left;
}

using Steps = std::function<void(TextReportState&)>;

// Builds a 24-byte block whose first byte is the given value and whose other bytes are zero.
// Parallel ports are expected to receive the whole block, while the serial case expects only its
// first byte.
std::string Codes(uint8_t first)
{
    std::string bytes(24, '\0');
    bytes[0] = static_cast<char>(first);
    return bytes;
}

// The rows of a workbook's first sheet as openpyxl reads them, one a line.
std::string SheetRowsOf(const std::string& path)
{
    // openpyxl runs in a separate python3 process with the path passed as argv[1]. Each row prints
    // as a tuple repr, so a one-cell row reads "('new',)". Because stderr is merged into the
    // output, a workbook that fails to load puts Python's error text into the compared string.
    const std::string command =
        "/usr/bin/python3 -c \"import openpyxl,sys\nfor r in "
        "openpyxl.load_workbook(open(sys.argv[1],'rb'))"
        ".active.iter_rows(values_only=True): print(repr(r))\" '" +
        path + "' 2>&1";
    std::string out;
    // If the process cannot be started, the result stays empty and the caller's comparison fails.
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
            out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

class TextReportTest : public InstallationTest {
protected:
    // The name is resolved inside data_, the same folder the report files are written to.
    std::string SheetRows(const std::string& name) { return SheetRowsOf((data_ / name).string()); }
    // The order here matters. String files and the device folder must be set before any report
    // opens. Because the device folder is data_, printer ports show up there as files such as
    // LPT1.out. The company record must exist before TextReportOpen builds its heading. Clearing
    // the transcript means Shows only sees messages from the current test.
    void SetUp() override
    {
        InstallationTest::SetUp();
        ResetTextReportState();
        const std::string built = Folder(bwpstest::BuiltBaseFolder());
        FxOpenStringFiles(built.c_str(), "WBPSRSC1.DAT", "WBPSRSC2.DAT");
        FxSetDeviceFolder(Folder(data_).c_str());
        CreateGeneralFile();
        PutCompany("Corner Shop", "1 High Street", "", "Springfield", "(555) 123-4567",
                   "(555) 765-4321");
        state_ = std::make_unique<TextReportState>();
        // An all-zero state is the blank request that each helper starts from before it sets its
        // own fields.
        std::memset(state_.get(), 0, sizeof *state_);
        FxTranscriptClear();
    }

    void TearDown() override
    {
        ResetTextReportState();
        FxSetDeviceFolder(nullptr);
        InstallationTest::TearDown();
    }

    // Builds a fixed-layout company record. The key is copied without its terminator. Each field
    // is filled with spaces to its width and the text is copied in without a NUL, so the empty
    // second address line stays all blanks.
    void PutCompany(const char* name, const char* line1, const char* line2, const char* line3,
                    const char* phone, const char* fax)
    {
        uint8_t record[GENERAL_COMPANY_SIZE] = {};
        std::memcpy(record, GENERAL_KEY_COMPANY, GENERAL_KEY_SIZE - 1);
        const struct {
            std::size_t offset, width;
            const char* text;
        } fields[] = {{16, 40, name},   {98, 40, line1},  {139, 40, line2},
                      {180, 40, line3}, {252, 14, phone}, {284, 14, fax}};
        for (const auto& f : fields) {
            std::memset(record + f.offset, ' ', f.width);
            std::memcpy(record + f.offset, f.text, std::strlen(f.text));
        }
        PutGeneralRecord(record, sizeof record);
    }

    // A request for a report file of the kind.
    TextReportState& FileRequest(const std::string& name, uint8_t kind, int width = 0)
    {
        // The whole state is cleared again so that Separator, Copies, Condensed and similar fields
        // set by an earlier case do not carry over. A width of 0 makes the driver use 80 columns
        // for report files, as the page-number and column-limit cases show.
        std::memset(state_.get(), 0, sizeof *state_);
        state_->PresetDestination = TEXT_REPORT_TO_FILE;
        state_->ExportKind = kind;
        state_->Width = width;
        state_->Quiet = 1;
        // snprintf cuts an over-long path to the size of the FileName buffer instead of
        // overrunning it.
        std::snprintf(state_->FileName, sizeof state_->FileName, "%s", (data_ / name).c_str());
        return *state_;
    }

    // Every station record has its first printer's port set and is written back. The cases map
    // ports 1, 2 and 3 to LPT1.out, LPT2.out and LPT3.out, and port 4 to COM1.out.
    TextReportState& PrinterRequest(uint8_t port)
    {
        std::memset(state_.get(), 0, sizeof *state_);
        // The report takes its printer from the station's record.
        GetDefaultProfileName(GetSessionPaths()->StationPrinters);
        const fs::path stations = base_ / "BPOSSTN.DB";
        std::vector<StationRecord> records = ReadAll<StationRecord>(stations);
        // With no station records no port is set, so this check flags a broken installation before
        // the printer cases run.
        EXPECT_FALSE(records.empty());
        for (StationRecord& record : records) {
            record.printers[0].port = port;
            EXPECT_EQ(bwpstest::PutRecord(stations.string(), record.id, sizeof record.id, &record,
                                          sizeof record),
                      0);
        }
        RecmanReset();
        state_->PresetDestination = TEXT_REPORT_TO_PRINTER;
        state_->PrinterChoice = 1;
        state_->Quiet = 1;
        return *state_;
    }

    // A missing file reads as an empty string, so a file that was never created fails a comparison
    // instead of crashing the test.
    std::string Read(const std::string& name) const
    {
        std::ifstream in(data_ / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Write(const std::string& name, const std::string& bytes) const
    {
        // The stream truncates any existing file, so each case starts from exactly the bytes
        // given.
        std::ofstream(data_ / name, std::ios::binary) << bytes;
    }
    // ASSERT_EQ inside a helper only returns from the helper. The calling test keeps running after
    // a failed load.
    void Script(const std::string& text) { ASSERT_EQ(FxScriptLoad(text.c_str()), 0); }
    // This is a substring search over everything the driver has shown since the last
    // FxTranscriptClear.
    bool Shows(const std::string& text) const
    {
        return Transcript().find(text) != std::string::npos;
    }

    std::unique_ptr<TextReportState> state_;
};

// A row ends at an entry of type 0 with no value. The cases pair type 2 with a char pointer, 7
// with an int32, 10 with a double and 1 with a single char. A width of 0 lets the driver measure
// the width itself.
TagReportColumn Column(uint8_t type, const char* format, int32_t column, const void* value,
                       int16_t width = 0, uint8_t decimals = 0, uint8_t blankZero = 0)
{
    TagReportColumn c{};
    c.type = type;
    std::strncpy(c.format, format, sizeof c.format);
    c.column = column;
    c.width = width;
    c.value = value;
    c.decimals = decimals;
    c.blankZero = blankZero;
    return c;
}

// ------------------------------------------------------------ report files

TEST_F(TextReportTest, ReportFileBytes)
{
    // These values are static so the capture-less step lambdas can point at them, and so they
    // outlive the row arrays that hold their addresses.
    static const char* kAb = "ab";
    static const char* kCd = "c\"d";
    static const double kAmount = 1234.5;
    static const double kZero = 0.0;
    static const int32_t kCount = 42;
    struct Case {
        const char* what;
        uint8_t kind;
        int width;
        Steps steps;
        std::string bytes;
    } cases[] = {
        {"text at a column, ended at the page width", 0, 10,
         [](TextReportState& s) { TextReportWriteText(&s, "Hello", 2, 1); }, "  Hello   \r\n"},
        {"centred text and two new lines", 0, 10,
         [](TextReportState& s) { TextReportWriteText(&s, "ab", -1, 2); }, "    ab    \r\n\r\n"},
        {"a page end is a form feed and counts the page", 0, 4,
         [](TextReportState& s) {
             // Width 4 pads "x" to "x   " before the line end. Ending the page adds a form feed,
             // moves Page from 1 to 2 and resets the line count.
             TextReportWriteText(&s, "x", 0, 1);
             TextReportEndPage(&s);
             EXPECT_EQ(s.Page, 2);
             EXPECT_EQ(s.LinesOnPage, 0);
         },
         "x   \r\n\f"},
        {"page 7 of an 80-column page at column 61", 0, 0,
         [](TextReportState& s) {
             // At the default 80 columns, column -1 puts the ten characters of "Page no. 7" at
             // column 61 (80 - 19), followed by nine padding spaces.
             s.Page = 7;
             TextReportWritePageNumber(&s, -1, 1);
         },
         std::string(61, ' ') + "Page no. 7" + std::string(9, ' ') + "\r\n"},
        {"a dash line from column 1", 0, 6,
         [](TextReportState& s) { TextReportWriteDashLine(3, 1, &s); }, " ---  \r\n"},
        {"text past the buffer's end is cut", 0, 319,
         [](TextReportState& s) {
             // The 400 x's at column 300 keep only 19 characters (300 + 19 = 319). Text placed at
             // column 5000 adds nothing, so the second line is 319 blanks.
             const std::string longText(400, 'x');
             TextReportWriteText(&s, longText.c_str(), 300, 1);
             TextReportWriteText(&s, "far", 5000, 1);
         },
         std::string(300, ' ') + std::string(19, 'x') + "\r\n" + std::string(319, ' ') + "\r\n"},
        {"a caller's line goes out as it stands", 0, 0,
         [](TextReportState& s) {
             // A line the caller fills itself goes out exactly as LineLength says, with no padding
             // and no added line end.
             std::memcpy(s.Line, "raw\r\n", 5);
             s.LineLength = 5;
             TextReportWriteLine(&s);
         },
         "raw\r\n"},
        {"column row at the entries' columns", 0, 24,
         [](TextReportState& s) {
             // At width 24, "ab" sits in columns 1-4, 42 is right-aligned in columns 8-12 and
             // 1234.50 in columns 14-22, and the line is padded to 24.
             TagReportColumn row[] = {Column(2, "%-4s", 1, kAb), Column(7, "%5d", 8, &kCount),
                                      Column(10, "%9.2f", 14, &kAmount), Column(0, "", 0, nullptr)};
             TextReportWriteColumnRow(&s, row, 1);
         },
         " ab        42   1234.50 \r\n"},
        {"a column that would pass column 317 stops the row", 0, 0,
         [](TextReportState& s) {
             // The entry at column 315 would run past 317. It ends the row there, so the later
             // entry at column 5 is not written either, and only "ab" is padded to 80.
             TagReportColumn row[] = {Column(2, "%-2s", 0, kAb), Column(2, "%-4s", 315, kAb),
                                      Column(2, "%-2s", 5, kAb), Column(0, "", 0, nullptr)};
             TextReportWriteColumnRow(&s, row, 1);
         },
         "ab" + std::string(78, ' ') + "\r\n"},
        {"blank zero and skipped columns", 0, 12,
         [](TextReportState& s) {
             // A zero double with blankZero set leaves its six columns blank. The entry marked
             // skip at column 9 is left out, leaving only "ab" at column 6.
             TagReportColumn row[] = {Column(10, "%6.2f", 0, &kZero, 0, 0, 1),
                                      Column(2, "%-2s", 6, kAb), Column(2, "%-2s", 9, kAb),
                                      Column(0, "", 0, nullptr)};
             row[2].skip = 1;
             TextReportWriteColumnRow(&s, row, 1);
         },
         "      ab    \r\n"},
        {"a double with decimals is scaled", 0, 8,
         [](TextReportState& s) {
             // With decimals set, the stored 12345 comes out as 123.45 under "%8.2lf", so the
             // driver scales the double before formatting it.
             static const double cents = 12345;
             TagReportColumn row[] = {Column(10, "%8.2lf", 0, &cents, 0, 3),
                                      Column(0, "", 0, nullptr)};
             TextReportWriteColumnRow(&s, row, 1);
         },
         "  123.45\r\n"},
        {"a rule over measured widths", 0, 12,
         [](TextReportState& s) {
             // With width 0 the rule length is measured from each entry's format text: "Name"
             // gives 4 and "Qty" gives 3. The measured width is written back into the entry.
             TagReportColumn row[] = {Column(2, "Name", 0, nullptr), Column(2, "Qty", 6, nullptr),
                                      Column(0, "", 0, nullptr)};
             TextReportWriteColumnRule(&s, row, 1, '=');
             EXPECT_EQ(row[1].width, 3);
         },
         "====  ===   \r\n"},
        {"delimited: two text fields, the last separator gives way to the line end", 1, 0,
         [](TextReportState& s) {
             // Delimited output ignores columns. Text fields are quoted, an embedded quote is
             // doubled, the "%-6s" padding is trimmed, and no separator follows the last field.
             TagReportColumn row[] = {Column(2, "%-6s", 0, kAb), Column(2, "%-6s", 9, kCd),
                                      Column(7, "%d", 20, &kCount), Column(0, "", 0, nullptr)};
             TextReportWriteColumnRow(&s, row, 1);
             TextReportEndPage(&s);  // no form feed in delimited text
             EXPECT_EQ(s.Page, 2);
         },
         "\"ab\",\"c\"\"d\",42\r\n"},
        {"delimited text places no free text", 1, 0,
         [](TextReportState& s) {
             // Free text never reaches delimited output, so only the column row appears.
             TextReportWriteText(&s, "heading", 0, 1);
             TagReportColumn row[] = {Column(2, "%s", 0, kAb), Column(0, "", 0, nullptr)};
             TextReportWriteColumnRow(&s, row, 1);
         },
         "\"ab\"\r\n"},
        {"delimited: a value holding the separator is enclosed, a padded number trimmed", 1, 0,
         [](TextReportState& s) {
             // The one-character value "," holds the separator and is enclosed. The number
             // formatted as "  1234.50" loses its leading blanks and stays unquoted.
             static const char kComma = ',';
             TagReportColumn row[] = {Column(1, "%c", 0, &kComma), Column(10, "%9.2f", 9, &kAmount),
                                      Column(2, "%-6s", 20, kAb), Column(0, "", 0, nullptr)};
             TextReportWriteColumnRow(&s, row, 1);
         },
         "\",\",1234.50,\"ab\"\r\n"},
    };
    // The earlier output is removed so that TextReportOpen finds no existing file and does not ask
    // whether to overwrite, append or cancel, which no script answers here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(data_ / "out.prn");
        TextReportState& s = FileRequest("out.prn", c.kind, c.width);
        ASSERT_EQ(TextReportOpen(&s), 1) << Transcript();
        c.steps(s);
        TextReportClose(&s);
        EXPECT_EQ(Read("out.prn"), c.bytes);
        EXPECT_EQ(AsideFilesLeft(data_), 0);
    }
}

// With a blank separator and a single-quote qualifier, dropping the trailing separator must not
// also take the closing quote of "cd".
TEST_F(TextReportTest, DelimitedTextWithABlankSeparatorKeepsTheLastCharacter)
{
    static const char* kAb = "ab";
    static const char* kCd = "cd";
    TextReportState& s = FileRequest("out.txt", 1);
    s.Separator = ' ';
    s.Qualifier = '\'';
    ASSERT_EQ(TextReportOpen(&s), 1);
    TagReportColumn row[] = {Column(2, "%s", 0, kAb), Column(2, "%s", 0, kCd),
                             Column(0, "", 0, nullptr)};
    TextReportWriteColumnRow(&s, row, 1);
    TextReportClose(&s);
    EXPECT_EQ(Read("out.txt"), "'ab' 'cd'\r\n");
}

TEST_F(TextReportTest, PageHeadingKeepsItsHeight)
{
    TextReportState& s = FileRequest("head.prn", 0, 40);
    ASSERT_EQ(TextReportOpen(&s), 1);
    EXPECT_EQ(s.HeadingCount, 4);  // name and two address lines that are not blank
    EXPECT_STREQ(s.PhoneFax, "Phone : (555) 123-4567  Fax : (555) 765-4321");
    // The date and time are read from the state the heading uses, so the expected bytes do not
    // depend on the clock.
    const std::string date = s.Heading2;
    const std::string time = s.Heading1;
    // In the full heading, the name is centred at column 14 ((40 - 11) / 2). The page number at
    // column 21 (40 - 19) overwrites the end of the name. The non-blank address lines start at
    // column 20, and two blank lines follow.
    TextReportWritePageHeading(&s, 0, 20, 1);
    s.FullHeading = 0;
    // The short heading puts the name and the non-blank address lines at column 2. It also ends
    // with two blank lines, so it takes the same five lines as the full one.
    TextReportWritePageHeading(&s, 0, 2, 0);
    TextReportClose(&s);
    auto line = [](std::string text) {
        text.resize(40, ' ');
        return text + "\r\n";
    };
    std::string first = line(" " + date);
    first.replace(14, 11, "Corner Shop");
    first.replace(21, 10, "Page no. 1");
    const std::string blank = "\r\n";  // a line without text is its line end
    std::string expected = first;
    std::string second = line(" " + time);
    second.replace(20, 13, "1 High Street");
    expected += second + line(std::string(20, ' ') + "Springfield") + blank + blank;
    expected +=
        line("  Corner Shop") + line("  1 High Street") + line("  Springfield") + blank + blank;
    EXPECT_EQ(Read("head.prn"), expected);
}

TEST_F(TextReportTest, CopiesRepeatEachPageAfterItsFormFeed)
{
    TextReportState& s = FileRequest("copies.prn", 0, 3);
    const int32_t copies = 3;
    // Copies is filled by copying the bytes of an int32 into the field.
    std::memcpy(s.Copies, &copies, sizeof copies);
    ASSERT_EQ(TextReportOpen(&s), 1);
    TextReportWriteText(&s, "p1", 0, 1);
    TextReportEndPage(&s);
    TextReportWriteText(&s, "p2", 0, 1);
    TextReportEndPage(&s);
    TextReportClose(&s);
    const std::string one = "p1 \r\n\f", two = "p2 \r\n\f";
    // Each page is written three times, each time with its form feed, before the next page begins.
    EXPECT_EQ(Read("copies.prn"), one + one + one + two + two + two);
}

TEST_F(TextReportTest, HtmlIsEscapedBetweenTheTemplateHeadAndTail)
{
    TextReportState& s = FileRequest("out.htm", TEXT_EXPORT_HTML, 8);
    ASSERT_EQ(TextReportOpen(&s), 1) << Transcript();
    // The raw text is 7 characters, so width 8 adds one space. The padding counts the unescaped
    // characters, and the escaped entities are longer than the column they fill.
    TextReportWriteText(&s, "<a&\"b\">", 0, 1);
    TextReportEndPage(&s);  // no form feed in HTML
    TextReportClose(&s);
    // the generator is this program at its release
    char version[48];
    // The generator line is built from the version macros, so the expected head follows the
    // program's own version numbers.
    std::snprintf(version, sizeof version, "Version %02d.%02d.%02d.000", BWPS_VERSION_MAJOR,
                  BWPS_VERSION_MINOR, BWPS_VERSION_PATCH);
    const std::string head =
        "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
        "<meta name=\"generator\" content=\"" +
        std::string(version) +
        "\">\r\n"
        "<!-- " +
        version +
        " -->\r\n"
        "<style>pre { font-size: calc(3 * 0.25em + 0.25em); }</style>\r\n"
        "</head>\r\n<body>\r\n<pre>\r\n";
    const std::string tail = "</pre>\r\n</body>\r\n</html>\r\n";
    EXPECT_EQ(Read("out.htm"), head + "&lt;a&amp;&quot;b&quot;&gt; \r\n" + tail);
}

TEST_F(TextReportTest, SpreadsheetRowsTakeTextAndNumberCells)
{
    static const char* kName = "Nuts, \"big\"";
    static const double kPrice = 2.5;
    // Both spreadsheet kinds are read back with openpyxl, so both must produce a workbook it can
    // load.
    for (uint8_t kind : {TEXT_EXPORT_XLS, TEXT_EXPORT_WK3}) {
        SCOPED_TRACE(kind);
        fs::remove(data_ / "out.xlsx");
        TextReportState& s = FileRequest("out.xlsx", kind);
        ASSERT_EQ(TextReportOpen(&s), 1) << Transcript();
        TagReportColumn row[] = {Column(2, "%-12s", 0, kName), Column(10, "%6.2f", 14, &kPrice),
                                 Column(0, "", 0, nullptr)};
        TextReportWriteColumnRow(&s, row, 1);
        TextReportWriteText(&s, "ignored", 0, 0);
        TextReportEndPage(&s);
        EXPECT_EQ(s.Page, 2);
        TextReportClose(&s);
        // The text keeps its comma and quotes but loses the "%-12s" padding. The price becomes the
        // numeric cell 2.5, not the padded text "  2.50". The free text and the page end add
        // nothing to the sheet.
        EXPECT_EQ(SheetRows("out.xlsx"), "('Nuts, \"big\"', 2.5)\n");
    }
}

// ------------------------------------------------------------ existing files

TEST_F(TextReportTest, AnExistingReportFileIsOverwrittenAppendedOrKept)
{
    const std::string old = "an older and much longer report\r\n";
    struct Case {
        const char* script;
        uint8_t kind;
        bool opens;
        std::string bytes;
    } cases[] = {
        {"answer Overwrite\n", 0, true, "new \r\n"},  // nothing of the old report is left
        {"answer Append\n", 0, true, old + "new \r\n"},
        {"answer Cancel\n", 0, false, old},
        {"answer Overwrite\n", TEXT_EXPORT_XLS, true, "('new',)\n"},
        {"answer Cancel\n", TEXT_EXPORT_XLS, false, old},
    };
    // Each case writes the longer old report first. An overwrite must therefore truncate it,
    // leaving none of the old bytes after "new \r\n".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Write("out.prn", old);
        Script(c.script);
        TextReportState& s = FileRequest("out.prn", c.kind, 4);
        ASSERT_EQ(TextReportOpen(&s) == 1, c.opens) << Transcript();
        static const char* kNew = "new";
        // At width 4, text written with no new lines stays pending until TextReportNewLines ends
        // it as "new \r\n". For the spreadsheet kinds, only the column row reaches the sheet.
        TextReportWriteText(&s, "new", 0, 0);
        TagReportColumn row[] = {Column(2, "%s", 0, kNew), Column(0, "", 0, nullptr)};
        if (c.kind != 0)
            TextReportWriteColumnRow(&s, row, 1);
        else
            TextReportNewLines(&s, 1);
        // Close, and the writes before it, are also called after a cancelled open. The old file
        // must then be left unchanged.
        TextReportClose(&s);
        if (c.kind != 0 && c.opens)
            EXPECT_EQ(SheetRows("out.prn"), c.bytes);
        else
            EXPECT_EQ(Read("out.prn"), c.bytes);
        EXPECT_EQ(AsideFilesLeft(data_), 0);
        // Each case's single answer must be used up, which shows the existing file did trigger the
        // question.
        EXPECT_EQ(FxScriptRemaining(), 0);
    }
}

TEST_F(TextReportTest, AWriteErrorAbortsOnceAndLeavesTheOldFile)
{
    Write("out.prn", "old\r\n");
    Script("answer Overwrite\n");
    TextReportState& s = FileRequest("out.prn", 0, 4);
    // The existing file is answered with Overwrite, yet after the abort it must still hold
    // "old\r\n", because the new bytes never replace it.
    ASSERT_EQ(TextReportOpen(&s), 1);
    TextReportWriteText(&s, "one", 0, 1);
    ::close(s.FileHandle);  // the disk goes away under the report
    // The write that fails on the closed handle sets Aborted and shows the message. The calls
    // after it, including close, must stay silent.
    TextReportWriteText(&s, "two", 0, 1);
    EXPECT_EQ(s.Aborted, 1);
    EXPECT_TRUE(Shows("The report could not be written")) << Transcript();
    FxTranscriptClear();
    TextReportWriteText(&s, "three", 0, 1);
    TextReportEndPage(&s);
    TextReportClose(&s);
    EXPECT_FALSE(Shows("The report could not be written")) << Transcript();
    EXPECT_EQ(Read("out.prn"), "old\r\n");
    EXPECT_EQ(AsideFilesLeft(data_), 0);
}

TEST_F(TextReportTest, OpenFailures)
{
    struct Case {
        const char* what;
        Steps prepare;
        const char* shown;
    } cases[] = {
        {"a file name without a name", [this](TextReportState&) { FileRequest("", 0); },
         "The report file could not be created"},
        {"a folder that does not exist",
         [this](TextReportState&) { FileRequest("missing/out.prn", 0); },
         "The work file could not be created"},
        {"an HTML export without its template",
         [this](TextReportState&) {
             FxCloseStringFiles();
             FileRequest("out.htm", TEXT_EXPORT_HTML);
         },
         "The report file could not be created"},
        {"no preset destination and the destination screen left without F10",
         [this](TextReportState&) { FileRequest("out.prn", 0).PresetDestination = 0; },
         "run end RSDosReportDispScreen"},
        {"no company record",
         [this](TextReportState& s) {
             RecmanReset();
             // Wiping data_ and recreating an empty general file leaves no company record for the
             // heading.
             fs::remove_all(data_);
             fs::create_directories(data_);
             CreateGeneralFile();
             FileRequest("out.prn", 0);
             (void)s;
         },
         nullptr},
    };
    // Each prepare step builds its own request on the shared state, and the string files closed by
    // the HTML case stay closed for the cases after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FxTranscriptClear();
        c.prepare(*state_);
        // A failed open must leave FileHandle at -1, and the following close must neither create
        // out.prn nor leave an aside file.
        EXPECT_EQ(TextReportOpen(state_.get()), 0);
        EXPECT_EQ(state_->FileHandle, -1);
        if (c.shown != nullptr) {
            EXPECT_TRUE(Shows(c.shown)) << Transcript();
        }
        TextReportClose(state_.get());
        EXPECT_FALSE(fs::exists(data_ / "out.prn"));
        EXPECT_EQ(AsideFilesLeft(data_), 0);
    }
}

// ------------------------------------------------------------ printers

TEST_F(TextReportTest, PrinterPortsTakeTheCodesAndTheLines)
{
    const std::string normal = Codes(0x12), condensed = Codes(0x0F);
    struct Case {
        const char* what;
        uint8_t port;
        Steps steps;
        const char* file;
        std::string bytes;
    } cases[] = {
        {"parallel: codes, the line at the page width, codes again", 2,
         [](TextReportState& s) { TextReportWriteText(&s, "hi", 0, 1); }, "LPT2.out",
         normal + "hi" + std::string(78, ' ') + "\r\n" + normal},
        {"serial: the codes as text", 4,
         [](TextReportState& s) { TextReportWriteText(&s, "hi", 1, 1); }, "COM1.out",
         "\x12" + std::string(" hi") + std::string(77, ' ') + "\r\n\x12"},
        {"CR-only line ends", 1,
         [](TextReportState& s) {
             // With CrOnly set, each new line ends with a carriage return alone, so two new lines
             // give "\r\r".
             s.CrOnly = 1;
             TextReportNewLines(&s, 2);
         },
         "LPT1.out", normal + "\r\r" + normal},
        {"condensed toggled on and off", 3,
         [](TextReportState& s) {
             // Each toggle sends a code block: condensed first, then normal. Close adds the final
             // normal block.
             TextReportToggleCondensed(&s);
             EXPECT_EQ(s.Condensed, 1);
             TextReportToggleCondensed(&s);
             EXPECT_EQ(s.Condensed, 0);
         },
         "LPT3.out", normal + condensed + normal + normal},
        {"a raw re-open of the port keeps printing to it", 1,
         [](TextReportState& s) {
             // Re-opening with 0 keeps output going to LPT1.out. After the re-open with 1, "lost"
             // never reaches the file.
             EXPECT_EQ(TextReportReopenPrinter(&s, 0), 1);
             TextReportWriteText(&s, "raw", 0, 1);
             EXPECT_EQ(TextReportReopenPrinter(&s, 1), 1);
             TextReportWriteText(&s, "lost", 0, 1);  // the port is closed
         },
         "LPT1.out", normal + "raw" + std::string(77, ' ') + "\r\n" + normal},
    };
    // The default width of 0 becomes 80 on every port tried here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(data_ / c.file);
        TextReportState& s = PrinterRequest(c.port);
        ASSERT_EQ(TextReportOpen(&s), 1) << Transcript();
        EXPECT_EQ(s.Width, 80);
        c.steps(s);
        TextReportClose(&s);
        EXPECT_EQ(Read(c.file), c.bytes);
    }
}

TEST_F(TextReportTest, ACondensedPrinterReportIs136Wide)
{
    TextReportState& s = PrinterRequest(1);
    // Condensed set before the open widens the page to 136 columns, so "x" is followed by 135
    // spaces. Output starts with the condensed block and ends with the normal one.
    s.Condensed = 1;
    ASSERT_EQ(TextReportOpen(&s), 1);
    EXPECT_EQ(s.Width, 136);
    TextReportWriteText(&s, "x", 0, 1);
    TextReportClose(&s);
    EXPECT_EQ(Read("LPT1.out"), Codes(0x0F) + "x" + std::string(135, ' ') + "\r\n" + Codes(0x12));
}

TEST_F(TextReportTest, AMissingPrinterPortAsksAndOpensNothing)
{
    // With no device folder and an empty data folder, the port cannot be opened. The first answer
    // retries and the second cancels, and FxScriptRemaining confirms both were used.
    FxSetDeviceFolder(nullptr);
    FxSetDataFolder("");
    Script("answer Retry\nanswer Cancel\n");
    TextReportState& s = PrinterRequest(1);
    EXPECT_EQ(TextReportOpen(&s), 0);
    EXPECT_TRUE(Shows("The printer is not ready.")) << Transcript();
    EXPECT_EQ(s.ParallelHandle, -1);
    EXPECT_EQ(FxScriptRemaining(), 0);
    TextReportClose(&s);
}

// ------------------------------------------------------------ the screen

TEST_F(TextReportTest, ScreenReportIndexesEachLineAndRemovesItsFiles)
{
    std::memset(state_.get(), 0, sizeof *state_);
    state_->PresetDestination = TEXT_REPORT_TO_SCREEN;
    state_->Width = 4;
    state_->Quiet = 1;
    // A screen report writes to a temporary file in the program folder. The first free name here
    // is VF0.PRN.
    ASSERT_EQ(TextReportOpen(state_.get()), 1) << Transcript();
    EXPECT_EQ(std::string(state_->FileName), (program_ / "VF0.PRN").string());
    TextReportWriteText(state_.get(), "ab", 0, 2);
    TextReportEndPage(state_.get());
    // "ab" with two new lines and a page end gives three screen lines: the padded text, an empty
    // line and the form feed.
    EXPECT_EQ(state_->ScreenLines, 3);
    std::ifstream prn(program_ / "VF0.PRN", std::ios::binary),
        ndx(program_ / "VF0.NDX", std::ios::binary);
    std::stringstream p, n;
    p << prn.rdbuf();
    // Both files are read while the report is still open, because closing removes them.
    n << ndx.rdbuf();
    EXPECT_EQ(p.str(), "ab  \r\n\r\n\f");
    const unsigned char index[] = {6, 0, 0, 0, 0, 0, 2, 0, 6, 0, 0, 0, 1, 0, 8, 0, 0, 0};
    EXPECT_EQ(n.str(), std::string(reinterpret_cast<const char*>(index), sizeof index));
    TextReportClose(state_.get());
    EXPECT_FALSE(fs::exists(program_ / "VF0.PRN"));
    EXPECT_FALSE(fs::exists(program_ / "VF0.NDX"));
}

TEST_F(TextReportTest, AllTemporaryNamesTakenFailsTheScreenReport)
{
    // Every temporary name from VF0 upward is taken, so the open finds no free name and fails
    // without creating an index file.
    for (int n = 0; n < TEXT_REPORT_TEMP_NAMES; ++n)
        std::ofstream(program_ / ("VF" + std::to_string(n) + ".PRN")) << "x";
    std::memset(state_.get(), 0, sizeof *state_);
    state_->PresetDestination = TEXT_REPORT_TO_SCREEN;
    EXPECT_EQ(TextReportOpen(state_.get()), 0);
    EXPECT_TRUE(Shows("The report file could not be created")) << Transcript();
    EXPECT_FALSE(fs::exists(program_ / "VF0.NDX"));
    // Freeing VF24 alone makes the next open pick that name while VF0 is still taken. This
    // requires TEXT_REPORT_TEMP_NAMES to be at least 25.
    fs::remove(program_ / "VF24.PRN");
    EXPECT_EQ(TextReportOpen(state_.get()), 1);
    EXPECT_EQ(std::string(state_->FileName), (program_ / "VF24.PRN").string());
    TextReportClose(state_.get());
}

TEST_F(TextReportTest, TheColumnLimitAndTheOrdinals)
{
    EXPECT_EQ(TextReportColumnLimit(), 256);
    // Each ordinal must resolve to the address of the exported function it is checked against.
    EXPECT_EQ(BWPSOrdinal(758), reinterpret_cast<void*>(&TextReportOpen));
    EXPECT_EQ(BWPSOrdinal(774), reinterpret_cast<void*>(&TextReportWriteColumnRow));
    EXPECT_EQ(BWPSOrdinal(769), reinterpret_cast<void*>(&TextReportReopenPrinter));
}

}  // namespace
}  // namespace bwps::test
