#pragma once

// For tests of what a kill in the middle of a write leaves: a child process runs the write, a hook
// of the code under test stops it at the point the test names (StopHereToBeKilled), and the child
// is killed there with SIGKILL, as a power cut or a kill would end the program.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/testing/scoped_restore.h"

namespace tarvel::test {

// The child's end of the pipe over which it says that it stopped.
inline int& StopPipeForTesting() {
  static int fd = -1;
  return fd;
}

// For the hook, in the child: says that the point is reached, then waits to be killed.
inline void StopHereToBeKilled() {
  char byte = 1;
  if (write(StopPipeForTesting(), &byte, 1) != 1)
    _exit(2);
  for (;;)
    pause();
}

// Runs `write` in a child process with the hook that `installHook` puts in place, waits until the
// child stopped at StopHereToBeKilled and kills it. True when the child stopped there and was
// killed; false when the write ended, or the child died, without reaching the point.
[[nodiscard]] inline bool KillDuringForTesting(const std::function<ScopedRestore()>& installHook,
                                               const std::function<void()>& write) {
  int stopped[2];
  if (pipe(stopped) != 0)
    return false;
  const pid_t child = fork();
  if (child == 0) {
    close(stopped[0]);
    StopPipeForTesting() = stopped[1];
    const ScopedRestore hook = installHook();
    write();
    _exit(3);  // the write ended without reaching its point
  }
  close(stopped[1]);
  char byte = 0;
  const bool reached = child > 0 && read(stopped[0], &byte, 1) == 1;
  close(stopped[0]);
  if (child <= 0)
    return false;
  kill(child, SIGKILL);
  int status = 0;
  return waitpid(child, &status, 0) == child && reached && WIFSIGNALED(status) &&
         WTERMSIG(status) == SIGKILL;
}

}  // namespace tarvel::test
