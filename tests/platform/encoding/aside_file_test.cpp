// A whole file written aside and put in place: the target is whole or as it
// was, the aside name is the run's own, and what a killed run left is
// cleared by the next write into the folder, never a file another run
// holds or a file of another name.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>

#include "aside_file.h"

namespace fs = std::filesystem;

namespace {

class AsideFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string t = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/aside-XXXXXX";
        ASSERT_NE(::mkdtemp(t.data()), nullptr);
        folder_ = t;
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    static void Write(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder_))
            names.insert(e.path().filename().string());
        return names;
    }
    // An aside file of a run that was killed while it wrote: made in a
    // child process that then dies without a word.
    std::string KilledRunsAside(const std::string& target)
    {
        int ends[2];
        EXPECT_EQ(::pipe(ends), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            bwps::AsideFile aside;
            if (aside.Make(target))
                (void)!::write(ends[1], aside.Path().c_str(), aside.Path().size());
            ::_exit(0);  // no destructor runs: the file stays, held by nobody
        }
        ::close(ends[1]);
        char buffer[4096] = {};
        const ssize_t n = ::read(ends[0], buffer, sizeof buffer - 1);
        ::close(ends[0]);
        ::waitpid(child, nullptr, 0);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }

    std::string folder_;
};

TEST_F(AsideFileTest, TheTargetIsWholeOrAsItWas)
{
    struct Case {
        const char* what;
        bool place;  // the run completes
        const char* before;
        const char* after;
    } const cases[] = {
        {"a new file put in place", true, nullptr, "new text"},
        {"an old file replaced", true, "old text", "new text"},
        {"a run that fails keeps the old file", false, "old text", "old text"},
        {"a run that fails makes no file", false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = Path("out.csv");
        fs::remove(target);
        if (c.before != nullptr)
            Write(target, c.before);
        {
            bwps::AsideFile aside;
            ASSERT_TRUE(aside.Make(target));
            EXPECT_EQ(fs::path(aside.Path()).parent_path(), fs::path(folder_));
            Write(aside.Path(), "new text");
            if (c.place) {
                ASSERT_TRUE(aside.Place());
            }
        }
        if (c.after == nullptr)
            EXPECT_FALSE(fs::exists(target));
        else
            EXPECT_EQ(Read(target), c.after);
        EXPECT_EQ(Names().size(), c.after == nullptr ? 0u : 1u) << "an aside file was left";
    }
}

TEST_F(AsideFileTest, EachRunWritesAsideUnderANameOfItsOwn)
{
    const std::string target = Path("out.csv");
    // a file of the old work file's name, or any name beside, is left alone
    Write(target + ".new", "someone's own file");
    Write(target + ".part", "another");
    bwps::AsideFile first, second;
    ASSERT_TRUE(first.Make(target));
    ASSERT_TRUE(second.Make(target));
    EXPECT_NE(first.Path(), second.Path());
    EXPECT_TRUE(bwps::IsAsideName(fs::path(first.Path()).filename().string()));
    Write(first.Path(), "first");
    Write(second.Path(), "second");
    ASSERT_TRUE(second.Place());
    ASSERT_TRUE(first.Place());
    EXPECT_EQ(Read(target), "first");
    EXPECT_EQ(Read(target + ".new"), "someone's own file");
    EXPECT_EQ(Read(target + ".part"), "another");
}

TEST_F(AsideFileTest, TheNextRunClearsOnlyWhatAKilledRunLeft)
{
    const std::string killed = KilledRunsAside(Path("report.pdf"));
    ASSERT_FALSE(killed.empty());
    ASSERT_TRUE(fs::exists(killed));
    const std::string ownName = Path(".report.pdf.bwps-aside");  // not a name of its own making
    Write(ownName, "kept");
    Write(Path("notes.txt"), "kept");
    bwps::AsideFile running;
    ASSERT_TRUE(running.Make(Path("other.pdf")));  // another run, still writing

    bwps::AsideFile next;
    ASSERT_TRUE(next.Make(Path("export.csv")));
    EXPECT_FALSE(fs::exists(killed)) << "the killed run's file was left";
    EXPECT_TRUE(fs::exists(running.Path())) << "a file another run holds was removed";
    EXPECT_TRUE(fs::exists(ownName));
    EXPECT_TRUE(fs::exists(Path("notes.txt")));
}

TEST_F(AsideFileTest, AReplacedFileKeepsItsModeAndANewOneFollowsTheUmask)
{
    const mode_t mask = ::umask(022);
    const std::string old = Path("kept.txt");
    Write(old, "old");
    ::chmod(old.c_str(), 0640);
    for (const auto& [target, mode, expected] :
         {std::tuple{old, mode_t(0666), mode_t(0640)},
          std::tuple{Path("new.txt"), mode_t(0666), mode_t(0644)},
          std::tuple{Path("private.txt"), mode_t(0600), mode_t(0600)}}) {
        SCOPED_TRACE(target);
        bwps::AsideFile aside;
        ASSERT_TRUE(aside.Make(target, mode));
        ASSERT_TRUE(aside.Place());
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, expected);
    }
    ::umask(mask);
}

}  // namespace
