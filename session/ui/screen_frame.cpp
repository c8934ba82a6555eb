// The standard screen frame: the key menu at the head of every form and the
// global keys.
#include "bwps/screen_utils.h"
#include "bwps/screens.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fx.h"
#include "session/ui/upper_entries.h"

namespace {

// Rows whose parent is F2 are the entries of the Options key (F2, captioned "Options").
constexpr int kOptions = FX_KEY_F2;

struct Item {
    int key;
    int parent;
    const char* text;
    const char* caption;
    uint8_t f1, f2, f3;
};

// Every screen gets these rows; F10 is the only one whose three flags are all set.
const Item kStandard[] = {
    {FX_KEY_F1, 0, "F1", "Help", 1, 0, 0},
    {FX_KEY_SHIFT_F1, kOptions,
     "\x18"
     "F1",
     "Contents and Index", 1, 0, 0},
    {FX_KEY_SHIFT_F2, kOptions,
     "\x18"
     "F2",
     "Calculator", 1, 0, 0},
    {FX_KEY_F2, 0, "F2", "Options", 1, 0, 0},
    {FX_KEY_F4, kOptions, "F4", "Date", 1, 0, 0},
    {FX_KEY_F10, 0, "F10", "OK", 1, 1, 1},
    {FX_KEY_SHIFT_F10, kOptions,
     "\x18"
     "F10",
     "Version", 1, 0, 0},
    {27, 0, "ESC", "Close", 1, 0, 0},
};

struct OptionItem {
    int bit;
    Item item;
};
// Each optional row is added when its bit is set in the low byte of the options passed to
// SetupStandardScreen.
const OptionItem kOptional[] = {
    {0x01, {FX_KEY_F5, 0, "F5", "LookUp", 1, 0, 0}},
    {0x02, {FX_KEY_F6, 0, "F6", "Delete", 1, 1, 1}},
    {0x04,
     {FX_KEY_SHIFT_F6, kOptions,
      "\x18"
      "F6",
      "Line Delete", 1, 1, 1}},
    {0x08,
     {FX_KEY_SHIFT_F7, kOptions,
      "\x18"
      "F7",
      "Line Insert", 1, 1, 1}},
    {0x10, {FX_KEY_F7, 0, "F7", "Print", 1, 0, 0}},
    {0x20, {FX_KEY_F8, 0, "F8", "Add", 1, 0, 0}},
    {0x40, {FX_KEY_F9, 0, "F9", "Edit", 1, 0, 0}},
    {0x80,
     {FX_KEY_SHIFT_F9, 0,
      "\x18"
      "F9",
      "Switch Sort", 1, 0, 0}},
};

// Indexed by letter - 'A', so '|c' in a key list maps to the entry for C.
const int kAltLetters[26] = {FX_KEY_ALT_A, FX_KEY_ALT_B, FX_KEY_ALT_C, FX_KEY_ALT_D, FX_KEY_ALT_E,
                             FX_KEY_ALT_F, FX_KEY_ALT_G, FX_KEY_ALT_H, FX_KEY_ALT_I, FX_KEY_ALT_J,
                             FX_KEY_ALT_K, FX_KEY_ALT_L, FX_KEY_ALT_M, FX_KEY_ALT_N, FX_KEY_ALT_O,
                             FX_KEY_ALT_P, FX_KEY_ALT_Q, FX_KEY_ALT_R, FX_KEY_ALT_S, FX_KEY_ALT_T,
                             FX_KEY_ALT_U, FX_KEY_ALT_V, FX_KEY_ALT_W, FX_KEY_ALT_X, FX_KEY_ALT_Y,
                             FX_KEY_ALT_Z};

// The first row whose key is 0 is free; null means every row of the menu is taken.
FxKeyMenuItem* Append(FxForm* form)
{
    for (FxKeyMenuItem& row : form->keys.menu)
        if (row.key == 0)
            return &row;
    return nullptr;
}

// The row is zeroed first, so nothing of its former contents remains; the caption fills both the
// short and the long caption, cut to the size of each.
void Fill(FxKeyMenuItem& row, int key, int parent, const char* text, const char* caption,
          uint8_t f1, uint8_t f2, uint8_t f3)
{
    std::memset(&row, 0, sizeof row);
    row.key = key;
    row.parent = parent;
    std::snprintf(row.keyText, sizeof row.keyText, "%s", text);
    std::snprintf(row.caption, sizeof row.caption, "%s", caption);
    std::snprintf(row.longCaption, sizeof row.longCaption, "%s", caption);
    row.attribute = key == FX_KEY_F2 ? 0x20 : 0;
    row.keyCopy = key;
    row.flag1 = f1;
    row.flag2 = f2;
    row.flag3 = f3;
}

// A full menu drops the item without a sign other than the false answer.
bool AddItem(FxForm* form, const Item& item)
{
    FxKeyMenuItem* row = Append(form);
    if (row == nullptr)
        return false;
    Fill(*row, item.key, item.parent, item.text, item.caption, item.f1, item.f2, item.f3);
    return true;
}

// One row of a key-menu text list: fields each ended by a comma.
void AddListRow(FxForm* form, const char* text)
{
    // An empty field ends the row as well, so "F3,,1," keeps only "F3" and its caption comes out
    // empty.
    std::vector<std::string> fields;
    std::string t = text;
    size_t start = 0;
    for (;;) {
        const size_t comma = t.find(',', start);
        if (comma == std::string::npos)
            break;  // text after the last comma is ignored
        std::string field = t.substr(start, comma - start);
        if (field.empty())
            break;
        fields.push_back(field);
        start = comma + 1;
    }
    if (fields.empty())
        return;
    const std::string& keyText = fields[0];
    int key = 0;
    std::string shown = keyText;
    // "|x" names an Alt key: letters through kAltLetters, digits through the Alt digit keys; any
    // other character leaves key 0 but still shows "Alt+" and the character.
    if (keyText.size() >= 2 && keyText[0] == '|') {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(keyText[1])));
        if (c >= 'A' && c <= 'Z')
            key = kAltLetters[c - 'A'];
        else if (c >= '1' && c <= '9')
            key = static_cast<int>(0xFFFF0000u |
                                   static_cast<unsigned>(FX_KEY_ALT_1 + (c - '1') * 0x100));
        else if (c == '0')
            key = static_cast<int>(0xFFFF0000u | static_cast<unsigned>(FX_KEY_ALT_0));
        shown = std::string("Alt+") + c;
    } else {
        // A leading \x18 marks a shifted key, as in the standard rows; "\x18F6" is read as
        // Shift+F6.
        const bool shifted = keyText[0] == '\x18';
        const std::string rest = shifted ? keyText.substr(1) : keyText;
        if (rest.size() >= 2 && (rest[0] == 'F' || rest[0] == 'f')) {
            const int n = std::atoi(rest.c_str() + 1);
            // Function keys are counted 0x100 apart from F1, so "F3" gives FX_KEY_F1 + 0x200;
            // numbers beyond 10 leave key 0.
            if (n >= 1 && n <= 10)
                key = (shifted ? FX_KEY_SHIFT_F1 : FX_KEY_F1) + (n - 1) * 0x100;
        }
    }
    // a key the menu has already takes the list's caption: listed twice it
    // would show twice on the key bar
    FxKeyMenuItem* row = nullptr;
    // A key of 0 never matches, so unrecognised keys always take a new row.
    for (FxKeyMenuItem& m : form->keys.menu)
        if (key != 0 && m.key == key)
            row = &m;
    if (row == nullptr)
        row = Append(form);
    if (row == nullptr)
        return;
    // Fields after the caption: the third sets flag1, the fourth puts the row under Options, the
    // fifth and sixth set flag2 and flag3; only the exact text "1" counts as on.
    auto on = [&](size_t i) -> uint8_t { return i < fields.size() && fields[i] == "1" ? 1 : 0; };
    Fill(*row, key, on(3) ? kOptions : 0, shown.c_str(), fields.size() > 1 ? fields[1].c_str() : "",
         on(2), on(4), on(5));
}

// The message goes through a 96-byte buffer, so a long name is cut.
void NotInThisBuild(const char* what)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s is not available in this build.", what);
    FxMessageBox(nullptr, text, nullptr, FX_MB_ICONINFORMATION, 0);
}

// Esc is handled by setting the context's key to Esc.
int CloseKey(void* context)
{
    static_cast<FxContext*>(context)->key = FX_KEY_ESC;
    return 0;
}
// F1: the topic of the screen that runs (the handler's context may be a
// lookup's, so the framework is asked which screen that is).
int HelpKey(void*)
{
    char name[32] = {};
    void* keys = nullptr;
    FxCurrentScreen(name, sizeof name, &keys);
    ShowScreenHelp(name, keys);
    return FX_STAY;
}
int HelpIndexKey(void*)
{
    return HelpIndex(), FX_STAY;
}
int CalculatorKey(void*)
{
    // DeskTools may lack the calculator, the date screen (RSEDITDATE) or the version list; each
    // missing tool gets the information message instead.
    if (auto* calculator = bwps::session::DeskTools().calculator)
        calculator();
    else
        NotInThisBuild("The calculator");
    return FX_STAY;
}
int DateKey(void*)
{
    if (RSEDITDATE)
        RSEDITDATE();
    else
        NotInThisBuild("The system date screen");
    return FX_STAY;
}
int VersionKey(void*)
{
    if (auto* version = bwps::session::DeskTools().version)
        version();
    else
        NotInThisBuild("The version list");
    return FX_STAY;
}

}  // namespace

extern "C" {

// A null form answers 1 and binds nothing; otherwise the answer is 1 only when the key list could
// not be loaded.
int SetupStandardScreen(FxForm* form, int options, int listId)
{
    if (form == nullptr)
        return 1;
    // A negative listId keeps the rows already on the form and adds to them; 0 clears the menu but
    // loads no list.
    if (listId >= 0)
        std::memset(form->keys.menu, 0, sizeof form->keys.menu);
    for (const Item& item : kStandard)
        AddItem(form, item);
    // Only the first of 0x100, 0x200 and 0x400 that is set recaptions F10; e.g. options 0x203
    // shows "Save" and adds LookUp (0x01) and Delete (0x02); 0x800 is looked at only when none of
    // the three is set.
    if (options & 0x100) {
        FxSetKeyButton(form, FX_KEY_F10);
        FxSetKeyCaption(form, FX_KEY_F10, "Continue");
    } else if (options & 0x200) {
        FxSetKeyButton(form, FX_KEY_F10);
        FxSetKeyCaption(form, FX_KEY_F10, "Save");
    } else if (options & 0x400) {
        FxSetKeyButton(form, FX_KEY_F10);
        FxSetKeyCaption(form, FX_KEY_F10, "Process");
    } else if (options & 0x800) {
        FxSetKeyButton(form, FX_KEY_ESC);
    }
    for (const OptionItem& o : kOptional)
        if (options & o.bit)
            AddItem(form, o.item);
    // a list that cannot be loaded is told by the answer; the global keys
    // (F1 and the others) are bound all the same
    int answer = 0;
    if (listId > 0) {
        char* lines[FX_KEYMENU_ROWS + 1] = {};
        int width = 0, count = 0;
        if (FxTextListLoad(listId, lines, &width, &count, FX_KEYMENU_ROWS) != 0) {
            answer = 1;
        } else {
            // List rows come after the standard and optional rows, so they can recaption those
            // keys and use only the rows still free.
            for (int i = 0; lines[i] != nullptr; ++i)
                AddListRow(form, lines[i]);
            FxTextListFree(lines);
        }
    }
    // The handlers are bound after every row is in place, and FxKeyMenuApply comes last.
    FxSetKeyHandler(form, FX_KEY_ESC, CloseKey);
    FxSetKeyHandler(form, FX_KEY_F1, HelpKey);
    FxSetKeyHandler(form, FX_KEY_SHIFT_F1, HelpIndexKey);
    FxSetKeyHandler(form, FX_KEY_SHIFT_F2, CalculatorKey);
    FxSetKeyHandler(form, FX_KEY_F4, DateKey);
    FxSetKeyHandler(form, FX_KEY_SHIFT_F10, VersionKey);
    FxKeyMenuApply(form);
    return answer;
}

}  // extern "C"
