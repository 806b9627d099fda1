/*
 * Prepares requantized lines for the inverse MDCT, with a permutation for short blocks and
 * butterflies across subband boundaries for long ones. The reorder table must be built from the
 * stream's band table before the first short block is reordered.
 */
#include "audio/formats/mp3/mpeg_layer3_antialias.h"

#include <cstring>

#include "audio/formats/mp3/mpeg_layer3_clones.h"

void BuildMpegLayer3ReorderTable(const MpegLayer3BandTable& bands, uint16_t* reorderTable) {
  for (int band = 0; band < kMpegLayer3ShortBands; ++band) {
    const int start = bands.shortEdges[band];
    const int width = bands.shortEdges[band + 1] - start;
    for (int w = 0; w < 3; ++w) {
      for (int j = 0; j < width; ++j)
        reorderTable[3 * (start + j) + w] = uint16_t(3 * start + w * width + j);
    }
  }
}

void ReorderMpegLayer3ShortBlock(const uint16_t* reorderTable, int firstLine, float* xr) {
  // The permutation reads lines that the loop may already have overwritten, so it needs a copy.
  float copy[kMpegLayer3LinesPerGranule];
  memcpy(copy, xr, sizeof copy);
  for (int i = firstLine; i < kMpegLayer3LinesPerGranule; ++i)
    xr[i] = copy[reorderTable[i]];
}

TARVEL_MP3_AVX2_CLONES void ReduceMpegLayer3Aliases(int boundaryCount, float* xr) {
  const MpegLayer3Tables& t = GetMpegLayer3Tables();
  // A full spectrum makes the decoder ask for 576 / 18 + 1 = 33 boundaries, but 32 subbands have
  // only 31 between them.
  if (boundaryCount > kMpegLayer3Subbands - 1)
    boundaryCount = kMpegLayer3Subbands - 1;
  // Local copies, so that the compiler knows that the stores into `xr` leave them alone and can
  // work on eight butterflies at once.
  float cs[8];
  float ca[8];
  memcpy(cs, t.aliasCs, sizeof cs);
  memcpy(ca, t.aliasCa, sizeof ca);
  for (int sb = 1; sb <= boundaryCount; ++sb) {
    float* upper = xr + sb * kMpegLayer3LinesPerSubband;
    float a[8];
    float b[8];
    // Both inputs are loaded before either is stored, as each output needs the two old values.
    for (int i = 0; i < 8; ++i) {
      a[i] = upper[-1 - i];
      b[i] = upper[i];
    }
    for (int i = 0; i < 8; ++i) {
      upper[-1 - i] = a[i] * cs[i] - b[i] * ca[i];
      upper[i] = b[i] * cs[i] + a[i] * ca[i];
    }
  }
}
