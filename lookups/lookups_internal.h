// What the lookup sources share besides the standard run of a file lookup:
// the shared row reader, columns, last picks and the module state's reset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bwps/files.h"
#include "bwps/lookups.h"
#include "lookups/standard_lookup.h"
#include "session/testing.h"

namespace bwps::lookups {

// A row reader over the records whose key starts with `prefix` (of
// `prefixLength` bytes) and that `within` accepts: first and last are looked
// up from the prefix, and a step onto a record outside goes back and answers
// the end of the list.
int PrefixedRow(TagLookUp* l, const char* prefix, std::size_t prefixLength,
                bool (*within)(const void* record));

// The description columns of a file; false when a column is missing.
bool LoadColumns(FileNo file, const std::vector<int>& numbers, std::vector<TagLookUpField>& out);

// Forget the state of the column, master-item and serial-number lookups.
void ResetColumns();
void ResetItems();
void ResetVariables();

void SetLastPick(int type, const void* record, int descriptionOffset);
// The document number and, from textOffset when it is above 0, the second text.
void SetDocLastPick(int type, const void* record, int textOffset);

}  // namespace bwps::lookups
