// The cash registers of the store (BPOSDRWR.DB): the maintenance screen,
// with the settings of each register's customer display, and the lookup.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <bwps/message_names.h>
#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "bwps/session.h"
#include "bwps/setup_screens.h"
#include "bwps/stations.h"
#include "bwps/string_names.h"
#include "bwps/table.h"
#include "fx.h"
#include "lookups/standard_lookup.h"
#include "recman.h"
#include "setup/setup_screen.h"

using bwps::FileNo;
using bwps::KeyBuffer;
using bwps::Status;
using bwps::Table;

namespace {

// Edits cash-register records, keyed by register number, on a setup screen whose fields are listed
// in kRegisterTemplate. The RegisterScreen holds the form together with the one record being
// edited: ShowRecord copies the record onto the form, TakeRecord copies it back, and CheckNumber,
// run on leaving the number field, reads the register with the typed number or starts a new one.
// Function keys save (F10), delete (F6), look up (F5), test the customer display (F7) and reset
// its settings (F3). RunRegisterScreen sets all this up, optionally on a lookup's borrowed file
// and record, runs the screen and, for a lookup, returns the key that ended it.
constexpr int kColourSetQuestion = 5;
// Keys the screen uses; F8 is released rather than bound, and its code is also compared with the
// key found in the lookup work area.
constexpr int kF3 = FX_KEY_F3, kF5 = FX_KEY_F5, kF6 = FX_KEY_F6, kF7 = FX_KEY_F7, kF8 = FX_KEY_F8;

// Field numbers; each _FIRST member starts a run of consecutive fields: 12 drawer codes (4 to 15),
// 4 display lines (19 to 22) and three runs of 5 display control codes (27 to 31, 32 to 36 and 37
// to 41).
enum : int {
    R_NUMBER = 1,
    R_DESCRIPTION = 2,
    R_DRAWER_PORT = 3,
    R_CODE_FIRST = 4,
    R_CODE_LAST = 15,
    R_CHOICE438 = 16,
    R_CHOICE440 = 17,
    R_DISPLAY_PORT = 18,
    R_TEXT_FIRST = 19,
    R_SPEED = 23,
    R_DATA_BITS = 24,
    R_STOP_BITS = 25,
    R_PARITY = 26,
    R_INIT_FIRST = 27,
    R_SECOND_FIRST = 32,
    R_THIRD_FIRST = 37,
    R_FLAG172 = 42,
    R_CHOICE173 = 43,
    R_NUMBER175 = 44,
    R_WIDTH = 45,
    R_NUMBER179 = 46,
    R_FLAG178 = 47
};

// Choice positions are 1-based, so choices 5, 6 and 7 of kPorts are the COM ports that
// ApplyDisplayPortRule tests for with >= 5.
constexpr char kPorts[] = "None,LPT1,LPT2,LPT3,COM1,COM2,COM3";
constexpr char kPrinters[] = "None,Printer 1,Printer 2,Printer 3";
constexpr char kPrinters173[] = "None,Receipt,Printer 1,Printer 2,Printer 3";
constexpr char kYesNo[] = "Yes,No";
// Indexed by choice position minus one in both directions: choice 3 stores kSpeeds[2], and a
// stored code missing from the table shows as choice 1.
constexpr int16_t kSpeeds[] = {0xE0, 0xC0, 0xA0, 0x80, 0x40};  // "9600,4800,2400,1200,300"
// Choice 2 stores 8 and choice 3 stores 0x18; ShowRecord maps those values back and shows any
// other stored value as choice 1.
constexpr uint8_t kParities[] = {0, 8, 0x18};                  // "None,Odd,Even"

// Per-screen state, reached from any field or key callback through Screen(context).
struct RegisterScreen : bwps::setup::SetupScreen {
    CashRegisterRecord record;
    TagLookUp* lookup;  // the lookup the screen was opened from, or null
    // True when record is a stored register: a save then updates instead of inserting, and F6 is
    // enabled.
    bool existing;
    // -1 before the first new-record pass, 0 for none, otherwise the number last checked;
    // CheckNumber skips the read when the typed number equals it.
    int currentNumber;
    // LK_KEY_SAVED or LK_KEY_DELETED after a save or a delete, or the key taken from the lookup
    // work area; returned only when the screen was run from a lookup.
    int endKey;
};

RegisterScreen* Screen(void* context)
{
    return bwps::setup::ScreenOf<RegisterScreen>(context);
}

// A whole number typed into a field; false when blank or not a number.
bool NumberOf(FxForm* form, int field, long* out)
{
    const std::string text = bwps::text::Trim(FxFieldGet(form, field));
    if (text.empty())
        return false;
    char* end = nullptr;
    // Trailing characters reject the text: "12a" gives false, while "-3" gives -3 and is left to
    // the caller's range checks.
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == nullptr || *end != '\0')
        return false;
    *out = value;
    return true;
}

// Blank or non-numeric text gives 0, and numbers out of range are clamped, so "40000" stores
// 32767.
int16_t ShortOf(FxForm* form, int field)
{
    long value = 0;
    if (!NumberOf(form, field, &value))
        return 0;
    return static_cast<int16_t>(std::clamp(value, -32768L, 32767L));
}

// Shows the low 16 bits of the value as unsigned, left-justified in three places, so a stored -1
// appears as 65535.
void PutNumber(FxForm* form, int field, long value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%-3lu",
                  static_cast<unsigned long>(static_cast<uint16_t>(value)));
    FxFieldSet(form, field, text);
}

// Stored choice values outside 1..count show as the first choice.
int ChoiceOfStored(int value, int count)
{
    return value >= 1 && value <= count ? value : 1;
}

// A new register: zeros but the two numbers; register 1 opens with 7.
void StartNewRecord(CashRegisterRecord& r, int number)
{
    std::memset(&r, 0, sizeof r);
    r.registerNumber = static_cast<int16_t>(number);
    r.number175 = 1;
    r.number179 = 1;
    if (number == 1)
        r.drawerCodes[0] = 7;
}

// Speed, data bits, stop bits and parity can be edited only while the display port is a COM
// choice; otherwise they become display-only.
void ApplyDisplayPortRule(RegisterScreen* s)
{
    const bool serial = FxChoiceGet(&s->form, R_DISPLAY_PORT) >= 5;
    for (int field = R_SPEED; field <= R_PARITY; ++field)
        FxFieldSetDisplayOnly(&s->form, field, serial ? 0 : 1);
}

// Fills every field from the record, applies the display-port rule, sets F6 and redraws the form.
void ShowRecord(RegisterScreen* s)
{
    FxForm* form = &s->form;
    const CashRegisterRecord& r = s->record;
    PutNumber(form, R_NUMBER, r.registerNumber);
    FxFieldSet(form, R_DESCRIPTION,
               std::string(r.description, strnlen(r.description, sizeof r.description)).c_str());
    // drawerPort is stored 0-based, so a stored 0 shows choice 1.
    FxChoiceSet(form, R_DRAWER_PORT, ChoiceOfStored(r.drawerPort + 1, 7));
    for (int i = 0; i < 12; ++i)
        PutNumber(form, R_CODE_FIRST + i, r.drawerCodes[i]);
    FxChoiceSet(form, R_CHOICE438, ChoiceOfStored(r.printerChoice438, 4));
    FxChoiceSet(form, R_CHOICE440, ChoiceOfStored(r.printerChoice440, 4));
    const DeviceSettings& d = r.display;
    FxChoiceSet(form, R_DISPLAY_PORT, ChoiceOfStored(d.portCode, 7));
    for (int i = 0; i < 4; ++i)
        FxFieldSet(form, R_TEXT_FIRST + i,
                   std::string(d.texts[i], strnlen(d.texts[i], sizeof d.texts[i])).c_str());
    int speed = 1;
    for (int i = 0; i < 5; ++i)
        if (kSpeeds[i] == d.speedCode)
            speed = i + 1;
    FxChoiceSet(form, R_SPEED, speed);
    // Data bits 2 shows choice 2, anything else choice 1; stop bits 4 shows choice 1, anything
    // else choice 2; TakeRecord writes 3 and 0 for the other choices.
    FxChoiceSet(form, R_DATA_BITS, d.dataBits == 2 ? 2 : 1);
    FxChoiceSet(form, R_STOP_BITS, d.stopBits == 4 ? 1 : 2);
    FxChoiceSet(form, R_PARITY, d.parity == 8 ? 2 : d.parity == 0x18 ? 3 : 1);
    for (int i = 0; i < 5; ++i) {
        PutNumber(form, R_INIT_FIRST + i, d.initCodes[i]);
        PutNumber(form, R_SECOND_FIRST + i, d.secondCodes[i]);
        PutNumber(form, R_THIRD_FIRST + i, d.thirdCodes[i]);
    }
    FxChoiceSet(form, R_FLAG172, r.flag172 == 'Y' ? 1 : 2);
    FxChoiceSet(form, R_CHOICE173, ChoiceOfStored(r.printerChoice173, 5));
    PutNumber(form, R_NUMBER175, r.number175);
    FxChoiceSet(form, R_WIDTH, r.width40 == 1 ? 2 : 1);
    // number179 is stored one less than it is shown: a stored 0 shows as 1.
    PutNumber(form, R_NUMBER179, r.number179 + 1);
    FxChoiceSet(form, R_FLAG178, r.flag178 == 'Y' ? 1 : 2);
    ApplyDisplayPortRule(s);
    // Delete is offered only for a register that is already stored.
    FxSetKeyState(form, kF6, s->existing ? 1 : 0);
    FxFormRedraw(&s->fx, form);
}

// Inverse of ShowRecord: strings are cut one byte short of their field so that each keeps a
// closing NUL, and numbers pass through ShortOf.
void TakeRecord(RegisterScreen* s)
{
    FxForm* form = &s->form;
    CashRegisterRecord& r = s->record;
    r.registerNumber = ShortOf(form, R_NUMBER);
    const std::string description = FxFieldGet(form, R_DESCRIPTION);
    std::memset(r.description, 0, sizeof r.description);
    std::memcpy(r.description, description.data(),
                std::min(description.size(), sizeof r.description - 1));
    // max(1, ...) keeps drawerPort at 0 or above even when no choice is set.
    r.drawerPort = static_cast<int16_t>(std::max(1, FxChoiceGet(form, R_DRAWER_PORT)) - 1);
    for (int i = 0; i < 12; ++i)
        r.drawerCodes[i] = ShortOf(form, R_CODE_FIRST + i);
    r.printerChoice438 = static_cast<int16_t>(FxChoiceGet(form, R_CHOICE438));
    r.printerChoice440 = static_cast<int16_t>(FxChoiceGet(form, R_CHOICE440));
    DeviceSettings& d = r.display;
    d.portCode = static_cast<int16_t>(std::max(1, FxChoiceGet(form, R_DISPLAY_PORT)));
    for (int i = 0; i < 4; ++i) {
        const std::string text = FxFieldGet(form, R_TEXT_FIRST + i);
        std::memset(d.texts[i], 0, sizeof d.texts[i]);
        std::memcpy(d.texts[i], text.data(), std::min(text.size(), sizeof d.texts[i] - 1));
    }
    const int speed = FxChoiceGet(form, R_SPEED);
    d.speedCode = speed >= 1 && speed <= 5 ? kSpeeds[speed - 1] : kSpeeds[0];
    // Choice 2 stores 2 data bits and choice 1 stores 3; stop-bit choice 1 stores 4 and choice 2
    // stores 0.
    d.dataBits = FxChoiceGet(form, R_DATA_BITS) == 2 ? 2 : 3;
    d.stopBits = FxChoiceGet(form, R_STOP_BITS) == 1 ? 4 : 0;
    const int parity = FxChoiceGet(form, R_PARITY);
    d.parity = parity >= 1 && parity <= 3 ? kParities[parity - 1] : 0;
    for (int i = 0; i < 5; ++i) {
        d.initCodes[i] = ShortOf(form, R_INIT_FIRST + i);
        d.secondCodes[i] = ShortOf(form, R_SECOND_FIRST + i);
        d.thirdCodes[i] = ShortOf(form, R_THIRD_FIRST + i);
    }
    r.flag172 = FxChoiceGet(form, R_FLAG172) == 1 ? 'Y' : 'N';
    r.printerChoice173 = static_cast<int16_t>(FxChoiceGet(form, R_CHOICE173));
    r.number175 = ShortOf(form, R_NUMBER175);
    r.width40 = FxChoiceGet(form, R_WIDTH) == 2 ? 1 : 0;
    // The shown value minus one: typing 1 stores 0.
    r.number179 = static_cast<int16_t>(ShortOf(form, R_NUMBER179) - 1);
    r.flag178 = FxChoiceGet(form, R_FLAG178) == 1 ? 'Y' : 'N';
}

// Equal-match read on the 16-bit register number; on success the table stands on that record,
// which Delete and Update rely on.
Status ReadRegister(RegisterScreen* s, int number, CashRegisterRecord& out)
{
    Table& drawers = s->files[0];
    KeyBuffer key;
    const int16_t value = static_cast<int16_t>(number);
    key.Set(value);
    return drawers.Get(B_GET_EQUAL, key, out);
}

// The number check of field 1: 0 to go on, else the answer.
int CheckNumber(RegisterScreen* s)
{
    long number = 0;
    // A blank, non-numeric or out-of-range number restores the last checked number and keeps the
    // cursor in the field.
    if (!NumberOf(&s->form, R_NUMBER, &number) || number <= 0 || number > 32767) {
        ShowMessage(bwps::msg::kBadRegister, 1);
        PutNumber(&s->form, R_NUMBER, s->currentNumber);
        return FX_STAY;
    }
    if (number == s->currentNumber)
        return FX_GO_ON;
    CashRegisterRecord found{};
    const Status st = ReadRegister(s, static_cast<int>(number), found);
    if (st.Ok()) {
        s->record = found;
        s->existing = true;
    } else if (st.Is(B_KEY_NOT_FOUND)) {
        if (s->existing) {
            StartNewRecord(s->record, static_cast<int>(number));
            ClearDeviceSettings(&s->record.display);
            s->existing = false;
        } else {
            s->record.registerNumber = static_cast<int16_t>(number);
        }
    } else {
        st.Report();
        return FX_STAY;
    }
    s->currentNumber = static_cast<int>(number);
    ShowRecord(s);
    if (s->existing)
        FxFormSetChanged(&s->form, 0);  // as stored: nothing to lose by leaving yet
    return FX_GO_ON;
}

// New-record pass of the form; it always returns FX_GO_ON.
int NewRegister(void* context)
{
    RegisterScreen* s = Screen(context);
    if (s->lookup != nullptr && s->lookup->Data != nullptr && s->currentNumber < 0) {
        // The first pass of a screen opened from a lookup: its record.
        s->currentNumber = 0;
        std::memcpy(&s->record, s->lookup->Data->Record, sizeof s->record);
        // A lookup record with number 0, such as one cleared for F8, falls through to start a new
        // register.
        s->existing = s->record.registerNumber > 0;
        if (s->existing) {
            s->currentNumber = s->record.registerNumber;
            ShowRecord(s);
            return FX_GO_ON;
        }
    }
    s->currentNumber = 0;
    s->existing = true;  // so that a missing number 1 starts afresh
    StartNewRecord(s->record, 0);
    ClearDeviceSettings(&s->record.display);
    // With currentNumber at 0, CheckNumber reads register 1 and shows it if it is stored, or a
    // fresh record whose first drawer code is 7 if it is not.
    PutNumber(&s->form, R_NUMBER, 1);
    const int answer = CheckNumber(s);
    // When the read fails, the cleared record is shown anyway.
    if (answer != FX_GO_ON)
        ShowRecord(s);
    return FX_GO_ON;
}

// Records the number shown on entering the field, so leaving it unchanged skips the read in
// CheckNumber.
int OnNumberEntered(void* context)
{
    RegisterScreen* s = Screen(context);
    long number = 0;
    if (NumberOf(&s->form, R_NUMBER, &number))
        s->currentNumber = static_cast<int>(number);
    return FX_GO_ON;
}

int OnNumberLeft(void* context)
{
    return CheckNumber(Screen(context));
}

int OnDisplayPortLeft(void* context)
{
    ApplyDisplayPortRule(Screen(context));
    return FX_GO_ON;
}

// The typed value must be a whole number from 0 to 9; TakeRecord stores it as one less.
int OnNumber46Left(void* context)
{
    RegisterScreen* s = Screen(context);
    long value = 0;
    if (!NumberOf(&s->form, R_NUMBER179, &value) || value < 0 || value > 9) {
        ShowMessage(bwps::msg::kDigitZeroToNine, 1);
        return FX_STAY;
    }
    return FX_GO_ON;
}

// F5 looks up the registers on the number only.
int LooksUp(void*, FxForm*, int field)
{
    return field == R_NUMBER;
}

// Shows the picked register as stored; a cancelled lookup leaves the screen unchanged.
int OnLookupKey(void* context)
{
    RegisterScreen* s = Screen(context);
    CashRegisterRecord picked{};
    if (!LookupCashRegister(nullptr, 1, s->files[0].Handle(), &picked, 5, 13, 10, 54, nullptr))
        return FX_STAY;
    s->record = picked;
    s->existing = true;
    s->currentNumber = picked.registerNumber;
    ShowRecord(s);
    return FX_LOOKUP_SET;
}

// Reads the register of the screen's number again after a conflict.
int Reread(RegisterScreen* s)
{
    CashRegisterRecord found{};
    // When the read fails, the record on screen is shown again as it is.
    if (ReadRegister(s, s->record.registerNumber, found).Ok()) {
        s->record = found;
        s->existing = true;
    }
    ShowRecord(s);
    FxFocusField(&s->form, R_NUMBER);
    return FX_STAY_FOCUSED;
}

int OnDeleteKey(void* context)
{
    RegisterScreen* s = Screen(context);
    long number = 0;
    // Only a positive number is required here; the register deleted is the one whose number is
    // held in the record.
    if (!NumberOf(&s->form, R_NUMBER, &number) || number <= 0) {
        ShowMessage(bwps::msg::kBadRegister, 1);
        PutNumber(&s->form, R_NUMBER, s->currentNumber);
        return FX_STAY;
    }
    // The answer starts at No (choice 2); the delete goes ahead only when the question returns 0
    // and Yes was picked.
    int choice = 2;
    char buttons[] = "\001Yes,No";
    // The question's colours are set kColourSetQuestion of the session colour table, which is made
    // of sets of COLOR_SET_SIZE bytes each.
    const uint8_t* colours = GetSessionPaths()->ColorTable + COLOR_SET_SIZE * kColourSetQuestion;
    if (AskMessage(bwps::msg::kDeleteRegister, 1, &choice, buttons, colours, -1, -1, 0, 0, 0) !=
            0 ||
        choice != 1)
        return FX_STAY;
    // The record on screen is the one removed: make it the current one.
    CashRegisterRecord stored{};
    Status st = ReadRegister(s, s->record.registerNumber, stored);
    Table& drawers = s->files[0];
    if (st.Ok())
        st = drawers.Delete();
    if (!st.Ok()) {
        // Reported as a delete on the cash-register file; after a conflict the stored register is
        // shown again.
        Status{st.status, B_DELETE, FileNo::CashRegisters}.Report();
        return st.Is(B_CONFLICT) ? Reread(s) : FX_STAY;
    }
    s->existing = false;
    s->endKey = LK_KEY_DELETED;
    // A lookup caller gets the screen closed; otherwise the form moves on to its next record.
    return s->lookup != nullptr ? FX_LEAVE : FX_RECORD_DONE;
}

int OnSaveKey(void* context)
{
    RegisterScreen* s = Screen(context);
    long number = 0;
    // The same number check as CheckNumber, but the cursor is moved back to the number field.
    if (!NumberOf(&s->form, R_NUMBER, &number) || number <= 0 || number > 32767) {
        ShowMessage(bwps::msg::kBadRegister, 1);
        PutNumber(&s->form, R_NUMBER, s->currentNumber);
        FxFocusField(&s->form, R_NUMBER);
        return FX_STAY_FOCUSED;
    }
    // The field-46 check runs again here, because a save key can be pressed without leaving that
    // field.
    if (OnNumber46Left(s) != FX_GO_ON) {
        FxFocusField(&s->form, R_NUMBER179);
        return FX_STAY_FOCUSED;
    }
    // The form is copied into the record only after both checks pass.
    TakeRecord(s);
    Table& drawers = s->files[0];
    KeyBuffer key;
    Status st;
    if (s->existing) {
        // The update goes to the register of this number as stored now.
        CashRegisterRecord stored{};
        st = ReadRegister(s, s->record.registerNumber, stored);
        if (st.Ok())
            st = drawers.Update(s->record, &key);
    } else {
        st = drawers.Insert(s->record, &key);
    }
    if (!st.Ok()) {
        Status{st.status, s->existing ? B_UPDATE : B_INSERT, FileNo::CashRegisters}.Report();
        // A conflict or duplicate key shows the stored register again; any other error keeps the
        // form for another try.
        if (st.Is(B_CONFLICT) || st.Is(B_DUPLICATE_KEY))
            return Reread(s);
        return FX_STAY;
    }
    s->existing = true;
    s->endKey = LK_KEY_SAVED;
    FxShowStatusText("Saved.");
    // For a lookup, the saved record is copied back into the lookup's buffer and the screen
    // closes.
    if (s->lookup != nullptr) {
        std::memcpy(s->lookup->Data->Record, &s->record, sizeof s->record);
        return FX_LEAVE;
    }
    return FX_RECORD_DONE;
}

// Tries the display settings as typed on a copy, without saving: the first two display lines go to
// ConfigureDevicePort, and nothing is shown when the port does not open.
int OnTestDisplayKey(void* context)
{
    RegisterScreen* s = Screen(context);
    TakeRecord(s);
    DeviceSettings display = s->record.display;
    if (OpenDevicePort(&display)) {
        ConfigureDevicePort(&display, display.texts[0], display.texts[1]);
        CloseDevicePort(&display);
    }
    return FX_STAY;
}

// Keeps the other fields as typed, clears only the display settings and redraws; nothing is saved.
int OnResetDisplayKey(void* context)
{
    RegisterScreen* s = Screen(context);
    TakeRecord(s);
    ClearDeviceSettings(&s->record.display);
    ShowRecord(s);
    return FX_STAY;
}

// Choice order of the speed field, which matches the order of kSpeeds.
constexpr const char kSpeedList[] = "9600,4800,2400,1200,300";

// Field numbers must match the R_ enum; the entries given as bare numbers fall inside the runs
// named there. The empty entry ends the list.
constexpr std::array<ScreenField, 48> kRegisterTemplate{{
    bwps::Field(R_NUMBER, 1, 20, "%-3u")
        .Entry(OnNumberEntered)
        .Exit(OnNumberLeft)
        .Prompt(bwps::str::kRegisterNumber),
    bwps::Field(R_DESCRIPTION, 2, 20, "%-15s").Prompt(bwps::str::kRegisterDescription),
    bwps::Field(R_DRAWER_PORT, 3, 20, "%-4sm").Choices(kPorts).Prompt(bwps::str::kDrawerPort),
    bwps::Field(4, 5, 20, "%-3u").Prompt(bwps::str::kDrawerOpenCode),
    bwps::Field(5, 5, 24, "%-3u").Prompt(bwps::str::kDrawerOpenCode),
    bwps::Field(6, 5, 28, "%-3u").Prompt(bwps::str::kDrawerOpenCode),
    bwps::Field(7, 5, 32, "%-3u").Prompt(bwps::str::kDrawerOpenCode),
    bwps::Field(8, 5, 36, "%-3u").Prompt(bwps::str::kDrawerOpenCode),
    bwps::Field(9, 5, 40, "%-3u").Prompt(bwps::str::kDrawerOpenCode),
    bwps::Field(10, 6, 20, "%-3u").Prompt(bwps::str::kDrawerOpenCode),
    bwps::Field(11, 6, 24, "%-3u").Prompt(bwps::str::kDrawerOpenCode),
    bwps::Field(12, 6, 28, "%-3u").Prompt(bwps::str::kDrawerOpenCode),
    bwps::Field(13, 6, 32, "%-3u").Prompt(bwps::str::kDrawerOpenCode),
    bwps::Field(14, 6, 36, "%-3u").Prompt(bwps::str::kDrawerOpenCode),
    bwps::Field(15, 6, 40, "%-3u").Prompt(bwps::str::kDrawerOpenCode),
    bwps::Field(R_CHOICE438, 7, 20, "%-9sm").Choices(kPrinters).Prompt(bwps::str::kRegisterPrinter),
    bwps::Field(R_CHOICE440, 8, 20, "%-9sm").Choices(kPrinters).Prompt(bwps::str::kRegisterPrinter),
    bwps::Field(R_DISPLAY_PORT, 10, 20, "%-4sm")
        .Choices(kPorts)
        .Exit(OnDisplayPortLeft)
        .Prompt(bwps::str::kDisplayPort),
    bwps::Field(19, 11, 20, "%-19s").Prompt(bwps::str::kDisplayLine),
    bwps::Field(20, 12, 20, "%-19s").Prompt(bwps::str::kDisplayLine),
    bwps::Field(21, 13, 20, "%-19s").Prompt(bwps::str::kDisplayLine),
    bwps::Field(22, 14, 20, "%-19s").Prompt(bwps::str::kDisplayLine),
    bwps::Field(R_SPEED, 15, 20, "%-4sm").Choices(kSpeedList).Prompt(bwps::str::kDisplayBaud),
    bwps::Field(R_DATA_BITS, 15, 36, "%-1sm").Choices("8,7").Prompt(bwps::str::kDisplayDataBits),
    bwps::Field(R_STOP_BITS, 15, 50, "%-1sm").Choices("2,1").Prompt(bwps::str::kDisplayStopBits),
    bwps::Field(R_PARITY, 15, 62, "%-4sm")
        .Choices("None,Odd,Even")
        .Prompt(bwps::str::kDisplayParity),
    bwps::Field(27, 17, 20, "%-3u").Prompt(bwps::str::kDisplayControlCode),
    bwps::Field(28, 17, 24, "%-3u").Prompt(bwps::str::kDisplayControlCode),
    bwps::Field(29, 17, 28, "%-3u").Prompt(bwps::str::kDisplayControlCode),
    bwps::Field(30, 17, 32, "%-3u").Prompt(bwps::str::kDisplayControlCode),
    bwps::Field(31, 17, 36, "%-3u").Prompt(bwps::str::kDisplayControlCode),
    bwps::Field(32, 18, 20, "%-3u").Prompt(bwps::str::kDisplayControlCode),
    bwps::Field(33, 18, 24, "%-3u").Prompt(bwps::str::kDisplayControlCode),
    bwps::Field(34, 18, 28, "%-3u").Prompt(bwps::str::kDisplayControlCode),
    bwps::Field(35, 18, 32, "%-3u").Prompt(bwps::str::kDisplayControlCode),
    bwps::Field(36, 18, 36, "%-3u").Prompt(bwps::str::kDisplayControlCode),
    bwps::Field(37, 19, 20, "%-3u").Prompt(bwps::str::kDisplayControlCode),
    bwps::Field(38, 19, 24, "%-3u").Prompt(bwps::str::kDisplayControlCode),
    bwps::Field(39, 19, 28, "%-3u").Prompt(bwps::str::kDisplayControlCode),
    bwps::Field(40, 19, 32, "%-3u").Prompt(bwps::str::kDisplayControlCode),
    bwps::Field(41, 19, 36, "%-3u").Prompt(bwps::str::kDisplayControlCode),
    bwps::Field(R_FLAG172, 1, 60, "%-3sm").Choices(kYesNo).Prompt(bwps::str::kRegisterOption),
    bwps::Field(R_CHOICE173, 2, 60, "%-9sm")
        .Choices(kPrinters173)
        .Prompt(bwps::str::kRegisterOptionPrinter),
    bwps::Field(R_NUMBER175, 3, 60, "%-3u").Prompt(bwps::str::kRegisterOptionNumber),
    bwps::Field(R_WIDTH, 5, 60, "%-2sm").Choices("80,40").Prompt(bwps::str::kRegisterLineWidth),
    bwps::Field(R_NUMBER179, 6, 60, "%-3u")
        .Exit(OnNumber46Left)
        .Prompt(bwps::str::kRegisterOptionNumber),
    bwps::Field(R_FLAG178, 7, 60, "%-3sm").Choices(kYesNo).Prompt(bwps::str::kRegisterOption),
    {},
}};

// Builds, runs and closes the screen; returns the ending key for a lookup, else 0.
int RunRegisterScreen(TagLookUp* lookup)
{
    std::array<ScreenField, kRegisterTemplate.size()> fields = kRegisterTemplate;
    auto screen = std::make_unique<RegisterScreen>();
    RegisterScreen& s = *screen;
    s.lookup = lookup;
    // -1 marks the first new-record pass for NewRegister.
    s.currentNumber = -1;
    s.endKey = 0;
    int savedKey = 0, savedSecond = 0;
    uint16_t lookupHandle = 0;
    bwps::Table lookupFile;
    // With a lookup, the screen works on the lookup's own open file: its current key is saved,
    // switched to key 0 for the run and restored afterwards.
    if (lookup != nullptr && lookup->Data != nullptr) {
        lookupHandle = lookup->Data->Handle;
        lookupFile = bwps::Table::Lent(FileNo::CashRegisters, lookupHandle);
        lookupFile.Keys(savedKey, savedSecond);
        lookupFile.SetKey(0, -1);
        // The work area holds the key that opened the screen; F8 clears the lookup record so that
        // NewRegister starts a new register instead of showing it.
        if (lookup->WorkArea != nullptr) {
            int32_t key = 0;
            std::memcpy(&key, lookup->WorkArea, sizeof key);
            s.endKey = key;
            if (key == kF8)
                std::memset(lookup->Data->Record, 0, sizeof(CashRegisterRecord));
        }
    }
    // When the screen cannot be opened, nothing runs and 0 is returned.
    if (!bwps::setup::OpenSetupScreen(s, fields.data(), {FileNo::CashRegisters},
                                      {.name = "RSEditCashReg",
                                       .top = 1,
                                       .left = 4,
                                       .bottom = 21,
                                       .right = 79,
                                       .keyOptions = 35,
                                       .menu = 336}))
        return 0;
    // the place of each code in its sequence, over the last digit of its column
    for (int code = 1; code <= 6; ++code)
        FxWindowText(&s.window, 4, 18 + 4 * code, -1, std::to_string(code).c_str(), 0);
    // Code 1 is labelled at column 22, the last place of the three-wide field that starts at
    // column 20.
    FxWindowText(&s.window, 9, 2, -1, "Customer display", 0);
    // Likewise for the control codes on row 16, above the runs on rows 17 to 19.
    for (int code = 1; code <= 5; ++code)
        FxWindowText(&s.window, 16, 18 + 4 * code, -1, std::to_string(code).c_str(), 0);
    FxReleaseKey(&s.form, kF8);
    FxSetKeyHandler(&s.form, kF3, OnResetDisplayKey);
    FxSetKeyHandler(&s.form, kF5, OnLookupKey);
    FxSetKeyFields(&s.form, kF5, LooksUp);
    FxSetKeyHandler(&s.form, kF6, OnDeleteKey);
    FxSetKeyHandler(&s.form, kF7, OnTestDisplayKey);
    FxSetKeyHandler(&s.form, FX_KEY_F10, OnSaveKey);
    // Runs at each new-record pass; its first call finds currentNumber at -1.
    s.form.newRecord = NewRegister;
    s.form.question = AskChoiceMessage;
    FxAppRun(&s.fx, 0);
    bwps::setup::CloseSetupScreen(s);
    // The key is restored only when a lookup file was borrowed.
    if (lookupHandle != 0)
        lookupFile.SetKey(savedKey, savedSecond);
    return lookup != nullptr ? s.endKey : 0;
}

}  // namespace

extern "C" {

// The integer argument is ignored, and the call returns 0.
BWPS_EXPORT int RSEditCashReg(int)
{
    return RunRegisterScreen(nullptr);
}

// Opens the screen on a lookup's record and returns the key that ended it.
BWPS_EXPORT int RSEditCashRegOfLookup(TagLookUp* lookup)
{
    return RunRegisterScreen(lookup);
}

// Runs the standard setup lookup on the cash-register file open under handle; keepPosition both
// selects the Stays mode and is passed on as it is.
BWPS_EXPORT int LookupCashRegister(const char* search, int keepPosition, uint16_t handle,
                                   CashRegisterRecord* out, int row, int column, int height,
                                   int width, FxHandler keyHandler)
{
    return bwps::setup::RunSetupLookup(
        bwps::Table::Lent(FileNo::CashRegisters, handle), sizeof(CashRegisterRecord),
        " LookUp Cash Registers ",
        keepPosition ? bwps::lookups::Stays::Always : bwps::lookups::Stays::NoPosition, search,
        keepPosition, out, row, column, height, width, keyHandler);
}

}  // extern "C"

// Binds the editor and the lookup to fixed export ordinals.
BWPS_ORDINAL(623, RSEditCashReg);
BWPS_ORDINAL(624, LookupCashRegister);
