// Cash registers: open (with the opening amount and a shift number),
// close (with a saved reconciliation), and purge once every sale of their
// detail file is posted.
#include "bwps/cash_registers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/catalogue.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/progress.h"
#include "bwps/records/general.h"
#include "bwps/records/tenders.h"
#include "bwps/right_names.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "bwps/table.h"
#include "bwps/users.h"
#include "fx.h"
#include "text_encoding.h"

using namespace bwps;

namespace {

// Manages cash registers kept as locked records in the Registers file, with tender slots filled
// from the Tenders file, shift numbers taken from a counter in the General file, and
// reconciliations saved by name in their own file. OpenRegister and CloseRegister both read the
// register with a lock, may run a screen (opening amount or reconciliation) that edits the record
// in memory, and only then write it back with Update. PurgeRegister collects every register first,
// then checks each one's ".db" detail file against the sales headers and deletes the record and
// the file together. kSlots is the number of tender slots in a register record.
constexpr int kSlots = 39;
// Index into TagLastNumbers::Counters of the shift counter that NextRegisterSessionNumber hands
// out and moves on.
constexpr int kShiftCounter = 7;  // of "0lastnumbers   "
constexpr int kRightOpenRegister = bwps::right::kOpenCashRegister;
// A sale header counts as posted only when this bit is set in its Flags.
constexpr uint16_t kPostedFlag = SALE_POSTED;
// FxAppRun's result is compared with this to tell an escaped screen; both screens also return it
// to their callers.
constexpr int kEscaped = 27;
// InitRegisterScreen returns this for any ending of its screen other than escape.
constexpr int kAccepted = FX_KEY_F10;

std::string Prefix()
{
    char prefix[16] = {};
    GetDefaultRegisterPrefix(prefix);
    return prefix;
}

// The register's key: the prefix and the number, upper case, blank padded
// to 11 characters.
void RegisterKey(int number, KeyBuffer& key)
{
    char name[32];
    std::snprintf(name, sizeof name, "%s%d", Prefix().c_str(), number);
    FxTrimText(5, name);
    key.Clear();
    // Only the Name width is blank-filled, so a short name matches the blank-padded names stored
    // in the file. The loop below cuts a longer name at that width.
    std::memset(key.bytes, ' ', sizeof(RegisterRecord::Name));
    for (std::size_t i = 0; name[i] != '\0' && i < sizeof(RegisterRecord::Name); ++i)
        key.bytes[i] = bwps::encoding::UpperStored(static_cast<unsigned char>(name[i]));
}

// OpenRegister shows its in-use message for these three statuses rather than the generic report.
bool InUse(const Status& s)
{
    return s.status == B_CONFLICT || s.status == B_RECORD_IN_USE || s.status == B_FILE_IN_USE;
}

// Asks a message with a button list; the button chosen (1-based), 0 when
// the message could not be shown.
int Ask(int message, const char* buttons)
{
    int choice = 1;
    // Callers test for 1 or 2, so a message that could not be shown (0) counts as neither answer.
    return AskMessage(message, 1, &choice, buttons, nullptr, -1, -1, 0, 0, 0) == 0 ? choice : 0;
}

// The register read with a lock that lasts until the file is closed.
Status ReadLocked(Table& file, KeyBuffer& key, RegisterRecord& record)
{
    // B_LOCK_MULTI_NOWAIT asks for a lock without waiting, so a register held elsewhere comes back
    // as an error status instead of blocking.
    return file.Get(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, key, record);
}

// Overwrites Total with the sum of every slot. For example, slots of 10.00 and 5.50 give 15.50.
// CloseRegister calls it before zeroing the slots, so the amounts survive in Total.
void SumSlotsIntoTotal(RegisterRecord& record)
{
    record.Total = 0.0;
    for (const RegisterTenderSlot& slot : record.Slots)
        record.Total += slot.Amount;
}

// ---- the opening-amount screen "RSEditInitRegister"

struct InitContext {
    FxContext fx;
    FxForm form;
    FxWindow window;
    // Borrowed from InitRegisterScreen's caller; OnAcceptOpening writes the opening amount and the
    // fresh slots into it.
    RegisterRecord* record = nullptr;
};

// Gives one slot to each tender, in the Tenders file's key order, up to kSlots, and zeroes every
// amount. ++filled runs with each next read, so filled is the count of tenders loaded: with 3
// tenders, slots 3 to 38 get blank codes. If the file does not open, all slots are blank.
void LoadRegisterTenders(RegisterRecord& record)
{
    Table tenders;
    int filled = 0;
    if (tenders.Open(FileNo::Tenders).Ok()) {
        KeyBuffer key;
        TagTender tender;
        for (Status s = tenders.Get(B_GET_FIRST, key, tender); s.Ok() && filled < kSlots;
             s = tenders.Get(B_GET_NEXT, key, tender), ++filled) {
            RegisterTenderSlot& slot = record.Slots[filled];
            std::memset(slot.Code, 0, sizeof slot.Code);
            // The code is the leading bytes of the tender record, zero-terminated.
            std::memcpy(slot.Code, &tender, sizeof slot.Code - 1);
            slot.Amount = 0.0;
        }
    }
    for (int i = filled; i < kSlots; ++i) {
        std::memset(record.Slots[i].Code, ' ', sizeof record.Slots[i].Code - 1);
        record.Slots[i].Code[sizeof record.Slots[i].Code - 1] = '\0';
        record.Slots[i].Amount = 0.0;
    }
}

// The F10 handler of the opening screen. The parsed amount goes into Total, and the slots are then
// reloaded with zero amounts, so after acceptance the opening amount lives only in Total. FX_STAY
// keeps the screen up while the text does not parse.
int OnAcceptOpening(void* context)
{
    InitContext& c = *static_cast<InitContext*>(context);
    double total = 0.0;
    if (FxParseNumber(FxFieldGet(&c.form, 2), 0, &total) != 0) {
        ShowMessage(bwps::msg::kBadDate, 1);
        return FX_STAY;
    }
    c.record->Total = total;
    LoadRegisterTenders(*c.record);
    return FX_LEAVE;
}

// ---- the reconciliation screen "RSSaveReconScr"

struct ReconContext {
    FxContext fx;
    FxForm form;
    FxWindow window;
    RegisterReconRecord recon{};
    bool saved = false;
    // saved and declined are set only by OnSaveRecon; SaveRegisterReconciliation turns them into
    // its results 1 and 2.
    bool declined = false;
};

// The exit handler of the Yes/No field. Choosing anything but Yes blanks the name and makes the
// date and name display-only; choosing Yes makes them editable again.
int OnSaveChoice(void* context)
{
    ReconContext& c = *static_cast<ReconContext*>(context);
    const bool save = FxChoiceGet(&c.form, 1) == 1;
    if (!save)
        FxFieldSet(&c.form, 3, "  ");
    FxFieldSetDisplayOnly(&c.form, 3, save ? 0 : 1);
    FxFieldSetDisplayOnly(&c.form, 2, save ? 0 : 1);
    return FX_GO_ON;
}

// Used as the date field's exit handler and again by OnSaveRecon before writing, so an invalid
// date can never be saved.
int OnReconDate(void* context)
{
    ReconContext& c = *static_cast<ReconContext*>(context);
    const char* text = FxFieldGet(&c.form, 2);
    if (!FxDateValid(text)) {
        ShowMessage(bwps::msg::kBadDate, 1);
        return FX_STAY;
    }
    c.recon.Date = FxDateParse(text);
    return FX_GO_ON;
}

// The F10 handler. Choice 2 leaves without writing. Otherwise it needs a name and a valid date,
// looks the name up as a key, and either inserts the whole reconciliation or, after a Yes,
// overwrites only Date and Register of the one found. Every other field of that record is kept.
int OnSaveRecon(void* context)
{
    ReconContext& c = *static_cast<ReconContext*>(context);
    if (FxChoiceGet(&c.form, 1) == 2) {
        c.declined = true;
        return FX_LEAVE;
    }
    const char* name = FxFieldGet(&c.form, 3);
    if (FxIsEmpty(name)) {
        ShowMessage(bwps::msg::kEnterNameForReconciliation, 1);
        FxFocusField(&c.form, 3);
        return FX_STAY_FOCUSED;
    }
    if (OnReconDate(context) != FX_GO_ON)
        return FX_STAY;
    // Zeroing first makes the bytes after the name zero, and the key copied from Name below
    // carries those zeros.
    std::memset(c.recon.Name, 0, sizeof c.recon.Name);
    std::snprintf(c.recon.Name, sizeof c.recon.Name, "%s", name);
    Table saved;
    Status s = saved.Open(FileNo::RegisterReconciliations);
    if (!s.Ok()) {
        s.Report();
        return FX_STAY;
    }
    KeyBuffer key;
    std::memcpy(key.bytes, c.recon.Name, sizeof c.recon.Name);
    RegisterReconRecord found;
    s = saved.Get(B_GET_EQUAL, key, found);
    if (s.Ok()) {
        // Only Yes (2) overwrites; No or an unshown message returns focus to the name.
        if (Ask(bwps::msg::kReconciliationOfThisNameIsSaved, "No,Yes") != 2) {
            FxFocusField(&c.form, 3);
            return FX_STAY_FOCUSED;
        }
        found.Date = c.recon.Date;
        found.Register = c.recon.Register;
        s = saved.Update(found);
    } else {
        s = saved.Insert(c.recon);
    }
    if (!s.Ok()) {
        s.Report();
        return FX_STAY;
    }
    c.saved = true;
    return FX_LEAVE;
}

// 1 saved, 2 the user chose not to save, 27 escaped, 0 not shown.
int SaveRegisterReconciliation(const RegisterRecord& record)
{
    static constexpr std::array<ScreenField, 4> kFields{{
        bwps::Field(1, 2, 30, "%-5sm").Choices("\001Yes,No").Exit(OnSaveChoice),
        bwps::Field(2, 4, 30, "%-10s").Exit(OnReconDate),
        bwps::Field(3, 5, 30, "%-11s"),
        {},
    }};
    // Each call works on a fresh writable copy, so nothing the form does to its fields reaches the
    // shared constexpr table.
    std::array<ScreenField, kFields.size()> fields = kFields;
    ReconContext c{};
    // The record is copied as it stands, slots and amounts included, before CloseRegister clears
    // them.
    c.recon.Register = record;
    c.recon.Date = FxToday();
    FxAppBegin(&c.fx);
    int result = 0;
    // FxFormLoad signals success with a nonzero result, FxWindowCreate with 0. If either fails,
    // the result stays 0 and FxAppEnd still runs.
    if (FxFormLoad(&c.form, fields.data(), 0) != 0 &&
        FxWindowCreate(&c.window, 7, 12, 14, 66, 1, 1, ' ', nullptr) == 0) {
        FxWindowSetName(&c.window, "RSSaveReconScr");
        SetupStandardScreen(&c.form, 0, 0);
        FxSetKeyHandler(&c.form, FX_KEY_F10, OnSaveRecon);
        FxWindowAttachForm(&c.window, &c.form, 0);
        FxWindowText(&c.window, 2, 3, -1, "Save the reconciliation:", 0);
        FxWindowText(&c.window, 4, 3, -1, "Date:", 0);
        FxWindowText(&c.window, 5, 3, -1, "Name:", 0);
        FxChoiceSet(&c.form, 1, 1);
        char date[12] = {};
        FxFieldSet(&c.form, 2, FxDateFormat(date, c.recon.Date));
        const int key = FxAppRun(&c.fx, 0);
        FxWindowClose(&c.window, 1);
        // Saved outranks declined, which outranks escape; any other ending gives 0.
        result = c.saved ? 1 : c.declined ? 2 : key == kEscaped ? kEscaped : 0;
    }
    FxAppEnd(&c.fx);
    return result;
}

// True when every whole line of the detail file belongs to a posted sale or
// to one that no longer exists.
bool AllRegisterLinesPosted(int fd, Table& headers)
{
    struct stat file {};
    // Integer division leaves out a partial line at the end. If fstat fails, only the progress
    // total is 0; the lines are still read.
    const long long lines = ::fstat(fd, &file) == 0 ? file.st_size / sizeof(TagSalesDetail) : 0;
    CountProgress progress("RSVerifyingPosted", lines);
    bool posted = true;
    // The lines are read a few hundred at a time (a day's register holds
    // thousands); a line cut short at the end is not a line.
    std::vector<TagSalesDetail> chunk(256);
    // inChunk is the number of whole lines in the buffer, next is the index of the next one to
    // hand out, and at is the file offset of the next read.
    std::size_t inChunk = 0, next = 0;
    off_t at = 0;
    // pread takes an explicit offset and leaves the descriptor's position alone. at moves on only
    // by whole lines, so a short read of 1.5 lines gives 1 line, and the half line is read again
    // with the next chunk.
    const auto nextLine = [&](TagSalesDetail& line) {
        if (next == inChunk) {
            const ssize_t got =
                ::pread(fd, chunk.data(), chunk.size() * sizeof(TagSalesDetail), at);
            if (got <= 0)
                return false;
            inChunk = static_cast<std::size_t>(got) / sizeof(TagSalesDetail);
            next = 0;
            if (inChunk == 0)
                return false;
            at += static_cast<off_t>(inChunk * sizeof(TagSalesDetail));
        }
        line = chunk[next++];
        return true;
    };
    TagSalesDetail line;
    // A sale's lines follow each other: its header is read once for them.
    char checked[sizeof line.InvoiceNo] = {};
    // anyChecked makes the first line always looked up, whatever checked starts as.
    bool anyChecked = false;
    while (nextLine(line)) {
        progress.Step("Register line");
        // Only adjacent lines of the same invoice are skipped; an invoice whose lines are split up
        // is simply looked up again.
        if (anyChecked && std::memcmp(checked, line.InvoiceNo, sizeof checked) == 0)
            continue;
        std::memcpy(checked, line.InvoiceNo, sizeof checked);
        anyChecked = true;
        KeyBuffer key;
        std::memcpy(key.bytes, line.InvoiceNo, sizeof line.InvoiceNo);
        TagSalesHdr sale;
        const Status s = headers.Get(B_GET_EQUAL, key, sale);
        if (s.Is(B_KEY_NOT_FOUND))
            continue;
        // Any other read error counts as not posted, so the register and its file are kept.
        if (!s.Ok()) {
            s.Report();
            posted = false;
            break;
        }
        if ((sale.Flags & kPostedFlag) == 0) {
            posted = false;
            break;
        }
    }
    return posted;
}

}  // namespace

extern "C" {

// Skips as many characters as the current prefix has, without comparing them, then reads the
// number with atoi. With prefix "REG", "REG12" gives 12; a name no longer than the prefix gives 0.
int RegisterNumberFromKey(const char* name)
{
    if (name == nullptr)
        return 0;
    const std::size_t skip = std::min(Prefix().size(), std::strlen(name));
    return std::atoi(name + skip);
}

// Reads the last-numbers record with a lock, hands out the shift counter (a stored 0 gives 1) and
// stores it plus one. For example, a stored 5 returns 5 and stores 6. Any failure returns 0, which
// callers take as no shift.
int NextRegisterSessionNumber(void)
{
    Table general;
    Status s = general.Open(FileNo::General);
    if (!s.Ok()) {
        s.Report();
        return 0;
    }
    KeyBuffer key;
    std::memcpy(key.bytes, GENERAL_KEY_LASTNUMBERS, GENERAL_KEY_SIZE);
    TagLastNumbers numbers;
    s = general.Get(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, key, numbers);
    if (!s.Ok()) {
        s.Report();
        return 0;
    }
    const int32_t number =
        numbers.Counters[kShiftCounter] == 0 ? 1 : numbers.Counters[kShiftCounter];
    numbers.Counters[kShiftCounter] = number + 1;
    s = general.Update(numbers);
    // The lock is released whether or not the update succeeded.
    general.UnlockAll();
    if (!s.Ok()) {
        // The counter was not moved on: giving the number anyway would give
        // it twice.
        s.Report();
        return 0;
    }
    return number;
}

// Returns 0 for a null record, a user without the open right, or a register that already has a
// shift. Otherwise it returns kEscaped or kAccepted. It changes only the record in memory, so the
// caller must write it.
int InitRegisterScreen(RegisterRecord* record, int takeNumber)
{
    if (record == nullptr)
        return 0;
    if (!CheckUserAccess(kRightOpenRegister, 0, GetSessionPaths()->UserId, 1))
        return 0;
    if (record->Shift != 0) {
        ShowMessage(bwps::msg::kThisRegisterAlreadyHasShiftNumber, 1);
        return 0;
    }
    static constexpr std::array<ScreenField, 3> kFields{{
        bwps::Field(1, 1, 24, "%-11s").DisplayOnly(),
        bwps::Field(2, 3, 24, "%-12s"),
        {},
    }};
    std::array<ScreenField, kFields.size()> fields = kFields;
    InitContext c{};
    c.record = record;
    FxAppBegin(&c.fx);
    int result = 0;
    if (FxFormLoad(&c.form, fields.data(), 0) != 0 &&
        FxWindowCreate(&c.window, 8, 20, 13, 60, 1, 0, ' ', nullptr) == 0) {
        FxWindowSetName(&c.window, "RSEditInitRegister");
        SetupStandardScreen(&c.form, 0, 0);
        FxSetKeyHandler(&c.form, FX_KEY_F10, OnAcceptOpening);
        FxWindowAttachForm(&c.window, &c.form, 0);
        FxWindowText(&c.window, 1, 3, -1, "Register:", 0);
        FxWindowText(&c.window, 3, 3, -1, "Opening amount:", 0);
        double opening = 0.0;
        for (const RegisterTenderSlot& slot : record->Slots)
            opening += slot.Amount;
        char name[12] = {};
        // Name fits in the zeroed 12-byte buffer, leaving a terminator.
        std::memcpy(name, record->Name, sizeof record->Name);
        FxFieldSet(&c.form, 1, name);
        char amount[32];
        FxFieldSet(&c.form, 2, FxFormatAmount(opening, amount, 2));
        result = FxAppRun(&c.fx, 0) == kEscaped ? kEscaped : kAccepted;
        // A failed numbering leaves Shift at 0, which OpenRegister reads as not opened.
        if (result != kEscaped && takeNumber)
            record->Shift = NextRegisterSessionNumber();
        FxWindowClose(&c.window, 1);
    }
    FxAppEnd(&c.fx);
    return result;
}

// Fills *out, or a local record when out is null. It returns the Open flag as written: 1 open, 0
// closed or failed.
int OpenRegister(int registerNumber, RegisterRecord* out)
{
    RegisterRecord scratch;
    RegisterRecord& record = out != nullptr ? *out : scratch;
    Table file;
    Status s = file.Open(FileNo::Registers);
    if (!s.Ok()) {
        s.Report();
        return 0;
    }
    KeyBuffer key;
    RegisterKey(registerNumber, key);
    s = ReadLocked(file, key, record);
    if (s.Is(B_KEY_NOT_FOUND)) {
        // A new register starts zeroed: closed, with no shift and empty slots.
        std::memset(&record, 0, sizeof record);
        std::memcpy(record.Name, key.bytes, sizeof record.Name);
        s = file.Insert(record);
        if (!s.Ok()) {
            s.Report();
            return 0;
        }
        RegisterKey(registerNumber, key);
        s = ReadLocked(file, key, record);
    }
    if (InUse(s)) {
        ShowMessage(bwps::msg::kThisRegisterIsInUseAt, 1);
        return 0;
    }
    if (!s.Ok()) {
        s.Report();
        return 0;
    }
    // Reopening an open register goes on only when the answer is 2.
    if (record.Open && Ask(bwps::msg::kThisRegisterIsAlreadyOpen, nullptr) != 2)
        return 0;
    record.Open = 1;
    TagSysInterface iface{};
    // If the system interface record cannot be read, the opening-amount step is treated as off.
    if (ReadGeneralRecord(0, 0, sizeof iface, GENERAL_KEY_SYSINTERFACE, &iface) != 0)
        iface.OpeningAmount = 'N';
    if (iface.OpeningAmount == 'Y' && record.Shift == 0) {
        // Declining returns before any Update, so nothing is written.
        if (Ask(bwps::msg::kTakeOpeningAmountOfThisRegister, "Yes,No") != 1)
            return 0;
        // Even when the register is left closed, any Total and slots set by an accepted screen are
        // written below.
        if (InitRegisterScreen(&record, 1) == kEscaped || record.Shift == 0)
            record.Open = 0;
    }
    s = file.Update(record);
    if (!s.Ok()) {
        s.Report();
        return 0;
    }
    return record.Open;
}

// Always writes the register with Open 0 and returns 1 once the update succeeds. Reconciliation
// happens only with reset and a Yes (2).
int CloseRegister(int registerNumber, int reset)
{
    Table file;
    Status s = file.Open(FileNo::Registers);
    if (!s.Ok()) {
        s.Report();
        return 0;
    }
    KeyBuffer key;
    RegisterKey(registerNumber, key);
    RegisterRecord record;
    s = ReadLocked(file, key, record);
    if (!s.Ok()) {
        s.Report();
        return 0;
    }
    if (reset && Ask(bwps::msg::kCloseThisRegisterAndReconcileIt, "No,Yes") == 2) {
        // The slots are emptied only once their amounts are kept in a saved
        // reconciliation, or the user chose to keep none.
        const int saved = SaveRegisterReconciliation(record);
        // Escape, or a screen that could not be shown, keeps the shift and slot amounts.
        if (saved == 1 || saved == 2) {
            record.Shift = 0;
            SumSlotsIntoTotal(record);
            for (RegisterTenderSlot& slot : record.Slots)
                slot.Amount = 0.0;
            // Accepting the next shift's screen replaces the Total summed above with the new
            // opening amount and gives a new shift number, yet the record below is still written
            // with Open 0.
            if (Ask(bwps::msg::kOpenRegisterSNextShiftNow, "Yes,No") == 1)
                InitRegisterScreen(&record, 1);
        }
    }
    record.Open = 0;
    s = file.Update(record);
    if (!s.Ok()) {
        s.Report();
        return 0;
    }
    return 1;
}

// Returns 0 if either file fails to open; otherwise it reports only how the collecting walk ended.
// Failed deletions are reported but leave the result unchanged.
uint8_t PurgeRegister(void)
{
    Table headers, registers;
    if (!headers.Open(FileNo::SalesHeader).Ok() || !registers.Open(FileNo::Registers).Ok())
        return 0;
    // The registers first: deleting one must not move the walk.
    std::vector<RegisterRecord> all;
    KeyBuffer key;
    RegisterRecord record;
    Status s = registers.Get(B_GET_FIRST, key, record);
    for (; s.Ok(); s = registers.Get(B_GET_NEXT, key, record))
        all.push_back(record);
    CountProgress progress("RSPurgingRegister", static_cast<long long>(all.size()));
    for (const RegisterRecord& r : all) {
        char name[sizeof r.Name + 1] = {};
        std::memcpy(name, r.Name, sizeof r.Name);
        FxTrimText(5, name);
        progress.Step((std::string("Register ") + name).c_str());
        char folder[512] = {};
        // A files path longer than the buffer is cut.
        std::snprintf(folder, sizeof folder, "%s", GetFilesPath());
        FxTrimText(5, folder);
        std::string path = folder;
        // For example, "/data" and a register "R3" give "/data/R3.db".
        if (!path.empty() && path.back() != '/')
            path += '/';
        path += std::string(name) + ".db";
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;  // no detail file: the register stays
        const bool posted = AllRegisterLinesPosted(fd, headers);
        ::close(fd);
        if (!posted)
            continue;
        // The register is found again by its name, because the collecting walk has already moved
        // past it.
        KeyBuffer again;
        std::memcpy(again.bytes, r.Name, sizeof r.Name);
        // If the delete fails, the detail file is not unlinked, so the record and the file stay
        // together.
        Status d = registers.Get(B_GET_EQUAL, again, record);
        if (d.Ok())
            d = registers.Delete();
        if (!d.Ok()) {
            d.Report();
            continue;
        }
        ::unlink(path.c_str());
    }
    return s.Ok() || s.NotFound() ? 1 : 0;
}

}  // extern "C"

// Each of the six extern "C" functions above is listed once here with its own number, from 439 to
// 444.
BWPS_ORDINAL(439, OpenRegister);
BWPS_ORDINAL(440, CloseRegister);
BWPS_ORDINAL(441, PurgeRegister);
BWPS_ORDINAL(442, InitRegisterScreen);
BWPS_ORDINAL(443, NextRegisterSessionNumber);
BWPS_ORDINAL(444, RegisterNumberFromKey);
