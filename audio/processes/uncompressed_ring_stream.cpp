/*
 * Passes float samples unencoded through a ring, and each packet empties the ring. Finish only
 * sets a flag, so samples still waiting can be fetched after it.
 */
#include "audio/processes/uncompressed_ring_stream.h"

#include <algorithm>

UncompressedRingStream::UncompressedRingStream(int32_t rateHz, int channels, int64_t ringFrames)
    : AudioEncoderStream(rateHz, channels, 0),
      ring_(std::max<int64_t>(ringFrames, 1) * std::max(channels, 1)) {
  // For 48000 Hz stereo this is 48000 x 2 x 4 = 384000 bytes per second.
  byteRate_ = int64_t(rateHz) * std::max(channels, 1) * int64_t(sizeof(float));
}

bool UncompressedRingStream::Write(const float* samples, int64_t frames) {
  return !failed_ && ring_.Write(samples, frames * channels_);
}

bool UncompressedRingStream::Finish() {
  if (failed_)
    return false;
  finished_ = true;
  return true;
}

bool UncompressedRingStream::GetPacket(EncodedAudioPacket* packet) {
  const int64_t n = ring_.AvailableSamples();
  if (failed_ || n == 0)
    return false;
  // Sized by what waits, so one read takes everything.
  const size_t bytes = size_t(n) * sizeof(float);
  ring_.Read(reinterpret_cast<float*>(packet->Reserve(bytes)), n);
  StampPacket(packet, bytes);
  return true;
}
