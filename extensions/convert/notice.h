// Messages of the conversion that name a file or a list of files.
#pragma once

#include <string>
#include <vector>

namespace bwps1::convert {

// Shows message `number` with one more line under its text.
void ShowMessageWithLine(int number, const std::string& line);

// Refuses a conversion for its register detail files: those of another
// layout, then those whose layout neither their size nor their lines tell,
// each list in a message of its own with the files named.
void ShowLayoutRefusal(const std::vector<std::string>& otherLayout,
                       const std::vector<std::string>& undecided);

}  // namespace bwps1::convert
