#pragma once

#include <cstddef>

#include "core/files/path.h"

// An exclusive flock on the lock file of a data file that is rewritten by replacing it (a new
// version renamed over the old one). A lock on the data file itself would guard only the version a
// writer happened to open, so writers lock a lock file beside it that is never replaced or removed:
// the data file's path with its extension replaced by ".lck" (x/data.ini locks with x/data.lck).
// Lock files are empty and readable by everyone (0644): flock needs only a read-only descriptor, so
// every account that shares a folder can lock through them. Owned by one writer, one thread; the
// lock goes with the object.
class StableFileLock {
 public:
  StableFileLock() = default;
  StableFileLock(const StableFileLock&) = delete;
  StableFileLock& operator=(const StableFileLock&) = delete;
  ~StableFileLock() { Unlock(); }

  // The lock file of `target`; ".lck" is appended when the target's own extension is ".lck".
  // False when that path does not fit.
  [[nodiscard]] static bool GetLockPath(const char* target, char (&out)[kPathSize]);

  // Locks the lock file of `target`, creating it when missing and waiting up to `timeoutMs`, in
  // turn (prefs::LockInTurn): a waiting writer is served before one that comes later. False when
  // the file cannot be opened or the lock not had in time.
  [[nodiscard]] bool Lock(const char* target, int timeoutMs);
  // Locks the lock file of `target`, waiting as long as it is held elsewhere, for a last write that
  // must not be dropped (holders keep the lock only for one rewrite). False when the file cannot be
  // opened or locked.
  [[nodiscard]] bool LockWaiting(const char* target);
  void Unlock();

 private:
  // Opens (creating it when missing) the lock file of `target`, releasing any lock held first.
  [[nodiscard]] bool OpenLockFile(const char* target);

  int fd_ = -1;
};
