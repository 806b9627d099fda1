#include "audio/effects/resample_effect.h"

#include "audio/effects/resample_source.h"
#include "audio/effects/stage_input.h"

LSoundSource& ResampleEffect::CreateStream(LSoundSource& out, LSoundSource input) {
  if (input.GetRate() == rateHz) {
    out = input;
    return out;
  }
  if (IsInputUnusable(input)) {
    out.Reset();
    return out;
  }
  if (rateHz < input.GetRate() / kTwoStageDivisor && rateHz > 0) {
    LSoundSource middle = MakeSource<LResampleSource>(input, 2 * rateHz, mode);
    out = MakeSource<LResampleSource>(middle, rateHz, mode);
  } else {
    out = MakeSource<LResampleSource>(input, rateHz, mode);
  }
  return out;
}
