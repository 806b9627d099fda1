#include "platform/imageio/tiff_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <tiffio.h>

#include "platform/imageio/image_limits.h"

namespace imageio {
namespace {

// The bytes libtiff reads through its client procedures.
struct MemoryFile {
  const uint8_t* data;
  uint64_t size;
  uint64_t position = 0;
};

tmsize_t Read(thandle_t handle, void* out, tmsize_t length) {
  MemoryFile* f = static_cast<MemoryFile*>(handle);
  if (length < 0)
    return -1;
  const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(length), f->size - f->position);
  std::memcpy(out, f->data + f->position, count);
  f->position += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t Write(thandle_t, void*, tmsize_t) {
  return -1;
}

toff_t Seek(thandle_t handle, toff_t offset, int whence) {
  MemoryFile* f = static_cast<MemoryFile*>(handle);
  uint64_t base = whence == SEEK_CUR ? f->position : whence == SEEK_END ? f->size : 0;
  if (offset > UINT64_MAX - base || base + offset > f->size)
    return static_cast<toff_t>(-1);
  f->position = base + offset;
  return f->position;
}

int Close(thandle_t) {
  return 0;
}

toff_t Size(thandle_t handle) {
  return static_cast<MemoryFile*>(handle)->size;
}

// Errors and warnings are answered by the empty image; nothing is printed.
int Silent(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

}  // namespace

gfx::Image DecodeTiff(const uint8_t* data, size_t size) {
  if (!data || size == 0)
    return gfx::Image();
  MemoryFile file{data, size};
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, Silent, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Silent, nullptr);
  // No directory, strip or tile that a header declares makes libtiff allocate beyond the budget.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxDecoderWorkBytes);
  TIFF* tif = TIFFClientOpenExt("memory", "rm", &file, Read, Write, Seek, Close, Size, nullptr,
                                nullptr, options);
  TIFFOpenOptionsFree(options);
  if (!tif)
    return gfx::Image();
  uint32_t width = 0, height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  gfx::Image image;
  if (ImageSizeAllowed(width, height)) {
    std::vector<uint32_t> raster(uint64_t{width} * height);
    // Stops at the first error, so that a truncated strip gives no picture.
    if (TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 1)) {
      // The raster holds premultiplied R, G, B, A bytes; the image wants words 0xAARRGGBB.
      for (uint32_t& p : raster) {
        p = (p & 0xFF00FF00u) | (p & 0xFFu) << 16 | (p >> 16 & 0xFFu);
      }
      image = gfx::Image::FromPixels(reinterpret_cast<const uint8_t*>(raster.data()),
                                     static_cast<int>(width), static_cast<int>(height),
                                     static_cast<int>(width * 4),
                                     gfx::Image::PixelFormat::kPremultipliedNative);
    }
  }
  TIFFClose(tif);
  return image;
}

}  // namespace imageio
