#include "audio/effects/time_stretch_source.h"

#include "audio/effects/fast_trig.h"
#include "audio/effects/fft_window.h"
#include "audio/effects/phase_vocoder_kernels.h"
#include "audio/effects/stage_input.h"
#include "core/system/vector_clones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Rate divisor giving the frame size: about 32 ms of audio.
constexpr int32_t kFrameRateDivisor = 32;
// Below this maximum amplitude the stage reports twice the input's, above it 16.0.
constexpr float kDoubledMaxAmplitudeLimit = 8.0f;
constexpr float kCappedMaxAmplitude = 16.0f;
// Output gain: 1 / sqrt(2 N / Ha) + kGainOffset makes up for the two windows and for the partial
// cancellation of frames whose phases were moved apart.
constexpr double kGainOffset = 1.2;
// A speed this close to 0 has no output length.
constexpr double kStretchSpeedEpsilon = 2.220446049250313e-16;
// Speeds are taken as at most this (the variable-speed chain stops at 8).
constexpr double kMaxSpeed = 1024.0;
// Largest block asked of the input at once.
constexpr int64_t kStretchMaxReadFrames = 8192;

using fast_trig::PrincipalAngle;

float StretchMaxAmplitudeFor(const LSoundSource& input) {
  const float inputMax = StageFormatOf(input).maxAmplitude;
  return inputMax < kDoubledMaxAmplitudeLimit ? 2.0f * inputMax : kCappedMaxAmplitude;
}

}  // namespace

LTimeStretchSource::LTimeStretchSource(const LSoundSource& input,
                                       uint8_t positionsInOutput,
                                       double speed)
    : LFilterSource(input,
                    StageFormatOf(input).rateHz,
                    StageFormatOf(input).channels,
                    StretchMaxAmplitudeFor(input)),
      speed_(std::isfinite(speed) ? std::fabs(speed) : 0.0),
      positionsInOutput_(positionsInOutput) {
  if (IsInputUnusable(input_))
    status_ = kSourceInputUnusable;

  const uint32_t order = FftOrderForSize(static_cast<uint64_t>(rate_ / kFrameRateDivisor));
  if (!fft_.Create(order) || !halfFft_.Create(order - 1)) {
    status_ = kSourceNoBuffer;
    return;
  }
  fftSize_ = static_cast<int64_t>(fft_.GetSize());
  halfSize_ = fftSize_ / 2;
  synthesisHop_ = fftSize_ / kHopDivisor;
  // Rounded half away from zero. The hops after a restart vary by a frame around the exact
  // Hs x speed so that on average the input advances at exactly the speed.
  exactHop_ = static_cast<double>(synthesisHop_) * std::min(speed_, kMaxSpeed);
  analysisHop_ = static_cast<int64_t>(std::round(exactHop_));
  outputGain_ = kGainOffset;
  if (analysisHop_ > 0) {
    outputGain_ +=
        1.0 / std::sqrt(2.0 * static_cast<double>(fftSize_) / static_cast<double>(analysisHop_));
  }
  outputIndex_ = halfSize_;

  if (!AllocateBuffers()) {
    status_ = kSourceNoBuffer;
    ring_.reset();
  }
}

LTimeStretchSource::~LTimeStretchSource() = default;

bool LTimeStretchSource::UseDoublePrecisionInverseForTesting() {
  const uint64_t half = static_cast<uint64_t>(halfSize_);
  return ring_ && doubleHalfFft_.Create(halfFft_.GetOrder()) && doubleHalfRe_.Allocate(half) &&
         doubleHalfIm_.Allocate(half);
}

bool LTimeStretchSource::AllocateBuffers() {
  const uint64_t size = static_cast<uint64_t>(fftSize_);
  const uint64_t half = static_cast<uint64_t>(halfSize_);
  if (!MakeFftWindow(FftWindowKind::kHann, size, &hann_))
    return false;
  // The analysis windows carry the forward transform's 1/N; the synthesis window the output gain.
  if (!analysisWindow_.Allocate(size) || !rampWindow_.Allocate(size) ||
      !synthesisWindow_.Allocate(size)) {
    return false;
  }
  const double scale = 1.0 / static_cast<double>(size);
  for (int64_t i = 0; i < fftSize_; ++i) {
    analysisWindow_[i] = hann_[i] * scale;
    rampWindow_[i] = hann_[i] * static_cast<double>(i) * scale;
    synthesisWindow_[i] = hann_[i] * outputGain_;
  }
  // Each output sample adds up every frame that covers it, each weighted by the analysis and
  // synthesis windows (w^2) at its distance from the frame's centre. Dividing by that summed
  // weight keeps the level flat across the hop (and right after a restart, while fewer frames have
  // been made); multiplying by the mean weight over the hop of two neighbouring frames crossfaded
  // keeps the level that the output gain sets.
  const int64_t hs = synthesisHop_;
  overlapFrames_ = (fftSize_ + hs - 1) / hs;
  lookAheadFrames_ = halfSize_ / hs;
  if (!overlapScale_.Allocate(static_cast<uint64_t>(overlapFrames_ * hs)) ||
      !recentHops_.Allocate(static_cast<uint64_t>(lookAheadFrames_ + 1))) {
    return false;
  }
  double level = 0.0;
  for (int64_t i = 0; i < hs; ++i) {
    const double a = static_cast<double>(hs - i) / static_cast<double>(hs);
    const double older = hann_[halfSize_ + hs + i];
    const double newer = hann_[halfSize_ + i];
    level += a * older * older + (1.0 - a) * newer * newer;
  }
  level /= static_cast<double>(hs);
  for (int64_t i = 0; i < hs; ++i) {
    double summed = 0.0;
    for (int64_t frames = 1; frames <= overlapFrames_; ++frames) {
      const int64_t at = i + (frames - 1) * hs;
      if (at < fftSize_)
        summed += hann_[at] * hann_[at];
      overlapScale_[(frames - 1) * hs + i] = summed > 0.0 ? level / summed : 0.0;
    }
  }

  // Five seconds of input, but never less than two windows and a hop (very low rates).
  ringFrames_ = std::max<int64_t>(int64_t{kRingSeconds} * rate_,
                                  2 * fftSize_ + std::max(analysisHop_ + 1, fftSize_));
  ring_.reset(AllocFloatArray(static_cast<uint64_t>(ringFrames_) * channels_));
  if (!ring_)
    return false;
  std::memset(ring_.get(), 0, static_cast<uint64_t>(ringFrames_) * channels_ * sizeof(float));

  if (!magnitude_.Allocate(half) || !phase_.Allocate(half) || !frequency_.Allocate(half) ||
      !unwrapped_.Allocate(half) || !peaks_.Allocate(half) || !bounds_.Allocate(half + 1) ||
      !owner_.Allocate(half) || !transient_.Allocate(half) || !peakFrequency_.Allocate(half) ||
      !peakPhase_.Allocate(half) || !newMagnitude_.Allocate(half) || !rampRe_.Allocate(half) ||
      !rampIm_.Allocate(half) || !halfRe_.Allocate(half) || !halfIm_.Allocate(half)) {
    return false;
  }
  if (!channelState_.Allocate(channels_))
    return false;
  for (uint32_t c = 0; c < channels_; ++c) {
    ChannelState& state = channelState_[c];
    if (!state.frames[0].Allocate(size) || !state.frames[1].Allocate(size) ||
        !state.previousAnalysisPhase.Allocate(half) || !state.synthesisPhase.Allocate(half) ||
        !state.storedFrequency.Allocate(half) || !state.storedMagnitude.Allocate(half) ||
        !state.previousPeaks.Allocate(half) || !state.previousOwner.Allocate(half) ||
        !state.transientMark.Allocate(half) || !state.overlap.Allocate(size)) {
      return false;
    }
  }
  return true;
}

void LTimeStretchSource::ReadIntoRing(int64_t ringFrame, int64_t frames) {
  float* target = ring_.get() + ringFrame * channels_;
  while (frames > 0) {
    const int64_t n = std::min(frames, kStretchMaxReadFrames);
    input_->Read(target, n);
    target += n * channels_;
    frames -= n;
  }
}

void LTimeStretchSource::ZeroRing(int64_t ringFrame, int64_t frames) {
  if (frames > 0) {
    std::memset(ring_.get() + ringFrame * channels_, 0,
                static_cast<uint64_t>(frames) * channels_ * sizeof(float));
  }
}

void LTimeStretchSource::Restart() {
  const int64_t n = fftSize_;
  const int64_t half = halfSize_;
  outputIndex_ = half;
  // The first window is centred on the input's position P: input frames P - N/2 to P + N/2 - 1,
  // zeros for those before the input's start. It sits where the first hop would have moved it.
  readIndex_ = analysisHop_;
  const int64_t position = input_->GetPosition();
  const int64_t zeros = std::clamp<int64_t>(half - position, 0, n);
  ZeroRing(readIndex_, zeros);
  if (zeros < n) {
    input_->Seek(position - half + zeros);
    ReadIntoRing(readIndex_ + zeros, n - zeros);
  }

  for (uint32_t c = 0; c < channels_; ++c) {
    std::memset(channelState_[c].previousAnalysisPhase.Data(), 0,
                static_cast<uint64_t>(half) * sizeof(double));
    std::memset(channelState_[c].overlap.Data(), 0, static_cast<uint64_t>(n) * sizeof(double));
  }
  // The input stands N/2 frames ahead of the window centre.
  readAhead_ = half;
  needsRestart_ = false;
  hopError_ = 0.0;
  currentHop_ = analysisHop_;
  for (uint32_t c = 0; c < channels_; ++c)
    ProcessChannel(c);
  framesSinceRestart_ = 1;
  // An output sample is complete once every frame over it is made: the frames up to N/2 output
  // frames later. Those are made now, so that the first output still starts one hop after the
  // first window's centre; the input they read counts as read ahead.
  for (int64_t k = 0; k <= lookAheadFrames_; ++k)
    recentHops_[k] = 0;
  for (int64_t k = 0; k < lookAheadFrames_; ++k)
    ProcessFrame();
}

const float* LTimeStretchSource::RestartAndGetWindowForTesting() {
  if (!ring_)
    return nullptr;
  if (needsRestart_)
    Restart();
  return ring_.get() + analysisHop_ * channels_;
}

void LTimeStretchSource::ProcessFrame() {
  const double wanted = exactHop_ + hopError_;
  const int64_t hop = std::max<int64_t>(0, std::llround(wanted));
  hopError_ = wanted - static_cast<double>(hop);
  if (!ring_)
    return;
  const int64_t n = fftSize_;
  const int64_t ha = hop;
  currentHop_ = hop;
  // The read-ahead covers the hops of the frames made after the one now being output.
  std::memmove(recentHops_.Data(), recentHops_.Data() + 1,
               static_cast<uint64_t>(lookAheadFrames_) * sizeof(int64_t));
  recentHops_[lookAheadFrames_] = hop;
  readAhead_ += hop - recentHops_[0];
  readIndex_ += ha;
  if (readIndex_ + n > ringFrames_) {
    // Keep what the next window shares with the previous one at the ring start.
    const int64_t kept = n - ha;
    if (kept > 0) {
      std::memmove(ring_.get(), ring_.get() + readIndex_ * channels_,
                   static_cast<uint64_t>(kept) * channels_ * sizeof(float));
    }
    readIndex_ = 0;
  }
  // A hop longer than a window skips the input between two windows: read into the window's place
  // and dropped.
  for (int64_t skip = ha - n; skip > 0;) {
    const int64_t part = std::min(skip, n);
    ReadIntoRing(readIndex_, part);
    skip -= part;
  }
  const int64_t fresh = std::min(ha, n);
  ReadIntoRing(readIndex_ + n - fresh, fresh);

  for (uint32_t c = 0; c < channels_; ++c)
    ProcessChannel(c);
  framesSinceRestart_ = std::min(framesSinceRestart_ + 1, overlapFrames_);
}

void LTimeStretchSource::ProcessChannel(uint32_t channel) {
  ChannelState& state = channelState_[channel];
  state.newer ^= 1;
  FftFrame& frame = state.frames[state.newer];
  double* re = frame.Real();
  double* im = frame.Imag();
  const int64_t n = fftSize_;
  const int64_t half = halfSize_;

  // The windowed frame goes in the real part and the same frame under the time-ramped window
  // i x w[i] in the imaginary part; both halves swapped so the window centre sits at index 0.
  // One complex transform then gives both real spectra (the windows carry the 1/N).
  phase_vocoder::LoadSwappedWindowed(ring_.get() + readIndex_ * channels_ + channel, channels_, n,
                                     analysisWindow_.Data(), rampWindow_.Data(), re, im);
  fft_.TransformUnscaled(re, im);
  phase_vocoder::SplitRealSpectra(re, im, n, rampRe_.Data(), rampIm_.Data(), magnitude_.Data(),
                                  phase_.Data());
  // The Nyquist bin of the frame's own spectrum (real for a real frame).
  im[half] = 0.0;

  PickPeaks();

  // Without an analysis hop (speed 0) no phase advance can be measured: the bin's own frequency.
  const double ha = static_cast<double>(currentHop_);
  phase_vocoder::InstantaneousFrequencies(phase_.Data(), state.previousAnalysisPhase.Data(), half,
                                          kTwoPi / static_cast<double>(n), ha,
                                          currentHop_ > 0 ? 1.0 / ha : 0.0, frequency_.Data());
  FindRegions();

  if (peakCount_ == 0) {
    PlainVocoder(state, re, im);
    state.peaksReset = true;
  } else {
    PeakLockedSynthesis(state, re, im);
  }

  if (doubleHalfFft_.IsCreated())
    InverseOfRealSpectrum(doubleHalfFft_, doubleHalfRe_.Data(), doubleHalfIm_.Data(), re, im);
  else
    InverseOfRealSpectrum(halfFft_, halfRe_.Data(), halfIm_.Data(), re, im);
  // Swap the halves back and apply the synthesis window with the output gain.
  const double* window = synthesisWindow_.Data();
  for (int64_t i = 0; i < half; ++i) {
    const double low = re[i + half];
    const double high = re[i];
    re[i] = low * window[i];
    re[i + half] = high * window[i + half];
  }
  // Add the frame to the sum of the earlier ones, moved on by one hop: the sum then starts at the
  // new frame's first sample, and its first hop has every frame that covers it.
  double* overlap = state.overlap.Data();
  const int64_t hs = synthesisHop_;
  std::memmove(overlap, overlap + hs, static_cast<uint64_t>(n - hs) * sizeof(double));
  std::memset(overlap + n - hs, 0, static_cast<uint64_t>(hs) * sizeof(double));
  phase_vocoder::AddTo(re, n, overlap);
}

template <typename Real>
void LTimeStretchSource::InverseOfRealSpectrum(const BasicFft<Real>& halfFft,
                                               Real* zr,
                                               Real* zi,
                                               double* re,
                                               double* im) {
  // The spectrum is completed by conjugate symmetry (bins 0 and N/2 as analysed), so the signal is
  // real: its even and odd samples come out of one transform of half the size, as the real and
  // imaginary parts of z = inverse(E + i O) with E_k = X_k + X_(k+N/2) and
  // O_k = (X_k - X_(k+N/2)) e^(2 pi i k / N), where X_(k+N/2) = conjugate of X_(N/2-k).
  const int64_t half = halfSize_;
  phase_vocoder::HalfSpectrumOfRealSignal(re, im, half, fft_.CosineTable(), fft_.SineTable(), zr,
                                          zi);
  halfFft.Inverse(zr, zi);
  phase_vocoder::Interleave(zr, zi, half, re);
}

void LTimeStretchSource::PickPeaks() {
  // A level rounded to whole dB is above the floor when the exact level is above the floor plus
  // half a dB (-39.5 dB rounds to -40).
  static const double kFloorRatio = std::pow(10.0, (kPeakFloorDb + 0.5) / 20.0);
  peakCount_ = phase_vocoder::PickPeaks(magnitude_.Data(), halfSize_, kFloorRatio, peaks_.Data());
}

void LTimeStretchSource::FindRegions() {
  const int32_t count = peakCount_;
  if (count == 0)
    return;
  const double* f = frequency_.Data();
  const int32_t* peaks = peaks_.Data();
  int32_t* bounds = bounds_.Data();
  int32_t* owner = owner_.Data();
  bounds[0] = 1;
  for (int32_t r = 0; r + 1 < count; ++r) {
    const int32_t p = peaks[r];
    const int32_t q = peaks[r + 1];
    int32_t j = p + 1;
    while (j < q && std::fabs(f[j] - f[p]) < std::fabs(f[j] - f[q]))
      ++j;
    bounds[r + 1] = j;
  }
  bounds[count] = static_cast<int32_t>(halfSize_);
  for (int32_t r = 0; r < count; ++r) {
    for (int32_t j = bounds[r]; j < bounds[r + 1]; ++j)
      owner[j] = r;
  }
}

void LTimeStretchSource::PlainVocoder(ChannelState& state, double* re, double* im) {
  const double* magnitude = magnitude_.Data();
  const double* phase = phase_.Data();
  const double* frequency = frequency_.Data();
  double* synthesis = state.synthesisPhase.Data();
  double* previous = state.previousAnalysisPhase.Data();
  const double hs = static_cast<double>(synthesisHop_);
  for (int64_t k = 1; k < halfSize_; ++k)
    synthesis[k] += frequency[k] * hs;
  phase_vocoder::PolarToRectangular(synthesis, magnitude, 1, halfSize_, re, im);
  std::memcpy(previous + 1, phase + 1, static_cast<uint64_t>(halfSize_ - 1) * sizeof(double));
}

// Compiled for plain x86-64 and for AVX2/FMA like the per-bin kernels, the processor picks.
TARVEL_VECTOR_CLONES void LTimeStretchSource::PeakLockedSynthesis(ChannelState& state,
                                                                  double* re,
                                                                  double* im) {
  const int64_t half = halfSize_;
  const int32_t count = peakCount_;
  const double* magnitude = magnitude_.Data();
  const double* phase = phase_.Data();
  const int32_t* peaks = peaks_.Data();
  const int32_t* bounds = bounds_.Data();
  const int32_t* owner = owner_.Data();
  const double* rampRe = rampRe_.Data();
  const double* rampIm = rampIm_.Data();
  double* transient = transient_.Data();

  // Where the energy of each region sits in the window (0.5 = centred; late = an attack coming).
  const double size = static_cast<double>(fftSize_);
  for (int32_t r = 0; r < count; ++r) {
    double cross = 0.0;
    double energy = 0.0;
    for (int32_t k = bounds[r]; k < bounds[r + 1]; ++k) {
      cross += rampRe[k] * re[k] + rampIm[k] * im[k];
      energy += re[k] * re[k] + im[k] * im[k];
    }
    transient[r] = energy > 0.0 ? cross / (size * energy) : 0.0;
  }

  int32_t* previousPeaks = state.previousPeaks.Data();
  int32_t* previousOwner = state.previousOwner.Data();
  if (state.peaksReset) {
    std::memcpy(previousPeaks, peaks, static_cast<uint64_t>(count) * sizeof(int32_t));
    std::memcpy(previousOwner, owner, static_cast<uint64_t>(half) * sizeof(int32_t));
    state.peaksReset = false;
  }

  double* unwrapped = unwrapped_.Data();
  unwrapped[0] = phase[0];
  for (int64_t k = 1; k < half; ++k)
    unwrapped[k] = unwrapped[k - 1] + PrincipalAngle(phase[k] - phase[k - 1]);

  const double hs = static_cast<double>(synthesisHop_);
  const double ha = static_cast<double>(currentHop_);
  const double hopRatio = currentHop_ > 0 ? hs / ha : hs;
  const double beta = hopRatio / 3.0 + 2.0 / 3.0;
  const double binOmega = kTwoPi / size;
  double* synthesis = state.synthesisPhase.Data();
  double* previous = state.previousAnalysisPhase.Data();
  double* storedFrequency = state.storedFrequency.Data();
  double* storedMagnitude = state.storedMagnitude.Data();
  uint8_t* mark = state.transientMark.Data();

  // Each peak continues the peak that owned its bin in the previous frame. All of them are worked
  // out before any bin is rewritten, so every peak reads the previous frame's phases.
  double* peakFrequency = peakFrequency_.Data();
  double* peakPhase = peakPhase_.Data();
  for (int32_t r = 0; r < count; ++r) {
    const int32_t p = peaks[r];
    const int32_t before = previousPeaks[previousOwner[p]];
    const double omega = binOmega * p;
    const double f = currentHop_ > 0
                         ? PrincipalAngle(phase[p] - previous[before] - omega * ha) / ha + omega
                         : omega;
    peakFrequency[r] = f;
    peakPhase[r] = f * hs + synthesis[before];
  }

  // The new phase and magnitude of every bin, region by region; then all bins turned into the
  // spectrum in one pass. The regions cover bins 1..N/2-1.
  double* newMagnitude = newMagnitude_.Data();
  for (int32_t r = 0; r < count; ++r) {
    const int32_t p = peaks[r];
    const double f = peakFrequency[r];
    const double theta = peakPhase[r];
    const double peakUnwrapped = unwrapped[p];
    if (transient[r] > kTransientThreshold) {
      mark[p] = 1;
      // Hold the region's previous sound until the attack reaches the window centre.
      for (int32_t j = bounds[r]; j < bounds[r + 1]; ++j) {
        synthesis[j] += storedFrequency[j] * hs;
        newMagnitude[j] = storedMagnitude[j];
        storedFrequency[j] = f;
      }
    } else {
      for (int32_t j = bounds[r]; j < bounds[r + 1]; ++j) {
        synthesis[j] = theta + (unwrapped[j] - peakUnwrapped) * beta;
        newMagnitude[j] = magnitude[j];
        storedFrequency[j] = f;
      }
    }
  }
  phase_vocoder::PolarToRectangular(synthesis, newMagnitude, 1, half, re, im);
  const uint64_t binBytes = static_cast<uint64_t>(half - 1) * sizeof(double);
  std::memcpy(previous + 1, phase + 1, binBytes);
  std::memcpy(storedMagnitude + 1, magnitude + 1, binBytes);
  for (int32_t r = 0; r < count; ++r) {
    const int32_t p = peaks[r];
    if (transient[r] <= kTransientThreshold && mark[p]) {
      // The attack has passed: the region's phases start afresh from the analysed ones (what
      // the input has there now). The previous analysis phases stay this frame's, so that the
      // next frame's frequencies are measured against them.
      for (int32_t j = bounds[r]; j < bounds[r + 1]; ++j)
        synthesis[j] = phase[j];
      mark[p] = 0;
    }
  }

  std::memcpy(previousPeaks, peaks, static_cast<uint64_t>(count) * sizeof(int32_t));
  std::memcpy(previousOwner, owner, static_cast<uint64_t>(half) * sizeof(int32_t));
}

void LTimeStretchSource::Read(float* out, int64_t frames) {
  if (frames < 1)
    return;
  const uint32_t channels = channels_;
  if (!ring_) {
    std::memset(out, 0, static_cast<uint64_t>(frames) * channels * sizeof(float));
    return;
  }
  if (needsRestart_)
    Restart();
  const int64_t half = halfSize_;
  const int64_t hs = synthesisHop_;
  while (frames > 0) {
    if (outputIndex_ >= half) {
      ProcessFrame();
      outputIndex_ -= hs;
    }
    const int64_t n = std::min(frames, half - outputIndex_);
    const int64_t first = outputIndex_ - (half - hs);
    const double* scale = overlapScale_.Data() + (framesSinceRestart_ - 1) * hs;
    for (uint32_t c = 0; c < channels; ++c) {
      const double* overlap = channelState_[c].overlap.Data();
      float* sample = out + c;
      for (int64_t i = first; i < first + n; ++i, sample += channels)
        *sample = static_cast<float>(overlap[i] * scale[i]);
    }
    out += n * channels;
    outputIndex_ += n;
    frames -= n;
  }
}

int64_t LTimeStretchSource::GetPosition() {
  if (input_->IsGrowing())
    return input_->GetPosition();
  const int64_t inputPosition = input_->GetPosition();
  if (!positionsInOutput_)
    return std::max<int64_t>(0, inputPosition - readAhead_);
  if (speed_ <= kStretchSpeedEpsilon)
    return 0;
  const int64_t position = static_cast<int64_t>(static_cast<double>(inputPosition) / speed_) +
                           static_cast<int64_t>(static_cast<double>(-readAhead_) / speed_) -
                           halfSize_ + outputIndex_;
  return std::max<int64_t>(0, position);
}

int64_t LTimeStretchSource::GetLength() {
  if (input_->IsGrowing())
    return input_->GetLength() - fftSize_;
  const int64_t length = input_->GetLength();
  if (!positionsInOutput_)
    return length;
  if (speed_ <= kStretchSpeedEpsilon)
    return 0;
  return static_cast<int64_t>(static_cast<double>(length) / speed_);
}

void LTimeStretchSource::Seek(int64_t frame) {
  if (positionsInOutput_)
    input_->Seek(static_cast<int64_t>(static_cast<double>(frame) * exactHop_ /
                                      static_cast<double>(synthesisHop_)));
  else
    input_->Seek(frame);
  // Until the restart the positions read as if nothing were queued yet.
  readAhead_ = 0;
  outputIndex_ = halfSize_;
  needsRestart_ = true;
}

int32_t LTimeStretchSource::Query(int32_t code, void* io) {
  if (positionsInOutput_ || code != kQueryInputFrames || !io)
    return 0;
  int64_t* frames = static_cast<int64_t*>(io);
  *frames = static_cast<int64_t>(static_cast<double>(*frames) * speed_);
  input_->Query(kQueryInputFrames, io);
  return 1;
}
