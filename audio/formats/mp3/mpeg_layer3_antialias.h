#pragma once

#include <cstdint>

#include "audio/formats/mp3/mpeg_layer3_tables.h"

// The steps between stereo processing and the inverse MDCT: reordering of short blocks from band
// order into subband order, and the alias-reduction butterflies between neighbouring subbands of
// long blocks. Stateless apart from the reorder table, which a stream builds once for its rate.

// Where each line of a short block comes from: line i of the subband order is line
// reorderTable[i] of the band order (for band b, window w, line j of the band: 3 (start_b + j) + w
// takes 3 start_b + w width_b + j).
void BuildMpegLayer3ReorderTable(const MpegLayer3BandTable& bands, uint16_t* reorderTable);

// Reorders the lines of `xr` from `firstLine` on (0 for short blocks, the end of the long part for
// mixed blocks) with `reorderTable`.
void ReorderMpegLayer3ShortBlock(const uint16_t* reorderTable, int firstLine, float* xr);

// Alias reduction across the subband boundaries 1..boundaryCount (boundary n lies between
// subbands n - 1 and n).
void ReduceMpegLayer3Aliases(int boundaryCount, float* xr);
