// Session steps that other areas of the system carry out. Functions of
// bwpsbase that are declared in its headers are called directly; services
// that a build may lack are declared in bwps/screens.h (bwps::service, weak
// references): the real entry takes over when bwpsbase exports it, and
// without it the stand-in below answers as a store without that feature
// would.
#include "extensions/company/session_steps.h"
#include "bwps/files.h"
#include "extensions/company/company.h"
#include "extensions/company/services.h"
#include "extensions/convert/convert.h"

#include "bwps/catalogue.h"
#include "bwps/check_register.h"
#include "bwps/dictionary.h"
#include "bwps/fixed_text.h"
#include "bwps/ledger.h"
#include "bwps/products.h"
#include "bwps/records.h"
#include "bwps/reports.h"
#include "bwps/screens.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "bwps/stations.h"
#include "bwps/table.h"
#include "bwps/udf.h"
#include "bwps/users.h"

#include <cstring>

namespace service = bwps::service;
using bwps::FileNo;

namespace bwps1 {

void ShowCompanyBanner(int flag)
{
    ::ShowCompanyBanner(flag);
}
void ShowPeriodStatus()
{
    ::ShowPeriodStatus();
}

void ShowHelpTopic(int topic)
{
    // When the build exports no help service, the weak reference is null and nothing is shown.
    if (service::ShowHelpTopic)
        service::ShowHelpTopic(topic);
}

bool HelpTopicsInBuild()
{
    // This is the same null test as in ShowHelpTopic, so a caller can hide help that would do
    // nothing.
    return service::ShowHelpTopic != nullptr;
}

bool CreateStationFiles()
{
    // Any nonzero result of the base call counts as success.
    return ::CreateStationFiles() != 0;
}
bool ValidateStationAndDate(int* stationKnown)
{
    // stationKnown is passed straight to the base call to fill. A nonzero result maps to true.
    return ::ValidateStationAndDate(stationKnown) != 0;
}
void AskStationId()
{
    RSASKSTATIONID();
}
void CheckNewFiles90()
{
    ::CheckNewFiles90();
}
void WriteSysInterfaceRecord()
{
    ::WriteSysInterfaceRecord();
}
void SetUdfGeneralTable(int file)
{
    CBwUDFSMngr::SetGrlTableId(file);
}
void ClearOptionFlag(unsigned bit)
{
    // Only the given bits are cleared, e.g. bit 0x4 on flags 0x7 leaves 0x3.
    Session()->OptionFlags &= ~bit;
}

bool ValidateUserPassword(char* userId, char* password, int* rejected, int* signedIn)
{
    return ::ValidateUserPassword(userId, password, rejected, signedIn) != 0;
}

bool PromptUserPassword(char* userId, char* password)
{
    return ::PromptUserPassword(userId, password) != 0;
}

// The check register and the online ledger are brought in line with the
// store's options (the question screens).
bool VerifyOnlineCheckRegister()
{
    // The register object lives only for this call. Its verify result is returned unchanged.
    CBaseCheckReg reg;
    return reg.VerifyChkRegOnLine();
}
bool VerifyOnlineLedger()
{
    CBaseGL ledger;
    return ledger.VerifyGLOnLine();
}
LedgerObjects::LedgerObjects() = default;
LedgerObjects::~LedgerObjects() = default;

int GetConversionState()
{
    return Session()->ConversionState;
}
void SetConversionState(int state)
{
    Session()->ConversionState = state;
}

int ConvertCompanyData(const char* folder)
{
    return ::ConvertCompanyData(folder);
}

// The record manager's client block takes the session's folders.
void PushClientConfig()
{
    SessionPathBlock block;
    // Zeroing first leaves every field not copied below at zero. It also terminates
    // AccountingPath, since strncpy copies at most its size minus one byte.
    std::memset(&block, 0, sizeof block);
    SessionBlock* s = Session();
    // Each copy takes the block field's full size from the matching session field.
    std::memcpy(block.ProgramPath, s->ProgramPath, sizeof block.ProgramPath);
    std::memcpy(block.BasePath, s->BasePath, sizeof block.BasePath);
    std::memcpy(block.DictionaryPath, s->DictionaryPath, sizeof block.DictionaryPath);
    std::memcpy(block.DataPath, s->DataPath, sizeof block.DataPath);
    // The accounting path is set only for a store interfaced to accounting whose company path is
    // known. Otherwise it stays empty.
    if (IsInterfacedToAccounting()) {
        const char* acc = GetAccountingCompanyPath();
        if (acc)
            std::strncpy(block.AccountingPath, acc, sizeof block.AccountingPath - 1);
    }
    block.Zero = 0;
    block.One = 1;
    bwps::SetClientBlock(&block);
}

void ReloadPasswords()
{
    // The read status is neither checked nor returned.
    int status = 0;
    ReadPasswordsRecord(&status);
}

bool CheckSessionCommandAccess()
{
    return ::CheckSessionCommandAccess(Session()->UserLevel) != 0;
}

int SecuredFunctionOf(int command, SecuredFunctionRecord& out)
{
    return ::FindSecuredFunction(command, &out);
}

int TakeRefusedRight(std::string& name)
{
    // The name is cleared first, so it is empty whenever 0 is returned.
    name.clear();
    const int right = ::TakeRefusedRight();
    if (right == 0)
        return 0;
    // The buffer is sized like a secured-function record's Name field and zero-filled, so a name
    // left unwritten reads as empty.
    char named[sizeof SecuredFunctionRecord{}.Name] = {};
    ::GetRightName(right, named, sizeof named);
    name = named;
    return right;
}

const char* AccountingFolderText()
{
    return Session()->AccountingFolderText;
}
char* ReportPrinterName()
{
    return Session()->ReportPrinterName;
}

// The form tools of the report side are not in this build: every command
// may run.
bool FormatToolsReady(int ready, int command)
{
    if (service::FormatToolsReady)
        return service::FormatToolsReady(ready, command) != 0;
    // Without the service, every command is allowed to run.
    return true;
}

void ReadLookUpsRecord()
{
    // The service is called with 0 and null only when the build exports it. Otherwise nothing is
    // read.
    if (service::ReadLookUpsRecord)
        service::ReadLookUpsRecord(0, nullptr);
}

void ClearEditorCallFlag()
{
    Session()->EditorCallFlag = 0;
}

void SetDefaultPrinterSettings()
{
    SessionBlock* s = Session();
    // Zeroing the whole field first terminates the 14 copied characters.
    std::memset(s->PrinterTypeName, 0, sizeof s->PrinterTypeName);
    std::memcpy(s->PrinterTypeName, "IBM-Default   ", 14);
    // The first station printer slot is read as a StationPrinterEntry. Its name gets the same 14
    // characters plus a terminator at index 14, and the first byte of each code string is set.
    auto* printer = reinterpret_cast<StationPrinterEntry*>(s->StationPrinters[0]);
    std::memcpy(printer->name, "IBM-Default   ", 14);
    printer->name[14] = 0;
    printer->normalCodes[0] = 18;
    printer->condensedCodes[0] = 15;
    s->PrinterOption = 0;
}

bool StartUdfManager(const char* folder)
{
    // The manager exists only for this call: it is created, initialised over the folder, then
    // destroyed. The general table id must be set before Create, and the result is that of
    // InitializeAll.
    CBwUDFSMngr::SetGrlTableId(bwps::No(bwps::FileNo::General));
    CBwUDFSMngr::Create();
    const bool ok = CBwUDFSMngr::InitializeAll(folder);
    CBwUDFSMngr::Destroy();
    return ok;
}

void InitProductRecord(void* record668)
{
    ::InitProductRecord(record668);
}

void InitLookUpsRecord(void* record76)
{
    if (service::InitLookUpsRecord) {
        service::InitLookUpsRecord(record76);
        return;
    }
    // Without the service, the record is built here: zeros, then the lookups key minus its last
    // byte, every lookup order 'C' and every document order 'N'.
    TagLookUps r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.Key, GENERAL_KEY_LOOKUPS, GENERAL_KEY_SIZE - 1);
    std::memset(r.LookupOrder, 'C', sizeof r.LookupOrder);
    std::memset(r.DocumentOrder, 'N', sizeof r.DocumentOrder);
    // record76 must hold sizeof(TagLookUps) bytes.
    std::memcpy(record76, &r, sizeof r);
}

// The company list's columns 1-4 from the data dictionary; 0 when read.
int GetColumnDefinitions85()
{
    TagColumnDefinition columns[5];
    // Room for five entries is offered while four columns are named.
    return ::GetColumnDefinitions("BPOSCID.DB", static_cast<int>(sizeof columns), columns, 1, 2, 3,
                                  4, 0);
}

int ReadAccountingInterfaceAccount(char* account11)
{
    TagInterfaceRecord record;
    std::memset(&record, 0, sizeof record);
    const int status = ReadInterfaceRecord(&record);
    // A nonzero read status is returned, and account11 is left untouched.
    if (status != 0)
        return status;
    // Only the first 10 bytes of the first account are taken. account11 needs 11 bytes so the
    // terminator fits.
    std::memcpy(account11, record.Accounts[0], 10);
    account11[10] = 0;
    return 0;
}

}  // namespace bwps1
