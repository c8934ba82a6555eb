// Lists and screens of the folders above the session that session code
// opens: the lookups set the list entries and the reports the desk tools,
// each from a namespace-scope initialiser as the library is loaded. While
// an entry is not set (a program without that folder), a list picks
// nothing and a screen says it is not available.
#pragma once

#include <cstdint>

struct LookUpDefinition;

namespace bwps::session {

struct LookupListEntries {
    // A list over caller rows; non-zero when a row was picked.
    int (*process)(LookUpDefinition* list);
    // A list over the records of an open file.
    int (*processDialog)(LookUpDefinition* list, int dialog);
    int (*sendMessage)(LookUpDefinition* list, int message);
};
bool SetLookupListEntries(const LookupListEntries& entries);

struct DeskToolEntries {
    int (*calculator)();
    int (*version)();
    // The record-notes window on the file at `path` (see RunTextEditor).
    int (*textEditor)(int top, int left, int bottom, int right, int lineLength, int32_t* result,
                      const char* path);
};
bool SetDeskToolEntries(const DeskToolEntries& entries);

// The entries as set; a member is null while nothing set it.
const LookupListEntries& LookupLists();
const DeskToolEntries& DeskTools();

// The calls session code makes: 0 (nothing picked) without the lookups.
int RunLookupList(LookUpDefinition* list);
int RunLookupListDialog(LookUpDefinition* list, int dialog);
int SendLookupList(LookUpDefinition* list, int message);

}  // namespace bwps::session
