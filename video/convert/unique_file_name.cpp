/*
 * Finds a free output name and claims it by creating the file. A taken name sends the search on to
 * numbered titles; another error ends it at once.
 */
#include "video/convert/unique_file_name.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// Creates `path` only when nothing stands there; errno tells why not.
bool CreateExclusively(const char* path) {
  // O_EXCL makes the check and the creation one step, so no other process can take the name in
  // between.
  const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    return false;
  close(fd);
  return true;
}

}  // namespace

bool MakeUniqueFileName(char (&path)[kPathSize]) {
  if (CreateExclusively(path))
    return true;
  if (errno != EEXIST)
    return false;
  char folder[kPathSize];
  char title[kPathSize];
  char extension[kPathSize];
  if (!PathGetFolder(folder, path) || !PathGetFileTitle(title, path) ||
      !PathGetExtension(extension, path))
    return false;
  for (int number = 1; number > 0; ++number) {
    char numbered[kPathSize];
    // snprintf returns the length it needed, so a value of kPathSize or more means the text was
    // cut.
    const int length = snprintf(numbered, sizeof numbered, "%s %d", title, number);
    char candidate[kPathSize];
    if (length < 0 || size_t(length) >= sizeof numbered ||
        !PathJoin(candidate, folder, numbered, extension))
      return false;
    if (CreateExclusively(candidate)) {
      // `path` is written on success only; a false answer leaves it as given.
      snprintf(path, kPathSize, "%s", candidate);
      return true;
    }
    if (errno != EEXIST)
      return false;
  }
  return false;
}

bool MakeConversionOutputPath(char (&out)[kPathSize],
                              const char* folder,
                              const char* inputPath,
                              const char* extension) {
  char title[kPathSize];
  return PathGetFileTitle(title, inputPath) && PathJoin(out, folder, title, extension);
}
