#pragma once

#include <cstdint>

#include "audio/effects/aligned_array.h"
#include "audio/effects/fft.h"
#include "audio/effects/fft_frame.h"
#include "core/text/containers.h"

// The spectral part of the noise reduction applied to incoming dictations: a gate that lowers what
// lies at a channel's steady noise level and leaves what stands clearly above it. It holds the FFT
// of one frame (100 ms), a noise profile per channel (each bin's noise magnitude) and an auditory
// model of the speech band (200 to 4000 Hz): a spreading matrix built from equivalent rectangular
// bandwidths. Update smooths the frame's power over neighbouring frequencies (by the spreading in
// the band, over a few bins outside it), so that a bin is judged with its neighbours rather than
// by its own, noisy, magnitude; Cap compares that excitation with the profile, gives each bin its
// gain and transforms the frame back. The calling process loads, overlaps and accumulates frames
// and fills the profiles. Owned by that process; one thread at a time.
class NoiseReductionModel {
 public:
  // Frame length: rate / kFrameRateDivisor samples, at most kMaxFrameSamples.
  static constexpr int32_t kFrameRateDivisor = 10;
  static constexpr int32_t kMaxFrameSamples = 8192;
  static constexpr double kBandLowHz = 200.0;
  static constexpr double kBandHighHz = 4000.0;
  // How far a bin at the noise level is lowered at strength 100 percent.
  static constexpr double kFullReductionDb = 30.0;
  // Excitation over the noise profile, in dB, at and below which a bin is lowered fully, and at
  // and above which it is kept whole. Noise alone stands about 5.4 dB over a profile taken at the
  // 25th percentile of its levels; speech stands well above the upper edge.
  static constexpr double kClosedAboveProfileDb = 8.0;
  static constexpr double kOpenAboveProfileDb = 14.0;
  // Outside the speech band a bin's power is averaged with this many bins on either side.
  static constexpr int64_t kOutOfBandNeighbours = 3;

  // Builds the transform, window, frame, profiles and the spreading matrix for `rateHz` and
  // `channels`; false when the rate or channel count is not positive or memory is refused.
  [[nodiscard]] bool Init(int32_t rateHz, uint32_t channels);

  // Works out the current frame's excitation; `percent` / 100 is the strength, the share of
  // kFullReductionDb that a bin at the noise level is lowered by.
  void Update(uint16_t percent);
  // Gives each bin of the current frame its gain against the profile of `channel`, and runs the
  // inverse transform (unscaled) on the frame.
  void Cap(uint32_t channel);

  int64_t GetFrameSamples() const { return frameSamples_; }  // M
  int64_t GetFftSize() const { return fftSize_; }            // N
  int64_t GetBandLow() const { return bandLow_; }            // kLo
  int64_t GetBandHigh() const { return bandHigh_; }          // kHi

  const Fft& GetFft() const { return fft_; }
  const double* GetWindow() const { return window_.Data(); }
  FftFrame& GetFrame() { return frame_; }
  // N/2 magnitudes per channel, filled by the analysis pass.
  double* GetProfile(uint32_t channel) { return profiles_[channel].Data(); }
  // The frame's power smoothed over neighbouring bins (Update), N/2 values.
  const double* GetExcitation() const { return excitation_.Data(); }
  // The gains the last Cap gave the bins, N/2 values from 0 to 1.
  const double* GetGains() const { return gain_.Data(); }
  const double* GetSpreading() const { return spreading_.Data(); }

 private:
  Fft fft_;
  int32_t rateHz_ = 0;
  uint32_t channels_ = 0;
  int64_t frameSamples_ = 0;
  int64_t fftSize_ = 0;
  int64_t bandLow_ = 0;
  int64_t bandHigh_ = 0;
  double reductionDb_ = 0.0;
  LAlignedArray<double> window_;
  FftFrame frame_;
  LArray<LAlignedArray<double>> profiles_;
  LAlignedArray<double> power_;
  LAlignedArray<double> excitation_;
  LAlignedArray<double> gain_;
  LAlignedArray<double> spreading_;     // kHi x kHi, row-major
  LAlignedArray<double> spreadingSum_;  // each row's sum, kHi
};
