/*
 * Starts programs through one shared posix_spawnp wrapper and reaps them, either in the caller or
 * on a background thread. The public start functions differ in which standard descriptors they
 * replace and in who waits for the child.
 */
#include "platform/system/spawn.h"

#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>

extern char** environ;

namespace sys {
namespace {

bool Spawn(const char* const* argv, const SpawnStdio& stdio, pid_t* pid) {
  *pid = -1;
  if (!argv || !argv[0] || !argv[0][0])
    return false;
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  // The mask and the default-signal set take effect only when these flags name them. Without them
  // the child would inherit our blocked and ignored signals.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the child's copies; everything else of ours closes on exec.
  if (stdio.in >= 0)
    posix_spawn_file_actions_adddup2(&actions, stdio.in, 0);
  if (stdio.out >= 0)
    posix_spawn_file_actions_adddup2(&actions, stdio.out, 1);
  if (stdio.err >= 0)
    posix_spawn_file_actions_adddup2(&actions, stdio.err, 2);
  pid_t child = -1;
  // The error comes back as the return value, not through errno.
  const int error =
      posix_spawnp(&child, argv[0], &actions, &attributes, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0)
    return false;
  *pid = child;
  return true;
}

// The process id travels inside the pointer argument itself, so there is no memory to share or
// free.
void* ReapChild(void* argument) {
  (void)WaitForProcessExit(pid_t(reinterpret_cast<intptr_t>(argument)));
  return nullptr;
}

}  // namespace

bool SpawnProcess(const char* const* argv, pid_t* pid) {
  return Spawn(argv, SpawnStdio{}, pid);
}

bool SpawnProcessWithOutput(const char* const* argv, int stdoutFd, pid_t* pid) {
  return Spawn(argv, SpawnStdio{-1, stdoutFd, -1}, pid);
}

bool SpawnProcessWithStdio(const char* const* argv, const SpawnStdio& stdio, pid_t* pid) {
  return Spawn(argv, stdio, pid);
}

int WaitForProcessExit(pid_t pid) {
  // To waitpid(), 0 and negative numbers mean a group of children or any child, so a failed
  // start's -1 must not get through and reap someone else's process.
  if (pid <= 0)
    return -1;
  int status = 0;
  // A signal handler can interrupt the wait, which is then simply resumed.
  while (waitpid(pid, &status, 0) == -1) {
    if (errno != EINTR)
      return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool SpawnDetached(const char* const* argv) {
  pid_t child;
  if (!Spawn(argv, SpawnStdio{}, &child))
    return false;
  ReapInBackground(child);
  return true;
}

void ReapInBackground(pid_t child) {
  if (child <= 0)
    return;
  pthread_t reaper;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // Nobody joins this thread, so it is created detached and its resources are released when it
  // ends.
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  const bool started = pthread_create(&reaper, &attributes, ReapChild,
                                      reinterpret_cast<void*>(intptr_t(child))) == 0;
  pthread_attr_destroy(&attributes);
  if (!started)
    (void)WaitForProcessExit(
        child);  // no thread to leave it to: better to wait than leave a zombie
}

}  // namespace sys
