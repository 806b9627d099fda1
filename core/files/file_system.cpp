/*
 * Answers single questions about a path through direct system calls and turns each failure into
 * false or 0. The free-space query relies on the existence check to choose its volume, while the
 * folder sync and the write test each open a descriptor and close it before they report.
 */
#include "core/files/file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/files/file_lock.h"
#include "core/files/path.h"
#include "platform/system/reachability.h"

namespace {

constexpr int kWriteTestLockTimeoutMs = 5000;
constexpr mode_t kWriteTestMode = 0600;

}  // namespace

bool FileExists(const char* path) {
  if (!path)
    return false;
  if (access(path, F_OK) == 0)
    return true;
  // access() fails with ENOENT for an empty path, so only non-empty paths go on to the slower
  // second opinion.
  if (path[0] == 0 && errno == ENOENT)
    return false;
  return sys::IsPathReachable(path);
}

bool SyncFolderOf(const char* path) {
  char folder[kPathSize];
  if (!PathGetFolder(folder, path))
    return false;
  // open() does not accept an empty string, so an empty folder part becomes the current folder.
  const int fd = open(folder[0] ? folder : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd == -1)
    return false;
  const bool synced = fsync(fd) == 0;
  return close(fd) == 0 && synced;
}

uint64_t GetFreeDiskSpace(const char* path) {
  if (!FileExists(path))
    path = "/";
  struct statvfs info;
  if (statvfs(path, &info) != 0)
    return 0;
  // Blocks are counted in f_frsize units; widening both factors first keeps 4096 * 2000000 =
  // 8192000000 from wrapping at 32 bits.
  return uint64_t(info.f_frsize) * uint64_t(info.f_bfree);
}

bool WriteThreadTempFile(const char* folder) {
  char name[32];
  snprintf(name, sizeof name, "%zx__wt", size_t(gettid()));
  char path[kPathSize];
  if (!PathJoin(path, folder, name, ""))
    return false;
  int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, kWriteTestMode);
  if (fd == -1)
    return false;
  bool ok =
      FlockWithRetry(fd, LOCK_EX | LOCK_NB, kWriteTestLockTimeoutMs) == 0 && ftruncate(fd, 0) == 0;
  bool closed = close(fd) == 0;
  // Runs even when the lock or the truncation failed, so that a failed test does not leave its
  // file behind.
  bool deleted = unlink(path) == 0;
  return ok && closed && deleted;
}
