// The customer record's rules shared by the customer editor, the default
// customer editor and their tests: the new record, the defaults a new
// record takes over, history, open invoices, automatic numbers.
#ifndef BWPS_CUSTOMERS_CUSTOMER_RECORD_H
#define BWPS_CUSTOMERS_CUSTOMER_RECORD_H

#include <cstdint>
#include <string>

#include "bwps/export.h"
#include "bwps/files.h"
#include "bwps/records/general.h"
#include "bwps/records/masters.h"
#include "bwps/table.h"
#include "lookup.h"
#include "session/data/customer_defaults.h"

namespace bwps::customers {

// The customer half of "0Defaults": a whole customer image after the key,
// the product half after it.
constexpr size_t kDefaultsCustomerOffset = offsetof(TagDefaults, Customer);
static_assert(kDefaultsCustomerOffset == GENERAL_KEY_SIZE &&
                  kDefaultsCustomerOffset + sizeof(CustomerRecord) ==
                      offsetof(TagDefaults, Product),
              "the customer image fills the defaults up to the product image");
static_assert(sizeof(TagDefaults) == 1479, "0Defaults");

// The new record, the defaults it takes over and where they come from
// (session/data/customer_defaults.h).
using bwps::InitCustomer;
using bwps::ReadCustomerDefaults;
using bwps::TakeOverDefaults;
// Slots 0-2 of any history array not zero.
BWPS_EXPORT bool HasHistory(const CustomerRecord& record);
// Running amounts or balance not zero.
BWPS_EXPORT bool HasAmounts(const CustomerRecord& record);
// An open invoice of this code in the open-invoice file (the handle's).
// A read failure other than "none" is reported and counts as an invoice.
BWPS_EXPORT bool HasOpenInvoice(Table& openInvoices, const std::string& code);
// Takes the next customer number from "0lastnumbers" under lock; false
// when a step failed (reported with the general file).
BWPS_EXPORT bool TakeCustomerNumber(Table& general, std::string* code);

// The editor on the customer (10) or vendor (30) file; nested with the
// calling pick list.
BWPS_EXPORT int EditCustomerFile(FileNo file, TagLookUp* caller);

}  // namespace bwps::customers

#endif
