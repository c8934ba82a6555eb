// The warehouses a user may use: marks in the warehouse list written back
// as access records.
#include "bwps/user_access.h"
#include "bwps/files.h"

#include <cstdio>
#include <cstring>

#include <bwps/message_names.h>
#include "bwps/catalogue.h"
#include "bwps/dictionary.h"
#include "bwps/messages.h"
#include "bwps/neighbours.h"
#include "bwps/screen_utils.h"
#include "bwps/table.h"
#include "recman.h"
#include "session/ui/upper_entries.h"
#include "text_encoding.h"

namespace {

using bwps::FileNo;
using bwps::KeyBuffer;
using bwps::Status;

// The access record is only the key: 15 bytes of user id followed by 4 of warehouse id, as
// BuildAccessKey lays them out. InsertAccess copies key_ straight into it.
constexpr int kAccessSize = 19;

// Reports a failure under the operation the screen names for it.
void ReportAs(const Status& s, int operation, FileNo file)
{
    // Keeps the failing status but reports it under the given operation and file rather than those
    // it carried.
    Status{s.status, operation, file}.Report(1, 0);
}

uint8_t& Mark(uint8_t* warehouse)
{
    return warehouse[WAREHOUSE_MARK_OFFSET];
}

// A warehouse record starts with its 4-character id, followed by a 40-character name at offset 4;
// the precisions stop at those widths even where the fields hold no terminator.
void FormatWarehouse(LookUpDefinition*, const void* record, char* text, int size)
{
    const auto* w = static_cast<const uint8_t*>(record);
    std::snprintf(text, static_cast<size_t>(size), "%c %-4.4s %-40.40s",
                  bwps::encoding::ShownMark(w[WAREHOUSE_MARK_OFFSET]),
                  reinterpret_cast<const char*>(w), reinterpret_cast<const char*>(w + 4));
}

int ToggleKey(LookUpDefinition* list)
{
    // FillList sets Caller to the table that owns the list.
    auto* table = static_cast<CUserAccessTable*>(list->Caller);
    // An empty list has no current row to toggle.
    if (list->RowCount < 1)
        return 0;
    const auto* record = static_cast<const uint8_t*>(list->Record);
    // The 5-byte zeroed buffer ends the 4-byte id with a terminator, so ToggleMark's strnlen stops
    // within it.
    char id[5] = {};
    std::memcpy(id, record, 4);
    table->ToggleMark(id);
    // The list is redrawn so the row shows the flipped mark.
    bwps::session::SendLookupList(list, LOOKUP_REDRAW);
    return 0;
}

int AllKey(LookUpDefinition* list)
{
    auto* table = static_cast<CUserAccessTable*>(list->Caller);
    // The preset 3 is neither answer below, so a dismissed question changes no mark; only 1 (mark
    // all) or 2 (clear all) act.
    int choice = 3;
    AskMessage(bwps::msg::kMarkAll, MESSAGE_DEFAULT_CONTEXT, &choice, nullptr,
               LibraryColorSets() + 25, 0, 0, 0, 0, 0);
    if (choice == 1 || choice == 2) {
        table->MarkAll(choice == 1);
        bwps::session::SendLookupList(list, LOOKUP_REDRAW);
    }
    return 0;
}

int AcceptKey(LookUpDefinition* list)
{
    // FillList returns Picked as its result.
    list->Picked = 1;
    return 1;
}

}  // namespace

CUserAccessTable::CUserAccessTable() : access_{}, userId_{}, key_{}, warehouse_{}, listResult_(0) {}

CUserAccessTable::CUserAccessTable(const char* userId) : CUserAccessTable()
{
    // A null id leaves userId_ all zeros, and SaveMarks refuses to save for such a table.
    if (userId != nullptr)
        std::memcpy(userId_, userId, strnlen(userId, sizeof userId_));
}

CUserAccessTable::~CUserAccessTable()
{
    // Both files are closed whether or not they were opened.
    CloseAccessFile();
    CloseWarehouseFile();
}

int CUserAccessTable::OpenAccessFile()
{
    // An open file returns 0 without reopening, so the methods below can call this before every
    // use.
    if (accessFile_.IsOpen())
        return 0;
    return accessFile_.Open(0).status;
}

int CUserAccessTable::CloseAccessFile()
{
    accessFile_.Close();
    return 0;
}

bool CUserAccessTable::OpenWarehouseFile()
{
    if (warehouseFile_.IsOpen())
        return true;
    const Status s = warehouseFile_.Open(1024);
    s.Report(1, 0);
    return s.Ok();
}

int CUserAccessTable::CloseWarehouseFile()
{
    warehouseFile_.Close();
    return 0;
}

void CUserAccessTable::BuildAccessKey(const char* userId, const void* warehouse)
{
    // Clearing first leaves zeros after a short user id and, with no warehouse, zeros in bytes 15
    // to 18. That gives the lowest key for the user, which DeleteUserAccess searches from.
    std::memset(key_, 0, sizeof key_);
    std::memcpy(key_, userId, strnlen(userId, 15));
    if (warehouse != nullptr)
        std::memcpy(key_ + 15, warehouse, 4);
}

int CUserAccessTable::FindAccess()
{
    KeyBuffer key;
    std::memcpy(key.bytes, key_, sizeof key_);
    // Returns 0 when the user has the warehouse and B_KEY_NOT_FOUND when not; the record read goes
    // into access_.
    return accessFile_.Get(B_GET_EQUAL, key.bytes, access_, kAccessSize).status;
}

int CUserAccessTable::InsertAccess(const void* warehouse)
{
    BuildAccessKey(userId_, warehouse);
    std::memcpy(access_, key_, kAccessSize);
    KeyBuffer key;
    const Status s = accessFile_.Write(B_INSERT, access_, kAccessSize, &key);
    s.Report(1, 0);
    return s.status;
}

int CUserAccessTable::DeleteUserAccess()
{
    // Any failed open is returned as B_FILE_NOT_OPEN, whatever its own status was.
    if (OpenAccessFile() != 0)
        return B_FILE_NOT_OPEN;
    BuildAccessKey(userId_, nullptr);
    KeyBuffer key;
    std::memcpy(key.bytes, key_, 15);
    // Each pass finds the first record at or after the user's prefix, deletes it while its first
    // 15 bytes still match, and searches again. With user AB holding W001 and W002, both are
    // deleted, and the third search lands on another user or at the end.
    Status s = accessFile_.Get(B_GET_GE, key.bytes, access_, kAccessSize);
    while (s.Ok() && std::memcmp(access_, key_, 15) == 0) {
        s = accessFile_.Write(B_DELETE, access_, kAccessSize, &key);
        if (!s.Ok())
            break;
        key.Clear();
        std::memcpy(key.bytes, key_, 15);
        s = accessFile_.Get(B_GET_GE, key.bytes, access_, kAccessSize);
    }
    // Reaching the end of the file only means no record followed the last one deleted.
    if (s.Ok() || s.Is(B_END_OF_FILE))
        return 0;
    ReportAs(s, B_GET_GE, FileNo::UserWarehouses);
    return s.status;
}

bool CUserAccessTable::LoadMarks()
{
    if (!OpenWarehouseFile() || OpenAccessFile() != 0)
        return false;
    KeyBuffer key;
    // The warehouse file is walked in key order, and each mark is rewritten from the access file,
    // so the marks the list later shows are this user's current access.
    Status s = warehouseFile_.Get(B_GET_FIRST, key.bytes, warehouse_, WAREHOUSE_RECORD_SIZE);
    while (s.Ok()) {
        BuildAccessKey(userId_, warehouse_);
        const int found = FindAccess();
        if (found == 0)
            Mark(warehouse_) = WAREHOUSE_MARK;
        else if (found == B_KEY_NOT_FOUND)
            Mark(warehouse_) = ' ';
        else {
            ReportAs(Status{found}, B_GET_EQUAL, FileNo::UserWarehouses);
            return false;
        }
        // The mark is written back into the warehouse record because the list reads its rows from
        // that file.
        const Status updated =
            warehouseFile_.Write(B_UPDATE, warehouse_, WAREHOUSE_RECORD_SIZE, &key);
        if (!updated.Ok()) {
            updated.Report(1, 0);
            return false;
        }
        s = warehouseFile_.Get(B_GET_NEXT, key.bytes, warehouse_, WAREHOUSE_RECORD_SIZE);
    }
    if (s.Is(B_END_OF_FILE))
        return true;
    ReportAs(s, B_GET_NEXT, FileNo::Warehouses);
    return false;
}

bool CUserAccessTable::SaveMarks()
{
    // Without a user id there is nothing to save under.
    if (userId_[0] == '\0' || !OpenWarehouseFile())
        return false;
    // All of the user's access records are removed first, and one is inserted for each marked
    // warehouse. An insert that fails returns false and keeps the inserts made before it.
    if (DeleteUserAccess() != 0)
        return false;
    KeyBuffer key;
    Status s = warehouseFile_.Get(B_GET_FIRST, key.bytes, warehouse_, WAREHOUSE_RECORD_SIZE);
    while (s.Ok()) {
        if (Mark(warehouse_) == WAREHOUSE_MARK && InsertAccess(warehouse_) != 0)
            return false;
        s = warehouseFile_.Get(B_GET_NEXT, key.bytes, warehouse_, WAREHOUSE_RECORD_SIZE);
    }
    if (s.Is(B_END_OF_FILE))
        return true;
    ReportAs(s, B_GET_NEXT, FileNo::Warehouses);
    return false;
}

int CUserAccessTable::ToggleMark(const char* warehouseId)
{
    if (!OpenWarehouseFile())
        return B_FILE_NOT_OPEN;
    // The current key number and position are kept because the list is walking this file. The
    // lookup switches to key 0 by warehouse id, and both are restored afterwards so the list
    // carries on from its row.
    const int key0 = warehouseFile_.Key();
    uint32_t position = 0;
    const bool saved = warehouseFile_.Remember(position).Ok();
    KeyBuffer key;
    std::memcpy(key.bytes, warehouseId, strnlen(warehouseId, 4));
    warehouseFile_.SetKey(0);
    Status s = warehouseFile_.Get(B_GET_EQUAL, key.bytes, warehouse_, WAREHOUSE_RECORD_SIZE);
    if (s.Ok()) {
        // The mark flips between the mark byte and a blank; any other byte becomes the mark.
        Mark(warehouse_) =
            Mark(warehouse_) == WAREHOUSE_MARK ? uint8_t{' '} : uint8_t{WAREHOUSE_MARK};
        s = warehouseFile_.Write(B_UPDATE, warehouse_, WAREHOUSE_RECORD_SIZE, &key);
    }
    if (!s.Ok())
        ReportAs(s, B_UPDATE, FileNo::Warehouses);
    warehouseFile_.SetKey(key0);
    // The position is recalled only if Remember succeeded.
    if (saved)
        warehouseFile_.Recall(position);
    return s.status;
}

int CUserAccessTable::MarkAll(bool mark)
{
    if (!OpenWarehouseFile())
        return B_FILE_NOT_OPEN;
    const uint8_t wanted = mark ? uint8_t{WAREHOUSE_MARK} : uint8_t{' '};
    KeyBuffer key;
    Status s = warehouseFile_.Get(B_GET_FIRST, key.bytes, warehouse_, WAREHOUSE_RECORD_SIZE);
    while (s.Ok()) {
        // Only records whose mark differs are rewritten.
        if (Mark(warehouse_) != wanted) {
            Mark(warehouse_) = wanted;
            s = warehouseFile_.Write(B_UPDATE, warehouse_, WAREHOUSE_RECORD_SIZE, &key);
            if (!s.Ok()) {
                s.Report(1, 0);
                return s.status;
            }
        }
        s = warehouseFile_.Get(B_GET_NEXT, key.bytes, warehouse_, WAREHOUSE_RECORD_SIZE);
    }
    // Reaching the end means every record was seen.
    return s.Is(B_END_OF_FILE) ? 0 : s.status;
}

int CUserAccessTable::FillList()
{
    // Reset first so that each early return yields 0.
    listResult_ = 0;
    TagColumnDefinition columns[3];
    // The list is not shown unless the column definitions of the warehouse file can be read.
    if (GetColumnDefinitions("BPOSWHSE.DB", sizeof columns, columns, 1, 2, 0) != 0)
        return 0;
    if (!OpenWarehouseFile())
        return 0;
    LookUpDefinition list{};
    list.Row = 6;
    list.Column = 7;
    list.Height = 10;
    list.Width = 64;
    list.Title = " Warehouses ";
    list.ColourSet = 3;
    // The list reads the warehouse file into warehouse_, the same buffer the mark methods fill,
    // which is why ToggleMark restores the file position.
    list.File = &warehouseFile_;
    list.RecordLength = WAREHOUSE_RECORD_SIZE;
    list.Record = warehouse_;
    list.FormatRecord = FormatWarehouse;
    // Space toggles the current row, F8 marks or clears all of them, and F10 accepts the list.
    list.Keys[0] = {' ', ToggleKey};
    list.Keys[1] = {FX_KEY_F8, AllKey};
    list.Keys[2] = {FX_KEY_F10, AcceptKey};
    list.Caller = this;
    // Without the lookup entries this returns 0 and Picked stays 0.
    bwps::session::RunLookupListDialog(&list, 0);
    listResult_ = list.Picked;
    return listResult_;
}
