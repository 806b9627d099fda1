// The open dispatcher's built-in readers over arbitrary bytes: the input is saved under every
// extension of the reader table and opened by that row, as OpenSoundFile does before it turns to
// the platform's decoder; a usable result is read and sought through.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "audio/open/open_sound_file_readers.h"
#include "audio/open/open_sound_file_services.h"
#include "tests/fuzz/fuzz_temp_folder.h"
#include "tests/fuzz/sound_source_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OpenSoundServices services = DefaultOpenSoundServices();
  services.ffmpeg = nullptr;  // the platform decoder is not ours to fuzz
  size_t count = 0;
  const SoundReaderRow* rows = SoundReaderRows(&count);
  for (size_t i = 0; i < count; ++i) {
    const std::string path = FuzzTempFolder() + "/input" + rows[i].extension;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd == -1 || write(fd, data, size) != static_cast<ssize_t>(size))
      abort();
    close(fd);
    LSoundSource source;
    {
      OpenSoundContext context(services, &source, path.c_str(), nullptr, true, "");
      (void)rows[i].open(context);  // any input, any result
      if (!context.outputReadsFolder)
        tarvel::fuzz::ExerciseSource(source, uint32_t(size));
    }
    unlink(path.c_str());
  }
  return 0;
}
