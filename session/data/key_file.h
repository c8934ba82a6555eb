// The creation of a data file from the key-definition file, for the setup
// and report screens that make a missing file of their own.
#pragma once

namespace bwps::catalogue {

// Creates a data file from its key definitions: opens the key file (a
// failure to open is reported), creates the file in `folder` (null: where
// the session keeps it) and closes the key file again. The status.
int CreateFromKeyFile(int fileNumber, const char* folder);

}  // namespace bwps::catalogue
