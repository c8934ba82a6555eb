// The host's view of the two libraries: loaded with dlopen from the program
// folder, their entries found by name.
#pragma once

#include <cstdint>
#include <string>

#include "host/exit_statuses.h"

struct SessionBlock;
struct CompanyIdRecord;

namespace host {

struct Libraries {
    void* base = nullptr;        // libbwpsbase.so
    void* extensions = nullptr;  // libbwpos-1.so

    // bwpsbase
    int (*StartSession)(const char*, const char*) = nullptr;
    int (*StopSession)() = nullptr;
    SessionBlock* (*GetSessionPaths)() = nullptr;
    int (*DetectDataSetVersion)(const char*) = nullptr;
    int (*FilesInFolder)(const char*) = nullptr;
    int (*UpdateAppCID)(const char*, const char*) = nullptr;
    int (*GetFirstAppCID)(void*, char*, int, char*, int, int32_t*, char*) = nullptr;
    int (*GetNextAppCID)(void*, char*, int, char*, int, int32_t*, char*) = nullptr;
    const char* (*GetDataFileName)(int) = nullptr;
    int (*GetDataFileKind)(int) = nullptr;
    int (*ReadGeneralRecord)(int, uint16_t, int, const char*, void*) = nullptr;
    int (*UpdateCompanyInfo)(const char*, const char*, const char*, const char*, const char*,
                             const char*, const char*, const char*, const char*, const char*,
                             const char*, const char*, const char*, const char*) = nullptr;
    int (*ErrorsReported)(int*, char*, int) = nullptr;
    int (*ErrorLine)(char*, int) = nullptr;
    int (*FolderTextProblem)(const char*, char*, int) = nullptr;
    int (*PasswordsInForce)() = nullptr;
    int (*ShowScreenHelp)(const char*, void*) = nullptr;

    // bwpos-1
    int (*RunCommand)() = nullptr;
    int (*VerifyBaseFiles)(const char*, int*) = nullptr;
    int (*CreateCompany)(const char*, const char*, int, int, int) = nullptr;
    int (*CommandInfo)(int, int*, const char**, const char**) = nullptr;
    int (*CommandInBuild)(int) = nullptr;
    int (*CommandOutcome)(char*, int) = nullptr;
    int (*CommandRefused)(char*, int) = nullptr;
};

// The name of a data file of the company folder that another station holds
// against opening (as a backup or restore does while it copies the files);
// empty when none is held. It never waits.
std::string HeldDataFile(const Libraries& libs, const std::string& folder);

// The one line that says so.
std::string CompanyInUseLine(const std::string& shownFolder, const std::string& file);

// The folder of the running program.
std::string ProgramFolder();

// Loads both libraries from the folder; false with a one-line reason.
bool LoadLibraries(const std::string& folder, Libraries& libs, std::string& error);
void UnloadLibraries(Libraries& libs);

// The base folder beside the program must exist and hold every base file;
// false with a one-line reason.
bool CheckBaseFolder(const std::string& programFolder, const Libraries& libs, std::string& error);

// What a record-manager status means for the one who reads the line, where
// the number alone does not tell what to do (with a leading blank), for
// the file `path` that gave it; empty for the other statuses.
std::string StatusWhy(int status, const std::string& path);
// The file at fault where the record manager refused one with 14 and its
// line names it (a log, a link at a data file), else path.
std::string AtFault(const std::string& path);

// Why the folder does not hold a company this build can open: unreadable,
// on a server that cannot be reached, a data file missing or damaged, or
// of another release; one line naming the folder (and the file). Busy
// (another station held a file while it was looked at: `exitCode` gets
// kExitCompanyInUse, else kExitCompany) comes before "damaged" or "of
// another release", which the file or the version record must say.
std::string CompanyProblem(const Libraries& libs, const std::string& folder,
                           int* exitCode = nullptr);

// The file create-company keeps in a company folder while it makes the
// company (the names the folder held before it, and a lock while it
// runs); a folder that holds it unheld was left unfinished.
constexpr const char* kCreationMarker = ".bwpos-create-company";
// 1: the folder was left unfinished by a create-company that was stopped;
// 2: a create-company is making a company there now; 0: neither.
int CreationState(const std::string& folder);

// Whether a record-manager status says that another station holds the
// file (the wait for its lock ran out), and the line that says so.
bool BusyStatus(int status);
std::string BusyLine(const std::string& path);

// The status of the data file `path` (file number `fileNumber`): of its
// open, else of a look at its records; 0 when both go through.
int DataFileStatus(int fileNumber, const std::string& path);

}  // namespace host
