/*
 * Builds an xlsx workbook through libxlsxwriter for a report that writes its cells one at a time.
 * Open makes an aside file beside the target through AsideFile, starts the workbook there and adds
 * a first sheet. Each cell writer converts the text, looks up a cached format for its CellStyle,
 * writes to the current sheet and records a width for that column. FitWidths turns those widths
 * into column widths for the current sheet, so it must run before Close, which writes the workbook
 * and moves it into place. Abandon, which the destructor and Open also run, closes the workbook
 * under the aside name and drops it.
 */
#include "xlsx_book.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>

#include "text_encoding.h"
#include "xlsxwriter.h"

namespace bwxlsx {
namespace {

// The header keeps the library handles as void*, and these two restore their types.
lxw_workbook* B(void* p)
{
    return static_cast<lxw_workbook*>(p);
}
lxw_worksheet* S(void* p)
{
    return static_cast<lxw_worksheet*>(p);
}

}  // namespace

// Before conversion it skips bytes below 0x20 other than tab and the check mark, DEL, and the five
// bytes that Windows-1252 leaves unassigned. For example "A\x01B\tC" becomes "AB\tC".
std::string Utf8FromAnsi(const std::string& text)
{
    std::string shown;
    shown.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t' && ch != bwps::encoding::kShownCheckMark) || c == 0x7F ||
            c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D)
            continue;
        shown += ch;
    }
    return bwps::encoding::Utf8FromStored(shown);
}

// Counts the unbroken run of digits after the first point. "1.5e3" gives 1, "12." gives 0 and
// "-3.125 CR" gives 3.
int DecimalsShown(const std::string& numberText)
{
    const size_t point = numberText.find('.');
    if (point == std::string::npos)
        return 0;
    size_t end = point + 1;
    while (end < numberText.size() && numberText[end] >= '0' && numberText[end] <= '9')
        ++end;
    return static_cast<int>(end - point - 1);
}

// Orders styles field by field so that CellStyle can key formats_. Two styles share a cached
// format only when every field listed here is equal, so a field added to CellStyle must be added
// to both lists.
bool CellStyle::operator<(const CellStyle& o) const
{
    return std::tie(face, size, bold, italic, underline, colour, align, border, date, decimals) <
           std::tie(o.face, o.size, o.bold, o.italic, o.underline, o.colour, o.align, o.border,
                    o.date, o.decimals);
}

Book::~Book()
{
    Abandon();
}

// Abandon first drops any book that is already open, together with its aside file, so one Book can
// be reused. path_ is kept even when a later step fails.
bool Book::Open(const std::string& path)
{
    Abandon();
    if (path.empty())
        return false;
    path_ = path;
    // The folder must take a file before the book is started.
    if (!aside_.Make(path))
        return false;
    lxw_workbook_options options{};
    // With constant memory off, the library holds every cell until close, which lets cells be
    // written in any row order.
    options.constant_memory = LXW_FALSE;
    book_ = workbook_new_opt(aside_.Path().c_str(), &options);
    if (book_ == nullptr) {
        aside_.Drop();
        return false;
    }
    failed_ = false;
    // When the first sheet fails, the workbook is still open and needs Close or Abandon.
    return AddSheet();
}

bool Book::AddSheet()
{
    if (book_ == nullptr)
        return false;
    // A null name gives the library's default sheet names. The new sheet becomes current, so later
    // cells go to it.
    lxw_worksheet* sheet = workbook_add_worksheet(B(book_), nullptr);
    if (sheet == nullptr)
        return false;
    sheets_.push_back(Sheet{sheet, {}, {}});
    current_ = static_cast<int>(sheets_.size()) - 1;
    return true;
}

bool Book::SelectSheet(int n)
{
    if (n < 1 || n > static_cast<int>(sheets_.size()))
        return false;
    current_ = n - 1;
    // Marks the sheet as the one shown when the file is opened. Callers count from 1, while the
    // vector counts from 0.
    worksheet_activate(S(sheets_[static_cast<size_t>(current_)].sheet));
    return true;
}

void* Book::Format(const CellStyle& style)
{
    // A style equal to the default in every field gets no format object: nullptr makes the library
    // use its own default format.
    const CellStyle none{};
    if (!(style < none) && !(none < style))
        return nullptr;
    auto it = formats_.find(style);
    if (it != formats_.end())
        return it->second;
    // Each distinct style creates one format. The format is owned by the workbook and stays cached
    // until Close or Abandon clears the map.
    lxw_format* f = workbook_add_format(B(book_));
    if (!style.face.empty())
        format_set_font_name(f, Utf8FromAnsi(style.face).c_str());
    if (style.size > 0)
        format_set_font_size(f, style.size);
    if (style.bold)
        format_set_bold(f);
    if (style.italic)
        format_set_italic(f);
    if (style.underline)
        format_set_underline(f, LXW_UNDERLINE_SINGLE);
    if (style.colour != 0)
        format_set_font_color(f, style.colour);
    switch (style.align) {
        case 1:
            format_set_align(f, LXW_ALIGN_LEFT);
            break;
        case 2:
            format_set_align(f, LXW_ALIGN_RIGHT);
            break;
        case 3:
            format_set_align(f, LXW_ALIGN_CENTER);
            break;
        default:
            break;
    }
    // Weight 6 is double and 5 and up is thick, so 7 is thick. Weights 2 to 4 are medium, and 1 or
    // a negative weight is thin.
    if (style.border != 0)
        format_set_bottom(f, style.border == 6   ? LXW_BORDER_DOUBLE
                             : style.border >= 5 ? LXW_BORDER_THICK
                             : style.border >= 2 ? LXW_BORDER_MEDIUM
                                                 : LXW_BORDER_THIN);
    // A date takes precedence over decimals. Decimals are capped at 10: 3 gives "0.000" and 12
    // gives a point followed by ten zeros. The temporary string lives to the end of the full
    // expression, so its c_str stays valid through the call.
    if (style.date)
        format_set_num_format(f, "mm/dd/yyyy");
    else if (style.decimals >= 0)
        format_set_num_format(
            f, style.decimals == 0
                   ? "0"
                   : ("0." + std::string(static_cast<size_t>(std::min(style.decimals, 10)), '0'))
                         .c_str());
    formats_[style] = f;
    return f;
}

void Book::Measure(int column, double width)
{
    // A column seen for the first time starts at 0 in the map, and each column keeps its widest
    // measure.
    double& w = sheets_[static_cast<size_t>(current_)].widest[column];
    if (width > w)
        w = width;
}

bool Book::Text(int row, int column, const std::string& ansiText, const CellStyle& style)
{
    if (book_ == nullptr || row < 0 || column < 0)
        return false;
    // The width comes from the byte count of the Windows-1252 input, at one byte per character,
    // not from the longer UTF-8 text. It is recorded even when the write fails.
    const std::string text = Utf8FromAnsi(ansiText);
    // A row or column past the library's sheet limits makes the library return an error, so the
    // result is false.
    const lxw_error e = worksheet_write_string(
        S(sheets_[static_cast<size_t>(current_)].sheet), static_cast<lxw_row_t>(row),
        static_cast<lxw_col_t>(column), text.c_str(), static_cast<lxw_format*>(Format(style)));
    Measure(column, static_cast<double>(ansiText.size()));
    return e == LXW_NO_ERROR;
}

bool Book::Number(int row, int column, double value, const CellStyle& style)
{
    if (book_ == nullptr || row < 0 || column < 0)
        return false;
    if (!std::isfinite(value))
        return Text(row, column, std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity"),
                    style);
    const lxw_error e = worksheet_write_number(
        S(sheets_[static_cast<size_t>(current_)].sheet), static_cast<lxw_row_t>(row),
        static_cast<lxw_col_t>(column), value, static_cast<lxw_format*>(Format(style)));
    char shown[64];
    // The width is the length of the %.10g text, whatever decimals the format shows: 1234.5 counts
    // 6 and 1e15 counts 5 ("1e+15").
    std::snprintf(shown, sizeof shown, "%.10g", value);
    Measure(column, static_cast<double>(std::strlen(shown)));
    return e == LXW_NO_ERROR;
}

bool Book::Date(int row, int column, int yyyymmdd, const CellStyle& style)
{
    if (yyyymmdd == 0)
        return Text(row, column, "", style);
    lxw_datetime when{};
    // The digits split as yyyy, mm and dd. 1234 gives month 12 and day 34, fails the range check
    // and is written as the text "1234". Only the ranges are checked, not the number of days in
    // the month.
    when.year = yyyymmdd / 10000;
    when.month = yyyymmdd / 100 % 100;
    when.day = yyyymmdd % 100;
    if (when.month < 1 || when.month > 12 || when.day < 1 || when.day > 31)
        return Text(row, column, std::to_string(yyyymmdd), style);
    CellStyle dated = style;
    dated.date = true;
    const lxw_error e = worksheet_write_datetime(
        S(sheets_[static_cast<size_t>(current_)].sheet), static_cast<lxw_row_t>(row),
        static_cast<lxw_col_t>(column), &when, static_cast<lxw_format*>(Format(dated)));
    // 10 is the length of mm/dd/yyyy.
    Measure(column, 10);
    return e == LXW_NO_ERROR;
}

bool Book::Rule(int row, int column, int weight)
{
    if (book_ == nullptr || row < 0 || column < 0)
        return false;
    CellStyle style;
    // A weight of 0 or below still draws a thin rule. The border is never 0 here, so the blank
    // cell always has a format and the library writes it.
    style.border = weight <= 0 ? 1 : weight;
    return worksheet_write_blank(S(sheets_[static_cast<size_t>(current_)].sheet),
                                 static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                                 static_cast<lxw_format*>(Format(style))) == LXW_NO_ERROR;
}

void Book::SetColumnWidth(int column, double characters)
{
    if (book_ == nullptr || column < 0)
        return;
    Sheet& s = sheets_[static_cast<size_t>(current_)];
    // Recording the column in given keeps FitWidths from overriding a width the caller chose.
    s.given[column] = characters;
    worksheet_set_column(S(s.sheet), static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column),
                         characters, nullptr);
}

void Book::FreezePanes(int row, int column)
{
    if (book_ == nullptr)
        return;
    // Rows above row and columns left of column stay in place while scrolling, so (1, 0) freezes
    // the top row.
    worksheet_freeze_panes(S(sheets_[static_cast<size_t>(current_)].sheet),
                           static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column));
}

void Book::FitWidths()
{
    if (book_ == nullptr)
        return;
    Sheet& s = sheets_[static_cast<size_t>(current_)];
    // Only the current sheet is fitted, so this must run on each sheet after its last cell and
    // before Close clears the measurements. Two characters of padding are added, so a widest cell
    // of 12 gives a column of 14.
    for (const auto& [column, width] : s.widest)
        if (s.given.count(column) == 0)
            worksheet_set_column(S(s.sheet), static_cast<lxw_col_t>(column),
                                 static_cast<lxw_col_t>(column), width + 2, nullptr);
}

bool Book::Close()
{
    if (book_ == nullptr)
        return false;
    // book_ is nulled whatever the result, so the destructor does not close the workbook a second
    // time. The formats were freed along with the workbook.
    const lxw_error e = workbook_close(B(book_));
    book_ = nullptr;
    sheets_.clear();
    formats_.clear();
    // Place moves the aside file onto the target. On any failure the aside file is dropped and the
    // target keeps its old content.
    if (e != LXW_NO_ERROR || !aside_.Place()) {
        aside_.Drop();
        return false;
    }
    return true;
}

void Book::Abandon()
{
    // When no book is open only the lists are cleared, so a second call, or a call after Close,
    // touches no file.
    if (book_ != nullptr) {
        // The library writes only at close: close into the aside name and
        // drop it.
        workbook_close(B(book_));
        book_ = nullptr;
        aside_.Drop();
    }
    sheets_.clear();
    formats_.clear();
}

}  // namespace bwxlsx
