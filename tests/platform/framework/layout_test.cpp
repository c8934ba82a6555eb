// Where a form stands in its window: the layout check that every screen
// passes when it starts (fields inside the window and off its border, no
// two fields over one another, a label before each input field), screen
// labels from the resources, and forms of several pages.
#include "fx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct FieldAt {
    int row, column;
    const char* picture;
    bool displayOnly;
    int page;
};

struct TextAt {
    int row, column;
    const char* text;
    int page;
};

struct Screen {
    FxContext fx{};
    FxWindow window{};
    FxForm form{};
    ScreenField table[8]{};
};

class Layout : public ::testing::Test {
protected:
    void SetUp() override
    {
        FxReset();
        FxUseScriptDriver();
    }
    void TearDown() override { FxReset(); }

    // A screen label of field n of the test screen.
    static void Label(int n, const std::string& text)
    {
        // The buffer is laid out as a screen name in the first 32 bytes and the label text from
        // byte 32. It is zeroed first, so copying at most 31 name bytes keeps a terminator. The
        // name must match the window name set in Problems for the label to be found.
        char data[256] = {};
        std::strncpy(data, "RSLayoutTest", 31);
        std::strncpy(data + 32, text.c_str(), sizeof data - 33);
        // The length counts the name block, the text and its terminator. For example, "Code:"
        // gives 32 + 5 + 1 = 38.
        FxResourceAdd(FX_RES_SCREEN, 0, FX_SCREEN_LABEL_LINE + n, data,
                      32 + static_cast<int>(text.size()) + 1);
    }

    // Opens the screen (window rows top-bottom, columns left-right) and
    // gives the layout problems, one a line.
    std::string Problems(Screen& s, int top, int left, int bottom, int right,
                         const std::vector<FieldAt>& fields, const std::vector<TextAt>& texts)
    {
        // Fields are numbered by their position in the list, from 1. Entries of the table after
        // the last one given stay zeroed.
        for (size_t i = 0; i < fields.size(); ++i) {
            ScreenField& f = s.table[i];
            f.number = static_cast<uint8_t>(i + 1);
            f.row = static_cast<uint8_t>(fields[i].row);
            f.column = static_cast<uint8_t>(fields[i].column);
            // The picture buffer starts zeroed, so copying one byte short of its size leaves it
            // terminated.
            std::strncpy(f.picture, fields[i].picture, sizeof f.picture - 1);
            f.displayOnly = fields[i].displayOnly ? 1 : 0;
        }
        // The application is begun before the form is loaded. FxFormLoad answers nonzero on
        // success and FxWindowCreate answers 0.
        FxAppBegin(&s.fx);
        EXPECT_NE(0, FxFormLoad(&s.form, s.table, 1));
        EXPECT_EQ(0, FxWindowCreate(&s.window, top, left, bottom, right, 1, 1, ' ', nullptr));
        // The window name is the screen name. Labels added through Label are looked up by it, and
        // problem messages carry it.
        FxWindowSetName(&s.window, "RSLayoutTest");
        // Pages are set after the load, and only for nonzero pages, so fields given page 0 keep
        // the form's default.
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i].page)
                FxFieldSetPage(&s.form, static_cast<int>(i + 1), fields[i].page);
        // Each text is written under its own page.
        for (const TextAt& t : texts) {
            FxWindowTextPage(&s.window, t.page);
            FxWindowText(&s.window, t.row, t.column, -1, t.text, 0);
        }
        // Afterwards the text page goes back to 0, so later window text does not land on the last
        // page used.
        FxWindowTextPage(&s.window, 0);
        FxWindowAttachForm(&s.window, &s.form, 0);
        // The problems come back as text in a fixed buffer. The returned string stops at its first
        // NUL, so an empty report becomes "".
        char out[2048] = {};
        FxFormLayoutProblems(&s.form, out, sizeof out);
        return out;
    }
};

TEST_F(Layout, ProblemsOfATable)
{
    struct Case {
        const char* name;
        int top, left, bottom, right;
        std::vector<FieldAt> fields;
        std::vector<TextAt> texts;
        const char* problem;  // "" when the layout is sound
    };
    // Worked cases follow. In "two fields over one another", field 1 covers columns 12-21 (width
    // 10), so field 2 at column 20 overlaps it. In "a text over a field", "Name:" at column 8
    // covers columns 8-12 and reaches field 1 at column 12. In "a number wider than the window",
    // the picture %12.2f is 12 wide, but the window spans only columns 10-20.
    const std::vector<Case> cases = {
        {"sound",
         2,
         10,
         10,
         70,
         {{1, 12, "%-10s", false, 0}, {2, 12, "nn/nn/nnnn", false, 0}},
         {{1, 2, "Code:", 0}, {2, 2, "Date:", 0}},
         ""},
        {"display fields need no label", 2, 10, 10, 70, {{1, 12, "%-10s", true, 0}}, {}, ""},
        {"an input field without a row",
         2,
         10,
         10,
         70,
         {{1, 12, "%-10s", false, 0}, {0, 0, "%-10s", false, 0}},
         {{1, 2, "Code:", 0}},
         "input field 2 has no place"},
        {"a display field without a row", 2, 10, 10, 70, {{0, 0, "%-10s", true, 0}}, {}, ""},
        {"on the bottom border",
         1,
         1,
         23,
         78,
         {{22, 1, "%-1s", true, 0}},
         {},
         "is on the window's border"},
        {"on the left border",
         2,
         10,
         10,
         70,
         {{1, 0, "%-3s", true, 0}},
         {},
         "is on the window's border"},
        {"a number wider than the window",
         2,
         10,
         10,
         20,
         {{1, 2, "%12.2f", true, 0}},
         {},
         "is outside its window"},
        {"a long text scrolls inside its window",
         2,
         10,
         10,
         40,
         {{1, 12, "%-40s", true, 0}},
         {},
         ""},
        {"below the window",
         2,
         10,
         10,
         70,
         {{9, 12, "%-4s", true, 0}},
         {},
         "is outside its window"},
        {"window below the prompt line", 1, 1, 23, 78, {}, {}, "is not inside rows 1-21"},
        {"two fields over one another",
         2,
         10,
         10,
         70,
         {{1, 12, "%-10s", true, 0}, {1, 20, "%-5s", true, 0}},
         {},
         "fields 1 and 2 overlap on row 1"},
        {"input field without a label",
         2,
         10,
         10,
         70,
         {{1, 12, "%-10s", false, 0}},
         {},
         "input field 1 at 1,12 has no label"},
        {"a field is no label",
         2,
         10,
         10,
         70,
         {{1, 2, "%-5s", true, 0}, {1, 12, "%-10s", false, 0}},
         {},
         "input field 2 at 1,12 has no label"},
        {"a heading above is a label",
         2,
         10,
         10,
         70,
         {{2, 12, "%-10s", false, 0}},
         {{1, 12, "Code", 0}},
         ""},
        {"a heading over a column of fields",
         2,
         10,
         10,
         70,
         {{3, 12, "%10.2f", false, 0}, {4, 12, "%10.2f", false, 0}, {5, 12, "%10.2f", false, 0}},
         {{1, 16, "Value", 0}},
         ""},
        {"a text across the column is no heading",
         2,
         10,
         10,
         70,
         {{2, 12, "%-10s", false, 0}},
         {{1, 2, "Name and address of the", 0}},
         "input field 1 at 2,12 has no label"},
        {"a text over a field",
         2,
         10,
         10,
         70,
         {{1, 12, "%-10s", true, 0}},
         {{1, 8, "Name:", 0}},
         "runs into field 1"},
        {"pages may share places",
         2,
         10,
         10,
         70,
         {{1, 12, "%-10s", true, 1}, {1, 12, "%-10s", true, 2}},
         {},
         ""},
        {"each page keeps its own label at a shared place",
         2,
         10,
         10,
         70,
         {{1, 12, "%-10s", false, 1}, {1, 12, "%-10s", false, 2}},
         {{1, 2, "Code:", 1}, {1, 2, "Name:", 2}},
         ""},
        {"a label on another page does not count",
         2,
         10,
         10,
         70,
         {{1, 12, "%-10s", false, 2}, {2, 12, "%-3s", true, 1}},
         {{1, 2, "Code:", 1}},
         "input field 1 at 1,12 on page 2 has no label"},
    };
    // Every case starts from a reset framework with a fresh Screen, so nothing from one case
    // carries into the next. An empty problem demands an empty report, while any other problem
    // only has to appear somewhere in it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FxReset();
        FxUseScriptDriver();
        Screen s;
        const std::string got = Problems(s, c.top, c.left, c.bottom, c.right, c.fields, c.texts);
        if (*c.problem == 0)
            EXPECT_EQ(got, "");
        else
            EXPECT_NE(got.find(c.problem), std::string::npos) << got;
        // The window is closed and the application ended inside the loop, before the next case
        // resets the framework.
        FxWindowClose(&s.window, 1);
        FxAppEnd(&s.fx);
    }
}

TEST_F(Layout, ScreenLabelsStandBeforeTheirFields)
{
    // These labels are added before the screen opens, under the name Problems gives the window, so
    // fields 1-3 all have labels without any window text.
    Label(1, "Code:");
    Label(2, "Name:");
    Label(3, "State:");
    Screen s;
    const std::string got = Problems(
        s, 2, 10, 10, 70,
        {{1, 12, "%-10s", false, 0}, {2, 12, "%-20s", false, 0}, {2, 40, "%-3s", false, 0}}, {});
    // "State:" (6 characters) fits in the columns between field 2, which ends at column 31 (12 +
    // 20 - 1), and field 3 at column 40.
    EXPECT_EQ(got, "");
    // a label too long for the room before its field is found
    Label(3, "A state of the address:");
    // The check runs again on the same open form without reopening it, and the new label is taken
    // into account.
    char out[1024] = {};
    FxFormLayoutProblems(&s.form, out, sizeof out);
    EXPECT_NE(std::string(out).find("runs into field 2"), std::string::npos) << out;
    FxWindowClose(&s.window, 1);
    FxAppEnd(&s.fx);
}

TEST_F(Layout, TheLoopNamesEachProblemWhenTheScreenStarts)
{
    Screen s;
    // The window spans rows 1-23, and field 1 sits at row 22 on its border. Input field 2 has no
    // label. Both problems are expected in one run.
    Problems(s, 1, 1, 23, 78, {{22, 1, "%-1s", true, 0}, {1, 12, "%-10s", false, 0}}, {});
    // The transcript is cleared so that only what the run writes is searched.
    FxTranscriptClear();
    // Esc alone is scripted, so the run begins, reports its problems and leaves.
    FxScriptLoad("key Esc\n");
    FxAppRun(&s.fx, 0);
    const std::string t = FxTranscript();
    EXPECT_NE(
        t.find("layout problem RSLayoutTest: field 1 at 22,1 (width 1) is on the window's border"),
        std::string::npos)
        << t;
    EXPECT_NE(t.find("layout problem RSLayoutTest: input field 2 at 1,12 has no label"),
              std::string::npos)
        << t;
    FxWindowClose(&s.window, 1);
    FxAppEnd(&s.fx);
}

// PgDn and PgUp turn the pages of a form: the cursor goes to the first
// input field of the page, and the screen shows that page's fields only.
TEST_F(Layout, PagesTurnWithPgDnAndPgUp)
{
    Screen s;
    // Field 1 has page 0, while fields 2 and 3 share place 2,12 on pages 1 and 2, each page with
    // its own label.
    Problems(s, 2, 10, 10, 70,
             {{1, 12, "%-10s", false, 0}, {2, 12, "%-10s", false, 1}, {2, 12, "%-10s", false, 2}},
             {{1, 2, "Code:", 0}, {2, 2, "Name:", 1}, {2, 2, "Note:", 2}});
    // A1 goes into field 1 and PgDn brings the cursor to field 3 on page 2. PgUp brings it back to
    // field 2, not field 1, as the expected transcript lines show.
    FxScriptLoad("type A1\nkey PgDn\ntype second\nkey PgUp\ntype first\nkey Esc\n");
    FxAppRun(&s.fx, 0);
    const std::string t = FxTranscript();
    EXPECT_NE(t.find("page 2 of 2"), std::string::npos) << t;
    EXPECT_NE(t.find("field 3 type \"second\""), std::string::npos) << t;
    EXPECT_NE(t.find("field 2 type \"first\""), std::string::npos) << t;
    // After the PgUp the form is left on page 1.
    EXPECT_EQ(FxFormPage(&s.form), 1);
    FxWindowClose(&s.window, 1);
    FxAppEnd(&s.fx);
}

// A list view stands between the heading line (row 0) and the prompt line:
// asked higher it starts below the heading, asked lower it moves up as far
// as the heading lets it, then is cut above the prompt.
TEST_F(Layout, AListStandsBetweenTheHeadingAndThePrompt)
{
    struct Case {
        int top, bottom;
        const char* placed;
    };
    // For example, 10-24 asks for 15 rows. The bottom is cut to 21, and the view moves up by 3 to
    // 7-21, keeping its 15 rows. The case 2-24 needs 23 rows, so it moves up to row 1 and is still
    // cut at 21. Columns 4-75 never change.
    const Case cases[] = {
        {2, 21, "2,4-21,75"},  {0, 23, "1,4-21,75"}, {0, 10, "1,4-10,75"},
        {10, 24, "7,4-21,75"}, {2, 24, "1,4-21,75"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.top) + "-" + std::to_string(c.bottom));
        FxTranscriptClear();
        // The scripted Esc lets FxListViewInput return, so the view can be closed within each
        // case.
        ASSERT_EQ(FxScriptLoad("key Esc\n"), 0);
        FxListView* view = FxListViewOpen(c.top, 4, c.bottom, 75, "Places");
        ASSERT_NE(view, nullptr);
        const char* row = "one";
        FxListViewSetRows(view, 1, &row, -1);
        FxListViewShow(view);
        FxListViewInput(view, nullptr, 0);
        FxListViewClose(view);
        // Only the "list open" transcript line is checked; it records where the view was actually
        // placed.
        EXPECT_NE(std::string(FxTranscript()).find(std::string("list open \"Places\" ") + c.placed),
                  std::string::npos)
            << FxTranscript();
    }
}

}  // namespace
