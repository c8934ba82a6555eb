// The screens of the company jobs (framework forms and lists) and the state
// they share with the opening logic.
#pragma once

#include "bwps/table.h"
#include "extensions/company/company.h"

#include <string>

namespace bwps1 {

// State of one run of OpenCompany.
struct OpenCompanyState {
    bool chosen = false;   // a company was opened or created from the list
    bool newUser = false;  // the first-company screen ended without a company
};
OpenCompanyState& DialogState();

// The action of OpenDefaultCompany when the default company cannot be
// opened: the company list is offered instead.
constexpr int kOfferCompanyList = -1;

bool SelectCompanyFolder(const CompanyListRecord& record, int a, int b);

// True when the company list's name of a company is not its company
// information's name (the list keeps the first 18 characters of it).
bool ListNameDiffers(const std::string& listName, const std::string& companyName);
// knownCode: the data set of the host's folder, when detected already
// (-1: detected here).
bool OpenDefaultCompany(bwps::Table& list, int* action, CompanyListRecord& record,
                        int* defaultNotSet, int knownCode = -1);

// True when the host named a company (the session's data folder is set).
bool HostGaveCompany();
void SetStatusWindowQuietFlag(int flag);
// Tells the framework the data folder of the open company.
void HandDataFolderToFramework();
int ShowFileConvert(const char* folder, int a, int b);

// Puts the company list (open by name, key 2) on the company's own row:
// the row of its name whose folder is the company's, copied into `row`.
// Several companies may share a name. False when no row is the company's.
bool PositionOnCompanyRow(bwps::Table& list, const CompanyListRecord& company,
                          CompanyListRecord& row);

// The "Open Company" list over the open company list; false when the
// dialog could not be shown.
bool RunCompanyListDialog(bwps::Table& list, int pendingAction, CompanyListRecord& record);
// "RSNewUserCID": true when the record's folder was filled.
bool RunNewUserScreen(bwps::Table& list, CompanyListRecord& record);

}  // namespace bwps1
