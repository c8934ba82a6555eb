// The company every writer of the program fills (every_writer_company.h).
#include "tests/support/every_writer_company.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <signal.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/records/general.h"
#include "bwps/records/masters.h"
#include "bwps/records/sales.h"
#include "bwps/table.h"
#include "host/sample_store.h"
#include "recman.h"
#include "tests/support/library.h"

namespace fs = std::filesystem;

namespace bwpstest {

namespace {

// Reports whether `part` occurs anywhere in `text`. The transcript checks, log filters and export
// filters in this file all rely on it.
bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Today's date in the form the screens take ("MMDDYYYY").
std::string TypedToday()
{
    // Today() packs the date as YYYYMMDD. For example, 20260315 splits into month 03, day 15 and
    // year 2026, which prints as "03152026".
    const int32_t today = Today();
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d%04d", today / 100 % 100, today % 100, today / 10000);
    return text;
}

// The script of a Verify or Recover of all files on the utility screen.
constexpr const char* kVerifyAllScript =
    "type A\nkey Enter\ntype Verify\nkey F10\nanswer Continue\nanswer Continue\nkey Esc\n";
// Recover takes the same path as Verify, except that it sets field 3 instead of typing, and it
// needs only one Continue answer.
constexpr const char* kRecoverAllScript =
    "type A\nkey Enter\nfield 3 Recover\nkey F10\nanswer Continue\nkey Esc\n";

}  // namespace

// ---- the company as a user runs it

ProgramRun StoreCompany::Bwpos(const std::vector<std::string>& args) const
{
    // Runs the program with the company's parent folder as its working folder, so any files it
    // leaves land beside the company.
    return RunBwpos(program_, args, fs::path(company_).parent_path().string());
}

// Runs `command` under `user` with `script` as its input. The user fields are passed even when
// they are empty, which is how the owner's steps run before passwords are in force.
ProgramRun StoreCompany::Run(const std::string& command, const std::string& script,
                             const StoreUser& user) const
{
    const std::string work = fs::path(company_).parent_path().string();
    // The script file is named after the company folder. Two companies that share a parent folder
    // therefore get separate script files, and each run overwrites its own.
    const std::string path = work + "/script-" + fs::path(company_).filename().string() + ".txt";
    std::ofstream(path, std::ios::trunc) << script;
    return RunBwpos(program_,
                    {"--company", company_, "--user", user.id, "--password", user.password,
                     "--script", path, command},
                    work);
}

// Runs Verify over all files and returns the message log, reduced to lines that can be compared
// from one run to the next. If `transcript` is given, it receives the whole run.
std::string StoreCompany::VerifyAll(const StoreUser& user, ProgramRun* transcript) const
{
    const std::string log = company_ + "/MSGLOG.TXT";
    std::error_code ec;
    // The log is removed first, so the text read back holds only this run's messages. A missing
    // log simply fails to be removed.
    fs::remove(log, ec);
    const ProgramRun run = Run("113", kVerifyAllScript, user);
    if (transcript != nullptr)
        *transcript = run;
    std::istringstream text(ReadFileText(log));
    std::string lines;
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Skips blank lines and the date and time lines, which change on every run. It also skips
        // lines indented past column 20. The blank test must come first, because find_first_not_of
        // returns npos on an all-space line, and npos would otherwise pass the indent test.
        if (line.find_first_not_of(' ') == std::string::npos || Has(line, " Date : ") ||
            Has(line, " Time : ") || line.find_first_not_of(' ') > 20)
            continue;
        lines += line + "\n";
    }
    return lines;
}

ProgramRun StoreCompany::RecoverAll(const StoreUser& user) const
{
    return Run("113", kRecoverAllScript, user);
}

// Finds the utility screen's key for file number `file` in the "files" listing, then recovers only
// that file.
ProgramRun StoreCompany::RecoverFile(int file, const StoreUser& user) const
{
    const ProgramRun listed = Bwpos({"files", "--company", company_});
    std::istringstream lines(listed.out);
    std::string key;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(std::to_string(file) + " ", 0) == 0 && line.size() > 6)
            key = line.substr(6, line.find(' ', 6) - 6);
    // A status of -1 marks a file the listing did not show, so no program was run for it.
    if (key.empty())
        return {-1, "file " + std::to_string(file) + " is not on the utility screen"};
    return Run("113",
               "type " + key + "\nkey Enter\nfield 3 Recover\nkey F10\nanswer Continue\nkey Esc\n",
               user);
}

// Maps file numbers to the count printed in the "files" listing.
std::map<int, int> StoreCompany::Counts() const
{
    std::map<int, int> counts;
    const ProgramRun listed = Bwpos({"files", "--company", company_});
    std::istringstream lines(listed.out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t space = line.find(' ');
        // Keeps only lines that start with one to five digits followed by a space and are at least
        // 47 characters long. For example, "36 ..." passes, while a header line or "123456 ..."
        // does not. The count is parsed from offset 46.
        if (space == 0 || space == std::string::npos || space > 5 ||
            line.find_first_not_of("0123456789") != space || line.size() < 47)
            continue;
        counts[std::atoi(line.c_str())] = std::atoi(line.c_str() + 46);
    }
    return counts;
}

// Returns every record of data file `file` as raw bytes, sorted. It returns an empty list when the
// file has no name, does not exist or will not open.
std::vector<std::string> StoreCompany::Records(int file) const
{
    std::vector<std::string> records;
    const char* name = GetDataFileName(file);
    if (name == nullptr || *name == '\0')
        return records;
    const std::string path = company_ + "/" + name;
    if (!fs::exists(path))
        return records;
    // The library state is reset before the read and again after it. The table lives in its own
    // block so that it is destroyed before the second reset.
    ResetLibraryState();
    {
        bwps::Table table;
        if (!table.OpenPath(static_cast<bwps::FileNo>(file), path.c_str()).Ok())
            return records;
        // Each record is read into a 64 KiB buffer, and only the BytesRead() bytes of each record
        // are kept. The step loop ends at the first status that is not Ok.
        std::vector<uint8_t> buffer(1 << 16);
        uint8_t key[256] = {};
        for (bwps::Status s =
                 table.Get(B_STEP_FIRST, key, buffer.data(), static_cast<int>(buffer.size()));
             s.Ok();
             s = table.Get(B_STEP_NEXT, key, buffer.data(), static_cast<int>(buffer.size())))
            records.emplace_back(reinterpret_cast<const char*>(buffer.data()),
                                 static_cast<std::size_t>(table.BytesRead()));
    }
    ResetLibraryState();
    // Sorting makes the list independent of the file's order, and it is what allows RecordsDiffer
    // to use set_difference.
    std::sort(records.begin(), records.end());
    return records;
}

// Collects the records of each of files 1 to 100 that has a name and exists in the company. Files
// that are absent get no entry, rather than an empty one.
std::map<int, std::vector<std::string>> StoreCompany::Records() const
{
    std::map<int, std::vector<std::string>> all;
    for (int file = 1; file <= 100; ++file) {
        const char* name = GetDataFileName(file);
        if (name != nullptr && *name != '\0' && fs::exists(company_ + "/" + name))
            all[file] = Records(file);
    }
    return all;
}

// Replaces `folder` with a full recursive copy of the company and returns a company that uses the
// same program. fs::copy is called without an error code, so a failed copy throws.
StoreCompany StoreCompany::CopyTo(const std::string& folder) const
{
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::copy(company_, folder, fs::copy_options::recursive);
    return StoreCompany(program_, folder);
}

// Compares two Records() snapshots file by file. It returns one line for each file whose sorted
// records differ, and nothing when every file matches.
std::vector<std::string> RecordsDiffer(const std::map<int, std::vector<std::string>>& before,
                                       const std::map<int, std::vector<std::string>>& after)
{
    std::vector<std::string> lines;
    std::map<int, bool> files;
    // The file numbers of both maps are gathered, and a file present in only one map is compared
    // against the empty list kNone.
    for (const auto& [file, records] : before)
        files[file] = true;
    for (const auto& [file, records] : after)
        files[file] = true;
    static const std::vector<std::string> kNone;
    for (const auto& [file, unused] : files) {
        const auto b = before.find(file), a = after.find(file);
        const std::vector<std::string>& was = b == before.end() ? kNone : b->second;
        const std::vector<std::string>& is = a == after.end() ? kNone : a->second;
        if (was == is)
            continue;
        std::vector<std::string> gone, come;
        std::set_difference(was.begin(), was.end(), is.begin(), is.end(), std::back_inserter(gone));
        std::set_difference(is.begin(), is.end(), was.begin(), was.end(), std::back_inserter(come));
        // A changed record is counted on both sides. For example, was {A,B} and is {A,B'} gives "1
        // records changed or gone, 1 changed or new".
        lines.push_back("file " + std::to_string(file) + ": " + std::to_string(gone.size()) +
                        " records changed or gone, " + std::to_string(come.size()) +
                        " changed or new");
    }
    return lines;
}

// ---- the writers

namespace {

// One run of an editor or a screen: its command, its script and what its
// transcript shows once the run did its work.
struct Step {
    // The name of the step, used in the failure message.
    const char* what;
    // A menu number, or a screen name such as "RSPromotionalPrice" or "system-options", passed to
    // StoreCompany::Run.
    std::string command;
    std::string script;
    // Text that the transcript must contain for the step to count as done. It is "Saved." for most
    // editors, and a run-end or document marker where the screen shows no "Saved.".
    const char* shows;
};

// What the store kept before it was converted from an older release.
std::vector<Step> OlderSteps()
{
    // The tax code and terms are written before OLD1, which refers to them in fields 20 and 22.
    return {
        {"a tax code", "134",
         "type XT\nkey Enter\nfield 2 Extra tax\nfield 4 7\nkey F10\nkey Esc\n", "Saved."},
        {"terms", "133", "type NET30\nkey Enter\nfield 2 Net 30 days\nkey F10\nkey Esc\n",
         "Saved."},
        {"an older customer", "120",
         "type OLD1\nkey Enter\nfield 2 Old Timer\nfield 20 XT\nfield 22 NET30\nkey F10\nkey Esc\n",
         "Saved."},
        {"an older product", "122",
         "type OLDP\nkey Enter\nfield 2 Old product\nfield 26 4\nkey F10\nkey Esc\n", "Saved."},
    };
}

// The owner sets up the store: every editor of the set-up records, before
// any password is in force.
std::vector<Step> OwnerSteps()
{
    // Both promotions start and end today, so they are in force for the sales rung today.
    const std::string today = TypedToday();
    // Order matters here. Codes are written before the customers and products that refer to them,
    // for example XT, NET30 and ANN before E100, and KIT, PART and TV before the kit's components.
    // The users and the supervisor password come before the last step, which puts passwords in
    // force. After that, every run needs a user.
    return {
        {"the default product", "145", "field 6 EA\nfield 7 1\nfield 8 EA\nfield 9 1\nkey F10\n",
         "Saved."},
        {"an accented tax code", "134",
         "type \xC3\xA9t\nkey Enter\nfield 2 \xC3\x89tat\nfield 4 5\nkey F10\nkey Esc\n", "Saved."},
        {"a tender", "130",
         "type GIFT\nkey Enter\nfield 2 Gift card\nfield 3 11021\nkey F10\nkey Esc\n", "Saved."},
        {"a salesperson", "135", "type ANN\nkey Enter\nfield 2 Ann Baker\nkey F10\nkey Esc\n",
         "Saved."},
        {"a billing code", "125",
         "type DLV\nkey Enter\nfield 2 Delivery\nfield 3 4101\nkey F10\nkey Esc\n", "Saved."},
        {"a message code", "131", "type THX\nkey Enter\ntype Thank you\nkey F10\nkey Esc\n",
         "Saved."},
        {"a price break", "132", "type VOL\nkey Enter\nfield 2 Volume\nkey F10\nkey Esc\n",
         "Saved."},
        {"two warehouses", "138",
         "type 01\nkey Enter\nfield 2 North store\nkey F10\ntype 02\nkey Enter\nfield 2 South "
         "store\nkey F10\nkey Esc\n",
         "Saved."},
        {"ship-via codes, one without a telephone", "139",
         "type UPS\nkey Enter\nfield 2 Parcel service\nkey F10\ntype FEDX\nkey Enter\nfield 2 "
         "Freight\nfield 4 5551234567\nkey F10\nkey Esc\n",
         "Saved."},
        {"a weight unit", "140",
         "type KG\nkey Enter\nfield 2 Kilogram\nfield 3 2\nkey F10\nkey Esc\n", "Saved."},
        {"the default customer", "146", "field 1 Springfield\nfield 2 IL\nfield 9 4101\nkey F10\n",
         "Saved."},
        {"a customer with a further address", "120",
         "type E100\nkey Enter\nfield 2 Eastside Deli\nfield 5 12 Main Street\nfield 8 "
         "Springfield\nfield 9 IL\nfield 10 62704\nfield 20 XT\nfield 22 NET30\nfield 26 "
         "ANN\nfield 18 4101\nfield 19 11051\nfield 56 Regular\nkey Shift+F5\nkey F8\nfield 1 "
         "Warehouse door\nfield 2 500 Oak Avenue\nfield 6 "
         "Springfield\nfield 7 IL\nfield 8 62702\nkey F10\nkey Esc\nkey Esc\n",
         "Saved."},
        {"a second customer", "120",
         "type E200\nkey Enter\nfield 2 West Bakery\nfield 19 11051\nfield 20 XT\nkey F10\nkey "
         "Esc\n",
         "Saved."},
        {"products", "122",
         "type PART\nkey Enter\nfield 2 Spare part\nfield 26 3\nkey F10\n"
         "type TV\nkey Enter\nfield 2 Television\nfield 26 200\nfield 39 Yes\nfield 54 Blue\nfield "
         "11 "
         "tv.png\nkey F10\n"
         "type KIT\nkey Enter\nfield 2 Repair kit\nfield 26 25\nkey F10\nkey Esc\n",
         "Saved."},
        {"a kit's components, its alternate and its description line", "122",
         "type KIT\nkey Enter\nkey Shift+F5\nkey Enter\ntype PART\nkey Enter\ntype 2\nkey "
         "Enter\nkey F10\nkey Alt+P\nkey Enter\ntype TV\nkey Enter\nkey F10\nkey Alt+S\nkey "
         "Enter\nkey Enter\ntype Assembled in the store\nkey Enter\nkey F10\nkey Esc\n",
         "run end RSEditItemDescr F10"},
        {"a beginning balance", "122",
         "type PART\nkey Enter\nkey F7\nfield 2 OPEN\nkey Enter\nfield 3 "
         "10\nkey Enter\nfield 4 2.5\nkey Enter\nkey F10\nkey Esc\n",
         "run end RSEditProdBal F10"},
        {"a service", "124",
         "type REPAIR\nkey Enter\nfield 2 Repair work\nfield 24 Quick\nkey F10\nkey Esc\n",
         "Saved."},
        {"a master item and its sub-items", "121",
         "type SHIRT\nkey Enter\ntype Cotton shirt\nkey F10\ntype SHIRT\nkey Enter\nkey "
         "F7\nanswer Yes\nkey Esc\n",
         "SHIRT-01"},
        {"serial numbers", "126",
         "type TV\nkey Enter\ntype SN100\nkey Enter\ntype No\nkey Enter\ntype 1\nkey Enter\ntype "
         "PO7\nkey Enter\ntype VEND\nkey Enter\ntype 120226\nkey Enter\nkey Enter\ntype 3\nkey "
         "Enter\ntype INV9\nkey Enter\ntype E100\nkey Enter\ntype 120526\nkey Enter\nkey "
         "Enter\nkey Esc\n",
         "Saved."},
        {"opening items", "120",
         "type E100\nkey Enter\nkey F7\nkey Enter\nfield 1 OB1\nkey Enter\nfield 2 I\nkey "
         "Enter\nkey Enter\nkey Enter\nkey Enter\nfield 6 100\nkey Enter\nkey Enter\nfield 1 "
         "OB2\nkey Enter\nfield 2 C\nkey Enter\nkey Enter\nkey Enter\nkey Enter\nfield 6 "
         "40\nkey Enter\nkey Enter\nkey F10\nanswer Yes\nkey Esc\n",
         "Document OB2"},
        {"a promotion for every customer", "RSPromotionalPrice",
         "key Enter\ntype " + today + "\nkey Enter\ntype " + today +
             "\nkey Enter\ntype Product\nkey Enter\ntype TV\nkey Enter\ntype TV\nkey Enter\ntype "
             "Winter sale\nkey Enter\ntype Percent\nkey Enter\ntype 10\nkey Enter\ntype Yes\nkey "
             "Enter\nkey Enter\nkey Alt+2\ntype Yes\nkey Enter\nkey F10\nkey Esc\n",
         "Saved."},
        {"a promotion for one customer", "RSPromotionalPrice",
         "key Enter\ntype " + today + "\nkey Enter\ntype " + today +
             "\nkey Enter\ntype Product\nkey Enter\ntype KIT\nkey Enter\ntype KIT\nkey Enter\ntype "
             "Deli deal\nkey Enter\ntype Flat\nkey Enter\ntype 5\nkey Enter\ntype No\nkey "
             "Enter\nkey Enter\nkey Alt+2\ntype No\nkey Enter\nkey Enter\ntype E100\nkey "
             "Enter\nkey "
             "F10\nkey Esc\n",
         "Saved."},
        {"the clerk at the counter", "149",
         "type CLERK\nkey Enter\nfield 2 pw1\nfield 3 pw1\nkey F3\nkey F3\nkey F10\nkey "
         "F10\nkey Esc\n",
         "Saved."},
        {"the stock clerk, in one warehouse", "149",
         "type stock\nkey Enter\nfield 2 pw2\nfield 3 pw2\nfield 4 Yes\nkey F7\nkey Space\nkey "
         "F10\nkey F3\nkey F3\nkey F10\nkey F10\nkey Esc\n",
         "Saved."},
        {"the supervisor's password", "150", "field 1 SECRET\nfield 2 SECRET\nkey F10\n", "Saved."},
        {"passwords in force", "system-options", "field 2 Yes\nkey Enter\nfield 14 \nkey F10\n",
         "run end"},
    };
}

// What the supervisor does once passwords are in force: each save is kept
// in the audit log.
std::vector<Step> SupervisorSteps()
{
    return {
        {"a customer changed", "120",
         "type E200\nkey Enter\nfield 2 West Bakery and Cafe\nkey F10\nkey Esc\n", "Saved."},
        {"a product changed", "122",
         "type PART\nkey Enter\nfield 2 Spare part, small\nkey F10\nkey Esc\n", "Saved."},
    };
}

// Yesterday's date as the program keeps dates.
int32_t Yesterday()
{
    // mktime normalises a day of 0 into the last day of the month before. For example, 20260301
    // becomes tm_mday 0, which becomes 20260228. The hour of 12 keeps a daylight-saving shift from
    // moving the date.
    const int32_t today = Today();
    std::tm t{};
    t.tm_year = today / 10000 - 1900;
    t.tm_mon = today / 100 % 100 - 1;
    t.tm_mday = today % 100 - 1;
    t.tm_hour = 12;
    std::mktime(&t);
    return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

// The master files import writes a record of: a copy of the first record
// its export holds, under a code of its own ("IM").
const int kImportedCopies[] = {1, 7, 10, 16, 17, 20, 21, 25, 27, 28, 33, 68, 71, 76, 77};

// Records only import writes: an assembly built (its header and a line)
// and a saved register reconciliation.
struct ImportLine {
    // The data file number that the import writes into.
    int file;
    // The --columns argument for the import, naming which columns the line fills.
    const char* columns;
    // One CSV line, written with a CRLF ending before each import.
    const char* line;
};
// The lines are imported in this order: file 6 first, then file 5.
const ImportLine kImportLines[] = {
    {6, "1,2", "\"A1\",\"Built\""},
    {5, "1,2", "\"A1\",\"PART\""},
    {48, "1,2", "\"RECON1\",12/01/2026"},
};

// A sale of today's.
host::RungSale Sale(const char* invoice, int32_t day)
{
    // Each sale is taxed at code XT and 7% unless a caller changes it. That is the code OlderSteps
    // wrote.
    host::RungSale s;
    s.invoice = invoice;
    s.date = day;
    s.taxCode = "XT";
    s.taxRate = 7.0;
    return s;
}

// Today's sales of every kind the registers ring, over the records the
// editors wrote: cash, on account with a salesperson, a return, two
// tenders, a service and billing codes, a void, a receipt on account, a
// sale whose lines only register 1's detail file holds, a layaway's
// deposit, payment and pick-up, quantities by weight, a line given away
// and a return on account.
std::vector<host::RungSale> TodaysSales(int32_t day)
{
    // The tenders equal the taxed totals. For example, 2 × 3.00 = 6.00 becomes 6.42 at 7%. The
    // return gives -3.21. Invoice 0000009004 gives 20.00 becoming 21.40, which is 10.00 + 11.40.
    // Invoice 0000009006 gives 26.75. Sales without tenders are on account.
    std::vector<host::RungSale> sales;
    host::RungSale s = Sale("0000009001", day);
    s.lines = {{'P', "PART", 2, 3.0}};
    s.tenders = {{"CASH", 6.42}};
    sales.push_back(s);
    s = Sale("0000009002", day);
    s.customer = "E100";
    s.salesperson = "ANN";
    s.lines = {{'P', "KIT", 1, 25.0}, {'S', "REPAIR", 1, 40.0}, {'C', "DLV", 1, 5.0}};
    sales.push_back(s);
    s = Sale("0000009003", day);
    s.lines = {{'P', "PART", -1, 3.0}};
    s.tenders = {{"CASH", -3.21}};
    sales.push_back(s);
    s = Sale("0000009004", day);
    s.lines = {{'P', "SHIRT-01", 2, 10.0}};
    s.tenders = {{"CASH", 10.0}, {"GIFT", 11.40}};
    sales.push_back(s);
    s = Sale("0000009005", day);
    s.type = SALE_TYPE_VOID;
    s.lines = {{'P', "PART", 1, 3.0}};
    sales.push_back(s);
    s = Sale("0000009006", day);
    s.lines = {{'P', "KIT", 1, 25.0}};
    s.tenders = {{"CASH", 26.75}};
    s.registerNumber = 1;
    sales.push_back(s);
    s = Sale("0000009007", day);  // a receipt on account
    s.type = SALE_TYPE_RECEIPT;
    s.customer = "E100";
    s.taxCode.clear();
    s.taxRate = 0;
    s.tenders = {{"CASH", 20.0}};
    sales.push_back(s);
    // The layaway's three sales reuse `s`. Its payment and pick-up keep the type, the customer and
    // L0100/E200, and only the lines and tenders change. The deposit of 12.00 is 12.84 with tax,
    // made up of 5.00 + 3.00 + 4.84.
    s = Sale("0000009008", day);  // a layaway's deposit
    s.type = SALE_TYPE_LAYAWAY;
    s.customer = "L0100";
    s.layawayCustomer = "E200";
    s.lines = {{'P', "PART", 4, 3.0}};
    s.tenders = {{"CASH", 5.0}};
    sales.push_back(s);
    s.invoice = "0000009009";  // a payment on it
    s.lines.clear();
    s.tenders = {{"CASH", 3.0}};
    sales.push_back(s);
    s.invoice = "0000009010";  // its pick-up
    s.layawayCompleted = true;
    s.tenders = {{"CASH", 4.84}};
    sales.push_back(s);
    s = Sale("0000009011", day);  // by weight, at a price of tenths of a cent, and given away
    s.customer = "E100";
    s.lines = {{'P', "PART", 0.45, 3.0}, {'P', "PART", 1.25, 2.995}, {'P', "PART", 1, 0.0}};
    sales.push_back(s);
    s = Sale("0000009012", day);  // a return by weight on account: a credit memo
    s.customer = "E100";
    s.lines = {{'P', "PART", -1.5, 3.0}};
    sales.push_back(s);
    return sales;
}

// Another register's day, rung in its own copy of the company and brought
// in by import: a sale on account and a layaway's deposit and pick-up.
std::vector<host::RungSale> OtherRegistersSales(int32_t day)
{
    // The layaway's deposit and pick-up share customer L0101. The 25.00 kit is 26.75 with tax,
    // paid as 10.00 in cash and 16.75 by the GIFT tender.
    std::vector<host::RungSale> sales;
    host::RungSale s = Sale("0000009101", day);
    s.customer = "E200";
    s.lines = {{'P', "PART", 4, 3.0}};
    sales.push_back(s);
    s = Sale("0000009102", day);
    s.type = SALE_TYPE_LAYAWAY;
    s.customer = "L0101";
    s.layawayCustomer = "E100";
    s.lines = {{'P', "KIT", 1, 25.0}};
    s.tenders = {{"CASH", 10.0}};
    sales.push_back(s);
    s.invoice = "0000009103";
    s.lines.clear();
    s.layawayCompleted = true;
    s.tenders = {{"GIFT", 16.75}};
    sales.push_back(s);
    return sales;
}
// The files a register's day is brought in by, and what marks its lines.
const int kDayFiles[] = {36, 37, 3, 70, 34, 35};

// The first line of a text, without its line end.
std::string FirstLine(const std::string& text)
{
    // Reads up to the first CR or LF, or returns the whole text if it has no line end.
    return text.substr(0, text.find_first_of("\r\n"));
}

}  // namespace

// Builds a company at `folder`/shop, with its program in `folder`/program and scratch files in
// `folder`/work. It fills `made` along the way. On the first failure it writes the reason to
// `error` and returns false, leaving the folder as far as it got.
bool MakeEveryWriterCompany(const std::string& folder, EveryWriterCompany& made, std::string& error)
{
    const std::string program = folder + "/program";
    const std::string company = folder + "/shop";
    made.work = folder + "/work";
    fs::create_directories(made.work);
    InstallProgramFolder(program, {"bwpos-authorizer"});
    made.store = StoreCompany(program, company);
    const StoreCompany& store = made.store;
    // Writes the failing step's name, status and transcript to `error`, and returns false so that
    // callers can return its result directly.
    auto fail = [&](const std::string& what, const ProgramRun& run) {
        error = what + " (status " + std::to_string(run.status) + "):\n" + run.out;
        return false;
    };
    // Runs each step in order and stops at the first one that exits with a nonzero status, lacks
    // its marker or leaves script events unused. Unused events mean that the screen did not follow
    // the script.
    auto steps = [&](const std::vector<Step>& list, const StoreUser& user) {
        for (const Step& s : list) {
            const ProgramRun run = store.Run(s.command, s.script, user);
            if (run.status != 0 || !Has(run.out, s.shows) ||
                Has(run.out, "script event(s) were not used"))
                return fail(s.what, run);
        }
        return true;
    };
    // Maps each file number to its data file inside `data`. It is used for both the company and
    // the other register's copy.
    const auto paths = [](const std::string& data) {
        return host::FilePath(
            [data](bwps::FileNo file) { return data + "/" + GetDataFileName(bwps::No(file)); });
    };
    const int32_t today = Today(), yesterday = Yesterday();
    ProgramRun run = store.Bwpos({"create-company", company, "Shop"});
    if (run.status != 0)
        return fail("create-company", run);

    // ---- the store of an older release: the sale writer's sample store
    // and its day (the tax code, products, service, billing code and
    // customer the later days are rung over too), a few set-up records,
    // written again in the layouts of the release and converted
    ResetLibraryState();
    // The sample store is dated yesterday, so that later day ends and today's sales fall on a
    // later day.
    if (!host::AddSampleStore(paths(company), company, yesterday, error)) {
        error = "the sample store: " + error;
        return false;
    }
    ResetLibraryState();
    if (!steps(OlderSteps(), {}))
        return false;
    // Day end (206), without a user, closes the older release's day before the company is
    // rewritten in the older layouts. BWPS_OLDER_CODE is passed through as given.
    run = store.Run("206", "key F10\nanswer Continue\n");
    if (run.status != 0)
        return fail("the day end of the older release's day", run);
    run = RunShell("cd " + ShellQuote(made.work) + " && BWPS_OLDER_COMPANY=" + ShellQuote(company) +
                   " BWPS_OLDER_CODE=15 " + ShellQuote(BWPS_OLDER_COMPANY_WRITER));
    if (run.status != 0)
        return fail("the company written in the layouts of an older release", run);
    // F10 on the conversion screen, then the terms editor it opens on
    run =
        store.Run("133", "key F10\ntype NET60\nkey Enter\nfield 2 Net 60 days\nkey F10\nkey Esc\n");
    if (run.status != 0 || !Has(run.out, "Saved."))
        return fail("the conversion of the older release's company", run);

    // ---- the owner sets up the store
    if (!steps(OwnerSteps(), {}))
        return false;
    made.users = {{"CLERK", "pw1"}, {"stock", "pw2"}};
    made.supervisor = {"HEADKEEPER", "SECRET"};
    const StoreUser& boss = made.supervisor;

    // ---- import: a copy of a master record of each file under its own
    // code, and the records only import writes
    const std::string csv = made.work + "/import.csv";
    for (const int file : kImportedCopies) {
        run = store.Bwpos({"export", "--company", company, std::to_string(file), csv});
        const std::string line = FirstLine(ReadFileText(csv));
        if (run.status != 0 || line.size() < 3 || line[0] != '"')
            return fail("the export of file " + std::to_string(file), run);
        // Replaces the first quoted field with "IM" and keeps the rest of the line. For example,
        // "ABC","x" becomes "IM","x". find('"', 1) is the closing quote of that first field.
        std::ofstream(csv, std::ios::trunc)
            << "\"IM\"" << line.substr(line.find('"', 1) + 1) << "\r\n";
        run = store.Bwpos({"import", "--company", company, std::to_string(file), csv});
        if (run.status != 0)
            return fail("the import of a record of file " + std::to_string(file), run);
    }
    for (const ImportLine& i : kImportLines) {
        std::ofstream(csv, std::ios::trunc) << i.line << "\r\n";
        run = store.Bwpos(
            {"import", "--company", company, std::to_string(i.file), csv, "--columns", i.columns});
        if (run.status != 0)
            return fail(std::string("the import of ") + i.line, run);
    }

    // ---- what the registers write: a clock-in, yesterday's day of every
    // kind of sale and a layaway's deposit; the query and report files of
    // the reporting program, which no part of this program writes
    ResetLibraryState();
    {
        // The clock-in is written straight to the time clock file. No screen is run for it.
        TimeClockRecord clock{};
        std::memcpy(clock.Code, "ANN", 3);
        clock.Status = 'A';
        clock.Station = 1;
        clock.DateIn = yesterday;
        clock.TimeIn = 9 * 60;
        const std::string path = company + "/" + GetDataFileName(bwps::No(bwps::FileNo::TimeClock));
        // The third argument, 7, and the 16 used for the report files are passed to PutRecord as
        // given.
        if (PutRecord(path, &clock, 7, &clock, static_cast<int>(sizeof clock)) != 0) {
            error = "the time clock's clock-in";
            return false;
        }
        for (int file = bwps::No(bwps::FileNo::QueryHeaders);
             file <= bwps::No(bwps::FileNo::ReportFields); ++file) {
            // Each record is zero-filled to the file's record length, which must be at least 16
            // for the snprintf below. It starts with "STORE REPORT" and its terminator.
            std::vector<char> record(static_cast<size_t>(GetDataFileRecordLength(file)), '\0');
            std::snprintf(record.data(), 16, "%s", "STORE REPORT");
            const std::string path = company + "/" + GetDataFileName(file);
            if (PutRecord(path, record.data(), 16, record.data(),
                          static_cast<int>(record.size())) != 0) {
                error = "a record of file " + std::to_string(file);
                return false;
            }
        }
    }
    host::StoreDay size;
    size.sales = 40;
    size.customers = 12;
    size.products = 12;
    // The day is filled in with 40 sales, 12 customers and 12 products, followed by layaway sales
    // dated yesterday and today.
    if (!host::AddStoreDay(paths(company), company, yesterday, size, error) ||
        !host::AddLayawaySales(paths(company), yesterday, today, error)) {
        error = "the sale writer's day: " + error;
        return false;
    }
    ResetLibraryState();

    // ---- the day end of yesterday, a card tender, today's sales
    run = store.Run("206", "key F10\nanswer Continue\n", boss);
    if (run.status != 0)
        return fail("the day end of yesterday", run);
    ResetLibraryState();
    // Returns the authorizer's folder. An empty result means the card interface could not be
    // added, and `error` says why.
    const std::string authorizer = host::AddCardInterface(paths(company), company, error);
    ResetLibraryState();
    if (authorizer.empty()) {
        error = "the card interface: " + error;
        return false;
    }
    run = store.Bwpos({"card", "--company", company, "--amount", "12.50", "--card",
                       "4111111111111111", "--expiry", "2912", "--name", "Pat Doe", "--user",
                       boss.id, "--password", boss.password});
    // the authorizer the tender started is not left running
    const std::string lock = authorizer + "/AUTHORIZER.LCK";
    if (fs::exists(lock)) {
        // The lock file holds the authorizer's process id. It is stopped before the status of the
        // card run is checked, so that it is also stopped when the tender failed.
        const pid_t started = static_cast<pid_t>(std::atoi(ReadFileText(lock).c_str()));
        if (started > 0)
            ::kill(started, SIGTERM);
    }
    if (run.status != 0)
        return fail("a card tender", run);

    const std::string other = made.work + "/other";
    // The other register starts from the company as it stands now and rings its own sales in its
    // own copy.
    fs::copy(company, other, fs::copy_options::recursive);
    if (!host::RingSales(paths(other), other, OtherRegistersSales(today), error)) {
        error = "the other register's day: " + error;
        return false;
    }
    ResetLibraryState();
    for (const int file : kDayFiles) {
        run = store.Bwpos({"export", "--company", other, std::to_string(file), csv});
        if (run.status != 0)
            return fail("the other register's file " + std::to_string(file), run);
        std::istringstream exported(ReadFileText(csv));
        std::string day;
        // Keeps only the lines of that register's day, meaning its invoices 0000009101 to
        // 0000009103 and layaway customer L0101. Records shared with the company are therefore not
        // imported again.
        for (std::string line; std::getline(exported, line);)
            if (Has(line, "000000910") || Has(line, "\"L0101\""))
                day += line + "\n";
        std::ofstream(csv, std::ios::trunc) << day;
        run = store.Bwpos({"import", "--company", company, std::to_string(file), csv});
        if (run.status != 0)
            return fail("the import of the other register's file " + std::to_string(file), run);
    }
    // Today's sales are rung after the import, over the records the editors and imports wrote.
    if (!host::RingSales(paths(company), company, TodaysSales(today), error)) {
        error = "today's sales: " + error;
        return false;
    }
    ResetLibraryState();

    // ---- the supervisor's changes, kept in the audit log
    return steps(SupervisorSteps(), boss);
}

namespace {

// The users of a made company, one a line: "supervisor" or "user", the id
// and the password, separated by tabs.
constexpr const char* kUsersFile = "users.txt";

// Fills the supervisor and users from `folder`/users.txt. A missing or empty file yields no
// supervisor, and that is reported as an error.
bool ReadUsers(const std::string& folder, EveryWriterCompany& made, std::string& error)
{
    std::istringstream lines(ReadFileText(folder + "/" + kUsersFile));
    bool supervisor = false;
    for (std::string line; std::getline(lines, line);) {
        // Lines without two tabs are skipped. The id is the text between the tabs, and the
        // password is the rest of the line. Any first field other than "supervisor" is read as a
        // user.
        const std::size_t tab = line.find('\t'), second = line.find('\t', tab + 1);
        if (tab == std::string::npos || second == std::string::npos)
            continue;
        const StoreUser user{line.substr(tab + 1, second - tab - 1), line.substr(second + 1)};
        if (line.compare(0, tab, "supervisor") == 0) {
            made.supervisor = user;
            supervisor = true;
        } else {
            made.users.push_back(user);
        }
    }
    if (!supervisor)
        error = folder + " holds no made company (the test that makes it failed or did not run)";
    return supervisor;
}

// `to` a copy of the made company in `from`: its program folder's
// programs and libraries linked (they are only run), all else copied, and
// an empty folder for scratch files.
void CopyMadeCompany(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to / "program");
    // Regular files are hard-linked first. A file is copied instead when it is not a regular file
    // or when the link fails, for example across file systems.
    for (const auto& entry : fs::directory_iterator(from / "program")) {
        const fs::path copy = to / "program" / entry.path().filename();
        std::error_code ec;
        if (entry.is_regular_file())
            fs::create_hard_link(entry.path(), copy, ec);
        if (!entry.is_regular_file() || ec)
            fs::copy(entry.path(), copy,
                     fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    // Both company folders, the users file and the new work folder are created here. Errors in
    // fs::copy and copy_file throw, and TakeDayEndedCompany catches them.
    for (const char* company : {"shop", "posted"})
        fs::copy(from / company, to / company, fs::copy_options::recursive);
    fs::copy_file(from / kUsersFile, to / kUsersFile);
    fs::create_directories(to / "work");
}

}  // namespace

// Makes the company, copies it to `folder`/posted, runs a day end on the copy only, and then
// writes users.txt. `made.store` is left before that day end, and `afterDayEnd` is after it.
bool MakeDayEndedCompany(const std::string& folder, EveryWriterCompany& made,
                         StoreCompany& afterDayEnd, std::string& error)
{
    if (!MakeEveryWriterCompany(folder, made, error))
        return false;
    afterDayEnd = made.store.CopyTo(folder + "/posted");
    const ProgramRun run = afterDayEnd.Run("206", "key F10\nanswer Continue\n", made.supervisor);
    if (run.status != 0) {
        error = "the day end ended with " + std::to_string(run.status) + "\n" + run.out;
        return false;
    }
    // written last: a folder without it holds no whole company
    std::ofstream users(folder + "/" + kUsersFile + ".new", std::ios::trunc);
    users << "supervisor\t" << made.supervisor.id << "\t" << made.supervisor.password << "\n";
    for (const StoreUser& user : made.users)
        users << "user\t" << user.id << "\t" << user.password << "\n";
    users.close();
    std::error_code ec;
    fs::rename(folder + "/" + kUsersFile + ".new", folder + "/" + kUsersFile, ec);
    // Both the stream's state after close and the rename's error are checked.
    if (!users || ec) {
        error = "cannot write " + folder + "/" + kUsersFile;
        return false;
    }
    return true;
}

// Copies a company that was already made, from the temporary folder named by BWPS_SWEEP_COMPANY.
// When that variable is unset or empty, it makes a new company instead.
bool TakeDayEndedCompany(const std::string& folder, EveryWriterCompany& made,
                         StoreCompany& afterDayEnd, std::string& error)
{
    const char* name = std::getenv("BWPS_SWEEP_COMPANY");
    if (name == nullptr || *name == '\0')
        return MakeDayEndedCompany(folder, made, afterDayEnd, error);
    const fs::path from = fs::temp_directory_path() / name;
    // The users are read first, so a folder without users.txt is refused before anything is
    // copied.
    if (!ReadUsers(from.string(), made, error))
        return false;
    try {
        CopyMadeCompany(from, folder);
    } catch (const fs::filesystem_error& e) {
        error = std::string("cannot copy the made company: ") + e.what();
        return false;
    }
    const std::string program = folder + "/program";
    // The copied companies are reopened with the program folder of the copy, rather than the one
    // in `from`.
    made.store = StoreCompany(program, folder + "/shop");
    made.work = folder + "/work";
    afterDayEnd = StoreCompany(program, folder + "/posted");
    return true;
}

}  // namespace bwpstest
