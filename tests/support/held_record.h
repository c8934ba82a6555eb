// A record another station holds locked: a child process opens the data
// file, takes a no-wait lock on the record of the key and keeps it until
// Release() (or the holder's end).
#ifndef BWPS_TESTS_SUPPORT_HELD_RECORD_H
#define BWPS_TESTS_SUPPORT_HELD_RECORD_H

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "recman.h"
#include "recman_testing.h"

namespace bwpstest {

class HeldRecord {
public:
    HeldRecord(const std::string& path, const std::string& key, int recordLength)
    {
        if (::pipe(toChild_) != 0 || ::pipe(toParent_) != 0)
            return;
        RecmanReset();
        pid_ = ::fork();
        if (pid_ == 0) {
            uint16_t handle = 0;
            char c = 'x';
            if (BtrOpenFile(&handle, path.c_str(), 0, 0) == 0) {
                char bytes[255] = {};
                std::memcpy(bytes, key.data(), std::min<std::size_t>(key.size(), sizeof bytes - 1));
                std::vector<char> record(static_cast<std::size_t>(recordLength));
                BtrGet(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, handle, bytes, record.data(),
                       recordLength);
            }
            (void)!::write(toParent_[1], &c, 1);
            (void)!::read(toChild_[0], &c, 1);
            ::_exit(0);
        }
        char c = 0;
        held_ = pid_ > 0 && ::read(toParent_[0], &c, 1) == 1;
    }
    HeldRecord(const HeldRecord&) = delete;
    HeldRecord& operator=(const HeldRecord&) = delete;
    ~HeldRecord() { Release(); }

    // Whether the other station took its turn (its lock is held).
    bool Held() const { return held_; }

    void Release()
    {
        if (pid_ > 0) {
            char c = 0;
            (void)!::write(toChild_[1], &c, 1);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        for (int* fd : {&toChild_[0], &toChild_[1], &toParent_[0], &toParent_[1]})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
    }

private:
    pid_t pid_ = -1;
    bool held_ = false;
    int toChild_[2] = {-1, -1};
    int toParent_[2] = {-1, -1};
};

}  // namespace bwpstest

#endif
