// bwpos --company DIR --user ID [--password-file FILE] [--station ID]
//       [--params TEXT] [--script FILE] [--restore-other-company] COMMAND...
#include "host/commands.h"
#include "host/host_framework.h"
#include "host/options.h"
#include "host/session_screens.h"
#include "host/subcommand.h"

#include "bwps/session.h"
#include "fx.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace host {

namespace {

const char* const kRunUsage =
    "usage: bwpos [--company DIR]      sign in and choose commands in a terminal,\n"
    "                                  on the default company or on DIR\n"
    "       bwpos --company DIR --user ID [--password-file FILE] [--station ID]\n"
    "             [--params TEXT] [--script FILE] [--restore-other-company]\n"
    "             COMMAND...                  run commands headless, printing the\n"
    "                                         transcript; a restore (112) of a\n"
    "                                         backup of another company, or of one\n"
    "                                         that names none, is refused unless\n"
    "                                         --restore-other-company is given\n";

// A lookup of a headless run: what the list showed, then the fields
// returned; 0 or an exit status after one line saying why.
int RunHeadlessLookup(Host& h, const LookupCommand& l)
{
    Say(stdout, Transcript().c_str());
    ClearTranscript();
    const int errorsBefore = h.Errors();
    char buffer[kPickBufferSize];
    const int picked = RunLookup(h, l, buffer);
    Say(stdout, Transcript().c_str());
    ClearTranscript();
    if (picked < 0)
        return Fail(std::string(l.word) + ": " + l.entry + " is not in the libraries",
                    kExitProgramFolder);
    if (h.Errors() != errorsBefore)
        return Fail(std::string(l.word) + ": " + h.LastError(), kExitRecordManager);
    if (picked == 0) {
        SayF(stdout, "No %s was picked.\n", l.noun);
        return Fail(std::string(l.word) + " ended cancelled", kExitCancelled);
    }
    SayF(stdout, "Picked %s:\n%s", l.noun, PickedText(l, buffer).c_str());
    return 0;
}

// A step that did not fit the screen stopped the script: the command did
// not do what the script meant, whatever it answered (done or cancelled). Says
// so in one line and answers true.
bool ScriptStopped(int status)
{
    const std::string step = RefusedScriptStep();
    if (step.empty() || (status != kExitDone && status != kExitCancelled))
        return false;
    Fail("the script does not fit the screen: " + step + "; the rest of it was not used");
    return true;
}

// The script ran out on a screen that Esc did not close (its leave question
// answered No, a save it refused): the screen was closed by force and what
// it held was not saved. Says so in one line and answers the exit status
// (0 when no screen was).
int ScriptRanOut(const std::string& what)
{
    const std::string screen = ForcedCloseOfScript();
    if (screen.empty())
        return 0;
    return Fail(what + ": the script ran out while " + screen +
                    " was open and Esc did not close it; what it held was not saved",
                kExitCancelled);
}

int RunHeadlessSystemOptions(Host& h)
{
    const int errorsBefore = h.Errors();
    std::string why;
    const int result = RunSystemOptions(h, why);
    if (result < 0)
        return Fail(std::string(kSystemOptionsWord) + ": RSEditInterface is not in the libraries",
                    kExitProgramFolder);
    if (result == 1)
        return Fail(std::string(kSystemOptionsWord) + ": " + why, kExitSignIn);
    if (h.Errors() != errorsBefore)
        return Fail(std::string(kSystemOptionsWord) + ": " + h.LastError(), kExitRecordManager);
    if (ScriptStopped(result == 2 ? kExitCancelled : kExitDone))
        return kExitUsage;
    if (result == 2)
        return Fail(std::string(kSystemOptionsWord) + " ended cancelled", kExitCancelled);
    return ScriptRanOut(kSystemOptionsWord);
}

// ---- headless -----------------------------------------------------------------

struct HeadlessArgs {
    std::string company, user, password, passwordFile, station, params, script;
    bool passwordGiven = false;
    bool restoreOtherCompany = false;
    bool help = false;
    std::vector<std::string> commands;
};

int ParseHeadless(int argc, char** argv, HeadlessArgs& a)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        bool ok = true;
        if (arg == kEndOfOptions) {
            a.commands.insert(a.commands.end(), argv + i + 1, argv + argc);
            break;
        } else if (arg == "--help" || arg == "-h") {
            a.help = true;
            return 0;
        } else if (arg == "--company")
            ok = value(a.company);
        else if (arg == "--user")
            ok = value(a.user);
        else if (arg == "--password")
            ok = a.passwordGiven = value(a.password);
        else if (arg == "--password-file")
            ok = value(a.passwordFile);
        else if (arg == "--station")
            ok = value(a.station);
        else if (arg == "--params")
            ok = value(a.params);
        else if (arg == "--script")
            ok = value(a.script);
        else if (arg == "--restore-other-company")
            a.restoreOtherCompany = true;
        else if (arg.rfind("--", 0) == 0)
            return UsageError("unknown option " + Printable(arg), "");
        else
            a.commands.push_back(arg);
        if (!ok)
            return UsageError("option " + arg + " needs a value", "");
    }
    if (a.company.empty())
        return UsageError("--company DIR is required", "");
    if (a.commands.empty())
        return UsageError("no COMMAND given: give a command number or name", "");
    // what the session keeps is stored text
    std::string error;
    for (auto [option, value] : {std::pair<const char*, std::string*>{"--user", &a.user},
                                 {"--station", &a.station},
                                 {"--params", &a.params}}) {
        std::string stored;
        if (!StoredArgument(*value, option, stored, error))
            return Fail(error);
        *value = stored;
    }
    return 0;
}

// Name of a command for messages: "103 (CmdCompanyHeading)".
std::string CommandName(Host& h, int number)
{
    int n = 0;
    const char* constant = nullptr;
    for (int i = 0; h.libs.CommandInfo(i, &n, &constant, nullptr); ++i)
        if (n == number)
            return std::to_string(number) + " (" + constant + ")";
    return std::to_string(number);
}

constexpr int kRestoreCommand = 112;

// A company folder that is there, held by no station, whose data this
// build cannot open (damaged, a mark of a transaction nothing vouches for,
// incomplete): `company` is its folder.
bool DataCannotBeOpened(Host& h, const std::string& given, std::string& company)
{
    std::string error;
    company = CompanyFolder(given, error);
    std::error_code ec;
    if (company.empty() || !std::filesystem::is_directory(company, ec) ||
        !HeldDataFile(h.libs, company).empty())
        return false;
    if (h.IsCompany(company) || h.IsConvertible(company))
        return false;
    int exit = 0;
    h.CompanyProblem(company, &exit);
    return exit == kExitCompany;
}

// The backup screen in its restore-only mode over a company whose data
// cannot be opened: no sign-in into that data. Where the users of the
// company can still be read and passwords are in force, the user and
// password given must be one of them. 0 once the restore ran, else an exit
// status after one line saying why.
int RunRestoreOnly(Host& h, const HeadlessArgs& a, const std::string& company, bool passwordGiven)
{
    std::string error;
    if (!UseScript(a.script, error))
        return Fail(error);
    SetApplication(a.user, a.password, a.params, a.station, company);
    h.Start(company);
    using Check = int (*)(int*, const char*, int*, const char*, int*);
    using Restore = int (*)(int, int);
    using Refused = int (*)(void);
    using Refusal = int (*)(char*, int);
    const auto check = reinterpret_cast<Check>(dlsym(h.libs.base, "BWPSCheckUser"));
    const auto restore = reinterpret_cast<Restore>(dlsym(h.libs.extensions, "BackupRestore"));
    const auto refused = reinterpret_cast<Refused>(dlsym(h.libs.extensions, "BackupRunRefused"));
    const auto refusal = reinterpret_cast<Refusal>(dlsym(h.libs.extensions, "BackupRunRefusal"));
    if (check == nullptr || restore == nullptr || refused == nullptr || refusal == nullptr) {
        h.Stop();
        return Fail("the restore is not in the libraries", kExitProgramFolder);
    }
    int inForce = 0, idValid = 0, passwordValid = 0;
    check(&inForce, a.user.c_str(), &idValid, passwordGiven ? a.password.c_str() : "",
          &passwordValid);
    if (inForce && (!idValid || !passwordValid)) {
        h.Stop();
        return Fail("not signed in to the company in " + Printable(company) +
                        ": the user or the password is not right",
                    kExitSignIn);
    }
    StreamTranscript();
    SessionBlock* session = h.Session();
    session->OptionFlags |= BWPS_OPTION_RESTORE_ONLY;
    if (a.restoreOtherCompany)
        session->OptionFlags |= BWPS_OPTION_RESTORE_OTHER_COMPANY;
    session->CommandNumber = kRestoreCommand;
    const int ran = restore(1, 1);
    char reason[700] = {};
    int status = 0;
    if (refused() != 0) {
        refusal(reason, sizeof reason);
        status = Fail("command " + std::to_string(kRestoreCommand) +
                          " ended with exit code 33: the restore was refused or did not "
                          "complete" +
                          (reason[0] ? std::string(": ") + reason : std::string()),
                      kExitNotDone);
    } else if (ScriptStopped(kExitDone)) {
        status = kExitUsage;
    } else if (ran != 0x4400) {
        status =
            Fail("command " + std::to_string(kRestoreCommand) + " ended cancelled", kExitCancelled);
    }
    Say(stdout, Transcript().c_str());
    std::fflush(stdout);
    h.Stop();
    return status;
}

}  // namespace

const char* HeadlessUsage()
{
    return kRunUsage;
}

int RunHeadless(int argc, char** argv)
{
    HeadlessArgs a;
    if (int status = ParseHeadless(argc, argv, a))
        return status;
    if (a.help)
        return PrintUsage(kRunUsage, kSecretNotes);
    bool passwordGiven = false;
    if (!PasswordOf(a.passwordFile, a.passwordGiven, a.password, passwordGiven))
        return kExitUsage;

    Host h;
    if (int status = h.Load())
        return status;
    std::vector<int> numbers;
    for (const std::string& c : a.commands) {
        if (const LookupCommand* l = LookupByWord(c)) {
            numbers.push_back(l->menuNumber);
            continue;
        }
        if (c == kSystemOptionsWord) {
            numbers.push_back(kSystemOptionsMenuNumber);
            continue;
        }
        if (const NamedScreen* named = NamedScreenOf(c, 0)) {
            numbers.push_back(named->menuNumber);
            continue;
        }
        // a number neither the command entry nor the session's own screens
        // know is refused here, before any sign-in, so that it answers alike
        // for every user
        const int n = h.CommandOf(c);
        bool screen = false;
        for (const MenuEntry& e : SessionScreenEntries())
            screen = screen || e.number == n;
        if (n == 0 || (!screen && h.libs.CommandInBuild(n) == -1))
            return Fail("unknown command " + Printable(c) + " (see bwpos --help)");
        numbers.push_back(n);
    }
    std::string company;
    // A restore alone needs nothing of the data it replaces: a company
    // whose data cannot be opened is restored over without it.
    if (numbers.size() == 1 && numbers[0] == kRestoreCommand &&
        DataCannotBeOpened(h, a.company, company))
        return RunRestoreOnly(h, a, company, passwordGiven);
    if (int status = OpenableCompany(h, a.company, true, company))
        return status;

    std::string error;
    if (!UseScript(a.script, error))
        return Fail(error);
    SetApplication(a.user, a.password, a.params, a.station, company);
    h.Start(company);
    if (!passwordGiven)
        AskPasswordWhenInForce(h, a.user, a.params, a.station, company);
    StreamTranscript();

    // Ctrl+C, SIGTERM or a hangup stops a command between its records (a
    // backup, the posting, a report) and the run after it; a second one
    // ends the run at once.
    FxCatchStopSignals(1);
    int status = SignIn(h, company);
    if (a.restoreOtherCompany)
        h.Session()->OptionFlags |= BWPS_OPTION_RESTORE_OTHER_COMPANY;
    for (size_t i = 0; status == 0 && i < numbers.size(); ++i) {
        if (const int signal = FxStopSignal()) {
            status = Fail(std::string("the run was stopped (") + FxStopSignalName(signal) +
                              ") before command " + CommandName(h, numbers[i]),
                          kExitCancelled);
            break;
        }
        const int n = numbers[i];
        if (const LookupCommand* l = LookupByMenuNumber(n)) {
            status = RunHeadlessLookup(h, *l);
            continue;
        }
        if (n == kSystemOptionsMenuNumber) {
            status = RunHeadlessSystemOptions(h);
            continue;
        }
        if (const NamedScreen* named = NamedScreenOf("", n)) {
            const int errorsBefore = h.Errors();
            if (RunNamedScreen(h, *named) < 0)
                status = Fail(std::string(named->entry) + " is not in the libraries",
                              kExitProgramFolder);
            else if (h.Errors() != errorsBefore)
                status = Fail(std::string(named->entry) + ": " + h.LastError(), kExitRecordManager);
            else if (ScriptStopped(status))
                status = kExitUsage;
            else
                status = ScriptRanOut(named->entry);
            continue;
        }
        const int errorsBefore = h.Errors();
        int exitCode = 0;
        char refusal[400] = {};
        char outcome[256] = {};
        if (h.Run(n, &exitCode) == -1) {
            status = Fail("command " + std::to_string(n) + " is not known to the command entry");
        } else if (const int signal = FxStopSignal(); signal != 0 && exitCode != 0) {
            // what the command did before it stopped, where it says
            h.libs.CommandOutcome(outcome, sizeof outcome);
            status =
                Fail("command " + CommandName(h, n) + " was stopped (" + FxStopSignalName(signal) +
                         ")" + (outcome[0] ? std::string(": ") + outcome : ""),
                     kExitCancelled);
        } else if (h.libs.CommandRefused(refusal, sizeof refusal) != 0) {
            status = Fail("command " + CommandName(h, n) + " was refused: " + refusal, kExitSignIn);
        } else if (exitCode == kExitNotDone && h.libs.CommandOutcome(outcome, sizeof outcome)) {
            // what the command left undone, and the error that stopped it
            status = Fail("command " + CommandName(h, n) + " ended with exit code " +
                              std::to_string(exitCode) + ": " + outcome +
                              (h.Errors() != errorsBefore ? " (" + h.LastError() + ")" : ""),
                          exitCode);
        } else if (h.Errors() != errorsBefore) {
            status =
                Fail("command " + CommandName(h, n) + ": " + h.LastError(), kExitRecordManager);
        } else if (ScriptStopped(exitCode)) {
            status = kExitUsage;
        } else if (exitCode == kExitNotInThisBuild) {
            status = Fail("command " + CommandName(h, n) + " is not available in this build",
                          kExitNotInThisBuild);
        } else if (exitCode == kExitCancelled) {
            status = Fail("command " + CommandName(h, n) + " ended cancelled", kExitCancelled);
        } else if (exitCode != 0) {
            h.libs.CommandOutcome(outcome, sizeof outcome);
            status =
                Fail("command " + CommandName(h, n) + " ended with exit code " +
                         std::to_string(exitCode) + (outcome[0] ? std::string(": ") + outcome : ""),
                     exitCode);
        } else {
            status = ScriptRanOut("command " + CommandName(h, n));
        }
    }
    FxCatchStopSignals(0);
    Say(stdout, Transcript().c_str());
    // the note follows the transcript where both streams go to one place
    std::fflush(stdout);
    if (status == 0 && ScriptEventsLeft() > 0)
        SayF(stderr, "bwpos: note: %d script event(s) were not used\n", ScriptEventsLeft());
    h.Stop();
    return status;
}

}  // namespace host
