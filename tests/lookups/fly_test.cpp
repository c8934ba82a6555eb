// The file lookups over a company's data files, through the script driver:
// per family the title, the columns, the pick, the last pick and where the
// next run starts, the file's position and key after a pick or a cancel;
// active-only lists (an empty one, the sort index that goes again), the
// interface account lookup on a general account and the audit entities.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bwps/accounts.h"
#include "bwps/catalogue.h"
#include "bwps/dictionary.h"
#include "bwps/files.h"
#include "bwps/lookups.h"
#include "bwps/records/dictionary.h"
#include "bwps/records/form_variables.h"
#include "bwps/records/general.h"
#include "bwps/records/items.h"
#include "bwps/records/masters.h"
#include "bwps/records/open_invoices.h"
#include "bwps/records/open_items.h"
#include "bwps/records/products.h"
#include "bwps/screens.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "fx.h"
#include "recman.h"
#include "session/testing.h"
#include "tests/support/folders.h"
#include "tests/support/library.h"

namespace fs = std::filesystem;
using bwps::FileNo;

namespace {

class FlyLookups : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library's state is cleared before anything else, including the skip check below, so
        // even a skipped test starts without what the previous test left in the library.
        bwpstest::ResetLibraryState();
        // A missing BPOSKEY.DB in the built base folder makes the test skip rather than fail;
        // nothing after this line runs in that case.
        if (!fs::exists(bwpstest::BuiltBaseFolder() / "BPOSKEY.DB"))
            GTEST_SKIP() << "the base files are not built";
        // Both the program folder and the company folder sit under this test's scratch folder;
        // data_ keeps the company path because later tests remove, copy or read files there by
        // name.
        const std::string program = scratch_.path() + "/program";
        data_ = scratch_.path() + "/company";
        bwpstest::UseNewCompany(program, data_);
        FxSetProductNumber(4);  // the point of sale: its dictionary table names
        // The string files are opened from the program folder, and the two resource data files are
        // passed by the names the library gives them.
        FxOpenStringFiles((program + "/RAZAVUR").c_str(),
                          GetDataFileName(bwps::No(FileNo::Resources1)),
                          GetDataFileName(bwps::No(FileNo::Resources2)));
        // NewDataFiles answers 0 when every data file of the new company was made; any other
        // status stops the test here.
        ASSERT_EQ(bwpstest::NewDataFiles(data_), 0);
        // the vendor file lives in the accounting company's folder (here the
        // company's own), the station file in the base folder
        SetAccountingCompanyPath(data_.c_str());
        // The vendor and station files are made one at a time, and a failure names the file number
        // that failed.
        for (FileNo file : {FileNo::Vendors, FileNo::Stations})
            ASSERT_EQ(CreateInItsFolder(file), 0) << bwps::No(file);
    }

    // Makes an empty data file for the given file number in the folder the library assigns to it,
    // with its layout taken through the key-definitions file. Returns the open status if that file
    // cannot be opened; otherwise the creation status, after closing the definitions handle again.
    static int CreateInItsFolder(FileNo file)
    {
        uint16_t keys = 0;
        // The key-definitions file must be open first, because its handle is what
        // CreateSessionDataFile receives along with the folder.
        int st = BtrOpenFile(&keys, GetDataFilePath(bwps::No(FileNo::KeyDefinitions)), 0, 0);
        if (st != 0)
            return st;
        char folder[FOLDER_BUFFER_SIZE] = {};
        // The folder comes from the library by file number, which is how the vendor file lands in
        // the accounting company's folder set just above in SetUp.
        GetDataFileFolder(bwps::No(file), folder);
        unsigned char spec[FILE_SPEC_SIZE];
        st = CreateSessionDataFile(bwps::No(file), keys, folder, nullptr, spec);
        BtrCloseFile(keys);
        return st;
    }

    void TearDown() override
    {
        // Every handle that Open gave out is closed here, so the tests themselves may leave their
        // handles open.
        for (uint16_t h : handles_)
            BtrCloseFile(h);
        // FxReset runs after the handles are closed.
        FxReset();
    }

    // Each call opens a new handle, even on a file already open, and records it for TearDown. A
    // failed open is only an EXPECT, so the test goes on with whatever handle value came back.
    uint16_t Open(FileNo file)
    {
        uint16_t handle = 0;
        EXPECT_EQ(BtrOpenFile(&handle, GetDataFilePath(bwps::No(file)), 0, 0), 0);
        handles_.push_back(handle);
        return handle;
    }

    // Writes the text into the column of the record (the dictionary tells
    // where).
    static void SetColumn(FileNo file, int column, std::vector<uint8_t>& record, const char* text)
    {
        // Room is made for two definitions, but only the first one, the asked-for column, is read.
        TagColumnDefinition d[2] = {};
        ASSERT_EQ(GetColumnDefinitions(GetDataFilePath(bwps::No(file)), sizeof d, d, column, -1), 0)
            << column;
        // Room is the number of bytes from the column's offset to the end of the record. The copy
        // stops there, not at the column's width, and writes no NUL, so the record must already be
        // zero-filled. Example: offset 660 in a 668-byte record leaves room 8, and "printer" (7
        // bytes) fits whole.
        const size_t room = record.size() - static_cast<size_t>(d[0].Offset);
        std::memcpy(record.data() + d[0].Offset, text, std::min(room, std::strlen(text)));
    }

    // Inserts a record of the file: its code, description and status
    // columns set.
    void Put(FileNo file, int length, int descriptionColumn, int statusColumn, const char* code,
             const char* description, char status = 'A')
    {
        // The record starts zero-filled, so every column that is not set stays zero, and a code
        // shorter than its column ends in a NUL that later tests rely on when they read the code
        // back as a C string.
        std::vector<uint8_t> record(static_cast<size_t>(length), 0);
        // Column 1 is the record's code in every family used here.
        SetColumn(file, 1, record, code);
        SetColumn(file, descriptionColumn, record, description);
        // A status column of 0 means the file has none, so no status letter is written.
        if (statusColumn > 0) {
            const char s[2] = {status, 0};
            SetColumn(file, statusColumn, record, s);
        }
        // Each insert opens its own handle through Open; TearDown closes them all.
        uint16_t handle = Open(file);
        char key[256] = {};
        ASSERT_EQ(BtrWrite(B_INSERT, handle, key, record.data(), length), 0) << code;
    }

    static std::string Transcript() { return FxTranscript(); }
    // A plain substring search over everything the driver recorded since the last
    // FxTranscriptClear, which is why each run below clears the transcript first.
    static bool Saw(const std::string& text)
    {
        return Transcript().find(text) != std::string::npos;
    }

    // The position of the record with the code under key 0.
    static uint32_t PositionOf(uint16_t handle, const char* code, int length)
    {
        std::vector<uint8_t> record(static_cast<size_t>(length));
        char key[256] = {};
        std::snprintf(key, sizeof key, "%s", code);
        // The handle's current key is saved, key 0 is used for the equal get, and the saved key is
        // put back afterwards. The caller's key survives, but the handle is left on the found
        // record.
        int k = 0, second = 0;
        BtrGetDefaults(handle, &k, &second);
        BtrSetDefaults(handle, 0, -1);
        uint32_t position = 0;
        // When the code is not found the position stays 0 and no position is asked for.
        if (BtrGet(B_GET_EQUAL, handle, key, record.data(), length) == 0)
            BtrPosition(B_GET_DIRECT, handle, &position);
        BtrSetDefaults(handle, k, second);
        return position;
    }

    static uint32_t Current(uint16_t handle)
    {
        // The status of BtrPosition is not checked; the value starts at 0 before the call.
        uint32_t position = 0;
        BtrPosition(B_GET_DIRECT, handle, &position);
        return position;
    }

    static int Key(uint16_t handle)
    {
        // The key starts at -1 before BtrGetDefaults fills it; its status is not checked.
        int k = -1, second = 0;
        BtrGetDefaults(handle, &k, &second);
        return k;
    }

    // Declared first among the members, so the scratch folder exists before SetUp reads its path.
    bwpstest::ScratchFolder scratch_{"lookups"};
    std::string data_;
    std::vector<uint16_t> handles_;
};

using Runner = std::function<int(const char* start, int restore, uint16_t handle, void* record)>;

// One lookup family as the shared tests see it: the data file and its record length, the columns
// that Put fills, the LookUpType used for last-pick queries, the title and heading start the list
// must show, and a runner that calls the family's lookup.
struct Family {
    const char* name;
    FileNo file;
    int length;
    int descriptionColumn;
    // The status column is what active-only lists filter on.
    int statusColumn;  // 0: none
    int type;          // LookUpType
    const char* title;
    // The heading is matched as a prefix, so further columns may follow it.
    const char* heading;  // the heading line begins so
    // The runner gives every family one signature: start text, restore flag, open handle and
    // record buffer; the lookup's remaining arguments are fixed inside each runner.
    Runner run;
};

// The order of this list matters: ColumnsThatDoNotFitWholeAreNotShownCut takes index 1 as the
// customers family.
std::vector<Family> Families()
{
    return {
        {"products", FileNo::Products, 668, 2, 86, LOOKUP_PRODUCTS, "Products",
         "Product Code   Description",
         [](const char* s, int r, uint16_t h, void* rec) {
             // For products the last argument is the active-only flag, which the active-only tests
             // below set to 1; here it is 0, so every record is listed.
             return FlyProducts(s, r, h, rec, 4, 4, 13, 60, nullptr, 0);
         }},
        {"customers", FileNo::Customers, 795, 53, 69, LOOKUP_CUSTOMERS, "Customers",
         "Customer   Name",
         [](const char* s, int r, uint16_t h, void* rec) {
             return FlyCustomers(s, r, h, rec, 4, 4, 13, 60, nullptr, 0);
         }},
        {"accounts", FileNo::Accounts, 569, 3, 73, LOOKUP_ACCOUNTS, "Accounts",
         "Account Number Description",
         [](const char* s, int r, uint16_t h, void* rec) {
             return FlyAccount(s, r, h, rec, 4, 4, 13, 60, nullptr, 0);
         }},
        {"vendors", FileNo::Vendors, 795, 53, 69, LOOKUP_VENDORS, "Vendors", "Vendor     Name",
         [](const char* s, int r, uint16_t h, void* rec) {
             return FlyVendors(s, r, h, rec, 4, 4, 13, 60, nullptr, 0);
         }},
        {"messages", FileNo::MessageCodes, 130, 3, 0, LOOKUP_MESSAGES, "Message Codes",
         "Message Code Line 1",
         [](const char* s, int r, uint16_t h, void* rec) {
             return FlyMessages(s, r, h, rec, 4, 4, 13, 60, nullptr);
         }},
        {"salespersons", FileNo::Salespersons, 572, 2, 0, LOOKUP_SALESPERSONS, "Salespersons",
         "Salesperson Name",
         [](const char* s, int r, uint16_t h, void* rec) {
             return FlySalespersons(s, r, h, rec, 4, 4, 13, 60, nullptr);
         }},
        {"taxes", FileNo::TaxTable, 995, 2, 0, LOOKUP_TAXES, "Tax Codes", "Tax Code Description",
         [](const char* s, int r, uint16_t h, void* rec) {
             return FlyTaxes(s, r, h, rec, 4, 4, 13, 60, nullptr);
         }},
        {"terms", FileNo::Terms, 36, 2, 0, LOOKUP_TERMS, "Terms Codes", "Terms Code Description",
         [](const char* s, int r, uint16_t h, void* rec) {
             return FlyTerms(s, r, h, rec, 4, 4, 13, 60, nullptr);
         }},
        {"warehouses", FileNo::Warehouses, 362, 2, 0, LOOKUP_WAREHOUSES, "Warehouses",
         "Warehouse Description",
         [](const char* s, int r, uint16_t h, void* rec) {
             return FlyWarehouses(s, r, h, rec, 4, 4, 13, 60, nullptr);
         }},
        {"services", FileNo::Services, 196, 2, 26, LOOKUP_SERVICES, "Services",
         "Service Code   Description",
         [](const char* s, int r, uint16_t h, void* rec) {
             return FlyServices(s, r, h, rec, 4, 4, 13, 60, nullptr, 0);
         }},
        {"billing codes", FileNo::BillingCodes, 89, 2, 0, LOOKUP_BILLING_CODES, "Billing Codes",
         "Billing Code Description",
         [](const char* s, int r, uint16_t h, void* rec) {
             // The billing-code runner also passes the file's number, and so does the weight-unit
             // runner below.
             return FlyBillingCodes(s, bwps::No(FileNo::BillingCodes), r, h, rec, 4, 4, 13, 60,
                                    nullptr);
         }},
        {"price breaks", FileNo::PriceBook, 87, 2, 0, LOOKUP_PRICE_BREAKS, "Price Breaks",
         "Price Break Description",
         [](const char* s, int r, uint16_t h, void* rec) {
             return FlyPriceBreaks(s, r, h, rec, 4, 4, 13, 60, nullptr);
         }},
        {"ship via", FileNo::ShipVia, 114, 2, 0, LOOKUP_SHIP_VIA, "Ship Via Codes",
         "Ship Via        Description",
         [](const char* s, int r, uint16_t h, void* rec) {
             return FlyShipVia(s, r, h, rec, 4, 4, 13, 60, nullptr);
         }},
        {"weight units", FileNo::Units, 47, 2, 0, LOOKUP_WEIGHT_UNITS, "Weight Units",
         "Weight Unit Description",
         [](const char* s, int r, uint16_t h, void* rec) {
             return FlyWUCodes(s, bwps::No(FileNo::Units), r, h, rec, 4, 4, 13, 60);
         }},
    };
}

TEST_F(FlyLookups, EachFamilyShowsItsListPicksAndStartsNextTimeAtThePick)
{
    // All families share one company, but each has its own file, so the same three codes can go
    // into every file without clashing.
    for (const Family& f : Families()) {
        SCOPED_TRACE(f.name);
        // Codes in key order A1, B2, C3, so Down from the first row lands on B2.
        Put(f.file, f.length, f.descriptionColumn, f.statusColumn, "A1", "first");
        Put(f.file, f.length, f.descriptionColumn, f.statusColumn, "B2", "second");
        Put(f.file, f.length, f.descriptionColumn, f.statusColumn, "C3", "third");
        const uint16_t handle = Open(f.file);
        std::vector<uint8_t> record(static_cast<size_t>(f.length), 0);

        FxTranscriptClear();
        // Down moves from the first row to the second, and Enter picks it.
        ASSERT_EQ(FxScriptLoad("key Down\nkey Enter\n"), 0);
        // A nonzero answer is a pick; the transcript is printed when it fails.
        ASSERT_NE(f.run(nullptr, 0, handle, record.data()), 0) << Transcript();
        EXPECT_TRUE(Saw(std::string("list open \"") + f.title + "\"")) << Transcript();
        EXPECT_TRUE(Saw(std::string("list heading \"") + f.heading)) << Transcript();
        // The first run has no start text and no earlier pick, so it opens on A1 as its first row.
        EXPECT_TRUE(Saw("list row 1 > \"A1")) << Transcript();
        // The record starts with the code, NUL-terminated because Put zero-filled the rest of the
        // code's column.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data())), "B2");
        // The pick is kept under the family's LookUpType, and the next run depends on it.
        EXPECT_STREQ(LookUpLastPickCode(f.type), "B2");

        // the next run starts at the pick without a start text; a start text
        // wins over it
        FxTranscriptClear();
        // Enter alone picks whatever row the run opens on.
        ASSERT_EQ(FxScriptLoad("key Enter\n"), 0);
        ASSERT_NE(f.run(nullptr, 0, handle, record.data()), 0) << Transcript();
        // Without a start text the run searches for the last pick, so it opens on B2 and Enter
        // picks it again.
        EXPECT_TRUE(Saw("list search \"B2\"")) << Transcript();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data())), "B2");
        FxTranscriptClear();
        ASSERT_EQ(FxScriptLoad("key Enter\n"), 0);
        // The start text "c", in small letters, wins over the last pick B2 and lands on C3.
        ASSERT_NE(f.run("c", 0, handle, record.data()), 0) << Transcript();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data())), "C3");
    }
}

// The warehouse list shows a warehouse's address beside its description: a
// warehouse kept on its own screen, the list scrolled right to the address.
TEST_F(FlyLookups, WarehouseListShowsTheAddress)
{
    FxTranscriptClear();
    // The script types the warehouse code W1, its description and its address, saves with F10 and
    // leaves with Esc.
    ASSERT_EQ(FxScriptLoad("type W1\nkey Enter\ntype Main store\nkey Enter\n"
                           "type 12 Harbour Road\nkey F10\nkey Esc\n"),
              0);
    RSEditWarehouses(0);
    // No script steps may be left over, which shows the edit screen took every key.
    ASSERT_EQ(FxScriptRemaining(), 0) << Transcript();
    const uint16_t handle = Open(FileNo::Warehouses);
    std::vector<uint8_t> record(362, 0);
    FxTranscriptClear();
    // Two Right keys scroll the list to the address column, and Enter still picks the row, so the
    // record holds W1.
    ASSERT_EQ(FxScriptLoad("key Right\nkey Right\nkey Enter\n"), 0);
    ASSERT_NE(FlyWarehouses(nullptr, 0, handle, record.data(), 4, 4, 13, 60, nullptr), 0)
        << Transcript();
    // The two lines must come together: the scroll shows columns from the third on, and the
    // heading that follows is Address.
    EXPECT_TRUE(Saw("list columns from 3\nlist heading \"Address\"")) << Transcript();
    EXPECT_TRUE(Saw("list row 1 > \"12 Harbour Road\"")) << Transcript();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data())), "W1");
}

// A column that does not fit whole inside the list's borders is left for the
// scroll to the right: neither its heading nor its cells are cut.
TEST_F(FlyLookups, ColumnsThatDoNotFitWholeAreNotShownCut)
{
    // The list is kept in a local because f refers into it.
    const std::vector<Family> families = Families();
    const Family& f = families[1];  // customers
    Put(f.file, f.length, f.descriptionColumn, f.statusColumn, "A1", "first");
    const uint16_t handle = Open(f.file);
    std::vector<uint8_t> record(static_cast<size_t>(f.length), 0);
    // Each width is paired with the whole heading line it must show, closing quote included, so a
    // heading with any further text fails the match.
    struct Row {
        int width;
        const char* heading;  // the whole heading line
    } rows[] = {
        {60, "Customer   Name\""},
        {68, "Customer   Name                                     Account Type\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        FxTranscriptClear();
        // Esc leaves the list at once; the test only looks at what was drawn.
        ASSERT_EQ(FxScriptLoad("key Esc\n"), 0);
        // The width is the fourth of the placement numbers; the other three stay 4, 4, 13 in both
        // runs.
        FlyCustomers(nullptr, 0, handle, record.data(), 4, 4, 13, row.width, nullptr, 0);
        EXPECT_TRUE(Saw(std::string("list heading \"") + row.heading)) << Transcript();
        // The row's cells keep the same spacing at both widths, so the code is padded to the Name
        // column in each run.
        EXPECT_TRUE(Saw("list row 1 > \"A1         first\"")) << Transcript();
    }
}

// Where the file stands after a run: a pick with the restore flag clear
// leaves it on the chosen record; with the flag set the product lookup
// goes back where the caller was and the account lookup stays on the pick;
// a cancel goes back when the flag is set. The caller's key comes back.
TEST_F(FlyLookups, PositionAndKeyAfterPickOrCancel)
{
    struct Case {
        const char* family;
        int restore;
        const char* script;
        const char* endsOn;  // code of the record the file stands on
    };
    // Restore 0 leaves every pick on B2. With restore 1, products return to C3 on a pick and on a
    // cancel; accounts stay on the pick B2 but return to C3 on a cancel.
    const Case cases[] = {
        {"products", 0, "key Down\nkey Enter\n", "B2"},
        {"products", 1, "key Down\nkey Enter\n", "C3"},
        {"products", 1, "key Down\nkey Esc\n", "C3"},
        {"accounts", 0, "key Down\nkey Enter\n", "B2"},
        {"accounts", 1, "key Down\nkey Enter\n", "B2"},
        {"accounts", 1, "key Esc\n", "C3"},
    };
    // The records go in once, before the cases, because the files keep them from case to case.
    for (const Family& f : Families()) {
        if (std::string(f.name) != "products" && std::string(f.name) != "accounts")
            continue;
        // The descriptions run from zulu down to xray while the codes run up from A1, so the two
        // orders differ.
        Put(f.file, f.length, f.descriptionColumn, f.statusColumn, "A1", "zulu");
        Put(f.file, f.length, f.descriptionColumn, f.statusColumn, "B2", "yankee");
        Put(f.file, f.length, f.descriptionColumn, f.statusColumn, "C3", "xray");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " restore " + std::to_string(c.restore) + " " +
                     c.script);
        for (const Family& f : Families()) {
            if (f.name != std::string(c.family))
                continue;
            // Each case opens a new handle, so no key or position is carried over from an earlier
            // case.
            const uint16_t handle = Open(f.file);
            std::vector<uint8_t> record(static_cast<size_t>(f.length), 0);
            // the caller stands on C3 under key 1
            const uint32_t c3 = PositionOf(handle, "C3", f.length);
            std::vector<uint8_t> buffer(static_cast<size_t>(f.length), 0);
            // The record's position goes into the first 4 bytes of the buffer, which is how the
            // direct get below is told which record to read.
            std::memcpy(buffer.data(), &c3, 4);
            char key[256] = {};
            // Key 1 is made current before the direct get, so the lookup starts from C3 with key 1
            // active.
            ASSERT_EQ(BtrSetDefaults(handle, 1, -1), 0);
            ASSERT_EQ(BtrGet(B_GET_DIRECT, handle, key, buffer.data(), f.length), 0);
            FxTranscriptClear();
            ASSERT_EQ(FxScriptLoad(c.script), 0);
            // Start text "A" opens the list on A1, so Down then Enter picks B2 and Esc picks
            // nothing; the answer is not checked here.
            f.run("A", c.restore, handle, record.data());
            EXPECT_EQ(Current(handle), PositionOf(handle, c.endsOn, f.length)) << Transcript();
            // Whatever happened to the position, key 1 must be active again after the run.
            EXPECT_EQ(Key(handle), 1);
        }
    }
}

TEST_F(FlyLookups, ActiveOnlyListsLeaveNoSortIndexBehind)
{
    const uint16_t handle = Open(FileNo::Products);
    // The file spec is read before any insert, so its key count can show whether an active-only
    // run left an extra sort index on the file.
    unsigned char stat[RECMAN_STAT_BUFFER] = {};
    ASSERT_EQ(BtrStat(handle, stat), 0);
    TagFileSpec before;
    std::memcpy(&before, stat, sizeof before);
    std::vector<uint8_t> record(668, 0);

    // nothing active: an empty list, nothing picked
    Put(FileNo::Products, 668, 2, 86, "P1", "gone", 'I');
    FxTranscriptClear();
    ASSERT_EQ(FxScriptLoad("key Enter\n"), 0);
    // The last argument 1 asks for active products only; 0 means nothing was picked from the empty
    // list.
    EXPECT_EQ(FlyProducts(nullptr, 0, handle, record.data(), 4, 4, 13, 60, nullptr, 1), 0);
    EXPECT_TRUE(Saw("list empty")) << Transcript();

    // with a start text the list runs over a sort index; it goes again
    Put(FileNo::Products, 668, 2, 86, "P2", "kept");
    Put(FileNo::Products, 668, 2, 86, "P3", "kept too");
    Put(FileNo::Products, 668, 2, 86, "P4", "gone too", 'I');
    // The same checks run with start text "P" and with none; only the run with a start text uses
    // the sort index.
    for (const char* start : {"P", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(start ? start : "no start text");
        FxTranscriptClear();
        // End goes to the last listed row: P3, because P4 is inactive and left out.
        ASSERT_EQ(FxScriptLoad("key End\nkey Enter\n"), 0);
        EXPECT_EQ(FlyProducts(start, 0, handle, record.data(), 4, 4, 13, 60, nullptr, 1), 1)
            << Transcript();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data())), "P3") << Transcript();
        // Rows show as a quote, the code and a space, so "\"P1 " matches only a row of P1 itself.
        EXPECT_FALSE(Saw("\"P1 ")) << Transcript();
        EXPECT_FALSE(Saw("\"P4 ")) << Transcript();
        ASSERT_EQ(BtrStat(handle, stat), 0);
        TagFileSpec after;
        std::memcpy(&after, stat, sizeof after);
        // A sort index still on the file would raise the key count above the one read before the
        // inserts.
        EXPECT_EQ(after.KeyCount, before.KeyCount);
        // The handle is back on key 0 after each run.
        EXPECT_EQ(Key(handle), 0);
    }
}

// Typing a code in the product list: in the code's order (the file's own
// key, or the sort index of an active-only run with a start text) it lands
// on the first listed code at or after the text, whatever its letter case;
// in the description's order on the first row whose code is at or after it.
TEST_F(FlyLookups, TypingACodeInTheProductListLandsOnTheFirstCodeAtOrAfterIt)
{
    const uint16_t handle = Open(FileNo::Products);
    const char* descriptions[] = {"Zinc", "Brass", "Copper", "Iron", "Tin"};
    // Products P01 to P12 are made, P05 and P10 inactive.
    for (int i = 1; i <= 12; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "P%02d", i);
        // Descriptions cycle by i % 5: for example P01 gets Brass, P05 gets Zinc and P10 gets Zinc
        // again.
        Put(FileNo::Products, 668, 2, 86, code, descriptions[i % 5], i == 5 || i == 10 ? 'I' : 'A');
    }
    // P13's Aluminium comes first in the description's order, but the product is inactive.
    Put(FileNo::Products, 668, 2, 86, "P13", "Aluminium", 'I');
    struct Case {
        const char* name;
        const char* start;
        char activeOnly;
        const char* script;
        const char* picked;
    };
    // Traces: P05 is inactive, so in an active run typing it lands on P06. "Q" is past every code,
    // so the run ends on the last active one, P12. With no start text, a code typed in the
    // description's order lands on P13, whose Aluminium row comes first and whose code is at or
    // after P08; the active run skips P13, and after Brass's P01 and P06 it reaches P11.
    const Case cases[] = {
        {"the code's key, small letters", nullptr, 1, "type p07\nkey Enter\n", "P07"},
        {"the code's key, an inactive code", nullptr, 1, "type P05\nkey Enter\n", "P06"},
        {"every product", nullptr, 0, "type P05\nkey Enter\n", "P05"},
        {"the sort index, the start text", "p02", 1, "key Enter\n", "P02"},
        {"the sort index, a typed code", "P02", 1, "type p09\nkey Enter\n", "P09"},
        {"the sort index, an inactive code", "P02", 1, "type P10\nkey Enter\n", "P11"},
        {"the sort index, past the last", "P02", 1, "type Q\nkey Enter\n", "P12"},
        // descriptions: Aluminium P13 (inactive), Brass P01 P06 P11, Copper
        // P02 P07 P12, Iron P03 P08, Tin P04 P09, Zinc P05 P10 (inactive)
        {"the description's order", nullptr, 0, "key Shift+F9\ntype P08\nkey Enter\n", "P13"},
        {"the description's order, active", nullptr, 1, "key Shift+F9\ntype P08\nkey Enter\n",
         "P11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // no last pick: a run without a start text starts at the first row
        const_cast<char*>(LookUpLastPickCode(LOOKUP_PRODUCTS))[0] = '\0';
        // A new zeroed buffer, so the compared code is only what this run wrote.
        std::vector<uint8_t> record(668, 0);
        FxTranscriptClear();
        ASSERT_EQ(FxScriptLoad(c.script), 0);
        // Every case ends with Enter on a row, so each answers 1.
        EXPECT_EQ(
            FlyProducts(c.start, 0, handle, record.data(), 4, 4, 13, 60, nullptr, c.activeOnly), 1)
            << Transcript();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data())), c.picked)
            << Transcript();
        EXPECT_EQ(Key(handle), 0);
    }
}

TEST_F(FlyLookups, InterfaceAccountRefusesAGeneralAccount)
{
    struct Case {
        char kind;
        int answer;
    };
    // A kind of 'G' must be refused with ACCOUNT_INTERFACE_REFUSED; a kind of 'D' is picked.
    const Case cases[] = {{'G', ACCOUNT_INTERFACE_REFUSED}, {'D', ACCOUNT_INTERFACE_PICKED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::vector<uint8_t> account(569, 0);
        // The code ends in the kind letter, "410G" or "410D", so the two cases' records differ in
        // the one file they share.
        const char code[] = {'4', '1', '0', c.kind, 0};
        SetColumn(FileNo::Accounts, 1, account, code);
        SetColumn(FileNo::Accounts, 3, account, "sales");
        const char kind[2] = {c.kind, 0};
        // Column 9 holds the kind letter that the interface lookup checks.
        SetColumn(FileNo::Accounts, 9, account, kind);
        // Column 73 is the accounts' status column, set to active.
        SetColumn(FileNo::Accounts, 73, account, "A");
        const uint16_t handle = Open(FileNo::Accounts);
        char key[256] = {};
        ASSERT_EQ(BtrWrite(B_INSERT, handle, key, account.data(), 569), 0);
        std::vector<uint8_t> record(569, 0);
        // The number buffer is both the empty start text and where the picked number is written.
        char number[12] = {};
        FxTranscriptClear();
        // The script types the account's code, then Enter picks it.
        ASSERT_EQ(FxScriptLoad((std::string("type ") + code + "\nkey Enter\n").c_str()), 0);
        EXPECT_EQ(FlyAccountInterface(number, 0, handle, record.data(), 4, 4, 13, 60, nullptr),
                  c.answer)
            << Transcript();
        // The general-account message shows only in the 'G' case.
        EXPECT_EQ(Saw("This is a general account"), c.kind == 'G') << Transcript();
        // The number is only checked when the pick is accepted.
        if (c.answer == ACCOUNT_INTERFACE_PICKED) {
            EXPECT_STREQ(number, code);
        }
    }
}

TEST_F(FlyLookups, AuditEntityPickWritesItsNumber)
{
    struct Case {
        const char* script;
        const char* text;
        int result;
    };
    // Each navigation script is paired with the number text it must write; Esc writes nothing and
    // answers 0.
    const Case cases[] = {{"key End\nkey Enter\n", "36", 1},
                          {"key Down\nkey Enter\n", "4", 1},
                          {"key End\nkey Up\nkey Enter\n", "35", 1},
                          {"key Esc\n", "", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The text buffer starts empty, so the Esc case proves that nothing was written.
        char text[16] = {};
        FxTranscriptClear();
        ASSERT_EQ(FxScriptLoad(c.script), 0);
        EXPECT_EQ(FlyAuditEntities(0, text, 0, 0, 13, 50), c.result) << Transcript();
        EXPECT_STREQ(text, c.text) << Transcript();
        EXPECT_TRUE(Saw("list open \"Audit Trail Log Entities\"")) << Transcript();
    }
}

}  // namespace

namespace {

// F6 of the station list: the session's own station and "DEFAULT" are
// refused with message 1477 and kept; another station goes after the
// question. The list opens the station file itself and leaves none open.
TEST_F(FlyLookups, StationDeleteKeepsTheOwnAndTheDefaultStation)
{
    SessionBlock* session = GetSessionPaths();
    std::snprintf(session->StationId, sizeof session->StationId, "%s", "ST1           ");
    for (const char* id : {"DEFAULT", "ST1", "ST2"}) {
        std::vector<uint8_t> record(1573, 0);
        // The first 14 bytes are spaces, and the id is copied over their start, so the key is
        // padded the same way as the session's station id.
        std::memset(record.data(), ' ', 14);
        std::memcpy(record.data(), id, std::strlen(id));
        // Column 2 gets "printer of" and the id; the final pick reads it back at byte 69.
        SetColumn(FileNo::Stations, 2, record, (std::string("printer of ") + id).c_str());
        const uint16_t handle = Open(FileNo::Stations);
        char key[256] = {};
        ASSERT_EQ(BtrWrite(B_INSERT, handle, key, record.data(), 1573), 0) << id;
    }
    // Every handle is closed and forgotten before the lookup runs, so TearDown does not close them
    // twice.
    for (uint16_t h : handles_)
        BtrCloseFile(h);
    handles_.clear();

    struct Case {
        const char* script;
        bool refused;  // message 1477 shown
        int stations;  // left on file
    };
    // The rows list DEFAULT, ST1 and ST2 in that order. The refused deletions keep three stations,
    // the No answer keeps three, and the Yes answer removes ST2 and leaves two.
    const Case cases[] = {
        {"key F6\nkey Enter\nkey Esc\n", true, 3},            // DEFAULT
        {"key Down\nkey F6\nkey Enter\nkey Esc\n", true, 3},  // the session's own
        {"key Down\nkey Down\nkey F6\nanswer No\nkey Esc\n", false, 3},
        {"key Down\nkey Down\nkey F6\nanswer Yes\nkey Esc\n", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        FxTranscriptClear();
        ASSERT_EQ(FxScriptLoad(c.script), 0);
        std::vector<uint8_t> record(1573, 0);
        // This lookup takes no handle; leaving it with Esc answers 0.
        EXPECT_EQ(FlyStations(nullptr, 0, record.data(), 13, 23, 5, 32), 0) << Transcript();
        EXPECT_TRUE(Saw("list open \"Stations\"")) << Transcript();
        EXPECT_TRUE(Saw("list heading \"Printer")) << Transcript();
        EXPECT_EQ(Saw("It cannot be deleted"), c.refused) << Transcript();
        // A new handle only counts the records, and it is closed at once; clearing the list keeps
        // TearDown from closing it again.
        const uint16_t handle = Open(FileNo::Stations);
        EXPECT_EQ(BtrGetRecordCount(handle), c.stations) << Transcript();
        BtrCloseFile(handle);
        handles_.clear();
    }

    // a pick copies the whole record
    FxTranscriptClear();
    ASSERT_EQ(FxScriptLoad("key Down\nkey Enter\n"), 0);
    std::vector<uint8_t> record(1573, 0);
    // ST2 is gone by now, so Down from DEFAULT lands on ST1, and the pick answers 1.
    EXPECT_EQ(FlyStations("", 0, record.data(), 13, 23, 5, 32), 1) << Transcript();
    // Only 3 bytes are compared, because the rest of the 14-byte key area is spaces.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data()), 3), "ST1");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data()) + 69), "printer of ST1");
}

}  // namespace

// ---- open items and overdue headers

namespace {

// Adds helpers that write open-item and open-invoice-header records straight into their files, so
// the tests can set every field the lookups filter or sum on.
class OpenItemLookups : public FlyLookups {
protected:
    // An open item of the account: its reference, type, amount and date.
    void Item(FileNo file, const char* account, const char* reference, char type, double amount,
              int32_t date = 1)
    {
        // The item starts zero-initialised, so every field not set below is zero.
        TagOpenItem item{};
        std::snprintf(item.Customer, sizeof item.Customer, "%s", account);
        std::snprintf(item.Document, sizeof item.Document, "%s", reference);
        item.Type = type;
        item.Status = 'O';
        // Each item gets the next number, and its transaction date is the given date plus that
        // number: the third item with date 1 gets number 3 and date 4.
        item.Number = ++number_;
        item.TransactionDate = date + number_;
        item.DiscountDate = date;
        item.Amount = amount;
        item.Precedence = '1';
        const uint16_t handle = Open(file);
        char key[256] = {};
        // The insert takes the whole struct as the record, and a failure names the reference.
        ASSERT_EQ(BtrWrite(B_INSERT, handle, key, &item, sizeof item), 0) << reference;
    }

    void Header(const char* customer, const char* invoice, int32_t date, double balance)
    {
        // The header starts zero-initialised, so only customer, invoice, due date and balance are
        // set.
        TagOpenInvoiceHdr h{};
        std::snprintf(h.Customer, sizeof h.Customer, "%s", customer);
        std::snprintf(h.Invoice, sizeof h.Invoice, "%s", invoice);
        h.DueDate = date;
        h.BalanceLessDiscount = balance;
        const uint16_t handle = Open(FileNo::ReceivablesOpenHeaders);
        char key[256] = {};
        ASSERT_EQ(BtrWrite(B_INSERT, handle, key, &h, sizeof h), 0) << invoice;
    }

    // A fixture object is made per test, so numbering starts again at 1 in each test.
    int32_t number_ = 0;
};

// The overdue list shows the customer's headers dated before today whose
// balance less discount is above zero, and no other customer's.
TEST_F(OpenItemLookups, OverdueHeadersSkipCurrentAndSettledInvoices)
{
    // The driver's today is the base for every due date below.
    const int32_t today = FxToday();
    Header("B1", "X1", today - 5, 50.0);  // another customer before
    Header("C1", "I1", today - 1, 10.0);  // overdue
    Header("C1", "I2", today, 10.0);      // due today
    Header("C1", "I3", today - 1, 0.0);   // settled
    Header("C1", "I4", today - 1, -5.0);  // a credit
    Header("C1", "I5", today - 2, 20.0);  // overdue
    Header("C1", "I6", today + 3, 20.0);  // not yet due
    Header("C2", "X2", today - 5, 50.0);  // another customer after
    Header("C3", "I1", today, 10.0);      // nothing overdue
    // One handle is shared by all the cases below.
    const uint16_t handle = Open(FileNo::ReceivablesOpenHeaders);
    const int file = bwps::No(FileNo::ReceivablesOpenHeaders);

    struct Case {
        const char* customer;
        const char* script;
        int picked;
        const char* invoice;  // of the pick
    };
    // For C1 only I1 and I5 are listed: End, or three Downs that stop at the last row, give I5,
    // and End with two Ups stops at the first row, I1. C3 has only an invoice due today and C9 has
    // no headers, so nothing is picked.
    const Case cases[] = {
        {"C1", "key Enter\n", 1, "I1"},
        {"C1", "key End\nkey Enter\n", 1, "I5"},
        {"C1", "key Down\nkey Down\nkey Down\nkey Enter\n", 1, "I5"},
        {"C1", "key End\nkey Up\nkey Up\nkey Enter\n", 1, "I1"},
        {"C3", "key Enter\n", 0, ""},
        {"C9", "key Enter\n", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.customer) + " " + c.script);
        FxTranscriptClear();
        ASSERT_EQ(FxScriptLoad(c.script), 0);
        TagOpenInvoiceHdr h{};
        // The header buffer is new each case, so an empty invoice shows that nothing was picked.
        EXPECT_EQ(FlyOpenInvoiceHeaders(c.customer, 0, handle, &h, 4, 4, 13, 70, file), c.picked)
            << Transcript();
        // The title is shown even when the list is empty, so it is checked for every case.
        EXPECT_TRUE(Saw(std::string("list open \"Overdue Invoices of ") + c.customer))
            << Transcript();
        EXPECT_STREQ(h.Invoice, c.invoice) << Transcript();
        // Spaces on both sides make each invoice match as a whole cell, not as part of another
        // text.
        for (const char* hidden : {"I2", "I3", "I4", "I6", "X1", "X2"})
            EXPECT_FALSE(Saw(std::string(" ") + hidden + " ")) << hidden << "\n" << Transcript();
        if (c.picked) {
            EXPECT_TRUE(Saw(std::string(" ") + c.invoice + " ")) << Transcript();
            // The last pick of the overdue list holds the customer, not the invoice.
            EXPECT_STREQ(DocLookUpLastPick(LOOKUP_OVERDUE_INVOICES), "C1");
        }
    }
}

// Grouped open items: an invoice and its payment under one reference are one
// row (summed); each advance entry is a row of its own. Plain: one row per
// item. Both stay within the account.
TEST_F(OpenItemLookups, GroupedItemsSumADocumentAndKeepAdvanceEntriesApart)
{
    const FileNo file = FileNo::ReceivablesOpenItems;
    // A0 sorts before C1 and C2 after it, so the list must stop at C1's bounds on both sides.
    Item(file, "A0", "R0", 'I', 99.0);
    // Two payment items under the same reference ADVANCE1, 30 and then 20.
    Item(file, "C1", "ADVANCE1", 'P', 30.0);
    Item(file, "C1", "ADVANCE1", 'P', 20.0);
    Item(file, "C1", "R1", 'I', 100.0);
    Item(file, "C1", "R1", 'P', 40.0);
    Item(file, "C1", "R2", 'I', 70.0);
    Item(file, "C2", "R9", 'I', 55.0);
    const uint16_t handle = Open(file);

    struct Case {
        short grouped;
        const char* start;
        const char* script;
        const char* reference;
        double amount;
    };
    // Grouped rows: ADVANCE1 -30, ADVANCE1 -20, R1 60 (invoice 100 less payment 40) and R2 70.
    // Plain rows: ADVANCE1 30, ADVANCE1 20, R1 100, R1 40, R2 70, so End then Up gives the payment
    // of 40. Down at the end and Up at the start stay put.
    const Case cases[] = {
        {1, nullptr, "key Enter\n", "ADVANCE1", -30.0},
        {1, nullptr, "key Down\nkey Enter\n", "ADVANCE1", -20.0},
        {1, nullptr, "key Down\nkey Down\nkey Enter\n", "R1", 60.0},
        {1, nullptr, "key End\nkey Enter\n", "R2", 70.0},
        {1, nullptr, "key End\nkey Up\nkey Enter\n", "R1", 60.0},
        {1, nullptr, "key End\nkey Down\nkey Enter\n", "R2", 70.0},
        {1, "R1", "key Enter\n", "R1", 60.0},
        {0, nullptr, "key End\nkey Up\nkey Enter\n", "R1", 40.0},
        {0, "R2", "key Enter\n", "R2", 70.0},
        {0, nullptr, "key Home\nkey Up\nkey Enter\n", "ADVANCE1", 30.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.grouped ? "grouped " : "plain ") + (c.start ? c.start : "") +
                     " " + c.script);
        FxTranscriptClear();
        ASSERT_EQ(FxScriptLoad(c.script), 0);
        TagOpenItem item{};
        EXPECT_EQ(
            FlyAPOpenItems("C1", c.start, c.grouped, handle, &item, bwps::No(file), 5, 15, 10, 54),
            1)
            << Transcript();
        EXPECT_TRUE(Saw("list open \"Open Items\"")) << Transcript();
        // Even the grouped rows come back as one item carrying the account's code.
        EXPECT_STREQ(item.Customer, "C1");
        EXPECT_STREQ(item.Document, c.reference) << Transcript();
        EXPECT_DOUBLE_EQ(item.Amount, c.amount) << Transcript();
        // R0 and R9 belong to the neighbouring accounts and must never be drawn.
        EXPECT_FALSE(Saw("R0")) << Transcript();
        EXPECT_FALSE(Saw("R9")) << Transcript();
    }

    // an account without items: an empty list in both modes
    for (short grouped : {0, 1}) {
        FxTranscriptClear();
        ASSERT_EQ(FxScriptLoad("key Enter\n"), 0);
        TagOpenItem item{};
        EXPECT_EQ(
            FlyAPOpenItems("C5", nullptr, grouped, handle, &item, bwps::No(file), 5, 15, 10, 54), 0)
            << Transcript();
        EXPECT_TRUE(Saw("list empty")) << Transcript();
    }
}

// A failing next or previous read is reported and answered as that status,
// never taken for the end of the account's items.
TEST_F(OpenItemLookups, AFailedStepIsReportedNotTakenForTheEnd)
{
    const FileNo file = FileNo::ReceivablesOpenItems;
    Item(file, "C1", "R1", 'I', 100.0);
    // The same check runs for a step forward and a step back.
    for (int move : {LK_MOVE_NEXT, LK_MOVE_PREVIOUS}) {
        SCOPED_TRACE(move);
        uint16_t handle = 0;
        // The handle is opened here rather than through Open because it is closed right after the
        // read.
        ASSERT_EQ(BtrOpenFile(&handle, GetDataFilePath(bwps::No(file)), 0, 0), 0);
        FxTranscriptClear();
        ASSERT_EQ(FxScriptLoad("key Enter\n"), 0);
        char key[256] = {};
        TagOpenItem item{};
        // a fresh handle has no current record to step from
        const int st = FlyAPOpenItemsRead(move, bwps::No(file), handle, "C1", key, &item);
        BtrCloseFile(handle);
        // The status must be an error, and not the end-of-file status that a normal end of the
        // items gives.
        EXPECT_NE(st, 0);
        EXPECT_NE(st, B_END_OF_FILE);
        // The error is also shown to the person, not only returned.
        EXPECT_TRUE(Saw("Btrieve Error #")) << Transcript();
    }
}

}  // namespace

namespace {

// Active-only services: only status 'A' is listed, with or without a start
// text, and the sort index of a run with a start text goes again.
TEST_F(FlyLookups, ActiveOnlyServicesListOnlyActiveOnes)
{
    // S1 and S4 are inactive and sit before and after the active ones in code order.
    Put(FileNo::Services, 196, 2, 26, "S1", "old", 'I');
    Put(FileNo::Services, 196, 2, 26, "S2", "labour");
    Put(FileNo::Services, 196, 2, 26, "S3", "travel");
    Put(FileNo::Services, 196, 2, 26, "S4", "older", 'I');
    const uint16_t handle = Open(FileNo::Services);
    unsigned char stat[RECMAN_STAT_BUFFER] = {};
    ASSERT_EQ(BtrStat(handle, stat), 0);
    TagFileSpec before;
    std::memcpy(&before, stat, sizeof before);
    struct Case {
        const char* start;
        const char* script;
        const char* pick;
    };
    // With no start text, Enter takes the first active row, S2, and End the last, S3. Start text
    // "S" runs over the sort index and End still gives S3. Start "S3" then Up gives S2, because S1
    // is not listed.
    const Case cases[] = {{nullptr, "key Enter\n", "S2"},
                          {nullptr, "key End\nkey Enter\n", "S3"},
                          {"S", "key End\nkey Enter\n", "S3"},
                          {"S3", "key Up\nkey Enter\n", "S2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start ? c.start : "-") + " " + c.script);
        std::vector<uint8_t> record(196, 0);
        FxTranscriptClear();
        ASSERT_EQ(FxScriptLoad(c.script), 0);
        EXPECT_EQ(FlyServices(c.start, 0, handle, record.data(), 4, 4, 13, 60, nullptr, 1), 1)
            << Transcript();
        // The picked record begins with its NUL-terminated code.
        EXPECT_STREQ(reinterpret_cast<const char*>(record.data()), c.pick) << Transcript();
        EXPECT_FALSE(Saw("\"S1 ")) << Transcript();
        EXPECT_FALSE(Saw("\"S4 ")) << Transcript();
        ASSERT_EQ(BtrStat(handle, stat), 0);
        TagFileSpec after;
        std::memcpy(&after, stat, sizeof after);
        // The key count must match the one read before the run, so the sort index made for a start
        // text is gone again.
        EXPECT_EQ(after.KeyCount, before.KeyCount);
        EXPECT_EQ(Key(handle), 0);
    }
}

}  // namespace

namespace {

// The transactions of one product: only its own rows, "last" on its last
// one; without a code every transaction is listed.
TEST_F(FlyLookups, ProductTransactionsKeepToTheProduct)
{
    // Each row text is a two-character product code, a space and a transaction number.
    for (const char* row : {"P0 1", "P1 1", "P1 2", "P1 3", "P2 1"}) {
        TagProductActivity a{};
        // "%.2s" keeps only the code part.
        std::snprintf(a.Code, sizeof a.Code, "%.2s", row);
        // The number is stored right-aligned in 10 characters, so "1" is stored as nine spaces
        // then "1".
        std::snprintf(a.Number, sizeof a.Number, "%10s", row + 3);
        const uint16_t handle = Open(FileNo::ProductActivity);
        char key[256] = {};
        ASSERT_EQ(BtrWrite(B_INSERT, handle, key, &a, sizeof a), 0) << row;
    }
    const uint16_t handle = Open(FileNo::ProductActivity);
    struct Case {
        const char* product;
        const char* script;
        int picked;
        const char* code;
        const char* number;
    };
    // P1 lists its transactions 1 to 3: Down past the last and Up past the first stay put. P9 has
    // none, and with no product End reaches the last transaction of the file, P2's number 1.
    const Case cases[] = {
        {"P1", "key Enter\n", 1, "P1", "1"},
        {"P1", "key End\nkey Enter\n", 1, "P1", "3"},
        {"P1", "key End\nkey Down\nkey Enter\n", 1, "P1", "3"},
        {"P1", "key Home\nkey Up\nkey Enter\n", 1, "P1", "1"},
        {"P9", "key Enter\n", 0, "", ""},
        {nullptr, "key End\nkey Enter\n", 1, "P2", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.product ? c.product : "-") + " " + c.script);
        FxTranscriptClear();
        ASSERT_EQ(FxScriptLoad(c.script), 0);
        TagProductActivity a{};
        EXPECT_EQ(FlyProdTrans(c.product, 0, handle, &a, 4, 4, 13, 70), c.picked) << Transcript();
        EXPECT_TRUE(Saw("list open \"Product Transactions\"")) << Transcript();
        EXPECT_STREQ(a.Code, c.code) << Transcript();
        // The number field is copied into a buffer one byte longer, which gives it a NUL; then its
        // leading spaces are trimmed before the compare.
        char number[sizeof a.Number + 1] = {};
        std::memcpy(number, a.Number, sizeof a.Number);
        EXPECT_STREQ(
            std::string(number).erase(0, std::string(number).find_first_not_of(' ')).c_str(),
            c.number)
            << Transcript();
        // Only a run for one product must hide the other products' rows.
        if (c.product != nullptr) {
            EXPECT_FALSE(Saw("\"P0 ")) << Transcript();
            EXPECT_FALSE(Saw("\"P2 ")) << Transcript();
        }
    }
}

// Promotional prices: a number typed into the list is right-aligned as the
// numbers are stored; the pick is the next run's start.
TEST_F(FlyLookups, PromotionNumbersAreSearchedRightAligned)
{
    // Each number is stored right-aligned in 10 characters, with "sale" and the number as its
    // description.
    for (const char* number : {"7", "12", "100"}) {
        PromotionHeaderRecord h{};
        std::snprintf(h.Number, sizeof h.Number, "%10s", number);
        std::snprintf(h.Description, sizeof h.Description, "sale %s", number);
        const uint16_t handle = Open(FileNo::PromotionHeader);
        char key[256] = {};
        ASSERT_EQ(BtrWrite(B_INSERT, handle, key, &h, sizeof h), 0) << number;
    }
    const uint16_t handle = Open(FileNo::PromotionHeader);
    PromotionHeaderRecord h{};
    FxTranscriptClear();
    // The typed "12" must be right-aligned to "        12" to meet the stored number.
    ASSERT_EQ(FxScriptLoad("type 12\nkey Enter\n"), 0);
    ASSERT_EQ(FlyPromoPrices(nullptr, 0, handle, &h, 4, 4, 13, 60, nullptr), 1) << Transcript();
    EXPECT_TRUE(Saw("list open \"Promotional Prices\"")) << Transcript();
    EXPECT_STREQ(h.Description, "sale 12") << Transcript();
    // The last pick is kept in its stored form, padding included.
    EXPECT_STREQ(DocLookUpLastPick(LOOKUP_PROMOTIONS), "        12");
    FxTranscriptClear();
    // The second run starts at the last pick, 12, and one row down is the promotion numbered 100.
    ASSERT_EQ(FxScriptLoad("key Down\nkey Enter\n"), 0);
    ASSERT_EQ(FlyPromoPrices(nullptr, 0, handle, &h, 4, 4, 13, 60, nullptr), 1) << Transcript();
    EXPECT_STREQ(h.Description, "sale 100") << Transcript();
}

}  // namespace

// The dictionary's columns of one table (TERM: CODE, CUTOFFDAY, DESCRIPTION,
// DISCDAY, DISCPERCENT, DUEDAY, MODE, NEXTMONTH by name): the table's rows
// only, opened on the start column when the table has it.
TEST_F(FlyLookups, ColumnLookupKeepsToItsTable)
{
    struct Case {
        const char* table;
        const char* start;
        const char* script;
        const char* picked;  // nullptr: nothing
        const char* firstRow;
    };
    // "term" in small letters still finds the TERM table. The start "DUE" opens on DUEDAY, so no
    // first row is checked; "ZZZ" is past every column and opens on CODE. Typing "disc" lands on
    // DISCDAY, the first column at or after it. An unknown table picks nothing, and so does Esc.
    const Case cases[] = {
        {"TERM", nullptr, "key Enter\n", "CODE", "CODE"},
        {"term", nullptr, "key End\nkey Down\nkey Down\nkey Enter\n", "NEXTMONTH", "CODE"},
        {"TERM", "DUE", "key Enter\n", "DUEDAY", nullptr},
        {"TERM", "ZZZ", "key Enter\n", "CODE", "CODE"},
        {"TERM", nullptr, "key Home\nkey Up\nkey Enter\n", "CODE", "CODE"},
        {"TERM", nullptr, "type disc\nkey Enter\n", "DISCDAY", "CODE"},
        {"NOSUCHTABLE", nullptr, "key Enter\n", nullptr, nullptr},
        {"TERM", nullptr, "key Esc\n", nullptr, "CODE"},
    };
    const uint16_t handle = Open(FileNo::DictionaryColumns);
    // Key 0 is set before the cases, and every case must leave it active.
    ASSERT_EQ(BtrSetDefaults(handle, 0, -1), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + (c.start ? c.start : "-") + " " + c.script);
        TagDictionaryRecord record{};
        FxTranscriptClear();
        ASSERT_EQ(FxScriptLoad(c.script), 0);
        // The answer is kept so it can be checked both ways below.
        const int picked = FlyColumns(c.table, c.start, handle, &record, 4, 4, 13, 60);
        EXPECT_TRUE(Saw("list open \" Column LookUp \"")) << Transcript();
        if (c.firstRow != nullptr) {
            EXPECT_TRUE(Saw(std::string("list row 1 > \"") + c.firstRow)) << Transcript();
        }
        // RATE is never drawn, though the table's name is only a prefix of the match.
        EXPECT_FALSE(Saw("\"RATE")) << Transcript();
        if (c.picked == nullptr) {
            EXPECT_EQ(picked, 0) << Transcript();
        } else {
            ASSERT_EQ(picked, 1) << Transcript();
            // The column name may fill all 16 bytes without a NUL, so strnlen bounds it, and only
            // the expected prefix is compared.
            EXPECT_EQ(std::string(record.ColumnName, strnlen(record.ColumnName, 16))
                          .substr(0, std::strlen(c.picked)),
                      c.picked);
            EXPECT_EQ(std::string(record.TableName, 4), "TERM");
        }
        EXPECT_EQ(Key(handle), 0);
    }
}

// The accounts of another company: the data folder's account file (under
// the accounting name) lists active accounts only; a folder without one
// shows the message of where the folder came from.
TEST_F(FlyLookups, AccountOfCompanyOpensTheAccountingFileOfTheFolder)
{
    std::vector<uint8_t> record(569, 0);
    FxTranscriptClear();
    ASSERT_EQ(FxScriptLoad("key Enter\n"), 0);
    // With no accounting account file in the folder the lookup answers 0 and says the file could
    // not be opened.
    EXPECT_EQ(FlyAccountOfCompany(nullptr, -1, record.data()), 0);
    EXPECT_TRUE(Saw("could not be opened")) << Transcript();
    FxTranscriptClear();
    ASSERT_EQ(FxScriptLoad("key Enter\n"), 0);
    // Called with 3 instead of -1, it answers 0 with the message that no accounting company was
    // found.
    EXPECT_EQ(FlyAccountOfCompany(nullptr, 3, record.data()), 0);
    EXPECT_TRUE(Saw("No accounting company was found")) << Transcript();

    // Three accounts, the middle one inactive.
    Put(FileNo::Accounts, 569, 3, 73, "1000", "cash");
    Put(FileNo::Accounts, 569, 3, 73, "2000", "closed", 'I');
    Put(FileNo::Accounts, 569, 3, 73, "3000", "sales");
    // The handles are closed and forgotten before the file is copied, so TearDown does not close
    // them twice.
    for (uint16_t h : handles_)
        BtrCloseFile(h);
    handles_.clear();
    // The accounting file name of the accounts file number; the copy below is stored under it.
    const char* name = GetAccountingDataFileName(bwps::No(FileNo::Accounts));
    ASSERT_NE(name, nullptr);
    // The company's own accounts file is copied into the data folder under that name, over any
    // file already there.
    fs::copy_file(GetDataFilePath(bwps::No(FileNo::Accounts)), data_ + "/" + name,
                  fs::copy_options::overwrite_existing);
    FxTranscriptClear();
    // Down from 1000 skips the inactive 2000 and lands on 3000.
    ASSERT_EQ(FxScriptLoad("key Down\nkey Enter\n"), 0);
    EXPECT_EQ(FlyAccountOfCompany(nullptr, -1, record.data()), 1) << Transcript();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data())), "3000") << Transcript();
    EXPECT_FALSE(Saw("closed")) << Transcript();
}

// Master items and their products: Enter on a master item opens the list of
// its products (an empty one for a master without products); a product
// picked there ends both lists, fills the caller's product buffer and is
// where the next product lookup starts; Esc in it comes back to the masters.
TEST_F(FlyLookups, MasterItemDrillsDownToItsProducts)
{
    // Each write opens its own handle through Open, which TearDown closes.
    auto putMaster = [&](const char* code, const char* description) {
        TagMasterItem m{};
        std::snprintf(m.Code, sizeof m.Code, "%s", code);
        std::snprintf(m.Description, sizeof m.Description, "%s", description);
        char key[256] = {};
        ASSERT_EQ(BtrWrite(B_INSERT, Open(FileNo::MasterItems), key, &m, sizeof m), 0);
    };
    // The product's description reads "S1-A of M1", and its MasterCode ties it to its master.
    auto putProduct = [&](const char* code, const char* master) {
        TagProduct p{};
        std::snprintf(p.Code, sizeof p.Code, "%s", code);
        std::snprintf(p.Description, sizeof p.Description, "%s of %s", code, master);
        std::snprintf(p.MasterCode, sizeof p.MasterCode, "%s", master);
        char key[256] = {};
        ASSERT_EQ(BtrWrite(B_INSERT, Open(FileNo::Products), key, &p, sizeof p), 0);
    };
    putMaster("M1", "shirts");
    putMaster("M2", "no products");
    putProduct("S1-A", "M1");
    putProduct("S1-B", "M1");
    // X9 belongs to M3, which has no master record, so no list may show it.
    putProduct("X9", "M3");
    const uint16_t masters = Open(FileNo::MasterItems);
    const uint16_t products = Open(FileNo::Products);

    TagMasterItem master{};
    TagProduct product{};
    // no product buffer in pick-product mode: 32 at once, nothing shown
    FxTranscriptClear();
    // In pick-product mode with a null product buffer the lookup answers 32 at once and opens no
    // list.
    EXPECT_EQ(
        FlyMasterItems(nullptr, 0, masters, &master, 4, 4, 13, 60, nullptr, 1, products, nullptr),
        32);
    EXPECT_FALSE(Saw("list open")) << Transcript();

    struct Case {
        const char* script;
        int answer;
        const char* master;   // picked master, or ""
        const char* product;  // picked product, or ""
        const char* seen;     // a row the product list shows
        const char* unseen;   // ... and one it does not
    };
    // First case: Enter on M1 opens its products and Down then Enter picks S1-B. Second: M2's
    // product list is empty, and two Escs leave both lists. Third: Esc goes back from M1's
    // products to the masters, and Esc there ends with 0.
    const Case cases[] = {
        {"key Enter\nkey Down\nkey Enter\n", 1, "M1", "S1-B", "\"S1-A", "\"X9"},
        {"key Down\nkey Enter\nkey Esc\nkey Esc\n", 0, "", "", "list empty", "\"S1-A"},
        {"key Enter\nkey Esc\nkey Down\nkey Esc\n", 0, "", "", "\"S1-B", "\"X9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Both buffers are zeroed, so a cancelled run shows as empty codes.
        std::memset(&master, 0, sizeof master);
        std::memset(&product, 0, sizeof product);
        FxTranscriptClear();
        ASSERT_EQ(FxScriptLoad(c.script), 0);
        EXPECT_EQ(FlyMasterItems(nullptr, 0, masters, &master, 4, 4, 13, 60, nullptr, 1, products,
                                 &product),
                  c.answer)
            << Transcript();
        EXPECT_TRUE(Saw("list open \"Master Items\"")) << Transcript();
        EXPECT_TRUE(Saw("list open \"Products\"")) << Transcript();
        EXPECT_TRUE(Saw("- FlyMItem")) << Transcript();
        EXPECT_TRUE(Saw(c.seen)) << Transcript();
        EXPECT_FALSE(Saw(c.unseen)) << Transcript();
        EXPECT_STREQ(master.Code, c.master);
        EXPECT_STREQ(product.Code, c.product);
    }
    // The last picks are those of the first case; the cancels after it did not overwrite them.
    EXPECT_STREQ(LookUpLastPickCode(LOOKUP_PRODUCTS), "S1-B");
    EXPECT_STREQ(LookUpLastPickCode(LOOKUP_MASTER_ITEMS), "M1");
    FxTranscriptClear();
    ASSERT_EQ(FxScriptLoad("key Enter\n"), 0);
    // The product lookup's next run searches for S1-B, the pick made through the master list.
    ASSERT_EQ(FlyProducts(nullptr, 0, products, &product, 4, 4, 13, 60, nullptr, 0), 1)
        << Transcript();
    EXPECT_TRUE(Saw("list search \"S1-B\"")) << Transcript();
    EXPECT_EQ(Key(products), 0);

    // without pick-product mode Enter picks the master item
    FxTranscriptClear();
    ASSERT_EQ(FxScriptLoad("key Down\nkey Enter\n"), 0);
    // In plain mode with no products handle or buffer, Down then Enter picks M2 itself.
    EXPECT_EQ(FlyMasterItems(nullptr, 0, masters, &master, 4, 4, 13, 60, nullptr, 0, 0, nullptr),
              1);
    EXPECT_STREQ(master.Code, "M2");
    EXPECT_FALSE(Saw("list open \"Products\"")) << Transcript();
}

// Serial numbers: 'L' lists all of them, another letter those whose
// availability is that letter.
TEST_F(FlyLookups, SerialNumbersFollowTheStatusLetter)
{
    const uint16_t handle = Open(FileNo::SerialNumbers);
    const struct {
        const char* code;
        const char* serial;
        char available;
    } units[] = {{"P1", "SN-1", 'Y'}, {"P1", "SN-2", 'N'}, {"P2", "SN-3", 'Y'}};
    for (const auto& u : units) {
        TagSerialNumber r{};
        std::snprintf(r.Code, sizeof r.Code, "%s", u.code);
        std::snprintf(r.Serial, sizeof r.Serial, "%s", u.serial);
        r.Available = u.available;
        char key[256] = {};
        ASSERT_EQ(BtrWrite(B_INSERT, handle, key, &r, sizeof r), 0);
    }
    struct Case {
        char status;
        const char* script;
        const char* picked;
        std::vector<const char*> shown, hidden;
    };
    // 'L' lists every serial, and End gives SN-3. 'Y' lists SN-1 and SN-3 and hides SN-2. 'N'
    // lists only SN-2.
    const Case cases[] = {
        {'L', "key End\nkey Enter\n", "SN-3", {"SN-1", "SN-2", "SN-3"}, {}},
        {'Y', "key End\nkey Enter\n", "SN-3", {"SN-1", "SN-3"}, {"SN-2"}},
        {'N', "key Enter\n", "SN-2", {"SN-2"}, {"SN-1", "SN-3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        bwps::lookups::Reset();  // each run starts without a last pick
        TagSerialNumber picked{};
        FxTranscriptClear();
        ASSERT_EQ(FxScriptLoad(c.script), 0);
        // The status letter comes before the placement numbers; every case picks a row and answers
        // 1.
        ASSERT_EQ(FlySerialNumbers(nullptr, 0, handle, &picked, c.status, 4, 4, 13, 60, nullptr), 1)
            << Transcript();
        EXPECT_TRUE(Saw("list open \"Serial Numbers\"")) << Transcript();
        EXPECT_STREQ(picked.Serial, c.picked);
        for (const char* s : c.shown)
            EXPECT_TRUE(Saw(s)) << s << Transcript();
        for (const char* s : c.hidden)
            EXPECT_FALSE(Saw(s)) << s << Transcript();
        EXPECT_EQ(Key(handle), 0);
    }
}

// Form variables: the category question of the form's group, the list of
// that category only, the brace text of the pick, and the keys that set a
// variable from the list (each written to the file at once).
class FormVariables : public FlyLookups {
protected:
    // The cases hold their own variables: the shipped dictionary is emptied.
    void SetUp() override
    {
        // The base SetUp makes the company first; the variables file is emptied after it.
        FlyLookups::SetUp();
        const uint16_t handle = Open(FileNo::FormVariables);
        TagColumnVar v{};
        char key[256] = {};
        BtrSetDefaults(handle, 0, -1);
        // Each pass reads the first record under key 0 and deletes it, until the read fails on an
        // empty file.
        while (BtrGet(B_GET_FIRST, handle, key, &v, sizeof v) == 0)
            ASSERT_EQ(BtrWrite(B_DELETE, handle, key, &v, sizeof v), 0);
    }

    // The name, category, number, type, width and date format are set; justify is 'N', fill stays
    // zero and the description is fixed.
    void PutVariable(const char* name, int16_t category, int16_t number, int16_t type,
                     int16_t width, int16_t format = 0)
    {
        TagColumnVar v{};
        std::snprintf(v.Name, sizeof v.Name, "%s", name);
        v.Category = category;
        v.Number = number;
        v.Type = type;
        v.Width = width;
        v.DateFormat = format;
        v.Justify = 'N';
        // The description is padded with spaces to 39 characters, which the description tests trim
        // off again.
        std::snprintf(v.Description, sizeof v.Description, "%-39s", "about it");
        char key[256] = {};
        ASSERT_EQ(BtrWrite(B_INSERT, Open(FileNo::FormVariables), key, &v, sizeof v), 0);
    }

    TagColumnVar Stored(const char* name)
    {
        const uint16_t handle = Open(FileNo::FormVariables);
        TagColumnVar v{};
        char key[256] = {};
        // At most 19 characters of the name go into the key, followed by a NUL.
        std::snprintf(key, 20, "%s", name);
        BtrSetDefaults(handle, 0, -1);
        // The first variable at or after the name under key 0 is returned; a failed read is an
        // EXPECT, and the zeroed record comes back.
        EXPECT_EQ(BtrGet(B_GET_GE, handle, key, &v, sizeof v), 0);
        return v;
    }
};

TEST_F(FormVariables, GroupQuestionListsItsCategoryAndPickGivesTheBraceText)
{
    PutVariable("NAME", 10, 1, 2, 10);
    PutVariable("CITY", 10, 2, 2, 6);
    PutVariable("OTHER", 5, 1, 2, 8);
    struct Case {
        int group;
        const char* script;
        short answer;
        const char* text;
    };
    // The brace text is filled with dots up to the variable's width: {NAME} is 6 characters, so
    // width 10 adds 4 dots, CITY at width 6 needs none, and OTHER at width 8 gets one. Group 0
    // with no script asks nothing and answers 0.
    const Case cases[] = {
        {3, "answer Document\nkey Enter\n", 1, "{NAME....}"},
        {3, "answer Document\nkey Down\nkey Enter\n", 1, "{CITY}"},
        {3, "answer Document\nkey Esc\n", 0, ""},
        {1, "answer Document\nkey Enter\n", 1, "{OTHER.}"},
        {0, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The group is set before each run, and the lookup takes it from there.
        SetVariableLookUpGroup(c.group);
        char text[FORM_VARIABLE_TEXT_SIZE];
        // The text is prefilled with 'x', so an empty result shows the lookup wrote its empty
        // string.
        std::memset(text, 'x', sizeof text);
        FxTranscriptClear();
        ASSERT_EQ(FxScriptLoad(c.script), 0);
        EXPECT_EQ(FlyFormVariables(4, 4, 13, 70, text), c.answer) << Transcript();
        EXPECT_STREQ(text, c.text) << Transcript();
        // Only group 3 is checked for the category question and for hiding category 5's OTHER.
        if (c.group == 3) {
            EXPECT_TRUE(Saw("Which variables")) << Transcript();
            EXPECT_FALSE(Saw("\"OTHER")) << Transcript();
        }
    }
}

TEST_F(FormVariables, KeysOfTheListWriteTheVariable)
{
    PutVariable("AMOUNT", 7, 1, 10, 12);
    PutVariable("DATE", 7, 2, 3, 8, 1);
    struct Case {
        const char* script;
        const char* name;
        char justify;
        char fill;
        int16_t format;
        int16_t width;
        bool refused;  // message 671
    };
    // The cases run in order on the same stored variables, and each key writes at once, so each
    // case starts from where the last left off. F7 turns AMOUNT's justify from N to L, and three
    // more presses bring it back to N. Two F8s set fill F. F8 on DATE is refused with message 671.
    // Shift+F4 steps DATE's format to 2 and then to 3, widening it to 10 and 14, and seven more
    // presses bring it back to format 1 and width 8. Shift+F4 on AMOUNT changes nothing.
    const Case cases[] = {
        {"key F7\nkey Esc\n", "AMOUNT", 'L', '\0', 0, 12, false},
        {"key F7\nkey F7\nkey F7\nkey Esc\n", "AMOUNT", 'N', '\0', 0, 12, false},
        {"key F8\nkey F8\nkey Esc\n", "AMOUNT", 'N', 'F', 0, 12, false},
        {"key Down\nkey F8\nkey Enter\nkey Esc\n", "DATE", 'N', '\0', 1, 8, true},
        {"key Down\nkey Shift+F4\nkey Esc\n", "DATE", 'N', '\0', 2, 10, false},
        {"key Down\nkey Shift+F4\nkey Esc\n", "DATE", 'N', '\0', 3, 14, false},
        {"key Down\nkey Shift+F4\nkey Shift+F4\nkey Shift+F4\nkey Shift+F4\nkey Shift+F4\nkey "
         "Shift+F4\n"
         "key Shift+F4\nkey Esc\n",
         "DATE", 'N', '\0', 1, 8, false},
        {"key Shift+F4\nkey Esc\n", "AMOUNT", 'N', 'F', 0, 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        TagColumnVar picked{};
        FxTranscriptClear();
        ASSERT_EQ(FxScriptLoad(c.script), 0);
        // Every script ends with Esc, so nothing is picked and the answer is 0.
        EXPECT_EQ(FlyVariables(7, -1, &picked, 4, 4, 13, 70), 0) << Transcript();
        EXPECT_EQ(Saw("no fill choice"), c.refused) << Transcript();
        // The stored record is read back, since the keys write to the file and not only to the
        // list.
        const TagColumnVar v = Stored(c.name);
        EXPECT_EQ(v.Justify, c.justify);
        EXPECT_EQ(v.Fill, c.fill);
        // The unary plus turns the short fields into ints for the comparison and its message.
        EXPECT_EQ(+v.DateFormat, c.format);
        EXPECT_EQ(+v.Width, c.width);
    }
    // the list shows the date text of a date variable's format
    FxTranscriptClear();
    ASSERT_EQ(FxScriptLoad("key Down\nkey Enter\n"), 0);
    TagColumnVar picked{};
    // Down then Enter picks DATE, and the answer is 1.
    EXPECT_EQ(FlyVariables(7, -1, &picked, 4, 4, 13, 70), 1) << Transcript();
    EXPECT_STREQ(picked.Name, "DATE");
    // DATE was stored with format 1, and after the Shift+F4 cases it is back at format 1.
    EXPECT_TRUE(Saw("MM/DD/YY")) << Transcript();
}

// A list of a category without variables shows no row: its keys change no
// variable, whatever record the file was read at last.
TEST_F(FormVariables, KeysOfAnEmptyListChangeNoVariable)
{
    PutVariable("AMOUNT", 7, 1, 10, 12);
    FxTranscriptClear();
    // Every key that changes a variable is pressed once on the empty list, then Esc.
    ASSERT_EQ(FxScriptLoad("key F7\nkey F8\nkey Shift+F4\nkey F9\nkey F10\nkey Esc\n"), 0);
    TagColumnVar picked{};
    // Category 9 has no variables, so the list is empty; AMOUNT is in category 7.
    EXPECT_EQ(FlyVariables(9, -1, &picked, 4, 4, 13, 70), 0) << Transcript();
    EXPECT_TRUE(Saw("list empty")) << Transcript();
    // F9 must not start the description screen when there is no row.
    EXPECT_FALSE(Saw("run begin RSVARDESCRIPTION")) << Transcript();
    const TagColumnVar v = Stored("AMOUNT");
    EXPECT_EQ(v.Justify, 'N');
    EXPECT_EQ(v.Fill, '\0');
    // The first 8 characters of the stored description are still the ones PutVariable wrote.
    EXPECT_EQ(std::string(v.Description, 8), "about it");
}

// F3 of the customer list opens the history of the customer under the
// cursor (not in this build: said so) and the list goes on on that row.
TEST_F(FlyLookups, CustomerHistoryKeyKeepsTheHighlightedCustomer)
{
    // The session's user level is set to the supervisor level before the customer list opens.
    GetSessionPaths()->UserLevel = BWPS_SUPERVISOR_LEVEL;  // holds every right
    Put(FileNo::Customers, 795, 53, 69, "C1", "first");
    Put(FileNo::Customers, 795, 53, 69, "C2", "second");
    const uint16_t handle = Open(FileNo::Customers);
    std::vector<uint8_t> record(795, 0);
    FxTranscriptClear();
    // Down to C2, F3 for its history, Esc back to the list, and Enter picks the same row.
    ASSERT_EQ(FxScriptLoad("key Down\nkey F3\nkey Esc\nkey Enter\n"), 0);
    ASSERT_EQ(FlyCustomers(nullptr, 0, handle, record.data(), 4, 4, 13, 60, nullptr, 0), 1)
        << Transcript();
    // The history screen got C2 in its first field, the highlighted customer.
    EXPECT_TRUE(Saw("field 1 enter \"C2\"")) << "the history of the highlighted customer\n"
                                             << Transcript();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data())), "C2") << Transcript();
}

// The distinct values of one customer column (6, the interface code) among
// the active customers, in the column's order.
TEST_F(FlyLookups, CustomerValuePickerListsEachActiveValueOnce)
{
    struct Case {
        const char* start;
        const char* script;
        int answer;
        const char* value;  // after the run
    };
    bwpstest::FileStat before{};
    // The customer file's key count is read before any run, for the check at the end.
    ASSERT_TRUE(bwpstest::StatFile(GetDataFilePath(bwps::No(FileNo::Customers)), before));
    {
        // an empty customer file: an empty list
        CCustLookDlg dialog(6, 294);
        // The empty file case answers 0 to Enter and draws the list as empty.
        char value[16] = "";
        FxTranscriptClear();
        ASSERT_EQ(FxScriptLoad("key Enter\n"), 0);
        EXPECT_EQ(dialog.LookUp(value), 0) << Transcript();
        EXPECT_TRUE(Saw("list empty")) << Transcript();
    }
    const struct {
        const char* code;
        const char* value;
        char status;
    } customers[] = {{"C1", "B", 'A'}, {"C2", "A", 'A'}, {"C3", "A", 'A'}, {"C4", "D", 'I'}};
    for (const auto& c : customers)
        Put(FileNo::Customers, 795, 6, 69, c.code, c.value, c.status);
    // Enter takes A, the first in the column's order. Down gives B, and three Downs stop at B, the
    // last. The start "b" and a typed "b" both land on B whatever the case. Esc answers 0 and
    // keeps the start "A".
    const Case cases[] = {
        {"", "key Enter\n", 1, "A"},
        {"", "key Down\nkey Enter\n", 1, "B"},
        {"", "key Down\nkey Down\nkey Down\nkey Enter\n", 1, "B"},
        {"b", "key Enter\n", 1, "B"},
        {"", "type b\nkey Enter\n", 1, "B"},
        {"A", "key Esc\n", 0, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        CCustLookDlg dialog(6, 294);
        char value[16] = {};
        // The start text goes into the value buffer, which the pick overwrites.
        std::snprintf(value, sizeof value, "%s", c.start);
        FxTranscriptClear();
        ASSERT_EQ(FxScriptLoad(c.script), 0);
        EXPECT_EQ(dialog.LookUp(value), c.answer) << Transcript();
        EXPECT_STREQ(value, c.value) << Transcript();
        EXPECT_TRUE(Saw("list open \"Customers\"")) << Transcript();
        // D belongs only to the inactive customer and is never listed; no third row exists, since
        // only two distinct values are active.
        EXPECT_FALSE(Saw("\"D")) << Transcript();
        EXPECT_FALSE(Saw("row 3")) << Transcript();
    }
    // a column the dictionary lacks: nothing shown, the value kept
    CCustLookDlg dialog(999, 294);
    // The value starts as "kept"; a column the dictionary lacks must leave it unchanged.
    char value[16] = "kept";
    FxTranscriptClear();
    EXPECT_EQ(dialog.LookUp(value), 0);
    EXPECT_STREQ(value, "kept");
    EXPECT_FALSE(Saw("list open")) << Transcript();
    // no supplemental index is left on the customer file
    bwpstest::FileStat after{};
    ASSERT_TRUE(bwpstest::StatFile(GetDataFilePath(bwps::No(FileNo::Customers)), after));
    // The picker's runs must leave the customer file with the key count it had before.
    EXPECT_EQ(after.keyCount, before.keyCount);
}

// Type-ahead: the codes that begin with the typed text in any case, shown
// in the field's drop list; the active sources skip inactive records over
// an index that goes with them; billing items by prefix.
TEST_F(FlyLookups, TypeAheadListsTheCodesThatBeginWithTheText)
{
    Put(FileNo::Products, 668, 2, 86, "AB10", "first");
    // AB15 matches "ab" but is inactive, so only the plain product source lists it.
    Put(FileNo::Products, 668, 2, 86, "AB15", "inactive", 'I');
    // The small-letter code ab20 still matches "ab", since the match ignores case.
    Put(FileNo::Products, 668, 2, 86, "ab20", "second");
    Put(FileNo::Products, 668, 2, 86, "AC30", "third");
    Put(FileNo::BillingCodes, 89, 2, 0, "ABC", "billing");
    Put(FileNo::MessageCodes, 130, 3, 0, "ABM", "message");
    bwpstest::FileStat before{};
    ASSERT_TRUE(bwpstest::StatFile(GetDataFilePath(bwps::No(FileNo::Products)), before));

    struct Case {
        const char* name;
        std::function<AutoFill*()> make;
        const char* text;
        const char* script;
        std::vector<std::string> shown;  // the drop list, in order
        const char* chosen;
    };
    // The product source lists AB10, AB15 and ab20, and "pick 3" takes ab20. The active source
    // leaves out AB15, so ab20 is second. "zz" matches nothing, and the code ends up empty. For
    // the billing source, "C a" lists billing codes and "M a" message codes, each shown with its
    // letter; "a" alone lists active products, AC30 included.
    const Case cases[] = {
        {"product",
         [] { return new AutoLookupProduct(0); },
         "ab",
         "pick 3\n",
         {"AB10  first", "AB15  inactive", "ab20  second"},
         "ab20"},
        {"active product",
         [] { return new AutoLookupActiveProd(0); },
         "ab",
         "pick 2\n",
         {"AB10  first", "ab20  second"},
         "ab20"},
        {"nothing", [] { return new AutoLookupProduct(0); }, "zz", "# no list to answer\n", {}, ""},
        {"billing code",
         [] { return new AutoLookupBillingItem(false); },
         "C a",
         "key Enter\n",
         {"C ABC  billing"},
         "C ABC"},
        {"message",
         [] { return new AutoLookupBillingItem(false); },
         "M a",
         "pick 1\n",
         {"M ABM  message"},
         "M ABM"},
        {"billing product",
         [] { return new AutoLookupBillingItem(false); },
         "a",
         "key Esc\n",
         {"AB10  first", "ab20  second", "AC30  third"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new source from its factory, and it is deleted after the case.
        AutoFill* source = c.make();
        // The code starts as "x", so an empty chosen code shows that the search wrote it.
        char code[32] = "x";
        FxTranscriptClear();
        ASSERT_EQ(FxScriptLoad(c.script), 0);
        AutoLookupChoose(source, c.text, 5, 10, code, sizeof code);
        // Each expected entry must appear at its own place in the drop list.
        for (size_t i = 0; i < c.shown.size(); ++i)
            EXPECT_TRUE(Saw("autofill " + std::to_string(i + 1) + " \"" + c.shown[i] + "\""))
                << Transcript();
        // No entry may follow the last expected one.
        EXPECT_FALSE(Saw("autofill " + std::to_string(c.shown.size() + 1) + " ")) << Transcript();
        EXPECT_STREQ(code, c.chosen) << Transcript();
        delete source;
        bwpstest::FileStat after{};
        ASSERT_TRUE(bwpstest::StatFile(GetDataFilePath(bwps::No(FileNo::Products)), after));
        // The key count is checked after every case, active source included, so no index is left
        // on the products file.
        EXPECT_EQ(after.keyCount, before.keyCount);
    }

    // the columns of the drop list
    AutoLookupProduct product(0);
    // The column definition starts zeroed, and DefineColumns must fill both titles and a first
    // width.
    AutoFill::Columns columns{};
    ASSERT_TRUE(product.DefineColumns(columns));
    EXPECT_STREQ(columns.title1, "Product Code");
    EXPECT_STREQ(columns.title2, "Description");
    EXPECT_GT(columns.width1, 0);
}

// The length a filter column takes in a record, by its data type: a text
// its picture's width and a NUL, a time at least 11, a type without a
// fixed length none.
TEST_F(FlyLookups, AFilterColumnsLengthFollowsItsType)
{
    const struct {
        int type;
        const char* picture;
        short length;
    } cases[] = {{1, "%c", 1},      {2, "%-10s", 11}, {3, "nn/nn/nnnn", 4}, {5, "%6d", 2},
                 {10, "%12.2f", 8}, {12, "nn:nn", 4}, {13, "%5s", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(AutoFilterLookup::GetDataLen(c.type, c.picture), c.length);
    }
    // The character width of a time picture is 11.
    EXPECT_EQ(AutoFilterLookup::GetCharWidthA(12, "nn:nn"), 11);
    // A 20-wide text picture gives 21: its width and a NUL.
    EXPECT_EQ(AutoFilterLookup::GetCharWidthA(2, "%-20s"), 21);
}

// A search over the caller's own open file gives it back on its key and
// record.
TEST_F(FlyLookups, TypeAheadPutsBackTheCallersKeyAndPosition)
{
    Put(FileNo::Products, 668, 2, 86, "AB10", "zulu");
    Put(FileNo::Products, 668, 2, 86, "AC30", "alpha");
    const uint16_t handle = Open(FileNo::Products);
    std::vector<uint8_t> record(668, 0);
    char key[256] = {};
    // Under key 1 the first record is the one described alpha, AC30, so the caller stands on a
    // record other than the one picked.
    ASSERT_EQ(BtrSetDefaults(handle, 1, -1), 0);
    ASSERT_EQ(BtrGet(B_GET_FIRST, handle, key, record.data(), 668), 0);  // "alpha": AC30
    const uint32_t where = Current(handle);
    for (bool active : {false, true}) {
        SCOPED_TRACE(active);
        // The source is given the caller's handle as a short, so it searches over that open file.
        AutoFill* source =
            active ? static_cast<AutoFill*>(new AutoLookupActiveProd(static_cast<short>(handle)))
                   : new AutoLookupProduct(static_cast<short>(handle));
        ASSERT_EQ(FxScriptLoad("key Enter\n"), 0);
        char code[32] = {};
        // Enter picks AB10, the first code that begins with "ab".
        EXPECT_EQ(AutoLookupChoose(source, "ab", 5, 10, code, sizeof code), 1);
        EXPECT_STREQ(code, "AB10");
        EXPECT_EQ(Key(handle), 1);
        // After the search the handle is back on AC30 under key 1.
        EXPECT_EQ(Current(handle), where);
        delete source;
        // Deleting the source does not change the handle's key.
        EXPECT_EQ(Key(handle), 1);
    }
}

// Alt+P prints the list to the report file: wide once the columns pass 80
// characters, the columns that would end past 136 left out.
namespace printing {

struct Row {
    // Six cells of 21 bytes: a 20-character picture and a NUL.
    char cells[6][21];
};
// The three rows and the current index are shared by ReadRow and Slots, which play the part of the
// list's data file.
Row g_rows[3];
int g_at = 0;

// Serves the list's reads from g_rows: first and last set the index, next and previous step it and
// answer end-of-file at either end without moving, and any other move is invalid. On success the
// row is copied into the list's record buffer.
int ReadRow(TagLookUp* l)
{
    switch (l->Data->Move) {
        case LK_MOVE_FIRST:
            g_at = 0;
            break;
        case LK_MOVE_LAST:
            g_at = 2;
            break;
        case LK_MOVE_NEXT:
            if (g_at >= 2)
                return B_END_OF_FILE;
            ++g_at;
            break;
        case LK_MOVE_PREVIOUS:
            if (g_at <= 0)
                return B_END_OF_FILE;
            --g_at;
            break;
        default:
            return B_INVALID_OPERATION;
    }
    std::memcpy(l->Data->Record, &g_rows[g_at], sizeof(Row));
    return 0;
}

// Keeps two saved positions: the keep moves store the current index in slot A or B, and the back
// moves restore it and reload that row into the record. Any other move answers 1.
int Slots(TagLookUp* l)
{
    TagLookUpData* d = l->Data;
    switch (d->Move) {
        case LK_KEEP_A:
            d->SlotA = static_cast<uint32_t>(g_at);
            return 0;
        case LK_KEEP_B:
            d->SlotB = static_cast<uint32_t>(g_at);
            return 0;
        case LK_BACK_A:
        case LK_BACK_B:
            // The slot is picked by the move, so LK_BACK_A reads SlotA and LK_BACK_B reads SlotB.
            g_at = static_cast<int>(d->Move == LK_BACK_A ? d->SlotA : d->SlotB);
            std::memcpy(d->Record, &g_rows[g_at], sizeof(Row));
            return 0;
        default:
            return 1;
    }
}

}  // namespace printing

TEST_F(FlyLookups, PrintedListIsWidePastEightyAndCutPastOneHundredThirtySix)
{
    // A printed list takes its heading from the company record.
    TagCompanyRecord company{};
    // GENERAL_KEY_SIZE - 1 bytes of the company key are copied into the record's key.
    std::memcpy(company.Key, GENERAL_KEY_COMPANY, GENERAL_KEY_SIZE - 1);
    std::snprintf(company.Name, sizeof company.Name, "Corner Shop");
    {
        uint16_t general = Open(FileNo::General);
        char key[256] = {};
        ASSERT_EQ(BtrWrite(B_INSERT, general, key, &company, sizeof company), 0);
    }
    // Each cell holds its row and column numbers, "r1c1" to "r3c6", so the printed text shows
    // which cells made it onto paper.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 6; ++c)
            std::snprintf(printing::g_rows[r].cells[c], 21, "r%dc%d", r + 1, c + 1);
    struct Case {
        int columns;
        int printed;  // columns on paper
        bool wide;
    };
    // Three columns stay within 80 characters; four make the page wide; of six, only five fit
    // before the cut at 136.
    const Case cases[] = {{3, 3, false}, {4, 4, true}, {6, 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        // One value-initialised entry more than the columns is made, after the last column.
        std::vector<TagLookUpField> fields(static_cast<size_t>(c.columns) + 1);
        for (int i = 0; i < c.columns; ++i) {
            TagLookUpField& f = fields[static_cast<size_t>(i)];
            std::snprintf(f.Title, sizeof f.Title, "Col%d", i + 1);
            // The doubled percent sign writes the picture "%-20s".
            std::snprintf(f.Picture, sizeof f.Picture, "%%-20s");
            f.Type = 2;
            // Each column's offset matches its cell in Row: 0, 21, 42 and so on.
            f.Offset = i * 21;
        }
        printing::Row record{};
        TagLookUp lookup{};
        TagLookUpData data{};
        uint8_t work[32] = {};
        data.RecordLength = sizeof record;
        data.Record = &record;
        lookup.Row = 2;
        lookup.Column = 2;
        lookup.Height = 10;
        lookup.Width = 70;
        lookup.Title = "Printed list";
        lookup.Columns = fields.data();
        lookup.Data = &data;
        lookup.WorkArea = work;
        lookup.StartMode = LK_START_FIRST;
        lookup.Read = printing::ReadRow;
        lookup.ReadAtPosition = printing::Slots;
        lookup.Print = PrintLookUpList;
        // Any list file from an earlier case is removed, so the file read below is this case's.
        fs::remove(data_ + "/" + LookUpListFileName());
        FxTranscriptClear();
        // The layout screen offers the list's file; the person picks File.
        // (a key waiting behind F10 would ask whether to stop printing)
        ASSERT_EQ(FxScriptLoad("key Down\nkey Alt+P\ntype File\nkey F10\n"), 0);
        // The script leaves the list by printing, so nothing is picked and the answer is 0.
        EXPECT_EQ(LookUpProcess(&lookup), 0) << Transcript();
        EXPECT_FALSE(Saw("stop now")) << Transcript();

        std::FILE* file = std::fopen((data_ + "/" + LookUpListFileName()).c_str(), "rb");
        ASSERT_NE(file, nullptr);
        std::string text;
        char buffer[4096];
        // The whole report file is read into one string.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, n);
        std::fclose(file);
        EXPECT_NE(text.find("Printed list"), std::string::npos) << text;
        size_t longest = 0;
        // The longest line is measured without a trailing carriage return: for "abc\r\n", b is 0
        // and e is 4, which gives length 3.
        for (size_t b = 0, e; b < text.size(); b = e + 1) {
            e = text.find('\n', b);
            if (e == std::string::npos)
                e = text.size();
            longest = std::max(longest, e - b - (e > b && text[e - 1] == '\r' ? 1 : 0));
        }
        EXPECT_EQ(longest > 80, c.wide) << text;
        // No line may pass 138 characters.
        EXPECT_LE(longest, 138u) << text;
        for (int r = 1; r <= 3; ++r)
            for (int i = 1; i <= 6; ++i) {
                const std::string cell = "r" + std::to_string(r) + "c" + std::to_string(i);
                // A cell and its column title must both appear exactly when the column is among
                // the printed ones; with six columns, column 6 is missing.
                EXPECT_EQ(text.find(cell) != std::string::npos, i <= c.printed) << cell << "\n"
                                                                                << text;
                const std::string caption = "Col" + std::to_string(i);
                EXPECT_EQ(text.find(caption) != std::string::npos, i <= c.printed) << caption;
            }
    }
}

// F9: the description in a screen of its own; F10 takes it (and the width
// of a variable whose width follows its description), Esc changes nothing.
TEST_F(FormVariables, DescriptionScreenTakesTheTextOnlyOnF10)
{
    PutVariable("NOTE", 7, 1, 2, 12);
    {
        // The stored NOTE record gets WidthFollows set, so its width then follows its description.
        TagColumnVar v = Stored("NOTE");
        v.WidthFollows = 1;
        const uint16_t handle = Open(FileNo::FormVariables);
        char key[256] = {};
        std::snprintf(key, 20, "%s", "NOTE");
        TagColumnVar old{};
        // The equal get puts the handle on NOTE, and the update then writes the changed copy.
        ASSERT_EQ(BtrGet(B_GET_EQUAL, handle, key, &old, sizeof old), 0);
        ASSERT_EQ(BtrWrite(B_UPDATE, handle, key, &v, sizeof v), 0);
    }
    struct Case {
        const char* script;
        const char* description;
        int16_t width;
    };
    // Esc leaves the description screen without taking the new words, and the second Esc closes
    // the list. F10 takes "new words" and sets the width to 9; "ab" sets it to 3.
    const Case cases[] = {
        {"key F9\nfield 1 new words\nkey Esc\nkey Esc\n", "about it", 12},
        {"key F9\nfield 1 new words\nkey F10\nkey Esc\n", "new words", 9},
        {"key F9\nfield 1 ab\nkey F10\nkey Esc\n", "ab", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        TagColumnVar picked{};
        FxTranscriptClear();
        ASSERT_EQ(FxScriptLoad(c.script), 0);
        // Every script ends in the list with Esc, so nothing is picked.
        EXPECT_EQ(FlyVariables(7, -1, &picked, 4, 4, 13, 70), 0) << Transcript();
        EXPECT_TRUE(Saw("Variable Description")) << Transcript();
        const TagColumnVar v = Stored("NOTE");
        std::string description(v.Description, sizeof v.Description);
        // The stored description is trimmed of trailing spaces and NULs; the set's length 2 makes
        // the NUL one of the trimmed characters.
        description.erase(description.find_last_not_of(" \0", std::string::npos, 2) + 1);
        EXPECT_EQ(description, c.description) << Transcript();
        // With WidthFollows set, the width after F10 comes from the new description.
        EXPECT_EQ(+v.Width, c.width);
    }
}
