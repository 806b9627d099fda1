// The AIFF/AIFC reader over arbitrary bytes: FORM, COMM and SSND parsing, the rate conversion, the
// stream choice, reads and seeks.
#include <cstddef>
#include <cstdint>

#include "audio/formats/aiff_reader.h"
#include "tests/fuzz/sound_source_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarvel::fuzz::MemoryFile file(data, size);
  LSoundSource source = OpenAiffFile(file.Path());
  tarvel::fuzz::ExerciseSource(source, uint32_t(size));
  return 0;
}
