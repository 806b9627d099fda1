#pragma once

#include <cstdint>

// The player window's volume scale: the volume control's level (0..100) against whole dB from
// the maximum down to the minimum in a number of steps; the bottom of the scale is silence
// (-127 dB).
struct PlayerVolumeScale {
  static constexpr int kSilenceDb = -127;

  signed char maximumDb = 0;
  signed char minimumDb = -48;
  int32_t steps = 48;

  // The wide scale of option 0x0008: 0 down to -127 dB in 127 steps.
  static PlayerVolumeScale Wide() { return PlayerVolumeScale{0, -127, 127}; }

  // The control level of a stored "VolumeDB" value (values beyond -127..127 count as those).
  int LevelFromStored(int storedDb) const;
  // The dB of a control level; the bottom of the scale gives kSilenceDb.
  int DbFromLevel(int level) const;
};
