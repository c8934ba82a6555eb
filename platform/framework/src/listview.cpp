// Scrolling list views: the boxed pick lists of the lookups and the lines of
// grids. The caller hands over the visible rows; the view draws them (the
// terminal driver) or writes what changed to the transcript (the script
// driver), and reads the next input.
#include "screen.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// A list view holds its model and what the transcript last showed. FxListViewShow compares the two
// so that the script driver records only what changed.
struct FxListView {
    fx::ListViewModel m;
    // what the transcript showed last
    std::vector<std::string> shownRows;
    // -2 means the view has never been shown. It differs from -1, which means no row is
    // highlighted, so the first show always records the heading and rows.
    int shownHighlight = -2;
    std::string shownSearch;
    size_t shownFirst = 0;
    // Set by the first script show. "list open" is recorded once, and "list close" only for a view
    // that was opened.
    bool opened = false;
    std::string extraKeys;  // FxListViewSetKeys
    bool pageKeys = true;   // FxListViewShowPageKeys
    // The key bar whose bound keys are added to this list's keys; the view does not own it.
    void* boundKeys = nullptr;
};

namespace {

// Open views in opening order; the last one is the list that topListKeys treats as having the
// input.
std::vector<FxListView*> gViews;

// Declared ahead because joinCells uses it.
size_t fittingColumns(const fx::ListViewModel& m, size_t first);

// The cells of the columns that fit whole from `first` (a column that would
// be cut at the border is left for the scroll to the right).
std::string joinCells(const fx::ListViewModel& m, const std::vector<std::string>& cells,
                      size_t first, int width)
{
    std::string out;
    const size_t last = first + fittingColumns(m, first);
    for (size_t c = first; c < last && c < m.widths.size() && c < cells.size(); ++c) {
        std::string cell = cells[c];
        const int w = std::max(1, m.widths[c]);
        if (static_cast<int>(cell.size()) > w)
            cell.resize(static_cast<size_t>(w));
        if (m.alignRight.size() > c && m.alignRight[c])
            cell.insert(0, static_cast<size_t>(w) - cell.size(), ' ');
        else
            cell.resize(static_cast<size_t>(w), ' ');
        if (!out.empty())
            out += ' ';
        out += cell;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    if (width > 0 && static_cast<int>(out.size()) > width)
        out.resize(static_cast<size_t>(width));
    return out;
}

// Columns from `first` that fit the inside width; at least one.
size_t fittingColumns(const fx::ListViewModel& m, size_t first)
{
    int used = 0;
    size_t n = 0;
    for (size_t c = first; c < m.widths.size(); ++c) {
        const int w = std::max(1, m.widths[c]) + (n ? 1 : 0);
        if (n && used + w > m.insideWidth())
            break;
        used += w;
        ++n;
    }
    return std::max<size_t>(n, 1);
}

// The lines of a type-ahead drop list (code, then the description when
// there is one), each written to the transcript with its number from 1.
std::vector<std::string> dropLines(int count, const char* const* codes,
                                   const char* const* descriptions)
{
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        std::string line = codes && codes[i] ? codes[i] : "";
        if (descriptions && descriptions[i] && *descriptions[i])
            line += "  " + std::string(descriptions[i]);
        fx::record("autofill " + std::to_string(i + 1) + " " + fx::quote(line));
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

namespace fx {

// Columns between the two borders: left 10 and right 40 give 29; never less than 1.
int ListViewModel::insideWidth() const
{
    return std::max(1, right - left - 1);
}

// Worked case: top 2 and bottom 15 give 12 rows inside. The heading leaves 11, a second line
// leaves 10 and a prompt leaves 9. The result is never less than 1.
int ListViewModel::rowCount() const
{
    int inside = bottom - top - 1;  // rows between the borders
    inside -= 1;                    // heading
    inside -= static_cast<int>(!line2.empty()) + static_cast<int>(!line3.empty());
    if (hasPrompt)
        inside -= 1;
    return std::max(1, inside);
}

std::string ListViewModel::headingText() const
{
    return joinCells(*this, captions, first, insideWidth());
}

std::string ListViewModel::rowText(size_t row) const
{
    return row < rows.size() ? joinCells(*this, rows[row], first, insideWidth()) : std::string();
}

// Rows are numbered from 1, and the highlighted one is marked with " > ". A highlight of -1 marks
// none.
void recordListRows(const std::string& kind, const std::vector<std::string>& texts, int highlight)
{
    if (texts.empty())
        fx::record(kind + " empty");
    for (size_t r = 0; r < texts.size(); ++r)
        fx::record(kind + " row " + std::to_string(r + 1) +
                   (static_cast<int>(r) == highlight ? " > " : " ") + fx::quote(texts[r]));
}

// The pointers stay valid only until their view is closed or resetListViews runs.
std::vector<const ListViewModel*> listViews()
{
    std::vector<const ListViewModel*> out;
    for (FxListView* v : gViews)
        out.push_back(&v->m);
    return out;
}

// add keeps the first text for each key name, its first word, so later items cannot replace
// earlier ones. An extra "Esc Back" is dropped because "Esc Close" is already there.
std::vector<KeyView> listKeys(const FxListView* view)
{
    std::vector<KeyView> out;
    const ListViewModel& m = view->m;
    auto add = [&](const std::string& text, bool on = true) {
        const std::string key = text.substr(0, text.find(' '));
        for (const KeyView& k : out)
            if (k.text.substr(0, k.text.find(' ')) == key)
                return;
        out.push_back(KeyView{text, on});
    };
    // typing searches where the list shows its "Search :" line, which says
    // so; the bar keeps its room for the keys of this list
    if (m.highlight >= 0)
        add("Enter Pick");
    add("Esc Close");
    if (view->pageKeys)
        add("PgUp/PgDn");
    for (size_t from = 0; from < view->extraKeys.size();) {
        size_t bar = view->extraKeys.find('|', from);
        if (bar == std::string::npos)
            bar = view->extraKeys.size();
        if (bar > from)
            add(view->extraKeys.substr(from, bar - from));
        from = bar + 1;
    }
    // the key menu rows of the keys the list's own key bar binds
    if (view->boundKeys)
        for (const fx::scr::KeyItem& k : fx::scr::keyItems(view->boundKeys, nullptr)) {
            // F1 is help on every screen: the bar leaves it out here
            if (k.option || k.code == FX_KEY_ESC || k.code == FX_KEY_F1)
                continue;
            // FxKeyBinding gives 1 for an enabled binding, -1 for a switched-off one (shown in
            // parentheses) and 0 for none (left out).
            const int bound = FxKeyBinding(view->boundKeys, k.code, nullptr);
            if (bound != 0)
                add(k.key + (k.caption.empty() ? "" : " " + k.caption), bound == 1);
        }
    return out;
}

// Empty when no list is open or any open window stands above the newest list. FxKeyBarText then
// reports -1.
std::vector<KeyView> topListKeys()
{
    if (gViews.empty())
        return {};
    // a window opened over the list (a screen a list key runs) has the input
    const FxListView* top = gViews.back();
    for (FxWindow* w : fx::scr::gOpenWindows)
        if (fx::scr::gWindows[w].stackOrder > top->m.stackOrder)
            return {};
    return listKeys(top);
}

// Deletes every view without recording "list close" and without redrawing.
void resetListViews()
{
    for (FxListView* v : gViews)
        delete v;
    gViews.clear();
}

// Returns the 1-based line picked, or 0 for none. The terminal draws the list one row below the
// field. In a script, an event that is not a valid pick is put back for the next reader. c and d
// point into the callers' strings, which outlive the call.
int fieldDropList(int row, int column, const std::vector<std::string>& codes,
                  const std::vector<std::string>& descriptions)
{
    if (codes.empty())
        return 0;
    std::vector<const char*> c, d;
    for (size_t i = 0; i < codes.size(); ++i) {
        c.push_back(codes[i].c_str());
        d.push_back(i < descriptions.size() ? descriptions[i].c_str() : "");
    }
    const int count = static_cast<int>(codes.size());
    const std::vector<std::string> lines = dropLines(count, c.data(), d.data());
    if (fx::terminalActive()) {
        const int r = fx::terminalDropList(lines, row + 1, column);
        return r >= 0 ? r + 1 : 0;
    }
    fx::Event ev = fx::nextEvent(true);
    if (ev.kind == fx::Event::Pick && ev.field >= 1 && ev.field <= count) {
        fx::record("autofill picked " + std::to_string(ev.field));
        return ev.field;
    }
    fx::unreadEvent(ev);
    fx::record("autofill none");
    return 0;
}

}  // namespace fx

extern "C" {

// Returns a view the caller must end with FxListViewClose, or null when the box would have fewer
// than 4 rows or 5 columns, borders included.
FxListView* FxListViewOpen(int top, int left, int bottom, int right, const char* title)
{
    // row 0 is the heading line: a list asked to stand on it starts below it
    top = std::clamp(top, 1, 24);
    left = std::clamp(left, 0, 79);
    bottom = std::clamp(bottom, 0, 24);
    right = std::clamp(right, 0, 79);
    // a list reaching into the prompt line and the key bar moves up (as far
    // as the heading line lets it), then is cut there
    if (bottom > FX_SCREEN_LAST_ROW) {
        // The box moves up by as much as it overshoots the last row, but never above row 1.
        // Whatever still does not fit is then cut off the bottom.
        const int up = std::min(bottom - FX_SCREEN_LAST_ROW, std::max(0, top - 1));
        top -= up;
        bottom = std::min(bottom - up, static_cast<int>(FX_SCREEN_LAST_ROW));
    }
    if (bottom - top < 3 || right - left < 4)
        return nullptr;
    auto* v = new FxListView;
    v->m.top = top;
    v->m.left = left;
    v->m.bottom = bottom;
    v->m.right = right;
    v->m.title = title ? title : "";
    v->m.stackOrder = fx::nextStackOrder();
    gViews.push_back(v);
    return v;
}

// Replaces the columns and scrolls back to the first one. Rows already set keep their old cells,
// so set the columns before calling FxListViewSetRows. A width below 1 becomes 1; without widths
// each column is 10 wide.
int FxListViewSetColumns(FxListView* view, int count, const char* const* captions,
                         const int* widths, const int* rightAligned)
{
    if (!view || count < 0)
        return -1;
    view->m.captions.clear();
    view->m.widths.clear();
    view->m.alignRight.clear();
    for (int i = 0; i < count; ++i) {
        view->m.captions.push_back(captions && captions[i] ? captions[i] : "");
        view->m.widths.push_back(widths ? std::max(1, widths[i]) : 10);
        view->m.alignRight.push_back(rightAligned ? rightAligned[i] != 0 : false);
    }
    view->m.first = 0;
    return 0;
}

int FxListViewSetLine(FxListView* view, int line, const char* text)
{
    if (!view)
        return -1;
    std::string t = text ? text : "";
    if (line == 1)
        view->m.line2 = t;
    else if (line == 2)
        view->m.line3 = t;
    else
        return -1;
    return 0;
}

// A null prompt removes the prompt line, while an empty one keeps it. hasPrompt also lets typed
// characters search on the terminal.
int FxListViewSetPrompt(FxListView* view, const char* prompt)
{
    if (!view)
        return -1;
    view->m.hasPrompt = prompt != nullptr;
    view->m.prompt = prompt ? prompt : "";
    return 0;
}

// extra is a list of key texts split by '|'; empty pieces are skipped. keys is not owned.
int FxListViewSetKeys(FxListView* view, const char* extra, void* keys)
{
    if (!view)
        return -1;
    view->extraKeys = extra ? extra : "";
    view->boundKeys = keys;
    return 0;
}

int FxListViewShowPageKeys(FxListView* view, int shown)
{
    if (!view)
        return -1;
    view->pageKeys = shown != 0;
    return 0;
}

// How many rows the caller should hand over; a null view gets 1.
int FxListViewRows(FxListView* view)
{
    return view ? view->m.rowCount() : 1;
}

// cells is row-major, count × columns: with 2 columns, row 1 column 0 is cells[2]. A null cell
// becomes "". The highlight is clamped to -1..count-1 and is -1 when there are no rows.
int FxListViewSetRows(FxListView* view, int count, const char* const* cells, int highlight)
{
    if (!view || count < 0)
        return -1;
    const size_t columns = view->m.widths.size();
    view->m.rows.assign(static_cast<size_t>(count), {});
    for (int r = 0; r < count; ++r)
        for (size_t c = 0; c < columns; ++c) {
            const char* cell = cells ? cells[static_cast<size_t>(r) * columns + c] : nullptr;
            view->m.rows[static_cast<size_t>(r)].push_back(cell ? cell : "");
        }
    view->m.highlight = count > 0 ? std::clamp(highlight, -1, count - 1) : -1;
    return 0;
}

int FxListViewSetSearch(FxListView* view, const char* text)
{
    if (!view)
        return -1;
    view->m.search = text ? text : "";
    return 0;
}

// On the terminal the whole screen is redrawn. In a script, only changes since the last show are
// written.
int FxListViewShow(FxListView* view)
{
    if (!view)
        return -1;
    fx::ListViewModel& m = view->m;
    if (fx::terminalActive()) {
        fx::terminalRedraw();
        return 0;
    }
    if (!view->opened) {
        view->opened = true;
        fx::record("list open " + fx::quote(m.title) + " " + std::to_string(m.top) + "," +
                   std::to_string(m.left) + "-" + std::to_string(m.bottom) + "," +
                   std::to_string(m.right) + " rows " + std::to_string(m.rowCount()));
        std::string bar;
        for (const fx::KeyView& k : fx::listKeys(view))
            bar += (bar.empty() ? "" : "  ") + (k.on ? k.text : "(" + k.text + ")");
        fx::record("list keys " + fx::quote(bar));
        if (!m.line2.empty())
            fx::record("list line " + fx::quote(m.line2));
        if (!m.line3.empty())
            fx::record("list line " + fx::quote(m.line3));
    }
    std::vector<std::string> texts;
    for (size_t r = 0; r < m.rows.size(); ++r)
        texts.push_back(m.rowText(r));
    // Also true on the first show, when the heading is recorded but "list columns from" is not.
    // Column numbers in the transcript start from 1.
    const bool columnsMoved = view->shownFirst != m.first || view->shownHighlight == -2;
    if (columnsMoved) {
        if (view->shownHighlight != -2)
            fx::record("list columns from " + std::to_string(m.first + 1));
        fx::record("list heading " + fx::quote(m.headingText()));
    }
    if (m.search != view->shownSearch)
        fx::record("list search " + fx::quote(m.search));
    if (columnsMoved || texts != view->shownRows || m.highlight != view->shownHighlight)
        fx::recordListRows("list", texts, m.highlight);
    view->shownRows = texts;
    view->shownHighlight = m.highlight;
    view->shownSearch = m.search;
    view->shownFirst = m.first;
    return 0;
}

// Returns a key code, FX_LIST_SEARCH with the search text copied to text, FX_LIST_PICK combined
// with a 1-based row, or FX_KEY_ESC when script events run out. Left and Right scroll the columns
// inside the loop. They are returned only when there is no further column to scroll to.
int FxListViewInput(FxListView* view, char* text, int size)
{
    if (!view)
        return FX_KEY_ESC;
    fx::ListViewModel& m = view->m;
    auto giveText = [&](const std::string& t) {
        if (text && size > 0) {
            const size_t n = std::min(t.size(), static_cast<size_t>(size - 1));
            std::memcpy(text, t.data(), n);
            text[n] = '\0';
        }
    };
    for (;;) {
        int key = 0;
        if (fx::terminalActive()) {
            fx::terminalRedraw();
            // a key posted by a handler comes first
            const fx::Event ev = fx::nextEvent(true);
            if (ev.kind != fx::Event::Key || ev.key <= 0)
                continue;
            key = ev.key;
            // a character typed: its stored byte (an accented letter is
            // one too, 128 to 255), as a script's search text is
            if (key >= 32 && key < 256 && key != 127 && m.hasPrompt) {
                m.search += static_cast<char>(key);
                giveText(m.search);
                return FX_LIST_SEARCH;
            }
            // Backspace on an empty search is returned to the caller as a key.
            if (key == FX_KEY_BACKSPACE && !m.search.empty()) {
                m.search.pop_back();
                giveText(m.search);
                return FX_LIST_SEARCH;
            }
        } else {
            fx::Event ev = fx::nextEvent(true);
            switch (ev.kind) {
                case fx::Event::Key:
                    key = ev.key;
                    break;
                case fx::Event::Type:
                    m.search = ev.text;
                    giveText(ev.text);
                    return FX_LIST_SEARCH;
                case fx::Event::Pick:
                    // A pick outside the rows is recorded as refused and the loop waits for the
                    // next event.
                    if (ev.field >= 1 && ev.field <= static_cast<int>(m.rows.size()))
                        return FX_LIST_PICK | ev.field;
                    fx::record("list pick " + std::to_string(ev.field) + " refused: no such row");
                    continue;
                case fx::Event::Exhausted:
                    return FX_KEY_ESC;
                default:
                    continue;  // answers and field events are not for a list
            }
        }
        if (key == FX_KEY_LEFT || key == FX_KEY_RIGHT) {
            const size_t fits = fittingColumns(m, m.first);
            if (key == FX_KEY_RIGHT && m.first + fits < m.widths.size()) {
                ++m.first;
                FxListViewShow(view);
                continue;
            }
            if (key == FX_KEY_LEFT && m.first > 0) {
                --m.first;
                FxListViewShow(view);
                continue;
            }
        }
        return key;
    }
}

// Writes the note to the transcript only; the terminal shows nothing.
int FxListViewNote(FxListView* view, const char* text)
{
    if (!view)
        return -1;
    fx::record("list note " + fx::quote(text ? text : ""));
    return 0;
}

// The view pointer is invalid after this. The redraw repaints what the box covered.
void FxListViewClose(FxListView* view)
{
    if (!view)
        return;
    auto it = std::find(gViews.begin(), gViews.end(), view);
    if (it != gViews.end())
        gViews.erase(it);
    if (view->opened)
        fx::record("list close " + fx::quote(view->m.title));
    delete view;
    fx::terminalRedraw();
}

// handler is cleared first, so callers see null whenever the result is 0 or -1.
int FxKeyBinding(void* keys, int key, FxHandler* handler)
{
    if (handler)
        *handler = nullptr;
    if (!keys)
        return 0;
    auto it = fx::scr::gKeyBars.find(keys);
    if (it == fx::scr::gKeyBars.end())
        return 0;
    auto k = it->second->keys.find(key);
    if (k == it->second->keys.end() || !k->second.bound)
        return 0;
    if (!k->second.enabled)
        return -1;
    if (handler)
        *handler = k->second.handler;
    return 1;
}

// Does nothing for a form's own key bar. Any other bar is taken out of every context's list and
// out of gKeyBars.
void FxKeyBarForget(void* keys)
{
    if (!keys || fx::scr::gForms.count(static_cast<FxForm*>(keys)))
        return;
    for (fx::scr::ContextImpl& c : fx::scr::gContexts)
        c.keyBars.erase(std::remove(c.keyBars.begin(), c.keyBars.end(), keys), c.keyBars.end());
    fx::scr::gKeyBars.erase(keys);
}

int FxAutoFillChoose(int row, int column, int count, const char* const* codes,
                     const char* const* descriptions)
{
    if (count <= 0)
        return 0;
    const std::vector<std::string> lines = dropLines(count, codes, descriptions);
    if (fx::terminalActive()) {
        const int r = fx::terminalPopup(lines, 0, row + 1, column);
        return r >= 0 ? r + 1 : 0;
    }
    fx::Event ev = fx::nextEvent(true);
    if (ev.kind == fx::Event::Pick && ev.field >= 1 && ev.field <= count) {
        fx::record("autofill picked " + std::to_string(ev.field));
        return ev.field;
    }
    if (ev.kind == fx::Event::Key && ev.key == FX_KEY_ENTER) {
        fx::record("autofill picked 1");
        return 1;
    }
    if (ev.kind != fx::Event::Exhausted && !(ev.kind == fx::Event::Key && ev.key == FX_KEY_ESC))
        fx::unreadEvent(ev);
    fx::record("autofill none");
    return 0;
}

}  // extern "C"
