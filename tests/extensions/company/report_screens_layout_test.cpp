// The report screens that open from inside other screens, each opened as its
// caller opens it: each starts under its name with a title, and none has a
// layout problem.
#include "tests/extensions/company/layout_fixture.h"

#include <cstring>
#include <memory>
#include <string>

#include "bwps/custom_forms.h"
#include "bwps/files.h"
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

class ReportScreensLayoutTest : public LayoutTest {
protected:
    // Fits, and shows a title.
    void ExpectFitsTitled(const std::string& screen, const std::function<void()>& open,
                          const std::string& script = "key Esc\nkey Esc\n")
    {
        ExpectFits(screen, open, script);
        EXPECT_NE(TitleOf(Transcript(), screen), "") << screen << " has no title\n" << Transcript();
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

}  // namespace
}  // namespace companytest
