/*
 * Runs a codec tool as a child process with a pipe on each side. StartTool drops any earlier tool,
 * builds the argument vector and keeps the two pipe ends; BytesAvailable and ReadFully then serve
 * the output. Close ends only the input and reaps the child, leaving readFd_ open for the
 * remaining output, while ClosePipes gives up both ends.
 */
#include "audio/processes/codec_process.h"

#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "core/components/components.h"
#include "core/files/path.h"
#include "core/process/child_process.h"

CodecProcess::~CodecProcess() {
  ClosePipes();
}

namespace {

void Reap(pid_t* pid) {
  // waitpid takes -1 as "any child" and 0 as "any in this process group", so such a pid must not
  // reach it. Storing -1 afterwards makes a repeated call do nothing.
  if (*pid <= 0) {
    *pid = -1;
    return;
  }
  while (waitpid(*pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  *pid = -1;
}

}  // namespace

void CodecProcess::Close() {
  std::lock_guard<std::mutex> lock(closeMutex_);
  if (writeFd_ < 0)
    return;
  // This comes before the wait, because a tool that reads to the end of its input would otherwise
  // not exit.
  close(writeFd_);
  writeFd_ = -1;
  Reap(&pid_);
}

bool CodecProcess::IsOutputDrained() const {
  std::lock_guard<std::mutex> lock(closeMutex_);
  return readFd_ < 0 || writeFd_ < 0 ? true : BytesAvailable() == 0;
}

void CodecProcess::ClosePipes() {
  std::lock_guard<std::mutex> lock(closeMutex_);
  Pipe pipe{readFd_, writeFd_};
  pipe.Close();
  readFd_ = writeFd_ = -1;
  Reap(&pid_);
}

bool CodecProcess::StartTool(const char* toolName, const LCommandArgs& arguments) {
  ClosePipes();
  char path[kPathSize];
  if (!GetComponentPath(toolName, path))
    return false;
  LCommandArgs command;
  command.Add(path);
  for (uint64_t i = 0; i < arguments.Count(); ++i)
    command.Add(arguments[i]);
  int outFd = -1, inFd = -1;
  if (!RunShellCommand(&pid_, &outFd, &inFd, command))
    return false;
  readFd_ = outFd;
  writeFd_ = inFd;
  return true;
}

size_t CodecProcess::BytesAvailable() const {
  int available = 0;
  if (readFd_ < 0 || ioctl(readFd_, FIONREAD, &available) != 0 || available < 0)
    return 0;
  return static_cast<size_t>(available);
}

size_t CodecProcess::ReadFully(void* out, size_t size) {
  size_t done = 0;
  while (readFd_ >= 0 && done < size) {
    ssize_t n = read(readFd_, static_cast<char*>(out) + done, size - done);
    // A signal is no end of output, so the read is retried; 0 or another error ends the loop with
    // a short count.
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    done += static_cast<size_t>(n);
  }
  return done;
}
