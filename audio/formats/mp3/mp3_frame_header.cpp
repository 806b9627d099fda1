/*
 * Decodes the 4 header bytes of a Layer III frame into fields and derives the frame's sizes from
 * them. Parse checks the sync and the layer before it looks anything up in the tables. The derived
 * values are computed from the stored fields on each call, so they mean something only after Parse
 * has returned true.
 */
#include "audio/formats/mp3/mp3_frame_header.h"

#include "audio/formats/mp3/mpeg_layer3_side_info.h"

namespace {

// Layer III bit rates in kbit/s by index (0 free format, 15 forbidden).
constexpr int kBitRatesMpeg1[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                    112, 128, 160, 192, 224, 256, 320, 0};
constexpr int kBitRatesMpeg2[16] = {0,  8,  16, 24,  32,  40,  48,  56,
                                    64, 80, 96, 112, 128, 144, 160, 0};
constexpr int kSampleRates[3] = {44100, 48000, 32000};
// Version index by the two version bits of the header.
constexpr int kVersionByBits[4] = {Mp3FrameHeader::kVersionMpeg25, Mp3FrameHeader::kVersionReserved,
                                   Mp3FrameHeader::kVersionMpeg2, Mp3FrameHeader::kVersionMpeg1};
constexpr int kLayer3Bits = 1;

}  // namespace

bool Mp3FrameHeader::Parse(const uint8_t* bytes) {
  if (!HasSync(bytes))
    return false;
  if (((bytes[1] >> 1) & 3) != kLayer3Bits)
    return false;
  const int bitRateIndex = bytes[2] >> 4;
  const int rateIndex = (bytes[2] >> 2) & 3;
  if (rateIndex > 2)
    return false;
  versionIndex = kVersionByBits[(bytes[1] >> 3) & 3];
  const int kbits =
      versionIndex == kVersionMpeg1 ? kBitRatesMpeg1[bitRateIndex] : kBitRatesMpeg2[bitRateIndex];
  // Entries 0 and 15 are 0 in both tables, so this one test rejects both indexes.
  if (kbits == 0)
    return false;
  bitRate = kbits * 1000;
  protectedByCrc = (bytes[1] & 1) == 0;
  sampleRateIndex = rateIndex;
  padding = (bytes[2] >> 1) & 1;
  mode = bytes[3] >> 6;
  modeExtension = (bytes[3] >> 4) & 3;
  return true;
}

int Mp3FrameHeader::SampleRate() const {
  const int rate = kSampleRates[sampleRateIndex];
  if (versionIndex == kVersionMpeg1)
    return rate;
  return versionIndex == kVersionMpeg2 ? rate / 2 : rate / 4;
}

int Mp3FrameHeader::FrameBytes() const {
  // The product is formed before the division, so only the final quotient is truncated: 144 *
  // 128000 / 44100 gives 417, and a set padding bit makes it 418.
  return SlotFactor() * bitRate / SampleRate() + padding;
}

int Mp3FrameHeader::SideInfoBytes() const {
  return MpegLayer3SideInfoBytes(IsMpeg1(), Channels());
}
