// Salesperson period totals (BPOSSPER.DB) over a salesperson file the
// caller holds open: what a posted document adds to its salesperson.
#include "session/data/salesperson_totals.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "bwps/fixed_text.h"
#include "bwps/periods.h"
#include "bwps/records/masters.h"
#include "bwps/settings.h"
#include "recman.h"

namespace bwps {
namespace {

constexpr int kReverseKind = 4;    // takes a document's amounts off again
constexpr char kKindSkipped1 = 5;  // document kinds that carry no sales
constexpr char kKindSkipped2 = 6;

bool PeriodTotalsOff()
{
    const TagSysInterface* iface = GetSysInterfaceRecord();
    if (iface == nullptr)
        return false;
    const int16_t word = iface->SalespersonTotalsKept;
    const uint8_t bytes[2] = {'N', 0};
    int16_t off = 0;
    std::memcpy(&off, bytes, sizeof off);
    return word == off;
}

Status CreateRecord(Table& file, const std::string& code, SalespersonRecord& record)
{
    std::memset(&record, 0, sizeof record);
    std::memcpy(record.Code, code.data(), std::min(code.size(), sizeof record.Code - 1));
    Status s = file.Insert(record);
    if (!s.Ok())
        return s;
    KeyBuffer key;
    std::memcpy(key.bytes, record.Code, sizeof record.Code);
    return file.Get(B_GET_EQUAL, key, record);
}

}  // namespace

namespace customers {

Status CreateSalespersonRecord(Table& file, const std::string& code, SalespersonRecord& record)
{
    return CreateRecord(file, code, record);
}

// The record is read under a lock, so that two stations posting for one
// salesperson at once both count.
bool AddsSalespersonSales(const TagSalesHdr& header)
{
    return !text::FieldTrim(header.CashDescription, sizeof header.CashDescription).empty() &&
           !PeriodTotalsOff() && header.Type != kKindSkipped1 && header.Type != kKindSkipped2;
}

Status AddSalespersonSales(Table& file, int kind, const TagPeriods& periods,
                           const TagSalesHdr& header)
{
    if (!AddsSalespersonSales(header))
        return {};
    const std::string code = text::FieldTrim(header.CashDescription, sizeof header.CashDescription);
    SalespersonRecord person{};
    KeyBuffer key;
    std::memcpy(key.bytes, code.data(), std::min(code.size(), sizeof person.Code - 1));
    Status s = file.Get(B_GET_EQUAL + B_LOCK_SINGLE_WAIT, key, person);
    if (s.Is(B_KEY_NOT_FOUND)) {
        s = CreateRecord(file, code, person);
        if (!s.Ok())
            return s;
        s = file.Get(B_GET_EQUAL + B_LOCK_SINGLE_WAIT, key, person);
    }
    if (!s.Ok())
        return s;
    int index = -1, nextYear = 0;
    const int32_t date = header.TranDate;
    if (FindPeriodOfDate(date, &index, &nextYear, &periods) == 0 || index < 0 || index >= 26) {
        file.Unlock();
        return {kSalespersonNoPeriod, B_GET_EQUAL, FileNo::Salespersons};
    }
    // the sale before tax, less its discount
    double amount = header.Subtotal - header.DiscountTaken, other = header.SalespersonSecond;
    if (kind == kReverseKind)
        amount = -amount, other = -other;
    person.Sales[index] = person.Sales[index] + amount;
    person.Totals[index] = person.Totals[index] + other;
    return file.Update(person);
}

}  // namespace customers
}  // namespace bwps
