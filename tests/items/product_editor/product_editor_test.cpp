// The product editor and the default product editor driven by scripts: new
// products from the defaults, the field checks, saves with their companion
// records, deletes under the stock and assembly rules, the keys of the
// satellite screens and a product held at another station.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

#include "bwps/records/items.h"
#include "bwps/records/pictures.h"
#include "bwps/records/products.h"
#include "bwps/records/udf.h"
#include "bwps/screens.h"
#include "bwps/settings.h"
#include "tests/items/item_editor_fixture.h"
#include "tests/support/held_record.h"

namespace bwps::test {
namespace {

namespace fs = std::filesystem;

class ProductEditorTest : public ItemEditorTest<TagProduct, FileNo::Products> {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        for (FileNo f : {FileNo::Products, FileNo::Accounts, FileNo::PriceBook, FileNo::Assemblies,
                         FileNo::Services, FileNo::TaxTable, FileNo::ProductActivity, FileNo::Units,
                         FileNo::AlternateProducts, FileNo::ProductFields, FileNo::ProductPictures,
                         FileNo::ItemDetails})
            Create(f);
    }

    static TagProduct Product(const char* code, const char* description = "Widget")
    {
        TagProduct p{};
        std::strncpy(p.Code, code, sizeof p.Code - 1);
        std::strncpy(p.Description, description, sizeof p.Description - 1);
        std::memcpy(p.YesNo, "NYNNN", 5);
        p.AssemblyOnly = 'N';
        p.Kind = 1;
        p.CodePrinted = 'Y';
        p.UnitFactor = 1;
        p.SecondUnitFactor = 1;
        p.Status = 'A';
        return p;
    }
    void PutDefaults(const TagProduct& product, const char* customerMark)
    {
        TagDefaults d{};
        std::memcpy(d.Key, GENERAL_KEY_DEFAULTS, GENERAL_KEY_SIZE);
        std::strncpy(reinterpret_cast<char*>(d.Customer), customerMark, 20);
        std::memcpy(d.Product, &product, sizeof product);
        PutGeneralRecord(&d, sizeof d);
    }
    TagDefaults StoredDefaults()
    {
        for (const TagDefaults& d : ReadAll<TagDefaults>(Path(FileNo::General)))
            if (std::memcmp(d.Key, GENERAL_KEY_DEFAULTS, GENERAL_KEY_SIZE) == 0)
                return d;
        return {};
    }
    int OpenEditor() override { return RSEditProduct(0); }
    std::string EditDefaults(const std::string& script)
    {
        const std::string t = Run([] { return RSEditDefaultProduct(); }, script);
        EXPECT_EQ(FxScriptRemaining(), 0) << t;
        return t;
    }
};

// A new product starts from the product half of the defaults record; its
// flags are normalised and it starts active, without weight.
TEST_F(ProductEditorTest, ANewProductStartsFromTheDefaults)
{
    TagProduct d = Product("");
    std::strncpy(d.Unit1, "BOX", 8);
    d.UnitFactor = 12;
    d.YesNo[2] = 'y';
    d.YesNo[PRODUCT_FLAG_SERIALS] = 0;
    d.Kind = 3;
    d.Weight = 5;
    d.Status = 'I';
    d.BaselineQuantity = 9;
    PutDefaults(d, "CUSTOMER");
    const std::string t = Edit("type NEW1\nkey Enter\ntype New widget\nkey F10\nkey Esc\n");
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u) << t;
    const TagProduct& p = stored[0];
    EXPECT_STREQ(p.Code, "NEW1");
    EXPECT_STREQ(p.Description, "New widget");
    EXPECT_STREQ(p.Unit1, "BOX");
    EXPECT_EQ(+p.UnitFactor, 12);
    EXPECT_EQ(+p.Kind, 3);
    EXPECT_EQ(p.YesNo[2], 'Y');
    EXPECT_EQ(p.YesNo[PRODUCT_FLAG_SERIALS], 'N');
    EXPECT_EQ(p.Status, 'A');
    EXPECT_EQ(+p.Weight, 0.0);
    EXPECT_EQ(+p.BaselineQuantity, 0.0);
}

TEST_F(ProductEditorTest, WithoutDefaultsTheBuiltInOnesApply)
{
    const std::string t = Edit("type NEW2\nkey Enter\nkey F10\nkey Esc\n");
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u) << t;
    EXPECT_EQ(std::string(stored[0].YesNo, 5), "NYNNN");
    EXPECT_EQ(+stored[0].UnitFactor, 1);
    EXPECT_EQ(+stored[0].SecondUnitFactor, 1);
    EXPECT_EQ(stored[0].CodePrinted, 'Y');
    EXPECT_EQ(stored[0].Status, 'A');
}

// Checks of the fields and of the save, each with the message it shows;
// nothing is written.
TEST_F(ProductEditorTest, FieldChecksRefuse)
{
    struct Row {
        const char* what;
        std::function<void(TagProduct&)> setup;
        const char* script;  // after the code is loaded
        const char* message;
    } rows[] = {
        {"Non-Inventory with stock on hand", [](TagProduct& p) { p.Amounts[PRODUCT_QUANTITY] = 5; },
         "field 5 Non-Inventory\nkey Enter\n", "It cannot become Non-Inventory."},
        {"Negative back to Normal with on hand 5, committed 7",
         [](TagProduct& p) {
             p.Kind = 3;
             p.Amounts[PRODUCT_QUANTITY] = 5;
             p.Amounts[PRODUCT_SECOND_QUANTITY] = 7;
         },
         "field 5 Normal\nkey Enter\n", "It must stay Negative."},
        {"negative weight", nullptr, "field 28 -2\nkey Enter\n", "The weight cannot be negative."},
        {"unknown weight unit", nullptr, "field 28 2\nkey Enter\ntype ZZ\nkey Enter\n",
         "This weight unit does not exist."},
        {"related product unknown", nullptr, "field 36 NOSUCH\nkey F10\n",
         "This product does not exist."},
        {"price break unknown", nullptr, "field 30 PB9\nkey F10\n",
         "This price-break code does not exist."},
        {"units 0", nullptr, "field 16 0\nkey F10\n", "The number of units in a unit cannot be 0."},
    };
    WeightUnitRecord unit{};
    std::strcpy(unit.code, "KG");
    unit.isDefault = 'Y';
    ASSERT_EQ(bwpstest::PutRecord(Path(FileNo::Units), unit.code, 7, &unit, sizeof unit), 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove(Path(FileNo::Products));
        Create(FileNo::Products);
        TagProduct p = Product("P1", "Original");
        if (row.setup)
            row.setup(p);
        PutItem(p);
        const std::string t =
            Edit("type P1\nkey Enter\n" + std::string(row.script) + "key Esc\nanswer Yes\n");
        EXPECT_TRUE(Has(t, row.message)) << t;
        const auto stored = Stored();
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(std::memcmp(&stored[0], &p, sizeof p), 0) << t;
    }
}

// The user-defined dates are optional: left empty, Enter and PgUp pass them
// and the product is saved without them; a date that is not one is refused.
TEST_F(ProductEditorTest, AnEmptyOptionalDateIsPassedWithoutAWord)
{
    PutItem(Product("P1", "Original"));
    struct Row {
        const char* what;
        const char* script;  // on the first user-defined date
        bool refused;
    } rows[] = {
        {"Enter", "key Enter\nkey F10\n", false},
        {"PgUp", "key PgUp\nkey F10\n", false},
        {"a date that is not one", "type 13/45/2026\nkey Enter\nkey F10\n", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string t = Edit("type P1\nkey Enter\nfield 64 \n" + std::string(row.script) +
                                   "key Esc\n" + (row.refused ? "answer Yes\n" : ""));
        EXPECT_FALSE(Has(t, "The date is not valid.")) << t;
        EXPECT_EQ(Has(t, "13/45/2026 is not a date"), row.refused) << t;
        EXPECT_EQ(Has(t, "status \"Saved.\""), !row.refused) << t;
    }
}

// A component of another assembly whose code sorts before the product's own
// cannot become Non-Inventory: the component is found by its own key.
TEST_F(ProductEditorTest, AComponentOfAnEarlierAssemblyCannotBecomeNonInventory)
{
    PutItem(Product("ZED"));
    PutComponent("ABC", "ZED");
    const std::string t = Edit(
        "type ZED\nkey Enter\nfield 5 Non-Inventory\nkey Enter\nkey F10\nkey Esc\nanswer Yes\n");
    EXPECT_TRUE(Has(t, "It cannot become Non-Inventory.")) << t;
    EXPECT_EQ(+Stored()[0].Kind, 1) << t;
}

TEST_F(ProductEditorTest, AServiceCodeIsRefused)
{
    uint8_t service[196] = {};
    std::strcpy(reinterpret_cast<char*>(service), "SRV1");
    ASSERT_EQ(bwpstest::PutRecord(Path(FileNo::Services), service, 15, service, sizeof service), 0);
    const std::string t = Edit("type SRV1\nkey Enter\nkey Esc\nanswer Yes\n");
    EXPECT_TRUE(Has(t, "A service already uses this code.")) << t;
    EXPECT_TRUE(Stored().empty());
}

// The weight: 0 clears the unit; a weight without a unit takes the default unit.
TEST_F(ProductEditorTest, WeightAndItsUnit)
{
    WeightUnitRecord unit{};
    std::strcpy(unit.code, "KG");
    unit.factor = 1000;
    unit.isDefault = 'Y';
    ASSERT_EQ(bwpstest::PutRecord(Path(FileNo::Units), unit.code, 7, &unit, sizeof unit), 0);
    TagProduct p = Product("W1");
    p.Weight = 3;
    std::strcpy(p.WeightUnit, "KG");
    PutItem(p);
    PutItem(Product("W2"));
    Edit(
        "type W1\nkey Enter\nfield 28 0\nkey Enter\nkey F10\n"
        "type W2\nkey Enter\nfield 28 2.5\nkey Enter\nkey F10\nkey Esc\n");
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_STREQ(stored[0].WeightUnit, "");
    EXPECT_EQ(+stored[0].Weight, 0.0);
    EXPECT_STREQ(stored[1].WeightUnit, "KG");
    EXPECT_EQ(+stored[1].Weight, 2.5);
}

// Delete, and making a product inactive, under the stock and assembly rules.
TEST_F(ProductEditorTest, DeleteRules)
{
    struct Row {
        const char* what;
        std::function<void(TagProduct&)> setup;
        bool component;
        const char* keys;
        const char* message;
        bool deleted;
        char status;
    } rows[] = {
        {"stock on hand", [](TagProduct& p) { p.Amounts[PRODUCT_QUANTITY] = 1; }, false, "key F6\n",
         "still has stock", false, 'A'},
        {"a balance", [](TagProduct& p) { p.Amounts[PRODUCT_VALUE] = 1; }, false, "key F6\n",
         "still has stock", false, 'A'},
        {"further quantity", [](TagProduct& p) { p.Amounts[PRODUCT_FURTHER_QUANTITY] = 1; }, false,
         "key F6\n", "still has stock", false, 'A'},
        {"an assembly", [](TagProduct& p) { p.YesNo[PRODUCT_FLAG_ASSEMBLY] = 'Y'; }, false,
         "key F6\n", "is an assembly", false, 'A'},
        {"a component", nullptr, true, "key F6\n", "is an assembly", false, 'A'},
        {"history, Cancel", [](TagProduct& p) { p.Runs[3][2] = 4; }, false,
         "key F6\nanswer Cancel\n", "has sales history", false, 'A'},
        {"history, Continue", [](TagProduct& p) { p.Runs[3][2] = 4; }, false,
         "key F6\nanswer Continue\nanswer Yes\n", "Delete this product?", true, 'A'},
        {"clean, No", nullptr, false, "key F6\nanswer No\n", "Delete this product?", false, 'A'},
        {"clean, Yes", nullptr, false, "key F6\nanswer Yes\n", "Delete this product?", true, 'A'},
        {"inactive with stock refused", [](TagProduct& p) { p.Amounts[PRODUCT_QUANTITY] = 1; },
         false, "field 3 Yes\nkey F10\nkey Esc\nanswer Yes\n", "still has stock", false, 'A'},
        {"inactive without stock", nullptr, false, "field 3 Yes\nkey F10\n", nullptr, false, 'I'},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (FileNo f : {FileNo::Products, FileNo::Assemblies}) {
            fs::remove(Path(f));
            Create(f);
        }
        TagProduct p = Product("D1");
        if (row.setup)
            row.setup(p);
        PutItem(p);
        if (row.component)
            PutComponent("AAA", "D1");
        const std::string t = Edit("type D1\nkey Enter\n" + std::string(row.keys) + "key Esc\n");
        ExpectAfterDelete(t, row.message, row.deleted, row.status);
    }
}

// The status field takes input only from a user with the right to make
// products inactive; the services' right does not open it.
TEST_F(ProductEditorTest, TheStatusFieldNeedsTheProductsInactiveRight)
{
    struct Row {
        const char* what;
        std::vector<int> rights;
        char status;
    } rows[] = {
        {"the products' right", {109, 120}, 'I'},
        {"the services' right", {109, 121}, 'A'},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove(Path(FileNo::Products));
        Create(FileNo::Products);
        PutItem(Product("D1"));
        SignInWithRights("CLERK", row.rights);
        const std::string t = Edit("type D1\nkey Enter\nfield 3 Yes\nkey F10\nkey Esc\n");
        EXPECT_EQ(Has(t, "field 3 refused: it takes no input"), row.status == 'A') << t;
        ExpectAfterDelete(t, nullptr, false, row.status);
    }
}

// A save writes the user-defined values and the picture beside the product;
// a delete removes them, the item descriptions and (after a Yes) the activity.
TEST_F(ProductEditorTest, CompanionsAreSavedAndDeletedWithTheProduct)
{
    const std::string t =
        Edit("type C1\nkey Enter\nfield 54 Blue\nfield 11 photo.png\nkey F10\nkey Esc\n");
    auto udf = ReadAll<TagUDFDataPS>(Path(FileNo::ProductFields));
    ASSERT_EQ(udf.size(), 1u) << t;
    EXPECT_EQ(std::string(udf[0].code, 2), "C1");
    EXPECT_EQ(std::string(udf[0].data.texts[0], 4), "Blue");
    auto pictures = ReadAll<TagProdPicture>(Path(FileNo::ProductPictures));
    ASSERT_EQ(pictures.size(), 1u) << t;
    EXPECT_STREQ(pictures[0].name, "photo.png");

    TagItemDetail line{};
    std::strcpy(line.Code, "C1");
    ASSERT_EQ(bwpstest::PutRecord(Path(FileNo::ItemDetails), line.Code, 17, &line, sizeof line), 0);
    TagProductActivity a{};
    std::strcpy(a.Code, "C1");
    std::strcpy(a.Number, "         1");
    ASSERT_EQ(bwpstest::PutRecord(Path(FileNo::ProductActivity), a.Code, 26, &a, sizeof a), 0);
    const std::string u = Edit("type C1\nkey Enter\nkey F6\nanswer Yes\nanswer Yes\nkey Esc\n");
    EXPECT_TRUE(Stored().empty()) << u;
    EXPECT_TRUE(ReadAll<TagUDFDataPS>(Path(FileNo::ProductFields)).empty()) << u;
    EXPECT_TRUE(ReadAll<TagProdPicture>(Path(FileNo::ProductPictures)).empty()) << u;
    EXPECT_TRUE(ReadAll<TagItemDetail>(Path(FileNo::ItemDetails)).empty()) << u;
    EXPECT_TRUE(Has(u, "Delete the activity records of this product?")) << u;
    EXPECT_TRUE(ReadAll<TagProductActivity>(Path(FileNo::ProductActivity)).empty()) << u;
}

// A deleted product's note file goes after a Yes; a note name that reaches
// out of the data folder, or names anything but a file, removes nothing.
TEST_F(ProductEditorTest, TheNoteFileGoesWithADeletedProduct)
{
    const fs::path folder = fs::path(Path(FileNo::Products)).parent_path();
    struct Row {
        const char* name;
        fs::path made;
        bool asked;
    } rows[] = {
        {"N1.PNT", folder / "N1.PNT", true},
        {"../KEEP.TXT", folder.parent_path() / "KEEP.TXT", false},
        {"NOTES", folder / "NOTES", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.made.filename() == "NOTES")
            fs::create_directory(row.made);
        else
            std::ofstream(row.made) << "note\n";
        TagProduct p = Product("N1");
        std::strcpy(p.NoteName, row.name);
        PutItem(p);
        const std::string t = Edit(std::string("type N1\nkey Enter\nkey F6\nanswer Yes\n") +
                                   (row.asked ? "answer Yes\n" : "") + "key Esc\n");
        EXPECT_TRUE(Stored().empty()) << t;
        EXPECT_EQ(Has(t, "Delete the notes of this record?"), row.asked) << t;
        EXPECT_EQ(fs::exists(row.made), !row.asked) << t;
        fs::remove(row.made);
    }
}

// Keys of the satellite screens: a screen this build lacks says so and the
// product stays as it was; a screen it has runs after a save.
TEST_F(ProductEditorTest, SatelliteKeys)
{
    struct Row {
        const char* key;
        const char* screen;
        bool inBuild;
    } rows[] = {
        {"Shift+F3", "RSEditProdHist", RSEditProdHist != nullptr},
        {"Shift+F5", "RSEditProdAssm", RSEditProdAssm != nullptr},
        {"F7", "RSEditProdBal", RSEditProdBal != nullptr},
        {"Alt+S", "RSEditItemDescr", RSEditItemDescr != nullptr},
        {"Alt+P", "RSEditAltProduct", RSEditAltProduct != nullptr},
        {"Shift+F6", "RSSearchReplaceCode", RSSearchReplaceCode != nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        fs::remove(Path(FileNo::Products));
        Create(FileNo::Products);
        PutItem(Product("K1", "Before"));
        // the code replacement ends with an empty form, and a screen of the
        // build runs after a save: nothing is asked on leaving
        const bool emptied = std::string(row.key) == "Shift+F6" && row.inBuild;
        const std::string t =
            Edit("type K1\nkey Enter\ntype After\nkey " + std::string(row.key) +
                 (emptied       ? "\nkey Esc\nkey Esc\n"
                  : row.inBuild ? "\nkey Esc\nanswer Yes\nkey Esc\n"
                                : "\nkey Esc\nanswer Yes\nkey Esc\nanswer Yes\n"));
        const bool said = Has(t, std::string(row.screen) + " is not available in this build.");
        EXPECT_EQ(said, !row.inBuild) << t;
        ASSERT_EQ(Stored().size(), 1u);
        // not available: nothing saved; available: saved first
        EXPECT_STREQ(Stored()[0].Description, row.inBuild ? "After" : "Before") << t;
    }
}

// A Non-Inventory product has no balances and no assembly.
TEST_F(ProductEditorTest, NonInventoryHasNoBalancesNorAssembly)
{
    TagProduct p = Product("N1");
    p.Kind = 2;
    PutItem(p);
    const std::string t = Edit("type N1\nkey Enter\nkey F7\nkey Shift+F5\nkey Esc\nanswer Yes\n");
    EXPECT_TRUE(Has(t, "A Non-Inventory product has no beginning balances.")) << t;
    EXPECT_TRUE(Has(t, "A Non-Inventory product cannot be an assembly.")) << t;
}

// An interfaced store's vendor fields complete from the vendors of its
// accounting company (the accounting program's file; here the company's
// own folder serves as that company's).
TEST_F(ProductEditorTest, InAnInterfacedStoreTheVendorFieldsCompleteFromItsVendors)
{
    SetAccountingCompanyPath(Folder(data_).c_str());
    SetInterfacedFlag(1);
    for (FileNo f :
         {FileNo::Products, FileNo::Accounts, FileNo::PriceBook, FileNo::Assemblies,
          FileNo::Services, FileNo::TaxTable, FileNo::ProductActivity, FileNo::Units,
          FileNo::AlternateProducts, FileNo::ProductFields, FileNo::ProductPictures,
          FileNo::ItemDetails, FileNo::Vendors, FileNo::AccountingGeneral, FileNo::AuditLog})
        if (!fs::exists(Path(f))) {
            uint8_t spec[FILE_SPEC_SIZE] = {};
            ASSERT_EQ(CreateSessionDataFile(No(f), 0, Folder(data_).c_str(), nullptr, spec), 0);
        }
    TagInterfaceRecord accounts{};
    InterfaceRecordDefaults(&accounts, nullptr);
    std::memcpy(accounts.Key, GENERAL_KEY_INTERFACE, GENERAL_KEY_SIZE);
    // the cost, sales and returns accounts the item screens need set
    for (const auto& [field, account] : {std::pair{4, "5101"}, {5, "4101"}, {6, "4201"}})
        std::snprintf(accounts.Accounts[field], sizeof accounts.Accounts[field], "%s", account);
    ASSERT_EQ(bwpstest::PutRecord(Path(FileNo::AccountingGeneral), accounts.Key, 16, &accounts,
                                  sizeof accounts),
              0);
    VendorRecord vendor{};
    std::snprintf(vendor.Code, sizeof vendor.Code, "V100");
    std::snprintf(vendor.Name, sizeof vendor.Name, "Valley Supply");
    vendor.Status = 'A';
    ASSERT_EQ(bwpstest::PutRecord(Path(FileNo::Vendors), vendor.Code, sizeof vendor.Code, &vendor,
                                  sizeof vendor),
              0);
    for (int field : {17, 20, 22}) {
        SCOPED_TRACE(field);
        const std::string t = Edit("type P1\nkey Enter\nfield " + std::to_string(field) +
                                   " v1\npick 1\nkey Esc\nanswer Yes\n");
        EXPECT_TRUE(Has(t, "autofill 1 \"V100  Valley Supply\"")) << t;
        EXPECT_TRUE(Has(t, "field " + std::to_string(field) + " filled \"V100\"")) << t;
    }
    SetInterfacedFlag(0);
}

// Typing the start of a stored code into a field that has a type-ahead
// source offers the code, and the pick fills the field: the product code
// from the products, the related products from the active ones, the price
// breaks from the price book (each kept by the editor first).
TEST_F(ProductEditorTest, TypingTheStartOfAStoredCodeOffersItAndThePickFillsTheField)
{
    Edit(
        "type GADGET\nkey Enter\nkey F10\n"
        "type WIDGET\nkey Enter\nfield 30 VOL\nkey F8\nkey Enter\ntype Volume\nkey F10\n"
        "key F10\nkey Esc\n");
    ASSERT_EQ(Stored().size(), 2u);
    ASSERT_EQ(ReadAll<PriceBreakRecord>(Path(FileNo::PriceBook)).size(), 1u);
    const struct {
        const char* before;  // the script up to the field
        int field;
        const char* typed;
        const char* filled;
    } cases[] = {
        {"", 1, "gad", "GADGET"},
        {"type WIDGET\nkey Enter\n", 36, "g", "GADGET"},
        {"type WIDGET\nkey Enter\n", 37, "g", "GADGET"},
        {"type WIDGET\nkey Enter\n", 30, "v", "VOL"},
        {"type WIDGET\nkey Enter\n", 35, "v", "VOL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const std::string field = std::to_string(c.field);
        const std::string t = Edit(std::string(c.before) + "field " + field + " " + c.typed +
                                   "\npick 1\nkey Esc\nanswer Yes\n");
        EXPECT_TRUE(Has(t, std::string("autofill 1 \"") + c.filled)) << t;
        EXPECT_TRUE(Has(t, "field " + field + " filled \"" + c.filled + "\"")) << t;
    }
}

// A product that another station holds locked is not opened.
TEST_F(ProductEditorTest, AProductLockedAtAnotherStationIsNotOpened)
{
    PutItem(Product("L1", "Locked"));
    const std::string path = Path(FileNo::Products);
    bwpstest::HeldRecord held(path, "L1", sizeof(TagProduct));
    ASSERT_TRUE(held.Held());
    const std::string t = Edit("type L1\nkey Enter\nanswer Continue\nkey Esc\nanswer Yes\n");
    held.Release();
    EXPECT_TRUE(Has(t, "Btrieve Error #  84")) << t;
    EXPECT_FALSE(Has(t, "field 2 enter \"Locked\"")) << t;
}

// ---- the default product

TEST_F(ProductEditorTest, DefaultProductSaveKeepsTheCustomerHalf)
{
    TagProduct d = Product("");
    PutDefaults(d, "CUSTOMER HALF");
    const std::string t = EditDefaults("field 6 CASE\nfield 7 24\nkey Enter\nkey F10\n");
    const TagDefaults stored = StoredDefaults();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored.Customer), 13), "CUSTOMER HALF")
        << t;
    TagProduct p{};
    std::memcpy(&p, stored.Product, sizeof p);
    EXPECT_STREQ(p.Unit1, "CASE") << t;
    EXPECT_EQ(+p.UnitFactor, 24) << t;
}

TEST_F(ProductEditorTest, DefaultProductRefusals)
{
    struct Row {
        const char* what;
        const char* script;
        const char* message;
    } rows[] = {
        {"units 0 on leaving the field", "field 7 0\nkey Enter\n", "must lie between 1 and 9999"},
        {"units 0 at the save", "field 9 0\nkey F10\n", "must lie between 1 and 9999"},
        {"an unknown price break", "field 10 NOPB\nkey F10\n",
         "This price-break code does not exist."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TagProduct d = Product("");
        PutDefaults(d, "C");
        const std::string t = EditDefaults(std::string(row.script) + "key Esc\nanswer Yes\n");
        EXPECT_TRUE(Has(t, row.message)) << t;
        TagProduct p{};
        std::memcpy(&p, StoredDefaults().Product, sizeof p);
        EXPECT_EQ(+p.UnitFactor, 1) << t;
        EXPECT_EQ(+p.SecondUnitFactor, 1) << t;
        EXPECT_STREQ(p.PriceBreaks[0], "") << t;
    }
}

}  // namespace
}  // namespace bwps::test

namespace bwps::test {
namespace {

// F8 on a price-break field edits the price break named there; the code of
// the saved price break goes into the field.
TEST_F(ProductEditorTest, F8EditsThePriceBreakOfTheField)
{
    const std::string t = Edit(
        "type P1\nkey Enter\nfield 30 VOL\nkey F8\nkey Enter\ntype Volume\nkey F10\nkey Esc\n");
    const auto breaks = ReadAll<PriceBreakRecord>(Path(FileNo::PriceBook));
    ASSERT_EQ(breaks.size(), 1u) << t;
    EXPECT_STREQ(breaks[0].Code, "VOL");
    EXPECT_STREQ(breaks[0].Description, "Volume");
    EXPECT_TRUE(Has(t, "run begin RSEditPriceBreaks nested")) << t;
    EXPECT_TRUE(Has(t, "key F8 -> lookup set")) << t;
}

}  // namespace
}  // namespace bwps::test
