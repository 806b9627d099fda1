// The Sun audio and editor block-file reader over arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "audio/formats/sun_audio_reader.h"
#include "tests/fuzz/sound_source_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarvel::fuzz::MemoryFile file(data, size);
  LSoundSource source = OpenSunAudioFile(file.Path());
  tarvel::fuzz::ExerciseSource(source, uint32_t(size));
  return 0;
}
