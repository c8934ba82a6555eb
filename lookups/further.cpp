// Pick lists over services, billing codes, price breaks, ship-via codes
// and weight units.
#include <cstddef>
#include <cstring>
#include <vector>

#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records/items.h"
#include "bwps/records/masters.h"
#include "bwps/records/products.h"
#include "bwps/table.h"
#include "lookups/lookups_internal.h"
#include "recman.h"
#include "session/state_resets.h"

using namespace bwps::lookups;
using bwps::FileNo;
using bwps::Table;

namespace {

// FlyServices uses this column and value to keep only the services whose status is 'A'.
constexpr int kServiceStatusColumn = 26;
const char kActive = 'A';

}  // namespace

int FlyServices(const char* startText, int restorePosition, uint16_t handle, void* record,
                uint16_t row, uint16_t column, uint16_t height, uint16_t width,
                FxHandler keyHandler, char activeOnly)
{
    Settings s;
    s.file = FileNo::Services;
    s.recordLength = sizeof(ServiceRecord);
    s.titleId = 298;
    s.startType = LOOKUP_SERVICES;
    s.columns = {kCodeColumn, kDescriptionColumn, 3, 14, 8, 12};
    s.lastPickType = LOOKUP_SERVICES;
    s.lastPickDescription = offsetof(ServiceRecord, Description);
    s.stays = Stays::Always;
    Call c{startText, restorePosition, handle, record, row, column, height, width, keyHandler};
    // The filter and sortIndex are given only when activeOnly is set; otherwise every service is
    // listed.
    if (activeOnly) {
        c.filterColumn = kServiceStatusColumn;
        c.filterValue = &kActive;
        c.sortIndex = true;
    }
    return RunStandard(s, c);
}

int FlyBillingCodes(const char* startText, int fileId, int restorePosition, uint16_t handle,
                    void* record, uint16_t row, uint16_t column, uint16_t height, uint16_t width,
                    FxHandler keyHandler)
{
    // The billing-code file itself gets title 350 and its own start type. Any other file id gets
    // title 351 and the second start type, and the last pick is recorded under whichever start
    // type was chosen.
    const bool first = fileId == bwps::No(FileNo::BillingCodes);
    Settings s;
    s.file = static_cast<FileNo>(fileId);
    s.recordLength = sizeof(BillingCodeRecord);
    s.titleId = first ? 350 : 351;
    s.startType = first ? LOOKUP_BILLING_CODES : LOOKUP_BILLING_CODES2;
    s.columns = {kCodeColumn, kDescriptionColumn, 3, 9, 6, 7};
    s.libraryReaders = true;
    // When the caller gives a handler, the F8/F9 keys are set to Keys::Handler; without one they
    // are set to Keys::NullHandler.
    s.f8f9 = keyHandler != nullptr ? Keys::Handler : Keys::NullHandler;
    s.lastPickType = s.startType;
    s.lastPickDescription = offsetof(BillingCodeRecord, Description);
    s.stays = Stays::Always;
    Call c{startText, restorePosition, handle, record, row, column, height, width, keyHandler};
    // The columns always come from the billing-code dictionary, and the record length is that of
    // BillingCodeRecord, whichever file fileId names.
    c.columnFile = FileNo::BillingCodes;
    return RunStandard(s, c);
}

int FlyPriceBreaks(const char* startText, int restorePosition, uint16_t handle, void* record,
                   uint16_t row, uint16_t column, uint16_t height, uint16_t width,
                   FxHandler keyHandler)
{
    Settings s;
    s.file = FileNo::PriceBook;
    s.recordLength = sizeof(PriceBreakRecord);
    s.titleId = 349;
    s.startType = LOOKUP_PRICE_BREAKS;
    s.columns = {kCodeColumn, kDescriptionColumn, 14, 15};
    s.libraryReaders = true;
    s.lastPickType = LOOKUP_PRICE_BREAKS;
    s.lastPickDescription = offsetof(PriceBreakRecord, Description);
    s.stays = Stays::Always;
    return RunStandard(s, Call{startText, restorePosition, handle, record, row, column, height,
                               width, keyHandler});
}

int FlyShipVia(const char* startText, int restorePosition, uint16_t handle, void* record,
               uint16_t row, uint16_t column, uint16_t height, uint16_t width, FxHandler keyHandler)
{
    Settings s;
    s.file = FileNo::ShipVia;
    s.recordLength = sizeof(ShipViaRecord);
    s.titleId = 516;
    s.startType = LOOKUP_SHIP_VIA;
    s.columns = {kCodeColumn, kDescriptionColumn, 3, 4};
    s.libraryReaders = true;
    s.shiftF9 = Switch::Left;
    s.lastPickType = LOOKUP_SHIP_VIA;
    s.lastPickDescription = offsetof(ShipViaRecord, Description);
    s.stays = Stays::Always;
    return RunStandard(s, Call{startText, restorePosition, handle, record, row, column, height,
                               width, keyHandler});
}

extern "C" int FlyWUCodes(const char* startText, int fileId, int restorePosition, uint16_t handle,
                          void* record, uint16_t row, uint16_t column, uint16_t height,
                          uint16_t width)
{
    Settings s;
    // A file id of 0 or below lists the units file, and the columns are read from the units
    // dictionary in every case.
    s.file = fileId > 0 ? static_cast<FileNo>(fileId) : FileNo::Units;
    s.recordLength = sizeof(WeightUnitRecord);
    s.titleId = 524;
    s.startType = LOOKUP_WEIGHT_UNITS;
    s.columns = {kCodeColumn, kDescriptionColumn, 3, 4};
    s.libraryReaders = true;
    // The F8/F9 keys are set to Keys::NullHandler here whatever the caller passes, since no key
    // handler reaches this list.
    s.f8f9 = Keys::NullHandler;
    s.lastPickType = LOOKUP_WEIGHT_UNITS;
    s.lastPickDescription = offsetof(WeightUnitRecord, description);
    s.stays = Stays::Always;
    Call c{startText, restorePosition, handle, record, row, column, height, width, nullptr};
    c.columnFile = FileNo::Units;
    return RunStandard(s, c);
}

// ---- the transactions of one product

namespace {

// Holds the product code of the running FlyProdTrans, which the row reader reads through
// OfTheProduct and PrefixedRow. It is zeroed at each call and by the session's state reset.
char g_productCode[64];

constexpr size_t kCodeLength = sizeof(TagProductActivity::Code);

// A transaction belongs to the product when the text at the start of the record equals the code.
// strncmp stops at the first NUL, so "A1" does not match a record of "A12".
bool OfTheProduct(const void* record)
{
    return std::strncmp(static_cast<const char*>(record), g_productCode, kCodeLength) == 0;
}

// Rows of the product's transactions only: a step out of them goes back
// and answers the end of the list.
int ProductTransactionRow(TagLookUp* l)
{
    return PrefixedRow(l, g_productCode, kCodeLength, OfTheProduct);
}

}  // namespace

int FlyProdTrans(const char* productCode, int restorePosition, uint16_t handle, void* record,
                 uint16_t row, uint16_t column, uint16_t height, uint16_t width)
{
    // The code is zeroed and then copied to at most kCodeLength - 1 bytes, so the stored code ends
    // in a NUL within the code field's length.
    std::memset(g_productCode, 0, sizeof g_productCode);
    // A null product code lists every transaction in key 0 order, with no start text, filter or
    // row reader.
    const bool one = productCode != nullptr;
    if (one)
        std::strncpy(g_productCode, productCode, kCodeLength - 1);
    Settings s;
    s.file = FileNo::ProductActivity;
    s.recordLength = sizeof(TagProductActivity);
    s.titleId = 449;
    s.columns = {1, 5, 7, 9, 10, 12, 13, 14};
    s.key = 0;
    s.libraryReaders = true;
    if (one)
        s.rowReader = ProductTransactionRow;
    s.f8f9 = Keys::Removed;
    s.stays = Stays::UnlessRestore;
    // With a product, the code serves as both the start text and the value of the filter on column
    // 1.
    Call c{one ? g_productCode : nullptr,
           restorePosition,
           handle,
           record,
           row,
           column,
           height,
           width,
           nullptr};
    if (one) {
        c.filterColumn = 1;
        c.filterValue = g_productCode;
    }
    return RunStandard(s, c);
}

// ---- promotional prices

int DocumentKeyText(TagLookUp* lookup)
{
    // Without the data block or the columns there is nothing to compare, and the key text is left
    // as typed.
    if (lookup == nullptr || lookup->Data == nullptr || lookup->Columns == nullptr)
        return 0;
    TagLookUpData* d = lookup->Data;
    std::vector<uint8_t> stat(RECMAN_STAT_BUFFER, 0);
    // KeyInfo fills the stat buffer and gives the segment of the lookup's current key. Its first
    // two bytes are read as the key's 1-based position in the record.
    const auto* segment = static_cast<const uint8_t*>(
        Table::Lent(static_cast<FileNo>(d->FileId), d->Handle).KeyInfo(stat.data(), d->KeyNumber));
    if (segment == nullptr)
        return 0;
    uint16_t position = 0;
    std::memcpy(&position, segment, 2);
    // When the key starts where the first column does (position 1 for a column at offset 0), the
    // key buffer goes to FxRightAlignNumber with width 10. Any other key leaves the text
    // unchanged, and the answer is 0 either way.
    if (lookup->Columns[0].Offset == static_cast<int32_t>(position) - 1)
        FxRightAlignNumber(d->KeyBuffer, 10);
    return 0;
}

int FlyPromoPrices(const char* startText, int restorePosition, uint16_t handle, void* record,
                   uint16_t row, uint16_t column, uint16_t height, uint16_t width,
                   FxHandler keyHandler)
{
    Settings s;
    s.file = FileNo::PromotionHeader;
    s.recordLength = sizeof(PromotionHeaderRecord);
    s.titleId = 302;
    s.startType = LOOKUP_PROMOTIONS;
    s.documentStart = true;
    s.columns = {kCodeColumn, kDescriptionColumn, 2, 3, 11};
    s.libraryReaders = true;
    s.keyText = DocumentKeyText;
    s.lastPickType = LOOKUP_PROMOTIONS;
    s.lastPickDescription = offsetof(PromotionHeaderRecord, Description);
    s.stays = Stays::UnlessRestore;
    return RunStandard(s, Call{startText, restorePosition, handle, record, row, column, height,
                               width, keyHandler});
}

BWPS_ORDINAL(667, FlyBillingCodes);
BWPS_ORDINAL(689, FlyPriceBreaks);
BWPS_ORDINAL(691, FlyProdTrans);
BWPS_ORDINAL(692, FlyPromoPrices);
BWPS_ORDINAL(696, FlyServices);
BWPS_ORDINAL(6235, FlyWUCodes);

namespace {
// Registers a session reset that zeroes the product code, so a new session does not start with the
// last run's code.
[[maybe_unused]] const bool kStateReset =
    bwps::session::AddStateReset([] { std::memset(g_productCode, 0, sizeof g_productCode); });
}  // namespace
