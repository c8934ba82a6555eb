// Point-of-sale services: tenders, data-file helpers, the card-interface
// settings record and the tax-code check.
#include "bwps/pos_services.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <bwps/message_names.h>
#include "bwps/catalogue.h"
#include "bwps/dictionary.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records.h"
#include "bwps/settings.h"
#include "bwps/table.h"
#include "fx.h"
#include "posting/pos_internal.h"
#include "recman.h"
#include "session/state_resets.h"

namespace {

using bwps::FileNo;
using bwps::KeyBuffer;
using bwps::Status;
using bwps::Table;

// The card-interface record is 24 bytes: a 16-byte key followed by 8 bytes that WriteCardInterface
// leaves zero.
constexpr int kCardInterfaceSize = 24;
// Bytes read for one tax record, so a caller's record995 buffer must hold at least 995 bytes.
constexpr int kTaxLength = 995;
// CreateNumberedFile tries the suffixes 0 through 24.
constexpr int kNumberedFiles = 25;
// A failed index drop or statistics read is reported as a get direct.
constexpr int kReportedOperation = B_GET_DIRECT;

// Cached card-interface record, filled by ReadCardInterface and zeroed by ResetCardInterfaceState;
// it stays all zeros until the first successful read.
uint8_t g_cardInterface[kCardInterfaceSize] = {};

// Clears the whole key, then copies the code up to its terminator or width bytes, whichever comes
// first, so a short code leaves zeros behind it; "CASH" with width 11 fills 4 bytes.
void CodeKey(KeyBuffer& key, const char* code, size_t width)
{
    key.Clear();
    if (code != nullptr)
        std::memcpy(key.bytes, code, strnlen(code, width));
}

}  // namespace

namespace bwps::posting {

// Returns the shared buffer itself, so later reads or resets change what the caller sees.
const uint8_t* CardInterfaceCopy()
{
    return g_cardInterface;
}
void ResetCardInterfaceState()
{
    std::memset(g_cardInterface, 0, sizeof g_cardInterface);
}

}  // namespace bwps::posting

extern "C" {

// Returns 1 and copies the tender only when the exact code is found; the read goes into a local
// first, so *record is left unchanged on any failure.
BWPS_EXPORT int ReadTenderRecord(const char* code, TagTender* record)
{
    if (code == nullptr || record == nullptr)
        return 0;
    // An open failure is reported, but a missing code returns 0 without a message.
    Table tenders;
    Status s = tenders.Open(FileNo::Tenders, OPEN_OPERATION);
    if (!s.Ok()) {
        s.Report(1, OPEN_OPERATION);
        return 0;
    }
    KeyBuffer key;
    CodeKey(key, code, sizeof record->Code);
    TagTender tender;
    s = tenders.Get(B_GET_EQUAL, key, tender);
    if (!s.Ok())
        return 0;
    *record = tender;
    return 1;
}

BWPS_EXPORT int CheckDefaultTender(void)
{
    // The 11 bytes from offset 85 of the interface record are taken as the default tender code;
    // the 12th byte stays zero to terminate it.
    const TagSysInterface* sys = GetSysInterfaceRecord();
    char code[12] = {};
    std::memcpy(code, reinterpret_cast<const char*>(sys) + 85, 11);
    // No default tender configured counts as valid.
    if (FxIsEmpty(code))
        return 1;
    Table tenders;
    Status s = tenders.Open(FileNo::Tenders);
    if (!s.Ok()) {
        s.Report();
        return 0;
    }
    KeyBuffer key;
    CodeKey(key, code, 11);
    TagTender tender;
    s = tenders.Get(B_GET_EQUAL, key, tender);
    if (s.Ok())
        return 1;
    // A missing tender shows the settings message; any other read error goes through the normal
    // status report.
    if (s.Is(B_KEY_NOT_FOUND))
        ShowMessage(bwps::msg::kDefaultTenderOfInterfaceSettingsDoes, 1);
    else
        s.Report();
    return 0;
}

BWPS_EXPORT int OpenDataFileInFolder(int fileNumber, int mode, uint16_t* handle, const char* folder)
{
    const char* name = GetDataFileName(fileNumber);
    if (handle == nullptr || folder == nullptr || name == nullptr)
        return B_INVALID_FILE_NAME;
    // A slash is added only when the folder is non-empty and lacks one, so "/pos" and "/pos/" give
    // the same path, and an empty folder gives the bare file name.
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    Table table;
    const int status = table.OpenPath(static_cast<FileNo>(fileNumber), path.c_str(), mode).status;
    *handle = table.Release();
    if (status != 0)
        ShowRecordManagerError(status, 1, OPEN_OPERATION, path.c_str(), mode);
    return status;
}

BWPS_EXPORT int DictionaryCallThrough(int16_t fileNumber, int16_t handle, int16_t column1,
                                      int16_t column2, int16_t column3)
{
    // The 16-bit handle is reinterpreted as unsigned, so -1 arrives as 65535.
    return CreateSupplementalIndex(fileNumber, static_cast<uint16_t>(handle), column1, column2,
                                   column3);
}

BWPS_EXPORT int DropTableSupIndex(int fileNumber, uint16_t handle)
{
    const int status = Table::Lent(static_cast<FileNo>(fileNumber), handle).DropIndex(-1).status;
    if (status != 0)
        Status{status, kReportedOperation, static_cast<FileNo>(fileNumber)}.Report();
    return status;
}

BWPS_EXPORT int CheckFileStat(int fileNumber, uint16_t handle)
{
    // Statistics are read into a local buffer and discarded; only the status is used.
    uint8_t buffer[RECMAN_STAT_BUFFER];
    const int status = Table::Lent(static_cast<FileNo>(fileNumber), handle).Stat(buffer).status;
    if (status != 0)
        Status{status, kReportedOperation, static_cast<FileNo>(fileNumber)}.Report();
    return 0;
}

BWPS_EXPORT int CreateNumberedFile(int mode, uint16_t* handle, char* pathOut, const char* baseName,
                                   const void* fileSpec, const void* keySpecs)
{
    if (handle == nullptr || baseName == nullptr)
        return B_INVALID_FILE_NAME;
    char folder[FOLDER_BUFFER_SIZE];
    std::snprintf(folder, sizeof folder, "%s", GetProgramPath());
    NormaliseFolder(folder);
    std::string path;
    bool created = false;
    // The loop stops at the first free name: with WORK0 and WORK1 present, base name WORK gives
    // WORK2 in the program folder.
    for (int n = 0; n < kNumberedFiles && !created; ++n) {
        path = std::string(folder) + baseName + std::to_string(n);
        // A result other than -1 means the name already exists, so it is skipped rather than
        // reused.
        if (FxFileAccess(path.c_str(), 0) != -1)
            continue;
        if (pathOut != nullptr)
            std::snprintf(pathOut, FOLDER_BUFFER_SIZE, "%s", path.c_str());
        const int status = bwps::CreateFile(FileNo::None, path.c_str(), fileSpec, keySpecs).status;
        if (status != 0) {
            // A key-not-found status from creation is shown as an invalid work-file name; every
            // other status is shown as a create failure.
            ShowMessage(status == B_KEY_NOT_FOUND ? bwps::msg::kWorkFileNameNotValid
                                                  : bwps::msg::kWorkFileCouldNotBeCreated,
                        1);
            return status;
        }
        created = true;
    }
    if (!created) {
        // Every name is taken: another run's file is never opened as ours.
        ShowMessage(bwps::msg::kWorkFileCouldNotBeCreated, 1);
        return B_FILE_EXISTS;
    }
    Table table;
    const int status = table.OpenPath(FileNo::None, path.c_str(), mode).status;
    *handle = table.Release();
    if (status != 0)
        ShowMessage(bwps::msg::kWorkFileCouldNotBeCreated, 1);
    return status;
}

// The first parameter is ignored; the inserted record is the key with zeros after it, written
// through the caller's open settings file.
BWPS_EXPORT int WriteCardInterface(const void*, uint16_t settingsHandle)
{
    uint8_t record[kCardInterfaceSize] = {};
    std::memcpy(record, GENERAL_KEY_CCARDINTF, 16);
    Table general;
    Status s = general.Borrow(FileNo::General, settingsHandle);
    if (s.Ok())
        s = general.Write(B_INSERT, record, kCardInterfaceSize);
    s.Report();
    return s.status;
}

BWPS_EXPORT int ReadCardInterface(void)
{
    Table general;
    Status s = general.Open(FileNo::General);
    if (!s.Ok()) {
        s.Report();
        return s.status;
    }
    KeyBuffer key;
    std::memcpy(key.bytes, GENERAL_KEY_CCARDINTF, 16);
    uint8_t record[kCardInterfaceSize];
    // A found record replaces the whole cache; an open failure or any read error other than
    // key-not-found leaves the cache as it was.
    s = general.Get(B_GET_EQUAL, key.bytes, record, kCardInterfaceSize);
    if (s.Ok()) {
        std::memcpy(g_cardInterface, record, sizeof record);
        return 0;
    }
    if (s.Is(B_KEY_NOT_FOUND)) {
        // A missing record is created with the handle opened here, and the status of that insert
        // is returned.
        const int status = WriteCardInterface(nullptr, general.Handle());
        if (status == 0) {
            // The copy shows the record just made, not another company's.
            std::memset(g_cardInterface, 0, sizeof g_cardInterface);
            std::memcpy(g_cardInterface, GENERAL_KEY_CCARDINTF, 16);
        }
        return status;
    }
    s.Report();
    return s.status;
}

BWPS_EXPORT int CheckTaxCode(uint16_t taxHandle, const char* code, void* record995)
{
    // Without a caller buffer the record lands in this one static buffer, shared by every such
    // call.
    static uint8_t own[kTaxLength];
    void* record = record995 != nullptr ? record995 : own;
    Table taxes;
    taxes.Borrow(FileNo::TaxTable, taxHandle);
    char padded[7] = {};
    // At most six characters of the code are kept, then blank-padded, so "GST" is looked up as
    // "GST" followed by three blanks.
    std::snprintf(padded, sizeof padded, "%s", code != nullptr ? code : "");
    FxPadBlanks(padded, 6);
    KeyBuffer key;
    std::memcpy(key.bytes, padded, 6);
    Status s = taxes.Get(B_GET_EQUAL, key.bytes, record, kTaxLength);
    if (s.Is(B_KEY_NOT_FOUND)) {
        // Codes stored without their blanks are found as they are stored.
        char plain[7] = {};
        std::memcpy(plain, padded, 6);
        FxTrimText(5, plain);
        CodeKey(key, plain, 6);
        // The retry key has zeros, not blanks, after the trimmed code.
        s = taxes.Get(B_GET_EQUAL, key.bytes, record, kTaxLength);
    }
    // Returns 1 when either lookup finds the code; otherwise 0, after a message for a missing code
    // or a status report for other errors.
    if (s.Ok())
        return 1;
    if (s.Is(B_KEY_NOT_FOUND))
        ShowMessage(bwps::msg::kThisTaxCodeDoesNotExist, 1);
    else
        Status{s.status, B_GET_EQUAL, FileNo::TaxTable}.Report();
    return 0;
}

}  // extern "C"

BWPS_ORDINAL(11, ReadTenderRecord);
BWPS_ORDINAL(13, CheckDefaultTender);
BWPS_ORDINAL(26, OpenDataFileInFolder);
BWPS_ORDINAL(27, DictionaryCallThrough);
BWPS_ORDINAL(28, DropTableSupIndex);
BWPS_ORDINAL(30, CheckFileStat);
BWPS_ORDINAL(32, CreateNumberedFile);
BWPS_ORDINAL(298, ReadCardInterface);
BWPS_ORDINAL(299, WriteCardInterface);

namespace {
// The flag exists only so the reset is registered during static initialisation; each session reset
// then zeroes the card-interface cache.
[[maybe_unused]] const bool kStateReset =
    bwps::session::AddStateReset(bwps::posting::ResetCardInterfaceState);
}  // namespace
