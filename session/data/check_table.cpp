// The data-file check table and the copies handed to bwpos-1.
#include "bwps/check_table.h"

#include <cstring>

#include "bwps/ordinals.h"
#include "session/testing.h"

namespace {

// The files the data-file utilities handle, in the order they are listed.
constexpr int32_t kCheckedFiles[CHECK_TABLE_ROWS] = {CHECK_ALL_FILES,
                                                     1,
                                                     3,
                                                     4,
                                                     5,
                                                     6,
                                                     7,
                                                     9,
                                                     10,
                                                     11,
                                                     12,
                                                     13,
                                                     16,
                                                     17,
                                                     20,
                                                     21,
                                                     23,
                                                     24,
                                                     25,
                                                     26,
                                                     27,
                                                     28,
                                                     33,
                                                     34,
                                                     35,
                                                     36,
                                                     37,
                                                     38,
                                                     39,
                                                     41,
                                                     40,
                                                     42,
                                                     43,
                                                     44,
                                                     31,
                                                     45,
                                                     32,
                                                     46,
                                                     47,
                                                     63,
                                                     62,
                                                     61,
                                                     76,
                                                     77,
                                                     78,
                                                     64,
                                                     66,
                                                     67,
                                                     68,
                                                     70,
                                                     71,
                                                     72,
                                                     79,
                                                     80,
                                                     81,
                                                     82,
                                                     83,
                                                     84,
                                                     48,
                                                     CHECK_CONVERSION_FILE,
                                                     85,
                                                     100,
                                                     96,
                                                     86,
                                                     98,
                                                     89,
                                                     0};

// Live table: row i is built from kCheckedFiles[i], so both arrays must keep CHECK_TABLE_ROWS
// entries in the same order. FindCheckEntry hands out pointers into it, so changes made through
// them last until the next ResetCheckTable.
FileCheckRow g_table[CHECK_TABLE_ROWS];

// A fresh row has a record count of -1 and a blank mark; every other field is zero because the row
// is value-initialized first.
FileCheckRow MakeRow(int32_t fileNumber)
{
    FileCheckRow row{};
    row.FileNumber = fileNumber;
    row.RecordCount = -1;
    row.Mark = ' ';
    return row;
}

// The constructor attribute runs this when the library is loaded, before any exported function can
// read g_table, so the table is never seen empty.
__attribute__((constructor)) void LoadCheckTable()
{
    ResetCheckTable();
}

}  // namespace

extern "C" {

// Rebuilds every row from kCheckedFiles, discarding any record counts or marks written since the
// last reset.
BWPS_EXPORT void ResetCheckTable(void)
{
    for (int i = 0; i < CHECK_TABLE_ROWS; ++i)
        g_table[i] = MakeRow(kCheckedFiles[i]);
}

// The count includes the final 0 row, which FindCheckEntry never matches.
BWPS_EXPORT int GetCheckTableSize(void)
{
    return CHECK_TABLE_ROWS;
}

// Callers size a block for CopyCheckTable as GetCheckTableSize() times this value.
BWPS_EXPORT int GetCheckTableEntrySize(void)
{
    return static_cast<int>(sizeof(FileCheckRow));
}

// The block must hold the whole table, terminator row included. A null block copies nothing and
// answers 0; otherwise the answer is always 1.
BWPS_EXPORT int CopyCheckTable(void* block)
{
    if (block == nullptr)
        return 0;
    std::memcpy(block, g_table, sizeof g_table);
    return 1;
}

// Linear search that returns the first matching row, as a writable pointer into g_table.
BWPS_EXPORT FileCheckRow* FindCheckEntry(int fileNumber)
{
    // The terminator is no file's row.
    for (int i = 0; i < CHECK_TABLE_ROWS - 1; ++i)
        if (g_table[i].FileNumber == fileNumber)
            return &g_table[i];
    // The file number is not in the table, or it is the number of the final row only.
    return nullptr;
}

// Answers 0, copying nothing, when the file has no row or out is null; otherwise copies the row by
// value and answers 1.
BWPS_EXPORT int CopyCheckEntry(int fileNumber, FileCheckRow* out)
{
    const FileCheckRow* row = FindCheckEntry(fileNumber);
    if (row == nullptr || out == nullptr)
        return 0;
    *out = *row;
    return 1;
}

BWPS_EXPORT int32_t GetCheckEntryCount(int fileNumber)
{
    const FileCheckRow* row = FindCheckEntry(fileNumber);
    // -1 comes back both for a file with no row and for a row whose count is still the initial -1,
    // so callers cannot tell these two cases apart.
    return row != nullptr ? row->RecordCount : -1;
}

}  // extern "C"

// Exports FindCheckEntry under ordinal 867.
BWPS_ORDINAL(867, FindCheckEntry);
