// The distinct values that one column of the active customers holds, as a
// pick list over an in-memory list.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/db_table.h"
#include "bwps/dictionary.h"
#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/records/masters.h"
#include "bwps/screen_utils.h"
#include "lookups/lookups_internal.h"
#include "recman.h"

using bwps::FileNo;

namespace {

// Gets back the dialog that LookUp stored in Source. A null lookup gives null, which each reader
// answers as the end of the list or as not found.
CCustLookDlg* DialogOf(TagLookUp* l)
{
    return l != nullptr ? static_cast<CCustLookDlg*>(l->Source) : nullptr;
}

}  // namespace

CCustLookDlg::CCustLookDlg(int customerColumn, int titleId)
    : CEnhLookDlg(&lookup_, LK_DIALOG_ID, nullptr), column_(customerColumn), titleId_(titleId)
{
    // lookup_ and data_ start all zero, and LookUp sets each field it needs before a run.
    std::memset(&lookup_, 0, sizeof lookup_);
    std::memset(&data_, 0, sizeof data_);
    FxListInit(&values_);
}

CCustLookDlg::~CCustLookDlg()
{
    // Clears the values that Fill added, so the list's storage goes with the dialog.
    FxListClear(&values_);
}

void CCustLookDlg::FillSortColsDefIdx()
{
    const uint8_t first[32] = {};  // the first column
    // A sort column is added only while the list has none, so calling this again does not stack
    // copies of it.
    if (list_ != nullptr && list_->SortColsCount() == 0)
        list_->AddSortCol(first);
}

int CCustLookDlg::RowRead(TagLookUp* l)
{
    CCustLookDlg* self = DialogOf(l);
    if (self == nullptr || self->values_.count == 0)
        return 1;
    // Each list move becomes a walk code for FxListWalk; any other move is refused as an invalid
    // operation.
    int how = 0;
    switch (l->Data->Move) {
        case LK_MOVE_NEXT:
            how = 2;
            break;
        case LK_MOVE_PREVIOUS:
            how = 3;
            break;
        case LK_MOVE_FIRST:
            how = 1;
            break;
        case LK_MOVE_LAST:
            how = 4;
            break;
        default:
            return B_INVALID_OPERATION;
    }
    // An empty list, or a walk past either end, answers 1 and leaves current_ and the record as
    // they were.
    void* value = FxListWalk(&self->values_, how, 0, 0);
    if (value == nullptr)
        return 1;
    // current_ keeps the node's own data pointer, which PositionRead finds again by identity and
    // LookUp copies out after the run.
    self->current_ = static_cast<char*>(value);
    l->Data->Record = value;
    return 0;
}

int CCustLookDlg::SearchRead(TagLookUp* l)
{
    CCustLookDlg* self = DialogOf(l);
    if (self == nullptr)
        return LK_NOT_FOUND;
    TagLookUpData* d = l->Data;
    // The key buffer need not end in a NUL, so its text is bounded by the buffer's size.
    const std::string text(d->KeyBuffer, strnlen(d->KeyBuffer, sizeof d->KeyBuffer));
    FxListSetSearch(&self->values_, text.c_str(), static_cast<int>(text.size()));
    void* value = FxListWalk(&self->values_, 7, 0, 0);
    // The search text is cleared right after the walk so that later moves are plain steps through
    // the list.
    FxListSetSearch(&self->values_, nullptr, 0);
    if (value == nullptr)
        return LK_NOT_FOUND;
    self->current_ = static_cast<char*>(value);
    d->Record = value;
    // The key buffer is rewritten with the whole found value, cut to the buffer's size, so the
    // prompt shows the value that was found.
    std::snprintf(d->KeyBuffer, sizeof d->KeyBuffer, "%s", self->current_);
    return LK_FOUND;
}

int CCustLookDlg::PositionRead(TagLookUp* l)
{
    CCustLookDlg* self = DialogOf(l);
    if (self == nullptr)
        return 1;
    TagLookUpData* d = l->Data;
    // the slots hold the node's number in the list (from 1)
    auto numberOf = [&](const char* value) -> uint32_t {
        // Numbers follow the list from 1, so the third node answers 3. A current_ that is null, or
        // not in the list, answers 0.
        uint32_t n = 1;
        for (FxListNode* node = self->values_.first; node != nullptr; node = node->next, ++n)
            if (node->data == value)
                return n;
        return 0;
    };
    switch (d->Move) {
        case LK_KEEP_A:
            d->SlotA = numberOf(self->current_);
            return 0;
        case LK_KEEP_B:
            d->SlotB = numberOf(self->current_);
            return 0;
        case LK_BACK_A:
        case LK_BACK_B: {
            // Going back walks from the first node, one step per number: a slot of 3 reads the
            // first node, then next twice. A slot of 0, or one past the last node, answers
            // B_INVALID_POSITIONING.
            const uint32_t at = d->Move == LK_BACK_A ? d->SlotA : d->SlotB;
            void* value = FxListWalk(&self->values_, 1, 0, 0);
            for (uint32_t n = 1; value != nullptr && n < at; ++n)
                value = FxListWalk(&self->values_, 2, 0, 0);
            if (value == nullptr || at == 0)
                return B_INVALID_POSITIONING;
            self->current_ = static_cast<char*>(value);
            d->Record = value;
            return 0;
        }
        default:
            return 1;
    }
}

bool CCustLookDlg::Fill(int width, int offset)
{
    // Clearing and then initialising empties the list even when a dialog is filled a second time.
    FxListClear(&values_);
    FxListInit(&values_);
    CDbTblActiveCust table;
    const int st = table.Open(bwps::No(FileNo::Customers), 0, 0);
    if (st != 0) {
        ReportRecordManagerError(st, 1, MESSAGE_OPEN_OPERATION, bwps::No(FileNo::Customers), 0);
        return false;
    }
    int key = 0, second = 0;
    // The table's key defaults are saved here and put back by OverRideDef before Close, on every
    // path after the open.
    table.GetDefaults(&key, &second);
    // With the index on the column, records come in that column's order, so equal values are
    // neighbours and the check against the previous value drops each repeat. If the index cannot
    // be made, the default order is read and only neighbouring repeats drop.
    const bool index = table.CreateSupIndex(static_cast<int16_t>(bwps::No(FileNo::Customers)),
                                            static_cast<int16_t>(column_), -1, -1) == 0;
    bool ok = true;
    std::string previous;
    bool any = false;
    CustomerRecord record{};
    char keyBuffer[256] = {};
    for (int s = table.Read(B_GET_FIRST, keyBuffer, &record, sizeof record); s == 0;
         s = table.Read(B_GET_NEXT, keyBuffer, &record, sizeof record)) {
        std::vector<char> value(static_cast<size_t>(width), '\0');
        const auto* bytes = reinterpret_cast<const char*>(&record);
        const size_t room = sizeof record - static_cast<size_t>(offset);
        // At most width - 1 bytes are copied, so the value always ends in a NUL, and room keeps
        // the copy inside the record. With width 21 and offset 40, the 20 bytes from byte 40 are
        // taken.
        std::memcpy(value.data(), bytes + offset, std::min(room, static_cast<size_t>(width - 1)));
        const std::string text(value.data());
        // a customer without a value offers none to pick
        if (bwps::text::Trim(text).empty() || (any && text == previous))
            continue;
        // When adding fails, the run stops with a message. The values already added stay in the
        // list, and the table is still restored and closed below.
        if (FxListAdd(&values_, value.data(), width) == nullptr) {
            ShowMessage(bwps::msg::kNotEnoughMemory, 0);
            ok = false;
            break;
        }
        previous = text;
        any = true;
    }
    // The index is dropped only when this call made it.
    if (index)
        table.DropSupIndex();
    table.OverRideDef(key, second);
    table.Close();
    return ok;
}

int CCustLookDlg::LookUp(char* value)
{
    // 1. the title and the column
    char title[65] = {};
    FxLoadString(titleId_, sizeof title, title);
    std::vector<TagLookUpField> columns;
    if (!bwps::lookups::LoadColumns(FileNo::Customers, {column_}, columns))
        return 0;
    // The picture field is copied into a buffer one byte longer so that it is NUL terminated for
    // FxPictureWidth. Each row is one byte wider than the picture, to hold the value's NUL.
    char picture[sizeof columns[0].Picture + 1] = {};
    std::memcpy(picture, columns[0].Picture, sizeof columns[0].Picture);
    const int width = FxPictureWidth(picture) + 1;
    const int offset = columns[0].Offset;
    // An offset outside the customer record would make Fill copy from outside it, so the lookup
    // ends with 0.
    if (offset < 0 || offset >= static_cast<int>(sizeof(CustomerRecord)))
        return 0;
    // 2. the list
    if (!Fill(width, offset))
        return 0;
    // 3. the blocks: the rows are the list's values, at offset 0
    columns[0].Offset = 0;
    // The empty field appended after the one column marks the end of the columns.
    columns.push_back(TagLookUpField{});
    FxForm form{};
    SetupStandardScreen(&form, 0, 0);
    uint8_t work[32] = {};
    // blank must live until Process returns, because it is the record shown when the list opens on
    // a search or holds no values.
    std::vector<char> blank(static_cast<size_t>(width), '\0');  // the row before any is read
    data_.RecordLength = static_cast<uint16_t>(width);
    data_.Record = blank.data();
    lookup_.Row = 5;
    lookup_.Column = 5;
    lookup_.Height = 15;
    lookup_.Width = 35;
    SetColorSet(lookup_.Colours, 3);
    lookup_.Title = title;
    lookup_.SearchPrompt = "Search :";
    lookup_.Columns = columns.data();
    lookup_.WorkArea = work;
    lookup_.Form = &form;
    lookup_.Data = &data_;
    // Source lets the static readers find this dialog through DialogOf.
    lookup_.Source = this;
    lookup_.Read = RowRead;
    lookup_.Search = SearchRead;
    lookup_.ReadAtPosition = PositionRead;
    lookup_.ValuePicker = 1;
    // 4. the start
    current_ = nullptr;
    char start[256] = {};
    if (value != nullptr)
        std::snprintf(start, sizeof start, "%s", value);
    // The start text is at most 255 bytes of the caller's value, trimmed by FxTrimText. A
    // non-empty text opens the list on a search; an empty one opens it on the first value.
    FxTrimText(4, start);
    if (start[0] != '\0') {
        // A start text longer than the key buffer is cut.
        const std::size_t n = std::min(std::strlen(start), sizeof data_.KeyBuffer - 1);
        // The key buffer is zeroed before the copy, so the cut text still ends in a NUL.
        std::memset(data_.KeyBuffer, 0, sizeof data_.KeyBuffer);
        std::memcpy(data_.KeyBuffer, start, n);
        lookup_.StartMode = LK_START_SEARCH;
    } else {
        current_ = static_cast<char*>(FxListWalk(&values_, 1, 0, 0));
        if (current_ != nullptr)
            data_.Record = current_;
        lookup_.StartMode = LK_START_FIRST;
    }
    // 5. the run
    const int picked = Process();
    // On a pick, the chosen value and its NUL are written over the caller's buffer, which must
    // hold up to width bytes.
    if (picked && current_ != nullptr && value != nullptr)
        std::memcpy(value, current_, std::strlen(current_) + 1);
    // These fields point at locals of this call, so they are cleared before those locals go out of
    // scope while the dialog lives on.
    lookup_.Columns = nullptr;
    lookup_.Form = nullptr;
    lookup_.WorkArea = nullptr;
    lookup_.Title = nullptr;
    return picked ? 1 : 0;
}
