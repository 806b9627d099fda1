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

bool ReplacementFile::Create(const char* destination, mode_t mode) {
  Abandon();
  if (!destination || !destination[0] ||
      snprintf(destination_, sizeof destination_, "%s", destination) >= int(sizeof destination_))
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
