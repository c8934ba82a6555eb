/*
 * Runs some work with standard error pointed at a pseudo-terminal or a pipe, and returns what the
 * work wrote there. Both public functions open a pair of descriptors and hand them to Capture.
 * Capture flushes, swaps descriptor 2, runs the work, restores descriptor 2 and closes the writing
 * end, then drains the reading end.
 */
#include "tests/support/standard_error.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace bwpstest {

namespace {

// Runs `work` with standard error on `to`, then reads what reached `from`.
std::string Capture(int to, int from, const std::function<void()>& work)
{
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(to, STDERR_FILENO);
    work();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(to);
    std::string seen;
    char chunk[512];
    pollfd ready{from, POLLIN, 0};
    // Reading stops once 200 ms pass with nothing new, or once the writing side is closed and
    // nothing is left to read.
    while (::poll(&ready, 1, 200) > 0 && (ready.revents & POLLIN)) {
        const ssize_t n = ::read(from, chunk, sizeof chunk);
        if (n <= 0)
            break;
        seen.append(chunk, static_cast<size_t>(n));
    }
    ::close(from);
    return seen;
}

}  // namespace

std::string StandardErrorOnTerminal(const std::function<void()>& work)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return "(no pseudo-terminal)";
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    if (terminal < 0)
        return "(no pseudo-terminal)";
    return Capture(terminal, master, work);
}

std::string StandardErrorOnPipe(const std::function<void()>& work)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return "(no pipe)";
    return Capture(ends[1], ends[0], work);
}

}  // namespace bwpstest
