// The sound cache's ".aud" reader over arbitrary bytes, as the open dispatcher reaches it: the
// input's first byte gives the length of a format description (the ".audinfo" beside the file),
// the rest is the ".aud" file. The source is read and sought through.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "audio/cache/cached_aud_file_source.h"
#include "tests/fuzz/fuzz_temp_folder.h"
#include "tests/fuzz/sound_source_fuzzing.h"

namespace {

void Write(const std::string& path, const uint8_t* data, size_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd == -1 || write(fd, data, size) != static_cast<ssize_t>(size))
    abort();
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  const size_t infoSize = data[0] < size - 1 ? data[0] : size - 1;
  const std::string path = FuzzTempFolder() + "/entry.aud";
  Write(path + "info", data + 1, infoSize);
  Write(path, data + 1 + infoSize, size - 1 - infoSize);
  LSoundSource source = OpenCachedAudFile(path.c_str());
  tarvel::fuzz::ExerciseSource(source, uint32_t(size));
  return 0;
}
