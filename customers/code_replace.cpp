// The replacement of a customer, product or service code in every file that
// holds it (see customers/code_replace.h).
#include "customers/code_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/catalogue.h"
#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/records/code_fields.h"
#include "bwps/records/general.h"
#include "bwps/records/masters.h"
#include "bwps/records/products.h"
#include "bwps/records/sales.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "recman.h"
#include "session/data/replace_run.h"
#include "text_encoding.h"

namespace bwps::customers {
namespace {

using records::CodeField;
using records::CodeWalk;

// Data files whose entry has this kind are walked only when the store is interfaced to accounting.
constexpr int kAccountingFolder = 3;
// Record buffer size for every get in this file. The length actually read comes back through
// BytesRead.
constexpr int kWorkLength = 4096;
// Suffix of the changed copy made beside each register file that holds the old code.
constexpr const char* kCopySuffix = ".RPL";

// Customer codes use the customer record's code width. Products and services both use the product
// record's code width.
int CodeWidth(CodeKind kind)
{
    return kind == CodeKind::Customer ? static_cast<int>(sizeof(CustomerRecord::Code))
                                      : static_cast<int>(sizeof(TagProduct::Code));
}

// Any kind other than customer or service maps to the product file.
FileNo MasterFile(CodeKind kind)
{
    switch (kind) {
        case CodeKind::Customer:
            return FileNo::Customers;
        case CodeKind::Service:
            return FileNo::Services;
        default:
            return FileNo::Products;
    }
}

using text::Trim;

using bwps::encoding::SameIgnoringCase;

// One code field of a record read into a buffer of n bytes.
struct Field {
    // Points into a record buffer. Text and Put use the width bytes that start here.
    uint8_t* at;
    int width;
    std::string Text() const
    {
        return text::FieldText(reinterpret_cast<const char*>(at), static_cast<size_t>(width));
    }
    // The new code, the rest of the field cleared: a key over the field
    // then equals the key of a record written with the code.
    void Put(const std::string& code) const
    {
        text::Put(reinterpret_cast<char*>(at), static_cast<size_t>(width), code);
    }
};

// One replacement's walk over the files. It holds the old and new codes, their field width, the
// progress callback, and the register copies made so far, which ReplaceCode later renames or
// removes.
class Run {
public:
    // progress is kept by reference, so the caller's function must outlive the Run.
    Run(CodeKind kind, const std::string& oldCode, const std::string& newCode,
        const std::function<void(const char*)>& progress)
        : kind_(kind), old_(oldCode), new_(newCode), width_(CodeWidth(kind)), progress_(progress)
    {
    }

    Status WalkTable(const CodeField& row);
    Status WalkProductReferences(Table& master);
    Status RekeyMaster(Table& master);
    bool PrepareRegisterFiles(ReplaceOutcome& outcome);
    const std::vector<std::pair<std::string, std::string>>& Copies() const { return copies_; }
    void RemoveCopies();

private:
    // Scans every record in stored order; fields(buffer, n) gives the code
    // fields to compare (ignoring case) in one record.
    template <class Fields>
    Status Scan(Table& t, Fields fields);
    // Key 0 begins with the code: each record of the old code (exactly) is
    // rewritten, then the search starts again from the old code.
    Status Keyed(Table& t);
    Status Rekey(Table& t);

    // Records the name of the file at hand, reports it at once, and keeps it for Count's lines.
    void Show(FileNo file)
    {
        name_ = GetDataFileName(No(file));
        if (progress_)
            progress_(name_.c_str());
    }
    // The records of the file at hand walked so far, shown at most five
    // times a second (and at the end).
    void Count(long long done, long long total, bool last)
    {
        // The last call always shows. A total below done is shown as done; for example, 12 records
        // read when RecordCount said 10 shows "12 of 12".
        const auto now = std::chrono::steady_clock::now();
        if (!progress_ || (!last && now - shownAt_ < std::chrono::milliseconds(200)))
            return;
        shownAt_ = now;
        const std::string line =
            name_ + " " + std::to_string(done) + " of " + std::to_string(std::max(done, total));
        progress_(line.c_str());
    }

    CodeKind kind_;
    std::string old_, new_;
    int width_;
    const std::function<void(const char*)>& progress_;
    std::string name_;
    std::chrono::steady_clock::time_point shownAt_{};
    std::vector<std::pair<std::string, std::string>> copies_;  // copy, target
};

template <class Fields>
Status Run::Scan(Table& t, Fields fields)
{
    std::vector<uint8_t> buffer(kWorkLength, 0);
    KeyBuffer key;
    int op = B_STEP_FIRST;
    // A negative RecordCount is clamped to 0 and only affects the shown total.
    const long long total = std::max(0, t.RecordCount());
    for (long long done = 0;; ++done) {
        // Step operations walk the stored order rather than a key.
        const Status s = t.Get(op, key.bytes, buffer.data(), kWorkLength);
        // End of file or key not found ends the walk without error. The final count is shown only
        // when at least one record was read.
        if (s.Is(B_END_OF_FILE) || s.Is(B_KEY_NOT_FOUND)) {
            if (done > 0)
                Count(done, total, true);
            return {};
        }
        if (!s.Ok())
            return s;
        Count(done + 1, total, false);
        // Records may differ in length. Fields are taken only within the bytes read, and the
        // update writes back exactly n bytes.
        const int n = t.BytesRead();
        bool changed = false;
        for (const Field& f : fields(buffer.data(), n)) {
            // Case is ignored here: an old code "ab12" matches a stored "AB12", which then takes
            // the new code.
            if (SameIgnoringCase(f.Text(), old_)) {
                f.Put(new_);
                changed = true;
            }
        }
        // Records without a match are never written.
        if (changed) {
            const Status w = t.Write(B_UPDATE, buffer.data(), n, &key);
            if (!w.Ok())
                return w;
        }
        op = B_STEP_NEXT;
    }
}

Status Run::Keyed(Table& t)
{
    const Status k = t.SetKey(0);
    if (!k.Ok())
        return k;
    std::vector<uint8_t> buffer(kWorkLength, 0);
    for (;;) {
        KeyBuffer key;
        // A fresh key buffer holding the old code on each pass, so every GE starts from the old
        // code again.
        std::memcpy(key.bytes, old_.data(), old_.size());
        const Status s = t.Get(B_GET_GE, key.bytes, buffer.data(), kWorkLength);
        if (s.Is(B_END_OF_FILE) || s.Is(B_KEY_NOT_FOUND))
            return {};
        if (!s.Ok())
            return s;
        const int n = t.BytesRead();
        const Field code{buffer.data(), width_};
        // The walk stops at the first record past the old code or one too short for the code
        // field. The comparison is exact, so case counts here.
        if (n < width_ || code.Text() != old_)
            return {};
        // The rewritten record no longer has a key starting with the old code, so the next GE
        // finds the following record. With old "A1" and records A1/x, A1/y and A2, x and y are
        // rewritten and the walk stops at A2.
        code.Put(new_);
        const Status w = t.Write(B_UPDATE, buffer.data(), n, &key);
        if (!w.Ok())
            return w;
    }
}

// The one record under the code: the copy under the new code is inserted
// before the old record is deleted.
Status Run::Rekey(Table& t)
{
    std::vector<uint8_t> buffer(kWorkLength, 0);
    KeyBuffer key;
    std::memcpy(key.bytes, old_.data(), old_.size());
    // No record under the old code means there is nothing to rekey, and the walk succeeds.
    Status s = t.Get(B_GET_EQUAL, key.bytes, buffer.data(), kWorkLength);
    if (s.NotFound())
        return {};
    if (!s.Ok())
        return s;
    const int n = t.BytesRead();
    Field{buffer.data(), width_}.Put(new_);
    KeyBuffer newKey;
    // Because the insert comes first, a failed insert leaves the old record as it was.
    s = t.Write(B_INSERT, buffer.data(), n, &newKey);
    if (!s.Ok())
        return s;
    key.Clear();
    std::memcpy(key.bytes, old_.data(), old_.size());
    // The old record is fetched again by its key so that the delete acts on it rather than on the
    // inserted copy.
    s = t.Get(B_GET_EQUAL, key.bytes, buffer.data(), kWorkLength);
    if (!s.Ok())
        return s;
    return t.Write(B_DELETE, buffer.data(), t.BytesRead(), &key);
}

Status Run::WalkTable(const CodeField& row)
{
    Table t;
    Status s = t.Open(row.file);
    if (!s.Ok())
        return s;
    Show(row.file);
    const int width = width_;
    // A field is returned only when the offset is not negative and the whole width lies within the
    // n bytes read. For example, with offset 40 and n = 50, any width over 10 yields no field.
    auto at = [width](uint8_t* b, int n, int offset) {
        std::vector<Field> out;
        if (offset >= 0 && offset + width <= n)
            out.push_back(Field{b + offset, width});
        return out;
    };
    // Keyed and KeyedThenScan work through key 0 from the old code. Rekey uses whatever key the
    // freshly opened file is on. TwoFields compares both offsets in each record. Scan and
    // SalesLines fall through to the cases below.
    switch (row.walk) {
        case CodeWalk::Keyed:
            return Keyed(t);
        case CodeWalk::Rekey:
            return Rekey(t);
        case CodeWalk::TwoFields:
            return Scan(t, [&](uint8_t* b, int n) {
                auto out = at(b, n, row.offset);
                for (const Field& f : at(b, n, row.second))
                    out.push_back(f);
                return out;
            });
        case CodeWalk::KeyedThenScan:
            s = Keyed(t);
            if (!s.Ok())
                return s;
            return Scan(t, [&](uint8_t* b, int n) { return at(b, n, row.second); });
        case CodeWalk::Scan:
        case CodeWalk::SalesLines:
            break;
    }
    // For sales headers, records whose sale type is the second-customer document kind hold the
    // code at LayawayCustomer instead of row.offset. A record too short to hold the type uses
    // row.offset.
    if (kind_ == CodeKind::Customer && row.file == FileNo::SalesHeader) {
        return Scan(t, [&](uint8_t* b, int n) {
            const bool second = n > static_cast<int>(offsetof(TagSalesHdr, Type)) &&
                                SaleTypeIs(static_cast<char>(b[offsetof(TagSalesHdr, Type)]),
                                           records::kSecondCustomerDocument) != 0;
            return at(
                b, n,
                second ? static_cast<int>(offsetof(TagSalesHdr, LayawayCustomer)) : row.offset);
        });
    }
    // For charge headers, only records whose kind byte is 'C' or 'G' are compared. Other records,
    // and records too short to hold the kind byte, give no field.
    if (kind_ == CodeKind::Customer && row.file == FileNo::ChargeHeader) {
        return Scan(t, [&](uint8_t* b, int n) {
            const bool charge =
                n > records::kChargeHeaderKind &&
                (b[records::kChargeHeaderKind] == 'C' || b[records::kChargeHeaderKind] == 'G');
            return charge ? at(b, n, row.offset) : std::vector<Field>{};
        });
    }
    // Every other row compares one field at row.offset.
    return Scan(t, [&](uint8_t* b, int n) { return at(b, n, row.offset); });
}

// Called with the caller's product master, which is already on key 0. Each product's two reference
// fields are compared and rewritten like any other code field.
Status Run::WalkProductReferences(Table& master)
{
    Show(FileNo::Products);
    const int width = width_;
    return Scan(master, [width](uint8_t* b, int n) {
        std::vector<Field> out;
        for (int offset : {records::kProductReference1, records::kProductReference2})
            if (offset + width <= n)
                out.push_back(Field{b + offset, width});
        return out;
    });
}

// Moves the master record to the new code. ReplaceCode does this last, after every reference has
// been walked.
Status Run::RekeyMaster(Table& master)
{
    const Status k = master.SetKey(0);
    if (!k.Ok())
        return k;
    return Rekey(master);
}

bool IsRegisterFileName(const std::string& name)
{
    // Example: "REG01.DB" and "reg.db" match, since names need six characters at least and case is
    // ignored; "regs.dbf" does not.
    if (name.size() < 6)
        return false;
    std::string lower = name;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.compare(0, 3, "reg") == 0 && lower.compare(lower.size() - 3, 3, ".db") == 0;
}

std::string DataFolder()
{
    // Trailing slashes are dropped so folder + "/" + name has a single slash. A lone "/" is kept.
    std::string folder = GetSessionPaths()->DataPath;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Reads a register detail file whole; false on a read failure.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& bytes, bool& opened)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // opened tells the caller whether the open or the read failed, which picks the message
    // reported.
    opened = fd >= 0;
    if (fd < 0)
        return false;
    bytes.clear();
    uint8_t chunk[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            // An interrupted read is retried; any other read error ends with false.
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    return ok;
}

// The register detail files that hold the code get a changed copy beside
// them; the list of copies is kept for the renames.
bool Run::PrepareRegisterFiles(ReplaceOutcome& outcome)
{
    const std::string folder = DataFolder();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return true;  // no folder to list: no register files
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir))
        if (IsRegisterFileName(e->d_name))
            names.push_back(e->d_name);
    ::closedir(dir);
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        // lstat leaves symbolic links unfollowed, so they are skipped along with every other entry
        // that is not a regular file.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (progress_)
            progress_(name.c_str());
        std::vector<uint8_t> bytes;
        bool opened = false;
        if (!ReadWhole(path, bytes, opened)) {
            outcome.message = opened ? bwps::msg::kRegisterRead : bwps::msg::kRegisterOpen;
            outcome.failed = path;
            return false;
        }
        bool changed = false;
        const size_t line = static_cast<size_t>(records::kRegisterLineLength);
        // The file is read as fixed lines of kRegisterLineLength bytes, with the code at
        // kRegisterLineCode in each. A partial line at the end is left unchanged.
        for (size_t at = 0; at + line <= bytes.size(); at += line) {
            const Field code{bytes.data() + at + records::kRegisterLineCode, width_};
            if (SameIgnoringCase(code.Text(), old_)) {
                code.Put(new_);
                changed = true;
            }
        }
        if (!changed)
            continue;
        // The original is left untouched here. The copy holds the new bytes until ReplaceCode
        // renames it after the batch commits.
        const std::string copy = path + kCopySuffix;
        const int fd =
            ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
        const bool written =
            fd >= 0 && ::fchmod(fd, st.st_mode & 07777) == 0 && WriteWholeFile(fd, bytes);
        if (fd >= 0)
            ::close(fd);
        // The copy is listed before the write is checked, so RemoveCopies also deletes a partly
        // written copy.
        copies_.emplace_back(copy, path);
        if (!written) {
            outcome.message = bwps::msg::kNotWritten;
            outcome.failed = path;
            return false;
        }
    }
    return true;
}

void Run::RemoveCopies()
{
    for (const auto& [copy, target] : copies_)
        std::remove(copy.c_str());
    copies_.clear();
}

// Refuses a new code that is empty, too long or taken; message 0 when free.
ReplaceOutcome CheckNewCode(CodeKind kind, Table& master, const std::string& oldCode,
                            const std::string& newCode)
{
    // Checks run in this order: empty codes, length, the master file, then the other item file.
    // The message stays 0 only when every check passes.
    ReplaceOutcome outcome;
    if (newCode.empty() || oldCode.empty()) {
        outcome.message = bwps::msg::kNoCode;
        return outcome;
    }
    // A code fits in width − 1 characters, so a field of 11 bytes takes at most 10.
    if (static_cast<int>(newCode.size()) > CodeWidth(kind) - 1) {
        outcome.message = bwps::msg::kTooLong;
        return outcome;
    }
    // the refusal names the file that holds the code
    const int productHasIt = bwps::msg::kProductCode, serviceHasIt = bwps::msg::kItemExists;
    const int exists = kind == CodeKind::Customer  ? bwps::msg::kCustomerExists
                       : kind == CodeKind::Product ? productHasIt
                                                   : serviceHasIt;
    std::vector<uint8_t> buffer(kWorkLength, 0);
    KeyBuffer key;
    std::memcpy(key.bytes, newCode.data(), newCode.size());
    Status s = master.Get(B_GET_EQUAL, key.bytes, buffer.data(), kWorkLength);
    if (s.Ok()) {
        outcome.message = exists;
        return outcome;
    }
    // Any error other than not found is returned as the status, with no message.
    if (!s.Is(B_KEY_NOT_FOUND)) {
        outcome.status = s;
        return outcome;
    }
    if (kind != CodeKind::Customer) {
        // products and services share their codes
        Table other;
        s = other.Open(kind == CodeKind::Product ? FileNo::Services : FileNo::Products);
        if (s.Ok()) {
            key.Clear();
            std::memcpy(key.bytes, newCode.data(), newCode.size());
            s = other.Get(B_GET_EQUAL, key.bytes, buffer.data(), kWorkLength);
        }
        // Any answer other than not found refuses the code, an open or read error included. The
        // error is reported, and the message names the other file.
        if (!s.Is(B_KEY_NOT_FOUND)) {
            if (!s.Ok())
                s.Report();
            outcome.message = kind == CodeKind::Product ? serviceHasIt : productHasIt;
            return outcome;
        }
    }
    return outcome;
}

}  // namespace

// Customers and services are recognised by their file numbers; any other number counts as
// products.
CodeKind CodeKindOfFile(int fileNumber)
{
    if (fileNumber == No(FileNo::Customers))
        return CodeKind::Customer;
    if (fileNumber == No(FileNo::Services))
        return CodeKind::Service;
    return CodeKind::Product;
}

namespace {

// The caller's master file (or the file opened here) on key 0 for as long
// as it lives; the caller's key is put back at the end.
struct MasterOnKey0 {
    Table master;
    int savedKey = 0, savedSecond = 0;
    Status opened;
    // Keys are saved and key 0 set only when the borrow succeeds, and the destructor restores them
    // only in that case.
    MasterOnKey0(CodeKind kind, Table& callers)
    {
        opened = master.Borrow(MasterFile(kind), callers);
        if (!opened.Ok())
            return;
        master.Keys(savedKey, savedSecond);
        master.SetKey(0);
    }
    ~MasterOnKey0()
    {
        if (opened.Ok())
            master.SetKey(savedKey, savedSecond);
    }
    // Copying is deleted so the caller's key is set back exactly once.
    MasterOnKey0(const MasterOnKey0&) = delete;
    MasterOnKey0& operator=(const MasterOnKey0&) = delete;
};

}  // namespace

// Checks only and writes nothing. Both codes are trimmed before the checks.
ReplaceOutcome CheckReplacementCode(CodeKind kind, Table& masterFile, const std::string& oldText,
                                    const std::string& newText)
{
    MasterOnKey0 m(kind, masterFile);
    ReplaceOutcome outcome;
    outcome.status = m.opened;
    if (!outcome.status.Ok())
        return outcome;
    return CheckNewCode(kind, m.master, Trim(oldText), Trim(newText));
}

ReplaceOutcome ReplaceCode(CodeKind kind, Table& masterFile, const std::string& oldText,
                           const std::string& newText,
                           const std::function<void(const char*)>& progress)
{
    const std::string oldCode = Trim(oldText), newCode = Trim(newText);
    MasterOnKey0 m(kind, masterFile);
    Table& master = m.master;
    ReplaceOutcome outcome;
    outcome.status = m.opened;
    if (!outcome.status.Ok())
        return outcome;

    outcome = CheckNewCode(kind, master, oldCode, newCode);
    if (!outcome.Ok())
        return outcome;
    // the master record under the old code, held by this run to its end
    std::vector<uint8_t> buffer(kWorkLength, 0);
    KeyBuffer key;
    // The copy is capped one byte below the key buffer size, so the key ends in a zero byte.
    std::memcpy(key.bytes, oldCode.data(), std::min(oldCode.size(), sizeof key.bytes - 1));
    // Every record write below goes into this batch, which is aborted on failure or committed at
    // the end.
    WriteBatch batch;
    if (!batch.Begun().Ok()) {
        outcome.status = batch.Begun();
        return outcome;
    }
    // The old master record is locked without waiting. A lock held elsewhere, or an old code with
    // no master record, ends the run here with that status.
    outcome.status =
        master.Get(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, key.bytes, buffer.data(), kWorkLength);
    if (!outcome.status.Ok())
        return outcome;

    Run run(kind, oldCode, newCode, progress);
    const bool interfaced = IsInterfacedToAccounting() != 0;
    // The kind bit a table row must carry to be walked for this replacement.
    const uint8_t wanted =
        kind == CodeKind::Service ? records::kServiceCodes : records::kCustomerCodes;
    auto walk = [&](const auto& table) -> bool {
        for (const CodeField& row : table) {
            if ((row.kinds & wanted) == 0)
                continue;
            const DataFileEntry* entry = GetDataFileEntry(No(row.file));
            // Files of the accounting kind are skipped when the store is not interfaced to
            // accounting.
            if (entry != nullptr && entry->Kind == kAccountingFolder && !interfaced)
                continue;
            outcome.status = run.WalkTable(row);
            if (!outcome.status.Ok())
                return false;
            // Register files are handled right after the SalesLines row, and only when that row's
            // table walk succeeded.
            if (row.walk == CodeWalk::SalesLines && !run.PrepareRegisterFiles(outcome))
                return false;
        }
        return true;
    };
    bool ok = kind == CodeKind::Customer ? walk(records::kCustomerCodeFields)
                                         : walk(records::kItemCodeFields);
    // The order is: every table row, then product references for products only, then the master
    // record. Any failure skips the remaining steps.
    if (ok && kind == CodeKind::Product) {
        outcome.status = run.WalkProductReferences(master);
        ok = outcome.status.Ok();
    }
    if (ok) {
        outcome.status = run.RekeyMaster(master);
        ok = outcome.status.Ok();
    }
    const std::string folder = DataFolder();
    const std::string runName = NewReplaceRunName();
    // When register copies exist, the run record and a marker listing each copy with its target
    // are written before the batch commits.
    if (ok && !run.Copies().empty()) {
        outcome.status = WriteReplaceRunRecord(runName);
        ok = outcome.status.Ok();
        if (ok && !WriteReplaceMarker(folder, runName, run.Copies())) {
            outcome.message = bwps::msg::kNotWritten;
            outcome.failed = ReplaceMarkerPath(folder);
            ok = false;
        }
    }
    // On failure the batch is aborted and the copies and marker are removed, so no register file
    // changes.
    if (!ok) {
        batch.Abort();
        run.RemoveCopies();
        std::remove(ReplaceMarkerPath(folder).c_str());
        return outcome;
    }
    // A failed commit gets the same cleanup of copies and marker.
    outcome.status = batch.Commit();
    if (!outcome.status.Ok()) {
        run.RemoveCopies();
        std::remove(ReplaceMarkerPath(folder).c_str());
        return outcome;
    }
    // Only after a commit do the copies replace the register files. The marker is then removed and
    // the folder synced.
    if (!run.Copies().empty()) {
        RenameReplaceCopies(folder, run.Copies());
        std::remove(ReplaceMarkerPath(folder).c_str());
        SyncFolder(folder);
    }
    return outcome;
}

bool FinishCodeReplacement(const char* dataFolder)
{
    // Hands the data folder to FinishReplaceRun and returns its answer.
    return FinishReplaceRun(dataFolder);
}

}  // namespace bwps::customers
