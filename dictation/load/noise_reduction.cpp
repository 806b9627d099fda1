#include <algorithm>
#include <cmath>

#include "audio/effects/noise_reduction_model.h"
#include "core/text/containers.h"
#include "core/threads/wait_interface.h"
#include "dictation/load/special_audio_process.h"

namespace {

constexpr int kBuckets = 256;
constexpr int kMinDb = -127;
constexpr int kMaxDb = 127;
// Bin magnitudes are measured as RMS values of the bin's sinusoid.
constexpr double kRmsScale = 0.70710677;
constexpr int64_t kMaxTransform = 8192;
// Strength of the gate (NoiseReductionModel::Update): a bin at the noise level gets the full
// reduction.
constexpr uint16_t kGateStrength = 100;

int LevelDb(double magnitude) {
  if (magnitude <= 0.0)
    return kMinDb;
  const long db = lround(20.0 * std::log10(magnitude));
  return int(std::clamp<long>(db, kMinDb, kMaxDb));
}

// Reads `frames` frames into `out` and zeros the rest of `total`.
void ReadPadded(LSoundSource& source,
                float* out,
                int64_t frames,
                int64_t total,
                uint32_t channels) {
  if (frames > 0)
    source->Read(out, frames);
  std::fill(out + frames * channels, out + total * channels, 0.0f);
}

}  // namespace

int RunNoiseReduction(LWaitInterface* reporter,
                      LSoundSource& source,
                      LSoundSink& sink,
                      int percentile) {
  const int32_t rate = source.GetRate();
  const uint32_t channels = source.GetChannels();
  NoiseReductionModel model;
  if (!model.Init(rate, channels) || model.GetFftSize() > kMaxTransform)
    return 2;
  const int64_t n = model.GetFftSize();
  const int64_t half = n / 2;
  const int64_t hop = n / 4;
  const int64_t start = source->GetPosition();
  const int64_t length = std::max<int64_t>(source->GetLength() - start, 0);
  const double* window = model.GetWindow();
  FftFrame& frame = model.GetFrame();
  const Fft& fft = model.GetFft();

  // Pass 1: a histogram of the whole-dB levels of every bin, per channel.
  LArray<uint32_t> histogram;
  LArray<float> block;
  if (!histogram.Allocate(uint64_t(channels) * half * kBuckets) ||
      !block.Allocate(uint64_t(n) * channels))
    return 2;
  int64_t frames = 0;
  for (int64_t position = 0; position < length; position += n, ++frames) {
    if (reporter && reporter->IsCancelled())
      return 1;
    ReadPadded(source, block.data, std::min(n, length - position), n, channels);
    for (uint32_t c = 0; c < channels; ++c) {
      frame.LoadWindowed(block.data, uint64_t(n), window, channels, c);
      fft.Transform(frame.Real(), frame.Imag());
      uint32_t* bins = histogram.data + uint64_t(c) * half * kBuckets;
      for (int64_t k = 0; k < half; ++k) {
        const double magnitude = std::hypot(frame.Real()[k], frame.Imag()[k]) * kRmsScale;
        ++bins[k * kBuckets + (LevelDb(magnitude) - kMinDb)];
      }
    }
    if (reporter)
      reporter->SetProgress(0.5 * double(position) / double(length));
  }
  // The noise threshold of a bin: the level its running count reaches the percentile at.
  const double target = double(percentile) * double(frames) / 100.0;
  for (uint32_t c = 0; c < channels; ++c) {
    const uint32_t* bins = histogram.data + uint64_t(c) * half * kBuckets;
    double* profile = model.GetProfile(c);
    for (int64_t k = 0; k < half; ++k) {
      int db = kMaxDb;
      double count = 0.0;
      for (int b = 0; b < kBuckets; ++b) {
        count += bins[k * kBuckets + b];
        if (count >= target) {
          db = std::min(b + kMinDb, kMaxDb);
          break;
        }
      }
      profile[k] = std::pow(10.0, db / 20.0) / kRmsScale;
    }
  }
  histogram.Reset();

  // Pass 2: windows of n frames, hop n/4, overlap-added. The window at a step covers the input
  // from three hops back to one hop ahead; the first hop of the accumulator is then complete.
  source->Seek(start);
  LArray<double> accumulator;
  LArray<double> windowSum;
  LArray<float> out;
  if (!accumulator.Allocate(uint64_t(n) * channels) || !windowSum.Allocate(uint64_t(hop)) ||
      !out.Allocate(uint64_t(hop) * channels))
    return 2;
  std::fill(block.data, block.data + n * channels, 0.0f);
  for (int64_t j = 0; j < hop; ++j) {
    for (int64_t m = 0; m < 4; ++m)
      windowSum[j] += window[j + m * hop];
  }
  int64_t consumed = 0;
  int64_t emitted = 0;
  for (int64_t step = 0; emitted < length; ++step) {
    if (reporter && reporter->IsCancelled())
      return 1;
    std::copy(block.data + hop * channels, block.data + n * channels, block.data);
    const int64_t fresh = std::min(hop, length - consumed);
    ReadPadded(source, block.data + (n - hop) * channels, std::max<int64_t>(fresh, 0), hop,
               channels);
    consumed += std::max<int64_t>(fresh, 0);
    for (uint32_t c = 0; c < channels; ++c) {
      frame.LoadWindowed(block.data, uint64_t(n), window, channels, c);
      fft.Transform(frame.Real(), frame.Imag());
      model.Update(kGateStrength);
      model.Cap(c);
      double* acc = accumulator.data + uint64_t(c) * n;
      for (int64_t i = 0; i < n; ++i)
        acc[i] += frame.Real()[i];
    }
    const int64_t first = (step - 3) * hop;  // input frame of the accumulator's start
    if (first >= 0) {
      const int64_t count = std::min(hop, length - emitted);
      for (int64_t f = 0; f < count; ++f) {
        for (uint32_t c = 0; c < channels; ++c) {
          const double value = accumulator[uint64_t(c) * n + f] / windowSum[f];
          out[f * channels + c] = float(std::clamp(value, -1.0, 1.0));
        }
      }
      sink->Write(out.data, count);
      emitted += count;
    }
    for (uint32_t c = 0; c < channels; ++c) {
      double* acc = accumulator.data + uint64_t(c) * n;
      std::copy(acc + hop, acc + n, acc);
      std::fill(acc + n - hop, acc + n, 0.0);
    }
    if (reporter && length > 0)
      reporter->SetProgress(0.5 + 0.5 * double(emitted) / double(length));
  }
  return sink->HasError() ? 2 : 0;
}
