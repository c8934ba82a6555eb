// The detail lines of one sale, from the sales lines and from the detail
// file its register kept.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "bwps/records/sales.h"
#include "bwps/table.h"

namespace bwps1::posting {

// The registers' detail files of a run, each opened once (at its first
// sale) and kept open while the object lives: a run reads its register's
// file for every sale a register kept.
class RegisterFiles {
public:
    RegisterFiles() = default;
    ~RegisterFiles();
    RegisterFiles(const RegisterFiles&) = delete;
    RegisterFiles& operator=(const RegisterFiles&) = delete;

    // The sale's lines in its register's file: from the sale's first line
    // when the header's offset points at it, else from the start. False
    // (errno set) when the file cannot be opened; `path` names it.
    bool Read(const TagSalesHdr& sale, std::vector<TagSalesDetail>& out, std::string& path);

private:
    struct File {
        std::string path;
        int fd = -1;
    };
    std::map<int, File> files_;  // by register number
};

// The sale's lines in the sales-lines file (open in `lines`), in line order.
std::vector<TagSalesDetail> ReadSaleLines(bwps::Table& lines, const TagSalesHdr& sale);

// The lines of sale after sale in one walk of the sales-lines file (open
// in `file`), in line order: a sale whose lines come soon after the last
// one's is read on from there, so that a day's sales read in their order
// read the file once in long runs; any other sale's lines are looked up by
// its key. The lines after the first of a run are read in batches (on a
// server a round trip a batch, not a line), for a walk that only reads.
// Nothing else may read through `file` while it walks.
class SaleLinesWalk {
public:
    explicit SaleLinesWalk(bwps::Table& file) : walk_(file) {}
    std::vector<TagSalesDetail> Read(const TagSalesHdr& sale);

private:
    bwps::BatchedWalk<TagSalesDetail> walk_;
    bwps::KeyBuffer key_;
    TagSalesDetail next_{};  // the line after the last one read
    bool haveNext_ = false;
};

// The sale's lines wherever they are: its register's detail file when its
// register field is not negative, else the sales-lines file. False when
// the register file cannot be read.
bool SaleLinesAnywhere(bwps::Table& lines, RegisterFiles& registers, const TagSalesHdr& sale,
                       std::vector<TagSalesDetail>& out);
bool SaleLinesAnywhere(SaleLinesWalk& lines, RegisterFiles& registers, const TagSalesHdr& sale,
                       std::vector<TagSalesDetail>& out);

// Copies the sale's lines from its register's detail file into the sales
// lines (open in `lines`); a line already there (same invoice and line
// number) is skipped. `copied` gets the number inserted. False when the
// file cannot be read or a line cannot be inserted: `cause` names the file
// and `status` is the record manager's (0 when the register file could
// not be read); the caller's transaction then leaves everything as it was.
bool CopySaleRegisterLines(bwps::Table& lines, RegisterFiles& registers, const TagSalesHdr& sale,
                           int& copied, bwps::Status& status, std::string& cause);

}  // namespace bwps1::posting
