// The 14 x 14 table of converters, rows by source format and columns by destination format.
// Every pair among the packed RGB formats 0-6 converts directly; YUYV (8) converts into 0-4 and
// 9; the planar formats 9 and 10 convert into 0-4 and into each other, 9 also into 8; NV12 (11)
// converts into 9 only; formats 7, 12 and 13 convert into 0, so that frames of every format reach
// the encoders. Other pairs are empty and go through format 0 when both halves exist
// (LImageBuffer::ConvertFrom).

#include <array>
#include <cstddef>

#include "image/buffer/image_buffer.h"
#include "image/convert/image_converter.h"

namespace {

using ConverterTable = std::array<std::array<ImageConverter, kImageFormatCount>, kImageFormatCount>;

bool CopySameFormat(LImageBuffer& destination, const LImageBuffer& source) {
  return destination.CopyPixels(source);
}

ConverterTable BuildConverterTable() {
  ConverterTable table{};
  for (int32_t from = 0; from < kImageFormatCount; ++from) {
    for (int32_t to = 0; to < kImageFormatCount; ++to) {
      ImageConverter converter = nullptr;
      if (from == to)
        converter = &CopySameFormat;
      else if (ImageConverter packed = GetPackedRgbConverter(from, to))
        converter = packed;
      else if (ImageConverter toYuv = GetRgbToYuvConverter(from, to))
        converter = toYuv;
      else if (ImageConverter toRgb = GetYuvToRgbConverter(from, to))
        converter = toRgb;
      else if (ImageConverter repack = GetYuvRepackConverter(from, to))
        converter = repack;
      else
        converter = GetUninterpretedToBgraConverter(from, to);
      table[size_t(from)][size_t(to)] = converter;
    }
  }
  return table;
}

}  // namespace

ImageConverter GetImageConverter(int32_t from, int32_t to) {
  static const ConverterTable table = BuildConverterTable();
  if (from < 0 || from >= kImageFormatCount || to < 0 || to >= kImageFormatCount)
    return nullptr;
  return table[size_t(from)][size_t(to)];
}
