// The data-file utility screen: the file key, the four actions per file,
// the refusals with their messages, and the recover batch without a screen.
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

#include "bwps/catalogue.h"
#include "bwps/check_table.h"
#include "bwps/file_status.h"
#include "bwps/files.h"
#include "bwps/screens.h"
#include "bwps/session.h"
#include "extensions/utilities/utilities.h"
#include "extensions/utilities/verify_records.h"
#include "fx.h"
#include "recman.h"
#include "tests/extensions/utilities/fixture.h"

namespace fs = std::filesystem;
using bwps::FileNo;
using bwps::No;

namespace utiltest {
namespace {

class ScreenTest : public UtilitiesTest {
protected:
    void SetUp() override
    {
        UtilitiesTest::SetUp();
        // When the base setup skips the test, return before loading resources or checking files,
        // so nothing below runs against a folder that was never prepared.
        if (IsSkipped())
            return;
        LoadResources();
        GetSessionPaths()->UserLevel = BWPS_SUPERVISOR_LEVEL;
        void* progress = nullptr;
        // Every test needs each file's status checked before the screen opens. An ASSERT inside
        // SetUp stops this test alone when the check does not return 1.
        ASSERT_EQ(CheckAllFilesStatus(&progress), 1);
    }
    // Returns the text the file field accepts for this file's row of the check table. The zeroed
    // 8-byte buffer keeps the result terminated when fewer characters are written.
    std::string KeyOf(FileNo file)
    {
        char key[8] = {};
        CheckEntryKeyText(No(file), key);
        return key;
    }
    // Searches the whole transcript since the last FxTranscriptClear. A text shown by an earlier
    // step of the same test also counts as shown.
    bool Shown(const char* text)
    {
        return std::string(FxTranscript()).find(text) != std::string::npos;
    }
    // Stores a layaway header with only its number set. snprintf cuts a longer number to the field
    // and keeps the terminator, and a non-zero insert status fails the test.
    void PutLayaway(const char* number)
    {
        LayawayRecord h{};
        std::snprintf(h.Number, sizeof h.Number, "%s", number);
        ASSERT_EQ(Insert(No(FileNo::LayawayHeader), &h, sizeof h), 0);
    }
};

TEST_F(ScreenTest, TheFileKeyPicksARowOfTheCheckTableOrAllFiles)
{
    // The rows are copied so the expected file of a numeric key can be read by position. "12" must
    // pick whatever file row 12 holds.
    FileCheckRow rows[CHECK_TABLE_ROWS];
    CopyCheckTable(rows);
    // "A" and "a" both pick all files. A number picks the row at that position. Out-of-range
    // numbers, zero, an empty key, other letters and trailing characters such as "1X" all give 0,
    // which refuses the key.
    struct Case {
        const char* key;
        int file;
    } const cases[] = {
        {"A", CHECK_ALL_FILES},
        {"a", CHECK_ALL_FILES},
        {"12", rows[12].FileNumber},
        {"1", rows[1].FileNumber},
        {"66", 0},
        {"0", 0},
        {"", 0},
        {"Z", 0},
        {"1X", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ParseUtilityKey(c.key), c.file);
    }
    // The key shown for a row picks that row again.
    for (FileNo f : {FileNo::Customers, FileNo::LayawayHeader, FileNo::SalesDetail}) {
        // Round trip: the key text made for a file parses back to that same file's number.
        EXPECT_EQ(ParseUtilityKey(KeyOf(f).c_str()), No(f));
    }
    char key[8] = {};
    // The all-files choice has a key text of its own, distinct from every row number.
    CheckEntryKeyText(CHECK_ALL_FILES, key);
    EXPECT_STREQ(key, "A");
}

// F5 lists each file with the key the file field takes for it; the pick
// puts that key in the field.
TEST_F(ScreenTest, TheFileListShowsTheKeyOfEachFile)
{
    FileCheckRow rows[CHECK_TABLE_ROWS];
    CopyCheckTable(rows);
    // The description is read before the run so the action's text can be matched against the file
    // picked from the list.
    const std::string third = CheckEntryDescription(rows[2].FileNumber);
    FxTranscriptClear();
    // F5 opens the list, two Downs move from row 1 to row 3, and Enter puts row 3's key in the
    // field. F10 then runs the action, Continue answers its question, and Esc leaves the screen.
    Script("key F5\nkey Down\nkey Down\nkey Enter\nkey F10\nanswer Continue\nkey Esc\n");
    EXPECT_EQ(ShowUtilityScreen(), 0);
    const std::string t = FxTranscript();
    EXPECT_TRUE(Shown("list heading \"Key File Description           Records\"")) << t;
    // row i of the list shows the key of the check table's row i
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        char key[8] = {};
        CheckEntryKeyText(rows[i].FileNumber, key);
        // For i = 0 this matches "list row 1", an optional "> " marker on the highlighted row,
        // then a quote, the key, one or more spaces and the capital letter that starts the
        // description.
        const std::regex row("list row " + std::to_string(i + 1) + " (> )?\"" + key + " +[A-Z]");
        EXPECT_TRUE(std::regex_search(t, row)) << key << "\n" << t;
    }
    // the third row picked: the action runs on its file
    EXPECT_TRUE(Shown(("text RSUTILDROPINDEX 1,0 \"" + third + " ").c_str())) << third << "\n" << t;
}

TEST_F(ScreenTest, APlainDescriptionIsShownWhole)
{
    // Short descriptions come back unchanged, and the all-files choice has its own text.
    EXPECT_STREQ(CheckEntryDescription(No(FileNo::Tenders)), "Tenders");
    EXPECT_STREQ(CheckEntryDescription(CHECK_ALL_FILES), "All Files");
}

TEST_F(ScreenTest, EachActionRunsOnTheChosenFileAndSaysSo)
{
    // Each case chooses a file by its key text and an action by name. The expected text is either
    // the action's closing message or the refusal given for that file.
    struct Case {
        const char* name;
        FileNo file;
        const char* action;
        const char* shown;
    } const cases[] = {
        {"recover", FileNo::Customers, "Recover", "The files are recovered."},
        {"drop", FileNo::Customers, "Drop Indexes", "The supplemental indexes are dropped."},
        {"verify", FileNo::LayawayHeader, "Verify", "The verification is done."},
        {"verify a detail file", FileNo::LayawayDetail, "Verify", "This file cannot be verified."},
        {"verify a header-line detail", FileNo::AssemblyDetail, "Verify",
         "Detail files are verified with their header file."},
        {"view without a browse screen", FileNo::Customers, "Transaction Viewing",
         "This file has no browse screen."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FxTranscriptClear();
        // Type the key, Enter, type the action, then F10 runs it. Two Continue answers and Esc let
        // the run and the screen close.
        const std::string script = "type " + KeyOf(c.file) + "\nkey Enter\ntype " + c.action +
                                   "\nkey F10\nanswer Continue\nanswer Continue\nkey Esc\n";
        Script(script.c_str());
        // The screen returns 0 whether the action ran or was refused, so only the transcript tells
        // the cases apart.
        EXPECT_EQ(ShowUtilityScreen(), 0);
        EXPECT_TRUE(Shown(c.shown)) << FxTranscript();
    }
}

TEST_F(ScreenTest, RecoverKeepsTheRecordsOfTheChosenFile)
{
    PutLayaway("L1");
    PutLayaway("L2");
    // Only one Continue is scripted here, unlike the other action runs.
    const std::string script = "type " + KeyOf(FileNo::LayawayHeader) +
                               "\nkey Enter\ntype Recover\nkey F10\nanswer Continue\nkey Esc\n";
    Script(script.c_str());
    ShowUtilityScreen();
    EXPECT_TRUE(Shown("The files are recovered.")) << FxTranscript();
    // After recovery the header file still holds both records, and no working copy with the .NEW
    // extension remains in the data folder.
    EXPECT_EQ(Records(FilePath(No(FileNo::LayawayHeader))).size(), 2u);
    EXPECT_FALSE(fs::exists(data_ + "/BPOSLAYH.NEW"));
}

// Recover and verify say which record they are at and its count of the
// file's records.
TEST_F(ScreenTest, RecoverAndVerifyShowTheRecordAtHandAndItsCountOfTheTotal)
{
    // Three records give progress counts from "1 of 3" to "3 of 3".
    for (const char* number : {"L1", "L2", "L3"})
        PutLayaway(number);
    struct Case {
        const char* action;
        const char* first;
        const char* last;
    } const cases[] = {
        {"Recover", "Record: 1 of 3", "Record: 3 of 3"},
        {"Verify", "L1: 1 of 3", "L3: 3 of 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        FxTranscriptClear();
        const std::string script = "type " + KeyOf(FileNo::LayawayHeader) + "\nkey Enter\ntype " +
                                   c.action +
                                   "\nkey F10\nanswer Continue\nanswer Continue\nkey Esc\n";
        Script(script.c_str());
        ShowUtilityScreen();
        // Only the first and last progress texts are checked; the one in between is not.
        EXPECT_TRUE(Shown(c.first)) << FxTranscript();
        EXPECT_TRUE(Shown(c.last)) << FxTranscript();
    }
}

TEST_F(ScreenTest, AnUnknownKeyIsRefusedWithTheAlert)
{
    // According to the key-parsing test, each of these keys parses to 0.
    for (const char* key : {"66", "0", "Q"}) {
        SCOPED_TRACE(key);
        FxTranscriptClear();
        const std::string script = std::string("type ") + key + "\nkey Enter\nkey Esc\n";
        Script(script.c_str());
        ShowUtilityScreen();
        const std::string shown = FxTranscript();
        // A refused key keeps the cursor in the field ("-> stay") and sounds the alert. No action
        // is typed, and Esc closes the screen.
        EXPECT_NE(shown.find("-> stay"), std::string::npos) << shown;
        EXPECT_NE(shown.find("beep"), std::string::npos) << shown;
    }
}

TEST_F(ScreenTest, AnEmptyKeyVerifiesEveryVerifiableFile)
{
    PutLayaway("L1");
    // the key typed, the action chosen, then the key emptied again; each
    // verification asks first, then the run says it is done
    Script(
        "type A\nkey Enter\ntype Verify\nkey ShiftTab\ntype\nkey F10\nanswer Continue\nanswer "
        "Continue\nkey Esc\n");
    ShowUtilityScreen();
    EXPECT_TRUE(Shown("The verification is done.")) << FxTranscript();
    // All three lists are written, although only the layaway file holds a record.
    EXPECT_TRUE(fs::exists(data_ + "/verlay.txt"));
    EXPECT_TRUE(fs::exists(data_ + "/versale.txt"));
    EXPECT_TRUE(fs::exists(data_ + "/verquote.txt"));
}

// Cancel on the question stops the verification: the run says it was
// cancelled, never that it is done; either box comes after the run's
// window is gone.
TEST_F(ScreenTest, VerifyAllAnsweredCancelSaysCancelled)
{
    PutLayaway("L1");
    // The first question is answered Cancel, and the Continue that follows dismisses the cancelled
    // box.
    Script(
        "type A\nkey Enter\ntype Verify\nkey ShiftTab\ntype\nkey F10\n"
        "answer Cancel\nanswer Continue\nkey Esc\n");
    ShowUtilityScreen();
    const std::string t = FxTranscript();
    EXPECT_FALSE(Shown("The verification is done.")) << t;
    EXPECT_TRUE(Shown("The verification was cancelled")) << t;
    // From the box's position, search back for the last "window close" and the last "window open".
    // The close must come later, or be the only one found, so the run's window was gone before the
    // box appeared.
    const size_t box = t.find("The verification was cancelled");
    const size_t closed = t.rfind("window close", box);
    const size_t opened = t.rfind("window open", box);
    EXPECT_TRUE(closed != std::string::npos && (opened == std::string::npos || closed > opened))
        << "the run's window is closed before the box: " << t;
}

TEST_F(ScreenTest, TheBatchRecoversEveryFileWithoutAskingAnything)
{
    PutLayaway("L1");
    PutLayaway("L2");
    // One key is queued only to show whether the batch reads input. Exactly one entry left
    // afterwards means nothing was consumed.
    Script("key Enter\n");
    EXPECT_EQ(RunFileUtilityBatch(), 0);
    // The key was never read and no question was asked.
    EXPECT_EQ(FxScriptRemaining(), 1);
    EXPECT_EQ(Records(FilePath(No(FileNo::LayawayHeader))).size(), 2u);
    // No working copies with the .NEW or .OLD extension may remain in the data folder after the
    // batch.
    for (const auto& entry : fs::directory_iterator(data_)) {
        const std::string ext = entry.path().extension().string();
        EXPECT_NE(ext, ".NEW") << entry.path();
        EXPECT_NE(ext, ".OLD") << entry.path();
    }
}

// The batch's backdrop has its title, and every line of its status window
// stands inside the window's borders.
TEST_F(ScreenTest, TheBatchWindowsHaveATitleAndTheirLinesInsideTheBorders)
{
    // The batch runs on the fixture's files with no script queued.
    EXPECT_EQ(RunFileUtilityBatch(), 0);
    const std::string t = FxTranscript();
    EXPECT_NE(t.find("window name RSUtilityBatch \"Checking the Data Files\""), std::string::npos)
        << t;
    // The regex captures the first number of each corner of the status window. For "window open
    // 5,10-12,60" that gives 12 - 5 - 1 = 6 rows inside the borders.
    const std::regex open(R"(window open (\d+),\d+-(\d+),\d+\nwindow name RSUTILRECOVER)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(t, m, open)) << t;
    const int inside = std::stoi(m[2]) - std::stoi(m[1]) - 1;
    const std::regex line(R"(text RSUTILRECOVER (\d+),)");
    int lines = 0;
    // Every text line written to the status window must lie on a row from 1 up to that inside
    // height.
    for (std::sregex_iterator it(t.begin(), t.end(), line), end; it != end; ++it, ++lines) {
        const int row = std::stoi((*it)[1]);
        EXPECT_GE(row, 1);
        EXPECT_LE(row, inside) << it->str();
    }
    // Without this check, a run that wrote no lines would pass the loop above.
    EXPECT_GT(lines, 0);
    // The transcript must show "100" at row 3, column 0 of the status window at some point.
    EXPECT_NE(t.find("text RSUTILRECOVER 3,0 \"100\""), std::string::npos) << t;
}

}  // namespace
}  // namespace utiltest
