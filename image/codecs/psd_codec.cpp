/*
 * Writes pictures as one-layer PSD documents and reads the merged picture of such documents.
 * Encoding runs SplitAndCompress first, because the layer section's length, written ahead of the
 * planes, depends on their stored sizes; then header, layer record, layer planes and merged
 * picture are appended in file order. CompressPsdPlane serves both the layer planes and the merged
 * picture, and its kFailed is an answer rather than an error: the caller stores the raw bytes
 * instead. Decoding skips the layer section, unpacks whole channel planes and then combines them
 * into pixels.
 */
#include "image/codecs/psd_codec.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/buffered_file.h"
#include "core/memory/grow_buffer.h"
#include "core/threads/progress_range_wait.h"
#include "image/buffer/image_buffer.h"

namespace {

// One plane as stored: raw, or the run-length form when that is smaller.
struct StoredPlane {
  std::vector<uint8_t> bytes;
  bool rle = false;
};

// Splits the source into red, green, blue and alpha planes and stores each in its smaller form.
ImageResult SplitAndCompress(LWaitInterface* wait,
                             const LImageBuffer& source,
                             StoredPlane planes[4]) {
  const LImageFormat& f = source.GetFormat();
  const uint64_t w = static_cast<uint64_t>(f.width), h = static_cast<uint64_t>(f.height);
  std::vector<uint8_t> raw[4];
  for (auto& plane : raw)
    plane.resize(w * h);
  std::vector<uint32_t> row(w);
  for (uint64_t y = 0; y < h; ++y) {
    ReadRowColours(source, static_cast<int32_t>(y), row.data());
    for (uint64_t x = 0; x < w; ++x) {
      const uint32_t c = row[x];
      raw[0][y * w + x] = static_cast<uint8_t>(c >> 16);
      raw[1][y * w + x] = static_cast<uint8_t>(c >> 8);
      raw[2][y * w + x] = static_cast<uint8_t>(c);
      raw[3][y * w + x] = static_cast<uint8_t>(c >> 24);
    }
  }
  for (int k = 0; k < 4; ++k) {
    ProgressRangeWait range(wait, 0.2 + 0.2 * k, 0.2);
    // Room for the raw size is enough, since CompressPsdPlane gives up before its output would
    // grow past that size.
    std::vector<uint8_t> packed(w * h);
    uint64_t size = 0;
    const ImageResult result =
        CompressPsdPlane(wait ? &range : nullptr, raw[k].data(), static_cast<uint32_t>(w),
                         static_cast<uint32_t>(h), packed.data(), &size);
    // Cancelling is the only result that ends the split; kFailed falls through and keeps the raw
    // plane.
    if (result == ImageResult::kCancelled)
      return result;
    planes[k].rle = result == ImageResult::kDone;
    if (planes[k].rle) {
      packed.resize(size);
      planes[k].bytes = std::move(packed);
    } else {
      planes[k].bytes = std::move(raw[k]);
    }
  }
  return ImageResult::kDone;
}

// The two-byte form code in front is not part of plane.bytes, so the channel lengths in the layer
// record add 2 for it.
bool PutPlane(GrowBuffer* out, const StoredPlane& plane) {
  return PutBe16(out, plane.rle ? 1 : 0) && PutBytes(out, plane.bytes.data(), plane.bytes.size());
}

}  // namespace

ImageResult CompressPsdPlane(LWaitInterface* wait,
                             const uint8_t* plane,
                             uint32_t width,
                             uint32_t height,
                             uint8_t* out,
                             uint64_t* outSize) {
  CodecProgress progress(wait);
  (void)progress.Report(0);
  // A row costs two count bytes and at least one two-byte packet, so a row of four or fewer bytes
  // can never get smaller.
  if (width < 5)
    return ImageResult::kFailed;
  // The packets may use what the raw size leaves after two count bytes per row. At least 1 must be
  // left over at the end, which makes the result strictly smaller than the raw plane and keeps the
  // writes inside out. For one row of 5 the budget is 3: a run of five costs 2 and leaves 1.
  int64_t budget = (int64_t{width} - 2) * height;
  std::vector<uint16_t> counts(height);
  // Packets start behind the count table, which is filled in last, when each row's coded size is
  // known.
  uint64_t at = 2 * uint64_t{height};
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = plane + uint64_t{y} * width;
    const uint64_t rowStart = at;
    uint32_t x = 0;
    while (x < width) {
      uint32_t same = 1;
      while (x + same < width && same < 128 && row[x + same] == row[x])
        ++same;
      if (same >= 2) {
        if (budget < 3)
          return ImageResult::kFailed;
        budget -= 2;
        // Five equal bytes give 1 - 5 = -4, stored as 0xFC; the limit of 128 gives 0x81, so 0x80
        // is never produced.
        out[at++] = static_cast<uint8_t>(1 - static_cast<int>(same));
        out[at++] = row[x];
        x += same;
        continue;
      }
      // A literal packet stops before three equal bytes, which are cheaper as a run. A pair inside
      // it stays literal, as a run packet for it would save nothing.
      uint32_t length = 1;
      while (x + length < width && length < 128 &&
             !(x + length + 2 < width && row[x + length] == row[x + length + 1] &&
               row[x + length] == row[x + length + 2])) {
        ++length;
      }
      // A literal packet costs its length plus a header byte. It may take the budget to exactly 0,
      // which the next packet or the check after the row then refuses.
      if (budget <= length)
        return ImageResult::kFailed;
      budget -= length + 1;
      out[at++] = static_cast<uint8_t>(length - 1);
      std::memcpy(out + at, row + x, length);
      at += length;
      x += length;
    }
    if (budget == 0)
      return ImageResult::kFailed;
    counts[y] = static_cast<uint16_t>(at - rowStart);
    if (progress.Report(double(y) / height))
      return ImageResult::kCancelled;
  }
  for (uint32_t y = 0; y < height; ++y) {
    out[2 * y] = static_cast<uint8_t>(counts[y] >> 8);
    out[2 * y + 1] = static_cast<uint8_t>(counts[y]);
  }
  *outSize = at;
  (void)progress.Report(1);
  return ImageResult::kDone;
}

ImageResult EncodePsdImage(LWaitInterface* wait, const ImageEncodeRequest& request) {
  CodecProgress progress(wait);
  const LImageBuffer& source = *request.source;
  const LImageFormat& f = source.GetFormat();
  if (!source.GetPlane() || f.formatId < 0 || f.formatId > 6 || f.formatId == kImageFormatRgb555)
    return ImageResult::kFailed;
  if (wait) {
    wait->SetProgress(0);
    wait->SetProgress(0.1);
  }
  if (progress.Cancelled())
    return ImageResult::kCancelled;
  StoredPlane planes[4];
  {
    ProgressRangeWait range(wait, 0.1, 0.3);
    const ImageResult split = SplitAndCompress(wait ? &range : nullptr, source, planes);
    if (split != ImageResult::kDone)
      return split;
  }
  if (progress.Cancelled())
    return ImageResult::kCancelled;
  progress.Encoding("PSD");
  const std::string name = "Layer 0";
  // Length byte plus characters, rounded up to a multiple of 4: 1 + 7 gives 8 here.
  const uint32_t nameBytes = (1 + static_cast<uint32_t>(name.size()) + 3) & ~3u;
  uint64_t planeBytes = 0;
  for (const StoredPlane& p : planes)
    planeBytes += p.bytes.size();
  // The 6 is the inner length word and the layer count. The 110 is 66 bytes from the layer's
  // rectangle to its blending-range length, 16 and 20 for the two tagged blocks, and 8 for the
  // four planes' form codes. With this name the sum is 138 + planeBytes.
  const uint64_t section = 6 + 110 + nameBytes + 2 * name.size() + planeBytes;
  if (section > UINT32_MAX)
    return ImageResult::kFailed;
  GrowBuffer* out = request.output;
  static const uint8_t kZeros[8] = {};
  // The fields must stay in this order, height before width. The two zero lengths stand for empty
  // colour data and resources, and the inner length is 4 less than the section because it does not
  // count itself.
  bool ok = PutBytes(out, "8BPS", 4) && PutBe16(out, 1) && PutBytes(out, kZeros, 6) &&
            PutBe16(out, 4) && PutBe32(out, uint32_t(f.height)) &&
            PutBe32(out, uint32_t(f.width)) && PutBe16(out, 8) && PutBe16(out, 3) &&
            PutBe32(out, 0) && PutBe32(out, 0) && PutBe32(out, uint32_t(section)) &&
            PutBe32(out, uint32_t(section - 4)) && PutBe16(out, 1) && PutBe32(out, 0) &&
            PutBe32(out, 0) && PutBe32(out, uint32_t(f.height)) &&
            PutBe32(out, uint32_t(f.width)) && PutBe16(out, 4);
  // 0xFFFF is -1 in 16 bits, the id of the alpha plane. These ids, the lengths written with them
  // and the planes further down must share one order.
  const uint16_t ids[4] = {0, 1, 2, 0xFFFF};
  for (int k = 0; ok && k < 4; ++k)
    ok = PutBe16(out, ids[k]) && PutBe32(out, uint32_t(planes[k].bytes.size() + 2));
  const uint8_t flags[4] = {255, 0, 0, 0};
  // Mask and blending-range lengths, the name, the "luni" block (16 + 2n) and the "lclr" one (20).
  const uint32_t extra = 8 + nameBytes + 16 + 2 * uint32_t(name.size()) + 20;
  // With this name extra is 8 + 8 + 16 + 14 + 20 = 66. It must match the bytes that follow it up
  // to the first plane.
  ok = ok && PutBytes(out, "8BIMnorm", 8) && PutBytes(out, flags, 4) && PutBe32(out, extra) &&
       PutBe32(out, 0) && PutBe32(out, 0);
  std::vector<uint8_t> pascal(nameBytes, 0);
  pascal[0] = static_cast<uint8_t>(name.size());
  std::memcpy(pascal.data() + 1, name.data(), name.size());
  ok = ok && PutBytes(out, pascal.data(), pascal.size()) && PutBytes(out, "8BIMluni", 8) &&
       PutBe32(out, 4 + 2 * uint32_t(name.size())) && PutBe32(out, uint32_t(name.size()));
  for (size_t i = 0; ok && i < name.size(); ++i)
    ok = PutBe16(out, static_cast<uint8_t>(name[i]));
  ok = ok && PutBytes(out, "8BIMlclr", 8) && PutBe32(out, 8) && PutBytes(out, kZeros, 8);
  for (int k = 0; ok && k < 4; ++k)
    ok = PutPlane(out, planes[k]);
  if (!ok)
    return ImageResult::kFailed;
  if (progress.Report(0.7))
    return ImageResult::kCancelled;
  // The merged image: the four raw planes coded together as one plane of 4 x height rows.
  const uint64_t w = uint64_t(f.width), h = uint64_t(f.height);
  std::vector<uint8_t> all(4 * w * h);
  std::vector<uint32_t> row(w);
  for (uint64_t y = 0; y < h; ++y) {
    ReadRowColours(source, static_cast<int32_t>(y), row.data());
    for (uint64_t x = 0; x < w; ++x) {
      for (int k = 0; k < 4; ++k) {
        const int shift = k == 3 ? 24 : 16 - 8 * k;
        all[k * w * h + y * w + x] = static_cast<uint8_t>(row[x] >> shift);
      }
    }
  }
  std::vector<uint8_t> packed(all.size());
  uint64_t size = 0;
  ProgressRangeWait range(wait, 0.7 + 0.3 * 0.4, 0.3 * 0.6);
  // The merged picture has one form code for all its planes, and in the run-length form all row
  // counts come before the first packet. Passing 4 * h rows as one plane gives just that layout.
  const ImageResult merged = CompressPsdPlane(wait ? &range : nullptr, all.data(), uint32_t(w),
                                              uint32_t(4 * h), packed.data(), &size);
  if (merged == ImageResult::kCancelled)
    return merged;
  if (merged == ImageResult::kDone)
    ok = PutBe16(out, 1) && PutBytes(out, packed.data(), size);
  else
    ok = PutBe16(out, 0) && PutBytes(out, all.data(), all.size());
  if (!ok)
    return ImageResult::kFailed;
  return progress.Report(1) ? ImageResult::kCancelled : ImageResult::kDone;
}

ImageResult DecodePsdImage(LWaitInterface* wait, ImageDecodeRequest* request) {
  CodecProgress progress(wait);
  progress.Decoding("PSD");
  BufferedFile* in = request->reader;
  uint8_t magic[4], reserved[6];
  uint32_t version, channels, height, width, depth, mode, length;
  if (!ReadExact(in, magic, 4) || std::memcmp(magic, "8BPS", 4) != 0 || !ReadBe16(in, &version) ||
      version != 1 || !ReadExact(in, reserved, 6) || !ReadBe16(in, &channels) ||
      !ReadBe32(in, &height) || !ReadBe32(in, &width) || !ReadBe16(in, &depth) ||
      !ReadBe16(in, &mode)) {
    return ImageResult::kFailed;
  }
  for (uint8_t b : reserved) {
    if (b != 0)
      return ImageResult::kFailed;
  }
  if (channels < 1 || channels > 24 || height < 1 || height > 30000 || width < 1 || width > 30000 ||
      (depth != 1 && depth != 8 && depth != 16)) {
    return ImageResult::kFailed;
  }
  const bool deep = depth == 8 || depth == 16;
  // The number of colour planes the mode uses; a plane after them is taken as alpha. A depth of 1
  // passes the check above but matches no branch here.
  uint32_t needed;
  if (mode == 1 && deep)
    needed = 1;
  else if (mode == 2 && depth == 8 && channels == 1)
    needed = 1;
  else if (mode == 3 && deep && channels >= 3)
    needed = 3;
  else if (mode == 4 && deep && channels >= 4)
    needed = 4;
  else
    return ImageResult::kFailed;
  const bool alpha = channels > needed;
  uint8_t palette[768];
  if (!ReadBe32(in, &length))
    return ImageResult::kFailed;
  if (mode == 2) {
    if (length != 768 || !ReadExact(in, palette, 768))
      return ImageResult::kFailed;
  } else if (!SkipBytes(in, length)) {
    return ImageResult::kFailed;
  }
  uint32_t compression;
  // Resources and layers are skipped by their lengths, so only the merged picture is read.
  if (!ReadBe32(in, &length) || !SkipBytes(in, length) || !ReadBe32(in, &length) ||
      !SkipBytes(in, length) || !ReadBe16(in, &compression) || compression > 1) {
    return ImageResult::kFailed;
  }
  // The row counts are not needed, because each row is unpacked until rowBytes are filled.
  if (compression == 1 && !SkipBytes(in, uint64_t{channels} * height * 2))
    return ImageResult::kFailed;
  LImageBuffer* image = request->destination;
  if (!AllocateDecodedImage(image, alpha ? kImageFormatBgra32 : kImageFormatBgr24, width, height))
    return ImageResult::kFailed;
  request->sourceDepth = depth * channels;
  if (progress.Cancelled())
    return ImageResult::kCancelled;
  // Colour planes and at most one alpha plane. Later channels stay unread, which works because the
  // planes are stored one after another.
  const uint32_t used =
      mode == 4 ? std::min<uint32_t>(channels, 5) : std::min(channels, needed + 1);
  const uint32_t sampleBytes = depth == 16 ? 2 : 1;
  const uint64_t rowBytes = uint64_t{width} * sampleBytes;
  // Channel planes of 8-bit samples (the high byte of 16-bit ones).
  std::vector<std::vector<uint8_t>> planes(used, std::vector<uint8_t>(uint64_t{width} * height));
  std::vector<uint8_t> row(rowBytes);
  const uint64_t totalRows = uint64_t{used} * height;
  for (uint32_t c = 0; c < used; ++c) {
    for (uint32_t y = 0; y < height; ++y) {
      if (compression == 0) {
        if (!ReadExact(in, row.data(), rowBytes))
          return ImageResult::kFailed;
      } else {
        uint64_t x = 0;
        while (x < rowBytes) {
          uint8_t header;
          if (!ReadExact(in, &header, 1))
            return ImageResult::kFailed;
          if (header == 0x80)
            continue;
          if (header < 0x80) {
            const uint64_t n = uint64_t{header} + 1;
            if (n > rowBytes - x || !ReadExact(in, &row[x], n))
              return ImageResult::kFailed;  // a packet past the row's end
            x += n;
          } else {
            // Undoes the encoder's 1 - n: 0xFC gives 257 - 252 = 5 copies.
            const uint64_t n = 257 - uint64_t{header};
            uint8_t v;
            if (n > rowBytes - x || !ReadExact(in, &v, 1))
              return ImageResult::kFailed;
            std::memset(&row[x], v, n);
            x += n;
          }
        }
      }
      uint8_t* plane = planes[c].data() + uint64_t{y} * width;
      for (uint32_t x = 0; x < width; ++x)
        plane[x] = row[uint64_t{x} * sampleBytes];
      if (progress.Report(double(uint64_t{c} * height + y + 1) / totalRows))
        return ImageResult::kCancelled;
    }
  }
  const uint32_t outBytes = alpha ? 4 : 3;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* out = DecodedRow(image, y);
    for (uint32_t x = 0; x < width; ++x) {
      const uint64_t i = uint64_t{y} * width + x;
      uint32_t r, g, b, a = 255;
      if (mode == 1) {
        r = g = b = planes[0][i];
      } else if (mode == 2) {
        // The palette holds 256 reds, then 256 greens, then 256 blues, so a one-byte index cannot
        // leave it.
        const uint8_t index = planes[0][i];
        r = palette[index];
        g = palette[256 + index];
        b = palette[512 + index];
      } else {
        r = planes[0][i];
        g = planes[1][i];
        b = planes[2][i];
        if (mode == 4) {
          const uint32_t k = planes[3][i];
          // Inks are stored inverted, 255 meaning none, so each colour is its product with black
          // divided by 255. The 257, the 255 and the shift do that division: 255 * 255 * 257 + 255
          // is 255 * 65536, so white stays 255.
          r = (k * r * 257 + 255) >> 16;
          g = (k * g * 257 + 255) >> 16;
          b = (k * b * 257 + 255) >> 16;
        }
      }
      if (alpha)
        a = planes[needed][i];
      uint8_t* o = out + uint64_t{x} * outBytes;
      o[0] = static_cast<uint8_t>(b);
      o[1] = static_cast<uint8_t>(g);
      o[2] = static_cast<uint8_t>(r);
      if (alpha)
        o[3] = static_cast<uint8_t>(a);
    }
  }
  return ImageResult::kDone;
}
