// The VOX ADPCM stream over arbitrary bytes, with reads split between the nibbles of a byte.
#include <cstddef>
#include <cstdint>

#include "audio/formats/vox_reader.h"
#include "tests/fuzz/sound_source_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarvel::fuzz::MemoryFile file(data, size);
  LSoundSource source = OpenVoxFile(file.Path(), 8000);
  tarvel::fuzz::ExerciseSource(source, uint32_t(size));
  return 0;
}
