#include "core/process/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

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

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the child's copies; everything else of ours closes on exec.
  posix_spawn_file_actions_adddup2(&actions, *outFd < 0 ? output.writeFd : *outFd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, *inFd < 0 ? input.readFd : *inFd, STDIN_FILENO);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t noSignals;
  sigemptyset(&noSignals);
  sigset_t allSignals;
  sigfillset(&allSignals);
  posix_spawnattr_setsigmask(&attributes, &noSignals);
  posix_spawnattr_setsigdefault(&attributes, &allSignals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t child = -1;
  const int spawned =
      posix_spawnp(&child, command[0], &actions, &attributes, command.Argv(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);

  // The child's ends are the child's alone now.
  CloseIfOpen(&output.writeFd);
  CloseIfOpen(&input.readFd);
  if (spawned != 0) {
    output.Close();
    input.Close();
    return false;
  }
  *pid = child;
  if (*outFd < 0)
    *outFd = output.readFd;
  if (*inFd < 0)
    *inFd = input.writeFd;
  return true;
}
