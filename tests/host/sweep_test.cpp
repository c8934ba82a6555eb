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
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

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
