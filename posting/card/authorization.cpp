// Card and check authorization: the context set up for the authorizer
// folder, an authorization run from the tender screen to the stored
// transaction, the void of a stored transaction, and the questions on the
// way (decline and voice approval, address verification, retries).
#include <bwps/message_names.h>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bwps/cards.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records/general.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/settings.h"
#include "bwps/status_windows.h"
#include "bwps/table.h"
#include "fx.h"
#include "posting/card/card_internal.h"
#include "session/state_resets.h"

namespace bwps::card {

namespace {

// The ordinals looked up for the card and check tender screens when SetTenderScreens has set none.
constexpr int kCardScreenOrdinal = 596;
constexpr int kCheckScreenOrdinal = 597;
// A reversal is sent this many times before the clerk is asked. Each answer of yes starts another
// run of this many tries.
constexpr int kReversalTries = 3;
// The value a tender screen or FxAppRun gives back when the clerk escaped. It counts as a cancel,
// like 0.
constexpr int kEscaped = 27;

// The screens set through SetTenderScreens. Null means the ordinal entry is looked up at each run,
// and ResetCardAuthorizationState sets both back to null.
TenderScreen g_cardScreen = nullptr;
TenderScreen g_checkScreen = nullptr;

using Handler = int (*)(CardContext*);
// Handler numbers as stored in the context's slots: the slot number itself.
constexpr std::array<Handler, CARD_HANDLER_SLOTS + 1> kHandlers{{
    nullptr,
    CheckAuthorizer,
    BuildAndSendRequest,
    ReceiveAnswer,
    OfferVoiceApproval,
    nullptr,
    ReadParameterFile,
    ClearExchangeFiles,
    nullptr,
    CheckAddressAnswer,
    OfferVoiceAfterAddressVoid,
}};

// Asks a numbered message with a button list (its first byte the default
// slot); the button chosen, 0 when the message could not be shown.
int Ask(int message, const char* buttons)
{
    // The colour set is filled and the choice is preset to 1 before asking. AskMessage returning 0
    // means it was shown, and choice then holds the button picked.
    uint8_t colours[5] = {};
    SetColorSet(colours, 5);
    int choice = 1;
    return AskMessage(message, 1, &choice, buttons, colours, -1, -1, 0, 0, 0) == 0 ? choice : 0;
}

// True only when the clerk picked the first button, Yes.
bool AskRetry()
{
    return Ask(bwps::msg::kAuthorizerNoAnswerRetry, MESSAGE_BUTTONS_YES_NO) == 1;
}

// Gives the framework's button id, which the callers compare with FX_ID_YES.
int Box(const std::string& text, int style)
{
    return FxMessageBox(FxGetMainWindow(), text.c_str(), FxGetAppCaption(0), style, 0);
}

// Credit and debit tenders use the card screen and every other kind uses the check screen. A
// screen set by a test wins over the ordinal lookup. 0 when neither exists, which the caller takes
// as a cancel.
int RunTenderScreen(CardContext* context)
{
    const bool card =
        context->TenderKind == CARD_TENDER_CREDIT || context->TenderKind == CARD_TENDER_DEBIT;
    TenderScreen screen = card ? g_cardScreen : g_checkScreen;
    if (screen == nullptr)
        screen = reinterpret_cast<TenderScreen>(
            BWPSOrdinal(card ? kCardScreenOrdinal : kCheckScreenOrdinal));
    return screen != nullptr ? screen(context) : 0;
}

// SendAndWait, asking whether to try again after each failure; false when
// the clerk gives up.
bool SendWithRetries(CardContext* context)
{
    // There is no limit on attempts: each failure asks the clerk, and only a "no" ends the loop.
    while (SendAndWait(context) == 0)
        if (!AskRetry())
            return false;
    return true;
}

// The tender kind decides first, so a debit tender with a credit operation is still recorded as
// debit. Only credit-card tenders are told apart by their operation.
uint8_t RecordKind(const CardContext& context)
{
    if (context.TenderKind == CARD_TENDER_DEBIT)
        return CARD_RECORD_DEBIT;
    if (context.TenderKind == CARD_TENDER_CHECK)
        return CARD_RECORD_CHECK;
    switch (context.Operation) {
        case CARD_OP_SALE:
            return CARD_RECORD_SALE;
        case CARD_OP_CREDIT:
            return CARD_RECORD_CREDIT;
        case CARD_OP_VOICE:
            return CARD_RECORD_VOICE;
        default:
            return CARD_RECORD_OTHER;
    }
}

// The record key is invoice number plus register. Insert, void lookup and update all use it, so
// one invoice on one register has a single record.
CardTransactionKey KeyOf(const CardContext& context)
{
    CardTransactionKey key{};
    std::memcpy(key.InvoiceNo, context.InvoiceNo, sizeof key.InvoiceNo);
    key.Register = context.Register;
    return key;
}

// A card number as every message shows it: its last four digits, the
// others as '*'.
std::string MaskedCard(std::string number)
{
    // Walks from the end and counts non-blank characters, so blanks stay in place. For example,
    // "4111 1111 1111 1234" becomes "**** **** **** 1234".
    size_t keep = 0;
    for (size_t i = number.size(); i-- > 0;)
        if (number[i] != ' ' && ++keep > 4)
            number[i] = '*';
    return number;
}

// The kind of a credit card by its number's leading digits, as the tender
// codes name them; "CREDIT" for a number of no known kind.
std::string CardKindOf(const std::string& number)
{
    // Non-digits are dropped first, so separators do not shift the prefix. starts reads the first
    // width digits as a number and checks the range. A number shorter than width never matches;
    // "2221..." gives head 2221 and so "M/C".
    std::string digits;
    for (char ch : number)
        if (std::isdigit(static_cast<unsigned char>(ch)))
            digits += ch;
    auto starts = [&](int low, int high, size_t width) {
        if (digits.size() < width)
            return false;
        const int head = std::atoi(digits.substr(0, width).c_str());
        return head >= low && head <= high;
    };
    // The tests run in this order and the first match wins.
    if (starts(4, 4, 1))
        return "VISA";
    if (starts(51, 55, 2) || starts(2221, 2720, 4))
        return "M/C";
    if (starts(34, 34, 2) || starts(37, 37, 2))
        return "AMEX";
    if (starts(6011, 6011, 4) || starts(644, 649, 3) || starts(65, 65, 2))
        return "DISCOVER";
    return "CREDIT";
}

bool InsertTransaction(CardContext* context, bool unreversed)
{
    // Zero-initialised, so fields not set here start at 0. This includes PreviousKind, which
    // VoidCardTransaction reads as "not yet voided".
    CardTransactionRecord record{};
    std::memcpy(record.InvoiceNo, context->InvoiceNo, sizeof record.InvoiceNo);
    record.Register = context->Register;
    record.Kind = RecordKind(*context);
    std::memcpy(record.CardNumber, context->CardNumber, sizeof record.CardNumber);
    std::memcpy(record.Expiry, context->Expiry, sizeof record.Expiry);
    std::memcpy(record.Approval, context->Approval, sizeof record.Approval);
    // Forces the last byte to zero, so the stored approval is terminated even when the context's
    // field is full.
    record.Approval[sizeof record.Approval - 1] = '\0';
    std::memcpy(record.PaymentMethod, context->PaymentMethod, sizeof record.PaymentMethod);
    // A credit card tendered without its tender's code is recorded by the
    // kind its number shows.
    if (context->PaymentMethod[0] == '\0' && context->TenderKind == CARD_TENDER_CREDIT)
        bwps::text::Put(record.PaymentMethod,
                        CardKindOf(bwps::text::FieldText(context->CardNumber)));
    std::memcpy(record.Name, context->Name, sizeof record.Name);
    record.Amount = context->Amount;
    record.Value = context->Value;
    // The unreversed mark is given only through RecordUnreversed, for an approval whose reversal
    // did not go through.
    record.Unreversed = unreversed ? static_cast<char>(CARD_RECORD_UNREVERSED) : '\0';

    // The table is borrowed on the context's file handle. A failed borrow or insert is reported as
    // a B_INSERT error on the card transactions file, and false is returned.
    Table file;
    Status s = file.Borrow(FileNo::CardTransactions, context->FileHandle);
    if (s.Ok()) {
        KeyBuffer key;
        key.Set(KeyOf(*context));
        s = file.Insert(record, &key);
    }
    if (!s.Ok()) {
        Status{s.status, B_INSERT, FileNo::CardTransactions}.Report();
        return false;
    }
    // This runs after the insert, so the stored record keeps the plain name. Only later users of
    // the context see "field10/name", cut to the Name field's size less one.
    if (context->TenderKind == CARD_TENDER_CHECK) {
        const std::string field = Cleaned(context->CheckField10);
        std::string name = field.empty() ? std::string() : field + "/";
        name += bwps::text::FieldText(context->Name);
        bwps::text::Put(context->Name, name.substr(0, sizeof context->Name - 1));
    }
    return true;
}

// An approval whose reversal never went through stays on the card: it is
// recorded marked unreversed, and the clerk is told so.
int RecordUnreversed(CardContext* context)
{
    // The insert's result is not checked: the clerk is told in either case. The 0 returned makes
    // the authorization count as failed.
    InsertTransaction(context, true);
    Ask(bwps::msg::kPaymentNotReversed, MESSAGE_BUTTONS_CONTINUE);
    return 0;
}

// The voice-approval screen.
struct VoiceScreen {
    FxContext fx;
    FxForm form;
    FxWindow window;
    CardContext* card;
    bool accepted;
};

// Fills a new record. The parameter texts are shown only when the first one is set. The approval
// is cleared so the processor's decline text is not sent as the voice code.
int FillVoiceApprovalScreen(void* raw)
{
    auto* s = static_cast<VoiceScreen*>(raw);
    if (s->card->ParameterText1[0] != '\0') {
        FxFieldSet(&s->form, 2, bwps::text::FieldText(s->card->ParameterText1).c_str());
        FxFieldSet(&s->form, 3, bwps::text::FieldText(s->card->ParameterText2).c_str());
    }
    std::memset(s->card->Approval, 0, sizeof s->card->Approval);
    FxFieldSet(&s->form, 1, "");
    return FX_GO_ON;
}

// The F10 handler. Field 1 is copied (at most 15 characters) and trimmed twice. Empty input shows
// a message and stays on the form. Otherwise the code and the voice-screen operation go into the
// card context and the form is left.
int CheckApprovalCode(void* raw)
{
    auto* s = static_cast<VoiceScreen*>(raw);
    char code[16] = {};
    std::snprintf(code, sizeof code, "%s", FxFieldGet(&s->form, 1));
    FxTrimText(5, code);
    FxTrimText(1, code);
    if (code[0] == '\0') {
        ShowMessage(bwps::msg::kVoiceApprovalCode, 1);
        return FX_STAY;
    }
    bwps::text::Put(s->card->Approval, code);
    s->card->Operation = CARD_OP_VOICE_SCREEN;
    s->accepted = true;
    return FX_LEAVE;
}

// 1 when an approval code was typed and accepted with F10.
int VoiceApprovalScreen(CardContext* context)
{
    // The parameter file is read through slot 6 before anything is shown; a failed read ends with
    // 0.
    if (CallSlot(context, kReadParameters) == 0)
        return 0;
    static constexpr std::array<ScreenField, 4> kFields{{
        bwps::Field(1, 1, 20, "%-6s").Flags(FX_FIELD_UPPER),
        bwps::Field(2, 2, 20, "%-15s").DisplayOnly(),
        bwps::Field(3, 3, 20, "%-30s").DisplayOnly(),
        {},
    }};
    // FxFormLoad is given a modifiable copy of the static field table.
    std::array<ScreenField, kFields.size()> fields = kFields;
    VoiceScreen s{};
    s.card = context;
    FxAppBegin(&s.fx);
    // Each early return pairs FxAppBegin with FxAppEnd.
    if (FxFormLoad(&s.form, fields.data(), 1) == 0) {
        FxAppEnd(&s.fx);
        return 0;
    }
    uint8_t colours[5] = {};
    SetColorSet(colours, 2);
    if (FxWindowCreate(&s.window, 5, 12, 9, 65, 1, 1, ' ', nullptr) != 0) {
        FxAppEnd(&s.fx);
        return 0;
    }
    FxWindowSetName(&s.window, "RSCCardForce");
    SetupStandardScreen(&s.form, 0, 0);
    FxSetKeyHandler(&s.form, FX_KEY_F10, CheckApprovalCode);
    s.form.newRecord = FillVoiceApprovalScreen;
    s.form.question = AskChoiceMessage;
    FxWindowAttachForm(&s.window, &s.form, 0);
    FxWindowText(&s.window, 1, 3, -1, "Approval code:", 0);
    // FxAppRun gives the key that ended the run. An escape still gives 0, even after a code was
    // accepted.
    const int key = FxAppRun(&s.fx, 0);
    FxWindowClose(&s.window, 1);
    FxAppEnd(&s.fx);
    return s.accepted && key != kEscaped ? 1 : 0;
}

// Screen, then a single send with no retry loop, carrying the voice operation and typed code. 1
// only when the answer letter is 'Y' and the record was inserted.
int RunVoiceApproval(CardContext* context)
{
    if (VoiceApprovalScreen(context) == 0)
        return 0;
    if (SendAndWait(context) == 0)
        return 0;
    return context->ApprovalLetter == 'Y' && RecordCardTransaction(context) ? 1 : 0;
}

// Two decimals, in the framework's amount format.
std::string FormatAmount(double amount)
{
    char text[32] = {};
    FxFormatAmount(amount, text, 2);
    return text;
}

}  // namespace

// The slot must be 1..CARD_HANDLER_SLOTS, and its stored number indexes kHandlers. A zero,
// out-of-range or empty entry gives 0 without a call. For example, slot 4 holding 4 runs
// OfferVoiceApproval, while slots 5 and 8 always give 0.
int CallSlot(CardContext* context, int slot)
{
    if (context == nullptr || slot < 1 || slot > CARD_HANDLER_SLOTS)
        return 0;
    const uint32_t number = context->Handlers[slot - 1];
    if (number == 0 || number >= kHandlers.size() || kHandlers[number] == nullptr)
        return 0;
    return kHandlers[number](context);
}

// Each slot gets its own number where kHandlers has a function and 0 elsewhere. Entry 0 of the
// table is never reached because slots start at 1.
void InstallHandlers(CardContext* context)
{
    for (int slot = 1; slot <= CARD_HANDLER_SLOTS; ++slot)
        context->Handlers[slot - 1] =
            kHandlers[static_cast<std::size_t>(slot)] != nullptr ? static_cast<uint32_t>(slot) : 0;
}

// Either may be null to fall back to its ordinal.
void SetTenderScreens(TenderScreen card, TenderScreen check)
{
    g_cardScreen = card;
    g_checkScreen = check;
}

// Registered at the end of the file as a session state reset.
void ResetCardAuthorizationState()
{
    g_cardScreen = nullptr;
    g_checkScreen = nullptr;
    ResetExchangeState();
}

// Slot 4, run on a decline, shows the processor's text held in Approval. The result is 1 only when
// the clerk says yes and the voice approval is approved and recorded.
int OfferVoiceApproval(CardContext* context)
{
    const std::string text =
        "Unable to get approval for this Payment Transaction.\nFinancial Processor response was "
        "the following :\n\n" +
        bwps::text::FieldText(context->Approval) + "\n\nDo you want to enter Voice Approval ?";
    if (Box(text, FX_MB_YESNO | FX_MB_ICONEXCLAMATION) != FX_ID_YES)
        return 0;
    return RunVoiceApproval(context);
}

// Slot 9. Letters 'X' and 'Y' pass if the clerk continues. For other letters, an address-entry
// setting of 'A' only informs the clerk and refuses (0); otherwise the clerk picks Accept (1) or
// Void (0). A 0 makes RunCardAuthorization reverse the approval.
int CheckAddressAnswer(CardContext* context)
{
    const std::string answer = bwps::text::FieldText(context->AnswerText);
    const char letter = AddressResultLetter(answer.c_str());
    const int message = AddressResultMessage(letter);
    if (letter == 'X' || letter == 'Y')
        return Ask(message, MESSAGE_BUTTONS_CONTINUE) == 1 ? 1 : 0;
    const TagSysInterface* settings = GetSysInterfaceRecord();
    if (settings != nullptr && settings->CardAddressEntry == 'A') {
        Ask(message, MESSAGE_BUTTONS_CONTINUE);
        return 0;
    }
    return Ask(message, " Accept,Void") == 1 ? 1 : 0;
}

// Slot 10 runs after a reversal that went through, using the original answer text. The AVS letter
// is added only when one was found.
int OfferVoiceAfterAddressVoid(CardContext* context)
{
    const char letter = AddressResultLetter(bwps::text::FieldText(context->AnswerText).c_str());
    std::string text =
        "Address verification failed for this payment transaction.\nFinancial Processor "
        "response was the following :\n\nAVS=";
    if (letter != 0)
        text += letter;
    text +=
        "\n\nThe transaction has been successfully voided.\n\nDo you want to enter Voice "
        "Approval ?";
    if (Box(text, FX_MB_YESNO | FX_MB_ICONEXCLAMATION) != FX_ID_YES)
        return 0;
    return RunVoiceApproval(context);
}

}  // namespace bwps::card

using namespace bwps;
using namespace bwps::card;

extern "C" {

int CheckCardNumber(const char*)
{
    return 1;
}

// The whole context is zeroed first, so nothing from an earlier setup survives. A null folder is
// taken as empty, and the copy is limited to one byte less than the field.
uint8_t SetupCardAuthorization(CardContext* context, const char* folder, int32_t sequence)
{
    if (context == nullptr)
        return 0;
    std::memset(context, 0, sizeof *context);
    std::snprintf(context->Folder, sizeof context->Folder - 1, "%s",
                  folder != nullptr ? folder : "");
    FxFolderWithSeparator(context->Folder);
    context->Sequence = sequence;

    context->Kind = CARD_KIND_NONE;
    const TagSysInterface* settings = GetSysInterfaceRecord();
    if (settings != nullptr && settings->CardAuthorizer == 'Y') {
        // Asked only when the settings enable the authorizer; a failed check shows the message and
        // leaves the kind as none.
        if (CheckAuthorizer(context) != 0)
            context->Kind = CARD_KIND_AUTHORIZER;
        else
            ShowMessage(bwps::msg::kCardAuthorizationNotAvailable, 1);
    }
    // Any sequence other than 1 makes the context an authorizer even when the check above failed
    // or was not made.
    if (context->Kind == CARD_KIND_NONE && sequence != 1)
        context->Kind = CARD_KIND_AUTHORIZER;

    if (context->Kind == CARD_KIND_NONE) {
        context->Ready = 0;
    } else if (context->Kind != CARD_KIND_AUTHORIZER) {
        ShowMessage(bwps::msg::kCardAuthorizationNotAvailable, 1);
        context->Ready = 0;
    } else {
        // %.4d pads to four digits, so sequence 7 gives "AUTH0007.IN" and "AUTH0007.OUT";
        // sequences above 9999 make longer names.
        std::snprintf(context->RequestName, sizeof context->RequestName, "AUTH%.4d.IN",
                      static_cast<int>(sequence));
        std::snprintf(context->AnswerName, sizeof context->AnswerName, "AUTH%.4d.OUT",
                      static_cast<int>(sequence));
        InstallHandlers(context);
        context->State = CARD_STATE_READY;
    }
    return context->Ready;
}

// Records the approval without the unreversed mark; 1 only when inserted.
int RecordCardTransaction(CardContext* context)
{
    return context != nullptr && InsertTransaction(context, false) ? 1 : 0;
}

int RunCardAuthorization(CardContext* context)
{
    if (context == nullptr)
        return 0;
    if (context->Kind != CARD_KIND_AUTHORIZER) {
        ShowMessage(bwps::msg::kCardAuthorizationNotAvailable, 1);
        return 0;
    }
    // A negative amount becomes a credit of its absolute value, so -25.00 is sent as a credit of
    // 25.00. Zero counts as a sale.
    if (context->Amount >= 0.0) {
        context->Operation = CARD_OP_SALE;
    } else {
        context->Amount = -context->Amount;
        context->Operation = CARD_OP_CREDIT;
    }
    // Card, check and address entries of an earlier tender are cleared before the screen, so the
    // screen starts blank.
    std::memset(context->CardNumber, 0, sizeof context->CardNumber);
    std::memset(context->Expiry, 0, sizeof context->Expiry);
    std::memset(context->Approval, 0, sizeof context->Approval);
    std::memset(context->Name, 0, sizeof context->Name);
    std::memset(context->ParameterText2, 0, sizeof context->ParameterText2);
    std::memset(context->CheckField2, 0, sizeof context->CheckField2);
    std::memset(context->BankLine, 0, sizeof context->BankLine);
    std::memset(context->AddressText1, 0, sizeof context->AddressText1);
    std::memset(context->AddressText2, 0, sizeof context->AddressText2);
    const int screen = RunTenderScreen(context);
    if (screen == 0 || screen == kEscaped)
        return 0;

    if (!SendWithRetries(context))
        return 0;
    // Slot 4 decides what a decline becomes; its result (voice approval or not) is returned.
    if (context->ApprovalLetter != 'Y')
        return CallSlot(context, kDecline);
    // With no address flag, or the address accepted, the approval is recorded as it stands.
    if (context->AddressFlag == 0 || CallSlot(context, kAddressCheck) != 0)
        return RecordCardTransaction(context);

    // The address was refused: the approval is reversed by the opposite
    // operation, without the address texts. A reversal that does not go
    // through is tried a few times, then the clerk decides; an approval
    // left standing is recorded as such.
    CardContext reversal = *context;
    // The reversal works on a copy, so the original context keeps the approval for
    // RecordUnreversed and its answer text for slot 10.
    std::memset(reversal.AddressText1, 0, sizeof reversal.AddressText1);
    std::memset(reversal.AddressText2, 0, sizeof reversal.AddressText2);
    reversal.Operation = context->Operation == CARD_OP_SALE ? CARD_OP_CREDIT : CARD_OP_SALE;
    // tries counts failures in the current run. On the third failure the clerk is asked. Yes sets
    // tries to 0, the increment makes it 1, and three more sends follow before the next question.
    for (int tries = 1; SendAndWait(&reversal) == 0; ++tries) {
        if (tries < kReversalTries)
            continue;
        if (!AskRetry())
            return RecordUnreversed(context);
        tries = 0;
    }
    // A reversal that was answered but not approved also leaves the approval standing.
    if (reversal.ApprovalLetter != 'Y')
        return RecordUnreversed(context);
    return CallSlot(context, kAddressDecline);
}

// Voids a stored transaction by sending the opposite operation and marks the record so it cannot
// be voided again.
int VoidCardTransaction(CardContext* context)
{
    if (context == nullptr)
        return 0;
    if (context->Kind != CARD_KIND_AUTHORIZER) {
        ShowMessage(bwps::msg::kCardAuthorizationNotAvailable, 1);
        return 0;
    }
    Table file;
    Status s = file.Borrow(FileNo::CardTransactions, context->FileHandle);
    CardTransactionRecord stored{};
    if (s.Ok())
        s = file.Find(KeyOf(*context), stored);
    // A missing record is not reported as a file error; it leads to the void-failed message below.
    if (!s.Ok() && !s.Is(B_KEY_NOT_FOUND)) {
        s.Report();
        return 0;
    }
    // Debit cards and checks cannot be voided here, nor can a transaction
    // twice.
    if (s.Is(B_KEY_NOT_FOUND) || stored.Kind == CARD_RECORD_DEBIT ||
        stored.Kind == CARD_RECORD_CHECK || stored.PreviousKind != 0) {
        const std::string invoice = bwps::text::FieldText(context->InvoiceNo);
        // The message shows the stored values when the record was found and the context's
        // otherwise.
        const std::string amount = FormatAmount(s.Ok() ? stored.Amount : context->Amount);
        const std::string card = MaskedCard(s.Ok() ? bwps::text::FieldText(stored.CardNumber)
                                                   : bwps::text::FieldText(context->CardNumber));
        const std::string expiry =
            s.Ok() ? bwps::text::FieldText(stored.Expiry) : bwps::text::FieldText(context->Expiry);
        ShowErrorMessageWindow(bwps::msg::kCardVoidFailed, 0, 1, 1, invoice.c_str(), amount.c_str(),
                               card.c_str(), expiry.c_str(), nullptr);
        return 0;
    }

    // snprintf cuts the text at 1023 characters if the fields are long.
    char text[1024];
    std::snprintf(text, sizeof text,
                  "This Credit Card transaction was previously Verified On-Line\n\nOrder "
                  "Number\t: %s\nAmount\t\t: %s\nAccount Number\t: %s\nExpiration Date\t: "
                  "%s\nApproval Code\t: %s\nPayment Method\t: %s\n\nDo you want to issue a Void or "
                  "Credit ?",
                  bwps::text::FieldText(stored.InvoiceNo).c_str(),
                  FormatAmount(stored.Amount).c_str(),
                  MaskedCard(bwps::text::FieldText(stored.CardNumber)).c_str(),
                  bwps::text::FieldText(stored.Expiry).c_str(),
                  bwps::text::FieldText(stored.Approval).c_str(),
                  bwps::text::FieldText(stored.PaymentMethod).c_str());
    if (Box(text, FX_MB_YESNO | FX_MB_ICONQUESTION) != FX_ID_YES)
        return 0;

    // The void carries the stored amount, card, expiry and payment method, not whatever the
    // context held.
    context->Amount = stored.Amount;
    std::memcpy(context->CardNumber, stored.CardNumber, sizeof context->CardNumber);
    std::memcpy(context->Expiry, stored.Expiry, sizeof context->Expiry);
    std::memcpy(context->PaymentMethod, stored.PaymentMethod, sizeof context->PaymentMethod);
    // The stripe is not kept: the void goes as a keyed card.
    context->EntryLetter = 0;
    std::memset(context->Stripe, 0, sizeof context->Stripe);
    // A stored sale is undone by a credit; any other kind that reaches here is undone by a sale.
    context->Operation = stored.Kind == CARD_RECORD_SALE ? CARD_OP_CREDIT : CARD_OP_SALE;

    if (!SendWithRetries(context))
        return 0;
    if (context->ApprovalLetter != 'Y')
        return CallSlot(context, kDecline);

    // The old kind is kept in PreviousKind, and the check above refuses a record whose
    // PreviousKind is nonzero.
    stored.PreviousKind = stored.Kind;
    stored.Kind = CARD_RECORD_VOICE;
    KeyBuffer key;
    key.Set(KeyOf(*context));
    CardTransactionRecord current{};
    // The update is made only after the record is found again by the same key; a failure is
    // reported as a B_UPDATE error.
    s = file.Find(KeyOf(*context), current);
    if (s.Ok())
        s = file.Update(stored, &key);
    if (!s.Ok()) {
        Status{s.status, B_UPDATE, FileNo::CardTransactions}.Report();
        return 0;
    }
    return 1;
}

}  // extern "C"

// The four entry points are registered under ordinals 706 to 709 through BWPS_ORDINAL.
BWPS_ORDINAL(706, CheckCardNumber);
BWPS_ORDINAL(707, SetupCardAuthorization);
BWPS_ORDINAL(708, RunCardAuthorization);
BWPS_ORDINAL(709, VoidCardTransaction);

namespace {
// Registers the reset during static initialisation, so each session reset clears the test screens
// and the exchange state.
[[maybe_unused]] const bool kStateReset =
    bwps::session::AddStateReset(bwps::card::ResetCardAuthorizationState);
}  // namespace
