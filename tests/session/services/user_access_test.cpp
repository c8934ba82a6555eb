// The warehouses a user may use: marks loaded, changed through the list by
// script, and saved as access records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bwps/user_access.h"
#include "fx.h"
#include "tests/session/services/fixture.h"

namespace svctest {
namespace {

// Tests the per-user warehouse access table against a fixture seeded with three warehouse records,
// W1 to W3, and two access records, CLERK on W2 and OTHER on W1. Marks() and Access() turn the
// stored records into short strings, so each check compares one whole string. A table loads its
// user's marks, FillList changes them through a key script, and SaveMarks rewrites that user's
// access records while other users' records stay.
class UserAccessTest : public ServicesTest {
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        // A skipped fixture seeds nothing, so return before writing any record.
        if (IsSkipped())
            return;
        for (const char* id : {"W1", "W2", "W3"}) {
            // Each warehouse record starts zeroed: the two-byte code goes at the start and the
            // name text at offset 4, kept zero-terminated by snprintf.
            uint8_t w[WAREHOUSE_RECORD_SIZE] = {};
            std::memcpy(w, id, 2);
            std::snprintf(reinterpret_cast<char*>(w + 4), 41, "Warehouse %s", id);
            Put(76, w, sizeof w, 4);
        }
        Grant("CLERK", "W2");
        Grant("OTHER", "W1");
    }
    void Grant(const char* user, const char* warehouse)
    {
        // Access record layout as Access() reads it: the user name from byte 0, zero-padded, and
        // the warehouse code at byte 15.
        uint8_t a[19] = {};
        std::memcpy(a, user, std::strlen(user));
        std::memcpy(a + 15, warehouse, std::strlen(warehouse));
        Put(78, a, sizeof a, 19);
    }
    std::string Marks()
    {
        std::string out;
        // One character per warehouse record in stored order, so ".x." means only the second
        // warehouse, W2, is marked.
        for (auto& w : All(76, WAREHOUSE_RECORD_SIZE))
            out += w[WAREHOUSE_MARK_OFFSET] == WAREHOUSE_MARK ? 'x' : '.';
        return out;
    }
    std::string Access()
    {
        std::string out;
        // The user is read up to its first zero byte and the warehouse as exactly two bytes; every
        // entry ends in a space, hence the trailing space in the expected strings.
        for (auto& a : All(78, 19))
            out += std::string(reinterpret_cast<char*>(a.data())) + "+" +
                   std::string(reinterpret_cast<char*>(a.data()) + 15, 2) + " ";
        return out;
    }
};

TEST_F(UserAccessTest, MarksByScriptAreSavedAsAccessRecords)
{
    CUserAccessTable table("CLERK");
    ASSERT_TRUE(table.LoadMarks());
    // CLERK's only grant is W2, so only the middle mark is set.
    EXPECT_EQ(Marks(), ".x.");
    // Toggle W1 twice (back as it was), W3 once, accept.
    FxScriptLoad("key Space\nkey Space\nkey Down\nkey Down\nkey Space\nkey F10\n");
    FxTranscriptClear();
    // F10 accepts the list and FillList returns 1; with Esc, as below, it returns 0.
    EXPECT_EQ(table.FillList(), 1);
    EXPECT_EQ(Marks(), ".xx");
    // a granted warehouse shows a check mark
    const std::string shown = FxTranscript();
    EXPECT_NE(shown.find("\"\xE2\x9C\x93 W2   Warehouse W2"), std::string::npos) << shown;
    // W1 was toggled twice, so it shows two blanks where a granted warehouse shows the mark.
    EXPECT_NE(shown.find("\"  W1   Warehouse W1"), std::string::npos) << shown;
    ASSERT_TRUE(table.SaveMarks());
    EXPECT_EQ(Access(), "OTHER+W1 CLERK+W2 CLERK+W3 ");

    // Mark all, then clear all, then leave without accepting.
    FxScriptLoad("key F8\nanswer Mark All\nkey F10\n");
    EXPECT_EQ(table.FillList(), 1);
    EXPECT_EQ(Marks(), "xxx");
    FxScriptLoad("key F8\nanswer Clear All\nkey Esc\n");
    EXPECT_EQ(table.FillList(), 0);
    // The cleared marks stand even though Esc made FillList return 0, so the save that follows
    // writes none.
    EXPECT_EQ(Marks(), "...");
    ASSERT_TRUE(table.SaveMarks());
    EXPECT_EQ(Access(), "OTHER+W1 ") << "no marked warehouse leaves no access record";

    CUserAccessTable fresh("NEWUSER");
    ASSERT_TRUE(fresh.LoadMarks());
    // Loading for a user with no access records clears the marks CLERK's table left set.
    EXPECT_EQ(Marks(), "...") << "a new user starts with every mark clear";
    CUserAccessTable nobody;
    // A table built without a user refuses to save.
    EXPECT_FALSE(nobody.SaveMarks());
}

}  // namespace
}  // namespace svctest
