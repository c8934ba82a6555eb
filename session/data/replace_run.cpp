/*
 * Runs a replacement of flat files that must land together with record-manager changes.
 * WriteReplaceMarker saves the run's name and its copy and target pairs before the commit,
 * WriteReplaceRunRecord stores the same name in the general file inside the transaction, and
 * RenameReplaceCopies then moves the copies into place. FinishReplaceRun later reads the marker
 * back and uses the stored name to decide whether leftover copies are renamed or deleted, removing
 * the marker last.
 */
#include "session/data/replace_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/records/general.h"
#include "recman.h"

namespace bwps {

bool WriteWholeFile(int fd, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // write may store fewer bytes than asked, so the loop carries on from where it stopped,
        // and an interrupted call is retried. The bytes count as written only once fsync succeeds.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return ::fsync(fd) == 0;
}

void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::string ReplaceMarkerPath(const std::string& folder)
{
    return folder + "/" + kReplaceRunMarker;
}

// The marker: the run's name, then one "copy<TAB>target" line per copy.
bool WriteReplaceMarker(const std::string& folder, const std::string& run,
                        const ReplaceCopies& copies)
{
    std::string text = "run " + run + "\n";
    for (const auto& [copy, target] : copies)
        text += copy + "\t" + target + "\n";
    // The marker is written under a .tmp name and renamed over the real one, so a reader finds
    // either the old marker or the whole new one. On any failure the temporary file is removed.
    const std::string temporary = ReplaceMarkerPath(folder) + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = WriteWholeFile(fd, std::vector<uint8_t>(text.begin(), text.end()));
    ::close(fd);
    if (!written || std::rename(temporary.c_str(), ReplaceMarkerPath(folder).c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    SyncFolder(folder);
    return true;
}

std::string NewReplaceRunName()
{
    static int counter = 0;
    char name[32];
    // Joins the process id, the current second and a counter that rises with each call in this
    // process, separated by dashes.
    std::snprintf(name, sizeof name, "%d-%lld-%d", static_cast<int>(::getpid()),
                  static_cast<long long>(std::time(nullptr)), ++counter);
    return name;
}

Status WriteReplaceRunRecord(const std::string& run)
{
    Table general;
    Status s = general.Open(FileNo::General);
    if (!s.Ok())
        return s;
    TagReplaceRunRecord record{};
    KeyBuffer key;
    std::memcpy(key.bytes, GENERAL_KEY_REPLACERUN, GENERAL_KEY_SIZE);
    s = general.Get(B_GET_EQUAL, key.bytes, &record, static_cast<int>(sizeof record));
    const bool found = s.Ok();
    if (!found && !s.Is(B_KEY_NOT_FOUND))
        return s;
    // The record is rebuilt from zero whether or not it was found; the earlier read only chooses
    // between update and insert. A name longer than Run is cut.
    std::memset(&record, 0, sizeof record);
    std::memcpy(record.Key, GENERAL_KEY_REPLACERUN, GENERAL_KEY_SIZE);
    std::snprintf(record.Run, sizeof record.Run, "%s", run.c_str());
    return general.Write(found ? B_UPDATE : B_INSERT, &record, static_cast<int>(sizeof record),
                         &key);
}

void RenameReplaceCopies(const std::string& folder, const ReplaceCopies& copies)
{
    for (const auto& [copy, target] : copies)
        std::rename(copy.c_str(), target.c_str());
    SyncFolder(folder);
}

bool FinishReplaceRun(const char* dataFolder)
{
    if (dataFolder == nullptr || dataFolder[0] == '\0')
        return true;
    std::string folder = dataFolder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::ifstream in(ReplaceMarkerPath(folder));
    if (!in)
        return true;
    std::string line;
    std::getline(in, line);
    // A marker whose first line does not start with "run " is removed, and its copies are left as
    // they are.
    if (line.compare(0, 4, "run ") != 0) {
        in.close();
        std::remove(ReplaceMarkerPath(folder).c_str());
        return true;
    }
    const std::string runName = line.substr(4);
    std::vector<std::pair<std::string, std::string>> copies;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos)
            copies.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    in.close();
    // the run committed when the general file names it
    Table general;
    const std::string path = folder + "/" + GetDataFileName(No(FileNo::General));
    Status s = general.OpenPath(FileNo::General, path.c_str());
    TagReplaceRunRecord record{};
    if (s.Ok()) {
        KeyBuffer key;
        std::memcpy(key.bytes, GENERAL_KEY_REPLACERUN, GENERAL_KEY_SIZE);
        s = general.Get(B_GET_EQUAL, key.bytes, &record, static_cast<int>(sizeof record));
    }
    // A general file that cannot be opened also lands here, since its status is not
    // B_KEY_NOT_FOUND.
    if (!s.Ok() && !s.Is(B_KEY_NOT_FOUND))
        return false;  // not known yet: the marker stays for the next opening
    // The run counts as committed only when the record exists and its Run, read up to its first
    // NUL, equals the marker's name. A missing record means the copies are deleted.
    const bool committed =
        s.Ok() && runName == std::string(record.Run, strnlen(record.Run, sizeof record.Run));
    for (const auto& [copy, target] : copies) {
        struct stat st {};
        if (::stat(copy.c_str(), &st) != 0)
            continue;  // renamed already
        if (committed)
            std::rename(copy.c_str(), target.c_str());
        else
            std::remove(copy.c_str());
    }
    // Renames and removals are synced before the marker is removed, so the marker goes only after
    // they are durable.
    SyncFolder(folder);
    std::remove(ReplaceMarkerPath(folder).c_str());
    SyncFolder(folder);
    return true;
}

}  // namespace bwps
