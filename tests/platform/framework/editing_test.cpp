// Editing inside a field and input checking by picture, run by the script
// driver: the keys that move and delete, insert and overwrite, what each
// picture takes, the check when the cursor leaves, concealed fields.
#include "fx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// One field under test (field 1) and a plain field after it.
struct OneField {
    FxContext fx{};
    FxWindow window{};
    FxForm form{};
    ScreenField table[3]{};
    std::string prefill;
    bool left = false;
    std::string atExit;
    int lastKey = 0;
};

int onNew(void* c)
{
    OneField* o = static_cast<OneField*>(c);
    if (!o->prefill.empty())
        FxFieldSet(&o->form, 1, o->prefill.c_str());
    return 0;
}

int onExit(void* c)
{
    OneField* o = static_cast<OneField*>(c);
    o->left = true;
    o->atExit = FxFieldGet(&o->form, 1);
    return FX_GO_ON;
}

int onKey(void* c)
{
    OneField* o = static_cast<OneField*>(c);
    o->lastKey = o->fx.key;
    return FX_STAY;
}

// F10 as a save key does: nothing while the field's value is refused.
int onSave(void* c)
{
    OneField* o = static_cast<OneField*>(c);
    if (!FxFieldRefused(&o->form))
        o->lastKey = o->fx.key;
    return FX_STAY;
}

// Runs the one-field screen over the script; the field's text at the end.
std::string runField(OneField& o, const char* picture, const std::string& script,
                     uint16_t flags = 0, const char* choices = nullptr)
{
    std::memset(o.table, 0, sizeof o.table);
    o.table[0].number = 1;
    o.table[0].row = 1;
    o.table[0].column = 2;
    std::strncpy(o.table[0].picture, picture, sizeof o.table[0].picture - 1);
    o.table[0].flags = flags;
    o.table[0].choices = choices;
    o.table[0].exitHandler = onExit;
    o.table[1].number = 2;
    o.table[1].row = 2;
    o.table[1].column = 2;
    std::strcpy(o.table[1].picture, "%-5s");
    EXPECT_EQ(0, FxScriptLoad((script + "\nkey Enter\nkey Esc\n").c_str()));
    FxAppBegin(&o.fx);
    EXPECT_NE(0, FxFormLoad(&o.form, o.table, 1));
    FxWindowCreate(&o.window, 2, 2, 8, 60, 1, 1, ' ', nullptr);
    FxWindowSetName(&o.window, "RSEditTest");
    FxSetKeyHandler(&o.form, FX_KEY_CTRL_HOME, onKey);
    FxSetKeyHandler(&o.form, FX_KEY_F10, onSave);
    o.form.newRecord = onNew;
    FxWindowAttachForm(&o.window, &o.form, 0);
    FxAppRun(&o.fx, 0);
    std::string text = FxFieldGet(&o.form, 1);
    FxWindowClose(&o.window, 1);
    FxAppEnd(&o.fx);
    return text;
}

class Editing : public ::testing::Test {
protected:
    void SetUp() override
    {
        FxReset();
        FxUseScriptDriver();
    }
    void TearDown() override { FxReset(); }
};

struct EditCase {
    const char* picture;
    const char* prefill;
    const char* script;  // events; "key Enter" is added after them
    const char* stored;  // text of field 1 afterwards
    bool accepted;       // the cursor could leave the field
};

TEST_F(Editing, KeysAndPicturesDecideWhatIsStored)
{
    const EditCase cases[] = {
        // editing keys on a text field holding "HELLO"
        {"%-10s", "HELLO", "key X", "X", true},  // first key after entering replaces
        {"%-10s", "HELLO", "key Left\nkey Left\nkey X", "HELXLO", true},  // after a move it inserts
        {"%-10s", "HELLO", "key Home\nkey Del\nkey J", "JELLO", true},
        {"%-10s", "HELLO", "key Ins\nkey Home\nkey J", "JELLO", true},  // overwrite
        {"%-10s", "HELLO", "key Ins\nkey End\nkey S", "HELLOS",
         true},  // overwrite at the end appends
        {"%-10s", "HELLO", "key Backspace", "HELL", true},
        {"%-10s", "HELLO", "key End\nkey Left\nkey Backspace", "HELO", true},
        {"%-10s", "HELLO", "key Home\nkey Right\nkey Right\nkey Del\nkey Del", "HEO", true},
        {"%-10s", "HELLO", "key Home\nkey Left\nkey Backspace", "HELLO",
         true},  // nothing before the start
        {"%-10s", "HELLO", "key End\nkey Del\nkey Right\nkey !", "HELLO!", true},
        {"%-3s", "", "type abcd", "abc", true},               // cut at the field's width
        {"%-5s", "ABCDE", "key Home\nkey Z", "ABCDE", true},  // full: inserting is refused
        {"%-10sC", "", "key a\nkey b", "AB", true},           // code pictures upper-case
        // every letter of the stored code page: e acute, u umlaut, y umlaut
        // (its capital at 0x9F), s caron, oe; a sharp s has no capital
        {"%-10sC", "", "type éco1", "\311CO1", true},
        {"%-10sC", "", "type müÿšœß", "M\334\237\212\214\337", true},
        // whole numbers
        {"%6lu", "", "type -12x", "12", true},
        {"%6lu", "", "type 1234567", "123456", true},
        {"%6lu", "", "type 007", "7", true},
        {"%6lu", "", "key '1'\nkey '2'\nkey Home\nkey '9'", "912", true},
        {"%6ld", "", "type -45", "-45", true},
        {"%6ld", "", "type 4-5", "45", true},  // a sign only in front
        {"%6ld", "", "type -", "-", false},
        // amounts
        {"%10.2f", "", "type 12.5", "12.50", true},
        {"%10.2f", "", "type 12.345", "12.34", true},
        {"%10.2f", "", "type -3", "-3.00", true},
        {"%10.2f", "", "type 1.2.3", "1.23", true},
        {"%10.2f", "", "type .", ".", false},
        {"%10.2f", "", "type 123456789", "123456789", false},  // does not fit its 10 places
        {"%8.2fu", "", "type -5", "5.00", true},
        {"%10.2f", "", "", "", true},  // untouched: no check
        // dates
        {"nn/nn/nnnn", "", "type 02/29/2024", "02/29/2024", true},
        {"nn/nn/nnnn", "", "type 02292024", "02/29/2024", true},  // the slashes come by themselves
        {"nn/nn/nnnn", "", "type 02/30/2024", "02/30/2024", false},
        {"nn/nn/nnnn", "", "type 31/02/2024", "31/02/2024", false},
        {"nn/nn/nnnn", "", "type 02/29/2023", "02/29/2023", false},
        {"nn/nn/nn", "", "type 12/31/25", "12/31/25", true},
        {"nn/nn/nn", "", "type 1x2", "12/", false},
        {"nn/nn/nnnn", "", "type 121126", "12/11/2026", true},  // a two-digit year in full
        {"nn/nn/nnnn", "", "type 12/11/26", "12/11/2026", true},
        {"nn/nn/nnnn", "", "type 010599", "01/05/1999", true},
        {"nn/nn/nnnn", "", "type 1/5/2026", "01/05/2026", true},  // one digit and a slash
        {"nn/nn/nn", "", "type 1/5/26", "01/05/26", true},
        {"nn/nn/nnnn", "", "type 13/01/26", "13/01/2026",
         false},                                           // no 13th month: refused, not changed
        {"nn/nn/nnnn", "", "type 1211", "12/11/", false},  // no year
        {"nn/nn/nnnn", "", "type 1\nkey Backspace", "", true},  // emptied again: no date
        {"nn/nn/nnnn", "",
         "type 02/29/2024\nkey Left\nkey Left\nkey Left\nkey Left\nkey Left\nkey Backspace",
         "02/2 /2024", false},  // a place is blanked, the columns stay
        // a ZIP code: five characters are a whole one, so are nine
        {"ccccc-cccc", "", "type 62704", "62704", true},
        {"ccccc-cccc", "", "type 62704-", "62704", true},
        {"ccccc-cccc", "", "type 627041234", "62704-1234", true},
        {"ccccc-cccc", "", "type 6270", "6270", false},
        {"ccccc-cccc", "", "type 62704-12", "62704-12", false},
        {"(nnn) nnn-nnnn", "", "type 555123", "(555) 123-", false},  // no optional tail here
    };
    for (const EditCase& c : cases) {
        FxReset();
        FxUseScriptDriver();
        OneField o;
        o.prefill = c.prefill;
        std::string stored = runField(o, c.picture, c.script);
        EXPECT_EQ(c.stored, stored) << c.picture << " / " << c.script;
        EXPECT_EQ(c.accepted, o.left || std::string(c.script).empty())
            << c.picture << " / " << c.script << "\n"
            << FxTranscript();
        if (!c.accepted) {
            EXPECT_NE(std::string::npos, std::string(FxTranscript()).find("field 1 refused"))
                << c.script;
            EXPECT_NE(std::string::npos, std::string(FxTranscript()).find("beep")) << c.script;
        }
    }
}

// A file's name longer than its field shows: a picture with a precision
// takes that many characters (shown scrolled); a name it cannot take whole
// stops the script rather than leave the field naming another file.
TEST_F(Editing, AFileNameIsTakenWholeOrRefusedNeverCut)
{
    const std::string twenty = "/scratch/long/ab.txt";
    const struct {
        const char* picture;
        std::string prefill;
        std::string script;
        std::string stored;
        const char* refusal;  // the refused step, or null
    } cases[] = {
        {"%-8.20sP", "", "type " + twenty, twenty, nullptr},
        {"%-8.20sP", twenty, "key End\nkey Backspace\nkey t", twenty, nullptr},
        {"%-8.20sP", "", "type " + twenty + "x", twenty,
         "field 1 refused: the name is longer than the 20 characters the field takes"},
        {"%-8sP", "", "type " + twenty, twenty.substr(0, 8),
         "field 1 refused: the name is longer than the 8 characters the field takes"},
    };
    for (const auto& c : cases) {
        FxReset();
        FxUseScriptDriver();
        OneField o;
        o.prefill = c.prefill;
        EXPECT_EQ(runField(o, c.picture, c.script), c.stored) << c.script;
        EXPECT_STREQ(FxScriptRefusedStep(), c.refusal != nullptr ? c.refusal : "")
            << c.script << "\n"
            << FxTranscript();
    }
}

// Keys typed on a Yes/No field pick the option they begin; text typed there
// by mistake (a name meant for the next field) is refused with its reason
// and leaves the choice as it was, until Backspace; until then Enter does
// not leave the field either, so the text is never dropped unseen while
// the next field takes what was meant for this one.
TEST_F(Editing, TextTypedOnAChoiceFieldIsRefusedNotTakenAsOptions)
{
    const struct {
        const char* keys;
        const char* stored;
        bool refused;
        bool left;  // Enter after the keys left the field
    } cases[] = {
        {"key A\nkey n\nkey n\nkey Space\nkey B\nkey a", "No", true, false},
        {"key y", "Yes", false, true},
        {"key Y\nkey e\nkey s", "Yes", false, true},
        {"key n\nkey y", "Yes", false, true},  // one key after one key picks again
        {"key Space", "Yes", false, true},
        {"key A\nkey Space\nkey Backspace\nkey y", "Yes", true, true},
        {"key y\nkey x\nkey Space", "Yes", true, false},
    };
    for (const auto& c : cases) {
        FxReset();
        FxUseScriptDriver();
        OneField o;
        o.prefill = "No";
        EXPECT_EQ(runField(o, "%-10sm", c.keys, 0, "\x01Yes,No"), c.stored) << c.keys;
        const std::string transcript = FxTranscript();
        EXPECT_EQ(transcript.find("begins no option") != std::string::npos, c.refused)
            << c.keys << "\n"
            << transcript;
        EXPECT_EQ(o.left, c.left) << c.keys << "\n" << transcript;
        if (!c.left) {
            EXPECT_NE(transcript.find("is no option (Yes, No): Backspace"), std::string::npos)
                << transcript;
        }
    }
}

// An option whose words a hard space (0xFF) keeps together shows with a
// blank; the field still gives the option as stored, and a text field shows
// the character the byte stands for (the transcript is UTF-8).
TEST_F(Editing, AHardSpaceInAnOptionShowsAsABlank)
{
    const struct {
        const char* picture;
        const char* choices;
        const char* value;
        const char* shown;
    } cases[] = {
        {"%-20sm",
         "\x01"
         "Drop\xFFIndexes,Recover",
         "Drop\xFFIndexes", "field 1 enter \"Drop Indexes\""},
        {"%-20s", nullptr, "Ha\xFF", "field 1 enter \"Ha\xC3\xBF\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        FxReset();
        FxUseScriptDriver();
        OneField o;
        o.prefill = c.value;
        EXPECT_EQ(runField(o, c.picture, "", 0, c.choices), c.value);
        const std::string t = FxTranscript();
        EXPECT_NE(t.find(c.shown), std::string::npos) << t;
    }
}

// A refusal tells the person in one line of the status line what is wrong
// and what to type instead.
TEST_F(Editing, ARefusalSaysWhyInOneLine)
{
    const std::string ones(88, '1');
    struct Row {
        const char* picture;
        std::string script;  // events; "key Enter" is added after them
        std::string why;
    } rows[] = {
        // while typing
        {"nn/nn/nn", "type 1x", "Type a digit here: the field takes MM/DD/YY."},
        {"nn/nn/nn", "type 12312599", "The field is full: it takes MM/DD/YY."},
        {"(nnn) nnn-nnnn", "type 5a",
         "Type a digit here: the field takes (nnn) nnn-nnnn (n: a digit)."},
        {"aa-nn", "type 1", "Type a letter here: the field takes aa-nn (n: a digit, a: a letter)."},
        {"%-3s", "type abcd", "The field is full: it takes 3 characters at most."},
        {"%6lu", "type -", "This field takes no minus sign."},
        {"%6ld", "type 1.5", "This field takes whole numbers only: no decimal point."},
        {"%10.2f", "type 1.234", "This field takes 2 decimals at most."},
        {"%10.1f", "type 1.23", "This field takes 1 decimal at most."},
        {"%10.2f", "type 12x", "This field takes a number: type digits and a decimal point."},
        {"%6ld", "type 12x", "This field takes a number: type digits only."},
        // when the cursor leaves the field
        {"nn/nn/nn", "type 13/45/26", "13/45/26 is not a date: type MM/DD/YY."},
        {"nn/nn/nnnn", "type 00/10/2026", "00/10/2026 is not a date: type MM/DD/YYYY."},
        {"nn/nn/nnnn", "type 02/30/2024", "02/30/2024 is not a date: February 2024 has 29 days."},
        {"nn/nn/nn", "type 02/29/23", "02/29/23 is not a date: February 2023 has 28 days."},
        {"nn/nn/nnnn", "type 04/31/2026", "04/31/2026 is not a date: April 2026 has 30 days."},
        {"nn/nn/nnnn", "type 1211", "12/11/ is not a whole date: type MM/DD/YYYY."},
        {"nn:nn", "type 9", "9 is not a whole time: type HH:MM."},
        {"(nnn) nnn-nnnn", "type 555", "(555) is not complete: type (nnn) nnn-nnnn (n: a digit)."},
        {"%10.2f", "type .", ". is not a number: type digits and a decimal point."},
        {"%10.2f", "type 123456789",
         "123456789 is too large: this field takes at most 9999999.99."},
        {"%6ld", "type 1234567", "The field is full: it takes 6 characters at most."},
        {"%90.2f", "type " + ones, ones.substr(0, 46) + "... is too large for this field."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.picture) + " / " + row.script);
        FxReset();
        FxUseScriptDriver();
        OneField o;
        runField(o, row.picture, row.script);
        const std::string t = FxTranscript();
        EXPECT_NE(std::string::npos, t.find(": " + row.why + "\n")) << t;
        EXPECT_LE(row.why.size(), 78u);
    }
}

TEST_F(Editing, ARefusedEntryKeepsTheCursorAndCanBeMended)
{
    OneField o;
    std::string stored =
        runField(o, "nn/nn/nnnn",
                 "type 02/30/2024\nkey Enter\nkey Left\nkey Left\nkey Left\nkey Left\nkey "
                 "Left\nkey Left\nkey Left\nkey '2'\nkey '9'\nkey Enter");
    EXPECT_TRUE(o.left);
    EXPECT_EQ("02/29/2024", stored);
    const std::string t = FxTranscript();
    EXPECT_NE(std::string::npos,
              t.find("field 1 refused \"02/30/2024\": 02/30/2024 is not a date: February 2024 has "
                     "29 days."))
        << t;
    // the refusal came before the exit handler: one exit, with the mended date
    EXPECT_EQ(t.find("field 1 exit"), t.rfind("field 1 exit"));
    EXPECT_NE(std::string::npos, t.find("field 1 exit \"02/29/2024\""));
}

TEST_F(Editing, ASaveKeyLearnsOfAValueThePictureRefuses)
{
    struct Case {
        const char* picture;
        const char* script;
        bool reached;  // the save went on
    };
    const Case cases[] = {
        {"nn/nn/nn", "type 13/45/26\nkey F10", false},
        {"nn/nn/nnnn", "type 02/30/2024\nkey F10", false},
        {"nn/nn/nn", "type 12/11/26\nkey F10", true},
        {"nn/nn/nn", "key F10", true},
        {"%-10s", "type 13/45/26\nkey F10", true},
    };
    for (const Case& c : cases) {
        FxReset();
        FxUseScriptDriver();
        OneField o;
        runField(o, c.picture, c.script);
        const std::string t = FxTranscript();
        EXPECT_EQ(c.reached, o.lastKey == FX_KEY_F10) << c.picture << " / " << c.script << "\n"
                                                      << t;
        if (!c.reached) {
            EXPECT_NE(std::string::npos, t.find("field 1 refused")) << c.script;
        }
    }
}

TEST_F(Editing, ConcealedFieldsNeverShowInClear)
{
    for (int how = 0; how < 2; ++how) {
        FxReset();
        FxUseScriptDriver();
        OneField o;
        std::string stored;
        if (how == 0) {
            stored = runField(o, "%-14s", "type secret\nkey Backspace\nkey T", FX_FIELD_CONCEALED);
        } else {
            o.prefill = "secret";
            // concealed by the call, before the run
            std::memset(o.table, 0, sizeof o.table);
            o.table[0] = {1, 1, 2, "%-14s", nullptr, 0, 0, onExit, nullptr, 0, {}, nullptr};
            ASSERT_EQ(0, FxScriptLoad("key End\nkey Backspace\nkey T\nkey Enter\nkey Esc\n"));
            FxAppBegin(&o.fx);
            ASSERT_NE(0, FxFormLoad(&o.form, o.table, 1));
            ASSERT_EQ(0, FxFieldSetConcealed(&o.form, 1, 1));
            FxWindowCreate(&o.window, 2, 2, 8, 60, 1, 1, ' ', nullptr);
            o.form.newRecord = onNew;
            FxWindowAttachForm(&o.window, &o.form, 0);
            FxAppRun(&o.fx, 0);
            stored = FxFieldGet(&o.form, 1);
            FxWindowClose(&o.window, 1);
            FxAppEnd(&o.fx);
        }
        EXPECT_EQ("secreT", stored);
        const std::string t = FxTranscript();
        EXPECT_EQ(std::string::npos, t.find("secre")) << t;
        EXPECT_NE(std::string::npos, t.find("\"******\"")) << t;
    }
}

TEST_F(Editing, CtrlHomeAndCtrlEndReachHandlers)
{
    OneField o;
    runField(o, "%-10s", "key Ctrl+Home\nkey Ctrl+End");
    EXPECT_EQ(FX_KEY_CTRL_HOME, o.lastKey);
    EXPECT_NE(std::string::npos, std::string(FxTranscript()).find("key Ctrl+End -> no action"));
}

TEST_F(Editing, APictureTheFrameworkCannotReadStopsTheFormLoad)
{
    const char* bad[] = {"%", "%-10q", "%5sZ", "--/--", "%300s"};
    for (const char* picture : bad) {
        FxReset();
        FxUseScriptDriver();
        FxContext fx{};
        FxForm form{};
        ScreenField table[3] = {};
        table[0] = {1, 1, 1, "%-5s", nullptr, 0, 0, nullptr, nullptr, 0, {}, nullptr};
        table[1] = {2, 2, 1, "", nullptr, 0, 0, nullptr, nullptr, 0, {}, nullptr};
        std::strncpy(table[1].picture, picture, sizeof table[1].picture - 1);
        FxAppBegin(&fx);
        EXPECT_EQ(0, FxFormLoad(&form, table, 1)) << picture;
        EXPECT_NE(std::string::npos,
                  std::string(FxTranscript()).find("form load refused: field 2 picture"))
            << picture;
        FxAppEnd(&fx);
    }
}

}  // namespace
