#include "store_core.hpp"

#include <time.h>

namespace recman {

int64_t nowMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int Store::keyWalk(int key, bool next, const std::string& enc, uint32_t pos, int limit,
                   RowSet& rows)
{
    const size_t had = rows.size();
    int st = keyQuery(key, next ? KQ_EQ_AFTER : KQ_EQ_BEFORE, &enc, pos, limit, rows, true);
    const int got = int(rows.size() - had);
    if (!st && got < limit)
        st = keyQuery(key, next ? KQ_GT : KQ_LT, &enc, 0, limit - got, rows, true);
    return st;
}

}  // namespace recman
