#pragma once

#include <string>

namespace prefs {

// An exclusive flock on a domain's lock file, held from Acquire until the object lets go. The lock
// file stays in place for good: the domain file itself is replaced by rename on every write, so a
// lock on it would guard only the version a writer happened to open.
//
// Waiters are served in turn: before it asks for the lock, a writer takes the turnstile, a lock on
// the first byte of the same file (an open-file-description record lock, which does not meet the
// flock), and gives it up once it holds the lock. A writer that lets go of the lock and comes
// straight back finds the turnstile held by the one waiting and queues behind it, so one busy
// process cannot shut the others out. Both waits poll every kPollMs against one time-out counted
// in those pauses. Owned by one writer, on one thread.
// Takes the flock of `fd` in turn as DomainLock does, waiting up to `timeoutMs`: the turnstile
// needs `fd` open for writing; one open only for reading waits for the flock without a turn. True
// when the lock is had (the caller releases it by closing `fd`).
[[nodiscard]] bool LockInTurn(int fd, int timeoutMs);

class DomainLock {
 public:
  static constexpr int kPollMs = 2;

  DomainLock() = default;
  DomainLock(const DomainLock&) = delete;
  DomainLock& operator=(const DomainLock&) = delete;
  ~DomainLock() { Release(); }

  // Opens (creating it private when missing) and locks `lockPath`, waiting up to `timeoutMs`. False
  // when the file cannot be opened or the lock not had in time.
  [[nodiscard]] bool Acquire(const std::string& lockPath, int timeoutMs);
  void Release();

  // Replaces the pause between polls (kPollMs each); null restores nanosleep. For tests that count
  // the time waited on a clock of their own; not for concurrent use with locking on other threads.
  static void SetPauseForTesting(void (*pauseMs)(int ms));

 private:
  int fd_ = -1;
};

}  // namespace prefs
