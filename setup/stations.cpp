// Stations: settling the station id and the working date at the start of
// work (the RSASKSTATIONID screen, or silently at log-in).
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include <bwps/message_names.h>
#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records.h"
#include "bwps/reports.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "bwps/stations.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"
#include "reports/station_layouts.h"
#include "session/state_resets.h"
#include "text_encoding.h"

using bwps::FileNo;
using bwps::KeyBuffer;
using bwps::Status;
using bwps::Table;

using bwps::stations::FillStationColourTable;
using bwps::stations::kDefaultPrinter;
using bwps::stations::kDefaultStation;
using bwps::stations::MakeStationKey;
using bwps::stations::PutDefaultForms;

namespace {

constexpr int kColourSetQuestion = 5;
constexpr int kColourSetScreen = 2;

// When set, silent checks keep the session's colours instead of taking the station's. It is set
// through SetStationColourKeep and cleared by the session state reset registered below.
bool g_colourKeep = false;

const uint8_t* QuestionColours()
{
    // Each colour set takes 5 bytes of the session colour table, so set 5 starts at byte 25.
    return GetSessionPaths()->ColorTable + 5 * kColourSetQuestion;
}

// Session defaults before a station is settled.
void SetSessionStationDefaults()
{
    SessionBlock* session = GetSessionPaths();
    // Before any station is read, the session gets the default station and printer names, and the
    // first printer entry gets normal code 18 and condensed code 15.
    bwps::text::Put(session->StationId, sizeof session->StationId, kDefaultStation);
    bwps::text::Put(session->PrinterTypeName, sizeof session->PrinterTypeName, kDefaultPrinter);
    auto* printer = reinterpret_cast<StationPrinterEntry*>(session->StationPrinters[0]);
    bwps::text::Put(printer->name, sizeof printer->name, kDefaultPrinter);
    printer->normalCodes[0] = 18;
    printer->condensedCodes[0] = 15;
}

// The station prompt is configured when its flag in "0sysinterface  " is
// not zero; an unreadable record means it is not.
bool StationPromptConfigured()
{
    TagSysInterface record{};
    // A non-zero status from the read counts as not configured.
    if (ReadGeneralRecord(0, 0, sizeof record, GENERAL_KEY_SYSINTERFACE, &record) != 0)
        return false;
    return record.StationPrompt != 0;
}

void TakeStationColours(const StationRecord& record, bool always)
{
    // always is passed for a station just created; otherwise the keep flag can hold on to the
    // session's colours.
    if (always || !g_colourKeep)
        std::memcpy(GetSessionPaths()->ColorTable, record.colours, sizeof record.colours);
}

void TakeStationPrinters(const StationRecord& record)
{
    std::memcpy(GetSessionPaths()->StationPrinters, record.printers, STATION_PRINTER_TABLE_LEN);
}

void SetSessionStation(const char* key15)
{
    SessionBlock* session = GetSessionPaths();
    // The id is cleared first so no old bytes remain past the key; then exactly STATION_ID_LEN
    // bytes of the key are copied.
    std::memset(session->StationId, 0, sizeof session->StationId);
    std::memcpy(session->StationId, key15, STATION_ID_LEN);
}

void NewStationRecord(StationRecord* record, const char* key15, bool withForms)
{
    std::memset(record, 0, sizeof *record);
    std::memcpy(record->id, key15, STATION_ID_LEN);
    // A new record starts zeroed, with the key's id and the default colour table. The screen also
    // asks for the default forms; the silent check does not.
    FillStationColourTable(record->colours);
    if (withForms)
        PutDefaultForms(record);
}

// Steps shared by both entries: the session defaults, whether the prompt
// is configured, the station file opened (created or upgraded first) and,
// without the prompt, the "DEFAULT" station's settings taken.
struct StationOpening {
    bool configured = false;
    int status = 0;
    Table stations;  // open when the status is 0 and the prompt is configured
};

void OpenStations(StationOpening& opening, bool takePrinters)
{
    SetSessionStationDefaults();
    opening.configured = StationPromptConfigured();
    uint16_t handle = 0;
    // The open station file's handle comes back through handle; a non-zero status leaves the table
    // unopened and the remaining steps skipped.
    opening.status = ConvertDocumentForms(GetBasePath(), &handle, 0);
    if (opening.status != 0)
        return;
    opening.stations.Adopt(FileNo::Stations, handle);
    // Without the prompt no id will be asked, so the DEFAULT station's colours (and its printers
    // when asked) are taken and the file is closed at once. A missing DEFAULT record leaves the
    // session defaults.
    if (!opening.configured) {
        KeyBuffer key;
        MakeStationKey(reinterpret_cast<char*>(key.bytes), kDefaultStation);
        StationRecord record;
        if (opening.stations.Get(B_GET_EQUAL, key, record).Ok()) {
            TakeStationColours(record, false);
            if (takePrinters)
                TakeStationPrinters(record);
        }
        opening.stations.Close();
    }
}

// Title of a message: its heading line.
std::string MessageTitle(int number)
{
    std::string title;
    Table messages;
    if (!messages.Open(FileNo::MessageTexts).Ok())
        return title;
    struct {
        uint16_t number;
        int16_t line;
    } key{static_cast<uint16_t>(number), 0};
    MessageRecord record{};
    // A message that is not found, or a file that does not open, gives an empty title.
    if (messages.Find(key, record).Ok())
        title.assign(record.Text, strnlen(record.Text, sizeof record.Text));
    return title;
}

// ---- silent check ----

// Reads the station of the id (its key into `key`); found, it becomes the
// session's station and its colours are taken. The read's status.
Status TakeStation(Table& stations, const char* id, KeyBuffer& key, StationRecord& record)
{
    MakeStationKey(reinterpret_cast<char*>(key.bytes), id);
    const Status s = stations.Get(B_GET_EQUAL, key, record);
    if (s.Ok()) {
        SetSessionStation(reinterpret_cast<const char*>(key.bytes));
        TakeStationColours(record, false);
    }
    return s;
}

// 1 when the check ran (ok set), 0 after an unexpected failure.
int CheckStation(const char* stationText, int* ok)
{
    *ok = 0;
    StationOpening opening;
    OpenStations(opening, false);
    if (opening.status != 0) {
        *ok = opening.configured ? 0 : 1;
        return 1;
    }
    if (!opening.configured) {
        *ok = 1;
        return 1;
    }
    char id[64] = {};
    bwps::text::Put(id, sizeof id, stationText);
    FxTrimText(4, id);
    // Station ids are codes: kept in upper case, as the prompt enters them.
    for (char* c = id; *c != '\0'; ++c)
        *c = bwps::encoding::UpperStored(*c);
    // An empty id returns 1 with ok left at 0: the check ran, but no station was settled.
    if (id[0] == '\0')
        return 1;

    Table& stations = opening.stations;
    KeyBuffer key;
    const char* keyText = reinterpret_cast<const char*>(key.bytes);
    StationRecord record;
    Status s = TakeStation(stations, id, key, record);
    if (s.Ok()) {
        // A found station is written back after being taken; the update's status is reported but
        // does not change the result.
        stations.Update(record, &key).Report();
        *ok = 1;
        return 1;
    }
    // Only a missing key goes on to the choice; any other read error returns 0.
    if (!s.Is(B_KEY_NOT_FOUND)) {
        s.Report();
        return 0;
    }

    char text[160];
    std::snprintf(text, sizeof text,
                  "Station Id \"%s\" does not exist, choose one of the following options:", id);
    char* lines[2] = {text, nullptr};
    const std::string title = MessageTitle(bwps::msg::kThisStationIdDoesNotExist);
    const int choice =
        FxChoiceDialog(lines, "\001Add Id,Continue", kColourSetQuestion, 0, title.c_str(), 0);
    // Choice 1 adds the id; any other answer continues without a station record.
    if (choice == 1) {
        NewStationRecord(&record, keyText, false);
        s = stations.Insert(record, &key);
        if (!s.Ok()) {
            s.Report();
            return 0;
        }
        SetSessionStation(keyText);
        // A new station's colours are taken even when the keep flag is set.
        TakeStationColours(record, true);
    }
    // Continue: the prompt counts as not configured.
    *ok = 1;
    return 1;
}

// ---- the screen ----

struct AskStationScreen {
    FxContext fx;  // first: the framework hands it to the handlers
    FxForm form;
    FxWindow window;
    uint16_t handle;
    uint8_t colours[COLOR_SET_SIZE];
};

int AskStationNewRecord(void* context)
{
    auto* screen = static_cast<AskStationScreen*>(context);
    char today[16];
    // Each new record starts with today's date, in long form, in field 2 and an empty id in field
    // 1.
    FxDateFormatLong(today, FxToday());
    FxFieldSet(&screen->form, 2, today);
    FxFieldSet(&screen->form, 1, "");
    return FX_GO_ON;
}

int AskStationAccept(void* context)
{
    auto* screen = static_cast<AskStationScreen*>(context);
    const char* dateText = FxFieldGet(&screen->form, 2);
    // An invalid date keeps the form open; a valid date becomes both the session's and the
    // framework's program date before the id is looked at.
    if (!FxDateValid(dateText)) {
        ShowMessage(bwps::msg::kBadDate, 1);
        return FX_STAY;
    }
    const int32_t date = FxDateParse(dateText);
    GetSessionPaths()->ProgramDate = date;
    FxSetProgramDate(date);

    // Leaving the id field with the up key stops after the date, without looking up the id.
    if (screen->fx.key == FX_KEY_UP)
        return FX_GO_ON;

    char id[64] = {};
    bwps::text::Put(id, sizeof id, FxFieldGet(&screen->form, 1));
    FxTrimText(4, id);
    Table stations;
    // The table works on the handle given to the screen, without opening the file again.
    stations.Borrow(FileNo::Stations, screen->handle);
    KeyBuffer key;
    const char* keyText = reinterpret_cast<const char*>(key.bytes);
    StationRecord record;
    Status s = TakeStation(stations, id, key, record);
    if (s.Ok()) {
        // A found station also brings its printer table, which the silent check does not take.
        TakeStationPrinters(record);
        return FX_LEAVE;
    }
    if (!s.Is(B_KEY_NOT_FOUND)) {
        s.Report();
        return FX_STAY;
    }

    int choice = 1;
    AskMessage(bwps::msg::kThisStationIdDoesNotExist, 1, &choice, nullptr, QuestionColours(), -1,
               -1, 0, 0, 0);
    // Any answer other than 1 leaves the screen with the id unsettled.
    if (choice != 1)
        return FX_LEAVE;
    // An empty id cannot be added, so focus goes back to field 1.
    if (id[0] == '\0') {
        ShowMessage(bwps::msg::kNoCode, 1);
        FxFocusField(&screen->form, 1);
        return FX_STAY_FOCUSED;
    }
    NewStationRecord(&record, keyText, true);
    s = stations.Insert(record, &key);
    if (!s.Ok()) {
        s.Report();
        return FX_STAY;
    }
    SetSessionStation(keyText);
    TakeStationColours(record, true);
    return FX_LEAVE;
}

// The station-id form: the id (upper case) and the working date; a zero
// field ends it.
constexpr std::array<ScreenField, 3> kAskStationTemplate{{
    bwps::Field(1, 3, 20, "%-14sC").Flags(FX_FIELD_UPPER).Exit(AskStationAccept),
    bwps::Field(2, 5, 20, "nn/nn/nnnn"),
    {},
}};

// Runs the station-id screen over an open station file; returns 0 whether it ran or failed to
// start.
int RunAskStationScreen(uint16_t handle)
{
    // The form reads its table in place: a copy that lives as long as it.
    std::array<ScreenField, kAskStationTemplate.size()> fields = kAskStationTemplate;

    AskStationScreen screen{};
    screen.handle = handle;
    FxAppBegin(&screen.fx);
    if (!FxFormLoad(&screen.form, fields.data(), 1)) {
        FxAppEnd(&screen.fx);
        return 0;
    }
    if (FxWindowCreate(&screen.window, 7, 11, 18, 78, 1, 1, ' ', nullptr) != 0) {
        FxAppEnd(&screen.fx);
        return 0;
    }
    FxWindowSetName(&screen.window, "RSASKSTATIONID");
    SetColorSet(screen.colours, kColourSetScreen);
    SetupStandardScreen(&screen.form, 0, 0);
    FxWindowAttachForm(&screen.window, &screen.form, 0);
    // newRecord fills the fields each time the form starts a record. F2 is released, F4's state is
    // set to 0, and F10 runs the same accept step as leaving the id field.
    screen.form.newRecord = AskStationNewRecord;
    screen.form.question = AskChoiceMessage;
    FxReleaseKey(&screen.form, FX_KEY_F2);
    FxSetKeyState(&screen.form, FX_KEY_F4, 0);
    FxSetKeyHandler(&screen.form, FX_KEY_F10, AskStationAccept);
    FxAppRun(&screen.fx, 0);
    FxWindowClose(&screen.window, 1);
    FxAppEnd(&screen.fx);
    return 0;
}

// Registers, during static initialization, a session reset that clears the keep flag; the constant
// exists only to run that registration.
[[maybe_unused]] const bool kColourKeepReset =
    bwps::session::AddStateReset([] { g_colourKeep = false; });

}  // namespace

extern "C" {

BWPS_EXPORT void SetStationColourKeep(int keep)
{
    g_colourKeep = keep != 0;
}

BWPS_EXPORT int GetStationColourKeep(void)
{
    return g_colourKeep ? 1 : 0;
}

BWPS_EXPORT int RSASKSTATIONID(void)
{
    // Returns the open status when the station file fails, and 0 otherwise; the screen runs only
    // when the prompt is configured.
    StationOpening opening;
    OpenStations(opening, true);
    if (opening.status != 0)
        return opening.status;
    if (!opening.configured)
        return 0;
    // The screen works on the handle still held by opening.
    RunAskStationScreen(opening.stations.Handle());
    return 0;
}

BWPS_EXPORT int ValidateStationAndDate(int* ok)
{
    int settled = 0;
    // Checks the station text that the framework holds for the application.
    const int ran = CheckStation(FxAppStationText(), &settled);
    if (ok != nullptr)
        *ok = settled;
    // Only an unexpected failure shows the error box; an unsettled station returns 1 with *ok set
    // to 0.
    if (!ran) {
        FxMessageBox(FxGetOwnerWindow(),
                     "Unexpected error while validating station id and date. Please try again.",
                     nullptr, FX_MB_ICONERROR, 0);
        return 0;
    }
    return 1;
}

}  // extern "C"

// Each export is bound to a fixed ordinal number.
BWPS_ORDINAL(631, RSASKSTATIONID);
BWPS_ORDINAL(865, ValidateStationAndDate);
