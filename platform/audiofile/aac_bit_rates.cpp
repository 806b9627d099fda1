#include "platform/audiofile/aac_bit_rates.h"

namespace audiofile {
namespace {

// kbit/s of a stereo pair.
constexpr uint32_t kStereoSteps[] = {32,  40,  48,  56,  64,  80,  96, 112,
                                     128, 160, 192, 224, 256, 288, 320};
static_assert(sizeof(kStereoSteps) / sizeof(kStereoSteps[0]) <= kMaxAacBitRates);

// Bits a channel may spend on one 1024-frame packet.
constexpr uint64_t kMaxBitsPerChannelPacket = 6144;
constexpr uint64_t kPacketFrames = 1024;

}  // namespace

uint32_t AacApplicableBitRates(int32_t rateHz,
                               uint32_t channels,
                               BitRateRange* ranges,
                               uint32_t capacity) {
  if (rateHz < 1 || channels == 0 || !ranges)
    return 0;
  const uint64_t ceiling = kMaxBitsPerChannelPacket * uint64_t(rateHz) * channels / kPacketFrames;
  uint32_t count = 0;
  for (uint32_t step : kStereoSteps) {
    // The step for two channels, scaled to `channels`: 500 bit/s per kbit/s of the pair.
    const uint64_t bitsPerSecond = uint64_t(step) * 500 * channels;
    if (bitsPerSecond > ceiling || count == capacity)
      break;
    ranges[count].lowest = double(bitsPerSecond);
    ranges[count].highest = double(bitsPerSecond);
    ++count;
  }
  return count;
}

}  // namespace audiofile
