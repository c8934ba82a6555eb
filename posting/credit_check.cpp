// CBaseCreditCheck: the credit limit and past-due checks of a charge sale,
// with their warning and error screens and the supervisor override.
#include "bwps/credit_check.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <bwps/message_names.h>
#include "bwps/catalogue.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/options.h"
#include "bwps/records/masters.h"
#include "bwps/records/open_invoices.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"

namespace {

using bwps::FileNo;
using bwps::KeyBuffer;
using bwps::Status;
using bwps::Table;

// Number of bytes copied from the stored password option. Buffers that receive it need one more
// byte for the terminator.
constexpr int kPasswordWidth = 15;
constexpr int kCustomerBalanceKey = 2;

// The check keeps its handles as short, with -1 meaning none, while Table takes uint16_t. A -1
// passed through here would become 65535, so callers test for -1 first.
uint16_t H(short handle)
{
    return static_cast<uint16_t>(handle);
}

// Closes a handle the check opened itself.
void CloseOwned(FileNo file, short handle)
{
    Table table;
    table.Adopt(file, H(handle));
}

// The records the class keeps as bytes, seen through their layouts.
CustomerRecord CustomerOf(const uint8_t* record)
{
    CustomerRecord customer;
    // Copying into a local layout, rather than casting the pointer, means the byte buffer needs no
    // particular alignment. The buffer must hold at least sizeof the layout.
    std::memcpy(&customer, record, sizeof customer);
    return customer;
}

TagSystemPref PrefOf(const uint8_t* record)
{
    TagSystemPref pref;
    std::memcpy(&pref, record, sizeof pref);
    return pref;
}

bool Empty(const char* text, size_t width)
{
    // The zeroed 32-byte copy keeps the text terminated even when it fills its whole width. For
    // example, width 11 copies 11 bytes and byte 12 stays 0. Anything past 31 bytes is not looked
    // at.
    char copy[32] = {};
    std::memcpy(copy, text, width < sizeof copy ? width : sizeof copy - 1);
    return FxIsEmpty(copy) != 0;
}

// ---- The check screens -------------------------------------------------

struct CheckScreen {
    // The exit handlers cast their context pointer straight to CheckScreen, which relies on fx
    // sitting at offset zero.
    FxContext fx;  // first: the framework's context
    FxForm form;
    FxWindow window;
    // Points at the owning check's sysPref_ copy. The Override button reads the password from it.
    const uint8_t* sysPref;
    // -1 when the check has not opened the open-headers table; ShowOpenInvoices then passes 0.
    short headersHandle;
    // Points at the check's customer number. Only its first 11 bytes are used, and they are copied
    // out before being terminated.
    const char* customer;
    int goField;   // the button that lets the sale go on
    int closedOn;  // the button field the form closed on
};

// Same shape as CheckScreen: fx first, so OnPasswordExit can cast its context back.
struct PasswordScreen {
    FxContext fx;
    FxForm form;
    FxWindow window;
    const uint8_t* sysPref;
    // False from value-initialisation. Only a matching entry in OnPasswordExit sets it.
    bool accepted;
};

// The stored password (kept transformed) in plain text.
void PlainPassword(const uint8_t* sysPref, char* out)
{
    // Takes 15 bytes from the option area at OPTION_CREDIT_PASSWORD. The next line terminates the
    // copy at the 16th byte.
    std::memcpy(out, PrefOf(sysPref).Options + OPTION_CREDIT_PASSWORD, kPasswordWidth);
    out[kPasswordWidth] = '\0';
    // Each stored character is transformed in place up to the first zero byte, so a zero inside
    // the option ends the password early.
    for (char* p = out; *p != '\0'; ++p)
        FxCharTransform88(p);
    // Trimmed with the same mode as the typed text in OnPasswordExit, so both sides compare alike.
    FxTrimText(5, out);
}

int OnPasswordExit(void* context)
{
    auto* c = static_cast<PasswordScreen*>(context);
    const int key = c->fx.key;
    // F10 and the arrow keys leave the field without a check. Any other exit key compares the
    // entry with the stored password.
    if (key == FX_KEY_F10 || key == FX_KEY_UP || key == FX_KEY_DOWN)
        return FX_GO_ON;
    char typed[64] = {};
    std::snprintf(typed, sizeof typed, "%s", FxFieldGet(&c->form, 1));
    FxTrimText(5, typed);
    char stored[kPasswordWidth + 1];
    PlainPassword(c->sysPref, stored);
    // An empty stored password matches nothing, so with no password set the override is always
    // refused.
    if (stored[0] != '\0' && std::strcmp(typed, stored) == 0) {
        c->accepted = true;
        return FX_LEAVE;
    }
    ShowMessage(bwps::msg::kPasswordIsWrong, MESSAGE_DEFAULT_CONTEXT);
    FxFocusField(&c->form, 1);
    return FX_STAY_FOCUSED;
}

// "RSCRCHKPASSWORD": true when the credit-override password was entered.
bool AskOverridePassword(const uint8_t* sysPref)
{
    // The field table is static and cleared on every call, so the one-field layout is rebuilt each
    // time the screen opens.
    static ScreenField fields[2];
    std::memset(fields, 0, sizeof fields);
    fields[0].number = 1;
    fields[0].row = 2;
    fields[0].column = 20;
    std::strcpy(fields[0].picture, "%-14s");
    fields[0].flags = FX_FIELD_CONCEALED;
    fields[0].exitHandler = OnPasswordExit;

    PasswordScreen c{};
    c.sysPref = sysPref;
    FxAppBegin(&c.fx);
    // The window spans rows 9 to 13 and columns 20 to 59. If the form fails to load or the window
    // fails to open, the screen is skipped and accepted stays false.
    if (FxFormLoad(&c.form, fields, 0) != 0 &&
        FxWindowCreate(&c.window, 9, 20, 13, 59, 1, 5, ' ', nullptr) == 0) {
        FxWindowSetName(&c.window, "RSCRCHKPASSWORD");
        FxWindowAttachForm(&c.window, &c.form, 0);
        FxAppRun(&c.fx, 1);
        FxWindowClose(&c.window, 1);
    }
    // Runs whether or not the window opened, pairing the FxAppBegin above.
    FxAppEnd(&c.fx);
    return c.accepted;
}

void ShowOpenInvoices(CheckScreen& c)
{
    char customer[12] = {};
    // custNo_ is not terminated at 11 bytes, so the first 11 bytes are copied into a zeroed
    // 12-byte buffer.
    std::memcpy(customer, c.customer, 11);
    TagOpenInvoiceHdr record;
    std::memset(&record, 0, sizeof record);
    // the credit-limit check reads no headers: the list opens the file itself
    Table headers;
    const Status s = headers.Borrow(FileNo::ReceivablesOpenHeaders,
                                    c.headersHandle == -1 ? 0 : H(c.headersHandle));
    // A failed borrow is reported and the list is not shown. The check screen stays open either
    // way.
    if (!s.Ok()) {
        s.Report();
        return;
    }
    FlyOpenInvoiceHeaders(customer, 1, headers.Handle(), &record, 5, 21, 10, 53,
                          bwps::No(FileNo::ReceivablesOpenHeaders));
}

int OnButton(void* context)
{
    auto* c = static_cast<CheckScreen*>(context);
    // Only Enter acts on a button; any other key moves on as usual.
    if (c->fx.key != FX_KEY_ENTER)
        return FX_GO_ON;
    const int field = c->form.currentField;
    char caption[32] = {};
    std::snprintf(caption, sizeof caption, "%s", FxFieldGet(&c->form, field));
    // The action is chosen by the trimmed caption of the focused field, not by its field number.
    // Each table can therefore place its buttons freely.
    FxTrimText(4, caption);
    if (std::strcmp(caption, "Help") == 0) {
        // The help context is the field number plus MESSAGE_CONTEXT_OFFSET, so each button gets
        // its own help entry.
        FxShowHelp(1, field + MESSAGE_CONTEXT_OFFSET, 0);
        return FX_STAY;
    }
    if (std::strcmp(caption, "View") == 0) {
        ShowOpenInvoices(*c);
        return FX_STAY;
    }
    // Override closes the form only after the password screen accepts. A wrong or abandoned
    // password keeps the check screen open.
    if (std::strcmp(caption, "Override") == 0 && !AskOverridePassword(c->sysPref))
        return FX_STAY;
    // Continue, Cancel, OK, Close and an accepted Override all end up here. Which one it was is
    // kept for RunCheckScreen to compare with goField.
    c->closedOn = field;
    return FX_LEAVE;
}

// One field of a check screen. picture is the printf pattern copied into the form's field. caption
// marks a button, and a null caption means a display-only field holding a figure or the customer.
// label is drawn at column 3 on the field's row.
struct FieldSpec {
    int number, row, column;
    const char* picture;
    const char* caption;  // button caption, or null
    const char* label;    // the text before the field
};

// The sentences over the buttons of a check screen, a row each.
struct Lines {
    const char* first;
    const char* second;
};

// Runs one check screen; true when the sale may go on.
bool RunCheckScreen(const char* name, const FieldSpec* specs, int count, const Lines& lines,
                    int firstButton, int goField, const double* amounts, const char* customer,
                    const uint8_t* sysPref, short headersHandle, bool overrideAllowed)
{
    // Holds up to 9 fields; the spec tables have 8 or 6. Fields with a caption get the OnButton
    // exit handler, and the rest are display-only.
    static ScreenField fields[9];
    std::memset(fields, 0, sizeof fields);
    for (int i = 0; i < count; ++i) {
        fields[i].number = static_cast<uint8_t>(specs[i].number);
        fields[i].row = static_cast<uint8_t>(specs[i].row);
        fields[i].column = static_cast<uint8_t>(specs[i].column);
        // The snprintf truncates a picture longer than the field's buffer instead of overrunning
        // it.
        std::snprintf(fields[i].picture, sizeof fields[i].picture, "%s", specs[i].picture);
        if (specs[i].caption != nullptr)
            fields[i].exitHandler = OnButton;
        else
            fields[i].displayOnly = 1;
    }
    // closedOn starts at 0 and stays 0 unless a button closes the form by Enter.
    CheckScreen c{};
    c.sysPref = sysPref;
    c.headersHandle = headersHandle;
    c.customer = customer;
    c.goField = goField;
    FxAppBegin(&c.fx);
    if (FxFormLoad(&c.form, fields, 0) != 0 &&
        FxWindowCreate(&c.window, 4, 7, 4 + 15 - 1, 7 + 72 - 1, 1, 3, ' ', nullptr) == 0) {
        FxWindowSetName(&c.window, name);
        for (int i = 0; i < count; ++i) {
            if (specs[i].caption != nullptr)
                FxFieldSet(&c.form, specs[i].number, specs[i].caption);
            FxWindowText(&c.window, specs[i].row, 3, -1, specs[i].label, 0);
        }
        // the sentences stand on the rows between the figures and the buttons
        const int row = amounts != nullptr ? 7 : 3;
        FxWindowText(&c.window, row, 3, -1, lines.first, 0);
        if (lines.second != nullptr)
            FxWindowText(&c.window, row + 1, 3, -1, lines.second, 0);
        if (amounts != nullptr)
            for (int f = 1; f <= 3; ++f) {
                char number[32], text[40];
                // Fields 1 to 3 take the limit, exposure and available credit in that order. For
                // example, 1500 becomes "$     1500.00", and a shortfall of 250 shows as "$
                // -250.00".
                std::snprintf(number, sizeof number, "%12.2f", amounts[f - 1]);
                std::snprintf(text, sizeof text, "%c%s", '$', number);
                FxFieldSet(&c.form, f, text);
            }
        char code[12] = {};
        std::memcpy(code, customer, 11);
        // Every spec table ends with the customer field, which is why the last entry receives the
        // code.
        FxFieldSet(&c.form, specs[count - 1].number, code);
        if (!overrideAllowed)
            FxEnableField(&c.form, goField, 0);
        FxWindowAttachForm(&c.window, &c.form, 0);
        FxFocusField(&c.form, firstButton);
        FxAppRun(&c.fx, 0);
        FxWindowClose(&c.window, 1);
    }
    FxAppEnd(&c.fx);
    // The sale goes on only when Enter was pressed on the go field. Leaving the form any other way
    // returns false.
    return c.closedOn != 0 && c.closedOn == c.goField;
}

constexpr const char* kCustomer = "Customer:";
constexpr const char* kStop = "Stop the sale:";
constexpr const char* kOverride = "Supervisor's override:";
constexpr const char* kHelp = "Help on this screen:";

// Figures in fields 1 to 3, Continue as field 4 (the go field), then Cancel, View and Help, with
// the customer last.
const FieldSpec kCreditWarning[] = {
    {1, 3, 30, "%-14s", nullptr, "Credit limit:"},
    {2, 4, 30, "%-14s", nullptr, "Balance and open items:"},
    {3, 5, 30, "%-14s", nullptr, "Available credit:"},
    {4, 9, 30, "%-9s", "Continue", "Go on with the sale:"},
    {5, 10, 30, "%-7s", "Cancel", kStop},
    {6, 11, 30, "%-8s", "View", "The open invoices:"},
    {7, 12, 30, "%-10s", "Help", kHelp},
    {8, 1, 30, "%-10s", nullptr, kCustomer},
};
// The error screen has no Continue. OK stops the sale, and Override (field 5) is the go field, so
// going on needs the password.
const FieldSpec kCreditError[] = {
    {1, 3, 30, "%-14s", nullptr, "Credit limit:"},
    {2, 4, 30, "%-14s", nullptr, "Balance and open items:"},
    {3, 5, 30, "%-14s", nullptr, "Available credit:"},
    {4, 9, 30, "%-5s", "OK", kStop},
    {5, 10, 30, "%-9s", "Override", kOverride},
    {6, 11, 30, "%-8s", "View", "The open invoices:"},
    {7, 12, 30, "%-10s", "Help", kHelp},
    {8, 1, 30, "%-10s", nullptr, kCustomer},
};
// No figures here. Continue (field 1) is the go field, while Cancel and Close both stop the sale.
const FieldSpec kPastDueWarning[] = {
    {1, 6, 30, "%-9s", "Continue", "Go on with the sale:"},
    {2, 7, 30, "%-7s", "Cancel", kStop},
    {3, 8, 30, "%-8s", "View", "The invoices past due:"},
    {4, 9, 30, "%-10s", "Help", kHelp},
    {5, 10, 30, "%-10s", "Close", kStop},
    {6, 1, 30, "%-10s", nullptr, kCustomer},
};
// Override (field 2) is the go field and is guarded by the password. OK and Close stop the sale.
const FieldSpec kPastDueError[] = {
    {1, 6, 30, "%-5s", "OK", kStop},
    {2, 7, 30, "%-9s", "Override", kOverride},
    {3, 8, 30, "%-8s", "View", "The invoices past due:"},
    {4, 9, 30, "%-10s", "Help", kHelp},
    {5, 10, 30, "%-10s", "Close", kStop},
    {6, 1, 30, "%-10s", nullptr, kCustomer},
};

}  // namespace

// ---- The object ------------------------------------------------------------

CBaseCreditCheck::CBaseCreditCheck() : CBaseCreditCheck(-1, -1, -1) {}

// Handles given here are borrowed: the own flags start false, so this object never closes them. A
// level of -1 means no decision has been remembered yet.
CBaseCreditCheck::CBaseCreditCheck(short custHdl, short oinvHdl, short oihdHdl)
{
    std::memset(custNo_, 0, sizeof custNo_);
    custHdl_ = custHdl;
    oinvHdl_ = oinvHdl;
    oihdHdl_ = oihdHdl;
    ownCust_ = ownOInv_ = ownOIHd_ = false;
    std::memset(customer_, 0, sizeof customer_);
    std::memset(sysPref_, 0, sizeof sysPref_);
    problem_ = 0;
    action_ = 0;
    creditLevel_ = -1;
    pastDueLevel_ = -1;
    batch_ = false;
    keepCredit_ = keepPastDue_ = false;
}

CBaseCreditCheck::~CBaseCreditCheck()
{
    // Closes only the handles this object opened itself; borrowed ones are left to their owner.
    CloseOwn();
}

CBaseCreditCheck::CBaseCreditCheck(const CBaseCreditCheck& other) : CBaseCreditCheck()
{
    *this = other;
}

CBaseCreditCheck& CBaseCreditCheck::operator=(const CBaseCreditCheck& other)
{
    // Self-assignment returns early. Without this, CloseOwn would drop handles that are about to
    // be copied.
    if (this == &other)
        return *this;
    CloseOwn();
    std::memcpy(custNo_, other.custNo_, sizeof custNo_);
    custHdl_ = other.custHdl_;
    oinvHdl_ = other.oinvHdl_;
    oihdHdl_ = other.oihdHdl_;
    // Handles are copied but not their ownership. Only the object that opened a handle closes it.
    ownCust_ = ownOInv_ = ownOIHd_ = false;
    std::memcpy(customer_, other.customer_, sizeof customer_);
    std::memcpy(sysPref_, other.sysPref_, sizeof sysPref_);
    problem_ = other.problem_;
    action_ = other.action_;
    creditLevel_ = other.creditLevel_;
    pastDueLevel_ = other.pastDueLevel_;
    batch_ = other.batch_;
    keepCredit_ = other.keepCredit_;
    keepPastDue_ = other.keepPastDue_;
    return *this;
}

void CBaseCreditCheck::CloseOwn()
{
    // An owned handle is closed and reset to -1, so the next check reopens it. A borrowed handle
    // keeps its value.
    auto close = [](FileNo file, short& handle, bool& own) {
        if (own && handle != -1)
            CloseOwned(file, handle);
        if (own)
            handle = -1;
        own = false;
    };
    close(FileNo::Customers, custHdl_, ownCust_);
    close(FileNo::ReceivablesOpenItems, oinvHdl_, ownOInv_);
    close(FileNo::ReceivablesOpenHeaders, oihdHdl_, ownOIHd_);
}

static void Replace(FileNo file, short& handle, bool& own, short given)
{
    // Any handle this object opened is closed before the given one takes its place. The given
    // handle is always treated as borrowed.
    if (own && handle != -1)
        CloseOwned(file, handle);
    handle = given;
    own = false;
}

void CBaseCreditCheck::SetCustHdl(short handle)
{
    Replace(FileNo::Customers, custHdl_, ownCust_, handle);
}
void CBaseCreditCheck::SetOInvHdl(short handle)
{
    Replace(FileNo::ReceivablesOpenItems, oinvHdl_, ownOInv_, handle);
}
void CBaseCreditCheck::SetOIHdHdl(short handle)
{
    Replace(FileNo::ReceivablesOpenHeaders, oihdHdl_, ownOIHd_, handle);
}

void CBaseCreditCheck::SetSysPref(const void* systemPref469)
{
    // A null pointer keeps the previous copy. Otherwise exactly sizeof sysPref_ bytes are read, so
    // the caller's record must be at least that large.
    if (systemPref469 != nullptr)
        std::memcpy(sysPref_, systemPref469, sizeof sysPref_);
}

void CBaseCreditCheck::SetBatchProcess(bool batch)
{
    batch_ = batch;
    // In batch mode both checks remember their first answer in Decide. Later sales in the batch
    // then reuse it without showing a screen.
    keepCredit_ = batch;
    keepPastDue_ = batch;
}

bool CBaseCreditCheck::SetCustNo(const char* number)
{
    std::memset(custNo_, 0, sizeof custNo_);
    // Copies at most one byte less than the buffer, so the number always ends in zero bytes. A
    // null pointer leaves it empty, and ReadCust then returns false.
    if (number != nullptr)
        std::memcpy(custNo_, number, strnlen(number, sizeof custNo_ - 1));
    return ReadCust();
}

int CBaseCreditCheck::GetProblem() const
{
    return problem_;
}
int CBaseCreditCheck::GetAction() const
{
    return action_;
}
const char* CBaseCreditCheck::GetCustNo() const
{
    return custNo_;
}

static int OpenInto(FileNo file, short& handle, bool& own)
{
    // Any handle already present, owned or borrowed, is used as it is. A failed open is reported
    // and its status returned, leaving the handle at -1.
    if (handle != -1)
        return 0;
    Table t;
    Status s = t.Open(file);
    if (!s.Ok()) {
        s.Report();
        return s.status;
    }
    handle = static_cast<short>(t.Release());
    own = true;
    return 0;
}

bool CBaseCreditCheck::OpenCustomerTable()
{
    return OpenInto(FileNo::Customers, custHdl_, ownCust_) == 0;
}

int CBaseCreditCheck::OpenOInvoiceTable()
{
    return OpenInto(FileNo::ReceivablesOpenItems, oinvHdl_, ownOInv_);
}

int CBaseCreditCheck::OpenOInvoHdrTable()
{
    return OpenInto(FileNo::ReceivablesOpenHeaders, oihdHdl_, ownOIHd_);
}

bool CBaseCreditCheck::ReadCust()
{
    if (Empty(custNo_, sizeof custNo_))
        return false;
    if (!OpenCustomerTable())
        return false;
    Table customers = Table::Lent(FileNo::Customers, H(custHdl_));
    // The caller's current key and record position are saved here and restored after the read, so
    // a scan the caller has open on this table is not disturbed.
    const int key = customers.Key();
    uint32_t position = 0;
    const bool havePosition = customers.Remember(position).Ok();
    customers.SetKey(0);
    // Get equal: an unknown number is not found, never the next customer.
    char keyBuffer[256] = {};
    std::memcpy(keyBuffer, custNo_, sizeof custNo_);
    uint8_t record[CUSTOMER_SIZE];
    const Status status =
        customers.Get(B_GET_EQUAL, keyBuffer, record, static_cast<int>(sizeof record));
    if (havePosition)
        customers.Recall(position);
    customers.SetKey(key);
    // On failure the number and the record are cleared. Later checks then see an empty number and
    // return false.
    if (!status.Ok()) {
        status.Report();
        std::memset(custNo_, 0, sizeof custNo_);
        std::memset(customer_, 0, sizeof customer_);
        return false;
    }
    std::memcpy(customer_, record, sizeof customer_);
    return true;
}

// Sums the customer's unpaid open items invoice by invoice, leaving out the invoice being entered.
// An invoice's net counts only when date's day number is on or before that invoice's due day.
// Items of one invoice are summed together only while they come one after another in key 0 order.
double CBaseCreditCheck::CalcOpenInvNoPosted(const char* invoice, long date)
{
    double total = 0;
    Table lines = Table::Lent(FileNo::ReceivablesOpenItems, H(oinvHdl_));
    const int savedKey = lines.Key();
    lines.SetKey(0);
    char key[256] = {};
    std::memcpy(key, custNo_, sizeof custNo_);
    char entered[12] = {};
    if (invoice != nullptr)
        std::memcpy(entered, invoice, strnlen(invoice, 11));
    TagOpenInvoice d;
    Status status = lines.Get(B_GET_GE, key, &d, static_cast<int>(sizeof d));
    bool inGroup = false;
    char group[11] = {};
    int32_t groupDate = 0;
    double sum = 0, discount = 0;
    auto closeGroup = [&] {
        // Each invoice contributes its net amount less discounts. For example, an invoice of 100
        // with a payment of 40 that took a 2 discount adds 100 - 40 - 2 = 58.
        if (inGroup && FxDayNumber(static_cast<int32_t>(date)) <= FxDayNumber(groupDate))
            total += sum - discount;
        inGroup = false;
    };
    // Read from the first item at or after the customer number. The loop stops at the first item
    // of another customer or on any read status.
    while (status.Ok() && std::memcmp(d.Customer, custNo_, sizeof custNo_) == 0) {
        if (std::memcmp(d.Invoice, entered, 11) != 0) {
            if (!inGroup || std::memcmp(d.Invoice, group, 11) != 0) {
                closeGroup();
                inGroup = true;
                std::memcpy(group, d.Invoice, 11);
                groupDate = d.DueDate;
                sum = discount = 0;
            }
            // Items with status P or F are skipped. Types I, D and F add to the invoice, and every
            // other type subtracts its amount and adds its discount.
            if (d.Status != 'P' && d.Status != 'F') {
                if (d.Type == 'I' || d.Type == 'D' || d.Type == 'F') {
                    sum += d.Amount;
                } else {
                    sum -= d.Amount;
                    discount += d.Discount;
                }
            }
        }
        status = lines.Get(B_GET_NEXT, key, &d, static_cast<int>(sizeof d));
    }
    closeGroup();
    lines.SetKey(savedKey);
    return total;
}

// level picks the outcome: 0 stops the sale, 1 or below lets it go, 2 shows a warning, and 3 or
// more shows an error. With keep, a remembered answer (1 or 0) replaces level. For example, in a
// batch where Cancel was once pressed, every later call returns 0 at once.
int CBaseCreditCheck::Decide(int level, bool keep, int32_t& stored, bool pastDue, double limit,
                             double exposure)
{
    if (keep && stored != -1)
        level = stored;
    if (level <= 1)
        return level == 0 ? 0 : 1;
    const bool error = level >= 3;
    // Warnings can always be passed. Errors can be overridden unless the no-override option byte
    // is 'N', which also switches to the screen whose name ends in 2.
    const bool overrideAllowed =
        !error || PrefOf(sysPref_).Options[OPTION_CREDIT_NO_OVERRIDE] != 'N';
    bool goOn = false;
    if (pastDue) {
        const char* name = !error            ? "RSWARNOVERDUE"
                           : overrideAllowed ? "RSERROVERDUE"
                                             : "RSERROVERDUE2";
        const Lines lines{
            "The customer has invoices past due.",
            error ? "The sale goes on only with the supervisor's override." : nullptr};
        goOn = RunCheckScreen(name, error ? kPastDueError : kPastDueWarning, 6, lines, 1,
                              error ? 2 : 1, nullptr, custNo_, sysPref_, oihdHdl_, overrideAllowed);
    } else {
        const char* name = !error            ? "RSWARNCREDITLIMIT"
                           : overrideAllowed ? "RSERRCREDITLIMIT"
                                             : "RSERRCREDITLIMIT2";
        // Available credit may be negative. For example, a limit of 5000 with an exposure of 5200
        // shows -200.
        const double amounts[3] = {limit, exposure, limit - exposure};
        const Lines lines{
            "This sale takes the customer over the credit limit.",
            error ? "The sale goes on only with the supervisor's override." : nullptr};
        goOn = RunCheckScreen(name, error ? kCreditError : kCreditWarning, 8, lines, 4,
                              error ? 5 : 4, amounts, custNo_, sysPref_, oihdHdl_, overrideAllowed);
    }
    if (keep)
        stored = goOn ? 1 : 0;
    return goOn ? 1 : 0;
}

// Returns false when no check could be made (no customer, a non-finite amount, or the open items
// could not be opened); problem_ is then 0 and action_ keeps its earlier value. Otherwise problem_
// is 1 with action 1 when the sale fits, or 2 with the action from Decide.
bool CBaseCreditCheck::CustAvailableCreditOk(double amount, const char* invoice, int level)
{
    problem_ = 0;
    if (Empty(custNo_, sizeof custNo_))
        return false;
    // An amount that is not a number cannot be checked (never accepted).
    if (!std::isfinite(amount))
        return false;
    if (OpenOInvoiceTable() != 0)
        return false;
    const double unposted = CalcOpenInvNoPosted(invoice, 0);
    const CustomerRecord customer = CustomerOf(customer_);
    const double limit = customer.CreditLimit;
    // Exposure is the stored balance plus the unposted open items. For example, a limit of 1000, a
    // balance of 600 and 300 unposted leave 100 available: a sale of 100.00 passes, but 100.01
    // goes to Decide.
    const double exposure = unposted + customer.Balance;
    // Compared in cents: a sale of exactly the available credit passes.
    if (FxRound(limit - exposure, 2) >= FxRound(amount, 2)) {
        problem_ = 1;
        action_ = 1;
        return true;
    }
    problem_ = 2;
    action_ = Decide(level, keepCredit_, creditLevel_, false, limit, exposure);
    return true;
}

bool CBaseCreditCheck::CustPastDueInvoicesOk(const char* invoice, int level)
{
    problem_ = 0;
    if (Empty(custNo_, sizeof custNo_))
        return false;
    const int32_t today = FxToday();
    if (OpenOInvoHdrTable() != 0)
        return false;
    Table headers = Table::Lent(FileNo::ReceivablesOpenHeaders, H(oihdHdl_));
    const int savedKey = headers.Key();
    uint32_t position = 0;
    const bool havePosition = headers.Remember(position).Ok();
    // Scans the headers by key 2 from the customer number followed by a balance of 0.001 at byte
    // 11. Only headers whose entries sort at or after that key are visited.
    headers.SetKey(kCustomerBalanceKey);
    char key[256] = {};
    std::memcpy(key, custNo_, sizeof custNo_);
    const double least = 0.001;
    std::memcpy(key + 11, &least, sizeof least);
    char entered[12] = {};
    if (invoice != nullptr)
        std::memcpy(entered, invoice, strnlen(invoice, 11));
    TagOpenInvoiceHdr hdr;
    Status status = headers.Get(B_GET_GE, key, &hdr, static_cast<int>(sizeof hdr));
    // A read error other than not-found is reported. The loop then does not run, and the check
    // passes as having nothing past due.
    if (!status.Ok() && !status.NotFound())
        status.Report();
    bool pastDue = false;
    while (status.Ok() && std::memcmp(hdr.Customer, custNo_, sizeof custNo_) == 0) {
        // The first header of another invoice whose due date is before FxToday() ends the scan.
        // Dates are compared as stored values.
        if (std::memcmp(hdr.Invoice, entered, 11) != 0 && hdr.DueDate < today) {
            pastDue = true;
            break;
        }
        status = headers.Get(B_GET_NEXT, key, &hdr, static_cast<int>(sizeof hdr));
    }
    headers.SetKey(savedKey);
    if (havePosition)
        headers.Recall(position);
    if (pastDue) {
        problem_ = 2;
        action_ = Decide(level, keepPastDue_, pastDueLevel_, true, 0, 0);
    } else {
        problem_ = 1;
        action_ = 1;
    }
    return true;
}
