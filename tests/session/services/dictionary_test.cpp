// The data dictionary: table names by application, column definitions and
// supplemental indexes built from columns.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "bwps/dictionary.h"
#include "bwps/records/check_register.h"
#include "bwps/records/customer_history.h"
#include "bwps/records/open_invoices.h"
#include "bwps/records/products.h"
#include "bwps/records/sales.h"
#include "fx.h"
#include "recman.h"
#include "tests/session/services/fixture.h"

namespace svctest {
namespace {

#pragma pack(push, 1)
// A packed 97-byte tender record of file 33. Its seven fields put kind at offset 43 (11 + 31 + 1)
// and match the seven columns counted for file 33.
struct Tender {
    char code[11];
    char description[31];
    char process;
    uint8_t kind;
    char account[11];
    char remark[41];
    char type;
};
#pragma pack(pop)
static_assert(sizeof(Tender) == 97);

// Code and description are left-justified and space-padded to 10 and 30 characters; process is
// always 'N'.
Tender MakeTender(const char* code, const char* description, char type)
{
    Tender t{};
    std::snprintf(t.code, sizeof t.code, "%-10s", code);
    std::snprintf(t.description, sizeof t.description, "%-30s", description);
    t.process = 'N';
    t.type = type;
    return t;
}

class DictionaryTest : public ServicesTest {
protected:
    // Inserts four tenders into file 33 with types C, O, O and K.
    void SeedTenders()
    {
        for (const Tender& t :
             {MakeTender("CASH", "Cash", 'C'), MakeTender("VISA", "Visa", 'O'),
              MakeTender("AMEX", "American Express", 'O'), MakeTender("CHECK", "Check", 'K')})
            Put(33, &t, sizeof t, 11);
    }
};

// DictTableToFileName rewrites the name in place as a 15-character, space-padded file name chosen
// by the product number. Products 4, 3 and 9 turn CUST into BWACUST.DB, product 1 adds a WBWA
// prefix to VARS and COLS, and product 2 keeps mixed case.
TEST(DictionaryNames, TableAndFileNamesByApplication)
{
    struct Case {
        int product;
        const char* table;
        const char* file;
    };
    const Case toFile[] = {
        {4, "CUST", "BWACUST.DB"},    {4, "TEMPWORK", "TEMPWORK.DB"}, {1, "VARS", "WBWAVARS.DB"},
        {1, "COLS", "WBWACOLS.DB"},   {1, "CUST", "BWACUST.DB"},      {2, "Code", "BWPBpcd.DB"},
        {2, "BwaAcct", "BwaAcct.DB"}, {2, "JOBS", "BWPJOBS.DB"},      {3, "CUST", "BWACUST.DB"},
        {9, "CUST", "BWACUST.DB"},
    };
    for (const Case& c : toFile) {
        FxSetProductNumber(c.product);
        char name[16] = {};
        std::snprintf(name, sizeof name, "%s", c.table);
        DictTableToFileName(name);
        // The expected name is padded with spaces to 15 characters, since the result is compared
        // whole.
        EXPECT_EQ(std::string(name), (std::string(c.file) + "               ").substr(0, 15))
            << c.product << " " << c.table;
    }
    // FileToDictTableName goes the other way into 12 space-padded characters and drops any
    // directory. With product 5, BWJCJOBS.DB gives an all-blank table name.
    const Case toTable[] = {
        {4, "BPOSCUST.DB", "CUST"},     {4, "/data/BWACUST.DB", "CUST"},
        {4, "TEMPWORK.DB", "TEMPWORK"}, {1, "WBWACOLS.DB", "COLS"},
        {1, "BWACUST.DB", "CUST"},      {3, "BWOEORDR.DB", "ORDR"},
        {2, "BwaAcctX.DB", "AcctX"},    {2, "BWPBpcdX.DB", "Code"},
        {5, "BWJCJOBS.DB", ""},
    };
    for (const Case& c : toTable) {
        FxSetProductNumber(c.product);
        char table[13];
        FileToDictTableName(c.table, table);
        EXPECT_EQ(std::string(table), (std::string(c.file) + "            ").substr(0, 12))
            << c.product << " " << c.table;
    }
    // Product 4 reports product code POS13. Dictionary types 18 and 10 map to field types 11 and
    // 13, and unknown type 99 maps to 2.
    FxSetProductNumber(4);
    char code[8];
    EXPECT_STREQ(GetAppProductCode(code), "POS13");
    EXPECT_EQ(DictTypeToFieldType(18), 11);
    EXPECT_EQ(DictTypeToFieldType(10), 13);
    EXPECT_EQ(DictTypeToFieldType(99), 2);
}

TEST_F(DictionaryTest, CitedColumnsLieAtTheirOffsets)
{
    FxSetProductNumber(4);
    uint16_t handle = 0;
    ASSERT_EQ(OpenColumnDictionary(&handle), 0);
    struct Case {
        const char* table;
        int number;
        int offset;
        int kind;
    };
    // CUHI column 15 lies twelve doubles past offset 15: 15 + 12 * 8 = 111.
    const Case cases[] = {
        {"INHD", 52, 574, COLUMN_INT32},
        {"INHD", 53, 578, COLUMN_INT32},
        {"INHD", 54, 582, COLUMN_INT32},
        {"CID", 1, 0, COLUMN_CHAR},
        {"CID", 4, 164, COLUMN_DATE},
        {"TEND", 4, 43, COLUMN_BYTE},
        {"CUHI", 15, 15 + 12 * 8, COLUMN_DOUBLE},
        {"GEN3", 202, 229, COLUMN_CHAR},
    };
    for (const Case& c : cases) {
        TagColumnInfo column;
        ASSERT_EQ(GetColumnDefinition(handle, c.number, c.table, &column), 0)
            << c.table << c.number;
        EXPECT_EQ(+column.Offset, +c.offset) << c.table << c.number;
        EXPECT_EQ(+column.Kind, +c.kind) << c.table << c.number;
    }
    TagColumnInfo missing;
    // An unknown column number gives B_KEY_NOT_FOUND.
    EXPECT_EQ(GetColumnDefinition(handle, 99, "TEND", &missing), B_KEY_NOT_FOUND);
    TagColumnInfo byName;
    // The opened dictionary handle is lent so the column can be looked up by table and column name
    // instead of by number.
    bwps::Table dictionary = bwps::Table::Lent(bwps::FileNo::DictionaryColumns, handle);
    ASSERT_EQ(bwps::ReadByDictionaryKey(dictionary, "TEND", "DESCRIPTION", &byName), 0);
    EXPECT_EQ(+byName.Number, 2);
    EXPECT_STREQ(byName.Caption, "Description");
    BtrCloseFile(handle);

    // File 33 counts seven columns, one per Tender field, and file 14 counts none. The name of
    // file 50 comes back padded to 12 characters.
    EXPECT_EQ(CountFileColumns(33), 7);
    EXPECT_EQ(CountFileColumns(14), 0);
    char table[13];
    EXPECT_STREQ(DataFileTableName(50, table), "INHD        ");
}

// The columns of the register, history, activity and open-invoice files
// lie where the records keep their fields, numbered in layout order.
TEST_F(DictionaryTest, RegisterHistoryAndOpenInvoiceColumnsMatchTheirRecords)
{
    FxSetProductNumber(4);
    uint16_t handle = 0;
    ASSERT_EQ(OpenColumnDictionary(&handle), 0);
    struct Case {
        const char* table;
        int number;
        std::size_t offset;
        int kind;
    };
    // Expected offsets come from the record structures through offsetof, so a record layout change
    // that the dictionary does not follow fails here.
    const Case cases[] = {
        {"CHCK", 1, offsetof(TagCheckRegister, Account), COLUMN_TEXT},
        {"CHCK", 11, offsetof(TagCheckRegister, Date), COLUMN_DATE},
        {"CHCK", 12, offsetof(TagCheckRegister, Amount), COLUMN_DOUBLE},
        {"CHCK", 15, offsetof(TagCheckRegister, Posted), COLUMN_CHAR},
        {"PRHI", 2, offsetof(TagProductHistory, Year), COLUMN_INT32},
        {"PRHI", 15, offsetof(TagProductHistory, First) + 12 * 8, COLUMN_DOUBLE},
        {"PRHI", 28, offsetof(TagProductHistory, Second) + 12 * 8, COLUMN_DOUBLE},
        {"SERH", 15, offsetof(TagServiceHistory, Amounts) + 12 * 8, COLUMN_DOUBLE},
        {"CUHD", 3, offsetof(TagOpenInvoice, Text22), COLUMN_TEXT},
        {"CUHD", 15, offsetof(TagOpenInvoice, Amount), COLUMN_DOUBLE},
        {"CUHD", 22, offsetof(TagOpenInvoice, Precedence), COLUMN_CHAR},
        {"CUHD", 23, offsetof(CustHistDetail, Source), COLUMN_TEXT},
        {"CUHD", 25, offsetof(CustHistDetail, TaxAmount), COLUMN_DOUBLE},
        {"AROP", 5, offsetof(TagOpenInvoice, Type), COLUMN_CHAR},
        {"APOP", 17, offsetof(TagOpenInvoice, Discount), COLUMN_DOUBLE},
        {"INHD", 2, offsetof(TagSalesHdr, Type), COLUMN_BYTE},  // a number: 1, 3, 5, 6
        {"INHD", 7, offsetof(TagSalesHdr, CustomerName), COLUMN_TEXT},
        {"INHD", 14, offsetof(TagSalesHdr, TranDate), COLUMN_DATE},
        {"INHD", 28, offsetof(TagSalesHdr, InvoiceTotal), COLUMN_DOUBLE},
        {"INHD", 34, offsetof(TagSalesHdr, Flags), COLUMN_UINT16},
        {"INHD", 46, offsetof(TagSalesHdr, TotalCost), COLUMN_DOUBLE},
        {"INHD", 52, offsetof(TagSalesHdr, LedgerKey), COLUMN_INT32},
        {"CUHS", 1, offsetof(CustHistSummary, Customer), COLUMN_TEXT},
        {"CUHS", 11, offsetof(CustHistSummary, Total), COLUMN_DOUBLE},
        {"CUHS", 19, offsetof(CustHistSummary, DiscountsAvailable), COLUMN_DOUBLE},
        {"ITMD", 4, offsetof(TagItemDetail, Text), COLUMN_TEXT},
        {"PRTD", 5, offsetof(TagProductActivity, Date), COLUMN_DATE},
        {"PRTD", 15, offsetof(TagProductActivity, UnitFactor), COLUMN_INT16},
        {"PRTD", 17, offsetof(TagProductActivity, Warehouse), COLUMN_TEXT},
        {"AROH", 8, offsetof(TagOpenInvoiceHdr, MainId), COLUMN_INT32},
        {"AROH", 14, offsetof(TagOpenInvoiceHdr, Balance), COLUMN_DOUBLE},
        {"APOH", 20, offsetof(TagOpenInvoiceHdr, MemoTotal), COLUMN_DOUBLE},
    };
    for (const Case& c : cases) {
        TagColumnInfo column;
        ASSERT_EQ(GetColumnDefinition(handle, c.number, c.table, &column), 0)
            << c.table << c.number;
        EXPECT_EQ(+column.Offset, static_cast<int>(c.offset)) << c.table << c.number;
        EXPECT_EQ(+column.Kind, +c.kind) << c.table << c.number;
    }
    BtrCloseFile(handle);
    // Column counts by file number, checked after the dictionary handle is closed.
    struct Count {
        int file;
        int columns;
    } counts[] = {{36, 54}, {38, 28}, {40, 26}, {41, 19}, {44, 15}, {62, 4}, {63, 17}, {70, 20}};
    for (const Count& c : counts)
        EXPECT_EQ(CountFileColumns(c.file), c.columns) << "file " << c.file;
}

TEST_F(DictionaryTest, ColumnDefinitionsOfAFile)
{
    TagColumnDefinition defs[4];
    // The wanted column numbers follow the buffer as a list closed by 0, and the definitions come
    // back in request order. Columns 1, 4 and 7 are code, kind and type.
    ASSERT_EQ(GetColumnDefinitions("BPOSTEND.DB", sizeof defs, defs, 1, 4, 7, 0), 0);
    EXPECT_STREQ(defs[0].Caption, "Tender Code");
    EXPECT_STREQ(defs[0].Picture, "%-10s");
    EXPECT_EQ(+defs[0].Kind, COLUMN_TEXT);
    EXPECT_EQ(+defs[1].Offset, 43);
    EXPECT_EQ(+defs[2].Kind, COLUMN_CHAR);
    // The character column TYPE reports Decimals as 0xFFFF.
    EXPECT_EQ(+defs[2].Decimals, 0xFFFF);
    EXPECT_STREQ(defs[2].ColumnName, "TYPE");
    // Room for size / 103 - 1 entries: three columns do not fit in three.
    TagColumnDefinition small[3];
    EXPECT_EQ(GetColumnDefinitions("BPOSTEND.DB", sizeof small, small, 1, 2, 3, -1), -1);
    // An unknown column 42 in the list fails the call with B_KEY_NOT_FOUND.
    EXPECT_EQ(GetColumnDefinitions("BPOSTEND.DB", sizeof defs, defs, 1, 42, 0), B_KEY_NOT_FOUND);
}

TEST(DictionarySegments, SegmentOfEachColumnKind)
{
    struct Case {
        int kind;
        const char* picture;
        int flags;
        int length;
        int extended;
        int alternate;
        int columnFlags;
    };
    // Position is offset plus one (20 gives 21). Text length is the picture width plus one (%-10s
    // gives 11, %-3s gives 4). Char and byte take 1, int16 takes 2, int32, date and float take 4,
    // amount takes 8, and other takes 0. 0x100 is set exactly when an extended type is given, and
    // column flag 2 adds 0x40. Only text columns set 0x20 and the alternate flag.
    const Case cases[] = {
        {COLUMN_TEXT, "%-10s", 0x23, 11, 0, 1, 0},
        {COLUMN_TEXT, "%-3s  ", 0x23, 4, 0, 1, 2},  // descending applies to numbers only
        {COLUMN_CHAR, "%c", 0x03, 1, 0, 0, 0},
        {COLUMN_BYTE, "%1d", 0x03, 1, 0, 0, 0},
        {COLUMN_INT16, "%4d", 0x103, 2, KT_INTEGER, 0, 0},
        {COLUMN_INT32, "%6ld", 0x143, 4, KT_INTEGER, 0, 2},
        {COLUMN_DATE, "", 0x103, 4, KT_INTEGER, 0, 0},
        {COLUMN_FLOAT, "%6.2f", 0x103, 4, KT_FLOAT, 0, 0},
        {COLUMN_AMOUNT, "%12.2f", 0x143, 8, KT_FLOAT, 0, 2},
        {COLUMN_OTHER, "", 0x03, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TagColumnInfo column{};
        column.Kind = static_cast<int16_t>(c.kind);
        column.Offset = 20;
        column.Flags = static_cast<int16_t>(c.columnFlags);
        std::snprintf(column.Picture, sizeof column.Picture, "%s", c.picture);
        TagKeySegment segment;
        int alternate = 0;
        EXPECT_EQ(ColumnToKeySegment(&segment, &column, &alternate), 0);
        EXPECT_EQ(+segment.Position, 21) << c.kind;
        EXPECT_EQ(+segment.Flags, +c.flags) << c.kind;
        EXPECT_EQ(+segment.Length, +c.length) << c.kind;
        EXPECT_EQ(+segment.Type, +c.extended) << c.kind;
        EXPECT_EQ(alternate, c.alternate) << c.kind;
    }
    TagDictionaryRecord record{};
    char mask[20];
    for (auto [type, expected] :
         {std::pair{1, "C"}, std::pair{7, "(nnn) nnn-nnnn"}, std::pair{9, "ccccc-cccc"},
          std::pair{15, "nn/nn/nn"}, std::pair{6, "%-10s"}}) {
        // Types 1, 7, 9 and 15 give fixed masks. Type 6 takes the record's picture with its
        // surrounding spaces trimmed.
        record.Type = static_cast<int16_t>(type);
        std::memcpy(record.Picture, "  %-10s        ", 16);
        GetColumnPictureMask(mask, &record);
        EXPECT_STREQ(mask, expected) << type;
    }
    // With 0 as the first argument, 5 tests true and 4 tests false.
    EXPECT_EQ(TestLowBit(0, 5), 1);
    EXPECT_EQ(TestLowBit(0, 4), 0);
}

TEST_F(DictionaryTest, IndexesOverOneAndThreeColumnsFindTheirRecords)
{
    SeedTenders();
    uint16_t handle = 0;
    ASSERT_EQ(BtrOpenFile(&handle, PathOf(33).c_str(), 0, 0), 0);
    // One text column: its segment carries the collating sequence, so the
    // description is found whatever its case.
    ASSERT_EQ(CreateSupplementalIndex(33, handle, 2, -1, -1), 0);
    uint8_t stat[RECMAN_STAT_BUFFER] = {};
    ASSERT_EQ(BtrStat(handle, stat), 0);
    uint16_t statLength = 0;
    std::memcpy(&statLength, stat + 1817, 2);
    EXPECT_EQ(statLength % 2, 1) << "the collating sequence is kept with the keys";
    char key[256] = {};
    // The uppercase key finds the tender stored as "American Express", so the match ignores case.
    std::snprintf(key, 31, "%-30s", "AMERICAN EXPRESS");
    Tender found{};
    ASSERT_EQ(BtrGet(B_GET_EQUAL, handle, key, &found, sizeof found), 0);
    EXPECT_EQ(std::string(found.code, 4), "AMEX");

    // Three columns: type, processing flag, code.
    ASSERT_EQ(CreateSupplementalIndex(33, handle, 7, 3, 1), 0);
    int keyNumber = 0, second = 0;
    BtrGetDefaults(handle, &keyNumber, &second);
    uint8_t info[RECMAN_STAT_BUFFER];
    auto* segments = static_cast<TagKeySegment*>(BtrGetKeyInfo(handle, info, keyNumber));
    ASSERT_NE(segments, nullptr);
    // The first two segments carry KF_SEGMENTED and the last does not, which ends the key.
    EXPECT_TRUE(segments[0].Flags & KF_SEGMENTED);
    EXPECT_TRUE(segments[1].Flags & KF_SEGMENTED);
    EXPECT_FALSE(segments[2].Flags & KF_SEGMENTED);
    std::memset(key, 0, sizeof key);
    // The key is built in segment order: type 'O', process 'N', then the code padded to ten
    // characters.
    key[0] = 'O';
    key[1] = 'N';
    std::snprintf(key + 2, 11, "%-10s", "VISA");
    ASSERT_EQ(BtrGet(B_GET_EQUAL, handle, key, &found, sizeof found), 0);
    EXPECT_EQ(std::string(found.code, 4), "VISA");
    // An unknown column fails the index and is reported.
    FxTranscriptClear();
    // The failure message names the column dictionary file WBWPOCOL.DB.
    EXPECT_EQ(CreateSupplementalIndex(33, handle, 42, -1, -1), B_KEY_NOT_FOUND);
    EXPECT_NE(Transcript().find("WBWPOCOL.DB"), std::string::npos);
    BtrCloseFile(handle);
}

// An index over a file of 10,000 records or more counts the records keyed
// in a progress window; a smaller file's is made without one.
TEST_F(DictionaryTest, AnIndexOverALargeFileShowsItsCounts)
{
    uint16_t handle = 0;
    ASSERT_EQ(BtrOpenFile(&handle, PathOf(33).c_str(), 0, 0), 0);
    int stored = 0;
    // Records accumulate across calls through stored, inside one transaction. After each build the
    // supplemental index is dropped, so the next call can create it again on column 7.
    const auto indexedAt = [&](int records) {
        EXPECT_EQ(BtrTransaction(B_BEGIN_TRAN), 0);
        for (; stored < records; ++stored) {
            char code[11] = {};
            std::snprintf(code, sizeof code, "T%05d", stored);
            Tender t = MakeTender(code, "Card", stored % 2 ? 'O' : 'C');
            char key[256] = {};
            EXPECT_EQ(BtrWrite(B_INSERT, handle, key, &t, sizeof t), 0);
        }
        EXPECT_EQ(BtrTransaction(B_END_TRAN), 0);
        FxTranscriptClear();
        EXPECT_EQ(CreateSupplementalIndex(33, handle, 7, -1, -1), 0);
        const std::string shown = Transcript();
        EXPECT_EQ(BtrDropSupIndex(handle, -1), 0);
        return shown;
    };
    // 9,999 records build without a progress window. At 10,000 the window opens with the total and
    // ends at "10000 of 10000".
    const std::string small = indexedAt(9999);
    EXPECT_EQ(small.find("RSBuildingIndex"), std::string::npos) << small;
    const std::string large = indexedAt(10000);
    EXPECT_NE(large.find("progress open RSBuildingIndex 10000"), std::string::npos) << large;
    EXPECT_NE(large.find("10000 of 10000"), std::string::npos) << large;
    BtrCloseFile(handle);
}

TEST_F(DictionaryTest, TextColumnsArePaddedToTheirWidth)
{
    Tender t{};
    std::strcpy(t.code, "CASH");
    std::strcpy(t.description, "Cash");
    std::strcpy(t.remark, "");
    // "CASH" becomes CASH plus six spaces with the terminator kept in the eleventh byte, and the
    // empty remark becomes 40 spaces. The character column process stays 0.
    ASSERT_TRUE(PadTextColumns(33, &t, sizeof t));
    EXPECT_EQ(std::string(t.code, 11), std::string("CASH      ") + '\0');
    EXPECT_EQ(std::string(t.remark), std::string(40, ' '));
    EXPECT_EQ(+t.process, 0) << "a character column is left alone";
}

}  // namespace
}  // namespace svctest
