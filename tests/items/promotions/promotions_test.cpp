// Promotional prices over real files: the price of a line by its kind,
// the lines of a selection range, the overlap of two transactions, the
// removal of a transaction's lines in one piece.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "bwps/promotions.h"
#include "bwps/records/masters.h"
#include "bwps/table.h"
#include "tests/items/promotions/promotions_fixture.h"

namespace bwps::test {
namespace {

// Sets only what the price needs: the kind, the regular price and the amount.
PromotionProductLine PricedLine(uint8_t kind, double regular, double amount)
{
    PromotionProductLine l{};
    l.PriceKind = kind;
    l.RegularPrice = regular;
    l.Amount = amount;
    return l;
}

TEST(PromoPrice, EachKindRoundedAndNeverNegative)
{
    struct Case {
        uint8_t kind;
        double regular, amount, price;
    } const cases[] = {
        {PROMO_PRICE, 19.99, 5.0, 19.99},  // the price itself; the amount is not used
        {PROMO_FLAT, 19.99, 5.0, 14.99},
        {PROMO_FLAT, 4.0, 5.0, 0.0},  // flat above the price
        {PROMO_PERCENT, 19.99, 10.0, 17.991},
        {PROMO_PERCENT, 1.23456, 0.0, 1.2346},  // four decimals
        {PROMO_PERCENT, 0.0, 10.0, 0.0},
        {PROMO_PRICE, -3.0, 0.0, 0.0},  // a negative price becomes 0
        {PROMO_PERCENT, -10.0, 10.0, 0.0},
    };
    // Worked: flat 19.99 less 5 is 14.99; percent 19.99 less 10% is 17.991, kept whole because
    // rounding is to four decimals; 1.23456 rounds to 1.2346.
    for (const Case& c : cases) {
        const PromotionProductLine l = PricedLine(c.kind, c.regular, c.amount);
        // On a failure the stream names the case; the + prints the kind as a number, not a
        // character.
        EXPECT_DOUBLE_EQ(ComputePromoPrice(&l), c.price)
            << +c.kind << " " << c.regular << " " << c.amount;
    }
}

// Each case builds a header for transaction 7 with one range, then checks which active products
// are listed, their order and the fields copied into each line.
TEST_F(PromotionsTest, SelectionRangesGiveTheirActiveProducts)
{
    // Opened once and shared by every case.
    Table products(FileNo::Products);
    ASSERT_TRUE(products.Open().Ok());
    struct Case {
        uint8_t kind;
        const char *first, *last;
        std::vector<std::string> codes;
    } const cases[] = {
        {PROMO_PRODUCTS_NONE, "", "", {}},
        {PROMO_PRODUCTS_PRODUCT, "B", "D", {"BANANA"}},  // an inactive product is left out
        {PROMO_PRODUCTS_PRODUCT,
         "BANANA",
         "",
         {"BANANA", "DATE", "EGG"}},  // to the end of the file
        {PROMO_PRODUCTS_PRODUCT, "", "APPLE", {"APPLE"}},
        {PROMO_PRODUCTS_VENDOR, "V2", "V2", {"BANANA", "EGG"}},
        {PROMO_PRODUCTS_DEPT, "DAI", "DRY", {"EGG", "DATE"}},
    };
    // the prices the product editor saved
    const std::map<std::string, double> kSavedPrice = {
        {"APPLE", 2.0}, {"BANANA", 1.0}, {"DATE", 8.0}, {"EGG", 0.5}};
    // "B" to "D" gives BANANA only: CHERRY is inactive, and "DATE" sorts after "D", so a last
    // bound does not take in longer codes that start with it; department DAI to DRY lists EGG
    // before DATE, in department order.
    for (const Case& c : cases) {
        PromotionHeaderRecord h = Header("7", 100, 200);
        h.ProductKind = c.kind;
        std::snprintf(h.ProductFirst, sizeof h.ProductFirst, "%s", c.first);
        std::snprintf(h.ProductLast, sizeof h.ProductLast, "%s", c.last);
        std::vector<PromotionProductLine> lines;
        ASSERT_TRUE(PromoProductLinesOf(h, products, lines).Ok());
        std::vector<std::string> codes;
        for (const PromotionProductLine& l : lines) {
            codes.push_back(l.Code);
            // Lines are numbered from 0 in listed order.
            EXPECT_EQ(+l.Line, static_cast<int>(codes.size()) - 1);
            // The header's number, unpadded as given.
            EXPECT_STREQ(l.Number, "7");
            EXPECT_EQ(l.Lowest, 'Y');
            EXPECT_DOUBLE_EQ(+l.RegularPrice, kSavedPrice.at(l.Code)) << l.Code;
            // The promotional price is already computed when the line is listed.
            EXPECT_DOUBLE_EQ(+l.PromoPrice, ComputePromoPrice(&l));
        }
        EXPECT_EQ(codes, c.codes) << +c.kind << " " << c.first << ".." << c.last;
    }
}

// The same check for customers, with each kind comparing its range against a different customer
// field.
TEST_F(PromotionsTest, SelectionRangesGiveTheirCustomers)
{
    Table customers(FileNo::Customers);
    ASSERT_TRUE(customers.Open().Ok());
    struct Case {
        uint8_t kind;
        const char *first, *last;
        std::vector<std::string> codes;
    } const cases[] = {
        {PROMO_CUSTOMERS_CUSTOMER, "B", "", {"BOB", "CAL"}},
        {PROMO_CUSTOMERS_CITY, "Austin", "Boston", {"ANN", "BOB"}},
        {PROMO_CUSTOMERS_STATE, "TX", "TX", {"BOB", "CAL"}},
        {PROMO_CUSTOMERS_BILLING, "GA", "GA", {"ANN", "CAL"}},  // the customers' group
    };
    // City Austin to Boston takes BOB and ANN, yet lists ANN first, in code order here; the
    // billing kind matches the group typed on the customer editor.
    for (const Case& c : cases) {
        PromotionHeaderRecord h = Header("7", 100, 200, 'N');
        h.CustomerKind = c.kind;
        std::snprintf(h.CustomerFirst, sizeof h.CustomerFirst, "%s", c.first);
        std::snprintf(h.CustomerLast, sizeof h.CustomerLast, "%s", c.last);
        std::vector<PromotionCustomerLine> lines;
        ASSERT_TRUE(PromoCustomerLinesOf(h, customers, lines).Ok());
        std::vector<std::string> codes;
        for (const PromotionCustomerLine& l : lines)
            codes.push_back(l.Customer);
        EXPECT_EQ(codes, c.codes) << +c.kind;
    }
}

// Stored: 1 is APPLE, days 100 to 200, every customer; 2 is BANANA, days 300 to 400, only ANN.
TEST_F(PromotionsTest, OverlapNeedsAProductADayAndACustomerInCommon)
{
    Store(Header("1", 100, 200, 'Y'), "APPLE", {});        // every customer
    Store(Header("2", 300, 400, 'N'), "BANANA", {"ANN"});  // only ANN
    Table headers(FileNo::PromotionHeader), lines(FileNo::PromotionProducts),
        customers(FileNo::PromotionCustomers);
    ASSERT_TRUE(headers.Open().Ok() && lines.Open().Ok() && customers.Open().Ok());
    struct Case {
        const char* what;
        const char* product;
        int32_t start, end;
        char all;
        std::vector<const char*> customers;
        bool conflict;
    } const cases[] = {
        {"theirs for every customer", "APPLE", 150, 250, 'N', {"BOB"}, true},
        {"ours for every customer", "BANANA", 350, 360, 'Y', {}, true},
        {"a shared customer", "BANANA", 390, 500, 'N', {"BOB", "ANN"}, true},
        {"no shared customer", "BANANA", 390, 500, 'N', {"BOB"}, false},
        {"disjoint dates", "APPLE", 201, 300, 'Y', {}, false},
        {"touching dates", "APPLE", 200, 300, 'Y', {}, true},
        {"another product", "DATE", 100, 400, 'Y', {}, false},
    };
    // A conflict needs the same product, days that meet and a customer in common, with
    // AllCustomers 'Y' on either side counting as every customer; days include both ends, so 200
    // to 300 meets 1's last day and conflicts, while 201 to 300 does not.
    for (const Case& c : cases) {
        // An empty number, so no stored transaction is taken as this one.
        const PromotionHeaderRecord h = Header("", c.start, c.end, c.all);
        // Row 0 is left empty, so an answer of 1 is the row of the conflicting product, and -1
        // means none.
        std::vector<PromotionProductLine> products(2);
        std::snprintf(products[1].Code, sizeof products[1].Code, "%s", c.product);
        std::vector<PromotionCustomerLine> with;
        for (const char* code : c.customers) {
            PromotionCustomerLine l{};
            std::snprintf(l.Customer, sizeof l.Customer, "%s", code);
            with.push_back(l);
        }
        const int row = FindPromoOverlap(h, "", products, with, headers, lines, customers);
        EXPECT_EQ(row, c.conflict ? 1 : -1) << c.what;
    }
    // a transaction never conflicts with itself
    std::vector<PromotionProductLine> own(1);
    std::snprintf(own[0].Code, sizeof own[0].Code, "APPLE");
    // The second argument is the transaction's own number; stored transaction 1 is skipped
    // although its product and days match.
    EXPECT_EQ(FindPromoOverlap(Header("1", 100, 200), "1", own, {}, headers, lines, customers), -1);
}

TEST_F(PromotionsTest, DeletingDetailsRemovesEveryLineAndMarksTheHeaderInOnePiece)
{
    // Two transactions, so the test can show that the delete takes only transaction 1's lines.
    Store(Header("1", 100, 200, 'N'), "APPLE", {"ANN", "BOB"});
    Store(Header("2", 100, 200, 'N'), "DATE", {"CAL"});
    Table headers(FileNo::PromotionHeader), lines(FileNo::PromotionProducts),
        customers(FileNo::PromotionCustomers);
    ASSERT_TRUE(headers.Open().Ok() && lines.Open().Ok() && customers.Open().Ok());
    EXPECT_EQ(DeletePromoDetails("1", headers, lines, customers), 1) << Transcript();
    const auto stored = ReadAll<PromotionHeaderRecord>(Path(FileNo::PromotionHeader));
    // The header is not deleted, only marked.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].Removed, 'Y');
    EXPECT_NE(stored[1].Removed, 'Y');
    // DATE's line and CAL's line, both of transaction 2, remain.
    EXPECT_EQ(ReadAll<PromotionProductLine>(Path(FileNo::PromotionProducts)).size(), 1u);
    EXPECT_EQ(ReadAll<PromotionCustomerLine>(Path(FileNo::PromotionCustomers)).size(), 1u);
    // lines without a header still go
    Store(Header("3", 100, 200, 'N'), "EGG", {"ANN"});
    {
        // Key "3" with the rest zero, matching the unpadded number Store wrote.
        KeyBuffer key;
        key.Clear();
        key.bytes[0] = '3';
        PromotionHeaderRecord h{};
        ASSERT_TRUE(headers.Get(B_GET_EQUAL, key, h).Ok());
        ASSERT_TRUE(headers.Delete().Ok());
    }
    // With its header gone, the delete still answers 1 and removes EGG's line, leaving DATE's
    // alone.
    EXPECT_EQ(DeletePromoDetails("3", headers, lines, customers), 1);
    EXPECT_EQ(ReadAll<PromotionProductLine>(Path(FileNo::PromotionProducts)).size(), 1u);
}

// A line another station holds: the delete answers 0 and nothing changes,
// the header stays unmarked.
TEST_F(PromotionsTest, AFailedDeleteChangesNothing)
{
    Store(Header("1", 100, 200, 'N'), "APPLE", {"ANN", "BOB"});
    // The same handshake as the failed save: ready once the child holds the lock, done to let it
    // go.
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t station = fork();
    if (station == 0) {
        Table customers(FileNo::PromotionCustomers);
        char byte = 'n';
        if (customers.Open().Ok()) {
            KeyBuffer key;
            key.Clear();
            key.bytes[0] = '1';
            key.bytes[11] = 1;  // line 1: BOB
            PromotionCustomerLine l{};
            // Locks without waiting; 'y' tells the parent the lock is held.
            if (customers.Get(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, key, l).Ok())
                byte = 'y';
        }
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(done[0], &byte, 1);
        // _exit keeps the child from running the test process's exit handlers.
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    Table headers(FileNo::PromotionHeader), lines(FileNo::PromotionProducts),
        customers(FileNo::PromotionCustomers);
    ASSERT_TRUE(headers.Open().Ok() && lines.Open().Ok() && customers.Open().Ok());
    // Runs while the child still holds BOB's line.
    const int answer = DeletePromoDetails("1", headers, lines, customers);
    (void)!::write(done[1], "x", 1);
    ::waitpid(station, nullptr, 0);
    // The parent's descriptors; the child's copies closed when it exited.
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        ::close(fd);
    // 0 for the failure, with every file unchanged: neither ANN's line nor the product line is
    // gone, though neither was held.
    EXPECT_EQ(answer, 0);
    EXPECT_NE(ReadAll<PromotionHeaderRecord>(Path(FileNo::PromotionHeader))[0].Removed, 'Y');
    EXPECT_EQ(ReadAll<PromotionProductLine>(Path(FileNo::PromotionProducts)).size(), 1u);
    EXPECT_EQ(ReadAll<PromotionCustomerLine>(Path(FileNo::PromotionCustomers)).size(), 2u);
}

}  // namespace
}  // namespace bwps::test
