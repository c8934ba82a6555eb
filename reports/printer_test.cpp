// The printer test screen "RSTestPrinter": before a form prints, pages of
// one letter across the whole line show how the paper sits in the printer.
// F10 prints them (a page, then the question whether to print the next
// letter), F7 skips the test, F3 opens the form setup; leaving the screen
// with Esc, or cancelling the question, abandons the form's print.
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <bwps/message_names.h>
#include "bwps/custom_forms.h"
#include "bwps/messages.h"
#include "bwps/report_services.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "fx.h"

namespace {

constexpr int kAnswerDone = 1;
constexpr int kAnswerCancel = 3;
constexpr int kChoicePrint = 1;
constexpr int kChoiceSkip = 2;
constexpr int kKeyMenu = 375;
constexpr int kLineNormal = 80;
constexpr int kLineWide = 136;
constexpr int kF3 = FX_KEY_F3;
constexpr int kF4 = FX_KEY_F4;
constexpr int kF5 = FX_KEY_F5;
constexpr int kF6 = FX_KEY_F6;
constexpr int kF7 = FX_KEY_F7;
constexpr int kF8 = FX_KEY_F8;
constexpr int kF9 = FX_KEY_F9;
constexpr int kShiftF2 = FX_KEY_SHIFT_F2;

struct TestScreen {
    FxContext fx;
    FxForm form;
    FxWindow window;
    const TagRepInfo* report = nullptr;
    bool cancelled = false;  // the question was answered Cancel
    uint8_t colours[COLOR_SET_SIZE];
};

TestScreen& Screen(void* context)
{
    return *static_cast<TestScreen*>(context);
}

// Asks the next-letter question in colour set 5; the button chosen (1 when
// the question could not be shown).
int AskNextLetter()
{
    uint8_t colours[COLOR_SET_SIZE] = {};
    SetColorSet(colours, 5);
    int choice = kAnswerDone;
    return AskMessage(bwps::msg::kAskNextLetter, 1, &choice, nullptr, colours, -1, -1, 0, 0, 0) == 0
               ? choice
               : kAnswerDone;
}

// Prints pages of "A", then "B", ... on the printer of the form's report
// until the question is answered Done or Cancel; false on Cancel.
bool PrintAlignmentPages(const TagRepInfo* form)
{
    auto report = std::make_unique<TagRepInfo>();
    std::memset(report.get(), 0, sizeof *report);
    TagRepInfo& r = *report;
    r.destination = REPORT_TO_PRINTER;
    r.silent = 1;
    r.keepStatus = 1;
    if (form != nullptr) {
        r.wide = form->wide;
        std::memcpy(r.engineSetup, form->engineSetup, sizeof r.engineSetup);
    }
    if (ReportOpen(&r, "Alignment Test") == 0)
        return true;
    char letter = 'A';
    int answer = kAnswerDone;
    for (;;) {
        std::string line(r.wide == 1 ? kLineWide : kLineNormal, letter);
        line += '\r';
        TagRepColumn columns[2] = {};
        columns[0].type = REPORT_TYPE_TEXT;
        std::snprintf(columns[0].format, sizeof columns[0].format, "%%s");
        columns[0].column = 0;
        columns[0].width = static_cast<int16_t>(line.size());
        columns[0].value = line.c_str();
        ReportWriteColumnRow(&r, columns, 1);
        ReportEndPage(&r);
        answer = AskNextLetter();
        if (answer == kAnswerDone || answer == kAnswerCancel)
            break;
        letter = letter == 'Z' ? 'A' : static_cast<char>(letter + 1);
    }
    ReportClose(&r);
    return answer != kAnswerCancel;
}

// F10 and an accepted form: the test, unless Skip was chosen on the form
// (F10 prints it whatever the choice). A cancelled test ends the screen as
// Esc does.
int RunTest(TestScreen& s, bool always)
{
    if (always || FxChoiceGet(&s.form, 1) != kChoiceSkip)
        s.cancelled = !PrintAlignmentPages(s.report);
    return FX_LEAVE;
}

int OnPrintTest(void* context)
{
    return RunTest(Screen(context), true);
}

int OnChoiceAccepted(void* context)
{
    return RunTest(Screen(context), false);
}

int OnSkip(void* context)
{
    FxChoiceSet(&Screen(context).form, 1, kChoiceSkip);
    return FX_LEAVE;
}

int OnFormSetup(void*)
{
    EditFormSetup();
    return FX_STAY;
}

}  // namespace

extern "C" {

BWPS_EXPORT int TestPrinter(TagRepInfo* report)
{
    static constexpr std::array<ScreenField, 2> kFields{{
        bwps::Field(1, 3, 26, "%-16sm")
            .Choices("\001Print the test,Skip the test")
            .Exit(OnChoiceAccepted),
        {},
    }};
    std::array<ScreenField, kFields.size()> fields = kFields;
    auto screen = std::make_unique<TestScreen>();
    TestScreen& s = *screen;
    s.report = report;
    FxAppBegin(&s.fx);
    if (FxFormLoad(&s.form, fields.data(), 0) == 0) {
        FxAppEnd(&s.fx);
        return 0;
    }
    int key = FX_KEY_ESC;
    // 14 rows by 66 columns, its last row the last above the key bar.
    if (FxWindowCreate(&s.window, 8, 12, 8 + 14 - 1, 12 + 66 - 1, 1, 1, ' ', nullptr) == 0) {
        FxWindowSetName(&s.window, "RSTestPrinter");
        SetColorSet(s.colours, 2);
        SetupStandardScreen(&s.form, 0, kKeyMenu);
        FxSetKeyHandler(&s.form, FX_KEY_F10, OnPrintTest);
        FxSetKeyCaption(&s.form, FX_KEY_F10, "Print\xffTest");
        FxSetKeyHandler(&s.form, kF7, OnSkip);
        FxSetKeyHandler(&s.form, kF3, OnFormSetup);
        for (int off : {kShiftF2, kF4, kF5, kF6, kF8, kF9})
            FxSetKeyHandler(&s.form, off, nullptr);
        FxWindowAttachForm(&s.window, &s.form, 0);
        FxWindowText(&s.window, 1, 2, 0, "Before the form prints, test pages show how the paper",
                     0);
        FxWindowText(&s.window, 2, 2, 0, "sits in the printer.", 0);
        FxWindowText(&s.window, 3, 2, 0, "Alignment test:", 0);
        FxWindowText(&s.window, 5, 2, 0, "F10 prints a page of one letter; after each page you", 0);
        FxWindowText(&s.window, 6, 2, 0, "choose Done, Next Letter or Cancel. Cancel or Esc", 0);
        FxWindowText(&s.window, 7, 2, 0, "abandons the form; F7 prints it without the test.", 0);
        FxChoiceSet(&s.form, 1, kChoicePrint);
        FxFormRedraw(&s.fx, &s.form);
        key = FxAppRun(&s.fx, 0);
        FxWindowClose(&s.window, 1);
    }
    FxAppEnd(&s.fx);
    return key == FX_KEY_ESC || s.cancelled ? 1 : 0;
}

}  // extern "C"
