// Built-in interface accounts and their captions, and the station account
// block of the posting side.

#include "bwps/settings.h"

#include <cstring>

namespace {

// One built-in row: the account text written into the records, and the caption that
// FindInterfaceAccountCaption matches. Rows with a blank account carry an empty caption, which the
// caption search skips.
struct DefaultAccount {
    const char* account;  // 10 characters, blank padded
    const char* caption;
};

// Rows 1-14 fill "0Interface     " at 17, rows 15-18 the four accounts of
// "0sysinterface  " at 252.
const DefaultAccount kDefaults[18] = {
    {"11021     ", "Cash Acct."},
    {"11051     ", "Acct. Rec."},
    {"          ", ""},
    {"11071     ", "Inventory "},
    {"5101      ", "Cost of Goods Sold"},
    {"4101      ", "Sales"},
    {"4201      ", "Returns "},
    {"          ", ""},
    {"4107      ", "Sales Discounts"},
    {"          ", ""},
    {"33        ", "Current Earnings"},
    {"520116    ", "Direct Cost"},
    {"4501      ", "Freight Revenue"},
    {"2107      ", "AP Suspense"},
    {"4101      ", "Sales"},
    {"2105      ", "Layaway Revenue"},
    {"4105      ", "Layaway Sales"},
    {"21042     ", "Sales Tax"},
};

// Each destination account field is treated as 11 bytes: ten characters copied from the table,
// then a zeroed last byte, so every copied account ends in a NUL.
constexpr int kAccountWidth = 11;
// The width of one form-name field of the station record. Every copy between the record and the
// account block moves this many bytes per field, NULs included.
constexpr int kFieldWidth = STATION_FORM_NAME_LEN;

// Zeroes the whole field before the copy so byte 10 stays NUL. The source must hold at least ten
// readable bytes, which every kDefaults account does.
void CopyAccount(char* field, const char* account)
{
    std::memset(field, 0, kAccountWidth);
    std::memcpy(field, account, kAccountWidth - 1);
}

// The set's five 16-byte accounts: set 2 the second, set 3 the third, any
// other value the first.
int SetIndex(int set)
{
    // Set 2 gives index 1 and set 3 gives index 2. A set of 0, 1, 4 or a negative number gives 0,
    // so an unexpected set number falls back to the first set instead of being used as an index.
    return set == 2 || set == 3 ? set - 1 : 0;
}

}  // namespace

extern "C" {

// Row numbers are 1-based, so row 1 is kDefaults[0]. A row of 0, 19 or a negative number answers
// nullptr. Rows 3, 8 and 10 answer an all-blank account.
const char* DefaultInterfaceAccount(int row)
{
    return row >= 1 && row <= 18 ? kDefaults[row - 1].account : nullptr;
}

// Uses the same 1-based bounds as DefaultInterfaceAccount. A blank row answers an empty caption,
// not nullptr.
const char* DefaultInterfaceCaption(int row)
{
    return row >= 1 && row <= 18 ? kDefaults[row - 1].caption : nullptr;
}

// Leaves both records untouched when interfaced to accounting. Otherwise each non-null record is
// filled on its own: the interface record gets rows 1-14 and Flag 'N', and the system interface
// record gets rows 15-18 in its four account slots.
void InterfaceRecordDefaults(void* interfaceRecord, TagSysInterface* sysInterface)
{
    if (IsInterfacedToAccounting())
        return;
    if (interfaceRecord) {
        auto* record = static_cast<TagInterfaceRecord*>(interfaceRecord);
        // Index i is row i+1, so the blank rows 3, 8 and 10 write blank, NUL-ended accounts into
        // slots 2, 7 and 9.
        for (int i = 0; i < 14; ++i)
            CopyAccount(record->Accounts[i], kDefaults[i].account);
        record->Flag = 'N';
    }
    if (sysInterface) {
        for (int i = 0; i < 4; ++i)
            CopyAccount(sysInterface->Accounts[i], kDefaults[14 + i].account);
    }
}

// Matches captions exactly and case-sensitively. out is cleared first, so it is empty on any miss,
// and it must hold the longest caption plus its NUL. Row 15 repeats row 6's caption, but either
// match copies the same text. Answers 1 on a hit, and 0 on a miss or an empty or null caption.
int FindInterfaceAccountCaption(char* out, const char* caption)
{
    if (out)
        out[0] = '\0';
    if (!caption || !caption[0])
        return 0;
    for (const DefaultAccount& row : kDefaults) {
        if (row.caption[0] && std::strcmp(row.caption, caption) == 0) {
            if (out)
                std::strcpy(out, row.caption);
            return 1;
        }
    }
    return 0;
}

// Packs the chosen set's five fields, plus the record's card, product and label forms, in the
// block's own order: three set fields, the card form, two set fields, the product form, then the
// label form. work80, when given, also receives the set's fields. Nothing is written when the
// block or the record is null.
void CopyInterfaceAccountsToStation(void* work80, void* block336, const void* stationRecord,
                                    int set)
{
    if (!block336 || !stationRecord)
        return;
    const auto* station = static_cast<const StationRecord*>(stationRecord);
    char localWork[STATION_FORMS_PER_SET][kFieldWidth];
    auto* work = work80 ? static_cast<char(*)[kFieldWidth]>(work80) : localWork;
    std::memcpy(work, station->formSets[SetIndex(set)], sizeof localWork);
    TagStationAccounts block;
    // Zeroed first, so any bytes of the block that the eight field copies do not cover go out as
    // zero.
    std::memset(&block, 0, sizeof block);
    std::memcpy(block.Account1, work[0], kFieldWidth);
    std::memcpy(block.Account2, work[1], kFieldWidth);
    std::memcpy(block.Account3, work[2], kFieldWidth);
    std::memcpy(block.StationField1, station->cardForm, kFieldWidth);
    std::memcpy(block.Account4, work[3], kFieldWidth);
    std::memcpy(block.Account5, work[4], kFieldWidth);
    std::memcpy(block.StationField2, station->productForm, kFieldWidth);
    std::memcpy(block.StationField3, station->labelForm, kFieldWidth);
    std::memcpy(block336, &block, sizeof block);
}

// Reverses CopyInterfaceAccountsToStation. The block's five accounts go into the chosen set, and
// its three station fields go back into the card, product and label forms. Other sets and fields
// of the record are left as they are.
void CopyInterfaceAccountsFromStation(void* stationRecord, const void* block336, int set)
{
    if (!block336 || !stationRecord)
        return;
    auto* station = static_cast<StationRecord*>(stationRecord);
    TagStationAccounts block;
    std::memcpy(&block, block336, sizeof block);
    char(*fields)[kFieldWidth] = station->formSets[SetIndex(set)];
    const char* const from[STATION_FORMS_PER_SET] = {block.Account1, block.Account2, block.Account3,
                                                     block.Account4, block.Account5};
    for (int i = 0; i < STATION_FORMS_PER_SET; ++i)
        std::memcpy(fields[i], from[i], kFieldWidth);
    std::memcpy(station->cardForm, block.StationField1, kFieldWidth);
    std::memcpy(station->productForm, block.StationField2, kFieldWidth);
    std::memcpy(station->labelForm, block.StationField3, kFieldWidth);
}

}  // extern "C"
