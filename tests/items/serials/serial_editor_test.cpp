// The serial-number screen driven by scripts: a unit typed and saved, a
// movement written from the list together with its unit, refusals of
// items that carry no serial numbers, a unit deleted with its movements.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "bwps/records/items.h"
#include "bwps/screens.h"
#include "bwps/table.h"
#include "tests/support/editor_fixture.h"

namespace bwps::test {
namespace {

// Drives RSEditSerialNumbers through scripts over freshly created files: TV carries serial numbers
// and CABLE does not.
class SerialEditorTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The files the serial screen works with.
        for (FileNo f : {FileNo::SerialNumbers, FileNo::SerialDetail, FileNo::Products,
                         FileNo::Services, FileNo::Customers})
            Create(f);
        PutProduct("TV", 'Y');
        PutProduct("CABLE", 'N');
    }
    void PutProduct(const char* code, char serials)
    {
        // Written straight to the products file, not through the product editor.
        TagProduct p{};
        std::snprintf(p.Code, sizeof p.Code, "%s", code);
        std::memcpy(p.YesNo, "NYNN", 4);
        // This flag is the only field that differs between the two products.
        p.YesNo[PRODUCT_FLAG_SERIALS] = serials;
        p.UnitFactor = 1;
        p.SecondUnitFactor = 1;
        std::snprintf(p.Warehouse, sizeof p.Warehouse, "01");
        ASSERT_EQ(bwpstest::PutRecord(Path(FileNo::Products), p.Code, sizeof p.Code, &p, sizeof p),
                  0);
    }
    std::vector<TagSerialNumber> Units()
    {
        return ReadAll<TagSerialNumber>(Path(FileNo::SerialNumbers));
    }
    std::vector<TagSerialMovement> Movements()
    {
        return ReadAll<TagSerialMovement>(Path(FileNo::SerialDetail));
    }
};

TEST_F(SerialEditorTest, AUnitAndAMovementAreWrittenTogether)
{
    // TV, serial SN100 and No; then one list row: movement option 1, document PO7, party VEND and
    // a date.
    const std::string t = Run([] { return RSEditSerialNumbers(0); },
                              "type TV\nkey Enter\ntype SN100\nkey Enter\ntype No\nkey Enter\n"
                              // the list: a receipt, added to stock
                              "type 1\nkey Enter\ntype PO7\nkey Enter\ntype VEND\nkey Enter\n"
                              "type 09/11/23\nkey Enter\nkey Enter\n"
                              "key Esc\nanswer No\nkey Esc\n");
    EXPECT_TRUE(Has(t, "window name RSEditSerialNumbers")) << t;
    // the movement column shows the option's two letters and its words
    EXPECT_TRUE(Has(t, "field 1 enter \"MR Merchandise Received\"")) << t;
    EXPECT_FALSE(Has(t, "|Merchandise")) << t;
    ASSERT_EQ(Units().size(), 1u) << t;
    // Copied once, so the checks below read one snapshot.
    const TagSerialNumber u = Units()[0];
    EXPECT_STREQ(u.Serial, "SN100");
    // 'Y' because the receipt adds the unit to stock.
    EXPECT_EQ(u.Available, 'Y') << t;
    ASSERT_EQ(Movements().size(), 1u) << t;
    const TagSerialMovement m = Movements()[0];
    EXPECT_STREQ(m.Document, "PO7");
    EXPECT_STREQ(m.Party, "VEND");
    EXPECT_EQ(m.Kind, 'P');
    EXPECT_EQ(m.SubKind, 'I');
    EXPECT_EQ(m.Effect, 'A');
    // The movement takes the unit's date.
    EXPECT_EQ(+m.Date, +u.Date);
}

// A stored unit only looked at (its code and serial typed to find it, the
// cursor passed on) leaves without the question: nothing was changed.
TEST_F(SerialEditorTest, AUnitOnlyLookedAtLeavesWithoutAQuestion)
{
    // Stores SN100 first, so both cases have a unit to look at.
    Run([] { return RSEditSerialNumbers(0); },
        "type TV\nkey Enter\ntype SN100\nkey Enter\ntype No\nkey Enter\nkey Esc\nkey Esc\n");
    ASSERT_EQ(Units().size(), 1u);
    const struct {
        const char* what;
        const char* script;
    } cases[] = {
        {"Esc on the serial number", "type TV\nkey Enter\ntype SN100\nkey Enter\nkey Esc\n"},
        {"Esc from the list",
         "type TV\nkey Enter\ntype SN100\nkey Enter\nkey Enter\nkey Esc\n"
         "key Esc\n"},
    };
    for (const auto& c : cases) {
        // Labels any failure with the case it came from.
        SCOPED_TRACE(c.what);
        // Each case is a fresh run of the screen over the stored unit.
        const std::string t = Run([] { return RSEditSerialNumbers(0); }, c.script);
        EXPECT_FALSE(Has(t, "Leave this screen without saving your changes?")) << t;
    }
}

TEST_F(SerialEditorTest, ItemsWithoutSerialNumbersAreRefused)
{
    struct Case {
        const char* code;
        const char* message;
    } const cases[] = {
        {"CABLE", "This item does not carry serial numbers."},
        {"NOSUCH", "The item is not on file"},
    };
    for (const Case& c : cases) {
        const std::string t =
            Run([] { return RSEditSerialNumbers(0); },
                std::string("type ") + c.code + "\nkey Enter\nkey Esc\nanswer Yes\n");
        EXPECT_TRUE(Has(t, c.message)) << t;
    }
    // Neither refusal stored a unit.
    EXPECT_TRUE(Units().empty());
}

TEST_F(SerialEditorTest, DeletingAUnitTakesItsMovementsAfterOneQuestion)
{
    // Stores SN1 with two movements from the list, options 3 and 1.
    Run([] { return RSEditSerialNumbers(0); },
        "type TV\nkey Enter\ntype SN1\nkey Enter\ntype No\nkey Enter\n"
        "type 3\nkey Enter\ntype INV1\nkey Enter\nkey Enter\nkey Enter\nkey Enter\n"
        "type 1\nkey Enter\ntype PO1\nkey Enter\nkey Enter\nkey Enter\nkey Enter\nkey Esc\n");
    ASSERT_EQ(Movements().size(), 2u);
    // The question comes on each F6: No leaves the unit, so the Yes run can still find it and
    // delete it.
    for (const char* answer : {"No", "Yes"}) {
        const std::string t =
            Run([] { return RSEditSerialNumbers(0); },
                std::string("type TV\nkey Enter\ntype SN1\nkey Enter\nkey F6\nanswer ") + answer +
                    "\nkey Esc\n");
        EXPECT_TRUE(Has(t, "Delete this serial number and all its movements?")) << t;
    }
    // The one Yes removed the unit and both of its movements.
    EXPECT_TRUE(Units().empty());
    EXPECT_TRUE(Movements().empty());
}

}  // namespace
}  // namespace bwps::test
