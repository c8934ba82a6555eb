// Numbered messages, asking with buttons, the record-manager error report
// and the record note files, over a small message file of the test's own.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/messages.h"
#include "fx.h"
#include "recman.h"
#include "tests/session/api/fixture.h"

namespace fs = std::filesystem;
using sessiontest::SessionTest;

namespace {

// One message to write: its number and its text lines, in order.
struct Message {
    int number;
    std::vector<std::string> lines;
};

std::vector<std::string> Numbered(int count)
{
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i)
        lines.push_back("line " + std::to_string(i));
    return lines;
}

// Writes a message file: key {number, line}, line 0 heads each message.
void WriteMessageFile(const std::string& path, const std::vector<Message>& messages)
{
    // The spec's first byte is the record length, so MESSAGE_RECORD_SIZE must fit in a byte. Bytes
    // 2 and 3 hold the page size 4096, low byte first, so byte 3 is 16.
    uint8_t fileSpec[16] = {};
    fileSpec[0] = MESSAGE_RECORD_SIZE;
    fileSpec[3] = 4096 >> 8;
    fileSpec[4] = 1;
    uint8_t keys[32] = {};
    // Fills one 16-byte key segment: the position in byte 0, the length in byte 2, the flags in
    // bytes 4 and 5 and the type in byte 10.
    auto segment = [](uint8_t* p, int position, int length, int flags) {
        p[0] = static_cast<uint8_t>(position);
        p[2] = static_cast<uint8_t>(length);
        p[4] = static_cast<uint8_t>(flags);
        p[5] = static_cast<uint8_t>(flags >> 8);
        p[10] = KT_UNSIGNED;
    };
    // There are two 2-byte unsigned segments, at 1-based positions 1 and 3. KF_SEGMENTED on the
    // first joins the second to it, giving one two-part key.
    segment(keys, 1, 2, KF_SEGMENTED | KF_EXTENDED);
    segment(keys + 16, 3, 2, KF_EXTENDED);
    // Removing the file first lets a later call replace the fixture's message file with a smaller
    // one.
    fs::remove(path);
    ASSERT_EQ(BtrCreateFile(path.c_str(), fileSpec, keys), 0);
    uint16_t handle = 0;
    ASSERT_EQ(BtrOpenFile(&handle, path.c_str(), 0, 0), 0);
    for (const Message& m : messages) {
        MessageRecord head{};
        head.Number = static_cast<uint16_t>(m.number);
        // The heading's text is the line count in decimal, so three lines give "3".
        std::snprintf(head.Text, sizeof head.Text, "%zu", m.lines.size());
        // i runs up to size inclusive, so a message of n lines writes n + 1 records, heading
        // first.
        for (size_t i = 0; i <= m.lines.size(); ++i) {
            MessageRecord r{};
            r.Number = static_cast<uint16_t>(m.number);
            r.Line = static_cast<int16_t>(i);
            if (i > 0) {
                // Text is cut to fit with room for its NUL, but Width keeps the full length of the
                // line.
                std::strncpy(r.Text, m.lines[i - 1].c_str(), sizeof r.Text - 1);
                r.Width = static_cast<int16_t>(m.lines[i - 1].size());
            } else {
                r = head;
            }
            uint8_t key[256] = {};
            ASSERT_EQ(BtrWrite(B_INSERT, handle, key, &r, sizeof r), 0);
        }
    }
    BtrCloseFile(handle);
}

class Messages : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // Replaces the shipped message file before each test. Messages 8 and 9 sit on either side
        // of the slot limit, 2000 is the file's last message, and message 11's second line is a
        // button list whose first byte is blank.
        WriteMessageFile(GetDataFilePath(bwps::No(bwps::FileNo::MessageTexts)),
                         {
                             {7, {"First line", "Second, the longest line", "Third"}},
                             {8, Numbered(31)},
                             {9, Numbered(32)},
                             {11, {"Save the changes?", " Yes,No"}},
                             {33, {"The record was not found."}},
                             {173, {"You have no permission for this file."}},
                             {175, {"The file is open for exclusive use elsewhere."}},
                             {177, {"The file is in use by another station."}},
                             {1107, {"Delete the note file of this record?"}},
                             {1730, {"This record is inactive."}},
                             {2000, {"Last message,", "last lines of the file."}},
                         });
        // Clearing the transcript leaves only what each test itself shows.
        FxTranscriptClear();
    }

    std::string Path(int file) { return GetDataFilePath(file); }
};

TEST_F(Messages, ReadingGivesTheLinesAfterTheHeadingAndTheirWidestWidth)
{
    uint16_t handle = 0;
    ASSERT_EQ(BtrOpenFile(&handle, Path(bwps::No(bwps::FileNo::MessageTexts)).c_str(), 0, 0), 0);
    char* lines[MESSAGE_ARRAY_SLOTS];
    int width = -1, count = -1;

    ASSERT_EQ(ReadMessageText(7, handle, lines, &width, &count, MESSAGE_ARRAY_SLOTS), 0);
    EXPECT_EQ(count, 3);
    // 24 is the length of "Second, the longest line", the widest of the three lines.
    EXPECT_EQ(width, 24);
    EXPECT_STREQ(lines[0], "First line");
    EXPECT_STREQ(lines[2], "Third");
    EXPECT_EQ(lines[3], nullptr);
    FreeMessageLines(lines);
    EXPECT_EQ(lines[0], nullptr);

    // The last message of the file ends cleanly at the end of the file.
    ASSERT_EQ(ReadMessageText(2000, handle, lines, &width, &count, MESSAGE_ARRAY_SLOTS), 0);
    EXPECT_EQ(count, 2);
    FreeMessageLines(lines);

    // One slot ends the array: 31 lines fit into 32 slots, 32 do not.
    ASSERT_EQ(ReadMessageText(8, handle, lines, &width, &count, MESSAGE_ARRAY_SLOTS), 0);
    EXPECT_EQ(count, 31);
    FreeMessageLines(lines);
    // A failed read returns 1 and leaves the array empty. The zero-slot call fails the same way
    // but reports no record manager error.
    EXPECT_EQ(ReadMessageText(9, handle, lines, &width, &count, MESSAGE_ARRAY_SLOTS), 1);
    EXPECT_EQ(lines[0], nullptr);
    EXPECT_EQ(ReadMessageText(7, handle, lines, &width, &count, 0), 1);
    EXPECT_EQ(Transcript().find("Btrieve Error"), std::string::npos);

    // A missing message is reported.
    EXPECT_EQ(ReadMessageText(12, handle, lines, &width, &count, MESSAGE_ARRAY_SLOTS), 1);
    EXPECT_NE(Transcript().find("Btrieve Error #   4"), std::string::npos);
    BtrCloseFile(handle);
}

TEST_F(Messages, ShowingAMessageThatDoesNotFitShowsNothing)
{
    EXPECT_EQ(ShowMessage(7, MESSAGE_DEFAULT_CONTEXT), 0);
    std::string shown = Transcript();
    EXPECT_NE(shown.find("First line"), std::string::npos);
    EXPECT_NE(shown.find("Third"), std::string::npos);

    FxTranscriptClear();
    // Message 9 needs 32 lines, more than the slots allow. ShowMessage still returns 0, but no
    // transcript line holds "message".
    EXPECT_EQ(ShowMessage(9, MESSAGE_DEFAULT_CONTEXT), 0);
    EXPECT_EQ(TranscriptCount("message"), 0) << Transcript();
}

TEST_F(Messages, AskingTakesTheScriptedAnswer)
{
    struct Case {
        const char* buttons;
        int preset;
        const char* answer;
        int chosen;
    };
    // Each case presets choice and scripts an answer. choice comes back as the 1-based position of
    // the caption taken, so answering No to Yes,No gives 2. With no buttons given, message 11's
    // own list is used.
    const Case cases[] = {
        {nullptr, 1, "No", 2},
        {nullptr, 2, "Yes", 1},
        {MESSAGE_BUTTONS_CONTINUE_CANCEL, 0, "Cancel", 2},
        {MESSAGE_BUTTONS_YES_NO, 1, "1", 1},
        // a list given without its default byte keeps its first caption
        {"Wait,Stop", 1, "Wait", 1},
        {"Wait,Stop", 2, "Stop", 2},
        {"Yes,No", 0, "Yes", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        FxTranscriptClear();
        Script(std::string("answer ") + c.answer);
        int choice = c.preset;
        EXPECT_EQ(
            AskMessage(11, MESSAGE_DEFAULT_CONTEXT, &choice, c.buttons, nullptr, -1, -1, 0, 0, 0),
            0);
        EXPECT_EQ(choice, c.chosen);
        EXPECT_NE(Transcript().find("Save the changes?"), std::string::npos);
    }
    // The caller's list is not changed by the default written into it.
    char list[] = " Continue,Cancel";
    int choice = 2;
    Script("answer Continue");
    AskMessage(11, MESSAGE_DEFAULT_CONTEXT, &choice, list, nullptr, -1, -1, 0, 0, 0);
    EXPECT_STREQ(list, " Continue,Cancel");
}

TEST_F(Messages, AskingWithTheMessagesOwnButtonsDoesNotShowThemAsText)
{
    Script("answer Yes");
    int choice = 0;
    ASSERT_EQ(AskMessage(11, MESSAGE_DEFAULT_CONTEXT, &choice, nullptr, nullptr, -1, -1, 0, 0, 0),
              0);
    EXPECT_EQ(choice, 1);
    std::string shown = Transcript();
    size_t first = shown.find("Yes,No");
    ASSERT_NE(first, std::string::npos);
    // Yes,No must appear once, as the buttons, and not again as a text line of the box.
    EXPECT_EQ(shown.find("Yes,No", first + 1), std::string::npos) << shown;

    int untouched = 5;
    EXPECT_EQ(
        AskMessage(12, MESSAGE_DEFAULT_CONTEXT, &untouched, nullptr, nullptr, -1, -1, 0, 0, 0), 1);
    EXPECT_EQ(untouched, 5);
}

TEST_F(Messages, StatusesMapToTheirExplanations)
{
    // Each row pairs a record manager status with the number of its explanation in the message
    // file. Status 4 maps to 33, and 33's resource id 2034 is the context the error report gives
    // for status 4.
    const int table[][2] = {
        {-2, 23},   {-3, 21},   {-4, 19},  {-5, 17},   {-6, 1359},  {-7, 25},   {-100, 25},
        {1, 27},    {4, 33},    {59, 143}, {60, 1901}, {79, 1939},  {80, 145},  {94, 173},
        {95, 1941}, {96, 1943}, {98, 181}, {99, 1945}, {100, 1947}, {116, 217}, {10000, 1730},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row[0]);
        EXPECT_EQ(RecordManagerStatusText(row[0]), row[1]);
    }
    EXPECT_EQ(MessageResourceId(33), 2034);
}

TEST_F(Messages, ErrorReportLinesForATableOfFailures)
{
    struct Case {
        int status;
        int operation;
        int mode;
        int lines;
        int context;
        const char* third;
    };
    // Each case gives the line count, the context and the expected third line. With status 94 and
    // operation -100, mode 1024 or 256 picks the exclusive-use text and mode 0 picks the in-use
    // text, which status 85 shows as well.
    const Case cases[] = {
        {4, 5, 0, 3, 2034, "The record was not found."},
        {94, 5, 0, 3, 2174, "You have no permission for this file."},
        {94, -100, 1024, 3, 2174, "The file is open for exclusive use elsewhere."},
        {94, -100, 256, 3, 2174, "The file is open for exclusive use elsewhere."},
        {94, -100, 0, 3, 2174, "The file is in use by another station."},
        {85, -100, 0, 3, 2156, "The file is in use by another station."},
        {116, 5, 0, 4, 723, "The file is owned by another Microkernel engine"},
        {150, 5, 0, 2, 724, nullptr},
        // No explanation in the file: a plain text with the status number.
        {40, 5, 0, 3, 2106, "The message file holds no explanation of status 40."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        char* lines[ERROR_REPORT_ARRAY_SLOTS + 2] = {};
        int width = 0, context = 0;
        int n = BuildRecordManagerErrorLines(c.status, c.operation, "/x/BPOSCUST.DB", c.mode, lines,
                                             ERROR_REPORT_ARRAY_SLOTS + 2, &width, &context);
        ASSERT_EQ(n, c.lines);
        if (n == 0)
            continue;
        char first[80];
        // %3d pads the status to three places: 4 gives "#   4" and 94 gives "#  94".
        std::snprintf(first, sizeof first, "Btrieve Error # %3d on file /x/BPOSCUST.DB.", c.status);
        EXPECT_STREQ(lines[0], first);
        EXPECT_STREQ(lines[1], "  ");
        EXPECT_EQ(context, c.context);
        EXPECT_GE(width, static_cast<int>(std::strlen(first)));
        if (c.third != nullptr) {
            EXPECT_STREQ(lines[2], c.third);
        }
        // Status 116's explanation runs over two lines; the second of them is checked here.
        if (c.status == 116) {
            EXPECT_STREQ(lines[3], "acting as a Gateway and cannot be located.");
        }
        EXPECT_EQ(lines[n], nullptr);
        FreeMessageLines(lines);
    }
}

// The path is UTF-8, as on disk; the box's lines are stored text: the
// accented folder is converted once.
TEST_F(Messages, ErrorReportShowsAnAccentedFolderOnce)
{
    char* lines[ERROR_REPORT_ARRAY_SLOTS + 2] = {};
    int width = 0, context = 0;
    ASSERT_GE(BuildRecordManagerErrorLines(85, 0, "/x/Boulangerie Zo\xC3\xAB/BPOSCUST.DB", 0, lines,
                                           ERROR_REPORT_ARRAY_SLOTS + 2, &width, &context),
              1);
    // Only the accented character differs between the path given and the path shown, so the rest
    // of the path passes through unchanged.
    EXPECT_STREQ(lines[0], "Btrieve Error #  85 on file /x/Boulangerie Zo\xEB/BPOSCUST.DB.");
    FreeMessageLines(lines);
}

// A file this user may not open or change (94): the box's last line says
// whose the file is (its folder's where it is not there) and who asked.
TEST_F(Messages, APermissionErrorSaysWhoseTheFileIsAndWhoAsked)
{
    const std::string file = data() + "/BPOSCUST.DB";
    std::ofstream(file) << "x";
    // The file gets mode 0640 and the data folder 0750; the owner keeps full access to both.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_EQ(::chmod(data().c_str(), 0750), 0);
    const passwd* me = ::getpwuid(::geteuid());
    const group* mine = ::getgrgid(::getegid());
    ASSERT_TRUE(me != nullptr && mine != nullptr);
    // The owner and group names come from the effective ids, the ones this process runs with.
    const std::string whose =
        std::string(" belongs to ") + me->pw_name + ", group " + mine->gr_name + ", mode 0";
    // The second case names GONE.DB, which does not exist, so the report describes the data folder
    // by its last path component and mode 750.
    const struct {
        std::string path, says;
    } cases[] = {
        {file, "BPOSCUST.DB" + whose + "640; this user is " + me->pw_name + "."},
        {data() + "/GONE.DB",
         fs::path(data()).filename().string() + whose + "750; this user is " + me->pw_name + "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        char* lines[ERROR_REPORT_ARRAY_SLOTS + 2] = {};
        int width = 0, context = 0;
        const int n = BuildRecordManagerErrorLines(B_PERMISSION_ERROR, 0, c.path.c_str(), 0, lines,
                                                   ERROR_REPORT_ARRAY_SLOTS + 2, &width, &context);
        ASSERT_GE(n, 3);
        // The last line is compared with the expected text cut to its first 76 characters.
        EXPECT_EQ(std::string(lines[n - 1]), c.says.substr(0, 76));
        FreeMessageLines(lines);
    }
}

TEST_F(Messages, ReportNamesTheFilesPath)
{
    // File number 10 resolves to BPOSCUST.DB in the data folder, as the heading of the report
    // shows.
    ReportRecordManagerError(4, 1, 5, 10, 0);
    std::string shown = Transcript();
    EXPECT_NE(shown.find("Btrieve Error #   4 on file " + data() + "/BPOSCUST.DB."),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("The record was not found."), std::string::npos);

    FxTranscriptClear();
    // Status 10000 maps to message 1730, so the inactive-record text is shown.
    EXPECT_EQ(ShowRecordManagerError(10000, 1, 5, "/x/BPOSCUST.DB", 0), 0);
    EXPECT_NE(Transcript().find("This record is inactive."), std::string::npos);
}

TEST_F(Messages, ReportFallsBackToAPlainBoxWithoutTheMessageFile)
{
    fs::remove(GetDataFilePath(bwps::No(bwps::FileNo::MessageTexts)));
    // With the message file gone, the call returns 12 instead of 0 but still shows the heading
    // line in a plain box. ShowMessage returns 12 in the same case.
    EXPECT_EQ(ShowRecordManagerError(4, 1, 5, "/x/BPOSCUST.DB", 0), 12);
    EXPECT_NE(Transcript().find("Btrieve Error #   4 on file /x/BPOSCUST.DB."), std::string::npos);
    FxTranscriptClear();
    EXPECT_EQ(ShowMessage(7, MESSAGE_DEFAULT_CONTEXT), 12);
}

// A message file without the explanation of "not found" (status 4): reading
// a missing message reports status 4, whose explanation is missing too. The
// report does not call itself again; it shows the status with a plain text.
TEST_F(Messages, MissingExplanationOfAReadFailureDoesNotRecurse)
{
    WriteMessageFile(GetDataFilePath(bwps::No(bwps::FileNo::MessageTexts)), {{7, {"First line"}}});
    FxTranscriptClear();
    // With null outputs the call only returns the count of reports so far. With buffers it also
    // gives the last status and file path, checked below.
    const int before = RecordManagerErrorsReported(nullptr, nullptr, 0);
    EXPECT_EQ(ShowMessage(12, MESSAGE_DEFAULT_CONTEXT), 0);
    const std::string shown = Transcript();
    EXPECT_EQ(TranscriptCount("Btrieve Error #   4"), 1) << shown;
    EXPECT_NE(shown.find("The message file holds no explanation of status 4."), std::string::npos)
        << shown;
    int status = 0;
    char path[256] = {};
    EXPECT_EQ(RecordManagerErrorsReported(&status, path, sizeof path), before + 1);
    EXPECT_EQ(status, 4);
    EXPECT_EQ(std::string(path), Path(bwps::No(bwps::FileNo::MessageTexts)));

    // The same through the database error window and a direct report.
    FxTranscriptClear();
    Script("answer Continue");
    ShowDatabaseErrorWindow(1, 0, 4, 5, 10, nullptr);
    ReportRecordManagerError(4, 1, 5, 10, 0);
    EXPECT_EQ(TranscriptCount("The message file holds no explanation of status 4."), 1)
        << Transcript();

    // A damaged message file (not one of the record manager's files).
    std::ofstream(Path(bwps::No(bwps::FileNo::MessageTexts)), std::ios::trunc) << "not a data file";
    FxTranscriptClear();
    EXPECT_NE(ShowMessage(12, MESSAGE_DEFAULT_CONTEXT), 0);
    ReportRecordManagerError(4, 1, 5, 10, 0);
    EXPECT_NE(Transcript().find("Btrieve Error #   4 on file"), std::string::npos) << Transcript();
}

TEST_F(Messages, DatabaseErrorWindowAnswersByTheChosenCaption)
{
    Script("answer Continue");
    // Flags 1 | 2 with Continue chosen return 2. The box names file 10 by its bare name,
    // BPOSCUST.DB.
    EXPECT_EQ(ShowDatabaseErrorWindow(1 | 2, 0, 4, 5, 10, nullptr), 2);
    std::string shown = Transcript();
    EXPECT_NE(shown.find("Btrieve Error #   4"), std::string::npos);
    EXPECT_NE(shown.find("File Name        BPOSCUST.DB"), std::string::npos);
    EXPECT_NE(shown.find("The record was not found."), std::string::npos);

    // The first answer takes F1 Help, which shows help and leaves the box waiting for the second
    // answer, Cancel, which returns 1. A name passed as the last argument replaces the file
    // number's name.
    Script("answer F1 Help\nanswer Cancel");
    EXPECT_EQ(ShowDatabaseErrorWindow(2 | 4, 0, 4, 5, 0, "OWN.DB"), 1);
    EXPECT_NE(Transcript().find("File Name        OWN.DB"), std::string::npos);
    EXPECT_NE(Transcript().find("help"), std::string::npos);
}

TEST_F(Messages, NoteFileNamesAndRemoval)
{
    struct Case {
        const char* code;
        int file;
        const char* name;
    };
    // A name is the code without its leading blanks, cut to eight characters, then an extension
    // chosen by file number: 10 CST, 20 PRD, 21 SRV, 23 SNM, 25 SPR and 30 VND. File 11 gets no
    // extension, and a blank code gives an empty name.
    const Case cases[] = {
        {"C100", 10, "C100.CST"}, {"  ABCDEFGHIJ ", 20, "ABCDEFGH.PRD"},
        {"S1", 21, "S1.SRV"},     {"SN9", 23, "SN9.SNM"},
        {"JO", 25, "JO.SPR"},     {"V7", 30, "V7.VND"},
        {"X1", 11, "X1"},         {"   ", 10, ""},
    };
    for (const Case& c : cases) {
        char name[32];
        // The buffer is filled with '#' first, so a match shows the function wrote the terminating
        // NUL itself.
        std::memset(name, '#', sizeof name);
        EXPECT_STREQ(GetNoteFileName(name, c.code, c.file), c.name) << c.code;
    }

    const std::string note = data() + "/C100.CST";
    std::ofstream(note) << "notes";
    Script("answer No");
    // Answering No keeps the note file and returns 0; answering Yes deletes it from the data
    // folder.
    EXPECT_EQ(ConfirmDeleteNoteFile("C100.CST", 10), 0);
    EXPECT_TRUE(fs::exists(note));
    Script("answer Yes");
    ConfirmDeleteNoteFile("C100.CST", 10);
    EXPECT_FALSE(fs::exists(note));

    std::ofstream(data() + "/EXPORT.TXT") << "x";
    EXPECT_EQ(DeleteDataFolderFile("EXPORT.TXT"), 1);
    EXPECT_FALSE(fs::exists(data() + "/EXPORT.TXT"));
    // A second delete finds nothing and returns 0, against 1 when a file was removed.
    EXPECT_EQ(DeleteDataFolderFile("EXPORT.TXT"), 0);
}

}  // namespace
