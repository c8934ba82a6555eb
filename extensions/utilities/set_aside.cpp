// The headers a Recover sets aside and the lines that go with them: which
// file holds the lines of which documents, the numbers of the headers set
// aside (those a Recover of the header file would set aside now, and those
// an earlier one did, kept beside its REJ file until their lines have gone
// aside too), and what Verify and Recover read of them.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include <recman.h>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/stored_text.h"
#include "bwps/table.h"
#include "extensions/utilities/utilities.h"

namespace {

using bwps::FileNo;
using bwps::No;

// A lines file and the file of the documents its lines belong to, the
// lines naming theirs by the first `width` bytes of both records.
struct DocumentLines {
    FileNo lines, header;
    int width;
};
constexpr DocumentLines kDocumentLines[] = {
    {FileNo::AssemblyDetail, FileNo::AssemblyHeader, 11},
    {FileNo::LedgerDetail, FileNo::LedgerHeader, 18},
    {FileNo::LayawayDetail, FileNo::LayawayHeader, 11},
    {FileNo::SalesDetail, FileNo::SalesHeader, 11},
    {FileNo::QuoteDetail, FileNo::QuoteHeader, 11},
    {FileNo::PromotionProducts, FileNo::PromotionHeader, 11},
    {FileNo::PromotionCustomers, FileNo::PromotionHeader, 11},
};

// The numbers kept beside a header file's REJ file ("NAME.RJN"): entries
// of the lines file's number (one byte), the entry's state (one byte) and
// the header's number as read (the lines' width of bytes).
//   'P' the header went aside and its lines in that file have not yet;
//   'D' the lines went aside first (their file was recovered before the
//       header file), so the header's own Recover has nothing to leave.
constexpr char kPending = 'P';
constexpr char kDone = 'D';

struct KeptNumber {
    int lines;
    char state;
    std::string number;
    bool operator==(const KeptNumber&) const = default;
};

std::string KeptNumbersPath(FileNo header)
{
    const char* data = GetDataFilePath(No(header));
    const std::string path = data != nullptr ? data : "";
    if (path.empty())
        return path;
    const size_t slash = path.rfind('/');
    const size_t dot = path.find('.', slash == std::string::npos ? 0 : slash + 1);
    return (dot == std::string::npos ? path : path.substr(0, dot)) + ".RJN";
}

std::vector<KeptNumber> ReadKeptNumbers(FileNo header)
{
    std::vector<KeptNumber> kept;
    const int width = HeaderNumberWidth(header);
    const std::string path = KeptNumbersPath(header);
    if (width <= 0 || path.empty())
        return kept;
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr)
        return kept;
    std::vector<char> entry(2 + static_cast<size_t>(width));
    while (std::fread(entry.data(), 1, entry.size(), in) == entry.size())
        kept.push_back({static_cast<unsigned char>(entry[0]), entry[1],
                        std::string(entry.data() + 2, static_cast<size_t>(width))});
    std::fclose(in);
    return kept;
}

// Writes the entries whole under a name of their own, then in place of the
// file in one rename; none left: the file is removed. False on a failure
// (the file stays as it was).
bool WriteKeptNumbers(FileNo header, const std::vector<KeptNumber>& kept)
{
    const std::string path = KeptNumbersPath(header);
    if (path.empty())
        return false;
    if (kept.empty())
        return ::unlink(path.c_str()) == 0 || errno == ENOENT;
    std::string bytes;
    for (const KeptNumber& k : kept) {
        bytes += static_cast<char>(k.lines);
        bytes += k.state;
        bytes += k.number;
    }
    const std::string written = path + "~";
    const int fd = ::open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
    if (fd < 0)
        return false;
    const bool whole =
        ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    const bool synced = whole && ::fsync(fd) == 0;
    ::close(fd);
    if (!synced || ::rename(written.c_str(), path.c_str()) != 0) {
        ::unlink(written.c_str());
        return false;
    }
    return true;
}

}  // namespace

FileNo HeaderFileOf(FileNo lines, int* width)
{
    for (const DocumentLines& d : kDocumentLines)
        if (d.lines == lines) {
            *width = d.width;
            return d.header;
        }
    *width = 0;
    return FileNo::None;
}

std::vector<FileNo> LinesFilesOf(FileNo header)
{
    std::vector<FileNo> files;
    for (const DocumentLines& d : kDocumentLines)
        if (d.header == header)
            files.push_back(d.lines);
    return files;
}

int HeaderNumberWidth(FileNo header)
{
    for (const DocumentLines& d : kDocumentLines)
        if (d.header == header)
            return d.width;
    return 0;
}

std::unordered_set<std::string> HeadersSetAside(FileNo header, int width)
{
    std::unordered_set<std::string> aside, kept;
    bwps::Table table;
    if (!table.Open(header).Ok())
        return aside;
    std::vector<uint8_t> record(
        std::max<size_t>(static_cast<size_t>(GetDataFileRecordLength(No(header))), 4096));
    std::vector<uint8_t> mended;
    uint8_t key[256] = {};
    const int size = static_cast<int>(record.size());
    RecordCount count(table.RecordCount());
    for (bwps::Status st = table.Get(B_STEP_FIRST, key, record.data(), size); st.Ok();
         st = table.Get(B_STEP_NEXT, key, record.data(), size)) {
        count.Step("Header");
        const int length = table.BytesRead();
        if (length < width)
            continue;
        mended.assign(record.begin(), record.begin() + length);
        if (bwps::text::RecordLayoutOf(header, mended.data(), length) != nullptr)
            bwps::text::MendRecord(header, mended.data(), length);
        std::string number(reinterpret_cast<const char*>(mended.data()),
                           static_cast<size_t>(width));
        if (!kept.insert(std::move(number)).second)
            aside.emplace(reinterpret_cast<const char*>(record.data()), static_cast<size_t>(width));
    }
    return aside;
}

LinesSetAside NumbersOfLinesSetAside(FileNo lines)
{
    LinesSetAside aside;
    aside.lines = lines;
    aside.header = HeaderFileOf(lines, &aside.width);
    if (aside.header == FileNo::None)
        return aside;
    aside.now = HeadersSetAside(aside.header, aside.width);
    aside.numbers = aside.now;
    for (const KeptNumber& k : ReadKeptNumbers(aside.header))
        if (k.lines == No(lines) && k.state == kPending)
            aside.numbers.insert(k.number);
    return aside;
}

bool LinesSetAside::Carries(const uint8_t* line, int length) const
{
    if (width <= 0 || length < width || numbers.empty())
        return false;
    return numbers.count(
               std::string(reinterpret_cast<const char*>(line), static_cast<size_t>(width))) != 0;
}

bool NoteHeadersSetAside(FileNo header, const std::vector<std::string>& numbers)
{
    const int width = HeaderNumberWidth(header);
    if (width <= 0 || numbers.empty())
        return true;
    std::vector<KeptNumber> kept = ReadKeptNumbers(header);
    const std::vector<KeptNumber> before = kept;
    for (const DocumentLines& d : kDocumentLines) {
        if (d.header != header)
            continue;
        for (const std::string& number : numbers) {
            const KeptNumber done{No(d.lines), kDone, number};
            const KeptNumber pending{No(d.lines), kPending, number};
            const auto at = std::find(kept.begin(), kept.end(), done);
            if (at != kept.end())
                kept.erase(at);
            else if (std::find(kept.begin(), kept.end(), pending) == kept.end())
                kept.push_back(pending);
        }
    }
    return kept == before || WriteKeptNumbers(header, kept);
}

bool NoteLinesSetAside(const LinesSetAside& aside)
{
    if (aside.header == FileNo::None)
        return true;
    std::vector<KeptNumber> kept = ReadKeptNumbers(aside.header);
    const std::vector<KeptNumber> before = kept;
    const int lines = No(aside.lines);
    std::erase_if(kept,
                  [&](const KeptNumber& k) { return k.lines == lines && k.state == kPending; });
    for (const std::string& number : aside.now) {
        const KeptNumber done{lines, kDone, number};
        if (std::find(kept.begin(), kept.end(), done) == kept.end())
            kept.push_back(done);
    }
    return kept == before || WriteKeptNumbers(aside.header, kept);
}
