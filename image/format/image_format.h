#pragma once

#include <cstdint>

#include "image/format/pixel_formats.h"
#include "image/format/rational.h"
#include "image/format/yuv_matrix.h"

// How the planes of a buffer's store are found.
inline constexpr int32_t kStoragePlanesInBlock = 0;  // main, U, V plane one after the other
inline constexpr int32_t kStoragePlaneTable = 1;     // the store's data is a table {main, U, V}

// The pixel-format record of an image buffer: format id (pixel_formats.h), size, pixel aspect,
// resolution, plane strides and geometry, and how the planes lie in the store. A plain value that
// any thread may copy; it holds no memory.
//
// Chroma fields are used by the planar formats 9 and 10 only. Format 11 (NV12) keeps its chroma
// strides at 0 and addresses its interleaved U, V plane with the row stride, (height rounded up to
// even) / 2 rows of it.
struct LImageFormat {
  int32_t formatId = kImageFormatNone;
  int32_t width = 0;
  int32_t height = 0;
  LRational aspect;                   // pixel (sample) aspect ratio
  uint32_t horizontalResolution = 0;  // pixels per metre, 0 = unknown; kept for the codecs
  uint32_t verticalResolution = 0;
  uint64_t rowStride = 0;  // bytes from one row of the main plane to the next
  uint64_t uStride = 0;
  uint64_t vStride = 0;
  int32_t uWidth = 0;
  int32_t vWidth = 0;
  int32_t uHeight = 0;
  int32_t vHeight = 0;
  int32_t storageMode = kStoragePlanesInBlock;
  // The colour matrix of YUV pixels (formats 8-11); ignored by the other formats.
  YuvMatrix yuvMatrix = YuvMatrix::kUnspecified;

  // A format of the given id and size with default strides (Set).
  static LImageFormat Make(int32_t id, int32_t width, int32_t height) {
    LImageFormat format;
    format.Set(id, width, height);
    return format;
  }

  // Sets id, width and height, aspect 1/1, zeroes resolutions, strides, plane sizes and storage
  // mode, then the default strides.
  void Set(int32_t id, int32_t newWidth, int32_t newHeight);

  // An id other than -1, width and height at least 1, and for formats 9 and 10 both chroma strides
  // non-zero.
  bool IsValid() const;

  // The default main-plane stride: the width for formats 9 and 10; otherwise the row's bits rounded
  // up to whole bytes and then up to a multiple of 4 (0 for formats without bits, such as 11).
  uint64_t ComputeMainStride() const;

  // Sets the default strides and chroma geometry and returns the row stride. Formats 9 and 10 get
  // row stride = width and chroma planes of ((width+1)/2) x ((height+1)/2) with that stride, no
  // rounding; all zero when width or height is 0. Every other format gets ComputeMainStride() and
  // zero chroma fields.
  uint64_t ComputeStrides();

  // Takes the given strides. Packed formats take `stride` as the row stride and zero every chroma
  // field. Formats 9 and 10 go as ComputePlaneStrides. The storage mode is kept.
  void SetStrides(uint64_t stride, uint64_t newUStride, uint64_t newVStride);

  // Recomputes the plane geometry for given strides. Formats 9 and 10 of non-zero size get chroma
  // planes of ((width+1)/2) x ((height+1)/2), the row stride `stride` (0: the width) and chroma
  // strides as given (0: the chroma width); of zero size, a row stride of 0 and zero chroma fields.
  // Every other format keeps its row stride and gets zero chroma fields. The storage mode is kept.
  void ComputePlaneStrides(uint64_t stride, uint64_t newUStride, uint64_t newVStride);

  // Rounds strides up to a multiple of `alignment` bytes (a power of two; 0 counts as 1). Packed
  // formats get bytes per pixel (ImageFormatAlignedBytesPerPixel) x width rounded up; formats 9 and
  // 10 get their default strides, each rounded up. Chroma geometry is otherwise left alone.
  void SetStrideAlignment(uint32_t alignment);

  // Bytes of the picture: row stride x height, plus for formats 9 and 10 two chroma planes of
  // ((width+1)/2) x chroma rows (ChromaRows) bytes, whatever their strides.
  uint64_t GetPlaneOffsets() const;

  // Turns a non-square pixel aspect into square pixels: with num > den the width becomes width x
  // num / den, with num < den the height becomes height x den / num (truncated), and the aspect
  // becomes 1:1. An equal aspect, a term that is 0 or negative, or a size that would not fit in
  // 32 bits leaves the format unchanged.
  void ReduceAspect();

  // Exchanges every field with `other`.
  void Swap(LImageFormat& other);

  // Whether two formats have the same pixel aspect once both are reduced (16:9 equals 32:18). An
  // aspect with a zero term is missing; it equals only another missing one.
  static bool HasSameAspect(const LImageFormat& a, const LImageFormat& b);

  int32_t GetFormatId() const { return formatId; }
  int32_t GetWidth() const { return width; }
  int32_t GetHeight() const { return height; }

  // Rows of the chroma plane(s): the U height, or (height+1)/2 when it is 0; 0 for a zero height.
  int64_t ChromaRows() const;
  // Height rounded up to even: the rows before format 11's interleaved plane.
  int64_t EvenHeight() const;
  // The matrix YUV pixels of this format are read and written with (ResolveYuvMatrix).
  YuvMatrix ResolvedYuvMatrix() const { return ResolveYuvMatrix(yuvMatrix, width, height); }

  bool operator==(const LImageFormat&) const = default;
};

// Rounds `value` up to a multiple of `alignment` (alignment >= 1).
inline uint64_t RoundUpToMultiple(uint64_t value, uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}
