#pragma once

#include <cstdint>

// The side information of a Layer III frame: where its main data begins and, per granule and
// channel, how that data is coded. Plain data parsed by the decoder of one stream.

inline constexpr int kMpegLayer3BlockShort = 2;

struct MpegLayer3GranuleInfo {
  uint16_t part23Length = 0;  // bits of scalefactors and Huffman data
  uint16_t bigValues = 0;     // pairs in the big-values region (at most 288)
  uint16_t globalGain = 0;
  uint16_t scalefacCompress = 0;  // 4 bits in MPEG-1, 9 bits in MPEG-2/2.5
  uint8_t windowSwitching = 0;
  uint8_t blockType = 0;  // 0 normal, 1 start, 2 short, 3 stop
  uint8_t mixedBlock = 0;
  uint8_t tableSelect[3] = {};
  uint8_t subblockGain[3] = {};
  uint8_t region0Count = 0;
  uint8_t region1Count = 0;
  uint8_t preflag = 0;  // MPEG-1 only; MPEG-2 derives it from scalefacCompress
  uint8_t scalefacScale = 0;
  uint8_t count1Table = 0;
};

struct MpegLayer3SideInfo {
  uint16_t mainDataBegin = 0;
  uint8_t scfsi[2][4] = {};  // MPEG-1: scalefactors shared with granule 0, per band group
  MpegLayer3GranuleInfo granules[2][2];  // [granule][channel]
};

// Bytes of side information: MPEG-1 17 (mono) or 32, MPEG-2/2.5 9 (mono) or 17.
int MpegLayer3SideInfoBytes(bool mpeg1, int channels);

// Parses the side information in `bytes` (MpegLayer3SideInfoBytes long, plus the bit stream's
// padding). Values the standard forbids are made safe: big_values is capped at 288.
void ParseMpegLayer3SideInfo(const uint8_t* bytes,
                             bool mpeg1,
                             int channels,
                             MpegLayer3SideInfo* info);
