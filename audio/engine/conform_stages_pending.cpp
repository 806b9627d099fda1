// Interim definitions of the conversion stages while the effects layer has no channel mixer or
// resampler yet: no conversion is available, so ConformStream leaves the source as it is. This file
// is deleted when the effects layer defines these functions.
#include "audio/engine/conform_stages.h"

bool MakeChannelMixStage(int32_t, LSoundSource&) {
  return false;
}

bool MakeResampleStage(int32_t, LSoundSource&) {
  return false;
}
