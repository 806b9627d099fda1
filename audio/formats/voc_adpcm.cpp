/*
 * Decodes two ADPCM codecs of Creative Voice files, one code per call. Each call changes the state
 * that the next one starts from, so codes must be given in file order, with a separate state for
 * each channel.
 */
#include "audio/formats/voc_adpcm.h"

#include <algorithm>

namespace {

constexpr int32_t kMaxShift = 3;
// A magnitude of this much or more raises the shift; 0 lowers it.
constexpr uint32_t kRaiseShiftMagnitude = 5;
// In 256ths: magnitudes 0 to 3 shrink the step to about 0.9, and 4 to 7 grow it by about 1.2 to
// 2.4 times.
constexpr int32_t kStepFactors[8] = {230, 230, 230, 230, 307, 409, 512, 614};
constexpr int32_t kMinStep = 511;
constexpr int32_t kMaxStep = 32767;

}  // namespace

int32_t VocCreativeAdpcmDecode(VocCreativeAdpcmState* state, uint32_t code, uint32_t signBit) {
  // Works as a mask because signBit is a single bit. With signBit 8, code 13 has magnitude 5 and
  // is negative: from reference 128 and shift 0 it gives 123 and raises the shift to 1.
  const uint32_t magnitude = code & (signBit - 1);
  const int32_t delta = int32_t(magnitude) << state->shift;
  const int32_t value = state->reference + ((code & signBit) ? -delta : delta);
  state->reference = std::clamp(value, 0, 255);
  if (magnitude >= kRaiseShiftMagnitude)
    state->shift = std::min(state->shift + 1, kMaxShift);
  else if (magnitude == 0)
    state->shift = std::max(state->shift - 1, 0);
  return state->reference;
}

int32_t Voc16AdpcmDecode(Voc16AdpcmState* state, uint32_t code) {
  const uint32_t magnitude = code & 7;
  // Both products stay far inside 32 bits (32767 x 15 and 32767 x 614).
  const int32_t diff = state->step * int32_t(2 * magnitude + 1) / 8;
  const int32_t value = state->value * 254 / 256 + ((code & 8) ? -diff : diff);
  state->value = std::clamp(value, -32768, 32767);
  state->step = std::clamp(state->step * kStepFactors[magnitude] / 256, kMinStep, kMaxStep);
  return state->value;
}
