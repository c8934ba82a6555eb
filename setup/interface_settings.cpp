// The store's interface settings ("0sysinterface  "): the system-options
// screen with the running document numbers, the accounting-interface screen
// and the link to an accounting company.
#include "bwps/interface_settings.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <bwps/message_names.h>
#include "bwps/accounts.h"
#include "bwps/catalogue.h"
#include "bwps/editor_frame.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/products.h"
#include "bwps/record_helpers.h"
#include "bwps/records.h"
#include "bwps/records/masters.h"
#include "bwps/records/tenders.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "bwps/stored_text.h"
#include "bwps/table.h"
#include "bwps/versions.h"
#include "fx.h"
#include "recman.h"
#include "setup/setup_screen.h"
#include "setup/tender_list.h"
#include "text_encoding.h"

using bwps::FileNo;
using bwps::KeyBuffer;
using bwps::Status;
using bwps::Table;

namespace {

constexpr int kOptionsKeyList = 3297;  // the key-menu rows of F5 and F9
constexpr int kColourSetQuestion = 5;
// A get-equal that also takes a lock without waiting, used by every write path to read the record
// again under lock.
constexpr int kLockedRead = B_GET_EQUAL + B_LOCK_MULTI_NOWAIT;
// Running numbers are right-aligned to 10 characters, the width of their "%10s" fields.
constexpr int kNumberWidth = 10;

// Messages.

KeyBuffer GeneralKey(const char* key)
{
    // Exactly GENERAL_KEY_SIZE bytes of the key text are copied; no terminator is needed.
    KeyBuffer buffer;
    std::memcpy(buffer.bytes, key, GENERAL_KEY_SIZE);
    return buffer;
}

using bwps::text::FieldText;

// Writes the interface settings over the record as it is stored now, read
// again under lock; the lock stays for the caller's further writes. False
// when a step failed (the failure shown, nothing locked), with the
// screen's answer: a conflict or a clash keeps the screen for another try,
// after any other failure of the write nothing more is written.
bool WriteInterfaceRecord(Table& general, TagSysInterface& record, int* answer)
{
    TagSysInterface stored{};
    KeyBuffer key = GeneralKey(GENERAL_KEY_SYSINTERFACE);
    // The stored copy is read only to take the lock and the position. The screen's record then
    // replaces it whole.
    Status st = general.Get(kLockedRead, key.bytes, &stored, sizeof stored);
    if (!st.Ok()) {
        st.Report();
        *answer = FX_STAY;
        return false;
    }
    st = general.Update(record, &key);
    if (!st.Ok()) {
        // The lock is dropped before the failure is shown.
        general.UnlockAll();
        st.Report();
        *answer = st.Is(B_CONFLICT) || st.Is(B_DUPLICATE_KEY) ? FX_GO_ON : FX_LEAVE;
        return false;
    }
    return true;
}

bool IsBlank(const char* text)
{
    return FxIsEmpty(text) != 0;
}

const uint8_t* QuestionColours()
{
    // The question colours are the kColourSetQuestion-th set of the session's colour table,
    // COLOR_SET_SIZE bytes per set.
    return GetSessionPaths()->ColorTable + COLOR_SET_SIZE * kColourSetQuestion;
}

// Like the editors' Ask, but with message context 1 and the question colours. The choice starts on
// the first button, and a non-zero AskMessage return gives 0.
int Ask(int number, const char* buttons)
{
    char list[64];
    std::snprintf(list, sizeof list, "%s", buttons);
    int choice = 1;
    if (AskMessage(number, 1, &choice, list, QuestionColours(), -1, -1, 0, 0, 0) != 0)
        return 0;
    return choice;
}

// A whole number from 0 to 2147483647 typed into a text field.
bool ParseRunningNumber(const char* text, int32_t* out)
{
    // No sign or spaces inside, and at most ten digits. "2147483648" passes the digit test but
    // fails the range test. out is written only on success.
    const std::string s = bwps::text::Trim(text);
    if (s.empty() || s.size() > 10)
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    const long long value = std::strtoll(s.c_str(), nullptr, 10);
    if (value > 2147483647LL)
        return false;
    *out = static_cast<int32_t>(value);
    return true;
}

std::string NumberText(int32_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
    FxRightAlignNumber(text, kNumberWidth);
    return text;
}

// Choice fields: options count from 1 in the order of their lists.
int OptionOfFlag(int value, bool yesFirst)
{
    // Only 'Y' counts as yes, so 0 or 'N' shows as no. With yesFirst, 'Y' is option 1 of "Yes,No";
    // without it, option 2 of "No,Yes".
    const bool yes = value == 'Y';
    return yesFirst ? (yes ? 1 : 2) : (yes ? 2 : 1);
}

char FlagOfOption(int option, bool yesFirst)
{
    const bool yes = yesFirst ? option == 1 : option == 2;
    return yes ? 'Y' : 'N';
}

int OptionOfLevel(int value)
{
    // Stored 0 and 1 both show the first entry, 2 the second, anything else the third.
    return value == 0 || value == 1 ? 1 : value == 2 ? 2 : 3;
}

int OptionOfLetter(char value)
{
    // 'W' shows as the second entry and 'E' as the third. Any other letter shows as the first,
    // which LetterOfOption stores back as 'N'.
    return value == 'W' ? 2 : value == 'E' ? 3 : 1;
}

char LetterOfOption(int option)
{
    return option == 2 ? 'W' : option == 3 ? 'E' : 'N';
}

// ============================================================ system options

enum : int {
    // Field numbers in tab order, as kOptionsTemplate lists them; they also index shownNumbers.
    F_STATION_PROMPT = 1,
    F_PASSWORDS = 2,
    F_WORD53 = 3,
    F_WORD25 = 4,
    F_INTERFACED_CHAR = 5,
    F_BLANK_CUSTOMER = 6,
    F_DEVICE_ACCESS = 7,
    F_WORD55 = 8,
    F_POSTING = 9,
    F_POSTING_FLAG = 10,
    F_WORD71 = 11,
    F_TAX = 12,
    F_TERMS = 13,
    F_TENDER = 14,
    F_CARD = 15,
    F_CARD_ADDRESS = 16,
    F_CARD_PROGRAM = 17,
    F_WORD29 = 18,
    F_WORD27 = 19,
    F_WORD37 = 20,
    F_FLAG447 = 21,
    F_WORD79 = 22,
    F_WORD23 = 23,
    F_LOOKUP_ORDER = 24,
    F_SERIAL_LEVEL = 25,
    F_SERIAL_BYTE = 26,
    F_WORD35 = 27,
    F_BYTE442 = 28,
    F_NUMBER39 = 29,
    F_HISTORY = 30,
    F_ACTIVITY = 31,
    F_PERIOD_TOTALS = 32,
    F_TIME_CLOCK = 33,
    F_BYTE441 = 34,
    F_NUMBER_THIRD = 35,
    F_NUMBER_FIRST = 36,
    F_NUMBER_SECOND = 37,
    F_NUMBER_FOURTH = 38,
    F_NUMBER_FIFTH = 39,
    F_NUMBER_SIXTH = 40,
    F_CREDIT_LIMIT_CHECK = 41,
    F_PAST_DUE_CHECK = 42,
    F_PASSWORD_REQUIRED = 43,
    F_PASSWORD = 44,
    F_CONFIRMATION = 45
};

// The running numbers: screen field and index of the stored counter.
constexpr struct {
    int field;
    int counter;
} kRunningNumbers[] = {
    {F_NUMBER_FIRST, LASTNUMBER_FIRST}, {F_NUMBER_SECOND, LASTNUMBER_SECOND},
    {F_NUMBER_THIRD, LASTNUMBER_THIRD}, {F_NUMBER_FOURTH, LASTNUMBER_FOURTH},
    {F_NUMBER_FIFTH, LASTNUMBER_FIFTH}, {F_NUMBER_SIXTH, LASTNUMBER_SIXTH},
};

// A 16-bit word of the packed record at its place in the record, read and
// written byte-wise: the record keeps no alignment.
int16_t GetWord(const TagSysInterface& r, size_t at)
{
    int16_t value;
    std::memcpy(&value, reinterpret_cast<const char*>(&r) + at, sizeof value);
    return value;
}

void SetWord(TagSysInterface& r, size_t at, int value)
{
    const auto v = static_cast<int16_t>(value);
    std::memcpy(reinterpret_cast<char*>(&r) + at, &v, sizeof v);
}

// The place of one of the store's option words.
constexpr size_t OptionWord(int index)
{
    // Index 2, for example, lies 4 bytes past the start of OptionWords.
    return offsetof(TagSysInterface, OptionWords) + sizeof(int16_t) * static_cast<size_t>(index);
}

// Words holding 0/1 behind a "No,Yes" list.
struct WordField {
    int field;
    size_t at;
};
// A stored 1 shows as "Yes" (option 2) and anything else as "No". TakeRecord writes back only 0 or
// 1.
constexpr WordField kZeroOneWords[] = {
    {F_STATION_PROMPT, offsetof(TagSysInterface, StationPrompt)},
    {F_WORD53, offsetof(TagSysInterface, Word53)},
    {F_WORD25, OptionWord(1)},
    {F_BLANK_CUSTOMER, offsetof(TagSysInterface, SessionOption)},
    {F_WORD55, offsetof(TagSysInterface, CheckJournalPrinted)},
    {F_WORD29, OptionWord(3)},
    {F_WORD27, OptionWord(2)},
    {F_WORD37, offsetof(TagSysInterface, Word37)},
    {F_WORD23, OptionWord(0)},
    {F_WORD35, offsetof(TagSysInterface, Word35)},
};
// Words holding 'Y'/'N'; yesFirst for a "Yes,No" list.
struct FlagWordField {
    int field;
    size_t at;
    bool yesFirst;
};
// 16-bit words holding the character code 'Y' or 'N'.
constexpr FlagWordField kFlagWords[] = {
    {F_WORD71, offsetof(TagSysInterface, VerifyBeforeCopy), true},
    {F_HISTORY, offsetof(TagSysInterface, CustomerHistoryKept), true},
    {F_PERIOD_TOTALS, offsetof(TagSysInterface, SalespersonTotalsKept), true},
    {F_TIME_CLOCK, offsetof(TagSysInterface, TimeClock), true},
    {F_WORD79, offsetof(TagSysInterface, Word79), true},
};
// Bytes holding 'Y'/'N'.
struct FlagByteField {
    int field;
    // A pointer to the byte member, so one loop reads and writes all of them.
    char TagSysInterface::*byte;
    bool yesFirst;
};
constexpr FlagByteField kFlagBytes[] = {
    {F_PASSWORDS, &TagSysInterface::PasswordsInForce, false},
    {F_INTERFACED_CHAR, &TagSysInterface::InterfacedChar, false},
    {F_POSTING_FLAG, &TagSysInterface::DescribeBySale, false},
    {F_CARD, &TagSysInterface::CardAuthorizer, false},
    {F_FLAG447, &TagSysInterface::Flag447, false},
    {F_ACTIVITY, &TagSysInterface::ProductActivity, true},
    {F_BYTE441, &TagSysInterface::OpeningAmount, true},
    {F_PASSWORD_REQUIRED, &TagSysInterface::PasswordRequired, true},
};

constexpr const char kNoYes[] = "No,Yes";
constexpr const char kYesNo[] = "Yes,No";
constexpr const char kLevels[] = "No,Form Level,Detail Line Level";
constexpr const char kLimits[] = "No,Warn,Enforce";

struct OptionsScreen : bwps::setup::SetupScreen {
    TagSysInterface record;
    char confirmation[16];
    char pathBuffer[260];
    char loadedActivity;
    char loadedPasswords;
    bool interfaced;
    // The first counter as read at load. The save compares it with the stored counter to tell
    // whether another station gave out numbers meanwhile.
    int32_t storedFirst;
    // The tax field's text on entry, so leaving it unchanged does not read the tax file again.
    std::string keptTax;
    // The path as shown at load, so TakeRecord can tell an untouched path field.
    std::string shownPath;
    // Indexed by field number, hence its size of F_NUMBER_SIXTH + 1. Only the running-number
    // entries are used.
    std::string shownNumbers[F_NUMBER_SIXTH + 1];
};

// Handle slots of the files the screen opens.
enum {
    // The order of the file list passed to OpenSetupScreen.
    SLOT_GENERAL = 0,
    SLOT_TAX = 1,
    SLOT_TERMS = 2,
    SLOT_TENDERS = 3
};

OptionsScreen* Options(void* context)
{
    return bwps::setup::ScreenOf<OptionsScreen>(context);
}

std::string Field(FxForm* form, int field)
{
    // A null field text reads as an empty string.
    const char* text = FxFieldGet(form, field);
    return text != nullptr ? text : "";
}

void Protect(FxForm* form, int field, bool on)
{
    FxFieldSetDisplayOnly(form, field, on ? 1 : 0);
}

// "By Period" forces the posting flag to "No".
void ApplyPostingRule(OptionsScreen* s)
{
    if (FxChoiceGet(&s->form, F_POSTING) == 1) {
        FxChoiceSet(&s->form, F_POSTING_FLAG, 1);
        Protect(&s->form, F_POSTING_FLAG, true);
    } else {
        // Through Date frees the flag again with whatever value it holds.
        Protect(&s->form, F_POSTING_FLAG, false);
    }
}

// The password and its confirmation; target 0 from a field's exit, else the
// field that gets the cursor after a refusal from the save.
int PasswordCheck(OptionsScreen* s, int target)
{
    auto refuse = [&]() {
        if (target == 0)
            return static_cast<int>(FX_STAY);
        FxFocusField(&s->form, target);
        return static_cast<int>(FX_STAY_FOCUSED);
    };
    const std::string password = bwps::text::Trim(FxFieldGet(&s->form, F_PASSWORD));
    // An empty password is refused only while Required is option 1, "Yes".
    if (FxChoiceGet(&s->form, F_PASSWORD_REQUIRED) == 1 && password.empty()) {
        ShowMessage(bwps::msg::kPasswordEmpty, 1);
        return refuse();
    }
    // The two are compared trimmed. A mismatch clears the confirmation, so it has to be typed
    // again.
    if (password != bwps::text::Trim(FxFieldGet(&s->form, F_CONFIRMATION))) {
        ShowMessage(bwps::msg::kPasswordsDiffer, 1);
        FxFieldSet(&s->form, F_CONFIRMATION, "");
        return refuse();
    }
    return FX_GO_ON;
}

int ApplyPasswordRule(OptionsScreen* s, bool check)
{
    // Required: both fields are open. Not required: with check, the pair must still match before
    // both fields are protected. At load, check is false and they are protected at once.
    if (FxChoiceGet(&s->form, F_PASSWORD_REQUIRED) == 1) {
        Protect(&s->form, F_PASSWORD, false);
        Protect(&s->form, F_CONFIRMATION, false);
        return FX_GO_ON;
    }
    if (check) {
        const int answer = PasswordCheck(s, 0);
        if (answer != FX_GO_ON)
            return answer;
    }
    Protect(&s->form, F_PASSWORD, true);
    Protect(&s->form, F_CONFIRMATION, true);
    return FX_GO_ON;
}

void ShowRecord(OptionsScreen* s, const TagLastNumbers* numbers, const int32_t* accountingNumber)
{
    FxForm* form = &s->form;
    TagSysInterface& r = s->record;
    for (const auto& w : kZeroOneWords)
        FxChoiceSet(form, w.field, GetWord(r, w.at) == 1 ? 2 : 1);
    for (const auto& w : kFlagWords)
        FxChoiceSet(form, w.field, OptionOfFlag(GetWord(r, w.at), w.yesFirst));
    for (const auto& b : kFlagBytes)
        FxChoiceSet(form, b.field, OptionOfFlag(r.*b.byte, b.yesFirst));
    FxChoiceSet(form, F_DEVICE_ACCESS, r.OptionSet != 0 ? 2 : 1);
    FxChoiceSet(form, F_POSTING, r.PostingVariant == 1 ? 2 : 1);
    FxChoiceSet(form, F_CARD_ADDRESS,
                r.CardAddressEntry == 'A'   ? 2
                : r.CardAddressEntry == 'N' ? 3
                                            : 1);
    FxChoiceSet(form, F_LOOKUP_ORDER, r.LookupOrder == 2 ? 2 : 1);
    FxChoiceSet(form, F_SERIAL_LEVEL, OptionOfLevel(r.SerialLevel));
    FxChoiceSet(form, F_SERIAL_BYTE, OptionOfLevel(r.SerialLevelByte));
    FxChoiceSet(form, F_BYTE442, r.Byte442 == 1 ? 2 : 1);
    FxChoiceSet(form, F_CREDIT_LIMIT_CHECK, OptionOfLetter(r.CreditLimitCheck));
    FxChoiceSet(form, F_PAST_DUE_CHECK, OptionOfLetter(r.PastDueCheck));
    FxFieldSet(form, F_TAX, FieldText(r.DefaultTaxCode).c_str());
    FxFieldSet(form, F_TERMS, FieldText(r.TermsCode).c_str());
    FxFieldSet(form, F_TENDER, FieldText(r.TenderCode).c_str());
    // A blank program path is zeroed in the record, so the field and shownPath start empty.
    if (IsBlank(FieldText(r.CardProgram).c_str()))
        std::memset(r.CardProgram, 0, sizeof r.CardProgram);
    FxFieldSet(form, F_CARD_PROGRAM,
               bwps::encoding::Utf8FromKept(FieldText(r.CardProgram)).c_str());
    s->shownPath = Field(form, F_CARD_PROGRAM);
    char number[16];
    std::snprintf(number, sizeof number, "%d", r.Number39);
    FxFieldSet(form, F_NUMBER39, number);

    for (const auto& n : kRunningNumbers) {
        std::string text;
        // While interfaced, the sixth field shows the accounting company's number. Without a
        // running-numbers record the other fields stay blank.
        if (n.field == F_NUMBER_SIXTH && accountingNumber != nullptr)
            text = NumberText(*accountingNumber);
        else if (numbers != nullptr)
            text = NumberText(numbers->Counters[n.counter]);
        FxFieldSet(form, n.field, text.c_str());
        // The text as shown is kept, so an untouched field is not parsed again on exit or save.
        s->shownNumbers[n.field] = Field(form, n.field);
    }
}

// The screen into the record (the inverse of ShowRecord).
void TakeRecord(OptionsScreen* s)
{
    FxForm* form = &s->form;
    TagSysInterface& r = s->record;
    for (const auto& w : kZeroOneWords)
        SetWord(r, w.at, FxChoiceGet(form, w.field) == 2 ? 1 : 0);
    for (const auto& w : kFlagWords)
        SetWord(r, w.at, FlagOfOption(FxChoiceGet(form, w.field), w.yesFirst));
    for (const auto& b : kFlagBytes)
        r.*b.byte = FlagOfOption(FxChoiceGet(form, b.field), b.yesFirst);
    r.OptionSet = FxChoiceGet(form, F_DEVICE_ACCESS) == 2 ? 1 : 0;
    r.PostingVariant = FxChoiceGet(form, F_POSTING) == 2 ? 1 : 0;
    const int address = FxChoiceGet(form, F_CARD_ADDRESS);
    // Option 1 stores 'O'. ShowRecord maps every value other than 'A' and 'N' back to option 1.
    r.CardAddressEntry = address == 2 ? 'A' : address == 3 ? 'N' : 'O';
    r.LookupOrder = static_cast<int16_t>(FxChoiceGet(form, F_LOOKUP_ORDER) == 2 ? 2 : 1);
    // A choice of 0 (nothing picked) is stored as level 1.
    r.SerialLevel = static_cast<int16_t>(std::max(1, FxChoiceGet(form, F_SERIAL_LEVEL)));
    r.SerialLevelByte = static_cast<uint8_t>(std::max(1, FxChoiceGet(form, F_SERIAL_BYTE)));
    r.Byte442 = FxChoiceGet(form, F_BYTE442) == 2 ? 1 : 0;
    r.CreditLimitCheck = LetterOfOption(FxChoiceGet(form, F_CREDIT_LIMIT_CHECK));
    r.PastDueCheck = LetterOfOption(FxChoiceGet(form, F_PAST_DUE_CHECK));
    bwps::text::Put(r.DefaultTaxCode, bwps::text::Trim(FxFieldGet(form, F_TAX)).c_str());
    bwps::text::Put(r.TermsCode, bwps::text::Trim(FxFieldGet(form, F_TERMS)).c_str());
    // the tender code kept as the tender file keeps it, blank padded
    bwps::text::PutPadded(r.TenderCode, sizeof r.TenderCode,
                          bwps::text::Trim(FxFieldGet(form, F_TENDER)), ' ');
    // The path field shows only the head of a long path: an untouched field
    // keeps the whole stored path.
    const std::string path = Field(form, F_CARD_PROGRAM);
    if (path != s->shownPath) {
        // Only a changed path replaces the stored one. The typed text is cut to the field's size
        // less one, trimmed by FxTrimText and written with the rest of the field zeroed.
        char text[sizeof r.CardProgram] = {};
        std::strncpy(text, path.c_str(), sizeof text - 1);
        FxTrimText(5, text);
        std::memset(r.CardProgram, 0, sizeof r.CardProgram);
        std::memcpy(r.CardProgram, text, std::strlen(text));
    }
    // atoi: text that is not a number stores 0.
    r.Number39 =
        static_cast<int16_t>(std::atoi(bwps::text::Trim(FxFieldGet(form, F_NUMBER39)).c_str()));
    bwps::text::Put(r.Password, bwps::text::Trim(FxFieldGet(form, F_PASSWORD)).c_str());
    // Written as plain text first, then turned into its stored form in place.
    FxPasswordToStored(r.Password);
    bwps::text::Put(s->confirmation, bwps::text::Trim(FxFieldGet(form, F_CONFIRMATION)).c_str());
}

int OptionsLoad(void* context)
{
    OptionsScreen* s = Options(context);
    FxForm* form = &s->form;
    Table& general = s->files[SLOT_GENERAL];

    TagLastNumbers numbers{};
    KeyBuffer key = GeneralKey(GENERAL_KEY_LASTNUMBERS);
    // A missing running-numbers record is no error: the number fields show blank and storedFirst
    // stays 0.
    const bool haveNumbers = general.Get(B_GET_EQUAL, key.bytes, &numbers, sizeof numbers).Ok();
    s->storedFirst = numbers.Counters[LASTNUMBER_FIRST];

    // Zeroed first, so any bytes the read does not fill are zero.
    std::memset(&s->record, 0, sizeof s->record);
    key = GeneralKey(GENERAL_KEY_SYSINTERFACE);
    const Status read = general.Get(B_GET_EQUAL, key.bytes, &s->record, sizeof s->record);
    if (!read.Ok()) {
        read.Report();
        return FX_STAY;
    }
    // F_CARD_PROGRAM gets a folder browse that works in pathBuffer.
    FxAttachFolderBrowse(form, F_CARD_PROGRAM, "Select the Credit Card Verification program path.",
                         s->pathBuffer);

    s->interfaced = IsInterfacedToAccounting() != 0;
    ApplySysInterfaceFlags(&s->record);
    int32_t accountingNumber = 0;
    if (s->interfaced) {
        if (!ApplySysInterfaceFlags(&s->record))
            return FX_STAY;
        // The shown number comes from the accounting company's general file. A failure to open or
        // read it is reported and the sixth field shows 0.
        Table accounting;
        Status st = accounting.Open(FileNo::AccountingGeneral);
        if (st.Ok()) {
            TagTransInfo info{};
            key = GeneralKey(GENERAL_KEY_TRANSINFO);
            st = accounting.Get(B_GET_EQUAL, key.bytes, &info, sizeof info);
            if (st.Ok())
                accountingNumber = info.Counters[TRANSINFO_SHOWN_NUMBER];
        }
        st.Report();
        // While interfaced, these fields are display only.
        for (int field :
             {F_HISTORY, F_ACTIVITY, F_PERIOD_TOTALS, F_NUMBER_SIXTH, F_CREDIT_LIMIT_CHECK,
              F_PAST_DUE_CHECK, F_PASSWORD_REQUIRED, F_PASSWORD, F_CONFIRMATION})
            Protect(form, field, true);
    }

    std::memset(s->confirmation, 0, sizeof s->confirmation);
    // The stored password is copied into a buffer one byte longer, so it ends in NUL. It is turned
    // to plain text and put in both fields, and the confirmation keeps at most 15 bytes of it.
    char plain[sizeof s->record.Password + 1] = {};
    std::memcpy(plain, s->record.Password, sizeof s->record.Password);
    FxPasswordToPlain(plain);
    FxFieldSet(form, F_PASSWORD, plain);
    FxFieldSet(form, F_CONFIRMATION, plain);
    std::memcpy(s->confirmation, plain, std::min(sizeof s->confirmation - 1, std::strlen(plain)));

    ShowRecord(s, haveNumbers ? &numbers : nullptr, s->interfaced ? &accountingNumber : nullptr);
    ApplyPostingRule(s);
    // The activity and passwords flags as loaded; the save compares the new values against these.
    s->loadedActivity = s->record.ProductActivity;
    s->loadedPasswords = s->record.PasswordsInForce;
    // Not interfaced: the password fields are protected unless a password is required, without
    // checking the pair at load.
    if (!s->interfaced)
        ApplyPasswordRule(s, false);
    return FX_GO_ON;
}

int OnPostingLeft(void* context)
{
    ApplyPostingRule(Options(context));
    return FX_GO_ON;
}

int OnTaxEntered(void* context)
{
    OptionsScreen* s = Options(context);
    s->keptTax = Field(&s->form, F_TAX);
    return FX_GO_ON;
}

// A tax code that must exist (ReadTaxRecord shows the missing code's message).
bool TaxCodeExists(OptionsScreen* s, const std::string& code)
{
    TaxRecord tax{};
    return ReadTaxRecord(s->files[SLOT_TAX].Handle(), code.c_str(), &tax) != 0;
}

int OnTaxLeft(void* context)
{
    OptionsScreen* s = Options(context);
    const std::string code = bwps::text::Trim(FxFieldGet(&s->form, F_TAX));
    // An empty field, or one unchanged since entry, is not looked up. Otherwise the code must
    // exist and is replaced by the code as the tax file stores it.
    if (code.empty() || Field(&s->form, F_TAX) == s->keptTax)
        return FX_GO_ON;
    TaxRecord tax{};
    if (!ReadTaxRecord(s->files[SLOT_TAX].Handle(), code.c_str(), &tax))
        return FX_STAY;
    FxFieldSet(&s->form, F_TAX, FieldText(tax.Code).c_str());
    return FX_GO_ON;
}

// A tender code: blank passes, else it must be in the tender file.
bool TenderCodeAccepted(OptionsScreen* s)
{
    const std::string code = bwps::text::Trim(FxFieldGet(&s->form, F_TENDER));
    if (code.empty())
        return true;
    Table& tenders = s->files[SLOT_TENDERS];
    TagTender tender{};
    KeyBuffer key;
    // The key is built as the tender file stores its codes, the width of TagTender::Code.
    bwps::text::StoredKey(FileNo::Tenders, reinterpret_cast<char*>(key.bytes),
                          sizeof(TagTender::Code), code);
    const Status st = tenders.Get(B_GET_EQUAL, key.bytes, &tender, sizeof tender);
    if (st.Ok())
        return true;
    if (st.Is(B_KEY_NOT_FOUND))
        ShowMessage(bwps::msg::kTenderMissing, 1);
    else
        st.Report();
    return false;
}

int OnTenderLeft(void* context)
{
    return TenderCodeAccepted(Options(context)) ? FX_GO_ON : FX_STAY;
}

int OnFirstNumberEntered(void* context)
{
    OptionsScreen* s = Options(context);
    // The text on entry replaces the one from load, so leaving unchanged skips every check.
    s->shownNumbers[F_NUMBER_FIRST] = Field(&s->form, F_NUMBER_FIRST);
    return FX_GO_ON;
}

int CheckNumberField(OptionsScreen* s, int field)
{
    const std::string text = Field(&s->form, field);
    if (text == s->shownNumbers[field])
        return FX_GO_ON;
    int32_t value = 0;
    if (!ParseRunningNumber(text.c_str(), &value)) {
        ShowMessage(bwps::msg::kBadNumber, 1);
        return FX_STAY;
    }
    return FX_GO_ON;
}

int OnFirstNumberLeft(void* context)
{
    OptionsScreen* s = Options(context);
    const std::string text = Field(&s->form, F_NUMBER_FIRST);
    if (text == s->shownNumbers[F_NUMBER_FIRST])
        return FX_GO_ON;
    int32_t value = 0;
    if (!ParseRunningNumber(text.c_str(), &value)) {
        ShowMessage(bwps::msg::kBadNumber, 1);
        return FX_STAY;
    }
    // A number below the one read at load asks first. For example, stored 1500 and typed 1200:
    // anything but Yes puts 1500 back, right-aligned, and keeps the cursor.
    if (value < s->storedFirst) {
        const int choice = Ask(bwps::msg::kNumberLower, "\001Yes,No");
        if (choice != 1) {
            FxFieldSet(&s->form, F_NUMBER_FIRST, NumberText(s->storedFirst).c_str());
            return FX_STAY;
        }
    }
    return FX_GO_ON;
}

int OnNumberLeft(void* context)
{
    OptionsScreen* s = Options(context);
    return CheckNumberField(s, s->form.currentField);
}

int OnPasswordRequiredLeft(void* context)
{
    OptionsScreen* s = Options(context);
    // Leaving by F10 skips the pair check, since the save runs it with its own cursor target.
    return ApplyPasswordRule(s, s->fx.key != FX_KEY_F10);
}

int OnConfirmationLeft(void* context)
{
    OptionsScreen* s = Options(context);
    const int key = s->fx.key;
    // Only moving forward checks the pair; F10, up and shift-tab pass.
    if (key == FX_KEY_F10 || key == FX_KEY_UP || key == FX_KEY_SHIFT_TAB)
        return FX_GO_ON;
    return PasswordCheck(s, 0);
}

// Filled by SetTenderListEntries. Without a lookup function, F5 on the tender field does nothing.
bwps::setup::TenderListEntries g_tenderList{};

int OnOptionsLookup(void* context)
{
    OptionsScreen* s = Options(context);
    switch (s->form.currentField) {
        case F_TENDER: {
            TagTender tender{};
            const std::string text = bwps::text::Trim(FxFieldGet(&s->form, F_TENDER));
            // An empty field passes null as the starting text instead of an empty string.
            if (g_tenderList.lookup == nullptr ||
                !g_tenderList.lookup(text.empty() ? nullptr : text.c_str(), 1,
                                     s->files[SLOT_TENDERS].Handle(), &tender, 5, 13, 13, 55,
                                     g_tenderList.editFromList))
                return FX_STAY;
            FxFieldSet(&s->form, F_TENDER, FieldText(tender.Code).c_str());
            return TenderCodeAccepted(s) ? FX_LOOKUP_SET : FX_STAY;
        }
        case F_TAX: {
            TaxRecord tax{};
            if (!FlyTaxes(nullptr, 0, s->files[SLOT_TAX].Handle(), &tax, 5, 28, 8, 31, nullptr))
                return FX_STAY;
            FxFieldSet(&s->form, F_TAX, FieldText(tax.Code).c_str());
            // keptTax is updated, so leaving the field does not read the picked code again.
            s->keptTax = Field(&s->form, F_TAX);
            return FX_LOOKUP_SET;
        }
        case F_TERMS: {
            TagTermsRecord terms{};
            if (!FlyTerms(nullptr, 0, s->files[SLOT_TERMS].Handle(), &terms, 5, 27, 10, 45,
                          nullptr))
                return FX_STAY;
            FxFieldSet(&s->form, F_TERMS, FieldText(terms.Code).c_str());
            return FX_LOOKUP_SET;
        }
        default:
            return FX_STAY;
    }
}

int OnFirstNumberKey(void* context)
{
    OptionsScreen* s = Options(context);
    // F9 moves to the third counter's field, the top running number on page two.
    FxFocusField(&s->form, F_NUMBER_THIRD);
    return FX_STAY_FOCUSED;
}

// Non-zero when the product file holds records of an older, shorter layout.
int ProductFileIsOlder()
{
    return QueryProductFile(0);
}

// Stores the six running numbers; interfaced, the stored sixth one stays.
void SaveRunningNumbers(OptionsScreen* s, Table& general)
{
    TagLastNumbers numbers{};
    KeyBuffer key = GeneralKey(GENERAL_KEY_LASTNUMBERS);
    Status st = general.Get(kLockedRead, key.bytes, &numbers, sizeof numbers);
    if (!st.Ok()) {
        st.Report();
        return;
    }
    // Another station gave out numbers since the screen read them.
    if (numbers.Counters[LASTNUMBER_FIRST] != s->storedFirst) {
        // Anything but Yes drops the lock and leaves the stored numbers as they are.
        if (Ask(bwps::msg::kNumbersChanged, "\001Yes,No") != 1) {
            general.UnlockAll();
            return;
        }
    }
    for (const auto& n : kRunningNumbers) {
        if (n.field == F_NUMBER_SIXTH && s->interfaced)
            continue;
        // A field that does not parse leaves its counter as read, since ParseRunningNumber writes
        // only on success.
        ParseRunningNumber(FxFieldGet(&s->form, n.field), &numbers.Counters[n.counter]);
    }
    st = general.Update(numbers, &key);
    st.Report();
    general.UnlockAll();
}

int OnOptionsSave(void* context)
{
    OptionsScreen* s = Options(context);
    FxForm* form = &s->form;
    // Checks run in order: tax, tender, changed numbers, activity, password. The first refusal
    // returns before anything is written.
    const std::string tax = bwps::text::Trim(FxFieldGet(form, F_TAX));
    if (!tax.empty() && !TaxCodeExists(s, tax)) {
        FxFocusField(form, F_TAX);
        return FX_STAY_FOCUSED;
    }
    if (!TenderCodeAccepted(s)) {
        FxFocusField(form, F_TENDER);
        return FX_STAY_FOCUSED;
    }
    for (const auto& n : kRunningNumbers) {
        if (n.field == F_NUMBER_SIXTH && s->interfaced)
            continue;
        const std::string text = Field(form, n.field);
        int32_t value = 0;
        // Only changed number fields are parsed, so an untouched blank field passes.
        if (text != s->shownNumbers[n.field] && !ParseRunningNumber(text.c_str(), &value)) {
            ShowMessage(bwps::msg::kBadNumber, 1);
            FxFocusField(form, n.field);
            return FX_STAY_FOCUSED;
        }
    }

    TakeRecord(s);

    const char activity = s->record.ProductActivity;
    // Turning product activity on while not interfaced needs Continue, a product file in its
    // current layout and a successful scan. Any refusal keeps the screen and nothing is written.
    if (activity != s->loadedActivity && (activity == 'Y' || activity == 'y' || activity == 1) &&
        !s->interfaced) {
        if (Ask(bwps::msg::kProductActivity, "\001Continue,Cancel") == 2)
            return FX_STAY;
        if (ProductFileIsOlder()) {
            WarnProductRecordVersion();
            return FX_STAY;
        }
        if (ScanProductActivity() != 0)
            return FX_STAY;
    }

    // Turning passwords off, or on for the first time, makes this session
    // the supervisor's once the options are stored.
    const char passwords = s->record.PasswordsInForce;
    const bool raise = passwords == 'N' || (passwords == 'Y' && s->loadedPasswords == 'N');

    // The cursor goes back to the Required choice when the save came from it while set to No;
    // otherwise it goes to the confirmation.
    const int target =
        form->currentField == F_PASSWORD_REQUIRED && FxChoiceGet(form, F_PASSWORD_REQUIRED) != 1
            ? F_PASSWORD_REQUIRED
            : F_CONFIRMATION;
    const int check = PasswordCheck(s, target);
    if (check != FX_GO_ON)
        return check;

    Table& general = s->files[SLOT_GENERAL];
    int answer = FX_STAY;
    if (!WriteInterfaceRecord(general, s->record, &answer))
        return answer;
    // The level is raised only after the interface record was written.
    if (raise)
        GetSessionPaths()->UserLevel = 5;
    // The interface record's lock is still held while the numbers are written; every lock is
    // released right after.
    SaveRunningNumbers(s, general);
    general.UnlockAll();
    FxShowStatusText("Saved.");
    return FX_LEAVE;
}

constexpr char kZeroOneList[] = "No,Yes";

// A system-options field with its prompt, string kOptionsPrompt + its number.
constexpr uint16_t kOptionsPrompt = 4100;

// The prompt is 4100 plus the field number, so field 12 takes prompt 4112.
template <std::size_t N>
constexpr bwps::FieldSpec OptionField(uint8_t number, uint8_t row, uint8_t column,
                                      const char (&picture)[N])
{
    return bwps::Field(number, row, column, picture).Prompt(kOptionsPrompt + number);
}

// Enter goes down the table: the first page's two columns, then the
// second page. The second column's values start at one column, wide enough
// for the serial-number levels, with their labels right-aligned before it.
constexpr std::array<ScreenField, 46> kOptionsTemplate{{
    OptionField(F_STATION_PROMPT, 1, 30, "%-3sm").Choices(kNoYes),
    OptionField(F_PASSWORDS, 2, 30, "%-3sm").Choices(kNoYes),
    OptionField(F_WORD53, 3, 30, "%-3sm").Choices(kNoYes),
    OptionField(F_WORD25, 4, 30, "%-3sm").Choices(kNoYes),
    OptionField(F_INTERFACED_CHAR, 5, 30, "%-3sm").Choices(kNoYes),
    OptionField(F_BLANK_CUSTOMER, 6, 30, "%-3sm").Choices(kNoYes),
    OptionField(F_DEVICE_ACCESS, 7, 30, "%-16sm").Choices("Direct,Windows\xAE Drivers"),
    OptionField(F_WORD55, 8, 30, "%-3sm").Choices(kNoYes),
    OptionField(F_POSTING, 9, 30, "%-12sm").Choices("By Period,Through Date").Exit(OnPostingLeft),
    OptionField(F_POSTING_FLAG, 10, 30, "%-3sm").Choices(kNoYes),
    OptionField(F_WORD71, 11, 30, "%-3sm").Choices(kYesNo),
    OptionField(F_TAX, 12, 30, "%-5sC").Entry(OnTaxEntered).Exit(OnTaxLeft).Flags(FX_FIELD_UPPER),
    OptionField(F_TERMS, 13, 30, "%-5sC").Flags(FX_FIELD_UPPER),
    OptionField(F_TENDER, 14, 30, "%-10sC").Exit(OnTenderLeft).Flags(FX_FIELD_UPPER),
    OptionField(F_CARD, 15, 30, "%-3sm").Choices(kNoYes),
    OptionField(F_CARD_ADDRESS, 16, 30, "%-8sm").Choices("Optional,Always,Never"),
    OptionField(F_CARD_PROGRAM, 17, 30, "%-35sP"),
    OptionField(F_WORD79, 1, 61, "%-3sm").Choices(kYesNo),
    OptionField(F_WORD23, 2, 61, "%-3sm").Choices(kNoYes),
    OptionField(F_LOOKUP_ORDER, 3, 61, "%-8sm").Choices("Item,Customer"),
    OptionField(F_SERIAL_LEVEL, 4, 61, "%-17sm").Choices(kLevels),
    OptionField(F_SERIAL_BYTE, 5, 61, "%-17sm").Choices(kLevels),
    OptionField(F_WORD35, 6, 61, "%-3sm").Choices(kNoYes),
    OptionField(F_BYTE442, 7, 61, "%-3sm").Choices(kZeroOneList),
    OptionField(F_NUMBER39, 8, 61, "%3d"),
    OptionField(F_HISTORY, 9, 61, "%-3sm").Choices(kYesNo),
    OptionField(F_ACTIVITY, 10, 61, "%-3sm").Choices(kYesNo),
    OptionField(F_PERIOD_TOTALS, 11, 61, "%-3sm").Choices(kYesNo),
    OptionField(F_TIME_CLOCK, 12, 61, "%-3sm").Choices(kYesNo),
    OptionField(F_BYTE441, 13, 61, "%-3sm").Choices(kYesNo),
    OptionField(F_WORD29, 1, 30, "%-3sm").Choices(kNoYes),
    OptionField(F_WORD27, 2, 30, "%-3sm").Choices(kNoYes),
    OptionField(F_WORD37, 3, 30, "%-3sm").Choices(kNoYes),
    OptionField(F_FLAG447, 4, 30, "%-3sm").Choices(kNoYes),
    OptionField(F_NUMBER_THIRD, 6, 30, "%10s").Exit(OnNumberLeft),
    OptionField(F_NUMBER_FIRST, 7, 30, "%10s").Entry(OnFirstNumberEntered).Exit(OnFirstNumberLeft),
    OptionField(F_NUMBER_SECOND, 8, 30, "%10s").Exit(OnNumberLeft),
    OptionField(F_NUMBER_FOURTH, 9, 30, "%10s").Exit(OnNumberLeft),
    OptionField(F_NUMBER_FIFTH, 10, 30, "%10s").Exit(OnNumberLeft),
    OptionField(F_NUMBER_SIXTH, 11, 30, "%10s").Exit(OnNumberLeft),
    OptionField(F_CREDIT_LIMIT_CHECK, 13, 30, "%-7sm").Choices(kLimits),
    OptionField(F_PAST_DUE_CHECK, 14, 30, "%-7sm").Choices(kLimits),
    OptionField(F_PASSWORD_REQUIRED, 16, 30, "%-3sm").Choices(kYesNo).Exit(OnPasswordRequiredLeft),
    OptionField(F_PASSWORD, 17, 30, "%-8sC").Flags(FX_FIELD_CONCEALED | FX_FIELD_UPPER),
    OptionField(F_CONFIRMATION, 18, 30, "%-8sC")
        .Flags(FX_FIELD_CONCEALED | FX_FIELD_UPPER)
        .Exit(OnConfirmationLeft),
    {},
}};

// ======================================================= accounting interface

enum : int {
    A_LINKED = 1,
    A_FOLDER = 2,
    A_ACCOUNT_FIRST = 3,
    A_ACCOUNT_LAST = 6
};

// saved is set only by a successful save, and it decides whether the session's link is put back
// when the screen closes.
struct AccountingScreen : bwps::setup::SetupScreen {
    TagSysInterface record;
    Table accounts;
    char folderBuffer[260];
    bool saved;
};

AccountingScreen* Accounting(void* context)
{
    return bwps::setup::ScreenOf<AccountingScreen>(context);
}

// Opens the account file that the session's interface settings name now
// (the accounting company's while interfaced, else the store's own).
Status ReopenAccounts(AccountingScreen* s)
{
    s->accounts.Close();
    return s->accounts.Open(FileNo::Accounts);
}

void ApplyLinkRule(AccountingScreen* s)
{
    FxForm* form = &s->form;
    // Not linked: the folder and accounts are cleared and protected, the session flag goes off and
    // the store's account file is reopened. Linked: the fields open, the flag goes on, and the
    // file is reopened only once a folder is typed.
    if (FxChoiceGet(form, A_LINKED) != 2) {
        for (int field = A_FOLDER; field <= A_ACCOUNT_LAST; ++field) {
            FxFieldSet(form, field, "");
            Protect(form, field, true);
        }
        SetInterfacedFlag(0);
        ReopenAccounts(s);
        return;
    }
    for (int field = A_FOLDER; field <= A_ACCOUNT_LAST; ++field)
        Protect(form, field, false);
    SetInterfacedFlag(1);
    if (!IsBlank(FxFieldGet(form, A_FOLDER)))
        ReopenAccounts(s);
}

void ShowLink(AccountingScreen* s)
{
    FxForm* form = &s->form;
    const TagSysInterface& r = s->record;
    FxChoiceSet(form, A_LINKED, r.Interfaced == 1 ? 2 : 1);
    FxFieldSet(form, A_FOLDER, bwps::encoding::Utf8FromKept(FieldText(r.AccountingFolder)).c_str());
    // The four interface accounts are fields 3 to 6 in order.
    for (int i = 0; i < 4; ++i)
        FxFieldSet(form, A_ACCOUNT_FIRST + i, FieldText(r.Accounts[i]).c_str());
}

void TakeLink(AccountingScreen* s)
{
    FxForm* form = &s->form;
    TagSysInterface& r = s->record;
    r.Interfaced = FxChoiceGet(form, A_LINKED) == 2 ? 1 : 0;
    // The typed folder is cut to the field's size less one and trimmed, then written with the rest
    // of the field zeroed.
    char folder[sizeof r.AccountingFolder] = {};
    std::strncpy(folder, Field(form, A_FOLDER).c_str(), sizeof folder - 1);
    FxTrimText(5, folder);
    std::memset(r.AccountingFolder, 0, sizeof r.AccountingFolder);
    std::memcpy(r.AccountingFolder, folder, std::strlen(folder));
    for (int i = 0; i < 4; ++i)
        bwps::text::Put(r.Accounts[i],
                        bwps::text::Trim(FxFieldGet(form, A_ACCOUNT_FIRST + i)).c_str());
}

int AccountingLoad(void* context)
{
    AccountingScreen* s = Accounting(context);
    Table& general = s->files[0];
    std::memset(&s->record, 0, sizeof s->record);
    KeyBuffer key = GeneralKey(GENERAL_KEY_SYSINTERFACE);
    const Status st = general.Get(B_GET_EQUAL, key.bytes, &s->record, sizeof s->record);
    if (!st.Ok()) {
        st.Report();
        return FX_STAY;
    }
    FxAttachFolderBrowse(&s->form, A_FOLDER,
                         "Select path were Bramlow Accounting V10 is installed.", s->folderBuffer);
    ApplySysInterfaceFlags(&s->record);
    ShowLink(s);
    ApplyLinkRule(s);
    return FX_GO_ON;
}

int OnLinkLeft(void* context)
{
    ApplyLinkRule(Accounting(context));
    return FX_GO_ON;
}

int OnFolderLeft(void* context)
{
    AccountingScreen* s = Accounting(context);
    char folder[FOLDER_BUFFER_SIZE] = {};
    std::strncpy(folder, Field(&s->form, A_FOLDER).c_str(), sizeof folder - 1);
    if (IsBlank(folder)) {
        ShowMessage(bwps::msg::kNoCode, 1);
        return FX_STAY;
    }
    FxTrimText(5, folder);
    int fileNumber = 0;
    const int code = FindAccountingFiles(folder, &fileNumber);
    // Only a current data set links: the session's company path is set, the account file reopened
    // from it, and the screen taken into the record, reflagged and shown again.
    if (code == DATASET_CURRENT) {
        s->accounts.Close();
        SetAccountingCompanyPath(folder);
        if (!ReopenAccounts(s).Ok())
            return FX_STAY;
        TakeLink(s);
        ApplySysInterfaceFlags(&s->record);
        ShowLink(s);
        return FX_GO_ON;
    }
    // Codes 10 to 13 and 15 get the older-accounting message; any other code gets the
    // no-accounting message.
    const bool older = code == 10 || code == 11 || code == 12 || code == 13 || code == 15;
    ShowMessage(older ? bwps::msg::kOlderAccounting : bwps::msg::kNoAccounting, 1);
    return FX_STAY;
}

// An interface account: a detail account of the open account file, not the
// difference account and, while interfaced, not in use elsewhere.
bool AccountAccepted(AccountingScreen* s, const std::string& account)
{
    TagInterfaceRecord links{};
    // A failed read of the interface links refuses the account without a message of its own.
    if (ReadInterfaceRecord(&links) != 0)
        return false;
    if (IsDifferenceAccount(account.c_str())) {
        ShowMessage(bwps::msg::kDifferenceAccountCannotBeUsedHere, 1);
        return false;
    }
    TagAccount record{};
    if (!s->accounts.IsOpen() || !ValidateAccountNo(s->accounts, account.c_str(), &record)) {
        ShowMessage(bwps::msg::kAccountMissing, 1);
        return false;
    }
    // Only kind 'D' is accepted; any other kind shows the general-account message.
    if (record.Kind != 'D') {
        ShowMessage(bwps::msg::kGeneralAccount, 1);
        return false;
    }
    // The in-use check runs only while interfaced, against the links read above.
    if (IsInterfacedToAccounting() && CheckAccountInUse(account.c_str(), &links))
        return false;
    return true;
}

int OnAccountLeft(void* context)
{
    AccountingScreen* s = Accounting(context);
    const std::string account = bwps::text::Trim(FxFieldGet(&s->form, s->form.currentField));
    // A blank account passes on exit; the save then requires it while linked.
    if (account.empty())
        return FX_GO_ON;
    return AccountAccepted(s, account) ? FX_GO_ON : FX_STAY;
}

int OnAccountingLookup(void* context)
{
    AccountingScreen* s = Accounting(context);
    const int field = s->form.currentField;
    if (field < A_ACCOUNT_FIRST || field > A_ACCOUNT_LAST)
        return FX_STAY;
    // A raw buffer that the company pick list fills, read as a TagAccount.
    uint8_t record[569] = {};
    if (!FlyAccountOfCompany(&s->form, A_FOLDER, record))
        return FX_STAY;
    const auto* account = reinterpret_cast<const TagAccount*>(record);
    FxFieldSet(&s->form, field, FieldText(account->Number).c_str());
    return AccountAccepted(s, bwps::text::Trim(FxFieldGet(&s->form, field))) ? FX_LOOKUP_SET
                                                                             : FX_STAY;
}

int OnAccountingSave(void* context)
{
    AccountingScreen* s = Accounting(context);
    FxForm* form = &s->form;
    // Linked needs a folder and all four accounts. Not linked, the cleared fields are written as
    // they are.
    if (FxChoiceGet(form, A_LINKED) == 2) {
        if (IsBlank(FxFieldGet(form, A_FOLDER))) {
            ShowMessage(bwps::msg::kNoAccounting, 1);
            FxFocusField(form, A_FOLDER);
            return FX_STAY_FOCUSED;
        }
        for (int field = A_ACCOUNT_FIRST; field <= A_ACCOUNT_LAST; ++field) {
            if (IsBlank(FxFieldGet(form, field))) {
                FxFocusField(form, field);
                ShowMessage(bwps::msg::kBlankAccount, 1);
                return FX_STAY_FOCUSED;
            }
        }
    }
    TakeLink(s);
    Table& general = s->files[0];
    int answer = FX_STAY;
    if (!WriteInterfaceRecord(general, s->record, &answer))
        return answer;
    // WriteInterfaceRecord leaves the lock held on success; it is dropped here.
    general.UnlockAll();
    s->saved = true;
    FxShowStatusText("Saved.");
    return FX_LEAVE;
}

constexpr std::array<ScreenField, 7> kAccountingTemplate{{
    bwps::Field(A_LINKED, 2, 30, "%-3sm").Choices(kNoYes).Exit(OnLinkLeft),
    bwps::Field(A_FOLDER, 4, 2, "%-143sP").Exit(OnFolderLeft),
    bwps::Field(3, 6, 30, "%-10sC").Exit(OnAccountLeft).Flags(FX_FIELD_UPPER),
    bwps::Field(4, 7, 30, "%-10sC").Exit(OnAccountLeft).Flags(FX_FIELD_UPPER),
    bwps::Field(5, 8, 30, "%-10sC").Exit(OnAccountLeft).Flags(FX_FIELD_UPPER),
    bwps::Field(6, 9, 30, "%-10sC").Exit(OnAccountLeft).Flags(FX_FIELD_UPPER),
    {},
}};

// The session's link as it was before a screen changed it.
struct SessionLink {
    int16_t interfaced;
    char folder[sizeof(TagSysInterface::AccountingFolder)];
};

SessionLink KeepSessionLink()
{
    SessionLink link{};
    const TagSysInterface* session = GetSysInterfaceRecord();
    link.interfaced = session->Interfaced;
    std::memcpy(link.folder, session->AccountingFolder, sizeof link.folder);
    return link;
}

void PutBackSessionLink(const SessionLink& link)
{
    TagSysInterface* session = GetSysInterfaceRecord();
    session->Interfaced = link.interfaced;
    std::memcpy(session->AccountingFolder, link.folder, sizeof link.folder);
}

int LinkLengthOfCode(int code)
{
    // Codes 10 to 13 read and write the record at the old size; any other code uses the full size.
    return code >= 10 && code <= 13 ? GENERAL_SYSINTERFACE_OLD_SIZE : GENERAL_SYSINTERFACE_SIZE;
}

}  // namespace

extern "C" {

BWPS_EXPORT int RSEditInterface(void)
{
    // The session's copy of the settings is loaded before the screen reads or changes it.
    LoadSysInterfaceRecord();
    std::array<ScreenField, kOptionsTemplate.size()> fields = kOptionsTemplate;
    auto screen = std::make_unique<OptionsScreen>();
    OptionsScreen& s = *screen;
    if (!bwps::setup::OpenSetupScreen(
            s, fields.data(),
            {FileNo::General, FileNo::TaxTable, FileNo::Terms, FileNo::Tenders, FileNo::Accounts},
            {.name = "RSEditInterface",
             .top = 1,
             .left = 0,
             .bottom = 21,
             .right = 78,
             .menu = kOptionsKeyList}))
        return 0;
    // two pages: the options, then the further options, the running numbers,
    // the limits and the password
    for (int field = F_STATION_PROMPT; field <= F_CONFIRMATION; ++field) {
        // Page 2 holds fields 18 to 21 and 35 onward; for example F_NUMBER39 (29) stays on page 1.
        const bool second = (field >= F_WORD29 && field <= F_FLAG447) || field >= F_NUMBER_THIRD;
        FxFieldSetPage(&s.form, field, second ? 2 : 1);
    }
    s.form.newRecord = OptionsLoad;
    s.form.question = AskChoiceMessage;
    FxSetKeyHandler(&s.form, FX_KEY_F10, OnOptionsSave);
    FxSetKeyHandler(&s.form, FX_KEY_F9, OnFirstNumberKey);
    FxSetKeyHandler(&s.form, FX_KEY_F5, OnOptionsLookup);
    FxSetKeyState(&s.form, FX_KEY_F8, 0);
    FxSetKeyState(&s.form, FX_KEY_F6, 0);
    const int key = FxAppRun(&s.fx, 0);
    bwps::setup::CloseSetupScreen(s);
    // Returns the key that ended the run, or 0 when the screen did not open.
    return key;
}

BWPS_EXPORT int RSEditAccInterface(void)
{
    LoadSysInterfaceRecord();
    std::array<ScreenField, kAccountingTemplate.size()> fields = kAccountingTemplate;
    auto screen = std::make_unique<AccountingScreen>();
    AccountingScreen& s = *screen;
    if (!bwps::setup::OpenSetupScreen(
            s, fields.data(), {FileNo::General},
            {.name = "RSEditAccInterface", .top = 7, .left = 0, .bottom = 20, .right = 78}))
        return 0;
    // the folder field (row 4) starts at the window's left: its label
    // stands above it
    FxWindowText(&s.window, 3, 2, 0, "Accounting data folder:", 0);
    s.form.newRecord = AccountingLoad;
    s.form.question = AskChoiceMessage;
    FxSetKeyHandler(&s.form, FX_KEY_F10, OnAccountingSave);
    FxSetKeyHandler(&s.form, FX_KEY_F5, OnAccountingLookup);

    // The session's link is kept before the screen runs, because the link and folder choices
    // change it as the user goes.
    const SessionLink start = KeepSessionLink();
    int key = 0;
    // While interfaced, an account file that does not open is reported and the screen does not
    // run; key stays 0.
    if (IsInterfacedToAccounting() && !ReopenAccounts(&s).Ok()) {
        ReportRecordManagerError(B_FILE_NOT_FOUND, 1, OPEN_OPERATION, bwps::No(FileNo::Accounts),
                                 0);
    } else {
        key = FxAppRun(&s.fx, 0);
    }
    // Unsaved, the session keeps the link it had: the screen's choices were
    // only tried out.
    if (!s.saved)
        PutBackSessionLink(start);
    s.accounts.Close();
    bwps::setup::CloseSetupScreen(s);
    return key;
}

BWPS_EXPORT int BWPSInterfaceWithAcct(const char* folder)
{
    Table general;
    Status st = general.Open(FileNo::General);
    if (!st.Ok()) {
        st.Report();
        return 0;
    }
    uint16_t stored = 0;
    int status = 0;
    if (!ReadProgVersionRecord(&stored, GetFilesPath(), &status))
        return 0;
    // The record length follows the stored program version code.
    const int length = LinkLengthOfCode(GetProgVersionCode(stored, GetFilesPath()));

    // A folder that cannot be stored whole, or that holds no accounting data
    // set of the current version, would leave the store linked to nothing.
    const std::string text = bwps::text::Trim(folder);
    // The folder and its terminating NUL must fit the stored field.
    if (text.size() > sizeof(TagSysInterface::AccountingFolder) - 1)
        return 0;
    // An empty folder unlinks without any check; any other folder must hold a current data set.
    if (!text.empty()) {
        int fileNumber = 0;
        if (FindAccountingFiles(text.c_str(), &fileNumber) != DATASET_CURRENT)
            return 0;
    }

    TagSysInterface record{};
    KeyBuffer key = GeneralKey(GENERAL_KEY_SYSINTERFACE);
    // Read and written at the version's length, so the write stays within a record of the older
    // size.
    st = general.Get(kLockedRead, key.bytes, &record, length);
    if (!st.Ok()) {
        st.Report();
        return 0;
    }
    record.Interfaced = text.empty() ? 0 : 1;
    std::memset(record.AccountingFolder, 0, sizeof record.AccountingFolder);
    std::memcpy(record.AccountingFolder, text.data(), text.size());
    st = general.Write(B_UPDATE, &record, length, &key);
    // The lock is dropped before the write's status is looked at.
    general.UnlockAll();
    if (!st.Ok()) {
        st.Report();
        return 0;
    }
    general.Close();
    // The session's copy is reloaded, so it matches what was stored. Returns 1 only on this path.
    LoadSysInterfaceRecord();
    return 1;
}

}  // extern "C"

BWPS_ORDINAL(619, RSEditInterface);
BWPS_ORDINAL(611, RSEditAccInterface);

namespace bwps::setup {
bool SetTenderListEntries(const TenderListEntries& entries)
{
    // Replaces the entries used by F5 on the tender field and always reports success.
    g_tenderList = entries;
    return true;
}
}  // namespace bwps::setup
