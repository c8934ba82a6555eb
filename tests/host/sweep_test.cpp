// The checks that read every record, on a company every writer of the
// program filled (tests/support/every_writer_company.h), before its day end
// and after it: Verify of all files reports nothing and changes no record,
// Recover of every file changes no record (a second one neither), every
// user still signs in, export then import --update of every file with a
// unique key leaves the file byte for byte as it was, and export then
// import into a new company gives the same values in every exported column
// and, in the files of the day, the same bytes. The day holds quantities by
// weight, prices of tenths of a cent, a line given away and a return on
// account; a new company set up by its own screens is clean to Verify.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/table.h"
#include "recman.h"
#include "tests/support/every_writer_company.h"
#include "tests/support/folders.h"
#include "tests/support/library.h"

namespace fs = std::filesystem;
using bwpstest::StoreCompany;

namespace {

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    return text;
}

// The files a store's day and its posting write that come back byte for
// byte: the open items and their headers (the ledger transaction an
// opening item names, right-aligned), the ledger, layaways, sales headers
// (a void sale's empty tender slots among them) and lines, quotes,
// promotions and product activity.
const std::set<int> kDaysFiles = {3, 12, 13, 34, 35, 36, 37, 42, 43, 46, 47, 63, 70, 75};

// The company as the writers left it and after its day end: this test
// program's copy of those the test run made once.
struct Made {
    bwpstest::ScratchFolder folder{"sweep"};
    bwpstest::EveryWriterCompany company;
    StoreCompany afterDayEnd;
};
Made* made = nullptr;
std::string notMade;

enum class When {
    BeforeTheDayEnd,
    AfterTheDayEnd
};

// The fixture of the sweep's tests, whose parameter `P` names the moment
// (When) they read the company at.
template <typename P>
class SweepFixture : public ::testing::TestWithParam<P> {
protected:
    // A company that could not be made fails every test with the reason
    // (a failure here would only skip them).
    static void SetUpTestSuite()
    {
        bwpstest::ResetLibraryState();
        auto m = std::make_unique<Made>();
        if (!bwpstest::TakeDayEndedCompany(m->folder.path(), m->company, m->afterDayEnd, notMade))
            return;
        made = m.release();
    }
    static void TearDownTestSuite()
    {
        delete made;
        made = nullptr;
        notMade.clear();
        bwpstest::ResetLibraryState();
    }
    void SetUp() override { ASSERT_NE(made, nullptr) << "the company was not made: " << notMade; }

    virtual When Moment() const = 0;
    const StoreCompany& Written() const
    {
        return Moment() == When::BeforeTheDayEnd ? made->company.store : made->afterDayEnd;
    }
    // The test's own copy of the company.
    StoreCompany Copy() { return Written().CopyTo(scratch_.path() + "/shop"); }
    const bwpstest::StoreUser& Supervisor() const { return made->company.supervisor; }
    // Exports the file from the written company into `csv` and imports it
    // into `copy` (with --update where the copy's own records share a key):
    // false when the file is not exported.
    bool Bring(const StoreCompany& copy, int file, const std::string& csv)
    {
        const StoreCompany& shop = Written();
        bwpstest::ProgramRun run =
            shop.Bwpos({"export", "--company", shop.Folder(), std::to_string(file), csv});
        if (run.status != 0)
            return false;
        run = copy.Bwpos(
            {"import", "--update", "--company", copy.Folder(), std::to_string(file), csv});
        if (run.status == 2 && Has(run.out, "has no unique key"))
            run = copy.Bwpos({"import", "--company", copy.Folder(), std::to_string(file), csv});
        EXPECT_EQ(run.status, 0) << run.out;
        return run.status == 0;
    }

    bwpstest::ScratchFolder scratch_{"sweep-test"};
};

class SweepTest : public SweepFixture<When> {
protected:
    When Moment() const override { return GetParam(); }
};

// A test of every file in shares of the files, each share a test of its
// own, so that the shares of a long one run side by side.
constexpr int kShares = 3;
class SweepShareTest : public SweepFixture<std::tuple<When, int>> {
protected:
    When Moment() const override { return std::get<0>(GetParam()); }
    // Whether the file is of this test's share: the files in turn.
    bool OfTheShare(int file) const { return file % kShares == std::get<1>(GetParam()); }
};

// The company holds a record in every data file: none of the checks below
// passes for a file it never reads.
TEST_P(SweepTest, EveryDataFileHoldsRecords)
{
    std::string empty;
    for (const auto& [file, count] : Written().Counts())
        // the day end empties the registers' file (32)
        if (count == 0 && !(GetParam() == When::AfterTheDayEnd && file == 32))
            empty += " " + std::to_string(file);
    EXPECT_EQ(empty, "") << "files without a record";
}

TEST_P(SweepTest, VerifyOfAllFilesReportsNothingAndChangesNoRecord)
{
    const StoreCompany shop = Copy();
    const auto before = shop.Records();
    bwpstest::ProgramRun run;
    const std::string log = shop.VerifyAll(Supervisor(), &run);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(Has(run.out, "The verification is done.")) << run.out;
    EXPECT_EQ(log, "") << "the message log of the verification";
    EXPECT_EQ(Joined(bwpstest::RecordsDiffer(before, shop.Records())), "");
}

TEST_P(SweepTest, RecoverOfEveryFileChangesNoRecordTwice)
{
    const StoreCompany shop = Copy();
    const auto before = shop.Records();
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE("recover " + std::to_string(pass));
        const bwpstest::ProgramRun run = shop.RecoverAll(Supervisor());
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_FALSE(Has(run.out, "REJ")) << run.out;
        EXPECT_EQ(Joined(bwpstest::RecordsDiffer(before, shop.Records())), "");
    }
}

// Every user made on the user screen signs in after the verification and
// the recovery of all files, and so does the supervisor; a wrong password
// is still refused.
TEST_P(SweepTest, EveryUserSignsInAfterVerifyAndRecover)
{
    const StoreCompany shop = Copy();
    shop.VerifyAll(Supervisor());
    ASSERT_EQ(shop.RecoverAll(Supervisor()).status, 0);
    std::vector<bwpstest::StoreUser> users = made->company.users;
    users.push_back(Supervisor());
    for (const bwpstest::StoreUser& user : users) {
        SCOPED_TRACE(user.id);
        const bwpstest::ProgramRun run = shop.Run("103", "", user);
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(shop.Run("103", "", {user.id, user.password + "x"}).status, 5);
    }
}

// A document of every file with lines (a ledger transaction, an assembly,
// a layaway, a sale, a quote, a promotion with products and with
// customers) beside a copy of it and of its lines under its number in the
// form an earlier build kept (a text padded with blanks, a counter's number
// left-aligned): Verify names the lines that go with the header Recover
// sets aside, and Recover, of all files in the check table's order or of
// each header file alone and then its lines file, sets them aside
// together, whichever of the two files comes first; those in a file the
// check table does not list (a promotion's customers) go with their header
// at once. The documents kept
// keep their own lines only, nothing is left for a later Recover, and a
// second Recover sets nothing aside.
TEST_P(SweepTest, RecoverSetsAsideTheLinesOfEveryHeaderItSetsAside)
{
    struct Pair {
        int lines, header;
        int width;     // the bytes the lines name their header by
        int at, size;  // the number within them
        bool right;    // a counter's number, right-aligned
        bool listed;   // the lines file is on the utility screen (in the check table)
    };
    const Pair pairs[] = {
        {37, 36, 11, 0, 11, false, true}, {35, 34, 11, 0, 11, false, true},
        {43, 42, 11, 0, 11, false, true}, {47, 46, 11, 0, 11, true, true},
        {75, 46, 11, 0, 11, true, false}, {12, 13, 18, 7, 11, true, true},
        {5, 6, 11, 0, 11, false, true},
    };
    // The number in the other form; "" when it has none.
    const auto otherForm = [](const Pair& p, const std::string& record) {
        std::string number = record.substr(0, static_cast<size_t>(p.width));
        const std::string field =
            number.substr(static_cast<size_t>(p.at), static_cast<size_t>(p.size));
        const size_t length =
            field.find('\0') == std::string::npos ? field.size() : field.find('\0');
        const std::string text = field.substr(0, length);
        std::string other(static_cast<size_t>(p.size), '\0');
        if (p.right) {
            const size_t first = text.find_first_not_of(' ');
            if (first == 0 || first == std::string::npos)
                return std::string();
            other.replace(0, text.size() - first, text.substr(first));
        } else {
            if (text.empty() || length + 1 >= field.size())
                return std::string();
            other.replace(0, other.size() - 1, text + std::string(other.size() - 1 - length, ' '));
        }
        number.replace(static_cast<size_t>(p.at), static_cast<size_t>(p.size), other);
        return number;
    };
    const auto stem = [](int file) {
        const std::string name = GetDataFileName(file);
        return name.substr(0, name.rfind('.'));
    };
    const auto linesOf = [](const StoreCompany& shop, const Pair& p, const std::string& number) {
        std::vector<std::string> lines;
        for (const std::string& r : shop.Records(p.lines))
            if (r.compare(0, static_cast<size_t>(p.width), number) == 0)
                lines.push_back(r);
        return lines;
    };
    // The entries of a REJ file (each its length, then its bytes).
    const auto rejected = [](const std::string& path) {
        std::vector<std::string> entries;
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        for (size_t at = 0; at + 4 <= bytes.size();) {
            uint32_t length = 0;
            for (int i = 3; i >= 0; --i)
                length = length << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
            entries.push_back(bytes.substr(at + 4, length));
            at += 4 + length;
        }
        return entries;
    };

    struct Way {
        const char* name;
        bool oneByOne;
    } const ways[] = {{"all files", false}, {"each header file alone, then its lines", true}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const StoreCompany shop = Written().CopyTo(scratch_.path() + "/aside");
        bwpstest::ResetLibraryState();
        // For each header file, the number of the document copied, and its
        // number in the other form.
        std::map<int, std::pair<std::string, std::string>> copied;
        std::map<int, std::vector<std::string>> ownLines, copiedLines;
        for (const Pair& p : pairs) {
            SCOPED_TRACE(p.lines);
            if (copied.count(p.header) == 0) {
                // Numbers that fill their field have no other form: the
                // first document comes in by import once more under a
                // shorter number, as a store's import of another register's
                // day brings one.
                const std::vector<std::string> headers = shop.Records(p.header);
                const bool room =
                    std::any_of(headers.begin(), headers.end(),
                                [&](const std::string& h) { return !otherForm(p, h).empty(); });
                if (!room) {
                    ASSERT_FALSE(headers.empty());
                    const std::string number =
                        headers.front().substr(0, headers.front().find('\0'));
                    const std::string shorter = "7" + number.substr(number.size() - 3);
                    for (int file : {p.header, p.lines}) {
                        const std::string csv = scratch_.path() + "/document.csv";
                        bwpstest::ProgramRun run = shop.Bwpos(
                            {"export", "--company", shop.Folder(), std::to_string(file), csv});
                        ASSERT_EQ(run.status, 0) << run.out;
                        std::ifstream in(csv, std::ios::binary);
                        std::string kept;
                        for (std::string row; std::getline(in, row);)
                            if (row.rfind("\"" + number + "\",", 0) == 0)
                                kept += "\"" + shorter + row.substr(number.size() + 1) + "\n";
                        in.close();
                        std::ofstream(csv, std::ios::binary | std::ios::trunc) << kept;
                        run = shop.Bwpos(
                            {"import", "--company", shop.Folder(), std::to_string(file), csv});
                        ASSERT_EQ(run.status, 0) << run.out;
                    }
                    bwpstest::ResetLibraryState();
                }
                // the first document with lines and room for another form
                // of its number
                for (const std::string& header : shop.Records(p.header)) {
                    const std::string number = header.substr(0, static_cast<size_t>(p.width));
                    const std::string other = otherForm(p, header);
                    // lines in every file of its lines
                    const bool lined =
                        std::all_of(std::begin(pairs), std::end(pairs), [&](const Pair& q) {
                            return q.header != p.header || !linesOf(shop, q, number).empty();
                        });
                    if (other.empty() || !lined)
                        continue;
                    bwps::Table table;
                    const std::string path = shop.Folder() + "/" + GetDataFileName(p.header);
                    ASSERT_TRUE(
                        table.OpenPath(static_cast<bwps::FileNo>(p.header), path.c_str()).Ok());
                    std::string copy = header;
                    copy.replace(0, other.size(), other);
                    if (p.header == 13)  // the automatic key of a record of its own
                        std::fill(copy.begin() + 64, copy.begin() + 68, '\0');
                    ASSERT_TRUE(
                        table.Write(B_INSERT, copy.data(), static_cast<int>(copy.size())).Ok());
                    copied[p.header] = {number, other};
                    break;
                }
                ASSERT_EQ(copied.count(p.header), 1u) << "no document of file " << p.header;
            }
            const auto& [number, other] = copied[p.header];
            ownLines[p.lines] = linesOf(shop, p, number);
            ASSERT_FALSE(ownLines[p.lines].empty()) << "the document has no lines in " << p.lines;
            bwps::Table table;
            const std::string path = shop.Folder() + "/" + GetDataFileName(p.lines);
            ASSERT_TRUE(table.OpenPath(static_cast<bwps::FileNo>(p.lines), path.c_str()).Ok());
            for (std::string line : ownLines[p.lines]) {
                line.replace(0, other.size(), other);
                ASSERT_TRUE(table.Write(B_INSERT, line.data(), static_cast<int>(line.size())).Ok());
                copiedLines[p.lines].push_back(line);
            }
        }
        bwpstest::ResetLibraryState();

        std::string log = shop.VerifyAll(Supervisor());
        for (const Pair& p : pairs) {
            const std::string line = std::string(GetDataFileName(p.lines)) + ": " +
                                     std::to_string(copiedLines[p.lines].size()) +
                                     " lines go with their headers set aside, to " + stem(p.lines) +
                                     ".REJ";
            EXPECT_TRUE(Has(log, line)) << line << "\n" << log;
        }
        std::string shown;
        if (way.oneByOne) {
            for (const Pair& p : pairs)
                if (!fs::exists(shop.Folder() + "/" + stem(p.header) + ".REJ"))
                    shown += shop.RecoverFile(p.header, Supervisor()).out;
            // the lines wait for their own Recover (a Verify of all files
            // would delete them: their header is gone)
            for (const Pair& p : pairs)
                if (p.listed)
                    shown += shop.RecoverFile(p.lines, Supervisor()).out;
        } else {
            const bwpstest::ProgramRun run = shop.RecoverAll(Supervisor());
            EXPECT_EQ(run.status, 0) << run.out;
            shown = run.out;
        }
        for (const Pair& p : pairs) {
            SCOPED_TRACE(p.lines);
            const size_t count = copiedLines[p.lines].size();
            EXPECT_TRUE(Has(shown, stem(p.lines) + ".REJ: " + std::to_string(count) + " record"))
                << shown;
            EXPECT_TRUE(Has(shown, stem(p.header) + ".REJ: 1 record")) << shown;
            std::vector<std::string> aside = rejected(shop.Folder() + "/" + stem(p.lines) + ".REJ");
            std::sort(aside.begin(), aside.end());
            std::vector<std::string> expected = copiedLines[p.lines];
            std::sort(expected.begin(), expected.end());
            EXPECT_TRUE(aside == expected) << "the lines set aside, as read";
            EXPECT_TRUE(linesOf(shop, p, copied[p.header].first) == ownLines[p.lines])
                << "the document kept keeps its own lines";
        }
        for (const auto& entry : fs::directory_iterator(shop.Folder()))
            EXPECT_NE(entry.path().extension(), ".RJN") << entry.path();
        log = shop.VerifyAll(Supervisor());
        EXPECT_FALSE(Has(log, "set aside")) << log;
        EXPECT_FALSE(Has(log, "another form")) << log;
        const auto before = shop.Records();
        const bwpstest::ProgramRun again = shop.RecoverAll(Supervisor());
        EXPECT_EQ(again.status, 0) << again.out;
        EXPECT_FALSE(Has(again.out, "REJ")) << again.out;
        EXPECT_EQ(Joined(bwpstest::RecordsDiffer(before, shop.Records())), "");
    }
}

// Export then import --update of every file with a unique key leaves it
// byte for byte as it was; a file without one is refused --update with
// one line and left as it was.
TEST_P(SweepTest, ExportThenImportUpdateOfEveryFileLeavesItAsItWas)
{
    const StoreCompany shop = Copy();
    const std::string csv = scratch_.path() + "/file.csv";
    int updated = 0;
    for (const auto& [file, count] : shop.Counts()) {
        SCOPED_TRACE(file);
        if (count == 0)
            continue;
        bwpstest::ProgramRun run =
            shop.Bwpos({"export", "--company", shop.Folder(), std::to_string(file), csv});
        if (run.status != 0) {
            EXPECT_TRUE(Has(run.out, "the data dictionary has no column of file")) << run.out;
            continue;
        }
        const std::vector<std::string> before = shop.Records(file);
        run = shop.Bwpos(
            {"import", "--update", "--company", shop.Folder(), std::to_string(file), csv});
        if (run.status == 2) {
            EXPECT_TRUE(Has(run.out, "has no unique key") ||
                        Has(run.out, "is kept for the whole program"))
                << run.out;
        } else {
            EXPECT_EQ(run.status, 0) << run.out;
            ++updated;
        }
        EXPECT_TRUE(shop.Records(file) == before) << "the records of file " << file << " changed";
    }
    EXPECT_GT(updated, 30);
}

// Export then import into a new company (with --update where the new
// company's own records share a key) gives the same values in every
// exported column: every exported line comes back from the new company's
// export.
TEST_P(SweepShareTest, ExportThenImportIntoANewCompanyGivesTheSameValues)
{
    const StoreCompany& shop = Written();
    const std::string fresh = scratch_.path() + "/fresh";
    const std::string name = Moment() == When::BeforeTheDayEnd ? "Fresh" : "Fresh Posted";
    ASSERT_EQ(shop.Bwpos({"create-company", fresh, name}).status, 0);
    const StoreCompany copy(shop.Program(), fresh);
    const std::string csv = scratch_.path() + "/file.csv", again = scratch_.path() + "/again.csv";
    for (const auto& [file, count] : shop.Counts()) {
        SCOPED_TRACE(file);
        // an open document's header comes in after its open items
        if (file == 70 && count != 0 && OfTheShare(file) && !OfTheShare(3))
            Bring(copy, 3, csv);
        // and a document's lines after the document
        for (const auto& [lines, header] : {std::pair{35, 34}, {37, 36}, {43, 42}})
            if (file == lines && count != 0 && OfTheShare(file) && !OfTheShare(header))
                Bring(copy, header, csv);
        if (count == 0 || file == 31 || file > 84 || !OfTheShare(file) || !Bring(copy, file, csv))
            continue;
        ASSERT_EQ(copy.Bwpos({"export", "--company", fresh, std::to_string(file), again}).status,
                  0);
        std::set<std::string> back;
        std::istringstream lines(bwpstest::ReadFileText(again));
        for (std::string line; std::getline(lines, line);)
            back.insert(line);
        std::istringstream exported(bwpstest::ReadFileText(csv));
        for (std::string line; std::getline(exported, line);)
            EXPECT_TRUE(back.count(line)) << "not back from the new company: " << line;
        // a file of the day, every field of which has a column, comes back
        // byte for byte
        if (kDaysFiles.count(file) != 0) {
            const std::vector<std::string> mine = shop.Records(file), theirs = copy.Records(file);
            int lost = 0;
            for (const std::string& record : mine)
                lost += std::binary_search(theirs.begin(), theirs.end(), record) ? 0 : 1;
            EXPECT_EQ(lost, 0) << "records of file " << file << " not back byte for byte";
        }
    }
}

// Every file exported and imported into a new company (with --update where
// the new company's own records share a key): what import stored is in the
// forms the layouts declare, and Verify of the new company reports nothing.
TEST_P(SweepTest, ANewCompanyImportingEveryFileIsCleanToVerify)
{
    const StoreCompany& shop = Written();
    const std::string fresh = scratch_.path() + "/fresh";
    const std::string name = GetParam() == When::BeforeTheDayEnd ? "Imported" : "Imported Posted";
    ASSERT_EQ(shop.Bwpos({"create-company", fresh, name}).status, 0);
    const StoreCompany copy(shop.Program(), fresh);
    const std::string csv = scratch_.path() + "/file.csv";
    for (const auto& [file, count] : shop.Counts()) {
        SCOPED_TRACE(file);
        if (count != 0 && file != 31 && file <= 84)
            Bring(copy, file, csv);
    }
    bwpstest::ProgramRun verify;
    EXPECT_EQ(copy.VerifyAll({}, &verify), "") << "the new company's verification";
    EXPECT_TRUE(Has(verify.out, "The verification is done.")) << verify.out;
}

// A new company made only by the program's own ways, create-company and
// every set-up screen saved once as it comes (the supervisor's password
// given), is clean to Verify: every record its set-up writes is in the
// form its layout declares.
TEST_P(SweepTest, ANewCompanySetUpByItsOwnScreensIsCleanToVerify)
{
    const std::string folder = scratch_.path() + "/new";
    const std::string name =
        GetParam() == When::BeforeTheDayEnd ? "Set Up Once" : "Set Up Once Again";
    ASSERT_EQ(Written().Bwpos({"create-company", folder, name}).status, 0);
    const StoreCompany shop(Written().Program(), folder);
    const std::pair<const char*, const char*> screens[] = {
        {"141", "key F10\n"},
        {"144", "key F10\n"},
        {"145", "key F10\n"},
        {"146", "key F10\n"},
        {"148", "key F10\n"},
        {"system-options", "key F10\n"},
        {"150", "field 1 SECRET\nfield 2 SECRET\nkey F10\n"},
    };
    for (const auto& [command, script] : screens) {
        SCOPED_TRACE(command);
        const bwpstest::ProgramRun run = shop.Run(command, script);
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_TRUE(Has(run.out, "run end")) << run.out;
        EXPECT_FALSE(Has(run.out, "script event(s) were not used")) << run.out;
    }
    bwpstest::ProgramRun run;
    EXPECT_EQ(shop.VerifyAll({"HEADKEEPER", "SECRET"}, &run), "");
    EXPECT_TRUE(Has(run.out, "The verification is done.")) << run.out;
}

std::string MomentName(When when)
{
    return when == When::BeforeTheDayEnd ? "BeforeTheDayEnd" : "AfterTheDayEnd";
}
std::string SweepName(const ::testing::TestParamInfo<When>& info)
{
    return MomentName(info.param);
}
std::string SweepShareName(const ::testing::TestParamInfo<std::tuple<When, int>>& info)
{
    return MomentName(std::get<0>(info.param)) + "Share" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Sweep, SweepTest,
                         ::testing::Values(When::BeforeTheDayEnd, When::AfterTheDayEnd), SweepName);
INSTANTIATE_TEST_SUITE_P(Sweep, SweepShareTest,
                         ::testing::Combine(::testing::Values(When::BeforeTheDayEnd,
                                                              When::AfterTheDayEnd),
                                            ::testing::Range(0, kShares)),
                         SweepShareName);

}  // namespace
