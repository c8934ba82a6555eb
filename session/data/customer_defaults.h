// The default customer: the customer half of "0Defaults" in the general
// settings file, which a new customer starts from wherever one is made (the
// customer editor, an import into the customer file).
#pragma once

#include "bwps/export.h"
#include "bwps/records/masters.h"
#include "bwps/table.h"

namespace bwps {

// All bytes 0, then price level N, account type O, flags Y and N, active.
BWPS_EXPORT void InitCustomer(CustomerRecord& record);
// Copies the listed fields of the defaults into the record; of telephone 1
// only its area code, into all three telephones.
BWPS_EXPORT void TakeOverDefaults(CustomerRecord& record, const CustomerRecord& defaults);
// The customer defaults: the image of "0Defaults" (a new record when it
// cannot be read), its receivables account replaced by the one of
// "0Interface": the store's record, else the interface accounts in force
// (the built-in ones of a stand-alone store, the accounting company's when
// interfaced); blank only when neither can be read.
BWPS_EXPORT CustomerRecord ReadCustomerDefaults(Table& general);
// A new customer as the customer editor starts one: a new record with the
// defaults taken over.
BWPS_EXPORT CustomerRecord NewCustomerFromDefaults(Table& general);

}  // namespace bwps
