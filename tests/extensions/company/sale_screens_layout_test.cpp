// The sale screens that open from inside other screens, each opened as its
// caller opens it: each starts, and none has a layout problem.
#include "tests/extensions/company/layout_fixture.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "bwps/cards.h"
#include "bwps/editor_frame.h"
#include "bwps/fixed_text.h"
#include "bwps/records/accounts.h"
#include "bwps/records/general.h"
#include "bwps/records/masters.h"
#include "bwps/settings.h"
#include "bwps/table.h"
#include "fx.h"

namespace companytest {
namespace {

struct Row {
    const char* screen;
    int command;
    const char* script;
};

class SaleLayoutTest : public LayoutTest {
protected:
    // Opens each row's screen through its command with its keys: every key
    // of the script is taken.
    void ExpectRowsFit(const std::initializer_list<Row>& rows)
    {
        for (const Row& row : rows) {
            ExpectFits(
                row.screen, [&] { Run(row.command); }, row.script);
            EXPECT_EQ(FxScriptRemaining(), 0) << row.screen << "\n" << Transcript();
        }
    }
};

TEST_F(SaleLayoutTest, TheTaxAndSalespersonHistoriesAndTheProductCodeMaskFit)
{
    Script("type SP\nkey Enter\ntype Pat Doe\nkey F10\nkey Esc\n");
    Run(CmdEditSalespersons);
    Script("type TX\nkey Enter\ntype State tax\nkey Enter\ntype 5\nkey F10\nkey Esc\n");
    Run(CmdEditTaxCodes);
    ExpectRowsFit({
        {"RSEditSPHistory", CmdEditSalespersons,
         "type SP\nkey Enter\nkey Shift+F3\nkey Esc\nkey Esc\n"},
        {"RSEditTaxHistory", CmdEditTaxCodes,
         "type TX\nkey Enter\nkey Shift+F3\nkey Esc\nkey Esc\n"},
        {"RSEditMItemPRMask", CmdEditMasterItems, "key Shift+F7\nkey Esc\nkey Esc\n"},
    });
    // the tax amounts' history: by its entry, as the register program opens it
    bwps::Table taxes;
    ASSERT_TRUE(taxes.Open(bwps::FileNo::TaxTable).Ok());
    TaxRecord tax{};
    bwps::KeyBuffer key;
    ASSERT_TRUE(taxes.Get(B_GET_FIRST, key, tax).Ok());
    TagPeriods periods{};
    periods.Count = 12;
    ExpectFits(
        "RSEditPTaxHistory", [&] { RSEditTaxHistory(taxes.Handle(), 0, &tax, &periods); },
        "key Esc\n");
    EXPECT_EQ(FxScriptRemaining(), 0) << Transcript();
}

}  // namespace
}  // namespace companytest
