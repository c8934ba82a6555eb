// A run that changes record-manager files and flat files of the data folder
// together: the flat files are written as copies beside them before the
// commit and renamed into place after it. A marker file names the run and
// its copies, and the general file's "0replacerun" record, written inside
// the transaction, says whether the run committed; FinishReplaceRun, at the
// next opening of the company, renames the copies of a committed run into
// place or removes those of a run that did not commit.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bwps/table.h"

namespace bwps {

// The marker file's name in the data folder.
inline constexpr const char* kReplaceRunMarker = "CODEREPL.RUN";

// Each copy and the file it replaces.
using ReplaceCopies = std::vector<std::pair<std::string, std::string>>;

std::string ReplaceMarkerPath(const std::string& folder);

// Writes the bytes whole and syncs them; false on a failure.
bool WriteWholeFile(int fd, const std::vector<uint8_t>& bytes);

// Syncs the folder's entries (renames and removals).
void SyncFolder(const std::string& folder);

// The marker of the run, written whole or not at all.
bool WriteReplaceMarker(const std::string& folder, const std::string& run,
                        const ReplaceCopies& copies);

// A name no other run of this or another station takes.
std::string NewReplaceRunName();

// The run's name in the general file's "0replacerun" record (inside the
// caller's transaction).
Status WriteReplaceRunRecord(const std::string& run);

// The copies renamed into place.
void RenameReplaceCopies(const std::string& folder, const ReplaceCopies& copies);

// Finishes or undoes the renames of a run that stopped between its commit
// and its end. True when nothing is left to do.
bool FinishReplaceRun(const char* dataFolder);

}  // namespace bwps
