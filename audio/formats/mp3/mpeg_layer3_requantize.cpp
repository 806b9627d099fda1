/*
 * Scales quantised integers to spectral floats one scalefactor band at a time. Each band, or each
 * window of a short band, gets a single factor built from the global gain and its own exponent,
 * and Scale applies it to the band's lines. Long bands come first and short bands after them; a
 * mixed block runs both loops, split at the switch line. The output is cleared up front, so either
 * loop may return as soon as it reaches the end of the coded lines.
 */
#include "audio/formats/mp3/mpeg_layer3_requantize.h"

#include <bit>
#include <cstring>

namespace {

// Pre-emphasis added to the long-band scalefactors when preflag is set (table B.6).
constexpr uint8_t kPretab[kMpegLayer3LongBands] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                   1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};

// Exponents here are sums of unsigned fields, so only the upper end needs clamping to stay inside
// the table.
inline float Factor(const MpegLayer3Tables& t, float gain, int exponent) {
  return gain *
         t.scale[exponent < kMpegLayer3MaxScaleExponent ? exponent : kMpegLayer3MaxScaleExponent];
}

// Requantises lines [begin, end) of `values` with one factor. The sign goes on by flipping the
// sign bit, without a branch: signs are random, and a mispredicted branch per line cost more than
// the rest of the loop.
inline void Scale(const MpegLayer3Tables& t,
                  const int32_t* values,
                  int begin,
                  int end,
                  float factor,
                  float* xr) {
  for (int i = begin; i < end; ++i) {
    const int32_t v = values[i];
    const uint32_t negative = uint32_t(v >> 31);  // all ones when v < 0
    // For v = -3, `negative` is all ones: the XOR gives 2 and subtracting 0xFFFFFFFF gives 3. The
    // magnitude must lie within power43, as the loop does not check it.
    const float magnitude = t.power43[(uint32_t(v) ^ negative) - negative] * factor;
    xr[i] = std::bit_cast<float>(std::bit_cast<uint32_t>(magnitude) ^ (negative & 0x80000000u));
  }
}

}  // namespace

void RequantizeMpegLayer3(const int32_t* values,
                          int lineCount,
                          const MpegLayer3GranuleInfo& info,
                          const MpegLayer3Scalefactors& sf,
                          const MpegLayer3BandTable& bands,
                          float* xr) {
  const MpegLayer3Tables& t = GetMpegLayer3Tables();
  memset(xr, 0, sizeof(float) * kMpegLayer3LinesPerGranule);
  const float gain = t.gain[info.globalGain & 255];
  const int shift = 1 + info.scalefacScale;
  auto clip = [lineCount](int line) { return line < lineCount ? line : lineCount; };

  int longEnd = kMpegLayer3LinesPerGranule;
  int firstShort = 0;
  if (info.blockType == kMpegLayer3BlockShort) {
    longEnd = info.mixedBlock ? kMpegLayer3MixedLongLines : 0;
    firstShort = info.mixedBlock ? kMpegLayer3FirstMixedShortBand : 0;
  }
  for (int band = 0; band < kMpegLayer3LongBands && bands.longEdges[band] < longEnd; ++band) {
    const int begin = bands.longEdges[band];
    int end = bands.longEdges[band + 1];
    if (end > longEnd)
      end = longEnd;
    // Bands ascend, so every later line, short bands included, is already zero.
    if (begin >= lineCount)
      return;
    // Example: with shift 2, scalefactor 4 and preflag set, band 17 gives 2 * (4 + 3) = 14.
    const int exponent = shift * (sf.longBands[band] + (sf.preflag ? kPretab[band] : 0));
    Scale(t, values, begin, clip(end), Factor(t, gain, exponent), xr);
  }
  if (info.blockType != kMpegLayer3BlockShort)
    return;
  for (int band = firstShort; band < kMpegLayer3ShortBands; ++band) {
    const int start = bands.shortEdges[band];
    const int width = bands.shortEdges[band + 1] - start;
    for (int w = 0; w < 3; ++w) {
      // A short band stores its three windows one after another: start 4 and width 4 put window 2
      // at 12 + 8 = 20.
      const int begin = 3 * start + w * width;
      if (begin >= lineCount)
        return;
      const int exponent = 4 * info.subblockGain[w] + shift * sf.shortBands[band][w];
      Scale(t, values, begin, clip(begin + width), Factor(t, gain, exponent), xr);
    }
  }
}
