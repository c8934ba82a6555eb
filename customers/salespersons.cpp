// Salespersons (BPOSSPER.DB): the exported record services that keep the
// period totals of posted documents, over the writer of the data layer
// (session/data/salesperson_totals.h). The editor and its period history
// screen are in salesperson_editor.cpp.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "bwps/editor_frame.h"
#include "bwps/fixed_text.h"
#include "bwps/lookups.h"
#include "bwps/ordinals.h"
#include "bwps/param_string.h"
#include "bwps/periods.h"
#include "bwps/records/general.h"
#include "bwps/records/masters.h"
#include "bwps/records/sales.h"
#include "bwps/salespersons.h"
#include "bwps/screen_fields.h"
#include "bwps/screens.h"
#include "bwps/settings.h"
#include "bwps/table.h"
#include "fx.h"
#include "session/data/salesperson_totals.h"

using namespace bwps;

extern "C" {

int CreateSalesperson(uint16_t handle, const char* code, void* record)
{
    // A zero handle, null code or null record returns 0 without touching the caller's record.
    if (handle == 0 || code == nullptr || record == nullptr)
        return 0;
    // The code is trimmed and limited to one byte less than the Code field. An all-blank code
    // returns 0.
    const std::string trimmed = bwps::text::FieldTrim(code, sizeof(SalespersonRecord::Code) - 1);
    if (trimmed.empty())
        return 0;
    Table file;
    file.Borrow(FileNo::Salespersons, handle);
    SalespersonRecord person{};
    const Status s = customers::CreateSalespersonRecord(file, trimmed, person);
    // The record is copied out whatever the status; the status is then reported and returned.
    std::memcpy(record, &person, sizeof person);
    s.Report();
    return s.status;
}

int UpdateSalespersonPeriodSales(uint16_t handle, int kind, const void* periodsPointer,
                                 const void* headerPointer)
{
    if (handle == 0 || periodsPointer == nullptr || headerPointer == nullptr)
        return 0;
    // The header and periods are copied from the untyped pointers into local typed objects before
    // use.
    TagSalesHdr header;
    std::memcpy(&header, headerPointer, sizeof header);
    TagPeriods periods;
    std::memcpy(&periods, periodsPointer, sizeof periods);
    Table file;
    file.Borrow(FileNo::Salespersons, handle);
    const Status s = customers::AddSalespersonSales(file, kind, periods, header);
    // A missing period comes back as its own code without being reported. Any other status is
    // reported and then returned.
    if (s.Is(customers::kSalespersonNoPeriod))
        return customers::kSalespersonNoPeriod;
    s.Report();
    return s.status;
}

}  // extern "C"

BWPS_ORDINAL(156, UpdateSalespersonPeriodSales);
BWPS_ORDINAL(157, CreateSalesperson);
