// The ship-via editor driven by scripts.
#include <gtest/gtest.h>

#include "bwps/screens.h"
#include "tests/support/editor_fixture.h"

namespace bwps::test {
namespace {

// Fixture for the ship-via editor tests: each test drives the editor with a script and reads the
// records it leaves in the ship-via file.
class ShipViaEditorTest : public EditorTest {
protected:
    // Runs RSEditShipVia(0) under the fixture's Run with the given script and returns the
    // transcript; when result is given, it receives the run's answer.
    std::string Edit(const std::string& script, int* result = nullptr)
    {
        return Run([] { return RSEditShipVia(0); }, script, result);
    }
};

// The telephone's mask is shown to type in; a telephone left untyped is
// kept empty, never as its mask (export and import, Verify and every
// reader then see no telephone).
TEST_F(ShipViaEditorTest, ANewRecordShowsTheTelephoneMaskAndKeepsNoTelephone)
{
    // The first Enter leaves the code field and the second leaves the description; the third
    // passes field 3 and the fourth leaves the telephone untyped before F10 saves and Esc leaves.
    const std::string t =
        Edit("type ups\nkey Enter\ntype Parcel service\nkey Enter\nkey Enter\nkey F10\nkey Esc\n");
    EXPECT_TRUE(Has(t, "field 4 enter \"(   )    -    \"")) << t;
    const auto stored = StoredShipVia();
    ASSERT_EQ(stored.size(), 1u) << t;
    // The code was typed as "ups" and is expected in the file upper-cased.
    EXPECT_STREQ(stored[0].Code, "UPS");
    EXPECT_STREQ(stored[0].Description, "Parcel service");
    EXPECT_STREQ(stored[0].Telephone, "");
}

// Table-driven: each row starts from fresh ship-via and audit files holding only FEDX "Freight",
// runs its script, then checks what is left of FEDX, the exact audit text and an optional message.
TEST_F(ShipViaEditorTest, SaveDeleteAndRefusals)
{
    PasswordsOn();
    struct Row {
        const char* what;
        const char* script;
        const char* description;  // of FEDX afterwards, null when gone
        // Exact text expected in the audit log after the run; an empty string means the row must
        // write no audit line.
        const char* audit;
        // Text the transcript must contain; null skips that check.
        const char* message;
    } rows[] = {
        {"load and change",
         "type FEDX\nkey Enter\ntype Overnight\nkey Enter\nkey Enter\ntype 5551234567\nkey "
         "F10\nkey Esc\n",
         "Overnight", "113 3 FEDX\n", nullptr},
        {"delete after the question", "type FEDX\nkey Enter\nkey F6\nanswer Yes\nkey Esc\n",
         nullptr, "113 4 FEDX\n", "Delete this ship-via code?"},
        {"No keeps it", "type FEDX\nkey Enter\nkey F6\nanswer No\nkey Esc\n", "Freight", "",
         nullptr},
        {"a blank code is refused", "key Enter\nkey F10\nkey Esc\n", "Freight", "",
         "Enter a ship-via code first."},
        {"F8 is not on the screen", "key F8\nkey Esc\n", "Freight", "", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Both files are removed and created again so that a row's delete or audit line cannot
        // carry into the next row.
        fs::remove(Path(FileNo::ShipVia));
        fs::remove(Path(FileNo::AuditLog));
        Create(FileNo::ShipVia);
        Create(FileNo::AuditLog);
        PutShipVia(ShipVia("FEDX", "Freight"));
        const std::string t = Edit(row.script);
        const auto stored = StoredShipVia();
        // A null description means the row expects FEDX to have been deleted.
        if (row.description == nullptr) {
            EXPECT_TRUE(stored.empty()) << t;
        } else {
            ASSERT_EQ(stored.size(), 1u) << t;
            EXPECT_STREQ(stored[0].Description, row.description) << t;
        }
        EXPECT_EQ(Audit(), row.audit) << t;
        if (row.message != nullptr) {
            EXPECT_TRUE(Has(t, row.message)) << t;
        }
        // Every row checks that F8 never leaves the screen, not only the row that presses F8.
        EXPECT_FALSE(Has(t, "key F8 -> leave")) << t;
    }
}

// Ten digits typed into the telephone field are stored with the mask's punctuation, "(555)
// 123-4567", not as the bare digits.
TEST_F(ShipViaEditorTest, TheTelephoneIsStoredAsShown)
{
    PutShipVia(ShipVia("FEDX", "Freight"));
    Edit("type FEDX\nkey Enter\nkey Enter\nkey Enter\ntype 5551234567\nkey F10\nkey Esc\n");
    EXPECT_STREQ(StoredShipVia()[0].Telephone, "(555) 123-4567");
}

// Opened with the customer editor's ship-via record (key word 0x4300): the
// screen starts on that record, loaded from the file.
TEST_F(ShipViaEditorTest, NestedWithTheCallersRecord)
{
    PutShipVia(ShipVia("FEDX", "Freight"));
    uint16_t handle = 0;
    ASSERT_EQ(BtrOpenFile(&handle, Path(FileNo::ShipVia).c_str(), 0, 0), 0);
    // The caller's copy holds a description that differs from the file, so the transcript shows
    // whether the editor read the record from the file.
    ShipViaRecord caller = ShipVia("FEDX", "stale copy");
    TagLookUpData data{};
    data.Handle = handle;
    data.RecordLength = sizeof caller;
    data.Record = &caller;
    // The first four bytes of the lookup's work area carry the key word kEditorEdit; the editor
    // reads it from there.
    uint8_t work[32] = {};
    const int32_t word = kEditorEdit;
    std::memcpy(work, &word, 4);
    TagLookUp lookup{};
    lookup.Data = &data;
    lookup.WorkArea = work;
    int result = -1;
    // The script has no Esc: the run ends on the F10 save, and its answer is expected to be
    // kEditorSaved.
    const std::string t = Run([&] { return EditShipViaFromList(&lookup); },
                              "key Enter\ntype Express\nkey F10\n", &result);
    EXPECT_TRUE(Has(t, "field 1 enter \"FEDX\"")) << t;
    // "Freight" comes from the file, not "stale copy" from the caller's buffer.
    EXPECT_TRUE(Has(t, "field 2 enter \"Freight\"")) << t;
    EXPECT_EQ(result, kEditorSaved) << t;
    EXPECT_STREQ(StoredShipVia()[0].Description, "Express");
    EXPECT_STREQ(caller.Description, "stale copy") << "the caller's buffer is not the editor's";
    BtrCloseFile(handle);
}

}  // namespace
}  // namespace bwps::test
