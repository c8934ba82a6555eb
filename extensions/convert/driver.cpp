// The conversion of a company folder of an older release: the screen that
// offers it, the checks before it, the stage of the folder's data-version
// code and what follows a good stage (the receivables open-invoice routine,
// the import templates, register detail files and older serial numbers,
// the version stamp, the file utility pass, the promotional prices of a
// linked accounting company).
//
// A run is all or nothing: the files it creates and swaps are written in
// the folder's conversion journal before they change, the version stamp is
// its last write, and any failure before the stamp puts the folder back as
// it was (bwps/conversion.h). A run that dies is finished or undone by the
// next open of the folder.
#include "extensions/convert/convert.h"
#include "extensions/convert/convert_testing.h"
#include "extensions/convert/converters.h"
#include "extensions/convert/notice.h"
#include "extensions/convert/older_files.h"
#include "extensions/convert/stages.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/catalogue.h"
#include "bwps/conversion.h"
#include "bwps/files.h"
#include "bwps/messages.h"
#include "bwps/open_items.h"
#include "bwps/records/general.h"
#include "bwps/reports.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "bwps/table.h"
#include "bwps/versions.h"
#include "extensions/company/screens.h"
#include "extensions/company/services.h"
#include "extensions/company/session_steps.h"
#include "extensions/utilities/utilities.h"
#include "fx.h"
#include "recman.h"

using bwps::FileNo;
using bwps::No;
using bwps::Status;
using bwps::Table;
namespace journal = bwps::conversion;
namespace convert = bwps1::convert;

namespace {

// Status 27 means refused or cancelled, and 1 means the weight-units copy failed, as in convert.h.
constexpr int kStatusCancelled = 27;
constexpr int kStatusUnitsNotCopied = 1;
// This is the byte offset, in the system-interface record, of the 2-byte link flag read below.
constexpr size_t kLinkFlag = 51;

// The data-version code of the folder being converted, for the length of a
// call.
int g_code = 0;

// Trailing slashes are trimmed before joining: "data//" and "ITEMS.DB" give "data/ITEMS.DB".
std::string Join(const std::string& folder, const std::string& name)
{
    std::string p = folder;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p + "/" + name;
}

std::string NameOf(FileNo file)
{
    // The zero-filled buffer makes an id that CopyDataFileName leaves unnamed yield an empty
    // string, which CreateAbsentDataFiles skips.
    char name[FOLDER_BUFFER_SIZE] = {};
    CopyDataFileName(No(file), name);
    return name;
}

std::string FolderText(const char* folder)
{
    char text[FOLDER_BUFFER_SIZE] = {};
    // A null folder becomes empty text. After FxTrimText, trailing slashes are dropped, but a lone
    // "/" is kept.
    std::snprintf(text, sizeof text, "%s", folder ? folder : "");
    FxTrimText(7, text);
    std::string s = text;
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// The store's general file must be readable; a linked accounting company
// must be of the current release.
bool CheckLinkedAccountingRelease(const std::string& folder)
{
    const std::string path = Join(folder, NameOf(FileNo::General));
    if (!FileExistsAt(path.c_str())) {
        ShowMessage(bwps::msg::kNoAccounting, 1);
        return false;
    }
    Table general;
    Status s = general.OpenPath(FileNo::General, path.c_str());
    if (!s.Ok()) {
        s.Report();
        return false;
    }
    uint8_t record[GENERAL_SYSINTERFACE_SIZE] = {};
    bwps::KeyBuffer key;
    std::memcpy(key.bytes, GENERAL_KEY_SYSINTERFACE, GENERAL_KEY_SIZE);
    s = general.Get(B_GET_EQUAL, key.bytes, record, sizeof record);
    if (!s.Ok()) {
        s.Report();
        return false;
    }
    int16_t linked = 0;
    // The flag is read as int16 from offset 51. A value of 0 means no link, so the accounting
    // release is not checked.
    std::memcpy(&linked, record + kLinkFlag, 2);
    if (linked == 0)
        return true;
    int file = 0;
    const int code = FindAccountingFiles(GetAccountingCompanyPath(), &file);
    if (code == DATASET_CURRENT)
        return true;
    // Codes 10 to 15 other than 14 get the older-accounting message. Code 14 and any other code
    // get the no-accounting one.
    ShowMessage(code >= 10 && code <= 15 && code != 14 ? bwps::msg::kOlderAccounting
                                                       : bwps::msg::kNoAccounting,
                1);
    return false;
}

// Creates the catalogue's files that the folder lacks, each named in the
// journal before it is made. The weight units of a code before 15 come
// from the base folder when the folder has none.
int CreateAbsentDataFiles(const std::string& folder, int code, journal::Journal& record)
{
    const std::string units = NameOf(FileNo::Units);
    if (code < 15 && !FileExistsAt(Join(folder, units).c_str())) {
        // The file is named in the journal before the copy, so an undo can remove a partial copy.
        // A journal that cannot be written counts as disk full.
        record.created.push_back(units);
        if (!journal::WriteJournal(folder, record))
            return B_DISK_FULL;
        char from[FOLDER_BUFFER_SIZE] = {};
        JoinCompanyFilePath(from, GetBasePath(), units.c_str());
        if (FxFileCopy(Join(folder, units).c_str(), from) != 0) {
            ShowMessage(bwps::msg::kUnitsNotCopied, 1);
            return kStatusUnitsNotCopied;
        }
    }
    int ids = 0;
    // ids counts catalogue ids from 1 until GetDataFileKind first returns a negative value.
    while (GetDataFileKind(ids + 1) >= 0)
        ++ids;
    FxStatus* window =
        GetStatusWindowQuiet() ? nullptr : FxProgressOpen("RSMsgConversionStatus", ids);
    Table keys;
    Status s = keys.Open(FileNo::KeyDefinitions);
    // A failed key-definitions open is reported, and its status stops the loop before any file is
    // made.
    int status = s.status;
    if (!s.Ok())
        s.Report();
    for (int id = 1; status == 0 && id <= ids; ++id) {
        if (window)
            FxProgressStep(window, id);
        const int kind = GetDataFileKind(id);
        // Files kept in the base, accounting or dictionary folders are not created in the company
        // folder.
        if (kind == FOLDER_BASE || kind == FOLDER_ACCOUNTING || kind == FOLDER_DICTIONARY)
            continue;
        const std::string name = NameOf(static_cast<FileNo>(id));
        if (name.empty() || FileExistsAt(Join(folder, name).c_str()))
            continue;
        record.created.push_back(name);
        if (!journal::WriteJournal(folder, record)) {
            status = B_DISK_FULL;
            break;
        }
        uint8_t spec[FILE_SPEC_SIZE] = {};
        // A failing create is reported and its status ends the loop. That status is what the
        // function returns.
        status = CreateDataFile(id, keys.Handle(), folder.c_str(), nullptr, spec);
        if (status != 0)
            ReportRecordManagerError(status, 1, B_INSERT, id, 0);
    }
    if (window)
        FxProgressClose(window);
    return status;
}

// Copies every record of one file of the data folder into the accounting
// company's file of the same id.
void CopyToAccounting(const std::string& folder, const std::string& accounting, FileNo file)
{
    Table source, target;
    // If either open fails, it is reported and nothing is copied. The target uses the accounting
    // company's file name for that id.
    Status s = source.OpenPath(file, Join(folder, NameOf(file)).c_str());
    if (s.Ok())
        s = target.OpenPath(file, Join(accounting, AccountingFileNameOfId(No(file))).c_str());
    if (!s.Ok()) {
        s.Report();
        return;
    }
    const int length = GetDataFileRecordLength(No(file));
    std::vector<uint8_t> record(static_cast<size_t>(length));
    bwps::KeyBuffer key;
    // Each record is read in key order from first to last and inserted. The first failing insert
    // is reported and ends the copy. No status reaches the caller.
    for (s = source.Get(B_GET_FIRST, key.bytes, record.data(), length); s.Ok();
         s = source.Get(B_GET_NEXT, key.bytes, record.data(), length)) {
        bwps::KeyBuffer newKey;
        const Status inserted = target.Write(B_INSERT, record.data(), length, &newKey);
        if (!inserted.Ok()) {
            inserted.Report();
            return;
        }
    }
    // Reaching end of file is the normal finish. Any other stop is reported.
    if (!s.Is(B_END_OF_FILE))
        s.Report();
}

// The promotional prices into the linked accounting company.
void FinishConversion(const std::string& folder)
{
    char accounting[FOLDER_BUFFER_SIZE] = {};
    int valid = 0;
    // The copy runs only when the link read returns 1 and marks the path valid.
    if (ReadAccountingLinkPath(folder.c_str(), accounting, &valid) != 1 || valid != 1)
        return;
    CopyToAccounting(folder, accounting, FileNo::PromotionHeader);
    CopyToAccounting(folder, accounting, FileNo::PromotionProducts);
}

// The record-manager client set to the company folder while it lives.
class ClientFolder {
public:
    explicit ClientFolder(const std::string& folder)
    {
        // The current client block is saved, then sent back with only DataPath replaced and One
        // set.
        bwps::ReadClientBlock(&saved_);
        SessionPathBlock block = saved_;
        std::memset(block.DataPath, 0, sizeof block.DataPath);
        std::snprintf(block.DataPath, sizeof block.DataPath, "%s", folder.c_str());
        block.One = 1;
        bwps::SetClientBlock(&block);
    }
    ~ClientFolder()
    {
        // The saved block is restored unless it equals a value-initialised SessionPathBlock.
        static const SessionPathBlock kNone{};
        if (std::memcmp(&saved_, &kNone, sizeof saved_) != 0)
            bwps::SetClientBlock(&saved_);
    }
    ClientFolder(const ClientFolder&) = delete;
    ClientFolder& operator=(const ClientFolder&) = delete;

private:
    SessionPathBlock saved_{};
};

// The run under the folder's lock; the conversion status. *touched tells
// whether it got past the checks that change nothing.
int RunConversion(const std::string& folder, int code, bool deleteOld, bool* touched)
{
    *touched = false;
    // Refusal lines from an earlier run are cleared, so BWPS1ConversionRefusal reports only this
    // run.
    convert::ForgetRefusal();
    journal::Lock lock(folder);
    // If another run holds the folder's lock, this run ends as cancelled with nothing changed.
    if (!lock.Held()) {
        ShowMessage(bwps::msg::kConversionBusy, 1);
        return kStatusCancelled;
    }
    std::vector<std::string> otherLayout, undecided, cut;
    Status s = convert::CheckStageFiles(folder, code, &otherLayout);
    // Register detail files are checked when the stage check passed or already found files of
    // another layout, so one refusal can list everything. A register error is reported only when
    // no such file was found.
    if (s.Ok() || !otherLayout.empty()) {
        const Status registers =
            convert::DetailFilesOfAnotherLayout(folder, code, &otherLayout, &undecided, &cut);
        if (!registers.Ok() && otherLayout.empty()) {
            registers.Report();
            return registers.status;
        }
    }
    // Any name in any list brings up the refusal screen and cancels the run. The folder is still
    // unchanged at this point.
    if (!otherLayout.empty() || !undecided.empty() || !cut.empty()) {
        convert::ShowLayoutRefusal(otherLayout, undecided, cut);
        return kStatusCancelled;
    }
    if (!s.Ok())
        return s.status;

    *touched = true;
    journal::Journal record;
    record.code = code;
    record.deleteOld = deleteOld;
    // The journal, with the code and the delete choice, is written before any change. If it cannot
    // be written, the run ends as disk full with nothing to undo.
    if (!journal::WriteJournal(folder, record)) {
        ShowMessage(bwps::msg::kThereIsNotEnoughFreeSpace, 1);
        return B_DISK_FULL;
    }
    // Every failure from here on goes through undo, which puts the folder back as recorded in the
    // journal.
    auto undo = [&](int status) {
        journal::UndoConversion(folder, record);
        return status;
    };

    if (const int status = CreateAbsentDataFiles(folder, code, record); status != 0)
        return undo(status);
    if (!bwps1::StartUdfManager(folder.c_str())) {
        ShowMessage(bwps::msg::kUdfStart, 1);
        return undo(kStatusCancelled);
    }

    // The bar runs to twice the stage's file count, e.g. 14 for the 7 files of code 15.
    FxStatus* window = GetStatusWindowQuiet()
                           ? nullptr
                           : FxProgressOpen("RSMsgConversionStatus",
                                            2 * static_cast<int>(convert::StageFiles(code).size()));
    if (window)
        FxProgressSetLine(window, 0, "");
    convert::StageProgress progress(window);
    s = convert::BuildStage(folder, code, record, progress);
    if (s.Ok())
        s = convert::SwapStage(folder, code, record, progress);
    if (window)
        FxProgressClose(window);
    // Esc during the build or swap undoes the run first, then shows the stopped message.
    if (s.Is(FX_KEY_ESC)) {
        undo(kStatusCancelled);
        ShowMessage(bwps::msg::kConversionStopped, 1);
        return kStatusCancelled;
    }
    if (!s.Ok())
        return undo(s.status);

    // Only codes 10 to 13 run the open-invoice routine, and it is given the folder with a trailing
    // separator.
    if (code <= 13) {
        const std::string withSeparator = folder + "/";
        if (const int status = ProcessArOpenInvoice(withSeparator.c_str()); status != 0)
            return undo(status);
    }
    if (const int status = convert::CarryOlderFiles(folder, code, deleteOld, record); status != 0)
        return undo(status);
    int stamped = 0;
    // The stamp is the run's last write. A failed stamp that gives no status is undone as an I/O
    // error.
    if (!WriteDataVersionStamp(0, folder.c_str(), &stamped))
        return undo(stamped != 0 ? stamped : B_IO_ERROR);
    // The journal is committed only after the stamp is written.
    journal::CommitConversion(folder, record);
    return 0;
}

}  // namespace

BWPS1_API char* VersionCodeText(char* text, int code)
{
    static const char* const kNames[] = {"5.0",  "6.0",  "7.0",  "8.0", "9.0",
                                         "10.0", "11.0", "12.0", "13.0"};
    // Codes 7 to 15 index the table, e.g. 12 gives "10.0" through "%4s" and 10 gives "8.0" through
    // "%3s". Other codes give "N/A". text needs 8 bytes.
    const char* name = code >= 7 && code <= 15 ? kNames[code - 7] : "N/A";
    std::snprintf(text, 8, std::strlen(name) == 3 ? "%3s" : "%4s", name);
    return text;
}

BWPS1_API int ConvertCompanyDataStages(const char* folderText, int deleteOld,
                                       uint64_t neededDeleted, uint64_t neededKept,
                                       uint64_t freeSpace, int* statusOut)
{
    int status = 0;
    const std::string folder = FolderText(folderText);
    // The space needed follows the delete choice. Too little free space cancels the run before any
    // folder is touched.
    const uint64_t needed = deleteOld ? neededDeleted : neededKept;
    if (freeSpace < needed) {
        *statusOut = kStatusCancelled;
        return 1;
    }
    const std::string program = GetProgramPath();
    const std::string base = GetBasePath();
    // The data folder is pointed at the company folder before the version is detected.
    // ShowFileConvert restores the remembered folder afterwards.
    SetFolders(program.c_str(), folder.c_str(), base.c_str());

    g_code = DetectDataSetVersion(folder.c_str());
    // Only codes 10 to 15 are converted. Any other code is refused as not convertible.
    if (g_code < 10 || g_code > 15) {
        ShowMessage(bwps::msg::kNotConvertible, 1);
        *statusOut = kStatusCancelled;
        return 1;
    }
    if (!CheckLinkedAccountingRelease(folder)) {
        *statusOut = kStatusCancelled;
        return 1;
    }
    {
        // The client block names the company folder for the run and the passes after it. It is
        // restored when this block ends, before the status is stored.
        ClientFolder client(folder);
        bool touched = false;
        status = RunConversion(folder, g_code, deleteOld != 0, &touched);
        // The utility pass rebuilds files at the current record lengths and
        // the accounting company takes current records: both only over
        // converted data, never over a folder put back to its old release.
        if (status == 0) {
            RunFileUtilityBatch();
            FinishConversion(folder);
        }
    }
    *statusOut = status;
    // The function always returns 1. The conversion status goes through *statusOut.
    return 1;
}

namespace {

// These ids must match the ids given to the fields in RunScreen's kFields.
enum {
    kFieldKeep = 1,
    kFieldNeeded = 2,
    kFieldFree = 3,
    kFieldRelease = 4
};

struct ConvertScreen {
    FxContext fx;
    FxForm form;
    FxWindow window;
    std::string folder;
    uint64_t neededKept = 0;
    uint64_t neededDeleted = 0;
    uint64_t freeSpace = 0;
    // The status stays cancelled unless OnConvert runs.
    int status = kStatusCancelled;
    bool ran = false;
};

std::string NumberText(uint64_t value)
{
    char text[40] = {};
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
    FxBlankZero(text, 0);
    FxGroupThousands(text, 15);
    return text;
}

void ShowNeeded(ConvertScreen& c)
{
    // Choice 1 is "Delete old files", so that choice shows neededDeleted.
    const bool deleteOld = FxChoiceGet(&c.form, kFieldKeep) == 1;
    FxFieldSet(&c.form, kFieldNeeded,
               NumberText(deleteOld ? c.neededDeleted : c.neededKept).c_str());
}

int OnChoiceLeft(void* context)
{
    // Leaving the choice field refreshes the needed figure to match the choice.
    ShowNeeded(*static_cast<ConvertScreen*>(context));
    return FX_GO_ON;
}

int OnConvert(void* context)
{
    auto& c = *static_cast<ConvertScreen*>(context);
    // The conversion runs inside the F10 handler. FX_LEAVE then ends FxAppRun, and ran keeps the
    // status from being reset.
    const int deleteOld = FxChoiceGet(&c.form, kFieldKeep) == 1 ? 1 : 0;
    ConvertCompanyDataStages(c.folder.c_str(), deleteOld, c.neededDeleted, c.neededKept,
                             c.freeSpace, &c.status);
    c.ran = true;
    return FX_LEAVE;
}

int RunScreen(ConvertScreen& c)
{
    static constexpr std::array<ScreenField, 5> kFields{{
        bwps::Field(kFieldKeep, 4, 30, "%-16sm")
            .Choices("\001Delete old files,Keep old files")
            .Exit(OnChoiceLeft),
        bwps::Field(kFieldNeeded, 6, 30, "%15s").DisplayOnly(),
        bwps::Field(kFieldFree, 7, 30, "%15s").DisplayOnly(),
        bwps::Field(kFieldRelease, 8, 30, "%4s").DisplayOnly(),
        {},
    }};
    // A mutable copy of the field table is handed to the form loader.
    std::array<ScreenField, kFields.size()> fields = kFields;
    FxAppBegin(&c.fx);
    // If the form or the window cannot be made, the function returns 0 and no screen is shown.
    if (FxFormLoad(&c.form, fields.data(), 0) == 0) {
        FxAppEnd(&c.fx);
        return 0;
    }
    // The window is 16 rows by 77 columns, placed at row 5, column 3.
    if (FxWindowCreate(&c.window, 5, 3, 5 + 16 - 1, 3 + 77 - 1, 1, 1, ' ',
                       " Convert Company Data ") != 0) {
        FxAppEnd(&c.fx);
        return 0;
    }
    uint8_t colours[COLOR_SET_SIZE] = {};
    SetColorSet(colours, 5);
    FxWindowSetName(&c.window, "RSFileConvert");
    SetupStandardScreen(&c.form, 0, 0);
    FxSetKeyHandler(&c.form, FX_KEY_F10, OnConvert);
    FxSetKeyCaption(&c.form, FX_KEY_F10, "Convert");
    FxWindowAttachForm(&c.window, &c.form, 0);
    FxWindowText(&c.window, 1, 2, 0,
                 "This company's data is of an earlier release. F10 converts it;", 0);
    FxWindowText(&c.window, 2, 2, 0, "Esc leaves it as it is.", 0);
    FxWindowText(&c.window, 4, 2, 0, "Old data files", 0);
    FxWindowText(&c.window, 6, 2, 0, "Disk space needed (bytes)", 0);
    FxWindowText(&c.window, 7, 2, 0, "Disk space free (bytes)", 0);
    FxWindowText(&c.window, 8, 2, 0, "Release of the data", 0);
    // The screen opens on choice 1, so the first figure shown is neededDeleted.
    FxChoiceSet(&c.form, kFieldKeep, 1);
    ShowNeeded(c);
    FxFieldSet(&c.form, kFieldFree, NumberText(c.freeSpace).c_str());
    char release[8] = {};
    FxFieldSet(&c.form, kFieldRelease, VersionCodeText(release, g_code));
    FxAppRun(&c.fx, 0);
    // Leaving without F10 leaves the result cancelled.
    if (!c.ran)
        c.status = kStatusCancelled;
    FxWindowClose(&c.window, 1);
    FxAppEnd(&c.fx);
    return 1;
}

}  // namespace

namespace bwps1 {

int ShowFileConvert(const char* folderText, int showScreen, int deleteOld)
{
    const std::string folder = FolderText(folderText);
    ConvertScreen c{};
    c.folder = folder;
    uint64_t total = 0;
    // This measures the free space on the folder's disk. The total size is not used.
    FxDiskSpace(folder.c_str(), &total, &c.freeSpace);
    // These are the sizes of the BPOS*.* files, falling back to POS*.* when both figures are zero.
    FxFolderPatternSizes(folder.c_str(), "BPOS*.*", &c.neededKept, &c.neededDeleted);
    if (c.neededKept == 0 && c.neededDeleted == 0)
        FxFolderPatternSizes(folder.c_str(), "POS*.*", &c.neededKept, &c.neededDeleted);
    g_code = DetectDataSetVersion(folder.c_str());
    // These folders are saved here and restored after the run, because ConvertCompanyDataStages
    // resets them.
    const std::string remembered = GetFilesPath();
    const std::string program = GetProgramPath();
    const std::string base = GetBasePath();

    // Without the screen, the stages run at once with the caller's delete choice.
    if (!showScreen) {
        int status = kStatusCancelled;
        ConvertCompanyDataStages(folder.c_str(), deleteOld, c.neededDeleted, c.neededKept,
                                 c.freeSpace, &status);
        SetFolders(program.c_str(), remembered.c_str(), base.c_str());
        return status;
    }
    if (!RunScreen(c))
        return 0;
    SetFolders(program.c_str(), remembered.c_str(), base.c_str());
    // Any result other than success or cancel removes the POS5*.* files from the folder.
    if (c.status != 0 && c.status != kStatusCancelled)
        FxFolderCleanup(folder.c_str(), "POS5*.*");
    // Any result but cancelled rereads the station's default form.
    if (c.status != kStatusCancelled)
        ReadStationDefaultForm();
    return c.status;
}

}  // namespace bwps1

BWPS1_API int ConvertCompanyData(const char* folder)
{
    // The screen is shown, so the 0 passed as deleteOld is not used; the on-screen choice decides.
    return bwps1::ShowFileConvert(folder, 1, 0);
}

BWPS1_API void ResetConversionState(void)
{
    // Clears the detected code and any refusal line kept from a run.
    g_code = 0;
    convert::ForgetRefusal();
}

BWPS1_API int BWPS1ConversionRefusal(char* text, int size)
{
    const std::string& line = convert::RefusalLine();
    // The line is truncated to size. The return is 1 whenever a refusal line exists, even when
    // text is null.
    if (text != nullptr && size > 0)
        std::snprintf(text, static_cast<size_t>(size), "%s", line.c_str());
    return line.empty() ? 0 : 1;
}

BWPS1_API int ConvertCompanyFolder(const char* folder, int showScreen, int deleteOld)
{
    return bwps1::ShowFileConvert(folder, showScreen, deleteOld);
}

BWPS1_API int ConversionStageFiles(int code, int* files, int capacity)
{
    const auto list = convert::StageFiles(code);
    // At most capacity ids are written, but the full count is returned. E.g. code 13's 16 files
    // with a capacity of 10 write 10 ids and return 16.
    for (size_t i = 0; i < list.size() && static_cast<int>(i) < capacity; ++i)
        files[i] = No(list[i]);
    return static_cast<int>(list.size());
}

BWPS1_API int ConversionRecordLengths(int code, int file, int* oldLength, int* newLength)
{
    // Example: code 12 with Customers gives 718 and 795. Without a matching row, 0 is returned and
    // the lengths are left untouched.
    const convert::FileConverter* c = convert::FindConverter(code, static_cast<FileNo>(file));
    if (c == nullptr)
        return 0;
    *oldLength = c->oldLength;
    *newLength = c->newLength;
    return 1;
}
