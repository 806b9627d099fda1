#pragma once

#include <cstdint>

#include "core/memory/memory.h"
#include "platform/testing/scoped_restore.h"

// Fixed memory figures for tests, installed for the lifetime of the object. A figure marked unknown
// reads as a failed measure.
class FakeMemoryMeasures : public LMemoryMeasures {
 public:
  bool limitKnown = true;
  bool unlimited = true;
  uint64_t limit = 0;
  bool dataSizeKnown = true;
  uint64_t dataSize = 0;
  bool reclaimableKnown = true;
  uint64_t reclaimable = 0;
  bool freeKnown = true;
  uint64_t free = 0;

  FakeMemoryMeasures() : installed_(SetMemoryMeasuresForTesting(this)) {}
  // Only the system's reclaimable memory is measured, and it decides.
  explicit FakeMemoryMeasures(uint64_t reclaimableBytes) : FakeMemoryMeasures() {
    reclaimable = reclaimableBytes;
  }
  FakeMemoryMeasures(const FakeMemoryMeasures&) = delete;
  FakeMemoryMeasures& operator=(const FakeMemoryMeasures&) = delete;

  bool DataLimit(uint64_t* bytes, bool* noLimit) override {
    *bytes = limit;
    *noLimit = unlimited;
    return limitKnown;
  }
  bool DataSize(uint64_t* bytes) override {
    *bytes = dataSize;
    return dataSizeKnown;
  }
  bool ReclaimableBytes(uint64_t* bytes) override {
    *bytes = reclaimable;
    return reclaimableKnown;
  }
  bool FreeBytes(uint64_t* bytes) override {
    *bytes = free;
    return freeKnown;
  }

 private:
  ScopedRestore installed_;
};
