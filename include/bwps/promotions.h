// bwps/promotions.h: promotional-price transactions: the price of a line,
// the lines of a header's selection ranges, the overlap of two
// transactions and the removal of a transaction's lines.
#ifndef BWPS_PROMOTIONS_H
#define BWPS_PROMOTIONS_H

#include <cstdint>
#include <string>
#include <vector>

#include "bwps/export.h"
#include "bwps/records/promotions.h"
#include "bwps/report_services.h"
#include "bwps/table.h"
#include "fx.h"

// What the promotion services work on: the screen's open files and its two
// line lists (grid forms whose lines each hold one line record, 63 bytes
// for products, 24 for customers). A grid may be null for a caller that
// keeps no list of that kind.
struct PromoScreen {
    FxContext* fx;
    FxForm* productGrid;
    FxForm* customerGrid;
    uint16_t products;       // BPOSPROD.DB
    uint16_t customers;      // BPOSCUST.DB
    uint16_t headers;        // BPOSPPHD.DB
    uint16_t productLines;   // BPOSPPDD.DB
    uint16_t customerLines;  // BPOSPPCU.DB
    uint16_t general;        // BPOSGNRL.DB: the "0lastnumbers" counters
};

// One transaction being edited, in the layout every caller passes.
#pragma pack(push, 1)
struct PromoTransaction {
    PromoScreen* screen;
    PromotionHeaderRecord header;
    PromotionProductLine productLine;    // work buffer of the product list
    PromotionCustomerLine customerLine;  // work buffer of the customer list
    int32_t counter;                     // counter of "0lastnumbers": 5
    uint32_t position;                   // the stored header's record position
    uint8_t existing;                    // 1 read from the file, 0 new
};
#pragma pack(pop)

enum {
    PROMO_COUNTER = 5,
    PROMO_GRID_COLUMNS = 7
};

extern "C" {
// The promotional price of a line by its price kind, rounded to 4
// decimals; never below 0.
BWPS_EXPORT double ComputePromoPrice(const PromotionProductLine* line); /* 658 */
// Deletes every line of the transaction and marks its header removed, in
// one record-manager transaction: 1 done (also without a header), 0 failed
// (reported; nothing changed).
BWPS_EXPORT int DeleteDiscardedPromoDetails(PromoTransaction* t); /* 654 */
// Clears the header (selection and price kinds 1); with askNumber, the
// number is the next of counter 5, not taken.
BWPS_EXPORT void InitPromoHeader(PromoTransaction* t, int askNumber); /* 656 */
// The product list becomes one priced line per active product of the
// header's range; kind None empties it. 1 done, 0 a read failed (reported).
BWPS_EXPORT int GeneratePromoProductLines(PromoTransaction* t); /* 657 */
// The product list becomes the stored lines of the transaction whose
// product is active. 1 done, 0 a read failed (reported).
BWPS_EXPORT int LoadPromoProductLines(PromoTransaction* t); /* 659 */
// The description of an active product, cut to 22 characters, into out
// (23 bytes); empty when the product is missing or inactive.
BWPS_EXPORT char* GetActiveProductDescription(PromoTransaction* t, const char* code,
                                              char* out); /* 660 */
// The header's price kind into every line of the product list, and the
// list's amount columns shown for that kind. 1.
BWPS_EXPORT int MarkAllPromoLines(PromoTransaction* t); /* 661 */
// One entry of the product list's column table.
BWPS_EXPORT void SetPromoGridColumnWidth(int index, int32_t value); /* 655 */
// Entries 0 to 6 of that table from the columns of the product list's fields.
BWPS_EXPORT void InitPromoGridColumnWidths(void); /* 644 */

// The promotional-price screen and the promotional-price report.
BWPS_EXPORT int RSPromotionalPrice(void);       /* 663 */
BWPS_EXPORT int RSPromoRepScreen(void* caller); /* 642 */
}

namespace bwps {

// One line per active product of the header's product range (by code,
// vendor or department; an empty last value runs to the end), priced.
// Kind None gives no lines. The status of the walk: 0 when it ended well.
BWPS_EXPORT Status PromoProductLinesOf(const PromotionHeaderRecord& header, Table& products,
                                       std::vector<PromotionProductLine>& out);
// One line per active customer of the header's customer range (code,
// billing group, department, city or state).
BWPS_EXPORT Status PromoCustomerLinesOf(const PromotionHeaderRecord& header, Table& customers,
                                        std::vector<PromotionCustomerLine>& out);
// The stored lines of a transaction whose product (customer) is active.
BWPS_EXPORT Status StoredPromoProductLines(const char* number, Table& lines, Table& products,
                                           std::vector<PromotionProductLine>& out);
BWPS_EXPORT Status StoredPromoCustomerLines(const char* number, Table& lines, Table& customers,
                                            std::vector<PromotionCustomerLine>& out);

// Whether another transaction covers one of the products for a shared
// customer on a shared day. `number` is this transaction's (empty while
// new); the index of the first conflicting product line, or -1. A read
// that fails counts as a conflict.
BWPS_EXPORT int FindPromoOverlap(const PromotionHeaderRecord& header, const std::string& number,
                                 const std::vector<PromotionProductLine>& products,
                                 const std::vector<PromotionCustomerLine>& customers,
                                 Table& headers, Table& productLines, Table& customerLines);

// Deletes every product and customer line of a transaction and marks its
// header removed, all in one transaction. 1 done (also without a header),
// 0 failed: then nothing changed. A closed table's file is opened here.
BWPS_EXPORT int DeletePromoDetails(const char* number, Table& headers, Table& productLines,
                                   Table& customerLines);

// The customer twins of ordinals 657 and 659, and the name of an active
// customer cut to 40 characters (empty when missing or inactive).
BWPS_EXPORT int GeneratePromoCustomerLines(PromoTransaction* t);
BWPS_EXPORT int LoadPromoCustomerLines(PromoTransaction* t);
BWPS_EXPORT std::string GetPromoCustomerName(PromoTransaction* t, const char* code);

// The product list's fields (7 columns and the end record).
BWPS_EXPORT const ScreenField* PromoProductGridFields();

// Writes a transaction whole: the header (a new one numbered from counter
// 5), its product and customer lines renumbered from 0 without the empty
// ones, and the stored lines past the new counts deleted, all in one
// record-manager transaction. The failure, reported, leaves the files as
// they were and a new header unnumbered.
BWPS_EXPORT Status SavePromotion(PromoTransaction& t,
                                 const std::vector<PromotionProductLine>& products,
                                 const std::vector<PromotionCustomerLine>& customers);

// The promotional-price listing: the two orders (0 transaction number,
// 1 product code, 2 begin date, 3 end date) and their bounds; an empty
// bound is open ("First", "Last").
struct PromoReportRange {
    int order[2] = {0, 0};
    std::string first[2], last[2];  // texts, or dates as MM/DD/YYYY
};
struct PromoReportResult {
    Status status;  // a failed read; reported by the caller
    int rows = 0;
    bool opened = false;
};
BWPS_EXPORT PromoReportResult PrintPromotions(const PromoReportRange& range, TagRepInfo& report);

}  // namespace bwps

#endif
