#pragma once

#include <cstdint>
#include <memory>

#include "core/text/containers.h"

// Decoding memory of one FLAC channel: the subframe's parameters, its integer samples and their
// float conversion, the predictor's coefficients and warm-up, the residuals, and the partition
// areas of the current subframe (one per partition), each a residual count followed by that
// partition's residuals. The residuals of a block of N samples take N words and its areas in P
// partitions P + N words, so both are sized for the stream's maximum block size at the start and
// grow only when a frame needs more (never past 65535 and 256 + 65535 words). The frame decoder
// allocates the records of all channels as one block and each channel's partition areas as another,
// both through the allocation guard. Owned by the frame decoder; one thread at a time.
struct FlacChannelRecord {
  static constexpr uint32_t kMaxOrder = 32;
  static constexpr uint8_t kMaxPartitionOrder = 8;
  static constexpr uint32_t kPartitionAreas = 1u << kMaxPartitionOrder;

  uint8_t subframeType = 0;
  uint8_t predictorOrder = 0;
  uint8_t sampleBits = 0;
  std::unique_ptr<int32_t[]> samples;
  std::unique_ptr<float[]> floats;
  int64_t capacity = 0;
  int32_t coefficients[kMaxOrder] = {};
  int32_t warmUp[kMaxOrder] = {};
  // Room for `residualsBlockSize` residuals, and for the areas of a block that size; both null
  // when the allocation guard refused them.
  std::unique_ptr<int32_t[]> residuals;
  uint8_t partitionOrder = 0;
  uint8_t maxPartitionOrder = kMaxPartitionOrder;
  std::unique_ptr<uint32_t[]> partitionAreas;
  uint32_t residualsBlockSize = 0;

  FlacChannelRecord() = default;
  FlacChannelRecord(const FlacChannelRecord&) = delete;
  FlacChannelRecord& operator=(const FlacChannelRecord&) = delete;

  // Makes the residuals and the partition areas hold a block of `blockSize` residuals in up to
  // kPartitionAreas partitions, growing them when they are smaller; false when the guard refuses
  // them (the record then holds none).
  [[nodiscard]] bool ReserveResiduals(uint32_t blockSize);
  // Grows both sample buffers to `blockSize` samples (zeroed when they are (re)allocated); false
  // when that fails.
  [[nodiscard]] bool Reserve(uint32_t blockSize);
  // Frees the sample buffers (capacity 0).
  void FreeSamples();
  // Frees the residuals and the partition areas.
  void FreeResiduals();
};

// All channel records of a stream, allocated as one array through the allocation guard.
class FlacChannelRecords {
 public:
  // Builds `count` records, each with residuals and partition areas for blocks of `maxBlockSize`
  // (which may be refused on their own). False when the records' block is refused; nothing is held
  // then.
  [[nodiscard]] bool Allocate(uint32_t count, uint32_t maxBlockSize);
  void Free();

  uint32_t Count() const { return count_; }
  FlacChannelRecord& operator[](uint32_t i) const { return records_[i]; }

 private:
  LArray<FlacChannelRecord> records_;
  uint32_t count_ = 0;
};
