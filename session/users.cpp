// Users, passwords and access checks: the silent log-in check, the
// passwords settings record, right checks by number, by command and by
// warehouse, and the setting of one right.
#include "bwps/users.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include <bwps/message_names.h>
#include "bwps/catalogue.h"
#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"
#include "session/session_internal.h"
#include "text_encoding.h"

using bwps::FileNo;
using bwps::Status;
using bwps::Table;

namespace {

// ResetUserState clears it, and a failed ReadPasswords leaves it as it was.
PasswordsRecord g_passwords;  // entries 0 to 5 in plain form
// TakeRefusedRight reads it and clears it.
int g_refusedRight = 0;       // the right last refused with its message (0: none)

// Byte counts passed to the record reads, not the sizes of the structs.
const int kPasswordsLength = 167;
const int kUserRecordLength = 231;

// Commands whose screens any one of three rights opens.
struct CommandRights {
    int32_t command;
    int32_t rights[3];
};
// The row with command 9999 ends the scan in CheckUserAccessOrMessage. For example, command 122
// opens for a user with right 15, 109 or 110.
const CommandRights kCommandRightsTable[] = {
    {120, {14, 106, 105}}, {122, {15, 109, 110}}, {121, {88, 107, 108}}, {124, {16, 111, 112}},
    {125, {18, 117, 118}}, {133, {23, 113, 114}}, {134, {24, 115, 116}}, {9999, {0, 0, 0}},
};

bool IsEmptyText(const char* text)
{
    // A null text counts as empty, as do an empty text and one made only of blanks.
    if (text == nullptr)
        return true;
    for (; *text != '\0'; ++text)
        if (*text != ' ')
            return false;
    return true;
}

// Compares two texts as the user typed them: trailing blanks do not count.
bool SameText(const char* a, const char* b)
{
    const auto typed = [](const char* t) {
        // A null counts as empty text, and at most 63 characters are compared; for example, "abc
        // " matches "abc".
        return bwps::text::FieldTrimRight(t != nullptr ? t : "", 63);
    };
    return typed(a) == typed(b);
}

void RightsToPlain(char* rights)
{
    // Only non-NUL bytes are transformed, so unused right positions stay NUL.
    for (int i = 0; i < USER_RIGHT_COUNT; ++i)
        if (rights[i] != '\0')
            FxCharTransform88(&rights[i]);
}

void RightsToStored(char* rights)
{
    // SetUserRight applies this step to the rights before writing the record.
    for (int i = 0; i < USER_RIGHT_COUNT; ++i)
        if (rights[i] != '\0')
            FxCharTransform89(&rights[i]);
}

SessionBlock& Session()
{
    // Every right check reads UserLevel and UserId from this block.
    return *GetSessionPaths();
}

// The user file: the caller's handle, or the file opened here when the
// caller gave none (closed with the table). The status; a failed open is
// reported.
int UseUserFile(Table& users, uint16_t handle)
{
    const Status status = users.Borrow(FileNo::Users, handle);
    status.Report();
    return status.status;
}

// Reports a failure on the user file.
void ReportUserFileError(int status, int operation)
{
    Status{status, operation, FileNo::Users}.Report();
}

// Reads a user record by the key form of the id. The status.
int ReadUserRecord(Table& users, const char* userId, UserRecord* record)
{
    char key[256] = {};
    // The id is padded as the user screen stores it, so a typed id without trailing blanks still
    // finds its record.
    MakeUserIdKey(key, userId);
    return users.Get(B_GET_EQUAL, key, record, kUserRecordLength).status;
}

// The supervisor's password in plain form.
void SupervisorPassword(char (&out)[PASSWORD_ENTRY_LENGTH + 1])
{
    // The entry comes from g_passwords, so it reflects the last successful ReadPasswords.
    bwps::text::Put(out, bwps::text::FieldText(g_passwords.Entries[PASSWORD_SUPERVISOR_ENTRY],
                                               PASSWORD_ENTRY_LENGTH));
}

}  // namespace

namespace bwps::users {

bool NobodyCanBeChecked(Table& users)
{
    // A failed read of the user file is not an empty file: the checks go on
    // and refuse what they cannot read.
    if (UserFileState(users) != 1)
        return false;
    // Only an empty user file together with a blank supervisor password lets every check pass.
    char supervisor[PASSWORD_ENTRY_LENGTH + 1];
    SupervisorPassword(supervisor);
    return IsEmptyText(supervisor);
}

SupervisorCheck CheckSupervisor(const char* userIdKeyForm, const char* password)
{
    // The id is trimmed to USER_ID_LENGTH before being compared with the supervisor's id, so the
    // padded key form matches.
    const std::string id =
        bwps::text::FieldTrimRight(userIdKeyForm != nullptr ? userIdKeyForm : "", USER_ID_LENGTH);
    if (id != SUPERVISOR_USER_ID)
        return SupervisorCheck::NotSupervisor;
    char supervisor[PASSWORD_ENTRY_LENGTH + 1];
    SupervisorPassword(supervisor);
    // A blank stored password accepts only a blank typed one.
    if (IsEmptyText(supervisor))
        return IsEmptyText(password) ? SupervisorCheck::SignedIn : SupervisorCheck::WrongPassword;
    return SameText(supervisor, password) ? SupervisorCheck::SignedIn
                                          : SupervisorCheck::WrongPassword;
}

void SignInSupervisor()
{
    Session().UserLevel = BWPS_SUPERVISOR_LEVEL;
    // The supervisor signs in with the level set but no user id.
    std::memset(Session().UserId, 0, sizeof Session().UserId);
}

bool PasswordMatches(const UserRecord& record, const char* password)
{
    char stored[sizeof record.Password + 1] = {};
    std::memcpy(stored, record.Password, sizeof record.Password);
    // Only a copy is decoded; the extra byte in stored keeps it terminated when the field is full.
    StoredToPlainText(stored, static_cast<int>(sizeof record.Password));
    return SameText(stored, password);
}

void SignInUser(const UserRecord& record)
{
    // Level 0 marks an ordinary user, whose rights come from the user record.
    Session().UserLevel = 0;
    std::memset(Session().UserId, 0, sizeof Session().UserId);
    std::memcpy(Session().UserId, record.UserId, strnlen(record.UserId, sizeof record.UserId));
}

}  // namespace bwps::users

using namespace bwps::users;

BWPS_EXPORT int UserFileState(Table& users)
{
    UserRecord record{};
    char key[256] = {};
    // A first record means the file has users (0); end of file or not found means it is empty (1);
    // any other failure is reported and gives -1.
    int status = users.Get(B_GET_FIRST, key, &record, kUserRecordLength).status;
    if (status == 0)
        return 0;
    if (status == B_END_OF_FILE || status == B_KEY_NOT_FOUND)
        return 1;
    ReportUserFileError(status, B_GET_FIRST);
    return -1;
}

extern "C" {

BWPS_EXPORT void StoredToPlainText(char* text, int length)
{
    if (text == nullptr)
        return;
    // The text is decoded in place, stopping at a NUL or after length bytes.
    for (int i = 0; i < length && text[i] != '\0'; ++i)
        FxCharTransform88(&text[i]);
}

BWPS_EXPORT void PlainToStoredText(char* text, int length)
{
    if (text == nullptr)
        return;
    for (int i = 0; i < length && text[i] != '\0'; ++i)
        FxCharTransform89(&text[i]);
}

BWPS_EXPORT void MakeUserIdKey(char* key, const char* userId)
{
    // Trailing blanks removed, then blank-padded to 14 characters and
    // NUL-terminated, as the user screen stores the id.
    char work[256] = {};
    if (userId != nullptr)
        std::strncpy(work, userId, sizeof work - 1);
    FxTrimText(5, work);
    FxPadBlanks(work, USER_ID_LENGTH);
    // Only USER_ID_LENGTH bytes are copied, so callers pass zeroed buffers to get the terminator.
    std::memcpy(key, work, USER_ID_LENGTH);
}

namespace {

// The passwords record into g_passwords; a failed open is reported when
// report is set.
int ReadPasswords(int* status, bool report)
{
    int dummy = 0;
    // The status is optional; without one it goes to a local.
    int& out = status != nullptr ? *status : dummy;
    Table general;
    const Status opened = general.Open(FileNo::General);
    // A failed open leaves g_passwords unchanged and is reported only on request.
    if (!opened.Ok()) {
        if (report)
            opened.Report();
        out = opened.status;
        return 0;
    }
    // A failed read is the caller's to tell: no error report (a company
    // without the record signs in without a record-manager error box).
    PasswordsRecord record{};
    bwps::KeyBuffer key;
    std::memcpy(key.bytes, PASSWORDS_RECORD_KEY, std::strlen(PASSWORDS_RECORD_KEY));
    const int st = general.Get(B_GET_EQUAL, key.data(), &record, kPasswordsLength).status;
    if (st != 0) {
        out = st;
        return 0;
    }
    // The entries are decoded before the copy, so g_passwords changes only after a complete read.
    for (int i = 0; i < PASSWORD_ENTRY_COUNT; ++i)
        StoredToPlainText(record.Entries[i], PASSWORD_ENTRY_LENGTH);
    g_passwords = record;
    general.Close();
    out = 0;
    return 1;
}

}  // namespace

BWPS_EXPORT int ReadPasswordsRecord(int* status)
{
    return ReadPasswords(status, true);
}

BWPS_EXPORT char* GetPasswordEntry(int entry)
{
    if (entry < 0 || entry >= PASSWORD_ENTRY_COUNT)
        return nullptr;
    return g_passwords.Entries[entry];
}

BWPS_EXPORT int PasswordsInForce(void)
{
    // Passwords count as in force only when the user data file exists, the interface record loads,
    // and its flag is 'Y'.
    const char* path = GetDataFilePath(bwps::No(FileNo::Users));
    if (path == nullptr || !FileExistsAt(path))
        return 0;
    if (!LoadInterfaceRecord())
        return 0;
    return GetSysInterfaceRecord()->PasswordsInForce == 'Y' ? 1 : 0;
}

BWPS_EXPORT int UserFileIsEmpty(uint16_t handle)
{
    Table users = Table::Lent(FileNo::Users, handle);
    // An empty file (1) and a failed read (-1) both give 1; only a file with a record gives 0.
    return UserFileState(users) != 0 ? 1 : 0;
}

namespace {

// The user check of CheckSilentUserId; a file that cannot be opened is
// reported when report is set.
int CheckUser(int* passwordsInForce, const char* userId, int* idValid, const char* password,
              int* passwordValid, bool report)
{
    int dummyForce = 0, dummyId = 0, dummyPassword = 0;
    // Each output is optional, and a null pointer writes to a local instead.
    int& inForce = passwordsInForce != nullptr ? *passwordsInForce : dummyForce;
    int& idOk = idValid != nullptr ? *idValid : dummyId;
    int& passwordOk = passwordValid != nullptr ? *passwordValid : dummyPassword;

    int status = 0;
    // Returns 0 when the passwords record cannot be read, leaving every output untouched.
    if (!ReadPasswords(&status, report))
        return 0;
    // Passwords are in force only with a user file: a store without one
    // lets everybody in, as every right check does.
    inForce = PasswordsInForce();
    // With passwords not in force, the result is 1 and the id and password flags are left as they
    // were.
    if (!inForce)
        return 1;
    Table users;
    // The user file is opened with a report when report is set, and silently otherwise.
    if (report ? UseUserFile(users, 0) != 0 : !users.Borrow(FileNo::Users, 0).Ok())
        return 0;
    // Both flags start valid and are cleared below by the case that fails.
    idOk = 1;
    passwordOk = 1;
    char key[256] = {};
    MakeUserIdKey(key, userId);

    int result = 1;
    // The supervisor's id is checked against the passwords record and never read from the user
    // file.
    switch (CheckSupervisor(key, password)) {
        case SupervisorCheck::SignedIn:
            SignInSupervisor();
            break;
        case SupervisorCheck::WrongPassword:
            passwordOk = 0;
            break;
        case SupervisorCheck::NotSupervisor:
            // A blank id that is not the supervisor's is invalid, yet the check itself succeeds.
            if (IsEmptyText(userId)) {
                idOk = 0;
                break;
            }
            {
                UserRecord record{};
                status = users.Get(B_GET_EQUAL, key, &record, kUserRecordLength).status;
                if (status == 0) {
                    if (PasswordMatches(record, password))
                        SignInUser(record);
                    else
                        passwordOk = 0;
                } else {
                    idOk = 0;
                    // An unknown id still returns 1 because the check ran; any other read failure
                    // returns 0 without a report here.
                    result = status == B_KEY_NOT_FOUND ? 1 : 0;
                }
            }
            break;
    }
    return result;
}

}  // namespace

BWPS_EXPORT int CheckSilentUserId(int* passwordsInForce, const char* userId, int* idValid,
                                  const char* password, int* passwordValid)
{
    return CheckUser(passwordsInForce, userId, idValid, password, passwordValid, true);
}

// The program's own check before a sign-in or a restore: it tells nothing
// on the screen, its caller says what failed (a company whose data cannot
// be opened is restored over without it).
BWPS_EXPORT int BWPSCheckUser(int* passwordsInForce, const char* userId, int* idValid,
                              const char* password, int* passwordValid)
{
    // The interface record is loaded first, and its result is ignored.
    LoadInterfaceRecord();
    return CheckUser(passwordsInForce, userId, idValid, password, passwordValid, false);
}

BWPS_EXPORT int ValidateUserPassword(char* userId, char* password, int* stillToPrompt,
                                     int* signedIn)
{
    int dummyPrompt = 0, dummySigned = 0;
    int& prompt = stillToPrompt != nullptr ? *stillToPrompt : dummyPrompt;
    int& in = signedIn != nullptr ? *signedIn : dummySigned;
    prompt = 0;
    in = 0;

    char id[USER_ID_LENGTH + 1] = {};
    char pw[PASSWORD_ENTRY_LENGTH + 1] = {};
    // The id and password come from the application object; without one both stay empty, and the
    // blank-id case below returns.
    const FxAppObject* app = FxApp();
    if (app != nullptr) {
        std::memcpy(id, app->userId, USER_ID_LENGTH);
        std::memcpy(pw, app->password, PASSWORD_ENTRY_LENGTH);
    }
    // sizeof id bytes are copied, so callers' buffers need USER_ID_LENGTH + 1 bytes; the same
    // holds for the password.
    if (userId != nullptr)
        std::memcpy(userId, id, sizeof id);
    if (password != nullptr)
        std::memcpy(password, pw, sizeof pw);
    // A blank id leaves nothing to check: the prompt stays 0 and the result is 1.
    if (IsEmptyText(id))
        return 1;

    // The prompt is cleared again only when passwords are not in force or the user signed in.
    prompt = 1;
    int inForce = 0, idOk = 0, passwordOk = 0;
    if (!CheckSilentUserId(&inForce, id, &idOk, pw, &passwordOk)) {
        FxMessageBox(nullptr,
                     "Unexpected error while validating user id and password. Please try again.", 0,
                     0x10, 0);
        return 0;
    }
    // The user screens keep ids and passwords in upper case: texts given in
    // lower case are tried in the form the screens store.
    char upperId[sizeof id] = {};
    char upperPw[sizeof pw] = {};
    for (size_t i = 0; i < sizeof id; ++i)
        upperId[i] = bwps::encoding::UpperStored(id[i]);
    for (size_t i = 0; i < sizeof pw; ++i)
        upperPw[i] = bwps::encoding::UpperStored(pw[i]);
    // A second check runs only when the first refused the user and the upper-case form differs.
    // For example, "abc" refused is tried again as "ABC"; an id already in capitals is not tried
    // twice.
    if (inForce && (!idOk || !passwordOk) &&
        (std::memcmp(upperId, id, sizeof id) != 0 || std::memcmp(upperPw, pw, sizeof pw) != 0) &&
        !CheckSilentUserId(&inForce, upperId, &idOk, upperPw, &passwordOk)) {
        FxMessageBox(nullptr,
                     "Unexpected error while validating user id and password. Please try again.", 0,
                     0x10, 0);
        return 0;
    }
    if (!inForce) {
        prompt = 0;
    } else if (!idOk) {
        FxMessageBox(nullptr, "Invalid user id. Please try again.", 0, 0x10, 0);
    } else if (!passwordOk) {
        FxMessageBox(nullptr, "Invalid user password. Please try again.", 0, 0x10, 0);
    } else {
        in = 1;
        prompt = 0;
    }
    // Refused ids and passwords still return 1; callers learn of the refusal through signedIn and
    // stillToPrompt.
    return 1;
}

BWPS_EXPORT int CheckUserAccess(int right, uint16_t handle, const char* userId, int showMessage)
{
    // The supervisor, and every user while passwords are not in force, pass without the user file
    // being read.
    if (Session().UserLevel == BWPS_SUPERVISOR_LEVEL)
        return 1;
    if (!PasswordsInForce())
        return 1;
    Table users;
    if (UseUserFile(users, handle) != 0)
        return 0;
    int result = 0;
    // An empty user file with a blank supervisor password lets every right through.
    if (NobodyCanBeChecked(users)) {
        result = 1;
    } else {
        UserRecord record{};
        int status = ReadUserRecord(users, userId, &record);
        if (status == 0) {
            RightsToPlain(record.Rights);
            // Rights are numbered from 1: right 5 reads Rights[4], and a right outside 1 to
            // USER_RIGHT_COUNT is refused.
            result = right >= 1 && right <= USER_RIGHT_COUNT && record.Rights[right - 1] == 'Y';
            if (!result && showMessage) {
                // the refusal names the right, as the host's line does
                char name[sizeof SecuredFunctionRecord{}.Name] = {};
                GetRightName(right, name, sizeof name);
                // A right named Sales with number 14 reads "Sales" (right 14); an unnamed right
                // reads right 14.
                const std::string which =
                    name[0] != '\0'
                        ? "\"" + std::string(name) + "\" (right " + std::to_string(right) + ")"
                        : "right " + std::to_string(right);
                ShowMessageWithLines(bwps::msg::kYouDoNotHaveRightTo, MESSAGE_DEFAULT_CONTEXT,
                                     ("The right refused: " + which + ".").c_str());
                // The refused right is recorded only when its message was shown.
                g_refusedRight = right;
            }
        } else if (status == B_KEY_NOT_FOUND) {
            if (showMessage)
                ShowMessage(bwps::msg::kUnknownUser, MESSAGE_DEFAULT_CONTEXT);
        } else {
            // Other read failures are reported even when showMessage is 0, and the right is
            // refused.
            ReportUserFileError(status, B_GET_EQUAL);
        }
    }
    return result;
}

BWPS_EXPORT int TakeRefusedRight(void)
{
    return std::exchange(g_refusedRight, 0);
}

BWPS_EXPORT int GetRightName(int right, char* name, int size)
{
    if (name == nullptr || size <= 0)
        return 0;
    // Emptied first so that every failure leaves an empty name.
    name[0] = '\0';
    Table functions;
    if (!functions.Open(FileNo::MenuRights).Ok())
        return 0;
    bwps::KeyBuffer key;
    // The right is looked up as a 16-bit key.
    key.Set(static_cast<int16_t>(right));
    SecuredFunctionRecord record{};
    if (!functions.Get(B_GET_EQUAL, key, record).Ok())
        return 0;
    const std::string text = bwps::text::FieldTrim(record.Name, sizeof record.Name);
    // Returns snprintf's count, which is the length of the trimmed name even when it was cut short
    // to fit size.
    return std::snprintf(name, static_cast<size_t>(size), "%s", text.c_str());
}

BWPS_EXPORT int BWPSGetUserPermit(int permissionKey, const char* userId)
{
    // Uses handle 0 and shows no message.
    return CheckUserAccess(permissionKey, 0, userId, 0) != 0 ? 1 : 0;
}

BWPS_EXPORT int SetUserRight(int right, uint16_t handle, const char* userId, int grant)
{
    const char* path = GetDataFilePath(bwps::No(FileNo::Users));
    // Without a user file this returns 0 and changes nothing.
    if (path == nullptr || !FileExistsAt(path))
        return 0;
    Table users;
    int status = UseUserFile(users, handle);
    if (status != 0)
        return status;
    // An empty file with a blank supervisor password has no user to change, so this returns 0.
    if (NobodyCanBeChecked(users))
        return 0;
    // The right is range-checked only after the file has been opened.
    if (right < 1 || right > USER_RIGHT_COUNT)
        return B_INVALID_OPERATION;
    UserRecord record{};
    bwps::KeyBuffer key;
    // The key is built in the buffer that the update below reuses.
    MakeUserIdKey(reinterpret_cast<char*>(key.bytes), userId);
    status = users.Get(B_GET_EQUAL, key.bytes, &record, kUserRecordLength).status;
    if (status == 0) {
        // The rights are decoded, one is changed, and they are encoded again, so every other right
        // keeps its stored form.
        RightsToPlain(record.Rights);
        record.Rights[right - 1] = grant != 0 ? 'Y' : 'N';
        RightsToStored(record.Rights);
        status = users.Write(B_UPDATE, &record, kUserRecordLength, &key).status;
        if (status != 0)
            ReportUserFileError(status, B_UPDATE);
    } else if (status != B_KEY_NOT_FOUND) {
        ReportUserFileError(status, B_GET_EQUAL);
    }
    return status;
}

BWPS_EXPORT int MapCommandToSecuredFunction(int command)
{
    // Command 152 maps to secured function 148; every other command keeps its own number.
    return command == 152 ? 148 : command;
}

BWPS_EXPORT int FindSecuredFunction(int command, void* out)
{
    Table functions;
    const Status opened = functions.Open(FileNo::MenuRights);
    if (!opened.Ok()) {
        opened.Report();
        return opened.status;
    }
    // Key 1 finds the record by command number; key 0 is restored before the close.
    functions.SetKey(1);
    SecuredFunctionRecord record{};
    char key[256] = {};
    int16_t wanted = static_cast<int16_t>(MapCommandToSecuredFunction(command));
    std::memcpy(key, &wanted, sizeof wanted);
    const int status = functions.Get(B_GET_EQUAL, key, &record, sizeof record).status;
    functions.SetKey(0);
    functions.Close();
    // A command without a record is returned as B_KEY_NOT_FOUND without a report.
    if (status != 0 && status != B_KEY_NOT_FOUND)
        Status{status, B_GET_EQUAL, FileNo::MenuRights}.Report();
    // out is filled only when the record was found.
    if (status == 0 && out != nullptr)
        std::memcpy(out, &record, sizeof record);
    return status;
}

BWPS_EXPORT int CheckUserGroupAccess(int command)
{
    // The supervisor is always allowed, and so are commands 112 and 113 for everyone.
    if (Session().UserLevel == BWPS_SUPERVISOR_LEVEL || command == 112 || command == 113)
        return 1;
    if (!PasswordsInForce())
        return 1;
    SecuredFunctionRecord record{};
    // A command whose secured-function record cannot be found is refused.
    if (FindSecuredFunction(command, &record) != 0)
        return 0;
    // The session id is copied into a terminated buffer because the session field may fill its
    // whole width.
    char user[BWPS_USER_ID_SIZE + 1] = {};
    std::memcpy(user, Session().UserId, BWPS_USER_ID_SIZE);
    return CheckUserAccess(record.Right, 0, user, 1) != 0 ? 1 : 0;
}

BWPS_EXPORT int CheckSessionCommandAccess(int userLevel)
{
    int command = Session().CommandNumber;
    // Commands 110 and 101 and the supervisor level pass without a check.
    if (command == 110 || command == 101 || userLevel == BWPS_SUPERVISOR_LEVEL)
        return 1;
    if (!PasswordsInForce())
        return 1;
    return CheckUserGroupAccess(command);
}

BWPS_EXPORT int CheckUserAccessOrMessage(int command, const char* userId, int showMessage)
{
    for (const CommandRights& row : kCommandRightsTable) {
        if (row.command == 9999)
            break;
        if (row.command != command)
            continue;
        // Any one of the three rights opens the screen; these checks show no message.
        for (int right : row.rights)
            if (CheckUserAccess(right, 0, userId, 0))
                return 1;
        // The refusal names its reason: 1483 for a user without the
        // rights, 1481 for a user id that is not in the user file.
        if (showMessage)
            CheckUserAccess(row.rights[0], 0, userId, 1);
        // A listed command is refused when the user has none of its rights, and an unlisted
        // command is refused at 1159.
        return 0;
    }
    return 0;
}

BWPS_EXPORT int CheckUserWarehouseAccess(uint16_t handle, const char* userId,
                                         const char* warehouseId, int showMessage)
{
    // A blank warehouse id passes.
    if (Session().UserLevel == BWPS_SUPERVISOR_LEVEL || IsEmptyText(warehouseId))
        return 1;
    if (!PasswordsInForce())
        return 1;
    Table users;
    if (UseUserFile(users, handle) != 0)
        return 0;
    if (NobodyCanBeChecked(users))
        return 1;
    UserRecord record{};
    int status = ReadUserRecord(users, userId, &record);
    // The user file is closed before the warehouse access file is opened.
    users.Close();
    if (status == B_KEY_NOT_FOUND) {
        if (showMessage)
            ShowMessage(bwps::msg::kUnknownUser, MESSAGE_DEFAULT_CONTEXT);
        return 0;
    }
    if (status != 0) {
        ReportUserFileError(status, B_GET_EQUAL);
        return 0;
    }
    // Flag 'N' gives the user every warehouse; any other value needs an access record for the
    // warehouse.
    if (record.WarehouseFlag == 'N')
        return 1;

    Table warehouses;
    const Status opened = warehouses.Open(FileNo::UserWarehouses);
    if (!opened.Ok()) {
        opened.Report();
        return 0;
    }
    char key[256] = {};
    // The key is the padded user id followed by the warehouse id at offset USER_ID_LENGTH.
    MakeUserIdKey(key, userId);
    size_t n = strnlen(warehouseId, sizeof(UserWarehouseRecord::WarehouseId));
    std::memcpy(key + USER_ID_LENGTH, warehouseId, n);
    UserWarehouseRecord entry{};
    status = warehouses.Get(B_GET_EQUAL, key, &entry, sizeof entry).status;
    warehouses.Close();
    // An access record for the user and warehouse grants access.
    if (status == 0)
        return 1;
    if (status == B_KEY_NOT_FOUND) {
        if (showMessage)
            ShowMessage(bwps::msg::kYouDoNotHaveAccessTo, MESSAGE_DEFAULT_CONTEXT);
        return 0;
    }
    Status{status, B_GET_EQUAL, FileNo::UserWarehouses}.Report();
    return 0;
}

BWPS_EXPORT void ResetUserState(void)
{
    // Passwords are cleared and the refused right is forgotten until the next read.
    std::memset(&g_passwords, 0, sizeof g_passwords);
    g_refusedRight = 0;
    bwps::users::ResetSignInState();
}

}  // extern "C"

BWPS_ORDINAL(400, ReadPasswordsRecord);
BWPS_ORDINAL(401, CheckSessionCommandAccess);
BWPS_ORDINAL(402, GetPasswordEntry);
BWPS_ORDINAL(403, CheckUserAccess);
BWPS_ORDINAL(404, SetUserRight);
BWPS_ORDINAL(405, UserFileIsEmpty);
BWPS_ORDINAL(407, CheckUserGroupAccess);
BWPS_ORDINAL(860, CheckUserWarehouseAccess);
BWPS_ORDINAL(861, PasswordsInForce);
BWPS_ORDINAL(4102, ValidateUserPassword);
