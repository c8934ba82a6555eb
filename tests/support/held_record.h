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
    // The record of `key` under the file's first key.
    HeldRecord(const std::string& path, const std::string& key, int recordLength)
    {
        Hold(path, -1, key.data(), key.size(), recordLength);
    }
    // The record of the key bytes under key number `keyNumber`.
    HeldRecord(const std::string& path, int keyNumber, const void* keyBytes, std::size_t keyLength)
    {
        Hold(path, keyNumber, keyBytes, keyLength, kLongestRecord);
    }
    HeldRecord(const HeldRecord&) = delete;
    HeldRecord& operator=(const HeldRecord&) = delete;
    ~HeldRecord() { Release(); }

    // Whether the other station took its turn.
    bool Held() const { return held_; }
    // Whether it holds the record locked.
    bool Locked() const { return locked_; }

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
    static constexpr int kLongestRecord = 4096;

    // The child answers 'L' when it holds the lock, 'O' when the file did
    // not open, 'K' when the key was refused and 'G' when the read failed.
    void Hold(const std::string& path, int keyNumber, const void* keyBytes, std::size_t keyLength,
              int recordLength)
    {
        if (::pipe(toChild_) != 0 || ::pipe(toParent_) != 0)
            return;
        RecmanReset();
        pid_ = ::fork();
        if (pid_ == 0) {
            uint16_t handle = 0;
            char c = 'L';
            char bytes[255] = {};
            std::memcpy(bytes, keyBytes, std::min<std::size_t>(keyLength, sizeof bytes - 1));
            std::vector<char> record(static_cast<std::size_t>(recordLength));
            if (BtrOpenFile(&handle, path.c_str(), 0, 0) != 0)
                c = 'O';
            else if (keyNumber >= 0 && BtrSetDefaults(handle, keyNumber, -1) != 0)
                c = 'K';
            else if (BtrGet(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, handle, bytes, record.data(),
                            recordLength) != 0)
                c = 'G';
            (void)!::write(toParent_[1], &c, 1);
            (void)!::read(toChild_[0], &c, 1);
            ::_exit(0);
        }
        char c = 0;
        held_ = pid_ > 0 && ::read(toParent_[0], &c, 1) == 1;
        locked_ = held_ && c == 'L';
    }

    pid_t pid_ = -1;
    bool held_ = false;
    bool locked_ = false;
    int toChild_[2] = {-1, -1};
    int toParent_[2] = {-1, -1};
};

}  // namespace bwpstest

#endif
