// The data-files version stamp: the "0BwFilesVersion" record of a general
// settings file, which tells the release of the data-file layouts.
#include <cstring>

#include "bwps/catalogue.h"
#include "bwps/ordinals.h"
#include "bwps/records.h"
#include "bwps/table.h"
#include "bwps/versions.h"
#include "recman.h"

namespace {

// Every Get and Write of the stamp moves exactly this many bytes of the record, since records of
// the settings file vary in length.
constexpr int kStampLength = GENERAL_FILESVERSION_SIZE;

void StampKey(bwps::KeyBuffer& key)
{
    // The buffer is cleared first, so every byte past the copied key text is whatever Clear
    // leaves.
    key.Clear();
    // One byte less than GENERAL_KEY_SIZE is copied, so the constant's own terminator is not part
    // of the copy.
    std::memcpy(key.bytes, GENERAL_KEY_FILESVERSION, GENERAL_KEY_SIZE - 1);
}

// A stamp whose key already holds text keeps it; only a key starting with NUL is zero-filled and
// given the stamp key.
void PutKeyWhenEmpty(TagFilesVersion* stamp)
{
    if (stamp->Key[0] == '\0') {
        std::memset(stamp->Key, 0, sizeof stamp->Key);
        std::memcpy(stamp->Key, GENERAL_KEY_FILESVERSION, GENERAL_KEY_SIZE - 1);
    }
}

void CurrentStamp(TagFilesVersion* stamp)
{
    // The whole record is zeroed, so every field other than the key and the two version numbers is
    // zero.
    std::memset(stamp, 0, sizeof *stamp);
    std::memcpy(stamp->Key, GENERAL_KEY_FILESVERSION, GENERAL_KEY_SIZE - 1);
    stamp->Major = FILE_VERSION_MAJOR;
    stamp->Minor = FILE_VERSION_MINOR;
}

}  // namespace

namespace {

// Opens the general file at the path into the table; -1 when the file is
// not there.
int OpenStampFile(bwps::Table& file, const char* path)
{
    // A null path or a missing file gives -1 before any open is tried, so callers can tell it from
    // a record manager status.
    if (path == nullptr || !FileExistsAt(path))
        return -1;
    return file.OpenPath(bwps::FileNo::General, path).status;
}

// The settings file's records vary in length: the stamp is read and
// written by its bytes.
bwps::Status ReadStamp(bwps::Table& file, TagFilesVersion* stamp)
{
    bwps::KeyBuffer key;
    StampKey(key);
    // An exact-key lookup, reading at most kStampLength bytes into the stamp.
    return file.Get(B_GET_EQUAL, key.bytes, stamp, kStampLength);
}

}  // namespace

extern "C" {

BWPS_EXPORT int ReadFileVersionStamp(TagFilesVersion* stamp, const char* generalFilePath)
{
    bwps::Table file;
    const int status = OpenStampFile(file, generalFilePath);
    if (status != 0)
        return status;
    return ReadStamp(file, stamp).status;
}

BWPS_EXPORT int GetFileVersionStamp(const char* generalFilePath, uint16_t handle)
{
    TagFilesVersion stamp;
    CurrentStamp(&stamp);
    // A nonzero handle means the general file is already open, and the stamp is written through
    // the lent table instead of opening the path.
    if (handle != 0) {
        bwps::Table lent = bwps::Table::Lent(bwps::FileNo::General, handle);
        return WriteFileVersionStamp(lent, &stamp);
    }

    bwps::Table file;
    int status = OpenStampFile(file, generalFilePath);
    if (status != 0)
        return status;
    TagFilesVersion scratch;
    // The read only shows whether the record exists; the scratch copy is thrown away and the
    // current stamp is written either way.
    const bwps::Status read = ReadStamp(file, &scratch);
    if (read.Ok())
        return WriteFileVersionStamp(file, &stamp);
    // Any failure other than a missing key is returned without writing anything.
    if (!read.Is(B_KEY_NOT_FOUND))
        return read.status;
    PutKeyWhenEmpty(&stamp);
    bwps::KeyBuffer key;
    StampKey(key);
    return file.Write(B_INSERT, &stamp, kStampLength, &key).status;
}

}  // extern "C"

BWPS_EXPORT int OpenFileVersionStampFile(const char* path, bwps::Table& general)
{
    return OpenStampFile(general, path);
}

BWPS_EXPORT int WriteFileVersionStamp(bwps::Table& general, TagFilesVersion* stamp)
{
    TagFilesVersion scratch;
    const bwps::Status read = ReadStamp(general, &scratch);
    // Errors other than a missing key stop here; a missing key means the stamp is inserted rather
    // than updated.
    if (!read.Ok() && !read.Is(B_KEY_NOT_FOUND))
        return read.status;
    // The caller's stamp is changed in place when its key is empty.
    PutKeyWhenEmpty(stamp);
    bwps::KeyBuffer key;
    StampKey(key);
    return general.Write(read.Ok() ? B_UPDATE : B_INSERT, stamp, kStampLength, &key).status;
}
