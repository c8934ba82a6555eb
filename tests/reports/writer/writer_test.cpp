// The report writer over a throw-away installation: each destination and
// output mode with a small report, the engine's request blocks at their
// offsets, the files read back by their own readers (openpyxl, pdftotext,
// an HTML parser), and the failures that must leave old files whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bwps/custom_forms.h"
#include "bwps/records/labels.h"
#include "bwps/records/masters.h"
#include "bwps/report_services.h"
#include "bwps/screen_fields.h"
#include "bwps/screens.h"
#include "fx.h"
#include "report_engine.h"
#include "tests/setup/station_fixture.h"
#include "tests/support/standard_error.h"

extern "C" BWPS_EXPORT void ResetReportWriterState(void);

namespace bwps::test {
namespace {

// The files written aside that are left in the folder (hidden, named
// ".NAME.bwps-aside-XXXXXX").
int AsideFilesLeft(const std::filesystem::path& folder)
{
    int left = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        left += e.path().filename().string().find(".bwps-aside-") != std::string::npos;
    return left;
}

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Shell(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
            out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

// The words of a page, in order of their text, rules left out: the PDF
// draws rules as lines and may order words of different fonts otherwise.
// The time of day of the heading is left out too: a preview and a PDF made
// a moment apart may straddle a minute.
std::string Words(const std::string& text)
{
    static const std::regex timeOfDay(R"(\d{1,2}:\d{2}(:\d{2})?([aApP][mM])?)");
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        if (word.find_first_not_of("-=") != std::string::npos && !std::regex_match(word, timeOfDay))
            words.push_back(word);
    std::sort(words.begin(), words.end());
    std::string out;
    for (const std::string& w : words)
        out += w + " ";
    return out;
}

class WriterTest : public InstallationTest {
protected:
    void SetUp() override
    {
        InstallationTest::SetUp();
        ResetReportWriterState();
        const std::string built = Folder(bwpstest::BuiltBaseFolder());
        FxOpenStringFiles(built.c_str(), "WBPSRSC1.DAT", "WBPSRSC2.DAT");
        CreateGeneralFile();
        PutCompany("Corner Shop & Sons", "1 High Street");
        EngPrinter pdf{};
        std::snprintf(pdf.name, sizeof pdf.name, "PDF files");
        std::snprintf(pdf.folder, sizeof pdf.folder, "prints/");
        pdf.isDefault = 1;
        ASSERT_EQ(BrmRepPutPrinter(Folder(base_).c_str(), &pdf), 0);
        FxTranscriptClear();
    }
    void TearDown() override
    {
        ResetReportWriterState();
        InstallationTest::TearDown();
    }

    void PutCompany(const char* name, const char* line1)
    {
        uint8_t record[GENERAL_COMPANY_SIZE] = {};
        std::memcpy(record, GENERAL_KEY_COMPANY, GENERAL_KEY_SIZE - 1);
        std::memset(record + 16, ' ', 40);
        std::memcpy(record + 16, name, std::strlen(name));
        std::memset(record + 98, ' ', 40);
        std::memcpy(record + 98, line1, std::strlen(line1));
        PutGeneralRecord(record, sizeof record);
    }

    // A small report: heading, a column row of a text and an amount, a
    // rule, a second row; `pages` pages.
    void WriteSmallReport(TagRepInfo& r, int pages = 1)
    {
        for (int p = 0; p < pages; ++p) {
            if (p > 0)
                ReportEndPage(&r);
            ReportWritePageHeading(&r, 0);
            const char* names[2] = {"Nuts <big> & bolts", "Washers"};
            const double amounts[2] = {1234.5, -7.25};
            for (int i = 0; i < 2; ++i) {
                std::array<TagRepColumn, 3> row{};
                row[0].type = REPORT_TYPE_TEXT;
                std::snprintf(row[0].format, sizeof row[0].format, "%%-20s");
                row[0].value = names[i];
                row[0].column = 2;
                row[0].width = 20;
                row[1].type = REPORT_TYPE_DOUBLE;
                std::snprintf(row[1].format, sizeof row[1].format, "%%12.2f");
                row[1].value = &amounts[i];
                row[1].column = 30;
                row[1].width = 12;
                ReportWriteColumnRow(&r, row.data(), 1);
                if (i == 0)
                    ReportWriteColumnRule(&r, row.data(), 1, '-');
            }
        }
    }

    TagRepInfo Silent(int destination)
    {
        TagRepInfo r;
        std::memset(&r, 0, sizeof r);
        r.silent = 1;
        r.keepStatus = 1;
        r.destination = static_cast<uint8_t>(destination);
        return r;
    }
};

TEST_F(WriterTest, EngineBlocksAreReadAtTheirOffsets)
{
    struct Case {
        int code;
        int size;
        std::vector<std::pair<int, std::vector<uint8_t>>> bytes;  // offset, bytes
        int EngDecoded::*field;
        int expected;
    };
    const Case cases[] = {
        {ENG_CMD_STRING,
         356 + 3,
         {{4, {5, 0}}, {6, {7, 0}}, {8, {0xFE}}, {11, {3, 0}}, {356, {'a', 'b', 'c'}}},
         &EngDecoded::column,
         5},
        {ENG_CMD_STRING, 356 + 3, {{6, {7, 0}}, {11, {3, 0}}}, &EngDecoded::line, 7},
        {ENG_CMD_STRING, 356 + 3, {{8, {0xFE}}, {11, {3, 0}}}, &EngDecoded::align, -2},
        {ENG_CMD_STRING, 356 + 3, {{13, {40, 0}}}, &EngDecoded::width, 40},
        {ENG_CMD_OUT_TEXT,
         22,
         {{4, {1, 0}}, {8, {9, 0}}, {13, {'='}}, {16, {17, 0}}},
         &EngDecoded::column2,
         9},
        {ENG_CMD_OUT_TEXT, 22, {{13, {'='}}}, &EngDecoded::fill, '='},
        {ENG_CMD_OUT_TEXT, 22, {{16, {17, 0}}}, &EngDecoded::fillCode, 17},
        {ENG_CMD_BOX, 26, {{8, {30, 0}}, {14, {2, 0}}}, &EngDecoded::column2, 30},
        {ENG_CMD_BOX, 26, {{14, {2, 0}}}, &EngDecoded::style, 2},
        {ENG_CMD_PICTURE,
         276,
         {{265, {3, 0}}, {267, {4, 0}}, {271, {6, 0}}},
         &EngDecoded::height,
         6},
        {ENG_CMD_PICTURE, 276, {{267, {4, 0}}}, &EngDecoded::line, 4},
        {ENG_CMD_FORMATTED,
         13 + 2,
         {{4, {11, 0}}, {11, {2, 0}}, {13, {'h', 'i'}}},
         &EngDecoded::column,
         11},
        {ENG_CMD_TEXT_BOX,
         25 + 2,
         {{9, {0x10, 0, 0, 0}}, {21, {2, 0, 0, 0}}},
         &EngDecoded::value1,
         16},
        {ENG_CMD_TEXT_BOX, 25 + 2, {{13, {0x20, 0, 0, 0}}}, &EngDecoded::value2, 32},
        {ENG_CMD_PAGE_FORMAT,
         22,
         {{5, {2}}, {6, {17}}, {14, {9, 0, 0, 0}}},
         &EngDecoded::width,
         17},
        {ENG_CMD_PAGE_FORMAT, 22, {{14, {9, 0, 0, 0}}}, &EngDecoded::value1, 9},
        {ENG_CMD_PAGE_FORMAT, 22, {{18, {8, 0, 0, 0}}}, &EngDecoded::value2, 8},
        {ENG_CMD_MARGINS, 20, {{12, {75, 0, 0, 0}}}, &EngDecoded::column2, 75},
        {ENG_CMD_FONT,
         44,
         {{4, {3}}, {5, {'M'}}, {37, {14, 0}}, {39, {1}}},
         &EngDecoded::height,
         14},
        {ENG_CMD_FONT, 44, {{39, {5}}}, &EngDecoded::style, 5},
        {ENG_CMD_BLOCK_BEGIN, 8, {{4, {12, 0}}, {6, {5, 0}}}, &EngDecoded::font, 5},
        {ENG_CMD_FONT_BASE, 9, {{4, {17}}}, &EngDecoded::font, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::vector<uint8_t> block(static_cast<size_t>(c.size), 0);
        block[0] = static_cast<uint8_t>(c.code);
        block[1] = static_cast<uint8_t>(c.code >> 8);
        block[2] = static_cast<uint8_t>(c.size);
        block[3] = static_cast<uint8_t>(c.size >> 8);
        for (const auto& [offset, bytes] : c.bytes)
            std::memcpy(block.data() + offset, bytes.data(), bytes.size());
        EngDecoded d;
        ASSERT_EQ(EngDecode(block.data(), c.size, &d), 0);
        EXPECT_EQ(d.*(c.field), c.expected);
    }
    // Texts are cut to their length words; a short block is refused.
    std::vector<uint8_t> block(360, 'x');
    const EngHead head{ENG_CMD_STRING, 360};
    std::memcpy(block.data(), &head, sizeof head);
    block[11] = 2;
    block[12] = 0;
    EngDecoded d;
    ASSERT_EQ(EngDecode(block.data(), 360, &d), 0);
    EXPECT_STREQ(d.text, "xx");
    EXPECT_EQ(EngDecode(block.data(), 100, &d), -1);
    EngHead stringHead = head;
    EXPECT_EQ(BrmReportEngine(-1, ENGINE_COMMAND, &stringHead), -1)
        << "no job: a string is refused";
    const EngPageEnd end{{ENG_CMD_PAGE_END, 8}, 3};
    EXPECT_EQ(BrmReportEngine(-1, ENGINE_COMMAND, const_cast<EngPageEnd*>(&end)), 0)
        << "no job: a page end is taken";
}

TEST_F(WriterTest, TextFileGetsHeadingRowsRulesAndCopies)
{
    const fs::path file = data_ / "LIST.PRN";
    TagRepInfo r = Silent(REPORT_TO_TEXT_FILE);
    std::snprintf(r.outputFile, sizeof r.outputFile, "%s", file.c_str());
    r.copies = 3;
    ASSERT_EQ(ReportOpen(&r, "Stock list"), 1) << Transcript();
    WriteSmallReport(r);
    ReportEndPage(&r);
    EXPECT_EQ(r.aborted, 0) << "a page end without an engine job does not abort a file";
    EXPECT_FALSE(fs::exists(file)) << "the file is put in place at the close";
    EXPECT_EQ(ReportClose(&r), 0);
    const std::string text = Slurp(file);
    EXPECT_NE(text.find("Corner Shop & Sons"), std::string::npos) << text;
    EXPECT_NE(text.find("Page 1"), std::string::npos);
    EXPECT_NE(text.find("  Nuts <big> & bolts               1234.50\r\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("  --------------------        ------------\r\n"), std::string::npos)
        << text;
    size_t copies = 0;
    for (size_t at = text.find("Washers"); at != std::string::npos;
         at = text.find("Washers", at + 1))
        ++copies;
    EXPECT_EQ(copies, 3u) << text;
}

// A headless print whose standard error is a terminal counts its pages
// there; into a pipe it writes nothing.
TEST_F(WriterTest, AHeadlessPrintCountsItsPagesOnAStandardErrorTerminal)
{
    auto print = [&](const char* name) {
        return [this, name] {
            TagRepInfo r = Silent(REPORT_TO_TEXT_FILE);
            std::snprintf(r.outputFile, sizeof r.outputFile, "%s", (data_ / name).c_str());
            ASSERT_EQ(ReportOpen(&r, "Stock list"), 1) << Transcript();
            WriteSmallReport(r, 3);
            EXPECT_EQ(ReportClose(&r), 0);
        };
    };
    const std::string shown = bwpstest::StandardErrorOnTerminal(print("TERMINAL.PRN"));
    EXPECT_NE(shown.find(": page 1"), std::string::npos) << shown;
    EXPECT_EQ(shown.back(), '\r') << "the line is cleared at the close: " << shown;
    EXPECT_NE(Slurp(data_ / "TERMINAL.PRN").find("Page 3"), std::string::npos);
    EXPECT_EQ(bwpstest::StandardErrorOnPipe(print("PIPE.PRN")), "");
    EXPECT_NE(Slurp(data_ / "PIPE.PRN").find("Page 3"), std::string::npos);
}

TEST_F(WriterTest, SilentFileReportKeepsTheCallersFileAndMode)
{
    struct Case {
        uint8_t mode;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {REPORT_MODE_SEPARATED, "list.csv", "\"Washers\",-7.25\r\n"},
        {REPORT_MODE_HTML, "list.htm", "Nuts &lt;big&gt; &amp; bolts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TagRepInfo r = Silent(REPORT_TO_TEXT_FILE);
        r.outputMode = c.mode;
        std::snprintf(r.outputFile, sizeof r.outputFile, "%s", (data_ / c.name).c_str());
        ASSERT_EQ(ReportOpen(&r, "List"), 1);
        EXPECT_EQ(r.outputMode, c.mode);
        WriteSmallReport(r);
        ReportClose(&r);
        const std::string text = Slurp(data_ / c.name);
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    }
    // separated values are the rows' records and nothing else: no empty
    // record where the rule or the page heading stood
    EXPECT_EQ(Slurp(data_ / "list.csv"), "\"Nuts <big> & bolts\",1234.50\r\n\"Washers\",-7.25\r\n");
    const std::string html = (data_ / "list.htm").string();
    const std::string parsed = Shell(
        "/usr/bin/python3 -c \"import html.parser,sys\nclass P(html.parser.HTMLParser):\n"
        "  t=''\n  def handle_data(s,d): "
        "s.t+=d\np=P();p.feed(open(sys.argv[1],encoding='utf-8').read());"
        "print(p.t)\" " +
        html);
    EXPECT_NE(parsed.find("Nuts <big> & bolts"), std::string::npos) << parsed;
    // the generator names the program's version, which this build knows
    const std::string head = Slurp(data_ / "list.htm");
    EXPECT_NE(head.find("<meta name=\"generator\" content=\"Version "), std::string::npos) << head;
    EXPECT_EQ(head.find("No version information"), std::string::npos) << head;
}

// A text cell a spreadsheet would take as a formula starts with an
// apostrophe in a report's separated values, and is shown as text; a
// negative amount stays a number.
TEST_F(WriterTest, SeparatedValuesKeepTextThatLooksLikeAFormulaText)
{
    const fs::path file = data_ / "formulas.csv";
    TagRepInfo r = Silent(REPORT_TO_TEXT_FILE);
    r.outputMode = REPORT_MODE_SEPARATED;
    std::snprintf(r.outputFile, sizeof r.outputFile, "%s", file.c_str());
    ASSERT_EQ(ReportOpen(&r, "List"), 1);
    const char* texts[] = {"=1+2", "+44 20 7946", "-minus", "@SUM(A1)", "plain"};
    const double amount = -7.25;
    for (const char* text : texts) {
        std::array<TagRepColumn, 3> row{};
        row[0].type = REPORT_TYPE_TEXT;
        std::snprintf(row[0].format, sizeof row[0].format, "%%-20s");
        row[0].value = text;
        row[0].width = 20;
        row[1].type = REPORT_TYPE_DOUBLE;
        std::snprintf(row[1].format, sizeof row[1].format, "%%12.2f");
        row[1].value = &amount;
        row[1].column = 30;
        row[1].width = 12;
        ReportWriteColumnRow(&r, row.data(), 1);
    }
    ReportClose(&r);
    EXPECT_EQ(Slurp(file),
              "\"'=1+2\",-7.25\r\n\"'+44 20 7946\",-7.25\r\n\"'-minus\",-7.25\r\n"
              "\"'@SUM(A1)\",-7.25\r\n\"plain\",-7.25\r\n");
}

// A report to a file named without a folder goes to the open company's
// folder, never to the program folder every company shares.
TEST_F(WriterTest, AReportToABareFileNameGoesToTheCompanyFolder)
{
    TagRepInfo r = Silent(REPORT_TO_TEXT_FILE);
    std::snprintf(r.outputFile, sizeof r.outputFile, "LISTING.TXT");
    ASSERT_EQ(ReportOpen(&r, "Stock list"), 1) << Transcript();
    WriteSmallReport(r);
    EXPECT_EQ(ReportClose(&r), 0);
    EXPECT_NE(Slurp(data_ / "LISTING.TXT").find("Washers"), std::string::npos);
    EXPECT_FALSE(fs::exists(fs::path(GetProgramPath()) / "LISTING.TXT"));
}

TEST_F(WriterTest, WorkbookKeepsNumbersAsNumbers)
{
    const fs::path file = data_ / "list.xlsx";
    TagRepInfo r = Silent(REPORT_TO_TEXT_FILE);
    r.outputMode = REPORT_MODE_SHEET;
    std::snprintf(r.outputFile, sizeof r.outputFile, "%s", file.c_str());
    ASSERT_EQ(ReportOpen(&r, "List"), 1) << Transcript();
    WriteSmallReport(r);
    ASSERT_EQ(ReportClose(&r), 0);
    const std::string cells = Shell(
        "/usr/bin/python3 -c \"import openpyxl,sys\nws=openpyxl.load_workbook(sys.argv[1]).active\n"
        "for row in ws.iter_rows(values_only=True): print(repr(row))\" " +
        file.string());
    EXPECT_NE(cells.find("('Nuts <big> & bolts', 1234.5)"), std::string::npos) << cells;
    EXPECT_NE(cells.find("('Washers', -7.25)"), std::string::npos) << cells;
    // A workbook must be named .xlsx: another name is refused and nothing is made.
    TagRepInfo bad = Silent(REPORT_TO_TEXT_FILE);
    bad.outputMode = REPORT_MODE_SHEET;
    std::snprintf(bad.outputFile, sizeof bad.outputFile, "%s", (data_ / "list.xls").c_str());
    EXPECT_EQ(ReportOpen(&bad, "List"), 0);
    EXPECT_FALSE(fs::exists(data_ / "list.xls"));
}

TEST_F(WriterTest, PreviewShowsWhatThePdfPrints)
{
    // The preview's page text in the transcript...
    TagRepInfo preview = Silent(REPORT_TO_PREVIEW);
    ASSERT_EQ(ReportOpen(&preview, "Stock list"), 1) << Transcript();
    WriteSmallReport(preview, 2);
    FxTranscriptClear();
    ASSERT_EQ(FxScriptLoad("key PgDn\nkey PgUp\nkey Esc\n"), 0);
    ASSERT_EQ(ReportClose(&preview), 0) << ReportEngineLastError();
    const std::string shown = Transcript();
    ASSERT_NE(shown.find("preview page 2 of 2"), std::string::npos) << shown;
    std::string page1;
    {
        std::istringstream in(shown.substr(0, shown.find("preview page 2 of 2")));
        for (std::string line; std::getline(in, line);) {
            const size_t at = line.find("preview| ");
            if (at != std::string::npos) {
                std::string text = line.substr(at + 9);
                if (!text.empty() && text.back() == '"')
                    text.pop_back();
                page1 += text + "\n";
            }
        }
    }
    // ... and the PDF of the same report.
    TagRepInfo pdf = Silent(REPORT_TO_EXPORT);
    pdf.exportKind = REPORT_EXPORT_FILE;
    std::snprintf(pdf.exportFile, sizeof pdf.exportFile, "%s", (data_ / "list.pdf").c_str());
    ASSERT_EQ(ReportOpen(&pdf, "Stock list"), 1);
    WriteSmallReport(pdf, 2);
    ASSERT_EQ(ReportClose(&pdf), 0) << ReportEngineLastError();
    const std::string text =
        Shell("pdftotext -f 1 -l 1 -layout " + (data_ / "list.pdf").string() + " -");
    EXPECT_EQ(Words(text), Words(page1)) << text << "\n---\n" << page1;
    EXPECT_NE(text.find("Nuts <big> & bolts"), std::string::npos);
    EXPECT_NE(Shell("pdfinfo " + (data_ / "list.pdf").string()).find("Pages:           2"),
              std::string::npos);
}

TEST_F(WriterTest, PrinterFolderGetsOnePdfPerJobInTheCompanyFolder)
{
    for (int job = 0; job < 2; ++job) {
        TagRepInfo r = Silent(REPORT_TO_PRINTER);
        ASSERT_EQ(ReportOpen(&r, "Stock list"), 1);
        WriteSmallReport(r);
        ASSERT_EQ(ReportClose(&r), 0) << ReportEngineLastError();
    }
    // the default printer's relative folder lies in the company's folder
    int pdfs = 0;
    for (const auto& entry : fs::directory_iterator(data_ / "prints"))
        pdfs += entry.path().extension() == ".pdf" ? 1 : 0;
    EXPECT_EQ(pdfs, 2);
    EXPECT_FALSE(fs::exists(program_ / "prints"));
}

// A spool queue gets the PDF on the input of "lp -d QUEUE" (here a stand-in
// lp first on the path); the PDF stays in the printer's folder whatever lp
// answers, and a refusal shows what lp said, not a pointer to a log.
TEST_F(WriterTest, ASpoolQueueTakesThePdfOrItsRefusalSaysWhy)
{
    const fs::path bin = data_ / "bin";
    fs::create_directories(bin);
    const fs::path spooled = data_ / "spooled.pdf";
    struct Case {
        const char* name;
        const char* lp;  // the stand-in's script; null: no lp on the path
        int result;
        const char* shown;
    } cases[] = {
        {"a queue that takes it",
         "#!/bin/sh\n[ \"$1 $2\" = \"-d office\" ] || exit 9\ncat > \"$SPOOLED\"\n"
         "echo 'request id is office-7 (1 file(s))'\n",
         0, nullptr},
        {"a queue that refuses it",
         "#!/bin/sh\ncat >/dev/null\necho 'lp: The printer or class does not exist.' >&2\n"
         "exit 1\n",
         1, "(lp: The printer or class does not exist); it is kept in "},
        {"no lp at all", nullptr, 1, "(lp could not be started: No such file or directory)"},
    };
    const std::string path = ::getenv("PATH") != nullptr ? ::getenv("PATH") : "";
    ::setenv("SPOOLED", spooled.c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(bin / "lp");
        fs::remove(spooled);
        if (c.lp != nullptr) {
            std::ofstream(bin / "lp") << c.lp;
            fs::permissions(bin / "lp", fs::perms::owner_all);
        }
        // without lp, the path holds the stand-in's folder alone
        ::setenv("PATH", c.lp != nullptr ? (bin.string() + ":" + path).c_str() : bin.c_str(), 1);
        EngPrinter queue{};
        std::snprintf(queue.name, sizeof queue.name, "Office laser");
        std::snprintf(queue.folder, sizeof queue.folder, "%s", (data_ / "spool").c_str());
        std::snprintf(queue.queue, sizeof queue.queue, "office");
        queue.isDefault = 1;
        ASSERT_EQ(BrmRepPutPrinter(Folder(base_).c_str(), &queue), 0);
        TagRepInfo r = Silent(REPORT_TO_PRINTER);
        ASSERT_EQ(ReportOpen(&r, "Stock list"), 1);
        WriteSmallReport(r);
        FxTranscriptClear();
        const int result = ReportClose(&r);
        ::setenv("PATH", path.c_str(), 1);
        EXPECT_EQ(result, c.result) << Transcript();
        const std::string kept = ReportEngineLastOutput();
        ASSERT_FALSE(kept.empty());
        EXPECT_TRUE(fs::exists(kept)) << kept;
        if (c.shown == nullptr) {
            EXPECT_EQ(Slurp(spooled), Slurp(kept));
            EXPECT_EQ(Transcript().find("did not take the report"), std::string::npos)
                << Transcript();
        } else {
            EXPECT_NE(Transcript().find("The printer did not take the report."), std::string::npos)
                << Transcript();
            EXPECT_NE(Transcript().find(c.shown), std::string::npos) << Transcript();
            EXPECT_NE(Transcript().find("it is kept in " + kept), std::string::npos)
                << Transcript();
            EXPECT_EQ(Transcript().find("message log"), std::string::npos) << Transcript();
        }
    }
    ::unsetenv("SPOOLED");
}

// A printer folder that cannot be written (here a path through a plain
// file, which no user can write): no PDF is made, and the report says it was
// not printed, never that a PDF is kept.
TEST_F(WriterTest, APrintIntoAFolderThatCannotBeWrittenIsNotPrinted)
{
    std::ofstream(data_ / "plain-file") << "not a folder";
    const fs::path folder = data_ / "plain-file" / "prints";
    EngPrinter printer{};
    std::snprintf(printer.name, sizeof printer.name, "Blocked");
    std::snprintf(printer.folder, sizeof printer.folder, "%s", folder.c_str());
    printer.isDefault = 1;
    ASSERT_EQ(BrmRepPutPrinter(Folder(base_).c_str(), &printer), 0);
    TagRepInfo r = Silent(REPORT_TO_PRINTER);
    ASSERT_EQ(ReportOpen(&r, "Stock list"), 1);
    WriteSmallReport(r);
    FxTranscriptClear();
    EXPECT_EQ(ReportClose(&r), 1);
    EXPECT_NE(Transcript().find("The report was not printed: the file " + folder.string() + "/"),
              std::string::npos)
        << Transcript();
    EXPECT_EQ(Transcript().find("did not take the report"), std::string::npos) << Transcript();
    EXPECT_STREQ(ReportEngineLastOutput(), "");
}

TEST_F(WriterTest, FailedOrRefusedReportsLeaveOldFilesWhole)
{
    // An output folder that does not exist: message 375 with the system's
    // reason, and nothing made.
    TagRepInfo r = Silent(REPORT_TO_TEXT_FILE);
    std::snprintf(r.outputFile, sizeof r.outputFile, "%s", (data_ / "no" / "such.prn").c_str());
    FxTranscriptClear();
    EXPECT_EQ(ReportOpen(&r, "List"), 0);
    EXPECT_FALSE(fs::exists(data_ / "no"));
    EXPECT_NE(Transcript().find("The system says: No such file or directory."), std::string::npos)
        << Transcript();
    // A report stopped by a failed write keeps the old file.
    const fs::path file = data_ / "old.prn";
    {
        std::ofstream(file) << "old report";
    }
    TagRepInfo w = Silent(REPORT_TO_TEXT_FILE);
    std::snprintf(w.outputFile, sizeof w.outputFile, "%s", file.c_str());
    ASSERT_EQ(FxScriptLoad("answer Overwrite\n"), 0);
    ASSERT_EQ(ReportOpen(&w, "List"), 1) << Transcript();
    WriteSmallReport(w);
    w.aborted = 1;
    ReportClose(&w);
    EXPECT_EQ(Slurp(file), "old report");
    EXPECT_EQ(AsideFilesLeft(file.parent_path()), 0);
    // No company record: the report does not open.
    fs::remove(GetDataFilePath(bwps::No(bwps::FileNo::General)));
    TagRepInfo none = Silent(REPORT_TO_TEXT_FILE);
    std::snprintf(none.outputFile, sizeof none.outputFile, "%s", (data_ / "x.prn").c_str());
    EXPECT_EQ(ReportOpen(&none, "List"), 0);
}

TEST_F(WriterTest, TitlesAreCutAndTerminated)
{
    const std::string longTitle(60, 'T');
    TagRepInfo r = Silent(REPORT_TO_TEXT_FILE);
    std::snprintf(r.outputFile, sizeof r.outputFile, "%s", (data_ / "t.prn").c_str());
    ASSERT_EQ(ReportOpen(&r, longTitle.c_str()), 1);
    EXPECT_EQ(std::string(r.title), std::string(51, 'T'));
    EXPECT_EQ(r.title[51], '\0');
    ReportClose(&r);
}

TEST_F(WriterTest, OfficeExportWritesASheetAPageWithNumbersAsNumbers)
{
    const fs::path file = data_ / "office.xlsx";
    TagRepInfo r = Silent(REPORT_TO_EXPORT);
    r.exportKind = REPORT_EXPORT_OFFICE;
    std::snprintf(r.exportFile, sizeof r.exportFile, "%s", file.c_str());
    ASSERT_EQ(ReportOpen(&r, "Stock list"), 1) << Transcript();
    EXPECT_TRUE(ReportIsSpreadsheetActive(&r));
    EXPECT_EQ(+r.linesPerPage, 65535);
    WriteSmallReport(r, 2);
    ReportEndPage(&r);  // no row after it: no third sheet
    ASSERT_EQ(ReportClose(&r), 0) << Transcript();
    const std::string sheets = Shell(
        "/usr/bin/python3 -c \"import "
        "openpyxl,sys\nwb=openpyxl.load_workbook(sys.argv[1])\nprint(len(wb.sheetnames), "
        "wb.active.title)\nfor ws in wb:\n  for row in ws.iter_rows(values_only=True):\n    "
        "print(repr(tuple(v for v in row if v is not None)))\" " +
        file.string());
    EXPECT_EQ(sheets.rfind("2 Sheet1\n", 0), 0u) << sheets;
    EXPECT_NE(sheets.find("('Nuts <big> & bolts', 1234.5)"), std::string::npos) << sheets;
    EXPECT_NE(sheets.find("('Washers', -7.25)"), std::string::npos) << sheets;
    // the table only: no page heading in a cell
    EXPECT_EQ(sheets.find("Corner Shop & Sons"), std::string::npos) << sheets;
    EXPECT_EQ(sheets.find("Date :"), std::string::npos) << sheets;
}

// A workbook is read by programs that match codes: on every route a cell is
// a number only when the report's column is a number column, so a code of
// digits with leading zeros (an invoice 0000002002 would read back as 2002
// and match nothing) or a name of digits ("100", "1.50") stays text, and an
// amount stays a number. The workbook holds the report's table: its
// captions and rows from the first row on, not its page heading, its title
// or its rules (the first column is as wide as the table's texts).
TEST_F(WriterTest, WorkbooksKeepCodesAsTextAndAmountsAsNumbers)
{
    struct Case {
        const char* what;
        int destination;
        uint8_t kind;  // export kind or output mode
        const char* file;
    };
    const Case cases[] = {
        {"file as workbook", REPORT_TO_TEXT_FILE, REPORT_MODE_SHEET, "codes-file.xlsx"},
        {"export by extension", REPORT_TO_EXPORT, REPORT_EXPORT_FILE, "codes-type.xlsx"},
        {"export to the office library", REPORT_TO_EXPORT, REPORT_EXPORT_OFFICE,
         "codes-office.xlsx"},
    };
    auto textColumn = [](TagRepColumn& c, const char* value, int column, int width, int align) {
        c.type = REPORT_TYPE_TEXT;
        std::snprintf(c.format, sizeof c.format, "%%-%ds", width);
        c.value = value;
        c.column = column;
        c.width = static_cast<int16_t>(width);
        c.align = align;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = data_ / c.file;
        TagRepInfo r = Silent(c.destination);
        if (c.destination == REPORT_TO_TEXT_FILE) {
            r.outputMode = c.kind;
            std::snprintf(r.outputFile, sizeof r.outputFile, "%s", file.c_str());
        } else {
            r.exportKind = c.kind;
            std::snprintf(r.exportFile, sizeof r.exportFile, "%s", file.c_str());
        }
        ASSERT_EQ(ReportOpen(&r, "Open items"), 1) << Transcript();
        // the page top as a list prints it: heading, title, captions and a
        // rule drawn in characters
        ReportWritePageHeading(&r, 0);
        ReportWriteText(&r, "Open items of every customer", REPORT_ALIGN_CENTRE, 1);
        ReportNewLines(&r, 2);
        std::array<TagRepColumn, 5> captions{};
        textColumn(captions[0], "Invoice", 2, 10, REPORT_ALIGN_CENTRE_CELL);
        textColumn(captions[1], "Customer", 14, 8, REPORT_ALIGN_CENTRE_CELL);
        textColumn(captions[2], "Name", 23, 6, REPORT_ALIGN_CENTRE_CELL);
        textColumn(captions[3], "Amount", 30, 12, REPORT_ALIGN_CENTRE_CELL);
        ReportWriteColumnRow(&r, captions.data(), 1);
        ReportWriteText(&r, std::string(42, '-').c_str(), 0, 0);
        ReportNewLines(&r, 1);
        const char* invoices[2] = {"0000002002", "0000002003"};
        const char* customers[2] = {"C100", "00042"};
        const char* names[2] = {"100", "1.50"};
        const double amounts[2] = {125.5, -7.25};
        for (int i = 0; i < 2; ++i) {
            std::array<TagRepColumn, 5> row{};
            // set right, as amounts are
            textColumn(row[0], invoices[i], 2, 10, REPORT_ALIGN_RIGHT_CELL);
            textColumn(row[1], customers[i], 14, 8, REPORT_ALIGN_LEFT_CELL);
            textColumn(row[2], names[i], 23, 6, REPORT_ALIGN_RIGHT_CELL);
            row[3].type = REPORT_TYPE_DOUBLE;
            std::snprintf(row[3].format, sizeof row[3].format, "%%12.2f");
            row[3].value = &amounts[i];
            row[3].column = 30;
            row[3].width = 12;
            ReportWriteColumnRow(&r, row.data(), 1);
            if (i == 0)
                ReportWriteColumnRule(&r, row.data(), 1, '-');
        }
        ASSERT_EQ(ReportClose(&r), 0) << Transcript() << ReportEngineLastError();
        const std::string cells = Shell(
            "/usr/bin/python3 -c \"import "
            "openpyxl,sys\nws=openpyxl.load_workbook(sys.argv[1]).active\n"
            "for row in ws.iter_rows(values_only=True):\n"
            "  print(repr([x for x in row if x is not None]))\n"
            "print('A', ws.column_dimensions['A'].width < 20)\" " +
            file.string());
        EXPECT_EQ(cells,
                  "['Invoice', 'Customer', 'Name', 'Amount']\n"
                  "['0000002002', 'C100', '100', 125.5]\n"
                  "['0000002003', '00042', '1.50', -7.25]\n"
                  "A True\n");
    }
}

TEST_F(WriterTest, DefaultPrinterScreenChangesWhereTheNextReportPrints)
{
    // A relative folder is in the company folder.
    const fs::path folder = data_ / "office-prints";
    FxTranscriptClear();
    const std::string script =
        "key F4\nfield 1 Office PDFs\nfield 2 office-prints\nfield 4 Yes\nkey F10\nkey Esc\n";
    ASSERT_EQ(FxScriptLoad(script.c_str()), 0);
    char name[64] = {};
    EXPECT_EQ(EditDefaultPrinter(Folder(base_).c_str(), name, "Generic Report"), 0) << Transcript();
    EXPECT_STREQ(name, "Office PDFs") << Transcript();
    TagRepInfo r = Silent(REPORT_TO_PRINTER);
    ASSERT_EQ(ReportOpen(&r, "Stock list"), 1);
    WriteSmallReport(r);
    ASSERT_EQ(ReportClose(&r), 0) << ReportEngineLastError();
    ASSERT_TRUE(fs::exists(folder));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    // A printer without a name or a target is refused with a reason.
    FxTranscriptClear();
    ASSERT_EQ(FxScriptLoad("key F4\nfield 1 Nowhere\nkey F10\nkey Esc\n"), 0);
    EditDefaultPrinter(Folder(base_).c_str(), name, "Generic Report");
    EXPECT_NE(Transcript().find("a folder for its PDF files or a spool queue"), std::string::npos)
        << Transcript();
    EXPECT_STREQ(name, "Office PDFs");
    // The name of a printer of the table shows that printer: saved as the
    // default, it keeps its own folder.
    FxTranscriptClear();
    ASSERT_EQ(FxScriptLoad("field 1 PDF files\nkey Enter\nfield 4 Yes\nkey F10\nkey Esc\n"), 0);
    EditDefaultPrinter(Folder(base_).c_str(), name, "Generic Report");
    EXPECT_NE(Transcript().find("field 2 enter \"prints/\""), std::string::npos) << Transcript();
    EXPECT_STREQ(name, "PDF files");
    TagRepInfo next = Silent(REPORT_TO_PRINTER);
    ASSERT_EQ(ReportOpen(&next, "Stock list"), 1);
    WriteSmallReport(next);
    ASSERT_EQ(ReportClose(&next), 0) << ReportEngineLastError();
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "the office printer's folder got nothing more";
    EXPECT_EQ(std::distance(fs::directory_iterator(data_ / "prints"), fs::directory_iterator()), 1);
    // the program folder, which may be read-only, gets no print
    EXPECT_FALSE(fs::exists(program_ / "prints"));
    EXPECT_FALSE(fs::exists(program_ / "office-prints"));
}

// The mail-merge check asks the office library of the program folder with
// its probe and keeps the answer; the call hands a request to the library
// while it is loaded. Without the library the check answers 0 (saying why
// when asked to) and the call -1.
TEST_F(WriterTest, MailMergeAutomationIsAskedOfTheProgramFoldersOfficeLibrary)
{
    const fs::path library = program_ / "libBWOffice.so";
    unsigned char probe[792] = {};
    const uint32_t set = 1;
    std::memcpy(probe + 784, &set, sizeof set);
    // no probe: a request this library cannot serve, refused as the
    // check's question would be without its probe word
    unsigned char request[792] = {};
    // present: available, the probe answered, a request handed over
    EXPECT_EQ(CallMailMergeAutomation(probe), -1);
    EXPECT_EQ(MailMergeAutomationAvailable(1, 0, 0), 1) << Transcript();
    EXPECT_EQ(CallMailMergeAutomation(probe), 1);
    EXPECT_EQ(CallMailMergeAutomation(request), -1);
    // the answer is kept until asked with force
    fs::rename(library, program_ / "kept.so");
    EXPECT_EQ(MailMergeAutomationAvailable(0, 0, 0), 1);
    ResetReportWriterState();
    // absent: 0, and the reason only when asked to show it
    FxTranscriptClear();
    EXPECT_EQ(MailMergeAutomationAvailable(0, 0, 1), 0);
    EXPECT_EQ(Transcript().find("Unable to load"), std::string::npos) << Transcript();
    EXPECT_EQ(MailMergeAutomationAvailable(1, 0, 1), 0);
    EXPECT_NE(Transcript().find("Unable to load libBWOffice.so."), std::string::npos)
        << Transcript();
    EXPECT_EQ(CallMailMergeAutomation(probe), -1);
    // present again, asked with unload-after: the library loaded for the
    // question is freed again
    fs::rename(program_ / "kept.so", library);
    EXPECT_EQ(MailMergeAutomationAvailable(0, 0, 0), 0) << "the kept answer";
    EXPECT_EQ(MailMergeAutomationAvailable(0, 1, 1), 1);
    EXPECT_EQ(CallMailMergeAutomation(probe), -1);
}

// The office library holder: started and stopped over the program
// folder's library, the component start-up kept apart from the library,
// and the availability question ending only what it started itself.
TEST_F(WriterTest, OfficeAutomationStartsAndStopsOverTheProgramFoldersLibrary)
{
    unsigned char probe[2468] = {};
    const uint32_t code = 1;
    std::memcpy(probe + 2, &code, sizeof code);
    EXPECT_EQ(OfficeLibraryPresent(), 1);
    EXPECT_EQ(OfficeLibraryLoaded(), 0);
    EXPECT_EQ(OfficeComInitialized(), 0);
    EXPECT_EQ(CallExcelAutomation(probe), -1) << "not loaded yet";
    ASSERT_EQ(OfficeAutomationStart(1, 0), 1) << Transcript();
    EXPECT_EQ(OfficeLibraryLoaded(), 1);
    EXPECT_EQ(OfficeComInitialized(), 0);
    EXPECT_EQ(CallExcelAutomation(probe), 1);
    ASSERT_EQ(OfficeAutomationStart(1, 1), 1);
    EXPECT_EQ(OfficeComInitialized(), 1);
    OfficeAutomationStop(0);
    EXPECT_EQ(OfficeLibraryLoaded(), 0);
    EXPECT_EQ(OfficeComInitialized(), 1) << "ended only when asked";
    EXPECT_EQ(CallExcelAutomation(probe), -1);
    OfficeAutomationStop(1);
    EXPECT_EQ(OfficeComInitialized(), 0);
    // a question with unload-after ends what it started, and only that
    EXPECT_EQ(ExcelAutomationAvailable(0, 1, 1), 1);
    EXPECT_EQ(OfficeLibraryLoaded(), 0);
    EXPECT_EQ(OfficeComInitialized(), 0);
    ASSERT_EQ(OfficeAutomationStart(0, 1), 1);
    EXPECT_EQ(ExcelAutomationAvailable(0, 1, 1), 1);
    EXPECT_EQ(OfficeLibraryLoaded(), 1);
    EXPECT_EQ(OfficeComInitialized(), 1);
    OfficeAutomationStop(1);
    EXPECT_EQ(Transcript().find("Unable to load"), std::string::npos) << Transcript();
}

// Without a usable library nothing starts: a missing file or a library
// without the entries says why only when asked to, a file that does not
// load always says so.
TEST_F(WriterTest, OfficeAutomationDoesNotStartWithoutAUsableLibrary)
{
    const fs::path library = program_ / "libBWOffice.so";
    const struct {
        const char* name;
        const char* content;  // null: no file; "=file": a copy of that file
        int showErrors;
        const char* said;  // null: nothing
    } cases[] = {
        {"missing, quiet", nullptr, 0, nullptr},
        {"missing, shown", nullptr, 1, "Unable to load libBWOffice.so.\\n Please"},
        {"not a library, quiet", "not a library", 0, "Unable to load libBWOffice.so.\""},
        {"not a library, shown", "not a library", 1, "Unable to load libBWOffice.so.\""},
        {"no entries, quiet", "=libBwPoOffi.so", 0, nullptr},
        {"no entries, shown", "=libBwPoOffi.so", 1,
         "Can't find Interface function 'BwExcelAutomation' in module libBWOffice.so"},
    };
    fs::rename(library, program_ / "kept.so");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetReportWriterState();
        fs::remove(library);
        if (c.content != nullptr && c.content[0] == '=')
            fs::copy_file(fs::path(bwpstest::BuildProgramFolder()) / (c.content + 1), library);
        else if (c.content != nullptr)
            std::ofstream(library) << c.content;
        FxTranscriptClear();
        EXPECT_EQ(OfficeLibraryPresent(), c.content != nullptr ? 1 : 0);
        EXPECT_EQ(OfficeAutomationStart(c.showErrors, 1), 0);
        EXPECT_EQ(OfficeLibraryLoaded(), 0);
        EXPECT_EQ(OfficeComInitialized(), 0);
        unsigned char probe[2468] = {};
        EXPECT_EQ(CallExcelAutomation(probe), -1);
        EXPECT_EQ(ExcelAutomationAvailable(c.showErrors, 0, 1), 0);
        if (c.said == nullptr)
            EXPECT_EQ(Transcript().find("Unable to load"), std::string::npos) << Transcript();
        else
            EXPECT_NE(Transcript().find(c.said), std::string::npos) << Transcript();
    }
    fs::remove(library);
    fs::rename(program_ / "kept.so", library);
}

TEST_F(WriterTest, CustomerMailMergeWritesACsvSourceAndAnOdtLetter)
{
    uint8_t spec[FILE_SPEC_SIZE] = {};
    ASSERT_EQ(
        CreateDataFile(bwps::No(bwps::FileNo::Customers), 0, Folder(data_).c_str(), nullptr, spec),
        0);
    const struct {
        const char* code;
        const char* name;
        const char* city;
    } customers[] = {{"C100", "Ann, \"Annie\" Smith", "Springfield"},
                     {"C200", "Bob <Bros> & Co", "Shelbyville"}};
    for (const auto& c : customers) {
        CustomerRecord record{};
        std::snprintf(record.Code, sizeof record.Code, "%s", c.code);
        std::snprintf(record.Name, sizeof record.Name, "%s", c.name);
        std::snprintf(record.City, sizeof record.City, "%s", c.city);
        ASSERT_EQ(bwpstest::PutRecord(GetDataFilePath(bwps::No(bwps::FileNo::Customers)), &record,
                                      11, &record, sizeof record),
                  0);
    }
    fs::create_directories(base_ / "MAILMERGE");
    {
        std::ofstream(base_ / "MAILMERGE" / "CUSTMERG.TXT") << "Dear {Name} of {City},\nHello.\n";
    }
    EXPECT_EQ(RunCustomerMailMerge(""), 2) << Transcript();
    EXPECT_EQ(RunCustomerMailMerge("C200"), 1);
    const fs::path folder = data_ / "MAILMERGE";
    const std::string check = Shell(
        "/usr/bin/python3 -c \"import csv,sys,zipfile,xml.dom.minidom\n"
        "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8'),strict=True))\nprint("
        "rows)\n"
        "z=zipfile.ZipFile(sys.argv[2])\ni=z.infolist()[0]\nprint(i.filename, "
        "i.compress_type==zipfile.ZIP_STORED)\n"
        "d=xml.dom.minidom.parseString(z.read('content.xml'))\n"
        "print([''.join(t.data for t in p.childNodes if t.nodeType==t.TEXT_NODE) for p in "
        "d.getElementsByTagName('text:p')])"
        "\" " +
        (folder / "CUSTMERG.CSV").string() + " " + (folder / "CUSTMERG.odt").string());
    EXPECT_NE(
        check.find("[['Code', 'Name', 'Address1', 'Address2', 'City', 'State', 'Zip', 'Phone'], "
                   "['C200', 'Bob <Bros> & Co', '', '', 'Shelbyville', '', '', '']]"),
        std::string::npos)
        << check;
    EXPECT_NE(check.find("mimetype True"), std::string::npos) << check;
    EXPECT_NE(check.find("['Dear Bob <Bros> & Co of Shelbyville,', 'Hello.']"), std::string::npos)
        << check;
    EXPECT_TRUE(fs::exists(folder / "CUSTMERG.TXT"))
        << "the sample letter is copied for the company";
}

TEST_F(WriterTest, DatesTakeTheirFormatsPicture)
{
    const struct {
        int32_t date;
        int format;
        const char* text;
    } cases[] = {{20261211, 0, "12/11/26"},   {20261211, 1, "12/11/2026"},
                 {20261211, 3, "11/12/2026"}, {20261211, 4, "2026-12-11"},
                 {20261211, 99, "12/11/26"},  {0, 1, ""}};
    for (const auto& c : cases) {
        char out[16] = "x";
        EXPECT_STREQ(GetMaskForColumnKind(c.date, c.format, out), c.text) << c.format;
    }
}

TEST_F(WriterTest, StoppedReportsAndOverwritesKeepTheOldFile)
{
    const fs::path file = data_ / "list.pdf";
    {
        std::ofstream(file) << "old report";
    }
    // Overwriting is agreed to, but the old file stays until a new one is whole.
    ASSERT_EQ(FxScriptLoad("answer Yes\n"), 0);
    EXPECT_EQ(ConfirmOverwrite(file.c_str()), 1) << Transcript();
    EXPECT_EQ(Slurp(file), "old report");
    ASSERT_EQ(FxScriptLoad("answer No\n"), 0);
    EXPECT_EQ(ConfirmOverwrite(file.c_str()), 0);
    EXPECT_EQ(ConfirmOverwrite((data_ / "no" / "such.pdf").c_str()), 0);
    EXPECT_EQ(ConfirmOverwrite((data_ / "a:b.pdf").c_str()), 0);
    // A report stopped with Esc between pages leaves nothing of itself.
    TagRepInfo r = Silent(REPORT_TO_EXPORT);
    r.exportKind = REPORT_EXPORT_FILE;
    std::snprintf(r.exportFile, sizeof r.exportFile, "%s", file.c_str());
    ASSERT_EQ(ReportOpen(&r, "Stock list"), 1);
    WriteSmallReport(r);
    ASSERT_EQ(FxScriptLoad("key Esc\nanswer Yes\n"), 0);
    uint8_t work[32];
    EXPECT_EQ(ReportCheckUserBreakEx(&r, work), 1);
    WriteSmallReport(r);
    EXPECT_EQ(ReportClose(&r), 1);
    EXPECT_EQ(Slurp(file), "old report");
    EXPECT_EQ(AsideFilesLeft(file.parent_path()), 0);
}

TEST_F(WriterTest, AmountsThatAreNoNumbersAndControlBytesPrintAsText)
{
    const double amounts[] = {std::nan(""), HUGE_VAL, -HUGE_VAL};
    const char* name = "Bell\a and\ttab";
    TagRepInfo r = Silent(REPORT_TO_TEXT_FILE);
    std::snprintf(r.outputFile, sizeof r.outputFile, "%s", (data_ / "odd.prn").c_str());
    ASSERT_EQ(ReportOpen(&r, "Odd values"), 1);
    for (double amount : amounts) {
        std::array<TagRepColumn, 3> row{};
        row[0].type = REPORT_TYPE_TEXT;
        row[0].value = name;
        row[0].width = 20;
        row[1].type = REPORT_TYPE_DOUBLE;
        std::snprintf(row[1].format, sizeof row[1].format, "%%12.2f");
        row[1].value = &amount;
        row[1].column = 30;
        row[1].width = 12;
        ReportWriteColumnRow(&r, row.data(), 1);
    }
    ASSERT_EQ(ReportClose(&r), 0);
    const std::string text = Slurp(data_ / "odd.prn");
    // right in the amount's cell, as the engine prints it
    EXPECT_NE(text.find("Bell  and tab" + std::string(26, ' ') + "NaN\r\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Infinity\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("-Infinity\r\n"), std::string::npos) << text;
}

TEST_F(WriterTest, LayoutScreenSendsTheReportWhereThePersonChose)
{
    // a name longer than the field shows; one of more bytes than the
    // report keeps (each accented letter is two)
    const std::string longName = std::string(70, 'n') + ".csv";
    const std::string longFile =
        "field 1 File\nfield 3 " + longName + "\nfield 4 Separated values\nkey F10\n";
    std::string accented;
    for (int i = 0; i < 130; ++i)
        accented += "\xC3\xA9";
    const std::string accentedFile = "field 1 File\nkey Enter\nfield 3 " + accented +
                                     ".csv\nfield 4 Separated values\nkey F10\nkey Esc\n";
    const struct {
        const char* script;
        int opens;
        const char* file;  // in the company folder
        const char* refusal;
    } cases[] = {
        {"field 1 Export\nkey Enter\nfield 5 File by type\nfield 6 dlg.xlsx\nkey F10\n", 1,
         "dlg.xlsx", nullptr},
        // the file name straight after the destination that opens it, and
        // the file kind as its prompt names it
        {"field 1 File\nfield 3 dlg2.xlsx\nfield 4 Workbook\nkey F10\n", 1, "dlg2.xlsx", nullptr},
        {"field 1 File\nfield 3 dlg.csv\nfield 4 Separated values\nkey F10\n", 1, "dlg.csv",
         nullptr},
        {"field 1 File\nkey Enter\nfield 3 dlg.xls\nfield 4 Workbook\nkey F10\nkey Esc\n", 0,
         "dlg.xls", "must carry the extension"},
        {"field 1 File\nkey Enter\nfield 3 \nkey F10\nkey Esc\n", 0, nullptr, "file name is empty"},
        {longFile.c_str(), 1, longName.c_str(), nullptr},
        {accentedFile.c_str(), 0, nullptr, "longer than the 259 bytes"},
        {"key Esc\n", 0, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        FxTranscriptClear();
        ASSERT_EQ(FxScriptLoad(c.script), 0);
        TagRepInfo r;
        std::memset(&r, 0, sizeof r);
        r.keepStatus = 1;
        EXPECT_EQ(ReportOpen(&r, "Stock list"), c.opens) << Transcript();
        if (c.refusal != nullptr) {
            EXPECT_NE(Transcript().find(c.refusal), std::string::npos) << Transcript();
        }
        if (c.opens) {
            WriteSmallReport(r);
            ASSERT_EQ(ReportClose(&r), 0) << ReportEngineLastError();
            if (fs::path(c.file).extension() == ".csv") {
                const std::string csv = Slurp(data_ / c.file);
                EXPECT_NE(csv.find("\"Nuts <big> & bolts\",1234.50\r\n"), std::string::npos) << csv;
                continue;
            }
            const std::string cells = Shell(
                "/usr/bin/python3 -c \"import "
                "openpyxl,sys\nws=openpyxl.load_workbook(sys.argv[1]).active\n"
                "print([v for row in ws.iter_rows(values_only=True) for v in row if v is not "
                "None])\" " +
                (data_ / c.file).string());
            EXPECT_NE(cells.find("'Nuts <big> & bolts', 1234.5"), std::string::npos) << cells;
            EXPECT_EQ(GetSessionPaths()->ReportDestination,
                      std::string(c.script).rfind("field 1 Export", 0) == 0 ? REPORT_TO_EXPORT
                                                                            : REPORT_TO_TEXT_FILE)
                << "the next report starts there";
        } else if (c.file != nullptr) {
            EXPECT_FALSE(fs::exists(data_ / c.file));
        }
    }
}

// A report the person sent somewhere through the layout dialog says where
// it went as soon as it is done, before any key: the printer's copy, the
// file or the export. A preview that was only looked at, a silent report
// and a stopped one say nothing.
TEST_F(WriterTest, AReportSaysAtOnceWhereItWent)
{
    const struct {
        const char* what;
        const char* script;  // the layout dialog, then the preview's keys
        uint8_t silent;
        uint8_t stop;
        const char* said;  // the end of the file's path, null when nothing is said
    } cases[] = {
        {"printer", "field 1 Printer\nkey F10\n", 0, 0, ".pdf"},
        {"file", "field 1 File\nkey Enter\nfield 3 said.txt\nkey F10\n", 0, 0, "said.txt"},
        {"export", "field 1 Export\nkey Enter\nfield 5 File by type\nfield 6 said.pdf\nkey F10\n",
         0, 0, "said.pdf"},
        {"printed from the preview", "field 1 Preview\nkey F10\nkey Alt+P\n", 0, 0, ".pdf"},
        {"a preview only", "field 1 Preview\nkey F10\nkey Esc\n", 0, 0, nullptr},
        {"stopped", "field 1 Printer\nkey F10\n", 0, 1, nullptr},
        {"silent", "", 1, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FxTranscriptClear();
        ASSERT_EQ(FxScriptLoad(c.script), 0);
        TagRepInfo r;
        std::memset(&r, 0, sizeof r);
        r.keepStatus = 1;
        r.silent = c.silent;
        r.destination = REPORT_TO_PRINTER;
        ASSERT_EQ(ReportOpen(&r, "Stock list"), 1) << Transcript();
        WriteSmallReport(r);
        r.aborted = c.stop;
        ReportClose(&r);
        const std::string t = Transcript();
        const size_t at = t.find("message \"The report was written to ");
        if (c.said == nullptr) {
            EXPECT_EQ(at, std::string::npos) << t;
            continue;
        }
        ASSERT_NE(at, std::string::npos) << t;
        // the file it names is there
        const size_t from = at + std::strlen("message \"The report was written to ");
        const std::string path = t.substr(from, t.find(".\" [", from) - from);
        EXPECT_TRUE(path.ends_with(c.said)) << path;
        EXPECT_TRUE(fs::exists(path)) << path;
    }
}

// A report of a hundred pages or more counts its pages as they are drawn
// into its file, before it says where it went; a shorter one shows none.
TEST_F(WriterTest, AReportOfManyPagesCountsThemAsItsFileIsWritten)
{
    for (const int pages : {99, 100}) {
        SCOPED_TRACE(pages);
        FxTranscriptClear();
        ASSERT_EQ(FxScriptLoad("field 1 Printer\nkey F10\n"), 0);
        TagRepInfo r;
        std::memset(&r, 0, sizeof r);
        r.keepStatus = 1;
        r.destination = REPORT_TO_PRINTER;
        ASSERT_EQ(ReportOpen(&r, "Stock list"), 1) << Transcript();
        WriteSmallReport(r, pages);
        ReportClose(&r);
        const std::string t = Transcript();
        const size_t shown = t.find("progress open RSWritingReport 100");
        const size_t counted = t.find("100 of 100");
        const size_t said = t.find("The report was written to ");
        ASSERT_NE(said, std::string::npos) << t;
        if (pages < 100) {
            EXPECT_EQ(t.find("RSWritingReport"), std::string::npos) << t;
            continue;
        }
        ASSERT_NE(shown, std::string::npos) << t;
        EXPECT_LT(shown, counted) << t;
        EXPECT_LT(counted, said) << t;
    }
}

// Fonts of a report as the PDF names them (pdffonts, faces without the
// subset prefix).
std::string PdfFonts(const fs::path& pdf)
{
    return Shell("pdffonts " + pdf.string());
}

fs::path OnlyPdf(const fs::path& folder)
{
    fs::path pdf;
    if (fs::exists(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".pdf")
                pdf = entry.path();
    return pdf;
}

TEST_F(WriterTest, LayoutTablesNameTheFontsADialogOffers)
{
    const int label[] = {17, 16, -1};
    const int same[] = {17, 16, -1};
    const int bad[] = {40, -1};
    const uint32_t handle = ReportLayoutTable(label);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(ReportLayoutTable(same), handle) << "equal tables share a handle";
    EXPECT_EQ(ReportLayoutTable(bad), 0u) << "no font of the engine";
    EXPECT_EQ(ReportLayoutTable(nullptr), 0u);
    const struct {
        const char* what;
        uint32_t table;
        uint8_t wide;
        std::vector<int> fonts;
    } cases[] = {
        {"narrow default", 0, 0, {5, 6, 7, 0, 1, 2, 3, 8, 9, 12, 16}},
        {"wide default", 0, 1, {5, 6, 7, 0, 1, 2, 3, 8, 9, 13, 17}},
        {"the caller's", handle, 0, {17, 16}},
        {"an unknown handle", 9999, 1, {5, 6, 7, 0, 1, 2, 3, 8, 9, 13, 17}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TagRepInfo r;
        std::memset(&r, 0, sizeof r);
        r.layoutTable = c.table;
        r.wide = c.wide;
        const int* fonts = nullptr;
        const int count = ReportLayoutFonts(&r, &fonts);
        ASSERT_NE(fonts, nullptr);
        EXPECT_EQ(std::vector<int>(fonts, fonts + count), c.fonts);
    }
}

// F8 of the layout dialog sets the fonts of the caller's table for this
// report; without the caller's first dialog value the key does nothing.
TEST_F(WriterTest, LayoutDialogF8SetsTheFontsOfTheCallersTable)
{
    const int table[] = {17, 16, -1};
    const struct {
        const char* what;
        uint32_t dialogValue1;
        const char* script;
        bool serif;  // the report lines print in the serif face
    } cases[] = {
        {"kept", 1,
         "key F8\nfield 1 Report lines\nkey Enter\nfield 2 DejaVu Serif\nkey F10\n"
         "field 1 Printer\nkey Enter\nkey F10\n",
         true},
        {"Esc keeps the old fonts", 1,
         "key F8\nfield 1 Report lines\nkey Enter\nfield 2 DejaVu Serif\nkey Esc\n"
         "field 1 Printer\nkey Enter\nkey F10\n",
         false},
        {"switched off", 0, "key F8\nfield 1 Printer\nkey Enter\nkey F10\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(data_ / "prints");
        FxTranscriptClear();
        ASSERT_EQ(FxScriptLoad(c.script), 0);
        TagRepInfo r;
        std::memset(&r, 0, sizeof r);
        r.keepStatus = 1;
        r.dialogValue1 = c.dialogValue1;
        r.layoutTable = ReportLayoutTable(table);
        ASSERT_EQ(ReportOpen(&r, "Stock list"), 1) << Transcript();
        WriteSmallReport(r);
        ASSERT_EQ(ReportClose(&r), 0) << ReportEngineLastError();
        EXPECT_EQ(Transcript().find("Company name") == std::string::npos, true)
            << "only the caller's fonts are offered\n"
            << Transcript();
        const fs::path pdf = OnlyPdf(data_ / "prints");
        ASSERT_FALSE(pdf.empty()) << Transcript();
        const std::string fonts = PdfFonts(pdf);
        EXPECT_EQ(fonts.find("DejaVuSerif") != std::string::npos, c.serif) << fonts;
        EXPECT_EQ(Transcript().find("report fonts kept") != std::string::npos, c.serif)
            << Transcript();
    }
}

// F8 of the printer screen saves the fonts every report of the station
// starts with; the default printer still decides where they print.
TEST_F(WriterTest, PrinterScreenF8SavesTheStationsFonts)
{
    const struct {
        const char* what;
        const char* script;
        bool saved;
    } cases[] = {
        {"a size out of range is refused, then kept",
         "key F8\nfield 1 Report lines\nkey Enter\nfield 3 99\nkey F10\nfield 3 "
         "11\nfield 2 DejaVu Serif\nfield 4 Yes\nkey F10\nkey Esc\n",
         true},
        {"Esc saves nothing", "key F8\nfield 2 Nothing Sans\nkey Esc\nkey Esc\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FxTranscriptClear();
        ASSERT_EQ(FxScriptLoad(c.script), 0);
        char name[64] = {};
        EXPECT_EQ(EditDefaultPrinter(Folder(base_).c_str(), name, "Generic Report"), 0);
        EXPECT_EQ(Transcript().find("station fonts saved") != std::string::npos, c.saved)
            << Transcript();
        EngSetup setup{};
        const std::string station(
            GetSessionPaths()->StationId,
            strnlen(GetSessionPaths()->StationId, sizeof GetSessionPaths()->StationId));
        ReportSetupRead(Folder(base_).c_str(), station.c_str(), "", &setup);
        EXPECT_STREQ(setup.printer, "") << "the saved setup follows the default printer";
        if (c.saved) {
            EXPECT_STREQ(setup.fonts[16].face, "DejaVu Serif") << Transcript();
            EXPECT_EQ(+setup.fonts[16].value, 11);
            EXPECT_EQ(setup.fonts[16].style & 1, 1);
            EXPECT_NE(Transcript().find("from 1 to 72"), std::string::npos) << Transcript();
        }
    }
    fs::remove_all(data_ / "prints");
    TagRepInfo r = Silent(REPORT_TO_PRINTER);
    ASSERT_EQ(ReportOpen(&r, "Stock list"), 1);
    WriteSmallReport(r);
    ASSERT_EQ(ReportClose(&r), 0) << ReportEngineLastError();
    const fs::path pdf = OnlyPdf(data_ / "prints");
    ASSERT_FALSE(pdf.empty()) << Transcript();
    EXPECT_NE(PdfFonts(pdf).find("DejaVuSerif-Bold"), std::string::npos) << PdfFonts(pdf);
}

// The printer screen's alignment test is the station's: Yes saves 'N' in
// its setup and the printer test then comes before a custom format (Esc at
// the test prints nothing of the format, F7 skips to it); No saves 'Y' and
// the format prints at once; Esc on the screen keeps what was saved.
TEST_F(WriterTest, PrinterScreenAlignmentTestComesBeforeACustomFormat)
{
    {
        std::ofstream format(base_ / "TINY.FMT");
        format << "Tiny format line\n";
    }
    const struct {
        const char* what;
        const char* screen;  // the printer screen's keys
        uint8_t saved;       // the setup's alignment byte after it
        const char* atTest;  // the keys at the printer test, or null: no test
        bool printed;
    } cases[] = {
        {"Yes, then F7 at the test", "field 5 Yes\nkey F10\nkey Esc\n", 'N', "key F7\n", true},
        {"Yes, then Esc at the test", "key Esc\n", 'N', "key Esc\n", false},
        {"No", "field 5 No\nkey F10\nkey Esc\n", 'Y', nullptr, true},
        {"Esc keeps No", "field 5 Yes\nkey Esc\n", 'Y', nullptr, true},
    };
    const std::string station(
        GetSessionPaths()->StationId,
        strnlen(GetSessionPaths()->StationId, sizeof GetSessionPaths()->StationId));
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FxTranscriptClear();
        ASSERT_EQ(FxScriptLoad(c.screen), 0);
        char name[64] = {};
        EXPECT_EQ(EditDefaultPrinter(Folder(base_).c_str(), name, "Generic Report"), 0);
        EXPECT_NE(Transcript().find("Alignment test:"), std::string::npos) << Transcript();
        EngSetup setup{};
        ASSERT_GE(ReportSetupRead(Folder(base_).c_str(), station.c_str(), "", &setup), 0);
        EXPECT_EQ(setup.alignment, c.saved) << Transcript();
        EXPECT_STREQ(setup.printer, "") << "the saved setup follows the default printer";

        const std::string file = "tiny" + std::to_string(++n) + ".txt";
        FxTranscriptClear();
        const std::string keys = "field 1 File\nkey Enter\nfield 3 " + file + "\nkey F10\n" +
                                 (c.atTest != nullptr ? c.atTest : "");
        ASSERT_EQ(FxScriptLoad(keys.c_str()), 0);
        PrintCustomFormat(0, "TINY.FMT");
        const std::string t = Transcript();
        EXPECT_EQ(t.find("run begin RSTestPrinter") != std::string::npos, c.atTest != nullptr) << t;
        EXPECT_EQ(Slurp(data_ / file).find("Tiny format line") != std::string::npos, c.printed)
            << t;
    }
}

// The page line buffer: labels side by side, each text at its label's
// column and cut to its width, printed row after row.
TEST_F(WriterTest, PageBufferPlacesFieldsByRowAndColumn)
{
    TagLabelStyle style{};
    style.across = 3;
    style.rowsPerPage = 2;
    style.linesPerLabel = 2;
    style.normalFirst = 2;
    style.normalWidth = 6;
    style.normalGap = 2;
    style.condensedFirst = 1;
    style.condensedWidth = 10;
    style.condensedGap = 0;
    const struct {
        uint8_t mode;
        int column;
        int length;
        int at;
    } columns[] = {
        {0, 1, 0, 1}, {0, 3, 0, 17}, {1, 2, 0, 10}, {0, 2, 10, 13}, {1, 0, 0, 0},
    };
    for (const auto& c : columns) {
        TagLabelStyle f = style;
        f.printMode = c.mode;
        f.column = static_cast<int16_t>(c.column);
        EXPECT_EQ(PageBufferFieldColumn(&f, c.length), c.at)
            << "mode " << +c.mode << " column " << c.column;
    }

    TagRepInfo r = Silent(REPORT_TO_TEXT_FILE);
    std::snprintf(r.outputFile, sizeof r.outputFile, "%s", (data_ / "labels.prn").c_str());
    ASSERT_EQ(ReportOpen(&r, "Labels"), 1);
    EXPECT_EQ(PageBufferPutText(&r, "x", 1, &style), 1) << "no buffer yet";
    EXPECT_EQ(PageBufferFlush(&r, &style), 1);
    ASSERT_EQ(PageBufferCreate(&style), 1);
    EXPECT_EQ(PageBufferReady(), 1);
    const struct {
        int column;
        int row;
        const char* text;
        int result;
    } puts[] = {
        {1, 1, "Ann Smith", 0},
        {2, 1, "Bob", 0},
        {3, 2, "Cy Young", 0},
        {1, 3, "no row", 1},
    };
    TagLabelStyle f = style;
    for (const auto& p : puts) {
        f.column = static_cast<int16_t>(p.column);
        EXPECT_EQ(PageBufferPutText(&r, p.text, p.row, &f), p.result) << p.text;
    }
    EXPECT_EQ(PageBufferFlush(&r, &style), 0);
    EXPECT_EQ(PageBufferFlush(&r, &style), 0) << "a clean buffer prints nothing";
    f.column = 2;
    PageBufferPutText(&r, "Dee", 2, &f);
    PageBufferFlush(&r, &style);
    ReportClose(&r);
    PageBufferFree();
    EXPECT_EQ(PageBufferReady(), 0);
    const std::string text = Slurp(data_ / "labels.prn");
    EXPECT_EQ(text, " Ann Sm  Bob\r\n                 Cy You\r\n\r\n         Dee\r\n") << text;

    // A form as wide as the line or wider gets no buffer.
    style.across = 40;
    FxTranscriptClear();
    EXPECT_EQ(PageBufferCreate(&style), 0);
    EXPECT_EQ(PageBufferReady(), 0);
    EXPECT_NE(Transcript().find("320 columns"), std::string::npos) << Transcript();
}

TEST_F(WriterTest, WindowUtilitiesRedrawLinesAndWaitForEnter)
{
    const struct {
        const char* script;
        int next;  // the key read after the wait
    } cases[] = {
        {"key Esc\nkey F2\nkey Enter\nkey F3\n", FX_KEY_F3},
        {"key Enter\nkey F4\n", FX_KEY_F4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        FxTranscriptClear();
        ASSERT_EQ(FxScriptLoad(c.script), 0);
        FxWindow window{};
        ASSERT_EQ(FxWindowCreate(&window, 5, 5, 12, 60, 1, 5, ' ', " Wait "), 0);
        FxWindowSetName(&window, "WaitTest");
        WaitForEnterKey(&window, "Press Enter to go on.");
        EXPECT_EQ(FxGetKey(1), c.next) << Transcript();
        EXPECT_NE(Transcript().find("Press Enter to go on."), std::string::npos);
        FxWindowClose(&window, 1);
    }
    // A script that ends without Enter does not keep the wait going.
    ASSERT_EQ(FxScriptLoad("key Esc\n"), 0);
    FxWindow window{};
    ASSERT_EQ(FxWindowCreate(&window, 5, 5, 12, 60, 1, 5, ' ', " Wait "), 0);
    WaitForEnterKey(&window, "Press Enter to go on.");
    FxWindowClose(&window, 1);

    static constexpr std::array<ScreenField, 2> kFields{{bwps::Field(1, 1, 10, "%-10s"), {}}};
    std::array<ScreenField, kFields.size()> fields = kFields;
    FxForm form{};
    ASSERT_NE(FxFormLoad(&form, fields.data(), 0), 0);
    RedrawWindowLines(&form, 2, 4);  // in no window: nothing
    ASSERT_EQ(FxWindowCreate(&window, 5, 5, 12, 60, 1, 5, ' ', " Lines "), 0);
    FxWindowSetName(&window, "LinesTest");
    FxWindowAttachForm(&window, &form, 0);
    FxTranscriptClear();
    RedrawWindowLines(&form, 2, 4);
    for (int line : {2, 3, 4})
        EXPECT_NE(Transcript().find("text LinesTest " + std::to_string(line) + ",0"),
                  std::string::npos)
            << Transcript();
    EXPECT_EQ(Transcript().find("text LinesTest 5,0"), std::string::npos);
    FxWindowClose(&window, 1);
}

// A file the caller offers in a folder whose path does not fit the file
// field is written there, not under a path cut at the field's width.
TEST_F(WriterTest, LayoutDialogKeepsTheFolderOfALongOfferedFile)
{
    const fs::path folder = data_ / std::string(60, 'd');
    fs::create_directories(folder);
    const struct {
        const char* script;
        fs::path written;
    } cases[] = {
        {"field 1 File\nkey Enter\nkey F10\n", folder / "OFFERED.PRN"},
        // a name typed alone is in the company folder, as everywhere
        {"field 1 File\nkey Enter\nfield 3 TYPED.PRN\nkey F10\n", data_ / "TYPED.PRN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        FxTranscriptClear();
        ASSERT_EQ(FxScriptLoad(c.script), 0);
        TagRepInfo r;
        std::memset(&r, 0, sizeof r);
        r.keepStatus = 1;
        std::snprintf(r.outputFile, sizeof r.outputFile, "%s", (folder / "OFFERED.PRN").c_str());
        ASSERT_EQ(ReportOpen(&r, "Stock list"), 1) << Transcript();
        WriteSmallReport(r);
        ReportClose(&r);
        EXPECT_NE(Slurp(c.written).find("Washers"), std::string::npos) << Transcript();
    }
}

TEST_F(WriterTest, StylePresetsFillThePresetPart)
{
    const struct {
        int id;
        std::array<int16_t, 12> words;
    } cases[] = {{3, {3, 3, 12, 1, 6, 0, 5, 23, 3, 8, 40, 4}},
                 {6, {6, 2, 7, 3, 8, 0, 2, 38, 3, 3, 63, 6}},
                 {9, {9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}};
    for (const auto& c : cases) {
        uint8_t record[29];
        std::memset(record, 0x55, sizeof record);
        StylePresetSelect(record, c.id);
        std::array<int16_t, 12> words{};
        std::memcpy(words.data(), record + 5, sizeof words);
        EXPECT_EQ(words, c.words) << c.id;
        EXPECT_EQ(record[0], 0x55) << "the leading bytes are left";
    }
    uint8_t record[29];
    std::memset(record, 0x55, sizeof record);
    StylePresetInit(record);
    EXPECT_EQ(record[0], 0);
    int16_t first[2] = {};
    std::memcpy(first, record + 5, sizeof first);
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(first[1], 1);
}

TEST_F(WriterTest, ColumnDefinitionsBecomeAColumnTable)
{
    TagRepColumnDef defs[4] = {};
    defs[0].type = REPORT_TYPE_TEXT;
    std::snprintf(defs[0].caption, sizeof defs[0].caption, "Code");
    defs[0].width = 10;
    defs[1].type = REPORT_TYPE_DOUBLE;
    std::snprintf(defs[1].caption, sizeof defs[1].caption, "Balance");  // width from the caption
    defs[2].type = REPORT_TYPE_TEXT;
    defs[2].skip = 1;
    defs[2].width = 5;
    TagRepColumn table[5];
    std::memset(table, 0x55, sizeof table);
    ASSERT_EQ(ReportBuildColumnTable(defs, 4, table), 3);
    EXPECT_EQ(+table[0].column, 0);
    EXPECT_EQ(+table[0].width, 10);
    EXPECT_STREQ(table[0].format, "%-10s");
    EXPECT_EQ(+table[1].column, 11);
    EXPECT_EQ(+table[1].width, 7);
    EXPECT_EQ(+table[1].align, REPORT_ALIGN_RIGHT_CELL);
    EXPECT_EQ(table[2].skip, 1);
    EXPECT_EQ(table[3].type, REPORT_TYPE_END) << "the table is ended";
}

}  // namespace
}  // namespace bwps::test
