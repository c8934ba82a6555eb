// The one record a master record can have in a companion file.
#include "bwps/companion_table.h"

#include <cstring>
#include <memory>
#include <new>

#include "bwps/files.h"
#include "bwps/table.h"
#include "recman.h"

namespace {

// Keeps one fixed-width record of a companion file for a master record, in a buffer the subclass
// supplies (pRecord_), whose leading KeyWidth bytes serve as its key. The handle is either opened
// and owned here (Open) or lent by a caller (SetHandle); only an owned handle is closed. Each read
// stores its key in aKey_, and after a read or write aCurrent_ keeps the key the file now stands
// on. Delete and Save, and Update when needed, read the record's own key into scratch first, so
// the file is positioned without overwriting the edited buffer. Save deletes an Empty record,
// updates one on file and inserts otherwise.
bool NotFound(int status)
{
    return status == B_KEY_NOT_FOUND || status == B_END_OF_FILE;
}

// The file through the handle the object keeps (open or lent).
bwps::Table Kept(short handle, int file)
{
    // The Table wraps the handle without taking it, so the handle stays open when the temporary
    // goes.
    return bwps::Table::Lent(static_cast<bwps::FileNo>(file), static_cast<uint16_t>(handle));
}

// Closes a handle the object opened.
void CloseKept(short handle, int file)
{
    // Adopt gives the Table the handle, which is closed when kept goes out of scope.
    bwps::Table kept;
    kept.Adopt(static_cast<bwps::FileNo>(file), static_cast<uint16_t>(handle));
}

}  // namespace

namespace bwps {

CompanionTable::CompanionTable(int masterFileId, int fileId, void* record, void* scratch)
    : pRecord_(record), pScratch_(scratch), nMasterFileId_(masterFileId), nFileId_(fileId)
{
}

CompanionTable::~CompanionTable()
{
    // The destructor runs after the subclass's record is gone: only the
    // handle is touched here.
    if (bOwnsHandle_ && hHdl_ != kNoHandle)
        CloseKept(hHdl_, nFileId_);
}

void CompanionTable::Report(int status, int operation) const
{
    // A negative file id stays silent.
    if (nFileId_ >= 0)
        Status{status, operation, static_cast<FileNo>(nFileId_)}.Report();
}

bool CompanionTable::Open()
{
    // A handle already held, owned or lent, is kept as it is.
    if (hHdl_ != kNoHandle)
        return true;
    if (nFileId_ < 0) {
        // A negative file id fails with B_FILE_NOT_OPEN and no report.
        nResult_ = B_FILE_NOT_OPEN;
        return false;
    }
    Table file;
    const Status s = file.Open(static_cast<FileNo>(nFileId_));
    nResult_ = s.status;
    if (!s.Ok()) {
        s.Report();
        return false;
    }
    // Release takes the handle from the Table, so its destructor does not close it.
    hHdl_ = static_cast<short>(file.Release());
    bOwnsHandle_ = true;
    bHasCurrent_ = false;
    return true;
}

void CompanionTable::Close()
{
    if (bOwnsHandle_ && hHdl_ != kNoHandle)
        CloseKept(hHdl_, nFileId_);
    // A lent handle is only forgotten, never closed.
    hHdl_ = kNoHandle;
    bOwnsHandle_ = false;
    bHasCurrent_ = false;
}

void CompanionTable::SetHandle(short handle)
{
    // A handle already held is not replaced.
    if (hHdl_ != kNoHandle)
        return;
    hHdl_ = handle;
    bOwnsHandle_ = false;
    bHasCurrent_ = false;
}

void CompanionTable::Reset(const char* key)
{
    // Zeroes RecordWidth bytes; a null key leaves the key zero as well.
    std::memset(pRecord_, 0, RecordWidth());
    if (key != nullptr)
        PutKey(static_cast<char*>(pRecord_), key);
}

void CompanionTable::Recode(const char* code)
{
    PutKey(static_cast<char*>(pRecord_), code);
}

void CompanionTable::CopyIn(const void* record)
{
    if (record != nullptr)
        std::memcpy(pRecord_, record, RecordWidth());
}

int CompanionTable::Read(const char* key, unsigned short operation, bool toScratch)
{
    // A null key reuses aKey_ from the last read, which GET_NEXT needs in order to continue.
    if (key != nullptr) {
        std::memset(aKey_, 0, sizeof aKey_);
        PutKey(aKey_, key);
    }
    if (hHdl_ == kNoHandle) {
        nResult_ = B_FILE_NOT_OPEN;
        return nResult_;
    }
    std::unique_ptr<unsigned char[]> made;
    void* target = pRecord_;
    // Reading into the scratch buffer, or into a buffer freed on return, positions the file
    // without touching the edited record. An allocation failure answers B_DATA_BUFFER_TOO_SHORT.
    if (toScratch) {
        target = pScratch_;
        if (target == nullptr) {
            made.reset(new (std::nothrow) unsigned char[RecordWidth()]);
            if (!made) {
                nResult_ = B_DATA_BUFFER_TOO_SHORT;
                return nResult_;
            }
            target = made.get();
        }
    }
    nResult_ =
        Kept(hHdl_, nFileId_).Get(operation, aKey_, target, static_cast<int>(RecordWidth())).status;
    // A get position answers the position, not a record: the file stays
    // where it was.
    if (operation % 100 != B_GET_POSITION) {
        bHasCurrent_ = nResult_ == 0;
        if (bHasCurrent_)
            std::memcpy(aCurrent_, target, KeyWidth());
    }
    return nResult_;
}

int CompanionTable::ReadOwnKey()
{
    return Read(static_cast<const char*>(pRecord_), B_GET_EQUAL, true);
}

bool CompanionTable::HoldsCurrent() const
{
    // False after a failed read or write, or once the record's key has changed (Recode, Reset)
    // since then.
    return bHasCurrent_ && std::memcmp(aCurrent_, pRecord_, KeyWidth()) == 0;
}

bool CompanionTable::FindKey(const char* key)
{
    const int status = Read(key, B_GET_EQUAL, false);
    if (status == 0)
        return true;
    // The object stays on the key asked for, never on the record read
    // before: a Delete or Save that follows works on this key.
    Reset(key);
    // A missing key is a plain false; other errors are reported.
    if (!NotFound(status))
        Report(status, B_GET_EQUAL);
    return false;
}

bool CompanionTable::ReadFirst()
{
    std::memset(aKey_, 0, sizeof aKey_);
    const int status = Read(nullptr, B_GET_FIRST, false);
    if (status != 0 && !NotFound(status))
        Report(status, B_GET_FIRST);
    return status == 0;
}

bool CompanionTable::ReadNext()
{
    const int status = Read(nullptr, B_GET_NEXT, false);
    if (status != 0 && !NotFound(status))
        Report(status, B_GET_NEXT);
    return status == 0;
}

bool CompanionTable::TableWrite(bool insert)
{
    const int op = insert ? B_INSERT : B_UPDATE;
    if (hHdl_ == kNoHandle) {
        nResult_ = B_FILE_NOT_OPEN;
        Report(nResult_, op);
        return false;
    }
    KeyBuffer key;
    nResult_ =
        Kept(hHdl_, nFileId_).Write(op, pRecord_, static_cast<int>(RecordWidth()), &key).status;
    // A successful write leaves the file on this key, so an Update that follows needs no reread.
    bHasCurrent_ = nResult_ == 0;
    if (bHasCurrent_)
        std::memcpy(aCurrent_, pRecord_, KeyWidth());
    if (nResult_ != 0) {
        Report(nResult_, op);
        return false;
    }
    return true;
}

bool CompanionTable::Insert()
{
    return TableWrite(true);
}

bool CompanionTable::Update(bool reread)
{
    // Rereads when asked, or when the file may stand on another key. A missing record gives false
    // without a report.
    if (reread || !HoldsCurrent()) {
        const int status = ReadOwnKey();
        if (status != 0) {
            if (!NotFound(status))
                Report(status, B_GET_EQUAL);
            return false;
        }
    }
    return TableWrite(false);
}

bool CompanionTable::Delete()
{
    // The delete works on the file's current record: position it on the
    // object's own key first, whatever was read before.
    const int status = ReadOwnKey();
    // Nothing on file to delete counts as success.
    if (NotFound(status))
        return true;
    if (status != 0) {
        Report(status, B_GET_EQUAL);
        return false;
    }
    nResult_ = Kept(hHdl_, nFileId_).Delete().status;
    bHasCurrent_ = false;
    if (nResult_ != 0) {
        Report(nResult_, B_DELETE);
        return false;
    }
    return true;
}

bool CompanionTable::Save()
{
    if (Empty())
        return Delete();
    const int status = ReadOwnKey();
    // On file: update. Not found: insert. Any other read error is reported.
    if (status == 0)
        return TableWrite(false);
    if (NotFound(status))
        return TableWrite(true);
    Report(status, B_GET_EQUAL);
    return false;
}

}  // namespace bwps
