#include "audio/stream/silence_source.h"

#include <cstring>

LSilenceSource::LSilenceSource(SourceStatus status)
    : LSoundSourceBase(kRateHz, kDefaultSourceChannels, kDefaultMaxAmplitude) {
  status_ = status;
}

LSilenceSource* LSilenceSource::Shared() {
  // Made once, race-free, on first use; its creation reference belongs to the process and is never
  // given back, so no handle can ever delete it.
  static LSilenceSource* const shared = new LSilenceSource(kSourceSilent);
  return shared;
}

void LSilenceSource::Read(float* out, int64_t frames) {
  if (frames < 1)
    return;
  std::memset(out, 0, static_cast<size_t>(frames) * channels_ * sizeof(float));
}
