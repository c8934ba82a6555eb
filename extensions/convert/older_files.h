// What a converted folder still holds in the layouts of the older releases
// besides its data files: import templates numbered for the older record
// layouts, register detail files of 157-byte lines and the older serial
// numbers. The conversion of a folder takes them to the current layouts
// before it stamps the new version.
#pragma once

#include <string>
#include <vector>

#include "bwps/conversion.h"
#include "bwps/table.h"

namespace bwps1::convert {

// The names of the folder's files that match the pattern (fnmatch), letters
// of either case.
std::vector<std::string> FilesOf(const std::string& folder, const char* pattern);

// True when the register detail file at `path` holds lines of the older
// 157-byte layout: a length that is a whole number of older lines and not
// of current (182-byte) ones. A file of the current layout, an empty one
// and one that is not there are not.
bool OlderDetailLayout(const std::string& path);

// The register detail files of the folder that hold lines of the older
// layout: for each register of the register file, its name without the
// trailing blanks and ".db", when that file is of the older layout. 0, or
// the status of the register file that stopped the walk.
bwps::Status OlderDetailFiles(const std::string& folder, std::vector<std::string>* names);

// Renumbers the folder's import templates for the data set of `code`,
// rebuilds its register detail files of the older layout and carries its
// older serial numbers into serial movements. Every file it changes is
// copied whole first and named in the journal with its copy, so that an
// undo of the journal puts the folder back. 0, or the status that stopped
// it (reported).
int CarryOlderFiles(const std::string& folder, int code, bool deleteOld,
                    bwps::conversion::Journal& record);

}  // namespace bwps1::convert
