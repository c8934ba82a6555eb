// Companies of older releases written by the tests from the record layouts
// of those releases: a current company is made first, then every file that
// the release kept in another layout is written again with that release's
// record length and a few records, its settings records are given their
// older lengths and its version record or stamp says the release.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bwps/files.h"
#include "bwps/records/sales.h"

namespace convtest {

// Record length of the files each code kept in another layout, and of the
// settings records of its general file.
int OldLength(int code, bwps::FileNo file);

// Writes the data set of `code` (10 to 15) over the current company in the
// folder, its register detail files in older lines. The session's base
// folder gives the key definitions.
void MakeOldRelease(const std::string& folder, int code);

// Marks the folder's data as of the release of `code` (10 to 15): its
// version record, or from code 13 on its stamp.
void StampRelease(const std::string& folder, int code);

// A register detail line of this release in the older 157-byte layout: the
// line up to its values, then its fraction, a byte, the serial flag (1:
// serial numbers were sold on it) and a byte.
std::string OlderDetailLine(const TagSalesDetail& line, bool serials);

// Writes every register detail file of the folder (REGn.db) again in older
// lines, each line's serial flag from the line.
void WriteOlderRegisterFiles(const std::string& folder);

// Replaces a data file by an empty one of the given record length with the
// keys of the current layout that fit it; then inserts the records.
void WriteOldFile(const std::string& folder, bwps::FileNo file, int length,
                  const std::vector<std::vector<uint8_t>>& records);

// The two records each old file gets: distinct byte patterns whose texts
// end in zero bytes, with the bytes the expectations look at set.
std::vector<std::vector<uint8_t>> SampleRecords(int code, bwps::FileNo file, int length);

// Every record of a data file in physical order (read at `length`).
std::vector<std::vector<uint8_t>> ReadRecords(const std::string& path, int length);
int RecordLengthOf(const std::string& path);
// A settings record of the folder's general file and its length; empty when
// it cannot be read.
std::vector<uint8_t> ReadSettingRecord(const std::string& folder, const char* key16);

// Puts the record in place of the settings record of its key in the
// folder's general file, whatever the two lengths.
void WriteSettingRecord(const std::string& folder, const char* key16, std::vector<uint8_t> record);

std::string PathOf(const std::string& folder, bwps::FileNo file);

}  // namespace convtest
