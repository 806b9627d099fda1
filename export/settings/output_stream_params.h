#pragma once

#include <cstdint>

#include "export/settings/export_settings.h"

// What one export's container gets: its codecs (numbers of export_codecs.h), the rate blocks, the
// sound's bit rate, sample rate and channel count (0: the source's), and whether the codecs'
// configuration travels apart from the data (the container keeps it in its header).
struct OutputStreamParams {
  uint32_t videoCodec = 0;
  uint32_t audioCodec = 0;
  ExportRateBlock videoRate;
  ExportRateBlock audioRate;
  uint32_t audioBitRate = 0;  // kbit/s
  uint32_t sampleRate = 0;    // Hz
  uint8_t channels = 0;
  uint8_t channelLimit = 0;
  uint8_t globalHeader = 0;       // the video codec's configuration is handed to the writer apart
  uint8_t audioGlobalHeader = 0;  // the same for the sound codec
};

// True for the containers whose codecs come from the general block (4, 5, 6, 9, 10, 15-18).
bool IsGeneralContainer(uint32_t containerId);

// Fills `params` for the settings' container. False (and `params` untouched) for container 8 and
// ids above 21.
[[nodiscard]] bool GetOutputStreamParams(const ExportSettings& settings,
                                         OutputStreamParams* params);

// True when the export's video is H.264 (with a user-selected AVI compressor it is not).
bool IsH264Export(const ExportSettings& settings);
