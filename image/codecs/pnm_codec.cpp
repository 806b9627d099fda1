/*
 * Converts pictures to and from the PNM kinds P1 to P6. The encoder turns each source row into one
 * byte per sample, then appends that row to the output buffer as decimal text, packed bits or raw
 * bytes. The decoder pulls header and pixels through a PnmReader and fills the destination row by
 * row. Number reading can leave one byte put back, so the decoder must take the single separator
 * byte after the header before it asks for raw rows. Both directions end with kCancelled when a
 * progress report returns true.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "core/files/buffered_file.h"
#include "core/memory/grow_buffer.h"
#include "image/buffer/image_buffer.h"
#include "image/codecs/small_codecs.h"

namespace {

// Header and plain-text reading with one byte of look-ahead.
class PnmReader {
 public:
  explicit PnmReader(BufferedFile* in) : in_(in) {}
  bool Byte(uint8_t* b) {
    if (peeked_) {
      peeked_ = false;
      *b = peek_;
      return true;
    }
    return ReadExact(in_, b, 1);
  }
  // There is one slot, so a second call before the next Byte would lose the first byte. Number
  // puts back only a byte it has just taken, when the slot is empty.
  void Unread(uint8_t b) {
    peek_ = b;
    peeked_ = true;
  }
  // Skips white space and comments, then reads a decimal number (at most 10 digits).
  bool Number(uint32_t* value) {
    uint8_t b;
    for (;;) {
      if (!Byte(&b))
        return false;
      if (b == '#') {
        while (b != '\n' && b != '\r') {
          if (!Byte(&b))
            return false;
        }
      } else if (b >= 33) {
        break;
      }
    }
    if (b < '0' || b > '9')
      return false;
    uint64_t v = 0;
    int digits = 0;
    while (b >= '0' && b <= '9') {
      // Ten digits fit easily in 64 bits, so v cannot wrap before the range test below; 4294967296
      // has ten digits and is refused there.
      if (++digits > 10)
        return false;
      v = v * 10 + (b - '0');
      if (!Byte(&b)) {
        // End of input also ends a number. The 0 stops the put-back below, so a last sample with
        // nothing after it still counts.
        b = 0;
        break;
      }
    }
    if (b != 0)
      Unread(b);
    if (v > UINT32_MAX)
      return false;
    *value = static_cast<uint32_t>(v);
    return true;
  }
  // A plain bitmap's next "0" or "1" after white space.
  bool Bit(uint32_t* value) {
    // Digits need no space between them, so "0110" gives four pixels. A '#' is refused here,
    // unlike in Number.
    uint8_t b;
    do {
      if (!Byte(&b))
        return false;
    } while (b < 33);
    if (b != '0' && b != '1')
      return false;
    *value = b - '0';
    return true;
  }
  bool Raw(void* out, uint64_t count) {
    if (peeked_)
      return false;  // raw data begin after exactly one white-space byte, already taken
    return ReadExact(in_, out, count);
  }

 private:
  BufferedFile* in_;
  uint8_t peek_ = 0;
  bool peeked_ = false;
};

bool PutText(GrowBuffer* out, const std::string& text) {
  return PutBytes(out, text.data(), text.size());
}

}  // namespace

ImageResult EncodePnmImage(LWaitInterface* wait, const ImageEncodeRequest& request) {
  return EncodePnmImageOfKind(wait, request, -1);
}

ImageResult EncodePnmImageOfKind(LWaitInterface* wait,
                                 const ImageEncodeRequest& request,
                                 int32_t forcedKind) {
  CodecProgress progress(wait);
  progress.Encoding("PNM");
  const ImageSaveOptions defaults;
  const ImageSaveOptions& options = request.options ? *request.options : defaults;
  // Kinds count from 0 here, so kind 4 is written as P5. A negative forcedKind leaves the choice
  // to the options.
  const int32_t kind = forcedKind >= 0 ? forcedKind : options.pnmKind;
  if (kind < 0 || kind > 5)
    return ImageResult::kFailed;
  const LImageBuffer& source = *request.source;
  const LImageFormat& format = source.GetFormat();
  GrowBuffer* out = request.output;
  const bool bitmap = kind == 0 || kind == 3, colour = kind == 2 || kind == 5, plain = kind < 3;
  char header[64];
  snprintf(header, sizeof header, bitmap ? "P%d\n%d %d\n" : "P%d\n%d %d\n255\n", kind + 1,
           format.width, format.height);
  if (!PutText(out, header))
    return ImageResult::kFailed;
  const uint32_t threshold = static_cast<uint32_t>(options.pnmThreshold);
  std::vector<uint32_t> colours(static_cast<size_t>(format.width));
  std::vector<uint8_t> row;
  for (int32_t y = 0; y < format.height; ++y) {
    ReadRowColours(source, y, colours.data());
    row.clear();
    for (uint32_t c : colours) {
      const uint32_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
      // The weights add up to 256, so white stays 255 after the shift.
      const uint32_t grey = (25 * b + 155 * g + 76 * r) >> 8;
      if (colour) {
        row.insert(row.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
      } else {
        row.push_back(bitmap ? (grey < threshold ? 1 : 0) : static_cast<uint8_t>(grey));
      }
    }
    bool ok;
    if (plain) {
      std::string line;
      for (size_t i = 0; i < row.size(); ++i)
        line += (i ? " " : "") + std::to_string(row[i]);
      ok = PutText(out, line + "\n");
    } else if (bitmap) {
      // The leftmost pixel goes to the top bit and each row starts on a new byte: 10 pixels take 2
      // bytes, and pixel 9 sets 0x40 in the second.
      std::vector<uint8_t> packed((row.size() + 7) / 8);
      for (size_t x = 0; x < row.size(); ++x) {
        if (row[x])
          packed[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
      ok = PutBytes(out, packed.data(), packed.size());
    } else {
      ok = PutBytes(out, row.data(), row.size());
    }
    if (!ok)
      return ImageResult::kFailed;
    if (progress.Report(double(y + 1) / format.height))
      return ImageResult::kCancelled;
  }
  return ImageResult::kDone;
}

ImageResult DecodePnmImage(LWaitInterface* wait, ImageDecodeRequest* request) {
  CodecProgress progress(wait);
  progress.Decoding("PNM");
  PnmReader in(request->reader);
  uint8_t magic[2];
  if (!in.Byte(&magic[0]) || !in.Byte(&magic[1]) || magic[0] != 'P' || magic[1] < '1' ||
      magic[1] > '6') {
    return ImageResult::kFailed;
  }
  const int kind = magic[1] - '0';
  const bool bitmap = kind == 1 || kind == 4, colour = kind == 3 || kind == 6, raw = kind >= 4;
  // A bitmap header has no maximum, so the 1 set here stays and passes the range check.
  uint32_t width = 0, height = 0, maximum = 1;
  if (!in.Number(&width) || !in.Number(&height) || (!bitmap && !in.Number(&maximum)))
    return ImageResult::kFailed;
  // A maximum of 0 would divide by zero; above 65535 is no PNM.
  if (maximum == 0 || maximum > 65535)
    return ImageResult::kFailed;
  // Takes the byte that ended the last header number. This empties the reader's slot, without
  // which Raw would refuse the first row.
  if (raw) {
    uint8_t space;
    if (!in.Byte(&space) || space >= 33)
      return ImageResult::kFailed;
  }
  LImageBuffer* image = request->destination;
  if (!AllocateDecodedImage(image, kImageFormatBgr24, width, height))
    return ImageResult::kFailed;
  const uint32_t samples = colour ? 3 : 1;
  request->sourceDepth = bitmap ? 1 : samples * (maximum < 256 ? 8 : 16);
  // Rounded up so that small pictures get 1 instead of 0, which the modulo below could not take;
  // 250 rows give 3, a report every third row.
  const uint32_t step = (height + 99) / 100;
  std::vector<uint8_t> rawRow;
  if (raw) {
    rawRow.resize(bitmap ? (uint64_t{width} + 7) / 8
                         : uint64_t{width} * samples * (maximum < 256 ? 1 : 2));
  }
  // Samples above the maximum are clamped to it.
  auto scale = [maximum](uint32_t v) {
    // With a maximum of 1023, 512 becomes 512 * 255 / 1023 = 127 and 2000 becomes 255.
    return static_cast<uint8_t>(uint64_t{v < maximum ? v : maximum} * 255 / maximum);
  };
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* out = DecodedRow(image, y);
    if (raw && !in.Raw(rawRow.data(), rawRow.size()))
      return ImageResult::kFailed;
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t rgb[3];
      if (bitmap) {
        uint32_t bit = 0;
        if (raw)
          bit = rawRow[x / 8] >> (7 - x % 8) & 1;
        else if (!in.Bit(&bit))
          return ImageResult::kFailed;
        rgb[0] = rgb[1] = rgb[2] = bit ? 0 : 255;
      } else {
        for (uint32_t s = 0; s < samples; ++s) {
          uint32_t v = 0;
          if (!raw) {
            if (!in.Number(&v))
              return ImageResult::kFailed;
          } else if (maximum < 256) {
            v = rawRow[x * samples + s];
          } else {
            // Two-byte samples have the high byte first: 0x01 0x02 reads as 258.
            const uint8_t* p = &rawRow[2 * (x * samples + s)];
            v = uint32_t{p[0]} << 8 | p[1];
          }
          rgb[s] = scale(v);
        }
        if (!colour)
          rgb[1] = rgb[2] = rgb[0];
      }
      // The destination is stored blue first, while rgb holds the file's order.
      out[3 * x] = rgb[2];
      out[3 * x + 1] = rgb[1];
      out[3 * x + 2] = rgb[0];
    }
    if ((y + 1) % step == 0 && progress.Report(double(y + 1) / height))
      return ImageResult::kCancelled;
  }
  if (progress.Report(1))
    return ImageResult::kCancelled;
  return ImageResult::kDone;
}
