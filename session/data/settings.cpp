// The general settings file: the keyed read of a settings record, the
// in-memory interface record "0sysinterface  " with its loader and getters,
// and the records taken from the accounting company when interfaced.

#include "bwps/settings.h"
#include "bwps/fixed_text.h"

#include "bwps/records/copy.h"
#include "bwps/table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <bwps/message_names.h>
#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/messages.h"
#include "bwps/session.h"
#include "bwps/versions.h"
#include "fx.h"
#include "recman.h"
#include "session/data/catalogue_internal.h"
#include "session/data/replace_run.h"
#include "session/testing.h"

using bwps::FileNo;
using bwps::No;

using bwps::catalogue::Concat;

namespace {

using bwps::Status;
using bwps::Table;

// The accounting company's system record as the store reads it.
constexpr bwps::records::ByteCopy kSystemFromAccounting[] = {
    {offsetof(TagSystemRecord, CostMethod), offsetof(TagAccountingSystemRecord, CostMethod), 1},
    {offsetof(TagSystemRecord, Byte38), offsetof(TagAccountingSystemRecord, Byte304), 1},
    {offsetof(TagSystemRecord, CustomerHistory),
     offsetof(TagAccountingSystemRecord, CustomerHistory), 1},
    {offsetof(TagSystemRecord, SalespersonTotals),
     offsetof(TagAccountingSystemRecord, SalespersonTotals), 1},
    {offsetof(TagSystemRecord, SalesDetailHistory),
     offsetof(TagAccountingSystemRecord, SalesDetailHistory), 1},
    {offsetof(TagSystemRecord, ProductActivity),
     offsetof(TagAccountingSystemRecord, ProductActivity), 1},
    {offsetof(TagSystemRecord, CreditLimitCheck),
     offsetof(TagAccountingSystemRecord, CreditLimitCheck),
     3},  // with the past-due check and the password flag
};
// The copy table is checked at compile time against both record types through FitsBoth.
static_assert(
    bwps::records::FitsBoth<TagSystemRecord, TagAccountingSystemRecord>(kSystemFromAccounting));

// Filled by LoadSysInterfaceRecord and zeroed when the file is missing or unreadable; the getters
// below read it without touching the file.
TagSysInterface gInterface;                    // the library's copy
// Set by SetAccountingFolderIfValid and preferred by GetAccountingCompanyPath while its first byte
// is nonzero.
char gAccountingOverride[FOLDER_BUFFER_SIZE];  // takes the record's folder's place when set

// General keys are compared on their first 15 bytes.
constexpr int kKeyCompare = 15;

bool IsKey(const char* key, const char* name)
{
    return std::memcmp(key, name, kKeyCompare) == 0;
}

// Trims trailing blanks of a text held in a field of `size` bytes.
bool IsEmptyText(const char* text, size_t size)
{
    // True when every byte before the first NUL or the field's end is a blank, which includes an
    // empty field. The text itself is not changed.
    for (size_t i = 0; i < size && text[i]; ++i)
        if (text[i] != ' ')
            return false;
    return true;
}

// Rebuilds the picture path of "0Company       ": only its file name stays,
// and its folder becomes the images folder of the data files.
void MovePictureToImages(unsigned char* record, int length)
{
    constexpr int kPicture = static_cast<int>(offsetof(TagCompanyRecord, Picture));
    // Nothing changes when the field lies outside the record, is empty, or has no NUL within its
    // width. The name is what follows the last '/', '\' or ':', so "C:\pics\logo.bmp" keeps
    // "logo.bmp" and puts it after the images folder. The new path is cut to width-1 bytes with a
    // NUL after it.
    if (length <= kPicture)
        return;
    char* picture = reinterpret_cast<char*>(record + kPicture);
    size_t width = static_cast<size_t>(length - kPicture);
    size_t n = strnlen(picture, width);
    if (n == 0 || n == width)
        return;
    const char* name = picture;
    for (size_t i = 0; i < n; ++i)
        if (picture[i] == '/' || picture[i] == '\\' || picture[i] == ':')
            name = picture + i + 1;
    char file[FOLDER_BUFFER_SIZE];
    std::snprintf(file, sizeof file, "%s", name);
    char images[FOLDER_BUFFER_SIZE];
    GetImagesPath(No(FileNo::General), images);
    char path[FOLDER_BUFFER_SIZE];
    Concat(path, sizeof path, images, file);
    std::memset(picture, 0, width);
    std::memcpy(picture, path, std::min(std::strlen(path), width - 1));
}

bwps::KeyBuffer GeneralKey(const char* key)
{
    bwps::KeyBuffer buffer;
    std::memcpy(buffer.bytes, key, GENERAL_KEY_SIZE);
    return buffer;
}

// Reads one record of a general file by key into its struct.
template <class R>
Status ReadKeyed(Table& file, int op, const char* key, R& record)
{
    bwps::KeyBuffer buffer = GeneralKey(key);
    return file.Get(op, buffer, record);
}

// Reads one record of a general file by key.
template <class R>
Status ReadFromFile(FileNo which, const char* key, R& record)
{
    Table file;
    Status s = file.Open(which);
    // When the file cannot be opened, the open status comes back.
    if (s.Ok())
        s = ReadKeyed(file, B_GET_EQUAL, key, record);
    return s;
}

// Reads "0sysinterface  " of the store's general file locked (stations
// that rewrite it at the same time take turns instead of meeting a
// conflict), lets `change` alter it (false: nothing to write) and writes it
// back.
template <typename Change>
Status RewriteSysInterface(Change change)
{
    Table file;
    Status s = file.Open(FileNo::General);
    if (!s.Ok())
        return s;
    TagSysInterface record{};
    s = ReadKeyed(file, B_GET_EQUAL + B_LOCK_SINGLE_WAIT, GENERAL_KEY_SYSINTERFACE, record);
    if (!s.Ok())
        return s;
    if (change(record)) {
        bwps::KeyBuffer key = GeneralKey(GENERAL_KEY_SYSINTERFACE);
        return file.Update(record, &key);
    }
    // When change declines, the lock is released and the successful read's status is returned.
    file.Unlock();
    return s;
}

// An exported call's result: its failure reported once; 1 on success.
int Reported(const Status& s)
{
    s.Report();
    return s.Ok() ? 1 : 0;
}

}  // namespace

extern "C" {

// The caller's handle is lent rather than opened, and the shared reader below does the work.
int ReadGeneralRecord(int bias, uint16_t handle, int length, const char* key, void* record)
{
    Table general = Table::Lent(FileNo::General, handle);
    return bwps::ReadGeneralRecord(bias, general, length, key, record);
}

int LoadSysInterfaceRecord(void)
{
    // A missing general file leaves the interface zeroed and the store not interfaced, and 0 is
    // returned.
    if (!FileExistsAt(GetDataFilePath(No(FileNo::General)))) {
        std::memset(&gInterface, 0, sizeof gInterface);
        FxSetInterfaced(0);
        return 0;
    }
    const Status s = ReadFromFile(FileNo::General, GENERAL_KEY_SYSINTERFACE, gInterface);
    // The shorter record of an earlier release is the conversion's to read.
    const int release = s.Is(B_DATA_BUFFER_TOO_SHORT) ? DetectDataSetVersion(GetFilesPath()) : 0;
    if (release < 10 || release > 15)
        s.Report();
    if (!s.Ok()) {
        std::memset(&gInterface, 0, sizeof gInterface);
        FxSetInterfaced(0);
        return 0;
    }
    // After a good read, the steps run in this order: the folder is trimmed, later-release files
    // are ensured, a stopped replace run is finished and the sales headers are converted.
    // ApplySysInterfaceFlags comes next; it reads gInterface.Interfaced, so it needs the fresh
    // record. The interfaced flag from InterfacedChar is set last.
    bwps::text::TrimRightInPlace(gInterface.AccountingFolder, sizeof gInterface.AccountingFolder);
    EnsureLaterReleaseFiles();
    // a code replacement stopped between its commit and its end
    bwps::FinishReplaceRun(GetSessionPaths()->DataPath);
    ConvertSalesHeaderFile();
    ApplySysInterfaceFlags(&gInterface);
    FxSetInterfaced(gInterface.InterfacedChar == 'Y' ? 1 : 0);
    return 1;
}

TagSysInterface* GetSysInterfaceRecord(void)
{
    return &gInterface;
}

int WriteSysInterfaceRecord(void)
{
    return Reported(RewriteSysInterface([](TagSysInterface&) { return true; }));
}

int IsInterfacedToAccounting(void)
{
    return gInterface.Interfaced;
}

void SetInterfacedFlag(int flag)
{
    // Only the low byte is kept, so 257 stores 1 and 256 stores 0.
    gInterface.Interfaced = static_cast<int16_t>(static_cast<uint8_t>(flag));
}

int GetSysInterfaceWord25(void)
{
    return gInterface.OptionWords[1];  // offset 25
}

int GetSessionOptionWord(void)
{
    return gInterface.SessionOption;
}

int GetSysInterfaceWord53(void)
{
    return gInterface.Word53;
}

int GetSysInterfaceWord57(void)
{
    return gInterface.Word57;
}

char* GetSysInterfaceText96(void)
{
    return gInterface.TermsCode;
}

char* GetSysInterfaceText102(void)
{
    return gInterface.DefaultTaxCode;
}

int GetInterfaceWord(const void* block, int index)
{
    // A null block or a negative index gives 0. Otherwise the word is read at byte 2*index, so
    // index 3 reads bytes 6 and 7, and no upper bound is checked.
    if (!block || index < 0)
        return 0;
    int16_t value;
    std::memcpy(&value, static_cast<const unsigned char*>(block) + 2 * index, sizeof value);
    return value;
}

char* GetAccountingCompanyPath(void)
{
    if (gAccountingOverride[0])
        return gAccountingOverride;
    // The folder field's last byte is forced to NUL, so the returned text always ends within the
    // field.
    gInterface.AccountingFolder[sizeof gInterface.AccountingFolder - 1] = '\0';
    return gInterface.AccountingFolder;
}

void SetAccountingCompanyPath(const char* folder)
{
    std::memset(gInterface.AccountingFolder, 0, sizeof gInterface.AccountingFolder);
    // A null folder leaves the field empty.
    if (folder)
        std::strncpy(gInterface.AccountingFolder, folder, sizeof gInterface.AccountingFolder - 1);
    bwps::text::TrimRightInPlace(gInterface.AccountingFolder, sizeof gInterface.AccountingFolder);
}

int SetAccountingFolderIfValid(const char* folder)
{
    char text[FOLDER_BUFFER_SIZE] = {};
    if (folder)
        std::strncpy(text, folder, sizeof text - 1);
    bwps::text::TrimRightInPlace(text, sizeof text);
    // An empty or blank folder clears the override and returns 1. A non-empty one is kept only
    // when FindAccountingFiles answers between 8 and DATASET_CURRENT other than 9, so an answer of
    // 9 returns 0 and leaves the override as it was.
    if (text[0]) {
        int fileNumber = 0;
        int code = FindAccountingFiles(text, &fileNumber);
        bool accepted = code >= 8 && code <= DATASET_CURRENT && code != 9;
        if (!accepted)
            return 0;
    }
    std::memcpy(gAccountingOverride, text, sizeof gAccountingOverride);
    return 1;
}

// Opens the general file of the named company, not the current one. An open failure returns its
// status, a read failure returns 0 and success returns 1. The folder is copied only when
// Interfaced is 1, and folderOut must hold the whole field.
int ReadAccountingLinkPath(const char* companyFolder, char* folderOut, int* flagOut)
{
    if (flagOut)
        *flagOut = 0;
    char path[FOLDER_BUFFER_SIZE];
    JoinCompanyFilePath(path, companyFolder, GetDataFileEntry(No(FileNo::General))->Name);
    Table file;
    Status s = file.OpenPath(FileNo::General, path);
    if (!s.Ok()) {
        s.Report();
        return s.status;
    }
    TagSysInterface record{};
    s = ReadKeyed(file, B_GET_EQUAL, GENERAL_KEY_SYSINTERFACE, record);
    if (!s.Ok()) {
        s.Report();
        return 0;
    }
    if (flagOut)
        *flagOut = record.Interfaced;
    if (record.Interfaced == 1 && folderOut) {
        record.AccountingFolder[sizeof record.AccountingFolder - 1] = '\0';
        std::strcpy(folderOut, record.AccountingFolder);
    }
    return 1;
}

int ApplySysInterfaceFlags(TagSysInterface* record)
{
    // Does nothing and returns 0 when the store is not interfaced or the system record cannot be
    // read.
    if (!record || !IsInterfacedToAccounting())
        return 0;
    TagSystemRecord system;
    std::memset(&system, 0, sizeof system);
    if (ReadSystemRecordRaw(&system) != 0)
        return 0;
    record->CustomerHistoryKept = static_cast<int8_t>(system.CustomerHistory);
    record->SalespersonTotalsKept = static_cast<int8_t>(system.SalespersonTotals);
    record->ProductActivity = system.ProductActivity;
    record->CreditLimitCheck = system.CreditLimitCheck;
    record->PastDueCheck = system.PastDueCheck;
    record->PasswordRequired = system.PasswordRequired;
    std::memset(record->Password, 0, sizeof record->Password);
    // The password is cut to one byte short of the field, so it stays NUL-ended.
    const size_t n = strnlen(system.Password, sizeof record->Password - 1);
    std::memcpy(record->Password, system.Password, n);
    return 1;
}

int FixSysInterfaceRecord(void)
{
    return Reported(RewriteSysInterface([](TagSysInterface& record) {
        // Writes only when CardAddressEntry is empty, setting it to 'O'. If the field is already
        // set, the record is unlocked and 1 is still returned.
        if (record.CardAddressEntry != '\0')
            return false;
        record.CardAddressEntry = 'O';
        return true;
    }));
}

int SysInterfaceOptionSet(void)
{
    // Reads the stored record rather than gInterface, so it sees changes made since the last load.
    TagSysInterface record{};
    const Status s = ReadFromFile(FileNo::General, GENERAL_KEY_SYSINTERFACE, record);
    s.Report();
    return s.Ok() && record.OptionSet != '\0';
}

int ReadSystemRecordRaw(void* buffer360)
{
    if (!buffer360)
        return B_INVALID_OPERATION;
    TagSystemRecord* out = static_cast<TagSystemRecord*>(buffer360);
    // When not interfaced, fills a default record with the system key and cost method 'A', and
    // returns status 0.
    if (!IsInterfacedToAccounting()) {
        std::memset(out, 0, sizeof *out);
        std::memcpy(out->Key, GENERAL_KEY_SYSTEM, GENERAL_KEY_SIZE);
        out->CostMethod = 'A';
        return 0;
    }
    TagAccountingSystemRecord work;
    const Status s = ReadFromFile(FileNo::AccountingGeneral, GENERAL_KEY_SYSTEM, work);
    // A failed read leaves the buffer as it was, and says so.
    if (!s.Ok())
        return s.Report(), s.status;
    // Fields not in the copy table stay zero. Bank payment mode is 'D' when the accounting flag is
    // 'Y' and 'S' otherwise, and the password is cut to fit with a NUL after it.
    std::memset(out, 0, sizeof *out);
    bwps::records::CopyBytes(out, &work, kSystemFromAccounting);
    out->BankPaymentMode = work.EachBankPayment == 'Y' ? 'D' : 'S';
    const size_t n =
        strnlen(work.Password, std::min(sizeof work.Password, sizeof out->Password - 1));
    std::memcpy(out->Password, work.Password, n);
    return 0;
}

int ReadInterfaceRecord(void* record204)
{
    if (!record204)
        return B_INVALID_OPERATION;
    // When not interfaced, the defaults are filled in. Otherwise the record is copied out only
    // when the read succeeds, and the read's status is returned.
    if (!IsInterfacedToAccounting()) {
        InterfaceRecordDefaults(record204, nullptr);
        return 0;
    }
    TagInterfaceRecord record;
    const Status s = ReadFromFile(FileNo::AccountingGeneral, GENERAL_KEY_INTERFACE, record);
    s.Report();
    if (s.Ok())
        std::memcpy(record204, &record, sizeof record);
    return s.status;
}

int CheckInterfaceAccountsFilled(void)
{
    if (!IsInterfacedToAccounting())
        return 1;
    // Reloading runs everything LoadSysInterfaceRecord does, including finishing a replace run,
    // before each account and the default tax code are checked for blanks.
    LoadSysInterfaceRecord();
    for (const auto& account : gInterface.Accounts) {
        if (IsEmptyText(account, sizeof account)) {
            ShowMessage(bwps::msg::kFillInAllFourInterfaceAccounts, 1);
            return 0;
        }
    }
    if (IsEmptyText(gInterface.DefaultTaxCode, sizeof gInterface.DefaultTaxCode)) {
        ShowMessage(bwps::msg::kFillInDefaultTaxCodeBefore, 1);
        return 0;
    }
    return 1;
}

void ResetSettingsState(void)
{
    std::memset(&gInterface, 0, sizeof gInterface);
    // Clears the interface copy, the folder override and the station print settings.
    std::memset(gAccountingOverride, 0, sizeof gAccountingOverride);
    bwps::catalogue::ResetStationPrintSettings();
}

}  // extern "C"

namespace bwps {

int ReadGeneralRecord(int bias, Table& general, int length, const char* key, void* record)
{
    if (!key || !record)
        return B_INVALID_OPERATION;
    // Three keys go to their own readers, which ignore general, length and bias.
    if (IsKey(key, GENERAL_KEY_INTERFACE))
        return ReadInterfaceRecord(record);
    if (IsKey(key, GENERAL_KEY_PERIODS))
        return LoadPeriodsRecord(record);
    if (IsKey(key, GENERAL_KEY_SYSTEM))
        return ReadSystemRecordRaw(record);

    Table file;
    Status s = file.Borrow(FileNo::General, general);
    if (!s.Ok()) {
        // A missing general file is no error here.
        if (!s.Is(B_FILE_NOT_FOUND))
            s.Report();
        return s.status;
    }
    bwps::KeyBuffer buffer = GeneralKey(key);
    // bias is added to B_GET_EQUAL, and the company record's picture path is rebuilt only after a
    // good read.
    s = file.Get(B_GET_EQUAL + bias, buffer.bytes, record, length);
    s.Report();
    if (s.Ok() && IsKey(key, GENERAL_KEY_COMPANY))
        MovePictureToImages(static_cast<unsigned char*>(record), length);
    return s.status;
}

}  // namespace bwps
