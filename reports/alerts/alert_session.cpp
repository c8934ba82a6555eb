// The alert session: evaluates a rule over the customers or the products in
// its range and adds an alert for each subject that meets its condition.
#include <bwps/message_names.h>
#include "bwps/alerts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/open_items.h"
#include "bwps/records/layaways.h"
#include "bwps/records/masters.h"
#include "bwps/settings.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"

namespace {

using bwps::FileNo;

// Where the range field of a rule lies: the key of the subject file and
// the field's place in its record.
struct RangeField {
    // code is a rule's range field value; key is the key that orders the subject file by that
    // field; offset and length locate the field compared against the range.
    uint32_t code;
    int key;
    int offset;
    int length;
};

// Range accepts an entry only if its code shifted right by 8 equals the rule's kind. The id
// entries read from offset 0.
constexpr RangeField kRanges[] = {
    {ALERT_RANGE_CUSTOMER_ID, 0, 0, 11},
    {ALERT_RANGE_CUSTOMER_NAME, 1, offsetof(CustomerRecord, Name), 41},
    {ALERT_RANGE_CUSTOMER_ZIP, 5, offsetof(CustomerRecord, Zip), 11},
    {ALERT_RANGE_CUSTOMER_SALESPERSON, 4, offsetof(CustomerRecord, Salesperson), 6},
    {ALERT_RANGE_CUSTOMER_ACCOUNT, 2, offsetof(CustomerRecord, Account), 11},
    {ALERT_RANGE_CUSTOMER_INTERFACE, 3, offsetof(CustomerRecord, InterfaceCode), 6},
    {ALERT_RANGE_CUSTOMER_GROUP, 6, offsetof(CustomerRecord, BillingGroup), 6},
    {ALERT_RANGE_PRODUCT_ID, 0, 0, 15},
    {ALERT_RANGE_PRODUCT_DESCRIPTION, 1, offsetof(TagProduct, Description), 31},
    {ALERT_RANGE_PRODUCT_DEPARTMENT, 4, offsetof(TagProduct, AccountCode), 6},
    {ALERT_RANGE_PRODUCT_ALTERNATE_CODE, 8, offsetof(TagProduct, AlternateCode), 9},
    {ALERT_RANGE_PRODUCT_VENDOR, 3, offsetof(TagProduct, Vendor1), 11},
    {ALERT_RANGE_PRODUCT_WAREHOUSE, 6, offsetof(TagProduct, Warehouse), 4},
};

// Copies min(N, M) bytes and always ends with a terminator: to[5] from "ABCDEFGHIJ" gives "ABCD".
template <size_t N, size_t M>
void CopyText(char (&to)[N], const char (&from)[M])
{
    std::memcpy(to, from, std::min(N, M));
    to[N - 1] = '\0';
}

class AlertSession final : public AlertSessionBase {
public:
    // Closes the data tables and detaches from the alert file, which stays open for its owner.
    ~AlertSession() override { Close(); }
    // The session deletes itself, so it must come from AlertsCreateSession.
    void Release() override { delete this; }
    // Reads the interface setting once: without it the files of data kind 3 are not opened. The
    // caller's alert handle is attached, not owned, and the answer is always 1.
    int Init(uint16_t alertsHandle, int32_t today) override
    {
        today_ = today;
        LoadSysInterfaceRecord();
        interfaced_ = IsInterfacedToAccounting() != 0;
        alerts_.Attach(alertsHandle);
        return 1;
    }
    // Attach(0) forgets the alert handle without closing it; the tables can be opened again by a
    // later Evaluate.
    int Close() override
    {
        for (bwps::Table& table : tables_)
            table.Close();
        alerts_.Attach(0);
        return 1;
    }
    // Answers 0 for a null rule, a condition not of the evaluated class or not of customer or
    // product kind, a threshold that is not a number, or a failed open. Otherwise the answer is
    // the walk's: 1 once the range is done, 0 after a reported failure.
    int Evaluate(const AlertRuleRecord* rule, intptr_t) override
    {
        if (rule == nullptr)
            return 0;
        const uint32_t condition = rule->Condition;
        // For condition 0x010203 the kind is 0x02, and the class byte 0x01 is tested against
        // ALERT_CLASS_EVALUATED.
        const int kind = static_cast<int>((condition >> 8) & 0xFF);
        const int evaluated = static_cast<int>((condition >> 16) & 0xFF) & ALERT_CLASS_EVALUATED;
        if (evaluated == 0 || (kind != ALERT_KIND_CUSTOMER && kind != ALERT_KIND_PRODUCT))
            return 0;
        // The threshold may fill its whole field, so it is copied into a buffer one byte longer
        // that ends in zero.
        char threshold[sizeof rule->Threshold + 1] = {};
        std::memcpy(threshold, rule->Threshold, sizeof rule->Threshold);
        if (!bwps::alerts::ThresholdValue(threshold, n_)) {
            ShowMessage(bwps::msg::kAlertThresholdNotNumber, MESSAGE_DEFAULT_CONTEXT);
            return 0;
        }
        // Only the pointer is kept, so the rule must outlive this call.
        rule_ = rule;
        if (OpenFiles(kind) != 0)
            return 0;
        return kind == ALERT_KIND_CUSTOMER ? Customers() : Products();
    }

private:
    enum Slot {
        kCustomers,
        kSalespersons,
        kOpenHeaders,
        kOpenItems,
        kInvoiceHeaders,
        kInvoiceDetails,
        kLayaways,
        kProducts,
        kVendors,
        kSlots
    };

    // Maps a slot to its data file; the order must follow Slot.
    static FileNo FileOf(int slot)
    {
        constexpr FileNo files[kSlots] = {FileNo::Customers,
                                          FileNo::Salespersons,
                                          FileNo::ReceivablesOpenHeaders,
                                          FileNo::ReceivablesOpenItems,
                                          FileNo::AccountingSalesHeader,
                                          FileNo::AccountingSalesDetail,
                                          FileNo::LayawayHeader,
                                          FileNo::Products,
                                          FileNo::Vendors};
        return files[slot];
    }

    // Opens the files the rule's kind reads; 0 or the status of the open
    // that failed (reported).
    int OpenFiles(int kind)
    {
        // A customer rule opens the slots from customers to layaways, and a product rule the slots
        // for products and vendors. Tables already open stay open from earlier calls.
        const int first = kind == ALERT_KIND_CUSTOMER ? kCustomers : kProducts;
        const int last = kind == ALERT_KIND_CUSTOMER ? kLayaways : kVendors;
        for (int slot = first; slot <= last; ++slot) {
            if (tables_[slot].IsOpen())
                continue;
            // Without the interface, files of data kind 3 stay closed, and the code that uses them
            // checks IsOpen.
            if (GetDataFileKind(bwps::No(FileOf(slot))) == 3 && !interfaced_)
                continue;
            const bwps::Status opened = tables_[slot].Open(FileOf(slot), ALERT_DATA_OPEN_MODE);
            if (!opened.Ok()) {
                opened.Report(1, ALERT_DATA_OPEN_MODE);
                return opened.status;
            }
        }
        return 0;
    }

    const RangeField* Range(int kind) const
    {
        uint32_t code = rule_->RangeField;
        // A rule with no range field walks by id.
        if (code == 0)
            code = kind == ALERT_KIND_CUSTOMER ? ALERT_RANGE_CUSTOMER_ID : ALERT_RANGE_PRODUCT_ID;
        for (const RangeField& r : kRanges)
            if (r.code == code && static_cast<int>(code >> 8) == kind)
                return &r;
        return nullptr;
    }

    // A failed read or write: reported; the rule answers false.
    int Failed(int status, int operation, int slotOrFile, bool alertFile = false)
    {
        // The alert file has no catalogue number, so its error names the file by its path.
        if (alertFile) {
            char text[160];
            std::snprintf(text, sizeof text, "%sBWBCALRT.DB",
                          GetFilesPath() != nullptr ? GetFilesPath() : "");
            ShowRecordManagerError(status, 1, operation, text, 0);
        } else {
            ReportRecordManagerError(status, 1, operation, bwps::No(FileOf(slotOrFile)), 0);
        }
        // Always 0, so a caller can return it as a false answer.
        return 0;
    }

    // Walks the subject file over the rule's range; each record in range
    // goes to test (which answers false after a reported failure).
    template <class Record, class Test>
    int Walk(int slot, int kind, Record& record, Test test)
    {
        const RangeField* range = Range(kind);
        if (range == nullptr)
            return 0;
        bwps::Table& table = tables_[slot];
        if (const bwps::Status keyed = table.SetKey(range->key); !keyed.Ok())
            return Failed(keyed.status, 207, slot);
        // The bounds are copied with terminators and trimmed on the right; an empty bound leaves
        // that end open.
        char startText[sizeof rule_->RangeStart + 1] = {};
        char endText[sizeof rule_->RangeEnd + 1] = {};
        std::memcpy(startText, rule_->RangeStart, sizeof rule_->RangeStart);
        std::memcpy(endText, rule_->RangeEnd, sizeof rule_->RangeEnd);
        const std::string start = bwps::text::FieldTrimRight(startText, sizeof startText);
        const std::string end = bwps::text::FieldTrimRight(endText, sizeof endText);
        bwps::KeyBuffer key;
        // B_GET_GE starts at the first record at or after the start; an empty start leaves the key
        // zeroed, which starts at the first record.
        std::memcpy(key.bytes, start.data(), std::min<size_t>(start.size(), ALERT_KEY_BUFFER - 1));
        int operation = B_GET_GE;
        bwps::Status read = table.Get(operation, key, record);
        while (read.Ok()) {
            const auto* bytes = reinterpret_cast<const char*>(&record);
            const std::string field = bwps::text::FieldTrimRight(
                bytes + range->offset, static_cast<size_t>(range->length));
            // With start "100" and end "200", "150" is tested, while "201" ends the walk with 1.
            if ((!start.empty() && field < start) || (!end.empty() && field > end))
                return 1;
            if (!test(record))
                return 0;
            operation = B_GET_NEXT;
            read = table.Get(operation, key, record);
        }
        // End of file, or no record at or after the start, ends the walk normally.
        if (read.Is(B_END_OF_FILE) || (read.Is(B_KEY_NOT_FOUND) && operation == B_GET_GE))
            return 1;
        return Failed(read.status, operation, slot);
    }

    // ---- customers
    // Name, salesperson and aging of the customer; false after a failure.
    bool CustomerBlock(const CustomerRecord& customer, AlertCustomerBlock& block)
    {
        // Zeroing leaves every text terminated and the salesperson names blank when there is no
        // match.
        std::memset(&block, 0, sizeof block);
        CopyText(block.CustomerId, customer.Code);
        CopyText(block.Name, customer.Name);
        CopyText(block.Field7, customer.Field7);
        CopyText(block.Salesperson, customer.Salesperson);
        // A blank salesperson skips the lookup; a code with no record leaves the names blank and
        // goes on.
        if (!bwps::text::FieldTrimRight(customer.Salesperson, sizeof customer.Salesperson)
                 .empty()) {
            SalespersonRecord person{};
            bwps::KeyBuffer key;
            std::memcpy(key.bytes, customer.Salesperson, sizeof customer.Salesperson);
            bwps::Table& people = tables_[kSalespersons];
            people.SetKey(0);
            const bwps::Status read = people.Get(B_GET_EQUAL, key, person);
            if (read.Ok()) {
                CopyText(block.SalespersonName, person.Name);
                CopyText(block.SalespersonText, person.SecondLine);
            } else if (!read.Is(B_KEY_NOT_FOUND)) {
                Failed(read.status, B_GET_EQUAL, kSalespersons);
                return false;
            }
        }
        block.Limit = customer.CreditLimit;
        block.Balance = customer.Balance;
        // The aging works on a copy and rewrites its Balance, which becomes AgedBalance, while
        // Balance keeps the stored figure.
        CustomerRecord work = customer;
        double current = 0, pastDue = 0, lastAmount = 0;
        int32_t lastDate = 0;
        if (!ListOpenItemsToWindow(tables_[kOpenItems].Handle(), &work, &current, &pastDue,
                                   &lastAmount, &lastDate, today_))
            return false;  // the aging reported its read failure
        block.AgedBalance = work.Balance;
        block.PastDue = pastDue;
        block.Current = current;
        block.LatestInvoiceDate = lastDate;
        block.LatestInvoiceAmount = lastAmount;
        return true;
    }

    // Copies the rule name and threshold, leaving their last bytes zero, and cuts the subject key
    // and block to their fields. A failed add is reported against the alert file.
    bool AddAlert(const std::string& subjectKey, const void* block, size_t size)
    {
        AlertRecord alert{};
        std::memcpy(alert.RuleName, rule_->Name, sizeof alert.RuleName - 1);
        std::memcpy(alert.Threshold, rule_->Threshold, sizeof alert.Threshold - 1);
        alert.Condition = rule_->Condition;
        std::memcpy(alert.SubjectKey, subjectKey.data(),
                    std::min(subjectKey.size(), sizeof alert.SubjectKey));
        std::memcpy(alert.Subject, block, std::min(size, sizeof alert.Subject));
        const int status = alerts_.Add(alert);
        if (status != 0) {
            Failed(status, B_INSERT, 0, true);
            return false;
        }
        return true;
    }

    int Customers()
    {
        CustomerRecord customer{};
        const uint32_t condition = rule_->Condition;
        // Today as a day number, for the date arithmetic below.
        const int32_t today = FxDayNumber(today_);
        return Walk(kCustomers, ALERT_KIND_CUSTOMER, customer, [&](const CustomerRecord& c) {
            // Layaway conditions are tested per layaway, not per customer.
            if (condition == ALERT_LAYAWAY_DUE || condition == ALERT_LAYAWAY_OVERDUE)
                return Layaways(c, today);
            AlertCustomerBlock block;
            if (!CustomerBlock(c, block))
                return false;
            bool meets = false;
            switch (condition) {
                case ALERT_CUSTOMER_BALANCE_OVER:
                    // n_ 500 and balance 600 give -100, so the balance is over.
                    meets = FxIsNegativeAmount(n_ - block.Balance) != 0;
                    break;
                case ALERT_CUSTOMER_OVER_LIMIT:
                    // Limit 1000 and balance 1000.01 meet the condition; an equal balance does
                    // not.
                    meets = FxIsNegativeAmount(block.Limit - block.Balance) != 0;
                    break;
                case ALERT_CUSTOMER_INVOICE_OLD:
                    // With n_ 30, an invoice 31 days old meets the condition; a customer with no
                    // invoice date never does.
                    meets = block.LatestInvoiceDate != 0 &&
                            FxDayNumber(block.LatestInvoiceDate) + n_ < today;
                    break;
                default:
                    break;
            }
            if (!meets)
                return true;
            // Only the base part of the block is stored; the layaway fields are left out.
            return AddAlert(std::string(c.Code, sizeof c.Code), &block, ALERT_CUSTOMER_BASE_SIZE);
        });
    }

    // The layaways of a customer due in the rule's days; false after a failure.
    bool Layaways(const CustomerRecord& customer, int32_t today)
    {
        // Layaways are read in the order of key 3, with the customer code placed after the key's
        // first byte.
        bwps::Table& table = tables_[kLayaways];
        if (const bwps::Status keyed = table.SetKey(3); !keyed.Ok()) {
            Failed(keyed.status, 207, kLayaways);
            return false;
        }
        bwps::KeyBuffer key;
        std::memcpy(key.bytes + 1, customer.Code, sizeof customer.Code);
        LayawayRecord layaway{};
        AlertCustomerBlock block{};
        bool built = false;
        int operation = B_GET_GE;
        bwps::Status read = table.Get(operation, key, layaway);
        // The walk stops at the first layaway held by an invoice or the first of another customer.
        while (read.Ok() && layaway.HeldByInvoice == 0) {
            if (std::memcmp(layaway.Customer, customer.Code, sizeof customer.Code) != 0)
                break;
            const int32_t due = FxDayNumber(layaway.Date) + layaway.DueDays;
            // Due: with today at day 1000 and n_ 7, days 1000 to 1007 inclusive. Overdue: any due
            // day from 0 up to today.
            const bool meets = rule_->Condition == ALERT_LAYAWAY_DUE
                                   ? due >= today && due <= today + n_
                                   : due >= 0 && due <= today;
            if (meets) {
                // The customer's block, and with it the aging, is built only once, at the first
                // matching layaway.
                if (!built && !CustomerBlock(customer, block))
                    return false;
                built = true;
                std::memset(block.LayawayNumber, 0, sizeof block.LayawayNumber);
                std::memcpy(block.LayawayNumber, layaway.Number, sizeof layaway.Number);
                block.LayawayDate = layaway.Date;
                block.LayawayDueDate = FxDateOfDayNumber(due);
                block.LayawayAmountDue = layaway.Total + layaway.Amount136 - layaway.Prepayments;
                // Customer code plus layaway number gives each layaway its own alert under key 1.
                const std::string subject = std::string(customer.Code, sizeof customer.Code) +
                                            std::string(layaway.Number, sizeof layaway.Number);
                if (!AddAlert(subject, &block, sizeof block))
                    return false;
            }
            operation = B_GET_NEXT;
            read = table.Get(operation, key, layaway);
        }
        // A loop left with a good read, after a held layaway or another customer's, ends normally.
        if (read.Ok() || read.Is(B_END_OF_FILE) ||
            (read.Is(B_KEY_NOT_FOUND) && operation == B_GET_GE))
            return true;
        Failed(read.status, operation, kLayaways);
        return false;
    }

    // ---- products
    int Products()
    {
        TagProduct product{};
        const uint32_t condition = rule_->Condition;
        const int32_t today = FxDayNumber(today_);
        return Walk(kProducts, ALERT_KIND_PRODUCT, product, [&](const TagProduct& p) {
            const bool stockCondition = condition == ALERT_PRODUCT_REORDER ||
                                        condition == ALERT_PRODUCT_AVAILABLE_OVER ||
                                        condition == ALERT_PRODUCT_NEGATIVE;
            // Items of Kind 2 are skipped only for stock conditions; the date conditions still
            // test them.
            if (stockCondition && p.Kind == 2)
                return true;  // non-inventory
            AlertProductBlock block{};
            CopyText(block.ProductId, p.Code);
            CopyText(block.Description, p.Description);
            block.Date282 = p.Date282;
            block.LastDate = p.LastDate;
            // A factor below 1 counts as 1: quantity 120, second quantity 20 and factor 12 give
            // 100 / 12 available.
            const double units = p.SecondUnitFactor >= 1 ? p.SecondUnitFactor : 1;
            block.Available =
                FxDivide(p.Amounts[PRODUCT_QUANTITY] - p.Amounts[PRODUCT_SECOND_QUANTITY], units);
            block.ReorderLevel = static_cast<int32_t>(p.ReorderLevel);
            block.Number278 = static_cast<int32_t>(p.Number278);
            block.FurtherQuantity =
                FxDivide(p.Amounts[PRODUCT_FURTHER_QUANTITY], p.UnitFactor >= 1 ? p.UnitFactor : 1);
            CopyText(block.Vendor, p.Vendor1);
            bwps::Table& vendors = tables_[kVendors];
            // The vendor is looked up only with the interface, an open vendor file and a code that
            // is not blank; a missing vendor leaves the names blank.
            if (interfaced_ && vendors.IsOpen() &&
                !bwps::text::FieldTrimRight(p.Vendor1, sizeof p.Vendor1).empty()) {
                VendorRecord vendor{};
                bwps::KeyBuffer key;
                std::memcpy(key.bytes, p.Vendor1, sizeof p.Vendor1);
                vendors.SetKey(0);
                const bwps::Status read = vendors.Get(B_GET_EQUAL, key, vendor);
                if (read.Ok()) {
                    CopyText(block.VendorName, vendor.Name);
                    CopyText(block.VendorText, vendor.Field7);
                } else if (!read.Is(B_KEY_NOT_FOUND)) {
                    Failed(read.status, B_GET_EQUAL, kVendors);
                    return false;
                }
            }
            bool meets = false;
            double x = 0;
            switch (condition) {
                case ALERT_PRODUCT_REORDER:
                    // Reorder level 10 and 4 available give 6, which is positive, so the product
                    // meets the condition; a reorder level of 0 never does.
                    x = block.ReorderLevel - block.Available;
                    FxIsZeroAmount(&x);
                    meets = block.ReorderLevel > 0 && FxIsPositiveAmount(x) != 0;
                    break;
                case ALERT_PRODUCT_AVAILABLE_OVER:
                    // Available above the threshold, and only for products with a reorder level.
                    x = block.Available - n_;
                    FxIsZeroAmount(&x);
                    meets = block.ReorderLevel > 0 && FxIsPositiveAmount(x) != 0;
                    break;
                case ALERT_PRODUCT_NEGATIVE:
                    meets = FxIsNegativeAmount(block.Available) != 0;
                    break;
                case ALERT_PRODUCT_DATE_OLD:
                    // Old: the date plus n_ days is before today. Recent: it is after today. A
                    // zero date never meets either.
                    meets = p.Date282 != 0 && FxDayNumber(p.Date282) + n_ < today;
                    break;
                case ALERT_PRODUCT_DATE_RECENT:
                    meets = p.Date282 != 0 && FxDayNumber(p.Date282) + n_ > today;
                    break;
                default:
                    break;
            }
            if (!meets)
                return true;
            return AddAlert(std::string(p.Code, sizeof p.Code), &block, sizeof block);
        });
    }

    // One table per Slot. They stay open between Evaluate calls until Close.
    bwps::Table tables_[kSlots];
    AlertFile alerts_;
    int32_t today_ = 0;
    bool interfaced_ = false;
    const AlertRuleRecord* rule_ = nullptr;
    // The threshold of the rule being evaluated, parsed by ThresholdValue.
    double n_ = 0;
};

}  // namespace

extern "C" {

// A null out-pointer answers 0. With nothrow, a failed allocation sets *session to null and
// answers 0.
BWPS_EXPORT int AlertsCreateSession(AlertSessionBase** session)
{
    if (session == nullptr)
        return 0;
    *session = new (std::nothrow) AlertSession();
    return *session != nullptr ? 1 : 0;
}

}  // extern "C"
