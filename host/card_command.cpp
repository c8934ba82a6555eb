// bwpos card --company DIR --amount A ...: one card or check tender (or
// the void of one) as the sale entry takes it, headless.
#include "fx.h"
#include "host/commands.h"
#include "host/host_framework.h"
#include "host/options.h"
#include "host/sample_store.h"
#include "host/subcommand.h"

#include "bwps/cards.h"
#include "bwps/files.h"
#include "bwps/records.h"
#include "bwps/session.h"
#include "bwps/table.h"
#include "recman.h"
#include "text_encoding.h"

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace host {

namespace {

// The usage text that CardUsage returns; RunCard prints it on --help through PrintUsage, together
// with kSecretNotes.
const char* const kCardUsage =
    "usage: bwpos card --company DIR --amount A [--kind N|D|C] [--invoice NO]\n"
    "             [--void] [--user ID] [--password-file FILE] [--card-timeout S]\n"
    "             [CARD or CHECK options] [--swipe-first] [--script FILE]\n"
    "                                         take a card or check tender (or void\n"
    "                                         one) as the sale entry does; see\n"
    "                                         \"Taking a card\" in README.md\n"
    "       a card: --card-file FILE (its first line: the number, or the stripe\n"
    "             a reader types; - reads standard input) --expiry YYMM --name NAME\n"
    "             [--street TEXT --postal-code TEXT]\n"
    "       a check: --check-mode 2|4|5 [--bank-line TEXT] [--check-number N]\n"
    "             [--licence TEXT] [--state XX] [--birth-date MM/DD/YY] [--name NAME]\n";

// Every option is kept as the text it was given, and RunCard checks and converts it later. The
// defaults are kind N, register 1 and check mode 2. passwordGiven records that --password
// appeared, whatever its value.
struct CardArgs {
    std::string company, user, password, passwordFile, station, script, cardFile;
    bool passwordGiven = false;
    bool help = false;
    std::string amount, kind = "N", invoice, registerText = "1", timeout;
    std::string number, expiry, name, street, postal, swipe;
    std::string checkMode = "2", bankLine, checkNumber, licence, state, birthDate;
    bool voidIt = false;
    bool swipeFirst = false;
};

// Returns 0, or the status of UsageError or Fail once a line has been printed. --help returns 0 at
// once and skips the checks after the loop, so RunCard has to look at a.help before anything else.
int ParseCard(int argc, char** argv, CardArgs& a)
{
    // Scanning starts at the third word, past the program and the command word.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next word as the option's value and moves i past it. It returns false when the
        // option is the last word.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        struct Option {
            const char* name;
            std::string* field;
        } options[] = {
            {"--company", &a.company},
            {"--user", &a.user},
            {"--password", &a.password},
            {"--password-file", &a.passwordFile},
            {"--card-file", &a.cardFile},
            {"--station", &a.station},
            {"--script", &a.script},
            {"--amount", &a.amount},
            {"--kind", &a.kind},
            {"--invoice", &a.invoice},
            {"--register", &a.registerText},
            {"--card-timeout", &a.timeout},
            {"--card", &a.number},
            {"--expiry", &a.expiry},
            {"--name", &a.name},
            {"--street", &a.street},
            {"--postal-code", &a.postal},
            {"--swipe", &a.swipe},
            {"--check-mode", &a.checkMode},
            {"--bank-line", &a.bankLine},
            {"--check-number", &a.checkNumber},
            {"--licence", &a.licence},
            {"--state", &a.state},
            {"--birth-date", &a.birthDate},
        };
        // After the end-of-options marker nothing may follow, since card takes no argument that is
        // not an option.
        if (arg == kEndOfOptions) {
            // card takes no argument that is not an option
            if (i + 1 < argc)
                return UsageError("unknown argument " + Printable(argv[i + 1]) + " of card",
                                  "card");
            break;
        }
        if (arg == "--help" || arg == "-h") {
            a.help = true;
            return 0;
        }
        if (arg == "--void" || arg == "--swipe-first") {
            (arg == "--void" ? a.voidIt : a.swipeFirst) = true;
            continue;
        }
        // This is set from the option's name alone, before its value is checked.
        a.passwordGiven = a.passwordGiven || arg == "--password";
        bool known = false;
        // Option names are distinct, so at most one entry matches. If an option is given twice,
        // the later value overwrites the earlier one.
        for (const Option& o : options) {
            if (arg != o.name)
                continue;
            known = true;
            if (!value(*o.field))
                return UsageError("option " + arg + " needs a value", "card");
        }
        if (!known)
            return UsageError("unknown argument " + Printable(arg) + " of card", "card");
    }
    if (a.company.empty())
        return UsageError("card: --company DIR is required", "card");
    // --user and --station are replaced by their stored-text form. A text that cannot be stored
    // ends the parse through Fail.
    for (auto [option, value] :
         {std::pair<const char*, std::string*>{"--user", &a.user}, {"--station", &a.station}}) {
        std::string stored, error;
        if (!StoredArgument(*value, option, stored, error))
            return Fail("card: " + error);
        *value = stored;
    }
    // A void needs only the invoice, and a tender needs only the amount. Each check is made only
    // for its own case.
    if (a.voidIt && a.invoice.empty())
        return UsageError("card --void: --invoice NO names the tender to void", "card");
    if (!a.voidIt && a.amount.empty())
        return UsageError("card: --amount A is required", "card");
    return 0;
}

// The card of the tender, from the first of: --card-file, --card or --swipe,
// the environment variable BWPOS_CARD, a question on the terminal (Enter
// alone takes the test card). A text that starts as a stripe does (";" or
// "%") is what a reader types; else it is the card number. False after one
// line saying why.
bool CardOf(CardArgs& a)
{
    // The environment is read before the early return, whatever the kind or the void.
    std::string fromEnvironment;
    const bool inEnvironment = TakeEnvironment("BWPOS_CARD", fromEnvironment);
    // A void or a check carries no card number, so nothing is asked for.
    if (a.voidIt || a.kind == "C")
        return true;
    std::string card;
    if (!a.cardFile.empty()) {
        std::string why;
        if (!ReadSecretFile(a.cardFile, "Card number (or swipe the card): ", card, why)) {
            Fail("--card-file: " + why);
            return false;
        }
        // An empty card file is an error, while an empty environment value or an empty answer
        // falls back to the test card.
        if (card.empty()) {
            Fail("--card-file: no card number in " + Printable(a.cardFile));
            return false;
        }
    } else if (!a.number.empty() || !a.swipe.empty()) {
        return true;
    } else if (inEnvironment) {
        card = fromEnvironment;
    } else if (!PromptSecret("Card number (or swipe the card; Enter: the test card): ", card)) {
        return true;
    }
    if (card.empty())
        return true;
    // For example, ";123..." becomes the stripe and "4111..." becomes the number.
    if (card[0] == ';' || card[0] == '%')
        a.swipe = card;
    else
        a.number = card;
    return true;
}

// The texts of a tender hold no control characters, and only characters
// the store's texts can hold (a refused one is named; a card number or a
// stripe is never shown); 0 or the exit status after one line saying why.
int CheckTenderTexts(const CardArgs& a)
{
    // A null option marks the card number and the stripe. Their refusal message names neither, so
    // the secret never reaches the output.
    const struct {
        const std::string* text;
        const char* option;  // null: a secret, never shown
    } texts[] = {{&a.number, nullptr},          {&a.expiry, "--expiry"},
                 {&a.name, "--name"},           {&a.street, "--street"},
                 {&a.postal, "--postal-code"},  {&a.swipe, nullptr},
                 {&a.bankLine, "--bank-line"},  {&a.checkNumber, "--check-number"},
                 {&a.licence, "--licence"},     {&a.state, "--state"},
                 {&a.birthDate, "--birth-date"}};
    // Each byte below 0x20, or 0x7F, is refused. An empty text still goes through the stored-text
    // check below.
    for (const auto& t : texts) {
        for (unsigned char c : *t.text)
            if (c < 0x20 || c == 0x7F)
                return Fail("card: the tender's texts hold no control characters");
        std::string stored, error;
        // The converted text is thrown away. Only whether each text can be stored decides the
        // result.
        if (t.option == nullptr) {
            if (!bwps::encoding::StoredFromLocal(*t.text, stored))
                return Fail("card: the card number holds a character no card number has");
        } else if (!StoredArgument(*t.text, std::string("card: ") + t.option, stored, error)) {
            return Fail(error);
        }
    }
    return 0;
}

// A whole number of the command line; false when the text is not one.
// An amount as a clerk types it: a sign, digits and at most two decimals,
// not zero and within the tender's field; no exponent, hexadecimal or
// fraction of a cent, which would tender another amount than the one given.
bool TenderAmount(const std::string& text, double& out)
{
    // An optional leading sign is skipped. i then counts the digits from first onward.
    size_t i = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
    const size_t first = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    size_t digits = i - first;
    // A point may be followed by at most two digits: "12.345" is refused, while "12." and ".5"
    // pass, since digits counts both sides.
    if (i < text.size() && text[i] == '.') {
        const size_t point = ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        if (i - point > 2)
            return false;
        digits += i - point;
    }
    // The whole text must be used up, so "1e3", "0x10", " 12" and a lone "-" are all refused.
    if (digits == 0 || i != text.size())
        return false;
    // strtod only reads text that has already passed the checks above. "-0.00" gives a value that
    // compares equal to 0.0, so it is refused as zero.
    out = std::strtod(text.c_str(), nullptr);
    return out != 0.0 && std::fabs(out) <= 9999999.99;
}

// strtol in base 10, and the whole text must be read. errno catches overflow, and low and high are
// both allowed. strtol skips leading blanks, so " 12" passes.
bool WholeNumber(const std::string& text, long low, long high, long& out)
{
    char* end = nullptr;
    errno = 0;
    out = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == 0 && errno == 0 && out >= low && out <= high;
}

// What a clerk types on the tender screen, as script events.
std::string TenderScript(const CardArgs& a, std::string& note)
{
    // The events build up in s. The field lambda adds "field N text" only when the text is not
    // empty.
    std::string s;
    auto field = [&](int n, const std::string& text) {
        if (!text.empty())
            s += "field " + std::to_string(n) + " " + text + "\n";
    };
    // In check mode 2 the bank line is typed. In modes 4 and 5 the licence is typed, and mode 5
    // also fills field 3 with the birth date. Missing texts take the sample values shown here.
    if (a.kind == "C") {
        const std::string mode = a.checkMode;
        if (mode == "2") {
            s += "type " +
                 (a.bankLine.empty() ? std::string("T011000015 000123456789") : a.bankLine) + "\n";
        } else {
            s += "type " + (a.licence.empty() ? std::string("D1234567") : a.licence) + "\n";
            if (mode == "5")
                field(3, a.birthDate.empty() ? std::string("01/01/80") : a.birthDate);
        }
        field(4, a.state.empty() ? std::string("NY") : a.state);
        field(5, a.checkNumber);
        field(6, a.name);
        // F10 ends the tender screen.
        return s + "key F10\n";
    }
    // A stripe is typed as the reader would send it, and any number, expiry or name given is
    // ignored.
    if (!a.swipe.empty())
        return "type " + a.swipe + "\nkey Enter\nkey F10\n";
    std::string number = a.number;
    std::string expiry = a.expiry;
    std::string name = a.name;
    // With no number, the test card is used, with a name of its own if none was given. The note
    // tells RunCard to print which card it was.
    if (number.empty()) {
        number = "4111111111111111";
        if (name.empty())
            name = "DEMO CARD";
        note = "no card was given: the test card ending 1111 is used";
    }
    // The default expiry is month 12 of the two-digit year two years on, taken modulo 100: a year
    // ending in 99 gives "01" then "12".
    if (expiry.empty()) {
        char text[8];
        std::snprintf(text, sizeof text, "%02d12", (FxDateYear(FxToday()) + 2) % 100);
        expiry = text;
    }
    // The number and the expiry are each confirmed with Enter. The name is typed without one,
    // before fields 5 and 6.
    s += "type " + number + "\nkey Enter\ntype " + expiry + "\nkey Enter\n";
    if (!name.empty())
        s += "type " + name + "\n";
    field(5, a.street);
    field(6, a.postal);
    return s + "key F10\n";
}

// Reads at most width bytes, so a field without a terminating zero is still cut. All but the last
// four characters become '*': a 16-digit number shows 12 stars and its last four. Four characters
// or fewer are shown whole.
std::string Masked(const char* number, size_t width)
{
    std::string text(number, strnlen(number, width));
    if (text.size() <= 4)
        return text;
    return std::string(text.size() - 4, '*') + text.substr(text.size() - 4);
}

// Labels a stored record's kind, and an unknown kind shows "?".
const char* KindName(int kind)
{
    switch (kind) {
        case CARD_RECORD_SALE:
            return "sale";
        case CARD_RECORD_CREDIT:
            return "credit";
        case CARD_RECORD_VOICE:
            return "voice approval, first form";
        case CARD_RECORD_OTHER:
            return "voice approval";
        case CARD_RECORD_DEBIT:
            return "debit card";
        case CARD_RECORD_CHECK:
            return "check";
        default:
            return "?";
    }
}

// Prints the stored card transactions of the invoice and register.
void PrintStoredCard(bwps::Table& cards, const CardTransactionKey& wanted)
{
    // The first read looks up the exact key and the following reads step forward. The loop stops
    // at the first record of another invoice or register, or when a read fails.
    bwps::KeyBuffer key;
    key.Set(wanted);
    CardTransactionRecord r{};
    int shown = 0;
    for (int op = B_GET_EQUAL; cards.Get(op, key.data(), &r, sizeof r).Ok(); op = B_GET_NEXT) {
        if (std::memcmp(r.InvoiceNo, wanted.InvoiceNo, sizeof r.InvoiceNo) != 0 ||
            r.Register != wanted.Register)
            break;
        // The header is printed only before the first matching record.
        if (shown++ == 0)
            SayF(stdout, "Stored in BPOSCARD.DB:\n");
        char amount[32];
        FxFormatAmount(r.Amount, amount, 2);
        // A record with a previous kind has been voided, so its former kind is shown next to its
        // current one.
        if (r.PreviousKind != 0)
            SayF(stdout, "  invoice %.*s  register %d  kind %d (voided), was %d (%s)", 11,
                 r.InvoiceNo, r.Register, r.Kind, r.PreviousKind, KindName(r.PreviousKind));
        else
            SayF(stdout, "  invoice %.*s  register %d  kind %d (%s)", 11, r.InvoiceNo, r.Register,
                 r.Kind, KindName(r.Kind));
        if (r.Unreversed == CARD_RECORD_UNREVERSED)
            SayF(stdout, ", approved and not reversed");
        // the record's texts are stored text
        const auto text = [](const char* field, size_t size) {
            // Each text is cut at its field size before Shown formats it.
            return Shown(std::string(field, strnlen(field, size)));
        };
        // The card number is always masked here.
        SayF(stdout, "\n  card %s  expiry %s  amount %s  approval %s\n  payment %s  name %s\n",
             Masked(r.CardNumber, sizeof r.CardNumber).c_str(), text(r.Expiry, 5).c_str(), amount,
             text(r.Approval, 40).c_str(), text(r.PaymentMethod, 11).c_str(),
             text(r.Name, 27).c_str());
    }
    // If nothing was shown, the message says so, so the output never ends silently.
    if (shown == 0)
        SayF(stdout, "Nothing is stored in BPOSCARD.DB for invoice %s, register %d.\n",
             Printable(wanted.InvoiceNo).c_str(), wanted.Register);
}

}  // namespace

const char* CardUsage()
{
    return kCardUsage;
}

// card: one tender (or the void of one) of the sale entry, headless.
int RunCard(int argc, char** argv)
{
    CardArgs a;
    if (int status = ParseCard(argc, argv, a))
        return status;
    if (a.help)
        return PrintUsage(kCardUsage, kSecretNotes);
    // The kind is upper-cased first, so "c" is accepted as C.
    for (char& c : a.kind)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (a.kind != "N" && a.kind != "D" && a.kind != "C")
        return UsageError("card: --kind is N (credit card), D (debit card) or C (check)", "card");
    // The check mode is checked even for card tenders, because its first character becomes
    // CheckMode.
    if (a.checkMode != "2" && a.checkMode != "4" && a.checkMode != "5")
        return UsageError(
            "card: --check-mode is 2 (bank line), 4 (driver's licence) or 5 (licence and birth "
            "date)",
            "card");
    bool passwordGiven = false;
    // CardOf has already printed its reason when it fails. Both failures end with kExitUsage.
    if (!PasswordOf(a.passwordFile, a.passwordGiven, a.password, passwordGiven) || !CardOf(a))
        return kExitUsage;
    // The tender texts are checked before the host is loaded or anything is started.
    if (int status = CheckTenderTexts(a))
        return status;
    double amount = 0.0;
    // A void reads no amount, so c.Amount stays 0.0.
    if (!a.voidIt) {
        if (!TenderAmount(a.amount, amount))
            return Fail(
                "card: --amount takes an amount such as 12.34, not zero and with at most two "
                "decimals (a negative one is a refund)");
    }
    long registerNumber = 0, timeout = 0;
    // The 1 to 9999 range keeps the register within the uint16_t cast below.
    if (!WholeNumber(a.registerText, 1, 9999, registerNumber))
        return Fail("card: --register takes a register number from 1 to 9999");
    // A timeout of 0 means none was given, and the authorizer's timeout is then left unchanged.
    if (!a.timeout.empty() && !WholeNumber(a.timeout, 1, 3600, timeout))
        return Fail("card: --card-timeout takes seconds from 1 to 3600");
    if (a.invoice.size() > 10)
        return Fail("card: an invoice number has at most 10 characters");

    Host h;
    if (int status = h.Load())
        return status;
    std::string company;
    if (int status = OpenableCompany(h, a.company, false, company))
        return status;
    std::string error;

    using Setup = uint8_t (*)(CardContext*, const char*, int32_t);
    using Run = int (*)(CardContext*);
    using Timeout = int (*)(int);
    // All four entries are looked up by name in the base library. Each one is required, even
    // though only one of authorize and voidCard runs.
    const auto setup = reinterpret_cast<Setup>(dlsym(h.libs.base, "SetupCardAuthorization"));
    const auto authorize = reinterpret_cast<Run>(dlsym(h.libs.base, "RunCardAuthorization"));
    const auto voidCard = reinterpret_cast<Run>(dlsym(h.libs.base, "VoidCardTransaction"));
    const auto setTimeout =
        reinterpret_cast<Timeout>(dlsym(h.libs.base, "SetCardAuthorizationTimeout"));
    if (!setup || !authorize || !voidCard || !setTimeout)
        return Fail("the card entries are not in the libraries", kExitProgramFolder);

    // The sign-in comes first, from the user and password alone: nothing of
    // the tender (a card number least of all) is there to be typed into it.
    if (!UseScript("", error))
        return Fail(error);
    SetApplication(a.user, a.password, "", a.station, company);
    h.Start(company);
    // Without a password given, the password is asked for where sign-in requires one.
    if (!passwordGiven)
        AskPasswordWhenInForce(h, a.user, "", a.station, company);
    // If sign-in fails, its transcript is printed and the host is stopped before the status is
    // returned.
    if (int status = SignIn(h, company)) {
        Say(stdout, Transcript().c_str());
        h.Stop();
        return status;
    }
    // The transcript is cleared, so that the later print holds only the tender's screens.
    ClearTranscript();
    std::string note;
    // A --script file replaces the generated events whole.
    if (!UseScript(a.script, error)) {
        h.Stop();
        return Fail(error);
    }
    if (a.script.empty()) {
        // A void only answers Yes; a tender types what TenderScript builds.
        const std::string events = a.voidIt ? std::string("answer Yes\n") : TenderScript(a, note);
        if (FxScriptLoad(events.c_str()) != 0) {
            h.Stop();
            return Fail("card: a tender text cannot be typed on the screen");
        }
    }

    // The file's path is the session's data folder joined with the name the library gives. A null
    // name leaves only the folder and a slash.
    const std::string data = h.Session()->DataPath;
    bwps::Table cards;
    const char* cardFile = h.libs.GetDataFileName(bwps::No(bwps::FileNo::CardTransactions));
    if (!cards
             .OpenPath(bwps::FileNo::CardTransactions,
                       (data + "/" + (cardFile ? cardFile : "")).c_str())
             .Ok()) {
        h.Stop();
        return Fail("the card-transaction file of the company cannot be opened",
                    kExitRecordManager);
    }
    if (timeout > 0)
        setTimeout(static_cast<int>(timeout));

    // A company made without the authorizer folder (from the menu) gets it
    // now, with the texts that say it is not configured.
    if (!PrepareAuthorizerFolder(data, error)) {
        h.Stop();
        return Fail("card: " + error, kExitCompany);
    }
    // work receives what FxAuthorizerPrepare makes of the authorizer folder. The pid read now
    // tells whether an authorizer was already running.
    const std::string authorizer = AuthorizerFolder(data);
    char work[260] = {};
    FxAuthorizerPrepare(work, authorizer.c_str());
    const int runningBefore = FxAuthorizerPid(work);
    // The authorizer this command starts ends with it: one already running
    // (started by hand, or by a station) is left as it was.
    struct StopStarted {
        char* work;
        int before;
        ~StopStarted()
        {
            const int pid = FxAuthorizerPid(work);
            if (before != 0 || pid <= 0 || ::kill(pid, SIGTERM) != 0)
                return;
            for (int i = 0; i < 250 && FxAuthorizerPid(work) == pid; ++i)
                ::usleep(20000);
        }
    } stopStarted{work, runningBefore};

    // The context starts zeroed, and setup fills it from the authorizer folder and the register
    // before the fields below are set.
    CardContext c{};
    setup(&c, authorizer.c_str(), static_cast<int32_t>(registerNumber));
    std::string invoice = a.invoice;
    // Without --invoice, the next record count is used: 41 records give "IN00000042". The count
    // wraps at 100000000 so it stays eight digits.
    if (invoice.empty()) {
        char text[16];
        std::snprintf(text, sizeof text, "IN%08d",
                      static_cast<int>(cards.RecordCount() + 1) % 100000000);
        invoice = text;
    }
    // snprintf cuts the invoice to the field's size and always ends it with a zero.
    std::snprintf(c.InvoiceNo, sizeof c.InvoiceNo, "%s", invoice.c_str());
    // A credit card is recorded by the kind its number shows (the library
    // names it when no tender code is given).
    std::snprintf(c.PaymentMethod, sizeof c.PaymentMethod, "%s",
                  a.kind == "N"   ? ""
                  : a.kind == "D" ? "DEBIT"
                                  : "CHECK");
    c.Register = static_cast<uint16_t>(registerNumber);
    c.FileHandle = cards.Handle();
    // The kind letter N, D or C is passed as is. CheckMode turns the digit character '2' into the
    // number 2.
    c.TenderKind = a.kind[0];
    c.CheckMode = static_cast<uint8_t>(a.checkMode[0] - '0');
    // A given stripe also counts as swiping first.
    c.SwipeFirst = a.swipeFirst || !a.swipe.empty() ? 'Y' : 'N';
    c.Amount = amount;

    if (!note.empty())
        SayF(stdout, "Note: %s.\n", note.c_str());
    SayF(stdout, "%s invoice %s, register %ld%s:\n",
         a.voidIt ? "Voiding the card tender of" : "Tender of", invoice.c_str(), registerNumber,
         a.voidIt ? "" : (std::string(", amount ") + a.amount).c_str());
    // A nonzero result means the tender or the void was recorded.
    const int result = a.voidIt ? voidCard(&c) : authorize(&c);
    Say(stdout, Transcript().c_str());

    const std::string answer(c.AnswerText, strnlen(c.AnswerText, sizeof c.AnswerText));
    const std::string approval(c.Approval, strnlen(c.Approval, sizeof c.Approval));
    // A zero result is explained by ApprovalLetter: N is declined, Y is approved but not kept, and
    // anything else means no answer.
    if (result != 0)
        SayF(stdout, "Answer: approved, approval code %s%s\n", approval.c_str(),
             answer.empty() ? "" : (" (" + answer + ")").c_str());
    else if (c.ApprovalLetter == 'N')
        SayF(stdout, "Answer: declined: %s\n", approval.c_str());
    else if (c.ApprovalLetter == 'Y')
        SayF(stdout, "Answer: approved, approval code %s, but not kept (see above)\n",
             approval.c_str());
    else
        SayF(stdout, "Answer: none: the tender was not authorised\n");
    // The key holds only the invoice and register, so the listing shows every stored record of
    // that pair, earlier ones included.
    CardTransactionKey key{};
    std::snprintf(key.InvoiceNo, sizeof key.InvoiceNo, "%s", invoice.c_str());
    key.Register = c.Register;
    PrintStoredCard(cards, key);
    // The file is closed and the host stopped here. The authorizer is stopped afterwards, when
    // stopStarted goes out of scope.
    cards.Close();
    h.Stop();
    // Any outcome other than a recorded result exits with kExitNotApproved after one line.
    if (result != 0)
        return kExitDone;
    return Fail(a.voidIt
                    ? "card: the void was not recorded"
                    : "card: the tender was not approved (declined, not answered or cancelled)",
                kExitNotApproved);
}

}  // namespace host
