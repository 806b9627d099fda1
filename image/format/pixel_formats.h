#pragma once

#include <cstdint>

// The fourteen pixel formats of image buffers, by id, and what each one's id implies: bits per
// pixel for the default stride, the byte step of per-pixel access, the bytes per pixel of aligned
// strides, and the number FFmpeg has for it.

inline constexpr int32_t kImageFormatNone = -1;
inline constexpr int32_t kImageFormatBgra32 = 0;    // B, G, R, A bytes: the word 0xAARRGGBB
inline constexpr int32_t kImageFormatBgr24 = 1;     // B, G, R bytes
inline constexpr int32_t kImageFormatRgb565 = 2;    // 16-bit word, R 11-15, G 5-10, B 0-4
inline constexpr int32_t kImageFormatArgb1555 = 3;  // 16-bit word, A 15, R 10-14, G 5-9, B 0-4
inline constexpr int32_t kImageFormatRgb555 = 4;    // as 3, bit 15 ignored (opaque)
inline constexpr int32_t kImageFormatRgba32 = 5;    // R, G, B, A bytes
inline constexpr int32_t kImageFormatRgb24 = 6;     // R, G, B bytes
inline constexpr int32_t kImageFormatOpaque32 = 7;  // 32-bit pixels stored but not interpreted
inline constexpr int32_t kImageFormatYuyv422 = 8;   // Y0, U, Y1, V per pixel pair
inline constexpr int32_t kImageFormatYuv420 = 9;    // planar 4:2:0, video range
inline constexpr int32_t kImageFormatYuvj420 = 10;  // planar 4:2:0, full range
inline constexpr int32_t kImageFormatNv12 = 11;     // luma plane, then interleaved U, V pairs
inline constexpr int32_t kImageFormat4Bit = 12;     // 4 bits per pixel
inline constexpr int32_t kImageFormat8Bit = 13;     // one byte per pixel
inline constexpr int32_t kImageFormatCount = 14;

// Bits per pixel of the default stride: 32, 24, 16, 16, 16, 32, 24, 32, 16, 0, 0, 0, 4, 8 for ids
// 0-13 (the planar and two-plane formats have their own stride rules); 0 for any other id.
uint32_t ImageFormatBitsPerPixel(int32_t formatId);

// Byte step of per-pixel colour access: 4, 3, 2, 2, 2, 4, 3, 1, 1, 1, 1, 1, 1, 1; 0 otherwise.
uint32_t ImageFormatAccessBytes(int32_t formatId);

// Bytes per pixel of strides rounded to an alignment: 4, 3, 2, 2, 2, 4, 3, 4, 2, 0, 0, 0, 1, 1;
// 0 otherwise.
uint32_t ImageFormatAlignedBytesPerPixel(int32_t formatId);

// True for the planar 4:2:0 formats 9 and 10, which keep three planes with strides of their own.
inline bool IsPlanarImageFormat(int32_t formatId) {
  return formatId == kImageFormatYuv420 || formatId == kImageFormatYuvj420;
}

// True for the YUV formats 8-11, whose pixels are read and written with a colour matrix.
inline bool IsYuvImageFormat(int32_t formatId) {
  return formatId >= kImageFormatYuyv422 && formatId <= kImageFormatNv12;
}

// True for the formats whose pixels carry alpha: 0, 3, 5 and 7.
bool ImageFormatHasAlpha(int32_t formatId);

// The FFmpeg pixel format of an image format id, in FFmpeg's 2.x numbering (ffmpeg_pixel_formats.h
// turns it into the linked FFmpeg's value): 30, 3, 44, 46, 46, 28, 2, -1, 1, 0, 12, 25 for ids
// 0-11 and -1 for any other id.
int ImageFormatToFfmpegPixelFormat(int32_t formatId);
