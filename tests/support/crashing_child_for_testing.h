#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>

namespace tarvel::test {

// For tests of crash handling: crashes that the sanitizers do not intercept first, so that the
// program's own handler sees the signal as a user's machine would.

// Writes through a null pointer (SIGSEGV).
__attribute__((noinline, no_sanitize("address", "undefined"))) inline void
WriteThroughNullPointer() {
  volatile uintptr_t address = 0;
  *reinterpret_cast<volatile int*>(address) = 1;
}

// Recurses until the stack is exhausted (SIGSEGV on the guard page); `limit` only hides the
// endless recursion from the compiler.
__attribute__((noinline, no_sanitize("address", "undefined"))) inline int OverflowTheStack(
    int depth,
    long limit = __LONG_MAX__) {
  volatile char frame[512];
  frame[0] = char(depth);
  if (depth >= limit)
    return frame[0];
  return OverflowTheStack(depth + 1, limit) + frame[0];
}

// Runs `install` then `crash` in a forked child and returns the child's wait status (the child
// exits with 0 when `crash` returns, with 3 when `install` fails).
inline int RunCrashingChild(const std::function<bool()>& install,
                            const std::function<void()>& crash) {
  const pid_t child = fork();
  if (child == 0) {
    if (!install())
      _exit(3);
    crash();
    _exit(0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child)
    return -1;
  return status;
}

// True when the wait status says the process ended by `signal`.
inline bool EndedBySignal(int status, int signal) {
  return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

}  // namespace tarvel::test
