/*
 * Reads the input straight into the caller's buffer and scales it there, so the stage holds no
 * samples of its own.
 */
#include "audio/effects/gain_source.h"

#include "audio/effects/stage_input.h"
#include "audio/stream/sample_functions.h"

namespace {

float GainMaxAmplitude(const LSoundSource& input, float gain) {
  // A gain above 1.0 can take samples anywhere, so nothing better than the default is known.
  return gain > 1.0f ? kDefaultMaxAmplitude : StageFormatOf(input).maxAmplitude;
}

}  // namespace

LGainSource::LGainSource(const LSoundSource& input, float gain)
    : LFilterSource(input,
                    StageFormatOf(input).rateHz,
                    StageFormatOf(input).channels,
                    GainMaxAmplitude(input, gain)),
      gain_(gain) {
  if (IsInputUnusable(input))
    status_ = kSourceInputUnusable;
}

void LGainSource::Read(float* out, int64_t frames) {
  if (frames < 1)
    return;
  input_->Read(out, frames);
  // ScaleSamples takes a count of samples, not frames: 100 stereo frames are 200 samples.
  if (gain_ != 1.0f)
    ScaleSamples(out, frames * channels_, gain_);
}
