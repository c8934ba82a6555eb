// The form-variables editor RSEditVarsFile over a copy of the shipped
// dictionary: what a script types is read back from BPOSVAR.DB.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bwps/records/form_variables.h"
#include "tests/setup/station_fixture.h"

// Declared with C linkage so the test can call the editor directly. The editor runs on the script
// loaded beforehand and reads its keys and answers from it; its return value is not checked here.
extern "C" int RSEditVarsFile(void);

namespace bwps::test {
namespace {

// Stops at the first NUL or at the end of the fixed Name field, whichever comes first, so a name
// that fills the whole field is read without running past it.
std::string Name(const TagColumnVar& v)
{
    return std::string(v.Name, strnlen(v.Name, sizeof v.Name));
}

// Each test starts from a fresh copy of the dictionary, with the string and screen resources
// opened from the same built folder the copy came from.
class VarsEditorTest : public InstallationTest {
protected:
    void SetUp() override
    {
        InstallationTest::SetUp();
        const fs::path built = bwpstest::BuiltBaseFolder();
        // overwrite_existing replaces whatever an earlier test left in base_, so record counts
        // taken at the start of a test reflect the shipped file.
        fs::copy_file(built / "BPOSVAR.DB", base_ / "BPOSVAR.DB",
                      fs::copy_options::overwrite_existing);
        FxOpenStringFiles(Folder(built).c_str(), "WBPSRSC1.DAT", "WBPSRSC2.DAT");
        FxOpenScreenFiles(Folder(built).c_str(), "WBPSRSC3.DAT", "WBPSRSC4.DAT", "WBPSRSC6.DAT");
        // Clears the transcript so that output produced during setup is not matched by a test's
        // searches.
        FxTranscriptClear();
    }
    // Reads the file on disk, so a test sees only what the editor actually wrote.
    std::vector<TagColumnVar> Stored() { return ReadAll<TagColumnVar>(base_ / "BPOSVAR.DB"); }
    // Linear scan that returns a pointer into the given vector, so the pointer is only valid while
    // that vector lives. With duplicate names the first match wins; with no match it returns
    // nullptr.
    const TagColumnVar* Find(const std::vector<TagColumnVar>& all, const std::string& name)
    {
        for (const TagColumnVar& v : all)
            if (Name(v) == name)
                return &v;
        return nullptr;
    }
    std::string Run(const std::string& script)
    {
        FxTranscriptClear();
        // EXPECT rather than ASSERT, so the editor still runs on a load failure and the transcript
        // shows what happened.
        EXPECT_EQ(FxScriptLoad(script.c_str()), 0);
        RSEditVarsFile();
        return Transcript();
    }
};

// The first F10 must insert the record and the second must update that same record. The count
// grows by exactly one, and the description read back is the second one typed.
TEST_F(VarsEditorTest, NewVariableIsInsertedThenASecondSaveUpdatesIt)
{
    const size_t before = Stored().size();
    const std::string t =
        Run("type SUBTOTAL\nfield 2 8\nfield 3 9\nfield 4 R\nfield 5 F\nfield 6 36\nfield 7 "
            "11\nfield 8 415\n"
            "field 11 10\nfield 13 %11.2f\nfield 14 Subtotal\nkey F10\nfield 14 Sub total\nkey "
            "F10\nkey Esc\n");
    const std::vector<TagColumnVar> after = Stored();
    EXPECT_EQ(after.size(), before + 1) << t;
    const TagColumnVar* v = Find(after, "SUBTOTAL");
    ASSERT_NE(v, nullptr) << t;
    // Unary plus promotes the byte-sized fields to int, so gtest prints a failing value as a
    // number and 'R' compares as its character code.
    EXPECT_EQ(+v->Category, 8);
    EXPECT_EQ(+v->Number, 9);
    EXPECT_EQ(+v->Justify, 'R');
    EXPECT_EQ(+v->Fill, 'F');
    EXPECT_EQ(+v->SourceFile, 36);
    EXPECT_EQ(+v->Width, 11);
    EXPECT_EQ(+v->SourceOffset, 415);
    EXPECT_EQ(+v->Type, 10);
    EXPECT_STREQ(v->Picture, "%11.2f");
    EXPECT_STREQ(v->Description, "Sub total");
}

TEST_F(VarsEditorTest, RefusalsAndTheDataFileBesideField6)
{
    struct Case {
        const char* script;
        const char* seen;
    };
    // Every case leaves with Esc, answering No to the prompt that follows, so the record count
    // checked at the end must not change. A number typed in field 6 shows a data-file name padded
    // to 15 characters, while text that is not a number is echoed as typed.
    const Case cases[] = {
        {"key F10\nkey Esc\nanswer No\n", "Enter a terms code first."},
        {"type X\nfield 11 2\nkey F5\nkey Esc\nanswer No\n", "there is no list to choose from"},
        {"type X\nfield 6 20\nkey Enter\nkey Esc\nanswer No\n", "6,30 \"BPOSPROD.DB    \""},
        {"type X\nfield 6 ABC\nkey Enter\nkey Esc\nanswer No\n", "6,30 \"ABC            \""},
        {"type X\nfield 2\nkey F7\nkey Esc\nanswer No\n", "Enter a terms code first."},
    };
    const size_t before = Stored().size();
    for (const Case& c : cases) {
        const std::string t = Run(c.script);
        // The whole transcript is searched, so the text only needs to appear somewhere in it.
        EXPECT_NE(t.find(c.seen), std::string::npos) << c.script << t;
    }
    EXPECT_EQ(Stored().size(), before);
}

TEST_F(VarsEditorTest, PagingGoesByGroupAndNumberAndStopsAtTheEnds)
{
    // Each step is read back as field 1 is left (Enter, then Up to it again).
    struct Case {
        const char* keys;
        std::vector<const char*> shown;
    };
    const Case cases[] = {
        // From a new record F9 shows the first variable, DATE (group 1,
        // number 1), then TIME; F8 goes back.
        {"F9 F9 F8", {"DATE", "TIME", "DATE"}},
        // From a new record F8 shows the last one; F9 there leaves it.
        {"F8 F9", {"TENDER1", "TENDER1"}},
        // F7 skips the rest of the group shown: the first of group 2.
        {"F9 F7", {"DATE", "CO_NAME"}},
    };
    for (const Case& c : cases) {
        std::string script;
        std::string keys = c.keys;
        // Key names are two characters each, separated by one blank, so stepping by 3 picks up
        // each name. A three-character name such as F10 would break this split.
        for (size_t at = 0; at < keys.size(); at += 3)
            script += "key " + keys.substr(at, 2) + "\nkey Enter\nkey Up\n";
        const std::string t = Run(script + "key Esc\n");
        size_t from = 0;
        for (const char* name : c.shown) {
            // The search resumes just past the previous match, so the names must appear in order.
            // A repeated name, such as DATE, must be found again at a later position.
            from = t.find("field 1 exit \"" + std::string(name) + "\"", from);
            ASSERT_NE(from, std::string::npos) << c.keys << " " << name << "\n" << t;
            ++from;
        }
    }
}

TEST_F(VarsEditorTest, DeleteAsksAndRemovesTheRecordShown)
{
    const size_t before = Stored().size();
    // Answering No to the delete question must leave the file as it was; only the Yes run below
    // removes DATE, the record F9 shows first.
    Run("key F9\nkey F6\nanswer No\nkey Esc\n");
    EXPECT_EQ(Stored().size(), before);
    const std::string t = Run("key F9\nkey F6\nanswer Yes\nkey Esc\n");
    const std::vector<TagColumnVar> after = Stored();
    EXPECT_EQ(after.size(), before - 1) << t;
    EXPECT_EQ(Find(after, "DATE"), nullptr);
}

}  // namespace
}  // namespace bwps::test
