// Description lines of a product or a service: up to ten lines, each a
// description, hidden or pop-up line, free text or the current text of a
// message code. The whole set is written again on F10.
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <bwps/message_names.h>
#include "bwps/fixed_text.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/products.h"
#include "bwps/records/messages.h"
#include "bwps/records/products.h"
#include "bwps/right_names.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "bwps/settings.h"
#include "bwps/table.h"
#include "bwps/users.h"
#include "fx.h"

namespace bwps {
namespace {

// Ten lines fill the window's rows 5 to 14; each line owns three consecutive form fields, so this
// count also fixes the size of the field array.
constexpr int kLines = 10;
constexpr int kItemDescriptionRight = right::kDeleteInactiveRecords;
// ItemKey and ReplaceStored copy at most kCodeWidth - 1 = 14 code bytes; ReplaceStored puts the
// line number at index kCodeWidth.
constexpr int kCodeWidth = 15;  // item code bytes in the record's key, before the line number

enum Field {
    kItemCode = 1,
    kItemDescription = 2
};
constexpr int KindField(int line)
{
    return 3 + 3 * line;
}
constexpr int MessageField(int line)
{
    return 4 + 3 * line;
}
constexpr int TextField(int line)
{
    return 5 + 3 * line;
}

// The choice index (1 to 3) picks the letter stored in the record through kKindLetters[kind - 1]:
// 2 gives 'H'.
const char kKindChoices[] = "\001Description,Hidden,Pop-up";
constexpr char kKindLetters[] = {'D', 'H', 'P'};

struct Line {
    int kind = 1;  // choice 1-3
    char messageCode[6] = {};
    char text[41] = {};
    // A line counts as empty on its message code and text alone; its kind does not count.
    bool Empty() const { return messageCode[0] == '\0' && text[0] == '\0'; }
};

struct Screen {
    FxContext fx{};
    FxWindow window{};
    FxForm form{};
    std::array<ScreenField, 3 + 3 * kLines + 1> fields{};
    std::string code;
    char description[32] = {};
    // Records which item file the code must be found in; RunItemDescriptions sets it from the
    // caller's file number.
    int master = 20;
    std::array<Line, kLines> lines{};
    Table details{FileNo::ItemDetails};
    Table messages{FileNo::MessageCodes};
};

Screen* g_screen = nullptr;

// Zero-fills the key, then copies the item code, so a shorter code leaves zeros after it and
// B_GET_GE starts at that item's first line.
void ItemKey(KeyBuffer& key, const std::string& code)
{
    key.Clear();
    std::memcpy(key.bytes, code.data(), std::min<size_t>(code.size(), kCodeWidth - 1));
}

// Both the length and the bytes must match, so a code that is only a prefix of another item's code
// does not match that item.
bool SameItem(const TagItemDetail& d, const std::string& code)
{
    return strnlen(d.Code, kCodeWidth) == code.size() &&
           std::memcmp(d.Code, code.data(), code.size()) == 0;
}

// Reads a message code; found: its first text line into text.
Status ReadMessageText(Screen& s, const std::string& code, char (&text)[41])
{
    // The message key holds at most 5 code bytes on a cleared buffer; the first text line is cut
    // to 40 characters.
    KeyBuffer key;
    key.Clear();
    std::memcpy(key.bytes, code.data(), std::min<size_t>(code.size(), 5));
    MessageCodeRecord m{};
    Status st = s.messages.Get(B_GET_EQUAL, key, m);
    if (st.Ok())
        std::snprintf(text, sizeof text, "%.*s", 40, m.Lines[0]);
    return st;
}

void ShowLines(Screen& s)
{
    // Copies every line back to the form, including empty ones, so lines left over from an earlier
    // display are blanked.
    for (int i = 0; i < kLines; ++i) {
        const Line& l = s.lines[static_cast<size_t>(i)];
        FxChoiceSet(&s.form, KindField(i), l.kind);
        FxFieldSet(&s.form, MessageField(i), l.messageCode);
        FxFieldSet(&s.form, TextField(i), l.text);
    }
}

void ScreenToLines(Screen& s)
{
    for (int i = 0; i < kLines; ++i) {
        Line& l = s.lines[static_cast<size_t>(i)];
        const int kind = FxChoiceGet(&s.form, KindField(i));
        // Any choice outside 1 to 3 is read as a description line (1).
        l.kind = kind >= 1 && kind <= 3 ? kind : 1;
        // snprintf truncates the trimmed text to the buffer: 5 characters for a message code, 40
        // for text.
        std::snprintf(l.messageCode, sizeof l.messageCode, "%s",
                      bwps::text::Trim(FxFieldGet(&s.form, MessageField(i))).c_str());
        std::snprintf(l.text, sizeof l.text, "%s",
                      bwps::text::Trim(FxFieldGet(&s.form, TextField(i))).c_str());
    }
}

// Loads the stored lines; false when the detail file could not be read.
bool LoadLines(Screen& s)
{
    KeyBuffer key;
    ItemKey(key, s.code);
    TagItemDetail d{};
    size_t count = 0;
    // Starts at the first key at or after the item's code and reads forward while records belong
    // to this item, filling at most ten lines in key order.
    Status st = s.details.Get(B_GET_GE, key, d);
    for (; st.Ok() && SameItem(d, s.code) && count < kLines;
         st = s.details.Get(B_GET_NEXT, key, d)) {
        Line& l = s.lines[count++];
        l = Line{};
        const char kind = d.Status;
        // Any status letter other than 'H' or 'P' loads as a description line.
        l.kind = kind == 'H' ? 2 : kind == 'P' ? 3 : 1;
        std::snprintf(l.messageCode, sizeof l.messageCode, "%.*s", 5, d.MessageCode);
        std::snprintf(l.text, sizeof l.text, "%.*s", 40, d.Text);
        // A line with a message code shows the message's current first text line instead of its
        // stored text. A missing message keeps the stored text.
        const std::string message = bwps::text::Trim(l.messageCode);
        if (!message.empty()) {
            const Status m = ReadMessageText(s, message, l.text);
            if (!m.Ok() && !m.NotFound()) {
                Status{m.status, B_GET_EQUAL, FileNo::MessageCodes}.Report();
                return true;
            }
        }
    }
    // Reaching the end of the file or a key that is not found just ends the list.
    if (!st.Ok() && !st.NotFound()) {
        Status{st.status, B_GET_GE, FileNo::ItemDetails}.Report();
        return false;
    }
    return true;
}

// A line's message code: empty, or on file (its text shown). FX_GO_ON or FX_STAY.
int CheckMessageCode(Screen& s, int line)
{
    const std::string code = bwps::text::Trim(FxFieldGet(&s.form, MessageField(line)));
    if (code.empty())
        return FX_GO_ON;
    // On success, the message's text replaces what the user typed in that line's text field.
    char text[41] = {};
    const Status st = ReadMessageText(s, code, text);
    if (st.Ok()) {
        FxFieldSet(&s.form, TextField(line), text);
        return FX_GO_ON;
    }
    if (st.NotFound())
        ShowMessage(bwps::msg::kUnknownMessageCode, MESSAGE_DEFAULT_CONTEXT);
    else
        Status{st.status, B_GET_EQUAL, FileNo::MessageCodes}.Report();
    return FX_STAY;
}

// Deletes every stored line of the item; false after a reported failure.
bool DeleteStored(Screen& s)
{
    KeyBuffer key;
    ItemKey(key, s.code);
    TagItemDetail d{};
    Status st = s.details.Get(B_GET_GE, key, d);
    // After each delete, B_GET_NEXT moves on from the key buffer until a record of another item or
    // the end of the file.
    while (st.Ok() && SameItem(d, s.code)) {
        const Status del = s.details.Delete();
        if (!del.Ok()) {
            Status{del.status, B_DELETE, FileNo::ItemDetails}.Report();
            return false;
        }
        st = s.details.Get(B_GET_NEXT, key, d);
    }
    // Running off the end of the file is the normal way the loop stops; any other status is a
    // failure.
    if (!st.Ok() && !st.NotFound()) {
        Status{st.status, B_GET_GE, FileNo::ItemDetails}.Report();
        return false;
    }
    return true;
}

// The stored lines of the item go, and the screen's lines that are not empty
// come in their place unless none are written: in one transaction, a
// failure (reported) leaves the stored lines as they were.
bool ReplaceStored(Screen& s, bool writeLines)
{
    WriteBatch batch;
    if (!batch.Begun().Ok()) {
        Status{batch.Begun().status, B_BEGIN_TRAN, FileNo::ItemDetails}.Report();
        return false;
    }
    // The stored lines are deleted inside the batch, before the new lines are inserted, so the
    // renumbered keys do not collide with the old ones.
    if (!DeleteStored(s))
        return false;
    uint8_t written = 0;
    for (const Line& l : s.lines) {
        if (!writeLines || l.Empty())
            continue;
        TagItemDetail d{};
        std::memcpy(d.Code, s.code.data(), std::min<size_t>(s.code.size(), kCodeWidth - 1));
        d.Code[kCodeWidth] = static_cast<char>(written);
        d.Status = kKindLetters[l.kind - 1];
        std::memcpy(d.MessageCode, l.messageCode, sizeof d.MessageCode);
        std::memcpy(d.Text, l.text, sizeof d.Text);
        const Status st = s.details.Insert(d);
        if (!st.Ok()) {
            Status{st.status, B_INSERT, FileNo::ItemDetails}.Report();
            return false;
        }
        ++written;
    }
    // Without a successful commit, the earlier deletes and inserts are not made permanent.
    const Status committed = batch.Commit();
    if (!committed.Ok()) {
        Status{committed.status, B_END_TRAN, FileNo::ItemDetails}.Report();
        return false;
    }
    return true;
}

int LineOfField(int field)
{
    return (field - 3) / 3;
}

int OnKindExit(void* context)
{
    Screen& s = *g_screen;
    const int line = LineOfField(s.form.currentField);
    const int key = static_cast<FxContext*>(context)->key;
    // Up and Down move between the kind fields of neighbouring lines. At the first or last line
    // the key falls through to the form's normal handling.
    if (key == FX_KEY_UP && line > 0) {
        FxFocusField(&s.form, KindField(line - 1));
        return FX_STAY_FOCUSED;
    }
    if (key == FX_KEY_DOWN && line < kLines - 1) {
        FxFocusField(&s.form, KindField(line + 1));
        return FX_STAY_FOCUSED;
    }
    return FX_GO_ON;
}

int OnMessageExit(void* context)
{
    // F10 skips this check because OnSave checks every line's message code itself.
    if (static_cast<FxContext*>(context)->key == FX_KEY_F10)
        return FX_GO_ON;
    Screen& s = *g_screen;
    return CheckMessageCode(s, LineOfField(s.form.currentField));
}

int OnSave(void*)
{
    Screen& s = *g_screen;
    // Every line is checked before anything is written; the first bad code keeps focus on its
    // message field and nothing is saved.
    for (int i = 0; i < kLines; ++i)
        if (CheckMessageCode(s, i) != FX_GO_ON) {
            FxFocusField(&s.form, MessageField(i));
            return FX_STAY_FOCUSED;
        }
    // The screen is read only after the checks, so texts filled in from found message codes are
    // what gets stored.
    ScreenToLines(s);
    return ReplaceStored(s, true) ? FX_LEAVE : FX_STAY;
}

int OnDelete(void*)
{
    Screen& s = *g_screen;
    if (s.code.empty()) {
        ShowMessage(bwps::msg::kNoCodeToDelete, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    // The second button is preselected, and only the first button (yes) goes on to delete.
    int choice = 2;
    AskMessage(bwps::msg::kItemDescriptionsDeleteQuestion, MESSAGE_DEFAULT_CONTEXT, &choice,
               MESSAGE_BUTTONS_YES_NO, LibraryColorSets() + 5 * COLOR_SET_SIZE, -1, -1, 0, 0, 0);
    // With writeLines false, ReplaceStored only deletes the stored lines, still inside one
    // transaction.
    if (choice != 1 || !ReplaceStored(s, false))
        return FX_STAY;
    // Only the codes and texts are cleared; the kinds stay as they were on screen.
    for (Line& l : s.lines) {
        l.messageCode[0] = '\0';
        l.text[0] = '\0';
    }
    ShowLines(s);
    return FX_RECORD_DONE;
}

int CurrentLine(Screen& s)
{
    const int field = s.form.currentField;
    return field >= KindField(0) ? LineOfField(field) : 0;
}

int OnRemoveLine(void*)
{
    Screen& s = *g_screen;
    // The screen is read first so that edits not yet stored move with the shifted lines.
    ScreenToLines(s);
    const int line = CurrentLine(s);
    for (int i = line; i < kLines - 1; ++i)
        s.lines[static_cast<size_t>(i)] = s.lines[static_cast<size_t>(i + 1)];
    s.lines[kLines - 1] = Line{};
    ShowLines(s);
    FxFocusField(&s.form, KindField(line));
    return FX_STAY_FOCUSED;
}

int OnInsertLine(void*)
{
    Screen& s = *g_screen;
    ScreenToLines(s);
    // Shifting down drops the last line, so this is refused while that line has a code or text.
    if (!s.lines[kLines - 1].Empty()) {
        ShowMessage(bwps::msg::kNoFreeLine, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    const int line = CurrentLine(s);
    // Lines from the current one down move one place lower, and the current line is cleared to
    // take new input.
    for (int i = kLines - 1; i > line; --i)
        s.lines[static_cast<size_t>(i)] = s.lines[static_cast<size_t>(i - 1)];
    s.lines[static_cast<size_t>(line)] = Line{};
    ShowLines(s);
    FxFocusField(&s.form, KindField(line));
    return FX_STAY_FOCUSED;
}

// F5 looks up the message codes of the lines.
int LooksUp(void*, FxForm*, int field)
{
    // Among the line fields, only message fields (4, 7, ..., 31) give a remainder of 1, so F5
    // works only there.
    return field >= KindField(0) && (field - 3) % 3 == 1;
}

int OnLookUp(void*)
{
    Screen& s = *g_screen;
    const int field = s.form.currentField;
    const int line = LineOfField(field);
    MessageCodeRecord picked{};
    const std::string start = bwps::text::Trim(FxFieldGet(&s.form, field));
    // An empty field starts the message list with no start text; cancelling the pick leaves the
    // fields unchanged.
    if (!FlyMessages(start.empty() ? nullptr : start.c_str(), 1, s.messages.Handle(), &picked, 5, 6,
                     13, 67, nullptr))
        return FX_STAY;
    char code[6] = {};
    std::snprintf(code, sizeof code, "%.*s", 5, picked.Code);
    char text[41] = {};
    std::snprintf(text, sizeof text, "%.*s", 40, picked.Lines[0]);
    // The picked code goes into the message field and its first text line into the same line's
    // text field.
    FxFieldSet(&s.form, field, code);
    FxFieldSet(&s.form, TextField(line), text);
    return FX_LOOKUP_SET;
}

// The form starts (or starts again after a delete) on the item's lines.
int OnNewRecord(void*)
{
    Screen& s = *g_screen;
    // The header fields show the code and description read before the form ran; they are
    // display-only.
    FxFieldSet(&s.form, kItemCode, s.code.c_str());
    FxFieldSet(&s.form, kItemDescription, s.description);
    ShowLines(s);
    FxFocusField(&s.form, KindField(0));
    return FX_GO_ON;
}

void BuildFields(Screen& s)
{
    size_t n = 0;
    // Two header fields, then three per line at rows 5 to 14, columns 2, 15 and 22 (the columns
    // labelled Kind, Msg and Text). An empty ScreenField ends the list.
    s.fields[n++] = bwps::Field(kItemCode, 1, 16, "%-14sC").DisplayOnly();
    s.fields[n++] = bwps::Field(kItemDescription, 2, 16, "%-30s").DisplayOnly();
    for (int i = 0; i < kLines; ++i) {
        const uint8_t row = static_cast<uint8_t>(5 + i);
        ScreenField kind =
            bwps::Field(static_cast<uint8_t>(KindField(i)), row, 2, "%-11sm").Choices(kKindChoices);
        kind.exitHandler = OnKindExit;
        ScreenField message = bwps::Field(static_cast<uint8_t>(MessageField(i)), row, 15, "%-5sC")
                                  .Flags(FX_FIELD_UPPER);
        message.exitHandler = OnMessageExit;
        s.fields[n++] = kind;
        s.fields[n++] = message;
        s.fields[n++] = bwps::Field(static_cast<uint8_t>(TextField(i)), row, 22, "%-40s");
    }
    s.fields[n] = ScreenField{};
}

int RunItemDescriptions(const char* code, int master)
{
    // Opening the editor needs the right to delete inactive records (kItemDescriptionRight).
    if (CheckUserGroupAccess(kItemDescriptionRight) == 0)
        return 0;
    const std::string item = bwps::text::Trim(code);
    if (item.empty()) {
        ShowMessage(bwps::msg::kNoItem, MESSAGE_DEFAULT_CONTEXT);
        return 0;
    }
    auto screen = std::make_unique<Screen>();
    Screen& s = *screen;
    s.code = item;
    s.master = master;
    Table products(FileNo::Products), services(FileNo::Services);
    // Each table must open; the first one that fails is reported and the editor does not start.
    for (Table* t : {&s.details, &products, &services, &s.messages}) {
        const Status st = t->Open();
        if (!st.Ok()) {
            st.Report();
            return 0;
        }
    }
    std::array<uint8_t, sizeof(TagProduct)> record{};
    int file = -1, status = 0;
    // Reads the item with a lock from the product or the service file and reports which file held
    // it and the status.
    ReadRecordLocked(item.c_str(), products.Handle(), services.Handle(), record.data(), &file,
                     &status);
    auto unlock = [&] {
        products.UnlockAll();
        services.UnlockAll();
    };
    // An item found in the other file counts as not an item of this one, like a missing key. Other
    // errors are reported against the file matching master (21 gives Services).
    if (status != 0 || file != master) {
        if (status == 0 || status == B_KEY_NOT_FOUND || status == B_END_OF_FILE)
            ShowMessage(bwps::msg::kNotAnItem, MESSAGE_DEFAULT_CONTEXT);
        else
            Status{status, B_GET_EQUAL, master == 21 ? FileNo::Services : FileNo::Products}
                .Report();
        unlock();
        return 0;
    }
    // The description is taken as 31 bytes from offset 15 of the item record and then terminated.
    std::memcpy(s.description, record.data() + 15, 31);
    s.description[31] = '\0';
    if (!LoadLines(s)) {
        unlock();
        return 0;
    }

    BuildFields(s);
    // The form's handlers reach the screen only through g_screen, so it is set before the form
    // runs and cleared once it ends.
    g_screen = &s;
    FxAppBegin(&s.fx);
    int result = 0;
    if (FxFormLoad(&s.form, s.fields.data(), 1)) {
        FxWindowCreate(&s.window, 2, 9, 21, 76, 1, 5, ' ', nullptr);
        FxWindowSetName(&s.window, "RSEditItemDescr");
        SetupStandardScreen(&s.form, 35, 479);
        FxWindowAttachForm(&s.window, &s.form, 0);
        FxWindowText(&s.window, 1, 2, -1, "Item:", 0);
        FxWindowText(&s.window, 2, 2, -1, "Description:", 0);
        FxWindowText(&s.window, 4, 2, -1, "Kind", 0);
        FxWindowText(&s.window, 4, 15, -1, "Msg", 0);
        FxWindowText(&s.window, 4, 22, -1, "Text", 0);
        FxSetKeyHandler(&s.form, FX_KEY_F8, nullptr);
        FxSetKeyHandler(&s.form, FX_KEY_F5, OnLookUp);
        FxSetKeyFields(&s.form, FX_KEY_F5, LooksUp);
        FxSetKeyHandler(&s.form, FX_KEY_F6, OnDelete);
        FxSetKeyHandler(&s.form, FX_KEY_SHIFT_F6, OnRemoveLine);
        FxSetKeyHandler(&s.form, FX_KEY_SHIFT_F7, OnInsertLine);
        FxSetKeyHandler(&s.form, FX_KEY_F10, OnSave);
        s.form.newRecord = OnNewRecord;
        FxAppRun(&s.fx, 0);
        FxWindowClose(&s.window, 1);
        result = 1;
    }
    FxAppEnd(&s.fx);
    g_screen = nullptr;
    // Every exit after ReadRecordLocked releases the locks on both item files.
    unlock();
    return result;
}

}  // namespace
}  // namespace bwps

// Exported with C linkage so callers can reach the editor by name, passing the item code and the
// number of the file that holds it.
extern "C" int RSEditItemDescr(const char* code, int fileNumber)
{
    return bwps::RunItemDescriptions(code, fileNumber);
}

BWPS_ORDINAL(607, RSEditItemDescr);
