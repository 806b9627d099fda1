#pragma once

#include <cstdint>

#include "audio/effects/aligned_array.h"
#include "audio/effects/fft.h"
#include "audio/effects/fft_frame.h"
#include "core/text/containers.h"

// The spectral part of the noise reduction applied to incoming dictations. It holds the FFT of one
// frame (100 ms), a noise profile per channel and an auditory model of the speech band (200 to
// 4000 Hz): a spreading matrix built from equivalent rectangular bandwidths and a lateral
// inhibition matrix. Update derives a per-bin limit from the frame; Cap lowers every bin whose
// magnitude exceeds the channel's noise profile times that limit and transforms the frame back.
// The calling process loads, overlaps and accumulates frames and fills the profiles. Owned by that
// process; one thread at a time.
class NoiseReductionModel {
 public:
  // Frame length: rate / kFrameRateDivisor samples, at most kMaxFrameSamples.
  static constexpr int32_t kFrameRateDivisor = 10;
  static constexpr int32_t kMaxFrameSamples = 8192;
  static constexpr double kBandLowHz = 200.0;
  static constexpr double kBandHighHz = 4000.0;

  // Builds the transform, window, frame, profiles and the two matrices for `rateHz` and
  // `channels`; false when the rate or channel count is not positive or memory is refused.
  [[nodiscard]] bool Init(int32_t rateHz, uint32_t channels);

  // Computes the limits from the current frame; `percent` / 100 is the strength p.
  void Update(uint16_t percent);
  // Caps the current frame against the profile of `channel` and runs the inverse transform on it.
  void Cap(uint32_t channel);

  int64_t GetFrameSamples() const { return frameSamples_; }  // M
  int64_t GetFftSize() const { return fftSize_; }            // N
  int64_t GetBandLow() const { return bandLow_; }            // kLo
  int64_t GetBandHigh() const { return bandHigh_; }          // kHi

  const Fft& GetFft() const { return fft_; }
  const double* GetWindow() const { return window_.Data(); }
  FftFrame& GetFrame() { return frame_; }
  // N/2 values per channel, filled by the analysis pass.
  double* GetProfile(uint32_t channel) { return profiles_[channel].Data(); }
  const double* GetLimits() const { return limit_.Data(); }
  const double* GetSpreading() const { return spreading_.Data(); }
  const double* GetInhibition() const { return inhibition_.Data(); }

 private:
  Fft fft_;
  int32_t rateHz_ = 0;
  uint32_t channels_ = 0;
  int64_t frameSamples_ = 0;
  int64_t fftSize_ = 0;
  int64_t bandLow_ = 0;
  int64_t bandHigh_ = 0;
  LAlignedArray<double> window_;
  FftFrame frame_;
  LArray<LAlignedArray<double>> profiles_;
  LAlignedArray<double> magnitude_;
  LAlignedArray<double> excitation_;
  LAlignedArray<double> limit_;
  LAlignedArray<double> spreading_;   // kHi x kHi, row-major
  LAlignedArray<double> inhibition_;  // kHi x kHi, row-major
};
