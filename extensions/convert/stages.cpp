/*
 * Builds the new files of a conversion stage beside the old ones and then swaps them in, showing
 * progress and checking for Esc between files. CheckStageFiles runs over the stage's list first:
 * it opens each file, checks that it can be written, and compares the record length from its stat
 * buffer with its converter's old length. BuildStage writes every temporary name into the journal,
 * then creates and fills each temporary file through BuildFile. SwapStage writes the name and
 * backup pairs into the journal before it moves any file. The general file is copied record by
 * record at each record's own length and then converted in place; every other file is rebuilt
 * through the converter of its code.
 */
#include "extensions/convert/stages.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/records/general.h"
#include "extensions/convert/converters.h"
#include "extensions/convert/general_records.h"
#include "fx.h"
#include "recman.h"

namespace bwps1::convert {
namespace {

using bwps::FileNo;
using bwps::No;
using bwps::Status;
using bwps::Table;
namespace journal = bwps::conversion;

constexpr int kCreateOperation = B_INSERT;  // a failed creation is reported as an insert
constexpr int kTemporaryMode = 0x100;
// Both ContextOf and CopyGeneralRecords read general records into buffers of this size.
constexpr int kGeneralRecordBuffer = 8192;
// The record count on the progress line is refreshed every 50 records, and once more at the end
// with " converted" added, even when no record was copied.
constexpr int kCountEvery = 50;
// "0Interface     ": the receivables account of customers.
constexpr size_t kInterfaceAccounts = 17;
// The account ContextOf takes starts one field past kInterfaceAccounts, at 17 + 11 = 28. The
// setting must therefore be at least 17 + 2 × 11 = 39 bytes long.
constexpr size_t kInterfaceAccountWidth = 11;

// Trailing slashes are dropped so that exactly one separator is left: "data//" and "CUST.db" give
// "data/CUST.db".
std::string Join(const std::string& folder, const std::string& name)
{
    std::string p = folder;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p + "/" + name;
}

std::string NameOf(FileNo file)
{
    char name[FOLDER_BUFFER_SIZE] = {};
    CopyDataFileName(No(file), name);
    return name;
}

// The record length is the first two bytes of the stat buffer. On failure it returns -1, with the
// record manager's status left in *status.
int32_t StatLength(const Table& table, int* status)
{
    std::vector<uint8_t> stat(RECMAN_STAT_BUFFER);
    *status = table.Stat(stat.data()).status;
    if (*status != 0)
        return -1;
    uint16_t length = 0;
    std::memcpy(&length, stat.data(), 2);
    return length;
}

// Only codes 10 and 11 get a customer account. For any other code, a general file that will not
// open, or a setting shorter than 39 bytes, the context stays default-built.
ConvertContext ContextOf(const std::string& folder, int code)
{
    ConvertContext context;
    if (code != 10 && code != 11)
        return context;
    // The general file is opened by path in the folder being converted, not through the current
    // data set.
    Table general;
    if (!general.OpenPath(FileNo::General, Join(folder, NameOf(FileNo::General)).c_str()).Ok())
        return context;
    uint8_t record[kGeneralRecordBuffer] = {};
    int length = 0;
    if (ReadSetting(general, GENERAL_KEY_INTERFACE, record, sizeof record, &length).Ok() &&
        length >= static_cast<int>(kInterfaceAccounts + 2 * kInterfaceAccountWidth)) {
        const uint8_t* account = record + kInterfaceAccounts + kInterfaceAccountWidth;
        size_t n = 0;
        // At most 10 bytes (the width less one) are copied, stopping at the first zero byte.
        while (n < kInterfaceAccountWidth - 1 && account[n] != 0)
            ++n;
        std::memcpy(context.customerAccount, account, n);
    }
    return context;
}

// Every record of the general file at `from` into `to` (empty, same keys),
// each at its own length.
Status CopyGeneralRecords(Table& from, Table& to)
{
    // The new general file gets each record at the length actually read, so records of different
    // lengths keep their size. End of file ends the copy with an Ok status.
    std::vector<uint8_t> record(kGeneralRecordBuffer);
    bwps::KeyBuffer key;
    for (int status = from.Get(B_GET_FIRST, key.bytes, record.data(), kGeneralRecordBuffer).status;;
         status = from.Get(B_GET_NEXT, key.bytes, record.data(), kGeneralRecordBuffer).status) {
        if (status == B_END_OF_FILE)
            return {};
        if (status != 0)
            return {status, B_GET_NEXT, FileNo::General};
        bwps::KeyBuffer newKey;
        const int length = from.BytesRead();
        status = to.Write(B_INSERT, record.data(), length, &newKey).status;
        if (status != 0)
            return {status, B_INSERT, FileNo::General};
    }
}

// Every record of the old file rebuilt into the new one.
Status CopyRecords(const FileConverter& converter, Table& from, Table& to,
                   const ConvertContext& context, StageProgress& progress)
{
    // The old buffer is sized to the converter's old length and the new one to its new length;
    // build turns one into the other using the context.
    std::vector<uint8_t> old(converter.oldLength);
    std::vector<uint8_t> record(converter.newLength);
    bwps::KeyBuffer key;
    int32_t count = 0;
    for (int status = from.Get(B_GET_FIRST, key.bytes, old.data(), converter.oldLength).status;;
         status = from.Get(B_GET_NEXT, key.bytes, old.data(), converter.oldLength).status) {
        if (status == B_END_OF_FILE)
            break;
        if (status != 0)
            return {status, B_GET_NEXT, converter.file};
        converter.build(old.data(), record.data(), context);
        bwps::KeyBuffer newKey;
        status = to.Write(B_INSERT, record.data(), converter.newLength, &newKey).status;
        if (status != 0)
            return {status, B_INSERT, converter.file};
        if (++count % kCountEvery == 0)
            progress.Records(count, false);
        // The old buffer is zeroed after each record, so a shorter record read next never shows
        // the previous record's tail to the converter.
        std::memset(old.data(), 0, old.size());
    }
    progress.Records(count, true);
    return {};
}

// The temporary file is created from the key definitions behind keyHandle, then opened under
// TemporaryName's name, while the old file is opened under its own name. A file with no converter
// for the code fails with B_INVALID_OPERATION.
Status BuildFile(const std::string& folder, int code, FileNo file, uint16_t keyHandle,
                 const ConvertContext& context, StageProgress& progress)
{
    const std::string name = NameOf(file);
    const std::string path = Join(folder, name);
    const std::string temporary = Join(folder, TemporaryName(name));
    uint8_t spec[FILE_SPEC_SIZE] = {};
    int status = CreateDataFile(No(file), keyHandle, folder.c_str(), "TMP", spec);
    if (status != 0)
        return {status, kCreateOperation, file};

    Table fresh;
    Table old;
    Status s = fresh.OpenPath(file, temporary.c_str(), kTemporaryMode);
    if (s.Ok())
        s = old.OpenPath(file, path.c_str(), 0);
    if (!s.Ok())
        return s;
    progress.File(name.c_str());
    // The general file is not rebuilt through a converter: its records are copied first and then
    // converted inside the new file.
    if (file == FileNo::General) {
        s = CopyGeneralRecords(old, fresh);
        if (s.Ok())
            s = ConvertGeneralRecords(code, fresh);
        return s;
    }
    const FileConverter* converter = FindConverter(code, file);
    if (converter == nullptr)
        return {B_INVALID_OPERATION, B_INSERT, file};
    return CopyRecords(*converter, old, fresh, context, progress);
}

}  // namespace

// The step count grows by one per file built and per file swapped; the window is given the running
// total.
void StageProgress::Step()
{
    ++steps_;
    if (window_)
        FxProgressStep(window_, steps_);
}

void StageProgress::File(const char* name)
{
    file_ = name;
    if (window_)
        FxProgressSetLine(window_, 0, name);
}

// The line reads, for example, "CUST.db: 50 records" while copying, then "CUST.db: 1 record
// converted" for a file of one record.
void StageProgress::Records(int32_t count, bool last)
{
    if (!window_)
        return;
    char line[100];
    std::snprintf(line, sizeof line, "%s: %d record%s%s", file_.c_str(), static_cast<int>(count),
                  count == 1 ? "" : "s", last ? " converted" : "");
    FxProgressSetLine(window_, 1, line);
}

// At the terminal, every pending key is read and dropped; any Esc among them makes the result
// true.
bool StageProgress::Cancelled()
{
    if (FxUsingTerminal()) {
        for (int key = FxGetKey(0); key != 0; key = FxGetKey(0))
            if (key == FX_KEY_ESC)
                return true;
        return false;
    }
    // Headless, the script's next event is taken only when it is a key: Esc
    // stops the run, any other key is given back to the screens that follow.
    const int key = FxGetKey(0);
    if (key == FX_KEY_ESC)
        return true;
    if (key != 0)
        FxPostKey(key);
    return false;
}

// The last dot decides the extension: "CUST.db" gives "CUST.TMP", "a.b.db" gives "a.b.TMP", and
// "README" gives "README.TMP".
std::string TemporaryName(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + ".TMP";
}

// When the code has no backup extension, the name comes back unchanged.
std::string BackupName(const std::string& name, int code)
{
    const char* extension = BackupExtension(code);
    if (extension == nullptr)
        return name;
    const size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + "." + extension;
}

// Files of the wrong length are collected over the whole list before the walk ends. Only that
// outcome returns B_INVALID_RECORD_LENGTH without reporting it; every other failure is reported at
// once.
Status CheckStageFiles(const std::string& folder, int code, std::vector<std::string>* otherLayout)
{
    for (FileNo file : StageFiles(code)) {
        const std::string name = NameOf(file);
        const std::string path = Join(folder, name);
        Table table;
        Status s = table.OpenPath(file, path.c_str(), 0);
        if (!s.Ok()) {
            s.Report();
            return s;
        }
        // a server file's rights are the server's (a write it refuses gives
        // its status); the folder keeps the conversion's state file
        const bool fileWritable =
            RecmanOnServer(path.c_str()) == 1 || ::access(path.c_str(), W_OK) == 0;
        if (!fileWritable || ::access(folder.c_str(), W_OK) != 0) {
            s = {B_PERMISSION_ERROR, bwps::kOpenOperation, file};
            s.Report();
            return s;
        }
        if (file == FileNo::General)
            continue;
        const FileConverter* converter = FindConverter(code, file);
        int status = 0;
        const int32_t length = StatLength(table, &status);
        if (status != 0) {
            s = {status, bwps::kOpenOperation, file};
            s.Report();
            return s;
        }
        // A file with no converter for the code counts as another layout, just like one whose
        // record length differs from the converter's old length.
        if (converter == nullptr || length != converter->oldLength)
            otherLayout->push_back(name);
    }
    if (!otherLayout->empty())
        return {B_INVALID_RECORD_LENGTH, bwps::kOpenOperation, FileNo::None};
    return {};
}

// The journal holds every temporary name before the first file is created. Key definitions are
// read from the current data set, and the context is worked out once for all files.
Status BuildStage(const std::string& folder, int code, journal::Journal& record,
                  StageProgress& progress)
{
    const auto files = StageFiles(code);
    for (FileNo file : files)
        record.temporary.push_back(TemporaryName(NameOf(file)));
    if (!journal::WriteJournal(folder, record))
        return {B_DISK_FULL, B_INSERT, FileNo::None};

    Table keys;
    Status s = keys.Open(FileNo::KeyDefinitions);
    if (!s.Ok()) {
        s.Report();
        return s;
    }
    const ConvertContext context = ContextOf(folder, code);
    for (FileNo file : files) {
        s = BuildFile(folder, code, file, keys.Handle(), context, progress);
        // Esc is checked only after a file was built. Its status carries FX_KEY_ESC and is not
        // reported as a failure.
        if (s.Ok() && progress.Cancelled())
            s = {FX_KEY_ESC, 0, file};
        if (!s.Ok()) {
            if (s.status != FX_KEY_ESC)
                Status{s.status, B_INSERT, file}.Report();
            // Every temporary name in the journal is removed, including those of files not yet
            // created.
            for (const std::string& name : record.temporary)
                journal::RemoveDataFile(Join(folder, name));
            return s;
        }
        progress.Step();
    }
    return {};
}

Status SwapStage(const std::string& folder, int code, journal::Journal& record,
                 StageProgress& progress)
{
    for (FileNo file : StageFiles(code)) {
        const std::string name = NameOf(file);
        record.swapped.emplace_back(name, BackupName(name, code));
    }
    if (!journal::WriteJournal(folder, record))
        return {B_DISK_FULL, B_INSERT, FileNo::None};
    // For each file, the old file is moved to its backup name first and only then is the temporary
    // moved onto the freed name. A failure stops the walk with the earlier swaps left done.
    for (const auto& [name, backup] : record.swapped) {
        const std::string path = Join(folder, name);
        if (!journal::MoveDataFile(path, Join(folder, backup)) ||
            !journal::MoveDataFile(Join(folder, TemporaryName(name)), path))
            return {B_IO_ERROR, B_INSERT, FileNo::None};
        progress.Step();
    }
    return {};
}

}  // namespace bwps1::convert
