/*
 * Lets a stage take its format and a usability verdict from an input handle, treating a null
 * handle and the shared silent source alike as empty.
 */
#include "audio/effects/stage_input.h"

#include "audio/stream/silence_source.h"

namespace {

bool IsEmpty(const LSoundSource& input) {
  return input.Get() == nullptr || input.Get() == LSilenceSource::Shared();
}

}  // namespace

StageFormat StageFormatOf(const LSoundSource& input) {
  if (IsEmpty(input))
    return {kDefaultSourceRateHz, kDefaultSourceChannels, kDefaultMaxAmplitude};
  return {input.GetRate(), input.GetChannels(), input.GetMaxAmplitude()};
}

bool IsInputUnusable(const LSoundSource& input) {
  return IsEmpty(input) || input.GetStatus() != kSourceUsable;
}
