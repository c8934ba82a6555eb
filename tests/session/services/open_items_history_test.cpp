// Open items written with their headers, moved into the customer history,
// and the headers rebuilt from their details.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bwps/counters.h"
#include "bwps/customer_history.h"
#include "bwps/open_invoices.h"
#include "bwps/open_items.h"
#include "bwps/ordinals.h"
#include "bwps/records/counters.h"
#include "bwps/records/masters.h"
#include "session/data/customer_history_internal.h"
#include "tests/posting/registers/company.h"

namespace {

// File numbers as the data-file helpers use them: open items, customers, history details,
// open-item headers, and the general file that holds the counters.
constexpr int kOpenItems = 3;
constexpr int kCustomers = 10;
constexpr int kHistoryDetails = 40;
constexpr int kHeaders = 70;
constexpr int kGeneral = 31;

using Customer = CustomerRecord;

Customer MakeCustomer(const char* code)
{
    Customer c{};
    std::strncpy(c.Code, code, 10);
    c.AccountType = 'O';  // open-item account: history is kept
    return c;
}

// Builds a zeroed open item. Customer and document are copied without a terminator, up to 10 bytes
// each. The status is open, the available discount equals the amount, and the due date equals the
// document date.
TagOpenInvoice Item(const char* customer, const char* document, char type, double amount,
                    int32_t date)
{
    TagOpenInvoice l;
    std::memset(&l, 0, sizeof l);
    std::memcpy(l.Customer, customer, strnlen(customer, 10));
    std::memcpy(l.Invoice, document, strnlen(document, 10));
    l.Type = type;
    l.Status = 'O';
    l.Amount = amount;
    l.DiscountAvailable = amount;
    l.Date = date;
    l.DueDate = date;
    return l;
}

// Cuts a fixed-width field at its first NUL, or at its full width when there is none, so that
// unterminated fields compare as strings.
std::string Text(const char* field, size_t width)
{
    return std::string(field, strnlen(field, width));
}

class OpenItemsHistoryTest : public regtest::CompanyTest {
protected:
    // Resets the customer history state, turns history keeping on, opens the open-item and
    // customer files, and inserts customer C1. TearDown closes both files and the history files,
    // then resets the state again so that no test sees another test's history.
    void SetUp() override
    {
        regtest::CompanyTest::SetUp();
        if (HasFatalFailure())
            return;
        bwps::customers::ResetCustomerHistoryState();
        GetSysInterfaceRecord()->CustomerHistoryKept = 'Y';
        items_ = Open(kOpenItems);
        customers_ = Open(kCustomers);
        Insert(kCustomers, MakeCustomer("C1"));
    }
    void TearDown() override
    {
        BtrCloseFile(items_);
        BtrCloseFile(customers_);
        CloseCustomerHistoryFiles();
        bwps::customers::ResetCustomerHistoryState();
        regtest::CompanyTest::TearDown();
    }
    // Adds an open item with its header through the numbered insert.
    void Add(TagOpenInvoice item)
    {
        // Inserts through the numbered entry point, which must return 0 and give the item a
        // nonzero Id; that Id is what a delete by number needs later.
        ASSERT_EQ(AddOpenInvoiceFromHistory(2, 0, items_, kOpenItems, &item, nullptr), 0);
        ASSERT_NE(+item.Id, 0);
    }
    // Returns the sorted document numbers of one file. Open items and history details add their
    // type letter, so an invoice on D1 reads "D1I". Any file number other than the headers and the
    // open items reads the history details.
    std::vector<std::string> Documents(int file)
    {
        std::vector<std::string> out;
        if (file == kHeaders) {
            for (const TagOpenInvoiceHdr& h : All<TagOpenInvoiceHdr>(kHeaders))
                out.push_back(Text(h.Invoice, sizeof h.Invoice));
        } else if (file == kOpenItems) {
            for (const TagOpenInvoice& d : All<TagOpenInvoice>(kOpenItems))
                out.push_back(Text(d.Invoice, sizeof d.Invoice) + d.Type);
        } else {
            for (const CustHistDetail& d : All<CustHistDetail>(kHistoryDetails))
                out.push_back(Text(d.Line.Invoice, sizeof d.Line.Invoice) + d.Line.Type);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // Finds the first header that matches both document and customer. If none matches, it records
    // a test failure and returns an empty header.
    TagOpenInvoiceHdr Header(const char* document, const char* customer = "C1")
    {
        for (const TagOpenInvoiceHdr& h : All<TagOpenInvoiceHdr>(kHeaders))
            if (Text(h.Invoice, sizeof h.Invoice) == document &&
                Text(h.Customer, sizeof h.Customer) == customer)
                return h;
        ADD_FAILURE() << "no header of " << document;
        return TagOpenInvoiceHdr{};
    }

    uint16_t items_ = 0;
    uint16_t customers_ = 0;
};

TEST_F(OpenItemsHistoryTest, OrdinalsNameTheExports)
{
    struct Row {
        int ordinal;
        void* entry;
    } rows[] = {{79, reinterpret_cast<void*>(&ImportCustHistTransactions)},
                {80, reinterpret_cast<void*>(&AddOpenInvoiceFromHistory)},
                {81, reinterpret_cast<void*>(&DeleteOpenInvoiceByNumber)},
                {3380, reinterpret_cast<void*>(&ProcessArOpenInvoice)}};
    // Each ordinal must resolve to the address of its named export.
    for (const Row& r : rows)
        EXPECT_EQ(BWPSOrdinal(r.ordinal), r.entry) << r.ordinal;
}

// An invoice of 100 and then a payment of 30 leave the header balance at 70. Deleting the payment
// by its Id brings the balance back to 100 and returns the deleted record. Deleting number 0 still
// returns 0 and removes nothing, so only D1I remains.
TEST_F(OpenItemsHistoryTest, NumberedInsertAndDeleteKeepTheHeaderInStep)
{
    Add(Item("C1", "D1", 'I', 100, 20260101));
    TagOpenInvoice payment = Item("C1", "D1", 'P', 30, 20260105);
    ASSERT_EQ(AddOpenInvoiceFromHistory(2, 0, items_, kOpenItems, &payment, nullptr), 0);
    EXPECT_DOUBLE_EQ(+Header("D1").Balance, 70);

    TagOpenInvoice gone;
    EXPECT_EQ(DeleteOpenInvoiceByNumber(items_, kOpenItems, payment.Id, &gone, nullptr), 0);
    EXPECT_EQ(gone.Type, 'P');
    EXPECT_DOUBLE_EQ(+Header("D1").Balance, 100);
    EXPECT_EQ(DeleteOpenInvoiceByNumber(items_, kOpenItems, 0, &gone, nullptr), 0);
    EXPECT_EQ(Documents(kOpenItems), (std::vector<std::string>{"D1I"}));
}

TEST_F(OpenItemsHistoryTest, MovesTheOpenItemsOfOneDocumentIntoHistory)
{
    Add(Item("C1", "D1", 'I', 100, 20260101));
    Add(Item("C1", "D1", 'P', 40, 20260110));
    Add(Item("C1", "D2", 'I', 55, 20260102));

    // Moving D1 takes both of its items and its header out of the open files and adds D1I and D1P
    // to the history. D2 stays open.
    EXPECT_EQ(ImportCustHistTransactions(items_, customers_, "C1", "D1", 0), 1);
    EXPECT_EQ(Documents(kOpenItems), (std::vector<std::string>{"D2I"}));
    EXPECT_EQ(Documents(kHeaders), (std::vector<std::string>{"D2"}));
    EXPECT_EQ(Documents(kHistoryDetails), (std::vector<std::string>{"D1I", "D1P"}));
    // A document without open items moves nothing and is no failure.
    EXPECT_EQ(ImportCustHistTransactions(items_, customers_, "C1", "D9", 0), 1);
    EXPECT_EQ(Count(kHistoryDetails), 2);
}

// A failure met while a document is moved leaves the open items, their
// header and the history as they were: no item is deleted without its
// history line.
TEST_F(OpenItemsHistoryTest, AFailedMoveLeavesOpenItemsAndHistoryAsTheyWere)
{
    struct Case {
        const char* what;
        const char* customer;
        bool takeHistoryNumber;
    } cases[] = {
        {"the customer record is missing", "C2", false},
        {"the next history number is already in use", "C1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Add(Item(c.customer, "D1", 'I', 100, 20260101));
        Add(Item(c.customer, "D1", 'P', 40, 20260110));
        // Reads the counters from the general file and inserts a history detail under customer C0
        // whose Id is the next history number. The move then finds that number already in use.
        if (c.takeHistoryNumber) {
            TagIndexValues counters;
            const uint16_t general = Open(kGeneral);
            ASSERT_EQ(ReadIndexValues(&counters, B_GET_EQUAL, general), 0);
            BtrCloseFile(general);
            CustHistDetail taken;
            std::memset(&taken, 0, sizeof taken);
            std::memcpy(taken.Line.Customer, "C0", 2);
            taken.Line.Id = counters.CustomerHistory + 1;
            Insert(kHistoryDetails, taken);
        }
        // Items, header count, history count and the D1 balance are recorded before the move, so
        // that afterwards each can be compared with its earlier value.
        const std::vector<std::string> items = Documents(kOpenItems);
        const int headers = Count(kHeaders);
        const int before = Count(kHistoryDetails);
        const double balance = Header("D1", c.customer).Balance;
        // Answers up to three prompts that the failed move may raise with Continue, so the call
        // does not wait for input.
        FxScriptLoad("answer Continue\nanswer Continue\nanswer Continue");

        // The failed move returns 0, and the open items, headers, D1 balance and history count all
        // match the values recorded before it.
        EXPECT_EQ(ImportCustHistTransactions(items_, customers_, c.customer, "D1", 0), 0);
        EXPECT_EQ(Documents(kOpenItems), items);
        EXPECT_EQ(Count(kHeaders), headers);
        EXPECT_DOUBLE_EQ(+Header("D1", c.customer).Balance, balance);
        EXPECT_EQ(Count(kHistoryDetails), before);
    }
}

TEST_F(OpenItemsHistoryTest, ConversionRebuildsEveryHeaderFromItsDetails)
{
    Add(Item("C1", "D1", 'I', 100, 20260101));
    Add(Item("C1", "D1", 'P', 25, 20260110));
    Add(Item("C1", "D2", 'I', 55, 20260102));
    // Headers lost or out of step: the conversion builds them again.
    std::filesystem::remove(Path(kHeaders));

    // With the header file gone, a null folder converts the default data: D1 is rebuilt as 100 -
    // 25 = 75 and D2 as 55.
    EXPECT_EQ(ProcessArOpenInvoice(nullptr), 0);
    EXPECT_EQ(Documents(kHeaders), (std::vector<std::string>{"D1", "D2"}));
    EXPECT_DOUBLE_EQ(+Header("D1").Balance, 75);
    EXPECT_DOUBLE_EQ(+Header("D2").Balance, 55);
    // The folder given is the one converted.
    EXPECT_EQ(ProcessArOpenInvoice(data().c_str()), 0);
    EXPECT_EQ(Documents(kHeaders), (std::vector<std::string>{"D1", "D2"}));
}

}  // namespace
