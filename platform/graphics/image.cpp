#include "platform/graphics/image.h"

#include <cairo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/graphics/image_scale.h"
#include "platform/graphics/png_decoder.h"

namespace gfx {
namespace {

// Cairo keeps image sizes in ints and strides below 2^31; stay well inside.
constexpr int kMaxDimension = 32767;
// No PNG file we read comes near this size; larger files are refused before reading.
constexpr int64_t kMaxPngFileBytes = int64_t{256} << 20;

uint32_t Premultiply(uint32_t value, uint32_t alpha) {
  return (value * alpha + 127) / 255;
}

// The word 0xAARRGGBB of a straight-alpha colour, premultiplied.
uint32_t PremultipliedWord(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return a << 24 | Premultiply(r, a) << 16 | Premultiply(g, a) << 8 | Premultiply(b, a);
}

}  // namespace

Image::~Image() {
  if (surface_)
    cairo_surface_destroy(surface_);
}

Image::Image(Image&& other) noexcept : surface_(std::exchange(other.surface_, nullptr)) {}

Image& Image::operator=(Image&& other) noexcept {
  if (this != &other) {
    if (surface_)
      cairo_surface_destroy(surface_);
    surface_ = std::exchange(other.surface_, nullptr);
  }
  return *this;
}

Image Image::Create(int width, int height) {
  if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension)
    return Image();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return Image();
  }
  return Image(surface);  // Cairo clears new image surfaces to transparent
}

namespace {

// A Cairo image surface of `format` over outside memory of 32-bit pixels; null when Cairo cannot
// address it (see OverPixels).
cairo_surface_t* SurfaceOverPixels(uint8_t* pixels,
                                   cairo_format_t format,
                                   int width,
                                   int height,
                                   int64_t strideBytes) {
  if (!pixels || width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension ||
      strideBytes < 4 * int64_t{width} || strideBytes % 4 != 0 || strideBytes > INT32_MAX)
    return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels, format, width, height,
                                                                 static_cast<int>(strideBytes));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return surface;
}

}  // namespace

Image Image::OverPixels(uint8_t* pixels, int width, int height, int64_t strideBytes) {
  return Image(SurfaceOverPixels(pixels, CAIRO_FORMAT_ARGB32, width, height, strideBytes));
}

Image Image::OverOpaquePixels(const uint8_t* pixels, int width, int height, int64_t strideBytes) {
  // Cairo takes writable memory; the image is only ever a source, which Cairo reads.
  return Image(SurfaceOverPixels(const_cast<uint8_t*>(pixels), CAIRO_FORMAT_RGB24, width, height,
                                 strideBytes));
}

Image Image::FromPixels(const uint8_t* pixels,
                        int width,
                        int height,
                        int strideBytes,
                        PixelFormat format) {
  if (!pixels || strideBytes < 0 || static_cast<int64_t>(strideBytes) < 4 * int64_t{width})
    return Image();
  Image image = Create(width, height);
  if (image.IsEmpty())
    return image;
  cairo_surface_flush(image.surface_);
  uint8_t* out = cairo_image_surface_get_data(image.surface_);
  const int outStride = cairo_image_surface_get_stride(image.surface_);
  const size_t rowBytes = 4 * static_cast<size_t>(width);
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = pixels + static_cast<size_t>(y) * strideBytes;
    uint8_t* row = out + static_cast<size_t>(y) * outStride;
    if (format == PixelFormat::kRgba8) {
      uint32_t* dst = reinterpret_cast<uint32_t*>(row);
      for (int x = 0; x < width; ++x, src += 4)
        dst[x] = PremultipliedWord(src[3], src[0], src[1], src[2]);
      continue;
    }
    // The other formats already hold this class's byte order: whole rows are copied, then the
    // words that are not yet premultiplied and opaque are mended.
    std::memcpy(row, src, rowBytes);
    if (format == PixelFormat::kPremultipliedNative)
      continue;
    uint32_t* dst = reinterpret_cast<uint32_t*>(row);
    for (int x = 0; x < width; ++x) {
      const uint32_t word = dst[x];
      const uint32_t alpha = word >> 24;
      if (format == PixelFormat::kBgrx8)
        dst[x] = word | 0xFF000000u;
      else if (alpha != 255)
        dst[x] = PremultipliedWord(alpha, word >> 16 & 0xFF, word >> 8 & 0xFF, word & 0xFF);
    }
  }
  cairo_surface_mark_dirty(image.surface_);
  return image;
}

namespace {

// The bytes of a file no larger than kMaxPngFileBytes; empty when it cannot be read.
std::vector<uint8_t> ReadPngFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return bytes;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      st.st_size <= kMaxPngFileBytes) {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0)
        break;
      done += static_cast<size_t>(n);
    }
    bytes.resize(done);
  }
  close(fd);
  return bytes;
}

}  // namespace

Image Image::LoadPng(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadPngFile(path);
  return DecodePng(bytes.data(), bytes.size());
}

Image LoadPngScaled(const std::string& path, int width, int height) {
  const std::vector<uint8_t> bytes = ReadPngFile(path);
  PngPixels pixels;
  if (!DecodePngPixels(bytes.data(), bytes.size(), &pixels))
    return Image();
  if (pixels.width == width && pixels.height == height)
    return Image::FromPixels(pixels.rgba.data(), width, height, 4 * width,
                             Image::PixelFormat::kRgba8);
  // The pixels become an Image's premultiplied words where they lie (a row at a time through a
  // buffer of its own, so that the conversion runs as vector code), and are scaled from there.
  std::vector<uint32_t> words(static_cast<size_t>(pixels.width));
  for (int y = 0; y < pixels.height; ++y) {
    uint8_t* row = pixels.rgba.data() + static_cast<size_t>(y) * 4 * pixels.width;
    for (int x = 0; x < pixels.width; ++x) {
      const uint8_t* from = row + 4 * x;
      words[static_cast<size_t>(x)] = PremultipliedWord(from[3], from[0], from[1], from[2]);
    }
    std::memcpy(row, words.data(), 4 * words.size());
  }
  const Image decoded =
      Image::OverPixels(pixels.rgba.data(), pixels.width, pixels.height, 4 * int64_t{pixels.width});
  return ScaleImage(decoded, width, height);
}

Image Image::DecodePng(const uint8_t* data, size_t size) {
  PngPixels pixels;
  if (!DecodePngPixels(data, size, &pixels))
    return Image();
  return FromPixels(pixels.rgba.data(), pixels.width, pixels.height, 4 * pixels.width,
                    PixelFormat::kRgba8);
}

Image Image::Clone() const {
  if (!surface_)
    return Image();
  cairo_surface_flush(surface_);
  return FromPixels(cairo_image_surface_get_data(surface_), Width(), Height(),
                    cairo_image_surface_get_stride(surface_), PixelFormat::kPremultipliedNative);
}

int Image::Width() const {
  return surface_ ? cairo_image_surface_get_width(surface_) : 0;
}

int Image::Height() const {
  return surface_ ? cairo_image_surface_get_height(surface_) : 0;
}

Rgba8 Image::PixelAt(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= Width() || y >= Height())
    return Rgba8();
  cairo_surface_flush(surface_);
  const uint8_t* row = cairo_image_surface_get_data(surface_) +
                       static_cast<size_t>(y) * cairo_image_surface_get_stride(surface_);
  uint32_t word;
  std::memcpy(&word, row + 4 * static_cast<size_t>(x), 4);
  if (cairo_image_surface_get_format(surface_) == CAIRO_FORMAT_RGB24)
    word |= 0xFF000000u;  // an opaque image's fourth byte is not read
  uint8_t a = word >> 24;
  if (a == 0)
    return Rgba8();
  auto unpremultiply = [a](uint32_t v) {
    return static_cast<uint8_t>(std::min<uint32_t>(255, ((v & 0xff) * 255 + a / 2) / a));
  };
  return Rgba8{unpremultiply(word >> 16), unpremultiply(word >> 8), unpremultiply(word), a};
}

bool Image::WritePng(const std::string& path) const {
  if (!surface_)
    return false;
  std::string temp = path + ".tmp-XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0)
    return false;
  close(fd);
  if (cairo_surface_write_to_png(surface_, temp.c_str()) != CAIRO_STATUS_SUCCESS ||
      std::rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace gfx
