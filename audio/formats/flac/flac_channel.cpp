/*
 * Manages the per-channel buffers, which grow on demand and are reused for smaller blocks. Growing
 * frees the old pair before allocating the new one, so contents are lost, and if either half is
 * refused both go, leaving a recorded size of 0.
 */
#include "audio/formats/flac/flac_channel.h"

#include <cstring>

#include "core/memory/memory.h"

void FlacChannelRecord::FreeResiduals() {
  residuals.reset();
  partitionAreas.reset();
  residualsBlockSize = 0;
}

bool FlacChannelRecord::ReserveResiduals(uint32_t blockSize) {
  if (residuals && blockSize <= residualsBlockSize)
    return true;
  FreeResiduals();
  residuals.reset(GuardedNewArray<int32_t>(blockSize));
  // One count word for each of up to 256 partitions plus the residuals themselves: a block of 4096
  // takes 4352 words.
  partitionAreas.reset(GuardedNewArray<uint32_t>(uint64_t(kPartitionAreas) + blockSize));
  if (!residuals || !partitionAreas) {
    FreeResiduals();
    return false;
  }
  residualsBlockSize = blockSize;
  return true;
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
  memset(samples.get(), 0, uint64_t(blockSize) * sizeof(int32_t));
  memset(floats.get(), 0, uint64_t(blockSize) * sizeof(float));
  // Set only once both buffers exist, so after a failure the next call with a nonzero size tries
  // again.
  capacity = blockSize;
  return true;
}

void FlacChannelRecord::FreeSamples() {
  samples.reset();
  floats.reset();
  capacity = 0;
}

bool FlacChannelRecords::Allocate(uint32_t count, uint32_t maxBlockSize) {
  Free();
  if (!records_.Allocate(count))
    return false;
  count_ = count;
  // A record without its areas fails where residuals are decoded, as a corrupt frame.
  for (uint32_t i = 0; i < count; ++i)
    (void)records_[i].ReserveResiduals(maxBlockSize);
  return true;
}

void FlacChannelRecords::Free() {
  records_.Reset();
  count_ = 0;
}
