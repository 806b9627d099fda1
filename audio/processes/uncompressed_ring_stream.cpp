#include "audio/processes/uncompressed_ring_stream.h"

#include <algorithm>
#include <cstring>

UncompressedRingStream::UncompressedRingStream(int32_t rateHz, int channels, int64_t ringFrames)
    : AudioEncoderStream(rateHz, channels, 0),
      size_(std::max<int64_t>(ringFrames, 1) * std::max(channels, 1)),
      ring_(std::make_unique<float[]>(size_t(size_))) {
  byteRate_ = int64_t(rateHz) * std::max(channels, 1) * int64_t(sizeof(float));
}

int64_t UncompressedRingStream::FreeSamples() const {
  int64_t free = readIndex_ - writeIndex_ - 1;
  return free < 0 ? free + size_ : free;
}

bool UncompressedRingStream::Write(const float* samples, int64_t frames) {
  if (failed_)
    return false;
  const int64_t n = frames * channels_;
  if (!samples || n < 0 || n > FreeSamples())
    return false;
  const int64_t first = std::min(n, size_ - writeIndex_);
  memcpy(ring_.get() + writeIndex_, samples, size_t(first) * sizeof(float));
  memcpy(ring_.get(), samples + first, size_t(n - first) * sizeof(float));
  writeIndex_ = (writeIndex_ + n) % size_;
  return true;
}

bool UncompressedRingStream::Finish() {
  if (failed_)
    return false;
  finished_ = true;
  return true;
}

bool UncompressedRingStream::GetPacket(EncodedAudioPacket* packet) {
  int64_t n = writeIndex_ - readIndex_;
  if (n < 0)
    n += size_;
  if (failed_ || n == 0)
    return false;
  const size_t bytes = size_t(n) * sizeof(float);
  float* out = reinterpret_cast<float*>(packet->Reserve(bytes));
  const int64_t first = std::min(n, size_ - readIndex_);
  memcpy(out, ring_.get() + readIndex_, size_t(first) * sizeof(float));
  memcpy(out + first, ring_.get(), size_t(n - first) * sizeof(float));
  readIndex_ = (readIndex_ + n) % size_;
  StampPacket(packet, bytes);
  return true;
}
