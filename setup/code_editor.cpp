// The short-code editors on the editor frame.
#include "setup/code_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bwps/messages.h"
#include "bwps/session.h"
#include "bwps/stored_text.h"

namespace bwps::editors {

// Copies the button list into a writable 64-byte buffer before AskMessage gets it; snprintf cuts a
// longer list at 63 characters. The choice starts at 1, so the first button is the default, and
// any non-zero return from AskMessage gives 0 instead of a choice.
int Ask(int message, const char* buttons)
{
    char list[64];
    std::snprintf(list, sizeof list, "%s", buttons);
    int choice = 1;
    if (AskMessage(message, MESSAGE_DEFAULT_CONTEXT, &choice, list, nullptr, -1, -1, 0, 0, 0) != 0)
        return 0;
    return choice;
}

std::string SessionUser()
{
    const SessionBlock* session = GetSessionPaths();
    // UserId is a fixed-width field of the session block, so its size is passed along and the text
    // is taken from it trimmed.
    return bwps::text::FieldTrim(session->UserId, sizeof session->UserId);
}

// ---- the record file

void CodeFile::PutCode(void* record, const std::string& code) const
{
    // The code goes at offset 0 in keyWidth_ bytes. Key uses this same call, so the key bytes and
    // a record's leading code field are built alike.
    text::PutStoredAt(file_, record, 0, static_cast<std::size_t>(keyWidth_), code);
}

KeyBuffer CodeFile::Key(const std::string& code) const
{
    KeyBuffer key;
    PutCode(key.bytes, code);
    return key;
}

Status CodeFile::Read(const std::string& code, void* record)
{
    KeyBuffer key = Key(code);
    // The handle is set to key 0 on every read so that the get-equal matches on the code and not
    // on some other key.
    table_.SetKey(0);
    return table_.Get(B_GET_EQUAL, key.bytes, record, length_);
}

Status CodeFile::Write(AuditLog& log, const std::string& code, bool isNew, void* record)
{
    KeyBuffer key = Key(code);
    // isNew picks insert or update. The returned Status carries the operation and the file, so a
    // report can name both.
    const int op = isNew ? B_INSERT : B_UPDATE;
    // The write goes through the audit log under entity_, with the code as the logged name and the
    // whole record of length_ bytes.
    const int status = log.ADbModify(entity_, code.c_str(), static_cast<int16_t>(op), table_,
                                     key.bytes, record, static_cast<int16_t>(length_), -1);
    return {status, op, file_};
}

Status CodeFile::Remove(AuditLog& log, const std::string& code, void* record)
{
    KeyBuffer key = Key(code);
    const int status = log.ADbModify(entity_, code.c_str(), B_DELETE, table_, key.bytes, record,
                                     static_cast<int16_t>(length_), -1);
    return {status, B_DELETE, file_};
}

// ---- the editor

EditorSpec CodeEditor::SpecOf(const EditorLayout& layout)
{
    EditorSpec spec;
    spec.screenName = layout.name;
    spec.top = layout.top;
    spec.left = layout.left;
    // bottom and right are inclusive: a layout at top 3 with 10 rows gives bottom 12, at left 5
    // with 40 columns gives right 44.
    spec.bottom = layout.top + layout.rows - 1;
    spec.right = layout.left + layout.columns - 1;
    spec.file = layout.file;
    spec.recordLength = layout.length;
    spec.codeLength = layout.codeWidth;
    spec.auditEntity = layout.entity;
    spec.blankCodeMessage = layout.blankMessage;
    spec.deleteQuestion = layout.deleteQuestion;
    spec.keyOptions = 0x03;  // F5 lookup, F6 delete
    return spec;
}

// SpecOf is static, so the frame's spec can be built in the base initialiser before layout_ and
// caller_ are set.
CodeEditor::CodeEditor(const EditorLayout& layout, EditorCaller* caller)
    : EditorFrame(SpecOf(layout), nullptr), layout_(layout), caller_(caller)
{
}

CodeEditor::~CodeEditor() = default;

int CodeEditor::OnCodeLeave(void* context)
{
    // A static field-exit callback: the frame found from the context runs the code check.
    return EditorFrame::Of(context).CodeCheck();
}

bool CodeEditor::Prepare()
{
    // The pick-list handle is opened on the editor's own file before the subclass's other files.
    // The first failure is reported, and false keeps the screen from opening.
    Status opened = lookups_.Open(layout_.file);
    if (opened.Ok())
        opened = OpenOtherFiles();
    if (!opened.Ok()) {
        opened.Report();
        return false;
    }
    return true;
}

int CodeEditor::CheckBeforeSave()
{
    // The code typed is the record shown, or it is read (or started) first.
    if (ScreenCode() != NormaliseCode(settled_)) {
        // The typed code is not the settled one: the check reads or starts that record, and the
        // cursor stays on field 1 instead of saving.
        CodeCheck();
        FxFocusField(Form(), 1);
        return FX_STAY_FOCUSED;
    }
    // The subclass's own checks run only once the shown code is the settled one.
    return BeforeSave();
}

int CodeEditor::LookUp(int field)
{
    if (field != 1)
        return LookupOther(field);
    const std::string picked = LookupCode();
    if (picked.empty())
        return FX_STAY;
    // The picked code is put into field 1 and checked as if the user had left the field. The
    // lookup counts as set only when that check goes on.
    FxFieldSet(Form(), 1, picked.c_str());
    return CodeCheck() == FX_GO_ON ? FX_LOOKUP_SET : FX_STAY;
}

void CodeEditor::AfterNewRecord()
{
    settled_ = RecordCode();  // empty, or a caller's record under its code
    SetDeleteKey();
    Shown(Existing());
    // F8 and F9 are switched off for every new record.
    FxSetKeyState(Form(), kKeyF8, 0);
    FxSetKeyState(Form(), kKeyF9, 0);
}

void CodeEditor::AfterLoad()
{
    // A stored record settles on its own code, a new one on the code typed. CheckBeforeSave
    // compares the screen against this.
    settled_ = Existing() ? RecordCode() : ScreenCode();
    SetDeleteKey();
    Shown(Existing());
}

void CodeEditor::AfterSave()
{
    if (caller_ == nullptr)
        return;
    // The caller gets the saved record, copied at the layout's full record length, and F10 as its
    // key code, so it can tell that a save happened.
    if (caller_->Record != nullptr)
        std::memcpy(caller_->Record, Record(), static_cast<std::size_t>(layout_.length));
    if (caller_->KeyCode != nullptr)
        *caller_->KeyCode = FX_KEY_F10;
}

void CodeEditor::AfterDelete()
{
    // After a delete no code is settled, so the next save first checks whatever code is typed.
    settled_.clear();
    if (caller_ == nullptr)
        return;
    // The caller's record is zeroed and its key code set to F6, so it sees the record as deleted.
    if (caller_->Record != nullptr)
        std::memset(caller_->Record, 0, static_cast<std::size_t>(layout_.length));
    if (caller_->KeyCode != nullptr)
        *caller_->KeyCode = kKeyF6;
}

int CodeEditor::Run(ScreenField* fields)
{
    // The field table ends with an entry whose number is 0. The span keeps that terminator (count
    // + 1).
    std::size_t count = 0;
    while (fields[count].number != 0)
        ++count;
    fields_ = std::span<const ScreenField>(fields, count + 1);
    int savedKey = 0, savedSecond = 0;
    const bool callerFile = caller_ != nullptr && caller_->Handle != 0;
    // The caller's handle of the same file, lent: its key is put back.
    Table callers = Table::Lent(layout_.file, callerFile ? caller_->Handle : 0);
    if (callerFile) {
        // The caller's key numbers are saved and its handle is put on key 0 for the run. They are
        // restored when the run ends.
        callers.Keys(savedKey, savedSecond);
        callers.SetKey(0, -1);
    }
    if (caller_ != nullptr && caller_->KeyCode != nullptr) {
        // An F8 from the caller clears its record, so the run starts on an empty record. The key
        // code is then reset to 0, so only this run's save or delete sets it.
        if (*caller_->KeyCode == kKeyF8 && caller_->Record != nullptr)
            std::memset(caller_->Record, 0, static_cast<std::size_t>(layout_.length));
        *caller_->KeyCode = 0;
    }
    // The first record of a run for a caller is the caller's own record.
    if (caller_ != nullptr && caller_->Record != nullptr)
        StartWith(caller_->Record);
    EditorFrame::Run();
    if (callerFile)
        callers.SetKey(savedKey, -1);
    // The caller's key code as the run left it; 0 when there is no caller or no key-code pointer.
    return caller_ != nullptr && caller_->KeyCode != nullptr ? *caller_->KeyCode : 0;
}

}  // namespace bwps::editors
