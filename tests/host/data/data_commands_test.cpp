// bwpos export, import and files over the demo company, from a private copy
// of the program folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/records/masters.h"
#include "bwps/records/products.h"
#include "bwps/table.h"
#include "host/sample_store.h"
#include "recman.h"
#include "tests/support/folders.h"
#include "tests/support/privileges.h"
#include "tests/support/program.h"

#include <sqlite3.h>

namespace fs = std::filesystem;

namespace {

using Outcome = bwpstest::ProgramRun;

std::string Read(const std::string& path)
{
    return bwpstest::ReadFileText(path);
}

// A text file written by export holds no control byte but its line ends.
void ExpectNoControlBytes(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        const bool lineEnd = (b == '\r' && text.compare(i, 2, "\r\n") == 0) ||
                             (b == '\n' && i > 0 && text[i - 1] == '\r');
        EXPECT_TRUE(lineEnd || (b >= 0x20 && b != 0x7F)) << "byte " << int{b} << " at " << i;
    }
}

class DataCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch_ = folder_.path();
        program_ = scratch_ + "/program";
        bwpstest::InstallProgramFolder(program_);
        ASSERT_TRUE(fs::exists(program_ + "/bwpos"));
        company_ = scratch_ + "/demo-company";
        ASSERT_EQ(Bwpos({"demo", company_}).status, 0);
    }

    Outcome Bwpos(const std::vector<std::string>& args)
    {
        return bwpstest::RunBwpos(program_, args);
    }

    // As Bwpos, killed after the seconds given (status 137 then).
    Outcome BwposWithin(int seconds, const std::vector<std::string>& args)
    {
        std::string command = "timeout -s KILL " + std::to_string(seconds) + " " +
                              bwpstest::ShellQuote(program_ + "/bwpos");
        for (const std::string& a : args)
            command += " " + bwpstest::ShellQuote(a);
        return bwpstest::RunShell(command + " </dev/null");
    }

    // The line of a data file in `files`: its key on the data-file
    // utilities, its description and its record count (-1 when not listed).
    struct Listed {
        std::string key, description;
        int count = -1;
    };
    // Every file `files` lists, by number, from one run of it.
    std::map<int, Listed> ListedFiles()
    {
        const Outcome out = Bwpos({"files", "--company", company_});
        std::map<int, Listed> listed;
        std::istringstream lines(out.out);
        std::string line;
        while (std::getline(lines, line)) {
            const std::size_t space = line.find(' ');
            if (space == 0 || space == std::string::npos || space > 5 ||
                line.find_first_not_of("0123456789") != space)
                continue;
            Listed l;
            l.key = line.substr(6, line.find(' ', 6) - 6);
            l.description = line.substr(12, 32);
            l.description.erase(l.description.find_last_not_of(' ') + 1);
            l.count = std::atoi(line.c_str() + 46);
            listed[std::atoi(line.c_str())] = l;
        }
        return listed;
    }
    Listed ListedFile(int file)
    {
        const std::map<int, Listed> listed = ListedFiles();
        const auto it = listed.find(file);
        return it == listed.end() ? Listed{} : it->second;
    }
    int Count(int file) { return ListedFile(file).count; }

    bwpstest::ScratchFolder folder_{"hostdata"};
    std::string scratch_, program_, company_;
};

// The program folder's files serve every company: an import given one
// company does not write them, and the company list, whose keys all admit
// duplicates, cannot be updated line by line. Each refusal is one line
// naming the file, and the list stays as it was.
TEST_F(DataCommandsTest, ProgramFilesAndFilesWithoutAUniqueKeyAreNotImported)
{
    const std::string list = program_ + "/RAZAVUR/BPOSCID.DB";
    ASSERT_TRUE(fs::exists(list));
    const std::string csv = scratch_ + "/companies.csv";
    Outcome out = Bwpos({"export", "--company", company_, "85", csv});
    ASSERT_EQ(out.status, 0) << out.out;
    const std::string before = Read(list);
    struct Row {
        const char* what;
        std::vector<std::string> args;
        const char* line;
    } const rows[] = {
        {"the company list updated",
         {"import", "--update", "--company", company_, "85", csv},
         "bwpos: file 85 (Company List) has no unique key: import --update cannot tell which "
         "record a line changes\n"},
        {"the company list added to",
         {"import", "--company", company_, "85", csv},
         "bwpos: file 85 (Company List) is kept for the whole program, not by the company; "
         "import does not write it\n"},
        {"a file of the program folder the utilities do not describe",
         {"import", "--company", company_, "87", csv},
         "bwpos: file 87 is kept for the whole program, not by the company; import does not "
         "write it\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        out = Bwpos(row.args);
        EXPECT_EQ(out.status, 2);
        EXPECT_EQ(out.out, row.line);
        EXPECT_EQ(Read(list), before);
    }
}

// The company list keeps each folder as its name on disk (UTF-8): export
// writes it as it is held, so the folder read back from the text file is
// the folder on disk, accented letters too.
TEST_F(DataCommandsTest, TheCompanyListExportsAnAccentedFolderAsItIsOnDisk)
{
    const std::string folder = scratch_ + "/Boulangerie Zo\u00EB Caf\u00E9";
    ASSERT_EQ(Bwpos({"create-company", folder, "Zoe"}).status, 0);
    const std::string csv = scratch_ + "/companies.csv";
    const Outcome out = Bwpos({"export", "--company", folder, "85", csv});
    ASSERT_EQ(out.status, 0) << out.out;
    const std::string text = Read(csv);
    std::string exported;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("\"ZOE") == std::string::npos && line.find("\"Zoe") == std::string::npos)
            continue;
        // S,"COMPANY","FOLDER",DATE: the folder after the company
        const std::size_t start = line.find("\",\"") + 3;
        exported = line.substr(start, line.find('"', start) - start);
    }
    EXPECT_EQ(exported, fs::canonical(folder).string()) << text;
    EXPECT_TRUE(fs::is_directory(exported)) << exported;
}

TEST_F(DataCommandsTest, TendersExportImportAndFiles)
{
    const std::string csv = scratch_ + "/tenders.csv";
    Outcome out = Bwpos({"export", "--company", company_, "33", csv});
    ASSERT_EQ(out.status, 0) << out.out;
    EXPECT_NE(out.out.find("Exported 5 records"), std::string::npos) << out.out;
    const std::string text = Read(csv);
    EXPECT_NE(text.find("\"CASH\",\"CASH\",N,0,\"11021\",\"\",C\r\n"), std::string::npos) << text;
    const std::string tenders = company_ + "/BPOSTEND.DB";
    const std::string before = Read(tenders);

    out = Bwpos({"import", "--update", "--company", company_, "33", csv});
    ASSERT_EQ(out.status, 0) << out.out;
    const std::string again = scratch_ + "/again.csv";
    ASSERT_EQ(Bwpos({"export", "--company", company_, "33", again}).status, 0);
    EXPECT_EQ(Read(again), text) << "the records are unchanged";

    // Without --update an existing key is refused with its line.
    out = Bwpos({"import", "--company", company_, "33", csv});
    EXPECT_EQ(out.status, 1);
    EXPECT_NE(out.out.find("line 1"), std::string::npos) << out.out;

    // A damaged line is refused with its line number; nothing changes.
    std::ofstream(csv, std::ios::app) << "\"DISC\",\"Discover,N,0,\"11026\",\"\",O\r\n";
    out = Bwpos({"import", "--update", "--company", company_, "33", csv});
    EXPECT_EQ(out.status, 1);
    EXPECT_NE(out.out.find("line 6"), std::string::npos) << out.out;
    ASSERT_EQ(Bwpos({"export", "--company", company_, "33", again}).status, 0);
    EXPECT_EQ(Read(again), text);

    // Chosen columns.
    out = Bwpos({"export", "--company", company_, "33", again, "--columns", "1,7"});
    ASSERT_EQ(out.status, 0) << out.out;
    EXPECT_NE(Read(again).find("\"VISA\",O\r\n"), std::string::npos) << Read(again);

    out = Bwpos({"files", "--company", company_});
    ASSERT_EQ(out.status, 0) << out.out;
    EXPECT_NE(out.out.find("33    22    Tenders                           5"), std::string::npos)
        << out.out;
    EXPECT_NE(out.out.find("all   A     All Files"), std::string::npos);
}

// A file chosen by its number is the same file in `files`, in the data-file
// utilities (by the key `files` gives for it) and in `export`: the number of
// a file and its key on the utilities differ, and each place says which
// file it is.
TEST_F(DataCommandsTest, AFileIsTheSameFileInFilesTheUtilitiesAndExport)
{
    const std::string script = scratch_ + "/utility.script";
    std::ofstream(script) << "type N30\nkey Enter\ntype Net 30 days\nkey F10\nkey Esc\n";
    ASSERT_EQ(
        Bwpos({"--company", company_, "--user", "", "--password", "", "--script", script, "133"})
            .status,
        0);
    // terms (27) and the product history (38, whose key is 27) among them
    for (const int file : {10, 27, 33, 38}) {
        SCOPED_TRACE(file);
        const Listed l = ListedFile(file);
        ASSERT_FALSE(l.key.empty());
        ASSERT_FALSE(l.description.empty());
        // the utilities recover the file the key picks, naming it
        std::ofstream(script)
            << "type " << l.key
            << "\nkey Enter\nfield 3 Recover\nkey F10\nanswer Continue\nkey Esc\n";
        Outcome out = Bwpos(
            {"--company", company_, "--user", "", "--password", "", "--script", script, "113"});
        ASSERT_EQ(out.status, 0) << out.out;
        EXPECT_NE(out.out.find("text RSUTILRECOVER 1,0 \"" + l.description + " "),
                  std::string::npos)
            << out.out;
        EXPECT_EQ(Count(file), l.count) << "the recover keeps the records";
        out = Bwpos({"export", "--company", company_, std::to_string(file), scratch_ + "/f.csv"});
        ASSERT_EQ(out.status, 0) << out.out;
        EXPECT_NE(out.out.find("records of file " + std::to_string(file) + " (" + l.description +
                               ") to "),
                  std::string::npos)
            << out.out;
    }
}

// A code an earlier build kept padded otherwise than the file declares (a
// tax code padded with NULs) is reported by the verification of all files,
// and one Recover of the file puts it in the declared form: the system
// options then take the code, and the verification reports nothing more.
TEST_F(DataCommandsTest, VerifyReportsACodeInTheOtherFormAndRecoverMendsIt)
{
    const std::string taxes = company_ + "/" + GetDataFileName(bwps::No(bwps::FileNo::TaxTable));
    std::string code;
    {
        bwps::Table table;
        ASSERT_TRUE(table.OpenPath(bwps::FileNo::TaxTable, taxes.c_str()).Ok());
        bwps::KeyBuffer key;
        TaxRecord tax{};
        ASSERT_TRUE(table.Get(B_GET_FIRST, key, tax).Ok());
        ASSERT_TRUE(table.Delete().Ok());
        code = bwps::text::FieldTrimRight(tax.Code);
        ASSERT_FALSE(code.empty());
        bwps::text::Put(tax.Code, code);  // as an earlier build kept it
        ASSERT_TRUE(table.Insert(tax).Ok());
    }
    const std::string script = scratch_ + "/utilities.txt";
    const std::string log = company_ + "/MSGLOG.TXT";
    const auto verify = [&] {
        fs::remove(log);
        std::ofstream(script) << "type A\nkey Enter\ntype Verify\nkey F10\nanswer Continue\nanswer "
                                 "Continue\nkey Esc\n";
        const Outcome out = Bwpos(
            {"--company", company_, "--user", "", "--password", "", "--script", script, "113"});
        EXPECT_EQ(out.status, 0) << out.out;
        return Read(log);
    };
    const std::string reported = "BPOSTXTB.DB: 1 records keep fields in another form";
    EXPECT_NE(verify().find(reported), std::string::npos) << Read(log);

    std::ofstream(script) << "type " << ListedFile(28).key
                          << "\nkey Enter\nfield 3 Recover\nkey F10\nanswer Continue\nkey Esc\n";
    Outcome out =
        Bwpos({"--company", company_, "--user", "", "--password", "", "--script", script, "113"});
    ASSERT_EQ(out.status, 0) << out.out;
    EXPECT_EQ(verify().find("another form"), std::string::npos) << Read(log);

    std::ofstream(script) << "field 12 " << code << "\nkey Enter\nkey F10\n";
    out = Bwpos({"--company", company_, "--user", "", "--password", "", "--script", script,
                 "system-options"});
    EXPECT_EQ(out.status, 0) << out.out;
    EXPECT_EQ(out.out.find("This tax code does not exist"), std::string::npos) << out.out;
}

// Every data file of the demo that holds records, its day of sales among
// them, exported, imported into a new company and exported again: the same
// text (a sale's type, a number kept in one byte, once came out as a
// control character that import refuses). A file without a unique key is
// refused --update with one line and taken as new records.
TEST_F(DataCommandsTest, EveryFileOfTheDemoComesBackFromItsExport)
{
    const std::string copy = scratch_ + "/copy";
    ASSERT_EQ(Bwpos({"create-company", copy, "Copy"}).status, 0);
    const std::map<int, Listed> listed = ListedFiles();
    for (const int file :
         {1, 3, 7, 10, 11, 12, 13, 20, 21, 28, 33, 36, 37, 38, 39, 42, 43, 44, 63, 70, 71}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(listed.count(file));
        ASSERT_GT(listed.at(file).count, 0) << "the demo holds records of the file";
        const std::string first = scratch_ + "/first.csv", again = scratch_ + "/again.csv";
        Outcome out = Bwpos({"export", "--company", company_, std::to_string(file), first});
        ASSERT_EQ(out.status, 0) << out.out;
        out = Bwpos({"import", "--update", "--company", copy, std::to_string(file), first});
        if (out.status == 2) {
            EXPECT_NE(out.out.find(") has no unique key: import --update cannot tell"),
                      std::string::npos)
                << out.out;
            out = Bwpos({"import", "--company", copy, std::to_string(file), first});
        }
        ASSERT_EQ(out.status, 0) << out.out;
        ASSERT_EQ(Bwpos({"export", "--company", copy, std::to_string(file), again}).status, 0);
        EXPECT_EQ(Read(again), Read(first));
    }
}

// A control byte's picture in a one-character column that keeps a flag
// (the tender's "processing" Y or N): the import names the picture and what
// the column keeps, and the file stays as it was.
TEST_F(DataCommandsTest, AControlBytesPictureInAFlagColumnIsRefusedWithWhatTheFlagKeeps)
{
    const struct {
        const char* what;
        const char* picture;  // UTF-8
    } cases[] = {
        {"SOH", "\xE2\x90\x81"},       {"tab", "\xE2\x90\x89"},
        {"line feed", "\xE2\x90\x8A"}, {"carriage return", "\xE2\x90\x8D"},
        {"DEL", "\xE2\x90\xA1"},
    };
    const std::string in = scratch_ + "/in.csv", before = scratch_ + "/before.csv",
                      after = scratch_ + "/after.csv";
    ASSERT_EQ(Bwpos({"export", "--company", company_, "33", before}).status, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(in, std::ios::binary)
            << "\"CTL\",\"Control\"," << c.picture << ",0,\"11021\",\"\",C\r\n";
        const Outcome run = Bwpos(
            {"import", "--update", "--company", company_, "33", in, "--columns", "1,2,3,4,5,6,7"});
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_NE(run.out.find(std::string("\"") + c.picture + "\": the column keeps Y or N"),
                  std::string::npos)
            << run.out;
        ASSERT_EQ(Bwpos({"export", "--company", company_, "33", after}).status, 0);
        EXPECT_EQ(Read(after), Read(before));
    }
}

// A control byte inside a text, as the register stored it in a sale's
// customer name: the text file gets the byte's picture within the quoted
// text, never the byte, and the import reads it back to the byte.
TEST_F(DataCommandsTest, AControlByteInATextGoesOutAsItsPicture)
{
    const struct {
        const char* what;
        char byte;
        const char* picture;  // UTF-8
    } cases[] = {
        {"SOH", '\x01', "\xE2\x90\x81"},     {"tab", '\t', "\xE2\x90\x89"},
        {"line feed", '\n', "\xE2\x90\x8A"}, {"carriage return", '\r', "\xE2\x90\x8D"},
        {"escape", '\x1B', "\xE2\x90\x9B"},  {"DEL", '\x7F', "\xE2\x90\xA1"},
    };
    std::vector<host::RungSale> sales;
    int n = 0;
    for (const auto& c : cases) {
        host::RungSale sale;
        char invoice[16];
        std::snprintf(invoice, sizeof invoice, "%010d", 9001 + n++);
        sale.invoice = invoice;
        sale.date = 20261201;
        sale.customerName = std::string("Corner") + c.byte + "Caf\xE9";  // stored text
        sale.lines = {{'P', "WIDGET", 1, 12.5}};
        sale.tenders = {{"CASH", 12.5}};
        sales.push_back(sale);
    }
    std::string error;
    ASSERT_TRUE(host::RingSales(
        [this](bwps::FileNo f) {
            return company_ + (f == bwps::FileNo::SalesHeader ? "/BPOSINHD.DB" : "/BPOSINDT.DB");
        },
        company_, sales, error))
        << error;
    const std::string out = scratch_ + "/out.csv", again = scratch_ + "/again.csv";
    Outcome run = Bwpos({"export", "--company", company_, "36", out, "--columns", "1,7"});
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string text = Read(out);
    n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        char invoice[16];
        std::snprintf(invoice, sizeof invoice, "%010d", 9001 + n++);
        EXPECT_NE(text.find(std::string("\"") + invoice + "\",\"Corner" + c.picture +
                            "Caf\xC3\xA9\"\r\n"),
                  std::string::npos)
            << text;
    }
    ExpectNoControlBytes(text);
    run = Bwpos({"import", "--update", "--company", company_, "36", out, "--columns", "1,7"});
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(Bwpos({"export", "--company", company_, "36", again, "--columns", "1,7"}).status, 0);
    EXPECT_EQ(Read(again), text) << "the names come back to the same bytes";
}

TEST_F(DataCommandsTest, ErrorsAUserCanMake)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* text;
    };
    const Case cases[] = {
        {{"export", "--company", company_, "33"}, 2, "export takes a FILE-NUMBER and a PATH"},
        {{"files"}, 2, "--company DIR is required (see bwpos files --help)"},
        {{"import", "--company", company_, "33", "x.csv", "--columns"}, 2, "needs a value"},
        {{"export", "--company", company_, "333", "x.csv"}, 2, "FILE-NUMBER"},
        {{"export", "--company", scratch_ + "/none", "33", "x.csv"}, 4, "does not exist"},
        {{"export", "--company", company_, "14", scratch_ + "/c.csv"}, 2, "no column"},
        {{"import", "--company", company_, "33", scratch_ + "/missing.csv"}, 1, "cannot be opened"},
        {{"files", "--company", company_, "--update"}, 2, "unknown option"},
        // runs of columns, as export writes a long list
        {{"export", "--company", company_, "33", scratch_ + "/run.csv", "--columns", "1-3,5"},
         0,
         "Exported"},
        {{"export", "--company", company_, "33", scratch_ + "/run.csv", "--columns", "1-x"},
         2,
         "\"1-x\" is not one"},
        // a path or column list the transfer could only cut would name
        // another file or other columns
        {{"export", "--company", company_, "33", scratch_ + "/" + std::string(260, 'p') + ".csv"},
         2,
         "a PATH has at most 259"},
        {{"import", "--company", company_, "33", scratch_ + "/" + std::string(260, 'p') + ".csv"},
         2,
         "a PATH has at most 259"},
        {{"export", "--company", company_, "33", scratch_ + "/c.csv", "--columns",
          std::string(300, '1') + "," + std::string(300, '2')},
         2,
         "--columns takes at most"},
    };
    for (const Case& c : cases) {
        const Outcome out = Bwpos(c.args);
        EXPECT_EQ(out.status, c.status) << out.out;
        EXPECT_NE(out.out.find(c.text), std::string::npos) << out.out;
    }
    for (const auto& entry : fs::directory_iterator(scratch_))
        EXPECT_NE(entry.path().filename().string().rfind("ppp", 0), 0u)
            << "written: " << entry.path();
}

// The mistakes a spreadsheet's text file usually holds are named as what
// they are, and nothing is stored.
TEST_F(DataCommandsTest, TheUsualMistakesOfASpreadsheetFileAreNamed)
{
    const struct {
        const char* what;
        const char* text;
        const char* says;
    } cases[] = {
        {"a cell of two lines", "\"TWOL\",\"Two\r\nlines\",Y\r\n",
         "line 1, column 2: a quoted value goes on past the end of its line: a line break inside "
         "a value"},
        {"a header row", "Product Code,Description,Taxable\r\n\"HEAD\",\"Head\",Y\r\n",
         "line 1: the line names the columns (a header row)"},
        {"a header row of the columns' names", "\"CODE\",\"DESCRIPTION\",\"FLAG263\"\r\n",
         "line 1: the line names the columns (a header row)"},
        {"semicolons", "SEMI;Semi, one;Y\r\n",
         "line 1: the values are separated by semicolons, and the import reads them separated "
         "by commas"},
        {"semicolons and quotes", "\"SEMI\";\"Semi\";Y\r\n",
         "line 1: the values are separated by semicolons"},
    };
    const std::string csv = scratch_ + "/mistake.csv";
    const int before = Count(20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(csv, std::ios::trunc | std::ios::binary) << c.text;
        const Outcome out =
            Bwpos({"import", "--company", company_, "20", csv, "--columns", "1,2,26"});
        EXPECT_EQ(out.status, 1) << out.out;
        EXPECT_NE(out.out.find(c.says), std::string::npos) << out.out;
        EXPECT_EQ(Count(20), before);
    }
}

// A first line in the store's own words (not the dictionary's names or
// captions) is a record like any other: the closing line names the first
// line taken, so that a header row taken as a product shows at once.
TEST_F(DataCommandsTest, TheClosingLineOfAnImportNamesTheFirstLineTaken)
{
    const struct {
        const char* name;
        const char* text;
        const char* closing;  // after "Imported "
    } cases[] = {
        {"header.csv", "Code,Name\r\nWID2,Widget two\r\n",
         "2 records into file 20 from %s; the first is line 1: \"Code,Name\".\n"},
        {"blank.csv", "\r\nWID3,Widget three\r\n",
         "1 records into file 20 from %s; the first is line 2: \"WID3,Widget three\".\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string csv = scratch_ + "/" + c.name;
        std::ofstream(csv, std::ios::binary) << c.text;
        const Outcome out = Bwpos({"import", "--company", company_, "20", csv, "--columns", "1,2"});
        EXPECT_EQ(out.status, 0) << out.out;
        char closing[512];
        std::snprintf(closing, sizeof closing, c.closing, csv.c_str());
        EXPECT_NE(out.out.find(std::string("Imported ") + closing), std::string::npos) << out.out;
    }
}

// A code exported and imported again is the key the editors and the sample
// store wrote: refused without --update, updated in place with it.
TEST_F(DataCommandsTest, ImportedCodesAreTheKeysTheFileHolds)
{
    const std::string script = scratch_ + "/terms.script";
    std::ofstream(script) << "type N30\nkey Enter\ntype Net 30 days\nkey F10\nkey Esc\n";
    Outcome out =
        Bwpos({"--company", company_, "--user", "", "--password", "", "--script", script, "133"});
    ASSERT_EQ(out.status, 0) << out.out;
    struct Case {
        int file;
        const char* code;
        const char* columns;  // the code and a text
    };
    for (const Case& c :
         {Case{10, "C100", "1,53"}, Case{20, "WIDGET", "1,2"}, Case{27, "N30", "1,2"}}) {
        SCOPED_TRACE(c.code);
        const std::string csv = scratch_ + "/codes.csv";
        out = Bwpos(
            {"export", "--company", company_, std::to_string(c.file), csv, "--columns", c.columns});
        ASSERT_EQ(out.status, 0) << out.out;
        ASSERT_NE(Read(csv).find(std::string("\"") + c.code + "\""), std::string::npos)
            << Read(csv);
        const int before = Count(c.file);
        out = Bwpos(
            {"import", "--company", company_, std::to_string(c.file), csv, "--columns", c.columns});
        EXPECT_EQ(out.status, 1) << out.out;
        EXPECT_NE(out.out.find("already in the file"), std::string::npos) << out.out;
        out = Bwpos({"import", "--update", "--company", company_, std::to_string(c.file), csv,
                     "--columns", c.columns});
        EXPECT_EQ(out.status, 0) << out.out;
        EXPECT_EQ(Count(c.file), before);
    }
}

// An imported code is kept as its editor keeps it: a lower-case customer
// code, its accented letter too, is stored upper-cased, and the customer
// editor opens that customer by the code typed.
TEST_F(DataCommandsTest, AnImportedCodeIsUpperCasedAsItsEditorKeepsIt)
{
    const std::string csv = scratch_ + "/lower.csv";
    std::ofstream(csv) << "\"\u00e9co9\",\"Corner shop\"\n";
    Outcome out = Bwpos({"import", "--company", company_, "10", csv, "--columns", "1,53"});
    ASSERT_EQ(out.status, 0) << out.out;
    const std::string back = scratch_ + "/back.csv";
    out = Bwpos({"export", "--company", company_, "10", back, "--columns", "1,53"});
    ASSERT_EQ(out.status, 0) << out.out;
    EXPECT_NE(Read(back).find("\"\u00c9CO9\",\"Corner shop\""), std::string::npos) << Read(back);
    EXPECT_EQ(Read(back).find("\u00e9co9"), std::string::npos) << Read(back);

    const std::string script = scratch_ + "/open.script";
    std::ofstream(script) << "type \u00e9co9\nkey Enter\nkey Esc\n";
    out = Bwpos({"--company", company_, "--user", "", "--password", "", "--script", script, "120"});
    EXPECT_EQ(out.status, 0) << out.out;
    EXPECT_NE(out.out.find("field 2 enter \"Corner shop\""), std::string::npos) << out.out;
}

// One key twice in one file: refused with both lines, nothing stored.
TEST_F(DataCommandsTest, AKeyTwiceInOneFileIsRefusedWithBothLines)
{
    const std::string csv = scratch_ + "/twice.csv";
    std::ofstream(csv) << "\"DISC\",\"Discover\",N,0,\"11026\",\"\",O\r\n"
                          "\"AMEX2\",\"Amex\",N,0,\"11025\",\"\",O\r\n"
                          "\"DISC\",\"Discover again\",N,0,\"11026\",\"\",O\r\n";
    for (const char* update : {"", "--update"}) {
        std::vector<std::string> args = {"import", "--company", company_, "33", csv};
        if (*update)
            args.push_back(update);
        const Outcome out = Bwpos(args);
        EXPECT_EQ(out.status, 1) << out.out;
        EXPECT_NE(out.out.find("line 3: the key of line 1 comes again"), std::string::npos)
            << out.out;
        EXPECT_EQ(Count(33), 5);
    }
}

// Input that is not a text file of lines, or values that are not text:
// refused at once with the place, nothing stored.
TEST_F(DataCommandsTest, HostileImportInputIsRefused)
{
    const std::string line = "\"DISC\",\"Discover\",N,0,\"11026\",\"\",O\r\n";
    auto file = [&](const std::string& name, const std::string& bytes) {
        const std::string path = scratch_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    const std::string fifo = scratch_ + "/fifo.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(scratch_ + "/folder.csv");
    struct Case {
        std::string path;
        const char* text;
    };
    const Case cases[] = {
        {file("nul.csv",
              line + "\"NUL\",\"Dis" + std::string(1, '\0') + "c\",N,0,\"1\",\"\",O\r\n"),
         "line 2, column 2: the value holds the control character 0x00"},
        {file("control.csv", "\"CTL\",\"Dis\x01\",N,0,\"1\",\"\",O\r\n"),
         "line 1, column 2: the value holds"},
        {file("escape.csv", "\"ESC\",\"\x1b[2J\",N,0,\"1\",\"\",O\r\n"),
         "line 1, column 2: the value holds"},
        {file("latin1.csv", "\"LAT\",\"Caf\xe9\",N,0,\"1\",\"\",O\r\n"),
         "line 1, column 2: the text is not UTF-8 (a spreadsheet saves plain \"CSV\" in "
         "Windows-1252); import reads UTF-8 (save it as \"CSV UTF-8\")"},
        {file("overlong.csv", "\"OVL\",\"\xc0\xaf\",N,0,\"1\",\"\",O\r\n"),
         "line 1, column 2: the text is not UTF-8"},
        {file("long.csv", line + std::string(9000, 'x')), "line 2: the line is longer than 8192"},
        {"/dev/zero", "is not a regular file"},
        {scratch_ + "/folder.csv", "is a folder"},
        {fifo, "is not a regular file"},
        {"/dev/null", "is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Outcome out = BwposWithin(60, {"import", "--company", company_, "33", c.path});
        EXPECT_EQ(out.status, 1) << out.out;
        EXPECT_NE(out.out.find(c.text), std::string::npos) << out.out;
    }
    EXPECT_EQ(Count(33), 5);
}

// "-" is standard output for export and standard input for import: the
// products of the demo go through a pipe into a new company, and standard
// output carries the text alone.
TEST_F(DataCommandsTest, ADashIsStandardOutputAndInput)
{
    const std::string other = scratch_ + "/other";
    ASSERT_EQ(Bwpos({"create-company", other, "Other"}).status, 0);
    const std::string bwpos = bwpstest::ShellQuote(program_ + "/bwpos");
    const std::string piped = scratch_ + "/piped.csv";
    const std::string shell = "set -o pipefail; " + bwpos + " export --company " +
                              bwpstest::ShellQuote(company_) + " 20 - 2>/dev/null | tee " +
                              bwpstest::ShellQuote(piped) + " | " + bwpos + " import --company " +
                              bwpstest::ShellQuote(other) + " 20 -";
    const Outcome out = bwpstest::RunShell(shell);
    ASSERT_EQ(out.status, 0) << out.out;
    EXPECT_NE(out.out.find("from standard input"), std::string::npos) << out.out;
    const std::string mine = scratch_ + "/mine.csv", theirs = scratch_ + "/theirs.csv";
    ASSERT_EQ(Bwpos({"export", "--company", company_, "20", mine}).status, 0);
    ASSERT_EQ(Bwpos({"export", "--company", other, "20", theirs}).status, 0);
    EXPECT_FALSE(Read(mine).empty());
    EXPECT_EQ(Read(piped), Read(mine)) << "standard output holds the text alone";
    EXPECT_EQ(Read(theirs), Read(mine));

    // A bad line read from standard input is named by its line there.
    const Outcome bad = bwpstest::RunShell("printf '\"X1\",\"one\"\\r\\n\"X2\\r\\n' | " + bwpos +
                                           " import --company " + bwpstest::ShellQuote(other) +
                                           " 33 - --columns 1,2");
    EXPECT_EQ(bad.status, 1) << bad.out;
    EXPECT_NE(bad.out.find("standard input, line 2"), std::string::npos) << bad.out;
}

// Ctrl+C, SIGTERM or a hangup while an import writes stops it between
// lines: the batches written before stay whole, the error names the signal
// and the lines written, the exit status is 27, and the same text imported
// again with --update finishes it. The run is frozen (SIGSTOP) once a batch
// is seen, so that the signal lands inside the writing whatever the
// machine's speed.
TEST_F(DataCommandsTest, ASignalWhileWritingKeepsWholeBatchesAndNamesTheLines)
{
    struct Case {
        int signal;
        const char* said;
    };
    const Case cases[] = {
        {SIGINT, "the import was stopped (Ctrl+C); lines 1 to "},
        {SIGTERM, "the import was stopped (SIGTERM); lines 1 to "},
        {SIGHUP, "the import was stopped (a hangup, SIGHUP); lines 1 to "},
    };
    const int lines = 40000;
    const std::string text = scratch_ + "/many.csv";
    {
        std::ofstream out(text, std::ios::binary);
        for (int i = 1; i <= lines; ++i)
            out << "\"P" << i << "\",\"Product " << i << "\"\r\n";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        const std::string other = scratch_ + "/other" + std::to_string(c.signal);
        ASSERT_EQ(Bwpos({"create-company", other, "Other " + std::to_string(c.signal)}).status, 0);
        const std::string log = scratch_ + "/import.log";
        const std::string program = program_ + "/bwpos";
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (std::freopen(log.c_str(), "w", stdout) == nullptr ||
                ::dup2(::fileno(stdout), STDERR_FILENO) < 0)
                ::_exit(126);
            ::execl(program.c_str(), program.c_str(), "import", "--company", other.c_str(), "20",
                    text.c_str(), "--columns", "1,2", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        auto products = [&] {
            const Outcome out = Bwpos({"files", "--company", other});
            std::istringstream rows(out.out);
            for (std::string row; std::getline(rows, row);)
                if (row.rfind("20 ", 0) == 0)
                    return std::atoi(row.c_str() + row.find_last_of(' ') + 1);
            return -1;
        };
        // The import is held while its products are counted, so that however
        // long a count takes it never runs to its end meanwhile; between
        // counts it runs for a while that grows up to a tenth of a second.
        int status = 0;
        bool ended = false;
        for (int slice = 10;; slice = std::min(2 * slice, 100)) {
            ::kill(pid, SIGSTOP);
            if (::waitpid(pid, &status, WUNTRACED) == pid && !WIFSTOPPED(status)) {
                ended = true;
                break;
            }
            if (products() >= 1000)
                break;
            ::kill(pid, SIGCONT);
            std::this_thread::sleep_for(std::chrono::milliseconds(slice));
        }
        ASSERT_FALSE(ended) << "the import ended before its first batch was seen: " << Read(log);
        const int seen = products();
        ::kill(pid, c.signal);
        ::kill(pid, SIGCONT);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 27) << Read(log);

        const std::string said = Read(log);
        const size_t at = said.find(c.said);
        ASSERT_NE(at, std::string::npos) << said;
        const int written = std::atoi(said.c_str() + at + std::strlen(c.said));
        EXPECT_GE(written, seen);
        EXPECT_LT(written, lines);
        EXPECT_EQ(written % 1000, 0) << said;
        EXPECT_EQ(products(), written) << "the batches written stay whole, the one stopped is gone";

        const Outcome again =
            Bwpos({"import", "--update", "--company", other, "20", text, "--columns", "1,2"});
        ASSERT_EQ(again.status, 0) << again.out;
        EXPECT_EQ(products(), lines);
    }
}

// The hidden files written aside in a folder (".NAME.bwps-aside-Xxxxxx"),
// with their sizes.
std::map<std::string, uintmax_t> AsideFiles(const std::string& folder)
{
    std::map<std::string, uintmax_t> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().filename().string().find(".bwps-aside-") != std::string::npos)
            found[e.path().filename().string()] = e.file_size(ec);
    return found;
}

// Ctrl+C, SIGTERM or a hangup while an export writes stops it: the target
// keeps what it held, the text written aside is gone, a line names the
// signal and the exit status is 27.
TEST_F(DataCommandsTest, ASignalWhileExportingLeavesTheTargetAsItWas)
{
    struct Case {
        int signal;
        const char* named;
    };
    const Case cases[] = {{SIGINT, "Ctrl+C"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "a hangup, SIGHUP"}};
    // enough products that the export writes for a while
    const std::string many = scratch_ + "/many.csv";
    {
        std::ofstream out(many, std::ios::binary);
        for (int i = 1; i <= 40000; ++i)
            out << "\"P" << i << "\",\"Product " << i << "\"\r\n";
    }
    ASSERT_EQ(Bwpos({"import", "--company", company_, "20", many, "--columns", "1,2"}).status, 0);
    const std::string folder = scratch_ + "/out";
    fs::create_directories(folder);
    const std::string target = folder + "/products.csv";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        std::ofstream(target, std::ios::binary | std::ios::trunc) << "the older text\n";
        const std::string log = scratch_ + "/export.log";
        const int status = bwpstest::SignalBwposOnceReady(
            program_, {"export", "--company", company_, "20", target}, log,
            [&] {
                for (const auto& [name, size] : AsideFiles(folder))
                    if (size > 0)
                        return true;
                return false;
            },
            c.signal, 100);
        ASSERT_NE(status, -1) << "the export ended before it wrote: " << Read(log);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 27) << Read(log);
        EXPECT_NE(Read(log).find(std::string("the export was stopped (") + c.named + "); " +
                                 target + " was left as it was"),
                  std::string::npos)
            << Read(log);
        EXPECT_EQ(Read(target), "the older text\n");
        EXPECT_TRUE(AsideFiles(folder).empty());
    }
}

// SIGTERM or a hangup while a backup (112) writes its archive stops it: no
// archive and nothing written aside is left, a line names the signal and
// the exit status is 27.
TEST_F(DataCommandsTest, ASignalWhileBackingUpLeavesNoArchive)
{
    // a large file of the company's folder: the archive takes a while
    {
        std::ofstream big(company_ + "/ATTACHED.BIN", std::ios::binary);
        std::mt19937 random(7);
        std::string block(1 << 20, '\0');
        for (int mb = 0; mb < 48; ++mb) {
            for (char& b : block)
                b = static_cast<char>(random());
            big << block;
        }
    }
    const std::string script = scratch_ + "/backup.script";
    std::ofstream(script) << "key F10\nanswer Yes\nanswer Continue\n";
    const std::string backups = scratch_ + "/BACKUP";
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const std::string log = scratch_ + "/backup.log";
        const int status = bwpstest::SignalBwposOnceReady(
            program_, {"--company", company_, "--user", "", "--script", script, "112"}, log,
            [&] {
                for (const auto& [name, size] : AsideFiles(backups))
                    if (size > 0)
                        return true;
                return false;
            },
            signal, 100);
        ASSERT_NE(status, -1) << "the backup ended before it wrote: " << Read(log);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 27) << Read(log);
        EXPECT_NE(Read(log).find(std::string("was stopped (") +
                                 (signal == SIGTERM ? "SIGTERM" : "a hangup, SIGHUP") + ")"),
                  std::string::npos)
            << Read(log);
        EXPECT_TRUE(fs::is_empty(backups)) << Read(log);
    }
}

// On a terminal, an import shows each pass's count of the lines on
// standard error.
TEST_F(DataCommandsTest, AnImportShowsItsProgressOnAStandardErrorTerminal)
{
    const std::string csv = scratch_ + "/tenders.csv";
    ASSERT_EQ(Bwpos({"export", "--company", company_, "33", csv}).status, 0);
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);
    const std::string program = program_ + "/bwpos";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
        if (slave < 0 || std::freopen("/dev/null", "w", stdout) == nullptr ||
            ::dup2(slave, STDERR_FILENO) < 0)
            ::_exit(126);
        ::execl(program.c_str(), program.c_str(), "import", "--update", "--company",
                company_.c_str(), "33", csv.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string shown;
    char chunk[512];
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        if (::poll(&ready, 1, 100) > 0) {
            const ssize_t n = ::read(master, chunk, sizeof chunk);
            if (n > 0) {
                shown.append(chunk, static_cast<size_t>(n));
                continue;
            }
        }
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
            break;
        }
    }
    ::close(master);
    EXPECT_NE(shown.find("Checking the lines to import: 1 of 5"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Importing the lines: 1 of 5"), std::string::npos) << shown;
}

// Export replaces a regular file only: a link, pipe or folder at the path
// stays what it was.
TEST_F(DataCommandsTest, ExportOverAPathThatIsNoRegularFileIsRefused)
{
    const std::string kept = scratch_ + "/kept.txt";
    std::ofstream(kept) << "kept";
    const std::string link = scratch_ + "/link.csv";
    fs::create_symlink(kept, link);
    const std::string fifo = scratch_ + "/fifo.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = scratch_ + "/folder.csv";
    fs::create_directories(folder);
    for (const std::string& path : {link, fifo, folder}) {
        SCOPED_TRACE(path);
        const Outcome out = BwposWithin(60, {"export", "--company", company_, "33", path});
        EXPECT_EQ(out.status, 1) << out.out;
        EXPECT_NE(out.out.find("is not a regular file"), std::string::npos) << out.out;
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(kept), "kept");
    EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(fs::exists(link + ".new"));
}

// Export writes aside under a name of its own and renames into place: a
// file a user keeps under the target's name with ".new" added is neither
// replaced nor removed, and nothing but the target is left beside it.
TEST_F(DataCommandsTest, ExportLeavesTheFilesBesideTheTargetAsTheyWere)
{
    const std::string folder = scratch_ + "/beside";
    fs::create_directories(folder);
    const std::string target = folder + "/tenders.csv";
    std::ofstream(target) << "old";
    std::ofstream(target + ".new") << "the user's own";
    const Outcome out = BwposWithin(60, {"export", "--company", company_, "33", target});
    ASSERT_EQ(out.status, 0) << out.out;
    EXPECT_NE(Read(target), "old");
    EXPECT_EQ(Read(target + ".new"), "the user's own");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"tenders.csv", "tenders.csv.new"}));
}

// A product made by import is the product the editor makes from the same
// code and description: the company's default product under them (a new
// company's default product is of type 3, Negative), active.
TEST_F(DataCommandsTest, ImportedProductsStartAsTheEditorsNewProduct)
{
    const std::string script = scratch_ + "/product.script";
    std::ofstream(script) << "type EDITP\nkey Enter\ntype New part\nkey F10\nkey Esc\n";
    Outcome out =
        Bwpos({"--company", company_, "--user", "", "--password", "", "--script", script, "122"});
    ASSERT_EQ(out.status, 0) << out.out;
    const std::string csv = scratch_ + "/new-product.csv";
    std::ofstream(csv) << "\"IMPP\",\"New part\"\r\n";
    out = Bwpos({"import", "--company", company_, "20", csv, "--columns", "1,2"});
    ASSERT_EQ(out.status, 0) << out.out;

    const std::string all = scratch_ + "/products.csv";
    ASSERT_EQ(Bwpos({"export", "--company", company_, "20", all, "--columns", "1,31,86,26,33,34,6"})
                  .status,
              0);
    const std::string text = Read(all);
    EXPECT_NE(text.find("\"EDITP\",3,A,Y,1,1,"), std::string::npos) << text;
    // everything after the code the same for both
    EXPECT_EQ(bwpstest::CsvRowAfterCode(text, "IMPP"), bwpstest::CsvRowAfterCode(text, "EDITP"))
        << text;
}

// Values a product cannot hold are refused with their line and column, and
// nothing of the file is stored; an update is checked the same way.
TEST_F(DataCommandsTest, ProductValuesOutOfRangeAreRefusedWithLineAndColumn)
{
    struct Case {
        const char* line2;  // the second line, columns 1,2,31,86,26,33
        const char* refusal;
    };
    const Case cases[] = {
        {"\"BADP\",\"Bad\",9,A,Y,1", "line 2, column 3: \"9\": the item type is 1 (Normal)"},
        {"\"BADP\",\"Bad\",0,A,Y,1", "line 2, column 3: \"0\": the item type"},
        {"\"BADP\",\"Bad\",1,X,Y,1",
         "line 2, column 4: \"X\": the status is A (active) or I (inactive)"},
        {"\"BADP\",\"Bad\",1,A,Q,1", "line 2, column 5: \"Q\": the flag is Y or N"},
        {"\"BADP\",\"Bad\",1,A,Y,0", "line 2, column 6: \"0\": the units are at least 1"},
        {"\"WIDGET\",\"Widget\",7,A,Y,1", "line 2, column 3: \"7\": the item type"},
    };
    const int before = Count(20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line2);
        const std::string csv = scratch_ + "/bad-products.csv";
        std::ofstream(csv, std::ios::trunc) << "\"GOODP\",\"Good\",2,I,N,12\r\n"
                                            << c.line2 << "\r\n";
        const Outcome out = Bwpos({"import", "--update", "--company", company_, "20", csv,
                                   "--columns", "1,2,31,86,26,33"});
        EXPECT_EQ(out.status, 1) << out.out;
        EXPECT_NE(out.out.find(c.refusal), std::string::npos) << out.out;
        EXPECT_EQ(Count(20), before);
    }
}

// The flag values a spreadsheet writes for Y are refused with the values
// the column keeps, whatever their length; a blank is the flag's default,
// for a product's Taxable and Status as for a customer's Status and
// account type.
TEST_F(DataCommandsTest, AFlagValueASpreadsheetWritesIsRefusedWithWhatTheFlagKeeps)
{
    const std::string csv = scratch_ + "/flags.csv";
    const struct {
        const char* value;  // as written in the file
        const char* named;  // as the refusal names it
    } refused[] = {
        {"y", "y"}, {"TRUE", "TRUE"}, {"Yes", "Yes"}, {"Y ", "Y "}, {"\"Y \"", "Y "},
    };
    const int before = Count(20);
    for (const auto& r : refused) {
        SCOPED_TRACE(r.value);
        std::ofstream(csv, std::ios::trunc) << "\"FLAGP\",\"Flag\"," << r.value << "\r\n";
        const Outcome out =
            Bwpos({"import", "--company", company_, "20", csv, "--columns", "1,2,26"});
        EXPECT_EQ(out.status, 1) << out.out;
        EXPECT_NE(
            out.out.find(std::string("line 1, column 3: \"") + r.named + "\": the flag is Y or N"),
            std::string::npos)
            << out.out;
        EXPECT_EQ(Count(20), before);
    }
    // blanks: a product's Taxable (read as N when empty) and Status (A)
    std::ofstream(csv, std::ios::trunc) << "\"FLAGP\",\"Flag\",,\r\n";
    Outcome out = Bwpos({"import", "--company", company_, "20", csv, "--columns", "1,2,26,86"});
    ASSERT_EQ(out.status, 0) << out.out;
    const std::string products = scratch_ + "/products.csv";
    ASSERT_EQ(
        Bwpos({"export", "--company", company_, "20", products, "--columns", "1,26,86"}).status, 0);
    EXPECT_NE(Read(products).find("\"FLAGP\",N,A"), std::string::npos) << Read(products);
    // a customer's Status (A) and account type (kept empty: read as O)
    std::ofstream(csv, std::ios::trunc) << "\"FLAGC\",\"Flag\",,\r\n";
    out = Bwpos({"import", "--company", company_, "10", csv, "--columns", "1,53,14,69"});
    ASSERT_EQ(out.status, 0) << out.out;
    // and a customer's flag named by its layout's values
    std::ofstream(csv, std::ios::trunc) << "\"FLAGD\",\"Flag\",O,Active\r\n";
    out = Bwpos({"import", "--company", company_, "10", csv, "--columns", "1,53,14,69"});
    EXPECT_EQ(out.status, 1) << out.out;
    EXPECT_NE(out.out.find("line 1, column 4: \"Active\": the column keeps A or I"),
              std::string::npos)
        << out.out;
}

// A character the stored texts cannot hold is named as it was written, and
// so is the file, whatever letters either takes in UTF-8.
TEST_F(DataCommandsTest, ARefusedCharacterIsNamedAsWritten)
{
    struct Case {
        const char* name;
        const char* says;
    };
    const Case cases[] = {
        {"Łódź", "\"Ł\" (U+0141) is not a character the store's texts can hold"},
        {"Ω shop", "\"Ω\" (U+03A9) is not a character"},
        {"Shop ✓", "\"✓\" (U+2713) is not a character"},
    };
    const int before = Count(20);
    const std::string csv = scratch_ + "/refusé.csv";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(csv, std::ios::trunc) << "\"REFUSED\",\"" << c.name << "\"\r\n";
        const Outcome out = Bwpos({"import", "--company", company_, "20", csv, "--columns", "1,2"});
        EXPECT_EQ(out.status, 1) << out.out;
        EXPECT_NE(out.out.find("refusé.csv, line 1, column 2: " + std::string(c.says)),
                  std::string::npos)
            << out.out;
        EXPECT_EQ(Count(20), before);
    }
}

// A number is taken as the product editor's field takes it: plain decimal
// digits that fit the column's picture (the price: %11.4f); an exponent,
// hexadecimal or a number too wide is refused with its line and column.
TEST_F(DataCommandsTest, ANumberMustBePlainAndFitItsColumn)
{
    const struct {
        const char* price;
        const char* refusal;  // nullptr: taken
    } cases[] = {
        {"1e308", "line 1, column 2: \"1e308\" is not a number of this column"},
        {"-1e308", "line 1, column 2: \"-1e308\" is not a number of this column"},
        {"0x10", "line 1, column 2: \"0x10\" is not a number of this column"},
        {"99999999999999999999999",
         "line 1, column 2: the number takes 28 places written with 4 decimals; the column has "
         "11 (%11.4f)"},
        {"1234567", "line 1, column 2: the number takes 12 places"},
        {"999999.9999", nullptr},
        {"-12.5", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        const std::string csv = scratch_ + "/price.csv";
        std::ofstream(csv, std::ios::trunc) << "\"WIDGET\"," << c.price << "\r\n";
        const Outcome out =
            Bwpos({"import", "--update", "--company", company_, "20", csv, "--columns", "1,39"});
        if (c.refusal == nullptr) {
            EXPECT_EQ(out.status, 0) << out.out;
        } else {
            EXPECT_EQ(out.status, 1) << out.out;
            EXPECT_NE(out.out.find(c.refusal), std::string::npos) << out.out;
        }
    }
}

// An imported amount is stored at its column's decimals, rounded by the
// posting's money rule: half a cent goes away from zero, a number binary
// arithmetic keeps a hair below the half included (1.005 is 1.01), and a
// price keeps its four places.
TEST_F(DataCommandsTest, AnImportedAmountIsStoredAtItsColumnsDecimals)
{
    const struct {
        const char* typed;
        double balance;  // a customer's balance: %12.2f
        double price;    // a product's price: %11.4f
    } cases[] = {
        {"1.005", 1.01, 1.005},  {"-2.675", -2.68, -2.675},  {"0.125", 0.13, 0.125},
        {"1.00499", 1.0, 1.005}, {"7.50005", 7.5, 7.5001},   {"12", 12.0, 12.0},
        {"-0.004", 0.0, -0.004}, {"2.3449999", 2.34, 2.345},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string csv = scratch_ + "/amounts.csv";
        std::ofstream(csv, std::ios::trunc) << "\"WIDGET\"," << c.typed << "\r\n";
        Outcome out =
            Bwpos({"import", "--update", "--company", company_, "20", csv, "--columns", "1,39"});
        ASSERT_EQ(out.status, 0) << out.out;
        std::ofstream(csv, std::ios::trunc) << "\"HALF\",\"Half cents\"," << c.typed << "\r\n";
        out =
            Bwpos({"import", "--update", "--company", company_, "10", csv, "--columns", "1,53,25"});
        ASSERT_EQ(out.status, 0) << out.out;
        const auto stored = [&](bwps::FileNo file, const char* code, auto record, auto amount) {
            bwps::Table t;
            EXPECT_TRUE(
                t.OpenPath(file, (company_ + "/" + GetDataFileName(bwps::No(file))).c_str()).Ok());
            bwps::KeyBuffer key;
            bwps::text::Put(reinterpret_cast<char*>(key.bytes), sizeof record.Code, code);
            EXPECT_TRUE(t.Get(B_GET_EQUAL, key, record).Ok()) << code;
            return amount(record);
        };
        EXPECT_EQ(stored(bwps::FileNo::Customers, "HALF", CustomerRecord{},
                         [](const CustomerRecord& r) { return +r.Balance; }),
                  c.balance);
        EXPECT_EQ(stored(bwps::FileNo::Products, "WIDGET", ProductRecord{},
                         [](const ProductRecord& r) { return +r.Amounts[PRODUCT_PRICE]; }),
                  c.price);
    }
}

// An import --update of the file's own export leaves every record as it
// was, unwritten: a station that read a product before it may still save its
// change, where a rewrite of the same bytes would refuse it as changed.
TEST_F(DataCommandsTest, AnUpdateThatChangesNothingLeavesAStationsReadRecordItsOwn)
{
    const std::string csv = scratch_ + "/products.csv";
    ASSERT_EQ(Bwpos({"export", "--company", company_, "20", csv}).status, 0);
    const std::string path = company_ + "/" + GetDataFileName(bwps::No(bwps::FileNo::Products));
    bwps::Table t;
    ASSERT_TRUE(t.OpenPath(bwps::FileNo::Products, path.c_str()).Ok());
    bwps::KeyBuffer key;
    ProductRecord product{};
    ASSERT_TRUE(t.Get(B_GET_FIRST, key, product).Ok());
    const Outcome out = Bwpos({"import", "--update", "--company", company_, "20", csv});
    ASSERT_EQ(out.status, 0) << out.out;
    bwps::text::Put(product.Description, "Changed at a station");
    EXPECT_EQ(t.Update(product).status, 0);
}

// A beginning balance posted from the product editor (F7) reaches the
// product on file with the ledger transaction (seen through export).
TEST_F(DataCommandsTest, ABeginningBalanceFromTheProductEditorReachesTheProduct)
{
    const std::string csv = scratch_ + "/on-hand.csv";
    auto onHand = [&]() {
        EXPECT_EQ(Bwpos({"export", "--company", company_, "20", csv, "--columns", "1,45"}).status,
                  0);
        const std::string text = Read(csv);
        const size_t at = text.find("\"WIDGET\",");
        return at == std::string::npos ? std::string("(missing)")
                                       : text.substr(at + 9, text.find('\r', at) - at - 9);
    };
    const std::string before = onHand();
    ASSERT_EQ(before, "-3.0000");
    const int headers = Count(13);
    const std::string script = scratch_ + "/balance.script";
    std::ofstream(script)
        << "type WIDGET\nkey Enter\nkey F7\nanswer Continue\nfield 2 OPEN\nkey Enter\n"
           "field 3 10\nkey Enter\nfield 4 2.5\nkey Enter\nkey F10\nkey Esc\n";
    const Outcome out =
        Bwpos({"--company", company_, "--user", "", "--password", "", "--script", script, "122"});
    ASSERT_EQ(out.status, 0) << out.out;
    EXPECT_NE(out.out.find("run end RSEditProdBal F10"), std::string::npos) << out.out;
    EXPECT_EQ(Count(13), headers + 1);
    EXPECT_EQ(onHand(), "7.0000");
}

// A clerk's one script over the demo company: two warehouses, a master item
// with its sub-items for both, a product carrying serial numbers with a unit
// received and invoiced, a promotion made from a product range, saved and
// printed; every record read back from the files.
TEST_F(DataCommandsTest, MasterItemsSerialNumbersAndAPromotionFromOneScript)
{
    const std::string listing = scratch_ + "/promotions.txt";
    const std::string script = scratch_ + "/items.script";
    std::ofstream(script)
        // 138: warehouses 01 and 02
        << "type 01\nkey Enter\ntype North store\nkey F10\n"
           "type 02\nkey Enter\ntype South store\nkey F10\nkey Esc\n"
           // 121: the master, then F7 makes a sub-item for each warehouse
           "type SHIRT\nkey Enter\ntype Cotton shirt\nkey F10\n"
           "type SHIRT\nkey Enter\nkey F7\nanswer Yes\nkey Esc\n"
           // 122: a product with serial numbers, its price 200
           "type TV\nkey Enter\ntype Television\nfield 26 200\nfield 39 Yes\nkey F10\nkey Esc\n"
           // 126: unit SN100 received on PO7, invoiced to C100 on INV9
           "type TV\nkey Enter\ntype SN100\nkey Enter\ntype No\nkey Enter\n"
           "type 1\nkey Enter\ntype PO7\nkey Enter\ntype VEND\nkey Enter\ntype 120226\nkey "
           "Enter\nkey Enter\n"
           "type 3\nkey Enter\ntype INV9\nkey Enter\ntype C100\nkey Enter\ntype 120526\nkey "
           "Enter\nkey Enter\nkey Esc\n"
           // the promotional prices: 10 percent off TV for December
           "key Enter\ntype 12012026\nkey Enter\ntype 12312026\nkey Enter\n"
           "type Product\nkey Enter\ntype TV\nkey Enter\ntype TV\nkey Enter\n"
           "type Winter sale\nkey Enter\ntype Percent\nkey Enter\ntype 10\nkey Enter\n"
           "type Yes\nkey Enter\nkey Enter\nkey Alt+2\ntype Yes\nkey Enter\nkey F10\nkey Esc\n"
           // their listing, into a file
           "type Product Code\nkey Enter\nkey Enter\nkey Enter\nkey F10\n"
           "type File\nkey Enter\ntype "
        << listing << "\nkey F10\n";
    const Outcome out =
        Bwpos({"--company", company_, "--user", "", "--password", "", "--script", script, "138",
               "121", "122", "126", "RSPromotionalPrice", "RSPromoRepScreen"});
    ASSERT_EQ(out.status, 0) << out.out;
    EXPECT_EQ(out.out.find("script event(s) were not used"), std::string::npos) << out.out;

    EXPECT_EQ(Count(77), 1) << out.out;  // the master
    const std::string products = scratch_ + "/products.csv";
    ASSERT_EQ(Bwpos({"export", "--company", company_, "20", products}).status, 0);
    const std::string text = Read(products);
    EXPECT_NE(text.find("\"SHIRT-01\",\"Cotton shirt-01\","), std::string::npos) << text;
    EXPECT_NE(text.find(",\"SHIRT\",\"01\","), std::string::npos) << text;
    EXPECT_NE(text.find(",\"SHIRT\",\"02\","), std::string::npos) << text;

    // the unit left stock with the invoice of its second movement
    const std::string units = scratch_ + "/units.csv";
    ASSERT_EQ(Bwpos({"export", "--company", company_, "23", units}).status, 0);
    EXPECT_EQ(Read(units), "\"TV\",\"SN100\",N,12/05/2026\r\n");
    EXPECT_EQ(Count(24), 2) << out.out;

    EXPECT_EQ(Count(46), 1) << out.out;
    EXPECT_EQ(Count(47), 1) << out.out;
    // the listing's row: the regular price and the promotional one
    const std::string printed = Read(listing);
    EXPECT_NE(printed.find("Promotional Price Listing"), std::string::npos) << printed;
    const size_t row = printed.find(" TV ");
    ASSERT_NE(row, std::string::npos) << printed;
    const std::string line = printed.substr(row, printed.find('\n', row) - row);
    EXPECT_NE(line.find("200.0000"), std::string::npos) << line;
    EXPECT_NE(line.find("180.0000"), std::string::npos) << line;
    EXPECT_NE(line.find("All"), std::string::npos) << line;
}

// The files that hold card data or passwords are made unreadable by
// everyone but their owner and group.
TEST_F(DataCommandsTest, FilesWithCardDataOrPasswordsAreNotForEveryone)
{
    for (const char* name : {"BPOSCARD.DB", "BPOSGEN3.DB", "BPOSGNRL.DB"}) {
        struct stat st {};
        ASSERT_EQ(::stat((company_ + "/" + name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0007, 0u) << name;
    }
}

// A data file that does not open is named with its cause, never as
// "damaged" or "missing or unreadable" for what is not so: locked by
// another process (as a writer of another program holds it), or not
// readable by this user. `files` lists the cause in its Records column.
struct NotOpened {
    const char* file;               // the file that does not open
    std::vector<std::string> args;  // $company and $csv stand for the test's own
    int status;
    const char* said;
};

// Locked: each row a test of its own, so that the rows' waits for the lock
// (the program's full time before it says so) run side by side.
class LockedFileTest : public DataCommandsTest, public ::testing::WithParamInterface<int> {};

TEST_P(LockedFileTest, AFileThatDoesNotOpenIsNamedWithItsCause)
{
    const NotOpened locked[] = {
        {"BPOSCUST.DB",
         {"files", "--company", "$company"},
         29,
         "is in use: file 10 (Customers) is locked by another process; try again when it is "
         "done"},
        {"BPOSCUST.DB",
         {"export", "--company", "$company", "10", "$csv"},
         1,
         "BPOSCUST.DB: the data file is in use: another process holds it locked"},
        {"BPOSGNRL.DB",
         {"export", "--company", "$company", "10", "$csv"},
         29,
         "is in use: BPOSGNRL.DB is locked by another process"},
    };
    const NotOpened& row = locked[GetParam()];
    std::vector<std::string> args = row.args;
    for (std::string& a : args)
        a = a == "$company" ? company_ : a == "$csv" ? scratch_ + "/out.csv" : a;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((company_ + "/" + row.file).c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    const Outcome o = Bwpos(args);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(o.status, row.status) << o.out;
    EXPECT_NE(o.out.find(row.said), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("damaged"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("missing"), std::string::npos) << o.out;
    if (args[0] == "files") {
        EXPECT_NE(o.out.find("Customers                         in use elsewhere"),
                  std::string::npos)
            << o.out;
    }
}

std::string LockedRowName(const ::testing::TestParamInfo<int>& info)
{
    const char* const names[] = {"CustomersInFiles", "CustomersInTheirExport",
                                 "TheGeneralFileInAnExport"};
    return names[info.param];
}
INSTANTIATE_TEST_SUITE_P(DataCommandsTest, LockedFileTest, ::testing::Values(0, 1, 2),
                         LockedRowName);

// Not readable by this user.
TEST_F(DataCommandsTest, AFileThatDoesNotOpenForThisUserIsNamedWithItsCause)
{
    const std::string csv = scratch_ + "/out.csv";
    ASSERT_TRUE(bwpstest::GiveToUnprivileged(scratch_));
    const NotOpened forbidden[] = {
        {"BPOSCUST.DB",
         {"files", "--company", company_},
         4,
         "cannot be read: this user may not read file 10 (Customers)"},
        {"BPOSCUST.DB",
         {"export", "--company", company_, "10", csv},
         1,
         "BPOSCUST.DB: this user may not read the data file"},
        {"BPOSGNRL.DB",
         {"export", "--company", company_, "10", csv},
         4,
         "cannot be read: this user may not read BPOSGNRL.DB"},
    };
    for (const NotOpened& row : forbidden) {
        SCOPED_TRACE(std::string(row.file) + " " + row.args[0]);
        const fs::path file = company_ + "/" + row.file;
        const fs::perms before = fs::status(file).permissions();
        fs::permissions(file, fs::perms::none);
        std::string command = bwpstest::ShellQuote(program_ + "/bwpos");
        for (const std::string& a : row.args)
            command += " " + bwpstest::ShellQuote(a);
        Outcome o;
        o.status = bwpstest::RunCommandUnprivileged(command, o.out);
        fs::permissions(file, before);
        EXPECT_EQ(o.status, row.status) << o.out;
        EXPECT_NE(o.out.find(row.said), std::string::npos) << o.out;
        EXPECT_EQ(o.out.find("damaged"), std::string::npos) << o.out;
        EXPECT_EQ(o.out.find("missing"), std::string::npos) << o.out;
        if (row.args[0] == "files") {
            EXPECT_NE(o.out.find("Customers                         not readable by this user"),
                      std::string::npos)
                << o.out;
        }
    }
}

// A symbolic link at a data file's name: `files`, export and import give
// the record manager's own line, which names the link (never "damaged",
// which would invite a restore over good data), and the link's target is
// left as it was.
TEST_F(DataCommandsTest, ALinkAtADataFileIsNamedByTheRecordManagersLine)
{
    const std::string file = company_ + "/BPOSCUST.DB";
    const std::string elsewhere = scratch_ + "/customers-elsewhere.db";
    fs::rename(file, elsewhere);
    fs::create_symlink(elsewhere, file);
    const std::string csv = scratch_ + "/in.csv";
    std::ofstream(csv) << "C1,One\n";
    const std::vector<std::string> runs[] = {
        {"files", "--company", company_},
        {"export", "--company", company_, "10", scratch_ + "/out.csv"},
        {"import", "--company", company_, "10", csv},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args[0]);
        const Outcome o = Bwpos(args);
        EXPECT_NE(o.status, 0) << o.out;
        EXPECT_NE(o.out.find(file + " is a symbolic link"), std::string::npos) << o.out;
        EXPECT_EQ(o.out.find("damaged"), std::string::npos) << o.out;
        EXPECT_EQ(o.out.find("status 14"), std::string::npos) << o.out;
    }
    EXPECT_TRUE(fs::is_symlink(file));
}

// A new company's files follow the umask of the user who makes it, also
// those it copies from the base folder (the report and query files, the
// terminals, the messages, the import templates) whatever mode they have
// there: with umask 007 each is 0660, as the group's stations need.
TEST_F(DataCommandsTest, ANewCompanysFilesFollowTheUmaskAlsoThoseCopiedFromTheBaseFolder)
{
    for (const auto& e : fs::directory_iterator(program_ + "/RAZAVUR"))
        if (e.is_regular_file())
            fs::permissions(e.path(), fs::perms(0644));
    const std::string fresh = scratch_ + "/fresh";
    const Outcome o =
        bwpstest::RunShell("umask 007 && " + bwpstest::ShellQuote(program_ + "/bwpos") +
                           " create-company " + bwpstest::ShellQuote(fresh) + " Fresh </dev/null");
    ASSERT_EQ(o.status, 0) << o.out;
    int looked = 0;
    for (const auto& e : fs::directory_iterator(fresh)) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file() || name[0] == '.')
            continue;
        ++looked;
        struct stat st {};
        ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0660u) << name;
    }
    EXPECT_GT(looked, 40);
}

}  // namespace
