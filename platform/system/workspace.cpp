/*
 * Opens URLs by starting the opener program, either detached or with its output and exit status
 * watched. A callback installed for tests takes the place of the program; it is shared state
 * behind a mutex. The watched form joins the child's output to a pipe and hands the read end, the
 * pid and the completion callback to a detached thread, which closes the pipe, reaps the child and
 * reports.
 */
#include "platform/system/workspace.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <thread>

#include "platform/system/spawn.h"
#include "platform/testing/scoped_restore.h"

namespace sys {
namespace {

std::mutex g_workspaceMutex;
std::function<bool(const char*)> g_opener;

}  // namespace

bool OpenUrl(const char* url) {
  if (!url || !url[0])
    return false;
  std::function<bool(const char*)> opener;
  {
    // Copied under the lock but called outside it, so an opener may itself install or restore a
    // hook without deadlock.
    std::lock_guard<std::mutex> lock(g_workspaceMutex);
    opener = g_opener;
  }
  if (opener)
    return opener(url);
  const char* const argv[] = {kOpenerProgram, url, nullptr};
  return SpawnDetached(argv);
}

void OpenUrlWatched(const char* url,
                    std::function<void(bool opened, const std::string& output)> ended) {
  std::function<bool(const char*)> opener;
  {
    std::lock_guard<std::mutex> lock(g_workspaceMutex);
    opener = g_opener;
  }
  if (opener || !url || !url[0]) {
    // On this path, as on the failure paths below, `ended` runs on the caller's thread before the
    // function returns.
    ended(opener && opener(url), "");
    return;
  }
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) {
    ended(false, "");
    return;
  }
  const char* const argv[] = {kOpenerProgram, url, nullptr};
  const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
  pid_t pid = -1;
  const bool started = SpawnProcessWithStdio(argv, SpawnStdio{nothing, output[1], output[1]}, &pid);
  if (nothing >= 0)
    close(nothing);
  // With this copy left open, the thread would never see end of file.
  close(output[1]);
  if (!started) {
    close(output[0]);
    ended(false, "");
    return;
  }
  // The opener may hand the address to a program that outlives it and keeps its output open: the
  // output is read until the opener itself ends, then what is left without waiting.
  std::thread([pid, fd = output[0], ended = std::move(ended)] {
    std::string printed;
    char buffer[4096];
    bool exited = false;
    int status = -1;
    for (;;) {
      pollfd readable{fd, POLLIN, 0};
      // While the opener runs, poll wakes at least every 100 ms so that its exit is noticed even
      // when nothing is printed; after that, a zero wait takes only what is already in the pipe.
      const int ready = poll(&readable, 1, exited ? 0 : 100);
      if (ready > 0) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
          printed.append(buffer, static_cast<size_t>(got));
          continue;
        }
        if (got == 0 || errno != EINTR)
          break;  // every writer closed, or the pipe failed
      } else if (exited) {
        break;
      }
      if (!exited) {
        int raw = 0;
        const pid_t done = waitpid(pid, &raw, WNOHANG);
        // A waitpid error other than an interruption also counts as the end, with status -1, or
        // the loop might never finish.
        if (done == pid || (done < 0 && errno != EINTR)) {
          exited = true;
          status = done == pid && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        }
      }
    }
    close(fd);
    // The output can close before the opener exits; it must still be waited for to get its status
    // and leave no zombie.
    if (!exited)
      status = WaitForProcessExit(pid);
    ended(status == 0, printed);
  }).detach();
}

ScopedRestore SetUrlOpenerForTesting(std::function<bool(const char* url)> opener) {
  std::lock_guard<std::mutex> lock(g_workspaceMutex);
  g_opener = std::move(opener);
  // Restoring clears the hook and does not bring back an earlier opener, so these hooks do not
  // nest.
  return ScopedRestore([] {
    std::lock_guard<std::mutex> hold(g_workspaceMutex);
    g_opener = nullptr;
  });
}

bool IsProcessTrusted() {
  return true;
}

}  // namespace sys
