// The first key that comes again in a long stream of keys, found in
// bounded memory: the keys are kept with their line numbers, sorted in runs
// of a fixed size, the runs written to an unlinked temporary file and
// merged at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bwps {

// A scratch file for the work of one process: created mode 0600 in TMPDIR
// (else /tmp) and unlinked at once, so that nothing is left behind however
// the process ends. Its descriptor, or -1 with `why` set.
int OpenScratchFile(std::string& why);

class KeyRepeats {
public:
    // Keys of `keyLength` bytes; at most `budget` bytes of them are held
    // in memory at once (a run), the rest wait on disk.
    static constexpr size_t kBudget = size_t{8} << 20;
    explicit KeyRepeats(size_t keyLength, size_t budget = kBudget);
    ~KeyRepeats();
    KeyRepeats(const KeyRepeats&) = delete;
    KeyRepeats& operator=(const KeyRepeats&) = delete;

    // Adds the key of a line; lines come in rising order. False when a run
    // cannot be written (Error() says why).
    bool Add(const void* key, int32_t line);

    struct Repeat {
        int32_t line = 0;   // the first line whose key an earlier line had (0: none)
        int32_t first = 0;  // the earliest line with that key
    };
    // After the last Add: the repeat of the lowest line. False when a run
    // cannot be read back.
    bool First(Repeat& repeat);

    const std::string& Error() const { return error_; }
    // How many runs went to disk (0 while every key fits the budget).
    int Runs() const { return static_cast<int>(runs_.size()); }

private:
    bool Spill();
    void SortChunk(std::vector<uint32_t>& order) const;
    bool Fail(const std::string& what);

    size_t keyLength_;
    size_t entry_;  // the key and its 32-bit line
    size_t budget_;
    std::vector<char> chunk_;
    std::vector<int64_t> runs_;  // entries per run, in the order written
    int fd_ = -1;
    int64_t written_ = 0;  // bytes in the temporary file
    std::string error_;
};

}  // namespace bwps
