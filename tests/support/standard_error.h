// What code writes to standard error while it runs with standard error on
// a terminal (a pseudo-terminal of the test's) or on a pipe.
#pragma once

#include <functional>
#include <string>

namespace bwpstest {

std::string StandardErrorOnTerminal(const std::function<void()>& work);
std::string StandardErrorOnPipe(const std::function<void()>& work);

}  // namespace bwpstest
