#pragma once

#include <cstdint>

#include "audio/effects/db_level.h"
#include "audio/stream/filter_source.h"
#include "core/text/containers.h"

// Block-wise compressor stage. Every 20 ms block is measured; a 256-entry curve maps the block's
// level to a gain, which is smoothed by the attack and release times and ramped in over the block
// before it, so the stage looks one block ahead. Built by CompressorEffect; owned through
// LSoundSource handles; read by one thread at a time.
class LCompressorSource : public LFilterSource {
 public:
  static constexpr int32_t kCurveSize = 256;
  // Block length: rate / 50 frames (20 ms), at most this many.
  static constexpr int32_t kMaxBlockFrames = 4096;
  static constexpr int32_t kBlocksPerSecond = 50;
  static constexpr double kBlockMs = 20.0;
  // Above the limit the gain falls by about 1 dB per dB of level.
  static constexpr float kAboveLimitFactor = 0.8913f;
  // The float just below 32.
  static constexpr float kMaxAmplitude = 31.99999237060547f;

  // `ratioAmplitude` is 10^(-ratio / 20): the gain factor per dB of level above the threshold.
  LCompressorSource(const LSoundSource& input,
                    DbLevel threshold,
                    int64_t attackMs,
                    int64_t releaseMs,
                    DbLevel limit,
                    float ratioAmplitude);

  void Read(float* out, int64_t frames) override;
  void Seek(int64_t frame) override;
  int64_t GetPosition() override;

  // Fills `curve` (kCurveSize entries, indexed by level + 128) for threshold, limit and ratio.
  static void BuildCurve(DbLevel threshold, DbLevel limit, float ratioAmplitude, float* curve);
  // Level of a block: 10 x log10(2 x mean square) truncated, at most 127, silence below -126.
  static DbLevel BlockLevel(const float* samples, int64_t count);

  const float* Curve() const { return curve_; }
  int32_t BlockFrames() const { return blockFrames_; }

 private:
  // Whole-dB gain the curve gives a level.
  DbLevel CurveGain(DbLevel level) const;
  // Reads the next block into the look-ahead buffer and sets the ramp towards its gain.
  void ReadLookAhead();
  void Start();
  void Apply(float* out, const float* in, int64_t frames);

  float curve_[kCurveSize];
  int32_t blockFrames_;
  int64_t attackMs_;
  int64_t releaseMs_;
  LArray<float> output_;     // block being output
  LArray<float> lookAhead_;  // the block after it
  int32_t outputIndex_ = 0;  // frames of the output block already delivered
  bool firstBlock_ = true;
  float gain_ = 1.0f;  // running gain
  float step_ = 0.0f;  // gain change per frame
  float goal_ = 1.0f;  // where the ramp ends
  float blockStartGain_ = 1.0f;
  float target_ = 1.0f;  // target amplitude of the newest block
  DbLevel level_ = 0;    // level and gain of the newest block
  DbLevel levelGain_ = 0;
};
