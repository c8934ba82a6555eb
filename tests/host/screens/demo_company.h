// The program run headless over a demo company of its own: a private copy
// of the program folder, the demo made in it, and screens run on scripts.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/folders.h"
#include "tests/support/program.h"

class DemoCompanyTest : public ::testing::Test {
protected:
    explicit DemoCompanyTest(const char* label) : folder_(label) {}

    void SetUp() override
    {
        scratch_ = folder_.path();
        program_ = scratch_ + "/program";
        bwpstest::InstallProgramFolder(program_);
        company_ = scratch_ + "/demo-company";
        ASSERT_EQ(bwpstest::RunBwpos(program_, {"demo", company_}).status, 0);
    }

    // Runs a command (or a screen by its entry's name) on the script.
    bwpstest::ProgramRun Run(const std::string& command, const std::string& script)
    {
        const std::string path = scratch_ + "/run.script";
        std::ofstream(path) << script;
        return bwpstest::RunBwpos(program_, {"--company", company_, "--user", "", "--password", "",
                                             "--script", path, command});
    }

    bwpstest::ScratchFolder folder_;
    std::string scratch_, program_, company_;
};
