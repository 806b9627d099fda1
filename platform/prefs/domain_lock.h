#pragma once

#include <string>

namespace prefs {

// An exclusive flock on a domain's lock file, held from Acquire until the object lets go. The lock
// file stays in place for good: the domain file itself is replaced by rename on every write, so a
// lock on it would guard only the version a writer happened to open. Owned by one writer, on one
// thread.
class DomainLock {
 public:
  DomainLock() = default;
  DomainLock(const DomainLock&) = delete;
  DomainLock& operator=(const DomainLock&) = delete;
  ~DomainLock() { Release(); }

  // Opens (creating it private when missing) and locks `lockPath`, trying again with growing pauses
  // until `timeoutMs` has passed. False when the file cannot be opened or the lock not had in time.
  [[nodiscard]] bool Acquire(const std::string& lockPath, int timeoutMs);
  void Release();

 private:
  int fd_ = -1;
};

}  // namespace prefs
