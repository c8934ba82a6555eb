// The customer's satellite screens: the history viewer and its corrections,
// the further addresses and their default, and the dialer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "bwps/alt_addresses.h"
#include "bwps/records/addresses.h"
#include "bwps/records/general.h"
#include "bwps/records/options.h"
#include "bwps/records/sales.h"
#include "bwps/report_services.h"
#include "bwps/screens.h"
#include "bwps/settings.h"
#include "customers/customer_record.h"
#include "customers/dialer.h"
#include "customers/history_viewer.h"
#include "customers/purchase_history.h"
#include "tests/support/editor_fixture.h"

namespace fs = std::filesystem;

namespace bwps::test {
namespace {

// Fixture for the customer's satellite screens: each test starts with the customer, open-item,
// statistics, address and history files created and two customers, C1 and C2, stored; the derived
// fixtures call this SetUp first and add their own records on top.
class SatelliteTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        FxSetProductNumber(4);  // the point of sale's dictionary: the address list's columns
        for (FileNo f : {FileNo::Customers, FileNo::ReceivablesOpenItems,
                         FileNo::CustomerStatistics, FileNo::CustomerAddresses,
                         FileNo::CustomerHistoryDetail, FileNo::CustomerHistorySummary})
            Create(f);
        // Both customers exist in every test, so the history viewer and the address list have
        // owners to look up; C2 is also the code one history row types on the screen.
        Put(Customer("C1", "First Customer"));
        Put(Customer("C2", "Second Customer"));
    }
    // Starts from the values InitCustomer fills in and only then copies code and name; strncpy
    // copies at most size minus one bytes, so these calls never write the field's last byte.
    static CustomerRecord Customer(const char* code, const char* name)
    {
        CustomerRecord r{};
        customers::InitCustomer(r);
        std::strncpy(r.Code, code, sizeof r.Code - 1);
        std::strncpy(r.Name, name, sizeof r.Name - 1);
        return r;
    }
    // Stores the record keyed on its Code field; an ASSERT inside this void helper ends only the
    // helper on failure, not the calling test.
    void Put(const CustomerRecord& r)
    {
        ASSERT_EQ(bwpstest::PutRecord(Path(FileNo::Customers), r.Code, sizeof r.Code, &r, sizeof r),
                  0);
    }
};

// ---- the history viewer

class HistoryViewerTest : public SatelliteTest {
protected:
    // Scans every statistics record for the first whose Code and Kind (the year) both match; with
    // no match it returns a value-initialized record, so a year never saved reads as all zero
    // amounts, which the refused-letters row relies on for 2024.
    TagCustomerStatistics History(const char* code, int32_t year)
    {
        for (const auto& r : ReadAll<TagCustomerStatistics>(Path(FileNo::CustomerStatistics)))
            if (std::strcmp(r.Code, code) == 0 && r.Kind == year)
                return r;
        return TagCustomerStatistics{};
    }
    size_t HistoryCount()
    {
        return ReadAll<TagCustomerStatistics>(Path(FileNo::CustomerStatistics)).size();
    }
    void PutHistory(const TagCustomerStatistics& r)
    {
        // The key is the record's first 15 bytes: the lock test below builds the same key with the
        // code at byte 0 and the four-byte year at byte 11, and 11 + 4 = 15.
        ASSERT_EQ(bwpstest::PutRecord(Path(FileNo::CustomerStatistics), &r, 15, &r, sizeof r), 0);
    }
};

// One record for C1 and 2025 is stored first, then each row runs the viewer with a script and
// reads back what its save left for that customer and year.
TEST_F(HistoryViewerTest, CorrectionsAreSavedAndReadBack)
{
    TagCustomerStatistics stored{};
    std::strcpy(stored.Code, "C1");
    stored.Kind = 2025;
    stored.First[1] = 5;
    stored.First[12] = 7;  // beyond the store's twelve periods
    stored.Second[12] = 8;
    PutHistory(stored);
    struct Row {
        const char* what;
        const char* code;
        int year;
        const char* script;
        double first0, second0, first1;
        const char* seen;  // in the transcript (null: nothing asked)
    } rows[] = {
        {"no record for the year: the save creates it", "C1", 2026,
         "key F9\ntype 100\nkey Enter\ntype 40\nkey Enter\nkey F10\nkey Esc\n", 100, 40, 0,
         nullptr},
        {"an existing record keeps the amounts not corrected", "C1", 2025,
         "key F9\ntype 12.5\nkey Enter\nkey F10\nkey Esc\n", 12.5, 0, 5, nullptr},
        {"letters are refused at the amount", "C1", 2024,
         "key F9\ntype abc\nkey Enter\nkey F10\nkey Esc\n", 0, 0, 0,
         "This field takes a number: type digits"},
        {"the code typed on the screen", "", 2026,
         "type C2\nkey Enter\nkey F9\ntype 9\nkey Enter\nkey F10\nkey Esc\n", 9, 0, 0, nullptr},
    };
    // The rows share one statistics file, so the C1/2026 record the first row creates is still
    // there later; the fourth row writes under C2 and so under another key.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Copied into locals that the lambda captures by reference; an empty code is passed as
        // nullptr, so the viewer opens without a customer and the script types C2 itself.
        const std::string code = row.code;
        const int year = row.year;
        const std::string t =
            Run([&] { return RSViewCustHistory(code.empty() ? nullptr : code.c_str(), year); },
                row.script);
        // With no code passed the record belongs to C2, the customer the script typed.
        const char* owner = code.empty() ? "C2" : code.c_str();
        const TagCustomerStatistics r = History(owner, year);
        // The unary plus hands EXPECT_EQ a plain value rather than a reference to the record's
        // field.
        EXPECT_EQ(+r.First[0], row.first0) << t;
        EXPECT_EQ(+r.Second[0], row.second0) << t;
        EXPECT_EQ(+r.First[1], row.first1) << t;
        if (row.seen != nullptr) {
            EXPECT_TRUE(Has(t, row.seen)) << t;
        }
    }
    // Checked after every row ran: the second row's save rewrote this 2025 record, and the
    // thirteenth period must still read 7 and 8.
    EXPECT_EQ(+History("C1", 2025).First[12], 7)
        << "a thirteenth period the store does not have stays as read";
    EXPECT_EQ(+History("C1", 2025).Second[12], 8);
}

// The by-parameters entry is run with an empty parameter text and with cdno='C2'; after Esc it
// returns 1 either way, and the transcript shows field 1 entered with an empty string or with C2.
TEST_F(HistoryViewerTest, TheByParametersEntryOpensOnTheCustomerOrEmpty)
{
    struct Row {
        const char* params;
        const char* entered;
    } rows[] = {{"", "field 1 enter \"\""}, {"cdno='C2'", "field 1 enter \"C2\""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.params);
        // Run stores the function's return value here through its third argument.
        int result = 0;
        const std::string t =
            Run([&] { return ViewCustHistoryByParams(row.params); }, "key Esc\n", &result);
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(Has(t, row.entered)) << t;
    }
}

// The save reads the record under a lock; afterwards another station can
// take the record, for a new record and for one updated.
TEST_F(HistoryViewerTest, TheSaveLeavesNoLock)
{
    // Only period 0 is set; the same amounts are saved twice, so the first pass inserts C1/2026
    // into the freshly created file and the second updates that record.
    TagCustomerStatistics amounts{};
    amounts.First[0] = 3;
    for (const char* what : {"inserted", "updated"}) {
        SCOPED_TRACE(what);
        Table history;
        ASSERT_TRUE(history.Open(FileNo::CustomerStatistics).Ok());
        // 12 is the period count handed to the save.
        ASSERT_TRUE(customers::SaveCustomerHistory(history, "C1", 2026, amounts, 12).Ok());
        Table other;
        ASSERT_TRUE(other.Open(FileNo::CustomerStatistics).Ok());
        // The key places "C1" at byte 0 and the year's four bytes at bytes 11 to 14, the layout
        // PutHistory's 15-byte key covers.
        KeyBuffer key;
        std::memcpy(key.bytes, "C1", 2);
        const int32_t year = 2026;
        std::memcpy(key.bytes + 11, &year, 4);
        TagCustomerStatistics r{};
        // A second handle asks for the record with a no-wait lock: if the save still held its lock
        // the call returns an error at once instead of waiting, so the test fails rather than
        // hangs.
        EXPECT_TRUE(other.Get(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, key, r).Ok())
            << "the save left its lock";
        EXPECT_EQ(+r.First[0], 3);
        // Releases this handle's lock so the next pass's save can lock the record again.
        other.UnlockAll();
    }
}

// ---- further addresses

class AddressTest : public SatelliteTest {
protected:
    // Four addresses over three customers: C1 has two, "one street" being its default, while C0
    // and C2 have one each and neither is a default.
    void SetUp() override
    {
        SatelliteTest::SetUp();
        PutAddress("C0", 'N', "zero street");
        PutAddress("C1", 'Y', "one street");
        PutAddress("C1", 'N', "two street");
        PutAddress("C2", 'N', "three street");
    }
    void PutAddress(const char* customer, char isDefault, const char* line)
    {
        TagAltAddress a{};
        std::strcpy(a.Customer, customer);
        a.Default = isDefault;
        std::strcpy(a.Lines[0], line);
        std::strcpy(a.City, "Town");
        // The key is the address record's first 12 bytes.
        ASSERT_EQ(bwpstest::PutRecord(Path(FileNo::CustomerAddresses), &a, 12, &a, sizeof a), 0);
    }
    // Opens the address file and runs the selection list for one customer; allowDelete and
    // allowEdit default to 1, and picked, when given, receives the list's return value.
    std::string Select(const char* customer, const std::string& script, int allowDelete = 1,
                       int allowEdit = 1, int* picked = nullptr)
    {
        Table file;
        EXPECT_TRUE(file.Open(FileNo::CustomerAddresses).Ok());
        TagAltAddress out{};
        return Run(
            [&] {
                return SelectAltAddress(1, customer, file.Handle(), &out, 4, 5, 13, 68, 9,
                                        allowDelete, allowEdit);
            },
            script, picked);
    }
    // "customer line default" of every address, in file order.
    std::vector<std::string> Stored()
    {
        // Each address becomes "customer line default"; the list is sorted before it is returned,
        // so comparisons do not depend on the order the file hands records back.
        std::vector<std::string> out;
        for (const TagAltAddress& a : ReadAll<TagAltAddress>(Path(FileNo::CustomerAddresses)))
            out.push_back(std::string(a.Customer) + " " + a.Lines[0] + " " + a.Default);
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(AddressTest, TheRestrictedListHoldsOnlyTheCustomersAddresses)
{
    struct Row {
        const char* customer;
        const char* script;
        std::vector<std::string> shown, hidden;
    } rows[] = {
        {"C1",
         "key Down\nkey Down\nkey Down\nkey Esc\n",
         {"one street", "two street"},
         {"zero street", "three street"}},
        {"C1",
         "key End\nkey Up\nkey Home\nkey Esc\n",
         {"one street", "two street"},
         {"zero street", "three street"}},
        {"C9", "key Down\nkey Esc\n", {"list empty"}, {"street"}},
    };
    // Every shown string must appear in the transcript and no hidden one may; C9 has no address,
    // so its transcript reads "list empty" and holds no "street" at all.
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.customer) + ": " + row.script);
        const std::string t = Select(row.customer, row.script);
        for (const std::string& s : row.shown)
            EXPECT_TRUE(Has(t, s)) << t;
        for (const std::string& s : row.hidden)
            EXPECT_FALSE(Has(t, s)) << t;
    }
    // One step down and Enter on C1's list returns 1 through picked.
    int picked = 0;
    const std::string t = Select("C1", "key Down\nkey Enter\n", 1, 1, &picked);
    EXPECT_EQ(picked, 1) << t;
}

TEST_F(AddressTest, OneDefaultAddressPerCustomer)
{
    struct Row {
        const char* what;
        const char* script;
        std::vector<std::string> stored;
        bool refused;
    } rows[] = {
        {"a second default is refused, then saved as not the default",
         "key F8\nfield 1 four street\nfield 15 Yes\nkey F10\nfield 15 No\nkey F10\nkey Esc\n",
         {"C0 zero street N", "C1 four street N", "C1 one street Y", "C1 two street N",
          "C2 three street N"},
         true},
        {"the default itself saved again",
         "key F9\nfield 1 first street\nkey F10\nkey Esc\n",
         {"C0 zero street N", "C1 first street Y", "C1 two street N", "C2 three street N"},
         false},
        {"another customer's default does not count",
         "key F8\nfield 1 five street\nfield 15 Yes\nkey F10\nkey Esc\n",
         {"C0 zero street N", "C1 one street Y", "C1 two street N", "C2 five street Y",
          "C2 three street N"},
         false},
    };
    // Each row's customer is kept beside the rows, in the same order: C1, C1, C2.
    const char* customers[] = {"C1", "C1", "C2"};
    int i = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // TearDown and SetUp recreate the files and the four addresses, so every row starts from
        // the same address file.
        TearDown();
        SetUp();
        const std::string t = Select(customers[i++], row.script);
        EXPECT_EQ(Stored(), row.stored) << t;
        // The refusal text appears only in the first row, where C1 already has "one street" as its
        // default; after switching field 15 to No the second save goes through, leaving five
        // addresses.
        EXPECT_EQ(Has(t, "has a default address already"), row.refused) << t;
        // No row's transcript may contain "layout problem".
        EXPECT_FALSE(Has(t, "layout problem")) << "every field has its label\n" << t;
    }
}

// allowDelete and allowEdit come from the caller, and each row counts the addresses left
// afterwards.
TEST_F(AddressTest, TheCallerDecidesWhichKeysChangeTheFile)
{
    struct Row {
        const char* what;
        int allowDelete, allowEdit;
        const char* script;
        size_t count;
    } rows[] = {
        {"F6 deletes after the question", 1, 1, "key F6\nanswer Yes\nkey Esc\n", 3},
        {"F6 answered No keeps it", 1, 1, "key F6\nanswer No\nkey Esc\n", 4},
        {"F6 off", 0, 1, "key F6\nkey Esc\n", 4},
        {"F8 off", 1, 0, "key F8\nfield 1 new street\nkey F10\nkey Esc\n", 4},
    };
    // Counts start from the four setup addresses: only F6 answered Yes leaves 3; No, F6 switched
    // off and F8 switched off all leave 4.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        const std::string t = Select("C1", row.script, row.allowDelete, row.allowEdit);
        EXPECT_EQ(Stored().size(), row.count) << t;
    }
}

// ---- the dialer

TEST(DialString, FromTheSettingsAndTheNumber)
{
    // Worked: prefix "9" with neither flag and "(555) 123-4567" gives "9" + "1234567"; with the
    // area-code flag the 555 is kept, "95551234567"; with long distance too and prefix "9," a 1
    // goes before the area code, "9,15551234567"; an empty number leaves the prefix alone.
    struct Row {
        const char* prefix;
        char longDistance, areaCode;
        const char* number;
        const char* dial;
    } rows[] = {
        {"9", 'N', 'N', "(555) 123-4567", "91234567"},
        {"9", 'N', 'Y', "(555) 123-4567", "95551234567"},
        {"9,", 'Y', 'Y', "(555) 123-4567", "9,15551234567"},
        {"", 'N', 'N', "123-4567", "1234567"},
        {"8", 'N', 'N', "", "8"},
    };
    for (const Row& row : rows) {
        TagDialerRecord settings{};
        std::strcpy(settings.Prefix, row.prefix);
        settings.LongDistance = row.longDistance;
        settings.AreaCode = row.areaCode;
        EXPECT_EQ(customers::BuildDialString(settings, row.number), row.dial) << row.number;
    }
    // Semicolon, letter and space are refused; digits, comma, star and hash are accepted.
    for (const char* bad : {"9;", "9A1", "1 2"})
        EXPECT_FALSE(customers::DialStringAccepted(bad)) << bad;
    EXPECT_TRUE(customers::DialStringAccepted("9,*#0123456789"));
}

// Phone[1] holds only the mask's brackets, dash and blanks and is left out; the list is byte 1
// followed by the filled numbers joined by commas, and with every phone zeroed only byte 1
// remains.
TEST_F(SatelliteTest, TheDialerOffersOnlyFilledNumbers)
{
    CustomerRecord c = Customer("C1", "x");
    std::strcpy(c.Phone[0], "(555) 123-4567");
    std::strcpy(c.Phone[1], "(   )    -    ");
    std::strcpy(c.Phone[2], "(777) 000-1111");
    EXPECT_EQ(customers::DialNumberList(c), "\001(555) 123-4567,(777) 000-1111");
    std::memset(c.Phone, 0, sizeof c.Phone);
    EXPECT_EQ(customers::DialNumberList(c), "\001");
}

// Points the device folder at a "devices" folder inside the data folder, so a dial to a port
// becomes a file such as COM2.out there; TearDown passes nullptr to undo it before the base
// teardown.
class DialerTest : public SatelliteTest {
protected:
    void SetUp() override
    {
        SatelliteTest::SetUp();
        devices_ = Folder(data_) + "/devices";
        fs::create_directories(devices_);
        FxSetDeviceFolder(devices_.c_str());
    }
    void TearDown() override
    {
        FxSetDeviceFolder(nullptr);
        SatelliteTest::TearDown();
    }
    std::string Dial(const std::string& script)
    {
        CustomerRecord c = Customer("C1", "First Customer");
        std::strcpy(c.Phone[0], "(555) 123-4567");
        // Each dial is for C1 with only its first phone, "(555) 123-4567", filled.
        return Run([&] { return RSEditDialer(&c); }, script);
    }
    // Read in binary so the trailing carriage return of the modem command stays in the text.
    std::string PortOutput(const char* name)
    {
        std::ifstream in(devices_ + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Finds the dialer settings record in the general file by comparing all GENERAL_KEY_SIZE bytes
    // of its key; with none it returns a zeroed record.
    TagDialerRecord Settings()
    {
        for (const TagDialerRecord& r : ReadAll<TagDialerRecord>(Path(FileNo::General)))
            if (std::memcmp(r.Key, GENERAL_KEY_DIALER, GENERAL_KEY_SIZE) == 0)
                return r;
        return TagDialerRecord{};
    }
    std::string devices_;
};

TEST_F(DialerTest, TheCallGoesToTheModemPortOrTheProgram)
{
    struct Row {
        const char* what;
        const char* script;
        const char* message;  // null: none
        const char* port;     // the port file and what it holds (null: not written)
        const char* written;
    } rows[] = {
        {"no target", "key F10\n", "No line is set up for dialing.", nullptr, nullptr},
        {"the modem on COM2", "field 6 9\nfield 7 COM2\nkey F10\n", nullptr, "COM2.out",
         "ATDT91234567\r"},
        {"long distance with the area code",
         "field 4 Yes\nfield 5 Yes\nfield 6 9\nfield 7 COM1\nkey F10\n", nullptr, "COM1.out",
         "ATDT915551234567\r"},
        {"a prefix a modem does not take", "field 6 9;\nfield 7 COM1\nkey F10\nkey Esc\n",
         "characters a modem cannot dial", nullptr, nullptr},
        {"a program that places the call", "field 8 /bin/true\nkey F10\n", nullptr, nullptr,
         nullptr},
        {"a program that fails", "field 8 /bin/false\nkey F10\nkey Esc\n", "did not place the call",
         nullptr, nullptr},
        {"a program that is not there", "field 8 /nonexistent/dialer\nkey F10\nkey Esc\n",
         "did not place the call", nullptr, nullptr},
    };
    // Each row starts from an empty devices folder and a freshly created general file, so no
    // earlier row's settings or port output carry over.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(devices_);
        fs::create_directories(devices_);
        fs::remove(Path(FileNo::General));
        CreateGeneralFile();
        // Worked: prefix 9 and port COM2 give "ATDT" + "91234567" + "\r" in COM2.out, the same
        // string BuildDialString makes for the first dialer row; long distance and area code give
        // "ATDT915551234567\r".
        const std::string t = Dial(row.script);
        if (row.message != nullptr) {
            EXPECT_TRUE(Has(t, row.message)) << t;
        } else {
            // With no message expected, the word "message" must not appear anywhere in the
            // transcript.
            EXPECT_FALSE(Has(t, "message")) << t;
        }
        if (row.port != nullptr) {
            EXPECT_EQ(PortOutput(row.port), row.written) << t;
        } else {
            // Without a port, nothing may be written to the devices folder, neither for a failing
            // program nor for a refused prefix.
            EXPECT_TRUE(fs::is_empty(devices_)) << t;
        }
    }
}

// The first dial, only Esc, must still leave a settings record: long distance and area code 'N'
// and an empty prefix; the second saves prefix 9 and COM1, stored as port number 1.
TEST_F(DialerTest, SettingsAreMadeWhenMissingAndWrittenOnlyWhenChanged)
{
    const std::string first = Dial("key Esc\n");
    TagDialerRecord made = Settings();
    EXPECT_EQ(made.LongDistance, 'N') << first;
    EXPECT_EQ(made.AreaCode, 'N');
    EXPECT_STREQ(made.Prefix, "");
    const std::string second = Dial("field 6 9\nfield 7 COM1\nkey F10\n");
    EXPECT_STREQ(Settings().Prefix, "9") << second;
    EXPECT_EQ(+Settings().ModemPort, 1);
    // an unchanged dial keeps the record as it is
    TagDialerRecord marked = Settings();
    marked.Prefix[10] = 'Z';  // beyond the prefix's NUL: only a rewrite would clear it
    PutGeneralRecord(&marked, sizeof marked);
    // The dial changes nothing, so the 'Z' at byte 10 surviving proves the record was not written
    // again.
    const std::string third = Dial("key F10\n");
    EXPECT_EQ(Settings().Prefix[10], 'Z') << third;
}

// ---- the purchase history report

class PurchaseHistoryTest : public SatelliteTest {
protected:
    // Adds the sales header, sales detail and register files and a company record to the satellite
    // setup, since the report writer needs a company name on file.
    void SetUp() override
    {
        SatelliteTest::SetUp();
        for (FileNo f : {FileNo::SalesHeader, FileNo::SalesDetail, FileNo::Registers})
            Create(f);
        // the report writer prints for a company with its name on file
        uint8_t company[GENERAL_COMPANY_SIZE] = {};
        std::memcpy(company, GENERAL_KEY_COMPANY, GENERAL_KEY_SIZE - 1);
        std::memset(company + 16, ' ', 40);
        std::memcpy(company + 16, "Test Store", 10);
        PutGeneralRecord(company, sizeof company);
    }
    // Writes a sales header keyed on its invoice number; type 3 with the layaway flag and a second
    // customer is how the test builds layaways, and registerOffset goes into FirstLineOffset, -1
    // for sales whose lines are in the detail file.
    void Sale(const char* invoice, const char* customer, int32_t date, char type = 1,
              uint16_t flags = 0, const char* second = "", int32_t registerOffset = -1)
    {
        TagSalesHdr h{};
        std::snprintf(h.InvoiceNo, sizeof h.InvoiceNo, "%s", invoice);
        std::snprintf(h.CustomerNo, sizeof h.CustomerNo, "%s", customer);
        std::snprintf(h.LayawayCustomer, sizeof h.LayawayCustomer, "%s", second);
        h.Type = type;
        h.Flags = flags;
        h.TranDate = date;
        h.RegisterNumber = 1;
        h.FirstLineOffset = registerOffset;
        ASSERT_EQ(bwpstest::PutRecord(Path(FileNo::SalesHeader), h.InvoiceNo, sizeof h.InvoiceNo,
                                      &h, sizeof h),
                  0);
    }
    // Quantity 1, so the unit price and the extended amount both equal the total; the description
    // is "about" followed by the code.
    static TagSalesDetail Line(const char* invoice, int16_t number, char kind, const char* code,
                               double total)
    {
        TagSalesDetail l{};
        std::snprintf(l.InvoiceNo, sizeof l.InvoiceNo, "%s", invoice);
        l.LineNo = number;
        l.Kind = kind;
        std::snprintf(l.ItemCode, sizeof l.ItemCode, "%s", code);
        std::snprintf(l.Description, sizeof l.Description, "about %s", code);
        l.Quantity = 1;
        l.UnitPrice = total;
        l.Extended = total;
        return l;
    }
    void PutLine(const TagSalesDetail& l)
    {
        // The key is the detail record's first 13 bytes.
        ASSERT_EQ(bwpstest::PutRecord(Path(FileNo::SalesDetail), &l, 13, &l, sizeof l), 0);
    }
    // Prints C1's history for the given dates to history.txt, deleting it first so a run that
    // prints nothing cannot hand back the previous row's text; returns the result and the text
    // through text.
    customers::PurchaseHistoryResult Print(int32_t from, int32_t to, std::string* text)
    {
        customers::PurchaseHistoryRange range{"C1", "First Customer", from, to};
        TagRepInfo report{};
        report.silent = 1;
        report.wide = 1;
        report.destination = REPORT_TO_TEXT_FILE;
        const std::string file = Folder(data_) + "history.txt";
        fs::remove(file);
        std::snprintf(report.outputFile, sizeof report.outputFile, "%s", file.c_str());
        const customers::PurchaseHistoryResult r = customers::PrintPurchaseHistory(range, report);
        std::ifstream in(file);
        *text = std::string(std::istreambuf_iterator<char>(in), {});
        return r;
    }
};

TEST_F(PurchaseHistoryTest, TheCustomersLinesOfTheRangeAndTheirTotal)
{
    Sale("INV1", "C1", 20260110);
    PutLine(Line("INV1", 1, 'P', "WIDGET", 10));
    PutLine(Line("INV1", 2, 'M', "NOTE", 99));  // a comment line: neither printed nor totalled
    PutLine(Line("INV1", 3, 'S', "INSTALL", 5));
    Sale("INV2", "C1", 20260301);
    PutLine(Line("INV2", 1, 'C', "FEE", 2.5));
    Sale("INV3", "C2", 20260110);
    PutLine(Line("INV3", 1, 'P', "OTHERS", 1000));
    // a completed layaway counts for its own customer; one in progress does not
    Sale("LAY1", "", 20260115, 3, SALE_LAYAWAY_COMPLETED, "C1");
    PutLine(Line("LAY1", 1, 'P', "LAYAWAYED", 7));
    Sale("LAY2", "", 20260116, 3, 0, "C1");
    PutLine(Line("LAY2", 1, 'P', "PENDING", 300));
    // lines kept in the register's own file
    {
        TagSalesDetail l = Line("REGS1", 1, 'P', "FROMREG", 4);
        std::ofstream out(Folder(data_) + "REG1.db", std::ios::binary);
        TagSalesDetail other = Line("EARLIER", 1, 'P', "NOTMINE", 50);
        out.write(reinterpret_cast<const char*>(&other), sizeof other);
        out.write(reinterpret_cast<const char*>(&l), sizeof l);
    }
    // REG1.db holds the EARLIER line first and REGS1's line second, so the offset of one detail
    // record's size points this header at its own line.
    Sale("REGS1", "C1", 20260120, 1, 0, "", static_cast<int32_t>(sizeof(TagSalesDetail)));
    struct Row {
        const char* what;
        int32_t from, to;
        int rows;
        double total;
        std::vector<std::string> shown, hidden;
    } rows[] = {
        {"First to Last",
         0,
         0,
         5,
         28.5,
         {"WIDGET", "INSTALL", "FEE", "LAYAWAYED", "FROMREG", "Date From: First To Last",
          "GRAND TOTAL", "Product", "Service", "Code"},
         {"NOTE", "OTHERS", "PENDING", "NOTMINE"}},
        {"a range ending in Last", 20260201, 0, 1, 2.5, {"FEE", "To Last"}, {"WIDGET"}},
        {"a closed range", 20260101, 20260115, 3, 22, {"WIDGET", "LAYAWAYED"}, {"FEE", "FROMREG"}},
        {"nothing in the range", 20250101, 20250131, 0, 0, {}, {"GRAND TOTAL"}},
    };
    // Worked: the whole range prints WIDGET 10, INSTALL 5, FEE 2.5, LAYAWAYED 7 and FROMREG 4,
    // five rows totalling 28.5; 01/01 to 01/15/2026 takes the 01/10 and 01/15 sales, 10 + 5 + 7 =
    // 22, so the end date is included.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string text;
        const customers::PurchaseHistoryResult r = Print(row.from, row.to, &text);
        EXPECT_TRUE(r.status.Ok());
        EXPECT_FALSE(r.failed);
        EXPECT_EQ(r.rows, row.rows) << text;
        EXPECT_DOUBLE_EQ(r.total, row.total) << text;
        for (const std::string& s : row.shown)
            EXPECT_TRUE(Has(text, s)) << s << "\n" << text;
        for (const std::string& s : row.hidden)
            EXPECT_FALSE(Has(text, s)) << s << "\n" << text;
    }
}

// A workbook or a separated file of the report keeps the texts and the
// amounts of each line apart, amounts as numbers.
TEST_F(PurchaseHistoryTest, AWorkbookOrSeparatedFileKeepsAmountsAsNumbers)
{
    // One line of 12.5 for C1 is written once in workbook mode and once in separated mode.
    Sale("INV1", "C1", 20260110);
    PutLine(Line("INV1", 1, 'P', "WIDGET", 12.5));
    const struct {
        uint8_t mode;
        const char* name;
        const char* reader;
        const char* wanted;
    } cases[] = {
        {REPORT_MODE_SHEET, "history.xlsx",
         "import openpyxl,sys\nws=openpyxl.load_workbook(sys.argv[1]).active\n"
         "print([v for row in ws.iter_rows(values_only=True) for v in row if v is not None])",
         "'WIDGET', 'Product', '01/10/26', 1, 0, 12.5, 12.5, 'about WIDGET', 'INV1'"},
        {REPORT_MODE_SEPARATED, "history.csv",
         "import csv,sys\nprint(list(csv.reader(open(sys.argv[1],newline=''))))",
         "['WIDGET', 'Product', '01/10/26', '1.00', '0.00', '12.50', '12.50', 'about WIDGET', "
         "'INV1']"},
    };
    // Each file is read back by Python, openpyxl for the workbook and the csv module for the
    // separated file; the workbook must give quantity, fraction and amounts as numbers (1, 0,
    // 12.5), the CSV the same values with two decimals.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        customers::PurchaseHistoryRange range{"C1", "First Customer", 0, 0};
        TagRepInfo report{};
        report.silent = 1;
        report.wide = 1;
        report.destination = REPORT_TO_TEXT_FILE;
        report.outputMode = c.mode;
        const std::string file = Folder(data_) + c.name;
        std::snprintf(report.outputFile, sizeof report.outputFile, "%s", file.c_str());
        const customers::PurchaseHistoryResult r = customers::PrintPurchaseHistory(range, report);
        EXPECT_EQ(r.rows, 1);
        std::string out;
        const std::string command =
            "/usr/bin/python3 -c \"" + std::string(c.reader) + "\" " + file + " 2>&1";
        // If the reader cannot be started, out stays empty and the expectation below fails showing
        // it.
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
                out.append(buffer, n);
            ::pclose(p);
        }
        EXPECT_TRUE(Has(out, c.wanted)) << out;
    }
}

// The fraction column is the line's 16-bit fraction (168), not the serial
// mark and link that follow it, and the price is the price per unit (96),
// not the unit value the posting carries into the sales-detail history.
TEST_F(PurchaseHistoryTest, TheFractionAndThePriceAreTheLinesOwn)
{
    // Worked: quantity 2, fraction 3, unit price 6.25 and extended 12.5 must print as
    // 2.00,3.00,6.25,12.50; the unit value 9.99, the serial mark 'Y' and the link 77 must appear
    // in none of those columns.
    Sale("INV1", "C1", 20260110);
    TagSalesDetail l = Line("INV1", 1, 'P', "WIDGET", 12.5);
    l.Quantity = 2;
    l.UnitPrice = 6.25;
    l.UnitValue = 9.99;
    l.SalesFraction = 3;
    l.HasSerials = 'Y';
    l.SerialLink = 77;
    PutLine(l);
    customers::PurchaseHistoryRange range{"C1", "First Customer", 0, 0};
    TagRepInfo report{};
    report.silent = 1;
    report.wide = 1;
    report.destination = REPORT_TO_TEXT_FILE;
    report.outputMode = REPORT_MODE_SEPARATED;
    const std::string file = Folder(data_) + "fraction.csv";
    std::snprintf(report.outputFile, sizeof report.outputFile, "%s", file.c_str());
    EXPECT_EQ(customers::PrintPurchaseHistory(range, report).rows, 1);
    std::string out;
    if (FILE* f = std::fopen(file.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            out.append(buffer, n);
        std::fclose(f);
    }
    EXPECT_TRUE(Has(out, "\"WIDGET\",\"Product\",\"01/10/26\",2.00,3.00,6.25,12.50,")) << out;
}

// Printed, the title is in the report-title font and the customer and dates
// in the subtitle font (italic unless the fonts were set otherwise).
TEST_F(PurchaseHistoryTest, ThePrintedHeadingTakesTheTitleFonts)
{
    // The printer set up just below sends prints to PDF files in a relative folder, so the report
    // leaves a PDF whose fonts pdffonts can list.
    Sale("INV1", "C1", 20260110);
    PutLine(Line("INV1", 1, 'P', "WIDGET", 12.5));
    // a relative folder: in the company folder
    Run([] { return EditDefaultPrinter(nullptr, nullptr, "Generic Report"); },
        "key F4\nfield 1 PDF files\nfield 2 prints/\nfield 4 Yes\nkey F10\nkey Esc\n");
    customers::PurchaseHistoryRange range{"C1", "First Customer", 0, 0};
    TagRepInfo report{};
    report.silent = 1;
    report.wide = 1;
    report.keepStatus = 1;
    report.destination = REPORT_TO_PRINTER;
    const customers::PurchaseHistoryResult r = customers::PrintPurchaseHistory(range, report);
    ASSERT_EQ(r.rows, 1) << ReportEngineLastError();
    const std::string pdf = ReportEngineLastOutput();
    ASSERT_FALSE(pdf.empty()) << ReportEngineLastError();
    std::string fonts;
    // An oblique font in the PDF shows the subtitle was set in the italic subtitle font.
    if (FILE* p = ::popen(("pdffonts " + pdf + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
            fonts.append(buffer, n);
        ::pclose(p);
    }
    EXPECT_TRUE(Has(fonts, "Oblique")) << fonts;
}

// Shift+F7 in the viewer on C1 opens the purchase-history screen, dates from 01/01/2026 with no
// end, and then the layout screen where File is chosen; the listing goes to kPurchaseHistoryFile
// in the data folder.
TEST_F(PurchaseHistoryTest, TheViewerOpensTheReportOnItsCustomer)
{
    Sale("INV1", "C1", 20260110);
    PutLine(Line("INV1", 1, 'P', "WIDGET", 10));
    const std::string t =
        Run([] { return RSViewCustHistory("C1", 2026); },
            "key Shift+F7\nfield 1 01/01/2026\nfield 2 \nkey F10\nfield 1 File\nkey "
            "Enter\nkey F10\nkey Esc\nkey Esc\n");
    EXPECT_TRUE(Has(t, "RSCustPurchaseHist")) << t;
    EXPECT_TRUE(Has(t, "RSReportLayout")) << "the person chooses where it goes\n" << t;
    std::ifstream in(Folder(data_) + customers::kPurchaseHistoryFile);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_TRUE(Has(text, "WIDGET")) << t << text;
    EXPECT_TRUE(Has(text, "Date From: 01/01/2026 To Last")) << text;
    // a range without lines says so and leaves the listing printed before
    // into the same file as it was
    const std::string none =
        Run([] { return RSViewCustHistory("C1", 2026); },
            "key Shift+F7\nfield 1 01/01/2030\nfield 2 \nkey F10\nfield 1 File\nkey "
            "Enter\nkey F10\nanswer Overwrite\nkey Esc\nkey Esc\n");
    // The 2030 range finds no lines, so even after Overwrite is answered the file must still hold
    // the first listing byte for byte.
    std::ifstream again(Folder(data_) + customers::kPurchaseHistoryFile);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), text) << none;
}

}  // namespace
}  // namespace bwps::test
