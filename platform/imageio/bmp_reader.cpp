/*
 * Decodes uncompressed Windows bitmaps, from a whole file or from an icon entry, into RGBA images.
 * The two entry points differ only in the DibPlace they pass to DecodeDib: where the header
 * starts, where the rows start, and whether a transparency mask is expected. DecodeDib settles the
 * layout first and the pixels second: header, channel masks, palette and row range are worked out
 * and checked before the output is allocated. ByteReader answers 0 past the end, so fields may be
 * read ahead of their range check.
 */
#include "platform/imageio/bmp_reader.h"

#include <bit>
#include <cstdlib>
#include <vector>

#include "platform/imageio/byte_reader.h"
#include "platform/imageio/image_limits.h"

namespace imageio {
namespace {

constexpr uint32_t kCompressionRgb = 0;
constexpr uint32_t kCompressionBitFields = 3;
constexpr uint64_t kFileHeaderSize = 14;

// One channel's bit field: where it sits in a pixel word and how many bits it has.
struct Field {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t maxValue = 0;

  explicit Field(uint32_t m = 0) : mask(m) {
    if (m) {
      shift = std::countr_zero(m);
      maxValue = m >> shift;
    }
  }
  // Scales the field to 0..255, rounding down: 16 in a 5-bit field gives 16 * 255 / 31 = 131. The
  // product is 64-bit because a wide field times 255 overflows 32 bits. A zero mask yields `none`.
  uint8_t Extract(uint32_t pixel, uint8_t none) const {
    if (!maxValue)
      return none;
    return static_cast<uint8_t>(uint64_t{(pixel & mask) >> shift} * 255 / maxValue);
  }
};

// Where the DIB lies in the buffer and how its rows are to be found.
struct DibPlace {
  uint64_t headerOffset = 0;
  uint64_t pixelOffset = 0;  // 0: the rows follow the palette (icon entries)
  bool iconMask = false;
};

gfx::Image DecodeDib(const ByteReader& in, const DibPlace& place) {
  const uint64_t h0 = place.headerOffset;
  const uint32_t headerSize = in.U32(h0);
  int64_t width = 0, height = 0;
  uint32_t bits = 0, compression = kCompressionRgb, colorsUsed = 0;
  uint64_t paletteEntry = 4;
  if (headerSize == 12) {
    width = in.U16(h0 + 4);
    height = static_cast<int16_t>(in.U16(h0 + 6));
    bits = in.U16(h0 + 10);
    paletteEntry = 3;
  } else if (headerSize >= 40 && headerSize <= 124) {
    width = in.I32(h0 + 4);
    height = in.I32(h0 + 8);
    bits = in.U16(h0 + 14);
    compression = in.U32(h0 + 16);
    colorsUsed = in.U32(h0 + 32);
  } else {
    return gfx::Image();
  }
  if (!in.Has(h0, headerSize))
    return gfx::Image();
  const bool topDown = height < 0;
  // The height was widened to 64 bits on reading, so even the lowest 32-bit value has a positive
  // counterpart.
  height = std::llabs(height);
  if (place.iconMask)
    height /= 2;
  if (!ImageSizeAllowed(width, height))
    return gfx::Image();
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return gfx::Image();
  const bool bitFields = compression == kCompressionBitFields;
  if (compression != kCompressionRgb && !(bitFields && (bits == 16 || bits == 32)))
    return gfx::Image();

  // Bit fields sit right after a 40-byte header, inside the longer ones.
  uint64_t afterHeader = h0 + headerSize;
  Field red, green, blue, alpha;
  if (bitFields) {
    red = Field(in.U32(h0 + 40));
    green = Field(in.U32(h0 + 44));
    blue = Field(in.U32(h0 + 48));
    if (headerSize >= 56)
      alpha = Field(in.U32(h0 + 52));
    // With a 40-byte header the three masks are extra bytes, and the palette or rows start behind
    // them.
    if (headerSize == 40)
      afterHeader += 12;
  } else if (bits == 16) {
    red = Field(0x7C00), green = Field(0x03E0), blue = Field(0x001F);
  }

  uint64_t paletteCount = 0;
  if (bits <= 8) {
    // Zero means a full palette, 16 entries for 4 bits.
    paletteCount = colorsUsed ? colorsUsed : uint64_t{1} << bits;
    if (paletteCount > 256)
      return gfx::Image();
  }
  const uint64_t paletteOffset = afterHeader;
  if (!in.Has(paletteOffset, paletteCount * paletteEntry))
    return gfx::Image();
  const uint64_t pixelOffset =
      place.pixelOffset ? place.pixelOffset : paletteOffset + paletteCount * paletteEntry;
  const uint64_t w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
  // Rows are padded to whole 32-bit words: 5 pixels at 24 bits fill 15 bytes and take 16.
  const uint64_t rowBytes = (bits * w + 31) / 32 * 4;
  if (!in.Has(pixelOffset, rowBytes * h))
    return gfx::Image();
  const uint64_t maskOffset = pixelOffset + rowBytes * h;
  const uint64_t maskRowBytes = (w + 31) / 32 * 4;
  // A missing or cut-off mask is no failure; the picture then counts as opaque unless its own
  // alpha is used.
  const bool hasMask = place.iconMask && in.Has(maskOffset, maskRowBytes * h);

  std::vector<uint8_t> rgba(w * h * 4);
  bool anyAlpha = false;
  for (uint64_t y = 0; y < h; ++y) {
    const uint64_t fileRow = topDown ? y : h - 1 - y;
    const uint64_t row = pixelOffset + fileRow * rowBytes;
    uint8_t* out = &rgba[y * w * 4];
    for (uint64_t x = 0; x < w; ++x, out += 4) {
      uint8_t r = 0, g = 0, b = 0, a = 255;
      if (bits <= 8) {
        const uint64_t bitPos = x * bits;
        const uint8_t byte = in.U8(row + bitPos / 8);
        // The leftmost pixel sits in the highest bits: at 4 bits, pixel 0 shifts by 4 and pixel 1
        // by 0. An index past the palette leaves the pixel black.
        const uint32_t index = (byte >> (8 - bits - bitPos % 8)) & ((1u << bits) - 1);
        if (index < paletteCount) {
          const uint64_t p = paletteOffset + index * paletteEntry;
          b = in.U8(p), g = in.U8(p + 1), r = in.U8(p + 2);
        }
      } else if (bits == 24) {
        const uint64_t p = row + x * 3;
        b = in.U8(p), g = in.U8(p + 1), r = in.U8(p + 2);
      } else if (bits == 32 && !bitFields) {
        const uint64_t p = row + x * 4;
        b = in.U8(p), g = in.U8(p + 1), r = in.U8(p + 2);
        // Plain 32-bit files leave the fourth byte unused; icons keep their alpha there.
        if (place.iconMask) {
          a = in.U8(p + 3);
          // One non-zero alpha byte anywhere keeps all of them; if all are 0, the mask loop below
          // overwrites them.
          anyAlpha = anyAlpha || a != 0;
        }
      } else {
        const uint32_t pixel = bits == 16 ? in.U16(row + x * 2) : in.U32(row + x * 4);
        r = red.Extract(pixel, 0), g = green.Extract(pixel, 0), b = blue.Extract(pixel, 0);
        a = alpha.Extract(pixel, 255);
      }
      out[0] = r, out[1] = g, out[2] = b, out[3] = a;
    }
  }
  // An icon's mask marks its transparent pixels, unless 32-bit pixels carry alpha of their own.
  if (place.iconMask && !anyAlpha) {
    for (uint64_t y = 0; y < h; ++y) {
      const uint64_t maskRow = maskOffset + (topDown ? y : h - 1 - y) * maskRowBytes;
      for (uint64_t x = 0; x < w; ++x) {
        const bool transparent = hasMask && (in.U8(maskRow + x / 8) >> (7 - x % 8)) & 1;
        rgba[(y * w + x) * 4 + 3] = transparent ? 0 : 255;
      }
    }
  }
  return gfx::Image::FromPixels(rgba.data(), static_cast<int>(w), static_cast<int>(h),
                                static_cast<int>(w * 4), gfx::Image::PixelFormat::kRgba8);
}

}  // namespace

gfx::Image DecodeBmp(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  if (!in.Has(0, kFileHeaderSize) || in.U8(0) != 'B' || in.U8(1) != 'M')
    return gfx::Image();
  const uint64_t pixelOffset = in.U32(10);
  // Also keeps out 0, which DecodeDib would take as rows following the palette.
  if (pixelOffset < kFileHeaderSize + 12)
    return gfx::Image();
  return DecodeDib(in, DibPlace{kFileHeaderSize, pixelOffset, false});
}

// An icon entry has no file header, so the DIB starts at 0 and the rows' place is derived from the
// palette's end.
gfx::Image DecodeIconDib(const uint8_t* data, size_t size) {
  return DecodeDib(ByteReader(data, size), DibPlace{0, 0, true});
}

}  // namespace imageio
