// The customer and product picks of the session API: a lookup dialog over
// the file and, when a record was picked, its fields copied into the
// caller's buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bwps/files.h"
#include "bwps/lookups.h"
#include "bwps/session.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"

namespace {

// Copies a field of a picked record: at most `width` characters, padded
// with NULs to the width.
void CopyPickField(char* out, int outOffset, const uint8_t* record, int offset, int width)
{
    const char* src = reinterpret_cast<const char*>(record + offset);
    size_t n = strnlen(src, static_cast<size_t>(width));
    std::memcpy(out + outOffset, src, n);
    std::memset(out + outOffset + n, 0, static_cast<size_t>(width) - n);
}

// A field of a lookup's pick buffer: where it goes, where it comes from in
// the picked record, and its width.
struct PickField {
    int to;
    int from;
    int width;
};

using LookupDialog = int (*)(const char*, int, uint16_t, void*, uint16_t, uint16_t, uint16_t,
                             uint16_t, FxHandler, char);

// Runs a lookup dialog over a data file and, when a record was picked,
// copies its fields into the buffer. The dialog's result (masked), or 0
// when the file cannot be opened.
template <size_t RecordSize, size_t FieldCount>
int LookupAndPick(bwps::FileNo file, LookupDialog dialog, int resultMask,
                  const PickField (&fields)[FieldCount], char* buffer)
{
    bwps::Table table;
    const bwps::Status status = table.Open(file);
    if (!status.Ok()) {
        bwps::Status{status.status, B_OPEN, file}.Report();
        return 0;
    }
    uint8_t record[RecordSize] = {};
    int result = dialog(nullptr, 0, table.Handle(), record, 4, 4, 20, 60, nullptr, 1) & resultMask;
    if (result != 0 && buffer != nullptr) {
        std::memset(buffer, 0, 4);
        for (const PickField& field : fields)
            CopyPickField(buffer, field.to, record, field.from, field.width);
    }
    return result;
}

}  // namespace

extern "C" {

BWPS_EXPORT int BWPSLookupCustomer(char* buffer)
{
    static constexpr PickField kFields[] = {{0, 0, 10},  {11, 350, 40}, {52, 575, 10},
                                            {63, 46, 5}, {69, 707, 10}, {80, 40, 5},
                                            {86, 64, 5}};
    return LookupAndPick<795>(bwps::FileNo::Customers, FlyCustomers, ~0, kFields, buffer);
}

BWPS_EXPORT int BWPSLookupProduct(char* buffer)
{
    static constexpr PickField kFields[] = {{0, 0, 14},  {15, 15, 30},  {46, 85, 5},
                                            {52, 58, 8}, {61, 102, 10}, {72, 637, 3}};
    return LookupAndPick<668>(bwps::FileNo::Products, FlyProducts, 0xFF, kFields, buffer);
}

}  // extern "C"
