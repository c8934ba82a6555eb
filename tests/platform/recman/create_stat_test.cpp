// File creation, statistics, opening (also of damaged files), client block,
// ordinals and table objects.
#include <sqlite3.h>
#include "tests/support/privileges.h"

#include <fstream>

#include "recman_fixture.hpp"

using namespace rmtest;

namespace {

// Offset of the 16-bit length word kept in the last two bytes of the stat buffer. It gives the
// size of the stat data: a 16-byte header, then 16 bytes per segment, then any collating sequence.
constexpr int kStatLen = RECMAN_STAT_BUFFER - 2;

// One create scenario. A status of 0 means creation must succeed, and only then are keys and
// segments compared with what BtrStat reports; any other status must come back from BtrCreateFile
// and leave no file behind.
struct CreateCase {
    const char* what;
    int recordLength;
    int pageSize;
    int byte4;
    std::vector<Seg> segs;
    int status;
    int keys;      // keys in the created file
    int segments;  // segments in the created file
};

TEST_F(RecmanTest, CreateCountsKeysStopsAtZeroSegmentAndRejectsBadSpecs)
{
    const std::vector<CreateCase> cases = {
        {"two keys, first of two segments",
         40,
         4096,
         2,
         {{1, 4, 0x10}, {5, 4, 0}, {9, 8, 1}},
         0,
         2,
         3},
        {"byte 4 holds the segment count",
         40,
         4096,
         3,
         {{1, 4, 0x10}, {5, 4, 0}, {9, 8, 1}},
         0,
         2,
         3},
        {"byte 4 smaller than the keys given", 40, 4096, 1, {{1, 4, 0}, {9, 8, 1}}, 0, 1, 1},
        {"no keys at all", 40, 4096, 0, {}, 0, 0, 0},
        {"last key left open",
         40,
         4096,
         2,
         {{1, 4, 0}, {9, 8, 0x10}},
         B_INVALID_KEY_POSITION,
         0,
         0},
        {"segment past the record end", 40, 4096, 1, {{35, 8, 0}}, B_INVALID_KEY_POSITION, 0, 0},
        {"position 0", 40, 4096, 1, {{0, 8, 0}}, B_INVALID_KEY_POSITION, 0, 0},
        {"integer of width 3",
         40,
         4096,
         1,
         {{1, 3, 0x100, KT_INTEGER}},
         B_INVALID_KEY_LENGTH,
         0,
         0},
        {"float of width 2", 40, 4096, 1, {{1, 2, 0x100, KT_FLOAT}}, B_INVALID_KEY_LENGTH, 0, 0},
        {"unknown extended type", 40, 4096, 1, {{1, 4, 0x100, 3}}, B_INVALID_KEY_TYPE, 0, 0},
        {"page size not a multiple of 512", 40, 1000, 1, {{1, 4, 0}}, B_PAGE_SIZE_ERROR, 0, 0},
        {"record length 0", 0, 4096, 1, {{1, 4, 0}}, B_INVALID_RECORD_LENGTH, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The spec takes the record length, the value stored in byte 4 and the page size. The key
        // block gets the segments padded to 64 entries.
        auto spec = fileSpec(c.recordLength, c.byte4, 0, c.pageSize);
        auto block = segBlock(c.segs, 64);
        const std::string p = path("c.db");
        // Each case reuses the same name, so a file left by an earlier case is removed first.
        // Otherwise the no-file check after a failed creation could fail because of a leftover.
        std::filesystem::remove(p);
        ASSERT_EQ(BtrCreateFile(p.c_str(), spec.data(), block.data()), c.status);
        if (c.status) {
            EXPECT_FALSE(std::filesystem::exists(p)) << "a failed creation leaves no file";
            continue;
        }
        uint16_t h = 0;
        ASSERT_EQ(BtrOpenFile(&h, p.c_str(), 0, 0), 0);
        uint8_t st[RECMAN_STAT_BUFFER];
        ASSERT_EQ(BtrStat(h, st), 0);
        EXPECT_EQ(st[4], c.keys);
        // The length word counts the header and every segment. With three segments it must read 16
        // + 16 * 3 = 64; with no keys it is just 16.
        EXPECT_EQ(get16(st + kStatLen), 16 + 16 * c.segments);
        BtrCloseFile(h);
    }
}

TEST_F(RecmanTest, StatIsByteExactWithSegmentsCountAndCollatingSequence)
{
    // key 0: integer at 1 (4) + string at 5 (6); key 1: string with the
    // alternate collating sequence, duplicates; key 2: descending float.
    const std::vector<Seg> segs = {{1, 4, 0x100 | 0x10, KT_INTEGER},
                                   {5, 6, 0},
                                   {11, 10, KF_DUPLICATES | KF_MODIFIABLE | KF_ALT_COLLATE},
                                   {21, 8, 0x100 | KF_DESCENDING | KF_DUPLICATES, KT_FLOAT}};
    // Record length 32, three keys over four segments, and the variable-length file flag. The flag
    // must come back unchanged in the stat header word at offset 10.
    uint16_t h = make("s.db", 32, segs, 3, FF_VARIABLE);
    uint8_t rec[32] = {};
    for (int i = 1; i <= 3; ++i) {
        // Only the first four bytes differ between records. The integer at position 1 heads key 0,
        // which has no duplicates flag, so the three inserts must each carry a distinct value.
        std::memcpy(rec, &i, 4);
        ASSERT_EQ(BtrWrite(B_INSERT, h, nullptr, rec, 32), 0);
    }
    uint8_t st[RECMAN_STAT_BUFFER];
    // The buffer is filled with 0xEE rather than zeros. A field BtrStat never writes then cannot
    // match a zero by chance.
    std::memset(st, 0xEE, sizeof st);
    ASSERT_EQ(BtrStat(h, st), 0);
    // The header layout the checks expect: record length at 0, page size at 2, key count at 4, a
    // 32-bit record count at 6 and file flags at 10.
    EXPECT_EQ(get16(st), 32);
    EXPECT_EQ(get16(st + 2), 4096);
    EXPECT_EQ(st[4], 3);
    EXPECT_EQ(get32(st + 6), 3u);
    EXPECT_EQ(get16(st + 10), FF_VARIABLE);
    for (size_t i = 0; i < segs.size(); ++i) {
        // The segments follow the header, 16 bytes each: position at +0, length at +2, flags at +4
        // and the extended type byte at +10.
        const uint8_t* s = st + 16 + 16 * i;
        EXPECT_EQ(get16(s), segs[i].pos);
        EXPECT_EQ(get16(s + 2), segs[i].len);
        EXPECT_EQ(get16(s + 4), segs[i].flags);
        EXPECT_EQ(s[10], segs[i].type);
    }
    const int len = get16(st + kStatLen);
    // The total is 16 + 64 + 265 = 345. Because 345 - 16 = 329 is odd, a reader can tell the
    // 265-byte collating sequence is appended, while segment entries alone always add an even
    // amount.
    ASSERT_EQ(len, 16 + 4 * 16 + 265);
    EXPECT_EQ((len - 16) % 2, 1) << "odd length tells that a collating sequence follows";
    uint8_t acs[265];
    ASSERT_EQ(BtrGetAltCollating(acs), 0);
    EXPECT_EQ(acs[0], 0xAC);
    // The appended sequence starts right after the four segments, at 16 + 64 = 80. It must equal
    // what BtrGetAltCollating returns.
    EXPECT_EQ(std::memcmp(st + 16 + 64, acs, 265), 0);
    EXPECT_EQ(BtrGetRecordCount(h), 3);

    uint8_t info[1824];
    std::memset(info, 0xFF, sizeof info);
    // BtrGetKeyInfo fills the buffer and returns a pointer to the first segment of the requested
    // key. Key 0 uses two segments, so key 1 starts at 16 + 2 * 16 = 48, and its first segment is
    // the string at position 11.
    auto* k1 = static_cast<uint8_t*>(BtrGetKeyInfo(h, info, 1));
    ASSERT_EQ(k1, info + 16 + 2 * 16);
    EXPECT_EQ(get16(k1), 11);
    // the keys without the count: a lookup asks for them a row at a time
    EXPECT_EQ(std::memcmp(info, st, 6), 0);
    // The key-info copy matches the stat bytes except for the 32-bit record count, which is
    // written as zero.
    EXPECT_EQ(get32(info + 6), 0u);
    EXPECT_EQ(std::memcmp(info + 10, st + 10, size_t(len) - 10), 0);
    // Only keys 0 to 2 exist, so asking for key 3 yields no pointer.
    EXPECT_EQ(BtrGetKeyInfo(h, info, 3), nullptr);
}

TEST_F(RecmanTest, OpenGivesClearStatusesAndNeverCrashesOnForeignOrDamagedFiles)
{
    RMTEST_LOCAL_ONLY();
    // The handle starts at a non-zero value. This proves that a failed open clears it to 0.
    uint16_t h = 7;
    EXPECT_EQ(BtrOpenFile(&h, path("missing.db").c_str(), 0, 0), B_FILE_NOT_FOUND);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(BtrOpenFile(&h, path("nodir/x.db").c_str(), 0, 0), B_FILE_NOT_FOUND);
    EXPECT_EQ(BtrOpenFile(&h, nullptr, 0, 0), B_INVALID_FILE_NAME);
    // The test folder itself is a directory, not a data file, and must be refused with a status.
    EXPECT_EQ(BtrOpenFile(&h, dir_.c_str(), 0, 0), B_NOT_A_RECORD_FILE);

    std::ofstream(path("empty.db")).close();
    EXPECT_EQ(BtrOpenFile(&h, path("empty.db").c_str(), 0, 0), B_NOT_A_RECORD_FILE);
    std::ofstream(path("text.db")) << "this is a plain text file, not a data file\n";
    EXPECT_EQ(BtrOpenFile(&h, path("text.db").c_str(), 0, 0), B_NOT_A_RECORD_FILE);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path("foreign.db").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE t(a); INSERT INTO t VALUES(1);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(BtrOpenFile(&h, path("foreign.db").c_str(), 0, 0), B_NOT_A_RECORD_FILE);

    // One of our files with its pages overwritten by garbage, past the header.
    {
        // 300 records, each keyed by an eight-digit number in its first 8 bytes. This spreads data
        // over many pages beyond the header.
        uint16_t g = make("damaged.db", 100, {{1, 8, 0}}, 1);
        uint8_t rec[100];
        for (int i = 0; i < 300; ++i) {
            std::snprintf(reinterpret_cast<char*>(rec), sizeof rec, "%08d", i);
            ASSERT_EQ(BtrWrite(B_INSERT, g, nullptr, rec, 100), 0);
        }
        BtrCloseFile(g);
    }
    {
        // The bytes written follow the pattern i * 7919 % 251. For example, byte 1 is 7919 - 251 *
        // 31 = 138. They go in from offset 120, so the start of the header stays intact.
        std::fstream f(path("damaged.db"), std::ios::in | std::ios::out | std::ios::binary);
        std::vector<char> junk(20000);
        for (size_t i = 0; i < junk.size(); ++i)
            junk[i] = char(i * 7919 % 251);
        f.seekp(120);
        f.write(junk.data(), std::streamsize(junk.size()));
    }
    const int st = BtrOpenFile(&h, path("damaged.db").c_str(), 0, 0);
    // Opening may still succeed because the header is untouched. In that case a walk of up to 401
    // reads over 300 records must stop with an I/O or not-a-record-file status; reaching end of
    // file cleanly would not pass.
    if (st == 0) {
        uint8_t rec[100], key[8];
        int r = BtrGet(B_GET_FIRST, h, key, rec, 100);
        for (int i = 0; i < 400 && r == 0; ++i)
            r = BtrGet(B_GET_NEXT, h, key, rec, 100);
        EXPECT_TRUE(r == B_IO_ERROR || r == B_NOT_A_RECORD_FILE) << r;
    } else {
        EXPECT_TRUE(st == B_IO_ERROR || st == B_NOT_A_RECORD_FILE) << st;
    }
}

// Runs without the super-user's rights (permission bits do not bind the
// super-user), in a forked child; it answers the number of the first check
// that failed.
TEST_F(RecmanTest, AReadOnlyFileOpensForReading)
{
    RMTEST_LOCAL_ONLY();
    uint16_t h = make("ro.db", 8, {{1, 8, 0}}, 1);
    ASSERT_EQ(BtrWrite(B_INSERT, h, nullptr, const_cast<char*>("readonly"), 8), 0);
    BtrCloseFile(h);
    ASSERT_TRUE(bwpstest::GiveToUnprivileged(dir_));
    std::filesystem::permissions(path("ro.db"), std::filesystem::perms::owner_read);
    const std::string file = path("ro.db");
    const std::string folder = dir_;
    // Each check in the child returns its own number, so a non-zero result names the first step
    // that failed.
    const int failed = bwpstest::RunUnprivileged([&] {
        uint16_t ro = 0;
        if (BtrOpenFile(&ro, file.c_str(), 0, 0) != 0)
            return 1;
        char rec[8], key[8];
        // A single no-wait lock added to the read is still granted on a file opened without write
        // access.
        if (BtrGet(B_GET_FIRST + B_LOCK_SINGLE_NOWAIT, ro, key, rec, 8) != 0)
            return 2;
        if (std::string(rec, 8) != "readonly")
            return 3;
        if (BtrWrite(B_UPDATE, ro, nullptr, rec, 8) != B_PERMISSION_ERROR)
            return 4;
        if (BtrWrite(B_INSERT, ro, nullptr, rec, 8) != B_PERMISSION_ERROR)
            return 5;
        BtrCloseFile(ro);
        // The folder is made read-only inside the child as well. It is restored before returning
        // 0, and the parent restores it again in case the child stopped early.
        std::filesystem::permissions(
            folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        if (BtrOpenFile(&ro, file.c_str(), 0, 0) != 0)
            return 6;  // read-only folder too
        if (BtrGet(B_GET_FIRST, ro, key, rec, 8) != 0)
            return 7;
        BtrCloseFile(ro);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        return 0;
    });
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
    EXPECT_EQ(failed, 0);
}

TEST_F(RecmanTest, OneFileThroughSeveralHandlesEachWithItsOwnPositionAndKey)
{
    uint16_t a = make("m.db", 8, {{1, 4, 0}, {5, 4, 1}}, 2);
    std::vector<uint16_t> hs;
    // Five open modes, including a negative one, must all give independent handles on the already
    // open file.
    for (int mode : {0, 256, 512, 1024, -100}) {
        uint16_t h = 0;
        ASSERT_EQ(BtrOpenFile(&h, path("m.db").c_str(), mode, 0), 0) << "mode " << mode;
        hs.push_back(h);
    }
    // Records are written through the first handle and read through the others. Key 0 is the first
    // four bytes and key 1 the last four, so key 1 orders them in reverse: xxxx, yyyy, zzzz.
    for (const char* r : {"aaaazzzz", "bbbbyyyy", "ccccxxxx"})
        ASSERT_EQ(BtrWrite(B_INSERT, a, nullptr, const_cast<char*>(r), 8), 0);
    // Nine bytes with the last left zero, so EXPECT_STREQ can read the 8-byte record as a string.
    char rec[9] = {}, key[8];
    // Only hs[0] switches its default to key 1. Its first record becomes ccccxxxx, while hs[1]
    // still reads by key 0 and sees aaaazzzz.
    ASSERT_EQ(BtrSetDefaults(hs[0], 1, -1), 0);
    ASSERT_EQ(BtrGet(B_GET_FIRST, hs[0], key, rec, 8), 0);
    EXPECT_STREQ(rec, "ccccxxxx");
    ASSERT_EQ(BtrGet(B_GET_FIRST, hs[1], key, rec, 8), 0);
    EXPECT_STREQ(rec, "aaaazzzz");
    ASSERT_EQ(BtrGet(B_GET_NEXT, hs[0], key, rec, 8), 0);
    EXPECT_STREQ(rec, "bbbbyyyy");
    int k = -1, second = -1;
    BtrGetDefaults(hs[1], &k, &second);
    EXPECT_EQ(k, 0);
    EXPECT_EQ(BtrCloseFile(hs[2]), 0);
    // Closing a handle twice gives a not-open status the second time, and the other handles keep
    // working.
    EXPECT_EQ(BtrCloseFile(hs[2]), B_FILE_NOT_OPEN);
    EXPECT_EQ(BtrGet(B_GET_NEXT, hs[1], key, rec, 8), 0) << "the other handles stay open";
}

TEST_F(RecmanTest, AClosedDataFileIsOneFileThatCanBeCopiedAndRenamed)
{
    RMTEST_LOCAL_ONLY();
    uint16_t h = make("one.db", 8, {{1, 8, 0}}, 1);
    for (const char* r : {"first   ", "second  "})
        ASSERT_EQ(BtrWrite(B_INSERT, h, nullptr, const_cast<char*>(r), 8), 0);
    ASSERT_EQ(BtrCloseFile(h), 0);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
        names.push_back(e.path().filename().string());
    // After the last close the folder holds exactly the one data file, with no side files, so
    // copying that single file carries all the data.
    EXPECT_EQ(names, std::vector<std::string>{"one.db"});
    std::filesystem::copy_file(path("one.db"), path("copy.db"));
    std::filesystem::rename(path("one.db"), path("moved.db"));
    for (const char* name : {"copy.db", "moved.db"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(BtrOpenFile(&h, path(name).c_str(), 0, 0), 0);
        char rec[8], key[8];
        ASSERT_EQ(BtrGet(B_GET_LAST, h, key, rec, 8), 0);
        EXPECT_EQ(std::string(rec, 8), "second  ");
        EXPECT_EQ(BtrGetRecordCount(h), 2);
        BtrCloseFile(h);
    }
}

TEST_F(RecmanTest, CreateReplacesAClosedFileButNotAnOpenOne)
{
    RMTEST_LOCAL_ONLY();
    uint16_t h = make("r.db", 8, {{1, 8, 0}}, 1);
    char rec[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    ASSERT_EQ(BtrWrite(B_INSERT, h, nullptr, rec, 8), 0);
    auto spec = fileSpec(8, 1);
    auto block = segBlock({{1, 8, 0}});
    // Creating over a file that is still open is refused, and the existing record survives.
    EXPECT_EQ(BtrCreateFile(path("r.db").c_str(), spec.data(), block.data()), B_FILE_IN_USE);
    EXPECT_EQ(BtrGetRecordCount(h), 1);
    BtrCloseFile(h);
    // Once the handle is closed, the same create replaces the file, and the reopened file is
    // empty.
    ASSERT_EQ(BtrCreateFile(path("r.db").c_str(), spec.data(), block.data()), 0);
    ASSERT_EQ(BtrOpenFile(&h, path("r.db").c_str(), 0, 0), 0);
    EXPECT_EQ(BtrGetRecordCount(h), 0);

    // a file renamed over one that is still open waits until that one closes
    ASSERT_EQ(BtrWrite(B_INSERT, h, nullptr, rec, 8), 0);
    ASSERT_EQ(BtrCreateFile(path("new.db").c_str(), spec.data(), block.data()), 0);
    std::filesystem::rename(path("new.db"), path("r.db"));
    uint16_t h2 = 0;
    // The name now belongs to the renamed new file, yet opening it is refused while the old handle
    // lives. The "/./" spelling shows the in-use check does not depend on the exact path string
    // given.
    EXPECT_EQ(BtrOpenFile(&h2, (dir_.string() + "/./r.db").c_str(), 0, 0), B_FILE_IN_USE);
    EXPECT_EQ(BtrCreateFile(path("r.db").c_str(), spec.data(), block.data()), B_FILE_IN_USE);
    EXPECT_EQ(BtrGetRecordCount(h), 1) << "the old file goes on for its handle";
    BtrCloseFile(h);
    // After the old handle closes, the name opens the renamed, empty file.
    ASSERT_EQ(BtrOpenFile(&h2, path("r.db").c_str(), 0, 0), 0);
    EXPECT_EQ(BtrGetRecordCount(h2), 0);
}

TEST_F(RecmanTest, ClientBlockIsKeptAndAZeroBlockEndsTheSession)
{
    uint8_t block[RECMAN_CLIENT_BLOCK] = {};
    // The test places text at offset 432 and sets byte 868. BtrGetClientConfig must return the
    // whole block byte for byte.
    std::strcpy(reinterpret_cast<char*>(block + 432), "/data/company");
    block[868] = 1;
    ASSERT_EQ(BtrSetClientConfig(block), 0);
    uint16_t h = make("z.db", 8, {{1, 8, 0}}, 1);
    uint8_t back[RECMAN_CLIENT_BLOCK];
    ASSERT_EQ(BtrGetClientConfig(back), 0);
    EXPECT_EQ(std::memcmp(block, back, sizeof block), 0);
    EXPECT_EQ(BtrGetRecordCount(h), 0) << "a non-zero block leaves the handles open";
    std::memset(block, 0, sizeof block);
    // Setting an all-zero block closes every open handle. The record count then answers -1 and
    // reads give file-not-open.
    ASSERT_EQ(BtrSetClientConfig(block), 0);
    EXPECT_EQ(BtrGetRecordCount(h), -1);
    char rec[8];
    EXPECT_EQ(BtrGet(B_GET_FIRST, h, rec, rec, 8), B_FILE_NOT_OPEN);
}

TEST_F(RecmanTest, EveryOrdinalGivesItsCall)
{
    // Each ordinal must resolve to exactly this function address.
    const std::vector<std::pair<int, void*>> table = {
        {1, (void*)&BtrCreateFile},        {2, (void*)&BtrGetAltCollating},
        {102, (void*)&BtrGetVersion},      {200, (void*)&BtrSetClientConfig},
        {201, (void*)&BtrGetClientConfig}, {202, (void*)&BtrOpenFile},
        {203, (void*)&BtrCloseFile},       {205, (void*)&BtrGet},
        {206, (void*)&BtrPosition},        {207, (void*)&BtrSetDefaults},
        {208, (void*)&BtrUnlock},          {209, (void*)&BtrWrite},
        {210, (void*)&BtrDropSupIndex},    {211, (void*)&BtrCall211},
        {212, (void*)&BtrCall212},         {213, (void*)&BtrStat},
        {216, (void*)&BtrCreateSupIndex},  {217, (void*)&BtrGetDefaults},
        {218, (void*)&BtrCall218},         {219, (void*)&BtrGetRecordCount},
        {220, (void*)&BtrLockDelay},       {227, (void*)&BtrGetKeyInfo},
        {300, (void*)&BtrTableCreate},     {301, (void*)&BtrTableOpen},
        {303, (void*)&BtrTableClose},      {304, (void*)&BtrTableFree},
    };
    for (const auto& [n, fn] : table)
        EXPECT_EQ(RecmanOrdinal(n), fn) << "ordinal " << n;
    // Numbers inside the gaps and just past the ends of the table resolve to null.
    for (int n : {0, 3, 204, 214, 299, 305})
        EXPECT_EQ(RecmanOrdinal(n), nullptr) << "ordinal " << n;
    // called through the ordinal, as the callers do
    auto open = reinterpret_cast<int (*)(uint16_t*, const char*, int, int)>(RecmanOrdinal(202));
    uint16_t h = 0;
    EXPECT_EQ(open(&h, path("none.db").c_str(), 0, 0), B_FILE_NOT_FOUND);
}

TEST_F(RecmanTest, TableObjectOpensAFileForStat)
{
    uint16_t h = make("cust.db", 795, {{1, 11, 0}}, 1);
    BtrCloseFile(h);
    // A record length of 0 is refused, while 718 with the same 255 gives a table object.
    EXPECT_EQ(BtrTableCreate(0, 255), nullptr);
    RecmanTable* t = BtrTableCreate(718, 255);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(BtrTableOpen(t, path("nothere.db").c_str()), B_FILE_NOT_FOUND);
    ASSERT_EQ(BtrTableOpen(t, path("cust.db").c_str()), 0);
    uint8_t st[RECMAN_STAT_BUFFER];
    // The object exposes the handle it opened, and BtrStat on that handle reports the file's own
    // record length, 795, not the 718 given to the object.
    ASSERT_EQ(BtrStat(BtrTableHandle(t), st), 0);
    EXPECT_EQ(get16(st), 795);
    EXPECT_EQ(BtrTableClose(t), 0);
    // Closing the table object clears its handle to 0. BtrTableFree is still needed afterwards to
    // release the object.
    EXPECT_EQ(BtrTableHandle(t), 0);
    BtrTableFree(t);
}

}  // namespace
