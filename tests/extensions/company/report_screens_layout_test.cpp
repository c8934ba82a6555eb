// The report screens that open from inside other screens, each opened as its
// caller opens it: each starts under its name with a title, and none has a
// layout problem.
#include "tests/extensions/company/layout_fixture.h"

#include <cstring>
#include <memory>
#include <regex>
#include <string>

#include "bwps/custom_forms.h"
#include "bwps/desk_tools.h"
#include "bwps/files.h"
#include "bwps/messages.h"
#include "bwps/pos_transaction.h"
#include "bwps/records/labels.h"
#include "bwps/report_services.h"
#include "bwps/table.h"
#include "bwps/text_report.h"
#include "fx.h"

extern "C" int RSEditVarsFile(void);
extern "C" int EditFormSetup(void);

namespace companytest {
namespace {

// The title a window shows: its screen's title from the resources, else
// the one it was opened with (empty when it has neither).
std::string TitleOf(const std::string& text, const std::string& screen)
{
    const size_t named = text.find("window name " + screen + "\n");
    const size_t titled = text.find("window name " + screen + " \"");
    if (titled != std::string::npos)
        return text.substr(titled, text.find('\n', titled) - titled);
    if (named == std::string::npos)
        return "";
    const size_t open = text.rfind("window open ", named);
    const std::string line = text.substr(open, text.find('\n', open) - open);
    return line.find('"') == std::string::npos ? "" : line;
}

// Where every window of a transcript stands: each one outside rows 1 to
// 21 (the heading line above, the prompt and the key bar below) or
// columns 0 to 79, or without a title. Lists included.
std::string MisplacedWindows(const std::string& text)
{
    const std::regex window(
        R"re((window|list) open (?:"([^"]*)" )?(\d+),(\d+)-(\d+),(\d+)( "[^"]*")?)re");
    std::string out;
    for (std::sregex_iterator it(text.begin(), text.end(), window), end; it != end; ++it) {
        const std::smatch& m = *it;
        const int top = std::stoi(m[3]), left = std::stoi(m[4]), bottom = std::stoi(m[5]),
                  right = std::stoi(m[6]);
        // a window's title: the one it was opened with, else its screen's
        bool titled = m[1] == "list" ? !m[2].str().empty() : m[7].matched;
        if (!titled && m[1] == "window") {
            const size_t next = m.position(0) + m.length(0) + 1;
            const size_t eol = text.find('\n', next);
            const std::string line = text.substr(next, eol - next);
            titled = line.rfind("window name ", 0) == 0 && line.find('"') != std::string::npos;
        }
        if (top < 1 || bottom > FX_SCREEN_LAST_ROW || left < 0 || right > 79 || !titled)
            out += m.str() + "\n";
    }
    return out;
}

class ReportScreensLayoutTest : public LayoutTest {
protected:
    // Fits, and shows a title; so does every window it opens.
    void ExpectFitsTitled(const std::string& screen, const std::function<void()>& open,
                          const std::string& script = "key Esc\nkey Esc\n")
    {
        ExpectFits(screen, open, script);
        EXPECT_NE(TitleOf(Transcript(), screen), "") << screen << " has no title\n" << Transcript();
        EXPECT_EQ(MisplacedWindows(Transcript()), "") << Transcript();
    }
};

struct Case {
    const char* screen;
    std::function<void()> open;
    const char* script;
};

TEST_F(ReportScreensLayoutTest, ReportScreensFitTheirWindowsWithALabelOnEachInputField)
{
    const Case cases[] = {
        {"RSReportLayout",
         [] {
             TagRepInfo r{};
             r.keepStatus = 1;
             ReportOpen(&r, "Stock list");
         },
         "key Esc\n"},
        {"RSReportFonts",
         [] {
             TagRepInfo r{};
             r.keepStatus = 1;
             r.dialogValue1 = 1;
             ReportOpen(&r, "Stock list");
         },
         "key F8\nkey Esc\nkey Esc\n"},
        {"RSTestPrinter",
         [] {
             TagRepInfo r{};
             TestPrinter(&r);
         },
         "key Esc\n"},
        {"RSDosReportDispScreen",
         [] {
             auto state = std::make_unique<TextReportState>();
             std::memset(state.get(), 0, sizeof *state);
             state->Quiet = 1;
             TextReportOpen(state.get());
         },
         "key Esc\n"},
        {"RSDosReportRedirect",
         [] {
             auto state = std::make_unique<TextReportState>();
             std::memset(state.get(), 0, sizeof *state);
             state->Quiet = 1;
             state->PresetDestination = TEXT_REPORT_TO_SCREEN;
             state->Width = 20;
             if (TextReportOpen(state.get()) == 1) {
                 TextReportWriteText(state.get(), "line 1", 0, 1);
                 TextReportClose(state.get());
             }
         },
         "key F7\nkey Esc\nkey Esc\n"},
        {"RSEditFormatNames", [] { EditFormSetup(); }, "key F9\nkey Esc\nkey Esc\n"},
        {"RSFormatFileCopy", [] { EditFormSetup(); },
         "key F9\nkey Shift+F3\nkey Esc\nkey Esc\nkey Esc\n"},
        {"RSEditVarsFile", [] { RSEditVarsFile(); }, "key Esc\n"},
        {"RSVARDESCRIPTION", [] { RSEditVarsFile(); },
         "key F9\nkey F5\nkey F9\nkey Esc\nkey Esc\nkey Esc\n"},
        {"RSEditorFind", [] { EditFormSetup(); },
         "key F3\nanswer 1\nkey Alt+F\nkey Esc\nkey Esc\nkey Esc\n"},
        {"RSEditorReplace", [] { EditFormSetup(); },
         "key F3\nanswer 1\nkey Alt+R\nkey Esc\nkey Esc\nkey Esc\n"},
    };
    for (const Case& c : cases)
        ExpectFitsTitled(c.screen, c.open, c.script);
}

// The label layout screen with and without the font columns.
TEST_F(ReportScreensLayoutTest, LabelLayoutFitsWithAndWithoutItsFontColumns)
{
    bwps::Table general;
    ASSERT_TRUE(general.Open(bwps::FileNo::General).Ok());
    for (int font : {0, 1}) {
        TagLabelDefaults record{};
        ReadLabelDefaults(general.Handle(), &record);
        ExpectFitsTitled("RSEditLabelLayout",
                         [&] { EditLabelLayout(general.Handle(), 2, &record, font); });
    }
}

// The windows that hold no form (the note editors, the calculator, the
// about box, the help), each opened as its caller opens it: inside the
// rows above the prompt and the key bar, titled; F1 on the editors and the
// calculator opens their help topic.
TEST_F(ReportScreensLayoutTest, WindowsWithoutAFormStandAboveTheKeyBarWithATitle)
{
    struct Window {
        const char* name;
        std::function<void()> open;
        const char* script;
        const char* shown;
    };
    const Window windows[] = {
        {"RSNoteEditor", [] { EditFormSetup(); },
         "key F3\nanswer 1\nkey F1\nkey Esc\nkey Esc\nkey Esc\n", "list open \"Format Editor\""},
        {"RSNoteEditor", [] { EditFormSetup(); },
         "key F9\nkey F3\nkey F1\nkey Esc\nkey Esc\nkey Esc\nkey Esc\n",
         "list open \"Format Editor\""},
        {"RSRecordNotes",
         [] {
             char name[32] = {};
             EditRecordNotes(name, "C1", bwps::No(bwps::FileNo::Customers));
         },
         "key F1\nkey Esc\nkey Esc\n", "list open \"Notes\""},
        {"RSCALCULATOR", [] { ShowCalculator(); }, "key F1\nkey Esc\nkey Esc\n",
         "list open \"Calculator\""},
        // the variables of a new variable's group (none yet): a list of no
        // category of its own
        {"RSEditVarsFile", [] { RSEditVarsFile(); }, "key F5\nkey Esc\nkey Esc\n",
         "list open \"Form Variables\""},
        {"RSAboutGeneral", [] { Version(); }, "key PgDn\nkey Esc\n", "window name RSAboutVersions"},
        {"RSReportLayout",
         [] {
             TagRepInfo r{};
             r.keepStatus = 1;
             ReportOpen(&r, "Stock list");
         },
         "key F1\nkey F2\nkey Esc\nkey Esc\n", "list open \"Help Index\""},
        {" Preview: Stock list ",
         [] {
             TagRepInfo r{};
             r.keepStatus = 1;
             if (ReportOpen(&r, "Stock list") == 1) {
                 ReportWritePageHeading(&r, 0);
                 ReportClose(&r);
             }
         },
         "field 1 Preview\nkey Enter\nkey F10\nkey Esc\n", "preview page 1 of 1"},
        {"Using Help", [this] { Run(CmdHelpIndex); }, "key F2\nkey Enter\nkey Esc\nkey Esc\n",
         "list open \"Help Index\""},
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(w.name);
        FxTranscriptClear();
        Script(w.script);
        w.open();
        const std::string text = Transcript();
        EXPECT_TRUE(Saw(std::string("window name ") + w.name) ||
                    Saw(std::string("list open \"") + w.name))
            << text;
        EXPECT_TRUE(Saw(w.shown)) << text;
        EXPECT_EQ(MisplacedWindows(text), "") << text;
        EXPECT_FALSE(Saw("There is no help for this screen.")) << text;
        EXPECT_FALSE(Saw("script exhausted")) << text;
    }
}

// F5 on the first field of every command's screen opens its lookup list:
// each list stands above the key bar with a title.
TEST_F(ReportScreensLayoutTest, LookupListsOfTheCommandsStandAboveTheKeyBarWithATitle)
{
    std::string all;
    int number = 0;
    for (int i = 0; BWPS1CommandInfo(i, &number, nullptr, nullptr); ++i) {
        if (number == CmdLogin || number == CmdOpenCompany || number == CmdConfirmExit)
            continue;
        FxTranscriptClear();
        Script("key F5\nkey Esc\nkey Esc\nkey Esc\n");
        Run(number);
        if (const std::string bad = MisplacedWindows(Transcript()); !bad.empty())
            all += "command " + std::to_string(number) + ": " + bad;
    }
    EXPECT_EQ(all, "");
}

}  // namespace
}  // namespace companytest
