// A store's layaways rung by the sale writer on a company made by
// create-company: a deposit that rings the goods, a payment, a pick-up that
// takes them (its lines at its register) and a layaway still open. The
// verification of all files (113) before and after the day end finds every
// layaway and every pick-up sound and changes no record; the day end (206)
// posts the pick-up with its goods and a second one posts nothing. What the
// writer cannot store as a register would is refused, with nothing of the
// refused sale written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/records/layaways.h"
#include "bwps/records/ledger.h"
#include "bwps/records/masters.h"
#include "bwps/records/products.h"
#include "bwps/records/sales.h"
#include "bwps/table.h"
#include "host/sample_store.h"
#include "recman.h"
#include "tests/support/catalogue_table.h"
#include "tests/support/folders.h"
#include "tests/support/library.h"
#include "tests/support/program.h"

namespace fs = std::filesystem;
using bwps::FileNo;

namespace {

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class LayawayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bwpstest::ResetLibraryState();
        program_ = folder_.path() + "/program";
        company_ = folder_.path() + "/shop";
        const bwpstest::ProgramRun made = bwpstest::InstallWithNewCompany(program_, company_);
        ASSERT_EQ(made.status, 0) << made.out;
        std::string error;
        ASSERT_TRUE(host::AddSampleStore(Paths(), company_, bwpstest::Today(), error)) << error;
        ASSERT_EQ(Run("206", "key F10\nanswer Continue\n").status, 0);  // the sample day
        bwpstest::ResetLibraryState();
    }
    void TearDown() override { bwpstest::ResetLibraryState(); }

    std::string Path(FileNo file) const { return company_ + "/" + GetDataFileName(bwps::No(file)); }
    host::FilePath Paths() const
    {
        return [this](FileNo file) { return Path(file); };
    }

    bwpstest::ProgramRun Run(const std::string& command, const std::string& script)
    {
        const std::string path = folder_.path() + "/script.txt";
        std::ofstream(path) << script;
        const bwpstest::ProgramRun run = bwpstest::RunBwpos(
            program_,
            {"--company", company_, "--user", "", "--password", "", "--script", path, command},
            company_);
        bwpstest::ResetLibraryState();
        return run;
    }

    // Verify of all files (113), with the message log and the lists it
    // wrote.
    std::string VerifyAll()
    {
        fs::remove(company_ + "/MSGLOG.TXT");
        const bwpstest::ProgramRun run = Run(
            "113",
            "type A\nkey Enter\ntype Verify\nkey F10\nanswer Continue\nanswer Continue\nkey Esc\n");
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_TRUE(Has(run.out, "The verification is done.")) << run.out;
        std::string reports = bwpstest::ReadFileText(company_ + "/MSGLOG.TXT");
        for (const char* list : {"verlay.txt", "versale.txt", "verquote.txt"})
            reports += bwpstest::ReadFileText(company_ + "/" + list);
        return reports;
    }

    // Every record of every data file of the company, by file.
    std::map<int, std::vector<std::string>> Records() const
    {
        std::map<int, std::vector<std::string>> all;
        for (const bwpstest::CatalogueRow& row : bwpstest::kCatalogueRows) {
            const FileNo file = static_cast<FileNo>(row.file);
            if (row.length <= 0 || !fs::exists(Path(file)))
                continue;
            bwps::Table table;
            if (!table.OpenPath(file, Path(file).c_str()).Ok())
                continue;
            std::vector<char> record(static_cast<size_t>(row.length) + 4096);
            bwps::KeyBuffer key;
            const int length = static_cast<int>(record.size());
            for (bwps::Status s = table.Get(B_GET_FIRST, key.bytes, record.data(), length); s.Ok();
                 s = table.Get(B_GET_NEXT, key.bytes, record.data(), length))
                all[row.file].emplace_back(record.data(), table.BytesRead());
        }
        return all;
    }

    // The ledger's lines by account, debit positive.
    std::map<std::string, double> Ledger() const
    {
        std::map<std::string, double> net;
        bwps::Table t;
        EXPECT_TRUE(t.OpenPath(FileNo::LedgerDetail, Path(FileNo::LedgerDetail).c_str()).Ok());
        bwps::KeyBuffer key;
        TagLedgerDetail l;
        for (bwps::Status s = t.Get(B_GET_FIRST, key, l); s.Ok(); s = t.Get(B_GET_NEXT, key, l)) {
            const double amount = l.Amount;
            net[bwps::text::FieldTrim(l.Account, sizeof l.Account)] +=
                l.DebitCredit == 'D' ? amount : -amount;
        }
        return net;
    }

    double OnHand(const char* code) const
    {
        bwps::Table t;
        EXPECT_TRUE(t.OpenPath(FileNo::Products, Path(FileNo::Products).c_str()).Ok());
        bwps::KeyBuffer key;
        bwps::text::Put(reinterpret_cast<char*>(key.bytes), sizeof ProductRecord::Code, code);
        ProductRecord p;
        EXPECT_TRUE(t.Get(B_GET_EQUAL, key, p).Ok()) << code;
        const double quantity = p.Amounts[PRODUCT_QUANTITY];
        return quantity;
    }

    LayawayRecord Layaway(const char* number) const
    {
        bwps::Table t;
        EXPECT_TRUE(t.OpenPath(FileNo::LayawayHeader, Path(FileNo::LayawayHeader).c_str()).Ok());
        bwps::KeyBuffer key;
        bwps::text::Put(reinterpret_cast<char*>(key.bytes), sizeof LayawayRecord::Number, number);
        LayawayRecord l{};
        EXPECT_TRUE(t.Get(B_GET_EQUAL, key, l).Ok()) << number;
        return l;
    }

    bwpstest::ScratchFolder folder_{"layaway"};
    std::string program_, company_;
};

host::RungSale LayawaySale(const char* invoice, const char* number)
{
    host::RungSale s;
    s.invoice = invoice;
    s.date = bwpstest::Today();
    s.type = SALE_TYPE_LAYAWAY;
    s.customer = number;
    s.layawayCustomer = "C100";
    s.taxCode = "ST";
    s.taxRate = 5.0;
    return s;
}

// Layaway L0000101 (a gadget and two widgets, 55.00 and 2.75 tax): 20.00
// down, 10.00 paid on it, picked up paying the 27.75 left at register 1;
// layaway L0000102 (a widget, 12.50): 5.00 down, still open.
std::vector<host::RungSale> Layaways()
{
    host::RungSale deposit = LayawaySale("0000004001", "L0000101");
    deposit.lines = {{'P', "GADGET", 1, 30.0}, {'P', "WIDGET", 2, 12.5}};
    deposit.tenders = {{"CASH", 20.0}};
    host::RungSale payment = LayawaySale("0000004002", "L0000101");
    payment.tenders = {{"CASH", 10.0}};
    host::RungSale pickUp = LayawaySale("0000004003", "L0000101");
    pickUp.layawayCompleted = true;
    pickUp.tenders = {{"CASH", 27.75}};
    pickUp.registerNumber = 1;
    host::RungSale open = LayawaySale("0000004004", "L0000102");
    open.lines = {{'P', "WIDGET", 1, 12.5}};
    open.tenders = {{"CASH", 5.0}};
    return {deposit, payment, pickUp, open};
}

TEST_F(LayawayTest, VerifyKeepsEveryLayawayAndPickUpAndTheDayEndPostsThePickUpOnce)
{
    std::string error;
    ASSERT_TRUE(host::RingSales(Paths(), company_, Layaways(), error)) << error;
    const std::map<std::string, double> before = Ledger();
    const double gadgets = OnHand("GADGET"), widgets = OnHand("WIDGET");

    std::map<int, std::vector<std::string>> records = Records();
    ASSERT_EQ(records[bwps::No(FileNo::LayawayDetail)].size(), 3u);
    std::string reports = VerifyAll();
    EXPECT_FALSE(Has(reports, "was deleted")) << reports;
    EXPECT_FALSE(Has(reports, "another form")) << reports;
    for (const char* found :
         {"All Layaways Found OK. None deleted", "All Invoices Found OK. None deleted"})
        EXPECT_TRUE(Has(reports, found)) << found << "\n" << reports;
    EXPECT_TRUE(Records() == records) << "the verification changed a record";

    bwpstest::ProgramRun run = Run("206", "key F10\nanswer Continue\n");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(Has(run.out, "Sales posted: 4 of 4")) << run.out;
    // The pick-up sells the goods on the layaway sales account with their
    // tax and takes the payments made before it off the layaway account;
    // the open layaway's 5.00 stays there, its widget on hand.
    std::map<std::string, double> moved = Ledger();
    for (const auto& [account, amount] : before)
        moved[account] -= amount;
    const std::map<std::string, double> expected = {{"11021", 62.75}, {"4105", -55.0},
                                                    {"21042", -2.75}, {"2105", -5.0},
                                                    {"5101", 26.0},   {"11071", -26.0}};
    for (const auto& [account, amount] : moved)
        EXPECT_NEAR(amount, expected.count(account) ? expected.at(account) : 0.0, 0.005) << account;
    EXPECT_NEAR(OnHand("GADGET"), gadgets - 1, 1e-9);
    EXPECT_NEAR(OnHand("WIDGET"), widgets - 2, 1e-9);
    const LayawayRecord picked = Layaway("L0000101");
    EXPECT_NE(picked.HeldByInvoice, 0);
    EXPECT_EQ(bwps::text::FieldTrim(picked.FinalReceipt, sizeof picked.FinalReceipt), "0000004003");
    EXPECT_EQ(Layaway("L0000102").HeldByInvoice, 0);

    records = Records();
    reports = VerifyAll();
    EXPECT_FALSE(Has(reports, "was deleted")) << reports;
    EXPECT_TRUE(Records() == records) << "the verification changed a record";

    const std::map<std::string, double> posted = Ledger();
    run = Run("206", "key F10\nanswer Continue\n");
    EXPECT_TRUE(Has(run.out, "there is nothing to export or post")) << run.out;
    EXPECT_EQ(Ledger(), posted);
}

// What a register could not store is refused before the sale is written:
// a third tender (a header keeps two), goods rung by a payment, a pick-up
// of a layaway no deposit made or with goods of its own, any sale on a
// layaway already picked up, and a walk-in sale paid other than its total.
TEST_F(LayawayTest, TheSaleWriterRefusesWhatARegisterCannotStore)
{
    std::string error;
    ASSERT_TRUE(host::RingSales(Paths(), company_, Layaways(), error)) << error;

    host::RungSale threeTenders;
    threeTenders.invoice = "0000004101";
    threeTenders.date = bwpstest::Today();
    threeTenders.lines = {{'P', "GADGET", 2, 30.0}};
    threeTenders.tenders = {{"CASH", 20.0}, {"CHECK", 20.0}, {"CASH", 20.0}};
    host::RungSale goodsPaid = LayawaySale("0000004102", "L0000102");
    goodsPaid.lines = {{'P', "GADGET", 1, 30.0}};
    goodsPaid.tenders = {{"CASH", 5.0}};
    host::RungSale noDeposit = LayawaySale("0000004103", "L0000199");
    noDeposit.layawayCompleted = true;
    noDeposit.tenders = {{"CASH", 5.0}};
    host::RungSale ownGoods = LayawaySale("0000004104", "L0000102");
    ownGoods.layawayCompleted = true;
    ownGoods.lines = {{'P', "WIDGET", 1, 12.5}};
    ownGoods.tenders = {{"CASH", 8.13}};
    host::RungSale afterPickUp = LayawaySale("0000004105", "L0000101");
    afterPickUp.tenders = {{"CASH", 1.0}};
    host::RungSale overPaid;
    overPaid.invoice = "0000004106";
    overPaid.date = bwpstest::Today();
    overPaid.lines = {{'P', "WIDGET", 2, 12.5}};
    overPaid.tenders = {{"CASH", 30.0}};
    const struct {
        const char* name;
        host::RungSale sale;
        const char* reason;
    } rows[] = {
        {"a third tender", threeTenders, "a sale keeps two tenders, not 3"},
        {"a payment ringing goods", goodsPaid, "rings no goods"},
        {"a pick-up without a deposit", noDeposit, "which no deposit made"},
        {"a pick-up with goods of its own", ownGoods, "rings none of its own"},
        {"a sale on a layaway picked up", afterPickUp, "was picked up (final receipt 0000004003)"},
        {"a walk-in sale paid over its total", overPaid,
         "a walk-in sale is paid its total, 25.00, the change given back; paid 30.00 it would "
         "leave 5.00 on no account"},
    };
    const std::map<int, std::vector<std::string>> records = Records();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(host::RingSales(Paths(), company_, {row.sale}, error));
        EXPECT_TRUE(Has(error, row.reason)) << error;
        EXPECT_TRUE(Has(error, row.sale.invoice)) << error;
        EXPECT_TRUE(Records() == records) << "a refused sale left a record";
    }
}

}  // namespace
