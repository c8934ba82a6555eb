// User access rights: the rights set and its defaults, the steps of the
// user-access screen (read with a lock, write in stored form, copy rights,
// delete), the secured-function list by which rights are granted, and the
// screens run by script.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "bwps/screens.h"
#include "bwps/user_rights.h"
#include "bwps/users.h"
#include "fx.h"
#include "recman.h"
#include "recman_testing.h"
#include "setup/user_rights_internal.h"
#include "tests/setup/rights/rights_fixture.h"

namespace bwps::test {
namespace {

using namespace bwps::rights;

// Builds one character per index from `from` to `to` inclusive, writing '0' where Right returns
// NUL so the string stays printable and its length always equals the count of indexes; for a set
// filled with 'N', Flags(set, 0, 2) gives "NNN".
std::string Flags(const UserRightsSet& set, int from, int to)
{
    std::string out;
    for (int i = from; i <= to; ++i)
        out += set.Right(i) != '\0' ? set.Right(i) : '0';
    return out;
}

// ---- the rights set

TEST(UserRightsSetTest, EveryFlagIsYesOrNoOnceSet)
{
    // Each row fills all 200 flags with `given` and expects `kept` back: only upper-case 'Y'
    // survives as 'Y', and every other byte, lower-case 'y', NUL and blank included, is kept as
    // 'N'.
    struct Row {
        const char* what;
        char given;
        char kept;
    } rows[] = {
        {"granted", 'Y', 'Y'},      {"lower case", 'y', 'N'}, {"not granted", 'N', 'N'},
        {"other letter", 'X', 'N'}, {"zero", '\0', 'N'},      {"blank", ' ', 'N'},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        char text[200];
        // All 200 bytes are the same value, so both ends of the set (0 and 199) show how
        // SetFromString treats that value, even when it is NUL.
        std::memset(text, row.given, sizeof text);
        UserRightsSet set;
        // Until something is set, Right answers NUL, which is how the other cases tell an
        // untouched flag from an 'N'.
        EXPECT_EQ(set.Right(0), '\0') << "a new set has no flags";
        set.SetFromString(text);
        EXPECT_EQ(set.Right(0), row.kept);
        EXPECT_EQ(set.Right(199), row.kept);
        set.SetAll(row.given);
        EXPECT_EQ(set.Right(57), row.kept);
        // The opposite flag is written first so that SetRight's result cannot come from what
        // SetAll left: for the 'Y' row the set becomes all 'N', then index 57 must turn 'Y'.
        set.SetAll(row.kept == 'Y' ? 'N' : 'Y');
        set.SetRight(57, row.given);
        EXPECT_EQ(set.Right(57), row.kept);
    }
    UserRightsSet set;
    set.SetAll('N');
    // -1 and 200 lie just outside 0..199; SetRight must ignore them rather than write next to the
    // set.
    set.SetRight(-1, 'Y');
    set.SetRight(200, 'Y');
    EXPECT_EQ(Flags(set, 0, 199), std::string(200, 'N'))
        << "indexes outside the set change nothing";
    // Reading past the end answers NUL, like an unset flag.
    EXPECT_EQ(set.Right(200), '\0');
}

TEST(UserRightsSetTest, DefaultTable)
{
    // `listed` says whether GetDefault knows a default for the index and `flag` is that default;
    // the listed indexes here all lie from 12 to 100.
    struct Row {
        int index;
        bool listed;
        char flag;
    } rows[] = {
        {12, true, 'N'}, {38, true, 'Y'}, {39, true, 'N'},  {67, true, 'N'}, {73, false, 0},
        {81, false, 0},  {99, true, 'Y'}, {100, true, 'N'}, {0, false, 0},   {199, false, 0},
        {-1, false, 0},  {200, false, 0}, {95, true, 'N'},  {101, false, 0},
    };
    for (const Row& row : rows) {
        // '?' is never a default, so it reveals whether GetDefault wrote the out value.
        char flag = '?';
        EXPECT_EQ(UserRightsSet::GetDefault(row.index, &flag), row.listed) << row.index;
        if (row.listed) {
            EXPECT_EQ(flag, row.flag) << row.index;
        } else {
            EXPECT_EQ(flag, '?') << "no default leaves the out value: " << row.index;
        }
    }
    // Passing nullptr as the out pointer must be accepted; the count of listed indexes over 0..199
    // has to match kDefaultCount.
    int listed = 0;
    for (int i = 0; i < 200; ++i)
        listed += UserRightsSet::GetDefault(i, nullptr) ? 1 : 0;
    EXPECT_EQ(listed, UserRightsSet::kDefaultCount);
}

TEST(UserRightsSetTest, DefaultsAreHeldOnlyWhenEveryDefaultRightHoldsIt)
{
    // IsDefault looks only at rights that have a default: all 'Y' fails because index 12 defaults
    // to 'N', all 'N' fails because index 38 defaults to 'Y'.
    struct Row {
        const char* what;
        char all;
        bool applyDefaults;
        int changed;  // index set to the other flag afterwards, -1 none
        bool isDefault;
    } rows[] = {
        {"all granted", 'Y', false, -1, false},
        {"all removed: rights 39 and 100 are granted by default", 'N', false, -1, false},
        {"defaults applied over all granted", 'Y', true, -1, true},
        {"defaults applied over all removed", 'N', true, -1, true},
        {"a right without a default changed", 'Y', true, 0, true},
        {"a default right changed", 'N', true, 38, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        UserRightsSet set;
        set.SetAll(row.all);
        if (row.applyDefaults)
            set.ApplyDefaults();
        // Flips one flag after the defaults: flipping index 0, which has no default, leaves
        // IsDefault true, while flipping index 38 from 'Y' to 'N' makes it false.
        if (row.changed >= 0)
            set.SetRight(row.changed, set.Right(row.changed) == 'Y' ? 'N' : 'Y');
        EXPECT_EQ(set.IsDefault(), row.isDefault);
        // ApplyDefaults writes only the listed indexes, so index 0 still holds the SetAll value.
        if (row.applyDefaults && row.changed < 0) {
            EXPECT_EQ(set.Right(0), row.all) << "rights without a default keep their value";
        }
    }
}

// ---- the steps of the user screen

class UserStepsTest : public RightsTest {};

TEST_F(UserStepsTest, SupervisorIdInAnyPaddingOrCase)
{
    // Blanks around the id and letter case are ignored, but the id must match whole: an inner
    // blank, a missing last letter, an extra digit or an empty id are not the supervisor.
    struct Row {
        const char* typed;
        bool supervisor;
    } rows[] = {
        {"HEADKEEPER", true},   {"  HEADKEEPER  ", true}, {"headkeeper", true},
        {"HEADKEEPER2", false}, {"HEAD KEEPER", false},   {"", false},
        {"HEADKEEPE", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(IsSupervisorId(row.typed), row.supervisor) << '"' << row.typed << '"';
}

TEST_F(UserStepsTest, RightsAreStoredTransformedAtTheirRecordOffsets)
{
    struct Row {
        // Rights are numbered from 1 and the flag of right n sits at record offset 29 + n, so
        // right 1 is at 30 and right 200 at 229.
        int right;   // 1-based
        int offset;  // record offset of its flag
    } rows[] = {{1, 30}, {2, 31}, {100, 129}, {200, 229}};
    // This one handle writes each new user and then reads it back for edit.
    Table users;
    ASSERT_TRUE(users.Open(FileNo::Users).Ok());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.right);
        // A distinct id per row gives each right its own record, so rows do not see each other's
        // flags.
        const std::string id = "U" + std::to_string(row.right);
        UserRecord plain{};
        StartNewUser(id.c_str(), plain);
        std::strcpy(plain.Password, "PW");
        plain.Rights[row.right - 1] = 'Y';
        plain.WarehouseFlag = 'Y';
        // The third argument is false for this first write of an id not yet stored; the other
        // tests pass true after ReadUserForEdit.
        ASSERT_TRUE(WriteUser(users, plain, false, nullptr).Ok());

        // The stored key is the padded form MakeUserIdKey builds; ids are compared on their 14
        // characters, the width StartNewUser pads to.
        char key[16] = {};
        MakeUserIdKey(key, id.c_str());
        bool found = false;
        UserRecord stored{};
        // StoredUsers gives the records as stored, so the flag and password here are in stored
        // form, not the plain form the edit steps return.
        for (const UserRecord& r : StoredUsers())
            if (std::memcmp(r.UserId, key, 14) == 0)
                stored = r, found = true;
        ASSERT_TRUE(found);
        // The record is read as bytes to reach a flag by its record offset instead of through the
        // Rights array.
        const auto* bytes = reinterpret_cast<const char*>(&stored);
        EXPECT_NE(bytes[row.offset], 'Y') << "stored flags are never plain";
        EXPECT_NE(std::string(stored.Password, 2), "PW") << "stored passwords are never plain";
        // Passing the stored byte through FxCharTransform88 yields the plain 'Y' that was written.
        char flag = bytes[row.offset];
        FxCharTransform88(&flag);
        EXPECT_EQ(flag, 'Y');
        // The warehouse flag, unlike the rights and the password, is stored as written.
        EXPECT_EQ(stored.WarehouseFlag, 'Y');

        // ReadUserForEdit returns the plain form: password and right come back as they were given.
        UserRecord again{};
        ASSERT_TRUE(ReadUserForEdit(users, id.c_str(), again).Ok());
        EXPECT_STREQ(again.Password, "PW");
        EXPECT_EQ(again.Rights[row.right - 1], 'Y');
        // Across all 200 rights only the one set in this row is granted.
        EXPECT_EQ(Granted(again, 200).size(), 1u);
    }
}

TEST_F(UserStepsTest, ANewUserStartsWithNoRight)
{
    // Every byte starts as 'x' so any field StartNewUser leaves alone would show up.
    UserRecord plain;
    std::memset(&plain, 'x', sizeof plain);
    // Leading blanks are dropped and the id is padded with blanks to 14 characters.
    StartNewUser("  NEWBIE ", plain);
    EXPECT_EQ(std::string(plain.UserId), "NEWBIE        ");
    EXPECT_EQ(std::string(plain.Rights, 200), std::string(200, 'N'));
    EXPECT_EQ(plain.Password[0], '\0');
    // HasAnyRight checks the whole range: one 'Y' at the last index, right 200, is enough.
    EXPECT_FALSE(HasAnyRight(plain));
    plain.Rights[199] = 'Y';
    EXPECT_TRUE(HasAnyRight(plain));
}

TEST_F(UserStepsTest, CopyTakesTheRightsOnly)
{
    // SUE has rights b, d and z with warehouse flag 'Y'; BOB has only a, with 'N', so a copy that
    // took more than the rights would show.
    PutUser("SUE", "SUEPW", "bdz", 'Y');
    PutUser("BOB", "BOBPW", "a", 'N');
    Table users, others;
    ASSERT_TRUE(users.Open(FileNo::Users).Ok());
    // The source is read through a second handle: reading another user on the editing handle moves
    // its lock off BOB, as the two-station case shows.
    ASSERT_TRUE(others.Open(FileNo::Users).Ok());
    UserRecord bob{};
    ASSERT_TRUE(ReadUserForEdit(users, "BOB", bob).Ok());

    struct Row {
        const char* from;
        int status;
        const char* granted;
    } rows[] = {{"NOBODY", B_KEY_NOT_FOUND, "a"},
                {"sue", B_KEY_NOT_FOUND, "a"},
                {"  SUE ", 0, "bdz"},
                {"SUE", 0, "bdz"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.from);
        // The rows run in order, so the last row copies "bdz" over rights that already hold "bdz".
        EXPECT_EQ(CopyRightsFrom(others, row.from, bob).status, row.status);
        EXPECT_EQ(Granted(bob), row.granted);
        // Copying changes only the rights: BOB's password and warehouse flag stay his own.
        EXPECT_STREQ(bob.Password, "BOBPW");
        EXPECT_EQ(bob.WarehouseFlag, 'N');
    }
    // The copy lives only in the record in memory until WriteUser stores it.
    ASSERT_TRUE(WriteUser(users, bob, true, nullptr).Ok());
    const UserRecord saved = PlainUser("BOB");
    EXPECT_EQ(Granted(saved), "bdz");
    EXPECT_STREQ(saved.Password, "BOBPW");
    EXPECT_EQ(Granted(PlainUser("SUE")), "bdz") << "the source stays as it was";
}

TEST_F(UserStepsTest, DeleteTakesTheWarehouseAccessAlong)
{
    PutUser("BOB", "X", "a");
    PutUser("SUE", "X", "a");
    PutWarehouse("W1");
    GrantWarehouse("BOB", "W1");
    GrantWarehouse("SUE", "W1");
    Table users;
    ASSERT_TRUE(users.Open(FileNo::Users).Ok());
    UserRecord bob{};
    ASSERT_TRUE(ReadUserForEdit(users, "BOB", bob).Ok());
    // The access table is built for BOB's id and its file opened before the delete, which removes
    // his user record and his warehouse access rows together.
    CUserAccessTable access(bob.UserId);
    ASSERT_EQ(access.OpenAccessFile(), 0);
    ASSERT_TRUE(DeleteUser(users, access).Ok());
    bool found = true;
    PlainUser("BOB", &found);
    EXPECT_FALSE(found);
    PlainUser("SUE", &found);
    EXPECT_TRUE(found);
    // SUE's access row to the same warehouse stays; only the deleted user's row goes.
    ASSERT_EQ(Access().size(), 1u);
    EXPECT_EQ(std::string(Access()[0].UserId, 3), "SUE");
}

// Two stations: the user one station edits is locked against the other
// until that station goes on to another user.
TEST_F(UserStepsTest, AUserEditedAtOneStationIsNotOverwrittenAtAnother)
{
    PutUser("BOB", "X", "a");
    PutUser("SUE", "X", "b");
    RecmanReset();
    // Two pipes carry one byte at a time in each direction so parent and child take their turns in
    // a fixed order.
    int toChild[2], toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child plays the other station: it reads BOB for edit and reports 'x' (or 'e' on
    // failure), waits, reads SUE on the same handle and reports 'y', then waits for the parent's
    // last byte.
    if (child == 0) {
        Table users;
        UserRecord plain{};
        char c = 'x';
        if (!users.Open(FileNo::Users).Ok() || !ReadUserForEdit(users, "BOB", plain).Ok())
            c = 'e';
        (void)!::write(toParent[1], &c, 1);
        (void)!::read(toChild[0], &c, 1);
        // Reading SUE for edit on the same handle moves this station's lock from BOB to SUE.
        c = ReadUserForEdit(users, "SUE", plain).Ok() ? 'y' : 'e';
        (void)!::write(toParent[1], &c, 1);
        (void)!::read(toChild[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    // The parent goes on only after the child holds BOB.
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    ASSERT_EQ(c, 'x');

    Table users;
    ASSERT_TRUE(users.Open(FileNo::Users).Ok());
    UserRecord bob{};
    // While the other station holds BOB, reading him for edit here fails with B_RECORD_IN_USE.
    EXPECT_EQ(ReadUserForEdit(users, "BOB", bob).status, B_RECORD_IN_USE);
    // Setting a right on the held user is refused with the same status, and BOB's stored rights
    // stay "a".
    EXPECT_EQ(SetUserRight(2, 0, "BOB", 1), B_RECORD_IN_USE)
        << "a change elsewhere waits for the editor";
    EXPECT_EQ(Granted(PlainUser("BOB")), "a");

    // 'n' tells the child to go on to SUE; the parent then waits for its 'y'.
    c = 'n';
    ASSERT_EQ(::write(toChild[1], &c, 1), 1);
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    // The other station went on to SUE: BOB is free again.
    ASSERT_TRUE(ReadUserForEdit(users, "BOB", bob).Ok());
    // Index 2 is right 3, letter c, so after the write BOB holds "ac".
    bob.Rights[2] = 'Y';
    EXPECT_TRUE(WriteUser(users, bob, true, nullptr).Ok());
    // SUE is now held by the child, so this station cannot take her.
    EXPECT_EQ(ReadUserForEdit(users, "SUE", bob).status, B_RECORD_IN_USE);

    // 'q' lets the child exit; waitpid waits for it before the stored rights are checked.
    c = 'q';
    ASSERT_EQ(::write(toChild[1], &c, 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(Granted(PlainUser("BOB")), "ac");
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
        ::close(fd);
}

// ---- the secured-function list

class PermitsTest : public RightsTest {
protected:
    // Four functions are stored; function number n governs flag index n - 1, and the key order of
    // the records is 1, 3, 13, 39.
    void SetUp() override
    {
        RightsTest::SetUp();
        PutFunction(1, "Open Drawer");      // flag index 0
        PutFunction(3, "Void Line");        // 2
        PutFunction(39, "Price Override");  // 38, granted by default
        PutFunction(13, "Refund");          // 12, not granted by default
    }
    // The marks of the stored records, in key order: x granted, . not.
    std::string StoredMarks()
    {
        // Marks read in key order: 'x' for SECURED_FUNCTION_MARK, '.' for a blank, '?' for
        // anything else.
        std::string out;
        for (const SecuredFunctionRecord& f : Functions())
            out += f.Mark == SECURED_FUNCTION_MARK ? 'x' : f.Mark == ' ' ? '.' : '?';
        return out;
    }
    // Each letter grants the flag at index c - 'a', so "acm" grants indexes 0, 2 and 12, which are
    // functions 1, 3 and 13.
    static UserRecord Plain(const char* id, const std::string& granted)
    {
        UserRecord r{};
        StartNewUser(id, r);
        for (char c : granted)
            r.Rights[c - 'a'] = 'Y';
        return r;
    }
};

TEST_F(PermitsTest, OpeningMarksEveryFunctionFromTheUsersRights)
{
    // BOB holds index 0 and index 38, so functions 1 and 39 are marked and 3 and 13 are not.
    UserRecord bob = Plain("BOB", "a");
    bob.Rights[38] = 'Y';
    PermitsList list(bob);
    ASSERT_TRUE(list.Open().Ok());
    EXPECT_EQ(StoredMarks(), "x..x");  // key order: 1, 3, 13, 39
    // Opening the list also writes the user's id into every function record.
    for (const SecuredFunctionRecord& f : Functions())
        EXPECT_EQ(std::string(f.LastUserId, 3), "BOB");
}

TEST_F(PermitsTest, KeysOfTheList)
{
    // Each row opens the list for BOB, applies at most one toggle, one mark-all and the defaults,
    // then checks the stored marks, the defaults key and the rights after Accept.
    struct Row {
        const char* what;
        const char* granted;  // the user's rights before
        int toggle;           // function number toggled, 0 none
        int all;              // 1 grant all, 2 revoke all, 0 none
        bool defaults;
        const char* marks;  // stored marks after, key order 1, 3, 13, 39
        const char* after;  // rights a..z after acceptance
        bool defaultsKeyOn;
    } rows[] = {
        {"toggle grants", "", 3, 0, false, ".x..", "c", true},
        {"toggle removes", "ac", 1, 0, false, ".x..", "c", true},
        {"grant all", "", 0, 1, false, "xxxx", "acm", true},
        {"revoke all", "acm", 0, 2, false, "....", "", true},
        {"defaults after grant all", "", 0, 1, true, "xx.x", "ac", true},
        {"defaults after revoke all", "", 0, 2, true, "...x", "", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        UserRecord bob = Plain("BOB", row.granted);
        // Right 200 is granted so Accept can be seen to leave a right alone when no function
        // governs it.
        bob.Rights[199] = 'Y';  // no function lists right 200
        PermitsList list(bob);
        ASSERT_TRUE(list.Open().Ok());
        for (const SecuredFunctionRecord& f : Functions()) {
            // Only the function whose number equals the row's toggle is toggled; 0 matches none.
            if (f.Right == row.toggle) {
                ASSERT_TRUE(list.Toggle(f).Ok());
            }
        }
        if (row.all != 0) {
            ASSERT_TRUE(list.MarkAll(row.all == 1).Ok());
        }
        if (row.defaults) {
            ASSERT_TRUE(list.ApplyDefaults().Ok());
        }
        EXPECT_EQ(StoredMarks(), row.marks);
        EXPECT_EQ(list.DefaultsKeyOn(), row.defaultsKeyOn);
        ASSERT_TRUE(list.Accept().Ok());
        EXPECT_EQ(Granted(bob), row.after);
        // Index 38 (function 39) is outside a..z, so it is checked on its own: granted only by
        // grant all or by the defaults.
        EXPECT_EQ(bob.Rights[38], row.all == 1 || row.defaults ? 'Y' : 'N');
        EXPECT_EQ(bob.Rights[199], 'Y') << "a right no function lists keeps its value";
        // Index 150 is never granted and no function governs it, so it must stay 'N'.
        EXPECT_EQ(bob.Rights[150], 'N');
    }
}

// Two stations in the list at once, for two users: the marks in the shared
// file are rewritten by the second, yet each grants what it chose.
TEST_F(PermitsTest, AnotherStationsListDoesNotChangeWhatThisOneGrants)
{
    // BOB's list toggles function 3 before SUE's list opens and rewrites the shared marks from her
    // rights a, c and m.
    UserRecord bob = Plain("BOB", "");
    UserRecord sue = Plain("SUE", "acm");
    PermitsList bobs(bob);
    ASSERT_TRUE(bobs.Open().Ok());
    for (const SecuredFunctionRecord& f : Functions()) {
        if (f.Right == 3) {
            ASSERT_TRUE(bobs.Toggle(f).Ok());
        }
    }
    PermitsList sues(sue);
    ASSERT_TRUE(sues.Open().Ok());
    // SUE's rights mark functions 1, 3 and 13 and leave 39 blank.
    EXPECT_EQ(StoredMarks(), "xxx.") << "the file now holds the other user's marks";
    // BOB's Accept still grants only c, though the file holds SUE's marks, so a list keeps what it
    // chose outside the shared file.
    ASSERT_TRUE(bobs.Accept().Ok());
    EXPECT_EQ(Granted(bob), "c");
    ASSERT_TRUE(sues.Accept().Ok());
    EXPECT_EQ(Granted(sue), "acm");
}

TEST_F(PermitsTest, ListByScript)
{
    struct Row {
        const char* what;
        // Each script drives EditUserPermits; `answer` is its return value (1 after F10 accepts, 0
        // when left) and `after` the granted letters.
        const char* script;
        int answer;
        const char* after;
    } rows[] = {
        {"toggle the first row and accept", "key F3\nkey F10\n", 1, "ab"},
        {"toggle and leave", "key F3\nkey Esc\n", 0, "b"},
        {"toggle, then Enter on a row", "key F3\nkey Enter\n", 0, "b"},
        {"grant all", "key F7\nanswer Grant All\nkey F10\n", 1, "abcm"},
        {"grant all cancelled", "key F7\nanswer Cancel\nkey F10\n", 1, "b"},
        {"revoke all, then defaults",
         "key F7\nanswer Revoke All\nkey Shift+F7\nanswer Continue\nkey F10\n", 1, "b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // BOB starts with b, which no function governs, so it survives every row; F3 toggles the
        // first row, function 1, letter a.
        UserRecord bob = Plain("BOB", "b");  // right 2: no function lists it
        FxTranscriptClear();
        ASSERT_EQ(FxScriptLoad(row.script), 0);
        // The transcript is printed when a check fails so the screen's steps can be seen.
        EXPECT_EQ(EditUserPermits(0, &bob), row.answer) << Transcript();
        EXPECT_EQ(Granted(bob), row.after) << Transcript();
        // Every scripted step must be used, so a screen that stops early is caught.
        EXPECT_EQ(FxScriptRemaining(), 0);
    }
}

TEST_F(PermitsTest, WithoutTheFileTheListDoesNotOpen)
{
    // With the menu-rights file gone the list cannot open: the screen returns 0, leaves BOB's
    // rights as they were and shows the record manager's error status.
    fs::remove(Path(FileNo::MenuRights));
    UserRecord bob = Plain("BOB", "a");
    FxScriptLoad("key F10\n");
    EXPECT_EQ(EditUserPermits(0, &bob), 0);
    EXPECT_EQ(Granted(bob), "a");
    EXPECT_NE(Transcript().find("Btrieve Error #  12"), std::string::npos) << Transcript();
}

// ---- the user-access screen by script

class UserScreenTest : public RightsTest {
protected:
    std::string Run(const std::string& script)
    {
        // Each run starts from an empty transcript and loaded script; RSEditUserAccess must return
        // 1 however the run ends.
        FxTranscriptClear();
        EXPECT_EQ(FxScriptLoad(script.c_str()), 0);
        EXPECT_EQ(RSEditUserAccess(), 1);
        return Transcript();
    }
};

TEST_F(UserScreenTest, TheSupervisorIdIsRefused)
{
    // The supervisor id is refused with a message and nothing is stored; the two Esc keys leave
    // the screen.
    const std::string t = Run("type HEADKEEPER\nkey Enter\nkey Esc\nkey Esc\n");
    EXPECT_NE(t.find("supervisor"), std::string::npos) << t;
    EXPECT_TRUE(StoredUsers().empty());
}

// A new user saved with no right draws a question: No stores nothing and points to Edit User
// Permits, Yes stores the user with all 200 rights 'N'.
TEST_F(UserScreenTest, ANewUserWithoutRightsIsAskedAbout)
{
    struct Row {
        const char* what;
        const char* answer;
        bool saved;
    } rows[] = {{"no: nothing saved", "No", false}, {"yes: saved without rights", "Yes", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string t =
            Run(std::string("type BOB\nkey Enter\ntype SECRET\nkey Enter\ntype SECRET\nkey Enter\n"
                            "key F10\nanswer ") +
                row.answer + "\nkey Esc\nanswer Yes\nkey Esc\n");
        EXPECT_NE(t.find("No access rights have been granted for BOB."), std::string::npos) << t;
        EXPECT_EQ(t.find("Click Edit User Permits") != std::string::npos, !row.saved) << t;
        // The typed password must not appear anywhere in the transcript.
        EXPECT_EQ(t.find("SECRET"), std::string::npos) << "passwords are never shown:\n" << t;
        bool found = false;
        const UserRecord bob = PlainUser("BOB", &found);
        EXPECT_EQ(found, row.saved);
        if (found) {
            EXPECT_STREQ(bob.Password, "SECRET");
            EXPECT_EQ(std::string(bob.Rights, 200), std::string(200, 'N'));
        }
    }
}

// A confirmation unlike the password refuses the save, so no user is stored.
TEST_F(UserScreenTest, AMismatchedConfirmationSavesNothing)
{
    const std::string t =
        Run("type BOB\nkey Enter\ntype ONE\nkey Enter\ntype TWO\nkey Enter\nkey F10\n"
            "key Esc\nanswer Yes\nkey Esc\n");
    EXPECT_NE(t.find("confirmation differ"), std::string::npos) << t;
    EXPECT_TRUE(StoredUsers().empty());
}

TEST_F(UserScreenTest, CopyFromAnotherUserAndSave)
{
    // SUE holds b and d; BOB holds a, password BOBPW and warehouse flag 'N'.
    PutUser("SUE", "SUEPW", "bd", 'Y');
    PutUser("BOB", "BOBPW", "a", 'N');
    const std::string t =
        Run("type BOB\nkey Enter\nkey Enter\nkey Enter\nkey Enter\ntype SUE\nkey Enter\n"
            "key F10\nkey Esc\nanswer Yes\nkey Esc\n");
    const UserRecord bob = PlainUser("BOB");
    EXPECT_EQ(Granted(bob), "bd") << t;
    EXPECT_STREQ(bob.Password, "BOBPW");
    EXPECT_EQ(bob.WarehouseFlag, 'N');
}

// A stored user read and only looked at (its rights list opened and left
// too) is left without the leave question; a change typed is asked about.
TEST_F(UserScreenTest, TheLeaveQuestionComesOnlyAfterAChange)
{
    // Each row reads the stored BOB, and only a row that types into a field should get the leave
    // question.
    PutUser("BOB", "BOBPW", "a");
    const struct {
        const char* what;
        const char* script;
        bool asked;
    } rows[] = {
        {"read", "type BOB\nkey Enter\nkey Esc\n", false},
        {"rights list opened and left", "type BOB\nkey Enter\nkey F3\nkey Esc\nkey Esc\n", false},
        {"password typed", "type BOB\nkey Enter\ntype NEWPW\nkey Esc\nanswer Yes\n", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string t = Run(row.script);
        EXPECT_EQ(t.find("Leave this screen without saving") != std::string::npos, row.asked) << t;
        EXPECT_EQ(FxScriptRemaining(), 0) << t;
    }
    // No row saves, so BOB's password is unchanged.
    EXPECT_STREQ(PlainUser("BOB").Password, "BOBPW");
}

TEST_F(UserScreenTest, DeleteAnExistingUser)
{
    PutUser("BOB", "BOBPW", "a");
    PutWarehouse("W1");
    GrantWarehouse("BOB", "W1");
    // F6 with Yes deletes BOB; his warehouse access row goes with him.
    const std::string t =
        Run("type BOB\nkey Enter\nkey F6\nanswer Yes\nkey Esc\nanswer Yes\nkey Esc\n");
    bool found = true;
    PlainUser("BOB", &found);
    EXPECT_FALSE(found) << t;
    EXPECT_TRUE(Access().empty());
}

}  // namespace
}  // namespace bwps::test
