// bwpos alerts --company DIR rule-add NAME CONDITION [THRESHOLD] [--range FIELD FROM TO]
// bwpos alerts --company DIR rules | run [--date MM/DD/YYYY] | list
#include "host/alert_commands.h"

#include "host/host_framework.h"
#include "host/host_session.h"
#include "host/options.h"

#include "bwps/alerts.h"
#include "bwps/fixed_text.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"

#include <dlfcn.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace host {

namespace {

// The data-set version a company folder must report through DetectDataSetVersion; any other value
// is refused with the "no company" message before the alert files are touched.
constexpr int kDataSetCurrent = 16;

// The alert files lie beside the data files, outside the catalogue.
constexpr bwps::FileNo kAlertFile = bwps::FileNo::None;

// Printed on stdout by --help or -h and returned unchanged by AlertCommandUsage.
const char* const kUsage =
    "usage: bwpos alerts --company DIR rule-add NAME CONDITION [THRESHOLD]\n"
    "             [--range FIELD FROM TO]\n"
    "       bwpos alerts --company DIR rules\n"
    "       bwpos alerts --company DIR run [--date MM/DD/YYYY]\n"
    "       bwpos alerts --company DIR list\n"
    "CONDITION: balance-over, over-limit, invoice-older, layaway-due,\n"
    "           layaway-overdue, reorder, available-over, negative-stock,\n"
    "           date-older, date-newer (or its code)\n"
    "FIELD: customer, name, zip, salesperson, account, interface, group (customers);\n"
    "       product, description, department, vendor, warehouse (products)\n"
    "       (or its code)\n";

// Appended to errors about the command line, so the user is sent to the usage text.
const char* const kSee = " (see bwpos alerts --help)";

// Pairs a command-line word with its numeric code; Lookup reads these tables from word to code,
// ConditionName from code to word.
struct Named {
    const char* name;
    uint32_t code;
};

// Bits 8 to 15 of a condition code name its kind of subject: the --range check compares them with
// a FIELD code, and list uses them to choose the customer or product figures.
constexpr Named kConditions[] = {
    {"balance-over", ALERT_CUSTOMER_BALANCE_OVER},    {"over-limit", ALERT_CUSTOMER_OVER_LIMIT},
    {"invoice-older", ALERT_CUSTOMER_INVOICE_OLD},    {"layaway-due", ALERT_LAYAWAY_DUE},
    {"layaway-overdue", ALERT_LAYAWAY_OVERDUE},       {"reorder", ALERT_PRODUCT_REORDER},
    {"available-over", ALERT_PRODUCT_AVAILABLE_OVER}, {"negative-stock", ALERT_PRODUCT_NEGATIVE},
    {"date-older", ALERT_PRODUCT_DATE_OLD},           {"date-newer", ALERT_PRODUCT_DATE_RECENT},
};

// A FIELD code shifted right by 8 must equal the subject byte of the rule's condition, so product
// fields only go with product conditions and customer fields with customer ones.
constexpr Named kFields[] = {
    {"customer", ALERT_RANGE_CUSTOMER_ID},
    {"name", ALERT_RANGE_CUSTOMER_NAME},
    {"zip", ALERT_RANGE_CUSTOMER_ZIP},
    {"salesperson", ALERT_RANGE_CUSTOMER_SALESPERSON},
    {"account", ALERT_RANGE_CUSTOMER_ACCOUNT},
    {"interface", ALERT_RANGE_CUSTOMER_INTERFACE},
    {"group", ALERT_RANGE_CUSTOMER_GROUP},
    {"product", ALERT_RANGE_PRODUCT_ID},
    {"description", ALERT_RANGE_PRODUCT_DESCRIPTION},
    {"department", ALERT_RANGE_PRODUCT_DEPARTMENT},
    {"vendor", ALERT_RANGE_PRODUCT_VENDOR},
    {"warehouse", ALERT_RANGE_PRODUCT_WAREHOUSE},
};

// Writes "bwpos: text" on stderr and returns status, so each caller can stop with a single return
// Fail(...).
int Fail(const std::string& text, int status)
{
    SayF(stderr, "bwpos: %s\n", text.c_str());
    return status;
}

// A name of the table or a number (0x... allowed); false when neither.
template <size_t N>
bool Lookup(const Named (&table)[N], const std::string& text, uint32_t& code)
{
    // Names are tried first, so a listed word always wins over reading it as a number.
    for (const Named& n : table)
        if (text == n.name) {
            code = n.code;
            return true;
        }
    // Base 0 accepts decimal, 0x hex and leading-zero octal: "0x101" gives 257 and "257" gives the
    // same, while "12abc", "0" or anything above 0xFFFFFF is refused.
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || v == 0 || v > 0xFFFFFF)
        return false;
    code = static_cast<uint32_t>(v);
    return true;
}

// Codes absent from kConditions are shown in hex, e.g. 416 prints as "0x1A0"; the 16-byte buffer
// holds "0x" plus eight digits and the terminator.
std::string ConditionName(uint32_t code)
{
    for (const Named& n : kConditions)
        if (n.code == code)
            return n.name;
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", code);
    return text;
}

// Turns a fixed-size key field into one line: NULs and blanks are dropped, each run of them
// becomes one space, and none is left at either end, so "AB\0\0 CD  " gives "AB CD".
std::string Squeezed(const char* text, size_t size)
{
    std::string out;
    for (size_t i = 0; i < size; ++i)
        if (text[i] != '\0' && text[i] != ' ')
            out += text[i];
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// Every record of an alert file, in key 0 order.
template <class Record>
int ReadAll(const std::string& path, std::vector<Record>& out)
{
    // On a failed open the record-manager status is returned and out is left untouched.
    bwps::Table file;
    bwps::Status s = file.OpenPath(kAlertFile, path.c_str());
    if (!s.Ok())
        return s.status;
    bwps::KeyBuffer key;
    // One buffer is reused; each Get overwrites it and push_back stores a copy.
    Record r{};
    for (s = file.Get(B_GET_FIRST, key, r); s.Ok(); s = file.Get(B_GET_NEXT, key, r))
        out.push_back(r);
    // Reaching the end of the file counts as success; any other status is returned, with the
    // records read so far already in out.
    return s.Is(B_END_OF_FILE) ? 0 : s.status;
}

// A threshold as the alert session reads it: empty, or a finite number
// with blanks around it (not "inf", "nan" or one past the range of a
// double, which the session would refuse at every run).
bool ThresholdIsNumber(const std::string& text)
{
    // An empty or all-blank threshold is accepted, meaning the rule has none.
    const size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos)
        return true;
    // Only the inner text is parsed, so " 30 " passes while "30x" or "1e999" do not.
    const std::string t = text.substr(b, text.find_last_not_of(' ') - b + 1);
    char* end = nullptr;
    // errno is cleared first so ERANGE can only come from this strtod call.
    errno = 0;
    const double v = std::strtod(t.c_str(), &end);
    return end != t.c_str() && *end == '\0' && errno != ERANGE && std::isfinite(v);
}

// action is the first word that is not an option, rest holds the words after it, and range holds
// FIELD, FROM and TO in that order.
struct Args {
    std::string company, action, date;
    std::vector<std::string> rest;
    std::vector<std::string> range;
};

}  // namespace

const char* AlertCommandUsage()
{
    return kUsage;
}

// Parsing starts at argv[2], so the first two arguments are never read here.
int RunAlertCommand(int argc, char** argv)
{
    Args a;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // After the end-of-options marker every word is positional, even one starting with "--",
        // so a rule name like "--x" can be given.
        if (arg == kEndOfOptions) {
            for (++i; i < argc; ++i)
                (a.action.empty() ? a.action : a.rest.emplace_back()) = argv[i];
            break;
        }
        if (arg == "--help" || arg == "-h") {
            Say(stdout, kUsage);
            return 0;
        }
        // An option without enough words after it, such as a final "--range customer A", drops
        // through to the "--" test and is reported as unknown.
        if (arg == "--company" && i + 1 < argc)
            a.company = argv[++i];
        else if (arg == "--date" && i + 1 < argc)
            a.date = argv[++i];
        else if (arg == "--range" && i + 3 < argc) {
            a.range = {argv[i + 1], argv[i + 2], argv[i + 3]};
            i += 3;
        } else if (arg.rfind("--", 0) == 0)
            return Fail("unknown option " + arg + kSee, kExitUsage);
        else if (a.action.empty())
            a.action = arg;
        else
            a.rest.push_back(arg);
    }
    // rule-add takes NAME CONDITION and an optional THRESHOLD; rules, run and list take no words;
    // --range belongs only to rule-add and --date only to run.
    const bool add = a.action == "rule-add";
    if (a.company.empty() ||
        (a.action != "rules" && a.action != "run" && a.action != "list" && !add) ||
        (add && (a.rest.size() < 2 || a.rest.size() > 3)) || (!add && !a.rest.empty()) ||
        (!a.range.empty() && !add) || (!a.date.empty() && a.action != "run"))
        return Fail(std::string(a.company.empty() ? "--company DIR is required"
                                                  : "alerts takes rule-add, rules, run or list") +
                        kSee,
                    2);

    // a rule is checked before anything is opened
    AlertRuleRecord rule{};
    if (add) {
        // the rule's texts are stored text: a character a byte
        std::string error;
        // NAME, FROM and TO are replaced in place by their stored form, so the length checks below
        // measure what will be written; FROM and TO are skipped when no --range was given.
        for (auto [what, text] : {std::pair<const char*, std::string*>{"NAME", &a.rest[0]},
                                  {"FROM", a.range.empty() ? nullptr : &a.range[1]},
                                  {"TO", a.range.empty() ? nullptr : &a.range[2]}}) {
            std::string stored;
            if (text != nullptr && !StoredArgument(*text, what, stored, error))
                return Fail(error, kExitUsage);
            if (text != nullptr)
                *text = stored;
        }
        // The name must leave room for its terminator; rule{} zeroes the rest of the field after
        // the copy.
        if (a.rest[0].empty() || a.rest[0].size() >= sizeof rule.Name)
            return Fail("NAME has 1 to 127 characters", kExitUsage);
        std::snprintf(rule.Name, sizeof rule.Name, "%s", a.rest[0].c_str());
        uint32_t condition = 0;
        if (!Lookup(kConditions, a.rest[1], condition))
            return Fail("unknown CONDITION " + a.rest[1] + kSee, kExitUsage);
        rule.Condition = condition;
        const std::string threshold = a.rest.size() > 2 ? a.rest[2] : "";
        // The threshold is kept as typed, blanks included; only its length and its readability as
        // a number are checked here.
        if (threshold.size() >= sizeof rule.Threshold || !ThresholdIsNumber(threshold))
            return Fail(
                "THRESHOLD must be an amount or a number of days, not \"" + threshold + "\"",
                kExitUsage);
        std::snprintf(rule.Threshold, sizeof rule.Threshold, "%s", threshold.c_str());
        if (!a.range.empty()) {
            uint32_t field = 0;
            // The kind test is also applied to numeric codes, so a FIELD given as a number must
            // still share the condition's subject byte.
            if (!Lookup(kFields, a.range[0], field) || (field >> 8) != ((condition >> 8) & 0xFF))
                return Fail("FIELD " + a.range[0] + " is not a field of the rule's subjects" + kSee,
                            2);
            rule.RangeField = field;
            if (a.range[1].size() >= sizeof rule.RangeStart ||
                a.range[2].size() >= sizeof rule.RangeEnd)
                return Fail("FROM and TO have at most 127 characters", kExitUsage);
            std::snprintf(rule.RangeStart, sizeof rule.RangeStart, "%s", a.range[1].c_str());
            std::snprintf(rule.RangeEnd, sizeof rule.RangeEnd, "%s", a.range[2].c_str());
        }
    }
    // FxDateParse returns 0 for text it cannot read; a date of 0 later means today.
    int32_t date = 0;
    if (!a.date.empty() && (date = FxDateParse(a.date.c_str())) == 0)
        return Fail("--date is not a date: " + a.date, kExitUsage);

    Libraries libs;
    std::string error;
    const std::string program = ProgramFolder();
    // The libraries come from the program's own folder, and both alert entry points must exist
    // before any company is checked.
    if (!LoadLibraries(program, libs, error))
        return Fail(error, kExitProgramFolder);
    if (!CheckBaseFolder(program, libs, error))
        return Fail(error, kExitProgramFolder);
    int (*createFiles)(const char*) =
        reinterpret_cast<int (*)(const char*)>(dlsym(libs.base, "AlertFilesCreate"));
    int (*createSession)(AlertSessionBase**) =
        reinterpret_cast<int (*)(AlertSessionBase**)>(dlsym(libs.base, "AlertsCreateSession"));
    if (createFiles == nullptr || createSession == nullptr)
        return Fail("the base library has no business alerts", kExitProgramFolder);

    std::error_code ec;
    // The error_code overloads keep a bad path from throwing; it is normalised so it prints the
    // same way in every message.
    std::string company = fs::absolute(a.company, ec).lexically_normal().string();
    if (!fs::is_directory(company, ec))
        return Fail("company folder " + company + " does not exist", kExitCompany);
    if (const std::string server = ServerProblem(company); !server.empty())
        return Fail(server, kExitCompany);
    if (const std::string held = HeldDataFile(libs, company); !held.empty())
        return Fail(CompanyInUseLine(Printable(company), held), kExitCompanyInUse);
    if (libs.DetectDataSetVersion(company.c_str()) != kDataSetCurrent)
        return Fail(
            "no company in " + company + " (create one with: bwpos create-company DIR NAME)",
            kExitCompany);
    // A trailing slash is needed because the file names below are appended directly to the folder.
    if (company.back() != '/')
        company += '/';
    // AlertFilesCreate is called for every action, list and run included, before either file is
    // opened; a nonzero result stops with exit status 6.
    if (const int status = createFiles(company.c_str()); status != 0)
        return Fail("the alert files cannot be made in " + company + " (status " +
                        std::to_string(status) + ")",
                    6);
    const std::string rulesPath = company + "BWBCARUL.DB";
    const std::string alertsPath = company + "BWBCALRT.DB";

    if (add) {
        bwps::Table rules;
        bwps::Status added = rules.OpenPath(kAlertFile, rulesPath.c_str());
        if (added.Ok()) {
            bwps::KeyBuffer key;
            added = rules.Insert(rule, &key);
            rules.Close();
        }
        const int status = added.status;
        // The same status also covers a failed open, because added holds the OpenPath result when
        // Insert never ran.
        if (status == B_DUPLICATE_KEY)
            return Fail("a rule named \"" + Shown(a.rest[0]) + "\" exists already", kExitRefused);
        if (status != 0)
            return Fail("the rule was not added (status " + std::to_string(status) + ")",
                        kExitRecordManager);
        // The id printed is whatever the record holds after Insert; the threshold is printed after
        // one space only when it is not empty.
        SayF(stdout, "Rule %u \"%s\" added: %s%s%s.\n", rule.RuleId, Shown(rule.Name).c_str(),
             ConditionName(rule.Condition).c_str(), rule.Threshold[0] ? " " : "", rule.Threshold);
        return 0;
    }
    std::vector<AlertRuleRecord> rules;
    // list reads only the alerts file, so it skips the rules.
    if (a.action != "list")
        if (const int status = ReadAll(rulesPath, rules); status != 0)
            return Fail("the rules cannot be read (status " + std::to_string(status) + ")",
                        kExitRecordManager);
    if (a.action == "rules") {
        SayF(stdout, "%-4s  %-24s  %-16s  %-10s  %s\n", "Id", "Rule", "Condition", "Threshold",
             "Range");
        for (const AlertRuleRecord& r : rules) {
            std::string range;
            // The range column stays empty unless either bound was stored.
            if (r.RangeStart[0] || r.RangeEnd[0])
                range = bwps::text::FieldTrimRight(r.RangeStart, sizeof r.RangeStart) + " .. " +
                        bwps::text::FieldTrimRight(r.RangeEnd, sizeof r.RangeEnd);
            SayF(stdout, "%-4u  %s  %-16s  %-10s  %s\n", r.RuleId,
                 ShownColumn(bwps::text::FieldTrimRight(r.Name, sizeof r.Name), 24).c_str(),
                 ConditionName(r.Condition).c_str(),
                 bwps::text::FieldTrimRight(r.Threshold, sizeof r.Threshold).c_str(),
                 Shown(range).c_str());
        }
        return 0;
    }
    if (a.action == "list") {
        std::vector<AlertRecord> alerts;
        if (const int status = ReadAll(alertsPath, alerts); status != 0)
            return Fail("the alerts cannot be read (status " + std::to_string(status) + ")",
                        kExitRecordManager);
        SayF(stdout, "%-4s  %-24s  %-16s  %-24s  %s\n", "Id", "Rule", "Condition", "Subject",
             "Figures");
        for (const AlertRecord& r : alerts) {
            // snprintf truncates to fit the 160 bytes rather than overrunning the column.
            char figures[160] = {};
            if (((r.Condition >> 8) & 0xFF) == ALERT_KIND_CUSTOMER) {
                AlertCustomerBlock b;
                // The subject bytes are copied into a local block instead of being cast in place,
                // so the block's alignment does not depend on where the field sits in the record.
                std::memcpy(&b, r.Subject, sizeof b);
                if (r.Condition == ALERT_LAYAWAY_DUE || r.Condition == ALERT_LAYAWAY_OVERDUE) {
                    // Room for ten characters of formatted date plus its terminator.
                    char due[11] = {};
                    FxDateFormatLong(due, b.LayawayDueDate);
                    std::snprintf(figures, sizeof figures, "due %s, %.2f", due, b.LayawayAmountDue);
                } else {
                    std::snprintf(figures, sizeof figures, "balance %.2f, limit %.2f", b.Balance,
                                  b.Limit);
                }
            } else {
                AlertProductBlock b;
                std::memcpy(&b, r.Subject, sizeof b);
                std::snprintf(figures, sizeof figures, "available %.2f, reorder at %.0f",
                              b.Available, b.ReorderLevel);
            }
            SayF(stdout, "%-4u  %s  %-16s  %s  %s\n", r.AlertId,
                 ShownColumn(bwps::text::FieldTrimRight(r.RuleName, sizeof r.RuleName), 24).c_str(),
                 ConditionName(r.Condition).c_str(),
                 ShownColumn(Squeezed(r.SubjectKey, sizeof r.SubjectKey), 24).c_str(), figures);
        }
        return 0;
    }

    // run
    if (!UseScript("", error))
        return Fail(error, kExitUsage);
    // The transcript is cleared first so only messages from this run are forwarded below.
    ClearTranscript();
    SetApplication("", "", "", "", company);
    libs.StartSession(program.c_str(), company.c_str());
    // The error count is taken before evaluation and compared afterwards; without ErrorsReported,
    // errors are never flagged and the exit status depends on evaluations alone.
    int reportsBefore =
        libs.ErrorsReported != nullptr ? libs.ErrorsReported(nullptr, nullptr, 0) : 0;
    bwps::Table alertFile;
    const bwps::Status opened = alertFile.OpenPath(kAlertFile, alertsPath.c_str());
    // Each early exit after StartSession stops the session before returning.
    if (!opened.Ok()) {
        libs.StopSession();
        return Fail(
            "the alerts file cannot be opened (status " + std::to_string(opened.status) + ")",
            kExitRecordManager);
    }
    AlertSessionBase* session = nullptr;
    // A zero result from AlertsCreateSession means failure even if a pointer came back.
    if (createSession(&session) == 0 || session == nullptr) {
        alertFile.Close();
        libs.StopSession();
        return Fail("no alert session could be made", kExitRefused);
    }
    // The session writes its alerts through the handle; the file stays ours.
    session->Init(alertFile.Handle(), date != 0 ? date : FxToday());
    int failed = 0;
    for (const AlertRuleRecord& r : rules) {
        // A failed rule is counted and the loop goes on, so one bad rule does not stop the others.
        const int ok = session->Evaluate(&r, 0);
        SayF(stdout, "%s  %s\n",
             ShownColumn(bwps::text::FieldTrimRight(r.Name, sizeof r.Name), 24).c_str(),
             ok ? "evaluated" : "NOT evaluated");
        if (!ok)
            ++failed;
    }
    // The session is closed and released before the alerts file, since it still writes through
    // that file's handle.
    session->Close();
    session->Release();
    alertFile.Close();
    // what the session reported, one line each
    const std::string transcript = Transcript();
    // Only lines beginning "message " go to stderr; a last line without a newline is still read,
    // and the break stops the loop there.
    for (size_t at = 0; at < transcript.size();) {
        const size_t end = transcript.find('\n', at);
        const std::string line =
            transcript.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.rfind("message ", 0) == 0)
            SayF(stderr, "bwpos: %s\n", line.c_str());
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    const bool errors =
        libs.ErrorsReported != nullptr && libs.ErrorsReported(nullptr, nullptr, 0) > reportsBefore;
    libs.StopSession();
    std::vector<AlertRecord> alerts;
    // The status is ignored here; a failed read only makes the alert count printed below smaller.
    ReadAll(alertsPath, alerts);
    SayF(stdout, "%zu rules, %d not evaluated; %zu alerts in the list.\n", rules.size(), failed,
         alerts.size());
    // New error reports take priority over failed evaluations, which take priority over a clean
    // run.
    if (errors)
        return kExitRecordManager;
    return failed != 0 ? kExitRefused : kExitDone;
}

}  // namespace host
