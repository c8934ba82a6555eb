// Record converters of the older release's files, exported one file or one
// record at a time: accounts, billing codes, customers and vendors, address
// files, open invoices, the name-and-address block, detail lines and the
// settings records of the general file.
#include "extensions/convert/convert.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "bwps/messages.h"
#include "bwps/records/general.h"
#include "bwps/reports.h"
#include "bwps/screens.h"
#include "bwps/status_windows.h"
#include "bwps/table.h"
#include "bwps/versions.h"
#include "extensions/company/session_steps.h"
#include "extensions/convert/general_records.h"
#include "extensions/convert/layouts.h"
#include "fx.h"
#include "recman.h"

using bwps::FileNo;
using bwps::Status;
using namespace bwps1::convert;

namespace {

// ---- the name-and-address block (old 316 bytes, new 357) ----
constexpr Move kAddressBlock[] = {
    Text("name", 0, 0, 41),
    Text("address line 1", 41, 41, 41),
    Text("address line 2", 82, 82, 41),
    Text("address line 3", 123, 123, 41),
    Text("city", 164, 164, 41),
    Text("state", 205, 205, 16),
    Text("state code", 221, 221, 4),
    Text("postal code", 225, 225, 11),
    Text("country", 236, 236, 16),
    Text("phone", 252, 252, 16),
    Text("fax", 268, 268, 16),
    Text("contact", 284, 325, 16),
    Text("second contact", 300, 341, 16),
};
static_assert(MovesFit(kAddressBlock, 316, 357));
// Drops the last entry, the second contact, so it relies on that entry staying last in
// kAddressBlock. ConvertRecordLayout24 and Block(..., false) use it, which leaves new bytes 341 to
// 356 zero.
constexpr std::span<const Move> kAddressBlockWithoutSecond(kAddressBlock,
                                                           std::size(kAddressBlock) - 1);
// The old and new block sizes repeat the numbers checked by MovesFit above. The customer and
// company asserts use them to prove that the block fits inside those records.
constexpr size_t kBlockOld = 316;
constexpr size_t kBlockNew = 357;

// ---- accounts (ordinal 20): old 562 bytes, new 569 ----
constexpr Move kAccount[] = {
    Text("account number", 0, 0, 11),
    Text("parent account", 11, 11, 11),
    Text("description", 22, 22, 26),
    Text("short name", 48, 48, 16),
    Text("group", 64, 64, 11),
    Bytes("account kind", 86, 75, 1),
    Bytes("level", 75, 76, 1),
    Bytes("three flags", 87, 77, 3),
    Bytes("fourteen balances", 90, 80, 56),
    Bytes("budgets", 146, 152, 208),
    Bytes("last year", 354, 360, 104),
    Bytes("next year", 458, 464, 104),
};
// The account kind and the level swap places: kind moves from old 86 to new 75, and level moves
// from old 75 to new 76. From the balances onward, fields shift by 6 bytes, so budgets go from old
// 146 to new 152.
static_assert(MovesFit(kAccount, 562, 569));
constexpr Layout kAccountLayout{"account", 562, 569, kAccount};
// These are old offsets that no Move covers. ConvertFileRecords20 reads each one as a 32-bit long
// and rewrites it as an amount with two decimals.
constexpr size_t kAccountOldOpening = 78;
constexpr size_t kAccountOldCurrent = 82;
// The fourteen balances end at new byte 135 and the budgets start at 152. The two amounts at 136
// and 144 therefore get 8 bytes each.
constexpr size_t kAccountOpening = 136;
constexpr size_t kAccountCurrent = 144;

// ---- ordinal 21: code, number, name, two values at the same offsets ----
constexpr Move kCodeRecord[] = {
    Text("code", 0, 0, 15),
    Bytes("number", 15, 15, 2),
    Text("name", 17, 17, 15),
    Bytes("two values", 32, 32, 8),
};
// Both sizes are 40 and every Move keeps its offset. ConvertFileRecords21 still takes the record
// length from the new file itself.
static_assert(MovesFit(kCodeRecord, 40, 40));

// ---- billing codes (ordinal 26): old 78 bytes, new 89 ----
constexpr Move kBillingCode[] = {
    Text("code", 0, 0, 6),       Text("description", 6, 6, 41), Text("account", 47, 47, 17),
    Bytes("taxable", 64, 70, 1), Bytes("two flags", 65, 71, 2), Bytes("rate and amount", 70, 73, 8),
};
// Old bytes 67 to 69 are not moved, so the rate and amount jump from old 70 to new 73.
static_assert(MovesFit(kBillingCode, 78, 89));
constexpr Layout kBillingCodeLayout{"billing code", 78, 89, kBillingCode};

// ---- customers and vendors (ordinal 27): old 632 bytes, new 795 ----
constexpr Move kCustomer[] = {
    Text("code", 0, 0, 11),
    Text("terms", 341, 11, 6),
    Text("tax code", 347, 17, 6),
    Text("salesperson", 353, 23, 6),
    Text("account", 359, 29, 11),
    Text("price level", 370, 40, 6),
    Text("ship via", 376, 46, 6),
    Text("territory", 382, 52, 6),
    Text("kind", 388, 58, 6),
    Text("group", 394, 64, 6),
    Text("tax number", 327, 70, 14),
    Bytes("three flags", 400, 117, 3),
    Bytes("seventeen totals", 404, 122, 68),
    Bytes("first notes", 472, 190, 20),
    Bytes("second notes", 492, 210, 20),
    Bytes("remarks 1", 512, 230, 40),
    Bytes("remarks 2", 552, 270, 40),
    Bytes("remarks 3", 592, 310, 40),
};
// Old records hold the code, then the address block at 11 (11 + 316 = 327, where the tax number
// starts), then the other fields. New records place the block after remarks 3, which ends at 310 +
// 40 = 350.
static_assert(MovesFit(kCustomer, 632, 795));
constexpr size_t kCustomerOldBlock = 11;
constexpr size_t kCustomerNewBlock = 350;
static_assert(kCustomerOldBlock + kBlockOld <= 632 && kCustomerNewBlock + kBlockNew <= 795);

// ---- address files (ordinal 28): old 360 bytes, new 401 ----
constexpr Move kAddress[] = {
    Text("code", 0, 0, 11),
    Bytes("kind", 11, 11, 1),
    Text("ship-to code", 12, 12, 16),
    Text("description", 28, 28, 16),
};
static_assert(MovesFit(kAddress, 360, 401));
constexpr size_t kAddressBlockAt = 44;
// The block is the tail of both records: 44 + 316 = 360 and 44 + 357 = 401. A bigger block would
// therefore overrun the address record.
static_assert(kAddressBlockAt + kBlockOld == 360 && kAddressBlockAt + kBlockNew == 401);

// ---- open invoices (ordinals 22 and 32): old 106 bytes, new 123 ----
constexpr Move kOpenInvoice[] = {
    Text("customer", 0, 0, 11),         Text("invoice number", 11, 11, 11),
    Text("reference", 22, 22, 6),       Text("description", 35, 28, 11),
    Bytes("type and class", 46, 39, 3), Bytes("dates", 50, 46, 16),
    Bytes("terms", 82, 78, 4),          Bytes("five amounts", 86, 82, 20),
};
// ConvertRecordLayout22 and ConvertFileRecords32 both use this layout.
static_assert(MovesFit(kOpenInvoice, 106, 123));
constexpr Layout kOpenInvoiceLayout{"open invoice", 106, 123, kOpenInvoice};
// Old byte 47 is the middle byte of the old type-and-class field (46 to 48). ConvertFileRecords32
// reads it to choose which records to keep.
constexpr size_t kOldPaidState = 47;
// New bytes 42 to 45 lie between type-and-class (39 to 41) and dates (46), and receive a 32-bit
// running number.
constexpr size_t kSequence = 42;

// ---- detail lines (ordinal 25): old 157 bytes, new 182 ----
constexpr Move kDetailLine[] = {
    Text("invoice number", 0, 0, 11),
    Bytes("line and kind", 11, 11, 4),
    Text("unit", 15, 15, 6),
    Bytes("line type", 21, 21, 1),
    Text("product code", 22, 22, 15),
    Text("description", 37, 37, 41),
    Text("warehouse", 78, 78, 6),
    Bytes("seventeen values", 84, 84, 68),
    Bytes("price and cost again", 96, 152, 8),
    Bytes("tax flags", 152, 168, 2),
    Bytes("taxable", 154, 170, 1),
    Bytes("kit flag", 156, 172, 1),
};
// The price-and-cost Move reads old 96 to 103, which lie inside the old seventeen values (84 to
// 151). Those 8 bytes are copied twice, the second time to new 152.
static_assert(MovesFit(kDetailLine, 157, 182));
constexpr Layout kDetailLineLayout{"detail line", 157, 182, kDetailLine};

// ---- settings records of the older general file ----
constexpr Move kCompanyRecord[] = {
    Bytes("key", 0, 0, 16),
    Text("company name", 16, 393, 31),
    Text("legal name", 47, 424, 31),
};
// The company key stays at 0, but the names move from 16 and 47 up to 393 and 424. The address
// block moves down from 78 to 16.
static_assert(MovesFit(kCompanyRecord, 394, 818));
constexpr size_t kCompanyOldBlock = 78;
constexpr size_t kCompanyNewBlock = 16;
static_assert(kCompanyOldBlock + kBlockOld <= 394 && kCompanyNewBlock + kBlockNew <= 818);

// Every field after the interface flags shifts by 10 bytes (two options: 71 to 81).
// SysInterfaceRecord fills new bytes 71 to 80 with five 16-bit letters.
constexpr Move kSysInterface[] = {
    Bytes("key", 0, 0, 16),
    Text("product id", 16, 16, 5),
    Bytes("interface flags", 21, 21, 50),
    Bytes("two options", 71, 81, 2),
    Text("account 1", 75, 85, 11),
    Text("code 1", 86, 96, 6),
    Text("code 2", 92, 102, 6),
    Text("accounting folder", 98, 108, 144),
    Text("account 2", 242, 252, 11),
    Text("account 3", 253, 263, 11),
    Text("account 4", 264, 274, 11),
    Text("account 5", 275, 285, 11),
    Text("export folder", 286, 296, 144),
    Bytes("passwords in force", 430, 440, 1),
};
static_assert(MovesFit(kSysInterface, 431, GENERAL_SYSINTERFACE_SIZE));
constexpr Layout kSysInterfaceLayout{"interface settings", 431, GENERAL_SYSINTERFACE_SIZE,
                                     kSysInterface};

// P and K are base offsets within the single new defaults record. The product defaults are placed
// relative to P and the customer defaults relative to K.
constexpr uint16_t P = 811;  // product area of "0Defaults      "
constexpr uint16_t K = 16;   // customer area
constexpr Move kProductDefaults[] = {
    Text("unit", 16, P + 85, 6),           Bytes("taxable", 22, P + 263, 1),
    Bytes("kind", 24, P + 268, 1),         Bytes("costing", 26, P + 269, 1),
    Text("sales account", 27, P + 67, 9),  Text("cost account", 38, P + 76, 9),
    Bytes("decimals", 36, P + 270, 2),     Bytes("reorder", 47, P + 272, 2),
    Text("price level 1", 49, P + 210, 6), Text("price level 2", 55, P + 216, 6),
    Text("price level 3", 61, P + 222, 6), Text("price level 4", 67, P + 228, 6),
    Text("price level 5", 73, P + 234, 6), Text("price level 6", 79, P + 240, 6),
};
static_assert(MovesFit(kProductDefaults, 85, GENERAL_DEFAULTS_SIZE));
constexpr Move kCustomerDefaults[] = {
    Text("city", 16, K + 555, 16),         Text("state", 32, K + 571, 4),
    Text("postal code", 36, K + 575, 11),  Text("country", 47, K + 586, 6),
    Text("phone prefix", 53, K + 675, 16), Text("price level", 69, K + 40, 6),
    Bytes("taxable", 75, K + 118, 1),      Text("tax code", 76, K + 17, 6),
    Text("terms", 82, K + 11, 6),          Bytes("credit limit", 92, K + 122, 4),
    Bytes("statement", 96, K + 117, 1),    Bytes("two limits", 97, K + 134, 8),
    Text("account", 105, K + 29, 11),
};
static_assert(MovesFit(kCustomerDefaults, 116, GENERAL_DEFAULTS_SIZE));
// Old product byte 23 is not moved as it is. DefaultsRecord writes it as 'Y' when nonzero and 'N'
// when zero at P + 266.
constexpr size_t kProductTaxable = 23;
constexpr size_t kProductTaxableFlag = P + 266;

// One size serves every old-record read and every settings record built here. The defaults record
// reaches at least P + 274 = 1085 bytes, so that must fit inside it.
constexpr int kRecordBuffer = 4096;

// Walks the old file, builds and inserts each record; end of file is
// success. `build` answers false to skip a record.
template <class Build>
int EachRecord(uint16_t newHandle, uint16_t oldHandle, int newLength, Build build)
{
    std::vector<uint8_t> old(kRecordBuffer);
    // The buffer is zeroed before each build, so any new byte that no Move or build step writes is
    // inserted as zero.
    std::vector<uint8_t> record(static_cast<size_t>(newLength) + 1);
    bwps::Table from = bwps::Table::Lent(FileNo::None, oldHandle);
    bwps::Table to = bwps::Table::Lent(FileNo::None, newHandle);
    bwps::KeyBuffer key;
    for (int status = from.Get(B_GET_FIRST, key.bytes, old.data(), kRecordBuffer).status;;
         status = from.Get(B_GET_NEXT, key.bytes, old.data(), kRecordBuffer).status) {
        // Reaching end of file, including for an empty old file, counts as success and returns 0.
        // Any other read or insert failure stops the walk and returns its status.
        if (status == B_END_OF_FILE)
            return 0;
        if (status != 0)
            return status;
        // The first 15 old bytes become the status-line text, and the sixteenth zero terminates
        // it. A build step may replace this text.
        char text[16] = {};
        std::memcpy(text, old.data(), 15);
        std::memset(record.data(), 0, record.size());
        if (!build(old.data(), record.data(), text))
            continue;
        // Only records that build accepts are shown and inserted.
        AddStatusLine(1, -1, text);
        bwps::KeyBuffer newKey;
        status = to.Write(B_INSERT, record.data(), 0, &newKey).status;
        if (status != 0)
            return status;
        // The old buffer is cleared after an insert, so a shorter next record cannot carry bytes
        // left over from this one.
        std::memset(old.data(), 0, old.size());
    }
}

// Reads the record length from the first two bytes of the record manager's stat buffer. Returns 0
// when the stat call fails.
int RecordLengthOf(uint16_t handle)
{
    uint8_t stat[RECMAN_STAT_BUFFER] = {};
    if (!bwps::Table::Lent(FileNo::None, handle).Stat(stat).Ok())
        return 0;
    uint16_t length = 0;
    std::memcpy(&length, stat, 2);
    return length;
}

void Block(const uint8_t* old, size_t oldAt, uint8_t* out, size_t newAt, bool second)
{
    // With second true, all thirteen fields move. Otherwise the second contact is left out.
    ApplyAt(second ? std::span<const Move>(kAddressBlock) : kAddressBlockWithoutSecond, old, oldAt,
            out, newAt);
}

void OpenInvoice(uint8_t* out, const uint8_t* old)
{
    Apply(kOpenInvoiceLayout, old, out);
    // The new type-and-class starts at 39, and its third byte at 41 is overwritten with a digit
    // chosen from the first byte. For example, type 'D' gives '2', and any letter not listed gives
    // '1'.
    char& kind = reinterpret_cast<char&>(out[41]);
    switch (out[39]) {
        case 'C':
            kind = '3';
            break;
        case 'D':
            kind = '2';
            break;
        case 'F':
            kind = '5';
            break;
        case 'P':
            kind = '4';
            break;
        default:
            kind = '1';
            break;
    }
}

// ---- settings records ----

Status ReadOld(bwps::Table& handle, const char* key, std::vector<uint8_t>& record)
{
    // The buffer is reset to 4096 zero bytes on every call. The length returned by ReadSetting is
    // discarded.
    record.assign(kRecordBuffer, 0);
    int length = 0;
    return ReadSetting(handle, key, record.data(), kRecordBuffer, &length);
}

Status Insert(bwps::Table& handle, std::vector<uint8_t>& record, int length)
{
    bwps::KeyBuffer key;
    const int status = handle.Write(B_INSERT, record.data(), length, &key).status;
    // Status 0 maps to a default Status. Any other value keeps the code together with B_INSERT and
    // the general file number, so the caller can report it.
    return status == 0 ? Status{} : Status{status, B_INSERT, FileNo::General};
}

void PutKey(std::vector<uint8_t>& record, const char* key16)
{
    std::memcpy(record.data(), key16, GENERAL_KEY_SIZE);
}

// Copies oldLength bytes and inserts newLength bytes. When newLength is larger, as with last
// numbers (44 bytes to GENERAL_LASTNUMBERS_SIZE), the tail stays zero.
Status CopyRecord(bwps::Table& from, bwps::Table& to, const char* key, int oldLength, int newLength)
{
    std::vector<uint8_t> old;
    Status s = ReadOld(from, key, old);
    if (!s.Ok())
        return s;
    std::vector<uint8_t> record(kRecordBuffer, 0);
    std::memcpy(record.data(), old.data(), static_cast<size_t>(oldLength));
    return Insert(to, record, newLength);
}

Status CompanyRecord(bwps::Table& from, bwps::Table& to)
{
    std::vector<uint8_t> old;
    Status s = ReadOld(from, GENERAL_KEY_COMPANY, old);
    if (!s.Ok())
        return s;
    std::vector<uint8_t> record(kRecordBuffer, 0);
    // The block is moved before the names. PutKey runs last, so the new key overrides whatever the
    // key Move copied.
    Block(old.data(), kCompanyOldBlock, record.data(), kCompanyNewBlock, true);
    ApplyAt(kCompanyRecord, old.data(), 0, record.data(), 0);
    PutKey(record, GENERAL_KEY_COMPANY);
    return Insert(to, record, GENERAL_COMPANY_SIZE);
}

bool Is16(const std::vector<uint8_t>& record, size_t offset, char letter)
{
    // Compares the 16-bit value at the offset with a single letter. For example, 'N' stored as a
    // 16-bit value matches 'N'.
    return Get16(record.data(), offset) == letter;
}

Status SysInterfaceRecord(bwps::Table& from, bwps::Table& to)
{
    std::vector<uint8_t> old;
    Status s = ReadOld(from, GENERAL_KEY_SYSINTERFACE, old);
    if (!s.Ok())
        return s;
    std::vector<uint8_t> record(kRecordBuffer, 0);
    Apply(kSysInterfaceLayout, old.data(), record.data());
    static constexpr struct {
        size_t offset;
        char letter;
    } kLetters[] = {{71, 'Y'}, {73, 'N'}, {75, 'N'}, {77, 'N'}, {79, 'Y'}};
    for (const auto& l : kLetters)
        Put16(record.data(), l.offset, l.letter);
    // Offset 47 lies inside the interface flags (21 to 70), which were copied from the old record.
    // The 16-bit value 1 written here overrides the copied bytes.
    Put16(record.data(), 47, 1);
    record[445] = 1;
    record[441] = 'N';
    s = Insert(to, record, GENERAL_SYSINTERFACE_SIZE);
    if (!s.Ok())
        return s;

    // The lookups record is built from the interface record that was just assembled, so it must
    // come after that record. The lookups record is inserted only if the interface insert
    // succeeded.
    std::vector<uint8_t> lookups(kRecordBuffer, 0);
    bwps1::InitLookUpsRecord(lookups.data());
    PutKey(lookups, GENERAL_KEY_LOOKUPS);
    lookups[17] = Is16(record, 43, 'N') ? 'N' : 'C';
    lookups[19] = Is16(record, 45, 'N') ? 'D' : 'C';
    // If the 16-bit flag at 65 is 'N', seven lookup bytes are set to 'D'. Otherwise they keep the
    // values from InitLookUpsRecord.
    if (Is16(record, 65, 'N'))
        for (size_t at : {21, 23, 24, 26, 27, 28, 29})
            lookups[at] = 'D';
    // Byte 440 is the passwords-in-force byte copied from old 430.
    if (record[440] == 'N')
        lookups[43] = 'C';
    if (Is16(record, 41, 'N'))
        lookups[38] = 'C';
    if (Is16(record, 67, 'N'))
        lookups[40] = 'C';
    return Insert(to, lookups, GENERAL_LOOKUPS_SIZE);
}

Status DefaultsRecord(bwps::Table& from, bwps::Table& to)
{
    std::vector<uint8_t> product, customer;
    // The customer defaults are read only after the product defaults succeed. Either failure
    // returns before anything is inserted.
    Status s = ReadOld(from, GENERAL_KEY_PRODDEFAULTS, product);
    if (s.Ok())
        s = ReadOld(from, GENERAL_KEY_CUSTDEFAULTS, customer);
    if (!s.Ok())
        return s;
    std::vector<uint8_t> record(kRecordBuffer, 0);
    PutKey(record, GENERAL_KEY_DEFAULTS);
    ApplyAt(kProductDefaults, product.data(), 0, record.data(), 0);
    // The product defaults are applied before the customer defaults. The two sets target separate
    // areas based at P and K.
    record[kProductTaxableFlag] = product[kProductTaxable] != 0 ? 'Y' : 'N';
    ApplyAt(kCustomerDefaults, customer.data(), 0, record.data(), 0);
    return Insert(to, record, GENERAL_DEFAULTS_SIZE);
}

}  // namespace

// Converts one open-invoice record in place of a caller-supplied buffer. Always returns 1.
BWPS1_API int ConvertRecordLayout22(void* newRecord, const void* oldRecord)
{
    OpenInvoice(static_cast<uint8_t*>(newRecord), static_cast<const uint8_t*>(oldRecord));
    return 1;
}

// Converts one name-and-address block with both contacts. ConvertRecordLayout24 does the same but
// without the second contact.
BWPS1_API int ConvertRecordLayout23(void* newBlock, const void* oldBlock)
{
    Block(static_cast<const uint8_t*>(oldBlock), 0, static_cast<uint8_t*>(newBlock), 0, true);
    return 1;
}

BWPS1_API int ConvertRecordLayout24(void* newBlock, const void* oldBlock)
{
    Block(static_cast<const uint8_t*>(oldBlock), 0, static_cast<uint8_t*>(newBlock), 0, false);
    return 1;
}

BWPS1_API int ConvertRecordLayout25(void* newLine, const void* oldLine)
{
    auto* out = static_cast<uint8_t*>(newLine);
    const auto* old = static_cast<const uint8_t*>(oldLine);
    Apply(kDetailLineLayout, old, out);
    // Old byte 155 is not moved. Nonzero becomes 'Y' and zero becomes 'N' at new 171. New bytes
    // 173 to 180 get two 32-bit -1 values, which fills the record up to the last byte at 181.
    out[171] = old[155] != 0 ? 'Y' : 'N';
    Put32(out, 173, -1);
    Put32(out, 177, -1);
    return 1;
}

BWPS1_API int ConvertFileRecords20(uint16_t newHandle, uint16_t oldHandle)
{
    // The new account record length is fixed at 569, which matches the length in kAccountLayout.
    return EachRecord(newHandle, oldHandle, 569, [](const uint8_t* old, uint8_t* out, char*) {
        Apply(kAccountLayout, old, out);
        PutAmount(out, kAccountOpening, FxLongToAmount(Get32(old, kAccountOldOpening), 2));
        PutAmount(out, kAccountCurrent, FxLongToAmount(Get32(old, kAccountOldCurrent), 2));
        return true;
    });
}

BWPS1_API int ConvertFileRecords21(uint16_t newHandle, uint16_t oldHandle)
{
    // The length comes from the new file's stat. RecordLengthOf returns 0 when that stat fails.
    return EachRecord(newHandle, oldHandle, RecordLengthOf(newHandle),
                      [](const uint8_t* old, uint8_t* out, char*) {
                          ApplyAt(kCodeRecord, old, 0, out, 0);
                          return true;
                      });
}

BWPS1_API int ConvertFileRecords26(uint16_t newHandle, uint16_t oldHandle)
{
    return EachRecord(newHandle, oldHandle, 89, [](const uint8_t* old, uint8_t* out, char*) {
        Apply(kBillingCodeLayout, old, out);
        return true;
    });
}

BWPS1_API int ConvertFileRecords27(uint16_t newHandle, uint16_t oldHandle)
{
    return EachRecord(newHandle, oldHandle, 795, [](const uint8_t* old, uint8_t* out, char*) {
        // The address block is moved before the other fields. Bytes 120 and 121 then receive fixed
        // letters in a spot that no customer Move covers (between the three flags ending at 119
        // and the totals at 122).
        Block(old, kCustomerOldBlock, out, kCustomerNewBlock, true);
        ApplyAt(kCustomer, old, 0, out, 0);
        out[120] = 'N';
        out[121] = 'R';
        return true;
    });
}

BWPS1_API int ConvertFileRecords28(uint16_t newHandle, uint16_t oldHandle)
{
    return EachRecord(newHandle, oldHandle, 401, [](const uint8_t* old, uint8_t* out, char*) {
        ApplyAt(kAddress, old, 0, out, 0);
        Block(old, kAddressBlockAt, out, kAddressBlockAt, true);
        return true;
    });
}

BWPS1_API int ConvertFileRecords32(uint16_t newHandle, uint16_t oldHandle)
{
    // The counter is local to one call and is captured by reference. The first kept invoice gets
    // 1, and skipped records do not advance it.
    int32_t sequence = 0;
    return EachRecord(newHandle, oldHandle, 123, [&](const uint8_t* old, uint8_t* out, char* text) {
        const char paid = static_cast<char>(old[kOldPaidState]);
        // Only old records whose paid state is 'P', 'F' or 'O' are carried over. Any other state
        // is skipped without a status line.
        if (paid != 'P' && paid != 'F' && paid != 'O')
            return false;
        OpenInvoice(out, old);
        Put32(out, kSequence, ++sequence);
        // The status line shows the invoice number (old bytes 11 to 21) instead of the customer
        // code.
        std::memset(text, 0, 16);
        std::memcpy(text, old + 11, 11);
        return true;
    });
}

// Unlike the per-file converters, this one takes the old handle first. Each step that fails is
// reported and the next step still runs, so the result is always 1.
BWPS1_API int ConvertSystemRecords(uint16_t oldHandle, uint16_t newHandle)
{
    auto step = [](Status s) {
        if (!s.Ok())
            ReportRecordManagerError(s.status, 1, B_INSERT, bwps::No(FileNo::General), 0);
    };
    bwps::Table from = bwps::Table::Lent(FileNo::General, oldHandle);
    bwps::Table to = bwps::Table::Lent(FileNo::General, newHandle);
    step(CompanyRecord(from, to));
    step(SysInterfaceRecord(from, to));
    step(CopyRecord(from, to, GENERAL_KEY_PASSWORDS, 122, 122));
    step(DefaultsRecord(from, to));
    step(CopyRecord(from, to, GENERAL_KEY_LASTNUMBERS, 44, GENERAL_LASTNUMBERS_SIZE));
    step(CopyRecord(from, to, GENERAL_KEY_CURRENTYEAR, 20, 20));
    step(CopyRecord(from, to, GENERAL_KEY_BANNERS, 344, 344));
    // The version stamp's result is treated as an insert status: zero passes silently, and any
    // other value is reported like a failed step.
    const int stamp = GetFileVersionStamp(nullptr, newHandle);
    step(Status{stamp, B_INSERT, FileNo::General});
    return 1;
}
