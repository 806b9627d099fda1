#pragma once

#include <cstdint>

// True when the FFmpeg component has an encoder for `codec` (a number of export_codecs.h). Loads
// the component on first use; false when it, its codec library or the look-up is missing, and for
// a number the codec table has no row for.
bool IsFfmpegEncoderAvailable(uint32_t codec);
