// The column table of the promotional-price product list, for tests.
#pragma once

#include <stdint.h>

#include "bwps/export.h"

extern "C" {
// One entry of the table (0 outside it).
BWPS_EXPORT int32_t PromoGridColumnWidth(int index);
// Clears the table.
BWPS_EXPORT void ResetPromoGridColumnWidths(void);
}
