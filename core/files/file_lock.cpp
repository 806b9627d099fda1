#include "core/files/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

#include "core/files/path.h"
#include "platform/testing/scoped_restore.h"

namespace {

constexpr int kFirstDelayDivisor = 32;
constexpr mode_t kLockFileMode = 0600;
// A holder may unlink its lock file between our open and our lock; we then hold a lock on a file
// nobody else can find and try again on the new one, a few times.
constexpr int kLockFileAttempts = 8;

std::atomic<void (*)(int64_t)> g_sleepForTesting{nullptr};

void SleepMs(int64_t ms) {
  if (auto sleeper = g_sleepForTesting.load(std::memory_order_relaxed)) {
    sleeper(ms);
    return;
  }
  timespec wanted{time_t(ms / 1000), long(ms % 1000) * 1000000L};
  timespec remaining{};
  while (nanosleep(&wanted, &remaining) != 0 && errno == EINTR)
    wanted = remaining;
}

}  // namespace

int FlockWithRetry(int fd, int operation, int timeoutMs) {
  int64_t delayMs = timeoutMs / kFirstDelayDivisor + 1;
  for (;;) {
    if (flock(fd, operation) == 0)
      return 0;
    if (errno == EINTR)
      continue;
    if (errno != EWOULDBLOCK)
      return -1;
    SleepMs(delayMs);
    delayMs *= 2;
    if (delayMs >= timeoutMs)
      return -1;
  }
}

bool IsFileLocked(const char* path) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd == -1)
    return false;
  bool locked = false;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR)
      continue;
    locked = errno == EWOULDBLOCK;
    break;
  }
  close(fd);
  return locked;
}

void LockFile::Release() {
  if (fd == -1)
    return;
  // Unlink while still holding the lock, so no one can take the lock on a name about to vanish
  // without finding out (CreateLockFile checks that its file is still the one at the path).
  unlink(path);
  close(fd);
  fd = -1;
}

ScopedRestore SetFlockSleepForTesting(void (*sleepMs)(int64_t ms)) {
  g_sleepForTesting.store(sleepMs, std::memory_order_relaxed);
  return ScopedRestore([] { g_sleepForTesting.store(nullptr, std::memory_order_relaxed); });
}

bool CreateLockFile(LockFile& lock, const char* path) {
  lock.Release();
  if (!PathChangeExtension(lock.path.text, path, ".lck")) {
    lock.path.text[0] = 0;
    return true;  // no lock file can be named: as one that cannot be made, never block the caller
  }
  for (int attempt = 0; attempt < kLockFileAttempts; ++attempt) {
    int fd = open(lock.path, O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                  kLockFileMode);
    if (fd == -1)
      return true;  // cannot be made: never block the caller on it
    int result;
    while ((result = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
      bool heldElsewhere = errno == EWOULDBLOCK;
      close(fd);
      return !heldElsewhere;
    }
    struct stat opened;
    struct stat current;
    if (fstat(fd, &opened) == 0 &&
        (stat(lock.path, &current) != 0 || current.st_ino != opened.st_ino ||
         current.st_dev != opened.st_dev)) {
      close(fd);  // the previous holder removed this file while we opened it
      continue;
    }
    if (ftruncate(fd, 0) != 0) {
      // Emptying is housekeeping only; the lock is what counts.
    }
    lock.fd = fd;
    return true;
  }
  return true;
}
