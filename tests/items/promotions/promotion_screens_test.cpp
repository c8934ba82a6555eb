// The promotional-price screen driven by scripts as a clerk works it, and
// the promotional-price listing over stored transactions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/records/accounts.h"
#include "bwps/records/general.h"
#include "bwps/settings.h"
#include "recman.h"
#include "tests/items/promotions/promotions_fixture.h"

namespace bwps::test {
namespace {

namespace fs = std::filesystem;

// A transaction number as the screen keeps it: right-aligned in 10.
std::string Numbered(const char* number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%10s", number);
    return text;
}

class PromotionScreenTest : public PromotionsTest {
protected:
    void SetUp() override
    {
        PromotionsTest::SetUp();
        SetCounter(41);
    }
    // The header of a new transaction: its product part, then the lines
    // made from it, then "All customers" on the customer part.
    static std::string NewHeader(const std::string& start, const std::string& end,
                                 const std::string& products, const std::string& all = "Yes")
    {
        return "key Enter\n"  // the next number
               "type " +
               start +
               "\nkey Enter\n"
               "type " +
               end + "\nkey Enter\n" + products +  // products by, first, last
               "type Spring sale\nkey Enter\n"
               "type Percent\nkey Enter\n"
               "type 10\nkey Enter\n"
               "type Yes\nkey Enter\n"  // lowest price
               "key Enter\n"            // second option: into the lines
               "key Alt+2\n"            // the customer part
               "type " +
               all + "\nkey Enter\n";
    }
    static constexpr const char* kApplesToBananas =
        "type Product\nkey Enter\ntype APPLE\nkey Enter\ntype BANANA\nkey Enter\n";
};

TEST_F(PromotionScreenTest, AClerkMakesAPromotionFromAProductRangeAndSavesIt)
{
    const std::string t =
        Run([] { return RSPromotionalPrice(); },
            NewHeader("01/01/2024", "01/31/2024", kApplesToBananas) + "key F10\nkey Esc\n");
    EXPECT_TRUE(Has(t, "window name RSPromotionalPrice")) << t;
    EXPECT_TRUE(Has(t, "Saved.")) << t;
    ASSERT_EQ(Headers().size(), 1u) << t;
    const PromotionHeaderRecord h = Headers()[0];
    EXPECT_STREQ(h.Number, "        42");
    EXPECT_EQ(Counter(), 42);
    EXPECT_EQ(+h.StartDate, 20240101);
    EXPECT_EQ(+h.EndDate, 20240131);
    EXPECT_STREQ(h.Description, "Spring sale");
    EXPECT_EQ(+h.PriceKind, PROMO_PERCENT);
    EXPECT_DOUBLE_EQ(h.Amount, 10.0);
    EXPECT_EQ(h.AllCustomers, 'Y');
    const std::vector<PromotionProductLine> lines = ProductLines();
    ASSERT_EQ(lines.size(), 2u) << t;
    EXPECT_STREQ(lines[0].Code, "APPLE");
    EXPECT_DOUBLE_EQ(lines[0].PromoPrice, 1.8);
    EXPECT_STREQ(lines[1].Code, "BANANA");
    EXPECT_DOUBLE_EQ(lines[1].PromoPrice, 0.9);
    EXPECT_EQ(lines[1].Lowest, 'Y');
    EXPECT_TRUE(CustomerLines().empty());
}

TEST_F(PromotionScreenTest, ChosenCustomersAreSavedWithTheTransaction)
{
    const std::string t =
        Run([] { return RSPromotionalPrice(); },
            NewHeader("02/01/2024", "02/10/2024", kApplesToBananas, "No") +
                // the customer part: a range of codes, then its lines
                "type Customer\nkey Enter\ntype ANN\nkey Enter\ntype BOB\nkey Enter\n"
                "key F10\nkey Esc\n");
    EXPECT_TRUE(Has(t, "field 24 exit \"BOB\" -> 0x10002")) << t;
    EXPECT_EQ(t.find("window open"), t.rfind("window open")) << "one window: " << t;
    ASSERT_EQ(Headers().size(), 1u) << t;
    EXPECT_EQ(Headers()[0].AllCustomers, 'N');
    const std::vector<PromotionCustomerLine> customers = CustomerLines();
    ASSERT_EQ(customers.size(), 2u) << t;
    EXPECT_STREQ(customers[0].Customer, "ANN");
    EXPECT_STREQ(customers[1].Customer, "BOB");
}

// F2 on a product line lists the options the key bar offers there: the
// line's removal from it takes the line out of what is saved.
TEST_F(PromotionScreenTest, F2OnALineOffersTheScreensOptions)
{
    const std::string t =
        Run([] { return RSPromotionalPrice(); },
            NewHeader("01/01/2024", "01/31/2024", kApplesToBananas) +
                "key Alt+1\nkey Tab\nkey Tab\nkey Tab\nkey Tab\nkey Tab\nkey Tab\nkey Tab\n"
                "key Tab\nkey F2\nanswer Line Delete\nkey F10\nkey Esc\n");
    EXPECT_TRUE(Has(t, "popup [")) << t;
    ASSERT_EQ(Headers().size(), 1u) << t;
    const std::vector<PromotionProductLine> lines = ProductLines();
    ASSERT_EQ(lines.size(), 1u) << t;
    EXPECT_STREQ(lines[0].Code, "BANANA");
}

// Each kind of range has its own pair of fields, on the page of its part:
// only the chosen pair takes the cursor, "First" and "Last" in it.
TEST_F(PromotionScreenTest, EachRangeKindHasAPairOfFieldsOfItsOwn)
{
    const std::string dates = "key Enter\ntype 01/01/2024\nkey Enter\ntype 01/31/2024\nkey Enter\n";
    const struct {
        const char* kind;
        bool customers;
        int first, last;
    } cases[] = {
        {"Product", false, 5, 8},   {"Vendor", false, 6, 9},         {"Dept", false, 7, 10},
        {"Customer", true, 19, 24}, {"Billing Group", true, 20, 25}, {"Dept", true, 21, 26},
        {"City", true, 22, 27},     {"State", true, 23, 28},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string script = dates + (c.customers ? "key Alt+2\ntype No\nkey Enter\n" : "") +
                                   "type " + c.kind + "\nkey Enter\nkey Enter\nkey Esc\n";
        const std::string t = Run([] { return RSPromotionalPrice(); }, script);
        EXPECT_TRUE(Has(t, "field " + std::to_string(c.first) + " enter \"First\"")) << t;
        EXPECT_TRUE(Has(t, "field " + std::to_string(c.last) + " enter \"Last\"")) << t;
        EXPECT_EQ(Has(t, "page 2 of 2"), c.customers) << t;
    }
}

// A transaction saved from a department range for the customers of one
// state shows both ranges in the fields of their kinds when it is read
// again, and leaving the last one goes into its customer lines.
TEST_F(PromotionScreenTest, ASavedRangeComesBackInTheFieldsOfItsKind)
{
    const std::string saved = Run(
        [] { return RSPromotionalPrice(); },
        NewHeader("06/01/2024", "06/30/2024",
                  "type Dept\nkey Enter\ntype FRU\nkey Enter\ntype FRU\nkey Enter\n", "No") +
            "type State\nkey Enter\ntype TX\nkey Enter\ntype TX\nkey Enter\nkey F10\nkey Esc\n");
    ASSERT_EQ(Headers().size(), 1u) << saved;
    EXPECT_EQ(+Headers()[0].ProductKind, PROMO_PRODUCTS_DEPT);
    EXPECT_EQ(+Headers()[0].CustomerKind, PROMO_CUSTOMERS_STATE);
    ASSERT_EQ(CustomerLines().size(), 2u) << saved;
    const std::string t = Run([] { return RSPromotionalPrice(); },
                              "type 42\nkey Enter\nkey Enter\nkey Enter\nkey Enter\nkey Enter\n"
                              "key Alt+2\nkey Enter\nkey Enter\nkey Enter\nkey Enter\nkey Esc\n");
    for (const char* shown :
         {"field 7 enter \"FRU\"", "field 10 enter \"FRU\"", "field 17 enter \"No\"",
          "field 18 enter \"State\"", "field 23 enter \"TX\"", "field 28 exit \"TX\" -> 0x10002"})
        EXPECT_TRUE(Has(t, shown)) << shown << "\n" << t;
    EXPECT_TRUE(Has(t, "line enter 0\nfield 1 enter \"BOB\"")) << t;
}

// In a store interfaced with a departmental ledger, F5 on a department
// bound of either range lists the ledger's accounts from the sales account
// and puts the department of the account picked into the bound, once the
// ledger holds that department's sales, cost and returns accounts.
TEST_F(PromotionScreenTest, F5OnADepartmentBoundPicksALedgerDepartment)
{
    SetAccountingCompanyPath(Folder(data_).c_str());
    SetInterfacedFlag(1);
    for (FileNo f : {FileNo::Products, FileNo::Customers, FileNo::Accounts, FileNo::TaxTable,
                     FileNo::Vendors, FileNo::AccountingGeneral, FileNo::AuditLog})
        if (!fs::exists(Path(f))) {
            uint8_t spec[FILE_SPEC_SIZE] = {};
            ASSERT_EQ(CreateSessionDataFile(No(f), 0, Folder(data_).c_str(), nullptr, spec), 0);
        }
    TagInterfaceRecord interface {
    };
    InterfaceRecordDefaults(&interface, nullptr);
    std::memcpy(interface.Key, GENERAL_KEY_INTERFACE, GENERAL_KEY_SIZE);
    interface.Flag = 'D';  // accounts by department
    for (const auto& [field, account] : {std::pair{4, "5101"}, {5, "4101"}, {6, "4201"}})
        std::snprintf(interface.Accounts[field], sizeof interface.Accounts[field], "%s", account);
    ASSERT_EQ(bwpstest::PutRecord(Path(FileNo::AccountingGeneral), interface.Key, 16, &interface,
                                  sizeof interface),
              0);
    for (const char* number : {"410107", "510107", "420107"})
        PutDetailAccount(number);
    const std::string header =
        "key Enter\ntype 01/01/2024\nkey Enter\ntype 01/31/2024\nkey Enter\n";
    const struct {
        const char* what;
        std::string script;
        const char* bound;
    } cases[] = {
        {"products by department",
         header + "type Dept\nkey Enter\nkey F5\nkey Enter\nkey Enter\nkey Esc\n",
         "field 7 exit \"07\" -> 0"},
        {"customers by department",
         header + "key Alt+2\ntype No\nkey Enter\ntype Dept\nkey Enter\nkey F5\nkey Enter\n"
                  "key Enter\nkey Esc\n",
         "field 21 exit \"07\" -> 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string t = Run([] { return RSPromotionalPrice(); }, c.script);
        EXPECT_TRUE(Has(t, "list row 1 > \"410107\"")) << t;
        EXPECT_TRUE(Has(t, c.bound)) << t;
    }
    SetInterfacedFlag(0);
}

TEST_F(PromotionScreenTest, BadInputIsRefusedAndNothingIsStored)
{
    Store(Header(Numbered("1").c_str(), 20240101, 20240301, 'Y'), "APPLE", {});
    struct Case {
        const char* what;
        std::string script;
        const char* message;
    } const cases[] = {
        {"a date not of the calendar", "key Enter\ntype 13/45/2024\nkey Enter\nkey Esc\n",
         "13/45/2024 is not a date: type MM/DD/YYYY."},
        {"end before start",
         NewHeader("03/10/2024", "03/01/2024", kApplesToBananas) + "key F10\nkey Esc\n",
         "The end date is before the start date."},
        {"an overlapping promotion",
         NewHeader("02/01/2024", "02/10/2024", kApplesToBananas) + "key F10\nkey Esc\n",
         "This product is in another promotion for the same dates and customers."},
        {"no product lines",
         NewHeader("05/01/2024", "05/10/2024", "key Enter\n") + "key F10\nkey Esc\n",
         "The transaction has no product lines."},
        // letters are no transaction number, typed over a whole new
        // transaction and saved at once
        {"a number typed over and saved",
         NewHeader("06/01/2024", "06/10/2024", kApplesToBananas) +
             "field 1 XMAS\nkey F10\nkey Esc\n",
         "There is no promotional price transaction with this number."},
    };
    for (const Case& c : cases) {
        const std::string t = Run([] { return RSPromotionalPrice(); }, c.script);
        EXPECT_TRUE(Has(t, c.message)) << c.what << "\n" << t;
        EXPECT_EQ(Headers().size(), 1u) << c.what;
        EXPECT_EQ(ProductLines().size(), 1u) << c.what;
        EXPECT_EQ(Counter(), 41) << c.what;
    }
}

// A transaction needs its dates: leaving an empty start date forward keeps
// the cursor on it with a word; going back up from it is free.
TEST_F(PromotionScreenTest, AnEmptyStartDateKeepsTheCursor)
{
    const struct {
        const char* key;
        const char* exit;
    } cases[] = {
        {"Enter", "field 2 exit \"\" -> stay"},
        {"Tab", "field 2 exit \"\" -> stay"},
        {"Down", "field 2 exit \"\" -> stay"},
        {"Up", "field 2 exit \"\" -> 0"},
    };
    for (const auto& c : cases) {
        const std::string t = Run([] { return RSPromotionalPrice(); },
                                  std::string("key Enter\nkey ") + c.key + "\nkey Esc\n");
        EXPECT_TRUE(Has(t, c.exit)) << c.key << "\n" << t;
        EXPECT_EQ(Has(t, "The date is not valid."), std::string(c.key) != "Up") << c.key << "\n"
                                                                                << t;
        EXPECT_FALSE(Has(t, "line enter")) << c.key << ": the cursor went into the lines\n" << t;
    }
}

TEST_F(PromotionScreenTest, AStoredTransactionIsDeletedAfterOneQuestion)
{
    Store(Header(Numbered("7").c_str(), 20240101, 20240301, 'N'), "APPLE", {"ANN"});
    const std::string t = Run([] { return RSPromotionalPrice(); },
                              "type 7\nkey Enter\nkey F6\nanswer Yes\nkey Esc\n");
    EXPECT_TRUE(Has(t, "Delete this promotional price transaction and all its lines?")) << t;
    EXPECT_TRUE(ProductLines().empty()) << t;
    EXPECT_TRUE(CustomerLines().empty());
    ASSERT_EQ(Headers().size(), 1u);
    EXPECT_EQ(Headers()[0].Removed, 'Y');
    // the removed number starts a new transaction
    const std::string again =
        Run([] { return RSPromotionalPrice(); }, "type 7\nkey Enter\nkey Esc\n");
    EXPECT_TRUE(Has(again, "This transaction was deleted.")) << again;
}

// Esc with a transaction typed asks the leave question, as every editor
// does (No, the default, keeps it); nothing typed, or a stored
// transaction only read, is left without it.
TEST_F(PromotionScreenTest, EscAsksBeforeATypedTransactionIsDropped)
{
    Store(Header(Numbered("7").c_str(), 20240101, 20240301, 'Y'), "APPLE", {});
    // transaction 7 read, and the cursor through its header to its line
    std::string toLine = "type 7\nkey Enter\n";
    for (int i = 0; i < 8; ++i)
        toLine += "key Enter\n";
    const struct {
        const char* what;
        std::string script;
        bool asked;
        size_t headers;  // stored afterwards
    } cases[] = {
        {"nothing typed", "key Esc\n", false, 1},
        {"a stored transaction read", "type 7\nkey Enter\nkey Esc\n", false, 1},
        {"its line passed through", toLine + "key Enter\nkey Esc\n", false, 1},
        {"its line typed over", toLine + "type APPLE\nkey Esc\nanswer Yes\n", true, 1},
        {"its line taken out", toLine + "key Shift+F6\nkey Esc\nanswer Yes\n", true, 1},
        {"a date typed, then Yes", "key Enter\ntype 05/01/2024\nkey Esc\nanswer Yes\n", true, 1},
        {"a transaction typed, Enter keeps it and it is saved",
         NewHeader("05/01/2024", "05/10/2024", kApplesToBananas) +
             "key Esc\nkey Enter\nkey F10\nkey Esc\n",
         true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string t = Run([] { return RSPromotionalPrice(); }, c.script);
        EXPECT_EQ(Has(t, "message \"Leave this screen without saving your changes?\""), c.asked)
            << t;
        EXPECT_EQ(Headers().size(), c.headers) << t;
        if (c.script.starts_with(toLine)) {
            EXPECT_TRUE(Has(t, "line enter 0\nfield 1 enter \"APPLE\"")) << t;
        }
    }
}

class PromotionReportTest : public PromotionsTest {
protected:
    void SetUp() override
    {
        PromotionsTest::SetUp();
        // the report writer prints for a company with its name on file
        uint8_t company[GENERAL_COMPANY_SIZE] = {};
        std::memcpy(company, GENERAL_KEY_COMPANY, GENERAL_KEY_SIZE - 1);
        std::memset(company + 16, ' ', 40);
        std::memcpy(company + 16, "Test Store", 10);
        PutGeneralRecord(company, sizeof company);
        PromotionHeaderRecord all = Header(Numbered("1").c_str(), 20240101, 20240131, 'Y');
        Store(all, "APPLE", {});
        PromotionHeaderRecord some = Header(Numbered("2").c_str(), 20240201, 20240229, 'N');
        Store(some, "BANANA", {"ANN", "BOB", "CAL"});
        Store(Header(Numbered("3").c_str(), 20240301, 20240331, 'Y'), "CHERRY",
              {});  // an inactive product
    }
    std::string Print(const PromoReportRange& range, PromoReportResult* out = nullptr)
    {
        TagRepInfo report{};
        report.silent = 1;
        report.wide = 1;
        report.destination = REPORT_TO_TEXT_FILE;
        const std::string file = Folder(data_) + "promotions.txt";
        fs::remove(file);
        std::snprintf(report.outputFile, sizeof report.outputFile, "%s", file.c_str());
        const PromoReportResult r = PrintPromotions(range, report);
        if (out != nullptr)
            *out = r;
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static int Count(const std::string& text, const std::string& word)
    {
        int n = 0;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
            ++n;
        return n;
    }
    // The text of a report the destination screen wrote into the program
    // folder under a typed name.
    // A report sent to a bare file name is written in the company folder.
    static std::string Written(const char* name)
    {
        const SessionBlock* session = GetSessionPaths();
        std::ifstream in(
            fs::path(std::string(session->DataPath,
                                 strnlen(session->DataPath, sizeof session->DataPath))) /
            name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Keys of the product-line file as it is stored.
    static int KeysOfLines()
    {
        uint16_t handle = 0;
        if (BtrOpenFile(&handle, GetDataFilePath(No(FileNo::PromotionProducts)), 0, 0) != 0)
            return -1;
        uint8_t stat[RECMAN_STAT_BUFFER] = {};
        BtrStat(handle, stat);
        BtrCloseFile(handle);
        return stat[4];
    }
};

TEST_F(PromotionReportTest, EveryCustomerOrEachOfThemAndNoInactiveProduct)
{
    PromoReportResult r;
    const std::string text = Print(PromoReportRange{}, &r);
    ASSERT_TRUE(r.status.Ok());
    EXPECT_EQ(r.rows, 4) << text;
    EXPECT_TRUE(Has(text, "Promotional Price Listing")) << text;
    EXPECT_TRUE(Has(text, "Sorted by Transaction Number from First to Last")) << text;
    EXPECT_EQ(Count(text, "APPLE"), 1) << text;
    EXPECT_EQ(Count(text, "BANANA"), 3) << text;
    EXPECT_EQ(Count(text, "CHERRY"), 0) << text;
    EXPECT_TRUE(Has(text, "All")) << text;
    EXPECT_TRUE(Has(text, "CAL")) << text;
}

TEST_F(PromotionReportTest, OrdersAndRangesByName)
{
    struct Case {
        int order[2];
        const char* first;
        const char* last;
        const char* rankedFirst;
        const char* rankedLast;
        int rows;
    } const cases[] = {
        {{1, 0}, "B", "", "", "", 3},                     // by product from B
        {{2, 0}, "", "01/31/2024", "", "", 1},            // begin date to the end of January
        {{3, 1}, "02/01/2024", "", "A", "BZ", 3},         // end date, ranked by product
        {{0, 2}, "", "", "02/01/2024", "02/01/2024", 3},  // begin date as the filter
    };
    for (const Case& c : cases) {
        PromoReportRange range;
        range.order[0] = c.order[0];
        range.order[1] = c.order[1];
        range.first[0] = c.first;
        range.last[0] = c.last;
        range.first[1] = c.rankedFirst;
        range.last[1] = c.rankedLast;
        PromoReportResult r;
        const std::string text = Print(range, &r);
        EXPECT_TRUE(r.status.Ok()) << Transcript();
        EXPECT_EQ(r.rows, c.rows) << c.order[0] << "/" << c.order[1] << "\n" << text;
        // the run's own index does not stay on the file
        EXPECT_EQ(KeysOfLines(), 2) << c.order[0] << "/" << c.order[1];
    }
}

}  // namespace
}  // namespace bwps::test

namespace bwps::test {
namespace {

// The range screen as a clerk fills it: the order chosen by its name, a
// range of it, F10, then the report's destination: a file.
TEST_F(PromotionReportTest, TheRangeScreenPrintsToTheChosenFile)
{
    const std::string t =
        Run([] { return RSPromoRepScreen(nullptr); },
            "type Product Code\nkey Enter\ntype B\nkey Enter\nkey Enter\nkey F10\n"
            "type File\nkey Enter\ntype LISTING.TXT\nkey F10\n");
    EXPECT_TRUE(Has(t, "window name RSPromoRepScreen")) << t;
    const std::string text = Written("LISTING.TXT");
    EXPECT_TRUE(Has(text, "Sorted by Product Code from B to Last")) << t << text;
    EXPECT_EQ(Count(text, "BANANA"), 3) << text;
    EXPECT_EQ(Count(text, "APPLE"), 0) << text;
    // the listing is wide: the customer column stands past the eightieth
    EXPECT_TRUE(Has(text, "Customer")) << text;
    EXPECT_EQ(Count(text, "CAL"), 1) << text;
    EXPECT_EQ(KeysOfLines(), 2);
    // a range without lines says so
    const std::string none =
        Run([] { return RSPromoRepScreen(nullptr); },
            "type Transaction Number\nkey Enter\ntype 99\nkey Enter\nkey Enter\nkey F10\n"
            "type File\nkey Enter\ntype LISTING.TXT\nkey F10\nanswer Overwrite\n");
    EXPECT_TRUE(Has(none, "No record was found")) << none;
    // and leaves the listing printed before into the same file as it was
    EXPECT_EQ(Written("LISTING.TXT"), text);
}

}  // namespace
}  // namespace bwps::test
