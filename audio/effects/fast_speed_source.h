#pragma once

#include <cstdint>
#include <memory>

#include "audio/stream/filter_source.h"

// Plays its input at high speeds (above 8 times) by skipping: the output is made of short
// segments of the input (about 11 ms each), a step of speed x segment apart, each one's second
// half crossfaded into the audio the next segment starts with so that the joins do not click.
// Pitch is kept because each segment is played at its own speed.
//
// Positions: with positionsInOutput clear they are frames of the input; with it set, frames of
// the sped-up output (length trunc(input length / |speed|)). A negative speed steps backwards.
// A ring of the latest pieces written maps a count of output frames still queued in the player
// (of either sign) back to input frames (Query code 6). A piece is a stretch of output played at
// one step and the input it moved over, as the position reads it: a count that covers whole pieces
// maps to exactly the input played in them, also while a ramp changes the step within one read.
//
// The ramp form winds up: the speed moves linearly with the output played, from the start speed
// to the end speed over the ramp time, and is then held. Each segment is stepped at the speed of
// its first output frame. Output positions (positionsInOutput) are measured at the speed of the
// moment.
//
// Owned through LSoundSource handles; one reading thread. Read allocates nothing.
struct LFastSpeedRamp {
  double startSpeed = 1.0;
  double endSpeed = 1.0;
  int64_t rampMs = 0;  // of output; 0 plays at the end speed at once
};

class LFastSpeedSource : public LFilterSource {
 public:
  // Segment length in frames: rate / kSegmentRateDivisor, at most kMaxSegmentFrames, and
  // kLowRateSegmentFrames below kLowRateHz.
  static constexpr int32_t kSegmentRateDivisor = 90;
  static constexpr int64_t kMaxSegmentFrames = 2730;
  static constexpr int64_t kLowRateSegmentFrames = 20;
  static constexpr int32_t kLowRateHz = 1800;
  // The buffer holds this many segments.
  static constexpr int64_t kBufferSegments = 8;
  // Pieces of output remembered for Query: a ramp makes one for each step it passes through.
  static constexpr int32_t kMappingPieces = 1024;

  LFastSpeedSource(const LSoundSource& input,
                   double speed,
                   int64_t startMs,
                   uint8_t positionsInOutput);
  // The ramp form, starting at the input's current position.
  LFastSpeedSource(const LSoundSource& input,
                   const LFastSpeedRamp& ramp,
                   uint8_t positionsInOutput);
  ~LFastSpeedSource() override;

  void Read(float* out, int64_t frames) override;
  int64_t GetPosition() override;
  int64_t GetLength() override;
  void Seek(int64_t frame) override;
  int32_t Query(int32_t code, void* io) override;

  // Segment length and step, in samples (frames x channels).
  int64_t GetSegmentSamples() const { return segment_; }
  int64_t GetStepSamples() const { return step_; }
  const float* GetCrossfadeTableForTesting() const { return crossfade_.get(); }
  // The speed the current segment plays at.
  double GetSpeed() const { return speed_; }

 private:
  struct Piece {
    int64_t outputFrames;
    int64_t sourceFrames;
    int64_t step;  // samples, the same for the whole piece
  };

  // Makes the samples of the segment that starts at the current source position.
  void RenderSegment();
  // Copies `count` input samples from sample position `position` (whole frames) to `out`,
  // refilling the buffer from there when they are not buffered. Zeros before the input's start.
  void Fetch(int64_t position, int64_t count, float* out);
  void Refill(int64_t position);
  void SeekSource(int64_t sourceSample);
  // Adds output played at `step` to the newest piece, or starts a new piece when the step differs.
  void AddPiece(int64_t outputFrames, int64_t sourceFrames, int64_t step);
  // The input frame the output has reached (in input frames whatever positionsInOutput says).
  int64_t SourceFrame() const;
  // What both forms set up: buffers, crossfade table, the first step, the start position.
  void Init(int64_t startSample);
  // The step of `speed` in samples, kept to whole frames so that channels never trade places.
  int64_t StepOf(double speed) const;
  // The ramp form: the speed and step for the output played so far.
  void FollowRamp();

  double speed_;
  uint8_t positionsInOutput_;
  int64_t segment_ = 0;  // L, samples
  int64_t step_ = 0;     // source samples per segment, signed
  std::unique_ptr<float[]> crossfade_;
  std::unique_ptr<float[]> buffer_;  // kBufferSegments x L samples
  int64_t bufferStart_ = 0;          // sample position of buffer_[0]
  int64_t bufferCount_ = 0;          // valid samples
  // L samples each: the segment's own audio, where it fades to, the mix.
  std::unique_ptr<float[]> current_;
  std::unique_ptr<float[]> next_;
  std::unique_ptr<float[]> rendered_;
  int64_t segmentSource_ = 0;  // sample position of the segment being played
  int64_t segmentOffset_ = 0;  // samples of it already delivered
  bool segmentReady_ = false;
  bool ramping_ = false;
  LFastSpeedRamp ramp_;
  int64_t rampFrames_ = 0;    // the ramp time in output frames
  int64_t outputPlayed_ = 0;  // output frames read since construction
  Piece pieces_[kMappingPieces];
  int32_t newestPiece_ = -1;
  int32_t pieceCount_ = 0;
};
