// A store's day end run two ways over a company made as a store's is: by
// the program (`bwpos ... 206`, a process of its own) and by the posting
// screen in this process, as the program runs it once signed in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/sample_store.h"

namespace host {

// What a run of the program did.
struct ProgramRun {
    int status = -1;              // its exit status; 128 + the signal that ended it
    double seconds = 0.0;         // from its start to its exit
    double processor = 0.0;       // its user and system time
    long peakKilobytes = 0;       // its largest resident size
    double firstOutput = -1.0;    // seconds into the run of its first byte written; -1: none
    double longestSilence = 0.0;  // the longest time without a byte written, start to exit
    std::string silentAfter;      // the last line written before that time ("": the start)
    std::string output;           // its standard output and error
};

// Runs `program` with the arguments in `folder`, input from /dev/null.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& folder);

// Makes `company` as a store's: `bwpos create-company` (every option a new
// company has; `options` after its folder and name, e.g. "--server" URI),
// then the sample store and a store's day of `size` through the sale
// writer. False with the reason when it cannot.
bool MakeStoreCompany(const std::string& bwpos, const std::string& company, int32_t day,
                      const StoreDay& size, std::string& error,
                      const std::vector<std::string>& options = {});

// The sales posting (command 206) run by the program over the company:
// F10, then Continue. The script goes into `work`.
ProgramRun PostWithProgram(const std::string& bwpos, const std::string& company,
                           const std::string& work);

// The sales posting run by its screen in this process over the company,
// with the program folder `program` (its base and dictionary folders):
// the session's folders and the company's settings as signing in sets
// them, then F10 and Continue. What the screen returned.
int PostInProcess(const std::string& program, const std::string& company);

// The path of a data file of `company`.
FilePath CompanyFiles(const std::string& company);

}  // namespace host
