#include "core/files/stable_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/files/path.h"
#include "core/text/short_string.h"
#include "platform/prefs/domain_lock.h"

namespace {

constexpr char kLockExtension[] = ".lck";
constexpr mode_t kStableLockFileMode = 0644;

}  // namespace

bool StableFileLock::GetLockPath(const char* target, char (&out)[kPathSize]) {
  if (!PathChangeExtension(out, target, kLockExtension))
    return false;
  if (strcmp(out, target) != 0)
    return true;
  // The target is a lock file itself: its lock file is "<target>.lck".
  return PathJoin(out, "", target, kLockExtension);
}

bool StableFileLock::Lock(const char* target, int timeoutMs) {
  // In turn: a writer that lets go and comes straight back queues behind one already waiting.
  if (OpenLockFile(target) && prefs::LockInTurn(fd_, timeoutMs))
    return true;
  Unlock();
  return false;
}

bool StableFileLock::LockWaiting(const char* target) {
  if (!OpenLockFile(target))
    return false;
  int result;
  while ((result = flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (result == 0)
    return true;
  Unlock();
  return false;
}

bool StableFileLock::OpenLockFile(const char* target) {
  Unlock();
  char lockPath[kPathSize];
  if (!GetLockPath(target, lockPath))
    return false;
  // Read-write where this account may, for the turnstile; read-only is enough for the lock.
  fd_ = open(lockPath, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kStableLockFileMode);
  if (fd_ == -1 && errno == EACCES)
    fd_ = open(lockPath, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  return fd_ != -1;
}

void StableFileLock::Unlock() {
  if (fd_ != -1)
    close(fd_);
  fd_ = -1;
}
