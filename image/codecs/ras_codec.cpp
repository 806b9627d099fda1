/*
 * Writes 24-bit uncompressed raster pictures and reads 1, 8, 24 and 32-bit ones, raw or run-length
 * coded. Both sides work on eight big-endian header words followed by rows padded to an even byte
 * count. The decoder gets each padded row straight from the file or from one RasRuns object that
 * lives for the whole picture, then turns it into pixels, through the colour map where there is
 * one. For 32-bit pictures a second pass may overwrite the alpha.
 */
#include <vector>

#include "core/files/buffered_file.h"
#include "core/memory/grow_buffer.h"
#include "image/buffer/image_buffer.h"
#include "image/codecs/small_codecs.h"

namespace {

constexpr uint32_t kRasMagic = 0x59A66A95;

// Row bytes of the byte-encoded form (type 2), runs continuing across rows but never beyond the
// picture's last byte.
class RasRuns {
 public:
  RasRuns(BufferedFile* in, uint64_t total) : in_(in), left_(total) {}
  // Bytes other than 0x80 stand for themselves. 0x80 0 is one byte 0x80, and 0x80 4 7 is five
  // bytes of 7. What is left of a run stays in repeat_ and value_ for the next call, so rows must
  // be read in order.
  bool Read(uint8_t* out, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
      if (repeat_ == 0) {
        uint8_t b;
        if (!ReadExact(in_, &b, 1))
          return false;
        value_ = b;
        repeat_ = 1;
        if (b == 0x80) {
          uint8_t n;
          if (!ReadExact(in_, &n, 1))
            return false;
          if (n != 0) {
            if (!ReadExact(in_, &value_, 1))
              return false;
            repeat_ = uint64_t{n} + 1;
          }
        }
        // Checked once as a run is loaded, which keeps left_ from falling below 0 while the run is
        // used up.
        if (repeat_ > left_)
          return false;  // a run beyond the picture's end
      }
      out[i] = value_;
      --repeat_;
      --left_;
    }
    return true;
  }

 private:
  BufferedFile* in_;
  uint64_t left_;
  uint8_t value_ = 0;
  uint64_t repeat_ = 0;
};

}  // namespace

ImageResult EncodeRasImage(LWaitInterface* wait, const ImageEncodeRequest& request) {
  CodecProgress(wait).Encoding("RAS");
  const LImageBuffer& source = *request.source;
  const LImageFormat& format = source.GetFormat();
  GrowBuffer* out = request.output;
  if (!PutBe32(out, kRasMagic) || !PutBe32(out, uint32_t(format.width)) ||
      !PutBe32(out, uint32_t(format.height)) || !PutBe32(out, 24) || !PutBe32(out, 0) ||
      !PutBe32(out, 1) || !PutBe32(out, 0) || !PutBe32(out, 0)) {
    return ImageResult::kFailed;
  }
  std::vector<uint32_t> colours(static_cast<size_t>(format.width));
  // Five pixels take 15 bytes and are padded to 16, four stay at 12. The loop never writes the pad
  // byte, so it keeps its 0.
  std::vector<uint8_t> row((3 * static_cast<uint64_t>(format.width) + 1) & ~uint64_t{1});
  bool ok = true;
  for (int32_t y = 0; y < format.height; ++y) {
    ReadRowColours(source, y, colours.data());
    for (size_t x = 0; x < colours.size(); ++x) {
      row[3 * x] = static_cast<uint8_t>(colours[x]);
      row[3 * x + 1] = static_cast<uint8_t>(colours[x] >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(colours[x] >> 16);
    }
    ok = PutBytes(out, row.data(), row.size()) && ok;  // the remaining rows are still written
  }
  return ok ? ImageResult::kDone : ImageResult::kFailed;
}

ImageResult DecodeRasImage(LWaitInterface* wait, ImageDecodeRequest* request) {
  CodecProgress progress(wait);
  progress.Decoding("RAS");
  BufferedFile* in = request->reader;
  uint32_t h[8];
  for (uint32_t& word : h) {
    if (!ReadBe32(in, &word))
      return ImageResult::kFailed;
  }
  // The word h[4] is read but not used; row sizes come from width and depth alone.
  const uint32_t width = h[1], height = h[2], depth = h[3], type = h[5], mapType = h[6],
                 mapLength = h[7];
  if (h[0] != kRasMagic || type > 3 || ((depth == 24 || depth == 32) && mapType != 0) ||
      (depth == 8 && mapType >= 2)) {
    return ImageResult::kFailed;
  }
  // Other depths would give a picture with no rows filled.
  if (depth != 1 && depth != 8 && depth != 24 && depth != 32)
    return ImageResult::kFailed;
  if (mapType == 1 && (mapLength > 768 || mapLength % 3 != 0))
    return ImageResult::kFailed;
  std::vector<uint8_t> map(mapType == 1 ? mapLength : 0);
  // With any other map type the map bytes are skipped, and 1-bit and 8-bit pixels are then read as
  // black and white or grey.
  if (!ReadExact(in, map.data(), map.size()) || (mapType != 1 && !SkipBytes(in, mapLength)))
    return ImageResult::kFailed;
  const uint32_t entries = static_cast<uint32_t>(map.size() / 3);
  LImageBuffer* image = request->destination;
  const int32_t formatId = depth == 32 ? kImageFormatBgra32 : kImageFormatBgr24;
  if (!AllocateDecodedImage(image, formatId, width, height))
    return ImageResult::kFailed;
  request->sourceDepth = 24;
  // Rounded up to whole bytes, then to an even count: 10 pixels of 1 bit take 2 bytes, 5 pixels of
  // 8 bits take 6.
  const uint64_t rowBytes = ((uint64_t{depth} * width + 7) / 8 + 1) & ~uint64_t{1};
  std::vector<uint8_t> row(rowBytes);
  // The total includes the row padding, because runs cover those bytes too.
  RasRuns runs(in, rowBytes * height);
  const bool rgbOrder = type == 3;
  bool anyAlpha = false;
  for (uint32_t y = 0; y < height; ++y) {
    if (!(type == 2 ? runs.Read(row.data(), rowBytes) : ReadExact(in, row.data(), rowBytes)))
      return ImageResult::kFailed;
    uint8_t* out = DecodedRow(image, y);
    for (uint32_t x = 0; x < width; ++x) {
      if (depth == 24 || depth == 32) {
        const uint8_t* p = &row[uint64_t{x} * (depth / 8)];
        const uint8_t alpha = depth == 32 ? p[0] : 255;
        if (depth == 32)
          ++p;  // alpha (or pad) first
        uint8_t* o = out + uint64_t{x} * (depth / 8);
        o[0] = rgbOrder ? p[2] : p[0];
        o[1] = p[1];
        o[2] = rgbOrder ? p[0] : p[2];
        if (depth == 32) {
          o[3] = alpha;
          anyAlpha = anyAlpha || alpha != 0;
        }
        continue;
      }
      const uint32_t index = depth == 8 ? row[x] : (row[x / 8] >> (7 - x % 8) & 1);
      uint8_t b, g, r;
      if (mapType == 1) {
        // The map may have fewer entries than the pixels can name, so the index is checked before
        // the three lookups. With 2 entries, index 1 reads map[1], map[3] and map[5].
        if (index >= entries)
          return ImageResult::kFailed;
        r = map[index];
        g = map[entries + index];
        b = map[2 * entries + index];
      } else {
        r = g = b = depth == 8 ? static_cast<uint8_t>(index) : (index ? 0 : 255);
      }
      out[3 * x] = b;
      out[3 * x + 1] = g;
      out[3 * x + 2] = r;
    }
    if (progress.Report(double(y + 1) / height))
      return ImageResult::kCancelled;
  }
  // A pad byte that is always 0 means no alpha.
  for (uint32_t y = 0; depth == 32 && !anyAlpha && y < height; ++y) {
    uint8_t* out = DecodedRow(image, y);
    for (uint32_t x = 0; x < width; ++x)
      out[4 * x + 3] = 255;
  }
  return ImageResult::kDone;
}
