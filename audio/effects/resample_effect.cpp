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
    LSoundSource middle = LSoundSource::Adopt(new LResampleSource(input, 2 * rateHz, mode));
    out = LSoundSource::Adopt(new LResampleSource(middle, rateHz, mode));
  } else {
    out = LSoundSource::Adopt(new LResampleSource(input, rateHz, mode));
  }
  return out;
}
