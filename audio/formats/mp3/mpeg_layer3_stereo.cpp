/*
 * Converts the two coded channels to left and right in place, choosing for each band between plain
 * (mid/side or untouched) and intensity decoding. The choice depends on where the right channel's
 * non-zero values end, searched once for long blocks and separately for each window of short
 * blocks. These searches must finish before any band they cover is converted, because conversion
 * writes to the right channel. Lines must still be in bit-stream band order, since short windows
 * are addressed as consecutive runs.
 */
#include "audio/formats/mp3/mpeg_layer3_stereo.h"

#include "audio/formats/mp3/mpeg_layer3_requantize.h"

namespace {

constexpr float kInverseSqrt2 = 0.70710678118654752f;
constexpr int kMpeg1Positions = 7;

// Holds references and raw pointers to the caller's data, so it must not outlive the call that
// creates it. Its methods clip ranges to `lineCount`, beyond which both channels are zero and
// conversion would change nothing.
class StereoBands {
 public:
  StereoBands(const MpegLayer3StereoMode& mode,
              const MpegLayer3Scalefactors& sf,
              int lineCount,
              float* left,
              float* right)
      : mode_(mode),
        sf_(sf),
        tables_(GetMpegLayer3Tables()),
        lineCount_(lineCount),
        left_(left),
        right_(right) {}

  // Lines [begin, end) as coded: mid/side when it is on, else left alone.
  void Plain(int begin, int end) {
    if (!mode_.midSide)
      return;
    end = end < lineCount_ ? end : lineCount_;
    for (int i = begin; i < end; ++i) {
      const float m = left_[i];
      const float s = right_[i];
      left_[i] = (m + s) * kInverseSqrt2;
      right_[i] = (m - s) * kInverseSqrt2;
    }
  }

  // Lines [begin, end) of an intensity band with position `position` and illegal value `limit`.
  void Intensity(int begin, int end, int position, int limit) {
    // MPEG-1 positions can be read from 4-bit fields and so reach 15; the second test keeps 8 to
    // 15 out of the intensity tables as well as the illegal value 7.
    if (position == limit || (mode_.mpeg1 && position >= kMpeg1Positions)) {
      Plain(begin, end);
      return;
    }
    float kl;
    float kr;
    if (mode_.mpeg1) {
      kl = tables_.intensityLeft[position];
      kr = tables_.intensityRight[position];
    } else {
      const float* power = tables_.intensityPower[sf_.intensityScale];
      // Odd positions attenuate the left channel and even ones the right: position 3 gives kl =
      // power[2] and kr = 1, position 4 gives kl = 1 and kr = power[2].
      kl = position & 1 ? power[(position + 1) / 2] : 1.0f;
      kr = position & 1 ? 1.0f : power[position / 2];
    }
    end = end < lineCount_ ? end : lineCount_;
    for (int i = begin; i < end; ++i) {
      // The left channel carries the signal for both outputs; whatever the right one held is
      // overwritten.
      const float v = left_[i];
      left_[i] = v * kl;
      right_[i] = v * kr;
    }
  }

  // Index of the last non-zero right value in [begin, end), or -1.
  int LastNonZero(int begin, int end) const {
    end = end < lineCount_ ? end : lineCount_;
    for (int i = end - 1; i >= begin; --i) {
      if (right_[i] != 0.0f)
        return i;
    }
    return -1;
  }

 private:
  const MpegLayer3StereoMode& mode_;
  const MpegLayer3Scalefactors& sf_;
  const MpegLayer3Tables& tables_;
  const int lineCount_;
  float* left_;
  float* right_;
};

// Long bands [0, bandEnd) with intensity from the band after the one holding `lastNonZero`. The
// last long band takes the position of the one before it.
void LongBands(StereoBands* s,
               const MpegLayer3Scalefactors& sf,
               const MpegLayer3BandTable& bands,
               int bandEnd,
               int lastNonZero) {
  for (int band = 0; band < bandEnd; ++band) {
    const int begin = bands.longEdges[band];
    const int end = bands.longEdges[band + 1];
    // The band holding the last non-zero value stays plain as a whole. With `lastNonZero` at -1
    // this test never holds, so all bands go to Intensity.
    if (begin <= lastNonZero) {
      s->Plain(begin, end);
      continue;
    }
    // The last band has no transmitted scalefactor. Its own MPEG-2 entries are both 0, so position
    // would equal limit and the band would wrongly count as not intensity-coded.
    const int from = band < kMpegLayer3LongBands - 1 ? band : kMpegLayer3LongBands - 2;
    s->Intensity(begin, end, sf.longBands[from], sf.longLimit[from]);
  }
}

}  // namespace

void ProcessMpegLayer3Stereo(const MpegLayer3StereoMode& mode,
                             const MpegLayer3GranuleInfo& rightInfo,
                             const MpegLayer3Scalefactors& rightSf,
                             const MpegLayer3BandTable& bands,
                             int lineCount,
                             float* left,
                             float* right) {
  StereoBands s(mode, rightSf, lineCount, left, right);
  if (!mode.intensity) {
    s.Plain(0, lineCount);
    return;
  }
  // The right channel's block type decides the band layout used for both channels.
  if (rightInfo.blockType != kMpegLayer3BlockShort) {
    LongBands(&s, rightSf, bands, kMpegLayer3LongBands,
              s.LastNonZero(0, kMpegLayer3LinesPerGranule));
    return;
  }

  const int firstShort = rightInfo.mixedBlock ? kMpegLayer3FirstMixedShortBand : 0;
  bool shortPartSilent = true;
  int lastBand[3];
  for (int w = 0; w < 3; ++w) {
    // Each window has its own boundary; -1 means it is silent, which makes all its short bands
    // candidates for intensity.
    lastBand[w] = -1;
    for (int band = kMpegLayer3ShortBands - 1; band >= firstShort; --band) {
      const int start = bands.shortEdges[band];
      const int width = bands.shortEdges[band + 1] - start;
      const int begin = 3 * start + w * width;
      if (s.LastNonZero(begin, begin + width) >= 0) {
        lastBand[w] = band;
        shortPartSilent = false;
        break;
      }
    }
  }
  if (rightInfo.mixedBlock) {
    int longBands = 0;
    while (longBands < kMpegLayer3LongBands &&
           bands.longEdges[longBands + 1] <= kMpegLayer3MixedLongLines)
      ++longBands;
    // The long part is intensity-coded only when the short part of the right channel is silent.
    const int lastNonZero =
        shortPartSilent ? s.LastNonZero(0, kMpegLayer3MixedLongLines) : kMpegLayer3MixedLongLines;
    // When the short part is not silent, `lastNonZero` is 36. Each long band here begins below
    // that, so all of them are handled as plain.
    LongBands(&s, rightSf, bands, longBands, lastNonZero);
  }
  for (int band = firstShort; band < kMpegLayer3ShortBands; ++band) {
    const int start = bands.shortEdges[band];
    const int width = bands.shortEdges[band + 1] - start;
    // As with long bands, the last short band borrows the position and limit of the one before it,
    // window by window.
    const int from = band < kMpegLayer3ShortBands - 1 ? band : kMpegLayer3ShortBands - 2;
    for (int w = 0; w < 3; ++w) {
      const int begin = 3 * start + w * width;
      if (band <= lastBand[w])
        s.Plain(begin, begin + width);
      else
        s.Intensity(begin, begin + width, rightSf.shortBands[from][w], rightSf.shortLimit[from][w]);
    }
  }
}
