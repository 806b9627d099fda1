/*
 * Tells key files by name, builds the paths of a record's other files and walks or flushes all
 * files of one record. The walk rests on the shared name prefix: the iterator keeps the key file's
 * title and accepts the folder entries that begin with it. Flushing uses that walk for the
 * contents and then flushes the folder.
 */
#include "dictation/record/record_files.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "core/files/file_system.h"
#include "core/files/path.h"
#include "core/text/short_string.h"

// A shorter name stops the loop at its terminator, which is no digit, so nothing behind its end is
// read.
bool IsKeyFileName(const char* name) {
  for (int i = 0; i < 8; ++i) {
    if (!isdigit(static_cast<unsigned char>(name[i])))
      return false;
  }
  return strcasecmp(name + 8, ".dat") == 0;
}

bool IsListedKeyFileName(const char* name) {
  return IsKeyFileName(name) || strcmp(name, kWelcomeKeyFileName) == 0;
}

bool RecordSiblingPath(const char* datPath, const char* suffix, char* out, std::string* unfit) {
  char base[kPathSize];
  if (!PathChangeExtension(base, datPath, "")) {
    out[0] = 0;
    return false;
  }
  size_t baseLength = strlen(base);
  size_t suffixLength = strlen(suffix);
  // Checked before anything is copied: a base of 255 characters takes ".wav" (259) but not ".orig"
  // (260).
  if (baseLength + suffixLength > kPathMaxChars) {
    if (unfit)
      *unfit = std::string(base) + suffix;
    out[0] = 0;
    return false;
  }
  memcpy(out, base, baseLength);
  memcpy(out + baseLength, suffix, suffixLength + 1);
  return true;
}

bool RecordFileIterator::Open(const char* datPath) {
  char folder[kPathSize];
  char title[kPathSize];
  if (!PathGetFolder(folder, datPath) || !PathGetFileTitle(title, datPath)) {
    titleLength_ = 0;
    return false;
  }
  // The title is set before the base class opens the folder, because Accept depends on it; a
  // length of 0 makes Accept refuse every name.
  titleLength_ = CopyBounded(title_, title, sizeof title_);
  if (titleLength_ == 0)
    return false;
  return DirIterator::Open(folder, "*");
}

bool RecordFileIterator::Accept(const char* name) {
  return titleLength_ > 0 && strncmp(name, title_, titleLength_) == 0 && DirIterator::Accept(name);
}

bool SyncRecordFiles(const char* datPath) {
  RecordFileIterator files;
  for (bool more = files.Open(datPath); more; more = files.NextMatch()) {
    char path[kPathSize];
    if (!PathJoin(path, files.Folder(), files.Name(), ""))
      return false;
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT)
        continue;  // gone since the listing
      return false;
    }
    struct stat info;
    // Anything but a regular file counts as done without an fsync.
    const bool synced = fstat(fd, &info) == 0 && (!S_ISREG(info.st_mode) || fsync(fd) == 0);
    close(fd);
    if (!synced)
      return false;
  }
  return SyncFolderOf(datPath);
}
