// Salesperson period totals over a salesperson file the caller holds open
// (the exported form in bwps/salespersons.h reports its own failures).
#pragma once

#include "bwps/records/general.h"
#include "bwps/records/masters.h"
#include "bwps/records/sales.h"
#include "bwps/table.h"

#include <string>

namespace bwps::customers {

// The status of a document whose date lies in no period.
constexpr int kSalespersonNoPeriod = -2;

// Adds a posted document's amounts to its salesperson's period totals
// (kind 4 takes them off again): the sale before tax less its discount,
// and the second amount. Nothing is done (status 0) for a document without
// a salesperson, of kind 5 or 6, or with the period totals turned off; a
// salesperson not on file is created from its code. The failing status is
// not reported here; kSalespersonNoPeriod when the date lies in no period.
Status AddSalespersonSales(Table& file, int kind, const TagPeriods& periods,
                           const TagSalesHdr& header);
// Whether AddSalespersonSales has anything to add for the document.
bool AddsSalespersonSales(const TagSalesHdr& header);

// Inserts a salesperson of the code with everything else empty and reads
// it back into the record.
Status CreateSalespersonRecord(Table& file, const std::string& code, SalespersonRecord& record);

}  // namespace bwps::customers
