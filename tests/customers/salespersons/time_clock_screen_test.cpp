// The time-clock screen driven by scripts: the header, the lines of a
// salesperson, corrections and removals.
#include <gtest/gtest.h>

#include <filesystem>

#include "bwps/interface_settings.h"
#include "bwps/records/general.h"
#include "bwps/records/tenders.h"
#include "bwps/screens.h"
#include "bwps/settings.h"
#include "extensions/company/company.h"
#include "tests/customers/salespersons/salesperson_fixture.h"

namespace bwps::test {
namespace {

// Enter on the code and on the short code puts the cursor on the first line.
// A script ends without Esc: an exhausted script answers every wait as Esc.
constexpr const char* kIntoLines = "type ann\nkey Enter\nkey Enter\n";

class TimeClockScreenTest : public SalespersonTest {
protected:
    void SetUp() override
    {
        SalespersonTest::SetUp();
        PutPerson(Person("ANN", "Ann Smith", "AS"));
        PutPerson(Person("BOB", "Bob Jones"));
        PutEntries({Entry("ANN", 'C', 1, 20250301, 540, 20250301, 1020),
                    Entry("ANN", 'A', 2, 20250302, 600),
                    Entry("BOB", 'C', 1, 20250301, 480, 20250301, 960)});
    }
    std::string Screen(const std::string& script, int* result = nullptr)
    {
        return Run([] { return RSEditSPTime(); }, script, result);
    }
    // The time display of the system options (field 5) saved on their
    // screen over the options a new company starts with, and read again as
    // a sign-in reads them.
    void SaveTimeDisplay(const char* choice)
    {
        for (FileNo f : {FileNo::TaxTable, FileNo::Terms, FileNo::Tenders, FileNo::Accounts,
                         FileNo::SalesHeader})
            if (!std::filesystem::exists(Path(f)))
                Create(f);
        TagTender cash{};  // the tender the options name, blank padded as a new company keeps it
        std::memcpy(cash.Code, "CASH      ", sizeof cash.Code);
        bwpstest::PutRecord(Path(FileNo::Tenders), cash.Code, sizeof cash.Code, &cash, sizeof cash);
        TagSysInterface options{};
        InitSysInterfaceRecord(&options);
        PutGeneralRecord(&options, sizeof options);
        const std::string t =
            Run([] { return RSEditInterface(); }, std::string("field 5 ") + choice + "\nkey F10\n");
        ASSERT_TRUE(Has(t, "status \"Saved.\"")) << t;
        ASSERT_TRUE(LoadSysInterfaceRecord());
    }
    TimeClockRecord Find(const char* code, int32_t dateIn)
    {
        for (const TimeClockRecord& e : Entries())
            if (std::strcmp(e.Code, code) == 0 && e.DateIn == dateIn)
                return e;
        return TimeClockRecord{};
    }
};

TEST_F(TimeClockScreenTest, TheHeaderChecksTheCodeAndLoadsOnlyItsEntries)
{
    struct Row {
        const char* what;
        const char* script;
        const char* shown;
        const char* absent;
    } rows[] = {
        {"a known code lists its entries", "type ann\nkey Enter\n",
         "grid row 2 \"03/02/25 03/02/25 10:00 10:00       0.00       0.00       0.00       0.00  "
         "A\"",
         "08:00"},
        {"a blank code is refused", "key F10\n", "Enter a salesperson code first.",
         "grid row 1 > \"03"},
        {"an unknown code is refused", "type zed\nkey Enter\n",
         "There is no salesperson with this code.", "grid row 1 > \"03"},
        {"leaving the code upwards skips the check", "type zed\nkey Up\n",
         "field 1 exit \"ZED\" -> 0", "There is no salesperson"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string t = Screen(std::string(row.script));
        EXPECT_TRUE(Has(t, row.shown)) << t;
        EXPECT_FALSE(Has(t, row.absent)) << t;
    }
}

// F5 lists the salespersons on the header's code; elsewhere it does nothing,
// and the key bar shows it off there.
TEST_F(TimeClockScreenTest, F5LooksUpOnTheCodeOnly)
{
    struct Row {
        const char* what;
        const char* script;
        bool off;
    } rows[] = {
        {"on the code", "key F5\n", false},
        {"on the short code", "type ann\nkey Tab\nkey F5\n", true},
        {"on a line", "type ann\nkey Enter\nkey Enter\nkey F5\n", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string t = Screen(row.script);
        EXPECT_EQ(Has(t, "key F5 -> off here") || Has(t, "key F5 -> no action"), row.off) << t;
    }
}

TEST_F(TimeClockScreenTest, ACorrectedLineIsWrittenWithItsHoursAgain)
{
    struct Row {
        const char* what;
        char twelveHour;    // the interface record's time display flag
        const char* edits;  // from the first field of the first line, ending past the line
        double amount1;
        int16_t timeOut;
        double hours;
        char status;
    } rows[] = {
        {"an amount", 'N', "key Enter\nkey Enter\nkey Enter\nkey Enter\ntype 12.5\nkey Down\n",
         12.5, 1020, 8.0, 'C'},
        {"the time out", 'N', "key Enter\nkey Enter\nkey Enter\ntype 1830\nkey Down\n", 0.0, 1110,
         9.5, 'C'},
        {"the status", 'N', "field 9 E|Error\nkey Enter\n", 0.0, 1020, 8.0, 'E'},
        // the afternoon time out keeps its hour where times show twelve-hour
        {"an amount with the twelve-hour display", 'Y',
         "key Enter\nkey Enter\nkey Enter\nkey Enter\ntype 3\nkey Down\n", 3.0, 1020, 8.0, 'C'},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PutEntries({Entry("ANN", 'C', 1, 20250301, 540, 20250301, 1020),
                    Entry("ANN", 'A', 2, 20250302, 600)});
        SaveTimeDisplay(row.twelveHour == 'Y' ? "Yes" : "No");
        const std::string t = Screen(std::string(kIntoLines) + row.edits);
        const TimeClockRecord e = Find("ANN", 20250301);
        EXPECT_DOUBLE_EQ(+e.Amounts[0], row.amount1) << t;
        EXPECT_EQ(+e.TimeIn, 540) << t;
        EXPECT_EQ(+e.TimeOut, row.timeOut) << t;
        EXPECT_DOUBLE_EQ(+e.Hours, row.hours) << t;
        EXPECT_EQ(e.Status, row.status) << t;
        EXPECT_EQ(+e.Station, 1);
        const TimeClockRecord other = Find("ANN", 20250302);
        EXPECT_EQ(other.Status, 'A');
        EXPECT_EQ(+other.TimeIn, 600);
    }
}

// Where the system options show times on the 12-hour clock, the lines show
// and take them so: hours 1 to 12 with AM or PM, midnight and noon as 12.
TEST_F(TimeClockScreenTest, TimesOnTheTwelveHourClock)
{
    SaveTimeDisplay("Yes");
    const std::string shown = Screen(kIntoLines);
    EXPECT_TRUE(Has(shown, "03/01/25 03/01/25 09:00 AM 05:00 PM      0.00")) << shown;
    EXPECT_TRUE(Has(shown, "03/02/25 03/02/25 10:00 AM 10:00 AM")) << shown;
    struct Row {
        const char* what;
        const char* edits;  // from the first field of the first line
        int16_t timeIn, timeOut;
        double hours;         // as written; a refused line keeps the stored entry's 0
        const char* refused;  // null: written
    } rows[] = {
        {"an afternoon time out", "key Enter\nkey Enter\nkey Enter\ntype 0630p\nkey Down\n", 540,
         1110, 9.5, nullptr},
        {"a quarter past midnight in", "key Enter\nkey Enter\ntype 1215A\nkey Down\n", 15, 1020,
         16.75, nullptr},
        {"noon out", "key Enter\nkey Enter\nkey Enter\ntype 1200P\nkey Down\n", 540, 720, 3.0,
         nullptr},
        {"a letter other than A or P", "key Enter\nkey Enter\nkey Enter\ntype 0630X\nkey Down\n",
         540, 1020, 0.0, "Type a time as HH:MM AM or PM, with hours 1 to 12."},
        {"an hour past 12", "key Enter\nkey Enter\nkey Enter\ntype 1330P\nkey Down\n", 540, 1020,
         0.0, "Type a time as HH:MM AM or PM, with hours 1 to 12."},
        {"no AM or PM", "key Enter\nkey Enter\nkey Enter\ntype 0630\nkey Down\n", 540, 1020, 0.0,
         "is not a whole time: type HH:MM AM or PM."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PutEntries({Entry("ANN", 'C', 1, 20250301, 540, 20250301, 1020),
                    Entry("ANN", 'A', 2, 20250302, 600)});
        const std::string t = Screen(std::string(kIntoLines) + row.edits);
        if (row.refused != nullptr) {
            EXPECT_TRUE(Has(t, row.refused)) << t;
        }
        const TimeClockRecord e = Find("ANN", 20250301);
        EXPECT_EQ(+e.TimeIn, row.timeIn) << t;
        EXPECT_EQ(+e.TimeOut, row.timeOut) << t;
        EXPECT_DOUBLE_EQ(+e.Hours, row.hours) << t;
    }
}

TEST_F(TimeClockScreenTest, RefusedLineFields)
{
    struct Row {
        const char* what;
        const char* edits;
        const char* message;
    } rows[] = {
        {"a date in after the date out", "type 030525\nkey Enter\nkey Enter\n",
         "The date in cannot be later than the date out."},
        {"a date out before the date in", "key Enter\ntype 022825\nkey Enter\n",
         "The date in cannot be later than the date out."},
        {"a time out before the time in of the same day",
         "key Enter\nkey Enter\nkey Enter\ntype 0800\nkey Down\n",
         "The time out is before the time in of the same day."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string t = Screen(std::string(kIntoLines) + row.edits);
        EXPECT_TRUE(Has(t, row.message)) << t;
        const TimeClockRecord e = Find("ANN", 20250301);
        EXPECT_EQ(+e.DateOut, 20250301) << t;
        EXPECT_EQ(+e.TimeOut, 1020) << t;
        EXPECT_EQ(e.Code[0], 'A') << "the entry stays as stored\n" << t;
    }
}

TEST_F(TimeClockScreenTest, ShiftF6RemovesTheEntryOfTheLine)
{
    const std::string t = Screen(std::string(kIntoLines) + "key Down\nkey Shift+F6\n");
    EXPECT_TRUE(Has(t, "key Shift+F6 -> 0x80002")) << t;
    const auto left = Entries();
    ASSERT_EQ(left.size(), 2u) << t;
    EXPECT_EQ(Find("ANN", 20250302).Code[0], '\0') << t;
    EXPECT_STREQ(Find("ANN", 20250301).Code, "ANN");
    EXPECT_STREQ(Find("BOB", 20250301).Code, "BOB");
}

// What was typed on the blank line below the entries is no entry: F10
// closes the salesperson and the grid shows no trace of it.
TEST_F(TimeClockScreenTest, TheBlankLineStartsBlankForEachSalesperson)
{
    PutPerson(Person("CAL", "Cal Brown"));
    const std::string t = Screen("type cal\nkey Enter\nkey Enter\ntype 040125\nkey F10\n");
    const size_t saved = t.find("key F10");
    ASSERT_NE(saved, std::string::npos) << t;
    EXPECT_FALSE(Has(t.substr(saved), "04/01/25")) << t;
    EXPECT_EQ(Entries().size(), 3u);
}

// F10 in the lines says on the status line what became of the line.
TEST_F(TimeClockScreenTest, F10SaysWhatBecameOfTheLine)
{
    PutPerson(Person("CAL", "Cal Brown"));
    struct Row {
        const char* what;
        std::string script;
        const char* said;
        const char* unsaid;
    } rows[] = {
        {"a corrected line",
         std::string(kIntoLines) + "key Enter\nkey Enter\nkey Enter\nkey "
                                   "Enter\ntype 12.5\nkey F10\n",
         "status \"Saved.\"", "not kept"},
        {"a line left as it was", std::string(kIntoLines) + "key F10\n", "status \"Saved.\"",
         "not kept"},
        {"an entry typed on the blank line",
         "type cal\nkey Enter\nkey Enter\ntype 040125\nkey F10\n",
         "status \"New entries are made at the register: the blank line was not kept.\"", "Saved."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string t = Screen(row.script);
        EXPECT_TRUE(Has(t, row.said)) << t;
        EXPECT_FALSE(Has(t, row.unsaid)) << t;
    }
    EXPECT_DOUBLE_EQ(+Find("ANN", 20250301).Amounts[0], 12.5);
}

// Esc asks the leave question of the other editors only when the cursor
// line shows a change not yet written: No keeps it on the screen for F10,
// Yes drops it.
TEST_F(TimeClockScreenTest, EscapeFromAChangedLineAsks)
{
    constexpr const char* kToAmount = "key Enter\nkey Enter\nkey Enter\nkey Enter\n";
    struct Row {
        const char* what;
        std::string script;
        bool asked;
        double amount1;  // of the first entry afterwards
    } rows[] = {
        {"No stays and F10 saves the change",
         std::string(kIntoLines) + kToAmount + "type 12.5\nkey Esc\nanswer No\nkey F10\nkey Esc\n",
         true, 12.5},
        {"Yes leaves without saving",
         std::string(kIntoLines) + kToAmount + "type 12.5\nkey Esc\nanswer Yes\n", true, 0.0},
        {"a time that cannot be read is a change",
         std::string(kIntoLines) +
             "key Enter\nkey Enter\nkey Enter\ntype 99\nkey Esc\nanswer Yes\n",
         true, 0.0},
        {"a line as it was shown leaves at once", std::string(kIntoLines) + "key Esc\n", false,
         0.0},
        {"a line typed on the blank line below the entries",
         std::string(kIntoLines) + "key Down\nkey Down\ntype 030525\nkey Esc\nanswer Yes\n", true,
         0.0},
        {"the blank line reached and left as it was leaves at once",
         std::string(kIntoLines) + "key Down\nkey Down\nkey Esc\n", false, 0.0},
        {"an amount typed again as it was leaves at once",
         std::string(kIntoLines) + kToAmount + "type 0\nkey Esc\n", false, 0.0},
        {"a line written by moving on leaves at once",
         std::string(kIntoLines) + kToAmount + "type 12.5\nkey Down\nkey Esc\n", false, 12.5},
        {"the header with the lines shown leaves at once", "type ann\nkey Enter\nkey Esc\n", false,
         0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PutEntries({Entry("ANN", 'C', 1, 20250301, 540, 20250301, 1020),
                    Entry("ANN", 'A', 2, 20250302, 600)});
        const std::string t = Screen(row.script);
        EXPECT_EQ(Has(t, "Leave this screen without saving your changes?"), row.asked) << t;
        EXPECT_TRUE(Has(t, "run end RSEditSPTime Esc")) << t;
        EXPECT_FALSE(Has(t, "script exhausted")) << t;
        EXPECT_DOUBLE_EQ(+Find("ANN", 20250301).Amounts[0], row.amount1) << t;
        EXPECT_EQ(+Find("ANN", 20250301).TimeOut, 1020) << t;
    }
}

// The entries of two salespersons share the file: a line is written back
// over the record at its own position.
TEST_F(TimeClockScreenTest, TheLineIsWrittenByItsPosition)
{
    const std::string t = Screen(
        "type bob\nkey Enter\nkey Enter\nkey Enter\nkey Enter\nkey Enter\nkey Enter\n"
        "type 7\nkey Down\n");
    const TimeClockRecord bob = Find("BOB", 20250301);
    EXPECT_DOUBLE_EQ(+bob.Amounts[0], 7.0) << t;
    EXPECT_DOUBLE_EQ(+Find("ANN", 20250301).Amounts[0], 0.0) << t;
    EXPECT_EQ(Entries().size(), 3u);
}

}  // namespace
}  // namespace bwps::test
