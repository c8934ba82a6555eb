/*
 * Moves values between the fields of an FxForm and a customer record, and checks entries before
 * the cursor may leave a field. FieldAmount reads numbers and turns any parse failure into 0.
 * ShowFieldAmount writes numbers back with a chosen number of decimals. The choice fields map the
 * selected choice to a record letter and fall back to a default letter when nothing else matches.
 * The checks show their own message and answer FX_STAY, or FX_GO_ON when the entry passes.
 */
#include "customers/customer_fields.h"

#include <bwps/message_names.h>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "bwps/accounts.h"
#include "bwps/messages.h"
#include "bwps/records/accounts.h"
#include "bwps/screen_utils.h"

namespace bwps::customers {

namespace {
constexpr double kMaxAmountLimit = 999999999999.0;
}  // namespace

double FieldAmount(FxForm* form, int field)
{
    double value = 0;
    // A nonzero answer from FxParseNumber counts as failure, and value is forced back to 0 so a
    // failed parse never yields a partial number.
    if (FxParseNumber(FxFieldGet(form, field), 0, &value) != 0)
        value = 0;
    return value;
}

void ShowFieldAmount(FxForm* form, int field, double value, int decimals)
{
    char text[48];
    FxFieldSet(form, field, FxFormatAmount(value, text, decimals));
}

void ShowRate(FxForm* form, int field, const CustomerRecord& record)
{
    float rate = 0;
    // The rate is read as a float with memcpy, so only the first sizeof(float) bytes of Rate are
    // used; TakeRate writes them back the same way.
    std::memcpy(&rate, &record.Rate, sizeof rate);
    ShowFieldAmount(form, field, rate, 3);
}

void TakeRate(FxForm* form, int field, CustomerRecord& record)
{
    const float rate = static_cast<float>(FieldAmount(form, field));
    std::memcpy(&record.Rate, &rate, sizeof rate);
}

void ShowAccountType(FxForm* form, int field, char type)
{
    SelectChoiceByValue(form, field, type, 'O', 'B', 'C', 0);
}

char AccountTypeOf(FxForm* form, int field)
{
    const int type = GetSelectedChoiceValue(form, field, 'O', 'B', 'C', 0);
    // Any other value, such as 0, comes back as 'O'.
    return type == 'B' || type == 'C' ? static_cast<char>(type) : 'O';
}

void ShowPriceLevel(FxForm* form, int field, char level)
{
    SelectChoiceByValue(form, field, level, 'N', 'A', 'B', 'C', 'D', 'E', 'F', 0);
}

char PriceLevelOf(FxForm* form, int field)
{
    const int level = GetSelectedChoiceValue(form, field, 'N', 'A', 'B', 'C', 'D', 'E', 'F', 0);
    // Only 0 falls back to 'N'; any other selected value is passed through as its letter.
    return level != 0 ? static_cast<char>(level) : 'N';
}

int CheckAmountLimit(double value)
{
    // NaN fails every comparison, so it is tested on its own; otherwise it would pass both checks.
    // Example: -0.01 stays, 999999999999.5 stays as too large, and 999999999999.0 goes on.
    if (value < 0 || std::isnan(value)) {
        ShowMessage(bwps::msg::kCalculatorNegative, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    if (value > kMaxAmountLimit) {
        ShowMessage(bwps::msg::kTooLarge, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    return FX_GO_ON;
}

int CheckDetailAccount(Table& accounts, const std::string& account)
{
    TagAccount found{};
    if (!ValidateAccountNo(accounts, account.c_str(), &found)) {
        ShowMessage(bwps::msg::kAccountMissing, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    // An account that is on file but of any kind other than 'D' is refused.
    if (found.Kind != 'D') {
        ShowMessage(bwps::msg::kGeneralAccount, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    return FX_GO_ON;
}

bool InterfaceCodeAccepted(Table& accounts, const char* typed)
{
    char department[16] = {};
    // The typed text is copied into a zeroed 16-byte buffer, so longer input is cut to 15
    // characters and always terminated.
    std::snprintf(department, sizeof department, "%s", typed);
    TagAccount account{};
    // The account found is discarded; only whether validation answers nonzero matters.
    return ValidateInterfaceAccounts(accounts, department, &account) != 0;
}

}  // namespace bwps::customers
