// The component list of an assembly driven by scripts: load, lines added
// and emptied, the refusals of a component, the whole list rewritten on
// F10 as one change, Esc keeping the stored lines and the product's flag.
#include <gtest/gtest.h>

#include <cstring>

#include "bwps/records/assemblies.h"
#include "bwps/records/products.h"
#include "bwps/screens.h"
#include "bwps/settings.h"
#include "bwps/table.h"
#include "tests/items/product_screens/product_lines_fixture.h"

namespace bwps::test {
namespace {

// One component as stored; quantities are compared exactly with ==, which holds for the small
// whole numbers the rows use.
struct Stored {
    std::string code;
    int line;
    std::string item;
    double quantity;
    bool operator==(const Stored&) const = default;
};

// FIT is never put as a product here, yet the rows store it and accept it twice as a service.
class AssemblyTest : public ProductLinesTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        CreateFiles(FileNo::Assemblies);
        PutProduct("KIT", "Garden kit", 1);
        PutProduct("HOSE", "Garden hose", 1);
        PutProduct("NOZZLE", "Nozzle", 1);
        PutProduct("FEE", "Handling", 2);
    }
    // Puts a component without the screen: the record starts zeroed, both codes take at most 14
    // characters, and the key is 17 bytes from Code.
    void PutLine(const char* code, int line, const char* item, double quantity)
    {
        TagAssemblyComponent c{};
        std::strncpy(c.Code, code, 14);
        c.Line = static_cast<uint16_t>(line);
        std::strncpy(c.ItemCode, item, 14);
        c.Quantity = quantity;
        ASSERT_EQ(bwpstest::PutRecord(Path(FileNo::Assemblies), c.Code, 17, &c, sizeof c), 0);
    }
    // Unlike the alternate products fixture this returns the lines of every assembly, so the tests
    // filter KIT themselves and count OTHER's line separately.
    std::vector<Stored> Lines()
    {
        std::vector<Stored> out;
        for (const TagAssemblyComponent& c :
             ReadAll<TagAssemblyComponent>(Path(FileNo::Assemblies)))
            out.push_back({std::string(c.Code, strnlen(c.Code, 15)), +c.Line,
                           std::string(c.ItemCode, strnlen(c.ItemCode, 15)), +c.Quantity});
        return out;
    }
    // KIT's assembly flag as stored; '?' when KIT is not found, so a missing product fails as
    // neither 'Y' nor 'N'.
    char Flag()
    {
        const TagProduct kit = StoredProduct("KIT");
        return kit.Code[0] != '\0' ? kit.YesNo[PRODUCT_FLAG_ASSEMBLY] : '?';
    }
    // Runs the screen on KIT with the files open as the product editor has them.
    std::string Edit(const std::string& script, int* result = nullptr)
    {
        Table products(FileNo::Products), services(FileNo::Services), lines(FileNo::Assemblies);
        EXPECT_TRUE(products.Open().Ok());
        EXPECT_TRUE(services.Open().Ok());
        EXPECT_TRUE(lines.Open().Ok());
        // The record StandOn returns is handed to the screen by pointer; this local copy lives in
        // Edit's frame for the whole run.
        TagProduct kit = StandOn(products, "KIT");
        return Run(
            [&] {
                return RSEditProdAssm(products.Handle(), services.Handle(), lines.Handle(), &kit,
                                      nullptr);
            },
            script, result);
    }
};

TEST_F(AssemblyTest, WriteReplacesTheLinesNumberedFromZero)
{
    struct Row {
        const char* what;
        const char* script;
        std::vector<Stored> lines;
        char flag;
    } rows[] = {
        {"loaded lines written back unchanged",
         "key F10\n",
         {{"KIT", 0, "HOSE", 2}, {"KIT", 1, "FIT", 1}},
         'Y'},
        {"a line added after the stored ones",
         "key Enter\nkey Down\nkey Down\ntype nozzle\nkey Enter\ntype 3\nkey F10\n",
         {{"KIT", 0, "HOSE", 2}, {"KIT", 1, "FIT", 1}, {"KIT", 2, "NOZZLE", 3}},
         'Y'},
        {"a service may be listed twice",
         "key Enter\nkey Down\nkey Down\ntype FIT\nkey Enter\ntype 4\nkey F10\n",
         {{"KIT", 0, "HOSE", 2}, {"KIT", 1, "FIT", 1}, {"KIT", 2, "FIT", 4}},
         'Y'},
        {"an emptied line drops out, the rest renumbered",
         "key Enter\nkey Space\nkey Down\nkey F10\n",
         {{"KIT", 0, "FIT", 1}},
         'Y'},
        {"a line inserted before the second",
         "key Enter\nkey Down\nkey Shift+F6\ntype NOZZLE\nkey Enter\ntype 5\nkey F10\n",
         {{"KIT", 0, "HOSE", 2}, {"KIT", 1, "NOZZLE", 5}, {"KIT", 2, "FIT", 1}},
         'Y'},
        {"the quantity changed",
         "key Enter\nkey Enter\ntype 7\nkey F10\n",
         {{"KIT", 0, "HOSE", 7}, {"KIT", 1, "FIT", 1}},
         'Y'},
        {"delete all after the question", "key F6\nanswer Yes\n", {}, 'N'},
        {"Esc keeps the stored lines",
         "key Enter\nkey Down\nkey Down\ntype NOZZLE\nkey Enter\ntype 3\nkey Enter\nkey "
         "Esc\nanswer Yes\n",
         {{"KIT", 0, "HOSE", 2}, {"KIT", 1, "FIT", 1}},
         'Y'},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove(Path(FileNo::Assemblies));
        Create(FileNo::Assemblies);
        PutLine("KIT", 0, "HOSE", 2);
        PutLine("KIT", 1, "FIT", 1);
        // A line of another assembly, which the size check below expects to survive every row.
        PutLine("OTHER", 0, "HOSE", 9);
        int result = 0;
        const std::string t = Edit(row.script, &result);
        EXPECT_EQ(result, 0x20);
        std::vector<Stored> kit;
        for (const Stored& s : Lines())
            if (s.code == "KIT")
                kit.push_back(s);
        EXPECT_EQ(kit, row.lines) << t;
        EXPECT_EQ(Lines().size(), row.lines.size() + 1) << "another assembly's line is kept";
        // Esc keeps the flag 'Y' of the stored lines, while delete all turns it to 'N'.
        EXPECT_EQ(Flag(), row.flag) << t;
    }
}

// Esc on a product without stored lines leaves its flag "N" even when
// lines were typed: the flag tells what is stored, not what was shown.
TEST_F(AssemblyTest, EscapedListLeavesTheFlagOfTheStoredLines)
{
    // KIT has no stored lines in this test, so the typed HOSE line exists only on screen.
    const std::string t =
        Edit("key Enter\ntype HOSE\nkey Enter\ntype 1\nkey Enter\nkey Esc\nanswer Yes\n");
    EXPECT_TRUE(Lines().empty()) << t;
    EXPECT_EQ(Flag(), 'N') << t;
}

// The zero-quantity row leaves with Esc rather than F10; Shift+F6 on an empty list is refused here
// with a message, while the alternate products screen just stays.
TEST_F(AssemblyTest, ComponentRefusals)
{
    struct Row {
        const char* what;
        const char* script;
        const char* message;
    } rows[] = {
        {"the assembly itself", "key Enter\ntype KIT\nkey Enter\nanswer Continue\nkey F10\n",
         "A product cannot be listed on itself."},
        {"unknown code", "key Enter\ntype NOPE\nkey Enter\nanswer Continue\nkey F10\n",
         "This product does not exist."},
        {"Non-Inventory product", "key Enter\ntype FEE\nkey Enter\nanswer Continue\nkey F10\n",
         "A Non-Inventory product cannot be used here."},
        {"product listed twice",
         "key Enter\ntype HOSE\nkey Enter\ntype 1\nkey Enter\ntype HOSE\nkey Enter\nanswer "
         "Continue\nkey F10\n",
         "This product is already a component of the assembly."},
        {"empty code left with Enter", "key Enter\nkey Enter\nanswer Continue\nkey F10\n",
         "Enter a product code first."},
        {"zero quantity",
         "key Enter\ntype HOSE\nkey Enter\ntype 0\nkey Enter\nanswer Continue\nkey Esc\n",
         "A component needs a quantity other than zero."},
        {"insert into an empty list", "key Enter\nkey Shift+F6\nanswer Continue\nkey F10\n",
         "The list has no line to insert before."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove(Path(FileNo::Assemblies));
        Create(FileNo::Assemblies);
        const std::string t = Edit(row.script);
        EXPECT_TRUE(Has(t, row.message)) << t;
        // the refused line never reaches the file
        std::vector<Stored> lines = Lines();
        // At most one line, since the twice-listed row may save its first HOSE; KIT itself must
        // never be stored as its own component.
        EXPECT_LE(lines.size(), 1u) << t;
        for (const Stored& s : lines)
            EXPECT_NE(s.item, "KIT");
    }
}

// In a store interfaced with accounting, an assembly transaction of the
// product that is neither posted nor deleted keeps the components as they
// are: the list is not opened. The transaction headers come from the
// accounting side, so they are put in as it keeps them.
TEST_F(AssemblyTest, AnUnpostedAssemblyTransactionKeepsTheListShut)
{
    // KIT's one line is put once, outside the loop; each row leaves with Esc, so the line is
    // expected unchanged in every row.
    Create(FileNo::AssemblyHeader);
    PutLine("KIT", 0, "HOSE", 2);
    struct Row {
        const char* what;
        bool interfaced;
        const char* number;
        const char* product;
        const char* description;
        char posted;
        bool opens;
    } rows[] = {
        {"stand-alone: no transaction is looked at", false, "AS1", "KIT", "Build", 'N', true},
        {"interfaced, not posted", true, "AS1", "KIT", "Build", 'N', false},
        {"interfaced, posted", true, "AS1", "KIT", "Build", 'Y', true},
        {"interfaced, deleted", true, "AS1", "KIT", "DELETED", 'N', true},
        {"interfaced, another product's", true, "AS1", "HOSE", "Build", 'N', true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove(Path(FileNo::AssemblyHeader));
        Create(FileNo::AssemblyHeader);
        TagAssemblyHeader h{};
        std::memcpy(h.Number, row.number, std::strlen(row.number));
        // The product is written as raw bytes at ASSEMBLY_HEADER_PRODUCT_OFFSET, not through a
        // named member of the header.
        std::memcpy(reinterpret_cast<char*>(&h) + ASSEMBLY_HEADER_PRODUCT_OFFSET, row.product,
                    std::strlen(row.product));
        std::memcpy(h.Description, row.description, std::strlen(row.description));
        h.Posted = row.posted;
        // The header is keyed on its Number field, all of it.
        ASSERT_EQ(bwpstest::PutRecord(Path(FileNo::AssemblyHeader), h.Number, sizeof h.Number, &h,
                                      sizeof h),
                  0);
        // interfaced, the files are the accounting company's (kept in this
        // data folder here): copies of these
        std::vector<std::pair<std::string, FileNo>> own;
        // The paths are taken before the company path and the flag change, so after the change any
        // file whose path moved is copied to where the screen will now look.
        for (FileNo f :
             {FileNo::Products, FileNo::Services, FileNo::Assemblies, FileNo::AssemblyHeader})
            own.emplace_back(Path(f), f);
        SetAccountingCompanyPath(Folder(data_).c_str());
        SetInterfacedFlag(row.interfaced ? 1 : 0);
        for (const auto& [path, file] : own)
            if (Path(file) != path)
                fs::copy_file(path, Path(file), fs::copy_options::overwrite_existing);
        // One script for every row: Continue answers the message when the list stays shut, and Esc
        // then Yes leave it when it opens.
        const std::string t = Edit("answer Continue\nkey Esc\nanswer Yes\n");
        EXPECT_EQ(Has(t, "window name RSEditProdAssm"), row.opens) << t;
        // The message shows exactly when the window does not open.
        EXPECT_EQ(Has(t, "assembly transactions that are not posted"), !row.opens) << t;
        // the stored list is untouched either way
        EXPECT_EQ(Lines(), (std::vector<Stored>{{"KIT", 0, "HOSE", 2}})) << t;
        for (const auto& [path, file] : own) {
            if (Path(file) != path) {
                // Any moved file must still lie inside the data folder, so the copies stay within
                // this test's folder.
                EXPECT_EQ(Path(file).rfind(Folder(data_), 0), 0u) << Path(file);
            }
        }
        // Both settings are put back each row, so the next row and later tests start stand-alone.
        SetInterfacedFlag(0);
        SetAccountingCompanyPath("");
    }
}

// A stored line held by another user stops the rewrite half way: the
// lines deleted before it come back, nothing of the new list is kept.
TEST_F(AssemblyTest, AFailedRewriteLeavesTheOldLines)
{
    PutLine("KIT", 0, "HOSE", 2);
    PutLine("KIT", 1, "FIT", 1);
    const std::vector<Stored> before = Lines();
    Table other(FileNo::Assemblies);
    ASSERT_TRUE(other.Open().Ok());
    KeyBuffer key;
    key.Clear();
    std::memcpy(key.bytes, "KIT", 3);
    uint16_t line = 1;
    std::memcpy(key.bytes + 15, &line, sizeof line);
    TagAssemblyComponent held{};
    ASSERT_TRUE(other.Get(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, key, held).Ok());
    const std::string t =
        Edit("key Enter\nkey Enter\ntype 9\nkey F10\nanswer Continue\nkey Esc\nanswer Yes\n");
    EXPECT_TRUE(Has(t, "key F10 -> stay")) << t;
    EXPECT_EQ(Lines(), before) << t;
    other.UnlockAll();
}

}  // namespace
}  // namespace bwps::test
