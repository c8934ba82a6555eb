/*
 * Test helpers that turn a current data folder into the one an older release, given by an integer
 * code, would have left, so conversion can be tested on it. MakeOldRelease rewrites the register
 * files to the shorter detail line, recreates each data file whose layout differed at that code
 * with its older record length and sample records, removes files a later release added, and
 * reshapes settings records in the general file before StampRelease writes the release marker.
 * Record lengths come from kOldFiles, with the catalogue as fallback, and InStage filters which
 * files get rewritten. The read helpers let tests inspect the result, and the void helpers report
 * through gtest ASSERTs, so callers check HasFatalFailure after them.
 */
#include "tests/extensions/convert/old_release.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "bwps/catalogue.h"
#include "bwps/records/general.h"
#include "recman.h"

namespace convtest {
namespace {

using bwps::FileNo;
namespace fs = std::filesystem;

// A record length that held for codes firstCode to lastCode, inclusive at both ends; ranges for
// one file do not overlap, so at most one row matches a code.
struct OldFile {
    int firstCode;
    int lastCode;
    FileNo file;
    int length;
};

// The record lengths of the older releases (the new lengths are the
// catalogue's).
constexpr OldFile kOldFiles[] = {
    {13, 15, FileNo::Accounts, 568},
    {10, 12, FileNo::ReceivablesOpenItems, 106},
    {13, 13, FileNo::ReceivablesOpenItems, 122},
    {10, 14, FileNo::AssemblyDetail, 67},
    {10, 14, FileNo::AssemblyHeader, 65},
    {10, 11, FileNo::Customers, 707},
    {12, 12, FileNo::Customers, 718},
    {13, 13, FileNo::Customers, 734},
    {14, 14, FileNo::Customers, 770},
    {15, 15, FileNo::Customers, 795},
    {10, 14, FileNo::LedgerDetail, 64},
    {10, 14, FileNo::LedgerHeader, 59},
    {10, 11, FileNo::Products, 626},
    {12, 13, FileNo::Products, 652},
    {14, 15, FileNo::Products, 667},
    {13, 15, FileNo::Services, 195},
    {10, 13, FileNo::Salespersons, 531},
    {10, 13, FileNo::TaxTable, 994},
    {10, 12, FileNo::Tenders, 96},
    {10, 13, FileNo::SalesHeader, 547},
    {14, 14, FileNo::SalesHeader, 563},
    {10, 13, FileNo::QuoteHeader, 547},
    {14, 14, FileNo::QuoteHeader, 563},
    {10, 12, FileNo::CustomerHistoryDetail, 140},
    {13, 13, FileNo::CustomerHistoryDetail, 156},
    {14, 15, FileNo::PromotionHeader, 88},
    {10, 11, FileNo::Users, 230},
    {13, 15, FileNo::Users, 231},
    {10, 11, FileNo::ProductActivity, 106},
};

// The files each code kept in another layout (the general file aside).
bool InStage(int code, FileNo file)
{
    // Codes absent from these lists, such as 16, match no list and make InStage return false for
    // every file.
    static const std::vector<std::pair<int, std::vector<FileNo>>> kLists = {
        {10,
         {FileNo::ReceivablesOpenItems, FileNo::CustomerHistoryDetail, FileNo::Products,
          FileNo::ProductActivity, FileNo::Users, FileNo::TaxTable, FileNo::Salespersons,
          FileNo::Customers, FileNo::SalesHeader, FileNo::QuoteHeader, FileNo::Tenders,
          FileNo::LedgerDetail, FileNo::LedgerHeader, FileNo::AssemblyHeader,
          FileNo::AssemblyDetail}},
        {12,
         {FileNo::ReceivablesOpenItems, FileNo::CustomerHistoryDetail, FileNo::Products,
          FileNo::TaxTable, FileNo::Salespersons, FileNo::Customers, FileNo::Tenders,
          FileNo::SalesHeader, FileNo::QuoteHeader, FileNo::LedgerDetail, FileNo::LedgerHeader,
          FileNo::AssemblyHeader, FileNo::AssemblyDetail}},
        {13,
         {FileNo::ReceivablesOpenItems, FileNo::CustomerHistoryDetail, FileNo::Products,
          FileNo::TaxTable, FileNo::Salespersons, FileNo::Customers, FileNo::SalesHeader,
          FileNo::QuoteHeader, FileNo::LedgerDetail, FileNo::LedgerHeader, FileNo::AssemblyHeader,
          FileNo::AssemblyDetail, FileNo::Users, FileNo::Services, FileNo::Accounts}},
        {14,
         {FileNo::LedgerDetail, FileNo::LedgerHeader, FileNo::AssemblyHeader,
          FileNo::AssemblyDetail, FileNo::Customers, FileNo::SalesHeader, FileNo::QuoteHeader,
          FileNo::Users, FileNo::Products, FileNo::Services, FileNo::Accounts,
          FileNo::PromotionHeader}},
        {15,
         {FileNo::Users, FileNo::Products, FileNo::Services, FileNo::Accounts,
          FileNo::PromotionHeader, FileNo::Customers}},
    };
    // Code 11 has no list of its own and reuses code 10's, so InStage(11, FileNo::Products) is
    // true.
    const int list = code == 11 ? 10 : code;
    for (const auto& [c, files] : kLists)
        if (c == list)
            for (FileNo f : files)
                if (f == file)
                    return true;
    return false;
}

// No bounds check: the caller keeps at + n within the record.
void Put(std::vector<uint8_t>& r, size_t at, const void* bytes, size_t n)
{
    std::memcpy(r.data() + at, bytes, n);
}
// The field is zeroed first and the text copied without its terminator, so "A1" in a width of 6
// leaves four zero bytes; the text must fit the width.
void PutText(std::vector<uint8_t>& r, size_t at, size_t width, const char* text)
{
    std::memset(r.data() + at, 0, width);
    std::memcpy(r.data() + at, text, std::strlen(text));
}
// Stores the host's raw 8-byte representation of the double.
void PutDouble(std::vector<uint8_t>& r, size_t at, double v)
{
    Put(r, at, &v, 8);
}

// Returns the BtrOpenFile status; callers treat 0 as success.
int OpenGeneral(const std::string& folder, uint16_t* handle)
{
    return BtrOpenFile(handle, PathOf(folder, FileNo::General).c_str(), 0, 0);
}

// Replaces a settings record by one of another length.
void ReplaceSetting(uint16_t handle, const char* key16, std::vector<uint8_t> record)
{
    // key16 must supply 16 readable bytes; the rest of the 256-byte key buffer stays zero.
    char key[256] = {};
    std::memcpy(key, key16, 16);
    std::vector<uint8_t> old(8192);
    // A missing record is not an error, so the function both adds and replaces; the delete acts on
    // the record the get just positioned on.
    if (BtrGet(B_GET_EQUAL, handle, key, old.data(), 8192) == 0) {
        ASSERT_EQ(BtrWrite(B_DELETE, handle, nullptr, old.data(), 0), 0) << key16;
    }
    // The key becomes the record's first 16 bytes, so every record passed in must be at least 16
    // bytes long.
    std::memcpy(record.data(), key16, 16);
    char newKey[256] = {};
    ASSERT_EQ(BtrWrite(B_INSERT, handle, newKey, record.data(), static_cast<int>(record.size())), 0)
        << key16;
}

// Letters cycle through A to Z from the seed: seed 1 starts "BCD", and index 25 with seed 1 wraps
// to 'A'.
std::vector<uint8_t> Pattern(int length, int seed)
{
    std::vector<uint8_t> r(static_cast<size_t>(length));
    for (int j = 0; j < length; ++j)
        r[j] = static_cast<uint8_t>('A' + (seed + j) % 26);
    return r;
}

}  // namespace

std::string PathOf(const std::string& folder, FileNo file)
{
    return folder + "/" + GetDataFileEntry(bwps::No(file))->Name;
}

// The first matching row wins; without one, the catalogue's current length applies, so
// OldLength(12, FileNo::Customers) gives 718 and OldLength(16, FileNo::Customers) gives the
// catalogue value.
int OldLength(int code, FileNo file)
{
    for (const OldFile& f : kOldFiles)
        if (f.file == file && code >= f.firstCode && code <= f.lastCode)
            return f.length;
    return GetDataFileRecordLength(bwps::No(file));
}

// Returns -1 on open or stat failure, otherwise the first two bytes of the stat buffer read as a
// host-order uint16.
int RecordLengthOf(const std::string& path)
{
    uint16_t handle = 0;
    if (BtrOpenFile(&handle, path.c_str(), 0, 0) != 0)
        return -1;
    uint8_t stat[RECMAN_STAT_BUFFER] = {};
    const int status = BtrStat(handle, stat);
    // The handle is closed before the status is checked, so a failed stat does not leave the file
    // open.
    BtrCloseFile(handle);
    if (status != 0)
        return -1;
    uint16_t length = 0;
    std::memcpy(&length, stat, 2);
    return length;
}

// Yields an empty list if the file cannot be opened; every record is read into a buffer of the
// given length.
std::vector<std::vector<uint8_t>> ReadRecords(const std::string& path, int length)
{
    std::vector<std::vector<uint8_t>> records;
    uint16_t handle = 0;
    if (BtrOpenFile(&handle, path.c_str(), 0, 0) != 0)
        return records;
    std::vector<uint8_t> r(static_cast<size_t>(length));
    char key[256] = {};
    // Steps until the first nonzero status, so the end of the file and an error both end the list
    // without being told apart.
    for (int s = BtrGet(B_STEP_FIRST, handle, key, r.data(), length); s == 0;
         s = BtrGet(B_STEP_NEXT, handle, key, r.data(), length))
        records.push_back(r);
    BtrCloseFile(handle);
    return records;
}

// Returns empty if the general file cannot be opened or the key is absent; otherwise the 8192-byte
// buffer is cut to the value BtrCall218 returns for the handle.
std::vector<uint8_t> ReadSettingRecord(const std::string& folder, const char* key16)
{
    uint16_t handle = 0;
    if (OpenGeneral(folder, &handle) != 0)
        return {};
    std::vector<uint8_t> r(8192);
    char key[256] = {};
    std::memcpy(key, key16, 16);
    const int status = BtrGet(B_GET_EQUAL, handle, key, r.data(), 8192);
    // Called before the close because it takes the open handle.
    const int length = BtrCall218(handle);
    BtrCloseFile(handle);
    if (status != 0)
        return {};
    r.resize(static_cast<size_t>(length));
    return r;
}

// Returns two records of exactly the given length, which WriteOldFile relies on when it inserts
// length bytes from each.
std::vector<std::vector<uint8_t>> SampleRecords(int code, FileNo file, int length)
{
    // The first record sorts first on keys that begin with a pattern byte.
    std::vector<std::vector<uint8_t>> records = {Pattern(length, 0), Pattern(length, 1)};
    for (auto& r : records) {
        // Every 16th byte zero: texts end inside their fields.
        for (int j = 15; j < length; j += 16)
            r[j] = 0;
    }
    // Some files get readable fields in place of pattern bytes; Tenders names are padded to ten
    // characters inside an 11-byte field.
    switch (file) {
        case FileNo::Tenders:
            PutText(records[0], 0, 11, "CASH      ");
            PutText(records[1], 0, 11, "CHECKS    ");
            break;
        case FileNo::SalesHeader:
        case FileNo::QuoteHeader:
            // From code 14 on, sales and quote headers keep only pattern bytes.
            if (code > 13)
                break;
            for (auto& r : records) {
                PutDouble(r, 415, 10.0);
                PutDouble(r, 423, 2.5);
                PutDouble(r, 485, 1.0);
                PutDouble(r, 439, 7.0);
            }
            records[0][11] = 5;
            records[1][11] = 1;
            break;
        case FileNo::ReceivablesOpenItems:
        case FileNo::CustomerHistoryDetail:
            // Both records get byte 40 set, but only the first gets "INV-1" at offset 11.
            records[0][40] = 'O';
            records[1][40] = 'B';
            PutText(records[0], 11, 11, "INV-1");
            break;
        case FileNo::AssemblyDetail:
        case FileNo::AssemblyHeader:
            PutText(records[0], 0, 6, "A1");
            PutText(records[1], 0, 6, "A2");
            break;
        default:
            break;
    }
    return records;
}

// Builds the file from the current layout's key specs, keeping only keys that fit the shorter
// record, then creates it with a 4096-byte page and inserts the records.
void WriteOldFile(const std::string& folder, FileNo file, int length,
                  const std::vector<std::vector<uint8_t>>& records)
{
    const char* name = GetDataFileEntry(bwps::No(file))->Name;
    int count = 0;
    std::vector<uint8_t> segments(SEGMENT_BUFFER_SIZE + 16, 0);
    ASSERT_EQ(ReadFileKeySpecs(name, 0, &count, segments.data()), 0) << name;
    // The keys of the current layout that lie inside the older record.
    std::vector<uint8_t> kept;
    int keys = 0;
    // Key specs are 16-byte segments, and one key runs over consecutive segments while
    // KF_SEGMENTED is set, ending at the last segment in the buffer.
    for (int i = 0; i < count;) {
        int first = i;
        bool fits = true;
        for (;; ++i) {
            const uint8_t* s = segments.data() + i * 16;
            uint16_t position = 0, width = 0, flags = 0;
            std::memcpy(&position, s, 2);
            std::memcpy(&width, s + 2, 2);
            std::memcpy(&flags, s + 4, 2);
            // Positions count from 1, so a segment ends at position + width - 1: with length 59,
            // position 50 and width 10 end at 59 and fit, while width 11 ends at 60 and drops the
            // whole key.
            if (position + width - 1 > length)
                fits = false;
            if ((flags & KF_SEGMENTED) == 0 || i + 1 == count)
                break;
        }
        // Moves i past the key's last segment, so the next pass starts at the following key.
        ++i;
        if (fits) {
            kept.insert(kept.end(), segments.begin() + first * 16, segments.begin() + i * 16);
            ++keys;
        }
    }
    // The kept segments are followed by one zeroed 16-byte entry.
    kept.resize(kept.size() + 16, 0);
    uint8_t spec[FILE_SPEC_SIZE] = {};
    const uint16_t recordLength = static_cast<uint16_t>(length), page = 4096;
    std::memcpy(spec, &recordLength, 2);
    std::memcpy(spec + 2, &page, 2);
    // Counts whole keys kept, not segments.
    spec[4] = static_cast<uint8_t>(keys);
    const std::string path = PathOf(folder, file);
    // Removes the file and its -wal and -shm companions so the create starts from nothing; a
    // missing file does not throw.
    for (const char* extra : {"", "-wal", "-shm"})
        fs::remove(path + extra);
    ASSERT_EQ(BtrCreateFile(path.c_str(), spec, kept.data()), 0) << name;
    uint16_t handle = 0;
    ASSERT_EQ(BtrOpenFile(&handle, path.c_str(), 0, 0), 0);
    for (auto r : records) {
        char key[256] = {};
        ASSERT_EQ(BtrWrite(B_INSERT, handle, key, r.data(), length), 0) << name;
    }
    BtrCloseFile(handle);
}

void WriteSettingRecord(const std::string& folder, const char* key16, std::vector<uint8_t> record)
{
    uint16_t handle = 0;
    ASSERT_EQ(OpenGeneral(folder, &handle), 0);
    ReplaceSetting(handle, key16, std::move(record));
    BtrCloseFile(handle);
}

// Keeps the first 152 bytes of the line as they are, then appends the two bytes of SalesFraction
// and three single bytes, giving 157 bytes; the serial flag becomes 1 or 0.
std::string OlderDetailLine(const TagSalesDetail& line, bool serials)
{
    std::string older(reinterpret_cast<const char*>(&line), 152);
    older.append(reinterpret_cast<const char*>(&line.SalesFraction), 2);
    older += static_cast<char>(line.Data170);
    older += static_cast<char>(serials ? 1 : 0);
    older += static_cast<char>(line.reserved172);
    return older;
}

// Every REG*.db file in the folder must hold a whole number of TagSalesDetail lines; each line is
// shortened and the file is truncated and rewritten.
void WriteOlderRegisterFiles(const std::string& folder)
{
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (!name.starts_with("REG") || !name.ends_with(".db"))
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        const std::string lines((std::istreambuf_iterator<char>(in)), {});
        in.close();
        ASSERT_EQ(lines.size() % sizeof(TagSalesDetail), 0u) << name;
        std::string older;
        for (size_t at = 0; at < lines.size(); at += sizeof(TagSalesDetail)) {
            TagSalesDetail line;
            std::memcpy(&line, lines.data() + at, sizeof line);
            older += OlderDetailLine(line, line.HasSerials == 'Y');
        }
        std::ofstream(e.path(), std::ios::binary | std::ios::trunc) << older;
    }
}

// Register files are rewritten first, and the function returns on any fatal failure so later steps
// never run on a half-built folder.
void MakeOldRelease(const std::string& folder, int code)
{
    WriteOlderRegisterFiles(folder);
    if (::testing::Test::HasFatalFailure())
        return;
    for (const OldFile& f : kOldFiles) {
        // Only files whose range covers the code and that InStage lists for it are recreated.
        if (code < f.firstCode || code > f.lastCode || !InStage(code, f.file))
            continue;
        WriteOldFile(folder, f.file, f.length, SampleRecords(code, f.file, f.length));
        if (::testing::Test::HasFatalFailure())
            return;
    }
    // Files a later release added.
    if (code <= 13) {
        for (FileNo added : {FileNo::ReceivablesOpenHeaders, FileNo::Units})
            for (const char* extra : {"", "-wal", "-shm"})
                fs::remove(PathOf(folder, added) + extra);
    }

    uint16_t handle = 0;
    ASSERT_EQ(OpenGeneral(folder, &handle), 0);
    // Both records are read through separate opens of the general file while handle stays open;
    // the length asserts keep the later prefix cuts inside the data.
    const std::vector<uint8_t> sysInterface = ReadSettingRecord(folder, GENERAL_KEY_SYSINTERFACE);
    const std::vector<uint8_t> company = ReadSettingRecord(folder, GENERAL_KEY_COMPANY);
    ASSERT_EQ(sysInterface.size(), 477u);
    ASSERT_EQ(company.size(), 818u);
    // Codes up to 11 give 1349, 12 and 13 give 1402, 14 gives 1454, and any higher code gives 0
    // and leaves the defaults record untouched.
    const int defaults = code <= 11 ? 1349 : code <= 13 ? 1402 : code == 14 ? 1454 : 0;
    if (defaults)
        ReplaceSetting(handle, GENERAL_KEY_DEFAULTS, Pattern(defaults, 3));
    // A 76-byte record of 'C' with bytes 36 to 48 zeroed and byte 40 then set to 'D';
    // ReplaceSetting overwrites its first 16 bytes with the key.
    if (code <= 12) {
        std::vector<uint8_t> lookups(76, 'C');
        std::memset(lookups.data() + 36, 0, 13);
        lookups[40] = 'D';
        ReplaceSetting(handle, GENERAL_KEY_LOOKUPS, lookups);
    }
    // Keeps the first 452 of the 477 bytes.
    if (code <= 13)
        ReplaceSetting(handle, GENERAL_KEY_SYSINTERFACE,
                       std::vector<uint8_t>(sysInterface.begin(), sysInterface.begin() + 452));
    // Keeps the first 557 of the 818 bytes; codes up to 11 keep the full record.
    if (code >= 12)
        ReplaceSetting(handle, GENERAL_KEY_COMPANY,
                       std::vector<uint8_t>(company.begin(), company.begin() + 557));
    if (code <= 11) {
        std::vector<uint8_t> interface(204, 0);
        PutText(interface, 17, 11, "1100");
        PutText(interface, 28, 11, "1200");
        ReplaceSetting(handle, GENERAL_KEY_INTERFACE, interface);
    }
    BtrCloseFile(handle);
    // Called after the close because StampRelease opens the general file itself.
    StampRelease(folder, code);
}

void StampRelease(const std::string& folder, int code)
{
    uint16_t handle = 0;
    ASSERT_EQ(OpenGeneral(folder, &handle), 0);
    // The release: "0ProgVersion   " before code 13, the stamp from 13 on.
    if (code <= 12) {
        // The files-version record is deleted when present, so only the older record marks the
        // release.
        std::vector<uint8_t> stamp(18, 0);
        char key[256] = {};
        std::memcpy(key, GENERAL_KEY_FILESVERSION, 15);
        if (BtrGet(B_GET_EQUAL, handle, key, stamp.data(), 18) == 0) {
            ASSERT_EQ(BtrWrite(B_DELETE, handle, nullptr, stamp.data(), 0), 0);
        }
        std::vector<uint8_t> version(18, 0);
        // Stored as code - 2 at offset 16: code 12 gives 10.
        const int16_t stored = static_cast<int16_t>(code - 2);
        std::memcpy(version.data() + 16, &stored, 2);
        ReplaceSetting(handle, GENERAL_KEY_PROGVERSION, version);
    } else {
        std::vector<uint8_t> stamp(18, 0);
        std::memcpy(stamp.data(), GENERAL_KEY_FILESVERSION, 15);
        // Code 14 stores 12 at byte 16; ReplaceSetting then writes the literal key over the
        // record's first 16 bytes.
        stamp[16] = static_cast<uint8_t>(code - 2);
        ReplaceSetting(handle, "0BwFilesVersion", stamp);
    }
    BtrCloseFile(handle);
}

}  // namespace convtest
