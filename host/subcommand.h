// What the host's subcommands share: the exit statuses, the one-line
// failures, the company folder of the command line, the libraries and the
// session they drive (Host) and the headless sign-in.
#pragma once

#include "host/host_framework.h"
#include "host/host_session.h"

#include <cstddef>
#include <string>
#include <vector>

struct SessionBlock;

namespace host {

// Commands of the command entry the host runs itself.
constexpr int kLogin = 101;
constexpr int kCompanyHeading = 103;
constexpr int kConfirmExit = 104;
constexpr int kRunRestore = 112;  // exit code and command: restore the company's data
constexpr int kSalesPosting = 206;

constexpr size_t kFolderLimit = 143;  // the session's folder fields

// Where a password or a card number comes from, for the --help of the
// subcommands that take one.
extern const char* const kSecretNotes;

// Prints a subcommand's usage on standard output: its --help.
int PrintUsage(const std::string& usage, const char* notes = nullptr);

// One line "bwpos: TEXT" on the error stream; answers `status`.
int Fail(const std::string& text, int status = kExitUsage);

// A mistake in a subcommand's arguments: one line saying what and where
// the usage is; exit status 2.
int UsageError(const std::string& why, const char* subcommand);

// The libraries of the program folder and the session they run.
struct Host {
    std::string programFolder;
    Libraries libs;
    bool sessionStarted = false;

    // Loads the libraries and checks the base folder; 0 or an exit status.
    int Load();

    SessionBlock* Session();

    void Start(const std::string& dataFolder);
    void Stop();

    // Runs one command; its return value (-1 unknown) and the exit code.
    // The log-in starts from "cancelled": only its own success clears it.
    int Run(int number, int* exitCode);

    // Signs in. When the company opening asks for a restore (its data is
    // too old), the restore command runs and the sign-in is tried again.
    void Login(int* exitCode);

    // Record-manager error reports shown so far; the last one's status and
    // path.
    int Errors(int* status = nullptr, std::string* path = nullptr);

    // "record-manager error S on PATH" of the last report.
    std::string LastError();
    // Why the sign-in did not let the user in, in words: the user id or
    // the password given was refused, the password was wrong too often at
    // the sign-in screen, or the sign-in was left.
    std::string SignInRefusal();
    // Why the conversion the sign-in ran refused the company's files (one
    // damaged, or of another layout), in one line; empty when none did.
    std::string ConversionRefusal();
    std::string FolderWhy(int status, const std::string& path);

    std::vector<MenuEntry> Menu();

    // A command named by number or by its constant ("CmdCompanyHeading",
    // "CompanyHeading", any case); 0 when unknown.
    int CommandOf(const std::string& text);

    bool HasListedCompany();

    // The folder of the list's default company when its data is of an
    // earlier release; empty otherwise.
    std::string OlderDefaultCompany();
    // The company's folder when the sign-in met a backup or restore at
    // another station holding it (its box was shown; `file` names the file
    // held), else the default company's folder when such a hold holds its
    // files now; else "".
    std::string HeldDefaultCompany(std::string& file);

    bool IsCompany(const std::string& folder);

    // A company of an earlier release that the company opening converts.
    bool IsConvertible(const std::string& folder);

    // Why the folder does not hold a company this build can open (the exit
    // status into `exitCode`: busy is kExitCompanyInUse).
    std::string CompanyProblem(const std::string& folder, int* exitCode = nullptr);
};

// The company folder given on the command line (PathFromLocale), made
// absolute; empty with a one-line reason when it cannot hold a company.
std::string CompanyFolder(const std::string& given, std::string& error);

// The company folder of the command line when it holds a company this
// build opens (`olderRelease`: or one of an earlier release that the
// company opening converts), no other station holds its files and it is a
// folder; 0 with `company` set, else the exit status after one line saying
// why.
int OpenableCompany(Host& h, const std::string& given, bool olderRelease, std::string& company);

// The password of a sign-in, from the first of: --password-file, --password,
// the environment variable BWPOS_PASSWORD. The variable is taken out of the
// environment either way, so that no program started later inherits it.
// `given` says whether any gave one (else a terminal may be asked once the
// company is open). False after one line saying why.
bool PasswordOf(const std::string& file, bool onCommandLine, std::string& password, bool& given);

// With passwords in force and no password given, a person at a terminal is
// asked for it (with echo off) before the sign-in.
void AskPasswordWhenInForce(Host& h, const std::string& user, const std::string& params,
                            const std::string& station, const std::string& company);

// Signs in headless; 0, or the exit status after one line saying why. A
// run that is not signed in runs no command.
int SignIn(Host& h, const std::string& company);

// The server a company's data files are created on (empty: the folder).
struct ServerChoice {
    std::string uri;
    std::string schema;
};

// Creates the company and lists it; 0 or an exit status after one line
// on the error stream saying why.
// `uniqueName`: refuse a name the company list already holds, as the
// screen that adds a company does (the demo keeps its one name). A folder
// that a stopped create-company left unfinished is finished: what that run
// made is made again, what the folder held before is kept, and `finished`
// is set.
int CreateCompany(Host& h, const std::string& folder, const std::string& given,
                  const ServerChoice& server = {}, bool uniqueName = false,
                  bool* finished = nullptr);

}  // namespace host
