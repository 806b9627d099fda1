// The sound cache's ".audinfo" reader over arbitrary bytes: format records, entry times and the
// source-file group, as the cache reads descriptions it finds in its folder.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "audio/cache/aud_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = memfd_create("audinfo", 0);
  if (fd < 0)
    return 0;
  if (write(fd, data, size) == static_cast<ssize_t>(size)) {
    AudInfo info;
    lseek(fd, 0, SEEK_SET);
    (void)ReadAudInfo(fd, &info);  // only the parsing is under test
    // The path-based reader with its shared lock, through the descriptor's /proc name.
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    (void)ReadAudInfoFile(path, &info);
  }
  close(fd);
  return 0;
}
