// The terminal driver (ncurses): draws windows, fields, the key bar,
// message boxes, status and progress windows, and reads keys as scan codes.
// The terminal is restored on every way out: normal stop, exit, and the
// signals that end the program.
//
// The screen model holds stored text (one byte a character); the terminal
// works in the locale's character set: texts are drawn as wide characters,
// and a typed character becomes its stored byte. A character the stored
// set lacks is refused on the prompt line, where it is named.
#include "internal.hpp"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "text_encoding.h"

namespace {

bool gActive = false;
bool gExplicit = false;  // a driver was chosen by a call: no automatic switch
bool gHandlersSet = false;
int gSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
struct sigaction gOld[sizeof gSignals / sizeof gSignals[0]];

// The C library's locale for characters is UTF-8.
bool LocaleIsUtf8()
{
    const char* set = nl_langinfo(CODESET);
    return set != nullptr && (std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0);
}

void restore()
{
    if (gActive) {
        gActive = false;
        endwin();
    }
}

void onSignal(int sig)
{
    if (gActive) {
        gActive = false;
        endwin();
    }
    // Run the default action of the signal now that the terminal is sane.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// The terminal went away (its window closed, the line hung up, the input
// at its end) without the hangup reaching this process, as when it runs
// under another user's `su`: the program ends as the hangup ends it, so
// that nothing waits on a terminal that is no more and every place it
// holds in a company is let go.
[[noreturn]] void terminalGone()
{
    fx::record("the terminal is gone: the program ends as on a hangup");
    onSignal(SIGHUP);
    std::_Exit(128 + SIGHUP);  // a hangup this process was told to ignore
}

// True when the terminal's input reports a hangup or an error (a read or a
// write would fail): asked without waiting.
bool terminalHungUp()
{
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0)
        return false;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// The signals that ask a long run to stop between its records, while
// caught, and the one that came.
const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gBeforeCatch[sizeof kStopSignals / sizeof kStopSignals[0]];
bool gCatching = false;
volatile std::sig_atomic_t gStopSignal = 0;

void onStopSignal(int sig)
{
    gStopSignal = sig;
}

void installHandlers()
{
    if (gHandlersSet)
        return;
    gHandlersSet = true;
    std::atexit(restore);
    for (size_t i = 0; i < sizeof gSignals / sizeof gSignals[0]; ++i) {
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND;
        sigaction(gSignals[i], &sa, &gOld[i]);
    }
}

const int kAltLetters[26] = {FX_KEY_ALT_A, FX_KEY_ALT_B, FX_KEY_ALT_C, FX_KEY_ALT_D, FX_KEY_ALT_E,
                             FX_KEY_ALT_F, FX_KEY_ALT_G, FX_KEY_ALT_H, FX_KEY_ALT_I, FX_KEY_ALT_J,
                             FX_KEY_ALT_K, FX_KEY_ALT_L, FX_KEY_ALT_M, FX_KEY_ALT_N, FX_KEY_ALT_O,
                             FX_KEY_ALT_P, FX_KEY_ALT_Q, FX_KEY_ALT_R, FX_KEY_ALT_S, FX_KEY_ALT_T,
                             FX_KEY_ALT_U, FX_KEY_ALT_V, FX_KEY_ALT_W, FX_KEY_ALT_X, FX_KEY_ALT_Y,
                             FX_KEY_ALT_Z};

int gCtrlHome = -1, gCtrlEnd = -1;  // terminal codes of Ctrl+Home and Ctrl+End, when it has them

int mapKey(int ch)
{
    if (ch == gCtrlHome)
        return FX_KEY_CTRL_HOME;
    if (ch == gCtrlEnd)
        return FX_KEY_CTRL_END;
    if (ch >= KEY_F(1) && ch <= KEY_F(10))
        return FX_KEY_F1 + (ch - KEY_F(1)) * 0x100;
    if (ch >= KEY_F(13) && ch <= KEY_F(22))
        return FX_KEY_SHIFT_F1 + (ch - KEY_F(13)) * 0x100;
    switch (ch) {
        case KEY_UP:
            return FX_KEY_UP;
        case KEY_DOWN:
            return FX_KEY_DOWN;
        case KEY_LEFT:
            return FX_KEY_LEFT;
        case KEY_RIGHT:
            return FX_KEY_RIGHT;
        case KEY_PPAGE:
            return FX_KEY_PGUP;
        case KEY_NPAGE:
            return FX_KEY_PGDN;
        case KEY_HOME:
            return FX_KEY_HOME;
        case KEY_END:
            return FX_KEY_END;
        case KEY_BTAB:
            return FX_KEY_SHIFT_TAB;
        case KEY_DC:
            return FX_KEY_DEL;
        case KEY_IC:
            return FX_KEY_INS;
        case KEY_ENTER:
        case '\n':
        case '\r':
            return 13;
        case KEY_BACKSPACE:
        case 127:
        case 8:
            return 8;
        case '\t':
            return 9;
        default:
            break;
    }
    if (ch == 27) {
        nodelay(stdscr, TRUE);
        wint_t next = 0;
        const int got = get_wch(&next);
        nodelay(stdscr, FALSE);
        if (got == ERR)
            return 27;
        if (got == OK && next >= 'a' && next <= 'z')
            return kAltLetters[next - 'a'];
        if (got == OK && next >= 'A' && next <= 'Z')
            return kAltLetters[next - 'A'];
        if (got == OK && next >= '1' && next <= '9')
            return FX_KEY_ALT_1 + static_cast<int>(next - '1') * 0x100;
        if (got == OK && next == '0')
            return FX_KEY_ALT_0;
        if (got == KEY_CODE_YES)
            ungetch(static_cast<int>(next));
        else
            unget_wch(static_cast<wchar_t>(next));
        return 27;
    }
    if (ch >= 32 && ch < 256)
        return ch;
    // Ctrl+letter: the control code itself (Ctrl+F 6, Ctrl+L 12, Ctrl+R 18)
    if (ch >= 1 && ch <= 26)
        return ch;
    return -1;
}

// Where the screen goes on the terminal. Screen row 0 is the heading line;
// windows stand on rows 1 to 21; the prompt line and the key bar follow.
// On a terminal of 24 rows that is all of it, one key-bar row; a taller one
// centres the screen and may give the key bar two rows. A window row that
// would fall on the prompt line or below is cut.
struct Layout {
    int rows = 24, cols = 80;
    int top = 0, left = 0;  // terminal place of screen row 0, column 0
    int clip = 21;          // last terminal row the screen may use
    int promptRow = 22, keyRow = 23, keyRows = 1;
    bool tooSmall = false;
};
Layout gLayout;
bool gColour = false;

enum Pair {
    kWindow = 1,
    kField,
    kCurrent,
    kKeys,
    kKeysOff,
    kHeading,
    kRefused,
    kBox
};

void setupColours()
{
    gColour = has_colors() && start_color() == OK;
    if (!gColour)
        return;
    use_default_colors();
    init_pair(kWindow, COLOR_WHITE, COLOR_BLUE);
    init_pair(kField, COLOR_BLACK, COLOR_CYAN);
    init_pair(kCurrent, COLOR_BLACK, COLOR_WHITE);
    init_pair(kKeys, COLOR_BLACK, COLOR_WHITE);
    init_pair(kKeysOff, COLOR_BLUE, COLOR_WHITE);
    init_pair(kHeading, COLOR_YELLOW, COLOR_BLUE);
    init_pair(kRefused, COLOR_WHITE, COLOR_RED);
    init_pair(kBox, COLOR_BLACK, COLOR_WHITE);
}

// The attribute of a part of the screen: colours on a colour terminal,
// monochrome attributes otherwise.
attr_t look(Pair p)
{
    if (gColour) {
        attr_t a = COLOR_PAIR(p);
        if (p == kHeading || p == kCurrent)
            a |= A_BOLD;
        return a;
    }
    switch (p) {
        case kField:
            return A_UNDERLINE;
        case kCurrent:
            return A_REVERSE;
        case kKeys:
            return A_REVERSE;
        case kKeysOff:
            return A_REVERSE | A_DIM;
        case kHeading:
            return A_BOLD;
        case kRefused:
            return A_BOLD | A_REVERSE;
        default:
            return A_NORMAL;
    }
}

// Rows of the key bar a terminal of that many rows gives it.
int keyBarRowsFor(int rows)
{
    return rows >= 26 ? 2 : 1;
}

void computeLayout(int keyRows)
{
    Layout l;
    getmaxyx(stdscr, l.rows, l.cols);
    l.tooSmall = l.rows < 24 || l.cols < 80;
    l.keyRows = keyRows;
    l.keyRow = l.rows - keyRows;
    l.promptRow = l.keyRow - 1;
    l.left = (l.cols - 80) / 2;
    int free = l.promptRow - FX_SCREEN_LAST_ROW - 1;  // rows to spare above the prompt line
    l.top = free > 0 ? free / 2 : 0;
    l.clip = l.promptRow - 1;
    gLayout = l;
}

// Writes stored text at terminal row r, column c: at most `width`
// characters.
void putText(int r, int c, const std::string& text, int width)
{
    if (width <= 0)
        return;
    const std::wstring shown = bwps::encoding::WideFromStored(
        std::string_view(text).substr(0, static_cast<size_t>(width)));
    mvaddnwstr(r, c, shown.c_str(), static_cast<int>(shown.size()));
}

// The refusal of a typed character that stored text cannot hold: shown on
// the prompt line until the next key.
std::wstring gRefusal;

// Writes on the screen at screen row r, column c, cut at the screen's edges.
void put(int r, int c, const std::string& text, int width)
{
    int tr = gLayout.top + r;
    if (r < 0 || r > FX_SCREEN_LAST_ROW || tr > gLayout.clip || tr < 1)
        return;
    if (c < 0)
        c = 0;
    width = std::min(width, 80 - c);
    if (width <= 0)
        return;
    putText(tr, gLayout.left + c, text, width);
}

void fill(int r, int c, int width)
{
    int tr = gLayout.top + r;
    if (r < 0 || r > FX_SCREEN_LAST_ROW || tr > gLayout.clip || tr < 1 || width <= 0)
        return;
    mvhline(tr, gLayout.left + c, ' ', std::min(width, 80 - c));
}

void drawBox(int top, int left, int bottom, int right, const std::string& title,
             attr_t a = A_NORMAL)
{
    attron(a);
    for (int r = top; r <= bottom; ++r)
        fill(r, left, right - left + 1);
    auto at = [](int r, int c, chtype ch) {
        int tr = gLayout.top + r;
        if (tr >= 1 && tr <= gLayout.clip && r >= 0 && r <= FX_SCREEN_LAST_ROW)
            mvaddch(tr, gLayout.left + c, ch);
    };
    if (bottom - top >= 1 && right - left >= 1) {
        for (int c = left + 1; c < right; ++c) {
            at(top, c, ACS_HLINE);
            at(bottom, c, ACS_HLINE);
        }
        for (int r = top + 1; r < bottom; ++r) {
            at(r, left, ACS_VLINE);
            at(r, right, ACS_VLINE);
        }
        at(top, left, ACS_ULCORNER);
        at(top, right, ACS_URCORNER);
        at(bottom, left, ACS_LLCORNER);
        at(bottom, right, ACS_LRCORNER);
    }
    // a title that brings its own blanks shows with one on each side all the same
    const std::string shown = fx::trimmed(title);
    if (!shown.empty())
        put(top, left + 2, " " + shown + " ", std::max(0, right - left - 3));
    attroff(a);
}

void drawFrame(const fx::FrameView& f, const std::vector<std::string>& keyRows)
{
    attr_t h = look(kHeading);
    attron(h);
    mvhline(0, 0, ' ', gLayout.cols);
    std::string left = f.company;
    std::string right = f.period;
    putText(0, 1, left, std::max(0, gLayout.cols - 2));
    if (!right.empty() && static_cast<int>(left.size() + right.size()) + 4 <= gLayout.cols)
        putText(0, gLayout.cols - 1 - static_cast<int>(right.size()), right,
                static_cast<int>(right.size()));
    attroff(h);
    move(gLayout.promptRow, 0);
    clrtoeol();
    if (!gRefusal.empty()) {
        attron(look(kRefused));
        mvaddnwstr(gLayout.promptRow, 1, gRefusal.c_str(), gLayout.cols - 2);
        attroff(look(kRefused));
    } else if (!f.prompt.empty()) {
        attr_t a = f.refused ? look(kRefused) : A_NORMAL;
        attron(a);
        putText(gLayout.promptRow, 1, f.prompt, gLayout.cols - 2);
        attroff(a);
    }
    for (int i = 0; i < gLayout.keyRows; ++i) {
        int row = gLayout.keyRow + i;
        attron(look(kKeys));
        mvhline(row, 0, ' ', gLayout.cols);
        attroff(look(kKeys));
        if (i >= static_cast<int>(keyRows.size()))
            continue;
        // keys switched off are drawn dim: each item is found in the row text
        const std::string& text = keyRows[i];
        int col = std::max(0, (gLayout.cols - 80) / 2);
        size_t p = 0;
        while (p < text.size()) {
            size_t end = text.find("  ", p);
            std::string item =
                text.substr(p, end == std::string::npos ? std::string::npos : end - p);
            bool off = !item.empty() && item[0] == '(';
            attr_t a = look(off ? kKeysOff : kKeys);
            attron(a);
            putText(row, col + static_cast<int>(p), item, gLayout.cols - col - static_cast<int>(p));
            attroff(a);
            if (end == std::string::npos)
                break;
            p = end + 2;
        }
    }
}

// The rows of a list view (or of a grid's visible lines): `count` rows from
// screen row `row`, one every `step` rows, the highlighted one reversed
// unless `marked` is false (a grid whose form has not the cursor).
void drawListRows(const fx::ListViewModel& lv, int count, int row, int step, bool marked = true)
{
    const int width = lv.insideWidth();
    for (int i = 0; i < count; ++i, row += step) {
        std::string t = lv.rowText(static_cast<size_t>(i));
        t.resize(static_cast<size_t>(width), ' ');
        const bool high = marked && i == lv.highlight;
        if (high)
            attron(A_REVERSE);
        put(row, lv.left + 1, t, width);
        if (high)
            attroff(A_REVERSE);
    }
}

void drawAll()
{
    erase();
    fx::FrameView frame = fx::frameView();
    int termRows = 0, termCols = 0;
    getmaxyx(stdscr, termRows, termCols);
    (void)termCols;
    std::vector<std::string> keyRows = fx::keyBarLayout(frame.keys, 80, keyBarRowsFor(termRows));
    computeLayout(std::max<int>(1, static_cast<int>(keyRows.size())));
    if (gLayout.tooSmall) {
        std::string notice = "Please make this window at least 80 x 24 (it is " +
                             std::to_string(gLayout.cols) + " x " + std::to_string(gLayout.rows) +
                             ").";
        putText(0, 0, notice, gLayout.cols);
        curs_set(0);
        refresh();
        return;
    }
    std::vector<fx::WindowView> views = fx::screenViews();
    std::vector<const fx::ListViewModel*> lists = fx::listViews();
    int cursorRow = -1, cursorCol = -1;
    auto drawWindow = [&](const fx::WindowView& v) {
        FxWindow* w = v.window;
        drawBox(w->top, w->left, w->bottom, w->right, v.title, look(kWindow));
        attron(look(kWindow));
        for (const auto& t : v.texts)
            put(w->top + t.first.first, w->left + t.first.second, t.second,
                std::max(0, w->right - (w->left + t.first.second)));
        for (const fx::WindowView::GridLines& g : v.grids)
            drawListRows(*g.lines, static_cast<int>(g.lines->rows.size()), g.row, g.step,
                         g.hasCursor);
        attroff(look(kWindow));
        for (const fx::WindowView::Mark& m : v.marks) {
            const int r = gLayout.top + w->top + m.row, c = w->left + m.column;
            if (w->top + m.row > w->bottom || r > gLayout.clip || c > 79)
                continue;
            mvchgat(r, gLayout.left + c, std::min(m.width, 80 - c), A_REVERSE,
                    gColour ? kCurrent : 0, nullptr);
        }
        if (v.cursorRow >= 0 && w->top + v.cursorRow <= w->bottom &&
            w->left + v.cursorColumn <= w->right) {
            cursorRow = gLayout.top + w->top + v.cursorRow;
            cursorCol = gLayout.left + w->left + v.cursorColumn;
        }
        for (const fx::FieldView& f : v.fields) {
            if (f.hidden)
                continue;
            int r = w->top + f.row, c = w->left + f.column;
            if (r > w->bottom || c > w->right)
                continue;
            // a field wider than its window scrolls so that the cursor stays in view
            int width = std::max(1, std::min(f.width, w->right - c));
            std::string t = f.text;
            for (char& ch : t)
                if (static_cast<unsigned char>(ch) == 0xFF)
                    ch = ' ';
            // the text shows from its first character while it fits; a longer
            // one scrolls so that the cursor stays in view
            int shownLength = static_cast<int>(t.size());
            while (shownLength > 0 && t[static_cast<size_t>(shownLength) - 1] == ' ')
                --shownLength;
            int first =
                f.current && shownLength > width && f.cursor >= width ? f.cursor - width + 1 : 0;
            t = first < static_cast<int>(t.size()) ? t.substr(first) : std::string();
            if (f.alignRight) {
                t = fx::trimmed(t);
                if (static_cast<int>(t.size()) < width)
                    t.insert(0, width - t.size(), ' ');
            }
            t.resize(width, ' ');
            attr_t a = f.current ? look(kCurrent) : f.displayOnly ? look(kWindow) : look(kField);
            attron(a);
            put(r, c, t, width);
            attroff(a);
            if (f.current) {
                cursorRow = gLayout.top + r;
                cursorCol = gLayout.left + c + std::min(f.cursor - first, width - 1);
            }
        }
    };
    auto drawList = [&](const fx::ListViewModel* lv) {
        drawBox(lv->top, lv->left, lv->bottom, lv->right, lv->title, look(kBox));
        attron(look(kBox));
        const int width = lv->insideWidth();
        int r = lv->top + 1;
        for (const std::string* line : {&lv->line2, &lv->line3})
            if (!line->empty())
                put(r++, lv->left + 1, *line, width);
        attron(A_UNDERLINE);
        put(r++, lv->left + 1, lv->headingText(), width);
        attroff(A_UNDERLINE);
        drawListRows(*lv, lv->rowCount(), r, 1);
        if (lv->hasPrompt)
            put(lv->bottom - 1, lv->left + 1, lv->prompt + " " + lv->search, width);
        attroff(look(kBox));
    };
    // windows and list views in the order they were opened: the last one on top
    size_t wi = 0, li = 0;
    while (wi < views.size() || li < lists.size()) {
        if (li >= lists.size() ||
            (wi < views.size() && views[wi].stackOrder < lists[li]->stackOrder))
            drawWindow(views[wi++]);
        else
            drawList(lists[li++]);
    }
    int row = 8;
    for (const fx::StatusView& s : fx::statusViews()) {
        int height =
            2 +
            static_cast<int>(std::count_if(s.lines.begin(), s.lines.end(),
                                           [](const std::string& l) { return !l.empty(); })) +
            (s.progress ? 1 : 0);
        drawBox(row, 15, row + height, 64, s.title, look(kBox));
        attron(look(kBox));
        int r = row + 1;
        for (const std::string& l : s.lines)
            if (!l.empty())
                put(r++, 17, l, 46);
        if (s.progress) {
            // the count always fits the box: "1.2M/3.4M" at most 13 characters
            std::string count = " " + fx::shortCount(s.count) +
                                (s.total ? "/" + fx::shortCount(s.total) : "") + " ";
            int barWidth = 46 - static_cast<int>(count.size());
            int filled = s.total > 0 ? static_cast<int>(std::min<long long>(
                                           barWidth, static_cast<long long>(std::max(0, s.count)) *
                                                         barWidth / s.total))
                                     : 0;
            std::string bar(static_cast<size_t>(filled), '#');
            bar.resize(static_cast<size_t>(barWidth), '.');
            put(r, 17, bar + count, 46);
        }
        attroff(look(kBox));
        row += height + 1;
        if (row > 18)
            row = 8;
    }
    drawFrame(frame, keyRows);
    if (cursorRow >= 0 && cursorRow <= gLayout.clip) {
        curs_set(1);
        move(cursorRow, cursorCol);
    } else {
        curs_set(0);
    }
    refresh();
    // a screen drawn for nobody: a long run that reads no key ends here
    if (terminalHungUp())
        terminalGone();
}

}  // namespace

namespace fx {

bool terminalActive()
{
    return gActive;
}

void terminalRedraw()
{
    if (gActive)
        drawAll();
}

void terminalShutdown()
{
    restore();
}

void terminalFlush()
{
    if (gActive)
        flushinp();
}

void terminalBeep()
{
    if (gActive)
        beep();
}

}  // namespace fx

namespace {

constexpr int kResized = -2;  // the terminal changed its size: draw again

// A typed character that stored text cannot hold: named on the prompt line
// (the screen under it stays as drawn) and in the transcript; the key is
// not given to the screen.
void refuseTyped(wchar_t typed)
{
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(typed));
    const std::string why = " cannot be typed: texts keep Windows-1252 characters only.";
    gRefusal = L"\"" + std::wstring(1, typed) + L"\" (" + bwps::encoding::WideFromStored(code) +
               L")" + bwps::encoding::WideFromStored(why);
    fx::record("typed " + std::string(code) + " refused: the stored character set lacks it");
    move(gLayout.promptRow, 0);
    clrtoeol();
    attron(look(kRefused));
    mvaddnwstr(gLayout.promptRow, 1, gRefusal.c_str(), gLayout.cols - 2);
    attroff(look(kRefused));
    beep();
    refresh();
}

// One key as a scan code; 0 when none came (not waiting). With resizes
// set, a change of the terminal's size gives kResized (the caller draws
// its own window again); otherwise the screen is drawn again at once and
// the wait goes on.
int readKey(bool wait, bool resizes)
{
    if (!gActive)
        return 0;
    timeout(wait ? -1 : 0);
    for (;;) {
        wint_t typed = 0;
        errno = 0;
        const int got = get_wch(&typed);
        if (got == ERR) {
            // a wait only ends in a key: a read that fails there is the
            // terminal gone (a signal that broke the wait reads again)
            if (terminalHungUp() || (wait && errno != EINTR))
                terminalGone();
            if (wait)
                continue;
            break;
        }
        int ch = static_cast<int>(typed);
        if (got == OK && typed >= 0x80) {
            // a character: its stored byte, or refused when it has none
            const int stored = bwps::encoding::StoredFromWide(static_cast<wchar_t>(typed));
            if (stored < 0) {
                refuseTyped(static_cast<wchar_t>(typed));
                continue;
            }
            gRefusal.clear();
            timeout(-1);
            return stored;
        }
        if (ch == KEY_RESIZE) {
            if (resizes) {
                timeout(-1);
                return kResized;
            }
            drawAll();
            continue;
        }
        int k = mapKey(ch);
        if (k < 0) {
            fx::record("key code " + std::to_string(ch) +
                       " ignored: not a key the framework knows");
            continue;
        }
        gRefusal.clear();
        timeout(-1);
        return k;
    }
    timeout(-1);
    return 0;
}

// Rows of the screen that windows may use, and the row that centres a box
// of that height on them.
constexpr int kFirstRow = 1;
constexpr int kRowsUsable = FX_SCREEN_LAST_ROW;  // rows 1 to 21
int centredTop(int height)
{
    return kFirstRow + std::max(0, (kRowsUsable - height) / 2);
}

}  // namespace

namespace fx {

int terminalReadKey(bool wait)
{
    return readKey(wait, false);
}

// A message's lines folded at blanks to fit a box of the screen's width.
static std::vector<std::string> foldedLines(const std::vector<std::string>& lines, size_t width)
{
    std::vector<std::string> out;
    for (std::string l : lines) {
        while (l.size() > width) {
            size_t cut = l.rfind(' ', width);
            if (cut == std::string::npos || cut == 0)
                cut = width;
            out.push_back(l.substr(0, cut));
            l.erase(0, l[cut] == ' ' ? cut + 1 : cut);
        }
        out.push_back(l);
    }
    return out;
}

int terminalAskButtons(const std::vector<std::string>& message,
                       const std::vector<std::string>& buttons, int defaultIndex)
{
    const std::vector<std::string> lines = foldedLines(message, 74);
    int sel = defaultIndex;
    for (;;) {
        drawAll();
        int width = 20;
        for (const std::string& l : lines)
            width = std::max(width, static_cast<int>(l.size()) + 4);
        int bw = 0;
        for (const std::string& b : buttons)
            bw += static_cast<int>(fx::trimmed(b).size()) + 4;
        width = std::min(78, std::max(width, bw + 4));
        int height = static_cast<int>(lines.size()) + 4;
        int top = centredTop(height), left = (80 - width) / 2;
        drawBox(top, left, top + height - 1, left + width - 1, "", look(kBox));
        attron(look(kBox));
        for (size_t i = 0; i < lines.size(); ++i)
            put(top + 1 + static_cast<int>(i), left + 2, lines[i], width - 4);
        attroff(look(kBox));
        int c = left + (width - bw) / 2;
        for (size_t i = 0; i < buttons.size(); ++i) {
            std::string b = "[" + fx::trimmed(buttons[i]) + "]";
            if (static_cast<int>(i) == sel)
                attron(A_REVERSE);
            put(top + height - 2, c, b, static_cast<int>(b.size()));
            if (static_cast<int>(i) == sel)
                attroff(A_REVERSE);
            c += static_cast<int>(b.size()) + 2;
        }
        curs_set(0);
        refresh();
        int k = readKey(true, true);
        if (k == 27)
            return -1;
        if (k == 13)
            return sel;
        if (k == FX_KEY_LEFT || k == FX_KEY_SHIFT_TAB)
            sel = (sel + static_cast<int>(buttons.size()) - 1) % static_cast<int>(buttons.size());
        else if (k == FX_KEY_RIGHT || k == 9)
            sel = (sel + 1) % static_cast<int>(buttons.size());
        else if (k == FX_KEY_F1) {
            for (size_t i = 0; i < buttons.size(); ++i)
                if (fx::trimmed(buttons[i]).rfind("F1", 0) == 0)
                    return static_cast<int>(i);
        } else if (k > 32 && k < 127) {
            for (size_t i = 0; i < buttons.size(); ++i) {
                std::string t = fx::trimmed(buttons[i]);
                if (!t.empty() && std::toupper(t[0]) == std::toupper(k))
                    return static_cast<int>(i);
            }
        }
    }
}

int terminalBrowse(const std::string& title, const std::string& folder,
                   const std::vector<std::string>& items, int sel)
{
    for (;;) {
        drawAll();
        int height = 18, top = 3;
        drawBox(top, 10, top + height - 1, 69, title.empty() ? "Choose a folder" : title,
                look(kBox));
        attron(look(kBox));
        std::string shown = folder.size() > 56 ? "..." + folder.substr(folder.size() - 53) : folder;
        put(top + 1, 12, shown, 56);
        int rows = height - 5;
        int first = std::max(0, sel - rows + 1);
        for (int i = 0; i < rows && first + i < static_cast<int>(items.size()); ++i) {
            if (first + i == sel)
                attron(A_REVERSE);
            put(top + 3 + i, 12, items[first + i], 56);
            if (first + i == sel)
                attroff(A_REVERSE);
        }
        put(top + height - 2, 12, "Enter opens  Backspace up  F10 picks  Esc leaves", 56);
        attroff(look(kBox));
        curs_set(0);
        refresh();
        int k = readKey(true, true);
        if (k != kResized)
            return k;
    }
}

void terminalShowText(const std::string& title, const std::vector<std::string>& lines)
{
    size_t first = 0;
    for (;;) {
        drawAll();
        int height = std::min(18, static_cast<int>(lines.size()) + 3);
        int top = centredTop(height);
        drawBox(top, 4, top + height - 1, 75, title.empty() ? "Help" : title, look(kBox));
        attron(look(kBox));
        for (int i = 0; i < height - 3 && first + i < lines.size(); ++i)
            put(top + 1 + i, 6, lines[first + i], 68);
        put(top + height - 2, 6, "Esc closes the help", 68);
        attroff(look(kBox));
        curs_set(0);
        refresh();
        int k = readKey(true, true);
        if (k == 27 || k == 13)
            return;
        if (k == FX_KEY_DOWN && first + (height - 3) < lines.size())
            ++first;
        if (k == FX_KEY_UP && first > 0)
            --first;
    }
}

int terminalMenu(const std::string& title, const std::vector<std::string>& items, int sel,
                 const std::string& typed, const std::string& note)
{
    for (;;) {
        drawAll();
        const int top = kFirstRow, bottom = FX_SCREEN_LAST_ROW, left = 14, right = 65;
        const int rows = bottom - top - 1;
        drawBox(top, left, bottom, right, title, look(kWindow));
        const int count = static_cast<int>(items.size());
        int first = std::clamp(sel - rows / 2, 0, std::max(0, count - rows));
        attron(look(kWindow));
        if (first > 0)
            put(top, right - 10, " more ^ ", 8);
        if (first + rows < count)
            put(bottom, right - 10, " more v ", 8);
        attroff(look(kWindow));
        for (int i = 0; i < rows && first + i < count; ++i) {
            std::string t = " " + items[static_cast<size_t>(first + i)];
            t.resize(static_cast<size_t>(right - left - 1), ' ');
            attr_t a = first + i == sel ? look(kCurrent) : look(kWindow);
            attron(a);
            put(top + 1 + i, left + 1, t, right - left - 1);
            attroff(a);
        }
        std::string prompt = !typed.empty() ? "Command number: " + typed
                             : !note.empty()
                                 ? note
                                 : "Type a command's number, or move to it; Enter runs it.";
        move(gLayout.promptRow, 0);
        clrtoeol();
        if (!gRefusal.empty()) {
            attron(look(kRefused));
            mvaddnwstr(gLayout.promptRow, 1, gRefusal.c_str(), gLayout.cols - 2);
            attroff(look(kRefused));
        } else {
            putText(gLayout.promptRow, 1, prompt, gLayout.cols - 2);
        }
        const std::string bar = "Enter Run  F1 Help  Home/End  PgUp/PgDn  Esc Leave";
        attron(look(kKeys));
        mvhline(gLayout.keyRow, 0, ' ', gLayout.cols);
        putText(gLayout.keyRow, std::max(0, (gLayout.cols - 80) / 2), bar, gLayout.cols);
        attroff(look(kKeys));
        curs_set(0);
        refresh();
        int k = readKey(true, true);
        if (k != kResized)
            return k;
    }
}

int terminalPopup(const std::vector<std::string>& items, int current, int row, int column)
{
    int sel = std::clamp(current, 0, static_cast<int>(items.size()) - 1);
    for (;;) {
        drawAll();
        int width = 12;
        for (const std::string& s : items)
            width = std::max(width, static_cast<int>(s.size()) + 4);
        width = std::min(width, 78);
        int height = std::min(kRowsUsable, static_cast<int>(items.size()) + 2);
        int top = row >= 0 ? std::clamp(row, kFirstRow, kFirstRow + kRowsUsable - height)
                           : centredTop(height);
        int left = column >= 0 ? std::min(column, 80 - width) : (80 - width) / 2;
        drawBox(top, left, top + height - 1, left + width - 1, "", look(kBox));
        int first = std::max(0, sel - (height - 3));
        for (int i = 0; i < height - 2 && first + i < static_cast<int>(items.size()); ++i) {
            if (first + i == sel)
                attron(A_REVERSE);
            put(top + 1 + i, left + 2, items[first + i], width - 4);
            if (first + i == sel)
                attroff(A_REVERSE);
        }
        refresh();
        int k = readKey(true, true);
        if (k == 27)
            return -1;
        if (k == FX_KEY_F1)
            return -2;
        if (k == 13 || k == FX_KEY_F10)
            return sel;
        if (k == FX_KEY_UP && sel > 0)
            --sel;
        if (k == FX_KEY_DOWN && sel + 1 < static_cast<int>(items.size()))
            ++sel;
    }
}

int terminalDropList(const std::vector<std::string>& items, int row, int column)
{
    if (items.empty())
        return -1;
    int sel = -1;
    for (;;) {
        drawAll();
        int width = 12;
        for (const std::string& s : items)
            width = std::max(width, static_cast<int>(s.size()) + 4);
        width = std::min(width, 78);
        int height = std::min(kRowsUsable, static_cast<int>(items.size()) + 2);
        int top = std::clamp(row, kFirstRow, kFirstRow + kRowsUsable - height);
        int left = std::clamp(column, 0, 80 - width);
        drawBox(top, left, top + height - 1, left + width - 1, "", look(kBox));
        int first = std::max(0, sel - (height - 3));
        for (int i = 0; i < height - 2 && first + i < static_cast<int>(items.size()); ++i) {
            if (first + i == sel)
                attron(A_REVERSE);
            put(top + 1 + i, left + 2, items[first + i], width - 4);
            if (first + i == sel)
                attroff(A_REVERSE);
        }
        refresh();
        int k = readKey(true, true);
        if (k == FX_KEY_ESC)
            return -1;
        if (k == FX_KEY_ENTER && sel >= 0)
            return sel;
        if (k == FX_KEY_DOWN) {
            if (sel + 1 < static_cast<int>(items.size()))
                ++sel;
            continue;
        }
        if (k == FX_KEY_UP) {
            if (sel >= 0)
                --sel;
            continue;
        }
        if (k > 0)
            pushKey(k);
        return -1;
    }
}

}  // namespace fx

extern "C" {

void FxUseScriptDriver(void)
{
    gExplicit = true;
    restore();
}

int FxOpenTerminal(char* reason, int size)
{
    gExplicit = true;
    auto fail = [&](const std::string& why) {
        fx::record("terminal driver not available: " + why);
        if (reason && size > 0) {
            std::string t = why.substr(0, static_cast<size_t>(size) - 1);
            std::memcpy(reason, t.c_str(), t.size() + 1);
        }
        return -1;
    };
    if (gActive)
        return 0;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        return fail("the input or the output is not a terminal");
    // the kind of terminal, as every curses program learns it
    const char* term = std::getenv("TERM");
    const std::string termName = term && *term ? term : "";
    if (termName.empty())
        return fail("TERM is not set, so the kind of terminal is unknown");
    // the locale's character set is the terminal's: wide characters are
    // drawn and read in it. A locale of plain ASCII (LANG=C) is taken as
    // UTF-8, as the arguments and the output take it: the screen is then
    // drawn in UTF-8 too, never in the stored bytes.
    std::setlocale(LC_CTYPE, "");
    if (bwps::encoding::LocalCharset() == "UTF-8" && !LocaleIsUtf8())
        std::setlocale(LC_CTYPE, "C.UTF-8");
    // newterm, unlike initscr, comes back when the terminal is unknown
    static SCREEN* screen = nullptr;
    if (screen) {
        delscreen(screen);
        screen = nullptr;
    }
    screen = newterm(nullptr, stdout, stdin);
    if (!screen)
        return fail("TERM=" + termName + " has no terminfo entry here (use TERM=xterm)");
    set_term(screen);
    const char* cup = tigetstr(const_cast<char*>("cup"));
    if (!cup || cup == reinterpret_cast<char*>(-1)) {
        endwin();
        return fail("TERM=" + termName + " cannot place the cursor (use TERM=xterm)");
    }
    int rows = 0, cols = 0;
    getmaxyx(stdscr, rows, cols);
    if (rows < 24 || cols < 80) {
        endwin();
        return fail(std::to_string(cols) + " x " + std::to_string(rows) +
                    " characters, it needs at least 80 x 24");
    }
    installHandlers();
    gActive = true;
    cbreak();  // Ctrl+C still interrupts: the handler gives the terminal back
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    set_escdelay(25);
    setupColours();
    gCtrlHome = key_defined("kHOM5");
    gCtrlEnd = key_defined("kEND5");
    if (gCtrlHome <= 0)
        gCtrlHome = -1;
    if (gCtrlEnd <= 0)
        gCtrlEnd = -1;
    drawAll();
    return 0;
}

void FxUseTerminalDriver(void)
{
    FxOpenTerminal(nullptr, 0);
}

void FxCatchStopSignals(int on)
{
    if ((on != 0) == gCatching)
        return;
    for (size_t i = 0; i < sizeof kStopSignals / sizeof kStopSignals[0]; ++i) {
        if (on == 0) {
            ::sigaction(kStopSignals[i], &gBeforeCatch[i], nullptr);
            continue;
        }
        ::sigaction(kStopSignals[i], nullptr, &gBeforeCatch[i]);
        if (gBeforeCatch[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction sa {};
        sa.sa_handler = onStopSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND;  // a second one ends the program
        ::sigaction(kStopSignals[i], &sa, nullptr);
    }
    gCatching = on != 0;
    gStopSignal = 0;
}

int FxStopSignal(void)
{
    return gCatching ? static_cast<int>(gStopSignal) : 0;
}

const char* FxStopSignalName(int signal)
{
    return signal == SIGTERM ? "SIGTERM" : signal == SIGHUP ? "a hangup, SIGHUP" : "Ctrl+C";
}

int FxUsingTerminal(void)
{
    return gActive ? 1 : 0;
}

}  // extern "C"

namespace fx {
// FxStart picks the terminal only when no driver was chosen by a call.
bool driverChosen()
{
    return gExplicit;
}
}  // namespace fx
