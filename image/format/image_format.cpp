/*
 * Computes the strides, plane sizes and aspect of an image format. Set, ComputeStrides and
 * SetStrides all end in ComputePlaneStrides, which fills the chroma fields for planar formats and
 * clears them for the others. The results depend on the id, width and height, so those must be set
 * first.
 */
#include "image/format/image_format.h"

#include <cstdint>
#include <utility>

#include "image/buffer/plane_layout.h"

namespace {

// (width + 1) / 2 for the chroma planes of 4:2:0 formats.
int32_t HalfUp(int32_t size) {
  // Widened to 64 bits so that adding 1 to the largest width cannot overflow; 5 gives 3.
  return int32_t((int64_t(size) + 1) / 2);
}

}  // namespace

// Resets every field to its default first, so no aspect or stride of an earlier format survives.
void LImageFormat::Set(int32_t id, int32_t newWidth, int32_t newHeight) {
  *this = LImageFormat();
  formatId = id;
  width = newWidth;
  height = newHeight;
  ComputeStrides();
}

bool LImageFormat::IsValid() const {
  if (formatId == kImageFormatNone || width < 1 || height < 1)
    return false;
  if (IsPlanarImageFormat(formatId))
    return uStride != 0 && vStride != 0;
  return true;
}

uint64_t LImageFormat::ComputeMainStride() const {
  const uint64_t pixels = width > 0 ? uint64_t(width) : 0;
  if (IsPlanarImageFormat(formatId))
    return pixels;
  // Bits rounded up to whole bytes first, so a 4-bit row of odd width is never a byte short.
  const uint64_t rowBytes = (ImageFormatBitsPerPixel(formatId) * pixels + 7) / 8;
  // At 24 bits per pixel, a width of 5 needs 15 bytes and gets a stride of 16.
  return RoundUpToMultiple(rowBytes, 4);
}

uint64_t LImageFormat::ComputeStrides() {
  if (IsPlanarImageFormat(formatId)) {
    // Zeros ask for the default strides, the plane widths themselves.
    ComputePlaneStrides(0, 0, 0);
  } else {
    rowStride = ComputeMainStride();
    ComputePlaneStrides(rowStride, 0, 0);
  }
  return rowStride;
}

void LImageFormat::SetStrides(uint64_t stride, uint64_t newUStride, uint64_t newVStride) {
  // A packed format takes the stride as given, even 0, whereas for a planar one 0 means the
  // default.
  if (!IsPlanarImageFormat(formatId))
    rowStride = stride;
  ComputePlaneStrides(stride, newUStride, newVStride);
}

void LImageFormat::ComputePlaneStrides(uint64_t stride, uint64_t newUStride, uint64_t newVStride) {
  if (IsPlanarImageFormat(formatId) && width != 0 && height != 0) {
    uWidth = vWidth = HalfUp(width);
    uHeight = vHeight = HalfUp(height);
    rowStride = stride != 0 ? stride : uint64_t(width);
    uStride = newUStride != 0 ? newUStride : uint64_t(uWidth);
    vStride = newVStride != 0 ? newVStride : uint64_t(vWidth);
    return;
  }
  // Only a planar format without a size loses its row stride. A packed one keeps the stride its
  // caller has just set.
  if (IsPlanarImageFormat(formatId))
    rowStride = 0;
  uStride = vStride = 0;
  uWidth = vWidth = uHeight = vHeight = 0;
}

void LImageFormat::SetStrideAlignment(uint32_t alignment) {
  const uint64_t step = alignment == 0 ? 1 : alignment;
  if (IsPlanarImageFormat(formatId)) {
    // Starting again from the plain widths keeps an earlier alignment from adding to this one.
    ComputeStrides();
    rowStride = RoundUpToMultiple(rowStride, step);
    uStride = RoundUpToMultiple(uStride, step);
    vStride = RoundUpToMultiple(vStride, step);
    return;
  }
  const uint64_t pixels = width > 0 ? uint64_t(width) : 0;
  // The 4-byte rounding of ComputeMainStride does not apply here: 5 pixels of 3 bytes with
  // alignment 1 give 15, not 16.
  rowStride = RoundUpToMultiple(ImageFormatAlignedBytesPerPixel(formatId) * pixels, step);
}

uint64_t LImageFormat::GetPlaneOffsets() const {
  const uint64_t size = SaturatingMultiply(rowStride, height);
  if (!IsPlanarImageFormat(formatId))
    return size;
  const uint64_t chromaWidth = (uint64_t(width > 0 ? width : 0) + 1) / 2;
  const uint64_t chroma = SaturatingMultiply(chromaWidth, ChromaRows());
  return size + 2 * chroma;
}

// Makes the pixels square by enlarging one side, never by shrinking the other: 720 wide at 16:15
// becomes 768, and 480 high at 8:9 becomes 540. A missing or negative aspect changes nothing, nor
// does a result too large for 32 bits, which also keeps its aspect. Strides are not recomputed.
void LImageFormat::ReduceAspect() {
  if (aspect.num <= 0 || aspect.den <= 0 || aspect.num == aspect.den)
    return;
  if (aspect.num > aspect.den) {
    const int64_t newWidth = int64_t(width) * aspect.num / aspect.den;
    if (newWidth > INT32_MAX)
      return;
    width = int32_t(newWidth);
  } else {
    const int64_t newHeight = int64_t(height) * aspect.den / aspect.num;
    if (newHeight > INT32_MAX)
      return;
    height = int32_t(newHeight);
  }
  aspect = {1, 1};
}

void LImageFormat::Swap(LImageFormat& other) {
  std::swap(*this, other);
}

int64_t LImageFormat::ChromaRows() const {
  if (height <= 0)
    return 0;
  // A stored chroma height wins; without one, half the height is used, rounded up.
  return uHeight != 0 ? uHeight : (int64_t(height) + 1) / 2;
}

int64_t LImageFormat::EvenHeight() const {
  // Adding 1 and clearing the lowest bit rounds up to even: 5 gives 6, and 6 stays 6.
  return height > 0 ? (int64_t(height) + 1) & ~int64_t(1) : 0;
}

bool LImageFormat::HasSameAspect(const LImageFormat& a, const LImageFormat& b) {
  const bool aMissing = a.aspect.num == 0 || a.aspect.den == 0;
  const bool bMissing = b.aspect.num == 0 || b.aspect.den == 0;
  // An aspect with a zero part counts as missing and equals only another missing one. Without this
  // test, 0/0 would match everything, as both cross products would be 0.
  if (aMissing || bMissing)
    return aMissing && bMissing;
  // Reduced fractions are equal exactly when their cross products are.
  return int64_t(a.aspect.num) * b.aspect.den == int64_t(b.aspect.num) * a.aspect.den;
}
