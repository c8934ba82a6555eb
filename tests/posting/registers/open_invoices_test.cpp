// Open-invoice headers kept in step with their details, and rebuilt.
#include "bwps/open_invoices.h"
#include "bwps/files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/posting/registers/company.h"

namespace {

using regtest::Put;

// Zeroes the whole record first, so unset text fields and padding bytes are equal in every copy;
// the rebuild test compares headers byte for byte and depends on this. The dates are plain integer
// addition: 20260105 gives a due date of 20260135 and a discount date of 20260115. Precedence
// follows the type: 'I' gives '1', 'D' gives '2', 'C' gives '3', and any other type, such as 'P',
// gives '4'. A detail with id 2 gets posting period 20.
TagOpenInvoice Detail(const char* cust, const char* inv, char type, int32_t id, double amount,
                      int32_t date, double discount = 0)
{
    TagOpenInvoice d;
    std::memset(&d, 0, sizeof d);
    Put(d.Customer, cust);
    Put(d.Invoice, inv);
    d.Type = type;
    d.Status = 'O';
    d.Id = id;
    d.Amount = amount;
    d.Discount = discount;
    d.Date = date;
    d.DueDate = date + 30;
    d.DiscountDate = date + 10;
    d.PostingPeriod = id * 10;
    d.DiscountAvailable = amount / 2;
    Put(d.Reference, inv);
    const char letter = type == 'I' ? '1' : type == 'D' ? '2' : type == 'C' ? '3' : '4';
    d.Precedence = letter;
    return d;
}

// Keeps the receivables open-items file open on dtl_ for the whole test. The header file is opened
// only briefly, by ReadHeader.
class OpenInvoiceTest : public regtest::CompanyTest {
protected:
    void SetUp() override
    {
        regtest::CompanyTest::SetUp();
        // If the base setup failed fatally, dtl_ stays 0 and TearDown skips the close.
        if (HasFatalFailure())
            return;
        dtl_ = Open(bwps::No(bwps::FileNo::ReceivablesOpenItems));
    }
    void TearDown() override
    {
        if (dtl_ != 0)
            BtrCloseFile(dtl_);
        regtest::CompanyTest::TearDown();
    }

    // The detail file's record with this identifier made current (key 3).
    bool FindDetail(int32_t id, TagOpenInvoice& out)
    {
        // Switches to key 3 for a lookup by id. It then goes back to key 0 so that later writes
        // run on the default key. The id's four bytes are copied as they lie in memory.
        BtrSetDefaults(dtl_, 3, -1);
        char key[256] = {};
        std::memcpy(key, &id, 4);
        // A successful B_GET_EQUAL also makes the record current. The B_UPDATE in ChangeDetail and
        // the B_DELETE in DeleteDetail act on that current record.
        const int status = BtrGet(B_GET_EQUAL, dtl_, key, &out, sizeof out);
        BtrSetDefaults(dtl_, 0, -1);
        return status == 0;
    }

    void InsertDetail(BwOIHeader& hdr, const TagOpenInvoice& d)
    {
        // Each helper first changes the detail file and only then tells the header object, so both
        // sides hold the same data when the assertions run.
        TagOpenInvoice copy = d;
        char key[256] = {};
        ASSERT_EQ(BtrWrite(B_INSERT, dtl_, key, &copy, sizeof copy), 0);
        ASSERT_TRUE(hdr.UpdateDtlInsertion(d));
    }
    void ChangeDetail(BwOIHeader& hdr, const TagOpenInvoice& d)
    {
        // The stored record is read and handed to SaveDtlBeforeModification as the old state. The
        // second FindDetail makes the record current again right before B_UPDATE, whatever the
        // header call did with the file position.
        TagOpenInvoice old;
        ASSERT_TRUE(FindDetail(d.Id, old));
        ASSERT_TRUE(hdr.SaveDtlBeforeModification(old, false));
        TagOpenInvoice copy = d;
        char key[256] = {};
        ASSERT_TRUE(FindDetail(d.Id, old));
        ASSERT_EQ(BtrWrite(B_UPDATE, dtl_, key, &copy, sizeof copy), 0);
        ASSERT_TRUE(hdr.UpdateDtlModification(d));
    }
    void DeleteDetail(BwOIHeader& hdr, int32_t id)
    {
        TagOpenInvoice old;
        ASSERT_TRUE(FindDetail(id, old));
        uint8_t none[1] = {};
        // Deletes whatever FindDetail made current, so the buffer is empty. The header then gets
        // the old record so it can take that detail's amount back out.
        ASSERT_EQ(BtrWrite(B_DELETE, dtl_, nullptr, none, 0), 0);
        ASSERT_TRUE(hdr.UpdateDtlDeletion(old, false));
    }

    // Opens its own handle and closes it each time, so it reads what is stored in the file rather
    // than the object's buffer. The key is the customer in bytes 0–10 and the invoice in bytes
    // 11–21, each zero-padded by strncpy.
    bool ReadHeader(const char* cust, const char* inv, TagOpenInvoiceHdr& out)
    {
        uint16_t h = Open(bwps::No(bwps::FileNo::ReceivablesOpenHeaders));
        char key[256] = {};
        std::strncpy(key, cust, 11);
        std::strncpy(key + 11, inv, 11);
        const int status = BtrGet(B_GET_EQUAL, h, key, &out, sizeof out);
        BtrCloseFile(h);
        return status == 0;
    }

    uint16_t dtl_ = 0;
};

// Ids 1 and 71 lie outside the mapped set and give -1 for both files. GetPrecedence with 2 swaps
// '2' and '3' and leaves '1' alone; with 3 it leaves '2' unchanged.
TEST(OpenInvoiceIds, FileIdsAndPrecedence)
{
    struct Case {
        int id;
        int hdr;
        int dtl;
    } cases[] = {{3, 70, 2}, {2, 69, 2}, {70, 69, 3}, {69, 69, 2}, {1, -1, -1}, {71, -1, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(BwOIHeader::GetHdrFileId(c.id), c.hdr) << c.id;
        EXPECT_EQ(BwOIHeader::GetDtlFileId(c.id), c.dtl) << c.id;
    }
    EXPECT_EQ(BwOIHeader::GetPrecedence(2, '2'), '3');
    EXPECT_EQ(BwOIHeader::GetPrecedence(2, '3'), '2');
    EXPECT_EQ(BwOIHeader::GetPrecedence(3, '2'), '2');
    EXPECT_EQ(BwOIHeader::GetPrecedence(2, '1'), '1');
    EXPECT_EQ(BwOIHeader::GetInvKey(3), 3);
    EXPECT_EQ(BwOIHeader::GetInvKey(69), 1);
}

// One invoice through a sequence of changes: the header's totals and main
// detail after each.
TEST_F(OpenInvoiceTest, HeaderFollowsEveryChangeOfItsDetails)
{
    // The detail handle is passed so the header object works against the same open detail file the
    // helpers write to. Init must succeed before any update.
    BwOIHeader hdr(bwps::No(bwps::FileNo::ReceivablesOpenHeaders), -1, static_cast<short>(dtl_));
    ASSERT_TRUE(hdr.Init());

    struct Step {
        const char* what;
        char action;  // 'i' insert, 'm' modify, 'd' delete
        TagOpenInvoice detail;
        double charges, payments, discounts, memos, balance;
        int32_t mainId;
    };
    // Balance is charges minus payments minus memos; discounts are not subtracted. After the
    // payment step, 100 − 30 = 70, and BalanceLessDiscount is 70 − 2 = 68. The debit memo adds to
    // charges (105), while the credit memo goes to memos. When detail 1 is deleted, 5 − 40 − 10 =
    // −45 and the debit memo (precedence '2') becomes main. The invoice with the earlier date then
    // takes over as main.
    const Step steps[] = {
        {"invoice", 'i', Detail("C1", "INV1", 'I', 1, 100, 20260105), 100, 0, 0, 0, 100, 1},
        {"payment with discount", 'i', Detail("C1", "INV1", 'P', 2, 30, 20260110, 2), 100, 30, 2, 0,
         70, 1},
        {"credit memo", 'i', Detail("C1", "INV1", 'C', 3, 10, 20260111), 100, 30, 2, 10, 60, 1},
        {"debit memo", 'i', Detail("C1", "INV1", 'D', 4, 5, 20260112), 105, 30, 2, 10, 65, 1},
        {"payment raised", 'm', Detail("C1", "INV1", 'P', 2, 40, 20260110, 2), 105, 40, 2, 10, 55,
         1},
        {"main detail deleted", 'd', Detail("C1", "INV1", 'I', 1, 100, 20260105), 5, 40, 2, 10, -45,
         4},
        {"earlier invoice becomes main", 'i', Detail("C1", "INV1", 'I', 5, 50, 20260101), 55, 40, 2,
         10, 5, 5},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.action == 'i')
            InsertDetail(hdr, s.detail);
        else if (s.action == 'm')
            ChangeDetail(hdr, s.detail);
        else
            DeleteDetail(hdr, s.detail.Id);
        // Besides the totals, the header must copy type, precedence, dates and period from
        // whichever detail is main at that step.
        TagOpenInvoiceHdr h;
        ASSERT_TRUE(ReadHeader("C1", "INV1", h));
        EXPECT_DOUBLE_EQ(+h.ChargesTotal, s.charges);
        EXPECT_DOUBLE_EQ(+h.PaymentsTotal, s.payments);
        EXPECT_DOUBLE_EQ(+h.DiscountTotal, s.discounts);
        EXPECT_DOUBLE_EQ(+h.MemoTotal, s.memos);
        EXPECT_DOUBLE_EQ(+h.Balance, s.balance);
        EXPECT_DOUBLE_EQ(+h.BalanceLessDiscount, s.balance - s.discounts);
        EXPECT_EQ(+h.MainId, s.mainId);
        TagOpenInvoice main;
        ASSERT_TRUE(FindDetail(s.mainId, main));
        EXPECT_EQ(+h.Type, +main.Type);
        EXPECT_EQ(+h.Precedence, +main.Precedence);
        EXPECT_EQ(+h.Date, +main.Date);
        EXPECT_EQ(+h.DueDate, +main.DueDate);
        EXPECT_EQ(+h.PostingPeriod, +main.PostingPeriod);
    }
    EXPECT_EQ(Count(70), 1);
    // These are the details left after id 1 was deleted; removing the last of them must remove the
    // header too.
    for (int32_t id : {2, 3, 4, 5})
        DeleteDetail(hdr, id);
    EXPECT_EQ(Count(70), 0) << "the last detail's deletion deletes its header";
}

TEST_F(OpenInvoiceTest, SameRankRefreshesOnlyTheCarriedFields)
{
    BwOIHeader hdr(bwps::No(bwps::FileNo::ReceivablesOpenHeaders), -1, static_cast<short>(dtl_));
    ASSERT_TRUE(hdr.Init());
    TagOpenInvoice first = Detail("C1", "INV1", 'I', 1, 100, 20260105);
    InsertDetail(hdr, first);
    // Same type and same date as detail 1, so it has the same rank. Detail 1 stays main, yet the
    // due date and the period (2 × 10 = 20) are taken from the twin while JournalText is not.
    TagOpenInvoice twin = Detail("C1", "INV1", 'I', 2, 20, 20260105);
    twin.DueDate = 20270101;
    Put(twin.JournalText, "OTHER");
    InsertDetail(hdr, twin);
    TagOpenInvoiceHdr h;
    ASSERT_TRUE(ReadHeader("C1", "INV1", h));
    EXPECT_EQ(+h.MainId, 1);
    EXPECT_EQ(+h.DueDate, 20270101);
    EXPECT_EQ(+h.PostingPeriod, 20);
    EXPECT_STRNE(h.JournalText, "OTHER");
}

TEST_F(OpenInvoiceTest, UnchangedModificationWritesNothingAndReleasesTheLock)
{
    BwOIHeader hdr(bwps::No(bwps::FileNo::ReceivablesOpenHeaders), -1, static_cast<short>(dtl_));
    ASSERT_TRUE(hdr.Init());
    TagOpenInvoice d = Detail("C1", "INV1", 'I', 1, 100, 20260105);
    InsertDetail(hdr, d);
    // Passes true here, unlike ChangeDetail, and then the identical record, so the header totals
    // are unchanged.
    ASSERT_TRUE(hdr.SaveDtlBeforeModification(d, true));
    ASSERT_TRUE(hdr.UpdateDtlModification(d));
    // A no-wait lock from a second handle succeeds only if the header object released its own
    // lock.
    uint16_t other = Open(bwps::No(bwps::FileNo::ReceivablesOpenHeaders));
    char key[256] = {};
    std::strcpy(key, "C1");
    std::strcpy(key + 11, "INV1");
    TagOpenInvoiceHdr h;
    EXPECT_EQ(BtrGet(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, other, key, &h, sizeof h), 0)
        << "the header is not left locked";
    BtrCloseFile(other);
    EXPECT_DOUBLE_EQ(+h.ChargesTotal, 100);
}

TEST_F(OpenInvoiceTest, DetailMovedToAnotherInvoiceMovesItsAmount)
{
    BwOIHeader hdr(bwps::No(bwps::FileNo::ReceivablesOpenHeaders), -1, static_cast<short>(dtl_));
    ASSERT_TRUE(hdr.Init());
    InsertDetail(hdr, Detail("C1", "INV1", 'I', 1, 100, 20260105));
    InsertDetail(hdr, Detail("C1", "INV1", 'D', 2, 7, 20260106));
    TagOpenInvoice moved = Detail("C1", "INV2", 'D', 2, 7, 20260106);
    // Moves detail 2 from INV1 to INV2. INV1 falls back to its invoice alone, and INV2 is created
    // holding just that detail as main.
    ChangeDetail(hdr, moved);
    TagOpenInvoiceHdr h1, h2;
    ASSERT_TRUE(ReadHeader("C1", "INV1", h1));
    ASSERT_TRUE(ReadHeader("C1", "INV2", h2));
    EXPECT_DOUBLE_EQ(+h1.Balance, 100);
    EXPECT_DOUBLE_EQ(+h2.Balance, 7);
    EXPECT_EQ(+h2.MainId, 2);
}

// A header held by another user is refused, never replaced by a second one.
TEST_F(OpenInvoiceTest, LockedHeaderIsRefusedWithoutADuplicate)
{
    BwOIHeader hdr(bwps::No(bwps::FileNo::ReceivablesOpenHeaders), -1, static_cast<short>(dtl_));
    ASSERT_TRUE(hdr.Init());
    InsertDetail(hdr, Detail("C1", "INV1", 'I', 1, 100, 20260105));
    uint16_t other = Open(bwps::No(bwps::FileNo::ReceivablesOpenHeaders));
    char key[256] = {};
    std::strcpy(key, "C1");
    std::strcpy(key + 11, "INV1");
    TagOpenInvoiceHdr held;
    // The second handle holds the header locked. The insertion below touches only the header, not
    // the detail file.
    ASSERT_EQ(BtrGet(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, other, key, &held, sizeof held), 0);
    TagOpenInvoice pay = Detail("C1", "INV1", 'P', 2, 40, 20260110);
    EXPECT_FALSE(hdr.UpdateDtlInsertion(pay));
    EXPECT_NE(hdr.GetResult(), 0);
    // Releases the lock held on the second handle before the file is counted and read again.
    BtrUnlock(-2, other, nullptr);
    BtrCloseFile(other);
    EXPECT_EQ(Count(70), 1);
    TagOpenInvoiceHdr h;
    ASSERT_TRUE(ReadHeader("C1", "INV1", h));
    EXPECT_DOUBLE_EQ(+h.Balance, 100) << "the stored totals are kept";
}

TEST_F(OpenInvoiceTest, AmountThatIsNotANumberIsRefusedByName)
{
    BwOIHeader hdr(bwps::No(bwps::FileNo::ReceivablesOpenHeaders), -1, static_cast<short>(dtl_));
    ASSERT_TRUE(hdr.Init());
    InsertDetail(hdr, Detail("C1", "INV1", 'I', 1, 100, 20260105));
    // std::nan gives a quiet NaN amount. The refusal must name the invoice in the transcript and
    // keep the stored balance.
    TagOpenInvoice bad = Detail("C1", "INV1", 'P', 2, std::nan(""), 20260110);
    EXPECT_FALSE(hdr.UpdateDtlInsertion(bad));
    EXPECT_TRUE(TranscriptHas("INV1")) << FxTranscript();
    TagOpenInvoiceHdr h;
    ASSERT_TRUE(ReadHeader("C1", "INV1", h));
    EXPECT_DOUBLE_EQ(+h.Balance, 100);
}

TEST_F(OpenInvoiceTest, PayablesCountCreditMemosAsChargesAndDebitMemosAsMemos)
{
    // The payables files live in the accounting company's folder.
    SetAccountingCompanyPath(data().c_str());
    uint8_t spec[FILE_SPEC_SIZE] = {};
    ASSERT_EQ(CreateSessionDataFile(bwps::No(bwps::FileNo::PayablesOpenItems), 0, data().c_str(),
                                    nullptr, spec),
              0);
    ASSERT_EQ(CreateSessionDataFile(bwps::No(bwps::FileNo::PayablesOpenHeaders), 0, data().c_str(),
                                    nullptr, spec),
              0);
    uint16_t dtl2 = Open(bwps::No(bwps::FileNo::PayablesOpenItems));
    BwOIHeader hdr(bwps::No(bwps::FileNo::PayablesOpenHeaders), -1, static_cast<short>(dtl2));
    ASSERT_TRUE(hdr.Init());
    for (const TagOpenInvoice& d :
         {Detail("V1", "B1", 'I', 1, 100, 20260105), Detail("V1", "B1", 'C', 2, 10, 20260106),
          Detail("V1", "B1", 'D', 3, 4, 20260107)}) {
        TagOpenInvoice copy = d;
        char key[256] = {};
        ASSERT_EQ(BtrWrite(B_INSERT, dtl2, key, &copy, sizeof copy), 0);
        ASSERT_TRUE(hdr.UpdateDtlInsertion(d));
    }
    // GetData reads the object's own buffer. Here the invoice 100 plus the credit memo 10 gives
    // charges of 110, the debit memo 4 counts as a memo, and the balance is 110 − 4 = 106.
    TagOpenInvoiceHdr h;
    hdr.GetData(h);
    EXPECT_DOUBLE_EQ(+h.ChargesTotal, 110);
    EXPECT_DOUBLE_EQ(+h.MemoTotal, 4);
    EXPECT_DOUBLE_EQ(+h.Balance, 106);
    BtrCloseFile(dtl2);
}

// Headers rebuilt from the details equal the headers kept in step.
TEST_F(OpenInvoiceTest, RebuildFromDetailsEqualsHeadersKeptInStep)
{
    {
        // The scope ends the header object before the files are read. The loops make six invoices
        // with three details each, ids 1 to 18.
        BwOIHeader hdr(bwps::No(bwps::FileNo::ReceivablesOpenHeaders), -1,
                       static_cast<short>(dtl_));
        ASSERT_TRUE(hdr.Init());
        int32_t id = 1;
        for (const char* cust : {"A1", "B2", "C3"}) {
            for (const char* inv : {"X1", "X2"}) {
                InsertDetail(hdr, Detail(cust, inv, 'I', id, 100 + id, 20260101 + id));
                ++id;
                InsertDetail(hdr, Detail(cust, inv, 'P', id, 20, 20260201 + id, 1));
                ++id;
                InsertDetail(hdr, Detail(cust, inv, 'C', id, 5, 20260301 + id));
                ++id;
            }
        }
        DeleteDetail(hdr, 1);
        TagOpenInvoice payment;
        // Id 5 is the payment on A1/X2: ids 4, 5 and 6 are that invoice's invoice, payment and
        // credit memo.
        ASSERT_TRUE(FindDetail(5, payment));
        payment.Amount = 33;
        ChangeDetail(hdr, payment);
    }
    // Holds the headers kept in step, in file order, to compare with the rebuild.
    const auto kept = All<TagOpenInvoiceHdr>(70);
    ASSERT_EQ(kept.size(), 6u);

    uint8_t spec[FILE_SPEC_SIZE] = {};
    // Re-creates the header file so the rebuild starts with no headers.
    ASSERT_EQ(
        CreateDataFile(bwps::No(bwps::FileNo::ReceivablesOpenHeaders), 0, nullptr, nullptr, spec),
        0);
    // Counts Step calls. The expected 17 is the 18 inserted details less the deleted id 1, one per
    // remaining detail.
    struct Counter : CProgress {
        int steps = 0;
        void Step() override { ++steps; }
    } progress;
    {
        BwOIHeader hdr(bwps::No(bwps::FileNo::ReceivablesOpenHeaders), -1,
                       static_cast<short>(dtl_));
        ASSERT_TRUE(hdr.Init());
        // Null range bounds rebuild every customer.
        ASSERT_TRUE(hdr.CompressFromExistingDtl(nullptr, nullptr, nullptr, nullptr, &progress));
    }
    EXPECT_EQ(progress.steps, 17);
    const auto rebuilt = All<TagOpenInvoiceHdr>(70);
    ASSERT_EQ(rebuilt.size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(std::memcmp(&kept[i], &rebuilt[i], sizeof kept[i]), 0) << "header " << i;
}

TEST_F(OpenInvoiceTest, RebuildOfARangeLeavesOtherCustomersAlone)
{
    // Details go straight into file 3 with no header update, so no header exists before the
    // rebuild.
    for (const TagOpenInvoice& d :
         {Detail("A1", "X1", 'I', 1, 10, 20260101), Detail("B2", "X1", 'I', 2, 20, 20260101),
          Detail("C3", "X1", 'I', 3, 30, 20260101)})
        Insert(3, d);
    BwOIHeader hdr(bwps::No(bwps::FileNo::ReceivablesOpenHeaders), -1, static_cast<short>(dtl_));
    ASSERT_TRUE(hdr.Init());
    // The bounds B2 to B2 limit the rebuild to that customer's details, so only its header is
    // made.
    ASSERT_TRUE(hdr.CompressFromExistingDtl("B2", nullptr, "B2", nullptr, nullptr));
    const auto headers = All<TagOpenInvoiceHdr>(70);
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_STREQ(headers[0].Customer, "B2");
    EXPECT_DOUBLE_EQ(+headers[0].Balance, 20);
}

}  // namespace
