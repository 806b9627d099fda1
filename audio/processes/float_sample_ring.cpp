/*
 * A ring of floats that copies samples in and out in at most two pieces. Equal indices mean empty,
 * so one slot is kept free and a ring of size 16 holds 15 samples. Write refuses what does not
 * fit, while Read shortens its count to what is there. The code takes no lock.
 */
#include "audio/processes/float_sample_ring.h"

#include <algorithm>
#include <cstring>

// At least one slot, so that the modulo by size_ is defined; such a ring holds nothing.
FloatSampleRing::FloatSampleRing(int64_t capacity)
    : size_(std::max<int64_t>(capacity, 1)), ring_(std::make_unique<float[]>(size_t(size_))) {}

int64_t FloatSampleRing::FreeSamples() const {
  // With size 16, read 0 and write 10 this is -11, which wraps to 5 free.
  int64_t free = readIndex_ - writeIndex_ - 1;
  return free < 0 ? free + size_ : free;
}

int64_t FloatSampleRing::AvailableSamples() const {
  int64_t n = writeIndex_ - readIndex_;
  return n < 0 ? n + size_ : n;
}

bool FloatSampleRing::Write(const float* samples, int64_t count) {
  if (!samples || count < 0 || count > FreeSamples())
    return false;
  // From index 10 of 16, 12 samples split into 6 up to the end and 6 from the start; writeIndex_
  // becomes 22 % 16 = 6.
  const int64_t first = std::min(count, size_ - writeIndex_);
  memcpy(ring_.get() + writeIndex_, samples, size_t(first) * sizeof(float));
  memcpy(ring_.get(), samples + first, size_t(count - first) * sizeof(float));
  writeIndex_ = (writeIndex_ + count) % size_;
  return true;
}

void FloatSampleRing::Read(float* out, int64_t count) {
  // The count actually copied is not reported, so a caller that needs it asks AvailableSamples
  // first.
  count = std::clamp<int64_t>(count, 0, AvailableSamples());
  const int64_t first = std::min(count, size_ - readIndex_);
  memcpy(out, ring_.get() + readIndex_, size_t(first) * sizeof(float));
  memcpy(out + first, ring_.get(), size_t(count - first) * sizeof(float));
  readIndex_ = (readIndex_ + count) % size_;
}
