/*
 * Each test gets a fresh company folder under its scratch folder, with every data file created,
 * and runs from a separate "started-in" folder so that bare file names do not land in the
 * company's folder. SetUp resets the library and utility state before building anything, and
 * TearDown returns to the saved folder and resets the same state again. Insert and Records each
 * open the file, do their work and close it again, so they hold no handle across calls and see
 * whatever the code under test has written by then.
 */
#include "tests/extensions/utilities/fixture.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "bwps/catalogue.h"
#include "bwps/session.h"
#include "extensions/utilities/utilities_testing.h"
#include "fx.h"
#include "recman.h"
#include "tests/support/library.h"

namespace fs = std::filesystem;

namespace utiltest {

void UtilitiesTest::SetUp()
{
    bwpstest::ResetLibraryState();
    ResetUtilitiesState();
    // GTEST_SKIP only returns from SetUp, so derived fixtures must check IsSkipped before using
    // the company folder, as BrowseTest does.
    if (!fs::exists(bwpstest::BuiltBaseFolder() / "BPOSKEY.DB"))
        GTEST_SKIP() << "the base files are not built";
    program_ = scratch_.path() + "/program";
    data_ = scratch_.path() + "/company";
    bwpstest::UseNewCompany(program_, data_);
    ASSERT_EQ(bwpstest::NewDataFiles(data_), 0);
    // The program runs from a folder of its own: a list written by a bare
    // name would land there, not in the company's folder.
    savedFolder_ = fs::current_path().string();
    startedIn_ = scratch_.path() + "/started-in";
    fs::create_directories(startedIn_);
    fs::current_path(startedIn_);
}

void UtilitiesTest::TearDown()
{
    if (!savedFolder_.empty())
        fs::current_path(savedFolder_);
    ResetUtilitiesState();
    bwpstest::ResetLibraryState();
}

std::string UtilitiesTest::FilePath(int fileNumber) const
{
    const char* path = GetDataFilePath(fileNumber);
    // A file number the catalogue does not know gives an empty path rather than a null pointer, so
    // callers can always build a C string from it.
    return path != nullptr ? path : "";
}

int UtilitiesTest::Insert(int fileNumber, const void* record, int length)
{
    uint16_t handle = 0;
    int status = BtrOpenFile(&handle, FilePath(fileNumber).c_str(), 0, 0);
    if (status != 0)
        return status;
    // The write is given a writable copy of exactly `length` bytes, so the caller's record stays
    // as it was whatever the call does with its buffer.
    std::vector<uint8_t> copy(static_cast<const uint8_t*>(record),
                              static_cast<const uint8_t*>(record) + length);
    status = BtrWrite(B_INSERT, handle, nullptr, copy.data(), length);
    BtrCloseFile(handle);
    return status;
}

std::vector<std::string> UtilitiesTest::Records(const std::string& path, int* status)
{
    std::vector<std::string> rows;
    uint16_t handle = 0;
    const int open = BtrOpenFile(&handle, path.c_str(), 0, 0);
    if (status != nullptr)
        *status = open;
    if (open != 0)
        return rows;
    // The 64 KiB buffer only bounds a read; each row is cut to the length BtrCall218 reports for
    // the record just read.
    std::vector<uint8_t> buffer(1 << 16);
    uint8_t key[256] = {};
    // The loop steps in physical order and stops at the first nonzero status, so a read error
    // part-way returns the rows read so far, with no sign of the error.
    for (int op = B_STEP_FIRST;
         BtrGet(op, handle, key, buffer.data(), static_cast<int>(buffer.size())) == 0;
         op = B_STEP_NEXT)
        rows.emplace_back(reinterpret_cast<const char*>(buffer.data()),
                          static_cast<size_t>(BtrCall218(handle)));
    BtrCloseFile(handle);
    return rows;
}

int UtilitiesTest::KeyCount(const std::string& path)
{
    uint16_t handle = 0;
    if (BtrOpenFile(&handle, path.c_str(), 0, 0) != 0)
        return -1;
    uint8_t stat[RECMAN_STAT_BUFFER] = {};
    // Byte 4 of the stat buffer is returned, and -1 when either the open or the stat fails.
    const int keys = BtrStat(handle, stat) == 0 ? stat[4] : -1;
    BtrCloseFile(handle);
    return keys;
}

void UtilitiesTest::Script(const char* text)
{
    // A failed assertion here only returns from Script, so the calling test goes on with whatever
    // script is loaded.
    ASSERT_EQ(FxScriptLoad(text), 0);
}

void UtilitiesTest::LoadResources()
{
    // Missing resource files are skipped without notice, and the first one that fails to load ends
    // the loop, since ASSERT returns from this helper.
    for (const char* name :
         {"WBPSRSC1.DAT", "WBPSRSC2.DAT", "WBPSRSC3.DAT", "WBPSRSC4.DAT", "WBPSRSC6.DAT"}) {
        const fs::path file = bwpstest::BuiltBaseFolder() / name;
        if (fs::exists(file)) {
            ASSERT_EQ(FxResourceLoadFile(file.c_str()), 0) << name;
        }
    }
}

}  // namespace utiltest
