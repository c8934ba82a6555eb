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
#include <functional>
#include <regex>
#include <string>
#include <thread>

#include "bwps/cards.h"
#include "bwps/cash_registers.h"
#include "bwps/catalogue.h"
#include "bwps/check_register.h"
#include "bwps/credit_check.h"
#include "bwps/editor_frame.h"
#include "bwps/fixed_text.h"
#include "bwps/ledger.h"
#include "bwps/options.h"
#include "bwps/promotions.h"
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
    // The screen fits under a title of its window, and every key of the
    // script was taken.
    void Fits(const std::string& screen, const std::function<void()>& open,
              const std::string& script)
    {
        ExpectFits(screen, open, script);
        EXPECT_EQ(FxScriptRemaining(), 0) << screen << "\n" << Transcript();
        const std::regex titled("window open [^\n]* \"[^\"]+\"\nwindow name " + screen +
                                "\n|window name " + screen + " \"[^\"]+\"");
        const std::string text = Transcript();
        EXPECT_TRUE(std::regex_search(text, titled)) << screen << " has no title\n" << text;
    }
    // A window without a form that the last screen opened: titled, inside
    // the rows above the prompt and the key bar, each of its texts inside
    // it.
    void ExpectWindowFits(const std::string& name)
    {
        SCOPED_TRACE(name);
        const std::string text = Transcript();
        const std::regex window("window open (\\d+),(\\d+)-(\\d+),(\\d+)\nwindow name " + name +
                                " \"[^\"]+\"");
        std::smatch w;
        ASSERT_TRUE(std::regex_search(text, w, window)) << text;
        const int top = std::stoi(w[1]), left = std::stoi(w[2]), bottom = std::stoi(w[3]),
                  right = std::stoi(w[4]);
        EXPECT_TRUE(top >= 1 && bottom <= FX_SCREEN_LAST_ROW && left >= 0 && right <= 79)
            << w.str();
        const std::regex line("text " + name + " (\\d+),(\\d+) \"([^\"]*)\"");
        int lines = 0;
        for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end;
             ++it, ++lines) {
            const int row = std::stoi((*it)[1]), column = std::stoi((*it)[2]);
            EXPECT_TRUE(row >= 1 && row < bottom - top && column >= 1 &&
                        column + static_cast<int>((*it)[3].length()) - 1 < right - left)
                << it->str();
        }
        EXPECT_GT(lines, 0) << text;
    }
    // Opens each row's screen through its command with its keys.
    void ExpectRowsFit(const std::initializer_list<Row>& rows)
    {
        for (const Row& row : rows)
            Fits(
                row.screen, [&] { Run(row.command); }, row.script);
    }

    // Customer C1 as a clerk stores it on the customer editor, with the tax,
    // terms, message and salesperson codes of its fields, on the chart the
    // new company starts with.
    void StoreCustomer()
    {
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
    Fits(
        "RSEditPTaxHistory", [&] { RSEditTaxHistory(taxes.Handle(), 0, &tax, &periods); },
        "key Esc\n");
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

// The screens of a store interfaced with an accounting company: a vendor's
// period history (the customers' screen on the accounting company's vendor
// file) and the tax code editor with its ledger accounts; and the customers
// of a promotion.
TEST_F(SaleLayoutTest, TheVendorHistoryTheInterfacedTaxEditorAndThePromotionsCustomersFit)
{
    const std::string accounting = Folder("accounting");
    fs::create_directories(accounting);
    TagSysInterface& settings = *GetSysInterfaceRecord();
    const TagSysInterface kept = settings;
    bwps::text::Put(settings.AccountingFolder, accounting + "/");
    settings.Interfaced = 1;
    SetInterfacedFlag(1);
    for (bwps::FileNo file : {bwps::FileNo::Vendors, bwps::FileNo::Accounts}) {
        uint8_t spec[FILE_SPEC_SIZE] = {};
        ASSERT_EQ(
            CreateSessionDataFile(bwps::No(file), 0, (accounting + "/").c_str(), nullptr, spec), 0);
    }
    {
        bwps::Table vendors;
        ASSERT_TRUE(vendors.Open(bwps::FileNo::Vendors).Ok()) << GetDataFilePath(30);
        CustomerRecord vendor{};
        bwps::text::Put(vendor.Code, "V1");
        bwps::text::Put(vendor.Name, "Paper Supply");
        vendor.Status = 'A';
        ASSERT_TRUE(vendors.Insert(vendor).Ok());
        bwps::KeyBuffer key;
        ASSERT_TRUE(vendors.Get(B_GET_FIRST, key, vendor).Ok());
        Fits(
            "RSEditVendHist",
            [&] { RSEditCustHist(bwps::No(bwps::FileNo::Vendors), vendors.Handle(), &vendor); },
            "key Esc\n");
    }
    Fits(
        "RSEditTaxCode", [] { RSEditTaxCode(0); }, "key Esc\n");
    SetInterfacedFlag(0);
    settings = kept;

    Fits(
        "RSPromotionalPrice", [] { RSPromotionalPrice(); },
        "key Enter\ntype 01/01/2024\nkey Enter\ntype 01/31/2024\nkey Enter\n"
        "type Product\nkey Enter\ntype APPLE\nkey Enter\ntype BANANA\nkey Enter\n"
        "type Spring sale\nkey Enter\ntype Percent\nkey Enter\ntype 10\nkey Enter\n"
        "type Yes\nkey Enter\nkey Enter\nkey Alt+2\ntype No\nkey Enter\nkey Esc\n");
}

// The tender screens of the sale entry, each opened by the authorization
// that takes the tender and left with Esc before anything is sent.
TEST_F(SaleLayoutTest, TheTenderScreensFit)
{
    const std::string folder = Folder("authorizer");
    fs::create_directories(folder);
    struct Tender {
        const char* screen;
        char kind;
        uint8_t checkMode;
        const char* script;
    };
    const Tender tenders[] = {
        {"RSEditCreditCard", CARD_TENDER_CREDIT, 0, "key Esc\n"},
        {"RSEditDebitCard", CARD_TENDER_DEBIT, 0, "key Esc\n"},
        {"RSEditCheckMicr", CARD_TENDER_CHECK, 2, "key Esc\n"},
        {"RSEditCheckDrivers", CARD_TENDER_CHECK, 4, "key Esc\n"},
        {"RSEditCheckDriversBD", CARD_TENDER_CHECK, 5, "key Esc\n"},
    };
    for (const Tender& t : tenders) {
        CardContext context{};
        SetupCardAuthorization(&context, folder.c_str(), 5);
        context.TenderKind = t.kind;
        context.CheckMode = t.checkMode;
        context.Amount = 12.5;
        Fits(
            t.screen, [&] { RunCardAuthorization(&context); }, t.script);
    }
    // the swipe window first, its texts inside it; Enter without a swipe
    // goes on to the card screen
    CardContext context{};
    SetupCardAuthorization(&context, folder.c_str(), 5);
    context.TenderKind = CARD_TENDER_CREDIT;
    context.SwipeFirst = 'Y';
    context.Amount = 12.5;
    Fits(
        "RSEditCreditCard", [&] { RunCardAuthorization(&context); }, "key Enter\nkey Esc\n");
    ExpectWindowFits("RSCCardSwipe");
}

// The authorizer program serving a folder by its rules, stopped when the
// test ends.
class Authorizer {
public:
    Authorizer(const std::string& folder, const std::string& rules)
    {
        const std::string program = bwpstest::BuildProgramFolder() + "/bwpos-authorizer";
        // the parameter file that the voice approval screen shows
        const std::string init =
            program + " init " + folder + " 'CALL 800-555-0100' 'MERCHANT 42' >/dev/null 2>&1";
        if (std::system(init.c_str()) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execl(program.c_str(), program.c_str(), folder.c_str(), "--rules", rules.c_str(),
                    "--idle-exit", "120", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        char work[260] = {};
        FxAuthorizerPrepare(work, folder.c_str());
        for (int i = 0; i < 200 && FxAuthorizerRunning(work) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        running_ = FxAuthorizerRunning(work) == 0;
    }
    ~Authorizer()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool Running() const { return running_; }

private:
    pid_t pid_ = -1;
    bool running_ = false;
};

// The voice approval that a declined card offers, the authorizer declining
// every card.
TEST_F(SaleLayoutTest, TheVoiceApprovalScreenFits)
{
    const std::string folder = Folder("authorizer");
    fs::create_directories(folder);
    const std::string rules = Folder("rules.txt");
    std::ofstream(rules) << "any decline 1 05 DO NOT HONOR\n";
    const Authorizer authorizer(folder, rules);
    ASSERT_TRUE(authorizer.Running());
    CardContext context{};
    SetupCardAuthorization(&context, folder.c_str(), 5);
    context.TenderKind = CARD_TENDER_CREDIT;
    context.Amount = 12.5;
    Fits(
        "RSCCardForce", [&] { RunCardAuthorization(&context); },
        "type 4111111111111111\nkey Enter\ntype 2512\nkey Enter\nkey F10\nanswer Yes\n"
        "key Esc\n");
}

// The credit check of a charge sale: its warning and error screens for the
// credit limit and for invoices past due, and the supervisor's password.
TEST_F(SaleLayoutTest, TheCreditCheckScreensFit)
{
    StoreCustomer();  // no credit limit
    bwps::Table headers;
    ASSERT_TRUE(headers.Open(bwps::FileNo::ReceivablesOpenHeaders).Ok());
    TagOpenInvoiceHdr due{};
    bwps::text::Put(due.Customer, "C1");
    bwps::text::Put(due.Invoice, "OLD");
    due.Balance = due.BalanceLessDiscount = 75;
    due.DueDate = 20200101;
    ASSERT_TRUE(headers.Insert(due).Ok());
    headers.Close();
    struct Check {
        const char* screen;
        bool pastDue;
        int level;
        char override;
        const char* script;
    };
    const Check checks[] = {
        {"RSWARNCREDITLIMIT", false, 2, 'Y', "key Esc\n"},
        {"RSERRCREDITLIMIT", false, 3, 'Y', "key Esc\n"},
        {"RSERRCREDITLIMIT2", false, 3, 'N', "key Esc\n"},
        {"RSCRCHKPASSWORD", false, 3, 'Y', "key Tab\nkey Enter\nkey Esc\nkey Esc\n"},
        {"RSWARNOVERDUE", true, 2, 'Y', "key Esc\n"},
        {"RSERROVERDUE", true, 3, 'Y', "key Esc\n"},
        {"RSERROVERDUE2", true, 3, 'N', "key Esc\n"},
    };
    for (const Check& c : checks) {
        TagSystemPref pref{};
        pref.Options[OPTION_CREDIT_NO_OVERRIDE] = static_cast<uint8_t>(c.override);
        CBaseCreditCheck check;
        check.SetSysPref(&pref);
        ASSERT_TRUE(check.SetCustNo("C1"));
        Fits(
            c.screen,
            [&] {
                if (c.pastDue)
                    check.CustPastDueInvoicesOk("NEW", c.level);
                else
                    check.CustAvailableCreditOk(100, "NEW", c.level);
            },
            c.script);
    }
}

// A register closed with its reconciliation, then opened for the next
// shift with its opening amount.
TEST_F(SaleLayoutTest, TheRegisterScreensFit)
{
    RegisterRecord r{};
    ASSERT_EQ(OpenRegister(2, &r), 1) << Transcript();
    Fits(
        "RSSaveReconScr", [] { CloseRegister(2, 1); }, "answer Yes\nkey Esc\n");
    ASSERT_EQ(OpenRegister(2, &r), 1) << Transcript();
    Fits(
        "RSEditInitRegister", [] { CloseRegister(2, 1); },
        "answer Yes\nfield 3 EOD1\nkey F10\nanswer Yes\nkey Esc\n");
}

// The questions of a store interfaced with an accounting company whose
// online ledger or check register was switched: left with Exit, nothing
// changes.
TEST_F(SaleLayoutTest, TheOnlineLedgerAndCheckRegisterQuestionsFit)
{
    const std::string accounting = Folder("accounting");
    fs::create_directories(accounting);
    uint8_t spec[FILE_SPEC_SIZE] = {};
    ASSERT_EQ(CreateSessionDataFile(bwps::No(bwps::FileNo::AccountingGeneral), 0,
                                    (accounting + "/").c_str(), nullptr, spec),
              0);
    struct Switch {
        const char* question;
        char wantedLedger, wantedRegister;  // the accounting company's options
        char appliedLedger, appliedRegister;
        bool ledger;
    };
    const Switch switches[] = {
        {"RSASKGLONLINE", 'Y', 'N', 'N', 'N', true},
        {"RSAskGLUNDO", 'N', 'N', 'Y', 'N', true},
        {"RSASKChkRegOnLine", 'N', 'Y', 'N', 'N', false},
        {"RSAskChkRegUndo", 'N', 'N', 'N', 'Y', false},
    };
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.question);
        {
            bwps::Table general;
            ASSERT_TRUE(general.Open(bwps::FileNo::General).Ok());
            bwps::KeyBuffer key;
            std::memcpy(key.bytes, GENERAL_KEY_SYSINTERFACE, GENERAL_KEY_SIZE);
            TagSysInterface r{};
            ASSERT_TRUE(general.Get(B_GET_EQUAL, key, r).Ok());
            r.Interfaced = 1;
            r.InterfacedChar = 'Y';
            bwps::text::Put(r.AccountingFolder, accounting + "/");
            r.OnlineLedger = s.appliedLedger;
            r.OnlineCheckRegister = s.appliedRegister;
            ASSERT_TRUE(general.Update(r, &key).Ok());
        }
        LoadSysInterfaceRecord();
        SetInterfacedFlag(1);
        {
            bwps::Table general;
            ASSERT_TRUE(general.Open(bwps::FileNo::AccountingGeneral).Ok());
            TagSystemPref system{};
            std::memcpy(system.Key, GENERAL_KEY_SYSTEM, GENERAL_KEY_SIZE);
            system.Options[OPTION_LEDGER_ONLINE] = static_cast<uint8_t>(s.wantedLedger);
            system.Options[OPTION_REGISTER_ONLINE] = static_cast<uint8_t>(s.wantedRegister);
            bwps::KeyBuffer key;
            std::memcpy(key.bytes, GENERAL_KEY_SYSTEM, GENERAL_KEY_SIZE);
            TagSystemPref stored{};
            ASSERT_TRUE((general.Get(B_GET_EQUAL, key, stored).Ok() ? general.Update(system, &key)
                                                                    : general.Insert(system))
                            .Ok());
        }
        FxTranscriptClear();
        Script("key Esc\n");
        if (s.ledger) {
            CBaseGL gl;
            EXPECT_FALSE(gl.VerifyGLOnLine());
        } else {
            CBaseCheckReg reg;
            EXPECT_FALSE(reg.VerifyChkRegOnLine());
        }
        EXPECT_EQ(FxScriptRemaining(), 0) << Transcript();
        ExpectWindowFits(s.question);
    }
    SetInterfacedFlag(0);
}

}  // namespace
}  // namespace companytest
