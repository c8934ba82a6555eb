// Message codes (BPOSMSGS.DB): the editor RSEditMsgCode; and the note-name
// screen RSEditNoteName, in which a record's note file is named.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include <bwps/message_names.h>
#include "bwps/code_editors.h"
#include "bwps/file_status.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records/messages.h"
#include "bwps/screen_fields.h"
#include "bwps/screens.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "bwps/string_names.h"
#include "bwps/users.h"
#include "setup/code_editor.h"
#include "text_encoding.h"

using namespace bwps;
using namespace bwps::editors;

namespace {

// Passed to CodeEditor in the layout, together with FileNo::MessageCodes.
constexpr int kEntity = 11;
// The group-access command that RSEditMsgCodeFor checks before the editor opens for a caller.
constexpr int kCommand = 131;

// The code is field 1, and CodeEditor::OnCodeLeave runs when it is left. Fields 2 to 4 hold the
// three message lines, which Show and Take address as 2 + i.
constexpr std::array<ScreenField, 5> kFields{{
    bwps::Field(1, 1, 14, "%-5sC").Exit(CodeEditor::OnCodeLeave).Prompt(bwps::str::kMessageCode),
    bwps::Field(2, 3, 14, "%-40s").Prompt(bwps::str::kMessageLine1),
    bwps::Field(3, 4, 14, "%-40s").Prompt(bwps::str::kMessageLine2),
    bwps::Field(4, 5, 14, "%-40s").Prompt(bwps::str::kMessageLine3),
    {},
}};

// Supplies CodeEditor's hooks for one message-code record: the labels, blanking a new code,
// copying the record into the form and back, and the lookup of a code.
class MessageEditor : public CodeEditor {
public:
    explicit MessageEditor(EditorCaller* caller)
        : CodeEditor(
              EditorLayout{"RSEditMsgCode", 3, 12, 10, 68, FileNo::MessageCodes, kEntity,
                           static_cast<int>(sizeof(MessageCodeRecord)), 6,
                           bwps::msg::kMessageCodeBlankCode, bwps::msg::kMessageCodeDeleteQuestion},
              caller)
    {
    }

private:
    // Views the editor's record buffer as a message-code record. The layout hands CodeEditor
    // sizeof(MessageCodeRecord) as the record size this view relies on.
    MessageCodeRecord& Message() { return *reinterpret_cast<MessageCodeRecord*>(Record()); }

    void DrawTexts() override
    {
        FxWindow& w = *Window();
        FxWindowText(&w, 1, 2, -1, "Message:", 0);
        FxWindowText(&w, 3, 2, -1, "Line 1:", 0);
        FxWindowText(&w, 4, 2, -1, "Line 2:", 0);
        FxWindowText(&w, 5, 2, -1, "Line 3:", 0);
    }

    // A new code gets a record with every byte zeroed, so its three lines start empty. The code is
    // then put in and Flag starts as 'N'.
    void Clear(const std::string& code) override
    {
        std::memset(Record(), 0, sizeof(MessageCodeRecord));
        PutCode(Record(), code);
        Message().Flag = 'N';
    }

    // Each fixed-width array is read through FieldText with its own size, and fields 1 to 4 are
    // filled in record order before a single redraw.
    void Show() override
    {
        MessageCodeRecord& m = Message();
        FxFieldSet(Form(), 1, FieldText(m.Code, sizeof m.Code).c_str());
        for (int i = 0; i < 3; ++i)
            FxFieldSet(Form(), 2 + i, FieldText(m.Lines[i], sizeof m.Lines[i]).c_str());
        FxFormRedraw(&Context()->fx, Form());
    }

    // Only the three lines come back from the form, right-trimmed. The code field is never written
    // back here, so the record keeps the code it was cleared or loaded with.
    void Take() override
    {
        MessageCodeRecord& m = Message();
        for (int i = 0; i < 3; ++i)
            Put(m.Lines[i], sizeof m.Lines[i], TrimRight(FxFieldGet(Form(), 2 + i)));
    }

    // Opens the message lookup at the trimmed text of field 1. It returns an empty string when
    // nothing is picked; otherwise it returns the picked code, trimmed.
    std::string LookupCode() override
    {
        MessageCodeRecord picked{};
        const std::string start = Trim(FxFieldGet(Form(), 1));
        if (!FlyMessages(start.c_str(), 0, Lookups().Handle(), &picked, 5, 14, 10, 50, nullptr))
            return {};
        return Trim(FieldText(picked.Code, sizeof picked.Code).c_str());
    }
};

// ---- the note-name screen

struct NoteScreen {
    FxContext fx;  // first: the framework hands the context to the handlers
    FxForm form;
    FxWindow window;
    // The caller's buffer. OnNoteAccept writes at most 13 bytes into it, the terminator included.
    char* buffer;
    // Added after the name on accept, and used as the lookup pattern "*" + extension.
    std::string extension;
    // The name that OnNoteStart puts into field 1, kept as stored text.
    std::string shown;
    uint8_t colours[COLOR_SET_SIZE];
};

// Each handler gets the NoteScreen through its context: the framework passes the FxContext it
// runs, and fx is the first member.
NoteScreen& Note(void* context)
{
    return *static_cast<NoteScreen*>(context);
}

// Runs on F10 and when field 1 is left. A name that fails to convert, ends up empty, or holds a
// space, dot or slash brings up kBadNoteName and keeps the form open.
int OnNoteAccept(void* context)
{
    NoteScreen& s = Note(context);
    char text[64] = {};
    std::snprintf(text, sizeof text, "%s", FxFieldGet(&s.form, 1));
    FxTrimText(5, text);
    // the field gives the name on disk; the record keeps it as stored text
    std::string name;
    if (!bwps::encoding::StoredFromUtf8(Trim(text), name) || name.empty() ||
        name.find_first_of(" ./\\") != std::string::npos) {
        ShowMessage(bwps::msg::kBadNoteName, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    // Eight bytes of name plus the extension fit in 13 bytes. For example, "LONGNAME99" with ".X"
    // gives "LONGNAME.X"; snprintf cuts any longer result.
    std::snprintf(s.buffer, 13, "%s%s", name.substr(0, 8).c_str(), s.extension.c_str());
    return FX_LEAVE;
}

// The form's newRecord hook: shows the starting name, converted from stored text to UTF-8.
int OnNoteStart(void* context)
{
    NoteScreen& s = Note(context);
    FxFieldSet(&s.form, 1, bwps::encoding::Utf8FromStored(s.shown).c_str());
    return FX_GO_ON;
}

// F5 lists the files matching "*" + extension, in the accounting company's folder when interfaced
// and otherwise in the session's data folder. The picked path is read back out of folder.
int OnNoteLookup(void* context)
{
    NoteScreen& s = Note(context);
    char folder[512] = {};
    std::snprintf(
        folder, sizeof folder, "%s",
        IsInterfacedToAccounting() ? GetAccountingCompanyPath() : GetSessionPaths()->DataPath);
    FxTrimText(5, folder);
    const std::string pattern = "*" + s.extension;
    if (!ShowDirectoryLookup(folder, pattern.c_str(), 5, 5, 10, 40))
        return FX_STAY;
    // Only the base name stays. For example, "/d/NOTE1.X" becomes "NOTE1", which is shown as UTF-8
    // so that accept can convert it back.
    std::string picked = folder;
    const std::size_t slash = picked.find_last_of("/\\");
    if (slash != std::string::npos)
        picked = picked.substr(slash + 1);
    const std::size_t dot = picked.find_last_of('.');
    if (dot != std::string::npos)
        picked = picked.substr(0, dot);
    FxFieldSet(&s.form, 1, bwps::encoding::Utf8FromKept(picked).c_str());
    return FX_LOOKUP_SET;
}

}  // namespace

extern "C" {

// A null caller, a direct run through RSEditMsgCode, skips the access check. The constexpr table
// is copied because Run takes a non-const pointer.
BWPS_EXPORT int RSEditMsgCodeFor(EditorCaller* caller)
{
    if (caller != nullptr && !CheckUserGroupAccess(kCommand))
        return 0;
    MessageEditor editor(caller);
    std::array<ScreenField, kFields.size()> fields = kFields;
    return editor.Run(fields.data());
}

BWPS_EXPORT int RSEditMsgCode(int)
{
    return RSEditMsgCodeFor(nullptr);
}

// Always returns 0. The result is in buffer, and only accept writes it, so leaving the screen any
// other way leaves buffer as it was.
BWPS_EXPORT int RSEditNoteName(char* buffer, const char* defaultName, int recordKind)
{
    if (buffer == nullptr)
        return 0;
    static constexpr std::array<ScreenField, 2> kNoteFields{{
        bwps::Field(1, 2, 16, "%-8sP").Exit(OnNoteAccept),
        {},
    }};
    std::array<ScreenField, kNoteFields.size()> fields = kNoteFields;
    NoteScreen s{};
    s.buffer = buffer;
    const char* extension = GetNoteFileExtension(recordKind);
    s.extension = extension != nullptr ? extension : "";
    // The name shown: the buffer's up to its first '.', else the default.
    std::string& shown = s.shown;
    // At most nine bytes of buffer are read, cut at the first dot (for example "ABC.X" shows
    // "ABC"); at most eight bytes of the default are used.
    if (buffer[0] != '\0') {
        shown = std::string(buffer, strnlen(buffer, 9));
        const std::size_t dot = shown.find('.');
        if (dot != std::string::npos)
            shown = shown.substr(0, dot);
    } else if (defaultName != nullptr) {
        shown = std::string(defaultName, strnlen(defaultName, 8));
    }
    // FxAppEnd runs below even when the form fails to load or the window fails to open.
    FxAppBegin(&s.fx);
    // Here a non-zero FxFormLoad result and a zero FxWindowCreate result are the successes that
    // let the screen run.
    if (FxFormLoad(&s.form, fields.data(), 0) != 0 &&
        FxWindowCreate(&s.window, 5, 25, 11, 79, 1, 1, ' ', nullptr) == 0) {
        FxWindowSetName(&s.window, "RSEditNoteName");
        SetColorSet(s.colours, 5);
        SetupStandardScreen(&s.form, 0, 0);
        FxReleaseKey(&s.form, FX_KEY_F2);
        FxSetKeyHandler(&s.form, kKeyF5, OnNoteLookup);
        FxSetKeyHandler(&s.form, FX_KEY_F10, OnNoteAccept);
        s.form.question = AskChoiceMessage;
        s.form.newRecord = OnNoteStart;
        FxWindowAttachForm(&s.window, &s.form, 0);
        FxWindowText(&s.window, 2, 2, -1, "Note name:", 0);
        FxAppRun(&s.fx, 0);
        FxWindowClose(&s.window, 1);
    }
    FxAppEnd(&s.fx);
    return 0;
}

}  // extern "C"

BWPS_ORDINAL(614, RSEditMsgCode);
BWPS_ORDINAL(615, RSEditNoteName);
