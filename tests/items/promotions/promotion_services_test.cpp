// The promotion services by ordinal over a real list form, and the save of
// a whole transaction: numbered from its counter, lines renumbered and the
// discarded ones deleted, all or nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "items/promotions_testing.h"
#include "tests/items/promotions/promotions_fixture.h"

namespace bwps::test {
namespace {

// Drives the promotion services through a real PromoScreen: two loaded grid forms plus open
// handles on six files, with the promotion counter at 41 so a new transaction's number is 42.
class PromotionServicesTest : public PromotionsTest {
protected:
    void SetUp() override
    {
        PromotionsTest::SetUp();
        // Every test starts from last number 41; the save test then expects 42, and the failed
        // save expects it to stay 42.
        SetCounter(41);
        for (Table* t : {&products_, &customers_, &headers_, &lines_, &customerLines_, &general_})
            ASSERT_TRUE(t->Open().Ok());
        // The loop runs to PROMO_GRID_COLUMNS inclusive, copying the entry after the last column
        // too, so the local array ends the way the shared table does.
        const ScreenField* fields = PromoProductGridFields();
        for (int i = 0; i <= PROMO_GRID_COLUMNS; ++i)
            productFields_[i] = fields[i];
        // The customer grid has a single column; customerFields_[1] stays value-initialized to
        // zeros.
        customerFields_[0] = ScreenField{};
        customerFields_[0].number = 1;
        // Seven bytes are the six characters of the picture plus its terminating NUL.
        std::memcpy(customerFields_[0].picture, "%-10sC", 7);
        ASSERT_TRUE(FxFormLoad(&productGrid_, productFields_, 1));
        ASSERT_TRUE(FxFormLoad(&customerGrid_, customerFields_, 1));
        // The grids and file handles are the fixture's own members, so the fixture must outlive
        // every service call made with t_.
        screen_ = PromoScreen{nullptr,
                              &productGrid_,
                              &customerGrid_,
                              products_.Handle(),
                              customers_.Handle(),
                              headers_.Handle(),
                              lines_.Handle(),
                              customerLines_.Handle(),
                              general_.Handle()};
        t_.screen = &screen_;
        // The same counter slot that SetCounter writes and Counter reads.
        t_.counter = PROMO_COUNTER;
    }
    void TearDown() override
    {
        // Empties the lines the services put in both grids before the base teardown runs.
        FxGridClear(&productGrid_);
        FxGridClear(&customerGrid_);
        PromotionsTest::TearDown();
    }
    // FxGridFirst starts the walk and FxGridNext continues it until it answers null; each item of
    // the product grid is read as a PromotionProductLine.
    std::vector<std::string> ListedCodes()
    {
        std::vector<std::string> codes;
        for (void* p = FxGridFirst(&productGrid_); p != nullptr; p = FxGridNext(&productGrid_))
            codes.push_back(static_cast<const PromotionProductLine*>(p)->Code);
        return codes;
    }
    // The same walk as ListedCodes, but copying whole lines so fields such as PriceKind can be
    // checked after the walk.
    std::vector<PromotionProductLine> Listed()
    {
        std::vector<PromotionProductLine> lines;
        for (void* p = FxGridFirst(&productGrid_); p != nullptr; p = FxGridNext(&productGrid_))
            lines.push_back(*static_cast<const PromotionProductLine*>(p));
        return lines;
    }
    // A customer line with only its code set; snprintf cuts a longer code to the field, and an
    // empty code gives an empty row, which the save leaves out.
    static PromotionCustomerLine Customer(const char* code)
    {
        PromotionCustomerLine l{};
        std::snprintf(l.Customer, sizeof l.Customer, "%s", code);
        return l;
    }

    Table products_{FileNo::Products}, customers_{FileNo::Customers},
        headers_{FileNo::PromotionHeader}, lines_{FileNo::PromotionProducts},
        customerLines_{FileNo::PromotionCustomers}, general_{FileNo::General};
    // One entry more than there are columns, to hold the copied end entry.
    ScreenField productFields_[PROMO_GRID_COLUMNS + 1]{};
    ScreenField customerFields_[2]{};
    FxForm productGrid_{}, customerGrid_{};
    PromoScreen screen_{};
    PromoTransaction t_{};
};

TEST_F(PromotionServicesTest, ANewHeaderProposesTheNextNumberWithoutTakingIt)
{
    InitPromoHeader(&t_, 1);
    // Counter 41 plus one, right-aligned in ten characters; Counter() still reads 41 afterwards,
    // so only a save takes the number.
    EXPECT_STREQ(t_.header.Number, "        42");
    EXPECT_EQ(+t_.header.ProductKind, PROMO_PRODUCTS_NONE);
    EXPECT_EQ(+t_.header.PriceKind, PROMO_PRICE);
    EXPECT_EQ(Counter(), 41);
    // With 0 no number is proposed and the field is left empty.
    InitPromoHeader(&t_, 0);
    EXPECT_STREQ(t_.header.Number, "");
}

TEST_F(PromotionServicesTest, TheListsAreGeneratedLoadedAndMarked)
{
    InitPromoHeader(&t_, 0);
    // Typed unpadded, the way the fixture's Header stores numbers.
    std::snprintf(t_.header.Number, sizeof t_.header.Number, "7");
    t_.header.ProductKind = PROMO_PRODUCTS_PRODUCT;
    std::snprintf(t_.header.ProductFirst, sizeof t_.header.ProductFirst, "B");
    // A range from "B" with no last bound: APPLE sorts before it and CHERRY is inactive, leaving
    // BANANA, DATE and EGG.
    EXPECT_EQ(GeneratePromoProductLines(&t_), 1) << Transcript();
    EXPECT_EQ(ListedCodes(), (std::vector<std::string>{"BANANA", "DATE", "EGG"}));
    t_.header.PriceKind = PROMO_FLAT;
    // Copies the header's price kind onto each listed line.
    EXPECT_EQ(MarkAllPromoLines(&t_), 1);
    for (const PromotionProductLine& l : Listed())
        EXPECT_EQ(+l.PriceKind, PROMO_FLAT);
    // kind None empties the list and counts as done
    t_.header.ProductKind = PROMO_PRODUCTS_NONE;
    EXPECT_EQ(GeneratePromoProductLines(&t_), 1);
    EXPECT_TRUE(ListedCodes().empty());

    // stored lines: the one of an inactive product is not loaded
    Store(Header("1", 100, 200, 'N'), "APPLE", {"ANN", "BOB"});
    Store(Header("2", 100, 200, 'N'), "CHERRY", {});
    // "1" matches the unpadded key Store wrote for the first transaction.
    std::snprintf(t_.header.Number, sizeof t_.header.Number, "1");
    EXPECT_EQ(LoadPromoProductLines(&t_), 1);
    EXPECT_EQ(ListedCodes(), (std::vector<std::string>{"APPLE"}));
    EXPECT_EQ(LoadPromoCustomerLines(&t_), 1);
    // ANN and BOB, the two customers stored with transaction 1.
    EXPECT_EQ(FxGridCount(&customerGrid_), 2);
    std::snprintf(t_.header.Number, sizeof t_.header.Number, "2");
    // Transaction 2's only line is for CHERRY, so the grid comes back empty, yet the load still
    // answers 1.
    EXPECT_EQ(LoadPromoProductLines(&t_), 1);
    EXPECT_TRUE(ListedCodes().empty());
}

TEST_F(PromotionServicesTest, DescriptionsAndNamesOfActiveRecordsOnly)
{
    // Starts as "junk" so a miss has to overwrite it; a found description is the fixture's "Fresh
    // " plus the code.
    char text[32] = "junk";
    EXPECT_STREQ(GetActiveProductDescription(&t_, "APPLE", text), "Fresh APPLE");
    EXPECT_STREQ(GetActiveProductDescription(&t_, "NOSUCH", text), "");
    EXPECT_STREQ(GetActiveProductDescription(&t_, "CHERRY", text), "");
    // The fixture names each customer as its code plus " Smith".
    EXPECT_EQ(GetPromoCustomerName(&t_, "BOB"), "BOB Smith");
    EXPECT_EQ(GetPromoCustomerName(&t_, "ZED"), "");
}

TEST_F(PromotionServicesTest, TheColumnTableTakesTheColumnsOfTheProductList)
{
    // Reset first so Init fills the table from the product grid, whatever an earlier test left in
    // it.
    ResetPromoGridColumnWidths();
    InitPromoGridColumnWidths();
    const ScreenField* fields = PromoProductGridFields();
    for (int i = 0; i < PROMO_GRID_COLUMNS; ++i)
        EXPECT_EQ(PromoGridColumnWidth(i), fields[i].column) << i;
    // The slot one past the last column reads 0.
    EXPECT_EQ(PromoGridColumnWidth(PROMO_GRID_COLUMNS), 0);
    SetPromoGridColumnWidth(3, 99);
    EXPECT_EQ(PromoGridColumnWidth(3), 99);
    SetPromoGridColumnWidth(-1, 5);  // outside the table: ignored
    // The widths are kept apart from t_, so the test resets them again before it ends.
    ResetPromoGridColumnWidths();
}

TEST_F(PromotionServicesTest, ASaveNumbersANewTransactionAndRenumbersTheLines)
{
    InitPromoHeader(&t_, 1);
    t_.header.StartDate = 20240101;
    t_.header.EndDate = 20240131;
    t_.header.PriceKind = PROMO_PERCENT;
    t_.header.Amount = 10;
    t_.header.AllCustomers = 'N';
    // Six rows, with row 1 empty; HONEY is not among the fixture's products, yet it is stored all
    // the same.
    std::vector<PromotionProductLine> lines(6);
    const char* codes[] = {"APPLE", "", "BANANA", "DATE", "EGG", "HONEY"};
    for (size_t i = 0; i < lines.size(); ++i)
        std::snprintf(lines[i].Code, sizeof lines[i].Code, "%s", codes[i]);
    ASSERT_TRUE(SavePromotion(t_, lines, {Customer("ANN"), Customer(""), Customer("CAL")}).Ok())
        << Transcript();
    // The save takes the number that InitPromoHeader only proposed: 41 becomes 42.
    EXPECT_EQ(Counter(), 42);
    ASSERT_EQ(Headers().size(), 1u);
    EXPECT_STREQ(Headers()[0].Number, "        42");
    EXPECT_EQ(Headers()[0].Removed, 'N');
    std::vector<PromotionProductLine> stored = ProductLines();
    ASSERT_EQ(stored.size(), 5u);  // the empty row is left out
    // Lines are renumbered from 0 in row order, skipping the empty row: APPLE 0, BANANA 1, DATE 2,
    // EGG 3, HONEY 4; the number, dates and price kind come from the header.
    for (size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(+stored[i].Line, static_cast<int>(i));
        EXPECT_STREQ(stored[i].Number, "        42");
        EXPECT_EQ(+stored[i].StartDate, 20240101);
        EXPECT_EQ(+stored[i].PriceKind, PROMO_PERCENT);
    }
    ASSERT_EQ(CustomerLines().size(), 2u);
    EXPECT_STREQ(CustomerLines()[1].Customer, "CAL");
    EXPECT_EQ(+CustomerLines()[1].Line, 1);

    // the third of five lines removed: lines 0 to 3 stay, line 4 goes
    t_.existing = 1;
    std::vector<PromotionProductLine> kept = stored;
    kept.erase(kept.begin() + 2);
    // An existing transaction keeps its number and the counter does not move; rows shift up, EGG
    // from 3 to 2 and HONEY from 4 to 3.
    ASSERT_TRUE(SavePromotion(t_, kept, {Customer("CAL")}).Ok()) << Transcript();
    EXPECT_EQ(Counter(), 42);
    stored = ProductLines();
    ASSERT_EQ(stored.size(), 4u);
    const char* after[] = {"APPLE", "BANANA", "EGG", "HONEY"};
    for (size_t i = 0; i < stored.size(); ++i) {
        EXPECT_STREQ(stored[i].Code, after[i]);
        EXPECT_EQ(+stored[i].Line, static_cast<int>(i));
    }
    // The customer lines follow the list given, so ANN's line is gone.
    ASSERT_EQ(CustomerLines().size(), 1u);
    EXPECT_STREQ(CustomerLines()[0].Customer, "CAL");

    // for every customer: the customer lines go
    t_.header.AllCustomers = 'Y';
    // The same customer list is passed, but with AllCustomers 'Y' none of it is stored and the
    // stored lines are removed.
    ASSERT_TRUE(SavePromotion(t_, kept, {Customer("CAL")}).Ok());
    EXPECT_TRUE(CustomerLines().empty());
}

// A line another station holds: the save fails whole; header, lines and
// counter stay as they were.
TEST_F(PromotionServicesTest, AFailedSaveWritesNothing)
{
    InitPromoHeader(&t_, 1);
    t_.header.StartDate = 20240101;
    t_.header.EndDate = 20240131;
    std::snprintf(t_.header.Description, sizeof t_.header.Description, "Before");
    std::vector<PromotionProductLine> lines(3);
    const char* codes[] = {"APPLE", "BANANA", "DATE"};
    for (size_t i = 0; i < lines.size(); ++i)
        std::snprintf(lines[i].Code, sizeof lines[i].Code, "%s", codes[i]);
    ASSERT_TRUE(SavePromotion(t_, lines, {}).Ok());
    const std::vector<PromotionProductLine> before = ProductLines();

    // ready tells the parent that the child holds its lock; done keeps the child, and its lock,
    // alive until the save has been tried.
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t station = fork();
    // The child stands for a second station, with its own open of the lines file.
    if (station == 0) {
        Table held(FileNo::PromotionProducts);
        char byte = 'n';
        if (held.Open().Ok()) {
            KeyBuffer key;
            key.Clear();
            // The first ten key bytes hold the number as the save wrote it.
            std::memcpy(key.bytes, "        42", 10);
            key.bytes[11] = 2;  // line 2
            PromotionProductLine l{};
            // A no-wait lock: if it cannot be had at once, the child reports 'n' instead of
            // waiting.
            if (held.Get(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, key, l).Ok())
                byte = 'y';
        }
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(done[0], &byte, 1);
        // _exit ends the child without running the test process's exit handlers or flushing its
        // copied stdio buffers.
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    // Without the lock held, the save below would not meet a held line.
    ASSERT_EQ(byte, 'y');
    t_.existing = 1;
    std::snprintf(t_.header.Description, sizeof t_.header.Description, "After");
    // Every line's price and the header's description change, so any partial write would show in
    // the checks below.
    std::vector<PromotionProductLine> changed = before;
    for (PromotionProductLine& l : changed)
        l.PromoPrice = 1.25;
    changed.pop_back();  // line 2 would be deleted: the held line
    const Status st = SavePromotion(t_, changed, {});
    (void)!::write(done[1], "x", 1);
    ::waitpid(station, nullptr, 0);
    // The parent's descriptors; the child's copies closed when it exited.
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        ::close(fd);
    EXPECT_FALSE(st.Ok());
    ASSERT_EQ(Headers().size(), 1u);
    // The header was not rewritten either.
    EXPECT_STREQ(Headers()[0].Description, "Before");
    const std::vector<PromotionProductLine> after = ProductLines();
    ASSERT_EQ(after.size(), 3u);
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(std::memcmp(&after[i], &before[i], sizeof after[i]), 0) << i;
    // The existing transaction takes no number, so the counter is still the 42 of the first save.
    EXPECT_EQ(Counter(), 42);
}

TEST_F(PromotionServicesTest, TheDeleteOrdinalRemovesTheTransactionsLines)
{
    Store(Header("1", 100, 200, 'N'), "APPLE", {"ANN"});
    std::snprintf(t_.header.Number, sizeof t_.header.Number, "1");
    // Works from t_'s header number and the screen's handles, and answers 1 on success.
    EXPECT_EQ(DeleteDiscardedPromoDetails(&t_), 1);
    EXPECT_TRUE(ProductLines().empty());
    EXPECT_TRUE(CustomerLines().empty());
    // The header is kept, only marked Removed.
    EXPECT_EQ(Headers()[0].Removed, 'Y');
}

}  // namespace
}  // namespace bwps::test
