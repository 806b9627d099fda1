/*
 * Decodes a subframe's residual in two passes. The first reads each partition into its own area, a
 * count word followed by the values; the second packs those areas into one gapless array for the
 * predictor. A failed read or an impossible partitioning returns false, and the channel may then
 * be partly filled.
 */
#include "audio/formats/flac/flac_residual.h"

#include <cstring>

namespace {

constexpr uint32_t kRiceMethod4Bit = 0;
constexpr uint32_t kRiceMethod5Bit = 1;
constexpr uint32_t kEscape4Bit = 15;
constexpr uint32_t kEscape5Bit = 31;
constexpr uint32_t kRawCountBits = 5;

}  // namespace

bool DecodeFlacResidual(FlacBitStream& stream,
                        uint32_t blockSize,
                        uint32_t predictorOrder,
                        FlacChannelRecord* channel) {
  uint32_t method;
  uint32_t order;
  if (!stream.ReadBits(2, &method) || !stream.ReadBits(4, &order))
    return false;
  if (order > channel->maxPartitionOrder)
    return false;
  const uint32_t partitions = 1u << order;
  if (partitions > blockSize || blockSize % partitions != 0)
    return false;
  const uint32_t perPartition = blockSize >> order;
  if (perPartition < predictorOrder)
    return false;  // the first partition would hold a negative count
  if (!channel->ReserveResiduals(blockSize))
    return false;
  channel->partitionOrder = uint8_t(order);

  const uint32_t parameterBits = method == kRiceMethod4Bit ? 4 : method == kRiceMethod5Bit ? 5 : 0;
  const uint32_t escape = method == kRiceMethod4Bit ? kEscape4Bit : kEscape5Bit;
  for (uint32_t p = 0; p < partitions; ++p) {
    // Areas lie a fixed 1 + perPartition words apart. With 4096 samples in 8 partitions the step
    // is 513 words; at predictor order 4 the first area holds 508 values and its last four slots
    // stay unused.
    uint32_t* area = channel->partitionAreas.get() + p * (1 + uint64_t(perPartition));
    const uint32_t count = p == 0 ? perPartition - predictorOrder : perPartition;
    area[0] = count;
    int32_t* values = reinterpret_cast<int32_t*>(area + 1);
    uint32_t parameter = 0;
    if (parameterBits != 0 && !stream.ReadBits(parameterBits, &parameter))
      return false;
    if (parameterBits != 0 && parameter == escape) {
      uint32_t rawBits;
      if (!stream.ReadBits(kRawCountBits, &rawBits))
        return false;
      // With zero raw bits the stream carries no values for this partition: all of them are 0.
      if (rawBits == 0) {
        memset(values, 0, count * sizeof(int32_t));
        continue;
      }
      for (uint32_t i = 0; i < count; ++i) {
        int64_t value;
        if (!stream.ReadSigned(rawBits, &value))
          return false;
        // A 5-bit width is at most 31, so the cast loses nothing.
        values[i] = int32_t(value);
      }
      continue;
    }
    if (!stream.ReadRice(parameter, values, count))
      return false;
  }

  int32_t* out = channel->residuals.get();
  for (uint32_t p = 0; p < partitions; ++p) {
    const uint32_t* area = channel->partitionAreas.get() + p * (1 + uint64_t(perPartition));
    memcpy(out, area + 1, area[0] * sizeof(int32_t));
    out += area[0];
  }
  return true;
}
