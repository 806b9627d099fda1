// The Sun raster reader: colour maps and byte-encoded runs over arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "image/codecs/small_codecs.h"
#include "tests/fuzz/image_codec_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarvel::fuzz::RunImageDecoder(DecodeRasImage, data, size);
  return 0;
}
