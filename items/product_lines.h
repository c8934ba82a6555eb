// The list screens of the lines a product keeps under its code in a file
// of their own (the components of an assembly, the alternate products): the
// product's code and description on top, the lines in a grid below. The
// list is loaded at start and written back whole on F10 inside one write
// batch, so a failed write leaves the stored lines as they were; F6 deletes
// them all after a question, Shift+F6 inserts a line, F5 looks up the
// line's code. The product is held locked while the screen runs and is read
// back and written at the end, which puts the caller's file back on it.
//
// A screen derives from ProductLines<Line, Record> (Line: the grid's line,
// with a `char code[15]` first; Record: the stored line, with `Code`, `Line`)
// and gives its fields, its checks of a line and the conversions between a
// line and its record.
#ifndef BWPS_ITEMS_PRODUCT_LINES_H
#define BWPS_ITEMS_PRODUCT_LINES_H

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/records/products.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/table.h"
#include "fx.h"

namespace bwps::items {

inline constexpr int kLineCodeSize = 15;
inline constexpr int kLineCodeField = 1;  // the line's code: field 1 of the grid
inline constexpr int kKeyLookUp = FX_KEY_F5;
inline constexpr int kKeyDeleteAll = FX_KEY_F6;
inline constexpr int kKeyInsertLine = FX_KEY_SHIFT_F6;
inline constexpr int kKeyWrite = FX_KEY_F10;

// A code as key 0 of the product and line files holds it.
inline void LineCodeKey(KeyBuffer& key, const std::string& code)
{
    key.Clear();
    std::memcpy(key.bytes, code.data(), std::min<size_t>(code.size(), kLineCodeSize - 1));
}

// What a list screen is: its window, its keys and its status windows.
struct ProductLinesLayout {
    const char* screenName;
    int right;                  // the window's right column (rows 2 to 21 from column 9)
    int keyOptions;             // SetupStandardScreen
    FxGridBlock block;          // the grid's place
    const char* writingStatus;  // the status window while the list is written
    bool blankRefusedOnTab;     // Tab off an empty new line is refused like Enter
    bool releaseListKeys;       // F8 and F9 have no work here
};

template <class Line, class Record>
class ProductLines {
public:
    explicit ProductLines(const ProductLinesLayout& layout, FileNo linesFile)
        : layout_(layout), lines_(linesFile)
    {
    }
    virtual ~ProductLines() = default;
    ProductLines(const ProductLines&) = delete;
    ProductLines& operator=(const ProductLines&) = delete;

    // Runs the screen over the product `code` (the caller's open product and
    // line files; closed ones are opened for the run). A caller's `product`
    // gives the description shown and receives the product read back at
    // the end. FX_STAY after the screen ran, 2 when the product could not
    // be read back, 0 when the screen did not start, FX_STAY when a file or
    // the product's lock failed (reported).
    int Run(const Table& products, const Table& lines, const std::string& code, TagProduct* product)
    {
        code_ = code;
        for (auto [table, file, caller] : {std::tuple{&products_, FileNo::Products, &products},
                                           std::tuple{&lines_, lines_.File(), &lines}}) {
            const Status st = table->Borrow(file, *caller);
            if (!st.Ok()) {
                st.Report();
                return FX_STAY;
            }
        }
        if (!OpenOtherFiles())
            return FX_STAY;
        uint32_t position = 0;
        Status st = products_.Position(position);
        if (!st.Ok()) {
            Status{st.status, B_GET_POSITION, FileNo::Products}.Report();
            return FX_STAY;
        }
        KeyBuffer key;
        LineCodeKey(key, code_);
        TagProduct locked{};
        st = products_.Get(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, key, locked);
        if (!st.Ok()) {
            Status{st.status, B_GET_EQUAL, FileNo::Products}.Report();
            return FX_STAY;
        }
        const TagProduct& shown = product != nullptr ? *product : locked;
        description_ = text::FieldTrim(shown.Description, sizeof shown.Description);

        BuildFields(mainFields_, gridFields_);
        mainFields_[0].entryHandler = OnMainEnter;
        mainFields_[0].exitHandler = OnMainExit;
        gridFields_[0].exitHandler = OnCodeExit;
        ProductLines* outer = current_;
        current_ = this;
        FxAppBegin(&fx_);
        int result = 0;
        if (FxFormLoad(&main_, mainFields_.data(), 1) &&
            FxFormLoad(&grid_, gridFields_.data(), 1) &&
            FxWindowCreate(&window_, 2, 9, 21, layout_.right, 1, 5, ' ', nullptr) == 0) {
            FxWindowSetName(&window_, layout_.screenName);
            SetupStandardScreen(&main_, layout_.keyOptions, 0);
            FxWindowAttachForm(&window_, &main_, 0);
            DrawTexts(&window_);
            grid_.lineEnter = OnLineEnter;
            grid_.lineShow = OnLineShow;
            grid_.lineLeave = OnLineLeave;
            SetKeys(&main_);
            SetKeys(&grid_);
            FxGridBlock block = layout_.block;
            FxGridAttach(&main_, &grid_, &block);
            FxFieldSet(&main_, 1, code_.c_str());
            FxFieldSet(&main_, 2, description_.c_str());
            LoadLines();
            FxGridRedraw(&grid_);
            FxAppRun(&fx_, 0);
            FxWindowClose(&window_, 1);
            result = FX_STAY;
        }
        FxGridClear(&grid_);
        FxAppEnd(&fx_);
        current_ = outer;

        // the product is read back and written, which puts the caller's
        // file back on it
        if (result != 0) {
            TagProduct read{};
            TagProduct& back = product != nullptr ? *product : read;
            st = products_.Direct(position, key, back);
            if (!st.Ok()) {
                Status{st.status, B_GET_DIRECT, FileNo::Products}.Report();
                result = 2;
            } else {
                BeforeProductWrite(back);
                st = products_.Update(back);
                if (!st.Ok())
                    Status{st.status, B_UPDATE, FileNo::Products}.Report();
            }
        }
        st = products_.UnlockAll();
        if (!st.Ok())
            st.Report();
        return result;
    }

protected:
    // ---- what each screen gives
    // The fields: main field 1 the product's code, 2 its description; grid
    // field 1 the line's code (its exit handler is the frame's).
    virtual void BuildFields(std::vector<ScreenField>& main, std::vector<ScreenField>& grid) = 0;
    virtual void DrawTexts(FxWindow* window) = 0;
    // The files besides the product and line files; false after a report.
    virtual bool OpenOtherFiles() { return true; }
    // A stored line into the list; a failure (reported by the caller) stops
    // the load.
    virtual Status FromRecord(const Record& record, Line& line) = 0;
    // The list's line into its record (the code and line number are set).
    virtual void ToRecord(const Line& line, Record& record) = 0;
    // Checks a code typed or picked into the line: FX_GO_ON with the line's
    // own fields shown, or FX_STAY after the refusal (RefuseCode).
    virtual int CheckCode(const std::string& code) = 0;
    // The line the cursor entered (null: a new one) sets what the line's
    // checks start from.
    virtual void EnterLine(const Line* line) = 0;
    virtual void ShowLine(const Line& line) = 0;
    // The line on the screen into `line`, its code checked: FX_GO_ON, or
    // the answer with the failing field focused.
    virtual int FillLine(Line& line, const std::string& code) = 0;
    // F5 on the line's code: a picked code, "" when nothing was picked.
    virtual std::string PickCode(const std::string& start) = 0;
    // A line inserted into an empty list.
    virtual void InsertIntoEmpty() {}
    virtual Line BlankLine() const { return Line{}; }
    // The stored lines were written or deleted: how many are stored now.
    virtual void Stored(int count) { (void)count; }
    // The product as it is written back at the end.
    virtual void BeforeProductWrite(TagProduct& product) { (void)product; }

    // ---- services
    const std::string& Code() const { return code_; }
    FxForm* Grid() { return &grid_; }
    Table& Products() { return products_; }
    // The line's code refused with a message, the field emptied.
    int RefuseCode(int message)
    {
        ShowMessage(message, MESSAGE_DEFAULT_CONTEXT);
        FxFieldSet(&grid_, kLineCodeField, "");
        return FX_STAY;
    }
    // The code the current line stands on (checked), set by CheckCode.
    void SetLineCode(const std::string& code) { lineCode_ = code; }
    // True when another line than the current one holds the code.
    bool ListedElsewhere(const std::string& code)
    {
        const void* current = FxGridCurrent(&grid_);
        for (void* p = FxGridFirst(&grid_); p != nullptr; p = FxGridNext(&grid_))
            if (p != current && code == static_cast<const Line*>(p)->code)
                return true;
        return false;
    }

private:
    static ProductLines& Current() { return *current_; }

    std::vector<Line> GridLines()
    {
        std::vector<Line> out;
        for (void* p = FxGridFirst(&grid_); p != nullptr; p = FxGridNext(&grid_))
            out.push_back(*static_cast<const Line*>(p));
        return out;
    }
    void FillGrid(const std::vector<Line>& list)
    {
        FxGridClear(&grid_);
        for (const Line& l : list) {
            auto* line = static_cast<Line*>(FxGridNewLine(&grid_, sizeof(Line)));
            if (line == nullptr)
                return;
            *line = l;
            FxGridLine(&fx_, &grid_, line, 0x200000);
        }
    }
    static int CountCodes(const std::vector<Line>& list)
    {
        int n = 0;
        for (const Line& l : list)
            n += l.code[0] != '\0' ? 1 : 0;
        return n;
    }
    bool Ours(const Record& r) const { return text::FieldTrim(r.Code, sizeof r.Code) == code_; }

    // Loads the stored lines into the list.
    void LoadLines()
    {
        std::vector<Line> list;
        KeyBuffer key;
        LineCodeKey(key, code_);
        Record r{};
        Status st = lines_.Get(B_GET_GE, key, r);
        bool ok = true;
        for (; st.Ok() && Ours(r); st = lines_.Get(B_GET_NEXT, key, r)) {
            Line line{};
            const Status item = FromRecord(r, line);
            if (!item.Ok()) {
                item.Report();
                ok = false;
                break;
            }
            list.push_back(line);
        }
        if (ok && !st.Ok() && !st.NotFound())
            Status{st.status, B_GET_NEXT, lines_.File()}.Report();
        FillGrid(list);
        Stored(CountCodes(list));
    }

    // Deletes every stored line of the product.
    Status DeleteStored()
    {
        KeyBuffer key;
        LineCodeKey(key, code_);
        Record r{};
        Status st = lines_.Get(B_GET_GE, key, r);
        while (st.Ok() && Ours(r)) {
            const Status del = lines_.Delete();
            if (!del.Ok())
                return {del.status, B_DELETE, lines_.File()};
            st = lines_.Get(B_GET_NEXT, key, r);
        }
        if (!st.Ok() && !st.NotFound())
            return {st.status, B_GET_NEXT, lines_.File()};
        return {};
    }

    // Replaces the stored lines with the list, all or nothing; line numbers
    // run from 0 in list order. An empty list deletes them all.
    Status WriteLines(const std::vector<Line>& list)
    {
        WriteBatch batch;
        if (!batch.Begun().Ok())
            return batch.Begun();
        Status st = DeleteStored();
        if (!st.Ok())
            return st;
        uint16_t number = 0;
        for (const Line& l : list) {
            if (l.code[0] == '\0')
                continue;
            Record r{};
            std::memcpy(r.Code, code_.data(), std::min<size_t>(code_.size(), kLineCodeSize - 1));
            r.Line = number++;
            ToRecord(l, r);
            st = lines_.Insert(r);
            if (!st.Ok())
                return {st.status, B_INSERT, lines_.File()};
        }
        return batch.Commit();
    }

    // Takes the line under the cursor from the screen into the list. A code
    // that has not passed the checks never reaches the list.
    int AcceptLine()
    {
        auto* line = static_cast<Line*>(FxGridCurrent(&grid_));
        const std::string code = text::Trim(FxFieldGet(&grid_, kLineCodeField));
        if (code.empty()) {
            // a new line left empty is nothing; an emptied line drops out
            if (line != nullptr)
                line->code[0] = '\0';
            return FX_GO_ON;
        }
        if (code != lineCode_ && CheckCode(code) != FX_GO_ON) {
            FxFocusField(&grid_, kLineCodeField);
            return FX_STAY_FOCUSED;
        }
        Line filled = line != nullptr ? *line : BlankLine();
        const int answer = FillLine(filled, code);
        if (answer != FX_GO_ON)
            return answer;
        if (line == nullptr) {
            line = static_cast<Line*>(FxGridNewLine(&grid_, sizeof(Line)));
            if (line == nullptr)
                return FX_STAY;
            FxGridLine(&fx_, &grid_, line, 0x200000);
        }
        *line = filled;
        return FX_GO_ON;
    }

    void SetKeys(FxForm* form)
    {
        if (layout_.releaseListKeys) {
            FxSetKeyHandler(form, FX_KEY_F8, nullptr);
            FxSetKeyHandler(form, FX_KEY_F9, nullptr);
        }
        FxSetKeyHandler(form, kKeyLookUp, OnLookUp);
        FxSetKeyFields(form, kKeyLookUp, LooksUp);
        FxSetKeyHandler(form, kKeyDeleteAll, OnDelete);
        FxSetKeyHandler(form, kKeyInsertLine, OnInsertLine);
        FxSetKeyHandler(form, kKeyWrite, OnWrite);
    }

    // ---- handlers
    static int OnCodeExit(void* context)
    {
        ProductLines& s = Current();
        const int key = static_cast<FxContext*>(context)->key;
        const std::string code = text::Trim(FxFieldGet(&s.grid_, kLineCodeField));
        const auto* line = static_cast<const Line*>(FxGridCurrent(&s.grid_));
        if (code.empty()) {
            const bool inserted = line != nullptr && line->code[0] == '\0';
            if (inserted || key == FX_KEY_ENTER ||
                (s.layout_.blankRefusedOnTab && key == FX_KEY_TAB)) {
                ShowMessage(bwps::msg::kNoItem, MESSAGE_DEFAULT_CONTEXT);
                return FX_STAY;
            }
            return FX_GO_ON;
        }
        if (code == s.lineCode_)
            return FX_GO_ON;
        return s.CheckCode(code);
    }
    // Draws a line of the list; the cursor line's state stays as it is.
    static int OnLineShow(void*)
    {
        ProductLines& s = Current();
        if (const auto* line = static_cast<const Line*>(FxGridCurrent(&s.grid_)))
            s.ShowLine(*line);
        return FX_GO_ON;
    }
    static int OnLineEnter(void*)
    {
        ProductLines& s = Current();
        s.inGrid_ = true;
        const auto* line = static_cast<const Line*>(FxGridCurrent(&s.grid_));
        s.lineCode_ = line != nullptr ? line->code : "";
        s.EnterLine(line);
        if (line != nullptr)
            s.ShowLine(*line);
        return FX_GO_ON;
    }
    static int OnLineLeave(void*) { return Current().AcceptLine(); }
    static int OnMainEnter(void*)
    {
        Current().inGrid_ = false;
        return FX_GO_ON;
    }
    // The product's own code is shown, not edited: whatever was typed goes.
    static int OnMainExit(void*)
    {
        ProductLines& s = Current();
        FxFieldSet(&s.main_, 1, s.code_.c_str());
        return FX_GO_ON;
    }
    static int OnInsertLine(void*)
    {
        ProductLines& s = Current();
        if (FxGridCount(&s.grid_) == 0) {
            s.InsertIntoEmpty();
            return FX_STAY;
        }
        if (!s.inGrid_)
            return FX_STAY;
        const void* current = FxGridCurrent(&s.grid_);
        std::vector<Line> list;
        size_t at = 0;
        bool placed = false;
        for (void* p = FxGridFirst(&s.grid_); p != nullptr; p = FxGridNext(&s.grid_)) {
            if (p == current) {
                at = list.size();
                placed = true;
            }
            list.push_back(*static_cast<const Line*>(p));
        }
        if (!placed)
            at = list.size();
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), s.BlankLine());
        s.FillGrid(list);
        FxGridSetRow(&s.grid_, static_cast<int>(at));
        return kGridChanged | FX_RECORD_DONE;
    }
    // F5 looks up the code of a line.
    static int LooksUp(void*, FxForm* form, int field)
    {
        return form == &Current().grid_ && field == kLineCodeField;
    }
    static int OnLookUp(void*)
    {
        ProductLines& s = Current();
        const std::string picked = s.PickCode(text::Trim(FxFieldGet(&s.grid_, kLineCodeField)));
        if (picked.empty())
            return FX_STAY;
        FxFieldSet(&s.grid_, kLineCodeField, picked.c_str());
        if (picked == s.lineCode_)
            return FX_LOOKUP_SET;
        return s.CheckCode(picked) == FX_GO_ON ? FX_LOOKUP_SET : FX_STAY;
    }
    static int OnDelete(void*)
    {
        ProductLines& s = Current();
        int choice = 2;
        AskMessage(bwps::msg::kProductDeleteQuestion, MESSAGE_DEFAULT_CONTEXT, &choice,
                   MESSAGE_BUTTONS_YES_NO, LibraryColorSets() + 5 * COLOR_SET_SIZE, -1, -1, 0, 0,
                   0);
        if (choice != 1)
            return FX_STAY;
        FxStatus* progress = FxStatusOpen("RSDeletingAssembly", 0);
        const Status st = s.WriteLines({});
        if (progress != nullptr)
            FxStatusClose(progress);
        if (!st.Ok()) {
            st.Report();
            return FX_STAY;
        }
        FxGridEmpty(&s.grid_);
        s.Stored(0);
        return FX_LEAVE;
    }
    static int OnWrite(void*)
    {
        ProductLines& s = Current();
        if (s.inGrid_ && s.AcceptLine() != FX_GO_ON)
            return FX_STAY_FOCUSED;
        const std::vector<Line> list = s.GridLines();
        FxStatus* progress = FxStatusOpen(s.layout_.writingStatus, 0);
        const Status st = s.WriteLines(list);
        if (progress != nullptr)
            FxStatusClose(progress);
        if (!st.Ok()) {
            st.Report();
            return FX_STAY;
        }
        s.Stored(CountCodes(list));
        return FX_LEAVE;
    }

    static constexpr int kGridChanged = 0x80000;
    static inline ProductLines* current_ = nullptr;

    ProductLinesLayout layout_;
    FxContext fx_{};  // the handlers find the screen through current_
    FxWindow window_{};
    FxForm main_{};
    FxForm grid_{};
    std::vector<ScreenField> mainFields_;
    std::vector<ScreenField> gridFields_;
    std::string code_;
    std::string description_;
    Table products_{FileNo::Products};
    Table lines_;
    bool inGrid_ = false;
    std::string lineCode_;
};

}  // namespace bwps::items

#endif
