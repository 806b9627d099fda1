#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// One encoded packet of an export audio stream. The data points into the owned buffer, which
// grows as packets need it and is reused from one packet to the next.
struct EncodedAudioPacket {
  int64_t timeStampSamples = 0;
  const uint8_t* data = nullptr;
  size_t size = 0;
  std::unique_ptr<uint8_t[]> buffer;
  size_t capacity = 0;
  bool keyFrame = true;
  int32_t timeBase = 0;  // samples per second: the stream's rate

  // Makes room for `bytes` in the buffer and points the data at it.
  uint8_t* Reserve(size_t bytes);
};

// An audio encoder stream of the media export. The export drives it block by block: PrepareBlock
// once, Write the block, GetPacket until it answers false, then IsBlockDone (false: the same block
// is written again). Write and Finish answer false once the stream has failed. One thread.
class AudioEncoderStream {
 public:
  virtual ~AudioEncoderStream() = default;
  // Takes `frames` interleaved float frames.
  [[nodiscard]] virtual bool Write(const float* samples, int64_t frames) = 0;
  // Ends the input; the remaining packets follow from GetPacket.
  [[nodiscard]] virtual bool Finish() = 0;
  // The next encoded packet; false when none is ready.
  virtual bool GetPacket(EncodedAudioPacket* packet) = 0;
  virtual void PrepareBlock(const float* /*samples*/, int64_t /*frames*/) {}
  virtual bool IsBlockDone(int64_t /*frames*/) { return true; }

  bool IsFailed() const { return failed_; }
  bool IsFinished() const { return finished_; }

 protected:
  AudioEncoderStream(int32_t rateHz, int channels, int kbps)
      : rate_(rateHz), channels_(channels), byteRate_(int64_t(kbps) * 125) {}

  // Completes `packet`, whose buffer holds `bytes` encoded bytes: stamped with the time of the
  // bytes delivered before it (rate x bytes / byte rate); the bytes then count as delivered.
  void StampPacket(EncodedAudioPacket* packet, size_t bytes);

  bool failed_ = false;
  int32_t rate_;
  int channels_;
  bool finished_ = false;
  int64_t byteRate_;  // bytes per second
  int64_t bytesDelivered_ = 0;
};
