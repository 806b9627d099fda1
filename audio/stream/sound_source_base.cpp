/*
 * Repairs an impossible format when a source is built, and supplies the defaults for sources that
 * cannot seek, answer queries or grow.
 */
#include "audio/stream/sound_source_base.h"

#include <cerrno>
#include <ctime>

LSoundSourceBase::LSoundSourceBase(int32_t rateHz, uint8_t channels, float maxAmplitude)
    : rate_(rateHz), channels_(channels), maxAmplitude_(maxAmplitude) {
  if (rate_ < 1) {
    rate_ = kDefaultSourceRateHz;
    status_ = kSourceBadFormat;
  }
  // Checked apart from the rate, so a source given 0 Hz and 0 channels has both replaced.
  if (channels_ == 0) {
    channels_ = kDefaultSourceChannels;
    status_ = kSourceBadFormat;
  }
}

void LSoundSourceBase::Seek(int64_t) {}

int32_t LSoundSourceBase::Query(int32_t, void*) {
  return 0;
}

bool LSoundSourceBase::IsGrowing() {
  return false;
}

void LSoundSourceBase::Sleep(uint32_t ms) {
  // nanosleep needs the nanoseconds below one second, hence the split: 1500 ms becomes 1 s and
  // 500,000,000 ns.
  timespec remaining{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // A signal cuts the sleep short: go on sleeping for what is left of it.
  while (nanosleep(&remaining, &remaining) == -1 && errno == EINTR) {
  }
}
