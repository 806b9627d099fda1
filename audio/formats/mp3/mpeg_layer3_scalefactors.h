#pragma once

#include <cstdint>

#include "audio/formats/mp3/mpeg_layer3_bitstream.h"
#include "audio/formats/mp3/mpeg_layer3_side_info.h"
#include "audio/formats/mp3/mpeg_layer3_tables.h"

// The scalefactors of one granule and channel: per long band, or per short band and window. For
// the right channel under intensity stereo they are the intensity positions, and `longLimit` /
// `shortLimit` hold each position's illegal value (7 in MPEG-1, the largest value its field can
// code in MPEG-2/2.5), which marks a band that is not intensity-coded. Kept per channel by the
// decoder of one stream, since MPEG-1 granule 1 may reuse granule 0's values.
struct MpegLayer3Scalefactors {
  uint8_t longBands[kMpegLayer3LongBands] = {};
  uint8_t shortBands[kMpegLayer3ShortBands][3] = {};
  uint8_t longLimit[kMpegLayer3LongBands] = {};
  uint8_t shortLimit[kMpegLayer3ShortBands][3] = {};
  // MPEG-2/2.5: pre-emphasis derived from scalefac_compress; MPEG-1 copies the side information's.
  uint8_t preflag = 0;
  // MPEG-2/2.5 intensity stereo: bit 0 of the right channel's scalefac_compress.
  uint8_t intensityScale = 0;
};

// Reads the scalefactors of `info` from `stream` into `sf`. MPEG-1: `granule` and `scfsi` (the
// channel's four share flags) decide which band groups granule 1 takes over from granule 0, left in
// `sf` by the previous call. MPEG-2/2.5: `intensityRight` selects the right-channel variant of
// intensity stereo.
void ReadMpegLayer3Scalefactors(MpegLayer3BitStream* stream,
                                const MpegLayer3GranuleInfo& info,
                                bool mpeg1,
                                int granule,
                                const uint8_t* scfsi,
                                bool intensityRight,
                                MpegLayer3Scalefactors* sf);
