// Running the built host program as a user does: a private program folder
// and the program's output and exit status.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace bwpstest {

struct ProgramRun {
    int status = -1;
    std::string out;  // standard output and error together
};

// The text quoted for the shell.
std::string ShellQuote(const std::string& text);

// The whole content of a file ("" when it cannot be read).
std::string ReadFileText(const std::string& path);

// The row of exported CSV `text` whose first column is the quoted `code`,
// from the comma after the code to the end of its line ("(missing)" when no
// row has that code): two records compared after their codes.
std::string CsvRowAfterCode(const std::string& text, const std::string& code);

// Makes `program` a program folder of its own: the host, the libraries and
// the named extra programs of the build, the base folder without its
// company list, and an empty dictionary folder.
void InstallProgramFolder(const std::string& program,
                          std::initializer_list<const char*> extras = {});

// Runs <program>/bwpos with the arguments, input from /dev/null, in the
// folder `workFolder` (the test's own when empty).
ProgramRun RunBwpos(const std::string& program, const std::vector<std::string>& args,
                    const std::string& workFolder = "");

// Runs <program>/bwpos with the arguments in a process of its own, input
// from /dev/null, its output and error into `log` (nowhere when empty);
// holds it (SIGSTOP) while `ready` looks, lets it run between looks for a
// while that grows up to `longestMs`, and once `ready` says so sends it
// `signal` there. Its wait status; -1 when it ended before it was ready.
int SignalBwposOnceReady(const std::string& program, const std::vector<std::string>& args,
                         const std::string& log, const std::function<bool()>& ready, int signal,
                         int longestMs);

// Makes `program` a program folder of its own (InstallProgramFolder) and
// the company "Shop" in `company` with create-company, as a new store
// starts: the outcome of create-company.
ProgramRun InstallWithNewCompany(const std::string& program, const std::string& company);

// Today's date as the program keeps dates: YYYYMMDD, local time.
int32_t Today();

// Runs a line of bash (a pipe, a redirection): its output and error, its
// status.
ProgramRun RunShell(const std::string& line);

}  // namespace bwpstest
