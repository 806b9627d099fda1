/*
 * Converts stored dB to slider levels and back, truncating both ways: on the wide scale -64 gives
 * level 49, which reads -65.
 */
#include "app/playerwindow/player_volume_scale.h"

#include <algorithm>

int PlayerVolumeScale::LevelFromStored(int storedDb) const {
  const int v = std::clamp(storedDb, kSilenceDb, 127);
  return (std::clamp<int>(v, minimumDb, maximumDb) - minimumDb) * 100 / steps;
}

int PlayerVolumeScale::DbFromLevel(int level) const {
  const int d = std::clamp<int>(minimumDb + level * steps / 100, minimumDb, maximumDb);
  return d == minimumDb ? kSilenceDb : d;
}
