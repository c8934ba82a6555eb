// bwps/record_pages.h: a whole file read a page of records at a time, for
// the walks that go through every record (an export, a check of every
// record): on a server each page takes one round trip, not each record.
//
//  - KeyPages: the records in the order of the table's current key
//    (RecmanGetMany), each cut or filled to one length.
//  - StepPages: the records in physical order (RecmanStepMany), each with
//    its stored length and position, so that a caller whose records may
//    run past the length it reads can read such a record again whole.
//
// Header only, over the exported C calls of recman.
#ifndef BWPS_RECORD_PAGES_H
#define BWPS_RECORD_PAGES_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bwps/table.h"
#include "recman_pages.h"

namespace bwps {

// The records of a table in its current key's order, `length` bytes each
// (a longer record cut, a shorter one followed by zeros); the pages grow
// from a few records to 256 as the walk goes on.
class KeyPages {
public:
    KeyPages(Table& table, int length) : table_(table), length_(std::max(length, 1)) {}
    // The first record, as Table::Get(op, key, record, length).
    Status Get(int op, void* key, void* record)
    {
        count_ = 0;
        at_ = 0;
        ask_ = kFirstPage;
        return table_.Get(op, key, record, length_);
    }
    // The record after the one given last; NotFound after the last.
    Status Next(void* record)
    {
        const auto size = static_cast<std::size_t>(length_);
        if (at_ == count_) {
            page_.resize(static_cast<std::size_t>(ask_) * size);
            int count = ask_;
            const int st = RecmanGetMany(table_.Handle(), B_GET_NEXT, key_.bytes, page_.data(),
                                         length_, &count);
            count_ = st == 0 ? static_cast<std::size_t>(std::max(count, 0)) : 0;
            at_ = 0;
            ask_ = std::min(ask_ * 4, kLastPage);
            if (st != 0)
                return {st, B_GET_NEXT, table_.File()};
            if (count_ == 0)
                return {B_END_OF_FILE, B_GET_NEXT, table_.File()};
        }
        std::memcpy(record, page_.data() + at_++ * size, size);
        return {};
    }

private:
    static constexpr int kFirstPage = 16, kLastPage = 256;
    Table& table_;
    int length_;
    KeyBuffer key_;
    std::vector<uint8_t> page_;
    std::size_t count_ = 0;
    std::size_t at_ = 0;
    int ask_ = kFirstPage;
};

// The records of a table in physical order, a page at a time: Next gives
// each record's first `length` bytes (zeros after a shorter one), its
// stored length and its position.
class StepPages {
public:
    StepPages(Table& table, int length) : table_(table), length_(std::max(length, 1)) {}
    // The next record (the first at the first call); NotFound after the
    // last. A caller that moves the table meanwhile (a read of a record
    // whole) puts it back on the record given last with Recall.
    Status Next(const uint8_t*& record, int& length, uint32_t& position)
    {
        if (at_ == count_) {
            if (moved_ && count_ > 0) {
                const Status back = table_.Recall(positions_[count_ - 1]);
                if (!back.Ok())
                    return back;
            }
            moved_ = false;
            const auto size = static_cast<std::size_t>(length_);
            page_.resize(static_cast<std::size_t>(ask_) * size);
            lengths_.resize(static_cast<std::size_t>(ask_));
            positions_.resize(static_cast<std::size_t>(ask_));
            const int op = started_ ? B_STEP_NEXT : B_STEP_FIRST;
            int count = ask_;
            const int st = RecmanStepMany(table_.Handle(), op, page_.data(), length_, &count,
                                          lengths_.data(), positions_.data());
            started_ = true;
            count_ = st == 0 ? static_cast<std::size_t>(std::max(count, 0)) : 0;
            at_ = 0;
            ask_ = std::min(ask_ * 4, kLastPage);
            if (st != 0)
                return {st, op, table_.File()};
            if (count_ == 0)
                return {B_END_OF_FILE, op, table_.File()};
        }
        const std::size_t i = at_++;
        record = page_.data() + i * static_cast<std::size_t>(length_);
        length = lengths_[i];
        position = positions_[i];
        return {};
    }
    // The table was moved off the page (see Next).
    void Moved() { moved_ = true; }

private:
    static constexpr int kFirstPage = 16, kLastPage = 256;
    Table& table_;
    int length_;
    std::vector<uint8_t> page_;
    std::vector<int> lengths_;
    std::vector<uint32_t> positions_;
    std::size_t count_ = 0;
    std::size_t at_ = 0;
    int ask_ = kFirstPage;
    bool started_ = false;
    bool moved_ = false;
};

}  // namespace bwps

#endif
