// The runners over the lookup library, the forwarders, the system's own
// dialog, list and column classes, the delete key and the sort index.
#include <cstring>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/dictionary.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/screen_utils.h"
#include "bwps/table.h"
#include "recman.h"

// ---- classes

CLookUpDbColumn::CLookUpDbColumn(TagLookUpField* field, tagTEXTMETRICA* metrics)
    : CDbLookupColumn(field, metrics)
{
}

CLookUpDbColumn::~CLookUpDbColumn() = default;

// Opens the dictionary-columns file afresh on each call. If the open fails, the failure is
// reported and its status is returned without reading. Otherwise the column's entry, found by
// table and column name, is read into out, which the caller must size as a TagColumnInfo.
int CLookUpDbColumn::ReadColumnInfo(const char* table, const char* column, void* out)
{
    bwps::Table dictionary;
    const bwps::Status opened = dictionary.Open(bwps::FileNo::DictionaryColumns);
    if (!opened.Ok()) {
        opened.Report(1, 0);
        return opened.status;
    }
    return bwps::ReadByDictionaryKey(dictionary, table, column, static_cast<TagColumnInfo*>(out));
}

CLookUpDbListCtrl::CLookUpDbListCtrl(int argument) : CDbListCtrl(argument) {}
CLookUpDbListCtrl::~CLookUpDbListCtrl() = default;

// Every column this list creates is a CLookUpDbColumn, so its column information comes from the
// dictionary read above.
CDbLookupColumn* CLookUpDbListCtrl::CreateColumn(TagLookUpField* field, tagTEXTMETRICA* metrics)
{
    return new CLookUpDbColumn(field, metrics);
}

CPurchHistListCtrl::CPurchHistListCtrl(int argument) : CDbListCtrl(argument) {}
CPurchHistListCtrl::~CPurchHistListCtrl() = default;

// The purchase-history list differs from the plain lookup list only in the column class it builds.
CDbLookupColumn* CPurchHistListCtrl::CreateColumn(TagLookUpField* field, tagTEXTMETRICA* metrics)
{
    return new CPurchHistColumn(field, metrics);
}

// The dialog is given its own list member. That list is built from the lookup's ListArgument, or
// from 0 when there is no lookup.
CLookUpDbDlg::CLookUpDbDlg(TagLookUp* lookup, int dialogId)
    : CDbLookDlg(lookup, dialogId, &list_), list_(lookup != nullptr ? lookup->ListArgument : 0)
{
}

CLookUpDbDlg::~CLookUpDbDlg() = default;

CLookUpFilterDlg::CLookUpFilterDlg(TagLookUp* lookup, int dialogId, CEnhListCtrl* list)
    : CFilterLookupDlg(lookup, dialogId, list)
{
}

CLookUpFilterDlg::~CLookUpFilterDlg() = default;

// Filter columns are made without text metrics, unlike the list's own columns.
CDbLookupColumn* CLookUpFilterDlg::CreateFilterColumn(TagLookUpField* field)
{
    return new CLookUpDbColumn(field, nullptr);
}

CLookUpVariablesListCtrl::CLookUpVariablesListCtrl() = default;
CLookUpVariablesListCtrl::~CLookUpVariablesListCtrl() = default;

// This list always answers 1, whatever the lookup.
int CLookUpVariablesListCtrl::ReviewLookupPersistence()
{
    return 1;
}

// A column built from raw bytes is tried through CreateDatextCol first. If that yields nothing,
// the list falls back to a plain dictionary column that has neither field nor metrics, so the
// caller never gets null.
CDbLookupColumn* CLookUpVariablesListCtrl::CreateColumn(const unsigned char* bytes, int size)
{
    CDbLookupColumn* column = CreateDatextCol(bytes, size);
    return column != nullptr ? column : new CLookUpDbColumn(nullptr, nullptr);
}

// Same fallback as the byte form, except the plain column keeps the field and metrics it was
// given.
CDbLookupColumn* CLookUpVariablesListCtrl::CreateColumn(TagLookUpField* field,
                                                        tagTEXTMETRICA* metrics)
{
    CDbLookupColumn* column = CreateDatextCol(field, metrics);
    return column != nullptr ? column : new CLookUpDbColumn(field, metrics);
}

// ---- runners

int LookUpProcessDlg(TagLookUp* lookup, int dialogId)
{
    // With no lookup there is nothing to show, and 0 is returned.
    if (lookup == nullptr)
        return 0;
    // A lookup whose data has an open handle gets the database dialog with its own list. Any other
    // lookup gets the enhanced dialog with no list. Either dialog lives only for the call into the
    // process.
    if (lookup->Data != nullptr && lookup->Data->Handle != 0) {
        CLookUpDbDlg dialog(lookup, dialogId);
        return LookUpProcessImpl(&dialog);
    }
    CEnhLookDlg dialog(lookup, dialogId, nullptr);
    return LookUpProcessImpl(&dialog);
}

int LookUpProcess(TagLookUp* lookup)
{
    return LookUpProcessDlg(lookup, LK_DIALOG_ID);
}

int FilterLookUpProcess(TagLookUp* lookup, TagLookUpField* filterColumns, void** filterValues)
{
    if (lookup == nullptr)
        return 0;
    // The list is declared before the dialog, so it is destroyed after it and outlives every use
    // the dialog makes of it.
    CLookUpDbListCtrl list(lookup->ListArgument);
    CLookUpFilterDlg dialog(lookup, LK_DIALOG_ID, &list);
    // Filter columns are set only when both the columns and their values are given; a lookup with
    // only one of them runs unfiltered.
    if (filterColumns != nullptr && filterValues != nullptr)
        dialog.CreateFilterColsArray(filterColumns, filterValues);
    return FilterLookUpProcessImpl(&dialog);
}

int VariablesLookUpProcess(TagLookUp* lookup, TagLookUpField* filterColumns, void** filterValues)
{
    if (lookup == nullptr)
        return 0;
    // The variables list takes no list argument from the lookup.
    CLookUpVariablesListCtrl list;
    CLookUpFilterDlg dialog(lookup, LK_DIALOG_ID, &list);
    if (filterColumns != nullptr && filterValues != nullptr)
        dialog.CreateFilterColsArray(filterColumns, filterValues);
    return FilterLookUpProcessImpl(&dialog);
}

int ColumnLookUpProcess(TagLookUp* lookup, TagLookUpField* filterColumns, void** filterValues)
{
    if (lookup == nullptr)
        return 0;
    // Same path as the filter lookup, but with a column list control.
    CColumnListCtrl list(lookup->ListArgument);
    CLookUpFilterDlg dialog(lookup, LK_DIALOG_ID, &list);
    if (filterColumns != nullptr && filterValues != nullptr)
        dialog.CreateFilterColsArray(filterColumns, filterValues);
    return FilterLookUpProcessImpl(&dialog);
}

int DbLookUpProcess(TagLookUp* lookup)
{
    if (lookup == nullptr)
        return 0;
    // The purchase-history list goes into a plain database dialog, not a filter dialog.
    CPurchHistListCtrl list(lookup->ListArgument);
    CDbLookDlg dialog(lookup, LK_DIALOG_ID, &list);
    return LookUpProcessImpl(&dialog);
}

int DirLookUpProcess(TagLookUp* lookup)
{
    // The directory and no-dictionary lookups are handed to their helpers with the standard dialog
    // id.
    return BwFxDirLookUpProcessHlp(lookup, LK_DIALOG_ID);
}

int DbNoDDLookUpProcess(TagLookUp* lookup)
{
    return BwFxDbNoDDLookUpProcessHlp(lookup, LK_DIALOG_ID);
}

// ---- forwarders

int LookUpProcessImpl(CEnhLookDlg* dialog)
{
    // Each forwarder below passes its argument through unchanged and returns the callee's result.
    return DuVaVeduUpProcessImpl(dialog);
}

int FilterLookUpProcessImpl(CFilterLookupDlg* dialog)
{
    return BwFxFilterLookUpProcessImpl(dialog);
}

int LookUpSendMsg(TagLookUp* lookup, int message)
{
    return DuVaVeduUpSendMsg(lookup, message);
}

int LookUpSwitch(long argument)
{
    return DuVaVeduUpSwitch(argument);
}

int LookUpReadRecord(long argument)
{
    return DuVaVeduUpReadRecord(argument);
}

int LookUpReadAtPosition(long argument)
{
    return DuVaVeduUpReadPos(argument);
}

int LookUpReadSearch(long argument)
{
    return DuVaVeduUpReadSearch(argument);
}

int LookUpGetDbRecords(long argument)
{
    return DuVaVeduUpGetDbRecords(argument);
}

int LookUpSeekPercRelative(long argument)
{
    return DuVaVeduUpSeekPercRelative(argument);
}

int LookUpGetPercRelative(long argument)
{
    return DuVaVeduUpGetPercRelative(argument);
}

int LookUpReadRecordCallback(TagLookUp* lookup)
{
    // The callbacks pass the lookup pointer itself as the long argument of the runners.
    return LookUpReadRecord(reinterpret_cast<long>(lookup));
}

int LookUpReadAtPositionCallback(TagLookUp* lookup)
{
    return LookUpReadAtPosition(reinterpret_cast<long>(lookup));
}

int LookUpReadSearchCallback(TagLookUp* lookup)
{
    return LookUpReadSearch(reinterpret_cast<long>(lookup));
}

namespace {

// The order a list shows on a sort index its run made (an active-only list
// opened on a text, CreateLookUpSortIndex): the index puts the filter
// column first and then repeats the segments of the key the list opened
// on, key 0 or key 1.
int OrderOfSortIndex(const TagLookUpData& d)
{
    // The key the list reads on is the sort index, and key 0 is the file's first key. Each key's
    // information is read into its own buffer.
    const bwps::Table file = bwps::Table::Lent(static_cast<bwps::FileNo>(d.FileId), d.Handle);
    std::vector<uint8_t> index(RECMAN_STAT_BUFFER, 0), first(RECMAN_STAT_BUFFER, 0);
    const auto* repeated = static_cast<const uint8_t*>(file.KeyInfo(index.data(), d.KeyNumber));
    const auto* code = static_cast<const uint8_t*>(file.KeyInfo(first.data(), 0));
    constexpr size_t kSegmentBytes = 16;
    // Without information on either key, the list is taken to show key 0's order.
    if (repeated == nullptr || code == nullptr)
        return 0;
    // Bytes 16 to 19 are the sort index's second segment, the first repeated key segment. Its
    // position and length words are compared with those of key 0's first segment. For example, if
    // key 0 begins at position 1 with length 8 and so does the repeated segment, the answer is 0;
    // otherwise it is 1.
    return std::memcmp(repeated + kSegmentBytes, code, 4) == 0 ? 0 : 1;
}

}  // namespace

int LookUpSwitchKey(void* lookup)
{
    // On a sort index of its run the list shows the order of key 0 or 1:
    // the first press goes to the other one, as on a file that needs no
    // index (a server's).
    auto* l = static_cast<TagLookUp*>(lookup);
    // Only a key number above 1, meaning a sort index, is replaced. Keys 0 and 1 are switched from
    // as they stand.
    if (l != nullptr && l->Data != nullptr && l->Data->Handle != 0 && l->Data->KeyNumber > 1)
        l->Data->KeyNumber = static_cast<uint16_t>(OrderOfSortIndex(*l->Data));
    return LookUpSwitch(reinterpret_cast<long>(lookup));
}

// ---- list services

int LookUpDeleteRecord(TagLookUp* lookup)
{
    // Deletion that is not allowed, or a lookup with no data, gets a beep and changes nothing.
    if (lookup == nullptr || lookup->DeleteAllowed == 0 || lookup->Data == nullptr) {
        FxBeep();
        return 0;
    }
    uint8_t colours[5] = {};
    SetColorSet(colours, 5);
    int choice = 1;
    // Yes is the first choice. A failed question, or any answer other than 1, leaves the record in
    // place and the list unrefreshed.
    if (AskMessage(bwps::msg::kDeleteHighlightedRecord, 0, &choice, "\x01Yes,No", colours, 0, 0, 0,
                   0, 0) != 0 ||
        choice != 1)
        return 0;
    TagLookUpData* d = lookup->Data;
    // The lookup's key buffer is handed to the delete and then copied back. This lets the lookup
    // keep whatever key the record manager leaves after the delete.
    bwps::KeyBuffer key;
    std::memcpy(key.bytes, d->KeyBuffer, sizeof d->KeyBuffer);
    const int st = bwps::Table::Lent(static_cast<bwps::FileNo>(d->FileId), d->Handle)
                       .Write(B_DELETE, d->Record, d->RecordLength, &key)
                       .status;
    std::memcpy(d->KeyBuffer, key.bytes, sizeof d->KeyBuffer);
    // An error is reported, but a refresh is still asked for, so the list is redrawn either way.
    if (st != 0)
        ReportRecordManagerError(st, 1, B_DELETE, d->FileId, 0);
    return LK_ANSWER_REFRESH;
}

int LookUpDeleteKey(void* lookup)
{
    return LookUpDeleteRecord(static_cast<TagLookUp*>(lookup));
}

bool CreateLookUpSortIndex(uint16_t handle, int fieldOffset, int fieldLength)
{
    // the caller's handle: the index goes on its file
    bwps::Table file = bwps::Table::Lent(bwps::FileNo::None, handle);
    // The first key number filled in here is the key the new index repeats. If it cannot be read,
    // no index is made.
    int key = 0, second = 0;
    if (!file.Keys(key, second).Ok())
        return false;
    std::vector<uint8_t> stat(RECMAN_STAT_BUFFER, 0);
    const auto* segment = static_cast<const uint8_t*>(file.KeyInfo(stat.data(), key));
    if (segment == nullptr)
        return false;
    // the key's segments: the first, then each further one while the one
    // before is segmented and the segment has a length
    std::vector<uint8_t> block(16, 0);
    auto word = [](const uint8_t* p) {
        uint16_t w;
        std::memcpy(&w, p, 2);
        return w;
    };
    // Positions count from 1, so a field at offset 10 with length 20 becomes position 11, length
    // 20.
    const uint16_t position = static_cast<uint16_t>(fieldOffset + 1);
    const uint16_t length = static_cast<uint16_t>(fieldLength);
    const uint16_t flags = KF_DUPLICATES | KF_MODIFIABLE | KF_SEGMENTED;
    std::memcpy(block.data(), &position, 2);
    std::memcpy(block.data() + 2, &length, 2);
    std::memcpy(block.data() + 4, &flags, 2);
    bool alternate = false;
    for (const uint8_t* s = segment;; s += 16) {
        std::vector<uint8_t> copy(s, s + 16);
        uint16_t f = word(copy.data() + 4);
        // Each copied segment drops its own duplicate, modifiable, 0x0008 and supplemental bits
        // and then takes duplicates and modifiable. Any other bit, the segmented bit among them,
        // is kept, so the last copied segment still ends the key.
        f = static_cast<uint16_t>(
            (f & ~(KF_DUPLICATES | KF_MODIFIABLE | 0x0008 | KF_SUPPLEMENTAL)) | KF_DUPLICATES |
            KF_MODIFIABLE);
        std::memcpy(copy.data() + 4, &f, 2);
        alternate = alternate || (f & KF_ALT_COLLATE) != 0;
        block.insert(block.end(), copy.begin(), copy.end());
        // The test uses the file's flags, not the copy's. It reads the length word of the next
        // 16-byte segment. For example, a key of two segments gives a block of 16 + 32 = 48 bytes.
        if ((word(s + 4) & KF_SEGMENTED) == 0 || word(s + 16 + 2) == 0)
            break;
    }
    // One segment with alternate collating is enough to append the default sequence once, after
    // all the segments.
    if (alternate) {
        uint8_t sequence[RECMAN_COLLATE_SIZE] = {};
        bwps::DefaultCollating(sequence);
        block.insert(block.end(), sequence, sequence + RECMAN_COLLATE_SIZE);
    }
    // The index goes on the caller's open file, and only its success is returned.
    return file.CreateIndex(block.data(), static_cast<int>(block.size())).Ok();
}

BWPS_ORDINAL(379, LookUpDeleteRecord);
BWPS_ORDINAL(4040, LookUpProcessDlg);
BWPS_ORDINAL(4041, FilterLookUpProcess);
BWPS_ORDINAL(4043, LookUpSendMsg);
BWPS_ORDINAL(4044, LookUpSwitch);
BWPS_ORDINAL(4045, LookUpReadRecord);
BWPS_ORDINAL(4046, LookUpReadAtPosition);
BWPS_ORDINAL(4047, LookUpReadSearch);
BWPS_ORDINAL(4048, LookUpGetDbRecords);
BWPS_ORDINAL(4049, LookUpSeekPercRelative);
BWPS_ORDINAL(4050, LookUpGetPercRelative);
BWPS_ORDINAL(4051, LookUpProcessImpl);
BWPS_ORDINAL(4052, FilterLookUpProcessImpl);
BWPS_ORDINAL(4053, LookUpProcess);
BWPS_ORDINAL(4054, DbNoDDLookUpProcess);
