// The editor frame through a small editor of its own over the ship-via
// file: start and end order, companions, the lock test at load, records
// changed at another station between load and save, rights at save and
// saves that another key starts.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "bwps/screen_fields.h"
#include "tests/support/editor_fixture.h"

namespace bwps::test {
namespace {

// Drives ProbeEditor, a small EditorFrame over the ship-via file, with key scripts, then checks
// the transcript, the stored records, the audit log and g_log. RecordingCompanion appends each
// call it gets to g_log, so a test can compare the exact order of opens, starts, saves, deletes
// and closes. Options set the editor's rights and lock test and carry one-shot hooks that
// ProbeEditor fires from AfterLoad. Station forks a child process that writes to the file only
// when a hook calls Go, which puts another station's change between this editor's load and its
// save.
std::string g_log;  // what the companions and hooks did, in order

class RecordingCompanion : public EditorCompanion {
public:
    // opens decides what Open returns, so a test can make the editor's start fail at one
    // companion; saves does the same for Save.
    RecordingCompanion(const char* name, bool opens, bool saves = true)
        : name_(name), opens_(opens), saves_(saves)
    {
    }
    bool Open() override
    {
        g_log += std::string("open ") + name_ + "\n";
        return opens_;
    }
    void Close() override { g_log += std::string("close ") + name_ + "\n"; }
    void Start(const void* record, bool existing) override
    {
        // The record is read as a C string, so the log shows the code up to its first zero byte; a
        // cleared record logs nothing, which gives the double space in "start udf  new".
        g_log += std::string("start ") + name_ + " " + static_cast<const char*>(record) +
                 (existing ? " existing\n" : " new\n");
    }
    bool Save(const void* record) override
    {
        g_log += std::string("save ") + name_ + " " + static_cast<const char*>(record) + "\n";
        // A false return here refuses the whole save, as ACompanionThatFailsRefusesTheSave checks.
        return saves_;
    }
    bool Delete(const void* record) override
    {
        g_log += std::string("delete ") + name_ + " " + static_cast<const char*>(record) + "\n";
        return true;
    }

private:
    const char* name_;
    bool opens_;
    bool saves_;
};

struct Options {
    bool probeLock = false;
    int addRight = 0, changeRight = 0;
    std::function<void()> afterFirstLoad;  // once, after the first record was loaded
    std::function<void()> afterNewRecord;  // once, after a typed code started a new record
};

class ProbeEditor : public EditorFrame {
public:
    // The base class is built before options_, so MakeSpec still reads the intact options before
    // they are moved into the member.
    explicit ProbeEditor(Options options)
        : EditorFrame(MakeSpec(options), nullptr), options_(std::move(options))
    {
    }

    // Bound to F3 in BindKeys, this saves outside the F10 path; SavesByRightsAndByKey shows such a
    // save writes the record but logs no audit entry.
    int SaveByOtherKey() { return Save(); }

protected:
    static EditorSpec MakeSpec(const Options& o)
    {
        EditorSpec s;
        s.screenName = "RSProbeEditor";
        s.top = 2, s.left = 2, s.bottom = 8, s.right = 70;
        s.file = FileNo::ShipVia;
        s.recordLength = sizeof(ShipViaRecord);
        s.codeLength = sizeof(ShipViaRecord::Code);
        s.auditEntity = 13;
        s.addRight = o.addRight;
        s.changeRight = o.changeRight;
        s.blankCodeMessage = 1664;
        s.deleteQuestion = 1666;
        s.probeLock = o.probeLock;
        return s;
    }
    std::span<const ScreenField> Template() const override
    {
        // Field 1 is uppercased, and field 3 takes a date in the nn/nn/nn picture; ScreenToRecord
        // never copies field 3, so its value only decides whether F10 can leave the field.
        static constexpr std::array<ScreenField, 4> kFields{{
            bwps::Field(1, 1, 14, "%-15sC").Flags(FX_FIELD_UPPER),
            bwps::Field(2, 2, 14, "%-40s"),
            bwps::Field(3, 3, 14, "nn/nn/nn"),
            {},
        }};
        return kFields;
    }
    void BindKeys() override
    {
        FxSetKeyHandler(Form(), FX_KEY_F3,
                        EditorHandler<ProbeEditor, &ProbeEditor::SaveByOtherKey>);
    }
    // A zeroed record leaves both Code and Description empty, which is the empty form companions
    // see as a new record.
    void ClearRecord() override { std::memset(Record(), 0, sizeof(ShipViaRecord)); }
    void RecordToScreen() override
    {
        auto* r = static_cast<ShipViaRecord*>(Record());
        FxFieldSet(Form(), 1, r->Code);
        FxFieldSet(Form(), 2, r->Description);
    }
    void ScreenToRecord() override
    {
        auto* r = static_cast<ShipViaRecord*>(Record());
        // Zeroing first leaves no stale bytes after the shorter text, and snprintf cuts the text
        // to the field's size.
        std::memset(r->Description, 0, sizeof r->Description);
        std::snprintf(r->Description, sizeof r->Description, "%s", FxFieldGet(Form(), 2));
    }
    void AfterLoad() override
    {
        // A loaded record fires afterFirstLoad, a typed code that starts a new record fires
        // afterNewRecord.
        auto& hook = Existing() ? options_.afterFirstLoad : options_.afterNewRecord;
        if (hook) {
            // Moving the hook out and setting it to nullptr makes it fire once; the explicit reset
            // is needed because a moved-from std::function is left in an unspecified state.
            auto once = std::move(hook);
            hook = nullptr;
            once();
        }
    }

private:
    Options options_;
};

// A second station: a child process that does one thing to FEDX when the
// parent asks, and answers when it is done.
class Station {
public:
    explicit Station(std::function<void()> work)
    {
        RecmanReset();
        EXPECT_EQ(::pipe(toChild_), 0);
        EXPECT_EQ(::pipe(toParent_), 0);
        // The child inherits both pipes and blocks on its first read until Go, or the destructor,
        // sends a byte.
        pid_ = ::fork();
        if (pid_ == 0) {
            char c = 0;
            (void)!::read(toChild_[0], &c, 1);
            work();
            // After the work the child reports done, then blocks again, so whatever it holds, such
            // as a record lock, stays held until the destructor ends it.
            c = 'd';
            (void)!::write(toParent_[1], &c, 1);
            (void)!::read(toChild_[0], &c, 1);  // holds what it did until told to end
            ::_exit(0);
        }
    }
    void Go()
    {
        char c = 'g';
        // Go blocks until the child answers, so the other station's write is in the file before
        // the editor goes on.
        EXPECT_EQ(::write(toChild_[1], &c, 1), 1);
        EXPECT_EQ(::read(toParent_[0], &c, 1), 1);
    }
    ~Station()
    {
        // This byte releases the child's last read; waitpid then waits for it to exit before the
        // pipes are closed.
        char c = 'q';
        (void)!::write(toChild_[1], &c, 1);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        for (int fd : {toChild_[0], toChild_[1], toParent_[0], toParent_[1]})
            ::close(fd);
    }

private:
    int toChild_[2]{}, toParent_[2]{};
    pid_t pid_ = -1;
};

class EditorFrameTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // g_log is shared by every test, so each starts with an empty log.
        g_log.clear();
        // Each test starts with FEDX stored as "Freight".
        PutShipVia(ShipVia("FEDX", "Freight"));
    }
    std::string Edit(Options options, const std::string& script,
                     std::vector<std::pair<const char*, bool>> companions = {},
                     const char* failingSave = nullptr)
    {
        return Run(
            [&] {
                // The editor lives only inside the lambda, so its companions' close lines reach
                // g_log while the run is still going.
                ProbeEditor editor(std::move(options));
                for (auto& [name, opens] : companions) {
                    // strcmp is nonzero for any other name, so only the companion named
                    // failingSave returns false from Save.
                    const bool saves = failingSave == nullptr || std::strcmp(name, failingSave);
                    editor.AddCompanion(std::make_unique<RecordingCompanion>(name, opens, saves));
                }
                return editor.Run();
            },
            script);
    }
};

TEST_F(EditorFrameTest, CompanionsFollowTheRecord)
{
    const std::string t =
        Edit({},
             "type FEDX\nkey Enter\ntype Changed\nkey F10\ntype NEW\nkey Enter\nkey F10\n"
             "type NEW\nkey Enter\nkey F6\nanswer Yes\nkey Esc\n",
             {{"udf", true}, {"pictures", true}});
    // Companions close in the reverse order they opened, every save or delete is followed by a
    // start on an empty form, and a retyped NEW starts as existing.
    EXPECT_EQ(g_log,
              "open udf\nopen pictures\n"
              "start udf  new\nstart pictures  new\n"                    // the empty form
              "start udf FEDX existing\nstart pictures FEDX existing\n"  // loaded
              "save udf FEDX\nsave pictures FEDX\n"
              "start udf  new\nstart pictures  new\n"
              "save udf NEW\nsave pictures NEW\n"
              "start udf  new\nstart pictures  new\n"
              "start udf NEW existing\nstart pictures NEW existing\n"
              "delete udf NEW\ndelete pictures NEW\n"
              "start udf  new\nstart pictures  new\n"
              "close pictures\nclose udf\n")
        << t;
}

// The record, its audit entry and its companions are one write: a companion
// that fails refuses the save and the stored record stays as it was.
TEST_F(EditorFrameTest, ACompanionThatFailsRefusesTheSave)
{
    struct Row {
        const char* what;
        const char* script;
    } rows[] = {
        {"a changed record", "type FEDX\nkey Enter\ntype Changed\nkey F10\nkey Esc\nanswer Yes\n"},
        {"a new record", "type NEW\nkey Enter\ntype Added\nkey F10\nkey Esc\nanswer Yes\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The audit log is made anew for each row, so Audit() shows only that row's writes.
        fs::remove(Path(FileNo::AuditLog));
        Create(FileNo::AuditLog);
        PasswordsOn();
        const std::string t = Edit({}, row.script, {{"udf", true}, {"pictures", true}}, "pictures");
        EXPECT_TRUE(Has(g_log, "save pictures")) << g_log;
        EXPECT_TRUE(Has(t, "key F10 -> stay")) << t;
        EXPECT_FALSE(Has(t, "Saved.")) << t;
        const auto stored = StoredShipVia();
        ASSERT_EQ(stored.size(), 1u) << t;
        EXPECT_STREQ(stored[0].Code, "FEDX");
        EXPECT_STREQ(stored[0].Description, "Freight");
        // The refused save left no audit entry either, since the record, its audit entry and the
        // companions are written together.
        EXPECT_EQ(Audit(), "") << t;
    }
    // the same save with companions that write goes through, logged
    g_log.clear();
    const std::string t = Edit({}, rows[0].script, {{"udf", true}, {"pictures", true}});
    EXPECT_STREQ(StoredShipVia()[0].Description, "Changed") << t;
    // With both companions saving, the change is stored and exactly one audit entry is written.
    EXPECT_EQ(Audit(), "113 3 FEDX\n") << t;
}

TEST_F(EditorFrameTest, AFailedStartUndoesTheStepsBeforeIt)
{
    struct Row {
        const char* what;
        bool removeFile;
        std::vector<std::pair<const char*, bool>> companions;
        const char* log;
        const char* message;
    } rows[] = {
        {"the second companion does not open",
         false,
         {{"udf", true}, {"pictures", false}},
         "open udf\nopen pictures\nclose udf\n",
         nullptr},
        {"the file does not open",
         true,
         {{"udf", true}, {"pictures", true}},
         "open udf\nopen pictures\nclose pictures\nclose udf\n",
         "Btrieve Error #  12"},
    };
    // A companion that fails to open is not closed, only those before it; when the file fails to
    // open, every companion opened is closed in reverse order.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        g_log.clear();
        if (row.removeFile)
            fs::remove(Path(FileNo::ShipVia));
        // The script only presses Esc, so each row tests the start alone.
        const std::string t = Edit({}, "key Esc\n", row.companions);
        EXPECT_EQ(g_log, row.log) << t;
        // Neither failure may leave a window open in the transcript.
        EXPECT_FALSE(Has(t, "window open")) << t;
        if (row.message != nullptr) {
            EXPECT_TRUE(Has(t, row.message)) << t;
        }
    }
}

// Two stations: the record changes (or goes) at the other one between this
// one's load and its save or delete; nothing of the other's work is lost.
TEST_F(EditorFrameTest, ARecordChangedAtAnotherStationMeanwhile)
{
    struct Row {
        const char* what;
        bool removeElsewhere;
        const char* script;
        int operation;
        const char* stored;  // FEDX's description afterwards, null: gone
        const char* shown;   // field 2 after the reload
    } rows[] = {
        {"a save meets a change", false,
         "type FEDX\nkey Enter\ntype Mine\nkey F10\nanswer Continue\nkey Enter\nkey Esc\n",
         B_UPDATE, "Theirs", "Theirs"},
        {"a delete meets a change", false,
         "type FEDX\nkey Enter\nkey F6\nanswer Yes\nanswer Continue\nkey Enter\nkey Esc\n",
         B_DELETE, "Theirs", "Theirs"},
        {"the code typed again after a save met a change", false,
         "type FEDX\nkey Enter\ntype Mine\nkey F10\nanswer Continue\ntype FEDX\nkey Enter\nkey "
         "Esc\n",
         B_UPDATE, "Theirs", "Theirs"},
        {"a save meets a delete", true,
         "type FEDX\nkey Enter\ntype Mine\nkey F10\nanswer Continue\nkey Enter\nkey Esc\nanswer "
         "Yes\n",
         B_UPDATE, nullptr, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The file is made anew for each row, so a change or delete from the row before does not
        // carry over.
        fs::remove(Path(FileNo::ShipVia));
        Create(FileNo::ShipVia);
        PutShipVia(ShipVia("FEDX", "Freight"));
        const std::string path = Path(FileNo::ShipVia);
        const bool remove = row.removeElsewhere;
        // The lambda runs in the forked child, so path and remove are captured by value and the
        // child opens its own handle.
        Station other([path, remove] {
            uint16_t handle = 0;
            if (BtrOpenFile(&handle, path.c_str(), 0, 0) != 0)
                return;
            char key[255] = "FEDX";
            ShipViaRecord r{};
            if (BtrGet(B_GET_EQUAL, handle, key, &r, sizeof r) == 0) {
                std::snprintf(r.Description, sizeof r.Description, "Theirs");
                BtrWrite(remove ? B_DELETE : B_UPDATE, handle, key, &r, sizeof r);
            }
            BtrCloseFile(handle);
        });
        Options options;
        // The hook fires when FEDX is first loaded, so the other station changes or deletes it
        // between this editor's load and its save or delete.
        options.afterFirstLoad = [&other] { other.Go(); };
        const std::string t = Edit(options, row.script);
        EXPECT_TRUE(Has(t, "Btrieve Error #  80")) << t;
        // the code typed again after the reload takes the place of the
        // shown one rather than adding to it
        const std::string typedAgain =
            Has(row.script, "Continue\ntype FEDX") ? "field 1 type \"FEDX\"\n" : "";
        EXPECT_TRUE(Has(t, "-> stay focused\n" + typedAgain +
                               "field 1 exit \"FEDX\" -> 0\nfield 2 enter \"" +
                               std::string(row.shown) + "\""))
            << t;
        const auto stored = StoredShipVia();
        // A null expectation means the other station's delete stood and no FEDX record is left.
        if (row.stored == nullptr) {
            EXPECT_TRUE(stored.empty()) << t;
        } else {
            ASSERT_EQ(stored.size(), 1u) << t;
            EXPECT_STREQ(stored[0].Description, row.stored) << t;
        }
    }
}

// A new record under a code another station saved meanwhile: the duplicate
// is reported, the stored record shown and the cursor put on the code.
TEST_F(EditorFrameTest, ANewCodeSavedAtAnotherStationMeanwhile)
{
    const std::string path = Path(FileNo::ShipVia);
    Station other([path] {
        uint16_t handle = 0;
        if (BtrOpenFile(&handle, path.c_str(), 0, 0) != 0)
            return;
        ShipViaRecord r = ShipVia("UPS", "Theirs");
        char key[255] = "UPS";
        BtrWrite(B_INSERT, handle, key, &r, sizeof r);
        BtrCloseFile(handle);
    });
    Options options;
    // The hook fires once UPS has started a new record, so the other station's insert comes before
    // this editor's save and the two codes collide.
    options.afterNewRecord = [&other] { other.Go(); };
    const std::string t = Edit(
        options, "type UPS\nkey Enter\ntype Mine\nkey F10\nanswer Continue\nkey Enter\nkey Esc\n");
    EXPECT_TRUE(Has(t, "Btrieve Error #   5")) << t;
    EXPECT_TRUE(
        Has(t, "key F10 -> stay focused\nfield 1 exit \"UPS\" -> 0\nfield 2 enter \"Theirs\""))
        << t;
    const auto stored = StoredShipVia();
    // The stored record is the other station's, kept in second place after FEDX.
    ASSERT_EQ(stored.size(), 2u) << t;
    EXPECT_STREQ(stored[1].Code, "UPS");
    EXPECT_STREQ(stored[1].Description, "Theirs");
}

// With the lock test, a record that another station holds locked is not
// opened: the lock is reported and the code field blanked.
TEST_F(EditorFrameTest, ALockedRecordIsNotOpened)
{
    const std::string path = Path(FileNo::ShipVia);
    Station other([path] {
        uint16_t handle = 0;
        if (BtrOpenFile(&handle, path.c_str(), 0, 0) != 0)
            return;
        char key[255] = "FEDX";
        ShipViaRecord r{};
        BtrGet(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, handle, key, &r, sizeof r);
        // the handle stays open, and the lock with it, until the process ends
    });
    // Go comes before Edit, so the lock is already held when the editor loads FEDX.
    other.Go();
    Options options;
    options.probeLock = true;
    const std::string t =
        Edit(options, "type FEDX\nkey Enter\nanswer Continue\nkey Esc\nanswer Yes\n");
    EXPECT_TRUE(Has(t, "Btrieve Error #  84")) << t;
    // The code field is blanked and the description is never shown.
    EXPECT_TRUE(Has(t, "field 1 exit \" \" -> stay")) << t;  // the code blanked
    EXPECT_FALSE(Has(t, "field 2 enter \"Freight\"")) << t;
    // without the lock test the record opens
    const std::string u = Edit({}, "type FEDX\nkey Enter\nkey Esc\nanswer Yes\n");
    EXPECT_TRUE(Has(u, "field 2 enter \"Freight\"")) << u;
}

TEST_F(EditorFrameTest, SavesByRightsAndByKey)
{
    struct Row {
        const char* what;
        std::vector<int> rights;
        const char* script;
        const char* stored;
        const char* audit;
        bool refused;
    } rows[] = {
        {"no change right: nothing written, an empty form",
         {15},
         "type FEDX\nkey Enter\ntype Mine\nkey F10\nkey Esc\n",
         "Freight",
         "",
         true},
        {"change right: updated and logged",
         {109},
         "type FEDX\nkey Enter\ntype Mine\nkey F10\nkey Esc\n",
         "Mine",
         "113 3 FEDX\n",
         false},
        {"a save by another key is not logged",
         {109},
         "type FEDX\nkey Enter\ntype Other\nkey F3\nkey Esc\n",
         "Other",
         "",
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The users file is made anew so each row signs BOB in with only that row's rights.
        fs::remove(Path(FileNo::Users));
        fs::remove(Path(FileNo::AuditLog));
        Create(FileNo::AuditLog);
        SignInWithRights("BOB", row.rights);
        Options options;
        // The rows sign in with the add right alone or with the change right, so only the first
        // row cannot change FEDX.
        options.addRight = 15;
        options.changeRight = 109;
        const std::string t = Edit(options, row.script);
        EXPECT_STREQ(StoredShipVia()[0].Description, row.stored) << t;
        EXPECT_EQ(Audit(), row.audit) << t;
        EXPECT_EQ(Has(t, "You do not have the right to use this function."), row.refused) << t;
        // In every row, refused or not, the record ends, leaving an empty form.
        EXPECT_TRUE(Has(t, "-> record done")) << t;
    }
}

// F10 with the cursor still on a value its field refuses saves nothing;
// with a value the field takes it saves.
TEST_F(EditorFrameTest, F10WaitsForAValueTheFieldTakes)
{
    struct Row {
        const char* what;
        const char* date;
        const char* stored;
    } rows[] = {
        {"a date no calendar has", "134526", "Freight"},
        {"a date", "121126", "Mine"},
    };
    // Field 2 was already filled in with "Mine", so the stored description shows whether F10 saved
    // while the cursor sat on field 3.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string t =
            Edit({}, std::string("type FEDX\nkey Enter\ntype Mine\nkey Enter\ntype ") + row.date +
                         "\nkey F10\nkey Esc\nanswer Yes\n");
        // A date the field refuses holds F10 in the field, so "Freight" stays; an accepted date
        // lets the save through.
        EXPECT_STREQ(StoredShipVia()[0].Description, row.stored) << t;
    }
}

}  // namespace
}  // namespace bwps::test
