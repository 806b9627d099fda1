#pragma once

#include <sys/types.h>

namespace sys {

// Starting programs without a shell: every program is started with posix_spawn from an argument
// vector (argv[0] a path, or a name looked up in PATH; the vector ends with a null entry), so no
// text in an argument is ever interpreted. The child starts with default signal handling and an
// empty signal mask, and inherits only the descriptors that are not close-on-exec. Any thread.

// Starts the program. True with its id in `*pid` when it was started (glibc reports a program that
// cannot be executed as a failure here); the caller reaps it (WaitForProcessExit).
[[nodiscard]] bool SpawnProcess(const char* const* argv, pid_t* pid);

// The same, with the child's standard output sent into `stdoutFd` (not closed here).
[[nodiscard]] bool SpawnProcessWithOutput(const char* const* argv, int stdoutFd, pid_t* pid);

// The child's standard input, output and error: a descriptor of ours (not closed here), or -1 to
// let the child inherit ours.
struct SpawnStdio {
  int in = -1;
  int out = -1;
  int err = -1;
};

// The same, with any of the child's standard descriptors replaced.
[[nodiscard]] bool SpawnProcessWithStdio(const char* const* argv,
                                         const SpawnStdio& stdio,
                                         pid_t* pid);

// Waits until the process ends and returns its exit status (0-255), or -1 when it was killed by a
// signal or cannot be waited for.
[[nodiscard]] int WaitForProcessExit(pid_t pid);

// Leaves the started process `pid` to a background thread that reaps it when it ends.
void ReapInBackground(pid_t pid);

// Starts the program and does not wait for it: a background thread reaps it when it ends. For
// applications and openers that outlive the request. True when it was started.
[[nodiscard]] bool SpawnDetached(const char* const* argv);

}  // namespace sys
