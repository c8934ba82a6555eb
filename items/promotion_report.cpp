// The promotional-price listing: one row per product line and customer of
// the stored transactions, in the order of one of four fields, within a
// range of it and of a second field. An order other than the transaction
// number walks a supplemental index of the product-line file, built for the
// run and dropped after it, however the run ends.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <bwps/message_names.h>
#include "bwps/db_table.h"
#include "bwps/fixed_text.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/pos_services.h"
#include "bwps/progress.h"
#include "bwps/promotions.h"
#include "bwps/records/masters.h"
#include "bwps/records/products.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/string_names.h"
#include "bwps/table.h"
#include "fx.h"
#include "items/grid_screen.h"

namespace bwps {
namespace {

// Codes of the four orders as held in PromoReportRange::order. Zero, the transaction number, is
// the fallback of every lookup below, and it is the only order that can walk the product-line file
// by its own key 0, when both ranges use it.
enum Order {
    kByNumber = 0,
    kByProduct = 1,
    kByBegin = 2,
    kByEnd = 3
};

// The orders by name, in the order of the choice list; each with the
// dictionary column of its field in the product-line file.
struct OrderChoice {
    // Display name, order code and the dictionary column passed to RunIndex::Build for the order's
    // field.
    const char* name;
    int order;
    int column;
};
// An entry's position plus one is its option number in the choice field, so option 2 is Begin
// Date, which gives kByBegin and column 4.
constexpr OrderChoice kOrders[] = {
    {"Transaction Number", kByNumber, 1},
    {"Begin Date", kByBegin, 4},
    {"End Date", kByEnd, 5},
    {"Product Code", kByProduct, 3},
};
// The comma-separated names must match kOrders one for one, because OrderOfOption maps the
// selected option to an order by position alone.
constexpr char kOrderChoices[] = "\x01Transaction Number,Begin Date,End Date,Product Code";

const OrderChoice& ChoiceOfOrder(int order)
{
    // A linear search; an unknown order code falls back to the first entry, Transaction Number
    // with column 1.
    for (const OrderChoice& c : kOrders)
        if (c.order == order)
            return c;
    return kOrders[0];
}

int OrderOfOption(int option)
{
    // Options are 1-based, so option 4 gives kOrders[3], kByProduct; 0 or anything past the
    // table's size gives kByNumber.
    return option >= 1 && option <= static_cast<int>(std::size(kOrders)) ? kOrders[option - 1].order
                                                                         : kByNumber;
}

int OptionOfOrder(int order)
{
    // Inverse of OrderOfOption: kByEnd is found at index 2 and becomes option 3; an unknown order
    // becomes option 1.
    for (size_t i = 0; i < std::size(kOrders); ++i)
        if (kOrders[i].order == order)
            return static_cast<int>(i) + 1;
    return 1;
}

bool IsDate(int order)
{
    return order == kByBegin || order == kByEnd;
}

std::string NumberText(const std::string& typed)
{
    // The typed text is copied into a zeroed 16-byte buffer, so anything past 15 characters is
    // cut, and it is then right-aligned to width 10. The number bound and the start key then hold
    // the same width of text.
    char text[16] = {};
    std::snprintf(text, sizeof text, "%s", typed.c_str());
    FxRightAlignNumber(text, 10);
    return text;
}

// One bound of a range, ready to compare with a line's field.
struct Bound {
    // An open bound limits nothing. MakeBound leaves it open for blank text or the words First,
    // Last, FIRST or LAST; other casings such as "first" become closed bounds.
    bool open = true;
    std::string text;  // number (right-aligned) or product code
    int32_t date = 0;
};

Bound MakeBound(int order, const std::string& typed)
{
    // Only the member that matches the order is set: date for the two date orders, and text for
    // the others.
    Bound b;
    const std::string t = bwps::text::Trim(typed);
    if (t.empty() || t == "First" || t == "Last" || t == "FIRST" || t == "LAST")
        return b;
    b.open = false;
    if (IsDate(order))
        b.date = FxDateParse(t.c_str());
    else if (order == kByNumber)
        b.text = NumberText(t);
    else
        b.text = t;
    return b;
}

// The line's field against a bound: <0 before, 0 equal, >0 after.
int Compare(int order, const PromotionProductLine& l, const Bound& b)
{
    // Dates are compared as integers with (a > b) - (a < b), which gives -1, 0 or 1 without a
    // subtraction that could overflow; for example, a StartDate of 5 against a bound of 3 gives 1
    // - 0 = 1. A product code is trimmed of its field padding before the text compare.
    switch (order) {
        case kByBegin:
            return (l.StartDate > b.date) - (l.StartDate < b.date);
        case kByEnd:
            return (l.EndDate > b.date) - (l.EndDate < b.date);
        case kByProduct:
            return bwps::text::FieldTrim(l.Code, sizeof l.Code).compare(b.text);
        default:
            // strnlen stops at the field size, so a number with no terminator is still read only
            // within its field. The untrimmed text is compared against the right-aligned bound
            // text.
            return std::string(l.Number, strnlen(l.Number, sizeof l.Number)).compare(b.text);
    }
}

bool Inside(int order, const PromotionProductLine& l, const Bound& first, const Bound& last)
{
    // Both bounds are inclusive, and an open side passes every line. This checks the second range,
    // which the walk's position cannot limit.
    return (first.open || Compare(order, l, first) >= 0) &&
           (last.open || Compare(order, l, last) <= 0);
}

std::string BoundText(int order, const std::string& typed, const char* open)
{
    // Builds the heading text for one bound. An open bound shows the given word. A number is
    // right-aligned as in NumberText and then trimmed again, so typed " 42" shows as "42".
    const std::string t = bwps::text::Trim(typed);
    if (t.empty() || t == "First" || t == "Last" || t == "FIRST" || t == "LAST")
        return open;
    return order == kByNumber ? bwps::text::Trim(NumberText(t)) : t;
}

struct Column {
    // at is the print column; top and bottom are the two heading lines above it.
    int at;
    const char* top;
    const char* bottom;
};
// These positions are the same ones Row writes its values at, so each heading sits over its
// values.
constexpr Column kColumns[] = {
    {9, "", "Transaction"},    {20, "", "Product Code"},     {41, "Beginning", "Date"},
    {52, "Ending", "Date"},    {63, "Discount", "Type"},     {74, "", "Price"},
    {87, "Amount", "Percent"}, {95, "Promotional", "Price"}, {108, "", "Lowest"},
    {117, "", "Customer"},
};
// Once the report's line count reaches this, the next Row starts a new page through Heading.
constexpr int kPageRows = 58;

// Formats promotion lines as report rows and pages them. The two range captions are built once;
// Row puts a heading before the first row and whenever the page is full, and End closes the last
// page.
class Printer {
public:
    Printer(TagRepInfo& report, const PromoReportRange& range) : report_(report)
    {
        // Index 0 is the sorted range and index 1 the ranked one; for example, Begin Date with
        // blank bounds reads "Sorted by Begin Date from First to Last".
        for (int i = 0; i < 2; ++i) {
            const char* word = i == 0 ? "Sorted by " : "Ranked by ";
            ranges_[i] = std::string(word) + ChoiceOfOrder(range.order[i]).name + " from " +
                         BoundText(range.order[i], range.first[i], "First") + " to " +
                         BoundText(range.order[i], range.last[i], "Last");
        }
    }

    void Row(const PromotionProductLine& l, const std::string& customer)
    {
        // rows_ == 0 makes the first row bring the first heading; after that, a full page brings a
        // new one.
        if (rows_ == 0 || static_cast<int>(report_.line) >= kPageRows)
            Heading();
        char text[64];
        ReportWriteText(&report_, bwps::text::FieldTrim(l.Number, sizeof l.Number).c_str(), 9, 0);
        ReportWriteText(&report_, bwps::text::FieldTrim(l.Code, sizeof l.Code).c_str(), 20, 0);
        // One buffer serves both dates: each is written out before it is formatted again, and a
        // zero date prints blank.
        char date[16] = {};
        ReportWriteText(&report_, l.StartDate != 0 ? FxDateFormatLong(date, l.StartDate) : "", 41,
                        0);
        ReportWriteText(&report_, l.EndDate != 0 ? FxDateFormatLong(date, l.EndDate) : "", 52, 0);
        // Any price kind other than the three named ones prints an empty type.
        const char* type = l.PriceKind == PROMO_PRICE     ? "Price"
                           : l.PriceKind == PROMO_FLAT    ? "Flat"
                           : l.PriceKind == PROMO_PERCENT ? "Percent"
                                                          : "";
        ReportWriteText(&report_, type, 63, 0);
        // Each format width ends before the next column: 12 characters from 74 reach 85, before
        // 87; 7 from 87 reach 93, before 95; and 12 from 95 reach 106, before 108.
        std::snprintf(text, sizeof text, "%12.4f", l.RegularPrice);
        ReportWriteText(&report_, text, 74, 0);
        std::snprintf(text, sizeof text, "%7.3f", l.Amount);
        ReportWriteText(&report_, text, 87, 0);
        std::snprintf(text, sizeof text, "%12.4f", l.PromoPrice);
        ReportWriteText(&report_, text, 95, 0);
        // Only 'Y' or 'y' prints Yes; any other byte prints No.
        ReportWriteText(&report_, l.Lowest == 'Y' || l.Lowest == 'y' ? "Yes" : "No", 108, 0);
        ReportWriteText(&report_, customer.c_str(), 117, 0);
        ReportNewLines(&report_, 1);
        ++rows_;
    }

    void End()
    {
        // With no rows no heading was written, so no page was begun and none is ended.
        if (rows_ > 0)
            ReportEndPage(&report_);
    }
    int Rows() const { return rows_; }

private:
    void Heading()
    {
        // Ends the previous page unless this is the first heading of the run.
        if (rows_ > 0)
            ReportEndPage(&report_);
        ReportWritePageHeading(&report_, 0);
        ReportWriteText(&report_, "Promotional Price Listing", REPORT_ALIGN_CENTRE, 1);
        ReportNewLines(&report_, 1);
        for (const std::string& r : ranges_) {
            ReportWriteText(&report_, r.c_str(), REPORT_ALIGN_CENTRE, 1);
            ReportNewLines(&report_, 1);
        }
        ReportNewLines(&report_, 1);
        for (const Column& c : kColumns)
            ReportWriteText(&report_, c.top, c.at, 0);
        ReportNewLines(&report_, 1);
        for (const Column& c : kColumns)
            ReportWriteText(&report_, c.bottom, c.at, 0);
        ReportNewLines(&report_, 1);
        // The rule runs from column 9 through 127, under every column heading.
        ReportWriteText(&report_, std::string(119, '-').c_str(), 9, 0);
        ReportNewLines(&report_, 1);
    }

    // Printer only writes to the report; PrintPromotions opens and closes it.
    TagRepInfo& report_;
    std::string ranges_[2];
    // Counts rows over all pages; PrintPromotions returns this as the row count.
    int rows_ = 0;
};

// The supplemental index of one run: dropped when the run ends.
class RunIndex {
public:
    explicit RunIndex(Table& file) : file_(file) {}
    // Drops only an index that Build created, then puts the file back on key 0 so it no longer
    // points at the dropped index.
    ~RunIndex()
    {
        if (built_) {
            DropTableSupIndex(No(FileNo::PromotionProducts), file_.Handle());
            file_.SetKey(0);
        }
    }
    int Build(int column1, int column2)
    {
        // The product-line file number and handle, then the two columns (the second is -1 for a
        // one-column index); a zero status counts as built.
        const int status =
            DictionaryCallThrough(static_cast<int16_t>(No(FileNo::PromotionProducts)),
                                  static_cast<int16_t>(file_.Handle()),
                                  static_cast<int16_t>(column1), static_cast<int16_t>(column2), -1);
        built_ = status == 0;
        return status;
    }

private:
    Table& file_;
    bool built_ = false;
};

}  // namespace

// Opens the five files and the report, then walks the product lines from the first bound to the
// last in the chosen order. Each line whose product the active-product reader finds, and that is
// inside the second range, becomes one row per active customer of its transaction, or one "All"
// row. The result holds the first open or walk error, whether the report opened, and the row
// count.
PromoReportResult PrintPromotions(const PromoReportRange& range, TagRepInfo& report)
{
    PromoReportResult result;
    Table lines, headers, products, customerLines, customers;
    // Opens in this order and stops at the first failure, with its status in result.
    for (auto [table, file] :
         {std::pair{&lines, FileNo::PromotionProducts},
          std::pair{&headers, FileNo::PromotionHeader}, std::pair{&products, FileNo::Products},
          std::pair{&customerLines, FileNo::PromotionCustomers},
          std::pair{&customers, FileNo::Customers}}) {
        result.status = table->Open(file);
        if (!result.status.Ok())
            return result;
    }
    // A report that fails to open returns before opened is set, so the caller shows no
    // nothing-to-do message.
    if (!ReportOpen(&report, "Promotional Prices"))
        return result;
    result.opened = true;
    const int order = range.order[0];
    // index is declared after lines, so it is destroyed first and drops its index while the lines
    // table still exists, after ReportClose on every later path.
    RunIndex index(lines);
    // Any order other than the number in either range needs the index. For example, sorted by
    // number and ranked by product builds columns 1 and 3.
    if (order != kByNumber || range.order[1] != kByNumber) {
        const int first = ChoiceOfOrder(order).column;
        // When both ranges use the same field, the second column is -1; sorted by Begin Date and
        // ranked by End Date builds columns 4 and 5.
        const int second = range.order[1] != order ? ChoiceOfOrder(range.order[1]).column : -1;
        // the index build reports its own failure
        if (index.Build(first, second) != 0) {
            ReportClose(&report);
            // Clearing opened keeps the caller from also showing nothing-to-do after the failure
            // has been reported.
            result.opened = false;
            return result;
        }
    } else {
        lines.SetKey(0);
    }
    // Only the first range positions and stops the walk; the second is tested line by line with
    // Inside.
    const Bound first = MakeBound(order, range.first[0]), last = MakeBound(order, range.last[0]);
    const Bound second[2] = {MakeBound(range.order[1], range.first[1]),
                             MakeBound(range.order[1], range.last[1])};
    KeyBuffer key;
    key.Clear();
    // An open first bound leaves the key cleared, so B_GET_GE starts at the first line. Otherwise
    // the key holds the int32 date bytes or at most 14 bytes of text.
    if (!first.open) {
        if (IsDate(order))
            std::memcpy(key.bytes, &first.date, sizeof first.date);
        else
            std::memcpy(key.bytes, first.text.data(), std::min<size_t>(first.text.size(), 14));
    }
    Printer printer(report, range);
    CDbTblActiveProd productReader(products.Handle());
    CDbTblActiveCust customerReader(customers.Handle());
    uint8_t work[32] = {};
    PromotionProductLine l{};
    // The walk ends on the first non-Ok status, a user break, or a line past the last bound.
    Status st = lines.Get(B_GET_GE, key, l);
    for (; st.Ok(); st = lines.Get(B_GET_NEXT, key, l)) {
        if (ReportCheckUserBreak(work))
            break;
        // The lines come in the order of this field, so the first line past the last bound means
        // no later line can be inside.
        if (!last.open && Compare(order, l, last) > 0)
            break;
        TagProduct p{};
        uint8_t code[256] = {};
        std::memcpy(code, l.Code, sizeof l.Code);
        // Any non-zero read status skips the line, so only lines whose product the active-product
        // reader returns are printed.
        if (productReader.Read(B_GET_EQUAL, code, &p, static_cast<int16_t>(sizeof p)) != 0)
            continue;
        if (!Inside(range.order[1], l, second[0], second[1]))
            continue;
        KeyBuffer headerKey;
        headerKey.Clear();
        std::memcpy(headerKey.bytes, l.Number, sizeof l.Number);
        PromotionHeaderRecord h{};
        // A missing header skips its line silently; any other error is reported, and the walk goes
        // on either way.
        const Status hs = headers.Get(B_GET_EQUAL, headerKey, h);
        if (!hs.Ok()) {
            if (!hs.NotFound())
                hs.Report();
            continue;
        }
        // A flag of 'Y', 'y' or NUL means every customer and gives one "All" row; SavePromotion
        // uses the same test.
        if (h.AllCustomers == 'Y' || h.AllCustomers == 'y' || h.AllCustomers == '\0') {
            printer.Row(l, "All");
            continue;
        }
        KeyBuffer lineKey;
        lineKey.Clear();
        std::memcpy(lineKey.bytes, l.Number, sizeof l.Number);
        PromotionCustomerLine c{};
        // Customer lines are read from the first key at or after the number while their number
        // still matches. Customers the active-customer reader does not return are left out, so a
        // transaction whose customers are all left out prints no row.
        Status cs = customerLines.Get(B_GET_GE, lineKey, c);
        for (; cs.Ok() && std::memcmp(c.Number, l.Number, sizeof l.Number) == 0;
             cs = customerLines.Get(B_GET_NEXT, lineKey, c)) {
            CustomerRecord customer{};
            uint8_t customerKey[256] = {};
            std::memcpy(customerKey, c.Customer, sizeof c.Customer);
            if (customerReader.Read(B_GET_EQUAL, customerKey, &customer,
                                    static_cast<int16_t>(sizeof customer)) == 0)
                printer.Row(l, bwps::text::FieldTrim(c.Customer, sizeof c.Customer));
        }
        // A not-found status is the normal end of the file; other errors are reported without
        // stopping the walk.
        if (!cs.Ok() && !cs.NotFound())
            cs.Report();
    }
    // Only the main walk's error reaches the caller; rows printed before it stay in the report.
    if (!st.Ok() && !st.NotFound())
        result.status = st;
    printer.End();
    result.rows = printer.Rows();
    // with no line there is nothing to keep: the caller says so
    if (result.rows == 0)
        report.aborted = 1;
    ReportClose(&report);
    return result;
}

namespace {

// Field numbers of the form. ChoiceField(range) + 1 and + 2 find a range's From and To fields, so
// each range's three fields must stay consecutive.
enum RangeField {
    kSorted = 1,
    kSortedFirst,
    kSortedLast,
    kRanked,
    kRankedFirst,
    kRankedLast
};

struct Screen {
    // Holds the state of one run of the screen: the form, the two files used by F5 lookups, the
    // range that F10 fills in, and the order each choice showed last.
    FxContext fx{};
    FxWindow window{};
    FxForm form{};
    // Index i holds field i + 1, and the last of the seven slots is the empty terminator that
    // BuildFields sets.
    ScreenField fields[kRankedLast + 1]{};
    Table headers{FileNo::PromotionHeader};
    Table products{FileNo::Products};
    PromoReportRange range;
    // The order each range showed last, so OnChoiceExit resets bounds only when the order really
    // changed; both start on the transaction number.
    int shown[2] = {kByNumber, kByNumber};
};

// The form callbacks reach their screen through this pointer; RunReportScreen sets it for its run
// and restores the previous value afterwards.
Screen* g_report = nullptr;

int RangeOfField(int field)
{
    // Fields 4 to 6 belong to the ranked range (1); all lower fields belong to the sorted range
    // (0).
    return field >= kRanked ? 1 : 0;
}
int ChoiceField(int range)
{
    return range == 0 ? kSorted : kRanked;
}

int OrderAt(Screen& s, int range)
{
    return OrderOfOption(FxChoiceGet(&s.form, ChoiceField(range)));
}

int OnChoiceExit(void*)
{
    Screen& s = *g_report;
    const int range = RangeOfField(s.form.currentField);
    const int order = OrderAt(s, range);
    // Bounds typed for one field do not fit another, so a changed order resets both to First and
    // Last.
    if (order != s.shown[range]) {
        s.shown[range] = order;
        SetRangeField(&s.form, "First", ChoiceField(range) + 1);
        SetRangeField(&s.form, "Last", ChoiceField(range) + 2);
    }
    return FX_GO_ON;
}

int OnBoundEnter(void*)
{
    return SetupRangeFields(&g_report->form);
}

int OnBoundExit(void*)
{
    Screen& s = *g_report;
    const int field = s.form.currentField;
    const int range = RangeOfField(field);
    const std::string text = bwps::text::Trim(FxFieldGet(&s.form, field));
    const bool firstOfPair = field == kSortedFirst || field == kRankedFirst;
    // A blank bound becomes First for a From field and Last for a To field.
    if (text.empty()) {
        SetRangeField(&s.form, firstOfPair ? "First" : "Last", field);
        return FX_GO_ON;
    }
    // Date orders check the text as a date; FX_STAY keeps the cursor in the field.
    if (IsDate(OrderAt(s, range)) && !FxDateCheck(text.c_str()) &&
        !FxFieldIsEmpty(&s.form, field, 0, nullptr)) {
        ShowMessage(bwps::msg::kBadDate, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    return FX_GO_ON;
}

int OnNewRecord(void*)
{
    Screen& s = *g_report;
    for (int range = 0; range < 2; ++range) {
        // Puts each choice back on the order shown last and resets its bounds, so a new record
        // starts with open ranges.
        FxChoiceSet(&s.form, ChoiceField(range), OptionOfOrder(s.shown[range]));
        SetRangeField(&s.form, "First", ChoiceField(range) + 1);
        SetRangeField(&s.form, "Last", ChoiceField(range) + 2);
    }
    return FX_GO_ON;
}

// F5 looks up the first and last values of a range sorted by promotion
// or by product.
int LooksUp(void*, FxForm*, int field)
{
    // Choice fields get no F5, and date orders get none either.
    if (g_report == nullptr || field == kSorted || field == kRanked)
        return 0;
    const int order = OrderAt(*g_report, RangeOfField(field));
    return order == kByNumber || order == kByProduct;
}

int OnLookUp(void*)
{
    Screen& s = *g_report;
    const int field = s.form.currentField;
    const int order = OrderAt(s, RangeOfField(field));
    const std::string typed = bwps::text::Trim(FxFieldGet(&s.form, field));
    // An empty field starts the pick list from the beginning (nullptr); otherwise it starts at the
    // trimmed text.
    const char* start = FxFieldIsEmpty(&s.form, field, 0, nullptr) ? nullptr : typed.c_str();
    if (order == kByNumber) {
        PromotionHeaderRecord h{};
        // A transaction-number bound is picked from the header file; any answer other than 1
        // leaves the field as it was.
        if (FlyPromoPrices(start, 0, s.headers.Handle(), &h, 4, 9, 13, 60, nullptr) != 1)
            return FX_STAY;
        FxFieldSet(&s.form, field, bwps::text::FieldTrim(h.Number, sizeof h.Number).c_str());
        return FX_LOOKUP_SET;
    }
    if (order == kByProduct)
        return items::PickProductCode(&s.form, field, start, s.products);
    return FX_STAY;
}

int OnPrint(void*)
{
    Screen& s = *g_report;
    // Validates and stores the sorted range first, then the ranked one. The first bad date found
    // gets the message and the focus.
    for (int range = 0; range < 2; ++range) {
        const int order = OrderAt(s, range);
        s.range.order[range] = order;
        const int first = ChoiceField(range) + 1, last = ChoiceField(range) + 2;
        for (int field : {first, last}) {
            const std::string text = bwps::text::Trim(FxFieldGet(&s.form, field));
            if (IsDate(order) && !FxFieldIsEmpty(&s.form, field, 0, nullptr) &&
                !FxDateCheck(text.c_str())) {
                ShowMessage(bwps::msg::kBadDate, MESSAGE_DEFAULT_CONTEXT);
                FxFocusField(&s.form, field);
                return FX_STAY_FOCUSED;
            }
        }
        // Empty fields are stored as "", which MakeBound and BoundText treat as open.
        s.range.first[range] = FxFieldIsEmpty(&s.form, first, 0, nullptr)
                                   ? ""
                                   : bwps::text::Trim(FxFieldGet(&s.form, first));
        s.range.last[range] = FxFieldIsEmpty(&s.form, last, 0, nullptr)
                                  ? ""
                                  : bwps::text::Trim(FxFieldGet(&s.form, last));
    }
    // Leaving the form lets RunReportScreen print with the range stored here.
    return FX_LEAVE;
}

void BuildFields(Screen& s)
{
    ScreenField* f = s.fields;
    // The index in f is the field number minus one; the choice field is on row 1 and its bounds on
    // rows 2 and 3, to match the window labels.
    f[0] = Field(kSorted, 1, 13, "%-18sm")
               .Prompt(str::kPromotionReportOrder)
               .Choices(kOrderChoices)
               .Exit(OnChoiceExit);
    static_assert(kSortedLast == kSortedFirst + 1 && kRankedLast == kRankedFirst + 1);
    // RangeFields fills two consecutive fields starting at kSortedFirst, which the static_assert
    // above guarantees.
    items::RangeFields(&f[1], kSortedFirst, 2, 13, 3526, OnBoundEnter, OnBoundExit);
    f[3] = Field(kRanked, 5, 13, "%-18sm")
               .Prompt(str::kPromotionReportOrder)
               .Choices(kOrderChoices)
               .Exit(OnChoiceExit);
    items::RangeFields(&f[4], kRankedFirst, 6, 13, 3526, OnBoundEnter, OnBoundExit);
    f[6] = ScreenField{};
}

int RunReportScreen()
{
    // Returns 0 only when the files fail to open; otherwise 1, whether or not anything was
    // printed.
    auto screen = std::make_unique<Screen>();
    Screen& s = *screen;
    if (!items::OpenFiles({&s.headers, &s.products}))
        return 0;
    BuildFields(s);
    // Saved before the run and restored after FxAppEnd, so no callback runs with a stale pointer.
    Screen* outer = g_report;
    g_report = &s;
    FxAppBegin(&s.fx);
    // If the form or window cannot be created, the key stays Esc and nothing is printed.
    int key = FX_KEY_ESC;
    if (FxFormLoad(&s.form, s.fields, 1) &&
        FxWindowCreate(&s.window, 6, 14, 15, 66, 1, 1, ' ', nullptr) == 0) {
        FxWindowSetName(&s.window, "RSPromoRepScreen");
        SetupStandardScreen(&s.form, 0x01, 0);
        FxSetKeyHandler(&s.form, FX_KEY_F5, OnLookUp);
        FxSetKeyFields(&s.form, FX_KEY_F5, LooksUp);
        FxSetKeyHandler(&s.form, FX_KEY_F10, OnPrint);
        FxSetKeyCaption(&s.form, FX_KEY_F10, "Print");
        s.form.newRecord = OnNewRecord;
        s.form.question = nullptr;
        FxWindowAttachForm(&s.window, &s.form, 0);
        FxWindowText(&s.window, 1, 2, -1, "Sorted by:", 0);
        FxWindowText(&s.window, 2, 2, -1, "From:", 0);
        FxWindowText(&s.window, 3, 2, -1, "To:", 0);
        FxWindowText(&s.window, 5, 2, -1, "Ranked by:", 0);
        FxWindowText(&s.window, 6, 2, -1, "From:", 0);
        FxWindowText(&s.window, 7, 2, -1, "To:", 0);
        key = FxAppRun(&s.fx, 0);
        FxWindowClose(&s.window, 1);
    }
    FxAppEnd(&s.fx);
    g_report = outer;
    // Printing happens after the window has closed, using the range OnPrint stored.
    if (key != FX_KEY_ESC) {
        TagRepInfo report{};
        report.wide = 1;  // the columns reach past the eightieth
        const PromoReportResult result = PrintPromotions(s.range, report);
        // An error status is reported. A report that opened but printed no row gets nothing-to-do.
        // A report that failed to open shows neither.
        if (!result.status.Ok())
            result.status.Report();
        else if (result.opened && result.rows == 0)
            ShowMessage(bwps::msg::kNothingToDo, MESSAGE_DEFAULT_CONTEXT);
    }
    return 1;
}

}  // namespace
}  // namespace bwps

int RSPromoRepScreen(void*)
{
    return bwps::RunReportScreen();
}

// Exports RSPromoRepScreen under the ordinal shown.
BWPS_ORDINAL(642, RSPromoRepScreen);
