// The note editor: a full-screen line editor over a text file whose lines
// live in a block pool, with insert and overstrike typing, blocks (a large
// copied block goes to a scratch file), find and replace, printing and
// saving; and the record-notes window of the record screens on the same
// editing core.
#include "bwps/note_editor.h"
#include <bwps/message_names.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bwps/catalogue.h"
#include "bwps/desk_tools.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/neighbours.h"
#include "bwps/report_services.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "fx.h"
#include "session/state_resets.h"
#include "text_encoding.h"

namespace bwps::notes {

// ---------------------------------------------------------------- the pool

bool EditorPool::Init(uint32_t bytes)
{
    // Any earlier arena is released first, so Init is also a reset and every offset handed out
    // before is void.
    Release();
    // The size is capped at NOTE_POOL_MAX and rounded down to whole 8-byte units; 1003 bytes gives
    // 1000.
    bytes = std::min<uint32_t>(bytes, NOTE_POOL_MAX) & ~7u;
    // Fewer than 64 bytes leaves the pool released and returns false.
    if (bytes < 64)
        return false;
    arena_.reset(new (std::nothrow) uint8_t[bytes]);
    if (arena_ == nullptr)
        return false;
    size_ = bytes;
    // The first unit is reserved: offset 0 holds the shared blank, so no block starts at 0 and an
    // offset of 0 can mean none throughout the editor.
    std::memset(arena_.get(), 0, 8);
    arena_[0] = ' ';  // the one-blank text that every empty line shares
    top_ = 8;
    return true;
}

void EditorPool::Release()
{
    arena_.reset();
    free_.clear();
    size_ = 0;
    top_ = 0;
}

// Keeps the free list ordered from smallest to largest, so Take's first fit is the smallest block
// that fits.
void EditorPool::Sort()
{
    std::stable_sort(free_.begin(), free_.end(),
                     [](const FreeBlock& a, const FreeBlock& b) { return a.units < b.units; });
}

uint32_t EditorPool::Take(uint32_t size)
{
    if (arena_ == nullptr || size == 0 || size > NOTE_POOL_MAX)
        return 0;
    // Sizes count in 8-byte units: a request of 13 bytes takes 2 units, 16 bytes.
    const uint32_t units = (size + 7) / 8;
    const uint32_t bytes = units * 8;
    // A free block of exactly the needed size leaves the list; a larger one is split, its front
    // handed out and its rest kept, and the list re-sorted since the rest is smaller.
    for (size_t i = 0; i < free_.size(); ++i) {
        if (free_[i].units < units)
            continue;
        const uint32_t at = free_[i].at;
        if (free_[i].units == units) {
            free_.erase(free_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            free_[i].at += bytes;
            free_[i].units -= units;
            Sort();
        }
        // Every block handed out is zeroed, so a new LineNode starts with no neighbours and a text
        // block ends in a zero byte after its text.
        std::memset(At(at), 0, bytes);
        return at;
    }
    // With no fitting free block, the block is cut from the untouched space at top_.
    uint32_t at = top_;
    // A block never straddles a NOTE_POOL_SEGMENT boundary: when it would, it starts at the next
    // boundary instead, and the skipped bytes are counted neither in the space above top_ nor in
    // the free list.
    if (at / NOTE_POOL_SEGMENT != (at + bytes - 1) / NOTE_POOL_SEGMENT)
        at = (at / NOTE_POOL_SEGMENT + 1) * NOTE_POOL_SEGMENT;
    // Returns 0 when the rest of the arena is too small.
    if (at + bytes > size_)
        return 0;
    top_ = at + bytes;
    std::memset(At(at), 0, bytes);
    return at;
}

// Give must be passed the size the block was taken with, since the units are worked out again the
// same way.
void EditorPool::Give(uint32_t at, uint32_t size)
{
    // Offsets below 8 are the reserved unit and are ignored.
    if (arena_ == nullptr || at < 8 || size == 0)
        return;
    const uint32_t units = (size + 7) / 8;
    const uint32_t bytes = units * 8;
    // A block at the very top lowers top_ instead of joining the free list; free blocks that then
    // end at the new top stay listed.
    if (at + bytes == top_) {
        top_ = at;
        return;
    }
    // A freed block is merged with a free block ending where it starts, and the result with one
    // starting where it ends: free [8,24) and [40,56) with 16 bytes freed at 24 become one block
    // [8,56).
    auto endOf = [](const FreeBlock& b) { return b.at + b.units * 8; };
    for (size_t i = 0; i < free_.size(); ++i) {
        if (endOf(free_[i]) != at)
            continue;
        free_[i].units += units;
        const uint32_t end = endOf(free_[i]);
        for (size_t j = 0; j < free_.size(); ++j)
            if (j != i && free_[j].at == end) {
                free_[i].units += free_[j].units;
                free_.erase(free_.begin() + static_cast<std::ptrdiff_t>(j));
                break;
            }
        Sort();
        return;
    }
    // Otherwise it is merged with a free block starting where it ends, and that with one ending
    // where it starts.
    for (size_t i = 0; i < free_.size(); ++i) {
        if (free_[i].at != at + bytes)
            continue;
        free_[i].at = at;
        free_[i].units += units;
        for (size_t j = 0; j < free_.size(); ++j)
            if (j != i && endOf(free_[j]) == at) {
                free_[j].units += free_[i].units;
                free_.erase(free_.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        Sort();
        return;
    }
    // The list holds at most NOTE_POOL_FREE_SLOTS blocks.
    if (free_.size() >= NOTE_POOL_FREE_SLOTS)
        return;  // not tracked: the block is not used again in this edit
    free_.push_back({at, units});
    Sort();
}

// Counts the untouched space and every free block, which may lie scattered, so a single Take of
// this many bytes can still fail.
uint32_t EditorPool::Available() const
{
    uint32_t bytes = size_ - top_;
    for (const FreeBlock& b : free_)
        bytes += b.units * 8;
    return bytes;
}

// The one pool of the format editor and of the EditorPool C functions; g_sharedInUse keeps two
// format editors from using it at once.
EditorPool& SharedPool()
{
    static EditorPool pool;
    return pool;
}

// A 12-hour clock text: hour 0 shows 12 AM, hour 12 shows 12 PM, and 13:05:09 gives "01:05:09 PM".
std::string TimeStampText(int hour, int minute, int second)
{
    const bool pm = hour >= 12;
    int shown = hour % 12;
    if (shown == 0)
        shown = 12;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d %s", shown, minute, second, pm ? "PM" : "AM");
    return text;
}

namespace {

// ---------------------------------------------------------------- keys

constexpr int kAltB = FX_KEY_ALT_B, kAltC = FX_KEY_ALT_C, kAltD = FX_KEY_ALT_D,
              kAltE = FX_KEY_ALT_E, kAltF = FX_KEY_ALT_F, kAltI = FX_KEY_ALT_I,
              kAltK = FX_KEY_ALT_K, kAltL = FX_KEY_ALT_L, kAltR = FX_KEY_ALT_R,
              kAltW = FX_KEY_ALT_W, kAltX = FX_KEY_ALT_X;
// The control codes that Ctrl+F, Ctrl+L and Ctrl+R produce.
constexpr int kCtrlF = 6, kCtrlL = 12, kCtrlR = 18;
// The editor window's last row may be no lower than this.
constexpr int kLastShownRow = 20;
constexpr int kF4 = FX_KEY_F4, kF5 = FX_KEY_F5, kF7 = FX_KEY_F7, kShiftF2 = FX_KEY_SHIFT_F2,
              kShiftF4 = FX_KEY_SHIFT_F4, kShiftF5 = FX_KEY_SHIFT_F5;

// ---------------------------------------------------------------- files

// The note file as it may be used: 0 and the path to read and write (a link
// that stays in its folder is followed), or the message that refuses it.
int CheckNoteFile(const std::string& path, std::string& target, bool& exists)
{
    exists = false;
    target = path;
    struct stat st {};
    // A missing file is accepted with exists false, so a new note file is made by saving; any
    // other lstat failure refuses it.
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? 0 : bwps::msg::kNoteFileUnreadable;
    if (S_ISLNK(st.st_mode)) {
        // The link's folder: "dir/name" gives "dir", "/name" gives "/", and a bare name gives ".".
        std::string folder = path;
        const size_t slash = folder.rfind('/');
        folder = slash == std::string::npos ? "." : folder.substr(0, slash == 0 ? 1 : slash);
        char realFolder[PATH_MAX];
        char realTarget[PATH_MAX];
        if (::realpath(folder.c_str(), realFolder) == nullptr ||
            ::realpath(path.c_str(), realTarget) == nullptr)
            return bwps::msg::kNoteFileLinksOut;
        std::string inside = realFolder;
        if (inside.empty() || inside.back() != '/')
            inside += '/';
        // The resolved target must lie under the folder's resolved path; the slash appended above
        // keeps /a/notes from matching /a/notes2/x.
        if (std::strncmp(realTarget, inside.c_str(), inside.size()) != 0)
            return bwps::msg::kNoteFileLinksOut;
        target = realTarget;
        // From here st describes the link's target, not the link.
        if (::stat(target.c_str(), &st) != 0)
            return bwps::msg::kNoteFileUnreadable;
    }
    if (S_ISDIR(st.st_mode))
        return bwps::msg::kNoteFileIsFolder;
    if (!S_ISREG(st.st_mode))
        return bwps::msg::kNoteFileUnreadable;
    // The file must open for reading; the descriptor is closed at once, as only the check is
    // wanted.
    const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bwps::msg::kNoteFileUnreadable;
    ::close(fd);
    exists = true;
    return 0;
}

// Reads the whole file (at most `limit` bytes; more is an error).
bool ReadWhole(const std::string& path, std::string& out, size_t limit)
{
    // out is cleared first; on failure it keeps what was read, which RunEditor uses to tell a file
    // of more than limit bytes from a read error.
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A read cut short by a signal is retried.
            if (errno == EINTR)
                continue;
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
        if (out.size() > limit) {
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

// Writes the bytes to a new file beside the target, flushes it and renames
// it over the target. 0, or the system's error (the target is unchanged).
int SaveWhole(const std::string& target, const std::vector<std::string>& pieces, FxStatus* status)
{
    // mkstemp replaces the six X's with a unique suffix and creates the file, so the temporary
    // lies in the target's folder and the rename below stays on one file system.
    std::string temporary = target + ".XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return errno != 0 ? errno : EIO;
    temporary = name.data();
    struct stat st {};
    // The new file takes the old file's permission bits, or for a new file 0666 less the umask,
    // which is read by setting it and then restoring it.
    mode_t mode = 0644;
    if (::stat(target.c_str(), &st) == 0)
        mode = st.st_mode & 07777;
    else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    int error = 0;
    std::string buffer;
    // Writes the buffer out, retrying interrupted writes; the first error is kept and stops all
    // further writing.
    auto flush = [&]() {
        size_t done = 0;
        while (done < buffer.size() && error == 0) {
            const ssize_t n = ::write(fd, buffer.data() + done, buffer.size() - done);
            if (n < 0) {
                if (errno != EINTR)
                    error = errno;
                continue;
            }
            done += static_cast<size_t>(n);
        }
        buffer.clear();
    };
    // Pieces are gathered into writes of about 4 KiB; a piece larger than that goes out in one
    // flush. The status is advanced once per piece.
    for (const std::string& piece : pieces) {
        if (buffer.size() + piece.size() > 4096)
            flush();
        buffer += piece;
        if (status != nullptr)
            FxStatusUpdate(status, 0);
    }
    flush();
    // fsync before the rename makes the new bytes durable before they take the target's name; any
    // failure up to the rename removes the temporary.
    if (error == 0 && ::fchmod(fd, mode) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return error;
    }
    // The folder is synced so the rename itself is recorded; failures here are ignored, as the
    // file is already in place.
    const size_t slash = target.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return 0;
}

std::string PathOfHandle(int handle)
{
    // The path the open descriptor refers to, read through /proc/self/fd; empty for a negative
    // handle or when the link cannot be read.
    if (handle < 0)
        return std::string();
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", handle);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return std::string();
    return std::string(target, static_cast<size_t>(n));
}

// ---------------------------------------------------------------- the core

#pragma pack(push, 1)
struct LineNode {
    // The line's byte count; 0 for an empty line, whose text offset is then 0.
    int32_t length;
    uint32_t text;  // offset in the pool; 0: the shared one-blank text
    uint32_t prev;  // offsets of the neighbours, 0 none
    uint32_t next;
};
#pragma pack(pop)
// Exactly two pool units per node; NewNode takes sizeof(LineNode).
static_assert(sizeof(LineNode) == 16, "a line node is 16 bytes");

// Format is the note editor on a format file, whose text always ends in an extra line holding
// NOTE_END_OF_TEXT; RecordNotes is the record-notes window, with no such line and at least one
// line.
enum class Kind {
    Format,
    RecordNotes
};

class Editor {
public:
    // The editor holds offsets into the pool, which must stay initialized for the editor's whole
    // life, its destructor included.
    Editor(EditorPool& pool, Kind kind, int maxLine) : pool_(pool), kind_(kind), maxLine_(maxLine)
    {
    }
    ~Editor()
    {
        // The copied block goes back to the pool, and the scratch file, if one was made, is
        // removed.
        DropCopy();
        if (!scratchPath_.empty())
            ::unlink(scratchPath_.c_str());
    }
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // ---- text
    int Count() const { return count_; }
    // In Format the last line is the end mark; no editing key changes it and the cursor stands
    // only in its first column.
    bool IsEnd(int line) const { return kind_ == Kind::Format && line == count_; }

    // Walks the list from the first line, one step per line; a line past the end gives 0.
    uint32_t NodeAt(int line) const
    {
        uint32_t n = first_;
        for (int i = 1; i < line && n != 0; ++i)
            n = Node(n)->next;
        return n;
    }
    std::string Text(uint32_t node) const
    {
        const LineNode* n = Node(node);
        // An empty line is never read from the pool, so the shared blank at offset 0 is not
        // returned as text.
        if (n->length <= 0)
            return std::string();
        return std::string(reinterpret_cast<const char*>(pool_.At(n->text)),
                           static_cast<size_t>(n->length));
    }
    std::string LineText(int line) const
    {
        const uint32_t n = NodeAt(line);
        return n != 0 ? Text(n) : std::string();
    }

    // Loads the bytes as lines; false on a pool shortage. cut: a line was cut.
    bool Load(const std::string& bytes, bool& cut)
    {
        cut = false;
        std::vector<std::string> lines;
        // The longest line kept: maxLine_ - 1 bytes in Format, NOTE_RECORD_LINE_MAX in record
        // notes.
        const int most = kind_ == Kind::Format ? maxLine_ - 1 : NOTE_RECORD_LINE_MAX;
        std::string body = bytes;
        if (kind_ == Kind::RecordNotes) {
            // notes written by older versions end in a NUL; neither it nor
            // an end-of-file mark is part of the text
            while (!body.empty() && (body.back() == '\0' || body.back() == NOTE_END_OF_TEXT))
                body.pop_back();
        }
        size_t at = 0;
        bool endLine = false;
        while (at < body.size()) {
            // Lines end at LF; a CR before it is dropped, so CRLF and LF files load alike.
            size_t end = body.find('\n', at);
            const bool last = end == std::string::npos;
            if (last)
                end = body.size();
            std::string line = body.substr(at, end - at);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            at = end + 1;
            // In Format a last piece that is just the end mark is dropped here and appended again
            // below, so a file with or without the mark loads the same.
            if (kind_ == Kind::Format && last &&
                line == std::string(1, static_cast<char>(NOTE_END_OF_TEXT))) {
                endLine = true;
                break;
            }
            // A NUL ends the line's text and the rest of that line is lost; cut reports this as it
            // does for over-long lines.
            const size_t nul = line.find('\0');
            if (nul != std::string::npos) {
                line.resize(nul);
                cut = true;
            }
            if (static_cast<int>(line.size()) > most) {
                line.resize(static_cast<size_t>(most));
                cut = true;
            }
            lines.push_back(line);
            if (last)
                break;
        }
        // In record notes a trailing LF gives an empty last line, which Pieces writes back as a
        // final CRLF: "A\nB\n" loads as "A", "B", "" and saves as "A\r\nB\r\n".
        if (kind_ == Kind::RecordNotes && !body.empty() && body.back() == '\n')
            lines.emplace_back();
        if (kind_ == Kind::RecordNotes && lines.empty())
            lines.emplace_back();
        (void)endLine;
        // In Format, "A\r\nB\r\n" loads as "A", "B" and the end line, three lines in all.
        if (kind_ == Kind::Format)
            lines.emplace_back(1, static_cast<char>(NOTE_END_OF_TEXT));
        uint32_t previous = 0;
        for (const std::string& line : lines) {
            const uint32_t n = NewNode(line);
            // A pool shortage stops the load with the lines so far linked; the caller then gives
            // up the editor.
            if (n == 0)
                return false;
            if (previous == 0)
                first_ = n;
            else
                LinkAfter(n, previous);
            previous = n;
            ++count_;
        }
        line_ = 1;
        col_ = 1;
        return true;
    }

    // The file's bytes as pieces (one a line) for saving.
    std::vector<std::string> Pieces() const
    {
        // Format ends every text line, the last included, in CRLF and then writes the end mark
        // alone; record notes put CRLF only between lines.
        std::vector<std::string> pieces;
        int line = 1;
        for (uint32_t n = first_; n != 0; n = Node(n)->next, ++line) {
            if (IsEnd(line))
                break;
            std::string text = Text(n);
            if (kind_ == Kind::Format)
                text += "\r\n";
            else if (Node(n)->next != 0)
                text += "\r\n";
            pieces.push_back(text);
        }
        if (kind_ == Kind::Format)
            pieces.emplace_back(1, static_cast<char>(NOTE_END_OF_TEXT));
        return pieces;
    }

    // ---- state read by the screen
    int line_ = 1, col_ = 1;
    int topLine_ = 1, firstCol_ = 1;
    // 'I' insert, 'O' overstrike, 'B' block; modeBefore_ is the typing mode restored when block
    // mode ends.
    char mode_ = 'I';
    char modeBefore_ = 'I';
    int anchor_ = 0;  // first line of a block while block mode lasts
    // Set and cleared by Alt+E; Draw then shows a kept-blank mark at line ends.
    bool marks_ = false;
    // Set by every change of the text and cleared by a save; Leave asks only when it is set.
    bool changed_ = false;
    bool keepWords_ = false;  // the next blank typed keeps two words together
    // The last find and replace texts, offered again by the find screens and used by Ctrl+F and
    // Ctrl+R.
    std::string find_, replace_;
    int message_ = 0;  // a message the last key asks the screen to show

    // The block is the lines from the anchor to the cursor, whichever comes first.
    int BlockFirst() const { return std::min(anchor_, line_); }
    int BlockLast() const { return std::max(anchor_, line_); }

    // ---- editing keys; false when the key is not an editing key
    bool Key(int key, int rows)
    {
        message_ = 0;
        // Enter and every byte from 32 to 255 are typing keys; in block mode they are taken and do
        // nothing.
        if (key == FX_KEY_ENTER || (key >= 32 && key <= 255)) {
            if (mode_ != 'B')
                Type(key);
            return true;
        }
        if (mode_ == 'B')
            return BlockKey(key, rows);
        switch (key) {
            case FX_KEY_BACKSPACE:
                Backspace();
                return true;
            case FX_KEY_DEL:
                Delete();
                return true;
            case FX_KEY_TAB:
                Tab();
                return true;
            case FX_KEY_INS:
                // Ins toggles between insert and overstrike.
                mode_ = mode_ == 'I' ? 'O' : 'I';
                return true;
            default:
                break;
        }
        if (Move(key, rows))
            return true;
        // The line and block commands below exist only in Format; in record notes these keys
        // return false.
        if (kind_ != Kind::Format)
            return false;
        switch (key) {
            case kAltD:
                keepWords_ = false;
                DeleteLine();
                return true;
            case kAltK:
                keepWords_ = false;
                CutToEnd();
                return true;
            case kCtrlL:
                keepWords_ = false;
                InsertEmpty(true);
                return true;
            case kAltL:
                keepWords_ = false;
                InsertEmpty(false);
                return true;
            case kAltE:
                marks_ = !marks_;
                return true;
            case kAltB:
                keepWords_ = false;
                // A block cannot start on the end line.
                if (IsEnd(line_)) {
                    message_ = bwps::msg::kBlockStartsOutsideText;
                    return true;
                }
                modeBefore_ = mode_;
                mode_ = 'B';
                anchor_ = line_;
                return true;
            case kAltI:
                keepWords_ = false;
                Paste();
                return true;
            default:
                return false;
        }
    }

    // Types a text at the cursor (a form variable, a date or time stamp).
    void TypeText(const std::string& text)
    {
        for (char c : text) {
            // A blank of the text is passed as 1, so Type stores a plain blank, never the kept
            // blank a typed space can become; typing stops at the first message, such as a full
            // line.
            Type(static_cast<unsigned char>(c) == ' ' ? 1 : static_cast<unsigned char>(c));
            if (message_ != 0)
                break;
        }
    }

    // ---- find and replace; false with the not-found message
    bool FindNext(int fromColumn)
    {
        keepWords_ = false;
        if (find_.empty())
            return false;
        // The search starts at fromColumn on the cursor line and at column 1 on every later line,
        // never wraps, stops before the end line and matches case exactly.
        int line = line_;
        int from = fromColumn - 1;
        for (uint32_t n = NodeAt(line_); n != 0; n = Node(n)->next, ++line, from = 0) {
            if (IsEnd(line))
                break;
            const std::string text = Text(n);
            // A start column past the line's end skips that line.
            if (from > static_cast<int>(text.size()))
                continue;
            const size_t hit = text.find(find_, static_cast<size_t>(std::max(0, from)));
            if (hit != std::string::npos) {
                line_ = line;
                col_ = static_cast<int>(hit) + 1;
                // The hit's line becomes the top line shown.
                topLine_ = line_;
                return true;
            }
        }
        message_ = bwps::msg::kTextNotFound;
        return false;
    }

    // Replaces the hit at the cursor; false (message set) when the line
    // would reach the maximum length.
    bool ReplaceHere()
    {
        const uint32_t n = NodeAt(line_);
        std::string text = Text(n);
        // Expects the find text at the cursor, as FindNext leaves it.
        std::string changed = text.substr(0, static_cast<size_t>(col_ - 1)) + replace_ +
                              text.substr(static_cast<size_t>(col_ - 1) + find_.size());
        // A line holds at most maxLine_ - 1 bytes, so a result of maxLine_ bytes or more is
        // refused and the line kept.
        if (static_cast<int>(changed.size()) >= maxLine_) {
            message_ = bwps::msg::kReplaceLineTooLong;
            return false;
        }
        Store(n, changed);
        changed_ = true;
        // The cursor moves past the replacement, so the next search does not find text inside it.
        col_ += static_cast<int>(replace_.size());
        return true;
    }

    // ---- block copy
    // The copied lines, from the pool or the scratch file.
    bool Copy()
    {
        // A new copy always replaces the old one.
        DropCopy();
        const int first = BlockFirst(), last = BlockLast();
        int32_t size = 0;
        std::vector<std::string> lines;
        uint32_t n = NodeAt(first);
        for (int line = first; line <= last && n != 0; ++line, n = Node(n)->next) {
            if (IsEnd(line))
                break;
            lines.push_back(Text(n));
            // The size counts each line's bytes plus NOTE_BLOCK_LINE_COST; Paste later needs more
            // than this free in the pool.
            size += static_cast<int32_t>(lines.back().size()) + NOTE_BLOCK_LINE_COST;
        }
        copySize_ = size;
        // A block of up to NOTE_BLOCK_IN_MEMORY that the pool has room for is kept as its own
        // chain of nodes, not linked into the text; any other block goes to the scratch file.
        if (size <= NOTE_BLOCK_IN_MEMORY && static_cast<uint32_t>(size) < pool_.Room()) {
            uint32_t previous = 0;
            for (const std::string& line : lines) {
                const uint32_t c = NewNode(line);
                // On a shortage the partial chain is given back and nothing stays copied.
                if (c == 0) {
                    DropCopy();
                    message_ = bwps::msg::kNoteTextOutOfMemory;
                    return false;
                }
                if (previous == 0)
                    copyFirst_ = c;
                else
                    LinkAfter(c, previous);
                previous = c;
            }
            copyLines_ = static_cast<int>(lines.size());
            copied_ = true;
            onDisk_ = false;
            return true;
        }
        if (!WriteScratch(lines)) {
            message_ = bwps::msg::kBlockScratchUnwritable;
            return false;
        }
        copied_ = true;
        onDisk_ = true;
        copyLines_ = static_cast<int>(lines.size());
        return true;
    }

    void DeleteBlock()
    {
        const int first = BlockFirst();
        int last = BlockLast();
        // The end line is never deleted, even when the block reaches it.
        if (IsEnd(last))
            --last;
        for (int i = first; i <= last; ++i)
            RemoveLine(NodeAt(first));
        // The cursor lands on the line after the block, which now has the block's first number, or
        // on the last line when the block ran to the end.
        line_ = std::min(first, count_);
        mode_ = modeBefore_;
        changed_ = true;
    }

    std::string ScratchPath() const { return scratchPath_; }
    bool CopiedOnDisk() const { return copied_ && onDisk_; }

private:
    LineNode* Node(uint32_t at) { return reinterpret_cast<LineNode*>(pool_.At(at)); }
    const LineNode* Node(uint32_t at) const
    {
        return reinterpret_cast<const LineNode*>(pool_.At(at));
    }

    // A text block for the line's text, 0 for the shared blank; false when
    // the pool has no room.
    bool TextBlock(const std::string& text, uint32_t& at)
    {
        at = 0;
        if (text.empty())
            return true;
        // One byte more than the text is taken, so the zeroed block ends in a NUL; GiveText gives
        // back the same length plus one.
        at = pool_.Take(static_cast<uint32_t>(text.size()) + 1);
        if (at == 0)
            return false;
        std::memcpy(pool_.At(at), text.data(), text.size());
        return true;
    }
    void GiveText(LineNode* n)
    {
        // Text at offset 0 is the shared blank and is never given back.
        if (n->text != 0)
            pool_.Give(n->text, static_cast<uint32_t>(n->length) + 1);
        n->text = 0;
        n->length = 0;
    }
    uint32_t NewNode(const std::string& text)
    {
        // The node is taken before its text; when the text finds no room the node is given back,
        // so a failure takes nothing from the pool.
        const uint32_t at = pool_.Take(sizeof(LineNode));
        if (at == 0)
            return 0;
        uint32_t t = 0;
        if (!TextBlock(text, t)) {
            pool_.Give(at, sizeof(LineNode));
            return 0;
        }
        LineNode* n = Node(at);
        n->length = static_cast<int32_t>(text.size());
        n->text = t;
        return at;
    }
    // Puts a new text in the line; on a pool shortage the line is left
    // empty (message 202).
    void Store(uint32_t node, const std::string& text)
    {
        // The old text is given back first, so its space can serve the new text.
        GiveText(Node(node));
        uint32_t t = 0;
        if (!TextBlock(text, t)) {
            message_ = bwps::msg::kNoteTextOutOfMemory;
            return;
        }
        Node(node)->text = t;
        Node(node)->length = static_cast<int32_t>(text.size());
    }
    void LinkAfter(uint32_t node, uint32_t after)
    {
        LineNode* n = Node(node);
        LineNode* a = Node(after);
        // The node takes its place after `after`, with the links of both directions kept
        // consistent.
        n->prev = after;
        n->next = a->next;
        if (a->next != 0)
            Node(a->next)->prev = node;
        a->next = node;
    }
    void LinkBefore(uint32_t node, uint32_t before)
    {
        LineNode* n = Node(node);
        LineNode* b = Node(before);
        n->next = before;
        n->prev = b->prev;
        // Inserting before the first line makes the new node the first.
        if (b->prev != 0)
            Node(b->prev)->next = node;
        else
            first_ = node;
        b->prev = node;
    }
    void RemoveLine(uint32_t node)
    {
        // Unlinks the node, gives back its text and itself, and lowers the count; 0 does nothing.
        if (node == 0)
            return;
        LineNode* n = Node(node);
        if (n->prev != 0)
            Node(n->prev)->next = n->next;
        else
            first_ = n->next;
        if (n->next != 0)
            Node(n->next)->prev = n->prev;
        GiveText(n);
        pool_.Give(node, sizeof(LineNode));
        --count_;
    }
    // A new line before the cursor line; false on a shortage.
    bool InsertBefore(int line, const std::string& text)
    {
        const uint32_t n = NewNode(text);
        if (n == 0) {
            message_ = bwps::msg::kNoteTextOutOfMemory;
            return false;
        }
        // The new line takes the number `line` and the old line moves down one.
        LinkBefore(n, NodeAt(line));
        ++count_;
        return true;
    }

    void Type(int key)
    {
        // In Format, typing on the end line first inserts an empty line before it; line_ then
        // names the new line.
        if (IsEnd(line_) && !InsertBefore(line_, std::string()))
            return;
        const uint32_t node = NodeAt(line_);
        std::string text = Text(node);
        const int length = static_cast<int>(text.size());
        if (key == FX_KEY_ENTER) {
            // Enter splits at the cursor, or at the line's end when the cursor is past it:
            // "abcdef" with the cursor at column 3 keeps "ab" and puts "cdef" on a new line below,
            // the cursor at its column 1.
            const size_t split = static_cast<size_t>(std::min(col_ - 1, length));
            const std::string rest = text.substr(split);
            // The new line is made before the old one is cut, so a shortage leaves the line whole.
            const uint32_t n = NewNode(rest);
            if (n == 0) {
                message_ = bwps::msg::kNoteTextOutOfMemory;
                return;
            }
            Store(node, text.substr(0, split));
            LinkAfter(n, node);
            ++count_;
            ++line_;
            col_ = 1;
            keepWords_ = true;
            changed_ = true;
            return;
        }
        // 1 stands for a blank of a typed text: stored plain
        unsigned char c = key == 1 ? ' ' : static_cast<unsigned char>(key);
        // In Format a typed blank becomes the kept blank in overstrike mode or while keepWords_ is
        // set; any other typed byte sets keepWords_, and moves and line commands clear it.
        if (kind_ == Kind::Format && key == ' ') {
            if (mode_ == 'O' || keepWords_)
                c = NOTE_KEPT_BLANK;
        } else if (key != ' ' && key != 1) {
            keepWords_ = true;
        }
        const int most = MaxLength();
        // Nothing is typed past the longest line; in insert mode a full line also refuses typing
        // inside it, e.g. at column 10 of a full line.
        if (col_ > most) {
            message_ = bwps::msg::kLineFull;
            return;
        }
        if (mode_ == 'I' && length >= most && col_ <= length) {
            message_ = bwps::msg::kLineFull;
            return;
        }
        // Typing past the line's end first pads with blanks up to the cursor column.
        if (col_ - 1 > length)
            text.append(static_cast<size_t>(col_ - 1 - length), ' ');
        // Insert mode, or typing past the end, inserts the byte; overstrike replaces the one under
        // the cursor.
        if (mode_ == 'I' || col_ - 1 >= static_cast<int>(text.size()))
            text.insert(text.begin() + (col_ - 1), static_cast<char>(c));
        else
            text[static_cast<size_t>(col_ - 1)] = static_cast<char>(c);
        Store(node, text);
        ++col_;
        changed_ = true;
    }
    int MaxLength() const { return kind_ == Kind::Format ? maxLine_ - 1 : NOTE_RECORD_LINE_MAX; }

    void Backspace()
    {
        // Backspace never joins lines: at column 1, and on the end line, it does nothing.
        if (col_ <= 1 || IsEnd(line_))
            return;
        --col_;
        const uint32_t node = NodeAt(line_);
        std::string text = Text(node);
        // With the cursor past the text it only moves left.
        if (col_ - 1 >= static_cast<int>(text.size()))
            return;
        // Insert mode removes the byte before the cursor; overstrike blanks it.
        if (mode_ == 'I')
            text.erase(static_cast<size_t>(col_ - 1), 1);
        else
            text[static_cast<size_t>(col_ - 1)] = ' ';
        Store(node, text);
        changed_ = true;
    }

    void Delete()
    {
        if (IsEnd(line_))
            return;
        const uint32_t node = NodeAt(line_);
        std::string text = Text(node);
        // Inside the text Del removes the byte under the cursor.
        if (col_ - 1 < static_cast<int>(text.size())) {
            text.erase(static_cast<size_t>(col_ - 1), 1);
            Store(node, text);
            changed_ = true;
            return;
        }
        const uint32_t next = Node(node)->next;
        // At or past the end it joins the next line, unless that is the end line or there is none;
        // the line is first padded to the cursor, so "ab" with the cursor at column 5 becomes "ab
        // " and then takes the next line's text.
        if (next == 0 || IsEnd(line_ + 1))
            return;
        text.append(static_cast<size_t>(col_ - 1 - static_cast<int>(text.size())), ' ');
        text += Text(next);
        // A joined line longer than the maximum loses its end, with the line-full message.
        if (static_cast<int>(text.size()) > MaxLength()) {
            text.resize(static_cast<size_t>(MaxLength()));
            message_ = bwps::msg::kLineFull;
        }
        Store(node, text);
        RemoveLine(next);
        changed_ = true;
    }

    void Tab()
    {
        // The next tab stop, a multiple of NOTE_TAB_STEP, capped at the longest line; with a step
        // of 8, column 5 goes to 8 and column 8 to 16.
        const int target = std::min((col_ / NOTE_TAB_STEP + 1) * NOTE_TAB_STEP, MaxLength());
        if (target <= col_)
            return;
        // Inside the text in insert mode the tab inserts as many blanks as fit; elsewhere it only
        // moves the cursor.
        if (mode_ == 'I' && !IsEnd(line_)) {
            const uint32_t node = NodeAt(line_);
            std::string text = Text(node);
            if (col_ - 1 < static_cast<int>(text.size())) {
                const int room = MaxLength() - static_cast<int>(text.size());
                const int blanks = std::min(target - col_, room);
                if (blanks <= 0) {
                    message_ = bwps::msg::kLineFull;
                    return;
                }
                text.insert(static_cast<size_t>(col_ - 1), static_cast<size_t>(blanks), ' ');
                Store(node, text);
                changed_ = true;
            }
        }
        col_ = target;
    }

    bool Move(int key, int rows)
    {
        // In Format block mode the cursor cannot reach the end line, so a block never includes it.
        const int lastLine = mode_ == 'B' && kind_ == Kind::Format ? count_ - 1 : count_;
        switch (key) {
            case FX_KEY_UP:
                line_ = std::max(1, line_ - 1);
                break;
            case FX_KEY_DOWN:
                line_ = std::min(lastLine, line_ + 1);
                break;
            case FX_KEY_LEFT:
                col_ = std::max(1, col_ - 1);
                break;
            case FX_KEY_RIGHT:
                col_ = std::min(MaxLength(), col_ + 1);
                break;
            case FX_KEY_HOME:
                col_ = 1;
                break;
            case FX_KEY_END:
                col_ = std::min(MaxLength(), static_cast<int>(LineText(line_).size()) + 1);
                break;
            case FX_KEY_PGUP:
                line_ = std::max(1, line_ - rows);
                topLine_ = std::max(1, topLine_ - rows);
                break;
            case FX_KEY_PGDN:
                line_ = std::min(lastLine, line_ + rows);
                // Page Down moves the top line no further than where the last page is still full.
                topLine_ = std::min(std::max(1, count_ - rows + 1), topLine_ + rows);
                break;
            case FX_KEY_CTRL_HOME:
                line_ = 1;
                col_ = 1;
                break;
            case FX_KEY_CTRL_END:
                line_ = lastLine;
                col_ = 1;
                break;
            default:
                return false;
        }
        // On the end line the cursor goes back to column 1.
        if (IsEnd(line_))
            col_ = 1;
        line_ = std::max(1, line_);
        keepWords_ = false;
        return true;
    }

    bool BlockKey(int key, int rows)
    {
        // In block mode only the vertical moves work, so the block always covers whole lines.
        if (key == FX_KEY_UP || key == FX_KEY_DOWN || key == FX_KEY_PGUP || key == FX_KEY_PGDN ||
            key == FX_KEY_CTRL_HOME || key == FX_KEY_CTRL_END)
            return Move(key, rows);
        switch (key) {
            case kAltB:
                mode_ = modeBefore_;
                return true;
            case kAltC:
                Copy();
                mode_ = modeBefore_;
                return true;
            // Alt+X deletes only when the copy worked, so a failed copy deletes nothing.
            case kAltX:
                if (Copy())
                    DeleteBlock();
                mode_ = modeBefore_;
                return true;
            // Del deletes the block without copying it; DeleteBlock leaves block mode.
            case FX_KEY_DEL:
                DeleteBlock();
                return true;
            default:
                return true;  // the typing and editing keys do nothing in block mode
        }
    }

    void DeleteLine()
    {
        // The end line is never deleted, and record notes keep at least one line.
        if (IsEnd(line_) || (kind_ == Kind::RecordNotes && count_ == 1))
            return;
        RemoveLine(NodeAt(line_));
        // The cursor keeps its number, now naming the next line, or moves to the last line when
        // the deleted one was last.
        line_ = std::min(line_, count_);
        changed_ = true;
    }
    void CutToEnd()
    {
        if (IsEnd(line_))
            return;
        const uint32_t node = NodeAt(line_);
        const std::string text = Text(node);
        // With the cursor at or past the end nothing changes.
        if (col_ - 1 >= static_cast<int>(text.size()))
            return;
        Store(node, text.substr(0, static_cast<size_t>(col_ - 1)));
        changed_ = true;
    }
    void InsertEmpty(bool after)
    {
        // Ctrl+L adds the empty line below the cursor line; Alt+L, and Ctrl+L on the end line, add
        // it above, and the cursor moves down with its line.
        if (after && !IsEnd(line_)) {
            const uint32_t n = NewNode(std::string());
            if (n == 0) {
                message_ = bwps::msg::kNoteTextOutOfMemory;
                return;
            }
            LinkAfter(n, NodeAt(line_));
            ++count_;
        } else {
            if (!InsertBefore(line_, std::string()))
                return;
            ++line_;
        }
        changed_ = true;
    }

    void Paste()
    {
        if (!copied_) {
            message_ = bwps::msg::kNothingCopied;
            return;
        }
        // The pool must have more than the block's counted size free.
        if (static_cast<int64_t>(pool_.Available()) <= copySize_) {
            message_ = bwps::msg::kNoMemoryToPaste;
            return;
        }
        std::vector<std::string> lines;
        if (onDisk_) {
            if (!ReadScratch(lines)) {
                message_ = bwps::msg::kBlockScratchUnreadable;
                return;
            }
        } else {
            for (uint32_t c = copyFirst_; c != 0; c = Node(c)->next)
                lines.push_back(Text(c));
        }
        const int at = line_;
        // Each line is inserted before the cursor line and the cursor moves down with it, so the
        // lines keep their order; the cursor then returns to the first pasted line. A shortage
        // stops with the lines inserted so far.
        for (const std::string& line : lines) {
            const uint32_t n = NewNode(line);
            if (n == 0) {
                message_ = bwps::msg::kNoteTextOutOfMemory;
                break;
            }
            LinkBefore(n, NodeAt(line_));
            ++count_;
            ++line_;
        }
        line_ = at;
        changed_ = true;
    }

    void DropCopy()
    {
        // The copy's nodes go back to the pool one by one; the scratch file stays, for the next
        // copy to overwrite and the destructor to remove.
        for (uint32_t c = copyFirst_; c != 0;) {
            const uint32_t next = Node(c)->next;
            GiveText(Node(c));
            pool_.Give(c, sizeof(LineNode));
            c = next;
        }
        copyFirst_ = 0;
        copied_ = false;
        copyLines_ = 0;
    }

    bool WriteScratch(const std::vector<std::string>& lines)
    {
        if (scratchPath_.empty()) {
            // The scratch file lies in the program folder as SCRAPn.EDT with the lowest n from 0
            // that does not exist yet, and 999 when 0 to 998 all exist. The name is chosen once
            // per editor.
            std::string folder = GetProgramPath() != nullptr ? GetProgramPath() : "";
            if (!folder.empty() && folder.back() != '/')
                folder += '/';
            int number = 0;
            for (; number < 999; ++number)
                if (::access((folder + "SCRAP" + std::to_string(number) + ".EDT").c_str(), F_OK) !=
                    0)
                    break;
            scratchPath_ = folder + "SCRAP" + std::to_string(number) + ".EDT";
        }
        // O_NOFOLLOW refuses to open through a link at that name; an existing file is truncated.
        const int fd = ::open(scratchPath_.c_str(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return false;
        std::string bytes;
        // Appends a 16-bit length, low byte first.
        auto u16 = [&bytes](size_t v) {
            bytes += static_cast<char>(v & 0xFF);
            bytes += static_cast<char>((v >> 8) & 0xFF);
        };
        for (const std::string& line : lines) {
            // Each line is its length and then its bytes, so "ab" gives 2, 0, 'a', 'b'. An empty
            // line is written as the one byte CR, because length 0 ends the list; the end mark
            // follows it.
            if (line.empty()) {
                u16(1);
                bytes += '\r';
            } else {
                u16(line.size());
                bytes += line;
            }
        }
        u16(0);
        bytes += static_cast<char>(NOTE_END_OF_TEXT);
        const bool ok =
            ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        // The file is closed even when the write fell short; either failure returns false.
        return ::close(fd) == 0 && ok;
    }

    bool ReadScratch(std::vector<std::string>& lines)
    {
        std::string bytes;
        // At most 16 MiB is read.
        if (scratchPath_.empty() || !ReadWhole(scratchPath_, bytes, 1u << 24))
            return false;
        size_t at = 0;
        while (at + 2 <= bytes.size()) {
            const size_t length =
                static_cast<unsigned char>(bytes[at]) |
                (static_cast<size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8);
            at += 2;
            // A length of 0 ends the block; anything after it is not read.
            if (length == 0)
                return true;
            // A line running past the file's end, or a file ending without the 0 length, counts as
            // unreadable.
            if (at + length > bytes.size())
                return false;
            std::string line = bytes.substr(at, length);
            // A lone CR is the empty line that WriteScratch wrote.
            if (line == "\r")
                line.clear();
            lines.push_back(line);
            at += length;
        }
        return false;
    }

    EditorPool& pool_;
    Kind kind_;
    int maxLine_;
    // The offset of the first line, 0 only for an empty list; count_ counts every line, the end
    // line included.
    uint32_t first_ = 0;
    int count_ = 0;
    // the copied block
    bool copied_ = false;
    bool onDisk_ = false;
    // The copy's first node when it is kept in the pool; 0 when it is on disk.
    uint32_t copyFirst_ = 0;
    int copyLines_ = 0;
    // The size counted by Copy and checked by Paste.
    int32_t copySize_ = 0;
    std::string scratchPath_;
};

// ---------------------------------------------------------------- the screen

// A line as the window shows it: the kept blank as "~", a control byte or
// a byte the code page leaves without a character as "?", and every letter
// of the stored text (accented ones too) as itself.
std::string Shown(const std::string& text)
{
    std::string out = text;
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (u == NOTE_KEPT_BLANK)
            c = '~';
        else if (u < 32 || u == 127 || u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 ||
                 u == 0x9D)
            c = '?';
    }
    return out;
}

void AddKeyRow(FxForm& form, int key, const char* keyText, const char* caption)
{
    // Fills the first free row, one with key 0; when every row is taken the key is not added.
    for (FxKeyMenuItem& row : form.keys.menu) {
        if (row.key != 0)
            continue;
        row.key = key;
        row.keyCopy = key;
        std::snprintf(row.keyText, sizeof row.keyText, "%s", keyText);
        std::snprintf(row.caption, sizeof row.caption, "%s", caption);
        return;
    }
}

struct AskContext {
    FxContext fx;
    FxForm* form;
    bool replace;
};

int AskTextsExit(void* context)
{
    auto* c = static_cast<AskContext*>(context);
    // Only Enter is checked; on the find screen the replace text is taken as "x", so only the find
    // text must be non-empty. FX_STAY keeps the screen open after the message.
    if (c->fx.key != FX_KEY_ENTER)
        return FX_GO_ON;
    const std::string find = FxFieldGet(c->form, 1);
    const std::string replace = c->replace ? FxFieldGet(c->form, 2) : std::string("x");
    if (find.empty() || replace.empty()) {
        ShowMessage(bwps::msg::kTypeTextToFind, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    return FX_LEAVE;
}

// The find screen, or the find-and-replace screen; true when Enter took
// the texts.
bool AskTexts(bool replace, std::string& find, std::string& replaceWith)
{
    ScreenField table[3] = {};
    table[0].number = 1;
    table[0].row = 1;
    table[0].column = 16;
    std::snprintf(table[0].picture, sizeof table[0].picture, "%%-30s");
    // The check runs on the last field: the find field on the find screen, the replace field on
    // the replace screen.
    table[0].exitHandler = replace ? nullptr : AskTextsExit;
    if (replace) {
        table[1].number = 2;
        table[1].row = 2;
        table[1].column = 16;
        std::snprintf(table[1].picture, sizeof table[1].picture, "%%-30s");
        table[1].exitHandler = AskTextsExit;
    }
    AskContext context{};
    FxForm form{};
    context.form = &form;
    context.replace = replace;
    FxAppBegin(&context.fx);
    FxFormLoad(&form, table, 0);
    FxWindow window{};
    const char* name = replace ? "RSEditorReplace" : "RSEditorFind";
    if (FxWindowCreate(&window, 9, 14, replace ? 12 : 11, 65, 1, 2, ' ',
                       replace ? "Replace" : "Find") != 0) {
        FxAppEnd(&context.fx);
        return false;
    }
    FxWindowSetName(&window, name);
    FxWindowText(&window, 1, 2, -1, "Find:", 0);
    if (replace)
        FxWindowText(&window, 2, 2, -1, "Replace with:", 0);
    AddKeyRow(form, FX_KEY_ENTER, "Enter", replace ? "Replace" : "Find");
    AddKeyRow(form, FX_KEY_ESC, "Esc", "Cancel");
    FxWindowAttachForm(&window, &form, 0);
    // The fields start with the last texts used.
    FxFieldSet(&form, 1, find.c_str());
    if (replace)
        FxFieldSet(&form, 2, replaceWith.c_str());
    const int key = FxAppRun(&context.fx, 1);
    // Any key other than Esc that ends the screen takes the texts, copied back into find and
    // replaceWith.
    const bool taken = key != FX_KEY_ESC;
    if (taken) {
        find = FxFieldGet(&form, 1);
        if (replace)
            replaceWith = FxFieldGet(&form, 2);
    }
    FxWindowClose(&window, 1);
    FxAppEnd(&context.fx);
    return taken;
}

class Screen {
public:
    Screen(Editor& editor, Kind kind, std::string path, std::string target, int row, int column,
           int height, int width, bool printWide)
        : ed_(editor),
          kind_(kind),
          path_(std::move(path)),
          target_(std::move(target)),
          row_(row),
          column_(column),
          height_(height),
          width_(width),
          printWide_(printWide)
    {
    }

    // false when the window could not be made
    bool Open()
    {
        // the last screen row that an 80 x 24 terminal shows above the
        // prompt and the key bar
        height_ = std::min(height_, kLastShownRow - row_ + 1);
        // rows_ and cols_ are the inside of the window, without its frame; fewer than 1 row or 10
        // columns refuses to open.
        rows_ = height_ - 2;
        cols_ = width_ - 2;
        if (rows_ < 1 || cols_ < 10)
            return false;
        FxAppBegin(&context_);
        static ScreenField empty[1] = {};
        FxFormLoad(&form_, empty, 0);
        // the file's name is a name on disk (UTF-8); the window shows
        // stored characters
        std::string title =
            bwps::encoding::StoredShown(kind_ == Kind::Format ? path_ : "Notes " + BaseName());
        // A long title keeps its last 57 characters after "...", 60 in all.
        if (title.size() > 60)
            title = "..." + title.substr(title.size() - 57);
        if (FxWindowCreate(&window_, row_, column_, row_ + height_ - 1, column_ + width_ - 1, 1, 2,
                           ' ', title.c_str()) != 0) {
            FxAppEnd(&context_);
            return false;
        }
        open_ = true;
        FxWindowSetName(&window_, kind_ == Kind::Format ? "RSNoteEditor" : "RSRecordNotes");
        if (kind_ == Kind::Format) {
            AddKeyRow(form_, FX_KEY_F1, "F1", "Help");
            AddKeyRow(form_, kF7, "F7", "Print");
            AddKeyRow(form_, FX_KEY_F10, "F10", "Save");
            AddKeyRow(form_, kAltB, "Alt+B", "Block");
            AddKeyRow(form_, kAltF, "Alt+F", "Find");
            AddKeyRow(form_, kAltR, "Alt+R", "Replace");
            AddKeyRow(form_, FX_KEY_ESC, "Esc", "Leave");
        } else {
            AddKeyRow(form_, FX_KEY_F1, "F1", "Help");
            AddKeyRow(form_, kShiftF4,
                      "\x18"
                      "F4",
                      "Date");
            AddKeyRow(form_, kShiftF5,
                      "\x18"
                      "F5",
                      "Time");
            AddKeyRow(form_, kF7, "F7", "Print");
            AddKeyRow(form_, FX_KEY_F10, "F10", "Save & Close");
            AddKeyRow(form_, FX_KEY_ESC, "Esc", "Close");
        }
        FxWindowAttachForm(&window_, &form_, 0);
        // Every cached row starts as a single byte, which no drawn row of cols_ characters can
        // equal, so the first Draw writes every row; entry 0 is unused as rows count from 1.
        shown_.assign(static_cast<size_t>(rows_ + 1), std::string(1, '\x01'));
        return true;
    }

    void Close()
    {
        if (open_) {
            FxWindowClose(&window_, 1);
            FxAppEnd(&context_);
        }
        open_ = false;
    }

    // Runs the keys until the editor is left. True when the text was saved
    // at least once.
    bool Run()
    {
        // Each pass redraws, reads a key and hands it to FormatKey or NotesKey; a message the key
        // set is shown after the text is redrawn.
        for (;;) {
            Draw();
            const int key = FxScreenKey(kind_ == Kind::Format ? "RSNoteEditor" : "RSRecordNotes");
            if (key == 0)
                return saved_;  // the framework closed the screen
            // Outside block mode FxWindowMark is called with row -1 before the key is handled, as
            // Replace does once it has asked about a hit.
            if (ed_.mode_ != 'B')
                FxWindowMark(&window_, -1, 0, 0);
            if (kind_ == Kind::Format ? FormatKey(key) : NotesKey(key))
                return saved_;
            if (ed_.message_ != 0) {
                const int message = ed_.message_;
                ed_.message_ = 0;
                Draw();
                ShowMessage(message, MESSAGE_DEFAULT_CONTEXT);
            }
        }
    }

    // When set, a save reopens the caller's handle on the new file.
    void SetPathForHandle(int* handle) { handle_ = handle; }

private:
    std::string BaseName() const
    {
        const size_t slash = path_.rfind('/');
        return slash == std::string::npos ? path_ : path_.substr(slash + 1);
    }

    // True when the editor is to end.
    bool FormatKey(int key)
    {
        switch (key) {
            case FX_KEY_ESC:
                return Leave();
            case FX_KEY_F1:
                ShowScreenHelp("RSNoteEditor", &form_);
                return false;
            case FX_KEY_SHIFT_F1:
                FxShowHelp(11, 0, 0);
                return false;
            case kShiftF2:
                ShowCalculator();
                return false;
            case FX_KEY_SHIFT_F10:
                Version();
                return false;
            case kF4:
                // F4 does something only when RSEDITDATE is present.
                if (RSEDITDATE != nullptr)
                    RSEDITDATE();
                return false;
            case kF5: {
                if (ed_.mode_ == 'B') {
                    ShowMessage(bwps::msg::kNoVariableInBlock, MESSAGE_DEFAULT_CONTEXT);
                    return false;
                }
                char text[FORM_VARIABLE_TEXT_SIZE] = {};
                // A chosen form variable is typed at the cursor; in block mode F5 is refused.
                if (FlyFormVariables(4, 4, 13, 70, text) != 0)
                    ed_.TypeText(text);
                return false;
            }
            case kF7:
                Print();
                return false;
            // F10 leaves block mode, saves, and ends the editor only when the save worked; Alt+W
            // saves and stays.
            case FX_KEY_F10:
                if (ed_.mode_ == 'B')
                    ed_.mode_ = ed_.modeBefore_;
                return Save();
            case kAltW:
                Save();
                return false;
            case kAltF:
            case kCtrlF:
                if (ed_.mode_ == 'B')
                    return false;
                // Alt+F always asks; Ctrl+F asks only when there is no find text yet.
                if ((key == kAltF || ed_.find_.empty()) &&
                    !AskTexts(false, ed_.find_, ed_.replace_))
                    return false;
                // Ctrl+F searches from the column after the cursor, so a repeat moves past the hit
                // the cursor stands on; Alt+F searches from the cursor itself.
                ed_.FindNext(key == kCtrlF && !ed_.find_.empty() ? ed_.col_ + 1 : ed_.col_);
                ScrollToCursor();
                return false;
            case kAltR:
            case kCtrlR:
                if (ed_.mode_ == 'B')
                    return false;
                // Alt+R always asks; Ctrl+R asks when either text is missing.
                if ((key == kAltR || ed_.find_.empty() || ed_.replace_.empty()) &&
                    !AskTexts(true, ed_.find_, ed_.replace_))
                    return false;
                Replace();
                return false;
            default:
                break;
        }
        ed_.Key(key, rows_);
        ScrollToCursor();
        return false;
    }

    bool NotesKey(int key)
    {
        switch (key) {
            case FX_KEY_ESC:
                return Leave();
            case FX_KEY_F1:
                ShowScreenHelp("RSRecordNotes", &form_);
                return false;
            case FX_KEY_F10:
                return Save();
            case kAltW:
                Save();
                return false;
            case kF7:
                Print();
                return false;
            case kShiftF4: {
                char text[16] = {};
                // Shift+F4 types today's date and Shift+F5 the time of day, each at the cursor.
                FxTimeToText(text, FxToday());
                ed_.TypeText(text);
                ScrollToCursor();
                return false;
            }
            case kShiftF5: {
                const std::time_t now = std::time(nullptr);
                std::tm local{};
                localtime_r(&now, &local);
                ed_.TypeText(TimeStampText(local.tm_hour, local.tm_min, local.tm_sec));
                ScrollToCursor();
                return false;
            }
            default:
                break;
        }
        ed_.Key(key, rows_);
        ScrollToCursor();
        return false;
    }

    bool Leave()
    {
        // In block mode Esc only ends block mode.
        if (ed_.mode_ == 'B') {
            ed_.mode_ = ed_.modeBefore_;
            return false;
        }
        if (!ed_.changed_)
            return true;
        // Yes (save) is the default: Enter pressed by habit keeps what was typed
        int choice = 2;
        // The answers are 1 No, 2 Yes, 3 Cancel: No leaves without saving, Cancel stays, and Yes
        // leaves only when the save worked.
        AskMessage(bwps::msg::kSaveChangedText, MESSAGE_DEFAULT_CONTEXT, &choice, " No,Yes,Cancel",
                   nullptr, 0, 0, 0, 0, 0);
        if (choice == 3)
            return false;
        if (choice == 2)
            return Save();
        return true;
    }

    // True when saved.
    bool Save()
    {
        FxStatus* status = FxStatusOpen("RSMsgEditorSaving", 0);
        // The save writes to the checked target, the resolved file when path_ is a link.
        const int error = SaveWhole(target_, ed_.Pieces(), status);
        if (status != nullptr)
            FxStatusClose(status);
        if (error != 0) {
            ShowMessage(bwps::msg::kNoteFileNotSaved, MESSAGE_DEFAULT_CONTEXT);
            return false;
        }
        ed_.changed_ = false;
        saved_ = true;
        // The rename put a new file in place, so the caller's open handle would still refer to the
        // replaced one; it is closed and opened again on the target, and holds -1 if that open
        // fails.
        if (handle_ != nullptr && *handle_ >= 0) {
            ::close(*handle_);
            *handle_ = ::open(target_.c_str(), O_RDWR | O_CLOEXEC);
        }
        return true;
    }

    void Replace()
    {
        bool all = false;
        int from = ed_.col_;
        while (ed_.FindNext(from)) {
            ScrollToCursor();
            Draw();
            FxWindowMark(&window_, 1 + ed_.line_ - ed_.topLine_, 1 + ed_.col_ - ed_.firstCol_,
                         static_cast<int>(ed_.find_.size()));
            // The answers are 1 Replace, 2 Skip, 3 All, 4 Cancel; after All every further hit is
            // replaced without asking.
            int choice = 3;
            if (!all) {
                choice = 1;
                AskMessage(bwps::msg::kReplaceThisText, MESSAGE_DEFAULT_CONTEXT, &choice,
                           " Replace,Skip,All,Cancel", nullptr, 0, 0, 0, 0, 0);
            }
            FxWindowMark(&window_, -1, 0, 0);
            if (choice == 4)
                return;
            if (choice == 3)
                all = true;
            if (choice == 2) {
                // Skip searches again from the column after the hit.
                from = ed_.col_ + 1;
                continue;
            }
            if (!ed_.ReplaceHere()) {
                Draw();
                ShowMessage(ed_.message_, MESSAGE_DEFAULT_CONTEXT);
                ed_.message_ = 0;
                return;
            }
            // ReplaceHere left the cursor after the replacement, so the search goes on from there.
            from = ed_.col_;
        }
        // A search that ran out after All leaves no message; otherwise Run shows text-not-found
        // once the hits run out.
        if (ed_.message_ == bwps::msg::kTextNotFound && all)
            ed_.message_ = 0;  // every hit was replaced
        ScrollToCursor();
    }

    void Print()
    {
        // last is the number of the last line that is not blank, so blank lines at the end are not
        // printed; kept blanks print as plain blanks.
        int last = 0;
        std::vector<std::string> lines;
        for (int line = 1; line <= ed_.Count(); ++line) {
            if (ed_.IsEnd(line))
                break;
            std::string text = ed_.LineText(line);
            for (char& c : text)
                if (static_cast<unsigned char>(c) == NOTE_KEPT_BLANK)
                    c = ' ';
            lines.push_back(text);
            if (!FxIsEmpty(text.c_str()))
                last = static_cast<int>(lines.size());
        }
        if (last == 0) {
            ShowMessage(bwps::msg::kNothingToPrint, MESSAGE_DEFAULT_CONTEXT);
            return;
        }
        TagRepInfo report{};
        report.wide = printWide_ ? 1 : 0;
        report.dialogValue1 = 1;  // the fonts may be set (F8)
        char folder[FOLDER_BUFFER_SIZE] = {};
        std::snprintf(folder, sizeof folder, "%s", GetFilesPath() != nullptr ? GetFilesPath() : "");
        FxFolderEnd(folder);
        std::snprintf(report.outputFile, sizeof report.outputFile, "%sNOTES.PRN", folder);
        if (!ReportOpen(&report, "Note Editor"))
            return;
        // Record notes going to the printer may switch the print width or cancel; Cancel aborts
        // the report.
        if (kind_ == Kind::RecordNotes && report.destination == REPORT_TO_PRINTER) {
            int choice = 1;
            AskMessage(bwps::msg::kSwitchPrintWidth, MESSAGE_DEFAULT_CONTEXT, &choice,
                       " Keep,Switch,Cancel", nullptr, 0, 0, 0, 0, 0);
            if (choice == 2)
                ReportToggleWidth(&report);
            if (choice == 3) {
                report.aborted = 1;
                ReportClose(&report);
                return;
            }
        }
        // A width or page length of 0 from the report falls back to 80 columns and
        // REPORT_TEXT_PAGE_LINES.
        const int width = report.width > 0 ? static_cast<int>(report.width) : 80;
        const int perPage = report.linesPerPage > 0 ? report.linesPerPage : REPORT_TEXT_PAGE_LINES;
        uint8_t work[32] = {};
        int written = 0;
        bool stopped = false;
        for (int i = 0; i < last && !stopped; ++i) {
            const std::string& text = lines[static_cast<size_t>(i)];
            size_t at = 0;
            // A line prints in pieces of the width: with width 80 a 170-byte line prints as 80, 80
            // and 10 bytes on three lines, and an empty line still prints one empty line.
            do {
                const std::string part = text.substr(at, static_cast<size_t>(width));
                ReportWriteText(&report, part.c_str(), 0, 0);
                ReportNewLines(&report, 1);
                at += static_cast<size_t>(width);
                // A page ends after every perPage printed lines, and once more at the end when the
                // last page is not full.
                if (++written % perPage == 0)
                    ReportEndPage(&report);
            } while (at < text.size());
            // The break is checked after each line of the text, not after each printed piece.
            if (ReportCheckUserBreakEx(&report, work))
                stopped = true;
        }
        if (written % perPage != 0)
            ReportEndPage(&report);
        ReportClose(&report);
    }

    void ScrollToCursor()
    {
        // The top line follows the cursor so it stays among the rows_ lines shown.
        if (ed_.line_ < ed_.topLine_)
            ed_.topLine_ = ed_.line_;
        if (ed_.line_ >= ed_.topLine_ + rows_)
            ed_.topLine_ = ed_.line_ - rows_ + 1;
        // Sideways the view moves by half the width: with cols_ 76, the cursor at column 77 of a
        // view starting at 1 moves the view to start at 39.
        const int step = std::max(1, cols_ / 2);
        while (ed_.col_ < ed_.firstCol_)
            ed_.firstCol_ = std::max(1, ed_.firstCol_ - step);
        while (ed_.col_ >= ed_.firstCol_ + cols_)
            ed_.firstCol_ += step;
    }

    void Put(int row, const std::string& text)
    {
        std::string& was = shown_[static_cast<size_t>(row)];
        // A row is written only when its text differs from what it shows already.
        if (was == text)
            return;
        was = text;
        FxWindowText(&window_, row, 1, -1, text.c_str(), 0);
    }

    void Draw()
    {
        ScrollToCursor();
        int line = ed_.topLine_;
        for (int row = 1; row <= rows_; ++row, ++line) {
            std::string text;
            if (line <= ed_.Count() && !ed_.IsEnd(line)) {
                text = ed_.LineText(line);
                // With marks on, a line shows the mark at its end when it is empty or another text
                // line follows it.
                if (ed_.marks_) {
                    const bool hasNext = line < ed_.Count() && !ed_.IsEnd(line + 1);
                    if (text.empty() || hasNext)
                        text += static_cast<char>(NOTE_KEPT_BLANK);
                }
            }
            text = Shown(text);
            // The view starts at firstCol_ and is padded or cut to the window width.
            text = static_cast<int>(text.size()) >= ed_.firstCol_
                       ? text.substr(static_cast<size_t>(ed_.firstCol_ - 1))
                       : std::string();
            text.resize(static_cast<size_t>(cols_), ' ');
            Put(row, text);
            const bool marked =
                ed_.mode_ == 'B' && line >= ed_.BlockFirst() && line <= ed_.BlockLast();
            // A row's block highlight is set or cleared only when it changes; marked_ holds the
            // rows highlighted now.
            if (marked != (marked_.count(row) != 0)) {
                if (marked) {
                    FxWindowMark(&window_, row, 1, cols_);
                    marked_.insert(row);
                } else {
                    FxWindowMark(&window_, row, 0, 0);
                    marked_.erase(row);
                }
            }
        }
        // the status line
        char place[40];
        std::snprintf(place, sizeof place, " Line:%5d Col:%4d", ed_.line_, ed_.col_);
        const char* mode = ed_.mode_ == 'B'   ? "   Block    "
                           : ed_.mode_ == 'O' ? " Overstrike "
                                              : "   Insert   ";
        char memory[24] = {};
        // Only the format editor shows the shared pool's free space, in KiB.
        if (kind_ == Kind::Format)
            std::snprintf(memory, sizeof memory, "%4u    K ", SharedPool().Available() / 1024);
        std::string status;
        // Each part of the status is added only while it still fits in the width.
        for (const std::string& piece :
             {std::string(place), std::string(mode), std::string(memory)})
            if (static_cast<int>(status.size() + piece.size()) <= cols_)
                status += piece;
        std::string name = bwps::encoding::StoredShown(BaseName());
        // The whole path is shown when it fits with the status, else the base name, and no name
        // when even that does not fit.
        if (const std::string whole = bwps::encoding::StoredShown(path_);
            static_cast<int>(whole.size() + status.size()) + 1 <= cols_)
            name = whole;
        if (static_cast<int>(name.size() + status.size()) + 1 <= cols_)
            status = name + " " + status;
        status.resize(static_cast<size_t>(cols_), ' ');
        // The status line is rewritten only when it changed.
        if (status != statusShown_) {
            statusShown_ = status;
            FxWindowText(&window_, height_ - 1, 1, -1, status.c_str(), 0);
        }
        FxWindowCursor(&window_, 1 + ed_.line_ - ed_.topLine_, 1 + ed_.col_ - ed_.firstCol_);
    }

    Editor& ed_;
    Kind kind_;
    std::string path_, target_;
    int row_, column_, height_, width_;
    bool printWide_;
    int rows_ = 0, cols_ = 0;
    FxContext context_{};
    FxForm form_{};
    FxWindow window_{};
    bool open_ = false;
    bool saved_ = false;
    int* handle_ = nullptr;
    std::vector<std::string> shown_;
    std::set<int> marked_;
    std::string statusShown_;
};

// The pool of the record-notes window: its own, so that it opens while a
// note editor runs.
EditorPool& NotesPool()
{
    static EditorPool pool;
    return pool;
}

// Set while a format editor runs, so a second one is refused rather than sharing SharedPool; a
// session state reset clears it.
bool g_sharedInUse = false;

// Runs one editor; the answer of RunNoteEditor (0 ran, 1 not).
int RunEditor(Kind kind, int row, int column, int height, int width, int maxLine, int* handle,
              const char* path, bool printWide, bool* saved)
{
    std::string file = path != nullptr ? path : std::string();
    // Without a path the file is found through the handle.
    if (file.empty() && handle != nullptr)
        file = PathOfHandle(*handle);
    if (file.empty()) {
        ShowMessage(bwps::msg::kNoteFileUnreadable, MESSAGE_DEFAULT_CONTEXT);
        return 1;
    }
    std::string target;
    bool exists = false;
    const int refused = CheckNoteFile(file, target, exists);
    if (refused != 0) {
        ShowMessage(refused, MESSAGE_DEFAULT_CONTEXT);
        return 1;
    }
    std::string bytes;
    // The file may hold up to four times NOTE_POOL_MAX bytes; ReadWhole keeps what it read, so a
    // size over that limit picks the out-of-memory message and any other failure the unreadable
    // one. A missing file starts empty.
    if (exists && !ReadWhole(target, bytes, 4u * NOTE_POOL_MAX)) {
        ShowMessage(bytes.size() > 4u * NOTE_POOL_MAX ? bwps::msg::kNoteTextOutOfMemory
                                                      : bwps::msg::kNoteFileUnreadable,
                    MESSAGE_DEFAULT_CONTEXT);
        return 1;
    }
    EditorPool& pool = kind == Kind::Format ? SharedPool() : NotesPool();
    // The pool is initialized afresh for each editor, dropping anything left in it.
    if ((kind == Kind::Format && g_sharedInUse) || !pool.Init()) {
        ShowMessage(bwps::msg::kNoteTextOutOfMemory, MESSAGE_DEFAULT_CONTEXT);
        return 1;
    }
    if (kind == Kind::Format)
        g_sharedInUse = true;
    int answer = 0;
    {
        // The editor lives in this block so its destructor, which gives the copied block back to
        // the pool, runs before pool.Release; the line limit is clamped to 2 .. NOTE_LINE_BUFFER -
        // 1.
        Editor editor(pool, kind, std::clamp(maxLine, 2, NOTE_LINE_BUFFER - 1));
        bool cut = false;
        if (!editor.Load(bytes, cut)) {
            ShowMessage(bwps::msg::kNoteTextOutOfMemory, MESSAGE_DEFAULT_CONTEXT);
            answer = 1;
        } else {
            Screen screen(editor, kind, file, target, row, column, height, width, printWide);
            screen.SetPathForHandle(handle);
            if (!screen.Open()) {
                answer = 1;
            } else {
                // The lines-cut message comes once the window is open, over the loaded text.
                if (cut)
                    ShowMessage(bwps::msg::kLongLinesCut, MESSAGE_DEFAULT_CONTEXT);
                const bool wasSaved = screen.Run();
                if (saved != nullptr)
                    *saved = wasSaved;
                screen.Close();
            }
        }
    }
    // Every path that got this far releases the pool and clears the in-use flag.
    pool.Release();
    if (kind == Kind::Format)
        g_sharedInUse = false;
    return answer;
}

}  // namespace

}  // namespace bwps::notes

extern "C" {

BWPS_EXPORT int RunNoteEditor(int row, int column, int height, int width, int maxLine, int* handle,
                              const char* path, uint8_t /*flag*/, uint8_t printWide)
{
    // The flag is unused; returns 0 when the editor ran, 1 when it was refused.
    return bwps::notes::RunEditor(bwps::notes::Kind::Format, row, column, height, width, maxLine,
                                  handle, path, printWide != 0, nullptr);
}

BWPS_EXPORT int RunRecordNotesEditor(int row, int column, int height, int width,
                                     const void* /*further*/, int handle, const char* path)
{
    // The handle only finds the path and is not reopened after a save; the temporary string from
    // PathOfHandle lives until the call returns, so its c_str stays valid. The answer is always 1.
    bwps::notes::RunEditor(
        bwps::notes::Kind::RecordNotes, row, column, height, width, NOTE_LINE_BUFFER - 1, nullptr,
        path != nullptr ? path : bwps::notes::PathOfHandle(handle).c_str(), false, nullptr);
    return 1;
}

// The text editor of the record screens: the record-notes window on the
// file. The result is 1 when the notes were saved, else 0.
BWPS_EXPORT int RunTextEditor(int top, int left, int bottom, int right, int /*lineLength*/,
                              int32_t* result, const char* path)
{
    bool saved = false;
    // The window corners become a height and width: top 5 and bottom 20 give 16 rows.
    const int answer = bwps::notes::RunEditor(bwps::notes::Kind::RecordNotes, top, left,
                                              bottom - top + 1, right - left + 1,
                                              NOTE_LINE_BUFFER - 1, nullptr, path, false, &saved);
    // result is 1 only when the editor ran and saved at least once; the function itself returns 0.
    if (result != nullptr)
        *result = answer == 0 && saved ? 1 : 0;
    return 0;
}

BWPS_EXPORT int EditorPoolInit(void)
{
    // 0 on success, 1 when the pool cannot be made.
    return bwps::notes::SharedPool().Init() ? 0 : 1;
}

BWPS_EXPORT void EditorPoolFreeAll(void)
{
    bwps::notes::SharedPool().Release();
}

BWPS_EXPORT void* EditorPoolTake(int size)
{
    if (size <= 0)
        return nullptr;
    // Hands out a block of the shared pool as a pointer, which is void once the pool is released
    // or initialized again.
    const uint32_t at = bwps::notes::SharedPool().Take(static_cast<uint32_t>(size));
    return at != 0 ? bwps::notes::SharedPool().At(at) : nullptr;
}

BWPS_EXPORT void EditorPoolGive(void* block, int size)
{
    bwps::notes::EditorPool& pool = bwps::notes::SharedPool();
    if (block == nullptr || size <= 0 || !pool.Ready())
        return;
    const auto* at = static_cast<const uint8_t*>(block);
    const uint8_t* base = pool.At(0);
    // The pointer is turned back into an offset; one outside the pool's range is ignored, and size
    // must be what was taken.
    if (at < base || at >= base + NOTE_POOL_MAX)
        return;
    pool.Give(static_cast<uint32_t>(at - base), static_cast<uint32_t>(size));
}

BWPS_EXPORT int32_t EditorPoolAvailable(void)
{
    return static_cast<int32_t>(bwps::notes::SharedPool().Available());
}

}  // extern "C"

namespace {
// Registered at static initialization, so every session state reset clears the in-use flag.
[[maybe_unused]] const bool kStateReset =
    bwps::session::AddStateReset([] { bwps::notes::g_sharedInUse = false; });
}  // namespace
