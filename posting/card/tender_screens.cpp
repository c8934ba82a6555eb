// The tender detail screens: the card screen with the swipe window in
// front of it, and the check screen. They fill the card-transaction context
// that the authorization then sends.
//
// A card reader types the stripe as a keyboard does: the swipe window reads
// the key stream until Enter, so a script or a terminal serves as well as a
// reader.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include <bwps/message_names.h>
#include "bwps/cards.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records/general.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/settings.h"
#include "fx.h"
#include "posting/card/card_internal.h"

namespace bwps::card {

namespace {

// The result used for a screen or swipe left with Esc; EditCardTender compares ReadCardSwipe's
// result with it to stop before the card screen.
constexpr int kEscaped = 27;
// ReadStripe stores at most this many characters, so its buffer needs one byte more for the
// terminating zero.
constexpr int kSwipeBuffer = 256;
constexpr int kCardNumberChars = sizeof CardContext{}.CardNumber - 1;  // 25
constexpr int kNameChars = sizeof CardContext{}.Name - 1;              // 26
constexpr int kStripeChars = sizeof CardContext{}.Stripe - 1;          // 80

enum TenderMessage {
};

// Card screen fields.
enum {
    // Field numbers start at 1 because RunCardScreen reaches a field's template entry at index
    // number - 1.
    kCardNumberField = 1,
    kExpiryField,
    kNameField,
    kCardAmountField,
    kStreetField,
    kPostalField
};
// Check screen fields.
enum {
    // The licence and bank-line fields share row 2; SetCheckFieldStates leaves only one of them in
    // use for a given check mode.
    kLicenceField = 1,
    kBankLineField,
    kBirthDateField,
    kStateField,
    kCheckNumberField,
    kCheckNameField,
    kCheckAmountField,
};

// States given to FxFieldSetState: 0 for a field that belongs to this tender's entry, 2 for one
// that does not.
enum {
    kStateEntered = 0,
    kStateUnused = 2
};

// The type-ahead of the tender's text fields: it never offers anything, so
// typed text stays as typed.
class NoAutoFill : public AutoFill {
public:
    ~NoAutoFill() override = default;
    bool DefineColumns(Columns&) override { return false; }
    bool FindOpen(const char*) override { return false; }
    bool FindClose() override { return true; }
    bool FindFirst(Item&) override { return false; }
    bool FindNext(Item&) override { return false; }
};

// A field's text with its trailing blanks removed.
std::string FieldText(FxForm* form, int field)
{
    return text::TrimRight(FxFieldGet(form, field));
}

// Shows the message and puts the cursor on the field; FX_STAY_FOCUSED keeps an F10 handler's
// screen open there instead of leaving.
int Refuse(FxForm* form, int message, int field)
{
    ShowMessage(message, 1);
    FxFocusField(form, field);
    return FX_STAY_FOCUSED;
}

// The colour array is local and is not kept after SetColorSet has been given it with the set
// number.
void UseColourSet(int set)
{
    uint8_t colours[COLOR_SET_SIZE] = {};
    SetColorSet(colours, set);
}

std::string AmountText(double amount)
{
    char text[40] = {};
    FxFormatAmount(amount, text, 2);
    return text;
}

// True for an empty text as well, so NormaliseExpiry checks the length before calling it.
bool AllDigits(const std::string& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)) != 0; });
}

// ---------------------------------------------------------------- card screen

struct CardScreen {
    FxContext fx;
    FxForm form;
    FxWindow window;
    // Points at the caller's context, which the screen reads on start and writes only through
    // StoreCardScreen; the screen does not own it.
    CardContext* card;
};

// One entry per field in field-number order, closed by an empty entry; rows 2 to 8 match the
// captions in RunCardScreen, row 6 left blank between amount and address.
constexpr std::array<ScreenField, 7> kCardTemplate{{
    bwps::Field(kCardNumberField, 2, 25, "%-25s").Flags(FX_FIELD_CARD),
    bwps::Field(kExpiryField, 3, 25, "nnnn"),
    bwps::Field(kNameField, 4, 25, "%-26s"),
    bwps::Field(kCardAmountField, 5, 25, "%12.2f").DisplayOnly(),
    bwps::Field(kStreetField, 7, 25, "%-20s"),
    bwps::Field(kPostalField, 8, 25, "%-9s"),
    {},
}};
// The fields that get the NoAutoFill type-ahead; the expiry and the display-only amount get none.
constexpr int kCardAutoFillFields[] = {kCardNumberField, kNameField, kStreetField, kPostalField};

// The settings letter for card addresses: 'N' switches the address fields off, 'A' requires an
// address, and any other letter (or '\0' when no settings record exists) makes it optional.
char AddressEntry()
{
    const TagSysInterface* settings = GetSysInterfaceRecord();
    return settings != nullptr ? settings->CardAddressEntry : '\0';
}

void FillCardScreen(CardScreen& s)
{
    CardContext& c = *s.card;
    FxFieldSet(&s.form, kCardNumberField, bwps::text::FieldText(c.CardNumber).c_str());
    FxFieldSet(&s.form, kExpiryField, bwps::text::FieldText(c.Expiry).c_str());
    FxFieldSet(&s.form, kNameField, bwps::text::FieldText(c.Name).c_str());
    FxFieldSet(&s.form, kCardAmountField, AmountText(c.Amount).c_str());
    if (c.TenderKind == CARD_TENDER_CREDIT) {
        FxFieldSet(&s.form, kStreetField, bwps::text::FieldText(c.AddressText1).c_str());
        FxFieldSet(&s.form, kPostalField, bwps::text::FieldText(c.AddressText2).c_str());
    }
}

// The form's new-record hook: the address fields are in use only for a credit card, and
// AddressFlag, which FillRequest reads to send the address with a '5' request, starts set for
// credit and is cleared when the settings letter is 'N'.
int StartCardScreen(void* raw)
{
    auto& s = *static_cast<CardScreen*>(raw);
    CardContext& c = *s.card;
    const bool credit = c.TenderKind == CARD_TENDER_CREDIT;
    FxFieldSetState(&s.form, kStreetField, credit ? kStateEntered : kStateUnused);
    FxFieldSetState(&s.form, kPostalField, credit ? kStateEntered : kStateUnused);
    c.AddressFlag = credit ? 1 : 0;
    if (c.AddressFlag != 0) {
        const bool off = AddressEntry() == 'N';
        // With address entry off the fields still show but cannot be typed into.
        FxFieldSetDisplayOnly(&s.form, kStreetField, off ? 1 : 0);
        FxFieldSetDisplayOnly(&s.form, kPostalField, off ? 1 : 0);
        if (off)
            c.AddressFlag = 0;
    }
    FillCardScreen(s);
    return FX_GO_ON;
}

// Exit check of the card-number field: an empty number is skipped, CheckCardNumber's result is not
// used, and the cursor always moves on.
int CheckCardNumberField(void* raw)
{
    auto& s = *static_cast<CardScreen*>(raw);
    const std::string number = FieldText(&s.form, kCardNumberField);
    if (!number.empty())
        CheckCardNumber(number.c_str());
    return FX_GO_ON;
}

// The expiry field's check: the text as it stands, or with its pairs
// swapped, or refused with message 659. Shared by the field's exit and F10.
int CheckExpiry(CardScreen& s)
{
    // Example: "2512" passes unchanged; "1225" has 25 in its second pair, so the pairs are swapped
    // to "2512"; "1325" is refused since neither pair can be a month.
    std::string text = FieldText(&s.form, kExpiryField);
    if (NormaliseExpiry(text) != 0) {
        ShowMessage(bwps::msg::kExpirationDateNotValid, 1);
        return FX_STAY;
    }
    // Only a swapped text is written back, to the field and to the context's expiry, so an
    // accepted entry is not rewritten.
    if (text != FieldText(&s.form, kExpiryField)) {
        FxFieldSet(&s.form, kExpiryField, text.c_str());
        bwps::text::Put(s.card->Expiry, text);
    }
    return FX_GO_ON;
}

int CheckExpiryField(void* raw)
{
    return CheckExpiry(*static_cast<CardScreen*>(raw));
}

// Copies the screen into the context; the address fields are copied only for a credit card, so a
// debit card's address texts stay as they were.
void StoreCardScreen(CardScreen& s)
{
    CardContext& c = *s.card;
    bwps::text::Put(c.CardNumber, FieldText(&s.form, kCardNumberField));
    bwps::text::Put(c.Expiry, FieldText(&s.form, kExpiryField));
    bwps::text::Put(c.Name, FieldText(&s.form, kNameField));
    if (c.TenderKind == CARD_TENDER_CREDIT) {
        bwps::text::Put(c.AddressText1, FieldText(&s.form, kStreetField));
        bwps::text::Put(c.AddressText2, FieldText(&s.form, kPostalField));
    }
}

// F10 handler and the only path that stores the screen into the context; the checks run in field
// order, so the first missing entry gets the cursor.
int CheckCardEntry(void* raw)
{
    auto& s = *static_cast<CardScreen*>(raw);
    CardContext& c = *s.card;
    if (FieldText(&s.form, kCardNumberField).empty())
        return Refuse(&s.form, bwps::msg::kNoCardNumber, kCardNumberField);
    if (FieldText(&s.form, kExpiryField).empty())
        return Refuse(&s.form, bwps::msg::kNoExpiry, kExpiryField);
    // F10 leaves without passing the expiry field's own check: an expiry
    // typed and not left yet is checked here.
    if (CheckExpiry(s) != FX_GO_ON) {
        FxFocusField(&s.form, kExpiryField);
        return FX_STAY_FOCUSED;
    }
    if (c.AddressFlag != 0) {
        const bool street = !FieldText(&s.form, kStreetField).empty();
        const bool postal = !FieldText(&s.form, kPostalField).empty();
        // A street without a postal code is refused, but a postal code alone is accepted.
        if (street && !postal)
            return Refuse(&s.form, bwps::msg::kNoPostalCode, kPostalField);
        // When the address is required, at least one of the two must be typed; otherwise
        // AddressFlag follows what was typed, so an empty address is not sent.
        if (AddressEntry() == 'A') {
            if (!street && !postal)
                return Refuse(&s.form, bwps::msg::kNoAddress, kStreetField);
        } else {
            c.AddressFlag = street || postal ? 1 : 0;
        }
    }
    StoreCardScreen(s);
    return FX_LEAVE;
}

// Runs the card screen; the framework's result (27 when left with Esc, 0
// when it could not run).
int RunCardScreen(CardContext* context)
{
    // A copy of the template, so the handlers and type-ahead set below belong to this run only.
    std::array<ScreenField, kCardTemplate.size()> fields = kCardTemplate;
    // One NoAutoFill is shared by all four fields; every return after this point goes through
    // releaseAutoFill, which deletes it and clears the pointers that still refer to it.
    auto* autoFill = new NoAutoFill;
    for (int number : kCardAutoFillFields)
        fields[static_cast<std::size_t>(number - 1)].typeAhead = autoFill;
    auto releaseAutoFill = [&] {
        delete autoFill;
        for (int number : kCardAutoFillFields)
            fields[static_cast<std::size_t>(number - 1)].typeAhead = nullptr;
    };

    fields[kCardNumberField - 1].exitHandler = CheckCardNumberField;
    fields[kExpiryField - 1].exitHandler = CheckExpiryField;

    CardScreen s{};
    s.card = context;
    FxAppBegin(&s.fx);
    if (FxFormLoad(&s.form, fields.data(), 1) == 0) {
        FxAppEnd(&s.fx);
        releaseAutoFill();
        return 0;
    }
    UseColourSet(2);
    // a credit card's screen also asks the card holder's address, two rows
    // more
    const bool credit = context->TenderKind == CARD_TENDER_CREDIT;
    if (FxWindowCreate(&s.window, 6, 14, credit ? 15 : 12, 66, 1, 1, ' ', nullptr) != 0) {
        FxAppEnd(&s.fx);
        releaseAutoFill();
        return 0;
    }
    FxWindowSetName(&s.window, credit ? "RSEditCreditCard" : "RSEditDebitCard");
    SetupStandardScreen(&s.form, 0x63, 0);
    FxReleaseKey(&s.form, FX_KEY_F8);
    FxReleaseKey(&s.form, FX_KEY_F5);
    FxReleaseKey(&s.form, FX_KEY_F6);
    // Without this handler F10 would not store the fields, and the context would keep its earlier
    // card data.
    FxSetKeyHandler(&s.form, FX_KEY_F10, CheckCardEntry);
    s.form.newRecord = StartCardScreen;
    s.form.question = AskChoiceMessage;
    FxWindowAttachForm(&s.window, &s.form, 0);
    // Indexed by row - 2; the empty caption leaves row 6 blank, and for a debit card the loop
    // stops at row 5, so the address captions are not drawn.
    static constexpr const char* kCaptions[] = {
        "Card number",    "Expires (YYMM)", "Card holder", "Amount", "",
        "Street address", "Postal code"};
    for (int row = 2; row <= (credit ? 8 : 5); ++row)
        if (kCaptions[row - 2][0] != '\0')
            FxWindowText(&s.window, row, 3, -1, kCaptions[row - 2], 0);
    const int key = FxAppRun(&s.fx, 0);
    FxWindowClose(&s.window, 1);
    FxAppEnd(&s.fx);
    releaseAutoFill();
    // The leave key is reported as kEscaped whatever key FxAppRun returned.
    return FxIsLeaveKey(&s.fx) != 0 ? kEscaped : key;
}

// ---------------------------------------------------------------- swipe window

// Reads the stripe from the key stream into buffer (kSwipeBuffer + 1
// bytes): 1 when more than 2 characters came and Enter ended them, 0 for no
// stripe, 27 when Esc abandoned the swipe.
int ReadStripe(CardContext* context, char* buffer)
{
    // The authorizer takes no part in a swipe: the local operation sends
    // nothing and gets no answer, so the stripe comes from the keyboard.
    CardContext local = *context;
    local.Operation = CARD_OP_LOCAL;
    // When the local send fails, nothing has been read and the context is left untouched.
    if (CallSlot(&local, kSend) == 0)
        return 0;
    CallSlot(&local, kReceive);

    int stored = 0;
    bool storing = true;
    for (;;) {
        // A key of 0 means nothing was typed yet; the loop waits for the next key.
        const int key = FxGetKeyOrTyped(1);
        if (key == 0)
            continue;
        // Enter ends the read even with nothing stored, which gives the no-stripe result and so
        // lets the card be typed in.
        if (key == FX_KEY_ENTER)
            break;
        // Esc also voids the local operation and returns before the buffer is terminated;
        // ReadCardSwipe hands in a zeroed buffer.
        if (key == FX_KEY_ESC) {
            context->EntryLetter = 0;
            local.Operation = CARD_OP_VOID;
            CallSlot(&local, kSend);
            return kEscaped;
        }
        if (key > 0xFF || !storing)
            continue;  // keys that are not characters, and what follows the end sentinel
        // The start sentinels ('%' track 1, ';' track 2) are not kept; a
        // second one, or the end sentinel '?', ends the stripe.
        if (key == '%' || key == ';') {
            // Storing stops, yet the loop keeps reading until Enter, so the rest of the reader's
            // output is consumed and not left in the key stream.
            if (stored > 0)
                storing = false;
            continue;
        }
        if (key == '?') {
            storing = false;
            continue;
        }
        // A full buffer ends the read without Enter; the terminator still fits since the buffer
        // holds kSwipeBuffer + 1 bytes.
        buffer[stored++] = static_cast<char>(key);
        if (stored == kSwipeBuffer)
            break;
    }
    buffer[stored] = '\0';

    // A failed void makes the whole read count as no stripe, even after characters were stored.
    local.Operation = CARD_OP_VOID;
    if (CallSlot(&local, kSend) == 0)
        return 0;
    // EntryLetter 'K' is what FillRequest tests to send the stripe with entry 'S' instead of the
    // keyed number and expiry; two characters or fewer count as no stripe.
    if (stored > 2 && buffer[0] != '\n') {
        context->EntryLetter = 'K';
        return 1;
    }
    context->EntryLetter = 0;
    return 0;
}

// ---------------------------------------------------------------- check screen

struct CheckScreen {
    FxContext fx;
    FxForm form;
    FxWindow window;
    CardContext* card;
};

// Licence and bank line both sit at row 2, column 25; only the one in use for the check mode takes
// entry.
constexpr std::array<ScreenField, 8> kCheckTemplate{{
    bwps::Field(kLicenceField, 2, 25, "%-22s"),
    bwps::Field(kBankLineField, 2, 25, "%-28s"),
    bwps::Field(kBirthDateField, 3, 25, "nn/nn/nn"),
    bwps::Field(kStateField, 4, 25, "%-2s").Flags(FX_FIELD_UPPER),
    bwps::Field(kCheckNumberField, 5, 25, "%-10sC"),
    bwps::Field(kCheckNameField, 6, 25, "%-26s"),
    bwps::Field(kCheckAmountField, 7, 25, "%12.2f").DisplayOnly(),
    {},
}};
// Birth date and amount get no type-ahead.
constexpr int kCheckAutoFillFields[] = {kLicenceField, kBankLineField, kStateField,
                                        kCheckNumberField, kCheckNameField};

// State and amount are always in use, the amount only shown; mode 2 asks the bank line, mode 4 the
// licence, mode 5 the licence and birth date, and any other mode keeps the states FillCheckScreen
// set.
void SetCheckFieldStates(CheckScreen& s)
{
    FxForm* form = &s.form;
    FxFieldSetState(form, kStateField, kStateEntered);
    FxFieldSetState(form, kCheckAmountField, kStateEntered);
    FxFieldSetDisplayOnly(form, kCheckAmountField, 1);
    switch (s.card->CheckMode) {
        case 2:
            FxFieldSetState(form, kLicenceField, kStateUnused);
            FxFieldSetState(form, kBankLineField, kStateEntered);
            FxFieldSetState(form, kBirthDateField, kStateUnused);
            break;
        case 4:
            FxFieldSetState(form, kLicenceField, kStateEntered);
            FxFieldSetState(form, kBankLineField, kStateUnused);
            FxFieldSetState(form, kBirthDateField, kStateUnused);
            break;
        case 5:
            FxFieldSetState(form, kLicenceField, kStateEntered);
            FxFieldSetState(form, kBankLineField, kStateUnused);
            FxFieldSetState(form, kBirthDateField, kStateEntered);
            break;
        default:
            break;
    }
}

// All fields are first put in use, so a state left from an earlier mode cannot hide one; the
// licence field shows the context's CardNumber and the state field its CheckField2.
int FillCheckScreen(void* raw)
{
    auto& s = *static_cast<CheckScreen*>(raw);
    const CardContext& c = *s.card;
    for (int field = kLicenceField; field <= kCheckAmountField; ++field)
        FxFieldSetState(&s.form, field, kStateEntered);
    char date[16] = {};
    FxFieldSet(&s.form, kLicenceField, bwps::text::FieldText(c.CardNumber).c_str());
    FxFieldSet(&s.form, kBankLineField, bwps::text::FieldText(c.BankLine).c_str());
    FxFieldSet(&s.form, kStateField, bwps::text::FieldText(c.CheckField2).c_str());
    FxFieldSet(&s.form, kBirthDateField, FxDateFormat(date, c.BirthDate));
    FxFieldSet(&s.form, kCheckAmountField, AmountText(c.Amount).c_str());
    FxFieldSet(&s.form, kCheckNameField, bwps::text::FieldText(c.Name).c_str());
    FxFieldSet(&s.form, kCheckNumberField, bwps::text::FieldText(c.CheckField10).c_str());
    SetCheckFieldStates(s);
    return FX_GO_ON;
}

// F10 handler of the check screen; it checks the fields for the mode, stores them into the context
// and leaves.
int CheckCheckEntry(void* raw)
{
    auto& s = *static_cast<CheckScreen*>(raw);
    CardContext& c = *s.card;
    const std::string licence = FieldText(&s.form, kLicenceField);
    const std::string bankLine = FieldText(&s.form, kBankLineField);
    const std::string state = FieldText(&s.form, kStateField);
    const int mode = c.CheckMode;
    if (mode == 2 && bankLine.empty())
        return Refuse(&s.form, bwps::msg::kNoBankLine, kBankLineField);
    if (mode == 4 || mode == 5) {
        if (licence.empty())
            return Refuse(&s.form, bwps::msg::kNoLicence, kLicenceField);
        if (state.empty())
            return Refuse(&s.form, bwps::msg::kNoLicenceState, kStateField);
    }
    // FxDateParse gives 0 for a date it cannot read, which refuses mode 5's birth date.
    if (mode == 5 && FxDateParse(FieldText(&s.form, kBirthDateField).c_str()) == 0)
        return Refuse(&s.form, bwps::msg::kBadBirthDate, kBirthDateField);
    // The licence state is required in every mode, the bank-line mode included.
    if (state.empty())
        return Refuse(&s.form, bwps::msg::kNoLicenceState, kStateField);

    // The licence is kept in the context's CardNumber, the field the check screen fills from.
    bwps::text::Put(c.CardNumber, licence);
    bwps::text::Put(c.BankLine, bankLine);
    bwps::text::Put(c.CheckField2, state);
    bwps::text::Put(c.Name, FieldText(&s.form, kCheckNameField));
    bwps::text::Put(c.CheckField10, FieldText(&s.form, kCheckNumberField));
    // Parsed for every mode; when the birth date is not asked this stores FxDateParse's result for
    // the empty field.
    c.BirthDate = FxDateParse(FieldText(&s.form, kBirthDateField).c_str());
    SetCheckFieldStates(s);
    return FX_LEAVE;
}

}  // namespace

// Returns 0 when the first four characters are digits read as YYMM, or are MMYY and swapped to
// YYMM; otherwise the invalid-expiry message number, which CheckExpiry ignores in favour of its
// own message.
int NormaliseExpiry(std::string& text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    if (text.size() < 4 || !AllDigits(text.substr(0, 4)))
        return bwps::msg::kExpirationDateNotValid;
    const int first = std::stoi(text.substr(0, 2));
    const int second = std::stoi(text.substr(2, 2));
    if (second <= 12)
        return 0;
    if (first > 12)
        return bwps::msg::kExpirationDateNotValid;
    // Characters after the fourth are kept after the swapped pairs.
    text = text.substr(2, 2) + text.substr(0, 2) + text.substr(4);
    return 0;
}

// Both the context and the caller's buffer are changed: a leading 'b' becomes 'B', and a track-2
// 'D' separator becomes '='.
void ParseStripe(CardContext& context, char* buffer)
{
    std::string stripe = buffer;
    if (!stripe.empty() && (stripe[0] == 'b' || stripe[0] == 'B')) {
        // Track 1: 'B', the number, '^', the holder's name, '^', the expiry.
        stripe[0] = 'B';
        buffer[0] = 'B';
        context.Track = 1;
        const auto first = stripe.find('^');
        std::string number;
        // The number is the text between 'B' and the first '^' with its blanks removed; without a
        // '^' it is all the rest, and the name and expiry stay empty.
        for (char ch : stripe.substr(1, first == std::string::npos ? std::string::npos : first - 1))
            if (ch != ' ')
                number += ch;
        bwps::text::Put(context.CardNumber, number.substr(0, kCardNumberChars));
        std::string name;
        std::string expiry;
        if (first != std::string::npos) {
            // Example: "B4111 1111^DOE/J^2512..." gives number "41111111", name "DOE/J" and expiry
            // "2512", the four characters after the second '^'.
            const auto second = stripe.find('^', first + 1);
            name = stripe.substr(
                first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
            if (second != std::string::npos)
                expiry = stripe.substr(second + 1, 4);
        }
        bwps::text::Put(context.Name, name.substr(0, kNameChars));
        bwps::text::Put(context.Expiry, expiry);
    } else {
        // Track 2: the number, '=' (or 'D'), the expiry.
        context.Track = 2;
        // With neither '=' nor 'D' the separator stays npos, so the number is the stripe's first
        // kCardNumberChars characters and the expiry is empty.
        auto separator = stripe.find('=');
        if (separator == std::string::npos) {
            separator = stripe.find('D');
            if (separator != std::string::npos) {
                stripe[separator] = '=';
                buffer[separator] = '=';
            }
        }
        bwps::text::Put(context.CardNumber,
                        stripe.substr(0, std::min<std::size_t>(separator, kCardNumberChars)));
        bwps::text::Put(context.Expiry, separator == std::string::npos
                                            ? std::string()
                                            : stripe.substr(separator + 1, 4));
    }
    // The stripe kept is the text before the first ';', '?' or '%', at most kStripeChars
    // characters.
    const auto end = stripe.find_first_of(";?%");
    bwps::text::Put(context.Stripe, stripe.substr(0, std::min<std::size_t>(end, kStripeChars)));
}

}  // namespace bwps::card

using namespace bwps::card;

extern "C" {

// Returns 0 for no context, no window or no stripe, 27 when Esc abandoned the swipe, and 1 once a
// stripe was parsed into the context.
int ReadCardSwipe(CardContext* context)
{
    if (context == nullptr)
        return 0;
    UseColourSet(2);
    FxWindow window{};
    if (FxWindowCreate(&window, 6, 16, 13, 67, 1, 1, ' ', nullptr) != 0)
        return 0;
    FxWindowSetName(&window, "RSCCardSwipe");
    FxWindowText(&window, 2, 3, -1, "Swipe the card through the reader,", 0);
    FxWindowText(&window, 3, 3, -1, "or press Enter to type it in.", 0);
    FxPump();
    char buffer[kSwipeBuffer + 1] = {};
    const int read = ReadStripe(context, buffer);
    // The window is closed on every path after it was created.
    if (read == 0 || read == kEscaped) {
        FxWindowClose(&window, 1);
        return read;
    }
    ParseStripe(*context, buffer);
    FxWindowClose(&window, 1);
    return 1;
}

int EditCardTender(CardContext* context)
{
    if (context == nullptr)
        return 0;
    // Only Esc stops here; a swipe that read nothing still opens the card screen so the card can
    // be typed in.
    if (context->SwipeFirst == 'Y' && ReadCardSwipe(context) == kEscaped)
        return kEscaped;
    // Taken before the screen runs, to tell afterwards whether the swiped number or expiry was
    // changed.
    const std::string number = Cleaned(context->CardNumber);
    const std::string expiry = Cleaned(context->Expiry);
    const int result = RunCardScreen(context);
    // A stripe stands only for the card it was read from: a number or expiry
    // changed on the screen makes the tender a keyed one.
    if (context->EntryLetter == 0 || Cleaned(context->CardNumber) != number ||
        Cleaned(context->Expiry) != expiry) {
        context->EntryLetter = 0;
        std::memset(context->Stripe, 0, sizeof context->Stripe);
    }
    return result;
}

int EditCheckTender(CardContext* context)
{
    if (context == nullptr)
        return 0;
    // Same per-run copy and shared NoAutoFill as the card screen, released on every return below.
    std::array<ScreenField, kCheckTemplate.size()> fields = kCheckTemplate;
    auto* autoFill = new NoAutoFill;
    for (int number : kCheckAutoFillFields)
        fields[static_cast<std::size_t>(number - 1)].typeAhead = autoFill;
    auto releaseAutoFill = [&] {
        delete autoFill;
        for (int number : kCheckAutoFillFields)
            fields[static_cast<std::size_t>(number - 1)].typeAhead = nullptr;
    };

    CheckScreen s{};
    s.card = context;
    FxAppBegin(&s.fx);
    if (FxFormLoad(&s.form, fields.data(), context->CheckMode == 2 ? 2 : 1) == 0) {
        FxAppEnd(&s.fx);
        releaseAutoFill();
        return 0;
    }
    UseColourSet(2);
    if (FxWindowCreate(&s.window, 6, 12, 16, 68, 1, 1, ' ', nullptr) != 0) {
        FxAppEnd(&s.fx);
        releaseAutoFill();
        return 0;
    }
    // The window name follows the check mode: bank line for 2, licence with birth date for 5,
    // licence otherwise.
    const char* name = context->CheckMode == 2   ? "RSEditCheckMicr"
                       : context->CheckMode == 5 ? "RSEditCheckDriversBD"
                                                 : "RSEditCheckDrivers";
    FxWindowSetName(&s.window, name);
    SetupStandardScreen(&s.form, 0, 0);
    FxReleaseKey(&s.form, FX_KEY_F8);
    FxReleaseKey(&s.form, FX_KEY_F5);
    FxReleaseKey(&s.form, FX_KEY_F6);
    FxSetKeyHandler(&s.form, FX_KEY_F10, CheckCheckEntry);
    s.form.newRecord = FillCheckScreen;
    FxWindowAttachForm(&s.window, &s.form, 0);
    const bool bankLine = context->CheckMode == 2;
    FxWindowText(&s.window, 2, 3, -1, bankLine ? "Bank line" : "Driver's licence", 0);
    if (context->CheckMode == 5)
        FxWindowText(&s.window, 3, 3, -1, "Birth date", 0);
    FxWindowText(&s.window, 4, 3, -1, "Licence state", 0);
    FxWindowText(&s.window, 5, 3, -1, "Check number", 0);
    FxWindowText(&s.window, 6, 3, -1, "Name", 0);
    FxWindowText(&s.window, 7, 3, -1, "Amount", 0);
    const int key = FxAppRun(&s.fx, 0);
    FxWindowClose(&s.window, 1);
    FxAppEnd(&s.fx);
    releaseAutoFill();
    // A check tender never counts as swiped, so no stripe goes out with it.
    context->EntryLetter = 0;
    return FxIsLeaveKey(&s.fx) != 0 ? kEscaped : key;
}

}  // extern "C"

BWPS_ORDINAL(596, EditCardTender);
BWPS_ORDINAL(597, EditCheckTender);
