// The lookup dialogs and their run: the visible page, the moves, the
// search, the keys and the messages.
//
// This library sits below bwpsbase, and the table layer (bwps/table.h) is
// built on bwpsbase's catalogue and error reports: the key definitions of the
// caller's open file are asked of the record manager directly.
#include <strings.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lookup.h"
#include "lookup_testing.h"
#include "recman.h"
#include "text_encoding.h"

namespace {

// Dialogs currently inside Process, in start order. Entries leave when Process returns, when the
// dialog is destroyed, or on LookUpLibraryReset.
std::vector<CEnhLookDlg*> g_running;

constexpr int kUnknown = -1000;

}  // namespace

// One row of the page: where it stands, its record and its cells.
struct PageRow {
    // Position taken with DataReadPos(LK_KEEP_A). Back hands it to LK_BACK_A to return the file to
    // this row.
    uint32_t token = 0;
    std::vector<uint8_t> record;
    // Cells are formatted when the row is read and shown from here until the page is rebuilt.
    std::vector<std::string> cells;
};

// The run of one dialog.
struct LookupRun {
    CEnhLookDlg& dlg;
    TagLookUp* l;
    TagLookUpData* d;
    FxListView* view = nullptr;
    std::vector<PageRow> page;
    // Index into page of the marked row. Every move keeps it below page.size() whenever the page
    // has rows.
    int highlight = 0;
    // Rows the view can show. Every page builder fills up to this count, and Run sets it from the
    // view before the first page.
    int visible = 1;
    std::string search;
    bool picked = false;
    bool reported = false;  // an unknown status was reported in this move

    explicit LookupRun(CEnhLookDlg& dialog)
        : dlg(dialog), l(dialog.lookup_), d(dialog.lookup_->Data)
    {
    }

    int RecordLength() const { return d != nullptr ? d->RecordLength : 0; }

    // A row move through the filter; 0 when a row stands in the buffer.
    int Read(int move)
    {
        // LookUpRead already skips rows the filter rejects. Only the first status other than 0,
        // end of file or key not found is noted in each move; Run resets `reported` before each
        // input.
        const int st = dlg.LookUpRead(move, 0);
        if (st != 0 && st != B_END_OF_FILE && st != B_KEY_NOT_FOUND && !reported) {
            reported = true;
            char text[96];
            if (st == B_FILE_IN_USE)
                std::snprintf(text, sizeof text,
                              "the list ends here: the file is busy at another station (%d)", st);
            else
                std::snprintf(text, sizeof text, "the list ends here: its reader answered %d", st);
            FxListViewNote(view, text);
        }
        return st;
    }

    bool Keep(PageRow& row)
    {
        // Takes the position and cells of the row now in the buffer. Returns false, with the row
        // untouched, when the position cannot be taken. With a null Record the byte copy is empty
        // and every cell formats empty.
        uint32_t token = 0;
        if (dlg.DataReadPos(LK_KEEP_A, &token) != 0)
            return false;
        row.token = token;
        const int n = RecordLength();
        const auto* r = static_cast<const uint8_t*>(d->Record);
        row.record.assign(r, r + (r != nullptr ? n : 0));
        row.cells.clear();
        CEnhListCtrl* list = dlg.list_;
        for (int c = 0; c < list->ColsCount(); ++c) {
            char cell[256];
            list->GetCol(c)->FormatField(d->Record, n, cell, sizeof cell);
            row.cells.push_back(cell);
        }
        return true;
    }

    // Puts the file (or the callback source) back on a row of the page, its
    // record in the buffer; 0 on success.
    int Back(const PageRow& row)
    {
        // Copies the token because DataReadPos takes a pointer it may write through.
        uint32_t token = row.token;
        return dlg.DataReadPos(LK_BACK_A, &token);
    }

    // The page around the row standing in the buffer, that row on line
    // `line` when rows allow.
    void BuildAround(int line)
    {
        page.clear();
        highlight = 0;
        PageRow current;
        if (!Keep(current))
            return;
        page.push_back(current);
        for (int i = 0; i < line; ++i) {
            PageRow row;
            if (Read(LK_MOVE_PREVIOUS) != 0 || !Keep(row))
                break;
            page.insert(page.begin(), row);
            ++highlight;
        }
        // The previous reads moved the file away, so it must return to the current row before
        // reading forward.
        if (Back(current) != 0)
            return;
        while (static_cast<int>(page.size()) < visible) {
            PageRow row;
            if (Read(LK_MOVE_NEXT) != 0 || !Keep(row))
                break;
            page.push_back(row);
        }
        // When highlight is below line, the file's start was already reached going back, so there
        // are no earlier rows to add.
        if (static_cast<int>(page.size()) < visible && highlight == line) {
            if (Back(page.front()) == 0)
                while (static_cast<int>(page.size()) < visible) {
                    PageRow row;
                    if (Read(LK_MOVE_PREVIOUS) != 0 || !Keep(row))
                        break;
                    page.insert(page.begin(), row);
                    ++highlight;
                }
        }
    }

    void First()
    {
        page.clear();
        highlight = 0;
        // Puts the first row on the top line. An empty or failing source leaves an empty page.
        if (Read(LK_MOVE_FIRST) == 0)
            BuildAround(0);
    }

    void Last()
    {
        page.clear();
        highlight = 0;
        // Puts the last row on the bottom line, with earlier rows above it.
        if (Read(LK_MOVE_LAST) == 0)
            BuildAround(visible - 1);
    }

    void Search(const std::string& text)
    {
        search = text;
        // A key that cannot be built beeps and leaves the page and file where they were. The
        // KeyText callback runs only after the key buffer holds the new text.
        if (!dlg.CreateKey(text.c_str())) {
            FxBeep();
            return;
        }
        if (l->KeyText != nullptr)
            l->KeyText(l);
        const int st = dlg.DataReadSearch();
        if (st == 0)
            BuildAround(0);
        else
            Last();
    }

    // The page read again around the highlighted row (or its neighbours
    // when it went).
    void Refresh()
    {
        if (page.empty()) {
            First();
            return;
        }
        std::vector<int> order;
        for (int i = highlight; i < static_cast<int>(page.size()); ++i)
            order.push_back(i);
        for (int i = highlight - 1; i >= 0; --i)
            order.push_back(i);
        const int line = highlight;
        // page is copied because BuildAround clears it.
        const std::vector<PageRow> old = page;
        for (int i : order) {
            if (Back(old[static_cast<size_t>(i)]) == 0 && dlg.RowPasses()) {
                BuildAround(std::min(line, i < line ? i : line));
                return;
            }
        }
        // No row of the old page remains, so the list restarts at its first row.
        First();
    }

    void Down()
    {
        if (page.empty())
            return;
        if (highlight + 1 < static_cast<int>(page.size())) {
            ++highlight;
            return;
        }
        // At the bottom line the file returns to the last row and reads one more. If it is added,
        // the top row drops once the page exceeds visible. At the end of the file nothing changes.
        if (Back(page.back()) != 0)
            return;
        PageRow row;
        if (Read(LK_MOVE_NEXT) == 0 && Keep(row)) {
            page.push_back(row);
            if (static_cast<int>(page.size()) > visible)
                page.erase(page.begin());
            highlight = static_cast<int>(page.size()) - 1;
        }
    }

    void Up()
    {
        if (page.empty())
            return;
        if (highlight > 0) {
            --highlight;
            return;
        }
        // At the top line the file returns to the first row and reads one earlier. If it is added,
        // the bottom row drops once the page exceeds visible.
        if (Back(page.front()) != 0)
            return;
        PageRow row;
        if (Read(LK_MOVE_PREVIOUS) == 0 && Keep(row)) {
            page.insert(page.begin(), row);
            if (static_cast<int>(page.size()) > visible)
                page.pop_back();
            highlight = 0;
        }
    }

    void PageDown()
    {
        if (page.empty())
            return;
        std::vector<PageRow> more;
        // Reads ahead only from a full page. A short page already shows the end, so the mark just
        // moves to the last row.
        if (static_cast<int>(page.size()) >= visible && Back(page.back()) == 0)
            while (static_cast<int>(more.size()) < visible) {
                PageRow row;
                if (Read(LK_MOVE_NEXT) != 0 || !Keep(row))
                    break;
                more.push_back(row);
            }
        if (more.empty()) {
            highlight = static_cast<int>(page.size()) - 1;
            return;
        }
        page.insert(page.end(), more.begin(), more.end());
        // Keeps the last `visible` rows of old and new together. The mark stays on the same line,
        // now showing a later row. For example, with 10 visible and 4 new rows, the page shifts by
        // 4.
        page.erase(page.begin(),
                   page.end() - std::min<int>(visible, static_cast<int>(page.size())));
        highlight = std::min(highlight, static_cast<int>(page.size()) - 1);
    }

    void PageUp()
    {
        if (page.empty())
            return;
        std::vector<PageRow> more;
        // Unlike PageDown, this reads back even from a short page, then keeps the first `visible`
        // rows of new and old together.
        if (Back(page.front()) == 0)
            while (static_cast<int>(more.size()) < visible) {
                PageRow row;
                if (Read(LK_MOVE_PREVIOUS) != 0 || !Keep(row))
                    break;
                more.insert(more.begin(), row);
            }
        if (more.empty()) {
            highlight = 0;
            return;
        }
        page.insert(page.begin(), more.begin(), more.end());
        page.resize(static_cast<size_t>(std::min<int>(visible, static_cast<int>(page.size()))));
        highlight = std::min(highlight, static_cast<int>(page.size()) - 1);
    }

    void Show()
    {
        const size_t columns = static_cast<size_t>(dlg.list_->ColsCount());
        std::vector<const char*> cells;
        for (const PageRow& row : page)
            for (size_t c = 0; c < columns; ++c)
                cells.push_back(c < row.cells.size() ? row.cells[c].c_str() : "");
        FxListViewSetRows(view, static_cast<int>(page.size()), cells.data(),
                          page.empty() ? -1 : highlight);
        FxListViewSetSearch(view, search.c_str());
        FxListViewShow(view);
    }

    // Makes the highlighted row current in the file and the buffer; false
    // when there is none.
    bool OnHighlight()
    {
        if (page.empty())
            return false;
        // Returns the file and buffer to the marked row, so handlers, print and pick see that row.
        return Back(page[static_cast<size_t>(highlight)]) == 0;
    }

    void Start()
    {
        reported = false;
        switch (l->StartMode) {
            case LK_START_SEARCH: {
                // The caller's key buffer is searched as it stands: CreateKey is not called here.
                std::string text(d->KeyBuffer, strnlen(d->KeyBuffer, sizeof d->KeyBuffer));
                search = text;
                if (l->KeyText != nullptr)
                    l->KeyText(l);
                if (dlg.DataReadSearch() == 0)
                    BuildAround(0);
                else
                    Last();
                break;
            }
            case LK_START_POSITIONED: {
                // Without a Position callback the answer is 1. Only LK_FOUND searches the key
                // buffer, and any other answer starts at the first row.
                const int answer = l->Position != nullptr ? l->Position(l) : 1;
                if (answer == LK_FOUND) {
                    std::string text(d->KeyBuffer, strnlen(d->KeyBuffer, sizeof d->KeyBuffer));
                    Search(text);
                } else {
                    First();
                }
                break;
            }
            case LK_REDRAW:
                // A redraw starts from the row already in the buffer when it passes the filter and
                // its position can be taken. Otherwise it starts at the first row.
                if (d->Record != nullptr && dlg.RowPasses() &&
                    dlg.DataReadPos(LK_KEEP_A, nullptr) == 0)
                    BuildAround(0);
                else
                    First();
                break;
            default:
                First();
                break;
        }
    }

    // A bound key; true when the list ends.
    bool RunHandler(int key, FxHandler handler)
    {
        if (handler == nullptr)
            return false;
        // The marked row is made current first, so the handler sees it in the buffer.
        OnHighlight();
        const bool f8f9 = key == FX_KEY_F8 || key == FX_KEY_F9;
        int32_t word = key;
        // For F8 and F9 the key code is written into the first 4 bytes of WorkArea and read back
        // after the handler. LK_KEY_SAVED, LK_KEY_DELETED or 0 left there forces a refresh.
        if (f8f9 && l->WorkArea != nullptr)
            std::memcpy(l->WorkArea, &word, 4);
        // The key number is taken before the call so a switch made by the handler can be seen.
        const int switchKey = d != nullptr ? d->KeyNumber : 0;
        const int answer = handler(l);
        const bool redraw = dlg.redrawPending_;
        bool refresh = answer == LK_ANSWER_REFRESH || redraw;
        if (f8f9 && l->WorkArea != nullptr) {
            std::memcpy(&word, l->WorkArea, 4);
            if (word == LK_KEY_SAVED || word == LK_KEY_DELETED || word == 0)
                refresh = true;
        }
        if (d != nullptr && d->KeyNumber != switchKey)
            refresh = true;  // the key was switched: the same row, in the new order
        dlg.redrawPending_ = false;
        // A select message sent during the handler ends the list ahead of any other answer. The
        // row counts as picked only if the file can return to it.
        if (dlg.pickPending_) {
            dlg.pickPending_ = false;
            picked = OnHighlight();
            return true;
        }
        if (answer == LK_ANSWER_LEAVE || answer == FX_LEAVE)
            return true;
        // A redraw request with redraw start mode rebuilds from the buffer through Start. Any
        // other redraw or refresh answer rereads around the mark.
        if (redraw && l->StartMode == LK_REDRAW) {
            // the handler put the file on the row to show (start mode and
            // message 0x5000): the page is built from that row
            Start();
            return false;
        }
        if (refresh)
            Refresh();
        return false;
    }

    // Picks the highlighted row; false when the row action sends the user
    // back to the list.
    bool Pick()
    {
        // No marked row, or one the file cannot return to, keeps the list open.
        if (!OnHighlight())
            return false;
        if (l->RowAction != nullptr) {
            // A RowAction that returns 0 keeps the list open and rereads the page, since the
            // action may have changed rows. Any other answer, or no action, picks the row.
            if (l->RowAction(l) == 0) {
                Refresh();
                return false;
            }
        }
        picked = true;
        return true;
    }

    int Run()
    {
        TagLookUp& t = *l;
        // The keys bound on the lookup's form serve this list only: they go
        // with the run, so the screen under it never reaches a handler that
        // expects a lookup (its form is gone when the lookup returns).
        struct Keys {
            FxForm* form;
            // The destructor runs on every return from Run, including when the view fails to open.
            ~Keys() { FxKeyBarForget(form); }
        } keys{t.Form};
        // window numbers: row, column, height, width; clipped to the screen
        const int top = std::clamp<int>(t.Row, 0, 24);
        const int left = std::clamp<int>(t.Column, 0, 79);
        // Height and width default to 12 and 60 when not positive. Bottom and right are clipped to
        // rows 0..24 and columns 0..79.
        const int height = t.Height > 0 ? t.Height : 12;
        const int width = t.Width > 0 ? t.Width : 60;
        const int bottom = std::clamp(top + height - 1, top, 24);
        const int right = std::clamp(left + width - 1, left, 79);
        // The view is always at least 5 rows by 6 columns, since its top is held at 20 or above
        // and its left at 74 or above. For example, Row 24 with Height 1 opens on rows 20 to 24.
        view = FxListViewOpen(
            std::min(top, 24 - 4), std::min(left, 79 - 5), std::max(bottom, std::min(top, 20) + 4),
            std::max(right, std::min(left, 74) + 5), t.Title != nullptr ? t.Title : "");
        if (view == nullptr)
            return 0;
        CEnhListCtrl* list = dlg.list_;
        std::vector<std::string> captions;
        std::vector<int> widths, rightAligned;
        for (int c = 0; c < list->ColsCount(); ++c) {
            const TagLookUpField& f = list->GetCol(c)->Field();
            // Titles are cut at their NUL and stripped of trailing spaces only.
            std::string title(f.Title, strnlen(f.Title, sizeof f.Title));
            while (!title.empty() && title.back() == ' ')
                title.pop_back();
            captions.push_back(title);
            widths.push_back(list->GetCol(c)->Width());
            rightAligned.push_back(list->GetCol(c)->RightAligned() ? 1 : 0);
        }
        std::vector<const char*> captionPointers;
        for (const std::string& c : captions)
            captionPointers.push_back(c.c_str());
        FxListViewSetColumns(view, static_cast<int>(captions.size()), captionPointers.data(),
                             widths.data(), rightAligned.data());
        if (t.ReportTitle != nullptr && *t.ReportTitle)
            FxListViewSetLine(view, 1, t.ReportTitle);
        if (t.Subtitle[0] != '\0')
            FxListViewSetLine(view, 2, t.Subtitle);
        FxListViewSetPrompt(view, t.SearchPrompt);
        FxListViewSetKeys(view, t.Print != nullptr ? "Alt+P Print" : nullptr, t.Form);
        FxListViewShowPageKeys(view, t.NoPageKeys ? 0 : 1);
        // visible is read after the view is laid out and before Start, since every page builder
        // fills to it.
        visible = FxListViewRows(view);
        Start();
        Show();
        char text[256];
        for (;;) {
            reported = false;
            // `reported` is cleared before each input so each move can note one read failure.
            const int input = FxListViewInput(view, text, sizeof text);
            if (input == FX_LIST_SEARCH) {
                Search(text);
                Show();
                continue;
            }
            // A pick carries the 1-based row in its low 16 bits. A row outside the page is
            // ignored.
            if ((input & ~0xFFFF) == FX_LIST_PICK) {
                const int row = (input & 0xFFFF) - 1;
                if (row >= 0 && row < static_cast<int>(page.size())) {
                    highlight = row;
                    if (Pick())
                        break;
                    Show();
                }
                continue;
            }
            const int key = input;
            // Esc is the list's own: the form's close key works on a screen
            // context, not on the TagLookUp a list hands to its handlers
            FxHandler handler = nullptr;
            // The binding lookup answers -1 (beep), 1 (run the handler) or 0 (the list's own
            // keys). Without a form every key goes to the list's own keys.
            const int bound =
                t.Form != nullptr && key != FX_KEY_ESC ? FxKeyBinding(t.Form, key, &handler) : 0;
            if (bound == -1) {
                FxBeep();
                continue;
            }
            if (bound == 1) {
                if (RunHandler(key, handler))
                    break;
                Show();
                continue;
            }
            bool leave = false;
            switch (key) {
                case FX_KEY_ESC:
                    leave = true;
                    break;
                case FX_KEY_ENTER:
                case FX_KEY_F10:
                    leave = Pick();
                    break;
                case FX_KEY_DOWN:
                    Down();
                    break;
                case FX_KEY_UP:
                    Up();
                    break;
                case FX_KEY_PGDN:
                    PageDown();
                    break;
                case FX_KEY_PGUP:
                    PageUp();
                    break;
                case FX_KEY_HOME:
                case FX_KEY_CTRL_HOME:
                    // Home and End clear the search text shown with the list.
                    search.clear();
                    First();
                    break;
                case FX_KEY_END:
                case FX_KEY_CTRL_END:
                    search.clear();
                    Last();
                    break;
                case LK_KEY_PRINT:
                    // The marked row is made current before printing, and the page is reread
                    // after, since printing may move the file.
                    if (t.Print != nullptr) {
                        OnHighlight();
                        t.Print(&dlg);
                        Refresh();
                    } else {
                        FxBeep();
                    }
                    break;
                default:
                    FxBeep();
                    break;
            }
            if (leave)
                break;
            Show();
        }
        if (!picked)
            FxListViewNote(view, "cancelled");
        else {
            // Reaching here with picked true means a pick made the marked row current, so the page
            // has that row. Its cells are joined with " | " in the note.
            std::string cells;
            for (const std::string& c : page[static_cast<size_t>(highlight)].cells)
                cells += (cells.empty() ? "" : " | ") + c;
            FxListViewNote(view, ("picked " + cells).c_str());
        }
        FxListViewClose(view);
        view = nullptr;
        return picked ? 1 : 0;
    }
};

// ---- CEnhLookDlg

CEnhLookDlg::CEnhLookDlg(TagLookUp* lookup, int dialogId, CEnhListCtrl* list)
    : lookup_(lookup), dialogId_(dialogId), list_(list != nullptr ? list : &ownList_)
{
}

CEnhLookDlg::~CEnhLookDlg()
{
    // Removes the dialog from the running list so Running never returns a destroyed dialog.
    auto it = std::find(g_running.begin(), g_running.end(), this);
    if (it != g_running.end())
        g_running.erase(it);
}

int CEnhLookDlg::ColsCount()
{
    return list_->ColsCount();
}

int CEnhLookDlg::GetLookupFields(TagLookUpField* out, int count)
{
    int n = 0;
    // Copies at most `count` fields and returns how many were copied.
    for (; n < count && n < list_->ColsCount(); ++n)
        out[n] = list_->GetCol(n)->Field();
    return n;
}

void CEnhLookDlg::FillSortColsDefIdx() {}

bool CEnhLookDlg::RowPasses()
{
    // The base dialog accepts every row and never ends a range early.
    return true;
}

bool CEnhLookDlg::RowEndsRange(int)
{
    return false;
}

int CEnhLookDlg::LookUpRead(int move, int)
{
    int st = DataReadLine(move);
    // First and Last become Next and Previous for the skipping reads, so a rejected first row
    // moves on toward the rest. RowEndsRange can stop the skipping with end of file.
    int step = move == LK_MOVE_FIRST  ? LK_MOVE_NEXT
               : move == LK_MOVE_LAST ? LK_MOVE_PREVIOUS
                                      : move;
    while (st == 0 && !RowPasses()) {
        if (RowEndsRange(step))
            return B_END_OF_FILE;
        st = DataReadLine(step);
    }
    return st;
}

int CEnhLookDlg::DataReadLine(int move)
{
    // reads_ counts every read request: lines, searches and positions.
    ++reads_;
    TagLookUpData* d = lookup_->Data;
    if (d == nullptr)
        return B_FILE_NOT_OPEN;
    // The move goes in Move before either source reads. The Read callback wins over the record
    // manager, and the manager needs an open handle.
    d->Move = move;
    if (lookup_->Read != nullptr)
        return lookup_->Read(lookup_);
    if (d->Handle == 0)
        return B_FILE_NOT_OPEN;
    return DuVaVeduUpReadRecord(reinterpret_cast<long>(lookup_));
}

int CEnhLookDlg::DataReadSearch()
{
    ++reads_;
    TagLookUpData* d = lookup_->Data;
    if (d == nullptr)
        return B_END_OF_FILE;
    int st;
    // The Search callback's LK_FOUND becomes 0 and LK_NOT_FOUND becomes end of file. Other
    // statuses pass through. The record manager search runs only with an open handle and no Read
    // callback.
    if (lookup_->Search != nullptr) {
        st = lookup_->Search(lookup_);
        if (st == LK_FOUND)
            st = 0;
        else if (st == LK_NOT_FOUND)
            st = B_END_OF_FILE;
    } else if (d->Handle != 0 && lookup_->Read == nullptr) {
        st = DuVaVeduUpReadSearch(reinterpret_cast<long>(lookup_));
    } else {
        // rows from a callback: the first row whose first cell is at or
        // after the text, case ignored
        const std::string text(d->KeyBuffer, strnlen(d->KeyBuffer, sizeof d->KeyBuffer));
        list_->ColsCount();
        // The scan reads through LookUpRead, which already applies the filter, so it returns
        // without the filter loop below. It stops at the first row whose first cell compares at or
        // after the text over the text's length, so "SM" stops at "Smith".
        for (st = LookUpRead(LK_MOVE_FIRST, 0); st == 0; st = LookUpRead(LK_MOVE_NEXT, 0)) {
            char cell[256] = {};
            if (list_->ColsCount() > 0)
                list_->GetCol(0)->FormatField(d->Record, d->RecordLength, cell, sizeof cell);
            if (bwps::encoding::CompareIgnoringCase(cell, text.c_str(), text.size()) >= 0)
                break;
        }
        return st;
    }
    // the filter: the search lands on the first passing row at or after
    while (st == 0 && !RowPasses()) {
        if (RowEndsRange(LK_MOVE_NEXT))
            return B_END_OF_FILE;
        st = DataReadLine(LK_MOVE_NEXT);
    }
    return st;
}

int CEnhLookDlg::DataReadPos(int request, uint32_t* token)
{
    ++reads_;
    TagLookUpData* d = lookup_->Data;
    if (d == nullptr)
        return B_FILE_NOT_OPEN;
    // Keep requests store the current position in SlotA or SlotB and hand it back through the
    // token. Back requests load the slot from the token before the read. Requests other than
    // KEEP_A and BACK_A use SlotB.
    const bool keep = request == LK_KEEP_A || request == LK_KEEP_B;
    uint32_t& slot = request == LK_KEEP_A || request == LK_BACK_A ? d->SlotA : d->SlotB;
    if (!keep && token != nullptr)
        slot = *token;
    d->Move = request;
    int st;
    if (lookup_->ReadAtPosition != nullptr)
        st = lookup_->ReadAtPosition(lookup_);
    else if (d->Handle != 0)
        st = DuVaVeduUpReadPos(reinterpret_cast<long>(lookup_));
    else
        st = 0;  // rows without positions: the row in the buffer is the row
    // The token is written only on success. Without a callback or handle the answer is 0 and the
    // token gets the slot as it stands.
    if (st == 0 && keep && token != nullptr)
        *token = slot;
    return st;
}

bool CEnhLookDlg::CreateKey(const char* text)
{
    TagLookUpData* d = lookup_->Data;
    if (d == nullptr)
        return false;
    // The buffer is cleared, then text is copied up to one byte short of its size, so the key
    // always ends in a NUL and longer text is cut.
    std::memset(d->KeyBuffer, 0, sizeof d->KeyBuffer);
    const size_t n = strnlen(text, sizeof d->KeyBuffer - 1);
    std::memcpy(d->KeyBuffer, text, n);
    return true;
}

int CEnhLookDlg::SendMessage(int message)
{
    // Messages only set flags, which RunHandler reads after a handler returns. Other messages are
    // ignored, and the answer is always 0.
    if (message == LK_MSG_SELECT)
        pickPending_ = true;
    else if (message == LK_REDRAW)
        redrawPending_ = true;
    return 0;
}

CEnhLookDlg* CEnhLookDlg::Running(const TagLookUp* lookup)
{
    // Searches from the newest entry, so a nested dialog on the same lookup is found before the
    // outer one.
    for (auto it = g_running.rbegin(); it != g_running.rend(); ++it)
        if ((*it)->lookup_ == lookup)
            return *it;
    return nullptr;
}

int CEnhLookDlg::Process()
{
    if (lookup_ == nullptr)
        return 0;
    // Columns are built from the lookup only when the list has none, so columns set up by the
    // caller are kept.
    if (list_->ColsCount() == 0)
        list_->InitCols(lookup_->Columns);
    FillSortColsDefIdx();
    // The dialog is listed during the run so handlers can reach it through Running, and removed as
    // soon as the run returns.
    g_running.push_back(this);
    LookupRun run(*this);
    const int result = run.Run();
    auto it = std::find(g_running.begin(), g_running.end(), this);
    if (it != g_running.end())
        g_running.erase(it);
    return result;
}

// ---- CDbLookDlg, CFilterLookupDlg

CDbLookDlg::CDbLookDlg(TagLookUp* lookup, int dialogId, CEnhListCtrl* list)
    : CEnhLookDlg(lookup, dialogId, list)
{
}
CDbLookDlg::~CDbLookDlg() = default;

CFilterLookupDlg::CFilterLookupDlg(TagLookUp* lookup, int dialogId, CEnhListCtrl* list)
    : CDbLookDlg(lookup, dialogId, list)
{
}

CFilterLookupDlg::~CFilterLookupDlg() = default;

CDbLookupColumn* CFilterLookupDlg::CreateFilterColumn(TagLookUpField* field)
{
    return new CDbLookupColumn(field, nullptr);
}

void CFilterLookupDlg::CreateFilterColsArray(TagLookUpField* columns, void** values)
{
    filterColumns_.clear();
    if (columns == nullptr || values == nullptr)
        return;
    // At most 16 filter columns are read. A temporary column supplies each field's data length and
    // is then deleted.
    const int n = LookUpColumnCount(columns, 16);
    for (int i = 0; i < n; ++i) {
        CDbLookupColumn* column = CreateFilterColumn(&columns[i]);
        const int length = column->GetDataLen();
        Filter f;
        f.offset = column->Field().Offset;
        f.length = length;
        const auto* v = static_cast<const uint8_t*>(values[i]);
        // A null value gives an empty vector, which RowPasses treats as a mismatch, so that filter
        // rejects every row unless its length is 0.
        f.value.assign(v, v + (v != nullptr ? length : 0));
        if (columns[i].Type == 2) {
            // a text value ends at its NUL: the rest of the field must be
            // empty as the value's is
            const size_t used =
                strnlen(reinterpret_cast<const char*>(v), static_cast<size_t>(length));
            std::fill(f.value.begin() + static_cast<long>(used), f.value.end(), 0);
        }
        delete column;
        filterColumns_.push_back(f);
    }
}

bool CFilterLookupDlg::RowPasses()
{
    TagLookUpData* d = lookup_->Data;
    // Without a record, rows pass only when there are no filters.
    if (d == nullptr || d->Record == nullptr)
        return filterColumns_.empty();
    const auto* record = static_cast<const uint8_t*>(d->Record);
    for (const Filter& f : filterColumns_) {
        // A field that reaches past the record, or a value of the wrong size, fails the row.
        if (f.offset < 0 || f.offset + f.length > d->RecordLength)
            return false;
        const uint8_t* field = record + f.offset;
        if (f.value.size() != static_cast<size_t>(f.length))
            return false;
        // texts compare up to the value's end (the field is NUL padded)
        for (int i = 0; i < f.length; ++i) {
            // Bytes must match up to the value's first NUL, so a value of "AB" followed by NULs
            // matches a field holding "AB", a NUL and then any bytes.
            if (field[i] != f.value[static_cast<size_t>(i)])
                return false;
            if (f.value[static_cast<size_t>(i)] == 0)
                break;
        }
    }
    return true;
}

namespace {

// Reads a 16-bit word in native order from any address, aligned or not.
uint16_t Word(const uint8_t* p)
{
    uint16_t w;
    std::memcpy(&w, p, 2);
    return w;
}

}  // namespace

const uint8_t* CFilterLookupDlg::FirstSegment()
{
    TagLookUpData* d = lookup_->Data;
    if (d == nullptr || d->Handle == 0)
        return nullptr;
    int key = 0, second = 0;
    // The key in use comes from BtrGetDefaults, or d->KeyNumber when that call fails.
    if (BtrGetDefaults(d->Handle, &key, &second) != 0)
        key = d->KeyNumber;
    // Key information is fetched only when the key changes. The segment is kept as an offset into
    // segment_, and -1 means no segment was returned.
    if (key != segmentKey_) {
        segment_.assign(RECMAN_STAT_BUFFER, 0);
        const auto* segment =
            static_cast<const uint8_t*>(BtrGetKeyInfo(d->Handle, segment_.data(), key));
        segmentAt_ = segment != nullptr ? segment - segment_.data() : -1;
        segmentKey_ = key;
    }
    return segmentAt_ >= 0 ? segment_.data() + segmentAt_ : nullptr;
}

bool CFilterLookupDlg::RowEndsRange(int move)
{
    // when the key in use begins with the first filter column, rows past a
    // failing value in key order can never pass
    if (filterColumns_.empty() || (move != LK_MOVE_NEXT && move != LK_MOVE_PREVIOUS))
        return false;
    const uint8_t* segment = FirstSegment();
    const Filter& f = filterColumns_.front();
    // The code treats the segment's first word as the field offset plus 1, the word at byte 2 as
    // its length and the word at byte 4 as its flags. Ranges end early only when the key's first
    // segment starts at the first filter's offset and is not flagged KF_EXTENDED.
    if (segment == nullptr || Word(segment) != f.offset + 1 ||
        (Word(segment + 4) & KF_EXTENDED) != 0)
        return false;
    const auto* record = static_cast<const uint8_t*>(lookup_->Data->Record) + f.offset;
    const int cmp =
        std::memcmp(record, f.value.data(), std::min<size_t>(f.value.size(), Word(segment + 2)));
    if ((Word(segment + 4) & KF_DESCENDING) != 0)
        return move == LK_MOVE_NEXT ? cmp < 0 : cmp > 0;
    return move == LK_MOVE_NEXT ? cmp > 0 : cmp < 0;
}

bool CFilterLookupDlg::CreateKey(const char* text)
{
    TagLookUpData* d = lookup_->Data;
    if (d == nullptr)
        return false;
    const uint8_t* segment = FirstSegment();
    // a key that begins with filter columns: their values go first
    size_t at = 0;
    char key[sizeof d->KeyBuffer] = {};
    // Consecutive filter values fill consecutive key segments, each 16 bytes of key information
    // apart. The key advances by the full segment length even when the value is shorter, leaving
    // zeros. The run stops at a segment without KF_SEGMENTED, at an offset that does not match, or
    // when the key would overflow.
    for (const Filter& f : filterColumns_) {
        if (segment == nullptr || Word(segment) != f.offset + 1)
            break;
        const size_t n = std::min<size_t>(Word(segment + 2), f.value.size());
        if (at + n >= sizeof key)
            break;
        std::memcpy(key + at, f.value.data(), n);
        at += Word(segment + 2);
        if ((Word(segment + 4) & KF_SEGMENTED) == 0)
            break;
        segment += 16;
    }
    // With no filter prefix the plain key is built.
    if (at == 0)
        return CEnhLookDlg::CreateKey(text);
    // The search text follows the prefix, cut so a NUL always remains. For example, a 4-byte
    // segment with value "0001" and text "SM" gives "0001SM".
    const size_t n = std::min(std::strlen(text), sizeof key - 1 - at);
    std::memcpy(key + at, text, n);
    std::memcpy(d->KeyBuffer, key, sizeof key);
    return true;
}

void LookUpLibraryReset()
{
    // Only empties the running list. No dialog is closed or destroyed.
    g_running.clear();
}
