// The client calls: handles, positioning, reads, writes, locks, file and
// key specifications.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "keys.hpp"
#include "pgstore.hpp"
#include "recman.h"
#include "recman_copy.h"
#include "recman_file_id.h"
#include "recman_index.h"
#include "recman_pages.h"
#include "recman_testing.h"
#include "store.hpp"

using namespace recman;

namespace {

// Records are locked across processes with open-file-description locks on
// one byte per position (kLockBase + position, store.hpp), far above the
// bytes SQLite locks (around 1 GiB) so that the two never meet. The kernel
// drops them when the process dies.

constexpr int kMaxRecordLength = 1 << 24;
constexpr int kMaxKeys = 119;
constexpr int kAheadRows = 4096;
constexpr int kAheadBytes = 512 * 1024;

struct Handle {
    uint16_t id = 0;
    std::shared_ptr<Store> file;
    int keyNo = 0;
    int second = 0;
    // Logical position: the record the handle stands on (or stood on, when
    // it was deleted), as its encoded key under `posKey` and its position.
    bool positioned = false;
    int posKey = -1;
    std::string curEnc;
    uint32_t curPos = 0;
    std::vector<uint8_t> curData;  // that record as last seen
    // When set, curEnc and curData are not filled in yet: the record is the
    // row read ahead at aheadAt - 1, copied only when something needs it
    // (see settle), so that a run of get next copies each record once.
    bool curLazy = false;
    // Current record, for update and delete.
    bool hasCurrent = false;
    // Its writes inside a transaction may be sent later (RecmanDeferWrites).
    bool deferWrites = false;
    int64_t curVer = 0;
    // What the last read gave: bytes returned and whether the stored record
    // was longer (then an update keeps the part the caller never saw).
    int lastLength = 0;
    bool lastTruncated = false;
    // Rows read ahead for a run of sequential reads.
    RowSet ahead;
    size_t aheadAt = 0;
    int aheadOp = -1;
    Snapshot aheadSnap{};
    int runOp = -1;
    int runLength = 0;
    // Room kept from one call to the next, so that a read allocates nothing
    // once the handle has read a record or two: the rows a search found,
    // the record read by its position or again under a lock, encoded keys.
    RowSet found;
    Row one, fresh;
    std::string keyEnc, recEnc;
    // The same for a write: the record written and its keys.
    std::vector<uint8_t> rec;
    std::vector<std::string> encs;
    std::vector<bool> changed;
    // What the last get-many from a key, or the last step of a walk by key,
    // of a local file read past the records it gave: the rows at or after
    // (`keptAfter`: after) `keptFrom` in key `keptKey`, to the end of the
    // file when `keptAll`, for a later read from a key among them while the
    // file is unchanged since (`keptSign`). This process's own updates that
    // leave the rows' order alone are taken into the sign: the rows before
    // `keptValidFrom` (one such update wrote it or a row before it) are no
    // longer given.
    RowSet kept;
    std::string keptFrom;
    int keptKey = -1;  // -1: none kept
    bool keptAfter = false;
    bool keptAll = false;
    size_t keptValidFrom = 0;
    Snapshot keptSign{};
    int walkRun = 0;  // steps of a walk by key in a row
    // The rows the get-many reads with positions gave, from the last from
    // a key on, each as read (RecmanCurrentAsRead).
    RowSet given;
    // Locks held.
    bool hasSingle = false;
    uint32_t single = 0;
    std::set<uint32_t> multi;
};

// The process transaction (BtrTransaction): the files it wrote, in the
// order of their first write, and the record locks taken inside it.
struct Tx {
    bool active = false;
    bool savepoint = false;  // a savepoint is set (BtrSavepoint)
    int64_t id = 0;
    std::vector<std::shared_ptr<Store>> files;
    std::vector<std::pair<std::shared_ptr<Store>, uint32_t>> locks;
    // What a look over all the record locks of a local file found, and when
    // (freeOfOtherLocks).
    struct Look {
        const Store* file;
        bool free;
        int64_t at;
    };
    std::vector<Look> looks;
};

// The marker file of a folder as this process holds it (marker.hpp): the
// slot it took at its first transaction over several files whose first
// file is in that folder, locked while it lives.
struct FolderMarker {
    std::string folder;
    std::string path;
    int fd = -1;
    int slot = -1;     // -1: none held
    int logFd = -1;    // the slot's log (txlog.hpp)
    off_t logEnd = 0;  // where its records end
    // This holder's transactions there: the run of the slot's log (the high
    // 32 bits) and a count (the low ones), in each file's "txrun" and, once
    // every file took one, in the slot's note (marker.hpp).
    int64_t run = 0;
    // The files whose commits it holds, until they are synced.
    std::vector<std::weak_ptr<Store>> dirty;
    // The folders with which a transaction its log holds was shared: their
    // logs are emptied together with this one (checkpointLog).
    std::vector<FolderMarker*> shared;
    // A log that shared a transaction with a log let go after a failed
    // commit is never emptied here: the next open of that log's files needs
    // it to tell that the transaction committed.
    bool keepLog = false;
};

// Whether the log of `m` is to be emptied (its files synced first, see
// "Commit"): once it holds 64 MiB, or its share of the room left on its
// disk (store.hpp).
bool logFull(const FolderMarker& m)
{
    return m.logEnd >= off_t(kLogLeastBytes) &&
           m.logEnd >= off_t(shareOfRoom(m.logFd, kLogLeastBytes, kLogMostBytes, kLogRoomShare));
}

struct State {
    std::map<uint16_t, std::unique_ptr<Handle>> handles;
    Tx tx;
    std::list<FolderMarker> markers;  // never moved: the commit keeps pointers
    // The file that made the last transaction call fail (its commit, its
    // sync, putting it back, or the marker); empty when none did.
    std::string failedFile;
    // The last transaction end failed after every folder's log took the
    // transaction: the files that could not take it take it at their next
    // open (RecmanTransactionStands).
    bool failedStands = false;
    // Handles found lately, by the low bits of their ids, so that the calls
    // of a sale, which go round a dozen files, skip the search; an entry is
    // cleared when its handle goes away.
    struct Found {
        uint16_t id = 0;
        Handle* handle = nullptr;
    };
    static constexpr size_t kFound = 64;
    std::array<Found, kFound> found{};
    std::map<std::string, std::weak_ptr<Store>> files;  // by Store::ident
    uint16_t nextHandle = 1;
    uint8_t client[RECMAN_CLIENT_BLOCK] = {};
    std::mt19937_64 rng{std::random_device{}()};
    // While a group of updates is made (RecmanUpdateMany): ranges of
    // positions of a local file on which no other process held a lock when
    // the group began, so that its updates there look no further.
    struct FreeRange {
        const Store* file;
        uint32_t first, last;
    };
    std::vector<FreeRange> lockFree;
};

void closeAllAtExit();

bool forked = false;
void markForked()
{
    forked = true;
}

State& state()
{
    // Never destroyed (handles may still be closed by other exit code); at a
    // normal exit every file is closed, so that each is one whole file again
    // (SQLite folds its -wal file back in when the last connection closes).
    static State* s = [] {
        std::atexit(closeAllAtExit);
        ::pthread_atfork(nullptr, nullptr, markForked);
        auto* st = new State;
        recman::openHere = [st](dev_t d, ino_t i) -> std::shared_ptr<File> {
            auto it = st->files.find(localIdent(d, i));
            if (it == st->files.end())
                return nullptr;
            std::shared_ptr<Store> f = it->second.lock();
            return f && f->local() ? std::static_pointer_cast<File>(f) : nullptr;
        };
        recman::slotHere = [st](const std::string& folder) {
            if (forked)
                return -1;  // the parent's slot, not this process's
            for (const FolderMarker& m : st->markers)
                if (m.folder == folder)
                    return m.logFd >= 0 ? m.slot : -1;
            return -1;
        };
        return st;
    }();
    return *s;
}

// The folder of a path resolved, so that two spellings of one path compare
// equal; the name itself is kept (it may not exist yet).
std::string canonical(const char* path)
{
    std::string p(path);
    const size_t slash = p.rfind('/');
    const std::string dir =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
    const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    char buf[PATH_MAX];
    if (!::realpath(dir.c_str(), buf))
        return p;
    return std::string(buf) + "/" + name;
}

// True when a file that was open under this path has been replaced (deleted
// or renamed over) while its handles stay open: SQLite names its -wal and
// -shm files after the path, so the new file must wait until they close.
bool replacedWhileOpen(const std::string& canon, dev_t dev, ino_t ino)
{
    for (auto& [id, w] : state().files) {
        auto f = w.lock();
        if (f && f->local() && f->canon == canon && f->ident != localIdent(dev, ino))
            return true;
    }
    return false;
}

// A forked child must not use its parent's connections or lock descriptors:
// it forgets them (without closing, which would disturb the parent's locks).
// The child is told by a fork handler (registered with the state, before
// any handle exists), so that no call pays for a getpid().
void forgetInherited()
{
    forked = false;
    State& s = state();
    // Kept, never closed: closing would let SQLite checkpoint the parent's
    // files under it.
    static auto* inherited = new std::vector<std::shared_ptr<Store>>;
    for (auto& [id, h] : s.handles)
        inherited->push_back(std::move(h->file));
    for (auto& f : s.tx.files)
        inherited->push_back(std::move(f));
    for (auto& [f, pos] : s.tx.locks)
        inherited->push_back(std::move(f));
    s.tx = Tx();
    recman::processTxActive = false;
    recman::readTxFiles.clear();  // the parent's read transactions, not ended here
    // a child draws transaction ids of its own, not its parent's sequence
    s.rng.seed(std::random_device{}() ^ (uint64_t(::getpid()) << 32) ^ uint64_t(nowMs()));
    for (FolderMarker& m : s.markers) {
        if (m.fd >= 0)
            ::close(m.fd);  // the parent's: its locks stay with the parent
        if (m.logFd >= 0)
            ::close(m.logFd);
    }
    s.markers.clear();
    s.handles.clear();
    s.found.fill({});
    s.files.clear();
    pgForgetInherited();
}

inline void checkFork()
{
    if (__builtin_expect(forked, false))
        forgetInherited();
}

Handle* getHandle(uint16_t id)
{
    checkFork();
    State& s = state();
    State::Found& seen = s.found[id % State::kFound];
    if (seen.handle && seen.id == id)
        return seen.handle;
    auto it = s.handles.find(id);
    if (it == s.handles.end())
        return nullptr;
    seen = {id, it->second.get()};
    return seen.handle;
}

// ---- record locks ------------------------------------------------------

inline int osLock(Store& f, uint32_t pos, bool wait)
{
    return f.recordLock(pos, wait);
}
inline void osUnlock(Store& f, uint32_t pos)
{
    f.recordUnlock(pos);
}
inline bool osLockedElsewhere(Store& f, uint32_t pos)
{
    return f.recordLockedElsewhere(pos);
}

void releaseLock(Handle& h, uint32_t pos)
{
    Store& f = *h.file;
    auto it = f.locks.find(pos);
    if (it != f.locks.end() && it->second.handle != 0) {
        // a lock taken inside a transaction is held to its end
        if (it->second.handle == h.id && !(it->second.tx && state().tx.active)) {
            f.locks.erase(it);
            osUnlock(f, pos);
        }
    }
    if (h.hasSingle && h.single == pos)
        h.hasSingle = false;
    h.multi.erase(pos);
}

void releaseAll(Handle& h)
{
    if (h.hasSingle)
        releaseLock(h, h.single);
    while (!h.multi.empty())
        releaseLock(h, *h.multi.begin());
}

uint16_t idOf(const Handle& h)
{
    return h.id;
}

Handle* handleById(uint16_t id);

// A lock that the process's transaction keeps after the handle that took it
// let it go (released, or the handle closed): it guards the transaction's
// writes against other processes, and is this process's own, so any of its
// handles may take it over until the transaction ends.
bool heldOnlyForTx(Store& f, uint32_t pos, const LockEntry& e)
{
    if (!e.tx || !state().tx.active)
        return false;
    const Handle* owner = handleById(e.handle);
    return !(owner && owner->file.get() == &f &&
             ((owner->hasSingle && owner->single == pos) || owner->multi.count(pos)));
}

// Takes a lock of a record for a handle: 0, 84 (held elsewhere, no wait) or
// 78 (held by another handle of this process and the caller would wait:
// nobody could ever release it). With `fresh`, the record as it is once
// locked may come with the lock (`*read` tells).
int acquire(Handle& h, uint32_t pos, bool multi, bool wait, bool* held = nullptr,
            Row* fresh = nullptr, bool* found = nullptr, bool* read = nullptr)
{
    Store& f = *h.file;
    const uint16_t me = idOf(h);
    auto it = f.locks.find(pos);
    if (held)
        *held = it != f.locks.end() && it->second.handle == me;
    if (it != f.locks.end() && it->second.handle != me && heldOnlyForTx(f, pos, it->second))
        it->second.handle = me;
    if (it != f.locks.end() && it->second.handle != me)
        return wait ? B_DEADLOCK : B_RECORD_IN_USE;
    if (it == f.locks.end()) {
        const int st =
            fresh ? f.recordLockRead(pos, wait, *fresh, *found, *read) : osLock(f, pos, wait);
        if (st)
            return st;
        Tx& tx = state().tx;
        f.locks[pos] = LockEntry{me, multi, tx.active};
        if (tx.active)
            tx.locks.emplace_back(h.file, pos);
    } else if (multi && !it->second.multi) {
        it->second.multi = true;
    }
    if (multi) {
        if (h.hasSingle && h.single == pos)
            h.hasSingle = false;
        h.multi.insert(pos);
    } else if (!h.multi.count(pos)) {
        // a new single-record lock replaces the previous one
        if (h.hasSingle && h.single != pos)
            releaseLock(h, h.single);
        h.hasSingle = true;
        h.single = pos;
    }
    return 0;
}

// Inside a transaction, one look over every record lock of a local file
// stands, for a short while, for the look before each update of its
// records: when no other process held any, the updates that follow need
// none of their own. A lock another process takes after the look is missed
// by an update made before that while is over, as a lock taken after an
// update and before its transaction's end is missed by any look (a posting
// batch lasts that long at most); where another process holds a lock, each
// record is looked at as before.
constexpr int64_t kLookStandsMs = 50;

bool freeOfOtherLocks(Store& f)
{
    Tx& tx = state().tx;
    if (!tx.active || !f.local())
        return false;
    const int64_t now = nowMs();
    auto it = std::find_if(tx.looks.begin(), tx.looks.end(),
                           [&f](const Tx::Look& l) { return l.file == &f; });
    if (it != tx.looks.end() && now - it->at <= kLookStandsMs)
        return it->free;
    const bool free = !static_cast<File&>(f).recordsLockedElsewhere(0, UINT32_MAX);
    if (it == tx.looks.end())
        tx.looks.push_back({&f, free, now});
    else
        *it = {&f, free, now};
    return free;
}

// 84 when another handle or process holds the record.
int lockedByOther(Handle& h, uint32_t pos)
{
    Store& f = *h.file;
    auto it = f.locks.find(pos);
    if (it != f.locks.end())
        return it->second.handle == idOf(h) || heldOnlyForTx(f, pos, it->second) ? 0
                                                                                 : B_RECORD_IN_USE;
    for (const State::FreeRange& r : state().lockFree)
        if (r.file == &f && pos >= r.first && pos <= r.last)
            return 0;
    if (freeOfOtherLocks(f))
        return 0;
    return osLockedElsewhere(f, pos) ? B_RECORD_IN_USE : 0;
}

// Before a group of updates of local files (RecmanUpdateMany) is made one
// by one: the locks of other processes are looked up over the span of
// each file's positions in the group, with one call, instead of once
// before each record. A span found free stands for each record in it, as
// a look just before its update would have; where another process holds
// any lock in the span, each record is looked at alone before its update.
void lookForLocksOfGroup(int count, const uint16_t* handles)
{
    struct Span {
        File* file;
        uint32_t first, last;
        int records;
    };
    std::vector<Span> spans;
    for (int i = 0; i < count; ++i) {
        Handle* h = getHandle(handles[i]);
        if (!h || !h->file->local() || !h->hasCurrent || h->file->locks.count(h->curPos))
            continue;  // refused at its update, or decided by this process's own locks
        File* f = static_cast<File*>(h->file.get());
        auto it =
            std::find_if(spans.begin(), spans.end(), [f](const Span& s) { return s.file == f; });
        if (it == spans.end()) {
            spans.push_back({f, h->curPos, h->curPos, 1});
            continue;
        }
        it->first = std::min(it->first, h->curPos);
        it->last = std::max(it->last, h->curPos);
        ++it->records;
    }
    std::vector<State::FreeRange>& free = state().lockFree;
    free.clear();
    for (const Span& s : spans)
        if (s.records > 1 && !freeOfOtherLocks(*s.file) &&
            !s.file->recordsLockedElsewhere(s.first, s.last))
            free.push_back({s.file, s.first, s.last});
}

// ---- transactions -------------------------------------------------------------

Handle* handleById(uint16_t id)
{
    auto& hs = state().handles;
    auto it = hs.find(id);
    return it == hs.end() ? nullptr : it->second.get();
}

// The locks taken inside the transaction: released unless a handle still
// holds them by the ordinary rules (then they follow those from now on).
void endTxLocks()
{
    Tx& tx = state().tx;
    // unlocked together, file by file
    std::vector<std::pair<Store*, std::vector<uint32_t>>> unlocks;
    for (auto& [f, pos] : tx.locks) {
        auto it = f->locks.find(pos);
        if (it == f->locks.end() || !it->second.tx)
            continue;
        Handle* h = handleById(it->second.handle);
        const bool used =
            h && h->file == f && ((h->hasSingle && h->single == pos) || h->multi.count(pos));
        if (used) {
            it->second.tx = false;
        } else {
            f->locks.erase(it);
            size_t i = 0;
            while (i < unlocks.size() && unlocks[i].first != f.get())
                ++i;
            if (i == unlocks.size())
                unlocks.emplace_back(f.get(), std::vector<uint32_t>());
            unlocks[i].second.push_back(pos);
        }
    }
    for (auto& [f, positions] : unlocks)
        f->recordUnlockAll(positions);
    tx.locks.clear();
}

void endTx()
{
    Tx& tx = state().tx;
    tx.active = false;
    tx.savepoint = false;
    recman::processTxActive = false;
    while (!recman::readTxFiles.empty())
        recman::readTxFiles.back()->endReadTx();
    endTxLocks();
    tx.files.clear();
    tx.id = 0;
}

void abortTx()
{
    for (auto& f : state().tx.files)
        f->txRollback();
    endTx();
}

// Markers of the older form (a file of each process, ".recman-tx-<pid>-<n>")
// left by processes that ended outside a commit (naming no transaction,
// unlocked, at least minAge seconds old) are removed. The folder's marker
// file of slots stays. The number removed.
int sweepMarkers(const std::string& dir, time_t minAge)
{
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return 0;
    const time_t now = ::time(nullptr);
    int removed = 0;
    while (dirent* e = ::readdir(d)) {
        if (std::strncmp(e->d_name, ".recman-tx-", 11) != 0 ||
            std::strcmp(e->d_name, kMarkerName) == 0 ||
            std::strncmp(e->d_name, kLogPrefix, std::strlen(kLogPrefix)) == 0)
            continue;
        const std::string m = dir + "/" + e->d_name;
        struct stat st {};
        if (::stat(m.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || now - st.st_mtime < minAge)
            continue;
        const int fd = ::open(m.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        char b[17] = {};
        const bool zero = ::pread(fd, b, 16, 0) == 16 && std::strtoull(b, nullptr, 16) == 0;
        if (zero && !byteHeld(fd, F_WRLCK, 0) && ::unlink(m.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(d);
    return removed;
}

// Before a write inside a transaction: the file joins it (0 or a status).
// While a savepoint is set, a file takes one at its first write after it
// was set, so that undoing the savepoint undoes what the file wrote since;
// a file the unit only reads, or does not touch, takes none.
int joinTx(Handle& h)
{
    Tx& tx = state().tx;
    Store& f = *h.file;
    if (!tx.active)
        return 0;
    if (!f.inTx()) {
        // Local files and files of a server commit apart: a transaction
        // holds the one kind or the other, so that it is all or nothing.
        if (!tx.files.empty() && tx.files.front()->local() != f.local()) {
            state().failedFile = f.canon;
            return B_NOT_ALLOWED;
        }
        const int st = f.txJoin(tx.id);
        if (st)
            return st;
        tx.files.push_back(h.file);
    }
    return tx.savepoint ? f.spSet() : 0;
}

// Whether the descriptor `fd` is still the file that `path` names (the
// same device and inode); true for no descriptor.
bool stillNamed(int fd, const std::string& path)
{
    if (fd < 0)
        return true;
    struct stat held {
    }, named{};
    return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// A marker file or log this process holds that its folder no longer names:
// the folder was replaced (a restore exchanged it) or the file removed
// while this process held it. Its transactions went into the files of the
// folder replaced; nothing of it may mark the files there now. It is let
// go without its log being brought in (its files are gone with it), and
// the transaction that found it is refused with the line that says so;
// the next transaction there takes a slot of the folder's own marker file.
bool markerReplaced(State& s, std::list<FolderMarker>::iterator m)
{
    if (stillNamed(m->fd, m->path) &&
        (m->slot < 0 || stillNamed(m->logFd, logPath(m->folder, m->slot))))
        return false;
    for (FolderMarker& o : s.markers) {
        auto& shared = o.shared;
        shared.erase(std::remove(shared.begin(), shared.end(), &*m), shared.end());
    }
    if (m->logFd >= 0)
        ::close(m->logFd);
    if (m->fd >= 0)
        ::close(m->fd);
    const std::string folder = m->folder;
    s.markers.erase(m);
    noteProblem("the company folder " + folder +
                    " was replaced (restored) while this station had it open: nothing was saved; "
                    "close the company and open it again",
                folder);
    return true;
}

// The slot this process holds in the marker file of `folder`, taken at its
// first transaction there. A slot that names a transaction of a process
// that died is put back first (or, when one of its files cannot be now,
// passed over). A marker file made here is made durable with its folder,
// so that it is there after a power loss. A marker file or log held here
// that the folder no longer names gives 14 (markerReplaced).
int ensureMarker(const std::string& folder, FolderMarker*& out)
{
    State& s = state();
    FolderMarker* m = nullptr;
    for (auto it = s.markers.begin(); it != s.markers.end(); ++it)
        if (it->folder == folder) {
            if (markerReplaced(s, it))
                return B_RECOVERY_FILE;
            m = &*it;
            break;
        }
    if (!m) {
        FolderMarker fresh;
        fresh.folder = folder;
        fresh.path = folder + "/" + kMarkerName;
        s.markers.push_back(std::move(fresh));
        m = &s.markers.back();
    }
    out = m;
    if (m->slot >= 0)
        return 0;
    bool made = false;
    if (m->fd < 0) {
        int st = openControl(m->path, O_RDWR, m->fd);
        if (st == B_FILE_NOT_FOUND) {
            st = openControl(m->path, O_CREAT | O_EXCL | O_RDWR, m->fd);
            made = st == 0;
            if (st && errno == EEXIST)
                st = openControl(m->path, O_RDWR, m->fd);
        }
        if (st)
            return st;
    }
    sweepMarkers(folder, 60);
    recoverLogs(folder, nullptr);  // logs of processes that died: brought in first
    for (int slot = 0; slot < kMaxSlots; ++slot) {
        if (lockByte(m->fd, F_WRLCK, slotOffset(slot)) != 0)
            continue;  // another process's
        const std::string log = logPath(folder, slot);
        struct stat ls {};
        if (::stat(log.c_str(), &ls) == 0 && logHoldsRecords(ls.st_size)) {
            unlockByte(m->fd, slotOffset(slot));
            continue;  // a log whose files could not all be brought up to date yet
        }
        Slot text;
        int st = readSlot(m->fd, slot, text);
        if (!st && text.txid != 0) {
            bool cleared = false;
            recoverSlot(m->path, m->fd, slot, text.txid, nullptr, &cleared);
            if (!cleared)
                st = B_FILE_IN_USE;
        }
        // what the slot's last holder finished, before the slot is written
        const int64_t note = slotDone(m->fd, slot);
        if (!st)
            st = writeSlot(m->fd, slot, Slot(), true);
        int64_t run = 0;
        if (!st) {
            int64_t fresh = 0;
            while (fresh == 0)
                fresh = int64_t(s.rng() >> 33) << 32;
            st = takeLog(folder, slot, note, fresh, m->logFd, run);
            // held for the life of the process (a process bringing a log of
            // a dead one in holds it meanwhile: the slot waits)
            if (!st && lockByte(m->logFd, F_WRLCK, 0) != 0)
                st = B_FILE_IN_USE;
            m->logEnd = off_t(kLogRunBytes);
        }
        if (!st && made) {
            const int d = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            st = d >= 0 && ::fsync(d) == 0 ? 0 : B_IO_ERROR;
            if (d >= 0)
                ::close(d);
        }
        if (st) {
            if (m->logFd >= 0)
                ::close(m->logFd);
            m->logFd = -1;
            unlockByte(m->fd, slotOffset(slot));
            if (st == B_FILE_IN_USE)
                continue;  // a transaction still to be put back: left to its files
            return st;
        }
        m->slot = slot;
        m->run = run;
        return 0;
    }
    return B_FILE_IN_USE;
}

// The "txrun" of the next transaction in the folder of `m`: the count one
// up, the log's run drawn again when the count is spent; 0 when the log
// cannot take the new run.
int64_t nextRun(FolderMarker& m)
{
    if ((m.run & 0xffffffff) == 0xffffffff) {
        int64_t drawn = 0;
        while (drawn == 0 || drawn == (m.run >> 32))
            drawn = int64_t(state().rng() >> 33);
        if (renewLogRun(m.logFd, drawn << 32))
            return 0;
        m.run = drawn << 32;
    }
    return ++m.run;
}

// ---- Commit -----------------------------------------------------------------
//
// A transaction over one local file commits it and syncs its write-ahead
// log: one sync. A transaction over several local files becomes durable
// with one sync of its folder's log (txlog.hpp), however many files it
// wrote:
//  1. Each file, inside its own SQLite transaction, moves its sequence
//     number ("txseq") one up, notes the slot ("txlog") and which of the
//     log's transactions this is ("txrun": the run written at the start of
//     the slot's log when the log was made, and a count); its after-images
//     go into one record.
//  2. The commit bytes of the files are taken (readers of another process
//     wait for the end, so none reads half the transaction).
//  3. The record is appended to the log of the slot this process holds in
//     the folder's marker file, and the log is synced: the commit point.
//     (Files in several folders: a record in each folder's log, each naming
//     the others and the transaction's "txrun" there, all synced before any
//     file commits; the transaction committed when every one of them is
//     there. A log of another run there, made again after the one that
//     held the transaction was lost, tells nothing of it: unless it stands
//     for it, the transaction's files that lack it are not opened, 14.)
//  4. Each file COMMITs, unsynced: SQLite's write-ahead log keeps commits in
//     order, so after a power loss a file holds its commits up to some
//     point and none after it.
//  5. The slot notes the transaction done (its "txrun", in the marker file,
//     unsynced, marker.hpp): every file holds it. The files' marks stay as
//     they are; a file clears its "txlog" (a commit of its own) only once it
//     is synced: at a checkpoint of the log, or at its close.
//  6. The log keeps the records until their files are synced: when it
//     holds 64 MiB (or, on a disk near full, an eighth of the room left,
//     store.hpp), or at the exit, the files are synced and the log is cut
//     to nothing; a file that closes before folds its commits in itself
//     (File::settleClosing). Emptying the log syncs every file it names (13
//     in a posting run): at 8 MiB that came every 20 or so batches of 50
//     sales, 0.6 syncs a batch; at 64 MiB it comes about once in 10,000
//     sales, and bringing a log in after a crash reads at most that much.
// Crash cases:
//  - Killed or powered off before the log's sync: no file has committed;
//    a record cut short fails its checksum and ends the log.
//  - Killed after the sync, before or between the COMMITs: the lock the
//    process held on its log goes with it. The next open of a file of the
//    folder, a first write of a transaction there, taking a slot there, or
//    RecmanClearStaleMarkers finds a log that no process holds and brings
//    every file it names up to date (holding the log meanwhile; a first
//    write elsewhere waits for that end, so that no commit takes a
//    sequence number the log's record holds): the records whose sequence
//    number is past the file's, in order, then syncs them and empties the
//    log. A file replaced meanwhile (another id) or removed takes nothing.
//  - Powered off after the commit: the files may have lost any of their
//    commits since their last sync; the logs of every slot (none is held
//    after a restart) bring them back the same way.
//  - A COMMIT that fails after the commit point (a full disk): the
//    transaction stands in the log; the call reports the failure and the
//    file that gave it, and lets its slot go, so that the file's next open
//    (here or in another process) brings it in once there is room.
//  - A file whose last logged commit may not be on the disk, opened where
//    its log is not (copied without the folder's ".recman-tx-log-*" files),
//    or where the log of its slot is of another run (a log made again by a
//    process that took the slot after the logs were lost; another folder's
//    log, for a file moved on its own): opened when the marker file beside
//    it notes that transaction done (the same run, a count as far), or the
//    log there stands for it (its run, or its "prior", txlog.hpp), else
//    14, as it cannot tell whether the other files took it. A process that
//    takes a slot goes on with the run of the log it finds there (whose
//    records every file holds by then: a log holding records is brought in
//    before its slot is taken); where it finds no log it makes one with a
//    new run, noting in it what the slot noted done. So a run names one
//    log from its making on, and neither a log nor a note of another run
//    ever stands for a transaction that a lost log held.
// Operations that treat data files as plain files (copying, renaming,
// removing, the space they take) go through RecmanCopyFile and the others,
// which open the files (so bring them up to date) or run after
// RecmanClearStaleMarkers (which also syncs this process's files and
// clears their marks); a log never brings records into a file made
// anew (create, copy, restore): its id differs.
// Alternatives weighed: clearing each file's "txlog" right after the last
// COMMIT, in a transaction of its own per file, as this manager did (one
// more -wal frame per file and commit: 4.5% of the -wal bytes of a posting
// run, 0.6% of its instructions at 50 sales a batch; the note in the slot
// tells the same in one write); syncing the write-ahead log of every file
// before a synced commit mark (as this manager did: 7.1-7.4 syncs a posting batch
// of 50 sales, 10,000 sales posted in 4.4-5.4 s against 1.6-2.0 s with the
// log, 100,000 in 33.8 s against 16.9 s, posting_bench on a loaded shared
// disk); SQLite's own logs left unsynced with a synced commit record alone
// (a power loss may then take a file's commit that the record calls done,
// and nothing holds what to bring back); syncing the whole filesystem once
// (it writes every other program's data too). With the log, a posting run
// syncs about 1.4 times a batch at 10,000 sales and 1.1 at 100,000 (the
// files' own checkpoints, first commits and closes included: about 60 syncs
// a run, two for each file written at its first commit -- the -wal file's
// header and its folder -- and two at its close).

// The files whose commits the log of `m` holds are synced, then the log is
// emptied; 0 or a status (the log then keeps what it holds). A transaction
// over several folders counts as committed only while the log of each of
// its folders holds it (recoverLogs), so the logs that shared one are
// emptied together, once the files of every one of them are synced: a log
// emptied alone would leave another folder's files, unsynced, with a
// record that no longer tells that they must take it after a power loss.
int checkpointLog(FolderMarker& m)
{
    std::vector<FolderMarker*> group{&m};
    for (size_t i = 0; i < group.size(); ++i)
        for (FolderMarker* o : group[i]->shared)
            if (std::find(group.begin(), group.end(), o) == group.end())
                group.push_back(o);
    int st = 0;
    for (const FolderMarker* g : group)
        for (const auto& w : g->dirty)
            if (std::shared_ptr<Store> f = w.lock(); f && f->local()) {
                const int one = static_cast<File*>(f.get())->settle();
                if (one && !st)
                    st = one;
            }
    if (st)
        return st;
    for (const FolderMarker* g : group)
        if (g->keepLog || g->slot < 0 || g->logFd < 0)
            return 0;
    for (FolderMarker* g : group) {
        if (logHoldsRecords(g->logEnd) && emptyLog(g->logFd, g->run))
            return B_IO_ERROR;
        g->logEnd = off_t(kLogRunBytes);
        g->dirty.clear();
    }
    for (FolderMarker* g : group)
        g->shared.clear();
    return 0;
}

// The slot and its log are left to the next open of the files it names.
void releaseSlot(FolderMarker& m)
{
    for (FolderMarker* o : m.shared)
        if (o->slot >= 0)
            o->keepLog = true;
    m.shared.clear();
    m.keepLog = false;  // a slot taken again starts a log of its own
    if (m.logFd >= 0)
        ::close(m.logFd);
    m.logFd = -1;
    m.logEnd = 0;
    m.dirty.clear();
    if (m.slot >= 0)
        unlockByte(m.fd, slotOffset(m.slot));
    m.slot = -1;
}

void unlockCommitBytes(const std::vector<File*>& files, size_t locked)
{
    for (size_t i = 0; i < locked; ++i)
        unlockByte(files[i]->lockFd, kCommitByte);
}

// The file a transaction call that failed on `f` names: the file of the
// write that failed there when it was sent late, else `f`.
std::string failingFile(const Store& f)
{
    std::string late = f.failedWriteFile();
    return late.empty() ? f.canon : late;
}

// All or nothing, and durable when it returns 0 (see "Commit" above).
int commitTx()
{
    Tx& tx = state().tx;
    State& s = state();
    // The local files, or the server files: those of one connection are
    // one server transaction, which the first of them commits.
    std::vector<File*> files;
    std::vector<Store*> server;
    for (auto& f : tx.files) {
        if (f->local())
            files.push_back(static_cast<File*>(f.get()));
        else
            server.push_back(f.get());
    }
    int st = 0;
    if (files.empty()) {
        for (Store* f : server) {
            const int one = f->txCommit();
            if (one && !st) {
                st = one;
                s.failedFile = failingFile(*f);
            }
        }
        if (st)
            abortTx();
        else
            endTx();
        return st;
    }
    if (files.size() == 1) {
        st = files[0]->txCommit();
        if (st)
            files[0]->txRollback();
        else
            st = files[0]->syncCommitted();
        if (st)
            s.failedFile = files[0]->canon;
        endTx();
        return st;
    }
    const auto fail = [&s](int status, const std::string& file) {
        if (s.failedFile.empty())
            s.failedFile = file;
        return status;
    };
    // the folders, in the order of their first file
    std::vector<std::string> folders;
    std::vector<size_t> folderOf(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        auto it = std::find(folders.begin(), folders.end(), files[i]->folder);
        folderOf[i] = size_t(it - folders.begin());
        if (it == folders.end())
            folders.push_back(files[i]->folder);
    }
    std::vector<FolderMarker*> ms(folders.size(), nullptr);
    for (size_t i = 0; !st && i < folders.size(); ++i)
        if ((st = ensureMarker(folders[i], ms[i])))
            fail(st, ms[i] ? ms[i]->path : folders[i]);
    static std::vector<LogWriter> writers;  // their buffers serve the next commit
    if (writers.size() < folders.size())
        writers.resize(folders.size());
    std::vector<int64_t> runs(folders.size(), 0);
    for (size_t i = 0; !st && i < folders.size(); ++i)
        if ((runs[i] = nextRun(*ms[i])) == 0)
            st = fail(B_IO_ERROR, logPath(ms[i]->folder, ms[i]->slot));
    for (size_t i = 0; !st && i < folders.size(); ++i) {
        std::vector<LogOther> others;
        for (size_t j = 0; j < folders.size(); ++j)
            if (j != i)
                others.push_back(
                    LogOther{relativePath(folders[i], folders[j]), ms[j]->slot, runs[j]});
        writers[i].begin(tx.id, runs[i], others);
    }
    for (size_t i = 0; !st && i < files.size(); ++i) {
        const size_t d = folderOf[i];
        if ((st = files[i]->txLogPart(writers[d], files[i]->logName(folders[d]), ms[d]->slot,
                                      runs[d])))
            fail(st, files[i]->canon);
    }
    if (st) {
        abortTx();
        return st;
    }
    size_t locked = 0;
    for (; locked < files.size(); ++locked)
        if (lockByte(files[locked]->lockFd, F_WRLCK, kCommitByte) != 0)
            break;
    if (locked < files.size())
        st = fail(B_FILE_IN_USE, files[locked]->canon);
    // the commit point: every folder's log holds the transaction
    size_t appended = 0;
    for (; !st && appended < folders.size(); ++appended) {
        FolderMarker& m = *ms[appended];
        if ((st = appendLog(m.logFd, m.logEnd, writers[appended].finish())))
            fail(st, logPath(m.folder, m.slot));
    }
    if (st) {
        // a record of the transaction in another folder's log is taken out
        // again: the transaction is in none
        for (size_t i = 0; i + 1 < appended; ++i)
            if (::ftruncate(ms[i]->logFd, ms[i]->logEnd) == 0)
                ::fdatasync(ms[i]->logFd);
        unlockCommitBytes(files, locked);
        abortTx();
        return st;
    }
    for (size_t i = 0; i < folders.size(); ++i) {
        ms[i]->logEnd += off_t(writers[i].bytes().size());
        for (size_t j = 0; j < folders.size(); ++j) {
            auto& shared = ms[i]->shared;
            if (j != i && std::find(shared.begin(), shared.end(), ms[j]) == shared.end())
                shared.push_back(ms[j]);
        }
    }
    size_t committed = 0;
    for (; committed < files.size(); ++committed) {
        if ((st = files[committed]->txCommit())) {
            fail(st, files[committed]->canon);
            break;
        }
        files[committed]->noteWholeCommits();
    }
    for (size_t i = 0; i < committed; ++i) {
        auto& dirty = ms[folderOf[i]]->dirty;
        const bool known = std::any_of(dirty.begin(), dirty.end(),
                                       [&](const auto& w) { return w.lock().get() == files[i]; });
        if (!known)
            dirty.push_back(tx.files[i]);
    }
    if (!st) {
        // every file holds it: none is half way any more, whatever happens
        // to this process (a failed note only keeps a copy of the files made
        // without the logs from opening)
        for (size_t i = 0; i < folders.size(); ++i)
            writeSlotDone(ms[i]->fd, ms[i]->slot, runs[i]);
    } else {
        // The logs hold the transaction: the files that could not take it
        // now take it at their next open, here or elsewhere.
        s.failedStands = true;
        for (size_t i = committed; i < files.size(); ++i)
            files[i]->txRollback();
        for (FolderMarker* m : ms)
            releaseSlot(*m);
    }
    unlockCommitBytes(files, locked);
    endTx();
    if (!st)
        for (FolderMarker* m : ms)
            if (!m->keepLog && logFull(*m))
                checkpointLog(*m);
    return st;
}

// Savepoints inside the transaction (BtrSavepoint).
int savepoint(int op)
{
    checkFork();
    Tx& tx = state().tx;
    if (!tx.active)
        return B_NO_TRANSACTION;
    int st = 0;
    switch (op) {
        case RECMAN_SAVEPOINT_SET:
            // Each file takes its savepoint at its next write (joinTx).
            if (tx.savepoint)
                return B_TRANSACTION_ACTIVE;
            tx.savepoint = true;
            return 0;
        case RECMAN_SAVEPOINT_RELEASE:
        case RECMAN_SAVEPOINT_UNDO:
            if (!tx.savepoint)
                return B_NO_TRANSACTION;
            state().failedFile.clear();
            for (auto& f : tx.files) {
                const int one = op == RECMAN_SAVEPOINT_UNDO ? f->spUndo() : f->spRelease();
                if (one && !st) {
                    st = one;
                    state().failedFile = failingFile(*f);
                }
            }
            // A release that failed on a write sent late keeps the mark:
            // the unit can still be undone alone.
            tx.savepoint = false;
            if (st && op == RECMAN_SAVEPOINT_RELEASE)
                for (auto& f : tx.files)
                    tx.savepoint = tx.savepoint || f->spHeld();
            return st;
        default:
            return B_INVALID_OPERATION;
    }
}

int transaction(int op)
{
    checkFork();
    Tx& tx = state().tx;
    switch (op) {
        case B_BEGIN_TRAN:
            state().failedFile.clear();
            if (tx.active)
                return B_TRANSACTION_ACTIVE;
            tx = Tx();
            tx.active = true;
            recman::processTxActive = true;
            while (tx.id == 0)
                tx.id = int64_t(state().rng() >> 1);
            return 0;
        case B_END_TRAN:
            state().failedFile.clear();
            state().failedStands = false;
            if (!tx.active)
                return B_NO_TRANSACTION;
            return commitTx();
        case B_ABORT_TRAN:
            if (!tx.active)
                return B_NO_TRANSACTION;
            abortTx();
            return 0;
        default:
            return B_INVALID_OPERATION;
    }
}

// ---- positioning ------------------------------------------------------------

bool validKey(const Handle& h, int key)
{
    return key >= 0 && size_t(key) < h.file->keys().size();
}

// A record found by a read: in a Row of its own or among rows read ahead.
struct RowView {
    uint32_t pos = 0;
    int64_t ver = 0;
    const uint8_t* data = nullptr;
    size_t len = 0;
};

RowView viewOf(const Row& r)
{
    return RowView{r.pos, r.ver, r.data.data(), r.data.size()};
}

// `encoded`, when given, holds the row's key under the handle's key,
// encoded already (it is taken, not copied).
void setCurrent(Handle& h, const RowView& row, std::string* encoded = nullptr)
{
    h.positioned = true;
    h.hasCurrent = true;
    h.curLazy = false;
    h.curPos = row.pos;
    h.curVer = row.ver;
    if (validKey(h, h.keyNo)) {
        h.posKey = h.keyNo;
        if (encoded)
            h.curEnc.swap(*encoded);
        else
            encodeRecordKey(h.file->keys()[size_t(h.keyNo)], row.data, row.len, h.curEnc);
    } else {
        h.posKey = -1;
        h.curEnc.clear();
    }
    // The bytes are taken over, not copied, when they are the whole of the
    // handle's own room for the row a search found or the record read by
    // its position (which gets the old bytes' room back).
    if (h.found.size() == 1 && row.data == h.found.bytes.data() &&
        row.len == h.found.bytes.size()) {
        h.curData.swap(h.found.bytes);
        h.found.clear();
    } else if (row.data == h.one.data.data() && row.len == h.one.data.size()) {
        h.curData.swap(h.one.data);
    } else {
        h.curData.assign(row.data, row.data + row.len);
    }
}

void setCurrent(Handle& h, const Row& row)
{
    setCurrent(h, viewOf(row));
}

void copyOut(Handle& h, const RowView& row, void* data, int length, void* key, bool giveKey)
{
    const int want = length == 0 ? h.file->recordLength() : length;
    const int n = std::min<int>(want, int(row.len));
    if (data && n > 0)
        std::memcpy(data, row.data, size_t(n));
    h.lastLength = n;
    h.lastTruncated = n < int(row.len);
    if (giveKey && key && validKey(h, h.keyNo)) {
        const KeyDef& k = h.file->keys()[size_t(h.keyNo)];
        extractRawKey(k, row.data, row.len, static_cast<uint8_t*>(key));
    }
}

// Makes sure the logical position is expressed in the handle's current key
// (the key may have been changed since the position was taken).
void settle(Handle& h);

int alignPosition(Handle& h)
{
    if (!h.positioned)
        return B_INVALID_POSITIONING;
    if (h.posKey == h.keyNo)
        return 0;
    settle(h);
    // The record as this handle last saw it: also right after it was
    // deleted, when get next must still find its neighbour in the new key.
    h.posKey = h.keyNo;
    encodeRecordKey(h.file->keys()[size_t(h.keyNo)], h.curData.data(), h.curData.size(), h.curEnc);
    return 0;
}

// Sequential reads (get next / previous, step next / previous) fetch the
// following rows ahead, more the longer a run of them goes on. The rows are
// served while no connection has committed anything since they were read
// (the -wal index header is unchanged) and the handle did nothing else.
RowView viewAt(const RowSet& rows, size_t i)
{
    return RowView{rows.items[i].pos, rows.items[i].ver, rows.data(i), rows.items[i].len};
}

// One row of a query that gives at most one.
int single(int st, const RowSet& rows, RowView& view, bool& found)
{
    found = !st && !rows.empty();
    if (found)
        view = viewAt(rows, 0);
    return st;
}

// The current record taken from the rows read ahead: only its position and
// version now; its bytes and encoded key when settle() asks for them.
void setCurrentAhead(Handle& h, const RowView& row)
{
    h.positioned = true;
    h.hasCurrent = true;
    h.curLazy = true;
    h.curPos = row.pos;
    h.curVer = row.ver;
    h.posKey = validKey(h, h.keyNo) ? h.keyNo : -1;
}

// Fills in curData and curEnc of a current record set by setCurrentAhead.
// Must run before the rows read ahead are dropped or replaced.
void settle(Handle& h)
{
    if (!h.curLazy)
        return;
    h.curLazy = false;
    const RowView row = viewAt(h.ahead, h.aheadAt - 1);
    if (h.posKey >= 0 && validKey(h, h.posKey)) {
        encodeRecordKey(h.file->keys()[size_t(h.posKey)], row.data, row.len, h.curEnc);
    } else {
        h.posKey = -1;
        h.curEnc.clear();
    }
    h.curData.assign(row.data, row.data + row.len);
}

void dropAhead(Handle& h)
{
    settle(h);
    h.ahead.clear();
    h.aheadAt = 0;
    h.aheadOp = -1;
}

int aheadLimit(Handle& h, int base)
{
    if (h.runOp != base) {
        h.runOp = base;
        h.runLength = 0;
    }
    ++h.runLength;
    if (h.runLength < 2)
        return 1;
    // Each batch costs a read transaction and a search, so long runs read
    // large batches: up to kAheadRows rows and about kAheadBytes of records,
    // yet never fewer than 256 rows.
    const int cap =
        std::max(256, std::min(kAheadRows, kAheadBytes / std::max(1, h.file->recordLength())));
    return std::min(1 << std::min(h.runLength, 12), cap);
}

// The rows just read into h.kept (under the sign taken before the read)
// are kept: those after `from` (with `after`, else at or after it), to the
// end of the file when `all`.
void keepRows(Handle& h, const std::string& from, bool after, bool all)
{
    h.keptKey = h.keyNo;
    h.keptFrom = from;
    h.keptAfter = after;
    h.keptAll = all;
    h.keptValidFrom = 0;
    h.file->keeper = h.id;
}

// The rows a read from `enc` (after it with `after`, else at or after
// it) gives, out of those the handle kept: the first and how many (none:
// the file ends before it). False when the kept rows cannot tell: none
// kept for this key, the file changed since they were read, `enc` before
// them, the first among those an own update made stale, or fewer than
// `most` of them left while more may follow.
bool takeKept(Handle& h, const std::string& enc, bool after, size_t most, size_t& first, size_t& n)
{
    if (h.keptKey < 0 || h.keptKey != h.keyNo || !h.file->unchanged(h.keptSign))
        return false;
    const int from = enc.compare(h.keptFrom);
    if (from < 0 || (from == 0 && h.keptAfter && !after))
        return false;
    const KeyDef& k = h.file->keys()[size_t(h.keyNo)];
    const RowSet& rows = h.kept;
    size_t lo = 0, hi = rows.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        encodeRecordKey(k, rows.data(mid), rows.items[mid].len, h.recEnc);
        const int c = h.recEnc.compare(enc);
        if (c < 0 || (after && c == 0))
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < h.keptValidFrom)
        return false;
    const size_t left = rows.size() - lo;
    if (left < most && !h.keptAll)
        return false;
    first = lo;
    n = std::min(left, most);
    return true;
}

// An update of this process at `pos` that left the handle's kept rows in
// their order (no change of their key): while nothing else changed the
// file since they were read, they stay, but for the rows up to the one
// written, which are given no more. Anything else leaves the sign behind,
// so that the rows are read again.
void keepThroughUpdate(Store& f, uint32_t pos, const std::vector<bool>& changed)
{
    Handle* k = f.keeper ? getHandle(f.keeper) : nullptr;
    if (!k || k->file.get() != &f || k->keptKey < 0 || size_t(k->keptKey) >= changed.size() ||
        changed[size_t(k->keptKey)])
        return;
    Snapshot now;
    if (!f.snapshot(now) || now.seq != k->keptSign.seq + 1 ||
        std::memcmp(now.hdr, k->keptSign.hdr, sizeof now.hdr) != 0)
        return;
    for (size_t i = k->kept.size(); i-- > 0;)
        if (k->kept.items[i].pos == pos) {
            k->keptValidFrom = std::max(k->keptValidFrom, i + 1);
            break;
        }
    k->keptSign.seq = now.seq;
}

// A step of a walk by key (get greater from the key of the record the
// handle stands on, as a run takes one record after another, each from
// the key of the one before): from the second step on, the records that
// follow are read ahead, more the longer the walk goes on, and kept; the
// steps after are answered from them (see keepThroughUpdate). -1: a
// search as any other.
int walkByKey(Handle& h, const std::string& enc, RowView& view, bool& found)
{
    Store& f = *h.file;
    found = false;
    size_t first = 0, n = 0;
    if (!takeKept(h, enc, true, 1, first, n)) {
        h.keptKey = -1;
        const int limit = std::min(1 << std::min(++h.walkRun, 6),
                                   std::max(2, kAheadBytes / std::max(1, f.recordLength())));
        if (h.walkRun < 2 || !f.readSign(h.keptSign))
            return -1;
        if (const int st = f.keyQuery(h.keyNo, KQ_GT, &enc, 0, limit, h.kept)) {
            h.kept.clear();
            return st;
        }
        keepRows(h, enc, true, h.kept.size() < size_t(limit));
        n = std::min<size_t>(h.kept.size(), 1);
    }
    if (n == 0)
        return 0;
    found = true;
    view = viewAt(h.kept, first);
    f.lastFound = {h.id, view.pos, view.ver, h.keptSign};
    return 0;
}

// A search at or after a key of a local file keeps the record it finds,
// with the key it searched from: a later search from a key between the
// two is answered from it while the file is unchanged (no record can lie
// between them), as the searches of a run from keys that follow one
// another often are.
int searchFrom(Handle& h, const std::string& enc, RowView& view, bool& found)
{
    Store& f = *h.file;
    found = false;
    size_t first = 0, n = 0;
    bool keep = true;
    if (!takeKept(h, enc, false, 1, first, n)) {
        h.keptKey = -1;
        keep = f.readSign(h.keptSign);
        if (const int st = f.keyQuery(h.keyNo, KQ_GE, &enc, 0, 1, h.kept)) {
            h.kept.clear();
            return st;
        }
        if (keep)
            keepRows(h, enc, false, h.kept.empty());
        n = std::min<size_t>(h.kept.size(), 1);
    }
    if (n == 0)
        return 0;
    found = true;
    view = viewAt(h.kept, first);
    if (keep)
        f.lastFound = {h.id, view.pos, view.ver, h.keptSign};
    return 0;
}

// The record a search of this process found last, taken for a read of it
// under a lock: while the file is unchanged since that search began (no
// commit of any process, no write of this one), reading it again would
// give the same bytes. A run that finds a record and then locks it by its
// position reads it once.
bool takeFound(Handle& h, uint32_t pos, Row& row)
{
    Store& f = *h.file;
    const Store::Found& seen = f.lastFound;
    if (seen.handle == 0 || seen.pos != pos)
        return false;
    const Handle* by = getHandle(seen.handle);
    if (!by || by->file.get() != &f || !by->hasCurrent || by->curLazy || by->curPos != pos ||
        by->curVer != seen.ver || !f.unchanged(seen.sign))
        return false;
    row.pos = pos;
    row.ver = seen.ver;
    row.data.assign(by->curData.begin(), by->curData.end());
    return true;
}

bool takeAhead(Handle& h, int base, RowView& row)
{
    if (h.aheadOp != base || h.aheadAt >= h.ahead.size())
        return false;
    if (!h.file->unchanged(h.aheadSnap))
        return false;
    row = viewAt(h.ahead, h.aheadAt++);
    return true;
}

// The rows just read into `ahead` are kept for the sequential reads that
// follow; the first of them is the one read now.
void keepAhead(Handle& h, int base, const Snapshot& snap)
{
    h.aheadAt = 1;
    h.aheadOp = base;
    h.aheadSnap = snap;
}

// Finds the row an operation asks for. 0 with found=false means "none".
// `sequential` allows reading ahead (no lock asked).
// The row found is in `view`, which points into the handle's own room
// (found, one, or the rows read ahead); with `fromAhead` set, into the rows
// the handle read ahead, at aheadAt - 1, kept for the reads that follow.
int locateRow(Handle& h, int base, const void* key, const void* data, RowView& view, bool& found);

int locate(Handle& h, int base, const void* key, const void* data, RowView& view, bool& found,
           bool sequential, bool& fromAhead)
{
    fromAhead = false;
    if (base == B_GET_NEXT || base == B_GET_PREVIOUS || base == B_STEP_NEXT ||
        base == B_STEP_PREVIOUS) {
        Store& f = *h.file;
        found = false;
        const bool byKey = base == B_GET_NEXT || base == B_GET_PREVIOUS;
        if (byKey && !validKey(h, h.keyNo))
            return B_INVALID_KEY_NUMBER;
        int st = byKey ? alignPosition(h) : (h.positioned ? 0 : int(B_INVALID_POSITIONING));
        if (st)
            return st;
        if (sequential && takeAhead(h, base, view)) {
            found = fromAhead = true;
            return 0;
        }
        // rows read ahead that a change of the file (a write of another
        // handle, another process's commit) left unread: the run starts
        // again from few rows
        if (h.aheadOp == base && h.aheadAt < h.ahead.size())
            h.runLength = 0;
        // The query below starts from the current record's key, and reads
        // into the buffer of the rows read ahead.
        dropAhead(h);
        RowSet& rows = h.ahead;
        Snapshot snap;
        const bool canKeep = sequential && f.snapshot(snap);
        const int limit = canKeep ? aheadLimit(h, base) : 1;
        const bool next = base == B_GET_NEXT || base == B_STEP_NEXT;
        if (!byKey) {
            st = f.step(next ? 1 : 2, h.curPos, limit, rows);
        } else {
            if (f.keys()[size_t(h.keyNo)].duplicates)
                st = f.keyWalk(h.keyNo, next, h.curEnc, h.curPos, limit, rows);
            else
                st = f.keyQuery(h.keyNo, next ? KQ_GT : KQ_LT, &h.curEnc, 0, limit, rows, true);
        }
        if (st || rows.empty()) {
            rows.clear();
            return st;
        }
        // A walk always ends: in key order every row must come after the
        // current one by its own record (a damaged index, whose stored key
        // disagrees with the record, would else lead back for ever). The
        // first and the last row are checked: the last one is where the
        // next query starts.
        if (byKey) {
            const KeyDef& k = f.keys()[size_t(h.keyNo)];
            for (size_t i : {size_t(0), rows.size() - 1}) {
                std::string& e = h.recEnc;
                encodeRecordKey(k, rows.data(i), rows.items[i].len, e);
                const int c = e.compare(h.curEnc);
                const bool after = next ? (c > 0 || (c == 0 && rows.items[i].pos > h.curPos))
                                        : (c < 0 || (c == 0 && rows.items[i].pos < h.curPos));
                if (!after) {
                    rows.clear();
                    return B_IO_ERROR;
                }
            }
        }
        found = true;
        view = viewAt(h.ahead, 0);
        if (canKeep && rows.size() > 1) {
            keepAhead(h, base, snap);
            fromAhead = true;
        }
        // (else the row stays in the buffer, which serves no read ahead:
        // dropAhead left aheadOp unset)
        return 0;
    }
    return locateRow(h, base, key, data, view, found);
}

// Whether each segment of `k` lies inside the record and holds the bytes
// the key buffer `key` gives for it.
bool holdsKeyBytes(const KeyDef& k, const RowView& row, const uint8_t* key)
{
    for (const Segment& s : k.segs) {
        const size_t start = size_t(s.position) - 1;
        if (s.position == 0 || start + s.length > row.len ||
            std::memcmp(row.data + start, key, s.length) != 0)
            return false;
        key += s.length;
    }
    return true;
}

int locateRow(Handle& h, int base, const void* key, const void* data, RowView& view, bool& found)
{
    Store& f = *h.file;
    found = false;
    RowSet& rows = h.found;
    switch (base) {
        case B_GET_EQUAL:
        case B_GET_GREATER:
        case B_GET_GE:
        case B_GET_LESS:
        case B_GET_LE: {
            if (!validKey(h, h.keyNo))
                return B_INVALID_KEY_NUMBER;
            if (!key)
                return B_KEY_BUFFER_TOO_SHORT;
            const KeyDef& k = f.keys()[size_t(h.keyNo)];
            std::string& enc = h.keyEnc;
            encodeBufferKey(k, static_cast<const uint8_t*>(key), enc);
            const KeyQuery q = base == B_GET_EQUAL     ? KQ_EQ
                               : base == B_GET_GE      ? KQ_GE
                               : base == B_GET_GREATER ? KQ_GT
                               : base == B_GET_LESS    ? KQ_LT
                                                       : KQ_LE;
            Snapshot sign;
            const bool signed_ = f.readSign(sign);
            const int st = single(f.keyQuery(h.keyNo, q, &enc, 0, 1, rows), rows, view, found);
            if (st)
                return st;
            if (found && base == B_GET_EQUAL) {
                // A record holding the very bytes asked for encodes as they
                // did; any other is encoded to be compared.
                if (holdsKeyBytes(k, view, static_cast<const uint8_t*>(key))) {
                    h.recEnc = enc;
                } else {
                    encodeRecordKey(k, view.data, view.len, h.recEnc);
                    found = h.recEnc == enc;
                }
            }
            if (found && signed_)
                f.lastFound = {h.id, view.pos, view.ver, sign};
            return 0;
        }
        case B_GET_FIRST:
        case B_GET_LAST:
            if (!validKey(h, h.keyNo))
                return B_INVALID_KEY_NUMBER;
            return single(
                f.keyQuery(h.keyNo, base == B_GET_FIRST ? KQ_FIRST : KQ_LAST, nullptr, 0, 1, rows),
                rows, view, found);
        case B_GET_DIRECT: {
            if (!data)
                return B_DATA_BUFFER_TOO_SHORT;
            uint32_t pos;
            std::memcpy(&pos, data, 4);
            const int st = f.byPosition(pos, h.one, found);
            if (!st && !found)
                return B_INVALID_RECORD_ADDRESS;
            if (found)
                view = viewOf(h.one);
            return st;
        }
        case B_STEP_FIRST:
            return single(f.step(0, 0, 1, rows), rows, view, found);
        case B_STEP_LAST:
            return single(f.step(3, 0, 1, rows), rows, view, found);
        default:
            return B_INVALID_OPERATION;
    }
}

int writeLength(const Handle& h, int length, int& n)
{
    const int rl = h.file->recordLength();
    n = length == 0 ? rl : length;
    if (n < rl || n > kMaxRecordLength)
        return B_DATA_BUFFER_TOO_SHORT;
    if (!h.file->variable())
        n = rl;  // a fixed-length file keeps its length
    return 0;
}

int doInsert(Handle& h, void* key, void* data, int length)
{
    Store& f = *h.file;
    int n = 0;
    if (!data)
        return B_DATA_BUFFER_TOO_SHORT;
    int st = writeLength(h, length, n);
    if (st)
        return st;
    std::vector<uint8_t>& rec = h.rec;
    rec.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);

    bool needsAuto = false;
    for (const auto& k : f.keys())
        if (k.autoinc && readAutoinc(k.segs[0], rec.data()) == 0)
            needsAuto = true;
    // An assigned autoincrement value and the insert are one transaction, so
    // that two processes never hand out the same number.
    if (needsAuto && (st = f.begin()))
        return st;
    if (needsAuto) {
        for (size_t i = 0; i < f.keys().size(); ++i) {
            const KeyDef& k = f.keys()[i];
            if (!k.autoinc || readAutoinc(k.segs[0], rec.data()) != 0)
                continue;
            RowSet rows;
            RowView last;
            bool found = false;
            st = single(f.keyQuery(int(i), (k.segs[0].flags & KF_DESCENDING) ? KQ_FIRST : KQ_LAST,
                                   nullptr, 0, 1, rows),
                        rows, last, found);
            if (st)
                break;
            const int64_t v = found ? readAutoinc(k.segs[0], last.data) + 1 : 1;
            writeAutoinc(k.segs[0], rec.data(), v);
            writeAutoinc(k.segs[0], static_cast<uint8_t*>(data), v);
        }
    }
    uint32_t pos = 0;
    const int64_t ver = int64_t(state().rng() >> 2);
    std::vector<std::string>& encs = h.encs;
    encs.resize(f.keys().size());
    for (size_t i = 0; i < encs.size(); ++i)
        if (f.hasColumn(int(i)))
            encodeRecordKey(f.keys()[i], rec.data(), rec.size(), encs[i]);
        else
            encs[i].clear();
    if (!st) {
        f.writeLater = h.deferWrites && !needsAuto && state().tx.active;
        st = f.insert(rec, ver, encs, pos);
        f.writeLater = false;
    }
    if (needsAuto) {
        if (st)
            f.rollback();
        else if ((st = f.commit()))
            f.rollback();
    }
    if (st)
        return st;
    if (pos == 0) {
        // sent later: the handle stands on no record until it reads one
        h.hasCurrent = false;
        h.positioned = false;
        if (key && validKey(h, h.keyNo))
            extractRawKey(f.keys()[size_t(h.keyNo)], rec.data(), rec.size(),
                          static_cast<uint8_t*>(key));
        return 0;
    }
    const RowView row{pos, ver, rec.data(), rec.size()};
    setCurrent(h, row);
    h.lastLength = int(row.len);
    h.lastTruncated = false;
    if (key && validKey(h, h.keyNo))
        extractRawKey(f.keys()[size_t(h.keyNo)], row.data, row.len, static_cast<uint8_t*>(key));
    return 0;
}

// True when every segment of the key lies inside both records and holds
// the same bytes in each (so that the two encode alike).
bool sameKeyBytes(const KeyDef& k, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    for (const Segment& s : k.segs) {
        const size_t start = size_t(s.position) - 1, end = start + s.length;
        if (s.position == 0 || end > a.size() || end > b.size() ||
            std::memcmp(a.data() + start, b.data() + start, s.length) != 0)
            return false;
    }
    return true;
}

// The record an update of the handle's current record writes (h.rec), its
// keys (h.encs) and which of them change (h.changed): nothing is written.
int prepareUpdate(Handle& h, void* data, int length)
{
    Store& f = *h.file;
    if (!h.hasCurrent)
        return B_INVALID_POSITIONING;
    if (!data)
        return B_DATA_BUFFER_TOO_SHORT;
    int st = lockedByOther(h, h.curPos);
    if (st)
        return st;
    // The record as this handle read it; the update applies only while the
    // stored record is still that version (else 80), so this is its content.
    const std::vector<uint8_t>& old = h.curData;

    int n = 0;
    const int rl = f.recordLength();
    n = length == 0 ? rl : length;
    if (n <= 0 || n > kMaxRecordLength)
        return B_DATA_BUFFER_TOO_SHORT;
    std::vector<uint8_t>& rec = h.rec;
    rec.assign(static_cast<uint8_t*>(data),
               static_cast<uint8_t*>(data) + std::min(n, f.variable() ? n : rl));
    // The stored bytes beyond the caller's length are kept when the caller
    // cannot have seen them: always in a fixed-length file, and in a
    // variable-length one when the last read gave only part of the record.
    // So a reader that knows only the first part of a longer record (kept so
    // by another program) never cuts the record down.
    const bool keepTail = !f.variable() || h.lastTruncated;
    if (keepTail && rec.size() < old.size())
        rec.insert(rec.end(), old.begin() + long(rec.size()), old.end());
    if (int(rec.size()) < rl)
        return B_DATA_BUFFER_TOO_SHORT;

    std::vector<std::string>& encs = h.encs;
    std::vector<bool>& changed = h.changed;
    encs.resize(f.keys().size());
    changed.assign(f.keys().size(), false);
    // Most updates leave every byte any key reads as it was: then no key
    // changes, and each needs no look of its own.
    const std::vector<Store::ByteRun>* runs = nullptr;
    if (f.keyBytes(runs)) {
        bool same = true;
        for (const Store::ByteRun& r : *runs)
            if (r.second > rec.size() || r.second > old.size() ||
                std::memcmp(rec.data() + r.first, old.data() + r.first, r.second - r.first) != 0) {
                same = false;
                break;
            }
        if (same)
            return 0;
    }
    for (size_t i = 0; i < encs.size(); ++i) {
        const KeyDef& k = f.keys()[i];
        // A key whose bytes both records hold alike is not changed, and the
        // store takes no value for it: most updates change no key at all.
        if (sameKeyBytes(k, rec, old))
            continue;
        encodeRecordKey(k, rec.data(), rec.size(), encs[i]);
        encodeRecordKey(k, old.data(), old.size(), h.recEnc);
        changed[i] = h.recEnc != encs[i];
        if (changed[i] && !k.modifiable)
            return B_MODIFIABLE_KEY_CHANGED;
    }
    return 0;
}

// The handle after its prepared update was written.
void finishUpdate(Handle& h, void* key)
{
    Store& f = *h.file;
    // Most updates leave the key the handle stands in as it was: its
    // encoding stays, and the written record becomes the current one
    // without a copy (h.rec is the next update's room).
    if (!h.curLazy && h.hasCurrent && h.posKey == h.keyNo && validKey(h, h.keyNo) &&
        !h.changed[size_t(h.keyNo)]) {
        h.positioned = true;
        ++h.curVer;
        h.curData.swap(h.rec);
    } else {
        setCurrent(h, RowView{h.curPos, h.curVer + 1, h.rec.data(), h.rec.size()});
    }
    const std::vector<uint8_t>& cur = h.curData;
    h.lastLength = int(cur.size());
    h.lastTruncated = false;
    if (h.hasSingle && h.single == h.curPos)
        releaseLock(h, h.curPos);
    if (key && validKey(h, h.keyNo))
        extractRawKey(f.keys()[size_t(h.keyNo)], cur.data(), cur.size(),
                      static_cast<uint8_t*>(key));
}

int doUpdate(Handle& h, void* key, void* data, int length)
{
    int st = prepareUpdate(h, data, length);
    if (st)
        return st;
    h.file->writeLater = h.deferWrites && state().tx.active;
    st = h.file->update(h.curPos, h.curVer, h.rec, h.encs, h.changed, h.curData);
    h.file->writeLater = false;
    if (st)
        return st;
    keepThroughUpdate(*h.file, h.curPos, h.changed);
    finishUpdate(h, key);
    return 0;
}

int doDelete(Handle& h)
{
    Store& f = *h.file;
    if (!h.hasCurrent)
        return B_INVALID_POSITIONING;
    int st = lockedByOther(h, h.curPos);
    if (st)
        return st;
    st = f.remove(h.curPos, h.curVer, h.curData);
    if (st)
        return st;
    // The logical position stays where the record was, so that get next
    // and get previous continue with its neighbours.
    h.hasCurrent = false;
    releaseLock(h, h.curPos);
    return 0;
}

// Takes the handle away, its locks let go; the file it was on (null for a
// handle that is not open), which closes when its last holder lets it go.
std::shared_ptr<Store> takeHandle(uint16_t id)
{
    auto& hs = state().handles;
    auto it = hs.find(id);
    if (it == hs.end())
        return nullptr;
    Handle& h = *it->second;
    releaseAll(h);
    std::shared_ptr<Store> f = std::move(h.file);
    if (State::Found& seen = state().found[id % State::kFound]; seen.handle == &h)
        seen = {};
    hs.erase(it);
    if (f)
        --f->handles;
    return f;
}

// The files of `idents` that closed are forgotten.
void forgetClosed(const std::vector<std::string>& idents)
{
    for (const std::string& ident : idents) {
        auto fit = state().files.find(ident);
        if (fit != state().files.end() && fit->second.expired())
            state().files.erase(fit);
    }
}

void closeHandle(uint16_t id)
{
    std::shared_ptr<Store> f = takeHandle(id);
    if (!f)
        return;
    const std::string ident = f->ident;
    f.reset();  // a transaction may keep the file open to its end
    forgetClosed({ident});
}

// The handles closed together: the local files whose last holder they
// were close at once (File::closeTogether).
void closeHandles(const std::vector<uint16_t>& ids,
                  const std::function<void(size_t closed, size_t total)>& watch = {})
{
    std::vector<std::shared_ptr<Store>> taken;
    for (uint16_t id : ids)
        if (std::shared_ptr<Store> f = takeHandle(id))
            taken.push_back(std::move(f));
    std::sort(taken.begin(), taken.end());
    taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
    std::vector<File*> last;
    std::vector<std::string> idents;
    for (const std::shared_ptr<Store>& f : taken) {
        idents.push_back(f->ident);
        if (f->local() && f.use_count() == 1)
            last.push_back(static_cast<File*>(f.get()));
    }
    File::closeTogether(last, watch);
    taken.clear();
    forgetClosed(idents);
}

int statFill(Handle& h, uint8_t* b, int64_t count)
{
    Store& f = *h.file;
    std::memset(b, 0, RECMAN_STAT_BUFFER);
    auto wr16 = [](uint8_t* p, int v) {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
    };
    wr16(b, f.recordLength());
    wr16(b + 2, f.pageSize());
    b[4] = uint8_t(f.keys().size());
    const uint32_t c = count > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(count);
    std::memcpy(b + 6, &c, 4);
    wr16(b + 10, f.fileFlags());
    int off = 16;
    const std::vector<uint8_t>* acs = nullptr;
    for (const auto& k : f.keys()) {
        for (const auto& s : k.segs) {
            writeSegment(s, b + off);
            off += kSegSize;
        }
        if (!acs && k.usesAcs())
            acs = &k.acs;
    }
    if (acs) {
        std::memcpy(b + off, acs->data(), kAcsSize);
        off += kAcsSize;
    }
    wr16(b + RECMAN_STAT_BUFFER - 2, off);
    return 0;
}

int totalSegments(const Store& f)
{
    int n = 0;
    for (const auto& k : f.keys())
        n += int(k.segs.size());
    return n;
}

// Room in a stat block: 16 + 16 per segment + 265 must stay below byte 1817.
bool fitsStat(int segments)
{
    return 16 + segments * kSegSize + kAcsSize <= RECMAN_STAT_BUFFER - 2;
}

void fixKeyNumbersAfterDrop(Store& f, int dropped)
{
    for (auto& [id, h] : state().handles) {
        if (h->file.get() != &f)
            continue;
        if (h->keyNo == dropped)
            h->keyNo = 0;
        else if (h->keyNo > dropped)
            --h->keyNo;
        h->posKey = -1;  // re-derived from the position at the next move
    }
}

int dropKey(Handle& h, int key)
{
    Store& f = *h.file;
    if (!validKey(h, key))
        return B_INVALID_KEY_NUMBER;
    if (!f.keys()[size_t(key)].supplemental)
        return B_NOT_ALLOWED;
    const int st = f.dropKey(key);
    if (st)
        return st;
    fixKeyNumbersAfterDrop(f, key);
    return 0;
}

struct TableObject {
    int recordLength = 0;
    int nameLength = 0;
    uint16_t handle = 0;
    std::vector<char> name;
};

}  // namespace

struct RecmanTable : TableObject {};

namespace {

// Where a folder's files live: plain files here, or a folder on a server.
// Chosen once per path (storeFor) or folder (storeForFolder); every folder
// operation of the entries below is written once against it. Paths are
// passed whole: the local store uses them as they are, the server store
// takes the name from them.
class FolderStore {
public:
    // rename(): the files cannot be moved in one step; copy them instead
    static constexpr int kCopyInstead = -1;

    virtual ~FolderStore() = default;
    virtual bool local() const = 0;
    // True when a file can be renamed from this folder into `to`'s in place.
    virtual bool sameStore(const FolderStore& to) const = 0;
    // The key this process keeps the file under while open ("" for a local
    // path that names no file).
    virtual std::string ident(const char* path) const = 0;
    // Refuses a path that cannot be opened (0 when it can); `ident` is the
    // key to look for it among the open files.
    virtual int openable(const char* path, const std::string& canon, std::string& ident) = 0;
    virtual int open(const char* path, std::shared_ptr<Store>& out) = 0;
    virtual int create(const char* path, int recordLength, int pageSize, int flags,
                       const std::vector<KeyDef>& keys) = 0;
    // 1 when the file is there, 0 when not, or -status.
    virtual int exists(const char* path) = 0;
    // 1 when another process has the file open, 0 when not, or -status.
    virtual int inUse(const char* path) = 0;
    // True when another process holds the file against opening.
    virtual bool held(const char* path) = 0;
    virtual int remove(const char* path) = 0;
    // kCopyInstead when the file cannot be moved in one step.
    virtual int rename(const char* from, const char* to) = 0;
    // Several renames: all or none where the store can do that.
    virtual int renameAll(const std::vector<std::pair<std::string, std::string>>& paths) = 0;
    virtual int list(std::vector<std::string>& names) = 0;
    // Begins (or ends) one consistent read of every file of the folder.
    virtual int snapshot(bool begin) = 0;
};

// Renames one pair after the other (stops at the first that fails).
int renameEach(const std::vector<std::pair<std::string, std::string>>& paths)
{
    for (const auto& [from, to] : paths)
        if (const int st = RecmanRenameFile(from.c_str(), to.c_str()))
            return st;
    return 0;
}

std::shared_ptr<Store> openByPath(const char* path);
int localInUse(const char* path);
bool localHeld(const char* path);
bool localDataFile(const std::string& path);
int localRemove(const char* path);

class LocalFolder final : public FolderStore {
public:
    explicit LocalFolder(std::string folder) : folder_(std::move(folder)) {}
    bool local() const override { return true; }
    bool sameStore(const FolderStore& to) const override { return to.local(); }
    std::string ident(const char* path) const override
    {
        struct stat st {};
        return ::stat(path, &st) == 0 ? localIdent(st.st_dev, st.st_ino) : std::string();
    }
    int openable(const char* path, const std::string& canon, std::string& ident) override
    {
        // the name itself: a link is never followed (File::open)
        struct stat st {};
        if (::lstat(path, &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                return B_FILE_NOT_FOUND;
            if (errno == EACCES)
                return B_PERMISSION_ERROR;
            if (errno == ENAMETOOLONG)
                return B_INVALID_FILE_NAME;
            return B_IO_ERROR;
        }
        if (S_ISLNK(st.st_mode))
            return refuseDataFile(path, "a symbolic link");
        if (!S_ISREG(st.st_mode))
            return B_NOT_A_RECORD_FILE;
        if (::access(path, R_OK) != 0)
            return B_PERMISSION_ERROR;
        if (replacedWhileOpen(canon, st.st_dev, st.st_ino))
            return B_FILE_IN_USE;
        ident = localIdent(st.st_dev, st.st_ino);
        // a second name of a file open here (which no repair holds meanwhile)
        const auto open = state().files.find(ident);
        if (const char* why =
                notPlainFile(path, st, open != state().files.end() && !open->second.expired()))
            return refuseDataFile(path, why);
        return 0;
    }
    int open(const char* path, std::shared_ptr<Store>& out) override
    {
        std::shared_ptr<File> f;
        const int rc = File::open(path, f);
        out = f;
        return rc;
    }
    int create(const char* path, int recordLength, int pageSize, int flags,
               const std::vector<KeyDef>& keys) override
    {
        // A file open here cannot be replaced under its handles.
        struct stat st {};
        const bool there = ::stat(path, &st) == 0;
        for (auto& [id, w] : state().files) {
            auto f = w.lock();
            if (f && (f->canon == canonical(path) ||
                      (there && f->ident == localIdent(st.st_dev, st.st_ino))))
                return B_FILE_IN_USE;
        }
        return File::create(path, recordLength, pageSize, flags, keys);
    }
    int exists(const char* path) override
    {
        struct stat st {};
        return ::stat(path, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
    }
    int inUse(const char* path) override { return localInUse(path); }
    bool held(const char* path) override { return localHeld(path); }
    int remove(const char* path) override
    {
        // what the logs of processes that died hold for it goes in first:
        // another file of the same transaction is never left without it
        recoverLogs(folderOf(path), nullptr);
        return localRemove(path);
    }
    int rename(const char* from, const char* to) override
    {
        struct stat st {};
        if (::stat(from, &st) != 0)
            return B_FILE_NOT_FOUND;
        if (localInUse(from) == 1 || localInUse(to) == 1)
            return B_FILE_IN_USE;
        // the logs of processes that died are brought in under the old
        // names (a log never brings records into a file of another id)
        recoverLogs(folderOf(from), nullptr);
        recoverLogs(folderOf(to), nullptr);
        if (::rename(from, to) == 0) {
            ::unlink((std::string(to) + "-wal").c_str());
            ::unlink((std::string(to) + "-shm").c_str());
            return 0;
        }
        if (errno != EXDEV)
            return errno == EACCES || errno == EPERM ? B_PERMISSION_ERROR : B_IO_ERROR;
        return kCopyInstead;
    }
    int renameAll(const std::vector<std::pair<std::string, std::string>>& paths) override
    {
        return renameEach(paths);
    }
    int list(std::vector<std::string>& names) override
    {
        DIR* d = ::opendir(folder_.c_str());
        if (!d)
            return errno == ENOENT || errno == ENOTDIR ? B_FILE_NOT_FOUND : B_PERMISSION_ERROR;
        // the files as every commit left them, for callers that go on to
        // treat them as plain files (sizes, copies)
        recoverLogs(folderOf(folder_ + "/x"), nullptr);
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.' && localDataFile(folder_ + "/" + e->d_name))
                names.emplace_back(e->d_name);
        ::closedir(d);
        std::sort(names.begin(), names.end());
        return 0;
    }
    int snapshot(bool) override { return 0; }

private:
    std::string folder_;
};

class ServerFolder final : public FolderStore {
public:
    explicit ServerFolder(const ServerConf& conf) : conf_(conf) {}
    bool local() const override { return false; }
    bool sameStore(const FolderStore& to) const override
    {
        if (to.local())
            return false;
        const ServerConf& c = static_cast<const ServerFolder&>(to).conf_;
        return c.uri == conf_.uri && c.schema == conf_.schema;
    }
    std::string ident(const char* path) const override
    {
        return "server:" + conf_.uri + "\n" + conf_.schema + "\n" + nameOf(path);
    }
    int openable(const char* path, const std::string&, std::string& ident) override
    {
        ident = this->ident(path);
        return 0;
    }
    int open(const char* path, std::shared_ptr<Store>& out) override
    {
        return PgFile::open(conf_, nameOf(path), out);
    }
    int create(const char* path, int recordLength, int pageSize, int flags,
               const std::vector<KeyDef>& keys) override
    {
        if (auto it = state().files.find(ident(path));
            it != state().files.end() && !it->second.expired())
            return B_FILE_IN_USE;
        return PgFile::create(conf_, nameOf(path), recordLength, pageSize, flags, keys);
    }
    int exists(const char* path) override { return PgFile::exists(conf_, nameOf(path)); }
    int inUse(const char* path) override { return PgFile::openElsewhere(conf_, nameOf(path)); }
    bool held(const char*) override { return false; }
    int remove(const char* path) override { return PgFile::remove(conf_, nameOf(path)); }
    int rename(const char* from, const char* to) override
    {
        return PgFile::rename(conf_, nameOf(from), nameOf(to));
    }
    int renameAll(const std::vector<std::pair<std::string, std::string>>& paths) override
    {
        std::vector<std::pair<std::string, std::string>> names;
        for (const auto& [from, to] : paths)
            names.emplace_back(nameOf(from), nameOf(to));
        return PgFile::renameAll(conf_, names);
    }
    int list(std::vector<std::string>& names) override { return PgFile::list(conf_, names); }
    int snapshot(bool begin) override { return PgFile::snapshot(conf_, begin); }

private:
    static std::string nameOf(const std::string& path)
    {
        std::string folder, name;
        splitPath(path, folder, name);
        return name;
    }
    ServerConf conf_;
};

// The store of a folder: 0 (out filled) or the status when the folder's
// connection file cannot be read.
int storeForFolder(const std::string& folder, std::unique_ptr<FolderStore>& out)
{
    ServerConf conf;
    const int sv = serverFolder(folder, conf);
    if (sv < 0)
        return -sv;
    if (sv > 0)
        out = std::make_unique<ServerFolder>(conf);
    else
        out = std::make_unique<LocalFolder>(folder);
    return 0;
}

// The store of the folder a path is in.
int storeFor(const char* path, std::unique_ptr<FolderStore>& out)
{
    std::string folder, name;
    splitPath(path, folder, name);
    return storeForFolder(folder, out);
}

// A folder named by the caller, without its trailing slashes.
std::string folderPath(const char* folder)
{
    std::string dir = folder;
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

// The file a path names among those this process has open, or null.
std::shared_ptr<Store> openByPath(const char* path)
{
    State& s = state();
    std::unique_ptr<FolderStore> store;
    if (storeFor(path, store))
        return nullptr;
    auto it = s.files.find(store->ident(path));
    return it == s.files.end() ? nullptr : it->second.lock();
}

// A local path: 1 when another process holds the file open, 0 when not,
// -status when it cannot be told. Never a second descriptor on a file this
// process has open (closing it would drop the database library's locks).
int localInUse(const char* path)
{
    if (std::shared_ptr<Store> f = openByPath(path)) {
        if (!f->local())
            return 0;
        return byteHeld(static_cast<File&>(*f).lockFd, F_WRLCK, kOpenByte) ? 1 : 0;
    }
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? 0 : -B_PERMISSION_ERROR;
    const bool held = byteHeld(fd, F_WRLCK, kOpenByte);
    ::close(fd);
    return held ? 1 : 0;
}

// A local path: true when another process (or handle) holds the file
// against opening, as a backup holds a company's files while it copies
// them: an open would wait and give 85.
bool localHeld(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // only a write lock on the open byte keeps a read lock (an open) out
    const bool held = byteHeld(fd, F_RDLCK, kOpenByte);
    ::close(fd);
    return held;
}

bool localDataFile(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    char head[16] = {};
    const bool ok = ::pread(fd, head, sizeof head, 0) == ssize_t(sizeof head) &&
                    std::memcmp(head, "SQLite format 3", 16) == 0;
    ::close(fd);
    return ok;
}

int localRemove(const char* path)
{
    struct stat st {};
    if (::stat(path, &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? B_FILE_NOT_FOUND : B_IO_ERROR;
    if (!S_ISREG(st.st_mode))
        return B_NOT_A_RECORD_FILE;
    // held against opens while it goes (as a creation holds the old file)
    const int fd = ::open(path, O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == EACCES || errno == EPERM || errno == EROFS ? B_PERMISSION_ERROR
                                                                   : B_IO_ERROR;
    if (lockByte(fd, F_WRLCK, kOpenByte) != 0) {
        ::close(fd);
        return B_FILE_IN_USE;
    }
    int st2 = 0;
    if (::unlink(path) != 0)
        st2 = errno == EACCES || errno == EPERM ? B_PERMISSION_ERROR : B_IO_ERROR;
    if (!st2) {
        ::unlink((std::string(path) + "-wal").c_str());
        ::unlink((std::string(path) + "-shm").c_str());
    }
    ::close(fd);
    return st2;
}

// A question about the file a path names: 1 or 0 as its store answers, 0
// for no path, `unknown` when the store cannot tell.
template <class Ask>
int askStore(const char* path, int unknown, Ask ask)
{
    try {
        checkFork();
        if (!path || !*path)
            return 0;
        std::unique_ptr<FolderStore> store;
        if (storeFor(path, store))
            return unknown;
        const int answer = ask(*store);
        return answer == 1 ? 1 : answer == 0 ? 0 : unknown;
    } catch (...) {
        return 0;
    }
}

// The stores of a rename's two paths, neither of them open here: 0 or the
// status.
int renameStores(const char* from, const char* to, std::unique_ptr<FolderStore>& fs,
                 std::unique_ptr<FolderStore>& ts)
{
    if (openByPath(from) || openByPath(to))
        return B_FILE_IN_USE;
    if (const int st = storeFor(from, fs))
        return st;
    return storeFor(to, ts);
}

// Handle ids stay within what a signed 16-bit field holds, so that a
// caller keeping one there (negative meaning "closed") can always close it;
// ids of closed handles are given again once the ids run round.
constexpr uint16_t kLastHandleId = 0x7FFF;

uint16_t followingHandleId(uint16_t id)
{
    return id >= kLastHandleId ? 1 : uint16_t(id + 1);
}

// A new handle on an open file.
int newHandle(const std::shared_ptr<Store>& f, uint16_t& out)
{
    State& s = state();
    if (s.handles.size() >= kLastHandleId)
        return B_IO_ERROR;
    uint16_t id = s.nextHandle;
    while (id == 0 || id > kLastHandleId || s.handles.count(id))
        id = followingHandleId(id);
    s.nextHandle = followingHandleId(id);
    auto h = std::make_unique<Handle>();
    h->id = id;
    h->file = f;
    ++f->handles;
    s.handles[id] = std::move(h);
    out = id;
    return 0;
}

}  // namespace

// Every entry below catches whatever C++ exception its work may raise
// (bad_alloc above all): none ever crosses into a C caller; it gives 2 (or
// the entry's "nothing" value) instead.
extern "C" {

int BtrSetClientConfig(const void* block)
{
    try {
        checkFork();
        if (!block)
            return B_DATA_BUFFER_TOO_SHORT;
        const auto* p = static_cast<const uint8_t*>(block);
        bool zero = true;
        for (int i = 0; i < RECMAN_CLIENT_BLOCK && zero; ++i)
            zero = p[i] == 0;
        if (zero) {
            // end of the client session: a transaction left open is rolled
            // back and every handle is closed
            if (state().tx.active)
                abortTx();
            std::vector<uint16_t> ids;
            for (auto& [id, h] : state().handles)
                ids.push_back(id);
            for (uint16_t id : ids)
                closeHandle(id);
        }
        std::memcpy(state().client, p, RECMAN_CLIENT_BLOCK);
        return 0;
    } catch (...) {
        return B_IO_ERROR;
    }
}

int BtrGetClientConfig(void* block)
{
    try {
        if (!block)
            return B_DATA_BUFFER_TOO_SHORT;
        std::memcpy(block, state().client, RECMAN_CLIENT_BLOCK);
        return 0;
    } catch (...) {
        return B_IO_ERROR;
    }
}

int BtrOpenFile(uint16_t* handle, const char* path, int /*mode*/, int /*reserved*/)
{
    try {
        checkFork();
        clearProblem();
        if (!handle)
            return B_INVALID_OPERATION;
        *handle = 0;
        if (!path || !*path)
            return B_INVALID_FILE_NAME;
        State& s = state();
        std::unique_ptr<FolderStore> store;
        if (const int st = storeFor(path, store))
            return st;
        const std::string canon = canonical(path);
        std::string ident;
        if (const int st = store->openable(path, canon, ident))
            return st;
        std::shared_ptr<Store> f;
        if (auto it = s.files.find(ident); it != s.files.end())
            f = it->second.lock();
        if (!f) {
            if (const int rc = store->open(path, f))
                return rc;
            // a local file is known by what the path named when it opened
            if (f->ident.empty())
                f->ident = ident;
            if (f->canon.empty())
                f->canon = canon;
            s.files[f->ident] = f;
        }
        return newHandle(f, *handle);
    } catch (...) {
        return B_IO_ERROR;
    }
}

int BtrCloseFile(uint16_t handle)
{
    try {
        if (!getHandle(handle))
            return B_FILE_NOT_OPEN;
        closeHandle(handle);
        return 0;
    } catch (...) {
        return B_IO_ERROR;
    }
}

int RecmanCloseMany(int count, const uint16_t* handles)
{
    return RecmanCloseManyWatched(count, handles, nullptr, nullptr);
}

int RecmanCloseManyWatched(int count, const uint16_t* handles, RecmanCloseWatch watch,
                           void* context)
{
    try {
        if (count < 0 || (count > 0 && !handles))
            return B_FILE_NOT_OPEN;
        int st = 0;
        std::vector<uint16_t> ids;
        for (int i = 0; i < count; ++i) {
            if (getHandle(handles[i]))
                ids.push_back(handles[i]);
            else if (!st)
                st = B_FILE_NOT_OPEN;
        }
        if (watch)
            closeHandles(ids, [watch, context](size_t closed, size_t total) {
                watch(static_cast<int>(closed), static_cast<int>(total), context);
            });
        else
            closeHandles(ids);
        return st;
    } catch (...) {
        return B_IO_ERROR;
    }
}

namespace {

// Get by percentage (44): the record at the share of the current key's
// order that data holds (0 to 10000, hundredths of a per cent). Find
// percentage (45): the share at which the current record stands, into data.
int percentage(Handle& h, int base, void* data, int length, void* key)
{
    Store& f = *h.file;
    if (!validKey(h, h.keyNo))
        return B_INVALID_KEY_NUMBER;
    int64_t count = 0;
    if (int st = f.count(count))
        return st;
    if (base == B_GET_BY_PERCENTAGE) {
        uint32_t share = 0;
        std::memcpy(&share, data, 4);
        if (share > 10000)
            return B_INVALID_OPERATION;
        if (count == 0)
            return B_END_OF_FILE;
        const int64_t rank =
            std::min<int64_t>(count - 1, (static_cast<int64_t>(share) * count) / 10000);
        Row row;
        bool found = false;
        if (int st = f.rowAtRank(h.keyNo, rank, row, found))
            return st;
        if (!found)
            return B_END_OF_FILE;
        dropAhead(h);
        h.runOp = -1;
        copyOut(h, viewOf(row), data, length, key, true);
        setCurrent(h, row);
        return 0;
    }
    if (!h.hasCurrent)
        return B_INVALID_POSITIONING;
    settle(h);
    const std::string enc =
        encodeRecordKey(f.keys()[size_t(h.keyNo)], h.curData.data(), h.curData.size());
    int64_t rank = 0;
    if (int st = f.rankOf(h.keyNo, enc, h.curPos, rank))
        return st;
    const uint32_t share = count <= 1 ? 0 : static_cast<uint32_t>((rank * 10000) / (count - 1));
    std::memcpy(data, &share, 4);
    return 0;
}

}  // namespace

int BtrGet(int op, uint16_t handle, void* key, void* data, int length)
{
    try {
        if (op >= B_BEGIN_TRAN && op <= B_ABORT_TRAN)
            return BtrTransaction(op);
        Handle* h = getHandle(handle);
        if (!h)
            return B_FILE_NOT_OPEN;
        if (op < 0 || length < 0)
            return B_INVALID_OPERATION;
        const int bias = (op / 100) * 100;
        const int base = op % 100;
        if (bias > B_LOCK_MULTI_NOWAIT)
            return B_INVALID_OPERATION;

        if (base == B_GET_POSITION || base == B_GET_DIRECT) {
            // the position takes 4 bytes of the data buffer
            const int n = length == 0 ? h->file->recordLength() : length;
            if (!data || n < 4)
                return B_DATA_BUFFER_TOO_SHORT;
        }
        if (base == B_GET_POSITION) {
            if (!h->hasCurrent)
                return B_INVALID_POSITIONING;
            std::memcpy(data, &h->curPos, 4);
            return 0;
        }
        if (base == B_GET_BY_PERCENTAGE || base == B_FIND_PERCENTAGE) {
            const int n = length == 0 ? h->file->recordLength() : length;
            if (!data || n < 4)
                return B_DATA_BUFFER_TOO_SHORT;
            if (bias)
                return B_INVALID_OPERATION;
            return percentage(*h, base, data, length, key);
        }
        Store& f = *h->file;
        const bool sequential = bias == 0 && (base == B_GET_NEXT || base == B_GET_PREVIOUS ||
                                              base == B_STEP_NEXT || base == B_STEP_PREVIOUS);
        if (!sequential) {
            dropAhead(*h);
            h->runOp = -1;
            if (base != B_GET_GREATER || bias)
                h->walkRun = 0;
        } else if (h->positioned && h->aheadOp == base) {
            // The common case of a run: the next row read ahead, in the key the
            // position is taken in (else locate re-expresses the position first).
            const bool byKey = base == B_GET_NEXT || base == B_GET_PREVIOUS;
            RowView view;
            if ((!byKey || h->posKey == h->keyNo) && takeAhead(*h, base, view)) {
                copyOut(*h, view, data, length, key, byKey);
                setCurrentAhead(*h, view);
                return 0;
            }
        }
        // A get direct with a multiple-record lock (which replaces no other
        // lock of the handle) reads the record once, under its lock: a
        // server in the same round trip as the lock, a local file right
        // after it. Nothing is read before the lock.
        const bool lockReads = bias >= B_LOCK_MULTI_WAIT && base == B_GET_DIRECT;
        if (base == B_GET_GREATER && !bias && key && f.local() && h->hasCurrent && !h->curLazy &&
            h->posKey == h->keyNo && validKey(*h, h->keyNo)) {
            std::string& enc = h->keyEnc;
            encodeBufferKey(f.keys()[size_t(h->keyNo)], static_cast<const uint8_t*>(key), enc);
            if (enc == h->curEnc) {
                RowView view;
                bool found = false;
                const int st = walkByKey(*h, enc, view, found);
                if (st > 0)
                    return st;
                if (st == 0) {
                    if (!found)
                        return B_END_OF_FILE;
                    copyOut(*h, view, data, length, key, true);
                    setCurrent(*h, view);
                    return 0;
                }
            } else {
                h->walkRun = 0;
            }
        }
        if (base == B_GET_GE && !bias && key && f.local() && validKey(*h, h->keyNo)) {
            std::string& enc = h->keyEnc;
            encodeBufferKey(f.keys()[size_t(h->keyNo)], static_cast<const uint8_t*>(key), enc);
            RowView view;
            bool found = false;
            if (const int st = searchFrom(*h, enc, view, found))
                return st;
            if (!found)
                return B_END_OF_FILE;
            copyOut(*h, view, data, length, key, true);
            setCurrent(*h, view);
            return 0;
        }
        for (int attempt = 0;; ++attempt) {
            RowView view;
            bool found = false, fromAhead = false;
            int st = 0;
            if (lockReads) {
                std::memcpy(&view.pos, data, 4);
                found = true;
            } else if ((st = locate(*h, base, key, data, view, found, sequential, fromAhead))) {
                return st;
            }
            if (!found) {
                if (base == B_GET_EQUAL)
                    return B_KEY_NOT_FOUND;
                return B_END_OF_FILE;
            }
            // A get equal encoded the key of the record it found (recEnc),
            // which becomes the current key as it stands.
            std::string* encoded = base == B_GET_EQUAL && !lockReads ? &h->recEnc : nullptr;
            if (bias) {
                const bool multi = bias >= B_LOCK_MULTI_WAIT;
                const bool wait = bias == B_LOCK_SINGLE_WAIT || bias == B_LOCK_MULTI_WAIT;
                const uint32_t pos = view.pos;
                bool held = false, read = false, freshFound = false;
                st = acquire(*h, pos, multi, wait, &held, &h->fresh, &freshFound, &read);
                if (st)
                    return st;
                // Held by this handle already: nobody could change the
                // record since it was locked; what was read stands.
                if (held && !lockReads) {
                    const bool step = base == B_STEP_NEXT || base == B_STEP_FIRST ||
                                      base == B_STEP_LAST || base == B_STEP_PREVIOUS;
                    copyOut(*h, view, data, length, key, !step);
                    if (fromAhead)
                        setCurrentAhead(*h, view);
                    else
                        setCurrent(*h, view, encoded);
                    return 0;
                }
                // Read again under the lock: the record may have changed (or gone)
                // while this handle waited for it.
                if (read) {
                    std::swap(h->one, h->fresh);
                    found = freshFound;
                } else if (lockReads && takeFound(*h, pos, h->one)) {
                    found = true;
                } else if ((st = f.byPosition(pos, h->one, found))) {
                    return st;
                }
                if (!found) {
                    // a lock the handle held before the call stays
                    if (!held)
                        releaseLock(*h, pos);
                    if (lockReads)
                        return B_INVALID_RECORD_ADDRESS;
                    if (attempt < 8)
                        continue;
                    return base == B_GET_DIRECT ? B_INVALID_RECORD_ADDRESS : B_CONFLICT;
                }
                view = viewOf(h->one);
                fromAhead = false;
                encoded = nullptr;
            }
            const bool step = base == B_STEP_NEXT || base == B_STEP_FIRST || base == B_STEP_LAST ||
                              base == B_STEP_PREVIOUS;
            copyOut(*h, view, data, length, key, !step);
            if (fromAhead)
                setCurrentAhead(*h, view);
            else
                setCurrent(*h, view, encoded);
            return 0;
        }
    } catch (...) {
        return B_IO_ERROR;
    }
}

namespace {

// A get-many of a local file from a key reads this many times the records
// asked for (within kAheadBytes), so that the calls for the keys that
// follow are answered from the rows kept.
constexpr int kKeptRounds = 2;

}  // namespace

namespace {
int getMany(uint16_t handle, int op, void* key, void* data, int length, int* count,
            uint32_t* positions)
{
    try {
        Handle* h = getHandle(handle);
        if (!h)
            return B_FILE_NOT_OPEN;
        if (!count || *count <= 0 || length <= 0 || (op != B_GET_GE && op != B_GET_NEXT))
            return B_INVALID_OPERATION;
        if (!data)
            return B_DATA_BUFFER_TOO_SHORT;
        if (!validKey(*h, h->keyNo))
            return B_INVALID_KEY_NUMBER;
        const int most = *count;
        *count = 0;
        Store& f = *h->file;
        const KeyDef& k = f.keys()[size_t(h->keyNo)];
        int st = 0;
        std::string enc;
        if (op == B_GET_GE) {
            if (!key)
                return B_KEY_BUFFER_TOO_SHORT;
            enc = encodeBufferKey(k, static_cast<const uint8_t*>(key));
        } else if ((st = alignPosition(*h))) {
            return st;
        } else {
            settle(*h);
            enc = h->curEnc;
        }
        // the rows go into the handle's buffer of rows read ahead, kept
        // from one call to the next (or, from a key of a local file, into
        // its kept rows)
        dropAhead(*h);
        h->runOp = -1;
        if (op == B_GET_GE)
            h->given.clear();
        RowSet* rows = &h->ahead;
        size_t first = 0, given = 0;
        if (op == B_GET_GE && takeKept(*h, enc, false, size_t(most), first, given)) {
            rows = &h->kept;
            if (given == 0)
                return B_END_OF_FILE;
        } else {
            h->keptKey = -1;
            const bool keep = op == B_GET_GE && f.local() && f.readSign(h->keptSign);
            const int limit =
                keep ? std::max(most, std::min(most * kKeptRounds,
                                               kAheadBytes / std::max(1, f.recordLength())))
                     : most;
            if (keep)
                rows = &h->kept;
            if (op == B_GET_GE)
                st = f.keyQuery(h->keyNo, KQ_GE, &enc, 0, limit, *rows);
            else if (k.duplicates)
                st = f.keyWalk(h->keyNo, true, enc, h->curPos, most, *rows);
            else
                st = f.keyQuery(h->keyNo, KQ_GT, &enc, 0, most, *rows, true);
            if (st || rows->empty()) {
                rows->clear();
                return st ? st : B_END_OF_FILE;
            }
            if (keep)
                keepRows(*h, enc, false, rows->size() < size_t(limit));
            given = std::min(rows->size(), size_t(most));
        }
        auto* out = static_cast<uint8_t*>(data);
        for (size_t i = 0; i < given; ++i) {
            uint8_t* slot = out + i * size_t(length);
            const RowSet::Item& item = rows->items[first + i];
            const size_t n = std::min(size_t(length), item.len);
            std::memcpy(slot, rows->data(first + i), n);
            std::memset(slot + n, 0, size_t(length) - n);
            if (positions) {
                positions[i] = item.pos;
                h->given.add(item.pos, item.ver, rows->data(first + i), item.len);
            }
        }
        const size_t last = given - 1;
        const RowView view = viewAt(*rows, first + last);
        copyOut(*h, view, out + last * size_t(length), length, key, true);
        setCurrent(*h, view);
        *count = int(given);
        h->ahead.clear();
        return 0;
    } catch (...) {
        return B_IO_ERROR;
    }
}
}  // namespace

int RecmanGetFirstFrom(uint16_t handle, int byKey, const void* from, int matchOffset,
                       int matchLength, const void* match, void* data, int length, void* key)
{
    try {
        Handle* h = getHandle(handle);
        if (!h)
            return B_FILE_NOT_OPEN;
        if (length < 0 || matchOffset < 0 || matchLength < 0 || (matchLength > 0 && !match))
            return B_INVALID_OPERATION;
        if (!validKey(*h, h->keyNo) || !validKey(*h, byKey))
            return B_INVALID_KEY_NUMBER;
        if (!from)
            return B_KEY_BUFFER_TOO_SHORT;
        Store& f = *h->file;
        dropAhead(*h);
        h->runOp = -1;
        h->keptKey = -1;
        const std::string enc =
            encodeBufferKey(f.keys()[size_t(byKey)], static_cast<const uint8_t*>(from));
        const std::string m(static_cast<const char*>(match), size_t(matchLength));
        Row row;
        bool found = false;
        if (const int st = f.firstFrom(h->keyNo, byKey, enc, uint32_t(matchOffset), m, row, found))
            return st;
        if (!found)
            return B_END_OF_FILE;
        copyOut(*h, viewOf(row), data, length, key, true);
        setCurrent(*h, row);
        return 0;
    } catch (...) {
        return B_IO_ERROR;
    }
}

int RecmanStepMany(uint16_t handle, int op, void* data, int length, int* count, int* lengths,
                   uint32_t* positions)
{
    try {
        const int most = count ? *count : 0;
        if (count)
            *count = 0;
        Handle* h = getHandle(handle);
        if (!h)
            return B_FILE_NOT_OPEN;
        if (most <= 0 || length <= 0 || (op != B_STEP_FIRST && op != B_STEP_NEXT))
            return B_INVALID_OPERATION;
        if (!data)
            return B_DATA_BUFFER_TOO_SHORT;
        if (op == B_STEP_NEXT && !h->positioned)
            return B_INVALID_POSITIONING;
        Store& f = *h->file;
        dropAhead(*h);
        h->runOp = -1;
        h->keptKey = -1;
        RowSet& rows = h->ahead;
        const int st =
            f.step(op == B_STEP_FIRST ? 0 : 1, op == B_STEP_FIRST ? 0 : h->curPos, most, rows);
        if (st || rows.empty()) {
            rows.clear();
            return st ? st : B_END_OF_FILE;
        }
        const size_t given = std::min(rows.size(), size_t(most));
        auto* out = static_cast<uint8_t*>(data);
        for (size_t i = 0; i < given; ++i) {
            uint8_t* slot = out + i * size_t(length);
            const size_t n = std::min(size_t(length), rows.items[i].len);
            std::memcpy(slot, rows.data(i), n);
            std::memset(slot + n, 0, size_t(length) - n);
            if (lengths)
                lengths[i] = int(rows.items[i].len);
            if (positions)
                positions[i] = rows.items[i].pos;
        }
        const RowView view = viewAt(rows, given - 1);
        copyOut(*h, view, out + (given - 1) * size_t(length), length, nullptr, false);
        setCurrent(*h, view);
        *count = int(given);
        h->ahead.clear();
        return 0;
    } catch (...) {
        return B_IO_ERROR;
    }
}

int RecmanGetMany(uint16_t handle, int op, void* key, void* data, int length, int* count)
{
    return getMany(handle, op, key, data, length, count, nullptr);
}

int RecmanGetManyAt(uint16_t handle, int op, void* key, void* data, int length, int* count,
                    uint32_t* positions)
{
    return getMany(handle, op, key, data, length, count, positions);
}

int RecmanCurrentAsRead(uint16_t handle, uint32_t position)
{
    try {
        Handle* h = getHandle(handle);
        if (!h)
            return B_FILE_NOT_OPEN;
        const RowSet& rows = h->given;
        for (size_t i = rows.size(); i-- > 0;) {
            if (rows.items[i].pos != position)
                continue;
            dropAhead(*h);
            h->runOp = -1;
            setCurrent(*h, viewAt(rows, i));
            // the caller got no data here: an update keeps what it may not know
            h->lastLength = 0;
            h->lastTruncated = true;
            return 0;
        }
        return B_INVALID_RECORD_ADDRESS;
    } catch (...) {
        return B_IO_ERROR;
    }
}

int RecmanReadAhead(int count, const uint16_t* handles, const void* const* keys, const int* records)
{
    try {
        if (count <= 0) {
            PgFile::forgetAhead();
            return 0;
        }
        if (!handles || !keys)
            return B_INVALID_OPERATION;
        std::vector<PgFile::AheadRead> reads;
        for (int i = 0; i < count; ++i) {
            Handle* h = getHandle(handles[i]);
            if (!h)
                return B_FILE_NOT_OPEN;
            if (!keys[i])
                return B_KEY_BUFFER_TOO_SHORT;
            if (!validKey(*h, h->keyNo))
                return B_INVALID_KEY_NUMBER;
            const int n = records ? records[i] : 0;
            if (n < 0)
                return B_INVALID_OPERATION;
            if (h->file->local())
                continue;  // read when asked: no server to wait for
            const KeyDef& k = h->file->keys()[size_t(h->keyNo)];
            reads.push_back({static_cast<PgFile*>(h->file.get()), h->keyNo, n == 0 ? KQ_EQ : KQ_GE,
                             std::max(n, 1),
                             encodeBufferKey(k, static_cast<const uint8_t*>(keys[i]))});
        }
        if (!reads.empty())
            PgFile::readAhead(reads);
        return 0;
    } catch (...) {
        return B_IO_ERROR;
    }
}

int RecmanDeferWrites(uint16_t handle, int on)
{
    try {
        Handle* h = getHandle(handle);
        if (!h)
            return B_FILE_NOT_OPEN;
        h->deferWrites = on != 0;
        return 0;
    } catch (...) {
        return B_IO_ERROR;
    }
}

int RecmanUpdateMany(int count, const uint16_t* handles, void* const* records, const int* lengths,
                     int* done)
{
    try {
        if (done)
            *done = 0;
        if (count <= 0)
            return 0;
        if (!handles || !records)
            return B_INVALID_OPERATION;
        const auto oneByOne = [&] {
            for (int i = 0; i < count; ++i) {
                const int st =
                    BtrWrite(B_UPDATE, handles[i], nullptr, records[i], lengths ? lengths[i] : 0);
                if (st)
                    return st;
                if (done)
                    *done = i + 1;
            }
            return 0;
        };
        // Together only where a round trip is to be saved: records of a
        // server's files inside a transaction, each through a handle of its
        // own. Whatever is out of the ordinary goes one by one, and so gets
        // the status a lone update gets.
        if (count < 2 || !state().tx.active)
            return oneByOne();
        if (const Handle* h = getHandle(handles[0]); h && h->file->local()) {
            struct Forget {
                ~Forget() { state().lockFree.clear(); }
            } forget;
            lookForLocksOfGroup(count, handles);
            return oneByOne();
        }
        std::vector<Handle*> hs;
        for (int i = 0; i < count; ++i) {
            Handle* h = getHandle(handles[i]);
            if (!h || h->file->local() || h->file->readOnly || (lengths && lengths[i] < 0) ||
                std::find(hs.begin(), hs.end(), h) != hs.end())
                return oneByOne();
            hs.push_back(h);
        }
        std::vector<PgFile::Update> writes;
        for (int i = 0; i < count; ++i) {
            Handle& h = *hs[size_t(i)];
            dropAhead(h);
            if (joinTx(h) || prepareUpdate(h, records[i], lengths ? lengths[i] : 0))
                return oneByOne();
            writes.push_back({static_cast<PgFile*>(h.file.get()), h.curPos, h.curVer, &h.rec,
                              &h.encs, &h.changed});
        }
        const int st = PgFile::updateMany(writes);
        if (st < 0)
            return oneByOne();
        if (st)
            return st;
        for (Handle* h : hs)
            finishUpdate(*h, nullptr);
        if (done)
            *done = count;
        return 0;
    } catch (...) {
        return B_IO_ERROR;
    }
}

int BtrPosition(int op, uint16_t handle, uint32_t* position)
{
    try {
        Handle* h = getHandle(handle);
        if (!h)
            return B_FILE_NOT_OPEN;
        if (!position)
            return B_DATA_BUFFER_TOO_SHORT;
        if (op == B_GET_DIRECT) {
            if (!h->hasCurrent)
                return B_INVALID_POSITIONING;
            *position = h->curPos;
            return 0;
        }
        if (op == 0) {
            dropAhead(*h);
            Row row;
            bool found = false;
            const int st = h->file->byPosition(*position, row, found);
            if (st)
                return st;
            if (!found)
                return B_INVALID_RECORD_ADDRESS;
            setCurrent(*h, row);
            // the caller got no data here: an update keeps what it may not know
            h->lastLength = 0;
            h->lastTruncated = true;
            return 0;
        }
        return B_INVALID_OPERATION;
    } catch (...) {
        return B_IO_ERROR;
    }
}

int BtrSetDefaults(uint16_t handle, int key, int second)
{
    try {
        Handle* h = getHandle(handle);
        if (!h)
            return B_FILE_NOT_OPEN;
        dropAhead(*h);
        if (key != -1) {
            if (!validKey(*h, key))
                return B_INVALID_KEY_NUMBER;
            h->keyNo = key;
        }
        if (second != -1)
            h->second = second;
        return 0;
    } catch (...) {
        return B_IO_ERROR;
    }
}

int BtrGetDefaults(uint16_t handle, int* key, int* second)
{
    try {
        Handle* h = getHandle(handle);
        if (!h)
            return B_FILE_NOT_OPEN;
        if (key)
            *key = h->keyNo;
        if (second)
            *second = h->second;
        return 0;
    } catch (...) {
        return B_IO_ERROR;
    }
}

int BtrUnlock(int key, uint16_t handle, const uint32_t* position)
{
    try {
        Handle* h = getHandle(handle);
        if (!h)
            return B_FILE_NOT_OPEN;
        if (key == -2) {
            while (!h->multi.empty())
                releaseLock(*h, *h->multi.begin());
            return 0;
        }
        if (key == -1) {
            if (!position)
                return B_LOCK_ERROR;
            if (h->multi.count(*position))
                releaseLock(*h, *position);
            return 0;
        }
        if (h->hasSingle)
            releaseLock(*h, h->single);
        if (position && h->multi.count(*position))
            releaseLock(*h, *position);
        return 0;
    } catch (...) {
        return B_IO_ERROR;
    }
}

int BtrWrite(int op, uint16_t handle, void* key, void* data, int length)
{
    try {
        if (op >= B_BEGIN_TRAN && op <= B_ABORT_TRAN)
            return BtrTransaction(op);
        Handle* h = getHandle(handle);
        if (!h)
            return B_FILE_NOT_OPEN;
        dropAhead(*h);
        // the rows a run of reads takes next start few again: a walk that
        // writes each record it reads reads each once
        h->runOp = -1;
        if (length < 0)
            return B_DATA_BUFFER_TOO_SHORT;
        if (h->file->readOnly && (op == B_INSERT || op == B_UPDATE || op == B_DELETE))
            return B_PERMISSION_ERROR;
        if (op == B_INSERT || op == B_UPDATE || op == B_DELETE) {
            const int st = joinTx(*h);
            if (st)
                return st;
        }
        switch (op) {
            case B_INSERT:
                return doInsert(*h, key, data, length);
            case B_UPDATE:
                return doUpdate(*h, key, data, length);
            case B_DELETE:
                return doDelete(*h);
            default:
                return B_INVALID_OPERATION;
        }
    } catch (...) {
        return B_IO_ERROR;
    }
}

int BtrDropSupIndex(uint16_t handle, int key)
{
    try {
        Handle* h = getHandle(handle);
        if (!h)
            return B_FILE_NOT_OPEN;
        if (state().tx.active)
            return B_NOT_ALLOWED;
        return dropKey(*h, key < 0 ? h->keyNo : key);
    } catch (...) {
        return B_IO_ERROR;
    }
}

int BtrCall211(uint16_t handle)
{
    try {
        Handle* h = getHandle(handle);
        if (!h)
            return B_FILE_NOT_OPEN;
        if (state().tx.active)
            return B_NOT_ALLOWED;
        return dropKey(*h, h->keyNo);
    } catch (...) {
        return B_IO_ERROR;
    }
}

int BtrCall212(uint16_t handle)
{
    try {
        return getHandle(handle) ? 0 : B_FILE_NOT_OPEN;
    } catch (...) {
        return B_IO_ERROR;
    }
}

int BtrStat(uint16_t handle, void* buffer)
{
    try {
        Handle* h = getHandle(handle);
        if (!h)
            return B_FILE_NOT_OPEN;
        if (!buffer)
            return B_DATA_BUFFER_TOO_SHORT;
        int64_t n = 0;
        const int st = h->file->count(n);
        if (st)
            return st;
        return statFill(*h, static_cast<uint8_t*>(buffer), n);
    } catch (...) {
        return B_IO_ERROR;
    }
}

int BtrCreateSupIndex(uint16_t handle, int length, const void* block)
{
    return RecmanCreateSupIndexTold(handle, length, block, nullptr, nullptr);
}

int RecmanCreateSupIndexTold(uint16_t handle, int length, const void* block,
                             void (*told)(long done, long total, void* context), void* context)
{
    try {
        Handle* h = getHandle(handle);
        if (!h)
            return B_FILE_NOT_OPEN;
        if (!block || length < kSegSize)
            return B_DATA_BUFFER_TOO_SHORT;
        if (state().tx.active)
            return B_NOT_ALLOWED;
        KeyDef k;
        if (!keyFromSpec(static_cast<const uint8_t*>(block), length, k))
            return B_INVALID_KEY_POSITION;
        if (k.segs.back().flags & KF_SEGMENTED)
            return B_INVALID_KEY_POSITION;  // the block ends inside a key
        for (auto& s : k.segs)
            s.flags |= KF_SUPPLEMENTAL;
        finishKey(k);
        Store& f = *h->file;
        int st = validateKey(k, f.recordLength());
        if (st)
            return st;
        if (k.autoinc)
            return B_INVALID_KEY_TYPE;
        // A supplemental key equal to one the file has is used again, rather
        // than one more index of the same order.
        for (size_t i = 0; i < f.keys().size(); ++i) {
            if (f.keys()[i].supplemental && f.keys()[i].spec() == k.spec()) {
                h->keyNo = int(i);
                return 0;
            }
        }
        if (int(f.keys().size()) >= kMaxKeys || !fitsStat(totalSegments(f) + int(k.segs.size())))
            return B_INVALID_KEY_COUNT;
        int keyNo = 0;
        st = f.addKey(k, keyNo, IndexTold{told, context});
        if (st)
            return st;
        h->keyNo = keyNo;
        return 0;
    } catch (...) {
        return B_IO_ERROR;
    }
}

int BtrCall218(uint16_t handle)
{
    try {
        Handle* h = getHandle(handle);
        if (!h)
            return 0;
        return h->lastLength;
    } catch (...) {
        return 0;
    }
}

int32_t BtrGetRecordCount(uint16_t handle)
{
    try {
        Handle* h = getHandle(handle);
        if (!h)
            return -1;
        int64_t n = 0;
        if (h->file->count(n))
            return -1;
        return n > INT32_MAX ? INT32_MAX : int32_t(n);
    } catch (...) {
        return -1;
    }
}

int RecmanSetFileId(uint16_t handle, int64_t id)
{
    try {
        checkFork();
        Handle* h = getHandle(handle);
        if (!h)
            return B_FILE_NOT_OPEN;
        if (!h->file->local())
            return B_NOT_A_RECORD_FILE;
        return static_cast<File*>(h->file.get())->setFileId(id);
    } catch (...) {
        return B_IO_ERROR;
    }
}

int RecmanTransactionFile(char* path, int size)
{
    try {
        const std::string& f = state().failedFile;
        if (path && size > 0)
            std::snprintf(path, size_t(size), "%s", f.c_str());
        return int(f.size());
    } catch (...) {
        return 0;
    }
}

int RecmanProblem(char* text, int size)
{
    try {
        const std::string& p = problem();
        if (text && size > 0)
            std::snprintf(text, size_t(size), "%s", p.c_str());
        return int(p.size());
    } catch (...) {
        return 0;
    }
}

int RecmanProblemFile(char* path, int size)
{
    try {
        const std::string& p = problemFile();
        if (path && size > 0)
            std::snprintf(path, size_t(size), "%s", p.c_str());
        return int(p.size());
    } catch (...) {
        return 0;
    }
}

int RecmanTransactionStands(void)
{
    try {
        return state().failedStands ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int RecmanClearStaleMarkers(const char* folder)
{
    if (folder == nullptr || folder[0] == '\0')
        return 0;
    const std::string dir = folderPath(folder);
    checkFork();
    const std::string resolved = folderOf(dir + "/x");
    recoverLogs(resolved, nullptr);
    for (FolderMarker& m : state().markers)
        if (m.folder == resolved && m.slot >= 0)
            checkpointLog(m);
    return sweepMarkers(dir, 0);
}

int RecmanLeaveFolder(const char* folder)
{
    try {
        if (folder == nullptr || folder[0] == '\0')
            return 0;
        checkFork();
        State& s = state();
        if (s.tx.active)
            return B_TRANSACTION_ACTIVE;
        const std::string resolved = folderOf(folderPath(folder) + "/x");
        std::vector<uint16_t> ids;
        for (auto& [id, h] : s.handles)
            if (h->file && h->file->local() &&
                static_cast<const File&>(*h->file).folder == resolved)
                ids.push_back(id);
        for (uint16_t id : ids)
            closeHandle(id);
        int st = 0;
        for (auto it = s.markers.begin(); it != s.markers.end();) {
            if (it->folder != resolved) {
                ++it;
                continue;
            }
            // its commits go into its files (closed above: each folded its
            // commits in) before the log is emptied and the slot let go
            if (it->slot >= 0 && !it->keepLog) {
                const int one = checkpointLog(*it);
                if (one && !st)
                    st = one;
            }
            releaseSlot(*it);
            for (FolderMarker& o : s.markers) {
                auto& shared = o.shared;
                shared.erase(std::remove(shared.begin(), shared.end(), &*it), shared.end());
            }
            if (it->fd >= 0)
                ::close(it->fd);
            it = s.markers.erase(it);
        }
        return st;
    } catch (...) {
        return B_IO_ERROR;
    }
}

int RecmanFolderInUse(const char* folder)
{
    try {
        if (folder == nullptr || folder[0] == '\0')
            return 0;
        checkFork();
        const std::string resolved = folderOf(folderPath(folder) + "/x");
        const std::string marker = resolved + "/" + kMarkerName;
        const int fd = ::open(marker.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return errno == ENOENT ? 0 : -B_PERMISSION_ERROR;
        // a slot held (a write lock on its first byte) by a process other
        // than this one: this process's own slot there is not counted
        int own = -1;
        for (const FolderMarker& m : state().markers)
            if (m.folder == resolved && m.fd >= 0)
                own = m.slot;
        int held = 0;
        for (int slot = 0; slot < kMaxSlots && !held; ++slot) {
            struct flock fl {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            fl.l_start = slotOffset(slot);
            fl.l_len = off_t(kMaxSlots - slot) * kSlotSize;
            if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) {
                held = -B_IO_ERROR;
                break;
            }
            if (fl.l_type == F_UNLCK)
                break;
            // the first lock found: a slot's byte, or another byte of the file
            const off_t at = fl.l_start;
            slot = int(at / kSlotSize);
            if (at % kSlotSize == 0 && slot != own)
                held = 1;
        }
        ::close(fd);
        return held;
    } catch (...) {
        return -B_IO_ERROR;
    }
}

namespace {

// The stat block's keys, split into those of creation and supplemental
// ones (each as its block, with the collating sequence when it uses one).
struct CopySpec {
    std::vector<uint8_t> fileSpec;
    std::vector<uint8_t> keys;                       // creation keys' segments
    std::vector<std::vector<uint8_t>> supplemental;  // one block each
    long records = 0;                                // the source's record count
};

int readSpec(uint16_t h, CopySpec& out)
{
    std::vector<uint8_t> b(RECMAN_STAT_BUFFER);
    int st = BtrStat(h, b.data());
    if (st)
        return st;
    out.fileSpec.assign(b.begin(), b.begin() + 16);
    Handle* hd = getHandle(h);
    if (!hd)
        return B_FILE_NOT_OPEN;
    int created = 0;
    const uint8_t* acs = nullptr;
    for (const KeyDef& k : hd->file->keys())
        if (k.usesAcs())
            acs = k.acs.data();
    for (const KeyDef& k : hd->file->keys()) {
        std::vector<uint8_t> block(k.segs.size() * kSegSize);
        for (size_t i = 0; i < k.segs.size(); ++i)
            writeSegment(k.segs[i], block.data() + i * kSegSize);
        if (k.supplemental) {
            if (k.usesAcs() && acs)
                block.insert(block.end(), k.acs.begin(), k.acs.end());
            out.supplemental.push_back(std::move(block));
        } else {
            out.keys.insert(out.keys.end(), block.begin(), block.end());
            ++created;
        }
    }
    out.keys.resize(out.keys.size() + kSegSize, 0);  // ends the block
    out.fileSpec[4] = uint8_t(created);
    uint32_t records = 0;
    std::memcpy(&records, out.fileSpec.data() + 6, 4);
    out.records = long(records);
    std::memset(out.fileSpec.data() + 6, 0, 4);
    return 0;
}

// Told of the records copied (with the source's count) after each step of
// them; non-zero stops the copy.
struct CopyTold {
    int (*told)(long done, long total, void* context) = nullptr;
    void* context = nullptr;
    long total = 0;
};

int copyRecords(uint16_t from, uint16_t to, int recordLength, const CopyTold& told)
{
    std::vector<uint8_t> buf(size_t(std::max(recordLength, 4096)));
    std::vector<uint8_t> key(256);
    long done = 0;
    for (int st = BtrGet(B_STEP_FIRST, from, key.data(), buf.data(), int(buf.size()));;) {
        if (st == B_END_OF_FILE)
            return 0;
        if (st)
            return st;
        int n = BtrCall218(from);
        if (n == int(buf.size())) {
            // perhaps longer: read it again, whole
            uint32_t pos = 0;
            if ((st = BtrPosition(B_GET_DIRECT, from, &pos)))
                return st;
            for (;;) {
                buf.resize(buf.size() * 4);
                std::memcpy(buf.data(), &pos, 4);
                if ((st = BtrGet(B_GET_DIRECT, from, key.data(), buf.data(), int(buf.size()))))
                    return st;
                n = BtrCall218(from);
                if (n < int(buf.size()) || buf.size() >= (size_t(1) << 24))
                    break;
            }
        }
        std::vector<uint8_t> rec(buf.begin(), buf.begin() + n);
        if ((st = BtrWrite(B_INSERT, to, nullptr, rec.data(), n)))
            return st;
        if (++done % RECMAN_COPY_STEP_RECORDS == 0 && told.told != nullptr &&
            told.told(done, std::max(told.total, done), told.context) != 0)
            return RECMAN_COPY_STOPPED;
        st = BtrGet(B_STEP_NEXT, from, key.data(), buf.data(), int(buf.size()));
    }
}

}  // namespace

int RecmanFileExists(const char* path)
{
    return askStore(path, -1, [path](FolderStore& s) { return s.exists(path); });
}

int RecmanFileInUse(const char* path)
{
    return askStore(path, 0, [path](FolderStore& s) { return s.inUse(path); });
}

int RecmanFileHeld(const char* path)
{
    return askStore(path, 0, [path](FolderStore& s) { return s.held(path) ? 1 : 0; });
}

int RecmanRemoveFile(const char* path)
{
    try {
        checkFork();
        if (!path || !*path)
            return B_INVALID_FILE_NAME;
        if (openByPath(path))
            return B_FILE_IN_USE;
        std::unique_ptr<FolderStore> store;
        if (const int st = storeFor(path, store))
            return st;
        return store->remove(path);
    } catch (...) {
        return B_IO_ERROR;
    }
}

int RecmanCopyFile(const char* from, const char* to)
{
    return RecmanCopyFileTold(from, to, nullptr, nullptr);
}

int RecmanCopyFileTold(const char* from, const char* to,
                       int (*told)(long done, long total, void* context), void* context)
{
    try {
        checkFork();
        if (!from || !*from || !to || !*to)
            return B_INVALID_FILE_NAME;
        uint16_t src = 0, dst = 0;
        int st = BtrOpenFile(&src, from, 0, 0);
        if (st)
            return st;
        CopySpec spec;
        st = readSpec(src, spec);
        const int recordLength =
            spec.fileSpec.empty() ? 0 : spec.fileSpec[0] | (spec.fileSpec[1] << 8);
        if (!st)
            st = BtrCreateFile(to, spec.fileSpec.data(), spec.keys.data());
        if (!st)
            st = BtrOpenFile(&dst, to, 0, 0);
        for (const auto& block : spec.supplemental)
            if (!st)
                st = BtrCreateSupIndex(dst, int(block.size()), block.data());
        if (!st) {
            // the records go in one transaction (unless the caller has one open)
            const bool own = BtrTransaction(B_BEGIN_TRAN) == 0;
            st = copyRecords(src, dst, recordLength, CopyTold{told, context, spec.records});
            if (own) {
                if (st)
                    BtrTransaction(B_ABORT_TRAN);
                else
                    st = BtrTransaction(B_END_TRAN);
            }
        }
        BtrCloseFile(src);
        if (dst)
            BtrCloseFile(dst);
        if (st && dst)
            RecmanRemoveFile(to);
        return st;
    } catch (...) {
        return B_IO_ERROR;
    }
}

int RecmanRenameFile(const char* from, const char* to)
{
    try {
        checkFork();
        if (!from || !*from || !to || !*to)
            return B_INVALID_FILE_NAME;
        std::unique_ptr<FolderStore> fs, ts;
        if (const int st = renameStores(from, to, fs, ts))
            return st;
        if (fs->sameStore(*ts))
            if (const int st = fs->rename(from, to); st != FolderStore::kCopyInstead)
                return st;
        if (RecmanFileExists(from) == 0)
            return B_FILE_NOT_FOUND;
        if (RecmanFileInUse(from))
            return B_FILE_IN_USE;
        const int st = RecmanCopyFile(from, to);
        return st ? st : RecmanRemoveFile(from);
    } catch (...) {
        return B_IO_ERROR;
    }
}

namespace {
int listFiles(const char* folder, void (*each)(const char*, void*), void* context)
{
    if (!folder || !*folder || !each)
        return B_INVALID_FILE_NAME;
    std::unique_ptr<FolderStore> store;
    if (const int st = storeForFolder(folderPath(folder), store))
        return st;
    std::vector<std::string> names;
    if (const int st = store->list(names))
        return st;
    for (const auto& n : names)
        each(n.c_str(), context);
    return 0;
}
}  // namespace

int RecmanSnapshot(const char* folder, int begin)
{
    try {
        checkFork();
        if (!folder || !*folder)
            return B_INVALID_FILE_NAME;
        std::unique_ptr<FolderStore> store;
        if (const int st = storeForFolder(folderPath(folder), store))
            return st;
        return store->snapshot(begin != 0);
    } catch (...) {
        return B_IO_ERROR;
    }
}

int RecmanRenameFiles(int count, const char* const* from, const char* const* to)
{
    try {
        checkFork();
        if (count <= 0)
            return 0;
        if (!from || !to)
            return B_INVALID_FILE_NAME;
        std::unique_ptr<FolderStore> first;
        std::vector<std::pair<std::string, std::string>> paths;
        bool oneStore = true;
        for (int i = 0; i < count; ++i) {
            if (!from[i] || !*from[i] || !to[i] || !*to[i])
                return B_INVALID_FILE_NAME;
            std::unique_ptr<FolderStore> fs, ts;
            if (const int st = renameStores(from[i], to[i], fs, ts))
                return st;
            oneStore = oneStore && fs->sameStore(*ts) && (!first || first->sameStore(*fs));
            if (!first)
                first = std::move(fs);
            paths.emplace_back(from[i], to[i]);
        }
        return oneStore ? first->renameAll(paths) : renameEach(paths);
    } catch (...) {
        return B_IO_ERROR;
    }
}

int RecmanOnServer(const char* path)
{
    try {
        if (!path || !*path)
            return 0;
        std::unique_ptr<FolderStore> store;
        return storeFor(path, store) == 0 && !store->local() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int RecmanListFiles(const char* folder, void (*each)(const char* name, void* context),
                    void* context)
{
    try {
        checkFork();
        return listFiles(folder, each, context);
    } catch (...) {
        return B_IO_ERROR;
    }
}

int BtrLockDelay(int count)
{
    try {
        if (count > 0)
            ::usleep(useconds_t(count) * 50000u);
        return 0;
    } catch (...) {
        return B_IO_ERROR;
    }
}

void* BtrGetKeyInfo(uint16_t handle, void* buffer, int key)
{
    try {
        Handle* h = getHandle(handle);
        if (!h || !buffer || !validKey(*h, key))
            return nullptr;
        // The key's segments are what a caller asks for, many times a list
        // page: the records are not counted (a count reads the whole file),
        // the count's bytes stay 0. BtrStat and BtrGetRecordCount count.
        statFill(*h, static_cast<uint8_t*>(buffer), 0);
        int seg = 0;
        for (int i = 0; i < key; ++i)
            seg += int(h->file->keys()[size_t(i)].segs.size());
        return static_cast<uint8_t*>(buffer) + 16 + seg * kSegSize;
    } catch (...) {
        return nullptr;
    }
}

int BtrCreateFile(const char* path, const void* fileSpec, const void* keySpecs)
{
    try {
        checkFork();
        if (!path || !*path)
            return B_INVALID_FILE_NAME;
        if (!fileSpec)
            return B_DATA_BUFFER_TOO_SHORT;
        const auto* fs = static_cast<const uint8_t*>(fileSpec);
        const int recordLength = fs[0] | (fs[1] << 8);
        const int pageSize = fs[2] | (fs[3] << 8);
        const int wanted = fs[4];
        const int flags = fs[10] | (fs[11] << 8);
        if (recordLength <= 0)
            return B_INVALID_RECORD_LENGTH;
        if (pageSize <= 0 || pageSize % 512 != 0)
            return B_PAGE_SIZE_ERROR;
        if (wanted > 0 && !keySpecs)
            return B_DATA_BUFFER_TOO_SHORT;

        // Byte 4 counts keys; a key ends at a segment without the "another
        // segment follows" flag. Creation stops after that many keys or at the
        // first all-zero segment, so a count of segments there works as well.
        std::vector<KeyDef> keys;
        const auto* p = static_cast<const uint8_t*>(keySpecs);
        KeyDef cur;
        int segments = 0;
        while (int(keys.size()) < wanted) {
            static const uint8_t zero[kSegSize] = {};
            if (std::memcmp(p, zero, kSegSize) == 0)
                break;
            const Segment s = parseSegment(p);
            p += kSegSize;
            ++segments;
            if (!fitsStat(segments))
                return B_INVALID_KEY_COUNT;
            cur.segs.push_back(s);
            if (!(s.flags & KF_SEGMENTED)) {
                finishKey(cur);
                keys.push_back(std::move(cur));
                cur = KeyDef();
            }
        }
        if (!cur.segs.empty())
            return B_INVALID_KEY_POSITION;  // the last key was left open
        for (const auto& k : keys) {
            const int st = validateKey(k, recordLength);
            if (st)
                return st;
        }
        std::unique_ptr<FolderStore> store;
        if (const int st = storeFor(path, store))
            return st;
        return store->create(path, recordLength, pageSize, flags, keys);
    } catch (...) {
        return B_IO_ERROR;
    }
}

int BtrGetAltCollating(void* buffer)
{
    try {
        if (!buffer)
            return B_DATA_BUFFER_TOO_SHORT;
        std::memcpy(buffer, defaultAcs().data(), kAcsSize);
        return 0;
    } catch (...) {
        return B_IO_ERROR;
    }
}

int BtrGetVersion(int16_t* version, char* revision, char* platform)
{
    try {
        if (version)
            *version = 1;
        if (revision)
            std::memcpy(revision, "00", 3);
        if (platform)
            std::memcpy(platform, "L", 2);
        return 0;
    } catch (...) {
        return B_IO_ERROR;
    }
}

RecmanTable* BtrTableCreate(int recordLength, int nameLength)
{
    try {
        if (recordLength <= 0 || nameLength <= 0)
            return nullptr;
        if (recordLength > 0xFFFF || nameLength > PATH_MAX)
            return nullptr;
        auto* t = new (std::nothrow) RecmanTable;
        if (!t)
            return nullptr;
        t->recordLength = recordLength;
        t->nameLength = nameLength;
        t->name.assign(size_t(nameLength) + 1, '\0');
        return t;
    } catch (...) {
        return nullptr;
    }
}

int BtrTableOpen(RecmanTable* table, const char* path)
{
    try {
        if (!table)
            return B_INVALID_OPERATION;
        if (!path)
            return B_INVALID_FILE_NAME;
        if (std::strlen(path) > size_t(table->nameLength))
            return B_INVALID_FILE_NAME;
        if (table->handle)
            BtrCloseFile(table->handle);
        table->handle = 0;
        std::strcpy(table->name.data(), path);
        return BtrOpenFile(&table->handle, path, 0, 0);
    } catch (...) {
        return B_IO_ERROR;
    }
}

int BtrTableClose(RecmanTable* table)
{
    try {
        if (!table)
            return B_INVALID_OPERATION;
        if (!table->handle)
            return 0;
        const int st = BtrCloseFile(table->handle);
        table->handle = 0;
        return st;
    } catch (...) {
        return B_IO_ERROR;
    }
}

void BtrTableFree(RecmanTable* table)
{
    try {
        if (!table)
            return;
        if (table->handle)
            BtrCloseFile(table->handle);
        delete table;
    } catch (...) {
        // nothing to give back
    }
}

uint16_t BtrTableHandle(const RecmanTable* table)
{
    try {
        return table ? table->handle : 0;
    } catch (...) {
        return 0;
    }
}

void* RecmanOrdinal(int ordinal)
{
    try {
        switch (ordinal) {
            case 1:
                return reinterpret_cast<void*>(&BtrCreateFile);
            case 2:
                return reinterpret_cast<void*>(&BtrGetAltCollating);
            case 102:
                return reinterpret_cast<void*>(&BtrGetVersion);
            case 200:
                return reinterpret_cast<void*>(&BtrSetClientConfig);
            case 201:
                return reinterpret_cast<void*>(&BtrGetClientConfig);
            case 202:
                return reinterpret_cast<void*>(&BtrOpenFile);
            case 203:
                return reinterpret_cast<void*>(&BtrCloseFile);
            case 205:
                return reinterpret_cast<void*>(&BtrGet);
            case 206:
                return reinterpret_cast<void*>(&BtrPosition);
            case 207:
                return reinterpret_cast<void*>(&BtrSetDefaults);
            case 208:
                return reinterpret_cast<void*>(&BtrUnlock);
            case 209:
                return reinterpret_cast<void*>(&BtrWrite);
            case 210:
                return reinterpret_cast<void*>(&BtrDropSupIndex);
            case 211:
                return reinterpret_cast<void*>(&BtrCall211);
            case 212:
                return reinterpret_cast<void*>(&BtrCall212);
            case 213:
                return reinterpret_cast<void*>(&BtrStat);
            case 216:
                return reinterpret_cast<void*>(&BtrCreateSupIndex);
            case 217:
                return reinterpret_cast<void*>(&BtrGetDefaults);
            case 218:
                return reinterpret_cast<void*>(&BtrCall218);
            case 219:
                return reinterpret_cast<void*>(&BtrGetRecordCount);
            case 220:
                return reinterpret_cast<void*>(&BtrLockDelay);
            case 227:
                return reinterpret_cast<void*>(&BtrGetKeyInfo);
            case 300:
                return reinterpret_cast<void*>(&BtrTableCreate);
            case 301:
                return reinterpret_cast<void*>(&BtrTableOpen);
            case 302:
                return reinterpret_cast<void*>(&BtrTableHandle);
            case 303:
                return reinterpret_cast<void*>(&BtrTableClose);
            case 304:
                return reinterpret_cast<void*>(&BtrTableFree);
            default:
                return nullptr;
        }
    } catch (...) {
        return nullptr;
    }
}

int BtrTransaction(int op)
{
    try {
        // (an abort keeps the line of a write that made the transaction
        // fail: it is reported after the abort)
        if (op != B_ABORT_TRAN)
            clearProblem();
        return transaction(op);
    } catch (...) {
        return B_IO_ERROR;
    }
}

int BtrSavepoint(int op)
{
    try {
        return savepoint(op);
    } catch (...) {
        return B_IO_ERROR;
    }
}

void RecmanReset(void)
{
    try {
        closeAllAtExit();
        clearProblem();
        state().nextHandle = 1;
    } catch (...) {
        // nothing to give back
    }
}

}  // extern "C"

namespace {
void closeAll();
void closeAllAtExit()
{
    try {
        closeAll();
    } catch (...) {
        // at exit: nothing more to do
    }
}
void closeAll()
{
    checkFork();
    // a transaction left open is rolled back
    if (state().tx.active)
        abortTx();
    // The files close first, each folding its commits in (File::settleClosing);
    // then each log is emptied once its files are synced; the slots go with
    // their descriptors (a slot that still names a transaction to put back,
    // or whose log could not be emptied, stays so for the next open of its
    // files).
    std::vector<uint16_t> ids;
    for (auto& [id, h] : state().handles)
        ids.push_back(id);
    for (uint16_t id : ids)
        closeHandle(id);
    for (FolderMarker& m : state().markers) {
        if (m.slot >= 0)
            checkpointLog(m);
        if (m.logFd >= 0)
            ::close(m.logFd);
        if (m.fd >= 0)
            ::close(m.fd);
    }
    state().markers.clear();
    state().files.clear();
    pgCloseAll();
    std::memset(state().client, 0, RECMAN_CLIENT_BLOCK);
}
}  // namespace
