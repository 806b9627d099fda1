/*
 * Creates temporary files that carry a lock as their in-use mark, and removes unmarked old ones
 * that match the same template. Creation sweeps first, then makes and marks the new file. A
 * separate mutex-guarded list collects the folders that writers register.
 */
#include "platform/system/hidden_temp_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace sys {
namespace {

constexpr size_t kRandomChars = 6;

// The in-use mark: a write lock on byte 0.
struct flock MarkRange(short type) {
  // Zeroing the whole struct matters: the open-file-description lock commands require l_pid to be
  // 0.
  struct flock range = {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 1;
  return range;
}

void RemoveIfStale(const std::string& path, time_t now) {
  // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a FIFO of a matching name from
  // blocking the open.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd == -1)
    return;
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      now - info.st_mtim.tv_sec > kStaleTempFileSeconds && !MarkedInUse(fd)) {
    unlink(path.c_str());
  }
  close(fd);
}

// The places added by the writers; built before main, read at the start.
struct PlaceList {
  std::mutex mutex;
  std::vector<HiddenTempFilePlace> places;
};

PlaceList& Places() {
  // A function-local static is built on first use, so adders in other files can run during static
  // initialisation in any order.
  static PlaceList list;
  return list;
}

}  // namespace

HiddenTempFilePlaceAdder::HiddenTempFilePlaceAdder(HiddenTempFilePlace place) {
  PlaceList& list = Places();
  std::lock_guard<std::mutex> hold(list.mutex);
  list.places.push_back(place);
}

std::vector<HiddenTempFilePlace> HiddenTempFilePlaces() {
  PlaceList& list = Places();
  std::lock_guard<std::mutex> hold(list.mutex);
  return list.places;
}

bool MarkedInUse(int fd) {
  struct flock range = MarkRange(F_WRLCK);
  // The query sets l_type to F_UNLCK when no other lock conflicts. A failed query counts as in
  // use, so the file is kept.
  return fcntl(fd, F_OFD_GETLK, &range) != 0 || range.l_type != F_UNLCK;
}

int CreateHiddenTempFile(char* pathTemplate) {
  RemoveStaleTempFiles(pathTemplate);
  const int fd = mkostemp(pathTemplate, O_CLOEXEC);
  if (fd == -1)
    return -1;
  struct flock range = MarkRange(F_WRLCK);
  while (fcntl(fd, F_OFD_SETLK, &range) != 0 && errno == EINTR) {
  }
  // An unmarked file is still safe for a minute, which covers any normal write.
  return fd;
}

void RemoveStaleTempFiles(const char* pathTemplate) {
  const char* slash = strrchr(pathTemplate, '/');
  const std::string folder =
      slash ? std::string(pathTemplate, size_t(slash - pathTemplate) + 1) : "";
  const char* name = slash ? slash + 1 : pathTemplate;
  const size_t nameLength = strlen(name);
  // Without a prefix, every name of the same length would match. For "/a/.x.XXXXXX" the name has 9
  // characters and the prefix ".x." has 3.
  if (nameLength <= kRandomChars)
    return;
  const size_t prefixLength = nameLength - kRandomChars;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir)
    return;
  const time_t now = time(nullptr);
  while (const dirent* entry = readdir(dir)) {
    if (strlen(entry->d_name) == nameLength && strncmp(entry->d_name, name, prefixLength) == 0)
      RemoveIfStale(folder + entry->d_name, now);
  }
  closedir(dir);
}

}  // namespace sys
