/*
 * Builds settings for the program's own MP4 conversions by overriding a default ExportSettings.
 */
#include "export/settings/export_settings.h"

#include "export/settings/export_codecs.h"

ExportSettings DefaultConversionSettings() {
  ExportSettings settings;
  settings.containerId = kContainerMp4;
  settings.videoCodec = kCodecH264;
  settings.videoRate.useQuality = 1;
  settings.videoRate.qualityLevel = 3;
  settings.audioCodec = kCodecAac;
  settings.audioRate.useQuality = 0;
  settings.audioRate.bitRateKbps = 128;
  // With this set, FillGeneralBlock passes on a channel limit of 0, whatever channelLimit holds.
  settings.keepSourceChannels = 1;
  settings.expectedFrameCount = 0;
  settings.videoRate.frameRate = 0;
  settings.useRateConversion = 0;
  return settings;
}
