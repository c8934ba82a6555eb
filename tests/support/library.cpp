#include "tests/support/library.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/session.h"
#include "fx.h"
#include "recman.h"
#include "session/testing.h"
#include "tests/support/folders.h"

namespace bwpstest {

void ResetLibraryState()
{
    RecmanReset();
    FxReset();
    FxUseScriptDriver();
    BWPSResetSession();
}

void PointSessionAt(const std::string& program, const std::string& data, const std::string& base)
{
    SessionBlock* session = GetSessionPaths();
    std::snprintf(session->ProgramPath, sizeof session->ProgramPath, "%s", program.c_str());
    std::snprintf(session->BasePath, sizeof session->BasePath, "%s", base.c_str());
    std::snprintf(session->DictionaryPath, sizeof session->DictionaryPath, "%s/ROVAZERI",
                  program.c_str());
    std::snprintf(session->DataPath, sizeof session->DataPath, "%s", data.c_str());
    SetFolders(program.c_str(), data.c_str(), base.c_str());
}

void UseNewCompany(const std::string& program, const std::string& data)
{
    std::filesystem::create_directories(program + "/ROVAZERI");
    std::filesystem::create_directories(data);
    CopyBaseFolder(program);
    PointSessionAt(program, data, program + "/RAZAVUR");
}

int PutRecord(const std::string& path, const void* key, std::size_t keyLength, const void* record,
              int length)
{
    uint16_t handle = 0;
    int status = BtrOpenFile(&handle, path.c_str(), 0, 0);
    if (status != 0)
        return status;
    uint8_t keyBuffer[256] = {};
    std::memcpy(keyBuffer, key, keyLength);
    std::vector<uint8_t> existing(static_cast<std::size_t>(length) + 64);
    status = BtrGet(B_GET_EQUAL, handle, keyBuffer, existing.data(), length);
    std::vector<uint8_t> copy(static_cast<const uint8_t*>(record),
                              static_cast<const uint8_t*>(record) + length);
    std::memset(keyBuffer, 0, sizeof keyBuffer);
    std::memcpy(keyBuffer, key, keyLength);
    status = BtrWrite(status == 0 ? B_UPDATE : B_INSERT, handle, keyBuffer, copy.data(), length);
    BtrCloseFile(handle);
    return status;
}

bool StatFile(const std::string& path, FileStat& out)
{
    uint16_t handle = 0;
    if (BtrOpenFile(&handle, path.c_str(), 0, 0) != 0)
        return false;
    uint8_t buffer[RECMAN_STAT_BUFFER] = {};
    int status = BtrStat(handle, buffer);
    BtrCloseFile(handle);
    if (status != 0)
        return false;
    out.recordLength = buffer[0] | (buffer[1] << 8);
    out.keyCount = buffer[4];
    out.flags = buffer[10] | (buffer[11] << 8);
    uint32_t count;
    std::memcpy(&count, buffer + 6, 4);
    out.records = count;
    return true;
}

}  // namespace bwpstest
