#pragma once

#include <cstdint>

#include "audio/formats/flac/flac_bit_stream.h"
#include "audio/formats/flac/flac_channel.h"

// Decodes the residual of a FIXED or LPC subframe: the coding method, the partition order, then
// each partition (Rice-coded with its parameter, or raw bits after an escape) into its partition
// area, and finally the areas gathered in order into `channel->residuals` (blockSize -
// predictorOrder values). Refuses methods' impossible partitionings: orders above 8, more
// partitions than samples, partitions that do not divide the block, and a first partition shorter
// than the predictor order. False also when the channel has no partition areas. Any thread.
[[nodiscard]] bool DecodeFlacResidual(FlacBitStream& stream,
                                      uint32_t blockSize,
                                      uint32_t predictorOrder,
                                      FlacChannelRecord* channel);
