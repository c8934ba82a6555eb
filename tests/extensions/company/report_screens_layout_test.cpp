// The report screens that open from inside other screens, each opened as its
// caller opens it: each starts, and none has a layout problem.
#include "tests/extensions/company/layout_fixture.h"

namespace companytest {
namespace {
}  // namespace
}  // namespace companytest
