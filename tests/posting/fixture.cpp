/*
 * Builds the company each ledger test runs against, and gives the helpers that write its records
 * and read the ledger back. SetUp makes the company folders and data files, turns the on-line
 * ledger option on, and then stores a fixed chart of accounts and the codes that postings refer
 * to. Each Put helper fills a zeroed record and writes it through the file-local Put. Tests store
 * sales with PutSale, run a posting, and then compare the sorted Summary of each ledger header
 * against the Line values they expect.
 */
#include "tests/posting/fixture.h"
#include "bwps/files.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <ostream>

#include "bwps/catalogue.h"
#include "bwps/money.h"
#include "bwps/records.h"
#include "bwps/records/layaways.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "bwps/stored_text.h"
#include "posting/posting_internal.h"
#include "recman.h"
#include "tests/support/library.h"

namespace fs = std::filesystem;
using namespace bwps::posting;

namespace postingtest {

bool Line::operator==(const Line& o) const
{
    // Amounts within 0.005 of each other count as equal, so sums rounded to cents still match the
    // values a test expects.
    return account == o.account && side == o.side && std::fabs(amount - o.amount) < 0.005;
}
bool Line::operator<(const Line& o) const
{
    if (account != o.account)
        return account < o.account;
    if (side != o.side)
        return side < o.side;
    // Uses the same 0.005 margin as operator==. For example, 10.001 and 10.004 are neither less
    // than the other, while 10.00 is less than 10.01. Sorted vectors therefore line up with ==.
    return amount < o.amount - 0.005;
}
std::ostream& operator<<(std::ostream& out, const Line& line)
{
    return out << line.side << " " << line.account << " " << line.amount;
}

namespace {

// The record's first keyLength bytes serve as its key. A failed ASSERT_EQ here returns only from
// this helper, so the caller goes on after the failure is recorded.
void Put(const std::string& path, const void* record, int length, int keyLength)
{
    ASSERT_EQ(
        bwpstest::PutRecord(path, record, static_cast<std::size_t>(keyLength), record, length), 0)
        << path;
}

}  // namespace

void PostingTest::SetUp()
{
    bwpstest::ResetLibraryState();
    // Without the built base files there is nothing to build a company from, so the test is
    // skipped rather than failed.
    if (!fs::exists(bwpstest::BuiltBaseFolder() / "BPOSKEY.DB"))
        GTEST_SKIP() << "the base files are not built";
    program_ = scratch_.path() + "/program";
    data_ = scratch_.path() + "/company";
    // These steps must run in this order. SetOnline writes into the General file, so the data
    // files must exist before it is called.
    bwpstest::UseNewCompany(program_, data_);
    ASSERT_EQ(bwpstest::NewDataFiles(data_), 0);
    SetOnline('Y');

    // The chart: the built-in interface accounts under parents up to level 1.
    PutAccount("1", "", '1', ACCOUNT_ASSET, 'G');
    PutAccount("11", "1", '2', ACCOUNT_ASSET, 'G');
    for (const char* a : {"11021", "11031", "11051", "11071"})
        PutAccount(a, "11", '3', ACCOUNT_ASSET, 'D');
    PutAccount("2", "", '1', ACCOUNT_LIABILITY, 'G');
    PutAccount("21", "2", '2', ACCOUNT_LIABILITY, 'G');
    for (const char* a : {"2105", "21042", "2110", "2120"})
        PutAccount(a, "21", '3', ACCOUNT_LIABILITY, 'D');
    PutAccount("4", "", '1', ACCOUNT_REVENUE, 'G');
    PutAccount("41", "4", '2', ACCOUNT_REVENUE, 'G');
    for (const char* a : {"4101", "4105", "4107", "4201", "4501", "4999"})
        PutAccount(a, "41", '3', ACCOUNT_REVENUE, 'D');
    PutAccount("5", "", '1', ACCOUNT_EXPENSE, 'G');
    PutAccount("5101", "5", '2', ACCOUNT_EXPENSE, 'D');
    PutAccount("6", "", '1', ACCOUNT_EXPENSE, 'G');
    PutAccount("6100", "6", '2', ACCOUNT_EXPENSE, 'D');
    // Parent "70" is never stored, which gives the chart one account whose parent is absent.
    PutAccount("7001", "70", '2', ACCOUNT_EXPENSE, 'D');  // its parent is missing

    // This gives a total rate of 8: 5 posts to 2110 and 3 to 2120.
    PutTax("ST", 5.0f, "2110", 3.0f, "2120");
    PutTender("CASH", "11021");
    PutTender("CHECK", "11031");
    // CARD has no account, so its account field stays zero bytes.
    PutTender("CARD", "");
    PutProduct("WIDGET", 1, 4.0);
    PutProduct("GADGET", 1, 10.0);
    PutService("INSTALL");
    PutBillingCode("FRT", "4501");
    PutCustomer("C100", "11051");
    PutLayaway("L1", "C100", 40.0);
}

void PostingTest::TearDown()
{
    bwpstest::ResetLibraryState();
}

std::string PostingTest::FilePath(int fileNumber) const
{
    return DataPath(GetDataFileName(fileNumber));
}

void PostingTest::SetOnline(char flag)
{
    TagSysInterface record{};
    std::memcpy(record.Key, GENERAL_KEY_SYSINTERFACE, GENERAL_KEY_SIZE);
    // Starts from the library's defaults, so only the on-line flag differs from a fresh interface
    // record.
    InterfaceRecordDefaults(nullptr, &record);
    record.OnlineLedger = flag;
    Put(FilePath(bwps::No(bwps::FileNo::General)), &record, sizeof record, 15);
    // Reloads the cached interface record so the library sees the flag just written.
    LoadSysInterfaceRecord();
}

void PostingTest::SetAccountingFolder(const std::string& folder)
{
    // Copies the record the library has loaded, so the on-line flag set by SetUp is kept.
    TagSysInterface record = *GetSysInterfaceRecord();
    // Clears the whole field first, so a shorter folder name leaves none of the old bytes behind;
    // snprintf cuts off names that are too long.
    std::memset(record.AccountingFolder, 0, sizeof record.AccountingFolder);
    std::snprintf(record.AccountingFolder, sizeof record.AccountingFolder, "%s", folder.c_str());
    Put(FilePath(bwps::No(bwps::FileNo::General)), &record, sizeof record, 15);
    LoadSysInterfaceRecord();
}

void PostingTest::PutAccount(const char* number, const char* parent, char level, int type,
                             char kind)
{
    TagAccount a{};
    bwps::text::Put(a.Number, number, ' ');
    bwps::text::Put(a.Parent, parent, ' ');
    bwps::text::Put(a.Description, std::string("Account ") + number);
    a.Level = level;
    a.Type = static_cast<uint8_t>(type);
    a.Kind = kind;
    a.CheckRegister = 'N';
    a.RecordStatus = 'A';
    Put(FilePath(bwps::No(bwps::FileNo::Accounts)), &a, sizeof a, 11);
}

void PostingTest::PutTax(const char* code, float rate1, const char* account1, float rate2,
                         const char* account2)
{
    TaxRecord t{};
    bwps::text::PutStored(bwps::FileNo::TaxTable, t.Code, code);
    // The header's total rate is kept as the sum of the two entries.
    t.TotalRate = rate1 + rate2;
    bwps::text::Put(t.Entries[0].Account, account1, ' ');
    t.Entries[0].Rate = rate1;
    bwps::text::Put(t.Entries[1].Account, account2, ' ');
    t.Entries[1].Rate = rate2;
    Put(FilePath(bwps::No(bwps::FileNo::TaxTable)), &t, sizeof t, 6);
}

void PostingTest::PutTender(const char* code, const char* account)
{
    TenderRecord t{};
    bwps::text::PutStored(bwps::FileNo::Tenders, t.Code, code);
    // An empty account leaves the field zeroed instead of padded with spaces.
    if (account[0] != '\0')
        bwps::text::Put(t.Account, account, ' ');
    Put(FilePath(bwps::No(bwps::FileNo::Tenders)), &t, sizeof t, 11);
}

void PostingTest::PutProduct(const char* code, uint8_t kind, double averageCost)
{
    ProductRecord p{};
    bwps::text::Put(p.Code, code);
    p.Kind = kind;
    p.UnitFactor = 1;
    p.Amounts[PRODUCT_AVERAGE_COST] = averageCost;
    // The last and standard costs are kept apart from the average cost (4, 5 and 6 for WIDGET), so
    // a test can tell which cost a posting used.
    p.Amounts[PRODUCT_LAST_COST] = averageCost + 1;
    p.Amounts[PRODUCT_STANDARD_COST] = averageCost + 2;
    Put(FilePath(bwps::No(bwps::FileNo::Products)), &p, sizeof p, 15);
}

void PostingTest::PutService(const char* code)
{
    ServiceRecord s{};
    bwps::text::Put(s.Code, code);
    Put(FilePath(bwps::No(bwps::FileNo::Services)), &s, sizeof s, 15);
}

void PostingTest::PutBillingCode(const char* code, const char* account)
{
    BillingCodeRecord b{};
    bwps::text::Put(b.Code, code, ' ');
    bwps::text::Put(b.Account, account, ' ');
    Put(FilePath(bwps::No(bwps::FileNo::BillingCodes)), &b, sizeof b, 6);
}

void PostingTest::PutCustomer(const char* code, const char* account)
{
    CustomerRecord c{};
    bwps::text::Put(c.Code, code);
    bwps::text::Put(c.Account, account, ' ');
    Put(FilePath(bwps::No(bwps::FileNo::Customers)), &c, sizeof c, 11);
}

void PostingTest::PutLayaway(const char* number, const char* customer, double prepayments)
{
    LayawayRecord l{};
    bwps::text::Put(l.Number, number);
    bwps::text::Put(l.Customer, customer);
    l.Prepayments = prepayments;
    Put(FilePath(bwps::No(bwps::FileNo::LayawayHeader)), &l, sizeof l, 11);
}

void PostingTest::PutSale(const TagSalesHdr& given, const std::vector<SaleLine>& lines)
{
    // As the registers store a sale: its subtotal the sum of its counted
    // lines (a void keeps zero), unless the test gives one.
    TagSalesHdr header = given;
    double subtotal = 0.0;
    // Lines of kind D, M and K are left out of the sum, which is rounded to cents at each step.
    // Example: lines of 8.00, 10.00 and a D line of -2.00 give a subtotal of 18.00.
    for (const SaleLine& l : lines)
        if (l.kind != 'D' && l.kind != 'M' && l.kind != 'K')
            subtotal = bwps::money::Cents(subtotal + l.extended);
    // A nonzero subtotal given by the test is kept as it is, and a void sale keeps zero.
    if (header.Subtotal == 0.0 && header.Type != SALE_TYPE_VOID && std::isfinite(subtotal))
        header.Subtotal = subtotal;
    Put(FilePath(bwps::No(bwps::FileNo::SalesHeader)), &header, sizeof header, 11);
    int16_t n = 1;
    for (const SaleLine& l : lines) {
        TagSalesDetail d{};
        std::memcpy(d.InvoiceNo, header.InvoiceNo, sizeof d.InvoiceNo);
        // Lines are numbered from 1 in the order of the vector.
        d.LineNo = n++;
        bwps::text::Put(d.Category, l.category);
        d.Kind = l.kind;
        bwps::text::Put(d.ItemCode, l.item);
        d.Quantity = l.quantity;
        // LineAmount and Extended both take the same amount.
        d.LineAmount = l.extended;
        d.Extended = l.extended;
        Put(FilePath(bwps::No(bwps::FileNo::SalesDetail)), &d, sizeof d, 13);
    }
}

void PostingTest::PutLineAgain(const char* invoice, int16_t lineNo)
{
    uint16_t handle = 0;
    ASSERT_EQ(BtrOpenFile(&handle, FilePath(bwps::No(bwps::FileNo::SalesDetail)).c_str(), 0, 0), 0);
    uint8_t key[256] = {};
    // The key is the 11-byte invoice followed by the raw bytes of the line number, matching the
    // order of the detail key.
    bwps::text::Put(reinterpret_cast<char*>(key), 11, invoice);
    std::memcpy(key + 11, &lineNo, sizeof lineNo);
    TagSalesDetail line{};
    EXPECT_EQ(BtrGet(B_GET_EQUAL, handle, key, &line, sizeof line), 0);
    // Writes back the exact bytes just read. If the key does not take duplicates, the insert fails
    // and the EXPECT records it.
    EXPECT_EQ(BtrWrite(B_INSERT, handle, key, &line, sizeof line), 0);
    BtrCloseFile(handle);
}

TagSalesHdr PostingTest::ReadSale(const char* invoice)
{
    // Scans every header. When no invoice matches, it returns a zeroed header.
    for (const TagSalesHdr& h : ReadAll<TagSalesHdr>(FilePath(bwps::No(bwps::FileNo::SalesHeader))))
        if (FieldText(h.InvoiceNo, 11) == invoice)
            return h;
    return TagSalesHdr{};
}

std::vector<TagGLHeader> PostingTest::Headers()
{
    return ReadAll<TagGLHeader>(FilePath(bwps::No(bwps::FileNo::LedgerHeader)));
}

std::vector<TagLedgerDetail> PostingTest::AllLines()
{
    return ReadAll<TagLedgerDetail>(FilePath(bwps::No(bwps::FileNo::LedgerDetail)));
}

std::vector<TagLedgerDetail> PostingTest::LinesOf(const TagGLHeader& header)
{
    std::vector<TagLedgerDetail> out;
    // A line belongs to a header when both the 7-byte journal code and the 11-byte transaction
    // number match.
    for (const TagLedgerDetail& l : AllLines())
        if (std::memcmp(l.JournalCode, header.JournalCode, 7) == 0 &&
            std::memcmp(l.TranNo, header.TranNo, 11) == 0)
            out.push_back(l);
    return out;
}

std::vector<Line> PostingTest::Summary(const TagGLHeader& header)
{
    std::vector<Line> out;
    for (const TagLedgerDetail& l : LinesOf(header))
        out.push_back({TrimRight(FieldText(l.Account, 11)), l.DebitCredit, l.Amount});
    // Sorting makes the result independent of the order in which lines were stored.
    std::sort(out.begin(), out.end());
    return out;
}

TagAccount PostingTest::Account(const char* number)
{
    // The account is put into its stored key form, so the 11-byte compare matches the padded
    // field.
    const std::string key = AccountKey(number);
    for (const TagAccount& a : ReadAll<TagAccount>(FilePath(bwps::No(bwps::FileNo::Accounts))))
        if (std::memcmp(a.Number, key.data(), 11) == 0)
            return a;
    return TagAccount{};
}

TagJournal PostingTest::Journal(const char* code)
{
    char key[7];
    JournalKey(key, code);
    for (const TagJournal& j : ReadAll<TagJournal>(FilePath(bwps::No(bwps::FileNo::Journals))))
        if (std::memcmp(j.JournalCode, key, 7) == 0)
            return j;
    return TagJournal{};
}

void PostingTest::MakeLineAccountsUnique()
{
    const std::string path = FilePath(bwps::No(bwps::FileNo::LedgerDetail));
    // The old file is deleted, so any ledger lines already stored are lost; call this before
    // posting.
    fs::remove(path);
    TagFileSpec spec{};
    spec.RecordLength = sizeof(TagLedgerDetail);
    spec.PageSize = 4096;
    spec.KeyCount = 2;
    TagKeySegment segments[4] = {};
    segments[0] = {1, 7, KF_SEGMENTED | KF_DUPLICATES | KF_MODIFIABLE, {}, 0, 0, {}};
    segments[1] = {8, 11, KF_SEGMENTED | KF_DUPLICATES | KF_MODIFIABLE, {}, 0, 0, {}};
    segments[2] = {19, 2, KF_DUPLICATES | KF_MODIFIABLE, {}, 0, 0, {}};
    // This last segment is the only one without KF_DUPLICATES, so the key that ends with it
    // refuses a second line with the same 11 bytes at position 21.
    segments[3] = {21, 11, KF_MODIFIABLE, {}, 0, 0, {}};
    ASSERT_EQ(BtrCreateFile(path.c_str(), &spec, segments), 0);
}

// The subtotal is left at zero so that PutSale computes it from the lines.
TagSalesHdr Sale(const char* invoice, char type, double total)
{
    TagSalesHdr h{};
    bwps::text::Put(h.InvoiceNo, invoice);
    h.Type = type;
    h.TranDate = 20260105;
    h.InvoiceTotal = total;
    return h;
}

}  // namespace postingtest
