/*
 * Converts the settings records of the general file from the layouts of an older code into the
 * current ones, rewriting each in place. ConvertGeneralRecords picks the steps for the code and
 * stops a chain at the first failure. Each step reads one record by its key and rejects it unless
 * its length is exactly the older layout's length. It then builds a zeroed record of the new
 * length from the move table, sets fixed marks through an optional finishing function, and
 * updates. Update takes no key, so it writes over the record that the Read just before it found.
 */
#include "extensions/convert/general_records.h"

#include <cstring>
#include <vector>

#include "bwps/records/general.h"
#include "extensions/convert/layouts.h"

namespace bwps1::convert {
namespace {

using bwps::FileNo;
using bwps::Status;

// The size of every read and rebuilt buffer. A stored record longer than expected still fits, so
// the length check in Read can reject it, and the finishing functions can write past a record's
// copied bytes.
constexpr int kRecordBuffer = 4096;

// "0Defaults      ": the customer part of the older record stays where it
// was, its product part moves to where the current record keeps it.
constexpr int kDefaultsLength = GENERAL_DEFAULTS_SIZE;
// In every defaults layout the product part is the record's tail, right after the customer part.
// For 1349, the customer part covers 16 to 722 and the product part covers 723 to 1348, which
// moves to 811 to 1436.
constexpr uint16_t kProductArea = 811;

constexpr Move kDefaults1349[] = {
    Bytes("key", 0, 0, 16),
    Bytes("customer defaults", 16, 16, 707),
    Bytes("product defaults", 1349 - 626, kProductArea, 626),
};
static_assert(MovesFit(kDefaults1349, 1349, kDefaultsLength));
constexpr Move kDefaults1402Of12[] = {
    Bytes("key", 0, 0, 16),
    Bytes("customer defaults", 16, 16, 718),
    Bytes("product defaults", 1402 - 668, kProductArea, 668),
};
static_assert(MovesFit(kDefaults1402Of12, 1402, kDefaultsLength));
constexpr Move kDefaults1402Of13[] = {
    Bytes("key", 0, 0, 16),
    Bytes("customer defaults", 16, 16, 734),
    Bytes("product defaults", 1402 - 652, kProductArea, 652),
};
static_assert(MovesFit(kDefaults1402Of13, 1402, kDefaultsLength));
constexpr Move kDefaults1454[] = {
    Bytes("key", 0, 0, 16),
    Bytes("customer defaults", 16, 16, 770),
    Bytes("product defaults", 1454 - 668, kProductArea, 668),
};
static_assert(MovesFit(kDefaults1454, 1454, kDefaultsLength));

// Both 1402-byte layouts split the record at different points, 734 and 750, so the length cannot
// choose between them and Defaults picks an entry by code.
constexpr Layout kDefaultsLayouts[] = {
    {"defaults of codes 10 and 11", 1349, kDefaultsLength, kDefaults1349},
    {"defaults of code 12", 1402, kDefaultsLength, kDefaults1402Of12},
    {"defaults of code 13", 1402, kDefaultsLength, kDefaults1402Of13},
    {"defaults of code 14", 1454, kDefaultsLength, kDefaults1454},
};

constexpr Move kSysInterface452[] = {Bytes("interface settings", 0, 0, 452)};
static_assert(MovesFit(kSysInterface452, 452, GENERAL_SYSINTERFACE_SIZE));
constexpr Layout kSysInterfaceLayout{"interface settings", 452, GENERAL_SYSINTERFACE_SIZE,
                                     kSysInterface452};

constexpr Move kCompany557[] = {Bytes("company", 0, 0, 557)};
static_assert(MovesFit(kCompany557, 557, GENERAL_COMPANY_SIZE));
constexpr Layout kCompanyLayout{"company", 557, GENERAL_COMPANY_SIZE, kCompany557};

// The buffer is cleared to 4096 zeros first. A read that succeeds with a different length, shorter
// or longer, becomes a B_DATA_BUFFER_TOO_SHORT status; for example, a 1402-byte record read for
// code 11 fails.
Status Read(bwps::Table& general, const char* key16, std::vector<uint8_t>& record, int expected)
{
    record.assign(kRecordBuffer, 0);
    int length = 0;
    Status s = ReadSetting(general, key16, record.data(), kRecordBuffer, &length);
    if (s.Ok() && length != expected)
        s = Status{B_DATA_BUFFER_TOO_SHORT, B_GET_EQUAL, FileNo::General};
    return s;
}

Status Update(bwps::Table& general, std::vector<uint8_t>& record, int length)
{
    return general.Write(B_UPDATE, record.data(), length);
}

// Reads the older record, rebuilds it by the layout and updates it.
Status Reshape(bwps::Table& general, const char* key16, const Layout& layout,
               void (*finish)(uint8_t* record) = nullptr)
{
    std::vector<uint8_t> old;
    // A failed read is reported and returned before anything is written.
    Status s = Read(general, key16, old, layout.oldLength);
    if (!s.Ok()) {
        s.Report();
        return s;
    }
    // Apply zeroes only the new length; the rest of the buffer is zero from its construction, and
    // the finishing functions rely on that.
    std::vector<uint8_t> record(kRecordBuffer, 0);
    Apply(layout, old.data(), record.data());
    if (finish)
        finish(record.data());
    // Report is called whatever the update returns.
    s = Update(general, record, layout.newLength);
    s.Report();
    return s;
}

void DefaultsMarks(uint8_t* record)
{
    // Blank-pads the text field at 762 to 40 characters and a zero.
    PadTextBlanks(record, 762, 41);
}

void DefaultsMarksA(uint8_t* record)
{
    // For code 13 this is the first byte after the copied customer part (16 + 734 = 750).
    record[750] = 'A';
    DefaultsMarks(record);
    // Clears bytes 1448 to 1462. For code 13 these are the last 15 bytes of the moved product part
    // (811 + 652 = 1463); for code 12 they lie inside it.
    std::memset(record + 1448, 0, 4);
    std::memset(record + 1452, 0, 11);
}

void SysInterfaceMarks(uint8_t* record)
{
    // Sets bytes 449 to 453 to 'N'; three of them lie within the 452 copied bytes.
    std::memset(record + 449, 'N', 5);
}
void CompanyMarks(uint8_t* record)
{
    // Byte 557 is the first byte after the copied company data.
    record[557] = 'N';
}

Status Defaults(bwps::Table& general, int code)
{
    // Codes up to 11 take the 1349 layout, and any code above 13 takes the 1454 one. Only code 14
    // uses the plain DefaultsMarks.
    const Layout& layout = code <= 11   ? kDefaultsLayouts[0]
                           : code == 12 ? kDefaultsLayouts[1]
                           : code == 13 ? kDefaultsLayouts[2]
                                        : kDefaultsLayouts[3];
    return Reshape(general, GENERAL_KEY_DEFAULTS, layout,
                   code <= 13 ? DefaultsMarksA : DefaultsMarks);
}

Status SysInterface(bwps::Table& general)
{
    return Reshape(general, GENERAL_KEY_SYSINTERFACE, kSysInterfaceLayout, SysInterfaceMarks);
}

Status Company(bwps::Table& general)
{
    return Reshape(general, GENERAL_KEY_COMPANY, kCompanyLayout, CompanyMarks);
}

// Codes 10 and 11: the lookup order letters that the older release left
// zero become "N". A failed read is not reported.
Status LookUpsFill(bwps::Table& general)
{
    std::vector<uint8_t> record;
    Status s = Read(general, GENERAL_KEY_LOOKUPS, record, GENERAL_LOOKUPS_SIZE);
    if (!s.Ok())
        return s;
    // Bytes 36 to 48 inclusive, 13 bytes; a letter already set is left as it is.
    for (int i = 36; i <= 48; ++i)
        if (record[i] == 0)
            record[i] = 'N';
    s = Update(general, record, GENERAL_LOOKUPS_SIZE);
    s.Report();
    return s;
}

Status LookUpsOf12(bwps::Table& general)
{
    std::vector<uint8_t> record;
    Status s = Read(general, GENERAL_KEY_LOOKUPS, record, GENERAL_LOOKUPS_SIZE);
    // Unlike LookUpsFill, a failed read here is reported.
    if (!s.Ok()) {
        s.Report();
        return s;
    }
    record[32] = 'C';
    s = Update(general, record, GENERAL_LOOKUPS_SIZE);
    s.Report();
    return s;
}

}  // namespace

Status ReadSetting(bwps::Table& general, const char* key16, uint8_t* buffer, int size, int* length)
{
    bwps::KeyBuffer key;
    // Exactly GENERAL_KEY_SIZE bytes are copied, so key16 must hold that many.
    std::memcpy(key.bytes, key16, GENERAL_KEY_SIZE);
    const Status s = general.Get(B_GET_EQUAL, key.bytes, buffer, size);
    *length = s.Ok() ? general.BytesRead() : 0;
    return s;
}

Status ConvertGeneralRecords(int code, bwps::Table& general)
{
    Status s;
    switch (code) {
        case 10:
        case 11: {
            s = Defaults(general, code);
            // The lookups run even when the defaults failed, but the defaults' status is the one
            // returned.
            const Status lookups = LookUpsFill(general);
            if (s.Ok())
                s = lookups;
            if (s.Ok())
                s = SysInterface(general);
            return s;
        }
        case 12:
            // Each later step runs only when every earlier one succeeded.
            s = LookUpsOf12(general);
            if (s.Ok())
                s = Defaults(general, code);
            if (s.Ok())
                s = SysInterface(general);
            if (s.Ok())
                s = Company(general);
            return s;
        case 13:
            s = Defaults(general, code);
            if (s.Ok())
                s = SysInterface(general);
            if (s.Ok())
                s = Company(general);
            return s;
        case 14:
            s = Defaults(general, code);
            if (s.Ok())
                s = Company(general);
            return s;
        case 15:
            return Company(general);
        default:
            // An unknown code touches nothing in the file.
            return Status{B_INVALID_OPERATION, B_GET_EQUAL, FileNo::General};
    }
}

}  // namespace bwps1::convert
