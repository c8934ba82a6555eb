// The backup library: archives of a data folder and their restore.
#include "backup_library.h"

#include <archive.h>
#include <archive_entry.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include "aside_file.h"
#include "ownership.h"
#include "text_encoding.h"

namespace fs = std::filesystem;

namespace {

// ---- Names
//
// Every name the library hands on is UTF-8. The store's texts are
// Windows-1252, and an earlier build named some files in it: a name that is
// not UTF-8 is read as Windows-1252.

// A name as UTF-8: kept when it is, else read as Windows-1252 (the five
// bytes the code page leaves without a character stand for the control
// characters of their number). Byte 0x1F stays itself: the stored texts
// show it as a check mark, but in a name on disk it was only ever the
// control character, and the archives name their files so.
std::string Utf8Name(const std::string& bytes)
{
    namespace encoding = bwps::encoding;
    if (encoding::IsUtf8(bytes))
        return bytes;
    std::string out;
    for (size_t from = 0;;) {
        const size_t mark = bytes.find(encoding::kShownCheckMark, from);
        out += encoding::Utf8FromStored(std::string_view(bytes).substr(
            from, mark == std::string::npos ? std::string::npos : mark - from));
        if (mark == std::string::npos)
            return out;
        out += encoding::kShownCheckMark;
        from = mark + 1;
    }
}

constexpr const char* kInfoName = "BACKUP.INF";
constexpr const char* kExtension = ".tgz";
// The description lists every file; it is read whole up to this size.
constexpr size_t kInfoLimit = 16u << 20;

// ---- The description of an archive
//
// "BACKUP.INF" comes first: "kind=POS-" (or "ACCT-"), "files=N",
// "source=FOLDER", "company=NAME" and "folder=FOLDER" (the company the
// archive holds: archives of earlier builds have neither), then one line a
// file: "file=SIZE CRC NAME" (the size in
// bytes, the CRC-32 of its bytes in 8 hex digits, its path in the folder).
// A restore takes an archive only when it holds exactly the files listed,
// each of its size and checksum.

uint32_t Crc32(uint32_t crc, const void* data, size_t size)
{
    return static_cast<uint32_t>(
        crc32(crc, static_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

struct Listed {
    int64_t size = 0;
    uint32_t crc = 0;
};

struct Description {
    std::string kind;
    std::string company, folder;
    long files = -1;
    std::map<std::string, Listed> listed;
};

// False when a line is not of the form above.
bool ParseDescription(const std::string& text, Description& d, std::string& error)
{
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.rfind("kind=", 0) == 0) {
            d.kind = line.substr(5);
        } else if (line.rfind("company=", 0) == 0) {
            // an earlier build wrote the name in the stored character set
            d.company = Utf8Name(line.substr(8));
        } else if (line.rfind("folder=", 0) == 0) {
            d.folder = Utf8Name(line.substr(7));
        } else if (line.rfind("files=", 0) == 0) {
            char* stop = nullptr;
            d.files = std::strtol(line.c_str() + 6, &stop, 10);
            if (*stop != '\0' || d.files < 0) {
                error = "its description is damaged";
                return false;
            }
        } else if (line.rfind("file=", 0) == 0) {
            long long size = -1;
            unsigned crc = 0;
            int used = 0;
            if (std::sscanf(line.c_str() + 5, "%lld %8x %n", &size, &crc, &used) < 2 || used == 0 ||
                size < 0 || line.size() <= 5 + static_cast<size_t>(used)) {
                error = "its description is damaged";
                return false;
            }
            const std::string name = line.substr(5 + static_cast<size_t>(used));
            if (!d.listed.emplace(name, Listed{size, crc}).second) {
                error = "its description lists \"" + name + "\" twice";
                return false;
            }
        }
    }
    if (d.files != static_cast<long>(d.listed.size())) {
        error = "its description does not list its files";
        return false;
    }
    return true;
}

// How far a pass through a file of `size` bytes is: `tell` hears the per
// cent of it done each time the pass crosses a BACKUP_FILE_STEP_BYTES mark
// short of the end, and stops the pass by answering false.
using TellPercent = std::function<bool(int percent)>;

class FileSteps {
public:
    FileSteps(int64_t size, TellPercent tell) : size_(size), tell_(std::move(tell)) {}
    // `done` bytes of it are through; false once the caller asked to stop.
    bool Through(int64_t done)
    {
        const int64_t before = done_;
        done_ = done;
        if (size_ <= 0 || done >= size_ ||
            done / BACKUP_FILE_STEP_BYTES == before / BACKUP_FILE_STEP_BYTES)
            return true;
        return tell_(static_cast<int>(done * 100 / size_));
    }

private:
    int64_t size_;
    int64_t done_ = 0;
    TellPercent tell_;
};

// The file's size and checksum, read through once; `within` hears how far
// through a large one the reading is, and stops it (`stopped`).
bool Measure(const std::string& path, Listed& out, const TellPercent& within, bool& stopped,
             std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    ::fstat(fd, &st);
    FileSteps steps(st.st_size, within);
    char buffer[65536];
    out = Listed{};
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        out.crc = Crc32(out.crc, buffer, static_cast<size_t>(n));
        out.size += n;
        if (!steps.Through(out.size)) {
            stopped = true;
            break;
        }
    }
    ::close(fd);
    return true;
}

// ---- The callback

// A text into a field of the callback's data: cut, when it is longer, at
// the end of a character, so that what the caller reads is UTF-8.
template <size_t N>
void PutText(char (&field)[N], const std::string& text)
{
    const std::string cut = bwps::encoding::Utf8Cut(text, std::string::npos, N - 1);
    std::memcpy(field, cut.data(), cut.size());
    field[cut.size()] = '\0';
}

struct Run {
    BackupCallbackBlock* callback;
    int kind;

    int Ask(int event, void* data, int parameter = 0) const
    {
        if (callback == nullptr || callback->prompt == nullptr)
            return BACKUP_ANSWER_GO_ON;
        return callback->prompt(kind, event, parameter, data);
    }
    // An error (kind 1), a notice (2) or a question (3); the answer.
    int Message(int messageKind, const char* format, ...) const
        __attribute__((format(printf, 3, 4)))
    {
        BackupMessageData data{};
        data.kind = messageKind;
        char text[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        PutText(data.text, text);
        return Ask(BACKUP_EVENT_MESSAGE, &data);
    }
    void Total(int total) const
    {
        BackupProgressData data{};
        data.phase = BACKUP_PHASE_TOTAL;
        data.value1 = total;
        data.which = 2;
        Ask(BACKUP_EVENT_PROGRESS, &data);
    }
    // false when the caller asked to stop.
    bool Step(int done, const std::string& text) const
    {
        BackupProgressData data{};
        data.phase = BACKUP_PHASE_STEP;
        data.value1 = done;
        data.which = 2;
        PutText(data.text, text);
        return Ask(BACKUP_EVENT_PROGRESS, &data) != BACKUP_ANSWER_STOP;
    }
    // Part of a large file written; false when the caller asked to stop.
    bool Within(int file, int percent, const std::string& name) const
    {
        return InFile(BACKUP_PHASE_WITHIN_FILE, file, percent, name);
    }
    // A file read for its checksum; false when the caller asked to stop.
    bool Checking(int file, int percent, const std::string& name) const
    {
        return InFile(BACKUP_PHASE_CHECK, file, percent, name);
    }
    // How far into a file a phase is; false when the caller asked to stop.
    bool InFile(int phase, int file, int percent, const std::string& name) const
    {
        BackupProgressData data{};
        data.phase = phase;
        data.value1 = file;
        data.value2 = percent;
        data.which = 2;
        PutText(data.text, name);
        return Ask(BACKUP_EVENT_PROGRESS, &data) != BACKUP_ANSWER_STOP;
    }
    void Finished(bool completed) const
    {
        BackupFlagData data{};
        data.flag = completed ? 1 : 0;
        Ask(BACKUP_EVENT_FINISHED, &data);
    }
    // A folder that is not there: asks for the disk until it is, or the
    // caller stops. make: a missing folder is made (a backup's target).
    bool Reach(const std::string& folder, bool make) const
    {
        for (;;) {
            std::error_code ec;
            if (fs::is_directory(folder, ec))
                return true;
            if (make && !IsDriveForm(folder) && fs::create_directories(folder, ec) && !ec)
                return true;
            if (make && !IsDriveForm(folder) && fs::is_directory(folder, ec))
                return true;
            char text[260];
            PutText(text, folder);
            if (Ask(BACKUP_EVENT_NO_DISK, text) == BACKUP_ANSWER_STOP)
                return false;
        }
    }
    // "A:/": a drive named by its letter, which this system never has.
    static bool IsDriveForm(const std::string& folder)
    {
        return folder.size() >= 2 && std::isalpha(static_cast<unsigned char>(folder[0])) &&
               folder[1] == ':';
    }
};

const char* Prefix(int kind)
{
    return kind == BACKUP_KIND_ACCOUNTING ? "ACCT-" : "POS-";
}
const char* KindName(int kind)
{
    return kind == BACKUP_KIND_ACCOUNTING ? "accounting" : "point-of-sale";
}

std::string Text(const char* text)
{
    return text != nullptr ? text : "";
}

// The folder as a lexically normal absolute path without a final '/'.
std::string Canonical(const std::string& folder)
{
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// a is b, or lies inside it.
bool Within(const std::string& a, const std::string& b)
{
    return a == b || (a.size() > b.size() && a.compare(0, b.size(), b) == 0 &&
                      (b == "/" || a[b.size()] == '/'));
}

// A field of the callback as one line of the description: up to its NUL,
// line ends made blanks.
std::string OneLine(const char* field, size_t size)
{
    std::string text(field, strnlen(field, size));
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

bool SyncPath(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
bool SyncFolder(const std::string& folder)
{
    return SyncPath(folder, O_RDONLY | O_DIRECTORY);
}

// A file of a folder: its path inside the folder as the disk has it, and
// the name the archive gives it (UTF-8).
struct FolderFile {
    std::string disk, name;
};

// The files of a folder, by their paths inside it, in name order. The
// record manager's shared-memory index ("-shm") is rebuilt on open and
// left out, and so are its transaction markers; links and special files
// are left out. A name that is not UTF-8 is archived as Windows-1252 read
// once; when the folder also holds a file of that UTF-8 name, the backup
// is refused (`error` names both), since one of the two would be lost.
bool ListFiles(const std::string& root, std::vector<FolderFile>& files, std::string& error)
{
    std::vector<std::string> out;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end;
    if (ec) {
        error = ec.message();
        return false;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            error = ec.message();
            return false;
        }
        const fs::directory_entry& e = *it;
        if (e.is_symlink(ec) || !e.is_regular_file(ec))
            continue;
        const std::string name = e.path().filename().string();
        if (name.size() > 4 && name.compare(name.size() - 4, 4, "-shm") == 0)
            continue;
        // A transaction marker belongs to the process that made it and names
        // files by their paths here: never part of a copy.
        if (name.rfind(".recman-tx-", 0) == 0)
            continue;
        out.push_back(e.path().lexically_relative(root).string());
    }
    std::map<std::string, std::string> byName;
    for (const std::string& disk : out) {
        const std::string name = Utf8Name(disk);
        const auto [at, added] = byName.emplace(name, disk);
        if (!added) {
            error = "it holds both \"" + name +
                    "\" and an older file of that name written in "
                    "Windows-1252: keep one of them";
            return false;
        }
    }
    files.clear();
    for (const auto& [name, disk] : byName)
        files.push_back({disk, name});
    return true;
}

// ---- Backup

std::string ArchiveName(int kind, const std::string& target)
{
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string base = std::string(Prefix(kind)) + stamp;
    std::string name = base + kExtension;
    std::error_code ec;
    for (int n = 2; fs::exists(target + "/" + name, ec); ++n)
        name = base + "-" + std::to_string(n) + kExtension;
    return name;
}

// Writes the file into the archive; `within` hears how far through a large
// one the writing is, and stops it (`stopped`).
bool AddFile(archive* a, const std::string& root, const FolderFile& file, const Listed& listed,
             const TellPercent& within, bool& stopped, std::string& error)
{
    const std::string& relative = file.name;
    const std::string path = root + "/" + file.disk;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = relative + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    ::fstat(fd, &st);
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, relative.c_str());  // UTF-8, written as it is
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, st.st_mode & 0777);
    archive_entry_set_size(e, listed.size);
    archive_entry_set_mtime(e, st.st_mtime, 0);
    bool ok = archive_write_header(a, e) == ARCHIVE_OK;
    char buffer[65536];
    la_int64_t left = listed.size;
    uint32_t crc = 0;
    FileSteps steps(listed.size, within);
    while (ok && left > 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        const ssize_t take = std::min<ssize_t>(n, static_cast<ssize_t>(left));
        crc = Crc32(crc, buffer, static_cast<size_t>(take));
        ok = archive_write_data(a, buffer, take) == take;
        left -= take;
        if (ok && !steps.Through(listed.size - left)) {
            stopped = true;
            break;
        }
    }
    if (stopped) {
        archive_entry_free(e);
        ::close(fd);
        return true;
    }
    // A file that changed after it was described fails the backup.
    if (ok && (left > 0 || crc != listed.crc || st.st_size != listed.size)) {
        error = relative + ": the file changed while it was read";
        ok = false;
    }
    if (!ok && error.empty())
        error = relative + ": " + archive_error_string(a);
    archive_entry_free(e);
    ::close(fd);
    return ok;
}

// Hidden archives of backups that were killed while they wrote: nobody
// holds them (a running backup holds its own).
void RemoveKilledBackups(int kind, const std::string& target)
{
    const std::string prefix = std::string(".") + Prefix(kind);
    const std::string middle = std::string(kExtension) + ".";
    DIR* d = ::opendir(target.c_str());
    if (d == nullptr)
        return;
    std::vector<std::string> found;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) == 0 && name.find(middle) != std::string::npos)
            found.push_back(target + "/" + name);
    }
    ::closedir(d);
    for (const std::string& path : found) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
}

int Backup(int kind, const char* sourceText, const char* baseText, const char* targetText,
           BackupCallbackBlock* callback)
{
    const Run run{callback, kind};
    const std::string sourceIn = Text(sourceText), targetIn = Text(targetText);
    if (sourceIn.empty() || targetIn.empty()) {
        run.Message(BACKUP_MESSAGE_ERROR, "Both folders are needed for a backup.");
        return BACKUP_FAILED;
    }
    if (!run.Reach(sourceIn, false))
        return BACKUP_STOPPED;
    const std::string source = Canonical(sourceIn);
    const std::string base = Text(baseText).empty() ? std::string() : Canonical(baseText);
    if (!Run::IsDriveForm(targetIn) && Within(Canonical(targetIn), source)) {
        run.Message(BACKUP_MESSAGE_ERROR,
                    "The backup cannot be kept inside the data folder %s: choose another folder.",
                    source.c_str());
        return BACKUP_FAILED;
    }
    if (!run.Reach(targetIn, true))
        return BACKUP_STOPPED;
    const std::string target = Canonical(targetIn);
    if (!base.empty() && (source == base || target == base)) {
        run.Message(BACKUP_MESSAGE_ERROR, "The program's shared folder %s is not a data folder.",
                    base.c_str());
        return BACKUP_FAILED;
    }

    std::vector<FolderFile> files;
    std::string error;
    if (!ListFiles(source, files, error)) {
        run.Message(BACKUP_MESSAGE_ERROR, "The folder %s cannot be backed up: %s", source.c_str(),
                    error.c_str());
        return BACKUP_FAILED;
    }
    // Each file read through for its description, told as it goes.
    run.Total(static_cast<int>(files.size()));
    std::vector<Listed> listed(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& name = files[i].name;
        if (name.find('\n') != std::string::npos) {
            run.Message(BACKUP_MESSAGE_ERROR,
                        "The file name \"%s\" holds a line end: rename the file.", name.c_str());
            return BACKUP_FAILED;
        }
        const int number = static_cast<int>(i + 1);
        const auto within = [&](int percent) { return run.Checking(number, percent, name); };
        bool stopped = !run.Checking(number, 0, name);
        if (!stopped && !Measure(source + "/" + files[i].disk, listed[i], within, stopped, error)) {
            run.Message(BACKUP_MESSAGE_ERROR, "The file %s cannot be read: %s", name.c_str(),
                        error.c_str());
            return BACKUP_FAILED;
        }
        if (stopped) {
            run.Finished(false);
            return BACKUP_STOPPED;
        }
    }
    BackupCompanyData company{};
    PutText(company.folder, source);
    run.Ask(BACKUP_EVENT_COMPANY, &company, BACKUP_COMPANY_OF_SOURCE);
    const std::string companyName = OneLine(company.name, sizeof company.name);
    const std::string companyFolder = OneLine(company.folder, sizeof company.folder);
    RemoveKilledBackups(kind, target);
    const std::string name = ArchiveName(kind, target);
    // Readable by the group as the private data files are (0660 less the
    // umask): another clerk of the store's group may restore it.
    bwps::AsideFile aside;
    if (!aside.Make(target + "/" + name, 0660)) {
        run.Message(BACKUP_MESSAGE_ERROR, "The backup cannot be written into %s: %s",
                    target.c_str(), std::strerror(errno));
        return BACKUP_FAILED;
    }
    const int fd = aside.Descriptor();
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    // Names are UTF-8 already: written as they are, whatever the locale
    // (a conversion through the locale's set fails on any accent in "C").
    archive_write_set_format_option(a, "pax", "hdrcharset", "BINARY");
    bool ok = archive_write_open_fd(a, fd) == ARCHIVE_OK;
    if (ok) {
        std::string info = std::string("kind=") + Prefix(kind) +
                           "\nfiles=" + std::to_string(files.size()) + "\nsource=" + source +
                           "\ncompany=" + companyName + "\nfolder=" + companyFolder + "\n";
        for (size_t i = 0; i < files.size(); ++i) {
            char head[64];
            std::snprintf(head, sizeof head, "file=%lld %08x ",
                          static_cast<long long>(listed[i].size),
                          static_cast<unsigned>(listed[i].crc));
            info += head + files[i].name + "\n";
        }
        const auto length = static_cast<la_ssize_t>(info.size());
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, kInfoName);
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0600);
        archive_entry_set_size(e, length);
        archive_entry_set_mtime(e, std::time(nullptr), 0);  // the time of the backup
        ok = archive_write_header(a, e) == ARCHIVE_OK &&
             archive_write_data(a, info.data(), info.size()) == length;
        archive_entry_free(e);
    }
    run.Total(static_cast<int>(files.size()));
    bool stopped = false;
    for (size_t i = 0; ok && i < files.size(); ++i) {
        const auto within = [&](int percent) {
            return run.Within(static_cast<int>(i + 1), percent, files[i].name);
        };
        ok = AddFile(a, source, files[i], listed[i], within, stopped, error);
        if (ok && !stopped && !run.Step(static_cast<int>(i + 1), files[i].name))
            stopped = true;
        if (stopped)
            break;
    }
    // a full disk is named with the folder (the archive says "Write error")
    const auto diskFull = [&a] { return archive_errno(a) == ENOSPC || archive_errno(a) == EDQUOT; };
    bool full = !ok && diskFull();
    if (archive_write_close(a) != ARCHIVE_OK && ok && !stopped) {
        ok = false;
        error = archive_error_string(a);
        full = diskFull();
    }
    const std::string fullLine = "the disk that holds " + target +
                                 " is full: make room on it, or back up into another folder";
    if (!ok && !stopped && full)
        error = fullLine;
    archive_write_free(a);
    if (ok && !stopped && !aside.Place()) {
        ok = false;
        error = errno == ENOSPC || errno == EDQUOT ? fullLine : std::strerror(errno);
    }
    if (!ok || stopped) {
        aside.Drop();
        if (!stopped)
            run.Message(BACKUP_MESSAGE_ERROR, "The backup was not made: %s", error.c_str());
        run.Finished(false);
        return stopped ? BACKUP_STOPPED : BACKUP_FAILED;
    }
    run.Finished(true);
    return BACKUP_DONE;
}

// ---- Restore

// The archives of the kind in the folder, newest first.
std::vector<std::string> ArchivesNewestFirst(int kind, const std::string& folder)
{
    std::vector<std::string> names;
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr)
        return names;
    const std::string prefix = Prefix(kind);
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, kExtension) != 0)
            continue;
        names.push_back(name);
    }
    ::closedir(d);
    // Names sort by their time; "-2" after the same second's first.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() > b.size() : a > b;
    });
    for (std::string& name : names)
        name = folder + "/" + name;
    return names;
}

// The name of an archive's entry, UTF-8: its bytes as the archive holds
// them, read by the one rule for names kept by earlier builds, else (a name
// the locale cannot give as bytes) as the archive gives it in UTF-8.
std::string EntryName(archive_entry* e)
{
    if (const char* name = archive_entry_pathname(e))
        return Utf8Name(name);
    const char* utf8 = archive_entry_pathname_utf8(e);
    return utf8 != nullptr ? utf8 : std::string();
}

archive* OpenArchive(const std::string& path);

// The company an archive's description names: false when the archive
// cannot be read or names none.
bool ArchiveCompany(const std::string& path, std::string& name, std::string& folder)
{
    archive* a = OpenArchive(path);
    if (a == nullptr)
        return false;
    archive_entry* e = nullptr;
    std::string info;
    if (archive_read_next_header(a, &e) == ARCHIVE_OK && EntryName(e) == kInfoName) {
        char buffer[65536];
        la_ssize_t n = 0;
        while (info.size() <= kInfoLimit && (n = archive_read_data(a, buffer, sizeof buffer)) > 0)
            info.append(buffer, static_cast<size_t>(n));
    }
    archive_read_free(a);
    Description d;
    std::string error;
    ParseDescription(info, d, error);
    name = d.company;
    folder = d.folder;
    return !name.empty() || !folder.empty();
}

// A folder named in a description or by the caller, without a final '/'.
std::string FolderWithoutEnd(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// The archive a restore into the target takes: the newest one of the
// company the caller names for the target (its name and its folder both),
// else the newest of the kind ("" when the folder holds none).
std::string ArchiveToRestore(const Run& run, const std::string& source, const std::string& target)
{
    const std::vector<std::string> archives = ArchivesNewestFirst(run.kind, source);
    if (archives.empty())
        return "";
    BackupCompanyData wanted{};
    PutText(wanted.folder, target);
    run.Ask(BACKUP_EVENT_COMPANY, &wanted, BACKUP_COMPANY_OF_TARGET);
    const std::string name = OneLine(wanted.name, sizeof wanted.name);
    const std::string folder = FolderWithoutEnd(OneLine(wanted.folder, sizeof wanted.folder));
    for (const std::string& path : archives) {
        std::string theirName, theirFolder;
        if (ArchiveCompany(path, theirName, theirFolder) && theirName == name &&
            FolderWithoutEnd(theirFolder) == folder)
            return path;
    }
    return archives.front();
}

// A path that stays inside the folder it is extracted into (a folder's
// entry ends in one '/').
bool SafeName(const char* name)
{
    if (name == nullptr || name[0] == '\0' || name[0] == '/')
        return false;
    std::string part;
    for (const char* p = name;; ++p) {
        if (*p == '/' || *p == '\0') {
            if (*p == '\0' && part.empty() && p[-1] == '/' && p - name >= 2 && p[-2] != '/')
                break;
            if (part.empty() || part == "." || part == "..")
                return false;
            part.clear();
            if (*p == '\0')
                break;
        } else if (*p == '\\') {
            return false;
        } else {
            part += *p;
        }
    }
    return true;
}

archive* OpenArchive(const std::string& path)
{
    archive* a = archive_read_new();
    archive_read_support_filter_gzip(a);
    archive_read_support_format_tar(a);
    if (archive_read_open_filename(a, path.c_str(), 65536) != ARCHIVE_OK) {
        archive_read_free(a);
        return nullptr;
    }
    return a;
}

// Why this user cannot read the file: the reason and, where it is the
// permission, the file's owner, group and mode.
std::string WhyNotReadable(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    const int why = fd < 0 ? errno : 0;
    if (fd >= 0)
        ::close(fd);
    if (why != EACCES && why != EPERM)
        return why != 0 ? std::strerror(why) : "it is no backup archive";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::strerror(why);
    return "permission denied: it " + bwps::BelongsTo(st) + ", which user " + bwps::ThisUserName() +
           " may not read";
}

// Free bytes of the file system that holds the folder; false when it
// cannot be asked.
bool FreeBytes(const std::string& folder, unsigned long long& bytes)
{
    struct statvfs st {};
    if (::statvfs(folder.c_str(), &st) != 0)
        return false;
    bytes = static_cast<unsigned long long>(st.f_bavail) * st.f_frsize;
    return true;
}

// Reads the archive through: its description first, every entry a plain
// file (or folder) under a safe name, exactly the files the description
// lists, each of its size and checksum, and room for them beside the
// folder restored into. The count of files. The caller hears the count
// the description gives and how far the reading of each file is, and
// stops the reading (false, `stopped`).
bool CheckArchive(const Run& run, const std::string& path, const std::string& room, int& files,
                  BackupCompanyData& company, bool& stopped, std::string& error)
{
    const int kind = run.kind;
    archive* a = OpenArchive(path);
    if (a == nullptr) {
        error = "it cannot be opened (" + WhyNotReadable(path) + ")";
        return false;
    }
    files = 0;
    bool ok = true, first = true;
    Description d;
    std::map<std::string, bool> seen;
    archive_entry* e = nullptr;
    int r;
    while (ok && (r = archive_read_next_header(a, &e)) == ARCHIVE_OK) {
        const std::string entryName = EntryName(e);
        const char* name = entryName.c_str();
        const mode_t type = archive_entry_filetype(e);
        if (!SafeName(name)) {
            error = std::string("it holds the unsafe name \"") + name + "\"";
            ok = false;
            break;
        }
        if (type != AE_IFREG && type != AE_IFDIR) {
            error = std::string("it holds \"") + name + "\", which is not a plain file";
            ok = false;
            break;
        }
        if (archive_entry_hardlink(e) != nullptr || archive_entry_symlink(e) != nullptr) {
            error = std::string("it holds the link \"") + name + "\"";
            ok = false;
            break;
        }
        if (first) {
            first = false;
            const std::string want = std::string("kind=") + Prefix(kind) + "\n";
            std::string info;
            char buffer[65536];
            la_ssize_t n = 0;
            while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0 &&
                   info.size() <= kInfoLimit)
                info.append(buffer, static_cast<size_t>(n));
            if (std::strcmp(name, kInfoName) != 0 || n < 0 ||
                info.compare(0, want.size(), want) != 0) {
                error = std::string("it is not a backup of ") + KindName(kind) + " data";
                ok = false;
            } else if (info.size() > kInfoLimit || !ParseDescription(info, d, error)) {
                if (info.size() > kInfoLimit)
                    error = "its description is too long";
                ok = false;
            } else {
                unsigned long long total = 0, available = 0;
                for (const auto& entry : d.listed)
                    total += static_cast<unsigned long long>(entry.second.size);
                if (FreeBytes(room, available) && total > available) {
                    error = "it needs " + std::to_string(total) + " bytes and " + room + " has " +
                            std::to_string(available) + " free";
                    ok = false;
                } else {
                    run.Total(static_cast<int>(d.files));
                }
            }
            continue;
        }
        if (std::strcmp(name, kInfoName) == 0) {
            error = "it holds a second description";
            ok = false;
            break;
        }
        const auto listed = d.listed.find(name);
        if (type == AE_IFREG && listed == d.listed.end()) {
            error = std::string("it holds \"") + name + "\", which its description does not list";
            ok = false;
            break;
        }
        if (type == AE_IFREG && !seen.emplace(name, true).second) {
            error = std::string("it holds \"") + name + "\" twice";
            ok = false;
            break;
        }
        const int number = static_cast<int>(seen.size());
        const auto within = [&](int percent) { return run.Checking(number, percent, name); };
        if (type == AE_IFREG && !run.Checking(number, 0, name)) {
            stopped = true;
            ok = false;
            break;
        }
        FileSteps steps(type == AE_IFREG ? listed->second.size : 0, within);
        const void* block;
        size_t size;
        la_int64_t offset;
        int64_t bytes = 0;
        uint32_t crc = 0;
        while ((r = archive_read_data_block(a, &block, &size, &offset)) == ARCHIVE_OK) {
            // holes read as zeros
            static const char zeros[4096] = {};
            while (bytes < offset) {
                const auto gap =
                    static_cast<size_t>(std::min<int64_t>(offset - bytes, sizeof zeros));
                crc = Crc32(crc, zeros, gap);
                bytes += static_cast<int64_t>(gap);
            }
            crc = Crc32(crc, block, size);
            bytes += static_cast<int64_t>(size);
            if (!steps.Through(bytes)) {
                stopped = true;
                break;
            }
        }
        if (stopped) {
            ok = false;
            break;
        }
        if (r != ARCHIVE_EOF) {
            error = std::string("it is damaged (") + archive_error_string(a) + ")";
            ok = false;
            break;
        }
        if (type == AE_IFREG) {
            // a hole at the end reads as zeros too
            static const char tail[4096] = {};
            while (archive_entry_size_is_set(e) && archive_entry_size(e) > bytes) {
                const auto gap = static_cast<size_t>(
                    std::min<int64_t>(archive_entry_size(e) - bytes, sizeof tail));
                crc = Crc32(crc, tail, gap);
                bytes += static_cast<int64_t>(gap);
            }
            if (bytes != listed->second.size || crc != listed->second.crc) {
                error = std::string("\"") + name + "\" is not the file that was backed up";
                ok = false;
                break;
            }
            ++files;
        }
    }
    if (ok && r != ARCHIVE_EOF) {
        error = std::string("it is damaged (") + archive_error_string(a) + ")";
        ok = false;
    }
    if (ok && first) {
        error = "it is empty";
        ok = false;
    }
    if (ok && seen.size() != d.listed.size()) {
        for (const auto& [file, entry] : d.listed)
            if (!seen.count(file)) {
                error = "it lacks \"" + file + "\" and " +
                        std::to_string(d.listed.size() - seen.size() - 1) + " more of the " +
                        std::to_string(d.listed.size()) + " files it lists";
                break;
            }
        ok = false;
    }
    archive_read_free(a);
    PutText(company.name, d.company);
    PutText(company.folder, d.folder);
    return ok;
}

// Writes the archive's current entry into the file at `path`; `within`
// hears how far through a large one (of `size` bytes) the writing is, and
// stops it between two blocks (`stopped`).
bool ExtractFile(archive* a, const std::string& path, mode_t perm, int64_t size,
                 const TellPercent& within, bool& stopped, std::string& error)
{
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          (perm & 0777) | 0600);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    FileSteps steps(size, within);
    const void* block;
    size_t length;
    la_int64_t offset;
    int r = ARCHIVE_OK;
    bool ok = true;
    while (ok && (r = archive_read_data_block(a, &block, &length, &offset)) == ARCHIVE_OK) {
        const char* p = static_cast<const char*>(block);
        while (length > 0) {
            const ssize_t n = ::pwrite(fd, p, length, offset);
            if (n <= 0) {
                error = path + ": " + std::strerror(errno);
                ok = false;
                break;
            }
            p += n;
            offset += n;
            length -= static_cast<size_t>(n);
        }
        if (ok && !steps.Through(offset)) {
            stopped = true;
            break;
        }
    }
    if (stopped) {
        ::close(fd);
        return true;
    }
    if (ok && r != ARCHIVE_EOF) {
        error = archive_error_string(a);
        ok = false;
    }
    if (ok && ::fsync(fd) != 0) {
        error = path + ": " + std::strerror(errno);
        ok = false;
    }
    ::close(fd);
    return ok;
}

void RemoveTree(const std::string& path)
{
    std::error_code ec;
    fs::remove_all(path, ec);
}

// Left-overs of restores into the folder that were killed: the hidden
// folders beside it that only a restore makes.
void RemoveLeftovers(const std::string& target)
{
    const fs::path t(target);
    const std::string prefix = "." + t.filename().string() + ".restore-";
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(t.parent_path(), ec)) {
        const std::string name = e.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0 && e.is_directory(ec))
            RemoveTree(e.path().string());
    }
}

int Restore(int kind, const char* sourceText, const char* targetText, const char* baseText,
            BackupCallbackBlock* callback)
{
    const Run run{callback, kind};
    const std::string sourceIn = Text(sourceText), targetIn = Text(targetText);
    if (sourceIn.empty() || targetIn.empty()) {
        run.Message(BACKUP_MESSAGE_ERROR, "Both folders are needed for a restore.");
        return BACKUP_FAILED;
    }
    if (!run.Reach(sourceIn, false))
        return BACKUP_STOPPED;
    const std::string source = Canonical(sourceIn), target = Canonical(targetIn);
    const std::string base = Text(baseText).empty() ? std::string() : Canonical(baseText);
    if (target == "/" || (!base.empty() && Within(base, target))) {
        run.Message(BACKUP_MESSAGE_ERROR, "The data cannot be restored into %s.", target.c_str());
        return BACKUP_FAILED;
    }
    // The exchange of names takes the old folder away, with whatever lies
    // inside it.
    if (Within(source, target)) {
        run.Message(BACKUP_MESSAGE_ERROR,
                    "The backup in %s lies inside the folder it would replace: move it first.",
                    source.c_str());
        return BACKUP_FAILED;
    }
    const std::string archivePath = ArchiveToRestore(run, source, target);
    if (archivePath.empty()) {
        run.Message(BACKUP_MESSAGE_ERROR, "There is no backup of %s data in %s.", KindName(kind),
                    source.c_str());
        return BACKUP_FAILED;
    }
    const std::string parent = fs::path(target).parent_path().string();
    std::error_code ec;
    if (!fs::is_directory(parent, ec)) {
        run.Message(BACKUP_MESSAGE_ERROR, "The folder %s does not exist.", parent.c_str());
        return BACKUP_FAILED;
    }
    int files = 0;
    std::string error;
    BackupCompanyData company{};
    bool checkStopped = false;
    if (!CheckArchive(run, archivePath, parent, files, company, checkStopped, error)) {
        if (checkStopped) {
            run.Finished(false);
            return BACKUP_STOPPED;
        }
        run.Message(BACKUP_MESSAGE_ERROR, "The backup %s cannot be restored: %s.",
                    archivePath.c_str(), error.c_str());
        return BACKUP_FAILED;
    }
    // The caller weighs whose data this is before any of it is put in place.
    if (run.Ask(BACKUP_EVENT_COMPANY, &company, BACKUP_COMPANY_OF_ARCHIVE) == BACKUP_ANSWER_STOP) {
        run.Finished(false);
        return BACKUP_STOPPED;
    }

    RemoveLeftovers(target);
    std::string temp = parent + "/." + fs::path(target).filename().string() + ".restore-XXXXXX";
    if (::mkdtemp(temp.data()) == nullptr) {
        run.Message(BACKUP_MESSAGE_ERROR, "No room for the restore beside %s: %s", target.c_str(),
                    std::strerror(errno));
        return BACKUP_FAILED;
    }
    archive* a = OpenArchive(archivePath);
    bool ok = a != nullptr, stopped = false;
    run.Total(files);
    int done = 0;
    archive_entry* e = nullptr;
    int r = ARCHIVE_OK;
    while (ok && !stopped && (r = archive_read_next_header(a, &e)) == ARCHIVE_OK) {
        const std::string entryName = EntryName(e);
        const char* name = entryName.c_str();
        // Checked above; checked again, since the file may have changed.
        if (!SafeName(name)) {
            error = "an unsafe name";
            ok = false;
            break;
        }
        if (std::strcmp(name, kInfoName) == 0 && done == 0)
            continue;
        const std::string path = temp + "/" + name;
        if (archive_entry_filetype(e) == AE_IFDIR) {
            fs::create_directories(path, ec);
            continue;
        }
        if (archive_entry_filetype(e) != AE_IFREG) {
            error = "not a plain file";
            ok = false;
            break;
        }
        const int number = done + 1;
        const std::string shown = name;
        const auto within = [&](int percent) { return run.Within(number, percent, shown); };
        ok = ExtractFile(a, path, archive_entry_perm(e), archive_entry_size(e), within, stopped,
                         error);
        if (ok && !stopped && !run.Step(++done, shown))
            stopped = true;
    }
    if (ok && !stopped && r != ARCHIVE_EOF) {
        error = a != nullptr ? archive_error_string(a) : "read error";
        ok = false;
    }
    if (a != nullptr)
        archive_read_free(a);
    if (ok && !stopped) {
        struct stat st {};
        if (::stat(target.c_str(), &st) == 0)
            ::chmod(temp.c_str(), st.st_mode & 07777);
        else
            ::chmod(temp.c_str(), 0755);
        // Every folder of the restored tree reaches the disk before the
        // exchange of names makes it the company.
        for (fs::recursive_directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_directory(ec))
                SyncFolder(it->path().string());
        SyncFolder(temp);
    }
    if (!ok || stopped) {
        RemoveTree(temp);
        if (!stopped)
            run.Message(BACKUP_MESSAGE_ERROR, "Nothing was restored: %s", error.c_str());
        run.Finished(false);
        return stopped ? BACKUP_STOPPED : BACKUP_FAILED;
    }

    // One exchange of names: the target is the old folder or the whole
    // restored one at every moment.
    if (fs::exists(target, ec)) {
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
            error = std::strerror(errno);
            RemoveTree(temp);
            run.Message(BACKUP_MESSAGE_ERROR, "Nothing was restored: %s", error.c_str());
            run.Finished(false);
            return BACKUP_FAILED;
        }
        SyncFolder(parent);
        RemoveTree(temp);  // now the old data
    } else {
        if (::rename(temp.c_str(), target.c_str()) != 0) {
            error = std::strerror(errno);
            RemoveTree(temp);
            run.Message(BACKUP_MESSAGE_ERROR, "Nothing was restored: %s", error.c_str());
            run.Finished(false);
            return BACKUP_FAILED;
        }
        SyncFolder(parent);
    }
    run.Finished(true);
    return BACKUP_DONE;
}

}  // namespace

extern "C" {

int BWFXBackupAccounting(const char* source, const char* target, BackupCallbackBlock* callback)
{
    return Backup(BACKUP_KIND_ACCOUNTING, source, nullptr, target, callback);
}

int BWFXRestoreAccounting(const char* source, const char* target, int,
                          BackupCallbackBlock* callback)
{
    return Restore(BACKUP_KIND_ACCOUNTING, source, target, nullptr, callback);
}

int BWFXBackupPointOfSale(const char* source, const char* base, const char* target,
                          BackupCallbackBlock* callback)
{
    return Backup(BACKUP_KIND_POINT_OF_SALE, source, base, target, callback);
}

int BWFXRestorePointOfSale(const char* source, const char* target, const char* base, int,
                           BackupCallbackBlock* callback)
{
    return Restore(BACKUP_KIND_POINT_OF_SALE, source, target, base, callback);
}

int BWFXArchiveCompanyPointOfSale(const char* source, const char* target,
                                  BackupCallbackBlock* callback, BackupCompanyData* company)
{
    const Run run{callback, BACKUP_KIND_POINT_OF_SALE};
    const std::string sourceIn = Text(source), targetIn = Text(target);
    if (company == nullptr || sourceIn.empty() || targetIn.empty())
        return 0;
    *company = BackupCompanyData{};
    std::error_code ec;
    if (!fs::is_directory(sourceIn, ec))
        return 0;
    const std::string path = ArchiveToRestore(run, Canonical(sourceIn), Canonical(targetIn));
    if (path.empty())
        return 0;
    // an archive that cannot be read is refused by the restore, with why
    if (archive* a = OpenArchive(path); a != nullptr)
        archive_read_free(a);
    else
        return 0;
    std::string name, folder;
    ArchiveCompany(path, name, folder);
    PutText(company->name, name);
    PutText(company->folder, folder);
    return 1;
}

}  // extern "C"
