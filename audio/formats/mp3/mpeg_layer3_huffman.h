#pragma once

#include <cstdint>

#include "audio/formats/mp3/mpeg_layer3_bitstream.h"
#include "audio/formats/mp3/mpeg_layer3_side_info.h"

// Huffman decoding of one granule's spectral values. The lookup tables are built from the code
// tables once per process, on first use, and shared by all streams; any thread.

// Decodes the big-values pairs and the count1 quadruples of one granule and channel, reading from
// `stream` up to bit `endBit` (the end of its part2_3 data), into the 576 signed quantised values
// `values`. `longEdges` are the long-band edges of the stream's sampling rate; `versionIndex`
// (0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5) selects the implicit regions of switched blocks. Returns the
// count of lines that may be non-zero (the rest are zeroed); the stream is left at `endBit`.
[[nodiscard]] int DecodeMpegLayer3Spectrum(MpegLayer3BitStream* stream,
                                           uint32_t endBit,
                                           const MpegLayer3GranuleInfo& info,
                                           const int16_t* longEdges,
                                           int versionIndex,
                                           int32_t* values);
