#include "audio/formats/flac/flac_channel.h"

#include <cstring>

#include "core/memory/memory.h"

bool FlacChannelRecord::AllocatePartitionAreas() {
  partitionBlock_.reset(NewArrayNoThrow(kAreasBytes));
  return partitionBlock_ != nullptr;
}

bool FlacChannelRecord::Reserve(uint32_t blockSize) {
  if (int64_t(blockSize) <= capacity)
    return true;
  FreeSamples();
  samples.reset(GuardedNewArray<int32_t>(blockSize));
  floats.reset(AllocFloatArray(blockSize));
  if (!samples || !floats) {
    FreeSamples();
    return false;
  }
  memset(floats.get(), 0, uint64_t(blockSize) * sizeof(float));
  capacity = blockSize;
  return true;
}

void FlacChannelRecord::FreeSamples() {
  samples.reset();
  floats.reset();
  capacity = 0;
}

bool FlacChannelRecords::Allocate(uint32_t count) {
  Free();
  if (!records_.Allocate(count))
    return false;
  count_ = count;
  // A record without its areas fails where residuals are decoded, as a corrupt frame.
  for (uint32_t i = 0; i < count; ++i)
    (void)records_[i].AllocatePartitionAreas();
  return true;
}

void FlacChannelRecords::Free() {
  records_.Reset();
  count_ = 0;
}
