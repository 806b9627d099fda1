#pragma once

#include <cstdint>
#include <memory>

#include "audio/stream/filter_source.h"

// Plays its input backwards: position p stands for input frame length - p, and each Read delivers
// the input frames just before the input's position, last first (the channel order inside a frame
// is kept). Put in front of the speed stages for negative speeds. Owned through LSoundSource
// handles; one reading thread.
class LReverseSource : public LFilterSource {
 public:
  // Frames the working buffer holds; larger reads are served in blocks of this size.
  static constexpr int64_t kBlockFrames = 8192;

  explicit LReverseSource(const LSoundSource& input);
  ~LReverseSource() override;

  void Read(float* out, int64_t frames) override;
  int64_t GetPosition() override;
  void Seek(int64_t frame) override;

 private:
  // Delivers up to kBlockFrames frames.
  void ReadBlock(float* out, int64_t frames);

  std::unique_ptr<float[]> buffer_;
};
