// A company made by create-company, used through the program as a new
// store uses it: its first records, its backups, its lists.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/records/masters.h"
#include "bwps/records/products.h"
#include "bwps/table.h"
#include "recman.h"
#include "tests/support/folders.h"
#include "tests/support/program.h"

namespace fs = std::filesystem;

namespace {

using Outcome = bwpstest::ProgramRun;

class NewCompanyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch_ = folder_.path();
        program_ = scratch_ + "/program";
        bwpstest::InstallProgramFolder(program_);
        company_ = scratch_ + "/store";
        const Outcome o = Bwpos({"create-company", company_, "New Store"});
        ASSERT_EQ(o.status, 0) << o.out;
    }

    Outcome Bwpos(const std::vector<std::string>& args)
    {
        return bwpstest::RunBwpos(program_, args);
    }

    // Runs commands on the company with a script of the given lines.
    Outcome Run(const std::string& script, std::initializer_list<std::string> commands)
    {
        const std::string path = scratch_ + "/script.txt";
        std::ofstream(path) << script;
        std::vector<std::string> args = {"--company",  company_, "--user",   "",
                                         "--password", "",       "--script", path};
        args.insert(args.end(), commands);
        return Bwpos(args);
    }

    // Runs one command as a signed-in user.
    Outcome RunAs(const std::string& user, const std::string& password, const std::string& script,
                  const std::string& command)
    {
        const std::string path = scratch_ + "/script.txt";
        std::ofstream(path) << script;
        return Bwpos({"--company", company_, "--user", user, "--password", password, "--script",
                      path, command});
    }

    // The data file as comma-separated text ("" when the export fails).
    std::string Export(int file)
    {
        const std::string path = scratch_ + "/export.csv";
        fs::remove(path);
        const Outcome o = Bwpos({"export", "--company", company_, std::to_string(file), path});
        return o.status == 0 ? bwpstest::ReadFileText(path) : "";
    }

    static bool Has(const Outcome& o, const std::string& text)
    {
        return o.out.find(text) != std::string::npos;
    }

    // Adds a customer from the customer editor.
    void AddCustomer(const std::string& company, const std::string& code, const std::string& name)
    {
        const std::string path = scratch_ + "/customer.txt";
        std::ofstream(path) << "type " << code << "\nkey Enter\nfield 2 " << name
                            << "\nkey F10\nkey Esc\n";
        const Outcome o =
            Bwpos({"--company", company, "--user", "", "--password", "", "--script", path, "120"});
        ASSERT_EQ(o.status, 0) << o.out;
    }

    // Backs the company up into `folder` from the backup screen.
    void BackUp(const std::string& company, const std::string& folder)
    {
        const std::string path = scratch_ + "/backup.txt";
        std::ofstream(path) << "field 4 " << folder << "\nkey F10\nanswer Yes\nanswer Continue\n";
        const Outcome o =
            Bwpos({"--company", company, "--user", "", "--password", "", "--script", path, "112"});
        ASSERT_EQ(o.status, 0) << o.out;
    }

    bwpstest::ScratchFolder folder_{"newco"};
    std::string scratch_;
    std::string program_;
    std::string company_;
};

TEST_F(NewCompanyTest, ItsFirstCustomerIsSaved)
{
    const Outcome o = Run("type C200\nkey Enter\nfield 2 Someone\nkey F10\nkey Esc\n", {"120"});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_TRUE(Has(o, "status \"Saved.\"")) << o.out;
    EXPECT_FALSE(Has(o, "does not exist")) << o.out;
    const std::string customers = Export(10);
    EXPECT_NE(customers.find("\"C200\""), std::string::npos) << customers;
    EXPECT_NE(customers.find("\"Someone\""), std::string::npos) << customers;
    // the interface code left empty is kept in its declared form: blanks
    bwps::Table table;
    ASSERT_TRUE(
        table.OpenPath(bwps::FileNo::Customers, (company_ + "/" + GetDataFileName(10)).c_str())
            .Ok());
    bwps::KeyBuffer key;
    std::memcpy(key.bytes, "C200", 4);
    CustomerRecord customer{};
    ASSERT_TRUE(table.Get(B_GET_EQUAL, key, customer).Ok());
    EXPECT_EQ(std::string(customer.InterfaceCode, 5), "     ");
}

// A customer imported into a new company is the customer the editor makes
// from the same code and name: the company's default customer under them,
// its receivables account among them, so the editor saves it as it stands.
// A customer's opening items, entered from the customer editor (F7), hold
// the customer: an invoice and a credit that net to zero still leave two
// open items, and the customer is not deleted from under them.
TEST_F(NewCompanyTest, OpeningItemsKeepTheirCustomer)
{
    Outcome o = Run("type NET30\nkey Enter\nfield 2 Net 30 days\nkey F10\nkey Esc\n", {"133"});
    ASSERT_EQ(o.status, 0) << o.out;
    std::string lines;
    for (const char* line : {"INV1\nkey Enter\nfield 2 I", "CR1\nkey Enter\nfield 2 C"})
        lines += std::string("field 1 ") + line +
                 "\nkey Enter\nkey Enter\nkey Enter\nkey Enter\nfield 6 100\nkey Enter\nkey "
                 "Enter\n";
    o = Run("type C200\nkey Enter\nfield 2 Bay Bakery\nfield 22 NET30\nkey F7\nkey Enter\n" +
                lines + "key F10\nanswer Yes\nkey Esc\n",
            {"120"});
    ASSERT_EQ(o.status, 0) << o.out;
    const std::string items = Export(3);
    ASSERT_NE(items.find("\"INV1\""), std::string::npos) << items << o.out;
    ASSERT_NE(items.find("\"CR1\""), std::string::npos) << items;

    o = Run("type C200\nkey Enter\nkey F6\nanswer Continue\nkey Esc\n", {"120"});
    EXPECT_TRUE(Has(o, "has open invoices")) << o.out;
    EXPECT_NE(Export(10).find("\"C200\""), std::string::npos) << o.out;
}

// Every data file of a company from create-company, stocked through its
// editors with accented codes, exported and imported again with --update:
// every record stays byte for byte as it was. A file that cannot be
// exported says why in one line.
TEST_F(NewCompanyTest, EveryFileComesBackByteForByteFromItsExport)
{
    const std::pair<const char*, const char*> entries[] = {
        {"134", "type \xC3\x89TAT\nkey Enter\nfield 2 \xC3\x89tat\nfield 4 5\nkey F10\nkey Esc\n"},
        {"133", "type N\xC3\x89T30\nkey Enter\nfield 2 Net 30\nkey F10\nkey Esc\n"},
        {"130",
         "type CR\xC3\x89\nkey Enter\nfield 2 Cr\xC3\xA9"
         "dit\nfield 3 11021\nkey F10\nkey "
         "Esc\n"},
        {"120",
         "type \xC3\x89"
         "CO1\nkey Enter\nfield 2 Caf\xC3\xA9\nkey F10\nkey Esc\n"},
        {"122", "type P\xC3\x82TE\nkey Enter\nfield 2 P\xC3\xA2te\nkey F10\nkey Esc\n"},
        {"124",
         "type \xC3\x9C"
         "BER\nkey Enter\nfield 2 \xC3\x9C"
         "ber\nkey F10\nkey Esc\n"},
    };
    for (const auto& [command, script] : entries) {
        const Outcome o = Run(script, {command});
        ASSERT_EQ(o.status, 0) << command << "\n" << o.out;
    }
    const auto records = [this](int file) {
        std::vector<std::string> all;
        bwps::Table table;
        const std::string path = company_ + "/" + GetDataFileName(file);
        if (!table.OpenPath(static_cast<bwps::FileNo>(file), path.c_str()).Ok())
            return all;
        std::vector<char> record(static_cast<size_t>(GetDataFileRecordLength(file)));
        uint8_t key[256] = {};
        const int length = static_cast<int>(record.size());
        for (bwps::Status st = table.Get(B_STEP_FIRST, key, record.data(), length); st.Ok();
             st = table.Get(B_STEP_NEXT, key, record.data(), length))
            all.emplace_back(record.begin(), record.end());
        return all;
    };
    const std::string csv = scratch_ + "/file.csv";
    int compared = 0, emptied = 0;
    for (int file = 1; file <= 100; ++file) {
        const int kind = GetDataFileKind(file);
        if (kind != FOLDER_DATA && kind != FOLDER_SHARED)
            continue;
        SCOPED_TRACE(file);
        Outcome out = Bwpos({"export", "--company", company_, std::to_string(file), csv});
        if (out.status != 0) {
            // a file the data dictionary has no column of
            EXPECT_TRUE(Has(out, "has no column of file")) << out.out;
            continue;
        }
        const std::vector<std::string> before = records(file);
        // a file without records is exported as an empty text, and done
        if (before.empty()) {
            EXPECT_TRUE(Has(out, "Exported 0 records of file " + std::to_string(file))) << out.out;
            EXPECT_EQ(bwpstest::ReadFileText(csv), "");
            ++emptied;
        }
        out = Bwpos({"import", "--update", "--company", company_, std::to_string(file), csv});
        if (out.status == 2 && Has(out, "has no unique key"))
            continue;
        ASSERT_EQ(out.status, 0) << out.out;
        EXPECT_EQ(records(file), before);
        ++compared;
    }
    EXPECT_GE(compared, 6);
    EXPECT_GE(emptied, 1);
    for (const int file : {24}) {
        const Outcome out = Bwpos({"export", "--company", company_, std::to_string(file), csv});
        EXPECT_NE(out.status, 0);
        EXPECT_TRUE(Has(out, "has no column of file " + std::to_string(file))) << out.out;
    }
}

// A quantity is exported with the digits it holds and comes back as it
// was: a product of unit factor 1 (a pack of one, not a count of decimals)
// sold by the kilogram keeps 19.75 on hand and 4.75 committed through an
// export and an import --update, and 12.35 imported is 12.35; a number
// written with the digits of a stored value keeps them, one typed with more
// places than its column is rounded to them.
TEST_F(NewCompanyTest, QuantitiesComeBackFromTheirExportAsTheyWere)
{
    const std::string csv = scratch_ + "/quantities.csv";
    const auto product = [this]() {
        bwps::Table table;
        TagProduct p{};
        EXPECT_TRUE(
            table.OpenPath(bwps::FileNo::Products, (company_ + "/" + GetDataFileName(20)).c_str())
                .Ok());
        bwps::KeyBuffer key;
        std::memcpy(key.bytes, "KILO", 4);
        EXPECT_TRUE(table.Get(B_GET_EQUAL, key, p).Ok());
        return p;
    };
    std::ofstream(csv, std::ios::trunc) << "\"KILO\",\"By the kilogram\",1,19.75,4.75\r\n";
    Outcome o = Bwpos({"import", "--company", company_, "20", csv, "--columns", "1,2,33,45,46"});
    ASSERT_EQ(o.status, 0) << o.out;
    ASSERT_EQ(+product().UnitFactor, 1);
    const TagProduct before = product();
    EXPECT_EQ(+before.Amounts[PRODUCT_QUANTITY], 19.75);
    EXPECT_EQ(+before.Amounts[PRODUCT_SECOND_QUANTITY], 4.75);
    o = Bwpos({"export", "--company", company_, "20", csv, "--columns", "1,45,46"});
    ASSERT_EQ(o.status, 0) << o.out;
    EXPECT_NE(bwpstest::ReadFileText(csv).find("\"KILO\",19.7500,4.7500"), std::string::npos)
        << bwpstest::ReadFileText(csv);
    o = Bwpos({"import", "--update", "--company", company_, "20", csv, "--columns", "1,45,46"});
    ASSERT_EQ(o.status, 0) << o.out;
    TagProduct after = product();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);

    const struct {
        const char* typed;
        double onHand;
    } cases[] = {
        {"12.35", 12.35},
        {"6.800000000000001", 6.800000000000001},
        {"1.00005", 1.0001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::ofstream(csv, std::ios::trunc) << "\"KILO\"," << c.typed << "\r\n";
        o = Bwpos({"import", "--update", "--company", company_, "20", csv, "--columns", "1,45"});
        ASSERT_EQ(o.status, 0) << o.out;
        after = product();
        EXPECT_EQ(+after.Amounts[PRODUCT_QUANTITY], c.onHand);
    }
}

// An export of fewer columns than the file now has (an earlier build's,
// before the layaway lines' unit price was a column) is still imported:
// its lines give the first columns.
TEST_F(NewCompanyTest, AnExportOfFewerColumnsIsStillImported)
{
    const std::string csv = scratch_ + "/layaway-lines.csv";
    // the layaway, then its lines
    std::ofstream(csv, std::ios::trunc) << "\"L100\"\r\n";
    Outcome o = Bwpos({"import", "--company", company_, "34", csv, "--columns", "1"});
    ASSERT_EQ(o.status, 0) << o.out;
    std::ofstream(csv, std::ios::trunc) << "\"L100\",P,\"KILO\",2.5000,7.50\r\n";
    o = Bwpos({"import", "--company", company_, "35", csv});
    ASSERT_EQ(o.status, 0) << o.out;
    std::ofstream(csv, std::ios::trunc) << "\"L100\",P,\"KILO\",2.5000,7.50,3.0000\r\n";
    o = Bwpos({"import", "--update", "--company", company_, "35", csv});
    // a layaway's lines are taken as a whole: the line it holds, changed, is refused
    EXPECT_EQ(o.status, 1) << o.out;
    EXPECT_NE(o.out.find("the layaway L100 has other lines in the file"), std::string::npos)
        << o.out;
    EXPECT_NE(Export(35).find("\"L100\",P,\"KILO\",2.5000,7.50,0.0000"), std::string::npos)
        << Export(35);
    std::ofstream(csv, std::ios::trunc) << "\"L100\",P,\"KILO\",2.5000,7.50,3.0000,9\r\n";
    o = Bwpos({"import", "--company", company_, "35", csv});
    EXPECT_EQ(o.status, 1) << o.out;
    EXPECT_TRUE(Has(o, "7 values for 6 columns")) << o.out;
}

// The columns a file's first exports wrote kept their numbers, which skip
// (a product's 1, 2, 5, 6, 8 ...); the columns added since follow them.
// An export of those first columns only is still imported, its lines
// giving the first columns, and changes no record.
TEST_F(NewCompanyTest, AnExportOfTheFirstColumnsOfAFileWhoseNumbersSkipIsStillImported)
{
    const std::string csv = scratch_ + "/first.csv";
    std::ofstream(scratch_ + "/new.csv", std::ios::trunc) << "\"IMPC\",\"Imported One\"\r\n";
    Outcome o =
        Bwpos({"import", "--company", company_, "10", scratch_ + "/new.csv", "--columns", "1,53"});
    ASSERT_EQ(o.status, 0) << o.out;
    o = Bwpos({"import", "--company", company_, "20", scratch_ + "/new.csv", "--columns", "1,2"});
    ASSERT_EQ(o.status, 0) << o.out;
    const struct {
        int file;
        const char* first;  // the columns of the file's first exports
    } cases[] = {
        {20, "1,2,5,6,8,26,31,33,34,39,45,46,48,81,82,86"},
        {10, "1,6,10,14,25,53,54,58,59,69"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        o = Bwpos({"export", "--company", company_, std::to_string(c.file), csv});
        ASSERT_EQ(o.status, 0) << o.out;
        const std::string before = bwpstest::ReadFileText(csv);
        ASSERT_NE(before.find("IMPC"), std::string::npos) << before;
        o = Bwpos(
            {"export", "--company", company_, std::to_string(c.file), csv, "--columns", c.first});
        ASSERT_EQ(o.status, 0) << o.out;
        o = Bwpos({"import", "--update", "--company", company_, std::to_string(c.file), csv});
        EXPECT_EQ(o.status, 0) << o.out;
        EXPECT_EQ(Export(c.file), before);
        // and the whole export, every column, comes back as it was
        std::ofstream(csv, std::ios::trunc) << before;
        o = Bwpos({"import", "--update", "--company", company_, std::to_string(c.file), csv});
        EXPECT_EQ(o.status, 0) << o.out;
        EXPECT_EQ(Export(c.file), before);
    }
}

// A file of more columns than a list of their numbers one by one holds
// (the users' 203) is exported whole, every line a value for each column.
TEST_F(NewCompanyTest, AFileOfManyColumnsIsExportedWhole)
{
    const std::string csv = scratch_ + "/users.csv";
    std::ofstream(csv, std::ios::trunc) << "\"CLERK\"\r\n";
    Outcome o = Bwpos({"import", "--company", company_, "61", csv, "--columns", "1"});
    ASSERT_EQ(o.status, 0) << o.out;
    o = Bwpos({"export", "--company", company_, "61", csv});
    ASSERT_EQ(o.status, 0) << o.out;
    const std::string users = bwpstest::ReadFileText(csv);
    const std::string line = users.substr(0, users.find("\r\n"));
    int values = 1;
    bool quoted = false;
    for (char ch : line) {
        if (ch == '"')
            quoted = !quoted;
        else if (ch == ',' && !quoted)
            ++values;
    }
    EXPECT_EQ(values, 203) << line;
}

// A folder holding the data of a release too old to be converted (its
// chart of accounts under the older release's name) is named so by a
// headless run, and create-company makes no company beside it.
TEST_F(NewCompanyTest, AFolderOfDataTooOldToConvertIsNamedSoAndGetsNoCompany)
{
    const std::string older = scratch_ + "/older";
    fs::create_directories(older);
    fs::copy_file(company_ + "/" + GetDataFileName(1), older + "/POS5ACCT.DB");
    Outcome o = Bwpos({"--company", older, "--user", "", "--password", "", "103"});
    EXPECT_NE(o.status, 0) << o.out;
    EXPECT_TRUE(Has(o, "the data in " + older + " is from a release too old to be converted"))
        << o.out;
    EXPECT_FALSE(Has(o, "no company in")) << o.out;
    o = Bwpos({"create-company", older, "Beside The Old"});
    EXPECT_NE(o.status, 0) << o.out;
    EXPECT_TRUE(Has(o, "is from a release too old to be converted; no company is created in it"))
        << o.out;
    EXPECT_FALSE(fs::exists(older + "/" + GetDataFileName(1)));
}

// A tender imported with its type or processing flag empty takes the
// flag's default, as every flag with a default does, and is stored with it
// rather than a NUL; a further address's zip typed as five digits is
// stored as the five digits.
TEST_F(NewCompanyTest, ATendersEmptyFlagsTakeTheirDefaultsAndAFiveDigitZipIsKeptAsTyped)
{
    const std::string csv = scratch_ + "/tender.csv";
    std::ofstream(csv, std::ios::trunc) << "\"CHQ1\",\"Cheque\",,3,\"11021\",\"\",K\r\n"
                                        << "\"CHQ2\",\"Cheque\",N,3,\"11021\",\"\",\r\n";
    const Outcome imported = Bwpos({"import", "--company", company_, "33", csv});
    ASSERT_EQ(imported.status, 0) << imported.out;
    const std::string tenders = Export(33);
    EXPECT_NE(tenders.find("\"CHQ1\",\"Cheque\",Y,3,\"11021\",\"\",K"), std::string::npos)
        << tenders;
    EXPECT_NE(tenders.find("\"CHQ2\",\"Cheque\",N,3,\"11021\",\"\",O"), std::string::npos)
        << tenders;
    const Outcome o =
        Run("type E100\nkey Enter\nfield 2 Eastside Deli\nkey Shift+F5\nkey F8\nfield 1 "
            "Warehouse door\nfield 2 500 Oak Avenue\nfield 6 Springfield\nfield 7 IL\nfield 8 "
            "62702\nkey F10\nkey Esc\nkey Esc\n",
            {"120"});
    ASSERT_EQ(o.status, 0) << o.out;
    const std::string addresses = Export(9);
    EXPECT_NE(addresses.find("\"62702\""), std::string::npos) << addresses << o.out;
    EXPECT_EQ(addresses.find("62702-"), std::string::npos) << addresses;
}

TEST_F(NewCompanyTest, ImportedCustomersStartAsTheEditorsNewCustomer)
{
    const Outcome defaults =
        Run("field 1 Harbor\nfield 7 Balance Forward\nfield 16 500\nkey F10\n", {"146"});
    ASSERT_EQ(defaults.status, 0) << defaults.out;
    AddCustomer(company_, "EDITC", "Same Name");
    const std::string csv = scratch_ + "/customers.csv";
    std::ofstream(csv) << "\"IMPC\",\"Same Name\"\r\n";
    const Outcome imported =
        Bwpos({"import", "--company", company_, "10", csv, "--columns", "1,53"});
    ASSERT_EQ(imported.status, 0) << imported.out;

    const std::string text = Export(10);
    EXPECT_NE(text.find("\"Harbor\""), std::string::npos) << text;
    // everything after the code the same for both
    EXPECT_EQ(bwpstest::CsvRowAfterCode(text, "IMPC"), bwpstest::CsvRowAfterCode(text, "EDITC"))
        << text;

    const Outcome saved = Run("type IMPC\nkey Enter\nkey F10\nkey Esc\n", {"120"});
    EXPECT_EQ(saved.status, 0) << saved.out;
    EXPECT_TRUE(Has(saved, "status \"Saved.\"")) << saved.out;
    EXPECT_FALSE(Has(saved, "Enter an account")) << saved.out;
}

// A script step the screen cannot take stops the script there: nothing
// after it is typed or saved, and the run fails with one line naming it.
TEST_F(NewCompanyTest, AScriptStepThatDoesNotFitFailsTheRunAndSavesNothing)
{
    const Outcome o =
        Run("type C300\nkey Enter\nfield 2 Somebody\nfield 3 Perhaps\nkey F10\n", {"120"});
    EXPECT_EQ(o.status, 2) << o.out;
    EXPECT_TRUE(Has(o,
                    "bwpos: the script does not fit the screen: field 3 has no option "
                    "\"Perhaps\"; the rest of it was not used"))
        << o.out;
    EXPECT_FALSE(Has(o, "Saved.")) << o.out;
    EXPECT_EQ(Export(10).find("C300"), std::string::npos);
}

// A script that ends while its screen holds changes the leave question
// keeps: the screen is closed by force and nothing of them is saved, so the
// run fails with one line naming the screen. A script that ends on a saved
// or untouched screen leaves it and the run succeeds.
TEST_F(NewCompanyTest, AScriptThatEndsOnUnsavedChangesFailsTheRun)
{
    struct Case {
        const char* what;
        const char* script;
        const char* command;
        int status;
        const char* says;  // the line of a failed run
        int file;          // where the typed code would be stored
        const char* code;
        bool stored;
    } const cases[] = {
        {"typed and never saved", "type N10\nkey Enter\ntype Net 10 days\n", "133", 27,
         "bwpos: command 133 (CmdEditTermsCodes): the script ran out while RSEditTermsCode was "
         "open and Esc did not close it; what it held was not saved\n",
         27, "N10", false},
        {"a save the screen refused (no account)", "type FRT\nkey Enter\ntype Freight\nkey F10\n",
         "125", 27,
         "bwpos: command 125 (CmdEditBillingCodes): the script ran out while RSEditBillCode was "
         "open and Esc did not close it; what it held was not saved\n",
         7, "FRT", false},
        {"saved, then the script ends", "type N30\nkey Enter\ntype Net 30 days\nkey F10\n", "133",
         0, "", 27, "N30", true},
        {"an untouched screen", "", "133", 0, "", 27, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = Run(c.script, {c.command});
        EXPECT_EQ(o.status, c.status) << o.out;
        EXPECT_TRUE(Has(o, *c.says ? c.says : "")) << o.out;
        EXPECT_EQ(Has(o, "bwpos: "), *c.says != '\0') << o.out;
        if (*c.code) {
            EXPECT_EQ(Export(c.file).find(std::string("\"") + c.code) != std::string::npos,
                      c.stored);
        }
    }
}

// A clerk refused a right at the save is told so on the screen; headless,
// the run fails with one line naming the right, and nothing is saved.
TEST_F(NewCompanyTest, ASaveRefusedByARightFailsTheRunNamingTheRight)
{
    // the clerk may open and add customers (the tenth function of the list)
    const std::string down = "key Down\n";
    Outcome o = Run("type CLERK\nkey Enter\nfield 2 pw1\nfield 3 pw1\nkey F3\n" + std::string() +
                        down + down + down + down + down + down + down + down + down +
                        "key F3\nkey F10\nkey F10\nkey Esc\n",
                    {"149"});
    ASSERT_EQ(o.status, 0) << o.out;
    ASSERT_EQ(Run("field 1 SECRET\nfield 2 SECRET\nkey F10\n", {"150"}).status, 0);
    ASSERT_EQ(Run("field 2 Yes\nkey F10\n", {"system-options"}).status, 0);

    o = RunAs("CLERK", "pw1", "type C100\nkey Enter\nfield 2 Corner Cafe\nkey F10\nkey Esc\n",
              "120");
    ASSERT_EQ(o.status, 0) << o.out;
    o = RunAs("CLERK", "pw1", "type C100\nkey Enter\nfield 2 Other Name\nkey F10\nkey Esc\n",
              "120");
    EXPECT_EQ(o.status, 5) << o.out;
    EXPECT_TRUE(Has(o,
                    "message \"You do not have the right to use this function.\\nThe right "
                    "refused: \\\"Customers: change\\\" (right 106).\""))
        << o.out;
    EXPECT_TRUE(Has(o,
                    "bwpos: command 120 (CmdEditCustomers) was refused: the user CLERK has not "
                    "been granted \"Customers: change\" (right 106), so what needed it was "
                    "not done\n"))
        << o.out;
    EXPECT_FALSE(Has(o, "Saved.")) << o.out;
    const std::string customers = Export(10);
    EXPECT_NE(customers.find("\"Corner Cafe\""), std::string::npos) << customers;
    EXPECT_EQ(customers.find("Other Name"), std::string::npos) << customers;
}

// CRC-32 as the backup's description lists it.
uint32_t Crc32(const std::string& bytes)
{
    return static_cast<uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

// The company's backup in `from` written again into `to` with one member
// replaced by `text`, its size and CRC in the description made to match.
void ReplaceMember(const std::string& from, const std::string& to, const std::string& scratch,
                   const std::string& member, const std::string& text)
{
    fs::path archive;
    for (const auto& e : fs::directory_iterator(from))
        archive = e.path();
    const std::string unpacked = scratch + "/unpacked";
    fs::remove_all(unpacked);
    fs::create_directories(unpacked);
    ASSERT_EQ(std::system(("tar -C " + bwpstest::ShellQuote(unpacked) + " -xzf " +
                           bwpstest::ShellQuote(archive.string()))
                              .c_str()),
              0);
    std::ofstream(unpacked + "/" + member, std::ios::binary | std::ios::trunc) << text;
    std::istringstream in(bwpstest::ReadFileText(unpacked + "/BACKUP.INF"));
    std::string described, line;
    while (std::getline(in, line)) {
        if (line.size() > member.size() + 1 &&
            line.compare(line.size() - member.size() - 1, std::string::npos, " " + member) == 0) {
            char entry[64];
            std::snprintf(entry, sizeof entry, "file=%zu %08x ", text.size(), Crc32(text));
            line = entry + member;
        }
        described += line + "\n";
    }
    std::ofstream(unpacked + "/BACKUP.INF", std::ios::trunc) << described;
    fs::create_directories(to);
    ASSERT_EQ(std::system(("cd " + bwpstest::ShellQuote(unpacked) + " && tar -czf " +
                           bwpstest::ShellQuote(to + "/" + archive.filename().string()) +
                           " BACKUP.INF $(ls -A | grep -vx BACKUP.INF)")
                              .c_str()),
              0);
}

// Headless, the restore takes the folder typed into the source field, not
// the one the station remembers from another company's backup.
TEST_F(NewCompanyTest, ARestoreTakesTheFolderTyped)
{
    AddCustomer(company_, "C1", "Before");
    const std::string ours = scratch_ + "/ours";
    BackUp(company_, ours);
    AddCustomer(company_, "C2", "After");
    const std::string other = scratch_ + "/other";
    ASSERT_EQ(Bwpos({"create-company", other, "Other Store"}).status, 0);
    AddCustomer(other, "X9", "Elsewhere");
    BackUp(other, scratch_ + "/theirs");

    const Outcome o = Run(
        "field 1 Restore\nfield 3 " + ours + "\nkey F10\nanswer Yes\nanswer Yes\nanswer Continue\n",
        {"112"});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_TRUE(Has(o, "with the backup in " + ours + "/?")) << o.out;
    const std::string customers = Export(10);
    EXPECT_NE(customers.find("\"Before\""), std::string::npos) << customers;
    EXPECT_EQ(customers.find("\"After\""), std::string::npos) << customers;
    EXPECT_EQ(customers.find("\"Elsewhere\""), std::string::npos) << customers;
}

// The company's backup in `from` written into `to` as a build that did not
// record the company wrote it: its description without those lines.
void WithoutCompany(const std::string& from, const std::string& to, const std::string& scratch)
{
    fs::path archive;
    for (const auto& e : fs::directory_iterator(from))
        archive = e.path();
    const std::string unpacked = scratch + "/unnamed";
    fs::remove_all(unpacked);
    fs::create_directories(unpacked);
    ASSERT_EQ(std::system(("tar -C " + bwpstest::ShellQuote(unpacked) + " -xzf " +
                           bwpstest::ShellQuote(archive.string()))
                              .c_str()),
              0);
    std::istringstream in(bwpstest::ReadFileText(unpacked + "/BACKUP.INF"));
    std::string described, line;
    bool named = false;
    while (std::getline(in, line)) {
        if (line.rfind("company=", 0) == 0 || line.rfind("folder=", 0) == 0) {
            named = true;
            continue;
        }
        described += line + "\n";
    }
    ASSERT_TRUE(named) << "the backup names no company";
    std::ofstream(unpacked + "/BACKUP.INF", std::ios::trunc) << described;
    fs::create_directories(to);
    ASSERT_EQ(std::system(("cd " + bwpstest::ShellQuote(unpacked) + " && tar -czf " +
                           bwpstest::ShellQuote(to + "/" + archive.filename().string()) +
                           " BACKUP.INF $(ls -A | grep -vx BACKUP.INF)")
                              .c_str()),
              0);
}

// Two companies of one program folder keep their backups in one folder: a
// restore of the other company's backup, or of one that names no company,
// is refused with one line naming both and changes nothing; given leave,
// it restores.
TEST_F(NewCompanyTest, ARestoreOfAnotherCompanysBackupNeedsLeave)
{
    AddCustomer(company_, "C1", "Ours");
    const std::string other = scratch_ + "/other";
    ASSERT_EQ(Bwpos({"create-company", other, "Other Store"}).status, 0);
    AddCustomer(other, "X9", "Theirs");
    const std::string shared = scratch_ + "/BACKUP";
    BackUp(other, shared);
    const std::string ours = scratch_ + "/ours";
    BackUp(company_, ours);
    const std::string unnamed = scratch_ + "/unnamed-backups";
    WithoutCompany(ours, unnamed, scratch_);
    AddCustomer(company_, "C2", "Since");

    const struct {
        const char* what;
        std::string folder;
        std::string refusal;
        const char* restored;  // a customer only the backup has
        const char* gone;      // a customer the restore takes away
    } cases[] = {
        {"another company's backup", shared,
         "the backup holds \"Other Store\" (" + other + "), not \"New Store\" (" + company_ + ")",
         "Theirs", "Ours"},
        {"a backup that names no company", unnamed,
         "the backup does not say which company it holds; it was not restored over \"New "
         "Store\" (" +
             company_ + ")",
         "Ours", "Since"},
    };
    const std::string scriptPath = scratch_ + "/restore.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(scriptPath, std::ios::trunc)
            << "field 1 Restore\nfield 3 " << c.folder
            << "\nkey F10\nanswer Yes\nanswer Yes\nanswer Continue\n";
        const std::vector<std::string> run = {"--company",  company_, "--user",   "",
                                              "--password", "",       "--script", scriptPath};
        std::vector<std::string> args = run;
        args.push_back("112");
        const Outcome refused = Bwpos(args);
        EXPECT_EQ(refused.status, 33) << refused.out;
        EXPECT_TRUE(Has(refused,
                        "bwpos: command 112 (CmdBackupRestore) ended with exit code 33: "
                        "the backup or restore was refused or did not complete: " +
                            c.refusal + "; --restore-other-company restores it anyway"))
            << refused.out;
        EXPECT_FALSE(Has(refused, "The copy of the data is complete.")) << refused.out;
        std::string customers = Export(10);
        EXPECT_NE(customers.find(std::string("\"") + c.gone + "\""), std::string::npos)
            << customers;
        EXPECT_NE(customers.find("\"Since\""), std::string::npos) << customers;

        args = run;
        args.push_back("--restore-other-company");
        args.push_back("112");
        const Outcome allowed = Bwpos(args);
        EXPECT_EQ(allowed.status, 0) << allowed.out;
        customers = Export(10);
        EXPECT_NE(customers.find(std::string("\"") + c.restored + "\""), std::string::npos)
            << customers;
        EXPECT_EQ(customers.find(std::string("\"") + c.gone + "\""), std::string::npos)
            << customers;
        // the next case starts from the company as it was
        AddCustomer(company_, "C1", "Ours");
        AddCustomer(company_, "C2", "Since");
    }
}

// The program run as the user nobody (from root): its output and error
// together, its exit status.
Outcome RunAsNobody(const std::string& program, const std::vector<std::string>& args)
{
    Outcome o;
    int fds[2];
    if (::pipe(fds) != 0)
        return o;
    std::vector<std::string> words = {program + "/bwpos"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        const int in = ::open("/dev/null", O_RDONLY);
        if (in >= 0)
            ::dup2(in, 0);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        o.out.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

// Installed so that a user may write the company's folder but not the base
// folder: a company this user creates cannot go into the company list, and
// a screen's window position cannot be kept; each error names the base
// folder's file, not a file of the company's, whose it is and who asked,
// and says what to do.
TEST_F(NewCompanyTest, ABaseFolderTheUserMayNotWriteIsNamed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs the program as another user, which needs root";
    // the company opened once by whoever installed it
    ASSERT_EQ(Bwpos({"--company", company_, "--user", "", "--password", "", "103"}).status, 0);
    ASSERT_EQ(std::system(("chmod -R a+rX " + bwpstest::ShellQuote(scratch_)).c_str()), 0);
    ASSERT_EQ(std::system(("chown -R 65534:65534 " + bwpstest::ShellQuote(company_)).c_str()), 0);
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* file;  // in the base folder
    } cases[] = {
        {"a new company", {"create-company", company_ + "/second", "Second Store"}, "BPOSCID.DB"},
        {"a screen's window position",
         {"--company", company_, "--user", "", "--password", "", "113"},
         "BPOSWPOS.DB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = RunAsNobody(program_, c.args);
        EXPECT_NE(o.status, 0) << o.out;
        // the file named with its owner and group, and this user
        const std::string file = program_ + "/RAZAVUR/" + c.file;
        EXPECT_TRUE(Has(o, "record-manager error 94 on " + file +
                               " (this user, nobody, may not write the base folder " + program_ +
                               "/RAZAVUR: " + file + " belongs to root, group root, mode 0"))
            << o.out;
        EXPECT_TRUE(Has(o, "; make it writable for every user of bwpos)")) << o.out;
        EXPECT_FALSE(Has(o, "Check the rights on the data folder")) << o.out;
        EXPECT_FALSE(Has(o, "may not write the company folder")) << o.out;
    }
}

// A backup of a folder that holds no company is refused in one line
// (exit 33), and no archive is written.
TEST_F(NewCompanyTest, ABackupOfAFolderWithoutACompanyIsRefused)
{
    const std::string empty = scratch_ + "/empty", backups = scratch_ + "/backups";
    fs::create_directories(empty);
    const std::string path = scratch_ + "/backup.txt";
    std::ofstream(path) << "field 3 " << empty << "\nfield 4 " << backups
                        << "\nkey F10\nanswer Yes\nanswer Continue\n";
    const Outcome o =
        Bwpos({"--company", company_, "--user", "", "--password", "", "--script", path, "112"});
    EXPECT_EQ(o.status, 33) << o.out;
    EXPECT_TRUE(Has(o, "the folder " + empty + " holds no company's data files")) << o.out;
    EXPECT_FALSE(Has(o, "The copy of the data is complete.")) << o.out;
    EXPECT_TRUE(!fs::exists(backups) || fs::is_empty(backups));
}

// The action changed back in its field without leaving it: F10 runs it
// with the rows it shows, a backup from the company into BACKUP/, never
// one of the backup folder.
TEST_F(NewCompanyTest, TheRowsFollowAnActionChangedBackBeforeF10)
{
    const std::string path = scratch_ + "/backup.txt";
    std::ofstream(path) << "field 1 Restore\nkey Enter\nfield 1 Backup\nkey F10\nanswer Yes\n"
                           "answer Continue\n";
    const Outcome o =
        Bwpos({"--company", company_, "--user", "", "--password", "", "--script", path, "112"});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_TRUE(Has(o, "The copy of the data is complete.")) << o.out;
    EXPECT_FALSE(Has(o, "holds no company")) << o.out;
}

// A company this user may not read is told as a permission fault naming
// the file or folder, its owner and group, and this user: never as damage
// nor as a folder without a company.
TEST_F(NewCompanyTest, ACompanyThisUserMayNotReadIsToldAsSuch)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs the program as another user, which needs root";
    ASSERT_EQ(Bwpos({"--company", company_, "--user", "", "--password", "", "103"}).status, 0);
    ASSERT_EQ(std::system(("chmod -R a+rX " + bwpstest::ShellQuote(scratch_)).c_str()), 0);
    const std::string general = company_ + "/BPOSGNRL.DB";
    const struct {
        const char* what;
        std::string path;  // root's, 0700 or 0600
        mode_t mode;
        std::string says;
    } cases[] = {
        {"a data file", general, 0600,
         "this user, nobody, may not read BPOSGNRL.DB (" + general +
             " belongs to root, group root, mode 0600)"},
        {"the company folder", company_, 0700,
         "cannot read the company folder " + company_ + ": Permission denied (" + company_ +
             " belongs to root, group root, mode 0700, which this user, nobody, may not read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(std::system(("chown -R 65534:65534 " + bwpstest::ShellQuote(company_)).c_str()),
                  0);
        ASSERT_EQ(::chown(c.path.c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod(c.path.c_str(), c.mode), 0);
        const Outcome o =
            RunAsNobody(program_, {"--company", company_, "--user", "", "--password", "", "103"});
        EXPECT_NE(o.status, 0) << o.out;
        EXPECT_TRUE(Has(o, c.says)) << o.out;
        EXPECT_FALSE(Has(o, "is damaged")) << o.out;
        EXPECT_FALSE(Has(o, "no company in")) << o.out;
        ASSERT_EQ(::chmod(c.path.c_str(), c.path == company_ ? 0755 : 0644), 0);
    }
}

// A folder's name as a status line of the restore shows it: its last
// `room` characters after "..." when it is longer.
std::string FolderAsShown(const std::string& folder, size_t room)
{
    return folder.size() <= room ? folder : "..." + folder.substr(folder.size() - (room - 3));
}

// A restore that is refused or answered No says that nothing was restored,
// never that the copy is complete, and leaves the company as it was.
TEST_F(NewCompanyTest, ARefusedRestoreSaysSoAndChangesNothing)
{
    AddCustomer(company_, "C1", "Before");
    const std::string backups = scratch_ + "/backups";
    BackUp(company_, backups);
    const std::string damaged = scratch_ + "/damaged";
    ReplaceMember(backups, damaged, scratch_, "BPOSCUST.DB", "not a data file");
    AddCustomer(company_, "C2", "After");
    struct Case {
        const char* what;
        std::string script;
        int status;
        std::string says;
    };
    const Case cases[] = {
        {"the question answered No",
         "field 1 Restore\nfield 3 " + backups + "\nkey F10\nanswer No\nkey Esc\nanswer Yes\n", 27,
         // (the status line shortens a long folder name from its start)
         "status \"Nothing was restored: " + FolderAsShown(company_ + "/", 40) +
             " keeps its data.\""},
        {"a member that is no data file",
         "field 1 Restore\nfield 3 " + damaged + "\nkey F10\nanswer Yes\nanswer Yes\nanswer OK\n",
         33, "BPOSCUST.DB in it is no data file (record-manager status 30). Nothing was restored."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = Run(c.script, {"112"});
        EXPECT_EQ(o.status, c.status) << o.out;
        EXPECT_TRUE(Has(o, c.says)) << o.out;
        EXPECT_FALSE(Has(o, "The copy of the data is complete.")) << o.out;
        EXPECT_NE(Export(10).find("\"After\""), std::string::npos);
        EXPECT_EQ(Bwpos({"files", "--company", company_}).status, 0);
        for (const auto& e : fs::directory_iterator(scratch_))
            EXPECT_EQ(e.path().filename().string().find(".store.restore-"), std::string::npos)
                << e.path();
    }
}

// bwpos files lists every data file; one missing or damaged fails the
// command, which names it and what is wrong with it.
TEST_F(NewCompanyTest, FilesFailsOnAMissingOrUnreadableDataFile)
{
    // a program folder where nobody has signed in yet has no station files:
    // the company is whole all the same
    for (const char* file : {"BPOSSTN.DB", "BPOSDRWR.DB"})
        fs::remove(program_ + "/RAZAVUR/" + file);
    Outcome o = Bwpos({"files", "--company", company_});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_FALSE(Has(o, "missing or unreadable")) << o.out;
    EXPECT_TRUE(Has(o, "86    63    Stations                          none yet")) << o.out;
    struct Case {
        const char* file;
        bool remove;  // else written over with text
        std::string says;
    };
    const Case cases[] = {
        {"BPOSTEND.DB", true, "is incomplete: BPOSTEND.DB is missing"},
        {"BPOSTEND.DB", false,
         "is damaged: file 33 (Tenders) cannot be opened (record-manager status 30)\n"},
        {"BPOSQHED.DB", true, "is incomplete: file 79 (Query Headers) is missing\n"},
        {"BPOSQHED.DB", false,
         "is damaged: file 79 (Query Headers) cannot be opened (record-manager status 30)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.remove ? " missing" : " unreadable"));
        const std::string path = company_ + "/" + c.file;
        const std::string kept = scratch_ + "/kept";
        fs::copy_file(path, kept, fs::copy_options::overwrite_existing);
        fs::remove(path);
        if (!c.remove)
            std::ofstream(path) << "not a data file";
        o = Bwpos({"files", "--company", company_});
        EXPECT_EQ(o.status, 4) << o.out;
        EXPECT_TRUE(Has(o, "bwpos: the company in " + company_ + " " + c.says)) << o.out;
        fs::remove(path);
        fs::copy_file(kept, path);
    }
}

}  // namespace
