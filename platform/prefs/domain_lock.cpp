#include "platform/prefs/domain_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace prefs {
namespace {

constexpr mode_t kLockFileMode = 0600;
// The first pause is this fraction of the time-out (plus 1 ms); each further one is twice as long.
constexpr int kFirstPauseDivisor = 32;

void SleepMs(int ms) {
  timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

}  // namespace

bool DomainLock::Acquire(const std::string& lockPath, int timeoutMs) {
  Release();
  fd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kLockFileMode);
  if (fd_ == -1)
    return false;
  int waitedMs = 0;
  int pauseMs = timeoutMs / kFirstPauseDivisor + 1;
  for (;;) {
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0)
      return true;
    if (errno != EWOULDBLOCK && errno != EINTR)
      break;
    if (waitedMs >= timeoutMs)
      break;
    int sleepMs = pauseMs < timeoutMs - waitedMs ? pauseMs : timeoutMs - waitedMs;
    SleepMs(sleepMs);
    waitedMs += sleepMs;
    pauseMs *= 2;
  }
  Release();
  return false;
}

void DomainLock::Release() {
  if (fd_ != -1)
    close(fd_);
  fd_ = -1;
}

}  // namespace prefs
