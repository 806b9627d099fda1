#include "core/process/run_command_capture.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "core/process/child_process.h"

namespace {

// How long one wait for output lasts before the child is asked whether it has ended.
constexpr int kPollIntervalMs = 100;
// Bytes taken from the pipe per read.
constexpr size_t kReadChunkBytes = 259;

// The most a pipe holds on Linux: what a child can have left behind when it ends.
constexpr size_t kMaxLeftoverBytes = 65536;

// Appends what can be read from `fd` without waiting, up to what the pipe can hold (a grandchild
// that keeps writing is not waited for).
void DrainReady(int fd, LLongString& out) {
  for (size_t taken = 0; taken < kMaxLeftoverBytes;) {
    pollfd watch = {fd, POLLIN, 0};
    if (poll(&watch, 1, 0) <= 0)
      return;
    char chunk[kReadChunkBytes];
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got <= 0)
      return;
    out.AppendBytes(chunk, static_cast<uint64_t>(got));
    taken += static_cast<size_t>(got);
  }
}

}  // namespace

bool RunCommandCapture(LLongString& out, const LCommandArgs& command) {
  pid_t pid = -1;
  int outFd = -1;
  int inFd = -1;
  if (!RunShellCommand(&pid, &outFd, &inFd, command))
    return false;
  close(inFd);  // nothing to say to the child: it sees the end of its input at once
  bool reaped = false;
  for (;;) {
    pollfd watch = {outFd, POLLIN, 0};
    int ready = poll(&watch, 1, kPollIntervalMs);
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready < 0)
      break;
    if (ready > 0) {
      char chunk[kReadChunkBytes];
      ssize_t got = read(outFd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR)
        continue;
      if (got <= 0)
        break;  // end of the output
      out.AppendBytes(chunk, static_cast<uint64_t>(got));
      continue;
    }
    // No output for a while: done once the child has ended (a grandchild may keep the pipe open).
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      reaped = true;
      DrainReady(outFd, out);  // what it wrote just before it ended
      break;
    }
  }
  close(outFd);
  while (!reaped && waitpid(pid, nullptr, 0) == -1 && errno == EINTR) {
  }
  return true;
}
