// The customer purchase history report RSCustPurchaseHist: every product,
// service and code line of a customer's invoices in a date range, printed
// through the report writer, with a grand total.
#include "customers/purchase_history.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <bwps/message_names.h>
#include "bwps/catalogue.h"
#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/progress.h"
#include "bwps/records/code_fields.h"
#include "bwps/records/sales.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "bwps/stations.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"

namespace bwps::customers {
namespace {

constexpr int kKeyTake = FX_KEY_F10;
// Both header keys start with a customer code followed by the sale date, so one customer's sales
// in a date range are read as one run, starting from a key built from the code and the start date.
constexpr int kCustomerKey = 4;  // customer code, then date
constexpr int kSecondKey = 6;    // second customer code, then date
// Once the report's line count reaches this, the next row first starts a new page with a fresh
// heading.
constexpr int kPageRows = 58;

// Report columns: caption lines and the columns they start at.
struct Column {
    const char* top;
    const char* bottom;
    int at;
};
// Each caption pair starts at the same column as the value printed below it in Row, e.g.
// Units/Sold at 34 above the quantity.
constexpr Column kColumns[] = {
    {"Item", "Item Code", 0},   {"Type", "", 16},
    {"Sale", "Date", 25},       {"Units", "Sold", 34},
    {"Sales", "Fraction", 46},  {"Price", "per Unit", 58},
    {"Total Price", "", 70},    {"Item Description", "", 82},
    {"Invoice", "Number", 123},
};

std::string DateText(int32_t date, const char* open)
{
    // A date of 0 stands for an open end of the range and is shown as the given word, such as
    // First or Last.
    if (date == 0)
        return open;
    char text[16];
    return FxDateFormatLong(text, date);
}

// A sale's date in its column: "MM/DD/YY".
std::string ShortDate(int32_t date)
{
    char text[16];
    return FxDateFormat(text, date);
}

constexpr int kTitleFont = 8;
constexpr int kSubtitleFont = 9;

// Lays out the report: a heading before the first row and at each page break, one row per detail
// line, and a running sum of extended prices that Total prints at the end. It keeps references to
// the report and the range, so both must outlive it.
class Printer {
public:
    Printer(TagRepInfo& report, const PurchaseHistoryRange& range) : report_(report), range_(range)
    {
    }

    void Heading()
    {
        // The first heading opens the report's first page; each later heading first closes the
        // page before it.
        if (started_)
            ReportEndPage(&report_);
        started_ = true;
        ReportWritePageHeading(&report_, 0);
        // The title in the report-title font, the customer and the dates in
        // the subtitle font; the rows in the report's own.
        const TagRepFont body = report_.font;
        ReportSetFont(&report_, kTitleFont);
        ReportWriteText(&report_, "CUSTOMER PURCHASE HISTORY", REPORT_ALIGN_CENTRE, 1);
        ReportNewLines(&report_, 1);
        ReportSetFont(&report_, kSubtitleFont);
        const std::string customer = "Customer: " + range_.customer + "  " + range_.name;
        ReportWriteText(&report_, customer.c_str(), REPORT_ALIGN_CENTRE, 1);
        ReportNewLines(&report_, 1);
        const std::string dates =
            "Date From: " + DateText(range_.from, "First") + " To " + DateText(range_.to, "Last");
        ReportWriteText(&report_, dates.c_str(), REPORT_ALIGN_CENTRE, 1);
        ReportNewLines(&report_, 2);
        // Setting back the font saved at the start puts the column captions in the body font as
        // well.
        ReportSetFontRecord(&report_, &body);
        // Each array has one entry more than there are columns, the last left zeroed; the same
        // spare entry is kept in every row written here.
        std::array<TagRepColumn, std::size(kColumns) + 1> top{};
        std::array<TagRepColumn, std::size(kColumns) + 1> bottom{};
        for (size_t i = 0; i < std::size(kColumns); ++i) {
            TextColumn(top[i], kColumns[i].top, kColumns[i].at);
            TextColumn(bottom[i], kColumns[i].bottom, kColumns[i].at);
        }
        ReportWriteColumnRow(&report_, top.data(), 1);
        ReportWriteColumnRow(&report_, bottom.data(), 1);
        Rule();
    }

    static void TextColumn(TagRepColumn& c, const char* text, int at)
    {
        c.type = REPORT_TYPE_TEXT;
        std::snprintf(c.format, sizeof c.format, "%%s");
        c.value = text;
        c.column = at;
        // A text column is aligned at its own start column and is exactly as wide as its text.
        c.align = at;
        c.width = static_cast<int16_t>(std::strlen(text));
    }

    static void AmountColumn(TagRepColumn& c, const double* value, int at)
    {
        c.type = REPORT_TYPE_DOUBLE;
        std::snprintf(c.format, sizeof c.format, "%%10.2f");
        // The column holds a pointer rather than the amount, so the value must still exist when
        // the row is written.
        c.value = value;
        c.column = at;
        c.width = 10;
    }

    void Rule()
    {
        // A rule 134 characters wide, reaching past the invoice column that starts at 123.
        ReportWriteText(&report_, std::string(134, '-').c_str(), 0, 0);
        ReportNewLines(&report_, 1);
    }

    // A row of values under the column table: texts as texts and amounts as
    // numbers, so that a workbook or separated file keeps them apart.
    void Row(const TagSalesDetail& line, int32_t date, const char* invoice)
    {
        // The first row, or any row once the page is full, first writes a heading, which ends the
        // page before it.
        if (!started_ || static_cast<int>(report_.line) >= kPageRows)
            Heading();
        // Kinds other than P and S print as Code, padded to the seven letters of the other two;
        // only P, S and C lines reach this point.
        const char* type = line.Kind == 'P' ? "Product" : line.Kind == 'S' ? "Service" : "Code   ";
        const std::string code = bwps::text::FieldTrimRight(line.ItemCode, sizeof line.ItemCode);
        const std::string sold = ShortDate(date);
        const std::string description =
            bwps::text::FieldTrimRight(line.Description, sizeof line.Description);
        // Amounts are copied to locals so that the pointers given to AmountColumn stay valid until
        // the row is written.
        const double fraction = line.SalesFraction;
        const double quantity = line.Quantity;
        const double price = line.UnitPrice;
        const double extended = line.Extended;
        std::array<TagRepColumn, 10> row{};
        TextColumn(row[0], code.c_str(), 0);
        TextColumn(row[1], type, 16);
        TextColumn(row[2], sold.c_str(), 25);
        AmountColumn(row[3], &quantity, 34);
        AmountColumn(row[4], &fraction, 46);
        AmountColumn(row[5], &price, 58);
        AmountColumn(row[6], &extended, 70);
        TextColumn(row[7], description.c_str(), 82);
        TextColumn(row[8], invoice, 123);
        ReportWriteColumnRow(&report_, row.data(), 1);
        // The grand total adds up the printed lines' extended prices as stored, not as formatted.
        total_ += line.Extended;
        ++rows_;
    }

    void Total()
    {
        Rule();
        std::array<TagRepColumn, 2> caption{};
        TextColumn(caption[0], "GRAND TOTAL =======>", 0);
        ReportWriteColumnRow(&report_, caption.data(), 1);
        // Copied to a local for the same reason as in Row: the column keeps the value's address.
        const double total = total_;
        std::array<TagRepColumn, 2> sum{};
        AmountColumn(sum[0], &total, 70);
        ReportWriteColumnRow(&report_, sum.data(), 1);
        ReportEndPage(&report_);
    }

    int Rows() const { return rows_; }
    double Sum() const { return total_; }

private:
    TagRepInfo& report_;
    const PurchaseHistoryRange& range_;
    bool started_ = false;
    int rows_ = 0;
    double total_ = 0;
};

// Prints the lines of one invoice; false when its detail source failed.
bool PrintInvoice(Printer& printer, const TagSalesHdr& header)
{
    // The source starts with handle and descriptor at -1 and is given the sales header it is
    // opened for.
    InvDetailSource source{};
    source.handle = -1;
    source.fd = -1;
    std::memcpy(source.header, &header, sizeof source.header);
    if (!OpenInvDetailSource(&source))
        return false;
    const std::string invoice =
        bwps::text::FieldTrimRight(header.InvoiceNo, sizeof header.InvoiceNo);
    bool ok = true;
    // Reads from the first detail at or after the header's position, then onward. A line of
    // another invoice ends the loop, as does any failed read; the invoice still counts as printed.
    for (int status = ReadInvDetailSourceAt(&source, B_GET_GE); status == 0;
         status = ReadInvDetailSourceAt(&source, B_GET_NEXT)) {
        TagSalesDetail line;
        std::memcpy(&line, source.line, sizeof line);
        if (bwps::text::FieldTrimRight(line.InvoiceNo, sizeof line.InvoiceNo) != invoice)
            break;
        // Only product, service and code lines are printed; any other kind is passed over without
        // ending the invoice.
        if (line.Kind == 'P' || line.Kind == 'S' || line.Kind == 'C')
            printer.Row(line, header.TranDate, invoice.c_str());
    }
    CloseInvDetailSource(&source);
    return ok;
}

}  // namespace

PurchaseHistoryResult PrintPurchaseHistory(const PurchaseHistoryRange& range, TagRepInfo& report)
{
    PurchaseHistoryResult result;
    Table headers;
    // A header file that will not open comes back in status, with failed left false.
    result.status = headers.Open(FileNo::SalesHeader);
    if (!result.status.Ok())
        return result;
    if (!ReportOpen(&report, "View Customers")) {
        result.failed = true;
        return result;
    }
    Printer printer(report, range);
    uint8_t work[32] = {};
    // Pass 0 reads sales under their own customer on key 4, and pass 1 reads completed layaways
    // under their layaway customer on key 6; a failure in pass 0 skips pass 1.
    for (int pass = 0; pass < 2 && !result.failed; ++pass) {
        headers.SetKey(pass == 0 ? kCustomerKey : kSecondKey);
        KeyBuffer key;
        // The key is the customer code, at most 10 characters, then the start date at byte 11, so
        // B_GET_GE lands on the customer's first sale on or after that date.
        std::memcpy(key.bytes, range.customer.data(), std::min<size_t>(range.customer.size(), 10));
        std::memcpy(key.bytes + 11, &range.from, sizeof range.from);
        TagSalesHdr h{};
        Status s = headers.Get(B_GET_GE, key, h);
        for (; s.Ok(); s = headers.Get(B_GET_NEXT, key, h)) {
            // a layaway counts for its own customer once it was completed
            const bool secondCustomer = SaleTypeIs(h.Type, SALE_TYPE_LAYAWAY) != 0;
            if (pass == 0 && secondCustomer)
                continue;
            // Pass 0 skips every layaway and pass 1 skips all but completed layaways, so a
            // completed layaway is listed only under its layaway customer.
            if (pass == 1 && !(secondCustomer && (h.Flags & SALE_LAYAWAY_COMPLETED) != 0))
                continue;
            const char* code = pass == 0 ? h.CustomerNo : h.LayawayCustomer;
            // Keys run by customer, then date, so the first header of another customer, or one
            // past the end date, ends the pass; a to date of 0 leaves the end open.
            if (bwps::text::FieldTrimRight(code, sizeof h.CustomerNo) != range.customer ||
                h.TranDate < range.from || (range.to != 0 && h.TranDate > range.to))
                break;
            // A break asked for by the person ends only the current pass.
            if (ReportCheckUserBreak(work))
                break;
            if (!PrintInvoice(printer, h)) {
                result.failed = true;
                break;
            }
        }
        if (!s.Ok() && !s.NotFound()) {
            // The failing read is recorded as a B_GET_NEXT on the sales header file.
            result.status = Status{s.status, B_GET_NEXT, FileNo::SalesHeader};
            result.failed = true;
        }
    }
    // The grand total is printed only after a run that did not fail and printed at least one row.
    if (!result.failed && printer.Rows() > 0)
        printer.Total();
    result.rows = printer.Rows();
    result.total = printer.Sum();
    // with no line there is nothing to keep: the caller says so
    if (result.rows == 0)
        report.aborted = 1;
    ReportClose(&report);
    return result;
}

}  // namespace bwps::customers

// ---- the screen RSCustPurchaseHist

namespace bwps::customers {
namespace {

// Field numbers of the two dates on the form.
enum DateField {
    kFrom = 1,
    kTo
};

struct DatesScreen {
    FxContext fx;  // first: the framework hands the context to the handlers
    FxForm form;
    FxWindow window;
    std::array<ScreenField, 3> fields;
    uint8_t colours[COLOR_SET_SIZE];
    PurchaseHistoryRange* range;
    bool taken;
};

// The framework's context pointer is taken as the screen itself, which holds because fx is its
// first member.
DatesScreen& Dates(void* context)
{
    return *static_cast<DatesScreen*>(context);
}

// A field's date: 0 for an open end ("First"/"Last" shown); false after
// message 185 for a text that is no date.
bool FieldDate(DatesScreen& s, int field, int32_t* date)
{
    char text[32] = {};
    std::snprintf(text, sizeof text, "%s", FxFieldGet(&s.form, field));
    FxTrimText(4, text);
    const int32_t parsed = FxDateParse(text);
    // A text that parses to 0 is an open end: the date is 0 and the field is rewritten to First or
    // Last.
    if (parsed == 0) {
        *date = 0;
        FxFieldSet(&s.form, field, field == kFrom ? "First" : "Last");
        return true;
    }
    // A text that parses but fails FxDateValid is refused with the bad-date message.
    if (FxDateValid(text) == 0) {
        ShowMessage(bwps::msg::kBadDate, MESSAGE_DEFAULT_CONTEXT);
        return false;
    }
    *date = parsed;
    return true;
}

int OnDateExit(void* context)
{
    DatesScreen& s = Dates(context);
    int32_t date = 0;
    // On leaving a date field only the check matters; the date is read again when F10 takes the
    // screen.
    return FieldDate(s, s.form.currentField, &date) ? FX_GO_ON : FX_STAY;
}

int OnTake(void* context)
{
    DatesScreen& s = Dates(context);
    int32_t from = 0, to = 0;
    // Both dates are checked again on F10, and focus moves to the first that fails. The range
    // changes only when both pass, so a refused take keeps the previous dates.
    if (!FieldDate(s, kFrom, &from)) {
        FxFocusField(&s.form, kFrom);
        return FX_STAY_FOCUSED;
    }
    if (!FieldDate(s, kTo, &to)) {
        FxFocusField(&s.form, kTo);
        return FX_STAY_FOCUSED;
    }
    s.range->from = from;
    s.range->to = to;
    // taken is what AskDates returns; any other way out of the screen leaves it false.
    s.taken = true;
    return FX_LEAVE;
}

int OnDatesStart(void* context)
{
    DatesScreen& s = Dates(context);
    // Runs when the form starts a record and fills both fields from the range, so a repeated
    // screen shows the dates last taken.
    FxFieldSet(&s.form, kFrom, DateText(s.range->from, "First").c_str());
    FxFieldSet(&s.form, kTo, DateText(s.range->to, "Last").c_str());
    return FX_GO_ON;
}

// Runs the dates screen once; true when F10 took the dates.
bool AskDates(PurchaseHistoryRange& range, bool* loaded)
{
    // make_unique value-initializes the screen, so taken starts false and only OnTake sets it.
    auto screen = std::make_unique<DatesScreen>();
    DatesScreen& s = *screen;
    s.range = &range;
    s.fields = {{
        bwps::Field(kFrom, 2, 14, "%-10s").Exit(OnDateExit),
        bwps::Field(kTo, 3, 14, "%-10s").Exit(OnDateExit),
        {},
    }};
    *loaded = false;
    FxAppBegin(&s.fx);
    // loaded becomes true only when both the form and the window are set up, which tells the
    // caller the screen was shown.
    if (FxFormLoad(&s.form, s.fields.data(), 0) != 0 &&
        FxWindowCreate(&s.window, 8, 20, 14, 60, 1, 1, ' ', nullptr) == 0) {
        *loaded = true;
        SetColorSet(s.colours, 2);
        FxWindowSetName(&s.window, "RSCustPurchaseHist");
        SetupStandardScreen(&s.form, 35, 0);
        FxSetKeyHandler(&s.form, kKeyTake, OnTake);
        FxSetKeyCaption(&s.form, kKeyTake, "Print");
        // F5, F6 and F8 lose their handlers and are switched off on this screen.
        for (int key : {FX_KEY_F5, FX_KEY_F6, FX_KEY_F8}) {
            FxSetKeyHandler(&s.form, key, nullptr);
            FxSetKeyState(&s.form, key, 0);
        }
        s.form.newRecord = OnDatesStart;
        FxWindowAttachForm(&s.window, &s.form, 0);
        const std::string customer = "Customer: " + range.customer;
        FxWindowText(&s.window, 1, 2, -1, customer.c_str(), 0);
        FxWindowText(&s.window, 2, 2, -1, "Date from:", 0);
        FxWindowText(&s.window, 3, 2, -1, "Date to:", 0);
        FxAppRun(&s.fx, 1);
        FxWindowClose(&s.window, 1);
    }
    FxAppEnd(&s.fx);
    return s.taken;
}

}  // namespace

int ShowPurchaseHistory(PurchaseHistoryRange& range)
{
    // The dates screen comes back after each report, with the range kept, until it is left without
    // F10.
    for (;;) {
        bool loaded = false;
        // 0 when the person left the dates screen, FX_STAY when it could not be shown.
        if (!AskDates(range, &loaded))
            return loaded ? 0 : FX_STAY;
        // The layout dialog sends the report where the person chooses; a
        // file is offered under the report's own name.
        TagRepInfo report{};
        report.wide = 1;
        report.dialogValue1 = 1;  // the fonts may be set (F8)
        char folder[FOLDER_BUFFER_SIZE] = {};
        std::snprintf(folder, sizeof folder, "%s", GetFilesPath());
        FxFolderEnd(folder);
        // The output file is the files folder, ended by FxFolderEnd, followed by the report's file
        // name.
        std::snprintf(report.outputFile, sizeof report.outputFile, "%s%s", folder,
                      kPurchaseHistoryFile);
        const PurchaseHistoryResult result = PrintPurchaseHistory(range, report);
        // A file error is reported, and a run that printed no line gets the nothing-to-do message.
        // A failure without a status, such as a report that would not open or a detail source that
        // failed, shows nothing here.
        if (!result.status.Ok())
            result.status.Report();
        else if (!result.failed && result.rows == 0)
            ShowMessage(bwps::msg::kNothingToDo, MESSAGE_DEFAULT_CONTEXT);
    }
}

}  // namespace bwps::customers
