// A headless run's progress window on standard error: shown in place when
// standard error is a terminal, cleared when the window closes, and not
// written at all into a pipe or a file.
#include "fx.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Standard error on `to` while the window runs; what reached `from`.
std::string RunWindowOn(int to, int from)
{
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(to, STDERR_FILENO);
    // A window without a text of its own is named by its screen name.
    FxStatus* window = FxProgressOpen("RSCheckingTheLines", 3);
    FxProgressSetLine(window, 1, "1 of 3");
    FxProgressStep(window, 1);
    FxProgressClose(window);
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(to);
    std::string seen;
    char chunk[512];
    pollfd ready{from, POLLIN, 0};
    while (::poll(&ready, 1, 200) > 0 && (ready.revents & POLLIN)) {
        const ssize_t n = ::read(from, chunk, sizeof chunk);
        if (n <= 0)
            break;
        seen.append(chunk, static_cast<size_t>(n));
    }
    ::close(from);
    return seen;
}

TEST(ProgressOnStandardError, ShownOnATerminalOnlyAndClearedAtTheEnd)
{
    FxReset();
    FxUseScriptDriver();

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    const std::string shown = RunWindowOn(terminal, master);
    const std::string line = "RSCheckingTheLines: 1 of 3";
    EXPECT_NE(shown.find("\r" + line), std::string::npos) << shown;
    // the last thing written blanks the line and returns to its start
    const std::string blank = "\r" + std::string(line.size(), ' ') + "\r";
    EXPECT_EQ(shown.substr(shown.size() - std::min(shown.size(), blank.size())), blank) << shown;

    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    EXPECT_EQ(RunWindowOn(pipe[1], pipe[0]), "") << "nothing goes into a pipe";
    FxReset();
}

}  // namespace
