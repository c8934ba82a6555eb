// The transaction markers of a folder: what makes a transaction over
// several local data files all or nothing (see "Transactions" in recman.h
// and the commit in api.cpp).
//
// A folder holds one marker file, ".recman-tx-markers", of fixed slots
// (kSlotSize bytes each). A process that ends a transaction over several
// files takes a slot of the marker file in the folder of the transaction's
// first file, and holds it (a write lock on the slot's first byte) for its
// life; it writes there the transaction's id and files before the first
// file commits and clears the id after the last one: the commit point.
//
// Slot text: the id (16 hex digits, all zeros when the slot names no
// transaction) and a newline, then the transaction's files, one a line, by
// their paths relative to the marker file's folder, then an empty line;
// NUL bytes after. A slot never written (past the end of the file, or all
// NUL) names no transaction.
//
// The last 16 bytes of a slot hold what the slot's process last finished
// (see "Commit" in api.cpp): the run and count of its last transaction over
// several files that every file took, as a little-endian 64-bit number and
// its complement (all zeros: none yet). Taking a slot writes it whole, so
// a new owner starts with none (what the note said goes on in the slot's
// log, txlog.hpp).
//
// Every data file of the transaction keeps a row naming its marker by the
// path relative to the data file's own folder and the slot
// ("<path>#<slot>"): a folder moved or copied with its marker file finds
// the marker that came with it, never another folder's. The marker file is
// never removed while the folder is in use; slots of processes that ended
// are taken again.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace recman {

constexpr const char* kMarkerName = ".recman-tx-markers";
constexpr off_t kSlotSize = 16384;
constexpr int kMaxSlots = 4096;

inline off_t slotOffset(int slot)
{
    return off_t(slot) * kSlotSize;
}

// The folder of a path, resolved (symbolic links and "..": two spellings of
// one folder give the same text); made absolute lexically when the folder
// cannot be resolved.
std::string folderOf(const std::string& path);
// The path of `to` as seen from the folder `from` (both absolute).
std::string relativePath(const std::string& from, const std::string& to);
// `rel` taken from the folder `from`, "." and ".." folded in.
std::string joinPath(const std::string& from, const std::string& rel);

// What a data file's row names: "<path relative to the file's folder>#<slot>".
std::string markerRef(const std::string& fileFolder, const std::string& marker, int slot);
// The marker path (from the file's folder) and slot of a row; false when
// the text is no reference of this form.
bool parseMarkerRef(const std::string& fileFolder, const std::string& ref, std::string& marker,
                    int& slot);

struct Slot {
    int64_t txid = 0;                // 0: no transaction
    std::vector<std::string> files;  // relative to the marker file's folder
};

// 0 or a status (a slot the file does not reach names no transaction).
int readSlot(int fd, int slot, Slot& out);
// Writes the slot's text (with `whole`, the slot's every byte, so that later
// writes to it never need new room on the disk) and syncs it; 0 or a status
// (41 when the files do not fit in a slot, 18 when the disk is full, 2 for
// another failed write or sync).
int writeSlot(int fd, int slot, const Slot& text, bool whole = false);
// Writes zeros over the slot's id and syncs it (with `sync`); 0 or a status.
int clearSlot(int fd, int slot, bool sync = true);

// Notes `done` (> 0) as the last transaction of the slot every file took;
// not synced (it only tells what a process ended, for files later copied
// without the folder's logs); 0 or a status.
int writeSlotDone(int fd, int slot, int64_t done);
// What the slot of the marker file `marker` notes as done; 0 when nothing,
// or when the note or the file cannot be read.
int64_t slotDone(const std::string& marker, int slot);
int64_t slotDone(int fd, int slot);

// The state of transaction `txid` as its marker tells it.
enum class TxState {
    Committed,     // the marker names another transaction or none
    Running,       // its process still runs (holds the slot)
    Dead,          // its process died between the commits of its files
    Unresolvable,  // the marker cannot be found or read
};
TxState markerTxState(const std::string& marker, int slot, int64_t txid);

}  // namespace recman
