/*
 * Converts a stream's sample rate as it is read: each output frame is the dot product of one
 * phase's taps with a window of buffered input. Read moves a read index and a phase accumulator,
 * calling Refill once the window's start reaches count_. Input lands tapCount frames past count_,
 * so a window starting below count_ is wholly filled. Seek rebuilds this state from a frame
 * number, and GetPosition derives the number back from it.
 */
#include "audio/effects/resample_source.h"

#include <algorithm>
#include <cstring>

#include "audio/effects/resample_kernels.h"
#include "audio/effects/stage_input.h"
#include "core/memory/memory.h"

namespace {

float ResampledMaxAmplitude(const LSoundSource& input) {
  // The filter's ringing can overshoot the input's peaks.
  float max = StageFormatOf(input).maxAmplitude;
  return max <= kDoubleMaxAmplitudeUpTo ? 2.0f * max : max;
}

}  // namespace

bool IsShort(const ResampleFilterDesign& design) {
  return design.tapCount == ResampleFilterDesign::kShortTaps;
}

LResampleSource::LResampleSource(const LSoundSource& input,
                                 int32_t rateHz,
                                 int32_t mode,
                                 DesignFunction design)
    : LFilterSource(input, rateHz, StageFormatOf(input).channels, ResampledMaxAmplitude(input)) {
  if (status_ == kSourceUsable && IsInputUnusable(input))
    status_ = kSourceInputUnusable;
  // Takes rate_, not rateHz, because the base may replace the rate (a requested 0 becomes 44100 in
  // the test). StartIndex reads design_, so this comes first.
  design_ = design(StageFormatOf(input).rateHz, rate_, mode);
  readIndex_ = StartIndex();
  const uint64_t tapsPerPhase =
      uint64_t(IsShort(design_) ? resample_kernels::ShortTapsPerPhase(channels_)
                                : resample_kernels::TapsPerPhase(channels_));
  taps_.reset(AllocFloatArray(static_cast<uint64_t>(design_.phases) * tapsPerPhase));
  const uint64_t bufferSamples =
      static_cast<uint64_t>(kBufferFrames + design_.tapCount) * channels_;
  buffer_.reset(AllocFloatArray(bufferSamples));
  if (!taps_ || !buffer_) {
    status_ = kSourceNoBuffer;
    return;
  }
  // Writes phases x tapCount values at the front of the array; the layout step then spreads them
  // in place. Above two channels they keep the plain order that Read indexes directly.
  design_.FillTaps(taps_.get());
  if (IsShort(design_))
    resample_kernels::LayOutShortTaps(channels_, design_.phases, taps_.get());
  else
    resample_kernels::LayOutTaps(channels_, design_.phases, taps_.get());
  memset(buffer_.get(), 0, bufferSamples * sizeof(float));
}

LResampleSource::~LResampleSource() = default;

// Needs readIndex_ >= count_, so that no later window uses the dropped frames and the index stays
// non-negative after the shift. Below kCompactAt at least 257 frames of room remain, so each call
// adds at least one frame and the callers' loops advance.
void LResampleSource::Refill() {
  const uint32_t channels = channels_;
  if (count_ >= kCompactAt) {
    // Keep the frames after the taken ones (a window's worth) as the history of the next frames.
    memmove(buffer_.get(), buffer_.get() + count_ * channels,
            design_.tapCount * channels * sizeof(float));
    readIndex_ -= count_;
    count_ = 0;
  }
  int64_t room = kBufferFrames - count_;
  if (input_->IsGrowing()) {
    int64_t available = input_->GetLength() - input_->GetPosition();
    room = std::min(room, available > 0 ? available : kGrowingReadFrames);
  }
  const int64_t frames = std::min(room, kMaxReadFrames);
  input_->Read(buffer_.get() + (count_ + design_.tapCount) * channels, frames);
  count_ += frames;
}

void LResampleSource::Read(float* out, int64_t frames) {
  if (frames < 1)
    return;
  const uint32_t channels = channels_;
  if (status_ != kSourceUsable) {
    memset(out, 0, static_cast<uint64_t>(frames) * channels * sizeof(float));
    return;
  }
  const int64_t phases = design_.phases;
  const int64_t step = design_.step;
  if (channels <= 2) {
    resample_kernels::Cursor cursor{readIndex_, accumulator_};
    while (frames > 0) {
      const auto filter =
          IsShort(design_) ? resample_kernels::FilterShort : resample_kernels::Filter;
      const int64_t done =
          filter(channels, taps_.get(), buffer_.get(), count_, phases, step, &cursor, out, frames);
      out += done * channels;
      frames -= done;
      readIndex_ = cursor.readIndex;
      accumulator_ = cursor.accumulator;
      // One refill may not reach the window's start. Compaction lowers readIndex_, hence the copy
      // back into the cursor afterwards.
      while (frames > 0 && readIndex_ >= count_)
        Refill();
      cursor.readIndex = readIndex_;
    }
    return;
  }
  const int64_t wholeSteps = step / phases;
  for (int64_t n = 0; n < frames; ++n) {
    resample_kernels::Cursor cursor{readIndex_, accumulator_};
    const int64_t phase = resample_kernels::StepCursor(&cursor, phases, wholeSteps);
    readIndex_ = cursor.readIndex;
    accumulator_ = phase;
    while (readIndex_ >= count_)
      Refill();
    const int64_t taps = design_.tapCount;
    const float* in = buffer_.get() + readIndex_ * channels;
    const float* tap = taps_.get() + phase * taps;
    for (uint32_t c = 0; c < channels; ++c) {
      float sum = 0.0f;
      for (int64_t j = 0; j < taps; ++j)
        sum += tap[j] * in[j * channels + c];
      *out++ = sum;
    }
    // Left unreduced until the next StepCursor: with 147 phases and step 160, phase 146 leaves
    // 306, which becomes phase 12 and an advance of two input frames.
    accumulator_ += step;
  }
}

void LResampleSource::Seek(int64_t frame) {
  const int64_t phases = design_.phases;
  const int64_t step = design_.step;
  if (frame < 0)
    frame = 0;
  // Input frame and phase of output frame `frame`, split so the products stay small.
  const int64_t s = (frame / phases) * step + (step * (frame % phases)) / phases;
  // With 441 phases and step 80, frame 500 gives s = 80 + 4720 / 441 = 90 and phase 310.
  accumulator_ = (step * (frame % phases)) % phases;
  readIndex_ = StartIndex();
  count_ = 0;
  if (status_ != kSourceUsable) {
    input_->Seek(s);
    return;
  }
  // The centre tap's count of input frames before s go after the read index (frames 32..62 for
  // 63 taps), so that the centre tap of the next output falls on s; before the input's start they
  // are zeros.
  const uint32_t channels = channels_;
  const int64_t history = ResampleFilterDesign::CentreTap(design_.tapCount);
  // For 63 taps and s = 10, zeros fill buffer frames 32..52, the input seeks to 0 and its first 10
  // frames fill 53..62.
  const int64_t missing = std::max<int64_t>(history - s, 0);
  memset(buffer_.get() + readIndex_ * channels, 0, missing * channels * sizeof(float));
  input_->Seek(s - history + missing);
  if (history - missing > 0)
    input_->Read(buffer_.get() + (readIndex_ + missing) * channels, history - missing);
}

// Inverse of the split in Seek, rounding down: 90 input frames and accumulator 310 at 441/80 give
// 441 + (10 x 441 + 310) / 80 = 500.
int64_t LResampleSource::ToOutputFrames(int64_t inputFrames, int64_t accumulator) const {
  const int64_t phases = design_.phases;
  const int64_t step = design_.step;
  return (inputFrames / step) * phases + ((inputFrames % step) * phases + accumulator) / step;
}

int64_t LResampleSource::GetPosition() {
  // The input frame under the centre tap: the input's position matches buffer frame count_ +
  // tapCount, and the centre tap lies CentreTap frames past readIndex_.
  const int64_t v = input_->GetPosition() - StartIndex() - count_ + readIndex_;
  return ToOutputFrames(v, accumulator_);
}

int64_t LResampleSource::GetLength() {
  int64_t length = input_->GetLength();
  if (input_->IsGrowing())
    length -= StartIndex() + 1;
  return ToOutputFrames(std::max<int64_t>(length, 0), 0);
}

int32_t LResampleSource::Query(int32_t code, void* io) {
  if (!io)
    return 0;
  return input_->Query(code, io);
}
