// The company the sweep's checks read, made once for a test run: "make
// NAME" makes it with its copy after the day end in the folder NAME below
// the temporary folder (every_writer_company.h), "remove NAME" removes it.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/every_writer_company.h"
#include "tests/support/library.h"

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    const std::string what = argc == 3 ? argv[1] : "";
    if (what != "make" && what != "remove") {
        std::fprintf(stderr, "usage: host_sweep_company make|remove NAME\n");
        return 2;
    }
    const fs::path folder = fs::temp_directory_path() / argv[2];
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (ec) {
        std::fprintf(stderr, "cannot remove %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    if (what == "remove")
        return 0;
    fs::create_directories(folder);
    bwpstest::ResetLibraryState();
    bwpstest::EveryWriterCompany made;
    bwpstest::StoreCompany afterDayEnd;
    std::string error;
    if (!bwpstest::MakeDayEndedCompany(folder.string(), made, afterDayEnd, error)) {
        std::fprintf(stderr, "the company was not made: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
