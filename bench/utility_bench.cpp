// The data-file utilities run headless over a company of many records, as
// a script or a store's night job runs them: `bwpos --company DIR --script
// FILE 113`, recovering the sales-lines file and verifying the sales, then
// the company copied whole (command 111), then backed up and restored
// over itself (command 112). The company is made with
// create-company and filled with the sample store and N/4.5 sales of five
// lines each (about N sales lines). For each run prints its time, the bytes
// of transcript it wrote while it ran (and when the first came), the
// longest time it wrote nothing (and the line before that time), and the
// peak memory of the program: run it at two sizes to see that the memory
// does not grow with the records (the goal: the same peak at 10,000 and
// 100,000 sales lines, within a few MB). With --server URI the company's
// data files are on that PostgreSQL server (a schema of its own, dropped at
// the end).
//
//   utility_bench [records] [folder] [--server URI]
#include <libpq-fe.h>
#include <unistd.h>
#include "bench/bench_args.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "fx.h"
#include "host/sample_store.h"
#include "host/store_run.h"

namespace fs = std::filesystem;

namespace {

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Check(bool ok, const std::string& what)
{
    if (!ok) {
        std::fprintf(stderr, "utility_bench: %s\n", what.c_str());
        std::exit(1);
    }
}

// The last lines a run wrote.
std::string Tail(const std::string& output)
{
    return output.size() > 4096 ? output.substr(output.size() - 4096) : output;
}

// Runs one statement on the server; quiet when it cannot.
void OnServer(const std::string& uri, const std::string& statement)
{
    PGconn* c = PQconnectdb(uri.c_str());
    if (PQstatus(c) == CONNECTION_OK)
        PQclear(PQexec(c, statement.c_str()));
    PQfinish(c);
}

}  // namespace

int main(int argc, char** argv)
{
    const BenchArgs parsed = ParseBenchArgs(argc, argv);
    const std::vector<std::string>& args = parsed.positional;
    const std::string& server = parsed.server;
    const long records = args.size() > 0 ? std::atol(args[0].c_str()) : 100000;
    const std::string folder = args.size() > 1 ? args[1]
                                               : fs::temp_directory_path().string() +
                                                     "/utility-bench-" + std::to_string(getpid());
    const std::string schema = "ubench" + std::to_string(getpid());
    Check(records > 0, "the number of records must be above 0");
    fs::remove_all(folder);
    // A program folder of its own: the company goes into its company list.
    const fs::path built = fs::canonical("/proc/self/exe").parent_path();
    const std::string program = folder + "/program";
    fs::create_directories(program);
    for (const auto& entry : fs::directory_iterator(built)) {
        const std::string name = entry.path().filename().string();
        if (name == "bwpos" || name.find(".so") != std::string::npos)
            fs::copy(entry.path(), program + "/" + name);
    }
    for (const char* base : {"RAZAVUR", "ROVAZERI"})
        fs::copy(built / base, program + "/" + base, fs::copy_options::recursive);
    fs::remove(program + "/RAZAVUR/BPOSCID.DB");
    const std::string bwpos = program + "/bwpos";
    const std::string company = folder + "/company";
    std::vector<std::string> create = {"create-company", company, "Bench"};
    if (!server.empty())
        create.insert(create.end(), {"--server", server, "--schema", schema});
    const host::ProgramRun made = host::RunProgram(bwpos, create, folder);
    Check(made.status == 0, "the company cannot be created: " + Tail(made.output));

    const host::FilePath path = [&](bwps::FileNo file) {
        return company + "/" + GetDataFileName(bwps::No(file));
    };
    std::string error;
    const double filling = Now();
    Check(host::AddSampleStore(path, company, FxToday(), error), error);
    const int sales = static_cast<int>(records / 4.5);
    Check(host::AddManySales(path, company, FxToday(), sales, error), error);
    std::printf("stored %d sales of 5 lines (about %ld sales lines) in %.2f s\n", sales, records,
                Now() - filling);

    struct Job {
        const char* name;
        std::string script;
        const char* command;
    } const jobs[] = {
        {"recover the sales lines",
         "type 26\nkey Enter\ntype Recover\nkey F10\nanswer Continue\n"
         "key Esc\n",
         "113"},
        {"verify the sales",
         "type 25\nkey Enter\ntype Verify\nkey F10\nanswer Continue\n"
         "answer Continue\nkey Esc\n",
         "113"},
        // the bench's company is the only one listed: Enter picks it
        {"copy the company whole",
         "key Enter\ntype Copy\nfield 2 " + folder + "/copy\nfield 3 All data\nkey F10\nkey F10\n",
         "111"},
        {"back the company up",
         "field 3 " + company + "\nfield 4 " + folder + "/backups\nkey F10\nanswer Yes\n" +
             "answer Continue\n",
         "112"},
        {"restore the backup over it",
         "field 1 Restore\nkey Enter\nfield 3 " + folder + "/backups\nfield 4 " + company +
             "\nkey F10\nanswer Yes\nanswer Yes\nanswer Continue\n",
         "112"},
    };
    for (const Job& job : jobs) {
        const std::string script = folder + "/job.txt";
        std::ofstream(script) << job.script;
        const host::ProgramRun run = host::RunProgram(
            bwpos,
            {"--company", company, "--user", "", "--password", "", "--script", script, job.command},
            folder);
        std::printf(
            "%s: %.2f s, exit %d, %zu bytes of transcript (the first after %.2f s), peak "
            "memory %ld kB; silent at most %.2f s, after \"%s\"\n",
            job.name, run.seconds, run.status, run.output.size(), run.firstOutput,
            run.peakKilobytes, run.longestSilence, run.silentAfter.substr(0, 100).c_str());
        const std::string tail = Tail(run.output);
        // what the run said at its end: its last count and its message
        std::string count, messages;
        for (std::size_t at = 0, nl; (nl = tail.find('\n', at)) != std::string::npos; at = nl + 1) {
            const std::string line = tail.substr(at, nl - at);
            if (line.rfind("message ", 0) == 0)
                messages += "  " + line + "\n";
            else if (line.find(" of ") != std::string::npos)
                count = "  " + line + "\n";
        }
        std::fputs((count + messages).c_str(), stdout);
        if (run.status != 0)
            std::fputs(tail.c_str(), stderr);
    }
    // What the verify found: its list's lines (one when all were found).
    std::ifstream list(company + "/versale.txt");
    long lines = 0;
    std::string first;
    for (std::string line; std::getline(list, line); ++lines)
        if (lines == 0)
            first = line;
    std::printf("versale.txt: %ld lines, the first \"%s\"\n", lines, first.c_str());
    if (!server.empty())
        OnServer(server, "DROP SCHEMA IF EXISTS " + schema + " CASCADE");
    fs::remove_all(folder);
    return 0;
}
