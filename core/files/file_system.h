#pragma once

#include <cstdint>

// Questions to the file system about one path. Stateless; any thread may call these.

// True when something exists at `path` (folders too): access() finds it, or, when access() refuses
// a non-empty path, stat() still reaches it.
[[nodiscard]] bool FileExists(const char* path);

// Flushes the entries of the folder that holds `path` to the disk (fsync of the folder), so that a
// file just renamed into it survives a power cut. False when that failed.
[[nodiscard]] bool SyncFolderOf(const char* path);

// Free bytes of the volume that holds `path`, blocks reserved for the super-user included. When
// nothing exists at the path the root volume "/" is measured instead. 0 when that fails.
uint64_t GetFreeDiskSpace(const char* path);

// The folder write test: creates a file named after the calling thread ("%zx__wt" of its thread
// id) in `folder`, locks it exclusively (FlockWithRetry, 5000 ms), empties it, closes and deletes
// it. True when all of that worked; the file is closed on every path.
[[nodiscard]] bool WriteThreadTempFile(const char* folder);
