// A bench's command line: its positional arguments in order, the
// PostgreSQL server `--server URI` names (empty: the files are local) and
// the day `--day ordered|store` names (empty: the bench's own choice) and
// the products `--products N` names (0: the bench's own choice).
#ifndef BWPS_BENCH_ARGS_H
#define BWPS_BENCH_ARGS_H

#include <cstdlib>
#include <string>
#include <vector>

struct BenchArgs {
    std::vector<std::string> positional;
    std::string server;
    std::string day;
    long products = 0;
};

inline BenchArgs ParseBenchArgs(int argc, char** argv)
{
    BenchArgs a;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--server" && i + 1 < argc)
            a.server = argv[++i];
        else if (std::string(argv[i]) == "--day" && i + 1 < argc)
            a.day = argv[++i];
        else if (std::string(argv[i]) == "--products" && i + 1 < argc)
            a.products = std::atol(argv[++i]);
        else
            a.positional.emplace_back(argv[i]);
    }
    return a;
}

#endif
