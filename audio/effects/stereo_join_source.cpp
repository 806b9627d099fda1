/*
 * Builds a stereo stream by converting both inputs in the public constructor and interleaving them
 * in Read. Each conversion ends in a mono or an empty handle, so one work buffer with a sample per
 * frame serves both sides in turn. The right input is brought to the left's rate, which lets both
 * sides advance by the same number of frames.
 */
#include "audio/effects/stereo_join_source.h"

#include <algorithm>
#include <cstring>

#include "audio/effects/channel_mix_effect.h"
#include "audio/effects/resample_effect.h"
#include "audio/effects/stage_input.h"

namespace {

LSoundSource Mono(const LSoundSource& input) {
  LSoundSource out;
  ChannelMixEffect mix(1);
  mix.CreateStream(out, input);
  // The mix leaves a failed input as it is; a failed input of several channels would not fit the
  // mono work buffer, and it reads as silence anyway.
  if (out.GetChannels() != 1)
    out.Reset();
  return out;
}

LSoundSource MonoAtRate(const LSoundSource& input, int32_t rateHz) {
  LSoundSource out = Mono(input);
  ResampleEffect resample(rateHz, ResampleEffect::kExactMode);
  resample.CreateStream(out, out);
  if (out.GetChannels() != 1)
    out.Reset();
  return out;
}

// The larger maximum of the two inputs; an input that reads as silence adds nothing.
float JoinedMaxAmplitude(const LSoundSource& left, const LSoundSource& right) {
  // Asked first, so with two unusable inputs the left's format decides.
  if (IsInputUnusable(right))
    return StageFormatOf(left).maxAmplitude;
  if (IsInputUnusable(left))
    return StageFormatOf(right).maxAmplitude;
  return std::max(left.GetMaxAmplitude(), right.GetMaxAmplitude());
}

}  // namespace

LStereoJoinSource::LStereoJoinSource(const LSoundSource& left, const LSoundSource& right)
    : LStereoJoinSource(Mono(left),
                        MonoAtRate(right, StageFormatOf(left).rateHz),
                        StageFormatOf(left).rateHz) {}

LStereoJoinSource::LStereoJoinSource(const LSoundSource& left,
                                     const LSoundSource& right,
                                     int32_t rateHz)
    : LFilterSource(left, rateHz, 2, JoinedMaxAmplitude(left, right)),
      right_(right),
      work_(kBlockFrames) {
  // One usable side is enough: the other channel then reads as silence.
  if (IsInputUnusable(left) && IsInputUnusable(right))
    status_ = kSourceInputUnusable;
}

void LStereoJoinSource::Read(float* out, int64_t frames) {
  if (frames < 1)
    return;
  if (status_ != kSourceUsable) {
    memset(out, 0, static_cast<uint64_t>(frames) * 2 * sizeof(float));
    return;
  }
  while (frames > 0) {
    // Keeps within the work buffer: 10000 frames go as 8192 and 1808.
    const int64_t count = std::min(frames, kBlockFrames);
    input_->Read(work_.data, count);
    for (int64_t i = 0; i < count; ++i)
      out[2 * i] = work_[i];
    // Overwrites the left block, so the left samples have to be in out already.
    right_->Read(work_.data, count);
    for (int64_t i = 0; i < count; ++i)
      out[2 * i + 1] = work_[i];
    out += 2 * count;
    frames -= count;
  }
}

void LStereoJoinSource::Seek(int64_t frame) {
  input_->Seek(frame);
  right_->Seek(frame);
}
