// bwps-message-names MESSAGES MESSAGE-HEADER RESOURCES STRING-HEADER SECURED RIGHT-HEADER
//
// Writes the header of message names (bwps::msg::kName) from the message
// table MESSAGES, the header of string names (bwps::str::kName) from the
// screen-resource table RESOURCES and the header of right names
// (bwps::right::kCode) from the secured-function table SECURED. A header is
// rewritten only when its text changes, so a table edit that renames
// nothing rebuilds nothing.
#include "message_table.h"
#include "resource_table.h"
#include "secured_table.h"
#include "table_error.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

void WriteWhenChanged(const std::string& text, const std::string& path)
{
    std::ifstream old(path, std::ios::binary);
    std::ostringstream current;
    current << old.rdbuf();
    if (old && current.str() == text)
        return;
    const std::filesystem::path target(path);
    std::filesystem::create_directories(target.parent_path());
    const std::filesystem::path temporary = target.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush())
            throw std::runtime_error(temporary.string() + " could not be written");
    }
    std::filesystem::rename(temporary, target);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::fputs(
            "usage: bwps-message-names MESSAGES MESSAGE-HEADER RESOURCES STRING-HEADER SECURED\n"
            "                          RIGHT-HEADER\n"
            "Writes the message names of the message table MESSAGES into MESSAGE-HEADER,\n"
            "the string names of the screen-resource table RESOURCES into STRING-HEADER\n"
            "and the right names of the secured-function table SECURED into RIGHT-HEADER.\n",
            stderr);
        return 2;
    }
    try {
        WriteWhenChanged(basefiles::MessageNamesHeader(basefiles::LoadMessageTable(argv[1])),
                         argv[2]);
        WriteWhenChanged(basefiles::StringNamesHeader(basefiles::LoadResourceTable(argv[3])),
                         argv[4]);
        WriteWhenChanged(basefiles::RightNamesHeader(basefiles::LoadSecuredTable(argv[5])),
                         argv[6]);
    } catch (const basefiles::TableError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bwps-message-names: %s\n", e.what());
        return 1;
    }
    return 0;
}
