/*
 * Runs a command through the elevation tool and turns the tool's exit status into an operation
 * result. The tool's path comes from a mutex-guarded override or the default, and the output, when
 * copied, passes through a pipe that is drained before the child is reaped.
 */
#include "platform/system/privileged.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include "platform/result/operation_result.h"
#include "platform/system/spawn.h"
#include "platform/testing/scoped_restore.h"

namespace sys {
namespace {

constexpr size_t kOutputPieceBytes = 260;

std::mutex g_privilegedMutex;
std::string g_toolForTesting;

std::string ElevationTool() {
  // The path is returned as a copy, so the lock is not held while the program runs.
  std::lock_guard<std::mutex> lock(g_privilegedMutex);
  return g_toolForTesting.empty() ? kElevationTool : g_toolForTesting;
}

void CopyToStandardOutput(int fd) {
  char piece[kOutputPieceBytes];
  for (;;) {
    const ssize_t got = read(fd, piece, sizeof piece);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return;
    // write() may take only part of a piece, so the rest is offered again from where it stopped.
    for (ssize_t done = 0; done < got;) {
      const ssize_t written = write(1, piece + done, size_t(got - done));
      if (written < 0 && errno == EINTR)
        continue;
      if (written <= 0)
        break;  // our output is gone; keep draining so the program is not blocked
      done += written;
    }
  }
}

}  // namespace

int RunElevated(const char* const* argv, bool copyOutput, int* exitStatus) {
  int ignored;
  if (!exitStatus)
    exitStatus = &ignored;
  *exitStatus = -1;
  if (!argv || !argv[0] || argv[0][0] != '/')
    return kResultFailed;
  // The command vector points into this string, so it must outlive the spawn call.
  const std::string tool = ElevationTool();
  std::vector<const char*> command{tool.c_str()};
  for (const char* const* argument = argv; *argument; ++argument)
    command.push_back(*argument);
  command.push_back(nullptr);

  int output[2] = {-1, -1};
  if (copyOutput && pipe2(output, O_CLOEXEC) != 0)
    return kResultFailed;
  pid_t child;
  const bool started = copyOutput ? SpawnProcessWithOutput(command.data(), output[1], &child)
                                  : SpawnProcess(command.data(), &child);
  if (copyOutput) {
    // Our copy of the write end must be closed before reading; while it is open, read() would
    // never report the end of the output.
    close(output[1]);
    if (started)
      CopyToStandardOutput(output[0]);
    close(output[0]);
  }
  if (!started)
    return kResultFailed;
  const int status = WaitForProcessExit(child);
  // Statuses 126 and 127 are taken as the tool's own answer, so *exitStatus stays -1 for them.
  if (status == kElevationDismissedStatus)
    return kResultCancelled;
  if (status < 0 || status == kElevationRefusedStatus)
    return kResultFailed;
  *exitStatus = status;
  return kResultDone;
}

ScopedRestore SetElevationToolForTesting(const char* path) {
  std::lock_guard<std::mutex> lock(g_privilegedMutex);
  g_toolForTesting = path ? path : "";
  return ScopedRestore([] {
    std::lock_guard<std::mutex> hold(g_privilegedMutex);
    g_toolForTesting.clear();
  });
}

}  // namespace sys
