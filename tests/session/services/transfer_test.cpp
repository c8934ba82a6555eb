// Comma-separated export and import: a round trip over every column kind,
// the text a strict reader takes, and bad input refused before any write.
#include <gtest/gtest.h>

#include "bwps/stored_text.h"

#include <iconv.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/dictionary.h"
#include "bwps/transfer.h"
#include "fx.h"
#include "host/sample_store.h"
#include "recman.h"
#include "tests/session/services/fixture.h"
#include "tests/support/transfer.h"

namespace svctest {
namespace {

// Item-detail records (file 62, 64 bytes) described here with a column of
// every kind the transfer writes.
#pragma pack(push, 1)
struct Row {
    char code[15];     // 1 text "%-14s"   (key 0 with line)
    uint8_t line;      // 2 byte
    char flag;         // 3 char
    int16_t i16;       // 4
    uint16_t u16;      // 5
    int32_t i32;       // 6
    uint32_t u32;      // 7
    int32_t date;      // 8
    float f;           // 9 "%8.2f"
    double d;          // 10 "%12.2f"
    double amount;     // 11 amount, decimals in 12
    int16_t decimals;  // 12
    char note[9];      // 13 text "%-8s"
};
#pragma pack(pop)
static_assert(sizeof(Row) == 64);

Row MakeRow(const char* code, int line, const char* note)
{
    Row r{};
    // the texts as the file keeps them
    bwps::text::PutStored(bwps::FileNo::ItemDetails, r.code, code);
    r.line = static_cast<uint8_t>(line);
    bwps::text::PutStored(bwps::FileNo::ItemDetails, r.note, note);
    return r;
}

struct Described {
    int number;
    const char* name;
    int offset, length, type;
    const char* picture;
    int decimals;
};
const Described kColumns[] = {
    {1, "CODE", 0, 15, 6, "%-14s", -1},      {2, "LINE", 15, 1, 2, "%3d", -1},
    {3, "FLAG", 16, 1, 1, "%c", -1},         {4, "I16", 17, 2, 11, "%6d", -1},
    {5, "U16", 19, 2, 12, "%6u", -1},        {6, "I32", 21, 4, 13, "%11ld", -1},
    {7, "U32", 25, 4, 14, "%10lu", -1},      {8, "DATE", 29, 4, 15, "nn/nn/nnnn", -1},
    {9, "F", 33, 4, 16, "%8.2f", -1},        {10, "D", 37, 8, 17, "%12.2f", -1},
    {11, "AMOUNT", 45, 8, 18, "%12.4f", 12}, {12, "DECIMALS", 53, 2, 11, "%2d", -1},
    {13, "NOTE", 55, 9, 6, "%-8s", -1},
};

class TransferTest : public ServicesTest {
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (IsSkipped())
            return;
        const std::string dictionary = program() + "/ROVAZERI/WBWPOCOL.DB";
        for (const Described& c : kColumns) {
            TagDictionaryRecord r{};
            std::memset(r.TableName, ' ', 12);
            std::memcpy(r.TableName, "ITMD", 4);
            std::memset(r.ColumnName, ' ', 16);
            std::memcpy(r.ColumnName, c.name, std::strlen(c.name));
            r.Number = static_cast<int16_t>(c.number);
            r.Type = static_cast<int16_t>(c.type);
            r.Length = static_cast<int16_t>(c.length);
            r.Offset = static_cast<int16_t>(c.offset);
            std::memcpy(r.Picture, c.picture, std::strlen(c.picture));
            r.Decimals = c.decimals < 0 ? 0xFFFF : static_cast<uint16_t>(c.decimals);
            uint8_t key[14];
            std::memcpy(key, r.TableName, 12);
            std::memcpy(key + 12, &r.Number, 2);
            ASSERT_EQ(bwpstest::PutRecord(dictionary, key, sizeof key, &r, sizeof r), 0);
        }
        text_ = scratch() + "/items.csv";
    }

    void PutRows(const std::vector<Row>& rows)
    {
        for (const Row& r : rows)
            Put(62, &r, sizeof r, 16);
    }

    std::vector<std::vector<uint8_t>> Stored() { return All(62, 64); }

    void Clear(int fileNumber = 62, int length = 64)
    {
        uint16_t h = 0;
        ASSERT_EQ(BtrOpenFile(&h, PathOf(fileNumber).c_str(), 0, 0), 0);
        char key[256] = {};
        std::vector<uint8_t> r(static_cast<std::size_t>(length));
        while (BtrGet(B_GET_FIRST, h, key, r.data(), length) == 0)
            ASSERT_EQ(BtrWrite(B_DELETE, h, key, r.data(), length), 0);
        BtrCloseFile(h);
    }

    TransferContext Context(const char* columns = "ITEMS;1,2,3,4,5,6,7;8,9,10,11,12,13")
    {
        TransferContext c;
        std::memset(&c, 0, sizeof c);
        c.FileNumber = 62;
        c.LineLength = 1024;
        std::snprintf(c.ColumnList, sizeof c.ColumnList, "%s", columns);
        std::snprintf(c.Path, sizeof c.Path, "%s", text_.c_str());
        c.Separator = ',';
        c.Quote = '"';
        c.Record = &record_;
        c.RecordLength = sizeof record_;
        return c;
    }

    std::string TextFile()
    {
        std::ifstream in(text_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void WriteText(const std::string& text) { std::ofstream(text_, std::ios::binary) << text; }

    std::vector<Row> Sample()
    {
        Row a = MakeRow("PLAIN", 1, "note");
        a.flag = 'D';  // the file keeps D, H or P there
        a.i16 = INT16_MIN;
        a.u16 = UINT16_MAX;
        a.i32 = INT32_MIN;
        a.u32 = UINT32_MAX;
        a.date = 19491231;
        a.f = 2.5f;
        a.d = -1234.5;
        a.amount = -1.125;
        a.decimals = 3;
        Row b = MakeRow("A,B \"Q\"", 2, "");
        b.i16 = INT16_MAX;
        b.i32 = INT32_MAX;
        b.date = 20500101;
        b.d = 1.0 / 3;  // more places than its column's two
        b.amount = 99.99;
        b.decimals = 2;
        Row c = MakeRow("", 0, "\"\"");
        c.date = 0;
        c.amount = 0;
        return {a, b, c};
    }

    std::string text_;
    Row record_{};
};

// A strict reader: CR LF line ends, quoted fields with doubled quotes,
// nothing after a closing quote but a comma; the fields of every line.
bool StrictRead(const std::string& text, std::vector<std::vector<std::string>>& rows)
{
    size_t i = 0;
    while (i < text.size()) {
        std::vector<std::string> fields;
        for (;;) {
            std::string f;
            if (text[i] == '"') {
                ++i;
                for (;;) {
                    if (i >= text.size())
                        return false;
                    if (text[i] == '"') {
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            f += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    f += text[i++];
                }
            } else {
                while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '"' &&
                       text[i] != '\n')
                    f += text[i++];
                if (i < text.size() && (text[i] == '"' || text[i] == '\n'))
                    return false;
            }
            fields.push_back(f);
            if (i < text.size() && text[i] == ',') {
                ++i;
                continue;
            }
            if (i + 1 < text.size() + 1 && text.compare(i, 2, "\r\n") == 0) {
                i += 2;
                break;
            }
            return false;
        }
        rows.push_back(fields);
    }
    return true;
}

TEST_F(TransferTest, RoundTripOfEveryColumnKindReadsBackEqual)
{
    PutRows(Sample());
    const auto before = Stored();
    TransferContext c = Context();
    ASSERT_EQ(ExportDataFileToText(&c), 1) << c.Error;
    EXPECT_EQ(+c.RecordCount, 3);

    std::vector<std::vector<std::string>> rows;
    ASSERT_TRUE(StrictRead(TextFile(), rows)) << TextFile();
    ASSERT_EQ(rows.size(), 3u);
    // Key order: "", "A,B "Q"", "PLAIN".
    EXPECT_EQ(rows[1][0], "A,B \"Q\"");
    EXPECT_EQ(rows[2][7], "12/31/1949");
    EXPECT_EQ(rows[1][7], "01/01/2050");
    EXPECT_EQ(rows[0][7], "") << "no date";
    EXPECT_EQ(rows[2][3], "-32768");
    EXPECT_EQ(rows[2][6], "4294967295");
    // at the picture's four decimals: the column the amount names (12, which
    // holds 3) is a pack size, not a count of decimals
    EXPECT_EQ(rows[2][10], "-1.1250");
    // a number that holds more places than its picture is written with the
    // 17 significant digits of a stored value, and read back to the very number
    EXPECT_EQ(rows[1][9], "0.33333333333333331");
    EXPECT_EQ(rows[2][8], "2.50");
    EXPECT_EQ(rows[0][12], "\"\"");
    for (const auto& row : rows)
        EXPECT_EQ(row.size(), 13u);

    Clear();
    TransferContext in = Context();
    ASSERT_EQ(ImportDataFileFromText(&in), 1) << in.Error;
    EXPECT_EQ(+in.RecordCount, 3);
    auto sorted = [](std::vector<std::vector<uint8_t>> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(Stored()), sorted(before));
}

// Texts are written as UTF-8 and read back as the stored bytes they came
// from, every byte of the stored set among them; a text's width counts
// characters, and a character the stored set lacks is refused by name.
TEST_F(TransferTest, AccentedTextsAreUtf8InTheFileAndStoredTextInTheRecord)
{
    std::vector<Row> rows = {MakeRow("CAF\xC9 M\xDCLLER", 1, "\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9"),
                             MakeRow("ZO\xCB, \"THE\" \x8C", 2, "uvre \x80\x81\xFB")};
    rows[0].flag = 'H';
    rows[1].flag = 'P';
    PutRows(rows);  // the code as the file keeps it: upper-cased
    const auto before = Stored();
    TransferContext c = Context();
    ASSERT_EQ(ExportDataFileToText(&c), 1) << c.Error;
    std::vector<std::vector<std::string>> read;
    ASSERT_TRUE(StrictRead(TextFile(), read)) << TextFile();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0][0], "CAF\xC3\x89 M\xC3\x9CLLER");
    EXPECT_EQ(read[0][2], "H");
    EXPECT_EQ(read[0][12], "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    EXPECT_EQ(read[1][0], "ZO\xC3\x8B, \"THE\" \xC5\x92");
    EXPECT_EQ(read[1][2], "P");
    EXPECT_EQ(read[1][12], "uvre \xE2\x82\xAC\xC2\x81\xC3\xBB");
    Clear();
    TransferContext in = Context();
    ASSERT_EQ(ImportDataFileFromText(&in), 1) << in.Error;
    auto sorted = [](std::vector<std::vector<uint8_t>> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(Stored()), sorted(before));

    struct Case {
        std::string line, error;
    };
    const Case cases[] = {
        {"\"Gy\xC5\x91r\",1,P,0,0,0,0,,0,0,0,0,\"x\"",
         "line 1, column 1: \"\xC5\x91\" (U+0151) is not a character"},
        {"\"NINE\",1,P,0,0,0,0,,0,0,0,0,\"" + std::string(9 * 2, ' ') + "\"",
         "column 13: the text is longer than 8 characters"},
        {"\"CHAR\",1,\xE2\x82\xAC\xE2\x82\xAC,0,0,0,0,,0,0,0,0,\"x\"",
         // a flag column names the values it keeps, whatever the length
         "column 3: \"\xE2\x82\xAC\xE2\x82\xAC\": the column keeps D, H or P"},
    };
    for (const Case& k : cases) {
        std::string line = k.line;
        for (size_t at = line.find("  "); at != std::string::npos; at = line.find("  "))
            line.replace(at, 2, "\xC3\xA9");
        WriteText(line + "\r\n");
        TransferContext t = Context();
        EXPECT_EQ(ImportDataFileFromText(&t), 0);
        EXPECT_NE(std::string(t.Error).find(k.error), std::string::npos) << t.Error;
    }
    EXPECT_EQ(sorted(Stored()), sorted(before));
}

// The exported text as a spreadsheet saves it again: "CSV UTF-8" puts a
// byte-order mark first, which import passes over whether the first value
// is quoted or bare; text saved as UTF-16 (with or without its mark, in
// either byte order) is refused by that name before anything is written.
TEST_F(TransferTest, AByteOrderMarkIsPassedOverAndUtf16IsNamed)
{
    std::vector<Row> rows = Sample();
    rows[0].note[0] = '\xE9';
    PutRows(rows);
    const auto before = Stored();
    const struct {
        const char* columns;
        const char* first;  // what the text starts with after the mark
    } orders[] = {{"X;1,2,3,4,5,6,7,8,9,10,11,12,13", "\""},
                  {"X;2,1,3,4,5,6,7,8,9,10,11,12,13", "0"}};
    auto toUtf16 = [](const std::string& utf8, const char* code) {
        std::string out(utf8.size() * 4 + 4, '\0');
        iconv_t cd = iconv_open(code, "UTF-8");
        char* in = const_cast<char*>(utf8.data());
        char* at = out.data();
        size_t left = utf8.size(), room = out.size();
        iconv(cd, &in, &left, &at, &room);
        iconv_close(cd);
        out.resize(out.size() - room);
        return out;
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(order.columns);
        Clear();
        PutRows(rows);
        TransferContext out = Context(order.columns);
        ASSERT_EQ(ExportDataFileToText(&out), 1) << out.Error;
        const std::string exported = TextFile();
        ASSERT_EQ(exported.rfind(order.first, 0), 0u) << exported;
        const struct {
            const char* name;
            std::string text;
            bool taken;
        } cases[] = {
            {"UTF-8 with its mark", "\xEF\xBB\xBF" + exported, true},
            {"UTF-16 little-endian with its mark", toUtf16(exported, "UTF-16"), false},
            {"UTF-16 little-endian", toUtf16(exported, "UTF-16LE"), false},
            {"UTF-16 big-endian", toUtf16(exported, "UTF-16BE"), false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            Clear();
            WriteText(c.text);
            TransferContext in = Context(order.columns);
            EXPECT_EQ(ImportDataFileFromText(&in), c.taken ? 1 : 0) << in.Error;
            if (c.taken) {
                EXPECT_EQ(+in.RecordCount, 3);
                auto sorted = [](std::vector<std::vector<uint8_t>> v) {
                    std::sort(v.begin(), v.end());
                    return v;
                };
                EXPECT_EQ(sorted(Stored()), sorted(before));
            } else {
                EXPECT_NE(std::string(in.Error).find(text_ + ": the text is UTF-16"),
                          std::string::npos)
                    << in.Error;
                EXPECT_TRUE(Stored().empty());
            }
        }
    }
}

TEST_F(TransferTest, BadInputIsRefusedBeforeAnyWrite)
{
    PutRows({MakeRow("KEEP", 1, "kept")});
    const auto before = Stored();
    const std::string good = "\"NEW\",1,P,0,0,0,0,01/02/2030,1.00,2.00,3.00,2,\"x\"\r\n";
    struct Case {
        const char* what;
        std::string line;
        int lineLength;
        const char* error;
    };
    const Case cases[] = {
        {"unterminated quote", "\"BAD,1,P,0,0,0,0,,0,0,0,0,\"x\"", 1024, "column 1"},
        {"stray quote", "B\"AD,1,P,0,0,0,0,,0,0,0,0,\"x\"", 1024, "column 1: a quote"},
        {"text after the closing quote", "\"BAD\"x,1,P,0,0,0,0,,0,0,0,0,\"x\"", 1024, "column 1"},
        {"too few values", "\"BAD\",1,N", 1024, "3 values for 13 columns"},
        {"too many values", "\"BAD\",1,P,0,0,0,0,,0,0,0,0,\"x\",9", 1024, "14 values"},
        {"text too long", "\"BAD\",1,P,0,0,0,0,,0,0,0,0,\"123456789\"", 1024, "column 13"},
        {"byte out of range", "\"BAD\",256,P,0,0,0,0,,0,0,0,0,\"x\"", 1024, "column 2"},
        {"int16 out of range", "\"BAD\",1,P,32768,0,0,0,,0,0,0,0,\"x\"", 1024, "column 4"},
        {"negative unsigned", "\"BAD\",1,P,0,-1,0,0,,0,0,0,0,\"x\"", 1024, "column 5"},
        {"not a number", "\"BAD\",1,P,0,0,12x,0,,0,0,0,0,\"x\"", 1024, "column 6"},
        {"bad date", "\"BAD\",1,P,0,0,0,0,13/45/2030,0,0,0,0,\"x\"", 1024, "column 8"},
        {"two characters", "\"BAD\",1,NO,0,0,0,0,,0,0,0,0,\"x\"", 1024, "column 3"},
        {"line too long", "\"BAD\",1,P,0,0,0," + std::string(40, ' ') + "0,,0,0,0,0,\"x\"", 55,
         "longer than 55"},
        {"key twice in the text", "\"NEW\",1,P,0,0,0,0,,0,0,0,0,\"x\"", 1024, "already exists"},
        {"existing key", "\"KEEP\",1,P,0,0,0,0,,0,0,0,0,\"x\"", 1024, "already exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bad line comes second: the good first line is not written either.
        WriteText(good + c.line + "\r\n");
        TransferContext t = Context();
        t.LineLength = c.lineLength;
        FxTranscriptClear();
        EXPECT_EQ(ImportDataFileFromText(&t), 0);
        EXPECT_NE(std::string(t.Error).find(text_), std::string::npos) << t.Error;
        EXPECT_NE(std::string(t.Error).find("line 2"), std::string::npos) << t.Error;
        EXPECT_NE(std::string(t.Error).find(c.error), std::string::npos) << t.Error;
        EXPECT_EQ(Stored(), before);
    }
}

int UpdateEverything(TransferContext* c)
{
    if (c->Event == TRANSFER_EVENT_WRITE_LINE)
        c->Action = TRANSFER_ACTION_WRITE;
    return 1;
}

int SkipExisting(TransferContext* c)
{
    if (c->Event == TRANSFER_EVENT_WRITE_LINE) {
        c->Action = TRANSFER_ACTION_DECIDE;
        c->Decision = 0;
    }
    return 1;
}

TEST_F(TransferTest, UpdateOverlaysTheListedColumnsOnTheStoredRecord)
{
    Row kept = MakeRow("ITEM", 1, "old note");
    kept.i32 = 77;
    kept.amount = 5.5;
    PutRows({kept});
    // Code, line and note only; LF line ends are taken too.
    WriteText("\"ITEM\",1,\"new\"\n\"ADDED\",2,\"fresh\"\n\n");
    TransferContext t = Context("X;1,2,13");
    t.Callback = UpdateEverything;
    ASSERT_EQ(ImportDataFileFromText(&t), 1) << t.Error;
    auto rows = Stored();
    ASSERT_EQ(rows.size(), 2u);
    Row stored;
    std::memcpy(&stored, rows[0].data(), sizeof stored);
    EXPECT_STREQ(stored.note, "new");
    EXPECT_EQ(+stored.i32, 77) << "a column the file does not list keeps its value";
    EXPECT_EQ(+stored.amount, 5.5);

    WriteText("\"ITEM\",1,\"other\"\r\n");
    TransferContext skip = Context("X;1,2,13");
    skip.Callback = SkipExisting;
    ASSERT_EQ(ImportDataFileFromText(&skip), 1);
    std::memcpy(&stored, Stored()[0].data(), sizeof stored);
    EXPECT_STREQ(stored.note, "new");
}

// Another writer that changes the ITEM record between the import's read
// of it and its write, the first `times` times the import reaches it.
struct Meddler {
    uint16_t handle = 0;
    int times = 0;
    int done = 0;
};
Meddler g_meddler;

int UpdateAfterAnotherChange(TransferContext* c)
{
    if (c->Event == TRANSFER_EVENT_WRITE_LINE) {
        c->Action = TRANSFER_ACTION_WRITE;
        if (c->Exists && g_meddler.done < g_meddler.times) {
            ++g_meddler.done;
            char key[256] = {};
            Row r = MakeRow("ITEM", 1, "");
            std::memcpy(key, &r, 16);
            if (BtrGet(B_GET_EQUAL, g_meddler.handle, key, &r, sizeof r) != 0)
                return 0;
            ++r.i32;
            if (BtrWrite(B_UPDATE, g_meddler.handle, key, &r, sizeof r) != 0)
                return 0;
        }
    }
    return 1;
}

// A record changed by another writer after the import read it is not
// written over from the stale copy, nor does the import fail at once: the
// lines are written again on what is stored then. Only a record that keeps
// changing fails the import, and then nothing of it is written.
TEST_F(TransferTest, ARecordChangedWhileImportingIsWrittenAgainOnItsNewValue)
{
    struct Case {
        int changes;
        int result;
        const char* note;
        const char* error;
    };
    const Case cases[] = {
        {1, 1, "new", ""},
        {2, 1, "new", ""},
        {5, 0, "old", "another station kept changing the record"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.changes);
        Clear();
        Row kept = MakeRow("ITEM", 1, "old");
        kept.i32 = 77;
        PutRows({kept});
        WriteText("\"ADDED\",1,\"added\"\r\n\"ITEM\",1,\"new\"\r\n");
        g_meddler = Meddler{};
        g_meddler.times = k.changes;
        ASSERT_EQ(BtrOpenFile(&g_meddler.handle, PathOf(62).c_str(), 0, 0), 0);
        TransferContext t = Context("X;1,2,13");
        t.Callback = UpdateAfterAnotherChange;
        EXPECT_EQ(ImportDataFileFromText(&t), k.result) << t.Error;
        BtrCloseFile(g_meddler.handle);
        EXPECT_NE(std::string(t.Error).find(k.error), std::string::npos) << t.Error;
        const auto rows = Stored();
        ASSERT_EQ(rows.size(), k.result ? 2u : 1u);
        Row stored;
        for (const auto& row : rows)
            if (std::memcmp(row.data(), "ITEM", 4) == 0)
                std::memcpy(&stored, row.data(), sizeof stored);
        EXPECT_STREQ(stored.note, k.note);
        if (k.result) {
            EXPECT_EQ(t.RecordCount, 2);
        }
    }
}

TEST_F(TransferTest, FailedWriteTakesBackWhatTheImportWrote)
{
    PutRows({MakeRow("FIRST", 1, "one"), MakeRow("LOCKED", 1, "two")});
    const auto before = Stored();
    uint16_t other = 0;
    ASSERT_EQ(BtrOpenFile(&other, PathOf(62).c_str(), 0, 0), 0);
    char key[256] = {};
    Row held = MakeRow("LOCKED", 1, "");
    std::memcpy(key, &held, 16);
    ASSERT_EQ(BtrGet(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, other, key, &held, sizeof held), 0);
    WriteText("\"FIRST\",1,\"changed\"\r\n\"ADDED\",1,\"new\"\r\n\"LOCKED\",1,\"changed\"\r\n");
    TransferContext t = Context("X;1,2,13");
    t.Callback = UpdateEverything;
    FxTranscriptClear();
    EXPECT_EQ(ImportDataFileFromText(&t), 0);
    EXPECT_NE(std::string(t.Error).find("line 3"), std::string::npos) << t.Error;
    EXPECT_NE(Transcript().find("Btrieve Error #  84"), std::string::npos);
    EXPECT_EQ(Stored(), before);
    BtrCloseFile(other);
}

// Lines "C00001",1,"n" .. for a text longer than one write batch.
std::string ManyLines(int count)
{
    std::string text;
    char line[64];
    for (int i = 1; i <= count; ++i) {
        std::snprintf(line, sizeof line, "\"C%05d\",1,\"n\"\r\n", i);
        text += line;
    }
    return text;
}

// Replaces line `number` (from 1) of the text.
std::string WithLine(const std::string& text, int number, const std::string& line)
{
    size_t at = 0;
    for (int i = 1; i < number; ++i)
        at = text.find('\n', at) + 1;
    const size_t end = text.find('\n', at) + 1;
    return text.substr(0, at) + line + "\r\n" + text.substr(end);
}

// A text of several write batches is still checked whole before its first
// batch: a bad line or a key given twice, however far apart, writes nothing.
TEST_F(TransferTest, ALongTextIsCheckedWholeBeforeItsFirstBatch)
{
    PutRows({MakeRow("KEEP", 1, "kept")});
    const auto before = Stored();
    struct Case {
        const char* what;
        int line;
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"a bad value near the end", 2400, "\"C02400\",300,\"n\"", "line 2400, column 2"},
        {"the key of line 3 again", 2300, "\"C00003\",1,\"n\"",
         "line 2300: the key of line 3 comes again"},
        {"a key of the file without an update", 2450, "\"KEEP\",1,\"n\"",
         "line 2450: the record already exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(WithLine(ManyLines(2500), c.line, c.text));
        TransferContext t = Context("X;1,2,13");
        EXPECT_EQ(ImportDataFileFromText(&t), 0);
        EXPECT_NE(std::string(t.Error).find(c.error), std::string::npos) << t.Error;
        EXPECT_EQ(Stored(), before);
    }
}

// The callback stops the import on line 1500, in its second write batch.
int StopOnLine1500(TransferContext* c)
{
    if (c->Event == TRANSFER_EVENT_WRITE_LINE)
        c->Action = c->LineNumber == 1500 ? TRANSFER_ACTION_STOP : TRANSFER_ACTION_WRITE;
    return 1;
}

// A stop while writing keeps the batches before it whole, writes nothing of
// its own batch and says which lines were written; the same text imported
// again with updates then gives what one whole import gives.
TEST_F(TransferTest, AStopWhileWritingKeepsTheBatchesBeforeItAndSaysSo)
{
    const std::string text = ManyLines(2500);
    WriteText(text);
    TransferContext whole = Context("X;1,2,13");
    ASSERT_EQ(ImportDataFileFromText(&whole), 1) << whole.Error;
    const auto uninterrupted = Stored();
    ASSERT_EQ(uninterrupted.size(), 2500u);
    Clear();

    TransferContext stopped = Context("X;1,2,13");
    stopped.Callback = StopOnLine1500;
    EXPECT_EQ(ImportDataFileFromText(&stopped), 0);
    EXPECT_NE(std::string(stopped.Error)
                  .find("line 1500: the import was stopped; lines 1 to 1000 "
                        "were written, the lines after them were not"),
              std::string::npos)
        << stopped.Error;
    const auto kept = Stored();
    ASSERT_EQ(kept.size(), 1000u);
    EXPECT_EQ(std::memcmp(kept.back().data(), "C01000", 6), 0);

    TransferContext again = Context("X;1,2,13");
    again.Callback = UpdateEverything;
    ASSERT_EQ(ImportDataFileFromText(&again), 1) << again.Error;
    EXPECT_EQ(Stored(), uninterrupted);
}

// The callback stops the import on the line `g_stopOn` (every line before
// it is written).
int g_stopOn = 0;
int StopOnTheLineGiven(TransferContext* c)
{
    if (c->Event == TRANSFER_EVENT_WRITE_LINE)
        c->Action = c->LineNumber == g_stopOn ? TRANSFER_ACTION_STOP : TRANSFER_ACTION_WRITE;
    return 1;
}

// A write batch that reaches its size inside a sale's lines ends at the
// sale's end. The sales lines the sale writer stored, exported, are
// imported into an empty file and stopped on each line around the first
// batch's end: every sale keeps all its lines or none, and the text
// imported again with updates gives what one whole import gives.
TEST_F(TransferTest, AStopLeavesEverySaleOfTheBatchesWholeOrAbsent)
{
    const int file = bwps::No(bwps::FileNo::SalesDetail);
    const host::FilePath path = [this](bwps::FileNo f) { return PathOf(bwps::No(f)); };
    std::string error;
    ASSERT_TRUE(host::AddSampleStore(path, data(), 20260301, error)) << error;
    ASSERT_TRUE(host::AddManySales(path, data(), 20260301, 260, error)) << error;
    const int length = GetDataFileRecordLength(file);
    const auto sorted = [&] {
        auto lines = All(file, length);
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    const auto saleOf = [](const std::vector<uint8_t>& line) {
        return std::string(reinterpret_cast<const char*>(line.data()),
                           strnlen(reinterpret_cast<const char*>(line.data()), 11));
    };
    std::map<std::string, std::size_t> linesOf;
    for (const auto& line : All(file, length))
        ++linesOf[saleOf(line)];

    char columns[TRANSFER_COLUMN_TEXT_SIZE] = "LINES;";
    ASSERT_GT(ListFileColumns(file, columns + 6, static_cast<int>(sizeof columns) - 6), 0);
    std::vector<uint8_t> record(static_cast<std::size_t>(length));
    const auto context = [&] {
        return bwpstest::TextTransfer(file, columns, text_, record.data(), length, 4096);
    };
    TransferContext out = context();
    ASSERT_EQ(ExportDataFileToText(&out), 1) << out.Error;
    Clear(file, length);
    TransferContext whole = context();
    ASSERT_EQ(ImportDataFileFromText(&whole), 1) << whole.Error;
    const auto uninterrupted = sorted();
    ASSERT_GT(uninterrupted.size(), 1100u);
    // the sale of each line of the text (its first column): the sale on
    // either side of the first batch's end
    std::vector<std::string> sales;
    {
        std::istringstream text(TextFile());
        for (std::string line; std::getline(text, line);)
            sales.push_back(line.substr(0, line.find(',')));
    }
    ASSERT_EQ(sales[999], sales[1000]) << "no sale straddles the first batch's end";
    int after = 1000;
    while (sales[static_cast<std::size_t>(after)] == sales[999])
        ++after;
    for (g_stopOn = 998; g_stopOn <= after + 2; ++g_stopOn) {
        SCOPED_TRACE(g_stopOn);
        Clear(file, length);
        TransferContext stopped = context();
        stopped.Callback = StopOnTheLineGiven;
        EXPECT_EQ(ImportDataFileFromText(&stopped), 0);
        std::map<std::string, std::size_t> kept;
        for (const auto& line : All(file, length))
            ++kept[saleOf(line)];
        for (const auto& [sale, count] : kept)
            EXPECT_EQ(count, linesOf[sale]) << "sale " << sale << " is kept in part";
        TransferContext again = context();
        again.Callback = UpdateEverything;
        ASSERT_EQ(ImportDataFileFromText(&again), 1) << again.Error;
        EXPECT_EQ(sorted(), uninterrupted);
    }
}

TEST_F(TransferTest, ExportEmptyFileAppendAndFailedTarget)
{
    // A file without records is exported as an empty text: done, not
    // failed, and no refusal is shown.
    TransferContext empty = Context();
    FxTranscriptClear();
    EXPECT_EQ(ExportDataFileToText(&empty), 1) << empty.Error;
    EXPECT_EQ(+empty.RecordCount, 0);
    EXPECT_STREQ(empty.Error, "");
    EXPECT_EQ(Transcript().find("nothing to export"), std::string::npos) << Transcript();
    ASSERT_TRUE(std::ifstream(text_).good()) << "the text file is there";
    EXPECT_EQ(TextFile(), "");

    PutRows({MakeRow("ONE", 1, "x")});
    TransferContext first = Context("X;1");
    ASSERT_EQ(ExportDataFileToText(&first), 1);
    TransferContext again = Context("X;1");
    again.Mode = TRANSFER_APPEND;
    ASSERT_EQ(ExportDataFileToText(&again), 1);
    EXPECT_EQ(TextFile(), "\"ONE\"\r\n\"ONE\"\r\n");

    TransferContext nowhere = Context("X;1");
    std::snprintf(nowhere.Path, sizeof nowhere.Path, "%s/missing/items.csv", scratch().c_str());
    EXPECT_EQ(ExportDataFileToText(&nowhere), 0);

    TransferContext unknown = Context("X;1,99");
    EXPECT_EQ(ExportDataFileToText(&unknown), 0);
    EXPECT_NE(std::string(unknown.Error).find("column 99"), std::string::npos);
    EXPECT_EQ(TextFile(), "\"ONE\"\r\n\"ONE\"\r\n") << "a failed export leaves the target";

    char list[64];
    EXPECT_EQ(ListFileColumns(62, list, sizeof list), 13);
    EXPECT_STREQ(list, "1,2,3,4,5,6,7,8,9,10,11,12,13");
}

}  // namespace
}  // namespace svctest
