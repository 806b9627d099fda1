#pragma once

#include <cstdint>

#include "platform/audiofile/ext_audio_file.h"

namespace audiofile {

// Most ranges AacApplicableBitRates can return.
inline constexpr uint32_t kMaxAacBitRates = 16;

// The bit rates our AAC encoder offers for `rateHz` and `channels`, each as a range of one value,
// ascending: the usual AAC-LC steps of a stereo pair from 32 to 320 kbit/s, scaled to the channel
// count (half of them for mono), and none above the encoder's ceiling of 6144 bits per channel in
// a 1024-frame packet (6 x rate x channels bit/s). Fills at most `capacity` ranges and returns
// how many it filled. Pure; any thread.
uint32_t AacApplicableBitRates(int32_t rateHz,
                               uint32_t channels,
                               BitRateRange* ranges,
                               uint32_t capacity);

}  // namespace audiofile
