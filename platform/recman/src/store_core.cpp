/*
 * Gives the parts every Store shares: a monotonic millisecond clock, the merged byte runs its keys
 * read, a walk over a duplicate key and a batched first-match search, and the SQL text of each row
 * read. The walk and the search are built on the store's own keyQuery. The SQL builders spell the
 * table and the parameters through a ReadSql's table and functions, so each store gives only its
 * own dialect.
 */
#include "store_core.hpp"

#include <time.h>

#include <algorithm>
#include <cstring>

namespace recman {

int64_t nowMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // Seconds become milliseconds and the nanoseconds are cut down to whole milliseconds: 3 s and
    // 2,500,000 ns give 3002.
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void Store::noteKeyBytes()
{
    keyBytes_.clear();
    keyBytesKnown_ = true;
    for (const KeyDef& k : keys_)
        for (const Segment& g : k.segs) {
            // A segment's position counts from 1, so 0 means it has no place in the record and the
            // runs cannot be known whole. The other segments still add their runs: position 5 and
            // length 3 give the run [4, 7).
            if (g.position == 0)
                keyBytesKnown_ = false;
            else
                keyBytes_.emplace_back(uint32_t(g.position) - 1,
                                       uint32_t(g.position) - 1 + g.length);
        }
    std::sort(keyBytes_.begin(), keyBytes_.end());
    size_t kept = 0;
    for (const ByteRun& r : keyBytes_) {
        // Merges runs that overlap or touch once they are sorted: [0,4) and [4,6) become [0,6).
        // The max keeps [0,4) when [2,3) falls inside it.
        if (kept > 0 && r.first <= keyBytes_[kept - 1].second)
            keyBytes_[kept - 1].second = std::max(keyBytes_[kept - 1].second, r.second);
        else
            keyBytes_[kept++] = r;
    }
    keyBytes_.resize(kept);
}

int Store::keyWalk(int key, bool next, const std::string& enc, uint32_t pos, int limit,
                   RowSet& rows)
{
    const size_t had = rows.size();
    // First come the rows of the same key value past `pos`; only without an error and short of
    // `limit` are the keys past `enc` asked for the rest. With a limit of 512 and 200 rows found,
    // the second query asks for 312.
    int st = keyQuery(key, next ? KQ_EQ_AFTER : KQ_EQ_BEFORE, &enc, pos, limit, rows, true);
    const int got = int(rows.size() - had);
    if (!st && got < limit)
        st = keyQuery(key, next ? KQ_GT : KQ_LT, &enc, 0, limit - got, rows, true);
    return st;
}

int Store::firstFrom(int order, int by, const std::string& enc, uint32_t at,
                     const std::string& match, Row& row, bool& found)
{
    found = false;
    constexpr int kBatch = 512;
    const KeyDef& o = keys_[size_t(order)];
    const KeyDef& b = keys_[size_t(by)];
    RowSet rows;
    std::string e;
    int st = keyQuery(order, KQ_FIRST, nullptr, 0, kBatch, rows);
    while (!st && !rows.empty()) {
        for (size_t i = 0; i < rows.size(); ++i) {
            const uint8_t* d = rows.data(i);
            const size_t len = rows.items[i].len;
            // A row too short to hold `match` at `at`, or differing there, is skipped; an empty
            // `match` lets every row through.
            if (!match.empty() && (size_t(at) + match.size() > len ||
                                   std::memcmp(d + at, match.data(), match.size())))
                continue;
            encodeRecordKey(b, d, len, e);
            // The `by` key's encoding is compared bytewise with `enc`; a row below it is skipped.
            if (e.compare(enc) < 0)
                continue;
            row = rows.row(i);
            found = true;
            return 0;
        }
        // A batch short of kBatch means the order is used up: the result is 0 with `found` still
        // false.
        if (rows.size() < size_t(kBatch))
            return 0;
        const size_t last = rows.size() - 1;
        encodeRecordKey(o, rows.data(last), rows.items[last].len, e);
        const uint32_t pos = rows.items[last].pos;
        rows.clear();
        // The next batch resumes past the last row read. With duplicates its position breaks the
        // tie, so rows sharing its key value are neither skipped nor read twice.
        st = o.duplicates ? keyWalk(order, true, e, pos, kBatch, rows)
                          : keyQuery(order, KQ_GT, &e, 0, kBatch, rows);
    }
    return st;
}

namespace {
const char* const kRowColumns = "SELECT pos, ver, data FROM ";
}  // namespace

std::string keyQuerySql(const ReadSql& s, KeyQuery q, const std::string& key, bool posInOrder,
                        bool eqProbe)
{
    const std::string head = kRowColumns + s.table + " WHERE " + key;
    const std::string asc = posInOrder ? key + ", pos" : key;
    const std::string desc = posInOrder ? key + " DESC, pos DESC" : key + " DESC";
    const std::string k = s.param(1, true);
    if (q == KQ_EQ && !eqProbe)
        q = KQ_GE;  // the key's index serves the search at or after it
    switch (q) {
        case KQ_GE:
        case KQ_GT:
        case KQ_LE:
        case KQ_LT: {
            // Indexing by `q` holds only while KQ_GE through KQ_LT are 0 to 3 in this order.
            static const char* const kOps[] = {" >= ", " > ", " <= ", " < "};
            return head + kOps[q] + k + " ORDER BY " + (q == KQ_GE || q == KQ_GT ? asc : desc) +
                   " LIMIT " + s.limitParam(1);
        }
        case KQ_EQ:
            return head + " = " + k + (posInOrder ? " ORDER BY pos" : "") + " LIMIT " +
                   s.limitParam(1);
        case KQ_EQ_AFTER:
        case KQ_EQ_BEFORE: {
            const bool after = q == KQ_EQ_AFTER;
            return head + " = " + k + (after ? " AND pos > " : " AND pos < ") + s.param(2, false) +
                   (after ? " ORDER BY pos" : " ORDER BY pos DESC") + " LIMIT " + s.limitParam(2);
        }
        case KQ_FIRST:
        case KQ_LAST:
            return kRowColumns + s.table + " ORDER BY " + (q == KQ_FIRST ? asc : desc) + " LIMIT " +
                   s.limitParam(0);
        default:
            return "";
    }
}

std::string stepSql(const ReadSql& s, int dir)
{
    std::string sql = kRowColumns + s.table + " ";
    // Only dir 1 and 2 take a position parameter, so the limit comes after 1 parameter there and
    // after 0 for dir 0 and 3.
    if (dir == 1 || dir == 2)
        sql += std::string("WHERE pos ") + (dir == 1 ? "> " : "< ") + s.param(1, false) + " ";
    sql += dir >= 2 ? "ORDER BY pos DESC" : "ORDER BY pos";
    return sql + " LIMIT " + s.limitParam(dir == 1 || dir == 2 ? 1 : 0);
}

std::string byPositionSql(const ReadSql& s)
{
    return kRowColumns + s.table + " WHERE pos = " + s.param(1, false);
}

std::string countSql(const ReadSql& s)
{
    return "SELECT count(*) FROM " + s.table;
}

std::string rowAtRankSql(const ReadSql& s, const std::string& key)
{
    return kRowColumns + s.table + " ORDER BY " + key + ", pos LIMIT 1 OFFSET " + s.param(1, false);
}

std::string rankOfSql(const ReadSql& s, const std::string& key)
{
    const std::string k = s.param(1, true);
    // Counts the rows before the given one in (key, pos) order, the same order rowAtRankSql reads.
    // The rank it gives therefore leads rowAtRank back to that row.
    return "SELECT count(*) FROM " + s.table + " WHERE " + key + " < " + k + " OR (" + key + " = " +
           k + " AND pos < " + s.param(2, false) + ")";
}

}  // namespace recman
