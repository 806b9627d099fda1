#pragma once

#include <cstdint>

#include "export/settings/export_settings.h"
#include "export/settings/output_stream_params.h"

// The rate, channels and bit rate that an export's sound encoder is opened with, from the stream
// parameters and the source's sound. Pure functions.
struct ExportSoundFormat {
  int32_t rateHz = 0;
  int32_t channels = 0;
  int32_t kbps = 0;  // for all channels
};

// The stream parameters as every caller presets them before GetOutputStreamParams fills what the
// container gives: both rate blocks in quality mode at level 3 with frame rate 10, and 192 kbit/s
// of sound.
OutputStreamParams PresetOutputStreamParams();

// The nearest of the twelve AAC rates (96000 down to 8000); on equal distance the higher one.
int32_t SnapAacSampleRate(int32_t rateHz);

// The sound format for `params` of `settings` and a source of `sourceRateHz` and
// `sourceChannels`: the parameters' rate and channels where they give one (a channel limit caps
// the source's count); for AAC at most 6 channels at an AAC rate; the bit rate per pair of
// channels (from the general block's quality table or bit rate for the general containers, else
// the parameters' bit rate) times the channels, for AAC capped at 4.5 bits per sample.
ExportSoundFormat ComputeExportSoundFormat(const ExportSettings& settings,
                                           const OutputStreamParams& params,
                                           int32_t sourceRateHz,
                                           int32_t sourceChannels);
