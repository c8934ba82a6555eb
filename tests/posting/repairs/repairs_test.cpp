// The repair of the online ledger (CBaseGLExt) and check register
// (CBaseCheckRegExt), the ledger's online switch (VerifyGLOnLine) and the
// verification runs, over an interfaced store whose accounting company is
// its own folder. The ledger transactions, register entries and sales are
// made through the ledger and register classes.
#include "bwps/check_register.h"
#include "bwps/files.h"
#include "bwps/ledger.h"
#include "bwps/options.h"
#include "recman_testing.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/records.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "fx.h"
#include "posting/posting_internal.h"
#include "tests/posting/fixture.h"
#include "tests/support/held_record.h"
#include "tests/support/library.h"

namespace fs = std::filesystem;
using namespace bwps::posting;

namespace {

using postingtest::ReadAll;

// Reads a fixed-width record field of `width` bytes as text and drops its trailing padding, so the
// field can be compared with a plain literal such as "DELETED" or "VOID".
std::string Text(const char* field, size_t width)
{
    return TrimRight(FieldText(field, width));
}

std::string FileText(const std::string& path)
{
    // Binary mode lets the CR LF endings reach LogLines unchanged. A file that cannot be opened
    // leaves the stream empty, so the result is an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines of a log, each of which must end with CR LF.
std::vector<std::string> LogLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    // Empty text gives no lines. A text whose last line ends in CR LF gives one line per ending,
    // with no empty line after the last one.
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            // A tail that lacks its CR LF fails the test and is dropped, so only complete lines
            // are returned.
            ADD_FAILURE() << "a log line without CR LF: " << text.substr(at);
            break;
        }
        lines.push_back(text.substr(at, end - at));
        // Steps past both bytes of the CR LF to the start of the next line.
        at = end + 2;
    }
    return lines;
}

// Fixture: an interfaced store on the posting test's data folder. Both online options are wanted
// and applied, the interface accounts are on file, and two banks keep a check register. Each test
// starts from this state with an empty dialog transcript.
class RepairTest : public postingtest::PostingTest {
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        // When the base fixture skipped or failed, there is no data folder to build on.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The store is interfaced; its accounting company is its own folder,
        // so the accounting settings file is the store's.
        std::vector<std::string> storeNames(101);
        for (int n = 1; n <= 100; ++n)
            storeNames[n] = GetDataFileName(n);
        SetAccountingCompanyPath(data_.c_str());
        SetApplied('Y', 'Y');
        SetInterfacedFlag(1);
        // The files an interfaced store shares with the accounting company
        // take their accounting names: the store's records go with them.
        for (int n = 1; n <= 100; ++n) {
            // With the flag on, the same file number may give the accounting company's name. The
            // loop compares it with the store's own name taken above.
            const std::string shared = DataPath(GetDataFileName(n));
            const std::string own = DataPath(storeNames[n].c_str());
            // A copy is made only when the two names differ, the shared file is not there yet and
            // the store's own file is. An existing shared file is never overwritten.
            if (shared != own && !fs::exists(shared) && fs::exists(own))
                fs::copy_file(own, shared);
        }
        // The accounting company's settings begin as a copy of the store's.
        fs::copy_file(FilePath(bwps::No(bwps::FileNo::General)),
                      FilePath(bwps::No(bwps::FileNo::AccountingGeneral)),
                      fs::copy_options::skip_existing);
        // A zero-filled spec buffer is handed to CreateSessionDataFile for each file that is
        // missing.
        uint8_t spec[FILE_SPEC_SIZE] = {};
        // Files 8 and 30 are created only if they are absent; a nonzero result stops the setup.
        for (int file : {8, 30}) {
            if (!fs::exists(FilePath(file))) {
                ASSERT_EQ(CreateSessionDataFile(file, 0, data_.c_str(), nullptr, spec), 0);
            }
        }
        // The interface record is built from the stand-alone defaults. It is then written to the
        // accounting company's general file under its 16-byte key.
        TagInterfaceRecord accounts{};
        SetInterfacedFlag(0);  // the built-in defaults are those of a store on its own
        InterfaceRecordDefaults(&accounts, nullptr);
        SetInterfacedFlag(1);
        // The key is set after InterfaceRecordDefaults so that the defaults cannot replace it.
        std::memcpy(accounts.Key, GENERAL_KEY_INTERFACE, GENERAL_KEY_SIZE);
        ASSERT_EQ(bwpstest::PutRecord(FilePath(bwps::No(bwps::FileNo::AccountingGeneral)),
                                      accounts.Key, 16, &accounts, sizeof accounts),
                  0);
        // Both options are wanted, matching the flags that SetApplied('Y', 'Y') wrote.
        // VerifyGLOnLine therefore finds agreement until a test changes one side.
        SetWanted('Y', 'Y');
        // Each bank account is flagged for the check register with next number 100. It is stored
        // under its 11-byte account number.
        for (const char* bank : {"11021", "11031"}) {
            TagAccount a = Account(bank);
            a.CheckRegister = 'Y';
            a.NextNumber = 100;
            ASSERT_EQ(bwpstest::PutRecord(FilePath(bwps::No(bwps::FileNo::Accounts)), a.Number, 11,
                                          &a, sizeof a),
                      0);
        }
        // The transcript is emptied after the setup, so TranscriptHas sees only the dialogs of the
        // code under test.
        FxTranscriptClear();
    }

    // The applied flags: bytes 452 (ledger) and 453 (register) of
    // "0sysinterface  ".
    void SetApplied(char ledger, char reg)
    {
        // Starts from the defaults that InterfaceRecordDefaults gives while the interfaced flag is
        // 0. The interface fields are then set over them.
        TagSysInterface r{};
        std::memcpy(r.Key, GENERAL_KEY_SYSINTERFACE, GENERAL_KEY_SIZE);
        SetInterfacedFlag(0);
        InterfaceRecordDefaults(nullptr, &r);
        r.Interfaced = 1;
        r.InterfacedChar = 'Y';
        // snprintf cuts the folder to the field's size and always ends it with a NUL.
        std::snprintf(r.AccountingFolder, sizeof r.AccountingFolder, "%s", data_.c_str());
        r.OnlineLedger = ledger;
        r.OnlineCheckRegister = reg;
        ASSERT_EQ(
            bwpstest::PutRecord(FilePath(bwps::No(bwps::FileNo::General)), r.Key, 16, &r, sizeof r),
            0);
        // The record is reloaded after the write so the loaded copy holds the new flags. The
        // interfaced flag goes back on only after that.
        LoadSysInterfaceRecord();
        SetInterfacedFlag(1);
    }
    TagSysInterface Applied()
    {
        // Reads the flags back from the general file rather than from memory, so a test sees what
        // the code under test wrote. When no record matches, the test fails and a zeroed record is
        // returned.
        for (const TagSysInterface& r :
             ReadAll<TagSysInterface>(FilePath(bwps::No(bwps::FileNo::General))))
            if (std::memcmp(r.Key, GENERAL_KEY_SYSINTERFACE, GENERAL_KEY_SIZE) == 0)
                return r;
        ADD_FAILURE() << "no 0sysinterface record";
        return TagSysInterface{};
    }
    // The store's options (the accounting company's "0System        ").
    void SetWanted(char ledger, char reg)
    {
        // Only the two online options are set; every other option byte stays zero because the
        // record is value-initialized.
        TagSystemPref system{};
        std::memcpy(system.Key, GENERAL_KEY_SYSTEM, GENERAL_KEY_SIZE);
        system.Options[OPTION_LEDGER_ONLINE] = static_cast<uint8_t>(ledger);
        system.Options[OPTION_REGISTER_ONLINE] = static_cast<uint8_t>(reg);
        ASSERT_EQ(bwpstest::PutRecord(FilePath(bwps::No(bwps::FileNo::AccountingGeneral)), &system,
                                      16, &system, sizeof system),
                  0);
    }

    // A cash sale of one product, paid by one tender.
    TagSalesHdr StoreSale(const char* invoice, const char* tender, double amount,
                          const char* ref = nullptr, uint16_t flags = 0, char type = '1')
    {
        // The header comes from postingtest::Sale. Its single tender carries the whole amount, and
        // the tendered total equals it.
        TagSalesHdr h = postingtest::Sale(invoice, type, amount);
        bwps::text::Put(h.Tender1, tender);
        h.TenderAmount1 = amount;
        h.Tendered = amount;
        // Without `ref`, the tender reference stays as Sale left it.
        if (ref != nullptr)
            bwps::text::Put(h.TenderRef1, ref);
        // Tests pass 2 here for a sale already posted by a posting run.
        h.Flags = flags;
        // One WIDGET line whose quantity takes the sign of the amount. A negative amount (a
        // refund) gives -1 unit with the same extended amount.
        PutSale(h, {{'P', "WIDGET", "", amount < 0 ? -1.0 : 1.0, amount}});
        return h;
    }
    void RemoveSale(const char* invoice)
    {
        // Only the stored header is deleted, through the record manager. This is how the tests
        // make a sale "gone" while entries keyed to it remain.
        uint16_t h = 0;
        ASSERT_EQ(BtrOpenFile(&h, FilePath(bwps::No(bwps::FileNo::SalesHeader)).c_str(), 0, 0), 0);
        // The key buffer is zero-filled, so the bytes past the invoice's length are NULs.
        char key[256] = {};
        std::memcpy(key, invoice, std::strlen(invoice));
        TagSalesHdr sale;
        ASSERT_EQ(BtrGet(B_GET_EQUAL, h, key, &sale, sizeof sale), 0);
        // B_DELETE removes the record on which the B_GET_EQUAL above positioned the file.
        ASSERT_EQ(BtrWrite(B_DELETE, h, nullptr, &sale, sizeof sale), 0);
        BtrCloseFile(h);
    }
    void Rewrite(const TagSalesHdr& sale)
    {
        // Replaces the stored header that has the same 11-byte invoice number. Tests use it to set
        // or clear a sale's ledger key.
        ASSERT_EQ(bwpstest::PutRecord(FilePath(bwps::No(bwps::FileNo::SalesHeader)), sale.InvoiceNo,
                                      11, &sale, sizeof sale),
                  0);
    }

    // A ledger transaction of journal "PO" made through CBaseGL: a debit to
    // the cash account and a credit to sales. Its key.
    int32_t WritePO(const char* source, char deleted = 'N')
    {
        CBaseGL gl;
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that
        // returns a value. A failed step still returns whatever key the object holds.
        EXPECT_TRUE(gl.OpenTables());
        EXPECT_TRUE(gl.BeginTran());
        TagGLHeader h{};
        bwps::text::Put(h.JournalCode, "PO");
        h.TranDate = 20260105;
        bwps::text::Put(h.Reference, source);
        bwps::text::Put(h.SourceDocument, source);
        h.Deleted = deleted;
        // The header is inserted before its details, inside the transaction begun above.
        gl.InsertHeader(&h);
        // One debit and one credit of 12.50 each, so the two lines balance.
        for (auto [account, side] : {std::pair{"11021", 'D'}, std::pair{"4101", 'C'}}) {
            TagLedgerDetail d{};
            bwps::text::Put(d.Account, account);
            bwps::text::Put(d.Description, "Sale");
            d.DebitCredit = side;
            d.Amount = 12.5;
            EXPECT_TRUE(gl.InsertDetail(&d)) << gl.GetError();
        }
        // Committ(true) commits the header and both lines; EndTran then closes the transaction.
        EXPECT_TRUE(gl.Committ(true)) << gl.GetError();
        gl.EndTran();
        // The key is read after the commit and narrowed to int32_t, the type the tests compare
        // with TranKey.
        return static_cast<int32_t>(gl.GetTranKey());
    }
    TagGLHeader Header(int32_t key)
    {
        // A linear search over all headers. A missing key fails the test and gives a zeroed
        // header.
        for (const TagGLHeader& h : Headers())
            if (h.TranKey == key)
                return h;
        ADD_FAILURE() << "no ledger header " << key;
        return TagGLHeader{};
    }
    void MarkPosted(int32_t key)
    {
        // Writes the header back with Posted 'Y', keyed by the 18 bytes that start at JournalCode.
        TagGLHeader h = Header(key);
        h.Posted = 'Y';
        ASSERT_EQ(bwpstest::PutRecord(FilePath(bwps::No(bwps::FileNo::LedgerHeader)), h.JournalCode,
                                      18, &h, sizeof h),
                  0);
    }
    int LiveTransactions()
    {
        // Counts headers that are not flagged deleted. The repair's markers and a transaction
        // written with deleted 'Y' do not count.
        int n = 0;
        for (const TagGLHeader& h : Headers())
            n += h.Deleted != 'Y';
        return n;
    }
    int SalesKeyCount()
    {
        // The key count from the sales header file's statistics; a failed stat fails the test.
        bwpstest::FileStat stat;
        EXPECT_TRUE(bwpstest::StatFile(FilePath(bwps::No(bwps::FileNo::SalesHeader)), stat));
        return stat.keyCount;
    }

    // Register entries.
    std::vector<TagCheckRegister> Entries()
    {
        return ReadAll<TagCheckRegister>(FilePath(bwps::No(bwps::FileNo::CheckRegister)));
    }
    bool HasEntry(int32_t key, TagCheckRegister* out = nullptr)
    {
        // Finds the first entry with the key and copies it to `out` when `out` is given.
        for (const TagCheckRegister& e : Entries())
            if (e.TranKey == key) {
                if (out != nullptr)
                    *out = e;
                return true;
            }
        return false;
    }
    TagSalesHdr Deposited(const TagSalesHdr& sale)
    {
        // UpdateFromPos works on a copy. The sale is read back from the file, so the result
        // includes anything UpdateFromPos stored, such as DepositKey1.
        TagSalesHdr copy = sale;
        CBaseCheckReg reg;
        EXPECT_TRUE(reg.UpdateFromPos(copy, false)) << FxTranscript();
        // The invoice is trimmed of its padding before the lookup.
        return ReadSale(Text(sale.InvoiceNo, 11).c_str());
    }

    bool TranscriptHas(const std::string& text) const
    {
        // A plain substring search over the whole dialog transcript.
        return std::string(FxTranscript()).find(text) != std::string::npos;
    }

    // The log sits in the data folder. Each test opens it with "wb", so it holds only that test's
    // run.
    std::string LogPath() const { return data_ + "/repair.log"; }
};

// ---- The ledger repair

TEST_F(RepairTest, LedgerRepairMarksOnlyUnpostedPOTransactionsWhoseSaleIsGone)
{
    // A "POS" transaction of an online posting whose sale gave up its key.
    TagSalesHdr online = StoreSale("S1", "CASH", 20);
    {
        // Posts the sale online; the ledger stores the new transaction's key in the sale.
        CBaseGL gl;
        ASSERT_TRUE(gl.UpdateFromSalesTran(online)) << gl.GetError() << FxTranscript();
    }
    const int32_t pos = ReadSale("S1").LedgerKey;
    ASSERT_GT(pos, 0);
    TagSalesHdr s1 = ReadSale("S1");
    // Clearing the key leaves this non-PO transaction with no sale naming it. The repair must
    // still leave it, since only unposted PO transactions are judged.
    s1.LedgerKey = 0;
    Rewrite(s1);

    // "PO" transactions: one whose sale carries its key, one whose sale is
    // gone, one posted, one deleted, one without a source document.
    TagSalesHdr kept = StoreSale("S2", "CASH", 30);
    // The sale is tied to its PO transaction by storing that transaction's key in the sale.
    const int32_t keptKey = WritePO("S2");
    kept.LedgerKey = keptKey;
    Rewrite(kept);
    // GONE names a sale that does not exist. It is the only transaction the repair is expected to
    // mark.
    const int32_t gone = WritePO("GONE");
    const int32_t posted = WritePO("GONE2");
    MarkPosted(posted);
    const int32_t deleted = WritePO("GONE3", 'Y');
    // An empty source document names no sale, and this transaction must not be marked.
    const int32_t noSource = WritePO("");
    // Counts are taken now so the test can show that the repair takes away exactly the two lines
    // of the gone transaction.
    const size_t posLines = LinesOf(Header(pos)).size();
    const int keysBefore = SalesKeyCount();
    const size_t linesBefore = AllLines().size();

    std::FILE* log = std::fopen(LogPath().c_str(), "wb");
    ASSERT_NE(log, nullptr);
    CBaseGLExt repair;
    // SetFileHandle returns the handle it replaces: none at first, then the log. Handing back null
    // detaches the log before fclose.
    EXPECT_EQ(repair.SetFileHandle(log), nullptr);
    EXPECT_TRUE(repair.FixIntegrity()) << FxTranscript();
    EXPECT_EQ(repair.SetFileHandle(nullptr), log);
    std::fclose(log);

    const TagGLHeader marker = Header(gone);
    // The marked transaction keeps its header, flagged deleted with reference DELETED, but loses
    // its lines.
    EXPECT_EQ(marker.Deleted, 'Y');
    EXPECT_EQ(Text(marker.Reference, 11), "DELETED");
    EXPECT_TRUE(LinesOf(marker).empty());
    EXPECT_EQ(AllLines().size(), linesBefore - 2) << "only the lines of the gone sale went";
    for (int32_t untouched : {pos, keptKey, posted, deleted, noSource}) {
        SCOPED_TRACE(untouched);
        EXPECT_NE(Text(Header(untouched).Reference, 11), "DELETED");
        // The POS transaction keeps its own number of lines, and each untouched PO transaction
        // keeps its two.
        EXPECT_EQ(LinesOf(Header(untouched)).size(), untouched == pos ? posLines : 2u);
    }
    const std::vector<std::string> lines = LogLines(FileText(LogPath()));
    ASSERT_EQ(lines.size(), 1u);
    // One log line per marked transaction, with its trimmed transaction number and its journal.
    EXPECT_EQ(lines[0], "Deleted GL transaction number " +
                            bwps::text::FieldTrim(marker.TranNo, 11) +
                            ", journal code PO. Invalid source transaction.");
    EXPECT_EQ(repair.GetNumRecords(), 1);
    // A ledger that has transactions opens the progress dialog; an empty one does not (see the
    // next test).
    EXPECT_TRUE(TranscriptHas("progress open RSCheckingOnlineGL")) << FxTranscript();
    // The index on the sales' ledger key lives only while the repair runs.
    EXPECT_EQ(SalesKeyCount(), keysBefore);
}

TEST_F(RepairTest, LedgerRepairOfAnEmptyLedgerOpensNoDialogAndOfAStoreOfflineFails)
{
    CBaseGLExt repair;
    // With no transactions the repair succeeds, opens no dialog and counts nothing.
    EXPECT_TRUE(repair.FixIntegrity());
    EXPECT_FALSE(TranscriptHas("RSCheckingOnlineGL")) << FxTranscript();
    EXPECT_EQ(repair.GetNumRecords(), 0);

    WritePO("GONE");
    // The ledger is no longer applied, so the repair refuses and the gone transaction stays live.
    SetApplied('N', 'Y');
    CBaseGLExt offline;
    EXPECT_FALSE(offline.FixIntegrity());
    EXPECT_EQ(LiveTransactions(), 1);
}

// A sale that another station holds is not taken for a missing one: the
// repair stops, says so, and marks nothing.
TEST_F(RepairTest, LedgerRepairMarksNothingWhenASaleCannotBeRead)
{
    TagSalesHdr held = StoreSale("S1", "CASH", 20);
    held.LedgerKey = WritePO("S1");
    Rewrite(held);
    WritePO("GONE");
    // The key is the invoice in an 11-byte, zero-padded buffer.
    char invoice[11] = "S1";
    // HeldRecord locks the sale's header the way another station would.
    bwpstest::HeldRecord other(FilePath(bwps::No(bwps::FileNo::SalesHeader)), 0, invoice,
                               sizeof invoice);
    ASSERT_TRUE(other.Locked());

    std::FILE* log = std::fopen(LogPath().c_str(), "wb");
    CBaseGLExt repair;
    repair.SetFileHandle(log);
    EXPECT_FALSE(repair.FixIntegrity());
    std::fclose(log);
    // Both S1's transaction and GONE stay live.
    EXPECT_EQ(LiveTransactions(), 2);
    const std::vector<std::string> lines = LogLines(FileText(LogPath()));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Could not check GL transaction number"), std::string::npos);
    EXPECT_TRUE(TranscriptHas("84")) << FxTranscript();

    // After the lock is released, a new repair marks GONE and leaves S1's transaction.
    other.Release();
    CBaseGLExt again;
    EXPECT_TRUE(again.FixIntegrity());
    EXPECT_EQ(LiveTransactions(), 1);
}

TEST_F(RepairTest, EscStopsTheLedgerRepairBetweenTransactions)
{
    std::vector<int32_t> keys;
    // Three transactions whose sales do not exist, each of them one to be marked.
    for (const char* source : {"GONE1", "GONE2", "GONE3"})
        keys.push_back(WritePO(source));
    // The script waits once and then presses Esc. The log shows that the repair sees the key after
    // its second mark.
    FxScriptLoad("wait\nkey Esc\n");
    std::FILE* log = std::fopen(LogPath().c_str(), "wb");
    CBaseGLExt repair;
    repair.SetFileHandle(log);
    EXPECT_FALSE(repair.FixIntegrity());
    std::fclose(log);
    const std::vector<std::string> lines = LogLines(FileText(LogPath()));
    // Two deletions and then the cancel line; GetNumRecords is expected to equal the three log
    // lines.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("Deleted GL transaction"), std::string::npos);
    EXPECT_NE(lines[1].find("Deleted GL transaction"), std::string::npos);
    EXPECT_NE(lines[2].find("cancelled"), std::string::npos);
    EXPECT_EQ(repair.GetNumRecords(), 3);
    EXPECT_EQ(Header(keys[2]).Deleted, 'N') << "the transaction after Esc stays";
}

// ---- The ledger's online switch

TEST_F(RepairTest, VerifyGLOnLineBringsTheAppliedFlagInLineWithTheOption)
{
    StoreSale("S1", "CASH", 20);
    StoreSale("S2", "CHECK", 30);
    StoreSale("S3", "CASH", 40, nullptr, 2);  // posted by a posting run
    // A void sale (type 'V').
    StoreSale("S4", "CASH", 50, nullptr, 0, 'V');
    // The ledger flag is off, matching the first step's wanted 'N'.
    SetApplied('N', 'Y');
    struct Step {
        const char* name;
        char wanted;
        const char* script;
        bool result;
        char applied;
        const char* asked;
        int live;  // ledger transactions that are not markers
    } steps[] = {
        {"option and flag agree: nothing asked", 'N', "", true, 'N', nullptr, 0},
        {"turned on, Continue: every unposted sale posted", 'Y', "key Enter\n", true, 'Y',
         "RSASKGLONLINE", 2},
        {"turned off, Continue: their transactions go", 'N', "key Enter\n", true, 'N',
         "RSAskGLUNDO", 0},
        {"turned on, Exit: nothing changes", 'Y', "key Tab\nkey Enter\n", false, 'N',
         "RSASKGLONLINE", 0},
    };
    // The steps run in order against one store. Each starts from the flag, transactions and sale
    // keys that the step before it left, so the order cannot change.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        SetWanted(step.wanted, 'Y');
        FxTranscriptClear();
        // Enter takes Continue and Tab then Enter takes Exit, as the step names show.
        FxScriptLoad(step.script);
        {
            // The ledger object is destroyed before the flag and the transactions are read back.
            CBaseGL gl;
            EXPECT_EQ(gl.VerifyGLOnLine(), step.result) << FxTranscript();
        }
        EXPECT_EQ(Applied().OnlineLedger, step.applied);
        EXPECT_EQ(LiveTransactions(), step.live);
        if (step.asked != nullptr)
            EXPECT_TRUE(TranscriptHas(std::string("window name ") + step.asked)) << FxTranscript();
        else
            EXPECT_FALSE(TranscriptHas("window name RS")) << FxTranscript();
        // S1 and S2 hold ledger keys exactly when the step leaves posted transactions: 2 after
        // turning on, 0 otherwise.
        const bool on = step.live > 0;
        EXPECT_EQ(ReadSale("S1").LedgerKey > 0, on);
        EXPECT_EQ(ReadSale("S2").LedgerKey > 0, on);
        // Unary plus hands EXPECT_EQ the field's value rather than a reference to the record
        // field. S3 (already posted) and S4 (void) never get a key.
        EXPECT_EQ(+ReadSale("S3").LedgerKey, 0);
        EXPECT_EQ(+ReadSale("S4").LedgerKey, 0);
    }
}

// Turning the option on writes the sales one by one; when one fails, those
// written before it are taken out again before the flag goes back off.
TEST_F(RepairTest, TurningTheLedgerOnThatFailsMidwayLeavesNoTransactions)
{
    StoreSale("S1", "CASH", 20);
    StoreSale("S2", "CASH", 30);
    SetApplied('N', 'Y');
    // S2 is locked, so turning the ledger on fails after S1 has been written.
    char invoice[11] = "S2";
    bwpstest::HeldRecord other(FilePath(bwps::No(bwps::FileNo::SalesHeader)), 0, invoice,
                               sizeof invoice);
    ASSERT_TRUE(other.Locked());
    FxScriptLoad("key Enter\n");
    {
        CBaseGL gl;
        // VerifyGLOnLine still returns true here. The failure shows only in its message, the flag
        // and the sale keys.
        EXPECT_TRUE(gl.VerifyGLOnLine());
    }
    EXPECT_TRUE(TranscriptHas("The online general ledger could not be turned on"))
        << FxTranscript();
    EXPECT_EQ(Applied().OnlineLedger, 'N');
    EXPECT_EQ(LiveTransactions(), 0);
    // S1's key is cleared again once its transaction has been taken out.
    EXPECT_EQ(+ReadSale("S1").LedgerKey, 0);
}

// ---- The check-register repair

TEST_F(RepairTest, RegisterRepairVoidsOrDeletesEntriesWithoutTheirSale)
{
    // BANK2 first deposits to 11031, one of the fixture's register banks.
    PutTender("BANK2", "11031");
    // Each sale is deposited through the register. S3 is a refund of 20 whose tender reference is
    // CHK9.
    const TagSalesHdr kept = Deposited(StoreSale("S1", "CASH", 60));
    const TagSalesHdr gone = Deposited(StoreSale("S2", "CASH", 30));
    const TagSalesHdr refund = Deposited(StoreSale("S3", "CASH", -20, "CHK9"));
    const TagSalesHdr moved = Deposited(StoreSale("S4", "BANK2", 40));
    const TagSalesHdr posted = Deposited(StoreSale("S5", "CASH", 70));
    // S5's deposit is posted, and the repair is expected to leave it after its sale goes.
    ASSERT_TRUE(CBaseCheckReg().Post(posted.DepositKey1));
    // A numbered check of a sale that is gone, and an entry of a ledger
    // transaction.
    TagCheckRegister check{};
    bwps::text::Put(check.Account, "11031");
    bwps::text::Put(check.CheckNo, "1001");
    check.Kind = 'C';
    check.KindDigit = '3';
    check.Amount = 15;
    check.Source = 'S';
    check.Posted = 'N';
    CBaseCheckReg inserter;
    ASSERT_TRUE(inserter.InsertReg(check));
    const int32_t checkKey = static_cast<int32_t>(inserter.GetTranKey());
    // A copy with no check number, kind 'D' and source 'G', standing for an entry of a ledger
    // transaction.
    TagCheckRegister ledger = check;
    bwps::text::Put(ledger.CheckNo, "");
    ledger.Kind = 'D';
    ledger.Source = 'G';
    ASSERT_TRUE(inserter.InsertReg(ledger));
    const int32_t ledgerKey = static_cast<int32_t>(inserter.GetTranKey());

    // Entries are captured before the repair so that the expected log lines use the values the
    // repair found; a voided entry's fields change.
    std::map<int32_t, TagCheckRegister> entries;
    for (const TagCheckRegister& e : Entries())
        entries[+e.TranKey] = e;
    // S2, S3 and S5 are deleted; S1 and S4 stay.
    RemoveSale("S2");
    RemoveSale("S3");
    RemoveSale("S5");
    PutTender("BANK2", "11021");  // S4's tender now names another bank

    std::FILE* log = std::fopen(LogPath().c_str(), "wb");
    CBaseCheckRegExt repair;
    repair.SetFileHandle(log);
    EXPECT_TRUE(repair.FixIntegrity()) << FxTranscript();
    std::fclose(log);

    struct Want {
        const char* name;
        int32_t key;
        bool present;
        char kind;  // when present
    } wants[] = {
        {"sale still there", kept.DepositKey1, true, 'D'},
        {"sale gone: deposit deleted", gone.DepositKey1, false, 0},
        {"sale gone: withdrawal voided", refund.DepositKey1, true, 'V'},
        {"tender of another bank: deposit deleted", moved.DepositKey1, false, 0},
        {"posted: left", posted.DepositKey1, true, 'D'},
        {"numbered check without sale: voided", checkKey, true, 'V'},
        {"entry of a ledger transaction: left", ledgerKey, true, 'D'},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(w.name);
        TagCheckRegister e{};
        // If an entry is present or absent against expectation, this row stops.
        ASSERT_EQ(HasEntry(w.key, &e), w.present);
        if (!w.present)
            continue;
        EXPECT_EQ(e.Kind, w.kind);
        // A voided entry keeps its row, with amount 0, second reference VOID and Posted 'Y'.
        if (w.kind == 'V') {
            EXPECT_DOUBLE_EQ(+e.Amount, 0.0);
            EXPECT_EQ(Text(e.Reference2, 11), "VOID");
            EXPECT_EQ(e.Posted, 'Y');
        }
    }
    const std::vector<std::string> lines = LogLines(FileText(LogPath()));
    // One log line for each entry the repair changed, matching GetNumRecords.
    EXPECT_EQ(static_cast<int>(lines.size()), repair.GetNumRecords());
    // The expected log text of an entry, built from its trimmed check number and account.
    auto line = [&](const char* verb, const TagCheckRegister& e) {
        return std::string(verb) + " check number " + Text(e.CheckNo, sizeof e.CheckNo) +
               " from account " + Text(e.Account, sizeof e.Account) +
               ". Invalid source transaction.";
    };
    std::vector<std::string> want = {
        line("Deleted", entries.at(+gone.DepositKey1)),
        line("Voided", entries.at(+refund.DepositKey1)),
        line("Deleted", entries.at(+moved.DepositKey1)),
        line("Voided", entries.at(checkKey)),
    };
    // Both sides are sorted because the test does not fix the order in which the repair changes
    // entries.
    std::vector<std::string> sorted = lines;
    std::sort(sorted.begin(), sorted.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(sorted, want);
    // The refund's check number came from its tender reference.
    EXPECT_EQ(Text(entries.at(+refund.DepositKey1).CheckNo, 9), "CHK9");
}

TEST_F(RepairTest, RegisterRepairOfAnEmptyRegisterOpensNoDialog)
{
    CBaseCheckRegExt repair;
    // An empty register succeeds without the progress dialog.
    EXPECT_TRUE(repair.FixIntegrity());
    EXPECT_FALSE(TranscriptHas("RSCheckingOnlineCK")) << FxTranscript();
}

// A sale that another station holds is not judged: its deposit (whose
// tender moved to another bank) stays until the sale can be read.
TEST_F(RepairTest, RegisterRepairChangesNothingWhileASaleIsLocked)
{
    // The deposit is made while BANK2 names 11031. BANK2 then moves to 11021, so the deposit no
    // longer matches its sale's tender.
    PutTender("BANK2", "11031");
    const TagSalesHdr moved = Deposited(StoreSale("S1", "BANK2", 40));
    PutTender("BANK2", "11021");
    const std::vector<TagCheckRegister> before = Entries();
    {
        char invoice[11] = "S1";
        bwpstest::HeldRecord other(FilePath(bwps::No(bwps::FileNo::SalesHeader)), 0, invoice,
                                   sizeof invoice);
        ASSERT_TRUE(other.Locked());
        CBaseCheckRegExt repair;
        EXPECT_FALSE(repair.FixIntegrity());
        const std::vector<TagCheckRegister> after = Entries();
        ASSERT_EQ(after.size(), before.size());
        // A byte-for-byte comparison shows that the failed repair changed no entry.
        EXPECT_EQ(std::memcmp(after.data(), before.data(), sizeof after[0] * after.size()), 0);
    }
    // The lock ended with the HeldRecord's scope, so this repair deletes the same deposit.
    CBaseCheckRegExt repair;
    EXPECT_TRUE(repair.FixIntegrity());
    EXPECT_FALSE(HasEntry(moved.DepositKey1));
}

// ---- The verification runs

class VerificationRunTest : public RepairTest {
protected:
    // The runs write these fixed log names in the data folder.
    std::string GLLog() const { return data_ + "/ONLINEGL.LOG"; }
    std::string CKLog() const { return data_ + "/ONLINECK.LOG"; }
};

TEST_F(VerificationRunTest, ACleanStoreGetsTheOneLineLog)
{
    StoreSale("S1", "CASH", 20);
    // A clean store: the run returns 0 and its log holds the single line.
    EXPECT_EQ(BWPSVerifyOnlineGenLedger(program_.c_str(), data_.c_str()), 0) << FxTranscript();
    EXPECT_EQ(LogLines(FileText(GLLog())),
              std::vector<std::string>{"No invalid transactions were detected in the GL."});
    EXPECT_GT(+ReadSale("S1").LedgerKey, 0) << "the verification posts the unposted sale";

    // The register run then deposits the same sale.
    EXPECT_EQ(BWPSVerifyOnlineCheckRegister(program_.c_str(), data_.c_str()), 0) << FxTranscript();
    EXPECT_EQ(LogLines(FileText(CKLog())),
              std::vector<std::string>{
                  "No invalid source transactions were detected in the check register."});
    EXPECT_GT(+ReadSale("S1").DepositKey1, 0);
}

TEST_F(VerificationRunTest, RepairsAreLoggedAndAFailedRepairAnswers32)
{
    WritePO("GONE");
    EXPECT_EQ(BWPSVerifyOnlineGenLedger(program_.c_str(), data_.c_str()), 0) << FxTranscript();
    std::vector<std::string> lines = LogLines(FileText(GLLog()));
    ASSERT_EQ(lines.size(), 1u);
    // rfind at position 0 checks that the line begins with the text.
    EXPECT_EQ(lines[0].rfind("Deleted GL transaction number", 0), 0u);

    // A sale that cannot be read stops the repair: the run says it failed,
    // although the verification after it (which passes over the posted
    // sale) succeeds.
    TagSalesHdr held = StoreSale("S1", "CASH", 20, nullptr, 2);
    held.LedgerKey = WritePO("S1");
    Rewrite(held);
    char invoice[11] = "S1";
    bwpstest::HeldRecord other(FilePath(bwps::No(bwps::FileNo::SalesHeader)), 0, invoice,
                               sizeof invoice);
    ASSERT_TRUE(other.Locked());
    // 32 means the repair failed, although the verification after it passed.
    EXPECT_EQ(BWPSVerifyOnlineGenLedger(program_.c_str(), data_.c_str()), 32);
    lines = LogLines(FileText(GLLog()));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("Could not check"), std::string::npos);
}

TEST_F(VerificationRunTest, RefusesToRunInsideAnOpenSession)
{
    // The runs are started while this session is open.
    ASSERT_EQ(BWPSStartSession(program_.c_str(), data_.c_str()), 1);
    // The client configuration and the session data path are captured before and after, to show
    // that the refused runs leave the open session as it was.
    uint8_t before[RECMAN_CLIENT_BLOCK], after[RECMAN_CLIENT_BLOCK];
    BtrGetClientConfig(before);
    const std::string dataPath = GetSessionPaths()->DataPath;
    EXPECT_EQ(BWPSVerifyOnlineGenLedger(program_.c_str(), data_.c_str()), 32);
    EXPECT_EQ(BWPSVerifyOnlineCheckRegister(program_.c_str(), data_.c_str()), 32);
    BtrGetClientConfig(after);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0) << "the open session stays";
    EXPECT_EQ(GetSessionPaths()->DataPath, dataPath);
    // A refused run writes no log.
    EXPECT_FALSE(fs::exists(GLLog()));
    EXPECT_FALSE(fs::exists(CKLog()));
    BWPSStopSession();
}

TEST_F(VerificationRunTest, ALogThatCannotBeCreatedIsReportedAndTheRunGoesOn)
{
    WritePO("GONE");
    // A directory with a child sits at the log's path, so the log file cannot be created there.
    fs::create_directories(GLLog() + "/in-the-way");
    EXPECT_EQ(BWPSVerifyOnlineGenLedger(program_.c_str(), data_.c_str()), 0);
    EXPECT_TRUE(TranscriptHas("could not be created")) << FxTranscript();
    // The gone transaction is marked anyway.
    EXPECT_EQ(LiveTransactions(), 0) << "the repair ran without its log";
}

// Nothing verified is not a verification passed: 33, never 0.
TEST_F(VerificationRunTest, AStoreWithTheOptionOffIsToldAndWritesNoLog)
{
    // Both online flags are off.
    SetApplied('N', 'N');
    EXPECT_EQ(BWPSVerifyOnlineGenLedger(program_.c_str(), data_.c_str()), 33);
    // The run explains when it will run instead of verifying.
    EXPECT_TRUE(TranscriptHas("will run only when")) << FxTranscript();
    EXPECT_FALSE(fs::exists(GLLog()));
    EXPECT_EQ(BWPSVerifyOnlineCheckRegister(program_.c_str(), data_.c_str()), 33);
    EXPECT_FALSE(fs::exists(CKLog()));
}

}  // namespace
