// Prompts from the store's own message codes (BPOSMSGS.DB): a customer's
// message over its credit amounts, and the pop-up lines of a product or
// service at the moment it is sold.
#include "bwps/status_windows.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/fixed_text.h"
#include "bwps/records/masters.h"
#include "bwps/records/messages.h"
#include "bwps/records/products.h"
#include "bwps/records/sales.h"
#include "bwps/screen_utils.h"
#include "bwps/table.h"
#include "fx.h"

using bwps::FileNo;
using bwps::KeyBuffer;
using bwps::Status;
using bwps::Table;

namespace {

// The text list holds the caption line and the lines that take the customer's amounts.
constexpr int kAmountPromptList = 120;
// At most this many lines are loaded; the array keeps one more null slot, so the loop over it
// always meets a null.
constexpr int kListLines = 32;
// Only item detail records with this status are pop-up lines; the other records of the same code
// are skipped.
constexpr char kPopupLine = 'P';

// At most width - 1 bytes of the code are copied, e.g. a width of 9 copies at most 8 bytes; the
// rest is as Clear leaves it.
void CodeKey(KeyBuffer& key, const std::string& code, size_t width)
{
    key.Clear();
    std::memcpy(key.bytes, code.data(), std::min(code.size(), width - 1));
}

// Reads a message code; false when it is not there (a failure other than
// "not found" is reported).
bool ReadMessageCode(Table& messages, const std::string& code, MessageCodeRecord& record)
{
    KeyBuffer key;
    CodeKey(key, code, sizeof record.Code);
    const Status s = messages.Get(B_GET_EQUAL, key, record);
    // A missing code is quiet; other failures are reported with the operation and the message
    // codes file.
    if (!s.Ok() && !s.NotFound())
        Status{s.status, B_GET_EQUAL, FileNo::MessageCodes}.Report();
    return s.Ok();
}

// Fixed width with two decimals, e.g. 1234.5 gives "     1234.50", so the amounts line up after
// the tab.
std::string Amount(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%12.2f", value);
    return text;
}

}  // namespace

extern "C" {

BWPS_EXPORT int ShowAmountPrompt(const void* document)
{
    const auto* customer = static_cast<const CustomerRecord*>(document);
    if (customer == nullptr)
        return 0;
    const std::string code =
        bwps::text::FieldTrimRight(customer->MessageCode, sizeof customer->MessageCode);
    if (code.empty())
        return 0;
    Table messages;
    const Status opened = messages.Open(FileNo::MessageCodes);
    if (!opened.Ok()) {
        ShowMessage(bwps::msg::kUnknownMessageCode, MESSAGE_DEFAULT_CONTEXT);
        return 0;
    }
    MessageCodeRecord record{};
    // A customer whose code is not in the file gets no prompt and no message.
    if (!ReadMessageCode(messages, code, record))
        return 0;
    messages.Close();

    char* lines[kListLines + 1] = {};
    int width = 0, count = 0;
    // Failing to load the list is the only case that returns 1.
    if (FxTextListLoad(kAmountPromptList, lines, &width, &count, kListLines) != 0)
        return 1;
    // Line 0 of the list is its caption; lines ending in "$" take the
    // amounts in order: the credit limit, the balance and what is left.
    const double amounts[3] = {customer->CreditLimit, customer->Balance,
                               customer->CreditLimit - customer->Balance};
    std::string caption, text;
    // The message code's non-blank lines come first, then a blank line divides them from the
    // list's lines.
    for (const auto& line : record.Lines) {
        const std::string shown = bwps::text::FieldTrimRight(line, sizeof line);
        if (!shown.empty())
            text += shown + "\n";
    }
    if (!text.empty())
        text += "\n";
    int amount = 0;
    for (int i = 0; lines[i] != nullptr; ++i) {
        std::string line = lines[i];
        if (i == 0) {
            caption = line;
            continue;
        }
        if (line == "Continue")
            continue;
        // Dots become spaces, so a line like "Credit limit....$" loses its leader dots.
        for (char& c : line)
            if (c == '.')
                c = ' ';
        // The final "$" becomes a tab and "$" plus the next amount, e.g. "Balance   $" gives
        // "Balance   \t$" followed by the balance; a fourth such line gets no amount.
        if (!line.empty() && line.back() == '$') {
            line.back() = '\t';
            line += '$';
            if (amount < 3)
                line += Amount(amounts[amount++]);
        }
        text += line + "\n";
    }
    FxTextListFree(lines);
    // Only the last newline is dropped, so the box does not end in an empty line.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::string title = FxGetAppCaption(0);
    if (!caption.empty())
        title += " - " + caption;
    FxMessageBoxEx(text.c_str(), title.c_str(), FX_MB_ICONINFORMATION);
    return 0;
}

// The first two arguments are not used; a quantityKind of 0 shows the quantity as a whole number,
// any other value with four decimals.
BWPS_EXPORT int ShowProdServMessage(void*, void*, int quantityKind, const void* item)
{
    const auto* line = static_cast<const TagSalesDetail*>(item);
    if (line == nullptr)
        return 0;
    const std::string code = bwps::text::FieldTrimRight(line->ItemCode, sizeof line->ItemCode);
    if (code.empty())
        return 0;
    Table details, messages;
    Status s = details.Open(FileNo::ItemDetails);
    if (s.Ok())
        s = messages.Open(FileNo::MessageCodes);
    // A failure to open either file is reported and nothing is shown.
    if (!s.Ok()) {
        s.Report();
        return 0;
    }

    // The item's pop-up lines: a message code's lines, or the line's text.
    std::vector<std::string> shown;
    KeyBuffer key;
    // The width is one more than the item code field, so the whole trimmed code fits in the key.
    CodeKey(key, code, sizeof line->ItemCode + 1);
    TagItemDetail d{};
    // The scan starts at the first key not below the code and stops at the first record whose
    // trimmed code differs.
    for (s = details.Get(B_GET_GE, key, d);
         s.Ok() && bwps::text::FieldTrimRight(d.Code, sizeof d.Code) == code;
         s = details.Get(B_GET_NEXT, key, d)) {
        if (d.Status != kPopupLine)
            continue;
        const std::string messageCode =
            bwps::text::FieldTrimRight(d.MessageCode, sizeof d.MessageCode);
        // A pop-up line with no message code shows its own text, even when that text is empty.
        if (messageCode.empty()) {
            shown.push_back(bwps::text::FieldTrimRight(d.Text, sizeof d.Text));
            continue;
        }
        MessageCodeRecord m{};
        // A message code that is not found adds no lines.
        if (ReadMessageCode(messages, messageCode, m))
            for (const auto& text : m.Lines)
                if (!bwps::text::FieldTrimRight(text, sizeof text).empty())
                    shown.push_back(bwps::text::FieldTrimRight(text, sizeof text));
    }
    // Running past the last record ends the scan quietly; any other failure is reported.
    if (!s.Ok() && !s.NotFound())
        Status{s.status, B_GET_NEXT, FileNo::ItemDetails}.Report();

    // Rows 1 to 3 hold the code, description and quantity and row 4 stays blank; the lines start
    // at row 5, so two lines give a height of 8.
    const int height = 3 + static_cast<int>(shown.size()) + 2 + 1;
    // When the window cannot open, nothing is shown and 0 is still returned.
    if (OpenStatusWindow(5, 4, 5, height, 73, nullptr) == 0) {
        SetStatusWindowTitle("RSProdServMessage");
        OpenGenericStatusWindow(1);
        char quantity[32];
        std::snprintf(quantity, sizeof quantity, quantityKind == 0 ? "%11.0f" : "%11.4f",
                      line->Quantity);
        WriteStatusWindowText(1, 1, 0, code.c_str());
        WriteStatusWindowText(
            2, 1, 0,
            bwps::text::FieldTrimRight(line->Description, sizeof line->Description).c_str());
        WriteStatusWindowText(3, 1, 0, quantity);
        int row = 5;
        for (const std::string& text : shown)
            WriteStatusWindowText(row++, 1, 0, text.c_str());
        // The window stays until the user leaves it.
        FxGetKey(1);
        CloseStatusWindow();
    }
    return 0;
}

}  // extern "C"
