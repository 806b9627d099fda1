#pragma once

#include <cstdint>

#include "audio/stream/sound_sink_base.h"
#include "core/text/containers.h"

// The writer of one sound cache entry: appends the audio as raw native floats to the id's ".aud"
// file and one peak entry per 256 frames to its ".grf" overview, and writes the ".audinfo"
// description when the entry is closed (Finish, or destruction). The files are held under
// exclusive locks while it writes, so no other process writes or deletes the entry meanwhile.
// Holds one reference on the id of the shared LSoundCache until closed. Owned through LSoundSink
// handles; written by one thread at a time.
class LSoundCacheSink : public LSoundSinkBase {
 public:
  static constexpr int64_t kOverviewBlockFrames = 256;

  // Opens the entry's ".aud" (the one NewId claimed, when there is one) and ".grf". Either failing
  // sets the error flag. At close the frames written go to `*outFrames` (may be null).
  LSoundCacheSink(int32_t rateHz, uint8_t channels, uint16_t id, int64_t* outFrames);
  ~LSoundCacheSink() override;

  void Write(const float* in, int64_t frames) override;
  // Closes the entry: the last partial overview block, the frame count, the ".audinfo", the
  // reference and the files. True when everything was written.
  [[nodiscard]] bool Finish() override;

  // Overview bytes of a block's largest and smallest sample.
  static uint8_t PeakByte(float maximum);
  static uint8_t NegativePeakByte(float minimum);

 private:
  void FlushOverview();
  // Closes `fd` when open; a failed close sets the error flag.
  void CloseFile(int& fd);

  int audFd_ = -1;
  int grfFd_ = -1;
  uint64_t blockFrames_ = 0;
  LArray<float> maxima_;
  LArray<float> minima_;
  LArray<uint8_t> overview_;  // 2 bytes per channel
  uint16_t id_;
  int64_t* outFrames_;
  bool closed_ = false;
};
