// Related tables: the one companion record that a master record can have in
// another file, keyed by the master record's code. CBwRelatedTable opens the
// related file and finds, reads, inserts, updates, saves and deletes the
// record behind a code (bwps/companion_table.h); CBwProdPictureTable keeps
// the picture file of a product (BPOSPBMP.DB) and shows it as one full path.
#ifndef BWPS_RELATED_TABLES_H
#define BWPS_RELATED_TABLES_H

#include <cstddef>

#include "bwps/companion_table.h"
#include "bwps/export.h"
#include "bwps/records/pictures.h"

class BWPS_EXPORT CBwRelatedTable : public bwps::CompanionTable {
public:
    ~CBwRelatedTable() override;
    // Bytes of the key at the record's start, and of the whole record.
    virtual std::size_t GetKeySize() const = 0;
    virtual std::size_t GetRecordSize() const = 0;
    // Whether the given record (null: the object's own) holds nothing
    // worth storing.
    virtual bool IsDataEmpty(const void* record = nullptr) const = 0;

    // Open, Close, the walk (ReadFirst, ReadNext), Insert, Update, Delete,
    // Save, TableWrite and the handle are the companion table's.

    // Clears the record and puts the key at its start. A key is text: at
    // most GetKeySize() - 1 characters are taken, up to its NUL.
    void InitDataBuffer(const void* key);
    // Copies a whole record in.
    void SetDataInfo(const void* record);
    void* GetDataInfo() { return Record(); }

    // Get equal by the key: true when found. Not found (4, 9) answers false
    // without a report and leaves the object on an empty record of that
    // key; other statuses are reported.
    bool Find(const void* key);

    // The read behind the finders: with a key, the key buffer is cleared and
    // the key put into it; into the object's record or a scratch record
    // made for the call (status 22 when it cannot be made). The status is
    // kept and returned.
    int TableRead(const void* key, short operation, bool toScratch);

    int GetRelatedFileId() const { return FileId(); }

protected:
    CBwRelatedTable(int masterFileId, int relatedFileId, void* record);

private:
    std::size_t KeyWidth() const final { return GetKeySize(); }
    std::size_t RecordWidth() const final { return GetRecordSize(); }
    // The key text up to its NUL, NUL-padded.
    void PutKey(char* field, const char* code) const final;
    bool Empty() const final { return IsDataEmpty(); }
};

// Folder kinds of a picture's full path.
enum PictureFolderKind {
    PICTURE_OWN_FOLDER = 1,  // the folder kept in the record
    PICTURE_NO_FOLDER = 2,   // the file name alone
    PICTURE_PROGRAM = 3,     // the program folder
    PICTURE_DATA_FILES = 4,  // the data-files folder
    PICTURE_IMAGES = 5       // the company's images folder
};

// Longest full path: a folder, its separator and a file name.
enum {
    PICTURE_FULL_PATH_SIZE = PICTURE_FOLDER_SIZE + PICTURE_NAME_SIZE + 1
};

// The picture file of a product (master file 20) in BPOSPBMP.DB (74).
// The product editor's object keeps the images folder (kind 5): only the
// file name is stored.
class BWPS_EXPORT CBwProdPictureTable : public CBwRelatedTable {
public:
    explicit CBwProdPictureTable(int folderKind = PICTURE_IMAGES);
    ~CBwProdPictureTable() override;
    std::size_t GetKeySize() const override { return PICTURE_CODE_SIZE; }
    std::size_t GetRecordSize() const override { return sizeof(TagProdPicture); }
    // Empty when both folder and file name are blank.
    bool IsDataEmpty(const void* record = nullptr) const override;

    // The full path into out (size bytes): the kind's folder with one
    // separator and the file name; the name alone for kind 2. Empty when
    // the record has no file name, the kind is unknown or the path does not
    // fit. Answers out.
    virtual char* GetFullPath(char* out, std::size_t size) const;
    // Splits a path into folder and file name (with its extension). Kind 1
    // keeps the folder in the record, every other kind clears it. False,
    // leaving the record as it was, without a path or when the folder or the
    // name does not fit its field.
    virtual bool SetFullPath(const char* path);

    int GetFolderKind() const { return nFolderKind_; }
    TagProdPicture& Record() { return rec_; }

private:
    TagProdPicture rec_;
    int nFolderKind_;
};

#endif
