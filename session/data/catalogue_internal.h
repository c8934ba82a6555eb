// Helpers shared by the catalogue, settings, versions and company-id code.
#ifndef BWPS_SESSION_CATALOGUE_INTERNAL_H
#define BWPS_SESSION_CATALOGUE_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "session/data/key_file.h"

namespace bwps {
class Table;
}

namespace bwps::catalogue {

// out := a + b (+ c), cut to fit `size` bytes, always terminated.
void Concat(char* out, size_t size, const char* a, const char* b, const char* c = nullptr);

// A progress window of the framework, opened by screen name with a number
// of steps; all calls are harmless when no window could be opened.
class Progress {
public:
    Progress(const char* screenName, int steps);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    void Step();

private:
    intptr_t window_ = 0;
    int count_ = 0;
};

// Today as year x 10000 + month x 100 + day.
int32_t Today();

// Record length of an open file from its statistics; -1 on failure (status
// in *status when given).
int32_t StatRecordLength(const Table& file, int* status);
// Record count of an open file from its statistics; -1 on failure.
int32_t StatRecordCount(const Table& file, int* status);

// Moves a file; copies and removes it when a rename is refused. True when
// moved.
bool MoveFile(const char* from, const char* to);

// Forgets the kept print settings of the station.
void ResetStationPrintSettings();

}  // namespace bwps::catalogue

#endif
