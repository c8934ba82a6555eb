/*
 * Finds the detail lines of one sale, either in the register's own detail file (read with pread in
 * blocks) or in the keyed sales-lines file. The lines can be looked up one sale at a time, or
 * walked sale after sale over one handle. CopySaleRegisterLines moves a register's lines into the
 * sales lines and skips any line already there, so a run that is repeated inserts each line only
 * once.
 */
#include "extensions/posting_run/sale_lines.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "bwps/stations.h"
#include "bwps/table.h"

using namespace bwps;

namespace bwps1::posting {
namespace {

#pragma pack(push, 1)
// Packed, so no padding sits between the 11 invoice bytes and the line number and the struct's
// bytes form the key as set.
struct LineKey {
    char invoice[11];
    int16_t line;
};
#pragma pack(pop)

// Lines read at once from a register's detail file.
constexpr std::size_t kLinesPerRead = 16;

bool SameInvoice(const TagSalesDetail& line, const TagSalesHdr& sale)
{
    return std::memcmp(line.InvoiceNo, sale.InvoiceNo, sizeof line.InvoiceNo) == 0;
}

}  // namespace

// Only descriptors that opened are closed; an entry whose open failed holds -1.
RegisterFiles::~RegisterFiles()
{
    for (auto& [number, file] : files_)
        if (file.fd >= 0)
            ::close(file.fd);
}

bool RegisterFiles::Read(const TagSalesHdr& sale, std::vector<TagSalesDetail>& out,
                         std::string& path)
{
    // There is one entry per register number, and its path is built only at that register's first
    // sale.
    auto [at, fresh] = files_.try_emplace(sale.RegisterNumber);
    File& file = at->second;
    if (fresh) {
        char buffer[1024] = {};
        file.path = BuildRegisterDetailPath(sale.RegisterNumber, buffer);
    }
    path = file.path;
    // A file missing at an earlier sale may have come since.
    if (file.fd < 0 && (file.fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC)) < 0)
        return false;
    const int fd = file.fd;
    // The lines are read a block at a time (a sale's lines are next to one
    // another): a read stops at the end of the file or at a last line cut
    // short.
    std::array<TagSalesDetail, kLinesPerRead> block;
    // Fills `out` with the sale's lines from `from` onward, keeping each line whose invoice
    // matches.
    auto readAt = [&](off_t from) {
        out.clear();
        bool seen = false;
        for (off_t at = from;;) {
            const ssize_t n = ::pread(fd, block.data(), sizeof block, at);
            const std::size_t whole = n > 0 ? std::size_t(n) / sizeof(TagSalesDetail) : 0;
            for (std::size_t i = 0; i < whole; ++i) {
                if (SameInvoice(block[i], sale)) {
                    out.push_back(block[i]);
                    seen = true;
                } else if (seen && from != 0) {
                    return;
                }
            }
            // A short block (end of file, a partial last line, or a pread error giving no whole
            // line) ends the read.
            if (whole < block.size())
                return;
            at += static_cast<off_t>(sizeof block);
        }
    };
    const off_t offset = static_cast<off_t>(sale.FirstLineOffset);
    // The header's offset is trusted only when it is positive and a whole number of lines; for
    // example, 3 × sizeof(TagSalesDetail) starts at the fourth line. If nothing matches from
    // there, the whole file is scanned from the start.
    if (offset > 0 && offset % static_cast<off_t>(sizeof(TagSalesDetail)) == 0) {
        readAt(offset);
        if (out.empty())
            readAt(0);
    } else {
        readAt(0);
    }
    return true;
}

std::vector<TagSalesDetail> ReadSaleLines(Table& file, const TagSalesHdr& sale)
{
    std::vector<TagSalesDetail> lines;
    KeyBuffer key;
    LineKey start{};
    std::memcpy(start.invoice, sale.InvoiceNo, sizeof start.invoice);
    // INT16_MIN is the smallest line number, so B_GET_GE lands on the invoice's first line
    // whatever its numbering.
    start.line = INT16_MIN;
    key.Set(start);
    TagSalesDetail line;
    for (Status s = file.Get(B_GET_GE, key, line); s.Ok() && SameInvoice(line, sale);
         s = file.Get(B_GET_NEXT, key, line))
        lines.push_back(line);
    return lines;
}

std::vector<TagSalesDetail> SaleLinesWalk::Read(const TagSalesHdr& sale)
{
    // Lines of other sales read on past before the sale's are looked up.
    constexpr int kReadOn = 8;
    // Steps past at most kReadOn lines of other sales. It gives up early once the walk has passed
    // the sale's invoice, since the keys are in order.
    for (int n = 0; haveNext_ && !SameInvoice(next_, sale); ++n) {
        if (n == kReadOn ||
            std::memcmp(next_.InvoiceNo, sale.InvoiceNo, sizeof next_.InvoiceNo) > 0) {
            haveNext_ = false;
            break;
        }
        haveNext_ = walk_.Next(next_).Ok();
    }
    // Falls back to a keyed lookup when reading on did not reach the sale.
    if (!haveNext_) {
        LineKey start{};
        std::memcpy(start.invoice, sale.InvoiceNo, sizeof start.invoice);
        start.line = INT16_MIN;
        key_.Set(start);
        haveNext_ = walk_.Get(B_GET_GE, key_, next_).Ok();
    }
    std::vector<TagSalesDetail> lines;
    while (haveNext_ && SameInvoice(next_, sale)) {
        lines.push_back(next_);
        haveNext_ = walk_.Next(next_).Ok();
    }
    return lines;
}

bool SaleLinesAnywhere(SaleLinesWalk& lines, RegisterFiles& registers, const TagSalesHdr& sale,
                       std::vector<TagSalesDetail>& out)
{
    // A negative offset means the sale's lines already sit in the sales-lines file.
    if (sale.FirstLineOffset < 0) {
        out = lines.Read(sale);
        return true;
    }
    std::string path;
    return registers.Read(sale, out, path);
}

bool SaleLinesAnywhere(Table& lines, RegisterFiles& registers, const TagSalesHdr& sale,
                       std::vector<TagSalesDetail>& out)
{
    if (sale.FirstLineOffset < 0) {
        out = ReadSaleLines(lines, sale);
        return true;
    }
    std::string path;
    return registers.Read(sale, out, path);
}

bool CopySaleRegisterLines(Table& file, RegisterFiles& registers, const TagSalesHdr& sale,
                           int& copied, Status& status, std::string& cause)
{
    copied = 0;
    status = {};
    std::vector<TagSalesDetail> lines;
    std::string path;
    if (!registers.Read(sale, lines, path)) {
        cause = "The register detail file " + path + " cannot be read: " + std::strerror(errno);
        return false;
    }
    // The zeroed invoice in the LineKey is overwritten with the line's invoice, so the key is the
    // invoice followed by the line number.
    const auto keyOf = [](const TagSalesDetail& line) {
        KeyBuffer key;
        key.Set(LineKey{{}, line.LineNo});
        std::memcpy(key.bytes, line.InvoiceNo, sizeof line.InvoiceNo);
        return key;
    };
    // Whether each line is there already, asked at once.
    ReadsAhead ahead;
    for (const TagSalesDetail& line : lines)
        ahead.Add(file, keyOf(line));
    ahead.Send();
    Status s;
    for (TagSalesDetail& line : lines) {
        KeyBuffer key = keyOf(line);
        TagSalesDetail there;
        s = file.Get(B_GET_EQUAL, key, there);
        if (s.Ok())
            continue;  // copied by an earlier run
        // Any status other than found or not found stops the copy; the lines inserted before it
        // stay in the caller's transaction.
        if (!s.Is(B_KEY_NOT_FOUND))
            break;
        s = file.Insert(line);
        if (!s.Ok())
            break;
        ++copied;
    }
    // When the loop ends on a not-found status, or has no lines at all, the copy counts as
    // successful.
    if (!s.Ok() && !s.Is(B_KEY_NOT_FOUND)) {
        status = s;
        cause = "The register lines of the sale cannot be copied from " + path + ".";
        return false;
    }
    return true;
}

}  // namespace bwps1::posting
