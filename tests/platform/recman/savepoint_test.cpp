// Savepoints inside a transaction, what its commit logs, and the one
// snapshot its reads see.
#include <cstring>
#include <map>

#include "multiproc.hpp"
#include "tests/support/folders.h"

using namespace rmtest;
using mp::Pipe;

namespace {

constexpr int kLen = 16;

// Record layout of every file here: the key is the 4-byte id, and the text may fill all 12 bytes
// with no terminating NUL, so readers bound it with strnlen.
struct Rec {
    int32_t id;
    char text[12];
};
static_assert(sizeof(Rec) == kLen);

// Each test gets three empty files, s0.db to s2.db, each keyed on the integer id. SetUp creates
// them but leaves them closed; tests call openAll, and call it again after every RecmanReset.
class Savepoints : public RecmanTest {
protected:
    void SetUp() override
    {
        RecmanTest::SetUp();
        for (int i = 0; i < 3; ++i) {
            names[i] = path("s" + std::to_string(i) + ".db");
            auto spec = fileSpec(kLen, 1);
            auto keys = segBlock({{1, 4, KF_EXTENDED, KT_INTEGER}});
            ASSERT_EQ(BtrCreateFile(names[i].c_str(), spec.data(), keys.data()), 0);
        }
    }
    void openAll()
    {
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(BtrOpenFile(&h[i], names[i].c_str(), 0, 0), 0);
    }
    // Status 0 from an equal-key read means the record exists; any other status counts as absent.
    bool has(int file, int32_t id)
    {
        Rec r;
        int32_t k = id;
        return BtrGet(B_GET_EQUAL, h[file], &k, &r, kLen) == 0;
    }
    std::string text(int file, int32_t id)
    {
        Rec r{};
        int32_t k = id;
        if (BtrGet(B_GET_EQUAL, h[file], &k, &r, kLen) != 0)
            return "<none>";
        return std::string(r.text, strnlen(r.text, sizeof r.text));
    }
    // snprintf truncates the text to 11 characters plus NUL. The insert refuses an id that already
    // exists with B_DUPLICATE_KEY.
    int put(int file, int32_t id, const char* t)
    {
        Rec r{id, {}};
        std::snprintf(r.text, sizeof r.text, "%s", t);
        return BtrWrite(B_INSERT, h[file], nullptr, &r, kLen);
    }
    // Reads the record first so that the update has a current record to replace; if the read
    // fails, its status is returned and nothing is written.
    int set(int file, int32_t id, const char* t)
    {
        Rec r{};
        int32_t k = id;
        if (int st = BtrGet(B_GET_EQUAL, h[file], &k, &r, kLen))
            return st;
        std::snprintf(r.text, sizeof r.text, "%s", t);
        return BtrWrite(B_UPDATE, h[file], nullptr, &r, kLen);
    }
    std::string names[3];
    uint16_t h[3] = {};
};

// Cases run in one file set. Each in-transaction case aborts at the end, which also drops any
// mark, so the next case starts outside a transaction. Release or undo with no mark gives
// B_NO_TRANSACTION. A second SET while a mark stands gives B_TRANSACTION_ACTIVE, so only one mark
// can stand at a time. Op 9 gives B_INVALID_OPERATION.
TEST_F(Savepoints, StatusesOutsideAndInsideATransaction)
{
    struct Case {
        bool inTx;
        bool marked;
        int op;
        int status;
    } cases[] = {
        {false, false, RECMAN_SAVEPOINT_SET, B_NO_TRANSACTION},
        {false, false, RECMAN_SAVEPOINT_RELEASE, B_NO_TRANSACTION},
        {false, false, RECMAN_SAVEPOINT_UNDO, B_NO_TRANSACTION},
        {true, false, RECMAN_SAVEPOINT_RELEASE, B_NO_TRANSACTION},
        {true, false, RECMAN_SAVEPOINT_UNDO, B_NO_TRANSACTION},
        {true, true, RECMAN_SAVEPOINT_SET, B_TRANSACTION_ACTIVE},
        {true, false, 9, B_INVALID_OPERATION},
        {true, false, RECMAN_SAVEPOINT_SET, 0},
    };
    openAll();
    for (const Case& c : cases) {
        if (c.inTx) {
            ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
        }
        if (c.marked) {
            ASSERT_EQ(BtrSavepoint(RECMAN_SAVEPOINT_SET), 0);
        }
        EXPECT_EQ(BtrSavepoint(c.op), c.status)
            << "op " << c.op << (c.inTx ? " in" : " outside") << " a transaction";
        if (c.inTx) {
            ASSERT_EQ(BtrTransaction(B_ABORT_TRAN), 0);
        }
    }
    // end drops the mark with the transaction
    ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
    ASSERT_EQ(BtrSavepoint(RECMAN_SAVEPOINT_SET), 0);
    ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);
    // The mark set before B_END_TRAN is gone: release finds nothing, as it would outside any
    // transaction.
    EXPECT_EQ(BtrSavepoint(RECMAN_SAVEPOINT_RELEASE), B_NO_TRANSACTION);
}

// Three units of work in one transaction, each behind a savepoint; the
// second fails after writing every file (the third file first written in
// it) and is undone alone; the others commit.
TEST_F(Savepoints, AUnitUndoneInsideABatchGoesAloneAndTheOthersCommit)
{
    openAll();
    // Record 0 is committed as "0" before the transaction. Each unit overwrites it with its own
    // number, so the undo of unit 2 must bring back "1", and the commit must leave "3".
    ASSERT_EQ(put(0, 0, "0"), 0);
    ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
    for (int32_t unit = 1; unit <= 3; ++unit) {
        ASSERT_EQ(BtrSavepoint(RECMAN_SAVEPOINT_SET), 0);
        ASSERT_EQ(put(0, unit, "unit"), 0);
        ASSERT_EQ(put(1, unit, "unit"), 0);
        ASSERT_EQ(set(0, 0, std::to_string(unit).c_str()), 0);
        if (unit == 2) {
            // File 2 is written only in unit 2, so after the undo nothing of it should reach the
            // commit.
            ASSERT_EQ(put(2, unit, "unit"), 0);
            // This change to a record unit 1 inserted is undone with the unit, which is why file
            // 1's record 1 still reads "unit" at the end.
            ASSERT_EQ(set(1, 1, "changed"), 0);
            EXPECT_TRUE(has(2, 2)) << "the unit's own writes are seen before the undo";
            ASSERT_EQ(BtrSavepoint(RECMAN_SAVEPOINT_UNDO), 0);
            EXPECT_FALSE(has(0, 2));
            EXPECT_EQ(text(0, 0), "1") << "the record as it stood at the mark";
        } else {
            ASSERT_EQ(BtrSavepoint(RECMAN_SAVEPOINT_RELEASE), 0);
        }
    }
    ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);
    // Closing everything and reopening makes the checks read what was committed, not the
    // transaction's view.
    RecmanReset();
    openAll();
    for (int file = 0; file < 3; ++file) {
        // Units 1 and 3 wrote files 0 and 1 only, so id 1 and id 3 are expected exactly when file
        // < 2.
        EXPECT_EQ(has(file, 1), file < 2) << "file " << file;
        EXPECT_FALSE(has(file, 2)) << "file " << file;
        EXPECT_EQ(has(file, 3), file < 2) << "file " << file;
    }
    EXPECT_EQ(text(0, 0), "3");
    EXPECT_EQ(text(1, 1), "unit");
}

// Whatever a unit does to a file's records, undoing it puts back every
// record as it stood at the mark: committed records and records the
// transaction wrote before the mark, a key value the unit moved from one
// record to another, a write that failed inside the unit. What stands at
// the mark is what the transaction commits.
TEST_F(Savepoints, AnUndoneUnitLeavesEveryRecordAsItStoodAtTheMark)
{
    enum What {
        Insert,
        ChangeTwice,
        Delete,
        ChangeTxs,
        DeleteTxs,
        MoveKey,
        DeleteReinsert,
        Refused
    };
    const struct Case {
        const char* name;
        What what;
    } cases[] = {
        {"a record inserted", Insert},
        {"a committed record changed twice", ChangeTwice},
        {"a committed record deleted", Delete},
        {"a record the transaction changed before the mark, changed again", ChangeTxs},
        {"a record the transaction inserted before the mark, deleted", DeleteTxs},
        {"a key value moved from one record to another", MoveKey},
        {"a record deleted and its key inserted anew", DeleteReinsert},
        {"an insert refused for its key, then a change", Refused},
    };
    // Changing the id of a record needs KF_MODIFIABLE on file 0's key, which is why each case
    // recreates that file with the flag.
    const auto rekey = [this](int32_t from, int32_t to) {
        Rec r{};
        int32_t k = from;
        ASSERT_EQ(BtrGet(B_GET_EQUAL, h[0], &k, &r, kLen), 0);
        r.id = to;
        ASSERT_EQ(BtrWrite(B_UPDATE, h[0], nullptr, &r, kLen), 0);
    };
    // Locates the record before the delete, because the delete acts on the record just read.
    const auto remove = [this](int32_t id) {
        Rec r{};
        int32_t k = id;
        ASSERT_EQ(BtrGet(B_GET_EQUAL, h[0], &k, &r, kLen), 0);
        ASSERT_EQ(BtrWrite(B_DELETE, h[0], nullptr, &r, kLen), 0);
    };
    // Lists file 0 in key order as "id:text " entries, so one string comparison checks every
    // record and its order.
    const auto contents = [this] {
        std::string out;
        Rec r{};
        int32_t k = 0;
        for (int st = BtrGet(B_GET_FIRST, h[0], &k, &r, kLen); st == 0;
             st = BtrGet(B_GET_NEXT, h[0], &k, &r, kLen))
            out += std::to_string(r.id) + ":" + std::string(r.text, strnlen(r.text, 12)) + " ";
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from new, empty files: all files are closed and removed, then SetUp
        // runs again, which also clears the folder.
        RecmanReset();
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(RecmanRemoveFile(names[i].c_str()), 0);
        SetUp();
        {
            // the first file's key may change
            ASSERT_EQ(RecmanRemoveFile(names[0].c_str()), 0);
            auto spec = fileSpec(kLen, 1);
            auto keys = segBlock({{1, 4, KF_EXTENDED | KF_MODIFIABLE, KT_INTEGER}});
            ASSERT_EQ(BtrCreateFile(names[0].c_str(), spec.data(), keys.data()), 0);
        }
        openAll();
        // Before the mark, file 0 holds 1:tx, 2:b and 3:tx, so atMark is "1:tx 2:b 3:tx ".
        ASSERT_EQ(put(0, 1, "a"), 0);
        ASSERT_EQ(put(0, 2, "b"), 0);
        ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
        ASSERT_EQ(set(0, 1, "tx"), 0);
        ASSERT_EQ(put(0, 3, "tx"), 0);
        ASSERT_EQ(put(1, 1, "other"), 0);  // a transaction over two files
        const std::string atMark = contents();
        ASSERT_EQ(BtrSavepoint(RECMAN_SAVEPOINT_SET), 0);
        switch (c.what) {
            case Insert:
                ASSERT_EQ(put(0, 10, "new"), 0);
                break;
            case ChangeTwice:
                ASSERT_EQ(set(0, 2, "once"), 0);
                ASSERT_EQ(set(0, 2, "twice"), 0);
                break;
            case Delete:
                remove(2);
                break;
            case ChangeTxs:
                ASSERT_EQ(set(0, 1, "unit"), 0);
                break;
            case DeleteTxs:
                remove(3);
                break;
            case MoveKey:
                // Id 2 must be freed first so that record 1 can take it. Afterwards the listing is
                // "2:tx 3:tx 20:b ".
                rekey(2, 20);
                rekey(1, 2);
                break;
            case DeleteReinsert:
                remove(2);
                ASSERT_EQ(put(0, 2, "again"), 0);
                break;
            case Refused:
                // The refused insert leaves nothing, so only the later change of record 2 differs
                // from the mark.
                EXPECT_EQ(put(0, 1, "twin"), B_DUPLICATE_KEY);
                ASSERT_EQ(set(0, 2, "after"), 0);
                break;
        }
        // A failing ASSERT inside a lambda returns only from the lambda, so the test checks here
        // and stops.
        if (HasFatalFailure())
            return;
        // Every case must change the file, otherwise a restored listing would prove nothing about
        // the undo.
        EXPECT_NE(contents(), atMark) << "the unit changed the file";
        ASSERT_EQ(BtrSavepoint(RECMAN_SAVEPOINT_UNDO), 0);
        EXPECT_EQ(contents(), atMark) << "after the undo";
        // After an undo the transaction takes a new mark; record 4 sorts after 3, so the committed
        // listing is the mark's listing plus "4:kept ".
        ASSERT_EQ(BtrSavepoint(RECMAN_SAVEPOINT_SET), 0);
        ASSERT_EQ(put(0, 4, "kept"), 0);
        ASSERT_EQ(BtrSavepoint(RECMAN_SAVEPOINT_RELEASE), 0);
        ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);
        RecmanReset();
        openAll();
        EXPECT_EQ(contents(), atMark + "4:kept ") << "committed";
    }
}

// The text of a record image the log holds.
std::string imageText(const std::string& image)
{
    // Images of any size other than a whole Rec are shown by their byte count instead of decoded.
    if (image.size() != sizeof(Rec))
        return "<" + std::to_string(image.size()) + " bytes>";
    Rec r{};
    std::memcpy(&r, image.data(), sizeof r);
    return std::string(r.text, strnlen(r.text, sizeof r.text));
}

// What the commit logs: the last image of each record a transaction over
// several files changed, nothing of a unit undone, nothing for a one-file
// transaction; the log is emptied when the files close.
TEST_F(Savepoints, TheLogHoldsTheLastImageOfEachRecordAndNothingOfAUnitUndone)
{
    // Reads the log kept on disk by the local store.
    RMTEST_LOCAL_ONLY();
    const std::string dir = dir_.string();
    openAll();
    ASSERT_EQ(put(0, 1, "a"), 0);
    ASSERT_EQ(put(1, 1, "a"), 0);
    ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(set(0, 1, std::to_string(i).c_str()), 0);
    ASSERT_EQ(put(0, 2, "b"), 0);
    ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);
    // This transaction wrote only s0.db, so the log stays empty even though it changed record 1
    // five times.
    EXPECT_TRUE(bwpstest::LoggedTransactions(dir).empty()) << "a one-file transaction";

    // Record 1 of s0.db is set to "10" through "14", and only the last image, "14", is expected.
    // Record 2 of s1.db is inserted as "b" and changed to "c", giving one image "c".
    ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(set(0, 1, std::to_string(i + 10).c_str()), 0);
    ASSERT_EQ(put(1, 2, "b"), 0);
    ASSERT_EQ(set(1, 2, "c"), 0);
    // a unit undone: its changes are not logged, those before it stay
    ASSERT_EQ(BtrSavepoint(RECMAN_SAVEPOINT_SET), 0);
    ASSERT_EQ(set(0, 1, "undone"), 0);
    ASSERT_EQ(set(1, 2, "undone"), 0);
    // File 2 is touched only in the undone unit, so s2.db is expected with no images at all.
    ASSERT_EQ(put(2, 7, "undone"), 0);
    ASSERT_EQ(BtrSavepoint(RECMAN_SAVEPOINT_UNDO), 0);
    // a unit kept: its last image
    ASSERT_EQ(BtrSavepoint(RECMAN_SAVEPOINT_SET), 0);
    ASSERT_EQ(set(1, 1, "unit"), 0);
    ASSERT_EQ(set(1, 1, "unit2"), 0);
    ASSERT_EQ(BtrSavepoint(RECMAN_SAVEPOINT_RELEASE), 0);
    ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);

    const auto logged = bwpstest::LoggedTransactions(dir);
    ASSERT_EQ(logged.size(), 1u);
    std::map<std::string, std::vector<std::string>> texts;
    for (const auto& [file, images] : logged[0].files) {
        // Creates the map entry even for a file without images, so s2.db appears with an empty
        // list and can match the expected map.
        texts[file];
        for (const std::string& image : images)
            texts[file].push_back(imageText(image));
    }
    const std::map<std::string, std::vector<std::string>> expected = {
        {"s0.db", {"14"}},
        {"s1.db", {"c", "unit2"}},
        {"s2.db", {}},
    };
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(text(0, 1), "14");
    EXPECT_EQ(text(1, 2), "c");
    EXPECT_FALSE(has(2, 7));
    RecmanReset();
    // RecmanReset closes every file, after which the log must be empty.
    EXPECT_TRUE(bwpstest::LoggedTransactions(dir).empty()) << "emptied once its files closed";
}

// A file read inside a transaction keeps the snapshot of its first read,
// while another process changes the record; the first write to the file
// starts from a new one (the record changed since it was read: 80); after
// the end the change is seen.
TEST_F(Savepoints, ReadsInsideATransactionSeeOneSnapshot)
{
    // Needs a second process working on the same database file on disk.
    RMTEST_LOCAL_ONLY();
    openAll();
    ASSERT_EQ(put(0, 1, "before"), 0);
    // Closes the parent's files before the child starts; the child opens the file with its own
    // handle.
    RecmanReset();
    Pipe go, done;
    // Each failing step returns its own code, from 10 to 13, and reap reports that code at the
    // end.
    const pid_t kid = mp::spawn([&]() -> int {
        uint16_t f = 0;
        if (BtrOpenFile(&f, names[0].c_str(), 0, 0))
            return 10;
        if (go.get() != 'g')
            return 11;
        Rec r{};
        int32_t k = 1;
        if (BtrGet(B_GET_EQUAL, f, &k, &r, kLen))
            return 12;
        std::snprintf(r.text, sizeof r.text, "after");
        if (BtrWrite(B_UPDATE, f, nullptr, &r, kLen))
            return 13;
        done.put('d');
        return 0;
    });
    openAll();
    ASSERT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
    // This first read inside the transaction fixes file 0's snapshot. Only after it does the child
    // get the signal to change the record, and done.get waits until the child's update is
    // finished.
    EXPECT_EQ(text(0, 1), "before");
    go.put('g');
    ASSERT_EQ(done.get(), 'd');
    EXPECT_EQ(text(0, 1), "before") << "the transaction's snapshot";
    Rec r{};
    int32_t k = 1;
    // Reads record 1 as the snapshot shows it ("before"), to be written back after the child's
    // change.
    ASSERT_EQ(BtrGet(B_GET_EQUAL, h[0], &k, &r, kLen), 0);
    // Writing file 1 first makes the update below the transaction's first write to file 0.
    ASSERT_EQ(put(1, 5, "other"), 0);
    // The record changed after this transaction read it, so the update is refused with B_CONFLICT.
    // File 0 then reads the child's "after".
    EXPECT_EQ(BtrWrite(B_UPDATE, h[0], nullptr, &r, kLen), B_CONFLICT);
    EXPECT_EQ(text(0, 1), "after") << "after its first write the file is read anew";
    ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);
    EXPECT_EQ(text(0, 1), "after");
    EXPECT_EQ(mp::reap(kid), 0);
}

}  // namespace
