/*
 * Evens out the level by playing one block while the next, already read and measured, sets where
 * the gain is heading. The constructor builds the level-to-gain curve and two block buffers. The
 * first Read calls Start, which fills both; after that Read plays the output block through Apply
 * and, when it is used up, swaps the buffers and calls ReadLookAhead for a new ramp. Seek only
 * marks the state as stale, so the next Read starts over.
 */
#include "audio/effects/compressor_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/effects/stage_input.h"
#include "core/memory/memory.h"

namespace {

// Silence needs its own case: held as -127, it would otherwise give a small gain of about 4.5e-7
// instead of 0.
float DbToAmplitude(DbLevel db) {
  return db == kLevelSilence ? 0.0f : static_cast<float>(std::pow(10.0, db / 20.0));
}

}  // namespace

// The block length is clamped to at least 1 frame, as a rate below 50 would divide to 0; 16000 Hz
// gives 320 frames. Attack and release are raised to at least 1 ms because ReadLookAhead divides
// by them.
LCompressorSource::LCompressorSource(const LSoundSource& input,
                                     DbLevel threshold,
                                     int64_t attackMs,
                                     int64_t releaseMs,
                                     DbLevel limit,
                                     float ratioAmplitude)
    : LFilterSource(input,
                    StageFormatOf(input).rateHz,
                    StageFormatOf(input).channels,
                    kMaxAmplitude),
      blockFrames_(std::clamp(StageFormatOf(input).rateHz / kBlocksPerSecond, 1, kMaxBlockFrames)),
      attackMs_(std::max<int64_t>(attackMs, 1)),
      releaseMs_(std::max<int64_t>(releaseMs, 1)) {
  if (IsInputUnusable(input))
    status_ = kSourceInputUnusable;
  BuildCurve(threshold, limit, ratioAmplitude, curve_);
  const uint64_t samples = static_cast<uint64_t>(blockFrames_) * channels_;
  output_.data = AllocFloatArray(samples);
  lookAhead_.data = AllocFloatArray(samples);
  if (!output_.data || !lookAhead_.data)
    status_ = kSourceNoBuffer;
}

void LCompressorSource::BuildCurve(DbLevel threshold,
                                   DbLevel limit,
                                   float ratioAmplitude,
                                   float* curve) {
  const int32_t t = threshold;
  const int32_t m = limit;
  const int32_t d = std::clamp(m - t, -127, 127);
  const float g = ratioAmplitude;
  // The full gain is chosen so that the slope arrives at 1 at the limit. With threshold -20, limit
  // -10 and 2 dB per dB, g is 0.794 and d is 10, so g0 is 10, or +20 dB.
  const float g0 = 1.0f / std::pow(g, static_cast<float>(d));
  int32_t i = 0;
  // Below the threshold: the full gain.
  for (; i <= t + 127 && i < kCurveSize; ++i)
    curve[i] = g0;
  // Between threshold and limit the gain falls by `ratio` dB per dB of level.
  float value = g0;
  // The threshold's own entry still gets g0, and each further dB multiplies by g once. If the
  // limit is not above the threshold this loop does nothing, and the last loop goes on from g0 at
  // the limit, overwriting entries set by the first.
  for (i = std::max(t + 128, 0); i <= m + 127 && i < kCurveSize; ++i) {
    curve[i] = value;
    value *= g;
  }
  // Above the limit the output level stays at the limit.
  for (i = std::max(m + 128, 0); i < kCurveSize; ++i) {
    curve[i] = value;
    value *= kAboveLimitFactor;
  }
}

// Takes samples, not frames: all channels are pooled into one level, so they share one gain.
// Doubling the mean square puts a full-scale sine, whose mean square is 0.5, at 0 dB. The range is
// checked before the cast because the result must fit a signed byte.
DbLevel LCompressorSource::BlockLevel(const float* samples, int64_t count) {
  if (count < 1)
    return kLevelSilence;
  double sum = 0.0;
  for (int64_t i = 0; i < count; ++i)
    sum += static_cast<double>(samples[i]) * samples[i];
  double meanSquare = sum / static_cast<double>(count);
  if (meanSquare <= 0.0)
    return kLevelSilence;
  double level = std::trunc(10.0 * std::log10(2.0 * meanSquare));
  if (level > kLevelMaxDb)
    return static_cast<DbLevel>(kLevelMaxDb);
  if (level < kLevelMinDb)
    return kLevelSilence;
  return static_cast<DbLevel>(level);
}

DbLevel LCompressorSource::CurveGain(DbLevel level) const {
  // Levels from BlockLevel run from -127 for silence to 127, which gives indexes 1 to 255.
  float entry = curve_[level + 128];
  if (!(entry > 0.0f))
    return kLevelSilence;
  return RoundLevel(20.0 * std::log10(entry));
}

// Fills both buffers, leaving the input two blocks ahead of the output. The level and gain of the
// first block must be set before ReadLookAhead, which compares the second block with them.
void LCompressorSource::Start() {
  const int64_t samples = static_cast<int64_t>(blockFrames_) * channels_;
  input_->Read(output_.data, blockFrames_);
  level_ = BlockLevel(output_.data, samples);
  levelGain_ = CurveGain(level_);
  // The first block starts at its curve gain, as every later block is aimed at.
  gain_ = goal_ = target_ = blockStartGain_ = DbToAmplitude(levelGain_);
  step_ = 0.0f;
  outputIndex_ = 0;
  firstBlock_ = false;
  ReadLookAhead();
}

void LCompressorSource::ReadLookAhead() {
  // Taken before the Read below, which moves the position.
  const int64_t left = input_->GetLength() - input_->GetPosition();
  input_->Read(lookAhead_.data, blockFrames_);
  if (left < blockFrames_)
    return;  // a short last block keeps the ramp as it is
  const int64_t samples = static_cast<int64_t>(blockFrames_) * channels_;
  const DbLevel level = BlockLevel(lookAhead_.data, samples);
  const DbLevel curveGain = CurveGain(level);
  double smoothed;
  if (level >= level_) {
    // A louder block may lower the gain by at most 200 / attackMs dB. With 20 ms that is 10 dB: if
    // the gain was 40 dB and the curve now asks for 10, the result is 30.
    smoothed = std::max<double>(curveGain, levelGain_ - 10.0 * kBlockMs / attackMs_);
  } else {
    smoothed = std::min<double>(curveGain, levelGain_ + 10.0 * kBlockMs / releaseMs_);
  }
  level_ = level;
  levelGain_ = RoundLevel(smoothed);
  target_ = DbToAmplitude(levelGain_);
  int64_t rampFrames;
  if (gain_ > target_) {
    // A falling gain heads for the target over one and a quarter blocks, so four fifths of the way
    // is done when the block ends. From 10 to 5 with 320 frames, the step is -5 / 400 and the
    // block ends at 6.
    goal_ = target_;
    rampFrames = blockFrames_ + blockFrames_ / 4;
  } else {
    // A rising gain moves more gently: it heads for the midpoint over two blocks. With gain and
    // block start at 1 and a target of 2, the goal is 1.5 and the block ends at 1.25.
    goal_ = (target_ + blockStartGain_) / 2.0f;
    rampFrames = 2 * static_cast<int64_t>(blockFrames_);
  }
  step_ = (goal_ - gain_) / static_cast<float>(rampFrames);
}

// Each frame is multiplied before the gain steps on, with one gain for all its channels; the mono
// and stereo branches compute the same as the general one. The gain is written back at the end so
// that a block split over several calls keeps one continuous ramp.
void LCompressorSource::Apply(float* out, const float* in, int64_t frames) {
  const uint32_t channels = channels_;
  float gain = gain_;
  const float step = step_;
  const float goal = goal_;
  // The ramp stops at its goal: after a short last block it is not renewed and would run past it.
  auto next = [step, goal](float g) {
    g += step;
    return step < 0.0f ? std::max(g, goal) : std::min(g, goal);
  };
  if (channels == 1) {
    for (int64_t i = 0; i < frames; ++i) {
      out[i] = in[i] * gain;
      gain = next(gain);
    }
  } else if (channels == 2) {
    for (int64_t i = 0; i < frames; ++i) {
      out[2 * i] = in[2 * i] * gain;
      out[2 * i + 1] = in[2 * i + 1] * gain;
      gain = next(gain);
    }
  } else {
    for (int64_t i = 0; i < frames; ++i) {
      for (uint32_t c = 0; c < channels; ++c)
        out[i * channels + c] = in[i * channels + c] * gain;
      gain = next(gain);
    }
  }
  gain_ = gain;
}

void LCompressorSource::Read(float* out, int64_t frames) {
  if (frames < 1)
    return;
  const uint32_t channels = channels_;
  if (status_ != kSourceUsable) {
    memset(out, 0, static_cast<uint64_t>(frames) * channels * sizeof(float));
    return;
  }
  if (firstBlock_)
    Start();
  while (frames > 0) {
    if (outputIndex_ == blockFrames_) {
      // The look-ahead block becomes the output block.
      std::swap(output_.data, lookAhead_.data);
      // Must be saved before ReadLookAhead replaces target_ with that of the newer block.
      blockStartGain_ = target_;
      outputIndex_ = 0;
      ReadLookAhead();
    }
    // A piece never crosses a block end, because the step changes there. With 160-frame blocks, a
    // first Read of 500 frames runs as 160, 160, 160 and 20.
    const int64_t count = std::min<int64_t>(blockFrames_ - outputIndex_, frames);
    Apply(out, output_.data + static_cast<int64_t>(outputIndex_) * channels, count);
    out += count * channels;
    frames -= count;
    outputIndex_ += static_cast<int32_t>(count);
  }
}

// Gain and level need no reset here, as Start sets them all again from the block at the new
// position. Blocks are then counted from that frame.
void LCompressorSource::Seek(int64_t frame) {
  input_->Seek(frame);
  firstBlock_ = true;
}

int64_t LCompressorSource::GetPosition() {
  // The input is two blocks ahead, less what of the output block has been delivered.
  if (firstBlock_)
    return input_->GetPosition();
  // After a first Read of 500 frames with 160-frame blocks, the input stands at 800 and 20 frames
  // of the output block are used: 800 - 320 + 20 = 500.
  return input_->GetPosition() - 2 * static_cast<int64_t>(blockFrames_) + outputIndex_;
}
