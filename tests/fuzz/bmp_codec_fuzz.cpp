// The BMP file header and the DIB reader: every header size, bit fields, palettes and RLE over
// arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "image/codecs/bmp_codec.h"
#include "tests/fuzz/image_codec_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarvel::fuzz::RunImageDecoder(DecodeBmpFile, data, size);
  return 0;
}
