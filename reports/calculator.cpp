// The desk calculator: a modal window over the screen in use, with an
// immediate-execution chain, a memory of the last result and, when opened
// from a number field, a paste of the result into that field.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <bwps/message_names.h>
#include "bwps/desk_tools.h"
#include "bwps/messages.h"
#include "bwps/screen_utils.h"
#include "fx.h"

namespace bwps::desk {

namespace {

// Cap on typed characters, not counting the sign; once it is reached, digits, '+', '*', 'E' and
// Enter are ignored.
constexpr int kEntryLimit = 16;
constexpr int kShownLimit = 16;

}  // namespace

Calculator::Calculator() = default;

// Sets up a calculator for pasting into a numeric field of the given width and decimals.
Calculator::Calculator(int decimals, int width, bool negatives)
    : pasteTarget_(true), decimals_(decimals), width_(width), negatives_(negatives)
{
    // Whole-number places left in the field after the decimals and their point; for example, width
    // 8 with 2 decimals leaves 8-2-1 = 5, and the result is never below 1.
    integerDigits_ = width - decimals - (decimals > 0 ? 1 : 0);
    if (integerDigits_ < 1)
        integerDigits_ = 1;
}

std::string Calculator::Format(double value) const
{
    if (value == 0)
        return "0";
    const double magnitude = std::fabs(value);
    // The negated test also catches NaN, so NaN, magnitudes below 1e-99 and magnitudes above 1e99
    // all show as ERROR.
    if (!(magnitude >= 1e-99) || magnitude > 1e99)
        return "ERROR";
    char text[512];
    // The 'F' key switches between significant-digit form, which uses one digit less than the
    // width, and fixed form, which uses the field's decimals or six places without a field.
    if (significant_) {
        const int digits = std::max(width_ - 1, 1);
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        size_t n = std::strlen(text);
        if (n > 0 && text[n - 1] == '.')
            text[n - 1] = '\0';
    } else if (pasteTarget_) {
        std::snprintf(text, sizeof text, "%.*f", std::max(decimals_, 0), value);
    } else {
        std::snprintf(text, sizeof text, "%f", value);
    }
    std::string shown = text;
    // Longer text is cut on the right to 16 characters, so a long fixed-point value can lose its
    // last digits.
    if (shown.size() > kShownLimit)
        shown.resize(kShownLimit);
    return shown;
}

void Calculator::Show(double value)
{
    shown_ = Format(value);
}

// While a number is being typed it is shown with its pending sign; otherwise the last formatted
// result is shown.
std::string Calculator::Display() const
{
    if (!entry_.empty())
        return (negativeEntry_ ? "-" : "") + entry_;
    return shown_;
}

std::string Calculator::LastOperator() const
{
    return lastOperator_ != 0 ? std::string(1, static_cast<char>(lastOperator_)) : std::string();
}

// Parses the typed text, applies the sign toggle and empties the entry, so a second call reads an
// empty string.
double Calculator::TakeEntry()
{
    double value = std::strtod(entry_.c_str(), nullptr);
    if (negativeEntry_)
        value = -value;
    entry_.clear();
    negativeEntry_ = false;
    return value;
}

// Immediate execution: each operator key applies the one pressed before it. For example, 2 + 3 =
// gives 5, and a further = gives 8, because '=' keeps the pending '+' and its operand 3.
void Calculator::Operator(int key)
{
    // An operator after '=' starts a new chain whose first operand is the last result.
    if (key != '=' && lastOperator_ == '=') {
        operand_ = accumulator_;
        lastOperator_ = 0;
        accumulator_ = 0;
    }
    if (!entry_.empty())
        operand_ = TakeEntry();
    // A repeated '=' keeps the earlier operator pending, which is what repeats the last step.
    if (lastOperator_ != '=')
        pendingOperator_ = lastOperator_;
    lastOperator_ = key;
    switch (pendingOperator_) {
        case '+':
            accumulator_ += operand_;
            break;
        case '-':
            accumulator_ -= operand_;
            break;
        case '*':
            accumulator_ *= operand_;
            break;
        case '/':
            // Division by zero gives 0 rather than infinity.
            accumulator_ = operand_ == 0 ? 0 : accumulator_ / operand_;
            break;
        case 'E':
            accumulator_ = std::pow(accumulator_, operand_);
            break;
        default:
            accumulator_ = operand_;
            break;
    }
    // Only '=' stores the result to memory, where 'M' can recall it.
    if (key == '=')
        memory_ = accumulator_;
    Show(accumulator_);
}

// Maps keyboard keys onto button keys, updates the entry or the chain and tells the caller whether
// a paste happened or was refused. The message is reset on every handled key.
Calculator::Outcome Calculator::Press(int key)
{
    if (key >= 'a' && key <= 'z')
        key = std::toupper(key);
    if (key == ' ')
        key = 'C';
    // Enter stands for '=' except as the first key, right after 'E' or with a full entry; in those
    // cases it does nothing.
    if (key == FX_KEY_ENTER) {
        if (previousKey_ == 0 || previousKey_ == 'E' ||
            static_cast<int>(entry_.size()) >= kEntryLimit)
            return kStay;
        key = '=';
    }
    if (key == FX_KEY_BACKSPACE)
        key = 'B';
    if (key == FX_KEY_DEL)
        key = 'C';
    const int previous = previousKey_;
    // Whether the entry is full is taken before this key is applied.
    const bool full = static_cast<int>(entry_.size()) >= kEntryLimit;
    Outcome outcome = kStay;
    message_ = 0;

    if ((key >= '0' && key <= '9') || key == '.') {
        if (!full) {
            // Typing a digit right after '=' drops the finished chain, so the new number starts a
            // new calculation.
            if (entry_.empty() && lastOperator_ == '=') {
                accumulator_ = operand_ = 0;
                lastOperator_ = pendingOperator_ = 0;
            }
            if (key == '.') {
                if (entry_.empty())
                    entry_ = "0.";
                else if (entry_.find('.') == std::string::npos)
                    entry_ += '.';
            } else if (entry_ == "0") {
                // A lone leading zero is replaced by the next non-zero digit, and extra zeros are
                // dropped.
                if (key != '0')
                    entry_ = std::string(1, static_cast<char>(key));
            } else {
                entry_ += static_cast<char>(key);
            }
        }
    } else if (key == 'B') {
        // Emptying the entry by backspace also clears the sign toggle and shows 0.
        if (!entry_.empty())
            entry_.pop_back();
        if (entry_.empty()) {
            negativeEntry_ = false;
            shown_ = "0";
        }
    } else if (key == '+' || key == '*') {
        if (!full)
            Operator(key);
    } else if (key == 'E') {
        // The power key needs a key before it and cannot follow another 'E'.
        if (!full && previous != 0 && previous != 'E')
            Operator(key);
    } else if (key == '-' || key == '/' || key == '=') {
        Operator(key);
    } else if (key == 'C') {
        operand_ = 0;
        entry_.clear();
        negativeEntry_ = false;
        // One clear empties only the entry; a second clear in a row also resets the accumulator
        // and operators. Memory is kept in both cases.
        if (previous == 'C') {
            accumulator_ = 0;
            lastOperator_ = pendingOperator_ = 0;
        }
        shown_ = "0";
    } else if (key == 'F') {
        // Switching format also commits any typed number as the new accumulator, so the display
        // shows it in the new form.
        significant_ = !significant_;
        if (!entry_.empty())
            operand_ = accumulator_ = TakeEntry();
        Show(accumulator_);
    } else if (key == 'M') {
        entry_.clear();
        negativeEntry_ = false;
        // The recalled value becomes the operand for the next operator; the accumulator is left as
        // it is.
        operand_ = memory_;
        Show(memory_);
    } else if (key == '\\') {
        // Changes the sign of the typed number if there is one; otherwise it changes the sign of
        // the result.
        if (entry_.empty()) {
            accumulator_ = -accumulator_;
            Show(accumulator_);
        } else {
            negativeEntry_ = !negativeEntry_;
        }
    } else if (key == 'S') {
        if (!entry_.empty()) {
            // The square root is taken of the absolute value, so -9 gives 3.
            operand_ = accumulator_ = std::sqrt(std::fabs(TakeEntry()));
        } else {
            accumulator_ = std::sqrt(std::fabs(accumulator_));
        }
        Show(accumulator_);
    } else if (key == 'P') {
        // Paste uses the typed number, or the result when nothing is typed. Checks run in order:
        // no target, too large for the field, then a negative value the field does not allow. For
        // width 8 with 2 decimals, 99999.99 passes, but 100000 fails because its whole part
        // reaches 10^5.
        const double value = entry_.empty() ? accumulator_ : TakeEntry();
        operand_ = value;
        const double whole = std::floor(std::fabs(value));
        const std::string text = Format(value);
        if (!pasteTarget_) {
            message_ = bwps::msg::kCalculatorNoPasteTarget;
        } else if (std::fabs(value) >= 2147483647.0 || whole >= std::pow(10.0, integerDigits_) ||
                   text == "ERROR" || static_cast<int>(text.size()) > width_) {
            // A whole part of as many digits as the field has places, or a
            // text wider than the field, would be cut when it is put there.
            message_ = bwps::msg::kCalculatorValueTooLarge;
        } else if (value < 0 && !negatives_) {
            message_ = bwps::msg::kCalculatorNegative;
        } else {
            shown_ = text;
            paste_ = text;
            outcome = kPasted;
        }
        if (message_ != 0) {
            shown_ = text;
            outcome = kRefused;
        }
    } else {
        // Unknown keys leave previousKey_ unchanged, so they do not break a double clear.
        return kStay;
    }
    previousKey_ = key;
    return outcome;
}

namespace {

struct Button {
    const char* caption;
    int key;
};

// Four rows of six; the key code of each button is what Press receives.
constexpr Button kButtons[] = {
    {"7", '7'}, {"8", '8'}, {"9", '9'},     {"/", '/'}, {"Back", 'B'}, {"Clr", 'C'},
    {"4", '4'}, {"5", '5'}, {"6", '6'},     {"*", '*'}, {"Sqr", 'S'},  {"Mem", 'M'},
    {"1", '1'}, {"2", '2'}, {"3", '3'},     {"-", '-'}, {"Exp", 'E'},  {"Fmt", 'F'},
    {"0", '0'}, {".", '.'}, {"+\\-", '\\'}, {"+", '+'}, {"=", '='},    {"Paste", 'P'},
};
constexpr int kButtonCount = static_cast<int>(sizeof kButtons / sizeof kButtons[0]);
constexpr int kPerRow = 6;

// The top line shows the last operator in two columns and the display right-aligned in 22. Below
// it, each row of buttons is drawn in 7-character cells, with the focused button in brackets.
void Draw(FxWindow& window, const Calculator& calc, int focus)
{
    char line[64];
    std::snprintf(line, sizeof line, "%-2s%22s", calc.LastOperator().c_str(),
                  calc.Display().c_str());
    FxWindowText(&window, 1, 2, -1, line, 0);
    for (int row = 0; row < kButtonCount / kPerRow; ++row) {
        std::string text;
        for (int i = 0; i < kPerRow; ++i) {
            const int b = row * kPerRow + i;
            char cell[12];
            const char* caption = kButtons[b].caption;
            // a word button is pressed with its first letter (the help says so)
            std::snprintf(cell, sizeof cell, b == focus ? "[%s]" : " %s ", caption);
            char padded[12];
            std::snprintf(padded, sizeof padded, "%-7s", cell);
            text += padded;
        }
        FxWindowText(&window, 3 + row, 1, -1, text.c_str(), 0);
    }
}

void AddKey(FxForm& form, int key, const char* keyText, const char* caption)
{
    // Fills the first unused key-bar row; if none is free, the key is not added.
    for (FxKeyMenuItem& row : form.keys.menu)
        if (row.key == 0) {
            row.key = key;
            row.keyCopy = key;
            std::snprintf(row.keyText, sizeof row.keyText, "%s", keyText);
            std::snprintf(row.caption, sizeof row.caption, "%s", caption);
            return;
        }
}

int Run(Calculator& calc, FxForm* form, int field)
{
    FxContext context{};
    FxAppBegin(&context);
    FxWindow window{};
    // If the window cannot be made, the app context is ended and the screen carries on as if the
    // calculator had been closed.
    if (FxWindowCreate(&window, 6, 20, 13, 65, 1, 5, ' ', nullptr) != 0) {
        FxAppEnd(&context);
        return FX_STAY;
    }
    FxWindowSetName(&window, "RSCALCULATOR");
    // the calculator's keys on the key bar, not those of the screen under it
    static ScreenField none[1] = {};
    // A form with no fields, used only to carry the calculator's key bar.
    FxForm keys{};
    FxFormLoad(&keys, none, 0);
    AddKey(keys, FX_KEY_F1, "F1", "Help");
    AddKey(keys, FX_KEY_ENTER, "Enter", "=");
    AddKey(keys, FX_KEY_BACKSPACE, "Backspace", "Back");
    AddKey(keys, FX_KEY_DEL, "Del", "Clear");
    AddKey(keys, FX_KEY_ESC, "Esc", "Close");
    FxWindowAttachForm(&window, &keys, 0);
    FxRestoreWindowPos("Calculator", &window);
    int focus = 0;
    Draw(window, calc, focus);
    for (;;) {
        const int key = FxGetKey(1);
        // Esc or a zero key ends the loop without pasting.
        if (key == FX_KEY_ESC || key == 0)
            break;
        if (key == FX_KEY_F1 || key == FX_KEY_SHIFT_F1) {
            ShowScreenHelp("RSCALCULATOR", &keys);
            continue;
        }
        if (key == FX_KEY_TAB || key == FX_KEY_RIGHT || key == FX_KEY_DOWN) {
            focus = (focus + 1) % kButtonCount;
        } else if (key == FX_KEY_SHIFT_TAB || key == FX_KEY_LEFT || key == FX_KEY_UP) {
            // Focus wraps both ways: stepping back from button 0 gives (0+24-1)%24 = 23.
            focus = (focus + kButtonCount - 1) % kButtonCount;
        } else {
            const Calculator::Outcome outcome = calc.Press(key);
            if (outcome == Calculator::kRefused) {
                ShowMessage(calc.Message(), MESSAGE_DEFAULT_CONTEXT);
            } else if (outcome == Calculator::kPasted) {
                // A successful paste writes the text into the field when there is one, then closes
                // the calculator.
                if (form != nullptr)
                    FxFieldSet(form, field, calc.PasteText().c_str());
                Draw(window, calc, focus);
                break;
            }
        }
        Draw(window, calc, focus);
    }
    // Saved under the same name it was restored from, so the window reopens where it was left.
    FxSaveWindowPos("Calculator", &window);
    FxWindowClose(&window, 1);
    FxAppEnd(&context);
    return FX_STAY;
}

}  // namespace

}  // namespace bwps::desk

extern "C" {

// Opens the calculator with no field to paste into.
BWPS_EXPORT int ShowCalculator(void)
{
    bwps::desk::Calculator calc;
    return bwps::desk::Run(calc, nullptr, 0);
}

BWPS_EXPORT int ShowCalculatorForField(FxForm* form, const ScreenField* field)
{
    int decimals = 0, width = 0, sign = 0;
    // Falls back to the plain calculator when there is no form or field, when the field's picture
    // is not numeric or its number details cannot be read, or when its width is not positive.
    if (form == nullptr || field == nullptr || FxPictureIsNumeric(field->picture) == 0 ||
        FxPictureNumberInfo(field->picture, &decimals, &width, &sign) != 0 || width <= 0)
        return ShowCalculator();
    bwps::desk::Calculator calc(decimals, width, sign != 0);
    return bwps::desk::Run(calc, form, field->number);
}

}  // extern "C"
