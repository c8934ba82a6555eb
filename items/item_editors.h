// What the product and service editors share: their frame (ItemEditor),
// the code, description, status and account fields they open with, their
// user-defined values, their note files and the right and
// availability checks of their keys.
#ifndef BWPS_ITEMS_ITEM_EDITORS_H
#define BWPS_ITEMS_ITEM_EDITORS_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include <bwps/message_names.h>
#include <bwps/string_names.h>
#include "bwps/accounts.h"
#include "bwps/catalogue.h"
#include "bwps/code_editors.h"
#include "bwps/db_table.h"
#include "bwps/editor_frame.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/right_names.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "bwps/setup_screens.h"
#include "bwps/table.h"
#include "bwps/udf.h"
#include "bwps/users.h"
#include "fx.h"
#include "recman.h"

namespace bwps::items {

// Whether the signed-in user holds a right (no message).
inline bool HasRight(int right)
{
    char user[BWPS_USER_ID_SIZE + 1] = {};
    std::memcpy(user, GetSessionPaths()->UserId, BWPS_USER_ID_SIZE);
    return CheckUserAccess(right, 0, user, 0) != 0;
}

// The "not available" answer of a key whose screen this build lacks.
inline int NotAvailable(const char* screen)
{
    char text[128];
    std::snprintf(text, sizeof text, "%s is not available in this build.", screen);
    FxMessageBox(nullptr, text, nullptr, 0x40, 0);
    return FX_STAY;
}

// A question with its buttons; the button chosen (choice: the one offered).
inline int Ask(int message, const char* buttons, int choice)
{
    AskMessage(message, MESSAGE_DEFAULT_CONTEXT, &choice, buttons,
               LibraryColorSets() + 5 * COLOR_SET_SIZE, -1, -1, 0, 0, 0);
    return choice;
}

// Removes the note file of a deleted item (after a question unless quiet):
// only a plain name in the folder of the item's file, never a path
// elsewhere nor anything but a file.
template <std::size_t N>
void RemoveNoteFile(FileNo file, const char (&noteName)[N], bool ask)
{
    const std::string note = text::FieldTrim(noteName);
    if (note.empty() || note.find('/') != std::string::npos ||
        note.find('\\') != std::string::npos || note.find("..") != std::string::npos || note == ".")
        return;
    char onDisk[FOLDER_BUFFER_SIZE * 2] = {};
    if (GetNoteFilePath(note.c_str(), No(file), onDisk, sizeof onDisk) == 0)
        return;
    std::error_code ec;
    const std::filesystem::path path = onDisk;
    if (!std::filesystem::is_regular_file(path, ec))
        return;
    if (ask && Ask(msg::kDeleteNotes, MESSAGE_BUTTONS_YES_NO, 1) != 1)
        return;
    std::filesystem::remove(path, ec);
}

// Whether the other item file (open as other) holds the code: found, the
// message is shown. A read that fails otherwise is reported and answers
// unreadable.
inline bool HeldByOtherFile(Table& other, FileNo file, const std::string& code, int message,
                            bool unreadable)
{
    KeyBuffer key;
    std::memcpy(key.bytes, code.data(), std::min<std::size_t>(code.size(), 14));
    uint8_t record[1024];
    const Status s = other.Get(B_GET_EQUAL, key.bytes, record, sizeof record);
    if (s.Ok()) {
        ShowMessage(message, MESSAGE_DEFAULT_CONTEXT);
        return true;
    }
    if (s.Is(B_KEY_NOT_FOUND))
        return false;
    ReportRecordManagerError(s.status, 1, B_GET_EQUAL, No(file), 0);
    return unreadable;
}

// Whether the ledger takes the account as an item's interfaced account
// (its refusal shown).
inline bool AccountAccepted(Table& accounts, const std::string& account)
{
    char department[16] = {};
    std::snprintf(department, sizeof department, "%s", account.c_str());
    TagAccount record{};
    return ValidateInterfaceAccounts(accounts.Handle(), department, &record) != 0;
}

// F5 on an item's account field: the ledger's accounts from the field's
// text (start: the text to begin at instead), the account picked put into
// the field (context: the form's screen); with accepted, only an account
// the ledger takes as an interface account (the refusal shown). Not
// interfaced, the message says so.
inline int PickAccount(FxForm* form, void* context, int field, Table& accounts, bool interfaced,
                       const char* start = nullptr, bool accepted = false)
{
    if (!interfaced) {
        ShowMessage(msg::kNotInterfaced, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    char number[64] = {};
    std::snprintf(number, sizeof number, "%s",
                  start != nullptr ? start : text::Trim(FxFieldGet(form, field)).c_str());
    uint8_t account[1024] = {};
    const int answer =
        FlyAccountInterface(number, 0, accounts.Handle(), account, 6, 1, 10, 65, nullptr);
    if (answer != ACCOUNT_INTERFACE_PICKED)
        return FX_STAY;
    if (accepted && !AccountAccepted(accounts, text::Trim(number)))
        return FX_STAY;
    FxFieldSet(form, field, text::Trim(number).c_str());
    FxFormRedrawAfterPick(context, form);
    return FX_LOOKUP_SET;
}

// Deletes the user-defined values of a deleted item; none is no fault.
inline void DeleteItemUdf(FileNo master, const char* code)
{
    CBwUDFDPS udf(No(master));
    if (udf.Open()) {
        udf.InitStruct(code);
        udf.Delete();
        udf.Close();
    }
}

// A record kept beside a product or a service under the item's code (the
// first field of either record) by the editor frame: its user-defined
// values, a product's picture file.
template <class Companion>
class ItemCompanion : public EditorCompanion {
public:
    template <class... Args>
    explicit ItemCompanion(Args... args) : table_(args...)
    {
    }
    bool Open() override { return table_.Open(); }
    void Close() override { table_.Close(); }
    void Start(const void* record, bool existing) override
    {
        const char* code = static_cast<const char*>(record);
        if (!existing || !table_.FindKey(code))
            table_.Reset(code);
    }
    // The record may have been started before its code was typed.
    bool Save(const void* record) override
    {
        table_.Recode(static_cast<const char*>(record));
        return table_.Save();
    }
    bool Delete(const void* record) override
    {
        table_.Recode(static_cast<const char*>(record));
        return table_.Delete();
    }
    Companion& Table() { return table_; }

private:
    Companion table_;
};

using ItemUdfCompanion = ItemCompanion<CBwUDFDPS>;

// What tells one item editor from the other: its file, screen and window,
// the entity of its user-defined values and of its audit entries, the
// rights of its user and the status column of its file's inactive index.
struct ItemKind {
    FileNo file;
    const char* screenName;
    int top, left, bottom, right;  // the window
    int menu;
    char udfEntity;
    int auditEntity;
    int function;  // the right to open the editor
    int addRight, changeRight, deleteRight;
    int inactiveRight;  // the right to make an item inactive
    int statusColumn;
    int blankCodeMessage;  // a save or delete without a code
    int deleteQuestion;
    bool probeLock = false;  // a record another station holds is refused
};

// The help of the user-defined values of an item.
inline constexpr uint16_t kUdfValuePrompt = str::kItemUdfValue;

// The fields both item editors open with; their own follow from
// kFirstOwnField.
inline constexpr int kFirstOwnField = 5;

// The frame of the product and service editors (Item: the item's record,
// its code first, with its description, note name and status): the code,
// description, status and account fields they open with, the user-defined
// values kept beside the item, the interfaced account, and the keys both
// have. The editor binds its own keys after BindItemKeys.
template <class Item>
class ItemEditor : public EditorFrame {
public:
    int NoteNameKey();
    int ReplaceKey();
    int DescriptionsKey();
    int DeleteInactiveKey();
    // The editor's F3: its save first, then EditNotes.
    virtual int NotesKey() = 0;

protected:
    enum ItemField : int {
        kCode = 1,
        kDescription,
        kInactive,
        kAccount
    };
    static_assert(kAccount + 1 == kFirstOwnField);

    // Keys of both editors.
    enum ItemKey : int {
        kKeyNotes = FX_KEY_F3,
        kKeyHistory = FX_KEY_SHIFT_F3,
        kKeyNoteName = FX_KEY_SHIFT_F4,
        kKeyReplace = FX_KEY_SHIFT_F6,
        kKeyDescriptions = FX_KEY_ALT_S,
        kKeyDeleteInactive = FX_KEY_ALT_U
    };
    // The right to delete the inactive items.
    static constexpr int kDeleteInactiveRight = right::kDeleteInactiveRecords;

    ItemEditor(const ItemKind& kind, TagLookUp* caller)
        : EditorFrame(ItemSpec(kind), caller), kind_(kind)
    {
        AddCompanion(UdfLabelsCompanion(kind.udfEntity));
        auto udf = std::make_unique<ItemUdfCompanion>(No(kind.file));
        udf_ = udf.get();
        AddCompanion(std::move(udf));
    }

    // The spec of an item file: its record with the code first, its window,
    // rights and questions; nested, the caller's record is the one edited.
    static EditorSpec ItemSpec(const ItemKind& kind)
    {
        EditorSpec s = EditorSpecOf<Item>(kind.file);
        s.screenName = kind.screenName;
        s.top = kind.top, s.left = kind.left, s.bottom = kind.bottom, s.right = kind.right;
        s.menu = kind.menu;
        s.probeLock = kind.probeLock;
        s.auditEntity = kind.auditEntity;
        s.function = kind.function;
        s.addRight = kind.addRight;
        s.changeRight = kind.changeRight;
        s.deleteRight = kind.deleteRight;
        s.blankCodeMessage = kind.blankCodeMessage;
        s.deleteQuestion = kind.deleteQuestion;
        s.workOnCallerRecord = true;
        return s;
    }

    Item& ItemRecord() { return *static_cast<Item*>(Record()); }
    bool Interfaced() const { return interfaced_; }
    static bool Saved(int answer) { return answer == FX_LEAVE || answer == FX_RECORD_DONE; }
    std::string FieldText(int field) { return text::Trim(FxFieldGet(Form(), field)); }

    // Whether the store is interfaced, and its interface accounts are set.
    bool PrepareInterface()
    {
        interfaced_ = IsInterfacedToAccounting() != 0;
        return CheckInterfaceAccountsSet(0, 5, 6, 4, 0) != 0;
    }
    // Opens the accounts and the editor's files (a null table is passed
    // over): a file that fails is reported, and all are closed.
    bool OpenFiles(std::initializer_list<std::pair<Table*, FileNo>> files);

    // The code, description, status and account of the item (its account:
    // account) into their fields; and back, but for the code.
    void ShowHead(const char (&account)[6]);
    void ReadHead(char (&account)[6]);
    // The status field is open to a user with the right to make items
    // inactive.
    void OfferInactive()
    {
        FxFieldSetDisplayOnly(Form(), kInactive, HasRight(kind_.inactiveRight) ? 0 : 1);
    }
    // Whether the status field makes an active item inactive: the save
    // then asks what a delete asks.
    bool MadeInactive()
    {
        return ReadYesNoChoice(Form(), kInactive) == 'Y' && ItemRecord().Status != 'I';
    }
    // The interfaced account of the field: missing (the message shown) or
    // refused by the ledger, the field is focused.
    int CheckAccount(int missingMessage);
    // F5 on the account field: the ledger's accounts.
    int LookUpAccount();

    // The labels of the user-defined values into the twelve fields from
    // firstLabel, their values into the twelve after them; and back.
    void ShowUdf(int firstLabel);
    void ReadUdf(int firstValue) { udf_->Table().ScreenToStruct(Form(), firstValue); }

    // The item saved, the file put on it again before another screen opens:
    // whether it was.
    bool SaveAndReposition()
    {
        if (!Saved(Save()))
            return false;
        Reposition();
        return true;
    }
    // The note file of the item after its save.
    int EditNotes();
    // Puts the file on the item again after another screen moved it.
    virtual void Reposition() = 0;
    // What goes with an inactive item that Alt+U deletes, after its
    // user-defined values.
    virtual void DeleteInactiveSatellites(const Item& item) = 0;

    void BindItemKeys();

    Table accounts_;

private:
    static int DeleteInactiveOne(void* data, long argument);

    const ItemKind kind_;
    ItemUdfCompanion* udf_ = nullptr;
    bool interfaced_ = false;
};

template <class Item>
void ItemEditor<Item>::BindItemKeys()
{
    auto bind = [this](int key, FxHandler handler) { FxSetKeyHandler(Form(), key, handler); };
    bind(kKeyNotes, EditorHandler<ItemEditor, &ItemEditor::NotesKey>);
    bind(kKeyNoteName, EditorHandler<ItemEditor, &ItemEditor::NoteNameKey>);
    bind(kKeyReplace, EditorHandler<ItemEditor, &ItemEditor::ReplaceKey>);
    bind(kKeyDescriptions, EditorHandler<ItemEditor, &ItemEditor::DescriptionsKey>);
    if (HasRight(kDeleteInactiveRight)) {
        bind(kKeyDeleteInactive, EditorHandler<ItemEditor, &ItemEditor::DeleteInactiveKey>);
        FxSetKeyCaption(Form(), kKeyDeleteInactive, "DELETE");
    }
}

template <class Item>
bool ItemEditor<Item>::OpenFiles(std::initializer_list<std::pair<Table*, FileNo>> files)
{
    auto open = [](Table* table, FileNo file) {
        const Status s = table == nullptr ? Status{} : table->Open(file);
        if (!s.Ok())
            s.Report();
        return s.Ok();
    };
    bool opened = open(&accounts_, FileNo::Accounts);
    for (auto it = files.begin(); opened && it != files.end(); ++it)
        opened = open(it->first, it->second);
    if (!opened) {
        accounts_.Close();
        for (auto [table, file] : files)
            if (table != nullptr)
                table->Close();
    }
    return opened;
}

template <class Item>
void ItemEditor<Item>::ShowHead(const char (&account)[6])
{
    const Item& item = ItemRecord();
    FxFieldSet(Form(), kCode, text::FieldTrim(item.Code).c_str());
    FxFieldSet(Form(), kDescription, text::FieldTrim(item.Description).c_str());
    PutYesNoChoice(Form(), kInactive, item.Status == 'I' ? 'Y' : 'N');
    FxFieldSet(Form(), kAccount, text::FieldTrim(account).c_str());
}

template <class Item>
void ItemEditor<Item>::ReadHead(char (&account)[6])
{
    Item& item = ItemRecord();
    text::Put(item.Description, std::string(FxFieldGet(Form(), kDescription)));
    item.Status = ReadYesNoChoice(Form(), kInactive) == 'Y' ? 'I' : 'A';
    text::Put(account, FieldText(kAccount));
}

template <class Item>
int ItemEditor<Item>::CheckAccount(int missingMessage)
{
    const std::string account = FieldText(kAccount);
    if (account.empty())
        ShowMessage(missingMessage, MESSAGE_DEFAULT_CONTEXT);
    else if (AccountAccepted(accounts_, account))
        return FX_GO_ON;
    FxFocusField(Form(), kAccount);
    return FX_STAY_FOCUSED;
}

template <class Item>
int ItemEditor<Item>::LookUpAccount()
{
    return PickAccount(Form(), Context(), kAccount, accounts_, Interfaced());
}

template <class Item>
void ItemEditor<Item>::ShowUdf(int firstLabel)
{
    static const int kKinds[3] = {UDF_TEXT, UDF_AMOUNT, UDF_DATE};
    static const int kCounts[3] = {6, 4, 2};
    int field = firstLabel;
    for (int kind = 0; kind < 3; ++kind) {
        for (int i = 1; i <= kCounts[kind]; ++i, ++field) {
            char label[64] = {};
            if (CBwUDFSMngr::IsActive())
                CBwUDFSMngr::GetLabel(kind_.udfEntity, kKinds[kind], i, label, sizeof label);
            FxFieldSet(Form(), field, label);
        }
    }
    udf_->Table().StructToScreen(Form(), field);
}

template <class Item>
int ItemEditor<Item>::EditNotes()
{
    const std::string code = RecordCode();
    EditRecordNotes(ItemRecord().NoteName, code.c_str(), No(Spec().file));
    Reposition();
    return FX_STAY;
}

template <class Item>
int ItemEditor<Item>::NoteNameKey()
{
    if (!SaveAndReposition())
        return FX_STAY;
    const std::string code = RecordCode();
    char name[32] = {};
    std::memcpy(name, ItemRecord().NoteName, sizeof ItemRecord().NoteName);
    RSEditNoteName(name, code.c_str(), No(Spec().file));
    return FX_STAY;
}

template <class Item>
int ItemEditor<Item>::ReplaceKey()
{
    if (RSSearchReplaceCode == nullptr)
        return NotAvailable("RSSearchReplaceCode");
    const std::string before = RecordCode().empty() ? ScreenCode() : RecordCode();
    if (!Saved(Save()))
        return FX_STAY;
    RSSearchReplaceCode(No(Spec().file), File().Handle(), before.c_str());
    return FX_RECORD_DONE;
}

template <class Item>
int ItemEditor<Item>::DescriptionsKey()
{
    if (RSEditItemDescr == nullptr)
        return NotAvailable("RSEditItemDescr");
    if (!Saved(Save()))
        return FX_STAY;
    const std::string code = RecordCode();
    RSEditItemDescr(code.c_str(), No(Spec().file));
    return FX_GO_ON;
}

template <class Item>
int ItemEditor<Item>::DeleteInactiveOne(void* data, long argument)
{
    auto* editor = reinterpret_cast<ItemEditor*>(argument);
    const Item item = *static_cast<const Item*>(data);
    DeleteItemUdf(editor->Spec().file, item.Code);
    editor->DeleteInactiveSatellites(item);
    return 0;
}

template <class Item>
int ItemEditor<Item>::DeleteInactiveKey()
{
    if (Ask(msg::kConfirmDeleteInactive, MESSAGE_BUTTONS_CONTINUE_CANCEL, 2) != 1)
        return FX_STAY;
    Item work{};
    const int status = CDbTblActiveRecs::DeleteInactiveRecords(
        No(Spec().file), File().Handle(), kind_.statusColumn, 'I', &work, DeleteInactiveOne,
        reinterpret_cast<long>(this));
    if (status != 0) {
        ReportRecordManagerError(status, 1, B_DELETE, No(Spec().file), 0);
        return FX_STAY;
    }
    return FX_RECORD_DONE;
}

}  // namespace bwps::items

#endif
