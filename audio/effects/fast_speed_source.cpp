/*
 * Plays audio fast by playing short segments at normal pace and skipping what lies between them;
 * the second half of a segment fades into the audio just before the next one. Read renders
 * segments through Fetch and Refill and copies them out in parts, while AddPiece records how much
 * source the output covered so that Query can convert queued frames. Segment, step and buffer
 * positions count interleaved samples, whereas the public calls count frames. Read and Seek share
 * the segment state, and a ramp changes the speed only before a segment is rendered.
 */
#include "audio/effects/fast_speed_source.h"

#include "audio/effects/stage_input.h"
#include "audio/stream/sound_time.h"
#include "core/memory/memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// A speed this close to 0 has no output length.
constexpr double kSpeedEpsilon = 2.220446049250313e-16;
// Largest block asked of the input at once.
constexpr int64_t kMaxReadFrames = 8192;
// Samples the buffer holds, in segments: the audio a segment fades into plus the next segment.
constexpr int64_t kRefillSegments = 2;

int64_t SegmentFrames(int32_t rateHz) {
  const int64_t frames = rateHz < LFastSpeedSource::kLowRateHz
                             ? LFastSpeedSource::kLowRateSegmentFrames
                             : rateHz / LFastSpeedSource::kSegmentRateDivisor;
  return std::min(frames, LFastSpeedSource::kMaxSegmentFrames);
}

}  // namespace

LFastSpeedSource::LFastSpeedSource(const LSoundSource& input,
                                   double speed,
                                   int64_t startMs,
                                   uint8_t positionsInOutput)
    : LFilterSource(input,
                    StageFormatOf(input).rateHz,
                    StageFormatOf(input).channels,
                    StageFormatOf(input).maxAmplitude),
      speed_(std::isfinite(speed) ? speed : 0.0),
      positionsInOutput_(positionsInOutput) {
  Init(MsToFrames(startMs, rate_) * channels_);
  // With output positions, Seek(0) replaces the start taken from startMs: forward play begins at
  // source frame 0, backward play at the input's end.
  if (positionsInOutput_ && status_ != kSourceNoBuffer)
    Seek(0);
}

LFastSpeedSource::LFastSpeedSource(const LSoundSource& input,
                                   const LFastSpeedRamp& ramp,
                                   uint8_t positionsInOutput)
    : LFilterSource(input,
                    StageFormatOf(input).rateHz,
                    StageFormatOf(input).channels,
                    StageFormatOf(input).maxAmplitude),
      speed_(std::isfinite(ramp.startSpeed) ? ramp.startSpeed : 0.0),
      positionsInOutput_(positionsInOutput),
      ramping_(true),
      ramp_(ramp) {
  if (!std::isfinite(ramp_.endSpeed))
    ramp_.endSpeed = 0.0;
  ramp_.startSpeed = speed_;
  rampFrames_ = MsToFrames(std::max<int64_t>(0, ramp_.rampMs), rate_);
  // The input's position is taken before Init runs, because Init's Refill moves the input.
  // FollowRamp then gives a ramp of zero length its end speed at once.
  Init(input_->GetPosition() * channels_);
  FollowRamp();
}

// An unusable input is noted but does not stop the setup, so Read still has its buffers. A failed
// allocation overrides that status and makes Read deliver silence.
void LFastSpeedSource::Init(int64_t startSample) {
  if (IsInputUnusable(input_))
    status_ = kSourceInputUnusable;
  const int64_t channels = channels_;
  const int64_t segmentFrames = SegmentFrames(rate_);
  segment_ = channels * segmentFrames;
  step_ = StepOf(speed_);

  const uint64_t l = static_cast<uint64_t>(segment_);
  crossfade_.reset(AllocFloatArray(l));
  buffer_.reset(AllocFloatArray(l * kRefillSegments));
  current_.reset(AllocFloatArray(l));
  next_.reset(AllocFloatArray(l));
  rendered_.reset(AllocFloatArray(l));
  if (!crossfade_ || !buffer_ || !current_ || !next_ || !rendered_) {
    status_ = kSourceNoBuffer;
    return;
  }
  // First half plain, second half a raised-cosine fade from the segment to what follows it.
  const int64_t plain = segment_ / 2;
  const double fade = static_cast<double>(segment_ - plain);
  // For a segment of 400 samples, indexes 0 to 200 get 1.0, index 300 gets 0.5 and index 399
  // almost 0.
  for (int64_t i = 0; i < segment_; ++i) {
    crossfade_[i] =
        i < plain ? 1.0f
                  : static_cast<float>(0.5 + 0.5 * std::cos(std::numbers::pi * (i - plain) / fade));
  }

  segmentSource_ = startSample;
  Refill(segmentSource_);
}

// Truncates to whole frames before multiplying by the channels, so a step never lands in the
// middle of a frame. Speed 10.5 with 100-frame stereo segments gives 1050 frames, or 2100 samples.
int64_t LFastSpeedSource::StepOf(double speed) const {
  return static_cast<int64_t>(speed * static_cast<double>(SegmentFrames(rate_))) * channels_;
}

void LFastSpeedSource::FollowRamp() {
  if (!ramping_)
    return;
  // The speed moves linearly with the output played and stays at the end speed once the ramp is
  // over. From 10 to 20 over 1000 frames, 250 frames played give 12.5.
  const double travelled =
      rampFrames_ > 0
          ? std::min(1.0, static_cast<double>(outputPlayed_) / static_cast<double>(rampFrames_))
          : 1.0;
  speed_ = ramp_.startSpeed + (ramp_.endSpeed - ramp_.startSpeed) * travelled;
  step_ = StepOf(speed_);
}

LFastSpeedSource::~LFastSpeedSource() = default;

void LFastSpeedSource::Refill(int64_t position) {
  const int64_t channels = channels_;
  const int64_t count = segment_ * kRefillSegments;
  bufferStart_ = position;
  bufferCount_ = count;
  // Nothing exists before the input's start.
  const int64_t silent = std::clamp<int64_t>(-position, 0, count);
  // A position of -30 with a count of 200 gives 30 zeros, then 170 samples from the input's start.
  // A position of -200 or less leaves nothing to read.
  std::memset(buffer_.get(), 0, static_cast<uint64_t>(silent) * sizeof(float));
  int64_t frames = (count - silent) / channels;
  if (frames <= 0)
    return;
  input_->Seek((position + silent) / channels);
  float* target = buffer_.get() + silent;
  while (frames > 0) {
    const int64_t n = std::min(frames, kMaxReadFrames);
    input_->Read(target, n);
    target += n * channels;
    frames -= n;
  }
}

// Reloads only when the wanted range is not wholly in the buffer. At speed 10 the fade target
// starts 9 segments on, and the Refill made for it also brings in the segment after it, so the
// next render finds its main audio already loaded.
void LFastSpeedSource::Fetch(int64_t position, int64_t count, float* out) {
  if (position < bufferStart_ || position + count > bufferStart_ + bufferCount_)
    Refill(position);
  std::memcpy(out, buffer_.get() + (position - bufferStart_),
              static_cast<uint64_t>(count) * sizeof(float));
}

void LFastSpeedSource::RenderSegment() {
  const int64_t l = segment_;
  const int64_t plain = l / 2;
  Fetch(segmentSource_, l, current_.get());
  // The segment ends in the audio just before the next segment's start, so the join is seamless.
  Fetch(segmentSource_ + step_ - l, l, next_.get());
  std::memcpy(rendered_.get(), current_.get(), static_cast<uint64_t>(plain) * sizeof(float));
  // The two weights add up to 1, so the level is unchanged where both signals agree.
  for (int64_t i = plain; i < l; ++i) {
    const float c = crossfade_[i];
    rendered_[i] = c * current_[i] + (1.0f - c) * next_[i];
  }
}

void LFastSpeedSource::Read(float* out, int64_t frames) {
  if (frames < 1)
    return;
  int64_t samples = frames * channels_;
  // Silence given here moves neither the position nor the ramp.
  if (status_ == kSourceNoBuffer) {
    std::memset(out, 0, static_cast<uint64_t>(samples) * sizeof(float));
    return;
  }
  while (samples > 0) {
    if (!segmentReady_) {
      FollowRamp();
      RenderSegment();
      segmentOffset_ = 0;
      segmentReady_ = true;
    }
    const int64_t n = std::min(samples, segment_ - segmentOffset_);
    std::memcpy(out, rendered_.get() + segmentOffset_, static_cast<uint64_t>(n) * sizeof(float));
    // Taken after any ramp update, because SourceFrame depends on the step, and before the offset
    // moves, so the difference below is the source covered by this copy.
    const int64_t sourceBefore = SourceFrame();
    const int64_t step = step_;
    out += n;
    samples -= n;
    segmentOffset_ += n;
    outputPlayed_ += n / channels_;
    // At the segment's end the offset's share of the step equals the full step, so moving the
    // start on and clearing the offset keeps SourceFrame continuous.
    if (segmentOffset_ == segment_) {
      segmentSource_ += step_;
      segmentOffset_ = 0;
      segmentReady_ = false;
    }
    AddPiece(n / channels_, SourceFrame() - sourceBefore, step);
  }
}

// Output with an unchanged step grows the newest piece, so a fixed speed needs just one however
// many reads there are. A new step opens another piece in the ring, which overwrites the oldest
// once full.
void LFastSpeedSource::AddPiece(int64_t outputFrames, int64_t sourceFrames, int64_t step) {
  if (pieceCount_ > 0 && pieces_[newestPiece_].step == step) {
    pieces_[newestPiece_].outputFrames += outputFrames;
    pieces_[newestPiece_].sourceFrames += sourceFrames;
    return;
  }
  newestPiece_ = (newestPiece_ + 1) % kMappingPieces;
  pieces_[newestPiece_] = {outputFrames, sourceFrames, step};
  pieceCount_ = std::min(pieceCount_ + 1, kMappingPieces);
}

int64_t LFastSpeedSource::SourceFrame() const {
  // The source position advances by the step over each segment.
  const int64_t sample = segmentSource_ + (segment_ ? segmentOffset_ * step_ / segment_ : 0);
  return sample / channels_;
}

int64_t LFastSpeedSource::GetPosition() {
  const int64_t frame = SourceFrame();
  if (!positionsInOutput_)
    return frame;
  const double magnitude = std::fabs(speed_);
  if (magnitude <= kSpeedEpsilon)
    return 0;
  // Backward play counts from the input's end: at speed -10, source frame 72000 of 80000 has
  // travelled 8000 frames, which is output position 800.
  const int64_t travelled = speed_ < 0 ? input_->GetLength() - frame : frame;
  return std::max<int64_t>(0, static_cast<int64_t>(static_cast<double>(travelled) / magnitude));
}

int64_t LFastSpeedSource::GetLength() {
  const int64_t length = input_->GetLength();
  if (!positionsInOutput_)
    return length;
  const double magnitude = std::fabs(speed_);
  if (magnitude <= kSpeedEpsilon)
    return 0;
  return static_cast<int64_t>(static_cast<double>(length) / magnitude);
}

// Inverts GetPosition when positions are in output: at speed -10 with 80000 input frames, position
// 800 leads to source frame 72000.
void LFastSpeedSource::Seek(int64_t frame) {
  int64_t sourceFrame = frame;
  if (positionsInOutput_) {
    const int64_t travelled = static_cast<int64_t>(static_cast<double>(frame) * std::fabs(speed_));
    sourceFrame = speed_ < 0 ? input_->GetLength() - travelled : travelled;
  }
  SeekSource(sourceFrame * channels_);
  input_->Seek(sourceFrame);
}

// Forgets the rendered segment and the recorded pieces, which describe output from before the
// jump. The buffer may stay, since Fetch checks its range, and outputPlayed_ stays too, so a seek
// does not restart a ramp.
void LFastSpeedSource::SeekSource(int64_t sourceSample) {
  segmentSource_ = sourceSample;
  segmentOffset_ = 0;
  segmentReady_ = false;
  newestPiece_ = -1;
  pieceCount_ = 0;
}

int32_t LFastSpeedSource::Query(int32_t code, void* io) {
  if (code != kQueryInputFrames || !io)
    return 0;
  int64_t* frames = static_cast<int64_t*>(io);
  // The player asks with the queued count negated (the frames to take back from the position):
  // the newest pieces map the count's size, and the answer keeps its sign.
  const int64_t sign = *frames < 0 ? -1 : 1;
  int64_t remaining = *frames * sign;
  int64_t source = 0;
  int32_t index = newestPiece_;
  // Walks from the newest piece back. With 300 frames asked, a newest piece of 200 output and 2000
  // source frames counts in full, and an older one of 400 and 3200 adds a quarter, 800, giving
  // 2800.
  for (int32_t walked = 0; walked < pieceCount_ && remaining > 0; ++walked) {
    const Piece& piece = pieces_[index];
    if (remaining >= piece.outputFrames) {
      source += piece.sourceFrames;
      remaining -= piece.outputFrames;
    } else {
      // A piece only partly queued counts in proportion, rounded to nearest.
      source += std::llround(static_cast<double>(piece.sourceFrames) * remaining /
                             static_cast<double>(piece.outputFrames));
      remaining = 0;
    }
    // Adding the ring size before the modulo keeps the index from going negative when it wraps
    // from 0.
    index = (index + kMappingPieces - 1) % kMappingPieces;
  }
  // Frames older than what is remembered count at the nominal speed. A count taken back never
  // reaches past this stage's start or last seek while everything since is remembered: what is
  // queued beyond that came before it, and the position does not go back behind the wind's start.
  const bool recordCut = pieceCount_ == kMappingPieces;
  if (remaining > 0 && (sign > 0 || recordCut))
    source += static_cast<int64_t>(static_cast<double>(remaining) * speed_);
  *frames = source * sign;
  // The count is now in the input's frames, so the input gets the chance to convert it further in
  // turn.
  input_->Query(kQueryInputFrames, io);
  return 1;
}
