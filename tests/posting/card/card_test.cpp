/*
 * Covers the card authorization path of posting: turning a CardContext into the comma-separated
 * request line, reading the authorizer's answer back into the context, and whole exchanges with a
 * separately started authorizer program over files in a folder. The first groups call FillRequest,
 * RequestLine, TakeAnswer, AnswerOfRequest and the address-result functions directly. The CardTest
 * fixture forks the authorizer with a rules file, waits until it reports running, then drives
 * RunCardAuthorization or VoidCardTransaction with scripted screen input. The globals g_typed and
 * g_screenRuns feed the card screen and are reset by SetUp before each test. Outcomes are read
 * from the stored card transaction records, the authorizer's log and the screen transcript.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bwps/cards.h"
#include "bwps/files.h"
#include "bwps/records/general.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "fx.h"
#include "posting/card/card_internal.h"
#include "recman.h"
#include "tests/posting/fixture.h"
#include "tests/support/folders.h"

namespace fs = std::filesystem;
using namespace postingtest;
using namespace bwps::card;
using Clock = std::chrono::steady_clock;

namespace {

// Reads the whole file in binary mode, so the NUL byte that ends a request stays in the string. A
// file that cannot be opened yields an empty string, which the log checks then read as "not
// found".
std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A keyed credit card of the card screen: what the clerk typed.
struct Typed {
    std::string number = "4111111111111111";
    std::string expiry = "2512";
    std::string name = "PAT DOE";
    std::string address1;
    std::string address2;
};
// A global because TypedCardScreen is handed over as a plain function pointer and cannot capture
// state; a test sets its fields before calling RunCardAuthorization, and SetUp restores the
// defaults.
Typed g_typed;
// Counts calls of TypedCardScreen; SetUp sets it back to zero.
int g_screenRuns = 0;

// Copies g_typed into the context's fields with snprintf, which cuts each text to its field's size
// and always ends it with a NUL. It returns FX_KEY_F10 as the key that closes the screen.
int TypedCardScreen(CardContext* c)
{
    ++g_screenRuns;
    std::snprintf(c->CardNumber, sizeof c->CardNumber, "%s", g_typed.number.c_str());
    std::snprintf(c->Expiry, sizeof c->Expiry, "%s", g_typed.expiry.c_str());
    std::snprintf(c->Name, sizeof c->Name, "%s", g_typed.name.c_str());
    std::snprintf(c->AddressText1, sizeof c->AddressText1, "%s", g_typed.address1.c_str());
    std::snprintf(c->AddressText2, sizeof c->AddressText2, "%s", g_typed.address2.c_str());
    // The address flag is set only when a first address text was typed, so only the tests that set
    // address1 send address texts.
    c->AddressFlag = g_typed.address1.empty() ? 0 : 1;
    return FX_KEY_F10;
}

// Builds a zeroed context that needs no folder, for the request-line tests. Its invoice
// "IN00012345" shows up as the reference 00012345 in the line.
CardContext Keyed(const char* number, const char* expiry, double amount)
{
    CardContext c{};
    std::snprintf(c.InvoiceNo, sizeof c.InvoiceNo, "IN00012345");
    std::snprintf(c.CardNumber, sizeof c.CardNumber, "%s", number);
    std::snprintf(c.Expiry, sizeof c.Expiry, "%s", expiry);
    c.TenderKind = CARD_TENDER_CREDIT;
    c.Amount = amount;
    return c;
}

// ------------------------------------------------------ the request line

TEST(CardRequestLine, FieldsByTenderOperationAndEntry)
{
    struct Case {
        const char* what;
        CardContext context;
        int operation;
        const char* line;
    };
    // Expiry "0912" is sent as "+1209" (year first), and 12.5 is sent in cents as 1250.
    CardContext credit = Keyed("4111111111111111", "0912", 12.5);
    // A check has no card number. BankLine is 10 characters, so it is padded with five blanks and
    // CheckField10 starts at the 16th character: "T123456789" + 5 blanks + "1001".
    CardContext check = Keyed("", "", 40.0);
    check.TenderKind = CARD_TENDER_CHECK;
    std::snprintf(check.BankLine, sizeof check.BankLine, "T123456789");
    std::snprintf(check.CheckField10, sizeof check.CheckField10, "1001");
    // A swiped stripe is sent as it stands. Track 2 goes in the fourth field and the debit tender
    // gives operation code 8.
    CardContext swiped = Keyed("", "", 7.0);
    swiped.TenderKind = CARD_TENDER_DEBIT;
    swiped.EntryLetter = 'K';
    swiped.Track = 2;
    std::snprintf(swiped.Stripe, sizeof swiped.Stripe, "5500000000000004=25121010000");
    // A copy of the credit context plus an approval code, which lands in the ninth field for both
    // voice operations.
    CardContext voice = credit;
    std::snprintf(voice.Approval, sizeof voice.Approval, "A1B2C3");
    // The comma inside the first address text becomes a blank so it cannot split the
    // comma-separated line. The second text comes before the first in the line.
    CardContext address = credit;
    address.AddressFlag = 1;
    std::snprintf(address.AddressText1, sizeof address.AddressText1, "1 Main St, Apt 2");
    std::snprintf(address.AddressText2, sizeof address.AddressText2, "12345");
    // 9999999.99 becomes 999999999 cents, the most that nine digits hold; 10000000.0 would need
    // ten and is refused in the next test.
    CardContext big = Keyed("4111111111111111", "0912", 9999999.99);
    const Case cases[] = {
        {"keyed sale: year and month swapped behind '+'", credit, CARD_OP_SALE,
         "W,P,5,0,4111111111111111+1209,1250,,,,00012345,,,,"},
        {"credit", credit, CARD_OP_CREDIT, "W,P,0,0,4111111111111111+1209,1250,,,,00012345,,,,"},
        {"check: the field from the 16th character", check, CARD_OP_SALE,
         "W,P,7,3,T123456789     1001,4000,,,,00012345,,,,"},
        {"swiped debit card, track 2", swiped, CARD_OP_SALE,
         "W,P,8,2,5500000000000004=25121010000,700,,,,00012345,,,,"},
        {"voice approval, first form", voice, CARD_OP_VOICE,
         "W,P,1,0,4111111111111111+1209,1250,,,A1B2C3,00012345,,,,"},
        {"voice approval screen", voice, CARD_OP_VOICE_SCREEN,
         "W,P,2,0,4111111111111111+1209,1250,,,A1B2C3,00012345,,,,"},
        {"address texts, commas made blanks", address, CARD_OP_SALE,
         "W,P,5,0,4111111111111111+1209,1250,,,,00012345,12345,1 Main St  Apt 2,,"},
        {"address texts go with sales only", address, CARD_OP_CREDIT,
         "W,P,0,0,4111111111111111+1209,1250,,,,00012345,,,,"},
        {"the largest amount of 9 digits", big, CARD_OP_SALE,
         "W,P,5,0,4111111111111111+1209,999999999,,,,00012345,,,,"},
    };
    // Each case gets its own copy of its context, so anything FillRequest changes stays with that
    // case.
    for (const Case& c : cases) {
        CardContext context = c.context;
        CardRequest request;
        ASSERT_TRUE(FillRequest(context, c.operation, request)) << c.what;
        EXPECT_EQ(RequestLine(request), c.line) << c.what;
    }
}

// The driver is reset and scripted first because a refusal may show a message. The four refusals
// are a letter in the expiry, a three-digit expiry, an amount needing ten digits of cents, and a
// negative amount.
TEST(CardRequestLine, InputThatCannotBeSentIsRefused)
{
    FxReset();
    FxUseScriptDriver();
    struct Case {
        const char* expiry;
        double amount;
    } cases[] = {{"09A2", 10.0}, {"091", 10.0}, {"0912", 10000000.0}, {"0912", -1.0}};
    for (const Case& c : cases) {
        CardContext context = Keyed("4111111111111111", c.expiry, c.amount);
        CardRequest request;
        EXPECT_FALSE(FillRequest(context, CARD_OP_SALE, request)) << c.expiry << " " << c.amount;
    }
}

// ------------------------------------------------------------ answers

TEST(CardAnswer, LettersCodesAndTexts)
{
    FxReset();
    FxUseScriptDriver();
    struct Case {
        const char* text;
        bool taken;
        char approval;
        const char* field;
    } cases[] = {
        {"0,123456,APPROVED", true, 'Y', "123456"},
        {"0,123456,APPROVED\r\n", true, 'Y', "123456"},
        {"1,12,CALL CENTER", true, 'N', "12 CALL CENTER"},
        {"2,12", true, 'N', "12 Undefined."},
        {"2,05,DECLINED,MORE,FIELDS", true, 'N', "05 DECLINED"},
        // A letter the authorizer should not send is a decline, not the
        // approval the context held before.
        {"7,99,ODD ANSWER", true, 'N', "99 ODD ANSWER"},
        {"0", false, 'Y', "OLD"},
        {"", false, 'Y', "OLD"},
        // an approval without its code cannot be read
        {"0,", false, 'Y', "OLD"},
        {"0,,APPROVED", false, 'Y', "OLD"},
        {"0,   ,APPROVED", false, 'Y', "OLD"},
    };
    // Each context starts with letter 'Y' and approval "OLD", so a case shows whether TakeAnswer
    // overwrote them. An answer that is not taken leaves both as they were. Letter 0 gives 'Y'
    // with the code alone; any other letter gives 'N' with code and text joined by a blank
    // ("Undefined." when the text is missing). Fields past the third are dropped and a trailing CR
    // LF is trimmed.
    for (const Case& c : cases) {
        CardContext context{};
        context.ApprovalLetter = 'Y';
        std::snprintf(context.Approval, sizeof context.Approval, "OLD");
        EXPECT_EQ(TakeAnswer(context, c.text), c.taken) << c.text;
        EXPECT_EQ(context.ApprovalLetter, c.approval) << c.text;
        EXPECT_STREQ(context.Approval, c.field) << c.text;
    }
    // Only the one-field answer "0" is expected to show the "incomplete" text.
    EXPECT_NE(std::string(FxTranscript()).find("incomplete"), std::string::npos)
        << "an answer of one field shows message 651";
}

// The answer names the request it answers (its reference and amount): an
// approval of another request, or one that names none, is not taken.
TEST(CardAnswer, AnAnswerIsTakenOnlyForItsOwnRequest)
{
    FxReset();
    FxUseScriptDriver();
    // The answer's last two fields must equal this reference and amount. When they do,
    // AnswerOfRequest cuts them off and leaves the rest in the string, commas inside the text
    // included ("CALL, ME"). A decline that names no request is still taken, but an approval that
    // names none is not.
    CardRequest request{};
    std::snprintf(request.Reference, sizeof request.Reference, "00012345");
    std::snprintf(request.Amount, sizeof request.Amount, "1250");
    struct Case {
        const char* answer;
        bool taken;
        const char* left;  // what goes on to be read
    } cases[] = {
        {"0,A10001,APPROVED,00012345,1250", true, "0,A10001,APPROVED"},
        {"0,A10001,APPROVED,00012345,1250\r\n", true, "0,A10001,APPROVED"},
        {"0,A10001,CALL, ME,00012345,1250", true, "0,A10001,CALL, ME"},
        {"2,05,DECLINED,00012345,1250", true, "2,05,DECLINED"},
        {"2,96,BAD AMOUNT", true, "2,96,BAD AMOUNT"},
        {"0,A10001,APPROVED,00099999,1250", false, ""},
        {"0,A10001,APPROVED,00012345,999", false, ""},
        {"0,A10001,APPROVED", false, ""},
        {"2,05,DECLINED,00099999,1250", false, ""},
    };
    // AnswerOfRequest edits the text in place, so the left-over part is checked only for answers
    // that were taken.
    for (const Case& c : cases) {
        std::string text = c.answer;
        EXPECT_EQ(AnswerOfRequest(text, request), c.taken) << c.answer;
        if (c.taken) {
            EXPECT_EQ(text, c.left);
        }
    }
    // At least one refused answer must have shown a text containing "for another request".
    EXPECT_NE(std::string(FxTranscript()).find("for another request"), std::string::npos);
}

// The letter after "AVS=" is read without regard to case ('y' gives 'Y'). An unknown letter, an
// empty one, or no "AVS=" at all gives 0, and 0 maps to message 1658.
TEST(CardAnswer, AddressVerificationLetters)
{
    struct Case {
        const char* text;
        char letter;
        int message;
    } cases[] = {
        {"APPROVED AVS=y", 'Y', 1656}, {"AVS=N", 'N', 1644}, {"OK AVS=A", 'A', 1638},
        {"AVS=X", 'X', 1654},          {"AVS=W", 'W', 1640}, {"AVS=Z", 'Z', 1642},
        {"AVS=U", 'U', 1646},          {"AVS=R", 'R', 1648}, {"AVS=E", 'E', 1650},
        {"AVS=S", 'S', 1652},          {"AVS=Q", 0, 1658},   {"AVS=", 0, 1658},
        {"APPROVED", 0, 1658},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddressResultLetter(c.text), c.letter) << c.text;
        // The message is taken from the letter alone, so AddressResultMessage(0) is checked as
        // well.
        EXPECT_EQ(AddressResultMessage(AddressResultLetter(c.text)), c.message) << c.text;
    }
}

// -------------------------------------------------- with a company folder

class CardTest : public PostingTest {
protected:
    // The base SetUp runs first; when it skips the test nothing else is prepared. After that,
    // authorization state and both globals are reset, TypedCardScreen is installed as the card
    // screen, and the authorizer folder is made inside the scratch folder. The card transactions
    // file is opened so each Context can record into it.
    void SetUp() override
    {
        PostingTest::SetUp();
        if (IsSkipped())
            return;
        ResetCardAuthorizationState();
        SetTenderScreens(TypedCardScreen, nullptr);
        g_typed = Typed{};
        g_screenRuns = 0;
        FxUseScriptDriver();
        FxTranscriptClear();
        folder_ = scratch_.path() + "/authorizer";
        fs::create_directories(folder_);
        ASSERT_EQ(
            BtrOpenFile(&cards_, FilePath(bwps::No(bwps::FileNo::CardTransactions)).c_str(), 0, 0),
            0);
        // Defaults that single tests change: with 'N' a context does not start the authorizer
        // itself, and 'O' leaves address entry optional.
        Settings().CardAuthorizer = 'N';
        Settings().CardAddressEntry = 'O';
    }

    // The authorizer is stopped before the base teardown runs. The handle is closed only if SetUp
    // got as far as opening it, since 0 means it never was.
    void TearDown() override
    {
        StopAuthorizer();
        if (cards_ != 0)
            BtrCloseFile(cards_);
        ResetCardAuthorizationState();
        PostingTest::TearDown();
    }

    // Settings are changed through the record GetSysInterfaceRecord returns, so the card code sees
    // whatever a test set there.
    static TagSysInterface& Settings() { return *GetSysInterfaceRecord(); }

    std::string Program() const { return bwpstest::BuildProgramFolder() + "/bwpos-authorizer"; }

    // Starts the authorizer over the folder with the rules given.
    void StartAuthorizer(const std::string& rules)
    {
        const std::string rulesPath = scratch_.path() + "/rules.txt";
        // The temporary stream is closed at the end of the statement, so the rules file is
        // complete before the fork.
        std::ofstream(rulesPath) << rules;
        pid_ = ::fork();
        ASSERT_GE(pid_, 0);
        // In the child, execl replaces the process with the authorizer: the folder, the rules, and
        // an idle exit after 120. If exec fails, _exit(127) ends the child at once, so it never
        // runs the rest of the test or the parent's exit handlers.
        if (pid_ == 0) {
            ::execl(Program().c_str(), Program().c_str(), folder_.c_str(), "--rules",
                    rulesPath.c_str(), "--idle-exit", "120", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // FxAuthorizerRunning returns 0 once the authorizer runs. It is polled up to 200 times, 10
        // ms apart, so startup gets about two seconds before the test fails.
        char work[260] = {};
        FxAuthorizerPrepare(work, folder_.c_str());
        for (int i = 0; i < 200 && FxAuthorizerRunning(work) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(FxAuthorizerRunning(work), 0) << "the authorizer did not start";
    }

    // SIGTERM, then waitpid reaps the child. pid_ is zeroed so the call from TearDown does nothing
    // after a test has already stopped it.
    void StopAuthorizer()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = 0;
        }
    }

    // The sequence number names the exchange files: 5 gives AUTH0005.IN, .OUT, .TMP and .LCK. The
    // fields set after SetupCardAuthorization replace whatever it put there.
    CardContext Context(int32_t sequence = 5)
    {
        CardContext c{};
        SetupCardAuthorization(&c, folder_.c_str(), sequence);
        std::snprintf(c.InvoiceNo, sizeof c.InvoiceNo, "IN00012345");
        std::snprintf(c.PaymentMethod, sizeof c.PaymentMethod, "VISA");
        c.Register = 2;
        c.FileHandle = cards_;
        c.TenderKind = CARD_TENDER_CREDIT;
        c.Amount = 12.5;
        return c;
    }

    // Reads every record from the file by its path, not through cards_, so it shows what was
    // written to disk.
    std::vector<CardTransactionRecord> Stored()
    {
        return ReadAll<CardTransactionRecord>(FilePath(bwps::No(bwps::FileNo::CardTransactions)));
    }
    std::string Log() const { return Slurp(folder_ + "/AUTHORIZER.LOG"); }
    std::string Transcript() const { return FxTranscript(); }
    // Loads the scripted screen input; each line is an answer, a key, typed text, a field value,
    // or a wait of one poll.
    void Script(const char* text) { ASSERT_EQ(FxScriptLoad(text), 0); }

    // Runs the program's init mode to write the two parameter texts that a voice approval later
    // puts into the context. std::system gives 0 only when the command exits with status 0.
    void InitParameters()
    {
        const std::string command =
            Program() + " init " + folder_ + " 'CALL 800-555-0100' 'MERCHANT 42' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    std::string folder_;
    uint16_t cards_ = 0;
    pid_t pid_ = 0;
};

TEST_F(CardTest, SetupNamesTheExchangeFilesAndWritesTheRequestForOwnerOnly)
{
    // Without the authorizer option a sequence number other than 1 still
    // gives an authorizer context.
    CardContext c = Context(5);
    EXPECT_EQ(c.Kind, CARD_KIND_AUTHORIZER);
    EXPECT_EQ(c.State, CARD_STATE_READY);
    EXPECT_STREQ(c.RequestName, "AUTH0005.IN");
    EXPECT_STREQ(c.AnswerName, "AUTH0005.OUT");
    EXPECT_EQ(c.Folder[std::strlen(c.Folder) - 1], '/');

    std::snprintf(c.CardNumber, sizeof c.CardNumber, "4111111111111111");
    std::snprintf(c.Expiry, sizeof c.Expiry, "0912");
    c.Operation = CARD_OP_CREDIT;
    ASSERT_EQ(CallSlot(&c, kSend), 1);
    EXPECT_EQ(c.Result, CARD_RESULT_SENT);
    const fs::path request = folder_ + "/AUTH0005.IN";
    ASSERT_TRUE(fs::exists(request));
    EXPECT_FALSE(fs::exists(folder_ + "/AUTH0005.TMP"));
    EXPECT_EQ(fs::status(request).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const std::string line = "W,P,0,0,4111111111111111+1209,1250,,,,00012345,,,,";
    EXPECT_EQ(Slurp(request), line + std::string(1, '\0'));

    // Sequence 1 with the authorizer option off gives no authorizer. Running such a context
    // returns 0 and shows the not-available message.
    CardContext none = Context(1);
    EXPECT_EQ(none.Kind, CARD_KIND_NONE);
    EXPECT_EQ(RunCardAuthorization(&none), 0);
    EXPECT_NE(Transcript().find("Card authorization is not available."), std::string::npos);
}

// A link planted at the request's temporary name is removed, never written
// through: the file it pointed at keeps its bytes.
TEST_F(CardTest, ALinkAtTheTemporaryRequestNameIsNotWrittenThrough)
{
    // A hard link to the other file sits at the .TMP name of sequence 5, and a symbolic link at
    // that of sequence 6. Both sends must still succeed, the linked file must keep its text, and
    // the sequence 5 request must hold the card.
    const std::string victim = scratch_.path() + "/victim.txt";
    std::ofstream(victim) << "victim";
    ASSERT_EQ(::link(victim.c_str(), (folder_ + "/AUTH0005.TMP").c_str()), 0);
    fs::create_symlink(victim, folder_ + "/AUTH0006.TMP");
    for (int32_t sequence : {5, 6}) {
        CardContext c = Context(sequence);
        std::snprintf(c.CardNumber, sizeof c.CardNumber, "4111111111111111");
        std::snprintf(c.Expiry, sizeof c.Expiry, "0912");
        c.Operation = CARD_OP_SALE;
        ASSERT_EQ(CallSlot(&c, kSend), 1) << Transcript();
    }
    EXPECT_EQ(Slurp(victim), "victim");
    EXPECT_NE(Slurp(folder_ + "/AUTH0005.IN").find("4111111111111111+1209"), std::string::npos);
}

// Two stations of one register number: the second finds the exchange held
// and sends nothing; nothing is stored for it.
TEST_F(CardTest, ASecondStationOfTheSameRegisterIsRefused)
{
    // Holding an exclusive flock on AUTH0005.LCK takes the exchange that sequence 5 uses. The run
    // must then show the other-station message, store nothing, and leave no "AUTH0005 W" line in
    // the log, showing no request reached the authorizer.
    StartAuthorizer("any approve 111111\n");
    const int held = ::open((folder_ + "/AUTH0005.LCK").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    CardContext c = Context();
    Script("answer No\n");
    EXPECT_EQ(RunCardAuthorization(&c), 0);
    EXPECT_NE(Transcript().find("Another station is using the card exchange"), std::string::npos)
        << Transcript();
    EXPECT_TRUE(Stored().empty());
    EXPECT_EQ(Log().find("AUTH0005 W"), std::string::npos) << Log();
    ::close(held);
    // Free again: the exchange goes through.
    FxTranscriptClear();
    CardContext again = Context();
    EXPECT_EQ(RunCardAuthorization(&again), 1) << Transcript();
}

// A pipe put at the answer name is refused as unreadable, not waited on.
TEST_F(CardTest, APipeAtTheAnswerNameDoesNotHangTheWait)
{
    // The thread first waits for the request to appear and then to disappear, each for up to 300
    // polls of 5 ms, which shows the authorizer took it. Only then does it put a FIFO at the
    // answer name. With a 3 second timeout, the run must end within 10 seconds, so the FIFO was
    // not opened in a way that blocks without a writer.
    StartAuthorizer("any noanswer\n");
    SetCardAuthorizationTimeout(3);
    std::thread plant([&] {
        // once the authorizer took the request
        for (int i = 0; i < 300 && !fs::exists(folder_ + "/AUTH0005.IN"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (int i = 0; i < 300 && fs::exists(folder_ + "/AUTH0005.IN"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::mkfifo((folder_ + "/AUTH0005.OUT").c_str(), 0600);
    });
    CardContext c = Context();
    Script("answer No\n");
    const auto start = Clock::now();
    EXPECT_EQ(RunCardAuthorization(&c), 0);
    plant.join();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(Stored().empty());
}

// An authorizer that holds its lock but no longer serves: the wait ends,
// and neither the request nor its void stays behind with the card number.
TEST_F(CardTest, ARequestLeftByADeadAuthorizerIsRemovedWhenTheWaitEnds)
{
    // SIGSTOP freezes the authorizer while its lock stays held. After the 1 second wait, neither
    // the request nor its temporary file may remain.
    StartAuthorizer("any approve\n");
    ::kill(pid_, SIGSTOP);
    SetCardAuthorizationTimeout(1);
    CardContext c = Context();
    Script("answer No\n");
    EXPECT_EQ(RunCardAuthorization(&c), 0);
    ::kill(pid_, SIGCONT);
    EXPECT_FALSE(fs::exists(folder_ + "/AUTH0005.IN"));
    EXPECT_FALSE(fs::exists(folder_ + "/AUTH0005.TMP"));
    EXPECT_TRUE(Stored().empty());
}

// A credit card tendered without a tender code is recorded by its kind.
TEST_F(CardTest, CreditCardsAreRecordedByTheirKind)
{
    // Clearing PaymentMethod makes the stored kind come from the card number. Invoices IN00000001
    // and up let each record be matched to its case wherever it is stored: atoi of "00000003"
    // gives 3, which is cases[2].
    StartAuthorizer("any approve 135790\n");
    struct Case {
        const char* number;
        const char* kind;
    } cases[] = {
        {"4111111111111111", "VISA"},     {"5500000000000004", "M/C"},
        {"2223000048400011", "M/C"},      {"371449635398431", "AMEX"},
        {"6011000990139424", "DISCOVER"}, {"9999000011112222", "CREDIT"},
    };
    int n = 0;
    for (const Case& k : cases) {
        g_typed.number = k.number;
        CardContext c = Context();
        std::snprintf(c.InvoiceNo, sizeof c.InvoiceNo, "IN%08d", ++n);
        std::memset(c.PaymentMethod, 0, sizeof c.PaymentMethod);
        ASSERT_EQ(RunCardAuthorization(&c), 1) << Transcript();
    }
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), std::size(cases));
    for (const auto& r : stored) {
        const int i = std::atoi(r.InvoiceNo + 2) - 1;
        EXPECT_STREQ(r.PaymentMethod, cases[i].kind) << cases[i].number;
    }
}

// The authorizer already runs, so with the option on the context is ready without starting one.
// The -30 refund is stored as a credit of 30 and logged as 3000 cents. The log shows only the last
// four digits, and the expiry comes from g_typed.
TEST_F(CardTest, AnApprovalIsRecorded)
{
    StartAuthorizer("card=1111 approve 424242 APPROVED\n");
    Settings().CardAuthorizer = 'Y';
    CardContext c = Context();
    EXPECT_EQ(c.Ready, 1);
    c.Amount = -30.0;  // a refund: sent as a credit of the positive amount
    EXPECT_EQ(RunCardAuthorization(&c), 1) << Transcript();
    EXPECT_EQ(c.ApprovalLetter, 'Y');
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_STREQ(stored[0].InvoiceNo, "IN00012345");
    EXPECT_EQ(+stored[0].Register, 2);
    EXPECT_EQ(stored[0].Kind, CARD_RECORD_CREDIT);
    EXPECT_STREQ(stored[0].CardNumber, "4111111111111111");
    EXPECT_STREQ(stored[0].Expiry, "2512");
    EXPECT_STREQ(stored[0].Approval, "424242");
    EXPECT_STREQ(stored[0].PaymentMethod, "VISA");
    EXPECT_DOUBLE_EQ(stored[0].Amount, 30.0);
    EXPECT_EQ(stored[0].Unreversed, '\0');
    EXPECT_NE(Log().find("code 0 card ************1111 amount 3000"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("4111111111111111"), std::string::npos) << "the log masks card numbers";
}

// The rule declines cards ending 0002 with letter 1. The script answers Yes to voice approval,
// types the code and presses F10. The log's "code 2" matches the voice approval screen operation,
// and the stored approval is the typed code with kind OTHER.
TEST_F(CardTest, ADeclineCanBeCompletedByVoiceApproval)
{
    StartAuthorizer("card=0002 decline 1 12 CALL CENTER\n");
    InitParameters();
    g_typed.number = "4000000000000002";
    CardContext c = Context();
    Script("answer Yes\ntype 654321\nkey F10\n");
    EXPECT_EQ(RunCardAuthorization(&c), 1) << Transcript();
    const std::string t = Transcript();
    EXPECT_NE(t.find("12 CALL CENTER"), std::string::npos) << t;
    EXPECT_STREQ(c.ParameterText1, "CALL 800-555-0100");
    EXPECT_STREQ(c.ParameterText2, "MERCHANT 42");
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_STREQ(stored[0].Approval, "654321");
    EXPECT_EQ(stored[0].Kind, CARD_RECORD_OTHER);
    EXPECT_NE(Log().find("code 2"), std::string::npos) << Log();
}

// After a decline answered No, the context keeps 'N' and the code with its text, and nothing is
// stored.
TEST_F(CardTest, ADeclineAnsweredNoRecordsNothing)
{
    StartAuthorizer("card=0002 decline 2 05 DO NOT HONOR\n");
    g_typed.number = "4000000000000002";
    CardContext c = Context();
    Script("answer No\n");
    EXPECT_EQ(RunCardAuthorization(&c), 0);
    EXPECT_EQ(c.ApprovalLetter, 'N');
    EXPECT_STREQ(c.Approval, "05 DO NOT HONOR");
    EXPECT_TRUE(Stored().empty());
}

// Each rule picks cards by their last four digits, as the numbers used show. The 'y' result is
// accepted with Continue and stored. The 'N' result with address entry required is sent back as a
// credit, code 0 in the log, so the stored count stays at one.
TEST_F(CardTest, AddressResultsAcceptedOrReversed)
{
    StartAuthorizer(
        "card=0001 approve 100001 APPROVED AVS=y\n"
        "card=0003 approve 100003 APPROVED AVS=N\n");
    g_typed.address1 = "1 Main St";
    g_typed.address2 = "12345";

    // Y: shown with Continue, accepted.
    g_typed.number = "4000000000000001";
    CardContext accepted = Context();
    Script("answer Continue\n");
    EXPECT_EQ(RunCardAuthorization(&accepted), 1) << Transcript();
    EXPECT_NE(Transcript().find("the 5-digit"), std::string::npos) << "message 1656";
    ASSERT_EQ(Stored().size(), 1u);

    // N with address entry required: refused without a question, the sale
    // reversed by a credit, then the address-check decline box.
    Settings().CardAddressEntry = 'A';
    g_typed.number = "4000000000000003";
    CardContext refused = Context();
    Script("answer Continue\nanswer No\n");
    EXPECT_EQ(RunCardAuthorization(&refused), 0) << Transcript();
    const std::string t = Transcript();
    EXPECT_NE(t.find("neither the street address"), std::string::npos) << t;
    EXPECT_NE(t.find("AVS=N"), std::string::npos) << t;
    EXPECT_NE(t.find("successfully voided"), std::string::npos) << t;
    EXPECT_NE(Log().find("W code 0 card ************0003"), std::string::npos) << Log();
    EXPECT_EQ(Stored().size(), 1u);
}

// An address result the store may take or refuse asks "Accept,Void": Esc
// turns it down as Void does (as Esc does on every box), never takes it.
TEST_F(CardTest, EscOnTheAddressCheckVoidsAsVoidDoes)
{
    // One card goes through three answers to the Accept,Void box. Accept returns 1 with no void;
    // Void and Esc both return 0, and the transcript records Esc as "Void".
    StartAuthorizer("card=0021 approve 100021 APPROVED AVS=N\n");
    g_typed.address1 = "1 Main St";
    g_typed.address2 = "12345";
    g_typed.number = "4000000000000021";
    const struct {
        const char* answer;
        int result;
        bool voided;
    } cases[] = {
        {"Accept", 1, false},
        {"Void", 0, true},
        {"Esc", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        CardContext card = Context();
        // the decline box after a void offers voice approval: No
        Script((std::string("answer ") + c.answer + "\nanswer No\n").c_str());
        EXPECT_EQ(RunCardAuthorization(&card), c.result) << Transcript();
        const std::string t = Transcript();
        EXPECT_NE(t.find("[Accept,Void] -> " + std::string(c.result ? "Accept" : "Void")),
                  std::string::npos)
            << t;
        EXPECT_EQ(t.find("successfully voided") != std::string::npos, c.voided) << t;
    }
}

// The first rule never answers code 0, the credit that reverses a sale; the second approves the
// sale with AVS=N, which forces the reversal. With a 1 second timeout the reversal is tried three
// times, then the question is asked. The sale stays stored, marked 'U', and the log holds one
// CANCELLED for each unanswered try.
TEST_F(CardTest, AReversalThatNeverGoesThroughIsAskedAboutThenRecordedUnreversed)
{
    StartAuthorizer(
        "card=0011 code=0 noanswer\n"
        "card=0011 approve 111111 APPROVED AVS=N\n");
    SetCardAuthorizationTimeout(1);
    Settings().CardAddressEntry = 'A';
    g_typed.number = "4000000000000011";
    g_typed.address1 = "1 Main St";
    g_typed.address2 = "12345";
    CardContext c = Context();
    Script("answer Continue\nanswer No\nanswer Continue\n");
    const auto start = Clock::now();
    EXPECT_EQ(RunCardAuthorization(&c), 0);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20)) << "three tries, then the question";
    const std::string t = Transcript();
    EXPECT_NE(t.find("Try again?"), std::string::npos) << t;
    EXPECT_NE(t.find("could not be reversed"), std::string::npos) << t;
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Unreversed, 'U');
    EXPECT_EQ(stored[0].Kind, CARD_RECORD_SALE);
    EXPECT_STREQ(stored[0].Approval, "111111");
    // Each unanswered reversal was voided.
    std::size_t cancels = 0;
    for (std::size_t at = Log().find("CANCELLED"); at != std::string::npos;
         at = Log().find("CANCELLED", at + 1))
        ++cancels;
    EXPECT_EQ(cancels, 3u) << Log();
}

// With no answer and a 1 second timeout, the run ends within 6 seconds. The request is voided, the
// authorizer logs CANCELLED, and nothing is stored.
TEST_F(CardTest, TheWaitEndsAtTheTimeOutAndTheRequestIsVoided)
{
    StartAuthorizer("card=0009 noanswer\n");
    SetCardAuthorizationTimeout(1);
    g_typed.number = "4000000000000009";
    CardContext c = Context();
    Script("answer No\n");
    const auto start = Clock::now();
    EXPECT_EQ(RunCardAuthorization(&c), 0);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(6));
    EXPECT_NE(Transcript().find("Try again?"), std::string::npos);
    EXPECT_NE(Log().find("void -> 0,000000,CANCELLED"), std::string::npos) << Log();
    EXPECT_TRUE(Stored().empty());
}

// The first request's answer is held back 4000 ms. Esc after 50 polls abandons it, and Yes sends
// the sale again under the same rule, so the stored approval is 777777.
TEST_F(CardTest, EscAbandonsTheWaitAndALateApprovalIsCancelled)
{
    StartAuthorizer("card=0007 delay=4000 approve 777777\nany approve 888888\n");
    g_typed.number = "4000000000000007";
    CardContext c = Context();
    // Esc once the authorizer holds the request (each "wait" is one poll),
    // then Yes to try again: the retry sends the sale again, not a void.
    std::string script;
    for (int i = 0; i < 50; ++i)
        script += "wait\n";
    Script((script + "key Esc\nanswer Yes\n").c_str());
    const int first = RunCardAuthorization(&c);
    // The delayed approval of the first request never comes: the void
    // cancelled it, and the retry was a sale of its own.
    EXPECT_NE(Log().find("CANCELLED"), std::string::npos) << Log();
    EXPECT_EQ(first, 1) << Transcript();
    // By now the first request's delay has run out too.
    const std::string log = Log();
    // find equals rfind when "AUTH0005 answered" occurs at most once in the log.
    EXPECT_EQ(log.find("AUTH0005 answered"), log.rfind("AUTH0005 answered"))
        << "only the retry is answered: " << log;
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_STREQ(stored[0].Approval, "777777");
}

// A stored sale is voided after Yes. The record is rewritten with kind VOICE and its earlier kind
// kept in PreviousKind, and a credit of 1250 cents is logged.
TEST_F(CardTest, AVoidCreditsTheStoredSaleOnce)
{
    StartAuthorizer("any approve 123456\n");
    CardContext sale = Context();
    ASSERT_EQ(RunCardAuthorization(&sale), 1);

    CardContext v = Context();
    Script("answer Yes\n");
    EXPECT_EQ(VoidCardTransaction(&v), 1) << Transcript();
    EXPECT_NE(Transcript().find("Order Number\\t: IN00012345"), std::string::npos) << Transcript();
    auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Kind, CARD_RECORD_VOICE);
    EXPECT_EQ(stored[0].PreviousKind, CARD_RECORD_SALE);
    EXPECT_NE(Log().find("W code 0 card ************1111 amount 1250"), std::string::npos) << Log();

    // Voided already: refused, nothing sent.
    FxTranscriptClear();
    // A second void of the same invoice returns 0 and shows "could not be voided". At most one "W
    // code 5" line may be in the log.
    CardContext again = Context();
    EXPECT_EQ(VoidCardTransaction(&again), 0);
    EXPECT_EQ(Log().rfind("W code 5"), Log().find("W code 5"));
    EXPECT_NE(Transcript().find("could not be voided"), std::string::npos) << Transcript();
}

// With the option on and no authorizer running, Context starts the program linked into the folder.
// The lock file holds the new process id as text. That process is not pid_, so this test stops it
// itself and polls for up to two seconds until it no longer reports running.
TEST_F(CardTest, TheAuthorizerIsStartedWhenItDoesNotRun)
{
    fs::create_symlink(Program(), folder_ + "/bwpos-authorizer");
    Settings().CardAuthorizer = 'Y';
    CardContext c = Context();
    EXPECT_EQ(c.Ready, 1) << Transcript();
    EXPECT_EQ(c.Kind, CARD_KIND_AUTHORIZER);
    char work[260] = {};
    FxAuthorizerPrepare(work, folder_.c_str());
    pid_t started = FxAuthorizerPid(work);
    ASSERT_GT(started, 0);
    EXPECT_EQ(std::stoi(Slurp(folder_ + "/AUTHORIZER.LCK")), started);
    EXPECT_EQ(RunCardAuthorization(&c), 1);
    ::kill(started, SIGTERM);
    for (int i = 0; i < 200 && FxAuthorizerRunning(work) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(FxAuthorizerRunning(work), 0);
}

// No program sits in the folder, so starting fails: setup returns 0, leaves no authorizer kind,
// and shows the not-available message.
TEST_F(CardTest, NotAvailableWhenTheAuthorizerCannotStart)
{
    Settings().CardAuthorizer = 'Y';
    CardContext c{};
    EXPECT_EQ(SetupCardAuthorization(&c, folder_.c_str(), 1), 0);
    EXPECT_EQ(c.Kind, CARD_KIND_NONE);
    EXPECT_NE(Transcript().find("Card authorization is not available."), std::string::npos)
        << Transcript();
}

TEST_F(CardTest, TheTenderScreensTakeASwipeAndACheckToTheirApprovals)
{
    StartAuthorizer("any approve 246810 APPROVED\n");
    // Null screens select the built-in card and check screens instead of TypedCardScreen.
    SetTenderScreens(nullptr, nullptr);  // the screens of ordinals 596 and 597

    CardContext card = Context();
    card.SwipeFirst = 'Y';
    // The leading ';' and trailing '?' of the swiped text are stripped from CardData, and the
    // entry mode becomes 'S'.
    Script("type ;5500000000000004=25121010000?\nkey Enter\nkey F10\n");
    EXPECT_EQ(RunCardAuthorization(&card), 1) << Transcript();
    EXPECT_EQ(card.EntryMode, 'S');
    EXPECT_STREQ(card.CardData, "5500000000000004=25121010000");

    CardContext check = Context();
    check.TenderKind = CARD_TENDER_CHECK;
    check.CheckMode = 2;
    std::snprintf(check.InvoiceNo, sizeof check.InvoiceNo, "IN00012346");
    // The check number 1001 overwrites characters 16 to 19 of the typed bank line: "T123456789
    // 00012345" becomes "T123456789 00011001". The context's name is "1001/PAT DOE", but the
    // stored record holds the name alone.
    Script("type T123456789 00012345\nfield 4 NY\nfield 5 1001\nfield 6 PAT DOE\nkey F10\n");
    EXPECT_EQ(RunCardAuthorization(&check), 1) << Transcript();
    EXPECT_STREQ(check.CardData,
                 "T123456789 00011001");  // the check number from the 16th character
    EXPECT_STREQ(check.Name, "1001/PAT DOE");

    // The swipe was recorded first, so it is record 0 and the check is record 1. The log's "code
    // 7" is the check operation.
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_STREQ(stored[0].CardNumber, "5500000000000004");
    EXPECT_STREQ(stored[0].Expiry, "2512");
    EXPECT_STREQ(stored[0].Approval, "246810");
    EXPECT_EQ(stored[1].Kind, CARD_RECORD_CHECK);
    EXPECT_STREQ(stored[1].Name, "PAT DOE");
    EXPECT_NE(Log().find("code 7"), std::string::npos) << Log();
}

}  // namespace
