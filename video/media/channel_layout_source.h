#pragma once

#include <cstdint>
#include <vector>

#include "audio/effects/effect.h"
#include "audio/stream/filter_source.h"
#include "audio/stream/sound_source.h"

struct SwrContext;

// Remixes a source from one channel layout to another (5.1 to stereo, say) with FFmpeg's
// libswresample, the layouts named by the ids of ffmpeg_channel_layouts.h. A converter that could
// not be set up (a code without a layout, libswresample missing, an input whose channel count is
// not the input layout's) takes status kSourceInputUnusable, so that callers fall back to the plain
// channel mixer; its Read gives silence. Held through LSoundSource handles; one reader thread.
class ChannelLayoutSource : public LFilterSource {
 public:
  // Frames remixed at a time; longer reads are done in pieces of this size.
  static constexpr int64_t kBlockFrames = 8192;

  ChannelLayoutSource(const LSoundSource& source, int32_t inputCode, int32_t outputCode);
  ~ChannelLayoutSource() override;

  void Read(float* out, int64_t frames) override;

  bool IsReady() const { return ready_; }
  uint8_t GetInputChannels() const { return inChannels_; }
  uint8_t GetOutputChannels() const { return outChannels_; }

 private:
  // Remixes `frames` (at most kBlockFrames) frames into `out`; false when a step failed.
  bool ReadBlock(float* out, int64_t frames);

  SwrContext* resampler_ = nullptr;
  uint8_t inChannels_ = 0;
  uint8_t outChannels_ = 0;
  bool ready_ = false;
  std::vector<float> buffer_;  // the inner source's block
};

// The request for a channel-layout converter, made on the stack by whoever builds a sound chain:
// the input and the output layout ids. It owns nothing.
class ChannelLayoutEffect : public Effect {
 public:
  ChannelLayoutEffect(int32_t input, int32_t output) : inputCode(input), outputCode(output) {}

  // MakeChannelLayoutSource.
  LSoundSource& CreateStream(LSoundSource& out, LSoundSource input) override;

  int32_t inputCode;
  int32_t outputCode;
};

// Sets `out` to a new ChannelLayoutSource over `source` for `request`'s layouts when the source's
// status is 0, else to `source` itself, and returns `out`.
LSoundSource& MakeChannelLayoutSource(LSoundSource& out,
                                      const ChannelLayoutEffect& request,
                                      const LSoundSource& source);
