#include "core/files/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/system/hidden_temp_file.h"

namespace {

// Keeps the hidden temporary name ("." + name + "." + six random characters) within a file-name
// length every Linux file system accepts.
constexpr int kMaxTempNameChars = 200;

constexpr mode_t kKeptModeBits = 01777;  // a replaced file's own bits, less set-ID
constexpr mode_t kPrivateUmask = 077;    // when the umask cannot be read

// The process's umask, read without changing it: umask() would have to set it, which races with
// other threads creating files.
mode_t ProcessUmask() {
  FILE* status = fopen("/proc/self/status", "re");
  if (!status)
    return kPrivateUmask;
  mode_t mask = kPrivateUmask;
  char line[256];
  while (fgets(line, sizeof line, status)) {
    unsigned value = 0;
    if (sscanf(line, "Umask: %o", &value) == 1) {
      mask = mode_t(value) & 0777;
      break;
    }
  }
  fclose(status);
  return mask;
}

// Examine, also giving what stands at the path (st_mode 0 when nothing does).
ReplacementFile::Destination ExamineDestination(const char* destination,
                                                char* resolved,
                                                struct stat* found) {
  using Destination = ReplacementFile::Destination;
  *found = {};
  if (resolved)
    snprintf(resolved, PATH_MAX, "%s", destination);
  struct stat info;
  if (lstat(destination, &info) != 0)
    return errno == ENOENT ? Destination::kReplaceable : Destination::kUnreachable;
  if (S_ISLNK(info.st_mode)) {
    char target[PATH_MAX];
    if (!realpath(destination, target))
      return errno == ENOENT ? Destination::kBrokenLink : Destination::kUnreachable;
    if (stat(target, &info) != 0)
      return Destination::kUnreachable;
    if (resolved)
      memcpy(resolved, target, strlen(target) + 1);
  }
  if (S_ISDIR(info.st_mode))
    return Destination::kFolder;
  if (!S_ISREG(info.st_mode))
    return Destination::kNotAFile;
  // A rename needs only the folder's permission; a file of another user is replaced only by one
  // who could also have written it, and the user's own read-only file only when asked. Read-only
  // is the file's own mark, so it holds for the super-user too.
  if (info.st_uid != geteuid() && faccessat(AT_FDCWD, destination, W_OK, AT_EACCESS) != 0)
    return Destination::kOthersFile;
  *found = info;
  if (info.st_uid == geteuid() && !(info.st_mode & S_IWUSR))
    return Destination::kReadOnly;
  return Destination::kReplaceable;
}

// Gives the temporary file the permissions (and, where it may, the owner and group) of the file it
// replaces, or `newFileMode` less the umask when it replaces none. The owner goes first: changing
// it clears the set-ID bits.
bool TakeModeOf(int fd, const struct stat& replaced, mode_t newFileMode) {
  if (!S_ISREG(replaced.st_mode))
    return fchmod(fd, newFileMode & ~ProcessUmask() & 0777) == 0;
  if (fchown(fd, replaced.st_uid, replaced.st_gid) != 0)
    (void)fchown(fd, uid_t(-1), replaced.st_gid);  // a group of this user's may still be given
  return fchmod(fd, replaced.st_mode & kKeptModeBits) == 0;
}

// Renames `from` to `to` unless something stands at `to` (EEXIST): in one step where the file
// system can, else by a second name and the removal of the first.
bool RenameWithoutReplacing(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS)
    return false;
  if (link(from, to) != 0)
    return false;
  unlink(from);
  return true;
}

}  // namespace

ReplacementFile::Destination ReplacementFile::Examine(const char* destination, char* resolved) {
  struct stat found;
  return ExamineDestination(destination, resolved, &found);
}

bool ReplacementFile::Create(const char* destination, mode_t newFileMode, ReadOnlyFile readOnly) {
  Abandon();
  if (!destination || !destination[0])
    return false;
  char resolved[PATH_MAX];
  struct stat replaced;
  switch (ExamineDestination(destination, resolved, &replaced)) {
    case Destination::kReplaceable:
      break;
    case Destination::kReadOnly:
      if (readOnly == ReadOnlyFile::kReplace)
        break;
      errno = EACCES;
      return false;
    case Destination::kFolder:
      errno = EISDIR;
      return false;
    case Destination::kNotAFile:
      errno = EINVAL;
      return false;
    case Destination::kBrokenLink:
      errno = ENOENT;
      return false;
    case Destination::kOthersFile:
      errno = EACCES;
      return false;
    case Destination::kUnreachable:
      return false;
  }
  destination = resolved;
  if (snprintf(destination_, sizeof destination_, "%s", destination) >= int(sizeof destination_))
    return false;
  // The kernel's folder of the destination: only "/" separates here.
  const char* slash = strrchr(destination, '/');
  int folderLength = slash ? int(slash - destination) + 1 : 0;
  const char* name = slash ? slash + 1 : destination;
  int written = snprintf(tempPath_, sizeof tempPath_, "%.*s.%.*s.XXXXXX", folderLength, destination,
                         kMaxTempNameChars, name);
  if (written < 0 || written >= int(sizeof tempPath_)) {
    tempPath_[0] = 0;
    return false;
  }
  fd_ = sys::CreateHiddenTempFile(tempPath_);
  if (fd_ == -1) {
    tempPath_[0] = 0;
    return false;
  }
  if (!TakeModeOf(fd_, replaced, newFileMode)) {
    Abandon();
    return false;
  }
  return true;
}

bool ReplacementFile::Commit(ExistingFile existing) {
  if (fd_ == -1)
    return false;
  bool ok = fsync(fd_) == 0;
  ok = close(fd_) == 0 && ok;
  fd_ = -1;
  if (ok &&
      (existing == ExistingFile::kReplace ? rename(tempPath_, destination_) == 0
                                          : RenameWithoutReplacing(tempPath_, destination_))) {
    tempPath_[0] = 0;
    return true;
  }
  const int reason = errno;  // for the caller's message, whatever the clean-up does to errno
  unlink(tempPath_);
  tempPath_[0] = 0;
  errno = reason;
  return false;
}

void ReplacementFile::Abandon() {
  if (fd_ != -1)
    close(fd_);
  fd_ = -1;
  if (tempPath_[0])
    unlink(tempPath_);
  tempPath_[0] = 0;
}
