// Every stored field of the files a store's day and its posting write has
// a column of its own, so that export then import into another company
// carries the whole record. Bytes the layouts keep as they are (reserved,
// or carried unchanged without a meaning a column could name) have none.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "bwps/records/text_forms.h"
#include "column_table.h"
#include "key_table.h"

namespace basefiles {
namespace {

TEST(ColumnCoverage, EveryFieldOfTheDaysFilesHasAColumn)
{
    const KeyTable keys = LoadKeyTable(std::string(BWPS_BASEFILES_TABLES) + "/keys.txt");
    const ColumnTable table = LoadColumnTable(std::string(BWPS_BASEFILES_TABLES) + "/columns.txt");
    // the bytes each file's columns cover
    std::map<int, std::set<int>> covered;
    for (const Column& c : table.columns) {
        const FileKeys* file = FileOfTable(keys, c.table);
        if (file == nullptr)
            continue;
        for (int b = c.offset; b < c.offset + c.length; ++b)
            covered[file->fileNumber].insert(b);
    }
    // open items, the ledger, layaways, sales and their lines, quotes, the
    // promotions, product activity and the open-invoice headers
    const std::set<int> days = {3, 12, 13, 34, 35, 36, 37, 42, 43, 46, 47, 63, 70, 75};
    std::string missing;
    for (const bwps::records::FileLayout& layout : bwps::records::kFileLayouts) {
        const int file = bwps::No(layout.file);
        if (days.count(file) == 0)
            continue;
        const std::set<int>& bytes = covered[file];
        for (int k = 0; k < layout.count; ++k) {
            const bwps::records::FieldForm& f = layout.forms[k];
            if (f.kind == bwps::records::FieldKind::Bytes)
                continue;
            bool any = false;
            for (int b = f.offset; b < f.offset + f.width; ++b)
                any = any || bytes.count(b) != 0;
            if (!any)
                missing += " " + std::to_string(file) + "@" + std::to_string(f.offset);
        }
    }
    EXPECT_EQ(missing, "") << "fields without a column (file@offset)";
}

}  // namespace
}  // namespace basefiles
