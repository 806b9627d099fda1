/*
 * Writes and reads PCX pictures. The encoder produces one form, three 8-bit planes per row, each
 * packed into runs on its own. The decoder accepts 1-bit pictures, 8-bit pictures with a palette
 * and 8-bit pictures in three planes, and turns each into 24-bit blue, green, red. It reads
 * strictly forward: header, rows through one PcxRuns object, then the palette if there is one,
 * which is why palette pictures need a second pass over stored indices.
 */
#include <cstring>
#include <vector>

#include "core/files/buffered_file.h"
#include "core/memory/grow_buffer.h"
#include "image/buffer/image_buffer.h"
#include "image/codecs/run_packer.h"
#include "image/codecs/small_codecs.h"

namespace {

// Bytes of the run-length stream, with a run that may continue across lines and rows.
class PcxRuns {
 public:
  PcxRuns(BufferedFile* in, bool encoded) : in_(in), encoded_(encoded) {}
  // Hands out one decoded byte per call. The bytes C3 05 give 5 three times; 41 stands for itself;
  // a single value of C0 or more has to be stored as a run, such as C1 F0.
  bool Next(uint8_t* value) {
    while (left_ == 0) {
      uint8_t b;
      if (!ReadExact(in_, &b, 1))
        return false;
      if (!encoded_ || b < 0xC0) {
        *value = b;
        return true;
      }
      if (!ReadExact(in_, &value_, 1))
        return false;
      // The low six bits are the count, so a run is at most 63 long. After C0 the value byte is
      // already consumed and the loop reads the next pair.
      left_ = b & 0x3F;  // a count of 0 is skipped
    }
    --left_;
    *value = value_;
    return true;
  }

 private:
  BufferedFile* in_;
  bool encoded_;
  uint8_t value_ = 0;
  // What is left of the current run is kept between calls, which lets it reach into the next plane
  // or row.
  uint32_t left_ = 0;
};

}  // namespace

ImageResult EncodePcxImage(LWaitInterface* wait, const ImageEncodeRequest& request) {
  CodecProgress progress(wait);
  progress.Encoding("PCX");
  const LImageBuffer& source = *request.source;
  const LImageFormat& format = source.GetFormat();
  // The header stores the last column and row in 16 bits, and 65536 - 1 is the largest that fits.
  if (format.width > 65536 || format.height > 65536)
    return ImageResult::kFailed;
  GrowBuffer* out = request.output;
  // Lines are padded to an even length: a width of 5 gives 6.
  const uint32_t bytesPerLine = (static_cast<uint32_t>(format.width) + 1) & ~1u;
  // Pixels per metre become dots per inch with the fraction dropped: 3000 * 0.0254 = 76.2 is
  // written as 76.
  const uint32_t vdpi = static_cast<uint32_t>(format.verticalResolution * 0.0254);
  const uint32_t hdpi = static_cast<uint32_t>(DerivedHorizontalResolution(format) * 0.0254);
  static const uint8_t kZeros[58] = {};
  const uint8_t start[4] = {10, 5, 1, 8};
  // The fields add up to 128 bytes, the same length the decoder consumes before the first pixel.
  // The single byte 3 is the plane count.
  bool ok = PutBytes(out, start, 4) && PutLe16(out, 0) && PutLe16(out, 0) &&
            PutLe16(out, uint32_t(format.width - 1)) && PutLe16(out, uint32_t(format.height - 1)) &&
            PutLe16(out, hdpi & 0xFFFF) && PutLe16(out, vdpi & 0xFFFF) &&
            PutBytes(out, kZeros, 49) && PutBytes(out, "\3", 1) && PutLe16(out, bytesPerLine) &&
            PutLe16(out, 1) && PutBytes(out, kZeros, 58);
  if (!ok)
    return ImageResult::kFailed;
  RunPacker planes[3];
  std::vector<uint32_t> row(static_cast<size_t>(format.width));
  for (int32_t y = 0; y < format.height; ++y) {
    // A lone value of C0 or more takes a count byte and a value byte, so packed data can be twice
    // as long as the line.
    for (RunPacker& p : planes)
      p.Reset(2 * uint64_t{bytesPerLine} + 1);
    ReadRowColours(source, y, row.data());
    // One pass over the row feeds all three packers; their output then follows in the order red,
    // green, blue.
    for (uint32_t c : row) {
      planes[0].Put(static_cast<uint8_t>(c >> 16));
      planes[1].Put(static_cast<uint8_t>(c >> 8));
      planes[2].Put(static_cast<uint8_t>(c));
    }
    for (RunPacker& p : planes) {
      p.Flush();
      // An odd width gets one zero sample, which brings the plane to bytesPerLine.
      if (p.FedCount() % 2 == 1) {
        p.Put(0);
        p.Flush();
      }
      if (!PutBytes(out, p.Data(), p.Length()))
        return ImageResult::kFailed;
    }
    if (progress.Report(double(y + 1) / format.height))
      return ImageResult::kCancelled;
  }
  return ImageResult::kDone;
}

ImageResult DecodePcxImage(LWaitInterface* wait, ImageDecodeRequest* request) {
  CodecProgress progress(wait);
  progress.Decoding("PCX");
  BufferedFile* in = request->reader;
  uint8_t head[4];
  uint32_t xMin, yMin, xMax, yMax, hdpi, vdpi, bytesPerLine;
  uint8_t planes;
  // Field order matters here, since each read continues where the last one ended.
  if (!ReadExact(in, head, 4) || !ReadLe16(in, &xMin) || !ReadLe16(in, &yMin) ||
      !ReadLe16(in, &xMax) || !ReadLe16(in, &yMax) || !ReadLe16(in, &hdpi) ||
      !ReadLe16(in, &vdpi) || !SkipBytes(in, 49) || !ReadExact(in, &planes, 1) ||
      !ReadLe16(in, &bytesPerLine) || !SkipBytes(in, 60)) {
    return ImageResult::kFailed;
  }
  const uint32_t version = head[1], bits = head[3];
  if (version == 1 || version > 5 || (bits != 1 && bits != 8) ||
      (bits == 8 && planes != 1 && planes != 3) || (bits == 1 && planes != 1) || xMax < xMin ||
      yMax < yMin) {
    return ImageResult::kFailed;
  }
  const int64_t width = int64_t{xMax} - xMin + 1, height = int64_t{yMax} - yMin + 1;
  // The line length comes from the file and sizes the buffer that is indexed by x below, so it
  // must cover the width. Ten 1-bit pixels need 2 bytes.
  if ((bits == 1 && bytesPerLine < (width + 7) / 8) || (bits == 8 && bytesPerLine < width))
    return ImageResult::kFailed;
  LImageBuffer* image = request->destination;
  if (!AllocateDecodedImage(image, kImageFormatBgr24, width, height))
    return ImageResult::kFailed;
  request->sourceDepth = bits * planes;
  PcxRuns runs(in, head[2] != 0);
  std::vector<uint8_t> line(bytesPerLine);
  std::vector<uint8_t> indices;
  if (bits == 8 && planes == 1)
    indices.resize(static_cast<size_t>(width * height));
  for (int64_t y = 0; y < height; ++y) {
    uint8_t* out = DecodedRow(image, y);
    for (uint32_t plane = 0; plane < planes; ++plane) {
      // Reads the padding beyond the width too; otherwise the next plane would start too early.
      for (uint8_t& b : line) {
        if (!runs.Next(&b))
          return ImageResult::kFailed;
      }
      for (int64_t x = 0; x < width; ++x) {
        if (bits == 1) {
          // The leftmost pixel is the highest bit: x = 10 is bit 5 of line[1].
          const uint8_t v = (line[x / 8] >> (7 - x % 8) & 1) ? 255 : 0;
          out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = v;
        } else if (planes == 3) {
          out[3 * x + 2 - plane] = line[x];  // planes red, green, blue; bytes blue, green, red
        } else {
          indices[static_cast<size_t>(y * width + x)] = line[x];
        }
      }
    }
    if (progress.Report(double(y + 1) / height))
      return ImageResult::kCancelled;
  }
  // Filled only for 8-bit pictures with one plane.
  if (!indices.empty()) {
    uint8_t marker = 0;
    uint8_t palette[768];
    // The palette follows the pixel data; what is left of a run does not belong to it.
    if (!ReadExact(in, &marker, 1) || marker != 12 || !ReadExact(in, palette, 768))
      return ImageResult::kFailed;
    for (int64_t y = 0; y < height; ++y) {
      uint8_t* out = DecodedRow(image, y);
      for (int64_t x = 0; x < width; ++x) {
        // An index is at most 255, so the entry ends at byte 767, inside the table.
        const uint8_t* entry = palette + 3 * indices[static_cast<size_t>(y * width + x)];
        out[3 * x] = entry[2];
        out[3 * x + 1] = entry[1];
        out[3 * x + 2] = entry[0];
      }
    }
  }
  LImageFormat format = image->GetFormat();
  SetImageResolution(&format, static_cast<uint32_t>(hdpi / 0.0254),
                     static_cast<uint32_t>(vdpi / 0.0254));
  if (hdpi == 0 || vdpi == 0)
    format.aspect = image->GetFormat().aspect;
  // The resolution is set on a copy of the format, and the image takes it over only here.
  image->ReshapeLike(format);
  return ImageResult::kDone;
}
