// The DS2 decoder over arbitrary bytes taken as a DS2 file: blocks, header counts, modes, frames
// cut across blocks and the codec arithmetic. The output is written to an in-memory file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "audio/formats/ds2/ds2_file_decoder.h"
#include "tests/fuzz/sound_source_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarvel::fuzz::MemoryFile input(data, size);
  const int out = memfd_create("ds2-output", MFD_CLOEXEC);
  if (out < 0)
    abort();
  char outputPath[64];
  snprintf(outputPath, sizeof outputPath, "/proc/self/fd/%d", out);
  Ds2FileDecoder decoder;
  const int blocks = decoder.DecodeFile(nullptr, input.Path(), outputPath);
  // Every decoded block holds at most 13 frames of at most 288 samples.
  if (blocks < 0 || lseek(out, 0, SEEK_END) > int64_t(blocks + 1) * 13 * 288 * 2)
    abort();
  close(out);
  return 0;
}
