// The telephone dialer of the customer editor: one of the customer's
// numbers, the store's dialing settings ("0dialer"), and the call handed to
// the modem port of the station (the dial command written to the port's
// device file, as the drawer codes are) or to a program that places it.
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records/general.h"
#include "bwps/records/masters.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "bwps/table.h"
#include "customers/dialer.h"
#include "fx.h"
#include "recman.h"
#include "text_encoding.h"

extern char** environ;

namespace bwps::customers {
namespace {

// F10 is bound to OnDial below, so on this screen the save key dials, after writing any settings
// that changed.
constexpr int kKeySave = FX_KEY_F10;
// The chosen number is cut to this many characters before it goes to BuildDialString. This matches
// the 16-character width of the number field.
constexpr size_t kNumberWidth = 16;

// These values are the field numbers given to bwps::Field. Each field sits at index value minus
// one in DialerScreen::fields.
enum Field {
    kName = 1,
    kText,
    kNumber,
    kLongDistance,
    kAreaCode,
    kPrefix,
    kPort,
    kProgram
};

// FxChoiceGet and FxChoiceSet count positions from 1. So No is 1 and Yes is 2, and the ports run
// None 1, COM1 2, COM2 3, COM3 4.
const char kNoYes[] = "\001No,Yes";
const char kPorts[] = "\001None,COM1,COM2,COM3";

using text::Trim;

using text::Put;

// One of these is made on the heap for each call to RSEditDialer. The handlers reach it through
// the framework's context pointer. Each stored copy holds what the general table last held, so
// OnDial writes a record only when the edited copy differs from it.
struct DialerScreen {
    FxContext fx;  // first: the framework hands the context to the handlers
    FxForm form;
    FxWindow window;
    std::array<ScreenField, 9> fields;
    uint8_t colours[COLOR_SET_SIZE];
    const CustomerRecord* customer;
    std::string numbers;  // the choice list of field 3
    TagDialerRecord settings;
    TagDialerRecord stored;
    TagDialProgramRecord program;
    TagDialProgramRecord storedProgram;
    Table general;
};

// The cast holds only because the context pointer the framework passes is the address of fx, which
// is the first member and so the address of the whole struct.
DialerScreen& Screen(void* context)
{
    return *static_cast<DialerScreen*>(context);
}

// Reads a settings record; a missing one is inserted as `made`.
template <class R>
Status ReadOrCreate(Table& general, const R& made, R& record)
{
    // The key is taken from made.Key. The record is zeroed first, so a failed read leaves no stale
    // bytes in it.
    KeyBuffer key;
    std::memcpy(key.bytes, made.Key, GENERAL_KEY_SIZE);
    std::memset(&record, 0, sizeof record);
    Status s = general.Get(B_GET_EQUAL, key.bytes, &record, static_cast<int>(sizeof record));
    // Success is returned as is, and so is any error other than a missing key. Only a missing
    // record is inserted, as a copy of made.
    if (!s.Is(B_KEY_NOT_FOUND))
        return s;
    record = made;
    return general.Write(B_INSERT, &record, static_cast<int>(sizeof record), &key);
}

bool SameSettings(const TagDialerRecord& a, const TagDialerRecord& b)
{
    // Key is not compared. The prefix is compared after trimming, so a change in padding alone
    // does not count as a change.
    return a.LongDistance == b.LongDistance && a.AreaCode == b.AreaCode &&
           a.ModemPort == b.ModemPort &&
           bwps::text::FieldTrim(a.Prefix, sizeof a.Prefix) ==
               bwps::text::FieldTrim(b.Prefix, sizeof b.Prefix);
}

Status WriteBack(Table& general, const char* key16, void* record, int length)
{
    KeyBuffer key;
    std::memcpy(key.bytes, key16, GENERAL_KEY_SIZE);
    // The probe reads into a scratch buffer of the same length, so the caller's edited record is
    // not overwritten by the stored one.
    std::vector<uint8_t> current(static_cast<size_t>(length), 0);
    const Status s = general.Get(B_GET_EQUAL, key.bytes, current.data(), length);
    // The record is updated when it exists and inserted when the key is missing. Any other read
    // error is returned without writing.
    if (s.Ok())
        return general.Write(B_UPDATE, record, length, &key);
    if (s.Is(B_KEY_NOT_FOUND))
        return general.Write(B_INSERT, record, length, &key);
    return s;
}

// Runs the program with the dial string as its one argument (no shell) and
// waits for it; true when it ended with status 0.
bool RunDialProgram(const std::string& program, const std::string& dial)
{
    // argv needs writable char pointers, so the program path and the dial string are copied into
    // terminated buffers. The path is also argv[0].
    std::vector<char> path(program.begin(), program.end());
    path.push_back('\0');
    std::vector<char> argument(dial.begin(), dial.end());
    argument.push_back('\0');
    char* argv[] = {path.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, path.data(), nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    // The wait is retried when a signal interrupts it. Any other failure, and a child ended by a
    // signal, both count as failure.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Takes the form into settings and program and picks the number. It checks the dial string, writes
// back the changed records, then dials through the modem port or else the program.
int OnDial(void* context)
{
    DialerScreen& s = Screen(context);
    s.settings.LongDistance = FxChoiceGet(&s.form, kLongDistance) == 2 ? 'Y' : 'N';
    s.settings.AreaCode = FxChoiceGet(&s.form, kAreaCode) == 2 ? 'Y' : 'N';
    Put(s.settings.Prefix, sizeof s.settings.Prefix,
        bwps::text::FieldTrim(FxFieldGet(&s.form, kPrefix), 64));
    const int port = FxChoiceGet(&s.form, kPort);
    // Port choices 2 to 4 map to ModemPort 1 to 3, and None or anything else maps to 0. For
    // example, COM2 is choice 3, which gives ModemPort 2 and serial index 1 below.
    s.settings.ModemPort = static_cast<int16_t>(port >= 2 && port <= 4 ? port - 1 : 0);
    Put(s.program.Program, sizeof s.program.Program,
        bwps::text::FieldTrim(FxFieldGet(&s.form, kProgram), 200));

    // numbers starts with one lead byte, so entries begin at index 1. The loop skips choice-1
    // commas. For example, with the lead byte followed by "555-1234,555-9876" and choice 2, the
    // comma sits at 9, so start is 10 and the number is "555-9876". A choice past the last entry
    // leaves start at size+1 and the number empty.
    const int choice = FxChoiceGet(&s.form, kNumber);
    std::string number;
    if (choice > 0) {
        size_t start = 1, index = 1;
        while (index < static_cast<size_t>(choice) && start <= s.numbers.size()) {
            const size_t comma = s.numbers.find(',', start);
            start = comma == std::string::npos ? s.numbers.size() + 1 : comma + 1;
            ++index;
        }
        if (start <= s.numbers.size()) {
            const size_t comma = s.numbers.find(',', start);
            number = s.numbers.substr(
                start, comma == std::string::npos ? std::string::npos : comma - start);
        }
    }
    const std::string dial = BuildDialString(s.settings, number.substr(0, kNumberWidth));
    // Only digits, '*', '#' and ',' pass. On any other character the cursor goes to the prefix
    // field and the screen stays.
    if (!DialStringAccepted(dial)) {
        ShowMessage(bwps::msg::kBadCharacters, MESSAGE_DEFAULT_CONTEXT);
        FxFocusField(&s.form, kPrefix);
        return FX_STAY_FOCUSED;
    }
    // A failed write is reported but stored keeps its old value, so the next dial tries the write
    // again. The dial goes ahead either way.
    if (!SameSettings(s.settings, s.stored)) {
        const Status w = WriteBack(s.general, GENERAL_KEY_DIALER, &s.settings, sizeof s.settings);
        if (!w.Ok())
            w.Report();
        else
            s.stored = s.settings;
    }
    if (bwps::text::FieldTrim(s.program.Program, sizeof s.program.Program) !=
        bwps::text::FieldTrim(s.storedProgram.Program, sizeof s.storedProgram.Program)) {
        const Status w =
            WriteBack(s.general, GENERAL_KEY_DIALPROGRAM, &s.program, sizeof s.program);
        if (!w.Ok())
            w.Report();
        else
            s.storedProgram = s.program;
    }
    const std::string programPath =
        bwps::text::FieldTrim(s.program.Program, sizeof s.program.Program);
    // A configured modem port wins over the program. The port is given 0-based, so "15551234" is
    // sent as "ATDT15551234\r".
    if (s.settings.ModemPort > 0) {
        const std::string command = "ATDT" + dial + "\r";
        if (FxSerialSend(s.settings.ModemPort - 1, command.c_str(),
                         static_cast<int>(command.size())) != 0) {
            ShowMessage(bwps::msg::kPortFailed, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
    } else if (!programPath.empty()) {
        if (!RunDialProgram(programPath, dial)) {
            ShowMessage(bwps::msg::kProgramFailed, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
    } else {
        // With neither a port nor a program, the message is shown and the screen still closes.
        ShowMessage(bwps::msg::kNoLine, MESSAGE_DEFAULT_CONTEXT);
    }
    return FX_LEAVE;
}

// Fills the form from the customer and the loaded settings, using the reverse of the choice
// mapping in OnDial. A ModemPort outside 1 to 3 shows as None.
int OnStart(void* context)
{
    DialerScreen& s = Screen(context);
    const CustomerRecord& c = *s.customer;
    FxFieldSet(&s.form, kName, bwps::text::FieldTrim(c.Name, sizeof c.Name).c_str());
    FxFieldSet(&s.form, kText, bwps::text::FieldTrim(c.Field4, sizeof c.Field4).c_str());
    FxChoiceSet(&s.form, kLongDistance, s.settings.LongDistance == 'Y' ? 2 : 1);
    FxChoiceSet(&s.form, kAreaCode, s.settings.AreaCode == 'Y' ? 2 : 1);
    FxFieldSet(&s.form, kPrefix,
               bwps::text::FieldTrim(s.settings.Prefix, sizeof s.settings.Prefix).c_str());
    FxChoiceSet(
        &s.form, kPort,
        s.settings.ModemPort >= 1 && s.settings.ModemPort <= 3 ? s.settings.ModemPort + 1 : 1);
    FxFieldSet(&s.form, kProgram,
               bwps::encoding::Utf8FromKept(
                   bwps::text::FieldTrim(s.program.Program, sizeof s.program.Program))
                   .c_str());
    return FX_GO_ON;
}

}  // namespace

// Each phone is read up to its array size, so it needs no terminator. A number made only of filler
// characters, or an empty one, is left out. The rest are joined by commas after the lead byte.
std::string DialNumberList(const CustomerRecord& customer)
{
    std::string list = "\001";
    for (const auto& phone : customer.Phone) {
        const std::string number(phone, strnlen(phone, sizeof phone));
        bool blank = true;
        for (char c : number)
            if (FxIsFillerChar(static_cast<unsigned char>(c)) == 0)
                blank = false;
        if (blank)
            continue;
        if (list.size() > 1)
            list += ',';
        list += number;
    }
    return list;
}

std::string BuildDialString(const TagDialerRecord& settings, const std::string& number)
{
    // The result is built as prefix, then '1' for long distance, then the number without filler
    // characters.
    std::string dial = bwps::text::FieldTrim(settings.Prefix, sizeof settings.Prefix);
    std::string rest = Trim(number);
    // With area code off, everything up to and including the first ')' is dropped. For example,
    // prefix "9", long distance Yes and "(555)1234567" give rest "1234567" and a result starting
    // "91".
    if (settings.AreaCode != 'Y') {
        const size_t close = rest.find(')');
        if (close != std::string::npos)
            rest.erase(0, close + 1);
    }
    if (settings.LongDistance == 'Y')
        dial += '1';
    for (char c : rest)
        if (FxIsFillerChar(static_cast<unsigned char>(c)) == 0)
            dial += c;
    return dial;
}

bool DialStringAccepted(const std::string& dial)
{
    // An empty string passes, because the loop finds nothing to reject.
    for (char c : dial)
        if (!((c >= '0' && c <= '9') || c == '*' || c == '#' || c == ','))
            return false;
    return true;
}

}  // namespace bwps::customers

using namespace bwps;
using namespace bwps::customers;

// Returns 0 on every path. A null customer, a failed open or a failed read shows no window.
extern "C" int RSEditDialer(void* customer)
{
    if (customer == nullptr)
        return 0;
    auto screen = std::make_unique<DialerScreen>();
    DialerScreen& s = *screen;
    s.customer = static_cast<const CustomerRecord*>(customer);
    s.numbers = DialNumberList(*s.customer);
    // These defaults are inserted only when the general table has no dialer record yet. They are
    // long distance No, area code No, port 0 and an empty program.
    TagDialerRecord dialer{};
    std::memcpy(dialer.Key, GENERAL_KEY_DIALER, GENERAL_KEY_SIZE);
    dialer.LongDistance = 'N';
    dialer.AreaCode = 'N';
    TagDialProgramRecord program{};
    std::memcpy(program.Key, GENERAL_KEY_DIALPROGRAM, GENERAL_KEY_SIZE);
    Status opened = s.general.Open(FileNo::General);
    if (opened.Ok())
        opened = ReadOrCreate(s.general, dialer, s.settings);
    if (opened.Ok())
        opened = ReadOrCreate(s.general, program, s.program);
    if (!opened.Ok()) {
        opened.Report();
        return 0;
    }
    // Both stored copies start equal to what was read, so a dial with no edits writes nothing.
    s.stored = s.settings;
    s.storedProgram = s.program;
    s.fields = {{
        bwps::Field(kName, 1, 16, "%-40s").DisplayOnly(),
        bwps::Field(kText, 2, 16, "%-40s").DisplayOnly(),
        bwps::Field(kNumber, 3, 16, "%-16sm"),
        bwps::Field(kLongDistance, 4, 16, "%-10sm").Choices(kNoYes),
        bwps::Field(kAreaCode, 5, 16, "%-10sm").Choices(kNoYes),
        bwps::Field(kPrefix, 6, 16, "%-24s"),
        bwps::Field(kPort, 7, 16, "%-10sm").Choices(kPorts),
        bwps::Field(kProgram, 8, 16, "%-48sP"),
        {},
    }};
    // The choices point into s.numbers, which must stay unchanged while the form runs. When no
    // number is on file, a one-blank list is used.
    s.fields[kNumber - 1].choices = s.numbers.size() > 1 ? s.numbers.c_str() : "\001 ";
    FxAppBegin(&s.fx);
    // The window is made only when the form loaded. FxAppEnd runs in every case once FxAppBegin
    // has.
    if (FxFormLoad(&s.form, s.fields.data(), 0) != 0 &&
        FxWindowCreate(&s.window, 5, 6, 14, 72, 1, 1, ' ', nullptr) == 0) {
        SetColorSet(s.colours, 5);
        FxWindowSetName(&s.window, "RSEditDialer");
        SetupStandardScreen(&s.form, 0, 0);
        FxSetKeyHandler(&s.form, kKeySave, OnDial);
        FxSetKeyCaption(&s.form, kKeySave, "Dial");
        // The framework calls OnStart when the form starts a record, which fills the fields.
        s.form.newRecord = OnStart;
        FxWindowAttachForm(&s.window, &s.form, 0);
        static const char* const kLabels[] = {"Customer:",  "Contact:", "Number:", "Long dist.:",
                                              "Area code:", "Prefix:",  "Modem:",  "Or program:"};
        // The labels go on rows 1 to 8 at column 2, beside the fields, which sit on the same rows
        // at column 16.
        for (int i = 0; i < 8; ++i)
            FxWindowText(&s.window, i + 1, 2, -1, kLabels[i], 0);
        FxAppRun(&s.fx, 1);
        FxWindowClose(&s.window, 1);
    }
    FxAppEnd(&s.fx);
    return 0;
}

BWPS_ORDINAL(608, RSEditDialer);
