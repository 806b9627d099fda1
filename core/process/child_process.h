#pragma once

#include <sys/types.h>

#include "core/process/command_args.h"

// The two descriptors of a pipe to or from a child process; -1 where there is none. Plain data
// owned by whoever holds it.
struct Pipe {
  int readFd = -1;
  int writeFd = -1;

  // Closes both ends unless both are already negative, and sets them to -1.
  void Close();
};

// Starts the program `command` (an argument vector, no shell) with a pipe to its standard input
// and one from its standard output; its standard error is the program's own.
//
// `*outFd` and `*inFd` are in/out: when negative on entry, `*outFd` receives the read end of the
// child's output and `*inFd` the write end of its input (both close-on-exec, blocking). A
// descriptor that is not negative is used as that stream of the child and left as it is. The child
// starts with default signal handling and an empty signal mask, and inherits no other descriptor
// of ours (they are all close-on-exec).
//
// Returns true with the child's id in `*pid`; false with `*pid` -1 when the pipes cannot be made
// or the program cannot be started (missing, not executable). The caller reaps the child
// (waitpid) and closes the descriptors it received. Any thread.
[[nodiscard]] bool RunShellCommand(pid_t* pid, int* outFd, int* inFd, const LCommandArgs& command);
