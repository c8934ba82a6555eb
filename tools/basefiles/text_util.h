// Small text helpers shared by the table readers.
#pragma once

#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace basefiles {

std::string Trim(const std::string& text);

// Splits at every `separator`.
std::vector<std::string> Split(const std::string& text, char separator);

// A whole decimal integer (optional sign), or nothing.
std::optional<long> ParseInteger(const std::string& text);

// The rows of a table in the tables' layout: "|"-separated cells, blank
// lines and "#" comments skipped, a header row whose first cell is
// `firstHeading` (then a rule of dashes) before any data row. Each data row
// goes to `row` with its trimmed cells and its line number; a row of
// another number of cells than `columns`, a row before the header or a
// table without one throws TableError naming `source` and the line.
void ReadTableRows(std::istream& in, const std::string& source, size_t columns,
                   const std::string& firstHeading,
                   const std::function<void(const std::vector<std::string>& cells, int line)>& row);

// The name without any folder: "a/b/keys.txt" gives "keys.txt".
std::string BaseName(const std::string& path);

}  // namespace basefiles
