// The secured functions: read from tools/tables/secured.txt into the
// 65-byte records of the base folder's BPOSGEN2.DB.
#pragma once

#include <bwps/records/users.h>

#include <istream>
#include <string>
#include <vector>

namespace basefiles {

struct SecuredTable {
    std::vector<SecuredFunctionRecord> functions;  // in table order
};

// A row's right is 1 to 200 and listed once, its command is named by no
// other row, its name has 1 to 30 characters and its source is S or C.
SecuredTable ParseSecuredTable(std::istream& in, const std::string& source);
SecuredTable LoadSecuredTable(const std::string& path);

}  // namespace basefiles
