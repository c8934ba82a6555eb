// Window positions of each station in BPOSWPOS.DB of the base folder. One
// position store exists per session: the framework fills its position data
// for one window and asks it to load or save that window.

#include "bwps/window_positions.h"
#include "bwps/files.h"

#include <cstring>
#include <new>
#include <string>

#include "bwps/catalogue.h"
#include "bwps/messages.h"
#include "bwps/session.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"

namespace {

constexpr int kStationIdChars = 14;
constexpr int kKeyLength = 66;  // station id, window name, one byte

static_assert(static_cast<int>(WINDOW_POSITION_DATA_SIZE) ==
                  static_cast<int>(CBrmWinPosition::FX_WINPOS_DATA),
              "the framework fills the whole position data");

// The store the framework calls for one window at a time: it fills data_
// (window name first) and asks for a load or a save.
class WinPositionStore : public CBrmWinPosition {
public:
    WinPositionStore() : CBrmWinPosition(data_) {}
    int LoadOrSave(int save) override;
    bool Open(const char* path);
    int Close();
    uint8_t* Data() { return data_; }

private:
    void BuildRecord(TagWindowPosition& record) const;
    // A failure on the file, reported with its own path: it has no number
    // of its own, and it lies in the base folder, not the company's.
    void Report(int status, int operation) const
    {
        ShowRecordManagerError(status, 1, operation, path_.c_str(), 0);
    }

    uint8_t data_[WINDOW_POSITION_DATA_SIZE] = {};
    bwps::Table file_;
    std::string path_;
};

WinPositionStore* gStore = nullptr;

void WindowPositionSpec(unsigned char* spec, unsigned char* segments)
{
    std::memset(spec, 0, FILE_SPEC_SIZE);
    std::memset(segments, 0, 3 * KEY_SEGMENT_SIZE);
    auto put16 = [](unsigned char* p, int v) {
        p[0] = static_cast<unsigned char>(v);
        p[1] = static_cast<unsigned char>(v >> 8);
    };
    put16(spec, sizeof(TagWindowPosition));
    put16(spec + 2, 4096);
    spec[4] = 1;
    const int positions[3] = {1, 16, 66};
    const int lengths[3] = {15, 50, 1};
    const int flags[3] = {KF_SEGMENTED, KF_SEGMENTED, 0};
    for (int i = 0; i < 3; ++i) {
        unsigned char* s = segments + i * KEY_SEGMENT_SIZE;
        put16(s, positions[i]);
        put16(s + 2, lengths[i]);
        put16(s + 4, flags[i]);
    }
}

void WinPositionStore::BuildRecord(TagWindowPosition& record) const
{
    std::memset(&record, 0, sizeof record);
    SessionBlock* session = GetSessionPaths();
    if (session)
        std::memcpy(record.StationId, session->StationId, kStationIdChars);
    record.StationId[kStationIdChars] = '\0';
    std::memcpy(record.Data, data_, sizeof data_);
}

bool WinPositionStore::Open(const char* path)
{
    path_ = path;
    if (!FileExistsAt(path)) {
        unsigned char spec[FILE_SPEC_SIZE];
        unsigned char segments[3 * KEY_SEGMENT_SIZE];
        WindowPositionSpec(spec, segments);
        const bwps::Status created = bwps::CreateFile(bwps::FileNo::General, path, spec, segments);
        if (!created.Ok()) {
            Report(created.status, B_CREATE);
            return false;
        }
    }
    bwps::Table file;
    const bwps::Status opened = file.OpenPath(bwps::FileNo::General, path);
    if (!opened.Ok()) {
        Report(opened.status, B_OPEN);
        return false;
    }
    file_ = std::move(file);
    return true;
}

int WinPositionStore::Close()
{
    if (!file_.IsOpen())
        return 0;
    const int status = file_.Close().status;
    if (status != 0)
        Report(status, B_CLOSE);
    return status;
}

int WinPositionStore::LoadOrSave(int save)
{
    if (!file_.IsOpen())
        return 0;
    TagWindowPosition record;
    BuildRecord(record);
    bwps::KeyBuffer key;
    std::memcpy(key.bytes, &record, kKeyLength);

    if (!save) {
        TagWindowPosition stored = record;
        int status = file_.Get(B_GET_EQUAL, key.bytes, &stored, sizeof stored).status;
        if (status == 0) {
            std::memcpy(data_, stored.Data, sizeof data_);
            return 1;
        }
        if (status == B_KEY_NOT_FOUND)
            return 0;  // an unknown window keeps what the framework gave it
        Report(status, B_GET_EQUAL);
        return 0;
    }

    int status = file_.Insert(record, &key).status;
    if (status == B_DUPLICATE_KEY) {
        TagWindowPosition stored;
        std::memcpy(key.bytes, &record, kKeyLength);
        status = file_.Get(B_GET_EQUAL, key.bytes, &stored, sizeof stored).status;
        if (status == 0)
            status = file_.Update(record, &key).status;
    }
    if (status != 0) {
        Report(status, B_UPDATE);
        return 0;
    }
    return 1;
}

}  // namespace

extern "C" {

int RestoreWindowPositions(const char* fileName)
{
    if (gStore)
        return 0;
    gStore = new (std::nothrow) WinPositionStore;
    if (!gStore)
        return 0;
    CBrmWinPosition::SetObject(gStore);
    char path[FOLDER_BUFFER_SIZE];
    JoinCompanyFilePath(path, GetBaseFolderField(),
                        fileName ? fileName : WINDOW_POSITION_FILE_NAME);
    return gStore->Open(path) ? 1 : 0;
}

int SaveWindowPositions(void)
{
    if (!gStore)
        return 0;
    int status = gStore->Close();
    CBrmWinPosition::SetObject(nullptr);
    delete gStore;
    gStore = nullptr;
    return status;
}

int WindowPositionsLoadOrSave(int save)
{
    return gStore ? gStore->LoadOrSave(save) : 0;
}

uint8_t* WindowPositionsData(void)
{
    return gStore ? gStore->Data() : nullptr;
}

}  // extern "C"
