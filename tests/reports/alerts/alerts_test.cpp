// Business alerts over a small company: each condition, ranges, the
// stricter rule, layaways, a read error, a threshold that is no number, and
// the e-mail queue with its outbox.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bwps/alerts.h"
#include "bwps/catalogue.h"
#include "bwps/messages.h"
#include "bwps/records/layaways.h"
#include "bwps/records/masters.h"
#include "bwps/records/open_items.h"
#include "fx.h"
#include "tests/setup/station_fixture.h"
#include "tests/support/privileges.h"

namespace bwps::test {
namespace {

// The evaluation day as YYYYMMDD, passed to every session's Init; each age in the cases is counted
// back from it, e.g. an invoice dated the first of January is 68 days old.
constexpr int32_t kToday = 20260310;

// Builds an installation with the general file and every data file the alert rules read, and keeps
// the alert file open in alerts_ for the whole test; the helpers write raw records straight into
// those files.
class AlertsTest : public InstallationTest {
protected:
    void SetUp() override
    {
        // The installation must exist before its files are created, so the base SetUp comes first.
        InstallationTest::SetUp();
        CreateGeneralFile();
        // Each file is created empty even when a case never fills it: a rule fails once any one of
        // them is missing, as the missing-file test shows for the layaway file.
        for (FileNo f : {FileNo::Customers, FileNo::Salespersons, FileNo::ReceivablesOpenHeaders,
                         FileNo::ReceivablesOpenItems, FileNo::LayawayHeader, FileNo::Products,
                         FileNo::Vendors}) {
            uint8_t spec[FILE_SPEC_SIZE] = {};
            ASSERT_EQ(CreateDataFile(No(f), 0, Folder(data_).c_str(), nullptr, spec), 0) << No(f);
        }
        ASSERT_EQ(AlertFilesCreate(Folder(data_).c_str()), 0);
        ASSERT_EQ(alerts_.Open(Folder(data_).c_str()), 0);
        // The transcript is emptied only after setup, so later searches of Transcript() see only
        // what the test itself caused.
        FxTranscriptClear();
    }
    void TearDown() override
    {
        // The alert file is closed before the base TearDown so no handle stays open on the
        // installation.
        alerts_.Close();
        InstallationTest::TearDown();
    }

    static std::string Path(FileNo f) { return GetDataFilePath(No(f)); }
    // Opens, inserts and closes for each record, so no handle is left on the file when the
    // evaluator opens it. An ASSERT failure here returns only from this helper, not from the
    // calling test.
    static void Insert(FileNo f, void* record, int length)
    {
        uint16_t h = 0;
        ASSERT_EQ(BtrOpenFile(&h, Path(f).c_str(), 0, 0), 0);
        char key[255] = {};
        EXPECT_EQ(BtrWrite(B_INSERT, h, key, record, length), 0);
        BtrCloseFile(h);
    }
    // The code field is space-filled up to its last byte, which keeps its zero, and the code is
    // then copied over the start. "C1" is stored as C1 followed by spaces, the same form as the
    // key used for the lookup in the stricter-rule test.
    static void Customer(const char* code, double balance, double limit,
                         const char* salesperson = "")
    {
        CustomerRecord c{};
        std::memset(c.Code, ' ', sizeof c.Code - 1);
        std::memcpy(c.Code, code, std::strlen(code));
        // Names follow the pattern "Name of <code>", which the range-by-name case relies on.
        std::snprintf(c.Name, sizeof c.Name, "Name of %s", code);
        std::snprintf(c.Salesperson, sizeof c.Salesperson, "%s", salesperson);
        c.Balance = balance;
        c.CreditLimit = limit;
        Insert(FileNo::Customers, &c, sizeof c);
    }
    // The static counter gives every open item a distinct Number for the whole run, across tests
    // as well. All three dates are set to the one argument, so the invoice's age depends only on
    // it.
    static void Invoice(const char* customer, const char* document, int32_t date, double amount)
    {
        static int32_t number = 0;
        TagOpenItem o{};
        o.Number = ++number;
        std::memset(o.Customer, ' ', sizeof o.Customer - 1);
        std::memcpy(o.Customer, customer, std::strlen(customer));
        // The size of 11 keeps at most 10 characters of the document plus the terminator.
        std::snprintf(o.Document, 11, "%s", document);
        o.Type = 'I';
        o.Status = 'O';
        o.DueDate = date;
        o.TransactionDate = date;
        o.DiscountDate = date;
        o.Amount = o.OpenAmount = amount;
        o.Precedence = 'A';
        Insert(FileNo::ReceivablesOpenItems, &o, sizeof o);
    }
    // As the layaway cases show, the due date is Date plus DueDays (the first of March plus 12 is
    // the 13th) and the amount due is Amount136 less Prepayments (80 - 20 = 60).
    static void Layaway(const char* number, const char* customer, int32_t date, int days,
                        double amount, double prepaid)
    {
        LayawayRecord l{};
        std::snprintf(l.Number, sizeof l.Number, "%s", number);
        std::memset(l.Customer, ' ', sizeof l.Customer - 1);
        std::memcpy(l.Customer, customer, std::strlen(customer));
        l.Date = date;
        l.DueDays = static_cast<uint16_t>(days);
        l.Amount136 = amount;
        l.Prepayments = prepaid;
        Insert(FileNo::LayawayHeader, &l, sizeof l);
    }
    // Available stock is on hand less committed: P4 has 20 - 5 = 15 and P3 has 1 - 4 = -3. A date
    // of 0 is never reported as old: P4 is missing from the 30-day case.
    static void Product(const char* code, double onHand, double committed, uint32_t reorder,
                        int32_t date, uint8_t kind = 1)
    {
        TagProduct p{};
        std::memset(p.Code, ' ', sizeof p.Code - 1);
        std::memcpy(p.Code, code, std::strlen(code));
        std::snprintf(p.Description, sizeof p.Description, "Product %s", code);
        p.Kind = kind;
        p.SecondUnitFactor = 1;
        p.ReorderLevel = reorder;
        p.Date282 = date;
        p.Amounts[PRODUCT_QUANTITY] = onHand;
        p.Amounts[PRODUCT_SECOND_QUANTITY] = committed;
        Insert(FileNo::Products, &p, sizeof p);
    }
    // Texts are copied with snprintf, so overlong ones are cut and always terminated. An empty
    // RangeEnd leaves the range open: "C2" with no end takes in C3 as well.
    static AlertRuleRecord Rule(const char* name, uint32_t condition, const char* threshold,
                                const char* from = "", const char* to = "", uint32_t field = 0)
    {
        AlertRuleRecord r{};
        std::snprintf(r.Name, sizeof r.Name, "%s", name);
        r.Condition = condition;
        std::snprintf(r.Threshold, sizeof r.Threshold, "%s", threshold);
        std::snprintf(r.RangeStart, sizeof r.RangeStart, "%s", from);
        std::snprintf(r.RangeEnd, sizeof r.RangeEnd, "%s", to);
        r.RangeField = field;
        return r;
    }
    // Evaluates the rules in one session; the answers.
    std::vector<int> Evaluate(const std::vector<AlertRuleRecord>& rules)
    {
        // The session comes back through the out-parameter. If it is null, an empty answer list is
        // returned, so the caller's comparison fails and nothing is dereferenced.
        AlertSessionBase* session = nullptr;
        EXPECT_EQ(AlertsCreateSession(&session), 1);
        std::vector<int> answers;
        if (session == nullptr)
            return answers;
        EXPECT_EQ(session->Init(alerts_.Handle(), kToday), 1);
        // Each rule yields 1 when it was evaluated and 0 when it was refused or a read or write
        // failed; all rules share the one session in order, which the stricter-rule cases depend
        // on.
        for (const AlertRuleRecord& r : rules)
            answers.push_back(session->Evaluate(&r, 0));
        // Close is checked while the session still exists; Release comes last.
        EXPECT_EQ(session->Close(), 1);
        session->Release();
        return answers;
    }
    // subject key (trimmed) -> rule name of every alert
    std::map<std::string, std::string> Alerts()
    {
        // Spaces and NULs are removed from the key, so a layaway alert keyed by customer and
        // layaway number reads "C1L1". Because the result is a map, two alerts with the same
        // squeezed key would show as one.
        std::map<std::string, std::string> out;
        for (const AlertRecord& a : ReadAll<AlertRecord>(alerts_.Path(Folder(data_).c_str()))) {
            std::string squeezed;
            for (char c : a.SubjectKey)
                if (c != ' ' && c != '\0')
                    squeezed += c;
            out[squeezed] = a.RuleName;
        }
        return out;
    }
    void ClearAlerts()
    {
        // The alert file is closed before it is removed, then recreated and reopened. Each case
        // starts with no alerts, so alerts left by an earlier case can neither satisfy nor outrank
        // the current one.
        alerts_.Close();
        fs::remove(alerts_.Path(Folder(data_).c_str()));
        ASSERT_EQ(alerts_.Create(Folder(data_).c_str()), 0);
        ASSERT_EQ(alerts_.Open(Folder(data_).c_str()), 0);
    }

    AlertFile alerts_;
};

using Subjects = std::map<std::string, std::string>;

// C2 is over its 1000 limit, and C3 counts as over its limit of 0 with a balance of 50. C1's
// invoice is older than 30 days; C2's is 5 days old.
TEST_F(AlertsTest, CustomerConditionsAndRanges)
{
    Customer("C1", 500, 1000);
    Customer("C2", 1500, 1000);
    Customer("C3", 50, 0);
    Invoice("C1", "INV1", 20260101, 100);  // 68 days before today
    Invoice("C2", "INV2", 20260305, 100);  // 5 days before
    const struct {
        const char* name;
        AlertRuleRecord rule;
        Subjects expected;
    } cases[] = {
        {"balance over 100",
         Rule("Big", ALERT_CUSTOMER_BALANCE_OVER, "100"),
         {{"C1", "Big"}, {"C2", "Big"}}},
        {"a negative threshold is 0",
         Rule("Any", ALERT_CUSTOMER_BALANCE_OVER, "-5"),
         {{"C1", "Any"}, {"C2", "Any"}, {"C3", "Any"}}},
        {"over the limit",
         Rule("Limit", ALERT_CUSTOMER_OVER_LIMIT, ""),
         {{"C2", "Limit"}, {"C3", "Limit"}}},
        {"latest invoice older than 30 days",
         Rule("Old", ALERT_CUSTOMER_INVOICE_OLD, "30"),
         {{"C1", "Old"}}},
        {"a range of one customer",
         Rule("One", ALERT_CUSTOMER_BALANCE_OVER, "0", "C2", "C2"),
         {{"C2", "One"}}},
        {"a range from C2 on",
         Rule("From", ALERT_CUSTOMER_BALANCE_OVER, "0", "C2"),
         {{"C2", "From"}, {"C3", "From"}}},
        {"a range by name",
         Rule("Names", ALERT_CUSTOMER_BALANCE_OVER, "0", "Name of C1", "Name of C2",
              ALERT_RANGE_CUSTOMER_NAME),
         {{"C1", "Names"}, {"C2", "Names"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearAlerts();
        // The transcript is attached so that a refused rule shows what the evaluator printed.
        EXPECT_EQ(Evaluate({c.rule}), std::vector<int>{1}) << Transcript();
        EXPECT_EQ(Alerts(), c.expected);
    }
}

// With a balance of 500, "Over 400" is stricter than "Over 100". The alert ends with the stricter
// rule whichever order they run in, and a repeated rule still leaves a single alert.
TEST_F(AlertsTest, TheStricterRuleKeepsTheAlert)
{
    Customer("C1", 500, 1000);
    const AlertRuleRecord low = Rule("Over 100", ALERT_CUSTOMER_BALANCE_OVER, "100");
    const AlertRuleRecord high = Rule("Over 400", ALERT_CUSTOMER_BALANCE_OVER, "400");
    const struct {
        const char* name;
        std::vector<AlertRuleRecord> rules;
        const char* kept;
    } cases[] = {
        {"a stricter rule takes the alert over", {low, high}, "Over 400"},
        {"a looser rule leaves it", {high, low}, "Over 400"},
        {"the same rule again", {low, low}, "Over 100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearAlerts();
        EXPECT_EQ(Evaluate(c.rules), (std::vector<int>{1, 1}));
        EXPECT_EQ(Alerts(), (Subjects{{"C1", c.kept}}));
    }
    // the same rule brings the alert's data up to date
    ClearAlerts();
    Evaluate({low});
    uint16_t h = 0;
    ASSERT_EQ(BtrOpenFile(&h, Path(FileNo::Customers).c_str(), 0, 0), 0);
    // The key is the code padded with spaces to the field's width, the same form that Customer
    // writes.
    char key[255] = "C1        ";
    CustomerRecord c{};
    ASSERT_EQ(BtrGet(B_GET_EQUAL, h, key, &c, sizeof c), 0);
    c.Balance = 750;
    ASSERT_EQ(BtrWrite(B_UPDATE, h, key, &c, sizeof c), 0);
    BtrCloseFile(h);
    Evaluate({low});
    const auto all = ReadAll<AlertRecord>(alerts_.Path(Folder(data_).c_str()));
    ASSERT_EQ(all.size(), 1u);
    // The subject bytes are copied into a local block, then the field into a plain double, because
    // EXPECT_EQ binds its arguments by reference.
    AlertCustomerBlock block;
    std::memcpy(&block, all[0].Subject, sizeof block);
    const double balance = block.Balance;
    EXPECT_EQ(balance, 750);
}

// Against today: L1 is due in 3 days, L4 in 2 and L3 in 30, while L2 is past due. The due rule
// never takes in L2, even at 60 days. C1's two pending layaways yield two alerts because the key
// joins the customer and the layaway number.
TEST_F(AlertsTest, LayawaysDueAndOverdueOnePerLayaway)
{
    Customer("C1", 0, 0);
    Customer("C2", 0, 0);
    Layaway("L1", "C1", 20260301, 12, 80, 20);  // due 03/13: in 3 days
    Layaway("L2", "C1", 20260201, 10, 50, 0);   // due 02/11: overdue
    Layaway("L3", "C1", 20260310, 30, 50, 0);   // due 04/09: later
    Layaway("L4", "C2", 20260310, 2, 10, 0);    // due 03/12
    const struct {
        const char* name;
        AlertRuleRecord rule;
        Subjects expected;
    } cases[] = {
        {"due within 5 days",
         Rule("Soon", ALERT_LAYAWAY_DUE, "5"),
         {{"C1L1", "Soon"}, {"C2L4", "Soon"}}},
        {"overdue", Rule("Late", ALERT_LAYAWAY_OVERDUE, ""), {{"C1L2", "Late"}}},
        {"due within 60 days, one alert per layaway",
         Rule("All", ALERT_LAYAWAY_DUE, "60"),
         {{"C1L1", "All"}, {"C1L3", "All"}, {"C2L4", "All"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearAlerts();
        EXPECT_EQ(Evaluate({c.rule}), std::vector<int>{1}) << Transcript();
        EXPECT_EQ(Alerts(), c.expected);
    }
    ClearAlerts();
    // The C1..C1 range leaves only L1. Its block holds the due date and the amount due, 80 less
    // the 20 prepaid.
    Evaluate({Rule("Soon", ALERT_LAYAWAY_DUE, "5", "C1", "C1")});
    const auto all = ReadAll<AlertRecord>(alerts_.Path(Folder(data_).c_str()));
    ASSERT_EQ(all.size(), 1u);
    AlertCustomerBlock block;
    std::memcpy(&block, all[0].Subject, sizeof block);
    const int32_t due = block.LayawayDueDate;
    const double amount = block.LayawayAmountDue;
    EXPECT_EQ(due, 20260313);
    EXPECT_EQ(amount, 60);
}

// P2 is below its reorder level but is of kind 2, and it appears in no stock case. P3 is dated 2
// days back, so it is within 5 days and more than 0 days old. P1 is 68 days old.
TEST_F(AlertsTest, ProductConditions)
{
    Product("P1", 2, 0, 5, 20260101);  // below its reorder level; dated 68 days ago
    Product("P2", 1, 0, 5, 0, 2);      // non-inventory: no stock alerts
    Product("P3", 1, 4, 0, 20260308);  // negative available; dated 2 days ago
    Product("P4", 20, 5, 3, 0);        // 15 available
    const struct {
        const char* name;
        AlertRuleRecord rule;
        Subjects expected;
    } cases[] = {
        {"below the reorder level",
         Rule("Reorder", ALERT_PRODUCT_REORDER, ""),
         {{"P1", "Reorder"}}},
        {"available over 10",
         Rule("Plenty", ALERT_PRODUCT_AVAILABLE_OVER, "10"),
         {{"P4", "Plenty"}}},
        {"negative", Rule("Short", ALERT_PRODUCT_NEGATIVE, ""), {{"P3", "Short"}}},
        {"dated more than 30 days ago", Rule("Old", ALERT_PRODUCT_DATE_OLD, "30"), {{"P1", "Old"}}},
        {"dated within 5 days", Rule("New", ALERT_PRODUCT_DATE_RECENT, "5"), {{"P3", "New"}}},
        {"a range of products",
         Rule("Range", ALERT_PRODUCT_DATE_OLD, "0", "P2", "P3"),
         {{"P3", "Range"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearAlerts();
        EXPECT_EQ(Evaluate({c.rule}), std::vector<int>{1}) << Transcript();
        EXPECT_EQ(Alerts(), c.expected);
    }
}

// A threshold with trailing characters such as "12x" is refused as a whole and reported. Condition
// codes the session does not handle answer 0 without that report, and none of these cases writes
// an alert.
TEST_F(AlertsTest, RulesThatAreNotEvaluated)
{
    Customer("C1", 500, 1000);
    const struct {
        const char* name;
        AlertRuleRecord rule;
        bool reported;
    } cases[] = {
        {"a threshold that is no number", Rule("Bad", ALERT_CUSTOMER_BALANCE_OVER, "12x"), true},
        {"a threshold of words", Rule("Words", ALERT_CUSTOMER_BALANCE_OVER, "many"), true},
        {"a class the session does not evaluate", Rule("Other", 0x10201, "1"), false},
        {"an unknown subject kind", Rule("Kind", 0xd0301, "1"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearAlerts();
        // Cleared for each case so that one case's report cannot satisfy the next case's check.
        FxTranscriptClear();
        EXPECT_EQ(Evaluate({c.rule}), std::vector<int>{0});
        EXPECT_TRUE(Alerts().empty());
        EXPECT_EQ(Transcript().find("is not a number") != std::string::npos, c.reported)
            << Transcript();
    }
}

TEST_F(AlertsTest, AReadErrorOrAFailedAddAnswersFalseAndIsReported)
{
    Customer("C1", 500, 1000);
    Customer("C2", 600, 1000);
    Customer("C3", 700, 1000);
    // The record manager is reset and the alert file closed before the customers file is changed
    // directly through SQLite; the alert file is reopened afterwards.
    RecmanReset();
    alerts_.Close();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(Path(FileNo::Customers).c_str(), &db), SQLITE_OK);
        // Overwrites the stored data of the record at position 2, the second customer inserted
        // (C2), with one byte.
        ASSERT_EQ(sqlite3_exec(db, "UPDATE rec SET data = X'00' WHERE pos = 2", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    ASSERT_EQ(alerts_.Open(Folder(data_).c_str()), 0);
    const int reportsBefore = RecordManagerErrorsReported(nullptr, nullptr, 0);
    EXPECT_EQ(Evaluate({Rule("Big", ALERT_CUSTOMER_BALANCE_OVER, "100")}), std::vector<int>{0})
        << Transcript();
    EXPECT_GT(RecordManagerErrorsReported(nullptr, nullptr, 0), reportsBefore);
    // C1 is read and alerted before the damaged C2 ends the walk, so C3 is never reached; the rule
    // answers 0, and the error count has grown.
    EXPECT_EQ(Alerts(), (Subjects{{"C1", "Big"}})) << "the walk stops at the damaged record";

    // an alert file that takes no writes
    ClearAlerts();
    const std::string alertsPath = alerts_.Path(Folder(data_).c_str());
    alerts_.Close();
    RecmanReset();
    // The installation is handed to an unprivileged user and the alert file made read-only,
    // because a root process is not stopped by file mode bits.
    ASSERT_TRUE(bwpstest::GiveToUnprivileged(root_.string()));
    ASSERT_EQ(::chmod(alertsPath.c_str(), 0444), 0);
    // The lambda returns a distinct code for each step that can fail: 1 if the open fails, 2 if
    // the rule still answers 1, 3 if no new error was reported, and 0 on success.
    const int answer = bwpstest::RunUnprivileged([&]() {
        if (alerts_.Open(Folder(data_).c_str()) != 0)
            return 1;
        const int reports = RecordManagerErrorsReported(nullptr, nullptr, 0);
        AlertSessionBase* session = nullptr;
        AlertsCreateSession(&session);
        session->Init(alerts_.Handle(), kToday);
        const AlertRuleRecord rule = Rule("Big", ALERT_CUSTOMER_BALANCE_OVER, "100", "C1", "C1");
        const int evaluated = session->Evaluate(&rule, 0);
        session->Release();
        if (evaluated != 0)
            return 2;
        return RecordManagerErrorsReported(nullptr, nullptr, 0) > reports ? 0 : 3;
    });
    EXPECT_EQ(answer, 0);
}

TEST_F(AlertsTest, AMissingDataFileIsReportedAndTheRuleAnswersFalse)
{
    Customer("C1", 500, 1000);
    // With the layaway file gone, even a customer rule answers 0. The transcript carries the
    // file-not-found status, and no alert is written.
    fs::remove(Path(FileNo::LayawayHeader));
    EXPECT_EQ(Evaluate({Rule("Big", ALERT_CUSTOMER_BALANCE_OVER, "100")}), std::vector<int>{0});
    EXPECT_NE(Transcript().find("Btrieve Error #  12"), std::string::npos) << Transcript();
    EXPECT_TRUE(Alerts().empty());
}

// ---------------------------------------------------------------- e-mail

AlertEmailMessage Message(const char* name, const char* subject, const char* body)
{
    // Every field not set here, such as Cc and Bcc, stays zero. The flags are given values so the
    // round trip below can check them.
    AlertEmailMessage m{};
    std::snprintf(m.Name, sizeof m.Name, "%s", name);
    std::snprintf(m.From, sizeof m.From, "store@example.com");
    std::snprintf(m.To, sizeof m.To, "owner@example.com");
    std::snprintf(m.Subject, sizeof m.Subject, "%s", subject);
    std::snprintf(m.Body, sizeof m.Body, "%s", body);
    m.Flag1 = 'Y';
    m.Flag2 = 2;
    return m;
}

TEST(AlertEmailPackTest, PackedTextsComeBackAndOverlongTextsAreRefused)
{
    AlertEmailMessage m =
        Message("Daily", "Alerts of the day", "Two customers are over their limit.");
    AlertEmailRecord r;
    // The packed length is the fixed part plus the variable texts. Unpack must accept exactly that
    // length and refuse one byte less.
    const int length = AlertEmailFile::Pack(m, r);
    EXPECT_EQ(length, ALERT_EMAIL_FIXED_SIZE + static_cast<int>(r.TextsLength));
    AlertEmailMessage back;
    ASSERT_TRUE(AlertEmailFile::Unpack(r, length, back));
    EXPECT_STREQ(back.Subject, "Alerts of the day");
    EXPECT_STREQ(back.Body, m.Body);
    EXPECT_EQ(back.Flag1, 'Y');
    EXPECT_EQ(back.Flag2, 2);
    EXPECT_FALSE(AlertEmailFile::Unpack(r, length - 1, back)) << "a cut record";

    // every text at its longest does not fit the record: refused, not overrun
    AlertEmailMessage full{};
    // Each field is filled to its size less the terminator. Together they exceed the record, so
    // Pack returns 0 instead of writing past it.
    std::memset(full.To, 'a', sizeof full.To - 1);
    std::memset(full.Cc, 'b', sizeof full.Cc - 1);
    std::memset(full.Bcc, 'c', sizeof full.Bcc - 1);
    std::memset(full.Body, 'd', sizeof full.Body - 1);
    EXPECT_EQ(AlertEmailFile::Pack(full, r), 0);
}

TEST(AlertEmailPackTest, HeaderValuesStayOnTheirLine)
{
    // CR LF inside the subject becomes two spaces, so the text cannot open a Bcc header line of
    // its own. The body's bare LFs become CR LF after the blank line that ends the headers.
    AlertEmailMessage m = Message("x", "Hello\r\nBcc: everyone@example.com", "line 1\nline 2");
    const std::string eml = bwps::alerts::EmlText(m);
    EXPECT_NE(eml.find("Subject: Hello  Bcc: everyone@example.com\r\n"), std::string::npos) << eml;
    EXPECT_EQ(eml.find("\r\nBcc:"), std::string::npos) << eml;
    EXPECT_NE(eml.find("\r\n\r\nline 1\r\nline 2\r\n"), std::string::npos) << eml;
}

// An .eml file as a standard mail parser reads it: no defect, names and
// subject that are not ASCII as encoded words, the body's text whole, a
// date and a message id, and no line longer than the mail format allows.
TEST_F(AlertsTest, EmlFilesReadBackWithoutDefectsThroughAMailParser)
{
    // A 150-character body line is longer than the 78 allowed on a line, so the body's encoding
    // must wrap it and the parser must restore it whole.
    const std::string longLine(150, 'x');
    AlertEmailMessage m = Message("accents",
                                  "Zo\xEB, \"the\" \x8Cuvre \x80 and a subject long enough "
                                  "to be folded onto a second line of its header",
                                  "Dear Caf\xE9 M\xFCller,\n\ntrailing blank \n");
    std::snprintf(m.From, sizeof m.From, "Caf\xE9 M\xFCller <cafe@example.com>");
    std::snprintf(m.To, sizeof m.To,
                  "\"Zo\xEB, the owner\" <zoe@example.com>, plain@example.com, "
                  "\"M\xFCller \\\"Bob\\\", \\\\ Jr\" <bob@example.com>");
    std::snprintf(m.Bcc, sizeof m.Bcc, "Boss <boss@example.com>");
    std::snprintf(m.Body + std::strlen(m.Body), sizeof m.Body - std::strlen(m.Body), "%s\n",
                  longLine.c_str());
    const std::string eml = bwps::alerts::EmlText(m);
    size_t longest = 0;
    // Every line, the last one included, must end in CR LF; at moves past those two bytes, and the
    // longest line found must stay within 78 characters.
    for (size_t at = 0, end; at < eml.size(); at = end + 2) {
        end = eml.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
        longest = std::max(longest, end - at);
    }
    EXPECT_LE(longest, 78u) << eml;
    // Every byte must be below 0x80, so all non-ASCII text has to reach the file in an encoded
    // form.
    for (const char c : eml)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << eml;
    const fs::path file = data_ / "accents.eml";
    std::ofstream(file, std::ios::binary) << eml;
    // The script parses the file with Python's email package using the default policy. It prints
    // the defects of the message and of each header, the parsed addresses, the subject, whether
    // Date and Message-ID parse, any Bcc, and the decoded body.
    const std::string script =
        "import email,email.policy,sys\n"
        "m=email.message_from_bytes(open(sys.argv[1],'rb').read(),policy=email.policy.default)\n"
        "d=list(m.defects)\n"
        "for k in m.keys(): d+=list(m[k].defects)\n"
        "print('defects',d)\n"
        "print('from',m['From'].addresses[0].display_name,m['From'].addresses[0].addr_spec)\n"
        "print('to',[(a.display_name,a.addr_spec) for a in m['To'].addresses])\n"
        "print('subject',m['Subject'])\n"
        "print('dated',m['Date'].datetime is not None,'id',m['Message-ID'].startswith('<'))\n"
        "print('bcc',m['Bcc'])\n"
        "sys.stdout.write('body '+m.get_content().replace('\\r\\n','\\n'))\n";
    std::string out;
    // The quoted 'PY' heredoc keeps the shell from expanding anything in the script, and 2>&1 puts
    // Python's errors into out for the failure messages. If popen fails, out stays empty and every
    // check below fails.
    if (FILE* p = ::popen(
            ("/usr/bin/python3 -c \"$(cat <<'PY'\n" + script + "PY\n)\" " + file.string() + " 2>&1")
                .c_str(),
            "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
            out.append(buffer, n);
        ::pclose(p);
    }
    EXPECT_NE(out.find("defects []\n"), std::string::npos) << out << eml;
    EXPECT_NE(out.find("from Caf\xC3\xA9 M\xC3\xBCller cafe@example.com\n"), std::string::npos)
        << out;
    // The quoted display name, with its escaped quotes and backslash, must come back as one name,
    // and the plain address must come back with an empty name.
    EXPECT_NE(out.find("to [('Zo\xC3\xAB, the owner', 'zoe@example.com'), ('', "
                       "'plain@example.com'), ('M\xC3\xBCller \"Bob\", \\\\ Jr', "
                       "'bob@example.com')]\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("subject Zo\xC3\xAB, \"the\" \xC5\x92uvre \xE2\x82\xAC and a subject long "
                       "enough to be folded onto a second line of its header\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("dated True id True\n"), std::string::npos) << out;
    // Blind copies are left out of the .eml; BlindCopyText gives only their bare addresses, one
    // per line.
    EXPECT_NE(out.find("bcc None\n"), std::string::npos) << "blind copies stay out" << out;
    EXPECT_EQ(bwps::alerts::BlindCopyText(m), "boss@example.com\n");
    EXPECT_NE(
        out.find("body Dear Caf\xC3\xA9 M\xC3\xBCller,\n\ntrailing blank \n" + longLine + "\n"),
        std::string::npos)
        << out;
}

TEST_F(AlertsTest, EmailSaveUpdatesByNameAndWritesTheOutbox)
{
    AlertEmailFile email;
    const std::string folder = Folder(data_);
    ASSERT_EQ(email.Open(folder.c_str()), 0);
    AlertEmailMessage first = Message("Daily/../x", "First", "one");
    std::snprintf(first.Bcc, sizeof first.Bcc, "Boss <boss@example.com>, audit@example.com");
    ASSERT_EQ(email.Save(first, folder.c_str()), 0);
    // The name "Daily/../x" is stored as the lowercased "daily_.._x", with each slash replaced by
    // an underscore, so the file stays inside OUTBOX; the absent x.eml in the data folder confirms
    // this.
    const fs::path bcc = data_ / "OUTBOX" / "daily_.._x.bcc";
    {
        std::ifstream in(bcc, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        EXPECT_EQ(s.str(), "boss@example.com\naudit@example.com\n") << "the blind copies beside";
    }
    const uint32_t id = email.record.Id;
    EXPECT_GT(id, 0u);
    // A name that differs only in case finds the same record, so the save updates it and keeps its
    // Id.
    ASSERT_EQ(email.Save(Message("daily/../X", "Second", "two"), folder.c_str()), 0)
        << "names ignore case";
    const uint32_t kept = email.record.Id;
    EXPECT_EQ(kept, id) << "an update keeps the id";
    const fs::path eml = data_ / "OUTBOX" / "daily_.._x.eml";
    std::ifstream in(eml, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_NE(s.str().find("Subject: Second\r\n"), std::string::npos) << s.str();
    // The second message has no blind copies, so the .bcc file written by the first save is
    // removed.
    EXPECT_FALSE(fs::exists(bcc)) << "a message saved without blind copies drops their file";
    EXPECT_FALSE(fs::exists(data_ / "x.eml"));
    // The delete finds the record by name regardless of case and removes its .eml. A name that was
    // never saved also returns 0, and afterwards the record file is empty.
    EXPECT_EQ(email.Delete("DAILY/../X", folder.c_str()), 0);
    EXPECT_FALSE(fs::exists(eml));
    EXPECT_EQ(email.Delete("never saved", folder.c_str()), 0)
        << "a missing message counts as deleted";
    const auto rest = ReadAll<AlertEmailRecord>(email.Path(folder.c_str()));
    EXPECT_TRUE(rest.empty());
}

TEST_F(AlertsTest, WorkFilesTakeTheFirstFreeNumberAndGoWithTheirObject)
{
    const std::string folder = Folder(data_);
    {
        AlertFile work;
        // The work file takes the first free number, here alerts.001. The file is removed when the
        // AlertFile object goes out of scope at the closing brace.
        ASSERT_EQ(work.CreateWorkFile(folder.c_str()), 0);
        EXPECT_TRUE(fs::exists(data_ / "alerts.001"));
        AlertRecord a{};
        std::snprintf(a.SubjectKey, sizeof a.SubjectKey, "C1");
        EXPECT_EQ(work.Add(a), 0);
    }
    EXPECT_FALSE(fs::exists(data_ / "alerts.001"));
    // The preferences file must return the same ALERT_PREFS_SIZE bytes that were written.
    uint8_t prefs[ALERT_PREFS_SIZE] = {1, 2, 3};
    AlertPrefsFile file(folder.c_str());
    ASSERT_TRUE(file.Write(prefs));
    uint8_t back[ALERT_PREFS_SIZE] = {};
    ASSERT_TRUE(file.Read(back));
    EXPECT_EQ(std::memcmp(prefs, back, sizeof prefs), 0);
}

}  // namespace
}  // namespace bwps::test
