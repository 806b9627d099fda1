#pragma once

#include <sys/types.h>

#include <cstdint>

#include "core/files/replacement_file.h"
#include "core/text/short_string.h"
#include "platform/result/operation_result.h"

class LWaitInterface;

// Descriptor transfers and file copies in pieces, with progress and cancel through a wait
// interface. Results: kResultDone, kResultCancelled, kResultFailed. The wait interface may be null
// (no progress, never cancelled). Stateless; any thread may call these, the wait interface being
// the caller's.

// A copy from one path to another.
struct CopyRequest {
  LShortString source;
  LShortString destination;
  // kKeep: a file at the destination is never replaced; the copy then fails.
  ReplacementFile::ExistingFile existing = ReplacementFile::ExistingFile::kReplace;
  // The permissions of a new destination, less the umask.
  mode_t newFileMode = 0600;
};

// Reads `count` bytes from `fd` into `buffer` in pieces of at most 10240 bytes, asking for cancel
// before each piece and reporting the fraction done after it. Failed when the file ends early, a
// read fails or `fd` is -1. A count of 0 is done at once.
[[nodiscard]] int ReadWithProgress(LWaitInterface* wait, int fd, void* buffer, uint64_t count);
// The same for writing `count` bytes from `buffer` to `fd`.
[[nodiscard]] int WriteWithProgress(LWaitInterface* wait,
                                    int fd,
                                    const void* buffer,
                                    uint64_t count);

// Copies the source file to the destination in pieces of 32768 bytes, showing "Copy File" and the
// destination's name and reporting progress. The source is read under a shared lock; an existing
// destination is locked exclusively while the copy is written beside it, and replaced only when
// the copy is complete, so a failed or cancelled copy leaves it as it was (and leaves no new file
// behind). The copy takes the source's modification time in whole seconds; it keeps the
// permissions of the file it replaces, or has the request's mode for a new file.
[[nodiscard]] int CopyFileWithProgress(LWaitInterface* wait, const CopyRequest& request);
