// The calls of the company jobs into bwpsbase.
#include "extensions/company/services.h"

#include "bwps/catalogue.h"
#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/records.h"
#include "bwps/screen_utils.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "bwps/table.h"
#include "bwps/versions.h"

#include <cstring>
#include <string>

namespace bwps1 {

namespace {
// The session block is cached here, fetched on the first Session() call or replaced by SetSession.
SessionBlock* g_session = nullptr;

}  // namespace

SessionBlock* Session()
{
    // A null result is not cached, so the next call asks GetSessionPaths again.
    if (!g_session)
        g_session = GetSessionPaths();
    return g_session;
}
void SetSession(SessionBlock* block)
{
    g_session = block;
}

int& CommandNumber()
{
    // Returns a reference into the session block, so an assignment through it changes the session
    // itself; ExitCode works the same way.
    return Session()->CommandNumber;
}
int& ExitCode()
{
    return Session()->ExitCode;
}
const char* DataPath()
{
    return Session()->DataPath;
}
const char* ProgramPath()
{
    return Session()->ProgramPath;
}
const char* BasePath()
{
    return Session()->BasePath;
}

void SetDataPath(const char* folder)
{
    // The folder is trimmed and trailing slashes are dropped, but a lone root slash is kept: "
    // /data/co1// " becomes "/data/co1", and "/" stays "/".
    std::string f = Trim(folder);
    while (f.size() > 1 && f.back() == '/')
        f.pop_back();
    bwps::text::Put(Session()->DataPath, sizeof Session()->DataPath, f.c_str());
}

void SetCompanyName(const char* name)
{
    bwps::text::Put(Session()->CompanyName, sizeof Session()->CompanyName, name);
}

void SetCompanyRecord(const void* record168)
{
    // Copies exactly the size of the session's field from the source, so the caller must supply a
    // record at least that long.
    std::memcpy(Session()->CompanyRecord, record168, sizeof Session()->CompanyRecord);
}

const void* CompanyRecord()
{
    return Session()->CompanyRecord;
}

std::string DataFileName(int file)
{
    const char* name = GetDataFileName(file);
    return name ? name : "";
}

std::string CatalogueFileName(int file)
{
    char buffer[FOLDER_BUFFER_SIZE] = {};
    // The name may point into this local buffer, so it is copied into the returned string before
    // the buffer goes out of scope.
    const char* name = CopyDataFileName(file, buffer);
    return name ? name : "";
}

int DataFileKind(int file)
{
    return GetDataFileKind(file);
}

std::string DataFilePathOf(int file)
{
    const char* path = GetDataFilePath(file);
    return path ? path : "";
}

int CreateDataFileIn(int file, const char* folder)
{
    // The spec buffer is filled by the call but not returned to the caller.
    char spec[FILE_SPEC_SIZE] = {};
    return CreateDataFile(file, 0, folder, nullptr, spec);
}

std::string DataFileName(bwps::FileNo file)
{
    return DataFileName(bwps::No(file));
}
int CreateDataFileIn(bwps::FileNo file, const char* folder)
{
    return CreateDataFileIn(bwps::No(file), folder);
}

int CreateMissingFiles(const char* folder)
{
    return CreateMissingDataFiles(folder);
}

void SetDataFolders(const char* dataFolder)
{
    SetFolders(nullptr, dataFolder, BasePath());
}

int DetectDataSetVersion(const char* folder)
{
    return ::DetectDataSetVersion(folder);
}

int RecordLength(const bwps::Table& file)
{
    alignas(8) unsigned char buffer[RECMAN_STAT_BUFFER] = {};
    // Returns -1 when the file cannot be stat'ed; otherwise the first two bytes of the stat buffer
    // hold the record length, copied out byte by byte.
    if (!file.Stat(buffer).Ok())
        return -1;
    uint16_t length = 0;
    std::memcpy(&length, buffer, sizeof length);
    return length;
}

bool ReloadSysInterface()
{
    return LoadSysInterfaceRecord() != 0;
}
bool SetAccountingFolderIfValid(const char* text)
{
    return ::SetAccountingFolderIfValid(text) != 0;
}
bool IsInterfaced()
{
    return IsInterfacedToAccounting() != 0;
}
bool WriteDataVersionStamp(bwps::Table* general, const char* folder, int* status)
{
    // Without an open general file, handle 0 is passed and the folder is used instead.
    return ::WriteDataVersionStamp(general != nullptr ? general->Handle() : 0, folder, status);
}

// The report names the file that was really used: its own path when the
// caller has one (a company that is not the session's, a file set aside),
// else the catalogue's path of the file number.
void ReportError(int status, int operation, int file, const char* path)
{
    if (path && *path)
        ShowRecordManagerError(status, 1, operation, path, 0);
    else
        ReportRecordManagerError(status, 1, operation, file, 0);
}

void ReportError(const bwps::Status& status, const char* path)
{
    if (!status.Ok())
        ReportError(status.status, status.operation, bwps::No(status.file), path);
}

int AskNumberedMessage(int number, const char* buttons, int defaultChoice)
{
    // The default choice is returned when the box does not change it; 0 is returned when asking
    // fails.
    int choice = defaultChoice;
    // The first byte of the list names the default button.
    char list[128] = {};
    // A default of zero or less is sent as button 1.
    list[0] = static_cast<char>(defaultChoice > 0 ? defaultChoice : 1);
    // At most 126 characters go after the default byte, so the zeroed 128-byte list always keeps a
    // terminating zero.
    if (buttons)
        std::strncpy(list + 1, buttons, sizeof list - 2);
    uint8_t colours[COLOR_SET_SIZE];
    SetColorSet(colours, 5);
    // The list is passed only when buttons were given; otherwise null leaves the message its own
    // buttons.
    if (AskMessage(number, 1, &choice, buttons ? list : nullptr, colours, -1, -1, 0, 0, 0) != 0)
        return 0;
    return choice;
}

void ShowNumberedMessage(int number)
{
    ShowMessage(number, 1);
}

}  // namespace bwps1
