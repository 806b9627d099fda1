// The byte-stream writers' H.264 and H.265 paths over arbitrary bytes: decoder configuration
// records (avcC and hvcC) turned into start-code parameter sets, and length-prefixed samples
// walked into start-code form with every NAL length size. Input: one flags byte, one byte giving
// the configuration's share, the configuration bytes, then the sample bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "export/mp4/h264_nal_units.h"

namespace {

// A heap copy of exactly `size` bytes, so that any read past them is caught.
std::unique_ptr<uint8_t[]> ExactCopy(const uint8_t* data, size_t size) {
  auto copy = std::make_unique<uint8_t[]>(size ? size : 1);
  if (size)
    memcpy(copy.get(), data, size);
  return copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2)
    return 0;
  const uint8_t flags = data[0];
  const size_t configSize = size_t(data[1]) * (size - 2) / 255;
  const auto config = ExactCopy(data + 2, configSize);
  const size_t sampleSize = size - 2 - configSize;
  const auto sample = ExactCopy(data + 2 + configSize, sampleSize);

  std::vector<uint8_t> parameterSets;
  int nalLengthSize = 0;
  for (int kind : {H264::kConfigKindH264, H264::kConfigKindHevc}) {
    H264::BuildConfig(kind, config.get(), configSize, &parameterSets, &nalLengthSize);
    if (nalLengthSize < 0 || nalLengthSize > 4)
      abort();
  }
  // Every length size, the configuration's own among them, and one outside the range.
  for (int lengthSize = 0; lengthSize <= 5; ++lengthSize) {
    std::vector<uint8_t> out;
    const bool walked = H264::WalkLengthPrefixedNals(sample.get(), sampleSize, lengthSize,
                                                     parameterSets, (flags & 1) != 0, &out);
    // Each unit grows by at most the start code's bytes over its prefix.
    if (walked && out.size() > parameterSets.size() + sampleSize * 5)
      abort();
  }
  return 0;
}
