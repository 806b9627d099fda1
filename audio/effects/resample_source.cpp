#include "audio/effects/resample_source.h"

#include <algorithm>
#include <cstring>

#include "audio/effects/stage_input.h"
#include "core/memory/memory.h"

namespace {

// Four floats, for the filter sums (SSE on x86-64, plain code elsewhere).
typedef float Float4 __attribute__((vector_size(16)));

Float4 Load4(const float* p) {
  Float4 v;
  memcpy(&v, p, sizeof v);
  return v;
}

// One mono output: taps 0..59 four at a time in two chains, then the last three.
float SumMono(const float* tap, const float* in) {
  Float4 a = {0, 0, 0, 0};
  Float4 b = {0, 0, 0, 0};
  for (int j = 0; j < 56; j += 8) {
    a += Load4(tap + j) * Load4(in + j);
    b += Load4(tap + j + 4) * Load4(in + j + 4);
  }
  a += Load4(tap + 56) * Load4(in + 56);
  a += b;
  return (a[0] + a[1]) + (a[2] + a[3]) + tap[60] * in[60] + tap[61] * in[61] + tap[62] * in[62];
}

// One stereo output from taps stored twice each (t0 t0 t1 t1 ...) over interleaved frames: lanes
// 0 and 2 sum the left channel, 1 and 3 the right; taps 0..61 in vectors, tap 62 alone.
void SumStereo(const float* tap, const float* in, float* out) {
  Float4 a = {0, 0, 0, 0};
  Float4 b = {0, 0, 0, 0};
  int j = 0;
  for (; j + 8 <= 120; j += 8) {
    a += Load4(tap + j) * Load4(in + j);
    b += Load4(tap + j + 4) * Load4(in + j + 4);
  }
  a += Load4(tap + 120) * Load4(in + 120);
  a += b;
  out[0] = (a[0] + a[2]) + tap[124] * in[124];
  out[1] = (a[1] + a[3]) + tap[125] * in[125];
}

float ResampledMaxAmplitude(const LSoundSource& input) {
  // The filter's ringing can overshoot the input's peaks.
  float max = StageFormatOf(input).maxAmplitude;
  return max <= kDoubleMaxAmplitudeUpTo ? 2.0f * max : max;
}

}  // namespace

LResampleSource::LResampleSource(const LSoundSource& input, int32_t rateHz, int32_t mode)
    : LFilterSource(input, rateHz, StageFormatOf(input).channels, ResampledMaxAmplitude(input)) {
  if (status_ == kSourceUsable && IsInputUnusable(input))
    status_ = kSourceInputUnusable;
  design_ = ResampleFilterDesign::For(StageFormatOf(input).rateHz, rate_, mode);
  const uint64_t tapsPerPhase = channels_ == 2 ? 2 * kTaps : kTaps;
  taps_.reset(AllocFloatArray(static_cast<uint64_t>(design_.phases) * tapsPerPhase));
  const uint64_t bufferSamples = static_cast<uint64_t>(kBufferFrames + kTaps) * channels_;
  buffer_.reset(AllocFloatArray(bufferSamples));
  if (!taps_ || !buffer_) {
    status_ = kSourceNoBuffer;
    return;
  }
  design_.FillTaps(taps_.get());
  if (channels_ == 2) {
    // Each tap twice, back to front so that no tap is overwritten before it is copied.
    for (int64_t i = design_.phases * kTaps - 1; i >= 0; --i)
      taps_[2 * i] = taps_[2 * i + 1] = taps_[i];
  }
  memset(buffer_.get(), 0, bufferSamples * sizeof(float));
}

LResampleSource::~LResampleSource() = default;

void LResampleSource::Refill() {
  const uint32_t channels = channels_;
  if (count_ >= kCompactAt) {
    // Keep the 63 frames after the taken ones as the history of the next frames.
    memmove(buffer_.get(), buffer_.get() + count_ * channels, kTaps * channels * sizeof(float));
    readIndex_ -= count_;
    count_ = 0;
  }
  int64_t room = kBufferFrames - count_;
  if (input_->IsGrowing()) {
    int64_t available = input_->GetLength() - input_->GetPosition();
    room = std::min(room, available > 0 ? available : kGrowingReadFrames);
  }
  const int64_t frames = std::min(room, kMaxReadFrames);
  input_->Read(buffer_.get() + (count_ + kTaps) * channels, frames);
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
  // The accumulator is below P after a seek and the last phase plus S otherwise, so its whole
  // phases are S / P, or one more, without a division per frame.
  const int64_t wholeSteps = step / phases;
  for (int64_t n = 0; n < frames; ++n) {
    int64_t phase = accumulator_;
    if (phase >= phases) {
      int64_t advance = wholeSteps;
      phase -= wholeSteps * phases;
      if (phase >= phases) {
        ++advance;
        phase -= phases;
      }
      readIndex_ += advance;
    }
    accumulator_ = phase;
    while (readIndex_ >= count_)
      Refill();
    const float* in = buffer_.get() + readIndex_ * channels;
    if (channels == 1) {
      *out++ = SumMono(taps_.get() + phase * kTaps, in);
    } else if (channels == 2) {
      SumStereo(taps_.get() + phase * 2 * kTaps, in, out);
      out += 2;
    } else {
      const float* tap = taps_.get() + phase * kTaps;
      for (uint32_t c = 0; c < channels; ++c) {
        float sum = 0.0f;
        for (int64_t j = 0; j < kTaps; ++j)
          sum += tap[j] * in[j * channels + c];
        *out++ = sum;
      }
    }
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
  accumulator_ = (step * (frame % phases)) % phases;
  readIndex_ = kStartIndex;
  count_ = 0;
  if (status_ != kSourceUsable) {
    input_->Seek(s);
    return;
  }
  // Buffer frames 32..62 take the 31 input frames before s, so that tap 31 of the next output
  // falls on s; before the input's start they are zeros.
  const uint32_t channels = channels_;
  const int64_t history = ResampleFilterDesign::kCentreTap;
  const int64_t missing = std::max<int64_t>(history - s, 0);
  memset(buffer_.get() + kStartIndex * channels, 0, missing * channels * sizeof(float));
  input_->Seek(s - history + missing);
  if (history - missing > 0)
    input_->Read(buffer_.get() + (kStartIndex + missing) * channels, history - missing);
}

int64_t LResampleSource::ToOutputFrames(int64_t inputFrames, int64_t accumulator) const {
  const int64_t phases = design_.phases;
  const int64_t step = design_.step;
  return (inputFrames / step) * phases + ((inputFrames % step) * phases + accumulator) / step;
}

int64_t LResampleSource::GetPosition() {
  const int64_t v = input_->GetPosition() - kStartIndex - count_ + readIndex_;
  return ToOutputFrames(v, accumulator_);
}

int64_t LResampleSource::GetLength() {
  int64_t length = input_->GetLength();
  if (input_->IsGrowing())
    length -= kGrowingMargin;
  return ToOutputFrames(std::max<int64_t>(length, 0), 0);
}

int32_t LResampleSource::Query(int32_t code, void* io) {
  if (!io)
    return 0;
  return input_->Query(code, io);
}
