// The list screens of a product's lines under test: the product, service
// and lines files, the products and the service a list may name, and the
// product the screen runs over with the product file standing on it, as the
// product editor leaves it.
#pragma once

#include <array>
#include <cstring>
#include <string>

#include "bwps/records/products.h"
#include "bwps/table.h"
#include "tests/support/editor_fixture.h"

namespace bwps::test {

class ProductLinesTest : public EditorTest {
protected:
    // The files of a screen whose lines are kept in `lines`, and the service
    // FIT.
    void CreateFiles(FileNo lines)
    {
        for (FileNo f : {FileNo::Products, FileNo::Services, lines})
            Create(f);
        PutService("FIT", "Fitting");
    }
    void PutProduct(const char* code, const char* description, uint8_t kind)
    {
        TagProduct p{};
        std::strncpy(p.Code, code, sizeof p.Code - 1);
        std::strncpy(p.Description, description, sizeof p.Description - 1);
        p.Kind = kind;
        p.UnitFactor = 1;
        p.YesNo[PRODUCT_FLAG_ASSEMBLY] = 'N';
        ASSERT_EQ(bwpstest::PutRecord(Path(FileNo::Products), p.Code, sizeof p.Code, &p, sizeof p),
                  0);
    }
    void PutService(const char* code, const char* description)
    {
        std::array<char, 196> r{};
        std::strncpy(r.data(), code, 14);
        std::strncpy(r.data() + 15, description, 30);
        r[93] = 1;
        ASSERT_EQ(bwpstest::PutRecord(Path(FileNo::Services), r.data(), 15, r.data(), 196), 0);
    }
    // The stored product of the code (empty without one).
    TagProduct StoredProduct(const char* code)
    {
        for (const TagProduct& p : ReadAll<TagProduct>(Path(FileNo::Products)))
            if (std::string(p.Code) == code)
                return p;
        return {};
    }
    // The open product file put on the product of the code, which it answers.
    static TagProduct StandOn(Table& products, const char* code)
    {
        KeyBuffer key;
        key.Clear();
        std::memcpy(key.bytes, code, std::strlen(code));
        TagProduct product{};
        EXPECT_TRUE(products.Get(B_GET_EQUAL, key, product).Ok());
        return product;
    }
};

}  // namespace bwps::test
