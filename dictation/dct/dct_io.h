#pragma once

#include "core/threads/wait_interface.h"
#include "dictation/dct/dct_file.h"

// The DCT reader and writer. Results: kDctDone, kDctCancelled, kDctFailed; every failure reports
// its message through the reporter's message slot first. The reporter may be null (nothing shown,
// never cancelled). Progress and the title go to the reporter's progress and status line 0. Run on
// the caller's thread.

inline constexpr int kDctDone = 0;
inline constexpr int kDctCancelled = 1;
inline constexpr int kDctFailed = 2;

// Reads the whole container named by task.path into *task.file and task.channels (emptied
// first), deciphering with task.key when one is given. An enciphered file without a key reads
// only its plain header (cipher state kKeyMissing) and counts as loaded. Every length is checked
// against the bytes left in the file before anything is allocated.
[[nodiscard]] int LoadDctFile(LWaitInterface* reporter, DctTask& task);
// The same up to the priority: sender, number, name, fields, with the length check.
[[nodiscard]] int LoadDctHeader(LWaitInterface* reporter, DctTask& task);
// Writes *task.file and task.channels to task.path, enciphered when task.key is set. The file is
// written beside the target and replaces it only when complete: a failed save leaves no new file
// and the old one whole.
[[nodiscard]] int SaveDctFile(LWaitInterface* reporter, DctTask& task);
