// What the company jobs use of bwpsbase and of the screen framework, behind
// one small set of calls. Services that are not in this build answer
// through stand-ins that say so (see session_steps.cpp).
#pragma once

#include <cstdint>
#include <string>

#include <recman.h>

#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/records/company_ids.h"

namespace bwps {
struct Status;
class Table;
}  // namespace bwps

struct SessionBlock;

namespace bwps1 {

constexpr int B_OPEN_REPORT = -100;  // operation code of an open in error reports

// The session block of bwpsbase (kept from load).
SessionBlock* Session();
void SetSession(SessionBlock* block);

// Session fields used here, as plain values.
int& CommandNumber();
int& ExitCode();
const char* DataPath();
const char* ProgramPath();
const char* BasePath();
void SetDataPath(const char* folder);
void SetCompanyName(const char* name);
// The open company's record of the company list, kept in the session.
void SetCompanyRecord(const CompanyIdRecord& record);
const CompanyIdRecord* CompanyRecord();
// The open company bears another name in the list than in its company
// information: one box at the terminal names both and the folder and points
// to the screen that changes it. chosenOnly: only when the last company
// list chose or added a company.
void NoteListNameDiffers(bool chosenOnly);

// Catalogue and folders.
std::string DataFileName(int file);       // the name the session uses
std::string CatalogueFileName(int file);  // the catalogue's own name
int DataFileKind(int file);
std::string DataFilePathOf(int file);
int CreateDataFileIn(int file, const char* folder);
std::string DataFileName(bwps::FileNo file);
int CreateDataFileIn(bwps::FileNo file, const char* folder);
int CreateMissingFiles(const char* folder);
void SetDataFolders(const char* dataFolder);  // program unchanged, data, base
int DetectDataSetVersion(const char* folder);
int RecordLength(const bwps::Table& file);

// Settings records.
bool ReloadSysInterface();
bool SetAccountingFolderIfValid(const char* text);
bool IsInterfaced();
// The data-files version stamp into the open general file, or without one
// into the general file of the folder.
bool WriteDataVersionStamp(bwps::Table* general, const char* folder, int* status);

// True, after the one "Company in use" box naming the company and the file
// held, when a backup or restore at another station holds the company of
// the record (its folder in UTF-8); BWPS1CompanyHeld then tells it.
bool HeldByBackupOrRestore(const CompanyIdRecord& record);
// Forgets the hold met last (each command starts without one).
void ForgetMetHold();

// Reports and messages.
void ReportError(int status, int operation, int file, const char* path);
// The same for a status; nothing for success.
void ReportError(const bwps::Status& status, const char* path);
// The record-manager operation of the last step of SetDefaultCompany.
int LastDefaultMarkOperation();
// Asks a numbered message with a button list such as "Yes,No" (null: the
// message's own); the chosen button from 1, 0 when none was chosen.
int AskNumberedMessage(int number, const char* buttons, int defaultChoice);
void ShowNumberedMessage(int number);
void ShowTextMessage(const char* text);
bool AskYesNoText(const char* text);

// Texts, dates, files.
using bwps::text::Trim;

// A named status window, open for the life of the object.
class StatusWindow {
public:
    explicit StatusWindow(const char* name);
    ~StatusWindow();
    StatusWindow(const StatusWindow&) = delete;
    StatusWindow& operator=(const StatusWindow&) = delete;

private:
    intptr_t handle_ = 0;
};

// The framework context of a direct entry of the host (begun and ended
// around the call).
class FrameworkContext {
public:
    FrameworkContext(int x, int y, int z);
    ~FrameworkContext();
    FrameworkContext(const FrameworkContext&) = delete;
    FrameworkContext& operator=(const FrameworkContext&) = delete;
};
int32_t Today();
int CurrentYear();

}  // namespace bwps1
