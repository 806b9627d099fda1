#include "audio/formats/mp3/mpeg_layer3_imdct.h"

#include "audio/formats/mp3/mpeg_layer3_clones.h"
#include "audio/formats/mp3/mpeg_layer3_side_info.h"
#include "core/system/vector_clones.h"

namespace {

constexpr int kN = kMpegLayer3LinesPerSubband;
constexpr int kSb = kMpegLayer3Subbands;
// The long part of a mixed block: its two lowest subbands, transformed with the normal window.
constexpr int kMixedLongSubbands = 2;

// Long block: the 36 outputs x[i] of the transform follow from the 18 core values c[j] = x[9 + j]
// by x[i] = -x[17 - i] (i < 9) and x[18 + i] = x[35 - i] (i < 9).
// Not inlined into the x86-64-v3 copy of MpegLayer3Imdct, where it would be fused.
TARVEL_MP3_AVX2_CLONES __attribute__((noinline)) void LongBlock(const MpegLayer3Tables& t,
                                                                const float* in,
                                                                const float* window,
                                                                float* overlap,
                                                                float* out) {
  float c[kN] = {};
  for (int k = 0; k < kN; ++k) {
    const float v = in[k];
    const float* row = t.longCore[k];
    for (int j = 0; j < kN; ++j)
      c[j] += v * row[j];
  }
  for (int i = 0; i < 9; ++i)
    out[i * kSb] = -c[8 - i] * window[i] + overlap[i];
  for (int i = 9; i < 18; ++i)
    out[i * kSb] = c[i - 9] * window[i] + overlap[i];
  for (int i = 18; i < 27; ++i)
    overlap[i - 18] = c[i - 9] * window[i];
  for (int i = 27; i < 36; ++i)
    overlap[i - 18] = c[44 - i] * window[i];
}

// Short block: windows w = 0..2 of 6 values each, interleaved (in[3k + w]), overlap inside the
// 36-sample block at 6 + 6w.
void ShortBlock(const MpegLayer3Tables& t, const float* in, float* overlap, float* out) {
  float z[36] = {};
  for (int w = 0; w < 3; ++w) {
    float y[12] = {};
    for (int k = 0; k < 6; ++k) {
      const float v = in[3 * k + w];
      const float* row = t.shortCore[k];
      for (int i = 0; i < 12; ++i)
        y[i] += v * row[i];
    }
    for (int i = 0; i < 12; ++i)
      z[6 + 6 * w + i] += y[i];
  }
  for (int i = 0; i < 18; ++i) {
    out[i * kSb] = z[i] + overlap[i];
    overlap[i] = z[18 + i];
  }
}

}  // namespace

TARVEL_VECTOR_CLONES void MpegLayer3Imdct(const float* xr,
                                          int subbandLimit,
                                          int blockType,
                                          bool mixedBlock,
                                          float* overlap,
                                          float* samples) {
  const MpegLayer3Tables& t = GetMpegLayer3Tables();
  if (subbandLimit > kSb)
    subbandLimit = kSb;
  for (int sb = 0; sb < kSb; ++sb) {
    float* ov = overlap + sb * kN;
    float* out = samples + sb;
    if (sb >= subbandLimit) {
      // Silent subband: only the previous granule's tail remains.
      for (int i = 0; i < kN; ++i) {
        out[i * kSb] = ov[i];
        ov[i] = 0.0f;
      }
    } else if (blockType == kMpegLayer3BlockShort && !(mixedBlock && sb < kMixedLongSubbands)) {
      ShortBlock(t, xr + sb * kN, ov, out);
    } else {
      const int windowType = blockType == kMpegLayer3BlockShort ? 0 : blockType;
      LongBlock(t, xr + sb * kN, t.longWindow[windowType], ov, out);
    }
    if (sb & 1) {
      for (int i = 1; i < kN; i += 2)
        out[i * kSb] = -out[i * kSb];
    }
  }
}
