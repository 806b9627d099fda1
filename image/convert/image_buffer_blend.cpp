// LImageBuffer::Blend: this buffer becomes (1 - t) x first + t x second, channel by channel.

#include "image/buffer/image_buffer.h"
#include "image/convert/convert_planes.h"

namespace {

// One blended byte (or field value), truncated as single-precision arithmetic gives it.
inline uint32_t Mix(uint32_t first, uint32_t second, float t) {
  return uint32_t(float(second) * t + float(first) * (1.0f - t));
}

// The planes of one blend: output, first input, second input, each checked for `rows` rows of
// `rowBytes`.
struct BlendPlanes {
  ConvertPlane out;
  ConstConvertPlane first;
  ConstConvertPlane second;
};
bool GetBlendPlanes(LImageBuffer& out,
                    const LImageBuffer& first,
                    const LImageBuffer& second,
                    ImagePlane plane,
                    uint64_t rowBytes,
                    int64_t rows,
                    BlendPlanes* planes) {
  return GetReadPlane(first, plane, rowBytes, rows, &planes->first) &&
         GetReadPlane(second, plane, rowBytes, rows, &planes->second) &&
         GetWritePlane(out, plane, rowBytes, rows, &planes->out);
}

// Every byte of `rowBytes` per row.
void BlendBytes(const BlendPlanes& planes, uint64_t rowBytes, float t) {
  for (int64_t y = 0; y < planes.out.rows; ++y) {
    const uint8_t* a = planes.first.Row(y);
    const uint8_t* b = planes.second.Row(y);
    uint8_t* out = planes.out.Row(y);
    for (uint64_t i = 0; i < rowBytes; ++i)
      out[i] = uint8_t(Mix(a[i], b[i], t));
  }
}

// 5-6-5 words field by field, in place: each weighted term is truncated and masked to its field
// before the two are added.
void BlendRgb565(const BlendPlanes& planes, int64_t width, float t) {
  constexpr uint32_t kFields[3] = {0xF800, 0x07E0, 0x001F};
  for (int64_t y = 0; y < planes.out.rows; ++y) {
    const uint8_t* a = planes.first.Row(y);
    const uint8_t* b = planes.second.Row(y);
    uint8_t* out = planes.out.Row(y);
    for (int64_t x = 0; x < width; ++x) {
      const uint64_t at = uint64_t(x) * 2;
      const uint32_t first = uint32_t(a[at]) | uint32_t(a[at + 1]) << 8;
      const uint32_t second = uint32_t(b[at]) | uint32_t(b[at + 1]) << 8;
      uint32_t word = 0;
      for (uint32_t mask : kFields) {
        word |= (uint32_t(float(first & mask) * (1.0f - t)) & mask) +
                (uint32_t(float(second & mask) * t) & mask);
      }
      out[at] = uint8_t(word);
      out[at + 1] = uint8_t(word >> 8);
    }
  }
}

// The loops of formats 0, 1, 2 and 9; all three buffers have the same format.
ImageResult BlendSameFormat(LImageBuffer& out,
                            const LImageBuffer& first,
                            const LImageBuffer& second,
                            float t) {
  const LImageFormat& format = out.GetFormat();
  if (!SameImageSize(out, first) || !SameImageSize(out, second) || format.width < 1 ||
      format.height < 1 || !(t >= 0.0f && t <= 1.0f))
    return ImageResult::kFailed;
  const int64_t width = format.width;
  const int64_t height = format.height;
  BlendPlanes planes;
  switch (format.formatId) {
    case kImageFormatBgra32:
    case kImageFormatBgr24: {
      const uint64_t rowBytes = uint64_t(width) * ImageFormatAlignedBytesPerPixel(format.formatId);
      if (!GetBlendPlanes(out, first, second, ImagePlane::kMain, rowBytes, height, &planes))
        return ImageResult::kFailed;
      BlendBytes(planes, rowBytes, t);
      return ImageResult::kDone;
    }
    case kImageFormatRgb565:
      if (!GetBlendPlanes(out, first, second, ImagePlane::kMain, uint64_t(width) * 2, height,
                          &planes))
        return ImageResult::kFailed;
      BlendRgb565(planes, width, t);
      return ImageResult::kDone;
    case kImageFormatYuv420: {
      const uint64_t chromaBytes = uint64_t(HalfRoundedUp(width));
      const int64_t chromaRows = HalfRoundedUp(height);
      BlendPlanes u;
      BlendPlanes v;
      if (!GetBlendPlanes(out, first, second, ImagePlane::kMain, uint64_t(width), height,
                          &planes) ||
          !GetBlendPlanes(out, first, second, ImagePlane::kU, chromaBytes, chromaRows, &u) ||
          !GetBlendPlanes(out, first, second, ImagePlane::kV, chromaBytes, chromaRows, &v))
        return ImageResult::kFailed;
      BlendBytes(planes, uint64_t(width), t);
      BlendBytes(u, chromaBytes, t);
      BlendBytes(v, chromaBytes, t);
      return ImageResult::kDone;
    }
  }
  return ImageResult::kFailed;
}

// A format-0 copy of `buffer`, of its own size.
bool ConvertToBgra(const LImageBuffer& buffer, LImageBuffer* bgra) {
  const LImageFormat& format = buffer.GetFormat();
  bgra->AllocateLikeDefault(LImageFormat::Make(kImageFormatBgra32, format.width, format.height));
  return bgra->IsValid() && bgra->ConvertFrom(buffer);
}

}  // namespace

ImageResult LImageBuffer::Blend(const LImageBuffer& first, const LImageBuffer& second, float t) {
  const int32_t id = format_.formatId;
  if (first.format_.formatId != id || second.format_.formatId != id)
    return ImageResult::kFailed;
  if (id == kImageFormatBgra32 || id == kImageFormatBgr24 || id == kImageFormatRgb565 ||
      id == kImageFormatYuv420)
    return BlendSameFormat(*this, first, second, t);
  // Any other format is blended as format 0; this buffer becomes format 0. An input that cannot
  // be converted fails the blend rather than blending memory nobody wrote.
  LImageBuffer firstBgra;
  LImageBuffer secondBgra;
  if (!ConvertToBgra(first, &firstBgra) || !ConvertToBgra(second, &secondBgra))
    return ImageResult::kFailed;
  AllocateLikeDefault(LImageFormat::Make(kImageFormatBgra32, format_.width, format_.height));
  if (!IsValid())
    return ImageResult::kFailed;
  return BlendSameFormat(*this, firstBgra, secondBgra, t);
}
