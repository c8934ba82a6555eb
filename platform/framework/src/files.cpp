// Memory, lists, plain files, folders, the text reader, the spreadsheet
// writer and the device ports (written to files, one per port).
#include "aside_file.h"
#include "internal.hpp"
#include "text_encoding.h"
#include "xlsx_book.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

// The texts of FxListSetSearch, by list.
std::map<FxList*, std::string> gListSearch;

std::string gDeviceFolder;
FxFreeSpaceSource gFreeSpaceSource = nullptr;

int systemFreeSpace(const char* folder, uint64_t* bytes)
{
    uint64_t total = 0;
    return FxDiskSpace(folder, &total, bytes);
}

struct ReaderImpl {
    FILE* file = nullptr;
};

// The port file in the device folder (else the data folder); "" when
// neither is set: device output never goes to the working folder.
std::string deviceFile(const char* prefix, int number)
{
    // The device folder set by FxSetDeviceFolder takes priority over fx::dataFolder(); with no
    // device folder and a data folder of "/d", prefix "COM" and number 2 give "/d/COM2.out".
    std::string folder = gDeviceFolder.empty() ? fx::dataFolder() : gDeviceFolder;
    if (folder.empty()) {
        fx::record(std::string("device ") + prefix + std::to_string(number) +
                   " refused: no device folder is set");
        return std::string();
    }
    // Only one separator is added, so "/d" and "/d/" give the same port file path.
    if (folder.back() != '/')
        folder += '/';
    return folder + prefix + std::to_string(number) + ".out";
}

// Opens, appends and closes on every call, creating the file with mode 0644 before the umask. An
// empty path (deviceFile's refusal) returns -1 without touching the disk. A size of 0 still
// creates the file, which FxSerialOpen and FxParallelReady use as an open-or-ready probe.
int appendToFile(const std::string& path, const void* data, size_t size)
{
    if (path.empty())
        return -1;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    // write may take fewer bytes than asked, so the loop advances by what was written; EINTR
    // retries the same remaining bytes.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return -1;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    ::close(fd);
    return 0;
}

// Loops until all size bytes are out, retrying on EINTR. On any other error it returns -1 and,
// when written is non-null, stores how many bytes got out before the failure.
int writeAll(int fd, const void* data, size_t size, size_t* written)
{
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, p + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (written)
                *written = done;
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    if (written)
        *written = done;
    return 0;
}

}  // namespace

namespace fx {
// Restores the module's globals to their start state: no device folder, no free-space source, no
// list search texts. Open spreadsheet books in Books() are not touched.
void resetFiles()
{
    gDeviceFolder.clear();
    gFreeSpaceSource = nullptr;
    gListSearch.clear();
}
std::string deviceFolder()
{
    return gDeviceFolder;
}
}  // namespace fx

extern "C" {

// ---- memory and lists

void* FxAlloc(int count, int size)
{
    // A count or size of zero or less gives null instead of a zero-size block; calloc returns
    // zeroed memory, released with FxFree.
    if (count <= 0 || size <= 0)
        return nullptr;
    return std::calloc(static_cast<size_t>(count), static_cast<size_t>(size));
}

void FxFree(void* block)
{
    std::free(block);
}

// Only resets the header fields and frees nothing, so nodes still linked are lost; FxListClear
// frees them first and then calls this.
void FxListInit(FxList* list)
{
    if (!list)
        return;
    list->first = list->last = list->walk = nullptr;
    list->count = 0;
}

// Appends a copy of record at the tail and returns the list's own copy. Size 0 still allocates one
// zeroed byte, so node data is never null. A null record with size > 0 gives a zeroed block of
// that size. The walk cursor is not moved.
void* FxListAdd(FxList* list, const void* record, int size)
{
    if (!list || size < 0)
        return nullptr;
    FxListNode* node = static_cast<FxListNode*>(std::calloc(1, sizeof(FxListNode)));
    if (!node)
        return nullptr;
    node->data = std::calloc(1, size > 0 ? static_cast<size_t>(size) : 1);
    if (!node->data) {
        std::free(node);
        return nullptr;
    }
    if (record && size > 0)
        std::memcpy(node->data, record, static_cast<size_t>(size));
    node->size = size;
    if (list->last)
        list->last->next = node;
    else
        list->first = node;
    list->last = node;
    ++list->count;
    return node->data;
}

// The value of how picks the move: 1 first, 2 next, 3 previous, 4 last, 7 search. Any other value
// returns null and leaves the cursor unchanged. The last two arguments are ignored. The result is
// the data of the node under the cursor, or null when the cursor has run off the list.
void* FxListWalk(FxList* list, int how, int, int)
{
    if (!list)
        return nullptr;
    switch (how) {
        case 1:
            list->walk = list->first;
            break;
        case 2:
            // Once the cursor is null it stays null on "next", so a walk past the end keeps
            // returning null until case 1 or 4 starts again.
            list->walk = list->walk ? list->walk->next : nullptr;
            break;
        case 3: {  // previous: the list is singly linked
            // The previous node is found by scanning from the head, so each step costs up to the
            // list length. From the first node the cursor becomes null. With a null cursor, the
            // scan runs to the end and the cursor stays null.
            FxListNode* prev = nullptr;
            FxListNode* n = list->first;
            while (n && n != list->walk) {
                prev = n;
                n = n->next;
            }
            list->walk = n ? prev : nullptr;
            break;
        }
        case 4:
            list->walk = list->last;
            break;
        // Only uses a text set by FxListSetSearch for this list; without one it returns null and
        // the cursor does not move. The scan always starts at the head, so repeated searches
        // return the same first match. Nodes shorter than the text are skipped. For example, text
        // "ab" is compared against the first 2 bytes of a node holding "ABC".
        case 7: {
            auto it = gListSearch.find(list);
            if (it == gListSearch.end())
                return nullptr;
            const std::string& text = it->second;
            for (FxListNode* n = list->first; n; n = n->next) {
                const char* d = static_cast<const char*>(n->data);
                if (static_cast<size_t>(n->size) >= text.size() &&
                    bwps::encoding::CompareIgnoringCase(d, text.c_str(), text.size()) == 0) {
                    list->walk = n;
                    return n->data;
                }
            }
            return nullptr;
        }
        default:
            return nullptr;
    }
    return list->walk ? list->walk->data : nullptr;
}

// The text is kept in gListSearch keyed by the list's address, and a null text removes it. A
// length of 0 or more caps the text at that many bytes or the first NUL: "abcdef" with 3 gives
// "abc". A negative length reads up to the NUL. FxListClear does not remove the entry.
void FxListSetSearch(FxList* list, const char* text, int length)
{
    if (!list)
        return;
    if (!text) {
        gListSearch.erase(list);
        return;
    }
    size_t n = length >= 0 ? strnlen(text, static_cast<size_t>(length)) : std::strlen(text);
    gListSearch[list] = std::string(text, n);
}

// Frees each node's data and then the node itself, so every pointer returned by FxListAdd or
// FxListWalk for this list becomes invalid.
void FxListClear(FxList* list)
{
    if (!list)
        return;
    FxListNode* n = list->first;
    while (n) {
        FxListNode* next = n->next;
        std::free(n->data);
        std::free(n);
        n = next;
    }
    FxListInit(list);
}

// ---- plain files

int FxFileAccess(const char* path, int)
{
    // Only tests that stat succeeds, i.e. that the path exists; the second argument is ignored and
    // no permission is checked.
    if (!path || !*path)
        return -1;
    struct stat st;
    return ::stat(path, &st) == 0 ? 0 : -1;
}

// Returns 0 on success, 4 for an empty path or a missing file (ENOENT), and 2 for any other open
// failure; *handle is set to -1 before anything can fail. The low two bits pick access (1 write, 2
// read-write, 0 or 3 read); 0x100 adds create, 0x200 truncate, 0x008 append. For example, flags
// 0x301 give O_WRONLY|O_CREAT|O_TRUNC.
int FxFileOpen(const char* path, int flags, int perm, int, int* handle)
{
    if (handle)
        *handle = -1;
    if (!path || !*path)
        return 4;
    int acc = flags & 3;
    int of = acc == 2 ? O_RDWR : acc == 1 ? O_WRONLY : O_RDONLY;
    if (flags & 0x100)
        of |= O_CREAT;
    if (flags & 0x200)
        of |= O_TRUNC;
    if (flags & 0x008)
        of |= O_APPEND;
    // Perm bit 0x80 chooses a writable 0644 over 0444. The mode matters only when O_CREAT actually
    // creates the file, and the umask still applies.
    mode_t mode = (perm & 0x80) ? 0644 : 0444;
    int fd = ::open(path, of | O_CLOEXEC, mode);
    if (fd < 0)
        return errno == ENOENT ? 4 : 2;
    // With a null handle the descriptor is closed at once, so the call only checks that the path
    // can be opened this way.
    if (handle)
        *handle = fd;
    else
        ::close(fd);
    return 0;
}

int FxFileCreate(const char* path, int perm)
{
    if (!path || !*path)
        return -1;
    // Unlike FxFileOpen, a perm of 0 counts as writable. Any existing file is truncated to zero
    // length and the descriptor is not kept.
    mode_t mode = (perm & 0x80) || perm == 0 ? 0644 : 0444;
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    ::close(fd);
    return 0;
}

int FxFileClose(int handle)
{
    if (handle < 0)
        return -1;
    return ::close(handle) == 0 ? 0 : -1;
}

// Keeps reading until size bytes or end of file, so a return of 0 with *count below size means the
// file ended. On an error, *count still holds the bytes already placed in buffer.
int FxFileRead(int handle, void* buffer, int size, int* count)
{
    if (count)
        *count = 0;
    if (handle < 0 || !buffer || size < 0)
        return -1;
    size_t done = 0;
    while (done < static_cast<size_t>(size)) {
        ssize_t n =
            ::read(handle, static_cast<char*>(buffer) + done, static_cast<size_t>(size) - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (count)
                *count = static_cast<int>(done);
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (count)
        *count = static_cast<int>(done);
    return 0;
}

int FxFileWrite(int handle, const void* buffer, int size, int* count)
{
    if (count)
        *count = 0;
    // A null buffer is allowed only together with a size of 0, which writes nothing and returns 0.
    if (handle < 0 || (!buffer && size > 0) || size < 0)
        return -1;
    size_t written = 0;
    int rc = writeAll(handle, buffer, static_cast<size_t>(size), &written);
    if (count)
        *count = static_cast<int>(written);
    return rc;
}

int32_t FxFileSeek(int handle, int32_t offset, int whence)
{
    if (handle < 0)
        return -1;
    // Whence 1 maps to SEEK_CUR, 2 to SEEK_END, and anything else to SEEK_SET. The new position is
    // returned narrowed to int32_t.
    int w = whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : SEEK_SET;
    off_t r = ::lseek(handle, offset, w);
    return r < 0 ? -1 : static_cast<int32_t>(r);
}

int32_t FxFileTell(int handle)
{
    // Seeking 0 bytes from the current position reports the offset without moving it.
    return FxFileSeek(handle, 0, 1);
}

int FxFileDelete(const char* path)
{
    if (!path || !*path)
        return -1;
    return ::unlink(path) == 0 ? 0 : -1;
}

int FxFileCopy(const char* dest, const char* src)
{
    if (!dest || !src || !*dest || !*src)
        return -1;
    int in = ::open(src, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return -1;
    // Written aside, beside the destination: a copy cut short never takes
    // its name, and two processes copying to one name do not write into
    // one file. A new file's mode follows the umask, as a data file's
    // does: the other station users of a shared company's group write it
    // too.
    bwps::AsideFile aside;
    // Mode 0666 is the requested mode before the umask; the source file's own mode is not carried
    // over.
    if (!aside.Make(dest, 0666)) {
        ::close(in);
        return -1;
    }
    const int out = aside.Descriptor();
    // Copies in 64 KiB chunks through a stack buffer. A read error or a failed writeAll stops the
    // loop with rc -1, and the aside file is then not placed.
    char buf[65536];
    int rc = 0;
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            rc = -1;
            break;
        }
        if (n == 0)
            break;
        if (writeAll(out, buf, static_cast<size_t>(n), nullptr) != 0) {
            rc = -1;
            break;
        }
    }
    ::close(in);
    // The destination is replaced only by a complete copy.
    if (rc == 0 && !aside.Place())
        rc = -1;
    return rc;
}

int FxFileRename(const char* from, const char* to)
{
    if (!from || !to || !*from || !*to)
        return -1;
    // Uses POSIX rename, which replaces an existing destination and fails when source and
    // destination are on different file systems.
    return ::rename(from, to) == 0 ? 0 : -1;
}

// Cuts the last extension of the final name, with either '/' or '\\' counting as a separator, then
// appends ext, adding a dot if ext lacks one. "a/b.txt" with "csv" gives "a/b.csv"; "a.d/b" with
// "x" gives "a.d/b.x", because a dot before the last separator is kept. A null or empty ext only
// strips. The caller's buffer must have room for the longer result.
char* FxPathSetExtension(char* path, const char* ext)
{
    if (!path)
        return path;
    char* slash = std::strrchr(path, '/');
    char* bslash = std::strrchr(path, '\\');
    if (bslash > slash)
        slash = bslash;
    char* dot = std::strrchr(path, '.');
    if (dot && (!slash || dot > slash))
        *dot = '\0';
    if (ext && *ext) {
        if (*ext != '.')
            std::strcat(path, ".");
        std::strcat(path, ext);
    }
    return path;
}

int FxMakeFolder(const char* folder)
{
    if (!folder || !*folder)
        return -1;
    std::string p = folder;
    for (char& c : p)
        if (c == '\\')
            c = '/';
    // Calls mkdir on each prefix that ends at a separator and then on the whole path: "a/b/c"
    // makes "a", "a/b", "a/b/c". Starting at 1 skips the empty prefix before a leading '/'. EEXIST
    // is tolerated, so existing folders pass.
    for (size_t i = 1; i <= p.size(); ++i) {
        if (i == p.size() || p[i] == '/') {
            std::string part = p.substr(0, i);
            if (part.empty())
                continue;
            if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return -1;
        }
    }
    struct stat st;
    // The final stat rejects a path whose last part already exists as something other than a
    // folder, which mkdir reports only as EEXIST.
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : -1;
}

// After FxTrimText(7, ...), runs of trailing '/' are cut and exactly one is put back: "/tmp//"
// becomes "/tmp/", "/" stays "/", and an empty string stays empty. The buffer needs one spare byte
// beyond the trimmed text.
char* FxFolderEnd(char* folder)
{
    if (!folder)
        return folder;
    FxTrimText(7, folder);
    size_t n = std::strlen(folder);
    if (n == 0)
        return folder;
    while (n > 1 && folder[n - 1] == '/')
        folder[--n] = '\0';
    if (folder[n - 1] != '/') {
        folder[n] = '/';
        folder[n + 1] = '\0';
    }
    return folder;
}

char* FxFolderWithSeparator(char* folder)
{
    return FxFolderEnd(folder);
}

// Same trimming as FxFolderEnd, but all trailing separators are removed except a lone "/", so
// "/tmp/" becomes "/tmp".
char* FxFolderNoEnd(char* folder)
{
    if (!folder)
        return folder;
    FxTrimText(7, folder);
    size_t n = std::strlen(folder);
    while (n > 1 && folder[n - 1] == '/')
        folder[--n] = '\0';
    return folder;
}

// Accepts a non-empty path only if it has no backslash and no doubled '/': "/a/b/" passes, while
// "a//b" and "C:\\x" fail.
int FxPathAccepted(const char* path)
{
    if (!path || !*path)
        return 0;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || (p[0] == '/' && p[1] == '/'))
            return 0;
    return 1;
}

// Both outputs are zeroed first, so a failure leaves 0 in each. Sizes are block counts times
// f_frsize; available uses f_bavail, the blocks open to unprivileged users.
int FxDiskSpace(const char* folder, uint64_t* total, uint64_t* available)
{
    if (total)
        *total = 0;
    if (available)
        *available = 0;
    if (!folder || !*folder)
        return -1;
    struct statvfs vs;
    if (::statvfs(folder, &vs) != 0)
        return -1;
    if (total)
        *total = static_cast<uint64_t>(vs.f_blocks) * vs.f_frsize;
    if (available)
        *available = static_cast<uint64_t>(vs.f_bavail) * vs.f_frsize;
    return 0;
}

// Sums the sizes of regular files whose names match pattern, ignoring case through the GNU
// FNM_CASEFOLD flag, and tracks the largest. An empty folder means the current folder. stat
// follows symbolic links, so a link to a regular file counts its target's size. Entries that
// vanish between readdir and stat are skipped.
int FxFolderPatternSizes(const char* folder, const char* pattern, uint64_t* total,
                         uint64_t* largest)
{
    if (total)
        *total = 0;
    if (largest)
        *largest = 0;
    if (!folder || !pattern)
        return -1;
    DIR* d = ::opendir(*folder ? folder : ".");
    if (!d)
        return -1;
    std::string base = *folder ? folder : ".";
    if (base.back() != '/')
        base += '/';
    while (dirent* e = ::readdir(d)) {
        if (::fnmatch(pattern, e->d_name, FNM_CASEFOLD) != 0)
            continue;
        struct stat st;
        if (::stat((base + e->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        uint64_t size = static_cast<uint64_t>(st.st_size);
        if (total)
            *total += size;
        if (largest && size > *largest)
            *largest = size;
    }
    ::closedir(d);
    return 0;
}

int FxFolderCleanup(const char* folder, const char* pattern)
{
    // Only records the request; nothing is deleted and 0 is always returned.
    fx::record("cleanup " + fx::quote(folder ? folder : "") + " " +
               fx::quote(pattern ? pattern : "") + " (nothing deleted)");
    return 0;
}

// ---- text reader

int FxTextOpen(FxTextReader* reader, const char* path)
{
    if (!reader)
        return -1;
    reader->length = 0;
    reader->line[0] = '\0';
    reader->impl = nullptr;
    // A missing file or null path leaves impl null with status -2, which FxTextNext and
    // FxTextRewind then return without reading.
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        reader->status = -2;
        return reader->status;
    }
    ReaderImpl* impl = new ReaderImpl;
    impl->file = f;
    reader->impl = impl;
    reader->status = 0;
    return 0;
}

// Closes the file, frees the impl, and sets status 1, so later FxTextNext or FxTextRewind calls
// return 1 without reading.
int FxTextClose(FxTextReader* reader)
{
    if (!reader)
        return -1;
    ReaderImpl* impl = static_cast<ReaderImpl*>(reader->impl);
    if (impl) {
        std::fclose(impl->file);
        delete impl;
    }
    reader->impl = nullptr;
    reader->status = 1;
    return 0;
}

int FxTextRewind(FxTextReader* reader)
{
    if (!reader)
        return -1;
    ReaderImpl* impl = static_cast<ReaderImpl*>(reader->impl);
    if (!impl)
        return reader->status;
    // Going back to the start of the already open file means the next FxTextNext returns the first
    // line again.
    std::rewind(impl->file);
    reader->status = 0;
    reader->length = 0;
    reader->line[0] = '\0';
    return 0;
}

int FxTextNext(FxTextReader* reader)
{
    if (!reader)
        return -1;
    ReaderImpl* impl = static_cast<ReaderImpl*>(reader->impl);
    if (!impl)
        return reader->status;
    std::string line;
    int c;
    bool any = false;
    // Reads one byte at a time up to '\n'. A last line without a newline is still returned, but a
    // file that ends in '\n' gives no extra empty line, because the next read sees EOF at once.
    while ((c = std::fgetc(impl->file)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        line += static_cast<char>(c);
    }
    if (!any) {
        reader->status = 1;
        reader->length = 0;
        reader->line[0] = '\0';
        return 1;
    }
    // A CRLF line loses its '\r': "ab\r\n" yields "ab" with length 2.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // a line of UTF-8 becomes stored text; another is taken as stored text
    if (std::string stored; bwps::encoding::StoredFromUtf8(line, stored))
        line = stored;
    // Text longer than the fixed line buffer is cut to leave room for the terminating NUL, and
    // length reports the cut size.
    if (line.size() >= sizeof reader->line)
        line.resize(sizeof reader->line - 1);
    std::memcpy(reader->line, line.c_str(), line.size() + 1);
    reader->length = static_cast<int32_t>(line.size());
    reader->status = 0;
    return 0;
}

// ---- spreadsheet writer

namespace {

// The map is built on first use and owns every open book, keyed by the id kept in FxSheet::book.
// Id 0 is never used and means "no book".
std::map<int32_t, std::unique_ptr<bwxlsx::Book>>& Books()
{
    static std::map<int32_t, std::unique_ptr<bwxlsx::Book>> books;
    return books;
}

// Null here sends a sheet down the text-file path, which writes through sheet->handle.
bwxlsx::Book* BookOf(const FxSheet* sheet)
{
    if (sheet == nullptr || sheet->book == 0)
        return nullptr;
    auto it = Books().find(sheet->book);
    return it == Books().end() ? nullptr : it->second.get();
}

}  // namespace

int FxSheetOpen(int, int, int, const char* path, void* block)
{
    if (!block || !path || !*path)
        return -1;
    FxSheet* sheet = static_cast<FxSheet*>(block);
    // The block is zeroed and its handle set to -1 before the open, so after a failure it holds no
    // book and later writes to it return -1.
    std::memset(sheet, 0, sizeof *sheet);
    sheet->handle = -1;
    auto book = std::make_unique<bwxlsx::Book>();
    if (!book->Open(path)) {
        fx::record("sheet open failed " + fx::quote(path));
        return -1;
    }
    // Ids start at 1 and skip values of zero or less.
    static int32_t next = 0;
    if (++next <= 0)
        next = 1;
    Books()[next] = std::move(book);
    sheet->book = next;
    sheet->owned = 1;
    return 0;
}

// Works only for a sheet that owns a book; a text sheet gets -1 and its handle is left open.
// Column widths are fitted before Close writes the book, and the book is dropped from the map
// whether or not the write succeeded.
int FxSheetClose(void* block)
{
    if (!block)
        return -1;
    FxSheet* sheet = static_cast<FxSheet*>(block);
    bwxlsx::Book* book = BookOf(sheet);
    if (!sheet->owned || book == nullptr)
        return -1;
    book->FitWidths();
    const bool written = book->Close();
    Books().erase(sheet->book);
    sheet->book = 0;
    sheet->owned = 0;
    if (!written)
        fx::record("sheet not written");
    return written ? 0 : -1;
}

// A book takes the cell at (row, column). Otherwise a comma sheet quotes every cell, doubles inner
// quotes and turns CR or LF into spaces; a tab sheet only turns tab, CR and LF into spaces. In
// column 1 of a comma sheet, He said "hi" is written as ,"He said ""hi""".
int FxSheetText(FxSheet* sheet, const char* text)
{
    if (!sheet)
        return -1;
    if (bwxlsx::Book* book = BookOf(sheet)) {
        if (!book->Text(sheet->row, sheet->column, text ? text : ""))
            return -1;
        ++sheet->column;
        return 0;
    }
    std::string cell;
    if (sheet->kind == FX_SHEET_COMMAS) {
        cell = sheet->column > 0 ? ",\"" : "\"";
        for (const char* p = text ? text : ""; *p; ++p) {
            if (*p == '"')
                cell += '"';
            cell += (*p == '\r' || *p == '\n') ? ' ' : *p;
        }
        cell += '"';
    } else {
        cell = sheet->column > 0 ? "\t" : "";
        for (const char* p = text ? text : ""; *p; ++p)
            cell += (*p == '\t' || *p == '\r' || *p == '\n') ? ' ' : *p;
    }
    if (writeAll(sheet->handle, cell.data(), cell.size(), nullptr) != 0)
        return -1;
    ++sheet->column;
    return 0;
}

int FxSheetNumber(FxSheet* sheet, double value)
{
    return FxSheetNumberAs(sheet, value, nullptr);
}

// The decimals come from the printed form through DecimalsShown, or -1 when there is none. In text
// output, numbers are never quoted, decimals are capped at 10, and with no printed form %.10g is
// used, so 0.1 is written as 0.1 and 1e20 as 1e+20.
int FxSheetNumberAs(FxSheet* sheet, double value, const char* printed)
{
    if (!sheet)
        return -1;
    const int decimals = printed != nullptr ? bwxlsx::DecimalsShown(printed) : -1;
    if (bwxlsx::Book* book = BookOf(sheet)) {
        bwxlsx::CellStyle shown;
        shown.decimals = decimals;
        if (!book->Number(sheet->row, sheet->column, value, shown))
            return -1;
        ++sheet->column;
        return 0;
    }
    char buf[64];
    if (decimals >= 0)
        std::snprintf(buf, sizeof buf, "%.*f", std::min(decimals, 10), value);
    else
        std::snprintf(buf, sizeof buf, "%.10g", value);
    std::string cell = sheet->column > 0 ? (sheet->kind == FX_SHEET_COMMAS ? "," : "\t") : "";
    cell += buf;
    if (writeAll(sheet->handle, cell.data(), cell.size(), nullptr) != 0)
        return -1;
    ++sheet->column;
    return 0;
}

// Only text sheets get a CRLF line end; both kinds move to column 0 of the next row.
int FxSheetEndRow(FxSheet* sheet)
{
    if (!sheet)
        return -1;
    if (BookOf(sheet) == nullptr && writeAll(sheet->handle, "\r\n", 2, nullptr) != 0)
        return -1;
    sheet->column = 0;
    ++sheet->row;
    return 0;
}

// ---- device ports

void FxSetDeviceFolder(const char* folder)
{
    // A null folder clears the setting, so port files go back to the data folder.
    gDeviceFolder = folder ? folder : "";
}

// A nonzero serial gives COM, otherwise LPT, and index is zero-based: serial 1 with index 0 gives
// "<folder>/COM1.out". The path is cut to fit size - 1 characters, and out is left empty on a -1
// return.
int FxDevicePortFile(int serial, int index, char* out, int size)
{
    if (out == nullptr || size <= 0)
        return -1;
    out[0] = '\0';
    std::string folder = gDeviceFolder.empty() ? fx::dataFolder() : gDeviceFolder;
    if (index < 0 || folder.empty())
        return -1;
    if (folder.back() != '/')
        folder += '/';
    const std::string path =
        folder + (serial != 0 ? "COM" : "LPT") + std::to_string(index + 1) + ".out";
    std::snprintf(out, static_cast<size_t>(size), "%s", path.c_str());
    return 0;
}

// The settings are only recorded. The zero-byte append creates the port file, so a folder that
// cannot be written makes the open fail.
int FxSerialOpen(int port, int settings)
{
    if (port < 0)
        return -1;
    fx::record("serial open COM" + std::to_string(port + 1) + " " + std::to_string(settings));
    return appendToFile(deviceFile("COM", port + 1), "", 0);
}

int FxSerialSend(int port, const char* data, int length)
{
    if (port < 0 || !data)
        return -1;
    // A length of 0 or less means the data is read up to its NUL, so an exact zero-byte send with
    // a non-empty string cannot be asked for.
    size_t n = length > 0 ? static_cast<size_t>(length) : std::strlen(data);
    return appendToFile(deviceFile("COM", port + 1), data, n);
}

int FxSerialWrite(int port, const char* data, int length)
{
    return FxSerialSend(port, data, length);
}

// Only records the close; serial writes hold no descriptor between calls.
int FxSerialClose(int port)
{
    if (port < 0)
        return -1;
    fx::record("serial close COM" + std::to_string(port + 1));
    return 0;
}

int FxSerialReopen(int port, int settings)
{
    return FxSerialOpen(port, settings);
}

// Unlike the serial calls, this keeps an append descriptor open and returns it through handle, and
// FxParallelClose closes it. The first and last arguments are ignored.
int FxParallelOpen(int, int index, int* handle, int)
{
    if (handle)
        *handle = -1;
    if (index < 0)
        return -1;
    std::string path = deviceFile("LPT", index + 1);
    if (path.empty())
        return -1;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    if (handle)
        *handle = fd;
    else
        ::close(fd);
    return 0;
}

int FxParallelReopen(int kind, int index, int* handle)
{
    return FxParallelOpen(kind, index, handle, 0);
}

int FxParallelClose(int port, int handle)
{
    if (handle < 0)
        return 0;  // nothing was open
    // The descriptor is closed through FxFileClose, so its 0 or -1 is the result.
    fx::record("parallel close LPT" + std::to_string(port + 1));
    return FxFileClose(handle);
}

// Calls FxParallelReady up to tries times (at least once) with no wait in between, returns 1 on
// the first success, and records a failure after the last try.
int FxPrinterReady(int port, int, int tries, int)
{
    if (tries < 1)
        tries = 1;
    for (int i = 0; i < tries; ++i)
        if (FxParallelReady(port))
            return 1;
    fx::record("printer LPT" + std::to_string(port + 1) + " not ready");
    return 0;
}

// A port counts as ready when its port file can be opened for append, which creates it if it is
// missing.
int FxParallelReady(int index)
{
    if (index < 0)
        return 0;
    std::string path = deviceFile("LPT", index + 1);
    return appendToFile(path, "", 0) == 0 ? 1 : 0;
}

int FxParallelControl(int index, int op, const void* block, int flags)
{
    if (index < 0 || !block)
        return -1;
    // With flag bit 1, op is a count of 16-bit codes in block, limited to 0..4096, and they are
    // sent through FxDeviceSend. Otherwise exactly 12 raw bytes of block are appended, so block
    // must hold at least 12 bytes.
    if (flags & 1) {
        if (op < 0 || op > 4096)
            return -1;
        return FxDeviceSend(index, op, static_cast<const uint16_t*>(block));
    }
    return appendToFile(deviceFile("LPT", index + 1), block, 12);
}

void FxSetFreeSpaceSource(FxFreeSpaceSource source)
{
    gFreeSpaceSource = source;
}

// A null or empty folder falls back to the data folder, and then to "." when that is empty too. A
// nonzero result from the source or from statvfs becomes -1 with *bytes left at 0 by this call.
int FxFreeSpace(const char* folder, uint64_t* bytes)
{
    if (!bytes)
        return -1;
    *bytes = 0;
    std::string f = folder && *folder ? folder : fx::dataFolder();
    if (f.empty())
        f = ".";
    int rc =
        gFreeSpaceSource ? gFreeSpaceSource(f.c_str(), bytes) : systemFreeSpace(f.c_str(), bytes);
    return rc == 0 ? 0 : -1;
}

// Only the low byte of each 16-bit code is written: 0x0141 becomes the single byte 0x41. The bytes
// for the port are built in full first, then appended in one call.
int FxDeviceSend(int port, int count, const uint16_t* codes)
{
    if (port < 0 || count < 0 || (!codes && count > 0))
        return -1;
    std::string bytes;
    for (int i = 0; i < count; ++i) {  // the codes often lie in a packed record
        uint16_t code;
        // Each code is copied out byte-wise, so a code at an unaligned address is never read
        // through a uint16_t pointer.
        std::memcpy(&code, reinterpret_cast<const char*>(codes) + i * sizeof code, sizeof code);
        bytes += static_cast<char>(code & 0xFF);
    }
    return appendToFile(deviceFile("LPT", port + 1), bytes.data(), bytes.size());
}

}  // extern "C"
