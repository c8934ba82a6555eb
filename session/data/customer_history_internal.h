// Customer history: state kept between the open and the close of the
// history files, its reset for tests, and the writers over tables the
// caller holds open (the exported forms in bwps/customer_history.h use the
// files the session opened).
#pragma once

#include <cstdint>

#include "bwps/export.h"
#include "bwps/records/customer_history.h"
#include "bwps/records/open_invoices.h"
#include "bwps/table.h"

namespace bwps::customers {

// Forgets the open history files and the history switch (handles are not
// closed: the record manager's own reset closes them).
BWPS_EXPORT void ResetCustomerHistoryState();

// The detail (file 40) and summary (file 41) files of the history.
struct HistoryTables {
    Table& detail;
    Table& summary;
};

// Opens both, the detail file on its number key.
Status OpenHistoryTables(Table& detail, Table& summary);

// Inserts the line under the next history number of the general file
// (written into line.Id), with its document's summary, in one batch (joined
// to the caller's). header: the sale (586-byte header) or null. The caller
// has settled that the customer keeps history. 0 or the failing status
// (result names the file and operation).
int AddNumberedHistory(HistoryTables files, Table& general, TagOpenInvoice& line,
                       const void* header, HistPostResult* result);

// Marks the detail of the number posted with a new amount (at 70); its
// summary kept in step. 0 or the failing status.
int MarkHistoryPosted(HistoryTables files, int32_t number, double amount, HistPostResult* result);

}  // namespace bwps::customers
