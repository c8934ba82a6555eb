// Promotional-price transactions: prices, the lines of a selection range,
// stored lines, the overlap of two transactions, the removal of a
// transaction's lines. Products and customers are only read, through the
// active-record readers: an inactive one counts as absent.
#include "bwps/promotions.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "bwps/db_table.h"
#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records/masters.h"
#include "fx.h"

namespace bwps {
namespace {

// Width of a transaction number field. Keys copy at most kNumberSize - 1 bytes of a number, so the
// last number byte of a key stays zero.
constexpr size_t kNumberSize = sizeof(PromotionHeaderRecord::Number);

// A range over one text field of a master record: the key to walk, where
// the field lies and how wide a value is.
struct Range {
    // The index used to walk the master file. -1 means the field has no index, so the walk uses
    // index 0 and compares every record.
    int key;
    size_t offset;
    // The stored width of the field. Values and bounds are compared on their first width - 1
    // characters.
    size_t width;
};

// Maps a header's product kind to its field. An unknown kind returns false and leaves r untouched,
// and callers then treat the transaction as having no product lines.
bool ProductRange(uint8_t kind, Range& r)
{
    switch (kind) {
        case PROMO_PRODUCTS_PRODUCT:
            r = {0, offsetof(TagProduct, Code), 15};
            return true;
        case PROMO_PRODUCTS_VENDOR:
            r = {3, offsetof(TagProduct, Vendor1), 11};
            return true;
        case PROMO_PRODUCTS_DEPT:
            r = {4, offsetof(TagProduct, AccountCode), 6};
            return true;
        default:
            return false;
    }
}

// City and state have no key of their own: the file is walked by code and
// the field compared.
bool CustomerRange(uint8_t kind, Range& r)
{
    switch (kind) {
        case PROMO_CUSTOMERS_CUSTOMER:
            r = {0, offsetof(CustomerRecord, Code), 11};
            return true;
        case PROMO_CUSTOMERS_BILLING:
            r = {6, offsetof(CustomerRecord, BillingGroup), 6};
            return true;
        case PROMO_CUSTOMERS_DEPT:
            r = {3, offsetof(CustomerRecord, InterfaceCode), 6};
            return true;
        case PROMO_CUSTOMERS_CITY:
            r = {-1, offsetof(CustomerRecord, City), 15};
            return true;
        case PROMO_CUSTOMERS_STATE:
            r = {-1, offsetof(CustomerRecord, State), 4};
            return true;
        default:
            return false;
    }
}

// The records of an active-record reader whose field lies in [first, last]
// (an empty bound is open), in the order of the range's key.
template <class Record, class Reader, class Take>
Status WalkRange(Reader& reader, FileNo file, const Range& r, const char* firstField,
                 const char* lastField, size_t boundSize, Take take)
{
    // Bounds are trimmed and cut to the field's comparable length so they compare like stored
    // values. For example, a department bound is cut to 5 characters for width 6.
    const std::string first = bwps::text::FieldTrim(firstField, boundSize).substr(0, r.width - 1);
    const std::string last = bwps::text::FieldTrim(lastField, boundSize).substr(0, r.width - 1);
    int keptKey = 0, second = 0;
    // The reader's current index is saved here and restored after the walk, so the caller's later
    // reads keep their order.
    reader.GetDefaults(&keptKey, &second);
    const bool keyed = r.key >= 0;
    reader.SelectIndex(keyed ? r.key : 0);
    uint8_t key[256] = {};
    // Only a keyed walk seeds the key with the first bound. An unkeyed walk does all its selecting
    // in the comparison below, not through its start position.
    if (keyed)
        std::memcpy(key, first.data(), first.size());
    Record record{};
    int status = reader.Read(B_GET_GE, key, &record, static_cast<int16_t>(sizeof record));
    // Inactive records come back as DB_INACTIVE_RECORD. They are stepped over without reaching
    // take, and the walk goes on.
    while (status == 0 || status == DB_INACTIVE_RECORD) {
        if (status == 0) {
            const char* field = reinterpret_cast<const char*>(&record) + r.offset;
            const std::string value = bwps::text::FieldTrim(field, r.width).substr(0, r.width - 1);
            // Once past the last bound, a keyed walk can stop because later keys are larger. An
            // unkeyed walk is in code order, so it skips the record and continues. An empty last
            // bound never stops the walk.
            if (!last.empty() && value > last) {
                if (keyed)
                    break;
            } else if (value >= first && !take(record)) {
                break;
            }
        }
        status = reader.Read(B_GET_NEXT, key, &record, static_cast<int16_t>(sizeof record));
    }
    reader.SelectIndex(keptKey);
    // End of file, a missing key or a final inactive record all mean the range is exhausted, and
    // each counts as success. Any other status is returned tagged with the file.
    if (status == 0 || status == B_END_OF_FILE || status == DB_INACTIVE_RECORD ||
        status == B_KEY_NOT_FOUND)
        return {};
    return {status, B_GET_NEXT, file};
}

}  // namespace

// Builds the product lines a header's selection range would produce, numbered from 0 in walk
// order. An unknown product kind yields an empty list and success. Each line copies the header's
// number, dates, price kind and Lowest, and takes the product's regular price from
// Amounts[PRODUCT_PRICE].
Status PromoProductLinesOf(const PromotionHeaderRecord& h, Table& products,
                           std::vector<PromotionProductLine>& out)
{
    out.clear();
    Range r{};
    if (!ProductRange(h.ProductKind, r))
        return {};
    CDbTblActiveProd reader(products.Handle());
    return WalkRange<TagProduct>(reader, FileNo::Products, r, h.ProductFirst, h.ProductLast,
                                 sizeof h.ProductFirst, [&](const TagProduct& p) {
                                     PromotionProductLine l{};
                                     std::memcpy(l.Number, h.Number, sizeof l.Number);
                                     l.Line = static_cast<uint16_t>(out.size());
                                     std::memcpy(l.Code, p.Code, sizeof l.Code);
                                     l.StartDate = h.StartDate;
                                     l.EndDate = h.EndDate;
                                     l.PriceKind = h.PriceKind;
                                     l.RegularPrice = p.Amounts[PRODUCT_PRICE];
                                     // For a fixed promotional price the amount is zeroed, and
                                     // ComputePromoPrice then keeps the regular price for that
                                     // kind. For flat and percent kinds the header amount is
                                     // applied.
                                     l.Amount = h.PriceKind == PROMO_PRICE ? 0.0 : h.Amount;
                                     l.PromoPrice = ComputePromoPrice(&l);
                                     l.Lowest = h.Lowest;
                                     out.push_back(l);
                                     return true;
                                 });
}

// Runs the same range walk over active customers. Each line holds only the transaction number, its
// 0-based position and the customer code.
Status PromoCustomerLinesOf(const PromotionHeaderRecord& h, Table& customers,
                            std::vector<PromotionCustomerLine>& out)
{
    out.clear();
    Range r{};
    if (!CustomerRange(h.CustomerKind, r))
        return {};
    CDbTblActiveCust reader(customers.Handle());
    return WalkRange<CustomerRecord>(reader, FileNo::Customers, r, h.CustomerFirst, h.CustomerLast,
                                     sizeof h.CustomerFirst, [&](const CustomerRecord& c) {
                                         PromotionCustomerLine l{};
                                         std::memcpy(l.Number, h.Number, sizeof l.Number);
                                         l.Line = static_cast<uint16_t>(out.size());
                                         std::memcpy(l.Customer, c.Code, sizeof l.Customer);
                                         out.push_back(l);
                                         return true;
                                     });
}

namespace {

// Reads a transaction's stored lines in key order and keeps those whose master record is found
// active. Lines whose master is missing or inactive are dropped without error. Any other master
// read failure returns at once, leaving out holding the lines gathered so far.
template <class Line, class Master, class Reader>
Status StoredLines(const char* number, Table& linesFile, Table& masters, FileNo file,
                   FileNo masterFile, size_t codeOffset, size_t codeSize, std::vector<Line>& out)
{
    out.clear();
    Table lines;
    lines.Borrow(file, linesFile);
    Reader reader(masters.Handle());
    KeyBuffer key;
    key.Clear();
    std::memcpy(key.bytes, number, strnlen(number, kNumberSize - 1));
    Line l{};
    Status st = lines.Get(B_GET_GE, key, l);
    // Numbers compare over the whole field, so the walk stops at the first line of any other
    // transaction, even one whose number starts with this one.
    for (; st.Ok() && std::strncmp(l.Number, number, kNumberSize) == 0;
         st = lines.Get(B_GET_NEXT, key, l)) {
        uint8_t code[256] = {};
        // The master key is the line's code field copied into a zeroed buffer. The caller supplies
        // its offset and size for the line layout.
        std::memcpy(code, reinterpret_cast<const char*>(&l) + codeOffset, codeSize);
        Master m{};
        const int found = reader.Read(B_GET_EQUAL, code, &m, static_cast<int16_t>(sizeof m));
        if (found == 0)
            out.push_back(l);
        else if (found != B_KEY_NOT_FOUND && found != DB_INACTIVE_RECORD)
            return {found, B_GET_EQUAL, masterFile};
    }
    // Running off the end of the lines file, or finding no line for the number, is success.
    if (st.Ok() || st.NotFound())
        return {};
    return st;
}

}  // namespace

Status StoredPromoProductLines(const char* number, Table& lines, Table& products,
                               std::vector<PromotionProductLine>& out)
{
    return StoredLines<PromotionProductLine, TagProduct, CDbTblActiveProd>(
        number, lines, products, FileNo::PromotionProducts, FileNo::Products,
        offsetof(PromotionProductLine, Code), sizeof(PromotionProductLine::Code), out);
}

Status StoredPromoCustomerLines(const char* number, Table& lines, Table& customers,
                                std::vector<PromotionCustomerLine>& out)
{
    return StoredLines<PromotionCustomerLine, CustomerRecord, CDbTblActiveCust>(
        number, lines, customers, FileNo::PromotionCustomers, FileNo::Customers,
        offsetof(PromotionCustomerLine, Customer), sizeof(PromotionCustomerLine::Customer), out);
}

namespace {

// A flag of 'Y', 'y', 1 or NUL means the transaction covers every customer, so a header whose flag
// was never set counts as being for all customers.
bool AllCustomers(char flag)
{
    return flag == 'Y' || flag == 'y' || flag == 1 || flag == '\0';
}

// Whether the other transaction is for every customer, or has a line for
// one of this screen's customers; a failed read counts as a conflict.
bool CustomersMeet(const PromotionHeaderRecord& header, const std::string& other,
                   const std::vector<PromotionCustomerLine>& customers, Table& headers,
                   Table& customerLines)
{
    // A screen set for every customer meets any other transaction.
    if (AllCustomers(header.AllCustomers))
        return true;
    KeyBuffer key;
    key.Clear();
    std::memcpy(key.bytes, other.data(), std::min(other.size(), kNumberSize - 1));
    PromotionHeaderRecord theirs{};
    // The header index in use is saved before the read and restored after it, whatever the read's
    // result.
    const int keptKey = headers.Key();
    Status st = headers.Get(B_GET_EQUAL, key, theirs);
    headers.SetKey(keptKey);
    // A header that cannot be read is reported and treated as overlapping, so a doubtful
    // transaction blocks the save instead of letting it pass.
    if (!st.Ok()) {
        st.Report();
        return true;
    }
    if (AllCustomers(theirs.AllCustomers))
        return true;
    const int keptLineKey = customerLines.Key();
    // Index 1 of the customer lines is searched with a key holding the other number at offset 0
    // and the customer code at offset kNumberSize.
    customerLines.SetKey(1);
    bool meet = false;
    for (const PromotionCustomerLine& c : customers) {
        // Blank customer lines of the screen are skipped.
        if (c.Customer[0] == '\0')
            continue;
        key.Clear();
        std::memcpy(key.bytes, other.data(), std::min(other.size(), kNumberSize - 1));
        std::memcpy(key.bytes + kNumberSize, c.Customer, sizeof c.Customer);
        PromotionCustomerLine found{};
        st = customerLines.Get(B_GET_EQUAL, key, found);
        // A found line counts as a meeting. A read error other than not-found is reported through
        // the comma expression and also counts as a meeting.
        if (st.Ok() || (!st.NotFound() && (st.Report(), true))) {
            meet = true;
            break;
        }
    }
    customerLines.SetKey(keptLineKey);
    return meet;
}

}  // namespace

// Returns the index in products of the first line whose code appears on another transaction with
// overlapping dates and customers, or -1 when none does. Blank codes are skipped. The current
// transaction's own stored lines are ignored by number; with an empty number, every stored line is
// compared.
int FindPromoOverlap(const PromotionHeaderRecord& header, const std::string& number,
                     const std::vector<PromotionProductLine>& products,
                     const std::vector<PromotionCustomerLine>& customers, Table& headersFile,
                     Table& productLinesFile, Table& customerLinesFile)
{
    Table headers, productLines, customerLines;
    headers.Borrow(FileNo::PromotionHeader, headersFile);
    productLines.Borrow(FileNo::PromotionProducts, productLinesFile);
    customerLines.Borrow(FileNo::PromotionCustomers, customerLinesFile);
    const int keptKey = productLines.Key();
    // Index 1 of the product lines is walked by code. It starts at the screen line's trimmed code
    // and stops at the first different code.
    productLines.SetKey(1);
    int conflict = -1;
    for (size_t i = 0; i < products.size() && conflict < 0; ++i) {
        const std::string code = bwps::text::FieldTrim(products[i].Code, sizeof products[i].Code);
        if (code.empty())
            continue;
        KeyBuffer key;
        key.Clear();
        std::memcpy(key.bytes, code.data(), code.size());
        PromotionProductLine stored{};
        Status st = productLines.Get(B_GET_GE, key, stored);
        for (; st.Ok() && bwps::text::FieldTrim(stored.Code, sizeof stored.Code) == code;
             st = productLines.Get(B_GET_NEXT, key, stored)) {
            const std::string other = bwps::text::FieldTrim(stored.Number, sizeof stored.Number);
            if (!number.empty() && other == number)
                continue;
            // Closed date ranges meet when each starts no later than the other ends. For example,
            // stored 1–10 and header 10–20 meet on 10, while stored 1–9 does not.
            const bool datesMeet =
                stored.StartDate <= header.EndDate && header.StartDate <= stored.EndDate;
            if (datesMeet && CustomersMeet(header, other, customers, headers, customerLines)) {
                conflict = static_cast<int>(i);
                break;
            }
        }
        // A walk error is reported but is not a conflict, and the next screen line is still
        // checked.
        if (!st.Ok() && !st.NotFound())
            st.Report();
    }
    productLines.SetKey(keptKey);
    return conflict;
}

// Deletes every product and customer line of a transaction and marks its header Removed = 'Y'
// instead of deleting it, all within one batch. Returns 1 once committed. Returns 0 on a null
// number or on any failure, and each failure is reported. A missing header is not a failure.
int DeletePromoDetails(const char* number, Table& headersFile, Table& productLinesFile,
                       Table& customerLinesFile)
{
    if (number == nullptr)
        return 0;
    Table headers, productLines, customerLines;
    headers.Borrow(FileNo::PromotionHeader, headersFile);
    productLines.Borrow(FileNo::PromotionProducts, productLinesFile);
    customerLines.Borrow(FileNo::PromotionCustomers, customerLinesFile);
    headers.UnlockAll();
    char caption[96];
    std::snprintf(caption, sizeof caption, "Deleting Discarded Details of %s - Line %-4ld", number,
                  0L);
    // The progress window may not open. Each use checks for null, and done closes it on every
    // return path.
    FxStatus* progress = FxStatusOpen("RSDeletingPromoDetails", 0);
    const auto done = [&](int result) {
        if (progress != nullptr)
            FxStatusClose(progress);
        return result;
    };
    JoinedBatch batch;
    if (!batch.Ok()) {
        batch.Begun().Report();
        return done(0);
    }
    // Product lines come first, then customer lines. Each file is walked on index 0 from the
    // number, and lines are deleted one by one while the number still matches.
    for (Table* lines : {&productLines, &customerLines}) {
        const int keptKey = lines->Key();
        lines->SetKey(0);
        KeyBuffer key;
        key.Clear();
        std::memcpy(key.bytes, number, strnlen(number, kNumberSize - 1));
        PromotionProductLine any{};  // the longer of the two layouts
        long count = 0;
        // The read length is the record size of the file being walked, while the buffer has the
        // longer product layout.
        Status st =
            lines->Get(B_GET_GE, key.bytes, &any,
                       static_cast<int>(lines == &productLines ? sizeof(PromotionProductLine)
                                                               : sizeof(PromotionCustomerLine)));
        while (st.Ok() && std::strncmp(any.Number, number, kNumberSize) == 0) {
            // The caption counts deleted lines from 1, padded to 4 columns.
            std::snprintf(caption, sizeof caption, "Deleting Discarded Details of %s - Line %-4ld",
                          number, ++count);
            if (progress != nullptr)
                FxStatusSetLine(progress, 1, caption);
            st = lines->Delete();
            if (!st.Ok()) {
                st.Report();
                // The index is restored and the function returns before Commit is reached.
                lines->SetKey(keptKey);
                return done(0);
            }
            st = lines->Get(
                B_GET_NEXT, key.bytes, &any,
                static_cast<int>(lines == &productLines ? sizeof(PromotionProductLine)
                                                        : sizeof(PromotionCustomerLine)));
        }
        lines->SetKey(keptKey);
        if (!st.Ok() && !st.NotFound()) {
            st.Report();
            return done(0);
        }
    }
    KeyBuffer key;
    key.Clear();
    std::memcpy(key.bytes, number, strnlen(number, kNumberSize - 1));
    PromotionHeaderRecord header{};
    Status st = headers.Get(B_GET_EQUAL, key, header);
    if (st.Ok()) {
        // The header stays in the file, with Removed set.
        header.Removed = 'Y';
        st = headers.Update(header);
    } else if (st.Is(B_KEY_NOT_FOUND)) {
        st = {};
    }
    if (!st.Ok()) {
        st.Report();
        return done(0);
    }
    st = batch.Commit();
    if (!st.Ok()) {
        st.Report();
        return done(0);
    }
    return done(1);
}

}  // namespace bwps

// Computes a line's promotional price from its regular price. Flat subtracts Amount, percent
// subtracts Amount per cent of the regular price, and any other kind keeps the regular price. The
// result is rounded to 4 places and never goes below 0: regular 10 with 15 percent gives 8.5, and
// with flat 12 gives 0. A null line gives 0.
extern "C" double ComputePromoPrice(const PromotionProductLine* line)
{
    if (line == nullptr)
        return 0.0;
    const double regular = line->RegularPrice;
    double price = regular;
    if (line->PriceKind == PROMO_FLAT)
        price = regular - line->Amount;
    else if (line->PriceKind == PROMO_PERCENT)
        price = regular - (line->Amount / 100.0) * regular;
    price = FxRound(price, 4);
    return price < 0.0 ? 0.0 : price;
}

BWPS_ORDINAL(658, ComputePromoPrice);
