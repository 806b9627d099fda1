/*
 * Opens an item file so that the lock is known to cover the file now at the path, and reads it
 * whole. The caller opens and locks first, then reads through the same descriptor. On success it
 * owns that descriptor, and closing it gives up the lock; on other results nothing stays open.
 */
#include "core/queue/item_queue_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/files/file_lock.h"

namespace {

// A writer replaces the file at most once per lock it holds, so this many turns only run out
// when the item is rewritten without pause.
constexpr int kMaxOpenTurns = 100;
constexpr mode_t kNewFileMode = 0666;
constexpr size_t kReadChunkBytes = 4096;

}  // namespace

ItemFileOpen OpenLockedItemFile(const char* path,
                                int flags,
                                int lockOperation,
                                int timeoutMs,
                                int* fd) {
  *fd = -1;
  for (int turn = 0; turn < kMaxOpenTurns; ++turn) {
    int opened = open(path, flags | O_CLOEXEC, kNewFileMode);
    if (opened == -1)
      return errno == ENOENT ? ItemFileOpen::kMissing : ItemFileOpen::kFailed;
    // LOCK_NB leaves the waiting to FlockWithRetry, which can give up; a blocking flock would
    // ignore the timeout.
    if (FlockWithRetry(opened, lockOperation | LOCK_NB, timeoutMs) != 0) {
      close(opened);
      return ItemFileOpen::kFailed;
    }
    struct stat locked;
    struct stat current;
    if (fstat(opened, &locked) != 0) {
      close(opened);
      return ItemFileOpen::kFailed;
    }
    const int statResult = stat(path, &current);
    // Kept now because close() below may overwrite errno.
    const int statError = statResult == 0 ? 0 : errno;
    // Inode numbers are unique only within one device, so both are compared. If inode 10 was
    // locked and a rename put inode 11 at the path, the lock is on the old version and another
    // turn is needed.
    if (statResult == 0 && current.st_dev == locked.st_dev && current.st_ino == locked.st_ino) {
      *fd = opened;
      return ItemFileOpen::kOpened;
    }
    close(opened);
    // With O_CREAT a vanished file is no result: the next turn makes it again.
    if (statError == ENOENT && !(flags & O_CREAT))
      return ItemFileOpen::kMissing;
  }
  return ItemFileOpen::kFailed;
}

bool ReadItemFile(int fd, LLongString& out) {
  out.Empty();
  if (lseek(fd, 0, SEEK_SET) != 0)
    return false;
  char chunk[kReadChunkBytes];
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return false;
    if (got == 0)
      return true;
    // A read may return fewer bytes than asked for; only 0 marks the end.
    out.AppendBytes(chunk, static_cast<uint64_t>(got));
  }
}
