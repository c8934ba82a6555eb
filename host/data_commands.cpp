// bwpos export --company DIR FILE-NUMBER PATH [--columns LIST]
// bwpos import --company DIR FILE-NUMBER PATH [--columns LIST] [--update]
// bwpos files --company DIR
#include "host/data_commands.h"

#include "host/host_framework.h"
#include "host/host_session.h"
#include "host/options.h"

#include "bwps/catalogue.h"
#include "bwps/check_table.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/records/sales.h"
#include "bwps/session.h"
#include "bwps/table.h"
#include "bwps/transfer.h"
#include "fx.h"
#include "recman.h"
#include "text_encoding.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace host {

namespace {

constexpr int kDataSetCurrent = 16;
constexpr int kLineLength = 8192;

// True for a file the company folder holds (not the program folder's base
// files or data dictionary).
bool InCompanyFolder(const Libraries& libs, int fileNumber)
{
    if (libs.GetDataFileKind == nullptr)
        return true;
    const int kind = libs.GetDataFileKind(fileNumber);
    return kind != FOLDER_BASE && kind != FOLDER_DICTIONARY;
}

const char* const kExportUsage =
    "usage: bwpos export --company DIR FILE-NUMBER PATH [--columns LIST]\n"
    "                                         write a data file as comma-separated\n"
    "                                         text (PATH - : standard output)\n";
const char* const kImportUsage =
    "usage: bwpos import --company DIR FILE-NUMBER PATH [--columns LIST] [--update]\n"
    "                                         read comma-separated text into a data\n"
    "                                         file (PATH - : standard input)\n";
const char* const kFilesUsage =
    "usage: bwpos files --company DIR         list the data files and their records\n"
    "                                         (File: the FILE-NUMBER of export and\n"
    "                                         import; Key: the file's key on the\n"
    "                                         data-file utilities, 113)\n";

int Fail(const std::string& text, int status)
{
    SayF(stderr, "bwpos: %s\n", text.c_str());
    return status;
}

// Why a data file cannot be opened, as `files` lists it and as the refusals
// of the data commands name it: the file is not there, another process
// holds it, this user may not read it, the record manager refused it (or
// the folder's log) with the line that names the file at fault, or it is
// damaged.
enum class Unopened {
    None,
    Missing,
    InUse,
    NotPermitted,
    Refused,
    Damaged
};

struct FileProblem {
    Unopened cause = Unopened::None;
    int status = 0;
    std::string file, line;  // Refused: the file at fault and the record manager's line
};

FileProblem ProblemOf(int fileNumber, const std::string& path)
{
    if (path.empty() || RecmanFileExists(path.c_str()) == 0)
        return {Unopened::Missing, B_FILE_NOT_FOUND, {}, {}};
    bwps::Table file;
    const int status = file.OpenPath(static_cast<bwps::FileNo>(fileNumber), path.c_str()).status;
    switch (status) {
        case B_OK:
            return {};
        case B_FILE_NOT_FOUND:
            return {Unopened::Missing, status, {}, {}};
        case B_FILE_IN_USE:
        case B_RECORD_IN_USE:
        case B_INCOMPATIBLE_MODE:
            return {Unopened::InUse, status, {}, {}};
        case B_PERMISSION_ERROR:
            return {Unopened::NotPermitted, status, {}, {}};
        case B_RECOVERY_FILE: {
            char line[1024] = {};
            if (RecmanProblem(line, sizeof line) > 0)
                return {Unopened::Refused, status, AtFault(path), line};
            return {Unopened::Damaged, status, {}, {}};
        }
        default:
            return {Unopened::Damaged, status, {}, {}};
    }
}

// The cause as the Records column of `files` shows it.
std::string CountText(const FileProblem& p)
{
    switch (p.cause) {
        case Unopened::Missing:
            return "missing";
        case Unopened::None:  // it opens now: another station held it
        case Unopened::InUse:
            return "in use elsewhere";
        case Unopened::NotPermitted:
            return "not readable by this user";
        case Unopened::Refused:
            return "refused (record-manager error 14 on " + p.file + ")";
        default:
            return "damaged (record-manager status " + std::to_string(p.status) + ")";
    }
}

// The one line of a refusal for the file (named by `what`) and its exit
// status.
std::string RefusalOf(const std::string& company, const std::string& what, const FileProblem& p,
                      int* status)
{
    *status = p.cause == Unopened::InUse ? kExitCompanyInUse : kExitCompany;
    switch (p.cause) {
        case Unopened::Missing:
            return "the company in " + company + " is incomplete: " + what + " is missing";
        case Unopened::InUse:
            return "the company in " + company + " is in use: " + what +
                   " is locked by another process; try again when it is done";
        case Unopened::NotPermitted:
            return "the company in " + company + " cannot be read: this user may not read " + what +
                   " (make the company folder's files readable and writable for every "
                   "user of bwpos)";
        case Unopened::Refused:
            return "the company in " + company + " cannot be opened: record-manager error 14 on " +
                   Printable(p.file) + " (" + p.line + ")";
        default:
            return "the company in " + company + " is damaged: " + what +
                   " cannot be opened (record-manager status " + std::to_string(p.status) + ")";
    }
}

// A data file of the company that another process holds locked or that
// this user may not read: its refusal (empty when there is none; what
// else keeps the company from opening is the company check's to say).
std::string LockedOrForbidden(const Libraries& libs, const std::string& company, int* status)
{
    for (int n = 1; n <= bwps::No(bwps::FileNo::CashRegisters); ++n) {
        if (libs.GetDataFileKind(n) != 1)
            continue;
        const char* name = libs.GetDataFileName(n);
        if (name == nullptr)
            continue;
        const FileProblem p = ProblemOf(n, company + "/" + name);
        if (p.cause == Unopened::InUse || p.cause == Unopened::NotPermitted)
            return RefusalOf(Printable(company), name, p, status);
    }
    return "";
}

struct Entries {
    int (*Export)(TransferContext*) = nullptr;
    int (*Import)(TransferContext*) = nullptr;
    int (*ListColumns)(int, char*, int) = nullptr;
    int (*IdentifyingKey)(int) = nullptr;
    int32_t (*RecordLength)(int) = nullptr;
    int (*LoadInterface)() = nullptr;
    int (*CheckAll)(void**) = nullptr;
    int (*CopyTable)(void*) = nullptr;
    int (*TableSize)() = nullptr;
    // the data-file utilities' key and description of a file
    void (*KeyText)(int, char*) = nullptr;
    const char* (*Description)(int) = nullptr;
};

// "file N (its description)", or "file N" for a file the utilities do not
// describe.
std::string FileNamed(const Entries& e, int file)
{
    const char* what = e.Description(file);
    std::string named = "file " + std::to_string(file);
    if (what != nullptr && *what != '\0')
        named += std::string(" (") + what + ")";
    return named;
}

template <typename F>
bool Find(void* lib, const char* name, F& out, std::string& error)
{
    out = reinterpret_cast<F>(dlsym(lib, name));
    if (out == nullptr)
        error = std::string("the base library has no ") + name;
    return out != nullptr;
}

struct Args {
    std::string company, path, columns;
    int file = 0;
    bool update = false;
};

// Ctrl+C while an import runs stops it at the next line: while it checks,
// nothing is written; while it writes, the batches before stay (the
// transfer's error says which lines and the signal). A request to end
// (SIGTERM) and a hangup stop it the same way (FxCatchStopSignals); so do
// they an export, which leaves its target as it was.

// New sales an import brought in already marked posted, and the last line
// counted: a batch written again (another station changed a record, or the
// server took its rows one by one) comes by its lines a second time.
int g_postedSales = 0;
int g_postedThrough = 0;
// The first line the import took as a record: its number and its text. A
// first line that names the columns in other words than the dictionary's
// is taken as a record too, and the closing line shows it.
int g_firstTakenLine = 0;
std::string g_firstTakenText;

void NoteFirstTaken(const TransferContext* c)
{
    if (g_firstTakenLine != 0 || c->Line == nullptr)
        return;
    g_firstTakenLine = c->LineNumber;
    g_firstTakenText = c->Line;
    constexpr size_t kShown = 48;
    if (bwps::encoding::Utf8Length(g_firstTakenText) > kShown)
        g_firstTakenText = bwps::encoding::Utf8Cut(g_firstTakenText, kShown) + "...";
}

// "; the first is line 1: \"...\"": what the closing line of an import
// adds, or nothing when it took no record.
std::string FirstTaken()
{
    if (g_firstTakenLine == 0)
        return "";
    return "; the first is line " + std::to_string(g_firstTakenLine) + ": \"" +
           Printable(g_firstTakenText) + "\"";
}

std::string LineOf(const TransferContext* c)
{
    return (std::strcmp(c->Path, "-") == 0 ? std::string("standard input") : std::string(c->Path)) +
           ", line " + std::to_string(c->LineNumber);
}

int ImportCallback(TransferContext* c)
{
    const bool update = c->CallbackData != nullptr;
    if (c->Event == TRANSFER_EVENT_SCAN_LINE && c->Exists && !update) {
        const std::string text =
            LineOf(c) +
            ": a record with this key is already in the file (import with --update to change it)";
        std::snprintf(c->Error, sizeof c->Error, "%.*s", static_cast<int>(sizeof c->Error) - 1,
                      text.c_str());
        c->Event = TRANSFER_EVENT_SCAN_FAILED;
        return 0;
    }
    if (c->Event == TRANSFER_EVENT_WRITE_LINE) {
        c->Action = TRANSFER_ACTION_WRITE;
        NoteFirstTaken(c);
        // A new sale marked posted was posted elsewhere: this company's
        // posting leaves it.
        TagSalesHdr sale;
        if (c->FileNumber == bwps::No(bwps::FileNo::SalesHeader) && !c->Exists &&
            c->RecordLength >= static_cast<int32_t>(sizeof sale)) {
            std::memcpy(&sale, c->Record, sizeof sale);
            if ((sale.Flags & SALE_POSTED) && c->LineNumber > g_postedThrough) {
                ++g_postedSales;
                g_postedThrough = c->LineNumber;
            }
        }
    }
    return 1;
}

}  // namespace

const char* DataCommandUsage(const std::string& command)
{
    return command == "export" ? kExportUsage : command == "import" ? kImportUsage : kFilesUsage;
}

int RunDataCommand(int argc, char** argv)
{
    const std::string command = argv[1];
    const char* const usage = DataCommandUsage(command);
    const bool transfer = command != "files";
    const std::string see = " (see bwpos " + command + " --help)";
    Args a;
    std::vector<std::string> rest;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == kEndOfOptions) {
            rest.insert(rest.end(), argv + i + 1, argv + argc);
            break;
        }
        if (arg == "--help" || arg == "-h") {
            Say(stdout, usage);
            return 0;
        }
        if (arg == "--company" || (arg == "--columns" && transfer)) {
            if (i + 1 >= argc)
                return Fail("option " + arg + " needs a value" + see, kExitUsage);
            (arg == "--company" ? a.company : a.columns) = argv[++i];
        } else if (arg == "--update" && command == "import") {
            a.update = true;
        } else if (arg.rfind("--", 0) == 0) {
            return Fail("unknown option " + arg + see, kExitUsage);
        } else {
            rest.push_back(arg);
        }
    }
    if (a.company.empty())
        return Fail("--company DIR is required" + see, kExitUsage);
    if (rest.size() != (transfer ? 2u : 0u))
        return Fail((transfer ? command + " takes a FILE-NUMBER and a PATH"
                              : std::string("files takes no other argument")) +
                        see,
                    2);
    // --columns is a list of column numbers and runs of them ("1,2,5" or
    // "1-12", as export writes a long list): a word there is a mistake in
    // the arguments, not a refused transfer
    for (size_t at = 0; at <= a.columns.size() && !a.columns.empty();) {
        const size_t end = a.columns.find_first_of(",;", at);
        const std::string item = bwps::text::Trim(
            a.columns.substr(at, end == std::string::npos ? std::string::npos : end - at));
        const size_t dash = item.find('-');
        const std::string first = bwps::text::Trim(item.substr(0, dash));
        const std::string last =
            dash == std::string::npos ? std::string("0") : bwps::text::Trim(item.substr(dash + 1));
        if ((!item.empty() && (first.empty() || last.empty())) ||
            first.find_first_not_of("0123456789") != std::string::npos ||
            last.find_first_not_of("0123456789") != std::string::npos)
            return Fail("--columns takes column numbers and runs of them such as 1,2,5-9: \"" +
                            Printable(item) + "\" is not one" + see,
                        2);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    if (transfer) {
        char* end = nullptr;
        const long n = std::strtol(rest[0].c_str(), &end, 10);
        if (*end != '\0' || n < 1 || n > 100)
            return Fail("FILE-NUMBER is a data file number from 1 to 100", kExitUsage);
        a.file = static_cast<int>(n);
        // "-": standard output (export) or standard input (import)
        a.path = rest[1] == "-" ? rest[1]
                                : fs::absolute(PathFromLocale(rest[1])).lexically_normal().string();
        // the transfer keeps the path whole or not at all: a cut one would
        // name another file
        if (a.path.size() >= TRANSFER_PATH_SIZE)
            return Fail("the path " + Printable(a.path) + " has " + std::to_string(a.path.size()) +
                            " bytes; a PATH has at most " + std::to_string(TRANSFER_PATH_SIZE - 1),
                        2);
    }

    Libraries libs;
    std::string error;
    const std::string program = ProgramFolder();
    if (!LoadLibraries(program, libs, error))
        return Fail(error, kExitProgramFolder);
    if (!CheckBaseFolder(program, libs, error))
        return Fail(error, kExitProgramFolder);
    Entries e;
    if (!Find(libs.base, "ExportDataFileToText", e.Export, error) ||
        !Find(libs.base, "ImportDataFileFromText", e.Import, error) ||
        !Find(libs.base, "ListFileColumns", e.ListColumns, error) ||
        !Find(libs.base, "ImportIdentifyingKey", e.IdentifyingKey, error) ||
        !Find(libs.base, "GetDataFileRecordLength", e.RecordLength, error) ||
        !Find(libs.base, "LoadSysInterfaceRecord", e.LoadInterface, error) ||
        !Find(libs.base, "CheckAllFilesStatus", e.CheckAll, error) ||
        !Find(libs.base, "CopyCheckTable", e.CopyTable, error) ||
        !Find(libs.base, "GetCheckTableSize", e.TableSize, error) ||
        !Find(libs.extensions, "CheckEntryKeyText", e.KeyText, error) ||
        !Find(libs.extensions, "CheckEntryDescription", e.Description, error))
        return Fail(error, kExitProgramFolder);

    std::error_code ec;
    const std::string company = fs::absolute(a.company, ec).lexically_normal().string();
    if (!fs::is_directory(company, ec))
        return Fail("company folder " + company + " does not exist", kExitCompany);
    if (const std::string server = ServerProblem(company); !server.empty())
        return Fail(server, kExitCompany);
    if (const std::string held = HeldDataFile(libs, company); !held.empty())
        return Fail(CompanyInUseLine(Printable(company), held), kExitCompanyInUse);
    if (libs.DetectDataSetVersion(company.c_str()) != kDataSetCurrent ||
        CreationState(company) != 0) {
        int status = kExitCompany;
        std::string refusal = LockedOrForbidden(libs, company, &status);
        if (refusal.empty())
            refusal = CompanyProblem(libs, company, &status);
        return Fail(refusal, status);
    }

    if (!UseScript("", error))
        return Fail(error, kExitUsage);
    ClearTranscript();
    SetApplication("", "", "", "", company);
    libs.StartSession(program.c_str(), company.c_str());
    e.LoadInterface();

    int status = 0;
    if (command == "files") {
        e.CheckAll(nullptr);
        std::vector<FileCheckRow> rows(static_cast<size_t>(e.TableSize()));
        e.CopyTable(rows.data());
        // File: the number export and import take; Key: what the data-file
        // utilities take for the same file.
        SayF(stdout, "%-4s  %-4s  %-32s  %s\n", "File", "Key", "Description", "Records");
        std::string unreadable, unreadableName;
        FileProblem first;
        int unread = 0;
        for (const FileCheckRow& r : rows) {
            if (r.FileNumber == 0)
                break;
            const char* what = e.Description(r.FileNumber);
            char key[8] = {};
            e.KeyText(r.FileNumber, key);
            const std::string file =
                r.FileNumber == CHECK_ALL_FILES ? "all" : std::to_string(r.FileNumber);
            std::string count = std::to_string(r.RecordCount);
            if (r.RecordCount < 0 && r.FileNumber == CHECK_CONVERSION_FILE) {
                // only data of an older release has it
                count = "none";
            } else if (r.RecordCount < 0 && !InCompanyFolder(libs, r.FileNumber)) {
                // the program folder's station files are made at the first
                // sign-in; the program checks its base files when it starts
                count = "none yet";
            } else if (r.RecordCount < 0) {
                // the count did not say why: the file is opened again for it
                const char* name = libs.GetDataFileName(r.FileNumber);
                const FileProblem p =
                    ProblemOf(r.FileNumber, name != nullptr ? company + "/" + name : "");
                count = CountText(p);
                if (unread++ == 0) {
                    unreadable = "file " + file + " (" + what + ")";
                    unreadableName = name != nullptr ? name : "";
                    first = p;
                }
            }
            SayF(stdout, "%-4s  %-4s  %-32s  %s\n", file.c_str(), key, what, count.c_str());
        }
        if (unread > 0) {
            int exit = kExitCompanyInUse;
            // a file that opens now was held by another station while it
            // was counted: busy, never damaged
            std::string line = first.cause == Unopened::None
                                   ? BusyLine(company + "/" + unreadableName)
                                   : RefusalOf(Printable(company), unreadable, first, &exit);
            if (unread > 1)
                line += " (and " + std::to_string(unread - 1) + " more " +
                        (unread > 2 ? "files are" : "file is") + " listed as not opened)";
            status = Fail(line, exit);
        }
    } else if (command == "import" && a.update && e.IdentifyingKey(a.file) < 0) {
        e.CheckAll(nullptr);
        status = Fail(FileNamed(e, a.file) +
                          " has no unique key: import --update cannot tell which record a "
                          "line changes",
                      2);
    } else if (command == "import" && !InCompanyFolder(libs, a.file)) {
        // the program folder's files serve every company: an import given
        // one company does not write them
        e.CheckAll(nullptr);
        status = Fail(FileNamed(e, a.file) +
                          " is kept for the whole program, not by the company; import does "
                          "not write it",
                      2);
    } else {
        TransferContext c;
        std::memset(&c, 0, sizeof c);
        c.FileNumber = a.file;
        c.LineLength = kLineLength;
        std::string list = a.columns;
        if (list.empty()) {
            char all[TRANSFER_COLUMN_TEXT_SIZE - 8] = {};
            if (e.ListColumns(a.file, all, sizeof all) == 0) {
                libs.StopSession();
                return Fail("the data dictionary has no column of file " + std::to_string(a.file),
                            2);
            }
            list = all;
        }
        const std::string columns = "FILE" + std::to_string(a.file) + ";" + list;
        if (columns.size() >= sizeof c.ColumnList) {
            libs.StopSession();
            return Fail(
                "the column list has " + std::to_string(list.size()) +
                    " characters; --columns takes at most " +
                    std::to_string(sizeof c.ColumnList - 1 - (columns.size() - list.size())),
                2);
        }
        std::snprintf(c.ColumnList, sizeof c.ColumnList, "%s", columns.c_str());
        std::snprintf(c.Path, sizeof c.Path, "%s", a.path.c_str());
        c.Separator = ',';
        c.Quote = '"';
        std::vector<unsigned char> record(static_cast<size_t>(std::max(1, e.RecordLength(a.file))));
        c.Record = record.data();
        c.RecordLength = static_cast<int32_t>(record.size());
        int ok = 0;
        FxCatchStopSignals(1);
        if (command == "export") {
            ok = e.Export(&c);
            if (const int signal = FxStopSignal(); !ok && signal != 0)
                std::snprintf(
                    c.Error, sizeof c.Error, "%s",
                    (std::string("the export was stopped (") + FxStopSignalName(signal) + ")" +
                     (a.path == "-"
                          ? "; " + std::to_string(c.LineNumber > 0 ? c.LineNumber - 1 : 0) +
                                " lines were written to standard output"
                          : "; " + a.path + " was left as it was"))
                        .c_str());
            // Written to standard output, the text is all that goes there.
            // The file is named as `files` and the data-file utilities name it.
            if (ok) {
                e.CheckAll(nullptr);
                const std::string what = e.Description(a.file);
                SayF(a.path == "-" ? stderr : stdout, "Exported %d records of file %d%s to %s.\n",
                     static_cast<int>(c.RecordCount), a.file,
                     what.empty() ? "" : (" (" + what + ")").c_str(),
                     a.path == "-" ? "standard output" : c.Path);
            }
        } else {
            c.Callback = ImportCallback;
            c.CallbackData = a.update ? &c : nullptr;
            g_postedSales = g_postedThrough = g_firstTakenLine = 0;
            g_firstTakenText.clear();
            ok = e.Import(&c);
            if (ok)
                SayF(stdout, "Imported %d records into file %d from %s%s.\n",
                     static_cast<int>(c.RecordCount), a.file,
                     a.path == "-" ? "standard input" : c.Path, FirstTaken().c_str());
            if (ok && g_postedSales > 0)
                SayF(stdout,
                     "%d of the new sales are marked posted: the sales posting (206) leaves "
                     "them, so their stock, books and customers do not move here (to post "
                     "sales here, clear the posted flag (2) of the flags column in the text "
                     "before importing them).\n",
                     g_postedSales);
        }
        if (!ok)
            status = Fail(c.Error[0] ? bwps::encoding::LocalFromUtf8(c.Error)
                                     : std::string("the transfer failed"),
                          FxStopSignal() != 0 ? kExitCancelled : kExitRefused);
        FxCatchStopSignals(0);
    }
    libs.StopSession();
    return status;
}

}  // namespace host
