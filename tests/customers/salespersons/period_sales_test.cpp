// Period totals of salespersons from posted documents, and salespersons
// created from a code.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "bwps/records/sales.h"
#include "fx.h"
#include "host/sample_store.h"
#include "tests/customers/salespersons/salesperson_fixture.h"

namespace bwps::test {
namespace {
// Passed as the kind to UpdateSalespersonPeriodSales; in the first test, posting a sale with kind
// 1 and then the same sale with this kind brings its slot back to 0, so this kind takes a
// document's amounts off again.
constexpr int kReverse = 4;

// Twelve monthly periods of 2024, then twelve of 2025.
TagPeriods Periods()
{
    TagPeriods p{};
    std::memcpy(p.Key, "0Periods", 8);
    p.Count = 12;
    for (int m = 1; m <= 12; ++m) {
        for (int year : {2024, 2025}) {
            // Each year gets its own run of slots: 2024 month m goes to m-1 (0 to 11) and 2025
            // month m to 13+m-1 (13 to 24), leaving 12 and 25 zeroed. March 2024 is therefore slot
            // 2, January 2025 slot 13 and December 2025 slot 24.
            TagPeriodEntry& e = p.Entries[(year == 2024 ? 0 : 13) + m - 1];
            e.Status = 'O';
            e.State = 'I';
            // Dates are YYYYMMDD integers, e.g. 2024*10000 + 3*100 + 1 = 20240301.
            e.FirstDate = year * 10000 + m * 100 + 1;
            e.LastDate = FxMonthEnd(e.FirstDate);
        }
    }
    return p;
}

// Builds a posted header. The salesperson code goes into CashDescription, the sales amount comes
// from Subtotal less DiscountTaken, and SalespersonSecond feeds the second totals. h is zeroed and
// at most size-1 bytes are copied, so the code always stays terminated.
TagSalesHdr Sale(const char* salesperson, int32_t date, double cash, double discount, double second,
                 char type = 1)
{
    TagSalesHdr h{};
    std::strncpy(h.CashDescription, salesperson, sizeof h.CashDescription - 1);
    h.Type = type;
    h.TranDate = date;
    h.Subtotal = cash;
    h.DiscountTaken = discount;
    h.SalespersonSecond = second;
    return h;
}

class PeriodSalesTest : public SalespersonTest {
protected:
    void SetUp() override
    {
        SalespersonTest::SetUp();
        // An ASSERT in SetUp ends the test here if the file cannot be opened.
        ASSERT_EQ(BtrOpenFile(&handle_, Path(FileNo::Salespersons).c_str(), 0, 0), 0);
    }
    void TearDown() override
    {
        // Closes the handle before the base TearDown runs, reversing the order of SetUp.
        BtrCloseFile(handle_);
        SalespersonTest::TearDown();
    }
    // Builds fresh periods for each call and returns whatever the update returns, so callers check
    // both the code and the stored record.
    int Post(const TagSalesHdr& sale, int kind = 1)
    {
        const TagPeriods periods = Periods();
        return UpdateSalespersonPeriodSales(handle_, kind, &periods, &sale);
    }
    uint16_t handle_ = 0;
};

// The rows run in order against one record. Each row is checked against the state the previous row
// left, so a row that must change nothing proves that no slot moved.
TEST_F(PeriodSalesTest, DocumentsGoToTheirPeriodSlots)
{
    PutPerson(Person("ANN", "Ann Smith"));
    struct Row {
        const char* what;
        TagSalesHdr sale;
        int kind;
        int result;
        // Slots 0 to 25 are compared, so -1 matches none of them.
        int slot;  // -1: no slot changes
        double sales, second;
    } rows[] = {
        {"March of the first year", Sale("ANN", 20240315, 100.0, 10.0, 7.5), 1, 0, 2, 90.0, 7.5},
        {"taken off again", Sale("ANN", 20240315, 100.0, 10.0, 7.5), kReverse, 0, 2, 0.0, 0.0},
        {"January of the second year", Sale("ANN", 20250110, 50.0, 0.0, 1.0), 1, 0, 13, 50.0, 1.0},
        {"December of the second year", Sale("ANN", 20251231, 5.0, 0.0, 0.0), 1, 0, 24, 5.0, 0.0},
        {"outside both years", Sale("ANN", 20230601, 100.0, 0.0, 1.0), 1, -2, -1, 0, 0},
        {"kind 5 carries no sales", Sale("ANN", 20240315, 100.0, 0.0, 1.0, 5), 1, 0, -1, 0, 0},
        {"kind 6 carries no sales", Sale("ANN", 20240315, 100.0, 0.0, 1.0, 6), 1, 0, -1, 0, 0},
        {"no salesperson on the sale", Sale("", 20240315, 100.0, 0.0, 1.0), 1, 0, -1, 0, 0},
        {"a blank salesperson", Sale("   ", 20240315, 100.0, 0.0, 1.0), 1, 0, -1, 0, 0},
    };
    SalespersonRecord before = People()[0];
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Post(row.sale, row.kind), row.result);
        const auto people = People();
        // No row may add a record, because the salesperson already exists.
        ASSERT_EQ(people.size(), 1u);
        const SalespersonRecord after = people[0];
        for (int i = 0; i < 26; ++i) {
            SCOPED_TRACE(i);
            if (i == row.slot) {
                EXPECT_DOUBLE_EQ(+after.Sales[i], row.sales);
                EXPECT_DOUBLE_EQ(+after.Totals[i], row.second);
            } else {
                EXPECT_DOUBLE_EQ(+after.Sales[i], +before.Sales[i]);
                EXPECT_DOUBLE_EQ(+after.Totals[i], +before.Totals[i]);
            }
        }
        EXPECT_STREQ(after.Name, "Ann Smith");
        // Carries this row's result forward as the baseline for the next row.
        before = after;
    }
}

// Sales stored by the sale writer the demo uses go to their salesperson's
// period before tax: a sale, a return, a sale with two tenders, and a
// void, which counts nothing.
TEST_F(PeriodSalesTest, SalesOfTheSaleWriterGoToTheSalespersonBeforeTax)
{
    PutPerson(Person("ANN", "Ann Smith"));
    // RingSales writes the sale into these files, so they must exist first.
    for (FileNo f : {FileNo::SalesHeader, FileNo::SalesDetail, FileNo::ReceivablesOpenItems,
                     FileNo::ReceivablesOpenHeaders})
        Create(f);
    struct Row {
        const char* what;
        host::RungSale sale;
        double sales;  // the period's sales after it
    };
    // Every sale is dated 20240315, which is slot 2, for ANN at a 5% tax rate. The period figure
    // must equal the line totals before tax, not the tendered amount.
    auto rung = [](const char* invoice, std::vector<host::RungLine> lines,
                   std::vector<host::RungTender> tenders, char type = 1) {
        host::RungSale s;
        s.invoice = invoice;
        s.type = type;
        s.date = 20240315;
        s.salesperson = "ANN";
        s.taxCode = "ST";
        s.taxRate = 5.0;
        s.lines = std::move(lines);
        s.tenders = std::move(tenders);
        return s;
    };
    // The totals add up across rows. Sale: 2*12.5 + 10 = 35 (tendered 36.75 = 35*1.05). Return: 35
    // - 12.5 = 22.5. Third sale: 22.5 + 30 = 52.5, and the message line adds nothing. The void
    // leaves 52.5.
    const Row rows[] = {
        {"a sale of two lines",
         rung("0000000001", {{'P', "WIDGET", 2, 12.5}, {'S', "FIT", 1, 10.0}}, {{"CASH", 36.75}}),
         35.0},
        {"a return", rung("0000000002", {{'P', "WIDGET", -1, 12.5}}, {{"CASH", -13.13}}), 22.5},
        {"two tenders and a message line",
         rung("0000000003", {{'P', "GADGET", 1, 30.0}, {'M', "", 0, 0}},
              {{"CASH", 20.0}, {"CHECK", 11.5}}),
         52.5},
        {"a void", rung("0000000004", {{'P', "GADGET", 1, 30.0}}, {}, SALE_TYPE_VOID), 52.5},
    };
    // Adapts the fixture's Path to the path callback that host::RingSales takes.
    const host::FilePath path = [](FileNo f) { return Path(f); };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string error;
        ASSERT_TRUE(host::RingSales(path, data_, {row.sale}, error)) << error;
        TagSalesHdr stored{};
        // Finds the header the writer stored for this invoice, and it is posted as stored.
        for (const TagSalesHdr& h : ReadAll<TagSalesHdr>(Path(FileNo::SalesHeader)))
            if (row.sale.invoice == h.InvoiceNo)
                stored = h;
        // Stops the row if no header matched, since the zeroed stored header has an empty invoice
        // number.
        ASSERT_EQ(row.sale.invoice, stored.InvoiceNo);
        EXPECT_EQ(Post(stored), 0);
        EXPECT_DOUBLE_EQ(+People()[0].Sales[2], row.sales);
    }
}

TEST_F(PeriodSalesTest, NothingIsDoneWhenTotalsAreOffOrThereIsNoFile)
{
    PutPerson(Person("ANN", "Ann Smith"));
    // With totals turned off, the call still returns 0.
    GetSysInterfaceRecord()->SalespersonTotalsKept = 'N';
    EXPECT_EQ(Post(Sale("ANN", 20240315, 100.0, 0.0, 1.0)), 0);
    GetSysInterfaceRecord()->SalespersonTotalsKept = 'Y';
    const TagPeriods periods = Periods();
    const TagSalesHdr sale = Sale("ANN", 20240315, 100.0, 0.0, 1.0);
    // A handle of 0, which is what the class holds before any open, also returns 0.
    EXPECT_EQ(UpdateSalespersonPeriodSales(0, 1, &periods, &sale), 0);
    // Neither call changed March.
    EXPECT_DOUBLE_EQ(+People()[0].Sales[2], 0.0);
}

// A salesperson missing from the file is created with the code only, even
// when the document's date then lies in no period.
TEST_F(PeriodSalesTest, AMissingSalespersonIsCreated)
{
    struct Row {
        const char* what;
        int32_t date;
        int result;
        double march;
    } rows[] = {
        {"in a period", 20240320, 0, 12.0},
        {"in no period", 20260320, -2, 0.0},
    };
    // Each row posts for a code that is not in the file. In both rows the call leaves exactly two
    // records, so the record is created even when it returns -2 for a date in no period.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PutPerson(Person("ZZ", "x"));  // a neighbour that stays as it is
        EXPECT_EQ(Post(Sale("NEW", row.date, 12.0, 0.0, 0.0)), row.result);
        const auto people = People();
        ASSERT_EQ(people.size(), 2u);
        // The new record must read first, ahead of ZZ. It has only its code: an empty name and
        // three zero flag bytes.
        EXPECT_STREQ(people[0].Code, "NEW");
        EXPECT_STREQ(people[0].Name, "");
        EXPECT_EQ(std::string(people[0].Flags, 3), std::string(3, '\0'));
        EXPECT_DOUBLE_EQ(+people[0].Sales[2], row.march);
        // Deletes NEW by its key, so the next row again starts with only ZZ in the file.
        uint8_t key[256] = {};
        std::memcpy(key, "NEW", 3);
        SalespersonRecord r{};
        ASSERT_EQ(BtrGet(B_GET_EQUAL, handle_, key, &r, sizeof r), 0);
        ASSERT_EQ(BtrWrite(B_DELETE, handle_, nullptr, &r, 0), 0);
    }
}

TEST_F(PeriodSalesTest, CreateSalesperson)
{
    SalespersonRecord out{};
    // Fills the output with 'x', so fields the call clears or writes show up.
    std::memset(&out, 'x', sizeof out);
    // A blank code and a zero handle both return 0. The empty file afterwards shows that neither
    // one wrote a record.
    EXPECT_EQ(CreateSalesperson(handle_, "  ", &out), 0);
    EXPECT_EQ(CreateSalesperson(0, "ANN", &out), 0);
    EXPECT_TRUE(People().empty());
    // The record's code holds five characters, so a longer code is cut and stored as TOOLO with
    // its name cleared.
    EXPECT_EQ(CreateSalesperson(handle_, "TOOLONGCODE", &out), 0);
    EXPECT_STREQ(out.Code, "TOOLO") << "the code is cut to its five characters";
    EXPECT_EQ(out.Name[0], '\0');
    const std::string t = Run([&] { return CreateSalesperson(handle_, "TOOLO", &out); }, "");
    // A second create for a stored code returns the duplicate-key status and leaves the single
    // record.
    EXPECT_EQ(CreateSalesperson(handle_, "TOOLO", &out), B_DUPLICATE_KEY);
    EXPECT_EQ(People().size(), 1u);
}

// Two stations post documents of one salesperson at the same time: every
// document counts.
TEST_F(PeriodSalesTest, TwoStationsPostingAtOnceBothCount)
{
    PutPerson(Person("ANN", "Ann Smith"));
    constexpr int kEach = 40;
    // The child and the parent each post kEach sales of 1.0 sales and 1.0 second to March at the
    // same time.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child opens its own handle instead of using the parent's handle_.
        uint16_t own = 0;
        int failures = BtrOpenFile(&own, Path(FileNo::Salespersons).c_str(), 0, 0) != 0 ? 1 : 0;
        const TagPeriods periods = Periods();
        const TagSalesHdr sale = Sale("ANN", 20240315, 1.0, 0.0, 1.0);
        // Stops at the first failed update.
        for (int i = 0; i < kEach && failures == 0; ++i)
            failures += UpdateSalespersonPeriodSales(own, 1, &periods, &sale) != 0 ? 1 : 0;
        BtrCloseFile(own);
        // _exit ends the child without running atexit handlers or static destructors. Its exit
        // status carries whether any step failed.
        _exit(failures == 0 ? 0 : 1);
    }
    int failures = 0;
    for (int i = 0; i < kEach; ++i)
        failures += Post(Sale("ANN", 20240315, 1.0, 0.0, 1.0)) != 0 ? 1 : 0;
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(failures, 0);
    // Each post adds 1.0, so only 2*40 = 80 in both arrays shows that no update was lost.
    EXPECT_DOUBLE_EQ(+People()[0].Sales[2], 2.0 * kEach);
    EXPECT_DOUBLE_EQ(+People()[0].Totals[2], 2.0 * kEach);
}

}  // namespace
}  // namespace bwps::test
