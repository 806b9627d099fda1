#pragma once

#include "audio/formats/mp3/mpeg_layer3_tables.h"

// The inverse MDCT of one granule and channel with overlap-add and frequency inversion: 32
// subbands of 18 spectral values become 18 time samples per subband. Long blocks (types 0, 1, 3)
// run an 18-point core (the 36-point transform reduced by its symmetries) and apply the block
// type's window to the core's outputs; short blocks run three windowed 12-point transforms.
// Stateless: the caller keeps the overlap.

// `xr`: the granule in subband order. Subbands from `subbandLimit` on are all zero. `overlap` holds
// the second halves of the previous granule (576 values) and is updated. `samples` receives
// 18 x 32 values, time slot major (samples[t * 32 + sb]).
void MpegLayer3Imdct(const float* xr,
                     int subbandLimit,
                     int blockType,
                     bool mixedBlock,
                     float* overlap,
                     float* samples);
