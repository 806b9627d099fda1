#pragma once

#include <cstdint>
#include <memory>

// A ring of float samples for the export's audio encoder streams: a write that does not fit the
// free space is refused whole, so the caller writes the block again once reads have made room.
// One sample always stays free. One thread.
class FloatSampleRing {
 public:
  // A ring of `capacity` samples (at least 1).
  explicit FloatSampleRing(int64_t capacity);

  // Samples that fit before the ring is full.
  int64_t FreeSamples() const;
  // Samples waiting to be read.
  int64_t AvailableSamples() const;
  // Appends `count` samples; false, writing nothing, when they do not fit (or for a null source
  // or a negative count).
  [[nodiscard]] bool Write(const float* samples, int64_t count);
  // Moves `count` samples (at most the available ones) into `out`.
  void Read(float* out, int64_t count);

 private:
  int64_t size_;
  std::unique_ptr<float[]> ring_;
  int64_t readIndex_ = 0;
  int64_t writeIndex_ = 0;
};
