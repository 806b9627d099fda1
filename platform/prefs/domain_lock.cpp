#include "platform/prefs/domain_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

namespace prefs {
namespace {

constexpr mode_t kLockFileMode = 0600;

std::atomic<void (*)(int)> gPauseForTesting{nullptr};

void Pause(int ms) {
  if (auto pause = gPauseForTesting.load(std::memory_order_relaxed)) {
    pause(ms);
    return;
  }
  timespec wanted = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&wanted, &wanted) != 0 && errno == EINTR) {
  }
}

// One attempt at the turnstile: a write lock on byte 0 (`type` F_WRLCK) or its release (F_UNLCK).
// 1 done, 0 held elsewhere, -1 error.
int SetTurnstile(int fd, short type) {
  struct flock range = {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 1;
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, &range) == 0)
      return 1;
    if (errno == EINTR)
      continue;
    return errno == EAGAIN || errno == EACCES ? 0 : -1;
  }
}

int TryTurnstile(int fd) {
  const int result = SetTurnstile(fd, F_WRLCK);
  // A descriptor opened only for reading cannot take a write lock: it waits without a turn.
  return result < 0 && errno == EBADF ? 1 : result;
}

// One attempt at the lock itself: 1 had, 0 held elsewhere, -1 error.
int TryFlock(int fd) {
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
      return 1;
    if (errno == EINTR)
      continue;
    return errno == EWOULDBLOCK ? 0 : -1;
  }
}

// Polls `attempt` until it succeeds or the pauses reach `timeoutMs` (*waitedMs carries the pauses
// of earlier waits). True when it succeeded.
bool Poll(int (*attempt)(int fd), int fd, int timeoutMs, int* waitedMs) {
  for (;;) {
    const int result = attempt(fd);
    if (result != 0)
      return result == 1;
    if (*waitedMs >= timeoutMs)
      return false;
    Pause(DomainLock::kPollMs);
    *waitedMs += DomainLock::kPollMs;
  }
}

}  // namespace

bool LockInTurn(int fd, int timeoutMs) {
  int waitedMs = 0;
  const bool locked =
      Poll(TryTurnstile, fd, timeoutMs, &waitedMs) && Poll(TryFlock, fd, timeoutMs, &waitedMs);
  // The turnstile goes with the lock had (or given up), so the next waiter can line up.
  (void)SetTurnstile(fd, F_UNLCK);
  return locked;
}

bool DomainLock::Acquire(const std::string& lockPath, int timeoutMs) {
  Release();
  fd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kLockFileMode);
  if (fd_ == -1)
    return false;
  if (LockInTurn(fd_, timeoutMs))
    return true;
  Release();
  return false;
}

void DomainLock::Release() {
  if (fd_ != -1)
    close(fd_);
  fd_ = -1;
}

void DomainLock::SetPauseForTesting(void (*pauseMs)(int ms)) {
  gPauseForTesting.store(pauseMs, std::memory_order_relaxed);
}

}  // namespace prefs
