/*
 * Makes a close-on-exec pipe for each stream the caller left negative, spawns the program on the
 * child's ends, then keeps only our ends and hands them to the caller.
 */
#include "core/process/child_process.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/system/spawn.h"

namespace {

void CloseIfOpen(int* fd) {
  if (*fd >= 0)
    close(*fd);
  *fd = -1;
}

}  // namespace

void Pipe::Close() {
  if (readFd < 0 && writeFd < 0)
    return;
  CloseIfOpen(&readFd);
  CloseIfOpen(&writeFd);
}

bool RunShellCommand(pid_t* pid, int* outFd, int* inFd, const LCommandArgs& command) {
  *pid = -1;
  // An empty command has a null vector, so it fails before any pipe exists.
  if (!command.Argv())
    return false;
  Pipe output;  // child's standard output -> us
  Pipe input;   // us -> child's standard input
  int outputFds[2];
  int inputFds[2];
  if (*outFd < 0) {
    if (pipe2(outputFds, O_CLOEXEC) != 0)
      return false;
    output = Pipe{outputFds[0], outputFds[1]};
  }
  if (*inFd < 0) {
    if (pipe2(inputFds, O_CLOEXEC) != 0) {
      output.Close();
      return false;
    }
    input = Pipe{inputFds[0], inputFds[1]};
  }

  const sys::SpawnStdio stdio{*inFd < 0 ? input.readFd : *inFd,
                              *outFd < 0 ? output.writeFd : *outFd, -1};
  pid_t child = -1;
  const bool spawned = sys::SpawnProcessWithStdio(command.Argv(), stdio, &child);

  // The child's ends are the child's alone now.
  CloseIfOpen(&output.writeFd);
  // If we kept this read end, writing after the child is gone could fill the pipe and block
  // instead of failing.
  CloseIfOpen(&input.readFd);
  if (!spawned) {
    output.Close();
    input.Close();
    return false;
  }
  *pid = child;
  // The caller's values change only after success, so a failed call leaves them as they were.
  if (*outFd < 0)
    *outFd = output.readFd;
  if (*inFd < 0)
    *inFd = input.writeFd;
  return true;
}
