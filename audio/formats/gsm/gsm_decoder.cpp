/*
 * Rebuilds 160 samples from one frame's parameters in three passes. Each sub-block's pulses are
 * added to a scaled, delayed copy of earlier residual; the whole residual then runs through a
 * lattice filter whose coefficients change by segment; de-emphasis and scaling give floats. Every
 * pass continues from memory in the state, so frames must be decoded in stream order.
 */
#include "audio/formats/gsm/gsm_decoder.h"

#include <cstring>

#include "audio/formats/gsm/gsm_arithmetic.h"
#include "audio/formats/gsm/gsm_lar.h"
#include "audio/formats/gsm/gsm_rpe.h"

namespace {

constexpr int32_t kMinLag = 40;
constexpr int32_t kMaxLag = 120;
// Output conversion: the sample moved up to a 2^19 full scale, plus 880/1024 of the previous
// output (de-emphasis).
constexpr int32_t kOutputShift = 5;
constexpr int64_t kDeemphasis = 880;
constexpr float kOutputScale = 1.0f / 524288.0f;

// Rebuilds the short-term residual of one sub-block into state->history[120..159] and then moves
// the history on by one sub-block.
void LongTermSynthesis(GsmDecoderState* state, const GsmSubBlock& sub, int16_t out[40]) {
  int16_t excitation[kGsmSubBlockSamples];
  GsmDecodeExcitation(sub, excitation);
  int16_t lag = sub.nc < kMinLag || sub.nc > kMaxLag ? state->previousLag : int16_t(sub.nc);
  state->previousLag = lag;
  const int16_t gain = kGsmGainLevels[sub.bc & 3];
  int16_t* drp = state->history + GsmDecoderState::kHistorySamples;
  // A lag of at least 40 keeps k - lag below 0, so prediction reads only finished history, and a
  // lag of at most 120 keeps it inside the array.
  for (int32_t k = 0; k < kGsmSubBlockSamples; ++k)
    drp[k] = gsm::Add(excitation[k], gsm::MultR(gain, drp[k - lag]));
  memcpy(out, drp, sizeof(int16_t) * kGsmSubBlockSamples);
  // Source and destination overlap by 80 samples, hence memmove.
  memmove(state->history, state->history + kGsmSubBlockSamples,
          sizeof(int16_t) * GsmDecoderState::kHistorySamples);
}

void ShortTermSynthesis(GsmDecoderState* state,
                        const int16_t rp[kGsmLarCount],
                        const int16_t* in,
                        int32_t count,
                        int16_t* out) {
  int16_t* v = state->v;
  for (int32_t k = 0; k < count; ++k) {
    int16_t sri = in[k];
    // Downward order matters: stage i reads v[i] from the previous sample before stage i - 1
    // overwrites it.
    for (int32_t i = kGsmLarCount - 1; i >= 0; --i) {
      sri = gsm::Sub(sri, gsm::MultR(rp[i], v[i]));
      v[i + 1] = gsm::Add(v[i], gsm::MultR(rp[i], sri));
    }
    out[k] = v[0] = sri;
  }
}

}  // namespace

void GsmDecodeFrame(GsmDecoderState* state, const GsmFrame& frame, float out[kGsmFrameSamples]) {
  int16_t residual[kGsmFrameSamples];
  for (int32_t j = 0; j < kGsmSubBlocks; ++j)
    LongTermSynthesis(state, frame.sub[j], residual + j * kGsmSubBlockSamples);

  // Taken before the flip: the row decoded last time becomes the previous one, and the older row
  // is overwritten.
  int16_t* previous = state->larpp[state->current];
  state->current ^= 1;
  int16_t* current = state->larpp[state->current];
  GsmDecodeLars(frame.larc, current);
  int16_t synthesized[kGsmFrameSamples];
  int32_t start = 0;
  for (int32_t segment = 0; segment < kGsmLarSegments; ++segment) {
    int16_t rp[kGsmLarCount];
    GsmSegmentCoefficients(segment, previous, current, rp);
    ShortTermSynthesis(state, rp, residual + start, kGsmLarSegmentSamples[segment],
                       synthesized + start);
    start += kGsmLarSegmentSamples[segment];
  }

  int64_t previousOut = state->previousOut;
  for (int32_t k = 0; k < kGsmFrameSamples; ++k) {
    // From a zero start, a lone 16384 becomes 524288, output 1.0; a following 0 gives 450560,
    // about 0.86.
    int64_t value =
        (int64_t(synthesized[k]) << kOutputShift) + ((previousOut * kDeemphasis + 512) >> 10);
    previousOut = value;
    out[k] = float(value) * kOutputScale;
  }
  state->previousOut = int32_t(previousOut);
}
