#pragma once

#include <cstdint>

#include "audio/formats/ds2/ds2_mode.h"

// The parameters of one DS2 frame as the bit stream carries them.
struct Ds2FrameParameters {
  uint32_t coefficientIndex[kDs2MaxCoefficients] = {};
  uint32_t lagCode[kDs2Subframes] = {};
  uint32_t pitchGainIndex[kDs2Subframes] = {};
  uint64_t pulseIndex[kDs2Subframes] = {};
  uint32_t gainIndex[kDs2Subframes] = {};
  uint32_t amplitudeCode[kDs2Subframes][kDs2MaxPulses] = {};
};

// Turns a pulse-position index into the positions of the mode's pulses (combinatorial number
// system, largest position first). Indexes above the mode's limit are limited to it.
void Ds2PulsePositions(const Ds2Mode& mode, uint64_t index, int32_t* positions);

// The speech decoder of DS2 files: a code-excited linear-prediction decoder in two modes (0:
// 12 kHz, 6: 16 kHz). Its state (bit reader, synthesis filter, excitation history, de-emphasis)
// runs on from frame to frame and block to block, and so does a frame that a block boundary cut in
// two. One per decoding run; one thread.
class Ds2FrameDecoder {
 public:
  Ds2FrameDecoder();

  // Selects the mode of the next frames; false unless `newMode` is 0 or 6. A mode other than the
  // previous one drops a pending partial frame. The mode is remembered even when invalid.
  bool SetMode(int32_t newMode);
  // Decodes one frame of `length` bytes. A shorter piece is kept as a partial frame when none is
  // pending (no output), and completes the pending one when the two make a frame; any other
  // length is refused with false. A full frame drops a pending partial frame. After a decoded
  // frame, GetOutput holds its samples and GetFramesDecoded has grown by one.
  bool DecodeFrame(const uint8_t* bytes, int32_t length);

  int32_t GetMode() const { return mode; }
  // The rate of the last valid mode given (16000 Hz before any).
  int32_t GetRateHz() const { return current_->rateHz; }
  int32_t GetFrameBytes() const { return frameBytes; }
  int32_t GetPartialBytes() const { return partialBytes; }
  int32_t GetFramesDecoded() const { return framesDecoded; }
  // The last frame's samples; GetOutputSamples() of them.
  const int16_t* GetOutput() const { return output; }
  int32_t GetOutputSamples() const { return current_->frameSamples; }

 private:
  // The next `bits` bits, most significant first, of the frame at `frame`.
  uint64_t ReadBits(const uint8_t* frame, int32_t bits);
  void ReadParameters(const uint8_t* frame, Ds2FrameParameters* p);
  void Decode(const uint8_t* frame);
  // Adaptive and fixed excitation of one subframe, which then joins the history.
  void BuildExcitation(const Ds2FrameParameters& p, int32_t subframe, int32_t lag, double* e);
  // The all-pole lattice filter over `count` samples of `e` into `out`.
  void Synthesize(const double* k, const double* e, int32_t count, double* out);

  // Bit reader.
  uint8_t byte_ = 0;
  uint8_t mask_ = 0;
  int32_t frameOffset_ = 0;

  double filterMemory_[kDs2MaxCoefficients] = {};
  double history_[kDs2MaxLag] = {};
  const Ds2Mode* current_;
  double deEmphasis_ = 0;
  int32_t mode = -1;
  int32_t frameBytes;
  int32_t partialBytes = 0;
  int32_t framesDecoded = 0;
  uint8_t partialFrame[kDs2MaxFrameBytes] = {};
  int16_t output[512] = {};
};
