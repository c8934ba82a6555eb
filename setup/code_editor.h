// The short-code editors (billing codes, message codes, warehouses, weight
// units) on the editor frame: a code in field 1 that reads the record or
// starts a new one, F5 lookup, F6 delete, F10 save, every write through the
// audit log, and the caller context (bwps/code_editors.h) of a lookup or a
// screen that opened the editor.
#ifndef BWPS_SETUP_CODE_EDITOR_H
#define BWPS_SETUP_CODE_EDITOR_H

#include <span>
#include <string>

#include "bwps/audit.h"
#include "bwps/code_editors.h"
#include "bwps/editor_frame.h"
#include "bwps/export.h"
#include "bwps/fixed_text.h"
#include "bwps/screen_utils.h"
#include "bwps/table.h"
#include "fx.h"

namespace bwps::editors {

constexpr int kKeyF5 = FX_KEY_F5;
constexpr int kKeyF6 = FX_KEY_F6;
constexpr int kKeyF8 = FX_KEY_F8;
constexpr int kKeyF9 = FX_KEY_F9;

using text::FieldText;
using text::Put;
using text::Trim;
using text::TrimRight;

// Asks a message with a button list; the button chosen from 1, 0 on Esc.
int Ask(int message, const char* buttons);
// The session user's id.
std::string SessionUser();

// The record file of a short-code table: reads a code (get equal on key 0)
// and writes through the audit log. Updates and deletes work on the record
// this handle read last, so a record another station changed or removed
// since gives 80, and a code another station inserted first gives 5.
class BWPS_EXPORT CodeFile {
public:
    CodeFile(FileNo file, int entity, int length, int keyWidth)
        : file_(file), entity_(entity), length_(length), keyWidth_(keyWidth)
    {
    }
    Status Open() { return table_.Open(file_); }
    Status Read(const std::string& code, void* record);
    Status Write(AuditLog& log, const std::string& code, bool isNew, void* record);
    Status Remove(AuditLog& log, const std::string& code, void* record);
    Table& File() { return table_; }
    // The code into the code field at the start of a record, as it is keyed.
    void PutCode(void* record, const std::string& code) const;

private:
    KeyBuffer Key(const std::string& code) const;

    Table table_;
    FileNo file_;
    int entity_;
    int length_;
    int keyWidth_;
};

struct EditorLayout {
    const char* name;  // screen name and title
    int top, left, rows, columns;
    FileNo file;
    int entity;          // audit-log entity
    int length;          // record length
    int codeWidth;       // bytes of the code field at offset 0
    int blankMessage;    // a blank code
    int deleteQuestion;  // asked with "Yes,No" before a delete
};

// A short-code editor: the editor frame with the code at offset 0, a
// second handle of the file for its pick list, and the caller context.
class CodeEditor : public EditorFrame {
public:
    CodeEditor(const EditorLayout& layout, EditorCaller* caller);
    ~CodeEditor() override;

    // Runs the screen over the field table. The caller's key code; 0
    // without a caller or when the screen did not open (its files).
    int Run(ScreenField* fields);

    // Field 1's exit: the code read or a new record started.
    static int OnCodeLeave(void* context);

protected:
    // The new-record defaults with the code given.
    virtual void Clear(const std::string& code) = 0;
    virtual void Show() = 0;
    // The screen into the record (all but the code).
    virtual void Take() = 0;
    // After a record was shown: exists for a stored one.
    virtual void Shown(bool /*exists*/) {}
    // F5 on a field other than the code: the fields it looks up on, and the
    // answer on one of them.
    virtual bool LooksUpOther(int /*field*/) { return false; }
    virtual int LookupOther(int /*field*/) { return FX_STAY; }
    // F5 on the code field: a picked code, or "" when nothing was picked.
    virtual std::string LookupCode() = 0;
    // The files besides the record file, opened before the screen shows.
    virtual Status OpenOtherFiles() { return {}; }
    // Checks before a save (the code settled), before the screen goes into
    // the record; FX_GO_ON to go on, else the answer.
    virtual int BeforeSave() { return FX_GO_ON; }

    uint8_t* Record() { return static_cast<uint8_t*>(EditorFrame::Record()); }
    bool IsNew() const { return !Existing(); }
    bool HasCaller() const { return caller_ != nullptr; }
    // The code of the record shown (stored or started).
    const std::string& Code() const { return settled_; }
    Table& Lookups() { return lookups_; }

    // ---- the frame's hooks
    std::span<const ScreenField> Template() const override { return fields_; }
    bool Prepare() override;
    void ClearRecord() override { Clear(""); }
    void RecordToScreen() override { Show(); }
    void ScreenToRecord() override { Take(); }
    int CheckBeforeSave() override;
    bool LooksUp(int field) override { return field == 1 || LooksUpOther(field); }
    int LookUp(int field) override;
    void AfterNewRecord() override;
    void AfterLoad() override;
    bool LeaveAfterSave() const override { return caller_ != nullptr; }
    void AfterSave() override;
    void AfterDelete() override;

private:
    static EditorSpec SpecOf(const EditorLayout& layout);

    EditorLayout layout_;
    EditorCaller* caller_;
    std::span<const ScreenField> fields_;
    Table lookups_;
    std::string settled_;
};

}  // namespace bwps::editors

#endif
