// A master item and its sub-items. The sub-items are ordinary products
// that carry the master code (and their warehouse); the store-wide mask
// says how a sub-item's product code is made from the two.
#include "bwps/master_item.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <bwps/message_names.h>
#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/products.h"
#include "bwps/record_helpers.h"
#include "bwps/records/general.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"

using bwps::FileNo;
using bwps::KeyBuffer;
using bwps::Status;
using bwps::Table;

namespace {

// The item's own handle as a table (the item opens and closes it).
Table Items(uint16_t handle)
{
    return Table::Lent(FileNo::MasterItems, handle);
}

// Writes the item with its key field as the key buffer: the record
// manager's key comes back in it.
int WriteWithKey(uint16_t handle, int op, char (&key)[255], TagMasterItem& item)
{
    KeyBuffer buffer;
    // The whole 255-byte key goes in and comes back, so after an insert or update key_ holds
    // whatever key the write left in the buffer.
    std::memcpy(buffer.bytes, key, sizeof key);
    const int status = Items(handle).Write(op, &item, sizeof item, &buffer).status;
    std::memcpy(key, buffer.bytes, sizeof key);
    return status;
}

}  // namespace

namespace {

// sizeof includes the terminating NUL, so the static_assert ties the literal's length to the
// general file's key size.
constexpr char kMaskKey[] = "0ProdMask      ";
static_assert(sizeof kMaskKey == GENERAL_KEY_SIZE);
constexpr int kMasterCodeKey = 5;  // products by master code and warehouse
constexpr int kProductCodeWidth = 14;
// Byte offset of the product record embedded in the defaults record; StructInit copies
// sizeof(TagProduct) bytes from there.
constexpr size_t kDefaultsProduct = offsetof(TagDefaults, Product);

// Master fields that every sub-item takes, in both directions of the copy.
void MasterToProduct(const TagMasterItem& m, TagProduct& p, bool everything)
{
    // Sizes come from the product side here and from the master side in ProductToMaster. Both
    // copies cover the same shared fields, and the YesNo sizes are asserted equal.
    std::memcpy(p.Code46, m.DefaultCode38, sizeof p.Code46);
    std::memcpy(p.Code52, m.DefaultCode44, sizeof p.Code52);
    std::memcpy(p.AlternateCode, m.AlternateCode, sizeof p.AlternateCode);
    std::memcpy(p.Unit1, m.UnitNames[0], sizeof p.Unit1);
    std::memcpy(p.Unit2, m.UnitNames[1], sizeof p.Unit2);
    std::memcpy(p.AccountCode, m.Account, sizeof p.AccountCode);
    std::memcpy(p.Text91, m.Text83, sizeof p.Text91);
    std::memcpy(p.PriceBreaks, m.PriceBreaks, sizeof p.PriceBreaks);
    static_assert(sizeof p.YesNo == sizeof m.YesNo);
    std::memcpy(p.YesNo, m.YesNo, sizeof p.YesNo);
    p.Kind = m.ItemType;
    p.CodePrinted = m.CodeKind;
    p.UnitFactor = m.Units[0];
    // The master keeps the factors as Units, and the second one is cast between int16_t and
    // uint16_t each way; ValidSubItem compares through the same int16_t cast.
    p.SecondUnitFactor = static_cast<uint16_t>(m.Units[1]);
    // The shared part ends here. In this file only PrepareSubItem passes true, which also copies
    // the master code, vendors, related items, numbers and price.
    if (!everything)
        return;
    std::memcpy(p.MasterCode, m.Code, sizeof p.MasterCode);
    std::memcpy(p.Vendor1, m.Vendors[0], sizeof p.Vendor1);
    std::memcpy(p.Vendor2, m.Vendors[1], sizeof p.Vendor2);
    std::memcpy(p.Vendor3, m.Vendors[2], sizeof p.Vendor3);
    std::memcpy(p.VendorCodes, m.VendorItems, sizeof p.VendorCodes);
    std::memcpy(p.Related, m.Related, sizeof p.Related);
    p.ReorderLevel = m.Numbers[0];
    p.Number278 = m.Numbers[1];
    p.Amounts[PRODUCT_PRICE] = m.Amount;
}

void ProductToMaster(const TagProduct& p, TagMasterItem& m)
{
    std::memcpy(m.DefaultCode38, p.Code46, sizeof m.DefaultCode38);
    std::memcpy(m.DefaultCode44, p.Code52, sizeof m.DefaultCode44);
    std::memcpy(m.AlternateCode, p.AlternateCode, sizeof m.AlternateCode);
    std::memcpy(m.UnitNames[0], p.Unit1, sizeof m.UnitNames[0]);
    std::memcpy(m.UnitNames[1], p.Unit2, sizeof m.UnitNames[1]);
    std::memcpy(m.Account, p.AccountCode, sizeof m.Account);
    std::memcpy(m.Text83, p.Text91, sizeof m.Text83);
    std::memcpy(m.PriceBreaks, p.PriceBreaks, sizeof m.PriceBreaks);
    std::memcpy(m.YesNo, p.YesNo, sizeof m.YesNo);
    m.ItemType = p.Kind;
    m.CodeKind = p.CodePrinted;
    m.Units[0] = p.UnitFactor;
    m.Units[1] = static_cast<int16_t>(p.SecondUnitFactor);
}

}  // namespace

void bwps::PrepareSubItem(const TagMasterItem& master, TagProduct& product)
{
    // The record is zeroed, given product defaults and normalized before the master overwrites its
    // shared and full fields.
    std::memset(&product, 0, sizeof product);
    InitProductRecordDefaults(&product);
    NormalizeProductYesNo(&product);
    MasterToProduct(master, product, true);
    // the flags the master does not show (kept NUL there) are 'N', as every
    // product keeps them
    NormalizeProductYesNo(&product);
    // a sub-item is sold and picked as any product: it starts active
    product.Status = 'A';
}

// defaults_ is owned by the item and deleted in the destructor.
CMasterItem::CMasterItem() : defaults_(new CDefaultsRecord()) {}

CMasterItem::CMasterItem(TagMasterItem& record) : CMasterItem()
{
    item_ = record;
}

CMasterItem::~CMasterItem()
{
    // TableOpen took the handle out of a Table with Release; here it is handed back to a local
    // Table with Adopt.
    if (open_ && handle_ != 0) {
        Table file;
        file.Adopt(FileNo::MasterItems, handle_);
    }
    FreeArray();
    delete defaults_;
}

// free runs only on memory this class allocated. The pointer and flag are reset either way, so a
// second call does nothing.
void CMasterItem::FreeArray()
{
    if (arrayAllocated_)
        std::free(array_);
    array_ = nullptr;
    arrayAllocated_ = false;
}

// A second call returns 0 without reopening. The second parameter is unused.
int CMasterItem::TableOpen(int mode, int)
{
    if (open_)
        return 0;
    Table file;
    const Status st = file.Open(FileNo::MasterItems, mode);
    if (!st.Ok())
        return st.status;
    // The handle is kept past the local Table's scope and stays open until the destructor.
    handle_ = file.Release();
    open_ = true;
    return 0;
}

void CMasterItem::SetKey(const char* key)
{
    bwps::text::Put(key_, sizeof key_, key);
}

int CMasterItem::ReadItem(int op, const char* key)
{
    // The zeroed 255-byte buffer takes at most 254 characters, so the key is always terminated. A
    // null key means the stored key_.
    char work[255] = {};
    std::memcpy(work, key != nullptr ? key : key_,
                strnlen(key != nullptr ? key : key_, sizeof work - 1));
    return Items(handle_).Get(op, work, &item_, static_cast<int>(sizeof item_)).status;
}

int CMasterItem::WriteItem()
{
    return WriteWithKey(handle_, B_INSERT, key_, item_);
}
int CMasterItem::UpdateItem()
{
    return WriteWithKey(handle_, B_UPDATE, key_, item_);
}
int CMasterItem::Unlock()
{
    return Items(handle_).UnlockAll().status;
}

void CMasterItem::SetItem(const TagMasterItem* record)
{
    // A null record leaves item_ unchanged.
    if (record != nullptr)
        std::memcpy(&item_, record, sizeof item_);
}

void CMasterItem::SetFrom(const char* code)
{
    bwps::text::Put(from_, sizeof from_, code);
}
void CMasterItem::SetTo(const char* code)
{
    bwps::text::Put(to_, sizeof to_, code);
}
void CMasterItem::SetWhFrom(const char* warehouse)
{
    bwps::text::Put(whFrom_, sizeof whFrom_, warehouse);
}
void CMasterItem::SetWhTo(const char* warehouse)
{
    bwps::text::Put(whTo_, sizeof whTo_, warehouse);
}

// ---- the mask

void CMasterItem::ProdMaskInit()
{
    // Starts from an all-zero mask, then sets the key, master-first order and '-' separator.
    std::memset(&mask_, 0, sizeof mask_);
    std::memcpy(mask_.Key, kMaskKey, sizeof mask_.Key);
    mask_.Order = PRODUCT_MASK_MASTER_FIRST;
    mask_.reserved17[0] = 2;
    mask_.reserved17[1] = 0;
    mask_.Separator = '-';
}

bool CMasterItem::ReadProdMask(short generalHandle)
{
    Table general = Table::Lent(FileNo::General, static_cast<uint16_t>(generalHandle));
    KeyBuffer key;
    std::memcpy(key.bytes, kMaskKey, sizeof kMaskKey);
    const int length = static_cast<int>(sizeof mask_);
    // A missing mask is created with the defaults, inserted and read back, so mask_ afterwards
    // holds the stored record. Any failure is reported with B_GET_EQUAL as the operation,
    // whichever step failed.
    int status = general.Get(B_GET_EQUAL, key.bytes, &mask_, length).status;
    if (status == B_KEY_NOT_FOUND) {
        ProdMaskInit();
        status = general.Write(B_INSERT, &mask_, length, &key).status;
        if (status == 0)
            status = general.Get(B_GET_EQUAL, key.bytes, &mask_, length).status;
    }
    if (status != 0) {
        ReportRecordManagerError(status, 1, B_GET_EQUAL, bwps::No(FileNo::General), 0);
        return false;
    }
    return true;
}

// Opens the general file itself and passes the handle to the overload above.
bool CMasterItem::ReadProdMask()
{
    Table general;
    const Status st = general.Open(FileNo::General);
    if (!st.Ok()) {
        st.Report();
        return false;
    }
    return ReadProdMask(static_cast<short>(general.Handle()));
}

bool CMasterItem::WriteProdMask(short generalHandle)
{
    Table general = Table::Lent(FileNo::General, static_cast<uint16_t>(generalHandle));
    KeyBuffer key;
    std::memcpy(key.bytes, kMaskKey, sizeof kMaskKey);
    // The key is rewritten into mask_ so the stored record always carries the mask key.
    std::memcpy(mask_.Key, kMaskKey, sizeof mask_.Key);
    TagProductMask stored{};
    const int length = static_cast<int>(sizeof mask_);
    // Reads into a separate buffer so mask_, which is about to be written, is not overwritten. The
    // result chooses update or insert; any other status skips the write and is reported.
    int status =
        general.Get(B_GET_EQUAL, key.bytes, &stored, static_cast<int>(sizeof stored)).status;
    if (status == 0)
        status = general.Write(B_UPDATE, &mask_, length, &key).status;
    else if (status == B_KEY_NOT_FOUND)
        status = general.Write(B_INSERT, &mask_, length, &key).status;
    if (status != 0) {
        ReportRecordManagerError(status, 1, B_GET_EQUAL, bwps::No(FileNo::General), 0);
        return false;
    }
    return true;
}

bool CMasterItem::WriteProdMask()
{
    Table general;
    const Status st = general.Open(FileNo::General);
    if (!st.Ok()) {
        st.Report();
        return false;
    }
    return WriteProdMask(static_cast<short>(general.Handle()));
}

int CMasterItem::FormProductCode(const char* warehouseCode)
{
    // code_ is cleared first, so a failed mask read leaves an empty code and returns 0.
    std::memset(code_, 0, sizeof code_);
    if (!ReadProdMask())
        return 0;
    // Example: master "SHIRT", warehouse "02", master first, separator '-' give "SHIRT-02" and
    // return 8. A space or NUL separator gives "SHIRT02".
    const std::string master = bwps::text::FieldTrimRight(item_.Code, sizeof item_.Code);
    const std::string warehouse =
        bwps::text::FieldTrimRight(warehouseCode != nullptr ? warehouseCode : "", sizeof whFrom_);
    const bool warehouseFirst = mask_.Order == PRODUCT_MASK_WAREHOUSE_FIRST;
    std::string code = warehouseFirst ? warehouse : master;
    if (mask_.Separator != ' ' && mask_.Separator != '\0')
        code += mask_.Separator;
    code += warehouseFirst ? master : warehouse;
    // snprintf cuts the code to fit code_, and the returned length is that of the stored text.
    std::snprintf(code_, sizeof code_, "%s", code.c_str());
    return static_cast<int>(std::strlen(code_));
}

bool CMasterItem::ValidSubItem(const TagProduct& product) const
{
    // A product matches only when both unit factors equal the master's, the second compared as
    // int16_t.
    return product.UnitFactor == item_.Units[0] &&
           static_cast<int16_t>(product.SecondUnitFactor) == item_.Units[1];
}

// If the defaults cannot be read, product defaults are built instead. Zero unit factors become 1
// either way. The read status is returned even though item_ has been filled.
int CMasterItem::StructInit()
{
    std::memset(&item_, 0, sizeof item_);
    const int status = defaults_->Read();
    TagProduct product{};
    if (status != 0) {
        InitProductRecordDefaults(&product);
        NormalizeProductYesNo(&product);
    } else {
        std::memcpy(&product,
                    reinterpret_cast<const uint8_t*>(&defaults_->Record()) + kDefaultsProduct,
                    sizeof product);
    }
    if (product.UnitFactor == 0)
        product.UnitFactor = 1;
    if (product.SecondUnitFactor == 0)
        product.SecondUnitFactor = 1;
    ProductToMaster(product, item_);
    return status;
}

// ---- sub-items

int CMasterItem::QueryMasterItems()
{
    // Earlier results are dropped before the scan, so a failed open leaves count_ at 0 and no
    // array.
    FreeArray();
    count_ = 0;
    cursor_ = 0;
    Table products;
    Status st = products.Open(FileNo::Products);
    if (!st.Ok()) {
        st.Report();
        return 0;
    }
    // Every exit after this point restores key 0 before returning.
    products.SetKey(kMasterCodeKey);
    const std::string to = bwps::text::FieldTrimRight(to_, sizeof to_);
    const std::string whFrom = bwps::text::FieldTrimRight(whFrom_, sizeof whFrom_);
    const std::string whTo = bwps::text::FieldTrimRight(whTo_, sizeof whTo_);
    const bool warehouseBound = !whFrom.empty() || !whTo.empty();
    const auto inRange = [&](const TagProduct& p) {
        // The scan is ordered by master code, so it stops at the first product past to_. An empty
        // to_ runs to the end of the file.
        return to.empty() || bwps::text::FieldTrimRight(p.MasterCode, sizeof p.MasterCode) <= to;
    };
    const auto counted = [&](const TagProduct& p) {
        if (!warehouseBound)
            return true;
        // an empty bound compares as the empty text
        const std::string w = bwps::text::FieldTrimRight(p.Warehouse, sizeof whFrom_);
        // Inclusive range check on the trimmed warehouse. Example: with bounds "" and "05", "03"
        // is counted and "07" is not.
        return !(w < whFrom || w > whTo);
    };
    const auto start = [&](KeyBuffer& key) {
        key.Clear();
        std::memcpy(key.bytes, from_, strnlen(from_, sizeof from_));
    };
    KeyBuffer key;
    start(key);
    TagProduct p{};
    int count = 0;
    for (st = products.Get(B_GET_GE, key, p); st.Ok() && inRange(p);
         st = products.Get(B_GET_NEXT, key, p))
        if (counted(p))
            ++count;
    // count + 1 elements, so a count of 0 still gets a non-null zeroed block.
    array_ =
        static_cast<TagProduct*>(std::calloc(static_cast<size_t>(count) + 1, sizeof(TagProduct)));
    if (array_ == nullptr) {
        ShowMessage(bwps::msg::kNotEnoughMemory, MESSAGE_DEFAULT_CONTEXT);
        products.SetKey(0);
        return 0;
    }
    arrayAllocated_ = true;
    // the second pass stores what the first counted; the file may have
    // changed between the passes, so it stops at the count whatever comes
    start(key);
    int stored = 0;
    for (st = products.Get(B_GET_GE, key, p); st.Ok() && inRange(p) && stored < count;
         st = products.Get(B_GET_NEXT, key, p)) {
        if (!counted(p))
            continue;
        // Available is worked out only in the stored copy, as quantity minus second quantity.
        p.Amounts[PRODUCT_AVAILABLE] =
            p.Amounts[PRODUCT_QUANTITY] - p.Amounts[PRODUCT_SECOND_QUANTITY];
        array_[stored++] = p;
    }
    count_ = stored;
    products.SetKey(0);
    if (st.Ok() || st.NotFound())
        return 0;
    return count_;
}

int CMasterItem::QueryMasterItems(TagMasterItem* record, const char* from, const char* to)
{
    SetItem(record);
    SetFrom(from);
    SetTo(to);
    return QueryMasterItems();
}

TagProduct* CMasterItem::GetChildProd(int index)
{
    // Rejects a missing array and any index outside 0 to count_ - 1 with null.
    if (array_ == nullptr || index < 0 || index >= count_)
        return nullptr;
    return &array_[index];
}

TagProduct* CMasterItem::GetFirstProd()
{
    cursor_ = 0;
    return GetChildProd(cursor_);
}

TagProduct* CMasterItem::GetNextProd()
{
    // Pre-increments the cursor, so after GetFirstProd this returns element 1. Past the last
    // element it returns null.
    return GetChildProd(++cursor_);
}

// Adds the four amounts to the running total and takes the unit factors of the product added last.
// Average cost is value / (quantity / unit factor), rounded to 4 places. Example: value 120,
// quantity 24, factor 12 give 120 / 2 = 60. A zero factor or zero quantity gives 0.
void CMasterItem::PlusProduct(const TagProduct* product)
{
    if (product == nullptr)
        return;
    for (int i : {PRODUCT_VALUE, PRODUCT_QUANTITY, PRODUCT_SECOND_QUANTITY, PRODUCT_AVAILABLE})
        product_.Amounts[i] += product->Amounts[i];
    product_.UnitFactor = product->UnitFactor;
    product_.SecondUnitFactor = product->SecondUnitFactor;
    const double units = product_.UnitFactor;
    const double perUnit = units != 0 ? product_.Amounts[PRODUCT_QUANTITY] / units : 0;
    product_.Amounts[PRODUCT_AVERAGE_COST] =
        FxRound(perUnit != 0 ? product_.Amounts[PRODUCT_VALUE] / perUnit : 0, 4);
}

// The total is reset on every call. Products with an empty code are skipped but still counted in
// the returned count_.
int CMasterItem::ConsolidateSubitems()
{
    std::memset(&product_, 0, sizeof product_);
    InitProductRecordDefaults(&product_);
    if (count_ < 1)
        return 0;
    for (int i = 0; i < count_; ++i)
        if (!FxIsEmpty(array_[i].Code))
            PlusProduct(&array_[i]);
    return count_;
}

double CMasterItem::GetProductAvg() const
{
    // Reads the total built by the last ConsolidateSubitems.
    return product_.Amounts[PRODUCT_AVERAGE_COST];
}
double CMasterItem::GetProductCurBal() const
{
    return product_.Amounts[PRODUCT_VALUE];
}
