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

namespace {

using bwps::FileNo;
using bwps::KeyBuffer;
using bwps::Status;

constexpr int kAccessSize = 19;

// Reports a failure under the operation the screen names for it.
void ReportAs(const Status& s, int operation, FileNo file)
{
    Status{s.status, operation, file}.Report(1, 0);
}

uint8_t& Mark(uint8_t* warehouse)
{
    return warehouse[WAREHOUSE_MARK_OFFSET];
}

void FormatWarehouse(LookUpDefinition*, const void* record, char* text, int size)
{
    const auto* w = static_cast<const uint8_t*>(record);
    std::snprintf(text, static_cast<size_t>(size), "%s %-4.4s %-40.40s",
                  w[WAREHOUSE_MARK_OFFSET] == WAREHOUSE_MARK ? "[x]" : "[ ]",
                  reinterpret_cast<const char*>(w), reinterpret_cast<const char*>(w + 4));
}

int ToggleKey(LookUpDefinition* list)
{
    auto* table = static_cast<CUserAccessTable*>(list->Caller);
    if (list->RowCount < 1)
        return 0;
    const auto* record = static_cast<const uint8_t*>(list->Record);
    char id[5] = {};
    std::memcpy(id, record, 4);
    table->ToggleMark(id);
    LookUpSendMsg(list, LOOKUP_REDRAW);
    return 0;
}

int AllKey(LookUpDefinition* list)
{
    auto* table = static_cast<CUserAccessTable*>(list->Caller);
    int choice = 3;
    AskMessage(bwps::msg::kMarkAll, MESSAGE_DEFAULT_CONTEXT, &choice, nullptr,
               LibraryColorSets() + 25, 0, 0, 0, 0, 0);
    if (choice == 1 || choice == 2) {
        table->MarkAll(choice == 1);
        LookUpSendMsg(list, LOOKUP_REDRAW);
    }
    return 0;
}

int AcceptKey(LookUpDefinition* list)
{
    list->Picked = 1;
    return 1;
}

}  // namespace

CUserAccessTable::CUserAccessTable()
    : m_access{}, m_userId{}, m_key{}, m_warehouse{}, m_listResult(0)
{
}

CUserAccessTable::CUserAccessTable(const char* userId) : CUserAccessTable()
{
    if (userId != nullptr)
        std::memcpy(m_userId, userId, strnlen(userId, sizeof m_userId));
}

CUserAccessTable::~CUserAccessTable()
{
    CloseAccessFile();
    CloseWarehouseFile();
}

int CUserAccessTable::OpenAccessFile()
{
    if (m_accessFile.IsOpen())
        return 0;
    return m_accessFile.Open(0).status;
}

int CUserAccessTable::CloseAccessFile()
{
    m_accessFile.Close();
    return 0;
}

bool CUserAccessTable::OpenWarehouseFile()
{
    if (m_warehouseFile.IsOpen())
        return true;
    const Status s = m_warehouseFile.Open(1024);
    s.Report(1, 0);
    return s.Ok();
}

int CUserAccessTable::CloseWarehouseFile()
{
    m_warehouseFile.Close();
    return 0;
}

void CUserAccessTable::BuildAccessKey(const char* userId, const void* warehouse)
{
    std::memset(m_key, 0, sizeof m_key);
    std::memcpy(m_key, userId, strnlen(userId, 15));
    if (warehouse != nullptr)
        std::memcpy(m_key + 15, warehouse, 4);
}

int CUserAccessTable::FindAccess()
{
    KeyBuffer key;
    std::memcpy(key.bytes, m_key, sizeof m_key);
    return m_accessFile.Get(B_GET_EQUAL, key.bytes, m_access, kAccessSize).status;
}

int CUserAccessTable::InsertAccess(const void* warehouse)
{
    BuildAccessKey(m_userId, warehouse);
    std::memcpy(m_access, m_key, kAccessSize);
    KeyBuffer key;
    const Status s = m_accessFile.Write(B_INSERT, m_access, kAccessSize, &key);
    s.Report(1, 0);
    return s.status;
}

int CUserAccessTable::DeleteUserAccess()
{
    if (OpenAccessFile() != 0)
        return B_FILE_NOT_OPEN;
    BuildAccessKey(m_userId, nullptr);
    KeyBuffer key;
    std::memcpy(key.bytes, m_key, 15);
    Status s = m_accessFile.Get(B_GET_GE, key.bytes, m_access, kAccessSize);
    while (s.Ok() && std::memcmp(m_access, m_key, 15) == 0) {
        s = m_accessFile.Write(B_DELETE, m_access, kAccessSize, &key);
        if (!s.Ok())
            break;
        key.Clear();
        std::memcpy(key.bytes, m_key, 15);
        s = m_accessFile.Get(B_GET_GE, key.bytes, m_access, kAccessSize);
    }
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
    Status s = m_warehouseFile.Get(B_GET_FIRST, key.bytes, m_warehouse, WAREHOUSE_RECORD_SIZE);
    while (s.Ok()) {
        BuildAccessKey(m_userId, m_warehouse);
        const int found = FindAccess();
        if (found == 0)
            Mark(m_warehouse) = WAREHOUSE_MARK;
        else if (found == B_KEY_NOT_FOUND)
            Mark(m_warehouse) = ' ';
        else {
            ReportAs(Status{found}, B_GET_EQUAL, FileNo::UserWarehouses);
            return false;
        }
        const Status updated =
            m_warehouseFile.Write(B_UPDATE, m_warehouse, WAREHOUSE_RECORD_SIZE, &key);
        if (!updated.Ok()) {
            updated.Report(1, 0);
            return false;
        }
        s = m_warehouseFile.Get(B_GET_NEXT, key.bytes, m_warehouse, WAREHOUSE_RECORD_SIZE);
    }
    if (s.Is(B_END_OF_FILE))
        return true;
    ReportAs(s, B_GET_NEXT, FileNo::Warehouses);
    return false;
}

bool CUserAccessTable::SaveMarks()
{
    if (m_userId[0] == '\0' || !OpenWarehouseFile())
        return false;
    if (DeleteUserAccess() != 0)
        return false;
    KeyBuffer key;
    Status s = m_warehouseFile.Get(B_GET_FIRST, key.bytes, m_warehouse, WAREHOUSE_RECORD_SIZE);
    while (s.Ok()) {
        if (Mark(m_warehouse) == WAREHOUSE_MARK && InsertAccess(m_warehouse) != 0)
            return false;
        s = m_warehouseFile.Get(B_GET_NEXT, key.bytes, m_warehouse, WAREHOUSE_RECORD_SIZE);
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
    const int key0 = m_warehouseFile.Key();
    uint32_t position = 0;
    const bool saved = m_warehouseFile.Remember(position).Ok();
    KeyBuffer key;
    std::memcpy(key.bytes, warehouseId, strnlen(warehouseId, 4));
    m_warehouseFile.SetKey(0);
    Status s = m_warehouseFile.Get(B_GET_EQUAL, key.bytes, m_warehouse, WAREHOUSE_RECORD_SIZE);
    if (s.Ok()) {
        Mark(m_warehouse) =
            Mark(m_warehouse) == WAREHOUSE_MARK ? uint8_t{' '} : uint8_t{WAREHOUSE_MARK};
        s = m_warehouseFile.Write(B_UPDATE, m_warehouse, WAREHOUSE_RECORD_SIZE, &key);
    }
    if (!s.Ok())
        ReportAs(s, B_UPDATE, FileNo::Warehouses);
    m_warehouseFile.SetKey(key0);
    if (saved)
        m_warehouseFile.Recall(position);
    return s.status;
}

int CUserAccessTable::MarkAll(bool mark)
{
    if (!OpenWarehouseFile())
        return B_FILE_NOT_OPEN;
    const uint8_t wanted = mark ? uint8_t{WAREHOUSE_MARK} : uint8_t{' '};
    KeyBuffer key;
    Status s = m_warehouseFile.Get(B_GET_FIRST, key.bytes, m_warehouse, WAREHOUSE_RECORD_SIZE);
    while (s.Ok()) {
        if (Mark(m_warehouse) != wanted) {
            Mark(m_warehouse) = wanted;
            s = m_warehouseFile.Write(B_UPDATE, m_warehouse, WAREHOUSE_RECORD_SIZE, &key);
            if (!s.Ok()) {
                s.Report(1, 0);
                return s.status;
            }
        }
        s = m_warehouseFile.Get(B_GET_NEXT, key.bytes, m_warehouse, WAREHOUSE_RECORD_SIZE);
    }
    return s.Is(B_END_OF_FILE) ? 0 : s.status;
}

int CUserAccessTable::FillList()
{
    m_listResult = 0;
    TagColumnDefinition columns[3];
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
    list.Handle = m_warehouseFile.Handle();
    list.RecordLength = WAREHOUSE_RECORD_SIZE;
    list.Record = m_warehouse;
    list.FormatRecord = FormatWarehouse;
    list.Keys[0] = {' ', ToggleKey};
    list.Keys[1] = {0x4200, AllKey};     // F8
    list.Keys[2] = {0x4400, AcceptKey};  // F10
    list.Caller = this;
    LookUpProcessDlg(&list, 0);
    m_listResult = list.Picked;
    return m_listResult;
}
