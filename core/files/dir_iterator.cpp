/*
 * Walks a folder's entries by pulling one at a time from a directory stream and asking Accept
 * about each. Open resets the state, obtains the stream through the virtual OpenStream and moves
 * to the first match; reaching the end closes the stream, after which further calls just return
 * false. FileWalkIterator changes only the two virtual steps, so it shares the same loop but
 * ignores the pattern.
 */
#include "core/files/dir_iterator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/files/file_system.h"
#include "core/files/path.h"
#include "core/text/text_routines.h"

namespace {

constexpr char kMacMetadataPrefix[] = "__MACOSX";

// ASCII lower case of `text` into `out` of `size` bytes, cut to fit.
void LowerAscii(char* out, const char* text, size_t size) {
  size_t i = 0;
  for (; text[i] && i + 1 < size; ++i) {
    char c = text[i];
    out[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  }
  out[i] = 0;
}

}  // namespace

DirIterator::~DirIterator() {
  Close();
}

void DirIterator::Close() {
  if (dir_)
    closedir(dir_);
  dir_ = nullptr;
}

DIR* DirIterator::OpenStream(const char* folder) {
  return opendir(folder);
}

bool DirIterator::Open(const char* folder, const char* pattern) {
  Close();
  name_[0] = 0;
  type_ = DT_UNKNOWN;
  struct stat info;
  if (!FileExists(folder) || stat(folder, &info) != 0 || !S_ISDIR(info.st_mode))
    return false;
  dir_ = OpenStream(folder);
  if (!dir_)
    return false;
  // Both are stored before NextMatch, because Accept reads the pattern. A failed Open leaves the
  // earlier values in place.
  folder_.Copy(folder);
  pattern_.Copy(pattern);
  return NextMatch();
}

bool DirIterator::OpenPath(const char* path) {
  struct stat info;
  if (path && stat(path, &info) == 0 && S_ISREG(info.st_mode)) {
    char folder[kPathSize];
    char name[kPathSize];
    if (!PathGetFolder(folder, path) || !PathGetFileName(name, path))
      return false;
    // For "/a/b.txt" this opens "/a" with the pattern "b.txt".
    return Open(folder, name);
  }
  return Open(path, "*");
}

bool DirIterator::Next() {
  name_[0] = 0;
  type_ = DT_UNKNOWN;
  if (!dir_)
    return false;
  const dirent* entry = readdir(dir_);
  if (!entry) {
    Close();
    return false;
  }
  // The entry belongs to the stream and may be overwritten by the next readdir, so its name is
  // copied out.
  CopyBounded(name_, entry->d_name, sizeof name_);
  type_ = entry->d_type;
  return true;
}

bool DirIterator::NextMatch() {
  while (Next()) {
    if (Accept(name_))
      return true;
  }
  return false;
}

bool DirIterator::Accept(const char* name) {
  if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
    return false;
  // The length leaves out the NUL, making this a prefix test: "__MACOSX_old" is skipped too.
  if (strncmp(name, kMacMetadataPrefix, sizeof kMacMetadataPrefix - 1) == 0)
    return false;
  char lowerName[kNameSize + 1];
  char lowerPattern[kPathSize];
  LowerAscii(lowerName, name, sizeof lowerName);
  LowerAscii(lowerPattern, pattern_, sizeof lowerPattern);
  return WildcardMatch(lowerPattern, lowerName);
}

bool FileWalkIterator::Accept(const char*) {
  return true;
}

// The stat in Open follows links, so a link to a folder gets past it and is refused here by
// O_NOFOLLOW. That flag covers only the last path component.
DIR* FileWalkIterator::OpenStream(const char* folder) {
  int fd = open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd == -1)
    return nullptr;
  DIR* dir = fdopendir(fd);
  // On success the stream owns the descriptor and closedir closes it; only a failure leaves it to
  // be closed here.
  if (!dir)
    close(fd);
  return dir;
}
