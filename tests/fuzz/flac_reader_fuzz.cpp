// The FLAC reader over arbitrary bytes: ID3v2 skipping, the metadata walk, frame and subframe
// decoding with resynchronisation after damage, and the frame walk behind seeks.
#include <cstddef>
#include <cstdint>

#include "audio/formats/flac/flac_file_reader.h"
#include "tests/fuzz/sound_source_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarvel::fuzz::MemoryFile file(data, size);
  LSoundSource source = OpenFlacFile(file.Path());
  tarvel::fuzz::ExerciseSource(source, uint32_t(size));
  return 0;
}
