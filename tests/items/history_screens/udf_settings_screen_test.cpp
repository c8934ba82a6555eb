// The screen of the user-defined-field labels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bwps/records.h"
#include "bwps/screens.h"
#include "bwps/settings.h"
#include "bwps/udf.h"
#include "tests/support/editor_fixture.h"

namespace bwps::test {
namespace {

std::string Label(const char* field)
{
    // Reads at most 31 bytes and stops at the first NUL, so a label that fills its field without a
    // terminator still gives 31 characters.
    return std::string(field, strnlen(field, 31));
}

class UdfLabelScreenTest : public EditorTest {
protected:
    void TearDown() override
    {
        // Resets the manager and its table id to -1, so the next test starts with no manager and
        // no general table chosen.
        CBwUDFSMngr::Destroy();
        CBwUDFSMngr::SetGrlTableId(-1);
        EditorTest::TearDown();
    }

    std::vector<TagUDFSettings> Records(const fs::path& general)
    {
        std::vector<TagUDFSettings> out;
        // The general file holds other records too; only those whose key begins with "0UDF" are
        // label settings.
        for (const auto& r : ReadAll<TagUDFSettings>(general))
            if (std::strncmp(r.key, "0UDF", 4) == 0)
                out.push_back(r);
        return out;
    }
    std::string Edit(const std::string& script, int* result = nullptr)
    {
        return Run([] { return RSUDFSettings(); }, script, result);
    }
};

TEST_F(UdfLabelScreenTest, LabelsOfEachKindAreShownAndSaved)
{
    // The defaults shown here come from the table set here, which at this point holds no settings
    // records.
    CBwUDFSMngr::SetGrlTableId(31);
    // a company without settings records shows the default labels
    int result = 0;
    std::string t = Edit("key Esc\n", &result);
    // Esc on this screen returns 1.
    EXPECT_EQ(result, 1) << t;
    EXPECT_TRUE(Has(t, "window name RSUDFSettings")) << t;
    EXPECT_TRUE(Has(t, "field 1 enter \"Text Label 1:")) << t;

    const struct Row {
        const char* what;
        const char* script;
        // record indexes the label records in the order ReadAll returns them.
        size_t record;  // 0 customers, 1 products, 2 services
        int label;      // 0-5 texts, 6-9 amounts, 10-11 dates
        const char* stored;
    } rows[] = {
        {"a customer text label", "type Birthday\nkey Enter\nkey F10\n", 0, 0, "BIRTHDAY"},
        {"a product amount label", "field 31 Weight\nkey F10\n", 1, 6, "WEIGHT"},
        {"a service date label", "field 48 Last check\nkey F10\n", 2, 11, "LAST CHECK"},
        {"a label is cut to thirty characters",
         "field 25 abcdefghijklmnopqrstuvwxyz0123456789\nkey F10\n", 1, 0,
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"},
        {"Esc keeps the labels", "type Other\nkey Enter\nkey Esc\nanswer Yes\n", 0, 0,
         "Text Label 1:"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove(data_ / "BPOSGNRL.DB");
        // Create and InitializeAll write the three default label records, so every row starts from
        // the defaults. Destroy then leaves the screen to build its own manager.
        CreateGeneralFile();
        CBwUDFSMngr::SetGrlTableId(31);
        ASSERT_TRUE(CBwUDFSMngr::Create());
        ASSERT_TRUE(CBwUDFSMngr::InitializeAll(nullptr));
        CBwUDFSMngr::Destroy();
        t = Edit(row.script, &result);
        const auto records = Records(data_ / "BPOSGNRL.DB");
        ASSERT_EQ(records.size(), 3u) << t;
        const TagUDFSettings& r = records[row.record];
        // Flattens the labels in the same 0-11 order as the row's label index.
        const char* labels[12] = {r.texts[0],   r.texts[1],   r.texts[2],   r.texts[3],
                                  r.texts[4],   r.texts[5],   r.amounts[0], r.amounts[1],
                                  r.amounts[2], r.amounts[3], r.dates[0],   r.dates[1]};
        const std::string stored = Label(labels[row.label]);
        EXPECT_EQ(stored.substr(0, std::strlen(row.stored)), row.stored) << t;
        // A stored label fills 30 characters before its terminator. "Birthday" is thus stored
        // upper-cased and padded, and the 36-character entry is cut to 30.
        EXPECT_EQ(stored.size(), 30u) << t;
        // the other kinds keep their default labels
        const TagUDFSettings& other = records[(row.record + 1) % 3];
        EXPECT_EQ(Label(other.texts[1]).substr(0, 13), "Text Label 2:") << t;
    }
}

// Another station holds the product labels locked: the save is refused,
// reported, and the screen stays open with what was typed.
TEST_F(UdfLabelScreenTest, ALockedRecordKeepsTheScreenOpen)
{
    CreateGeneralFile();
    CBwUDFSMngr::SetGrlTableId(31);
    ASSERT_TRUE(CBwUDFSMngr::Create());
    ASSERT_TRUE(CBwUDFSMngr::InitializeAll(nullptr));
    CBwUDFSMngr::Destroy();
    uint16_t other = 0;
    ASSERT_EQ(BtrOpenFile(&other, (data_ / "BPOSGNRL.DB").c_str(), 0, 0), 0);
    char key[255] = {};
    // The key is the 15-byte, space-padded product label key.
    std::memcpy(key, "0UDFProduct    ", 15);
    TagUDFSettings held{};
    // The lock is taken on a second handle and held until BtrCloseFile below, after the screen has
    // tried its save.
    ASSERT_EQ(BtrGet(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, other, key, &held, sizeof held), 0);
    int result = 0;
    const std::string t = Edit("field 25 Colour\nkey F10\nkey Esc\nanswer Yes\n", &result);
    BtrCloseFile(other);
    EXPECT_TRUE(Has(t, "key F10 -> stay")) << t;
    EXPECT_TRUE(Has(t, "message")) << t;
    const auto records = Records(data_ / "BPOSGNRL.DB");
    ASSERT_EQ(records.size(), 3u);
    // Index 1 is the product record, and it still holds its default label.
    EXPECT_EQ(Label(records[1].texts[0]).substr(0, 13), "Text Label 1:") << t;
}

// With the store interfaced the labels live in the accounting company's
// general file.
TEST_F(UdfLabelScreenTest, InterfacedLabelsGoToTheAccountingGeneralFile)
{
    CreateGeneralFile();
    const fs::path acct = root_ / "acct";
    fs::create_directories(acct);
    SetAccountingCompanyPath(Folder(acct).c_str());
    uint8_t spec[FILE_SPEC_SIZE] = {};
    // The accounting general file is created empty, so it holds no label records before the screen
    // runs.
    ASSERT_EQ(CreateSessionDataFile(No(FileNo::AccountingGeneral), 0, Folder(acct).c_str(), nullptr,
                                    spec),
              0);
    CBwUDFSMngr::SetGrlTableId(No(FileNo::AccountingGeneral));
    const std::string t = Edit("type Region\nkey Enter\nkey F10\n");
    // the accounting company had no labels yet: the save writes all three
    const auto accounting = Records(GetDataFilePath(No(FileNo::AccountingGeneral)));
    ASSERT_EQ(accounting.size(), 3u) << t;
    EXPECT_EQ(Label(accounting[0].texts[0]).substr(0, 6), "REGION") << t;
    EXPECT_EQ(Label(accounting[2].dates[1]).substr(0, 13), "Date Label 2:") << t;
    // Nothing is written to the store's own general file.
    EXPECT_TRUE(Records(data_ / "BPOSGNRL.DB").empty()) << t;
}

}  // namespace
}  // namespace bwps::test
