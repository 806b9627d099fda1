#pragma once

#include <cstdint>

#include "image/image_result.h"

class LImageBuffer;
class LWaitInterface;

// What a rotate-and-crop copies: the source turned clockwise by `angle` (0, 90, 180 or 270
// degrees), then the rectangle {left, top, right, bottom} (right and bottom exclusive) of the
// turned picture, whose width and height are the source's height and width at 90 and 270 degrees.
// The rectangle may reach outside the turned picture.
struct RotateCropParams {
  int32_t angle = 0;
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  bool operator==(const RotateCropParams&) const = default;
};

// Copies the turned and cropped source of a packed format (0-5) into `destination`, which has the
// source's format and the rectangle's size (its own width and height decide how much is written)
// and gets memory when it has none. What lies outside the turned picture is zero. kFailed for an
// invalid source, another or an unpacked format, an angle that is not a quarter turn, or planes
// too small for their pictures.
[[nodiscard]] ImageResult RotateCropImage(const RotateCropParams& params,
                                          LImageBuffer& destination,
                                          const LImageBuffer& source);

// The same for the YUV formats 9, 10 and 11, plane by plane: the luma plane, then (unless
// `progress`, which may be null, asks to stop: kCancelled with the chroma planes unwritten) the
// chroma planes at half resolution with the rectangle halved. Outside the turned picture the
// planes are filled with black: luma 16 (0 in the full-range format 10), chroma 128.
[[nodiscard]] ImageResult RotateCropPlanar(const RotateCropParams& params,
                                           LWaitInterface* progress,
                                           LImageBuffer& destination,
                                           const LImageBuffer& source);
