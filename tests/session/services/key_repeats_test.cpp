// The first repeated key of a stream, found in memory and across runs set
// aside on disk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/data/key_repeats.h"

namespace {

// Keys of four bytes; a budget of 24 bytes holds three keys a run.
TEST(KeyRepeatsTest, TheRepeatOfTheLowestLineWithItsFirstLine)
{
    struct Case {
        const char* what;
        std::vector<std::string> keys;  // line n holds keys[n - 1]
        size_t budget;
        int line, first;
    };
    const Case cases[] = {
        {"no repeat", {"AAAA", "BBBB", "CCCC", "DDDD", "EEEE", "FFFF", "GGGG"}, 24, 0, 0},
        {"no repeat, one run", {"AAAA", "BBBB"}, 1 << 20, 0, 0},
        {"repeat in one run", {"AAAA", "BBBB", "AAAA"}, 1 << 20, 3, 1},
        {"repeat across runs", {"BBBB", "AAAA", "CCCC", "DDDD", "EEEE", "AAAA", "FFFF"}, 24, 6, 2},
        {"the lower of two repeats wins, whatever the key order",
         {"ZZZZ", "MMMM", "AAAA", "ZZZZ", "QQQQ", "RRRR", "SSSS", "AAAA"},
         24,
         4,
         1},
        {"a key three times: its second line",
         {"XXXX", "KKKK", "LLLL", "XXXX", "MMMM", "NNNN", "XXXX"},
         24,
         4,
         1},
        {"keys that differ only in the last byte",
         {"ABC1", "ABC2", "ABC3", "ABC4", "ABC2"},
         24,
         5,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bwps::KeyRepeats repeats(4, c.budget);
        for (size_t i = 0; i < c.keys.size(); ++i)
            ASSERT_TRUE(repeats.Add(c.keys[i].data(), static_cast<int32_t>(i + 1)))
                << repeats.Error();
        bwps::KeyRepeats::Repeat r;
        ASSERT_TRUE(repeats.First(r)) << repeats.Error();
        EXPECT_EQ(r.line, c.line);
        EXPECT_EQ(r.first, c.first);
        if (c.budget < 100) {
            EXPECT_GT(repeats.Runs(), 1) << "the keys went to disk";
        }
    }
}

// Many keys in scattered order through a small budget: tens of runs
// merged, the one repeat found among them.
TEST(KeyRepeatsTest, ManyRunsMergeToTheOneRepeat)
{
    // i * 7919 modulo a prime above 5000: distinct for every line, but
    // line 4321 takes the key of line 123.
    auto keyOf = [](int line) { return (line == 4321 ? 123 : line) * 7919 % 100003; };
    bwps::KeyRepeats repeats(8, 1024);
    char key[9];
    for (int i = 1; i <= 5000; ++i) {
        std::snprintf(key, sizeof key, "%08d", keyOf(i));
        ASSERT_TRUE(repeats.Add(key, i));
    }
    bwps::KeyRepeats::Repeat r;
    ASSERT_TRUE(repeats.First(r)) << repeats.Error();
    EXPECT_GT(repeats.Runs(), 40);
    EXPECT_EQ(r.line, 4321);
    EXPECT_EQ(r.first, 123);
}

}  // namespace
