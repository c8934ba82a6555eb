// The promotion services by export ordinal: a transaction's header made
// new, its product and customer lists generated from the header's ranges or
// loaded from the files, the removal of its lines, and the one-piece save of
// a whole transaction.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/db_table.h"
#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/promotions.h"
#include "bwps/records/masters.h"
#include "bwps/records/products.h"
#include "bwps/screen_fields.h"
#include "bwps/settings.h"
#include "bwps/string_names.h"
#include "fx.h"
#include "items/promotions_testing.h"

namespace bwps {
namespace {

// The width of the transaction number field, used to copy the number into keys and lines.
constexpr size_t kNumberSize = sizeof(PromotionHeaderRecord::Number);
constexpr int kAppend = 0x200000;

// The product list: code, description (shown only), regular price, the
// flat amount, the percent and a blank column sharing one place (the one
// of the header's price kind is shown), the promotional price.
constexpr ScreenField kProductGrid[PROMO_GRID_COLUMNS + 1] = {
    Field(1, 10, 1, "%-14sC").Prompt(str::kPromotionProductCode).Flags(FX_FIELD_UPPER),
    Field(2, 10, 16, "%-22s").Prompt(kShownOnlyPrompt).DisplayOnly(),
    Field(3, 10, 39, "%11.4fu").Prompt(str::kPromotionAmount),
    Field(4, 10, 51, "%11.4fu").Prompt(str::kPromotionAmount),
    Field(5, 10, 51, "%6.3fu").Prompt(str::kPromotionAmount),
    Field(6, 10, 51, "%6.3fu").Prompt(kShownOnlyPrompt).DisplayOnly(),
    Field(7, 10, 63, "%11.4fu").Prompt(str::kPromotionPrice),
    ScreenField{},
};

// Indexes 0 to 31; the setter ignores any other index and the getter returns 0 for it.
int32_t g_columnWidths[32] = {};

template <class Line>
int FillList(PromoTransaction* t, FxForm* grid, const std::vector<Line>& lines)
{
    // With no grid, nothing is filled and 1 is returned.
    if (grid == nullptr)
        return 1;
    // Each line is copied into a new grid line; the first failed allocation shows the message and
    // stops the copy, and the grid is redrawn with what was added. Callers answer from their read
    // status alone, since this always returns 1.
    FxGridClear(grid);
    for (const Line& l : lines) {
        auto* line = static_cast<Line*>(FxGridNewLine(grid, static_cast<int>(sizeof(Line))));
        if (line == nullptr) {
            ShowMessage(bwps::msg::kNoMemory, MESSAGE_DEFAULT_CONTEXT);
            break;
        }
        std::memcpy(line, &l, sizeof l);
        FxGridLine(t->screen->fx, grid, line, kAppend);
    }
    FxGridRedraw(grid);
    return 1;
}

int Answer(const Status& st)
{
    // 1 for a good status; otherwise the status is reported and 0 returned.
    if (st.Ok())
        return 1;
    st.Report();
    return 0;
}

}  // namespace

const ScreenField* PromoProductGridFields()
{
    // Points at the static grid table, which is valid for the whole program.
    return kProductGrid;
}

int GeneratePromoCustomerLines(PromoTransaction* t)
{
    if (t == nullptr || t->screen == nullptr)
        return 0;
    std::vector<PromotionCustomerLine> lines;
    Table customers = Table::Lent(FileNo::Customers, t->screen->customers);
    // The lines are generated from the header's customer ranges; the grid is filled even when the
    // status failed, so it may show a partial list.
    const Status st = PromoCustomerLinesOf(t->header, customers, lines);
    FillList(t, t->screen->customerGrid, lines);
    return Answer(st);
}

int LoadPromoCustomerLines(PromoTransaction* t)
{
    if (t == nullptr || t->screen == nullptr)
        return 0;
    std::vector<PromotionCustomerLine> lines;
    Table customerLines = Table::Lent(FileNo::PromotionCustomers, t->screen->customerLines);
    Table customers = Table::Lent(FileNo::Customers, t->screen->customers);
    // Reads the stored customer lines of the header's number.
    const Status st = StoredPromoCustomerLines(t->header.Number, customerLines, customers, lines);
    FillList(t, t->screen->customerGrid, lines);
    return Answer(st);
}

namespace {

// A master record of an active-record reader by its code: 0 found, else
// the status (4 missing, DB_INACTIVE_RECORD inactive).
template <class Reader, class Record>
int ReadActive(uint16_t handle, const char* code, size_t width, Record& record)
{
    Reader reader(handle);
    int keptKey = 0, second = 0;
    // The reader's current key is kept and restored after the read on index 0.
    reader.GetDefaults(&keptKey, &second);
    reader.SelectIndex(0);
    uint8_t key[256] = {};
    // Copies at most width - 1 bytes and stops at the code's terminator, so a width of 15 puts at
    // most 14 bytes into the zeroed key.
    std::memcpy(key, code, strnlen(code, width - 1));
    const int status = reader.Read(B_GET_EQUAL, key, &record, static_cast<int16_t>(sizeof record));
    reader.SelectIndex(keptKey);
    return status;
}

}  // namespace

std::string GetPromoCustomerName(PromoTransaction* t, const char* code)
{
    if (t == nullptr || t->screen == nullptr || code == nullptr)
        return {};
    CustomerRecord c{};
    // A found customer's name is trimmed and cut to 40 characters; a missing one gives an empty
    // name without a message, and other errors are reported.
    const int status = ReadActive<CDbTblActiveCust>(t->screen->customers, code, sizeof c.Code, c);
    if (status == 0)
        return bwps::text::FieldTrim(c.Name, sizeof c.Name).substr(0, 40);
    if (status != B_KEY_NOT_FOUND)
        Status{status, B_GET_EQUAL, FileNo::Customers}.Report();
    return {};
}

// Saves the header and both line lists in one write batch and returns on the first failure, before
// Commit. t.header, including a newly taken number, changes only after a successful commit.
Status SavePromotion(PromoTransaction& t, const std::vector<PromotionProductLine>& products,
                     const std::vector<PromotionCustomerLine>& customers)
{
    PromoScreen* s = t.screen;
    if (s == nullptr)
        return {B_INVALID_OPERATION, B_INSERT, FileNo::PromotionHeader};
    Table headers, productLines, customerLines;
    headers.Borrow(FileNo::PromotionHeader, s->headers);
    productLines.Borrow(FileNo::PromotionProducts, s->productLines);
    customerLines.Borrow(FileNo::PromotionCustomers, s->customerLines);
    const bool existing = t.existing != 0;
    PromotionHeaderRecord header = t.header;
    char caption[96];
    // The progress window may be null; Closer closes it on every return path.
    FxStatus* progress = FxStatusOpen("RSSavingPromotion", 0);
    struct Closer {
        FxStatus* p;
        ~Closer()
        {
            if (p != nullptr)
                FxStatusClose(p);
        }
    } closer{progress};
    // show captures header by reference, so captions carry the number assigned to a new
    // transaction.
    const auto show = [&](const char* format, long line) {
        std::snprintf(caption, sizeof caption, format,
                      bwps::text::FieldTrim(header.Number, kNumberSize).c_str(), line);
        if (progress != nullptr)
            FxStatusSetLine(progress, 1, caption);
    };
    WriteBatch batch;
    if (!batch.Begun().Ok())
        return batch.Begun();
    if (!existing) {
        char number[32] = {};
        // taken inside the transaction: a save that fails gives it back
        if (!NextLastNumber(t.counter, s->general, 1, number))
            return {B_ABORT_TRAN, B_UPDATE, FileNo::General};
        // The number is cleared and then filled with at most kNumberSize - 1 bytes, so a
        // terminator always remains.
        std::memset(header.Number, 0, sizeof header.Number);
        std::memcpy(header.Number, number, std::min(std::strlen(number), kNumberSize - 1));
    }
    show("Saving Transaction # %s - Line %-4ld", 0);
    // A saved header is always marked not removed.
    header.Removed = 'N';
    KeyBuffer key;
    key.Clear();
    std::memcpy(key.bytes, header.Number, kNumberSize);
    Status st;
    // An existing header is read first so that Update applies to it; a failed read is returned as
    // an update error of the header file.
    if (existing) {
        PromotionHeaderRecord stored{};
        st = headers.Get(B_GET_EQUAL, key, stored);
        if (st.Ok())
            st = headers.Update(header);
    } else {
        st = headers.Insert(header);
    }
    if (!st.Ok())
        return {st.status, existing ? B_UPDATE : B_INSERT, FileNo::PromotionHeader};

    // The lines of one file: written in order from line 0, the stored ones
    // past the count deleted.
    const auto writeLines = [&](Table& file, auto lines, FileNo fileNo, size_t codeOffset,
                                size_t codeSize) -> Status {
        using Line = typename decltype(lines)::value_type;
        // The file is moved to key 0 for the line keys, and its previous key is restored on every
        // return.
        const int keptKey = file.Key();
        file.SetKey(0);
        uint16_t count = 0;
        for (Line l : lines) {
            const char* code = reinterpret_cast<const char*>(&l) + codeOffset;
            if (bwps::text::FieldTrim(code, codeSize).empty())
                continue;
            std::memcpy(l.Number, header.Number, kNumberSize);
            l.Line = count++;
            // Product lines take the header's dates, price kind and lowest flag, which the listing
            // reads from the lines.
            if constexpr (std::is_same_v<Line, PromotionProductLine>) {
                l.StartDate = header.StartDate;
                l.EndDate = header.EndDate;
                l.PriceKind = header.PriceKind;
                l.Lowest = header.Lowest;
                l.reserved62 = 0;
            }
            show("Saving Transaction # %s - Line %-4ld", count);
            KeyBuffer lineKey;
            lineKey.Clear();
            std::memcpy(lineKey.bytes, l.Number, kNumberSize);
            // The line key is the transaction number followed by the line number.
            std::memcpy(lineKey.bytes + kNumberSize, &l.Line, sizeof l.Line);
            Status w;
            if (existing) {
                Line stored{};
                w = file.Get(B_GET_EQUAL, lineKey, stored);
                // A stored line equal to the new one is not rewritten; a missing one is inserted,
                // and any other error falls through to the return below.
                if (w.Ok())
                    w = std::memcmp(&stored, &l, sizeof l) == 0 ? Status{} : file.Update(l);
                else if (w.Is(B_KEY_NOT_FOUND))
                    w = file.Insert(l);
            } else {
                w = file.Insert(l);
            }
            if (!w.Ok()) {
                file.SetKey(keptKey);
                return {w.status, w.operation, fileNo};
            }
        }
        if (existing) {
            KeyBuffer from;
            from.Clear();
            std::memcpy(from.bytes, header.Number, kNumberSize);
            std::memcpy(from.bytes + kNumberSize, &count, sizeof count);
            Line stored{};
            Status r = file.Get(B_GET_GE, from, stored);
            long deleted = 0;
            while (r.Ok() && std::memcmp(stored.Number, header.Number, kNumberSize) == 0) {
                show("Deleting Discarded Details of %s - Line %-4ld", ++deleted);
                const Status d = file.Delete();
                if (!d.Ok()) {
                    file.SetKey(keptKey);
                    return {d.status, B_DELETE, fileNo};
                }
                r = file.Get(B_GET_NEXT, from, stored);
            }
            if (!r.Ok() && !r.NotFound()) {
                file.SetKey(keptKey);
                return {r.status, r.operation, fileNo};
            }
        }
        file.SetKey(keptKey);
        return {};
    };
    st = writeLines(productLines, products, FileNo::PromotionProducts,
                    offsetof(PromotionProductLine, Code), sizeof(PromotionProductLine::Code));
    if (!st.Ok())
        return st;
    // a transaction for every customer keeps no customer lines
    const std::vector<PromotionCustomerLine> none;
    const bool all =
        header.AllCustomers == 'Y' || header.AllCustomers == 'y' || header.AllCustomers == '\0';
    // For an every-customer transaction the list is empty, so count stays 0 and every stored
    // customer line of an existing transaction is deleted.
    st = writeLines(customerLines, all ? none : customers, FileNo::PromotionCustomers,
                    offsetof(PromotionCustomerLine, Customer),
                    sizeof(PromotionCustomerLine::Customer));
    if (!st.Ok())
        return st;
    st = batch.Commit();
    if (!st.Ok())
        return st;
    t.header = header;
    return {};
}

}  // namespace bwps

extern "C" {

int DeleteDiscardedPromoDetails(PromoTransaction* t)
{
    if (t == nullptr || t->screen == nullptr)
        return 0;
    // Wraps the screen's open handles and returns DeletePromoDetails's answer for the header's
    // number.
    bwps::Table headers = bwps::Table::Lent(bwps::FileNo::PromotionHeader, t->screen->headers);
    bwps::Table productLines =
        bwps::Table::Lent(bwps::FileNo::PromotionProducts, t->screen->productLines);
    bwps::Table customerLines =
        bwps::Table::Lent(bwps::FileNo::PromotionCustomers, t->screen->customerLines);
    return bwps::DeletePromoDetails(t->header.Number, headers, productLines, customerLines);
}

void InitPromoHeader(PromoTransaction* t, int askNumber)
{
    if (t == nullptr)
        return;
    // A new header starts as a single-price transaction for every customer, with no product or
    // customer kind.
    t->header = PromotionHeaderRecord{};
    t->header.ProductKind = PROMO_PRODUCTS_NONE;
    t->header.CustomerKind = PROMO_CUSTOMERS_NONE;
    t->header.PriceKind = PROMO_PRICE;
    t->header.Lowest = 'N';
    t->header.SecondFlag = 'N';
    t->header.Removed = 'N';
    t->header.AllCustomers = 'Y';
    // The number is filled only when asked and a screen exists; SavePromotion takes its own number
    // for any transaction not marked existing and replaces this one.
    if (askNumber != 0 && t->screen != nullptr) {
        char number[32] = {};
        if (NextLastNumber(t->counter, t->screen->general, 0, number))
            std::memcpy(t->header.Number, number,
                        std::min(std::strlen(number), sizeof t->header.Number - 1));
    }
}

int GeneratePromoProductLines(PromoTransaction* t)
{
    if (t == nullptr || t->screen == nullptr)
        return 0;
    std::vector<PromotionProductLine> lines;
    bwps::Table products = bwps::Table::Lent(bwps::FileNo::Products, t->screen->products);
    // Generated from the header's product ranges; the grid is filled even when the status failed.
    const bwps::Status st = bwps::PromoProductLinesOf(t->header, products, lines);
    bwps::FillList(t, t->screen->productGrid, lines);
    return bwps::Answer(st);
}

int LoadPromoProductLines(PromoTransaction* t)
{
    if (t == nullptr || t->screen == nullptr)
        return 0;
    std::vector<PromotionProductLine> lines;
    bwps::Table productLines =
        bwps::Table::Lent(bwps::FileNo::PromotionProducts, t->screen->productLines);
    bwps::Table products = bwps::Table::Lent(bwps::FileNo::Products, t->screen->products);
    const bwps::Status st =
        bwps::StoredPromoProductLines(t->header.Number, productLines, products, lines);
    bwps::FillList(t, t->screen->productGrid, lines);
    return bwps::Answer(st);
}

char* GetActiveProductDescription(PromoTransaction* t, const char* code, char* out)
{
    if (out == nullptr)
        return out;
    // out is emptied first, so every early return and every failed read gives an empty string.
    out[0] = '\0';
    if (t == nullptr || t->screen == nullptr || code == nullptr)
        return out;
    TagProduct p{};
    const int status =
        bwps::ReadActive<CDbTblActiveProd>(t->screen->products, code, sizeof p.Code, p);
    if (status == 0) {
        // The description is trimmed and cut to 22 characters and copied with its terminator, so
        // out needs room for 23 bytes.
        const std::string text =
            bwps::text::FieldTrim(p.Description, sizeof p.Description).substr(0, 22);
        std::memcpy(out, text.c_str(), text.size() + 1);
    } else if (status != B_KEY_NOT_FOUND) {
        bwps::Status{status, B_GET_EQUAL, bwps::FileNo::Products}.Report();
    }
    return out;
}

int MarkAllPromoLines(PromoTransaction* t)
{
    // Returns 1 even with no grid to mark.
    if (t == nullptr || t->screen == nullptr || t->screen->productGrid == nullptr)
        return 1;
    FxForm* grid = t->screen->productGrid;
    // Copies the header's price kind into every grid line.
    for (void* p = FxGridFirst(grid); p != nullptr; p = FxGridNext(grid))
        static_cast<PromotionProductLine*>(p)->PriceKind = t->header.PriceKind;
    const uint8_t kind = t->header.PriceKind;
    // Flat gives column 4 state 0, percent gives column 5 state 0, and any other kind gives column
    // 6 state 0; the other two of the three get state 2. The column numbers are those of the
    // fields in kProductGrid.
    FxColumnSetState(grid, 4, kind == PROMO_FLAT ? 0 : 2);
    FxColumnSetState(grid, 5, kind == PROMO_PERCENT ? 0 : 2);
    FxColumnSetState(grid, 6, kind == PROMO_FLAT || kind == PROMO_PERCENT ? 2 : 0);
    FxGridRedraw(grid);
    return 1;
}

void SetPromoGridColumnWidth(int index, int32_t value)
{
    if (index >= 0 && index < static_cast<int>(std::size(bwps::g_columnWidths)))
        bwps::g_columnWidths[index] = value;
}

void InitPromoGridColumnWidths(void)
{
    // Fills the first PROMO_GRID_COLUMNS entries with the column value of each grid field.
    for (int i = 0; i < PROMO_GRID_COLUMNS; ++i)
        SetPromoGridColumnWidth(i, bwps::kProductGrid[i].column);
}

int32_t PromoGridColumnWidth(int index)
{
    return index >= 0 && index < static_cast<int>(std::size(bwps::g_columnWidths))
               ? bwps::g_columnWidths[index]
               : 0;
}

void ResetPromoGridColumnWidths(void)
{
    // Sets all 32 entries to 0.
    std::fill(std::begin(bwps::g_columnWidths), std::end(bwps::g_columnWidths), 0);
}

}  // extern "C"

// Each line exports the named function under the ordinal shown.
BWPS_ORDINAL(644, InitPromoGridColumnWidths);
BWPS_ORDINAL(654, DeleteDiscardedPromoDetails);
BWPS_ORDINAL(655, SetPromoGridColumnWidth);
BWPS_ORDINAL(656, InitPromoHeader);
BWPS_ORDINAL(657, GeneratePromoProductLines);
BWPS_ORDINAL(659, LoadPromoProductLines);
BWPS_ORDINAL(660, GetActiveProductDescription);
BWPS_ORDINAL(661, MarkAllPromoLines);
