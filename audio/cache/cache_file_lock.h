#pragma once

// Opening and deleting sound cache files under flock locks, so that processes sharing the cache
// folder never write the same entry at once and never delete an entry another one is writing or
// reading. Writers hold an exclusive lock on their files, readers a shared one on the ".aud".
// Stateless; any thread.

// Mode of the files the cache makes.
inline constexpr int kCacheFileMode = 0600;

enum class CacheClaimResult {
  kClaimed,  // the file was made by this call and is locked
  kTaken,    // the file exists already
  kFailed,   // the file cannot be made (no folder, no permission)
};

// Creates `path` exclusively (read-write, close-on-exec) and locks it exclusively. On kClaimed the
// descriptor goes to `*fd`.
CacheClaimResult CreateLockedCacheFile(const char* path, int* fd);

// Opens `path` read-write (created when missing, close-on-exec, never truncated before the lock
// is held), takes an exclusive lock without waiting and then empties the file. -1 when the path is
// empty, the file cannot be opened or emptied, or another open file holds a lock on it.
[[nodiscard]] int OpenLockedCacheFile(const char* path);

// Opens `path` read-only and close-on-exec with a shared lock when one can be had at once; a file
// that another open file holds exclusively is still opened. -1 when it cannot be opened.
[[nodiscard]] int OpenCacheFileForReading(const char* path);

// Before a file is deleted: false when another open file holds a lock on `path`. Otherwise true
// with `*fd` holding `path` under an exclusive lock (-1 when the file is missing or unreadable);
// the caller unlinks and then closes it.
[[nodiscard]] bool LockCacheFileForDeletion(const char* path, int* fd);
