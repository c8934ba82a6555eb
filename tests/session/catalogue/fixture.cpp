/*
 * Builds a throwaway program, company and base folder layout for each catalogue test and supplies
 * helpers that write and read keyed record files. SetUp resets library state, skips the test
 * unless the built base files exist, copies BPOSKEY.DB (and WBPSRSC5.DAT when present) into the
 * base folder, then points the session at the new folders. TearDown resets again, so state does
 * not leak between tests. The record helpers call the record manager directly, independent of the
 * session.
 */
#include "tests/session/catalogue/fixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "bwps/catalogue.h"
#include "bwps/records.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "bwps/window_positions.h"
#include "fx.h"
#include "recman.h"

namespace fs = std::filesystem;

namespace cattest {

// Runs at both SetUp and TearDown; window positions are saved before the library state is reset.
void ResetAll()
{
    SaveWindowPositions();
    bwpstest::ResetLibraryState();
}

bool Exists(const std::string& path)
{
    return fs::exists(path);
}

void Touch(const std::string& path)
{
    std::ofstream(path) << "x";
}

// The key is the record's own first keyLength bytes, so the record pointer is passed as both key
// and data.
int PutRecord(const std::string& path, const void* record, int length, int keyLength)
{
    return bwpstest::PutRecord(path, record, static_cast<size_t>(keyLength), record, length);
}

// One key segment starting at position 1 and keyLength bytes long, on 4096-byte pages.
int CreateKeyedFile(const std::string& path, int recordLength, int keyLength)
{
    TagFileSpec spec{};
    spec.RecordLength = static_cast<uint16_t>(recordLength);
    spec.PageSize = 4096;
    spec.KeyCount = 1;
    TagKeySegment segment{};
    segment.Position = 1;
    segment.Length = static_cast<uint16_t>(keyLength);
    return BtrCreateFile(path.c_str(), &spec, &segment);
}

// Yields no rows if the file will not open. Otherwise it steps first, then next, until any nonzero
// status, copying each record at the requested length.
std::vector<std::vector<uint8_t>> ReadAll(const std::string& path, int length)
{
    std::vector<std::vector<uint8_t>> rows;
    uint16_t handle = 0;
    if (BtrOpenFile(&handle, path.c_str(), 0, 0) != 0)
        return rows;
    char key[256];
    std::vector<uint8_t> row(static_cast<size_t>(length));
    for (int op = B_STEP_FIRST; BtrGet(op, handle, key, row.data(), length) == 0; op = B_STEP_NEXT)
        rows.push_back(row);
    BtrCloseFile(handle);
    return rows;
}

void CatalogueTest::SetUp()
{
    ResetAll();
    const fs::path shipped = bwpstest::BuiltBaseFolder();
    if (!fs::exists(shipped / "BPOSKEY.DB"))
        GTEST_SKIP() << "the base files are not built yet: " << shipped;
    program_ = scratch_.path() + "/program";
    data_ = scratch_.path() + "/company";
    base_ = program_ + "/RAZAVUR";
    fs::create_directories(program_ + "/ROVAZERI");
    fs::create_directories(data_);
    fs::create_directories(base_);
    fs::copy_file(shipped / "BPOSKEY.DB", base_ + "/BPOSKEY.DB");
    if (fs::exists(shipped / "WBPSRSC5.DAT"))
        fs::copy_file(shipped / "WBPSRSC5.DAT", base_ + "/WBPSRSC5.DAT");
    UseFolders(data_, base_);
}

void CatalogueTest::TearDown()
{
    ResetAll();
}

void CatalogueTest::UseFolders(const std::string& data, const std::string& base)
{
    bwpstest::PointSessionAt(program_, data, base);
    SessionBlock* session = GetSessionPaths();
    // "%-14s" pads "DEFAULT" with spaces to 14 characters, trimmed to the size of StationId.
    std::snprintf(session->StationId, sizeof session->StationId, "%-14s", "DEFAULT");
}

void CatalogueTest::CreateCompany()
{
    ASSERT_EQ(CreateMissingDataFiles(data_.c_str()), 0);
}

void CatalogueTest::PutSettings(const void* record, int length)
{
    // Settings records are keyed by their first 15 bytes.
    ASSERT_EQ(PutRecord(DataPath("BPOSGNRL.DB"), record, length, 15), 0);
}

}  // namespace cattest
