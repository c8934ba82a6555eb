// Import of a large product file as a user runs it: `bwpos import` of N
// product lines (400,000 unless given; about 33 MB at the default) into a
// new company, then `bwpos export` of the same file back, each run as its
// own process in a private copy of the program folder. Prints each run's
// time and the peak memory of its process (the resident high-water mark),
// and the records per second. The import checks every line before it
// writes any and then writes in batches of 1,000 records: its memory does
// not grow with the file (compare two sizes).
//
//   import_bench [lines] [folder]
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

namespace fs = std::filesystem;

namespace {

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "import_bench: %s\n", what.c_str());
    std::exit(1);
}

struct Run {
    double seconds = 0;
    long peakKb = 0;  // the child's resident high-water mark
};

// Runs the program with the arguments, its output to `log`; fails the bench
// when it does not end with status 0.
Run Measure(const std::vector<std::string>& args, const std::string& log)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const double start = Now();
    const pid_t pid = ::fork();
    if (pid < 0)
        Fail("cannot start " + args[0]);
    if (pid == 0) {
        if (std::freopen(log.c_str(), "w", stdout) == nullptr ||
            ::dup2(::fileno(stdout), STDERR_FILENO) < 0)
            ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream in(log);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Fail(args[1] + " failed: " + text);
    }
    return Run{Now() - start, usage.ru_maxrss};
}

// A program folder of its own: the program, its libraries and the base
// folders of the build beside this bench, without the build's company list.
std::string ProgramFolder(const std::string& folder)
{
    const fs::path build = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path program = fs::path(folder) / "program";
    fs::create_directories(program);
    for (const auto& entry : fs::directory_iterator(build)) {
        const std::string name = entry.path().filename().string();
        if (name == "bwpos" || name.find(".so") != std::string::npos)
            fs::copy(entry.path(), program / name, fs::copy_options::copy_symlinks);
    }
    for (const char* base : {"RAZAVUR", "ROVAZERI"}) {
        fs::create_directories(program / base);
        for (const auto& entry : fs::recursive_directory_iterator(build / base)) {
            const fs::path to = program / base / fs::relative(entry.path(), build / base);
            const std::string name = entry.path().filename().string();
            if (entry.is_directory())
                fs::create_directories(to);
            else if (name != "BPOSCID.DB" && name.find("-wal") == std::string::npos &&
                     name.find("-shm") == std::string::npos)
                fs::copy_file(entry.path(), to);
        }
    }
    return (program / "bwpos").string();
}

}  // namespace

int main(int argc, char** argv)
{
    const long lines = argc > 1 ? std::atol(argv[1]) : 400000;
    if (lines < 1)
        Fail("usage: import_bench [lines] [folder]");
    std::string folder;
    if (argc > 2) {
        folder = argv[2];
        fs::create_directories(folder);
    } else {
        std::string pattern = (fs::temp_directory_path() / "import-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            Fail("no scratch folder");
        folder = pattern;
    }
    const std::string bwpos = ProgramFolder(folder);
    const std::string company = folder + "/company";
    const std::string text = folder + "/products.csv";
    const std::string back = folder + "/exported.csv";
    const std::string log = folder + "/run.log";

    {
        std::ofstream out(text, std::ios::binary);
        char line[256];
        for (long i = 1; i <= lines; ++i) {
            const int n = std::snprintf(line, sizeof line,
                                        "\"P%07ld\",\"Bench product %ld\",\"A%06ld\",\"EACH\","
                                        "\"4000\",Y,1,1,%.4f,%.4f,A\r\n",
                                        i, i, i % 1000000, static_cast<double>(i % 997) + 0.25,
                                        static_cast<double>(i % 50));
            out.write(line, n);
        }
        if (!out)
            Fail("the product file cannot be written");
    }
    const double megabytes = static_cast<double>(fs::file_size(text)) / 1e6;
    Measure({bwpos, "create-company", company, "Bench Shop"}, log);

    const std::string columns = "1,2,5,6,8,26,31,33,39,45,86";
    const Run in =
        Measure({bwpos, "import", "--company", company, "20", text, "--columns", columns}, log);
    const Run out =
        Measure({bwpos, "export", "--company", company, "20", back, "--columns", columns}, log);
    {
        std::ifstream exported(back, std::ios::binary);
        long count = 0;
        for (std::string line; std::getline(exported, line);)
            ++count;
        if (count != lines)
            Fail("the export wrote " + std::to_string(count) + " lines, not " +
                 std::to_string(lines));
    }

    std::printf("products: %ld lines, %.1f MB of text\n", lines, megabytes);
    std::printf("%-8s %10s %14s %12s\n", "run", "seconds", "records/s", "peak MB");
    for (const auto& [name, run] : {std::pair<const char*, Run>{"import", in}, {"export", out}})
        std::printf("%-8s %10.2f %14.0f %12.1f\n", name, run.seconds,
                    static_cast<double>(lines) / run.seconds,
                    static_cast<double>(run.peakKb) / 1024);
    if (argc <= 2)
        fs::remove_all(folder);
    return 0;
}
