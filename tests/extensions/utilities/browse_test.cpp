// The transaction browse screens: each lists its file, F6 deletes what the
// screen lets it delete, a header goes with its lines, and the last line of
// a document offers its header.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/records/items.h"
#include "bwps/records/products.h"
#include "bwps/records/sales.h"
#include "bwps/screens.h"
#include "bwps/serials.h"
#include "bwps/stations.h"
#include "bwps/table.h"
#include "extensions/utilities/utilities.h"
#include "extensions/utilities/verify_records.h"
#include "fx.h"
#include "recman.h"
#include "tests/extensions/utilities/fixture.h"

using bwps::FileNo;
using bwps::No;

namespace utiltest {
namespace {

// Adds loaded screen resources to the utilities fixture, plus helpers that write headers and lines
// keyed by document number and read those numbers back.
class BrowseTest : public UtilitiesTest {
protected:
    void SetUp() override
    {
        UtilitiesTest::SetUp();
        // Resources are loaded only when SetUp went through; a skipped SetUp built no company.
        if (!IsSkipped())
            LoadResources();
    }
    void Layaway(const char* number)
    {
        // Zero-initialising leaves every field but the number zero, and snprintf cuts the number
        // to the field and ends it with a zero byte.
        LayawayRecord h{};
        std::snprintf(h.Number, sizeof h.Number, "%s", number);
        ASSERT_EQ(Insert(No(FileNo::LayawayHeader), &h, sizeof h), 0);
    }
    void LayawayLine(const char* number, const char* code)
    {
        LayawayLineRecord l{};
        std::snprintf(l.Number, sizeof l.Number, "%s", number);
        std::snprintf(l.ProductCode, sizeof l.ProductCode, "%s", code);
        l.LineType = 'P';
        ASSERT_EQ(Insert(No(FileNo::LayawayDetail), &l, sizeof l), 0);
    }
    // Writes a sales-type header with no register lines (offset -1); the same layout serves the
    // quote header file.
    void Document(FileNo file, const char* number, uint16_t flags)
    {
        TagSalesHdr h{};
        std::snprintf(h.InvoiceNo, sizeof h.InvoiceNo, "%s", number);
        h.Type = 1;
        h.Flags = flags;
        h.FirstLineOffset = -1;
        ASSERT_EQ(Insert(No(file), &h, sizeof h), 0);
    }
    void DocumentLine(FileNo file, const char* number, int16_t line)
    {
        TagSalesDetail l{};
        std::snprintf(l.InvoiceNo, sizeof l.InvoiceNo, "%s", number);
        l.LineNo = line;
        l.Kind = 'M';
        ASSERT_EQ(Insert(No(file), &l, sizeof l), 0);
    }
    // Relies on the document number standing at the start of each record; c_str() stops at its
    // first zero byte, so "D1" comes back without padding.
    std::vector<std::string> Numbers(FileNo file)
    {
        std::vector<std::string> numbers;
        for (const std::string& r : Records(FilePath(No(file))))
            numbers.push_back(std::string(r.c_str()));
        return numbers;
    }
    // Searches the whole transcript, so earlier text counts unless FxTranscriptClear was called
    // first.
    bool Shown(const char* text)
    {
        return std::string(FxTranscript()).find(text) != std::string::npos;
    }
};

using Texts = std::vector<std::string>;

// An invoice whose lines carry serial movements: deleting it removes them
// (undoing them on their units) in the delete's transaction; when one of
// them cannot go, the invoice, its lines and every movement stay.
TEST_F(BrowseTest, DeletingAnInvoiceTakesItsSerialMovementsOrNothing)
{
    // An invoice with one line whose serial movements are reached through `link`.
    const auto serialSale = [&](const char* number, uint32_t link) {
        Document(FileNo::SalesHeader, number, 0);
        TagSalesDetail l{};
        std::snprintf(l.InvoiceNo, sizeof l.InvoiceNo, "%s", number);
        l.LineNo = 1;
        l.Kind = 'M';
        l.HasSerials = 'Y';
        l.SerialLink = link;
        ASSERT_EQ(Insert(No(FileNo::SalesDetail), &l, sizeof l), 0);
    };
    {
        bwps::Table units, movements;
        ASSERT_TRUE(units.Open(FileNo::SerialNumbers).Ok());
        ASSERT_TRUE(movements.Open(FileNo::SerialDetail).Ok());
        // S1 gets a movement at date 100 and another at 150, and S2 one at 160; the end of the
        // test expects that undoing D1 leaves S1 available with date 100.
        for (auto [serial, effect, date] :
             {std::tuple{"S1", 'A', 100}, std::tuple{"S1", 'R', 150}, std::tuple{"S2", 'R', 160}}) {
            TagSerialMovement m{};
            std::snprintf(m.Code, sizeof m.Code, "TV");
            std::snprintf(m.Serial, sizeof m.Serial, "%s", serial);
            m.Effect = effect;
            m.Date = date;
            // AddSerialMovement returns 1 here when it has stored the movement and updated its
            // unit.
            ASSERT_EQ(AddSerialMovement(movements.Handle(), units.Handle(), &m, nullptr), 1);
        }
    }
    serialSale("D1", 2);  // sold S1
    serialSale("D2", 3);  // sold S2
    const auto movementsLeft = [&] { return Records(FilePath(No(FileNo::SerialDetail))).size(); };

    // another station holds D1's movement: nothing goes
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    // A forked process holds the lock as another station would, outside this process's own
    // handles.
    const pid_t station = fork();
    if (station == 0) {
        bwps::Table movements;
        char byte = 'n';
        if (movements.Open(FileNo::SerialDetail).Ok()) {
            movements.SetKey(SERIAL_KEY_LINK);
            bwps::KeyBuffer key;
            key.Set(uint32_t{2});
            TagSerialMovement m{};
            // Link 2 is D1's line; the no-wait lock makes the child report 'n' at once instead of
            // blocking when it cannot lock.
            if (movements.Get(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, key, m).Ok())
                byte = 'y';
        }
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(done[0], &byte, 1);
        // _exit skips the test framework's and the library's exit work in the child.
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    // Without the lock held, the first half would only repeat the second.
    ASSERT_EQ(byte, 'y');
    Script("key F6\nanswer Yes\nkey Esc\n");
    ViewTransactions(No(FileNo::SalesHeader));
    (void)!::write(done[1], "x", 1);
    ::waitpid(station, nullptr, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        ::close(fd);
    // The failed delete keeps both headers, both lines and all three movements.
    EXPECT_EQ(Numbers(FileNo::SalesHeader), (Texts{"D1", "D2"}));
    EXPECT_EQ(Numbers(FileNo::SalesDetail), (Texts{"D1", "D2"}));
    EXPECT_EQ(movementsLeft(), 3u);

    // and once it is free, D1 goes with its movement; S1 is in stock again
    Script("key F6\nanswer Yes\nkey Esc\n");
    // By now the child has exited and its lock is gone, so the same keys delete D1.
    ViewTransactions(No(FileNo::SalesHeader));
    EXPECT_EQ(Numbers(FileNo::SalesHeader), (Texts{"D2"}));
    EXPECT_EQ(Numbers(FileNo::SalesDetail), (Texts{"D2"}));
    EXPECT_EQ(movementsLeft(), 2u);
    bool s1InStock = false;
    for (const std::string& r : Records(FilePath(No(FileNo::SerialNumbers)))) {
        TagSerialNumber u{};
        // Copies no more than the row holds, so a short row leaves the rest of `u` zero.
        std::memcpy(&u, r.data(), std::min(r.size(), sizeof u));
        if (std::string(u.Serial) == "S1")
            s1InStock = u.Available == 'Y' && u.Date == 100;
    }
    EXPECT_TRUE(s1InStock);
}

// Each case uses its own header and detail files, so the D1 and D2 of earlier cases do not clash
// with later inserts.
TEST_F(BrowseTest, DeletingAHeaderTakesItsLinesAndLeavesTheOtherDocuments)
{
    struct Case {
        const char* name;
        FileNo header, detail;
        bool layaway;
    } const cases[] = {
        {"layaways", FileNo::LayawayHeader, FileNo::LayawayDetail, true},
        {"quotes", FileNo::QuoteHeader, FileNo::QuoteDetail, false},
        {"invoices with lines in the detail file", FileNo::SalesHeader, FileNo::SalesDetail, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* n : {"D1", "D2"}) {
            if (c.layaway) {
                Layaway(n);
                LayawayLine(n, "P1");
                LayawayLine(n, "P2");
            } else {
                // The flag puts the lines in the detail file, not in a register's file.
                Document(c.header, n, SALES_LINES_IN_DATA_FILE);
                DocumentLine(c.detail, n, 1);
                DocumentLine(c.detail, n, 2);
            }
        }
        // The list stands on D1; F6 asks and Yes deletes it.
        Script("key F6\nanswer Yes\nkey Esc\n");
        EXPECT_EQ(ViewTransactions(No(c.header)), 0);
        EXPECT_TRUE(Shown("Delete this transaction and all of its lines?")) << FxTranscript();
        EXPECT_EQ(Numbers(c.header), (Texts{"D2"}));
        // Only D1's two lines went; D2's two remain.
        EXPECT_EQ(Numbers(c.detail), (Texts{"D2", "D2"}));
        // Answered No: nothing goes.
        Script("key F6\nanswer No\nkey Esc\n");
        // This time the detail list is opened; it stands on a D2 line, which No must keep.
        ViewTransactions(No(c.detail));
        EXPECT_EQ(Numbers(c.header), (Texts{"D2"}));
        EXPECT_EQ(Numbers(c.detail), (Texts{"D2", "D2"}));
    }
}

// Both cases use the same layaway files, so the loop at the end deletes any header left over
// before the next case inserts L1 again.
TEST_F(BrowseTest, TheLastLineOfADocumentOffersItsHeader)
{
    struct Case {
        const char* name;
        const char* answer;
        Texts headers;
    } const cases[] = {
        {"kept", "No", {"L1"}},
        {"deleted too", "Yes", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layaway("L1");
        LayawayLine("L1", "P1");
        LayawayLine("L1", "P2");
        // Enter opens L1's lines; the first line goes without a question
        // about the header, the second asks.
        const std::string script =
            std::string("key Enter\nkey F6\nanswer Yes\nkey F6\nanswer Yes\nanswer ") + c.answer +
            "\nkey Esc\nkey Esc\n";
        Script(script.c_str());
        ViewTransactions(No(FileNo::LayawayHeader));
        EXPECT_TRUE(Shown("The transaction has no lines left. Delete the transaction too?"))
            << FxTranscript();
        // Both lines go in either case; only the header depends on the answer.
        EXPECT_EQ(Numbers(FileNo::LayawayDetail), Texts{});
        EXPECT_EQ(Numbers(FileNo::LayawayHeader), c.headers);
        FxTranscriptClear();
        // In the "kept" case this deletes L1 through the header list, so the next case starts with
        // empty files.
        for (const std::string& n : Numbers(FileNo::LayawayHeader)) {
            (void)n;
            Script("key F6\nanswer Yes\nkey Esc\n");
            ViewTransactions(No(FileNo::LayawayHeader));
        }
    }
}

// An invoice whose lines live in its register's file: deleting it gives its
// products their quantity back, or, when that cannot be done, keeps it.
TEST_F(BrowseTest, AnInvoiceGoesOnlyWithItsReversal)
{
    struct Case {
        const char* name;
        bool product;       // the line's product is on file
        bool registerFile;  // the register file can be read
        bool deleted;
    } const cases[] = {
        {"reversed", true, true, true},
        {"the product is gone", false, true, false},
        {"the register file cannot be opened", true, false, false},
    };
    // Register 1's detail path is cleared before each case, so a folder left by the unreadable
    // case does not carry over.
    char path[FOLDER_BUFFER_SIZE] = {};
    BuildRegisterDetailPath(1, path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path);
        TagProduct p{};
        std::snprintf(p.Code, sizeof p.Code, "%s", "P1");
        p.Kind = 1;
        // The line sells 3, so a completed reversal leaves this at 10 - 3 = 7, and a refused
        // delete leaves 10.
        p.Amounts[PRODUCT_SECOND_QUANTITY] = 10.0;
        if (c.product) {
            ASSERT_EQ(Insert(No(FileNo::Products), &p, sizeof p), 0);
        }
        TagSalesHdr h{};
        std::snprintf(h.InvoiceNo, sizeof h.InvoiceNo, "%s", "R1");
        h.Type = 1;
        h.RegisterNumber = 1;
        // Offset 0 points at the single line written at the start of the register file.
        h.FirstLineOffset = 0;
        ASSERT_EQ(Insert(No(FileNo::SalesHeader), &h, sizeof h), 0);
        TagSalesDetail line{};
        std::snprintf(line.InvoiceNo, sizeof line.InvoiceNo, "%s", "R1");
        line.Kind = 'P';
        std::snprintf(line.ItemCode, sizeof line.ItemCode, "%s", "P1");
        line.Quantity = 3.0;
        if (c.registerFile) {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(&line), sizeof line);
        } else {
            // A folder at the file's path makes the register file impossible to open as a file.
            std::filesystem::create_directories(path);  // a folder where the file should be
        }
        // The extra Enter keys answer any messages the refused cases raise before Esc leaves the
        // list.
        Script("key F6\nanswer Yes\nkey Enter\nkey Enter\nkey Enter\nkey Esc\n");
        ViewTransactions(No(FileNo::SalesHeader));
        EXPECT_EQ(Numbers(FileNo::SalesHeader), c.deleted ? Texts{} : Texts{"R1"})
            << FxTranscript();
        const auto products = Records(FilePath(No(FileNo::Products)));
        if (c.product) {
            ASSERT_EQ(products.size(), 1u);
            TagProduct stored;
            std::memcpy(&stored, products[0].data(), sizeof stored);
            EXPECT_EQ(+stored.Amounts[PRODUCT_SECOND_QUANTITY], c.deleted ? 7.0 : 10.0);
        }
        // Start the next case afresh.
        for (FileNo f : {FileNo::SalesHeader, FileNo::Products}) {
            uint16_t handle = 0;
            ASSERT_EQ(BtrOpenFile(&handle, FilePath(No(f)).c_str(), 0, 0), 0);
            uint8_t key[256] = {};
            std::vector<uint8_t> row(4096);
            // Repeated get-first and delete ends at the first nonzero status, that is, when the
            // file is empty.
            while (BtrGet(B_GET_FIRST, handle, key, row.data(), static_cast<int>(row.size())) == 0)
                ASSERT_EQ(BtrWrite(B_DELETE, handle, nullptr, row.data(), 0), 0);
            BtrCloseFile(handle);
        }
    }
    std::filesystem::remove_all(path);
}

// F6 on a list that shows nothing asks nothing and reports no error: it
// says there is nothing to delete.
TEST_F(BrowseTest, F6OnAnEmptyListSaysThereIsNothingToDelete)
{
    const struct {
        FileNo file;
        const char* keys;
    } cases[] = {
        {FileNo::QuoteHeader, "key F6\nkey Esc\n"},
        {FileNo::QuoteDetail, "key F6\nkey Esc\n"},
        {FileNo::SalesHeader, "key F6\nkey Esc\n"},
        {FileNo::AssemblyHeader, "key F6\nkey Esc\n"},
        {FileNo::CustomerAddresses, "key F6\nkey Esc\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(No(c.file));
        FxTranscriptClear();
        Script(c.keys);
        ViewTransactions(No(c.file));
        // Besides the status text, no message box may appear at all, so an error box would fail
        // the test.
        EXPECT_TRUE(Shown("status \"There is no record here to delete.\"")) << FxTranscript();
        EXPECT_FALSE(Shown("message ")) << FxTranscript();
    }
}

// The component lists that the assembly editor keeps are listed, one row
// per component with its assembly, item and quantity.
TEST_F(BrowseTest, TheAssemblyComponentListShowsItsRecords)
{
    // Three plain products, none marked as an assembly, to serve as the kit and its components.
    for (const char* code : {"KIT", "HOSE", "NOZZLE"}) {
        TagProduct p{};
        std::snprintf(p.Code, sizeof p.Code, "%s", code);
        p.Kind = 1;
        p.UnitFactor = 1;
        p.YesNo[PRODUCT_FLAG_ASSEMBLY] = 'N';
        ASSERT_EQ(Insert(No(FileNo::Products), &p, sizeof p), 0);
    }
    {
        bwps::Table products(FileNo::Products), services(FileNo::Services),
            lines(FileNo::Assemblies);
        ASSERT_TRUE(products.Open().Ok());
        ASSERT_TRUE(services.Open().Ok());
        ASSERT_TRUE(lines.Open().Ok());
        // the editor stands on the product, as the product editor has it
        TagProduct kit{};
        char key[256] = "KIT";
        ASSERT_TRUE(products.Get(B_GET_EQUAL, key, &kit, sizeof kit).Ok());
        // Enters HOSE with quantity 2, moves down, enters NOZZLE with quantity 3, and F10 saves
        // the list.
        Script(
            "key Enter\ntype HOSE\nkey Enter\ntype 2\nkey Enter\nkey Down\ntype NOZZLE\n"
            "key Enter\ntype 3\nkey F10\n");
        RSEditProdAssm(products.Handle(), services.Handle(), lines.Handle(), &kit, nullptr);
    }
    ASSERT_EQ(Records(FilePath(No(FileNo::Assemblies))).size(), 2u) << FxTranscript();

    FxTranscriptClear();
    Script("key Esc\n");
    EXPECT_EQ(ViewTransactions(No(FileNo::Assemblies)), 0);
    const std::string t = FxTranscript();
    std::vector<std::string> rows;
    // Collects each "list row" line of the transcript up to its newline, in the order shown.
    for (size_t at = t.find("list row "); at != std::string::npos; at = t.find("list row ", at + 1))
        rows.push_back(t.substr(at, t.find('\n', at) - at));
    ASSERT_GE(rows.size(), 2u) << t;
    // The first two rows are expected in entry order, each naming the kit, its item and its
    // quantity.
    for (const auto& [row, item, quantity] :
         {std::tuple{rows[0], "HOSE", "2.00"}, std::tuple{rows[1], "NOZZLE", "3.00"}}) {
        EXPECT_NE(row.find("KIT"), std::string::npos) << row;
        EXPECT_NE(row.find(item), std::string::npos) << row;
        EXPECT_NE(row.find(quantity), std::string::npos) << row;
    }
}

TEST_F(BrowseTest, FilesWithoutABrowseScreenAreRefused)
{
    // For each file only the notice may appear: Continue answers it, and no list may open.
    for (FileNo f : {FileNo::Customers, FileNo::Products, FileNo::Tenders}) {
        FxTranscriptClear();
        Script("answer Continue\n");
        EXPECT_EQ(ViewTransactions(No(f)), 0);
        EXPECT_TRUE(Shown("This file has no browse screen.")) << FxTranscript();
        EXPECT_EQ(std::string(FxTranscript()).find("list open"), std::string::npos);
    }
}

}  // namespace
}  // namespace utiltest
