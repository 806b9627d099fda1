/*
 * Writes and reads TGA pictures. The encoder first surveys the source for grey, alpha and up to
 * 256 colours and picks the smallest raw form; it then packs runs into a buffer of that size, and
 * falls back to a raw pass over the same buffer when the packets would fill it. Header, map and
 * pixels go to the output only after that. The decoder checks the header, reads or passes over the
 * map and unpacks pixel by pixel, placing rows and columns by the origin bits. Both carry a colour
 * as 32 bits, blue lowest and alpha highest.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/files/buffered_file.h"
#include "core/memory/grow_buffer.h"
#include "core/threads/progress_range_wait.h"
#include "image/buffer/image_buffer.h"
#include "image/codecs/small_codecs.h"

namespace {

enum class TgaKind { kMapped, kTrueColour, kGrey };

// The bytes of one pixel of the chosen kind.
uint32_t PixelBytes(TgaKind kind,
                    bool alpha,
                    uint32_t colour,
                    const std::vector<uint32_t>& palette,
                    uint8_t* out) {
  // `out` needs room for 4 bytes whatever the result: true colour copies 4 even when 3 count, and
  // grey writes its alpha byte even when 1 is returned.
  switch (kind) {
    case TgaKind::kMapped:
      // The palette must be sorted and contain `colour`. Its limit of 256 entries keeps the index
      // within one byte.
      out[0] = static_cast<uint8_t>(std::lower_bound(palette.begin(), palette.end(), colour) -
                                    palette.begin());
      return 1;
    case TgaKind::kGrey:
      // Blue stands for all three channels, as this kind is chosen only when they are equal in
      // every pixel.
      out[0] = static_cast<uint8_t>(colour);
      out[1] = static_cast<uint8_t>(colour >> 24);
      return alpha ? 2 : 1;
    case TgaKind::kTrueColour:
      std::memcpy(out, &colour, 4);  // blue, green, red, alpha on this little-endian machine
      return alpha ? 4 : 3;
  }
  return 0;
}

LWaitInterface* Range(ProgressRangeWait* range, LWaitInterface* wait) {
  // Without a caller's wait the progress object gets null, not a range laid over null.
  return wait ? range : nullptr;
}

}  // namespace

ImageResult EncodeTgaImage(LWaitInterface* wait, const ImageEncodeRequest& request) {
  CodecProgress(wait).Encoding("TGA");
  const LImageBuffer& source = *request.source;
  const LImageFormat& format = source.GetFormat();
  // Both sizes go into 16-bit header fields.
  if (format.width > 65535 || format.height > 65535)
    return ImageResult::kFailed;
  const uint64_t width = static_cast<uint64_t>(format.width),
                 height = static_cast<uint64_t>(format.height);
  // Survey: grey, alpha, and up to 256 distinct colours.
  bool grey = true, alpha = false, paletteOk = true;
  std::vector<uint32_t> palette;
  std::vector<uint32_t> row(width);
  for (uint64_t y = 0; y < height; ++y) {
    ReadRowColours(source, static_cast<int32_t>(y), row.data());
    for (uint32_t c : row) {
      grey = grey && (c >> 16 & 0xFF) == (c & 0xFF) && (c >> 8 & 0xFF) == (c & 0xFF);
      // A single pixel below 255 gives the whole picture an alpha channel.
      alpha = alpha || (c >> 24) < 255;
      // Colours that differ only in alpha count as two. The 257th colour ends the search for good,
      // so it never goes over more than 256 entries.
      if (paletteOk && std::find(palette.begin(), palette.end(), c) == palette.end()) {
        palette.push_back(c);
        paletteOk = palette.size() <= 256;
      }
    }
  }
  if (!paletteOk)
    palette.clear();
  // PixelBytes finds the index by binary search.
  std::sort(palette.begin(), palette.end());
  const uint64_t b = alpha ? 4 : 3;
  // The map's own bytes count too. UINT64_MAX keeps a form that cannot hold the picture from being
  // chosen.
  const uint64_t mappedSize = paletteOk ? palette.size() * b + width * height : UINT64_MAX;
  const uint64_t trueSize = b * width * height;
  const uint64_t greySize = grey ? width * height * (alpha ? 2 : 1) : UINT64_MAX;
  TgaKind kind = TgaKind::kMapped;
  uint64_t size = mappedSize;
  // Ties go to the map. For 100 grey pixels with alpha in 3 colours the map costs 3 * 4 + 100 =
  // 112 bytes, grey 200 and true colour 400; without alpha, grey needs 100 against 109 and wins.
  if (greySize < trueSize && greySize < mappedSize) {
    kind = TgaKind::kGrey;
    size = greySize;
  } else if (trueSize < mappedSize) {
    kind = TgaKind::kTrueColour;
    size = trueSize;
  }
  std::vector<uint8_t> buffer(size);
  uint64_t used = 0;
  bool encoded = true;
  {
    // The three stages, packing, raw pass and output, take a third of the progress each.
    ProgressRangeWait range(wait, 0, 0.333);
    CodecProgress progress(Range(&range, wait));
    for (uint64_t y = 0; y < height && encoded; ++y) {
      ReadRowColours(source, static_cast<int32_t>(y), row.data());
      uint64_t start = 0;
      while (start < width && encoded) {
        // A packet holds at most 128 pixels and does not cross a row's end.
        const uint64_t end = std::min(width, start + 128);
        uint64_t found = end;
        // Only three equal pixels end a raw packet; a pair stays inside it.
        for (uint64_t i = start; i + 2 < end; ++i) {
          if (row[i] == row[i + 1] && row[i] == row[i + 2]) {
            found = i;
            break;
          }
        }
        uint8_t pixel[4];
        if (found == start) {
          // Counts the equal pixels after the first and uses that as the run's length, which
          // leaves the last equal pixel to the next packet: 128 equal pixels in the window give a
          // run of 127. At least three are equal here, so the count is 2 or more.
          uint64_t count = 0;
          while (start + 1 + count < end && row[start + 1 + count] == row[start])
            ++count;
          const uint32_t n = PixelBytes(kind, alpha, row[start], palette, pixel);
          // Tested before anything is written, so the packets stay inside the buffer. Reaching
          // `size` gives up the packing, and the raw pass takes over.
          if (used + 1 + n >= size) {
            encoded = false;
            break;
          }
          buffer[used++] = static_cast<uint8_t>(0x80 + count - 1);
          std::memcpy(&buffer[used], pixel, n);
          used += n;
          start += count;
        } else {
          const uint64_t count = found - start;
          // The whole packet is measured first, since its count byte comes before its pixels.
          uint64_t bytes = 0;
          for (uint64_t i = start; i < found; ++i)
            bytes += PixelBytes(kind, alpha, row[i], palette, pixel);
          if (used + 1 + bytes >= size) {
            encoded = false;
            break;
          }
          buffer[used++] = static_cast<uint8_t>(count - 1);
          for (uint64_t i = start; i < found; ++i) {
            const uint32_t n = PixelBytes(kind, alpha, row[i], palette, pixel);
            std::memcpy(&buffer[used], pixel, n);
            used += n;
          }
          start = found;
        }
      }
      if (progress.Report(double(y + 1) / height))
        return ImageResult::kCancelled;
    }
  }
  if (!encoded) {
    ProgressRangeWait range(wait, 0.333, 0.333);
    CodecProgress progress(Range(&range, wait));
    // Starts over and overwrites the packets written so far. The raw pixels always fit, as `size`
    // was computed from them.
    used = 0;
    for (uint64_t y = 0; y < height; ++y) {
      ReadRowColours(source, static_cast<int32_t>(y), row.data());
      for (uint32_t c : row) {
        uint8_t pixel[4];
        const uint32_t n = PixelBytes(kind, alpha, c, palette, pixel);
        std::memcpy(&buffer[used], pixel, n);
        used += n;
      }
      if (progress.Report(double(y + 1) / height))
        return ImageResult::kCancelled;
    }
  }
  // 8 is the run-length bit: a mapped picture is type 9 when packed and 1 when raw.
  const uint8_t imageType = static_cast<uint8_t>((kind == TgaKind::kMapped       ? 1
                                                  : kind == TgaKind::kTrueColour ? 2
                                                                                 : 3) +
                                                 (encoded ? 8 : 0));
  const uint8_t depth = kind == TgaKind::kMapped       ? 8
                        : kind == TgaKind::kTrueColour ? (alpha ? 32 : 24)
                                                       : (alpha ? 16 : 8);
  const bool mapped = kind == TgaKind::kMapped;
  const uint8_t head[3] = {0, static_cast<uint8_t>(mapped ? 1 : 0), imageType};
  const uint8_t entrySize = mapped ? (alpha ? 32 : 24) : 0;
  // 0x20 says that the first row stored is the top one, the order in which both passes went; the
  // low bits give the number of alpha bits.
  const uint8_t tail[2] = {depth, static_cast<uint8_t>((alpha ? 8 : 0) | 0x20)};
  GrowBuffer* out = request.output;
  // The order of the calls is the header's layout, 18 bytes in all; the chain stops at the first
  // write that fails.
  bool ok = PutBytes(out, head, 3) && PutLe16(out, 0) &&
            PutLe16(out, mapped ? uint32_t(palette.size()) : 0) && PutBytes(out, &entrySize, 1) &&
            PutLe16(out, 0) && PutLe16(out, 0) && PutLe16(out, uint32_t(width)) &&
            PutLe16(out, uint32_t(height)) && PutBytes(out, tail, 2);
  // The low `b` bytes of an entry are blue, green, red and, with alpha, the fourth.
  for (size_t i = 0; ok && mapped && i < palette.size(); ++i)
    ok = PutBytes(out, &palette[i], b);
  ProgressRangeWait range(wait, 0.666, 0.333);
  CodecProgress progress(Range(&range, wait));
  ok = ok && PutBytes(out, buffer.data(), used);
  // A stop noticed here returns kCancelled although the output already holds the whole file.
  if (ok && progress.Report(1))
    return ImageResult::kCancelled;
  return ok ? ImageResult::kDone : ImageResult::kFailed;
}

ImageResult DecodeTgaImage(LWaitInterface* wait, ImageDecodeRequest* request) {
  CodecProgress progress(wait);
  progress.Decoding("TGA");
  BufferedFile* in = request->reader;
  uint8_t h[18];
  if (!ReadExact(in, h, 18))
    return ImageResult::kFailed;
  // Type 10 splits into kind 2 and the run-length bit.
  const uint32_t idLength = h[0], mapType = h[1], type = h[2] & 7, rle = h[2] & 8;
  const uint32_t firstEntry = h[3] | h[4] << 8, mapLength = h[5] | h[6] << 8, entrySize = h[7];
  const uint32_t width = h[12] | h[13] << 8, height = h[14] | h[15] << 8, depth = h[16],
                 descriptor = h[17], attributeBits = descriptor & 15;
  if (mapType > 1 || (mapType == 0 && mapLength != 0) || (h[2] & ~15u) != 0)
    return ImageResult::kFailed;
  bool alpha = false;
  if (type == 3) {
    if (depth != 8 && depth != 16)
      return ImageResult::kFailed;
    alpha = depth == 16;
  } else if (type == 1) {
    if (mapType != 1 || mapLength == 0 || depth != 8)
      return ImageResult::kFailed;
    // Alpha comes from the map's entries here, as the pixels are only indices.
    alpha = entrySize == 32;
  } else if (type == 2) {
    if (depth != 15 && depth != 16 && depth != 24 && depth != 32)
      return ImageResult::kFailed;
    // With 8 attribute bits the fourth byte is alpha, with 0 it is filler. Pixels of 15 and 16
    // bits are read as opaque.
    if (depth == 32) {
      if (attributeBits != 8 && attributeBits != 0)
        return ImageResult::kFailed;
      alpha = attributeBits == 8;
    }
  } else {
    return ImageResult::kFailed;
  }
  if (!SkipBytes(in, idLength))
    return ImageResult::kFailed;
  std::vector<uint32_t> map;
  if (mapType == 1) {
    const uint32_t entryBytes = entrySize == 15 || entrySize == 16 ? 2
                                : entrySize == 24                  ? 3
                                : entrySize == 32                  ? 4
                                                                   : 0;
    // Refused for true-colour and grey files too: without the entry size the start of the pixels
    // is unknown.
    if (entryBytes == 0)
      return ImageResult::kFailed;
    // The first entries skipped are part of the stored map, never more than it holds.
    const uint32_t skipped = std::min(firstEntry, mapLength);
    if (!SkipBytes(in, uint64_t{skipped} * entryBytes))
      return ImageResult::kFailed;
    for (uint32_t i = skipped; i < mapLength; ++i) {
      // The preset 255 stays as alpha when an entry has only 3 bytes.
      uint8_t e[4] = {0, 0, 0, 255};
      if (!ReadExact(in, e, entryBytes))
        return ImageResult::kFailed;
      if (entryBytes == 2) {
        const uint32_t v = e[0] | e[1] << 8;
        // Spreads 5 bits over 8 by repeating the top ones: 31 becomes 248 | 7 = 255 and 16 becomes
        // 128 | 4 = 132.
        auto five = [](uint32_t c) { return (c << 3 | c >> 2) & 0xFF; };
        map.push_back(0xFF000000u | five(v >> 10 & 31) << 16 | five(v >> 5 & 31) << 8 |
                      five(v & 31));
      } else {
        map.push_back(uint32_t{e[3]} << 24 | uint32_t{e[2]} << 16 | uint32_t{e[1]} << 8 | e[0]);
      }
    }
    // In the other kinds the map is read just to bring the reader to the pixels.
    if (type != 1)
      map.clear();
  }
  LImageBuffer* image = request->destination;
  const int32_t formatId = alpha ? kImageFormatBgra32 : kImageFormatBgr24;
  if (!AllocateDecodedImage(image, formatId, width, height))
    return ImageResult::kFailed;
  request->sourceDepth = depth;
  // Rounded up, so 15 bits take 2 bytes; `value` has room for the largest pixel, 4.
  const uint32_t pixelBytes = (depth + 7) / 8;
  const bool top = descriptor & 0x20, right = descriptor & 0x10;
  const uint32_t outBytes = alpha ? 4 : 3;
  // Packet state lives outside the row loop, so a packet may go on into the next row.
  uint32_t packetLeft = 0;
  bool packetRun = false;
  uint8_t value[4] = {};
  for (uint32_t r = 0; r < height; ++r) {
    // Without the top bit the file starts with the bottom row.
    uint8_t* out = DecodedRow(image, top ? r : height - 1 - r);
    for (uint32_t i = 0; i < width; ++i) {
      if (rle && packetLeft == 0) {
        uint8_t header;
        if (!ReadExact(in, &header, 1))
          return ImageResult::kFailed;
        packetRun = header & 0x80;
        // The low 7 bits hold the count less one: 0 is one pixel, 0x7F is 128.
        packetLeft = (header & 0x7F) + 1u;
        if (packetRun && !ReadExact(in, value, pixelBytes))
          return ImageResult::kFailed;
      }
      // Inside a run `value` keeps the pixel read with the packet's header; otherwise each pixel
      // is read anew.
      if (!rle || !packetRun) {
        if (!ReadExact(in, value, pixelBytes))
          return ImageResult::kFailed;
      }
      if (rle)
        --packetLeft;
      uint32_t colour;
      if (type == 1) {
        // The map can be shorter than 256 entries, or empty when the first entry lies beyond it.
        if (value[0] >= map.size())
          return ImageResult::kFailed;
        colour = map[value[0]];
      } else if (type == 3) {
        // The multiplication copies the grey into all three channels: 0x77 becomes 0x777777.
        colour = (depth == 16 ? uint32_t{value[1]} : 255u) << 24 | value[0] * 0x010101u;
      } else if (depth <= 16) {
        const uint32_t v = value[0] | value[1] << 8;
        auto five = [](uint32_t c) { return (c << 3 | c >> 2) & 0xFF; };
        colour = 0xFF000000u | five(v >> 10 & 31) << 16 | five(v >> 5 & 31) << 8 | five(v & 31);
      } else {
        colour = (depth == 32 && alpha ? uint32_t{value[3]} : 255u) << 24 |
                 uint32_t{value[2]} << 16 | uint32_t{value[1]} << 8 | value[0];
      }
      // With the right-hand origin bit a row is stored from its last column to its first.
      uint8_t* o = out + uint64_t{right ? width - 1 - i : i} * outBytes;
      o[0] = static_cast<uint8_t>(colour);
      o[1] = static_cast<uint8_t>(colour >> 8);
      o[2] = static_cast<uint8_t>(colour >> 16);
      if (alpha)
        o[3] = static_cast<uint8_t>(colour >> 24);
    }
    if (progress.Report(double(r + 1) / height))
      return ImageResult::kCancelled;
  }
  return ImageResult::kDone;
}
