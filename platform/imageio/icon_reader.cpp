/*
 * Picks one picture out of an icon or cursor container and decodes it. DecodeIcon checks the
 * header, walks the directory for the best entry whose data lies inside the file, then hands that
 * entry's bytes to the PNG decoder or to DecodeIconDib, as IsPng tells.
 */
#include "platform/imageio/icon_reader.h"

#include "platform/imageio/bmp_reader.h"
#include "platform/imageio/byte_reader.h"
#include "platform/imageio/image_limits.h"

namespace imageio {
namespace {

constexpr uint16_t kTypeIcon = 1;
constexpr uint16_t kTypeCursor = 2;
constexpr uint64_t kHeaderSize = 6;
constexpr uint64_t kEntrySize = 16;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Checks that each byte exists before reading it, so an entry shorter than the signature at the
// end of the file simply counts as not PNG.
bool IsPng(const ByteReader& in, uint64_t offset) {
  for (uint64_t i = 0; i < sizeof(kPngSignature); ++i) {
    if (!in.Has(offset + i, 1) || in.U8(offset + i) != kPngSignature[i])
      return false;
  }
  return true;
}

}  // namespace

gfx::Image DecodeIcon(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  const uint16_t type = in.U16(2);
  const uint64_t count = in.U16(4);
  if (!in.Has(0, kHeaderSize) || in.U16(0) != 0 || (type != kTypeIcon && type != kTypeCursor) ||
      count == 0 || !in.Has(kHeaderSize, count * kEntrySize)) {
    return gfx::Image();
  }
  // A width or height byte of 0 means 256.
  uint64_t best = count;
  uint64_t bestArea = 0, bestBits = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t e = kHeaderSize + i * kEntrySize;
    const uint64_t w = in.U8(e) ? in.U8(e) : 256;
    const uint64_t h = in.U8(e + 1) ? in.U8(e + 1) : 256;
    // Cursors keep the hot spot where icons keep planes and bits.
    const uint64_t bits = type == kTypeIcon ? in.U16(e + 6) : 0;
    // An entry whose data runs past the end is passed over, so one bad entry does not lose the
    // others.
    if (!in.Has(in.U32(e + 12), in.U32(e + 8)))
      continue;
    // While best equals count nothing is chosen yet, so the first usable entry always wins. After
    // that only a strictly better one replaces it: 32x32 at 32 bits beats 32x32 at 8, and full
    // ties keep the earlier entry.
    if (best == count || w * h > bestArea || (w * h == bestArea && bits > bestBits)) {
      best = i;
      bestArea = w * h;
      bestBits = bits;
    }
  }
  if (best == count)
    return gfx::Image();
  const uint64_t e = kHeaderSize + best * kEntrySize;
  const uint64_t length = in.U32(e + 8);
  const uint64_t offset = in.U32(e + 12);
  if (IsPng(in, offset)) {
    return gfx::Image::DecodePng(data + offset, length);
  }
  return DecodeIconDib(data + offset, length);
}

}  // namespace imageio
