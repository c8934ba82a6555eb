// The promotional-price screen: a transaction's header (number, dates,
// price kind, the product range and the customers it is for) over the list
// of its product lines; its customer lines on a window of their own (Alt+2,
// or on leaving "All customers" with No). F10 checks the dates, the lines
// and the overlap with other transactions and writes the whole transaction
// in one record-manager transaction.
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
#include "bwps/table.h"
#include "fx.h"
#include "items/grid_screen.h"
#include "items/item_editors.h"

namespace bwps {
namespace {

constexpr int kKeyMenu = 3500;

constexpr int kKeyLookUp = 0x3F00;      // F5
constexpr int kKeyDelete = 0x4000;      // F6
constexpr int kKeyReport = 0x4100;      // F7
constexpr int kKeyNew = 0x4200;         // F8: not used here
constexpr int kKeySave = 0x4400;        // F10
constexpr int kKeyDeleteLine = 0x5900;  // Shift+F6
constexpr int kKeyCustomers = 0x7900;   // Alt+2
constexpr int kListChanged = 0x40000;
constexpr int kLineRemoved = 0x80000;

enum MainField {
    kNumber = 1,
    kStart,
    kEnd,
    kDescription,
    kPriceKind,
    kFlat,
    kPercent,
    kProductKind,
    kFirst,
    kLast,
    kLowest,
    kSecondFlag,
    kAllCustomers,
    kCustomers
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
enum CustomerField {
    kCustomerKind = 1,
    kCustomerFirst,
    kCustomerLast
};
enum CustomerLineField {
    kCustomerCode = 1,
    kCustomerName
};

constexpr char kPriceKinds[] = "\x01Price,Flat,Percent";
constexpr char kProductKinds[] = "\x01None,Product,Vendor,Dept";
constexpr char kCustomerKinds[] = "\x01None,Customer,Billing Group,Dept,City,State";
constexpr char kYesNo[] = "\x01Yes,No";

// Widths of a range value by kind (the text and its NUL).
size_t ProductWidth(uint8_t kind)
{
    return kind == PROMO_PRODUCTS_VENDOR ? 11 : kind == PROMO_PRODUCTS_DEPT ? 6 : 15;
}
size_t CustomerWidth(uint8_t kind)
{
    switch (kind) {
        case PROMO_CUSTOMERS_CUSTOMER:
            return 11;
        case PROMO_CUSTOMERS_BILLING:
        case PROMO_CUSTOMERS_DEPT:
            return 6;
        case PROMO_CUSTOMERS_STATE:
            return 4;
        default:
            return 15;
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

struct Screen : items::GridScreen {
    ScreenField mainFields[kCustomers + 1]{};
    ScreenField gridFields[PROMO_GRID_COLUMNS + 1]{};
    // the customer window
    FxContext customerFx{};
    FxWindow customerWindow{};
    FxForm customerMain{};
    FxForm customerGrid{};
    ScreenField customerFields[kCustomerLast + 1]{};
    ScreenField customerGridFields[kCustomerName + 1]{};
    bool inCustomers = false;
    bool inCustomerGrid = false;  // the cursor is on the customers' list

    Table products{FileNo::Products};
    Table headers{FileNo::PromotionHeader};
    Table productLines{FileNo::PromotionProducts};
    Table general{FileNo::General};
    Table customerLines{FileNo::PromotionCustomers};
    Table customers{FileNo::Customers};
    Table vendors{FileNo::Vendors};
    Table accounts{FileNo::Accounts};  // an interfaced store's: its departments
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

void ShowRangeFields(FxForm* form, int first, int last, bool shown)
{
    FxFieldSetState(form, first, shown ? 0 : 2);
    FxFieldSetState(form, last, shown ? 0 : 2);
}

void ShowRange(FxForm* form, int first, int last, uint8_t kind, const char* firstValue,
               const char* lastValue, size_t size)
{
    const bool shown = kind > 1;
    ShowRangeFields(form, first, last, shown);
    if (!shown)
        return;
    const std::string a = bwps::text::FieldTrim(firstValue, size),
                      b = bwps::text::FieldTrim(lastValue, size);
    FxFieldSet(form, first, a.empty() ? "First" : a.c_str());
    FxFieldSet(form, last, b.empty() ? "Last" : b.c_str());
}

// The kind of a range chosen on the form (1 to most): a new kind shows or
// hides the bounds (from "First" and "Last").
void TakeRangeKind(FxForm* form, int kindField, int first, int last, int most, uint8_t& kind)
{
    const auto chosen = static_cast<uint8_t>(std::clamp(FxChoiceGet(form, kindField), 1, most));
    if (chosen == kind)
        return;
    kind = chosen;
    ShowRangeFields(form, first, last, kind > 1);
    if (kind > 1) {
        SetRangeField(form, "First", first);
        SetRangeField(form, "Last", last);
    }
}

// A bound left empty shows "First" or "Last" again.
void RefillRangeBound(FxForm* form, int first)
{
    const int field = form->currentField;
    if (bwps::text::Trim(FxFieldGet(form, field)).empty())
        SetRangeField(form, field == first ? "First" : "Last", field);
}

int CustomerCount(Screen& s)
{
    return FxGridCount(&s.customerGrid);
}

void ShowCustomerSummary(Screen& s)
{
    std::string text;
    if (AllCustomers(s.t.header.AllCustomers))
        text = "Every customer";
    else if (CustomerCount(s) == 0)
        text = "None chosen yet (Alt+2)";
    else
        text = std::to_string(CustomerCount(s)) + " chosen (Alt+2)";
    FxFieldSet(&s.main, kCustomers, text.c_str());
}

void ShowHeader(Screen& s)
{
    const PromotionHeaderRecord& h = s.t.header;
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
    FxChoiceSet(&s.main, kProductKind,
                h.ProductKind >= 1 && h.ProductKind <= 4 ? h.ProductKind : 1);
    ShowRange(&s.main, kFirst, kLast, h.ProductKind, h.ProductFirst, h.ProductLast,
              sizeof h.ProductFirst);
    PutYesNoChoice(&s.main, kLowest, h.Lowest == 'Y' ? 'Y' : 'N');
    PutYesNoChoice(&s.main, kSecondFlag, h.SecondFlag == 'Y' ? 'Y' : 'N');
    PutYesNoChoice(&s.main, kAllCustomers, AllCustomers(h.AllCustomers) ? 'Y' : 'N');
    ShowCustomerSummary(s);
}

// A range bound from its field: empty for "First" / "Last".
std::string Bound(FxForm* form, int field, size_t width)
{
    if (FxFieldIsEmpty(form, field, 0, nullptr))
        return {};
    return bwps::text::Trim(FxFieldGet(form, field)).substr(0, width - 1);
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
    const size_t width = ProductWidth(h.ProductKind);
    Put(h.ProductFirst, sizeof h.ProductFirst,
        h.ProductKind > 1 ? Bound(&s.main, kFirst, width) : "");
    Put(h.ProductLast, sizeof h.ProductLast, h.ProductKind > 1 ? Bound(&s.main, kLast, width) : "");
    h.Lowest = static_cast<char>(ReadYesNoChoice(&s.main, kLowest));
    h.SecondFlag = static_cast<char>(ReadYesNoChoice(&s.main, kSecondFlag));
    h.AllCustomers = static_cast<char>(ReadYesNoChoice(&s.main, kAllCustomers));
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

// The product lines made again when the selection changed; else the
// price kind applied to them. 1 regenerated, 0 unchanged, -1 failed.
int RegenerateProducts(Screen& s)
{
    const Selection now = ProductSelection(s.t.header);
    if (now.kind > PROMO_PRODUCTS_NONE && !(now == s.products_)) {
        const int done = GeneratePromoProductLines(&s.t);
        MarkAllPromoLines(&s.t);
        if (!done)
            return -1;
        s.products_ = now;
        return 1;
    }
    MarkAllPromoLines(&s.t);
    return 0;
}

int RegenerateCustomers(Screen& s)
{
    const Selection now = CustomerSelection(s.t.header);
    if (now.kind > PROMO_CUSTOMERS_NONE && !(now == s.customers_)) {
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
    FxGridClear(&s.customerGrid);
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
    s.inGrid = false;
    return FX_GO_ON;
}

int OnMainEnter(void*)
{
    g_screen->inGrid = false;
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
            ShowCustomerSummary(s);
            s.shownNumber = number;
            FxSetKeyState(&s.main, kKeyDelete, 1);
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
    return FX_GO_ON;
}

int OnAmountExit(void*)
{
    Screen& s = *g_screen;
    s.t.header.Amount =
        std::atof(FxFieldGet(&s.main, s.t.header.PriceKind == PROMO_PERCENT ? kPercent : kFlat));
    return FX_GO_ON;
}

int OnProductKindExit(void*)
{
    Screen& s = *g_screen;
    TakeRangeKind(&s.main, kProductKind, kFirst, kLast, 4, s.t.header.ProductKind);
    return FX_GO_ON;
}

int OnRangeEnter(void*)
{
    OnMainEnter(nullptr);
    return SetupRangeFields(&g_screen->main);
}

int OnRangeExit(void*)
{
    RefillRangeBound(&g_screen->main, kFirst);
    return FX_GO_ON;
}

int RunCustomers(Screen& s);

// Leaving the header forward: the customers (when not all of them), the
// product lines made again when their selection changed, then the list.
int OnAllCustomersExit(void*)
{
    Screen& s = *g_screen;
    const int key = s.fx.key;
    ScreenToHeader(s);
    if (AllCustomers(s.t.header.AllCustomers)) {
        s.t.header.CustomerKind = PROMO_CUSTOMERS_NONE;
        std::memset(s.t.header.CustomerFirst, 0, sizeof s.t.header.CustomerFirst);
        std::memset(s.t.header.CustomerLast, 0, sizeof s.t.header.CustomerLast);
        FxGridClear(&s.customerGrid);
        s.customers_ = Selection{};
    } else if (!Upward(key) && key != kKeySave && CustomerCount(s) == 0) {
        RunCustomers(s);
    }
    ShowCustomerSummary(s);
    if (Upward(key) || key == kKeySave)
        return FX_GO_ON;
    const int regenerated = RegenerateProducts(s);
    if (regenerated < 0)
        return FX_STAY;
    return FX_GRID_FILLED;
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
    s.inGrid = true;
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
        if (status == 0 && p.CodePrinted == 'Y')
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
    l.RegularPrice = p.Amounts[PRODUCT_AMOUNT290];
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
    return items::PutGridRow(&s.fx, &s.grid, l);
}

int OnLineLeave(void*)
{
    Screen& s = *g_screen;
    const int key = s.fx.key;
    const bool fresh = FxGridCurrent(&s.grid) == nullptr;
    if (fresh && bwps::text::Trim(FxFieldGet(&s.grid, kCode)).empty()) {
        if (Upward(key) || key == kKeySave || key == FX_KEY_ESC || key == kKeyDelete)
            return FX_RECORD_DONE;
        // past the last line: back to the header's customers
        FxFocusField(&s.main, kAllCustomers);
        return FX_MAIN_FORM_AT;
    }
    if (!KeepRow(s))
        return FX_STAY;
    return FX_RECORD_DONE;
}

int OnDeleteLine(void*)
{
    Screen& s = *g_screen;
    if (s.inCustomers) {
        if (FxGridCurrent(&s.customerGrid) == nullptr)
            return FX_STAY;
        FxGridLine(&s.customerFx, &s.customerGrid, nullptr, items::kRemoveLine);
        return kLineRemoved | FX_RECORD_DONE;
    }
    if (!s.inGrid || FxGridCurrent(&s.grid) == nullptr)
        return FX_STAY;
    FxGridLine(&s.fx, &s.grid, nullptr, items::kRemoveLine);
    return kLineRemoved | FX_RECORD_DONE;
}

// ---- the customer window

void ShowCustomerLine(Screen& s, const PromotionCustomerLine& l)
{
    const std::string code = bwps::text::FieldTrim(l.Customer, sizeof l.Customer);
    FxFieldSet(&s.customerGrid, kCustomerCode, code.c_str());
    FxFieldSet(&s.customerGrid, kCustomerName,
               code.empty() ? "" : GetPromoCustomerName(&s.t, code.c_str()).c_str());
}

int OnCustomersStart(void*)
{
    Screen& s = *g_screen;
    const PromotionHeaderRecord& h = s.t.header;
    FxChoiceSet(&s.customerMain, kCustomerKind,
                h.CustomerKind >= 1 && h.CustomerKind <= 6 ? h.CustomerKind : 1);
    ShowRange(&s.customerMain, kCustomerFirst, kCustomerLast, h.CustomerKind, h.CustomerFirst,
              h.CustomerLast, sizeof h.CustomerFirst);
    return FX_GO_ON;
}

void ScreenToCustomerSelection(Screen& s)
{
    PromotionHeaderRecord& h = s.t.header;
    h.CustomerKind =
        static_cast<uint8_t>(std::clamp(FxChoiceGet(&s.customerMain, kCustomerKind), 1, 6));
    const size_t width = CustomerWidth(h.CustomerKind);
    Put(h.CustomerFirst, sizeof h.CustomerFirst,
        h.CustomerKind > 1 ? Bound(&s.customerMain, kCustomerFirst, width) : "");
    Put(h.CustomerLast, sizeof h.CustomerLast,
        h.CustomerKind > 1 ? Bound(&s.customerMain, kCustomerLast, width) : "");
}

int OnCustomerKindExit(void*)
{
    Screen& s = *g_screen;
    TakeRangeKind(&s.customerMain, kCustomerKind, kCustomerFirst, kCustomerLast, 6,
                  s.t.header.CustomerKind);
    return FX_GO_ON;
}

int OnCustomerKindEnter(void*)
{
    g_screen->inCustomerGrid = false;
    return FX_GO_ON;
}

int OnCustomerRangeEnter(void*)
{
    g_screen->inGrid = false;
    g_screen->inCustomerGrid = false;
    return SetupRangeFields(&g_screen->customerMain);
}

int OnCustomerRangeExit(void*)
{
    Screen& s = *g_screen;
    FxForm* form = &s.customerMain;
    const int field = form->currentField;
    RefillRangeBound(form, kCustomerFirst);
    if (field != kCustomerLast || Upward(s.customerFx.key))
        return FX_GO_ON;
    ScreenToCustomerSelection(s);
    return RegenerateCustomers(s) < 0 ? FX_STAY : FX_GRID_FILLED;
}

int OnCustomerLineEnter(void*)
{
    Screen& s = *g_screen;
    s.inCustomerGrid = true;
    const auto* line = static_cast<const PromotionCustomerLine*>(FxGridCurrent(&s.customerGrid));
    s.t.customerLine = line != nullptr ? *line : PromotionCustomerLine{};
    FxSetKeyState(&s.customerMain, kKeyDeleteLine, line != nullptr ? 1 : 0);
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
        FxGridLine(&s.customerFx, &s.customerGrid, nullptr, items::kRemoveLine);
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
    return items::PutGridRow(&s.customerFx, &s.customerGrid, l);
}

int OnCustomerLineLeave(void*)
{
    Screen& s = *g_screen;
    const int key = s.customerFx.key;
    if (FxGridCurrent(&s.customerGrid) == nullptr &&
        bwps::text::Trim(FxFieldGet(&s.customerGrid, kCustomerCode)).empty())
        return Upward(key) || key == kKeySave || key == FX_KEY_ESC ? FX_RECORD_DONE : FX_STAY;
    return KeepCustomerRow(s) ? FX_RECORD_DONE : FX_STAY;
}

int OnCustomersDone(void*)
{
    Screen& s = *g_screen;
    if (s.customerGrid.currentField == kCustomerCode && FxGridCurrent(&s.customerGrid) == nullptr &&
        s.customerMain.currentField != 0) {
        const std::string code = bwps::text::Trim(FxFieldGet(&s.customerGrid, kCustomerCode));
        if (!code.empty() && code == bwps::text::FieldTrim(s.t.customerLine.Customer,
                                                           sizeof s.t.customerLine.Customer))
            KeepCustomerRow(s);
    }
    ScreenToCustomerSelection(s);
    return FX_LEAVE;
}

// F5 on a department bound of a range: the ledger's accounts (an
// interfaced store's), the department of the account picked when the
// ledger takes it.
int PickDepartment(Screen& s, FxForm* form, int field, const char* start)
{
    FxContext* context = form == &s.main || form == &s.grid ? &s.fx : &s.customerFx;
    return items::PickAccount(form, context, field, s.accounts, s.interfaced, start ? start : "",
                              true);
}

// F5 on the customers' list looks up a customer; on the range, by its kind:
// the customers, the departments, or the billing groups, cities or states
// the active customers hold.
int LooksUpCustomer(void*, FxForm* form, int field)
{
    if (g_screen == nullptr || form == &g_screen->customerGrid)
        return 1;
    return field != kCustomerKind &&
           FxChoiceGet(&g_screen->customerMain, kCustomerKind) > PROMO_CUSTOMERS_NONE;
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

int OnCustomerLookUp(void*)
{
    Screen& s = *g_screen;
    const bool inList = s.inCustomerGrid;
    FxForm* form = inList ? &s.customerGrid : &s.customerMain;
    const int field = inList ? kCustomerCode : s.customerMain.currentField;
    const int kind =
        inList ? PROMO_CUSTOMERS_CUSTOMER : FxChoiceGet(&s.customerMain, kCustomerKind);
    if (!inList && (field == kCustomerKind || kind <= PROMO_CUSTOMERS_NONE))
        return FX_STAY;
    const std::string start = Bound(form, field, 64);
    if (kind == PROMO_CUSTOMERS_DEPT)
        return PickDepartment(s, form, field, start.c_str());
    int column = 0, title = 0;
    if (CustomerValueColumn(kind, column, title)) {
        char value[64] = {};
        std::snprintf(value, sizeof value, "%s", start.c_str());
        CCustLookDlg values(column, title);
        if (!values.LookUp(value))
            return FX_STAY;
        FxFieldSet(form, field, bwps::text::Trim(value).c_str());
        return FX_LOOKUP_SET;
    }
    CustomerRecord c{};
    if (FlyCustomers(start.empty() ? nullptr : start.c_str(), 0, s.customers.Handle(), &c, 4, 14,
                     13, 50, nullptr, 1) != 1)
        return FX_STAY;
    FxFieldSet(form, field, bwps::text::FieldTrim(c.Code, sizeof c.Code).c_str());
    return FX_LOOKUP_SET;
}

int RunCustomers(Screen& s)
{
    s.inCustomers = true;
    s.inCustomerGrid = false;
    FxAppBegin(&s.customerFx);
    int answer = 0;
    if (FxWindowCreate(&s.customerWindow, 5, 8, 21, 71, 1, 1, ' ', nullptr) == 0) {
        FxWindowSetName(&s.customerWindow, "RSPromoCustomers");
        SetupStandardScreen(&s.customerMain, 0x105, 0);
        FxSetKeyHandler(&s.customerMain, kKeyLookUp, OnCustomerLookUp);
        FxSetKeyFields(&s.customerMain, kKeyLookUp, LooksUpCustomer);
        FxSetKeyHandler(&s.customerMain, kKeyDeleteLine, OnDeleteLine);
        FxSetKeyHandler(&s.customerMain, kKeySave, OnCustomersDone);
        s.customerMain.newRecord = OnCustomersStart;
        s.customerMain.question = nullptr;
        s.customerGrid.lineEnter = OnCustomerLineEnter;
        s.customerGrid.lineShow = OnCustomerLineShow;
        s.customerGrid.lineLeave = OnCustomerLineLeave;
        FxWindowAttachForm(&s.customerWindow, &s.customerMain, 0);
        FxWindowText(&s.customerWindow, 1, 2, -1, "Customers by:", 0);
        FxWindowText(&s.customerWindow, 2, 2, -1, "First:", 0);
        FxWindowText(&s.customerWindow, 3, 2, -1, "Last:", 0);
        FxWindowText(&s.customerWindow, 5, 1, -1, "Customer", 0);
        FxWindowText(&s.customerWindow, 5, 13, -1, "Name", 0);
        FxGridBlock block{9, 1, 61, 1};
        FxGridAttach(&s.customerMain, &s.customerGrid, &block);
        answer = FxAppRun(&s.customerFx, 1);
        ScreenToCustomerSelection(s);
        FxWindowClose(&s.customerWindow, 1);
    }
    FxAppEnd(&s.customerFx);
    s.inCustomers = false;
    return answer;
}

int OnCustomersKey(void*)
{
    Screen& s = *g_screen;
    PutYesNoChoice(&s.main, kAllCustomers, 'N');
    s.t.header.AllCustomers = 'N';
    RunCustomers(s);
    ShowCustomerSummary(s);
    return FX_STAY;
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
    return s.inGrid ? FX_MAIN_FORM_AT : FX_STAY_FOCUSED;
}

int OnSave(void*)
{
    Screen& s = *g_screen;
    if (s.t.header.Removed == 'Y')
        return Refuse(s, bwps::msg::kPromotionalPricesRemoved, kNumber);
    if (s.inGrid && !KeepRow(s))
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
        return products < 0 ? FX_STAY
                            : (s.inGrid ? kListChanged | FX_STAY : FX_GRID_FILLED | FX_STAY);
    const std::vector<PromotionProductLine> lines = ProductLines(s);
    if (lines.empty())
        return Refuse(s, bwps::msg::kNoProductLines, kProductKind);
    const std::vector<PromotionCustomerLine> customers = CustomerLines(s);
    const std::string number =
        s.t.existing ? bwps::text::FieldTrim(h.Number, sizeof h.Number) : std::string();
    const int conflict = FindPromoOverlap(h, number, lines, customers, s.headers.Handle(),
                                          s.productLines.Handle(), s.customerLines.Handle());
    if (conflict >= 0) {
        ShowMessage(bwps::msg::kPromotionalPricesOverlap, MESSAGE_DEFAULT_CONTEXT);
        FxGridSetRow(&s.grid, conflict);
        return s.inGrid ? kListChanged | FX_STAY : FX_STAY;
    }
    const int regenerated = RegenerateCustomers(s);
    if (regenerated != 0)
        return FX_STAY;
    if (!AllCustomers(h.AllCustomers) && customers.empty())
        return Refuse(s, bwps::msg::kNoCustomerLines, kAllCustomers);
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
    if (!s.inGrid)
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

// F5 on a line looks up its product; on the header, the promotions by
// number and the range by its kind (a vendor or department range of a
// company not interfaced says why it has none).
int LooksUp(void*, FxForm* form, int field)
{
    if (g_screen == nullptr)
        return 1;
    const Screen& s = *g_screen;
    if (form == &s.grid)
        return field == kCode;
    if (field == kNumber)
        return 1;
    if (field != kFirst && field != kLast)
        return 0;
    return FxChoiceGet(&g_screen->main, kProductKind) > PROMO_PRODUCTS_NONE;
}

int OnLookUp(void*)
{
    Screen& s = *g_screen;
    if (s.inGrid) {
        const std::string start = bwps::text::Trim(FxFieldGet(&s.grid, kCode));
        TagProduct p{};
        if (FlyProducts(start.empty() ? nullptr : start.c_str(), 0, s.products.Handle(), &p, 4, 9,
                        13, 60, nullptr, 1) != 1)
            return FX_STAY;
        FxFieldSet(&s.grid, kCode, bwps::text::FieldTrim(p.Code, sizeof p.Code).c_str());
        const int answer = OnCodeExit(nullptr);
        return answer == FX_GO_ON ? FX_LOOKUP_SET : answer;
    }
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
    const int kind = FxChoiceGet(&s.main, kProductKind);
    if (kind == PROMO_PRODUCTS_PRODUCT)
        return items::PickProductCode(&s.main, field, start, s.products);
    if (kind == PROMO_PRODUCTS_VENDOR) {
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
    if (kind == PROMO_PRODUCTS_DEPT)
        return PickDepartment(s, &s.main, field, start);
    return FX_STAY;
}

void BuildFields(Screen& s)
{
    ScreenField* m = s.mainFields;
    m[0] = Field(kNumber, 1, 16, "%-10sC").Prompt(3510).Entry(OnNumberEnter).Exit(OnNumberExit);
    m[1] = Field(kStart, 2, 16, "nn/nn/nnnn").Prompt(3511).Entry(OnMainEnter).Exit(OnStartExit);
    m[2] = Field(kEnd, 3, 16, "nn/nn/nnnn").Prompt(3511).Entry(OnMainEnter).Exit(OnEndExit);
    m[3] = Field(kDescription, 1, 51, "%-25s").Prompt(3512).Entry(OnMainEnter);
    m[4] = Field(kPriceKind, 2, 51, "%-8sm")
               .Prompt(3513)
               .Choices(kPriceKinds)
               .Entry(OnMainEnter)
               .Exit(OnPriceKindExit);
    m[5] = Field(kFlat, 3, 51, "%11.4fu").Prompt(3514).Entry(OnMainEnter).Exit(OnAmountExit);
    m[6] = Field(kPercent, 3, 51, "%6.3fu").Prompt(3514).Entry(OnMainEnter).Exit(OnAmountExit);
    m[7] = Field(kProductKind, 5, 16, "%-8sm")
               .Prompt(3515)
               .Choices(kProductKinds)
               .Entry(OnMainEnter)
               .Exit(OnProductKindExit);
    static_assert(kLast == kFirst + 1 && kCustomerLast == kCustomerFirst + 1);
    items::RangeFields(&m[8], kFirst, 6, 16, 3516, OnRangeEnter, OnRangeExit);
    m[10] = Field(kLowest, 5, 51, "%-3sm").Prompt(3517).Choices(kYesNo).Entry(OnMainEnter);
    m[11] = Field(kSecondFlag, 6, 51, "%-3sm").Prompt(3518).Choices(kYesNo).Entry(OnMainEnter);
    m[12] = Field(kAllCustomers, 7, 51, "%-3sm")
                .Prompt(3519)
                .Choices(kYesNo)
                .Entry(OnMainEnter)
                .Exit(OnAllCustomersExit);
    m[13] = Field(kCustomers, 8, 51, "%-26s").Prompt(1).DisplayOnly();
    m[14] = ScreenField{};
    const ScreenField* grid = PromoProductGridFields();
    for (int i = 0; i <= PROMO_GRID_COLUMNS; ++i)
        s.gridFields[i] = grid[i];
    s.gridFields[kCode - 1].exitHandler = OnCodeExit;
    s.gridFields[kRegular - 1].exitHandler = OnRegularExit;
    s.gridFields[kLineFlat - 1].exitHandler = OnLineAmountExit;
    s.gridFields[kLinePercent - 1].exitHandler = OnLineAmountExit;
    s.gridFields[kPromoPrice - 1].exitHandler = OnPromoPriceExit;

    ScreenField* c = s.customerFields;
    c[0] = Field(kCustomerKind, 1, 16, "%-13sm")
               .Prompt(3523)
               .Choices(kCustomerKinds)
               .Entry(OnCustomerKindEnter)
               .Exit(OnCustomerKindExit);
    items::RangeFields(&c[1], kCustomerFirst, 2, 16, 3516, OnCustomerRangeEnter,
                       OnCustomerRangeExit);
    c[3] = ScreenField{};
    s.customerGridFields[0] = Field(kCustomerCode, 6, 1, "%-10sC")
                                  .Prompt(3524)
                                  .Flags(FX_FIELD_UPPER)
                                  .Exit(OnCustomerCodeExit);
    s.customerGridFields[1] = Field(kCustomerName, 6, 13, "%-40s").Prompt(1).DisplayOnly();
    s.customerGridFields[2] = ScreenField{};
}

void DrawTexts(Screen& s)
{
    struct Label {
        int row, column;
        const char* text;
    } const labels[] = {
        {1, 2, "Transaction:"},    {1, 36, "Description:"},  {2, 2, "Start date:"},
        {2, 36, "Price kind:"},    {3, 2, "End date:"},      {3, 36, "Amount off:"},
        {5, 2, "Products by:"},    {5, 36, "Lowest price:"}, {6, 2, "First:"},
        {6, 36, "Second option:"}, {7, 2, "Last:"},          {7, 36, "All customers:"},
        {8, 36, "Customers:"},     {9, 1, "Product code"},   {9, 16, "Description"},
        {9, 42, "Regular"},        {9, 51, "Amount off"},    {9, 66, "Promo price"},
    };
    for (const Label& l : labels)
        FxWindowText(&s.window, l.row, l.column, -1, l.text, 0);
}

int RunPromotions()
{
    auto screen = std::make_unique<Screen>();
    Screen& s = *screen;
    if (!items::OpenScreenFiles(
            s,
            {&s.products, &s.headers, &s.productLines, &s.general, &s.customerLines, &s.customers},
            s.vendors) ||
        (s.interfaced && !items::OpenFiles({&s.accounts})))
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
                                   {10, 1, 77, 1}};
    const int result = items::RunGridScreen(
        s, g_screen, layout,
        {{&s.main, s.mainFields, false},
         {&s.grid, s.gridFields, true},
         {&s.customerMain, s.customerFields, false},
         {&s.customerGrid, s.customerGridFields, true}},
        {OnNewRecord, nullptr, OnLineEnter, OnLineShow, OnLineLeave, nullptr},
        [&s] {
            FxSetKeyHandler(&s.main, kKeyNew, nullptr);
            FxSetKeyHandler(&s.main, kKeyLookUp, OnLookUp);
            FxSetKeyFields(&s.main, kKeyLookUp, LooksUp);
            FxSetKeyHandler(&s.main, kKeyDelete, OnDelete);
            FxSetKeyHandler(&s.main, kKeyReport, OnReport);
            FxSetKeyHandler(&s.main, kKeySave, OnSave);
            FxSetKeyHandler(&s.main, kKeyDeleteLine, OnDeleteLine);
            FxSetKeyHandler(&s.main, kKeyCustomers, OnCustomersKey);
        },
        [&s] { DrawTexts(s); });
    return result;
}

}  // namespace
}  // namespace bwps

int RSPromotionalPrice(void)
{
    return bwps::RunPromotions();
}

BWPS_ORDINAL(663, RSPromotionalPrice);
