#pragma once

#include <cstdint>

#include "core/text/long_string.h"

// Opening item files under flock. Items are rewritten by renaming a complete new file over the
// old one, so a descriptor opened before a rewrite locks a version that is no longer the item:
// after taking the lock the path is checked to still name the locked file, and opened again when
// it does not. Stateless; any thread.

enum class ItemFileOpen {
  kOpened,   // `*fd` is open on the current file and locked
  kMissing,  // no file at the path (also when it was removed while waiting for the lock)
  kFailed,   // the file could not be opened or locked in time
};

// Opens `path` with `flags` (O_CLOEXEC is added) and takes `lockOperation` (LOCK_SH or LOCK_EX)
// within `timeoutMs`, as described above.
ItemFileOpen OpenLockedItemFile(const char* path,
                                int flags,
                                int lockOperation,
                                int timeoutMs,
                                int* fd);

// Reads the file on `fd` from its start into `out`. False when a read fails.
[[nodiscard]] bool ReadItemFile(int fd, LLongString& out);
