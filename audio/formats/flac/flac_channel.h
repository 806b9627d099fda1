#pragma once

#include <cstdint>
#include <memory>

#include "core/text/containers.h"

// Decoding memory of one FLAC channel: the subframe's parameters, its integer samples and their
// float conversion, the predictor's coefficients and warm-up, the residuals, and 256 partition
// areas (one per partition of the largest partition order), each a residual count followed by
// room for 65535 residuals. The frame decoder allocates the records of all channels as one array
// and each channel's partition areas as one block, both through the allocation guard. Owned by
// the frame decoder; one thread at a time.
struct FlacChannelRecord {
  static constexpr uint32_t kMaxOrder = 32;
  static constexpr uint32_t kMaxResiduals = 65535;
  static constexpr uint8_t kMaxPartitionOrder = 8;
  static constexpr uint32_t kPartitionAreas = 1u << kMaxPartitionOrder;
  // Words per partition area: the count, then the residuals.
  static constexpr uint64_t kAreaWords = 1 + uint64_t(kMaxResiduals);
  static constexpr uint64_t kAreasBytes = kPartitionAreas * kAreaWords * sizeof(uint32_t);

  uint8_t subframeType = 0;
  uint8_t predictorOrder = 0;
  uint8_t sampleBits = 0;
  std::unique_ptr<int32_t[]> samples;
  std::unique_ptr<float[]> floats;
  int64_t capacity = 0;
  int32_t coefficients[kMaxOrder] = {};
  int32_t warmUp[kMaxOrder] = {};
  int32_t residuals[kMaxResiduals] = {};
  uint8_t partitionOrder = 0;
  uint8_t maxPartitionOrder = kMaxPartitionOrder;

  FlacChannelRecord() = default;
  FlacChannelRecord(const FlacChannelRecord&) = delete;
  FlacChannelRecord& operator=(const FlacChannelRecord&) = delete;

  // kPartitionAreas areas of kAreaWords words; null when the allocation guard refused them.
  uint32_t* PartitionAreas() const { return reinterpret_cast<uint32_t*>(partitionBlock_.get()); }

  // Allocates the partition areas; false when the guard refuses them.
  [[nodiscard]] bool AllocatePartitionAreas();
  // Grows both sample buffers to `blockSize` samples (zeroed when they are (re)allocated); false
  // when that fails.
  [[nodiscard]] bool Reserve(uint32_t blockSize);
  // Frees the sample buffers (capacity 0).
  void FreeSamples();

 private:
  // The partition areas' bytes (left uninitialised: each area is written before it is read).
  std::unique_ptr<uint8_t[]> partitionBlock_;
};

// All channel records of a stream, allocated as one array through the allocation guard.
class FlacChannelRecords {
 public:
  // Builds `count` records, each with its partition areas (which may be refused on their own).
  // False when the records' block is refused; nothing is held then.
  [[nodiscard]] bool Allocate(uint32_t count);
  void Free();

  uint32_t Count() const { return count_; }
  FlacChannelRecord& operator[](uint32_t i) const { return records_[i]; }

 private:
  LArray<FlacChannelRecord> records_;
  uint32_t count_ = 0;
};
