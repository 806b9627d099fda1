// The PNM reader: plain and raw kinds, comments, maxima over arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "image/codecs/small_codecs.h"
#include "tests/fuzz/image_codec_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarvel::fuzz::RunImageDecoder(DecodePnmImage, data, size);
  return 0;
}
