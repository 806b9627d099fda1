#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

// For tests: child processes that do their work at the same moment. Each child runs `prepare`,
// reports over a pipe that it is ready and then blocks until the parent releases all children at
// once (by closing the start pipe), runs `work` and exits with 0 when both returned true. No
// sleeps: the pipes order everything.
class ForkedChildrenForTesting {
 public:
  ForkedChildrenForTesting() {
    if (pipe(ready_) != 0 || pipe(start_) != 0)
      ready_[0] = ready_[1] = start_[0] = start_[1] = -1;
  }
  ForkedChildrenForTesting(const ForkedChildrenForTesting&) = delete;
  ForkedChildrenForTesting& operator=(const ForkedChildrenForTesting&) = delete;
  ~ForkedChildrenForTesting() {
    CloseFd(start_[1]);
    for (pid_t pid : pids_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    CloseFd(ready_[0]);
    CloseFd(ready_[1]);
    CloseFd(start_[0]);
  }

  // Forks one child with the index `index`.
  void Fork(int index, std::function<bool(int)> prepare, std::function<bool(int)> work) {
    pid_t pid = fork();
    if (pid == 0) {
      close(ready_[0]);
      close(start_[1]);
      bool ok = !prepare || prepare(index);
      char byte = ok ? 1 : 0;
      if (write(ready_[1], &byte, 1) != 1)
        _exit(3);
      close(ready_[1]);  // so the parent sees the end of the pipe when a child dies early
      char ignored;
      while (read(start_[0], &ignored, 1) > 0) {
      }
      ok = ok && work(index);
      _exit(ok ? 0 : 1);
    }
    if (pid > 0)
      pids_.push_back(pid);
  }

  // Waits until every child is ready, then lets them all go at once and waits for them to end.
  // True when every child got ready and exited with 0.
  bool RunAll() {
    CloseFd(ready_[1]);
    bool ok = start_[1] != -1;
    for (size_t i = 0; i < pids_.size(); ++i) {
      char byte = 0;
      ok = read(ready_[0], &byte, 1) == 1 && byte == 1 && ok;
    }
    CloseFd(start_[1]);
    for (pid_t pid : pids_) {
      int status = 0;
      ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    }
    pids_.clear();
    return ok;
  }

 private:
  static void CloseFd(int& fd) {
    if (fd != -1)
      close(fd);
    fd = -1;
  }

  int ready_[2] = {-1, -1};
  int start_[2] = {-1, -1};
  std::vector<pid_t> pids_;
};
