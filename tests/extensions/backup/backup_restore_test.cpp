// The services of the backup screen: typed folders, the library's
// callback, the station's backup folders and the hold that keeps other
// stations out of a company while it is copied or replaced.
#include "tests/extensions/company/fixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "backup_library.h"
#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/records/stations.h"
#include "bwps/screens.h"
#include "bwps/stations.h"
#include "bwps/table.h"
#include "extensions/utilities/backup_restore.h"
#include "extensions/utilities/backup_restore_testing.h"
#include "fx.h"
#include "recman.h"

namespace fs = std::filesystem;

namespace companytest {
namespace {

class BackupRestoreTest : public CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        ResetBackupRestoreState();
        FxUseScriptDriver();
    }
    void TearDown() override
    {
        ResetBackupRestoreState();
        CompanyTest::TearDown();
    }
};

TEST(NormalizeBackupPath, TypedFoldersNormaliseAlike)
{
    // Names without a folder are taken in the current folder: a scratch
    // folder of its own while the cases run.
    bwpstest::ScratchFolder scratch("normalize");
    struct InFolder {
        fs::path was = fs::current_path();
        explicit InFolder(const std::string& folder) { fs::current_path(folder); }
        ~InFolder() { fs::current_path(was); }
    } in(scratch.path());
    const std::string cwd = fs::current_path().string();
    std::ofstream(cwd + "/backup_normalize_probe.txt") << "x";
    struct Case {
        const char* typed;
        std::string expected;
    };
    const Case cases[] = {
        {"/data/store", "/data/store/"},
        {"/data/store/", "/data/store/"},
        {"  /data/store//  ", "/data/store/"},
        {"\\data\\store\\", "/data/store/"},
        {"/data/./old/../store", "/data/store/"},
        {"/data/store.2024", "/data/store.2024/"},  // a last part is a folder unless it is a file
        {"store", cwd + "/store/"},                 // relative to the current folder
        {"backup_normalize_probe.txt", cwd + "/"},  // a file names its folder
        {"a:\\", "A:/"},
        {"a:\\backups\\", "A:/backups/"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char path[260] = {};
        std::strcpy(path, c.typed);
        EXPECT_EQ(std::string(NormalizeBackupPath(path)), c.expected) << '"' << c.typed << '"';
    }
}

// The callback's answers to each event and to the user's choice.
TEST_F(BackupRestoreTest, TheCallbackAnswersEachEvent)
{
    struct Case {
        const char* what;
        int event;
        int parameter;
        const char* script;  // the user's answer, if asked
        int messageKind;     // event 2
        int expected;
    };
    const Case cases[] = {
        {"insert disk, OK", BACKUP_EVENT_INSERT_DISK, 0, "answer OK", 0, 2},
        {"insert disk, Cancel", BACKUP_EVENT_INSERT_DISK, 0, "answer Cancel", 0, 4},
        {"an error", BACKUP_EVENT_MESSAGE, 0, "answer OK", BACKUP_MESSAGE_ERROR, 4},
        {"a notice", BACKUP_EVENT_MESSAGE, 0, "answer OK", BACKUP_MESSAGE_NOTICE, 2},
        {"a question, OK", BACKUP_EVENT_MESSAGE, 0, "answer OK", BACKUP_MESSAGE_ASK, 2},
        {"a question, Cancel", BACKUP_EVENT_MESSAGE, 0, "answer Cancel", BACKUP_MESSAGE_ASK, 4},
        {"event 4", 4, 0, nullptr, 0, 2},
        {"no disk, OK", BACKUP_EVENT_NO_DISK, 0, "answer OK", 0, 2},
        {"no disk, Cancel", BACKUP_EVENT_NO_DISK, 0, "answer Cancel", 0, 4},
        {"event 8", 8, 0, nullptr, 0, 0},
        {"event 9", 9, 0, nullptr, 0, 0},
        {"an unknown event", 42, 0, nullptr, 0, 2},
    };
    for (const Case& c : cases) {
        FxReset();
        FxUseScriptDriver();
        if (c.script != nullptr) {
            ASSERT_EQ(FxScriptLoad(c.script), 0);
        }
        uint8_t data[600] = {};
        std::memcpy(data, &c.messageKind, 4);  // disk number / flag words
        std::memcpy(data + 8, &c.messageKind, 4);
        std::strcpy(reinterpret_cast<char*>(data + 272), "library text");
        if (c.event == BACKUP_EVENT_NO_DISK)
            std::strcpy(reinterpret_cast<char*>(data), "A:/");
        EXPECT_EQ(BackupDiskPrompt(BACKUP_KIND_POINT_OF_SALE, c.event, c.parameter, data),
                  c.expected)
            << c.what << "\n"
            << Transcript();
        if (c.script != nullptr) {
            EXPECT_EQ(FxScriptRemaining(), 0) << c.what << ": the user was not asked";
        }
    }
}

TEST_F(BackupRestoreTest, EventTenSetsTheKeyWordOnlyForParameterOne)
{
    for (int parameter : {1, 0x10001, 2}) {
        BackupKeyData data{};
        EXPECT_EQ(BackupDiskPrompt(2, 10, parameter, &data), 2);
        EXPECT_EQ(+data.key, (parameter & 0xFFFF) == 1 ? 0x0D00 : 0) << parameter;
    }
}

int Progress(int phase, int value)
{
    BackupProgressData p{};
    p.phase = phase;
    p.value1 = value;
    p.which = 2;
    std::strcpy(p.text, "FILE.DB");
    return BackupDiskPrompt(2, BACKUP_EVENT_PROGRESS, 0, &p);
}

// Escape while the copy runs asks first: No goes on, Yes stops; so from
// each file, from inside a large one and from the reading for checksums.
TEST_F(BackupRestoreTest, EscapeDuringTheCopyAsksBeforeStopping)
{
    Start("");
    for (const int phase : {BACKUP_PHASE_STEP, BACKUP_PHASE_WITHIN_FILE, BACKUP_PHASE_CHECK}) {
        SCOPED_TRACE(phase);
        Script("key Esc\nanswer No\nkey Esc\nanswer Yes\n");
        Progress(BACKUP_PHASE_TOTAL, 10);
        EXPECT_EQ(Progress(phase, 1), BACKUP_ANSWER_GO_ON);
        EXPECT_EQ(Progress(phase, 2), BACKUP_ANSWER_STOP);
        EXPECT_EQ(FxScriptRemaining(), 0) << Transcript();
    }
}

// The lines the run showed under the folders, in turn.
std::vector<std::string> RunLines(const std::string& transcript)
{
    std::vector<std::string> lines;
    const std::string head = "text RSBackupRestore 6,2 \"";
    for (size_t at = transcript.find(head); at != std::string::npos;
         at = transcript.find(head, at + 1)) {
        const size_t from = at + head.size();
        lines.push_back(transcript.substr(from, transcript.find('"', from) - from));
    }
    return lines;
}

// A backup and a restore of a company that holds a large file show each
// file read for its checksum and how far through the large one each pass
// is. Esc stops either at once, and the status line says what the stop
// left: no backup, or the company as it was.
TEST_F(BackupRestoreTest, TheRunShowsEachPassThroughALargeFileAndEscStopsIt)
{
    const std::string company = Folder("store"), backups = Folder("backups");
    Start("");
    ASSERT_TRUE(Create("Store", company));
    std::ofstream(company + "/LARGE.DAT", std::ios::binary)
        << std::string(3 * BACKUP_FILE_STEP_BYTES + BACKUP_FILE_STEP_BYTES / 2, 'x');
    const std::string backup =
        "field 3 " + company + "\nfield 4 " + backups + "\nkey F10\nanswer Yes\n";
    const std::string restore = "field 1 Restore\nkey Enter\nfield 3 " + backups + "\nfield 4 " +
                                company + "\nkey F10\nanswer Yes\nanswer Yes\n";
    const std::string stop = "key Esc\nanswer Yes\n";
    const std::string later = company + "/LATER.TXT";
    struct Row {
        const char* what;
        std::string script;
        bool stopped;
        std::vector<std::string> shown;  // patterns of lines shown, in turn
        std::string status;              // the status line begins so
    } rows[] = {
        {"a backup",
         backup + "answer Continue\n",
         false,
         {"Checking file 1 of \\d+", "Checking file \\d+ of \\d+, \\d+% of it",
          "File \\d+ of \\d+, \\d+% of it", "File \\d+ of \\d+"},
         ""},
        {"a restore",
         restore + "answer Continue\n",
         false,
         {"Checking file 1 of \\d+", "Checking file \\d+ of \\d+, \\d+% of it",
          "File \\d+ of \\d+, \\d+% of it", "File \\d+ of \\d+"},
         ""},
        {"a backup stopped", backup + stop, true, {}, "Stopped: no backup was made."},
        {"a restore stopped", restore + stop, true, {}, "Stopped: nothing was restored; "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.stopped)
            std::ofstream(later) << "written after the backup";
        const auto archives = [&] {
            return fs::exists(backups) ? std::distance(fs::directory_iterator(backups), {}) : 0;
        };
        const auto before = archives();
        FxTranscriptClear();
        Script(row.script);
        EXPECT_EQ(BackupRestore(0, 0), row.stopped ? 27 : FX_KEY_F10);
        EXPECT_EQ(FxScriptRemaining(), 0) << Transcript();
        const std::vector<std::string> lines = RunLines(Transcript());
        size_t at = 0;
        for (const std::string& pattern : row.shown) {
            const std::regex wanted(pattern);
            while (at < lines.size() && !std::regex_match(lines[at], wanted))
                ++at;
            EXPECT_LT(at, lines.size()) << pattern << " not shown\n" << Transcript();
        }
        if (row.stopped) {
            EXPECT_TRUE(Saw("status \"" + row.status)) << Transcript();
            EXPECT_TRUE(fs::exists(later));
            EXPECT_EQ(archives(), before);
            fs::remove(later);
        }
    }
}

TEST_F(BackupRestoreTest, TheStationsFoldersAreSavedAndReadBack)
{
    const std::string company = Folder("store");
    Start("");
    ASSERT_TRUE(Create("Store", company));
    // No record for this station: the read fails (reported) and both
    // folders are empty (the screen then offers BACKUP/ beside the data).
    BackupSettings read{};
    std::strcpy(read.target, "stale");
    EXPECT_EQ(ReadBackupSettings(&read), 0);
    EXPECT_STREQ(read.target, "");
    EXPECT_STREQ(read.source, "");
    BackupSettings saved{};
    EXPECT_EQ(WriteBackupSettings(&saved), 0);

    // A station record whose folders were never saved.
    {
        TagFileSpec spec{};
        if (!fs::exists(GetDataFilePath(bwps::No(bwps::FileNo::Stations)))) {
            ASSERT_EQ(CreateDataFile(bwps::No(bwps::FileNo::Stations), 0, nullptr, nullptr, &spec),
                      0);
        }
        bwps::Table stations;
        ASSERT_TRUE(stations.Open(bwps::FileNo::Stations).Ok());
        StationRecord record{};
        std::memcpy(record.id, Session().StationId, sizeof record.id);
        std::strcpy(record.name545, "kept");
        ASSERT_TRUE(stations.Insert(record).Ok());
    }
    ASSERT_EQ(ReadBackupSettings(&read), 1) << Transcript();
    EXPECT_STREQ(read.target, "");
    EXPECT_STREQ(read.source, "");

    std::strcpy(saved.target, "/mnt/backups   ");
    std::strcpy(saved.source, "");
    ASSERT_EQ(WriteBackupSettings(&saved), 1) << Transcript();
    ASSERT_EQ(ReadBackupSettings(&read), 1);
    EXPECT_STREQ(read.target, "/mnt/backups");
    EXPECT_STREQ(read.source, "");
    // The rest of the station's record is left as it was.
    bwps::Table stations;
    ASSERT_TRUE(stations.Open(bwps::FileNo::Stations).Ok());
    bwps::KeyBuffer key;
    std::memcpy(key.bytes, Session().StationId, 15);
    StationRecord record{};
    ASSERT_TRUE(stations.Get(B_GET_EQUAL, key, record).Ok());
    EXPECT_STREQ(record.name545, "kept");

    // Folders are kept in UTF-8 and read back as they are, however often;
    // one an earlier build kept in the stored set is read as Windows-1252.
    const struct {
        const char* saved;
        const char* read;
    } folders[] = {
        {"/mnt/Sich \xC3\xA9/", "/mnt/Sich \xC3\xA9/"},
        {"/mnt/Sich \xE9/", "/mnt/Sich \xC3\xA9/"},
    };
    for (const auto& f : folders) {
        std::strcpy(saved.target, f.saved);
        std::strcpy(saved.source, f.saved);
        ASSERT_EQ(WriteBackupSettings(&saved), 1) << Transcript();
        for (int again = 0; again < 2; ++again) {
            ASSERT_EQ(ReadBackupSettings(&read), 1);
            EXPECT_STREQ(read.target, f.read) << f.saved;
            EXPECT_STREQ(read.source, f.read) << f.saved;
            ASSERT_EQ(WriteBackupSettings(&read), 1);
        }
    }
}

// F3 makes the files of the folder the action reads writable and says in
// one line of the status line what it did.
TEST_F(BackupRestoreTest, MakeWritableSaysWhatItDid)
{
    const std::string company = Folder("store");
    Start("");
    ASSERT_TRUE(Create("Store", company));
    const std::string readOnly = Folder("read-only"), writable = Folder("writable"),
                      empty = Folder("empty"), missing = Folder("missing"),
                      deep = Folder(std::string(40, 'd') + "/" + std::string(40, 'e'));
    for (const std::string& folder : {readOnly, writable, empty, deep})
        fs::create_directories(folder);
    for (const std::string& folder : {readOnly, writable, deep})
        for (const char* name : {"/A.DB", "/B.DB"})
            std::ofstream(folder + name) << "data";
    for (const std::string& folder : {readOnly, deep})
        fs::permissions(folder + "/A.DB", fs::perms::owner_write, fs::perm_options::remove);
    // The line begins and ends so; what lies between names the folder, cut
    // short at its start when the line would not fit the status line.
    struct Row {
        const char* what;
        std::string script;  // the folder fields and F3
        std::string begins, ends;
    } rows[] = {
        {"a read-only file", "field 3 " + readOnly + "\nkey F3\n", "1 file in ",
         "read-only/ made writable."},
        {"every file writable", "field 3 " + writable + "\nkey F3\n", "The 2 files in ",
         "writable/ can be written already."},
        {"an empty folder", "field 3 " + empty + "\nkey F3\n", "",
         "empty/ holds no files: nothing to make writable."},
        {"no such folder", "field 3 " + missing + "\nkey F3\n", "There is no folder ",
         "missing/: nothing was made writable."},
        {"no folder typed", "field 3 \nkey F3\n",
         "Type the source folder first: its files are made writable.", ""},
        {"the restore target", "field 1 Restore\nkey Enter\nfield 4 " + writable + "\nkey F3\n",
         "The 2 files in ", "writable/ can be written already."},
        {"a long folder name", "field 3 " + deep + "\nkey F3\n", "1 file in ...",
         std::string(40, 'e') + "/ made writable."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FxTranscriptClear();
        Script(row.script + "key Esc\nanswer Yes\n");
        EXPECT_EQ(BackupRestore(0, 0), 27);
        const std::string t = Transcript();
        const size_t at = t.find("status \"");
        ASSERT_NE(at, std::string::npos) << t;
        const std::string line = t.substr(at + 8, t.find('"', at + 8) - at - 8);
        EXPECT_EQ(line.rfind(row.begins, 0), 0u) << line;
        EXPECT_GE(line.size(), row.ends.size()) << line;
        EXPECT_EQ(line.substr(line.size() - std::min(line.size(), row.ends.size())), row.ends)
            << line;
        EXPECT_LE(line.size(), 78u) << line;
    }
    for (const std::string& folder : {readOnly, deep})
        EXPECT_NE(fs::status(folder + "/A.DB").permissions() & fs::perms::owner_write,
                  fs::perms::none);
}

// Esc asks first once something was typed: the folders typed are not kept.
TEST_F(BackupRestoreTest, LeavingAfterTypingAsksFirst)
{
    const std::string company = Folder("store");
    Start("");
    ASSERT_TRUE(Create("Store", company));
    struct Row {
        const char* what;
        std::string script;
        int asked;
    } rows[] = {
        {"nothing typed", "key Esc\n", 0},
        {"a folder typed and left", "field 4 " + Folder("elsewhere") + "\nkey Esc\nanswer Yes\n",
         1},
        {"kept on the screen, then left",
         "field 4 " + Folder("elsewhere") + "\nkey Esc\nanswer No\nkey Esc\nanswer Yes\n", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FxTranscriptClear();
        Script(row.script);
        EXPECT_EQ(BackupRestore(0, 0), 27);
        EXPECT_EQ(Count("The folders and choices typed here are not kept."), row.asked)
            << Transcript();
        EXPECT_EQ(FxScriptRemaining(), 0) << Transcript();
    }
}

// Another station with a file of the company open: the hold is refused and
// names the file; once it has closed the company the hold is taken, and
// while it is held the other station's open waits and then fails.
TEST_F(BackupRestoreTest, AnotherStationsOpenCompanyIsNotCopiedOrReplaced)
{
    const std::string company = Folder("store");
    Start("");
    ASSERT_TRUE(Create("Store", company));
    BWPSStopSession();
    const std::string file = company + "/" + GetDataFileName(bwps::No(bwps::FileNo::General));
    ASSERT_TRUE(fs::exists(file)) << file;

    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        uint16_t handle = 0;
        const char opened = BtrOpenFile(&handle, file.c_str(), 0, 0) == 0 ? 'o' : 'x';
        (void)!::write(fromChild[1], &opened, 1);
        char c;
        (void)!::read(toChild[0], &c, 1);
        BtrCloseFile(handle);
        ::_exit(0);
    }
    char opened = 0;
    ASSERT_EQ(::read(fromChild[0], &opened, 1), 1);
    ASSERT_EQ(opened, 'o');
    {
        DataFolderHold hold(company.c_str());
        EXPECT_FALSE(hold.Held());
        EXPECT_EQ(hold.busy(), fs::path(file).filename().string());
    }
    ASSERT_EQ(::write(toChild[1], "q", 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    DataFolderHold hold(company.c_str());
    EXPECT_TRUE(hold.Held());
}

}  // namespace
}  // namespace companytest
