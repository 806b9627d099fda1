#include "audio/open/dss_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr char kDssEncryptedMarker[] = "enc";
constexpr int kDssMarkerAt = 1;

}  // namespace

bool IsEncryptedDssFile(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  char start[kDssMarkerAt + 3];
  const bool encrypted = read(fd, start, sizeof start) == ssize_t(sizeof start) &&
                         memcmp(start + kDssMarkerAt, kDssEncryptedMarker, 3) == 0;
  close(fd);
  return encrypted;
}
