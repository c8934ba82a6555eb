// Counts the syncs a benchmark's process asks of the disk (fsync and
// fdatasync, whoever calls them: SQLite, the record manager): the program's
// own definitions come before the C library's for every library it loads.
// Included by one source file of a benchmark program. Counted atomically:
// the record manager syncs files closed together on threads of their own.
#pragma once

#include <dlfcn.h>

#include <atomic>

namespace benchsync {

inline std::atomic<long>& Count()
{
    static std::atomic<long> n{0};
    return n;
}

using SyncFn = int (*)(int);

inline SyncFn Real(const char* name)
{
    return reinterpret_cast<SyncFn>(dlsym(RTLD_NEXT, name));
}

}  // namespace benchsync

extern "C" {

int fsync(int fd)
{
    static const benchsync::SyncFn real = benchsync::Real("fsync");
    ++benchsync::Count();
    return real(fd);
}

int fdatasync(int fd)
{
    static const benchsync::SyncFn real = benchsync::Real("fdatasync");
    ++benchsync::Count();
    return real(fd);
}

}  // extern "C"
