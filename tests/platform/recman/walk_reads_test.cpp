// What a walk over a file costs in rows read, and a key made over a file of
// many records. The rows the record manager reads are counted where it
// takes them from its store: the rows a local file's statements step
// through, the rows of a server's answers.
#include <dlfcn.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "recman_fixture.hpp"

using namespace rmtest;

namespace {

std::atomic<long> gRows{0};

template <class F>
F Real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int sqlite3_step(sqlite3_stmt* s)
{
    static const auto real = Real<int (*)(sqlite3_stmt*)>("sqlite3_step");
    const int rc = real(s);
    if (rc == SQLITE_ROW)
        ++gRows;
    return rc;
}

int PQntuples(const PGresult* r)
{
    static const auto real = Real<int (*)(const PGresult*)>("PQntuples");
    const int n = real(r);
    if (r != nullptr && PQresultStatus(r) == PGRES_TUPLES_OK)
        gRows += n;
    return n;
}

}  // extern "C"

namespace {

#pragma pack(push, 1)
struct Item {
    int32_t id;     // key 0: integer, unique
    char state;     // 'A' or 'I'
    char code[11];  // text in mixed case
};
#pragma pack(pop)
static_assert(sizeof(Item) == 16);

Item item(int id)
{
    Item r{};
    r.id = id;
    r.state = id % 3 == 0 ? 'I' : 'A';
    // codes out of the order of the ids, in both cases
    const int n = (id * 7919) % 100000;
    std::snprintf(r.code, sizeof r.code, "%c%05d", (id % 2) ? 'p' : 'P', n);
    return r;
}

class Walks : public RecmanTest {
protected:
    void fill(int n)
    {
        h = make("w.db", 16, {{1, 4, KF_EXTENDED, KT_INTEGER}}, 1);
        ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
        for (int i = 1; i <= n; ++i) {
            Item r = item(i);
            ASSERT_EQ(BtrWrite(B_INSERT, h, nullptr, &r, 16), 0);
        }
        ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);
    }
    uint16_t h = 0;
};

// A walk by key or by position that writes each record it reads (through
// the handle it reads with, or another one on the file) reads each record
// about once, not a batch of the records after it for each.
TEST_F(Walks, AWalkThatUpdatesEachRecordReadsEachRecordAboutOnce)
{
    constexpr int kRecords = 3000;
    fill(kRecords);
    uint16_t other = 0;
    ASSERT_EQ(BtrOpenFile(&other, path("w.db").c_str(), 0, 0), 0);
    struct Case {
        const char* name;
        int first, next;
        bool otherHandle;
    } cases[] = {
        {"by key, the same handle", B_GET_FIRST, B_GET_NEXT, false},
        {"by key, another handle", B_GET_FIRST, B_GET_NEXT, true},
        {"by position, the same handle", B_STEP_FIRST, B_STEP_NEXT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long before = gRows.load();
        int32_t key = 0;
        Item r{};
        int seen = 0;
        for (int st = BtrGet(c.first, h, &key, &r, 16); st == 0;
             st = BtrGet(c.next, h, &key, &r, 16)) {
            ++seen;
            r.code[10] = char('0' + (r.code[10] == '0' ? 1 : 0));
            if (c.otherHandle) {
                int32_t k = r.id;
                Item again{};
                ASSERT_EQ(BtrGet(B_GET_EQUAL, other, &k, &again, 16), 0);
                ASSERT_EQ(BtrWrite(B_UPDATE, other, &k, &r, 16), 0);
            } else {
                ASSERT_EQ(BtrWrite(B_UPDATE, h, &key, &r, 16), 0);
            }
        }
        const long rows = gRows.load() - before;
        EXPECT_EQ(seen, kRecords) << "every record once";
        // the other handle reads each record itself too
        EXPECT_LT(rows, (c.otherHandle ? 5 : 3) * kRecords) << "rows read";
    }
}

// A walk that writes nothing still reads in large batches: a few reads a
// batch, not a read a record.
TEST_F(Walks, AWalkThatWritesNothingReadsEachRecordOnce)
{
    constexpr int kRecords = 3000;
    fill(kRecords);
    const long before = gRows.load();
    int32_t key = 0;
    Item r{};
    int seen = 0;
    for (int st = BtrGet(B_GET_FIRST, h, &key, &r, 16); st == 0;
         st = BtrGet(B_GET_NEXT, h, &key, &r, 16))
        ++seen;
    EXPECT_EQ(seen, kRecords);
    EXPECT_LT(gRows.load() - before, 2 * kRecords);
}

// A key made over a file of many records (more than a round trip of the
// server's key build takes) orders them as their own bytes say: the status,
// then the code without regard to case, duplicates in the order written;
// records written after it enter it, and dropping it leaves the file's keys.
TEST_F(Walks, AKeyMadeOverManyRecordsOrdersEveryRecordByItsBytes)
{
    constexpr int kRecords = 10000;
    fill(kRecords);
    auto block = segBlock({{5, 1, KF_DUPLICATES | KF_MODIFIABLE | KF_SEGMENTED},
                           {6, 11, KF_DUPLICATES | KF_MODIFIABLE | KF_NO_CASE}},
                          0);
    ASSERT_EQ(BtrCreateSupIndex(h, int(block.size()), block.data()), 0);
    int keyNo = -1;
    ASSERT_EQ(BtrGetDefaults(h, &keyNo, nullptr), 0);
    ASSERT_EQ(keyNo, 1);
    Item late = item(kRecords + 1);
    ASSERT_EQ(BtrWrite(B_INSERT, h, nullptr, &late, 16), 0);

    std::vector<Item> want;
    for (int i = 1; i <= kRecords + 1; ++i)
        want.push_back(item(i));
    auto upper = [](const Item& x) {
        std::string s(x.code, strnlen(x.code, sizeof x.code));
        for (char& ch : s)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        return s;
    };
    std::stable_sort(want.begin(), want.end(), [&](const Item& a, const Item& b) {
        if (a.state != b.state)
            return a.state < b.state;
        return upper(a) < upper(b);
    });
    std::vector<int32_t> got;
    char kb[16] = {};
    Item r{};
    for (int st = BtrGet(B_GET_FIRST, h, kb, &r, 16); st == 0;
         st = BtrGet(B_GET_NEXT, h, kb, &r, 16))
        got.push_back(r.id);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], want[i].id) << "row " << i;

    // a search by the key: the first inactive record
    std::memset(kb, 0, sizeof kb);
    kb[0] = 'I';
    ASSERT_EQ(BtrGet(B_GET_GE, h, kb, &r, 16), 0);
    const auto firstInactive =
        std::find_if(want.begin(), want.end(), [](const Item& x) { return x.state == 'I'; });
    EXPECT_EQ(r.id, firstInactive->id);

    ASSERT_EQ(BtrDropSupIndex(h, 1), 0);
    uint8_t stat[RECMAN_STAT_BUFFER];
    ASSERT_EQ(BtrStat(h, stat), 0);
    EXPECT_EQ(stat[4], 1);
    EXPECT_EQ(BtrGetRecordCount(h), kRecords + 1);
}

}  // namespace

namespace {

// The first record in the order of one key whose value of another key is
// at or after a text (and whose bytes match, when asked): the same record
// on either store, found in one read; the handle then walks on from it in
// its own order.
TEST_F(Walks, TheFirstRecordInOneOrderFromAValueOfAnotherKey)
{
    constexpr int kRecords = 1500;  // more than a batch of the local walk
    fill(kRecords);
    // key 1: the code without regard to case, duplicates
    auto block = segBlock({{6, 11, KF_DUPLICATES | KF_MODIFIABLE | KF_NO_CASE}}, 0);
    ASSERT_EQ(BtrCreateSupIndex(h, int(block.size()), block.data()), 0);
    // the order walked: key 0 (the id)
    ASSERT_EQ(BtrSetDefaults(h, 0, -1), 0);
    auto upper = [](const Item& x) {
        std::string s(x.code, strnlen(x.code, sizeof x.code));
        for (char& ch : s)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        return s;
    };
    struct Case {
        const char* name;
        const char* from;
        const char* match;  // the state, or null
    } cases[] = {
        {"any record", "P5", nullptr},     {"small letters", "p99", nullptr},
        {"active ones", "P99", "A"},       {"inactive ones", "p9", "I"},
        {"past every code", "Q", nullptr}, {"from the start", "", "I"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.from;
        for (char& ch : text)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        int want = 0;
        for (int i = 1; i <= kRecords && want == 0; ++i) {
            const Item x = item(i);
            if (upper(x).compare(text) >= 0 && (!c.match || x.state == c.match[0]))
                want = i;
        }
        char from[16] = {};
        std::memcpy(from, c.from, std::strlen(c.from));
        Item r{};
        int32_t key = 0;
        const int st = RecmanGetFirstFrom(h, 1, from, 4, c.match ? 1 : 0, c.match, &r, 16, &key);
        if (want == 0) {
            EXPECT_EQ(st, B_END_OF_FILE);
            continue;
        }
        ASSERT_EQ(st, 0);
        EXPECT_EQ(r.id, want);
        EXPECT_EQ(key, want) << "the key of the order walked";
        ASSERT_EQ(BtrGet(B_GET_NEXT, h, &key, &r, 16), 0);
        EXPECT_EQ(r.id, want + 1) << "get next goes on in the order walked";
    }
}

}  // namespace
