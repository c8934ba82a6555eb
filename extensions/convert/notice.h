// Messages of the conversion that name a file or a list of files.
#pragma once

#include <string>
#include <vector>

namespace bwps1::convert {

// Shows message `number` with one more line under its text.
void ShowMessageWithLine(int number, const std::string& line);

// Refuses a conversion for its register detail files: those cut short,
// those of another layout, then those whose layout neither their size nor
// their lines tell, each list in a message of its own with the files named.
// The first refusal is kept as one line (RefusalLine) for a run without a
// screen.
void ShowLayoutRefusal(const std::vector<std::string>& otherLayout,
                       const std::vector<std::string>& undecided,
                       const std::vector<std::string>& cut);

// Why the last conversion was refused for its files, in one line; empty
// when it was not. ForgetRefusal empties it (a new run, the state reset).
const std::string& RefusalLine();
void ForgetRefusal();

}  // namespace bwps1::convert
