// Colour fills, clearing and alpha flattening of LImageBuffer.

#include "image/buffer/image_buffer.h"

#include <algorithm>
#include <cstring>

#include "core/threads/wait_interface.h"
#include "image/convert/yuv_formulas.h"
#include "image/pixels/pixel_access.h"

namespace {

struct YuvColour {
  uint8_t y;
  uint8_t u;
  uint8_t v;
};

// One pixel's Y, U and V in the format's range and matrix.
YuvColour YuvOfColour(const LImageFormat& format, int32_t r, int32_t g, int32_t b) {
  // The range decides how far luma reaches: white gives 235 in video range but 255 in the full
  // range that Yuvj420 uses.
  const YuvRange range =
      format.formatId == kImageFormatYuvj420 ? YuvRange::kFull : YuvRange::kVideo;
  const YuvCoefficients& k = YuvCoefficientsFor({format.ResolvedYuvMatrix(), range});
  const ChromaPair chroma = ChromaFromSums(k, 1, r, g, b);
  return {LumaFromRgb(k, r, g, b), chroma.u, chroma.v};
}

// Writes the whole stride, padding included, so the memory behind the last row must be a full
// stride long too. An iterator without rows writes nothing.
void FillRows(LRowIterator rows, uint8_t value) {
  for (; rows.HasRow(); rows.Next())
    memset(rows.current, value, rows.stride);
}

}  // namespace

// YUV is filled plane by plane, a colour stored as zero bytes by memset, and the rest by copying
// one finished row down. Only that last way asks `progress`, which may be null.
ImageResult LImageBuffer::Fill(LWaitInterface* progress, uint32_t colour) {
  if (!IsValid() || !HasMemory())
    return ImageResult::kFailed;
  const int32_t id = format_.formatId;
  const int32_t r = int32_t((colour >> 16) & 0xFF);
  const int32_t g = int32_t((colour >> 8) & 0xFF);
  const int32_t b = int32_t(colour & 0xFF);

  if (IsYuvImageFormat(id)) {
    const YuvColour yuv = YuvOfColour(format_, r, g, b);
    if (id == kImageFormatYuyv422) {
      const uint8_t pair[4] = {yuv.y, yuv.u, yuv.y, yuv.v};
      const int64_t pairs = (int64_t(format_.width) + 1) / 2;
      for (LRowIterator rows = GetMainPlaneRows(0); rows.HasRow(); rows.Next()) {
        for (int64_t i = 0; i < pairs; ++i)
          memcpy(rows.current + 4 * i, pair, 4);
      }
      return ImageResult::kDone;
    }
    FillRows(GetMainPlaneRows(0), yuv.y);
    if (id == kImageFormatNv12) {
      const int64_t pairs = (int64_t(format_.width) + 1) / 2;
      for (LRowIterator rows = GetUPlaneRows(0); rows.HasRow(); rows.Next()) {
        for (int64_t i = 0; i < pairs; ++i) {
          rows.current[2 * i] = yuv.u;
          rows.current[2 * i + 1] = yuv.v;
        }
      }
    } else {
      FillRows(GetUPlaneRows(0), yuv.u);
      FillRows(GetVPlaneRows(0), yuv.v);
    }
    return ImageResult::kDone;
  }

  // Packed formats: all-zero pixels are one memset, in a block or row by row.
  if (colour == 0 || (!ImageFormatHasAlpha(id) && (colour & 0xFFFFFF) == 0)) {
    // With separate planes the store's data is the table of plane pointers, so a memset there
    // would wipe the pointers instead of the pixels.
    if (format_.storageMode == kStoragePlanesInBlock)
      memset(store_->GetData(), 0, GetByteSize());
    else
      FillRows(GetMainPlaneRows(0), 0);
    return ImageResult::kDone;
  }
  LRowIterator rows = GetMainPlaneRows(0);
  if (!rows.HasRow())
    return ImageResult::kFailed;
  const PixelWriteFunction write = GetPixelWriteFunction(id);
  const uint32_t access = ImageFormatAccessBytes(id);
  uint8_t* firstRow = rows.current;
  for (int32_t x = 0; x < format_.width; ++x)
    write(firstRow + uint64_t(x) * access, colour);
  const uint64_t rowBytes = std::min<uint64_t>(uint64_t(format_.width) * access, rows.stride);
  // Asks every 500 rows, or about every hundredth of a taller image: 100,000 rows give 1,000. The
  // question comes before the row is written, so a stop at row 500 leaves rows 0 to 499 filled.
  const int64_t checkEvery = std::max<int64_t>(500, format_.height / 100);
  int64_t row = 1;
  for (rows.Next(); rows.HasRow(); rows.Next(), ++row) {
    if (row % checkEvery == 0 && progress && progress->IsCancelled())
      return ImageResult::kCancelled;
    memcpy(rows.current, firstRow, rowBytes);
  }
  return ImageResult::kDone;
}

void LImageBuffer::Clear() {
  if (!IsValid() || !HasMemory())
    return;
  // Zero bytes are not black in YUV, where neutral chroma is 128, so those formats go through
  // Fill.
  if (format_.formatId <= kImageFormatOpaque32 && format_.storageMode == kStoragePlanesInBlock) {
    memset(store_->GetData(), 0, GetByteSize());
    return;
  }
  (void)Fill(nullptr, 0);  // cannot stop without a progress object
}

// Blends the pixels over black in place and makes them opaque. A format without a branch here is
// left unchanged and still reports kDone, while Opaque32 is refused.
ImageResult LImageBuffer::FlattenAlpha() {
  if (!IsValid() || !HasMemory())
    return ImageResult::kFailed;
  const int32_t id = format_.formatId;
  if (id == kImageFormatOpaque32)
    return ImageResult::kFailed;
  if (id == kImageFormatBgra32 || id == kImageFormatRgba32) {
    for (LRowIterator rows = GetMainPlaneRows(0); rows.HasRow(); rows.Next()) {
      for (int32_t x = 0; x < format_.width; ++x) {
        uint8_t* pixel = rows.current + 4 * uint64_t(x);
        const uint32_t alpha = pixel[3];
        if (alpha == 255)
          continue;
        // The added 257 makes full colour come out as the alpha itself: 255 at alpha 128 gives
        // (255 * 32896 + 257) >> 16 = 128, where the bare product would give 127.
        for (int c = 0; c < 3; ++c)
          pixel[c] = uint8_t((pixel[c] * (alpha * 257) + 257) >> 16);
        pixel[3] = 255;
      }
    }
  } else if (id == kImageFormatArgb1555) {
    for (LRowIterator rows = GetMainPlaneRows(0); rows.HasRow(); rows.Next()) {
      for (int32_t x = 0; x < format_.width; ++x) {
        uint8_t* pixel = rows.current + 2 * uint64_t(x);
        // The top bit of the second byte is the alpha. When it is clear the pixel becomes opaque
        // black, whatever its colour bits held.
        if ((pixel[1] & 0x80) == 0) {
          pixel[0] = 0x00;
          pixel[1] = 0x80;
        }
      }
    }
  }
  return ImageResult::kDone;
}
