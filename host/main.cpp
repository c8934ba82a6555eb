// bwpos: the host program. Loads bwpsbase and bwpos-1 from its own folder,
// starts a session over a company and drives the command entry: in a
// terminal with a menu, headless from the command line, or as a demo.
#include "fx.h"
#include "host/alert_commands.h"
#include "host/data_commands.h"
#include "host/host_framework.h"
#include "host/host_session.h"
#include "host/options.h"
#include "host/sample_store.h"

#include "bwps/cards.h"
#include "bwps/files.h"
#include "bwps/home_folder.h"
#include "bwps/records.h"
#include "bwps/report_services.h"
#include "bwps/session.h"
#include "bwps/table.h"
#include "bwps/version.h"
#include "recman.h"
#include "text_encoding.h"

#include <dlfcn.h>
#include <unistd.h>

#include <strings.h>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using host::Libraries;

namespace {

constexpr int kLogin = 101;
constexpr int kConfirmExit = 104;
constexpr int kCompanyHeading = 103;
constexpr const char* kMenuHelpScreen = "MainMenu";  // the menu's help topic
constexpr int kSalesPosting = 206;
constexpr int kRunRestore = 112;  // exit code and command: restore the company's data
constexpr int kDataSetCurrent = 16;
constexpr int kSupervisorLevel = 5;
constexpr size_t kFolderLimit = 143;  // the session's folder fields
constexpr size_t kNameLimit = 18;     // the company list's name field

// Exit statuses of the program.
constexpr int kExitDone = 0;
constexpr int kExitUsage = 2;          // bad arguments, unknown command, unusable script
constexpr int kExitProgramFolder = 3;  // a library or a base file is missing or damaged
constexpr int kExitCompany = 4;        // the company folder cannot be used or created
constexpr int kExitSignIn = 5;         // the company was not opened or the user not signed in
constexpr int kExitRecordManager = 6;  // the screens reported a record-manager error
constexpr int kExitCancelled = 27;  // a command was cancelled (or the leave question answered Yes)
constexpr int kExitNotDone = 33;    // the command ran but did not do its work (the line says what)
constexpr int kExitNotInThisBuild = 28;  // the command's screen is not in this build

// Each subcommand's usage: "bwpos SUBCOMMAND --help" prints its own, a
// mistake in its arguments names it, and "bwpos --help" prints them all.
const char* const kRunUsage =
    "usage: bwpos                      sign in and choose commands in a terminal\n"
    "       bwpos --company DIR --user ID [--password-file FILE] [--station ID]\n"
    "             [--params TEXT] [--script FILE] COMMAND...\n"
    "                                         run commands headless, print the transcript\n";
const char* const kCreateUsage =
    "usage: bwpos create-company DIR NAME [--server URI [--schema NAME]]\n"
    "                                         create a company and add it to the list\n";
const char* const kDemoUsage =
    "usage: bwpos demo [DIR]                  create a demo company (./demo-company) and open it\n";
const char* const kCardUsage =
    "usage: bwpos card --company DIR --amount A [--kind N|D|C] [--invoice NO] [--void]\n"
    "             [--user ID] [--password-file FILE] [--card-timeout S]\n"
    "             [CARD or CHECK options] [--swipe-first] [--script FILE]\n"
    "                                         take a card or check tender (or void one) as the\n"
    "                                         sale entry does; see \"Taking a card\" in README.md\n"
    "       a card: --card-file FILE (its first line: the number, or the stripe a reader\n"
    "             types; - reads standard input) --expiry YYMM --name NAME\n"
    "             [--street TEXT --postal-code TEXT]\n"
    "       a check: --check-mode 2|4|5 [--bank-line TEXT] [--check-number N]\n"
    "             [--licence TEXT] [--state XX] [--birth-date MM/DD/YY] [--name NAME]\n";
const char* const kVerifyUsage =
    "usage: bwpos verify-gl DIR               check and repair the online general ledger\n"
    "       bwpos verify-checks DIR           check and repair the online check register\n";
const char* const kHelpUsage =
    "       bwpos --help                      this text and the commands of this build\n"
    "       bwpos --version                   the release of this program\n"
    "       bwpos SUBCOMMAND --help           the usage of one subcommand\n";

const char* const kSecretNotes =
    "A password comes from --password-file FILE (its first line; - reads standard\n"
    "input, asking with echo off when it is a terminal), else from the environment\n"
    "variable BWPOS_PASSWORD, else it is asked on the terminal when passwords are in\n"
    "force. A card number (or stripe) likewise comes from --card-file FILE, else from\n"
    "BWPOS_CARD, else it is asked on the terminal. The options --password PW,\n"
    "--card NUMBER and --swipe STRIPE still work, but every user of the machine can\n"
    "read them (ps): keep them for test data. Options take --name VALUE or\n"
    "--name=VALUE.\n";

const char* const kNotes =
    "COMMAND is a command number (e.g. 103) or its name (e.g. CmdCompanyHeading),\n"
    "or lookup-customer / lookup-product: pick from the list and print the fields\n"
    "returned (the next lookup of the run starts at the pick), or system-options:\n"
    "the system options (passwords in force; the supervisor's once they are), or\n"
    "RSPromotionalPrice / RSPromoRepScreen: the promotional prices and their report,\n"
    "or RSEditVarsFile: the form variables that printed forms name.\n"
    "DIR is a company folder of at most 143 characters (its absolute path); NAME has\n"
    "1 to 18 characters. With --server the company's data files are kept\n"
    "on that PostgreSQL server (URI postgresql://USER@HOST:PORT/DBNAME, in the schema\n"
    "NAME, public when none is given) and DIR holds the connection file SERVER.CONF\n"
    "naming it; the password comes from ~/.pgpass or the service file and is never\n"
    "written into DIR (a URI that carries one is refused). Stations on other machines\n"
    "open the company through a folder holding the same SERVER.CONF.\n"
    "A new company has no users and no passwords:\n"
    "any --user and password (e.g. empty ones) sign in until passwords are set up.\n"
    "The supervisor's user id is HEADKEEPER, with the password of command 150.\n"
    "The script has one event a line (key F10, type TEXT, field N TEXT, answer Yes,\n"
    "pick N, wait); at most 16 MB.\n"
    "\n"
    "Exit statuses: 0 done; 2 usage (bad arguments, unknown command, unusable\n"
    "script, a script step that does not fit the screen); 3 program folder (a\n"
    "library or base file missing or damaged);\n"
    "4 company folder (missing, unreadable, too long, damaged data files, not\n"
    "created); 5 sign-in failed (company not opened, user or password refused)\n"
    "or the user may not run the command or a step of it; 6 a record-manager error\n"
    "was reported; 27 cancelled; 28 the command is not available in this build;\n"
    "29 the company is in use (another station holds its files for a backup or\n"
    "restore); any other value is the command's own exit code.\n"
    "verify-gl and verify-checks run in a session of their own, write ONLINEGL.LOG\n"
    "or ONLINECK.LOG in DIR and exit 0, or 32 when the check or the repair failed.\n"
    "card exits 0 when the tender was approved (or the void recorded) and 31 when it\n"
    "was not: declined, not answered, cancelled or card authorization not available.\n";

// "usage: bwpos X" becomes "       bwpos X" after the first usage printed.
std::string Continued(const char* usage)
{
    std::string text = usage;
    if (text.rfind("usage: ", 0) == 0)
        text.replace(0, 7, "       ");
    return text;
}

// Prints a subcommand's usage on standard output: its --help.
int PrintUsage(const std::string& usage, const char* notes = nullptr)
{
    std::fputs(usage.c_str(), stdout);
    if (notes != nullptr)
        std::printf("\n%s", notes);
    return kExitDone;
}

int Fail(const std::string& text, int status = kExitUsage)
{
    std::fprintf(stderr, "bwpos: %s\n", text.c_str());
    return status;
}

// A mistake in a subcommand's arguments: one line saying what and where
// the usage is; exit status 2.
int UsageError(const std::string& why, const char* subcommand)
{
    std::fprintf(stderr, "bwpos: %s (see bwpos %s%s--help)\n", why.c_str(), subcommand,
                 *subcommand != '\0' ? " " : "");
    return kExitUsage;
}

// "~" or "~user" at the start of a folder, read as the creation screen
// reads it: that home folder (HOME, else the password entry). A folder
// whose user is unknown is left as written.
std::string HomeExpanded(const std::string& folder)
{
    if (folder.empty() || folder[0] != '~')
        return folder;
    const size_t slash = folder.find('/');
    const std::string user =
        folder.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    const std::string home = bwps::HomeFolderOf(user);
    if (home.empty())
        return folder;
    return home + (slash == std::string::npos ? "" : folder.substr(slash));
}

std::string Absolute(const std::string& given)
{
    const std::string folder = HomeExpanded(given);
    std::error_code ec;
    fs::path p = fs::absolute(folder, ec);
    if (ec)
        return folder;
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

using host::StatusWhy;

struct Host {
    std::string programFolder;
    Libraries libs;
    bool sessionStarted = false;

    // Loads the libraries and checks the base folder; 0 or an exit status.
    int Load()
    {
        programFolder = host::ProgramFolder();
        std::string error;
        if (!host::LoadLibraries(programFolder, libs, error))
            return Fail(error, 3);
        if (!host::CheckBaseFolder(programFolder, libs, error))
            return Fail(error, 3);
        return 0;
    }

    SessionBlock* Session() { return libs.GetSessionPaths(); }

    void Start(const std::string& dataFolder)
    {
        libs.StartSession(programFolder.c_str(), dataFolder.empty() ? nullptr : dataFolder.c_str());
        sessionStarted = true;
    }

    void Stop()
    {
        if (sessionStarted)
            libs.StopSession();
        sessionStarted = false;
    }

    // Runs one command; its return value (-1 unknown) and the exit code.
    // The log-in starts from "cancelled": only its own success clears it.
    int Run(int number, int* exitCode)
    {
        SessionBlock* s = Session();
        s->CommandNumber = number;
        s->ExitCode = number == kLogin ? kExitCancelled : 0;
        const int result = libs.RunCommand();
        *exitCode = s->ExitCode;
        return result;
    }

    // Signs in. When the company opening asks for a restore (its data is
    // too old), the restore command runs and the sign-in is tried again.
    void Login(int* exitCode)
    {
        Run(kLogin, exitCode);
        if (*exitCode != kRunRestore)
            return;
        Run(kRunRestore, exitCode);
        if (*exitCode == 0)
            Run(kLogin, exitCode);
    }

    // Record-manager error reports shown so far; the last one's status and
    // path.
    int Errors(int* status = nullptr, std::string* path = nullptr)
    {
        int last = 0;
        char text[512] = {};
        const int n = libs.ErrorsReported(&last, text, sizeof text);
        if (status)
            *status = last;
        if (path)
            *path = text;
        return n;
    }

    // "record-manager error S on PATH" of the last report.
    std::string LastError()
    {
        int status = 0;
        std::string path;
        Errors(&status, &path);
        return "record-manager error " + std::to_string(status) + " on " + host::Printable(path) +
               StatusWhy(status);
    }

    std::vector<host::MenuEntry> Menu()
    {
        std::vector<host::MenuEntry> entries;
        int number = 0;
        const char* title = nullptr;
        for (int i = 0; libs.CommandInfo(i, &number, nullptr, &title); ++i)
            entries.push_back({number, title, libs.CommandInBuild(number) == 1});
        return entries;
    }

    // A command named by number or by its constant ("CmdCompanyHeading",
    // "CompanyHeading", any case); 0 when unknown.
    int CommandOf(const std::string& text)
    {
        if (!text.empty() &&
            (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-')) {
            char* end = nullptr;
            const long n = std::strtol(text.c_str(), &end, 10);
            if (*end == 0)
                return static_cast<int>(n);
            return 0;
        }
        auto lower = [](std::string s) {
            for (char& c : s)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return s;
        };
        const std::string wanted = lower(text);
        int number = 0;
        const char* constant = nullptr;
        for (int i = 0; libs.CommandInfo(i, &number, &constant, nullptr); ++i) {
            const std::string c = lower(constant);
            if (c == wanted || c == "cmd" + wanted)
                return number;
        }
        return 0;
    }

    bool HasListedCompany()
    {
        char id[32], path[160], status = 0;
        int32_t date = 0;
        return libs.GetFirstAppCID(nullptr, id, sizeof id, path, sizeof path, &date, &status) != 0;
    }

    // The folder of the list's default company when its data is of an
    // earlier release; empty otherwise.
    std::string OlderDefaultCompany()
    {
        char id[32], path[160], status = 0;
        int32_t date = 0;
        for (int more =
                 libs.GetFirstAppCID(nullptr, id, sizeof id, path, sizeof path, &date, &status);
             more != 0;
             more = libs.GetNextAppCID(nullptr, id, sizeof id, path, sizeof path, &date, &status))
            if (status == 'D')
                return IsConvertible(path) ? std::string(path) : std::string();
        return "";
    }

    bool IsCompany(const std::string& folder)
    {
        return libs.DetectDataSetVersion(folder.c_str()) == kDataSetCurrent;
    }

    // A company of an earlier release that the company opening converts.
    bool IsConvertible(const std::string& folder)
    {
        const int code = libs.DetectDataSetVersion(folder.c_str());
        return code >= 10 && code <= 15;
    }

    // Why the folder does not hold a company this build can open.
    std::string CompanyProblem(const std::string& folder)
    {
        return host::CompanyProblem(libs, folder);
    }
};

// The company folder given on the command line, made absolute; empty with
// a one-line reason when it cannot hold a company.
std::string CompanyFolder(const std::string& given, std::string& error)
{
    const std::string folder = Absolute(given);
    if (folder.size() > kFolderLimit) {
        error = "the company folder " + host::Printable(folder) + " has " +
                std::to_string(folder.size()) + " characters; a company folder has at most " +
                std::to_string(kFolderLimit);
        return "";
    }
    for (unsigned char c : folder) {
        if (c < 0x20 || c == 0x7F) {
            error = "the company folder " + host::Printable(folder) + " holds a control character";
            return "";
        }
    }
    return folder;
}

// ---- lookups ------------------------------------------------------------------

// A field of the buffer that the session's customer and product lookups
// fill: its caption, place and width.
struct PickedField {
    const char* caption;
    size_t offset;
    size_t width;
};

// The customer and product lookups of the menu and of the command line.
struct LookupCommand {
    const char* word;  // command word of headless runs
    int menuNumber;    // entry of the menu (no command of the command entry)
    const char* title;
    const char* entry;  // the session's lookup
    const char* noun;
    std::vector<PickedField> fields;
};

const LookupCommand kLookupCommands[] = {
    {"lookup-customer",
     901,
     "Look up a customer",
     "BWPSLookupCustomer",
     "customer",
     {{"Code", 0, 10},
      {"Name", 11, 40},
      {"ZIP code", 52, 10},
      {"Salesperson", 63, 5},
      {"Receivables account", 69, 10},
      {"Interface code", 80, 5},
      {"Code 27", 86, 5}}},
    {"lookup-product",
     902,
     "Look up a product",
     "BWPSLookupProduct",
     "product",
     {{"Code", 0, 14},
      {"Description", 15, 30},
      {"Interface code", 46, 5},
      {"Alternate code", 52, 8},
      {"Vendor code", 61, 10},
      {"Sub-item code", 72, 3}}},
};
constexpr size_t kPickBufferSize = 128;

const LookupCommand* LookupByWord(const std::string& word)
{
    for (const LookupCommand& l : kLookupCommands)
        if (word == l.word)
            return &l;
    return nullptr;
}

const LookupCommand* LookupByMenuNumber(int number)
{
    for (const LookupCommand& l : kLookupCommands)
        if (number == l.menuNumber)
            return &l;
    return nullptr;
}

// The fields of a pick buffer, one "caption: value" line each.
std::string PickedText(const LookupCommand& l, const char* buffer)
{
    std::string text;
    for (const PickedField& f : l.fields) {
        std::string value(buffer + f.offset, strnlen(buffer + f.offset, f.width));
        while (!value.empty() && value.back() == ' ')
            value.pop_back();
        text += std::string("  ") + f.caption + ":" +
                (value.empty() ? "" : " " + host::Printable(host::Shown(value))) + "\n";
    }
    return text;
}

// Runs a lookup of the signed-in session: 1 picked (the fields in
// buffer), 0 nothing picked, -1 the entry is not in the libraries.
int RunLookup(Host& h, const LookupCommand& l, char* buffer)
{
    using Entry = int (*)(char*);
    const auto entry = reinterpret_cast<Entry>(dlsym(h.libs.base, l.entry));
    if (entry == nullptr)
        return -1;
    std::memset(buffer, 0, kPickBufferSize);
    return entry(buffer) != 0 ? 1 : 0;
}

// A lookup of a headless run: what the list showed, then the fields
// returned; 0 or an exit status after one line saying why.
int RunHeadlessLookup(Host& h, const LookupCommand& l)
{
    std::fputs(host::Transcript().c_str(), stdout);
    host::ClearTranscript();
    const int errorsBefore = h.Errors();
    char buffer[kPickBufferSize];
    const int picked = RunLookup(h, l, buffer);
    std::fputs(host::Transcript().c_str(), stdout);
    host::ClearTranscript();
    if (picked < 0)
        return Fail(std::string(l.word) + ": " + l.entry + " is not in the libraries",
                    kExitProgramFolder);
    if (h.Errors() != errorsBefore)
        return Fail(std::string(l.word) + ": " + h.LastError(), kExitRecordManager);
    if (picked == 0) {
        std::printf("No %s was picked.\n", l.noun);
        return Fail(std::string(l.word) + " ended cancelled", kExitCancelled);
    }
    std::printf("Picked %s:\n%s", l.noun, PickedText(l, buffer).c_str());
    return 0;
}

// Screens of the session that no command opens, run by their entry's name
// (any case): the promotional prices and their report, and the form
// variables that printed forms name.
struct NamedScreen {
    const char* entry;
    int menuNumber;
    const char* title;
    bool takesCaller;  // the entry takes a caller (given none), else no argument
};
const NamedScreen kNamedScreens[] = {
    {"RSPromotionalPrice", 904, "Promotional prices", false},
    {"RSPromoRepScreen", 905, "Promotional price report", true},
    {"RSEditVarsFile", 906, "Form variables", false},
};

const NamedScreen* NamedScreenOf(const std::string& word, int menuNumber)
{
    for (const NamedScreen& n : kNamedScreens)
        if (n.menuNumber == menuNumber || strcasecmp(word.c_str(), n.entry) == 0)
            return &n;
    return nullptr;
}

// Runs the screen: 0 done, -1 not in the libraries.
int RunNamedScreen(Host& h, const NamedScreen& n)
{
    void* const symbol = dlsym(h.libs.base, n.entry);
    if (symbol == nullptr)
        return -1;
    if (n.takesCaller)
        reinterpret_cast<int (*)(void*)>(symbol)(nullptr);
    else
        reinterpret_cast<int (*)()>(symbol)();
    return 0;
}

// The system options (passwords in force, posting and sales options): a
// screen of the session that the command entry has no command for. While
// passwords are in force only the supervisor opens it.
constexpr const char* kSystemOptionsWord = "system-options";
constexpr int kSystemOptionsMenuNumber = 903;
constexpr int kScreenLeftWithEsc = 27;
constexpr const char* kSystemOptionsTitle = "System options";

// Runs the system options: 0 done, 1 refused (the reason in `why`), 2 left
// with Esc, -1 the screen is not in the libraries.
int RunSystemOptions(Host& h, std::string& why)
{
    using Screen = int (*)();
    const auto screen = reinterpret_cast<Screen>(dlsym(h.libs.base, "RSEditInterface"));
    const auto inForce = reinterpret_cast<Screen>(dlsym(h.libs.base, "PasswordsInForce"));
    if (screen == nullptr || inForce == nullptr)
        return -1;
    if (inForce() != 0 && h.Session()->UserLevel != kSupervisorLevel) {
        why = "the system options are the supervisor's while passwords are in force";
        return 1;
    }
    return screen() == kScreenLeftWithEsc ? 2 : 0;
}

// A step that did not fit the screen stopped the script: the command did
// not do what the script meant, whatever it answered (done or cancelled). Says
// so in one line and answers true.
bool ScriptStopped(int status)
{
    const std::string step = host::RefusedScriptStep();
    if (step.empty() || (status != kExitDone && status != kExitCancelled))
        return false;
    Fail("the script does not fit the screen: " + step + "; the rest of it was not used");
    return true;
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
    return 0;
}

// ---- headless -----------------------------------------------------------------

struct HeadlessArgs {
    std::string company, user, password, passwordFile, station, params, script;
    bool passwordGiven = false;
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
        if (arg == "--help" || arg == "-h") {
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
        else if (arg.rfind("--", 0) == 0)
            return UsageError("unknown option " + host::Printable(arg), "");
        else
            a.commands.push_back(arg);
        if (!ok)
            return UsageError("option " + arg + " needs a value", "");
    }
    if (a.company.empty())
        return UsageError("--company DIR is required", "");
    if (a.commands.empty())
        return UsageError("no COMMAND given (bwpos --help lists them)", "");
    // what the session keeps is stored text
    std::string error;
    for (auto [option, value] : {std::pair<const char*, std::string*>{"--user", &a.user},
                                 {"--station", &a.station},
                                 {"--params", &a.params}}) {
        std::string stored;
        if (!host::StoredArgument(*value, option, stored, error))
            return Fail(error);
        *value = stored;
    }
    return 0;
}

// The password of a sign-in, from the first of: --password-file, --password,
// the environment variable BWPOS_PASSWORD. The variable is taken out of the
// environment either way, so that no program started later inherits it.
// `given` says whether any gave one (else a terminal may be asked once the
// company is open). False after one line saying why.
bool PasswordOf(const std::string& file, bool onCommandLine, std::string& password, bool& given)
{
    std::string fromEnvironment;
    const bool inEnvironment = host::TakeEnvironment("BWPOS_PASSWORD", fromEnvironment);
    given = true;
    // a password is kept as stored text; a refusal never shows it
    auto stored = [&password](const char* from) {
        std::string text;
        if (bwps::encoding::StoredFromLocal(password, text)) {
            password = text;
            return true;
        }
        Fail(std::string(from) +
             " holds a character that is not a letter of the store's texts (Windows-1252)");
        return false;
    };
    if (!file.empty()) {
        std::string why;
        if (!host::ReadSecretFile(file, "Password: ", password, why)) {
            Fail("--password-file: " + why);
            return false;
        }
        return stored("the password of --password-file");
    }
    if (onCommandLine)
        return stored("--password");
    if (inEnvironment) {
        password = fromEnvironment;
        return stored("BWPOS_PASSWORD");
    }
    given = false;
    return true;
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

// With passwords in force and no password given, a person at a terminal is
// asked for it (with echo off) before the sign-in.
void AskPasswordWhenInForce(Host& h, const std::string& user, const std::string& params,
                            const std::string& station, const std::string& company)
{
    using Check = int (*)(int*, const char*, int*, const char*, int*);
    const auto check = reinterpret_cast<Check>(dlsym(h.libs.base, "BWPSCheckUser"));
    if (check == nullptr || !host::InputIsTerminal())
        return;
    int inForce = 0, idValid = 0, passwordValid = 0;
    check(&inForce, user.c_str(), &idValid, "", &passwordValid);
    if (!inForce)
        return;
    std::string password;
    if (host::PromptSecret("Password for " + (user.empty() ? std::string("the user") : user) + ": ",
                           password))
        host::SetApplication(user, password, params, station, company);
}

// Signs in headless; 0, or the exit status after one line saying why. A
// run that is not signed in runs no command.
int SignIn(Host& h, const std::string& company)
{
    const int errorsBefore = h.Errors();
    int exitCode = kExitCancelled;
    h.Login(&exitCode);
    const std::string shown = host::Printable(company);
    if (h.Errors() != errorsBefore)
        return Fail("not signed in to the company in " + shown + ": " + h.LastError(),
                    kExitRecordManager);
    if (exitCode != 0 || h.Session()->DataPath[0] == 0)
        return Fail("not signed in to the company in " + shown +
                        ": the company was not opened or the user id or password was refused"
                        " (exit code " +
                        std::to_string(exitCode) + ")",
                    kExitSignIn);
    return 0;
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
        const int n = h.CommandOf(c);
        if (n == 0)
            return Fail("unknown command " + host::Printable(c) + " (see bwpos --help)");
        numbers.push_back(n);
    }
    std::string error;
    const std::string company = CompanyFolder(a.company, error);
    if (company.empty())
        return Fail(error, kExitCompany);
    std::error_code ec;
    if (!fs::exists(company, ec) && ec.value() != EACCES)
        return Fail("company folder " + host::Printable(company) + " does not exist", kExitCompany);
    if (!fs::is_directory(company, ec) && ec.value() != EACCES)
        return Fail(host::Printable(company) + " is a file, not a company folder", kExitCompany);
    if (const std::string held = host::HeldDataFile(h.libs, company); !held.empty())
        return Fail(host::CompanyInUseLine(host::Printable(company), held),
                    host::kExitCompanyInUse);
    if (!h.IsCompany(company) && !h.IsConvertible(company))
        return Fail(h.CompanyProblem(company), kExitCompany);

    if (!host::UseScript(a.script, error))
        return Fail(error);
    host::SetApplication(a.user, a.password, a.params, a.station, company);
    h.Start(company);
    if (!passwordGiven)
        AskPasswordWhenInForce(h, a.user, a.params, a.station, company);
    host::StreamTranscript();

    int status = SignIn(h, company);
    for (size_t i = 0; status == 0 && i < numbers.size(); ++i) {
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
            continue;
        }
        const int errorsBefore = h.Errors();
        int exitCode = 0;
        char refusal[400] = {};
        char outcome[256] = {};
        if (h.Run(n, &exitCode) == -1) {
            status = Fail("command " + std::to_string(n) + " is not known to the command entry");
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
        }
    }
    std::fputs(host::Transcript().c_str(), stdout);
    // the note follows the transcript where both streams go to one place
    std::fflush(stdout);
    if (status == 0 && host::ScriptEventsLeft() > 0)
        std::fprintf(stderr, "bwpos: note: %d script event(s) were not used\n",
                     host::ScriptEventsLeft());
    h.Stop();
    return status;
}

// ---- create-company and demo ---------------------------------------------------

// The server a company's data files are created on (empty: the folder).
struct ServerChoice {
    std::string uri;
    std::string schema;
};

// Why a connection URI cannot be written into a company folder, or empty.
std::string ServerUriProblem(const std::string& uri)
{
    const size_t scheme = uri.find("://");
    const std::string head = scheme == std::string::npos ? "" : uri.substr(0, scheme);
    // (the text is not shown: a connection string of another form may
    // hold a password)
    if (head != "postgresql" && head != "postgres")
        return "the server given is not a connection URI (postgresql://USER@HOST:PORT/DBNAME)";
    for (unsigned char c : uri)
        if (c <= 0x20 || c == 0x7F)
            return "the server URI holds a blank or a control character";
    const std::string rest = uri.substr(scheme + 3);
    const std::string authority = rest.substr(0, rest.find_first_of("/?"));
    const size_t at = authority.rfind('@');
    const size_t query = rest.find('?');
    std::string parameters = query == std::string::npos ? "" : "&" + rest.substr(query + 1);
    for (char& c : parameters)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if ((at != std::string::npos && authority.substr(0, at).find(':') != std::string::npos) ||
        parameters.find("&password=") != std::string::npos)
        return "the server URI carries a password; it is not written into the company folder "
               "(give it in ~/.pgpass or the service file)";
    return "";
}

bool ValidSchema(const std::string& schema)
{
    if (schema.empty() || schema.size() > 63 || std::isdigit(static_cast<unsigned char>(schema[0])))
        return false;
    for (unsigned char c : schema)
        if (!(std::islower(c) || std::isdigit(c) || c == '_'))
            return false;
    return true;
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The folder of the listed company of that name (letters in either case,
// blanks around it aside); empty when none is listed.
std::string ListedFolderOf(Host& h, const std::string& name)
{
    char id[32], path[160], status = 0;
    int32_t date = 0;
    const std::string wanted = Trim(name);
    for (int ok = h.libs.GetFirstAppCID(nullptr, id, sizeof id, path, sizeof path, &date, &status);
         ok; ok = h.libs.GetNextAppCID(nullptr, id, sizeof id, path, sizeof path, &date, &status))
        if (strcasecmp(Trim(id).c_str(), wanted.c_str()) == 0)
            return path;
    return "";
}

// Creates the company and lists it; 0 or an exit status after one line
// on the error stream saying why.
// `uniqueName`: refuse a name the company list already holds, as the
// screen that adds a company does (the demo keeps its one name).
int CreateCompany(Host& h, const std::string& folder, const std::string& given,
                  const ServerChoice& server = {}, bool uniqueName = false)
{
    std::string name, error;
    if (!host::StoredArgument(given, "the company name", name, error))
        return Fail(error);
    // stored text: a character a byte
    if (name.empty() || name.size() > kNameLimit)
        return Fail("a company name has 1 to 18 characters; \"" + host::Printable(given) +
                    "\" has " + std::to_string(name.size()));
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F)
            return Fail("a company name holds no control characters");
    if (uniqueName) {
        if (const std::string listed = ListedFolderOf(h, name); !listed.empty())
            return Fail("a company named \"" + host::Printable(Trim(given)) +
                            "\" is already listed (its data in " + host::Printable(listed) +
                            "); give the new one another name",
                        kExitCompany);
    }
    char normalised[260] = {};
    switch (h.libs.FolderTextProblem(folder.c_str(), normalised, sizeof normalised)) {
        case 0:
            break;
        case 5:  // too long
            return Fail("the company folder " + host::Printable(folder) + " has " +
                            std::to_string(folder.size()) +
                            " characters; a company folder has at most " +
                            std::to_string(kFolderLimit),
                        kExitCompany);
        case 6:  // the program folder or inside it
            return Fail("a company cannot be created in the program folder or a folder inside it",
                        kExitCompany);
        default:
            return Fail(
                "the company folder " + host::Printable(folder) + " is not a valid folder name",
                kExitCompany);
    }
    const std::string shown = host::Printable(folder);
    std::error_code ec;
    if (fs::exists(folder, ec) && !fs::is_directory(folder, ec))
        return Fail(shown + " is a file, not a folder", kExitCompany);
    const std::string conf = folder + "/SERVER.CONF";
    // A company on a server: the folder and its connection file come first,
    // so that every check below asks the server for the data files.
    bool confWritten = false;
    if (!server.uri.empty()) {
        if (fs::exists(conf, ec))
            return Fail(
                shown + " already holds a connection file (SERVER.CONF); it is not replaced",
                kExitCompany);
        fs::create_directories(folder, ec);
        if (ec)
            return Fail("cannot create the folder " + shown + ": " + ec.message(), kExitCompany);
        std::ofstream out(conf);
        out << server.uri << "\n";
        if (!server.schema.empty())
            out << "schema " << server.schema << "\n";
        out.close();
        if (!out)
            return Fail("cannot write " + host::Printable(conf) + ": " + std::strerror(errno),
                        kExitCompany);
        confWritten = true;
    }
    auto fail = [&](const std::string& text) {
        if (confWritten)
            fs::remove(conf, ec);
        return Fail(text, kExitCompany);
    };
    if (confWritten) {
        if (const std::string problem = host::ServerProblem(folder); !problem.empty())
            return fail("company not created in " + shown + ": " + problem);
    }
    if (h.IsCompany(folder))
        return fail(shown + " already holds a company");
    if (h.libs.FilesInFolder(folder.c_str()))
        return fail(shown + " already holds data files of a company; they are not replaced");
    fs::create_directories(folder, ec);
    if (ec)
        return fail("cannot create the folder " + shown + ": " + ec.message());
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return fail("cannot write into the folder " + shown + ": " + std::strerror(errno));

    if (!host::UseScript("", error))
        return Fail(error);
    h.Start("");
    const int errorsBefore = h.Errors();
    const bool created = h.libs.CreateCompany(name.c_str(), folder.c_str(), 0, 0, 0) != 0;
    if (!created) {
        std::fputs(host::Transcript().c_str(), stdout);
        const std::string why =
            h.Errors() != errorsBefore ? h.LastError() : "the creation was stopped";
        h.Stop();
        return fail("company not created in " + shown + ": " + why);
    }
    // The new company's own record carries its name (the banner shows it).
    h.libs.UpdateCompanyInfo(name.c_str(), "", "", "", "", "", "", "", "", "", "", "", "", "");
    if (!h.libs.UpdateAppCID(name.c_str(), folder.c_str())) {
        const std::string why = h.Errors() != errorsBefore ? ": " + h.LastError() : "";
        h.Stop();
        return Fail("company created in " + shown + " but not added to the company list" + why,
                    kExitCompany);
    }
    h.Stop();
    return 0;
}

int RunCreateCompany(int argc, char** argv)
{
    std::vector<std::string> words;
    ServerChoice server;
    bool schemaGiven = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return PrintUsage(kCreateUsage);
        if ((arg == "--server" || arg == "--schema") && i + 1 < argc) {
            (arg == "--server" ? server.uri : server.schema) = argv[++i];
            schemaGiven = schemaGiven || arg == "--schema";
        } else if (arg.rfind("--", 0) == 0) {
            return UsageError(
                i + 1 < argc ? "unknown option " + host::Printable(arg)
                             : "option " + host::Printable(arg) + " needs a value or is unknown",
                "create-company");
        } else {
            words.push_back(arg);
        }
    }
    if (words.size() != 2)
        return UsageError("create-company takes a folder DIR and a NAME", "create-company");
    if (schemaGiven && server.uri.empty())
        return UsageError("--schema goes with --server", "create-company");
    if (schemaGiven && !ValidSchema(server.schema))
        return Fail(
            "a schema name has 1 to 63 characters a-z, 0-9 and _, not starting with a digit");
    if (!server.uri.empty()) {
        if (const std::string problem = ServerUriProblem(server.uri); !problem.empty())
            return Fail(problem);
    }
    Host h;
    if (int status = h.Load())
        return status;
    std::string error;
    const std::string folder = CompanyFolder(words[0], error);
    if (folder.empty())
        return Fail(error, kExitCompany);
    if (int status = CreateCompany(h, folder, words[1], server, true))
        return status;
    if (server.uri.empty())
        std::printf("Created company \"%s\" in %s and added it to the company list.\n",
                    words[1].c_str(), folder.c_str());
    else
        std::printf(
            "Created company \"%s\" on the server %s (schema %s), its folder %s, and "
            "added it to the company list.\n",
            words[1].c_str(), server.uri.c_str(),
            server.schema.empty() ? "public" : server.schema.c_str(), folder.c_str());
    return 0;
}

void PrintCompanyList(Host& h)
{
    char id[32], path[160], status = 0;
    int32_t date = 0;
    std::printf("Company list:\n");
    for (int ok = h.libs.GetFirstAppCID(nullptr, id, sizeof id, path, sizeof path, &date, &status);
         ok; ok = h.libs.GetNextAppCID(nullptr, id, sizeof id, path, sizeof path, &date, &status))
        std::printf("  %c %s %s (added %d)\n", status == 'D' ? '*' : ' ',
                    host::ShownColumn(id, 18).c_str(), path, date);
}

// The company's data files as the record manager sees them: name, record
// length, keys and records, three to a line; then the data-files version
// stamp of its general settings file.
void PrintDataFiles(Host& h, const std::string& folder)
{
    std::printf("Data files of the company:\n");
    int shown = 0;
    for (int n = 1; n <= bwps::No(bwps::FileNo::CashRegisters); ++n) {
        const int kind = h.libs.GetDataFileKind(n);
        const char* name = h.libs.GetDataFileName(n);
        if ((kind != 1 && kind != 2) || name == nullptr)
            continue;
        const std::string path = folder + "/" + name;
        bwps::Table file;
        if (!file.OpenPath(static_cast<bwps::FileNo>(n), path.c_str()).Ok())
            continue;
        unsigned char stat[RECMAN_STAT_BUFFER] = {};
        const int status = file.Stat(stat).status;
        file.Close();
        if (status != 0)
            continue;
        TagFileSpec spec;
        std::memcpy(&spec, stat, sizeof spec);
        std::printf("  %-12s %4u b %d k %3d r%s", name, spec.RecordLength, spec.KeyCount,
                    static_cast<int32_t>(spec.RecordCount), ++shown % 3 == 0 ? "\n" : " ");
    }
    if (shown % 3 != 0)
        std::printf("\n");
    std::printf("  (%d files; b = bytes a record, k = keys, r = records)\n", shown);

    const std::string general =
        folder + "/" + h.libs.GetDataFileName(bwps::No(bwps::FileNo::General));
    bwps::Table file;
    if (!file.OpenPath(bwps::FileNo::General, general.c_str()).Ok())
        return;
    TagFilesVersion stamp{};
    bwps::KeyBuffer key;
    std::memcpy(key.bytes, GENERAL_KEY_FILESVERSION, 15);
    if (file.Get(B_GET_EQUAL, key.data(), &stamp, sizeof stamp).Ok())
        std::printf("Data-files version stamp: %u.%u\n", stamp.Major, stamp.Minor);
}

// Prints lines through the report writer into a PDF in prints/ of the
// company folder, with the page heading on every page.
void PrintBooksToPdf(Host& h, const std::string& company, const char* title, const char* file,
                     const std::vector<std::string>& lines)
{
    using Open = int (*)(TagRepInfo*, const char*);
    using Report = int (*)(TagRepInfo*);
    using Heading = int (*)(TagRepInfo*, int);
    using Write = int (*)(TagRepInfo*, const char*, int, int);
    using Lines = int (*)(TagRepInfo*, int);
    const auto open = reinterpret_cast<Open>(dlsym(h.libs.base, "ReportOpen"));
    const auto heading = reinterpret_cast<Heading>(dlsym(h.libs.base, "ReportWritePageHeading"));
    const auto write = reinterpret_cast<Write>(dlsym(h.libs.base, "ReportWriteText"));
    const auto newLines = reinterpret_cast<Lines>(dlsym(h.libs.base, "ReportNewLines"));
    const auto endPage = reinterpret_cast<Report>(dlsym(h.libs.base, "ReportEndPage"));
    const auto close = reinterpret_cast<Report>(dlsym(h.libs.base, "ReportClose"));
    if (!open || !heading || !write || !newLines || !endPage || !close)
        return;
    std::error_code ec;
    std::filesystem::create_directories(company + "/prints", ec);
    auto report = std::make_unique<TagRepInfo>();
    std::memset(report.get(), 0, sizeof *report);
    report->silent = 1;
    report->keepStatus = 1;
    report->destination = REPORT_TO_EXPORT;
    report->exportKind = REPORT_EXPORT_FILE;
    const std::string target =
        std::filesystem::absolute(company + "/prints/" + file, ec).lexically_normal().string();
    std::snprintf(report->exportFile, sizeof report->exportFile, "%s", target.c_str());
    if (!open(report.get(), title)) {
        std::printf("\n%s was not printed.\n%s", title, host::Transcript().c_str());
        return;
    }
    heading(report.get(), 0);
    for (const std::string& line : lines) {
        if (static_cast<int>(report->line) >= report->linesPerPage - 2 &&
            report->linesPerPage > 0) {
            endPage(report.get());
            heading(report.get(), 0);
        }
        write(report.get(), line.c_str(), 0, 1);
        newLines(report.get(), 1);
    }
    const int failed = close(report.get());
    std::printf("\n%s %s %s\n", title, failed ? "could not be printed to" : "printed to",
                target.c_str());
}

int RunDemo(int argc, char** argv)
{
    if (argc >= 3 && (std::strcmp(argv[2], "--help") == 0 || std::strcmp(argv[2], "-h") == 0))
        return PrintUsage(kDemoUsage);
    if (argc > 3 || (argc == 3 && argv[2][0] == '-' && argv[2][1] == '-'))
        return UsageError("demo takes at most a folder DIR", "demo");
    Host h;
    if (int status = h.Load())
        return status;
    std::string error;
    const std::string folder = CompanyFolder(argc == 3 ? argv[2] : "./demo-company", error);
    if (folder.empty())
        return Fail(error, kExitCompany);
    const std::string name = "Demo Company";

    if (h.IsCompany(folder)) {
        std::printf("Using the demo company already in %s.\n", folder.c_str());
        h.libs.UpdateAppCID(name.c_str(), folder.c_str());  // listed again if the list was lost
    } else {
        if (int status = CreateCompany(h, folder, name))
            return status;
        std::printf("Created company \"%s\" in %s.\n", name.c_str(), folder.c_str());
    }

    if (!host::UseScript("", error))
        return Fail(error);
    host::ClearTranscript();
    host::SetApplication("", "", "", "", folder);
    h.Start(folder);
    if (int status = SignIn(h, folder)) {
        std::fputs(host::Transcript().c_str(), stdout);
        h.Stop();
        return status;
    }
    int exitCode = 0;
    SessionBlock* s = h.Session();
    std::printf("Signed in. Open company: \"%s\" in %s.\n", host::Shown(s->CompanyName).c_str(),
                s->DataPath);
    h.Run(kCompanyHeading, &exitCode);
    std::printf("\nWhat the screens showed while signing in and refreshing the banner:\n%s\n",
                host::Transcript().c_str());
    PrintDataFiles(h, s->DataPath);
    PrintCompanyList(h);

    // The store's day end: a day of sales (once), posted by the sales
    // posting (command 206) as a clerk would run it, then the books.
    const std::string data = s->DataPath;
    const host::FilePath path = [&](bwps::FileNo file) {
        const char* name = h.libs.GetDataFileName(bwps::No(file));
        return data + "/" + (name != nullptr ? name : "");
    };
    if (!host::HasSales(path)) {
        if (!host::AddSampleStore(path, data, FxToday(), error)) {
            h.Stop();
            return Fail("the sample store could not be added: " + error, kExitRecordManager);
        }
        std::printf(
            "\nAdded a sample store: a chart of accounts, a tax code, products, a service,\n"
            "a billing code, a customer with an open invoice and today's sales.\n");
    }
    const std::string authorizer = host::AddCardInterface(path, data, error);
    if (authorizer.empty())
        std::printf("\nThe card interface was not set up: %s.\n", error.c_str());
    else
        std::printf(
            "\nCard interface on; authorizer folder %s (bwpos card --company %s --amount 12.34).\n",
            authorizer.c_str(), folder.c_str());
    host::ClearTranscript();
    FxScriptLoad("key F10\nanswer Continue\n");
    h.Run(kSalesPosting, &exitCode);
    std::printf("\nPosting the sales (command %d) showed:\n%s\n", kSalesPosting,
                host::Transcript().c_str());
    host::PrintBooks(path);
    PrintBooksToPdf(h, folder, "Trial Balance", "TRIALBAL.pdf", host::TrialBalanceLines(path));
    PrintBooksToPdf(h, folder, "Open Invoices", "OPENINV.pdf", host::OpenInvoiceLines(path));
    h.Stop();
    return exitCode;
}

// ---- online verification -----------------------------------------------------------

// verify-gl DIR, verify-checks DIR: the library's verification run over the
// company (a session of its own), then what the screens showed and the log.
int RunVerification(int argc, char** argv)
{
    const std::string word = argv[1];
    const bool ledger = word == "verify-gl";
    if (argc >= 3 && (std::strcmp(argv[2], "--help") == 0 || std::strcmp(argv[2], "-h") == 0))
        return PrintUsage(kVerifyUsage);
    if (argc != 3 || std::strncmp(argv[2], "--", 2) == 0)
        return UsageError(word + " takes one company folder DIR", word.c_str());
    Host h;
    if (int status = h.Load())
        return status;
    std::string error;
    const std::string company = CompanyFolder(argv[2], error);
    if (company.empty())
        return Fail(error, kExitCompany);
    std::error_code ec;
    if (!fs::exists(company, ec) && ec.value() != EACCES)
        return Fail("company folder " + host::Printable(company) + " does not exist", kExitCompany);
    if (!fs::is_directory(company, ec) && ec.value() != EACCES)
        return Fail(host::Printable(company) + " is a file, not a company folder", kExitCompany);
    if (const std::string held = host::HeldDataFile(h.libs, company); !held.empty())
        return Fail(host::CompanyInUseLine(host::Printable(company), held),
                    host::kExitCompanyInUse);
    if (!h.IsCompany(company))
        return Fail(h.CompanyProblem(company), kExitCompany);

    using Run = int (*)(const char*, const char*);
    const char* entry = ledger ? "BWPSVerifyOnlineGenLedger" : "BWPSVerifyOnlineCheckRegister";
    const auto run = reinterpret_cast<Run>(dlsym(h.libs.base, entry));
    if (run == nullptr)
        return Fail(std::string("entry ") + entry + " not found in the libraries", 3);
    if (!host::UseScript("", error))
        return Fail(error);
    host::ClearTranscript();
    const int status = run(h.programFolder.c_str(), company.c_str());
    std::fputs(host::Transcript().c_str(), stdout);
    const std::string log = company + (ledger ? "/ONLINEGL.LOG" : "/ONLINECK.LOG");
    std::ifstream in(log, std::ios::binary);
    if (in) {
        std::printf("Log %s:\n", host::Printable(log).c_str());
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            std::printf("  %s\n", line.c_str());
        }
    }
    if (status != 0)
        return Fail(std::string("the check of the online ") +
                        (ledger ? "general ledger" : "check register") +
                        " failed or could not run (exit " + std::to_string(status) + ")",
                    status);
    return kExitDone;
}

// ---- card ------------------------------------------------------------------------

constexpr int kExitNotApproved = 31;

struct CardArgs {
    std::string company, user, password, passwordFile, station, script, cardFile;
    bool passwordGiven = false;
    bool help = false;
    std::string amount, kind = "N", invoice, registerText = "1", timeout;
    std::string number, expiry, name, street, postal, swipe;
    std::string checkMode = "2", bankLine, checkNumber, licence, state, birthDate;
    bool voidIt = false;
    bool swipeFirst = false;
};

int ParseCard(int argc, char** argv, CardArgs& a)
{
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        struct Option {
            const char* name;
            std::string* field;
        } options[] = {
            {"--company", &a.company},
            {"--user", &a.user},
            {"--password", &a.password},
            {"--password-file", &a.passwordFile},
            {"--card-file", &a.cardFile},
            {"--station", &a.station},
            {"--script", &a.script},
            {"--amount", &a.amount},
            {"--kind", &a.kind},
            {"--invoice", &a.invoice},
            {"--register", &a.registerText},
            {"--card-timeout", &a.timeout},
            {"--card", &a.number},
            {"--expiry", &a.expiry},
            {"--name", &a.name},
            {"--street", &a.street},
            {"--postal-code", &a.postal},
            {"--swipe", &a.swipe},
            {"--check-mode", &a.checkMode},
            {"--bank-line", &a.bankLine},
            {"--check-number", &a.checkNumber},
            {"--licence", &a.licence},
            {"--state", &a.state},
            {"--birth-date", &a.birthDate},
        };
        if (arg == "--help" || arg == "-h") {
            a.help = true;
            return 0;
        }
        if (arg == "--void" || arg == "--swipe-first") {
            (arg == "--void" ? a.voidIt : a.swipeFirst) = true;
            continue;
        }
        a.passwordGiven = a.passwordGiven || arg == "--password";
        bool known = false;
        for (const Option& o : options) {
            if (arg != o.name)
                continue;
            known = true;
            if (!value(*o.field))
                return UsageError("option " + arg + " needs a value", "card");
        }
        if (!known)
            return UsageError("unknown argument " + host::Printable(arg) + " of card", "card");
    }
    if (a.company.empty())
        return UsageError("card: --company DIR is required", "card");
    for (auto [option, value] :
         {std::pair<const char*, std::string*>{"--user", &a.user}, {"--station", &a.station}}) {
        std::string stored, error;
        if (!host::StoredArgument(*value, option, stored, error))
            return Fail("card: " + error);
        *value = stored;
    }
    if (a.voidIt && a.invoice.empty())
        return UsageError("card --void: --invoice NO names the tender to void", "card");
    if (!a.voidIt && a.amount.empty())
        return UsageError("card: --amount A is required", "card");
    return 0;
}

// The card of the tender, from the first of: --card-file, --card or --swipe,
// the environment variable BWPOS_CARD, a question on the terminal (Enter
// alone takes the test card). A text that starts as a stripe does (";" or
// "%") is what a reader types; else it is the card number. False after one
// line saying why.
bool CardOf(CardArgs& a)
{
    std::string fromEnvironment;
    const bool inEnvironment = host::TakeEnvironment("BWPOS_CARD", fromEnvironment);
    if (a.voidIt || a.kind == "C")
        return true;
    std::string card;
    if (!a.cardFile.empty()) {
        std::string why;
        if (!host::ReadSecretFile(a.cardFile, "Card number (or swipe the card): ", card, why)) {
            Fail("--card-file: " + why);
            return false;
        }
        if (card.empty()) {
            Fail("--card-file: no card number in " + host::Printable(a.cardFile));
            return false;
        }
    } else if (!a.number.empty() || !a.swipe.empty()) {
        return true;
    } else if (inEnvironment) {
        card = fromEnvironment;
    } else if (!host::PromptSecret("Card number (or swipe the card; Enter: the test card): ",
                                   card)) {
        return true;
    }
    if (card.empty())
        return true;
    if (card[0] == ';' || card[0] == '%')
        a.swipe = card;
    else
        a.number = card;
    return true;
}

// The texts of a tender hold no control characters; 0 or the exit status
// after one line saying why.
int CheckTenderTexts(const CardArgs& a)
{
    for (const std::string* text :
         {&a.number, &a.expiry, &a.name, &a.street, &a.postal, &a.swipe, &a.bankLine,
          &a.checkNumber, &a.licence, &a.state, &a.birthDate})
        for (unsigned char c : *text)
            if (c < 0x20 || c == 0x7F)
                return Fail("card: the tender's texts hold no control characters");
    return 0;
}

// A whole number of the command line; false when the text is not one.
bool WholeNumber(const std::string& text, long low, long high, long& out)
{
    char* end = nullptr;
    errno = 0;
    out = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == 0 && errno == 0 && out >= low && out <= high;
}

// What a clerk types on the tender screen, as script events.
std::string TenderScript(const CardArgs& a, std::string& note)
{
    std::string s;
    auto field = [&](int n, const std::string& text) {
        if (!text.empty())
            s += "field " + std::to_string(n) + " " + text + "\n";
    };
    if (a.kind == "C") {
        const std::string mode = a.checkMode;
        if (mode == "2") {
            s += "type " +
                 (a.bankLine.empty() ? std::string("T011000015 000123456789") : a.bankLine) + "\n";
        } else {
            s += "type " + (a.licence.empty() ? std::string("D1234567") : a.licence) + "\n";
            if (mode == "5")
                field(3, a.birthDate.empty() ? std::string("01/01/80") : a.birthDate);
        }
        field(4, a.state.empty() ? std::string("NY") : a.state);
        field(5, a.checkNumber);
        field(6, a.name);
        return s + "key F10\n";
    }
    if (!a.swipe.empty())
        return "type " + a.swipe + "\nkey Enter\nkey F10\n";
    std::string number = a.number;
    std::string expiry = a.expiry;
    std::string name = a.name;
    if (number.empty()) {
        number = "4111111111111111";
        if (name.empty())
            name = "DEMO CARD";
        note = "no card was given: the test card ending 1111 is used";
    }
    if (expiry.empty()) {
        char text[8];
        std::snprintf(text, sizeof text, "%02d12", (FxDateYear(FxToday()) + 2) % 100);
        expiry = text;
    }
    s += "type " + number + "\nkey Enter\ntype " + expiry + "\nkey Enter\n";
    if (!name.empty())
        s += "type " + name + "\n";
    field(5, a.street);
    field(6, a.postal);
    return s + "key F10\n";
}

std::string Masked(const char* number, size_t width)
{
    std::string text(number, strnlen(number, width));
    if (text.size() <= 4)
        return text;
    return std::string(text.size() - 4, '*') + text.substr(text.size() - 4);
}

const char* KindName(int kind)
{
    switch (kind) {
        case CARD_RECORD_SALE:
            return "sale";
        case CARD_RECORD_CREDIT:
            return "credit";
        case CARD_RECORD_VOICE:
            return "voice approval, first form";
        case CARD_RECORD_OTHER:
            return "voice approval";
        case CARD_RECORD_DEBIT:
            return "debit card";
        case CARD_RECORD_CHECK:
            return "check";
        default:
            return "?";
    }
}

// Prints the stored card transactions of the invoice and register.
void PrintStoredCard(bwps::Table& cards, const CardTransactionKey& wanted)
{
    bwps::KeyBuffer key;
    key.Set(wanted);
    CardTransactionRecord r{};
    int shown = 0;
    for (int op = B_GET_EQUAL; cards.Get(op, key.data(), &r, sizeof r).Ok(); op = B_GET_NEXT) {
        if (std::memcmp(r.InvoiceNo, wanted.InvoiceNo, sizeof r.InvoiceNo) != 0 ||
            r.Register != wanted.Register)
            break;
        if (shown++ == 0)
            std::printf("Stored in BPOSCARD.DB:\n");
        char amount[32];
        FxFormatAmount(r.Amount, amount, 2);
        if (r.PreviousKind != 0)
            std::printf("  invoice %.*s  register %d  kind %d (voided), was %d (%s)", 11,
                        r.InvoiceNo, r.Register, r.Kind, r.PreviousKind, KindName(r.PreviousKind));
        else
            std::printf("  invoice %.*s  register %d  kind %d (%s)", 11, r.InvoiceNo, r.Register,
                        r.Kind, KindName(r.Kind));
        if (r.Unreversed == CARD_RECORD_UNREVERSED)
            std::printf(", approved and not reversed");
        std::printf(
            "\n  card %s  expiry %.*s  amount %s  approval %.*s\n  payment %.*s  name %.*s\n",
            Masked(r.CardNumber, sizeof r.CardNumber).c_str(), 5, r.Expiry, amount, 40, r.Approval,
            11, r.PaymentMethod, 27, r.Name);
    }
    if (shown == 0)
        std::printf("Nothing is stored in BPOSCARD.DB for invoice %s, register %d.\n",
                    host::Printable(wanted.InvoiceNo).c_str(), wanted.Register);
}

// card: one tender (or the void of one) of the sale entry, headless.
int RunCard(int argc, char** argv)
{
    CardArgs a;
    if (int status = ParseCard(argc, argv, a))
        return status;
    if (a.help)
        return PrintUsage(kCardUsage, kSecretNotes);
    for (char& c : a.kind)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (a.kind != "N" && a.kind != "D" && a.kind != "C")
        return UsageError("card: --kind is N (credit card), D (debit card) or C (check)", "card");
    if (a.checkMode != "2" && a.checkMode != "4" && a.checkMode != "5")
        return UsageError(
            "card: --check-mode is 2 (bank line), 4 (driver's licence) or 5 (licence and birth "
            "date)",
            "card");
    bool passwordGiven = false;
    if (!PasswordOf(a.passwordFile, a.passwordGiven, a.password, passwordGiven) || !CardOf(a))
        return kExitUsage;
    if (int status = CheckTenderTexts(a))
        return status;
    double amount = 0.0;
    if (!a.voidIt) {
        char* end = nullptr;
        amount = std::strtod(a.amount.c_str(), &end);
        if (*end != 0 || !std::isfinite(amount) || std::fabs(amount) > 9999999.99)
            return Fail(
                "card: --amount takes an amount such as 12.34 (a negative one is a refund)");
    }
    long registerNumber = 0, timeout = 0;
    if (!WholeNumber(a.registerText, 1, 9999, registerNumber))
        return Fail("card: --register takes a register number from 1 to 9999");
    if (!a.timeout.empty() && !WholeNumber(a.timeout, 1, 3600, timeout))
        return Fail("card: --card-timeout takes seconds from 1 to 3600");
    if (a.invoice.size() > 10)
        return Fail("card: an invoice number has at most 10 characters");

    Host h;
    if (int status = h.Load())
        return status;
    std::string error;
    const std::string company = CompanyFolder(a.company, error);
    if (company.empty())
        return Fail(error, kExitCompany);
    std::error_code ec;
    if (!fs::exists(company, ec) && ec.value() != EACCES)
        return Fail("company folder " + host::Printable(company) + " does not exist", kExitCompany);
    if (const std::string held = host::HeldDataFile(h.libs, company); !held.empty())
        return Fail(host::CompanyInUseLine(host::Printable(company), held),
                    host::kExitCompanyInUse);
    if (!h.IsCompany(company))
        return Fail(h.CompanyProblem(company), kExitCompany);

    using Setup = uint8_t (*)(CardContext*, const char*, int32_t);
    using Run = int (*)(CardContext*);
    using Timeout = int (*)(int);
    const auto setup = reinterpret_cast<Setup>(dlsym(h.libs.base, "SetupCardAuthorization"));
    const auto authorize = reinterpret_cast<Run>(dlsym(h.libs.base, "RunCardAuthorization"));
    const auto voidCard = reinterpret_cast<Run>(dlsym(h.libs.base, "VoidCardTransaction"));
    const auto setTimeout =
        reinterpret_cast<Timeout>(dlsym(h.libs.base, "SetCardAuthorizationTimeout"));
    if (!setup || !authorize || !voidCard || !setTimeout)
        return Fail("the card entries are not in the libraries", kExitProgramFolder);

    // The sign-in comes first, from the user and password alone: nothing of
    // the tender (a card number least of all) is there to be typed into it.
    if (!host::UseScript("", error))
        return Fail(error);
    host::SetApplication(a.user, a.password, "", a.station, company);
    h.Start(company);
    if (!passwordGiven)
        AskPasswordWhenInForce(h, a.user, "", a.station, company);
    if (int status = SignIn(h, company)) {
        std::fputs(host::Transcript().c_str(), stdout);
        h.Stop();
        return status;
    }
    host::ClearTranscript();
    std::string note;
    if (!host::UseScript(a.script, error)) {
        h.Stop();
        return Fail(error);
    }
    if (a.script.empty()) {
        const std::string events = a.voidIt ? std::string("answer Yes\n") : TenderScript(a, note);
        if (FxScriptLoad(events.c_str()) != 0) {
            h.Stop();
            return Fail("card: a tender text cannot be typed on the screen");
        }
    }

    const std::string data = h.Session()->DataPath;
    bwps::Table cards;
    const char* cardFile = h.libs.GetDataFileName(bwps::No(bwps::FileNo::CardTransactions));
    if (!cards
             .OpenPath(bwps::FileNo::CardTransactions,
                       (data + "/" + (cardFile ? cardFile : "")).c_str())
             .Ok()) {
        h.Stop();
        return Fail("the card-transaction file of the company cannot be opened",
                    kExitRecordManager);
    }
    if (timeout > 0)
        setTimeout(static_cast<int>(timeout));

    CardContext c{};
    setup(&c, (data + "/authorizer").c_str(), static_cast<int32_t>(registerNumber));
    std::string invoice = a.invoice;
    if (invoice.empty()) {
        char text[16];
        std::snprintf(text, sizeof text, "IN%08d",
                      static_cast<int>(cards.RecordCount() + 1) % 100000000);
        invoice = text;
    }
    std::snprintf(c.InvoiceNo, sizeof c.InvoiceNo, "%s", invoice.c_str());
    // A credit card is recorded by the kind its number shows (the library
    // names it when no tender code is given).
    std::snprintf(c.PaymentMethod, sizeof c.PaymentMethod, "%s",
                  a.kind == "N"   ? ""
                  : a.kind == "D" ? "DEBIT"
                                  : "CHECK");
    c.Register = static_cast<uint16_t>(registerNumber);
    c.FileHandle = cards.Handle();
    c.TenderKind = a.kind[0];
    c.CheckMode = static_cast<uint8_t>(a.checkMode[0] - '0');
    c.SwipeFirst = a.swipeFirst || !a.swipe.empty() ? 'Y' : 'N';
    c.Amount = amount;

    if (!note.empty())
        std::printf("Note: %s.\n", note.c_str());
    std::printf("%s invoice %s, register %ld%s:\n",
                a.voidIt ? "Voiding the card tender of" : "Tender of", invoice.c_str(),
                registerNumber, a.voidIt ? "" : (std::string(", amount ") + a.amount).c_str());
    const int result = a.voidIt ? voidCard(&c) : authorize(&c);
    std::fputs(host::Transcript().c_str(), stdout);

    const std::string answer(c.AnswerText, strnlen(c.AnswerText, sizeof c.AnswerText));
    const std::string approval(c.Approval, strnlen(c.Approval, sizeof c.Approval));
    if (result != 0)
        std::printf("Answer: approved, approval code %s%s\n", approval.c_str(),
                    answer.empty() ? "" : (" (" + answer + ")").c_str());
    else if (c.ApprovalLetter == 'N')
        std::printf("Answer: declined: %s\n", approval.c_str());
    else if (c.ApprovalLetter == 'Y')
        std::printf("Answer: approved, approval code %s, but not kept (see above)\n",
                    approval.c_str());
    else
        std::printf("Answer: none: the tender was not authorised\n");
    CardTransactionKey key{};
    std::snprintf(key.InvoiceNo, sizeof key.InvoiceNo, "%s", invoice.c_str());
    key.Register = c.Register;
    PrintStoredCard(cards, key);
    cards.Close();
    h.Stop();
    if (result != 0)
        return kExitDone;
    return Fail(a.voidIt
                    ? "card: the void was not recorded"
                    : "card: the tender was not approved (declined, not answered or cancelled)",
                kExitNotApproved);
}

// What the sign-in and the banner leave on the screen only as its top
// line, said in words: who is signed in, or the company open and its folder.
std::string WhatTheSessionIs(Host& h, int number)
{
    const SessionBlock* s = h.libs.GetSessionPaths();
    if (s == nullptr)
        return "";
    if (number == kCompanyHeading)
        return "The company open is " +
               host::Printable(
                   std::string(s->CompanyName, strnlen(s->CompanyName, sizeof s->CompanyName))) +
               ", its data in " +
               host::Printable(std::string(s->DataPath, strnlen(s->DataPath, sizeof s->DataPath))) +
               "; the top line shows it with its open period.";
    if (h.libs.PasswordsInForce == nullptr || h.libs.PasswordsInForce() == 0)
        return "Passwords are not in force: nobody needs to sign in.";
    if (s->UserLevel == BWPS_SUPERVISOR_LEVEL)
        return "Signed in as the supervisor.";
    const std::string user(s->UserId, strnlen(s->UserId, sizeof s->UserId));
    return user.empty() ? "Nobody is signed in." : "Signed in as " + host::Printable(user) + ".";
}

// ---- interactive -----------------------------------------------------------------

int RunInteractive()
{
    if (!host::TerminalAttached())
        return Fail("no terminal to sign in at: give a COMMAND to run headless (see bwpos --help)");
    Host h;
    if (int status = h.Load())
        return status;
    if (std::string why; !host::UseTerminal(why))
        return Fail("unusable terminal: " + why, kExitUsage);
    // Without any company yet, the log-in offers the first-company screen.
    if (!h.HasListedCompany())
        host::MarkFirstRun();
    h.Start("");
    int exitCode = 0;
    h.Login(&exitCode);
    if (exitCode != 0 || h.Session()->DataPath[0] == 0) {
        // Left at the conversion of the default company: its data stays as
        // it was and the next start offers the conversion again.
        const std::string older = exitCode == 27 ? h.OlderDefaultCompany() : std::string();
        h.Stop();
        host::EndTerminal();
        if (!older.empty())
            return Fail("the company in " + host::Printable(older) +
                            " was not opened: its data is of an earlier release and was not "
                            "converted (F10 on the conversion screen converts it)",
                        kExitSignIn);
        return Fail("not signed in (exit code " + std::to_string(exitCode) + ")", kExitSignIn);
    }
    std::vector<host::MenuEntry> menu = h.Menu();
    for (const LookupCommand& l : kLookupCommands)
        menu.push_back({l.menuNumber, l.title, true});
    menu.push_back({kSystemOptionsMenuNumber, kSystemOptionsTitle, true});
    for (const NamedScreen& n : kNamedScreens)
        menu.push_back({n.menuNumber, n.title, true});
    for (;;) {
        const std::string heading =
            std::string(h.Session()->CompanyName) + "  " + h.Session()->DataPath;
        const int number = host::ChooseCommand(menu, heading);
        if (number == host::kMenuHelp) {
            if (h.libs.ShowScreenHelp != nullptr)
                h.libs.ShowScreenHelp(kMenuHelpScreen, nullptr);
            else
                host::Notice("The help is not available in this build.");
            continue;
        }
        if (number == 0 || number == kConfirmExit) {
            h.Run(kConfirmExit, &exitCode);
            if (exitCode == kExitCancelled)
                break;
            continue;
        }
        if (const LookupCommand* l = LookupByMenuNumber(number)) {
            char buffer[kPickBufferSize];
            const int picked = RunLookup(h, *l, buffer);
            if (picked < 0)
                host::Notice(std::string(l->entry) + " is not in the libraries.");
            else if (picked == 0)
                host::Notice(std::string("No ") + l->noun + " was picked.");
            else
                host::Notice(std::string("Picked ") + l->noun + ":\n" + PickedText(*l, buffer));
            continue;
        }
        if (const NamedScreen* named = NamedScreenOf("", number)) {
            if (RunNamedScreen(h, *named) < 0)
                host::Notice(std::string(named->entry) + " is not in the libraries.");
            continue;
        }
        if (number == kSystemOptionsMenuNumber) {
            std::string why;
            const int result = RunSystemOptions(h, why);
            if (result < 0)
                host::Notice("RSEditInterface is not in the libraries.");
            else if (result == 1)
                host::Notice("Refused: " + why + ".");
            continue;
        }
        char refusal[400] = {};
        if (h.Run(number, &exitCode) == -1)
            host::Notice("That command is not known.");
        else if (h.libs.CommandRefused(refusal, sizeof refusal) == 2)
            host::Notice(std::string("Refused: ") + refusal + ".");
        else if (number == kLogin || number == kCompanyHeading)
            host::Notice(WhatTheSessionIs(h, number));
    }
    h.Stop();
    host::EndTerminal();
    return 0;
}

// The usage and the command table of this build (when the libraries load).
int PrintHelp()
{
    std::string usage = kRunUsage;
    for (const char* more : {kCreateUsage, kDemoUsage})
        usage += Continued(more);
    for (const char* word : {"export", "import", "files"})
        usage += Continued(host::DataCommandUsage(word));
    usage += Continued(host::AlertCommandUsage());
    usage += Continued(kCardUsage);
    usage += Continued(kVerifyUsage);
    usage += kHelpUsage;
    std::printf("%s\n%s\n%s", usage.c_str(), kNotes, kSecretNotes);
    Host h;
    std::string error;
    h.programFolder = host::ProgramFolder();
    if (!host::LoadLibraries(h.programFolder, h.libs, error)) {
        std::printf("\n(The commands are listed when the libraries load: %s.)\n", error.c_str());
        return kExitDone;
    }
    std::printf("\nCommands (\"-\": not available in this build; it answers so and exits 28):\n");
    int number = 0;
    const char* constant = nullptr;
    const char* title = nullptr;
    for (int i = 0; h.libs.CommandInfo(i, &number, &constant, &title); ++i)
        std::printf("  %c %3d %-24s %s\n", h.libs.CommandInBuild(number) == 1 ? ' ' : '-', number,
                    constant, title);
    return kExitDone;
}

}  // namespace

int main(int argc, char** argv)
{
    // arguments, standard output and the terminal are in the locale's
    // character set
    std::setlocale(LC_CTYPE, "");
    // Any run may hold card data (a tender, the card file read for an
    // export or a backup): no core file of it is written.
    host::NoCoreFiles();
    std::string error;
    std::vector<std::string> words = host::OptionWords(argc, argv, error);
    if (words.empty())
        return Fail(error + " (see bwpos --help)");
    std::vector<char*> pointers = host::ArgumentPointers(words);
    argc = static_cast<int>(words.size());
    argv = pointers.data();
    if (argc >= 2) {
        const std::string first = argv[1];
        if (first == "--help" || first == "-h")
            return PrintHelp();
        if (first == "--version") {
            std::printf("bwpos %s\n", BWPS_VERSION);
            return kExitDone;
        }
        if (first == "create-company")
            return RunCreateCompany(argc, argv);
        if (first == "demo")
            return RunDemo(argc, argv);
        if (first == "export" || first == "import" || first == "files")
            return host::RunDataCommand(argc, argv);
        if (first == "verify-gl" || first == "verify-checks")
            return RunVerification(argc, argv);
        if (first == "card")
            return RunCard(argc, argv);
        if (first == "alerts")
            return host::RunAlertCommand(argc, argv);
        if (first.rfind("-", 0) != 0)
            return Fail("unknown command " + host::Printable(first) + " (see bwpos --help)");
        return RunHeadless(argc, argv);
    }
    return RunInteractive();
}
