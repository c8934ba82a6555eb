// Copying a company of the company list into a new folder under a new name:
// either its set-up data with the running totals started again, or all of
// its data.
//
// The copy is written into a folder beside the destination (".<name>.copying",
// held by a lock while a copy runs) and renamed to the destination only when
// every file is complete: a copy that fails or whose process dies never
// leaves a folder under the destination's name. A later copy finds the
// leftover folder unlocked and starts it again.
//
// Every data file is copied record by record through the record manager,
// never byte by byte: a file that a station has open keeps its last commits
// in the database's log beside it, and a byte copy of the file alone would
// lose them (or catch a page being written back). A station writing while
// the copy runs gets its records into the copy when they were committed
// before the copy read that file.
#include "extensions/company/company.h"
#include "extensions/company/copy_company_testing.h"
#include "extensions/company/screens.h"
#include "extensions/company/services.h"
#include "extensions/company/session_steps.h"

#include "bwps/catalogue.h"
#include "bwps/dictionary.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/records/running_totals.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "bwps/session.h"
#include "bwps/string_names.h"
#include "bwps/table.h"
#include "bwps/versions.h"
#include "disk_path.h"
#include "fx.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <bwps/message_names.h>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace bwps1;
using bwps::FileNo;
using bwps::KeyBuffer;
using bwps::Status;
using bwps::Table;

namespace {

// ---- folders and sizes ----

std::string JoinPath(const std::string& folder, const std::string& name)
{
    std::string p = folder;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p.empty() ? name : p + "/" + name;
}

std::string NoEnd(std::string folder)
{
    folder = Trim(folder.c_str());
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// The catalogue files that lie in a company folder: every kind but the
// base, dictionary and accounting folders, and the shared files when the
// store is interfaced (they are the accounting company's then).
bool LiesInCompanyFolder(int file)
{
    const int kind = DataFileKind(file);
    if (kind < 0 || kind == FOLDER_BASE || kind == FOLDER_DICTIONARY || kind == FOLDER_ACCOUNTING)
        return false;
    if (kind == FOLDER_SHARED && IsInterfaced())
        return false;
    return !CatalogueFileName(file).empty();
}

template <class F>
void ForEachCatalogueFile(F&& f)
{
    for (int file = 1; DataFileKind(file) != -1; ++file)
        if (LiesInCompanyFolder(file))
            f(file);
}

bool FolderHoldsDataFiles(const std::string& folder)
{
    bool found = false;
    ForEachCatalogueFile([&](int file) {
        if (!found && RecmanFileExists(JoinPath(folder, CatalogueFileName(file)).c_str()))
            found = true;
    });
    return found;
}

// The register detail files of a folder ("reg*.db", any case), on disk or
// on the folder's server.
std::vector<std::string> RegisterFiles(const std::string& folder)
{
    std::vector<std::string> all, names;
    if (RecmanOnServer(JoinPath(folder, "SERVER.CONF").c_str())) {
        RecmanListFiles(
            folder.c_str(),
            [](const char* name, void* context) {
                static_cast<std::vector<std::string>*>(context)->push_back(name);
            },
            &all);
    } else {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec))
            if (e.is_regular_file(ec))
                all.push_back(e.path().filename().string());
    }
    for (const std::string& name : all) {
        std::string lower = name;
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (lower.size() > 6 && lower.rfind("reg", 0) == 0 &&
            lower.compare(lower.size() - 3, 3, ".db") == 0)
            names.push_back(name);
    }
    return names;
}

// The note files of the records of the files that lie in the company
// folder ("C001.CST" for a customer's notes): plain text beside the data
// files, by their extensions in any case.
std::vector<std::string> NoteFiles(const std::string& folder)
{
    auto lower = [](std::string text) {
        for (char& ch : text)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return text;
    };
    std::vector<std::string> extensions, names;
    ForEachCatalogueFile([&](int file) {
        if (const char* extension = GetNoteFileExtension(file))
            extensions.push_back(lower(extension));
    });
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (!e.is_regular_file(ec) || e.is_symlink(ec))
            continue;
        const std::string name = e.path().filename().string();
        const std::string low = lower(name);
        for (const std::string& extension : extensions)
            if (low.size() > extension.size() &&
                low.compare(low.size() - extension.size(), extension.size(), extension) == 0) {
                names.push_back(name);
                break;
            }
    }
    return names;
}

uint64_t FileSize(const std::string& path)
{
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    uint64_t total = ec ? 0 : size;
    const auto wal = fs::file_size(path + "-wal", ec);
    if (!ec)
        total += wal;
    return total;
}

// The bytes a copy of the company needs: its data files and its register
// detail files (with the database logs beside them).
uint64_t CompanyDataSize(const std::string& folder)
{
    uint64_t total = 0;
    ForEachCatalogueFile(
        [&](int file) { total += FileSize(JoinPath(folder, CatalogueFileName(file))); });
    for (const std::string& name : RegisterFiles(folder))
        total += FileSize(JoinPath(folder, name));
    for (const std::string& name : NoteFiles(folder))
        total += FileSize(JoinPath(folder, name));
    return total;
}

// Free bytes on the drive that will hold the folder (the nearest folder on
// the way up that exists); false when the disk cannot be asked.
bool FreeSpaceFor(const std::string& folder, uint64_t* free)
{
    fs::path p(folder);
    std::error_code ec;
    while (!p.empty() && p != p.root_path() && !fs::exists(p, ec))
        p = p.parent_path();
    uint64_t total = 0;
    return FxDiskSpace(p.empty() ? "/" : p.c_str(), &total, free) == 0;
}

std::string Grouped(uint64_t value)
{
    const std::string digits = std::to_string(value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

// ---- what the copy shows ----

// The second line of the copy's window: the file at hand of all the files
// to copy and how far the copy of its records has come, a few times a
// second (and at each file's first and last record).
class CopyShown {
public:
    explicit CopyShown(FxStatus* window) : window_(window) {}

    void Files(int total) { files_ = total; }
    // The next file, shown by its name at once: counting its records may
    // take a while on a server (a file whose records were all rewritten
    // lately is read through whole).
    void File(const std::string& name)
    {
        ++file_;
        name_ = name;
        doing_.clear();
        records_ = 0;
        Show(0, true);
    }
    // The file at hand holds `records` records.
    void Counted(long long records)
    {
        records_ = records;
        Show(0, true);
    }
    void Record(long long done) { Show(done, done >= records_); }
    // The set-up reset of the file just copied, over its `records` records.
    void Reset(long long records)
    {
        doing_ = ": totals reset";
        records_ = records;
        Show(0, true);
    }

private:
    void Show(long long done, bool always)
    {
        if (window_ == nullptr)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (!always && now - shownAt_ < std::chrono::milliseconds(200))
            return;
        shownAt_ = now;
        std::string line =
            name_ + ", file " + std::to_string(file_) + " of " + std::to_string(files_);
        line += doing_;
        if (records_ > 0)
            line += (doing_.empty() ? ": " : ", ") + Grouped(static_cast<uint64_t>(done)) + " of " +
                    Grouped(static_cast<uint64_t>(records_)) + " records";
        FxStatusSetLine(window_, 1, line.c_str());
    }

    FxStatus* window_;
    int file_ = 0, files_ = 0;
    std::string name_, doing_;
    long long records_ = 0;
    std::chrono::steady_clock::time_point shownAt_{};
};

// ---- one data file, record by record ----

constexpr int kSpecRecordLength = 0;
constexpr int kSpecPageSize = 2;
constexpr int kSpecKeyCount = 4;
constexpr int kSpecFlags = 10;
constexpr int kSegmentFlags = 4;
constexpr int kMaxRecord = 65535;

uint16_t U16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Copies the data file at `from` to `to` (replaced): the same record
// length, flags and keys (supplemental keys made again as such), every
// record in physical order. 0 or the record-manager status (reported).
int CopyDataFileRecords(const std::string& from, const std::string& to, CopyShown& shown)
{
    bwps::Table source;
    int status = source.OpenPath(FileNo::None, from.c_str()).status;
    if (status != 0) {
        ReportError(status, B_OPEN_REPORT, 0, from.c_str());
        return status;
    }
    std::vector<uint8_t> stat(RECMAN_STAT_BUFFER);
    if ((status = source.Stat(stat.data()).status) != 0) {
        ReportError(status, B_STAT, 0, from.c_str());
        return status;
    }
    uint8_t spec[FILE_SPEC_SIZE] = {};
    std::memcpy(spec + kSpecRecordLength, stat.data() + kSpecRecordLength, 2);
    std::memcpy(spec + kSpecPageSize, stat.data() + kSpecPageSize, 2);
    std::memcpy(spec + kSpecFlags, stat.data() + kSpecFlags, 2);
    const int keys = stat[kSpecKeyCount];
    std::vector<uint8_t> primary;                    // keys of the file
    std::vector<std::vector<uint8_t>> supplemental;  // keys added later
    int primaryKeys = 0;
    const uint8_t* segment = stat.data() + FILE_SPEC_SIZE;
    const uint8_t* end = stat.data() + stat.size();
    for (int k = 0; k < keys && segment + KEY_SEGMENT_SIZE <= end; ++k) {
        std::vector<uint8_t> key;
        for (;;) {
            key.insert(key.end(), segment, segment + KEY_SEGMENT_SIZE);
            const bool more = (U16(segment + kSegmentFlags) & KF_SEGMENTED) != 0;
            segment += KEY_SEGMENT_SIZE;
            if (!more || segment + KEY_SEGMENT_SIZE > end)
                break;
        }
        if (U16(key.data() + kSegmentFlags) & KF_SUPPLEMENTAL) {
            supplemental.push_back(std::move(key));
        } else {
            primary.insert(primary.end(), key.begin(), key.end());
            ++primaryKeys;
        }
    }
    spec[kSpecKeyCount] = static_cast<uint8_t>(primaryKeys);
    primary.resize(primary.size() + KEY_SEGMENT_SIZE, 0);

    for (const char* extra : {"", "-wal", "-shm"})
        ::unlink((to + extra).c_str());
    if ((status = bwps::CreateFile(FileNo::None, to.c_str(), spec, primary.data()).status) != 0) {
        ReportError(status, B_CREATE, 0, to.c_str());
        return status;
    }
    bwps::Table target;
    if ((status = target.OpenPath(FileNo::None, to.c_str()).status) != 0) {
        ReportError(status, B_OPEN_REPORT, 0, to.c_str());
        return status;
    }
    for (std::vector<uint8_t>& key : supplemental) {
        for (size_t at = 0; at < key.size(); at += KEY_SEGMENT_SIZE) {
            uint16_t flags = U16(key.data() + at + kSegmentFlags);
            flags = static_cast<uint16_t>(flags & ~KF_SUPPLEMENTAL);
            std::memcpy(key.data() + at + kSegmentFlags, &flags, 2);
        }
        if ((status = target.CreateIndex(key.data(), static_cast<int>(key.size())).status) != 0) {
            ReportError(status, B_CREATE_SUP_INDEX, 0, to.c_str());
            return status;
        }
    }

    // The records go in batches of about kBatchBytes, each one transaction:
    // a transaction keeps an image of every record it writes until its
    // commit, so one for the whole file would hold the file in memory. A
    // file left part written is no harm: the copy is published only once
    // every file is whole.
    constexpr std::size_t kBatchBytes = 1 << 20;
    std::optional<bwps::WriteBatch> batch;
    std::size_t batchBytes = 0;
    const auto commit = [&] {
        if (!batch || !batch->Active())
            return 0;
        const int committed = batch->Commit().status;
        if (committed != 0)
            ReportError(committed, B_END_TRAN, 0, to.c_str());
        return committed;
    };
    shown.Counted(source.RecordCount());
    std::vector<uint8_t> buffer(kMaxRecord);
    uint8_t key[256] = {};
    int op = B_STEP_FIRST;
    for (long long copied = 0;;) {
        status = source.Get(op, key, buffer.data(), kMaxRecord).status;
        if (status == B_END_OF_FILE) {
            status = commit();
            break;
        }
        if (status != 0) {
            ReportError(status, op, 0, from.c_str());
            break;
        }
        const int length = source.BytesRead();
        if (!batch)
            batch.emplace();
        if ((status = target.Write(B_INSERT, buffer.data(), length).status) != 0) {
            ReportError(status, B_INSERT, 0, to.c_str());
            break;
        }
        shown.Record(++copied);
        batchBytes += static_cast<std::size_t>(length);
        if (batchBytes >= kBatchBytes) {
            if ((status = commit()) != 0)
                break;
            batch.reset();
            batchBytes = 0;
        }
        op = B_STEP_NEXT;
    }
    return status;
}

// Copies a data file; a file the record manager does not know as one of
// its own is copied as it stands.
bool CopyOneFile(const std::string& from, const std::string& to, CopyShown& shown)
{
    shown.File(fs::path(from).filename().string());
    bwps::Table probe;
    const int status = probe.OpenPath(FileNo::None, from.c_str()).status;
    probe.Close();
    if (status == B_NOT_A_RECORD_FILE)
        return FxFileCopy(to.c_str(), from.c_str()) == 0;
    return CopyDataFileRecords(from, to, shown) == 0;
}

// ---- the set-up reset ----

// Runs the reset over every record of the copied file (key-0 order), in
// transactions of about 1 MiB of records as the copy writes, counting the
// records on the screen as it goes.
bool ApplyToAllRecords(const std::string& folder, const bwps::records::TotalsReset& reset,
                       CopyShown& shown)
{
    const std::string path = JoinPath(folder, CatalogueFileName(bwps::No(reset.file)));
    Table table;
    Status status = table.OpenPath(reset.file, path.c_str(), 256);
    if (!status.Ok()) {
        ReportError(status, path.c_str());
        return false;
    }
    shown.Reset(table.RecordCount());
    constexpr std::size_t kBatchBytes = 1 << 20;
    std::optional<bwps::WriteBatch> batch;
    std::size_t batchBytes = 0;
    const auto commit = [&] {
        if (!batch || !batch->Active())
            return Status{};
        const Status committed = batch->Commit();
        batch.reset();
        batchBytes = 0;
        return committed;
    };
    std::vector<unsigned char> record(kMaxRecord);
    KeyBuffer key;
    long long done = 0;
    for (status = table.Get(B_GET_FIRST, key.data(), record.data(), kMaxRecord); status.Ok();
         status = table.Get(B_GET_NEXT, key.data(), record.data(), kMaxRecord)) {
        const int length = table.BytesRead();
        bwps::records::ResetTotals(reset, record.data(), static_cast<size_t>(length));
        if (!batch)
            batch.emplace();
        Status written = table.Write(B_UPDATE, record.data(), length, &key);
        batchBytes += static_cast<std::size_t>(length);
        if (written.Ok() && batchBytes >= kBatchBytes)
            written = commit();
        if (!written.Ok()) {
            ReportError(written, path.c_str());
            return false;
        }
        shown.Record(++done);
    }
    if (status.Is(B_END_OF_FILE))
        status = commit();
    if (!status.Ok()) {
        ReportError(status, path.c_str());
        return false;
    }
    return true;
}

void PutKey(char (&key)[GENERAL_KEY_SIZE], const char* name)
{
    std::memset(key, ' ', GENERAL_KEY_SIZE - 1);
    std::memcpy(key, name, std::strlen(name));
    key[GENERAL_KEY_SIZE - 1] = 0;
}

// The copy's general settings: a fresh company record named as the copy
// (as a created company is), an empty password record and the last-used
// numbers from 0.
bool ResetCopiedSettings(const std::string& folder, const std::string& name)
{
    const std::string path = JoinPath(folder, CatalogueFileName(bwps::No(FileNo::General)));
    Table general;
    Status status = general.OpenPath(FileNo::General, path.c_str(), 1024);
    if (!status.Ok()) {
        ReportError(status, path.c_str());
        return false;
    }
    TagCompanyRecord company;
    BuildCompanyRecord(&company);
    bwps::text::Put(company.Name, Trim(name), ' ');
    bwps::text::Put(company.ShortName, Trim(name), ' ');
    PasswordsRecord passwords{};
    PutKey(passwords.Key, "0Passwords");
    TagLastNumbers numbers{};

    struct Replace {
        const char* name;
        void* record;
        int length;
        bool whole;  // replaced whole; else only the counters
    };
    for (const Replace& r : {Replace{"0Company", &company, sizeof company, true},
                             Replace{"0Passwords", &passwords, sizeof passwords, true},
                             Replace{"0lastnumbers", &numbers, sizeof numbers, false}}) {
        char text[GENERAL_KEY_SIZE];
        PutKey(text, r.name);
        KeyBuffer key;
        key.Set(text);
        std::vector<unsigned char> stored(kMaxRecord);
        status = general.Get(B_GET_EQUAL, key.data(), stored.data(), kMaxRecord);
        if (status.Ok()) {
            if (!r.whole) {
                TagLastNumbers kept;
                std::memcpy(&kept, stored.data(), sizeof kept);
                std::memset(kept.Counters, 0, sizeof kept.Counters);
                std::memcpy(r.record, &kept, sizeof kept);
            }
            status = general.Write(B_UPDATE, r.record, r.length, &key);
        } else if (status.Is(B_KEY_NOT_FOUND) && r.whole) {
            status = general.Write(B_INSERT, r.record, r.length, &key);
        } else if (status.Is(B_KEY_NOT_FOUND)) {
            continue;  // no numbers were ever used
        }
        if (!status.Ok()) {
            ReportError(status, path.c_str());
            return false;
        }
    }
    return true;
}

// ---- the copies ----

constexpr FileNo kSetupFiles[] = {
    FileNo::Accounts,       FileNo::Customers,
    FileNo::Products,       FileNo::Services,
    FileNo::Salespersons,   FileNo::TaxTable,
    FileNo::General,        FileNo::CustomerAddresses,
    FileNo::Terms,          FileNo::MessageCodes,
    FileNo::PriceBook,      FileNo::BillingCodes,
    FileNo::Assemblies,     FileNo::Tenders,
    FileNo::QueryColumns,   FileNo::QueryExpressions,
    FileNo::QueryHeaders,   FileNo::ReportFields,
    FileNo::ReportHeaders,  FileNo::ReportTexts,
    FileNo::CustomerFields, FileNo::VendorFields,
    FileNo::ProductFields,  FileNo::ServiceFields,
    FileNo::Units,          FileNo::AlternateProducts,
};

// A new company's empty files and settings in the folder.
bool StartCopyFolder(const std::string& folder)
{
    if (RecmanFileExists(JoinPath(folder, CatalogueFileName(bwps::No(FileNo::General))).c_str()))
        return false;
    if (CreateMissingFiles(folder.c_str()) != 0 ||
        SeedCompanySettingsRecords(folder.c_str(), nullptr) != 0)
        return false;
    SetDataFolders(folder.c_str());
    ReloadSysInterface();
    return true;
}

bool CopyTemplateFiles(const std::string& source, const std::string& target)
{
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(source, ec)) {
        std::string name = e.path().filename().string();
        std::string lower = name;
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (lower.size() < 5 || lower.compare(lower.size() - 4, 4, ".ipt") != 0)
            continue;
        if (FxFileCopy(JoinPath(target, name).c_str(), e.path().c_str()) != 0)
            return false;
    }
    return true;
}

bool CopySetupData(const std::string& source, const std::string& target,
                   const std::string& companyName, CopyShown& shown)
{
    if (!StartCopyFolder(target))
        return false;
    std::vector<FileNo> files;
    for (FileNo file : kSetupFiles)
        if (LiesInCompanyFolder(bwps::No(file)) &&
            RecmanFileExists(JoinPath(source, CatalogueFileName(bwps::No(file))).c_str()))
            files.push_back(file);
    shown.Files(static_cast<int>(files.size()));
    for (FileNo file : files) {
        const std::string name = CatalogueFileName(bwps::No(file));
        if (!CopyOneFile(JoinPath(source, name), JoinPath(target, name), shown)) {
            ShowNumberedMessage(bwps::msg::kUnitsNotCopied);
            return false;
        }
        if (const auto* reset = bwps::records::TotalsResetOf(file)) {
            if (!ApplyToAllRecords(target, *reset, shown))
                return false;
        }
        if (file == FileNo::General && !ResetCopiedSettings(target, companyName))
            return false;
    }
    return CopyTemplateFiles(source, target);
}

// The exchange files of a card request in flight (AUTHnnnn.IN, .OUT, .TMP)
// and the locks of the authorizer and of the stations (AUTHORIZER.LCK,
// AUTHnnnn.LCK): never part of a company's set-up.
bool CardExchangeFile(const std::string& name)
{
    std::string upper = name;
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const size_t dot = upper.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : upper.substr(dot);
    return upper.rfind("AUTH", 0) == 0 && (extension == ".IN" || extension == ".OUT" ||
                                           extension == ".TMP" || extension == ".LCK");
}

// The card set-up of the company (its authorizer folder: the parameter file
// and whatever else the store keeps there), copied beside the data; the
// exchange files of a request in flight are left out, and so are links.
bool CopyAuthorizerSetup(const std::string& source, const std::string& target)
{
    const fs::path from = fs::path(source) / "authorizer";
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(from, ec)))
        return true;
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        const fs::path to = fs::path(target) / "authorizer" / it->path().lexically_relative(from);
        if (fs::is_symlink(status)) {
            it.disable_recursion_pending();
            continue;
        }
        if (fs::is_directory(status)) {
            fs::create_directories(to, ec);
            continue;
        }
        if (!fs::is_regular_file(status) || CardExchangeFile(it->path().filename().string()))
            continue;
        fs::create_directories(to.parent_path(), ec);
        if (FxFileCopy(to.c_str(), it->path().c_str()) != 0) {
            ShowNumberedMessage(bwps::msg::kUnitsNotCopied);
            return false;
        }
    }
    if (ec) {
        ShowNumberedMessage(bwps::msg::kUnitsNotCopied);
        return false;
    }
    fs::create_directories(fs::path(target) / "authorizer", ec);
    return true;
}

bool CopyAllData(const std::string& source, const std::string& target, CopyShown& shown)
{
    if (!StartCopyFolder(target))
        return false;
    std::vector<std::string> files;
    ForEachCatalogueFile([&](int file) {
        const std::string name = CatalogueFileName(file);
        if (RecmanFileExists(JoinPath(source, name).c_str()))
            files.push_back(name);
    });
    const std::vector<std::string> registers = RegisterFiles(source);
    files.insert(files.end(), registers.begin(), registers.end());
    shown.Files(static_cast<int>(files.size()));
    for (const std::string& name : files) {
        if (!CopyOneFile(JoinPath(source, name), JoinPath(target, name), shown)) {
            ShowNumberedMessage(bwps::msg::kUnitsNotCopied);
            return false;
        }
    }
    // The records' notes go with the records, each under its name in UTF-8
    // (an earlier build named the notes of an accented code in the stored
    // character set).
    for (const std::string& name : NoteFiles(source)) {
        const bwps::Path named = bwps::Path::FromKept(name);
        if (FxFileCopy(JoinPath(target, named.str()).c_str(), JoinPath(source, name).c_str()) !=
            0) {
            ShowNumberedMessage(bwps::msg::kUnitsNotCopied);
            return false;
        }
    }
    return CopyAuthorizerSetup(source, target) && CopyTemplateFiles(source, target);
}

// ---- the folder written aside ----

// The folder beside the destination that a copy is written into, held
// (flock on a file in it) while the copy runs. A lock that no process
// holds marks the remains of a copy that died: they are removed.
class AsideFolder {
public:
    explicit AsideFolder(const std::string& destination)
    {
        const fs::path d(destination);
        path_ = (d.parent_path() / ("." + d.filename().string() + ".copying")).string();
    }
    ~AsideFolder()
    {
        if (fd_ >= 0) {
            if (!kept_) {
                std::error_code ec;
                fs::remove_all(path_, ec);
            }
            ::close(fd_);
        }
    }
    AsideFolder(const AsideFolder&) = delete;
    AsideFolder& operator=(const AsideFolder&) = delete;

    // 0 held, 1 another copy holds it, 2 it cannot be made.
    int Take()
    {
        std::error_code ec;
        fs::create_directories(path_, ec);
        if (!fs::is_directory(path_, ec))
            return 2;
        const std::string lock = JoinPath(path_, ".lock");
        fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            return 2;
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd_);
            fd_ = -1;
            return 1;
        }
        // Whatever a copy that died left in it goes.
        for (const auto& e : fs::directory_iterator(path_, ec))
            if (e.path().filename() != ".lock")
                fs::remove_all(e.path(), ec);
        return 0;
    }
    const std::string& path() const { return path_; }

    // Gives the folder its final name; false when it cannot.
    bool Publish(const std::string& destination)
    {
        ::unlink(JoinPath(path_, ".lock").c_str());
        std::error_code ec;
        if (fs::is_directory(destination, ec) && fs::is_empty(destination, ec))
            fs::remove(destination, ec);
        if (::rename(path_.c_str(), destination.c_str()) != 0)
            return false;
        kept_ = true;
        const int dir = ::open(fs::path(destination).parent_path().c_str(), O_RDONLY | O_DIRECTORY);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        return true;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool kept_ = false;
};

// The session's data folder, put back when the copy ends however it ends.
class KeptFolders {
public:
    KeptFolders() : data_(DataPath()) {}
    ~KeptFolders()
    {
        SetDataPath(data_.c_str());
        SetDataFolders(DataPath());
        ReloadSysInterface();
    }
    KeptFolders(const KeptFolders&) = delete;
    KeptFolders& operator=(const KeptFolders&) = delete;

private:
    std::string data_;
};

// "RSErrCreateFileRequirements": both numbers, until a key.
void ShowSpaceRequirements(uint64_t needed, uint64_t free)
{
    FxContext fx{};
    FxWindow window{};
    FxAppBegin(&fx);
    if (FxWindowCreate(&window, 8, 10, 8 + 8 - 1, 10 + 60 - 1, 1, 1, ' ', nullptr) == 0) {
        FxWindowSetName(&window, "RSErrCreateFileRequirements");
        char line[80];
        std::snprintf(line, sizeof line, "%ld", static_cast<long>(needed));
        FxWindowText(&window, 2, 2, 0, "Disk space required", 0);
        FxWindowText(&window, 2, 26, 0, line, 0);
        std::snprintf(line, sizeof line, "%ld", static_cast<long>(free));
        FxWindowText(&window, 3, 2, 0, "Disk space available", 0);
        FxWindowText(&window, 3, 26, 0, line, 0);
        int32_t key = 0;
        FxKeyRead(&key, 1, 0);
        FxWindowClose(&window, 1);
    }
    FxAppEnd(&fx);
}

}  // namespace

// ---- exported steps ----

namespace {
struct SpaceContext {
    FxContext fx;
    FxForm form;
    FxWindow window;
    bool goOn = false;
};
int OnGoOn(void* context)
{
    static_cast<SpaceContext*>(context)->goOn = true;
    return FX_LEAVE;
}
}  // namespace

BWPS1_API int CheckCopyDestinationSpace(int64_t needed, int64_t free)
{
    enum {
        kNeeded = 1,
        kFree = 2
    };
    static constexpr std::array<ScreenField, 3> kFields{{
        bwps::Field(kNeeded, 3, 30, "%-15s").DisplayOnly(),
        bwps::Field(kFree, 4, 30, "%-15s").DisplayOnly(),
        {},
    }};
    std::array<ScreenField, kFields.size()> fields = kFields;
    SpaceContext c{};
    FxForm& form = c.form;
    FxWindow& window = c.window;
    FxAppBegin(&c.fx);
    if (FxFormLoad(&form, fields.data(), 0) != 0 &&
        FxWindowCreate(&window, 8, 20, 8 + 14 - 1, 20 + 60 - 1, 1, 1, ' ', nullptr) == 0) {
        FxWindowSetName(&window, "RSCopyDestSpaceReq");
        SetupStandardScreen(&form, 0, 0);
        FxSetKeyHandler(&form, FX_KEY_F10, OnGoOn);
        FxSetKeyCaption(&form, FX_KEY_F10, "Copy");
        FxWindowAttachForm(&window, &form, 0);
        FxWindowText(&window, 3, 2, 0, "Disk space required", 0);
        FxWindowText(&window, 4, 2, 0, "Disk space available", 0);
        FxFieldSet(&form, kNeeded, Grouped(static_cast<uint64_t>(needed)).c_str());
        FxFieldSet(&form, kFree, Grouped(static_cast<uint64_t>(free)).c_str());
        FxAppRun(&c.fx, 0);
        FxWindowClose(&window, 1);
    }
    FxAppEnd(&c.fx);
    return c.goOn ? 0 : ExitCancelled;
}

namespace {

enum {
    kNewName = 1,
    kNewFolder = 2,
    kCopyMode = 3
};

struct SystemIdContext {
    FxContext fx;
    FxForm form;
    FxWindow window;
    bool accepted = false;
};

int OnAcceptSystemId(void* context)
{
    auto& c = *static_cast<SystemIdContext*>(context);
    if (Trim(FxFieldGet(&c.form, kNewName)).empty()) {
        ShowNumberedMessage(bwps::msg::kNameEmpty);
        FxFocusField(&c.form, kNewName);
        return FX_STAY_FOCUSED;
    }
    char normalised[FOLDER_BUFFER_SIZE] = {};
    const int problem = CheckFolderTextProblem(Trim(FxFieldGet(&c.form, kNewFolder)).c_str(),
                                               normalised, sizeof normalised);
    if (problem != FOLDER_TEXT_OK) {
        ShowNumberedMessage(problem == FOLDER_TEXT_EMPTY ? bwps::msg::kBadName
                            : problem == FOLDER_TEXT_PROGRAM
                                ? bwps::msg::kDataFolderCannotBeProgramFolder
                                : bwps::msg::kFolderNameIsNotValid);
        FxFocusField(&c.form, kNewFolder);
        return FX_STAY_FOCUSED;
    }
    FxFieldSet(&c.form, kNewFolder, normalised);
    c.accepted = true;
    return FX_LEAVE;
}

// Esc after something was typed: the copy is not made, so ask first.
int AskLeaveSystemId(FxForm*)
{
    // No is the default: what was typed stays
    return AskNumberedMessage(bwps::msg::kLeaveWithoutCopying, nullptr, 2) == 1 ? 1 : 0;
}

}  // namespace

BWPS1_API int EditCopySystemId(void* record168, int* copyMode)
{
    static constexpr std::array<ScreenField, 4> kFields{{
        bwps::Field(kNewName, 1, 27, "%-18s").Prompt(bwps::str::kCopyCompanyName),
        bwps::Field(kNewFolder, 2, 27, "%-143sP").Prompt(bwps::str::kCopyTargetFolder),
        bwps::Field(kCopyMode, 3, 27, "%-10sm")
            .Choices("\001Set-up,All data")
            .Prompt(bwps::str::kCopyWhat),
        {},
    }};
    std::array<ScreenField, kFields.size()> fields = kFields;
    SystemIdContext c{};
    FxAppBegin(&c.fx);
    if (FxFormLoad(&c.form, fields.data(), 0) != 0 &&
        FxWindowCreate(&c.window, 8, 6, 8 + 7 - 1, 6 + 68 - 1, 1, 1, ' ', nullptr) == 0) {
        FxWindowSetName(&c.window, "RSEditSystemId");
        SetupStandardScreen(&c.form, 0, 0);
        FxSetKeyHandler(&c.form, FX_KEY_F10, OnAcceptSystemId);
        c.form.question = AskLeaveSystemId;
        FxWindowAttachForm(&c.window, &c.form, 0);
        FxWindowText(&c.window, 1, 2, 0, "New Company Name", 0);
        FxWindowText(&c.window, 2, 2, 0, "New Data Files Folder", 0);
        FxWindowText(&c.window, 3, 2, 0, "Copy", 0);
        FxChoiceSet(&c.form, kCopyMode, 1);
        FxAppRun(&c.fx, 0);
        if (c.accepted) {
            auto* record = static_cast<CompanyListRecord*>(record168);
            bwps::text::Put(record->CompanyId, sizeof record->CompanyId,
                            Trim(FxFieldGet(&c.form, kNewName)));
            bwps::text::Put(record->Folder, sizeof record->Folder,
                            NoEnd(FxFieldGet(&c.form, kNewFolder)));
            if (copyMode)
                *copyMode = FxChoiceGet(&c.form, kCopyMode) == 1 ? 0 : 1;
        }
        FxWindowClose(&c.window, 1);
    }
    FxAppEnd(&c.fx);
    return c.accepted ? 1 : 0;
}

BWPS1_API int CopyCompanyToFolder(const char* sourceFolder, const char* name, const char* folder,
                                  int copyMode, bwps::Table* list)
{
    const std::string source = NoEnd(sourceFolder ? sourceFolder : "");
    const std::string target = NoEnd(folder ? folder : "");
    if (source.empty() || WalkFolderDataFiles(source.c_str(), nullptr) == 0) {
        ShowNumberedMessage(bwps::msg::kCompanySFolderHoldsNoComplete);
        return ExitCancelled;
    }
    if (target.empty() || name == nullptr || Trim(name).empty())
        return ExitCancelled;

    const uint64_t needed = CompanyDataSize(source);
    uint64_t free = 0;
    if (!FreeSpaceFor(target, &free)) {
        ShowNumberedMessage(bwps::msg::kDataFolderCannotBeProgramFolder);
        return ExitCancelled;
    }
    if (free < needed) {
        ShowSpaceRequirements(needed, free);
        return ExitCancelled;
    }
    if (CheckCopyDestinationSpace(static_cast<int64_t>(needed), static_cast<int64_t>(free)) != 0)
        return ExitCancelled;

    // The destination: a new folder, or an empty one.
    std::error_code ec;
    if (FolderHoldsDataFiles(target) ||
        (fs::exists(target, ec) && !(fs::is_directory(target, ec) && fs::is_empty(target, ec)))) {
        ShowNumberedMessage(bwps::msg::kNewCompanySFolderAlreadyHolds);
        return ExitCancelled;
    }
    ReloadSysInterface();
    AsideFolder aside(target);
    const int taken = aside.Take();
    if (taken == 1) {
        ShowTextMessage("A copy into this folder is under way at another station.");
        return ExitCancelled;
    }
    if (taken != 0) {
        ShowNumberedMessage(bwps::msg::kDataFolderCouldNotBeCreated);
        return ExitCancelled;
    }

    bool ok = false;
    {
        KeptFolders kept;
        FxStatus* window = FxStatusOpen("RSMsgCopyFiles", 0);
        // A company on a server is read in one consistent snapshot, while
        // other stations go on working in it.
        const int snapshot = RecmanSnapshot(source.c_str(), 1);
        CopyShown shown(window);
        ok = snapshot == 0 && (copyMode == 0 ? CopySetupData(source, aside.path(), name, shown)
                                             : CopyAllData(source, aside.path(), shown));
        if (snapshot == 0)
            RecmanSnapshot(source.c_str(), 0);
        else
            ReportError(snapshot, B_OPEN_REPORT, 0, source.c_str());
        if (window)
            FxStatusClose(window);
    }
    if (ok && !aside.Publish(target)) {
        ShowNumberedMessage(bwps::msg::kDataFolderCouldNotBeCreated);
        ok = false;
    }
    if (!ok) {
        ShowNumberedMessage(bwps::msg::kUnitsNotCopied);
        return ExitCancelled;
    }
    if (list != nullptr) {
        const int status = AddCompanyToList(list->Handle(), name, target.c_str());
        if (status != 0) {
            ReportError(Status{status, B_INSERT, FileNo::CompanyIds}, nullptr);
            return status;
        }
    }
    return 0;
}

// ---- the "Copy Company" list ----

namespace {

struct CopyListContext {
    FxContext fx;
    FxForm form;
    FxWindow window;
    uint16_t handle = 0;
    uint8_t colours[COLOR_SET_SIZE] = {};
    TagLookUp lookup{};
    TagLookUpData data{};
    CompanyListRecord record{};
    uint8_t work[32] = {};
};

CopyListContext* g_copyList = nullptr;

bool CompanyNameListed(uint16_t handle, const std::string& name)
{
    bwps::Table list = bwps::Table::Lent(FileNo::CompanyIds, handle);
    int keyNumber = 0, second = 0;
    list.Keys(keyNumber, second);
    list.SetKey(2, -1);
    char key[256] = {};
    std::strncpy(key, name.c_str(), 18);
    CompanyListRecord r;
    const int status = list.Get(B_GET_EQUAL, key, &r, sizeof r).status;
    list.SetKey(keyNumber, second);
    if (status == 0) {
        ShowTextMessage("Company name already exist.");
        return true;
    }
    if (status != B_KEY_NOT_FOUND && status != B_END_OF_FILE)
        ReportError(Status{status, B_GET_EQUAL, FileNo::CompanyIds}, nullptr);
    return false;
}

// The copy of the company in the folder: its new name and folder asked,
// copied and listed. True when it was.
bool CopyFolderAsked(const std::string& folder, uint16_t listHandle)
{
    if (WalkFolderDataFiles(folder.c_str(), nullptr) == 0) {
        ShowNumberedMessage(bwps::msg::kCompanySFolderHoldsNoComplete);
        return false;
    }
    CompanyListRecord copy{};
    int mode = 0;
    if (!EditCopySystemId(&copy, &mode))
        return false;
    if (CompanyNameListed(listHandle, Trim(copy.CompanyId)))
        return false;
    // The list handle is the dialog's: the copy is listed through a handle
    // of its own.
    if (CopyCompanyToFolder(folder.c_str(), copy.CompanyId, copy.Folder, mode, nullptr) != 0)
        return false;
    uint16_t handle = 0;
    int created = 0;
    int status = OpenCompanyList(&handle, BasePath(), 0, &created);
    if (status != 0) {
        ReportError(Status{status, B_OPEN_REPORT, FileNo::CompanyIds}, nullptr);
        return false;
    }
    bwps::Table list;
    list.Adopt(FileNo::CompanyIds, handle);
    status = AddCompanyToList(handle, copy.CompanyId, copy.Folder);
    list.Close();
    if (status != 0) {
        ReportError(Status{status, B_INSERT, FileNo::CompanyIds}, nullptr);
        return false;
    }
    // a set-up copy holds neither the users nor the supervisor password
    ShowNumberedMessage(mode == 0 ? bwps::msg::kSetupCopyHasNoPassword
                                  : bwps::msg::kCompanyWasCopiedAndAddedTo);
    return true;
}

// Whether the open run of the copy screen made a copy (set afresh as the
// screen opens).
bool g_copyMade = false;

// Enter on a company of the list.
int CopyCompanyJob(TagLookUp* lookup)
{
    CompanyListRecord source;
    std::memcpy(&source, lookup->Data->Record, sizeof source);
    if (!CopyFolderAsked(NoEnd(source.Folder), g_copyList->handle))
        return FX_STAY;
    g_copyMade = true;
    return LK_ANSWER_REFRESH;
}

}  // namespace

bool CopyCompanyMadeACopy()
{
    return g_copyMade;
}

BWPS1_API int CopyCompany(void)
{
    g_copyMade = false;
    TagColumnDefinition definitions[5] = {};
    if (GetColumnDefinitions(GetDataFileName(bwps::No(FileNo::CompanyIds)),
                             static_cast<int>(sizeof definitions), definitions, 2, 4, 1, 3,
                             -1) != 0)
        return 1;
    TagLookUpField columns[5] = {};
    std::memcpy(columns, definitions, 4 * sizeof(TagLookUpField));
    for (int i = 0; i < 4; ++i) {
        columns[i].Offset2 = 0;
        columns[i].Align = 0;
    }
    // the folder tells two companies of one name apart: as much of it as
    // the window has room for
    std::snprintf(columns[3].Picture, sizeof columns[3].Picture, "%s", "%-36.36sP");
    CopyListContext c{};
    int created = 0;
    int status = OpenCompanyList(&c.handle, BasePath(), 0, &created);
    if (status != 0) {
        ReportError(Status{status, B_OPEN_REPORT, FileNo::CompanyIds}, nullptr);
        return 1;
    }
    // The lookup reads through the raw handle; the table closes it.
    bwps::Table list;
    list.Adopt(FileNo::CompanyIds, c.handle);
    // A company opened by its folder that the list does not hold is the
    // one copied: the list would offer only others.
    const std::string open = NoEnd(DataPath());
    if (!open.empty()) {
        list.SetKey(2, -1);
        CompanyListRecord row{};
        if (!PositionOnCompanyRow(list, *CompanyRecord(), row)) {
            g_copyMade = CopyFolderAsked(open, c.handle);
            list.Close();
            return 0;
        }
    }
    FxAppBegin(&c.fx);
    if (FxWindowCreate(&c.window, 3, 0, 3 + 10 - 1, 0 + 78 - 1, 1, 1, ' ', " Copy Company ") == 0) {
        if (SetupStandardScreen(&c.form, 0, 0) == 0) {
            SetColorSet(c.colours, 2);
            FxWindowSetName(&c.window, "RSCopyCompany");
            FxWindowAttachForm(&c.window, &c.form, 0);
            list.SetKey(2, -1);
            TagLookUp& l = c.lookup;
            TagLookUpData& d = c.data;
            d.FileId = static_cast<uint16_t>(bwps::No(FileNo::CompanyIds));
            d.RecordLength = sizeof(CompanyListRecord);
            d.Handle = c.handle;
            d.KeyNumber = 2;
            d.Record = &c.record;
            l.Row = 3;
            l.Column = 0;
            l.Height = 10;
            l.Width = 78;
            l.Title = " Copy Company ";
            l.SearchPrompt = "Search :";
            l.Print = PrintLookUpList;
            std::memcpy(l.Colours, c.colours, sizeof l.Colours);
            l.Columns = columns;
            l.Data = &d;
            l.WorkArea = c.work;
            l.Form = &c.form;
            l.RowAction = CopyCompanyJob;
            l.Read = LookUpReadRecordCallback;
            l.ReadAtPosition = LookUpReadAtPositionCallback;
            l.Search = LookUpReadSearchCallback;
            // The highlight starts on the open company's own row (another
            // company may bear its name).
            const auto* current = CompanyRecord();
            const std::string start = Trim(current->CompanyId);
            std::snprintf(d.KeyBuffer, sizeof d.KeyBuffer, "%s", start.c_str());
            l.StartMode = start.empty()                                    ? LK_START_FIRST
                          : PositionOnCompanyRow(list, *current, c.record) ? LK_REDRAW
                                                                           : LK_START_SEARCH;
            g_copyList = &c;
            LookUpProcessDlg(&l, 6);
            g_copyList = nullptr;
        }
        FxWindowClose(&c.window, 1);
    }
    FxAppEnd(&c.fx);
    list.Close();
    return 0;
}
