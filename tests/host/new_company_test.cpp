// A company made by create-company, used through the program as a new
// store uses it: its first records, its backups, its lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/folders.h"
#include "tests/support/program.h"

namespace fs = std::filesystem;

namespace {

using Outcome = bwpstest::ProgramRun;

class NewCompanyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch_ = folder_.path();
        program_ = scratch_ + "/program";
        bwpstest::InstallProgramFolder(program_);
        company_ = scratch_ + "/store";
        const Outcome o = Bwpos({"create-company", company_, "New Store"});
        ASSERT_EQ(o.status, 0) << o.out;
    }

    Outcome Bwpos(const std::vector<std::string>& args)
    {
        return bwpstest::RunBwpos(program_, args);
    }

    // Runs commands on the company with a script of the given lines.
    Outcome Run(const std::string& script, std::initializer_list<std::string> commands)
    {
        const std::string path = scratch_ + "/script.txt";
        std::ofstream(path) << script;
        std::vector<std::string> args = {"--company",  company_, "--user",   "",
                                         "--password", "",       "--script", path};
        args.insert(args.end(), commands);
        return Bwpos(args);
    }

    // The data file as comma-separated text ("" when the export fails).
    std::string Export(int file)
    {
        const std::string path = scratch_ + "/export.csv";
        fs::remove(path);
        const Outcome o = Bwpos({"export", "--company", company_, std::to_string(file), path});
        return o.status == 0 ? bwpstest::ReadFileText(path) : "";
    }

    static bool Has(const Outcome& o, const std::string& text)
    {
        return o.out.find(text) != std::string::npos;
    }

    bwpstest::ScratchFolder folder_{"newco"};
    std::string scratch_;
    std::string program_;
    std::string company_;
};

TEST_F(NewCompanyTest, ItsFirstCustomerIsSaved)
{
    const Outcome o = Run("type C200\nkey Enter\nfield 2 Someone\nkey F10\nkey Esc\n", {"120"});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_TRUE(Has(o, "status \"Saved.\"")) << o.out;
    EXPECT_FALSE(Has(o, "does not exist")) << o.out;
    const std::string customers = Export(10);
    EXPECT_NE(customers.find("\"C200\""), std::string::npos) << customers;
    EXPECT_NE(customers.find("\"Someone\""), std::string::npos) << customers;
}

// A script step the screen cannot take stops the script there: nothing
// after it is typed or saved, and the run fails with one line naming it.
TEST_F(NewCompanyTest, AScriptStepThatDoesNotFitFailsTheRunAndSavesNothing)
{
    const Outcome o =
        Run("type C300\nkey Enter\nfield 2 Somebody\nfield 3 Perhaps\nkey F10\n", {"120"});
    EXPECT_EQ(o.status, 2) << o.out;
    EXPECT_TRUE(Has(o,
                    "bwpos: the script does not fit the screen: field 3 has no option "
                    "\"Perhaps\"; the rest of it was not used"))
        << o.out;
    EXPECT_FALSE(Has(o, "Saved.")) << o.out;
    EXPECT_EQ(Export(10).find("C300"), std::string::npos);
}

}  // namespace
