// The writers of what a posted sale leaves on its products and services,
// over tables the caller holds open: its activity records and the period
// history of its products and services. The exported forms over 16-bit
// handles (bwps/products.h) are these same writers.
#ifndef BWPS_SESSION_DATA_PRODUCT_WRITERS_H
#define BWPS_SESSION_DATA_PRODUCT_WRITERS_H

#include <cstdint>

#include "bwps/records/products.h"
#include "bwps/table.h"

namespace bwps::items {

// Numbers the activity records from the counter of the store's general
// file (one draw for all) and inserts them; records of no quantity and no
// value are passed over, and nothing is written with activity kept off.
// products[i] (or null) gives record i its account, master and warehouse
// codes.
Status WriteActivities(Table& activity, Table& general, const TagProduct* const* products,
                       TagProductActivity* activities, int count);

// Adds the period's amounts (sales and cost; a service's sales) into the
// history record of the code and year, made when missing.
Status AddProductHistory(Table& history, const TagProductHistory& amounts, const char* code,
                         int32_t year, int period, int periodsInYear);
Status AddServiceHistory(Table& history, const TagServiceHistory& amounts, const char* code,
                         int32_t year, int period, int periodsInYear);
// The history record of the code and year with the period's amounts added,
// read through the table and not written: when `found`, the table's current
// record (an update there writes it), else a new one to insert.
Status AddedProductHistory(Table& history, const TagProductHistory& amounts, const char* code,
                           int32_t year, int period, int periodsInYear, TagProductHistory& record,
                           bool& found);
Status AddedServiceHistory(Table& history, const TagServiceHistory& amounts, const char* code,
                           int32_t year, int period, int periodsInYear, TagServiceHistory& record,
                           bool& found);
// The key of a product's or service's history record of the code and year.
KeyBuffer HistoryKey(const char* code, int32_t year);

}  // namespace bwps::items

#endif
