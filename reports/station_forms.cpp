// Document forms of the station file: the station file BPOSSTN.DB is
// opened through ConvertDocumentForms, which creates it with the built-in
// "DEFAULT" station when it is missing and brings the records of older
// releases to the current 1573-byte layout first.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records.h"
#include "bwps/records/stations.h"
#include "bwps/reports.h"
#include "bwps/screen_utils.h"
#include "bwps/session.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"
#include "reports/station_layouts.h"
#include "session/data/key_file.h"

using bwps::FileNo;
using bwps::KeyBuffer;
using bwps::No;
using bwps::Status;
using bwps::Table;

namespace bwps::stations {
namespace {

// Each upgrade step renames the old station file to this name inside the base folder. The copy is
// read from there and then deleted. If the step fails, it is renamed back.
constexpr const char* kTempName = "stntemp.db";
// The order matches the five slots of every form set: slots 0 to 4 are read back as receipt,
// quote, layaway, layaway payment and AR payment by BuildStationFormTable and
// StoreStationFormTable.
constexpr const char* kFormNames[5] = {"RECEIPT", "QUOTE", "LAYAWAY", "LAYPMT", "ARPMT"};

// Set by step 1 once it has rewritten the file into the 1017-byte layout
// (whose record length then reads 1573), cleared by step 2.
bool g_rewritten = false;

// A null path from the lookup becomes an empty string, which Exists always reports as absent.
std::string StationPath()
{
    const char* path = GetDataFilePath(No(FileNo::Stations));
    return path != nullptr ? std::string(path) : std::string();
}

// The temporary file sits in the base folder, not beside the station file. The name is appended
// straight onto the normalised folder text.
std::string TempPath()
{
    char folder[FOLDER_BUFFER_SIZE];
    bwps::text::Put(folder, sizeof folder, GetBasePath());
    NormaliseFolder(folder);
    return std::string(folder) + kTempName;
}

// Scanning stops at size bytes or the first NUL, whichever comes first. So an empty string counts
// as blank, and "  \0X" is blank because the X is never reached.
bool IsBlank(const char* text, std::size_t size)
{
    for (std::size_t i = 0; i < size && text[i] != '\0'; ++i)
        if (text[i] != ' ')
            return false;
    return true;
}

// An empty path is never reported as present. Otherwise a zero result from FxFileAccess with mode
// 0 counts as present.
bool Exists(const std::string& path)
{
    return !path.empty() && FxFileAccess(path.c_str(), 0) == 0;
}

// Puts the old station file back under its name after a failed step.
void RestoreStationFile(const std::string& station, const std::string& temp, bool removeNew)
{
    // The freshly created station file is deleted first, so that the set-aside file can take the
    // station name again.
    if (removeNew)
        FxFileDelete(station.c_str());
    FxFileRename(temp.c_str(), station.c_str());
}

// The window is the FxStatus pointer carried as an integer. A value of 0 means no status window
// was opened, and then nothing is updated.
void UpdateStatus(intptr_t window)
{
    if (window != 0)
        FxStatusUpdate(reinterpret_cast<FxStatus*>(window), 0);
}

// Every byte is zeroed first, so only these four switch characters are non-zero in a default
// block.
void DefaultPrintSettings(StationPrintSettings* block)
{
    std::memset(block, 0, sizeof *block);
    block->numberStyle = 'D';
    block->printMode = 'N';
    block->secondSwitch = 'Y';
    block->firstSwitch = 'Y';
}

// ConvertDocumentForms runs the steps in this order. Each one moves the file on from one older
// record layout.
enum class Step {
    FromOldest = 1,
    From1017 = 2,
    From1291 = 3
};

// Trace for a 1291-byte file: steps 1 and 2 skip it and step 3 converts it. Any length not listed
// here (the oldest layouts) is converted by step 1. After step 1 sets g_rewritten, step 2 converts
// whatever the length reads. Step 2 then clears the flag, so step 3 sees 1573 and skips.
bool StepLeavesAlone(Step step, int recordLength)
{
    if (g_rewritten)
        return false;
    switch (step) {
        case Step::FromOldest:
            return recordLength == 1573 || recordLength == 1291 || recordLength == 1017;
        case Step::From1017:
            return recordLength == 1573 || recordLength == 1291;
        case Step::From1291:
            return recordLength == 1573;
    }
    // Reached only for a value outside the enum, which is treated as having nothing to convert.
    return true;
}

// Builds the new record of one old record for the step.
void BuildForStep(Step step, const std::vector<uint8_t>& old, std::size_t oldLength, uint8_t* out,
                  intptr_t window)
{
    // Zeroing first means any byte the chosen builder does not write stays 0 in the inserted
    // record.
    std::memset(out, 0, sizeof(StationRecord));
    switch (step) {
        case Step::FromOldest:
            // The oldest layouts have no struct here, so the raw bytes and their real length are
            // passed. The program folder fills both folder fields.
            BuildRecordFromOldest(old.data(), oldLength, GetProgramPath(), out);
            break;
        case Step::From1017: {
            StationRecord1017 rec;
            // The copy reads from the zero-filled buffer, so bytes beyond what Get returned arrive
            // as 0.
            std::memcpy(&rec, old.data(), sizeof rec);
            BuildRecordFrom1017(rec, reinterpret_cast<StationRecord*>(out));
            for (int i = 0; i < 3; ++i)
                UpdateStatus(window);
            break;
        }
        case Step::From1291: {
            StationRecord1291 rec;
            std::memcpy(&rec, old.data(), sizeof rec);
            BuildRecordFrom1291(rec, reinterpret_cast<StationRecord*>(out));
            break;
        }
    }
}

// The record length is read from the stat buffer to decide whether this step applies. If it does,
// the file is set aside, an empty file is created, and every old record is converted and inserted.
// The set-aside file is deleted on success and restored on any failure. Returns 0 when skipped or
// done, -1 when the first rename fails, otherwise the failing status.
int RunUpgradeStep(Step step, intptr_t window)
{
    const std::string station = StationPath();
    int status = 0;
    std::vector<uint8_t> stat(RECMAN_STAT_BUFFER, 0);
    {
        // The enclosing braces end this table's lifetime before the file is renamed below.
        Table stations;
        const Status s = stations.OpenPath(FileNo::Stations, station.c_str());
        if (!s.Ok())
            return s.status;
        status = stations.Stat(stat.data()).status;
    }
    if (status != 0)
        return status;
    uint16_t recordLength = 0;
    // The record length is the first two bytes of the stat buffer, read in native byte order.
    std::memcpy(&recordLength, stat.data(), sizeof recordLength);
    if (StepLeavesAlone(step, recordLength))
        return 0;

    // Set the old file aside.
    const std::string temp = TempPath();
    // A temp file left over from an earlier run is removed so that the rename has a free target.
    FxFileDelete(temp.c_str());
    // If the rename fails, the station file is still in place untouched.
    if (FxFileRename(station.c_str(), temp.c_str()) != 0)
        return -1;

    // A new, empty station file.
    status = bwps::catalogue::CreateFromKeyFile(No(FileNo::Stations), nullptr);
    // Creation may or may not have left a file behind, so Exists decides whether a delete is
    // needed before restoring.
    if (status != 0) {
        RestoreStationFile(station, temp, Exists(station));
        return status;
    }

    Table older;
    Table newer;
    // The old file is opened under the station file number but at the temp path.
    Status opened = older.OpenPath(FileNo::Stations, temp.c_str());
    if (opened.Ok())
        opened = newer.OpenPath(FileNo::Stations, station.c_str());
    // If either open fails, the new file is deleted and the old one is put back, so the caller
    // sees the file exactly as before.
    if (!opened.Ok()) {
        opened.Report();
        older.Close();
        RestoreStationFile(station, temp, true);
        return opened.status;
    }

    // Copy every record; a length of 0 reads and writes each file's own
    // record length.
    const std::size_t bufferSize = std::max<std::size_t>(recordLength, sizeof(StationRecord)) + 16;
    // The buffer is the larger of the old record length and the current record, plus 16 spare
    // bytes.
    std::vector<uint8_t> old(bufferSize, 0);
    std::vector<uint8_t> fresh(sizeof(StationRecord), 0);
    KeyBuffer key;
    // A length of 0 with B_GET_FIRST starts the walk at the first old record in key order.
    Status copied = older.Get(B_GET_FIRST, key.bytes, old.data(), 0);
    while (copied.Ok()) {
        UpdateStatus(window);
        BuildForStep(step, old, recordLength, fresh.data(), window);
        KeyBuffer newKey;
        // Any failed insert leaves the loop. Its status is not end-of-file, so the old file is
        // restored.
        copied = newer.Write(B_INSERT, fresh.data(), 0, &newKey);
        if (!copied.Ok())
            break;
        // Clearing the buffer stops a shorter record from keeping bytes of the one read before it.
        std::fill(old.begin(), old.end(), 0);
        copied = older.Get(B_GET_NEXT, key.bytes, old.data(), 0);
    }
    status = copied.status;
    older.Close();
    newer.Close();

    // B_END_OF_FILE from B_GET_NEXT is the normal end of the copy, not an error.
    if (status == 0 || status == B_END_OF_FILE) {
        FxFileDelete(temp.c_str());
        // Only step 1 sets the flag, and only step 2 clears it. Step 3 leaves it as it was.
        if (step == Step::FromOldest)
            g_rewritten = true;
        else if (step == Step::From1017)
            g_rewritten = false;
        return 0;
    }
    RestoreStationFile(station, temp, true);
    return status;
}

}  // namespace

// Every form set receives the same five names, in the order given by kFormNames.
void PutDefaultForms(StationRecord* record)
{
    bwps::text::Put(record->cardForm, 16, "CCARD");
    bwps::text::Put(record->productForm, 16, "INVPROD");
    bwps::text::Put(record->labelForm, 16, "CVLABEL");
    for (auto& set : record->formSets)
        for (int i = 0; i < 5; ++i)
            bwps::text::Put(set[i], 16, kFormNames[i]);
}

// A station starts with the library's colour sets.
void FillStationColourTable(uint8_t* table50)
{
    BuildColorSetTable(table50, 0);
}

// The key is always 14 characters plus a NUL. Text is cut to 14 characters and padded with spaces,
// so "DEFAULT" becomes DEFAULT followed by 7 spaces. A null text gives 14 spaces.
void MakeStationKey(char* key15, const char* text)
{
    std::memset(key15, ' ', 14);
    key15[14] = '\0';
    if (text == nullptr)
        return;
    const std::size_t n = std::min<std::size_t>(std::strlen(text), 14);
    std::memcpy(key15, text, n);
}

// For example, 'C' gives "C:\". A NUL or a space keeps "A:\".
void DrivePathFromLetter(char* path144, char letter)
{
    bwps::text::Put(path144, 144, "A:\\");
    if (letter != '\0' && letter != ' ')
        path144[0] = letter;
}

// The first min(oldLength, kOldestKeptBytes) bytes are kept. The result is laid out as
// StationRecord1017, which step 2 then reads back from the new file.
void BuildRecordFromOldest(const uint8_t* old, std::size_t oldLength, const char* programFolder,
                           uint8_t* out)
{
    std::memset(out, 0, sizeof(StationRecord));
    std::memcpy(out, old, std::min(oldLength, kOldestKeptBytes));
    auto* rec = reinterpret_cast<StationRecord1017*>(out);
    bwps::text::Put(rec->arPaymentForm, 16, "ARPMT");
    rec->drive1 = 'A';
    rec->drive2 = 'A';
    rec->word725 = 0;
    rec->word727 = 0;
    bwps::text::Put(rec->folder1, 144, programFolder);
    bwps::text::Put(rec->folder2, 144, programFolder);
}

// Fields are moved one by one because their offsets differ between the 1017 layout and the current
// one. The drive letters become full drive paths.
void BuildRecordFrom1017(const StationRecord1017& old, StationRecord* out)
{
    std::memset(out, 0, sizeof *out);
    std::memcpy(out->id, old.id, sizeof out->id);
    std::memcpy(out->flags15, old.flags15, sizeof out->flags15);
    std::memcpy(out->colours, old.colours, sizeof out->colours);
    for (int i = 0; i < 4; ++i) {
        const PrinterEntry117& from = old.printers[i];
        StationPrinterEntry& to = out->printers[i];
        // Only the bytes before normalCodes are copied as one block. The codes are copied
        // separately because they move in the new entry, and word21 has no old counterpart.
        std::memcpy(&to, &from, offsetof(PrinterEntry117, normalCodes));
        to.word21 = 0;
        std::memcpy(to.normalCodes, from.normalCodes, sizeof to.normalCodes);
        std::memcpy(to.condensedCodes, from.condensedCodes, sizeof to.condensedCodes);
    }
    std::memcpy(out->name545, old.name537, sizeof out->name545);
    out->flag848 = old.flag552;
    out->printSettings[0] = old.printSettings[0];
    out->printSettings[1] = old.printSettings[1];
    // The two extra settings blocks of the new layout start as copies of the first old block.
    out->printSettings[2] = old.printSettings[0];
    out->printSettings[3] = old.printSettings[0];
    const char* const forms[5] = {old.receiptForm, old.quoteForm, old.layawayForm,
                                  old.layawayPaymentForm, old.arPaymentForm};
    // The old record has a single set of five forms, so every new form set gets the same five.
    for (auto& set : out->formSets)
        for (int i = 0; i < 5; ++i)
            std::memcpy(set[i], forms[i], 16);
    std::memcpy(out->cardForm, old.cardForm, 16);
    bwps::text::Put(out->productForm, 16, "INVPROD");
    bwps::text::Put(out->labelForm, 16, "CVLABEL");
    std::memcpy(out->folder1, old.folder1, sizeof out->folder1);
    std::memcpy(out->folder2, old.folder2, sizeof out->folder2);
    DrivePathFromLetter(out->drivePath1, old.drive1);
    DrivePathFromLetter(out->drivePath2, old.drive2);
}

void BuildRecordFrom1291(const StationRecord1291& old, StationRecord* out)
{
    std::memset(out, 0, sizeof *out);
    // The leading part of the 1291 layout is copied verbatim onto the start of the new record.
    std::memcpy(out, old.head, sizeof old.head);
    std::memcpy(out->folder1, old.folder1, sizeof out->folder1);
    std::memcpy(out->folder2, old.folder2, sizeof out->folder2);
    DrivePathFromLetter(out->drivePath1, old.drive1);
    DrivePathFromLetter(out->drivePath2, old.drive2);
}

void ResetStationUpgradeState()
{
    // With the flag cleared, the next step 2 run decides from the record length alone.
    g_rewritten = false;
}

}  // namespace bwps::stations

using namespace bwps::stations;

extern "C" {

BWPS_EXPORT void BuildDefaultStationRecord(StationRecord* record, const char* programFolder)
{
    // Only printer 0 is filled. Every other printer entry and every unnamed field stays zero.
    std::memset(record, 0, sizeof *record);
    MakeStationKey(record->id, kDefaultStation);
    FillStationColourTable(record->colours);
    StationPrinterEntry& printer = record->printers[0];
    bwps::text::Put(printer.name, sizeof printer.name, kDefaultPrinter);
    printer.flag15 = 'N';
    printer.port = 1;
    printer.linesPerPage = 0;
    printer.normalCodes[0] = 18;
    printer.condensedCodes[0] = 15;
    PutDefaultForms(record);
    for (auto& block : record->printSettings)
        DefaultPrintSettings(&block);
    bwps::text::Put(record->drivePath1, 144, "A:\\");
    bwps::text::Put(record->drivePath2, 144, "A:\\");
    bwps::text::Put(record->folder1, 144, programFolder);
    bwps::text::Put(record->folder2, 144, programFolder);
}

// Returns 0 at once when the DEFAULT key is found. Otherwise a default record is built and
// inserted, and the insert status is returned.
BWPS_EXPORT int EnsureDefaultStationRecord(void)
{
    const std::string station = StationPath();
    Table stations;
    Status s = stations.OpenPath(FileNo::Stations, station.c_str());
    if (!s.Ok())
        return s.status;
    KeyBuffer key;
    MakeStationKey(reinterpret_cast<char*>(key.bytes), kDefaultStation);
    StationRecord record;
    if (stations.Get(B_GET_EQUAL, key, record).Ok())
        return 0;
    BuildDefaultStationRecord(&record, GetProgramPath());
    // The key is built again, so the insert uses the DEFAULT key whatever the lookup left in the
    // buffer.
    MakeStationKey(reinterpret_cast<char*>(key.bytes), kDefaultStation);
    return stations.Insert(record, &key).status;
}

// True when the station file at its path has a layout no upgrade step
// changes (or cannot be read: the steps then report that themselves).
static bool StationFileIsCurrent()
{
    const std::string station = StationPath();
    Table stations;
    if (!stations.OpenPath(FileNo::Stations, station.c_str()).Ok())
        return false;
    std::vector<uint8_t> stat(RECMAN_STAT_BUFFER, 0);
    const Status read = stations.Stat(stat.data());
    stations.Close();
    if (!read.Ok())
        return false;
    uint16_t recordLength = 0;
    std::memcpy(&recordLength, stat.data(), sizeof recordLength);
    // With g_rewritten clear, the file counts as current only when the length is 1573, the one
    // value step 3 leaves alone.
    for (Step step : {Step::FromOldest, Step::From1017, Step::From1291})
        if (!StepLeavesAlone(step, recordLength))
            return false;
    return true;
}

// The folder argument is ignored. The steps always work on the path given by GetDataFilePath.
BWPS_EXPORT int UpgradeStationFileStep1(const char*, intptr_t statusWindow)
{
    return RunUpgradeStep(Step::FromOldest, statusWindow);
}

BWPS_EXPORT int UpgradeStationFileStep2(const char*, intptr_t statusWindow)
{
    return RunUpgradeStep(Step::From1017, statusWindow);
}

BWPS_EXPORT int UpgradeStationFileStep3(const char*, intptr_t statusWindow)
{
    return RunUpgradeStep(Step::From1291, statusWindow);
}

BWPS_EXPORT int ConvertDocumentForms(const char* folder, uint16_t* handle, uint16_t mode)
{
    const char* name = GetDataFileName(No(FileNo::Stations));
    char station[FOLDER_BUFFER_SIZE];
    JoinCompanyFilePath(station, folder, name);
    char older[FOLDER_BUFFER_SIZE];
    // The older name swaps the first four characters for POS5, so BPOSSTN.DB becomes POS5STN.DB. A
    // name of four characters or fewer gives just POS5.
    std::string olderName = std::string("POS5") + (std::strlen(name) > 4 ? name + 4 : "");
    JoinCompanyFilePath(older, folder, olderName.c_str());

    // The flag is cleared so that state from an earlier run cannot make step 2 convert a file that
    // is already current.
    g_rewritten = false;

    // The older file takes the station name only when no station file exists yet.
    if (Exists(older) && !Exists(station))
        FxFileRename(older, station);

    int status = 0;
    if (!Exists(station)) {
        status = bwps::catalogue::CreateFromKeyFile(No(FileNo::Stations), folder);
        if (status != 0)
            return status;
        status = EnsureDefaultStationRecord();
        if (status != 0)
            return status;
    } else if (!StationFileIsCurrent()) {
        // The status window shows only while a station file is converted.
        FxStatus* statusWindow = FxStatusOpen("RSConvertingForms", 0);
        const auto window = reinterpret_cast<intptr_t>(statusWindow);
        int (*const steps[3])(const char*, intptr_t) = {
            UpgradeStationFileStep1, UpgradeStationFileStep2, UpgradeStationFileStep3};
        // Steps stop at the first non-zero status. The window is still closed before that status
        // is returned.
        for (auto step : steps) {
            status = step(folder, window);
            if (status != 0)
                break;
        }
        if (statusWindow != nullptr)
            FxStatusClose(statusWindow);
        if (status != 0)
            return status;
    }
    // A null handle is rejected only after any creation or conversion has already run.
    if (handle == nullptr)
        return B_INVALID_OPERATION;
    Table stations;
    // The released handle is stored even when the open failed, and the open status is returned.
    const Status opened = stations.OpenPath(FileNo::Stations, station, mode);
    *handle = stations.Release();  // the caller closes it
    return opened.status;
}

BWPS_EXPORT int ReadStationDefaultForm(void)
{
    // This fills the session's own StationPrinters table.
    return GetDefaultProfileName(GetSessionPaths()->StationPrinters);
}

// A blank printer 0 and a blank station id are filled with defaults. The station file is then
// opened, converting it if needed, and that station's printer table replaces the given one when
// its record is found.
BWPS_EXPORT int GetDefaultProfileName(void* printerTable)
{
    auto* printers = static_cast<StationPrinterEntry*>(printerTable);
    if (IsBlank(printers[0].name, sizeof printers[0].name)) {
        bwps::text::Put(printers[0].name, sizeof printers[0].name, kDefaultPrinter);
        printers[0].normalCodes[0] = 18;
        printers[0].condensedCodes[0] = 15;
    }
    SessionBlock* session = GetSessionPaths();
    if (IsBlank(session->StationId, sizeof session->StationId))
        bwps::text::Put(session->StationId, sizeof session->StationId, kDefaultStation);

    uint16_t handle = 0;
    const int status = ConvertDocumentForms(GetBasePath(), &handle, 0);
    if (status != 0)
        return status;
    Table stations;
    // The table takes over the handle from ConvertDocumentForms.
    stations.Adopt(FileNo::Stations, handle);
    KeyBuffer key;
    MakeStationKey(reinterpret_cast<char*>(key.bytes), session->StationId);
    StationRecord record;
    const Status s = stations.Get(B_GET_EQUAL, key, record);
    if (s.Ok())
        std::memcpy(printerTable, record.printers, STATION_PRINTER_TABLE_LEN);
    return s.status;
}

BWPS_EXPORT void BuildStationFormTable(char* scratch, void* formTable, const StationRecord* record,
                                       int set)
{
    // Set 2 maps to form set 1 and set 3 to form set 2. Any other value, including 1, uses form
    // set 0.
    const int index = set == 2 ? 1 : set == 3 ? 2 : 0;
    char names[5][16];
    std::memcpy(names, record->formSets[index], sizeof names);
    // Scratch receives all 80 bytes of the five names in slot order.
    if (scratch != nullptr)
        std::memcpy(scratch, names, sizeof names);
    auto* table = static_cast<StationFormTable*>(formTable);
    auto entry = [table](int kind) { return table->Forms[kind]; };
    std::memcpy(entry(FORM_RECEIPT), names[0], 16);
    std::memcpy(entry(FORM_QUOTE), names[1], 16);
    std::memcpy(entry(FORM_LAYAWAY), names[2], 16);
    // The card, product and label forms come from the record's single fields, whatever the set.
    std::memcpy(entry(FORM_CARD), record->cardForm, 16);
    std::memcpy(entry(FORM_LAYAWAY_PAYMENT), names[3], 16);
    std::memcpy(entry(FORM_AR_PAYMENT), names[4], 16);
    std::memcpy(entry(FORM_PRODUCT), record->productForm, 16);
    std::memcpy(entry(FORM_LABEL), record->labelForm, 16);
}

BWPS_EXPORT void StoreStationFormTable(StationRecord* record, const void* formTable,
                                       int printerKind)
{
    // The same mapping as BuildStationFormTable: 2 maps to 1, 3 to 2, and anything else to 0.
    const int index = printerKind == 2 ? 1 : printerKind == 3 ? 2 : 0;
    const auto* table = static_cast<const StationFormTable*>(formTable);
    auto entry = [table](int kind) { return table->Forms[kind]; };
    char(*set)[16] = record->formSets[index];
    std::memcpy(set[0], entry(FORM_RECEIPT), 16);
    std::memcpy(set[1], entry(FORM_QUOTE), 16);
    std::memcpy(set[2], entry(FORM_LAYAWAY), 16);
    std::memcpy(set[3], entry(FORM_LAYAWAY_PAYMENT), 16);
    std::memcpy(set[4], entry(FORM_AR_PAYMENT), 16);
    // Card, product and label forms are stored only for form set 0. Storing kinds 2 or 3 leaves
    // them unchanged.
    if (index == 0) {
        std::memcpy(record->cardForm, entry(FORM_CARD), 16);
        std::memcpy(record->productForm, entry(FORM_PRODUCT), 16);
        std::memcpy(record->labelForm, entry(FORM_LABEL), 16);
    }
}

}  // extern "C"
BWPS_ORDINAL(4103, GetDefaultProfileName);
