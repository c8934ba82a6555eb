// What the header-and-lines screens of the items share (the master items,
// the serial numbers, the promotional prices): a main form over a grid of
// lines in one window, the files opened at the start, and the lines that
// stand for stored records.
#ifndef BWPS_ITEMS_GRID_SCREEN_H
#define BWPS_ITEMS_GRID_SCREEN_H

#include <cstdint>
#include <initializer_list>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/fixed_text.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/records/products.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/settings.h"
#include "bwps/table.h"
#include "fx.h"

namespace bwps::items {

// FxGridLine: a line put at the end, the current line taken out.
inline constexpr int kAppendLine = 0x200000;
inline constexpr int kRemoveLine = 0x400000;

// The screen's context and forms, and where it stands. The context comes
// first: the handlers are given it.
struct GridScreen {
    FxContext fx{};
    FxWindow window{};
    FxForm main{};
    FxForm grid{};
    bool isNew = false;       // the main form's record is not stored yet
    bool filled = false;      // the grid holds the record's lines
    bool inGrid = false;      // the cursor is in the grid
    bool interfaced = false;  // the store is interfaced with the ledger
};

// Opens each file by its own number; the first failure is reported and
// answers false.
inline bool OpenFiles(std::initializer_list<Table*> files)
{
    for (Table* t : files) {
        const Status st = t->Open(t->File());
        if (!st.Ok()) {
            st.Report();
            return false;
        }
    }
    return true;
}

// Opens the screen's files, and the vendors' when the store is interfaced
// with the ledger (the screen's `interfaced` says whether it is); the first
// failure is reported and answers false.
inline bool OpenScreenFiles(GridScreen& s, std::initializer_list<Table*> files, Table& vendors)
{
    s.interfaced = IsInterfacedToAccounting() != 0;
    return OpenFiles(files) && (!s.interfaced || OpenFiles({&vendors}));
}

// F5 on a product-code field: the products' pick list from `start` (null:
// from the first); the code picked goes into the field. FX_LOOKUP_SET, or
// FX_STAY without a pick.
inline int PickProductCode(FxForm* form, int field, const char* start, Table& products)
{
    TagProduct p{};
    if (FlyProducts(start, 0, products.Handle(), &p, 4, 9, 13, 60, nullptr, 1) != 1)
        return FX_STAY;
    FxFieldSet(form, field, text::FieldTrim(p.Code, sizeof p.Code).c_str());
    return FX_LOOKUP_SET;
}

// The first and last code of a range from `at`: two upper-case code fields
// numbered first and first + 1, the last under the first, with one help and
// one pair of handlers.
inline void RangeFields(ScreenField* at, int first, uint8_t row, uint8_t column, uint16_t prompt,
                        FxHandler entry, FxHandler exit)
{
    for (int i = 0; i < 2; ++i)
        at[i] =
            Field(static_cast<uint8_t>(first + i), static_cast<uint8_t>(row + i), column, "%-14sC")
                .Prompt(prompt)
                .Flags(FX_FIELD_UPPER)
                .Entry(entry)
                .Exit(exit);
}

// Where a grid screen stands and what its key bar offers.
struct GridLayout {
    const char* name;
    int top, left, bottom, right;  // the window
    int keyOptions, menu;          // SetupStandardScreen
    FxGridBlock block;             // the grid's place under the main form
};

// The handlers of the main form and of the grid's lines; the questions
// asked when a form is left with changes (null: none).
struct GridHandlers {
    FxHandler newRecord;
    FxQuestion question;
    FxHandler lineEnter, lineShow, lineLeave;
    FxQuestion lineQuestion;
};

// A form of the screen and its field table; a grid's lines are freed at the
// end.
struct ScreenForm {
    FxForm* form;
    ScreenField* fields;
    bool grid;
};

// Runs the screen: `running` points the handlers to it while it runs, its
// forms are loaded, the window made and named, the main form's key bar set
// up, `setup` binds the keys, the handlers are set, the main form goes into
// the window, `draw` writes the window's texts, the grid is attached under
// the main form. FxAppRun's answer; 0 when the screen did not start.
template <class Screen, class Setup, class Draw>
int RunGridScreen(Screen& s, Screen*& running, const GridLayout& layout,
                  std::initializer_list<ScreenForm> forms, const GridHandlers& handlers,
                  Setup setup, Draw draw)
{
    running = &s;
    FxAppBegin(&s.fx);
    bool loaded = true;
    for (const ScreenForm& f : forms)
        loaded = loaded && FxFormLoad(f.form, f.fields, 1);
    int answer = 0;
    if (loaded && FxWindowCreate(&s.window, layout.top, layout.left, layout.bottom, layout.right, 1,
                                 1, ' ', nullptr) == 0) {
        FxWindowSetName(&s.window, layout.name);
        SetupStandardScreen(&s.main, layout.keyOptions, layout.menu);
        setup();
        s.main.newRecord = handlers.newRecord;
        s.main.question = handlers.question;
        s.grid.lineEnter = handlers.lineEnter;
        s.grid.lineShow = handlers.lineShow;
        s.grid.lineLeave = handlers.lineLeave;
        s.grid.question = handlers.lineQuestion;
        FxWindowAttachForm(&s.window, &s.main, 0);
        draw();
        FxGridBlock block = layout.block;
        FxGridAttach(&s.main, &s.grid, &block);
        answer = FxAppRun(&s.fx, 0);
        FxWindowClose(&s.window, 1);
    }
    for (const ScreenForm& f : forms)
        if (f.grid)
            FxGridClear(f.form);
    FxAppEnd(&s.fx);
    running = nullptr;
    return answer;
}

// Runs a screen of one main form over one grid, their field tables the
// screen's mainFields and gridFields.
template <class Screen, class Setup, class Draw>
int RunGridScreen(Screen& s, Screen*& running, const GridLayout& layout,
                  const GridHandlers& handlers, Setup setup, Draw draw)
{
    return RunGridScreen(s, running, layout,
                         {{&s.main, s.mainFields, false}, {&s.grid, s.gridFields, true}}, handlers,
                         setup, draw);
}

// Whether the key moves up the grid: a line or a page up, or to its top.
inline bool Upward(int key)
{
    return key == FX_KEY_UP || key == FX_KEY_PGUP || key == FX_KEY_CTRL_HOME;
}

// A line of the grid that stands for a stored record: its position in the
// file (0 for a line not stored yet) and the record as last read or
// written.
template <class Record>
struct StoredLine {
    uint32_t position;
    Record record;
};

// The grid's current line when it is stored, its record read again by its
// position into `out`; null without one, or when the read failed (reported).
template <class Record>
StoredLine<Record>* ReadCurrentLine(FxForm* grid, Table& file, Record& out)
{
    auto* line = static_cast<StoredLine<Record>*>(FxGridCurrent(grid));
    if (line == nullptr || line->position == 0)
        return nullptr;
    KeyBuffer key;
    const Status st = file.Direct(line->position, key, out);
    if (!st.Ok()) {
        st.Report();
        return nullptr;
    }
    return line;
}

// Entering the grid's current line: true when it is stored and its record
// was read again by its position into `out`. The delete-line key is off on
// a new line; a read that fails is reported and makes the line a new one.
template <class Record>
bool EnterStoredLine(FxForm* grid, int deleteLineKey, Table& file, Record& out)
{
    auto* line = static_cast<StoredLine<Record>*>(FxGridCurrent(grid));
    if (line == nullptr || line->position == 0) {
        FxSetKeyState(grid, deleteLineKey, 0);
        return false;
    }
    FxSetKeyState(grid, deleteLineKey, 1);
    KeyBuffer key;
    const Status st = file.Direct(line->position, key, out);
    if (!st.Ok()) {
        st.Report();
        line->position = 0;
        return false;
    }
    return true;
}

// The grid's lineShow: the current line's record shown by show(record).
template <class Line, class Show>
int ShowCurrentLine(FxForm* grid, Show show)
{
    if (const auto* line = static_cast<const Line*>(FxGridCurrent(grid)))
        show(line->record);
    return FX_GO_ON;
}

// Whether the grid stands on its first line (or has none).
inline bool OnFirstLine(FxForm* grid)
{
    return FxGridFirst(grid) == nullptr || FxGridCurrent(grid) == FxGridFirst(grid);
}

// A new line at the end of the grid holding `row`; null when none could be
// made (the refusal shown).
template <class Line>
Line* AppendGridLine(FxContext* fx, FxForm* grid, const Line& row)
{
    auto* line = static_cast<Line*>(FxGridNewLine(grid, static_cast<int>(sizeof(Line))));
    if (line == nullptr) {
        ShowMessage(msg::kNoMemory, MESSAGE_DEFAULT_CONTEXT);
        return nullptr;
    }
    *line = row;
    FxGridLine(fx, grid, line, kAppendLine);
    return line;
}

// The row into the grid's current line, or appended when the grid stands
// past its last; false when no line could be made.
template <class Line>
bool PutGridRow(FxContext* fx, FxForm* grid, const Line& row)
{
    if (auto* line = static_cast<Line*>(FxGridCurrent(grid))) {
        *line = row;
        return true;
    }
    return AppendGridLine(fx, grid, row) != nullptr;
}

// The grid's lines, in order.
template <class Line>
std::vector<Line> GridLines(FxForm* grid)
{
    std::vector<Line> out;
    for (void* p = FxGridFirst(grid); p != nullptr; p = FxGridNext(grid))
        out.push_back(*static_cast<const Line*>(p));
    return out;
}

}  // namespace bwps::items

#endif
