// bwpos demo [DIR]: a demo company with a sample store, its day's sales
// posted, the books printed.
#include "fx.h"
#include "host/commands.h"
#include "host/host_framework.h"
#include "host/options.h"
#include "host/sample_store.h"
#include "host/subcommand.h"

#include "bwps/files.h"
#include "bwps/records.h"
#include "bwps/report_services.h"
#include "bwps/session.h"
#include "bwps/table.h"
#include "recman.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace host {

namespace {

const char* const kDemoUsage =
    "usage: bwpos demo [DIR]                  create a demo company (./demo-company)\n"
    "                                         and open it\n";

// Walks the company list with GetFirstAppCID, then GetNextAppCID until one answers 0, reusing the
// same buffers for each entry; an entry whose status is 'D' is marked with an asterisk.
void PrintCompanyList(Host& h)
{
    char id[32], path[160], status = 0;
    int32_t date = 0;
    SayF(stdout, "Company list:\n");
    for (int ok = h.libs.GetFirstAppCID(nullptr, id, sizeof id, path, sizeof path, &date, &status);
         ok; ok = h.libs.GetNextAppCID(nullptr, id, sizeof id, path, sizeof path, &date, &status))
        SayF(stdout, "  %c %s %s (added %d)\n", status == 'D' ? '*' : ' ',
             ShownColumn(id, 18).c_str(), path, date);
}

// The company's data files as the record manager sees them: name, record
// length, keys and records, three to a line; then the data-files version
// stamp of its general settings file.
void PrintDataFiles(Host& h, const std::string& folder)
{
    SayF(stdout, "Data files of the company:\n");
    int shown = 0;
    // Tries each file number from 1 up to the CashRegisters number; a number whose kind is neither
    // 1 nor 2, or that has no name, is skipped.
    for (int n = 1; n <= bwps::No(bwps::FileNo::CashRegisters); ++n) {
        const int kind = h.libs.GetDataFileKind(n);
        const char* name = h.libs.GetDataFileName(n);
        if ((kind != 1 && kind != 2) || name == nullptr)
            continue;
        const std::string path = folder + "/" + name;
        bwps::Table file;
        // A file that does not open or whose Stat fails is left out without a message, so shown
        // counts only the files actually printed.
        if (!file.OpenPath(static_cast<bwps::FileNo>(n), path.c_str()).Ok())
            continue;
        unsigned char stat[RECMAN_STAT_BUFFER] = {};
        const int status = file.Stat(stat).status;
        file.Close();
        if (status != 0)
            continue;
        TagFileSpec spec;
        // The start of the stat buffer is read as a TagFileSpec; memcpy copies it out of the byte
        // buffer instead of casting the buffer's address.
        std::memcpy(&spec, stat, sizeof spec);
        // ++shown % 3 ends every third entry with a newline; with 7 files the lines hold 3, 3 and
        // 1 entries, and the check after the loop ends the last, partial line.
        SayF(stdout, "  %-12s %4u b %d k %3d r%s", name, spec.RecordLength, spec.KeyCount,
             static_cast<int32_t>(spec.RecordCount), ++shown % 3 == 0 ? "\n" : " ");
    }
    if (shown % 3 != 0)
        SayF(stdout, "\n");
    SayF(stdout, "  (%d files; b = bytes a record, k = keys, r = records)\n", shown);

    const std::string general =
        folder + "/" + h.libs.GetDataFileName(bwps::No(bwps::FileNo::General));
    bwps::Table file;
    if (!file.OpenPath(bwps::FileNo::General, general.c_str()).Ok())
        return;
    TagFilesVersion stamp{};
    bwps::KeyBuffer key;
    // The key is the first 15 bytes of GENERAL_KEY_FILESVERSION, looked up with an equal-key get;
    // if the open or the get fails, no stamp line is printed.
    std::memcpy(key.bytes, GENERAL_KEY_FILESVERSION, 15);
    if (file.Get(B_GET_EQUAL, key.data(), &stamp, sizeof stamp).Ok())
        SayF(stdout, "Data-files version stamp: %u.%u\n", stamp.Major, stamp.Minor);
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
    // The report writer's entry points are looked up by name in the base library; if any one is
    // missing, the function returns without printing anything or saying why.
    const auto open = reinterpret_cast<Open>(dlsym(h.libs.base, "ReportOpen"));
    const auto heading = reinterpret_cast<Heading>(dlsym(h.libs.base, "ReportWritePageHeading"));
    const auto write = reinterpret_cast<Write>(dlsym(h.libs.base, "ReportWriteText"));
    const auto newLines = reinterpret_cast<Lines>(dlsym(h.libs.base, "ReportNewLines"));
    const auto endPage = reinterpret_cast<Report>(dlsym(h.libs.base, "ReportEndPage"));
    const auto close = reinterpret_cast<Report>(dlsym(h.libs.base, "ReportClose"));
    if (!open || !heading || !write || !newLines || !endPage || !close)
        return;
    std::error_code ec;
    // An error creating prints/ is held in ec and not reported; it shows up later when open fails
    // and the transcript is printed.
    std::filesystem::create_directories(company + "/prints", ec);
    auto report = std::make_unique<TagRepInfo>();
    // The report block is zeroed before the few fields are set, so every other field starts at 0.
    std::memset(report.get(), 0, sizeof *report);
    report->silent = 1;
    report->keepStatus = 1;
    report->destination = REPORT_TO_EXPORT;
    report->exportKind = REPORT_EXPORT_FILE;
    const std::string target =
        std::filesystem::absolute(company + "/prints/" + file, ec).lexically_normal().string();
    // The absolute, normalized target path is copied into exportFile; snprintf cuts it to that
    // field's size.
    std::snprintf(report->exportFile, sizeof report->exportFile, "%s", target.c_str());
    if (!open(report.get(), title)) {
        SayF(stdout, "\n%s was not printed.\n%s", title, Transcript().c_str());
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
    // A nonzero answer from close is reported as "could not be printed to".
    const int failed = close(report.get());
    SayF(stdout, "\n%s %s %s\n", title, failed ? "could not be printed to" : "printed to",
         target.c_str());
}

}  // namespace

const char* DemoUsage()
{
    return kDemoUsage;
}

int RunDemo(int argc, char** argv)
{
    if (argc >= 3 && (std::strcmp(argv[2], "--help") == 0 || std::strcmp(argv[2], "-h") == 0))
        return PrintUsage(kDemoUsage);
    // With "--", the command word is copied over it and argv is moved up by one, so the folder
    // after "--" lands in argv[2] and argc counts one less.
    const bool ended = argc >= 3 && std::strcmp(argv[2], kEndOfOptions) == 0;
    if (ended) {
        // the folder after "--" is taken whatever it looks like
        argv[2] = argv[1];
        ++argv;
        --argc;
    }
    // A second folder, or one starting with "--" that is not given after "--", is a usage error;
    // "demo --x" is refused but "demo -- --x" uses "--x" as the folder.
    if (argc > 3 || (argc == 3 && !ended && argv[2][0] == '-' && argv[2][1] == '-'))
        return UsageError("demo takes at most a folder DIR", "demo");
    Host h;
    if (int status = h.Load())
        return status;
    std::string error;
    // Without DIR the folder is ./demo-company; an empty answer means CompanyFolder refused it,
    // and error says why.
    const std::string folder = CompanyFolder(argc == 3 ? argv[2] : "./demo-company", error);
    if (folder.empty())
        return Fail(error, kExitCompany);
    const std::string name = "Demo Company";

    // A folder that already holds a company is reused, not created again.
    if (h.IsCompany(folder)) {
        SayF(stdout, "Using the demo company already in %s.\n", folder.c_str());
        h.libs.UpdateAppCID(name.c_str(), folder.c_str());  // listed again if the list was lost
    } else {
        if (int status = CreateCompany(h, folder, name))
            return status;
        SayF(stdout, "Created company \"%s\" in %s.\n", name.c_str(), folder.c_str());
    }

    if (!UseScript("", error))
        return Fail(error);
    // The transcript is cleared before sign-in, so the printout after the heading run holds only
    // what the screens showed since then.
    ClearTranscript();
    SetApplication("", "", "", "", folder);
    h.Start(folder);
    // If sign-in fails, the transcript is printed and the host is stopped before the status is
    // returned.
    if (int status = SignIn(h, folder)) {
        Say(stdout, Transcript().c_str());
        h.Stop();
        return status;
    }
    int exitCode = 0;
    SessionBlock* s = h.Session();
    SayF(stdout, "Signed in. Open company: \"%s\" in %s.\n", Shown(s->CompanyName).c_str(),
         s->DataPath);
    // The exit status of the demo is exitCode as the last h.Run left it; the heading run and the
    // posting both write into it.
    h.Run(kCompanyHeading, &exitCode);
    SayF(stdout, "\nWhat the screens showed while signing in and refreshing the banner:\n%s\n",
         Transcript().c_str());
    PrintDataFiles(h, s->DataPath);
    PrintCompanyList(h);

    // The store's day end: a day of sales (once), posted by the sales
    // posting (command 206) as a clerk would run it, then the books.
    const std::string data = s->DataPath;
    // Maps a data file number to its full path in the data folder; a file with no name gives just
    // the folder and "/".
    const FilePath path = [&](bwps::FileNo file) {
        const char* name = h.libs.GetDataFileName(bwps::No(file));
        return data + "/" + (name != nullptr ? name : "");
    };
    // The sample store is added only when HasSales finds no sales, so running demo again on the
    // same folder does not add a second day of sales.
    if (!HasSales(path)) {
        if (!AddSampleStore(path, data, FxToday(), error)) {
            h.Stop();
            return Fail("the sample store could not be added: " + error, kExitRecordManager);
        }
        SayF(stdout,
             "\nAdded a sample store: a chart of accounts, a tax code, products, a service,\n"
             "a billing code, a customer with an open invoice and today's sales.\n");
    }
    // If the card interface cannot be set up, the demo says so and goes on.
    const std::string authorizer = AddCardInterface(path, data, error);
    if (authorizer.empty())
        SayF(stdout, "\nThe card interface was not set up: %s.\n", error.c_str());
    else
        SayF(
            stdout,
            "\nCard interface on; authorizer folder %s (bwpos card --company %s --amount 12.34).\n",
            authorizer.c_str(), folder.c_str());
    ClearTranscript();
    // The script presses F10 and answers Continue, so the posting runs to its end with no one at
    // the keyboard.
    FxScriptLoad("key F10\nanswer Continue\n");
    h.Run(kSalesPosting, &exitCode);
    SayF(stdout, "\nPosting the sales (command %d) showed:\n%s\n", kSalesPosting,
         Transcript().c_str());
    PrintBooks(path);
    // Each book is printed to its own PDF in prints/; a failure is reported on stdout but does not
    // change the exit status.
    PrintBooksToPdf(h, folder, "Trial Balance", "TRIALBAL.pdf", TrialBalanceLines(path));
    PrintBooksToPdf(h, folder, "Open Invoices", "OPENINV.pdf", OpenInvoiceLines(path));
    h.Stop();
    return exitCode;
}

}  // namespace host
