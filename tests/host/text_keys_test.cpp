// Every writer of each file with text keys against every reader of that
// file, on one company made by create-company and filled only through the
// program's own ways: the editors driven by scripts, import, the opening
// balances, master items, the sale writer and create-company's own records.
// The codes are short (the field's padding counts) and accented. Each
// reader then looks for each record as its users name it: the lookups and
// the editors' code fields, the system options' tax code, the posting, the
// customer history's open items, the code replacement, the delete check
// and the verification.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/records/ledger.h"
#include "bwps/records/masters.h"
#include "bwps/records/sales.h"
#include "bwps/table.h"
#include "host/sample_store.h"
#include "recman.h"
#include "tests/support/folders.h"
#include "tests/support/library.h"
#include "tests/support/program.h"
#include "text_encoding.h"

namespace fs = std::filesystem;
using bwps::FileNo;

namespace {

// A code as the stored code page keeps it (the sale writer takes stored
// text, as a register does).
std::string Stored(const std::string& utf8)
{
    std::string stored;
    EXPECT_TRUE(bwps::encoding::StoredFromUtf8(utf8, stored)) << utf8;
    return stored;
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The company every test reads, written once for the suite.
struct Written {
    bwpstest::ScratchFolder folder{"textkeys"};
    std::string program, company;
};
Written* written = nullptr;

class TextKeysTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite()
    {
        delete written;
        written = nullptr;
    }
    void SetUp() override
    {
        bwpstest::ResetLibraryState();
        ASSERT_NE(written, nullptr);
        ASSERT_TRUE(fs::exists(written->company)) << "the company was not written";
        company_ = written->company;
    }
    void TearDown() override { bwpstest::ResetLibraryState(); }

    // The test's own copy of the written company, for a reader that changes
    // it (the posting, the code replacement, the delete, the verification).
    void UseCopy()
    {
        company_ = scratch_.path() + "/copy";
        fs::copy(written->company, company_, fs::copy_options::recursive);
    }

    static bwpstest::ProgramRun Script(const std::string& company, const std::string& command,
                                       const std::string& script, const std::string& work)
    {
        const std::string path = work + "/script.txt";
        std::ofstream(path) << script;
        return bwpstest::RunBwpos(
            written->program,
            {"--company", company, "--user", "", "--password", "", "--script", path, command},
            work);
    }
    bwpstest::ProgramRun Script(const std::string& command, const std::string& script)
    {
        return Script(company_, command, script, scratch_.path());
    }

    std::string Export(int file)
    {
        const bwpstest::ProgramRun run = bwpstest::RunBwpos(
            written->program, {"export", "--company", company_, std::to_string(file), "-"});
        return run.out;
    }

    static std::string Path(const std::string& company, FileNo file)
    {
        return company + "/" + GetDataFileName(bwps::No(file));
    }
    std::string Path(FileNo file) const { return Path(company_, file); }

    // An amount of the record of `code` (UTF-8) of a master file; NaN when
    // no record has the code.
    template <typename Record>
    double Amount(FileNo file, const std::string& code,
                  const std::function<double(const Record&)>& amount)
    {
        bwps::Table table;
        EXPECT_TRUE(table.OpenPath(file, Path(file).c_str()).Ok());
        bwps::KeyBuffer key;
        Record r{};
        const std::string stored = Stored(code);
        for (bwps::Status s = table.Get(B_GET_FIRST, key, r); s.Ok();
             s = table.Get(B_GET_NEXT, key, r))
            if (bwps::text::FieldTrim(r.Code, sizeof r.Code) == stored)
                return amount(r);
        ADD_FAILURE() << code << " is not in file " << bwps::No(file);
        return std::nan("");
    }

    bwpstest::ScratchFolder scratch_{"textkeys-test"};
    std::string company_;
};

// ---- the writers

// A record each editor writes, as its script types it (lower case: the
// editor keeps codes in capitals).
struct EditorWrite {
    const char* command;
    const char* script;
};
const EditorWrite kEditorWrites[] = {
    {"133", "type énet\nkey Enter\nfield 2 Net 30 days\nkey F10\nkey Esc\n"},
    {"120", "type éco1\nkey Enter\nfield 2 Éclair Café\nfield 22 ÉNET\nkey F10\nkey Esc\n"},
    {"120", "type éco2\nkey Enter\nfield 2 Écurie Deux\nfield 22 ÉNET\nkey F10\nkey Esc\n"},
    {"134", "type ét\nkey Enter\nfield 2 État tax\nfield 4 5\nkey F10\nkey Esc\n"},
    {"130", "type éten\nkey Enter\nfield 2 Étrennes card\nfield 3 11021\nkey F10\nkey Esc\n"},
    {"135", "type ésp\nkey Enter\nfield 2 Émile Sales\nkey F10\nkey Esc\n"},
    {"125", "type ébc\nkey Enter\nfield 2 Étage billing\nfield 3 4101\nkey F10\nkey Esc\n"},
    {"122", "type écp1\nkey Enter\nfield 2 Écrou product\nfield 12 4\nkey F10\nkey Esc\n"},
    {"124", "type ésv1\nkey Enter\nfield 2 Ésprit service\nkey F10\nkey Esc\n"},
    {"138", "type 01\nkey Enter\nfield 2 Front room\nkey F10\nkey Esc\n"},
    // master items: the master, then its sub-item of every warehouse
    {"121",
     "type émas\nkey Enter\ntype Émail master\nkey F10\ntype émas\nkey Enter\nkey F7\nanswer "
     "Yes\nkey Esc\n"},
};

// A record each file's import writes (columns by the data dictionary).
struct ImportWrite {
    int file;
    const char* columns;
    const char* line;
};
const ImportWrite kImportWrites[] = {
    {10, "1,53,14", "\"ÏMP1\",\"Île Import\",O"},
    {20, "1,2,39", "\"ÏMP2\",\"Île product\",7.50"},
    {21, "1,2", "\"ÎSV1\",\"Île service\""},
    {28, "1,2,3,5,6", "\"ÎT\",\"Île tax\",5.00,\"21042\",5.00"},
    {33, "1,2,5,7", "\"ÎTEN\",\"Île tender\",\"11021\",C"},
    {25, "1,2", "\"ÎSP\",\"Île salesperson\""},
    {7, "1,2,3", "\"ÎBC\",\"Île billing\",\"4101\""},
    {7, "1,2,3", "\"îbd\",\"Île lower billing\",\"4101\""},
};

// The opening items of customer ÉCO1 (document, type, amount) keyed on its
// balances screen (F7 of the customer editor): an invoice and a credit
// that net to nothing.
std::string OpeningItemsScript()
{
    std::string s = "type ÉCO1\nkey Enter\nkey F7\nkey Enter\n";
    const char* const lines[][3] = {{"ÔB1", "I", "100"}, {"ÔB2", "C", "100"}};
    for (const auto& l : lines)
        s += std::string("field 1 ") + l[0] + "\nkey Enter\nfield 2 " + l[1] +
             "\nkey Enter\nkey Enter\nkey Enter\nkey Enter\nfield 6 " + l[2] +
             "\nkey Enter\nkey Enter\n";
    return s + "key F10\nanswer Yes\nkey Esc\n";
}

// A sale of `invoice`, dated today.
host::RungSale Sale(const char* invoice)
{
    host::RungSale s;
    s.invoice = invoice;
    s.date = bwpstest::Today();
    return s;
}

// The sales the sale writer rings straight into the company: a sale on
// account of ÉCO2, a cash sale over the other items and tenders, and the
// deposit and pick-up of layaway L0090 of ÉCO1.
std::vector<host::RungSale> RungSales()
{
    std::vector<host::RungSale> sales;
    host::RungSale s = Sale("0000009001");
    s.customer = Stored("ÉCO2");
    s.salesperson = Stored("ÉSP");
    s.taxCode = Stored("ÉT");
    s.taxRate = 5.0;
    s.lines = {{'P', Stored("ÉCP1"), 2, 10.0}, {'S', Stored("ÉSV1"), 1, 20.0}};
    sales.push_back(s);
    s = Sale("0000009002");
    s.salesperson = Stored("ÎSP");
    s.taxCode = Stored("ÎT");
    s.taxRate = 5.0;
    s.lines = {{'P', Stored("ÉMAS-01"), 1, 10.0},
               {'S', Stored("ÎSV1"), 1, 10.0},
               {'C', Stored("ÉBC"), 1, 5.0},
               {'C', Stored("ÎBC"), 1, 5.0}};
    s.tenders = {{Stored("ÉTEN"), 20.0}, {Stored("ÎTEN"), 11.5}};
    sales.push_back(s);
    s = Sale("0000009003");
    s.lines = {{'P', Stored("ÉCP1"), 1, 10.0}};
    s.tenders = {{"CASH", 10.0}};
    sales.push_back(s);
    s = Sale("0000009004");  // the layaway's deposit
    s.type = SALE_TYPE_LAYAWAY;
    s.customer = "L0090";
    s.layawayCustomer = Stored("ÉCO1");
    s.lines = {{'P', Stored("ÏMP2"), 2, 7.5}};
    s.tenders = {{"CASH", 5.0}};
    sales.push_back(s);
    s.invoice = "0000009005";  // its pick-up
    s.lines.clear();
    s.layawayCompleted = true;
    s.tenders = {{"CASH", 10.0}};
    sales.push_back(s);
    return sales;
}

// The sales a store brings in by import: rung by another register of the
// company (a copy of it), exported there and imported here. A sale on
// account of ÏMP1 and the deposit and pick-up of layaway L0091 of ÏMP1.
std::vector<host::RungSale> ImportedSales()
{
    std::vector<host::RungSale> sales;
    host::RungSale s = Sale("0000009101");
    s.customer = Stored("ÏMP1");
    s.salesperson = Stored("ÎSP");
    s.taxCode = Stored("ÎT");
    s.taxRate = 5.0;
    s.lines = {{'P', Stored("ÏMP2"), 4, 7.5}, {'P', Stored("ÉMAS-01"), 1, 10.0}};
    sales.push_back(s);
    s = Sale("0000009102");
    s.type = SALE_TYPE_LAYAWAY;
    s.customer = "L0091";
    s.layawayCustomer = Stored("ÏMP1");
    s.lines = {{'P', Stored("ÉCP1"), 1, 10.0}};
    s.tenders = {{Stored("ÎTEN"), 4.0}};
    sales.push_back(s);
    s.invoice = "0000009103";
    s.lines.clear();
    s.layawayCompleted = true;
    s.tenders = {{Stored("ÉTEN"), 6.0}};
    sales.push_back(s);
    return sales;
}
constexpr int kSales = 8;  // rung and imported
// The transaction files of a day, as import takes them.
const int kDayFiles[] = {36, 37, 3, 70, 34, 35};

void TextKeysTest::SetUpTestSuite()
{
    bwpstest::ResetLibraryState();
    auto w = std::make_unique<Written>();
    w->program = w->folder.path() + "/program";
    const std::string company = w->folder.path() + "/shop";
    const bwpstest::ProgramRun made = bwpstest::InstallWithNewCompany(w->program, company);
    ASSERT_EQ(made.status, 0) << made.out;
    written = w.release();
    const std::string work = written->folder.path();
    const auto bwpos = [&](const std::string& where, const std::vector<std::string>& args) {
        const bwpstest::ProgramRun run = bwpstest::RunBwpos(written->program, args, work);
        EXPECT_EQ(run.status, 0) << where << ": " << run.out;
        return run;
    };

    for (const EditorWrite& e : kEditorWrites) {
        const bwpstest::ProgramRun run = Script(company, e.command, e.script, work);
        ASSERT_EQ(run.status, 0) << e.script << run.out;
        ASSERT_TRUE(Has(run.out, "Saved.")) << e.script << run.out;
    }
    for (const ImportWrite& i : kImportWrites) {
        const std::string csv = work + "/import.csv";
        std::ofstream(csv) << i.line << "\r\n";
        bwpos(i.line, {"import", "--company", company, std::to_string(i.file), csv, "--columns",
                       i.columns});
    }

    {
        const bwpstest::ProgramRun run = Script(company, "120", OpeningItemsScript(), work);
        ASSERT_EQ(run.status, 0) << run.out;
        ASSERT_TRUE(Has(run.out, "Document ÔB2: 2 of 2")) << run.out;
    }

    // another register's day, brought in by import: its sales, their lines,
    // open items and layaways with their lines (the other register's open items hold the
    // store's opening items too: those are left out)
    const std::string other = work + "/other";
    fs::copy(company, other, fs::copy_options::recursive);
    const auto paths = [](const std::string& folder) {
        return host::FilePath([folder](FileNo file) { return Path(folder, file); });
    };
    std::string error;
    ASSERT_TRUE(host::RingSales(paths(other), other, ImportedSales(), error)) << error;
    bwpstest::ResetLibraryState();
    for (const int file : kDayFiles) {
        const std::string csv = work + "/day-" + std::to_string(file) + ".csv";
        bwpos("export", {"export", "--company", other, std::to_string(file), csv});
        std::istringstream exported(bwpstest::ReadFileText(csv));
        std::string day;
        for (std::string line; std::getline(exported, line);)
            if (!Has(line, "\"ÔB"))
                day += line + "\n";
        std::ofstream(csv, std::ios::trunc) << day;
        bwpos("import", {"import", "--company", company, std::to_string(file), csv});
    }

    ASSERT_TRUE(host::RingSales(paths(company), company, RungSales(), error)) << error;
    bwpstest::ResetLibraryState();
    written->company = company;
}

// ---- the readers

// The lookups and the editors' code fields find every record by its code as
// a clerk types it, whoever wrote it.
TEST_F(TextKeysTest, EveryRecordIsFoundByItsLookupAndItsEditor)
{
    struct Row {
        const char* writer;
        const char* command;
        const char* typed;
        const char* shows;  // in the transcript once found
    } const rows[] = {
        {"customer editor", "lookup-customer", "ÉCO1", "  Code: ÉCO1\n"},
        {"customer import", "lookup-customer", "ÏMP1", "  Code: ÏMP1\n"},
        {"product editor", "lookup-product", "ÉCP1", "  Code: ÉCP1\n"},
        {"product import", "lookup-product", "ÏMP2", "  Code: ÏMP2\n"},
        {"master items", "lookup-product", "ÉMAS-01", "  Code: ÉMAS-01\n"},
        {"customer editor", "120", "éco1", "field 2 enter \"Éclair Café\""},
        {"customer import", "120", "ïmp1", "field 2 enter \"Île Import\""},
        {"product editor", "122", "écp1", "field 2 enter \"Écrou product\""},
        {"product import", "122", "ïmp2", "field 2 enter \"Île product\""},
        {"master items", "122", "émas-01", "field 2 enter \"Émail master-01\""},
        {"master item editor", "121", "émas", "Émail master"},
        {"service editor", "124", "ésv1", "field 2 enter \"Ésprit service\""},
        {"service import", "124", "îsv1", "field 2 enter \"Île service\""},
        {"tax editor", "134", "ét", "field 2 enter \"État tax\""},
        {"tax import", "134", "ît", "field 2 enter \"Île tax\""},
        {"tender editor", "130", "éten", "field 2 enter \"Étrennes card\""},
        {"tender import", "130", "îten", "field 2 enter \"Île tender\""},
        {"create-company", "130", "cash", "field 2 enter \"CASH\""},
        {"salesperson editor", "135", "ésp", "field 2 enter \"Émile Sales\""},
        {"salesperson import", "135", "îsp", "field 2 enter \"Île salesperson\""},
        {"billing editor", "125", "ébc", "field 2 enter \"Étage billing\""},
        {"billing import", "125", "îbc", "field 2 enter \"Île billing\""},
        {"billing import in lower case", "125", "îbd", "field 2 enter \"Île lower billing\""},
        {"terms editor", "133", "énet", "field 2 enter \"Net 30 days\""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.writer) + " / " + r.command + " " + r.typed);
        const bool lookup = std::string(r.command).rfind("lookup", 0) == 0;
        const bwpstest::ProgramRun run =
            Script(r.command, "type " + std::string(r.typed) +
                                  (lookup ? "\nkey Enter\n" : "\nkey Enter\nkey Esc\nkey Esc\n"));
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_TRUE(Has(run.out, r.shows)) << run.out;
    }
}

// The system options take every tax code as the store's default and every
// tender as its tender, whoever wrote it.
TEST_F(TextKeysTest, EveryTaxCodeAndTenderIsTakenByTheSystemOptions)
{
    UseCopy();
    struct Row {
        const char* writer;
        int field;
        const char* code;
        const char* refusal;
    } const rows[] = {
        {"tax editor", 12, "ÉT", "This tax code does not exist"},
        {"tax import", 12, "ÎT", "This tax code does not exist"},
        {"tender editor", 14, "ÉTEN", "This tender code does not exist"},
        {"tender import", 14, "ÎTEN", "This tender code does not exist"},
        {"create-company", 14, "CASH", "This tender code does not exist"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.writer) + " " + r.code);
        const bwpstest::ProgramRun run =
            Script("system-options",
                   "field " + std::to_string(r.field) + " " + r.code + "\nkey Enter\nkey F10\n");
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_FALSE(Has(run.out, r.refusal)) << run.out;
    }
}

// The customer history lists each customer's open items, whoever wrote
// them.
TEST_F(TextKeysTest, TheHistoryListsTheOpenItemsOfEveryWriter)
{
    struct Row {
        const char* writer;
        const char* customer;
        std::vector<const char*> documents;
    } const rows[] = {
        {"opening balances", "ÉCO1", {"ÔB1 ", "ÔB2 "}},
        {"sale writer", "ÉCO2", {"0000009001"}},
        {"import", "ÏMP1", {"0000009101"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.writer);
        const bwpstest::ProgramRun run =
            Script("401", std::string("field 1 ") + r.customer + "\nkey F7\nkey Esc\nkey Esc\n");
        EXPECT_EQ(run.status, 0) << run.out;
        for (const char* document : r.documents)
            EXPECT_TRUE(Has(run.out, std::string("list row ")) &&
                        Has(run.out, std::string("\"") + document))
                << document << "\n"
                << run.out;
    }
}

// The posting finds every record the sales name: every sale is posted, no
// read fails, no master record is made anew for a code it missed, and
// each customer, product and salesperson the sales name is moved.
TEST_F(TextKeysTest, ThePostingFindsEveryRecordTheSalesName)
{
    UseCopy();
    const auto count = [&](FileNo file) {
        bwps::Table table;
        EXPECT_TRUE(table.OpenPath(file, Path(file).c_str()).Ok());
        int n = 0;
        bwps::KeyBuffer key;
        std::vector<char> record(8192);
        for (bwps::Status s =
                 table.Get(B_GET_FIRST, key.bytes, record.data(), static_cast<int>(record.size()));
             s.Ok();
             s = table.Get(B_GET_NEXT, key.bytes, record.data(), static_cast<int>(record.size())))
            ++n;
        return n;
    };
    const FileNo masters[] = {FileNo::Customers,   FileNo::Products, FileNo::Services,
                              FileNo::TaxTable,    FileNo::Tenders,  FileNo::Salespersons,
                              FileNo::BillingCodes};
    std::map<FileNo, int> before;
    for (const FileNo file : masters)
        before[file] = count(file);
    bwpstest::ResetLibraryState();

    const bwpstest::ProgramRun run = Script("206", "key F10\nanswer Continue\n");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(
        Has(run.out, "Sales posted: " + std::to_string(kSales) + " of " + std::to_string(kSales)))
        << run.out;
    EXPECT_FALSE(Has(run.out, "Error in reading")) << run.out;
    for (const FileNo file : masters)
        EXPECT_EQ(count(file), before[file]) << "file " << bwps::No(file);

    // what the posting moved: each customer's balance, each product's stock
    // and each salesperson's sales
    const auto customer = [&](const std::string& code) {
        return Amount<CustomerRecord>(FileNo::Customers, code, [](const CustomerRecord& c) {
            const double balance = c.Balance;
            return balance;
        });
    };
    const auto stock = [&](const std::string& code) {
        return Amount<ProductRecord>(FileNo::Products, code, [](const ProductRecord& p) {
            const double quantity = p.Amounts[PRODUCT_QUANTITY];
            return quantity;
        });
    };
    const auto sales = [&](const std::string& code) {
        return Amount<SalespersonRecord>(
            FileNo::Salespersons, code, [](const SalespersonRecord& p) {
                double total = 0.0;
                for (size_t i = 0; i < sizeof p.Sales / sizeof(double); ++i)
                    total += p.Sales[i];
                return total;
            });
    };
    struct Moved {
        const char* writer;
        std::function<double(const std::string&)> amount;
        const char* code;
        double expected;
    } const rows[] = {
        {"customer editor, the sale writer's sale", customer, "ÉCO2", 42.0},
        {"customer editor, the layaway", customer, "ÉCO1", 0.0},
        {"customer import, the imported sale and layaway", customer, "ÏMP1", 42.0},
        {"product editor", stock, "ÉCP1", -4.0},
        {"product import", stock, "ÏMP2", -6.0},
        {"master items", stock, "ÉMAS-01", -2.0},
        {"salesperson editor", sales, "ÉSP", 40.0},
        {"salesperson import", sales, "ÎSP", 70.0},
    };
    for (const Moved& m : rows) {
        SCOPED_TRACE(std::string(m.writer) + " " + m.code);
        EXPECT_NEAR(m.amount(m.code), m.expected, 0.005);
    }
    // each sale's open item, posted
    const std::string items = Export(3);
    for (const char* item : {"\"ÉCO2\",\"0000009001\",\"\",\"0000009001\",I,P,",
                             "\"ÏMP1\",\"0000009101\",\"\",\"0000009101\",I,P,"})
        EXPECT_TRUE(Has(items, item)) << item << "\n" << items;
}

// The verification of all files finds every written record in the form its
// file declares: no file is reported for a key text in another form.
TEST_F(TextKeysTest, TheVerificationFindsEveryKeyTextInItsDeclaredForm)
{
    UseCopy();
    const bwpstest::ProgramRun run = Script(
        "113",
        "type A\nkey Enter\ntype Verify\nkey F10\nanswer Continue\nanswer Continue\nkey Esc\n");
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_TRUE(Has(run.out, "The verification is done.")) << run.out;
    const std::string log = bwpstest::ReadFileText(company_ + "/MSGLOG.TXT");
    EXPECT_FALSE(Has(log, "another form")) << log;
}

// Deleting a customer with open items is refused, whoever wrote the items:
// the opening balances (an invoice and a credit that net to nothing), the
// sale writer and import.
TEST_F(TextKeysTest, ACustomerWithOpenItemsOfAnyWriterIsNotDeleted)
{
    UseCopy();
    // (the opening balances count in the customer's period history: the
    // editor asks first whether to go on)
    const std::pair<const char*, const char*> rows[] = {
        {"ÉCO1", "answer Continue\n"}, {"ÉCO2", ""}, {"ÏMP1", ""}};
    for (const auto& [code, answer] : rows) {
        SCOPED_TRACE(code);
        const bwpstest::ProgramRun run = Script(
            "120", std::string("type ") + code + "\nkey Enter\nkey F6\n" + answer + "key Esc\n");
        EXPECT_TRUE(Has(run.out, "This customer has open invoices.")) << run.out;
        EXPECT_TRUE(Has(Export(10), std::string("\"") + code + "\",")) << "deleted";
    }
}

// A code replaced in its editor moves out of every file that holds it,
// whoever wrote the records that name it: no file keeps the old code, and
// the new one stands where the old one stood.
TEST_F(TextKeysTest, AReplacedCodeMovesInEveryFileWhoeverWroteIt)
{
    UseCopy();
    struct Row {
        const char* writer;
        const char* command;
        const char* from;
        const char* to;
        std::vector<int> files;  // that name the code
    } const rows[] = {
        {"customer editor, opening items, layaway", "120", "ÉCO1", "ÉCR1", {10, 3, 70, 34, 40}},
        {"customer editor, the sale writer's sale", "120", "ÉCO2", "ÉCR2", {10, 3, 70, 36}},
        {"customer import, imported sale and layaway", "120", "ÏMP1", "ÏMR1", {10, 3, 70, 34, 36}},
        {"product editor", "122", "ÉCP1", "ÉCQ1", {20, 37}},
        {"product import", "122", "ÏMP2", "ÏMQ2", {20, 37}},
        {"master items", "122", "ÉMAS-01", "ÉMAS-09", {20, 37}},
    };
    const auto count = [](const std::string& text, const std::string& cell) {
        int n = 0;
        for (size_t at = text.find(cell); at != std::string::npos; at = text.find(cell, at + 1))
            ++n;
        return n;
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.writer) + " " + r.from);
        const std::string from = std::string("\"") + r.from + "\"";
        const std::string to = std::string("\"") + r.to + "\"";
        std::map<int, int> before;
        for (const int file : r.files) {
            before[file] = count(Export(file), from);
            EXPECT_GT(before[file], 0) << "file " << file;
        }
        const bwpstest::ProgramRun run = Script(
            r.command, std::string("type ") + r.from + "\nkey Enter\nkey Shift+F6\nfield 3 " +
                           r.to + "\nkey F10\nanswer Replace\nkey Esc\n");
        EXPECT_TRUE(Has(run.out, "The code was replaced in every file.")) << run.out;
        for (const int file : r.files) {
            const std::string text = Export(file);
            EXPECT_EQ(count(text, from), 0) << "file " << file << "\n" << text;
            EXPECT_EQ(count(text, to), before[file]) << "file " << file << "\n" << text;
        }
    }
}

// A company of an earlier build, which kept some key texts in another form
// than their files now declare, comes right after one Recover of its files:
// the verification names each such file and its count, the Recover puts the
// texts in the declared form, and each reader then finds the record by its
// code. A record whose key in the declared form another record already
// holds is kept aside whole in the file's REJ file, the first one kept in
// the data file.
TEST_F(TextKeysTest, AnEarlierBuildsKeyFormsComeRightAfterOneRecover)
{
    UseCopy();
    // The old form made by the smallest change: the key bytes of one record
    // the system wrote, as an earlier build stored them.
    const auto alter = [&]<typename Record>(FileNo file, const std::string& code, bool copy,
                                            const std::function<void(Record&)>& change) {
        bwps::Table table;
        ASSERT_TRUE(table.OpenPath(file, Path(file).c_str()).Ok());
        bwps::KeyBuffer key;
        Record r{};
        for (bwps::Status s = table.Get(B_GET_FIRST, key, r); s.Ok();
             s = table.Get(B_GET_NEXT, key, r))
            if (bwps::text::FieldTrim(r.Code, sizeof r.Code) == Stored(code)) {
                change(r);
                ASSERT_TRUE((copy ? table.Insert(r) : table.Update(r)).Ok()) << code;
                return;
            }
        FAIL() << code << " is not in file " << bwps::No(file);
    };
    alter.operator()<TaxRecord>(FileNo::TaxTable, "ÉT", false, [](TaxRecord& t) {
        bwps::text::Put(t.Code, bwps::text::FieldTrim(t.Code, sizeof t.Code));
    });
    alter.operator()<CustomerRecord>(FileNo::Customers, "ÉCO2", false, [](CustomerRecord& c) {
        bwps::text::Put(c.Code, Stored("éco2"));
    });
    alter.operator()<TagProduct>(FileNo::Products, "ÉCP1", false,
                                 [](TagProduct& p) { bwps::text::Put(p.Code, Stored("écp1")); });
    // ÎT a second time, padded with NULs and in small letters: its key in
    // the declared form is the first one's.
    alter.operator()<TaxRecord>(FileNo::TaxTable, "ÎT", true, [](TaxRecord& t) {
        bwps::text::Put(t.Code, Stored("ît"));
        bwps::text::Put(t.Description, "Old tax");
    });
    const std::string rejects = company_ + "/BPOSTXTB.REJ";
    ASSERT_FALSE(fs::exists(rejects));

    const auto verify = [&] {
        fs::remove(company_ + "/MSGLOG.TXT");
        const bwpstest::ProgramRun run = Script(
            "113",
            "type A\nkey Enter\ntype Verify\nkey F10\nanswer Continue\nanswer Continue\nkey Esc\n");
        EXPECT_EQ(run.status, 0) << run.out;
        return bwpstest::ReadFileText(company_ + "/MSGLOG.TXT");
    };
    std::string log = verify();
    for (const char* line :
         {"BPOSTXTB.DB: 2 records keep fields in another form; Recover mends them",
          "   1 of them share a key with another record: one of each goes to BPOSTXTB.REJ",
          "BPOSCUST.DB: 1 records keep fields in another form; Recover mends them",
          "BPOSPROD.DB: 1 records keep fields in another form; Recover mends them"})
        EXPECT_TRUE(Has(log, line)) << line << "\n" << log;

    const bwpstest::ProgramRun recover =
        Script("113", "type A\nkey Enter\nfield 3 Recover\nkey F10\nanswer Continue\nkey Esc\n");
    EXPECT_EQ(recover.status, 0) << recover.out;
    EXPECT_TRUE(Has(recover.out, "BPOSTXTB.REJ: 1 record")) << recover.out;
    log = verify();
    EXPECT_FALSE(Has(log, "another form")) << log;

    // the record left out is kept as it was read
    const std::string kept = bwpstest::ReadFileText(rejects);
    ASSERT_EQ(kept.size(), 4 + sizeof(TaxRecord));
    TaxRecord old{};
    std::memcpy(&old, kept.data() + 4, sizeof old);
    EXPECT_EQ(std::string(old.Code, sizeof old.Code), Stored("ît") + std::string(4, '\0'));
    EXPECT_EQ(bwps::text::FieldTrim(old.Description, sizeof old.Description), "Old tax");

    struct Row {
        const char* form;
        const char* command;
        const char* script;
        const char* shows;
    } const rows[] = {
        {"padding", "system-options", "field 12 ÉT\nkey Enter\nkey F10\n", nullptr},
        {"accented case: the open items are the customer's", "120",
         "type ÉCO2\nkey Enter\nkey F6\nkey Esc\n", "This customer has open invoices."},
        {"case", "lookup-product", "type ÉCP1\nkey Enter\n", "  Code: ÉCP1\n"},
        {"the first of a clash kept", "134", "type ît\nkey Enter\nkey Esc\nkey Esc\n",
         "field 2 enter \"Île tax\""},
        {"the first of a clash the default tax", "system-options",
         "field 12 ÎT\nkey Enter\nkey F10\n", nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.form);
        const bwpstest::ProgramRun run = Script(r.command, r.script);
        EXPECT_EQ(run.status, 0) << run.out;
        if (r.shows != nullptr)
            EXPECT_TRUE(Has(run.out, r.shows)) << run.out;
        else
            EXPECT_FALSE(Has(run.out, "This tax code does not exist")) << run.out;
    }
    EXPECT_TRUE(Has(Export(10), "\"ÉCO2\",")) << "deleted";
}

// A posted ledger transaction beside a copy of it and of its lines under
// its number left-aligned, as an earlier build's import kept them: Verify
// names the header that Recover sets aside and the lines that carry its
// number, and Recover sets them aside together, the posted transaction
// keeping its own lines only, each line number once.
TEST_F(TextKeysTest, RecoverSetsAsideTheLinesOfAHeaderItSetsAside)
{
    UseCopy();
    const bwpstest::ProgramRun posted = Script("206", "key F10\nanswer Continue\n");
    ASSERT_EQ(posted.status, 0) << posted.out;
    const auto linesOf = [&](const TagGLHeader& header) {
        std::vector<std::string> lines;
        bwps::Table detail;
        EXPECT_TRUE(detail.OpenPath(FileNo::LedgerDetail, Path(FileNo::LedgerDetail).c_str()).Ok());
        bwps::KeyBuffer key;
        TagLedgerDetail d{};
        for (bwps::Status st = detail.Get(B_GET_FIRST, key, d); st.Ok();
             st = detail.Get(B_GET_NEXT, key, d))
            if (std::memcmp(d.JournalCode, header.JournalCode, 18) == 0)
                lines.emplace_back(reinterpret_cast<const char*>(&d), sizeof d);
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    TagGLHeader kept{};
    {
        bwps::Table headers;
        ASSERT_TRUE(
            headers.OpenPath(FileNo::LedgerHeader, Path(FileNo::LedgerHeader).c_str()).Ok());
        bwps::KeyBuffer key;
        ASSERT_TRUE(headers.Get(B_GET_FIRST, key, kept).Ok());
        TagGLHeader copy = kept;
        bwps::text::Put(copy.TranNo, bwps::text::FieldTrim(kept.TranNo, sizeof kept.TranNo));
        ASSERT_NE(std::memcmp(copy.TranNo, kept.TranNo, sizeof kept.TranNo), 0);
        // the automatic key (64) of a record of its own
        std::memset(reinterpret_cast<char*>(&copy) + 64, 0, 4);
        ASSERT_TRUE(headers.Insert(copy).Ok());
    }
    const std::vector<std::string> own = linesOf(kept);
    ASSERT_FALSE(own.empty());
    {
        bwps::Table detail;
        ASSERT_TRUE(detail.OpenPath(FileNo::LedgerDetail, Path(FileNo::LedgerDetail).c_str()).Ok());
        for (const std::string& line : own) {
            TagLedgerDetail d{};
            std::memcpy(&d, line.data(), sizeof d);
            bwps::text::Put(d.TranNo, bwps::text::FieldTrim(d.TranNo, sizeof d.TranNo));
            ASSERT_TRUE(detail.Insert(d).Ok());
        }
    }
    const std::string count = std::to_string(own.size());
    const auto verify = [&] {
        fs::remove(company_ + "/MSGLOG.TXT");
        const bwpstest::ProgramRun run = Script(
            "113",
            "type A\nkey Enter\ntype Verify\nkey F10\nanswer Continue\nanswer Continue\nkey Esc\n");
        EXPECT_EQ(run.status, 0) << run.out;
        return bwpstest::ReadFileText(company_ + "/MSGLOG.TXT");
    };
    std::string log = verify();
    for (const std::string& line :
         {std::string("   1 of them share a key with another record: one of each goes to "
                      "BPOSGLTH.REJ"),
          "BPOSGLTD.DB: " + count + " lines go with their headers set aside, to BPOSGLTD.REJ"})
        EXPECT_TRUE(Has(log, line)) << line << "\n" << log;

    const bwpstest::ProgramRun recover =
        Script("113", "type A\nkey Enter\nfield 3 Recover\nkey F10\nanswer Continue\nkey Esc\n");
    EXPECT_EQ(recover.status, 0) << recover.out;
    EXPECT_TRUE(Has(recover.out, "BPOSGLTH.REJ: 1 record")) << recover.out;
    EXPECT_TRUE(Has(recover.out, "BPOSGLTD.REJ: " + count + " record")) << recover.out;
    EXPECT_EQ(linesOf(kept), own);
    log = verify();
    EXPECT_FALSE(Has(log, "another form")) << log;
    EXPECT_FALSE(Has(log, "set aside")) << log;
}

// Open items and their history lines brought in from another company keep
// that company's numbers. A number this company gives another document is
// refused by import, --update too, with the line; the numbers imported are
// taken, so the posting's next history line is numbered past them.
TEST_F(TextKeysTest, ImportedOpenItemsKeepEveryNumberTheirOwn)
{
    UseCopy();
    // The other company starts as this one; each then keys its own opening
    // items for ÉCO1 on the balances screen (the first on a balance of
    // nothing, the next ones asked to go on), numbered from the same count.
    const std::string other = scratch_.path() + "/other";
    fs::copy(company_, other, fs::copy_options::recursive);
    const auto opening = [&](const std::string& company, const std::string& document,
                             const char* answer) {
        const bwpstest::ProgramRun run =
            Script(company, "120",
                   std::string("type ÉCO1\nkey Enter\nkey F7\n") + answer + "key Enter\nfield 1 " +
                       document +
                       "\nkey Enter\nfield 2 I\nkey Enter\nkey Enter\nkey Enter\nkey "
                       "Enter\nfield 6 40\nkey Enter\nkey Enter\nkey F10\nanswer Yes\nkey Esc\n",
                   scratch_.path());
        ASSERT_EQ(run.status, 0) << run.out;
    };
    opening(company_, "OWN1", "");
    opening(other, "OTH1", "");
    opening(other, "OTH2", "answer Yes\n");
    opening(other, "OTH3", "answer Yes\n");
    // the number of each opening item: its history line's (the eighth column)
    const auto numbers = [&](const std::string& company) {
        std::map<std::string, int> found;
        const bwpstest::ProgramRun run = bwpstest::RunBwpos(
            written->program, {"export", "--company", company, "40", "-"}, scratch_.path());
        std::istringstream exported(run.out);
        for (std::string line; std::getline(exported, line);) {
            std::vector<std::string> cells;
            std::istringstream split(line);
            for (std::string cell; std::getline(split, cell, ',');)
                cells.push_back(cell);
            if (cells.size() > 8)
                found[cells[1]] = std::atoi(cells[7].c_str());
        }
        return found;
    };
    const int own = numbers(company_)["\"OWN1\""];
    ASSERT_GT(own, 0);
    std::string clashing, next;  // the other's items of the number OWN1 took, and of the next
    for (const auto& [document, number] : numbers(other)) {
        if (number == own)
            clashing = document.substr(1, document.size() - 2);
        if (number == own + 1)
            next = document.substr(1, document.size() - 2);
    }
    ASSERT_FALSE(clashing.empty());
    ASSERT_FALSE(next.empty());

    const auto lines = [&](int file, const std::string& document) {
        const std::string csv = scratch_.path() + "/" + document + "-" + std::to_string(file);
        const bwpstest::ProgramRun run = bwpstest::RunBwpos(
            written->program, {"export", "--company", other, std::to_string(file), "-"});
        std::istringstream exported(run.out);
        std::string kept;
        for (std::string line; std::getline(exported, line);)
            if (Has(line, "\"" + document + "\""))
                kept += line + "\n";
        EXPECT_FALSE(kept.empty()) << run.out;
        std::ofstream(csv) << kept;
        return csv;
    };
    const auto import = [&](const std::vector<std::string>& args) {
        std::vector<std::string> all{"import"};
        all.insert(all.end(), args.begin(), args.end());
        return bwpstest::RunBwpos(written->program, all, scratch_.path());
    };

    const std::string items = Export(3), history = Export(40);
    for (const int file : {3, 40})
        for (const char* update : {"", "--update"}) {
            SCOPED_TRACE(std::to_string(file) + " " + update);
            std::vector<std::string> args{"--company", company_, std::to_string(file),
                                          lines(file, clashing)};
            if (*update != '\0')
                args.insert(args.begin(), update);
            const bwpstest::ProgramRun run = import(args);
            EXPECT_EQ(run.status, 1);
            EXPECT_TRUE(Has(run.out, "line 1: number " + std::to_string(own) +
                                         " is ÉCO1 OWN1 in the file, another document; nothing "
                                         "was written"))
                << run.out;
        }
    EXPECT_EQ(Export(3), items);
    EXPECT_EQ(Export(40), history);

    for (const int file : {3, 70, 40}) {
        const bwpstest::ProgramRun run =
            import({"--company", company_, std::to_string(file), lines(file, next)});
        ASSERT_EQ(run.status, 0) << run.out;
    }
    bwpstest::ResetLibraryState();
    const bwpstest::ProgramRun run = Script("206", "key F10\nanswer Continue\n");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(
        Has(run.out, "Sales posted: " + std::to_string(kSales) + " of " + std::to_string(kSales)))
        << run.out;
    const std::map<std::string, int> after = numbers(company_);
    EXPECT_EQ(after.at("\"OWN1\""), own);
    EXPECT_EQ(after.at("\"" + next + "\""), own + 1);
}

}  // namespace
