/*
 * Scales YUV pictures without changing their format, trying the platform's scaler first for planar
 * 4:2:0 and using swscale for the rest. ScaleWithSwscale gathers plane pointers and strides from
 * both buffers, takes a context from the caller's cache or makes one, and runs it over the whole
 * source. The swscale functions are reached through a table of pointers that may be null, so they
 * are checked before use.
 */
#include "image/scale/swscale_scaler.h"

#include <algorithm>
#include <climits>

#include "image/buffer/image_buffer.h"
#include "image/convert/convert_planes.h"
#include "image/format/ffmpeg_pixel_formats.h"
#include "image/format/pixel_formats.h"
#include "image/scale/platform_scale.h"
#include "platform/ffmpeg/ffmpeg_api.h"

namespace {

// Up to three planes of a YUV picture as swscale takes them.
struct SwscalePlanes {
  // Sized for the four planes swscale's interface allows; entries that a format does not use stay
  // null with a stride of 0.
  uint8_t* data[4] = {};
  int strides[4] = {};
};

// The planes of a format-8 to 11 picture, each checked to hold its rows: YUYV one plane of pixel
// pairs, 4:2:0 three planes, NV12 luma and one plane of interleaved U, V pairs.
template <typename Buffer, typename Plane, typename GetPlane>
bool CollectPlanes(Buffer& buffer, GetPlane getPlane, SwscalePlanes* out) {
  const LImageFormat& format = buffer.GetFormat();
  const int64_t width = format.width;
  const int64_t height = format.height;
  // Odd sizes round up so that the last column and row still have chroma: a 5x3 picture has 3x2
  // chroma samples.
  const int64_t chromaWidth = HalfRoundedUp(width);
  const int64_t chromaRows = HalfRoundedUp(height);
  struct Want {
    ImagePlane plane;
    uint64_t rowBytes;
    int64_t rows;
  } wants[3];
  int count = 0;
  switch (format.formatId) {
    case kImageFormatYuyv422:
      wants[count++] = {ImagePlane::kMain, uint64_t(chromaWidth) * 4, height};
      break;
    case kImageFormatYuv420:
    case kImageFormatYuvj420:
      wants[count++] = {ImagePlane::kMain, uint64_t(width), height};
      wants[count++] = {ImagePlane::kU, uint64_t(chromaWidth), chromaRows};
      wants[count++] = {ImagePlane::kV, uint64_t(chromaWidth), chromaRows};
      break;
    case kImageFormatNv12:
      wants[count++] = {ImagePlane::kMain, uint64_t(width), height};
      // Each chroma sample is a U and V byte side by side, so a width of 5 needs 3 x 2 = 6 bytes
      // in this one plane.
      wants[count++] = {ImagePlane::kU, uint64_t(chromaWidth) * 2, chromaRows};
      break;
    default:
      return false;
  }
  for (int i = 0; i < count; ++i) {
    Plane plane;
    if (!getPlane(buffer, wants[i].plane, wants[i].rowBytes, wants[i].rows, &plane) ||
        plane.stride > uint64_t(INT_MAX))
      return false;
    // One struct serves both directions, so the const of a source plane is dropped here; sws_scale
    // takes its input as pointers to const.
    out->data[i] = const_cast<uint8_t*>(plane.first);
    out->strides[i] = int(plane.stride);
  }
  return true;
}

// Relies on the four YUV ids being consecutive, from 8 to 11.
bool IsSwscaleFormat(int32_t id) {
  return id >= kImageFormatYuyv422 && id <= kImageFormatNv12;
}

}  // namespace

// The key may stay as it is, because it is compared only while a context is held.
void SwscaleContextCache::Reset() {
  if (context_) {
    const ffmpeg::Api& ff = ffmpeg::SystemApi();
    if (ff.sws_freeContext)
      ff.sws_freeContext(context_);
    context_ = nullptr;
  }
}

bool ScaleWithSwscale(LImageBuffer& destination,
                      const LImageBuffer& source,
                      int flags,
                      SwscaleContextCache* cache) {
  const LImageFormat& from = source.GetFormat();
  const LImageFormat& to = destination.GetFormat();
  if (!IsSwscaleFormat(from.formatId) || from.formatId != to.formatId || !source.IsValid() ||
      !destination.IsValid())
    return false;
  SwscalePlanes in;
  SwscalePlanes out;
  if (!CollectPlanes<const LImageBuffer, ConstConvertPlane>(source, GetReadPlane, &in) ||
      !CollectPlanes<LImageBuffer, ConvertPlane>(destination, GetWritePlane, &out))
    return false;
  const ffmpeg::Api& ff = ffmpeg::SystemApi();
  // sws_freeContext is required up front, so that no context is made that could not be freed
  // later.
  if (!ff.sws_getContext || !ff.sws_scale || !ff.sws_freeContext)
    return false;
  const AVPixelFormat pixelFormat =
      AvPixelFormatFromFfmpeg2Number(ImageFormatToFfmpegPixelFormat(from.formatId));
  if (pixelFormat == AV_PIX_FMT_NONE)
    return false;
  // The flags belong to the key because a context is built for one filter; a bilinear context must
  // not serve a bicubic call.
  const int64_t key[6] = {from.width, from.height, to.width, to.height, pixelFormat, flags};
  SwsContext* context = nullptr;
  if (cache && cache->context_ && std::equal(key, key + 6, cache->key_))
    context = cache->context_;
  if (!context) {
    context = ff.sws_getContext(from.width, from.height, pixelFormat, to.width, to.height,
                                pixelFormat, flags, nullptr, nullptr, nullptr);
    if (!context)
      return false;
    if (cache) {
      // The old context is freed only now that the new one exists, so a failed sws_getContext
      // leaves the cache with its earlier context and matching key.
      cache->Reset();
      cache->context_ = context;
      std::copy(key, key + 6, cache->key_);
    }
  }
  const int rows =
      ff.sws_scale(context, in.data, in.strides, 0, from.height, out.data, out.strides);
  // A context held by the cache stays there even when the scale failed; only one made for this
  // call is freed.
  if (!cache)
    ff.sws_freeContext(context);
  return rows > 0;
}

namespace {

// Planar 4:2:0 pictures of one format go through the platform's scaler first.
bool ScaledByPlatform(LImageBuffer& destination, const LImageBuffer& source) {
  const int32_t id = source.GetFormat().formatId;
  return IsPlanarImageFormat(id) && destination.GetFormat().formatId == id &&
         ScalePlanarYUV(destination, source);
}

}  // namespace

// When the platform succeeds the cache is not touched. Both filters share that first step, so for
// planar 4:2:0 the choice between bilinear and bicubic takes effect only on the fallback to
// swscale.
bool ScaleBilinear(LImageBuffer& destination,
                   const LImageBuffer& source,
                   SwscaleContextCache* cache) {
  return ScaledByPlatform(destination, source) ||
         ScaleWithSwscale(destination, source, SWS_BILINEAR, cache);
}

bool ScaleBicubic(LImageBuffer& destination,
                  const LImageBuffer& source,
                  SwscaleContextCache* cache) {
  return ScaledByPlatform(destination, source) ||
         ScaleWithSwscale(destination, source, SWS_BICUBIC, cache);
}
