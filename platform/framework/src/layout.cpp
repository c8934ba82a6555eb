// Where a form stands in its window: the screen labels of its fields and
// the check of its layout (fields inside the window and off its border, no
// two fields over one another, a label before every input field).
#include "screen.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace fx::scr {
namespace {

// A placed field's spot in its window: row and column are counted from the window's corner, and
// width is the picture's width, cut to the room left when a text field would scroll. Page 0 means
// the field shows on every page.
struct Placed {
    int number = 0;
    int row = 0, column = 0, width = 1;
    int page = 0;
    bool input = false;
    bool caption = false;  // holds the label of the field on its right
};

// The main form's fields that have a place of their own and are not hidden.
std::vector<Placed> placedFields(FormImpl* fi)
{
    // Fields with row 0 have no place and are skipped, as are hidden ones; the order is the field
    // table's.
    std::vector<Placed> out;
    if (!fi)
        return out;
    for (int i = 0; i < fi->count; ++i) {
        const ScreenField& f = fi->table[i];
        const FieldState* st = fieldState(fi, f.number);
        if (!f.row || (st && st->hidden))
            continue;
        Placed p;
        p.number = f.number;
        p.row = f.row;
        p.column = f.column;
        // A picture of width 0 still takes one column, so every placed field covers at least its
        // own column.
        p.width = std::max(1, fx::pictureWidth(pictureText(&f).c_str()));
        p.page = st ? st->page : 0;
        // a text wider than the room left in its window scrolls inside that room
        const fx::PictureKind k = fx::pictureKind(pictureText(&f).c_str());
        // Worked case: window columns 10 to 50 and a field at column 30 leave room 10; a 25-wide
        // text picture is then counted as 10 wide. Choice fields keep their full width.
        if (k.kind == fx::PictureKind::Text && !isChoice(&f) && fi->window) {
            const int room = (fi->window->right - fi->window->left) - f.column;
            if (room >= 1 && p.width > room)
                p.width = room;
        }
        p.input = enterable(fi, f.number);
        p.caption = (f.flags & FX_FIELD_CAPTION) != 0;
        out.push_back(p);
    }
    return out;
}

std::string trimRight(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Page 0 stands for every page, so pages 0 and 3 are shown together while pages 2 and 3 are not.
bool shownTogether(int a, int b)
{
    return a == 0 || b == 0 || a == b;
}

}  // namespace

// Gives each shown field's label with the (row, column) where it is drawn. A label normally starts
// at column 2. When another field on the same row stands to its left, the label goes just before
// its field, one blank apart. It also goes there when starting at column 2 would reach the field:
// "Name" with the field at column 5 gives 2 + 4 >= 5, so the label is at 5 - 4 - 1 = 0. Which
// fields count as shown depends on the form's shownPage.
std::vector<std::pair<std::pair<int, int>, std::string>> labelTexts(FxWindow* w)
{
    std::vector<std::pair<std::pair<int, int>, std::string>> out;
    FormImpl* fi = w ? formImpl(w->form) : nullptr;
    if (!fi)
        return out;
    std::vector<Placed> fields = placedFields(fi);
    for (const Placed& f : fields) {
        if (!onShownPage(fi, f.page))
            continue;
        std::string label = fieldLabel(w, f.number);
        if (label.empty())
            continue;
        bool fieldBefore = false;
        for (const Placed& g : fields)
            if (g.number != f.number && g.row == f.row && g.column < f.column &&
                shownTogether(f.page, g.page))
                fieldBefore = true;
        int column = fieldBefore ? f.column - static_cast<int>(label.size()) - 1 : 2;
        if (!fieldBefore && column + static_cast<int>(label.size()) >= f.column)
            column = f.column - static_cast<int>(label.size()) - 1;
        out.push_back({{f.row, column}, label});
    }
    return out;
}

std::vector<std::string> layoutProblems(FormImpl* fi)
{
    std::vector<std::string> problems;
    FxWindow* w = fi ? fi->window : nullptr;
    if (!w)
        return problems;
    auto at = [](int r, int c) { return std::to_string(r) + "," + std::to_string(c); };
    // The window itself is checked in screen coordinates, against rows 1 to the last screen row
    // and columns 0 to 79.
    if (w->top < 1 || w->bottom > FX_SCREEN_LAST_ROW || w->left < 0 || w->right > 79 ||
        w->bottom <= w->top || w->right <= w->left)
        problems.push_back("window rows " + std::to_string(w->top) + "-" +
                           std::to_string(w->bottom) + ", columns " + std::to_string(w->left) +
                           "-" + std::to_string(w->right) + " is not inside rows 1-" +
                           std::to_string(FX_SCREEN_LAST_ROW) + ", columns 0-79");
    // Field and text places are relative to the window. A window on rows 2 to 20 gives lastRow 18,
    // the bottom border. Row 0 and column 0 are the top and left borders.
    const int lastRow = w->bottom - w->top,
              lastColumn = w->right - w->left;  // the border's row and column
    // a field the cursor can enter needs a place: without one, what is
    // typed into it is never seen
    for (int i = 0; i < fi->count; ++i) {
        const ScreenField& f = fi->table[i];
        const FieldState* st = fieldState(fi, f.number);
        // Only unhidden fields that the cursor can enter are reported here; placed fields are
        // checked below.
        if (!f.row && !(st && st->hidden) && enterable(fi, f.number))
            problems.push_back("input field " + std::to_string(f.number) + " has no place");
    }
    std::vector<Placed> fields = placedFields(fi);
    for (const Placed& f : fields) {
        const std::string what = "field " + std::to_string(f.number) + " at " +
                                 at(f.row, f.column) + " (width " + std::to_string(f.width) + ")";
        // end is the last column the field covers: width 5 at column 10 gives 14.
        const int end = f.column + f.width - 1;
        if (f.row > lastRow || end > lastColumn)
            problems.push_back(what + " is outside its window");
        else if (f.row == lastRow || f.column == 0 || end == lastColumn)
            problems.push_back(what + " is on the window's border");
    }
    // Spans are inclusive. A field on 10..14 and one starting at 15 do not overlap. Pairs on pages
    // that are never shown together are skipped.
    for (size_t i = 0; i < fields.size(); ++i)
        for (size_t j = i + 1; j < fields.size(); ++j) {
            const Placed& a = fields[i];
            const Placed& b = fields[j];
            if (a.row != b.row || !shownTogether(a.page, b.page))
                continue;
            if (a.column + a.width - 1 < b.column || b.column + b.width - 1 < a.column)
                continue;
            problems.push_back("fields " + std::to_string(a.number) + " and " +
                               std::to_string(b.number) + " overlap on row " +
                               std::to_string(a.row));
        }
    // texts of the window and labels, page by page
    const int pages = std::max(1, pageCount(fi));
    const WindowImpl& wi = gWindows[w];
    // onShownPage and labelTexts read fi->shownPage, so the loop switches it page by page and puts
    // it back afterwards.
    const int kept = fi->shownPage;
    for (int page = pageCount(fi) ? 1 : 0; page <= (pageCount(fi) ? pages : 0); ++page) {
        fi->shownPage = page;
        std::vector<std::pair<std::pair<int, int>, std::string>> texts;
        for (const auto& t : wi.texts)
            if (onShownPage(fi, t.page))
                texts.push_back({t.place, trimRight(t.text)});
        for (const auto& l : labelTexts(w))
            texts.push_back({l.first, trimRight(l.second)});
        const std::string where = page ? " on page " + std::to_string(page) : "";
        for (const auto& t : texts) {
            if (t.second.empty())
                continue;
            const int r = t.first.first, c = t.first.second,
                      end = c + static_cast<int>(t.second.size()) - 1;
            // Texts must lie strictly inside the border: rows 1 to lastRow - 1 and columns 1 to
            // lastColumn - 1.
            if (r < 1 || r >= lastRow || c < 1 || end >= lastColumn)
                problems.push_back("text \"" + t.second + "\" at " + at(r, c) + where +
                                   " is not inside its window");
            for (const Placed& f : fields)
                if (onShownPage(fi, f.page) && f.row == r &&
                    !(end < f.column || f.column + f.width - 1 < c))
                    problems.push_back("text \"" + t.second + "\" at " + at(r, c) + where +
                                       " runs into field " + std::to_string(f.number));
        }
        // An input field is labelled when the nearest item on its left is a text (caption fields
        // count as texts), or when a heading stands above it. Example: a text ending at 8, a field
        // on 10..12 and our field at 15 give textEnd 8 < fieldEnd 12, so that row gives no label.
        for (const Placed& f : fields) {
            if (!f.input || !onShownPage(fi, f.page))
                continue;
            // the nearest thing on its left on its row must be a text
            int textEnd = -1, fieldEnd = -1, captionEnd = -1;
            for (const auto& t : texts)
                if (t.first.first == f.row && !t.second.empty()) {
                    int end = t.first.second + static_cast<int>(t.second.size()) - 1;
                    if (end < f.column)
                        textEnd = std::max(textEnd, end);
                }
            for (const Placed& g : fields)
                if (g.number != f.number && g.row == f.row && onShownPage(fi, g.page) &&
                    g.column < f.column)
                    (g.caption ? captionEnd : fieldEnd) =
                        std::max(g.caption ? captionEnd : fieldEnd, g.column + g.width - 1);
            textEnd = std::max(textEnd, captionEnd);
            // a heading over the field's column: the first text found going up
            // from the field, over fields of the same column and blank rows
            bool heading = false;
            // Going up, a text starting between one column before the field and its end is the
            // heading. A field in the same column, or a blank row, lets the search go on, so one
            // heading can serve a column of fields. Anything else across the field's columns stops
            // the search.
            for (int r = f.row - 1; r >= 1 && !heading; --r) {
                bool text = false, field = false;
                for (const auto& t : texts)
                    if (t.first.first == r && !t.second.empty() && t.first.second >= f.column - 1 &&
                        t.first.second < f.column + f.width)
                        text = true;
                for (const Placed& g : fields)
                    if (g.row == r && onShownPage(fi, g.page) && g.column == f.column)
                        field = true;
                if (text)
                    heading = true;
                else if (!field) {
                    // a row with anything else across the column ends the search
                    bool across = false;
                    for (const auto& t : texts)
                        if (t.first.first == r && !t.second.empty() &&
                            !(t.first.second + static_cast<int>(t.second.size()) <= f.column ||
                              t.first.second >= f.column + f.width))
                            across = true;
                    for (const Placed& g : fields)
                        if (g.row == r && onShownPage(fi, g.page) &&
                            !(g.column + g.width <= f.column || g.column >= f.column + f.width))
                            across = true;
                    if (across)
                        break;
                }
            }
            if (!(textEnd >= 0 && textEnd > fieldEnd) && !heading)
                problems.push_back("input field " + std::to_string(f.number) + " at " +
                                   at(f.row, f.column) + where + " has no label");
        }
    }
    fi->shownPage = kept;
    // Messages come back sorted, with repeated ones removed, so the same fault found more than
    // once is listed once.
    std::sort(problems.begin(), problems.end());
    problems.erase(std::unique(problems.begin(), problems.end()), problems.end());
    return problems;
}

}  // namespace fx::scr

extern "C" {

// Returns the count of problems even when out is null or too small. The text is each message
// followed by a newline, cut to size - 1 bytes and always ended by a NUL.
int FxFormLayoutProblems(FxForm* form, char* out, int size)
{
    fx::scr::FormImpl* fi = fx::scr::formImpl(form);
    std::vector<std::string> problems = fx::scr::layoutProblems(fi);
    if (out && size > 0) {
        std::string t;
        for (const std::string& p : problems)
            t += p + "\n";
        if (t.size() >= static_cast<size_t>(size))
            t.resize(static_cast<size_t>(size) - 1);
        std::memcpy(out, t.c_str(), t.size() + 1);
    }
    return static_cast<int>(problems.size());
}

}  // extern "C"
