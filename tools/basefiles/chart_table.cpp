/*
 * Turns the rows of a chart-of-accounts table into TagAccount records and refuses any row that
 * breaks the chart's rules. ParseChartTable hands each row to a callback through ReadTableRows.
 * The callback checks the row against the accounts already accepted, which it remembers by number
 * in two maps holding level and kind, and then fills a zeroed record. A parent must already be in
 * those maps, so each general account has to be listed before its children. LoadChartTable opens a
 * file and passes its base name as the source that error messages name.
 */
#include "chart_table.h"

#include "table_error.h"
#include "text_util.h"

#include <cstring>
#include <fstream>
#include <map>

#include "bwps/fixed_text.h"

namespace basefiles {

namespace {

enum Column {
    kNumber,
    kParent,
    kLevel,
    kType,
    kKind,
    kDescription,
    kColumns
};

// Type texts are indexed directly by the account's checked type code, and entry 0 is an empty
// text.
const char* const kTypeTexts[8] = {"",        "Asset",   "Liability", "Capital",
                                   "Revenue", "Expense", "Other Cr",  "Other Dr"};

}  // namespace

ChartTable ParseChartTable(std::istream& in, const std::string& source)
{
    ChartTable table;
    // Holds the level and kind of each accepted account, by number. A row may only name a parent
    // found here, so parents must come first.
    std::map<std::string, char> levels;
    std::map<std::string, char> kinds;
    ReadTableRows(
        in, source, kColumns, "number", [&](const std::vector<std::string>& cells, int line) {
            auto fail = [&](const std::string& what) { throw TableError(source, line, what); };
            const std::string& number = cells[kNumber];
            const std::string& parent = cells[kParent];
            if (number.size() > ACCOUNT_NUMBER_WIDTH - 1)
                fail("account " + number + " is longer than 10 characters");
            if (levels.count(number))
                fail("account " + number + " is listed twice");
            // A top-level account is level '1'. A child is its parent's level plus one, as a
            // character, so a parent at '2' gives '3'.
            char level = '1';
            if (!parent.empty()) {
                if (!levels.count(parent))
                    fail("the parent " + parent + " of account " + number +
                         " is not listed above it");
                // Only a general account (kind G) may have children; a detail account (D) may not.
                if (kinds[parent] != 'G')
                    fail("the parent " + parent + " of account " + number + " is a detail account");
                level = static_cast<char>(levels[parent] + 1);
            }
            // The level column is checked, not trusted: it must equal the level derived from the
            // parent chain.
            if (cells[kLevel] != std::string(1, level))
                fail("account " + number + " is of level " + std::string(1, level) + ", not " +
                     cells[kLevel]);
            const std::optional<long> type = ParseInteger(cells[kType]);
            if (!type || *type < ACCOUNT_ASSET || *type > ACCOUNT_OTHER_DEBIT)
                fail("the type of account " + number + " is 1 to 7, not " + cells[kType]);
            if (cells[kKind] != "G" && cells[kKind] != "D")
                fail("the kind of account " + number + " is G or D, not " + cells[kKind]);
            const std::string& description = cells[kDescription];
            if (description.empty() || description.size() > sizeof(TagAccount::Description) - 1)
                fail("the description of account " + number + " has 1 to 25 characters");

            TagAccount a;
            std::memset(&a, 0, sizeof a);
            bwps::text::Put(a.Number, number.c_str(), ' ');
            bwps::text::Put(a.Parent, parent.c_str(), ' ');
            bwps::text::Put(a.Description, description.c_str());
            bwps::text::Put(a.TypeText, kTypeTexts[*type]);
            a.Level = level;
            a.Type = static_cast<uint8_t>(*type);
            a.Kind = cells[kKind][0];
            a.CheckRegister = 'N';
            a.Value80 = 1;
            a.NextNumber = 1;
            a.RecordStatus = 'A';
            table.accounts.push_back(a);
            // Recorded once the record is built, so later rows can name this account as their
            // parent.
            levels[number] = level;
            kinds[number] = a.Kind;
        });
    return table;
}

ChartTable LoadChartTable(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw TableError(BaseName(path), 0, "cannot be read");
    return ParseChartTable(in, BaseName(path));
}

}  // namespace basefiles
