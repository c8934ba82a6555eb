// The master-items screen driven by scripts: a master saved and its
// sub-items generated for every warehouse in one step, a second generation
// making nothing, sub-items detached before the master can go, and the
// mask screen refusing a blank separator.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "bwps/lookups.h"
#include "bwps/master_item.h"
#include "bwps/records/masters.h"
#include "bwps/right_names.h"
#include "bwps/screens.h"
#include "bwps/table.h"
#include "tests/support/editor_fixture.h"
#include "tests/support/held_record.h"

namespace bwps::test {
namespace {

class MasterItemsEditorTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        for (FileNo f : {FileNo::Products, FileNo::MasterItems, FileNo::Accounts, FileNo::PriceBook,
                         FileNo::Warehouses, FileNo::Services, FileNo::Assemblies})
            Create(f);
        for (const char* w : {"01", "02"})
            PutWarehouse(w);
    }
    void PutWarehouse(const char* code)
    {
        WarehouseRecord w{};
        std::snprintf(w.Code, sizeof w.Code, "%s", code);
        ASSERT_EQ(
            bwpstest::PutRecord(Path(FileNo::Warehouses), w.Code, sizeof w.Code, &w, sizeof w), 0);
    }
    std::vector<std::string> Products(std::string* masters = nullptr)
    {
        std::vector<std::string> out;
        for (const TagProduct& p : ReadAll<TagProduct>(Path(FileNo::Products))) {
            out.push_back(p.Code);
            if (masters != nullptr)
                *masters +=
                    std::string(p.MasterCode) + "/" + p.Warehouse + "/" + p.Description + "\n";
        }
        return out;
    }
    std::string Edit(const std::string& script)
    {
        return Run([] { return RSEditMasterItems(0); }, script);
    }
};

TEST_F(MasterItemsEditorTest, GeneratingMakesOneSubItemPerWarehouseOnce)
{
    std::string t = Edit(
        "type SHIRT\nkey Enter\ntype Cotton shirt\nkey F10\n"
        "type SHIRT\nkey Enter\nkey F7\nanswer Yes\nkey Esc\nanswer Yes\nkey Esc\n");
    EXPECT_TRUE(Has(t, "window name RSEditMasterItems")) << t;
    ASSERT_EQ(ReadAll<TagMasterItem>(Path(FileNo::MasterItems)).size(), 1u) << t;
    std::string masters;
    EXPECT_EQ(Products(&masters), (std::vector<std::string>{"SHIRT-01", "SHIRT-02"})) << t;
    EXPECT_EQ(masters, "SHIRT/01/Cotton shirt-01\nSHIRT/02/Cotton shirt-02\n");
    // a second generation makes nothing and asks nothing
    t = Edit("type SHIRT\nkey Enter\nkey F7\nkey Esc\nanswer Yes\nkey Esc\n");
    EXPECT_FALSE(Has(t, "Create the missing sub-items")) << t;
    EXPECT_EQ(Products().size(), 2u);
}

// The sub-items generated are stored active: the active-products pick
// list offers them as it offers any product.
TEST_F(MasterItemsEditorTest, GeneratedSubItemsAreInTheActiveProductsList)
{
    const std::string t = Edit(
        "type SHIRT\nkey Enter\ntype Cotton shirt\nkey F10\n"
        "type SHIRT\nkey Enter\nkey F7\nanswer Yes\nkey Esc\nanswer Yes\nkey Esc\n");
    ASSERT_EQ(Products(), (std::vector<std::string>{"SHIRT-01", "SHIRT-02"})) << t;
    Table products;
    ASSERT_TRUE(products.OpenPath(FileNo::Products, Path(FileNo::Products).c_str()).Ok());
    for (const char* code : {"SHIRT-01", "SHIRT-02"}) {
        SCOPED_TRACE(code);
        AutoLookupActiveProd source(static_cast<short>(products.Handle()));
        FxTranscriptClear();
        AutoLookupChoose(&source, code, 5, 10, nullptr, 0);
        EXPECT_TRUE(Has(FxTranscript(), std::string("autofill 1 \"") + code)) << FxTranscript();
    }
}

// Generating is one transaction: a store whose last warehouse code was
// stored blank-padded ("02 ") forms for it the code "02" got a moment
// before, the record manager refuses that insert as a duplicate, and none of
// the run's sub-items stays, the first warehouses' neither.
TEST_F(MasterItemsEditorTest, AGenerationRefusedAtItsLastWarehouseMakesNoSubItem)
{
    PutWarehouse("02 ");
    const std::string t = Edit(
        "type SHIRT\nkey Enter\ntype Cotton shirt\nkey F10\n"
        "type SHIRT\nkey Enter\nkey F7\nanswer Yes\nanswer Continue\nkey Esc\n");
    EXPECT_TRUE(Has(t, "Create the missing sub-items")) << t;
    EXPECT_TRUE(Has(t, "Btrieve Error #   5")) << t;
    EXPECT_EQ(ReadAll<TagMasterItem>(Path(FileNo::MasterItems)).size(), 1u) << t;
    EXPECT_TRUE(Products().empty()) << t;
}

TEST_F(MasterItemsEditorTest, AMasterWithSubItemsIsKept)
{
    Edit(
        "type HAT\nkey Enter\ntype Hat\nkey F10\ntype HAT\nkey Enter\nkey F7\nanswer Yes\nkey "
        "Esc\n");
    ASSERT_EQ(Products().size(), 2u);
    const std::string t = Edit("type HAT\nkey Enter\nkey F6\nanswer Continue\nkey Esc\n");
    EXPECT_TRUE(Has(t, "This master item has sub-items.")) << t;
    EXPECT_EQ(ReadAll<TagMasterItem>(Path(FileNo::MasterItems)).size(), 1u);
}

TEST_F(MasterItemsEditorTest, TheMaskScreenRefusesABlankSeparatorAndKeepsTheOrder)
{
    struct Case {
        const char* separator;
        bool written;
    } const cases[] = {{" ", false}, {"/", true}};
    for (const Case& c : cases) {
        CMasterItem master;
        const std::string t = Run([&] { return RunProductMask(&master); },
                                  std::string("type Warehouse-Master\nkey Enter\ntype ") +
                                      c.separator + "\nkey F10\nkey Esc\nanswer Yes\n");
        EXPECT_EQ(Has(t, "Enter the separator character."), !c.written) << t;
        CMasterItem reader;
        ASSERT_TRUE(reader.ReadProdMask());
        EXPECT_EQ(reader.GetProdMaskPtr()->Order, c.written ? 2 : 1) << t;
        std::snprintf(reader.pItem()->Code, 11, "SHIRT");
        reader.FormProductCode("01");
        EXPECT_STREQ(reader.GetProductCode(), c.written ? "01/SHIRT" : "SHIRT-01");
    }
}

// Detaching every sub-item makes the master deletable; the products stay,
// free of it.
TEST_F(MasterItemsEditorTest, DetachedSubItemsLetTheMasterGo)
{
    Edit(
        "type HAT\nkey Enter\ntype Hat\nkey F10\ntype HAT\nkey Enter\nkey F7\nanswer Yes\nkey "
        "Esc\n");
    ASSERT_EQ(Products().size(), 2u);
    std::string toList = "type HAT\nkey Enter\n";
    for (int f = 2; f <= 31; ++f)
        toList += "key Enter\n";
    const std::string t = Edit(toList +
                               "key Shift+F6\nanswer Detach\nkey Shift+F6\nanswer Detach\n"
                               "key F6\nanswer Yes\nkey Esc\nanswer Yes\n");
    EXPECT_TRUE(Has(t, "Delete this master item?")) << t;
    EXPECT_TRUE(ReadAll<TagMasterItem>(Path(FileNo::MasterItems)).empty()) << t;
    std::string masters;
    EXPECT_EQ(Products(&masters).size(), 2u);
    EXPECT_EQ(masters, "//Hat-01\n//Hat-02\n");
}

// A sub-item another station holds locked cannot be detached: its line
// stays in the list, so the next Shift+F6 is asked of it again and the
// sub-item under it keeps its master.
TEST_F(MasterItemsEditorTest, ASubItemThatCannotBeDetachedStaysInTheList)
{
    Edit(
        "type HAT\nkey Enter\ntype Hat\nkey F10\ntype HAT\nkey Enter\nkey F7\nanswer Yes\nkey "
        "Esc\n");
    ASSERT_EQ(Products().size(), 2u);
    const std::string path = Path(FileNo::Products);
    bwpstest::HeldRecord held(path, "HAT-01", sizeof(TagProduct));
    ASSERT_TRUE(held.Held());
    std::string toList = "type HAT\nkey Enter\n";
    for (int f = 2; f <= 31; ++f)
        toList += "key Enter\n";
    const std::string t = Edit(toList +
                               "key Shift+F6\nanswer Detach\nanswer Continue\n"
                               "key Shift+F6\nanswer Detach\nanswer Continue\n"
                               "key Esc\nanswer Yes\n");
    held.Release();
    size_t refusals = 0;
    for (size_t at = t.find("Btrieve Error #  84"); at != std::string::npos;
         at = t.find("Btrieve Error #  84", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 2u) << t;
    std::string masters;
    Products(&masters);
    EXPECT_EQ(masters, "HAT/01/Hat-01\nHAT/02/Hat-02\n") << t;
}

// The mask held locked at another station: F10 reports the refused write and
// the screen stays with what was typed; the stored mask is unchanged.
// With passwords in force the rights checked are the signed-in user's: a
// manager holding the master-item rights changes a master and generates its
// sub-items; a clerk without the right to change keeps the master as it was.
TEST_F(MasterItemsEditorTest, TheSignedInUsersRightsDecideAChangeAndAGeneration)
{
    struct Row {
        const char* user;
        std::vector<int> rights;
        const char* master;
        const char* refusal;      // the events after a refused F10
        const char* description;  // the master's after the change
        std::size_t subItems;     // after F7
    } rows[] = {
        {"MANAGER",
         {right::kMasterItemsOpenAndAdd, right::kMasterItemsChange, right::kMasterItemsDelete},
         "SHIRT",
         "",
         "Linen",
         2},
        {"CLERK", {right::kMasterItemsOpenAndAdd}, "HAT", "answer Continue\n", "Cotton", 0},
    };
    // The screen is secured by the right to open it and add.
    uint8_t spec[FILE_SPEC_SIZE] = {};
    ASSERT_EQ(CreateDataFile(No(FileNo::MenuRights), 0, Folder(base_).c_str(), nullptr, spec), 0);
    SecuredFunctionRecord screen{};
    screen.Right = right::kMasterItemsOpenAndAdd;
    screen.Command = 121;
    char key[255] = {};
    ASSERT_EQ(bwpstest::PutRecord(Path(FileNo::MenuRights), key, 0, &screen, sizeof screen), 0);
    PasswordsOn();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.user);
        UserRecord user{};
        MakeUserIdKey(user.UserId, row.user);
        user.UserId[14] = '\0';
        std::strncpy(user.Password, "PW", 8);
        std::memset(user.Rights, 'N', sizeof user.Rights);
        for (int r : row.rights)
            user.Rights[r - 1] = 'Y';
        PlainToStoredText(user.Password, sizeof user.Password);
        for (char& c : user.Rights)
            FxCharTransform89(&c);
        ASSERT_EQ(bwpstest::PutRecord(Path(FileNo::Users), user.UserId, 15, &user, sizeof user), 0);
        SessionBlock* session = GetSessionPaths();
        std::memset(session->UserId, 0, sizeof session->UserId);
        std::strncpy(session->UserId, row.user, sizeof session->UserId - 1);
        session->UserLevel = 0;

        const std::string code = row.master;
        std::string t = Edit("type " + code + "\nkey Enter\ntype Cotton\nkey F10\nkey Esc\n");
        t += Edit("type " + code + "\nkey Enter\ntype Linen\nkey F10\n" + row.refusal + "type " +
                  code + "\nkey Enter\nkey F7\nanswer Yes\nanswer Continue\nkey Esc\n" +
                  "answer Yes\nkey Esc\n");
        EXPECT_FALSE(Has(t, "The user id was not found.")) << t;
        std::string description;
        for (const TagMasterItem& m : ReadAll<TagMasterItem>(Path(FileNo::MasterItems)))
            if (code == m.Code)
                description = m.Description;
        EXPECT_EQ(description, row.description) << t;
        std::size_t subItems = 0;
        for (const std::string& p : Products())
            subItems += p.rfind(code + "-", 0) == 0 ? 1 : 0;
        EXPECT_EQ(subItems, row.subItems) << t;
    }
}

TEST_F(MasterItemsEditorTest, AMaskThatCannotBeWrittenKeepsTheScreen)
{
    CMasterItem first;
    ASSERT_TRUE(first.ReadProdMask());  // the defaults written
    const std::string path = Path(FileNo::General);
    bwpstest::HeldRecord held(path, "0ProdMask      ", sizeof(TagProductMask));
    ASSERT_TRUE(held.Held());
    CMasterItem master;
    const std::string t = Run([&] { return RunProductMask(&master); },
                              "type Warehouse-Master\nkey Enter\ntype /\nkey F10\nanswer "
                              "Continue\nfield 2 /\nkey Esc\nanswer Yes\n");
    held.Release();
    EXPECT_TRUE(Has(t, "Btrieve Error #  84")) << t;
    // the screen was still there for the next events
    EXPECT_TRUE(Has(t, "field 2 type \"/\"")) << t;
    EXPECT_TRUE(Has(t, "run end RSEditMItemPRMask Esc")) << t;
    CMasterItem reader;
    ASSERT_TRUE(reader.ReadProdMask());
    EXPECT_EQ(reader.GetProdMaskPtr()->Order, 1);
    EXPECT_EQ(reader.GetProdMaskPtr()->Separator, '-');
}

}  // namespace
}  // namespace bwps::test
