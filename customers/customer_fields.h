// The fields that the customer editor and the default customer screen
// keep alike: amounts, the amount limit, the accounts, the interface code,
// the account type and price level choices, and the key of a short code.
#ifndef BWPS_CUSTOMERS_CUSTOMER_FIELDS_H
#define BWPS_CUSTOMERS_CUSTOMER_FIELDS_H

#include <cstdint>
#include <string>

#include "bwps/records/masters.h"
#include "bwps/stored_text.h"
#include "bwps/table.h"
#include "fx.h"

namespace bwps::customers {

// The number typed into a field; 0 when it is blank or no number.
double FieldAmount(FxForm* form, int field);
void ShowFieldAmount(FxForm* form, int field, double value, int decimals);

// The rate of the record (three decimals) to and from its field.
void ShowRate(FxForm* form, int field, const CustomerRecord& record);
void TakeRate(FxForm* form, int field, CustomerRecord& record);

// The account type (O, B, C) and the price level (N, A-F) choices.
void ShowAccountType(FxForm* form, int field, char type);
char AccountTypeOf(FxForm* form, int field);
void ShowPriceLevel(FxForm* form, int field, char level);
char PriceLevelOf(FxForm* form, int field);

// The amount limit: neither negative nor above 999999999999. FX_GO_ON, else
// FX_STAY with the message shown.
int CheckAmountLimit(double value);

// An account a customer posts to: on file and a detail account. FX_GO_ON,
// else FX_STAY with the message shown.
int CheckDetailAccount(Table& accounts, const std::string& account);

// The interface code typed in a field names a department of the accounting
// company whose accounts are all on file (the refusal shown).
bool InterfaceCodeAccepted(Table& accounts, const char* typed);

// The key of a short code (tax, terms, message, salesperson codes).
struct ShortCodeKey {
    char code[6];
};

// A record of a short-code file by its code (get equal), the key built in
// the form the file keeps its codes.
template <class Record>
Status FindShortCode(Table& table, const std::string& code, Record& record)
{
    ShortCodeKey k{};
    text::StoredKey(table.File(), k.code, sizeof k.code, code);
    return table.Find(k, record);
}

}  // namespace bwps::customers

#endif
