// The master-item class over real files: the mask and the codes it forms,
// sub-item queries by master and warehouse range, consolidation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bwps/master_item.h"
#include "bwps/table.h"
#include "tests/support/editor_fixture.h"

namespace bwps::test {
namespace {

// The fixture creates only the products and master-items files, then stores products straight into
// the products file. Sub-items come from those records alone: a product belongs to a master
// through its MasterCode and its Warehouse field.
class MasterItemTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        for (FileNo f : {FileNo::Products, FileNo::MasterItems})
            Create(f);
    }
    // Each product is keyed by its code, so a second PutProduct with the same code fails the
    // assertion. That assertion ends this helper only, not the calling test. The value, on-hand
    // and committed figures go into the value, quantity and second-quantity amounts.
    void PutProduct(const char* code, const char* master, const char* warehouse, double value = 0,
                    double onHand = 0, double committed = 0)
    {
        TagProduct p{};
        std::snprintf(p.Code, sizeof p.Code, "%s", code);
        std::snprintf(p.MasterCode, sizeof p.MasterCode, "%s", master);
        std::snprintf(p.Warehouse, sizeof p.Warehouse, "%s", warehouse);
        // Factors of 1 match the units a fresh master starts with; the last test shows a second
        // factor of 12 is refused as a sub-item.
        p.UnitFactor = 1;
        p.SecondUnitFactor = 1;
        p.Amounts[PRODUCT_VALUE] = value;
        p.Amounts[PRODUCT_QUANTITY] = onHand;
        p.Amounts[PRODUCT_SECOND_QUANTITY] = committed;
        ASSERT_EQ(bwpstest::PutRecord(Path(FileNo::Products), p.Code, sizeof p.Code, &p, sizeof p),
                  0);
    }
    // Walks the query's stored sub-items from GetFirstProd until GetNextProd gives null, in the
    // order the query stored them.
    static std::vector<std::string> Codes(CMasterItem& m)
    {
        std::vector<std::string> out;
        for (TagProduct* p = m.GetFirstProd(); p != nullptr; p = m.GetNextProd())
            out.push_back(p->Code);
        return out;
    }
};

// Order 1 puts the master code first and order 2 puts the warehouse first. A blank or NUL
// separator joins the two parts with nothing between them, so "SHIRT" and "01" give "SHIRT01".
TEST_F(MasterItemTest, CodesFollowTheMask)
{
    struct Case {
        uint8_t order;
        char separator;
        const char* code;
    } const cases[] = {
        {1, '-', "SHIRT-01"}, {2, '-', "01-SHIRT"}, {2, '/', "01/SHIRT"},
        {1, ' ', "SHIRT01"},  {1, '\0', "SHIRT01"},
    };
    CMasterItem m;
    std::snprintf(m.pItem()->Code, sizeof m.pItem()->Code, "SHIRT");
    // a company without a mask gets the defaults written at the first read
    ASSERT_EQ(m.FormProductCode("01"), 8) << Transcript();
    EXPECT_STREQ(m.GetProductCode(), "SHIRT-01");
    TagProductMask stored{};
    {
        Table general(FileNo::General);
        ASSERT_TRUE(general.Open().Ok());
        KeyBuffer key;
        key.Clear();
        // The 16 bytes copied are the 15-character blank-padded key and its terminating NUL.
        std::memcpy(key.bytes, "0ProdMask      ", 16);
        ASSERT_TRUE(general.Get(B_GET_EQUAL, key, stored).Ok());
    }
    EXPECT_EQ(stored.Order, 1);
    EXPECT_EQ(stored.Separator, '-');
    EXPECT_EQ(stored.reserved17[0], 2);
    for (const Case& c : cases) {
        m.GetProdMaskPtr()->Order = c.order;
        m.GetProdMaskPtr()->Separator = c.separator;
        // The mask is written before each forming. For example, order 2 with '/' gives "01/SHIRT",
        // so the expected length is 2 + 1 + 5 = 8.
        ASSERT_TRUE(m.WriteProdMask());
        EXPECT_EQ(m.FormProductCode("01"), static_cast<int>(std::strlen(c.code)));
        EXPECT_STREQ(m.GetProductCode(), c.code) << +c.order << " '" << c.separator << "'";
    }
}

// "PLAIN" has no master and never appears. Master and warehouse bounds include both ends, empty
// warehouse bounds take every warehouse, and an empty upper master bound runs to the end of the
// file.
TEST_F(MasterItemTest, QueriesTakeTheSubItemsOfAMasterAndWarehouseRange)
{
    PutProduct("PLAIN", "", "");
    PutProduct("HAT-01", "HAT", "01");
    PutProduct("SHIRT-01", "SHIRT", "01");
    PutProduct("SHIRT-02", "SHIRT", "02");
    PutProduct("SHIRT-03", "SHIRT", "03");
    PutProduct("SOCK-02", "SOCK", "02");
    struct Case {
        const char *from, *to, *whFrom, *whTo;
        std::vector<std::string> codes;
    } const cases[] = {
        {"SHIRT", "SHIRT", "", "", {"SHIRT-01", "SHIRT-02", "SHIRT-03"}},
        {"SHIRT", "SHIRT", "02", "03", {"SHIRT-02", "SHIRT-03"}},  // the range ends mid-master
        {"SHIRT", "SHIRT", "01", "01", {"SHIRT-01"}},
        {"HAT", "SHIRT", "02", "02", {"SHIRT-02"}},
        {"S", "", "02", "02", {"SHIRT-02", "SOCK-02"}},  // to the end of the file
        {"ZZZ", "", "", "", {}},
    };
    for (const Case& c : cases) {
        CMasterItem m;
        m.SetWhFrom(c.whFrom);
        m.SetWhTo(c.whTo);
        m.QueryMasterItems(nullptr, c.from, c.to);
        EXPECT_EQ(Codes(m), c.codes) << c.from << ".." << c.to << " " << c.whFrom << ".." << c.whTo;
        EXPECT_EQ(m.QueryGetCount(), static_cast<int>(c.codes.size()));
        // Valid child indices run from 0 to count − 1, so asking at the count gives null.
        EXPECT_EQ(m.GetChildProd(m.QueryGetCount()), nullptr);
    }
}

// Available is on hand less committed: 10 − 4 = 6 for SHIRT-01.
TEST_F(MasterItemTest, ConsolidationSumsTheSubItems)
{
    PutProduct("SHIRT-01", "SHIRT", "01", 100.0, 10.0, 4.0);
    PutProduct("SHIRT-02", "SHIRT", "02", 60.0, 2.0, 0.0);
    CMasterItem m;
    EXPECT_EQ(m.ConsolidateSubitems(), 0);  // no query yet
    m.QueryMasterItems(nullptr, "SHIRT", "SHIRT");
    ASSERT_EQ(m.QueryGetCount(), 2);
    EXPECT_DOUBLE_EQ(m.GetChildProd(0)->Amounts[PRODUCT_AVAILABLE], 6.0);
    // an entry without a code is no product
    m.GetChildProd(1)->Code[0] = '\0';
    // The count returned is the query's two entries even though the codeless one is left out: only
    // SHIRT-01 is summed, giving 100 and an average of 100 / 10 = 10.
    EXPECT_EQ(m.ConsolidateSubitems(), 2);
    EXPECT_DOUBLE_EQ(m.GetProductCurBal(), 100.0);
    EXPECT_DOUBLE_EQ(m.GetProductAvg(), 10.0);
    std::snprintf(m.GetChildProd(1)->Code, 15, "SHIRT-02");
    m.ConsolidateSubitems();
    EXPECT_DOUBLE_EQ(m.GetProductCurBal(), 160.0);
    EXPECT_DOUBLE_EQ(m.pProd()->Amounts[PRODUCT_QUANTITY], 12.0);
    EXPECT_DOUBLE_EQ(m.pProd()->Amounts[PRODUCT_AVAILABLE], 8.0);
    // With both entries: value 100 + 60 = 160, quantity 10 + 2 = 12, available 6 + 2 = 8. The
    // average is 160 / 12, which the check expects rounded to four places.
    EXPECT_DOUBLE_EQ(m.GetProductAvg(), 13.3333);
}

// StructInit clears the code typed before it and sets units 1 and 1, code kind 'Y' and the two
// flags. ValidSubItem then accepts a product with factors 1/1 and refuses one whose second factor
// is 12.
TEST_F(MasterItemTest, AnEmptyRecordStartsFromTheDefaultProduct)
{
    CMasterItem m;
    std::snprintf(m.pItem()->Code, sizeof m.pItem()->Code, "OLD");
    m.StructInit();
    EXPECT_EQ(m.pItem()->Code[0], '\0');
    EXPECT_EQ(+m.pItem()->Units[0], 1);
    EXPECT_EQ(+m.pItem()->Units[1], 1);
    EXPECT_EQ(m.pItem()->CodeKind, 'Y');
    EXPECT_EQ(m.pItem()->YesNo[PRODUCT_FLAG_263], 'Y');
    EXPECT_EQ(m.pItem()->YesNo[PRODUCT_FLAG_SERIALS], 'N');
    TagProduct p{};
    p.UnitFactor = 1;
    p.SecondUnitFactor = 1;
    EXPECT_TRUE(m.ValidSubItem(p));
    p.SecondUnitFactor = 12;
    EXPECT_FALSE(m.ValidSubItem(p));
}

}  // namespace
}  // namespace bwps::test
