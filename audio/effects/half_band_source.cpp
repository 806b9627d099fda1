#include "audio/effects/half_band_source.h"

#include <algorithm>
#include <cstring>

#include "audio/effects/resample_filter.h"
#include "audio/effects/stage_input.h"
#include "core/memory/memory.h"

namespace {

constexpr int64_t kPairs = resample_kernels::kHalfBandPairs;

// The distinct taps of the interpolating phase: a windowed sinc cut off at the input's Nyquist
// frequency at offsets 0.5, 1.5, ... 63.5 input frames, scaled so that the phase passes DC at unit
// gain.
void FillHalfBandTaps(float* taps) {
  ResampleFilterDesign design;
  design.phases = 2;
  design.cutoff = 1.0;
  design.beta = LHalfBandSource::kBeta;
  // Taps at (j - 63) - 0.5 for j = 0..127: j = 64 + k sits at k + 0.5.
  double phase[2 * kPairs];
  design.PhaseTaps(1, 2 * kPairs, phase);
  double sum = 0.0;
  for (int64_t k = 0; k < kPairs; ++k)
    sum += 2.0 * phase[kPairs + k];
  for (int64_t k = 0; k < kPairs; ++k)
    taps[k] = static_cast<float>(phase[kPairs + k] / sum);
}

// Writes output frames `from` to `to` - 1 of a pass (frame 2i is in[i], 2i + 1 is odd[i]) to
// `out`; returns the end of what it wrote.
float* Interleave(const float* in,
                  const float* odd,
                  int64_t from,
                  int64_t to,
                  uint32_t channels,
                  float* out) {
  if (from % 2 == 1) {
    out = std::copy_n(odd + (from / 2) * channels, channels, out);
    ++from;
  }
  const int64_t pairs = (to - from) / 2;
  const float* a = in + (from / 2) * channels;
  const float* b = odd + (from / 2) * channels;
  if (channels == 1) {
    for (int64_t i = 0; i < pairs; ++i) {
      out[2 * i] = a[i];
      out[2 * i + 1] = b[i];
    }
    out += 2 * pairs;
  } else {
    for (int64_t i = 0; i < pairs; ++i) {
      out = std::copy_n(a + i * channels, channels, out);
      out = std::copy_n(b + i * channels, channels, out);
    }
  }
  if ((to - from) % 2 == 1)
    out = std::copy_n(a + pairs * channels, channels, out);
  return out;
}

}  // namespace

LHalfBandSource::LHalfBandSource(const LSoundSource& input)
    : LFilterSource(input,
                    2 * StageFormatOf(input).rateHz,
                    StageFormatOf(input).channels,
                    // The stage after it allows for the filters' overshoot.
                    StageFormatOf(input).maxAmplitude) {
  if (status_ == kSourceUsable && IsInputUnusable(input))
    status_ = kSourceInputUnusable;
  FillHalfBandTaps(taps_);
  const uint64_t inSamples =
      uint64_t(kHistory + kBlockFrames + kLookahead) * channels_ + resample_kernels::kHalfBandBlock;
  const uint64_t oddSamples = uint64_t(kBlockFrames) * channels_ + resample_kernels::kHalfBandBlock;
  in_.reset(AllocFloatArray(inSamples));
  odd_.reset(AllocFloatArray(oddSamples));
  if (!in_ || !odd_) {
    status_ = kSourceNoBuffer;
    return;
  }
  memset(in_.get(), 0, inSamples * sizeof(float));
  memset(odd_.get(), 0, oddSamples * sizeof(float));
}

LHalfBandSource::~LHalfBandSource() = default;

void LHalfBandSource::Hold(int64_t first, int64_t end) {
  const uint32_t channels = channels_;
  const int64_t drop = std::min(first - first_, held_);
  if (drop > 0) {
    memmove(in_.get(), in_.get() + drop * channels, (held_ - drop) * channels * sizeof(float));
    held_ -= drop;
    first_ += drop;
  }
  const int64_t missing = end - first_ - held_;
  if (missing > 0) {
    input_->Read(in_.get() + held_ * channels, missing);
    held_ += missing;
  }
}

void LHalfBandSource::Read(float* out, int64_t frames) {
  if (frames < 1)
    return;
  const uint32_t channels = channels_;
  if (status_ != kSourceUsable) {
    memset(out, 0, static_cast<uint64_t>(frames) * channels * sizeof(float));
    position_ += frames;
    return;
  }
  while (frames > 0) {
    // Input frame n gives output frames 2n (itself) and 2n + 1 (interpolated).
    const int64_t n = position_ / 2;
    const int64_t end = std::min(n + kBlockFrames, (position_ + frames + 1) / 2);
    Hold(n - kHistory, end + kLookahead);
    const float* x = in_.get() + (n - first_) * channels;
    resample_kernels::HalfBandOdd(taps_, x, (end - n) * channels, channels, odd_.get());
    const int64_t stop = std::min(2 * end, position_ + frames);
    out = Interleave(x, odd_.get(), position_ - 2 * n, stop - 2 * n, channels, out);
    frames -= stop - position_;
    position_ = stop;
  }
}

void LHalfBandSource::Seek(int64_t frame) {
  position_ = std::max<int64_t>(frame, 0);
  first_ = position_ / 2 - kHistory;
  // Frames before the input's start are zeros.
  held_ = std::max<int64_t>(-first_, 0);
  if (status_ == kSourceUsable)
    memset(in_.get(), 0, held_ * channels_ * sizeof(float));
  input_->Seek(first_ + held_);
}

int64_t LHalfBandSource::GetLength() {
  int64_t length = input_->GetLength();
  // A growing input's last frames wait for the frames the filter needs after them.
  if (input_->IsGrowing())
    length = std::max<int64_t>(length - kLookahead, 0);
  return 2 * length;
}
