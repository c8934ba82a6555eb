// The exit statuses of bwpos: the one list of them. Every command answers
// through these names; `bwpos --help` prints the list with its meanings, and
// the manual page and README give each status the very same meaning.
#pragma once

#include <string>

namespace host {

constexpr int kExitDone = 0;
constexpr int kExitRefused = 1;        // export, import, alerts: the work refused or failed
constexpr int kExitUsage = 2;          // bad arguments, unknown command, unusable script
constexpr int kExitProgramFolder = 3;  // a library or a base file is missing or damaged
constexpr int kExitCompany = 4;        // the company folder cannot be used or created
constexpr int kExitSignIn = 5;         // the company was not opened or the user not signed in
constexpr int kExitRecordManager = 6;  // the screens reported a record-manager error
constexpr int kExitCancelled = 27;  // a command was cancelled (or the leave question answered Yes)
constexpr int kExitNotInThisBuild = 28;  // the command's screen is not in this build
constexpr int kExitCompanyInUse = 29;    // another station or process holds the company's files
constexpr int kExitNotApproved = 31;     // card: the tender was not approved
constexpr int kExitCheckFailed = 32;     // verify-gl, verify-checks: the check or a repair failed
constexpr int kExitNotDone = 33;  // the command ran but did not do its work (the line says what)
constexpr int kExitOther = -1;    // (the list's last row: a command's own exit code)

struct ExitStatusMeaning {
    int status;
    const char* meaning;
};

// Each status and what it means, as --help, the manual page and README say.
inline constexpr ExitStatusMeaning kExitStatuses[] = {
    {kExitDone, "done"},
    {kExitRefused,
     "export, import, alerts: the work was refused or failed: a line of the file refused (the "
     "line gives its line and column), a write that failed (the lines written before it are "
     "kept, and the line says which), a file that cannot be read or written, or an alert rule "
     "that exists already or could not be evaluated"},
    {kExitUsage,
     "usage: bad arguments, unknown command, a script that cannot be used, or a script step that "
     "does not fit the screen it reaches (a field that takes no input or keeps the cursor, an "
     "option or button the screen lacks, an answer or pick with nothing asked): the rest of the "
     "script is not used"},
    {kExitProgramFolder,
     "program folder: a library, a base file or a file of the data dictionary is missing or "
     "damaged (the line names it)"},
    {kExitCompany,
     "company folder: missing, unreadable, too long, damaged or incomplete data files, or the "
     "company was not created"},
    {kExitSignIn,
     "sign-in failed: the company was not opened, or the user id or password was refused; or the "
     "signed-in user may not run the command, or was refused a save, a delete or another step of "
     "it (the line names the function and right to grant)"},
    {kExitRecordManager,
     "a record-manager error was reported (for example 94 on a read-only company)"},
    {kExitCancelled,
     "a command was cancelled (or the leave question was answered Yes), or the script ran out "
     "while a screen held changes its leave question kept (the line names the screen; they were "
     "not saved)"},
    {kExitNotInThisBuild, "the command is not available in this build"},
    {kExitCompanyInUse,
     "the company is in use: another station holds its files while a backup or restore runs "
     "there, or (files, export, import) another process holds one of its data files locked, or "
     "an open waited in vain for another station's transaction (\"busy: another station holds "
     "FILE\"); the line names the file; try again when it is done"},
    {kExitNotApproved,
     "card: the tender was not approved (or the void not recorded): declined, not answered, "
     "cancelled, or card authorization not available"},
    {kExitCheckFailed, "verify-gl, verify-checks: the check or a repair failed"},
    {kExitNotDone,
     "the command ran but did not do its work: the posting left sales unposted (a sale failed, "
     "the run was stopped or refused; the line gives the counts), a backup or restore was refused "
     "or did not complete, or verify-gl / verify-checks verified nothing (the store is not "
     "interfaced, or keeps no online ledger or register)"},
    {kExitOther, "the command's own exit code"},
};

// The list as --help prints it: a heading, then each status and its
// meaning, wrapped to the width of a terminal.
inline std::string ExitStatusHelp()
{
    constexpr size_t kWidth = 79, kIndent = 8;
    std::string text =
        "Exit statuses (every failure also prints a line on standard error saying why):\n";
    for (const ExitStatusMeaning& e : kExitStatuses) {
        std::string number = e.status == kExitOther ? "other" : std::to_string(e.status);
        std::string line = std::string(kIndent - 2 - number.size(), ' ') + number + "  ";
        const std::string meaning = e.meaning;
        size_t at = 0;
        while (at < meaning.size()) {
            size_t end = meaning.find(' ', at);
            if (end == std::string::npos)
                end = meaning.size();
            const std::string word = meaning.substr(at, end - at);
            if (line.size() > kIndent && line.size() + 1 + word.size() > kWidth) {
                text += line + "\n";
                line = std::string(kIndent, ' ');
            } else if (line.size() > kIndent) {
                line += ' ';
            }
            line += word;
            at = end + 1;
        }
        text += line + "\n";
    }
    return text;
}

}  // namespace host
