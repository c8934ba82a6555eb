// A headless run's progress window on standard error: shown in place when
// standard error is a terminal, cleared when the window closes, and not
// written at all into a pipe or a file.
#include "fx.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/standard_error.h"

namespace {

void RunWindow()
{
    // A window without a text of its own is named by its screen name.
    FxStatus* window = FxProgressOpen("RSCheckingTheLines", 3);
    FxProgressSetLine(window, 1, "1 of 3");
    FxProgressStep(window, 1);
    FxProgressClose(window);
}

TEST(ProgressOnStandardError, ShownOnATerminalOnlyAndClearedAtTheEnd)
{
    FxReset();
    FxUseScriptDriver();
    const std::string shown = bwpstest::StandardErrorOnTerminal(RunWindow);
    const std::string line = "RSCheckingTheLines: 1 of 3";
    EXPECT_NE(shown.find("\r" + line), std::string::npos) << shown;
    // the last thing written blanks the line and returns to its start
    const std::string blank = "\r" + std::string(line.size(), ' ') + "\r";
    EXPECT_EQ(shown.substr(shown.size() - std::min(shown.size(), blank.size())), blank) << shown;

    EXPECT_EQ(bwpstest::StandardErrorOnPipe(RunWindow), "") << "nothing goes into a pipe";
    FxReset();
}

}  // namespace
