#include "core/files/left_temporary_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/files/dir_iterator.h"
#include "core/files/path.h"
#include "core/log/log.h"
#include "platform/system/hidden_temp_file.h"

namespace {

constexpr size_t kRandomChars = 6;

// When this run began: what was changed before it cannot be a write of this run.
const timespec kRunStart = [] {
  timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}();

bool ChangedBeforeTheRun(const struct stat& info) {
  return info.st_mtim.tv_sec != kRunStart.tv_sec ? info.st_mtim.tv_sec < kRunStart.tv_sec
                                                 : info.st_mtim.tv_nsec < kRunStart.tv_nsec;
}

// Whether the file at `path` is a leftover: regular, unmarked, changed before the run.
bool IsLeft(const char* path) {
  const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd == -1)
    return false;
  struct stat info;
  const bool left = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ChangedBeforeTheRun(info) &&
                    !sys::MarkedInUse(fd);
  close(fd);
  return left;
}

}  // namespace

bool IsTemporaryWriteName(const char* name) {
  const size_t length = strlen(name);
  // ".", at least one character, ".", six random ones.
  if (name[0] != '.' || length < 3 + kRandomChars || name[length - kRandomChars - 1] != '.')
    return false;
  for (size_t at = length - kRandomChars; at < length; ++at) {
    if (!isalnum(static_cast<unsigned char>(name[at])))
      return false;
  }
  return true;
}

int RemoveLeftTemporaryFiles(const char* folder, const char* onlyName) {
  int removed = 0;
  // ".<onlyName>." before the six random characters.
  const std::string prefix = onlyName ? std::string(".") + onlyName + "." : std::string();
  DirIterator it;
  for (bool more = it.Open(folder, "*"); more; more = it.NextMatch()) {
    char path[kPathSize];
    if (!IsTemporaryWriteName(it.Name()) ||
        (onlyName && (strlen(it.Name()) != prefix.size() + kRandomChars ||
                      strncmp(it.Name(), prefix.c_str(), prefix.size()) != 0)) ||
        !PathJoin(path, folder, it.Name(), "") || !IsLeft(path) || unlink(path) != 0)
      continue;
    Log::Printf("Removed \"%s\", left by a write that a run's end cut off", path);
    ++removed;
  }
  return removed;
}

int RemoveLeftTemporaryWritesOfEveryPlace() {
  int removed = 0;
  // A folder named twice is swept once, wholly when any writer takes every hidden file in it.
  std::vector<std::pair<std::string, std::string>> swept;  // folder, only name ("" for all)
  for (const sys::HiddenTempFilePlace& place : sys::HiddenTempFilePlaces()) {
    const std::string folder = place.folder();
    const std::string only = place.onlyName ? place.onlyName : "";
    if (folder.empty())
      continue;
    bool done = false;
    for (const auto& [sweptFolder, sweptOnly] : swept)
      done = done || (sweptFolder == folder && (sweptOnly.empty() || sweptOnly == only));
    if (done)
      continue;
    swept.emplace_back(folder, only);
    removed += RemoveLeftTemporaryFiles(folder.c_str(), place.onlyName);
  }
  return removed;
}
