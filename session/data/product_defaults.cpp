// The default product shared by the product editors.
#include "session/data/product_defaults.h"

#include <cstring>

#include "bwps/stored_text.h"
#include "bwps/table.h"
#include "recman.h"

namespace bwps {

// Zeroing the whole record first leaves every field not set below as zero or empty text; only the
// flags, unit factors, kind and status get non-zero values.
void BuiltInProductDefaults(TagProduct* product)
{
    std::memset(product, 0, sizeof *product);
    product->YesNo[PRODUCT_FLAG_ASSEMBLY] = 'N';
    product->YesNo[1] = 'Y';
    product->YesNo[2] = 'N';
    product->YesNo[3] = 'N';
    product->YesNo[PRODUCT_FLAG_SERIALS] = 'N';
    product->AssemblyOnly = 'N';
    product->CodePrinted = 'Y';
    product->UnitFactor = 1;
    product->SecondUnitFactor = 1;
    product->Kind = 1;
    product->Status = 'A';
}

void NormaliseProductFlags(TagProduct* product)
{
    // Each flag becomes 'N' for 'N', 'n' or NUL and 'Y' for any other byte, so 'y' or '1' reads as
    // 'Y' and a zeroed slot as 'N'.
    for (char& flag : product->YesNo)
        flag = flag == 'N' || flag == 'n' || flag == '\0' ? 'N' : 'Y';
}

bool ReadProductDefaults(Table& general, TagDefaults* stored, TagProduct* product, int lockBias,
                         int* status)
{
    // The buffer is zeroed so bytes past GENERAL_KEY_SIZE are NUL.
    char key[256] = {};
    std::memcpy(key, GENERAL_KEY_DEFAULTS, GENERAL_KEY_SIZE);
    std::memset(stored, 0, sizeof *stored);
    int s =
        general.Get(B_GET_EQUAL + lockBias, key, stored, static_cast<int>(sizeof *stored)).status;
    // A read that succeeds but returns fewer bytes than the record is treated as a failure.
    if (s == 0 && general.BytesRead() < static_cast<int>(sizeof *stored))
        s = B_DATA_BUFFER_TOO_SHORT;
    // On failure *status is still set, and product is left untouched.
    if (status != nullptr)
        *status = s;
    if (s != 0)
        return false;
    // The product is copied from the stored half, normalised, then mended, in that order.
    std::memcpy(product, stored->Product, sizeof *product);
    NormaliseProductFlags(product);
    // flags an earlier build kept otherwise (the code printed as 1, NUL
    // for "assembly only") are taken as the product's layout keeps them
    bwps::text::MendRecord(FileNo::Products, product, static_cast<int>(sizeof *product));
    return true;
}

void StartProductFromDefaults(TagProduct* product)
{
    std::memset(product->Code, 0, sizeof product->Code);
    product->BaselineQuantity = 0;
    product->BaselineValue = 0;
    std::memset(product->WeightUnit, 0, sizeof product->WeightUnit);
    product->Weight = 0;
    product->Status = 'A';
    // A kind outside 1 to 3, such as 0 or 4, falls back to 1.
    if (product->Kind < 1 || product->Kind > 3)
        product->Kind = 1;
}

}  // namespace bwps
