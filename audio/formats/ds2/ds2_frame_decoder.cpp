/*
 * Rebuilds 16-bit samples from packed speech frames. Decode unpacks the bit fields, looks up the
 * filter coefficients, then for each subframe works out a lag, lets BuildExcitation mix repeated
 * history with pulses, and passes the result through Synthesize. The history, filter memory and
 * de-emphasis state carry over from frame to frame, so frames must arrive in order. DecodeFrame
 * sits in front and joins a frame delivered in two pieces.
 */
#include "audio/formats/ds2/ds2_frame_decoder.h"

#include <cmath>
#include <cstring>

#include "platform/check/check.h"

namespace {

constexpr int kMaxBinomialN = 72;
constexpr int kMaxBinomialK = kDs2MaxPulses;
constexpr double kDeEmphasis = 0.1;
constexpr double kMaxOutput = 32767.0;

// C(n, k) for n <= 72 and k <= 11, exact in 64 bits (the largest, C(72, 11), is below 2^42).
struct BinomialTable {
  uint64_t c[kMaxBinomialN + 1][kMaxBinomialK + 1] = {};
  constexpr BinomialTable() {
    for (int n = 0; n <= kMaxBinomialN; ++n) {
      c[n][0] = 1;
      // Row 0 keeps zeros after column 0, which makes C(n, k) zero for k > n; the search in
      // Ds2PulsePositions relies on this to stop.
      for (int k = 1; k <= kMaxBinomialK && n > 0; ++k)
        c[n][k] = c[n - 1][k - 1] + c[n - 1][k];
    }
  }
};
constexpr BinomialTable kBinomial;
static_assert(kBinomial.c[72][7] == 1473109704);
static_assert(kBinomial.c[64][11] == 743595781824);

// Rounds halves upwards (2.5 gives 3, -2.5 gives -2). NaN and range are dealt with first because
// converting such values to int16_t is undefined.
int16_t ToSample(double y) {
  double v = std::floor(y + 0.5);
  if (std::isnan(v))
    return 0;
  if (v > kMaxOutput)
    return int16_t(kMaxOutput);
  if (v < -kMaxOutput)
    return int16_t(-kMaxOutput);  // never -32768
  return int16_t(v);
}

}  // namespace

// Reads the index as a sum of binomials: for r pulses left, it takes the largest p with C(p, r) <=
// index, subtracts that and goes on with r - 1. With 7 pulses and index 1, C(7, 7) = 1 gives
// position 7, and the remaining 0 gives 5, 4, 3, 2, 1, 0. No p may exceed kMaxBinomialN.
void Ds2PulsePositions(const Ds2Mode& mode, uint64_t index, int32_t* positions) {
  if (index > mode.maxPulseIndex)
    index = mode.maxPulseIndex;
  int32_t p = mode.pulseSearchStart;
  for (int32_t k = 0; k < mode.pulses; ++k) {
    const int32_t r = mode.pulses - k;
    // C(p, r) is 0 for p < r, so the search always stops.
    while (p > 0 && kBinomial.c[p][r] > index)
      --p;
    positions[k] = p;
    index -= kBinomial.c[p][r];
  }
}

// Frame size is usable before SetMode is called; current_ must be declared ahead of frameBytes,
// which reads it.
Ds2FrameDecoder::Ds2FrameDecoder() : current_(FindDs2Mode(6)), frameBytes(current_->frameBytes) {}

bool Ds2FrameDecoder::SetMode(int32_t newMode) {
  const bool changed = newMode != mode;
  // Stored even when refused, while the previous tables stay in force. Going 6, 3, 6 therefore
  // counts as a change and drops a pending piece.
  mode = newMode;
  const Ds2Mode* found = FindDs2Mode(newMode);
  if (!found)
    return false;
  if (changed)
    partialBytes = 0;
  current_ = found;
  frameBytes = found->frameBytes;
  return true;
}

bool Ds2FrameDecoder::DecodeFrame(const uint8_t* bytes, int32_t length) {
  if (length < 0 || length > frameBytes)
    return false;
  // A whole frame replaces any pending piece.
  if (length == frameBytes) {
    partialBytes = 0;
    Decode(bytes);
    return true;
  }
  if (partialBytes == 0) {
    memcpy(partialFrame, bytes, size_t(length));
    partialBytes = length;
    return true;
  }
  // The second piece must complete the frame exactly; on refusal the first piece is kept.
  if (partialBytes + length != frameBytes)
    return false;
  memcpy(partialFrame + partialBytes, bytes, size_t(length));
  partialBytes = 0;
  Decode(partialFrame);
  return true;
}

uint64_t Ds2FrameDecoder::ReadBits(const uint8_t* frame, int32_t bits) {
  uint64_t value = 0;
  for (int32_t i = 0; i < bits; ++i) {
    // Bits come highest first, and byte_ and mask_ persist between calls so that fields can
    // straddle bytes. From 0xB0, a 3-bit read gives 5 and a 5-bit read then gives 16.
    if (mask_ == 0) {
      // The field widths fill a frame exactly; past its end (never reached) zeros are read.
      byte_ = frameOffset_ < frameBytes ? frame[frameOffset_] : 0;
      ++frameOffset_;
      mask_ = 0x80;
    }
    value = value << 1 | ((byte_ & mask_) ? 1 : 0);
    mask_ >>= 1;
  }
  return value;
}

void Ds2FrameDecoder::ReadParameters(const uint8_t* frame, Ds2FrameParameters* p) {
  const Ds2Mode& m = *current_;
  // mask_ is not reset: it is 0 here only because the previous frame's fields ended on a byte
  // boundary. New field widths must keep that.
  frameOffset_ = 0;
  for (int32_t i = 0; i < m.coefficients; ++i)
    p->coefficientIndex[i] = uint32_t(ReadBits(frame, m.coefficientBits[i]));
  for (int32_t s = 0; s < kDs2Subframes; ++s) {
    p->lagCode[s] = uint32_t(ReadBits(frame, m.lagCodeBits));
    p->pitchGainIndex[s] = uint32_t(ReadBits(frame, m.pitchGainBits));
    p->pulseIndex[s] = ReadBits(frame, m.pulseIndexBits);
    p->gainIndex[s] = uint32_t(ReadBits(frame, m.gainBits));
    for (int32_t k = 0; k < m.pulses; ++k)
      p->amplitudeCode[s][k] = uint32_t(ReadBits(frame, m.amplitudeBits));
  }
  if (m.combinedLagBits > 0) {
    // One value carries all four lag codes: the first absolute, the others relative.
    const uint64_t v = ReadBits(frame, m.combinedLagBits);
    const uint64_t absoluteCodes = uint64_t(m.maxLag - m.minLag + 1);
    const uint64_t relativeCodes = uint64_t(m.relativeLagRange);
    // Mixed-radix digits, lowest first. With 100 absolute and 10 relative codes, 12305 gives 5,
    // then 3, 2 and 1.
    p->lagCode[0] = uint32_t(v % absoluteCodes);
    uint64_t q = v / absoluteCodes;
    for (int32_t s = 1; s < kDs2Subframes; ++s) {
      p->lagCode[s] = uint32_t(q % relativeCodes);
      q /= relativeCodes;
    }
  }
}

void Ds2FrameDecoder::BuildExcitation(const Ds2FrameParameters& p,
                                      int32_t subframe,
                                      int32_t lag,
                                      double* e) {
  const Ds2Mode& m = *current_;
  const int32_t length = m.subframeLength;
  const int32_t history = m.maxLag;
  TARVEL_CHECK(lag >= 1 && lag <= history && length < history);
  // The adaptive part repeats the last `lag` samples of the history; a lag shorter than the
  // subframe repeats that period again.
  const double pitchGain = m.pitchGain[p.pitchGainIndex[subframe]];
  int32_t d = lag;
  for (int32_t i = 0; i < length; ++i) {
    // d stays above i, so only old history is read. With lag 20, samples 0-19 and 20-39 both read
    // the last 20 values; from 40 on, d is 80 and reading starts 40 values back.
    if (i == d)
      d *= 2;
    e[i] = pitchGain * history_[history + i - d];
  }
  int32_t positions[kDs2MaxPulses];
  Ds2PulsePositions(m, p.pulseIndex[subframe], positions);
  const double gain = m.gain[p.gainIndex[subframe]];
  for (int32_t k = 0; k < m.pulses; ++k) {
    // The highest index allowed in mode 6 puts a pulse at 64, just past its 64-sample subframe; it
    // is dropped.
    if (positions[k] < length)
      e[positions[k]] += m.pulseAmplitude[p.amplitudeCode[subframe][k]] * gain;
  }
  // The newest excitation, pulses included, goes to the end for the next subframe's lag to reach.
  // The ranges can overlap, hence memmove.
  memmove(history_, history_ + length, size_t(history - length) * sizeof(double));
  memcpy(history_ + history - length, e, size_t(length) * sizeof(double));
}

void Ds2FrameDecoder::Synthesize(const double* k, const double* e, int32_t count, double* out) {
  const int32_t order = current_->coefficients;
  double* b = filterMemory_;
  for (int32_t n = 0; n < count; ++n) {
    double f = e[n] - k[order - 1] * b[order - 1];
    // A lattice filter, run from the top stage down so that each b[m] is used before it is
    // overwritten. With k = {0.5, 0.25}, b = {2, 4} and input 10, f goes 9, then 8, and b becomes
    // {8, 6}.
    for (int32_t m = order - 2; m >= 0; --m) {
      f -= k[m] * b[m];
      b[m + 1] = b[m] + k[m] * f;
    }
    b[0] = f;
    out[n] = f;
  }
}

void Ds2FrameDecoder::Decode(const uint8_t* frame) {
  const Ds2Mode& m = *current_;
  Ds2FrameParameters p;
  ReadParameters(frame, &p);

  double k[kDs2MaxCoefficients];
  for (int32_t i = 0; i < m.coefficients; ++i)
    k[i] = m.codebook[i * m.codebookColumns + int32_t(p.coefficientIndex[i])];

  double x[kDs2MaxFrameSamples];
  double e[kDs2MaxFrameSamples];
  const int32_t half = m.relativeLagRange / 2;
  int32_t lag = 0;
  for (int32_t s = 0; s < kDs2Subframes; ++s) {
    if (s == 0) {
      lag = m.minLag + int32_t(p.lagCode[0]);
    } else {
      // The codes cover a window around the previous lag, shifted to stay within the limits. With
      // limits 20 and 200 and a range of 16, lag 100 gives 93-108, 195 gives 185-200 and 22 gives
      // 20-35.
      int32_t base = lag > m.maxLag - half ? m.maxLag - m.relativeLagRange + 1 : lag - half + 1;
      if (base < m.minLag)
        base = m.minLag;
      lag = base + int32_t(p.lagCode[s]);
    }
    BuildExcitation(p, s, lag, e);
    Synthesize(k, e, m.subframeLength, x + s * m.subframeLength);
  }

  for (int32_t n = 0; n < m.frameSamples; ++n) {
    // The state stays unrounded and unclipped, so neither error feeds into later samples.
    deEmphasis_ = x[n] + kDeEmphasis * deEmphasis_;
    output[n] = ToSample(deEmphasis_);
  }
  // Ds2FileDecoder compares this count to learn that output is new.
  ++framesDecoded;
}
