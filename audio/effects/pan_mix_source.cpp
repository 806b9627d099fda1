/*
 * Mixes each input frame into one left and one right sample, using two gain tables filled once
 * from the level lists. Reading pulls the input through a buffer in blocks, so a request may be
 * longer than the buffer. A stage that is not usable delivers silence and leaves its input
 * untouched.
 */
#include "audio/effects/pan_mix_source.h"

#include <algorithm>
#include <cstring>

#include "audio/effects/db_level.h"
#include "audio/effects/stage_input.h"
#include "core/memory/memory.h"

namespace {

constexpr uint8_t kStereo = 2;

// The list {2, 0, 250} gives the gains 1.0 and about 0.5, since 250 is -6 as a signed byte.
// Entries past the count keep the 0 they were initialised with.
void LoadGains(const uint8_t* levels, float* gains) {
  if (!levels)
    return;
  const uint32_t count = levels[0];
  for (uint32_t c = 0; c < count && c < LPanMixSource::kMaxInputChannels; ++c)
    gains[c] = LevelToAmplitude(static_cast<DbLevel>(levels[1 + c]));
}

}  // namespace

// The buffer's size uses inputChannels_, which must therefore stay declared before buffer_.
LPanMixSource::LPanMixSource(const LSoundSource& input,
                             const uint8_t* leftLevels,
                             const uint8_t* rightLevels)
    : LFilterSource(input, StageFormatOf(input).rateHz, kStereo, kMaxAmplitude),
      inputChannels_(StageFormatOf(input).channels),
      buffer_(AllocFloatArray(static_cast<uint64_t>(kBlockFrames) * inputChannels_)) {
  if (IsInputUnusable(input_))
    status_ = kSourceInputUnusable;
  // Checked last, so a missing buffer replaces an unusable input as the status.
  if (!buffer_)
    status_ = kSourceNoBuffer;
  LoadGains(leftLevels, leftGain_);
  LoadGains(rightLevels, rightGain_);
}

LPanMixSource::~LPanMixSource() = default;

void LPanMixSource::Read(float* out, int64_t frames) {
  if (frames < 1)
    return;
  if (status_ != kSourceUsable || inputChannels_ == 0) {
    std::memset(out, 0, static_cast<uint64_t>(frames) * kStereo * sizeof(float));
    return;
  }
  const uint32_t channels = inputChannels_;
  while (frames > 0) {
    const int64_t n = std::min(frames, kBlockFrames);
    input_->Read(buffer_.get(), n);
    const float* frame = buffer_.get();
    // The input pointer moves by the input's channels and the output by two; out carries on across
    // blocks.
    for (int64_t i = 0; i < n; ++i, frame += channels, out += kStereo) {
      float left = 0.0f;
      float right = 0.0f;
      for (uint32_t c = 0; c < channels; ++c) {
        left += leftGain_[c] * frame[c];
        right += rightGain_[c] * frame[c];
      }
      out[0] = left;
      out[1] = right;
    }
    frames -= n;
  }
}
