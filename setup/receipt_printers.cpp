// The printers of a station: "Printer 1" to "Printer 3" and "Receipts",
// each a printer definition kept in the station's record, picked from the
// store's printer catalogue (BPOSPRN.DB) or edited here. The catalogue is
// only read.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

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

// Each printer has this many normal and this many condensed control codes.
constexpr int kCodes = 15;
// Slot indexes 0 to 3 are "Printer 1" to "Printer 3" and "Receipts", and index station.printers.
constexpr int kSlots = 4;
constexpr int kSessionSlots = 3;  // the session keeps "Printer 1" to "Printer 3"
constexpr int kF5 = FX_KEY_F5, kF6 = FX_KEY_F6, kF8 = FX_KEY_F8;

// The normal codes take fields 5 to 19 and the condensed codes 20 to 34, addressed as first + i
// for code i. Field 35 holds the lines per page.
enum : int {
    P_SLOT = 1,
    P_NAME = 2,
    P_PORT = 3,
    P_FLAG = 4,
    P_NORMAL_FIRST = 5,
    P_CONDENSED_FIRST = 20,
    P_NUMBER = 35
};
// Indexes into s->files, in the order the files are given to OpenSetupScreen: printers, then
// stations, then barcode printers.
enum {
    SLOT_PRINTERS = 0,
    SLOT_STATIONS = 1
};

// The slot names; 0xFF keeps "Printer" and its digit together.
constexpr char kSlotList[] =
    "Printer\xFF"
    "1,Printer\xFF"
    "2,Printer\xFF"
    "3,Receipts";
// Choice positions 1 to 6 are the stored port values, so 4 is COM1.
constexpr char kPortList[] = "LPT1,LPT2,LPT3,COM1,COM2,COM3";

// station is the station record as last read or saved, definition is the printer being edited, and
// slot is its index in station.printers.
struct PrinterScreen : bwps::setup::SetupScreen {
    StationRecord station;
    StationPrinterEntry definition;
    int slot;  // 0..3
};

PrinterScreen* Screen(void* context)
{
    return bwps::setup::ScreenOf<PrinterScreen>(context);
}

// Flag 'N' shows as No, and port 1 shows as LPT1.
StationPrinterEntry BlankDefinition()
{
    StationPrinterEntry d{};
    d.flag15 = 'N';
    d.port = 1;
    return d;
}

// The definition of a slot as the station holds it; a station without a
// first printer holds none.
StationPrinterEntry DefinitionOfSlot(const PrinterScreen* s, int slot)
{
    // The first printer's name is read to at most 15 bytes. When it is blank, every slot, Receipts
    // included, shows the blank definition.
    if (bwps::text::Trim(
            std::string(s->station.printers[0].name, strnlen(s->station.printers[0].name, 15))
                .c_str())
            .empty())
        return BlankDefinition();
    return s->station.printers[slot];
}

// Left-aligned in five columns, for example 27 gives "27   ".
void PutNumber(FxForm* form, int field, long value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%-5ld", value);
    FxFieldSet(form, field, text);
}

// Non-numeric text gives 0. The clamp to -32768..65535 keeps the value within 16 bits before the
// cast; the callers store it unsigned, so 70000 ends as 65535.
int16_t ShortOf(FxForm* form, int field)
{
    const long value = std::strtol(bwps::text::Trim(FxFieldGet(form, field)).c_str(), nullptr, 10);
    return static_cast<int16_t>(std::clamp(value, -32768L, 65535L));
}

// A port outside 1..6 is shown as 1, and any flag other than 'Y' as No.
void ShowDefinition(PrinterScreen* s)
{
    FxForm* form = &s->form;
    const StationPrinterEntry& d = s->definition;
    FxFieldSet(form, P_NAME, std::string(d.name, strnlen(d.name, sizeof d.name)).c_str());
    FxChoiceSet(form, P_PORT, d.port >= 1 && d.port <= 6 ? d.port : 1);
    FxChoiceSet(form, P_FLAG, d.flag15 == 'Y' ? 1 : 2);
    for (int i = 0; i < kCodes; ++i) {
        PutNumber(form, P_NORMAL_FIRST + i, d.normalCodes[i]);
        PutNumber(form, P_CONDENSED_FIRST + i, d.condensedCodes[i]);
    }
    PutNumber(form, P_NUMBER, d.linesPerPage);
    FxFormRedraw(&s->fx, form);
}

// The reverse of ShowDefinition. The name is trimmed and cut so that d.name keeps a zero byte at
// its end, the port choice is at least 1, and choice 1 of the flag gives 'Y'.
void TakeDefinition(PrinterScreen* s)
{
    FxForm* form = &s->form;
    StationPrinterEntry& d = s->definition;
    const std::string name = bwps::text::Trim(FxFieldGet(form, P_NAME));
    std::memset(d.name, 0, sizeof d.name);
    std::memcpy(d.name, name.data(), std::min(name.size(), sizeof d.name - 1));
    d.port = static_cast<uint8_t>(std::max(1, FxChoiceGet(form, P_PORT)));
    d.flag15 = FxChoiceGet(form, P_FLAG) == 1 ? 'Y' : 'N';
    for (int i = 0; i < kCodes; ++i) {
        d.normalCodes[i] = static_cast<uint16_t>(ShortOf(form, P_NORMAL_FIRST + i));
        d.condensedCodes[i] = static_cast<uint16_t>(ShortOf(form, P_CONDENSED_FIRST + i));
    }
    d.linesPerPage = static_cast<uint16_t>(ShortOf(form, P_NUMBER));
}

// The key is the session's StationId, copied to the size of the record's id. lockBias is added to
// the get operation, which OnSavePrinter uses to lock.
Status ReadStation(PrinterScreen* s, StationRecord& out, int lockBias = 0)
{
    Table& stations = s->files[SLOT_STATIONS];
    KeyBuffer key;
    std::memcpy(key.bytes, GetSessionPaths()->StationId, sizeof out.id);
    return stations.Get(B_GET_EQUAL + lockBias, key, out);
}

// A failed read is reported, but the form is still filled: the zeroed station gives a blank
// definition. The slot choice follows s->slot, which is kept across records.
int NewPrinterRecord(void* context)
{
    PrinterScreen* s = Screen(context);
    std::memset(&s->station, 0, sizeof s->station);
    const Status st = ReadStation(s, s->station);
    if (!st.Ok())
        st.Report();
    FxChoiceSet(&s->form, P_SLOT, s->slot + 1);
    s->definition = DefinitionOfSlot(s, s->slot);
    ShowDefinition(s);
    return FX_GO_ON;
}

// On a slot change, the station's definition of the new slot replaces the one in the form, so
// edits not yet saved to the old slot are dropped.
int OnSlotLeft(void* context)
{
    PrinterScreen* s = Screen(context);
    const int slot = std::clamp(FxChoiceGet(&s->form, P_SLOT), 1, kSlots) - 1;
    if (slot != s->slot) {
        s->slot = slot;
        s->definition = DefinitionOfSlot(s, slot);
        ShowDefinition(s);
    }
    return FX_GO_ON;
}

// F5: the picked catalogue entry replaces the whole definition in the form. Nothing is stored
// until F10.
int OnPrinterLookup(void* context)
{
    PrinterScreen* s = Screen(context);
    StationPrinterEntry picked{};
    const std::string name = bwps::text::Trim(FxFieldGet(&s->form, P_NAME));
    if (!LookupReceiptPrinter(name.c_str(), 0, s->files[SLOT_PRINTERS].Handle(), &picked, 6, 5, 10,
                              65))
        return FX_STAY;
    s->definition = picked;
    ShowDefinition(s);
    return FX_LOOKUP_SET;
}

// F10: OnSlotLeft first brings slot in line with the slot choice, and then the form is taken into
// definition.
int OnSavePrinter(void* context)
{
    PrinterScreen* s = Screen(context);
    OnSlotLeft(s);
    TakeDefinition(s);
    // The station as stored now takes the one slot: what another station
    // changed in the record since it was shown stays.
    StationRecord stored{};
    // Reads the station again with a no-wait lock and replaces only this slot. Every lock is
    // released afterwards, whether or not the update succeeded.
    Status st = ReadStation(s, stored, B_LOCK_MULTI_NOWAIT);
    Table& stations = s->files[SLOT_STATIONS];
    if (st.Ok()) {
        stored.printers[s->slot] = s->definition;
        KeyBuffer key;
        st = stations.Update(stored, &key);
    }
    stations.UnlockAll();
    // Reported as an update of Stations. A conflict or permission error ends the record as a save
    // does, while other errors keep the form open.
    if (!st.Ok()) {
        Status{st.status, B_UPDATE, FileNo::Stations}.Report();
        return st.Is(B_CONFLICT) || st.Is(B_PERMISSION_ERROR) ? FX_RECORD_DONE : FX_STAY;
    }
    s->station = stored;
    // Only slots 0 to 2 are copied into the session; the Receipts slot lives only in the station
    // record.
    if (s->slot < kSessionSlots)
        std::memcpy(GetSessionPaths()->StationPrinters[s->slot], &s->definition,
                    sizeof s->definition);
    FxShowStatusText("Saved.");
    return FX_RECORD_DONE;
}

// 35 fields and an empty entry. The normal codes run across rows 5 and 6 and the condensed codes
// across rows 7 and 8, in six-column steps under the numbers 1 to 10 drawn on row 4.
constexpr std::array<ScreenField, 36> kPrinterTemplate{{
    bwps::Field(P_SLOT, 1, 12, "%-9sm")
        .Choices(kSlotList)
        .Exit(OnSlotLeft)
        .Prompt(bwps::str::kPrinterToSetUp),
    bwps::Field(P_NAME, 2, 12, "%-14s").Prompt(bwps::str::kPrinterName),
    bwps::Field(P_PORT, 3, 12, "%-4sm").Choices(kPortList).Prompt(bwps::str::kPrinterPort),
    bwps::Field(P_FLAG, 3, 40, "%-3sm").Choices("Yes,No").Prompt(bwps::str::kPrinterOption),
    bwps::Field(5, 5, 12, "%-5s").Prompt(bwps::str::kPrinterNormalCode),
    bwps::Field(6, 5, 18, "%-5s").Prompt(bwps::str::kPrinterNormalCode),
    bwps::Field(7, 5, 24, "%-5s").Prompt(bwps::str::kPrinterNormalCode),
    bwps::Field(8, 5, 30, "%-5s").Prompt(bwps::str::kPrinterNormalCode),
    bwps::Field(9, 5, 36, "%-5s").Prompt(bwps::str::kPrinterNormalCode),
    bwps::Field(10, 5, 42, "%-5s").Prompt(bwps::str::kPrinterNormalCode),
    bwps::Field(11, 5, 48, "%-5s").Prompt(bwps::str::kPrinterNormalCode),
    bwps::Field(12, 5, 54, "%-5s").Prompt(bwps::str::kPrinterNormalCode),
    bwps::Field(13, 5, 60, "%-5s").Prompt(bwps::str::kPrinterNormalCode),
    bwps::Field(14, 5, 66, "%-5s").Prompt(bwps::str::kPrinterNormalCode),
    bwps::Field(15, 6, 12, "%-5s").Prompt(bwps::str::kPrinterNormalCode),
    bwps::Field(16, 6, 18, "%-5s").Prompt(bwps::str::kPrinterNormalCode),
    bwps::Field(17, 6, 24, "%-5s").Prompt(bwps::str::kPrinterNormalCode),
    bwps::Field(18, 6, 30, "%-5s").Prompt(bwps::str::kPrinterNormalCode),
    bwps::Field(19, 6, 36, "%-5s").Prompt(bwps::str::kPrinterNormalCode),
    bwps::Field(20, 7, 12, "%-5s").Prompt(bwps::str::kPrinterCondensedCode),
    bwps::Field(21, 7, 18, "%-5s").Prompt(bwps::str::kPrinterCondensedCode),
    bwps::Field(22, 7, 24, "%-5s").Prompt(bwps::str::kPrinterCondensedCode),
    bwps::Field(23, 7, 30, "%-5s").Prompt(bwps::str::kPrinterCondensedCode),
    bwps::Field(24, 7, 36, "%-5s").Prompt(bwps::str::kPrinterCondensedCode),
    bwps::Field(25, 7, 42, "%-5s").Prompt(bwps::str::kPrinterCondensedCode),
    bwps::Field(26, 7, 48, "%-5s").Prompt(bwps::str::kPrinterCondensedCode),
    bwps::Field(27, 7, 54, "%-5s").Prompt(bwps::str::kPrinterCondensedCode),
    bwps::Field(28, 7, 60, "%-5s").Prompt(bwps::str::kPrinterCondensedCode),
    bwps::Field(29, 7, 66, "%-5s").Prompt(bwps::str::kPrinterCondensedCode),
    bwps::Field(30, 8, 12, "%-5s").Prompt(bwps::str::kPrinterCondensedCode),
    bwps::Field(31, 8, 18, "%-5s").Prompt(bwps::str::kPrinterCondensedCode),
    bwps::Field(32, 8, 24, "%-5s").Prompt(bwps::str::kPrinterCondensedCode),
    bwps::Field(33, 8, 30, "%-5s").Prompt(bwps::str::kPrinterCondensedCode),
    bwps::Field(34, 8, 36, "%-5s").Prompt(bwps::str::kPrinterCondensedCode),
    bwps::Field(P_NUMBER, 9, 12, "%-5s").Prompt(bwps::str::kPrinterPageLines),
    {},
}};

}  // namespace

extern "C" {

// Always returns 0, and also when the screen fails to open. The first record shows slot 0,
// "Printer 1".
BWPS_EXPORT int RSDosEditPrinters(void)
{
    std::array<ScreenField, kPrinterTemplate.size()> fields = kPrinterTemplate;
    auto screen = std::make_unique<PrinterScreen>();
    PrinterScreen& s = *screen;
    s.slot = 0;
    if (!bwps::setup::OpenSetupScreen(s, fields.data(),
                                      {FileNo::Printers, FileNo::Stations, FileNo::BarcodePrinters},
                                      {.name = "RSDosEditPrinters",
                                       .top = 1,
                                       .left = 0,
                                       .bottom = 11,
                                       .right = 78,
                                       .keyOptions = 35}))
        return 0;
    // the place of each control code in its sequence, over its column
    for (int code = 1; code <= 10; ++code)
        FxWindowText(&s.window, 4, 12 + 6 * (code - 1), -1, std::to_string(code).c_str(), 0);
    // F6 and F8 are released, F5 is the catalogue lookup and F10 saves.
    FxReleaseKey(&s.form, kF6);
    FxReleaseKey(&s.form, kF8);
    FxSetKeyHandler(&s.form, kF5, OnPrinterLookup);
    FxSetKeyHandler(&s.form, FX_KEY_F10, OnSavePrinter);
    s.form.newRecord = NewPrinterRecord;
    s.form.question = AskChoiceMessage;
    FxAppRun(&s.fx, 0);
    bwps::setup::CloseSetupScreen(s);
    return 0;
}

// Runs the standard lookup over the printer table lent by handle, with entries the size of a
// station printer entry. A non-zero keepPosition picks Stays::Never and NoPosition otherwise, and
// the value itself is also passed on.
BWPS_EXPORT int LookupReceiptPrinter(const char* search, int keepPosition, uint16_t handle,
                                     StationPrinterEntry* out, int row, int column, int height,
                                     int width)
{
    return bwps::setup::RunSetupLookup(
        bwps::Table::Lent(FileNo::Printers, handle), sizeof(StationPrinterEntry),
        " Receipt Printers Lookup ",
        keepPosition ? bwps::lookups::Stays::Never : bwps::lookups::Stays::NoPosition, search,
        keepPosition, out, row, column, height, width);
}

}  // extern "C"

BWPS_ORDINAL(766, RSDosEditPrinters);
BWPS_ORDINAL(767, LookupReceiptPrinter);
