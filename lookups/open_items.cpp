// Pick lists over open items: one account's open items of the payables or
// receivables file, plain (one row per item) or grouped (one row per
// document, its items summed; each advance entry a row of its own), and a
// customer's overdue open-invoice headers.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/open_items.h"
#include "bwps/ordinals.h"
#include "bwps/records/open_invoices.h"
#include "bwps/records/open_items.h"
#include "bwps/screen_utils.h"
#include "bwps/string_names.h"
#include "bwps/table.h"
#include "lookups/lookups_internal.h"
#include "recman.h"
#include "session/state_resets.h"

using bwps::FileNo;
using bwps::Table;
using namespace bwps::lookups;

namespace {

// The width of an account code as the records hold it; copies of a code keep one byte more for the
// terminator, and every comparison reads at most this many bytes.
constexpr int kCodeSize = sizeof(TagOpenItem::Customer);
// Only this many bytes of the document reference decide whether two items belong to the same
// group.
constexpr int kReferenceSize = 11;

// ---- open items

struct ItemsRun {
    // The account the run is limited to, cut to kCodeSize bytes and always terminated, so that
    // OfAccount can compare it with strncmp.
    char account[kCodeSize + 1];
    // Chooses between the plain and the grouped reader in ItemsRow, ItemsSearch and ItemsPosition.
    bool grouped;
    int fileId;
    // Read once when the list opens and handed to every summing of the run, so all rows of one
    // list are summed against the same day.
    int32_t today;
    unsigned long stored;  // position of the current group's row
};
// The state of the open-items list; FlyAPOpenItems clears and refills it before each list, and the
// row, search and position callbacks take the account, mode and group position from it.
ItemsRun g_items{};

// The bytes are copied into a local record, so the caller's buffer is never used in place as a
// TagOpenItem.
TagOpenItem Item(const void* record)
{
    TagOpenItem item;
    std::memcpy(&item, record, sizeof item);
    return item;
}

// A null account compares as the empty code.
bool OfAccount(const TagOpenItem& item, const char* account)
{
    return std::strncmp(item.Customer, account != nullptr ? account : "", kCodeSize) == 0;
}

bool SameReference(const TagOpenItem& a, const TagOpenItem& b)
{
    return std::strncmp(a.Document, b.Document, kReferenceSize) == 0;
}

// The key of the account's first item (or, raised, of the item after its
// last): the code in its 11 bytes.
void AccountKey(char* key, const char* account, bool past)
{
    // Clears 255 bytes, so the key buffer passed in must hold at least that many; the zero bytes
    // left after the code make B_GET_GE land on the account's first item.
    std::memset(key, 0, 255);
    // At most kCodeSize - 1 bytes of the code are copied, so the last byte of the code area is
    // still zero when it is raised below.
    if (account != nullptr)
        std::memcpy(key, account, strnlen(account, kCodeSize - 1));
    // Raising that last byte from 0 to 1 gives a key above the code followed by zero bytes, so
    // B_GET_GE lands past the account's items.
    if (past)
        key[kCodeSize - 1] = static_cast<char>(key[kCodeSize - 1] + 1);
}

int Get(int operation, uint16_t handle, char* key, TagOpenItem& item)
{
    return Table::Lent(FileNo::None, handle).Get(operation, key, &item, sizeof item).status;
}

// B_GET_POSITION answers the record's position in the first four bytes of the data buffer; they
// are read out with memcpy and widened, and *position is written only on status 0.
int Here(uint16_t handle, char* key, unsigned long* position)
{
    TagOpenItem buffer{};
    const int st =
        Table::Lent(FileNo::None, handle).Get(B_GET_POSITION, key, &buffer, sizeof buffer).status;
    if (st == 0) {
        uint32_t p = 0;
        std::memcpy(&p, &buffer, sizeof p);
        *position = p;
    }
    return st;
}

// The position goes into the first four bytes of the item buffer before B_GET_DIRECT, which reads
// the record there into the same buffer and makes it the current one for the next steps.
int ReadAt(uint16_t handle, char* key, unsigned long position, TagOpenItem& item)
{
    const uint32_t p = static_cast<uint32_t>(position);
    std::memcpy(&item, &p, sizeof p);
    return Get(B_GET_DIRECT, handle, key, item);
}

void Report(int status, int operation, int fileId)
{
    ReportRecordManagerError(status, 1, operation, fileId, 0);
}

// First (12) and last (13) of the account's items into the work record;
// end of file (9) when it has none.
int AccountEnd(int move, int fileId, uint16_t handle, const char* account, char* key,
               TagOpenItem& work)
{
    // For the last item the key is raised past the account; the record before the one found is
    // then the account's last, and when nothing lies past the account the file's last record is
    // taken.
    AccountKey(key, account, move == LK_MOVE_LAST);
    int st = Get(B_GET_GE, handle, key, work);
    if (move == LK_MOVE_LAST) {
        if (st == 0)
            st = Get(B_GET_PREVIOUS, handle, key, work);
        else if (st == B_END_OF_FILE)
            st = Get(B_GET_LAST, handle, key, work);
    }
    // End of file is not reported; B_KEY_NOT_FOUND is reported but answered as end of file, so
    // callers see one status for an account without items.
    if (st != 0) {
        if (st != B_END_OF_FILE)
            Report(st, B_GET_GE, fileId);
        return st == B_KEY_NOT_FOUND ? B_END_OF_FILE : st;
    }
    // The record reached may belong to a neighbouring account; it counts only when its code
    // matches, otherwise the account has no items.
    return OfAccount(work, account) ? 0 : B_END_OF_FILE;
}

// The first item of the group the work record belongs to (itself for an
// advance entry); the file stands on it.
int GroupStart(int fileId, uint16_t handle, const char* account, char* key, TagOpenItem& work)
{
    // An advance entry is never joined to its neighbours, so it already is its group's first item
    // and the file stays where it is.
    if (IsAdvanceEntry(&work))
        return 0;
    const TagOpenItem row = work;
    TagOpenItem before{};
    int st;
    // The empty loop steps back until another account, an advance entry or another reference is
    // read. Example: items X1, X2, X3 of reference X with the work record on X3: the reads give
    // X2, X1, then Y (or end of file), and the loop stops.
    while ((st = Get(B_GET_PREVIOUS, handle, key, before)) == 0 && OfAccount(before, account) &&
           !IsAdvanceEntry(&before) && SameReference(before, row)) {
    }
    // Having run off the front of the file, the group begins with the file's first record;
    // otherwise the file stands one record before the group, and the next record is its first (in
    // the example, X1 after Y).
    if (st == B_END_OF_FILE) {
        st = Get(B_GET_FIRST, handle, key, work);
    } else if (st == 0) {
        st = Get(B_GET_NEXT, handle, key, work);
    } else {
        Report(st, B_GET_PREVIOUS, fileId);
        return st;
    }
    if (st != 0)
        Report(st, B_GET_NEXT, fileId);
    return st;
}

// Sums the group of the row record and puts the file back on the row.
int SumGroup(int fileId, uint16_t handle, int32_t today, char* key, void* record,
             unsigned long stored)
{
    // The summing works on a copy, so the record is changed only when the summing read succeeds.
    TagOpenItem row = Item(record);
    int st = ReadAdvanceOpenItems(fileId, handle, key, today, &row);
    if (st != 0)
        return st;
    std::memcpy(record, &row, sizeof row);
    TagOpenItem work{};
    // Reading the stored position again leaves the file on the group's first item, wherever the
    // summing read left it.
    st = ReadAt(handle, key, stored, work);
    if (st != 0)
        Report(st, B_GET_DIRECT, fileId);
    return st;
}

int ItemsRow(TagLookUp* l)
{
    TagLookUpData* d = l->Data;
    // Both readers take the move from the lookup data; in grouped mode the group position in
    // g_items.stored carries over from one call to the next.
    if (g_items.grouped)
        return FlyAPOpenItemsReadEx(d->Move, g_items.fileId, d->Handle, g_items.today,
                                    g_items.account, d->KeyBuffer, d->Record, &g_items.stored);
    return FlyAPOpenItemsRead(d->Move, g_items.fileId, d->Handle, g_items.account, d->KeyBuffer,
                              d->Record);
}

// A search lands on the first row of the account at or after the text; in
// grouped mode on the row of the group found.
int ItemsSearch(TagLookUp* l)
{
    TagLookUpData* d = l->Data;
    TagOpenItem work{};
    int st = Get(B_GET_GE, d->Handle, d->KeyBuffer, work);
    if (st != 0) {
        if (st != B_END_OF_FILE && st != B_KEY_NOT_FOUND)
            Report(st, B_GET_GE, g_items.fileId);
        return LK_NOT_FOUND;
    }
    // For a start text the key buffer holds the account in its first kCodeSize bytes and the text
    // after them; landing on another account means nothing of this account lies at or after the
    // text.
    if (!OfAccount(work, g_items.account))
        return LK_NOT_FOUND;
    if (g_items.grouped) {
        // A group's row is its first item, so the item found is moved back to its group's start,
        // whose position becomes the group position before the summing.
        if (GroupStart(g_items.fileId, d->Handle, g_items.account, d->KeyBuffer, work) != 0 ||
            Here(d->Handle, d->KeyBuffer, &g_items.stored) != 0)
            return LK_NOT_FOUND;
        std::memcpy(d->Record, &work, sizeof work);
        return SumGroup(g_items.fileId, d->Handle, g_items.today, d->KeyBuffer, d->Record,
                        g_items.stored) == 0
                   ? LK_FOUND
                   : LK_NOT_FOUND;
    }
    std::memcpy(d->Record, &work, sizeof work);
    return LK_FOUND;
}

// Slots A and B: the record position, or in grouped mode the group's.
int ItemsPosition(TagLookUp* l)
{
    TagLookUpData* d = l->Data;
    switch (d->Move) {
        case LK_KEEP_A:
        case LK_KEEP_B: {
            uint32_t& slot = d->Move == LK_KEEP_A ? d->SlotA : d->SlotB;
            if (g_items.grouped) {
                // In grouped mode the slot keeps the group's first-item position, so going back to
                // it re-reads and re-sums the whole group.
                slot = static_cast<uint32_t>(g_items.stored);
                return 0;
            }
            unsigned long position = 0;
            const int st = Here(d->Handle, d->KeyBuffer, &position);
            if (st == 0)
                slot = static_cast<uint32_t>(position);
            return st;
        }
        case LK_BACK_A:
        case LK_BACK_B: {
            const uint32_t slot = d->Move == LK_BACK_A ? d->SlotA : d->SlotB;
            // A slot of zero is taken as never kept.
            if (slot == 0)
                return B_INVALID_POSITIONING;
            TagOpenItem work{};
            int st = ReadAt(d->Handle, d->KeyBuffer, slot, work);
            if (st != 0)
                return st;
            std::memcpy(d->Record, &work, sizeof work);
            if (!g_items.grouped)
                return 0;
            // the group's row is its sum, as it was shown
            g_items.stored = slot;
            // SumGroup reads the slot again, so the file ends on the restored group's first item,
            // the place g_items.stored now names for the next step.
            return SumGroup(g_items.fileId, d->Handle, g_items.today, d->KeyBuffer, d->Record,
                            slot);
        }
        default:
            // Any other move is no positioning request and is answered with 1.
            return 1;
    }
}

// ---- overdue open-invoice headers

struct OverdueRun {
    // The customer of the current overdue list, cut to kCodeSize bytes and terminated.
    char customer[kCodeSize + 1];
    int32_t today;
    int fileId;
};
OverdueRun g_overdue{};

bool Overdue(const TagOpenInvoiceHdr& h)
{
    // Due strictly before today and a balance less discount above zero; a header due today is not
    // overdue.
    return h.DueDate < g_overdue.today && h.BalanceLessDiscount > 0;
}

bool OfCustomer(const TagOpenInvoiceHdr& h)
{
    return std::strncmp(h.Customer, g_overdue.customer, kCodeSize) == 0;
}

int GetHeader(int operation, uint16_t handle, char* key, TagOpenInvoiceHdr& h)
{
    return Table::Lent(FileNo::None, handle).Get(operation, key, &h, sizeof h).status;
}

// From the record read, steps the same way over the customer's headers
// that are not overdue; 9 past the customer's last (the file put back on
// the customer's side).
int SkipToOverdue(int move, uint16_t handle, char* key, TagOpenInvoiceHdr& h, int st)
{
    // The direction that undoes a step; the NEXT and PREVIOUS move codes are passed straight to
    // the record manager as operations.
    const int back = move == LK_MOVE_NEXT ? LK_MOVE_PREVIOUS : LK_MOVE_NEXT;
    // The loop also ends on a read error or on a header of another customer.
    while (st == 0 && OfCustomer(h) && !Overdue(h))
        st = GetHeader(move, handle, key, h);
    if (st == B_END_OF_FILE)
        return st;
    if (st != 0) {
        Report(st, move, g_overdue.fileId);
        return st;
    }
    if (OfCustomer(h))
        return 0;
    // The step left the customer: one step back keeps the file on the customer's side, so a step
    // the other way starts from one of its headers; the record read back is thrown away.
    TagOpenInvoiceHdr kept{};
    const int again = GetHeader(back, handle, key, kept);
    if (again != 0 && again != B_END_OF_FILE)
        Report(again, back, g_overdue.fileId);
    return B_END_OF_FILE;
}

int OverdueRow(TagLookUp* l)
{
    TagLookUpData* d = l->Data;
    TagOpenInvoiceHdr h{};
    int st;
    switch (d->Move) {
        case LK_MOVE_NEXT:
        case LK_MOVE_PREVIOUS:
            // Each step is followed by skipping in the same direction, so the rows read this way
            // are only overdue headers of the customer.
            st = GetHeader(d->Move, d->Handle, d->KeyBuffer, h);
            st = SkipToOverdue(d->Move, d->Handle, d->KeyBuffer, h, st);
            break;
        case LK_MOVE_FIRST:
            // The customer's code with zero bytes after it: GE gives the customer's first header
            // or the first one after it; end of file goes on to SkipToOverdue, which answers it
            // unchanged.
            AccountKey(d->KeyBuffer, g_overdue.customer, false);
            st = GetHeader(B_GET_GE, d->Handle, d->KeyBuffer, h);
            if (st != 0 && st != B_END_OF_FILE) {
                Report(st, B_GET_GE, g_overdue.fileId);
                return st;
            }
            st = SkipToOverdue(LK_MOVE_NEXT, d->Handle, d->KeyBuffer, h, st);
            break;
        case LK_MOVE_LAST:
            // The raised key: the header before the first one past the customer is its last, and
            // with none past it the file's last header; the skip then runs backwards.
            AccountKey(d->KeyBuffer, g_overdue.customer, true);
            st = GetHeader(B_GET_GE, d->Handle, d->KeyBuffer, h);
            if (st == 0) {
                st = GetHeader(B_GET_PREVIOUS, d->Handle, d->KeyBuffer, h);
            } else if (st == B_END_OF_FILE || st == B_KEY_NOT_FOUND) {
                st = GetHeader(B_GET_LAST, d->Handle, d->KeyBuffer, h);
            } else {
                Report(st, B_GET_GE, g_overdue.fileId);
                return st;
            }
            st = SkipToOverdue(LK_MOVE_PREVIOUS, d->Handle, d->KeyBuffer, h, st);
            break;
        default:
            return B_INVALID_OPERATION;
    }
    // Only a successful read changes the row, so on end of file the list keeps its last one.
    if (st == 0)
        std::memcpy(d->Record, &h, sizeof h);
    return st;
}

int OverdueSearch(TagLookUp* l)
{
    TagLookUpData* d = l->Data;
    TagOpenInvoiceHdr h{};
    // The typed text is the key; the answer is the first overdue header of the customer at or
    // after it, or not found.
    int st = GetHeader(B_GET_GE, d->Handle, d->KeyBuffer, h);
    if (st != 0 && st != B_END_OF_FILE && st != B_KEY_NOT_FOUND)
        Report(st, B_GET_GE, g_overdue.fileId);
    if (st != 0)
        return LK_NOT_FOUND;
    if (SkipToOverdue(LK_MOVE_NEXT, d->Handle, d->KeyBuffer, h, st) != 0)
        return LK_NOT_FOUND;
    std::memcpy(d->Record, &h, sizeof h);
    return LK_FOUND;
}

}  // namespace

int FlyAPOpenItemsRead(int move, int fileId, uint16_t handle, const char* account, char* key,
                       void* record)
{
    TagOpenItem work{};
    int st;
    switch (move) {
        case LK_MOVE_NEXT:
        case LK_MOVE_PREVIOUS: {
            st = Get(move, handle, key, work);
            if (st == B_END_OF_FILE)
                return st;
            if (st != 0) {
                Report(st, move, fileId);
                return st;
            }
            // The step left the account: it is undone (its status ignored) so the file stays on
            // the account's edge, and end of file is answered.
            if (!OfAccount(work, account)) {
                TagOpenItem kept{};
                Get(move == LK_MOVE_NEXT ? LK_MOVE_PREVIOUS : LK_MOVE_NEXT, handle, key, kept);
                return B_END_OF_FILE;
            }
            break;
        }
        case LK_MOVE_FIRST:
        case LK_MOVE_LAST:
            st = AccountEnd(move, fileId, handle, account, key, work);
            if (st != 0)
                return st;
            break;
        default:
            return B_INVALID_OPERATION;
    }
    // The caller's record is written only on success.
    std::memcpy(record, &work, sizeof work);
    return 0;
}

int FlyAPOpenItemsReadEx(int move, int fileId, uint16_t handle, int today, const char* account,
                         char* key, void* record, unsigned long* stored)
{
    // Without a caller's slot the group position is kept only for this call.
    unsigned long own = 0;
    unsigned long& at = stored != nullptr ? *stored : own;
    TagOpenItem work{};
    int st;
    switch (move) {
        case LK_MOVE_FIRST:
            // The account's first item always starts a group, since the record before it belongs
            // to another account.
            st = AccountEnd(move, fileId, handle, account, key, work);
            break;
        case LK_MOVE_LAST:
            // The last item is moved to the first item of its group, where a group's row stands.
            st = AccountEnd(move, fileId, handle, account, key, work);
            if (st == 0)
                st = GroupStart(fileId, handle, account, key, work);
            break;
        case LK_MOVE_NEXT: {
            // The file is put on the current group's first item before stepping, so the step
            // starts from the row shown whatever reads moved the file since.
            st = ReadAt(handle, key, at, work);
            if (st != 0) {
                Report(st, B_GET_DIRECT, fileId);
                return st;
            }
            const TagOpenItem row = work;
            // Skips the rest of the current group, stopping at another account, another reference
            // or an advance entry; a row that is itself an advance entry stops at the first step.
            // Example: X1, X2, Y1 with the position on X1: X2 is read, then Y1, and the step ends
            // on Y1.
            while ((st = Get(B_GET_NEXT, handle, key, work)) == 0 && OfAccount(work, account) &&
                   !IsAdvanceEntry(&work) && !IsAdvanceEntry(&row) && SameReference(work, row)) {
            }
            if (st == 0 && !OfAccount(work, account))
                st = B_END_OF_FILE;
            // On failure the file is put back on the current group so another step can start from
            // there; `at` keeps the old group.
            if (st != 0) {
                if (st != B_END_OF_FILE)
                    Report(st, B_GET_NEXT, fileId);
                TagOpenItem kept{};
                const int back = ReadAt(handle, key, at, kept);
                if (back != 0)
                    Report(back, B_GET_DIRECT, fileId);
                return st;
            }
            break;
        }
        case LK_MOVE_PREVIOUS: {
            st = ReadAt(handle, key, at, work);
            if (st != 0) {
                Report(st, B_GET_DIRECT, fileId);
                return st;
            }
            // One step back from the group's first item reaches the last item of the previous
            // group, which GroupStart walks back to its first item.
            st = Get(B_GET_PREVIOUS, handle, key, work);
            if (st == 0 && !OfAccount(work, account))
                st = B_END_OF_FILE;
            if (st == 0)
                st = GroupStart(fileId, handle, account, key, work);
            if (st != 0) {
                if (st != B_END_OF_FILE)
                    Report(st, B_GET_PREVIOUS, fileId);
                TagOpenItem kept{};
                ReadAt(handle, key, at, kept);
                return st;
            }
            break;
        }
        default:
            return B_INVALID_OPERATION;
    }
    if (st != 0)
        return st;
    // The new row's position becomes the group position before the summing, so ItemsPosition and
    // the next step start from the new group.
    st = Here(handle, key, &at);
    if (st != 0) {
        Report(st, B_GET_POSITION, fileId);
        return st;
    }
    std::memcpy(record, &work, sizeof work);
    // The row's amounts are replaced by the sums of its group.
    return SumGroup(fileId, handle, today, key, record, at);
}

int FlyAPOpenItems(const char* account, const char* startText, short grouped, uint16_t handle,
                   void* record, int fileId, uint16_t row, uint16_t column, uint16_t height,
                   uint16_t width)
{
    // The file's key numbers are saved and set back after the list, which reads by key 1.
    int savedKey = 0, savedSecond = 0;
    Table file = Table::Lent(FileNo::PayablesOpenItems, handle);
    file.Keys(savedKey, savedSecond);
    g_items = ItemsRun{};
    // snprintf cuts the account to kCodeSize bytes and always terminates it; null becomes the
    // empty code.
    std::snprintf(g_items.account, sizeof g_items.account, "%s", account != nullptr ? account : "");
    g_items.grouped = grouped != 0;
    g_items.fileId = fileId;
    g_items.today = FxToday();
    char title[65] = {};
    FxLoadString(bwps::str::kOpenItemsTitle, sizeof title, title);
    // the dictionary of the payables file serves both files
    std::vector<TagLookUpField> columns;
    std::vector<TagLookUpField> filter;
    // A missing dictionary column ends the call with 0 before any list is shown.
    if (!LoadColumns(FileNo::PayablesOpenItems, {2, 5, 15, 17, 11, 10, 9, 6}, columns) ||
        !LoadColumns(FileNo::PayablesOpenItems, {1}, filter))
        return 0;
    FxForm form{};
    SetupStandardScreen(&form, 0, 0);
    TagLookUp lookup{};
    TagLookUpData data{};
    uint8_t work[32] = {};
    TagOpenItem buffer{};
    data.FileId = static_cast<uint16_t>(fileId);
    data.KeyNumber = 1;
    data.RecordLength = sizeof buffer;
    data.Handle = handle;
    data.Record = &buffer;
    file.SetKey(1);
    SetColorSet(lookup.Colours, 3);
    lookup.Row = row;
    lookup.Column = column;
    lookup.Height = height;
    lookup.Width = width;
    lookup.Title = title;
    lookup.SearchPrompt = "Search :";
    lookup.Columns = columns.data();
    lookup.Data = &data;
    lookup.WorkArea = work;
    lookup.Form = &form;
    lookup.Read = ItemsRow;
    lookup.Search = ItemsSearch;
    lookup.ReadAtPosition = ItemsPosition;
    lookup.Print = PrintLookUpList;
    // key 1 begins with the account: a start text searches within it
    if (startText != nullptr && startText[0] != '\0') {
        // The key is the account code, zero-filled to kCodeSize bytes, then the text. Example:
        // account "AB" and text "INV" give "AB", zero bytes up to kCodeSize, then "INV", and the
        // list starts at the first of AB's items at or after that key.
        AccountKey(data.KeyBuffer, g_items.account, false);
        std::snprintf(data.KeyBuffer + kCodeSize, sizeof data.KeyBuffer - kCodeSize, "%s",
                      startText);
        lookup.StartMode = LK_START_SEARCH;
    } else {
        lookup.StartMode = LK_START_FIRST;
    }
    // The value for filter column 1 is the account code, terminated.
    char value[kCodeSize + 1] = {};
    std::memcpy(value, g_items.account, kCodeSize);
    void* values[1] = {value};
    const int picked = FilterLookUpProcess(&lookup, filter.data(), values);
    // The record is written only on a pick; in grouped mode it holds the group's summed row.
    if (picked && record != nullptr)
        std::memcpy(record, &buffer, sizeof buffer);
    file.SetKey(savedKey, savedSecond);
    return picked ? 1 : 0;
}

int FlyOpenInvoiceHeaders(const char* customer, int restorePosition, uint16_t handle, void* record,
                          uint16_t row, uint16_t column, uint16_t height, uint16_t width,
                          int fileId)
{
    // Cleared before each list so no customer or date of an earlier list remains.
    g_overdue = OverdueRun{};
    std::snprintf(g_overdue.customer, sizeof g_overdue.customer, "%s",
                  customer != nullptr ? customer : "");
    g_overdue.today = FxToday();
    g_overdue.fileId = fileId;
    Settings s;
    s.file = static_cast<FileNo>(fileId);
    s.recordLength = sizeof(TagOpenInvoiceHdr);
    char title[65] = {};
    char format[65] = {};
    FxLoadString(bwps::str::kOverdueInvoicesTitle, sizeof format, format);
    // The loaded text is used as the format, with the customer code as its argument.
    std::snprintf(title, sizeof title, format, g_overdue.customer);
    s.titleText = title;
    s.startType = LOOKUP_OVERDUE_INVOICES;
    s.documentStart = true;
    s.columns = {10, 18, 2, 12};
    s.rowReader = OverdueRow;
    s.search = OverdueSearch;
    s.f8f9 = Keys::Left;
    s.shiftF9 = Switch::Left;
    s.keepF5 = true;
    s.formOptions = 0;
    s.formList = 0;
    s.lastPickType = LOOKUP_OVERDUE_INVOICES;
    s.stays = Stays::Always;
    s.captionId = 526;
    s.print = PrintLookUpList;
    // The customer goes in both as the start text and, with column 1, as the filter value.
    Call c{customer, restorePosition, handle, record, row, column, height, width, nullptr};
    c.filterColumn = 1;
    c.filterValue = g_overdue.customer;
    return RunStandard(s, c);
}

BWPS_ORDINAL(686, FlyAPOpenItems);
BWPS_ORDINAL(687, FlyAPOpenItemsRead);
BWPS_ORDINAL(688, FlyAPOpenItemsReadEx);

namespace {
// Registered when the module is initialised; the reset clears both runs whenever the session's
// state resets are run.
[[maybe_unused]] const bool kStateReset = bwps::session::AddStateReset([] {
    g_items = ItemsRun{};
    g_overdue = OverdueRun{};
});
}  // namespace
