// A disk that keeps only what was synced, as a machine finds it after a
// power loss, and a disk that fills up.
//
// From Mirror() on, every change to a file directly in `folder` (in this
// process and in children it forks) is recorded under `disk`: writes and
// truncations with their bytes, and the folder's entries made, removed,
// renamed and linked (a second name of a file). A sync of a file makes what it holds durable; a
// sync of the folder makes its entries so. PowerBack() puts in place of the folder's files what a
// machine may find when the power comes back: the entries as the last folder sync left them and, of
// the entry changes since, those up to a random point; each file as its last sync left it and a
// random subset of the writes made since (each kept or lost on its own). A file made and synced
// without a sync of its folder may so be gone; one removed or renamed may be back under its old
// name.
//
// The calls of the record manager and of SQLite are caught by definitions
// of the system calls in the test program itself, which a program's
// libraries use before the C library's.
#pragma once

#include <cstdint>
#include <string>

namespace testdisk {

// Starts recording: `folder` as it stands is taken as durable.
void Mirror(const std::string& folder, const std::string& disk);
// Stops recording in this process.
void Stop();
// The folder's files become what the disk may hold after a power loss
// (see above); `seed` draws which changes since the last syncs are kept.
// Folders inside `folder` are left as they are.
void PowerBack(const std::string& folder, const std::string& disk, uint32_t seed = 1);

// What happens at a cut between the commits of a transaction.
enum class Cut {
    Kill,               // the process dies (SIGKILL)
    DiskFull,           // the disk is full from then on (as LimitSpace with what
                        // the folder takes at that moment)
    KillBeforeLogSync,  // the process dies earlier: right after its
                        // folder's log took the transaction's record,
                        // before that log is synced (`committed` unused)
    Stop,               // the process stops (SIGSTOP) and goes on at SIGCONT,
                        // as a station held in a debugger or by Ctrl-Z
};

// From now on (in this process and children it forks), the cut comes in
// the `nth` transaction over several files in `folder` (or folders inside
// it) that the process ends: once its folder's log holds the transaction and
// `committed` of its files have committed, as the next one begins its
// commit. Off again with CutBetweenCommits("", 0).
void CutBetweenCommits(const std::string& folder, int nth, int committed = 1, Cut how = Cut::Kill);

// A disk of `bytes` for `folder` (in this process and children it forks):
// a write or truncation that would take the files directly in the folder
// past `bytes` fails with ENOSPC, as on a full disk. 0: no limit.
void LimitSpace(const std::string& folder, int64_t bytes);
// What the files directly in `folder` take now.
int64_t FolderBytes(const std::string& folder);
// From now on (in this process and children it forks), what the files
// directly in `folder` take as the `nth` transaction over several files in
// it begins its commit (before the folder's log takes it) is kept in the
// file `into` (as text).
void MeasureSpaceAtCommit(const std::string& folder, int nth, const std::string& into);

}  // namespace testdisk
