// Scratch folders of the tests and the base folder of the build.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace bwpstest {

// A fresh folder under the temporary folder ("bwps-<label>-XXXXXX"),
// removed with everything in it at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& label = "test");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The program folder of the build (the libraries, the host and RAZAVUR).
std::string BuildProgramFolder();

// The base folder RAZAVUR of the build.
std::filesystem::path BuiltBaseFolder();

// Copies the build's whole base folder to <program>/RAZAVUR and its
// dictionary folder to <program>/ROVAZERI.
void CopyBaseFolder(const std::string& program);

// Every file directly in a folder, by name, with what it holds (to tell
// that a folder was left untouched).
std::map<std::string, std::string> FolderContents(const std::string& folder);

// A transaction that a log of a folder holds (".recman-tx-log-<slot>",
// written by the record manager's commit): its id and, for each of its
// files there (named relative to the folder), the records it left, in the
// order they are logged ("" for a record it removed).
struct LoggedTransaction {
    int64_t txid = 0;
    std::map<std::string, std::vector<std::string>> files;
};
// Every whole record of every log of the folder, log by log.
std::vector<LoggedTransaction> LoggedTransactions(const std::string& folder);

}  // namespace bwpstest
