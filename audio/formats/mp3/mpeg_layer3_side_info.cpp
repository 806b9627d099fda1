/*
 * Unpacks the side information into a freshly reset structure, reading fields strictly in stream
 * order through one bit reader. A field that is skipped or read with the wrong width shifts
 * everything after it. The MPEG version sets the field widths, the granule count and whether share
 * flags and preflag are present.
 */
#include "audio/formats/mp3/mpeg_layer3_side_info.h"

#include "audio/formats/mp3/mpeg_layer3_bitstream.h"

namespace {

constexpr uint16_t kMaxBigValues = 288;

}  // namespace

// The sizes are the sums of the parser's fields. An MPEG-1 granule takes 59 bits per channel, so
// stereo is 9 + 3 + 8 + 4 * 59 = 256 bits, or 32 bytes; MPEG-2 takes 63, so mono is 8 + 1 + 63 =
// 72 bits, or 9 bytes.
int MpegLayer3SideInfoBytes(bool mpeg1, int channels) {
  if (mpeg1)
    return channels == 1 ? 17 : 32;
  return channels == 1 ? 9 : 17;
}

void ParseMpegLayer3SideInfo(const uint8_t* bytes,
                             bool mpeg1,
                             int channels,
                             MpegLayer3SideInfo* info) {
  MpegLayer3BitStream bits(bytes, 0);
  *info = MpegLayer3SideInfo();
  if (mpeg1) {
    info->mainDataBegin = uint16_t(bits.Read(9));
    bits.Skip(channels == 1 ? 5 : 3);  // private bits
    for (int ch = 0; ch < channels; ++ch) {
      for (int group = 0; group < 4; ++group)
        info->scfsi[ch][group] = uint8_t(bits.ReadBit());
    }
  } else {
    info->mainDataBegin = uint16_t(bits.Read(8));
    bits.Skip(channels == 1 ? 1 : 2);
  }
  const int granules = mpeg1 ? 2 : 1;
  for (int gr = 0; gr < granules; ++gr) {
    for (int ch = 0; ch < channels; ++ch) {
      MpegLayer3GranuleInfo& g = info->granules[gr][ch];
      g.part23Length = uint16_t(bits.Read(12));
      g.bigValues = uint16_t(bits.Read(9));
      // 288 pairs are 576 lines, a whole granule.
      if (g.bigValues > kMaxBigValues)
        g.bigValues = kMaxBigValues;
      g.globalGain = uint16_t(bits.Read(8));
      g.scalefacCompress = uint16_t(bits.Read(mpeg1 ? 4 : 9));
      g.windowSwitching = uint8_t(bits.ReadBit());
      // Both branches consume 22 bits. The switched one carries no region counts, which stay zero.
      if (g.windowSwitching) {
        g.blockType = uint8_t(bits.Read(2));
        g.mixedBlock = uint8_t(bits.ReadBit());
        for (int r = 0; r < 2; ++r)
          g.tableSelect[r] = uint8_t(bits.Read(5));
        for (int w = 0; w < 3; ++w)
          g.subblockGain[w] = uint8_t(bits.Read(3));
        // Mixed blocks only exist among short blocks. (A switched block of type 0, which the
        // standard forbids, keeps the implicit regions and is transformed with the normal window.)
        if (g.blockType != kMpegLayer3BlockShort)
          g.mixedBlock = 0;
      } else {
        for (int r = 0; r < 3; ++r)
          g.tableSelect[r] = uint8_t(bits.Read(5));
        g.region0Count = uint8_t(bits.Read(4));
        g.region1Count = uint8_t(bits.Read(3));
      }
      if (mpeg1)
        g.preflag = uint8_t(bits.ReadBit());
      g.scalefacScale = uint8_t(bits.ReadBit());
      g.count1Table = uint8_t(bits.ReadBit());
    }
  }
}
