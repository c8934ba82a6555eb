// The station index BPOSSTNX.DB of the base folder: four report counters
// per station, kept by the station id. The index is not in the data-file
// table.
#include <cstring>
#include <string>

#include "bwps/catalogue.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records/stations.h"
#include "bwps/reports.h"
#include "bwps/session.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"
#include "reports/station_layouts.h"

using bwps::FileNo;
using bwps::KeyBuffer;
using bwps::Status;
using bwps::Table;
using bwps::stations::MakeStationKey;

namespace {

// Name of the index file; GetStationIndexPath joins it to the base folder.
constexpr const char* kIndexFileName = "BPOSSTNX.DB";

std::string IndexPath()
{
    // Buffer of FOLDER_BUFFER_SIZE bytes that GetStationIndexPath fills before it is copied into
    // the returned string.
    char path[FOLDER_BUFFER_SIZE];
    GetStationIndexPath(path);
    return path;
}

// The station index is not in the data-file table: its failures are
// reported with its own path.
void ReportIndexError(int status, int operation)
{
    ShowRecordManagerError(status, 1, operation, IndexPath().c_str(), 0);
}

// Opens the index by its path, first creating an empty index when no file is at that path.
// Failures are reported here and their status is returned, so callers only pass it on.
int OpenIndex(Table& index)
{
    const std::string path = IndexPath();
    if (FxFileAccess(path.c_str(), 0) != 0) {
        const int status = CreateStationIndexFile(path.c_str());
        if (status != 0) {
            // A failed creation is reported with operation 0.
            ReportIndexError(status, 0);
            return status;
        }
    }
    // FileNo::None: the index is opened by its path, not by a data-file number.
    const Status s = index.OpenPath(FileNo::None, path.c_str());
    if (!s.Ok())
        ReportIndexError(s.status, OPEN_OPERATION);
    return s.status;
}

}  // namespace

extern "C" {

BWPS_EXPORT char* GetStationIndexPath(char* out)
{
    JoinCompanyFilePath(out, GetBasePath(), kIndexFileName);
    return out;
}

// Makes an empty index with fixed records of StationIndexRecord size and 512-byte pages. It has
// one string key over the station id at position 1, STATION_ID_LEN long, which may repeat and may
// be modified. Returns the record manager's status.
BWPS_EXPORT int CreateStationIndexFile(const char* path)
{
    TagFileSpec spec{};
    spec.RecordLength = sizeof(StationIndexRecord);
    spec.PageSize = 512;
    spec.KeyCount = 1;
    TagKeySegment segment{};
    segment.Position = 1;
    segment.Length = STATION_ID_LEN;
    segment.Flags = KF_DUPLICATES | KF_MODIFIABLE;
    segment.Type = KT_STRING;
    return bwps::CreateFile(FileNo::None, path, &spec, &segment).status;
}

// Inserts or updates a record with op. A handle below 1 means the caller has none, so the index is
// opened here and its handle used; otherwise the caller's open index is used as it stands.
BWPS_EXPORT int WriteStationIndexRecord(short op, uint16_t handle, int lock,
                                        StationIndexRecord* record)
{
    Table index;
    if (handle < 1) {
        const int status = OpenIndex(index);
        if (status != 0)
            return status;
        handle = index.Handle();
    }
    // The caller's handle (or the one opened above), lent.
    Table file = Table::Lent(FileNo::None, handle);
    // The key is the record's id at the start of a zero-filled 255-byte buffer.
    char key[255] = {};
    std::memcpy(key, record->id, STATION_ID_LEN);
    int status = 0;
    // An update first reads the stored record with the same id, locked when lock is non-zero. If
    // that read fails, nothing is written and its status is returned.
    if (op == B_UPDATE) {
        StationIndexRecord scratch;
        const int read = lock ? B_GET_EQUAL + B_LOCK_MULTI_NOWAIT : B_GET_EQUAL;
        status = file.Get(read, key, &scratch, sizeof scratch).status;
        if (status != 0)
            ReportIndexError(status, read);
    }
    if (status == 0) {
        KeyBuffer written;
        std::memcpy(written.bytes, key, sizeof key);
        std::memcpy(written.bytes, record->id, STATION_ID_LEN);
        status = file.Write(op, record, sizeof *record, &written).status;
        if (status != 0)
            ReportIndexError(status, op);
    }
    // Locks are released whether or not the read and write succeeded.
    file.UnlockAll();
    return status;
}

// Reads a station's record and creates it when the id is missing. A new record holds the id and
// all four counters at 1; it is inserted through this open index's handle and then read again into
// out.
BWPS_EXPORT int ReadStationIndexRecord(const char* stationId, StationIndexRecord* out)
{
    Table index;
    int status = OpenIndex(index);
    if (status != 0)
        return status;
    const uint16_t handle = index.Handle();
    char key[255] = {};
    MakeStationKey(key, stationId);
    status = index.Get(B_GET_EQUAL, key, out, sizeof *out).status;
    if (status == B_KEY_NOT_FOUND) {
        StationIndexRecord fresh{};
        std::memcpy(fresh.id, key, STATION_ID_LEN);
        for (int i = 0; i < 4; ++i)
            fresh.counters[i] = 1;
        status = WriteStationIndexRecord(B_INSERT, handle, 0, &fresh);
        if (status == 0) {
            MakeStationKey(key, stationId);
            status = index.Get(B_GET_EQUAL, key, out, sizeof *out).status;
        }
    }
    // A key still missing goes back to the caller without a message; any other failure is reported
    // as a read.
    if (status != 0 && status != B_KEY_NOT_FOUND)
        ReportIndexError(status, B_GET_EQUAL);
    return status;
}

// Returns counter n (0 to 3) of a station, reading its record or creating it. Gives -1 for n out
// of range or a failed read. For example, a station not yet in the index with n = 2 gives 1.
BWPS_EXPORT int GetStationIndexCounter(const char* stationId, int n)
{
    if (n < 0 || n > 3)
        return -1;
    StationIndexRecord record{};
    if (ReadStationIndexRecord(stationId, &record) != 0)
        return -1;
    return record.counters[n];
}

}  // extern "C"

BWPS_ORDINAL(166, ReadStationIndexRecord);
BWPS_ORDINAL(167, GetStationIndexCounter);
BWPS_ORDINAL(168, WriteStationIndexRecord);
BWPS_ORDINAL(169, GetStationIndexPath);
BWPS_ORDINAL(170, CreateStationIndexFile);
