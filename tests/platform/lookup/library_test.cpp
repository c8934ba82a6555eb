// The lookup library over a small file and over callback rows, through the
// script driver: start modes, paging, search, filters, keys, messages, the
// key switch, row actions, deletes after paging, and the reads a page costs
// in a large file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fx.h"
#include "lookup.h"
#include "lookup_testing.h"
#include "recman.h"
#include "recman_testing.h"

namespace {

namespace fs = std::filesystem;

#pragma pack(push, 1)
// Packed to one byte so the fields sit at fixed offsets: code at 0 (11 bytes), name at 11 (21),
// status at 32, date at 33 and amount at 37. The column offsets and the filter offset below depend
// on these numbers.
struct Item {
    char code[11];
    char name[21];
    char status;
    int32_t date;
    double amount;
};
#pragma pack(pop)
// 11 + 21 + 1 + 4 + 8 = 45 bytes with no padding; the same length goes into the file spec, every
// write and the lookup's RecordLength.
constexpr int kLength = sizeof(Item);

// Stores a 16-bit value low byte first, so 4096 becomes the bytes 0x00, 0x10; it fills the spec
// and key blocks that BtrCreateFile reads.
void Put16(uint8_t* p, int v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

class LookupLibrary : public ::testing::Test {
protected:
    // Each test gets fresh library state and a new file in its own scratch folder, with two keys,
    // before any record is added.
    void SetUp() override
    {
        FxReset();
        LookUpLibraryReset();
        // mkdtemp replaces the trailing XXXXXX in the array itself, which is why the pattern is a
        // writable array and not a literal.
        char pattern[] = "/tmp/lookup-lib-XXXXXX";
        folder_ = mkdtemp(pattern);
        path_ = folder_ + "/ITEMS.DB";
        // The spec is 16 bytes and each key takes a 16-byte entry, so the 48-byte block has room
        // for three; only the first two are filled.
        std::vector<uint8_t> spec(16, 0), keys(48, 0);
        Put16(spec.data(), kLength);
        Put16(spec.data() + 2, 4096);
        // Byte 4 of the spec is set to 2, the number of key entries filled below; the demo sets 1
        // for its single key.
        spec[4] = 2;
        // key 0: the code; key 1: the name (case ignored)
        Put16(keys.data(), 1);
        // Key positions are one-based: the code at offset 0 is position 1 for 11 bytes, and the
        // name at offset 11 is position 12 for 21 bytes.
        Put16(keys.data() + 2, 11);
        Put16(keys.data() + 4, KF_MODIFIABLE);
        Put16(keys.data() + 16, 12);
        Put16(keys.data() + 18, 21);
        Put16(keys.data() + 20, KF_DUPLICATES | KF_MODIFIABLE | KF_NO_CASE);
        ASSERT_EQ(BtrCreateFile(path_.c_str(), spec.data(), keys.data()), 0);
        ASSERT_EQ(BtrOpenFile(&handle_, path_.c_str(), 0, 0), 0);
    }
    void TearDown() override
    {
        // TearDown closes the file first and then removes the folder with an error_code, so a
        // failed removal does not throw out of the fixture.
        BtrCloseFile(handle_);
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    void Add(const char* code, const char* name, char status = 'A', int32_t date = 20240105,
             double amount = 1.5)
    {
        // The zeroed Item leaves the unused bytes of code and name as NULs; snprintf cuts the code
        // to 10 characters and the name to 20, plus the terminator.
        Item item{};
        std::snprintf(item.code, sizeof item.code, "%s", code);
        std::snprintf(item.name, sizeof item.name, "%s", name);
        item.status = status;
        item.date = date;
        item.amount = amount;
        char key[255] = {};
        // The zeroed 255-byte key buffer is only what BtrWrite fills on insert; the test does not
        // read it.
        ASSERT_EQ(BtrWrite(B_INSERT, handle_, key, &item, kLength), 0);
    }

    // Codes A01 .. A<n> with names in reverse order.
    void AddRange(int n)
    {
        // With n = 20, A01 gets "name 20" and A20 gets "name 01", so key 1 runs in the opposite
        // order to key 0; A04, A08, A12 and so on get status 'I'.
        for (int i = 1; i <= n; ++i) {
            char code[12], name[22];
            std::snprintf(code, sizeof code, "A%02d", i);
            std::snprintf(name, sizeof name, "name %02d", n + 1 - i);
            Add(code, name, i % 4 == 0 ? 'I' : 'A');
        }
    }

    // Every case calls this after FxReset, so columns, lookup, data and the record buffer never
    // carry anything over from the case before.
    void Prepare(int height = 8)
    {
        std::memset(columns_, 0, sizeof columns_);
        std::snprintf(columns_[0].Title, sizeof columns_[0].Title, "Code");
        // The doubled percent makes the stored picture read "%-10s"; the column formats the
        // record's text with it.
        std::snprintf(columns_[0].Picture, sizeof columns_[0].Picture, "%%-10s");
        columns_[0].Type = 2;
        columns_[0].Offset = 0;
        std::snprintf(columns_[1].Title, sizeof columns_[1].Title, "Name");
        std::snprintf(columns_[1].Picture, sizeof columns_[1].Picture, "%%-20s");
        columns_[1].Type = 2;
        // The name column reads from offset 11, where Item::name starts.
        columns_[1].Offset = 11;
        lookup_ = TagLookUp{};
        data_ = TagLookUpData{};
        std::memset(record_, 0, sizeof record_);
        data_.Handle = handle_;
        data_.RecordLength = kLength;
        // The record buffer is where the library leaves the picked record; Picked() reads the code
        // at its start.
        data_.Record = record_;
        lookup_.Data = &data_;
        lookup_.Columns = columns_;
        lookup_.Row = 2;
        lookup_.Column = 2;
        lookup_.Height = static_cast<uint16_t>(height);
        lookup_.Width = 50;
        lookup_.Title = "Items";
        lookup_.SearchPrompt = "Search :";
        lookup_.WorkArea = work_;
        lookup_.StartMode = LK_START_FIRST;
        // Called last in Prepare, after the lookup and its data are set up.
        BtrSetDefaults(handle_, 0, -1);
    }

    // This works because the code field at offset 0 always ends in a NUL within its 11 bytes, as
    // Add writes it.
    std::string Picked() const { return std::string(reinterpret_cast<const char*>(record_)); }

    std::string folder_, path_;
    uint16_t handle_ = 0;
    // Only the first two entries are filled; Prepare's memset leaves the other two zeroed.
    TagLookUpField columns_[4];
    TagLookUp lookup_;
    TagLookUpData data_;
    uint8_t work_[32] = {};
    // Eight bytes more than a record.
    uint8_t record_[kLength + 8];
};

// Process returns 1 when a row is picked and 0 when the list is closed without one, which is what
// the tests compare against.
int RunList(TagLookUp& lookup, CEnhLookDlg** out = nullptr)
{
    CDbListCtrl list(0);
    CDbLookDlg dialog(&lookup, LK_DIALOG_ID, &list);
    if (out != nullptr)
        *out = &dialog;
    return dialog.Process();
}

// Start modes, moves past page ends, PgUp/PgDn/Home/End and the pick: each
// case a script and the code the list ends on.
TEST_F(LookupLibrary, MovesAndStartModesEndOnTheExpectedRow)
{
    // With height 8 a page shows 4 rows, so PgDn from A01 moves to A05; End then Down stays on
    // A20, the last row, and Home then Up stays on A01.
    AddRange(20);
    struct Case {
        int start;
        const char* keyBuffer;
        const char* script;
        const char* picked;
    };
    // height 8: 4 rows (borders, heading, prompt)
    const Case cases[] = {
        {LK_START_FIRST, "", "key Enter\n", "A01"},
        {LK_START_FIRST, "", "key Down\nkey Down\nkey Down\nkey Down\nkey Enter\n", "A05"},
        {LK_START_FIRST, "", "key PgDn\nkey Enter\n", "A05"},
        {LK_START_FIRST, "", "key PgDn\nkey PgDn\nkey PgUp\nkey Enter\n", "A05"},
        {LK_START_FIRST, "", "key End\nkey Enter\n", "A20"},
        {LK_START_FIRST, "", "key End\nkey Down\nkey Down\nkey Enter\n", "A20"},
        {LK_START_FIRST, "", "key End\nkey Home\nkey Up\nkey Enter\n", "A01"},
        {LK_START_SEARCH, "A07", "key Enter\n", "A07"},
        {LK_START_SEARCH, "A07", "key Up\nkey Enter\n", "A06"},
        {LK_START_SEARCH, "Z", "key Enter\n", "A20"},
        {LK_START_FIRST, "", "type a1\nkey Enter\n", "A10"},
        {LK_START_FIRST, "", "pick 3\n", "A03"},
    };
    for (const Case& c : cases) {
        // Each case resets the script and the transcript, so a failure message shows only that
        // case's run.
        FxReset();
        Prepare();
        lookup_.StartMode = c.start;
        std::snprintf(data_.KeyBuffer, sizeof data_.KeyBuffer, "%s", c.keyBuffer);
        ASSERT_EQ(FxScriptLoad(c.script), 0);
        EXPECT_EQ(RunList(lookup_), 1) << c.script;
        EXPECT_EQ(Picked(), c.picked) << c.script << FxTranscript();
    }
}

TEST_F(LookupLibrary, EscapeCancelsAndTheTranscriptShowsTheVisibleRows)
{
    AddRange(5);
    Prepare();
    // Down then Esc: the list closes without a pick, and the transcript must still hold the
    // opening, the heading, the first two rows and the cancel note.
    ASSERT_EQ(FxScriptLoad("key Down\nkey Esc\n"), 0);
    EXPECT_EQ(RunList(lookup_), 0);
    const std::string t = FxTranscript();
    EXPECT_NE(t.find("list open \"Items\""), std::string::npos) << t;
    EXPECT_NE(t.find("list heading \"Code"), std::string::npos) << t;
    EXPECT_NE(t.find("list row 1 > \"A01"), std::string::npos) << t;
    EXPECT_NE(t.find("list row 2 > \"A02"), std::string::npos) << t;
    EXPECT_NE(t.find("list note \"cancelled\""), std::string::npos) << t;
}

TEST_F(LookupLibrary, SearchIgnoresLetterCaseOnAKeyThatComparesCase)
{
    // Key 0 has no KF_NO_CASE flag, so the codes sort by byte: AB10, ZZ, ab20. Typed "ab" still
    // lands on AB10, and "ab2" on ab20 past ZZ.
    Add("AB10", "x");
    Add("ZZ", "y");
    Add("ab20", "z");
    Prepare();
    ASSERT_EQ(FxScriptLoad("type ab\nkey Enter\n"), 0);
    EXPECT_EQ(RunList(lookup_), 1);
    EXPECT_EQ(Picked(), "AB10");
    FxReset();
    Prepare();
    ASSERT_EQ(FxScriptLoad("type ab2\nkey Enter\n"), 0);
    EXPECT_EQ(RunList(lookup_), 1);
    EXPECT_EQ(Picked(), "ab20");
}

// Codes written with capitals at the start of their words are found by a
// search typed in lower or upper case.
TEST_F(LookupLibrary, SearchFindsCapitalisedWordsTypedInAnyCase)
{
    // Every spelling of the typed code must land on "Store 07", among neighbours that share its
    // first word.
    for (const char* code : {"Alpha", "Beta", "Store 01", "Store 07", "Store 12", "Zeta"})
        Add(code, "x");
    for (const char* typed : {"store 07", "STORE 07", "Store 07", "sTORE 07"}) {
        SCOPED_TRACE(typed);
        FxReset();
        Prepare();
        ASSERT_EQ(FxScriptLoad((std::string("type ") + typed + "\nkey Enter\n").c_str()), 0);
        EXPECT_EQ(RunList(lookup_), 1);
        EXPECT_EQ(Picked(), "Store 07");
    }
}

// The accented letters of the stored code page are found in either case:
// a capital E acute typed finds "éco1" past a code that sorts between the
// two cases.
TEST_F(LookupLibrary, SearchIgnoresTheCaseOfAccentedLetters)
{
    for (const char* code : {"Alpha", "\334ber", "\351co1", "\351cu"})  // Über éco1 écu
        Add(code, "x");
    // Each of the four typed forms, capital or small accented letter, must end on the same stored
    // code.
    for (const char* typed : {"É", "ÉCO", "éCO1", "éco"}) {
        SCOPED_TRACE(typed);
        FxReset();
        Prepare();
        ASSERT_EQ(FxScriptLoad((std::string("type ") + typed + "\nkey Enter\n").c_str()), 0);
        EXPECT_EQ(RunList(lookup_), 1);
        EXPECT_EQ(Picked(), "\351co1");
    }
}

TEST_F(LookupLibrary, AFilterSkipsRowsWhileFillingAPage)
{
    // AddRange(12) makes A04, A08 and A12 inactive; the filter keeps only rows whose status byte
    // is 'A'.
    AddRange(12);  // A04, A08, A12 inactive
    Prepare();
    TagLookUpField filter[2] = {};
    filter[0].Type = 1;
    // Offset 32 is Item::status; the value at values[0] is the byte it is compared with. The
    // second filter entry stays zeroed.
    filter[0].Offset = 32;
    char active = 'A';
    void* values[1] = {&active};
    // Three Downs from A01 pass A02 and A03 and skip A04, so the pick is A05. Below, End skips A12
    // and lands on A11.
    ASSERT_EQ(FxScriptLoad("key Down\nkey Down\nkey Down\nkey Enter\n"), 0);
    CDbListCtrl list(0);
    CFilterLookupDlg dialog(&lookup_, LK_DIALOG_ID, &list);
    // The filter is handed to the dialog before Process, so it already applies when the first page
    // is filled.
    dialog.CreateFilterColsArray(filter, values);
    EXPECT_EQ(dialog.Process(), 1);
    EXPECT_EQ(Picked(), "A05");
    FxReset();
    Prepare();
    ASSERT_EQ(FxScriptLoad("key End\nkey Enter\n"), 0);
    CFilterLookupDlg last(&lookup_, LK_DIALOG_ID, &list);
    last.CreateFilterColsArray(filter, values);
    EXPECT_EQ(last.Process(), 1);
    EXPECT_EQ(Picked(), "A11");
}

TEST_F(LookupLibrary, ShiftF9SwitchesTheKeyAndKeepsTheHighlightedRecord)
{
    AddRange(6);  // names run backwards
    Prepare();
    FxKeyBar keys{};
    // The switch handler gets the lookup as a void pointer and passes it on, cast to long, to
    // DuVaVeduUpSwitch.
    FxSetKeyHandler(&keys, LK_KEY_SWITCH,
                    [](void* l) { return DuVaVeduUpSwitch(reinterpret_cast<long>(l)); });
    // The key bar is passed in as the lookup's Form; the library finds the Shift+F9 binding
    // through it.
    lookup_.Form = reinterpret_cast<FxForm*>(&keys);
    // on A02 (name 05): switch to the name key; Down goes to name 06 = A01
    ASSERT_EQ(FxScriptLoad("key Down\nkey Shift+F9\nkey Down\nkey Enter\n"), 0);
    EXPECT_EQ(RunList(lookup_), 1);
    EXPECT_EQ(Picked(), "A01") << FxTranscript();
    // After the switch the data reports key 1, the name key made in SetUp.
    EXPECT_EQ(data_.KeyNumber, 1);
}

struct HandlerLog {
    // These statics carry values between the handler and the test; the answer is set before each
    // case and the other two are overwritten by each handler call.
    static inline std::string seen;
    static inline int answer = 0;
    static inline int32_t word = 0;
};

int RecordingHandler(void* argument)
{
    auto* l = static_cast<TagLookUp*>(argument);
    // The code at the start of the record tells the test which row the library left in the record
    // buffer when it called the handler.
    HandlerLog::seen = static_cast<const char*>(l->Data->Record);
    // The test expects FX_KEY_F8 in the first four bytes of the work area, so the library writes
    // the key there before it calls the handler.
    std::memcpy(&HandlerLog::word, l->WorkArea, 4);
    return HandlerLog::answer;
}

// Handlers act on the highlighted row, never the last row read, and their
// answers steer the list.
TEST_F(LookupLibrary, KeyHandlersSeeTheHighlightedRowAndTheirAnswersCount)
{
    AddRange(20);
    struct Case {
        const char* script;
        int answer;
        int result;
        const char* seen;
    };
    // PgDn from A01 moves to A05, and Up goes to A04; FX_STAY keeps the list open for Esc, so the
    // result is 0. An answer of 0 lets Enter pick A05. LK_ANSWER_LEAVE closes the list with 0.
    const Case cases[] = {
        {"key PgDn\nkey Up\nkey F8\nkey Esc\n", FX_STAY, 0, "A04"},
        {"key PgDn\nkey F8\nkey Enter\n", 0, 1, "A05"},
        {"key Down\nkey F8\n", LK_ANSWER_LEAVE, 0, "A02"},
    };
    for (const Case& c : cases) {
        FxReset();
        Prepare();
        FxKeyBar keys{};
        FxSetKeyHandler(&keys, FX_KEY_F8, RecordingHandler);
        lookup_.Form = reinterpret_cast<FxForm*>(&keys);
        HandlerLog::answer = c.answer;
        ASSERT_EQ(FxScriptLoad(c.script), 0);
        EXPECT_EQ(RunList(lookup_), c.result) << c.script;
        EXPECT_EQ(HandlerLog::seen, c.seen) << c.script;
        EXPECT_EQ(HandlerLog::word, FX_KEY_F8);
    }
}

// Setting this in lookup_.Print is all the test needs to make Alt+P Print appear on the bar; it
// prints nothing.
int PrintNothing(CEnhLookDlg*)
{
    return 0;
}

void MenuRow(FxKeyBar& keys, int row, int key, const char* keyText, const char* caption)
{
    keys.menu[row].key = key;
    std::snprintf(keys.menu[row].keyText, sizeof keys.menu[row].keyText, "%s", keyText);
    std::snprintf(keys.menu[row].caption, sizeof keys.menu[row].caption, "%s", caption);
}

// While the list has the input the key bar shows the list's own keys, Alt+P
// only where the list prints, and the captioned keys its form binds (a key
// switched off in brackets, a menu row of no binding left out).
TEST_F(LookupLibrary, TheKeyBarShowsTheListsOwnKeysAndTheKeysItsFormBinds)
{
    AddRange(3);
    struct Case {
        bool prints;
        bool form;
        const char* bar;
    };
    // Expected bars: the F8 row shows as bound, F6 is in brackets because FxSetKeyState turns it
    // off, and the F9 row is left out because it has no handler. The ESC menu row adds nothing,
    // since Esc Close is already among the list's own keys.
    const Case cases[] = {
        {false, false, "Enter Pick  Esc Close  PgUp/PgDn"},
        {true, false, "Enter Pick  Esc Close  PgUp/PgDn  Alt+P Print"},
        {true, true,
         "Enter Pick  Esc Close  PgUp/PgDn  Alt+P Print  F8 Mark  "
         "(F6 Delete)"},
    };
    for (const Case& c : cases) {
        FxReset();
        Prepare();
        FxKeyBar keys{};
        MenuRow(keys, 0, FX_KEY_F8, "F8", "Mark");
        MenuRow(keys, 1, FX_KEY_F6, "F6", "Delete");
        MenuRow(keys, 2, FX_KEY_F9, "F9", "Not Bound");
        MenuRow(keys, 3, FX_KEY_ESC, "ESC", "Cancel");
        FxSetKeyHandler(&keys, FX_KEY_F8, RecordingHandler);
        FxSetKeyHandler(&keys, FX_KEY_F6, RecordingHandler);
        FxSetKeyState(&keys, FX_KEY_F6, 0);
        FxSetKeyHandler(&keys, FX_KEY_ESC, RecordingHandler);
        lookup_.Form = c.form ? reinterpret_cast<FxForm*>(&keys) : nullptr;
        lookup_.Print = c.prints ? PrintNothing : nullptr;
        ASSERT_EQ(FxScriptLoad("key Esc\n"), 0);
        RunList(lookup_);
        const std::string t = FxTranscript();
        // The bar text must be followed by the closing quote and a newline, so any extra key after
        // the expected ones fails the case.
        EXPECT_NE(t.find(std::string("list keys \"") + c.bar + "\"\n"), std::string::npos) << t;
        // Called on each case's bar before it goes out of scope.
        FxKeyBarForget(&keys);
    }
}

int DeleteHandler(void* argument)
{
    auto* l = static_cast<TagLookUp*>(argument);
    // The delete goes through the lookup's own handle, key buffer and record, so it removes
    // whatever record the library has positioned as the highlighted row.
    EXPECT_EQ(BtrWrite(B_DELETE, l->Data->Handle, l->Data->KeyBuffer, l->Data->Record,
                       l->Data->RecordLength),
              0);
    // The refresh answer makes the list reread its page, so the deleted row is gone and the row
    // after it takes its place.
    return LK_ANSWER_REFRESH;
}

TEST_F(LookupLibrary, DeleteAfterPagingRemovesTheHighlightedRow)
{
    // PgDn shows A05 to A08, Down highlights A06 and F6 deletes it. The list stays there, so Enter
    // picks A07, and the file then has 19 records and no A06.
    AddRange(20);
    Prepare();
    FxKeyBar keys{};
    FxSetKeyHandler(&keys, FX_KEY_F6, DeleteHandler);
    lookup_.Form = reinterpret_cast<FxForm*>(&keys);
    // page 2 is A05-A08 after PgDn; Down to A06; delete; the list stays
    // there: Enter picks the row that took its place
    ASSERT_EQ(FxScriptLoad("key PgDn\nkey Down\nkey F6\nkey Enter\n"), 0);
    EXPECT_EQ(RunList(lookup_), 1);
    EXPECT_EQ(Picked(), "A07");
    char key[255] = {};
    // The four bytes copied are "A06" and its NUL terminator, enough for an exact match on key 0.
    std::memcpy(key, "A06", 4);
    Item item{};
    EXPECT_EQ(BtrGet(B_GET_EQUAL, handle_, key, &item, kLength), B_KEY_NOT_FOUND);
    EXPECT_EQ(BtrGetRecordCount(handle_), 19);
}

int SelectHandler(void* argument)
{
    LookUpCallback unused = nullptr;
    (void)unused;
    // Sending LK_MSG_SELECT from inside a key handler picks the highlighted row: Down then F10
    // ends with A02 and a result of 1, with no Enter in the script.
    DuVaVeduUpSendMsg(static_cast<TagLookUp*>(argument), LK_MSG_SELECT);
    return 1;
}

// Returning 0 turns the pick down, so Enter leaves the list open and the Esc after it ends the run
// with 0.
int RowActionRefuses(TagLookUp*)
{
    return 0;
}

TEST_F(LookupLibrary, MessageThirteenPicksAndARowActionCanRefuse)
{
    AddRange(5);
    Prepare();
    FxKeyBar keys{};
    FxSetKeyHandler(&keys, FX_KEY_F10, SelectHandler);
    lookup_.Form = reinterpret_cast<FxForm*>(&keys);
    ASSERT_EQ(FxScriptLoad("key Down\nkey F10\n"), 0);
    EXPECT_EQ(RunList(lookup_), 1);
    EXPECT_EQ(Picked(), "A02");

    FxReset();
    Prepare();
    lookup_.RowAction = RowActionRefuses;
    ASSERT_EQ(FxScriptLoad("key Enter\nkey Esc\n"), 0);
    EXPECT_EQ(RunList(lookup_), 0);
}

// Rows from callbacks with the position slots A and B.
struct Rows {
    static inline std::vector<std::string> rows;
    // -1 means no row has been read yet; LK_MOVE_FIRST or LK_MOVE_LAST sets it before any relative
    // move.
    static inline int at = -1;
    // Zero means a move past either end answers B_END_OF_FILE; any other value is answered in its
    // place.
    static inline int status = 0;  // an unknown status answered at the end
};

int RowRead(TagLookUp* l)
{
    TagLookUpData* d = l->Data;
    int next = Rows::at;
    // Only the four moves are handled; any other move answers 1 and leaves the cursor and record
    // alone.
    switch (d->Move) {
        case LK_MOVE_FIRST:
            next = 0;
            break;
        case LK_MOVE_LAST:
            next = static_cast<int>(Rows::rows.size()) - 1;
            break;
        case LK_MOVE_NEXT:
            next = Rows::at + 1;
            break;
        case LK_MOVE_PREVIOUS:
            next = Rows::at - 1;
            break;
        default:
            return 1;
    }
    // A move off either end returns before Rows::at changes, so the cursor stays on the last row
    // read. At grape (index 6), NEXT asks for 7 and gets B_END_OF_FILE or the set status.
    if (next < 0 || next >= static_cast<int>(Rows::rows.size()))
        return Rows::status != 0 ? Rows::status : B_END_OF_FILE;
    Rows::at = next;
    // The row's text goes into the record buffer, cut to RecordLength bytes with its NUL.
    std::snprintf(static_cast<char*>(d->Record), d->RecordLength, "%s",
                  Rows::rows[static_cast<size_t>(next)].c_str());
    return 0;
}

int RowPosition(TagLookUp* l)
{
    TagLookUpData* d = l->Data;
    // The library saves a position in slot A or B with KEEP and returns to it with BACK. Going
    // back also copies that row into the record again, as a read would.
    switch (d->Move) {
        case LK_KEEP_A:
            d->SlotA = static_cast<uint32_t>(Rows::at);
            return 0;
        case LK_KEEP_B:
            d->SlotB = static_cast<uint32_t>(Rows::at);
            return 0;
        case LK_BACK_A:
        case LK_BACK_B:
            Rows::at = static_cast<int>(d->Move == LK_BACK_A ? d->SlotA : d->SlotB);
            std::snprintf(static_cast<char*>(d->Record), d->RecordLength, "%s",
                          Rows::rows[static_cast<size_t>(Rows::at)].c_str());
            return 0;
        default:
            return 1;
    }
}

TEST_F(LookupLibrary, CallbackRowsPageThroughTheSlotsAndAnUnknownStatusEndsADirection)
{
    // The three runs share the rows and the cursor; each starts with LK_START_FIRST, so Rows::at
    // left over from a run before does not matter.
    Rows::rows = {"apple", "banana", "cherry", "date", "elder", "fig", "grape"};
    Rows::status = 0;
    char record[32] = {};
    TagLookUpField columns[2] = {};
    std::snprintf(columns[0].Title, sizeof columns[0].Title, "Fruit");
    std::snprintf(columns[0].Picture, sizeof columns[0].Picture, "%%-20s");
    columns[0].Type = 2;
    TagLookUpData data{};
    data.RecordLength = sizeof record;
    data.Record = record;
    TagLookUp lookup{};
    lookup.Data = &data;
    lookup.Columns = columns;
    lookup.Row = 1;
    lookup.Column = 1;
    lookup.Height = 7;
    lookup.Width = 30;
    // No file handle is set: every row comes from these two callbacks.
    lookup.Read = RowRead;
    lookup.ReadAtPosition = RowPosition;
    lookup.StartMode = LK_START_FIRST;
    // Two PgDns go down the seven fruits and Up moves back one row; the run must end on fig.
    ASSERT_EQ(FxScriptLoad("key PgDn\nkey PgDn\nkey Up\nkey Enter\n"), 0);
    {
        // The block ends the dialog before record is checked; no list control is passed here.
        CEnhLookDlg dialog(&lookup, LK_DIALOG_ID, nullptr);
        EXPECT_EQ(dialog.Process(), 1);
    }
    EXPECT_STREQ(record, "fig") << FxTranscript();

    FxReset();
    Rows::status = 77;
    // End moves to grape, and Down past it gets 77 from the reader. The list stays on grape and
    // notes the status in the transcript.
    ASSERT_EQ(FxScriptLoad("key End\nkey Down\nkey Enter\n"), 0);
    {
        CEnhLookDlg dialog(&lookup, LK_DIALOG_ID, nullptr);
        EXPECT_EQ(dialog.Process(), 1);
    }
    EXPECT_STREQ(record, "grape");
    EXPECT_NE(std::string(FxTranscript()).find("reader answered 77"), std::string::npos)
        << FxTranscript();

    // a file another station holds for the while is told busy
    FxReset();
    // With B_FILE_IN_USE the same moves still pick, but the note says the file is busy at another
    // station.
    Rows::status = B_FILE_IN_USE;
    ASSERT_EQ(FxScriptLoad("key End\nkey Down\nkey Enter\n"), 0);
    {
        CEnhLookDlg dialog(&lookup, LK_DIALOG_ID, nullptr);
        EXPECT_EQ(dialog.Process(), 1);
    }
    EXPECT_NE(std::string(FxTranscript()).find("busy at another station"), std::string::npos)
        << FxTranscript();
}

TEST_F(LookupLibrary, CellsOfDatesAndAmountsShowBlankWhenInvalid)
{
    Item good{}, bad{};
    // 20240229 is a valid leap day and shows as "02/29/24"; month 13 in 20241345 makes that date
    // invalid, so its cell is blank.
    good.date = 20240229;
    good.amount = 12.345;
    bad.date = 20241345;
    bad.amount = std::nan("");
    TagLookUpField date{}, amount{};
    date.Type = 3;
    date.Offset = offsetof(Item, date);
    amount.Type = 10;
    amount.Offset = offsetof(Item, amount);
    // The picture pads to ten characters, yet the expected cell "12.35" has no leading spaces, so
    // the formatter trims the padding it produces.
    std::snprintf(amount.Picture, sizeof amount.Picture, "%%10.2f");
    CDbLookupColumn dateColumn(&date, nullptr), amountColumn(&amount, nullptr);
    char cell[64];
    dateColumn.FormatField(&good, kLength, cell, sizeof cell);
    EXPECT_STREQ(cell, "02/29/24");
    dateColumn.FormatField(&bad, kLength, cell, sizeof cell);
    EXPECT_STREQ(cell, "");
    amountColumn.FormatField(&good, kLength, cell, sizeof cell);
    EXPECT_STREQ(cell, "12.35");
    amountColumn.FormatField(&bad, kLength, cell, sizeof cell);
    EXPECT_STREQ(cell, "");
    // a field past the record's end shows nothing
    amountColumn.FormatField(&good, 10, cell, sizeof cell);
    EXPECT_STREQ(cell, "");
}

TEST_F(LookupLibrary, WindowNumbersOffTheScreenAreClipped)
{
    AddRange(3);
    Prepare();
    // Row, column, height and width are all far past the screen; the window must open at exactly
    // the clipped box the transcript shows.
    lookup_.Row = 40;
    lookup_.Column = 200;
    lookup_.Height = 90;
    lookup_.Width = 300;
    ASSERT_EQ(FxScriptLoad("key Enter\n"), 0);
    EXPECT_EQ(RunList(lookup_), 1);
    // inside the screen and above the prompt line and the key bar
    EXPECT_NE(std::string(FxTranscript()).find("list open \"Items\" 17,74-21,79"),
              std::string::npos)
        << FxTranscript();
}

// Opening and PgDn in a large file read a few pages, never the whole file;
// the percentage readers use the record manager's get and find by share.
TEST_F(LookupLibrary, ALargeFileIsReadAPageAtATime)
{
    // One transaction wraps the 100000 inserts. Codes K000000 to K099999 sort in the order they
    // are written, and every record is active.
    BtrTransaction(B_BEGIN_TRAN);
    for (int i = 0; i < 100000; ++i) {
        Item item{};
        std::snprintf(item.code, sizeof item.code, "K%06d", i);
        std::snprintf(item.name, sizeof item.name, "n%06d", i);
        item.status = 'A';
        char key[255] = {};
        ASSERT_EQ(BtrWrite(B_INSERT, handle_, key, &item, kLength), 0);
    }
    ASSERT_EQ(BtrTransaction(B_END_TRAN), 0);
    // A taller window, 20 rows high, so each page read covers more rows.
    Prepare(20);
    ASSERT_EQ(FxScriptLoad("key PgDn\nkey PgDn\nkey End\nkey Enter\n"), 0);
    CDbListCtrl list(0);
    CDbLookDlg dialog(&lookup_, LK_DIALOG_ID, &list);
    EXPECT_EQ(dialog.Process(), 1);
    EXPECT_EQ(Picked(), "K099999");
    // End after two PgDns must land on the last code in under 400 reads, so it cannot walk the
    // file from the top.
    EXPECT_LT(dialog.ReadCount(), 400);

    uint32_t half = 5000;
    // The value goes in the work area at offset 4. 5000 lands on K050000, record 50000 of 100000,
    // so the value counts parts of 10000.
    std::memcpy(work_ + 4, &half, 4);
    ASSERT_EQ(DuVaVeduUpSeekPercRelative(reinterpret_cast<long>(&lookup_)), 0);
    EXPECT_EQ(Picked(), "K050000");
    // Reading the share back gives the same 5000, and the record count is the full 100000.
    EXPECT_EQ(DuVaVeduUpGetPercRelative(reinterpret_cast<long>(&lookup_)), 5000);
    EXPECT_EQ(DuVaVeduUpGetDbRecords(reinterpret_cast<long>(&lookup_)), 100000);
}

}  // namespace
