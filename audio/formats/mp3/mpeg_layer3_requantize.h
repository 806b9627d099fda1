#pragma once

#include <cstdint>

#include "audio/formats/mp3/mpeg_layer3_scalefactors.h"
#include "audio/formats/mp3/mpeg_layer3_side_info.h"
#include "audio/formats/mp3/mpeg_layer3_tables.h"

// Requantisation: turns the quantised values of one granule and channel into spectral values,
// xr = sign(v) |v|^(4/3) 2^((global_gain - 210) / 4) 2^(-scalefactor terms), in the band order of
// the bit stream (short blocks not yet reordered). Lines from `lineCount` on are zero. Stateless.
void RequantizeMpegLayer3(const int32_t* values,
                          int lineCount,
                          const MpegLayer3GranuleInfo& info,
                          const MpegLayer3Scalefactors& sf,
                          const MpegLayer3BandTable& bands,
                          float* xr);

// Lines of a mixed block that are coded as long bands.
inline constexpr int kMpegLayer3MixedLongLines = 36;
// The first short band of a mixed block.
inline constexpr int kMpegLayer3FirstMixedShortBand = 3;
