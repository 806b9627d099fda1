#include "audio/formats/flac/flac_channel.h"

#include <cstring>
#include <new>

#include "core/memory/memory.h"

FlacChannelRecord::~FlacChannelRecord() {
  FreeSamples();
  FreeResiduals();
}

void FlacChannelRecord::FreeResiduals() {
  delete[] reinterpret_cast<uint8_t*>(residuals);
  delete[] reinterpret_cast<uint8_t*>(partitionAreas);
  residuals = nullptr;
  partitionAreas = nullptr;
  residualsBlockSize = 0;
}

bool FlacChannelRecord::ReserveResiduals(uint32_t blockSize) {
  if (residuals && blockSize <= residualsBlockSize)
    return true;
  FreeResiduals();
  uint8_t* values = NewArrayNoThrow(uint64_t(blockSize) * sizeof(int32_t));
  uint8_t* areas = NewArrayNoThrow((uint64_t(kPartitionAreas) + blockSize) * sizeof(uint32_t));
  if (!values || !areas) {
    delete[] values;
    delete[] areas;
    return false;
  }
  residuals = reinterpret_cast<int32_t*>(values);
  partitionAreas = reinterpret_cast<uint32_t*>(areas);
  residualsBlockSize = blockSize;
  return true;
}

bool FlacChannelRecord::Reserve(uint32_t blockSize) {
  if (int64_t(blockSize) <= capacity)
    return true;
  FreeSamples();
  uint8_t* sampleBytes = NewArrayNoThrow(uint64_t(blockSize) * sizeof(int32_t));
  float* floatBlock = AllocFloatArray(blockSize);
  if (!sampleBytes || !floatBlock) {
    delete[] sampleBytes;
    delete[] floatBlock;
    return false;
  }
  samples = reinterpret_cast<int32_t*>(sampleBytes);
  floats = floatBlock;
  memset(samples, 0, uint64_t(blockSize) * sizeof(int32_t));
  memset(floats, 0, uint64_t(blockSize) * sizeof(float));
  capacity = blockSize;
  return true;
}

void FlacChannelRecord::FreeSamples() {
  delete[] reinterpret_cast<uint8_t*>(samples);
  delete[] floats;
  samples = nullptr;
  floats = nullptr;
  capacity = 0;
}

bool FlacChannelRecords::Allocate(uint32_t count, uint32_t maxBlockSize) {
  Free();
  block_ = NewArrayNoThrow(uint64_t(count) * sizeof(FlacChannelRecord));
  if (!block_)
    return false;
  records_ = reinterpret_cast<FlacChannelRecord*>(block_);
  for (uint32_t i = 0; i < count; ++i)
    new (&records_[i]) FlacChannelRecord();
  count_ = count;
  // A record without its areas fails where residuals are decoded, as a corrupt frame.
  for (uint32_t i = 0; i < count; ++i)
    (void)records_[i].ReserveResiduals(maxBlockSize);
  return true;
}

void FlacChannelRecords::Free() {
  for (uint32_t i = 0; i < count_; ++i)
    records_[i].~FlacChannelRecord();
  delete[] block_;
  block_ = nullptr;
  records_ = nullptr;
  count_ = 0;
}
