/*
 * Turns the first picture of a TIFF held in memory into straight 8-bit RGBA. libtiff pulls its
 * bytes through client procedures that work on one MemoryFile, which lives on the stack of
 * DecodeTiffPicture until the handle is closed. ReadStoredRows gets the first try at the pixels;
 * when it declines or fails, libtiff's own RGBA conversion fills a raster, which is
 * unpremultiplied into the same buffer. Size, format and resolution are recorded after the pixels
 * have succeeded, and DecodeTiff wraps the finished record as an image.
 */
#include "platform/imageio/tiff_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/imageio/codec_libraries.h"
#include "platform/imageio/image_limits.h"

namespace imageio {
namespace {

// The bytes libtiff reads through its client procedures.
struct MemoryFile {
  const uint8_t* data;
  uint64_t size;
  // Stays at or below size, because Read clamps its count and Seek refuses targets past the end;
  // size - position therefore cannot wrap.
  uint64_t position = 0;
};

// Hands out at most what is left, so a read near the end comes back short and one at the end
// returns 0.
tmsize_t Read(thandle_t handle, void* out, tmsize_t length) {
  MemoryFile* f = static_cast<MemoryFile*>(handle);
  if (length < 0)
    return -1;
  const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(length), f->size - f->position);
  std::memcpy(out, f->data + f->position, count);
  f->position += count;
  return static_cast<tmsize_t>(count);
}

// The file is opened for reading, so a write is answered with the error value.
tmsize_t Write(thandle_t, void*, tmsize_t) {
  return -1;
}

toff_t Seek(thandle_t handle, toff_t offset, int whence) {
  MemoryFile* f = static_cast<MemoryFile*>(handle);
  uint64_t base = whence == SEEK_CUR ? f->position : whence == SEEK_END ? f->size : 0;
  // The first test keeps base + offset from wrapping. toff_t is unsigned, so a negative step
  // arrives as a huge number and is refused too. A target equal to size is allowed, and a refused
  // seek leaves the position as it was.
  if (offset > UINT64_MAX - base || base + offset > f->size)
    return static_cast<toff_t>(-1);
  f->position = base + offset;
  return f->position;
}

// The bytes belong to the caller and the MemoryFile to the stack, so there is nothing to release.
int Close(thandle_t) {
  return 0;
}

toff_t Size(thandle_t handle) {
  return static_cast<MemoryFile*>(handle)->size;
}

// Errors and warnings are answered by the empty image; nothing is printed.
int Silent(TIFF*, void*, const char*, const char*, va_list) {
  // Non-zero tells libtiff that the message is handled, which keeps it from going on to the global
  // handler.
  return 1;
}

}  // namespace

namespace {

// Reads 8-bit RGB, RGBA (straight alpha) and grey strips row by row as stored; false when the
// layout is another one or a row cannot be read.
bool ReadStoredRows(const TiffLibrary* tiff,
                    TIFF* tif,
                    uint32_t width,
                    uint32_t height,
                    std::vector<uint8_t>* rgba) {
  uint16_t bits = 0, samples = 0, photometric = 0, planar = PLANARCONFIG_CONTIG;
  uint16_t extraCount = 0;
  uint16_t* extra = nullptr;
  // The defaulted getter supplies the TIFF default for an absent tag, so a file without these tags
  // is judged by what the format implies.
  tiff->TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  tiff->TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  tiff->TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  tiff->TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  // Photometric has no default, so a file without it is left to the other route. Scanline reading
  // works on strips, which rules out tiled files.
  if (!tiff->TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) || bits != 8 ||
      planar != PLANARCONFIG_CONTIG || tiff->TIFFIsTiled(tif)) {
    return false;
  }
  const bool rgb = photometric == PHOTOMETRIC_RGB && (samples == 3 || samples == 4);
  const bool grey = photometric == PHOTOMETRIC_MINISBLACK && (samples == 1 || samples == 2);
  if (!rgb && !grey)
    return false;
  const uint16_t colourSamples = rgb ? 3 : 1;
  const bool alpha = samples > colourSamples;
  // Premultiplied or unspecified alpha is declined here, since the samples are copied unchanged
  // and the result has to be straight.
  if (alpha && (extraCount != 1 || extra[0] != EXTRASAMPLE_UNASSALPHA))
    return false;
  // libtiff writes a whole scanline into the row buffer, so its size must match exactly: 100 RGBA
  // pixels need 400 bytes.
  if (static_cast<uint64_t>(tiff->TIFFScanlineSize64(tif)) != uint64_t{width} * samples)
    return false;
  std::vector<uint8_t> row(uint64_t{width} * samples);
  for (uint32_t y = 0; y < height; ++y) {
    if (tiff->TIFFReadScanline(tif, row.data(), y, 0) != 1)
      return false;
    // The caller must have sized the buffer to width * height * 4. Rows already written when a
    // later one fails are overwritten by the fallback.
    uint8_t* out = rgba->data() + uint64_t{y} * width * 4;
    for (uint32_t x = 0; x < width; ++x, out += 4) {
      const uint8_t* in = row.data() + uint64_t{x} * samples;
      out[0] = in[0];
      out[1] = rgb ? in[1] : in[0];
      out[2] = rgb ? in[2] : in[0];
      out[3] = alpha ? in[colourSamples] : 255;
    }
  }
  return true;
}

}  // namespace

bool DecodeTiffPicture(const uint8_t* data, size_t size, DecodedPicture* picture) {
  *picture = DecodedPicture();
  const TiffLibrary* tiff = Tiff();
  if (!data || size == 0 || !tiff)
    return false;
  MemoryFile file{data, size};
  TIFFOpenOptions* options = tiff->TIFFOpenOptionsAlloc();
  tiff->TIFFOpenOptionsSetErrorHandlerExtR(options, Silent, nullptr);
  tiff->TIFFOpenOptionsSetWarningHandlerExtR(options, Silent, nullptr);
  // No directory, strip or tile that a header declares makes libtiff allocate beyond the budget.
  tiff->TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxDecoderWorkBytes);
  // "m" turns memory mapping off, which is why the map and unmap procedures can be null.
  TIFF* tif = tiff->TIFFClientOpenExt("memory", "rm", &file, Read, Write, Seek, Close, Size,
                                      nullptr, nullptr, options);
  tiff->TIFFOpenOptionsFree(options);
  if (!tif)
    return false;
  uint32_t width = 0, height = 0;
  tiff->TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  tiff->TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  bool done = false;
  if (ImageSizeAllowed(width, height)) {
    picture->bytes.resize(uint64_t{width} * height * 4);
    done = ReadStoredRows(tiff, tif, width, height, &picture->bytes);
    if (!done) {
      std::vector<uint32_t> raster(uint64_t{width} * height);
      // Stops at the first error, so that a truncated strip gives no picture.
      done = tiff->TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT,
                                             1);
      for (uint64_t i = 0; done && i < raster.size(); ++i) {
        // Words of premultiplied R, G, B, A bytes (R lowest): made straight.
        const uint32_t p = raster[i];
        // Example: v = 64 with a = 128 gives (64 * 255 + 64) / 128 = 128. Adding a / 2 rounds to
        // nearest, the minimum catches colours larger than their alpha, and a = 0 skips the
        // division.
        const uint32_t a = p >> 24;
        uint8_t* out = &picture->bytes[i * 4];
        for (int c = 0; c < 3; ++c) {
          const uint32_t v = p >> (8 * c) & 0xFF;
          out[c] =
              static_cast<uint8_t>(a == 0 ? 0 : std::min<uint32_t>(255, (v * 255 + a / 2) / a));
        }
        out[3] = static_cast<uint8_t>(a);
      }
    }
  }
  if (done) {
    float xr = 0, yr = 0;
    uint16_t unit = RESUNIT_INCH;
    tiff->TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (tiff->TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xr) &&
        tiff->TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yr) && unit != RESUNIT_NONE) {
      // Dots per centimetre become dots per inch: 100 turns into 254.
      const double scale = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
      picture->horizontalDpi = xr * scale;
      picture->verticalDpi = yr * scale;
    }
    picture->width = static_cast<int32_t>(width);
    picture->height = static_cast<int32_t>(height);
    picture->channels = PictureChannels::kRgba;
    picture->bytesPerRow = uint64_t{width} * 4;
  } else {
    *picture = DecodedPicture();
  }
  tiff->TIFFClose(tif);
  return done;
}

gfx::Image DecodeTiff(const uint8_t* data, size_t size) {
  DecodedPicture picture;
  if (!DecodeTiffPicture(data, size, &picture))
    return gfx::Image();
  return gfx::Image::FromPixels(picture.bytes.data(), picture.width, picture.height,
                                static_cast<int>(picture.bytesPerRow),
                                gfx::Image::PixelFormat::kRgba8);
}

}  // namespace imageio
