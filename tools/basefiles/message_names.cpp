// bwps-message-names TABLE HEADER
//
// Writes the header of message names (bwps::msg::kName) from the message
// table TABLE. The header is rewritten only when its text changes, so a
// table edit that renames nothing rebuilds nothing.
#include "message_table.h"
#include "table_error.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs(
            "usage: bwps-message-names TABLE HEADER\n"
            "Writes the message names of the message table TABLE into HEADER.\n",
            stderr);
        return 2;
    }
    try {
        const std::string text =
            basefiles::MessageNamesHeader(basefiles::LoadMessageTable(argv[1]));
        std::ifstream old(argv[2], std::ios::binary);
        std::ostringstream current;
        current << old.rdbuf();
        if (old && current.str() == text)
            return 0;
        const std::filesystem::path target(argv[2]);
        std::filesystem::create_directories(target.parent_path());
        const std::filesystem::path temporary = target.string() + ".new";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << text;
            if (!out.flush())
                throw std::runtime_error(temporary.string() + " could not be written");
        }
        std::filesystem::rename(temporary, target);
    } catch (const basefiles::TableError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bwps-message-names: %s\n", e.what());
        return 1;
    }
    return 0;
}
