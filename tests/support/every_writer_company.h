// A company made by create-company in which every data file holds records
// written by each of the program's writers: the editors driven by scripts
// (the user screen with passwords among them), import, the opening items
// and beginning balances, the promotions, a card tender, the sale writer's
// day of every kind of sale (layaways and pick-ups with their lines, a
// register's detail file, quotes) and another register's day brought in by
// import, and the conversion of the whole company from an older release's
// data set. The checks that read every record (Verify, Recover,
// export-then-import, the books) run on it; it is slow to make (a hundred
// runs of the program), so a test run makes it once and each check works
// on a copy.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/program.h"

namespace bwpstest {

// A user made on the user screen (149), signing in with its password.
struct StoreUser {
    std::string id, password;
};

// A program folder and a company in it, run as a user runs them.
class StoreCompany {
public:
    StoreCompany() = default;
    StoreCompany(std::string program, std::string company)
        : program_(std::move(program)), company_(std::move(company))
    {
    }
    const std::string& Program() const { return program_; }
    const std::string& Folder() const { return company_; }

    // The program run with the arguments (in the company's parent folder).
    ProgramRun Bwpos(const std::vector<std::string>& args) const;
    // `command` run headless on the company by `user` with the script.
    ProgramRun Run(const std::string& command, const std::string& script,
                   const StoreUser& user = {}) const;
    // Verify of all files (113, "A", Verify): the lines of the message log
    // that the run wrote (its page headings left out), "" when none; the
    // run's transcript in `transcript`.
    std::string VerifyAll(const StoreUser& user, ProgramRun* transcript = nullptr) const;
    // Recover of all files (113, "A", Recover).
    ProgramRun RecoverAll(const StoreUser& user) const;
    // Recover of one file by its number (113, the file's key).
    ProgramRun RecoverFile(int file, const StoreUser& user) const;
    // The record count of each data file `files` lists, by file number.
    std::map<int, int> Counts() const;
    // Every record of every data file in the company's folder, by file
    // number, each file's records in order of their bytes.
    std::map<int, std::vector<std::string>> Records() const;
    // The records of one data file, in order of their bytes.
    std::vector<std::string> Records(int file) const;
    // A copy of the company in `folder` (its program folder shared).
    StoreCompany CopyTo(const std::string& folder) const;

private:
    std::string program_, company_;
};

struct EveryWriterCompany {
    StoreCompany store;
    std::vector<StoreUser> users;  // made on 149, passwords in force
    StoreUser supervisor;          // HEADKEEPER and the password of 150
    std::string work;              // a folder of its own for scratch files
};

// Makes the company in `folder` (its program folder <folder>/program,
// the company <folder>/shop). False with the step that failed and its
// transcript in `error`.
bool MakeEveryWriterCompany(const std::string& folder, EveryWriterCompany& made,
                            std::string& error);

// The company (MakeEveryWriterCompany) and a copy of it after its day end
// (<folder>/posted), with the users that sign in to them written beside
// them for TakeDayEndedCompany. False with the step that failed in `error`.
bool MakeDayEndedCompany(const std::string& folder, EveryWriterCompany& made,
                         StoreCompany& afterDayEnd, std::string& error);

// The company and its copy after the day end for the checks of one test
// program, in `folder`: a copy of those the test run made once (the folder
// below the temporary folder that BWPS_SWEEP_COMPANY names, made by
// MakeDayEndedCompany in the run's first test of them), each program
// folder's own; made in `folder` when the variable is not set (a test
// program run alone). False with the reason in `error`.
bool TakeDayEndedCompany(const std::string& folder, EveryWriterCompany& made,
                         StoreCompany& afterDayEnd, std::string& error);

// The differences between two sets of records of a company, one line a
// file: its number, and how many records of each set the other lacks.
std::vector<std::string> RecordsDiffer(const std::map<int, std::vector<std::string>>& before,
                                       const std::map<int, std::vector<std::string>>& after);

}  // namespace bwpstest
