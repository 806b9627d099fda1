// The Opus decode of the opener over arbitrary bytes taken as an Ogg Opus file: pages,
// identification and comment headers, channel mappings, chained links and packets, through Debian's
// libopus and libogg. The WAV goes to the fuzz folder and is deleted with the source.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "audio/open/open_sound_file_components.h"
#include "audio/open/opus_decode_file.h"
#include "tests/fuzz/fuzz_temp_folder.h"
#include "tests/fuzz/sound_source_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarvel::fuzz::MemoryFile input(data, size);
  const std::string wav = FuzzTempFolder() + "/decoded.wav";
  int status = -1;
  LSoundSource source =
      OpusDecodeFile(SystemDecoderComponents(), nullptr, input.Path(), wav.c_str(), &status);
  if (status != kOpusDecoded && status != kOpusFailed)
    abort();
  // Every packet of at least one byte gives at most 120 ms at 48 kHz.
  if (status == kOpusDecoded && (source.GetStatus() != kSourceUsable || source.GetRate() != 48000 ||
                                 source->GetLength() > int64_t(size) * 5760))
    abort();
  return 0;
}
