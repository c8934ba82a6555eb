// The customer editor driven by scripts: new records and the defaults they
// take over, automatic numbers, the checks of a save, the removal rules of
// a delete and of inactivation, the purge of inactive records, vendors on
// the same screen, and the default customer screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bwps/fixed_text.h"
#include "bwps/records/accounts.h"
#include "bwps/records/open_invoices.h"
#include "bwps/screens.h"
#include "bwps/settings.h"
#include "customers/customer_record.h"
#include "tests/support/editor_fixture.h"

namespace bwps::test {
namespace {

using customers::EditCustomerFile;

// Fixture for the customer editor tests. SetUp gives every test the same company: empty files,
// three accounts and a last-numbers counter. Tests drive EditCustomerFile with a key script
// through Edit and then check both the returned transcript and the records left in the file.
class CustomerEditorTest : public EditorTest {
protected:
    // The order matters: the accounts and the general record can only be written once
    // EditorTest::SetUp has prepared the company, so the base setup runs first.
    void SetUp() override
    {
        EditorTest::SetUp();
        // Each file the editor may open or check is created empty. Otherwise a lookup, such as a
        // tax code, a message code or a receivables open item, would fail on a missing file rather
        // than on a missing record.
        for (FileNo f :
             {FileNo::Customers, FileNo::Vendors, FileNo::Accounts, FileNo::TaxTable,
              FileNo::MessageCodes, FileNo::ReceivablesOpenItems, FileNo::PayablesOpenItems,
              FileNo::Salespersons, FileNo::CustomerHistoryDetail, FileNo::CustomerHistorySummary,
              FileNo::CustomerFields})
            Create(f);
        // Account 1200 is the receivables account that Customer() assigns and most scripts type
        // into field 19. It is a 'D' account, so a save accepts it.
        PutAccount("1200", 'D');
        // Account 1000 has kind 'G'; the SaveChecksByField row that types it expects "This is a
        // general account.".
        PutAccount("1000", 'G');
        // Account 4000 is a second 'D' account. The receivables-account test changes a customer to
        // it while an invoice is open.
        PutAccount("4000", 'D');
        // Only GENERAL_KEY_SIZE - 1 bytes of the key are copied, and LastNumber compares the same
        // length. The counter starts at 41, so the first automatic customer number is 42 (see
        // AutomaticNumbersForABlankCode).
        TagLastNumbers numbers{};
        std::memcpy(numbers.Key, GENERAL_KEY_LASTNUMBERS, GENERAL_KEY_SIZE - 1);
        numbers.Counters[LASTNUMBER_SECOND] = 41;
        PutGeneralRecord(&numbers, sizeof numbers);
        // An option of 0 leaves automatic numbering off, so a blank code is refused with "Enter a
        // customer code first.". AutomaticNumbersForABlankCode turns it on by setting it to 1.
        GetSysInterfaceRecord()->SessionOption = 0;
    }
    void TearDown() override
    {
        // The option lives in the record GetSysInterfaceRecord returns, not in the fixture. It is
        // reset here so that a test which set it to 1 does not hand automatic numbering to
        // whatever runs after it.
        GetSysInterfaceRecord()->SessionOption = 0;
        EditorTest::TearDown();
    }

    // Returns the transcript of the run. Tests search it with Has for messages and also stream it
    // into failures to show what the editor did. Passing FileNo::Vendors runs the same editor on
    // the vendor file.
    std::string Edit(const std::string& script, FileNo file = FileNo::Customers)
    {
        return Run([file] { return EditCustomerFile(file, nullptr); }, script);
    }

    // "%-10s" pads the number with spaces to ten characters, bounded by the field size. The whole
    // padded Number field is the record key, so the editor must look accounts up in that padded
    // form.
    void PutAccount(const char* number, char kind)
    {
        TagAccount a{};
        std::snprintf(a.Number, sizeof a.Number, "%-10s", number);
        a.Kind = kind;
        a.RecordStatus = 'A';
        a.Level = '1';
        ASSERT_EQ(
            bwpstest::PutRecord(Path(FileNo::Accounts), a.Number, sizeof a.Number, &a, sizeof a),
            0);
    }
    // InitCustomer runs first so the record carries the editor's defaults. The ANewRecord test
    // proves those leave every byte zero except five. Each strncpy copies at most size - 1 bytes,
    // so the last byte of Code, Name and Account stays zero and each field stays terminated.
    static CustomerRecord Customer(const char* code, const char* name = "Someone")
    {
        CustomerRecord r{};
        customers::InitCustomer(r);
        std::strncpy(r.Code, code, sizeof r.Code - 1);
        std::strncpy(r.Name, name, sizeof r.Name - 1);
        std::strncpy(r.Account, "1200", sizeof r.Account - 1);
        return r;
    }
    // The record is keyed on its Code field, so a second Put with the same code targets the same
    // key.
    void Put(const CustomerRecord& r, FileNo file = FileNo::Customers)
    {
        ASSERT_EQ(bwpstest::PutRecord(Path(file), r.Code, sizeof r.Code, &r, sizeof r), 0);
    }
    std::vector<CustomerRecord> Stored(FileNo file = FileNo::Customers)
    {
        return ReadAll<CustomerRecord>(Path(file));
    }
    // The first 22 bytes of the line are its key. Type 'I' with status 'O' is the open invoice
    // that blocks a delete, a purge, a change of receivables account and a switch to balance
    // forward in the tests below.
    void PutOpenInvoice(const char* customer, FileNo file = FileNo::ReceivablesOpenItems)
    {
        TagOpenInvoice line{};
        std::strncpy(line.Customer, customer, sizeof line.Customer - 1);
        std::strncpy(line.Invoice, "INV1", sizeof line.Invoice - 1);
        line.Type = 'I';
        line.Status = 'O';
        ASSERT_EQ(bwpstest::PutRecord(Path(file), &line, 22, &line, sizeof line), 0);
    }
    // Scans every general record for the last-numbers key. It returns -1 when that record is
    // missing, which can never equal the counts the tests expect.
    int32_t LastNumber()
    {
        for (const TagLastNumbers& n : ReadAll<TagLastNumbers>(Path(FileNo::General)))
            if (std::memcmp(n.Key, GENERAL_KEY_LASTNUMBERS, GENERAL_KEY_SIZE - 1) == 0)
                return n.Counters[LASTNUMBER_SECOND];
        return -1;
    }
};

// The record is filled with 0x5A before InitCustomer runs. Any byte that InitCustomer leaves
// unwritten therefore keeps 0x5A and fails the loop. The loop demands zero everywhere except
// offset 734 ('A') and offsets 117 to 120 ("NOYN").
TEST_F(CustomerEditorTest, ANewRecordAndTheDefaultsItTakesOver)
{
    CustomerRecord fresh{};
    std::memset(&fresh, 0x5A, sizeof fresh);
    customers::InitCustomer(fresh);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&fresh);
    for (size_t i = 0; i < sizeof fresh; ++i) {
        const char expected = i == 734   ? 'A'
                              : i == 117 ? 'N'
                              : i == 118 ? 'O'
                              : i == 119 ? 'Y'
                              : i == 120 ? 'N'
                                         : 0;
        ASSERT_EQ(static_cast<char>(bytes[i]), expected) << "offset " << i;
    }

    // The defaults hold a full telephone, a city, a name, a salesperson, a balance and account
    // type 'B'. TakeOverDefaults must copy only some of them: the rows below list which.
    CustomerRecord defaults{};
    customers::InitCustomer(defaults);
    std::strcpy(defaults.Phone[0], "(555) 123-4567");
    std::strcpy(defaults.City, "Springfield");
    std::strcpy(defaults.Name, "not copied");
    std::strcpy(defaults.Salesperson, "SP1");
    defaults.Balance = 12.5;
    defaults.AccountType = 'B';
    CustomerRecord r = Customer("C1");
    // Telephone 2 already holds a number, so only its first five characters, the area code, may
    // change. "(111) 222-3333" must become "(555) 222-3333", while the empty telephones 1 and 3
    // take just "(555)".
    std::strcpy(r.Phone[1], "(111) 222-3333");
    customers::TakeOverDefaults(r, defaults);
    // Each check is turned into strings so one table can compare text, a single character and a
    // double. The unary plus promotes the Balance field before std::to_string.
    struct Row {
        const char* what;
        std::string got, want;
    } rows[] = {
        {"area code into telephone 1", std::string(r.Phone[0]), "(555)"},
        {"area code over telephone 2, the rest kept", std::string(r.Phone[1]), "(555) 222-3333"},
        {"area code into telephone 3", std::string(r.Phone[2]), "(555)"},
        {"city copied", r.City, "Springfield"},
        {"name not copied", r.Name, "Someone"},
        {"salesperson not copied", r.Salesperson, ""},
        {"balance not copied", std::to_string(+r.Balance), std::to_string(0.0)},
        {"account type copied", std::string(1, r.AccountType), "B"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.got, row.want) << row.what;
}

// The field numbers are set by the rows' messages: 16 is the account type, 18 the optional
// account, 19 the receivables account, 20 the tax code, 22 the terms code, 24 the message code and
// 30 the amount limit.
TEST_F(CustomerEditorTest, SaveChecksByField)
{
    Put(Customer("OLD"));
    struct Row {
        const char* what;
        const char* script;
        const char* message;  // null: saved
    } rows[] = {
        {"a new customer is saved", "type NEW\nkey Enter\nfield 19 1200\nkey F10\nkey Esc\n",
         nullptr},
        {"no receivables account",
         "type NEW\nkey Enter\nfield 19  \nkey F10\nkey Esc\nanswer Yes\n",
         "Enter an account for every interface account field."},
        {"a general account", "type NEW\nkey Enter\nfield 19 1000\nkey F10\nkey Esc\nanswer Yes\n",
         "This is a general account."},
        {"an unknown account", "type NEW\nkey Enter\nfield 19 9999\nkey F10\nkey Esc\nanswer Yes\n",
         "does not exist"},
        {"optional account equal to the receivables one",
         "type NEW\nkey Enter\nfield 18 1200\nfield 19 1200\nkey F10\nkey Esc\nanswer Yes\n",
         "The optional account cannot be the receivables account."},
        {"an unknown tax code",
         "type NEW\nkey Enter\nfield 19 1200\nfield 20 TX\nkey F10\nkey Esc\nanswer Yes\n",
         "This tax code does not exist."},
        {"an unknown terms code",
         "type NEW\nkey Enter\nfield 19 1200\nfield 22 T9\nkey F10\nkey Esc\nanswer Yes\n",
         "This terms code does not exist."},
        {"a cash customer skips the tax code",
         "type NEW\nkey Enter\nfield 16 Cash\nfield 19 1200\nfield 20 TX\nkey F10\nkey Esc\n",
         nullptr},
        {"an unknown message code",
         "type NEW\nkey Enter\nfield 19 1200\nfield 24 M1\nkey F10\nkey Esc\nanswer Yes\n",
         "This message code does not exist."},
        {"a negative amount limit",
         "type NEW\nkey Enter\nfield 19 1200\nfield 30 -5\nkey F10\nkey Esc\nanswer Yes\n",
         "The field does not take negative values."},
        {"a blank code without automatic numbers", "field 19 1200\nkey F10\nkey Esc\nanswer Yes\n",
         "Enter a customer code first."},
    };
    // The file is rebuilt for each row, so a NEW saved by an earlier row cannot turn a later
    // refusal into a duplicate.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove(Path(FileNo::Customers));
        Create(FileNo::Customers);
        Put(Customer("OLD"));
        // In refused rows the save fails, so the Esc that follows raises the leave question, and
        // "answer Yes" drops the unsaved record. Saved rows need no answer.
        const std::string t = Edit(row.script);
        const auto stored = Stored();
        if (row.message == nullptr) {
            // A saved row leaves OLD plus NEW, and the test expects NEW in the first place.
            ASSERT_EQ(stored.size(), 2u) << t;
            EXPECT_STREQ(stored[0].Code, "NEW") << t;
        } else {
            EXPECT_EQ(stored.size(), 1u) << t;
            EXPECT_TRUE(Has(t, row.message)) << t;
        }
    }
}

// Each text field shows its own place in the record and is read back into
// it: a save keeps every place as stored, and a text typed into one field
// changes that place alone.
TEST_F(CustomerEditorTest, EachTextFieldKeepsItsPlaceInTheRecord)
{
    // A place pairs a screen field number with a function that returns that field's text inside
    // the record. The same function writes the stored text into the base record and reads it back
    // after the save.
    struct Place {
        const char* what;
        int field;
        char* (*in)(CustomerRecord&);
        const char* stored;
    } places[] = {
        {"name", 2, [](CustomerRecord& r) { return r.Name; }, "Stored name"},
        {"text 4", 4, [](CustomerRecord& r) { return r.Field4; }, "Four"},
        {"address 1", 5, [](CustomerRecord& r) { return r.Address1; }, "1 High Street"},
        {"address 2", 6, [](CustomerRecord& r) { return r.Address2; }, "Second floor"},
        {"text 7", 7, [](CustomerRecord& r) { return r.Field7; }, "Seven"},
        {"city", 8, [](CustomerRecord& r) { return r.City; }, "Springfield"},
        {"state", 9, [](CustomerRecord& r) { return r.State; }, "ST"},
        {"zip", 10, [](CustomerRecord& r) { return r.Zip; }, "12345-6789"},
        {"text 11", 11, [](CustomerRecord& r) { return r.Reference; }, "Eleven"},
        {"telephone 1", 12, [](CustomerRecord& r) { return r.Phone[0]; }, "(111) 111-1111"},
        {"telephone 2", 13, [](CustomerRecord& r) { return r.Phone[1]; }, "(222) 222-2222"},
        {"telephone 3", 14, [](CustomerRecord& r) { return r.Phone[2]; }, "(333) 333-3333"},
        {"text 15", 15, [](CustomerRecord& r) { return r.Field15; }, "Fifteen"},
        {"text 27", 27, [](CustomerRecord& r) { return r.BillingGroup; }, "TW27"},
    };
    CustomerRecord base = Customer("C1");
    for (const Place& p : places)
        std::strcpy(p.in(base), p.stored);
    // Kept covers fields whose picture reformats the typing. Nine zip digits gain a hyphen
    // ("543219876" becomes "54321-9876"), while five digits are stored as typed.
    struct Typed {
        const char* what;
        int field;  // 0: none
        const char* text;
        const char* kept = nullptr;  // what the field's picture makes of it (null: the text)
    } typed[] = {
        {"nothing typed", 0, ""},
        {"name", 2, "New name"},
        {"text 4", 4, "New four"},
        {"address 1", 5, "9 Low Road"},
        {"address 2", 6, "Back door"},
        {"text 7", 7, "New seven"},
        {"city", 8, "Shelbyville"},
        {"state", 9, "NS"},
        {"zip", 10, "543219876", "54321-9876"},
        {"zip of five digits", 10, "62704", "62704"},
        {"text 11", 11, "New eleven"},
        {"telephone 1", 12, "(444) 444-4444"},
        {"telephone 2", 13, "(555) 555-5555"},
        {"telephone 3", 14, "(666) 666-6666"},
        {"text 15", 15, "New fifteen"},
        {"text 27", 27, "NEW27"},
    };
    // Each row starts from the base record alone, loads C1 and types into at most one field before
    // saving. Any shift between a field and its place therefore shows up as a changed neighbour.
    for (const Typed& row : typed) {
        SCOPED_TRACE(row.what);
        fs::remove(Path(FileNo::Customers));
        Create(FileNo::Customers);
        Put(base);
        const std::string field =
            row.field == 0 ? "" : "field " + std::to_string(row.field) + " " + row.text + "\n";
        const std::string t = Edit("type C1\nkey Enter\n" + field + "key F10\nkey Esc\n");
        auto stored = Stored();
        ASSERT_EQ(stored.size(), 1u) << t;
        // Every untouched place must still hold its stored text. The typed place must hold the
        // picture's result when Kept is set, and the raw text otherwise. The "nothing typed" row,
        // with field 0, matches no place.
        for (const Place& p : places)
            EXPECT_STREQ(p.in(stored[0]), p.field != row.field ? p.stored
                                          : row.kept           ? row.kept
                                                               : row.text)
                << p.what << "\n"
                << t;
    }
}

// The counter starts at 41. A blank code takes 42. If 42 already exists and the duplicate question
// is answered Yes, the next number, 43, is used and the counter follows it. If it is answered No,
// nothing is saved, yet the counter still ends at 42.
TEST_F(CustomerEditorTest, AutomaticNumbersForABlankCode)
{
    struct Row {
        const char* what;
        std::vector<const char*> existing;
        const char* answer;
        std::vector<std::string> codes;  // stored after the run
        int32_t last;
    } rows[] = {
        {"the next number", {}, "", {"42"}, 42},
        {"a duplicate answered Yes takes the following number",
         {"42"},
         "answer Yes\n",
         {"42", "43"},
         43},
        {"a duplicate answered No saves nothing", {"42"}, "answer No\n", {"42"}, 42},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove(Path(FileNo::Customers));
        Create(FileNo::Customers);
        // SetUp is called again after the customer file is recreated. This puts the counter back
        // to 41 and the option back to 0 before each row, undoing what the previous row did.
        SetUp();
        for (const char* code : row.existing)
            Put(Customer(code));
        GetSysInterfaceRecord()->SessionOption = 1;
        // The first Enter is on a blank code. F10 saves, the row's answer handles any duplicate
        // question, and the final "answer Yes" answers a leave question should unsaved work
        // remain.
        const std::string t =
            Edit(std::string("key Enter\nfield 2 Numbered\nfield 19 1200\nkey F10\n") + row.answer +
                 "key Esc\nanswer Yes\n");
        std::vector<std::string> codes;
        for (const CustomerRecord& r : Stored())
            codes.push_back(r.Code);
        EXPECT_EQ(codes, row.codes) << t;
        EXPECT_EQ(LastNumber(), row.last) << t;
    }
}

// A balance, an open receivables invoice or a history count in Invoices[2] (3 here) decides
// whether a delete or an inactivation goes through. A history count alone only asks the user, and
// Continue then leads on to the usual delete question.
TEST_F(CustomerEditorTest, DeleteAndInactivationFollowTheRemovalRules)
{
    struct Row {
        const char* what;
        double balance;
        int32_t history;
        bool openInvoice;
        const char* action;  // the script after the load
        bool removed, inactive;
        const char* message;
    } rows[] = {
        {"delete asks and removes", 0, 0, false, "key F6\nanswer Yes\n", true, false,
         "Delete this customer?"},
        {"delete refused for a balance", 10, 0, false, "key F6\n", false, false, "has a balance"},
        {"delete refused for an open invoice", 0, 0, true, "key F6\n", false, false,
         "has open invoices"},
        {"history: Cancel keeps it", 0, 3, false, "key F6\nanswer Cancel\n", false, false,
         "has history"},
        {"history: Continue deletes", 0, 3, false, "key F6\nanswer Continue\nanswer Yes\n", true,
         false, "has history"},
        {"inactive with a balance is refused", 5, 0, false,
         "field 3 Yes\nkey F10\nkey Esc\nanswer Yes\n", false, false, "has a balance"},
        {"inactive without amounts is saved", 0, 0, false, "field 3 Yes\nkey F10\n", false, true,
         nullptr},
    };
    // Both the customer file and the open items are rebuilt, so an open invoice from one row
    // cannot block the delete in the next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (FileNo f : {FileNo::Customers, FileNo::ReceivablesOpenItems}) {
            fs::remove(Path(f));
            Create(f);
        }
        CustomerRecord r = Customer("C1");
        r.Balance = row.balance;
        r.Invoices[2] = row.history;
        Put(r);
        if (row.openInvoice)
            PutOpenInvoice("C1");
        const std::string t = Edit(std::string("type C1\nkey Enter\n") + row.action + "key Esc\n");
        const auto stored = Stored();
        EXPECT_EQ(stored.empty(), row.removed) << t;
        if (!stored.empty()) {
            // A record that was kept is checked for its status as well: 'I' only where the
            // inactivation was saved, and 'A' otherwise.
            EXPECT_EQ(stored[0].Status, row.inactive ? 'I' : 'A') << t;
        }
        if (row.message != nullptr) {
            EXPECT_TRUE(Has(t, row.message)) << t;
        }
    }
}

// The purge keeps inactive customers that still carry money: deleting them
// would lose a balance or leave open invoices without their customer.
TEST_F(CustomerEditorTest, PurgeDeletesOnlyInactiveCustomersWithoutAmountsOrInvoices)
{
    // Four customers: ACT is active, GONE is inactive and free, OWING is inactive with a balance,
    // and OPEN is inactive with an open invoice. Only GONE may be purged.
    CustomerRecord active = Customer("ACT");
    CustomerRecord gone = Customer("GONE");
    gone.Status = 'I';
    CustomerRecord owing = Customer("OWING");
    owing.Status = 'I';
    owing.Balance = 20;
    CustomerRecord open = Customer("OPEN");
    open.Status = 'I';
    for (const auto& r : {active, gone, owing, open})
        Put(r);
    PutOpenInvoice("OPEN");
    struct Row {
        const char* what;
        const char* answer;
        std::vector<std::string> codes;
    } rows[] = {
        {"Cancel deletes nothing", "answer Cancel\n", {"ACT", "GONE", "OPEN", "OWING"}},
        {"Continue deletes the free inactive ones", "answer Continue\n", {"ACT", "OPEN", "OWING"}},
    };
    // The rows share one set of files and run in order. Cancel must come first: after Continue,
    // GONE is gone and the Cancel row could no longer show that nothing was deleted.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Alt+U starts the purge, and the row's answer responds to its confirmation.
        const std::string t = Edit(std::string("key Alt+U\n") + row.answer + "key Esc\n");
        std::vector<std::string> codes;
        for (const CustomerRecord& r : Stored())
            codes.push_back(r.Code);
        EXPECT_EQ(codes, row.codes) << t;
    }
}

TEST_F(CustomerEditorTest, TheReceivablesAccountStaysWhileInvoicesAreOpen)
{
    Put(Customer("C1"));
    PutOpenInvoice("C1");
    const std::string t =
        Edit("type C1\nkey Enter\nfield 19 4000\nkey Enter\nkey F10\nkey Esc\nanswer Yes\n");
    EXPECT_TRUE(Has(t, "cannot change while the customer has open invoices")) << t;
    // The account is compared after trimming on the right, so padding left in the field does not
    // matter. Only the text "1200" must survive the refused change to 4000.
    EXPECT_EQ(bwps::text::FieldTrimRight(Stored()[0].Account, sizeof Stored()[0].Account), "1200")
        << t;
}

TEST_F(CustomerEditorTest, AnOpenCustomerTurnedBalanceForwardAsksWhileInvoicesAreOpen)
{
    struct Row {
        const char* what;
        const char* answer;
        char stored;
    } rows[] = {{"Cancel keeps the type", "answer Cancel\nkey Esc\nanswer Yes\n", 'O'},
                {"Continue saves it", "answer Continue\nkey Esc\n", 'B'}};
    // Each row puts C1 back, so the Continue row starts from type 'O' again. That is the type
    // Customer() gives, and the Cancel row expects it to be kept.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Put(Customer("C1"));
        PutOpenInvoice("C1");
        // After Cancel the change is still unsaved, so Esc raises the leave question and "Yes"
        // discards it. After Continue the save has gone through, and Esc leaves without a
        // question.
        const std::string t = Edit(
            std::string("type C1\nkey Enter\nfield 16 Balance Forward\nkey F10\n") + row.answer);
        EXPECT_TRUE(Has(t, "Change the account type anyway?")) << t;
        EXPECT_EQ(Stored()[0].AccountType, row.stored) << t;
    }
}

// The run edits V1, then saves a new V2, all in the vendor file. The customer file must stay
// empty, which shows that the editor writes only to the file it was given.
TEST_F(CustomerEditorTest, VendorsUseTheSameEditorOnTheirOwnFile)
{
    // the vendor file has the customer file's layout and keys: made from
    // the empty customer file
    if (!fs::exists(Path(FileNo::Vendors)))
        fs::copy_file(Path(FileNo::Customers), Path(FileNo::Vendors));
    Put(Customer("V1"), FileNo::Vendors);
    const std::string t = Edit(
        "type V1\nkey Enter\nfield 2 Supplier\nkey F10\ntype V2\nkey Enter\nfield 19 1200\n"
        "key F10\nkey Esc\n",
        FileNo::Vendors);
    const auto vendors = Stored(FileNo::Vendors);
    ASSERT_EQ(vendors.size(), 2u) << t;
    EXPECT_STREQ(vendors[0].Name, "Supplier");
    EXPECT_STREQ(vendors[1].Code, "V2");
    EXPECT_TRUE(Stored().empty());
}

// The keys of a text as a clerk types them, one by one.
std::string Keys(const std::string& text)
{
    std::string keys;
    for (char c : text)
        keys += c == ' ' ? std::string("key Space\n") : "key " + std::string(1, c) + "\n";
    return keys;
}

// Enter after the name goes to Inactive. A contact typed there by habit
// takes no option: it is refused on the status line with a beep, and so
// is every key after it and Enter, so the cursor stays and no later field
// takes what was meant for the one before; Backspace takes the typing back.
TEST_F(CustomerEditorTest, TextTypedOnInactiveIsRefusedAndTheCursorStays)
{
    // The trace is as follows. Acme lands in the name. Enter moves to field 3, where "Bob Smith",
    // Enter, "High Street" and Enter are all refused. One Backspace removes the typing, Enter then
    // leaves field 3, and the second pass puts "Bob Smith" into Field4 and "High Street" into
    // Address1.
    const std::string t = Edit(
        "type C1\nkey Enter\n" + Keys("Acme") + "key Enter\n" + Keys("Bob Smith") + "key Enter\n" +
        Keys("High Street") + "key Enter\nkey Backspace\nkey Enter\n" + Keys("Bob Smith") +
        "key Enter\n" + Keys("High Street") + "key Enter\nfield 19 1200\nkey F10\nkey Esc\n");
    EXPECT_TRUE(Has(t, "field 3 refused \"No\": \"Bob SmithHigh Street\" is no option (No, Yes)"))
        << t;
    EXPECT_TRUE(Has(t, "beep")) << t;
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u) << t;
    EXPECT_STREQ(stored[0].Name, "Acme");
    EXPECT_EQ(stored[0].Status, 'A');
    EXPECT_STREQ(stored[0].Field4, "Bob Smith") << t;
    EXPECT_STREQ(stored[0].Address1, "High Street") << t;
}

// The leave question's default is No wherever typed work would be lost:
// Enter keeps the screen and what was typed; a record only looked at is
// left without the question.
TEST_F(CustomerEditorTest, EnterOnTheLeaveQuestionKeepsTheTypedWork)
{
    // Esc with a typed name asks the question, and the Enter that follows takes its default, No.
    // The screen stays, so the account and F10 still save "Typed name".
    std::string t = Edit(
        "type C2\nkey Enter\nfield 2 Typed name\nkey Esc\nkey Enter\n"
        "field 19 1200\nkey F10\nkey Esc\n");
    EXPECT_TRUE(
        Has(t, "message \"Leave this screen without saving your changes?\" [Yes,No] -> No\n"))
        << t;
    ASSERT_EQ(Stored().size(), 1u) << t;
    EXPECT_STREQ(Stored()[0].Name, "Typed name");
    // A second run that only loads C2 and presses Esc must not ask the question at all.
    t = Edit("type C2\nkey Enter\nkey Esc\n");
    EXPECT_FALSE(Has(t, "Leave this screen")) << t;
}

TEST_F(CustomerEditorTest, DefaultCustomerSaveKeepsTheProductHalf)
{
    // The defaults record carries a customer image at kDefaultsCustomerOffset. Its product half,
    // Product, belongs to other code and must survive the customer save unchanged.
    TagDefaults stored{};
    std::memcpy(stored.Key, GENERAL_KEY_DEFAULTS, GENERAL_KEY_SIZE - 1);
    CustomerRecord image{};
    customers::InitCustomer(image);
    std::memcpy(reinterpret_cast<uint8_t*>(&stored) + customers::kDefaultsCustomerOffset, &image,
                sizeof image);
    PutGeneralRecord(&stored, sizeof stored);
    // the product half belongs to the product defaults: the save keeps it
    stored.Product[0] = 'P';
    // The record is stored again, now with 'P' in the product half. The check below then shows
    // whether the editor kept that byte or rebuilt the record from a customer image alone.
    PutGeneralRecord(&stored, sizeof stored);
    // Field 1 takes the city and field 4 takes the area code of the default customer.
    const std::string t =
        Run([] { return RSEditDefaultCustomer(0); }, "field 1 Shelbyville\nfield 4 555\nkey F10\n");
    TagDefaults after{};
    for (const TagDefaults& d : ReadAll<TagDefaults>(Path(FileNo::General)))
        if (std::memcmp(d.Key, GENERAL_KEY_DEFAULTS, GENERAL_KEY_SIZE - 1) == 0)
            after = d;
    CustomerRecord saved{};
    std::memcpy(&saved,
                reinterpret_cast<const uint8_t*>(&after) + customers::kDefaultsCustomerOffset,
                sizeof saved);
    EXPECT_EQ(after.Product[0], 'P') << t;
    EXPECT_STREQ(saved.City, "Shelbyville") << t;
    // Only "555" was typed. The telephone picture adds its parentheses, the space and the hyphen,
    // and it keeps blanks where the digits were left empty.
    EXPECT_STREQ(saved.Phone[0], "(555)    -") << t;  // as the file keeps a text

    // a new customer takes the area code into all three telephones
    const std::string c = Edit("type NEW\nkey Enter\nfield 19 1200\nkey F10\nkey Esc\n");
    const auto customers = Stored();
    ASSERT_EQ(customers.size(), 1u) << c;
    // Only the first five characters, the area code, are compared, since the rest of each
    // telephone depends on the picture.
    for (const auto& phone : customers[0].Phone)
        EXPECT_EQ(std::string(phone, 5), "(555)") << c;
    EXPECT_STREQ(customers[0].City, "Shelbyville") << c;
}

}  // namespace
}  // namespace bwps::test
