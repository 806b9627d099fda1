#include "core/files/stable_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/files/file_lock.h"
#include "core/files/path.h"
#include "core/text/short_string.h"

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
  if (OpenLockFile(target) && FlockWithRetry(fd_, LOCK_EX | LOCK_NB, timeoutMs) == 0)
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
  fd_ = open(lockPath, O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kStableLockFileMode);
  return fd_ != -1;
}

void StableFileLock::Unlock() {
  if (fd_ != -1)
    close(fd_);
  fd_ = -1;
}
