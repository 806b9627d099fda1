#include "video/media/ffmpeg_input_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <strings.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/memory/memory.h"
#include "core/settings/settings_registry.h"
#include "core/system/system_info.h"
#include "core/threads/thread.h"
#include "image/format/ffmpeg_pixel_formats.h"
#include "image/format/pixel_formats.h"
#include "platform/audiofile/format_input.h"
#include "platform/ffmpeg/decoder_call.h"
#include "video/ffmpeg/ffmpeg_library.h"
#include "video/media/ffmpeg_decoder_setup.h"
#include "video/media/ffmpeg_stream_facts.h"
#include "video/media/ffmpeg_video_source.h"
#include "video/media/media_file_checks.h"
#include "video/source/video_source_base.h"
#include "video/swf/swf_file.h"

extern "C" {
#include <libavutil/rational.h>
}

namespace {

constexpr AVRational kMicroseconds = {1, 1000000};
constexpr int64_t kTenSecondsUs = 10000000;
// The format number of YUV420P10LE in FFmpeg 2.x numbering: pictures in it are counted.
constexpr int kPixelFormat2xYuv420p10le = 72;

FfmpegLibrary& InputLibrary() {
  return *FfmpegLibrary::Instance();
}

// The protected-content FourCCs as FFmpeg stores tags (first character in the lowest byte).
constexpr uint32_t Tag(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
         uint32_t(uint8_t(d)) << 24;
}

// Rounds a microsecond time up to whole milliseconds.
int64_t MicrosecondsToMsRoundingUp(int64_t us) {
  return us >= 0 ? (us + 999) / 1000 : -(-us / 1000);
}

// An SWF file's frame rate (8.8, whole part in the high byte) read as the program always has:
// low byte / 255 + high byte; 0 stands for 25 frames a second.
double SwfFrameRate(uint16_t rate) {
  if (rate == 0)
    return 25.0;
  return (rate & 0xff) / 255.0 + (rate >> 8);
}

// Reads the SWF header of `path` and puts its frame count and duration where FFmpeg gives none.
// Compressed files keep FFmpeg's duration.
bool ApplySwfHeader(AVFormatContext* format, const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  SwfFile swf;
  const bool read = swf.Read(fd);
  close(fd);
  if (!read && swf.isCompressed)
    return true;
  const int stream = FindBestVideoStream(format);
  if (!read || stream < 0)
    return false;
  const double rate = SwfFrameRate(swf.frameRate);
  if (std::fabs(rate) < 2.2e-16)
    return false;
  format->duration = int64_t(double(swf.frameCount) * 1000000.0 / rate);
  AVStream* video = format->streams[stream];
  video->nb_frames = swf.frameCount;
  // One index entry at the start, a key frame, so that seeking finds the beginning.
  const ffmpeg::Api& api = InputLibrary().api;
  if (api.av_add_index_entry)
    (void)api.av_add_index_entry(video, 0, 0, 0, 0, AVINDEX_KEYFRAME);
  return true;
}

// The source of a picture refused for its size: in error, and of the size the stream announced,
// which the message to the user names.
class RefusedPictureSource final : public LVideoErrorSource {
 public:
  RefusedPictureSource(int width, int height) : LVideoErrorSource(4, kVideoErrorPictureTooLarge) {
    format_.width = width;
    format_.height = height;
  }
};

LRational ReduceAspect(int64_t num, int64_t den) {
  if (num <= 0 || den <= 0)
    return {1, 1};
  int n = 0, d = 0;
  InputLibrary().api.av_reduce(&n, &d, num, den, INT32_MAX);
  if (n == 0 || d == 0)
    return {1, 1};
  return {n, d};
}

}  // namespace

FfmpegInputFile::FfmpegInputFile()
    : currentTimeUs_(AV_NOPTS_VALUE),
      expectedTimeUs_(AV_NOPTS_VALUE),
      referenceTimeMs_(INT64_MIN) {}

FfmpegInputFile::~FfmpegInputFile() {
  CloseVideo();
  if (format_) {
    auto close = reinterpret_cast<void (*)(AVFormatContext*)>(
        InputLibrary().LookUp(ffmpeg::kAvFormat, "av_close_input_file"));
    if (close)
      close(format_);
    format_ = nullptr;
  }
}

void FfmpegInputFile::CloseVideo() {
  FfmpegLibrary& lib = InputLibrary();
  FreeCodecContext(&videoContext_, true);
  for (AVFrame*& frame : frames_)
    if (frame && lib.avcodec_free_frame)
      lib.avcodec_free_frame(&frame);
  for (AVFrame*& frame : extraFrames_)
    if (frame && lib.avcodec_free_frame)
      lib.avcodec_free_frame(&frame);
  if (pictureFrame_ && lib.avcodec_free_frame)
    lib.avcodec_free_frame(&pictureFrame_);
  if (pictureBuffer_ && lib.av_free)
    lib.av_free(pictureBuffer_);
  pictureBuffer_ = nullptr;
  for (SwsContext** scaler : {&scaler_, &secondScaler_}) {
    if (*scaler && lib.api.sws_freeContext)
      lib.api.sws_freeContext(*scaler);
    *scaler = nullptr;
  }
  currentFrame_ = nullptr;
}

void FfmpegInputFile::ForgetVideoSource(FfmpegVideoSource* source) {
  if (videoSource_ == source)
    videoSource_ = nullptr;
}

bool FfmpegInputFile::Open(const char* path) {
  if (format_ || !FfmpegCanOpenFile(path))
    return false;
  FfmpegLibrary& lib = InputLibrary();
  if (!lib.api.avformat_open_input)
    return false;
  AVFormatContext* format = nullptr;
  // Time stamps that wrap or jump back (joined recordings) reach the packet decoding as they
  // are, which keeps the times continuous; FFmpeg's own wrap correction would turn a jump back
  // into a jump of a day ahead.
  AVDictionary* options = nullptr;
  if (lib.api.av_dict_set)
    lib.api.av_dict_set(&options, "correct_ts_overflow", "0", 0);
  const int opened = audiofile::OpenFormatInput(lib.api, &format, path, &options);
  if (lib.api.av_dict_free)
    lib.api.av_dict_free(&options);
  if (opened != 0)
    return false;
  format_ = format;
  auto findStreamInfo = reinterpret_cast<int (*)(AVFormatContext*)>(
      lib.LookUp(ffmpeg::kAvFormat, "av_find_stream_info"));
  if (!findStreamInfo || findStreamInfo(format_) < 0)
    return false;
  if (format_->iformat && format_->iformat->name && strcasecmp(format_->iformat->name, "swf") == 0)
    return ApplySwfHeader(format_, path);
  return true;
}

AVCodecContext* FfmpegInputFile::MakeCodecContext(int index) const {
  const ffmpeg::Api& api = InputLibrary().api;
  if (!format_ || index < 0 || unsigned(index) >= format_->nb_streams ||
      !api.avcodec_alloc_context3 || !api.avcodec_parameters_to_context)
    return nullptr;
  AVCodecContext* context = api.avcodec_alloc_context3(nullptr);
  if (!context)
    return nullptr;
  AVStream* stream = format_->streams[index];
  if (api.avcodec_parameters_to_context(context, stream->codecpar) < 0) {
    api.avcodec_free_context(&context);
    return nullptr;
  }
  context->pkt_timebase = stream->time_base;
  return context;
}

void FfmpegInputFile::FreeCodecContext(AVCodecContext** context, bool opened) {
  if (!*context)
    return;
  ffmpeg::CallDecoder(InputLibrary().api.avcodec_free_context, context);
  if (opened)
    AddFfmpegOpenCodecs(-1);
}

LVideoSource FfmpegInputFile::OpenVideoStream() {
  FfmpegLibrary& lib = InputLibrary();
  const int index = FindBestVideoStream(format_);
  if (!format_ || index < 0 || videoContext_)
    return LVideoSource();
  AVStream* stream = format_->streams[index];
  AVCodecContext* context = MakeCodecContext(index);
  if (!context)
    return LVideoSource();

  // Protected content is named by its sample entry's FourCC.
  const uint32_t tag = stream->codecpar->codec_tag;
  if (tag == Tag('d', 'r', 'm', 'i') || tag == Tag('d', 'r', 'm', 's')) {
    FreeCodecContext(&context, false);
    return LVideoSource::Make<LVideoErrorSource>(4, kVideoErrorProtected);
  }
  // Pictures larger than the program decodes are refused before a decoder is made for them.
  if (!DecodedPictureSizeAllowed(context->width, context->height)) {
    const int width = context->width;
    const int height = context->height;
    FreeCodecContext(&context, false);
    return LVideoSource::Make<RefusedPictureSource>(width, height);
  }

  {
    std::lock_guard<std::recursive_mutex> lock(FfmpegLibraryMutex);
    context->thread_count = FfmpegDecoderThreadCount(
        context->codec_id, GetAvailableMemory(), UsableProcessorCount(), GetFfmpegOpenCodecCount(),
        LThread::GetThreadPriority(pthread_self()));
    context->thread_type = ffmpeg::kDecoderThreadTypes;
  }
  ffmpeg::HandOverPictureBuffers(context);

  ApplyDecodedPixelLimit(context);
  const AVCodec* decoder = FindFfmpegDecoder(context->codec_id);
  decoderWidthLimit_ = context->width;
  decoderHeightLimit_ = context->height;
  // FFmpeg's decoded frames are always reference-counted now; each slot is released with
  // av_frame_unref before it is decoded into again.
  if (!decoder || !lib.api.avcodec_open2 || lib.api.avcodec_open2(context, decoder, nullptr) < 0) {
    FreeCodecContext(&context, false);
    return LVideoSource();
  }
  AddFfmpegOpenCodecs(1);
  videoContext_ = context;
  if (context->pix_fmt == AV_PIX_FMT_NONE || !SetUpOutput(stream)) {
    CloseVideo();
    return LVideoSource();
  }
  videoStreamIndex_ = index;
  durationMs_ = GetStreamDurationMs(format_, index);
  startOffsetUs_ = format_->start_time != AV_NOPTS_VALUE ? -format_->start_time : 0;
  LVideoSource source = LVideoSource::Make<FfmpegVideoSource>(this, durationMs_);
  videoSource_ = static_cast<FfmpegVideoSource*>(source.Get());
  videoSource_->SetStreamFacts(outputFormat_, durationMs_, frameRate_);
  return source;
}

bool FfmpegInputFile::SetUpOutput(AVStream* stream) {
  FfmpegLibrary& lib = InputLibrary();
  AVCodecContext* context = videoContext_;
  const int width = decoderWidthLimit_ > 0 ? decoderWidthLimit_ : 0;
  const int height = decoderHeightLimit_ > 0 ? decoderHeightLimit_ : 0;
  const AVRational rate = stream->avg_frame_rate;
  frameRate_ = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30.0;

  for (AVFrame*& frame : frames_) {
    frame = lib.avcodec_alloc_frame ? lib.avcodec_alloc_frame() : nullptr;
    if (!frame)
      return false;
  }

  const int pixelFormat2x = Ffmpeg2NumberFromAvPixelFormat(context->pix_fmt);
  if (pixelFormat2x == kPixelFormat2xYuv420p10le)
    SettingsRegistry::SetString(kSettingsCurrentUser, "UsageStatsChoice", "FMTP10LE", "1");
  int32_t formatId = FfmpegPixelFormatToImageFormat(pixelFormat2x);
  const bool replaced = formatId < 0;
  if (replaced) {
    if (width <= 0 || height <= 0)
      return false;
    formatId = kImageFormatBgra32;
  }
  if (!replaced)
    formatId = ImageFormatForColourRange(formatId, context->color_range);
  outputFormat_.Set(formatId, width, height);
  outputFormat_.yuvMatrix = YuvMatrixOfColourSpace(context->colorspace);
  const AVRational sample = stream->sample_aspect_ratio.num > 0 ? stream->sample_aspect_ratio
                                                                : context->sample_aspect_ratio;
  outputFormat_.aspect = ReduceAspect(sample.num, sample.den);

  if (replaced || context->codec_id == AV_CODEC_ID_RAWVIDEO) {
    const AVPixelFormat target =
        AvPixelFormatFromFfmpeg2Number(ImageFormatToFfmpegPixelFormat(formatId));
    uint64_t bytes = 0;
    if (IsPlanarImageFormat(formatId)) {
      bytes = uint64_t(width) * height + 2 * uint64_t((width + 1) / 2) * ((height + 1) / 2);
    } else {
      const uint64_t row =
          (uint64_t(ImageFormatAlignedBytesPerPixel(formatId)) * width + 3) & ~3ull;
      bytes = row * height;
    }
    if (target == AV_PIX_FMT_NONE || bytes == 0 || !lib.api.av_malloc || !lib.avpicture_fill ||
        !lib.api.sws_getContext)
      return false;
    pictureBuffer_ = static_cast<uint8_t*>(lib.api.av_malloc(bytes));
    pictureFrame_ = lib.avcodec_alloc_frame();
    if (!pictureBuffer_ || !pictureFrame_)
      return false;
    if (lib.avpicture_fill(reinterpret_cast<FfmpegPicture*>(pictureFrame_), pictureBuffer_, target,
                           width, height) < 0)
      return false;
    pictureFrame_->width = width;
    pictureFrame_->height = height;
    pictureFrame_->format = target;
    if (!FitScaler(width, height, context->pix_fmt, width, height))
      return false;
  }
  for (AVFrame*& frame : extraFrames_) {
    frame = lib.avcodec_alloc_frame();
    if (!frame)
      return false;
  }
  return true;
}

void FfmpegInputFile::SetScalerColour(const AVCodecContext* context, int width, int height) {
  // swscale reads YUV with BT.601 unless told otherwise; HD pictures and streams that name their
  // matrix are read with theirs, as the image library's own conversions do.
  const ffmpeg::Api& api = InputLibrary().api;
  if (!api.sws_getCoefficients || !api.sws_setColorspaceDetails)
    return;
  const YuvMatrix matrix =
      ResolveYuvMatrix(YuvMatrixOfColourSpace(context->colorspace), width, height);
  const int* coefficients =
      api.sws_getCoefficients(matrix == YuvMatrix::kBt709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
  const int fullRange = context->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
  api.sws_setColorspaceDetails(scaler_, coefficients, fullRange, coefficients, 1, 0, 1 << 16,
                               1 << 16);
}

bool FfmpegInputFile::FitScaler(int width,
                                int height,
                                AVPixelFormat format,
                                int toWidth,
                                int toHeight) {
  const ScalerShape shape = {width, height, format, toWidth, toHeight};
  if (scaler_ && shape == scalerShape_)
    return true;
  const ffmpeg::Api& api = InputLibrary().api;
  SwsContext* scaler = api.sws_getContext(width, height, format, toWidth, toHeight,
                                          AVPixelFormat(pictureFrame_->format), SWS_FAST_BILINEAR,
                                          nullptr, nullptr, nullptr);
  if (!scaler)
    return false;
  if (scaler_)
    api.sws_freeContext(scaler_);
  scaler_ = scaler;
  scalerShape_ = shape;
  SetScalerColour(videoContext_, width, height);
  return true;
}

bool FfmpegInputFile::ConvertToPictureFrame(const AVFrame* frame) {
  FfmpegLibrary& lib = InputLibrary();
  if (!scaler_ || !lib.sws_scale || frame->width <= 0 || frame->height <= 0 ||
      !FitScaler(frame->width, frame->height, AVPixelFormat(frame->format), pictureFrame_->width,
                 pictureFrame_->height))
    return false;
  const int height = lib.sws_scale(scaler_, frame->data, frame->linesize, 0, frame->height,
                                   pictureFrame_->data, pictureFrame_->linesize);
  return height > 0;
}

bool FfmpegInputFile::PrimeDecoder() {
  if (!format_)
    return false;
  endOfStream_ = frameReady_ = seekInProgress_ = false;
  if (!videoContext_)
    return true;
  if (!videoSource_)
    return false;
  if (!DecodeNextFrame())
    return false;
  if (videoContext_->width > 0 && videoContext_->width < outputFormat_.width)
    outputFormat_.width = videoContext_->width;
  if (videoContext_->height > 0 && videoContext_->height < outputFormat_.height)
    outputFormat_.height = videoContext_->height;
  const AVRational sample = format_->streams[videoStreamIndex_]->sample_aspect_ratio.num > 0
                                ? format_->streams[videoStreamIndex_]->sample_aspect_ratio
                                : videoContext_->sample_aspect_ratio;
  outputFormat_.aspect = ReduceAspect(sample.num, sample.den);

  const AVFrame* frame = CurrentFrame();
  if (!frame)
    return false;
  // The decoded picture knows its colour best; the stream's header may say nothing.
  if (!scaler_) {
    outputFormat_.formatId = ImageFormatForColourRange(outputFormat_.formatId, frame->color_range);
    if (YuvMatrixOfColourSpace(frame->colorspace) != YuvMatrix::kUnspecified)
      outputFormat_.yuvMatrix = YuvMatrixOfColourSpace(frame->colorspace);
  }
  if (IsPlanarImageFormat(outputFormat_.formatId)) {
    outputFormat_.SetStrides(uint64_t(std::abs(frame->linesize[0])),
                             uint64_t(std::abs(frame->linesize[1])),
                             uint64_t(std::abs(frame->linesize[2])));
  } else {
    const uint64_t stride = uint64_t(std::abs(frame->linesize[0]));
    if (uint64_t(ImageFormatBitsPerPixel(outputFormat_.formatId)) * outputFormat_.width / 8 >
        stride)
      return false;
    outputFormat_.SetStrides(stride, 0, 0);
  }
  videoSource_->SetStreamFacts(outputFormat_, durationMs_, frameRate_);
  videoSource_ = nullptr;
  return true;
}

// Times. A picture's time is its decoding time stamp (the frame's best-effort stamp where that is
// settled) less the stream's start time, in microseconds, plus a running offset. When a time falls
// more than ten seconds behind the expected one, or earlier than the current frame by more than the
// slack, the offset takes the jump back out, so that joined recordings play on with continuous
// times; a jump ahead is kept. The first picture of a stream that starts far from 0 is moved to 0
// the same way.
int FfmpegInputFile::DecodePacket(AVPacket* packet,
                                  bool repair,
                                  bool decode,
                                  int* gotPicture,
                                  int64_t forcedDts) {
  if (gotPicture)
    *gotPicture = 0;
  decoderGaveFrame_ = false;
  FfmpegLibrary& lib = InputLibrary();
  if (!packet || !format_ || !videoContext_ || packet->stream_index != videoStreamIndex_ ||
      frameReady_)
    return -1;
  AVStream* stream = format_->streams[videoStreamIndex_];
  AVFrame* frame = frames_[currentSlot_];
  // The records of the picture it held (side data, buffer references) are the decoder's own, made
  // on its frame threads: letting them go is a decoder call.
  ffmpeg::CallDecoder(lib.av_frame_unref, frame);
  int result = 0;
  int64_t stamp = packet->dts;
  if (decode) {
    int got = 0;
    result = lib.avcodec_decode_video2(videoContext_, frame, &got, packet);
    if (result < 0 || !got)
      return result;
    decoderGaveFrame_ = true;
    // The decoded picture carries the decoding time of the packet it came from.
    stamp = frame->pkt_dts;
    const int64_t bestEffort = lib.av_frame_get_best_effort_timestamp(frame);
    if (bestEffort != AV_NOPTS_VALUE && (bestEffort >= 0 || expectedTimeUs_ == AV_NOPTS_VALUE))
      stamp = bestEffort;
  }
  const bool forced = forcedDts >= 0;
  if (forced)
    stamp = forcedDts;
  if (stamp != AV_NOPTS_VALUE && stream->start_time != AV_NOPTS_VALUE)
    stamp -= stream->start_time;

  const bool hasStamp = stamp != AV_NOPTS_VALUE;
  int64_t timeUs =
      hasStamp ? lib.av_rescale_q(stamp, stream->time_base, kMicroseconds) + runningOffsetUs_
               : AV_NOPTS_VALUE;
  if (!forced && repair && hasStamp && expectedTimeUs_ != AV_NOPTS_VALUE) {
    const AVRational rate = stream->avg_frame_rate;
    int64_t slackUs = 1;
    if (strstr(format_->iformat->name, "matroska"))
      slackUs = kTenSecondsUs;
    else if (rate.num != 0)
      slackUs = 3000000LL * rate.den / rate.num;
    const int64_t diff = timeUs - expectedTimeUs_;
    if (diff < -kTenSecondsUs ||
        (currentTimeUs_ != AV_NOPTS_VALUE && timeUs + slackUs < currentTimeUs_)) {
      runningOffsetUs_ -= diff;
      timeUs -= diff;
    }
  }
  if (!forced && !firstPictureTimed_) {
    firstPictureTimed_ = true;
    if (hasStamp && std::llabs(timeUs - runningOffsetUs_) > kTenSecondsUs) {
      runningOffsetUs_ -= timeUs;
      timeUs = 0;
    }
  }
  if (expectedTimeUs_ == AV_NOPTS_VALUE)
    expectedTimeUs_ = currentTimeUs_ == AV_NOPTS_VALUE ? 0 : currentTimeUs_;
  if (hasStamp)
    currentTimeUs_ = expectedTimeUs_ = timeUs;
  else
    currentTimeUs_ = expectedTimeUs_;

  // The running time moves on by one frame.
  AVRational rate = stream->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0)
    rate = videoContext_->framerate;
  if (rate.num > 0 && rate.den > 0)
    expectedTimeUs_ += 1000000LL * rate.den / rate.num;
  else
    expectedTimeUs_ += int64_t(1000000.0 / frameRate_);

  const int64_t pictureMs =
      hasStamp ? MicrosecondsToMsRoundingUp(timeUs) : (currentTimeUs_ + 500) / 1000;

  // The slots alternate, so that the picture delivered now stays whole while the next decodes.
  previousSlot_ = currentSlot_;
  currentSlot_ ^= 1;

  if (seekInProgress_) {
    // Pictures up to the seek time are held (the latest wins); the first one after it too.
    if (pictureMs <= seekTargetMs_) {
      targetPicture_ = frame;
      targetPictureMs_ = pictureMs;
    } else if (!afterPicture_) {
      afterPicture_ = frame;
      afterPictureMs_ = pictureMs;
    }
    if (pictureMs < seekTargetMs_)
      return result;
  } else if (pictureMs < referenceTimeMs_) {
    return result;  // an earlier picture is not delivered
  }
  if (decode) {
    decodedPicture_ = frame;
    if (!DeliverPicture(frame))
      return -1;
  }
  if (!seekInProgress_) {
    currentTimeMs_ = pictureMs;
    referenceTimeMs_ = pictureMs;
  }
  frameReady_ = true;
  if (gotPicture)
    *gotPicture = 1;
  return result;
}

bool FfmpegInputFile::DeliverPicture(AVFrame* picture) {
  if (!scaler_) {
    currentFrame_ = picture;
    return true;
  }
  if (!ConvertToPictureFrame(picture))
    return false;
  currentFrame_ = pictureFrame_;
  return true;
}
