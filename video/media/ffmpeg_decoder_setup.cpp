/*
 * Answers the questions that come up when a video stream's decoder is set up: which stream, which
 * decoder, how many threads and how large a picture. The functions keep no state except two
 * process-wide atomics, the hidden decoder and the pixel limit, which tests change and the lookups
 * read on each call. FFmpeg is reached through the library instance's function table, and a
 * missing entry gives -1 or null.
 */
#include "video/media/ffmpeg_decoder_setup.h"

#include <algorithm>
#include <atomic>

#include "platform/graphics/decode_limits.h"
#include "video/ffmpeg/ffmpeg_library.h"

namespace {

std::atomic<AVCodecID> g_hiddenDecoder{AV_CODEC_ID_NONE};
std::atomic<int64_t> g_decodedPixelLimit{gfx::kMaxImagePixels};

bool DecodesWithThreads(AVCodecID codec) {
  switch (codec) {
    case AV_CODEC_ID_MPEG1VIDEO:
    case AV_CODEC_ID_MPEG2VIDEO:
    case AV_CODEC_ID_MPEG4:
    case AV_CODEC_ID_H263P:
    case AV_CODEC_ID_H264:
      return true;
    default:
      return false;
  }
}

}  // namespace

int32_t FfmpegPixelFormatToImageFormat(int pixelFormat2x) {
  switch (pixelFormat2x) {
    case 0:
      return 9;
    case 1:
      return 8;
    case 2:
      return 6;
    case 3:
      return 1;
    case 12:
      return 10;
    case 28:
      return 5;
    case 30:
      return 0;
    case 44:
      return 2;
    case 46:
      return 4;
    default:
      return -1;
  }
}

int FfmpegDecoderThreadCount(AVCodecID codec,
                             int64_t availableBytes,
                             int processors,
                             int openCodecs,
                             int priority) {
  if (availableBytes < kMultiThreadDecodeMemoryBytes || !DecodesWithThreads(codec))
    return 1;
  const int n = processors;
  // The floor m also covers small machines: with n = 1, n / 2 is 0 and max(m, 0) still gives one
  // thread.
  const int m = codec == AV_CODEC_ID_MPEG4 ? 2 : 1;
  const bool normalOrHigher = priority >= 20;
  if (openCodecs <= 0)
    return n;
  // For H.264 with n = 8 this gives 7 at priority 20 and 4 at priority 4.
  if (openCodecs == 1)
    return normalOrHigher ? std::max(m, n - 1) : std::max(m, n / 2);
  return normalOrHigher ? std::max(m, n / 2) : m;
}

int FindBestVideoStream(AVFormatContext* format) {
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  if (!format || !api.av_find_best_stream)
    return -1;
  const int found = api.av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  // FFmpeg reports failure through various negative error codes; they are folded into -1 so that
  // callers have one value to test.
  return found < -1 ? -1 : found;
}

const AVCodec* FindFfmpegDecoder(AVCodecID codec) {
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  if (!api.avcodec_find_decoder || codec == g_hiddenDecoder.load(std::memory_order_relaxed))
    return nullptr;
  return api.avcodec_find_decoder(codec);
}

void HideFfmpegDecoderForTesting(AVCodecID codec) {
  g_hiddenDecoder.store(codec, std::memory_order_relaxed);
}

ScopedRestore LimitDecodedPixelsForTesting(int64_t pixels) {
  const int64_t before = g_decodedPixelLimit.exchange(pixels, std::memory_order_relaxed);
  // The earlier limit is captured by value, so nested limits unwind correctly only when their
  // restorers run in reverse order.
  return ScopedRestore([before] { g_decodedPixelLimit.store(before, std::memory_order_relaxed); });
}

int64_t DecodedPixelLimit() {
  return g_decodedPixelLimit.load(std::memory_order_relaxed);
}

bool DecodedPictureSizeAllowed(int64_t width, int64_t height) {
  // The product is taken in 64 bits, so two sizes of int range cannot overflow it; a picture
  // exactly at the limit passes.
  return width * height <= DecodedPixelLimit();
}

void ApplyDecodedPixelLimit(AVCodecContext* context) {
  context->max_pixels = DecodedPixelLimit();
}
