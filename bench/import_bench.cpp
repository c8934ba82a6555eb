// Import of a large product file as a user runs it: `bwpos import` of N
// product lines (400,000 unless given; about 33 MB at the default) into a
// new company, then `bwpos export` of the same file back, then the Recover
// of the product file (command 113), each run as its own process in a
// private copy of the program folder. Prints each run's time, processor
// time and the peak memory of its process (the resident high-water mark),
// the records per second, and the Recover's time against the import's
// (the goal: at most 2). The import checks every line before it writes
// any and then writes in batches of 1,000 records, as the Recover writes
// the rebuilt file: their memory does not grow with the file (compare two
// sizes).
//
// With `lookups` in place of the count it measures the product lookup
// (`bwpos lookup-product`) and the replacement of a product's code
// (Shift+F6 of the product editor, command 122) over the same company at
// 10,000 and at 210,000 products: a page of the list (PgDn and PgUp in
// turn), typing a code near the end of the file, and one code replaced,
// each the difference between a run that does it many times and one that
// only opens and closes, a time a page, a search and a replacement; then
// what each costs at 210,000 against 10,000 (the goal: at most 2).
//
// Then, at each size, what a clerk meets, each run once and timed whole
// (program start and all, nothing subtracted), with its longest time
// without a line on the screen: the product editor opened (its type-ahead
// of active products), a list opened on a start text (the related product
// field of the editor, F5), typing a code near the end in the name order of
// the product list (Shift+F9), a code replaced (Shift+F6), and the company
// copied whole (command 111, its products' totals reset as a set-up copy
// does), a time a product.
//
// With `walks` it measures the runs that go through a whole file, at 10,000
// and at 210,000 products: the export of every product, `import --update`
// of that export, Verify All (command 113), and between the two sizes the
// import of 200,000 new products; each with its time, and on a server its
// round trips (counted in the program by the bench's libpq counter: a
// statement waited for, a pipeline's sync, a COPY's end), a record and in
// all, beside the figures of the release before (on the server at 210,000
// products). With --server it runs each twice, in a local company and in
// one on the server, and gives the server's time against the local one
// (the goals: at most 0.1 round trips a record, at most 2x).
//
// With --server URI the company's data files are on that PostgreSQL server
// (a schema of its own, dropped at the end).
//
//   import_bench [lines] [folder] [--server URI]
//   import_bench lookups [folder] [--server URI]
//   import_bench walks [folder] [--server URI]
#include <libpq-fe.h>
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

#include "bench/bench_args.h"
#include "host/store_run.h"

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
    double processor = 0;  // the child's user and system time
    long peakKb = 0;       // the child's resident high-water mark
};

// Runs the program with the arguments, its output to `log`; fails the bench
// when it does not end with status 0.
Run Measure(const std::vector<std::string>& args, const std::string& log)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::fflush(stdout);  // (not written twice: the child's freopen writes what is left)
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
    const double processor =
        static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return Run{Now() - start, processor, usage.ru_maxrss};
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

// The product lines `first` .. `last` of the import's text.
void WriteProducts(const std::string& text, long first, long last)
{
    std::ofstream out(text, std::ios::binary);
    char line[256];
    for (long i = first; i <= last; ++i) {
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

constexpr const char* kColumns = "1,2,5,6,8,26,31,33,39,45,86";

// The company's folder, on the server when one is named (a schema of its
// own, dropped when the bench ends).
class Company {
public:
    Company(const std::string& bwpos, const std::string& folder, const std::string& server)
        : bwpos_(bwpos),
          folder_(folder),
          path_(folder + "/company"),
          server_(server),
          schema_("ibench" + std::to_string(::getpid()))
    {
        // (the program folder's list names each company once)
        std::vector<std::string> args = {bwpos_, "create-company", path_,
                                         server_.empty() ? "Bench Shop" : "Bench Server Shop"};
        if (!server_.empty())
            args.insert(args.end(), {"--server", server_, "--schema", schema_});
        Measure(args, Log());
    }
    ~Company()
    {
        if (server_.empty())
            return;
        PGconn* c = PQconnectdb(server_.c_str());
        if (PQstatus(c) == CONNECTION_OK) {
            PQclear(PQexec(c, "SET client_min_messages = warning"));
            PQclear(PQexec(c, ("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE").c_str()));
        }
        PQfinish(c);
    }
    const std::string& Path() const { return path_; }
    std::string Log() const { return folder_ + "/run.log"; }
    // A clerk's run of a command: timed whole, with the longest time the
    // screen stood still.
    host::ProgramRun Clerk(const std::string& command, const std::string& script) const
    {
        const std::string file = folder_ + "/clerk.txt";
        std::ofstream(file, std::ios::binary) << script;
        host::ProgramRun run = host::RunProgram(
            bwpos_, {"--company", path_, "--user", "", "--password", "", "--script", file, command},
            folder_);
        if (run.status != 0)
            Fail(command + " failed: " +
                 run.output.substr(run.output.size() > 2000 ? run.output.size() - 2000 : 0));
        return run;
    }
    Run Import(const std::string& text) const
    {
        return Measure({bwpos_, "import", "--company", path_, "20", text, "--columns", kColumns},
                       Log());
    }
    // Runs a command of the program headless over the company with the
    // script.
    Run Script(const std::string& command, const std::string& script) const
    {
        const std::string file = folder_ + "/script.txt";
        std::ofstream(file, std::ios::binary) << script;
        return Measure(
            {bwpos_, "--company", path_, "--user", "", "--password", "", "--script", file, command},
            Log());
    }

private:
    std::string bwpos_, folder_, path_, server_, schema_;
};

// Row 14 of the Recover's list (command 113) is the product file.
constexpr const char* kRecoverProducts =
    "type 14\nkey Enter\ntype Recover\nkey F10\nanswer Continue\nkey Esc\n";

// What a run wrote into its log.
std::string Said(const std::string& log)
{
    std::ifstream in(log, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// What one action costs: the run that does it `times` times less the run
// that only opens and closes, the lowest of `tries` each, a time an action.
struct Cost {
    double seconds = 0, processor = 0;
};
Cost CostOf(const Company& company, const std::string& command, const std::string& base,
            const std::string& action, int times, int tries)
{
    Run bare{1e9, 1e9, 0}, many{1e9, 1e9, 0};
    for (int t = 0; t < tries; ++t) {
        const Run b = company.Script(command, base);
        const Run m = company.Script(command, action);
        bare = {std::min(bare.seconds, b.seconds), std::min(bare.processor, b.processor), 0};
        many = {std::min(many.seconds, m.seconds), std::min(many.processor, m.processor), 0};
    }
    return Cost{std::max(0.0, many.seconds - bare.seconds) / times,
                std::max(0.0, many.processor - bare.processor) / times};
}

int Lookups(const std::string& bwpos, const std::string& folder, const std::string& server)
{
    const Company company(bwpos, folder, server);
    const std::string text = folder + "/products.csv";
    struct Size {
        long products;
        Cost page, search, replace;
        host::ProgramRun editor, list, nameOrder, replaced, copied;
    };
    std::vector<Size> sizes(2);
    sizes[0].products = 10000;
    sizes[1].products = 210000;
    long stored = 0;
    constexpr int kPages = 2000, kSearches = 2000;
    for (Size& size : sizes) {
        WriteProducts(text, stored + 1, size.products);
        const Run imported = company.Import(text);
        std::printf("imported products %ld to %ld in %.2f s\n", stored + 1, size.products,
                    imported.seconds);
        stored = size.products;
        // a page: PgDn and PgUp in turn near the list's top, each a page read
        const std::string pick = "key Enter\n";
        size.page = CostOf(company, "lookup-product", pick,
                           Repeated("key PgDn\nkey PgUp\n", kPages / 2) + pick, kPages, 3);
        // typing a code near the end of the file, again and again
        char code[32];
        std::snprintf(code, sizeof code, "P%07ld", size.products - 10);
        size.search =
            CostOf(company, "lookup-product", pick,
                   Repeated(std::string("type ") + code + "\n", kSearches) + pick, kSearches, 3);
        if (Said(company.Log()).find(std::string("list note \"picked ") + code) ==
            std::string::npos)
            Fail(std::string("typing ") + code + " did not find it: " + Said(company.Log()));
        // a code near the end replaced in every file (one a run: the code
        // replaced is another each time)
        Run bare{1e9, 1e9, 0};
        Cost replaced{1e9, 1e9};
        for (int t = 0; t < 3; ++t) {
            std::snprintf(code, sizeof code, "P%07ld", size.products - 20 - t);
            const Run b =
                company.Script("122", std::string("type ") + code + "\nkey Enter\nkey Esc\n");
            std::snprintf(code, sizeof code, "P%07ld", size.products - 30 - t);
            const Run r = company.Script(
                "122", std::string("type ") + code + "\nkey Enter\nkey Shift+F6\nfield 3 R" +
                           (code + 1) + "\nkey F10\nanswer Replace\nkey Esc\n");
            bare = {std::min(bare.seconds, b.seconds), std::min(bare.processor, b.processor), 0};
            replaced = {std::min(replaced.seconds, r.seconds),
                        std::min(replaced.processor, r.processor)};
        }
        size.replace = {std::max(0.0, replaced.seconds - bare.seconds),
                        std::max(0.0, replaced.processor - bare.processor)};
        // what a clerk meets, each once
        const auto show = [&](const char* what, const host::ProgramRun& r) {
            std::printf(
                "%ld products%s: %s %.2f s (processor %.2f s, peak %.0f MB), silent at "
                "most %.2f s after \"%s\"\n",
                size.products, server.empty() ? "" : " on the server", what, r.seconds, r.processor,
                static_cast<double>(r.peakKilobytes) / 1024, r.longestSilence,
                r.silentAfter.substr(0, 60).c_str());
        };
        std::snprintf(code, sizeof code, "P%07ld", size.products - 40);
        size.editor = company.Clerk("122", "key Esc\n");
        show("the product editor opened and left", size.editor);
        size.list = company.Clerk("122", std::string("type ") + code +
                                             "\nkey Enter\nfield 36 P00001\nkey F5\nkey Esc\n"
                                             "key Esc\nanswer Yes\n");
        show("the editor with a list opened on a start text", size.list);
        size.nameOrder = company.Clerk("lookup-product",
                                       std::string("key Shift+F9\ntype ") + code + "\nkey Enter\n");
        if (size.nameOrder.output.find(std::string("Picked product:")) == std::string::npos)
            Fail("typing in the name order picked nothing: " + size.nameOrder.output);
        show("typing a code near the end in the name order", size.nameOrder);
        std::snprintf(code, sizeof code, "P%07ld", size.products - 50);
        size.replaced = company.Clerk(
            "122", std::string("type ") + code + "\nkey Enter\nkey Shift+F6\nfield 3 R" +
                       (code + 1) + "\nkey F10\nanswer Replace\nkey Esc\n");
        show("a code replaced, the editor opened and left", size.replaced);
        const std::string copy = folder + "/copy" + std::to_string(size.products);
        size.copied = company.Clerk("111", "key Enter\ntype Copy " + std::to_string(size.products) +
                                               "\nfield 2 " + copy +
                                               "\nfield 3 Set-up\nkey F10\n"
                                               "key F10\n");
        fs::remove_all(copy);
        show("the company's set-up copied", size.copied);
        std::printf(
            "%ld products%s: a page %.2f ms (processor %.2f ms), typing a code near the end "
            "%.2f ms (processor %.2f ms), a code replaced %.1f ms (processor %.1f ms)\n",
            size.products, server.empty() ? "" : " on the server", size.page.seconds * 1e3,
            size.page.processor * 1e3, size.search.seconds * 1e3, size.search.processor * 1e3,
            size.replace.seconds * 1e3, size.replace.processor * 1e3);
    }
    const auto ratio = [](double large, double small) { return small > 0.0 ? large / small : 0.0; };
    const Size& small = sizes[0];
    const Size& large = sizes[1];
    const double perRecord = ratio(large.copied.seconds / static_cast<double>(large.products),
                                   small.copied.seconds / static_cast<double>(small.products));
    std::printf(
        "a clerk at 210,000 products against 10,000%s: the editor opened %.2f, a list on a "
        "start text %.2f, the name order %.2f, a code replaced %.2f (the goal: at most 3); "
        "the set-up copied, a product %.2f (the goal: at most 2)\n",
        server.empty() ? "" : " on the server", ratio(large.editor.seconds, small.editor.seconds),
        ratio(large.list.seconds, small.list.seconds),
        ratio(large.nameOrder.seconds, small.nameOrder.seconds),
        ratio(large.replaced.seconds, small.replaced.seconds), perRecord);
    std::printf(
        "210,000 products against 10,000%s (the goal: at most 2): a page %.2f (processor "
        "%.2f), typing a code near the end %.2f (processor %.2f), a code replaced %.2f "
        "(processor %.2f)\n",
        server.empty() ? "" : " on the server", ratio(large.page.seconds, small.page.seconds),
        ratio(large.page.processor, small.page.processor),
        ratio(large.search.seconds, small.search.seconds),
        ratio(large.search.processor, small.search.processor),
        ratio(large.replace.seconds, small.replace.seconds),
        ratio(large.replace.processor, small.replace.processor));
    return 0;
}

// Runs `args` with the round-trip counter loaded (on a server): the run
// and its round trips (-1 without the counter).
struct Counted {
    Run run;
    long trips = -1;
};
Counted MeasureCounted(const std::vector<std::string>& args, const std::string& log, bool server)
{
    Counted c;
    const std::string file = log + ".trips";
    fs::remove(file);
    if (server) {
        ::setenv("LD_PRELOAD", BENCH_PQ_TRIPS_LIB, 1);
        ::setenv("BENCH_PQ_TRIPS", file.c_str(), 1);
    }
    c.run = Measure(args, log);
    ::unsetenv("LD_PRELOAD");
    ::unsetenv("BENCH_PQ_TRIPS");
    if (server) {
        std::ifstream in(file);
        c.trips = 0;
        for (long n = 0; in >> n;)
            c.trips += n;
    }
    return c;
}

constexpr const char* kVerifyAll =
    "type A\nkey Enter\ntype Verify\nkey F10\nanswer Continue\nanswer Continue\nkey Esc\n";

// The whole-file runs of one company at both sizes, by name and size.
struct Walk {
    std::string name;
    long records = 0;
    Counted counted;
};

std::vector<Walk> Walks(const std::string& bwpos, const std::string& folder,
                        const std::string& server)
{
    fs::create_directories(folder);
    const Company company(bwpos, folder, server);
    const bool onServer = !server.empty();
    const std::string text = folder + "/products.csv";
    const std::string back = folder + "/exported.csv";
    std::vector<Walk> walks;
    const auto run = [&](const std::string& name, long records,
                         const std::vector<std::string>& args) {
        walks.push_back({name, records, MeasureCounted(args, company.Log(), onServer)});
        const Walk& w = walks.back();
        std::printf("%s: %s of %ld: %.2f s", onServer ? "server" : "local", name.c_str(), records,
                    w.counted.run.seconds);
        if (w.counted.trips >= 0)
            std::printf(", %ld round trips (%.3f a record)", w.counted.trips,
                        static_cast<double>(w.counted.trips) / static_cast<double>(records));
        std::printf("\n");
        std::fflush(stdout);
    };
    const auto wholeFile = [&](long products) {
        run("export", products,
            {bwpos, "export", "--company", company.Path(), "20", back, "--columns", kColumns});
        run("import --update", products,
            {bwpos, "import", "--update", "--company", company.Path(), "20", back, "--columns",
             kColumns});
        const std::string script = folder + "/verify.txt";
        std::ofstream(script, std::ios::binary) << kVerifyAll;
        run("Verify All", products,
            {bwpos, "--company", company.Path(), "--user", "", "--password", "", "--script", script,
             "113"});
        const std::string said = Said(company.Log());
        if (said.find("The verification is done.") == std::string::npos)
            Fail("Verify All did not end: " +
                 said.substr(said.size() > 2000 ? said.size() - 2000 : 0));
    };
    WriteProducts(text, 1, 10000);
    company.Import(text);
    wholeFile(10000);
    WriteProducts(text, 10001, 210000);
    run("import of new products", 200000,
        {bwpos, "import", "--company", company.Path(), "20", text, "--columns", kColumns});
    wholeFile(210000);
    return walks;
}

int WalksAtSize(const std::string& bwpos, const std::string& folder, const std::string& server)
{
    // The release before on the server at 210,000 products: seconds and
    // round trips (-1: not counted).
    struct Before {
        const char* name;
        double seconds;
        long trips;
    };
    const Before before[] = {{"export", 7.64, 1983},
                             {"import --update", 101.0, 630478},
                             {"import of new products", 51.7, 600000},
                             {"Verify All", 8.97, -1}};
    const std::vector<Walk> local = Walks(bwpos, folder + "/local", "");
    std::vector<Walk> remote;
    if (!server.empty())
        remote = Walks(bwpos, folder + "/server", server);
    std::printf("\n%-24s %8s %10s %10s %12s %12s %8s %14s\n", "run", "records", "local s",
                "server s", "server/local", "round trips", "a record", "before");
    for (size_t i = 0; i < local.size(); ++i) {
        const Walk& l = local[i];
        const Walk* r = i < remote.size() ? &remote[i] : nullptr;
        std::string was;
        for (const Before& b : before)
            if (l.name == b.name && l.records >= 200000) {
                char text[64];
                if (b.trips >= 0)
                    std::snprintf(text, sizeof text, "%.2f s, %ld", b.seconds, b.trips);
                else
                    std::snprintf(text, sizeof text, "%.2f s", b.seconds);
                was = text;
            }
        std::printf("%-24s %8ld %10.2f", l.name.c_str(), l.records, l.counted.run.seconds);
        if (r)
            std::printf(" %10.2f %12.2f %12ld %8.3f", r->counted.run.seconds,
                        r->counted.run.seconds / std::max(l.counted.run.seconds, 1e-3),
                        r->counted.trips,
                        static_cast<double>(r->counted.trips) / static_cast<double>(r->records));
        else
            std::printf(" %10s %12s %12s %8s", "-", "-", "-", "-");
        std::printf(" %14s\n", was.c_str());
    }
    std::printf(
        "(goals on the server: at most 0.1 round trips a record, at most 2x the local "
        "time)\n");
    return 0;
}

int Imports(const std::string& bwpos, const std::string& folder, const std::string& server,
            long lines)
{
    const Company company(bwpos, folder, server);
    const std::string text = folder + "/products.csv";
    const std::string back = folder + "/exported.csv";
    WriteProducts(text, 1, lines);
    const double megabytes = static_cast<double>(fs::file_size(text)) / 1e6;
    const Run in = company.Import(text);
    const Run out =
        Measure({bwpos, "export", "--company", company.Path(), "20", back, "--columns", kColumns},
                company.Log());
    {
        std::ifstream exported(back, std::ios::binary);
        long count = 0;
        for (std::string line; std::getline(exported, line);)
            ++count;
        if (count != lines)
            Fail("the export wrote " + std::to_string(count) + " lines, not " +
                 std::to_string(lines));
    }
    const Run recovered = company.Script("113", kRecoverProducts);
    // what the Recover said at its end: its last count and its messages
    std::string count, messages;
    const std::string said = Said(company.Log());
    for (std::size_t at = 0, nl; (nl = said.find('\n', at)) != std::string::npos; at = nl + 1) {
        const std::string line = said.substr(at, nl - at);
        if (line.rfind("message ", 0) == 0)
            messages += "  " + line + "\n";
        else if (line.find(" of ") != std::string::npos)
            count = "  " + line + "\n";
    }

    std::printf("products: %ld lines, %.1f MB of text%s\n", lines, megabytes,
                server.empty() ? "" : ", on the server");
    std::printf("%-8s %10s %12s %14s %12s\n", "run", "seconds", "processor", "records/s",
                "peak MB");
    for (const auto& [name, run] :
         {std::pair<const char*, Run>{"import", in}, {"export", out}, {"recover", recovered}})
        std::printf("%-8s %10.2f %12.2f %14.0f %12.1f\n", name, run.seconds, run.processor,
                    static_cast<double>(lines) / run.seconds,
                    static_cast<double>(run.peakKb) / 1024);
    std::printf(
        "recover / import (the goal: at most 2): %.2f, by processor time %.2f; a record "
        "recovered %.1f us (processor %.1f us)\n",
        recovered.seconds / in.seconds, in.processor > 0 ? recovered.processor / in.processor : 0,
        recovered.seconds / static_cast<double>(lines) * 1e6,
        recovered.processor / static_cast<double>(lines) * 1e6);
    std::fputs((count + messages).c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const BenchArgs args = ParseBenchArgs(argc, argv);
    const bool lookups = !args.positional.empty() && args.positional[0] == "lookups";
    const bool walks = !args.positional.empty() && args.positional[0] == "walks";
    const long lines = lookups || walks           ? 1
                       : !args.positional.empty() ? std::atol(args.positional[0].c_str())
                                                  : 400000;
    if (!lookups && lines < 1)
        Fail(
            "usage: import_bench [lines] [folder] [--server URI] | lookups [folder] [--server "
            "URI] | walks [folder] [--server URI]");
    std::string folder;
    const bool given = args.positional.size() > 1;
    if (given) {
        folder = args.positional[1];
        fs::remove_all(folder);
        fs::create_directories(folder);
    } else {
        std::string pattern = (fs::temp_directory_path() / "import-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            Fail("no scratch folder");
        folder = pattern;
    }
    const std::string bwpos = ProgramFolder(folder);
    const int status = lookups ? Lookups(bwpos, folder, args.server)
                       : walks ? WalksAtSize(bwpos, folder, args.server)
                               : Imports(bwpos, folder, args.server, lines);
    if (!given)
        fs::remove_all(folder);
    return status;
}
