// The sale screens that open from inside other screens, each opened as its
// caller opens it: each starts, and none has a layout problem.
#include "tests/extensions/company/layout_fixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "bwps/cards.h"
#include "bwps/cash_registers.h"
#include "bwps/credit_check.h"
#include "bwps/editor_frame.h"
#include "bwps/fixed_text.h"
#include "bwps/options.h"
#include "bwps/records/accounts.h"
#include "bwps/records/general.h"
#include "bwps/records/masters.h"
#include "bwps/records/open_invoices.h"
#include "bwps/records/options.h"
#include "bwps/screens.h"
#include "bwps/settings.h"
#include "bwps/table.h"
#include "fx.h"
#include "tests/support/folders.h"

namespace companytest {
namespace {

namespace fs = std::filesystem;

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

    // Customer C1 as a clerk stores it on the customer editor, with the tax,
    // terms, message and salesperson codes of its fields: the chart holds
    // the receivables account its defaults name.
    void StoreCustomer()
    {
        bwps::Table accounts;
        ASSERT_TRUE(accounts.Open(bwps::FileNo::Accounts).Ok());
        struct Account {
            const char* number;
            const char* parent;
            char level, kind;
        };
        for (const Account& row : {Account{"1", "", '1', 'G'}, Account{"11", "1", '2', 'G'},
                                   Account{"11051", "11", '3', 'D'}}) {
            TagAccount a{};
            bwps::text::Put(a.Number, row.number, ' ');
            bwps::text::Put(a.Parent, row.parent, ' ');
            a.Level = row.level;
            a.Type = 1;
            a.Kind = row.kind;
            a.CheckRegister = 'N';
            a.Value80 = 1;
            a.RecordStatus = 'A';
            ASSERT_TRUE(accounts.Insert(a).Ok());
        }
        accounts.Close();
        const Row codes[] = {
            {"", CmdEditTaxCodes,
             "type TX\nkey Enter\ntype State tax\nkey Enter\ntype 5\nkey F10\n"},
            {"", CmdEditTermsCodes, "type NET\nkey Enter\ntype Net terms\nkey F10\n"},
            {"", CmdEditMessageCodes, "type M1\nkey Enter\ntype Thank you\nkey F10\n"},
            {"", CmdEditSalespersons, "type SP\nkey Enter\ntype Pat Doe\nkey F10\n"},
            {"", CmdEditCustomers,
             "type C1\nkey Enter\ntype Corner Cafe\nfield 20 TX\nfield 22 NET\nfield 24 M1\n"
             "field 26 SP\nkey F10\n"},
        };
        for (const Row& row : codes) {
            FxTranscriptClear();
            Script(std::string(row.script) + "key Esc\n");
            Run(row.command);
            ASSERT_TRUE(Saw("status \"Saved.\"")) << Transcript();
            ASSERT_EQ(FxScriptRemaining(), 0) << Transcript();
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

// The screens the customer editor opens with its keys from a stored
// customer, and the purchase history of the customer history viewer.
TEST_F(SaleLayoutTest, TheCustomerEditorsKeysOpenScreensThatFit)
{
    StoreCustomer();
    ExpectRowsFit({
        {"RSEditCVBal", CmdEditCustomers, "type C1\nkey Enter\nkey F7\nkey Esc\nkey Esc\n"},
        {"RSEditNoIntfTax", CmdEditCustomers,
         "type C1\nkey Enter\nfield 20 TX\nkey F8\nkey Esc\nkey Esc\n"},
        {"RSEditTermsCode", CmdEditCustomers,
         "type C1\nkey Enter\nfield 22 NET\nkey F8\nkey Esc\nkey Esc\n"},
        {"RSEditMsgCode", CmdEditCustomers,
         "type C1\nkey Enter\nfield 24 M1\nkey F8\nkey Esc\nkey Esc\n"},
        {"RSEditSPerNoTrack", CmdEditCustomers,
         "type C1\nkey Enter\nfield 26 SP\nkey F8\nkey Esc\nkey Esc\n"},
        {"RSEditDialer", CmdEditCustomers, "type C1\nkey Enter\nkey F9\nkey Esc\nkey Esc\n"},
        {"RSEditCustHist", CmdEditCustomers,
         "type C1\nkey Enter\nkey Shift+F3\nkey Esc\nkey Esc\n"},
        {"RSEditNoteName", CmdEditCustomers,
         "type C1\nkey Enter\nkey Shift+F4\nkey Esc\nkey Esc\n"},
        {"RSEditAlternative", CmdEditCustomers,
         "type C1\nkey Enter\nkey Shift+F5\nkey F8\nkey Esc\nkey Esc\nkey Esc\n"},
        {"RSSearchReplaceCode", CmdEditCustomers,
         "type C1\nkey Enter\nkey Shift+F6\nkey Esc\nkey Esc\n"},
        {"RSEditDefaultCustomer", CmdEditCustomers,
         "type C1\nkey Enter\nkey Shift+F9\nkey Esc\nkey Esc\n"},
        {"RSCustPurchaseHist", CmdCustomerHistory,
         "type C1\nkey Enter\nkey Shift+F7\nkey Esc\nkey Esc\n"},
    });
}

}  // namespace
}  // namespace companytest
