// The secured functions: read from tools/tables/secured.txt into the
// 65-byte records of the base folder's BPOSGEN2.DB.
#pragma once

#include <bwps/records/users.h>

#include <istream>
#include <string>
#include <vector>

namespace basefiles {

// The name the code gives a right: bwps::right::kCode.
struct RightCode {
    int right = 0;
    std::string code;
    std::string name;  // the function's name, for the header's comment
};

struct SecuredTable {
    std::vector<SecuredFunctionRecord> functions;  // in table order
    std::vector<RightCode> codes;                  // in table order
};

// A row's right is 1 to 200 and listed once, its command is named by no
// other row, its name has 1 to 30 characters, its source is S or C and its
// code is a name no other row has.
SecuredTable ParseSecuredTable(std::istream& in, const std::string& source);
SecuredTable LoadSecuredTable(const std::string& path);

// The header of right names: one `inline constexpr int kCode = RIGHT;` in
// namespace bwps::right for every row, in right order.
std::string RightNamesHeader(const SecuredTable& table);

}  // namespace basefiles
