// The frame around the screens: the key bar laid out from the key-menu
// table, the F2 options list, F1 and Shift+F1 help windows, window titles
// from the screen resources.
#include "fx.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

class Frame : public ::testing::Test {
protected:
    void SetUp() override
    {
        FxReset();
        FxUseScriptDriver();
    }
    void TearDown() override { FxReset(); }
};

struct Row {
    int key;
    const char* keyText;
    const char* caption;
    int parent;
};

void fillMenu(FxForm& form, const std::vector<Row>& rows)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        FxKeyMenuItem& m = form.keys.menu[i];
        m.key = rows[i].key;
        m.keyCopy = rows[i].key;
        m.parent = rows[i].parent;
        std::strncpy(m.keyText, rows[i].keyText, sizeof m.keyText - 1);
        std::strncpy(m.caption, rows[i].caption, sizeof m.caption - 1);
    }
}

const std::vector<Row> kShort = {
    {FX_KEY_F1, "F1", "Help", 0}, {FX_KEY_F10, "F10", "Save", 0}, {27, "ESC", "Cancel", 0}};
// the customer editor's keys: too many for their captions on one row
const std::vector<Row> kNine = {
    {FX_KEY_F1, "F1", "Help", 0},   {0x3C00, "F2", "Options", 0}, {FX_KEY_F10, "F10", "OK", 0},
    {27, "ESC", "Close", 0},        {0x3F00, "F5", "LookUp", 0},  {0x4000, "F6", "Delete", 0},
    {0x4200, "F8", "Edit Code", 0}, {0x3D00, "F3", "Notes", 0},   {0x4300, "F9", "Dial", 0}};
// the form-variables editor's keys (Next Group under F2)
const std::vector<Row> kVariables = {{FX_KEY_F1, "F1", "Help", 0},
                                     {0x3C00, "F2", "Options", 0},
                                     {FX_KEY_F10, "F10", "Save", 0},
                                     {27, "ESC", "Close", 0},
                                     {0x3F00, "F5", "LookUp", 0},
                                     {0x4000, "F6", "Delete", 0},
                                     {0x4100, "F7", "Next Group", 0x3C00},
                                     {0x4200, "F8", "Previous", 0},
                                     {0x4300, "F9", "Next", 0}};
const std::vector<Row> kLong = {
    {FX_KEY_F1, "F1", "Help", 0},
    {0x3C00, "F2", "Options", 0},
    {0x3D00, "F3", "Look Up Customer", 0},
    {0x3E00, "F4", "Look Up Product", 0},
    {0x3F00, "F5", "Change Sort Order", 0},
    {0x4000, "F6", "Delete Record", 0},
    {0x4100, "F7", "Notes", 0},
    {0x5B00,
     "\x18"
     "F8",
     "Set Default", 0},
    {0x4300, "F9", "Print Report", 0},
    {FX_KEY_F10, "F10", "Save Record", 0},
    {0x1E00, "AltA", "Audit Trail", 0x3C00},
    {27, "ESC", "Leave Without Saving", 0},
};

// a caption whose words a hard space (0xFF) keeps together
const std::vector<Row> kHardSpace = {
    {FX_KEY_F1, "F1", "Help", 0}, {FX_KEY_F10, "F10", "Print\xFFTest", 0}, {27, "ESC", "Close", 0}};

TEST_F(Frame, KeyBarFitsItsWidth)
{
    struct Case {
        const std::vector<Row>* rows;
        int width;
        int offKey;  // a key switched off, or 0
        int expectRows;
        const char* expect;  // whole text, or null: only the widths are checked
    } cases[] = {
        {&kShort, 80, 0, 1, "F1 Help  F10 Save  ESC Cancel"},
        {&kShort, 80, FX_KEY_F10, 1, "F1 Help  (F10 Save)  ESC Cancel"},
        {&kShort, 20, 0, 2, "F1 Help  F10 Save\nESC Cancel"},
        // a key switched off goes before the captions do
        {&kShort, 12, FX_KEY_F10, 2, "F1 Help\nESC Cancel"},
        {&kNine, 80, 0, 2, nullptr},
        // the caption of Esc, which every window has, goes before a
        // screen's own captions are cut; F1 and F2 keep theirs
        {&kVariables, 40, 0, 2,
         "F1 Help  F2 Options  F10 Save  ESC\nF5 LookUp  F6 Delete  F8 Previo  F9 Next"},
        // and lose them only when nothing else is left to cut
        {&kVariables, 37, 0, 2, "F1  F2  F10 Save  ESC  F5 LookUp\nF6 Delete  F8 Previo  F9 Next"},
        {&kLong, 80, 0, 2, nullptr},
        {&kLong, 60, 0, 2, nullptr},
        {&kLong, 40, 0, 2, nullptr},
        {&kLong, 12, 0, 2, nullptr},
        // the hard space shows as a blank
        {&kHardSpace, 80, 0, 1, "F1 Help  F10 Print Test  ESC Close"},
    };
    for (const Case& c : cases) {
        FxContext fx{};
        FxForm form{};
        ScreenField table[2] = {};
        table[0] = {1, 1, 1, "%-5s", nullptr, 0, 0, nullptr, nullptr, 0, {}, nullptr};
        FxAppBegin(&fx);
        ASSERT_NE(0, FxFormLoad(&form, table, 1));
        fillMenu(form, *c.rows);
        if (c.offKey)
            FxSetKeyState(&form, c.offKey, 0);
        char out[512];
        EXPECT_EQ(c.expectRows, FxKeyBarText(&form, c.width, out, sizeof out)) << c.width;
        std::string text = out;
        if (c.expect) {
            EXPECT_EQ(c.expect, text);
        }
        size_t start = 0;
        for (size_t nl; start <= text.size(); start = nl + 1) {
            nl = text.find('\n', start);
            if (nl == std::string::npos)
                nl = text.size();
            EXPECT_LE(nl - start, static_cast<size_t>(c.width)) << text;
        }
        EXPECT_EQ(std::string::npos, text.find("Audit")) << "rows under F2 stay off the bar";
        if (c.rows == &kLong && c.width >= 60) {
            EXPECT_NE(std::string::npos, text.find("Shift+F8")) << text;
            EXPECT_NE(std::string::npos, text.find("F10 Save")) << text;
        }
        FxAppEnd(&fx);
    }
}

struct Screen1 {
    FxContext fx;
    FxWindow window;
    FxForm form;
    ScreenField table[2];
    int audit = 0;
};

std::string runScreen(const char* script, const std::vector<Row>& menu)
{
    Screen1 s{};
    s.table[0] = {1, 1, 2, "%-8s", nullptr, 7, 0, nullptr, nullptr, 0, {}, nullptr};
    EXPECT_EQ(0, FxScriptLoad(script));
    FxAppBegin(&s.fx);
    FxFormLoad(&s.form, s.table, 1);
    fillMenu(s.form, menu);
    FxWindowCreate(&s.window, 2, 2, 10, 60, 1, 1, ' ', nullptr);
    FxWindowSetName(&s.window, "RSFileCreate");
    FxSetKeyHandler(&s.form, 0x1E00, [](void* c) -> int {
        ++static_cast<Screen1*>(c)->audit;
        return FX_STAY;
    });
    FxWindowAttachForm(&s.window, &s.form, 0);
    FxAppRun(&s.fx, 0);
    FxWindowClose(&s.window, 1);
    FxAppEnd(&s.fx);
    return FxTranscript();
}

// A screen whose F5 looks up on fields 2 and 4 and whose F8 edits the code
// of field 3; F10 acts everywhere, F6 is listed but not bound and F9 is
// bound to no action. Each field's entry notes the bar.
struct PerField {
    FxContext fx;
    FxWindow window;
    FxForm form;
    ScreenField table[5];
    std::vector<std::string> bars;  // the bar as each field is entered
    std::vector<int> pressed;       // the field of each handled F5 or F8
};

int perFieldF5Acts(void*, FxForm*, int field)
{
    return field == 2 || field == 4;
}

int perFieldF8Acts(void*, FxForm*, int field)
{
    return field == 3;
}

std::string runPerField(const char* script, std::vector<std::string>& bars,
                        std::vector<int>& pressed, int offKey)
{
    PerField s{};
    for (int i = 0; i < 4; ++i)
        s.table[i] = {static_cast<uint8_t>(i + 1),
                      static_cast<uint8_t>(i + 1),
                      10,
                      "%-8s",
                      nullptr,
                      0,
                      0,
                      nullptr,
                      [](void* c) -> int {
                          PerField& p = *static_cast<PerField*>(c);
                          char bar[512];
                          FxKeyBarText(&p.form, 80, bar, sizeof bar);
                          p.bars.push_back(bar);
                          return FX_GO_ON;
                      },
                      0,
                      {},
                      nullptr};
    EXPECT_EQ(0, FxScriptLoad(script));
    FxAppBegin(&s.fx);
    FxFormLoad(&s.form, s.table, 1);
    fillMenu(s.form, {{FX_KEY_F1, "F1", "Help", 0},
                      {0x3F00, "F5", "LookUp", 0},
                      {0x4000, "F6", "Delete", 0},
                      {0x4200, "F8", "Edit", 0},
                      {0x4300, "F9", "List", 0},
                      {FX_KEY_F10, "F10", "Save", 0},
                      {27, "ESC", "Close", 0}});
    FxWindowCreate(&s.window, 2, 2, 10, 60, 1, 1, ' ', nullptr);
    FxWindowSetName(&s.window, "RSPerField");
    auto press = [](void* c) -> int {
        PerField& p = *static_cast<PerField*>(c);
        p.pressed.push_back(p.form.currentField);
        return FX_STAY;
    };
    FxSetKeyHandler(&s.form, 0x3F00, press);
    FxSetKeyHandler(&s.form, 0x4200, press);
    FxSetKeyHandler(&s.form, 0x4300, nullptr);
    FxSetKeyHandler(&s.form, FX_KEY_F10, [](void*) -> int { return FX_STAY; });
    FxSetKeyFields(&s.form, 0x3F00, perFieldF5Acts);
    FxSetKeyFields(&s.form, 0x4200, perFieldF8Acts);
    if (offKey)
        FxSetKeyState(&s.form, offKey, 0);
    FxWindowAttachForm(&s.window, &s.form, 0);
    FxAppRun(&s.fx, 0);
    FxWindowClose(&s.window, 1);
    FxAppEnd(&s.fx);
    bars = s.bars;
    pressed = s.pressed;
    return FxTranscript();
}

// The bar follows the cursor: a key shows switched off on the fields where
// it does nothing and on again where it acts, and pressing it there does
// nothing; a key the screen switched off stays off on its own fields too,
// and a key that does nothing on any field (listed but not bound, or bound
// to no action) shows off on all of them.
// A script names a key as the key bar shows it; each name reaches the
// handler bound to the PC scan code the screens' key codes stand for.
TEST_F(Frame, ScriptKeyNamesReachTheirScanCodes)
{
    struct Case {
        const char* name;
        int code;
    };
    const Case cases[] = {
        {"F3", 0x3D00},        {"F9", 0x4300},    {"Shift+F3", 0x5600}, {"Shift+F9", 0x5C00},
        {"Alt+A", 0x1E00},     {"Alt+M", 0x3200}, {"Alt+Q", 0x1000},    {"Alt+Z", 0x2C00},
        {"Alt+1", 0x7800},     {"Alt+9", 0x8000}, {"Alt+0", 0x8100},    {"ShiftTab", 0x0F00},
        {"Ctrl+Home", 0x7700},
    };
    for (const Case& c : cases) {
        Screen1 s{};
        s.table[0] = {1, 1, 2, "%-8s", nullptr, 7, 0, nullptr, nullptr, 0, {}, nullptr};
        const std::string script = std::string("key ") + c.name + "\nkey Esc\n";
        ASSERT_EQ(0, FxScriptLoad(script.c_str())) << c.name;
        FxAppBegin(&s.fx);
        FxFormLoad(&s.form, s.table, 1);
        FxWindowCreate(&s.window, 2, 2, 10, 60, 1, 1, ' ', nullptr);
        FxSetKeyHandler(&s.form, c.code, [](void* context) -> int {
            ++static_cast<Screen1*>(context)->audit;
            return FX_STAY;
        });
        FxWindowAttachForm(&s.window, &s.form, 0);
        FxAppRun(&s.fx, 0);
        FxWindowClose(&s.window, 1);
        FxAppEnd(&s.fx);
        EXPECT_EQ(s.audit, 1) << c.name << "\n" << FxTranscript();
    }
}

TEST_F(Frame, KeyBarSwitchesKeysByTheFieldThatHasTheCursor)
{
    const char* walk =
        "key F5\nkey F8\nkey Tab\nkey F5\nkey F8\nkey Tab\nkey F5\nkey F8\nkey Tab\n"
        "key F5\nkey F8\nkey ShiftTab\nkey ShiftTab\nkey F5\nkey F6\nkey F9\nkey Esc\n";
    const std::string f5 =
        "F1 Help  F5 LookUp  (F6 Delete)  (F8 Edit)  (F9 List)  F10 Save  ESC Close";
    const std::string f8 =
        "F1 Help  (F5 LookUp)  (F6 Delete)  F8 Edit  (F9 List)  F10 Save  ESC Close";
    const std::string none =
        "F1 Help  (F5 LookUp)  (F6 Delete)  (F8 Edit)  (F9 List)  F10 Save  ESC Close";
    struct Case {
        int offKey;
        std::vector<std::string> bars;  // fields 1, 2, 3, 4, 3, 2
        std::vector<int> pressed;
        std::vector<std::string> lines;  // in the transcript, in this order
    } cases[] = {
        {0,
         {none, f5, f8, f5, f8, f5},
         {2, 3, 4, 2},
         {"field 1 enter", "key F5 -> off here", "key F8 -> off here", "field 2 enter",
          "key F5 -> stay", "key F8 -> off here", "field 3 enter", "key F5 -> off here",
          "key F8 -> stay", "field 4 enter", "key F5 -> stay", "key F8 -> off here",
          "field 2 enter", "key F5 -> stay", "key F6 -> no action", "key F9 -> no action"}},
        {0x3F00,
         {none, none, f8, none, f8, none},
         {3},
         {"field 2 enter", "key F5 -> off\n", "field 3 enter", "key F8 -> stay"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offKey);
        FxReset();
        FxUseScriptDriver();
        std::vector<std::string> bars;
        std::vector<int> pressed;
        const std::string t = runPerField(walk, bars, pressed, c.offKey);
        EXPECT_EQ(c.bars, bars) << t;
        EXPECT_EQ(c.pressed, pressed) << t;
        size_t at = 0;
        for (const std::string& line : c.lines) {
            const size_t found = t.find(line, at);
            EXPECT_NE(std::string::npos, found) << line << "\n" << t;
            if (found != std::string::npos)
                at = found + line.size();
        }
    }
}

TEST_F(Frame, TitlesFromTheScreenResources)
{
    char data[64] = "RSFileCreate";
    std::strcpy(data + 32, "Create a Company");
    FxResourceAdd(FX_RES_SCREEN, 1, FX_SCREEN_TITLE_LINE, data, 32 + 17);
    std::string t = runScreen("key Esc\n", kShort);
    EXPECT_NE(std::string::npos, t.find("window name RSFileCreate \"Create a Company\"\n")) << t;
}

TEST_F(Frame, F2ListsTheOptionsAndRunsThePickedKey)
{
    std::string t = runScreen("key F2\npick 1\nkey Esc\n", kLong);
    EXPECT_NE(std::string::npos,
              t.find("popup [Audit Trail] at -1,-1 -> Audit Trail\nkey Alt+A -> stay"))
        << t;
}

TEST_F(Frame, F1ShowsTheScreensHelpAndEscClosesIt)
{
    char tmpl[] = "/tmp/fxhelpXXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::ofstream(dir + "/HELP.HLP")
        << "General help\n@RSFileCreate\nType the folder of the new company.\n"
           "F10 creates it.\n@7\nThe folder of the company.\n@RSOther\nOther.\n";
    FxSetHelpFolder(dir.c_str());
    FxSetHelpFile("HELP.HLP");
    std::string t = runScreen("key F1\nkey Esc\nkey Shift+F1\nkey Esc\nkey Esc\n", kShort);
    EXPECT_NE(std::string::npos,
              t.find("help open \"Help\"\nhelp line \"Type the folder of the new company.\"\n"
                     "help line \"F10 creates it.\"\nhelp close\n"))
        << t;
    EXPECT_NE(
        std::string::npos,
        t.find("help open \"Field help\"\nhelp line \"The folder of the company.\"\nhelp close\n"));
    EXPECT_NE(std::string::npos,
              t.find("run end RSFileCreate Esc"));  // the third Esc leaves the screen
    // a screen without a topic gets the general help; no file: a plain line
    FxReset();
    FxUseScriptDriver();
    FxSetHelpFolder(dir.c_str());
    FxSetHelpFile("HELP.HLP");
    std::ofstream(dir + "/HELP.HLP") << "General help\n";
    t = runScreen("key F1\nkey Esc\nkey Esc\n", kShort);
    EXPECT_NE(std::string::npos,
              t.find("help open \"Help\" (general)\nhelp line \"General help\"\nhelp close\n"))
        << t;
    std::remove((dir + "/HELP.HLP").c_str());
    rmdir(dir.c_str());
}

struct Folders {
    FxContext fx;
    FxWindow window;
    FxForm form;
    ScreenField table[2];
    char buffer[260];
};

std::string browse(const std::string& start, const char* script, std::string& buffer)
{
    Folders s{};
    s.table[0] = {1, 1, 2, "%-143sP", nullptr, 0, 0, nullptr, nullptr, 0, {}, nullptr};
    EXPECT_EQ(0, FxScriptLoad(script));
    FxAppBegin(&s.fx);
    FxFormLoad(&s.form, s.table, 1);
    FxWindowCreate(&s.window, 2, 2, 10, 60, 1, 1, ' ', nullptr);
    EXPECT_EQ(0, FxAttachFolderBrowse(&s.form, 1, "Company folder", s.buffer));
    EXPECT_EQ(-1, FxAttachFolderBrowse(&s.form, 7, "none", nullptr));
    FxWindowAttachForm(&s.window, &s.form, 0);
    FxFieldSet(&s.form, 1, start.c_str());
    s.form.newRecord = nullptr;
    FxAppRun(&s.fx, 0);
    std::string text = FxFieldGet(&s.form, 1);
    buffer = s.buffer;
    FxWindowClose(&s.window, 1);
    FxAppEnd(&s.fx);
    return text;
}

TEST_F(Frame, FolderBrowserGoesInAndUpAndPicks)
{
    char tmpl[] = "/tmp/fxbrowseXXXXXX";
    std::string dir = mkdtemp(tmpl);
    for (const char* sub : {"/alpha", "/beta", "/beta/gamma", "/.hidden"})
        mkdir((dir + sub).c_str(), 0755);
    std::ofstream(dir + "/beta/file.txt") << "x";  // files are not listed
    struct Case {
        const char* script;
        std::string field;
    } cases[] = {
        {"key F5\npick 3\npick 2\nkey F10\nkey Esc\n", dir + "/beta/gamma/"},  // in, in, pick
        {"key F5\nkey Down\nkey Down\nkey Enter\nkey Backspace\nkey F10\nkey Esc\n", dir + "/"},
        {"key F5\npick 1\nkey F10\nkey Esc\n", dir.substr(0, dir.rfind('/') + 1)},  // ".." goes up
        {"key F5\nkey Esc\nkey Esc\n", dir},  // left: the field keeps its text
    };
    for (const Case& c : cases) {
        FxReset();
        FxUseScriptDriver();
        std::string buffer;
        // the field starts empty each run (the form starts empty): the browser
        // starts from the working folder then, so give the start by typing
        std::string script = std::string("type ") + dir + "\n" + c.script;
        EXPECT_EQ(c.field, browse(dir, script.c_str(), buffer)) << c.script << FxTranscript();
        if (c.field != dir) {
            EXPECT_EQ(c.field, buffer);
        }
    }
    const std::string t = FxTranscript();
    EXPECT_NE(std::string::npos, t.find("browse left"));
    std::string cmd = "rm -rf '" + dir + "'";
    (void)std::system(cmd.c_str());
}

// A path field gives and takes UTF-8 whatever was done first (filled, then
// given its browser, or the other way round): the name it was given comes
// back once, never converted again, and a name typed with accents comes
// back in UTF-8. A folder browse goes only on a path field.
TEST_F(Frame, APathFieldIsUtf8ByItsType)
{
    const std::string ete = "/tmp/\xC3\x89t\xC3\xA9 \xC3\x9F/";  // "Été ß" in UTF-8
    const std::string lodz =
        "/tmp/\xC5\x81\xC3\xB3"
        "d\xC5\xBA/";  // "Łódź": Ł is no stored character
    struct Case {
        const char* picture;
        bool browseFirst;
        std::string given;
        std::string script;
        std::string got;
        int attached;
    } cases[] = {
        {"%-143sP", false, ete, "", ete, 0},
        {"%-143sP", true, ete, "", ete, 0},
        {"%-143sP", false, lodz, "", lodz, 0},
        // typed: the stored characters the keys give, the name in UTF-8
        {"%-143sP", false, "", "type " + ete + "\n", ete, 0},
        // changed after it was given: what the field now shows
        {"%-143sP", false, lodz, "key End\nkey Backspace\nkey Backspace\n",
         "/tmp/?\xC3\xB3"
         "d",
         0},
        // no path: the bytes as they were given, and no browse
        {"%-143s", false, ete, "", ete, -1},
    };
    for (const Case& c : cases) {
        FxReset();
        FxUseScriptDriver();
        Folders s{};
        s.table[0] = {1, 1, 2, "", nullptr, 0, 0, nullptr, nullptr, 0, {}, nullptr};
        std::strncpy(s.table[0].picture, c.picture, sizeof s.table[0].picture - 1);
        ASSERT_EQ(0, FxScriptLoad((c.script + "key Esc\nkey Esc\n").c_str()));
        FxAppBegin(&s.fx);
        FxFormLoad(&s.form, s.table, 1);
        FxWindowCreate(&s.window, 2, 2, 10, 60, 1, 1, ' ', nullptr);
        int attached = 0;
        if (c.browseFirst)
            attached = FxAttachFolderBrowse(&s.form, 1, "Folder", s.buffer);
        FxFieldSet(&s.form, 1, c.given.c_str());
        if (!c.browseFirst)
            attached = FxAttachFolderBrowse(&s.form, 1, "Folder", s.buffer);
        EXPECT_EQ(c.attached, attached) << c.picture;
        FxWindowAttachForm(&s.window, &s.form, 0);
        FxAppRun(&s.fx, 0);
        std::string got = FxFieldGet(&s.form, 1);
        while (!got.empty() && got.back() == ' ')
            got.pop_back();
        EXPECT_EQ(c.got, got) << c.picture << " " << c.script << FxTranscript();
        // asked twice, the same name
        EXPECT_EQ(std::string(FxFieldGet(&s.form, 1)).substr(0, got.size()), got);
        FxWindowClose(&s.window, 1);
        FxAppEnd(&s.fx);
    }
}

TEST_F(Frame, PrinterChoiceEndsWithFile)
{
    ASSERT_EQ(0, FxScriptLoad("pick 1\nkey Esc\nkey End\n"));
    char out[32];
    EXPECT_EQ(1, FxChoosePrinter("IBM-Default,Office", out, sizeof out));
    EXPECT_STREQ("IBM-Default", out);
    EXPECT_EQ(0, FxChoosePrinter("IBM-Default", out, sizeof out));
    EXPECT_STREQ("", out);
    const std::string t = FxTranscript();
    EXPECT_NE(std::string::npos, t.find(",file] at -1,-1 -> IBM-Default")) << t;
}

// The spooler's queues come from "lpstat -a" found by name on PATH.
TEST_F(Frame, PrinterChoiceListsTheSpoolersQueuesFromPath)
{
    char tmpl[] = "/tmp/fxlpstatXXXXXX";
    const std::string dir = mkdtemp(tmpl);
    {
        std::ofstream script(dir + "/lpstat");
        script << "#!/bin/sh\necho 'Spooled accepting requests since Mon 01 Jan 2024'\n";
    }
    ASSERT_EQ(0, chmod((dir + "/lpstat").c_str(), 0755));
    const char* was = std::getenv("PATH");
    const std::string path = was != nullptr ? was : "";
    setenv("PATH", (dir + ":" + path).c_str(), 1);
    ASSERT_EQ(0, FxScriptLoad("key Esc\n"));
    char out[32];
    EXPECT_EQ(0, FxChoosePrinter("Office", out, sizeof out));
    setenv("PATH", path.c_str(), 1);
    const std::string t = FxTranscript();
    EXPECT_NE(std::string::npos, t.find("Office,Spooled,file]")) << t;
    (void)std::system(("rm -rf '" + dir + "'").c_str());
}

TEST_F(Frame, DeviceOutputNeedsAFolder)
{
    const uint16_t codes[] = {27, 112};
    EXPECT_EQ(
        -1, FxDeviceSend(0, 2, codes));  // neither a device nor a data folder: nothing written here
    EXPECT_NE(std::string::npos,
              std::string(FxTranscript()).find("device LPT1 refused: no device folder is set"));
    EXPECT_NE(0, access("LPT1.out", F_OK));
    char tmpl[] = "/tmp/fxdevXXXXXX";
    std::string dir = mkdtemp(tmpl);
    FxSetDataFolder(dir.c_str());
    EXPECT_EQ(0, FxDeviceSend(0, 2, codes));  // the data folder serves until the station sets one
    EXPECT_EQ(0, access((dir + "/LPT1.out").c_str(), F_OK));
    std::string cmd = "rm -rf '" + dir + "'";
    (void)std::system(cmd.c_str());
}

}  // namespace
