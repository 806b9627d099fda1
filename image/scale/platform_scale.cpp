/*
 * Resamples pictures plane by plane through the platform's scaler. The two entry points check the
 * formats, make sure the destination has memory, and pass each plane to ScalePlane, which works
 * out its size in both pictures and builds the views that gfx reads and writes.
 */
#include "image/scale/platform_scale.h"

#include "image/buffer/image_buffer.h"
#include "image/convert/convert_planes.h"
#include "image/format/pixel_formats.h"
#include "platform/graphics/image_scale.h"

namespace {

// One plane of both pictures, `channels` samples a pixel, its own width and height given per
// picture; false when either plane is missing or too small.
bool ScalePlane(LImageBuffer& destination,
                const LImageBuffer& source,
                ImagePlane plane,
                int channels,
                bool chroma) {
  const LImageFormat& from = source.GetFormat();
  const LImageFormat& to = destination.GetFormat();
  // Chroma planes are halved on both axes, so the U and V planes of a 5x3 picture are 3x2.
  const int64_t fromWidth = chroma ? HalfRoundedUp(from.width) : from.width;
  const int64_t fromHeight = chroma ? HalfRoundedUp(from.height) : from.height;
  const int64_t toWidth = chroma ? HalfRoundedUp(to.width) : to.width;
  const int64_t toHeight = chroma ? HalfRoundedUp(to.height) : to.height;
  ConstConvertPlane in;
  ConvertPlane out;
  // The row length asked for is in bytes: a 5-pixel BGRA row needs 5 * 4 = 20. The gfx planes
  // below take the width in pixels instead.
  if (!GetReadPlane(source, plane, uint64_t(fromWidth) * uint64_t(channels), fromHeight, &in) ||
      !GetWritePlane(destination, plane, uint64_t(toWidth) * uint64_t(channels), toHeight, &out))
    return false;
  const gfx::ConstSamplePlane samples{in.first, int(fromWidth), int(fromHeight), in.stride};
  const gfx::SamplePlane target{out.first, int(toWidth), int(toHeight), out.stride};
  return channels == 4 ? gfx::ScaleArgb8888(samples, target) : gfx::ScalePlanar8(samples, target);
}

}  // namespace

bool ScaleARGB8888(LImageBuffer& destination, const LImageBuffer& source) {
  // EnsureStore stands last, so a format mismatch returns before the destination gets any memory.
  if (source.GetFormat().formatId != kImageFormatBgra32 ||
      destination.GetFormat().formatId != kImageFormatBgra32 || !destination.EnsureStore())
    return false;
  return ScalePlane(destination, source, ImagePlane::kMain, 4, false);
}

bool ScalePlanarYUV(LImageBuffer& destination, const LImageBuffer& source) {
  const int32_t id = source.GetFormat().formatId;
  if (!IsPlanarImageFormat(id) || destination.GetFormat().formatId != id ||
      !destination.EnsureStore())
    return false;
  // The samples are resampled without colour conversion, so the destination has to be read with
  // the source's matrix.
  destination.KeepYuvMatrixOf(source);
  // A failure at U or V leaves the planes before it already overwritten.
  return ScalePlane(destination, source, ImagePlane::kMain, 1, false) &&
         ScalePlane(destination, source, ImagePlane::kU, 1, true) &&
         ScalePlane(destination, source, ImagePlane::kV, 1, true);
}
