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

}  // namespace

ReplacementFile::Destination ReplacementFile::Examine(const char* destination, char* resolved) {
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
  // who could also have written it.
  if (info.st_uid != geteuid() && faccessat(AT_FDCWD, destination, W_OK, AT_EACCESS) != 0)
    return Destination::kOthersFile;
  return Destination::kReplaceable;
}

bool ReplacementFile::Create(const char* destination, mode_t mode) {
  Abandon();
  if (!destination || !destination[0])
    return false;
  char resolved[PATH_MAX];
  switch (Examine(destination, resolved)) {
    case Destination::kReplaceable:
      break;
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
  if (fchmod(fd_, mode) != 0) {
    Abandon();
    return false;
  }
  return true;
}

bool ReplacementFile::Commit() {
  if (fd_ == -1)
    return false;
  bool ok = fsync(fd_) == 0;
  ok = close(fd_) == 0 && ok;
  fd_ = -1;
  if (ok && rename(tempPath_, destination_) == 0) {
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
