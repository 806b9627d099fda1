// The IMA ADPCM block reader on its own: the first six bytes give the block align (u16) and the
// data length (u32, 0xFFFFFFFF for "to the end"), the rest is the data.
#include <fcntl.h>

#include <cstddef>
#include <cstdint>

#include "audio/formats/ima_adpcm_reader.h"
#include "tests/fuzz/sound_source_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6)
    return 0;
  uint32_t blockAlign = uint32_t(data[0] | data[1] << 8);
  uint32_t dataLength = uint32_t(data[2]) | uint32_t(data[3]) << 8 | uint32_t(data[4]) << 16 |
                        uint32_t(data[5]) << 24;
  tarvel::fuzz::MemoryFile file(data + 6, size - 6);
  int fd = open(file.Path(), O_RDONLY | O_CLOEXEC);
  LSoundSource source = CreateImaAdpcmSource(fd, dataLength, 8000, 1, blockAlign);
  tarvel::fuzz::ExerciseSource(source, uint32_t(size));
  return 0;
}
