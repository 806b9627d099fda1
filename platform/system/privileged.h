#pragma once

namespace sys {

// Running a program with administrator rights through polkit's pkexec, which asks the user to
// authenticate. The program and its arguments go to pkexec as an argument vector; no shell is
// involved. Any thread; the caller blocks until the program has ended.

inline constexpr char kElevationTool[] = "/usr/bin/pkexec";
// pkexec's exit status when the user dismissed its authentication dialog.
inline constexpr int kElevationDismissedStatus = 126;
// pkexec's exit status when it was not authorised or could not run the program.
inline constexpr int kElevationRefusedStatus = 127;

// Results of RunElevated.
inline constexpr int kElevatedRan = 0;
inline constexpr int kElevationCancelled = 1;
inline constexpr int kElevationFailed = 2;

// Runs `argv` (argv[0] an absolute path) as the administrator. With `copyOutput` the program's
// standard output is copied to ours in pieces of 260 bytes; otherwise it writes to ours directly.
// Returns kElevatedRan with the program's exit status in `*exitStatus`; kElevationCancelled when
// the user dismissed the request; kElevationFailed when pkexec is missing, the request was not
// authorised, or the program could not be started (`*exitStatus` then -1).
int RunElevated(const char* const* argv, bool copyOutput, int* exitStatus);

// Replaces kElevationTool (null restores it), for tests that stand a script in for pkexec.
void SetElevationToolForTesting(const char* path);

}  // namespace sys
