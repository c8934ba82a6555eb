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

// True when the register detail files of a data set of `code` may hold
// lines of the older 157-byte layout: those of every older release. Such a
// file's lines are read as RegisterFileLines tells.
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

// How a register detail file of an older data set holds its lines.
enum class RegisterLines {
    Empty,         // no line: left as it is
    Older,         // 157-byte lines, rebuilt in the current layout
    Current,       // 182-byte lines already: left as it is
    Undecided,     // a whole number of either, and its lines tell neither
    Cut,           // a whole number of neither, its whole lines of one layout
                   // naming the register's sales: its last line is cut short
    AnotherLayout  // a whole number of neither, and its lines name no sales
};

// The lines of a register detail file (its path), of the register numbered
// `registerNumber`: the layout its size allows, where only one does; where
// both do (28,574 bytes are 182 older lines and 157 current ones), the one
// whose every line names, by its invoice number, a sale of this register
// in `headers` (the open sales headers) while the other's do not;
// Undecided when neither reading does, or both. A size that is a whole
// number of neither is a file cut short where the whole lines of one
// layout name the register's sales, else one of another layout.
RegisterLines RegisterFileLines(const std::string& path, int registerNumber, bwps::Table& headers);

// The register number a register detail file's name gives ("REG12.db":
// 12, after the registers' prefix), 0 when it gives none.
int RegisterNumberOfFile(const std::string& name);

// Of the register detail files of a data set of `code`, those of another
// layout, those whose layout neither their size nor their lines tell (a
// rebuild would cut them into lines that are not there), and those cut
// short (damaged: their last line is not whole).
bwps::Status DetailFilesOfAnotherLayout(const std::string& folder, int code,
                                        std::vector<std::string>* names,
                                        std::vector<std::string>* undecided,
                                        std::vector<std::string>* cut);

// The register detail files of a data set of `code` that hold older lines
// (RegisterFileLines), to be rebuilt.
bwps::Status DetailFilesOfOlderLines(const std::string& folder, int code,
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
