// Verification of the transaction files: documents whose lines do not add
// up to their total go (invoices become voids), lines without a header go,
// and each file's list says what was done.
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/records/assemblies.h"
#include "bwps/records/sales.h"
#include "bwps/stations.h"
#include "extensions/utilities/utilities.h"
#include "extensions/utilities/verify_records.h"
#include "fx.h"
#include "host/sample_store.h"
#include "recman.h"
#include "tests/extensions/utilities/fixture.h"

namespace fs = std::filesystem;
using bwps::FileNo;
using bwps::No;

namespace utiltest {
namespace {

// Reads the whole file into a string. A missing file gives an empty string, because the stream
// fails and the iterator starts at its end.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The helpers insert header and detail records with only the fields the verify passes read, then
// call the passes with the base fixture's context_ and interrupted_.
class VerifyTest : public UtilitiesTest {
protected:
    // A list of the verification, read from the company's folder.
    std::string ReadText(const char* name) const { return ReadFile(data_ + "/" + name); }
    void Layaway(const char* number, double total)
    {
        LayawayRecord h{};
        std::snprintf(h.Number, sizeof h.Number, "%s", number);
        h.Total = total;
        ASSERT_EQ(Insert(No(FileNo::LayawayHeader), &h, sizeof h), 0);
    }
    // The line type decides whether the amount counts toward the total. In the first test below
    // 'P' counts and 'D' does not.
    void LayawayLine(const char* number, char type, double amount)
    {
        LayawayLineRecord l{};
        std::snprintf(l.Number, sizeof l.Number, "%s", number);
        l.LineType = type;
        l.Amount = amount;
        ASSERT_EQ(Insert(No(FileNo::LayawayDetail), &l, sizeof l), 0);
    }
    // FirstLineOffset is -1 and the flag is set, so this header's lines are sought in the detail
    // data file. The cut-register test sets neither and points into a register file instead.
    void Document(FileNo file, const char* number, char type, double total)
    {
        TagSalesHdr h{};
        std::snprintf(h.InvoiceNo, sizeof h.InvoiceNo, "%s", number);
        h.Type = type;
        h.Subtotal = total;
        h.FirstLineOffset = -1;
        h.Flags = SALES_LINES_IN_DATA_FILE;
        ASSERT_EQ(Insert(No(file), &h, sizeof h), 0);
    }
    void DocumentLine(FileNo file, const char* number, int16_t line, char kind, double amount)
    {
        TagSalesDetail l{};
        std::snprintf(l.InvoiceNo, sizeof l.InvoiceNo, "%s", number);
        l.LineNo = line;
        l.Kind = kind;
        l.LineAmount = amount;
        ASSERT_EQ(Insert(No(file), &l, sizeof l), 0);
    }
    // The demo's sample store, sales and quote stored by the sale writer.
    void StoreSampleStore()
    {
        std::string error;
        // Adapts FilePath to the callback AddSampleStore takes, mapping a file number to its path.
        // On failure, error holds the reason, which is printed.
        const host::FilePath path = [&](FileNo file) { return FilePath(No(file)); };
        ASSERT_TRUE(host::AddSampleStore(path, data_, 20240315, error)) << error;
    }
    // Removes one line (invoice number and line number) of a detail file.
    void DeleteLine(FileNo file, const char* number, int16_t line)
    {
        uint16_t handle = 0;
        ASSERT_EQ(BtrOpenFile(&handle, FilePath(No(file)).c_str(), 0, 0), 0);
        uint8_t key[256] = {};
        std::snprintf(reinterpret_cast<char*>(key), 11, "%s", number);
        std::memcpy(key + 11, &line, sizeof line);
        TagSalesDetail l{};
        EXPECT_EQ(BtrGet(B_GET_EQUAL, handle, key, &l, sizeof l), 0);
        EXPECT_EQ(BtrWrite(B_DELETE, handle, nullptr, &l, 0), 0);
        BtrCloseFile(handle);
    }
    // Each record is read as a C string up to its first zero byte, which yields the number field
    // stored at its start. For example, "L1" followed by zeros gives "L1".
    std::vector<std::string> Numbers(FileNo file)
    {
        std::vector<std::string> numbers;
        for (const std::string& r : Records(FilePath(No(file))))
            numbers.push_back(std::string(r.c_str()));
        return numbers;
    }
};

TEST_F(VerifyTest, LayawaysWhoseCountedLinesMissTheTotalGoWithTheirOrphanLines)
{
    Layaway("L1", 30.0);  // 10 + 20, the 'D' line not counted
    LayawayLine("L1", 'P', 10.0);
    LayawayLine("L1", 'P', 20.0);
    LayawayLine("L1", 'D', 5.0);
    Layaway("L2", 50.0);  // its lines give 10
    LayawayLine("L2", 'P', 10.0);
    Layaway("L3", 0.0);           // no counted line and a zero total
    LayawayLine("L9", 'P', 1.0);  // no header
    // The single Continue answers the question the pass asks before it changes anything.
    Script("answer Continue\n");
    EXPECT_EQ(VerifyLayaways(&context_, &interrupted_), VERIFY_DONE);
    EXPECT_EQ(Numbers(FileNo::LayawayHeader), (std::vector<std::string>{"L1", "L3"}));
    // All three L1 lines stay, including the uncounted 'D' line.
    EXPECT_EQ(Numbers(FileNo::LayawayDetail), (std::vector<std::string>{"L1", "L1", "L1"}));
    // The number is padded to 10 characters and then followed by a space. "L2" gets 8 spaces of
    // padding plus the separator, the same width as "0000001002 " in the sale-writer test. Header
    // deletions come first, then orphan lines.
    EXPECT_EQ(ReadText("verlay.txt"),
              "     Layaway #L2         was deleted \n"
              "  Detail Record for Layaway #L2         was deleted \n"
              "  Detail Record for Layaway #L9         was deleted \n");
}

TEST_F(VerifyTest, ARunWithoutRemovalsWritesOnlyTheAllFoundLine)
{
    struct Case {
        const char* name;
        int (*verify)(UtilityRunContext*, int32_t*);
        const char* list;
        const char* line;
    };
    // Each case pairs a pass with the list it writes and the single line a run with no removals
    // leaves there.
    const Case cases[] = {
        {"layaways", &VerifyLayaways, "verlay.txt", "  All Layaways Found OK. None deleted \n"},
        {"quotes", &VerifyQuotes, "verquote.txt", "     All Quotes Found OK. None deleted \n"},
        {"invoices", &VerifyInvoices, "versale.txt", "     All Invoices Found OK. None deleted \n"},
    };
    // Q1 has a zero total and no lines, and Q2's one line matches its 12.5. I1 has a total of
    // 0.0005 and no lines, yet still passes, so a difference that small is tolerated.
    Document(FileNo::QuoteHeader, "Q1", 1, 0.0);
    Document(FileNo::QuoteHeader, "Q2", 1, 12.5);
    DocumentLine(FileNo::QuoteDetail, "Q2", 1, 'P', 12.5);
    Document(FileNo::SalesHeader, "I1", 1, 0.0005);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script("answer Continue\n");
        EXPECT_EQ(c.verify(&context_, &interrupted_), VERIFY_DONE);
        EXPECT_EQ(ReadText(c.list), c.line);
        // in the company's folder, not where the program was started
        EXPECT_FALSE(fs::exists(startedIn_ + "/" + c.list));
    }
}

// A link left in a list's place is not followed: the file it leads to stays
// as it was, and the lines go to the message log only.
TEST_F(VerifyTest, ALinkInTheListsPlaceIsNotFollowed)
{
    // A file outside the data folder holds "kept", and a symbolic link to it takes the list's
    // name.
    const std::string outside = scratch_.path() + "/outside.txt";
    std::ofstream(outside) << "kept";
    fs::create_symlink(outside, data_ + "/verlay.txt");
    Layaway("L2", 50.0);
    // Continue answers the question, and Enter dismisses the message that the list cannot be
    // created.
    Script("answer Continue\nkey Enter\n");
    EXPECT_EQ(VerifyLayaways(&context_, &interrupted_), VERIFY_DONE);
    // The unsound L2 is still deleted, although its list line cannot be written.
    EXPECT_TRUE(Numbers(FileNo::LayawayHeader).empty());
    EXPECT_EQ(ReadFile(outside), "kept");
    EXPECT_TRUE(fs::is_symlink(data_ + "/verlay.txt"));
    EXPECT_NE(std::string(FxTranscript()).find("list file cannot be created"), std::string::npos)
        << FxTranscript();
}

TEST_F(VerifyTest, ADeclinedQuestionLeavesEveryFileAndWritesNoList)
{
    Layaway("L2", 50.0);
    Script("answer Cancel\n");
    // Cancel makes the pass return VERIFY_DECLINED, with the header still present and no list
    // created.
    EXPECT_EQ(VerifyLayaways(&context_, &interrupted_), VERIFY_DECLINED);
    EXPECT_EQ(Numbers(FileNo::LayawayHeader).size(), 1u);
    EXPECT_FALSE(fs::exists(data_ + "/verlay.txt"));
}

TEST_F(VerifyTest, UnsoundInvoiceStaysAsAVoidAndIsListed)
{
    // I2's one line gives 15 against 40, so it is voided. I3's 'P' line matches its 15 while the
    // 'M' line of 99 is not counted, so it stays. I7 is an orphan line, so it is deleted.
    Document(FileNo::SalesHeader, "I2", 1, 40.0);
    DocumentLine(FileNo::SalesDetail, "I2", 1, 'P', 15.0);
    Document(FileNo::SalesHeader, "I3", 1, 15.0);
    DocumentLine(FileNo::SalesDetail, "I3", 1, 'P', 15.0);
    DocumentLine(FileNo::SalesDetail, "I3", 2, 'M', 99.0);
    DocumentLine(FileNo::SalesDetail, "I7", 1, 'P', 1.0);  // no header
    Script("answer Continue\n");
    EXPECT_EQ(VerifyInvoices(&context_, &interrupted_), VERIFY_DONE);
    const auto headers = Records(FilePath(No(FileNo::SalesHeader)));
    // Two headers remain, because a voided invoice is rewritten rather than removed.
    ASSERT_EQ(headers.size(), 2u);
    TagSalesHdr voided;
    // The first record returned is I2, rewritten as a void with an empty subtotal and no line
    // offset.
    std::memcpy(&voided, headers[0].data(), sizeof voided);
    EXPECT_STREQ(voided.InvoiceNo, "I2");
    EXPECT_EQ(voided.Type, 'V');
    EXPECT_STREQ(voided.CustomerName, "Voided by Editor");
    // The unary plus passes a copy of the field to EXPECT_EQ rather than a reference to it.
    EXPECT_EQ(+voided.Subtotal, 0.0);
    EXPECT_EQ(+voided.FirstLineOffset, -1);
    EXPECT_EQ(ReadText("versale.txt"),
              "     Invoice #I2         was deleted \n"
              "     Detail Record for Invoice #I7         was deleted \n");
}

// The sales and quote of the sale writer the demo uses pass the check as
// they stand: nothing voided, nothing deleted, one sale's lines still in
// its register's file.
TEST_F(VerifyTest, SalesAndQuotesOfTheSaleWriterPassTheCheck)
{
    // The sample store is written first, and every record of the four files is captured so the run
    // can be compared byte for byte.
    StoreSampleStore();
    const FileNo files[] = {FileNo::SalesHeader, FileNo::SalesDetail, FileNo::QuoteHeader,
                            FileNo::QuoteDetail};
    std::vector<std::vector<std::string>> before;
    for (FileNo f : files)
        before.push_back(Records(FilePath(No(f))));
    // These counts confirm the sample store wrote six sales headers and one quote header before
    // verification is judged.
    ASSERT_EQ(before[0].size(), 6u);
    ASSERT_EQ(before[2].size(), 1u);
    // Each of the two passes asks once, so two Continue answers are queued.
    Script("answer Continue\nanswer Continue\n");
    EXPECT_EQ(VerifyInvoices(&context_, &interrupted_), VERIFY_DONE);
    EXPECT_EQ(VerifyQuotes(&context_, &interrupted_), VERIFY_DONE);
    for (size_t i = 0; i < std::size(files); ++i)
        EXPECT_EQ(Records(FilePath(No(files[i]))), before[i]) << No(files[i]);
    EXPECT_EQ(ReadText("versale.txt"), "     All Invoices Found OK. None deleted \n");
    EXPECT_EQ(ReadText("verquote.txt"), "     All Quotes Found OK. None deleted \n");
}

// A sale or quote of the sale writer that lost a counted line no longer
// adds up: the sale becomes a void, the quote goes.
TEST_F(VerifyTest, ASaleOrQuoteOfTheSaleWriterThatLostALineIsCaught)
{
    struct Case {
        const char* name;
        FileNo header, detail;
        const char* number;
        int16_t line;
        int (*verify)(UtilityRunContext*, int32_t*);
        const char* list;
        const char* listed;
    };
    const Case cases[] = {
        {"the billing line of the sale on account", FileNo::SalesHeader, FileNo::SalesDetail,
         "0000001002", 2, &VerifyInvoices, "versale.txt",
         "     Invoice #0000001002 was deleted \n"},
        {"the service line of the quote", FileNo::QuoteHeader, FileNo::QuoteDetail, "Q000000001", 2,
         &VerifyQuotes, "verquote.txt", "     Quote #Q000000001 was deleted \n"},
    };
    StoreSampleStore();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteLine(c.detail, c.number, c.line);
        Script("answer Continue\n");
        EXPECT_EQ(c.verify(&context_, &interrupted_), VERIFY_DONE);
        EXPECT_EQ(ReadText(c.list).find(c.listed), 0u) << ReadText(c.list);
    }
    // The short quote is removed outright, leaving no quote header.
    const auto numbers = Numbers(FileNo::QuoteHeader);
    EXPECT_TRUE(numbers.empty());
    // Only 0000001002 and 0000001004 may be voids. The test above shows verification voids nothing
    // in the stored set, so 0000001004 must already be stored as a void.
    for (const std::string& r : Records(FilePath(No(FileNo::SalesHeader)))) {
        TagSalesHdr h;
        std::memcpy(&h, r.data(), sizeof h);
        EXPECT_EQ(h.Type == 'V', std::string(h.InvoiceNo) == "0000001002" ||
                                     std::string(h.InvoiceNo) == "0000001004")
            << h.InvoiceNo;
    }
}

TEST_F(VerifyTest, MarkerPairKeepsPlaceholdersAndRemovesWhatLostItsPartner)
{
    // Headers are built from raw bytes: the number at offset 0 (10 characters plus a terminator)
    // and the description at offset 26. The memset also clears any padding the braces leave.
    auto header = [&](const char* number, const char* description) {
        TagAssemblyHeader h{};
        std::memset(&h, 0, sizeof h);
        std::snprintf(reinterpret_cast<char*>(&h), 11, "%s", number);
        std::snprintf(reinterpret_cast<char*>(&h) + 26, 11, "%s", description);
        ASSERT_EQ(Insert(No(FileNo::AssemblyHeader), &h, sizeof h), 0);
    };
    // A line holds the number at offset 0 and its 2-byte line number at offset 11.
    auto line = [&](const char* number, int16_t n) {
        TagAssemblyLine l{};
        std::memset(&l, 0, sizeof l);
        std::snprintf(reinterpret_cast<char*>(&l), 11, "%s", number);
        std::memcpy(reinterpret_cast<char*>(&l) + 11, &n, 2);
        ASSERT_EQ(Insert(No(FileNo::AssemblyDetail), &l, sizeof l), 0);
    };
    // A1 has a line, so it stays. A2's "DELETED" description makes it a placeholder: it stays, but
    // its two lines go. A3 has no lines and A4's line has no header, so both go.
    header("A1", "KIT");  // with lines: kept
    line("A1", 1);
    header("A2", "DELETED");  // placeholder: kept, its lines go
    line("A2", 1);
    line("A2", 2);
    header("A3", "KIT");  // no lines: goes
    line("A4", 1);        // no header: goes
    // No answer is scripted for this pass, and success here is 0 rather than VERIFY_DONE.
    EXPECT_EQ(VerifyMarkerPairAsth(&context_, &interrupted_), 0);
    EXPECT_EQ(Numbers(FileNo::AssemblyHeader), (std::vector<std::string>{"A1", "A2"}));
    EXPECT_EQ(Numbers(FileNo::AssemblyDetail), (std::vector<std::string>{"A1"}));
}

// The n-th record stored in a (closed) data file made unreadable: its bytes
// no longer have the file's record length.
void DamageRecord(const std::string& path, int position)
{
    // The data file is opened as an SQLite database. The stored bytes of the record whose pos
    // equals position in table rec are replaced by a short blob of a different length.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const std::string sql =
        "UPDATE rec SET data = X'4C3100' WHERE pos = " + std::to_string(position);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    // sqlite3_free does nothing when error is still null, so it can be called unconditionally.
    sqlite3_free(error);
    sqlite3_close(db);
}

// A record that cannot be read says nothing about its partner: the pass
// stops with the error and deletes nothing.
TEST_F(VerifyTest, ARecordThatCannotBeReadDeletesNothing)
{
    struct Case {
        const char* name;
        // Each case stores its records and damages one of them, then runs its pass through a
        // lambda that captures the fixture.
        std::function<void()> store;
        std::function<int()> verify;
        FileNo header, detail;
    };
    const Case cases[] = {
        {"a layaway line",
         [&] {
             Layaway("L1", 10.0);
             LayawayLine("L1", 'P', 10.0);
             DamageRecord(FilePath(No(FileNo::LayawayDetail)), 1);
         },
         [&] { return VerifyLayaways(&context_, &interrupted_); }, FileNo::LayawayHeader,
         FileNo::LayawayDetail},
        {"the header of a quote line",
         [&] {
             Document(FileNo::QuoteHeader, "Q1", 1, 0.0);
             DocumentLine(FileNo::QuoteDetail, "Q1", 1, 'M', 0.0);
             DamageRecord(FilePath(No(FileNo::QuoteHeader)), 1);
         },
         [&] { return VerifyQuotes(&context_, &interrupted_); }, FileNo::QuoteHeader,
         FileNo::QuoteDetail},
        {"an assembly line",
         [&] {
             TagAssemblyHeader h{};
             std::snprintf(reinterpret_cast<char*>(&h), 11, "%s", "A1");
             std::snprintf(reinterpret_cast<char*>(&h) + 26, 11, "%s", "KIT");
             ASSERT_EQ(Insert(No(FileNo::AssemblyHeader), &h, sizeof h), 0);
             TagAssemblyLine l{};
             std::snprintf(reinterpret_cast<char*>(&l), 11, "%s", "A1");
             ASSERT_EQ(Insert(No(FileNo::AssemblyDetail), &l, sizeof l), 0);
             DamageRecord(FilePath(No(FileNo::AssemblyDetail)), 1);
         },
         [&] { return VerifyMarkerPairAsth(&context_, &interrupted_); }, FileNo::AssemblyHeader,
         FileNo::AssemblyDetail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.store();
        // Counts taken after the damage and before the run; both files must still hold the same
        // counts afterwards.
        const auto headers = Records(FilePath(No(c.header))).size();
        const auto lines = Records(FilePath(No(c.detail))).size();
        // Continue answers the question, and the two Enters dismiss the error messages the failed
        // read can raise.
        Script("answer Continue\nkey Enter\nkey Enter\n");
        FxTranscriptClear();
        c.verify();
        // The failed read must appear in the transcript as an error.
        EXPECT_NE(std::string(FxTranscript()).find("Error"), std::string::npos) << FxTranscript();
        EXPECT_EQ(Records(FilePath(No(c.header))).size(), headers) << FxTranscript();
        EXPECT_EQ(Records(FilePath(No(c.detail))).size(), lines) << FxTranscript();
    }
}

// An invoice whose lines lie past the end of a register file cut short
// is not voided: the cut file is an error.
TEST_F(VerifyTest, ARegisterFileCutShortVoidsNoInvoice)
{
    // I5 names register 1 and lacks the data-file flag. Its FirstLineOffset of one detail record's
    // size makes its lines start at the register file's second record.
    TagSalesHdr h{};
    std::snprintf(h.InvoiceNo, sizeof h.InvoiceNo, "%s", "I5");
    h.Type = 1;
    h.Subtotal = 30.0;
    h.RegisterNumber = 1;
    h.FirstLineOffset = static_cast<int32_t>(sizeof(TagSalesDetail));  // the second line
    ASSERT_EQ(Insert(No(FileNo::SalesHeader), &h, sizeof h), 0);
    char path[FOLDER_BUFFER_SIZE] = {};
    // Fills path with register 1's detail file, which the block below writes directly.
    BuildRegisterDetailPath(1, path);
    TagSalesDetail line{};
    std::snprintf(line.InvoiceNo, sizeof line.InvoiceNo, "%s", "I4");
    line.Kind = 'P';
    line.LineAmount = 5.0;
    {
        // One full line for I4 is written, then only the first 40 bytes of a second, so the line
        // I5 points at is incomplete.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(&line), sizeof line);
        out.write(reinterpret_cast<const char*>(&line), 40);  // cut inside I5's line
    }
    Script("answer Continue\nkey Enter\nkey Enter\n");
    // The pass still ends with VERIFY_DONE, but I5 keeps its type 1 and its subtotal of 30 and
    // does not appear in the list.
    EXPECT_EQ(VerifyInvoices(&context_, &interrupted_), VERIFY_DONE);
    const auto headers = Records(FilePath(No(FileNo::SalesHeader)));
    ASSERT_EQ(headers.size(), 1u);
    TagSalesHdr kept;
    std::memcpy(&kept, headers[0].data(), sizeof kept);
    EXPECT_EQ(kept.Type, 1) << FxTranscript();
    EXPECT_EQ(+kept.Subtotal, 30.0);
    EXPECT_EQ(ReadText("versale.txt").find("I5"), std::string::npos);
}

TEST_F(VerifyTest, FilesThatCannotBeVerifiedSayWhy)
{
    struct Case {
        int file;
        const char* text;
    };
    // Files 3 and 70 are refused as masters. Detail files that have a header file are sent to it,
    // and Customers cannot be verified at all.
    const Case cases[] = {
        {3, "Master files are not verified"},
        {70, "Master files are not verified"},
        {No(FileNo::AssemblyDetail), "verified with their header file"},
        {No(FileNo::LedgerDetail), "verified with their header file"},
        {No(FileNo::Customers), "This file cannot be verified"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        FxTranscriptClear();
        // VerifyFile returns 1 for every one of these refusals, with its reason shown in the
        // transcript.
        EXPECT_EQ(VerifyFile(&context_, c.file, &interrupted_), 1);
        EXPECT_NE(std::string(FxTranscript()).find(c.text), std::string::npos) << FxTranscript();
    }
}

}  // namespace
}  // namespace utiltest
