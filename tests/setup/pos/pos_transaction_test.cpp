// The services the sale entry calls around a transaction, run over a
// throw-away installation: what reaches the drawer and printer ports (the
// port files), the drawer and layaway records, the station options and the
// small text utilities.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bwps/catalogue.h"
#include "bwps/pos_transaction.h"
#include "bwps/table.h"
#include "fx.h"
#include "tests/setup/station_fixture.h"

namespace bwps::test {
namespace {

// Drawer codes whose low bytes go to the port (0x141: a code above a byte).
constexpr int16_t kCodes[POS_DRAWER_CODES] = {27, 112, 0, 25, 250, 0x141, 0, 0, 0, 0, 0, 7};

// Each test starts from a zeroed transaction context wired to a drawer record that holds kCodes,
// with a drawer present and the drawer key allowed; cases then change single fields. Port writes
// land in files under data_ named after the port, which PortFile and PortOutput read back.
class PosTransactionTest : public InstallationTest {
protected:
    void SetUp() override
    {
        InstallationTest::SetUp();
        // Points the device calls at data_, so a write to a port becomes a file such as LPT1.out
        // there; every PortOutput check depends on this.
        FxSetDeviceFolder(Folder(data_).c_str());
        context_ = std::make_unique<PosTransactionContext>();
        // Every field not set below starts at zero, among them Stored[0].DrawerSkip,
        // TransactionKind and Printer.
        std::memset(context_.get(), 0, sizeof *context_);
        std::memset(&drawer_, 0, sizeof drawer_);
        // CodeBytes builds the expected port bytes from the same kCodes, so the record and the
        // expectations stay in step.
        std::memcpy(drawer_.drawerCodes, kCodes, sizeof kCodes);
        context_->Drawer = &drawer_;
        context_->HasDrawer = 1;
        context_->DrawerKey = 1;
        // The key handlers take the screen context and reach the transaction through this pointer.
        screen_.Transaction = context_.get();
        // Drops whatever SetUp itself put in the transcript, so Shows sees only what the test
        // does.
        FxTranscriptClear();
    }

    void TearDown() override
    {
        // Undoes the redirect made in SetUp before the installation is taken down.
        FxSetDeviceFolder(nullptr);
        InstallationTest::TearDown();
    }

    // Reads the whole port file as raw bytes; a file that does not exist reads as an empty string.
    std::string PortFile(const char* name) const
    {
        std::ifstream in(data_ / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Each case starts with no port files, so PortOutput shows that case's writes alone; removing
    // a file that is not there is not an error.
    void RemovePortFiles() const
    {
        for (const char* name :
             {"LPT1.out", "LPT2.out", "LPT3.out", "COM1.out", "COM2.out", "COM3.out"})
            fs::remove(data_ / name);
    }
    // Every port file that holds something, "NAME:bytes" joined by blanks.
    std::string PortOutput() const
    {
        // Files are visited in the fixed order LPT1 to LPT3, then COM1 to COM3, and empty ones are
        // left out; one drawer pulse on LPT2 gives "LPT2.out:" plus its bytes, and no write at all
        // gives "".
        std::string all;
        for (const char* name :
             {"LPT1.out", "LPT2.out", "LPT3.out", "COM1.out", "COM2.out", "COM3.out"})
            if (fs::exists(data_ / name) && fs::file_size(data_ / name) > 0)
                all += (all.empty() ? "" : " ") + std::string(name) + ":" + PortFile(name);
        return all;
    }
    // Replaces the whole settings file in the program folder, the file WRegGetSetting reads below.
    void Settings(const std::string& text) const { std::ofstream(program_ / "bwwreg.ini") << text; }
    // The ASSERT returns from this helper only, so a script that fails to load is reported while
    // the test body goes on.
    void Script(const std::string& text) { ASSERT_EQ(FxScriptLoad(text.c_str()), 0); }
    // A receipt-printer set-up as the host stores it: the report goes to the
    // station's first printer, whose port is given; the company record the
    // report's heading reads is there.
    void PrinterSetUp(TextReportState& state, uint8_t port)
    {
        // The general file and its company record are made only once, so repeated calls from a
        // case loop do not insert the record again.
        if (!fs::exists(data_ / "BPOSGNRL.DB")) {
            CreateGeneralFile();
            uint8_t company[GENERAL_COMPANY_SIZE] = {};
            // The key is copied without its last byte; the rest of the record stays zero.
            std::memcpy(company, GENERAL_KEY_COMPANY, GENERAL_KEY_SIZE - 1);
            PutGeneralRecord(company, sizeof company);
        }
        GetDefaultProfileName(GetSessionPaths()->StationPrinters);
        const fs::path stations = base_ / "BPOSSTN.DB";
        // Each station record is taken by value, changed and written back under its own id, so
        // every station gets this port on its first printer.
        for (StationRecord record : ReadAll<StationRecord>(stations)) {
            record.printers[0].port = port;
            EXPECT_EQ(bwpstest::PutRecord(stations.string(), record.id, sizeof record.id, &record,
                                          sizeof record),
                      0);
        }
        state.PresetDestination = 2;
        state.PrinterChoice = 1;
        state.Quiet = 1;
    }
    // A plain substring search over the whole transcript.
    bool Shows(const std::string& text) const
    {
        return Transcript().find(text) != std::string::npos;
    }

    // The context lives on the heap; drawer_ and screen_ are members, so the pointers SetUp stores
    // stay valid for the whole test.
    std::unique_ptr<PosTransactionContext> context_;
    CashRegisterRecord drawer_{};
    PosScreenContext screen_{};
};

// The bytes a drawer pulse should put on the port: the low byte of each code, then zeros when
// count is above POS_DRAWER_CODES. For example 0x141 masked with 0xFF becomes 0x41.
std::string CodeBytes(std::size_t count)
{
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i)
        bytes += static_cast<char>(i < POS_DRAWER_CODES ? kCodes[i] & 0xFF : 0);
    return bytes;
}

// ------------------------------------------------------------ the drawer

TEST_F(PosTransactionTest, DrawerPortsSkipFlagAndTransactionKinds)
{
    // A parallel port gets the codes alone and a serial one the full buffer, so the same table
    // gives two expected strings.
    const std::string parallel = CodeBytes(POS_DRAWER_CODES);
    const std::string serial = CodeBytes(POS_DRAWER_BUFFER);
    struct Case {
        const char* what;
        int16_t port;
        uint8_t skip;
        uint8_t kind;
        int16_t hasDrawer;
        std::string output;
    } cases[] = {
        {"no port", 0, 0, 1, 1, ""},
        {"port 1: the device call on its first port", 1, 0, 1, 1, "LPT1.out:" + parallel},
        {"port 1 with the skip flag: the host opens it", 1, 1, 1, 1, ""},
        {"port 2 with the skip flag", 2, 1, 1, 1, "LPT2.out:" + parallel},
        {"port 3", 3, 0, 1, 1, "LPT3.out:" + parallel},
        {"port 4: the first serial port", 4, 0, 1, 1, "COM1.out:" + serial},
        {"port 5: serial port 1", 5, 0, 1, 1, "COM2.out:" + serial},
        {"a transaction of kind 2", 1, 0, 2, 1, ""},
        {"a transaction of kind 6", 5, 0, 6, 1, ""},
        {"a station without a drawer", 1, 0, 1, 0, ""},
        {"a port number below 0", -1, 0, 1, 1, ""},
    };
    // The cases show what decides a write: port 0 or below, kind 2 or 6 and a station without a
    // drawer write nothing; the skip flag stops the write on port 1 only, since port 2 with the
    // flag still writes; ports 4 and 5 go to COM1 and COM2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemovePortFiles();
        drawer_.drawerPort = c.port;
        context_->Stored[0].DrawerSkip = c.skip;
        context_->TransactionKind = c.kind;
        context_->HasDrawer = c.hasDrawer;
        // The result is 0 in every case, written or not, so only the port files tell the cases
        // apart.
        EXPECT_EQ(SetupCashDrawerPort(context_.get()), 0);
        EXPECT_EQ(PortOutput(), c.output);
    }
}

TEST_F(PosTransactionTest, ASerialDrawerIsSetUpFirstOnlyWhenTheSettingsSaySo)
{
    drawer_.drawerPort = 5;
    struct Case {
        const char* settings;
        bool setUp;
    } cases[] = {
        {nullptr, false},
        {"[CashDrawer]\nInitComPort=1\n", true},
        {"; drawer\n[ cashdrawer ]\n  initcomport = 1 \n", true},
        {"[CashDrawer]\nInitComPort=0\n", false},
        {"[CashDrawer]\nInitComPort=yes\n", false},
        {"[Display]\nInitComPort=1\n[CashDrawer]\nOther=1\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings != nullptr ? c.settings : "no settings file");
        // Removed first so that a case without settings does not read the file of the case before.
        fs::remove(program_ / "bwwreg.ini");
        if (c.settings != nullptr)
            Settings(c.settings);
        FxTranscriptClear();
        // Shows how the reader treats each file: section and key match in any letter case and with
        // blanks around them, a line starting with ';' does not stop the match, the value "yes"
        // gives 0, and the key under another section does not count.
        EXPECT_EQ(WRegGetSetting("CashDrawer", "InitComPort", 0), c.setUp ? 1 : 0);
        SetupCashDrawerPort(context_.get());
        // The serial port is opened with its settings only when InitComPort is 1, but it is closed
        // in every case.
        EXPECT_EQ(Shows("serial open COM2 67"), c.setUp) << Transcript();
        EXPECT_TRUE(Shows("serial close COM2")) << Transcript();
    }
}

TEST_F(PosTransactionTest, TheDrawerKeyOpensTheDrawerWhenTheStationAllowsIt)
{
    drawer_.drawerPort = 2;
    // With the key not allowed the handler still returns FX_STAY, but writes nothing.
    context_->DrawerKey = 0;
    EXPECT_EQ(OnOpenDrawerKey(&screen_), FX_STAY);
    EXPECT_EQ(PortOutput(), "");
    context_->DrawerKey = 1;
    EXPECT_EQ(OnOpenDrawerKey(&screen_), FX_STAY);
    EXPECT_EQ(PortOutput(), "LPT2.out:" + CodeBytes(POS_DRAWER_CODES));
}

TEST_F(PosTransactionTest, DrawerRecordsFoundAndMissing)
{
    ASSERT_EQ(CreateStationFiles(), 1);  // register 1, no port, first code 7
    {
        // The inner block ends the table's lifetime before the reads below use the same file.
        Table drawers;
        ASSERT_TRUE(drawers.Open(FileNo::CashRegisters).Ok());
        CashRegisterRecord third{};
        third.registerNumber = 3;
        third.drawerPort = 2;
        third.drawerCodes[0] = 27;
        ASSERT_TRUE(drawers.Insert(third).Ok());
    }
    struct Case {
        int32_t number;
        bool found;
        int16_t port;
        int16_t firstCode;
    } cases[] = {
        {3, true, 2, 27},
        {1, true, 0, 7},
        {9, false, 0, 7},
        // Only the register numbers of the file's 16-bit key name a drawer:
        // 65539 is not register 3.
        {65539, false, 0, 7},
        {-65535, false, 0, 7},
    };
    // The last two numbers fall outside 16 bits: 65539 is 0x10003, and -65535 cut to 16 bits is 1,
    // yet neither finds register 3 or register 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        CashRegisterRecord record;
        // Filled with 0x5A so any byte the read leaves alone would show; in the missing cases the
        // memcmp proves the whole record is rewritten to zeros, with only the first code set to 7.
        std::memset(&record, 0x5A, sizeof record);
        EXPECT_EQ(ReadDrawerRecord(c.number, &record), c.found ? 1 : 0);
        EXPECT_EQ(record.drawerPort, c.port);
        EXPECT_EQ(record.drawerCodes[0], c.firstCode);
        if (!c.found) {
            CashRegisterRecord cleared{};
            cleared.drawerCodes[0] = 7;
            EXPECT_EQ(std::memcmp(&record, &cleared, sizeof record), 0);
        }
    }
}

// ------------------------------------------------------------ the printer

TEST_F(PosTransactionTest, PrinterTestLines)
{
    // The printer's normal-mode codes go out when the report opens and when
    // it closes: to a parallel port as 24 codes, to a serial one as text.
    const std::string codes = "\x12" + std::string(23, '\0');
    // Each test line is 23 copies of one letter and a carriage return; each Next Letter answer
    // prints one more line with the following letter.
    const std::string a = std::string(23, 'A') + "\r";
    const std::string b = std::string(23, 'B') + "\r";
    const std::string c = std::string(23, 'C') + "\r";
    // Cancel after a Next Letter keeps the lines already printed and still sends the closing
    // codes, while Cancel at the first question writes nothing at all, not even the opening codes.
    struct Case {
        const char* what;
        uint8_t port;
        const char* script;
        std::string output;
    } cases[] = {
        {"one line", 1, "answer Print\nanswer Done\n", "LPT1.out:" + codes + a + codes},
        {"the next letters", 1,
         "answer Print\nanswer Next Letter\nanswer Next Letter\nanswer Done\n",
         "LPT1.out:" + codes + a + b + c + codes},
        {"cancelled after a line", 2, "answer Print\nanswer Next Letter\nanswer Cancel\n",
         "LPT2.out:" + codes + a + b + codes},
        {"a serial printer", 5, "answer Print\nanswer Done\n", "COM2.out:\x12" + a + "\x12"},
        {"not printed", 1, "answer Cancel\n", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        RemovePortFiles();
        // Called in each case so each case sets its own port on the station records; the general
        // file is made on the first call only.
        PrinterSetUp(context_->Working.State, k.port);
        context_->Printer = &context_->Working.State;
        Script(k.script);
        EXPECT_EQ(RunPrinterTest(&screen_), FX_STAY);
        EXPECT_EQ(PortOutput(), k.output) << Transcript();
        // Zero left means the handler asked exactly as many questions as the script answers.
        EXPECT_EQ(FxScriptRemaining(), 0);
    }
}

TEST_F(PosTransactionTest, APrinterTestThatCannotOpenThePortWritesNothing)
{
    // Without the device folder nothing can reach the port files; the script's Cancel then answers
    // the not-ready question.
    FxSetDeviceFolder(nullptr);
    FxSetDataFolder("");
    PrinterSetUp(context_->Working.State, 1);
    context_->Printer = &context_->Working.State;
    Script("answer Print\nanswer Cancel\n");  // the port is not ready: cancel
    EXPECT_EQ(RunPrinterTest(&screen_), FX_STAY);
    EXPECT_EQ(PortOutput(), "");
    EXPECT_EQ(FxScriptRemaining(), 0);
    // The success message must not appear when the line never reached the port.
    EXPECT_FALSE(Shows("Printer test\\nThe test line was printed.")) << Transcript();
}

TEST_F(PosTransactionTest, ChooseInvoiceKindCopiesTheStoredSetUp)
{
    // Stored set-up i gets port i+1, so the port copied into Working.State names which stored
    // set-up was taken.
    for (int i = 0; i < POS_STORED_REPORTS; ++i)
        context_->Stored[i].State.Port = static_cast<uint8_t>(i + 1);
    struct Case {
        int16_t kind1, kind2;
        const char* script;
        int16_t result;
    } cases[] = {
        {0, 0, "", 0},
        {1, 5, "", 0},
        {2, 0, "answer First Form\n", 0},
        {0, 3, "answer Second Form\n", 2},
        {4, 4, "answer Third Form\n", 3},
        {2, 0, "key Esc\n", 0},
    };
    // With kinds (0,0) and (1,5) no question is asked and set-up 0 is taken. The answers map to
    // indexes as listed: Second Form returns 2, so Working.State.Port becomes 3, and Esc falls
    // back to 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        context_->DocumentKind1 = c.kind1;
        context_->DocumentKind2 = c.kind2;
        // Reset in each case, so a copy that never happened would leave 0 and fail the port check.
        context_->Working.State.Port = 0;
        FxTranscriptClear();
        Script(c.script);
        EXPECT_EQ(ChooseInvoiceKind(context_.get()), c.result);
        EXPECT_EQ(context_->Working.State.Port, c.result + 1);
        EXPECT_EQ(Shows("Print the sale with which form?"), c.script[0] != '\0') << Transcript();
        EXPECT_EQ(FxScriptRemaining(), 0);
    }
}

TEST_F(PosTransactionTest, StationOptions)
{
    // The station records now give port 2, which the printer test reached from the options uses,
    // as the last case shows.
    PrinterSetUp(context_->Stored[0].State, 2);
    struct Case {
        const char* script;
        uint8_t option;
        std::string output;
        const char* shown;
    } cases[] = {
        {"answer Option On\n", 1, "", nullptr},
        {"answer Option Off\n", 0, "", nullptr},
        // The banner editor opens the message codes, which this company lacks.
        {"answer Banners\n", 7, "", "BPOSMSGS.DB"},
        {"answer Test Printer\nanswer Print\nanswer Done\n", 7,
         "LPT2.out:\x12" + std::string(23, '\0') + std::string(23, 'A') + "\r\x12" +
             std::string(23, '\0'),
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        RemovePortFiles();
        // Set to 7 in each case: the On and Off answers change it to 1 and 0, and the other two
        // answers leave it at 7.
        context_->StationOption = 7;
        FxTranscriptClear();
        Script(c.script);
        EXPECT_EQ(OnStationOptionsKey(&screen_), FX_STAY);
        EXPECT_EQ(context_->StationOption, c.option);
        EXPECT_EQ(PortOutput(), c.output) << Transcript();
        if (c.shown != nullptr) {
            EXPECT_TRUE(Shows(c.shown)) << Transcript();
        }
    }
    // The printer test of the options writes to the working set-up.
    EXPECT_EQ(context_->Printer, &context_->Working.State);
}

// ------------------------------------------------------------ layaways

class LayawayTest : public PosTransactionTest {
protected:
    // Every layaway test starts from an empty layaway header file.
    void SetUp() override
    {
        PosTransactionTest::SetUp();
        uint8_t spec[FILE_SPEC_SIZE] = {};
        ASSERT_EQ(CreateDataFile(No(FileNo::LayawayHeader), 0, nullptr, nullptr, spec), 0);
    }

    void PutLayaway(const char* number, uint8_t status, const std::string& receipt)
    {
        // The record starts zeroed, so the number and the receipt need no terminator of their own;
        // a receipt longer than its field is cut to the field.
        LayawayRecord header{};
        std::memcpy(header.Number, number, std::strlen(number));
        header.HeldByInvoice = status;
        std::memcpy(header.FinalReceipt, receipt.data(),
                    std::min(receipt.size(), sizeof header.FinalReceipt));
        Table file;
        ASSERT_TRUE(file.Open(FileNo::LayawayHeader).Ok());
        ASSERT_TRUE(file.Insert(header).Ok());
    }
};

// A found header returns its HeldByInvoice byte, 'F' or 0 here; a missing one returns 0, and its
// FinalReceipt field reads back empty despite the 0x5A fill, so the record is cleared.
TEST_F(LayawayTest, ReadLayawayHeaderGivesTheStatusByte)
{
    PutLayaway("L000000001", 'F', "R0000123");
    PutLayaway("L000000002", 0, "");
    struct Case {
        std::string number;
        int result;
        const char* receipt;
    } cases[] = {
        {"L000000001", 'F', "R0000123"},
        {"L000000002", 0, ""},
        {"L000000009", 0, ""},
        {std::string(400, 'L'), 0, ""},  // longer than any key: found nowhere
    };
    for (const Case& c : cases) {
        // Only the first 12 characters are traced, which keeps the 400-character key out of the
        // log.
        SCOPED_TRACE(c.number.substr(0, 12));
        LayawayRecord header;
        std::memset(&header, 0x5A, sizeof header);
        EXPECT_EQ(ReadLayawayHeader(c.number.c_str(), &header), c.result);
        EXPECT_STREQ(header.FinalReceipt, c.receipt);
    }
}

// Without the file the read returns 0, and the message shows the status and the file's path.
TEST_F(LayawayTest, AMissingLayawayFileIsReported)
{
    fs::remove(GetDataFilePath(No(FileNo::LayawayHeader)));
    LayawayRecord header{};
    EXPECT_EQ(ReadLayawayHeader("L000000001", &header), 0);
    EXPECT_TRUE(Shows("#  12 on file ") && Shows("/BPOSLAYH.DB")) << Transcript();
}

TEST_F(LayawayTest, TheFinalizedLayawayBoxNamesTheFinalReceipt)
{
    struct Case {
        std::string receipt;
        std::string shown;
    } cases[] = {
        {"R0000123", "is R0000123\\n"},
        // A receipt number that fills its field to the record's end.
        {"R12345678901234", "is R12345678901234\\n"},
    };
    for (const Case& c : cases) {
        LayawayRecord header;
        // Every byte except the receipt field is 'X', so the message would show X's if the text
        // ran on past the field.
        std::memset(&header, 'X', sizeof header);
        std::memset(header.FinalReceipt, 0, sizeof header.FinalReceipt);
        std::memcpy(header.FinalReceipt, c.receipt.data(), c.receipt.size());
        FxTranscriptClear();
        // Both parts of the box are checked: the refusal, and the receipt number followed by a
        // newline.
        CheckLayawayNotFinal(header);
        EXPECT_TRUE(Shows("You cannot issue any transaction on a finalized layaway entry."))
            << Transcript();
        EXPECT_TRUE(Shows("The final Receipt Number for this layaway " + c.shown)) << Transcript();
    }
}

// ------------------------------------------------------------ utilities

TEST_F(PosTransactionTest, BlankFillAndEmptyTexts)
{
    struct Fill {
        const char* text;
        int width;
        const char* after;
    } fills[] = {
        {"", 11, "          "}, {"   ", 6, "     "}, {"ABC", 11, "ABC"}, {"", 1, ""}, {"", 0, ""},
    };
    // Empty or all-blank text becomes width-1 blanks: "" at width 11 gives 10, and "   " at width
    // 6 gives 5. Other text is left alone, widths 1 and 0 give "", and the result is 0 in every
    // case.
    for (const Fill& f : fills) {
        char text[32] = {};
        std::snprintf(text, sizeof text, "%s", f.text);
        EXPECT_EQ(BlankFillIfEmpty(text, f.width), 0);
        EXPECT_STREQ(text, f.after) << "width " << f.width;
    }

    struct Pair {
        const char* first;
        const char* second;
        int empty;
    } pairs[] = {{"", "", 1}, {"  ", "   ", 1}, {"A", "", 0}, {"", "B", 0}};
    for (const Pair& p : pairs) {
        PosTextPair block;
        std::memset(&block, 0, sizeof block);
        // Head is filled with 'H' to show it does not count; only First and Second, each empty or
        // blank, make the result 1.
        std::memset(block.Head, 'H', sizeof block.Head);
        std::snprintf(block.First, sizeof block.First, "%s", p.first);
        std::snprintf(block.Second, sizeof block.Second, "%s", p.second);
        EXPECT_EQ(BothTextsEmpty(block), p.empty) << "'" << p.first << "' '" << p.second << "'";
    }

    char number[32] = {};
    EXPECT_EQ(FormatNumberText(2, "%10.2f", number, 1234.5), 0);
    // Searched rather than compared, because %10.2f pads 1234.50 on the left to ten characters.
    EXPECT_NE(std::string(number).find("1234.50"), std::string::npos) << number;
}

TEST_F(PosTransactionTest, NumberedTextWindowFormatsOnlyTheNumber)
{
    const char* lines[] = {"Transaction %d of the station",
                           "100% of the sale, %s and %n as written", "%d and %d again"};
    // Each line is added with its terminating zero as entries 0 to 2 of the numbered text list.
    for (int i = 0; i < 3; ++i)
        FxResourceAdd(FX_RES_TEXTLIST, POS_NUMBERED_TEXT_LIST, i, lines[i],
                      static_cast<int>(std::strlen(lines[i]) + 1));
    // Enter answers the window so the call returns.
    Script("key Enter\n");
    ShowNumberedTextWindow(42);
    // Only %d is replaced, and every %d gets the same number, giving "42 and 42 again"; other
    // percent signs stay as written.
    EXPECT_TRUE(Shows("\"Transaction 42 of the station\"")) << Transcript();
    EXPECT_TRUE(Shows("\"100% of the sale, %s and %n as written\"")) << Transcript();
    EXPECT_TRUE(Shows("\"42 and 42 again\"")) << Transcript();
    EXPECT_EQ(FxScriptRemaining(), 0);
    EXPECT_TRUE(Shows("window close")) << Transcript();
}

TEST_F(PosTransactionTest, NoNumberedTextNoWindow)
{
    // With no entries in the list, no window opens at all.
    ShowNumberedTextWindow(1);
    EXPECT_FALSE(Shows("window open")) << Transcript();
}

}  // namespace
}  // namespace bwps::test
