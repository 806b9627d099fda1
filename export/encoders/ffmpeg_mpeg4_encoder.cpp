/*
 * Sets up an MPEG-4 codec context for fixed-quality encoding, opens it and hands it to the base
 * class, which does the encoding. Open derives the time base from the frame rate and the thread
 * count from memory, processors, open codecs and thread priority. The context stays local until
 * the codec is open, so a failed Open frees it and leaves the base without one.
 */
#include "export/encoders/ffmpeg_mpeg4_encoder.h"

#include <pthread.h>

#include <cmath>
#include <mutex>

#include "core/memory/memory.h"
#include "core/system/system_info.h"
#include "core/threads/thread.h"
#include "video/ffmpeg/ffmpeg_library.h"
#include "video/media/ffmpeg_decoder_setup.h"

namespace {

constexpr int kTimeBaseLimit = 1001000;
// MPEG-4 stores the time base denominator in 16 bits, so FFmpeg's encoder refuses 65536 and above.
constexpr int kLargeDenominator = 65536;
constexpr int64_t kBitRate = 128000;
constexpr int kBitRateTolerance = 4000000;
constexpr int kQualityFour = 4 * FF_QP2LAMBDA;  // 472
constexpr int kGopFrames = 300;

}  // namespace

AVRational FfmpegMpeg4Encoder::TimeBaseForRate(double frameRate) {
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  AVRational timeBase = {0, 0};
  if (api.av_d2q && frameRate > 0) {
    timeBase = api.av_d2q(1.0 / frameRate, kTimeBaseLimit);
    if (timeBase.den >= kLargeDenominator) {
      // For 29.9701 the first fraction is 10000/299701, too large a denominator; cut to 29.97 it
      // becomes 100/2997. A rate cut to 0 leaves 0/0 for the fallback below.
      const double rounded = std::trunc(frameRate * 100.0) / 100.0;
      timeBase = rounded > 0 ? api.av_d2q(1.0 / rounded, kTimeBaseLimit) : AVRational{0, 0};
    }
  }
  // Catches a rate of zero or less, a missing av_d2q, and a rate so high that its period rounds to
  // 0.
  if (timeBase.num == 0 || timeBase.den == 0)
    timeBase = {1, 30};
  if (api.av_reduce)
    api.av_reduce(&timeBase.num, &timeBase.den, timeBase.num, timeBase.den, kTimeBaseLimit);
  return timeBase;
}

int FfmpegMpeg4Encoder::ThreadCount(int64_t availableBytes,
                                    int processors,
                                    int openCodecs,
                                    int priority) {
  // MPEG-4 shares the decoders' rule and its floor of two threads after a reduction.
  return FfmpegDecoderThreadCount(AV_CODEC_ID_MPEG4, availableBytes, processors, openCodecs,
                                  priority);
}

bool FfmpegMpeg4Encoder::Open(const VideoFrameDescription& description) {
  if (GetCodecContext())
    return false;
  description_ = description;
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  if (!api.avcodec_find_encoder || !api.avcodec_alloc_context3 || !api.avcodec_open2)
    return false;
  const AVCodec* codec = api.avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  AVCodecContext* context = codec ? api.avcodec_alloc_context3(codec) : nullptr;
  if (!context)
    return false;
  const LImageFormat& format = description.format;
  context->codec_type = AVMEDIA_TYPE_VIDEO;
  context->codec_id = AV_CODEC_ID_MPEG4;
  context->width = format.width;
  context->height = format.height;
  context->pix_fmt = AV_PIX_FMT_YUV420P;
  context->bit_rate = kBitRate;
  context->bit_rate_tolerance = kBitRateTolerance;
  // With this flag the encoder takes its quantiser from global_quality and does not steer towards
  // bit_rate.
  context->flags |= AV_CODEC_FLAG_QSCALE;
  context->global_quality = kQualityFour;
  context->sample_aspect_ratio = {format.aspect.num, format.aspect.den};
  context->max_b_frames = 0;
  context->gop_size = kGopFrames;
  context->time_base = TimeBaseForRate(description.frameRate);
  const double bitsPerFrame =
      double(kBitRate) * context->time_base.num / double(context->time_base.den);
  // The tolerance must cover at least one frame's bits. That matters only for frames longer than
  // 31.25 seconds: at 0.025 frames a second, one frame is 128000 * 40 = 5,120,000 bits.
  if (bitsPerFrame > kBitRateTolerance)
    context->bit_rate_tolerance = int(bitsPerFrame);

  // Held to the end of the function, so that reading the open-codec count, opening and raising the
  // count are one step for others who take this lock. Otherwise two encoders opening together
  // could both see the old count and each take too many threads.
  std::lock_guard<std::recursive_mutex> lock(FfmpegLibraryMutex);
  // The count is read before this encoder is added to it, so 0 means that no other codec is open.
  context->thread_count =
      ThreadCount(GetAvailableMemory(), UsableProcessorCount(), GetFfmpegOpenCodecCount(),
                  LThread::GetThreadPriority(pthread_self()));
  TagYuvMatrix(context);
  if (api.avcodec_open2(context, codec, nullptr) < 0) {
    api.avcodec_free_context(&context);
    return false;
  }
  AddFfmpegOpenCodecs(1);
  AdoptOpenContext(context);
  return true;
}
