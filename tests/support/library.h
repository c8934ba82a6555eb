// Helpers of the tests over the libraries: forgetting what they keep between
// calls, and reading and writing record-manager files directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bwpstest {

// Forgets the record-manager, framework and session state (the framework
// then runs headless with its script driver).
void ResetLibraryState();

// The session's paths and the library's folders: the program folder (its
// dictionary <program>/ROVAZERI), the data folder and the base folder.
void PointSessionAt(const std::string& program, const std::string& data, const std::string& base);

// A company of the test's own: `program` gets a copy of the build's base
// folder (<program>/RAZAVUR) and dictionary, `data` is made (empty), and the
// session's paths and the library's folders point at them.
void UseNewCompany(const std::string& program, const std::string& data);

// Gives the folder `data` every data file of a new company it lacks, as
// CreateMissingDataFiles(data) makes them from the session's key
// definitions (the build's base folder): the first call of a test program
// creates them once in a template folder under the temporary folder, in a
// process of its own, and every call copies that template's files (each
// file keeps the id creation drew for it). A folder of a server company
// (its SERVER.CONF) has its files made on the server. The status (0: made).
int NewDataFiles(const std::string& data);

// Inserts the record into a record-manager file, or replaces the one with
// the same key 0 (`keyLength` bytes of `key`). The status.
int PutRecord(const std::string& path, const void* key, std::size_t keyLength, const void* record,
              int length);

// Record length, key count, file flags and record count of a data file.
struct FileStat {
    int recordLength = -1;
    int keyCount = -1;
    int flags = 0;
    int64_t records = -1;
};
// False when the file cannot be opened or read.
bool StatFile(const std::string& path, FileStat& out);

}  // namespace bwpstest
