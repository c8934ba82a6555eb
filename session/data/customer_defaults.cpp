// The default customer shared by the customer editor and the import.
#include "session/data/customer_defaults.h"

#include <cstddef>
#include <cstring>

#include "bwps/fixed_text.h"
#include "bwps/records/general.h"
#include "bwps/settings.h"
#include "bwps/stored_text.h"
#include "recman.h"

namespace bwps {

void InitCustomer(CustomerRecord& r)
{
    std::memset(&r, 0, sizeof r);
    r.PriceLevel = 'N';
    r.AccountType = 'O';
    r.NewFlag119 = 'Y';
    r.NewFlag120 = 'N';
    r.Status = 'A';
}

void TakeOverDefaults(CustomerRecord& r, const CustomerRecord& d)
{
    std::memcpy(r.City, d.City, sizeof r.City);
    std::memcpy(r.State, d.State, sizeof r.State);
    std::memcpy(r.Zip, d.Zip, sizeof r.Zip);
    std::memcpy(r.Field15, d.Field15, sizeof r.Field15);
    constexpr size_t kAreaCode = 5;  // "(nnn)"
    for (auto& phone : r.Phone)
        std::memcpy(phone, d.Phone[0], kAreaCode);
    std::memcpy(r.Text52, d.Text52, sizeof r.Text52);
    std::memcpy(r.Text58, d.Text58, sizeof r.Text58);
    std::memcpy(r.InterfaceCode, d.InterfaceCode, sizeof r.InterfaceCode);
    r.AccountType = d.AccountType;
    r.PriceLevel = d.PriceLevel;
    std::memcpy(r.LedgerAccount, d.LedgerAccount, sizeof r.LedgerAccount);
    std::memcpy(r.Account, d.Account, sizeof r.Account);
    std::memcpy(&r.Rate, &d.Rate, sizeof r.Rate);
    std::memcpy(r.TermsCode, d.TermsCode, sizeof r.TermsCode);
    std::memcpy(r.TaxCode, d.TaxCode, sizeof r.TaxCode);
    std::memcpy(r.MessageCode, d.MessageCode, sizeof r.MessageCode);
    std::memcpy(&r.CreditLimit, &d.CreditLimit, sizeof r.CreditLimit);
}

CustomerRecord ReadCustomerDefaults(Table& general)
{
    CustomerRecord defaults{};
    TagDefaults stored{};
    KeyBuffer key;
    std::memcpy(key.bytes, GENERAL_KEY_DEFAULTS, GENERAL_KEY_SIZE - 1);
    if (general.Get(B_GET_EQUAL, key.bytes, &stored, static_cast<int>(sizeof stored)).Ok())
        std::memcpy(&defaults,
                    reinterpret_cast<const uint8_t*>(&stored) + offsetof(TagDefaults, Customer),
                    sizeof defaults);
    else
        InitCustomer(defaults);
    // The store's own "0Interface" record; a store that has none (every new
    // stand-alone one) takes the built-in accounts, an interfaced one the
    // accounting company's record.
    TagInterfaceRecord iface{};
    key.Clear();
    std::memcpy(key.bytes, GENERAL_KEY_INTERFACE, GENERAL_KEY_SIZE - 1);
    if (!general.Get(B_GET_EQUAL, key.bytes, &iface, static_cast<int>(sizeof iface)).Ok()) {
        std::memset(&iface, 0, sizeof iface);
        if (ReadInterfaceRecord(&iface) != 0)
            std::memset(&iface, 0, sizeof iface);
    }
    constexpr int kReceivables = 1;  // the account at 28
    char account[sizeof defaults.Account] = {};
    std::memcpy(account, iface.Accounts[kReceivables], sizeof account - 1);
    text::PutStoredAt(FileNo::Customers, &defaults, offsetof(CustomerRecord, Account),
                      sizeof defaults.Account, bwps::text::FieldTrimRight(account, sizeof account));
    return defaults;
}

CustomerRecord NewCustomerFromDefaults(Table& general)
{
    CustomerRecord record{};
    InitCustomer(record);
    TakeOverDefaults(record, ReadCustomerDefaults(general));
    // defaults an earlier build kept in another form (the ledger account
    // NUL padded) start the customer in the form its layout declares
    text::MendRecord(FileNo::Customers, &record, static_cast<int>(sizeof record));
    return record;
}

}  // namespace bwps
