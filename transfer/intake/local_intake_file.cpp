/*
 * Reserves a file name for an incoming dictation by creating the empty file itself. The source's
 * name is made safe and split into title and extension, then numbered candidates are tried until
 * one can be created exclusively. The caller gets the path of an existing empty file and fills it
 * afterwards.
 */
#include "transfer/intake/local_intake_file.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "core/files/caches_folder.h"
#include "core/log/log.h"

namespace {

// Numbered names tried before giving up: a folder holding this many copies is not a cache.
constexpr int kMaxIntakeNameNumber = 10000;

// Creates `path` exclusively: 0 when made, EEXIST when taken, another errno on failure.
int CreateExclusive(const char* path) {
  // O_EXCL makes the test for a taken name and the creation one atomic step, so two threads or
  // processes can't both get the same name.
  const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    return errno;
  close(fd);
  return 0;
}

}  // namespace

bool CreateLocalIntakeFileIn(const char* folder,
                             const char* sourceName,
                             char (&out)[kPathSize],
                             std::string* unfit) {
  char safe[kPathSize];
  char title[kPathSize];
  char extension[kPathSize];
  if (!PathToSafeFileName(sourceName, safe) || !PathGetFileTitle(title, safe) ||
      !PathGetExtension(extension, safe))
    return false;
  for (int number = 1; number <= kMaxIntakeNameNumber; ++number) {
    char name[kPathSize];
    // With "memo.dct" and "memo-2.dct" taken, the third round creates "memo-3.dct".
    const int length = number == 1 ? std::snprintf(name, sizeof name, "%s", title)
                                   : std::snprintf(name, sizeof name, "%s-%d", title, number);
    // A cut name is not used, and higher numbers would only be longer, so the search ends here.
    if (length < 0 || static_cast<size_t>(length) >= sizeof name)
      return false;
    if (!PathJoin(out, folder, name, extension)) {
      const std::string whole = std::string(folder) + "/" + name + extension;
      Log::Printf("%s", PathTooLongMessage(whole).c_str());
      if (unfit)
        *unfit = whole;
      // Set last, because the logging and string work before it may change errno.
      errno = ENAMETOOLONG;
      return false;
    }
    const int error = CreateExclusive(out);
    if (error == 0)
      return true;
    // Only a taken name is worth another number; an error such as a missing permission would come
    // back for each one.
    if (error != EEXIST)
      return false;
  }
  return false;
}

bool CreateLocalIntakeFile(const char* sourceName, char (&out)[kPathSize], std::string* unfit) {
  char caches[kPathSize];
  return GetCachesFolder(caches) && CreateLocalIntakeFileIn(caches, sourceName, out, unfit);
}
