#include "audio/cache/cache_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A file can be unlinked by another process between our open and our lock; we then try again on
// the new file a few times.
constexpr int kOpenAttempts = 8;

// flock without waiting, resumed after signals. False when the lock is held elsewhere or fails.
bool LockNow(int fd, int operation) {
  while (flock(fd, operation | LOCK_NB) != 0) {
    if (errno != EINTR)
      return false;
  }
  return true;
}

// True when `fd` is still the file that `path` names.
bool StillAtPath(int fd, const char* path) {
  struct stat opened;
  struct stat named;
  return fstat(fd, &opened) == 0 && stat(path, &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

}  // namespace

CacheClaimResult CreateLockedCacheFile(const char* path, int* fd) {
  *fd = -1;
  if (!path || !path[0])
    return CacheClaimResult::kFailed;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    int created = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kCacheFileMode);
    if (created == -1)
      return errno == EEXIST ? CacheClaimResult::kTaken : CacheClaimResult::kFailed;
    // Another process may lock and unlink the new file before we lock it.
    if (LockNow(created, LOCK_EX) && StillAtPath(created, path)) {
      *fd = created;
      return CacheClaimResult::kClaimed;
    }
    close(created);
  }
  return CacheClaimResult::kTaken;
}

int OpenLockedCacheFile(const char* path) {
  if (!path || !path[0])
    return -1;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, kCacheFileMode);
    if (fd == -1)
      return -1;
    if (!LockNow(fd, LOCK_EX)) {
      close(fd);
      return -1;
    }
    if (StillAtPath(fd, path)) {
      if (ftruncate(fd, 0) == 0)
        return fd;
      close(fd);
      return -1;
    }
    close(fd);
  }
  return -1;
}

int OpenCacheFileForReading(const char* path) {
  if (!path || !path[0])
    return -1;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd != -1)
    LockNow(fd, LOCK_SH);  // a writer's lock does not stop reading what is there
  return fd;
}

bool LockCacheFileForDeletion(const char* path, int* fd) {
  *fd = -1;
  int opened = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (opened == -1)
    return true;
  if (!LockNow(opened, LOCK_EX)) {
    const bool busy = errno == EWOULDBLOCK;
    close(opened);
    return !busy;
  }
  *fd = opened;
  return true;
}
