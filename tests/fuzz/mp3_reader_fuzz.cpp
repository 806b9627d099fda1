// The MP3 reader over arbitrary bytes: ID3 skipping, frame search, VBR and LAME headers, length
// estimates, the seek index, the Layer III decoder, reads and seeks; opened by path and, like the
// WAV reader's hand-off, over a descriptor with every frame indexed at open.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "audio/formats/mp3/mp3_file_reader.h"
#include "tests/fuzz/sound_source_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarvel::fuzz::MemoryFile file(data, size);
  // A few frames' reads reach the bit reservoir across frames; more only repeat the decoder.
  constexpr int64_t kReadFrames = 4 * 1152;
  LSoundSource source = OpenMp3File(file.Path(), false);
  tarvel::fuzz::ExerciseSource(source, uint32_t(size), {kReadFrames, true});
  const int fd = open(file.Path(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    lseek(fd, off_t(size % 7), SEEK_SET);
    LSoundSource handedOver = CreateMp3Source(fd, true, size % 2 == 0);
    tarvel::fuzz::ExerciseSource(handedOver, uint32_t(size / 3), {kReadFrames, true});
  }
  return 0;
}
