// A product's price as the clerk meets it, run headless over the demo
// company: the product list shows the price of every product, whether the
// demo, the product editor or an import made it, the demo's service has its
// price too, and a promotion's lines start at those prices.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/host/screens/demo_company.h"

namespace {

class PricesTest : public DemoCompanyTest {
protected:
    PricesTest() : DemoCompanyTest("prices") {}

    static bool Has(const bwpstest::ProgramRun& run, const std::string& text)
    {
        return run.out.find(text) != std::string::npos;
    }
};

TEST_F(PricesTest, TheProductListShowsThePriceOfEveryProduct)
{
    // a product typed on the product screen
    const bwpstest::ProgramRun typed = Run(
        "122", "type TYPED\nkey Enter\nfield 2 Typed product\nfield 26 9.95\nkey F10\nkey Esc\n");
    ASSERT_EQ(typed.status, 0) << typed.out;
    // and one imported with its price column
    const std::string csv = scratch_ + "/products.csv";
    std::ofstream(csv, std::ios::binary) << "\"IMPORTED\",\"Imported product\",\"7.25\"\r\n";
    const bwpstest::ProgramRun imported = bwpstest::RunBwpos(
        program_, {"import", "--company", company_, "20", csv, "--columns", "1,2,39"});
    ASSERT_EQ(imported.status, 0) << imported.out;

    const bwpstest::ProgramRun list = Run("902", "key Esc\n");
    const struct {
        const char* maker;
        const char* row;
    } products[] = {
        {"demo", "GADGET         Gadget                             30.0000"},
        {"demo", "WIDGET         Widget, blue                       12.5000"},
        {"product screen", "TYPED          Typed product                       9.9500"},
        {"import", "IMPORTED       Imported product                    7.2500"},
    };
    for (const auto& p : products) {
        SCOPED_TRACE(p.maker);
        EXPECT_TRUE(Has(list, p.row)) << list.out;
    }
}

// The demo's service carries the price its sales and quote ring it at, as
// the service screen shows it.
TEST_F(PricesTest, TheDemosServiceHasThePriceItsSalesRing)
{
    const bwpstest::ProgramRun run = Run("124", "type INSTALL\nkey Enter\nfield 9\nkey Esc\n");
    EXPECT_TRUE(Has(run, "field 2 enter \"Installation\"")) << run.out;
    EXPECT_TRUE(Has(run, "field 9 enter \"60.0000\"")) << run.out;
}

TEST_F(PricesTest, APromotionsLinesStartAtTheProductsPrices)
{
    const bwpstest::ProgramRun run =
        Run("904",
            "key Enter\ntype 01/01/2027\nkey Enter\ntype 01/31/2027\nkey Enter\n"
            "type Product\nkey Enter\ntype GADGET\nkey Enter\ntype WIDGET\nkey Enter\n"
            "type Winter sale\nkey Enter\ntype Percent\nkey Enter\ntype 10\nkey Enter\n"
            "key Enter\nkey Enter\nkey Esc\n");
    // regular price, percent off, promotional price
    EXPECT_TRUE(
        Has(run, "\"GADGET         Gadget                     30.0000 10.000          27.0000\""))
        << run.out;
    EXPECT_TRUE(
        Has(run, "\"WIDGET         Widget, blue               12.5000 10.000          11.2500\""))
        << run.out;
}

}  // namespace
