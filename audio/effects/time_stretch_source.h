#pragma once

#include <cstdint>
#include <memory>

#include "audio/effects/aligned_array.h"
#include "audio/effects/fft.h"
#include "audio/effects/fft_frame.h"
#include "audio/stream/filter_source.h"
#include "core/text/containers.h"

// Plays its input faster or slower without changing the pitch: a phase vocoder whose bin phases
// are locked to the nearest spectral peak (so voices keep their shape instead of sounding
// phasey), with the peaks tracked from frame to frame and attacks held back until they are
// centred. Frames of N points (N/8 output hop) are analysed every Ha = speed x N/8 input frames;
// each output sample is the weighted mean of every resynthesised frame that covers it (eight at
// N/8), so that a frame whose phases do not quite continue the last one's is averaged in rather
// than crossfaded to (a two-frame crossfade turns speech at 3x rough and unvoiced).
//
// Positions: with positionsInOutput clear (the player's use) positions and lengths are in frames
// of the input, so a position display and seeking need no conversion; with it set they are in
// frames of the sped-up output, and the length is trunc(input length / speed).
//
// Owned through LSoundSource handles; read on one thread (the player's fill thread). All buffers
// are allocated at construction; Read allocates nothing.
class LTimeStretchSource : public LFilterSource {
 public:
  // Input kept in the ring, in seconds of the input's rate.
  static constexpr int32_t kRingSeconds = 5;
  // Analysis frames per FFT size: the synthesis hop is N / kHopDivisor.
  static constexpr int64_t kHopDivisor = 8;
  // Peaks quieter than this many dB below the frame's loudest bin are ignored.
  static constexpr int32_t kPeakFloorDb = -40;
  // A region whose energy sits this late in the window counts as an attack still to come.
  static constexpr double kTransientThreshold = 0.7;

  LTimeStretchSource(const LSoundSource& input, uint8_t positionsInOutput, double speed);
  ~LTimeStretchSource() override;

  void Read(float* out, int64_t frames) override;
  int64_t GetPosition() override;
  int64_t GetLength() override;
  void Seek(int64_t frame) override;
  int32_t Query(int32_t code, void* io) override;

  // Advances the input by the next analysis hop, analyses the frame there and resynthesises it
  // into the newer frame buffers.
  void ProcessFrame();

  int64_t GetFftSize() const { return fftSize_; }
  int64_t GetSynthesisHop() const { return synthesisHop_; }
  int64_t GetAnalysisHop() const { return analysisHop_; }
  double GetSpeed() const { return speed_; }
  bool IsPositionsInOutput() const { return positionsInOutput_ != 0; }

  // Runs a pending restart without reading, and gives the N frames (interleaved) of the first
  // window analysed after it.
  const float* RestartAndGetWindowForTesting();
  // The analysis transform runs in double precision: its phases and magnitudes pick the peaks,
  // regions and attacks and feed the running synthesis phases, where one rounding can change a
  // decision for good. The resynthesis transform only turns each frame back into samples, so it
  // runs in single precision (twice the values per vector). This switches it to double before
  // the first read, so that the single path's error can be measured against it; false when the
  // memory is refused (the source then stays as it was).
  [[nodiscard]] bool UseDoublePrecisionInverseForTesting();

 private:
  // What one channel carries from frame to frame.
  struct ChannelState {
    FftFrame frames[2];
    // Index of the frame buffer holding the newer frame.
    int32_t newer = 1;
    LAlignedArray<double> previousAnalysisPhase;
    LAlignedArray<double> synthesisPhase;
    LAlignedArray<double> storedFrequency;
    LAlignedArray<double> storedMagnitude;
    LAlignedArray<int32_t> previousPeaks;
    LAlignedArray<int32_t> previousOwner;
    LAlignedArray<uint8_t> transientMark;
    // The latest frames added up, from the newer frame's first sample on (N entries).
    LAlignedArray<double> overlap;
    bool peaksReset = true;
  };

  [[nodiscard]] bool AllocateBuffers();
  // Fills the ring so that the first analysed window is centred on the input's position, and
  // analyses it.
  void Restart();
  // Reads `frames` input frames to ring frame `ringFrame`, in blocks a source accepts.
  void ReadIntoRing(int64_t ringFrame, int64_t frames);
  void ZeroRing(int64_t ringFrame, int64_t frames);
  void ProcessChannel(uint32_t channel);
  void PickPeaks();
  void FindRegions();
  void PlainVocoder(ChannelState& state, double* re, double* im);
  void PeakLockedSynthesis(ChannelState& state, double* re, double* im);
  // Completes the half spectrum X_0..X_(N/2) by conjugate symmetry and transforms it back
  // (unscaled) with `halfFft` on its work arrays zr/zi (N/2 entries each) into the real signal,
  // left in `re`.
  template <typename Real>
  void InverseOfRealSpectrum(const BasicFft<Real>& halfFft,
                             Real* zr,
                             Real* zi,
                             double* re,
                             double* im);

  double speed_;
  uint8_t positionsInOutput_;

  Fft fft_;
  FftSingle halfFft_;  // N/2 points, for the inverse of the real frames
  // The same in double precision, made only by UseDoublePrecisionInverseForTesting.
  Fft doubleHalfFft_;
  int64_t fftSize_ = 0;
  int64_t halfSize_ = 0;
  int64_t synthesisHop_ = 0;
  int64_t analysisHop_ = 0;  // Hs x speed rounded: the hop of the first frame after a restart
  double exactHop_ = 0.0;
  double hopError_ = 0.0;  // what the hops so far fell short of exactHop_ each
  int64_t currentHop_ = 0;
  double outputGain_ = 0.0;
  LAlignedArray<double> hann_;
  // The Hann window and the time-ramped one (i x w[i]) divided by N, and the Hann window times the
  // output gain (N entries each).
  LAlignedArray<double> analysisWindow_;
  LAlignedArray<double> rampWindow_;
  LAlignedArray<double> synthesisWindow_;
  // How many frames cover an output sample, and how many of them lie ahead of it (made before it
  // is output).
  int64_t overlapFrames_ = 0;
  int64_t lookAheadFrames_ = 0;
  // The hops of the look-ahead frames and of the one before them, oldest first.
  LAlignedArray<int64_t> recentHops_;
  // Frames resynthesised since the restart, up to overlapFrames_.
  int64_t framesSinceRestart_ = 0;
  // Per count of frames available (1..overlapFrames_) and hop sample: the factor that turns the
  // frames' sum into the level of one flat frame (overlapFrames_ x Hs entries).
  LAlignedArray<double> overlapScale_;

  std::unique_ptr<float[]> ring_;
  int64_t ringFrames_ = 0;
  int64_t readIndex_ = 0;
  int64_t readAhead_ = 0;
  int64_t outputIndex_ = 0;
  bool needsRestart_ = true;

  // Work arrays shared by the channels (N/2 entries unless noted).
  LAlignedArray<double> magnitude_;
  LAlignedArray<double> phase_;
  LAlignedArray<double> frequency_;
  LAlignedArray<double> unwrapped_;
  LAlignedArray<int32_t> peaks_;
  int32_t peakCount_ = 0;
  LAlignedArray<int32_t> bounds_;  // peakCount + 1 entries used
  LAlignedArray<int32_t> owner_;
  LAlignedArray<double> transient_;
  LAlignedArray<double> peakFrequency_;
  LAlignedArray<double> peakPhase_;
  // The magnitude each bin is resynthesised with.
  LAlignedArray<double> newMagnitude_;
  // The time-ramped spectrum (N entries each) the attack measure needs.
  LAlignedArray<double> rampRe_;
  LAlignedArray<double> rampIm_;
  // The half-size transform's work arrays (N/2 entries each), and the double ones for testing.
  LAlignedArray<float> halfRe_;
  LAlignedArray<float> halfIm_;
  LAlignedArray<double> doubleHalfRe_;
  LAlignedArray<double> doubleHalfIm_;

  LArray<ChannelState> channelState_;
};
