// The forms of the fields nobody had declared, on companies made by
// create-company and filled by the program's own writers: the users file
// (the user screen's ids, the sign-in after Verify and Recover), the
// right-aligned numbers of the ledger, the product activity and the
// promotions through export and import, the billing code's and the
// customer's ledger accounts, the product's "code printed" and "assembly
// only" flags. Records an earlier build kept in another form are named by
// Verify and mended by Recover, and every reader finds them then.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/records/masters.h"
#include "bwps/records/promotions.h"
#include "bwps/records/users.h"
#include "bwps/table.h"
#include "host/sample_store.h"
#include "recman.h"
#include "tests/support/every_writer_company.h"
#include "tests/support/folders.h"
#include "tests/support/library.h"
#include "tests/support/program.h"

namespace fs = std::filesystem;
using bwps::FileNo;
using bwpstest::ProgramRun;
using bwpstest::StoreUser;

namespace {

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class FormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bwpstest::ResetLibraryState();
        program_ = folder_.path() + "/program";
        company_ = folder_.path() + "/shop";
        ASSERT_EQ(bwpstest::InstallWithNewCompany(program_, company_).status, 0);
        shop_ = bwpstest::StoreCompany(program_, company_);
    }
    void TearDown() override { bwpstest::ResetLibraryState(); }

    std::string Path(FileNo file) const { return company_ + "/" + GetDataFileName(bwps::No(file)); }
    host::FilePath Paths() const
    {
        return [this](FileNo file) { return Path(file); };
    }
    ProgramRun Run(const std::string& command, const std::string& script,
                   const StoreUser& user = {})
    {
        const ProgramRun run = shop_.Run(command, script, user);
        EXPECT_EQ(run.status, 0) << command << "\n" << run.out;
        return run;
    }
    ProgramRun Import(int file, const std::string& line, const std::string& columns = "",
                      bool update = false)
    {
        const std::string csv = folder_.path() + "/import.csv";
        std::ofstream(csv, std::ios::trunc) << line << "\r\n";
        std::vector<std::string> args = {"import", "--company", company_, std::to_string(file),
                                         csv};
        if (update)
            args.insert(args.begin() + 1, "--update");
        if (!columns.empty()) {
            args.push_back("--columns");
            args.push_back(columns);
        }
        return shop_.Bwpos(args);
    }

    // Rewrites the records of a file as an earlier build kept them: `change`
    // alters each record (the file is emptied and written again).
    template <typename Record, typename Change>
    void AsAnEarlierBuild(FileNo file, Change change)
    {
        bwpstest::ResetLibraryState();
        {
            bwps::Table table;
            ASSERT_TRUE(table.OpenPath(file, Path(file).c_str()).Ok());
            std::vector<Record> all;
            bwps::KeyBuffer key;
            Record r{};
            while (table.Get(B_GET_FIRST, key, r).Ok()) {
                change(r);
                all.push_back(r);
                ASSERT_TRUE(table.Delete().Ok());
            }
            ASSERT_FALSE(all.empty()) << "no record of file " << bwps::No(file) << " to alter";
            for (Record& c : all)
                ASSERT_TRUE(table.Insert(c).Ok());
        }
        bwpstest::ResetLibraryState();
    }

    template <typename Record>
    std::vector<Record> Stored(FileNo file)
    {
        std::vector<Record> all;
        for (const std::string& bytes : shop_.Records(bwps::No(file))) {
            Record r{};
            std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
            all.push_back(r);
        }
        return all;
    }

    bwpstest::ScratchFolder folder_{"forms"};
    std::string program_, company_;
    bwpstest::StoreCompany shop_;
};

// ---- the users file

constexpr const char* kClerkScript =
    "type CLERK\nkey Enter\nfield 2 pw1\nfield 3 pw1\nkey F3\nkey F3\nkey F10\nkey F10\nkey Esc\n";
const StoreUser kClerk{"CLERK", "pw1"};
const StoreUser kSupervisor{"HEADKEEPER", "SECRET"};

// A user made on the user screen, passwords in force: Verify of all files
// reports nothing of the users file, Recover of all files keeps it, and
// the user signs in after both and is found by the user screen again (the
// user screen and the sign-in keep and look for the id blank padded).
TEST_F(FormsTest, AUserOfTheUserScreenSignsInAfterVerifyAndRecover)
{
    Run("149", kClerkScript);
    Run("150", "field 1 SECRET\nfield 2 SECRET\nkey F10\n");
    Run("system-options", "field 2 Yes\nkey Enter\nfield 14 \nkey F10\n");
    ASSERT_EQ(shop_.Run("103", "", kClerk).status, 0);

    ProgramRun verified;
    EXPECT_EQ(shop_.VerifyAll(kSupervisor, &verified), "") << verified.out;
    const auto users = shop_.Records(bwps::No(FileNo::Users));
    ASSERT_EQ(shop_.RecoverAll(kSupervisor).status, 0);
    EXPECT_EQ(shop_.Records(bwps::No(FileNo::Users)), users) << "Recover changed the users";
    const ProgramRun signedIn = shop_.Run("103", "", kClerk);
    EXPECT_EQ(signedIn.status, 0) << signedIn.out;
    EXPECT_EQ(shop_.Run("103", "", {"CLERK", "pw2"}).status, 5);
    const ProgramRun found =
        shop_.Run("149", "type CLERK\nkey Enter\nkey Esc\nkey Esc\n", kSupervisor);
    EXPECT_FALSE(Has(found.out, "No access rights have been granted")) << found.out;
}

// A user whose id an earlier build's Recover kept padded with NULs: the
// sign-in does not find it; Verify names the users file, Recover puts the
// id back in the user screen's form, and the user signs in again.
TEST_F(FormsTest, AUserIdAnEarlierRecoverPaddedIsNamedAndMended)
{
    Run("149", kClerkScript);
    Run("150", "field 1 SECRET\nfield 2 SECRET\nkey F10\n");
    Run("system-options", "field 2 Yes\nkey Enter\nfield 14 \nkey F10\n");
    AsAnEarlierBuild<UserRecord>(FileNo::Users, [](UserRecord& u) {
        const std::string id = bwps::text::FieldTrimRight(u.UserId, sizeof u.UserId);
        bwps::text::Put(u.UserId, id);
    });
    EXPECT_EQ(shop_.Run("103", "", kClerk).status, 5) << "the id in the other form is not found";
    EXPECT_TRUE(Has(shop_.VerifyAll(kSupervisor),
                    "BPOSGEN3.DB: 1 records keep fields in another form; Recover mends them"));
    ASSERT_EQ(shop_.RecoverAll(kSupervisor).status, 0);
    EXPECT_EQ(shop_.VerifyAll(kSupervisor), "");
    const ProgramRun signedIn = shop_.Run("103", "", kClerk);
    EXPECT_EQ(signedIn.status, 0) << signedIn.out;
}

// A company set up only through the program's own screens: the
// supervisor's password, a user given every right, passwords in force, the
// terms and the company's details by the user (whose id the user screen
// keeps blank padded), a customer by the supervisor, a backup restored.
// The audit log keeps each change with the user's id and the record's code
// in their declared forms: Verify names nothing.
TEST_F(FormsTest, ACompanySetUpByItsOwnScreensLogsItsChangesInTheirForms)
{
    Run("150", "field 1 SECRET\nfield 2 SECRET\nkey F10\n");
    const StoreUser owner{"OWNER", "pw3"};
    Run("149",
        "type OWNER\nkey Enter\nfield 2 pw3\nfield 3 pw3\nkey F3\nkey F7\nanswer Grant "
        "All\nkey F10\nkey F10\nkey Esc\n",
        kSupervisor);
    Run("system-options", "field 2 Yes\nkey Enter\nfield 14 \nkey F10\n", kSupervisor);
    Run("133", "type NET30\nkey Enter\nfield 2 Net 30 days\nkey F10\nkey Esc\n", owner);
    Run("120", "type C100\nkey Enter\nfield 2 Corner Cafe\nkey F10\nkey Esc\n", kSupervisor);
    Run("141", "key F10\n", owner);
    const std::string backups = folder_.path() + "/backups";
    fs::create_directories(backups);
    Run("112", "field 4 " + backups + "\nkey F10\nanswer Yes\nanswer Continue\n", kSupervisor);
    Run("112",
        "field 1 Restore\nkey Enter\nfield 3 " + backups +
            "\nkey F10\nanswer Yes\nanswer Yes\nanswer Continue\nkey Esc\n",
        kSupervisor);
    const auto logged = shop_.Records(bwps::No(FileNo::AuditLog));
    ASSERT_GE(logged.size(), 2u) << "the changes are logged";
    ProgramRun verified;
    EXPECT_EQ(shop_.VerifyAll(kSupervisor, &verified), "") << verified.out;
}

// ---- right-aligned numbers

// The ledger transactions and product activity of a posted day and a
// promotion of the promotion screen, exported and imported with --update
// into the company that wrote them: the files byte for byte as they were,
// the promotion not doubled. Imported into another company, the numbers
// are stored right-aligned as its own posting and editor keep them.
TEST_F(FormsTest, RightAlignedNumbersComeBackFromExportAndImport)
{
    std::string error;
    ASSERT_TRUE(host::AddSampleStore(Paths(), company_, bwpstest::Today(), error)) << error;
    bwpstest::ResetLibraryState();
    Run("206", "key F10\nanswer Continue\n");
    Run("120", "type E100\nkey Enter\nfield 2 Eastside Deli\nkey F10\nkey Esc\n");
    Run("RSPromotionalPrice",
        "key Enter\ntype 12012026\nkey Enter\ntype 12312026\nkey Enter\ntype Product\nkey "
        "Enter\ntype GADGET\nkey Enter\ntype WIDGET\nkey Enter\ntype Winter sale\nkey "
        "Enter\ntype Percent\nkey Enter\ntype 10\nkey Enter\ntype Yes\nkey Enter\nkey "
        "Enter\nkey Alt+2\ntype No\nkey Enter\nkey Enter\ntype E100\nkey Enter\nkey F10\nkey "
        "Esc\n");
    const std::string other = folder_.path() + "/other";
    ASSERT_EQ(shop_.Bwpos({"create-company", other, "Other"}).status, 0);
    const bwpstest::StoreCompany copy(program_, other);

    struct Row {
        FileNo file;
        int offset;  // of the number
        int width;
    } const rows[] = {
        {FileNo::LedgerHeader, 7, 11},
        {FileNo::PromotionHeader, 0, 11},
        {FileNo::PromotionProducts, 0, 11},
    };
    const std::string csv = folder_.path() + "/numbers.csv";
    for (const Row& r : rows) {
        const int file = bwps::No(r.file);
        SCOPED_TRACE(file);
        const auto before = shop_.Records(file);
        ASSERT_FALSE(before.empty());
        // the writers keep the number right-aligned: "         1"
        EXPECT_EQ(before[0].substr(static_cast<size_t>(r.offset), static_cast<size_t>(r.width)),
                  "         1" + std::string(1, '\0'));
        ASSERT_EQ(shop_.Bwpos({"export", "--company", company_, std::to_string(file), csv}).status,
                  0);
        EXPECT_TRUE(Has(bwpstest::ReadFileText(csv), "\"1\"")) << "the number's meaning";
        const ProgramRun updated =
            shop_.Bwpos({"import", "--update", "--company", company_, std::to_string(file), csv});
        EXPECT_EQ(updated.status, 0) << updated.out;
        EXPECT_EQ(shop_.Records(file), before) << "the file as it was";

        const ProgramRun imported =
            copy.Bwpos({"import", "--company", other, std::to_string(file), csv});
        EXPECT_EQ(imported.status, 0) << imported.out;
        const auto there = copy.Records(file);
        ASSERT_FALSE(there.empty());
        EXPECT_EQ(there[0].substr(static_cast<size_t>(r.offset), static_cast<size_t>(r.width)),
                  "         1" + std::string(1, '\0'));
    }
    // the promotion once, its lines once: the editor opens and lists it
    EXPECT_EQ(shop_.Records(bwps::No(FileNo::PromotionHeader)).size(), 1u);
    EXPECT_EQ(shop_.Records(bwps::No(FileNo::PromotionProducts)).size(), 2u);
    const ProgramRun opened = Run("RSPromotionalPrice", "type 1\nkey Enter\nkey Esc\nkey Esc\n");
    EXPECT_TRUE(Has(opened.out, "grid row 1 > \"GADGET")) << opened.out;
}

// A promotion an earlier build's import stored with its number left-aligned
// ("1"): Verify names the files, Recover right-aligns the number, and the
// promotion screen opens it by its number.
TEST_F(FormsTest, ALeftAlignedNumberOfAnEarlierImportIsNamedAndMended)
{
    std::string error;
    ASSERT_TRUE(host::AddSampleStore(Paths(), company_, bwpstest::Today(), error)) << error;
    bwpstest::ResetLibraryState();
    Run("RSPromotionalPrice",
        "key Enter\ntype 12012026\nkey Enter\ntype 12312026\nkey Enter\ntype Product\nkey "
        "Enter\ntype WIDGET\nkey Enter\ntype WIDGET\nkey Enter\ntype Spring sale\nkey "
        "Enter\ntype Flat\nkey Enter\ntype 1\nkey Enter\ntype No\nkey Enter\nkey Enter\nkey "
        "Alt+2\ntype Yes\nkey Enter\nkey F10\nkey Esc\n");
    AsAnEarlierBuild<PromotionHeaderRecord>(
        FileNo::PromotionHeader, [](PromotionHeaderRecord& p) { bwps::text::Put(p.Number, "1"); });
    AsAnEarlierBuild<PromotionProductLine>(
        FileNo::PromotionProducts, [](PromotionProductLine& p) { bwps::text::Put(p.Number, "1"); });
    const std::string log = shop_.VerifyAll({});
    EXPECT_TRUE(Has(log, "BPOSPPHD.DB: 1 records keep fields in another form")) << log;
    EXPECT_TRUE(Has(log, "BPOSPPDD.DB: 1 records keep fields in another form")) << log;
    ASSERT_EQ(shop_.RecoverAll({}).status, 0);
    EXPECT_EQ(shop_.VerifyAll({}), "");
    const ProgramRun opened = Run("RSPromotionalPrice", "type 1\nkey Enter\nkey Esc\nkey Esc\n");
    EXPECT_TRUE(Has(opened.out, "grid row 1 > \"WIDGET")) << opened.out;
}

// ---- the smaller fields

// Each writer keeps the field in its declared form: the billing code's
// ledger account (the editor's and import's) ten characters blank padded
// and NULs after it; a customer's optional ledger account, taken from the
// default customer by import and by the editor, blank padded; an imported
// product's "code printed" 'Y' and "assembly only" 'N', as a new product
// of the editor has them.
TEST_F(FormsTest, TheSmallerFieldsAreKeptInTheirDeclaredFormByEveryWriter)
{
    Run("125", "type EBC\nkey Enter\nfield 2 Editor billing\nfield 3 4101\nkey F10\nkey Esc\n");
    ASSERT_EQ(Import(7, "\"IBC\",\"Imported billing\",\"4101\"", "1,2,3").status, 0);
    Run("146", "field 9 4101\nkey F10\n");
    Run("120", "type E100\nkey Enter\nfield 2 Editor customer\nkey F10\nkey Esc\n");
    ASSERT_EQ(Import(10, "\"I100\",\"Imported customer\",O", "1,53,14").status, 0);
    Run("122", "type EPROD\nkey Enter\nfield 2 Editor product\nkey F10\nkey Esc\n");
    ASSERT_EQ(Import(20, "\"IPROD\",\"Imported product\",7.50", "1,2,39").status, 0);

    const std::string account = std::string("4101      ") + std::string(13, '\0');
    for (const BillingCodeRecord& b : Stored<BillingCodeRecord>(FileNo::BillingCodes)) {
        SCOPED_TRACE(bwps::text::FieldTrim(b.Code));
        if (bwps::text::FieldTrim(b.Code) == "FRT")
            continue;  // not of this test
        EXPECT_EQ(std::string(b.Account, 23), account);
    }
    for (const CustomerRecord& c : Stored<CustomerRecord>(FileNo::Customers)) {
        SCOPED_TRACE(c.Code);
        EXPECT_EQ(std::string(c.LedgerAccount, sizeof c.LedgerAccount),
                  std::string("4101      ") + '\0');
    }
    for (const TagProduct& p : Stored<TagProduct>(FileNo::Products)) {
        SCOPED_TRACE(p.Code);
        EXPECT_EQ(p.CodePrinted, 'Y');
        EXPECT_EQ(p.AssemblyOnly, 'N');
        EXPECT_EQ(std::string(p.YesNo, sizeof p.YesNo).find('\0'), std::string::npos);
    }
    EXPECT_EQ(shop_.VerifyAll({}), "");
}

// The same fields as earlier builds kept them: the billing code's account
// padded with NULs, the product's flags 1 and NUL (an import's), the
// ship-via telephone as its picture. Verify names each file, Recover puts
// them in their forms, and the readers take the product as their own code
// ('Y') as the editor always did.
TEST_F(FormsTest, TheSmallerFieldsOfEarlierBuildsAreNamedAndMended)
{
    Run("125", "type EBC\nkey Enter\nfield 2 Editor billing\nfield 3 4101\nkey F10\nkey Esc\n");
    Run("122", "type EPROD\nkey Enter\nfield 2 Editor product\nkey F10\nkey Esc\n");
    Run("139", "type UPS\nkey Enter\nfield 2 Parcel service\nkey F10\nkey Esc\n");
    AsAnEarlierBuild<BillingCodeRecord>(
        FileNo::BillingCodes, [](BillingCodeRecord& b) { bwps::text::Put(b.Account, 23, "4101"); });
    AsAnEarlierBuild<TagProduct>(FileNo::Products, [](TagProduct& p) {
        p.CodePrinted = 1;
        p.AssemblyOnly = '\0';
    });
    AsAnEarlierBuild<ShipViaRecord>(
        FileNo::ShipVia, [](ShipViaRecord& v) { bwps::text::Put(v.Telephone, kBlankTelephone); });
    const std::string log = shop_.VerifyAll({});
    for (const char* line : {"BPOSBICD.DB: 1 records keep fields in another form",
                             "BPOSPROD.DB: 1 records keep fields in another form",
                             "BPOSSVIA.DB: 1 records keep fields in another form"})
        EXPECT_TRUE(Has(log, line)) << line << "\n" << log;
    ASSERT_EQ(shop_.RecoverAll({}).status, 0);
    EXPECT_EQ(shop_.VerifyAll({}), "");
    EXPECT_EQ(std::string(Stored<BillingCodeRecord>(FileNo::BillingCodes)[0].Account, 23),
              std::string("4101      ") + std::string(13, '\0'));
    const TagProduct p = Stored<TagProduct>(FileNo::Products)[0];
    EXPECT_EQ(p.CodePrinted, 'Y');
    EXPECT_EQ(p.AssemblyOnly, 'N');
    EXPECT_STREQ(Stored<ShipViaRecord>(FileNo::ShipVia)[0].Telephone, "");
}

}  // namespace
