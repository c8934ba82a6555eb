#include "secured_table.h"

#include "table_error.h"
#include "text_util.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

namespace basefiles {

namespace {

enum Column {
    kRight,
    kCommand,
    kName,
    kSource,
    kCode,
    kColumns
};

constexpr long kRights = 200;
constexpr size_t kNameWidth = sizeof(SecuredFunctionRecord::Name) - 1;

}  // namespace

SecuredTable ParseSecuredTable(std::istream& in, const std::string& source)
{
    SecuredTable table;
    std::set<long> rights;
    std::map<long, long> commands;  // command -> its right
    std::set<std::string> codes;
    ReadTableRows(
        in, source, kColumns, "right", [&](const std::vector<std::string>& cells, int line) {
            auto fail = [&](const std::string& what) { throw TableError(source, line, what); };
            const std::optional<long> right = ParseInteger(cells[kRight]);
            if (!right || *right < 1 || *right > kRights)
                fail("a right is 1 to 200, not " + cells[kRight]);
            if (!rights.insert(*right).second)
                fail("right " + cells[kRight] + " is listed twice");
            const std::optional<long> command = ParseInteger(cells[kCommand]);
            if (!command || *command < 0 || *command > INT16_MAX)
                fail("the command of right " + cells[kRight] + " is 0 or a command number, not " +
                     cells[kCommand]);
            if (*command != 0 && commands.count(*command))
                fail("command " + cells[kCommand] + " is named by right " +
                     std::to_string(commands[*command]) + " already");
            const std::string& name = cells[kName];
            if (name.empty() || name.size() > kNameWidth)
                fail("the name of right " + cells[kRight] + " has 1 to 30 characters");
            if (cells[kSource] != "S" && cells[kSource] != "C")
                fail("the source of right " + cells[kRight] + " is S or C, not " + cells[kSource]);
            const std::string& code = cells[kCode];
            bool valid = !code.empty() && code[0] >= 'A' && code[0] <= 'Z';
            for (char c : code)
                valid = valid && std::isalnum(static_cast<unsigned char>(c)) != 0;
            if (!valid)
                fail("the code of right " + cells[kRight] + " is not a name: \"" + code +
                     "\" (a capital letter, then letters and digits)");
            if (!codes.insert(code).second)
                fail("the code " + code + " is given to two rights");

            SecuredFunctionRecord f;
            std::memset(&f, 0, sizeof f);
            f.Right = static_cast<int16_t>(*right);
            // the name blank-padded to its width, as the list loader keeps it
            std::memset(f.Name, ' ', kNameWidth);
            std::memcpy(f.Name, name.data(), name.size());
            f.FlagIndex = static_cast<int16_t>(*right - 1);
            f.Command = static_cast<int16_t>(*command);
            table.functions.push_back(f);
            if (*command != 0)
                commands[*command] = *right;
            table.codes.push_back({static_cast<int>(*right), code, name});
        });
    return table;
}

SecuredTable LoadSecuredTable(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw TableError(BaseName(path), 0, "cannot be read");
    return ParseSecuredTable(in, BaseName(path));
}

std::string RightNamesHeader(const SecuredTable& table)
{
    std::vector<const RightCode*> rows;
    for (const RightCode& r : table.codes)
        rows.push_back(&r);
    std::sort(rows.begin(), rows.end(),
              [](const RightCode* a, const RightCode* b) { return a->right < b->right; });
    std::string out =
        "// The user rights by name, written by the base-files builder from\n"
        "// tools/tables/secured.txt (its \"code\" column). Do not edit.\n"
        "#pragma once\n\nnamespace bwps::right {\n\n";
    for (const RightCode* r : rows)
        out += "inline constexpr int k" + r->code + " = " + std::to_string(r->right) + ";  // " +
               r->name + "\n";
    out += "\n}  // namespace bwps::right\n";
    return out;
}

}  // namespace basefiles
