// User access rights: the rights set of one user with its default rights,
// the user-access screen RSEditUserAccess (user id, password, rights by
// copy or by function, warehouse access) and the secured-function list in
// which a user's rights are granted by function.
#include "bwps/user_rights.h"
#include "bwps/string_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <bwps/message_names.h>
#include "bwps/fixed_text.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/neighbours.h"
#include "bwps/ordinals.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "bwps/session.h"
#include "bwps/users.h"
#include "fx.h"
#include "recman.h"
#include "setup/user_rights_internal.h"
#include "text_encoding.h"

using bwps::FileNo;
using bwps::KeyBuffer;
using bwps::Status;
using bwps::Table;

namespace {

// One entry of the defaults table: an index into the rights set and the flag that index takes by
// default, always 'Y' or 'N'.
struct DefaultRight {
    int index;
    char flag;
};

// Flag indexes 38 and 99 (rights 39 and 100) are granted by default.
constexpr DefaultRight kDefaultRights[UserRightsSet::kDefaultCount] = {
    {12, 'N'}, {21, 'N'}, {28, 'N'}, {35, 'N'}, {36, 'N'}, {38, 'Y'},  {39, 'N'},
    {67, 'N'}, {71, 'N'}, {72, 'N'}, {74, 'N'}, {75, 'N'}, {76, 'N'},  {77, 'N'},
    {78, 'N'}, {79, 'N'}, {80, 'N'}, {82, 'N'}, {83, 'N'}, {84, 'N'},  {85, 'N'},
    {95, 'N'}, {96, 'N'}, {97, 'N'}, {98, 'N'}, {99, 'Y'}, {100, 'N'},
};

// Normalises any flag to 'Y' or 'N'. Only an exact 'Y' grants, so 'y', ' ' and '\0' all become
// 'N'.
char YesOrNo(char flag)
{
    return flag == 'Y' ? 'Y' : 'N';
}

}  // namespace

// ---- the rights set

UserRightsSet::UserRightsSet() : flags_{} {}

UserRightsSet::~UserRightsSet() = default;

// Reads kCount characters from flags and normalises each one. The caller must supply at least
// kCount characters. A null pointer revokes every right.
void UserRightsSet::SetFromString(const char* flags)
{
    for (int i = 0; i < kCount; ++i)
        flags_[i] = flags != nullptr ? YesOrNo(flags[i]) : 'N';
}

// Every flag takes the same normalised value, so SetAll('y') revokes everything.
void UserRightsSet::SetAll(char flag)
{
    std::memset(flags_, YesOrNo(flag), sizeof flags_);
}

// Indexes outside 0..kCount-1 are ignored and nothing is written.
void UserRightsSet::SetRight(int index, char flag)
{
    if (index >= 0 && index < kCount)
        flags_[index] = YesOrNo(flag);
}

// An out-of-range index answers '\0', which is neither 'Y' nor 'N', so callers that compare with
// 'Y' treat it as not granted.
char UserRightsSet::Right(int index) const
{
    return index >= 0 && index < kCount ? flags_[index] : '\0';
}

// Only the indexes listed in kDefaultRights are compared. Every other flag may hold anything and
// the set still counts as default.
bool UserRightsSet::IsDefault() const
{
    for (const DefaultRight& d : kDefaultRights)
        if (flags_[d.index] != d.flag)
            return false;
    return true;
}

// Writes only the listed indexes; every other flag keeps its value.
void UserRightsSet::ApplyDefaults()
{
    for (const DefaultRight& d : kDefaultRights)
        flags_[d.index] = d.flag;
}

// Searches the defaults table in order. For index 12 it answers true and sets 'N'. For an unlisted
// index such as 13 it answers false and leaves *flag untouched.
bool UserRightsSet::GetDefault(int index, char* flag)
{
    for (const DefaultRight& d : kDefaultRights)
        if (d.index == index) {
            if (flag != nullptr)
                *flag = d.flag;
            return true;
        }
    return false;
}

// ---- the steps of the screens

namespace bwps::rights {

namespace {

// Transforms each of the USER_RIGHT_COUNT rights characters in place. RightsToStored below applies
// the transform used when writing.
void RightsToPlain(char* rights)
{
    for (int i = 0; i < USER_RIGHT_COUNT; ++i)
        FxCharTransform88(&rights[i]);
}

void RightsToStored(char* rights)
{
    for (int i = 0; i < USER_RIGHT_COUNT; ++i)
        FxCharTransform89(&rights[i]);
}

// The plain record as the file keeps it: password and rights transformed.
UserRecord StoredForm(const UserRecord& plain)
{
    // Works on a copy, so the caller's plain record stays as the screen shows it. The last
    // password byte is forced to '\0' before the transform so the text conversion always meets a
    // terminator.
    UserRecord stored = plain;
    stored.Password[sizeof stored.Password - 1] = '\0';
    PlainToStoredText(stored.Password, static_cast<int>(sizeof stored.Password));
    RightsToStored(stored.Rights);
    return stored;
}

// Converts in place a record just read from the file, the inverse of StoredForm.
void ToPlainForm(UserRecord& record)
{
    record.Password[sizeof record.Password - 1] = '\0';
    StoredToPlainText(record.Password, static_cast<int>(sizeof record.Password));
    RightsToPlain(record.Rights);
}

// Walks every secured function of the file in key order: visit(function,
// key) answers its status, and the first failure ends the walk with it. The
// end of the file is success; another failed read is answered.
template <class Visit>
Status EachFunction(Table& file, Visit visit)
{
    KeyBuffer key;
    SecuredFunctionRecord function;
    Status s;
    for (s = file.Get(B_GET_FIRST, key, function); s.Ok();
         s = file.Get(B_GET_NEXT, key, function)) {
        const Status w = visit(function, key);
        if (!w.Ok())
            return w;
    }
    // A walk over an empty file also ends with NotFound, so it counts as success.
    return s.NotFound() ? Success() : s;
}

}  // namespace

// Clears the key first, so no bytes of an earlier key remain after the id. The typed id is trimmed
// at both ends, so " ABC " and "ABC" find the same user.
void MakeUserKey(KeyBuffer& key, const char* typed)
{
    key.Clear();
    MakeUserIdKey(reinterpret_cast<char*>(key.bytes), bwps::text::Trim(typed).c_str());
}

// Trims the typed id and upper-cases each typed character before comparing, so case and
// surrounding spaces do not hide the supervisor's id. A length difference answers false at once.
bool IsSupervisorId(const char* typed)
{
    const std::string id = bwps::text::Trim(typed);
    const std::size_t n = std::strlen(SUPERVISOR_USER_ID);
    if (id.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(id[i])) != SUPERVISOR_USER_ID[i])
            return false;
    return true;
}

// On any failed read the plain record is left as it was.
Status ReadUserForEdit(Table& users, const char* typed, UserRecord& plain)
{
    // The user shown before is no longer edited: other stations may have it.
    users.UnlockAll();
    KeyBuffer key;
    MakeUserKey(key, typed);
    UserRecord record;
    // Takes the lock without waiting, so a user that another station holds fails here instead of
    // blocking this screen.
    const Status s = users.Get(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, key, record);
    if (!s.Ok())
        return s;
    ToPlainForm(record);
    plain = record;
    return s;
}

// Starts a user that does not exist yet: every field zeroed, an empty password and every right
// 'N'. The id is copied from the key buffer so it has the same form as the file's key, with its
// last byte forced to '\0'.
void StartNewUser(const char* typed, UserRecord& plain)
{
    std::memset(&plain, 0, sizeof plain);
    KeyBuffer key;
    MakeUserKey(key, typed);
    std::memcpy(plain.UserId, key.bytes, sizeof plain.UserId);
    plain.UserId[sizeof plain.UserId - 1] = '\0';
    std::memset(plain.Rights, 'N', sizeof plain.Rights);
}

// Reads the source user without a lock, since it is only read, and replaces only plain's Rights.
// The id, password and warehouse flag stay. On failure plain is untouched.
Status CopyRightsFrom(Table& users, const char* typed, UserRecord& plain)
{
    KeyBuffer key;
    MakeUserKey(key, typed);
    UserRecord source;
    const Status s = users.Get(B_GET_EQUAL, key, source);
    if (!s.Ok())
        return s;
    RightsToPlain(source.Rights);
    std::memcpy(plain.Rights, source.Rights, sizeof plain.Rights);
    return s;
}

bool HasAnyRight(const UserRecord& plain)
{
    return std::memchr(plain.Rights, 'Y', sizeof plain.Rights) != nullptr;
}

// Steps in order: stored form, begin the batch, save the warehouse marks when given, then update
// or insert the user. Each failure returns before Commit, so the batch is committed only when
// every step succeeded.
Status WriteUser(Table& users, const UserRecord& plain, bool existing, CUserAccessTable* marks)
{
    UserRecord stored = StoredForm(plain);
    WriteBatch batch;
    if (!batch.Begun().Ok())
        return batch.Begun();
    // A failed save of the marks has no status of its own, so it is reported as an invalid insert
    // on the user-warehouses file.
    if (marks != nullptr && !marks->SaveMarks())
        return {B_INVALID_OPERATION, B_INSERT, FileNo::UserWarehouses};
    KeyBuffer key;
    // The key is the stored id bytes, the same form that StartNewUser and MakeUserKey build.
    std::memcpy(key.bytes, stored.UserId, sizeof stored.UserId);
    const Status s = existing ? users.Update(stored, &key) : users.Insert(stored, &key);
    if (!s.Ok())
        return s;
    return batch.Commit();
}

// Deletes the user's warehouse access first, then the user record the table is positioned on,
// which is the one ReadUserForEdit read and locked. Any failure returns before the commit.
Status DeleteUser(Table& users, CUserAccessTable& access)
{
    WriteBatch batch;
    if (!batch.Begun().Ok())
        return batch.Begun();
    const int status = access.DeleteUserAccess();
    if (status != 0)
        return {status, B_DELETE, FileNo::UserWarehouses};
    const Status s = users.Delete();
    if (!s.Ok())
        return s;
    return batch.Commit();
}

// ---- the secured-function list

PermitsList::PermitsList(UserRecord& plain) : record_(plain)
{
    // The list keeps a reference to the record, which must outlive it. Its working rights start
    // from the record's rights, and only Accept writes them back.
    rights_.SetFromString(plain.Rights);
}

// Stamps the row with this user's id, cut short so a terminator always fits, and with a mark that
// follows the working rights. It then rewrites the row using the key of the last read.
Status PermitsList::WriteMark(SecuredFunctionRecord& function, KeyBuffer& key)
{
    std::memset(function.LastUserId, 0, sizeof function.LastUserId);
    std::memcpy(function.LastUserId, record_.UserId,
                strnlen(record_.UserId, sizeof function.LastUserId - 1));
    function.Mark = Granted(function) ? uint8_t{SECURED_FUNCTION_MARK} : uint8_t{' '};
    return file_.Update(function, &key);
}

// Answers from the list's working rights, not from the row's stored mark.
bool PermitsList::Granted(const SecuredFunctionRecord& function) const
{
    return rights_.Right(function.FlagIndex) == 'Y';
}

// Opening rewrites every row's mark for this user, so the list shows this user's rights and not
// those of whoever opened it last. If that walk fails the file is closed again.
Status PermitsList::Open()
{
    Status s = file_.Open(FileNo::MenuRights);
    if (!s.Ok())
        return s;
    file_.SetKey(0);
    s = EachFunction(file_, [this](SecuredFunctionRecord& function, KeyBuffer& key) {
        return WriteMark(function, key);
    });
    if (!s.Ok())
        file_.Close();
    return s;
}

// A row whose flag index lies outside the set cannot be toggled, and the call succeeds doing
// nothing.
Status PermitsList::Toggle(const SecuredFunctionRecord& current)
{
    if (current.FlagIndex < 0 || current.FlagIndex >= UserRightsSet::kCount)
        return Success();
    rights_.SetRight(current.FlagIndex, Granted(current) ? 'N' : 'Y');
    // Every row of the same right shows the change: its stored mark too.
    const int keyBefore = file_.Key();
    // The list's key and row are saved because the walk below moves the file. Without restoring
    // them, the list would carry on from wherever the walk stopped.
    uint32_t position = 0;
    const bool placed = file_.Position(position).Ok();
    KeyBuffer key;
    key.Set(+current.Right);
    SecuredFunctionRecord function;
    Status result = Success();
    file_.SetKey(0);
    // Searches key 0 from the first row with this right number and walks on while the number stays
    // the same. For example, two menu entries that share right 39 are both re-marked.
    for (Status s = file_.Get(B_GET_EQUAL, key, function);
         s.Ok() && function.Right == current.Right; s = file_.Get(B_GET_NEXT, key, function)) {
        result = WriteMark(function, key);
        if (!result.Ok())
            break;
    }
    file_.SetKey(keyBefore);
    // When the position could not be read beforehand, the file is left wherever the walk ended.
    if (placed) {
        SecuredFunctionRecord scratch;
        file_.Direct(position, key, scratch);
    }
    return result;
}

// Rows that already show the wanted mark are not rewritten, so their last-user stamp stays as it
// was.
Status PermitsList::MarkAll(bool grant)
{
    rights_.SetAll(grant ? 'Y' : 'N');
    const uint8_t wanted = grant ? uint8_t{SECURED_FUNCTION_MARK} : uint8_t{' '};
    return EachFunction(file_, [&](SecuredFunctionRecord& function, KeyBuffer& key) {
        return function.Mark == wanted ? Success() : WriteMark(function, key);
    });
}

// Only rows whose flag index has a default are touched; all others keep their marks and working
// rights.
Status PermitsList::ApplyDefaults()
{
    return EachFunction(file_, [this](SecuredFunctionRecord& function, KeyBuffer& key) {
        char flag = 0;
        if (!UserRightsSet::GetDefault(function.FlagIndex, &flag))
            return Success();
        rights_.SetRight(function.FlagIndex, flag);
        const uint8_t wanted = flag == 'Y' ? uint8_t{SECURED_FUNCTION_MARK} : uint8_t{' '};
        return function.Mark == wanted ? Success() : WriteMark(function, key);
    });
}

// Starts from the record's current rights, so flags that no listed function refers to keep their
// stored values, even after MarkAll changed them in the working set.
Status PermitsList::Accept()
{
    char flags[USER_RIGHT_COUNT];
    std::memcpy(flags, record_.Rights, sizeof flags);
    KeyBuffer key;
    SecuredFunctionRecord function;
    Status s;
    for (s = file_.Get(B_GET_FIRST, key, function); s.Ok();
         s = file_.Get(B_GET_NEXT, key, function))
        if (function.FlagIndex >= 0 && function.FlagIndex < USER_RIGHT_COUNT)
            flags[function.FlagIndex] = Granted(function) ? 'Y' : 'N';
    // Any failure other than reaching the end of the file leaves both the record and the accepted
    // state unchanged.
    if (!s.NotFound())
        return s;
    // The record changes only when every listed function was read.
    std::memcpy(record_.Rights, flags, sizeof flags);
    accepted_ = true;
    return Success();
}

}  // namespace bwps::rights

using namespace bwps::rights;

// ---- EditUserPermits

namespace {

constexpr int kTitleString = 444;
constexpr int kQuestionColourSet = 5;
// the key rows of the list (F3, F7, Shift+F7 and F10 with their captions)
constexpr int kPermitsKeyList = 443;
constexpr int kPermitsFrame = 227;
// the help topic of the list
constexpr const char* kPermitsScreen = "EditUserPermits";

// Builds one row's text: the shown form of the mark, the right number in four columns and the name
// padded or cut to thirty. The row is copied into a local record, and the name into a buffer one
// byte longer, because the stored name need not end in '\0'.
void FormatFunction(LookUpDefinition* list, const void* record, char* text, int size)
{
    auto* permits = static_cast<PermitsList*>(list->Caller);
    SecuredFunctionRecord function;
    std::memcpy(&function, record, sizeof function);
    char name[sizeof function.Name + 1] = {};
    std::memcpy(name, function.Name, sizeof function.Name);
    std::snprintf(text, static_cast<std::size_t>(size), "%c %4d %-30.30s",
                  bwps::encoding::ShownMark(
                      permits->Granted(function) ? uint8_t{SECURED_FUNCTION_MARK} : uint8_t{' '}),
                  function.Right, name);
}

const uint8_t* QuestionColours()
{
    return LibraryColorSets() + 5 * kQuestionColourSet;
}

// Shift+F7 (the defaults) works only while the rights differ from them.
void ShowDefaultsKey(LookUpDefinition* list)
{
    const auto* permits = static_cast<const PermitsList*>(list->Caller);
    if (list->KeyForm != nullptr)
        FxSetKeyState(list->KeyForm, FX_KEY_SHIFT_F7, permits->DefaultsKeyOn() ? 1 : 0);
}

// Does nothing when the list is empty or has no current row. After the toggle it re-evaluates the
// defaults key and redraws, since a toggle can move the rights to or from their defaults. It
// returns 0, like every handler except the accept key.
int PermitToggleKey(LookUpDefinition* list)
{
    auto* permits = static_cast<PermitsList*>(list->Caller);
    if (list->RowCount < 1 || list->Record == nullptr)
        return 0;
    SecuredFunctionRecord current;
    std::memcpy(&current, list->Record, sizeof current);
    permits->Toggle(current).Report();
    ShowDefaultsKey(list);
    LookUpSendMsg(list, LOOKUP_REDRAW);
    return 0;
}

// Cancel is preselected (choice 3). Grant All answers 1 and Revoke All 2; a failed question or any
// other answer changes nothing.
int PermitAllKey(LookUpDefinition* list)
{
    auto* permits = static_cast<PermitsList*>(list->Caller);
    int choice = 3;
    char buttons[] = "\001Grant All,Revoke All,Cancel";
    if (AskMessage(bwps::msg::kMarkAll, MESSAGE_DEFAULT_CONTEXT, &choice, buttons,
                   QuestionColours(), -1, -1, 0, 0, 0) != 0)
        return 0;
    if (choice != 1 && choice != 2)
        return 0;
    permits->MarkAll(choice == 1).Report();
    ShowDefaultsKey(list);
    LookUpSendMsg(list, LOOKUP_REDRAW);
    return 0;
}

// The key is ignored while the rights already match the defaults. Only Continue (button 1) applies
// them; the preselected 2 or a failed question leaves the list as it was.
int PermitDefaultsKey(LookUpDefinition* list)
{
    auto* permits = static_cast<PermitsList*>(list->Caller);
    if (!permits->DefaultsKeyOn())
        return 0;
    int choice = 2;
    char buttons[] = MESSAGE_BUTTONS_CONTINUE_CANCEL_HELP;
    if (AskMessage(bwps::msg::kDefaultsQuestion, MESSAGE_DEFAULT_CONTEXT, &choice, buttons,
                   QuestionColours(), -1, -1, 0, 0, 0) != 0)
        return 0;
    if (choice != 1)
        return 0;
    permits->ApplyDefaults().Report();
    ShowDefaultsKey(list);
    LookUpSendMsg(list, LOOKUP_REDRAW);
    return 0;
}

int PermitHelpKey(LookUpDefinition*)
{
    ShowScreenHelp(kPermitsScreen, nullptr);
    return 0;
}

// A failed accept is reported and keeps the list open. On success the list is marked picked and
// the handler returns 1 to end it.
int PermitAcceptKey(LookUpDefinition* list)
{
    auto* permits = static_cast<PermitsList*>(list->Caller);
    const Status s = permits->Accept();
    if (!s.Ok()) {
        s.Report();
        return 0;
    }
    list->Picked = 1;
    return 1;
}

}  // namespace

// The first argument is not used. Returns 1 only when F10 accepted the marks into *record. A null
// record, or a menu-rights file that will not open, answers 0 and leaves the record untouched.
extern "C" BWPS_EXPORT uint8_t EditUserPermits(uint16_t, UserRecord* record)
{
    if (record == nullptr)
        return 0;
    PermitsList permits(*record);
    const Status opened = permits.Open();
    if (!opened.Ok()) {
        opened.Report();
        return 0;
    }
    char title[65] = {};
    FxLoadString(kTitleString, sizeof title, title);
    // The list reads the row under the cursor into current, and the key handlers copy it from
    // there through list.Record.
    SecuredFunctionRecord current{};
    LookUpDefinition list{};
    list.Row = 6;
    list.Column = 7;
    list.Height = 10;
    list.Width = 64;
    list.Title = title;
    list.ColourSet = 3;
    list.File = &permits.File();
    list.RecordLength = sizeof current;
    list.Record = &current;
    list.FormatRecord = FormatFunction;
    list.Keys[0] = {FX_KEY_F3, PermitToggleKey};
    list.Keys[1] = {FX_KEY_F7, PermitAllKey};
    list.Keys[2] = {FX_KEY_SHIFT_F7, PermitDefaultsKey};
    list.Keys[3] = {FX_KEY_F10, PermitAcceptKey};
    list.Keys[4] = {FX_KEY_F1, PermitHelpKey};
    // The handlers recover the PermitsList through Caller, so it must stay alive until
    // LookUpProcessDlg returns, as this local does.
    list.Caller = &permits;
    // the standard frame with the list's key rows; the lookup keys it
    // offers are not this list's
    FxForm keys{};
    SetupStandardScreen(&keys, kPermitsFrame, kPermitsKeyList);
    for (int key : {FX_KEY_F5, FX_KEY_F6, FX_KEY_F8, FX_KEY_F9, FX_KEY_SHIFT_F9})
        FxReleaseKey(&keys, key);
    list.KeyForm = &keys;
    // Sets the defaults key once before the list shows; the handlers refresh it after each change.
    ShowDefaultsKey(&list);
    LookUpProcessDlg(&list, 0);
    // only F10 takes the marks into the user: Enter on a row ends the list
    // as Esc does
    return permits.Accepted() ? 1 : 0;
}

// ---- RSEditUserAccess

namespace {

constexpr int kScreenColourSet = 2;
constexpr int kKeyF3 = FX_KEY_F3;
constexpr int kKeyF5 = FX_KEY_F5;
constexpr int kKeyF6 = FX_KEY_F6;
constexpr int kKeyF7 = FX_KEY_F7;
constexpr int kKeyF8 = FX_KEY_F8;
constexpr int kFieldUser = 1;
constexpr int kFieldPassword = 2;
constexpr int kFieldConfirm = 3;
constexpr int kFieldFlag = 4;
constexpr int kFieldCopyFrom = 5;
constexpr int kPasswordChars = 8;

// One screen's state, which every handler reaches through the context pointer.
struct UserScreen {
    FxContext fx;  // first: the framework hands the context to the handlers
    FxForm form;
    FxWindow window;
    Table users;   // the user on screen, read with a lock
    Table others;  // lookups and the user rights are copied from
    Table warehouses;
    uint8_t colours[COLOR_SET_SIZE];
    // True once the user on screen was read from the file. It chooses update over insert and makes
    // delete possible.
    bool existing = false;
    char copyFrom[USER_ID_LENGTH] = {};
    UserRecord record{};  // plain form
    // True while the warehouse list is loaded. Only then are its marks saved with the user and its
    // file closed afterwards.
    bool warehouseList = false;
    // The warehouse access of the user on screen, replaced each time a user is read or started.
    std::unique_ptr<CUserAccessTable> access;
    char confirm[PASSWORD_ENTRY_LENGTH] = {};
};

UserScreen& Screen(void* context)
{
    return *static_cast<UserScreen*>(context);
}

// Copies at most `most` characters, by default one fewer than the field so a terminator fits. The
// password and confirmation pass kPasswordChars, so a ten-character entry keeps only its first
// eight.
template <std::size_t N>
void PutText(char (&field)[N], const std::string& text, std::size_t most = N - 1)
{
    bwps::text::Put(field, std::string_view(text).substr(0, most));
}

using bwps::text::FieldText;

// The warehouse choice shows 1 (Yes) only for 'Y' and 2 (No) for any other flag, matching the
// order of the "Yes,No" choices.
void ShowRecord(UserScreen& s)
{
    FxFieldSet(&s.form, kFieldUser, bwps::text::Trim(s.record.UserId).c_str());
    FxFieldSet(&s.form, kFieldPassword, FieldText(s.record.Password).c_str());
    FxFieldSet(&s.form, kFieldConfirm, FieldText(s.confirm).c_str());
    FxChoiceSet(&s.form, kFieldFlag, s.record.WarehouseFlag == 'Y' ? 1 : 2);
    FxFieldSet(&s.form, kFieldCopyFrom, FieldText(s.copyFrom).c_str());
    FxFormRedraw(&s.fx, &s.form);
}

// The user id is not taken back from the screen; only OnUserLeave changes which user the record
// is.
void ScreenToRecord(UserScreen& s)
{
    PutText(s.record.Password, bwps::text::TrimRight(FxFieldGet(&s.form, kFieldPassword)),
            kPasswordChars);
    PutText(s.confirm, bwps::text::TrimRight(FxFieldGet(&s.form, kFieldConfirm)), kPasswordChars);
    PutText(s.copyFrom, bwps::text::Trim(FxFieldGet(&s.form, kFieldCopyFrom)));
    s.record.WarehouseFlag = FxChoiceGet(&s.form, kFieldFlag) == 1 ? 'Y' : 'N';
}

// Replacing the pointer destroys the previous user's table, so the warehouse list counts as not
// loaded for the new user.
void UseAccessTableOf(UserScreen& s)
{
    // The access records carry the id as the user file keys it.
    s.access = std::make_unique<CUserAccessTable>(s.record.UserId);
    s.access->OpenAccessFile();
    s.warehouseList = false;
}

// Runs for each fresh record. It releases the previous user's lock and empties the record and
// copy-from. The confirmation is copied from the zeroed password, so it is empty too. It closes a
// loaded warehouse list and disables delete (F6) until a stored user is read.
int OnNewRecord(void* context)
{
    UserScreen& s = Screen(context);
    s.users.UnlockAll();
    s.existing = false;
    std::memset(&s.record, 0, sizeof s.record);
    std::memset(s.copyFrom, 0, sizeof s.copyFrom);
    std::memcpy(s.confirm, s.record.Password, sizeof s.confirm);
    if (s.access != nullptr && s.warehouseList)
        s.access->CloseWarehouseFile();
    s.warehouseList = false;
    ShowRecord(s);
    FxSetKeyState(&s.form, kKeyF6, 0);
    return FX_GO_ON;
}

bool HasUser(const UserScreen& s)
{
    return s.record.UserId[0] != '\0';
}

// Leaving the user field decides which user is edited. An empty id or the supervisor's id is
// refused and keeps the cursor. A stored user is read with a lock and enables F6. An unknown id
// starts a new user with F6 off. Any other read failure is reported.
int OnUserLeave(void* context)
{
    UserScreen& s = Screen(context);
    const std::string typed = bwps::text::Trim(FxFieldGet(&s.form, kFieldUser));
    if (typed.empty()) {
        ShowMessage(bwps::msg::kNoCode, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    if (IsSupervisorId(typed.c_str())) {
        ShowMessage(bwps::msg::kUserIdSupervisor, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    const Status read = ReadUserForEdit(s.users, typed.c_str(), s.record);
    if (read.Ok()) {
        s.existing = true;
        std::memset(s.copyFrom, 0, sizeof s.copyFrom);
        FxSetKeyState(&s.form, kKeyF6, 1);
    } else if (read.Is(B_KEY_NOT_FOUND)) {
        StartNewUser(typed.c_str(), s.record);
        s.existing = false;
        FxSetKeyState(&s.form, kKeyF6, 0);
    } else {
        read.Report();
        return FX_STAY;
    }
    // The confirmation starts equal to the stored password, so saving without touching the
    // password passes OnSave's comparison.
    std::memcpy(s.confirm, s.record.Password, sizeof s.confirm);
    UseAccessTableOf(s);
    ShowRecord(s);
    // a stored user as read: nothing to lose by leaving yet
    if (s.existing)
        FxFormSetChanged(&s.form, 0);
    return FX_GO_ON;
}

// The id typed in field 1 is the user on screen. A key pressed before the
// cursor left a newly typed id reads (or starts) that user and stays, so
// that nothing is written that the screen did not show.
bool UserSettled(UserScreen& s)
{
    const std::string typed = bwps::text::Trim(FxFieldGet(&s.form, kFieldUser));
    if (HasUser(s) && typed == bwps::text::Trim(s.record.UserId))
        return true;
    // The answer of OnUserLeave is not needed: either way the cursor goes back to the id and the
    // caller stays, so the user sees what was read before anything is written.
    OnUserLeave(&s);
    FxFocusField(&s.form, kFieldUser);
    return false;
}

// Runs only when a copy-from id was typed and a user is on screen. The typed password,
// confirmation and warehouse choice are taken into the record first, because ShowRecord redraws
// from the record after the rights are replaced.
int OnCopyFromLeave(void* context)
{
    UserScreen& s = Screen(context);
    const std::string from = bwps::text::Trim(FxFieldGet(&s.form, kFieldCopyFrom));
    if (from.empty() || !HasUser(s))
        return FX_GO_ON;
    ScreenToRecord(s);
    const Status copied = CopyRightsFrom(s.others, from.c_str(), s.record);
    if (copied.Is(B_KEY_NOT_FOUND)) {
        ShowMessage(bwps::msg::kUnknownUser, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    if (!copied.Ok()) {
        copied.Report();
        return FX_STAY;
    }
    ShowRecord(s);
    return FX_GO_ON;
}

// Saves in order: the id must be settled, the screen is taken into the record, the two passwords
// must match, and a user without any right needs the operator's yes. A mismatch empties the
// confirmation and puts the cursor there.
int OnSave(void* context)
{
    UserScreen& s = Screen(context);
    if (!UserSettled(s))
        return FX_STAY_FOCUSED;
    ScreenToRecord(s);
    if (std::strncmp(s.record.Password, s.confirm, sizeof s.confirm) != 0) {
        ShowMessage(bwps::msg::kPasswordsDiffer, MESSAGE_DEFAULT_CONTEXT);
        std::memset(s.confirm, 0, sizeof s.confirm);
        FxFieldSet(&s.form, kFieldConfirm, "");
        FxFocusField(&s.form, kFieldConfirm);
        return FX_STAY_FOCUSED;
    }
    if (!HasAnyRight(s.record)) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "No access rights have been granted for %s.\nDo you want to process User ID",
                      bwps::text::Trim(s.record.UserId).c_str());
        if (FxMessageBox(FxGetMainWindow(), text, FxGetAppCaption(0),
                         FX_MB_YESNO | FX_MB_ICONQUESTION, 0) != FX_ID_YES) {
            FxMessageBox(FxGetMainWindow(),
                         "Click Edit User Permits to assign access rights\n"
                         "or enter a User Id in the Copy from User field.",
                         FxGetAppCaption(0), FX_MB_OK | FX_MB_ICONERROR, 0);
            return FX_STAY;
        }
    }
    // Warehouse marks are saved only when the warehouse list was loaded during this edit;
    // otherwise the stored access stays as it was.
    CUserAccessTable* marks = s.warehouseList ? s.access.get() : nullptr;
    const Status written = WriteUser(s.users, s.record, s.existing, marks);
    if (!written.Ok()) {
        written.Report();
        // A record changed elsewhere since it was read is read afresh.
        return written.Is(B_CONFLICT) ? FX_RECORD_DONE : FX_STAY;
    }
    // After a successful write the loaded list is closed, so the next user starts without it.
    if (marks != nullptr)
        marks->CloseWarehouseFile();
    s.warehouseList = false;
    FxShowStatusText("Saved.");
    return FX_RECORD_DONE;
}

// Only a stored user with an access table can be deleted. Yes is preselected (choice 1). Any other
// answer, or a failed question, keeps the user.
int OnDelete(void* context)
{
    UserScreen& s = Screen(context);
    if (!s.existing || s.access == nullptr)
        return FX_STAY;
    int choice = 1;
    char buttons[] = MESSAGE_BUTTONS_YES_NO;
    SetColorSet(s.colours, kQuestionColourSet);
    if (AskMessage(bwps::msg::kDeleteUserDeleteQuestion, MESSAGE_DEFAULT_CONTEXT, &choice, buttons,
                   s.colours, -1, -1, 0, 0, 0) != 0 ||
        choice != 1)
        return FX_STAY;
    const Status deleted = DeleteUser(s.users, *s.access);
    if (!deleted.Ok()) {
        deleted.Report();
        return FX_STAY;
    }
    return FX_RECORD_DONE;
}

// Marks are loaded only while the list is not yet loaded, so a second F7 for the same user keeps
// the marks changed in the first. A list that fails to fill is closed and counts as not loaded, so
// OnSave does not save its marks.
int OnWarehouses(void* context)
{
    UserScreen& s = Screen(context);
    if (!UserSettled(s))
        return FX_STAY_FOCUSED;
    ScreenToRecord(s);
    if (!s.warehouseList && !s.access->LoadMarks())
        return FX_STAY;
    if (s.access->FillList()) {
        s.warehouseList = true;
    } else {
        s.warehouseList = false;
        s.access->CloseWarehouseFile();
    }
    ShowRecord(s);
    return FX_GO_ON;
}

// The typed fields are taken into the record before the permits list edits record.Rights in place.
// Only an accepted list (answer 1) goes straight on to OnSave; otherwise the screen is redrawn and
// stays.
int OnPermits(void* context)
{
    UserScreen& s = Screen(context);
    if (!UserSettled(s))
        return FX_STAY_FOCUSED;
    ScreenToRecord(s);
    if (EditUserPermits(s.users.Handle(), &s.record) != 1) {
        ShowRecord(s);
        return FX_STAY;
    }
    ShowRecord(s);
    return OnSave(context);
}

// F5 looks up the users on the user and copy-from fields.
int LooksUp(void*, FxForm*, int field)
{
    // Nonzero only for the user and copy-from fields.
    return field == kFieldUser || field == kFieldCopyFrom;
}

// Searches from the trimmed text of the current field, with mode 0 for the user field and 1 for
// copy-from. The picked id is trimmed into the field and that field's leave handler runs as if the
// cursor had left. The lookup counts as set only if that handler accepts.
int OnLookup(void* context)
{
    UserScreen& s = Screen(context);
    const int field = s.form.currentField;
    UserRecord picked{};
    const std::string text = bwps::text::Trim(FxFieldGet(&s.form, field));
    if (!FlyUsers(text.c_str(), field == kFieldUser ? 0 : 1, s.others.Handle(), &picked, 6, 20, 7,
                  25))
        return FX_STAY;
    FxFieldSet(&s.form, field,
               bwps::text::Trim(
                   std::string(picked.UserId, strnlen(picked.UserId, sizeof picked.UserId)).c_str())
                   .c_str());
    const int answer = field == kFieldUser ? OnUserLeave(context) : OnCopyFromLeave(context);
    return answer == FX_GO_ON ? FX_LOOKUP_SET : FX_STAY;
}

// The empty last entry ends the template.
constexpr std::array<ScreenField, 6> kUserFields{{
    bwps::Field(kFieldUser, 1, 24, "%-14sC")
        .Flags(FX_FIELD_UPPER)
        .Exit(OnUserLeave)
        .Prompt(bwps::str::kUserId),
    bwps::Field(kFieldPassword, 2, 24, "%-8sC")
        .Flags(FX_FIELD_UPPER | FX_FIELD_CONCEALED)
        .Prompt(bwps::str::kUserPassword),
    bwps::Field(kFieldConfirm, 3, 24, "%-8sC")
        .Flags(FX_FIELD_UPPER | FX_FIELD_CONCEALED)
        .Prompt(bwps::str::kUserPasswordAgain),
    bwps::Field(kFieldFlag, 4, 24, "%-10sm")
        .Choices("\001Yes,No")
        .Prompt(bwps::str::kUserWarehousesOnly),
    bwps::Field(kFieldCopyFrom, 5, 24, "%-14sC")
        .Flags(FX_FIELD_UPPER)
        .Exit(OnCopyFromLeave)
        .Prompt(bwps::str::kUserCopiedFrom),
    {},
}};

}  // namespace

// The users handle holds the edited user's lock and position, which DeleteUser relies on. The
// others handle, on the same file, serves lookups and copy-from reads so they do not move it. Any
// open failure is reported and answers 0.
extern "C" BWPS_EXPORT int RSEditUserAccess(void)
{
    auto screen = std::make_unique<UserScreen>();
    UserScreen& s = *screen;
    Status opened = s.users.Open(FileNo::Users);
    if (opened.Ok())
        opened = s.others.Open(FileNo::Users);
    if (opened.Ok())
        opened = s.warehouses.Open(FileNo::Warehouses);
    if (!opened.Ok()) {
        opened.Report();
        return 0;
    }
    std::array<ScreenField, kUserFields.size()> fields = kUserFields;
    FxAppBegin(&s.fx);
    if (!FxFormLoad(&s.form, fields.data(), 0) ||
        FxWindowCreate(&s.window, 3, 9, 12, 79, 1, 1, ' ', nullptr) != 0) {
        FxAppEnd(&s.fx);
        return 0;
    }
    FxWindowSetName(&s.window, "RSEditUserAccess");
    SetColorSet(s.colours, kScreenColourSet);
    SetupStandardScreen(&s.form, 35, 440);
    FxReleaseKey(&s.form, kKeyF8);
    FxWindowAttachForm(&s.window, &s.form, 0);
    FxWindowText(&s.window, 1, 3, -1, "User Id:", 0);
    FxWindowText(&s.window, 2, 3, -1, "Password:", 0);
    FxWindowText(&s.window, 3, 3, -1, "Confirm Password:", 0);
    FxWindowText(&s.window, 4, 3, -1, "Limit warehouses:", 0);
    FxWindowText(&s.window, 5, 3, -1, "Copy from User:", 0);
    s.form.newRecord = OnNewRecord;
    s.form.question = AskChoiceMessage;
    FxSetKeyHandler(&s.form, kKeyF3, OnPermits);
    FxSetKeyHandler(&s.form, kKeyF5, OnLookup);
    FxSetKeyFields(&s.form, kKeyF5, LooksUp);
    FxSetKeyHandler(&s.form, kKeyF6, OnDelete);
    FxSetKeyHandler(&s.form, kKeyF7, OnWarehouses);
    FxSetKeyHandler(&s.form, FX_KEY_F10, OnSave);
    // Delete stays off until OnUserLeave reads a stored user.
    FxSetKeyState(&s.form, kKeyF6, 0);

    int result = 0;
    // Opens the access file once with an empty id before the screen runs. When it cannot open, the
    // status is reported, the screen never runs and the answer is 0.
    CUserAccessTable probe("");
    const int accessStatus = probe.OpenAccessFile();
    if (accessStatus != 0) {
        Status{accessStatus, OPEN_OPERATION, FileNo::UserWarehouses}.Report();
    } else {
        FxAppRun(&s.fx, 0);
        result = 1;
    }
    FxWindowClose(&s.window, 1);
    FxAppEnd(&s.fx);
    // Releases the lock on the last user shown, since no handler runs once the screen has ended.
    s.users.UnlockAll();
    return result;
}

BWPS_ORDINAL(638, RSEditUserAccess);
BWPS_ORDINAL(694, EditUserPermits);
