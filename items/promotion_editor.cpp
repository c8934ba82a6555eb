// The promotional-price screen: a transaction's header over its two lists,
// the product lines and the customer lines. The header has two pages:
// "Product Details" (the products the lines are made from, how they are
// priced) and "Customer Details" (every customer, or the customers made
// from a range or typed into their list); Alt+1 and Alt+2 show each. Of
// each range only the pair of fields of the chosen kind is shown. F10
// checks the dates, the lines and the overlap with other transactions and
// writes the whole transaction in one record-manager transaction.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/db_table.h"
#include "bwps/fixed_text.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/promotions.h"
#include "bwps/records/masters.h"
#include "bwps/records/products.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/settings.h"
#include "bwps/stored_text.h"
#include "bwps/string_names.h"
#include "bwps/table.h"
#include "fx.h"
#include "items/grid_screen.h"
#include "items/item_editors.h"

namespace bwps {
namespace {

constexpr int kKeyMenu = 3500;

constexpr int kKeyLookUp = FX_KEY_F5;
constexpr int kKeyDelete = FX_KEY_F6;
constexpr int kKeyReport = FX_KEY_F7;
constexpr int kKeyNew = FX_KEY_F8;  // not used here
constexpr int kKeySave = FX_KEY_F10;
constexpr int kKeyDeleteLine = FX_KEY_SHIFT_F6;
constexpr int kKeyProductPage = FX_KEY_ALT_1;
constexpr int kKeyCustomerPage = FX_KEY_ALT_2;
constexpr int kListChanged = 0x40000;
constexpr int kLineRemoved = 0x80000;
constexpr int kIntoList = FX_GRID_FILLED | FX_RECORD_DONE;

constexpr int kProductPage = 1;
constexpr int kCustomerPage = 2;

// The header: the transaction, then its product part (page 1) and its
// customer part (page 2). Of the range fields, the pair of the chosen kind
// is shown: first and last product codes, vendor codes or departments;
// first and last customer codes, billing groups, departments, cities or
// states.
enum MainField {
    kNumber = 1,
    kStart,
    kEnd,
    kProductKind,
    kProductFirst,  // 5, 6, 7: by product, vendor, department
    kVendorFirst,
    kDeptFirst,
    kProductLast,  // 8, 9, 10
    kVendorLast,
    kDeptLast,
    kDescription,
    kPriceKind,
    kFlat,
    kPercent,
    kLowest,
    kSecondFlag,
    kAllCustomers,
    kCustomerKind,
    kCustomerFirst,  // 19 to 23: by customer, billing group, department, city, state
    kBillingFirst,
    kCustomerDeptFirst,
    kCityFirst,
    kStateFirst,
    kCustomerLast,  // 24 to 28
    kBillingLast,
    kCustomerDeptLast,
    kCityLast,
    kStateLast,
    kMainFields = kStateLast
};
enum LineField {
    kCode = 1,
    kLineText,
    kRegular,
    kLineFlat,
    kLinePercent,
    kLineBlank,
    kPromoPrice
};
enum CustomerLineField {
    kCustomerCode = 1,
    kCustomerName
};

constexpr char kPriceKinds[] = "\x01Price,Flat,Percent";
constexpr char kProductKinds[] = "\x01None,Product,Vendor,Dept";
constexpr char kCustomerKinds[] = "\x01None,Customer,Billing Group,Dept,City,State";
constexpr char kYesNo[] = "\x01Yes,No";

// The first field of the customer pair of a kind (2 and up), and what a
// bound of either range keeps (the text's characters).
int CustomerFirstField(uint8_t kind)
{
    return kCustomerFirst + kind - PROMO_CUSTOMERS_CUSTOMER;
}
size_t ProductWidth(uint8_t kind)
{
    return kind == PROMO_PRODUCTS_VENDOR ? 10 : kind == PROMO_PRODUCTS_DEPT ? 5 : 14;
}
size_t CustomerWidth(uint8_t kind)
{
    switch (kind) {
        case PROMO_CUSTOMERS_CUSTOMER:
            return 10;
        case PROMO_CUSTOMERS_BILLING:
        case PROMO_CUSTOMERS_DEPT:
            return 5;
        case PROMO_CUSTOMERS_STATE:
            return 3;
        default:
            return 14;
    }
}

using text::Put;

std::string Money(double value, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

bool Upward(int key)
{
    return key == FX_KEY_UP || key == FX_KEY_PGUP || key == FX_KEY_SHIFT_TAB ||
           key == FX_KEY_CTRL_HOME;
}

bool AllCustomers(char flag)
{
    return flag == 'Y' || flag == 'y' || flag == 1 || flag == '\0';
}

// A selection that lines were made from: kind and bounds.
struct Selection {
    uint8_t kind = 1;
    std::string first, last;
    bool operator==(const Selection&) const = default;
};

enum class At {
    Header,
    Products,
    Customers
};

struct Screen : items::GridScreen {
    ScreenField mainFields[kMainFields + 1]{};
    ScreenField gridFields[PROMO_GRID_COLUMNS + 1]{};
    FxForm customerGrid{};
    ScreenField customerGridFields[kCustomerName + 1]{};
    At at = At::Header;  // where the cursor is

    Table products{FileNo::Products};
    Table headers{FileNo::PromotionHeader};
    Table productLines{FileNo::PromotionProducts};
    Table general{FileNo::General};
    Table accounts{FileNo::Accounts};
    Table taxes{FileNo::TaxTable};
    Table customerLines{FileNo::PromotionCustomers};
    Table customers{FileNo::Customers};
    Table vendors{FileNo::Vendors};
    PromoScreen promo{};
    PromoTransaction t{};
    std::string shownNumber;
    Selection products_, customers_;  // what the lists were made from
};

Screen* g_screen = nullptr;

// ---- the header

void ShowAmountFields(Screen& s)
{
    const uint8_t kind = s.t.header.PriceKind;
    FxFieldSetState(&s.main, kFlat, kind == PROMO_FLAT ? 0 : 2);
    FxFieldSetState(&s.main, kPercent, kind == PROMO_PERCENT ? 0 : 2);
}

// Shows the pair of range fields of the kind (none for kind 1) and hides
// the others of the range: `pairs` pairs from `first`, the last fields
// `pairs` further on.
void ShowRangePair(FxForm* form, int first, int pairs, uint8_t kind)
{
    for (int i = 0; i < pairs; ++i) {
        const bool shown = kind > 1 && i == kind - 2;
        FxFieldSetState(form, first + i, shown ? 0 : 2);
        FxFieldSetState(form, first + pairs + i, shown ? 0 : 2);
    }
}

// A bound shown: its text, or "First" / "Last" for an open end.
void ShowBound(FxForm* form, int field, const char* value, size_t size, const char* open)
{
    const std::string text = bwps::text::FieldTrim(value, size);
    FxFieldSet(form, field, text.empty() ? open : text.c_str());
}

// A range bound from its field: empty for "First" / "Last", else its
// first `width` characters.
std::string Bound(FxForm* form, int field, size_t width)
{
    if (FxFieldIsEmpty(form, field, 0, nullptr))
        return {};
    return bwps::text::Trim(FxFieldGet(form, field)).substr(0, width);
}

// One of the two ranges of the header: its fields (the pairs from
// `firstField`, one pair a kind from kind 2; the last fields `pairs` further
// on), its kind and its two bounds in the record.
struct Range {
    int firstField, pairs;
    uint8_t& kind;
    char* first;
    char* last;
    size_t size;
    size_t (*width)(uint8_t kind);
};

Range ProductRange(PromotionHeaderRecord& h)
{
    return {kProductFirst,         3,           h.ProductKind, h.ProductFirst, h.ProductLast,
            sizeof h.ProductFirst, ProductWidth};
}
Range CustomerRange(PromotionHeaderRecord& h)
{
    return {
        kCustomerFirst, 5, h.CustomerKind, h.CustomerFirst, h.CustomerLast, sizeof h.CustomerFirst,
        CustomerWidth};
}

// Shows the pair of the range's kind with its bounds and hides the others.
void ShowRange(FxForm* form, const Range& r)
{
    ShowRangePair(form, r.firstField, r.pairs, r.kind);
    if (r.kind > 1) {
        const int first = r.firstField + r.kind - 2;
        ShowBound(form, first, r.first, r.size, "First");
        ShowBound(form, first + r.pairs, r.last, r.size, "Last");
    }
}

// The range's bounds from the fields of its kind (none for kind 1).
void ReadRange(FxForm* form, const Range& r)
{
    const int first = r.firstField + r.kind - 2;
    Put(r.first, r.size, r.kind > 1 ? Bound(form, first, r.width(r.kind)) : "");
    Put(r.last, r.size, r.kind > 1 ? Bound(form, first + r.pairs, r.width(r.kind)) : "");
}

// A kind chosen (the choice's option): when it is another, its pair is
// shown with open bounds. The kind kept.
uint8_t ChangeKind(FxForm* form, const Range& r, int option)
{
    const auto kind = static_cast<uint8_t>(std::clamp(option, 1, r.pairs + 1));
    if (kind != r.kind) {
        r.kind = kind;
        Put(r.first, r.size, "");
        Put(r.last, r.size, "");
        ShowRange(form, r);
    }
    return kind;
}

void ShowProductRange(Screen& s)
{
    ShowRange(&s.main, ProductRange(s.t.header));
}

void ShowCustomerRange(Screen& s)
{
    ShowRange(&s.main, CustomerRange(s.t.header));
}

// "All customers" Yes leaves no customer range: its kind shows None and
// cannot be changed.
void ShowCustomerState(Screen& s)
{
    const bool all = AllCustomers(s.t.header.AllCustomers);
    if (all)
        s.t.header.CustomerKind = PROMO_CUSTOMERS_NONE;
    FxChoiceSet(
        &s.main, kCustomerKind,
        s.t.header.CustomerKind >= 1 && s.t.header.CustomerKind <= 6 ? s.t.header.CustomerKind : 1);
    FxFieldSetDisplayOnly(&s.main, kCustomerKind, all ? 1 : 0);
    ShowCustomerRange(s);
}

void ShowHeader(Screen& s)
{
    PromotionHeaderRecord& h = s.t.header;
    FxFieldSet(&s.main, kNumber, bwps::text::FieldTrim(h.Number, sizeof h.Number).c_str());
    char date[16] = {};
    FxFieldSet(&s.main, kStart, h.StartDate != 0 ? FxDateFormatLong(date, h.StartDate) : "");
    FxFieldSet(&s.main, kEnd, h.EndDate != 0 ? FxDateFormatLong(date, h.EndDate) : "");
    FxFieldSet(&s.main, kDescription,
               bwps::text::FieldTrim(h.Description, sizeof h.Description).c_str());
    FxChoiceSet(&s.main, kPriceKind, h.PriceKind >= 1 && h.PriceKind <= 3 ? h.PriceKind : 1);
    FxFieldSet(&s.main, kFlat, h.PriceKind == PROMO_FLAT ? Money(h.Amount, 4).c_str() : "");
    FxFieldSet(&s.main, kPercent, h.PriceKind == PROMO_PERCENT ? Money(h.Amount, 3).c_str() : "");
    ShowAmountFields(s);
    if (h.ProductKind < 1 || h.ProductKind > 4)
        h.ProductKind = PROMO_PRODUCTS_NONE;
    FxChoiceSet(&s.main, kProductKind, h.ProductKind);
    ShowProductRange(s);
    PutYesNoChoice(&s.main, kLowest, h.Lowest == 'Y' ? 'Y' : 'N');
    PutYesNoChoice(&s.main, kSecondFlag, h.SecondFlag == 'Y' ? 'Y' : 'N');
    PutYesNoChoice(&s.main, kAllCustomers, AllCustomers(h.AllCustomers) ? 'Y' : 'N');
    if (h.CustomerKind < 1 || h.CustomerKind > 6)
        h.CustomerKind = PROMO_CUSTOMERS_NONE;
    ShowCustomerState(s);
}

// The header's own fields from the screen (the dates only when valid).
void ScreenToHeader(Screen& s)
{
    PromotionHeaderRecord& h = s.t.header;
    const char* start = FxFieldGet(&s.main, kStart);
    h.StartDate = FxDateCheck(start) ? FxDateParse(start) : 0;
    const char* end = FxFieldGet(&s.main, kEnd);
    h.EndDate = FxDateCheck(end) ? FxDateParse(end) : 0;
    Put(h.Description, sizeof h.Description, bwps::text::Trim(FxFieldGet(&s.main, kDescription)));
    h.PriceKind = static_cast<uint8_t>(std::clamp(FxChoiceGet(&s.main, kPriceKind), 1, 3));
    if (h.PriceKind == PROMO_FLAT)
        h.Amount = std::atof(FxFieldGet(&s.main, kFlat));
    else if (h.PriceKind == PROMO_PERCENT)
        h.Amount = std::atof(FxFieldGet(&s.main, kPercent));
    else
        h.Amount = 0.0;
    h.ProductKind = static_cast<uint8_t>(std::clamp(FxChoiceGet(&s.main, kProductKind), 1, 4));
    ReadRange(&s.main, ProductRange(h));
    h.Lowest = static_cast<char>(ReadYesNoChoice(&s.main, kLowest));
    h.SecondFlag = static_cast<char>(ReadYesNoChoice(&s.main, kSecondFlag));
    h.AllCustomers = static_cast<char>(ReadYesNoChoice(&s.main, kAllCustomers));
    h.CustomerKind =
        AllCustomers(h.AllCustomers)
            ? static_cast<uint8_t>(PROMO_CUSTOMERS_NONE)
            : static_cast<uint8_t>(std::clamp(FxChoiceGet(&s.main, kCustomerKind), 1, 6));
    ReadRange(&s.main, CustomerRange(h));
}

Selection ProductSelection(const PromotionHeaderRecord& h)
{
    return {h.ProductKind, bwps::text::FieldTrim(h.ProductFirst, sizeof h.ProductFirst),
            bwps::text::FieldTrim(h.ProductLast, sizeof h.ProductLast)};
}
Selection CustomerSelection(const PromotionHeaderRecord& h)
{
    return {h.CustomerKind, bwps::text::FieldTrim(h.CustomerFirst, sizeof h.CustomerFirst),
            bwps::text::FieldTrim(h.CustomerLast, sizeof h.CustomerLast)};
}

// The transaction on screen differs from what was stored or started:
// lines kept, made again or taken out count as typed work, which Esc then
// asks before dropping (the header's fields the screen marks itself).
void MarkChanged(Screen& s)
{
    FxFormSetChanged(&s.main, 1);
}

// A row kept into its list: a new line, or one typed on, marks the
// transaction changed.
template <class Line>
bool PutRow(Screen& s, FxForm* grid, const Line& row)
{
    if (FxGridCurrent(grid) == nullptr || FxFormChanged(grid) == 1)
        MarkChanged(s);
    return items::PutGridRow(&s.fx, grid, row);
}

// The product lines made again when the selection changed; else the
// price kind applied to them. 1 regenerated, 0 unchanged, -1 failed.
int RegenerateProducts(Screen& s)
{
    const Selection now = ProductSelection(s.t.header);
    if (now.kind > PROMO_PRODUCTS_NONE && !(now == s.products_)) {
        const int done = GeneratePromoProductLines(&s.t);
        MarkAllPromoLines(&s.t);
        FxGridRedraw(&s.grid);
        MarkChanged(s);
        if (!done)
            return -1;
        s.products_ = now;
        return 1;
    }
    MarkAllPromoLines(&s.t);
    FxGridRedraw(&s.grid);
    return 0;
}

int RegenerateCustomers(Screen& s)
{
    const Selection now = CustomerSelection(s.t.header);
    if (now.kind > PROMO_CUSTOMERS_NONE && !(now == s.customers_)) {
        MarkChanged(s);
        if (!GeneratePromoCustomerLines(&s.t))
            return -1;
        s.customers_ = now;
        return 1;
    }
    return 0;
}

void NewTransaction(Screen& s, bool proposeNumber)
{
    InitPromoHeader(&s.t, proposeNumber ? 1 : 0);
    s.t.existing = 0;
    s.t.position = 0;
    FxGridEmpty(&s.grid);
    FxGridEmpty(&s.customerGrid);
    s.products_ = Selection{};
    s.customers_ = Selection{};
    ShowHeader(s);
    MarkAllPromoLines(&s.t);
    FxSetKeyState(&s.main, kKeyDelete, 0);
}

int OnNewRecord(void*)
{
    Screen& s = *g_screen;
    NewTransaction(s, false);
    s.shownNumber.clear();
    s.at = At::Header;
    FxGridActivate(&s.grid);
    FxFormShowPage(&s.main, kProductPage);
    return FX_GO_ON;
}

int OnMainEnter(void*)
{
    g_screen->at = At::Header;
    FxSetKeyState(&g_screen->main, kKeyDeleteLine, 0);
    return FX_GO_ON;
}

int OnNumberEnter(void*)
{
    Screen& s = *g_screen;
    OnMainEnter(nullptr);
    s.shownNumber = bwps::text::Trim(FxFieldGet(&s.main, kNumber));
    return FX_GO_ON;
}

std::string NumberText(const std::string& typed)
{
    char text[16] = {};
    std::snprintf(text, sizeof text, "%s", typed.c_str());
    return bwps::text::Trim(FxRightAlignNumber(text, 10));
}

// Reads a header by its number: the status.
Status ReadHeader(Screen& s, const std::string& number, PromotionHeaderRecord& out)
{
    KeyBuffer key;
    key.Clear();
    char text[16] = {};
    std::snprintf(text, sizeof text, "%s", number.c_str());
    FxRightAlignNumber(text, 10);
    std::memcpy(key.bytes, text, std::min<size_t>(std::strlen(text), 10));
    return s.headers.Get(B_GET_EQUAL, key, out);
}

int OnNumberExit(void*)
{
    Screen& s = *g_screen;
    const std::string typed = bwps::text::Trim(FxFieldGet(&s.main, kNumber));
    if (!typed.empty()) {
        const std::string number = NumberText(typed);
        if (number == s.shownNumber) {
            FxFieldSet(&s.main, kNumber, number.c_str());
            return FX_GO_ON;
        }
        PromotionHeaderRecord found{};
        const Status st = ReadHeader(s, number, found);
        if (st.Ok() && found.Removed == 'Y') {
            ShowMessage(bwps::msg::kPromotionalPricesRemoved, MESSAGE_DEFAULT_CONTEXT);
            return FX_RECORD_DONE;
        }
        if (st.Ok()) {
            s.t.header = found;
            s.t.existing = 1;
            uint32_t position = 0;
            s.headers.Position(position);
            s.t.position = position;
            s.products_ = ProductSelection(found);
            s.customers_ = CustomerSelection(found);
            ShowHeader(s);
            LoadPromoProductLines(&s.t);
            LoadPromoCustomerLines(&s.t);
            MarkAllPromoLines(&s.t);
            FxGridRedraw(&s.grid);
            FxGridRedraw(&s.customerGrid);
            s.shownNumber = number;
            FxSetKeyState(&s.main, kKeyDelete, 1);
            // the transaction as stored: nothing to lose by leaving yet
            FxFormSetChanged(&s.main, 0);
            return FX_GRID_FILLED;
        }
        if (st.NotFound()) {
            ShowMessage(bwps::msg::kNoTransaction, MESSAGE_DEFAULT_CONTEXT);
            FxFieldSet(&s.main, kNumber, s.shownNumber.c_str());
            return FX_STAY;
        }
        st.Report();
        return FX_STAY;
    }
    // empty: a new transaction with the next number proposed
    const std::string previous = s.shownNumber;
    NewTransaction(s, true);
    const std::string proposed = bwps::text::FieldTrim(s.t.header.Number, sizeof s.t.header.Number);
    PromotionHeaderRecord found{};
    const Status st = proposed.empty()
                          ? Status{B_KEY_NOT_FOUND, B_GET_EQUAL, FileNo::PromotionHeader}
                          : ReadHeader(s, proposed, found);
    if (st.Ok()) {
        ShowMessage(bwps::msg::kNumberUsed, MESSAGE_DEFAULT_CONTEXT);
        FxFieldSet(&s.main, kNumber, previous.c_str());
        return FX_STAY;
    }
    if (!st.NotFound()) {
        st.Report();
        return FX_STAY;
    }
    s.shownNumber = proposed;
    return FX_GRID_FILLED;
}

int DateExit(int field)
{
    Screen& s = *g_screen;
    const char* text = FxFieldGet(&s.main, field);
    if (Upward(s.fx.key) && bwps::text::Trim(text).empty())
        return FX_GO_ON;
    if (bwps::text::Trim(text).empty() && s.fx.key == kKeySave)
        return FX_GO_ON;
    if (!FxDateCheck(text)) {
        ShowMessage(bwps::msg::kBadDate, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    const int32_t date = FxDateParse(text);
    if (field == kStart)
        s.t.header.StartDate = date;
    else
        s.t.header.EndDate = date;
    return FX_GO_ON;
}

int OnStartExit(void*)
{
    return DateExit(kStart);
}
int OnEndExit(void*)
{
    return DateExit(kEnd);
}

int OnPriceKindExit(void*)
{
    Screen& s = *g_screen;
    const uint8_t kind = static_cast<uint8_t>(std::clamp(FxChoiceGet(&s.main, kPriceKind), 1, 3));
    if (kind != s.t.header.PriceKind) {
        s.t.header.PriceKind = kind;
        s.t.header.Amount = 0.0;
        FxFieldSet(&s.main, kFlat, "");
        FxFieldSet(&s.main, kPercent, "");
    }
    ShowAmountFields(s);
    MarkAllPromoLines(&s.t);
    FxGridRedraw(&s.grid);
    return FX_GO_ON;
}

int OnAmountExit(void*)
{
    Screen& s = *g_screen;
    s.t.header.Amount =
        std::atof(FxFieldGet(&s.main, s.t.header.PriceKind == PROMO_PERCENT ? kPercent : kFlat));
    return FX_GO_ON;
}

// A range kind chosen: the pair of its fields shown with "First" and
// "Last" in them.
int OnProductKindExit(void*)
{
    Screen& s = *g_screen;
    ChangeKind(&s.main, ProductRange(s.t.header), FxChoiceGet(&s.main, kProductKind));
    return FX_GO_ON;
}

int OnRangeEnter(void*)
{
    OnMainEnter(nullptr);
    return SetupRangeFields(&g_screen->main);
}

// A bound left empty shows "First" or "Last" again.
void RefillBound(FxForm* form, bool first)
{
    const int field = form->currentField;
    if (bwps::text::Trim(FxFieldGet(form, field)).empty())
        SetRangeField(form, first ? "First" : "Last", field);
}

int OnProductBoundExit(void*)
{
    FxForm* form = &g_screen->main;
    RefillBound(form, form->currentField < kProductLast);
    return FX_GO_ON;
}

// Leaving the product part forward: the lines made again when their
// selection changed, then the cursor into them.
int OnSecondFlagExit(void*)
{
    Screen& s = *g_screen;
    const int key = s.fx.key;
    if (Upward(key) || key == kKeySave || key == FX_KEY_ESC)
        return FX_GO_ON;
    ScreenToHeader(s);
    if (RegenerateProducts(s) < 0)
        return FX_STAY;
    FxGridActivate(&s.grid);
    return kIntoList;
}

// "All customers": Yes leaves no customer range and no customer lines;
// going back from it goes into the product lines.
int OnAllCustomersExit(void*)
{
    Screen& s = *g_screen;
    const int key = s.fx.key;
    s.t.header.AllCustomers = static_cast<char>(ReadYesNoChoice(&s.main, kAllCustomers));
    const bool all = AllCustomers(s.t.header.AllCustomers);
    if (all) {
        Put(s.t.header.CustomerFirst, sizeof s.t.header.CustomerFirst, "");
        Put(s.t.header.CustomerLast, sizeof s.t.header.CustomerLast, "");
        FxGridEmpty(&s.customerGrid);
        s.customers_ = Selection{};
    }
    ShowCustomerState(s);
    if (Upward(key)) {
        FxGridActivate(&s.grid);
        return kIntoList;
    }
    if (all && key != kKeySave && key != FX_KEY_ESC) {
        // nothing more to choose: back to the top for the save
        FxFocusField(&s.main, kNumber);
    }
    return FX_GO_ON;
}

int IntoCustomers(Screen& s)
{
    ScreenToHeader(s);
    if (RegenerateCustomers(s) < 0)
        return FX_STAY;
    FxGridActivate(&s.customerGrid);
    return kIntoList;
}

int OnCustomerKindExit(void*)
{
    Screen& s = *g_screen;
    const uint8_t kind =
        ChangeKind(&s.main, CustomerRange(s.t.header), FxChoiceGet(&s.main, kCustomerKind));
    const int key = s.fx.key;
    if (kind > PROMO_CUSTOMERS_NONE || Upward(key) || key == kKeySave || key == FX_KEY_ESC)
        return FX_GO_ON;
    return IntoCustomers(s);
}

int OnCustomerBoundExit(void*)
{
    Screen& s = *g_screen;
    FxForm* form = &s.main;
    const bool last = form->currentField >= kCustomerLast;
    RefillBound(form, !last);
    const int key = s.fx.key;
    if (!last || Upward(key) || key == kKeySave || key == FX_KEY_ESC)
        return FX_GO_ON;
    return IntoCustomers(s);
}

// The last field of the customer part that takes input: the last bound of
// its range, else its kind, else "All customers".
int LastCustomerField(const Screen& s)
{
    const PromotionHeaderRecord& h = s.t.header;
    if (AllCustomers(h.AllCustomers))
        return kAllCustomers;
    return h.CustomerKind > PROMO_CUSTOMERS_NONE ? CustomerFirstField(h.CustomerKind) + 5
                                                 : kCustomerKind;
}

// The cursor back to a header field from a list.
int BackToHeader(Screen& s, int field)
{
    FxFocusField(&s.main, field);
    return FX_MAIN_FORM_AT;
}

// ---- the product list

void ShowLine(Screen& s, const PromotionProductLine& l)
{
    const std::string code = bwps::text::FieldTrim(l.Code, sizeof l.Code);
    FxFieldSet(&s.grid, kCode, code.c_str());
    char text[32] = {};
    if (!code.empty())
        GetActiveProductDescription(&s.t, code.c_str(), text);
    FxFieldSet(&s.grid, kLineText, text);
    const bool priced = !code.empty();
    FxFieldSet(&s.grid, kRegular, priced ? Money(l.RegularPrice, 4).c_str() : "");
    FxFieldSet(&s.grid, kLineFlat,
               priced && l.PriceKind == PROMO_FLAT ? Money(l.Amount, 4).c_str() : "");
    FxFieldSet(&s.grid, kLinePercent,
               priced && l.PriceKind == PROMO_PERCENT ? Money(l.Amount, 3).c_str() : "");
    FxFieldSet(&s.grid, kLineBlank, "");
    FxFieldSet(&s.grid, kPromoPrice, priced ? Money(l.PromoPrice, 4).c_str() : "");
}

PromotionProductLine FreshLine(const PromotionHeaderRecord& h)
{
    PromotionProductLine l{};
    std::memcpy(l.Number, h.Number, sizeof l.Number);
    l.StartDate = h.StartDate;
    l.EndDate = h.EndDate;
    l.PriceKind = h.PriceKind;
    l.Amount = h.PriceKind == PROMO_PRICE ? 0.0 : h.Amount;
    l.Lowest = h.Lowest;
    return l;
}

int OnLineEnter(void*)
{
    Screen& s = *g_screen;
    s.at = At::Products;
    ScreenToHeader(s);
    const auto* line = static_cast<const PromotionProductLine*>(FxGridCurrent(&s.grid));
    if (line == nullptr) {
        s.t.productLine = FreshLine(s.t.header);
        FxSetKeyState(&s.main, kKeyDeleteLine, 0);
    } else {
        s.t.productLine = *line;
        FxSetKeyState(&s.main, kKeyDeleteLine, 1);
    }
    ShowLine(s, s.t.productLine);
    return FX_GO_ON;
}

int OnLineShow(void*)
{
    Screen& s = *g_screen;
    if (const auto* line = static_cast<const PromotionProductLine*>(FxGridCurrent(&s.grid)))
        ShowLine(s, *line);
    return FX_GO_ON;
}

// A product by its code (key 0), else by the vendor's code (key 2) unless
// the product prints its own code; 0 found, else the status.
int FindProduct(Screen& s, const std::string& code, TagProduct& p)
{
    CDbTblActiveProd reader(s.products.Handle());
    int keptKey = 0, second = 0;
    reader.GetDefaults(&keptKey, &second);
    uint8_t key[256] = {};
    std::memcpy(key, code.data(), std::min<size_t>(code.size(), 14));
    reader.SelectIndex(0);
    int status = reader.Read(B_GET_EQUAL, key, &p, static_cast<int16_t>(sizeof p));
    if (status == B_KEY_NOT_FOUND || status == DB_INACTIVE_RECORD) {
        std::memset(key, 0, sizeof key);
        std::memcpy(key, code.data(), std::min<size_t>(code.size(), 14));
        reader.SelectIndex(2);
        status = reader.Read(B_GET_EQUAL, key, &p, static_cast<int16_t>(sizeof p));
        // a product printed with its own code is not found by its vendor's
        if (status == 0 &&
            bwps::text::FlagMeaning(FileNo::Products, offsetof(TagProduct, CodePrinted),
                                    p.CodePrinted) == 'Y')
            status = B_KEY_NOT_FOUND;
    }
    reader.SelectIndex(keptKey);
    return status;
}

// The answer to the read of a line's code: FX_GO_ON when found; a code not
// on file (or inactive) shows the message, another status is reported.
int CodeReadAnswer(int status, int missing, FileNo file)
{
    if (status == B_KEY_NOT_FOUND || status == DB_INACTIVE_RECORD) {
        ShowMessage(missing, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    if (status != 0) {
        Status{status, B_GET_EQUAL, file}.Report();
        return FX_STAY;
    }
    return FX_GO_ON;
}

int OnCodeExit(void*)
{
    Screen& s = *g_screen;
    PromotionProductLine& l = s.t.productLine;
    const std::string code = bwps::text::Trim(FxFieldGet(&s.grid, kCode));
    const std::string had = bwps::text::FieldTrim(l.Code, sizeof l.Code);
    if (code == had)
        return FX_GO_ON;
    if (code.empty()) {
        ShowMessage(bwps::msg::kNoItem, MESSAGE_DEFAULT_CONTEXT);
        FxFieldSet(&s.grid, kCode, had.c_str());
        return FX_STAY;
    }
    TagProduct p{};
    if (CodeReadAnswer(FindProduct(s, code, p), bwps::msg::kNotOnFile, FileNo::Products) !=
        FX_GO_ON)
        return FX_STAY;
    l = FreshLine(s.t.header);
    std::memcpy(l.Code, p.Code, sizeof l.Code);
    l.RegularPrice = p.Amounts[PRODUCT_PRICE];
    l.PromoPrice = ComputePromoPrice(&l);
    ShowLine(s, l);
    return FX_GO_ON;
}

int OnRegularExit(void*)
{
    Screen& s = *g_screen;
    s.t.productLine.RegularPrice = std::atof(FxFieldGet(&s.grid, kRegular));
    return FX_GO_ON;
}

int OnLineAmountExit(void*)
{
    Screen& s = *g_screen;
    PromotionProductLine& l = s.t.productLine;
    const int field = s.grid.currentField;
    const double value = std::atof(FxFieldGet(&s.grid, field));
    if (value != l.Amount) {
        l.Amount = value;
        l.PromoPrice = ComputePromoPrice(&l);
        FxFieldSet(&s.grid, kPromoPrice, Money(l.PromoPrice, 4).c_str());
    }
    return FX_GO_ON;
}

int OnPromoPriceExit(void*)
{
    Screen& s = *g_screen;
    s.t.productLine.PromoPrice = std::atof(FxFieldGet(&s.grid, kPromoPrice));
    return FX_GO_ON;
}

// The row on screen into its line; a new row with a code is appended.
// False when the list could not take it.
bool KeepRow(Screen& s)
{
    PromotionProductLine& l = s.t.productLine;
    if (bwps::text::FieldTrim(l.Code, sizeof l.Code).empty())
        return true;
    l.RegularPrice = std::atof(FxFieldGet(&s.grid, kRegular));
    if (l.PriceKind == PROMO_FLAT)
        l.Amount = std::atof(FxFieldGet(&s.grid, kLineFlat));
    else if (l.PriceKind == PROMO_PERCENT)
        l.Amount = std::atof(FxFieldGet(&s.grid, kLinePercent));
    l.PromoPrice = std::atof(FxFieldGet(&s.grid, kPromoPrice));
    return PutRow(s, &s.grid, l);
}

// Leaving a row: up from the first row goes back to the product part's
// last field, on past the empty row after the last line to the customer
// part.
int OnLineLeave(void*)
{
    Screen& s = *g_screen;
    const int key = s.fx.key;
    const bool fresh = FxGridCurrent(&s.grid) == nullptr;
    const bool firstRow = items::OnFirstLine(&s.grid);
    if (fresh && bwps::text::Trim(FxFieldGet(&s.grid, kCode)).empty()) {
        if (key == kKeySave || key == FX_KEY_ESC || key == kKeyDelete)
            return FX_RECORD_DONE;
        if (Upward(key))
            return firstRow ? BackToHeader(s, kSecondFlag) : FX_RECORD_DONE;
        return BackToHeader(s, kAllCustomers);
    }
    if (!KeepRow(s))
        return FX_STAY;
    return Upward(key) && firstRow ? BackToHeader(s, kSecondFlag) : FX_RECORD_DONE;
}

// ---- the customer list

void ShowCustomerLine(Screen& s, const PromotionCustomerLine& l)
{
    const std::string code = bwps::text::FieldTrim(l.Customer, sizeof l.Customer);
    FxFieldSet(&s.customerGrid, kCustomerCode, code.c_str());
    FxFieldSet(&s.customerGrid, kCustomerName,
               code.empty() ? "" : GetPromoCustomerName(&s.t, code.c_str()).c_str());
}

int OnCustomerLineEnter(void*)
{
    Screen& s = *g_screen;
    s.at = At::Customers;
    const auto* line = static_cast<const PromotionCustomerLine*>(FxGridCurrent(&s.customerGrid));
    s.t.customerLine = line != nullptr ? *line : PromotionCustomerLine{};
    FxSetKeyState(&s.main, kKeyDeleteLine, line != nullptr ? 1 : 0);
    ShowCustomerLine(s, s.t.customerLine);
    return FX_GO_ON;
}

int OnCustomerLineShow(void*)
{
    Screen& s = *g_screen;
    if (const auto* line =
            static_cast<const PromotionCustomerLine*>(FxGridCurrent(&s.customerGrid)))
        ShowCustomerLine(s, *line);
    return FX_GO_ON;
}

int OnCustomerCodeExit(void*)
{
    Screen& s = *g_screen;
    PromotionCustomerLine& l = s.t.customerLine;
    const std::string code = bwps::text::Trim(FxFieldGet(&s.customerGrid, kCustomerCode));
    const std::string had = bwps::text::FieldTrim(l.Customer, sizeof l.Customer);
    if (code == had)
        return FX_GO_ON;
    if (code.empty()) {
        // clearing the code takes the line out
        if (FxGridCurrent(&s.customerGrid) == nullptr)
            return FX_GO_ON;
        FxGridLine(&s.fx, &s.customerGrid, nullptr, items::kRemoveLine);
        MarkChanged(s);
        return kLineRemoved | FX_RECORD_DONE;
    }
    CustomerRecord c{};
    CDbTblActiveCust reader(s.customers.Handle());
    int keptKey = 0, second = 0;
    reader.GetDefaults(&keptKey, &second);
    reader.SelectIndex(0);
    uint8_t key[256] = {};
    std::memcpy(key, code.data(), std::min<size_t>(code.size(), 10));
    const int status = reader.Read(B_GET_EQUAL, key, &c, static_cast<int16_t>(sizeof c));
    reader.SelectIndex(keptKey);
    if (CodeReadAnswer(status, bwps::msg::kNoCustomer, FileNo::Customers) != FX_GO_ON)
        return FX_STAY;
    std::memcpy(l.Customer, c.Code, sizeof l.Customer);
    ShowCustomerLine(s, l);
    return FX_GO_ON;
}

bool KeepCustomerRow(Screen& s)
{
    const PromotionCustomerLine& l = s.t.customerLine;
    if (bwps::text::FieldTrim(l.Customer, sizeof l.Customer).empty())
        return true;
    return PutRow(s, &s.customerGrid, l);
}

// Leaving a row: up from the first row goes back to the customer part's
// last field; the empty row after the last line is left only upward.
int OnCustomerLineLeave(void*)
{
    Screen& s = *g_screen;
    const int key = s.fx.key;
    const bool firstRow = items::OnFirstLine(&s.customerGrid);
    if (FxGridCurrent(&s.customerGrid) == nullptr &&
        bwps::text::Trim(FxFieldGet(&s.customerGrid, kCustomerCode)).empty()) {
        if (key == kKeySave || key == FX_KEY_ESC || key == kKeyDelete)
            return FX_RECORD_DONE;
        if (Upward(key))
            return firstRow ? BackToHeader(s, LastCustomerField(s)) : FX_RECORD_DONE;
        return FX_STAY;
    }
    if (!KeepCustomerRow(s))
        return FX_STAY;
    return Upward(key) && firstRow ? BackToHeader(s, LastCustomerField(s)) : FX_RECORD_DONE;
}

// Shift+F6: the line of the row with the cursor out of its list.
int OnDeleteLine(void*)
{
    Screen& s = *g_screen;
    FxForm* grid = s.at == At::Products    ? &s.grid
                   : s.at == At::Customers ? &s.customerGrid
                                           : nullptr;
    if (grid == nullptr || FxGridCurrent(grid) == nullptr)
        return FX_STAY;
    FxGridLine(&s.fx, grid, nullptr, items::kRemoveLine);
    MarkChanged(s);
    return kLineRemoved | FX_RECORD_DONE;
}

// ---- the pages

// Alt+1 and Alt+2: the page of the product or the customer part; from a
// list, the cursor goes to the page's first field.
int ShowPage(int page)
{
    Screen& s = *g_screen;
    if (s.at != At::Header)
        return BackToHeader(s, page == kProductPage ? kProductKind : kAllCustomers);
    if (FxFormPage(&s.main) != page)
        FxPostKey(page == kProductPage ? FX_KEY_PGUP : FX_KEY_PGDN);
    return FX_STAY;
}

int OnProductPageKey(void*)
{
    return ShowPage(kProductPage);
}
int OnCustomerPageKey(void*)
{
    return ShowPage(kCustomerPage);
}

// ---- keys of the transaction

std::vector<PromotionProductLine> ProductLines(Screen& s)
{
    return items::GridLines<PromotionProductLine>(&s.grid);
}

std::vector<PromotionCustomerLine> CustomerLines(Screen& s)
{
    return items::GridLines<PromotionCustomerLine>(&s.customerGrid);
}

int Refuse(Screen& s, int message, int field)
{
    ShowMessage(message, MESSAGE_DEFAULT_CONTEXT);
    FxFocusField(&s.main, field);
    return s.at != At::Header ? FX_MAIN_FORM_AT : FX_STAY_FOCUSED;
}

// The row with the cursor into its list before a save.
bool KeepCurrentRow(Screen& s)
{
    if (s.at == At::Products)
        return KeepRow(s);
    if (s.at == At::Customers)
        return OnCustomerCodeExit(nullptr) == FX_GO_ON && KeepCustomerRow(s);
    return true;
}

// The answer of a save that made a list again, for a look at it first.
int Regenerated(Screen& s, At list)
{
    return s.at == list ? kListChanged | FX_STAY : FX_STAY;
}

int OnSave(void*)
{
    Screen& s = *g_screen;
    if (s.t.header.Removed == 'Y')
        return Refuse(s, bwps::msg::kPromotionalPricesRemoved, kNumber);
    // A number typed over and not yet left is settled as leaving the field
    // settles it (a stored transaction is shown, any other number refused)
    // instead of saving the transaction on screen under its own number.
    const std::string typed = bwps::text::Trim(FxFieldGet(&s.main, kNumber));
    if (s.at == At::Header && !typed.empty() && NumberText(typed) != s.shownNumber) {
        const int answer = OnNumberExit(nullptr);
        if (answer != FX_STAY)
            return answer;
        FxFocusField(&s.main, kNumber);
        return FX_STAY_FOCUSED;
    }
    if (!KeepCurrentRow(s))
        return FX_STAY;
    ScreenToHeader(s);
    PromotionHeaderRecord& h = s.t.header;
    for (int field : {kStart, kEnd}) {
        const std::string text = bwps::text::Trim(FxFieldGet(&s.main, field));
        if (text.empty())
            return Refuse(s, bwps::msg::kEmptyDate, field);
        if (!FxDateCheck(text.c_str()))
            return Refuse(s, bwps::msg::kBadDate, field);
    }
    if (h.EndDate < h.StartDate)
        return Refuse(s, bwps::msg::kEndBeforeStart, kStart);
    // a changed selection makes the lines again for a look before saving
    const int products = RegenerateProducts(s);
    if (products != 0)
        return products < 0 ? FX_STAY : Regenerated(s, At::Products);
    const std::vector<PromotionProductLine> lines = ProductLines(s);
    if (lines.empty())
        return Refuse(s, bwps::msg::kNoProductLines, kProductKind);
    const std::vector<PromotionCustomerLine> customers = CustomerLines(s);
    const std::string number =
        s.t.existing ? bwps::text::FieldTrim(h.Number, sizeof h.Number) : std::string();
    const int conflict =
        FindPromoOverlap(h, number, lines, customers, s.headers, s.productLines, s.customerLines);
    if (conflict >= 0) {
        ShowMessage(bwps::msg::kPromotionalPricesOverlap, MESSAGE_DEFAULT_CONTEXT);
        FxGridActivate(&s.grid);
        FxGridSetRow(&s.grid, conflict);
        return s.at == At::Products ? kListChanged | FX_STAY : kIntoList;
    }
    const int regenerated = RegenerateCustomers(s);
    if (regenerated != 0)
        return regenerated < 0 ? FX_STAY : Regenerated(s, At::Customers);
    if (!AllCustomers(h.AllCustomers) && customers.empty())
        return Refuse(s, bwps::msg::kNoCustomerLines, LastCustomerField(s));
    const Status st = SavePromotion(s.t, lines, customers);
    if (!st.Ok()) {
        st.Report();
        return FX_STAY;
    }
    FxShowStatusText("Saved.");
    return kListChanged | FX_RECORD_DONE_MAIN;
}

int OnDelete(void*)
{
    Screen& s = *g_screen;
    if (!s.t.existing)
        return FX_STAY;
    int choice = 1;
    AskMessage(bwps::msg::kPromotionalPricesDeleteQuestion, MESSAGE_DEFAULT_CONTEXT, &choice,
               MESSAGE_BUTTONS_YES_NO, LibraryColorSets() + 5 * COLOR_SET_SIZE, -1, -1, 0, 0, 0);
    if (choice != 1)
        return FX_STAY;
    if (s.at == At::Header)
        ScreenToHeader(s);
    if (!DeleteDiscardedPromoDetails(&s.t))
        return FX_STAY;
    return kListChanged | FX_RECORD_DONE_MAIN;
}

int OnReport(void*)
{
    RSPromoRepScreen(&g_screen->fx);
    return FX_STAY;
}

// ---- F5

// F5 on a department bound: the ledger's accounts (an interfaced store's),
// the department of the account picked when the ledger takes it.
int PickDepartment(Screen& s, int field, const char* start)
{
    return items::PickAccount(&s.main, &s.fx, field, s.accounts, s.interfaced, start ? start : "",
                              true);
}

// The customer column whose values a customer range of the kind picks
// from, and the title of its list; false for a kind with a lookup of its
// own.
bool CustomerValueColumn(int kind, int& column, int& title)
{
    switch (kind) {
        case PROMO_CUSTOMERS_BILLING:
            column = 10, title = 528;
            return true;
        case PROMO_CUSTOMERS_CITY:
            column = 58, title = 529;
            return true;
        case PROMO_CUSTOMERS_STATE:
            column = 59, title = 530;
            return true;
        default:
            return false;
    }
}

// The customer code picked from the customers' list, or false.
bool PickCustomer(Screen& s, const std::string& start, std::string& code)
{
    CustomerRecord c{};
    if (FlyCustomers(start.empty() ? nullptr : start.c_str(), 0, s.customers.Handle(), &c, 4, 14,
                     13, 50, nullptr, 1) != 1)
        return false;
    code = bwps::text::FieldTrim(c.Code, sizeof c.Code);
    return true;
}

// F5 on the lines looks up their code; on the header, the promotions by
// number and the bounds of a range by its kind.
int LooksUp(void*, FxForm* form, int field)
{
    if (g_screen == nullptr)
        return 1;
    const Screen& s = *g_screen;
    if (form == &s.grid)
        return field == kCode;
    if (form == &s.customerGrid)
        return field == kCustomerCode;
    return field == kNumber || (field >= kProductFirst && field <= kDeptLast) ||
           (field >= kCustomerFirst && field <= kStateLast);
}

int OnProductLookUp(Screen& s)
{
    const std::string start = bwps::text::Trim(FxFieldGet(&s.grid, kCode));
    TagProduct p{};
    if (FlyProducts(start.empty() ? nullptr : start.c_str(), 0, s.products.Handle(), &p, 4, 9, 13,
                    60, nullptr, 1) != 1)
        return FX_STAY;
    FxFieldSet(&s.grid, kCode, bwps::text::FieldTrim(p.Code, sizeof p.Code).c_str());
    const int answer = OnCodeExit(nullptr);
    return answer == FX_GO_ON ? FX_LOOKUP_SET : answer;
}

int OnCustomerLineLookUp(Screen& s)
{
    std::string code;
    if (!PickCustomer(s, bwps::text::Trim(FxFieldGet(&s.customerGrid, kCustomerCode)), code))
        return FX_STAY;
    FxFieldSet(&s.customerGrid, kCustomerCode, code.c_str());
    const int answer = OnCustomerCodeExit(nullptr);
    return answer == FX_GO_ON ? FX_LOOKUP_SET : answer;
}

int OnLookUp(void*)
{
    Screen& s = *g_screen;
    if (s.at == At::Products)
        return OnProductLookUp(s);
    if (s.at == At::Customers)
        return OnCustomerLineLookUp(s);
    const int field = s.main.currentField;
    const std::string typed = bwps::text::Trim(FxFieldGet(&s.main, field));
    const char* start =
        typed.empty() || typed == "First" || typed == "Last" ? nullptr : typed.c_str();
    if (field == kNumber) {
        PromotionHeaderRecord h{};
        if (FlyPromoPrices(start, 0, s.headers.Handle(), &h, 4, 9, 13, 60, nullptr) != 1)
            return FX_STAY;
        FxFieldSet(&s.main, kNumber, bwps::text::FieldTrim(h.Number, sizeof h.Number).c_str());
        const int answer = OnNumberExit(nullptr);
        return answer == FX_GO_ON || answer == FX_GRID_FILLED ? FX_LOOKUP_SET : answer;
    }
    switch (field) {
        case kProductFirst:
        case kProductLast:
            return items::PickProductCode(&s.main, field, start, s.products);
        case kVendorFirst:
        case kVendorLast: {
            if (!s.interfaced) {
                ShowMessage(bwps::msg::kNotInterfaced, MESSAGE_DEFAULT_CONTEXT);
                return FX_STAY;
            }
            uint8_t vendor[1024] = {};
            if (FlyVendors(start, 0, s.vendors.Handle(), vendor, 4, 16, 13, 49, nullptr, 0) != 1)
                return FX_STAY;
            FxFieldSet(&s.main, field,
                       bwps::text::FieldTrim(reinterpret_cast<const char*>(vendor), 11).c_str());
            return FX_LOOKUP_SET;
        }
        case kDeptFirst:
        case kDeptLast:
        case kCustomerDeptFirst:
        case kCustomerDeptLast:
            return PickDepartment(s, field, start);
        case kCustomerFirst:
        case kCustomerLast: {
            std::string code;
            if (!PickCustomer(s, start != nullptr ? start : "", code))
                return FX_STAY;
            FxFieldSet(&s.main, field, code.c_str());
            return FX_LOOKUP_SET;
        }
        default:
            break;
    }
    int column = 0, title = 0;
    const int kind = field >= kCustomerLast ? field - kCustomerLast + PROMO_CUSTOMERS_CUSTOMER
                                            : field - kCustomerFirst + PROMO_CUSTOMERS_CUSTOMER;
    if (field < kCustomerFirst || !CustomerValueColumn(kind, column, title))
        return FX_STAY;
    char value[64] = {};
    std::snprintf(value, sizeof value, "%s", start != nullptr ? start : "");
    CCustLookDlg values(column, title);
    if (!values.LookUp(value))
        return FX_STAY;
    FxFieldSet(&s.main, field, bwps::text::Trim(value).c_str());
    return FX_LOOKUP_SET;
}

// ---- the screen

void BuildFields(Screen& s)
{
    ScreenField* m = s.mainFields;
    m[0] = Field(kNumber, 1, 16, "%-10sC")
               .Prompt(str::kPromotionNumber)
               .Entry(OnNumberEnter)
               .Exit(OnNumberExit);
    m[1] = Field(kStart, 2, 16, "nn/nn/nnnn")
               .Prompt(str::kDateAsMonthDayYear)
               .Entry(OnMainEnter)
               .Exit(OnStartExit);
    m[2] = Field(kEnd, 3, 16, "nn/nn/nnnn")
               .Prompt(str::kDateAsMonthDayYear)
               .Entry(OnMainEnter)
               .Exit(OnEndExit);
    m[3] = Field(kProductKind, 5, 16, "%-8sm")
               .Prompt(str::kPromotionProductRange)
               .Choices(kProductKinds)
               .Entry(OnMainEnter)
               .Exit(OnProductKindExit);
    // a bound of a range: its prompt and handlers; codes in upper case
    const auto bound = []<size_t N>(int number, int row, int column, const char(&picture)[N],
                                    bool upper, FxHandler exit) {
        FieldSpec f = Field(static_cast<uint8_t>(number), static_cast<uint8_t>(row),
                            static_cast<uint8_t>(column), picture)
                          .Prompt(str::kPromotionRangeBounds)
                          .Entry(OnRangeEnter)
                          .Exit(exit);
        if (upper)
            f.Flags(FX_FIELD_UPPER);
        return ScreenField(f);
    };
    // the bounds by product, vendor and department, first then last
    for (int last = 0; last < 2; ++last) {
        m[4 + 3 * last] =
            bound(kProductFirst + 3 * last, 6 + last, 16, "%-14sC", true, OnProductBoundExit);
        m[5 + 3 * last] =
            bound(kVendorFirst + 3 * last, 6 + last, 16, "%-10sC", true, OnProductBoundExit);
        m[6 + 3 * last] =
            bound(kDeptFirst + 3 * last, 6 + last, 16, "%-5s", false, OnProductBoundExit);
    }
    m[10] =
        Field(kDescription, 1, 51, "%-25s").Prompt(str::kPromotionDescription).Entry(OnMainEnter);
    m[11] = Field(kPriceKind, 2, 51, "%-8sm")
                .Prompt(str::kPromotionKind)
                .Choices(kPriceKinds)
                .Entry(OnMainEnter)
                .Exit(OnPriceKindExit);
    m[12] = Field(kFlat, 3, 51, "%11.4fu")
                .Prompt(str::kPromotionAmountOff)
                .Entry(OnMainEnter)
                .Exit(OnAmountExit);
    m[13] = Field(kPercent, 3, 51, "%6.3fu")
                .Prompt(str::kPromotionAmountOff)
                .Entry(OnMainEnter)
                .Exit(OnAmountExit);
    m[14] = Field(kLowest, 5, 51, "%-3sm")
                .Prompt(str::kPromotionLowest)
                .Choices(kYesNo)
                .Entry(OnMainEnter);
    m[15] = Field(kSecondFlag, 6, 51, "%-3sm")
                .Prompt(str::kPromotionNote)
                .Choices(kYesNo)
                .Entry(OnMainEnter)
                .Exit(OnSecondFlagExit);
    m[16] = Field(kAllCustomers, 5, 17, "%-3sm")
                .Prompt(str::kPromotionEveryCustomer)
                .Choices(kYesNo)
                .Entry(OnMainEnter)
                .Exit(OnAllCustomersExit);
    m[17] = Field(kCustomerKind, 6, 17, "%-13sm")
                .Prompt(str::kPromotionCustomerRange)
                .Choices(kCustomerKinds)
                .Entry(OnMainEnter)
                .Exit(OnCustomerKindExit);
    // the bounds by customer, billing group, department, city and state,
    // first then last; a state's field is as wide as "First"
    for (int last = 0; last < 2; ++last) {
        const int at = 18 + 5 * last, row = 7 + last;
        m[at] = bound(kCustomerFirst + 5 * last, row, 17, "%-10sC", true, OnCustomerBoundExit);
        m[at + 1] = bound(kBillingFirst + 5 * last, row, 17, "%-5sC", true, OnCustomerBoundExit);
        m[at + 2] =
            bound(kCustomerDeptFirst + 5 * last, row, 17, "%-5s", false, OnCustomerBoundExit);
        m[at + 3] = bound(kCityFirst + 5 * last, row, 17, "%-15s", false, OnCustomerBoundExit);
        m[at + 4] = bound(kStateFirst + 5 * last, row, 17, "%-5sC", true, OnCustomerBoundExit);
    }
    m[kMainFields] = ScreenField{};

    const ScreenField* grid = PromoProductGridFields();
    for (int i = 0; i <= PROMO_GRID_COLUMNS; ++i)
        s.gridFields[i] = grid[i];
    s.gridFields[kCode - 1].exitHandler = OnCodeExit;
    s.gridFields[kRegular - 1].exitHandler = OnRegularExit;
    s.gridFields[kLineFlat - 1].exitHandler = OnLineAmountExit;
    s.gridFields[kLinePercent - 1].exitHandler = OnLineAmountExit;
    s.gridFields[kPromoPrice - 1].exitHandler = OnPromoPriceExit;

    s.customerGridFields[0] = Field(kCustomerCode, 16, 1, "%-10sC")
                                  .Prompt(str::kPromotionCustomerCode)
                                  .Flags(FX_FIELD_UPPER)
                                  .Exit(OnCustomerCodeExit);
    s.customerGridFields[1] =
        Field(kCustomerName, 16, 13, "%-41s").Prompt(kShownOnlyPrompt).DisplayOnly();
    s.customerGridFields[2] = ScreenField{};
}

// The fields' pages: the transaction on both, the product part on the
// first, the customer part on the second.
void SetPages(Screen& s)
{
    for (int field = kProductKind; field <= kSecondFlag; ++field)
        if (field < kDescription || field > kPercent)
            FxFieldSetPage(&s.main, field, kProductPage);
    for (int field = kAllCustomers; field <= kStateLast; ++field)
        FxFieldSetPage(&s.main, field, kCustomerPage);
}

// Esc with a transaction typed (its header, or lines kept, made or taken
// out since it was started, read or saved; or a line being typed) asks
// before it is dropped, as every editor does.
int AskLeave(FxForm*)
{
    return AskChoiceMessage(nullptr);
}

void DrawTexts(Screen& s)
{
    struct Label {
        int page, row, column;
        const char* text;
    } const labels[] = {
        {0, 1, 2, "Transaction:"},
        {0, 1, 36, "Description:"},
        {0, 2, 2, "Start date:"},
        {0, 2, 36, "Price kind:"},
        {0, 3, 2, "End date:"},
        {0, 3, 36, "Amount off:"},
        {kProductPage, 4, 2, "Product Details"},
        {kProductPage, 4, 51, "Alt+2 Customers"},
        {kProductPage, 5, 2, "Products by:"},
        {kProductPage, 5, 36, "Lowest price:"},
        {kProductPage, 6, 2, "First:"},
        {kProductPage, 6, 36, "Second option:"},
        {kProductPage, 7, 2, "Last:"},
        {kCustomerPage, 4, 2, "Customer Details"},
        {kCustomerPage, 4, 51, "Alt+1 Products"},
        {kCustomerPage, 5, 2, "All customers:"},
        {kCustomerPage, 6, 2, "Customers by:"},
        {kCustomerPage, 7, 2, "First:"},
        {kCustomerPage, 8, 2, "Last:"},
        {0, 9, 1, "Product code"},
        {0, 9, 16, "Description"},
        {0, 9, 42, "Regular"},
        {0, 9, 51, "Amount off"},
        {0, 9, 66, "Promo price"},
        {0, 15, 1, "Customer"},
        {0, 15, 13, "Name"},
    };
    for (const Label& l : labels) {
        FxWindowTextPage(&s.window, l.page);
        FxWindowText(&s.window, l.row, l.column, -1, l.text, 0);
    }
    FxWindowTextPage(&s.window, 0);
}

int RunPromotions()
{
    auto screen = std::make_unique<Screen>();
    Screen& s = *screen;
    if (!items::OpenScreenFiles(s,
                                {&s.products, &s.headers, &s.productLines, &s.general, &s.accounts,
                                 &s.taxes, &s.customerLines, &s.customers},
                                s.vendors))
        return 0;
    s.promo = PromoScreen{&s.fx,
                          &s.grid,
                          &s.customerGrid,
                          s.products.Handle(),
                          s.customers.Handle(),
                          s.headers.Handle(),
                          s.productLines.Handle(),
                          s.customerLines.Handle(),
                          s.general.Handle()};
    s.t.screen = &s.promo;
    s.t.counter = PROMO_COUNTER;
    BuildFields(s);
    const items::GridLayout layout{"RSPromotionalPrice", 1, 0, 21, 79, 0x217, kKeyMenu,
                                   {5, 1, 77, 1}};
    const int result = items::RunGridScreen(
        s, g_screen, layout,
        {{&s.main, s.mainFields, false},
         {&s.grid, s.gridFields, true},
         {&s.customerGrid, s.customerGridFields, true}},
        {OnNewRecord, AskLeave, OnLineEnter, OnLineShow, OnLineLeave, nullptr},
        [&s] {
            FxSetKeyHandler(&s.main, kKeyNew, nullptr);
            FxSetKeyHandler(&s.main, kKeyLookUp, OnLookUp);
            FxSetKeyFields(&s.main, kKeyLookUp, LooksUp);
            FxSetKeyHandler(&s.main, kKeyDelete, OnDelete);
            FxSetKeyHandler(&s.main, kKeyReport, OnReport);
            FxSetKeyHandler(&s.main, kKeySave, OnSave);
            FxSetKeyHandler(&s.main, kKeyDeleteLine, OnDeleteLine);
            FxSetKeyHandler(&s.main, kKeyProductPage, OnProductPageKey);
            FxSetKeyHandler(&s.main, kKeyCustomerPage, OnCustomerPageKey);
            s.customerGrid.lineEnter = OnCustomerLineEnter;
            s.customerGrid.lineShow = OnCustomerLineShow;
            s.customerGrid.lineLeave = OnCustomerLineLeave;
            SetPages(s);
        },
        [&s] {
            DrawTexts(s);
            FxGridBlock customers{4, 1, 61, 1};
            FxGridAttach(&s.main, &s.customerGrid, &customers);
        });
    return result;
}

}  // namespace
}  // namespace bwps

int RSPromotionalPrice(void)
{
    return bwps::RunPromotions();
}

BWPS_ORDINAL(663, RSPromotionalPrice);
