// Verify of all files (113, "A", Verify) run headless over companies of
// many sales, as a store's night job runs it: for each size a company made
// with create-company, filled with the sample store and that many sales of
// five lines each, then verified. For each size prints the processor time
// of the run, its wall time, the wall time of its last phase (the walk of
// every data file for fields in another form and the lines of headers set
// aside, from its first count to the end of the run) and the longest time
// it wrote nothing. The goals: at 300,000 sales at most 3.3 times the
// processor time at 100,000; the last phase at 100,000 at most 12 times
// its time at 10,000; nothing silent for more than 2 s.
//
//   verify_bench [sales ...] [--folder DIR]
//
// Without sizes: 10000 100000 300000.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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
        std::fprintf(stderr, "verify_bench: %s\n", what.c_str());
        std::exit(1);
    }
}

struct Timed {
    int status = -1;
    double seconds = 0, processor = 0;
    double markAt = -1;  // seconds into the run of the first output holding the mark
    double longestSilence = 0;
    std::string output;
};

// Runs the program with its output read as it comes: when the mark first
// appears, and the longest time between two writes.
Timed Run(const std::string& program, const std::vector<std::string>& args,
          const std::string& folder, const std::string& mark)
{
    Timed run;
    int ends[2];
    if (pipe(ends) != 0)
        return run;
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const double began = Now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(ends[1], 1);
        dup2(ends[1], 2);
        close(ends[0]);
        close(ends[1]);
        const int none = open("/dev/null", O_RDONLY);
        dup2(none, 0);
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(ends[1]);
    double last = began;
    char chunk[65536];
    for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) > 0;) {
        const double now = Now();
        run.longestSilence = std::max(run.longestSilence, now - last);
        last = now;
        run.output.append(chunk, static_cast<size_t>(n));
        if (run.markAt < 0 && run.output.find(mark) != std::string::npos)
            run.markAt = now - began;
    }
    close(ends[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.longestSilence = std::max(run.longestSilence, Now() - last);
    run.seconds = Now() - began;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.processor = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<long> sizes;
    std::string folder =
        fs::temp_directory_path().string() + "/verify-bench-" + std::to_string(getpid());
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--folder" && i + 1 < argc)
            folder = argv[++i];
        else
            sizes.push_back(std::atol(argv[i]));
    }
    if (sizes.empty())
        sizes = {10000, 100000, 300000};
    for (long s : sizes)
        Check(s > 0, "the number of sales must be above 0");
    fs::remove_all(folder);
    // A program folder of its own: the companies go into its company list.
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

    for (long sales : sizes) {
        const std::string company = folder + "/company" + std::to_string(sales);
        const host::ProgramRun made = host::RunProgram(
            bwpos, {"create-company", company, "Bench " + std::to_string(sales)}, folder);
        Check(made.status == 0, "the company cannot be created: " + made.output);
        const host::FilePath path = [&](bwps::FileNo file) {
            return company + "/" + GetDataFileName(bwps::No(file));
        };
        std::string error;
        const double filling = Now();
        Check(host::AddSampleStore(path, company, FxToday(), error), error);
        Check(host::AddManySales(path, company, FxToday(), static_cast<int>(sales), error), error);
        std::printf("%ld sales of 5 lines stored in %.1f s\n", sales, Now() - filling);
        std::fflush(stdout);

        const std::string script = folder + "/verify.txt";
        std::ofstream(script) << "type A\nkey Enter\ntype Verify\nkey F10\nanswer Continue\n"
                                 "answer Continue\nkey Esc\n";
        double load[3] = {};
        getloadavg(load, 3);
        // The last phase's walk shows the first data file's name first.
        const Timed run =
            Run(bwpos,
                {"--company", company, "--user", "", "--password", "", "--script", script, "113"},
                folder, GetDataFileName(1));
        std::printf(
            "verify of all files at %ld sales: processor %.2f s, wall %.2f s, last phase %.2f s, "
            "silent at most %.2f s, exit %d (load before %.1f)\n",
            sales, run.processor, run.seconds, run.markAt >= 0 ? run.seconds - run.markAt : -1.0,
            run.longestSilence, run.status, load[0]);
        if (run.status != 0 || run.markAt < 0)
            std::fputs(
                run.output.substr(run.output.size() > 4096 ? run.output.size() - 4096 : 0).c_str(),
                stderr);
        std::fflush(stdout);
        fs::remove_all(company);
    }
    fs::remove_all(folder);
    return 0;
}
