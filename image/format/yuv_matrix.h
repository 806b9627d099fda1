#pragma once

#include <cstdint>

// Which colour matrix a YUV picture's samples were made with. A picture whose source names none
// (kUnspecified) is read and written with BT.709 when it has kHdYuvMatrixPixels pixels or more
// (1280 x 720 and larger) and with BT.601 below, the split HD and SD video use. The range is the
// pixel format's: video range for formats 8, 9 and 11, full range for format 10.
enum class YuvMatrix : uint8_t { kUnspecified, kBt601, kBt709 };

inline constexpr int64_t kHdYuvMatrixPixels = 921600;

// The matrix of a picture of `width` x `height` pixels tagged `tagged`: the tag, or the size rule
// when the tag is kUnspecified. Never kUnspecified.
inline YuvMatrix ResolveYuvMatrix(YuvMatrix tagged, int64_t width, int64_t height) {
  if (tagged != YuvMatrix::kUnspecified)
    return tagged;
  return width * height >= kHdYuvMatrixPixels ? YuvMatrix::kBt709 : YuvMatrix::kBt601;
}
