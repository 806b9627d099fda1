#pragma once

#include <cstdint>

#include "image/format/image_format.h"

// Where the planes of an image format lie and how big they are; the one place of these rules for
// buffers, transfers and fills. Sizes saturate at UINT64_MAX rather than wrap.

enum class ImagePlane { kMain = 0, kU = 1, kV = 2 };

// Rows and stride of one plane. Main: height rows of the row stride. U and V of formats 9 and 10:
// ChromaRows() rows of their own strides. U of format 11 (interleaved U, V pairs): (even height) /
// 2 rows of the U stride, or of the row stride when the U stride is 0. Other planes: none.
struct PlaneGeometry {
  int64_t rows = 0;
  uint64_t stride = 0;
};
PlaneGeometry GetPlaneGeometry(const LImageFormat& format, ImagePlane plane);

// Bytes of the main plane: row stride x height, for format 11 x the even height (its chroma plane
// starts after an even number of rows).
uint64_t MainPlaneBytes(const LImageFormat& format);

// Bytes of the chroma plane(s) together: for formats 9 and 10 ChromaRows() x (U stride + V
// stride), for format 11 its interleaved plane, 0 otherwise.
uint64_t ChromaPlaneBytes(const LImageFormat& format);

// Bytes of all planes: MainPlaneBytes + ChromaPlaneBytes; the main plane alone for height 0.
uint64_t ImageByteSize(const LImageFormat& format);

// Byte offset of a plane from the start of a storage-mode-0 block.
uint64_t PlaneOffset(const LImageFormat& format, ImagePlane plane);

// a x b, saturating at UINT64_MAX; negative counts count as 0.
uint64_t SaturatingMultiply(uint64_t a, int64_t b);
