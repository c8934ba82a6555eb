// The customer's period statistics (file 39) over a table the caller holds
// open; AddSaleToCustomerHistory (bwps/record_helpers.h) is this writer
// over a 16-bit handle.
#ifndef BWPS_SESSION_STATISTICS_WRITER_H
#define BWPS_SESSION_STATISTICS_WRITER_H

#include <cstdint>

#include "bwps/records.h"
#include "bwps/table.h"

namespace bwps {

// Adds the source's amounts of one period (bucket: the period, less 13
// from count on) into the record of the code and kind, made when missing.
// A period outside the year answers B_INVALID_OPERATION.
Status AddToCustomerStatistics(Table& statistics, const TagCustomerStatistics& source,
                               const char* code, int32_t kind, int period, int count);
// The record of the code and kind with the source's amounts added, read
// through the table and not written: when `found`, the table's current
// record (an update there writes it), else a new one to insert.
Status AddedCustomerStatistics(Table& statistics, const TagCustomerStatistics& source,
                               const char* code, int32_t kind, int period, int count,
                               TagCustomerStatistics& record, bool& found);
// The key of the record of the code and kind.
KeyBuffer CustomerStatisticsKey(const char* code, int32_t kind);

}  // namespace bwps

#endif
