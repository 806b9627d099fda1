// The WAV reader over arbitrary bytes: header walk, format choice, data streams (PCM, G.711, IMA
// ADPCM), reads and seeks; also the format probe and its name.
#include <cstddef>
#include <cstdint>

#include "audio/formats/wav_header.h"
#include "audio/formats/wav_reader.h"
#include "audio/formats/wave_format_names.h"
#include "tests/fuzz/sound_source_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarvel::fuzz::MemoryFile file(data, size);
  WaveFormatRecord record;
  (void)ProbeFileHeader(file.Path(), &record);  // only the parsing is under test
  char name[260];
  GetWaveFormatName(file.Path(), name);
  LSoundSource source = OpenWavFile(file.Path());
  tarvel::fuzz::ExerciseSource(source, uint32_t(size));
  return 0;
}
