// Laying pages out and writing them: pango metrics for the line step, the
// grid text of each page (what the preview shows), PDF through cairo, HTML,
// CSV and .xlsx; printing to a folder or a spool queue.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "aside_file.h"
#include "csv_writer.h"
#include "engine_internal.h"
#include "markup.h"
#include "text_encoding.h"
#include "xlsx_book.h"

namespace duzo {

std::string FileStamp();

namespace {

// Builds a pango description the caller must free: an empty face falls back to the default
// monospace family, the size is floored at 1 point, style bit 1 makes it bold and bit 4 italic.
// TextWidth, LineHeight and WritePdf each free it once it has been set on a layout or used for
// metrics.
PangoFontDescription* Describe(const FontSpec& f, double size)
{
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, f.face.empty() ? "DejaVu Sans Mono" : f.face.c_str());
    pango_font_description_set_absolute_size(d, std::max(1.0, size) * PANGO_SCALE);
    pango_font_description_set_weight(d, (f.style & 1) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, (f.style & 4) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return d;
}

// A layout on a throw-away surface for measuring.
struct Meter {
    // The members are created in the order they are declared (the surface, a context on it, then a
    // layout on that context), and the destructor releases them in reverse. The 8 by 8 surface is
    // never drawn on; it only gives pango a context to measure with.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    ~Meter()
    {
        g_object_unref(layout);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

// The single Meter shared by TextWidth and LineHeight is created on first use. Each measurement
// sets its own font and text on the shared layout, so nothing carries over from one call to the
// next.
Meter& TheMeter()
{
    static Meter meter;
    return meter;
}

// Gives the width in points of `utf8` set in `f` at `size`: pango reports the layout size in its
// own units, which are divided by PANGO_SCALE.
double TextWidth(const FontSpec& f, double size, const std::string& utf8)
{
    Meter& m = TheMeter();
    PangoFontDescription* d = Describe(f, size);
    pango_layout_set_font_description(m.layout, d);
    pango_font_description_free(d);
    pango_layout_set_text(m.layout, utf8.c_str(), -1);
    int w = 0, h = 0;
    pango_layout_get_size(m.layout, &w, &h);
    return static_cast<double>(w) / PANGO_SCALE;
}

// Sizes of the fonts as drawn: the body fonts are scaled so that a column
// is `advance` points wide; every other font keeps its ratio to the body.
double DrawnSize(const Job& job, int font)
{
    // Every font is scaled by the ratio the body font needs to fill one column. For example, if
    // MonoSizeFor gives 10 points for a 12-point body, the ratio is 10/12, so a 14-point heading
    // is drawn at about 11.7 points. A font with no size takes the body's size, and no size drops
    // below 4 points.
    const FontSpec& body = job.fonts[job.bodyFont];
    const double bodySize = MonoSizeFor(body.face, job.layout.advance);
    const double ratio = body.size > 0 ? bodySize / body.size : 1.0;
    const FontSpec& f = job.fonts[std::clamp(font, 0, ENGINE_FONT_COUNT - 1)];
    return std::max(4.0, (f.size > 0 ? f.size : body.size) * ratio);
}

// Creates the temporary file that stands beside `path` until Finish places it. On failure, the
// message names `path` and the reason from errno.
bool Aside(const std::string& path, bwps::AsideFile& aside, std::string& failure)
{
    if (!aside.Make(path)) {
        failure = "The file " + path + " cannot be written: " + std::strerror(errno) + ".";
        return false;
    }
    return true;
}

// Returns an empty string when the temporary file replaced `path`. errno is read before Drop so
// that the reason is not lost. When the content was never written, no reason is given, because
// errno may not relate to that failure.
std::string Finish(bwps::AsideFile& aside, const std::string& path, bool written)
{
    if (!written || !aside.Place()) {
        const std::string why = std::strerror(errno);
        aside.Drop();
        return "The file " + path + " could not be written" + (written ? ": " + why : "") + ".";
    }
    return "";
}

// Accepts report-formatted amounts: commas, blanks and dollar signs are removed, and a trailing
// minus or surrounding parentheses make the value negative. For example, "(1,234.50)" becomes
// "1234.50" and then -1234.5, and "12.50-" becomes -12.5.
bool Numeric(const std::string& text, double& value)
{
    std::string s;
    for (char c : text)
        if (c != ',' && c != ' ' && c != '$')
            s += c;
    if (s.empty())
        return false;
    bool negative = false;
    if (s.back() == '-') {
        negative = true;
        s.pop_back();
    }
    if (s.size() > 2 && s.front() == '(' && s.back() == ')') {
        negative = true;
        s = s.substr(1, s.size() - 2);
    }
    if (s.empty() || s.find_first_not_of("0123456789.-") != std::string::npos)
        return false;
    // A leading zero before another digit ("0000002002", "007") is a code:
    // as a number it would lose its zeros and match nothing.
    const size_t digits = s.front() == '-' ? 1 : 0;
    // For example, "-007" has digits = 1, s[1] = '0' and s[2] = '0', so it is rejected. "0.5"
    // passes because its second character is '.', and a lone "0" passes because it is too short.
    if (s.size() > digits + 1 && s[digits] == '0' && s[digits + 1] >= '0' && s[digits + 1] <= '9')
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(s.c_str(), &end);
    // strtod must consume the whole string. errno catches a value out of range, and isfinite
    // rejects any infinity.
    if (end == nullptr || *end != '\0' || errno != 0 || !std::isfinite(value))
        return false;
    if (negative)
        value = -value;
    return true;
}

}  // namespace

// Converts job text to UTF-8 through the xlsx library's converter, for pango, the PDF metadata and
// HTML.
std::string Utf8(const std::string& ansi)
{
    return bwxlsx::Utf8FromAnsi(ansi);
}

// The line step is the font's ascent plus descent in points. A font with no size is measured at 10
// points.
double LineHeight(const FontSpec& font)
{
    Meter& m = TheMeter();
    PangoFontDescription* d = Describe(font, font.size > 0 ? font.size : 10);
    PangoContext* context = pango_layout_get_context(m.layout);
    PangoFontMetrics* metrics = pango_context_get_metrics(context, d, nullptr);
    const double h = static_cast<double>(pango_font_metrics_get_ascent(metrics) +
                                         pango_font_metrics_get_descent(metrics)) /
                     PANGO_SCALE;
    pango_font_metrics_unref(metrics);
    pango_font_description_free(d);
    return h;
}

// Measures ten zeros at 10 points to get one character's advance, then scales linearly. For
// example, an advance of 6 at 10 points and a wanted advance of 7.2 give 12 points. If the
// measured width is zero, the size falls back to 10.
double MonoSizeFor(const std::string& face, double advance)
{
    FontSpec f;
    f.face = face;
    const double at10 = TextWidth(f, 10, "0000000000") / 10.0;
    return at10 > 0 ? 10.0 * advance / at10 : 10.0;
}

// Sets layout.advance, step and linesPerPage, which DrawnSize and WritePdf read. For example, with
// a 612-point page, 36-point margins and 80 columns, usable is 540 and advance is 6.75. The usable
// width and height are floored at 72 points.
void Measure(Job& job)
{
    Layout& l = job.layout;
    const double usable = std::max(72.0, l.pageWidth - l.left - l.right);
    l.advance = usable / l.columns;
    FontSpec body = job.fonts[job.bodyFont];
    body.size = MonoSizeFor(body.face, l.advance);
    l.step = LineHeight(body);
    const double tall = std::max(72.0, l.pageHeight - l.top - l.bottom);
    l.linesPerPage =
        job.fixedPageLines > 0 ? job.fixedPageLines : std::max(1, static_cast<int>(tall / l.step));
    // With a fixed line count, the step is stretched so the lines fill the page height. For
    // example, a height of 720 and 66 lines give a step of about 10.9.
    if (job.fixedPageLines > 0)
        l.step = tall / job.fixedPageLines;
}

// Places a text on the character grid by its align code: -4 centres it on the page, -5 puts it at
// column 0, -6 ends it at the last column, -1 centres it in its cell, -3 ends it at its cell's
// right edge. Any other code starts it at item.column. For example, 80 columns and a 10-character
// text with -4 give 35. With -3, column 20, width 12 and a 15-character text give 20, so a text
// longer than its cell starts at the cell rather than before it.
int GridColumn(const Job& job, const Item& item)
{
    const int length = static_cast<int>(item.text.size());
    const int columns = job.layout.columns;
    switch (item.align) {
        case -4:
            return std::max(0, (columns - length) / 2);
        case -5:
            return 0;
        case -6:
            return std::max(0, columns - length);
        case -1:
            return item.column + std::max(0, (item.width - length) / 2);
        case -3:
            return std::max(item.column, item.column + item.width - length);
        default:
            return item.column;
    }
}

// Each page gets at least page.rows lines, extended to reach the highest row or row2 of any item.
// Items are written in order, so a later item overwrites an earlier one where they overlap. Writes
// to a negative row or column are dropped, and trailing blanks are trimmed from every line.
std::vector<std::vector<std::string>> PageTexts(const Job& job)
{
    std::vector<std::vector<std::string>> pages;
    for (const Page& page : job.pages) {
        int rows = page.rows;
        for (const Item& it : page.items)
            rows = std::max(rows, std::max(it.row, it.row2) + 1);
        std::vector<std::string> lines(static_cast<size_t>(rows));
        auto put = [&](int row, int column, const std::string& text) {
            if (row < 0 || row >= rows || column < 0)
                return;
            std::string& line = lines[static_cast<size_t>(row)];
            if (line.size() < static_cast<size_t>(column) + text.size())
                line.resize(static_cast<size_t>(column) + text.size(), ' ');
            line.replace(static_cast<size_t>(column), text.size(), text);
        };
        for (const Item& it : page.items) {
            switch (it.kind) {
                case ItemKind::Text:
                    put(it.row, GridColumn(job, it), it.text);
                    break;
                case ItemKind::Rule:
                    // The rule is column2 - column copies of its fill character, starting at
                    // `column`.
                    put(it.row, it.column,
                        std::string(static_cast<size_t>(it.column2 - it.column), it.fill));
                    break;
                case ItemKind::Box:
                    // The corners sit at `column` and `column2`, with dashes between them. For
                    // example, columns 10 and 15 give "+----+", which covers columns 10 to 15. The
                    // sides go only on the rows strictly between row and row2.
                    put(it.row, it.column,
                        "+" +
                            std::string(
                                static_cast<size_t>(std::max(0, it.column2 - it.column - 1)), '-') +
                            "+");
                    put(it.row2, it.column,
                        "+" +
                            std::string(
                                static_cast<size_t>(std::max(0, it.column2 - it.column - 1)), '-') +
                            "+");
                    for (int r = it.row + 1; r < it.row2; ++r) {
                        put(r, it.column, "|");
                        put(r, it.column2, "|");
                    }
                    break;
                case ItemKind::Picture:
                    break;
            }
        }
        for (std::string& line : lines)
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
        pages.push_back(std::move(lines));
    }
    return pages;
}

// Draws into the temporary file, which replaces `path` only when cairo finishes without error.
// pageTold, when set, gets the 1-based page number and the page count before each page is drawn.
std::string WritePdf(const Job& job, const std::string& path)
{
    bwps::AsideFile aside;
    std::string failure;
    if (!Aside(path, aside, failure))
        return failure;
    const Layout& l = job.layout;
    cairo_surface_t* surface =
        cairo_pdf_surface_create(aside.Path().c_str(), l.pageWidth, l.pageHeight);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return Finish(aside, path, false);
    }
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, Utf8(job.title).c_str());
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    int drawn = 0;
    for (const Page& page : job.pages) {
        if (job.pageTold != nullptr)
            job.pageTold(++drawn, static_cast<int>(job.pages.size()), job.pageContext);
        // The form PNG is loaded again for each page and stretched to the whole page, beneath that
        // page's items. A missing file or one that cannot be read is skipped.
        if (!job.formFile.empty() && std::filesystem::exists(job.formFile)) {
            cairo_surface_t* form = cairo_image_surface_create_from_png(job.formFile.c_str());
            if (cairo_surface_status(form) == CAIRO_STATUS_SUCCESS) {
                cairo_save(cr);
                cairo_scale(cr, l.pageWidth / cairo_image_surface_get_width(form),
                            l.pageHeight / cairo_image_surface_get_height(form));
                cairo_set_source_surface(cr, form, 0, 0);
                cairo_paint(cr);
                cairo_restore(cr);
            }
            cairo_surface_destroy(form);
        }
        for (const Item& it : page.items) {
            // it.y is in points below the top margin, and x is the grid column times the column
            // advance.
            const double y = l.top + it.y;
            const double x = l.left + it.column * l.advance;
            switch (it.kind) {
                case ItemKind::Text: {
                    if (it.text.empty())
                        break;
                    const FontSpec& f = job.fonts[std::clamp(it.font, 0, ENGINE_FONT_COUNT - 1)];
                    const double size = DrawnSize(job, it.font);
                    const std::string text = Utf8(it.text);
                    PangoFontDescription* d = Describe(f, size);
                    pango_layout_set_font_description(layout, d);
                    pango_font_description_free(d);
                    pango_layout_set_text(layout, text.c_str(), -1);
                    int pw = 0, ph = 0;
                    pango_layout_get_size(layout, &pw, &ph);
                    const double w = static_cast<double>(pw) / PANGO_SCALE;
                    // For the aligned kinds, the position is recomputed from the measured width,
                    // because drawn glyphs need not match the grid's character count. For example,
                    // with -1, left 36, column 20, width 10, advance 6 and w 30, tx = 36 + 25 * 6
                    // - 15 = 171.
                    double tx = l.left + GridColumn(job, it) * l.advance;
                    const double usable = l.pageWidth - l.left - l.right;
                    if (it.align == -4)
                        tx = l.left + (usable - w) / 2;
                    else if (it.align == -6)
                        tx = l.pageWidth - l.right - w;
                    else if (it.align == -3)
                        tx = l.left + (it.column + it.width) * l.advance - w;
                    else if (it.align == -1)
                        tx = l.left + (it.column + it.width / 2.0) * l.advance - w / 2;
                    // The colour is packed as 0xRRGGBB, one byte for each channel.
                    cairo_set_source_rgb(cr, (f.colour >> 16 & 0xFF) / 255.0,
                                         (f.colour >> 8 & 0xFF) / 255.0, (f.colour & 0xFF) / 255.0);
                    cairo_move_to(cr, std::max(0.0, tx), y);
                    pango_cairo_show_layout(cr, layout);
                    // Style bit 8 draws a 0.5-point underline across the text's measured width, at
                    // the bottom of the layout.
                    if (f.style & 8) {
                        cairo_move_to(cr, tx, y + static_cast<double>(ph) / PANGO_SCALE);
                        cairo_rel_line_to(cr, w, 0);
                        cairo_set_line_width(cr, 0.5);
                        cairo_stroke(cr);
                    }
                    break;
                }
                case ItemKind::Rule: {
                    cairo_set_source_rgb(cr, 0, 0, 0);
                    cairo_set_line_width(cr, 0.6);
                    const double mid = y + l.step / 2;
                    const double x2 = l.left + it.column2 * l.advance;
                    cairo_move_to(cr, x, mid);
                    cairo_line_to(cr, x2, mid);
                    if (it.fill == '=') {
                        cairo_move_to(cr, x, mid + 2);
                        cairo_line_to(cr, x2, mid + 2);
                    }
                    cairo_stroke(cr);
                    break;
                }
                case ItemKind::Box:
                    cairo_set_source_rgb(cr, 0, 0, 0);
                    cairo_set_line_width(cr, 0.6);
                    // The height counts row through row2 inclusive. For example, rows 3 to 5 give
                    // 3 line steps.
                    cairo_rectangle(cr, x, y, (it.column2 - it.column) * l.advance,
                                    (it.row2 - it.row + 1) * l.step);
                    cairo_stroke(cr);
                    break;
                case ItemKind::Picture: {
                    // A picture item holds a PNG path in its text. The picture is scaled evenly so
                    // that its height spans row2 - row lines, and its width follows its
                    // proportions. A picture that cannot be read is left out, but its surface is
                    // still destroyed.
                    cairo_surface_t* picture = cairo_image_surface_create_from_png(it.text.c_str());
                    if (cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS) {
                        const double h = (it.row2 - it.row) * l.step;
                        const double scale =
                            h / std::max(1, cairo_image_surface_get_height(picture));
                        cairo_save(cr);
                        cairo_translate(cr, x, y);
                        cairo_scale(cr, scale, scale);
                        cairo_set_source_surface(cr, picture, 0, 0);
                        cairo_paint(cr);
                        cairo_restore(cr);
                    }
                    cairo_surface_destroy(picture);
                    break;
                }
            }
        }
        // Every page of the job ends a PDF page, even one with no items.
        cairo_show_page(cr);
    }
    g_object_unref(layout);
    cairo_destroy(cr);
    // Finishing writes out the rest of the PDF, so the status read after it includes any write
    // error.
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return Finish(aside, path, ok);
}

// Writes each grid page from PageTexts as a numbered pre block that breaks the printed page after
// it, with every line escaped after UTF-8 conversion. Success is the stream's state after the
// flush.
std::string WriteHtml(const Job& job, const std::string& path)
{
    bwps::AsideFile aside;
    std::string failure;
    if (!Aside(path, aside, failure))
        return failure;
    std::ofstream out(aside.Path(), std::ios::binary | std::ios::trunc);
    out << "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>"
        << bwps::markup::Escaped(Utf8(job.title))
        << "</title>\n<style>pre{font-family:monospace;page-break-after:always}</style>\n</"
           "head>\n<body>\n";
    const auto pages = PageTexts(job);
    for (size_t p = 0; p < pages.size(); ++p) {
        out << "<pre class=\"page\" id=\"page" << p + 1 << "\">\n";
        for (const std::string& line : pages[p])
            out << bwps::markup::Escaped(Utf8(line)) << "\n";
        out << "</pre>\n";
    }
    out << "</body>\n</html>\n";
    out.flush();
    const bool ok = static_cast<bool>(out);
    out.close();
    return Finish(aside, path, ok);
}

namespace {

// The body of a job as rows of cells, for the file kinds that keep values
// apart (.csv, .xlsx). Page headings (the blocks of the page heading, the
// texts set on the page's centre or edges) and rules are left out; the
// columns are the report's own: every text takes the span of its cell (a
// text set right or centred in a cell takes the whole cell), and texts
// whose spans overlap, down the whole job, share a column, so that a
// heading stands over its values. A page that begins with the first page's
// heading row does not repeat it.
struct Cell {
    std::string text;
    bool number = false;  // a number column's value (every text of the cell)
    // Equality compares both text and number; Collect uses it to spot a repeated heading row.
    bool operator==(const Cell&) const = default;
};

struct Cells {
    std::vector<std::vector<Cell>> rows;  // by column
    // The number of merged columns; every row is resized to this width.
    size_t columns = 0;
};

struct Span {
    int start = 0, end = 0;  // grid columns [start, end)
};

// A text counts as page heading when it is marked as a heading or is aligned to the page's centre
// or edges (-4, -5, -6).
bool PageHeading(const Item& it)
{
    return it.heading || it.align == -4 || it.align == -5 || it.align == -6;
}

// True for texts made only of '-', '=' and blanks. Collect checks for empty text first.
bool RuleText(const std::string& text)
{
    return text.find_first_not_of("-= ") == std::string::npos;
}

// A centred or right-set text with a cell width takes the whole cell, widened when the text is
// longer. For example, column 30, width 8 and "1,234.50" give [30, 38). Any other text starts at
// its grid column and is as wide as its untrimmed text, at least 1.
Span SpanOf(const Job& job, const Item& it, const std::string& text)
{
    if ((it.align == -1 || it.align == -3) && it.width > 0)
        return {it.column, it.column + std::max<int>(it.width, static_cast<int>(text.size()))};
    const int start = GridColumn(job, it);
    return {start, start + std::max(1, static_cast<int>(it.text.size()))};
}

// Declared ahead because Collect uses it.
bool HoldsNumber(const std::vector<Cell>& row);

// A cell's text: the item's text without the blanks around it or the NULs
// after it.
std::string CellText(const std::string& text)
{
    // The trailing set is built with an explicit length of 2, so the NUL is part of it. A text of
    // only blanks or NULs gives an empty string.
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(std::string(" \0", 2));
    return first == std::string::npos || last == std::string::npos || last < first
               ? std::string()
               : text.substr(first, last - first + 1);
}

// Takes three passes: it gathers the body texts with their spans, merges overlapping spans into
// columns, then builds rows keyed by page and row, dropping repeated heading rows.
Cells Collect(const Job& job)
{
    struct Placed {
        size_t page;
        int row;
        Span span;
        std::string text;
        bool number;
    };
    std::vector<Placed> placed;
    for (size_t p = 0; p < job.pages.size(); ++p)
        for (const Item& it : job.pages[p].items) {
            if (it.kind != ItemKind::Text || PageHeading(it))
                continue;
            const std::string text = CellText(it.text);
            if (text.empty() || RuleText(text))
                continue;
            // The span is taken from the untrimmed text, so its padding counts toward the overlap.
            placed.push_back({p, it.row, SpanOf(job, it, it.text), text, it.number});
        }
    // the columns: spans that overlap, merged
    std::vector<Span> spans;
    for (const Placed& c : placed)
        spans.push_back(c.span);
    // After sorting by start, a span that starts before the current column ends joins it. For
    // example, [10,20), [15,25) and [25,30) give [10,25) and [25,30); spans that only touch stay
    // apart.
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.start < b.start; });
    std::vector<Span> columns;
    for (const Span& s : spans) {
        if (!columns.empty() && s.start < columns.back().end)
            columns.back().end = std::max(columns.back().end, s.end);
        else
            columns.push_back(s);
    }
    // Picks the last column whose start is at or before the span's start. Every span was merged
    // into some column, so that column contains it.
    auto columnOf = [&](const Span& s) {
        size_t c = 0;
        while (c + 1 < columns.size() && columns[c + 1].start <= s.start)
            ++c;
        return c;
    };
    // the rows, page by page, in order
    std::map<std::pair<size_t, int>, std::vector<Cell>> rows;
    // Sorting by page, row and start joins texts that share a column from left to right. The map
    // then yields rows in page order.
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return std::tie(a.page, a.row, a.span.start) < std::tie(b.page, b.row, b.span.start);
    });
    for (const Placed& c : placed) {
        std::vector<Cell>& row = rows[{c.page, c.row}];
        row.resize(columns.size());
        Cell& cell = row[columnOf(c.span)];
        // A cell stays a number only while every text joined into it is one. For example, "12"
        // followed by "units" becomes a text cell.
        cell.number = (cell.text.empty() || cell.number) && c.number;
        // Texts that fall in the same column of a row are joined with one blank.
        cell.text += (cell.text.empty() ? "" : " ") + c.text;
    }
    Cells cells;
    cells.columns = columns.size();
    size_t page = 0;
    bool pageStart = true;
    // Only the first row of each page is compared with the first row kept overall. It is dropped
    // when equal, unless it holds a number.
    for (auto& [where, row] : rows) {
        if (where.first != page) {
            page = where.first;
            pageStart = true;
        }
        const bool repeated =
            pageStart && !cells.rows.empty() && row == cells.rows.front() && !HoldsNumber(row);
        pageStart = false;
        if (!repeated)
            cells.rows.push_back(std::move(row));
    }
    return cells;
}

// True when any cell of the row came only from number texts.
bool HoldsNumber(const std::vector<Cell>& row)
{
    return std::any_of(row.begin(), row.end(), [](const Cell& cell) { return cell.number; });
}

}  // namespace

// Writes one line for each collected row, with a value for every column, empty ones included.
// Number cells are written as they stand, and the others pass through ReportText.
std::string WriteCsv(const Job& job, const std::string& path)
{
    bwps::AsideFile aside;
    std::string failure;
    if (!Aside(path, aside, failure))
        return failure;
    const Cells cells = Collect(job);
    std::ofstream out(aside.Path(), std::ios::binary | std::ios::trunc);
    for (const auto& row : cells.rows) {
        bwps::csv::Row line;
        for (const Cell& cell : row)
            line.Value(cell.number ? cell.text : bwps::csv::ReportText(cell.text));
        out << line.Utf8();
    }
    out.flush();
    const bool ok = static_cast<bool>(out);
    out.close();
    return Finish(aside, path, ok);
}

// Unlike the other writers, the book writes `path` itself, with no file set aside. A cell marked
// as a number becomes one only if Numeric can read it, and otherwise it is stored as text. Empty
// cells are skipped, but every row still moves the row counter.
std::string WriteXlsx(const Job& job, const std::string& path)
{
    bwxlsx::Book book;
    if (!book.Open(path))
        return "The file " + path + " cannot be written: " + std::strerror(errno) + ".";
    const Cells cells = Collect(job);
    int row = 0;
    // A cell is a number only when the report's column is one: a code of
    // digits or a name like "100" stays the text it is.
    for (const auto& r : cells.rows) {
        for (size_t column = 0; column < r.size(); ++column) {
            const std::string& text = r[column].text;
            if (text.empty())
                continue;
            double value = 0;
            if (r[column].number && Numeric(text, value)) {
                bwxlsx::CellStyle shown;
                // The number keeps as many decimals as its report text showed.
                shown.decimals = bwxlsx::DecimalsShown(text);
                book.Number(row, static_cast<int>(column), value, shown);
            } else {
                book.Text(row, static_cast<int>(column), text);
            }
        }
        ++row;
    }
    // Column widths are fitted once all the cells are in, just before the book is closed.
    book.FitWidths();
    return book.Close() ? "" : "The file " + path + " could not be written.";
}

// Runs "lp -d QUEUE" with the file on its input: 0 when it took it, its
// exit status (or -1 when it could not be started) otherwise, with what it
// wrote on its error output (or why it did not start) in `said`, on one
// line.
int Spool(const std::string& queue, const std::string& path, std::string& said)
{
    // The pipe carries lp's error output back to this process. O_CLOEXEC keeps both ends out of
    // the child except as dup2 maps the write end onto its descriptor 2.
    said.clear();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int errors[2] = {-1, -1};
    if (::pipe2(errors, O_CLOEXEC) != 0) {
        said = std::string("lp could not be started: ") + std::strerror(errno);
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    // lp reads the PDF on its standard input, and its standard output is discarded.
    posix_spawn_file_actions_addopen(&actions, 0, path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    std::string q = queue;
    // argv needs writable strings, so the literals and the queue name are copied.
    char lp[] = "lp", d[] = "-d";
    char* argv[] = {lp, d, q.data(), nullptr};
    pid_t child = -1;
    // posix_spawnp looks lp up on PATH and passes this process's environment.
    const int started = ::posix_spawnp(&child, "lp", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(errors[1]);
    if (started != 0) {
        ::close(errors[0]);
        said = std::string("lp could not be started: ") + std::strerror(started);
        return -1;
    }
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(errors[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // At most about 1.5 KB is kept, but reading goes on to the end so lp never blocks on a
        // full pipe.
        if (said.size() < 1024)
            said.append(buffer, static_cast<size_t>(n));
    }
    ::close(errors[0]);
    int status = 0;
    // The wait is retried when a signal interrupts it.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // one line: the lines joined, control characters left out
    std::string line;
    // For example, "lp: error\n\tqueue down\n" becomes "lp: error queue down": line breaks and
    // tabs become blanks, other control characters are dropped and runs of blanks collapse.
    for (char c : said) {
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            continue;
        if (c == ' ' && (line.empty() || line.back() == ' '))
            continue;
        line += c;
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    said = line;
    // A normal exit returns lp's status. A child ended by a signal returns -1, with the signal
    // named when lp said nothing.
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (said.empty())
        said = "lp ended by signal " + std::to_string(WTERMSIG(status));
    return -1;
}

// Looks the printer up by name in the printer table, writes the PDF into the printer's folder,
// records it as the last output and then, if the printer has a queue, hands it to lp. An empty
// result means success.
std::string PrintJob(const Job& job, const std::string& printerName)
{
    EngPrinter printer{};
    bool found = false;
    const std::string base = DataFolder();
    for (int n = 0; BrmRepPrinterAt(base.c_str(), n, &printer) == 0; ++n) {
        if (printerName == printer.name) {
            found = true;
            break;
        }
    }
    if (!found)
        return "The printer \"" + printerName + "\" is not in the printer table.";
    // A relative folder lies in the company's folder: the program folder
    // may be read-only, and each company keeps its own prints.
    std::string home = CompanyFolder().empty() ? job.programFolder : CompanyFolder();
    if (!home.empty() && home.back() != '/')
        home += '/';
    std::string title;
    // Every character that is not a letter or digit becomes '_'. For example, "Sales by Region"
    // becomes "Sales_by_Region".
    for (char c : job.title.empty() ? std::string("Report") : job.title)
        title += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    const std::string name = title + "-" + FileStamp() + ".pdf";
    std::string folder = printer.folder;
    const std::string queue = printer.queue;
    if (folder.empty())
        folder = "prints/";
    if (folder.front() != '/')
        folder = home + folder;
    if (folder.back() != '/')
        folder += '/';
    std::error_code ec;
    // A folder that cannot be created is not reported here; WritePdf then fails and says why.
    std::filesystem::create_directories(folder, ec);
    std::string path = folder + name;
    // On a name clash, the suffixes -2, -3 and so on are added, each with a fresh stamp, until the
    // path is free.
    for (int n = 2; std::filesystem::exists(path); ++n)
        path = folder + title + "-" + FileStamp() + "-" + std::to_string(n) + ".pdf";
    std::string failure = WritePdf(job, path);
    if (!failure.empty())
        return failure;
    // The PDF is recorded as the last output before spooling, so it stands even if the queue
    // refuses it.
    SetLastOutput(path);
    if (queue.empty())
        return "";
    // The spool command takes the PDF on its input; the PDF stays in the
    // folder whatever the command answers, and what it says on its error
    // output is the reason given when it refuses.
    std::string said;
    const int answer = Spool(queue, path, said);
    if (answer == 0)
        return "";
    // A reason that does not start with "lp" is prefixed with "lp: ". For example, status 1 with
    // "unknown destination" gives "lp: unknown destination". Silence gives the exit status
    // instead.
    std::string why = answer < 0 || said.rfind("lp", 0) == 0 ? said : "lp: " + said;
    if (said.empty())
        why = "lp ended with status " + std::to_string(answer);
    // Trailing full stops are removed, because the message wraps the reason in parentheses and
    // ends with its own full stop.
    while (!why.empty() && why.back() == '.')
        why.pop_back();
    return "The printer queue \"" + queue + "\" did not take the report (" + why +
           "); it is kept in " + path + ".";
}

}  // namespace duzo
