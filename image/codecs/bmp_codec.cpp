#include "image/codecs/bmp_codec.h"

#include <bit>
#include <cstring>
#include <vector>

#include "core/files/buffered_file.h"
#include "core/memory/grow_buffer.h"
#include "core/threads/progress_range_wait.h"
#include "image/buffer/image_buffer.h"
#include "image/pixels/pixel_access.h"

namespace {

constexpr uint32_t kBmpMagic = 0x4D42;  // "BM"
constexpr uint32_t kBitFields = 3;

// Bytes of one stored row: the row's bits in whole bytes, rounded up to a multiple of 4.
uint64_t DibRowBytes(uint64_t bits, uint64_t width) {
  return ((bits * width + 7) / 8 + 3) & ~uint64_t{3};
}

uint8_t* RowPointer(LImageBuffer* buffer, int64_t y) {
  return buffer->GetWritablePlane() + static_cast<uint64_t>(y) * buffer->GetFormat().rowStride;
}

const uint8_t* RowPointer(const LImageBuffer& buffer, int64_t y) {
  return buffer.GetPlane() + static_cast<uint64_t>(y) * buffer.GetFormat().rowStride;
}

// Fills `target` (already sized) from `source` pixel by pixel for the BMP encoder: alpha set to
// 255, for the 24-bit choices after laying translucent pixels over the background.
void FlattenForBmp(const LImageBuffer& source, LImageBuffer* target, uint32_t background) {
  const PixelReadFunction read = GetPixelReadFunction(source.GetFormat().formatId);
  const PixelWriteFunction write = GetPixelWriteFunction(target->GetFormat().formatId);
  const uint32_t inStep = ImageFormatAccessBytes(source.GetFormat().formatId);
  const uint32_t outStep = ImageFormatAccessBytes(target->GetFormat().formatId);
  const bool compose = target->GetFormat().formatId != kImageFormatBgra32;
  for (int32_t y = 0; y < source.GetFormat().height; ++y) {
    const uint8_t* in = RowPointer(source, y);
    uint8_t* out = RowPointer(target, y);
    for (int32_t x = 0; x < source.GetFormat().width; ++x, in += inStep, out += outStep) {
      uint32_t c = read(in);
      const uint32_t a = c >> 24;
      if (compose && a < 255) {
        uint32_t mixed = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
          const uint32_t bg = background >> shift & 0xFF, px = c >> shift & 0xFF;
          mixed |= (((255 - a) * bg + a * px) >> 8) << shift;
        }
        c = mixed;
      }
      write(out, c | 0xFF000000u);
    }
  }
}

}  // namespace

bool WriteBmpFileHeader(GrowBuffer* out) {
  return PutBytes(out, "BM", 2) && PutLe32(out, 0) && PutLe32(out, 0) && PutLe32(out, 0);
}

bool WriteDibInfoHeader(GrowBuffer* out, const DibInfoHeader& h) {
  bool ok = PutLe32(out, h.headerSize) && PutLe32(out, static_cast<uint32_t>(h.width)) &&
            PutLe32(out, static_cast<uint32_t>(h.height)) && PutLe16(out, h.planes) &&
            PutLe16(out, h.bitCount) && PutLe32(out, h.compression) && PutLe32(out, h.imageSize) &&
            PutLe32(out, static_cast<uint32_t>(h.horizontalResolution)) &&
            PutLe32(out, static_cast<uint32_t>(h.verticalResolution)) &&
            PutLe32(out, h.coloursUsed) && PutLe32(out, h.coloursImportant);
  if (ok && h.bitCount == 32) {
    static const uint8_t kZeros[64] = {};
    ok = PutLe32(out, 0x00FF0000) && PutLe32(out, 0x0000FF00) && PutLe32(out, 0x000000FF) &&
         PutLe32(out, 0xFF000000) && PutBytes(out, "BGRs", 4) && PutBytes(out, kZeros, 64);
  }
  return ok;
}

ImageResult EncodeDibImage(LWaitInterface* wait, const ImageEncodeRequest& request) {
  CodecProgress progress(wait);
  progress.Encoding("DIB");
  GrowBuffer* out = request.output;
  const uint64_t sizeField = out->position + 20;
  const LImageBuffer& source = *request.source;
  const LImageFormat& format = source.GetFormat();
  if (format.formatId < 0 || format.formatId > 2)
    return ImageResult::kFailed;
  DibInfoHeader h;
  h.bitCount = format.formatId == kImageFormatBgra32 ? 32 : 24;
  h.headerSize = h.bitCount == 32 ? 124 : 40;
  h.width = format.width;
  h.height = format.height;
  h.compression = h.bitCount == 32 ? kBitFields : 0;
  h.verticalResolution = static_cast<int32_t>(format.verticalResolution);
  h.horizontalResolution = static_cast<int32_t>(DerivedHorizontalResolution(format));
  if (!WriteDibInfoHeader(out, h))
    return ImageResult::kFailed;
  const uint64_t pixelsStart = out->position;
  const PixelReadFunction read = GetPixelReadFunction(format.formatId);
  const uint32_t step = ImageFormatAccessBytes(format.formatId);
  const uint32_t bytes = h.bitCount / 8;
  std::vector<uint8_t> row(DibRowBytes(h.bitCount, static_cast<uint64_t>(format.width)));
  for (int32_t y = format.height - 1, done = 1; y >= 0; --y, ++done) {
    const uint8_t* in = RowPointer(source, y);
    uint8_t* o = row.data();
    for (int32_t x = 0; x < format.width; ++x, in += step, o += bytes) {
      const uint32_t c = read(in);
      o[0] = static_cast<uint8_t>(c);
      o[1] = static_cast<uint8_t>(c >> 8);
      o[2] = static_cast<uint8_t>(c >> 16);
      if (bytes == 4)
        o[3] = static_cast<uint8_t>(c >> 24);
    }
    if (!PutBytes(out, row.data(), row.size()))
      return ImageResult::kFailed;
    if (progress.Report(0.2 + 0.8 * done / format.height))
      return ImageResult::kCancelled;
  }
  const uint64_t pixelBytes = out->position - pixelsStart;
  if (pixelBytes > UINT32_MAX || !PatchLe32(out, sizeField, static_cast<uint32_t>(pixelBytes)))
    return ImageResult::kFailed;
  return ImageResult::kDone;
}

ImageResult EncodeBmpImage(LWaitInterface* wait, const ImageEncodeRequest& request) {
  CodecProgress progress(wait);
  progress.Encoding("BMP");
  const ImageSaveOptions defaults;
  const ImageSaveOptions& options = request.options ? *request.options : defaults;
  const LImageBuffer& source = *request.source;
  int32_t target = source.GetFormat().formatId;
  if (options.bmpDepth == 0)
    target = kImageFormatRgb565;
  else if (options.bmpDepth == 1)
    target = kImageFormatBgr24;
  else if (options.bmpDepth == 2)
    target = kImageFormatBgra32;
  LImageBuffer converted;
  ImageEncodeRequest dib = request;
  if (target != source.GetFormat().formatId) {
    LImageFormat format = source.GetFormat();
    format.formatId = target;
    format.ComputeStrides();
    if (!converted.AllocateStore(format, 0, 0, 0))
      return ImageResult::kFailed;
    FlattenForBmp(source, &converted, options.bmpBackground);
    dib.source = &converted;
  }
  GrowBuffer* out = request.output;
  const uint64_t start = out->position;
  if (!WriteBmpFileHeader(out))
    return ImageResult::kFailed;
  const ImageResult result = EncodeDibImage(wait, dib);
  if (result != ImageResult::kDone)
    return result;
  const uint32_t pixelOffset = dib.source->GetFormat().formatId == kImageFormatBgra32 ? 138 : 54;
  const uint64_t end = out->position;
  if (end > UINT32_MAX || !PatchLe32(out, start + 2, static_cast<uint32_t>(end)) ||
      !PatchLe32(out, start + 10, pixelOffset)) {
    return ImageResult::kFailed;
  }
  return ImageResult::kDone;
}

bool ReadBmpFileHeader(BufferedFile* in, BmpFileHeader* header) {
  uint32_t reserved = 0;
  return ReadLe16(in, &header->magic) && ReadLe32(in, &header->fileSize) &&
         ReadLe32(in, &reserved) && ReadLe32(in, &header->pixelOffset);
}

bool ReadDibInfoHeader(BufferedFile* in, DibInfoHeader* h) {
  *h = DibInfoHeader();
  if (!ReadLe32(in, &h->headerSize))
    return false;
  uint32_t v = 0;
  if (h->headerSize == 12) {
    uint32_t w = 0, height = 0;
    if (!ReadLe16(in, &w) || !ReadLe16(in, &height) || !ReadLe16(in, &h->planes) ||
        !ReadLe16(in, &h->bitCount)) {
      return false;
    }
    h->width = static_cast<int32_t>(w);
    h->height = static_cast<int32_t>(height);
    h->coloursUsed = h->bitCount <= 8 ? 1u << h->bitCount : 0;
    return true;
  }
  // Headers between the core header and the 40-byte one are no known layout.
  if (h->headerSize < 40)
    return false;
  uint32_t hr = 0, vr = 0;
  if (!ReadLe32(in, &v))
    return false;
  h->width = static_cast<int32_t>(v);
  if (!ReadLe32(in, &v))
    return false;
  h->height = static_cast<int32_t>(v);
  if (!ReadLe16(in, &h->planes) || !ReadLe16(in, &h->bitCount) || !ReadLe32(in, &h->compression) ||
      !ReadLe32(in, &h->imageSize) || !ReadLe32(in, &hr) || !ReadLe32(in, &vr) ||
      !ReadLe32(in, &h->coloursUsed) || !ReadLe32(in, &h->coloursImportant)) {
    return false;
  }
  h->horizontalResolution = static_cast<int32_t>(hr);
  h->verticalResolution = static_cast<int32_t>(vr);
  if (h->coloursUsed == 0 && h->bitCount <= 8)
    h->coloursUsed = 1u << h->bitCount;
  if (h->headerSize >= 56) {
    return ReadLe32(in, &h->redMask) && ReadLe32(in, &h->greenMask) && ReadLe32(in, &h->blueMask) &&
           ReadLe32(in, &h->alphaMask) && SkipBytes(in, h->headerSize - 56);
  }
  if (!SkipBytes(in, h->headerSize - 40))
    return false;
  if (h->headerSize == 40 && h->compression == kBitFields) {
    return ReadLe32(in, &h->redMask) && ReadLe32(in, &h->greenMask) && ReadLe32(in, &h->blueMask);
  }
  return true;
}

uint32_t ScaleDibMaskChannel(uint32_t mask, uint32_t pixel) {
  uint64_t v = 0;
  int n = 0;
  for (int bit = 0; bit < 32; ++bit) {
    if (mask >> bit & 1)
      v |= uint64_t{pixel >> bit & 1} << n++;
  }
  if (n == 0)
    return 0;
  const uint64_t m = (uint64_t{1} << n) - 1;
  return static_cast<uint32_t>((255 * v + m / 2) / m);
}

namespace {

// The pixels of a DIB being read: rows in file order (bottom-up unless top-down), colours
// written through format 0's or format 1's layout, and the 0.01 progress rule.
class DibPixels {
 public:
  DibPixels(LImageBuffer* image, bool topDown, CodecProgress* progress)
      : image_(image),
        width_(image->GetFormat().width),
        height_(image->GetFormat().height),
        topDown_(topDown),
        step_(ImageFormatAccessBytes(image->GetFormat().formatId)),
        write_(GetPixelWriteFunction(image->GetFormat().formatId)),
        progress_(progress) {}

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // The start of stored row `r` (0 = the first row in the file).
  uint8_t* Row(int32_t r) { return RowPointer(image_, topDown_ ? r : height_ - 1 - r); }
  void Put(int32_t r, int32_t x, uint32_t colour) { write_(Row(r) + uint64_t{step_} * x, colour); }
  // Reports rows done; true when the operation is to stop.
  bool RowsDone(int32_t rows) { return progress_->Report(static_cast<double>(rows) / height_); }

 private:
  LImageBuffer* image_;
  int32_t width_;
  int32_t height_;
  bool topDown_;
  uint32_t step_;
  PixelWriteFunction write_;
  CodecProgress* progress_;
};

struct Mask {
  uint32_t bits = 0;
  uint32_t Channel(uint32_t pixel) const { return bits ? ScaleDibMaskChannel(bits, pixel) : 0; }
};

ImageResult ReadRle(BufferedFile* in,
                    DibPixels* px,
                    const std::vector<uint32_t>& palette,
                    bool fourBits) {
  const int32_t width = px->Width(), height = px->Height();
  int32_t x = 0, r = 0;
  // Checks an index and writes it at the current place, which the caller has bounded.
  auto put = [&](uint32_t index) {
    if (index >= palette.size())
      return false;
    px->Put(r, x++, palette[index]);
    return true;
  };
  for (;;) {
    uint8_t pair[2];
    if (!ReadExact(in, pair, 2))
      return ImageResult::kFailed;  // no end-of-bitmap escape
    const uint32_t count = pair[0], value = pair[1];
    if (count > 0) {
      if (r >= height || count > static_cast<uint32_t>(width - x))
        return ImageResult::kFailed;
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t index = !fourBits ? value : (i % 2 == 0 ? value >> 4 : value & 0xF);
        if (!put(index))
          return ImageResult::kFailed;
      }
      continue;
    }
    if (value == 0) {  // end of line: only a full one
      if (r >= height || x != width)
        return ImageResult::kFailed;
      x = 0;
      ++r;
      if (px->RowsDone(r))
        return ImageResult::kCancelled;
      continue;
    }
    if (value == 1) {  // end of bitmap: only when every pixel was written
      const bool full = (r == height && x == 0) || (r == height - 1 && x == width);
      return full ? ImageResult::kDone : ImageResult::kFailed;
    }
    if (value == 2)  // delta: refused
      return ImageResult::kFailed;
    if (r >= height || value > static_cast<uint32_t>(width - x))
      return ImageResult::kFailed;
    const uint32_t bytes = fourBits ? (value + 1) / 2 : value;
    uint8_t run[255];
    if (!ReadExact(in, run, bytes) || (bytes % 2 == 1 && !SkipBytes(in, 1)))
      return ImageResult::kFailed;
    for (uint32_t i = 0; i < value; ++i) {
      const uint32_t index = !fourBits ? run[i] : (i % 2 == 0 ? run[i / 2] >> 4 : run[i / 2] & 0xF);
      if (!put(index))
        return ImageResult::kFailed;
    }
  }
}

}  // namespace

ImageResult DecodeDibImage(LWaitInterface* wait, ImageDecodeRequest* request) {
  CodecProgress progress(wait);
  progress.Decoding("DIB");
  BufferedFile* in = request->reader;
  DibInfoHeader h;
  if (!ReadDibInfoHeader(in, &h))
    return ImageResult::kFailed;
  const uint32_t bits = h.bitCount;
  if (h.compression > 3 || h.coloursUsed > 256)
    return ImageResult::kFailed;
  if ((h.compression == 1 && bits != 8) || (h.compression == 2 && bits != 4) ||
      (h.compression == kBitFields && bits != 16 && bits != 32)) {
    return ImageResult::kFailed;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return ImageResult::kFailed;
  Mask red{h.redMask}, green{h.greenMask}, blue{h.blueMask}, alpha{h.alphaMask};
  if (h.compression == kBitFields) {
    const uint32_t masks[4] = {red.bits, green.bits, blue.bits, alpha.bits};
    for (int i = 0; i < 4; ++i) {
      if (bits == 16 && masks[i] > 0xFFFF)
        return ImageResult::kFailed;
      for (int j = i + 1; j < 4; ++j) {
        if (masks[i] & masks[j])
          return ImageResult::kFailed;
      }
    }
  } else if (bits == 16) {
    red.bits = 0x7C00;
    green.bits = 0x03E0;
    blue.bits = 0x001F;
    alpha.bits = 0;
  }
  const bool topDown = h.height < 0;
  const int64_t height = topDown ? -int64_t{h.height} : h.height;
  if (topDown && (h.compression == 1 || h.compression == 2))
    return ImageResult::kFailed;
  std::vector<uint32_t> palette(h.coloursUsed);
  const uint32_t entryBytes = h.headerSize == 12 ? 3 : 4;
  for (uint32_t& entry : palette) {
    uint8_t e[4] = {};
    if (!ReadExact(in, e, entryBytes))
      return ImageResult::kFailed;
    entry = 0xFF000000u | uint32_t{e[2]} << 16 | uint32_t{e[1]} << 8 | e[0];
  }
  if (request->pixelOffset != 0) {
    const int64_t at = in->Tell();
    if (at < 0 || static_cast<uint64_t>(at) > request->pixelOffset)
      return ImageResult::kFailed;
    if (!SkipBytes(in, request->pixelOffset - static_cast<uint64_t>(at)))
      return ImageResult::kFailed;
  }
  LImageBuffer* image = request->destination;
  const int32_t formatId = bits == 32 ? kImageFormatBgra32 : kImageFormatBgr24;
  if (!AllocateDecodedImage(image, formatId, h.width, height))
    return ImageResult::kFailed;
  request->sourceDepth = bits;
  if (progress.Report(0))
    return ImageResult::kCancelled;
  DibPixels px(image, topDown, &progress);
  const int32_t width = px.Width();
  const uint64_t rowBytes = DibRowBytes(bits, static_cast<uint64_t>(width));
  ImageResult result = ImageResult::kDone;
  if (h.compression == 1 || h.compression == 2) {
    result = ReadRle(in, &px, palette, h.compression == 2);
  } else if (h.compression == 0 && (bits == 24 || bits == 32)) {
    const uint64_t pixelBytes = uint64_t{bits / 8} * static_cast<uint64_t>(width);
    for (int32_t r = 0; r < px.Height(); ++r) {
      if (!ReadExact(in, px.Row(r), pixelBytes) || !SkipBytes(in, rowBytes - pixelBytes))
        return ImageResult::kFailed;
      if (px.RowsDone(r + 1))
        return ImageResult::kCancelled;
    }
  } else {
    std::vector<uint8_t> row(rowBytes);
    for (int32_t r = 0; r < px.Height(); ++r) {
      if (!ReadExact(in, row.data(), rowBytes))
        return ImageResult::kFailed;
      for (int32_t x = 0; x < width; ++x) {
        uint32_t colour = 0;
        if (bits == 16 || bits == 32) {
          const uint8_t* p = row.data() + uint64_t{bits / 8} * x;
          const uint32_t v = bits == 16 ? uint32_t{p[0]} | uint32_t{p[1]} << 8
                                        : uint32_t{p[0]} | uint32_t{p[1]} << 8 |
                                              uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
          const uint32_t a = alpha.bits ? alpha.Channel(v) : 255;
          colour = a << 24 | red.Channel(v) << 16 | green.Channel(v) << 8 | blue.Channel(v);
        } else {
          const uint64_t bit = uint64_t{bits} * x;
          const uint32_t index = row[bit / 8] >> (8 - bits - bit % 8) & ((1u << bits) - 1);
          if (index >= palette.size())
            return ImageResult::kFailed;
          colour = palette[index];
        }
        px.Put(r, x, colour);
      }
      if (px.RowsDone(r + 1))
        return ImageResult::kCancelled;
    }
  }
  if (result != ImageResult::kDone)
    return result;
  LImageFormat format = image->GetFormat();
  SetImageResolution(&format,
                     static_cast<uint32_t>(h.horizontalResolution > 0 ? h.horizontalResolution : 0),
                     static_cast<uint32_t>(h.verticalResolution > 0 ? h.verticalResolution : 0));
  image->ReshapeLike(format);
  if (formatId == kImageFormatBgra32) {
    bool anyAlpha = false;
    for (int32_t r = 0; r < px.Height() && !anyAlpha; ++r) {
      const uint8_t* p = px.Row(r);
      for (int32_t x = 0; x < width && !anyAlpha; ++x)
        anyAlpha = p[4 * x + 3] != 0;
    }
    for (int32_t r = 0; r < px.Height() && !anyAlpha; ++r) {
      uint8_t* p = px.Row(r);
      for (int32_t x = 0; x < width; ++x)
        p[4 * x + 3] = 255;
    }
  }
  return ImageResult::kDone;
}

ImageResult DecodeBmpFile(LWaitInterface* wait, ImageDecodeRequest* request) {
  CodecProgress progress(wait);
  progress.Decoding("BMP");
  const int64_t start = request->reader->Tell();
  BmpFileHeader header;
  if (!ReadBmpFileHeader(request->reader, &header) || header.magic != kBmpMagic || start < 0)
    return ImageResult::kFailed;
  request->pixelOffset = static_cast<uint64_t>(start) + header.pixelOffset;
  ProgressRangeWait range(wait, 0, 1);
  return DecodeDibImage(wait ? &range : nullptr, request);
}
