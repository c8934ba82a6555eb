// The sub-item query counts the sub-items, then stores them: another
// station adding or removing a sub-item between the two passes must leave
// the list at what it stored, never past what was counted. The test program
// defines calloc before the C library's: the query's array of sub-item
// records is allocated between the passes, and that allocation changes the
// file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bwps/master_item.h"
#include "recman.h"
#include "tests/support/editor_fixture.h"

// An address-sanitizer build allocates through its own calloc, which this
// one cannot stand before: the test is skipped there.
#if defined(__SANITIZE_ADDRESS__)
#define BWPS_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BWPS_OWN_ALLOCATOR 1
#endif
#endif

namespace {

// Run once at the next allocation of product records, then forgotten.
void (*gBetweenPasses)() = nullptr;

}  // namespace

#ifndef BWPS_OWN_ALLOCATOR
extern "C" void* __libc_calloc(size_t count, size_t size);

extern "C" void* calloc(size_t count, size_t size)
{
    void* memory = __libc_calloc(count, size);
    if (gBetweenPasses != nullptr && size == sizeof(TagProduct)) {
        void (*change)() = gBetweenPasses;
        gBetweenPasses = nullptr;
        change();
    }
    return memory;
}
#endif

namespace bwps::test {
namespace {

std::string gProducts;

void PutProduct(const char* code, const char* master, const char* warehouse)
{
    TagProduct p{};
    std::snprintf(p.Code, sizeof p.Code, "%s", code);
    std::snprintf(p.MasterCode, sizeof p.MasterCode, "%s", master);
    std::snprintf(p.Warehouse, sizeof p.Warehouse, "%s", warehouse);
    p.UnitFactor = 1;
    p.SecondUnitFactor = 1;
    ASSERT_EQ(bwpstest::PutRecord(gProducts, p.Code, sizeof p.Code, &p, sizeof p), 0);
}

void RemoveProduct(const char* code)
{
    uint16_t handle = 0;
    ASSERT_EQ(BtrOpenFile(&handle, gProducts.c_str(), 0, 0), 0);
    char key[255] = {};
    std::snprintf(key, sizeof key, "%s", code);
    TagProduct p{};
    EXPECT_EQ(BtrGet(B_GET_EQUAL, handle, key, &p, sizeof p), 0);
    EXPECT_EQ(BtrWrite(B_DELETE, handle, nullptr, &p, 0), 0);
    BtrCloseFile(handle);
}

class MasterQueryChangeTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        for (FileNo f : {FileNo::Products, FileNo::MasterItems})
            Create(f);
        gProducts = Path(FileNo::Products);
        PutProduct("SHIRT-01", "SHIRT", "01");
        PutProduct("SHIRT-02", "SHIRT", "02");
    }
    void TearDown() override
    {
        gBetweenPasses = nullptr;
        EditorTest::TearDown();
    }
};

TEST_F(MasterQueryChangeTest, ASubItemAddedOrRemovedBetweenThePassesIsNotStored)
{
#ifdef BWPS_OWN_ALLOCATOR
    GTEST_SKIP() << "the sanitizer's allocator stands before the test's";
#endif
    // the cases follow each other on one file
    struct Case {
        const char* change;
        void (*between)();
        std::vector<std::string> listed;  // by this query
        int after;                        // sub-items the next query lists
    } const cases[] = {
        {"added", [] { PutProduct("SHIRT-03", "SHIRT", "03"); }, {"SHIRT-01", "SHIRT-02"}, 3},
        {"removed", [] { RemoveProduct("SHIRT-01"); }, {"SHIRT-02", "SHIRT-03"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        CMasterItem m;
        gBetweenPasses = c.between;
        m.QueryMasterItems(nullptr, "SHIRT", "SHIRT");
        ASSERT_EQ(gBetweenPasses, nullptr) << "the query allocated no product records";
        std::vector<std::string> listed;
        for (TagProduct* p = m.GetFirstProd(); p != nullptr; p = m.GetNextProd())
            listed.push_back(p->Code);
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(m.QueryGetCount(), static_cast<int>(c.listed.size()));
        EXPECT_EQ(m.GetChildProd(m.QueryGetCount()), nullptr);
        CMasterItem again;
        again.QueryMasterItems(nullptr, "SHIRT", "SHIRT");
        EXPECT_EQ(again.QueryGetCount(), c.after);
    }
}

}  // namespace
}  // namespace bwps::test
