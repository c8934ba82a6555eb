// The tender screens as a clerk runs them: the swipe window reading what
// the card reader types, the card screen with its expiry and address
// checks, and the check screen in its three modes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/cards.h"
#include "bwps/records/general.h"
#include "bwps/settings.h"
#include "fx.h"
#include "posting/card/card_internal.h"
#include "tests/posting/fixture.h"

namespace fs = std::filesystem;
using namespace postingtest;
using namespace bwps::card;

namespace {

// Key code that EditCardTender and EditCheckTender return when the clerk accepts a screen with
// F10. Leaving with Esc gives 27 instead, as the Esc tests below expect.
constexpr int kF10 = FX_KEY_F10;

// ------------------------------------------------------------ the stripe

TEST(CardStripe, TracksSeparatorsAndShortStripes)
{
    // Each row hands ParseStripe one raw reader string and states what must land in the context.
    // The stored stripe is normalised: a lower-case 'b' becomes 'B' and a track-2 'D' separator
    // becomes '='. Spaces inside a track-1 number stay in Stripe but are dropped from CardNumber.
    struct Case {
        const char* what;
        const char* read;  // as stored from the reader, sentinels left out
        int track;
        const char* number;
        const char* name;
        const char* expiry;
        // A track-2 read with no separator keeps its whole 30 digits here while CardNumber is cut
        // to its first 25.
        const char* stripe;
    } cases[] = {
        {"track 1", "B4111 1111 1111 1111^DOE/PAT^2512101000", 1, "4111111111111111", "DOE/PAT",
         "2512", "B4111 1111 1111 1111^DOE/PAT^2512101000"},
        {"track 1, lower-case format letter", "b4111111111111111^DOE/PAT^2512", 1,
         "4111111111111111", "DOE/PAT", "2512", "B4111111111111111^DOE/PAT^2512"},
        {"track 1 without a name", "B4111111111111111", 1, "4111111111111111", "", "",
         "B4111111111111111"},
        {"track 1 cut after the name", "B4111111111111111^DOE/PAT", 1, "4111111111111111",
         "DOE/PAT", "", "B4111111111111111^DOE/PAT"},
        {"track 1, expiry cut short", "B4111111111111111^DOE/PAT^25", 1, "4111111111111111",
         "DOE/PAT", "25", "B4111111111111111^DOE/PAT^25"},
        {"track 2", "4111111111111111=25121010000", 2, "4111111111111111", "", "2512",
         "4111111111111111=25121010000"},
        {"track 2, 'D' separator", "4111111111111111D25121010000", 2, "4111111111111111", "",
         "2512", "4111111111111111=25121010000"},
        {"track 2 without a separator, number cut to 25", "123456789012345678901234567890", 2,
         "1234567890123456789012345", "", "", "123456789012345678901234567890"},
    };
    // A fresh zeroed context per row, so a field filled by an earlier row cannot make a later
    // row's empty expectation pass.
    for (const Case& c : cases) {
        CardContext context{};
        // ParseStripe is given a writable 257-byte buffer holding a copy of the literal. snprintf
        // truncates anything past 256 characters and always terminates.
        char buffer[257] = {};
        std::snprintf(buffer, sizeof buffer, "%s", c.read);
        ParseStripe(context, buffer);
        EXPECT_EQ(context.Track, c.track) << c.what;
        EXPECT_STREQ(context.CardNumber, c.number) << c.what;
        EXPECT_STREQ(context.Name, c.name) << c.what;
        EXPECT_STREQ(context.Expiry, c.expiry) << c.what;
        EXPECT_STREQ(context.Stripe, c.stripe) << c.what;
    }
}

// The stripe is 18 + 40 + 5 + 100 = 163 characters. Stripe keeps only the first 80 and Name only
// 26 of the 40 'N's. The expiry after the long name is still found, so the fields are parsed from
// the full read and not from the 80-character cut.
TEST(CardStripe, ALongStripeKeepsEightyCharactersAndALongNameFitsItsField)
{
    CardContext context{};
    char buffer[257] = {};
    std::string stripe =
        "B4111111111111111^" + std::string(40, 'N') + "^2512" + std::string(100, '9');
    std::snprintf(buffer, sizeof buffer, "%s", stripe.c_str());
    ParseStripe(context, buffer);
    EXPECT_EQ(std::strlen(context.Stripe), 80u);
    EXPECT_EQ(std::string(context.Name), std::string(26, 'N'));
    EXPECT_STREQ(context.Expiry, "2512");
}

// NormaliseExpiry returns 0 or a message number and rewrites an accepted text as year then month.
// In "0915", 15 cannot be a month, so the pairs are swapped to "1509". "1209" and "1212" could be
// read either way and are kept as typed. "1315" has no pair that is a month and is refused. Short,
// empty and non-digit texts are refused, as is an inner space. A trailing space is accepted and
// dropped.
TEST(CardExpiry, YearThenMonthWhicheverOrderWasTyped)
{
    struct Case {
        const char* typed;
        int message;
        const char* kept;
    } cases[] = {
        {"0915", 0, "1509"},
        {"1209", 0, "1209"},
        {"2512", 0, "2512"},
        {"1212", 0, "1212"},
        {"1315", bwps::msg::kExpirationDateNotValid, nullptr},
        {"091", bwps::msg::kExpirationDateNotValid, nullptr},
        {"", bwps::msg::kExpirationDateNotValid, nullptr},
        {"09A5", bwps::msg::kExpirationDateNotValid, nullptr},
        {"0 15", bwps::msg::kExpirationDateNotValid, nullptr},
        {"0915 ", 0, "1509"},
    };
    // The text is copied so that NormaliseExpiry can rewrite it. The rewritten text is checked
    // only for rows that are accepted.
    for (const Case& c : cases) {
        std::string text = c.typed;
        EXPECT_EQ(NormaliseExpiry(text), c.message) << c.typed;
        if (c.kept != nullptr) {
            EXPECT_EQ(text, c.kept) << c.typed;
        }
    }
}

// ------------------------------------------------------------ the screens

class TenderScreenTest : public PostingTest {
protected:
    // Steps run in order: base setup, an early return when the base fixture skips, then a reset of
    // authorization state left by other tests. Next the script driver is switched on, so screens
    // read scripted keys and log to the transcript. A scratch authorizer folder is made, and the
    // interface settings are in place before SetupCardAuthorization runs. Each test then starts
    // from a credit tender of 12.5.
    void SetUp() override
    {
        PostingTest::SetUp();
        if (IsSkipped())
            return;
        ResetCardAuthorizationState();
        FxUseScriptDriver();
        FxTranscriptClear();
        folder_ = scratch_.path() + "/authorizer";
        fs::create_directories(folder_);
        GetSysInterfaceRecord()->CardAuthorizer = 'N';
        // 'O' is the address setting the AddressFieldsByTheStoreSetting rows label as "address
        // asked". That test overrides it per row.
        GetSysInterfaceRecord()->CardAddressEntry = 'O';
        SetupCardAuthorization(&c_, folder_.c_str(), 5);
        // The ASSERT stops the test in SetUp if the setup produced any kind other than the
        // authorizer.
        ASSERT_EQ(c_.Kind, CARD_KIND_AUTHORIZER);
        c_.TenderKind = CARD_TENDER_CREDIT;
        c_.Amount = 12.5;
    }
    void TearDown() override
    {
        // The reset runs again before the base teardown, so no authorization state carries into
        // the next test.
        ResetCardAuthorizationState();
        PostingTest::TearDown();
    }

    // An ASSERT inside a void helper returns only from the helper. A script that fails to load
    // fails the test, but the test body still runs on.
    void Script(const std::string& text) { ASSERT_EQ(FxScriptLoad(text.c_str()), 0); }
    static std::string Transcript() { return FxTranscript(); }
    // Searches the whole transcript since its last clear. Tests that loop without
    // FxTranscriptClear can match text left by an earlier row.
    static bool Shows(const char* text) { return Transcript().find(text) != std::string::npos; }

    std::string folder_;
    // Template context from SetUp. Rows copy it, so each row starts from the same state.
    CardContext c_{};
};

// The swipe includes the reader's start and end sentinels, and none of them are stored. When both
// tracks arrive in one swipe, only the first one parsed fills the fields. Every row ends up marked
// 'K'.
TEST_F(TenderScreenTest, SwipesFillTheCardScreen)
{
    struct Case {
        const char* what;
        const char* swipe;
        char entry;
        int track;
        const char* number;
        const char* expiry;
        const char* name;
        const char* stripe;
    } cases[] = {
        {"track 1", "%B4111111111111111^DOE/PAT^2512101000?", 'K', 1, "4111111111111111", "2512",
         "DOE/PAT", "B4111111111111111^DOE/PAT^2512101000"},
        {"track 2", ";5500000000000004=25121010000?", 'K', 2, "5500000000000004", "2512", "",
         "5500000000000004=25121010000"},
        {"track 2 with a 'D' separator", ";5500000000000004D25121010000?", 'K', 2,
         "5500000000000004", "2512", "", "5500000000000004=25121010000"},
        {"both tracks: the second is not kept",
         "%B4111111111111111^DOE/PAT^2512?;4111111111111111=2512?", 'K', 1, "4111111111111111",
         "2512", "DOE/PAT", "B4111111111111111^DOE/PAT^2512"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CardContext context = c_;
        context.SwipeFirst = 'Y';
        FxTranscriptClear();
        // The swipe is typed into the swipe window. Enter ends the swipe and opens the card
        // screen, and F10 accepts it.
        Script(std::string("type ") + c.swipe + "\nkey Enter\nkey F10\n");
        EXPECT_EQ(EditCardTender(&context), kF10) << Transcript();
        EXPECT_EQ(context.EntryLetter, c.entry);
        EXPECT_EQ(context.Track, c.track);
        EXPECT_STREQ(context.CardNumber, c.number);
        EXPECT_STREQ(context.Expiry, c.expiry);
        EXPECT_STREQ(context.Name, c.name);
        EXPECT_STREQ(context.Stripe, c.stripe);
        // Both windows must appear: the swipe window first, then the card screen it fills.
        EXPECT_TRUE(Shows("window name RSCCardSwipe"));
        EXPECT_TRUE(Shows("window name RSEditCreditCard"));
    }
}

// Builds one "key" line per character, 23 in all, the way a reader delivers a swipe. The result
// must match a swipe typed in one go.
TEST_F(TenderScreenTest, TheReaderTypesKeyByKey)
{
    c_.SwipeFirst = 'Y';
    std::string script;
    for (char ch : std::string(";4111111111111111=2512?"))
        script += std::string("key '") + ch + "'\n";
    Script(script + "key Enter\nkey F10\n");
    EXPECT_EQ(EditCardTender(&c_), kF10) << Transcript();
    EXPECT_EQ(c_.EntryLetter, 'K');
    EXPECT_STREQ(c_.Stripe, "4111111111111111=2512");
}

// ";41?" is too short to count as a swipe. Nothing is marked, and the number and expiry are then
// typed into the card screen field by field, with Enter moving between them.
TEST_F(TenderScreenTest, AShortSwipeIsNoSwipeAndTheCardIsTyped)
{
    c_.SwipeFirst = 'Y';
    Script(
        "type ;41?\nkey Enter\ntype 4111111111111111\nkey Enter\ntype 2512\nkey Enter\nkey F10\n");
    EXPECT_EQ(EditCardTender(&c_), kF10) << Transcript();
    EXPECT_EQ(c_.EntryLetter, 0);
    EXPECT_STREQ(c_.Stripe, "");
    EXPECT_STREQ(c_.CardNumber, "4111111111111111");
    EXPECT_STREQ(c_.Expiry, "2512");
}

// Changing either the number or the expiry after a swipe drops the swipe. The entry letter returns
// to 0 and Stripe is emptied. "field 2" sets the expiry field directly.
TEST_F(TenderScreenTest, ACardEditedAfterTheSwipeIsSentAsKeyed)
{
    struct Case {
        const char* what;
        const char* edit;
        const char* number;
        const char* expiry;
    } cases[] = {
        {"another number", "type 5500000000000004\n", "5500000000000004", "2512"},
        {"another expiry", "field 2 2612\n", "4111111111111111", "2612"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CardContext context = c_;
        context.SwipeFirst = 'Y';
        Script(std::string("type %B4111111111111111^DOE/PAT^2512?\nkey Enter\n") + c.edit +
               "key F10\n");
        EXPECT_EQ(EditCardTender(&context), kF10) << Transcript();
        EXPECT_EQ(context.EntryLetter, 0);
        EXPECT_STREQ(context.Stripe, "");
        EXPECT_STREQ(context.CardNumber, c.number);
        EXPECT_STREQ(context.Expiry, c.expiry);
        // Keyed: the request carries the typed number, not the stripe.
        CardRequest request;
        // FillRequest must succeed for a sale. EntryMode '0' is what a keyed card produces.
        ASSERT_TRUE(FillRequest(context, CARD_OP_SALE, request));
        EXPECT_EQ(request.EntryMode, '0');
    }
}

// The 'K' set beforehand must be cleared, even though only part of a swipe was typed before Esc.
// The card screen never opens.
TEST_F(TenderScreenTest, EscInTheSwipeWindowEndsTheTender)
{
    c_.SwipeFirst = 'Y';
    c_.EntryLetter = 'K';
    Script("type %B4111\nkey Esc\n");
    EXPECT_EQ(EditCardTender(&c_), 27);
    EXPECT_EQ(c_.EntryLetter, 0);
    EXPECT_FALSE(Shows("RSEditCreditCard")) << Transcript();
}

// The same year-then-month rule, driven through the card screen. A refused expiry leaves the
// screen open, so those rows add Esc and a Yes answer to leave it, giving 27.
TEST_F(TenderScreenTest, TheExpiryIsTakenYearThenMonth)
{
    struct Case {
        const char* typed;
        bool refused;
        const char* stored;
    } cases[] = {
        {"0915", false, "1509"}, {"1209", false, "1209"}, {"1315", true, ""}, {"091", true, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CardContext context = c_;
        FxTranscriptClear();
        Script(std::string("type 4111111111111111\nkey Enter\ntype ") + c.typed +
               "\nkey Enter\nkey F10\n" + (c.refused ? "key Esc\nanswer Yes\n" : ""));
        const int result = EditCardTender(&context);
        EXPECT_EQ(Shows("The expiration date is not valid."), c.refused) << Transcript();
        if (c.refused) {
            EXPECT_EQ(result, 27);
        } else {
            EXPECT_EQ(result, kF10);
            EXPECT_STREQ(context.Expiry, c.stored);
            // The field's exit is logged with the rewritten value. For "0915" the field itself
            // ends up showing "1509".
            EXPECT_TRUE(Shows(std::string("field 2 exit \"").append(c.stored).c_str()))
                << Transcript();
        }
    }
}

TEST_F(TenderScreenTest, F10RefusesAnExpiryThatWasNeverLeft)
{
    // F10 straight from the expiry field: its own check has not run.
    Script("type 4111111111111111\nkey Enter\ntype 1315\nkey F10\ntype 1512\nkey F10\n");
    EXPECT_EQ(EditCardTender(&c_), kF10) << Transcript();
    EXPECT_TRUE(Shows("The expiration date is not valid.")) << Transcript();
    EXPECT_STREQ(c_.Expiry, "1512");
}

TEST_F(TenderScreenTest, F10AsksForTheNumberAndTheExpiry)
{
    // Each F10 on an incomplete screen prompts for the next missing field, and the typing that
    // follows lands there. The number is asked before the expiry.
    Script("key F10\ntype 4111111111111111\nkey F10\ntype 2512\nkey F10\n");
    EXPECT_EQ(EditCardTender(&c_), kF10) << Transcript();
    const std::string t = Transcript();
    const auto number = t.find("Type the card number.");
    const auto expiry = t.find("Type the expiration date of the card.");
    ASSERT_NE(number, std::string::npos) << t;
    ASSERT_NE(expiry, std::string::npos) << t;
    EXPECT_LT(number, expiry);
    EXPECT_STREQ(c_.CardNumber, "4111111111111111");
}

// Rows vary the tender kind and the address setting. With 'O' the street and postal code may both
// stay empty, but a street alone makes F10 ask for the postal code. With 'A', F10 on an empty
// address asks for both. With 'N' the street field refuses input. A debit tender shows the debit
// screen with no address, even under 'A'.
TEST_F(TenderScreenTest, AddressFieldsByTheStoreSetting)
{
    struct Case {
        const char* what;
        char kind;
        char setting;
        const char* script;
        const char* message;  // shown on the way, or null
        int flag;
        const char* street;
        const char* postal;
    } cases[] = {
        {"credit card, address asked", 'N', 'O', "field 5 1 Main St\nfield 6 12345\nkey F10\n",
         nullptr, 1, "1 Main St", "12345"},
        {"credit card, address left empty", 'N', 'O', "key F10\n", nullptr, 0, "", ""},
        {"street without postal code", 'N', 'O',
         "field 5 1 Main St\nkey F10\ntype 12345\nkey F10\n",
         "Type the postal code of the card holder.", 1, "1 Main St", "12345"},
        {"address required", 'N', 'A', "key F10\nfield 5 1 Main St\nfield 6 12345\nkey F10\n",
         "Type the street address and the postal code", 1, "1 Main St", "12345"},
        // the street field takes no input: the script stops there
        {"address switched off", 'N', 'N', "field 5 1 Main St\nkey F10\n",
         "field 5 refused: it takes no input", 0, "", ""},
        {"debit card: no address", 'D', 'A', "key F10\n", nullptr, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GetSysInterfaceRecord()->CardAddressEntry = c.setting;
        CardContext context = c_;
        context.TenderKind = c.kind;
        // The number and expiry are filled beforehand so that F10 passes their checks and only the
        // address rules decide the outcome.
        std::snprintf(context.CardNumber, sizeof context.CardNumber, "4111111111111111");
        std::snprintf(context.Expiry, sizeof context.Expiry, "2512");
        FxTranscriptClear();
        Script(c.script);
        // Only the switched-off row is expected to end with FX_KEY_ESC. Its script stops at the
        // refused field.
        EXPECT_EQ(EditCardTender(&context), c.setting == 'N' ? FX_KEY_ESC : kF10) << Transcript();
        if (c.message != nullptr) {
            EXPECT_TRUE(Shows(c.message)) << Transcript();
        }
        EXPECT_EQ(context.AddressFlag, c.flag);
        EXPECT_STREQ(context.AddressText1, c.street);
        EXPECT_STREQ(context.AddressText2, c.postal);
        EXPECT_TRUE(
            Shows(c.kind == 'N' ? "window name RSEditCreditCard" : "window name RSEditDebitCard"));
    }
}

// Modes 2, 4 and 5 each open their own screen. The licence goes to CardNumber and the state code
// to CheckField2. Mode 4 stores a typed "ny" as "NY". Mode 5 refuses 13/45/80 and stores 07/04/80
// as 19800704, year then month then day.
TEST_F(TenderScreenTest, CheckModes)
{
    struct Case {
        const char* what;
        int mode;
        const char* script;
        const char* screen;
        std::vector<const char*> messages;
        const char* licence;
        const char* bankLine;
        const char* state;
        int32_t birthDate;
    } cases[] = {
        {"bank line: the licence state is still asked",
         2,
         "key F10\ntype T123456789 00012345\nkey F10\nfield 4 NY\nfield 5 1001\nkey F10\n",
         "RSEditCheckMicr",
         {"Type the bank line of the check.", "Type the two-character code"},
         "",
         "T123456789 00012345",
         "NY",
         0},
        {"driver's licence",
         4,
         "key F10\ntype D1234567\nkey F10\ntype ny\nkey F10\n",
         "RSEditCheckDrivers",
         {"Type the driver's licence number.", "Type the two-character code"},
         "D1234567",
         "",
         "NY",
         0},
        {"licence and birth date",
         5,
         "field 1 D1234567\nfield 4 CA\nfield 3 13/45/80\nkey F10\ntype 07/04/80\nkey F10\n",
         "RSEditCheckDriversBD",
         {"The birth date is not a valid date."},
         "D1234567",
         "",
         "CA",
         19800704},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CardContext context = c_;
        context.TenderKind = CARD_TENDER_CHECK;
        context.CheckMode = static_cast<uint8_t>(c.mode);
        // Preset to 'K' so the test can show that the check screen clears it to 0.
        context.EntryLetter = 'K';
        FxTranscriptClear();
        Script(c.script);
        EXPECT_EQ(EditCheckTender(&context), kF10) << Transcript();
        EXPECT_TRUE(Shows((std::string("window name ") + c.screen).c_str())) << Transcript();
        for (const char* message : c.messages)
            EXPECT_TRUE(Shows(message)) << message << "\n" << Transcript();
        EXPECT_STREQ(context.CardNumber, c.licence);
        EXPECT_STREQ(context.BankLine, c.bankLine);
        EXPECT_STREQ(context.CheckField2, c.state);
        // Unary plus makes EXPECT_EQ compare BirthDate as a promoted integer.
        EXPECT_EQ(+context.BirthDate, c.birthDate);
        EXPECT_EQ(context.EntryLetter, 0);
    }
}

// Esc gives 27, and the partly typed "T1" never reaches BankLine.
TEST_F(TenderScreenTest, EscLeavesTheCheckScreen)
{
    c_.TenderKind = CARD_TENDER_CHECK;
    c_.CheckMode = 2;
    Script("type T1\nkey Esc\n");
    EXPECT_EQ(EditCheckTender(&c_), 27);
    EXPECT_STREQ(c_.BankLine, "");
}

}  // namespace
