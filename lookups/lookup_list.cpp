// The lists of the session services (LookUpDefinition: a row text from the
// caller's callbacks, or a record of an open file formatted by the caller)
// run through the lookup library. The definition's keys become handlers of
// a key bar; answer 1 ends the list, a redraw request reads the page again.
#include "lookups/lookup_list.h"

#include <cstring>
#include <string>

#include "bwps/lookups.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"
#include "session/ui/upper_entries.h"

namespace {

// Size of each row text, and of the buffer that stands in for a record when rows come from the
// caller.
constexpr int kTextSize = 256;

// Shared by the column, the list control and the read callbacks through TagLookUp::Source; it
// lives on RunLookupList's stack, so it is valid only during that call.
struct Adapter {
    LookUpDefinition* list = nullptr;
    // True only when a file list was asked for and the table is open; it picks between caller rows
    // and records formatted by the caller.
    bool file = false;
    int index = -1;  // caller rows: the row the source stands on
    char text[kTextSize] = {};
};

Adapter* AdapterOf(TagLookUp* l)
{
    return static_cast<Adapter*>(l->Source);
}

// One column: the row's text, or the caller's formatting of the record.
class TextColumn : public CDbLookupColumn {
public:
    TextColumn(TagLookUpField* field, Adapter* adapter)
        : CDbLookupColumn(field, nullptr), adapter_(adapter)
    {
    }
    // Record mode empties the output and lets the caller's FormatRecord fill it; row mode ignores
    // the record and shows the text the last ReadRow stored.
    void FormatField(const void* record, int, char* out, int size) override
    {
        if (adapter_->file) {
            out[0] = '\0';
            if (adapter_->list->FormatRecord != nullptr)
                adapter_->list->FormatRecord(adapter_->list, record, out, size);
            return;
        }
        std::snprintf(out, static_cast<size_t>(size), "%s", adapter_->text);
    }

private:
    Adapter* adapter_;
};

class TextList : public CEnhListCtrl {
public:
    explicit TextList(Adapter* adapter) : adapter_(adapter) {}
    CDbLookupColumn* CreateColumn(TagLookUpField* field, tagTEXTMETRICA*) override
    {
        return new TextColumn(field, adapter_);
    }
    using CEnhListCtrl::CreateColumn;

private:
    Adapter* adapter_;
};

// With no Read callback the list is empty at once; a failing read returns its status and leaves
// the row number as it was.
int ReadRow(TagLookUp* l)
{
    Adapter* a = AdapterOf(l);
    LookUpDefinition* list = a->list;
    if (list->Read == nullptr)
        return B_END_OF_FILE;
    const int move = l->Data->Move;
    const int st = list->Read(list->Context, move, a->text, kTextSize);
    if (st != 0)
        return st;
    if (move == B_GET_FIRST)
        a->index = 0;
    else if (move == B_GET_NEXT)
        ++a->index;
    else if (move == B_GET_PREVIOUS)
        --a->index;
    else if (move == B_GET_LAST) {
        // the last row's number: count from the first
        int n = 0;
        // The count moves the caller's cursor, so the last row is read a second time afterwards;
        // with five rows n is 5 and the index becomes 4.
        char scratch[kTextSize];
        for (int s = list->Read(list->Context, B_GET_FIRST, scratch, kTextSize); s == 0;
             s = list->Read(list->Context, B_GET_NEXT, scratch, kTextSize))
            ++n;
        list->Read(list->Context, B_GET_LAST, a->text, kTextSize);
        a->index = n - 1;
    }
    // Moves other than these four leave the index unchanged but still copy it to Current.
    list->Current = a->index;
    return 0;
}

// Caller rows keep their number in the slots: going back walks from the
// first row.
int RowPosition(TagLookUp* l)
{
    Adapter* a = AdapterOf(l);
    TagLookUpData* d = l->Data;
    switch (d->Move) {
        case LK_KEEP_A:
            d->SlotA = static_cast<uint32_t>(a->index);
            return 0;
        case LK_KEEP_B:
            d->SlotB = static_cast<uint32_t>(a->index);
            return 0;
        // With SlotA holding 3, the first read and three next reads land on the fourth row and the
        // index becomes 3; a failed read leaves index and Current unchanged.
        case LK_BACK_A:
        case LK_BACK_B: {
            const int want = static_cast<int>(d->Move == LK_BACK_A ? d->SlotA : d->SlotB);
            LookUpDefinition* list = a->list;
            int st = list->Read(list->Context, B_GET_FIRST, a->text, kTextSize);
            for (int i = 0; st == 0 && i < want; ++i)
                st = list->Read(list->Context, B_GET_NEXT, a->text, kTextSize);
            if (st == 0) {
                a->index = want;
                list->Current = want;
            }
            return st;
        }
        default:
            return 1;
    }
}

// Each key slot needs its own plain function pointer, so K picks the definition's handler. The
// redraw flag is cleared first so only a LookUpSendMsg made during the handler counts, and answer
// 1 wins over a pending redraw.
template <int K>
int KeyOf(void* argument)
{
    auto* l = static_cast<TagLookUp*>(argument);
    LookUpDefinition* list = AdapterOf(l)->list;
    list->RedrawPending = 0;
    const int answer = list->Keys[K].Handler(list);
    if (answer == 1)
        return LK_ANSWER_LEAVE;
    if (list->RedrawPending) {
        list->RedrawPending = 0;
        return LK_ANSWER_REFRESH;
    }
    return FX_STAY;
}

constexpr FxHandler kKeyHandlers[LOOKUP_KEYS] = {KeyOf<0>, KeyOf<1>, KeyOf<2>,
                                                 KeyOf<3>, KeyOf<4>, KeyOf<5>};

}  // namespace

namespace bwps {

int RunLookupList(LookUpDefinition* list, bool file)
{
    list->Picked = 0;
    Adapter adapter;
    adapter.list = list;
    adapter.file = file && list->File != nullptr && list->File->IsOpen();
    TagLookUpField columns[2] = {};
    std::snprintf(columns[0].Title, sizeof columns[0].Title, "%s",
                  list->Heading != nullptr ? list->Heading : "");
    // The picture pads the row to the list width less 2, so a width of 30 gives "%-28s"; widths of
    // 4 or less fall back to 40.
    const int width = list->Width > 4 ? list->Width - 2 : 40;
    std::snprintf(columns[0].Picture, sizeof columns[0].Picture, "%%-%ds", width);
    columns[0].Type = 2;
    std::vector<uint8_t> own(kTextSize, 0);
    TagLookUp lookup{};
    TagLookUpData data{};
    uint8_t work[32] = {};
    data.Handle = adapter.file ? list->File->Handle() : 0;
    data.RecordLength = static_cast<uint16_t>(adapter.file ? list->RecordLength : kTextSize);
    // Record mode reads into the caller's record when there is one, else into the own buffer,
    // which row mode always uses.
    data.Record = adapter.file && list->Record != nullptr ? list->Record : own.data();
    lookup.Row = static_cast<uint16_t>(list->Row);
    lookup.Column = static_cast<uint16_t>(list->Column);
    lookup.Height = static_cast<uint16_t>(list->Height > 0 ? list->Height : 10);
    lookup.Width = static_cast<uint16_t>(list->Width > 0 ? list->Width : 40);
    lookup.Title = list->Title;
    lookup.Print = PrintLookUpList;
    lookup.Columns = columns;
    lookup.Data = &data;
    lookup.WorkArea = work;
    lookup.Source = &adapter;
    lookup.StartMode = LK_START_FIRST;
    if (!adapter.file) {
        lookup.Read = ReadRow;
        lookup.ReadAtPosition = RowPosition;
    }
    // the caller's key form, or a bar of the list's own
    FxKeyBar ownKeys{};
    // Keys with no handler or key code 0 are skipped; the form is passed only if the caller gave
    // one or at least one key was bound.
    void* keys = list->KeyForm != nullptr ? list->KeyForm : static_cast<void*>(&ownKeys);
    bool bound = list->KeyForm != nullptr;
    for (int k = 0; k < LOOKUP_KEYS; ++k)
        if (list->Keys[k].Handler != nullptr && list->Keys[k].Key != 0) {
            FxSetKeyHandler(keys, list->Keys[k].Key, kKeyHandlers[k]);
            bound = true;
        }
    lookup.Form = bound ? static_cast<FxForm*>(keys) : nullptr;
    // Record mode uses the table's first key and its record count; row mode counts by walking the
    // caller's rows, which leaves the caller's cursor after the last row before the list starts
    // from the first.
    if (adapter.file) {
        const bwps::Table& file = *list->File;
        int key = 0, second = 0;
        file.Keys(key, second);
        data.KeyNumber = static_cast<uint16_t>(key);
        list->RowCount = static_cast<int>(file.RecordCount());
    } else {
        int n = 0;
        char scratch[kTextSize];
        if (list->Read != nullptr)
            for (int s = list->Read(list->Context, B_GET_FIRST, scratch, kTextSize); s == 0;
                 s = list->Read(list->Context, B_GET_NEXT, scratch, kTextSize))
                ++n;
        list->RowCount = n;
    }
    TextList control(&adapter);
    CEnhLookDlg dialog(&lookup, LK_DIALOG_ID, &control);
    // Picked was cleared on entry and is set to 1 here when the dialog reports a pick.
    const int picked = LookUpProcessImpl(&dialog);
    if (picked)
        list->Picked = 1;
    return list->Picked;
}

}  // namespace bwps

extern "C" {

BWPS_EXPORT int LookUpProcess(LookUpDefinition* list)
{
    return list != nullptr ? bwps::RunLookupList(list, false) : 0;
}

// Asks for a record list, which falls back to caller rows when the table is missing or closed; the
// second argument is ignored.
BWPS_EXPORT int LookUpProcessDlg(LookUpDefinition* list, int)
{
    return list != nullptr ? bwps::RunLookupList(list, true) : 0;
}

// Only LOOKUP_REDRAW does anything: it raises the flag that KeyOf turns into a refresh once the
// current key handler returns.
BWPS_EXPORT int LookUpSendMsg(LookUpDefinition* list, int message)
{
    if (list != nullptr && message == LOOKUP_REDRAW)
        list->RedrawPending = 1;
    return 0;
}

}  // extern "C"

namespace {
// The session's lists (user access, file status) run through these.
const bool kListEntriesSet =
    bwps::session::SetLookupListEntries({LookUpProcess, LookUpProcessDlg, LookUpSendMsg});
}  // namespace
