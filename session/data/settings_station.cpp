// The session station's record of BPOSSTN.DB (file 86): its account block
// and its print settings.

#include "bwps/settings.h"

#include <cstring>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/session.h"
#include "bwps/table.h"
#include "recman.h"
#include "session/data/catalogue_internal.h"

using bwps::FileNo;

namespace {

using bwps::KeyBuffer;
using bwps::Status;
using bwps::Table;

// Only this many bytes of the session's StationId form the lookup key.
constexpr int kStationIdLength = 15;

// The print settings: the fourth printer entry of the station record.
uint8_t gPrintSettings[sizeof(StationPrinterEntry)];
// Keeps the buffer the size that callers of GetStationPrintSettings get as STATION_PRINT_SIZE.
static_assert(sizeof gPrintSettings == STATION_PRINT_SIZE);

// Reads the session station's record.
Status ReadSessionStation(StationRecord& record)
{
    Table file;
    Status s = file.Open(FileNo::Stations);
    if (!s.Ok())
        return s;
    KeyBuffer key;
    SessionBlock* session = GetSessionPaths();
    // With no session block, the key is not filled from a station id, and the lookup still goes
    // ahead.
    if (session)
        std::memcpy(key.bytes, session->StationId, kStationIdLength);
    return file.Get(B_GET_EQUAL, key, record);
}

}  // namespace

void bwps::catalogue::ResetStationPrintSettings()
{
    std::memset(gPrintSettings, 0, sizeof gPrintSettings);
}

extern "C" {

// The handle is not used, because the station file is opened here. The block is zeroed first, so
// it stays all zero after a failed read. On success, set 0, the first form set, is packed into it.
// Answers the read's status.
int ReadStationRecord(uint16_t, void* block336)
{
    if (block336)
        std::memset(block336, 0, sizeof(TagStationAccounts));
    StationRecord record;
    const Status s = ReadSessionStation(record);
    s.Report();
    if (s.Ok() && block336) {
        char work[STATION_FORMS_PER_SET][STATION_FORM_NAME_LEN];
        CopyInterfaceAccountsToStation(work, block336, &record, 0);
    }
    return s.status;
}

// Loads printers[3], the fourth printer entry, into the shared buffer. A failed read clears the
// buffer, so no settings from an earlier load remain. Answers 1 on success and 0 on failure.
int LoadStationPrintSettings(void)
{
    StationRecord record;
    const Status s = ReadSessionStation(record);
    s.Report();
    if (!s.Ok()) {
        std::memset(gPrintSettings, 0, sizeof gPrintSettings);
        return 0;
    }
    std::memcpy(gPrintSettings, &record.printers[3], sizeof gPrintSettings);
    return 1;
}

// Returns the module buffer itself, so its contents change with each LoadStationPrintSettings or
// ResetStationPrintSettings call.
uint8_t* GetStationPrintSettings(void)
{
    return gPrintSettings;
}

}  // extern "C"
