// The spreadsheet side of the office library: one workbook in memory from
// request 2 (open) to request 3 (close and save), cells with their fonts
// and alignment, rules as bottom borders, sheets, frozen panes and widths
// fitted to the widest text of each column.
#include <cstring>
#include <memory>
#include <string>

#include "office_automation.h"
#include "xlsx_book.h"

namespace {

struct Export {
    std::unique_ptr<bwxlsx::Book> book;
};

Export& TheExport()
{
    // A single function-local static holds the one workbook this process writes between open and
    // close.
    static Export e;
    return e;
}

std::string Field(const char* text, size_t size)
{
    return std::string(text, strnlen(text, size));
}

bwxlsx::CellStyle StyleOf(const OfficeFont& font, uint32_t align)
{
    bwxlsx::CellStyle s;
    s.face = Field(font.face, sizeof font.face);
    s.size = font.size;
    s.bold = (font.style & 1) != 0;
    s.italic = (font.style & 2) != 0;
    s.underline = (font.style & 4) != 0;
    s.colour = font.colour;
    // Alignments above 3 fall back to 0, which means no alignment.
    s.align = static_cast<int>(align <= 3 ? align : 0);
    return s;
}

bool NumberText(const std::string& text, double& value)
{
    std::string plain;
    for (char c : text)
        if (c != ',')
            plain += c;
    // Commas are dropped as thousands separators, and only digits, '.' and '-' may remain. For
    // example, "1,234.50" becomes 1234.5.
    if (plain.empty() || plain.find_first_not_of("0123456789.-") != std::string::npos)
        return false;
    char* end = nullptr;
    value = std::strtod(plain.c_str(), &end);
    // strtod must consume the whole text. For example, "1-2" stops at '-' and "-" consumes
    // nothing, so both stay text cells.
    return end != nullptr && *end == '\0';
}

}  // namespace

extern "C" {

OFFICE_API int BwExcelAutomation(void* request)
{
    if (request == nullptr)
        return -1;
    auto& q = *static_cast<OfficeRequest*>(request);
    Export& e = TheExport();
    switch (q.request) {
        case OFFICE_PROBE:
            return 1;
        case OFFICE_OPEN: {
            e.book = std::make_unique<bwxlsx::Book>();
            if (!e.book->Open(Field(q.workbook, sizeof q.workbook))) {
                e.book.reset();
                return -1;
            }
            return 1;
        }
        case OFFICE_CLOSE: {
            if (!e.book)
                return -1;
            // Sheets count from 1. Each sheet gets its widths fitted before saving, and then the
            // first sheet is selected again.
            for (int s = 1; s <= e.book->SheetCount(); ++s) {
                e.book->SelectSheet(s);
                e.book->FitWidths();
            }
            e.book->SelectSheet(1);
            const bool ok = e.book->Close();
            // The book is released whether or not Close succeeded, so a later request needs a new
            // open.
            e.book.reset();
            return ok ? 1 : -1;
        }
        case OFFICE_ADD_SHEET:
            return e.book && e.book->AddSheet() ? 1 : 0;
        case OFFICE_COUNT_SHEETS:
            return e.book ? e.book->SheetCount() : -1;
        case OFFICE_SELECT_SHEET:
            return e.book && e.book->SelectSheet(static_cast<int>(q.sheet)) ? 1 : 0;
        case OFFICE_WRITE_CELL_FONT:
        case OFFICE_WRITE_CELL: {
            if (!e.book || q.row < 1 || q.column < 1)
                return 0;
            const std::string text = Field(q.text, sizeof q.text);
            const bwxlsx::CellStyle style =
                StyleOf(q.request == OFFICE_WRITE_CELL_FONT ? q.cellFont : q.reportFont, q.align);
            double value = 0;
            // The block counts rows and columns from 1, while the book counts them from 0.
            const int row = static_cast<int>(q.row) - 1, column = static_cast<int>(q.column) - 1;
            bwxlsx::CellStyle number = style;
            number.decimals = bwxlsx::DecimalsShown(text);
            // A cell becomes a number only when the block marks it as one and its text parses.
            // Otherwise it is written as text.
            const bool ok = q.numberCell == 1 && NumberText(text, value)
                                ? e.book->Number(row, column, value, number)
                                : e.book->Text(row, column, text, style);
            return ok ? 1 : 0;
        }
        case OFFICE_COMMAND1:
            if (!e.book)
                return 0;
            e.book->FreezePanes(static_cast<int>(q.row), 0);
            return 1;
        case OFFICE_COMMAND0:
            if (!e.book)
                return 0;
            e.book->FitWidths();
            return 1;
        case OFFICE_APPLY_COLUMNS:
            if (!e.book)
                return 0;
            // The scan stops at the first entry that is not enabled. For example, starts 10, ends
            // 25 and number 3 give column index 2 a width of 15.
            for (int i = 0; i < 256 && q.enabled[i]; ++i)
                if (q.numbers[i] >= 1 && q.ends[i] > q.starts[i] && q.filledFromList)
                    e.book->SetColumnWidth(q.numbers[i] - 1, q.ends[i] - q.starts[i]);
            return 1;
        case OFFICE_RULE: {
            if (!e.book || q.row < 1 || q.column < 1)
                return 0;
            // A rule weight of 6 is kept as 6, and every other weight becomes 1.
            return e.book->Rule(static_cast<int>(q.row) - 1, static_cast<int>(q.column) - 1,
                                q.ruleWeight == 6 ? 6 : 1)
                       ? 1
                       : 0;
        }
        default:
            return 0;
    }
}

OFFICE_API int BwMailMergeAutomation(void* request)
{
    if (request == nullptr)
        return -1;
    // This library merges nothing: it answers the probe, and refuses any
    // other request as one it cannot serve.
    const auto& q = *static_cast<const MailMergeRequest*>(request);
    return q.probe == 1 ? 1 : -1;
}

}  // extern "C"
