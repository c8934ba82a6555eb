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

// True when the register detail files of a data set of `code` hold lines
// of the older 157-byte layout: those of every older release. A file's
// layout is its data set's; its size never tells it (a whole number of
// 157-byte lines can be one of 182-byte lines as well).
bool OlderRegisterLines(int code);

// The data-version code of the register detail files in the folder: that
// of the conversion running over it (its journal), else the folder's own
// (its version record or stamp).
int RegisterFilesCode(const std::string& folder);

// The register detail files of the folder: for each register of the
// register file, its name without the trailing blanks and ".db", when that
// file is there. 0, or the status of the register file that stopped the
// walk.
bwps::Status RegisterDetailFiles(const std::string& folder, std::vector<std::string>* names);

// Of the register detail files of a data set of `code`, those that are not
// a whole number of its lines (damaged, or of another layout than the data
// set's): a rebuild would cut them into lines that are not there.
bwps::Status DetailFilesOfAnotherLayout(const std::string& folder, int code,
                                        std::vector<std::string>* names);

// Renumbers the folder's import templates for the data set of `code`,
// rebuilds its register detail files of the older layout and carries its
// older serial numbers into serial movements. Every file it changes is
// copied whole first and named in the journal with its copy, so that an
// undo of the journal puts the folder back. 0, or the status that stopped
// it (reported).
int CarryOlderFiles(const std::string& folder, int code, bool deleteOld,
                    bwps::conversion::Journal& record);

}  // namespace bwps1::convert
