// Secrets taken from the environment leave no trace of themselves in it:
// the test runs itself again with BWPOS_PASSWORD and BWPOS_CARD in its
// first environment (the one /proc/PID/environ shows) and reads that file
// after the host has taken them.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/options.h"

namespace {

constexpr const char* kChild = "BWPS_OPTIONS_TEST_CHILD";

std::string ProcEnviron()
{
    std::ifstream in("/proc/self/environ", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(TakeEnvironment, TakenSecretsAreGoneFromProcEnviron)
{
    struct Secret {
        const char* name;
        const char* value;
    };
    const Secret secrets[] = {{"BWPOS_PASSWORD", "pw-81723-geheim"},
                              {"BWPOS_CARD", "4111111111111111"}};
    if (std::getenv(kChild) == nullptr) {
        // the parent: runs this very test again with the secrets in the
        // child's first environment
        std::vector<std::string> env = {std::string(kChild) + "=1", "PATH=/usr/bin:/bin"};
        for (const Secret& s : secrets)
            env.push_back(std::string(s.name) + "=" + s.value);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string self = "/proc/self/exe";
        std::string filter = "--gtest_filter=TakeEnvironment.TakenSecretsAreGoneFromProcEnviron";
        char* argv[] = {self.data(), filter.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's checks failed (see its output above)";
        return;
    }
    for (const Secret& s : secrets) {
        SCOPED_TRACE(s.name);
        ASSERT_NE(ProcEnviron().find(s.value), std::string::npos) << "the child holds the secret";
        std::string value;
        ASSERT_TRUE(host::TakeEnvironment(s.name, value));
        EXPECT_EQ(value, s.value);
        EXPECT_EQ(std::getenv(s.name), nullptr);
        const std::string after = ProcEnviron();
        EXPECT_EQ(after.find(s.value), std::string::npos);
        EXPECT_EQ(after.find(std::string(s.name) + "="), std::string::npos);
        EXPECT_FALSE(host::TakeEnvironment(s.name, value)) << "taken once";
    }
    EXPECT_NE(ProcEnviron().find(std::string(kChild) + "=1"), std::string::npos)
        << "the other variables stay";
    EXPECT_STREQ(std::getenv("PATH"), "/usr/bin:/bin");
}
