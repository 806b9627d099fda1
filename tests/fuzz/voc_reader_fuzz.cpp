// The Creative Voice reader over arbitrary bytes: the block walk, every codec, repeats and seeks.
#include <cstddef>
#include <cstdint>

#include "audio/formats/voc_reader.h"
#include "tests/fuzz/sound_source_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarvel::fuzz::MemoryFile file(data, size);
  LSoundSource source = OpenVocFile(file.Path());
  tarvel::fuzz::ExerciseSource(source, uint32_t(size));
  return 0;
}
