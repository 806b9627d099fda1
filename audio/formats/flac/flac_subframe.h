#pragma once

#include <cstdint>

#include "audio/formats/flac/flac_bit_stream.h"
#include "audio/formats/flac/flac_channel.h"

// Decodes one subframe (CONSTANT, VERBATIM, FIXED of order 0-4 or LPC of order 1-32, with wasted
// bits) of `blockSize` samples of `sampleBits` bits (1..33) into `channel->samples`, which must
// hold `blockSize` samples. False for a damaged or refused subframe: a set padding bit, a reserved
// type, wasted bits that leave no value bits, a predictor order above the block size, a
// coefficient precision code of 15, a refused residual, or too little data. Any thread.
[[nodiscard]] bool DecodeFlacSubframe(FlacBitStream& stream,
                                      uint32_t blockSize,
                                      uint32_t sampleBits,
                                      FlacChannelRecord* channel);
