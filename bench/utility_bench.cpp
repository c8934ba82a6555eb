// The data-file utilities run headless over a company of many records, as
// a script or a store's night job runs them: `bwpos --company DIR --script
// FILE 113`, recovering the sales-lines file and verifying the sales. The
// company is made with create-company and filled with the sample store and
// N/4.5 sales of five lines each (about N sales lines). For each run prints
// its time, the bytes of transcript it wrote while it ran (and when the
// first came) and the peak memory of the program: run it at two sizes to
// see that the memory does not grow with the records.
//
//   utility_bench [records] [folder]
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

struct Run {
    int status = -1;
    double seconds = 0.0;
    double firstOutput = -1.0;  // seconds into the run of the first byte written
    long long bytes = 0;
    long peakKb = 0;
    std::string tail;  // the last lines written
};

// Runs the program with the arguments in the folder; its standard output
// and error are read as it writes them.
Run Program(const std::string& program, const std::vector<std::string>& args,
            const std::string& folder)
{
    int ends[2];
    Check(pipe(ends) == 0, "no pipe");
    const double began = Now();
    const pid_t child = fork();
    Check(child >= 0, "no child process");
    if (child == 0) {
        dup2(ends[1], 1);
        dup2(ends[1], 2);
        close(ends[0]);
        close(ends[1]);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        // the lists a verify writes go to the current folder
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(ends[1]);
    Run run;
    char chunk[65536];
    for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) > 0;) {
        if (run.firstOutput < 0)
            run.firstOutput = Now() - began;
        run.bytes += n;
        run.tail.append(chunk, static_cast<std::size_t>(n));
        if (run.tail.size() > 4096)
            run.tail.erase(0, run.tail.size() - 4096);
    }
    close(ends[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.seconds = Now() - began;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peakKb = usage.ru_maxrss;
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    const long records = argc > 1 ? std::atol(argv[1]) : 100000;
    const std::string folder = argc > 2 ? argv[2]
                                        : fs::temp_directory_path().string() + "/utility-bench-" +
                                              std::to_string(getpid());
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
    Run made = Program(bwpos, {"create-company", company, "Bench"}, folder);
    Check(made.status == 0, "the company cannot be created: " + made.tail);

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
        const char* script;
    } const jobs[] = {
        {"recover the sales lines",
         "type 26\nkey Enter\ntype Recover\nkey F10\nanswer Continue\n"
         "key Esc\n"},
        {"verify the sales",
         "type 25\nkey Enter\ntype Verify\nkey F10\nanswer Continue\n"
         "answer Continue\nkey Esc\n"},
    };
    for (const Job& job : jobs) {
        const std::string script = folder + "/job.txt";
        std::ofstream(script) << job.script;
        const Run run = Program(
            bwpos,
            {"--company", company, "--user", "", "--password", "", "--script", script, "113"},
            folder);
        std::printf(
            "%s: %.2f s, exit %d, %lld bytes of transcript (the first after %.2f s), peak "
            "memory %ld kB\n",
            job.name, run.seconds, run.status, run.bytes, run.firstOutput, run.peakKb);
        // what the run said at its end: its last count and its message
        std::string last;
        for (std::size_t at = 0, nl; (nl = run.tail.find('\n', at)) != std::string::npos;
             at = nl + 1) {
            const std::string line = run.tail.substr(at, nl - at);
            if (line.find(" of ") != std::string::npos || line.rfind("message ", 0) == 0)
                last += "  " + line + "\n";
        }
        std::fputs(last.c_str(), stdout);
        if (run.status != 0)
            std::fputs(run.tail.c_str(), stderr);
    }
    // What the verify found: its list's lines (one when all were found).
    std::ifstream list(folder + "/versale.txt");
    long lines = 0;
    std::string first;
    for (std::string line; std::getline(list, line); ++lines)
        if (lines == 0)
            first = line;
    std::printf("versale.txt: %ld lines, the first \"%s\"\n", lines, first.c_str());
    fs::remove_all(folder);
    return 0;
}
