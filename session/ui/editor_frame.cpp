// The frame of the record-maintenance screens: start and end in a fixed
// order, the code field, save, delete and lookup of one master record, the
// audit log and nested runs from a pick list.
#include "bwps/editor_frame.h"

#include <cstring>

#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/screen_utils.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "bwps/stored_text.h"
#include "bwps/users.h"
#include "recman.h"

namespace bwps {

namespace {

// The signed-in user as a NUL-ended id.
std::string SessionUser()
{
    const SessionBlock* session = GetSessionPaths();
    char user[BWPS_USER_ID_SIZE + 1] = {};
    std::memcpy(user, session->UserId, BWPS_USER_ID_SIZE);
    return user;
}

template <int (EditorFrame::*Method)()>
int FrameHandler(void* context)
{
    return (EditorFrame::Of(context).*Method)();
}

}  // namespace

EditorCompanion::~EditorCompanion() = default;

EditorFrame::EditorFrame(const EditorSpec& spec, TagLookUp* caller) : spec_(spec), caller_(caller)
{
    context_.editor = this;
    own_.assign(static_cast<size_t>(spec_.recordLength), 0);
    record_ = own_.data();
}

EditorFrame::~EditorFrame() = default;

void EditorFrame::AddCompanion(std::unique_ptr<EditorCompanion> companion)
{
    if (companion != nullptr)
        companions_.push_back(std::move(companion));
}

bool EditorFrame::StartCompanions(size_t* opened)
{
    *opened = 0;
    for (auto& companion : companions_) {
        if (!companion->Open())
            return false;
        ++*opened;
    }
    return true;
}

void EditorFrame::CloseCompanions(size_t opened)
{
    while (opened > 0)
        companions_[--opened]->Close();
}

void EditorFrame::StartSetCompanions()
{
    for (auto& companion : companions_)
        companion->Start(record_, existing_);
}

int EditorFrame::Run()
{
    const std::string user = SessionUser();
    // 1. access: the screen's function, nested the pick list's right; the
    // may-delete flag without a message
    if (Nested() && spec_.nestedGroupFunction != 0 &&
        !CheckUserGroupAccess(spec_.nestedGroupFunction))
        return 0;
    if (spec_.function != 0 && !CheckUserAccessOrMessage(spec_.function, user.c_str(), 1))
        return 0;
    mayDelete_ =
        spec_.deleteRight == 0 || CheckUserAccess(spec_.deleteRight, 0, user.c_str(), 0) != 0;
    // 2. the editor's own gates
    existing_ = false;
    loadedCode_.clear();
    if (!Prepare())
        return 0;
    // 3. the table copy, the screen context
    const std::span<const ScreenField> fields = Template();
    table_.assign(fields.begin(), fields.end());
    if (table_.empty() || table_.back().number != 0)
        table_.push_back(ScreenField{});
    FxAppBegin(&context_.fx);
    // 4. the record's companions
    size_t opened = 0;
    if (!StartCompanions(&opened)) {
        CloseCompanions(opened);
        FxAppEnd(&context_.fx);
        return 0;
    }
    // 5. the file: nested, the pick list's open file
    TagLookUpData* data = Nested() ? caller_->Data : nullptr;
    const Status open = data != nullptr    ? file_.Borrow(spec_.file, data->Handle)
                        : lent_ != nullptr ? file_.Borrow(spec_.file, *lent_)
                                           : file_.Open(spec_.file);
    // 6. the form
    bool started = open.Ok();
    if (!open.Ok())
        open.Report();
    else
        started = FxFormLoad(&form_, table_.data(), 1) != 0;
    int savedKey = 0, savedSecond = 0;
    bool keySaved = false;
    if (started) {
        // 8. the handlers into the table copy
        if (spec_.codeField > 0) {
            ScreenField& code = table_[static_cast<size_t>(spec_.codeField - 1)];
            if (code.exitHandler == nullptr)
                code.exitHandler = FrameHandler<&EditorFrame::CodeCheck>;
        }
        BindFields(table_.data());
        // 9. the window
        started = FxWindowCreate(&window_, spec_.top, spec_.left, spec_.bottom, spec_.right, 1, 0,
                                 ' ', nullptr) == 0;
    }
    if (started) {
        FxWindowSetName(&window_, spec_.screenName);
        // 10. the keys: the standard ones, then the frame's and the editor's
        SetupStandardScreen(&form_, spec_.keyOptions, spec_.menu);
        FxSetKeyHandler(&form_, kKeyLookUp, FrameHandler<&EditorFrame::LookUpKey>);
        FxSetKeyFields(&form_, kKeyLookUp, &EditorFrame::LookUpFields);
        FxSetKeyHandler(&form_, kKeyDelete, FrameHandler<&EditorFrame::Delete>);
        FxSetKeyHandler(&form_, kKeySave, FrameHandler<&EditorFrame::Save>);
        BindKeys();
        // 11. nested: the pick list's key and record
        if (Nested())
            BindNestedKeys();
        // F8 of the standard keys stays on the key bar only where the editor
        // gave it something to do
        FxHandler newKey = nullptr;
        const int newBound = FxKeyBinding(&form_, kKeyNewList, &newKey);
        if (newBound == 0 || (newBound > 0 && newKey == nullptr))
            FxReleaseKey(&form_, kKeyNewList);
        if (Nested()) {
            file_.Keys(savedKey, savedSecond);
            keySaved = true;
            file_.SetKey(0);
            int32_t word = 0;
            if (caller_->WorkArea != nullptr)
                std::memcpy(&word, caller_->WorkArea, sizeof word);
            const bool buffer = data != nullptr && data->Record != nullptr &&
                                data->RecordLength >= spec_.recordLength;
            if (spec_.workOnCallerRecord && buffer)
                record_ = data->Record;
            if (word == kEditorEdit && buffer) {
                if (record_ != data->Record)
                    std::memcpy(record_, data->Record, static_cast<size_t>(spec_.recordLength));
                startPending_ = true;
            } else {
                ClearRecord();
            }
            keyWord_ = kEditorNothingWritten;
            if (caller_->WorkArea != nullptr)
                std::memcpy(caller_->WorkArea, &keyWord_, sizeof keyWord_);
        } else if (!startPending_) {
            // 12. top level: the record starts as a new one
            ClearRecord();
        }
        // 13. the audit log
        audit_ = std::make_unique<AuditLog>();
        audit_->SetUser(GetSessionPaths()->UserLevel == BWPS_SUPERVISOR_LEVEL ? SUPERVISOR_USER_ID
                                                                              : user.c_str());
        audit_->SetBrmProdtId(100,
                              static_cast<unsigned char>(IsInterfacedToAccounting() != 0 ? 1 : 0));
        // 14. the form's callbacks
        form_.newRecord = FrameHandler<&EditorFrame::NewRecord>;
        form_.question = AskChoiceMessage;
        // 15. the main window's period heading is held off while the screen runs
        const int heading = ReportGetPeriodHeadingOff();
        ReportSetPeriodHeadingOff(1);
        // 16. the type-ahead sources into their fields
        MakeTypeAhead();
        // 17. the run
        FxWindowAttachForm(&window_, &form_, 0);
        DrawTexts();
        FxAppRun(&context_.fx, Nested() ? 1 : 0);
        // 18. the end, in reverse: the type-ahead sources first
        DropTypeAhead();
        ReportSetPeriodHeadingOff(heading);
        audit_.reset();
        FxWindowClose(&window_, 1);
    }
    FxAppEnd(&context_.fx);
    // 19. nested: the pick list's key as it was, and the key word
    if (keySaved)
        file_.SetKey(savedKey, savedSecond);
    file_.Close();
    CloseCompanions(opened);
    if (!Nested() || !started)
        return 0;
    if (caller_->WorkArea != nullptr)
        std::memcpy(caller_->WorkArea, &keyWord_, sizeof keyWord_);
    return keyWord_;
}

void EditorFrame::AttachTypeAhead(std::unique_ptr<AutoFill> source,
                                  std::initializer_list<int> fields)
{
    if (source == nullptr)
        return;
    for (int number : fields)
        for (ScreenField& f : table_)
            if (f.number != 0 && f.number == number)
                f.typeAhead = source.get();
    typeAhead_.push_back(std::move(source));
}

void EditorFrame::DropTypeAhead()
{
    for (ScreenField& f : table_)
        f.typeAhead = nullptr;
    // the last made goes first: an active source drops its own index
    while (!typeAhead_.empty())
        typeAhead_.pop_back();
}

std::string EditorFrame::RecordCode() const
{
    const char* code = static_cast<const char*>(record_) + spec_.codeOffset;
    const size_t n = strnlen(code, static_cast<size_t>(spec_.codeLength));
    return bwps::text::Trim(std::string(code, n).c_str());
}

std::string EditorFrame::NormaliseCode(const std::string& typed)
{
    return bwps::text::Trim(typed.c_str());
}

std::string EditorFrame::ScreenCode()
{
    return NormaliseCode(FxFieldGet(&form_, spec_.codeField));
}

void EditorFrame::PutCode(void* field, const std::string& code) const
{
    text::PutPadded(static_cast<char*>(field), static_cast<size_t>(spec_.codeLength), code,
                    text::PadOf(spec_.file, spec_.codeOffset));
}

void EditorFrame::SetRecordCode(const std::string& code)
{
    PutCode(static_cast<char*>(record_) + spec_.codeOffset, code);
}

void EditorFrame::StartWith(const void* record)
{
    std::memcpy(record_, record, static_cast<size_t>(spec_.recordLength));
    startPending_ = true;
}

void EditorFrame::FillKey(KeyBuffer& key) const
{
    key.Clear();
    std::memcpy(key.bytes, static_cast<const char*>(record_) + spec_.codeOffset,
                static_cast<size_t>(spec_.codeLength));
}

void EditorFrame::SetKey(int key, bool on)
{
    FxHandler handler = nullptr;
    if (FxKeyBinding(&form_, key, &handler) != 0)
        FxSetKeyState(&form_, key, on ? 1 : 0);
}

void EditorFrame::SetDeleteKey()
{
    SetKey(kKeyDelete, existing_ && mayDelete_ && RecordMayBeDeleted());
}

int EditorFrame::NewRecord()
{
    if (startPending_) {
        // nested F9: the pick list's record is loaded from the file
        startPending_ = false;
        const std::string code = RecordCode();
        int answer = FX_GO_ON;
        if (!code.empty()) {
            FxFieldSet(&form_, spec_.codeField, code.c_str());
            const Load load = LoadByCode(code, &answer);
            if (load == Load::Started) {
                // not stored: the record as it was given, a new one
                StartSetCompanions();
                RecordToScreen();
                SetDeleteKey();
            }
            if (load != Load::Refused) {
                AfterNewRecord();
                return FX_GO_ON;
            }
        }
        ClearRecord();
    } else if (!Nested()) {
        ClearRecord();
    }
    existing_ = false;
    loadedCode_.clear();
    StartSetCompanions();
    RecordToScreen();
    SetDeleteKey();
    AfterNewRecord();
    return FX_GO_ON;
}

EditorFrame::Load EditorFrame::LoadByCode(const std::string& code, int* answer)
{
    std::vector<uint8_t> found(static_cast<size_t>(spec_.recordLength), 0);
    KeyBuffer key;
    PutCode(key.bytes, code);
    Status s = file_.Get(B_GET_EQUAL, key.bytes, found.data(), spec_.recordLength);
    if (s.Ok() && spec_.probeLock) {
        // a record another station holds cannot be opened; no lock is kept
        s = file_.Get(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, key.bytes, found.data(),
                      spec_.recordLength);
        file_.UnlockAll();
        if (!s.Ok()) {
            s.Report();
            FxFieldSet(&form_, spec_.codeField, " ");
            *answer = FX_STAY;
            return Load::Refused;
        }
    }
    if (s.Ok()) {
        std::memcpy(record_, found.data(), found.size());
        existing_ = true;
        loadedCode_ = code;
        storedCode_ = RecordCode();
        StartSetCompanions();
        RecordToScreen();
        SetDeleteKey();
        AfterLoad();
        // the record as stored: nothing to lose by leaving yet
        FxFormSetChanged(&form_, 0);
        *answer = FX_GO_ON;
        return Load::Loaded;
    }
    if (StartsNew(s)) {
        if (CodeTakenElsewhere(code)) {
            FxFieldSet(&form_, spec_.codeField, " ");
            *answer = FX_STAY;
            return Load::Refused;
        }
        if (existing_) {
            // the shown record was another one: a new record under this code
            ClearRecord();
            SetRecordCode(code);
            existing_ = false;
            StartSetCompanions();
            RecordToScreen();
        }
        existing_ = false;
        loadedCode_.clear();
        SetDeleteKey();
        AfterLoad();
        *answer = FX_GO_ON;
        return Load::Started;
    }
    s.Report();
    *answer = FX_STAY;
    return Load::Refused;
}

int EditorFrame::CodeCheck()
{
    const std::string code = ScreenCode();
    if (code.empty()) {
        ShowMessage(spec_.blankCodeMessage, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    int answer = FX_GO_ON;
    LoadByCode(code, &answer);
    return answer;
}

int EditorFrame::Reload()
{
    std::string code = ScreenCode();
    if (code.empty())
        code = loadedCode_;
    int answer = FX_GO_ON;
    if (!code.empty())
        LoadByCode(code, &answer);
    FxFocusField(&form_, spec_.codeField);
    return FX_STAY_FOCUSED;
}

int EditorFrame::Save()
{
    // a value the cursor could not leave its field with is not saved
    if (FxFieldRefused(&form_))
        return FX_STAY;
    std::string code = ScreenCode();
    const bool numbered = code.empty() && BlankCodeAccepted();
    if (code.empty() && !numbered) {
        ShowMessage(spec_.blankCodeMessage, MESSAGE_DEFAULT_CONTEXT);
        FxFocusField(&form_, spec_.codeField);
        return FX_STAY_FOCUSED;
    }
    if (existing_ && code != loadedCode_) {
        // the code was typed over and not yet checked: the file stands on
        // the record of the old code, which an update would rename
        CodeCheck();
        FxFocusField(&form_, spec_.codeField);
        return FX_STAY_FOCUSED;
    }
    const int right = existing_ ? spec_.changeRight : spec_.addRight;
    if (right != 0 && !CheckUserAccess(right, 0, SessionUser().c_str(), 1))
        return Nested() ? FX_LEAVE : FX_RECORD_DONE;
    const int check = CheckBeforeSave();
    if (check != FX_GO_ON)
        return check;
    const std::string typed = code;
    if (existing_)
        code = storedCode_;  // an update keeps the code as it is stored
    ScreenToRecord();
    if (!MaySave())
        return FX_STAY;
    if (numbered) {
        const int given = NumberRecord(&code);
        if (given != FX_GO_ON)
            return given;
    }
    const int op = existing_ ? B_UPDATE : B_INSERT;
    const int entity = spec_.auditEntity != 0 && KeySlot() == kKeySave ? spec_.auditEntity : -1;
    // The record, its log entry and its companions are written in one batch:
    // a companion that fails leaves the stored record as it was.
    for (;;) {
        WriteBatch batch;
        if (!batch.Begun().Ok()) {
            batch.Begun().Report();
            return FX_STAY;
        }
        SetRecordCode(code);
        KeyBuffer key;
        FillKey(key);
        const int status =
            audit_->ADbModify(entity, code.c_str(), static_cast<int16_t>(op), file_, key.bytes,
                              record_, static_cast<int16_t>(spec_.recordLength), -1);
        if (numbered && status == B_DUPLICATE_KEY) {
            batch.Abort();
            const int again = RenumberAfterDuplicate(&code);
            if (again != FX_GO_ON) {
                SetRecordCode(std::string());
                return again;
            }
            continue;
        }
        if (status != 0) {
            batch.Abort();
            ReportRecordManagerError(status, 1, op, No(spec_.file), 0);
            if (status == B_CONFLICT || status == B_DUPLICATE_KEY)
                return Reload();
            return FX_STAY;
        }
        for (auto& companion : companions_) {
            if (!companion->Save(record_)) {
                // the companion has told why
                batch.Abort();
                if (numbered)
                    SetRecordCode(std::string());
                return FX_STAY;
            }
        }
        const Status committed = batch.Commit();
        if (!committed.Ok()) {
            committed.Report();
            return FX_STAY;
        }
        break;
    }
    loadedCode_ = existing_ ? typed : code;
    storedCode_ = code;
    existing_ = true;
    FxFormSetChanged(&form_, 0);
    FxShowStatusText("Saved.");
    AfterSave();
    if (Nested())
        keyWord_ = kEditorSaved;
    return LeaveAfterSave() ? FX_LEAVE : FX_RECORD_DONE;
}

int EditorFrame::Delete()
{
    const std::string code = ScreenCode();
    if (code.empty()) {
        ShowMessage(spec_.blankCodeMessage, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    if (!existing_ || !mayDelete_ || !RecordMayBeDeleted())
        return FX_STAY;
    if (code != loadedCode_) {
        // the shown code is not the record the file stands on
        CodeCheck();
        FxFocusField(&form_, spec_.codeField);
        return FX_STAY_FOCUSED;
    }
    const int check = CheckBeforeDelete();
    if (check != FX_GO_ON)
        return check;
    int choice = 1;
    AskMessage(spec_.deleteQuestion, MESSAGE_DEFAULT_CONTEXT, &choice, MESSAGE_BUTTONS_YES_NO,
               LibraryColorSets() + 5 * COLOR_SET_SIZE, -1, -1, 0, 0, 0);
    if (choice != 1)
        return FX_STAY;
    KeyBuffer key;
    FillKey(key);
    const int entity = spec_.auditEntity != 0 ? spec_.auditEntity : -1;
    const int status = audit_->ADbModify(entity, code.c_str(), B_DELETE, file_, key.bytes, record_,
                                         static_cast<int16_t>(spec_.recordLength), -1);
    if (status != 0) {
        ReportRecordManagerError(status, 1, B_DELETE, No(spec_.file), 0);
        if (status == B_CONFLICT)
            return Reload();
        return FX_STAY;
    }
    for (auto& companion : companions_)
        companion->Delete(record_);
    ClearRecord();
    existing_ = false;
    loadedCode_.clear();
    FxShowStatusText("Deleted.");
    if (Nested())
        keyWord_ = kEditorDeleted;
    AfterDelete();
    return FX_RECORD_DONE;
}

int EditorFrame::LookUpKey()
{
    const int field = form_.currentField;
    return LooksUp(field) ? LookUp(field) : FX_STAY;
}

int EditorFrame::LookUpFields(void* context, FxForm* form, int field)
{
    EditorFrame& editor = Of(context);
    return form == &editor.form_ && editor.LooksUp(field) ? 1 : 0;
}

int EditorFrame::LoadPicked(const void* picked)
{
    const char* code = static_cast<const char*>(picked) + spec_.codeOffset;
    const std::string text = bwps::text::Trim(
        std::string(code, strnlen(code, static_cast<size_t>(spec_.codeLength))).c_str());
    if (text.empty())
        return FX_STAY;
    FxFieldSet(&form_, spec_.codeField, text.c_str());
    int answer = FX_GO_ON;
    if (LoadByCode(text, &answer) == Load::Refused)
        return answer;
    FxFormRedrawAfterPick(&context_, &form_);
    return FX_LOOKUP_SET;
}

}  // namespace bwps
