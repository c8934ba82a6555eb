/*
 * Scratch folders, the build's program and base folders, copies of data folders and the record
 * manager's transaction logs, for the tests. ScratchFolder makes a unique folder under the
 * temporary folder and removes it with everything in it when destroyed. CopyBaseFolder copies the
 * base and dictionary folders with CopyDataFolder, which passes over the files a running program
 * keeps beside open data files. LoggedTransactions reads each log in name order and walks its
 * length-prefixed records with Take and TakeBytes, which read little-endian fields and, once a
 * read runs short, fail every later read.
 */
#include "tests/support/folders.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace bwpstest {

ScratchFolder::ScratchFolder(const std::string& label)
{
    // mkdtemp replaces the trailing six X characters in place, so it needs a writable
    // NUL-terminated buffer and not the string's own storage.
    std::string pattern = (fs::temp_directory_path() / ("bwps-" + label + "-XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch folder");
    path_ = buffer.data();
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; a folder that cannot be removed
    // is simply left behind.
    fs::remove_all(path_, ec);
}

std::string BuildProgramFolder()
{
    return BWPS_PROGRAM_FOLDER;
}

fs::path BuiltBaseFolder()
{
    return fs::path(BuildProgramFolder()) / "RAZAVUR";
}

std::map<std::string, std::string> FolderContents(const std::string& folder)
{
    std::map<std::string, std::string> out;
    // Only regular files directly in the folder are read; subfolders are not descended into.
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        out[entry.path().filename().string()] =
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return out;
}

namespace {

// Copies the data files of a folder. A program that has one of them open
// keeps write-ahead and shared-memory files beside it that come and go:
// they are never copied, and a file that goes while the folder is read is
// passed over.
void CopyDataFolder(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        const auto ends = [&](const std::string& tail) {
            return name.size() >= tail.size() &&
                   name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
        };
        // Names ending in "-wal", "-shm" or "-journal", or starting with ".recman-tx-", are passed
        // over at any depth.
        if (ends("-wal") || ends("-shm") || ends("-journal") || name.rfind(".recman-tx-", 0) == 0)
            continue;
        std::error_code ec;
        if (entry.is_directory(ec))
            CopyDataFolder(entry.path(), to / name);
        else
            fs::copy_file(entry.path(), to / name, fs::copy_options::overwrite_existing, ec);
        // A failed copy throws only while the source still exists, so a file that vanished
        // mid-listing is passed over.
        if (ec && fs::exists(entry.path()))
            throw fs::filesystem_error("cannot copy", entry.path(), to / name, ec);
    }
}

}  // namespace

void CopyBaseFolder(const std::string& program)
{
    CopyDataFolder(BuiltBaseFolder(), program + "/RAZAVUR");
    // The dictionary folder goes with it: company lists and transfers read
    // their columns there.
    const fs::path dictionary = BuiltBaseFolder().parent_path() / "ROVAZERI";
    if (fs::exists(dictionary))
        CopyDataFolder(dictionary, program + "/ROVAZERI");
}

namespace {

// Reads sizeof(T) bytes as little-endian: bytes 10 00 00 00 read as uint32_t give 16. A short
// buffer sets ok false and moves `at` to the end, so every later read fails and returns zero.
template <class T>
T Take(const std::string& b, size_t& at, bool& ok)
{
    if (b.size() - at < sizeof(T)) {
        ok = false;
        at = b.size();
        return T();
    }
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        v |= uint64_t(static_cast<uint8_t>(b[at + i])) << (8 * i);
    at += sizeof(T);
    return T(v);
}

// Same failure rule as Take: a short buffer gives "" and leaves `at` at the end.
std::string TakeBytes(const std::string& b, size_t& at, size_t n, bool& ok)
{
    if (b.size() - at < n) {
        ok = false;
        at = b.size();
        return "";
    }
    at += n;
    return b.substr(at - n, n);
}

}  // namespace

std::vector<LoggedTransaction> LoggedTransactions(const std::string& folder)
{
    std::vector<LoggedTransaction> out;
    std::vector<fs::path> logs;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(".recman-tx-log-", 0) == 0)
            logs.push_back(e.path());
    // Sorting the paths makes the logs read in the order of their names.
    std::sort(logs.begin(), logs.end());
    for (const fs::path& log : logs) {
        std::ifstream in(log, std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        // the records follow the log's run (32 bytes), where it has one
        const bool headed =
            all.compare(0, 8, "RMTXRUN1") == 0 || all.compare(0, 8, "RMTXRUN2") == 0;
        size_t at = headed ? 32 : 0;
        // Each record starts with an 8-byte tag and a 4-byte length at offset 8; the body begins
        // at offset 16.
        while (all.size() - at >= 16 &&
               (all.compare(at, 8, "RMTXLOG1") == 0 || all.compare(at, 8, "RMTXLOG2") == 0)) {
            const bool counted = all.compare(at, 8, "RMTXLOG2") == 0;
            bool ok = true;
            size_t h = at + 8;
            const uint32_t len = Take<uint32_t>(all, h, ok);
            // The length counts those 16 bytes: a length of 40 gives a 24-byte body. A length
            // under 16 or past the file's end stops reading this log.
            if (len < 16 || len > all.size() - at)
                break;
            const std::string r = all.substr(at + 16, len - 16);
            at += len;
            size_t p = 0;
            LoggedTransaction t;
            t.txid = Take<int64_t>(r, p, ok);
            // Version-2 records carry one more 8-byte field after the id.
            if (counted)
                Take<int64_t>(r, p, ok);  // its txrun
            // Entries of the first list are read only to step over them; what they hold is not
            // kept.
            for (uint16_t o = Take<uint16_t>(r, p, ok); ok && o > 0; --o) {
                TakeBytes(r, p, Take<uint16_t>(r, p, ok), ok);
                Take<int32_t>(r, p, ok);
                if (headed)
                    Take<int64_t>(r, p, ok);  // its run there
            }
            for (uint16_t f = Take<uint16_t>(r, p, ok); ok && f > 0; --f) {
                const std::string name = TakeBytes(r, p, Take<uint16_t>(r, p, ok), ok);
                Take<uint64_t>(r, p, ok);  // the file's id
                Take<int64_t>(r, p, ok);   // its sequence number
                std::vector<std::string>& images = t.files[name];
                for (uint32_t n = Take<uint32_t>(r, p, ok); ok && n > 0; --n) {
                    Take<uint32_t>(r, p, ok);  // position
                    // A zero presence byte marks a removed record, kept as "".
                    const bool present = Take<uint8_t>(r, p, ok) != 0;
                    Take<int64_t>(r, p, ok);  // version
                    const std::string bytes = TakeBytes(r, p, Take<uint32_t>(r, p, ok), ok);
                    images.push_back(present ? bytes : "");
                }
            }
            // A record whose body ran short is dropped, but reading goes on, since `at` already
            // moved past it by its length.
            if (ok)
                out.push_back(std::move(t));
        }
    }
    return out;
}

}  // namespace bwpstest
