// The framework calls the screens and reports rely on, each against what
// its callers read from it: dates and times, passwords held in records,
// button lists, amounts, free space, text lists, sheets, device ports, the
// report block, key bindings made before a form load, the pop-up list and
// the answers of grid handlers.
#include "fx.h"

#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>

#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

// The files written aside that are left in the folder (hidden, named
// ".NAME.bwps-aside-XXXXXX").
int AsideFilesLeft(const std::filesystem::path& folder)
{
    // Each entry adds 1 when its name contains the aside marker anywhere and 0 otherwise;
    // directory_iterator lists only the folder's direct entries, so files in subfolders are not
    // counted.
    int left = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        left += e.path().filename().string().find(".bwps-aside-") != std::string::npos;
    return left;
}

// Each test starts from a reset framework on the script driver and gets its own new folder under
// /tmp, removed again in TearDown.
class Calls : public ::testing::Test {
protected:
    void SetUp() override
    {
        FxReset();
        FxUseScriptDriver();
        // mkdtemp rewrites the six X's in place, so the template has to be a writable array and
        // not a string literal.
        char tmpl[] = "/tmp/fxcallsXXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override
    {
        FxReset();
        // The single quotes keep the path one shell word for rm.
        std::string cmd = "rm -rf '" + dir + "'";
        (void)std::system(cmd.c_str());
    }
    // The name may hold subfolders; tests pass ones that do not exist to make a call fail.
    std::string path(const char* name) const { return dir + "/" + name; }
    static std::string slurp(const std::string& p)
    {
        // A missing file leaves the stream without data, so slurp gives an empty string rather
        // than throwing.
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string dir;
};

TEST_F(Calls, DateChecksReachBothMessages)
{
    // 49 reads the text as a date, 50 also wants a year the program covers:
    // a date 49 takes and 50 refuses is the case of message 1672.
    struct Case {
        const char* text;
        int reads;  // 49
        int full;   // 50
    } cases[] = {
        {"12/31/25", 1, 1},   {"02/29/2024", 1, 1}, {"01/01/1900", 1, 1}, {"12/31/2099", 1, 1},
        {"01/01/1850", 1, 0}, {"01/01/2100", 1, 0}, {"02/30/2024", 0, 0}, {"13/01/2024", 0, 0},
        {"abc", 0, 0},        {"", 0, 0},           {"  /  /    ", 0, 0},
    };
    // FxOrdinal gives an untyped address for a call number; the cast states the signature the
    // callers use it with.
    auto check = reinterpret_cast<int (*)(const char*)>(FxOrdinal(50));
    for (const Case& c : cases) {
        // The reads column is checked through FxDateValid and the full column through call 50, so
        // "01/01/1850" gives 1 and 0: read as a date, year out of range.
        EXPECT_EQ(c.reads, FxDateValid(c.text)) << c.text;
        EXPECT_EQ(c.full, check(c.text)) << c.text;
    }
}

// The value picks the form: 0 to 1439 are minutes of the day (754 = 12*60 + 34 gives "12:34"),
// eight digits are yyyymmdd; 1440, -5 and 20230229 (2023 has no Feb 29) give "".
TEST_F(Calls, TimeOrDateTextByValue)
{
    struct Case {
        int32_t value;
        const char* text;
    } cases[] = {
        {0, "00:00"},
        {754, "12:34"},
        {1439, "23:59"},
        {20250105, "01/05/2025"},
        {20240229, "02/29/2024"},
        {20230229, ""},
        {-5, ""},
        {1440, ""},
    };
    auto text48 = reinterpret_cast<char* (*)(char*, int32_t)>(FxOrdinal(48));
    for (const Case& c : cases) {
        // Starts as "junk" so that strlen(out) measures what the call wrote, not zeroed memory.
        char out[16] = "junk";
        EXPECT_STREQ(c.text, text48(out, c.value)) << c.value;
        EXPECT_LE(std::strlen(out), 10u);  // fits the report block's 11 characters
    }
}

TEST_F(Calls, MonthsAndYearSteps)
{
    char out[16];
    EXPECT_EQ(1, FxDateMonth(20250105));
    EXPECT_EQ(12, FxDateMonth(19991231));
    EXPECT_EQ(0, FxDateMonth(20251301));
    // With no name given the month comes out as "Jan"; a name given, such as "Dic", takes its
    // place, and value 0 gives an empty text.
    EXPECT_STREQ("Jan 05, 2025", FxDateWithMonth(out, 20250105, nullptr));
    EXPECT_STREQ("Dic 24, 2024", FxDateWithMonth(out, 20241224, "Dic"));
    EXPECT_STREQ("", FxDateWithMonth(out, 0, nullptr));
    // 70 with 1: one year on; a value that is not a date comes back as it was
    struct Case {
        int32_t value, moved;
    } cases[] = {{20240229, 20250228}, {20231231, 20241231}, {0, 0}, {-1, -1},
                 {45000, 45000},       {20241340, 20241340}};
    // One year on from 20240229 lands on 20250228, as 2025 has no Feb 29; 45000 and 20241340 are
    // not yyyymmdd dates and come back unchanged.
    auto step = reinterpret_cast<int32_t (*)(int32_t, int)>(FxOrdinal(70));
    for (const Case& c : cases)
        EXPECT_EQ(c.moved, step(c.value, 1)) << c.value;
}

TEST_F(Calls, PasswordsHeldInRecordsRoundTrip)
{
    char field[16] = "Secret 12";
    auto store = reinterpret_cast<char* (*)(char*)>(FxOrdinal(94));
    auto show = reinterpret_cast<char* (*)(char*)>(FxOrdinal(90));
    // Call 94 rewrites the text in place and call 90 turns it back.
    store(field);
    EXPECT_STRNE("Secret 12", field);
    EXPECT_EQ(9u, std::strlen(field));  // stays terminated where it was
    // Each stored character equals FxCharTransform89 of the character at the same place, so the
    // change goes character by character and does not depend on position or neighbours.
    for (size_t i = 0; i < 9; ++i) {
        char c = "Secret 12"[i];
        FxCharTransform89(&c);
        EXPECT_EQ(c, field[i]);
    }
    show(field);
    EXPECT_STREQ("Secret 12", field);
}

TEST_F(Calls, ButtonListsAndPositiveAmounts)
{
    char list[64] = "";
    auto add = reinterpret_cast<char* (*)(char*, const char*)>(FxOrdinal(226));
    // The first item goes in without a leading comma; each later one is joined with a comma.
    add(list, "Continue");
    add(list, "Cancel");
    add(list, "F1 Help");
    EXPECT_STREQ("Continue,Cancel,F1 Help", list);
    char withDefault[64] = "\x02";
    // A leading \x02 byte is kept and the first item after it still gets no comma, so the byte is
    // a prefix and not an item.
    add(withDefault, "Continue");
    add(withDefault, "Cancel");
    // The literal is split after \x02 because a hex escape takes every following hex digit, and
    // the C of Continue is one.
    EXPECT_STREQ(
        "\x02"
        "Continue,Cancel",
        withDefault);
    auto positive = reinterpret_cast<int (*)(double)>(FxOrdinal(428));
    // 0.01 counts as positive but 0.0005 does not, so amounts this small are taken as zero; zero
    // and negative amounts give 0 too.
    EXPECT_EQ(1, positive(0.01));
    EXPECT_EQ(0, positive(0.0005));
    EXPECT_EQ(0, positive(0.0));
    EXPECT_EQ(0, positive(-3.0));
}

// Fails with -1 for any folder whose name holds "unreadable"; otherwise reports 1000 bytes per
// character of the path, so "/abc" gives 4000 and "/data/co1" gives 9000.
int fakeSpace(const char* folder, uint64_t* bytes)
{
    if (std::strstr(folder, "unreadable"))
        return -1;
    *bytes = std::strlen(folder) * 1000;
    return 0;
}

TEST_F(Calls, FreeSpaceFromASettableSource)
{
    auto space = reinterpret_cast<int (*)(const char*, uint64_t*)>(FxOrdinal(435));
    uint64_t bytes = 1;
    // With no source set the count comes from the file system.
    EXPECT_EQ(0, space(dir.c_str(), &bytes));  // the file system
    EXPECT_GT(bytes, 0u);
    FxSetFreeSpaceSource(fakeSpace);
    EXPECT_EQ(0, space("/abc", &bytes));
    EXPECT_EQ(4000u, bytes);
    FxSetDataFolder("/data/co1");
    // A null folder means the data folder, "/data/co1": 9 characters, so 9000.
    EXPECT_EQ(0, space(nullptr, &bytes));  // the data folder
    EXPECT_EQ(9000u, bytes);
    // fakeSpace returns before writing the count, yet it reads 0 after, so call 435 clears the
    // count when the source fails.
    EXPECT_EQ(-1, space("/unreadable", &bytes));
    EXPECT_EQ(0u, bytes);
    FxSetFreeSpaceSource(nullptr);
    // With the source set back to null, the file system answers again and a missing folder fails.
    EXPECT_EQ(-1, space("/no/such/folder/here", &bytes));
}

TEST_F(Calls, TextListsLoadByNumberOrSplitAColumnList)
{
    // The first argument is either a pointer to a '|'-separated text or a text list number, both
    // carried in one intptr_t.
    auto load = reinterpret_cast<int (*)(intptr_t, char**, int*, int*, int)>(FxOrdinal(492));
    char* lines[8] = {};
    int width = 0, count = 0;
    const char* columns = "Customers|1,2,3|4,5||7";
    // "Customers|1,2,3|4,5||7" gives five parts, the empty one between "||" included; the width is
    // that of the longest part, "Customers", 9.
    ASSERT_EQ(0, load(reinterpret_cast<intptr_t>(columns), lines, &width, &count, 8));
    ASSERT_EQ(5, count);
    EXPECT_STREQ("Customers", lines[0]);
    EXPECT_STREQ("1,2,3", lines[1]);
    EXPECT_STREQ("4,5", lines[2]);
    EXPECT_STREQ("", lines[3]);
    EXPECT_STREQ("7", lines[4]);
    // The slot after the last part is set to null.
    EXPECT_EQ(nullptr, lines[5]);
    EXPECT_EQ(9, width);
    FxTextListFree(lines);
    // at most capacity - 1 parts
    ASSERT_EQ(0, load(reinterpret_cast<intptr_t>("a|b|c|d"), lines, &width, &count, 3));
    EXPECT_EQ(2, count);
    FxTextListFree(lines);
    // a number loads the text list of that number
    FxResourceAdd(FX_RES_TEXTLIST, 120, 0, "First line", 11);
    FxResourceAdd(FX_RES_TEXTLIST, 120, 1, "Second", 7);
    ASSERT_EQ(0, load(120, lines, &width, &count, 8));
    EXPECT_EQ(2, count);
    EXPECT_STREQ("Second", lines[1]);
    FxTextListFree(lines);
    // A number with no text list lines under it fails.
    EXPECT_NE(0, load(121, lines, &width, &count, 8));
}

TEST_F(Calls, SheetsOpenedByFileNameAreWorkbooks)
{
    auto open = reinterpret_cast<int (*)(int, int, int, const char*, void*)>(FxOrdinal(512));
    auto close = reinterpret_cast<int (*)(void*)>(FxOrdinal(513));
    // Raw storage of FX_SHEET_BLOCK bytes, aligned to 8, that the open call fills and the test
    // then uses as an FxSheet.
    alignas(8) unsigned char block[FX_SHEET_BLOCK];
    ASSERT_EQ(0, open(3, 0, 0, path("list.xlsx").c_str(), block));
    FxSheet* s = reinterpret_cast<FxSheet*>(block);
    // The quotes in the text come back unchanged in the cell.
    FxSheetText(s, "Say \"hi\"");
    FxSheetNumber(s, 2.5);
    FxSheetEndRow(s);
    FxSheetText(s, "a\x01,b\x80");   // a control byte is dropped; 0x80 is the euro sign
    FxSheetNumber(s, std::nan(""));  // not a number: written as text
    EXPECT_FALSE(std::filesystem::exists(path("list.xlsx")))
        << "the file is put in place at the close";
    EXPECT_EQ(0, close(block));
    // The close moves the aside file into place, so none is left next to list.xlsx.
    EXPECT_EQ(AsideFilesLeft(std::filesystem::path(path("list.xlsx")).parent_path()), 0);
    std::string rows;
    // The workbook is read back with python3 and openpyxl, one repr of a tuple per row; if either
    // is missing, rows stays empty and the check below fails.
    const std::string command =
        "/usr/bin/python3 -c \"import openpyxl,sys\nfor r in openpyxl.load_workbook(sys.argv[1])"
        ".active.iter_rows(values_only=True): print(repr(r))\" " +
        path("list.xlsx");
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[1024];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
            rows.append(buffer, n);
        ::pclose(p);
    }
    // Row 2 shows the \x01 dropped, 0x80 written as the euro sign and the NaN as the text 'NaN'.
    EXPECT_EQ(rows, "('Say \"hi\"', 2.5)\n('a,b\u20ac', 'NaN')\n");
    EXPECT_EQ(-1, close(block));  // not open any more
    // Opening in a folder that does not exist fails, and no folder is made on the way.
    EXPECT_EQ(-1, open(1, 0, 0, path("no/such/folder/x.xlsx").c_str(), block));
    EXPECT_FALSE(std::filesystem::exists(path("no")));
}

TEST_F(Calls, PrinterPortsTakeCodesAndCloseByPortAndHandle)
{
    // Port files are written under the test folder; port 1 lands in LPT2.out, as the check below
    // and the "printer LPT2 not ready" line show.
    FxSetDeviceFolder(dir.c_str());
    uint16_t codes[24];
    for (int i = 0; i < 24; ++i)
        codes[i] = static_cast<uint16_t>(0x100 | (i + 1));  // the low byte goes out
    auto control = reinterpret_cast<int (*)(int, int, const void*, int)>(FxOrdinal(1452));
    EXPECT_EQ(0, control(1, 24, codes, 1));
    std::string expect;
    for (int i = 0; i < 24; ++i)
        expect += static_cast<char>(i + 1);
    const int32_t block[3] = {27, 40, 0};
    // With the last argument 0 the int32 block goes out as its raw 12 bytes in host order, zero
    // bytes included.
    EXPECT_EQ(0, control(1, 5, block, 0));
    expect += std::string(reinterpret_cast<const char*>(block), 12);
    EXPECT_EQ(expect, slurp(path("LPT2.out")));
    auto ready = reinterpret_cast<int (*)(int, int, int, int)>(FxOrdinal(1454));
    // Port 1 reads as ready while its folder exists.
    EXPECT_NE(0, ready(1, 0, 1, 1));
    int h = -1;
    ASSERT_EQ(0, FxParallelOpen(1, 1, &h, 0));
    // The close takes the port and the handle FxParallelOpen gave.
    auto close = reinterpret_cast<int (*)(int, int)>(FxOrdinal(1451));
    EXPECT_EQ(0, close(1, h));
    EXPECT_EQ(0, close(1, -1));  // nothing open: nothing to do
    // With the device folder missing, the ready check answers 0 and writes a not-ready line.
    FxSetDeviceFolder(path("missing/deeper").c_str());
    EXPECT_EQ(0, ready(1, 0, 3, 1));
    EXPECT_NE(std::string::npos, std::string(FxTranscript()).find("printer LPT2 not ready"));
}

TEST_F(Calls, ReportBlockAsTheReportWriterReadsIt)
{
    auto get = reinterpret_cast<FxReportBlock* (*)(void)>(FxOrdinal(1430));
    FxReportBlock* b = get();
    ASSERT_NE(nullptr, b);
    // Call 1430 and FxReportBlockGet give the same block.
    EXPECT_EQ(b, FxReportBlockGet());  // one block for the whole run
    unsigned char* raw = reinterpret_cast<unsigned char*>(b);
    // The block is zero after the reset in SetUp, so setting 0x40 leaves the first 4 bytes reading
    // exactly 0x40: flags sits at offset 0.
    b->flags |= 0x40;
    FxTimeToText(b->date, 20250105);
    uint32_t word;
    std::memcpy(&word, raw, 4);
    EXPECT_EQ(0x40u, word);
    // The date text starts at offset 4; the 11 bytes compared include its terminating zero.
    EXPECT_EQ(0, std::memcmp(raw + 4, "01/05/2025", 11));
    // A reset clears the block's flags.
    FxReset();
    EXPECT_EQ(0u, FxReportBlockGet()->flags);
}

TEST_F(Calls, ProgramTitleAndConvertedTexts)
{
    FxSetAppTitle("Point of Sale");
    auto title = reinterpret_cast<char* (*)(char*)>(FxOrdinal(1326));
    // A null buffer returns the title that was set; a buffer given comes back as the same pointer
    // with its text unchanged.
    EXPECT_STREQ("Point of Sale", title(nullptr));
    char text[] = "Version 01.02";
    EXPECT_EQ(text, title(text));
    EXPECT_STREQ("Version 01.02", text);
}

TEST_F(Calls, KeyFlushDropsPostedKeys)
{
    FxPostKey('A');
    FxPostKey('B');
    // Call 500 drops the posted A and B, so the next key is the scripted C.
    EXPECT_EQ(0, reinterpret_cast<int (*)(void)>(FxOrdinal(500))());
    ASSERT_EQ(0, FxScriptLoad("key C\n"));
    EXPECT_EQ('C', FxGetKey(1));
}

TEST_F(Calls, ScreenKeysTakeControlLettersAndTypedTextAndEndWhenTheScriptRunsOut)
{
    ASSERT_EQ(0, FxScriptLoad("key Ctrl+L\nkey ctrl+r\ntype ab\nkey Alt+B\n"));
    // Ctrl+L and ctrl+r give 12 and 18, the letter's place in the alphabet in either case; once
    // the script runs out the calls give Esc three times and then 0.
    const int expected[] = {12, 18, 'a', 'b', 0x3000, FX_KEY_ESC, FX_KEY_ESC, FX_KEY_ESC, 0};
    for (int key : expected)
        EXPECT_EQ(key, FxScreenKey("RSNoteEditor"));
    const std::string t = FxTranscript();
    EXPECT_NE(std::string::npos, t.find("type \"ab\"")) << t;
    // The run that ran out of script is logged as forced closed under the window name.
    EXPECT_NE(std::string::npos, t.find("run forced closed RSNoteEditor")) << t;
    EXPECT_EQ(-1, FxScriptLoad("key Ctrl+1\n")) << "only letters have a Ctrl+ name";
}

TEST_F(Calls, WindowMarksAndCursor)
{
    FxWindow w{};
    ASSERT_EQ(0, FxWindowCreate(&w, 2, 1, 20, 77, 1, 1, ' ', nullptr));
    FxWindowSetName(&w, "RSNoteEditor");
    FxTranscriptClear();
    // A mark is written only when it changes: the second 3,1 75 adds no line; width 0 gives "3
    // none" and row -1 gives "none"; the cursor call writes no line.
    EXPECT_EQ(0, FxWindowMark(&w, 3, 1, 75));
    EXPECT_EQ(0, FxWindowMark(&w, 3, 1, 75));
    EXPECT_EQ(0, FxWindowMark(&w, 4, 1, 75));
    EXPECT_EQ(0, FxWindowMark(&w, 3, 0, 0));
    EXPECT_EQ(0, FxWindowMark(&w, -1, 0, 0));
    EXPECT_EQ(0, FxWindowCursor(&w, 5, 7));
    EXPECT_EQ(
        "mark RSNoteEditor 3,1 75\nmark RSNoteEditor 4,1 75\nmark RSNoteEditor 3 none\nmark "
        "RSNoteEditor none\n",
        std::string(FxTranscript()))
        << "a mark set twice is written once";
    FxWindowClose(&w, 1);
    // After the close, marks and the cursor are refused with -1.
    EXPECT_EQ(-1, FxWindowMark(&w, 3, 1, 5));
    EXPECT_EQ(-1, FxWindowCursor(&w, 1, 1));
}

TEST_F(Calls, WindowPromptOnTheLastRow)
{
    FxWindow w{};
    ASSERT_EQ(0, FxWindowCreate(&w, 5, 10, 12, 60, 1, 1, ' ', nullptr));
    FxWindowSetName(&w, "RSWait");
    auto prompt = reinterpret_cast<int (*)(FxWindow*, const char*)>(FxOrdinal(1043));
    EXPECT_EQ(0, prompt(&w, "Press Enter to go on"));
    EXPECT_NE(std::string::npos,
              std::string(FxTranscript()).find("text RSWait 6,1 \"Press Enter to go on\""));
    FxWindowClose(&w, 1);
    // After the close the prompt is refused.
    EXPECT_EQ(-1, prompt(&w, "x"));
}

// ---- progress windows

int countLines(const std::string& text, const std::string& prefix)
{
    int n = 0;
    // Searching again from at + 1 finds every occurrence; only those at the start of the text or
    // just after a newline count as lines.
    for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1))
        if (at == 0 || text[at - 1] == '\n')
            ++n;
    return n;
}

void addScreenText(const char* name, int line, const char* text)
{
    char data[256] = {};
    // The name takes at most 31 of the 32 bytes, so a zero always follows it; the text starts at
    // offset 32.
    std::strncpy(data, name, 31);
    std::strncpy(data + 32, text, 200);
    // The length counts the text's terminating zero.
    FxResourceAdd(FX_RES_SCREEN, 1, line, data, 32 + static_cast<int>(std::strlen(text)) + 1);
}

TEST_F(Calls, ProgressKeepsOneLinePerWholePercent)
{
    struct Case {
        int total, steps, lines;
    } cases[] = {
        {1000, 1000, 101},  // 0% (the first steps) and each percent up to 100
        {50, 50, 50},       // fewer steps than percents: every step
        {3, 3, 3},
        {0, 1000, 10},  // no total: 1, 2, 5, 10 ... 1000
        {2000000, 2000000, 101},
    };
    // Each case resets so its transcript holds only its own progress lines.
    for (const Case& c : cases) {
        FxReset();
        FxUseScriptDriver();
        FxStatus* p = FxProgressOpen("RSMsgCreateFiles", c.total);
        // With total 1000, one line for 0% and one per whole percent up to 100 gives 101; with no
        // total, lines at steps 1, 2, 5, 10, 20, 50, 100, 200, 500 and 1000 give 10.
        for (int i = 1; i <= c.steps; ++i)
            FxProgressStep(p, i);
        FxProgressClose(p);
        std::string t = FxTranscript();
        EXPECT_EQ(c.lines, countLines(t, "progress RSMsgCreateFiles ")) << c.total;
        // With a total, a line shows the count over the total, such as "1000/".
        if (c.total) {
            EXPECT_NE(std::string::npos,
                      t.find("progress RSMsgCreateFiles " + std::to_string(c.total) + "/"))
                << c.total;
        }
    }
}

TEST_F(Calls, ProgressAndStatusTitlesFromTheScreenResources)
{
    addScreenText("RSMsgCreateFiles", 0, "Creating the data files");
    addScreenText("RSMsgCreateFiles", FX_SCREEN_TITLE_LINE, "New Company");
    FxStatus* p = FxProgressOpen("RSMsgCreateFiles", 10);
    // The new title is written as its own line just before the close.
    FxProgressSetTitle(p, "Data Files");
    FxProgressClose(p);
    FxStatus* s = FxStatusOpen("RSMsgCreateFiles", 0);
    FxStatusClose(s);
    const std::string t = FxTranscript();
    EXPECT_NE(std::string::npos, t.find("progress open RSMsgCreateFiles 10 \"New Company\"\n"))
        << t;
    EXPECT_NE(std::string::npos,
              t.find("progress title \"Data Files\"\nprogress close RSMsgCreateFiles\n"))
        << t;
    // the title is not one of the status window's text lines
    EXPECT_NE(std::string::npos,
              t.find("status RSMsgCreateFiles line 0 \"Creating the data files\"\nstatus close"));
}

TEST_F(Calls, TranscriptToAFile)
{
    ASSERT_EQ(0, FxTranscriptToFile(path("transcript.txt").c_str()));
    FxTranscriptNote("first");
    FxBeep();
    // A null path stops the copy to the file; later lines go only to the transcript.
    ASSERT_EQ(0, FxTranscriptToFile(nullptr));
    FxTranscriptNote("not in the file");
    EXPECT_EQ("note \"first\"\nbeep\n", slurp(path("transcript.txt")));
    // A file in a missing folder is refused with -1.
    EXPECT_EQ(-1, FxTranscriptToFile(path("no/such/folder/t.txt").c_str()));
}

// A run that streams its transcript writes each line as it is made and
// keeps none; switched off, lines are kept again.
TEST_F(Calls, TranscriptStreamedAsItGoesKeepsNothing)
{
    int ends[2];
    ASSERT_EQ(0, pipe(ends));
    FxTranscriptClear();
    ASSERT_EQ(0, FxTranscriptStream(ends[1]));
    FxTranscriptNote("first");
    char buffer[64] = {};
    // The read returns exactly the note's bytes: the line reaches the pipe when it is made.
    ASSERT_EQ(static_cast<ssize_t>(std::strlen("note \"first\"\n")),
              read(ends[0], buffer, sizeof buffer - 1));
    EXPECT_STREQ("note \"first\"\n", buffer);
    FxBeep();
    // While streaming nothing is kept, so the beep is not in the transcript.
    EXPECT_STREQ("", FxTranscript());
    ASSERT_EQ(0, FxTranscriptStream(-1));
    FxTranscriptNote("kept");
    // Once streaming is off, lines are kept again.
    EXPECT_STREQ("note \"kept\"\n", FxTranscript());
    close(ends[1]);
    std::memset(buffer, 0, sizeof buffer);
    // The beep went to the pipe while streaming and waits there; the "kept" note never did.
    EXPECT_EQ(5, read(ends[0], buffer, sizeof buffer - 1));
    EXPECT_STREQ("beep\n", buffer);
    close(ends[0]);
    // The write end is closed now, so streaming to it is refused.
    EXPECT_EQ(-1, FxTranscriptStream(ends[1]));  // closed: refused
}

// ---- screens

struct Small {
    FxContext fx;
    FxWindow window;
    FxForm form;
    ScreenField table[2];
    // Counts the calls of the handler run by the scripted F5.
    int f5 = 0;
};

TEST_F(Calls, FormLoadKeepsBindingsMadeBeforeIt)
{
    Small s{};
    s.table[0] = {1, 1, 2, "%-8s", nullptr, 1, 0, nullptr, nullptr, 0, {}, nullptr};
    ASSERT_EQ(0, FxScriptLoad("key F5\nkey F10\n"));
    FxAppBegin(&s.fx);
    // A lambda without captures converts to the plain function pointer the handler wants.
    FxSetKeyHandler(&s.form, 0x3F00, [](void* c) -> int {
        ++static_cast<Small*>(c)->f5;
        return FX_STAY;
    });
    FxSetKeyHandler(&s.form, FX_KEY_F10, [](void*) -> int { return FX_LEAVE; });
    ASSERT_NE(0, FxFormLoad(&s.form, s.table, 1));
    FxWindowCreate(&s.window, 1, 1, 5, 40, 1, 1, ' ', nullptr);
    FxWindowAttachForm(&s.window, &s.form, 0);
    // FX_STAY keeps the form running after F5; FX_LEAVE from F10 ends the run, which returns the
    // key that ended it.
    EXPECT_EQ(FX_KEY_F10, FxAppRun(&s.fx, 0));
    EXPECT_EQ(1, s.f5);
    FxWindowClose(&s.window, 1);
    FxAppEnd(&s.fx);
    // a later screen with a form at the same place starts without them
    ASSERT_EQ(0, FxScriptLoad("key F5\nkey Esc\n"));
    FxAppBegin(&s.fx);
    ASSERT_NE(0, FxFormLoad(&s.form, s.table, 1));
    FxWindowCreate(&s.window, 1, 1, 5, 40, 1, 1, ' ', nullptr);
    FxWindowAttachForm(&s.window, &s.form, 0);
    EXPECT_EQ(FX_KEY_ESC, FxAppRun(&s.fx, 0));
    // s.f5 stays 1: the second load kept none of the first run's bindings.
    EXPECT_EQ(1, s.f5);
    FxWindowClose(&s.window, 1);
    FxAppEnd(&s.fx);
}

TEST_F(Calls, PopupTakesItsPlaceF1AndF10)
{
    ASSERT_EQ(0, FxScriptLoad("key F1\nkey Down\nkey F10\nkey Esc\npick 3\n"));
    // F1 shows help and asks again, Down moves, F10 picks; the transcript lines for both calls are
    // checked below.
    EXPECT_EQ(3, FxPopupChoose("\x01Red,Green,Blue", 6, 4,
                               2));  // F1 shows help and asks again; Down; F10 picks
    EXPECT_EQ(0, FxPopupChoose("\x01Red,Green,Blue", 6, 4, 2));  // Esc
    EXPECT_EQ(3, FxPopupChoose("\x01Red,Green,Blue", -1, -1, 1));
    const std::string t = FxTranscript();
    EXPECT_NE(std::string::npos, t.find("help 1 0\npopup [Red,Green,Blue] at 6,4 -> Blue (F10)"))
        << t;
    EXPECT_NE(std::string::npos, t.find("popup [Red,Green,Blue] at 6,4 -> none (Esc)"));
}

// Grid handler answers: a screen of a main form (two fields) over a grid
// holding one line; F5 on the grid and on the main form answers what the
// case gives.
struct Lines {
    FxContext fx;
    FxWindow window;
    FxForm main;
    FxForm grid;
    ScreenField mainTable[3];
    ScreenField gridTable[2];
};
// Handlers get only the context pointer, so the answer to give is passed in this global.
int gAnswer = 0;

int answerF5(void* c)
{
    Lines* l = static_cast<Lines*>(c);
    // Before returning its answer, 0x84 also moves the focus to main field 2, which the case
    // expects as "field 2 enter".
    if (gAnswer == 0x84)
        FxFocusField(&l->main, 2);
    return gAnswer;
}

// Returns the transcript lines between the one after "key F5 -> " and "key F10", or the whole
// transcript when F5 never ran, so a failure shows it.
std::string runLines(int answer, bool fromGrid, int (*lineLeave)(void*) = nullptr)
{
    gAnswer = answer;
    Lines l{};
    l.mainTable[0] = {1, 1, 2, "%-8s", nullptr, 1, 0, nullptr, nullptr, 0, {}, nullptr};
    l.mainTable[1] = {2, 1, 20, "%-8s", nullptr, 1, 0, nullptr, nullptr, 0, {}, nullptr};
    l.gridTable[0] = {1, 3, 2, "%-8s", nullptr, 1, 0, nullptr, nullptr, 0, {}, nullptr};
    // The grid case has one more Enter before F5.
    EXPECT_EQ(0, FxScriptLoad(fromGrid ? "key Enter\nkey Enter\nkey F5\nkey F10\n"
                                       : "key Enter\nkey F5\nkey F10\n"));
    FxAppBegin(&l.fx);
    FxFormLoad(&l.main, l.mainTable, 1);
    FxFormLoad(&l.grid, l.gridTable, 1);
    FxWindowCreate(&l.window, 1, 0, 20, 79, 1, 1, ' ', nullptr);
    FxWindowSetName(&l.window, "RSLines");
    l.grid.lineLeave = lineLeave;
    FxSetKeyHandler(fromGrid ? &l.grid : &l.main, 0x3F00, answerF5);
    FxSetKeyHandler(&l.main, FX_KEY_F10, [](void*) -> int { return FX_LEAVE; });
    FxWindowAttachForm(&l.window, &l.main, 0);
    FxGridBlock block{4, 1, 78, 1};
    FxGridAttach(&l.main, &l.grid, &block);
    FxGridLine(&l.fx, &l.grid, FxGridNewLine(&l.grid, 8), 0x200000);
    FxAppRun(&l.fx, 0);
    FxWindowClose(&l.window, 1);
    FxAppEnd(&l.fx);
    std::string t = FxTranscript();
    size_t at = t.find("key F5 -> ");
    if (at == std::string::npos)
        return t;
    // Skips to the line after the F5 line itself.
    at = t.find('\n', at) + 1;
    return t.substr(at, t.find("key F10") - at);
}

TEST_F(Calls, GridAnswersMoveBetweenTheForms)
{
    struct Case {
        int answer;
        bool fromGrid;
        const char* after;  // transcript lines after "key F5 -> ..."
    } cases[] = {
        {FX_RECORD_DONE, true,
         "line leave 0 -> 0\nline enter 1 new\nfield 1 enter \"\"\n"
         "grid row 1 \"\"\ngrid row 2 > \"\"\n"},  // the line is done
        {4, true, "field 2 enter \"\"\n"},         // back to the main form, where it was
        {6, true, "record done\nfield 1 enter \"\"\n"},
        {0x84, true, "field 2 enter \"\"\n"},  // at the field set
        {0x10000, true, "grid filled\n"},
        {0x10006, false,
         "grid filled\ngrid row 1 > \"\"\ngrid row 2 \"\"\nline enter 0\nfield 1 enter "
         "\"\"\n"},  // into the list
        {0x10002, false,
         "grid filled\ngrid row 1 > \"\"\ngrid row 2 \"\"\nline enter 0\nfield 1 enter "
         "\"\"\n"},
        {0x40002, true,
         "grid changed\nrecord done\nfield 1 enter \"\"\n"},  // list emptied, record done
        {0x40006, true, "grid changed\nrecord done\nfield 1 enter \"\"\n"},
        {0x80002, true, "grid changed\nline enter 0\nfield 1 enter \"\"\n"},  // a line removed:
                                                                              // taken up again
        {FX_RECORD_DONE, false, "record done\nfield 1 enter \"\"\n"},
    };
    // A reset before each case keeps the last case's events out of its transcript.
    for (const Case& c : cases) {
        FxReset();
        FxUseScriptDriver();
        EXPECT_EQ(c.after, runLines(c.answer, c.fromGrid))
            << std::hex << c.answer << " " << c.fromGrid;
    }
}

TEST_F(Calls, ALineHandlerAnsweringTwoLeavesTheLine)
{
    // The line leave handler answers FX_RECORD_DONE, which the transcript shows as "line leave 0
    // -> record done".
    std::string t = runLines(FX_RECORD_DONE, true, [](void*) -> int { return FX_RECORD_DONE; });
    EXPECT_EQ(
        "line leave 0 -> record done\nline enter 1 new\nfield 1 enter \"\"\ngrid row 1 \"\"\ngrid "
        "row 2 > \"\"\n",
        t);
}

}  // namespace

namespace {

// Every ordinal written in fx.h ("/* (NNN)") reaches a call, and no two
// declarations claim the same ordinal.
TEST(OrdinalComments, EveryOrdinalInTheHeaderReachesACall)
{
    // The header is found from FX_TEST_DIR.
    std::ifstream in(std::string(FX_TEST_DIR) + "/../../../platform/framework/include/fx.h");
    ASSERT_TRUE(in.good());
    std::string line;
    std::map<int, std::string> seen;
    while (std::getline(in, line)) {
        // rfind at position 0 tests that the line starts with FX_API.
        if (line.rfind("FX_API", 0) != 0)
            continue;
        // A declaration may run over several lines; its ordinal comment
        // follows the semicolon on the last one.
        std::string next;
        // Lines are joined until one holds the semicolon, so the ordinal comment after it is
        // found.
        while (line.find(';') == std::string::npos && std::getline(in, next))
            line += " " + next;
        size_t c = line.find("/* (");
        if (c == std::string::npos)
            continue;
        int ordinal = std::atoi(line.c_str() + c + 4);
        size_t open = line.find('(');
        // The name runs from the last space before the first '(' up to it; leading '*' of a
        // pointer return type are then stripped.
        size_t nameStart = line.rfind(' ', open) + 1;
        std::string name = line.substr(nameStart, open - nameStart);
        while (!name.empty() && name[0] == '*')
            name.erase(0, 1);
        EXPECT_NE(nullptr, FxOrdinal(ordinal)) << name << " (" << ordinal << ")";
        // emplace fails on an ordinal already seen; the message names both declarations.
        EXPECT_TRUE(seen.emplace(ordinal, name).second)
            << ordinal << ": " << name << " and " << seen[ordinal];
    }
    // More than 200 ordinals must be found, so a parse that matched nothing fails.
    EXPECT_GT(seen.size(), 200u);
}

}  // namespace

namespace {

// A call given the wrong kind of object refuses with a transcript line; it
// never falls back to the last form or window.
TEST(WrongObjects, AreRefusedNotGuessed)
{
    FxReset();
    FxUseScriptDriver();
    FxContext fx{};
    FxForm form{};
    FxForm other{};
    FxWindow window{};
    ScreenField table[2] = {};
    // A field with a choice list, so choice letters can be set on it.
    table[0] = {1, 1, 1, "%-5sm", "\x01Yes,No", 0, 0, nullptr, nullptr, 0, {}, nullptr};
    FxAppBegin(&fx);
    ASSERT_NE(0, FxFormLoad(&form, table, 1));
    ASSERT_EQ(0, FxWindowCreate(&window, 1, 1, 5, 40, 1, 1, ' ', nullptr));
    // the form is in no window: its text is refused, not written to the last window
    EXPECT_EQ(-1, FxFormText(&form, 1, 1, 0, "x", 0));
    // other was never loaded, a different refusal from the one above.
    EXPECT_EQ(-1, FxFormText(&other, 1, 1, 0, "x", 0));
    // choice letters on a window without a form
    EXPECT_EQ(-1, FxSetChoiceLetters(&window, 0, 1, "\x02YN"));
    FxWindowAttachForm(&window, &form, 0);
    EXPECT_EQ(0, FxSetChoiceLetters(&window, 0, 1, "\x02YN"));
    EXPECT_EQ(0, FxFormText(&form, 1, 1, 0, "x", 0));
    // a progress line for no progress window
    FxStatus* p = FxProgressOpen("RSMsgCreateFiles", 3);
    // A null progress window is refused; the open one takes the line.
    EXPECT_EQ(-1, FxProgressSetLine(nullptr, 0, "x"));
    EXPECT_EQ(0, FxProgressSetLine(p, 0, "x"));
    FxProgressClose(p);
    FxWindowClose(&window, 1);
    FxAppEnd(&fx);
    const std::string t = FxTranscript();
    EXPECT_NE(std::string::npos, t.find("form text refused: the form is in no window"));
    EXPECT_NE(std::string::npos, t.find("form text refused: not a loaded form"));
    EXPECT_NE(std::string::npos, t.find("choice letters refused: no form in the window given"));
    EXPECT_NE(std::string::npos, t.find("progress line refused: not an open progress window"));
    // Reset again, as this test has no fixture to do it.
    FxReset();
}

}  // namespace
