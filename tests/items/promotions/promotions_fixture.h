// Promotional prices over real files: products and customers saved on their
// editors as a clerk saves them, and the three promotion files of a company.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bwps/promotions.h"
#include "bwps/records/accounts.h"
#include "bwps/records/masters.h"
#include "bwps/screens.h"
#include "tests/support/editor_fixture.h"

namespace bwps::test {

// Creates the files that the promotion services and the product and customer editors need, then
// fills them through those editors: five products and three customers.
class PromotionsTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The editors open these files beside their own, so each must exist before PutProduct or
        // PutCustomer runs.
        for (FileNo f :
             {FileNo::Products, FileNo::Accounts, FileNo::TaxTable, FileNo::Customers,
              FileNo::PromotionHeader, FileNo::PromotionProducts, FileNo::PromotionCustomers,
              // what the product and customer editors open beside their own file
              FileNo::PriceBook, FileNo::Assemblies, FileNo::Services, FileNo::ProductActivity,
              FileNo::Units, FileNo::AlternateProducts, FileNo::ProductFields,
              FileNo::ProductPictures, FileNo::ItemDetails, FileNo::Vendors, FileNo::MessageCodes,
              FileNo::ReceivablesOpenItems, FileNo::PayablesOpenItems, FileNo::Salespersons,
              FileNo::CustomerHistoryDetail, FileNo::CustomerHistorySummary,
              FileNo::CustomerFields})
            Create(f);
        // Comes first because PutCustomer types kReceivables into each customer.
        PutReceivablesAccount();
        PutProduct("APPLE", "V1", "FRU", 2.0);
        PutProduct("BANANA", "V2", "FRU", 1.0);
        PutProduct("CHERRY", "V1", "FRU", 5.0, 'I');  // inactive
        PutProduct("DATE", "V3", "DRY", 8.0);
        PutProduct("EGG", "V2", "DAI", 0.5);
        // Cities, states and groups are chosen so each customer selection picks a known pair.
        PutCustomer("ANN", "GA", "Boston", "MA");
        PutCustomer("BOB", "GB", "Austin", "TX");
        PutCustomer("CAL", "GA", "Dallas", "TX");
    }
    // A product as a clerk saves it on the product editor.
    void PutProduct(const char* code, const char* vendor, const char* dept, double price,
                    char status = 'A')
    {
        char script[512];
        // By editor field number: 2 takes "Fresh " plus the code, which the description lookups
        // return; 4 the department; 17 the vendor; 26 the price with four decimals; F10 saves and
        // Esc leaves.
        std::snprintf(script, sizeof script,
                      "type %s\nkey Enter\nfield 2 Fresh %s\nfield 4 %s\nfield 17 %s\n"
                      "field 26 %.4f\nkey F10\nkey Esc\n",
                      code, code, dept, vendor, price);
        std::string t = Run([] { return RSEditProduct(0); }, script);
        // "Saved." in the transcript is the editor's confirmation; without it the product is not
        // on file.
        ASSERT_TRUE(Has(t, "Saved.")) << t;
        if (status == 'I') {  // made inactive once it is stored
            // Setting field 3 to Yes on the stored product is what leaves CHERRY inactive.
            std::snprintf(script, sizeof script, "type %s\nkey Enter\nfield 3 Yes\nkey F10\n",
                          code);
            t = Run([] { return RSEditProduct(0); }, script);
            ASSERT_TRUE(Has(t, "Saved.")) << t;
        }
    }
    // A customer as a clerk saves it on the customer editor.
    void PutCustomer(const char* code, const char* group, const char* city, const char* state)
    {
        char script[512];
        // Field 2 takes the name, code plus " Smith"; 8 the city; 9 the state; 19 the receivables
        // account; 27 the group.
        std::snprintf(script, sizeof script,
                      "type %s\nkey Enter\nfield 2 %s Smith\nfield 8 %s\nfield 9 %s\n"
                      "field 19 %s\nfield 27 %s\nkey F10\nkey Esc\n",
                      code, code, city, state, kReceivables, group);
        const std::string t = Run([] { return RSEditCustomer(0); }, script);
        ASSERT_TRUE(Has(t, "Saved.")) << t;
    }
    // The receivables account every customer needs; it sorts after the
    // ledger's departments.
    static constexpr const char* kReceivables = "9200";
    void PutReceivablesAccount()
    {
        TagAccount a{};
        // The key is the number left-aligned in ten characters: "9200" followed by six spaces.
        std::snprintf(a.Number, sizeof a.Number, "%-10s", kReceivables);
        a.Kind = 'D';
        a.RecordStatus = 'A';
        a.Level = '1';
        ASSERT_EQ(
            bwpstest::PutRecord(Path(FileNo::Accounts), a.Number, sizeof a.Number, &a, sizeof a),
            0);
    }
    // Counter 5 of "0lastnumbers": the last transaction number given out.
    void SetCounter(int32_t last)
    {
        // Only the promotion counter is set; the rest of the record stays zero.
        TagLastNumbers numbers{};
        std::memcpy(numbers.Key, GENERAL_KEY_LASTNUMBERS, GENERAL_KEY_SIZE - 1);
        numbers.Counters[PROMO_COUNTER] = last;
        PutGeneralRecord(&numbers, sizeof numbers);
    }
    int32_t Counter()
    {
        TagLastNumbers numbers{};
        // Reads the record afresh through its own table, so it sees what the services stored;
        // EXPECT instead of ASSERT, since gtest's ASSERT macros need a function that returns void.
        Table general(FileNo::General);
        EXPECT_TRUE(general.Open().Ok());
        KeyBuffer key;
        std::memcpy(key.bytes, GENERAL_KEY_LASTNUMBERS, GENERAL_KEY_SIZE);
        EXPECT_TRUE(general.Get(B_GET_EQUAL, key, numbers).Ok());
        return numbers.Counters[PROMO_COUNTER];
    }
    std::vector<PromotionHeaderRecord> Headers()
    {
        // Every record of the file, as ReadAll gives them; the tests index them by position.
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
        // The number is stored as given, unpadded, and Store also uses it as the header's key.
        std::snprintf(h.Number, sizeof h.Number, "%s", number);
        h.StartDate = start;
        h.EndDate = end;
        h.PriceKind = PROMO_PERCENT;
        h.Amount = 10.0;
        // The generated lines copy Lowest from here, as the selection test checks.
        h.Lowest = 'Y';
        h.AllCustomers = all;
        return h;
    }
    // A stored transaction: header, one product line, its customers.
    void Store(const PromotionHeaderRecord& h, const char* product,
               const std::vector<const char*>& customers)
    {
        // The header is keyed by its first 11 bytes, the lines below by their first 13.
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
