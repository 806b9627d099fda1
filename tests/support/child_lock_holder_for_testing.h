#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

// For tests: a child process that holds a flock on a file until released, so a lock is really held
// by another process. The child creates the file when missing, opens it for reading and writing,
// takes the lock (blocking; no lock for an `operation` of 0: a writer that only holds the file
// open), reports over a pipe and then waits for the release pipe to close.
class ChildLockHolderForTesting {
 public:
  ChildLockHolderForTesting(const std::string& path, int operation) {
    int ready[2];
    int release[2];
    if (pipe(ready) != 0)
      return;
    if (pipe(release) != 0) {
      close(ready[0]);
      close(ready[1]);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
      char ok = (fd != -1 && (operation == 0 || flock(fd, operation) == 0)) ? 1 : 0;
      if (write(ready[1], &ok, 1) != 1)
        _exit(2);
      char ignored;
      while (read(release[0], &ignored, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    releaseFd_ = release[1];
    char ok = 0;
    holding_ = pid_ > 0 && read(ready[0], &ok, 1) == 1 && ok == 1;
    close(ready[0]);
  }
  ChildLockHolderForTesting(const ChildLockHolderForTesting&) = delete;
  ChildLockHolderForTesting& operator=(const ChildLockHolderForTesting&) = delete;
  ~ChildLockHolderForTesting() { Release(); }

  bool holding() const { return holding_; }

  // Lets the child end and waits for it, which drops its lock.
  void Release() {
    if (releaseFd_ != -1)
      close(releaseFd_);
    releaseFd_ = -1;
    if (pid_ > 0)
      waitpid(pid_, nullptr, 0);
    pid_ = -1;
    holding_ = false;
  }

 private:
  pid_t pid_ = -1;
  int releaseFd_ = -1;
  bool holding_ = false;
};
