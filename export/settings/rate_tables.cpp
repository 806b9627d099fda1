/*
 * Turns a codec and a quality level into the figures an encoder is given: a quality value, a sound
 * bit rate, or a video bit rate with its peak. The lookups pass the level through
 * EffectiveQualityLevel before indexing, which keeps large stored levels inside the table columns.
 */
#include "export/settings/rate_tables.h"

#include "export/settings/export_codecs.h"
#include "export/settings/export_settings.h"

namespace {

// Indexed by level, in kbit/s: the rate rises from level 0 to level 4.
constexpr uint32_t kAudioBitRates[kQualityLevelCount] = {64, 128, 160, 192, 320};

struct QualityRow {
  uint32_t codec;
  uint32_t values[kQualityLevelCount];
};

// Values fall with the level for MPEG-4, H.264, VP8 and VP9, where a smaller number means finer
// coding, and rise for Theora and Vorbis.
constexpr QualityRow kQualityRows[] = {
    {kCodecMpeg4, {16, 11, 8, 5, 2}}, {kCodecH264, {50, 37, 28, 23, 17}},
    {kCodecTheora, {0, 3, 6, 8, 10}}, {kCodecVorbis, {0, 3, 6, 8, 10}},
    {kCodecVp8, {45, 30, 20, 10, 4}}, {kCodecVp9, {45, 30, 20, 10, 4}},
};

struct BitRateRow {
  int64_t referencePixels;
  uint32_t kbps[kQualityLevelCount];
};

// Keep the rows in ascending order of referencePixels: the search below takes the last row that
// the frame reaches.
constexpr BitRateRow kBitRateRows[] = {
    {102240, {250, 300, 400, 500, 700}},
    {230400, {400, 500, 700, 900, 1200}},
    {409440, {500, 750, 1000, 1500, 2000}},
    {921600, {1500, 2000, 2500, 3000, 4000}},
    {2073600, {3000, 3500, 4000, 5000, 6000}},
    {3686400, {6000, 8000, 10000, 12000, 14000}},
    {8294400, {14000, 16000, 19000, 22000, 25000}},
};
constexpr int kBitRateRowCount = int(sizeof kBitRateRows / sizeof kBitRateRows[0]);

// The frame rate the bit-rate table is made for: 30000/1001.
constexpr double kReferenceFrameRate = 29.97002997002997;
constexpr double kPeakRateFactor = 1.5;

// Truncates toward zero; a rate outside the u32 range (a negative or absurd frame rate) is held at
// its ends rather than converted out of range.
uint32_t ToKbps(double rate) {
  // Written as a negated comparison so that NaN also gives 0.
  if (!(rate > 0))
    return 0;
  return rate >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(rate);
}

}  // namespace

uint32_t GetQualityForCodec(uint32_t codec, uint32_t qualityLevel) {
  for (const QualityRow& row : kQualityRows)
    if (row.codec == codec)
      return row.values[EffectiveQualityLevel(qualityLevel)];
  return kNoQualityValue;
}

uint32_t GetDefaultAudioBitRate(uint32_t qualityLevel) {
  return kAudioBitRates[EffectiveQualityLevel(qualityLevel)];
}

void GetDefaultVideoBitRate(uint32_t codec,
                            int32_t width,
                            int32_t height,
                            uint32_t qualityLevel,
                            uint32_t* bitRateKbps,
                            uint32_t* maxRateKbps,
                            double frameRate) {
  if (codec != kCodecH263 && codec != kCodecRv20 && codec != kCodecFlv1 && codec != kCodecVp8)
    return;
  // Widened before multiplying, so that large dimensions do not overflow 32 bits.
  const int64_t pixels = int64_t(width) * height;
  // Frames smaller than the second row's take the first; others the largest row they reach.
  int row = 0;
  for (int i = 1; i < kBitRateRowCount; ++i)
    if (kBitRateRows[i].referencePixels <= pixels)
      row = i;
  const BitRateRow& chosen = kBitRateRows[row];
  // VP8 at 1280x720, level 2 and 25 fps: 2500 * 1 * 0.834 gives 2085, and the peak, taken from
  // that truncated value, is 3127.
  const double rate = double(chosen.kbps[EffectiveQualityLevel(qualityLevel)]) *
                      (double(pixels) / double(chosen.referencePixels)) *
                      (frameRate / kReferenceFrameRate);
  *bitRateKbps = ToKbps(rate);
  *maxRateKbps = ToKbps(double(*bitRateKbps) * kPeakRateFactor);
}
