#pragma once

#include "platform/result/operation_result.h"

class ScopedRestore;

namespace sys {

// Running a program with administrator rights through polkit's pkexec, which asks the user to
// authenticate. The program and its arguments go to pkexec as an argument vector; no shell is
// involved. Any thread; the caller blocks until the program has ended.

inline constexpr char kElevationTool[] = "/usr/bin/pkexec";
// pkexec's exit status when the user dismissed its authentication dialog.
inline constexpr int kElevationDismissedStatus = 126;
// pkexec's exit status when it was not authorised or could not run the program.
inline constexpr int kElevationRefusedStatus = 127;

// Runs `argv` (argv[0] an absolute path) as the administrator. With `copyOutput` the program's
// standard output is copied to ours in pieces of 260 bytes; otherwise it writes to ours directly.
// Returns kResultDone with the program's exit status in `*exitStatus`; kResultCancelled when
// the user dismissed the request; kResultFailed when pkexec is missing, the request was not
// authorised, or the program could not be started (`*exitStatus` then -1).
[[nodiscard]] int RunElevated(const char* const* argv, bool copyOutput, int* exitStatus);

// Replaces kElevationTool until the returned restorer puts it back, for tests that stand a script
// in for pkexec.
ScopedRestore SetElevationToolForTesting(const char* path);

}  // namespace sys
