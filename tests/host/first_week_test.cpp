// A new store's first week, on a company made by create-company and driven
// through the program as its people drive it: the owner sets up tax, terms,
// tenders, a salesperson, a station, a register, two users and the
// supervisor's password; the clerks add customers, products and a service;
// the registers ring a week of sales (through the sale writer the demo
// uses); the sales are posted, verified, backed up and restored, and an
// unposted invoice is deleted from the browse screen. The books are
// compared with the figures written here after every step, and each step's
// screen is reached in a terminal of 80 x 24 as well.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/records/masters.h"
#include "bwps/records/sales.h"
#include "bwps/table.h"
#include "host/sample_store.h"
#include "recman.h"
#include "tests/support/folders.h"
#include "tests/support/library.h"
#include "tests/support/program.h"

namespace fs = std::filesystem;
using bwps::FileNo;

namespace {

using bwpstest::Today;

std::string Join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    return text;
}

// The program in a tmux window of 80 x 24, as a clerk sees it. Skipped
// (not failed) where tmux is not installed.
class Terminal {
public:
    explicit Terminal(const std::string& socket) : base_(socket) {}
    ~Terminal() { Stop(); }

    static bool Available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

    void Start(const std::string& program)
    {
        Stop();
        // a server of its own for each start: one killed just before may
        // still be going away on the old socket
        static int starts = 0;
        socket_ = base_ + "-" + std::to_string(++starts);
        // Esc reaches the program at once: neither tmux nor the terminal
        // library waits for a key sequence it might begin
        Tmux("new-session -d -s week -x 80 -y 24 " +
             bwpstest::ShellQuote("ESCDELAY=25 TERM=xterm-256color " +
                                  bwpstest::ShellQuote(program) +
                                  "; echo PROGRAM-ENDED $?; sleep 30"));
        Tmux("set -sg escape-time 0");
        started_ = true;
    }

    void Stop()
    {
        if (started_)
            Tmux("kill-server");
        started_ = false;
    }

    // Keys by tmux's names, or text typed a character at a time.
    void Keys(const std::string& keys) { Tmux("send-keys -t week " + keys); }
    void Type(const std::string& text)
    {
        Tmux("send-keys -t week -l " + bwpstest::ShellQuote(text));
    }

    // Waits for the text to show (up to twenty seconds, for a loaded
    // machine); false (with the screen in `last`) when it does not.
    bool WaitFor(const std::string& text) { return WaitForEither(text, text) == 1; }

    // Waits for either text: 1 the first showed, 2 the second, 0 neither
    // (after `tries` looks, 50 ms apart).
    int WaitForEither(const std::string& first, const std::string& second, int tries = 400)
    {
        for (int i = 0; i < tries; ++i) {
            last = Capture();
            if (last.find(first) != std::string::npos)
                return 1;
            if (last.find(second) != std::string::npos)
                return 2;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 0;
    }

    std::string last;

private:
    std::string Capture()
    {
        std::string out;
        FILE* pipe = popen(
            ("tmux -L " + socket_ + " -f /dev/null capture-pane -p -t week 2>/dev/null").c_str(),
            "r");
        if (pipe == nullptr)
            return out;
        std::array<char, 4096> chunk;
        size_t n = 0;
        while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
            out.append(chunk.data(), n);
        pclose(pipe);
        return out;
    }
    void Tmux(const std::string& args)
    {
        (void)!std::system(
            ("tmux -L " + socket_ + " -f /dev/null " + args + " >/dev/null 2>&1").c_str());
    }

    std::string base_, socket_;
    bool started_ = false;
};

class FirstWeekTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bwpstest::ResetLibraryState();
        program_ = folder_.path() + "/program";
        company_ = folder_.path() + "/week";
        bwpstest::InstallProgramFolder(program_);
        const bwpstest::ProgramRun o =
            bwpstest::RunBwpos(program_, {"create-company", company_, "First Week"});
        ASSERT_EQ(o.status, 0) << o.out;
    }
    void TearDown() override { bwpstest::ResetLibraryState(); }

    // One run of the program headless: the user, the script and the command.
    bwpstest::ProgramRun Run(const std::string& user, const std::string& password,
                             const std::string& script, const std::string& command,
                             const std::string& station = "FRONT")
    {
        const std::string path = folder_.path() + "/script.txt";
        std::ofstream(path) << script;
        std::vector<std::string> args = {"--company",  company_, "--user",   user,
                                         "--password", password, "--script", path};
        if (!station.empty())
            args.insert(args.end(), {"--station", station});
        args.push_back(command);
        return bwpstest::RunBwpos(program_, args, folder_.path());
    }
    bwpstest::ProgramRun Owner(const std::string& script, const std::string& command)
    {
        return Run(kOwner, kOwnerPassword, script, command);
    }

    std::string Path(FileNo file) const { return company_ + "/" + GetDataFileName(bwps::No(file)); }
    host::FilePath Paths() const
    {
        return [this](FileNo file) { return Path(file); };
    }

    // The trial balance and the customers' open invoices, as the demo prints
    // them.
    std::string Books() const
    {
        return Join(host::TrialBalanceLines(Paths())) + Join(host::OpenInvoiceLines(Paths()));
    }

    // Every sales header as the export writes it.
    std::string SalesExport(const char* name)
    {
        const std::string csv = folder_.path() + "/" + name;
        const bwpstest::ProgramRun o =
            bwpstest::RunBwpos(program_, {"export", "--company", company_, "36", csv});
        EXPECT_EQ(o.status, 0) << o.out;
        return bwpstest::ReadFileText(csv);
    }

    // The period sales of a salesperson, summed over the periods.
    double SalespersonSales(const char* code)
    {
        bwps::Table people;
        EXPECT_TRUE(people.OpenPath(FileNo::Salespersons, Path(FileNo::Salespersons).c_str()).Ok());
        bwps::KeyBuffer key;
        SalespersonRecord p;
        double total = 0.0;
        for (bwps::Status s = people.Get(B_GET_FIRST, key, p); s.Ok();
             s = people.Get(B_GET_NEXT, key, p))
            if (bwps::text::FieldTrim(p.Code, sizeof p.Code) == code)
                for (size_t i = 0; i < sizeof p.Sales / sizeof(double); ++i)
                    total += p.Sales[i];  // (a packed record: read each by value)
        return total;
    }

    // The name of a customer as its record keeps it.
    std::string CustomerName(const char* code)
    {
        bwps::Table customers;
        EXPECT_TRUE(customers.OpenPath(FileNo::Customers, Path(FileNo::Customers).c_str()).Ok());
        bwps::KeyBuffer key;
        CustomerRecord c;
        for (bwps::Status s = customers.Get(B_GET_FIRST, key, c); s.Ok();
             s = customers.Get(B_GET_NEXT, key, c))
            if (bwps::text::FieldTrim(c.Code, sizeof c.Code) == code)
                return bwps::text::FieldTrimRight(c.Name, sizeof c.Name);
        return "";
    }

    // The key the data-file utilities take for a file, as `bwpos files`
    // lists it.
    std::string UtilityKey(const std::string& description)
    {
        const std::string list = bwpstest::RunBwpos(program_, {"files", "--company", company_}).out;
        for (size_t at = list.find('\n'); at != std::string::npos; at = list.find('\n', at + 1)) {
            const std::string line = list.substr(at + 1, list.find('\n', at + 1) - at - 1);
            if (line.find(" " + description + " ") != std::string::npos)
                return line.substr(6, line.find(' ', 6) - 6);
        }
        ADD_FAILURE() << description << " is not listed:\n" << list;
        return "";
    }

    // The restore of the backup made, in the terminal as the owner works it:
    // 112, Space for Restore, F10 and Yes to both questions.
    void RestoreInTheTerminal()
    {
        if (!Terminal::Available())
            return;
        Terminal t("restore" + std::to_string(::getpid()));
        t.Start(program_ + "/bwpos");
        SignIn(t);
        t.Type("112");
        t.Keys("Enter");
        ASSERT_TRUE(t.WaitFor("Backup and Restore")) << t.last;
        t.Keys("Space");
        ASSERT_TRUE(t.WaitFor("Restore copies it back")) << t.last;
        t.Keys("F10");
        ASSERT_TRUE(t.WaitFor("It will be replaced by the backup")) << t.last;
        t.Keys("y");
        ASSERT_TRUE(t.WaitFor("The data now in that folder is lost")) << t.last;
        t.Keys("y");
        ASSERT_TRUE(t.WaitFor("The copy of the data is complete.")) << t.last;
        t.Keys("Enter");
        // (the restore's screen ends by itself once its copy is done)
        LeaveAndQuit(t, 10);
    }

    // A command's screen reached in the terminal at 80 x 24: its title and a
    // text of it must show. Keys (tmux's names) given in `then` go on from
    // that screen to the one that shows `thenShows`.
    struct Screen {
        std::string number, title, text;
        std::vector<std::string> then = {};
        std::string thenShows = "";
    };

    // Opens each screen in turn from the menu of one terminal start as the
    // owner and leaves it again, back to the menu; then leaves the program.
    void ReachScreens(const std::vector<Screen>& screens)
    {
        if (!Terminal::Available())
            return;
        Terminal t("week" + std::to_string(::getpid()));
        t.Start(program_ + "/bwpos");
        SignIn(t);
        for (const Screen& s : screens) {
            SCOPED_TRACE("terminal: command " + s.number);
            t.Type(s.number);
            t.Keys("Enter");
            EXPECT_TRUE(t.WaitFor(s.title)) << t.last;
            EXPECT_TRUE(t.WaitFor(s.text)) << t.last;
            for (const std::string& key : s.then)
                t.Keys(key);
            if (!s.thenShows.empty()) {
                EXPECT_TRUE(t.WaitFor(s.thenShows)) << t.last;
            }
            LeaveToMenu(t);
        }
        Quit(t);
    }
    void ReachScreen(const std::string& number, const std::string& title, const std::string& text,
                     const std::vector<std::string>& then = {}, const std::string& thenShows = "")
    {
        ReachScreens({{number, title, text, then, thenShows}});
    }

    // Esc (and Yes to a leave question) back to the menu, whose key bar
    // shows only there. A screen that ends by itself after its work is given
    // `looks` looks to go first (a screen still open is looked at once).
    void LeaveToMenu(Terminal& t, int looks = 1)
    {
        bool atMenu = t.WaitForEither(kMenuKeys, kMenuKeys, looks) == 1;
        for (int i = 0; i < 5 && !atMenu; ++i) {
            t.Keys("Escape");
            const int shown = t.WaitForEither(kMenuKeys, "Leave this screen", 40);
            if (shown == 2)
                t.Keys("y");
            atMenu = shown == 1 || (shown == 2 && t.WaitFor(kMenuKeys));
        }
        EXPECT_TRUE(atMenu) << t.last;
    }
    // Esc and Yes at the menu leave the program.
    void Quit(Terminal& t)
    {
        t.Keys("Escape");
        EXPECT_TRUE(t.WaitFor("Exit the program?")) << t.last;
        t.Keys("y");
        EXPECT_TRUE(t.WaitFor("PROGRAM-ENDED 0")) << t.last;
    }
    void LeaveAndQuit(Terminal& t, int looks = 1)
    {
        LeaveToMenu(t, looks);
        Quit(t);
    }

    // The station and the owner's sign-in of a terminal start.
    void SignIn(Terminal& t)
    {
        if (passwords_) {
            ASSERT_TRUE(t.WaitFor("Station id:")) << t.last;
            t.Type("FRONT");
            t.Keys("F10");
            ASSERT_TRUE(t.WaitFor("Password:")) << t.last;
            t.Keys("C-u");
            t.Type(kOwner);
            t.Keys("Tab");
            t.Type(kOwnerPassword);
            t.Keys("F10");
        }
        ASSERT_TRUE(t.WaitFor(kMenuKeys)) << t.last;
    }

    static constexpr const char* kMenuKeys = "Enter Run  F1 Help";

    static constexpr const char* kOwner = "HEADKEEPER";
    static constexpr const char* kOwnerPassword = "SECRET";

    bwpstest::ScratchFolder folder_{"week"};
    std::string program_, company_;
    bool passwords_ = false;  // once in force, the terminal asks for them
};

TEST_F(FirstWeekTest, ANewStoresFirstWeekKeepsItsBooks)
{
    const std::string emptyBooks = Books();
    ASSERT_NE(emptyBooks.find("0.00         0.00  (balanced)"), std::string::npos) << emptyBooks;

    // ---- the owner sets the store up, before any password is in force
    struct Setup {
        const char* what;
        const char* command;
        const char* script;
        const char* title;  // of the screen in the terminal
        const char* text;
    };
    const Setup setup[] = {
        {"tax", "134", "type ST\nkey Enter\nfield 2 Sales tax\nfield 4 5\nkey F10\nkey Esc\n",
         "Tax Codes", "Rate:"},
        {"terms", "133", "type NET30\nkey Enter\nfield 2 Net 30 days\nkey F10\nkey Esc\n",
         "Terms Codes", "Terms code:"},
        {"tender", "130",
         "type GIFT\nkey Enter\nfield 2 Gift card\nfield 3 11021\nkey F10\nkey Esc\n", "Tenders",
         "Tender code:"},
        {"salesperson", "135", "type ANN\nkey Enter\nfield 2 Ann Baker\nkey F10\nkey Esc\n",
         "Salespersons", "Short code:"},
        {"register", "137", "type 1\nkey Enter\nfield 2 Front counter\nkey F10\nkey Esc\n",
         "Cash Registers", "Drawer codes:"},
        // the clerk at the counter: customers and posting; the stock clerk:
        // products and services (the first functions of the list are the
        // system date and the company list's; the rest by their rows)
        {"the counter clerk", "149",
         "type CLERK\nkey Enter\nfield 2 pw1\nfield 3 pw1\nkey F3\n"
         "key Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\n"
         "key Down\nkey F3\n"
         "key End\nkey F3\nkey F10\nkey Esc\n",
         "User Access", "User Id:"},
        {"the stock clerk", "149",
         "type STOCK\nkey Enter\nfield 2 pw2\nfield 3 pw2\nkey F3\n"
         "key Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\n"
         "key Down\nkey Down\nkey F3\nkey Down\nkey F3\nkey F10\nkey Esc\n",
         "User Access", "User Id:"},
        {"the supervisor's password", "150", "field 1 SECRET\nfield 2 SECRET\nkey F10\n",
         "Supervisor Password", "New password:"},
    };
    for (const Setup& s : setup) {
        SCOPED_TRACE(s.what);
        const bwpstest::ProgramRun o = Run("", "", s.script, s.command, "");
        ASSERT_EQ(o.status, 0) << o.out;
        EXPECT_NE(o.out.find("Saved."), std::string::npos) << o.out;
        EXPECT_EQ(Books(), emptyBooks);
    }
    // the station prompt and the passwords in force
    bwpstest::ProgramRun o = Run(
        "", "", "field 1 Yes\nfield 2 Yes\nkey Enter\nfield 14 \nkey F10\n", "system-options", "");
    ASSERT_EQ(o.status, 0) << o.out;
    passwords_ = true;
    o = Owner("answer Add Id\n", "103");
    ASSERT_EQ(o.status, 0) << o.out;
    EXPECT_NE(o.out.find("Station Id \\\"FRONT\\\" does not exist"), std::string::npos) << o.out;
    std::vector<Screen> setupScreens;
    for (const Setup& s : setup)
        setupScreens.push_back({s.command, s.title, s.text});
    setupScreens.push_back({"903", "System Options", "Passwords in force:"});
    ReachScreens(setupScreens);

    // ---- each clerk keeps the records of the rights granted, and no other
    struct Keep {
        const char* what;
        const char* user;
        const char* password;
        const char* command;
        const char* script;
        int status;  // 5: refused
        const char* title;
        const char* text;
    };
    const Keep keep[] = {
        {"a customer with an address window", "CLERK", "pw1", "120",
         "type C100\nkey Enter\nfield 2 Corner Cafe\nfield 5 12 Main Street\n"
         "field 8 Springfield\nfield 9 IL\nfield 10 62704\nfield 20 ST\nfield 22 NET30\n"
         "field 26 ANN\nkey Shift+F5\nkey F8\nfield 1 Warehouse door\nfield 2 500 Oak Avenue\n"
         "field 6 Springfield\nfield 7 IL\nfield 8 62702\nkey F10\nkey Esc\nkey Esc\n",
         0, "Customers", "Address:"},
        {"a second customer", "CLERK", "pw1", "120",
         "type C200\nkey Enter\nfield 2 Bay Bakery\nfield 20 ST\nkey F10\nkey Esc\n", 0,
         "Customers", "Address:"},
        {"products are not the counter's", "CLERK", "pw1", "122", "key Esc\n", 5, "", ""},
        {"a product", "STOCK", "pw2", "122",
         "type WIDGET\nkey Enter\nfield 2 Widget, blue\nfield 12 4\nkey F10\nkey Esc\n", 0,
         "Products", "Item type:"},
        {"a second product", "STOCK", "pw2", "122",
         "type GADGET\nkey Enter\nfield 2 Gadget\nfield 12 18\nkey F10\nkey Esc\n", 0, "Products",
         "Item type:"},
        {"a service", "STOCK", "pw2", "124",
         "type INSTALL\nkey Enter\nfield 2 Installation\nkey F10\nkey Esc\n", 0, "Services",
         "Unit factor:"},
        {"customers are not the stock clerk's", "STOCK", "pw2", "120", "key Esc\n", 5, "", ""},
    };
    const std::string noSales =
        "\nTrial balance:\n"
        "  Account    Description                       Debit       Credit\n"
        "             Total                              0.00         0.00  (balanced)\n"
        "\nCustomer balances:\n"
        "  C100             0.00\n"
        "  C200             0.00\n"
        "\nOpen invoices by customer:\n"
        "  none\n";
    std::vector<Screen> keepScreens;
    for (const Keep& k : keep) {
        SCOPED_TRACE(k.what);
        o = Run(k.user, k.password, k.script, k.command);
        ASSERT_EQ(o.status, k.status) << o.out;
        if (k.status == 0) {
            EXPECT_NE(o.out.find("Saved."), std::string::npos) << o.out;
            keepScreens.push_back({k.command, k.title, k.text});
        } else {
            EXPECT_NE(o.out.find("has not been granted"), std::string::npos) << o.out;
        }
    }
    ReachScreens(keepScreens);
    EXPECT_EQ(Books(), noSales);
    const std::string files = bwpstest::RunBwpos(program_, {"files", "--company", company_}).out;
    for (const char* count : {"10    8     Customers                         2",
                              "9     7     Customer Addresses                1",
                              "20    14    Products                          2",
                              "21    15    Services                          1"})
        EXPECT_NE(files.find(count), std::string::npos) << count << "\n" << files;

    // ---- the registers ring the week's first sales
    const int32_t today = Today();
    auto sale = [&](const char* invoice) {
        host::RungSale s;
        s.invoice = invoice;
        s.date = today;
        s.salesperson = "ANN";
        s.taxCode = "ST";
        s.taxRate = 5.0;
        return s;
    };
    std::vector<host::RungSale> week;
    host::RungSale s = sale("0000001001");  // cash
    s.lines = {{'P', "WIDGET", 2, 12.5}};
    s.tenders = {{"CASH", 26.25}};
    week.push_back(s);
    s = sale("0000001002");  // on account
    s.customer = "C100";
    s.customerName = "Corner Cafe";
    s.lines = {{'S', "INSTALL", 1, 60.0}};
    week.push_back(s);
    s = sale("0000001003");  // a return
    s.lines = {{'P', "GADGET", -1, 30.0}};
    s.tenders = {{"CASH", -31.50}};
    week.push_back(s);
    s = sale("0000001004");  // voided at the register
    s.type = SALE_TYPE_VOID;
    s.lines = {{'P', "WIDGET", 1, 12.5}};
    week.push_back(s);
    s = sale("0000001005");  // two tenders
    s.lines = {{'P', "GADGET", 2, 30.0}};
    s.tenders = {{"CASH", 40.0}, {"CHECK", 23.0}};
    week.push_back(s);
    std::string error;
    ASSERT_TRUE(host::RingSales(Paths(), company_, week, error)) << error;
    bwpstest::ResetLibraryState();
    EXPECT_EQ(Books(), noSales.substr(0, noSales.find("Open invoices")) +
                           "Open invoices by customer:\n"
                           "  C100       invoice 0000001002      63.00 open\n");

    // ---- the counter posts them
    o = Run("CLERK", "pw1", "key F10\nanswer Continue\n", "206");
    ASSERT_EQ(o.status, 0) << o.out;
    EXPECT_NE(o.out.find("Sales posted: 5 of 5"), std::string::npos) << o.out;
    // cash 26.25 - 31.50 + 40.00 and the check's 23.00; the sale on account;
    // the tax of the four sales; the sales and the return before tax
    const std::string posted =
        "\nTrial balance:\n"
        "  Account    Description                       Debit       Credit\n"
        "  11021      Cash                              57.75             \n"
        "  11051      Accounts Receivable               63.00             \n"
        "  21042      Sales Tax                                       5.75\n"
        "  4101       Sales                                         145.00\n"
        "  4201       Returns                           30.00             \n"
        "             Total                            150.75       150.75  (balanced)\n"
        "\nCustomer balances:\n"
        "  C100            63.00\n"
        "  C200             0.00\n"
        "\nOpen invoices by customer:\n"
        "  C100       invoice 0000001002      63.00 posted\n";
    EXPECT_EQ(Books(), posted);

    // ---- the owner verifies the transaction files: no sale changes
    const std::string sales = SalesExport("sales-before.csv");
    o = Owner(
        "type A\nkey Enter\ntype Verify\nkey F10\nanswer Continue\nanswer Continue\nkey Esc\n",
        "113");
    ASSERT_EQ(o.status, 0) << o.out;
    EXPECT_NE(o.out.find("The verification is done."), std::string::npos) << o.out;
    // the list lies in the company's folder, not where bwpos was started
    EXPECT_FALSE(fs::exists(folder_.path() + "/versale.txt"));
    EXPECT_EQ(bwpstest::ReadFileText(company_ + "/versale.txt"),
              "     All Invoices Found OK. None deleted \n");
    EXPECT_EQ(SalesExport("sales-after.csv"), sales);
    EXPECT_EQ(Books(), posted);

    // ---- a backup, a change, and the change undone by a restore, headless
    // and in the terminal
    const std::string backups = folder_.path() + "/backups";
    fs::create_directories(backups);
    o = Owner("field 4 " + backups + "\nkey F10\nanswer Yes\nanswer Continue\n", "112");
    ASSERT_EQ(o.status, 0) << o.out;
    ASSERT_FALSE(fs::is_empty(backups)) << o.out;
    // the screens of the posting, the verification and the backup
    ReachScreens({{"206", "Post Sales", "Posting date:"},
                  {"113", "Data-File Utilities", "Action:"},
                  {"112", "Backup and Restore", "Target"}});
    const std::string customers = CustomerName("C200");
    ASSERT_EQ(customers, "Bay Bakery");
    const std::string rename = "type C200\nkey Enter\nfield 2 Bay Bakery Ltd\nkey F10\nkey Esc\n";
    o = Owner(rename, "120");
    ASSERT_EQ(o.status, 0) << o.out;
    ASSERT_EQ(CustomerName("C200"), "Bay Bakery Ltd");
    o = Owner("field 1 Restore\nkey Enter\nfield 3 " + backups +
                  "\nkey F10\nanswer Yes\nanswer Yes\nanswer Continue\nkey Esc\n",
              "112");
    ASSERT_EQ(o.status, 0) << o.out;
    EXPECT_NE(o.out.find("The copy of the data is complete."), std::string::npos) << o.out;
    EXPECT_EQ(CustomerName("C200"), "Bay Bakery");
    EXPECT_EQ(Books(), posted);
    o = Owner(rename, "120");
    ASSERT_EQ(o.status, 0) << o.out;
    ASSERT_EQ(CustomerName("C200"), "Bay Bakery Ltd");
    RestoreInTheTerminal();
    EXPECT_EQ(CustomerName("C200"), "Bay Bakery");
    EXPECT_EQ(Books(), posted);

    // ---- a sale of the next day, deleted unposted from the invoices'
    // browse screen: its salesperson's sales, which only the posting adds
    // to, stay as they were
    s = sale("0000001006");
    s.lines = {{'P', "WIDGET", 1, 12.5}};
    s.tenders = {{"CASH", 13.13}};
    ASSERT_TRUE(host::RingSales(Paths(), company_, {s}, error)) << error;
    bwpstest::ResetLibraryState();
    const double before = SalespersonSales("ANN");
    const std::string key = UtilityKey("Sales Headers");
    o = Owner("type " + key +
                  "\nkey Enter\nfield 3 Transaction Viewing\nkey F10\n"
                  "key End\nkey F6\nanswer Yes\nkey Esc\nkey Esc\n",
              "113");
    ASSERT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(SalesExport("sales-deleted.csv"), sales);
    EXPECT_DOUBLE_EQ(SalespersonSales("ANN"), before);
    EXPECT_EQ(Books(), posted);
    std::vector<std::string> browse;
    for (char c : key)
        browse.push_back(std::string(1, c));
    browse.insert(browse.end(), {"Enter", "Space", "Space", "Space", "F10"});
    ReachScreen("113", "Data-File Utilities", "Action:", browse, "F6 Delete");

    // ---- the week's books, as printed
    EXPECT_EQ(Join(host::TrialBalanceLines(Paths())), posted.substr(0, posted.find("\nCustomer")));
    EXPECT_EQ(Join(host::OpenInvoiceLines(Paths())), posted.substr(posted.find("\nCustomer")));
}

}  // namespace
