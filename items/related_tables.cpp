// Related tables: one companion record per master record, and the picture
// file of a product.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/related_tables.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"

namespace {

bool NotFound(int status)
{
    return status == B_KEY_NOT_FOUND || status == B_END_OF_FILE;
}

bool IsBlank(const char* text, std::size_t width)
{
    for (std::size_t i = 0; i < width && text[i] != '\0'; ++i)
        if (text[i] != ' ')
            return false;
    return true;
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The file through the handle the object keeps (open or lent).
bwps::Table Kept(short handle, int file)
{
    return bwps::Table::Lent(static_cast<bwps::FileNo>(file), static_cast<uint16_t>(handle));
}

// Closes a handle the object opened.
void CloseKept(short handle, int file)
{
    bwps::Table kept;
    kept.Adopt(static_cast<bwps::FileNo>(file), static_cast<uint16_t>(handle));
}

}  // namespace

// ---- CBwRelatedTable ----

CBwRelatedTable::CBwRelatedTable(int masterFileId, int relatedFileId, void* record)
    : pRecord_(record), nMasterFileId_(masterFileId), nRelatedFileId_(relatedFileId)
{
}

CBwRelatedTable::~CBwRelatedTable()
{
    if (bOwnsHandle_ && hHdl_ != kNoHandle)
        CloseKept(hHdl_, nRelatedFileId_);
}

void CBwRelatedTable::Report(int status, int operation) const
{
    if (nRelatedFileId_ >= 0)
        bwps::Status{status, operation, static_cast<bwps::FileNo>(nRelatedFileId_)}.Report();
}

bool CBwRelatedTable::Open()
{
    if (hHdl_ != kNoHandle)
        return true;
    bwps::Table file;
    const bwps::Status s = file.Open(static_cast<bwps::FileNo>(nRelatedFileId_));
    nResult_ = s.status;
    if (!s.Ok()) {
        s.Report();
        return false;
    }
    hHdl_ = static_cast<short>(file.Release());
    bOwnsHandle_ = true;
    bHasCurrent_ = false;
    return true;
}

void CBwRelatedTable::Close()
{
    if (bOwnsHandle_ && hHdl_ != kNoHandle)
        CloseKept(hHdl_, nRelatedFileId_);
    hHdl_ = kNoHandle;
    bOwnsHandle_ = false;
    bHasCurrent_ = false;
}

void CBwRelatedTable::SetHandle(short handle)
{
    if (hHdl_ != kNoHandle)
        return;
    hHdl_ = handle;
    bOwnsHandle_ = false;
    bHasCurrent_ = false;
}

void CBwRelatedTable::PutKey(void* out, const void* key) const
{
    // A code given as a text may be shorter than the key field: never read
    // past its end.
    const std::size_t size = GetKeySize();
    std::memset(out, 0, size);
    if (key != nullptr)
        std::memcpy(out, key, strnlen(static_cast<const char*>(key), size - 1));
}

void CBwRelatedTable::InitDataBuffer(const void* key)
{
    std::memset(pRecord_, 0, GetRecordSize());
    PutKey(pRecord_, key);
}

void CBwRelatedTable::SetDataInfo(const void* record)
{
    if (record != nullptr)
        std::memcpy(pRecord_, record, GetRecordSize());
}

int CBwRelatedTable::TableRead(const void* key, short operation, bool toScratch)
{
    if (key != nullptr) {
        std::memset(aKey_, 0, sizeof aKey_);
        PutKey(aKey_, key);
    }
    if (hHdl_ == kNoHandle) {
        nResult_ = B_FILE_NOT_OPEN;
        return nResult_;
    }
    std::unique_ptr<unsigned char[]> scratch;
    void* target = pRecord_;
    if (toScratch) {
        scratch.reset(new (std::nothrow) unsigned char[GetRecordSize()]);
        if (!scratch) {
            nResult_ = B_DATA_BUFFER_TOO_SHORT;
            return nResult_;
        }
        target = scratch.get();
    }
    nResult_ = Kept(hHdl_, nRelatedFileId_)
                   .Get(operation, aKey_, target, static_cast<int>(GetRecordSize()))
                   .status;
    bHasCurrent_ = nResult_ == 0;
    if (bHasCurrent_)
        std::memcpy(aCurrent_, target, GetKeySize());
    return nResult_;
}

bool CBwRelatedTable::HoldsCurrent() const
{
    return bHasCurrent_ && std::memcmp(aCurrent_, pRecord_, GetKeySize()) == 0;
}

bool CBwRelatedTable::Find(const void* key)
{
    const int status = TableRead(key, B_GET_EQUAL, false);
    if (status == 0)
        return true;
    // The object stays on the key asked for, never on the record read
    // before: a Delete or Save that follows works on this key.
    InitDataBuffer(key);
    if (!NotFound(status))
        Report(status, B_GET_EQUAL);
    return false;
}

bool CBwRelatedTable::ReadFirst()
{
    std::memset(aKey_, 0, sizeof aKey_);
    const int status = TableRead(nullptr, B_GET_FIRST, false);
    if (status != 0 && !NotFound(status))
        Report(status, B_GET_FIRST);
    return status == 0;
}

bool CBwRelatedTable::ReadNext()
{
    const int status = TableRead(nullptr, B_GET_NEXT, false);
    if (status != 0 && !NotFound(status))
        Report(status, B_GET_NEXT);
    return status == 0;
}

bool CBwRelatedTable::TableWrite(bool insert)
{
    const int op = insert ? B_INSERT : B_UPDATE;
    if (hHdl_ == kNoHandle) {
        nResult_ = B_FILE_NOT_OPEN;
        Report(nResult_, op);
        return false;
    }
    bwps::KeyBuffer key;
    nResult_ = Kept(hHdl_, nRelatedFileId_)
                   .Write(op, pRecord_, static_cast<int>(GetRecordSize()), &key)
                   .status;
    bHasCurrent_ = nResult_ == 0;
    if (bHasCurrent_)
        std::memcpy(aCurrent_, pRecord_, GetKeySize());
    if (nResult_ != 0) {
        Report(nResult_, op);
        return false;
    }
    return true;
}

bool CBwRelatedTable::Insert()
{
    return TableWrite(true);
}

bool CBwRelatedTable::Update(bool reread)
{
    if (reread || !HoldsCurrent()) {
        const int status = TableRead(pRecord_, B_GET_EQUAL, true);
        if (status != 0) {
            if (!NotFound(status))
                Report(status, B_GET_EQUAL);
            return false;
        }
    }
    return TableWrite(false);
}

bool CBwRelatedTable::Delete()
{
    // The delete works on the file's current record: position it on the
    // object's own key first, whatever was read before.
    const int status = TableRead(pRecord_, B_GET_EQUAL, true);
    if (NotFound(status))
        return true;
    if (status != 0) {
        Report(status, B_GET_EQUAL);
        return false;
    }
    nResult_ = Kept(hHdl_, nRelatedFileId_).Delete().status;
    bHasCurrent_ = false;
    if (nResult_ != 0) {
        Report(nResult_, B_DELETE);
        return false;
    }
    return true;
}

bool CBwRelatedTable::Save()
{
    if (IsDataEmpty())
        return Delete();
    const int status = TableRead(pRecord_, B_GET_EQUAL, true);
    if (status == 0)
        return TableWrite(false);
    if (NotFound(status))
        return TableWrite(true);
    Report(status, B_GET_EQUAL);
    return false;
}

// ---- CBwProdPictureTable ----

CBwProdPictureTable::CBwProdPictureTable(int folderKind)
    : CBwRelatedTable(bwps::No(bwps::FileNo::Products), bwps::No(bwps::FileNo::ProductPictures),
                      &rec_),
      nFolderKind_(folderKind)
{
    std::memset(&rec_, 0, sizeof rec_);
}

CBwProdPictureTable::~CBwProdPictureTable() = default;

bool CBwProdPictureTable::IsDataEmpty(const void* record) const
{
    const TagProdPicture* r =
        record != nullptr ? static_cast<const TagProdPicture*>(record) : &rec_;
    return IsBlank(r->folder, sizeof r->folder) && IsBlank(r->name, sizeof r->name);
}

char* CBwProdPictureTable::GetFullPath(char* out, std::size_t size) const
{
    if (out == nullptr || size == 0)
        return out;
    out[0] = '\0';
    char name[PICTURE_NAME_SIZE];
    std::snprintf(name, sizeof name, "%.*s", PICTURE_NAME_SIZE - 1, rec_.name);
    FxTrimText(5, name);
    if (name[0] == '\0')
        return out;

    char folder[FOLDER_BUFFER_SIZE + 1] = {};
    switch (nFolderKind_) {
        case PICTURE_OWN_FOLDER:
            std::snprintf(folder, sizeof folder, "%.*s", PICTURE_FOLDER_SIZE - 1, rec_.folder);
            break;
        case PICTURE_NO_FOLDER:
            break;
        case PICTURE_PROGRAM:
            std::snprintf(folder, sizeof folder, "%s", GetProgramPath());
            break;
        case PICTURE_DATA_FILES:
            std::snprintf(folder, sizeof folder, "%s", GetFilesPath());
            break;
        case PICTURE_IMAGES:
            GetImagesPath(bwps::No(bwps::FileNo::ProductPictures), folder);
            break;
        default:
            return out;
    }
    FxTrimText(5, folder);
    const std::size_t length = std::strlen(folder);
    const char* separator = length > 0 && !IsSeparator(folder[length - 1]) ? "/" : "";
    const int written = std::snprintf(out, size, "%s%s%s", folder, separator, name);
    if (written < 0 || static_cast<std::size_t>(written) >= size)
        out[0] = '\0';  // a cut path names another file
    return out;
}

bool CBwProdPictureTable::SetFullPath(const char* path)
{
    if (path == nullptr)
        return false;
    char text[PICTURE_FULL_PATH_SIZE + 1];
    const std::size_t given = strnlen(path, sizeof text);
    if (given >= sizeof text)
        return false;
    std::memcpy(text, path, given + 1);
    FxTrimText(5, text);

    // Drive and folder end at the last separator (or a drive's colon).
    std::size_t split = 0;
    for (std::size_t i = 0; text[i] != '\0'; ++i)
        if (IsSeparator(text[i]) || text[i] == ':')
            split = i + 1;
    const char* name = text + split;
    const bool keepFolder = nFolderKind_ == PICTURE_OWN_FOLDER;
    if (std::strlen(name) >= PICTURE_NAME_SIZE || (keepFolder && split >= PICTURE_FOLDER_SIZE))
        return false;

    std::memset(rec_.folder, 0, sizeof rec_.folder);
    std::memset(rec_.name, 0, sizeof rec_.name);
    if (keepFolder)
        std::memcpy(rec_.folder, text, split);
    std::memcpy(rec_.name, name, std::strlen(name));
    return true;
}
