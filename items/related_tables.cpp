// Related tables: one companion record per master record, and the picture
// file of a product.
#include <cstdio>
#include <cstring>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/related_tables.h"
#include "fx.h"

namespace {

// A field of blanks up to its NUL or its width.
bool IsBlank(const char* text, std::size_t width)
{
    // A field is blank when nothing remains after trailing blanks are trimmed within its width, so
    // all-blank and empty fields both count.
    return bwps::text::FieldTrimRight(text, width).empty();
}

bool IsSeparator(char c)
{
    // Both slash kinds split a path, whichever one it was typed with.
    return c == '/' || c == '\\';
}

}  // namespace

// ---- CBwRelatedTable ----

CBwRelatedTable::CBwRelatedTable(int masterFileId, int relatedFileId, void* record)
    : CompanionTable(masterFileId, relatedFileId, record, nullptr)
{
}

CBwRelatedTable::~CBwRelatedTable() = default;

void CBwRelatedTable::PutKey(char* field, const char* code) const
{
    // A code given as a text may be shorter than the key field: never read
    // past its end.
    const std::size_t size = GetKeySize();
    // The whole key field is zeroed first, so a short code ends up NUL-padded and the last byte
    // always stays a terminator.
    std::memset(field, 0, size);
    std::memcpy(field, code, strnlen(code, size - 1));
}

void CBwRelatedTable::InitDataBuffer(const void* key)
{
    Reset(static_cast<const char*>(key));
}

void CBwRelatedTable::SetDataInfo(const void* record)
{
    CopyIn(record);
}

int CBwRelatedTable::TableRead(const void* key, short operation, bool toScratch)
{
    // Adapts the untyped interface to CompanionTable, passing the key as text and the operation as
    // unsigned.
    return Read(static_cast<const char*>(key), static_cast<unsigned short>(operation), toScratch);
}

bool CBwRelatedTable::Find(const void* key)
{
    return FindKey(static_cast<const char*>(key));
}

// ---- CBwProdPictureTable ----

CBwProdPictureTable::CBwProdPictureTable(int folderKind)
    : CBwRelatedTable(bwps::No(bwps::FileNo::Products), bwps::No(bwps::FileNo::ProductPictures),
                      &rec_),
      nFolderKind_(folderKind)
{
    // Zeroed so that a new table reads as empty to IsDataEmpty until a record is copied in.
    std::memset(&rec_, 0, sizeof rec_);
}

CBwProdPictureTable::~CBwProdPictureTable() = default;

bool CBwProdPictureTable::IsDataEmpty(const void* record) const
{
    // A null record means the table's own record is checked.
    const TagProdPicture* r =
        record != nullptr ? static_cast<const TagProdPicture*>(record) : &rec_;
    return IsBlank(r->folder, sizeof r->folder) && IsBlank(r->name, sizeof r->name);
}

// Joins folder, separator and name. The result is empty when the name is blank, the folder kind is
// unknown or the path does not fit in size.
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
    // A slash is added only between a non-empty folder and the name, and only when the folder does
    // not already end in one. Folder pics with name a.jpg gives pics/a.jpg; an empty folder gives
    // a.jpg.
    const char* separator = length > 0 && !IsSeparator(folder[length - 1]) ? "/" : "";
    const int written = std::snprintf(out, size, "%s%s%s", folder, separator, name);
    if (written < 0 || static_cast<std::size_t>(written) >= size)
        out[0] = '\0';  // a cut path names another file
    return out;
}

// Splits a path into folder and name and stores them. Returns false, with the record unchanged,
// for a null or overlong path or for a part too wide for its field. Only the own-folder kind keeps
// the folder; other kinds store just the name.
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
