#pragma once

#include <cstdint>

#include "image/buffer/image_buffer.h"

// One plane of a buffer as a converter walks it: first row, stride and row count, checked before
// the walk against the bytes every row will touch, so that a kernel never reads or writes past a
// plane (a stride shorter than a row, or a plane with too few rows, is refused). Offsets are
// 64-bit.
template <typename Byte>
struct ConvertPlaneOf {
  Byte* first = nullptr;
  uint64_t stride = 0;
  int64_t rows = 0;

  Byte* Row(int64_t row) const { return first + uint64_t(row) * stride; }
};
using ConvertPlane = ConvertPlaneOf<uint8_t>;
using ConstConvertPlane = ConvertPlaneOf<const uint8_t>;

// The plane of `buffer` for reading: true when it has at least `rows` rows of at least `rowBytes`
// bytes each.
bool GetReadPlane(const LImageBuffer& buffer,
                  ImagePlane plane,
                  uint64_t rowBytes,
                  int64_t rows,
                  ConstConvertPlane* out);

// The same for writing; the buffer gets its pixel store first when it has none.
bool GetWritePlane(LImageBuffer& buffer,
                   ImagePlane plane,
                   uint64_t rowBytes,
                   int64_t rows,
                   ConvertPlane* out);

// The three planes of a 4:2:0 picture (formats 9 and 10).
template <typename Byte>
struct PlanarPlanesOf {
  ConvertPlaneOf<Byte> y;
  ConvertPlaneOf<Byte> u;
  ConvertPlaneOf<Byte> v;
};
using PlanarPlanes = PlanarPlanesOf<uint8_t>;
using ConstPlanarPlanes = PlanarPlanesOf<const uint8_t>;

// The planes of a 4:2:0 buffer of its own width and height: a luma row of width bytes and chroma
// rows of (width+1)/2 bytes, (height+1)/2 of them. For reading, and for writing (the buffer gets
// its pixel store first when it has none).
bool GetReadPlanes(const LImageBuffer& buffer, ConstPlanarPlanes* out);
bool GetWritePlanes(LImageBuffer& buffer, PlanarPlanes* out);

// (n + 1) / 2 in 64 bits: chroma samples of n pixels, chroma rows of n rows, pairs of a row.
inline int64_t HalfRoundedUp(int64_t n) {
  return (n + 1) / 2;
}

// True when both buffers have the same width and height.
inline bool SameImageSize(const LImageBuffer& a, const LImageBuffer& b) {
  return a.GetFormat().width == b.GetFormat().width && a.GetFormat().height == b.GetFormat().height;
}
