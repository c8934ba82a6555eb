/*
 * Points the libraries' global state at a test company and reads and writes record-manager files
 * directly. ResetLibraryState forgets the record-manager, framework and session state.
 * PointSessionAt writes the paths into the session block and the library's folders, and
 * UseNewCompany makes and fills the folders before pointing at them. NewDataFiles keeps a template
 * of newly created data files under the temporary folder, named by a hash of the build's files and
 * made once under a file lock, and copies it into each data folder. PutRecord and StatFile each
 * open a file, do their work and close it.
 */
#include "tests/support/library.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/session.h"
#include "fx.h"
#include "recman.h"
#include "session/testing.h"
#include "tests/support/folders.h"

namespace bwpstest {

void ResetLibraryState()
{
    RecmanReset();
    FxReset();
    FxUseScriptDriver();
    BWPSResetSession();
}

void PointSessionAt(const std::string& program, const std::string& data, const std::string& base)
{
    SessionBlock* session = GetSessionPaths();
    // snprintf cuts a path too long for the field and always ends it with NUL.
    std::snprintf(session->ProgramPath, sizeof session->ProgramPath, "%s", program.c_str());
    std::snprintf(session->BasePath, sizeof session->BasePath, "%s", base.c_str());
    // The dictionary path is always <program>/ROVAZERI, whatever base folder is given.
    std::snprintf(session->DictionaryPath, sizeof session->DictionaryPath, "%s/ROVAZERI",
                  program.c_str());
    std::snprintf(session->DataPath, sizeof session->DataPath, "%s", data.c_str());
    SetFolders(program.c_str(), data.c_str(), base.c_str());
}

void UseNewCompany(const std::string& program, const std::string& data)
{
    // The dictionary folder is made here because CopyBaseFolder copies it only when the build has
    // one.
    std::filesystem::create_directories(program + "/ROVAZERI");
    std::filesystem::create_directories(data);
    CopyBaseFolder(program);
    PointSessionAt(program, data, program + "/RAZAVUR");
}

namespace {

namespace fs = std::filesystem;

// What a template made by this build depends on: the test program itself
// and the build's libraries and base files, by size and time of change.
std::string BuildStamp()
{
    // One line per file, "path:size:seconds.nanoseconds"; any rebuild changes a time, so the hash
    // changes and a new template folder is used.
    std::string stamp;
    const auto add = [&stamp](const fs::path& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return;
        stamp += path.string() + ":" + std::to_string(st.st_size) + ":" +
                 std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) +
                 "\n";
    };
    std::error_code ec;
    // The test program itself, through /proc/self/exe; if that link cannot be read, the empty
    // path's stat fails and adds nothing.
    add(fs::read_symlink("/proc/self/exe", ec));
    for (const fs::path& folder : {fs::path(BuildProgramFolder()), BuiltBaseFolder()}) {
        std::vector<fs::path> files;
        // The error_code overloads make a missing folder add nothing instead of throwing.
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (entry.is_regular_file(ec))
                files.push_back(entry.path());
        // Sorted so that the stamp does not depend on the order the folder is listed in.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files)
            add(file);
    }
    return stamp;
}

}  // namespace

int NewDataFiles(const std::string& data)
{
    // a folder of a server company: its files are made on the server
    if (fs::exists(fs::path(data) / "SERVER.CONF"))
        return CreateMissingDataFiles(data.c_str());
    const std::string stamp = BuildStamp();
    char key[32];
    // The hash is printed as sixteen zero-padded hex digits: a hash of 0x2a gives
    // 000000000000002a.
    std::snprintf(key, sizeof key, "%016zx", std::hash<std::string>{}(stamp));
    const fs::path root =
        fs::temp_directory_path() / ("bwps-templates-" + std::to_string(::getuid()) + "-" + key);
    const fs::path made = root / "new-data-files";
    std::error_code ec;
    fs::create_directories(root, ec);
    // one test program at a time makes it; the others wait and copy
    const int lock =
        ::open((root / "new-data-files.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Without the lock the template is not used, and the files are created straight into `data`.
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
        if (lock >= 0)
            ::close(lock);
        return CreateMissingDataFiles(data.c_str());
    }
    int status = 0;
    // The ".complete" mark is written only after the rename, so a half-made template is never
    // copied; a later caller makes it again.
    if (!fs::exists(made / ".complete")) {
        // The process id keeps this attempt's folder apart; a leftover of the same name is removed
        // first.
        const fs::path making = root / ("making-" + std::to_string(::getpid()));
        fs::remove_all(making, ec);
        fs::create_directories(making);
        // the files are made and closed in a child, so that this process's
        // record manager has seen none of them
        const pid_t child = ::fork();
        // The child leaves with _exit so that none of the parent's exit handlers or destructors
        // run in it.
        if (child == 0) {
            const int made_status = CreateMissingDataFiles(making.c_str());
            RecmanReset();
            ::_exit(made_status == 0 ? 0 : 1);
        }
        int raw = 0;
        // Success needs the child to exit normally with status 0; a crash or a nonzero status
        // counts as failure.
        const bool ok = child > 0 && ::waitpid(child, &raw, 0) == child && WIFEXITED(raw) &&
                        WEXITSTATUS(raw) == 0;
        if (ok) {
            fs::remove_all(made, ec);
            fs::rename(making, made);
            std::FILE* mark = std::fopen((made / ".complete").c_str(), "w");
            if (mark != nullptr)
                std::fclose(mark);
        } else {
            fs::remove_all(making, ec);
            status = -1;
        }
    }
    if (status == 0) {
        fs::create_directories(data);
        // (a file the folder already holds is kept, as creation keeps it)
        for (const auto& entry : fs::directory_iterator(made))
            if (entry.path().filename() != ".complete" &&
                !fs::exists(fs::path(data) / entry.path().filename()))
                fs::copy(entry.path(), fs::path(data) / entry.path().filename(),
                         fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    ::flock(lock, LOCK_UN);
    ::close(lock);
    // a creation that fails is the test's to see: it runs again here
    return status == 0 ? 0 : CreateMissingDataFiles(data.c_str());
}

// The key is copied into a zeroed 256-byte buffer; the read before the write decides between
// update and insert.
int PutRecord(const std::string& path, const void* key, std::size_t keyLength, const void* record,
              int length)
{
    uint16_t handle = 0;
    int status = BtrOpenFile(&handle, path.c_str(), 0, 0);
    if (status != 0)
        return status;
    uint8_t keyBuffer[256] = {};
    std::memcpy(keyBuffer, key, keyLength);
    // The read buffer has 64 spare bytes beyond the record length.
    std::vector<uint8_t> existing(static_cast<std::size_t>(length) + 64);
    status = BtrGet(B_GET_EQUAL, handle, keyBuffer, existing.data(), length);
    std::vector<uint8_t> copy(static_cast<const uint8_t*>(record),
                              static_cast<const uint8_t*>(record) + length);
    // The key buffer is filled again so the write gets exactly the caller's key, whatever the read
    // left in it.
    std::memset(keyBuffer, 0, sizeof keyBuffer);
    std::memcpy(keyBuffer, key, keyLength);
    // Only a read status of 0 updates; any other status, not-found or not, inserts.
    status = BtrWrite(status == 0 ? B_UPDATE : B_INSERT, handle, keyBuffer, copy.data(), length);
    BtrCloseFile(handle);
    // The write's status is returned; the close's status is ignored.
    return status;
}

bool StatFile(const std::string& path, FileStat& out)
{
    uint16_t handle = 0;
    if (BtrOpenFile(&handle, path.c_str(), 0, 0) != 0)
        return false;
    uint8_t buffer[RECMAN_STAT_BUFFER] = {};
    int status = BtrStat(handle, buffer);
    BtrCloseFile(handle);
    if (status != 0)
        return false;
    // The stat buffer holds the record length in bytes 0–1 (little-endian), the key count in byte
    // 4, the record count in bytes 6–9 and the flags in bytes 10–11: bytes 00 01 give a length of
    // 256.
    out.recordLength = buffer[0] | (buffer[1] << 8);
    out.keyCount = buffer[4];
    out.flags = buffer[10] | (buffer[11] << 8);
    uint32_t count;
    std::memcpy(&count, buffer + 6, 4);
    out.records = count;
    return true;
}

}  // namespace bwpstest
