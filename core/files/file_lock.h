#pragma once

#include <cstdint>

#include "core/text/short_string.h"

class ScopedRestore;

// Advisory locks between processes: flock with a growing back-off, a probe for a lock held
// elsewhere, and ".lck" lock files. Locks are flock locks, so they belong to an open file and go
// away with its last descriptor (also when the holder dies). Any thread may use these; a LockFile
// object belongs to one owner at a time.

// Tries flock(fd, operation) without blocking (callers pass LOCK_SH or LOCK_EX with LOCK_NB) until
// it succeeds or the time-out is spent. Sleeps between attempts, first timeoutMs / 32 + 1 ms, then
// twice as long each time, and gives up when the next sleep would reach the time-out (a time-out of
// 1000 ms: five attempts, sleeps 32, 64, 128, 256, 512 ms). 0 when locked; -1 on time-out or at
// once on any other error (a descriptor of -1, for example).
[[nodiscard]] int FlockWithRetry(int fd, int operation, int timeoutMs);

// True only when another open file holds a lock on `path` (an exclusive non-blocking lock attempt
// fails with EWOULDBLOCK). A missing or unreadable file counts as not locked.
bool IsFileLocked(const char* path);

// A ".lck" file held open under an exclusive lock for as long as its owner wants the lock.
// Destroying the object releases it.
struct LockFile {
  int fd = -1;
  LShortString path;

  LockFile() = default;
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  ~LockFile() { Release(); }

  // Unlinks and closes the lock file when one is held.
  void Release();
};

// Takes the lock file of `path`: its extension replaced by ".lck" (x/data.ini locks with
// x/data.lck). A lock file the object already holds is released first. The file is created when
// missing (mode 0600), locked exclusively without waiting, and emptied once the lock is held. True
// when the lock is held, and also when the lock file cannot be made at all (a read-only medium must
// not block the caller; `fd` is then -1); false only when another process holds it.
[[nodiscard]] bool CreateLockFile(LockFile& lock, const char* path);

// Replaces the sleep between attempts of FlockWithRetry until the returned restorer puts back
// nanosleep. For tests that count attempts without waiting; not for concurrent use with locking on
// other threads.
ScopedRestore SetFlockSleepForTesting(void (*sleepMs)(int64_t ms));
