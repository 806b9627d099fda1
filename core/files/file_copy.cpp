#include "core/files/file_copy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/files/fd_io.h"
#include "core/files/file_lock.h"
#include "core/files/file_system.h"
#include "core/files/path.h"
#include "core/files/replacement_file.h"
#include "core/text/containers.h"
#include "core/text/text_shorten.h"
#include "core/threads/wait_interface.h"
#include "platform/result/operation_result.h"

namespace {

constexpr uint64_t kProgressPieceBytes = 10240;
constexpr uint64_t kCopyPieceBytes = 32768;
// What the kernel copies in one call between two looks at cancel and progress: large enough that
// a copy costs almost no CPU, small enough for a progress bar to move.
constexpr uint64_t kKernelCopyPieceBytes = uint64_t{4} << 20;
constexpr int kCopyLockTimeoutMs = 1000;
constexpr int kShownNameChars = 50;
constexpr double kProgressStep = 0.01;
constexpr mode_t kKeptModeBits = 0777;
constexpr char kCopyTitle[] = "Copy File";

bool Cancelled(LWaitInterface* wait) {
  return wait && wait->IsCancelled();
}

void Progress(LWaitInterface* wait, double fraction) {
  if (wait)
    wait->SetProgress(fraction);
}

// Opens an existing destination and locks it exclusively, so that no reader or writer that locks
// it meets the file while it is being replaced. `*fd` stays -1 when there is no destination.
bool LockExistingDestination(const char* path, int* fd, mode_t* mode) {
  *fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (*fd == -1)
    return errno == ENOENT;
  struct stat info;
  if (fstat(*fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      FlockWithRetry(*fd, LOCK_EX | LOCK_NB, kCopyLockTimeoutMs) != 0) {
    close(*fd);
    *fd = -1;
    return false;
  }
  *mode = info.st_mode & kKeptModeBits;
  return true;
}

// Copies `count` bytes at the files' positions in the kernel (copy_file_range: no copy through
// the process, and a shared extent where the file system can make one). False on an error or a
// source that ends early; true with `*unsupported` set, and nothing copied, when these two files
// cannot be copied that way.
bool CopyInKernel(int from, int to, uint64_t count, bool* unsupported) {
  uint64_t done = 0;
  while (done < count) {
    const ssize_t copied = copy_file_range(from, nullptr, to, nullptr, count - done, 0);
    if (copied < 0 && errno == EINTR)
      continue;
    if (copied < 0 && done == 0 &&
        (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
         errno == EBADF)) {
      *unsupported = true;
      return true;
    }
    if (copied <= 0)
      return false;
    done += uint64_t(copied);
  }
  return true;
}

int CopyPieces(LWaitInterface* wait, int from, int to, uint64_t size) {
  LArray<uint8_t> piece;  // for files the kernel cannot copy between
  bool inKernel = true;
  uint64_t done = 0;
  double reported = 0.0;
  while (done < size) {
    if (Cancelled(wait))
      return kResultCancelled;
    uint64_t count = 0;
    if (inKernel) {
      count = size - done < kKernelCopyPieceBytes ? size - done : kKernelCopyPieceBytes;
      bool unsupported = false;
      if (!CopyInKernel(from, to, count, &unsupported))
        return kResultFailed;
      if (unsupported) {
        inKernel = false;
        continue;
      }
    } else {
      if (!piece.data && !piece.Allocate(kCopyPieceBytes))
        return kResultFailed;
      count = size - done < kCopyPieceBytes ? size - done : kCopyPieceBytes;
      if (ReadFully(from, piece.data, count) != int64_t(count) ||
          !WriteFully(to, piece.data, count))
        return kResultFailed;
    }
    done += count;
    double fraction = double(done) / double(size);
    if (fraction - reported >= kProgressStep) {
      Progress(wait, fraction);
      reported = fraction;
    }
  }
  return kResultDone;
}

int CopyOpenSource(LWaitInterface* wait, int from, const CopyRequest& request) {
  const char* destination = request.destination;
  int existing = -1;
  mode_t mode = request.newFileMode;
  if (!LockExistingDestination(destination, &existing, &mode))
    return kResultFailed;
  if (existing != -1 && request.existing == ReplacementFile::ExistingFile::kKeep) {
    close(existing);
    return kResultFailed;
  }
  ReplacementFile copy;
  int result = kResultFailed;
  struct stat source;
  if (copy.Create(destination, mode)) {
    bool haveSize = fstat(from, &source) == 0;
    uint64_t size = haveSize && source.st_size > 0 ? uint64_t(source.st_size) : 0;
    result = CopyPieces(wait, from, copy.Fd(), size);
    if (result == kResultDone) {
      if (haveSize) {
        const timespec times[2] = {{0, UTIME_OMIT}, {source.st_mtim.tv_sec, 0}};
        futimens(copy.Fd(), times);
      }
      result = copy.Commit(request.existing) ? kResultDone : kResultFailed;
    }
  }
  if (result == kResultDone)
    Progress(wait, 1.0);
  if (existing != -1)
    close(existing);
  return result;  // an uncommitted copy is deleted with `copy`
}

}  // namespace

int ReadWithProgress(LWaitInterface* wait, int fd, void* buffer, uint64_t count) {
  uint8_t* bytes = static_cast<uint8_t*>(buffer);
  for (uint64_t done = 0; done < count;) {
    if (Cancelled(wait))
      return kResultCancelled;
    uint64_t piece = count - done < kProgressPieceBytes ? count - done : kProgressPieceBytes;
    if (fd == -1 || ReadFully(fd, bytes + done, piece) != int64_t(piece))
      return kResultFailed;
    done += piece;
    Progress(wait, double(done) / double(count));
  }
  return kResultDone;
}

int WriteWithProgress(LWaitInterface* wait, int fd, const void* buffer, uint64_t count) {
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  for (uint64_t done = 0; done < count;) {
    if (Cancelled(wait))
      return kResultCancelled;
    uint64_t piece = count - done < kProgressPieceBytes ? count - done : kProgressPieceBytes;
    if (fd == -1 || !WriteFully(fd, bytes + done, piece))
      return kResultFailed;
    done += piece;
    Progress(wait, double(done) / double(count));
  }
  return kResultDone;
}

int CopyFileWithProgress(LWaitInterface* wait, const CopyRequest& request) {
  if (wait) {
    char name[kPathSize];
    char shown[kPathSize];
    (void)PathGetFileName(name, request.destination);  // shown only, shortened anyway
    ShortenWithEllipsis(shown, name, kShownNameChars, sizeof shown);
    wait->SetStatusText(kCopyTitle, 0);
    wait->SetStatusText(shown, 1);
  }
  Progress(wait, 0.0);

  char folder[kPathSize];
  if (!PathGetFolder(folder, request.destination) || !FileExists(folder))
    return kResultFailed;

  int from = open(request.source, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (from == -1)
    return kResultFailed;
  int result = kResultFailed;
  if (FlockWithRetry(from, LOCK_SH | LOCK_NB, kCopyLockTimeoutMs) == 0)
    result = CopyOpenSource(wait, from, request);
  close(from);
  return result;
}
