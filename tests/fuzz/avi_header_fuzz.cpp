// The AVI file tests over arbitrary bytes: the header walk up to the first video stream header and
// the walk over the RIFF pieces that finds an OpenDML file.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz_temp_folder.h"
#include "video/media/media_file_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzTempFolder() + "/input.avi";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || (size > 0 && write(fd, data, size) != ssize_t(size)))
    abort();
  close(fd);
  AviHeaderInfo info;
  ReadAviHeader(&info, path.c_str());
  (void)IsOpenDmlAvi(path.c_str());
  (void)FfmpegCanOpenFile(path.c_str());
  return 0;
}
