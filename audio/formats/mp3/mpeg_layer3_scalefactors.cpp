#include "audio/formats/mp3/mpeg_layer3_scalefactors.h"

#include <cstring>

namespace {

// MPEG-1 scalefactor lengths by scalefac_compress (ISO/IEC 11172-3, 2.4.2.7).
constexpr uint8_t kSlen1[16] = {0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4};
constexpr uint8_t kSlen2[16] = {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3};
// MPEG-1 long-band groups that scfsi applies to.
constexpr int kScfsiGroupEdges[5] = {0, 6, 11, 16, 21};
// Short bands (of 12 with scalefactors) coded with slen1; the rest use slen2.
constexpr int kShortBandsWithSlen1 = 6;
// MPEG-1 mixed blocks: long bands below the switch point, then short bands from this one.
constexpr int kMixedLongBandsMpeg1 = 8;
constexpr int kFirstMixedShortBand = 3;
// MPEG-2/2.5 mixed blocks: long scalefactors before the short ones.
constexpr int kMixedLongBandsMpeg2 = 6;
constexpr uint8_t kMpeg1IllegalPosition = 7;

// MPEG-2/2.5 scalefactors per partition (ISO/IEC 13818-3, table B.4): [variant][block kind][part],
// block kind 0 long, 1 short, 2 mixed. Variants 0-2 are for channels without intensity coding,
// 3-5 for the right channel under intensity stereo.
constexpr uint8_t kPartitionSizes[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},
    {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}},
    {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},
    {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
};

void ReadMpeg1(MpegLayer3BitStream* stream,
               const MpegLayer3GranuleInfo& info,
               int granule,
               const uint8_t* scfsi,
               MpegLayer3Scalefactors* sf) {
  const int slen1 = kSlen1[info.scalefacCompress & 15];
  const int slen2 = kSlen2[info.scalefacCompress & 15];
  sf->preflag = info.preflag;
  memset(sf->longLimit, kMpeg1IllegalPosition, sizeof sf->longLimit);
  memset(sf->shortLimit, kMpeg1IllegalPosition, sizeof sf->shortLimit);
  if (info.blockType == kMpegLayer3BlockShort) {
    int firstShort = 0;
    if (info.mixedBlock) {
      for (int band = 0; band < kMixedLongBandsMpeg1; ++band)
        sf->longBands[band] = uint8_t(stream->Read(slen1));
      firstShort = kFirstMixedShortBand;
    }
    for (int band = firstShort; band < kMpegLayer3ShortBands - 1; ++band) {
      const int slen = band < kShortBandsWithSlen1 ? slen1 : slen2;
      for (int w = 0; w < 3; ++w)
        sf->shortBands[band][w] = uint8_t(stream->Read(slen));
    }
    for (int w = 0; w < 3; ++w)
      sf->shortBands[kMpegLayer3ShortBands - 1][w] = 0;
    return;
  }
  for (int group = 0; group < 4; ++group) {
    if (granule == 1 && scfsi[group])
      continue;  // taken over from granule 0
    const int slen = group < 2 ? slen1 : slen2;
    for (int band = kScfsiGroupEdges[group]; band < kScfsiGroupEdges[group + 1]; ++band)
      sf->longBands[band] = uint8_t(stream->Read(slen));
  }
  sf->longBands[kMpegLayer3LongBands - 1] = 0;
}

void ReadMpeg2(MpegLayer3BitStream* stream,
               const MpegLayer3GranuleInfo& info,
               bool intensityRight,
               MpegLayer3Scalefactors* sf) {
  int slen[4] = {0, 0, 0, 0};
  int variant;
  sf->preflag = 0;
  sf->intensityScale = 0;
  if (intensityRight) {
    sf->intensityScale = uint8_t(info.scalefacCompress & 1);
    int c = info.scalefacCompress >> 1;
    if (c < 180) {
      slen[0] = c / 36;
      slen[1] = (c % 36) / 6;
      slen[2] = c % 6;
      variant = 3;
    } else if (c < 244) {
      c -= 180;
      slen[0] = (c % 64) >> 4;
      slen[1] = (c % 16) >> 2;
      slen[2] = c % 4;
      variant = 4;
    } else {
      c -= 244;
      slen[0] = c / 3;
      slen[1] = c % 3;
      variant = 5;
    }
  } else {
    int c = info.scalefacCompress;
    if (c < 400) {
      slen[0] = (c >> 4) / 5;
      slen[1] = (c >> 4) % 5;
      slen[2] = (c & 15) >> 2;
      slen[3] = c & 3;
      variant = 0;
    } else if (c < 500) {
      c -= 400;
      slen[0] = (c >> 2) / 5;
      slen[1] = (c >> 2) % 5;
      slen[2] = c & 3;
      variant = 1;
    } else {
      c -= 500;
      slen[0] = c / 3;
      slen[1] = c % 3;
      sf->preflag = 1;
      variant = 2;
    }
  }
  const bool isShort = info.blockType == kMpegLayer3BlockShort;
  const int kind = !isShort ? 0 : info.mixedBlock ? 2 : 1;
  memset(sf->longBands, 0, sizeof sf->longBands);
  memset(sf->shortBands, 0, sizeof sf->shortBands);
  memset(sf->longLimit, 0, sizeof sf->longLimit);
  memset(sf->shortLimit, 0, sizeof sf->shortLimit);
  // Long bands are read first (all of them, or those below a mixed block's switch point), then
  // short bands window by window from the first short band.
  const int longCount = !isShort          ? kMpegLayer3LongBands
                        : info.mixedBlock ? kMixedLongBandsMpeg2
                                          : 0;
  int longIndex = 0;
  int shortIndex = info.mixedBlock ? kFirstMixedShortBand * 3 : 0;
  for (int part = 0; part < 4; ++part) {
    const int bits = slen[part];
    const uint8_t limit = uint8_t((1 << bits) - 1);
    for (int n = 0; n < kPartitionSizes[variant][kind][part]; ++n) {
      const uint8_t value = uint8_t(stream->Read(uint32_t(bits)));
      if (longIndex < longCount) {
        if (longIndex < kMpegLayer3LongBands - 1) {
          sf->longBands[longIndex] = value;
          sf->longLimit[longIndex] = limit;
        }
        ++longIndex;
      } else if (shortIndex < (kMpegLayer3ShortBands - 1) * 3) {
        sf->shortBands[shortIndex / 3][shortIndex % 3] = value;
        sf->shortLimit[shortIndex / 3][shortIndex % 3] = limit;
        ++shortIndex;
      }
    }
  }
}

}  // namespace

void ReadMpegLayer3Scalefactors(MpegLayer3BitStream* stream,
                                const MpegLayer3GranuleInfo& info,
                                bool mpeg1,
                                int granule,
                                const uint8_t* scfsi,
                                bool intensityRight,
                                MpegLayer3Scalefactors* sf) {
  if (mpeg1)
    ReadMpeg1(stream, info, granule, scfsi, sf);
  else
    ReadMpeg2(stream, info, intensityRight, sf);
}
