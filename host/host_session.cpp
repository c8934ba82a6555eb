/*
 * Prepares a session of the host: finds the program's folder, loads the base and extensions
 * libraries and looks up each entry point into a Libraries table, checks the base files and the
 * data dictionary, and explains in one line why a company folder cannot be opened. The table
 * filled by LoadLibraries is what the later checks call through, so it must succeed before
 * CheckBaseFolder, HeldDataFile or CompanyProblem are used. Record-manager statuses are put into
 * words by StatusWhy, BusyStatus and BusyLine. CompanyProblem also reports through exitCode
 * whether the cause is another station's hold.
 */
#include "host/host_session.h"

#include "bwps/files.h"
#include "bwps/table.h"
#include "bwps/versions.h"
#include "host/host_framework.h"
#include "recman.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "bwps/files.h"
#include "recman.h"

namespace fs = std::filesystem;

namespace host {

std::string ProgramFolder()
{
    std::error_code ec;
    // The executable's own path comes from the /proc/self/exe link; where it cannot be read, the
    // current folder "." is used.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return ".";
    return exe.parent_path().string();
}

std::string HeldDataFile(const Libraries& libs, const std::string& folder)
{
    // Data files are numbered from 1 up to the number of CashRegisters. Only those whose kind is 1
    // are checked, and the first one the record manager reports held gives the answer.
    for (int n = 1; n <= bwps::No(bwps::FileNo::CashRegisters); ++n) {
        if (libs.GetDataFileKind(n) != 1)
            continue;
        const char* name = libs.GetDataFileName(n);
        if (name != nullptr && RecmanFileHeld((folder + "/" + name).c_str()) == 1)
            return name;
    }
    return "";
}

std::string CompanyInUseLine(const std::string& shownFolder, const std::string& file)
{
    return "the company in " + shownFolder + " is in use at another station: " + file +
           " is held there (a backup or restore is running); try again when it is done";
}

namespace {

template <typename F>
bool Find(void* lib, const char* name, F& out, std::string& error)
{
    // F is the function-pointer type of the Libraries member; the address from dlsym is cast to
    // it, so the entry must really have that signature.
    out = reinterpret_cast<F>(dlsym(lib, name));
    if (!out) {
        error = std::string("entry ") + name + " not found in the libraries";
        return false;
    }
    return true;
}

void* Open(const std::string& path, std::string& error)
{
    // RTLD_NOW resolves every symbol at load, so an unresolved one fails here with dlerror's text;
    // RTLD_GLOBAL makes the base library's symbols available to libraries loaded after it.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!lib) {
        const char* why = dlerror();
        error = "cannot load " + path + (why ? std::string(": ") + why : std::string());
    }
    return lib;
}

}  // namespace

bool LoadLibraries(const std::string& folder, Libraries& libs, std::string& error)
{
    // Base is loaded before extensions. The lookups stop at the first entry not found, naming it
    // in error; on a failure, handles already opened stay in libs.
    libs.base = Open(folder + "/" BWPS_BASE_LIBRARY_FILE, error);
    if (!libs.base)
        return false;
    libs.extensions = Open(folder + "/" BWPS_EXTENSIONS_LIBRARY_FILE, error);
    if (!libs.extensions)
        return false;
    void* b = libs.base;
    void* e = libs.extensions;
    return Find(b, "BWPSStartSession", libs.StartSession, error) &&
           Find(b, "BWPSStopSession", libs.StopSession, error) &&
           Find(b, "GetSessionPaths", libs.GetSessionPaths, error) &&
           Find(b, "DetectDataSetVersion", libs.DetectDataSetVersion, error) &&
           Find(b, "BWPSFilesInFolder", libs.FilesInFolder, error) &&
           Find(b, "BWPSUpdateAppCID", libs.UpdateAppCID, error) &&
           Find(b, "BWPSGetFirstAppCID", libs.GetFirstAppCID, error) &&
           Find(b, "BWPSGetNextAppCID", libs.GetNextAppCID, error) &&
           Find(b, "GetDataFileName", libs.GetDataFileName, error) &&
           Find(b, "GetDataFileKind", libs.GetDataFileKind, error) &&
           Find(b, "ReadGeneralRecord", libs.ReadGeneralRecord, error) &&
           Find(b, "BWPSUpdateCompanyInfo", libs.UpdateCompanyInfo, error) &&
           Find(b, "RecordManagerErrorsReported", libs.ErrorsReported, error) &&
           Find(b, "RecordManagerErrorLine", libs.ErrorLine, error) &&
           Find(b, "CheckFolderTextProblem", libs.FolderTextProblem, error) &&
           Find(b, "PasswordsInForce", libs.PasswordsInForce, error) &&
           Find(b, "ShowScreenHelp", libs.ShowScreenHelp, error) &&
           Find(e, "BWPSRunCommand", libs.RunCommand, error) &&
           Find(e, "BWPSVerifyBaseFiles", libs.VerifyBaseFiles, error) &&
           Find(e, "BWPSCreateCompany", libs.CreateCompany, error) &&
           Find(e, "BWPS1CommandInfo", libs.CommandInfo, error) &&
           Find(e, "BWPS1CommandInBuild", libs.CommandInBuild, error) &&
           Find(e, "BWPS1CommandOutcome", libs.CommandOutcome, error) &&
           Find(e, "BWPS1CommandRefused", libs.CommandRefused, error);
}

void UnloadLibraries(Libraries& libs)
{
    // The libraries stay loaded until the process ends: their unload hooks
    // then run in the right order.
    libs = Libraries{};
}

bool CheckBaseFolder(const std::string& programFolder, const Libraries& libs, std::string& error)
{
    const std::string base = programFolder + "/RAZAVUR";
    std::error_code ec;
    if (!fs::is_directory(base, ec)) {
        error = "base folder " + base + " is missing (build the target basefiles)";
        return false;
    }
    int missing = 0;
    // VerifyBaseFiles reports a missing file by its data-file number, which is turned back into a
    // name; with no name known, the message says "a base file".
    if (!libs.VerifyBaseFiles(base.c_str(), &missing)) {
        const char* name = libs.GetDataFileName(missing);
        error =
            "base folder " + base + " is damaged: " + (name ? name : "a base file") + " is missing";
        return false;
    }
    // the data dictionary, which names every data file's columns
    const char* dictionary = libs.GetDataFileName(bwps::No(bwps::FileNo::DictionaryColumns));
    const std::string columns =
        programFolder + "/ROVAZERI/" + (dictionary != nullptr ? dictionary : "");
    // With no dictionary name, the path ends at the folder itself and the check fails as missing.
    if (dictionary == nullptr || !fs::is_regular_file(columns, ec)) {
        error = "the data dictionary " + columns + " is missing (build the target basefiles)";
        return false;
    }
    return true;
}

std::string AtFault(const std::string& path)
{
    char file[1024] = {};
    // When the record manager reports a problem file of its own, that file is named in place of
    // the path given.
    return RecmanProblem(nullptr, 0) > 0 && RecmanProblemFile(file, sizeof file) > 0 ? file : path;
}

std::string StatusWhy(int status, const std::string& path)
{
    // Each answer begins with a blank so it can be appended to a message; other statuses add
    // nothing. For a full disk, the folder holding path is named, e.g. /data/co/FILE gives
    // /data/co.
    if (status == B_DISK_FULL)
        return " (the disk that holds " + Printable(fs::path(path).parent_path().string()) +
               " is full: make room on it and run the command again)";
    // the record manager's own line where it refused a file of its own
    // (a link, a damaged log, a log that a read-only open cannot bring in)
    char line[1024] = {};
    // The record manager's own line, when it has one, is preferred over the general explanation
    // below.
    if (status == B_RECOVERY_FILE && RecmanProblem(line, sizeof line) > 0)
        return std::string(" (") + line + ")";
    if (status == B_RECOVERY_FILE)
        return " (a transaction was left unfinished there, and the marker file .recman-tx-markers "
               "or the transaction logs .recman-tx-log-* that tell whether it ended are not in its "
               "folder: put the folder back as it was, with those files, or restore a backup)";
    return "";
}

bool BusyStatus(int status)
{
    // Both statuses are treated as another station holding the file, reported as busy rather than
    // damaged.
    return status == B_FILE_IN_USE || status == B_INCOMPATIBLE_MODE;
}

std::string BusyLine(const std::string& path)
{
    return "busy: another station holds " + Printable(path) + "; try again";
}

int DataFileStatus(int fileNumber, const std::string& path)
{
    bwps::Table file;
    // Opening alone is not taken as enough: the open file is also statted, and the first nonzero
    // status of the two is returned.
    int status = file.OpenPath(static_cast<bwps::FileNo>(fileNumber), path.c_str()).status;
    uint8_t stat[RECMAN_STAT_BUFFER] = {};
    if (status == 0)
        status = file.Stat(stat).status;
    return status;
}

int CreationState(const std::string& folder)
{
    const std::string marker = folder + "/" + kCreationMarker;
    // O_NOFOLLOW refuses a link in the marker's place and O_NONBLOCK keeps the open from waiting;
    // a marker that is absent or cannot be opened gives 0.
    const int fd = ::open(marker.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    // A shared lock granted at once means no one holds the marker exclusively (state 1); a refused
    // one gives state 2. The test lock goes away when the descriptor closes.
    const int state = ::flock(fd, LOCK_SH | LOCK_NB) == 0 ? 1 : 2;
    ::close(fd);
    return state;
}

std::string CompanyProblem(const Libraries& libs, const std::string& folder, int* exitCode)
{
    // exitCode starts as the general company failure and is changed only by the busy lambda, so a
    // caller sees kExitCompanyInUse only for a hold.
    if (exitCode != nullptr)
        *exitCode = kExitCompany;
    if (const int state = CreationState(folder); state != 0)
        return state == 1 ? "the company in " + Printable(folder) +
                                " was left unfinished by a create-company that was stopped; run "
                                "bwpos create-company with this folder again to finish it"
                          : "the company in " + Printable(folder) +
                                " is being made by a create-company that is running";
    const auto busy = [exitCode](const std::string& path) {
        if (exitCode != nullptr)
            *exitCode = kExitCompanyInUse;
        return BusyLine(path);
    };
    const std::string shown = Printable(folder);
    if (::access(folder.c_str(), R_OK | X_OK) != 0) {
        // errno is saved at once because Whose and ThisUser may change it; the owner is looked up
        // only for EACCES.
        const int why = errno;
        const std::string whose = why == EACCES ? Whose(folder) : "";
        return "cannot read the company folder " + shown + ": " + std::strerror(why) +
               (whose.empty() ? ""
                              : " (" + whose + ", which this user, " + ThisUser() +
                                    ", may not read: the company is not damaged; give this "
                                    "user's group access to it)");
    }
    // A folder whose server connection file fails the probe is reported before any data file is
    // looked at.
    if (const std::string server = ServerProblem(folder); !server.empty())
        return server;
    bool anyFile = false;
    std::string missing;
    // Each data file of kind 1 is opened. The first busy, recovery, disk-full, permission or other
    // nonzero status ends the check, while a missing file only records the first missing name and
    // lets the loop go on.
    for (int n = 1; n <= bwps::No(bwps::FileNo::CashRegisters); ++n) {
        if (libs.GetDataFileKind(n) != 1)
            continue;
        const char* name = libs.GetDataFileName(n);
        if (name == nullptr)
            continue;
        const std::string path = folder + "/" + name;
        if (!RecmanFileExists(path.c_str())) {
            if (missing.empty())
                missing = name;
            continue;
        }
        anyFile = true;
        bwps::Table file;
        const int status = file.OpenPath(static_cast<bwps::FileNo>(n), path.c_str()).status;
        if (BusyStatus(status))
            return busy(path);
        if (status == B_RECOVERY_FILE)
            return "the company in " + shown + " cannot be opened: record-manager error 14 on " +
                   Printable(AtFault(path)) + StatusWhy(status, path);
        if (status == B_DISK_FULL)
            return "the company in " + shown + " cannot be opened: the disk that holds it is " +
                   "full (" + name + " cannot be opened, record-manager status 18): make room " +
                   "on it and run the command again";
        if (status == B_PERMISSION_ERROR)
            return "the company in " + shown + " cannot be opened: this user, " + ThisUser() +
                   ", may not read " + name + " (" + Whose(path) +
                   "): the company is not damaged; make the company folder's files readable "
                   "and writable for every user of bwpos";
        if (status != 0)
            return "the company in " + shown + " is damaged: " + name +
                   " cannot be opened (record-manager status " + std::to_string(status) + ")";
    }
    // a data set of a release too old to be converted, as the company
    // screens tell it
    if (const int code = libs.DetectDataSetVersion(folder.c_str()); code >= 5 && code <= 9)
        return "the data in " + shown + " is from a release too old to be converted";
    // anyFile false means none of the files existed; otherwise the first missing file found makes
    // the company incomplete.
    if (!anyFile)
        return "no company in " + shown + " (create one with: bwpos create-company DIR NAME)";
    if (!missing.empty())
        return "the company in " + shown + " is incomplete: " + missing + " is missing";
    // "another release" only when the version record says so: the file
    // that holds it read through
    const int generalFile = bwps::No(bwps::FileNo::General);
    const char* general = libs.GetDataFileName(generalFile);
    const std::string generalPath = folder + "/" + (general != nullptr ? general : "");
    // The general file is opened and statted before its version code is trusted, so a hold or an
    // unreadable file is reported as such.
    const int status = DataFileStatus(generalFile, generalPath);
    if (BusyStatus(status))
        return busy(generalPath);
    if (status != 0)
        return "the company in " + shown + " cannot be opened: its version record in " +
               Printable(generalPath) + " cannot be read (record-manager status " +
               std::to_string(status) + ")" + StatusWhy(status, generalPath);
    // Example: with every file opening and the code equal to DATASET_CURRENT, the answer is busy
    // on the folder with kExitCompanyInUse; any other code is reported as another release with its
    // number.
    const int code = libs.DetectDataSetVersion(folder.c_str());
    if (code == DATASET_CURRENT)
        // it reads as this release's now: what failed a moment ago was
        // another station's hold
        return busy(folder);
    return "the data in " + shown + " is of another release (version code " + std::to_string(code) +
           ") and cannot be opened by this build";
}

}  // namespace host
