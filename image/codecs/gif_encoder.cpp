/*
 * Turns a picture into a GIF87a file with one image and a global colour table. The pixels are read
 * once into a list of colours and a histogram; up to 256 distinct colours become the palette
 * unchanged, and more are reduced by median cut. Each distinct colour is then matched to its
 * nearest palette entry, and the resulting indices pass through the LZW writer into the output
 * buffer. The palette must be final before the header is written, because its size sets both the
 * table size and the LZW code size.
 */
#include "image/codecs/gif_encoder.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/memory/grow_buffer.h"
#include "image/buffer/image_buffer.h"
#include "image/pixels/pixel_access.h"

namespace {

constexpr int kMaxColours = 256;
constexpr int kMaxCode = 4095;

struct ColourCount {
  uint32_t rgb;
  uint64_t count;
};

// Channel 0 is red, 1 green and 2 blue, with shifts of 16, 8 and 0.
int Channel(uint32_t rgb, int c) {
  return static_cast<int>(rgb >> (16 - 8 * c) & 0xFF);
}

// Median cut: the box with the widest channel range is split at the median of its pixels along
// that channel until there are `limit` boxes; each box's colour is its pixels' mean.
std::vector<uint32_t> MedianCut(std::vector<ColourCount>& colours, size_t limit) {
  // A half-open range of `colours`. Splitting sorts and cuts a range in place, so the boxes stay
  // disjoint and together cover the whole vector.
  struct Box {
    size_t begin, end;
  };
  std::vector<Box> boxes{{0, colours.size()}};
  auto widest = [&](const Box& b, int* channel) {
    int best = -1;
    for (int c = 0; c < 3; ++c) {
      int lo = 255, hi = 0;
      for (size_t i = b.begin; i < b.end; ++i) {
        lo = std::min(lo, Channel(colours[i].rgb, c));
        hi = std::max(hi, Channel(colours[i].rgb, c));
      }
      if (hi - lo > best) {
        best = hi - lo;
        *channel = c;
      }
    }
    return best;
  };
  while (boxes.size() < limit) {
    int bestRange = 0, bestChannel = 0;
    size_t bestBox = boxes.size();
    for (size_t i = 0; i < boxes.size(); ++i) {
      int channel = 0;
      // A box with one colour scores 0 and cannot win the strict comparison below. A box with more
      // has a range above 0, because the colours are distinct.
      const int range = boxes[i].end - boxes[i].begin > 1 ? widest(boxes[i], &channel) : 0;
      if (range > bestRange) {
        bestRange = range;
        bestChannel = channel;
        bestBox = i;
      }
    }
    if (bestBox == boxes.size())
      break;  // every box holds one colour
    Box& box = boxes[bestBox];
    std::sort(colours.begin() + box.begin, colours.begin() + box.end,
              [&](const ColourCount& a, const ColourCount& b) {
                return Channel(a.rgb, bestChannel) < Channel(b.rgb, bestChannel);
              });
    uint64_t total = 0;
    for (size_t i = box.begin; i < box.end; ++i)
      total += colours[i].count;
    uint64_t seen = 0;
    size_t split = box.begin + 1;
    // The median is weighted by pixel counts: counts of 1, 1 and 2 reach half of 4 after the
    // second colour, so the third goes to the upper box. Stopping before the last colour keeps the
    // upper box from being empty even if that colour outweighs the rest.
    for (size_t i = box.begin; i < box.end - 1; ++i) {
      seen += colours[i].count;
      split = i + 1;
      if (seen * 2 >= total)
        break;
    }
    const Box upper{split, box.end};
    // This must come before push_back, which may move the boxes and leave `box` dangling.
    box.end = split;
    boxes.push_back(upper);
  }
  std::vector<uint32_t> palette;
  for (const Box& b : boxes) {
    uint64_t sum[3] = {}, n = 0;
    for (size_t i = b.begin; i < b.end; ++i) {
      for (int c = 0; c < 3; ++c)
        sum[c] += uint64_t(Channel(colours[i].rgb, c)) * colours[i].count;
      n += colours[i].count;
    }
    uint32_t rgb = 0;
    // Rounds to the nearest value: one pixel of 10 and one of 13 give (23 + 1) / 2 = 12. The
    // divisor is at least 1, since no box is empty and each colour was counted at least once.
    for (int c = 0; c < 3; ++c)
      rgb |= static_cast<uint32_t>((sum[c] + n / 2) / n) << (16 - 8 * c);
    palette.push_back(rgb);
  }
  return palette;
}

uint8_t Nearest(const std::vector<uint32_t>& palette, uint32_t rgb) {
  // The start value lies above the largest possible distance, 3 x 255 x 255 = 195075. Ties keep
  // the lower index, and a colour that is itself in the palette wins with distance 0.
  int best = 0, bestDistance = 1 << 30;
  for (size_t i = 0; i < palette.size(); ++i) {
    int d = 0;
    for (int c = 0; c < 3; ++c) {
      const int e = Channel(palette[i], c) - Channel(rgb, c);
      d += e * e;
    }
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  return static_cast<uint8_t>(best);
}

// Variable-length LZW codes packed from the low bit, cut into sub-blocks of up to 255 bytes.
class LzwWriter {
 public:
  LzwWriter(GrowBuffer* out, int minCodeSize) : out_(out), minCodeSize_(minCodeSize) {}

  bool Encode(const std::vector<uint8_t>& indices) {
    const int clear = 1 << minCodeSize_, end = clear + 1;
    // One row of 256 slots for each possible prefix code, with -1 where the pair has no code yet.
    // This takes 2 MiB but makes each lookup a single index.
    std::vector<int16_t> next(size_t{kMaxCode + 1} * 256, -1);  // (prefix, byte) -> code
    int codeSize = minCodeSize_ + 1, nextCode = end + 1;
    Put(clear, codeSize);
    // -1 marks an empty input, for which no data code is written.
    int prefix = indices.empty() ? -1 : indices[0];
    for (size_t i = 1; i < indices.size(); ++i) {
      const uint8_t k = indices[i];
      int16_t& slot = next[size_t(prefix) * 256 + k];
      if (slot >= 0) {
        prefix = slot;
        continue;
      }
      Put(prefix, codeSize);
      if (nextCode <= kMaxCode) {
        slot = static_cast<int16_t>(nextCode++);
        // The width grows once the code just assigned no longer fits. With 3 bits, assigning 7
        // leaves nextCode at 8 and the width alone; assigning 8 makes it 9 and the width 4. A
        // decoder adds its entries one code later, so growing as soon as nextCode reaches 8 would
        // put the two out of step.
        if (nextCode > (1 << codeSize) && codeSize < 12)
          ++codeSize;
      } else {
        // The table is full, so the clear code goes out at the old width before that is reset, as
        // the decoder still reads at that width. The pair that found no room gets no code.
        Put(clear, codeSize);
        std::fill(next.begin(), next.end(), int16_t{-1});
        codeSize = minCodeSize_ + 1;
        nextCode = end + 1;
      }
      prefix = k;
    }
    if (prefix >= 0)
      Put(prefix, codeSize);
    Put(end, codeSize);
    if (bitCount_ > 0)
      Byte(static_cast<uint8_t>(bits_));
    return FlushBlock() && PutBytes(out_, "\0", 1) && ok_;
  }

 private:
  void Put(int code, int size) {
    // Fewer than 8 bits are left over between calls, so a 12-bit code brings the total to at most
    // 19 of the 32.
    bits_ |= uint32_t(code) << bitCount_;
    bitCount_ += size;
    while (bitCount_ >= 8) {
      Byte(static_cast<uint8_t>(bits_));
      bits_ >>= 8;
      bitCount_ -= 8;
    }
  }
  void Byte(uint8_t b) {
    block_[blockLength_++] = b;
    // FlushBlock stands first so that it runs even after a failed write. It resets the length,
    // without which the next byte would land beyond block_.
    if (blockLength_ == 255)
      ok_ = FlushBlock() && ok_;
  }
  bool FlushBlock() {
    // A length byte of 0 ends the image data in a GIF, so an empty block must not be written here.
    // Encode writes that terminator itself.
    if (blockLength_ == 0)
      return true;
    const uint8_t length = static_cast<uint8_t>(blockLength_);
    blockLength_ = 0;
    return PutBytes(out_, &length, 1) && PutBytes(out_, block_, length);
  }

  GrowBuffer* out_;
  int minCodeSize_;
  uint32_t bits_ = 0;
  int bitCount_ = 0;
  uint8_t block_[255];
  int blockLength_ = 0;
  bool ok_ = true;
};

}  // namespace

ImageResult EncodeGifImage(LWaitInterface* wait, const ImageEncodeRequest& request) {
  CodecProgress progress(wait);
  progress.Encoding("GIF");
  const LImageBuffer& source = *request.source;
  const LImageFormat& format = source.GetFormat();
  // GIF stores width and height in 16 bits.
  if (format.width > 65535 || format.height > 65535 || !source.GetPlane())
    return ImageResult::kFailed;
  const PixelReadFunction read = GetPixelReadFunction(format.formatId);
  const uint32_t step = ImageFormatAccessBytes(format.formatId);
  std::vector<uint32_t> pixels;
  pixels.reserve(uint64_t(format.width) * format.height);
  std::unordered_map<uint32_t, uint64_t> histogram;
  for (int32_t y = 0; y < format.height; ++y) {
    const uint8_t* row = source.GetPlane() + uint64_t(y) * format.rowStride;
    for (int32_t x = 0; x < format.width; ++x) {
      // Alpha is dropped without blending, so a translucent pixel keeps its stored colour.
      const uint32_t rgb = read(row + uint64_t(step) * x) & 0xFFFFFF;
      pixels.push_back(rgb);
      ++histogram[rgb];
    }
  }
  std::vector<ColourCount> colours;
  for (const auto& [rgb, count] : histogram)
    colours.push_back({rgb, count});
  // The hash map's order is unspecified; sorting makes the palette order independent of it.
  std::sort(colours.begin(), colours.end(),
            [](const ColourCount& a, const ColourCount& b) { return a.rgb < b.rgb; });
  std::vector<uint32_t> palette;
  if (colours.size() <= kMaxColours) {
    for (const ColourCount& c : colours)
      palette.push_back(c.rgb);
  } else {
    palette = MedianCut(colours, kMaxColours);
  }
  std::unordered_map<uint32_t, uint8_t> indexOf;
  // Searching once per distinct colour spares a palette search for each pixel. Median cut may have
  // reordered `colours`, but it still holds the same entries.
  for (const ColourCount& c : colours)
    indexOf[c.rgb] = Nearest(palette, c.rgb);
  std::vector<uint8_t> indices(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i)
    indices[i] = indexOf[pixels[i]];
  // The table size is a power of two and at least 2. Five colours give 3 bits and 8 entries, the
  // last three filled with black below.
  int tableBits = 1;
  while ((size_t{1} << tableBits) < palette.size())
    ++tableBits;
  GrowBuffer* out = request.output;
  // The top bit announces the global table, and the low three bits hold its size less one: 0xF2
  // for 8 entries.
  const uint8_t packed = static_cast<uint8_t>(0x80 | 7 << 4 | (tableBits - 1));
  bool ok = PutBytes(out, "GIF87a", 6) && PutLe16(out, uint32_t(format.width)) &&
            PutLe16(out, uint32_t(format.height)) && PutBytes(out, &packed, 1) &&
            PutBytes(out, "\0\0", 2);
  for (size_t i = 0; ok && i < (size_t{1} << tableBits); ++i) {
    const uint32_t rgb = i < palette.size() ? palette[i] : 0;
    const uint8_t entry[3] = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
    ok = PutBytes(out, entry, 3);
  }
  // GIF needs a code size of at least 2 even for a table of two colours, so there the clear code
  // is 4 and the end code 5.
  const int minCodeSize = std::max(2, tableBits);
  const uint8_t codeSizeByte = static_cast<uint8_t>(minCodeSize);
  ok = ok && PutBytes(out, ",", 1) && PutLe16(out, 0) && PutLe16(out, 0) &&
       PutLe16(out, uint32_t(format.width)) && PutLe16(out, uint32_t(format.height)) &&
       PutBytes(out, "\0", 1) && PutBytes(out, &codeSizeByte, 1) &&
       LzwWriter(out, minCodeSize).Encode(indices) && PutBytes(out, ";", 1);
  return ok ? ImageResult::kDone : ImageResult::kFailed;
}
