// The raw reader: the first two bytes choose the codec and the channel count, the rest is the file.
#include <cstddef>
#include <cstdint>

#include "audio/formats/raw_pcm_reader.h"
#include "tests/fuzz/sound_source_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2)
    return 0;
  RawAudioSettings settings;
  settings.codec = data[0] % 10;  // 0..8 and one without a stream
  settings.channels = data[1];
  settings.sampleRate = 8000;
  tarvel::fuzz::MemoryFile file(data + 2, size - 2);
  LSoundSource source = OpenRawFile(file.Path(), settings);
  tarvel::fuzz::ExerciseSource(source, uint32_t(size));
  return 0;
}
