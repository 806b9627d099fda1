/*
 * Answers questions about a pixel format id from one constant table indexed by that id. The
 * lookups go through a bounds-checked row search and turn an unknown id into 0, or -1 for the
 * FFmpeg number. Alpha is decided by a list of ids instead of the table.
 */
#include "image/format/pixel_formats.h"

namespace {

struct PixelFormatRow {
  uint32_t bitsPerPixel;
  uint32_t accessBytes;
  uint32_t alignedBytesPerPixel;
  int ffmpegNumber;  // FFmpeg 2.x numbering
};

// Row order is the id, so a new format must be added at the end together with a higher
// kImageFormatCount. A zero bit count marks formats whose strides follow other rules.
constexpr PixelFormatRow kRows[kImageFormatCount] = {
    {32, 4, 4, 30},  // 0: BGRA
    {24, 3, 3, 3},   // 1: BGR24
    {16, 2, 2, 44},  // 2: RGB565LE
    {16, 2, 2, 46},  // 3: RGB555LE (with alpha bit)
    {16, 2, 2, 46},  // 4: RGB555LE
    {32, 4, 4, 28},  // 5: RGBA
    {24, 3, 3, 2},   // 6: RGB24
    {32, 1, 4, -1},  // 7: uninterpreted 32-bit
    {16, 1, 2, 1},   // 8: YUYV422
    {0, 1, 0, 0},    // 9: YUV420P
    {0, 1, 0, 12},   // 10: YUVJ420P
    {0, 1, 0, 25},   // 11: NV12
    {4, 1, 1, -1},   // 12: 4 bits per pixel
    {8, 1, 1, -1},   // 13: 8 bits per pixel
};

// Null for ids outside 0-13, including kImageFormatNone; callers must test for it.
const PixelFormatRow* RowOf(int32_t formatId) {
  if (formatId < 0 || formatId >= kImageFormatCount)
    return nullptr;
  return &kRows[formatId];
}

}  // namespace

uint32_t ImageFormatBitsPerPixel(int32_t formatId) {
  const PixelFormatRow* row = RowOf(formatId);
  return row ? row->bitsPerPixel : 0;
}

uint32_t ImageFormatAccessBytes(int32_t formatId) {
  const PixelFormatRow* row = RowOf(formatId);
  return row ? row->accessBytes : 0;
}

uint32_t ImageFormatAlignedBytesPerPixel(int32_t formatId) {
  const PixelFormatRow* row = RowOf(formatId);
  return row ? row->alignedBytesPerPixel : 0;
}

bool ImageFormatHasAlpha(int32_t formatId) {
  return formatId == kImageFormatBgra32 || formatId == kImageFormatArgb1555 ||
         formatId == kImageFormatRgba32 || formatId == kImageFormatOpaque32;
}

int ImageFormatToFfmpegPixelFormat(int32_t formatId) {
  // Formats 12 and 13 have no FFmpeg equivalent.
  if (formatId > kImageFormatNv12)
    return -1;
  const PixelFormatRow* row = RowOf(formatId);
  return row ? row->ffmpegNumber : -1;
}
