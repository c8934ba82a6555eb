// The one record that a master record can have in a companion file, keyed
// by the master record's code: the file kept open (or lent) on one handle,
// the finders, and the writes of the record the object holds. The related
// tables (bwps/related_tables.h) and the user-defined-field data
// (bwps/udf.h) are built on it; each says how its code goes into the key
// field and when its record is empty.
//
// Writes go through the record manager on the object's handle, so a caller
// that has begun a record-manager transaction (a master record's delete)
// takes the companion's write into it.
#ifndef BWPS_COMPANION_TABLE_H
#define BWPS_COMPANION_TABLE_H

#include <cstddef>

#include "bwps/export.h"

namespace bwps {

class BWPS_EXPORT CompanionTable {
public:
    virtual ~CompanionTable();

    // Opens the object's file when closed; a failure is reported and leaves
    // it closed. An object without a file (file id -1) does not open.
    bool Open();
    // Closes the file when the object opened it; a handle lent by SetHandle
    // is only forgotten, never closed.
    void Close();
    bool IsOpen() const { return hHdl_ != kNoHandle; }

    // The walk over the file in key order. Not found (4, 9) answers false
    // without a report; other statuses are reported.
    bool ReadFirst();
    bool ReadNext();

    bool Insert();
    // Update of the record of the object's key. With reread, or when the
    // file's current record is not that key's, the record is read again by
    // its key first (into the scratch record); false when that fails.
    bool Update(bool reread);
    // Deletes the record of the object's key; a key without a record
    // counts as success.
    bool Delete();
    // An empty record is deleted; otherwise updated when the key's record
    // exists, inserted when it does not.
    bool Save();
    // Insert or update of the object's record; a failure is reported.
    bool TableWrite(bool insert);

    // Get equal by a code given as text: true when found. Not found (4, 9)
    // answers false without a report and leaves the object on an empty
    // record of that code; other statuses are reported.
    bool FindKey(const char* code);
    // Clears the record; with a code, puts it into the key field.
    void Reset(const char* code);
    // Puts a code into the key field and keeps the rest of the record: a
    // record started before its master's code was typed.
    void Recode(const char* code);

    int GetResult() const { return nResult_; }
    short GetHandle() const { return hHdl_; }
    // Takes a handle (lent by the caller) only while the object has none.
    void SetHandle(short handle);
    int GetMasterFileId() const { return nMasterFileId_; }

    static constexpr short kNoHandle = -1;

protected:
    // record: the subclass's file record (key first). scratch: a record of
    // the same length for the reads that must leave it alone; without one,
    // each such read makes its own.
    CompanionTable(int masterFileId, int fileId, void* record, void* scratch);
    CompanionTable(const CompanionTable&) = delete;
    CompanionTable& operator=(const CompanionTable&) = delete;

    // Bytes of the key field at the record's start (NUL included), and of
    // the whole record.
    virtual std::size_t KeyWidth() const = 0;
    virtual std::size_t RecordWidth() const = 0;
    // Fills a key field of KeyWidth() bytes with a code given as text.
    virtual void PutKey(char* field, const char* code) const = 0;
    // Whether the object's record holds nothing worth storing.
    virtual bool Empty() const = 0;

    // The read behind the finders: with a key, the key buffer is cleared and
    // the key put into it; into the object's record or the scratch record
    // (status 22 when one cannot be made). The status is kept and returned.
    int Read(const char* key, unsigned short operation, bool toScratch);
    void CopyIn(const void* record);

    void* Record() const { return pRecord_; }
    int FileId() const { return nFileId_; }

private:
    bool HoldsCurrent() const;
    // The record of the object's key read into the scratch record.
    int ReadOwnKey();
    void Report(int status, int operation) const;

    void* pRecord_;
    void* pScratch_;
    int nMasterFileId_;
    int nFileId_;
    short hHdl_ = kNoHandle;
    bool bOwnsHandle_ = false;
    char aKey_[255] = {};
    int nResult_ = 0;
    // Key of the file's current record when the last read or write of this
    // object left the file on it.
    char aCurrent_[255] = {};
    bool bHasCurrent_ = false;
};

}  // namespace bwps

#endif
