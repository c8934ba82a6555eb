// What the host's subcommands share.
#include "host/subcommand.h"

#include "host/host_framework.h"
#include "host/options.h"

#include "bwps/home_folder.h"
#include "bwps/session.h"
#include "bwps/users.h"
#include "fx.h"
#include "recman.h"
#include "text_encoding.h"

#include <dlfcn.h>
#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace host {

// Printed after a subcommand's usage when its --help passes it as the notes of PrintUsage;
// PasswordOf and the card options follow the order of sources it describes.
const char* const kSecretNotes =
    "A password comes from --password-file FILE (its first line; - reads standard\n"
    "input, asking with echo off when it is a terminal), else from the environment\n"
    "variable BWPOS_PASSWORD, else it is asked on the terminal when passwords are in\n"
    "force. A card number (or stripe) likewise comes from --card-file FILE, else from\n"
    "BWPOS_CARD, else it is asked on the terminal. The options --password PW,\n"
    "--card NUMBER and --swipe STRIPE still work, but every user of the machine can\n"
    "read them (ps): keep them for test data. Options take --name VALUE or\n"
    "--name=VALUE; -- ends them (a folder or name after it may begin with -).\n";

// Notes, when given, follow the usage after one blank line; the answer is kExitDone, so a --help
// run ends with the done status.
int PrintUsage(const std::string& usage, const char* notes)
{
    Say(stdout, usage.c_str());
    if (notes != nullptr)
        SayF(stdout, "\n%s", notes);
    return kExitDone;
}

// Answers `status` so a caller can end with `return Fail(...)` after the line is written.
int Fail(const std::string& text, int status)
{
    SayF(stderr, "bwpos: %s\n", text.c_str());
    return status;
}

// With why "x" and subcommand "verify-gl" the line reads "bwpos: x (see bwpos verify-gl --help)";
// an empty subcommand drops the space and gives "(see bwpos --help)".
int UsageError(const std::string& why, const char* subcommand)
{
    SayF(stderr, "bwpos: %s (see bwpos %s%s--help)\n", why.c_str(), subcommand,
         *subcommand != '\0' ? " " : "");
    return kExitUsage;
}

namespace {

// The only answer of DetectDataSetVersion that IsCompany accepts; IsConvertible takes 10 to 15
// instead.
constexpr int kDataSetCurrent = 16;

// "~" or "~user" at the start of a folder, read as the creation screen
// reads it: that home folder (HOME, else the password entry). A folder
// whose user is unknown is left as written.
std::string HomeExpanded(const std::string& folder)
{
    // A folder not starting with '~' is returned unchanged.
    if (folder.empty() || folder[0] != '~')
        return folder;
    // The user is the text between '~' and the first slash: "~ann/shop" gives "ann", while
    // "~/shop" and "~" give an empty user.
    const size_t slash = folder.find('/');
    const std::string user =
        folder.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    const std::string home = bwps::HomeFolderOf(user);
    // A user with no home folder leaves the whole folder as written, '~' included.
    if (home.empty())
        return folder;
    return home + (slash == std::string::npos ? "" : folder.substr(slash));
}

// Text of the locale's character set as UTF-8; false when it is not valid
// there (or the set is not known).
bool Utf8FromLocale(const std::string& local, std::string& utf8)
{
    // In a UTF-8 locale nothing is converted; the text only has to be valid UTF-8.
    const std::string set = bwps::encoding::LocalCharset();
    if (set == "UTF-8") {
        utf8 = local;
        return bwps::encoding::IsUtf8(local);
    }
    // An iconv_open failure means the locale's set is not known to iconv.
    iconv_t cd = iconv_open("UTF-8", set.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string in = local;
    // Four output bytes per input byte, plus four, is room for any one-byte character turned into
    // UTF-8: 10 input bytes get 44.
    std::string out(local.size() * 4 + 4, '\0');
    char* from = in.data();
    char* to = out.data();
    size_t left = in.size(), room = out.size();
    // Success needs iconv not to fail and every input byte consumed; an invalid or cut-off
    // sequence gives false.
    const bool done = iconv(cd, &from, &left, &to, &room) != static_cast<size_t>(-1) && left == 0;
    iconv_close(cd);
    if (!done)
        return false;
    // Bytes written are the buffer size less the room left.
    utf8.assign(out.data(), out.size() - room);
    return true;
}

// How many parts of the path, from its start, name something on disk.
int DepthOnDisk(const std::string& path)
{
    // An error while checking counts as "not there" and ends the walk.
    std::error_code ec;
    int depth = 0;
    fs::path at;
    // For "/home/ann/new/shop" where only "/home/ann" exists, "/", "home" and "ann" are found and
    // the answer is 3.
    for (const fs::path& part : fs::path(path)) {
        at /= part;
        if (!fs::exists(at, ec))
            break;
        ++depth;
    }
    return depth;
}

// Home-expanded, made absolute against the working folder, normalised, and cut of trailing slashes
// (the root "/" stays); "shop/" in /srv gives "/srv/shop". When absolute() fails the expanded
// folder is returned as is.
std::string Absolute(const std::string& given)
{
    const std::string folder = HomeExpanded(given);
    std::error_code ec;
    fs::path p = fs::absolute(folder, ec);
    if (ec)
        return folder;
    // lexically_normal keeps a trailing slash, hence the loop after it.
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

}  // namespace

// Text that does not convert, or that converts to itself (plain ASCII), is used as given.
std::string PathFromLocale(const std::string& given)
{
    std::string utf8;
    if (!Utf8FromLocale(given, utf8) || utf8 == given)
        return given;
    // a folder already named in the locale's own bytes is found as it is
    if (DepthOnDisk(Absolute(given)) > DepthOnDisk(Absolute(utf8)))
        return given;
    // On a tie, including when neither form exists yet, the UTF-8 form is taken.
    return utf8;
}

int Host::Load()
{
    // The program folder is found first because the libraries are loaded from it; both failures
    // end with kExitProgramFolder.
    programFolder = ProgramFolder();
    std::string error;
    if (!LoadLibraries(programFolder, libs, error))
        return Fail(error, kExitProgramFolder);
    if (!CheckBaseFolder(programFolder, libs, error))
        return Fail(error, kExitProgramFolder);
    return 0;
}

SessionBlock* Host::Session()
{
    return libs.GetSessionPaths();
}

void Host::Start(const std::string& dataFolder)
{
    // An empty data folder is passed as a null pointer.
    libs.StartSession(programFolder.c_str(), dataFolder.empty() ? nullptr : dataFolder.c_str());
    sessionStarted = true;
}

void Host::Stop()
{
    // StopSession runs only after a Start, and once per Start.
    if (sessionStarted)
        libs.StopSession();
    sessionStarted = false;
}

int Host::Run(int number, int* exitCode)
{
    SessionBlock* s = Session();
    // The command number and the preset exit code go into the session block before RunCommand; the
    // command writes its own exit code there, read back after.
    s->CommandNumber = number;
    // A log-in that returns without setting the code thus counts as cancelled.
    s->ExitCode = number == kLogin ? kExitCancelled : 0;
    const int result = libs.RunCommand();
    *exitCode = s->ExitCode;
    return result;
}

void Host::Login(int* exitCode)
{
    Run(kLogin, exitCode);
    // Any exit code other than kRunRestore ends the log-in here.
    if (*exitCode != kRunRestore)
        return;
    Run(kRunRestore, exitCode);
    // The log-in is tried again only after a restore that exits 0; otherwise `exitCode` keeps the
    // restore's code. A second restore request is not followed.
    if (*exitCode == 0)
        Run(kLogin, exitCode);
}

int Host::Errors(int* status, std::string* path)
{
    int last = 0;
    char text[512] = {};
    // The path of the last report arrives in a 512-byte buffer; the count lets SignIn see whether
    // a call reported anything new.
    const int n = libs.ErrorsReported(&last, text, sizeof text);
    if (status)
        *status = last;
    if (path)
        *path = text;
    return n;
}

namespace {

bool SameFolder(const std::string& a, const char* b)
{
    // Trailing slashes are cut and the rest normalised, so "/data/shop/" and "/data/shop" match.
    auto key = [](std::string folder) {
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return fs::path(folder).lexically_normal().string();
    };
    // A null or empty folder of the session matches nothing.
    return b != nullptr && b[0] != '\0' && key(a) == key(b);
}

}  // namespace

// A file this user may not open or change: the folder it lies in, named by
// what it is to the program, and what to do about it.
std::string Host::FolderWhy(int status, const std::string& path)
{
    // Only a permission error on a known path gets words; otherwise "" and LastError adds nothing.
    if (status != B_PERMISSION_ERROR || path.empty())
        return "";
    const std::string folder = fs::path(path).parent_path().string();
    const SessionBlock* s = Session();
    std::string what = "the folder ";
    // The base and dictionary folders are both named "the base folder"; they are checked before
    // the company folder.
    if (s != nullptr && (SameFolder(folder, s->BasePath) || SameFolder(folder, s->DictionaryPath)))
        what = "the base folder ";
    else if (s != nullptr && SameFolder(folder, s->DataPath))
        what = "the company folder ";
    // An empty owner leaves out the ": OWNER" part.
    const std::string whose = Whose(path);
    return " (this user, " + ThisUser() + ", may not write " + what + Printable(folder) +
           (whose.empty() ? "" : ": " + whose) + "; make it writable for every user of bwpos)";
}

std::string Host::LastError()
{
    int status = 0;
    std::string path;
    Errors(&status, &path);
    // the record manager's own line where it refused a file of its own, as
    // it was when the error was reported (later calls clear it)
    char line[1024] = {};
    // The library's line is used only when it has text; otherwise StatusWhy explains the status
    // from the path.
    const std::string why = status == B_RECOVERY_FILE && libs.ErrorLine(line, sizeof line) > 0
                                ? " (" + std::string(line) + ")"
                                : StatusWhy(status, path);
    // Reads "record-manager error S on PATH" followed by the reason and the folder note, either of
    // which may be empty.
    return "record-manager error " + std::to_string(status) + " on " + Printable(path) + why +
           FolderWhy(status, path);
}

std::string Host::ConversionRefusal()
{
    using RefusalFn = int (*)(char*, int);
    char line[1024] = {};
    // An entry missing from the extensions library, or an answer of 0, gives "", which SignIn
    // takes as no refusal.
    const auto refusal =
        reinterpret_cast<RefusalFn>(dlsym(libs.extensions, "BWPS1ConversionRefusal"));
    return refusal != nullptr && refusal(line, sizeof line) != 0 ? Printable(line) : std::string();
}

std::string Host::SignInRefusal()
{
    using Failures = int (*)();
    const auto failures = reinterpret_cast<Failures>(dlsym(libs.base, "GetSignInFailureCount"));
    // Too many refused passwords are reported before anything else is checked.
    if (failures != nullptr && failures() >= SIGN_IN_ATTEMPTS)
        return "the password was refused " + std::to_string(SIGN_IN_ATTEMPTS) + " times";
    const FxAppObject* app = FxApp();
    // The fields are read up to their size, as they may fill it with no terminating null.
    const std::string user(app->userId, strnlen(app->userId, sizeof app->userId));
    const std::string password(app->password, strnlen(app->password, sizeof app->password));
    using Check = int (*)(int*, const char*, int*, const char*, int*);
    const auto check = reinterpret_cast<Check>(dlsym(libs.base, "BWPSCheckUser"));
    if (check != nullptr && !user.empty()) {
        // tried as given and in capitals, as the sign-in tries them
        int inForce = 0, known = 0, accepted = 0;
        // Results of the two tries are joined: the id counts as known when either form is, but
        // accepted needs id and password valid in the same try. For "ann" stored as "ANN" only the
        // capital try answers valid, and that suffices.
        for (const bool upper : {false, true}) {
            const std::string id = upper ? bwps::encoding::UpperStored(user) : user;
            const std::string pw = upper ? bwps::encoding::UpperStored(password) : password;
            int force = 0, idValid = 0, passwordValid = 0;
            // A call answering 0 adds nothing.
            if (check(&force, id.c_str(), &idValid, pw.c_str(), &passwordValid) == 0)
                continue;
            inForce |= force;
            known |= idValid;
            accepted |= idValid & passwordValid;
        }
        // Without passwords in force neither refusal is named, and the general line below is
        // answered.
        if (inForce && !known)
            return "the user id " + Printable(user) + " is not known";
        if (inForce && !accepted)
            return "the password given for " + Printable(user) + " was refused";
    }
    return "the sign-in was left, or the company could not be opened";
}

std::vector<MenuEntry> Host::Menu()
{
    std::vector<MenuEntry> entries;
    int number = 0;
    const char* title = nullptr;
    // Entries are read from index 0 until CommandInfo answers false; a command is marked as in the
    // build only when CommandInBuild answers exactly 1.
    for (int i = 0; libs.CommandInfo(i, &number, nullptr, &title); ++i)
        entries.push_back({number, title, libs.CommandInBuild(number) == 1});
    return entries;
}

int Host::CommandOf(const std::string& text)
{
    // Text starting with a digit or '-' is a number, and strtol must use all of it: "206" gives
    // 206, "206x" and "-" give 0.
    if (!text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-')) {
        char* end = nullptr;
        const long n = std::strtol(text.c_str(), &end, 10);
        if (*end == 0)
            return static_cast<int>(n);
        return 0;
    }
    // Names are compared in lower case, bare or after "cmd": "CompanyHeading" matches the constant
    // "CmdCompanyHeading".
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

bool Host::HasListedCompany()
{
    char id[32], path[160], status = 0;
    int32_t date = 0;
    // The buffers only receive the entry; what matters is whether a first one exists.
    return libs.GetFirstAppCID(nullptr, id, sizeof id, path, sizeof path, &date, &status) != 0;
}

std::string Host::OlderDefaultCompany()
{
    char id[32], path[160], status = 0;
    int32_t date = 0;
    // Only the first entry with status 'D' is looked at; when its data is not convertible the
    // answer is "" without looking further.
    for (int more = libs.GetFirstAppCID(nullptr, id, sizeof id, path, sizeof path, &date, &status);
         more != 0;
         more = libs.GetNextAppCID(nullptr, id, sizeof id, path, sizeof path, &date, &status))
        if (status == 'D')
            return IsConvertible(path) ? std::string(path) : std::string();
    return "";
}

std::string Host::HeldDefaultCompany(std::string& file)
{
    // The hold the sign-in met and named in its box, whether or not it has
    // ended since: that is why the station was not signed in.
    using HeldFn = int (*)(char*, int, char*, int);
    // The extension's answer comes first: it names the hold the sign-in met even when that hold
    // has ended.
    if (auto held = reinterpret_cast<HeldFn>(dlsym(libs.extensions, "BWPS1CompanyHeld"))) {
        char folder[260] = {}, name[64] = {};
        if (held(folder, sizeof folder, name, sizeof name) != 0) {
            file = name;
            return folder;
        }
    }
    char id[32], path[160], status = 0;
    int32_t date = 0;
    for (int more = libs.GetFirstAppCID(nullptr, id, sizeof id, path, sizeof path, &date, &status);
         more != 0;
         more = libs.GetNextAppCID(nullptr, id, sizeof id, path, sizeof path, &date, &status))
        if (status == 'D') {
            std::string folder = path;
            // Trailing blanks and slashes are cut before HeldDataFile looks at it: "/data/shop/  "
            // becomes "/data/shop".
            while (!folder.empty() && (folder.back() == ' ' || folder.back() == '/'))
                folder.pop_back();
            file = HeldDataFile(libs, folder);
            // The folder is answered only when a file of it is held now.
            return file.empty() ? std::string() : folder;
        }
    return "";
}

bool Host::IsCompany(const std::string& folder)
{
    // a company that create-company has not finished is none yet
    return libs.DetectDataSetVersion(folder.c_str()) == kDataSetCurrent &&
           CreationState(folder) == 0;
}

bool Host::IsConvertible(const std::string& folder)
{
    // Codes 10 to 15 are the earlier data sets the company opening converts.
    const int code = libs.DetectDataSetVersion(folder.c_str());
    return code >= 10 && code <= 15;
}

std::string Host::CompanyProblem(const std::string& folder, int* exitCode)
{
    // Forwards to the free function over this host's libraries.
    return host::CompanyProblem(libs, folder, exitCode);
}

std::string CompanyFolder(const std::string& given, std::string& error)
{
    if (given.empty()) {
        error = "the company folder is empty: give the folder DIR of the company";
        return "";
    }
    // The folder is turned into UTF-8 where that names more of the disk, then made absolute,
    // before the checks.
    const std::string folder = Absolute(PathFromLocale(given));
    // The session's folder fields hold 143 characters, so a 150-character folder is refused here.
    if (folder.size() > kFolderLimit) {
        error = "the company folder " + Printable(folder) + " has " +
                std::to_string(folder.size()) + " characters; a company folder has at most " +
                std::to_string(kFolderLimit);
        return "";
    }
    for (unsigned char c : folder) {
        // Bytes below 0x20 and DEL are refused; bytes from 0x80 up, as in UTF-8 names, pass.
        if (c < 0x20 || c == 0x7F) {
            error = "the company folder " + Printable(folder) + " holds a control character";
            return "";
        }
    }
    return folder;
}

int OpenableCompany(Host& h, const std::string& given, bool olderRelease, std::string& company)
{
    std::string error;
    company = CompanyFolder(given, error);
    if (company.empty())
        return Fail(error, kExitCompany);
    std::error_code ec;
    // An EACCES error is not taken as missing or as not a folder; the checks after this one then
    // run.
    if (!fs::exists(company, ec) && ec.value() != EACCES)
        return Fail("company folder " + Printable(company) + " does not exist", kExitCompany);
    if (!fs::is_directory(company, ec) && ec.value() != EACCES)
        return Fail(Printable(company) + " is a file, not a company folder", kExitCompany);
    // A file held by another station ends the run with kExitCompanyInUse.
    if (const std::string held = HeldDataFile(h.libs, company); !held.empty())
        return Fail(CompanyInUseLine(Printable(company), held), kExitCompanyInUse);
    if (!h.IsCompany(company) && !(olderRelease && h.IsConvertible(company))) {
        // CompanyProblem may set another status; kExitCompany when it does not.
        int exit = kExitCompany;
        const std::string problem = h.CompanyProblem(company, &exit);
        return Fail(problem, exit);
    }
    return 0;
}

bool PasswordOf(const std::string& file, bool onCommandLine, std::string& password, bool& given)
{
    std::string fromEnvironment;
    // The variable is read and taken out before any source is chosen, so a file or option still
    // removes it.
    const bool inEnvironment = TakeEnvironment("BWPOS_PASSWORD", fromEnvironment);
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
        if (!ReadSecretFile(file, "Password: ", password, why)) {
            Fail("--password-file: " + why);
            return false;
        }
        return stored("the password of --password-file");
    }
    // Here `password` already holds the value of --password.
    if (onCommandLine)
        return stored("--password");
    if (inEnvironment) {
        password = fromEnvironment;
        return stored("BWPOS_PASSWORD");
    }
    // No source gave one: `given` false, yet the answer is true.
    given = false;
    return true;
}

void AskPasswordWhenInForce(Host& h, const std::string& user, const std::string& params,
                            const std::string& station, const std::string& company)
{
    using Check = int (*)(int*, const char*, int*, const char*, int*);
    const auto check = reinterpret_cast<Check>(dlsym(h.libs.base, "BWPSCheckUser"));
    // Without the entry or a terminal nobody is asked.
    if (check == nullptr || !InputIsTerminal())
        return;
    int inForce = 0, idValid = 0, passwordValid = 0;
    // Checked with an empty password only to learn whether passwords are in force.
    check(&inForce, user.c_str(), &idValid, "", &passwordValid);
    if (!inForce)
        return;
    std::string password;
    if (PromptSecret("Password for " + (user.empty() ? std::string("the user") : user) + ": ",
                     password))
        SetApplication(user, password, params, station, company);
}

int SignIn(Host& h, const std::string& company)
{
    // Counting reports before and after tells whether the sign-in itself reported a record-manager
    // error.
    const int errorsBefore = h.Errors();
    int exitCode = kExitCancelled;
    h.Login(&exitCode);
    const std::string shown = Printable(company);
    // A record-manager report is checked first and wins over any exit code.
    if (h.Errors() != errorsBefore)
        return Fail("not signed in to the company in " + shown + ": " + h.LastError(),
                    kExitRecordManager);
    // A non-zero code or an empty data folder means not signed in; a conversion refusal is named
    // before the sign-in's own refusal.
    if (exitCode != 0 || h.Session()->DataPath[0] == 0) {
        if (const std::string refused = h.ConversionRefusal(); !refused.empty())
            return Fail("the company in " + shown + " was not converted: " + refused, kExitCompany);
        return Fail("not signed in to the company in " + shown + ": " + h.SignInRefusal(),
                    kExitSignIn);
    }
    return 0;
}

}  // namespace host
