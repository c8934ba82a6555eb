// Promotional prices over real files: products, customers and the three
// promotion files of a company, with a few records to select from.
#pragma once

#include <cstdio>
#include <cstring>
#include <vector>

#include "bwps/promotions.h"
#include "bwps/records/masters.h"
#include "tests/support/editor_fixture.h"

namespace bwps::test {

class PromotionsTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        for (FileNo f :
             {FileNo::Products, FileNo::Accounts, FileNo::TaxTable, FileNo::Customers,
              FileNo::PromotionHeader, FileNo::PromotionProducts, FileNo::PromotionCustomers})
            Create(f);
        PutProduct("APPLE", "V1", "FRU", 2.0);
        PutProduct("BANANA", "V2", "FRU", 1.0);
        PutProduct("CHERRY", "V1", "FRU", 5.0, 'I');  // inactive
        PutProduct("DATE", "V3", "DRY", 8.0);
        PutProduct("EGG", "V2", "DAI", 0.5);
        PutCustomer("ANN", "GA", "Boston", "MA");
        PutCustomer("BOB", "GB", "Austin", "TX");
        PutCustomer("CAL", "GA", "Dallas", "TX");
    }
    void PutProduct(const char* code, const char* vendor, const char* dept, double price,
                    char status = 'A')
    {
        TagProduct p{};
        std::snprintf(p.Code, sizeof p.Code, "%s", code);
        std::snprintf(p.Vendor1, sizeof p.Vendor1, "%s", vendor);
        std::snprintf(p.AccountCode, sizeof p.AccountCode, "%s", dept);
        std::snprintf(p.Description, sizeof p.Description, "Fresh %s", code);
        p.Amounts[PRODUCT_PRICE] = price;
        p.Status = status;
        ASSERT_EQ(bwpstest::PutRecord(Path(FileNo::Products), p.Code, sizeof p.Code, &p, sizeof p),
                  0);
    }
    void PutCustomer(const char* code, const char* group, const char* city, const char* state)
    {
        CustomerRecord c{};
        std::snprintf(c.Code, sizeof c.Code, "%s", code);
        std::snprintf(c.BillingGroup, sizeof c.BillingGroup, "%s", group);
        std::snprintf(c.City, sizeof c.City, "%s", city);
        std::snprintf(c.State, sizeof c.State, "%s", state);
        std::snprintf(c.Name, sizeof c.Name, "%s Smith", code);
        c.Status = 'A';
        ASSERT_EQ(bwpstest::PutRecord(Path(FileNo::Customers), c.Code, sizeof c.Code, &c, sizeof c),
                  0);
    }
    // Counter 5 of "0lastnumbers": the last transaction number given out.
    void SetCounter(int32_t last)
    {
        TagLastNumbers numbers{};
        std::memcpy(numbers.Key, GENERAL_KEY_LASTNUMBERS, GENERAL_KEY_SIZE - 1);
        numbers.Counters[PROMO_COUNTER] = last;
        PutGeneralRecord(&numbers, sizeof numbers);
    }
    int32_t Counter()
    {
        TagLastNumbers numbers{};
        Table general(FileNo::General);
        EXPECT_TRUE(general.Open().Ok());
        KeyBuffer key;
        std::memcpy(key.bytes, GENERAL_KEY_LASTNUMBERS, GENERAL_KEY_SIZE);
        EXPECT_TRUE(general.Get(B_GET_EQUAL, key, numbers).Ok());
        return numbers.Counters[PROMO_COUNTER];
    }
    std::vector<PromotionHeaderRecord> Headers()
    {
        return ReadAll<PromotionHeaderRecord>(Path(FileNo::PromotionHeader));
    }
    std::vector<PromotionProductLine> ProductLines()
    {
        return ReadAll<PromotionProductLine>(Path(FileNo::PromotionProducts));
    }
    std::vector<PromotionCustomerLine> CustomerLines()
    {
        return ReadAll<PromotionCustomerLine>(Path(FileNo::PromotionCustomers));
    }
    static PromotionHeaderRecord Header(const char* number, int32_t start, int32_t end,
                                        char all = 'Y')
    {
        PromotionHeaderRecord h{};
        std::snprintf(h.Number, sizeof h.Number, "%s", number);
        h.StartDate = start;
        h.EndDate = end;
        h.PriceKind = PROMO_PERCENT;
        h.Amount = 10.0;
        h.Lowest = 'Y';
        h.AllCustomers = all;
        return h;
    }
    // A stored transaction: header, one product line, its customers.
    void Store(const PromotionHeaderRecord& h, const char* product,
               const std::vector<const char*>& customers)
    {
        ASSERT_EQ(bwpstest::PutRecord(Path(FileNo::PromotionHeader), h.Number, 11, &h, sizeof h),
                  0);
        PromotionProductLine l{};
        std::memcpy(l.Number, h.Number, sizeof l.Number);
        std::snprintf(l.Code, sizeof l.Code, "%s", product);
        l.StartDate = h.StartDate;
        l.EndDate = h.EndDate;
        ASSERT_EQ(bwpstest::PutRecord(Path(FileNo::PromotionProducts), l.Number, 13, &l, sizeof l),
                  0);
        uint16_t line = 0;
        for (const char* c : customers) {
            PromotionCustomerLine cl{};
            std::memcpy(cl.Number, h.Number, sizeof cl.Number);
            cl.Line = line++;
            std::snprintf(cl.Customer, sizeof cl.Customer, "%s", c);
            ASSERT_EQ(bwpstest::PutRecord(Path(FileNo::PromotionCustomers), cl.Number, 13, &cl,
                                          sizeof cl),
                      0);
        }
    }
};

}  // namespace bwps::test
