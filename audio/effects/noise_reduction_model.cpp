#include "audio/effects/noise_reduction_model.h"

#include <algorithm>
#include <cmath>

#include "audio/effects/fft_window.h"

namespace {

// Equivalent rectangular bandwidth of a frequency f: (kErbA f + kErbB) f + kErbC.
constexpr double kErbA = 6.23e-6;
constexpr double kErbB = 0.09339;
constexpr double kErbC = 28.52;
// Spreading: x = kSpreadScale |f_j - f_i| / ERB_i.
constexpr double kSpreadScale = 4.0;

// Rounds half up, as the band edges are taken.
int64_t RoundHalfUp(double value) {
  return static_cast<int64_t>(std::floor(value + 0.5));
}

// excitation[k] for k from `from` to `to`: the mean of power[j] over the bins within
// kOutOfBandNeighbours of k (below `bins`).
void AverageNeighbours(const double* power,
                       int64_t from,
                       int64_t to,
                       int64_t bins,
                       double* excitation) {
  constexpr int64_t kReach = NoiseReductionModel::kOutOfBandNeighbours;
  for (int64_t k = from; k < to; ++k) {
    const int64_t first = std::max<int64_t>(0, k - kReach);
    const int64_t end = std::min<int64_t>(bins, k + kReach + 1);
    double sum = 0.0;
    for (int64_t j = first; j < end; ++j)
      sum += power[j];
    excitation[k] = sum / static_cast<double>(end - first);
  }
}

}  // namespace

bool NoiseReductionModel::Init(int32_t rateHz, uint32_t channels) {
  if (rateHz < 1 || channels < 1)
    return false;
  rateHz_ = rateHz;
  channels_ = channels;
  frameSamples_ = std::min<int64_t>(rateHz / kFrameRateDivisor, kMaxFrameSamples);
  if (!fft_.Create(FftOrderForSize(static_cast<uint64_t>(frameSamples_))))
    return false;
  fftSize_ = static_cast<int64_t>(fft_.GetSize());
  const int64_t half = fftSize_ / 2;
  const double n = static_cast<double>(fftSize_);
  const double rate = static_cast<double>(rateHz);
  bandLow_ = RoundHalfUp(kBandLowHz * n / rate);
  bandHigh_ = std::min<int64_t>(half, RoundHalfUp(kBandHighHz * n / rate));

  const uint64_t size = static_cast<uint64_t>(fftSize_);
  const uint64_t bins = static_cast<uint64_t>(half);
  const uint64_t band = static_cast<uint64_t>(bandHigh_);
  if (!MakeFftWindow(FftWindowKind::kHamming, size, &window_) || !frame_.Allocate(size) ||
      !power_.Allocate(bins) || !excitation_.Allocate(bins) || !gain_.Allocate(bins) ||
      !spreading_.Allocate(band * band) || !spreadingSum_.Allocate(band)) {
    return false;
  }
  if (!profiles_.Allocate(channels))
    return false;
  for (uint32_t c = 0; c < channels; ++c) {
    if (!profiles_[c].Allocate(bins))
      return false;
  }

  double* s = spreading_.Data();
  for (int64_t i = 0; i < bandHigh_; ++i) {
    const double fi = static_cast<double>(i) * rate / n;
    const double erb = (kErbA * fi + kErbB) * fi + kErbC;
    for (int64_t j = 0; j < bandHigh_; ++j) {
      const double fj = static_cast<double>(j) * rate / n;
      const double x = kSpreadScale * std::fabs(fj - fi) / erb;
      s[i * bandHigh_ + j] = (1.0 + x) * std::exp(-x);
      spreadingSum_[i] += s[i * bandHigh_ + j];
    }
  }
  for (int64_t k = 0; k < half; ++k)
    gain_[k] = 1.0;
  return true;
}

void NoiseReductionModel::Update(uint16_t percent) {
  if (!fftSize_)
    return;
  reductionDb_ = kFullReductionDb * static_cast<double>(percent) / 100.0;
  const int64_t half = fftSize_ / 2;
  const double* re = frame_.Real();
  const double* im = frame_.Imag();
  double* power = power_.Data();
  double* e = excitation_.Data();
  for (int64_t k = 0; k < half; ++k)
    power[k] = re[k] * re[k] + im[k] * im[k];

  // In the speech band: the power weighted by the auditory spreading around each bin.
  const int64_t lo = bandLow_;
  const int64_t hi = bandHigh_;
  const double* s = spreading_.Data();
  for (int64_t i = lo; i < hi; ++i) {
    const double* row = s + i * hi;
    double sum = 0.0;
    for (int64_t j = 0; j < hi; ++j)
      sum += power[j] * row[j];
    e[i] = sum / spreadingSum_[i];
  }
  // Outside it: the mean power of the bin and its nearest neighbours.
  AverageNeighbours(power, 0, lo, half, e);
  AverageNeighbours(power, hi, half, half, e);
}

void NoiseReductionModel::Cap(uint32_t channel) {
  if (!fftSize_ || channel >= channels_)
    return;
  const int64_t n = fftSize_;
  const int64_t half = n / 2;
  double* re = frame_.Real();
  double* im = frame_.Imag();
  const double* profile = profiles_[channel].Data();
  const double* e = excitation_.Data();
  double* gain = gain_.Data();
  for (int64_t k = 0; k < half; ++k) {
    const double noisePower = profile[k] * profile[k];
    if (noisePower <= 0.0 || reductionDb_ <= 0.0) {
      gain[k] = 1.0;
      continue;
    }
    // How far the bin's surroundings stand above the noise, mapped onto the gate's slope: 0
    // closed (lowered by the full reduction) to 1 open (kept whole). A silent bin stays closed.
    double open = 0.0;
    if (e[k] > 0.0) {
      const double aboveDb = 10.0 * std::log10(e[k] / noisePower);
      open = std::clamp(
          (aboveDb - kClosedAboveProfileDb) / (kOpenAboveProfileDb - kClosedAboveProfileDb), 0.0,
          1.0);
    }
    gain[k] = std::pow(10.0, -reductionDb_ * (1.0 - open) / 20.0);
    re[k] *= gain[k];
    im[k] *= gain[k];
    if (k > 0) {
      re[n - k] *= gain[k];
      im[n - k] *= gain[k];
    }
  }
  fft_.Inverse(re, im);
}
