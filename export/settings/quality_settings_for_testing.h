#pragma once

#include <cstdint>

#include "export/settings/export_settings.h"

// The settings of an export into `container` with `video` and `audio` codecs in their quality
// modes (video level 2, sound level 1): for tests of the general containers.
inline ExportSettings QualitySettingsForTesting(uint32_t container,
                                                uint32_t video,
                                                uint32_t audio) {
  ExportSettings settings;
  settings.containerId = container;
  settings.videoCodec = video;
  settings.audioCodec = audio;
  settings.videoRate.useQuality = 1;
  settings.videoRate.qualityLevel = 2;
  settings.audioRate.useQuality = 1;
  settings.audioRate.qualityLevel = 1;
  return settings;
}
