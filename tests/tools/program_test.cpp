// The bwps-basefiles program: its help and its refusals write nothing.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bwps/version.h"
#include "tests/support/folders.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1;
    std::string out;
};

// Runs the program in `folder` with the arguments (already quoted).
Outcome RunBuilder(const std::string& folder, const std::string& arguments)
{
    // The shell first changes into `folder`, so any file the program writes by a relative path
    // lands in the scratch folder that Empty checks. Stdin comes from /dev/null so a prompt cannot
    // wait, and stderr is merged so usage and error text on either stream are both in `out`.
    const std::string command =
        "cd '" + folder + "' && '" + BWPS_BASEFILES_PROGRAM + "' " + arguments + " </dev/null 2>&1";
    // `status` stays -1 when popen fails, so a test that expects 0 or 2 fails instead of passing.
    Outcome o;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return o;
    std::array<char, 4096> chunk;
    size_t n = 0;
    while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        o.out.append(chunk.data(), n);
    const int raw = pclose(pipe);
    // pclose gives a raw wait status. A normal exit yields its exit code, and a signal yields 128
    // plus its number, so a crash never reads as 0 or 2.
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return o;
}

bool Empty(const std::string& folder)
{
    return fs::is_empty(folder);
}

TEST(BaseFilesProgram, HelpPrintsTheUsageAndWritesNothing)
{
    bwpstest::ScratchFolder scratch("basefiles-program");
    for (const char* help : {"--help", "-h"}) {
        const Outcome o = RunBuilder(scratch.path(), help);
        EXPECT_EQ(o.status, 0) << help;
        EXPECT_NE(o.out.find("usage: bwps-basefiles PROGRAMDIR"), std::string::npos) << o.out;
        EXPECT_TRUE(Empty(scratch.path())) << help;
    }
    // Each of these argument lists must exit with 2 and write nothing: an unknown long option, an
    // unknown short option followed by a word, no argument at all, and three words.
    for (const char* wrong : {"--bogus", "-x out", "", "a b c"}) {
        const Outcome o = RunBuilder(scratch.path(), wrong);
        EXPECT_EQ(o.status, 2) << wrong << ": " << o.out;
        EXPECT_TRUE(Empty(scratch.path())) << wrong;
    }
}

// --version names the program and the release, and writes nothing; given
// with a folder it is no folder name.
TEST(BaseFilesProgram, VersionNamesTheRelease)
{
    bwpstest::ScratchFolder scratch("basefiles-version");
    // A null `out` means that case's output is not compared; only its status and the empty folder
    // are.
    const struct {
        const char* arguments;
        int status;
        const char* out;
    } cases[] = {
        {"--version", 0, "bwps-basefiles " BWPS_VERSION "\n"},
        {"--version out", 2, nullptr},
    };
    // The first case's expected text is joined from literals at compile time, so BWPS_VERSION must
    // be a string literal, and the output must match exactly, newline included.
    for (const auto& c : cases) {
        const Outcome o = RunBuilder(scratch.path(), c.arguments);
        EXPECT_EQ(o.status, c.status) << c.arguments << ": " << o.out;
        if (c.out != nullptr) {
            EXPECT_EQ(o.out, c.out) << c.arguments;
        }
        EXPECT_TRUE(Empty(scratch.path())) << c.arguments;
    }
}

}  // namespace
