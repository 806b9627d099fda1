#include "audio/effects/resample_effect.h"

#include "audio/effects/half_band_source.h"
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
  } else if (rateHz / kHalfBandFactor >= input.GetRate()) {
    // Doubling by the half-band filter first leaves the polyphase filter a wide transition band,
    // so that 7 taps do what 63 do from the input rate.
    LSoundSource doubled = MakeSource<LHalfBandSource>(input);
    out = MakeSource<LResampleSource>(doubled, rateHz, mode, &ResampleFilterDesign::AfterDoubling);
  } else {
    out = MakeSource<LResampleSource>(input, rateHz, mode);
  }
  return out;
}
