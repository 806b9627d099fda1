#pragma once

#include <cstring>

#include "export/settings/export_codecs.h"
#include "export/settings/export_settings.h"

// The settings of a PAL DVD export of title 1 (MPEG-2 at 8000 kbit/s, 192 kbit/s sound) into
// files named "VTS_01_1.VOB", "VTS_01_2.VOB", ...: for tests of the DVD outputs.
inline ExportSettings DvdSettingsForTesting() {
  ExportSettings settings;
  settings.containerId = kContainerDvd;
  settings.dvdVideoCodec = kCodecMpeg2Video;
  settings.dvdVideoBitRate = 8000;
  settings.dvdVideoMaxRate = 9000;
  settings.dvdAudioBitRate = 192;
  settings.dvdPal = 1;
  settings.dvdTitle = 1;
  strcpy(settings.dvdFileNamePattern, "VTS_%02d_%d.VOB");
  return settings;
}
