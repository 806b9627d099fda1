#pragma once

#include <cstdint>

// Process-wide constant tables of the Layer III decoder: built once, on first use, and shared by
// every stream on every thread (the first caller builds them while any others wait); they live
// until the process exits.

inline constexpr int kMpegLayer3LinesPerGranule = 576;
inline constexpr int kMpegLayer3Subbands = 32;
inline constexpr int kMpegLayer3LinesPerSubband = 18;
inline constexpr int kMpegLayer3LongBands = 22;
inline constexpr int kMpegLayer3ShortBands = 13;
// Largest magnitude a Huffman-coded value can take: 15 plus 13 linbits.
inline constexpr int kMpegLayer3MaxQuantized = 8206;
// Largest exponent index of the scalefactor factors 2^(-x/2).
inline constexpr int kMpegLayer3MaxScaleExponent = 64;
// Output samples are integers at this many units per full scale.
inline constexpr float kMpegLayer3OutputScale = 524288.0f;

// Scalefactor band edges (in frequency lines) of one sampling rate: long bands end at 576, short
// bands (per window) at 192.
struct MpegLayer3BandTable {
  int16_t longEdges[kMpegLayer3LongBands + 1];
  int16_t shortEdges[kMpegLayer3ShortBands + 1];
};

struct MpegLayer3Tables {
  // 2^((g - 210) / 4) for the global gain g.
  float gain[256];
  // 2^(-x / 2) for the scalefactor exponent x.
  float scale[kMpegLayer3MaxScaleExponent + 1];
  // |x|^(4/3).
  float power43[kMpegLayer3MaxQuantized + 1];
  // The synthesis window D[i] of the standard times the output scale, for i = 0..511.
  float window[512];
  // Alias-reduction butterflies.
  float aliasCs[8];
  float aliasCa[8];
  // Long-block windows by block type (0 normal, 1 start, 3 stop; 2 unused), 36 values each, folded
  // onto the outputs of the 18-point core as described in mpeg_layer3_imdct.cpp.
  float longWindow[4][36];
  // The 18-point core of the 36-point inverse MDCT, transposed: core[k][j] multiplies input k for
  // output j.
  float longCore[18][18];
  // The 12-point inverse MDCT of short blocks with the short window applied: shortCore[k][i].
  float shortCore[6][12];
  // MPEG-1 intensity stereo: left and right factors for intensity positions 0..6.
  float intensityLeft[7];
  float intensityRight[7];
  // MPEG-2 intensity stereo: io^n for io = 2^-0.25 (row 0) or 2^-0.5 (row 1), n = 0..31.
  float intensityPower[2][32];
};

// The tables, built on the first call.
const MpegLayer3Tables& GetMpegLayer3Tables();

// Band edges for the version index (0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5) and sample-rate index (0..2).
const MpegLayer3BandTable& GetMpegLayer3BandTable(int versionIndex, int sampleRateIndex);
