#pragma once

#include <cstdint>

#include "platform/audiotypes/audio_stream_types.h"

namespace coreaudio {

// The one sample format that output and input units exchange with their clients: interleaved,
// packed, signed 32-bit integers.
audiotypes::StreamDescription Int32StreamFormat(double rateHz, uint32_t channels);

// True when `format` is that format with 1 to `maxChannels` channels at a rate from 1 Hz to 1 MHz.
bool IsInt32StreamFormat(const audiotypes::StreamDescription& format, uint32_t maxChannels);

}  // namespace coreaudio
