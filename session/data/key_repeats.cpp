// Repeated keys of a long stream, in sorted runs merged from disk.
#include "session/data/key_repeats.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <queue>

#include <fcntl.h>
#include <unistd.h>

namespace bwps {

// Builds a mkostemp template from TMPDIR, falling back to /tmp when the variable is unset or
// empty; on failure `why` names only the folder (the path up to its last slash) with the errno
// text.
int OpenScratchFile(std::string& why)
{
    const char* folder = std::getenv("TMPDIR");
    std::string path = folder != nullptr && *folder != '\0' ? folder : "/tmp";
    path += "/bwpos-XXXXXX";
    // mkostemp replaces the six X characters in place, so it needs a writable, zero-terminated
    // copy of the path rather than path.c_str().
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        why = "no scratch file can be made in " + path.substr(0, path.rfind('/')) + " (" +
              std::strerror(errno) + ")";
        return -1;
    }
    ::unlink(name.data());
    // Once unlinked, the file is reached only through the descriptor; every later read and write
    // uses pread or pwrite at explicit offsets, so the name is never needed again.
    return fd;
}

namespace {

// Writes all `size` bytes at offset `at` without moving the file position: a partial pwrite
// advances the data pointer, remaining size and offset and loops, EINTR is retried, and a zero or
// negative result gives false.
bool WriteAll(int fd, const char* data, size_t size, int64_t at)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
        at += n;
    }
    return true;
}

// One run read back in slices of its own.
struct RunReader {
    int fd = -1;
    size_t entry = 0;
    int64_t at = 0;    // the next byte of the run to read
    int64_t left = 0;  // entries not yet read into the slice
    std::vector<char> slice;
    size_t next = 0;  // offset of the current entry in the slice
    bool failed = false;

    // Loads up to the next 4096 entries of the run: a run of 10000 entries of 12 bytes is read as
    // 49152, 49152 and then 21696 bytes. A short read sets `failed`; with nothing left it answers
    // false without failing, and First tells the two apart through `failed`.
    bool Fill()
    {
        const int64_t want = std::min<int64_t>(left, 4096);
        slice.resize(static_cast<size_t>(want) * entry);
        size_t got = 0;
        while (got < slice.size()) {
            const ssize_t n =
                ::pread(fd, slice.data() + got, slice.size() - got, at + static_cast<int64_t>(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                failed = true;
                return false;
            }
            got += static_cast<size_t>(n);
        }
        at += static_cast<int64_t>(got);
        left -= want;
        next = 0;
        return want > 0;
    }
    const char* Current() const { return slice.data() + next; }
    // Moves on; false at the end of the run (or on a failed read).
    bool Advance()
    {
        // Within the slice this only moves on; past its end it refills only while entries of the
        // run remain.
        next += entry;
        return next < slice.size() || (left > 0 && Fill());
    }
};

int32_t LineOf(const char* entry, size_t keyLength)
{
    int32_t line;
    std::memcpy(&line, entry + keyLength, sizeof line);
    return line;
}

// Walks entries in key order, lines rising within a key, and keeps the
// repeat of the lowest line.
class RepeatScan {
public:
    explicit RepeatScan(size_t keyLength) : keyLength_(keyLength), last_(keyLength) {}
    // Entries must come sorted by key and, within a key, by rising line. Only the second entry of
    // a key group is a candidate (repeated_ still false), as it has the lowest line after the
    // group's first: (A,3),(A,7),(A,9),(B,2),(B,5) give candidates {7,3} and {5,2}, and Best() is
    // {5,2}.
    void Next(const char* entry)
    {
        const int32_t line = LineOf(entry, keyLength_);
        if (any_ && std::memcmp(last_.data(), entry, keyLength_) == 0) {
            if (!repeated_ && (best_.line == 0 || line < best_.line))
                best_ = KeyRepeats::Repeat{line, first_};
            repeated_ = true;
            return;
        }
        std::memcpy(last_.data(), entry, keyLength_);
        first_ = line;
        repeated_ = false;
        any_ = true;
    }
    KeyRepeats::Repeat Best() const { return best_; }

private:
    size_t keyLength_;
    std::vector<char> last_;
    int32_t first_ = 0;
    bool repeated_ = false;
    bool any_ = false;
    KeyRepeats::Repeat best_;
};

}  // namespace

KeyRepeats::KeyRepeats(size_t keyLength, size_t budget)
    : keyLength_(keyLength), entry_(keyLength + sizeof(int32_t)), budget_(budget)
{
    // a run holds at least a few keys, whatever the budget
    budget_ = std::max(budget_, entry_ * 4);
}

KeyRepeats::~KeyRepeats()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool KeyRepeats::Fail(const std::string& what)
{
    error_ = what;
    return false;
}

bool KeyRepeats::Add(const void* key, int32_t line)
{
    // a run's sort order (4 bytes an entry) counts against the budget too
    const size_t most = budget_ / (entry_ + sizeof(uint32_t));
    // With the default 8 MiB budget and 8-byte keys an entry costs 12 + 4 bytes, so 8388608 / 16 =
    // 524288 entries fit before a spill. The spill comes before the entry is stored, and a failed
    // spill leaves the key out.
    if (chunk_.size() / entry_ >= most && !Spill())
        return false;
    const size_t at = chunk_.size();
    chunk_.resize(at + entry_);
    std::memcpy(chunk_.data() + at, key, keyLength_);
    std::memcpy(chunk_.data() + at + keyLength_, &line, sizeof line);
    return true;
}

// Sorts 4-byte indices rather than the entries, comparing key bytes only and breaking ties by
// index; since Add sees lines rising, index order is line order, which RepeatScan needs within a
// key.
void KeyRepeats::SortChunk(std::vector<uint32_t>& order) const
{
    const size_t count = chunk_.size() / entry_;
    order.resize(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = static_cast<uint32_t>(i);
    // Entries were added with rising lines: the index orders equal keys.
    const char* base = chunk_.data();
    const size_t entry = entry_, length = keyLength_;
    std::sort(order.begin(), order.end(), [base, entry, length](uint32_t a, uint32_t b) {
        const int c = std::memcmp(base + a * entry, base + b * entry, length);
        return c < 0 || (c == 0 && a < b);
    });
}

bool KeyRepeats::Spill()
{
    if (chunk_.empty())
        return true;
    // The scratch file is made on the first spill only; input that fits the budget never touches
    // disk.
    if (fd_ < 0) {
        std::string why;
        fd_ = OpenScratchFile(why);
        if (fd_ < 0)
            return Fail(why);
    }
    std::vector<uint32_t> order;
    SortChunk(order);
    // written in sorted order through a small slice
    std::vector<char> slice;
    slice.reserve(std::min<size_t>(chunk_.size(), 1024 * entry_));
    // The loop runs one step past the last entry so that the final partial slice is written; the
    // first step writes an empty slice, which WriteAll accepts at once.
    for (size_t k = 0; k <= order.size(); ++k) {
        if (k == order.size() || slice.size() + entry_ > slice.capacity()) {
            if (!WriteAll(fd_, slice.data(), slice.size(), written_))
                return Fail(std::string("the keys cannot be set aside on disk (") +
                            std::strerror(errno) + ")");
            written_ += static_cast<int64_t>(slice.size());
            slice.clear();
        }
        if (k < order.size()) {
            const char* from = chunk_.data() + size_t{order[k]} * entry_;
            slice.insert(slice.end(), from, from + entry_);
        }
    }
    // Runs lie back to back in the file in the order written; only their entry counts are kept,
    // and First derives each run's offset from them.
    runs_.push_back(static_cast<int64_t>(order.size()));
    chunk_.clear();
    return true;
}

bool KeyRepeats::First(Repeat& repeat)
{
    repeat = Repeat{};
    RepeatScan scan(keyLength_);
    if (runs_.empty()) {
        std::vector<uint32_t> order;
        SortChunk(order);
        for (uint32_t i : order)
            scan.Next(chunk_.data() + i * entry_);
        repeat = scan.Best();
        return true;
    }
    // The last partial chunk becomes a run too, so that every key is merged from disk.
    if (!Spill())
        return false;
    chunk_.shrink_to_fit();
    std::vector<RunReader> readers(runs_.size());
    int64_t at = 0;
    for (size_t r = 0; r < runs_.size(); ++r) {
        readers[r].fd = fd_;
        readers[r].entry = entry_;
        readers[r].at = at;
        readers[r].left = runs_[r];
        at += runs_[r] * static_cast<int64_t>(entry_);
    }
    // The smallest entry first: by key, then by line.
    const size_t length = keyLength_;
    // priority_queue keeps the greatest element on top, so ordering by "later" puts the smallest
    // entry there; equal keys from different runs come out by rising line, as RepeatScan expects.
    auto later = [&readers, length](size_t a, size_t b) {
        const char* x = readers[a].Current();
        const char* y = readers[b].Current();
        const int c = std::memcmp(x, y, length);
        return c > 0 || (c == 0 && LineOf(x, length) > LineOf(y, length));
    };
    std::priority_queue<size_t, std::vector<size_t>, decltype(later)> heap(later);
    for (size_t r = 0; r < readers.size(); ++r) {
        if (readers[r].Fill())
            heap.push(r);
        else if (readers[r].failed)
            return Fail("the keys set aside on disk cannot be read back");
    }
    while (!heap.empty()) {
        const size_t r = heap.top();
        heap.pop();
        scan.Next(readers[r].Current());
        if (readers[r].Advance())
            heap.push(r);
        else if (readers[r].failed)
            return Fail("the keys set aside on disk cannot be read back");
    }
    repeat = scan.Best();
    return true;
}

}  // namespace bwps
