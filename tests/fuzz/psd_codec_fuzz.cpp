// The PSD reader over arbitrary bytes: every mode and depth, raw and PackBits planes.
#include <cstddef>
#include <cstdint>

#include "image/codecs/psd_codec.h"
#include "tests/fuzz/image_codec_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarvel::fuzz::RunImageDecoder(DecodePsdImage, data, size);
  return 0;
}
