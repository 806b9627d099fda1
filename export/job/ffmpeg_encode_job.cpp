/*
 * Produces one export through FFmpeg's libraries: it turns the export settings into codecs, rates
 * and sizes, opens the encoders and their streams, writes the container header and passes finished
 * packets to the muxer. The steps build on one another: SetupContainer makes the format context,
 * the video stream is added before the sound stream, which may need its frame rate, and Begin
 * opens the output and allows packets. Video and sound threads meet at the format context under
 * the recursive lock_, while opening a codec also takes FfmpegLibraryMutex. The last sink to
 * finish closes the job, or else the destructor does, as a failed one.
 */
#include "export/job/ffmpeg_encode_job.h"

#include <pthread.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "audio/processes/aac_encoder_process.h"
#include "audio/processes/amr_encoder_process.h"
#include "audio/processes/codec_pipe.h"
#include "audio/processes/mp3_encoder_thread.h"
#include "audio/processes/mp3_stream_encoder.h"
#include "core/log/log.h"
#include "core/memory/memory.h"
#include "core/system/system_info.h"
#include "core/threads/thread.h"
#include "export/encoders/ffmpeg_ac3_encoder.h"
#include "export/encoders/ffmpeg_video_encoder_base.h"
#include "export/job/ffmpeg_job_rules.h"
#include "export/settings/device_profiles.h"
#include "export/settings/export_codecs.h"
#include "export/settings/rate_tables.h"
#include "export/subtitles/subtitle_codec.h"
#include "image/convert/image_converter.h"
#include "image/format/ffmpeg_pixel_formats.h"
#include "image/format/pixel_formats.h"
#include "video/ffmpeg/ffmpeg_codec_ids.h"
#include "video/ffmpeg/ffmpeg_library.h"
#include "video/media/ffmpeg_decoder_setup.h"

namespace {

constexpr double kDefaultFrameRate = 30.0;
constexpr int32_t kLambdaPerQuantiser = 118;  // FFmpeg's FF_QP2LAMBDA
constexpr uint32_t kDefaultRateLevel = 3;
constexpr int32_t kPspWidth = 480;
constexpr int32_t kPspHeight = 272;
constexpr int32_t kIpodWidth = 320;
constexpr int32_t kIpodHeight = 240;
constexpr int32_t kDvWidth = 720;
constexpr int32_t kPalHeight = 576;
constexpr int32_t kNtscHeight = 480;
// FFmpeg counts rate-control buffers in bits: 1835008 is 224 KiB times 8.
constexpr int32_t kDvdRcBuffer = 1835008;
constexpr int64_t kDvdMuxRate = 10080000;
constexpr int kDvdPacketSize = 2048;
constexpr int kFlvMaxFrameRate = 255;
constexpr int kAmvAudioRate = 22050;
// Used for encoders that report a frame size of 0, meaning they take any number of samples per
// frame.
constexpr int32_t kUnfixedFrameSamples = 1024;
// A failed write with less than this left, 100 KiB, is taken for a full disk; see OutputIsBroken.
constexpr uint64_t kMinimumFreeBytes = 102400;
constexpr size_t kSubtitleBufferBytes = 900000;
constexpr int kOwnEncoderPriority = 20;
// Codec-context flags: unaligned frames and four motion vectors, the two passes, interlacing.
constexpr int kBaseCodecFlags = AV_CODEC_FLAG_UNALIGNED | AV_CODEC_FLAG_4MV;
constexpr int kInterlacedFlags = AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
// Kilobits per second by quality level, for audio codecs without a quality scale of their own. The
// index must stay within 0 to 4.
constexpr uint32_t kLevelBitRates[] = {64, 128, 160, 192, 320};
// Indexed by the sample format of the program's own encoders; OpenOwnAudioEncoder refuses a format
// outside 0 to 3, which matches these four entries.
constexpr int32_t kBytesPerOwnSample[] = {1, 2, 4, 4};

// Names the output file `path` in `context`: the name by which the muxer opens what it has written
// once more (the "faststart" pass of MP4 reads it back to move the index before the data). The
// copy is libavutil's, freed with the context.
bool SetOutputUrl(AVFormatContext* context, const char* path) {
  const FfmpegLibrary* library = FfmpegLibrary::Instance();
  auto strdup =
      reinterpret_cast<char* (*)(const char*)>(library->LookUp(ffmpeg::kAvUtil, "av_strdup"));
  if (!strdup || !library->api.av_freep)
    return false;
  // The old name is freed and cleared before the copy is made, so a failed copy leaves a null url
  // rather than a dangling one.
  library->api.av_freep(&context->url);
  context->url = strdup(path);
  return context->url != nullptr;
}

// A value of 0 hides nothing, because FindEncoder refuses codec 0 anyway.
std::atomic<uint32_t> hiddenEncoder{0};
std::atomic<FreeSpaceFunction> freeSpaceFunction{nullptr};

uint64_t FileSystemFreeSpace(const char* folder) {
  struct statvfs info;
  // A file system that can't be asked reports endless space, so that the failed question alone
  // never looks like a full disk. Otherwise the blocks open to ordinary users count: 1000 blocks
  // of 4096 bytes give 4096000.
  if (statvfs(folder, &info) != 0)
    return UINT64_MAX;
  return uint64_t(info.f_bavail) * info.f_frsize;
}

// Settings hold codec numbers of their own numbering, which must be translated before FFmpeg is
// asked. Null stands for no codec, a hidden one, an unknown number or a missing encoder;
// AddVideoStream then gives up, while AddSoundStream still accepts MP3, AAC and AMR-NB.
const AVCodec* FindEncoder(uint32_t codec) {
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  if (!api.avcodec_find_encoder || codec == 0 || codec == hiddenEncoder.load())
    return nullptr;
  const AVCodecID id = AvCodecIdFromFfmpeg2Number(codec);
  return id == AV_CODEC_ID_NONE ? nullptr : api.avcodec_find_encoder(id);
}

bool TakesFourMotionVectors(AVCodecID id) {
  return id == AV_CODEC_ID_MPEG4 || id == AV_CODEC_ID_H263P || id == AV_CODEC_ID_FLV1;
}

bool IsFormat(const AVOutputFormat* format, const char* name) {
  return format && format->name && strcmp(format->name, name) == 0;
}

// The list ends with AV_PIX_FMT_NONE; a null list, which an encoder may have, contains nothing.
bool Lists(const AVPixelFormat* list, AVPixelFormat format) {
  for (; list && *list != AV_PIX_FMT_NONE; ++list) {
    if (*list == format)
      return true;
  }
  return false;
}

}  // namespace

void FfmpegEncodeJob::HideFfmpegEncoderForTesting(uint32_t codec) {
  hiddenEncoder.store(codec);
}

void FfmpegEncodeJob::SetFreeSpaceForTesting(FreeSpaceFunction function) {
  freeSpaceFunction.store(function);
}

FfmpegEncodeJob::FfmpegEncodeJob(const ExportSettings& settings) : settings_(settings) {
  ReadSettings();
}

// Fills the job's fields from the settings block that belongs to the container. notReady_ is
// cleared only at the end, so a case that returns early leaves a job that SetupContainer refuses.
void FfmpegEncodeJob::ReadSettings() {
  const ExportSettings& s = settings_;
  switch (s.containerId) {
    case kContainerAvi: {
      if (s.aviCompressorSource != 0)
        return;
      videoCodecId_ = s.aviVideoChoice == kAviVideoHuffYuv ? kCodecHuffYuv
                      : s.aviVideoChoice == kAviVideoH264  ? kCodecH264
                                                           : kCodecMpeg4;
      audioCodecId_ = kCodecMp3;
      // HuffYUV shares the MPEG-4 rate block; only H.264 has its own here.
      const ExportRateBlock& rate =
          s.aviVideoChoice == kAviVideoH264 ? s.aviH264Rate : s.aviMpeg4Rate;
      if (rate.useQuality) {
        useQuality_ = true;
        qualityValue_ = GetQualityForCodec(videoCodecId_, rate.qualityLevel);
      } else {
        videoBitRateKbps_ = rate.bitRateKbps;
      }
      audioBitRateKbps_ = s.aviAudioBitRate;
      sampleRate_ = s.aviSampleRate;
      channels_ = uint8_t(s.aviChannels);
      break;
    }
    case kContainerAsf:
      videoCodecId_ = kCodecWmv2;
      audioCodecId_ = kCodecWmav2;
      videoBitRateKbps_ = s.asfVideoBitRate;
      videoMaxRateKbps_ = s.asfVideoMaxRate;
      audioBitRateKbps_ = s.asfAudioBitRate;
      channels_ = 2;
      sampleRate_ = 48000;
      break;
    case kContainerMpegProgram:
      videoCodecId_ = s.mpegVideoCodec;
      audioCodecId_ = kCodecMp2;
      videoBitRateKbps_ = s.mpegVideoBitRate;
      videoMaxRateKbps_ = s.mpegVideoMaxRate;
      audioBitRateKbps_ = s.mpegAudioBitRate;
      sampleRate_ = s.mpegSampleRate;
      channels_ = 2;
      break;
    case kContainerMobile:
      videoCodecId_ = s.mobileVideoCodec;
      audioCodecId_ = s.mobileAudioCodec;
      audioBitRateKbps_ = s.mobileAudioBitRate;
      if (videoCodecId_ == kCodecMpeg4) {
        if (s.mobileMpeg4UseQuality) {
          useQuality_ = true;
          qualityValue_ = GetQualityForCodec(kCodecMpeg4, s.mobileMpeg4QualityLevel);
        } else {
          videoBitRateKbps_ = s.mobileMpeg4BitRateKbps;
        }
      } else if (videoCodecId_ == kCodecH263) {
        forcedWidth_ = s.mobileH263Width;
        forcedHeight_ = s.mobileH263Height;
        // Without custom rates the bit rates can't be known yet: AddVideoStream works them out
        // from the source's size and frame rate at this level.
        if (!s.mobileCustomRates) {
          useDefaultRates_ = true;
          qualityLevel_ = kDefaultRateLevel;
        } else {
          videoBitRateKbps_ = s.mobileH263BitRate;
          videoMaxRateKbps_ = s.mobileH263MaxRate;
        }
      }
      break;
    case kContainerMp4:
    case kContainerMov:
    case kContainerFlv:
    case kContainerGeneral9:
    case kContainerGeneral10:
    case kContainerMatroska:
    case kContainerOgg:
    case kContainerWebm:
    case kContainerIpod: {
      videoCodecId_ = s.videoCodec;
      audioCodecId_ = s.audioCodec;
      // Quality has three outcomes. A codec without a quality scale gets default bit rates for the
      // level, one with a scale gets constant quality, and VP8 gets both, since AddVideoStream
      // also gives it a bit rate beside its quality value.
      if (s.videoRate.useQuality) {
        qualityLevel_ = s.videoRate.qualityLevel;
        const uint32_t quality = GetQualityForCodec(videoCodecId_, qualityLevel_);
        if (quality == kNoQualityValue) {
          useDefaultRates_ = true;
        } else {
          useQuality_ = true;
          qualityValue_ = quality;
          if (videoCodecId_ == kCodecVp8)
            useDefaultRates_ = true;
        }
      } else {
        videoBitRateKbps_ = s.videoRate.bitRateKbps;
      }
      if (s.audioRate.useQuality) {
        const uint32_t quality = GetQualityForCodec(audioCodecId_, s.audioRate.qualityLevel);
        // With no quality scale the level picks a fixed bit rate instead; an effective level of 2
        // gives 160 kbps.
        if (quality == kNoQualityValue)
          audioBitRateKbps_ = kLevelBitRates[EffectiveQualityLevel(s.audioRate.qualityLevel)];
        else
          audioQualityValue_ = quality;
      } else {
        audioBitRateKbps_ = s.audioRate.bitRateKbps;
      }
      sampleRate_ = s.audioFormat.sampleRate;
      // A limit of 0 means no limit, since AddSoundStream applies only positive ones.
      channelLimit_ = s.keepSourceChannels ? 0 : s.channelLimit;
      fastEncode_ = s.fastEncode != 0;
      if (s.containerId == kContainerMp4 || s.containerId == kContainerIpod) {
        const bool psp = s.containerId == kContainerMp4 ? s.mp4Psp : s.ipodPsp;
        const bool ipod = s.containerId == kContainerMp4 ? s.mp4Ipod : s.ipodIpod;
        // The PSP flag counts only for codecs other than H.264. With H.264 and both flags set, the
        // iPod branch is taken.
        if (psp && videoCodecId_ != kCodecH264) {
          pspOutput_ = true;
          sampleRate_ = 24000;
          forcedWidth_ = kPspWidth;
          forcedHeight_ = kPspHeight;
        } else if (ipod) {
          ipodOutput_ = true;
          forcedWidth_ = kIpodWidth;
          forcedHeight_ = kIpodHeight;
        }
      }
      if (s.containerId == kContainerFlv && videoCodecId_ == kCodecH264)
        sampleRate_ = 48000;
      // These two containers override what was chosen above: Ogg takes Theora, WebM keeps VP8 and
      // turns anything else into VP9, and sound becomes stereo Vorbis at 44100 Hz. A rate still at
      // 0 gets a default so that the encoder isn't opened with none.
      if (s.containerId == kContainerOgg || s.containerId == kContainerWebm) {
        if (s.containerId == kContainerOgg)
          videoCodecId_ = kCodecTheora;
        else if (videoCodecId_ != kCodecVp8)
          videoCodecId_ = kCodecVp9;
        audioCodecId_ = kCodecVorbis;
        if (audioBitRateKbps_ == 0)
          audioBitRateKbps_ = 128;
        if (videoBitRateKbps_ == 0)
          videoBitRateKbps_ = 1000;
        sampleRate_ = 44100;
        channels_ = 2;
      }
      break;
    }
    case kContainerDvd:
      videoCodecId_ = s.dvdVideoCodec;
      audioCodecId_ = kCodecAc3;
      videoBitRateKbps_ = s.dvdVideoBitRate;
      videoMaxRateKbps_ = s.dvdVideoMaxRate;
      audioBitRateKbps_ = std::max<uint32_t>(s.dvdAudioBitRate, 96);
      sampleRate_ = 48000;
      channels_ = 2;
      dvdMode_ = true;
      dvdPal_ = s.dvdPal != 0;
      dvdWide_ = s.dvdWide != 0;
      break;
    case kContainerDv:
      videoCodecId_ = kCodecDvVideo;
      audioCodecId_ = kCodecPcmS16le;
      sampleRate_ = 48000;
      channels_ = 2;
      dvOutput_ = true;
      dvdPal_ = s.dvPal != 0;
      dvdWide_ = s.dvWide != 0;
      forcedWidth_ = kDvWidth;
      forcedHeight_ = dvdPal_ ? kPalHeight : kNtscHeight;
      break;
    case kContainerBluray:
      videoCodecId_ = s.blurayVideoCodec;
      audioCodecId_ = s.blurayAudioCodec;
      sampleRate_ = 48000;
      channels_ = 2;
      break;
    case kContainerDivxAvi:
    case kContainerXvidAvi: {
      videoCodecId_ = kCodecMpeg4;
      audioCodecId_ = kCodecAc3;
      audioBitRateKbps_ =
          s.containerId == kContainerDivxAvi ? s.divxAudioBitRate : s.xvidAudioBitRate;
      const DeviceProfile* profile = GetDeviceProfile(s);
      // Without a profile both video rates keep the values they had.
      if (profile) {
        videoBitRateKbps_ = profile->averageKbps;
        videoMaxRateKbps_ = profile->peakKbps;
      }
      break;
    }
    case kContainerAmv:
      videoCodecId_ = kCodecAmv;
      audioCodecId_ = kCodecAdpcmImaAmv;
      useQuality_ = true;
      // Constant quality, so no bit rate is needed; 4 becomes a global quality of 4 * 118 = 472 in
      // AddVideoStream.
      qualityValue_ = 4;
      channels_ = 1;
      audioBitRateKbps_ = 64;
      sampleRate_ = kAmvAudioRate;
      forcedWidth_ = s.amvWidth;
      forcedHeight_ = s.amvHeight;
      break;
    default:
      return;
  }
  notReady_ = false;
}

FfmpegEncodeJob::~FfmpegEncodeJob() {
  // Released without a Close: the export was cancelled, and the path keeps what it held.
  if (!closed_) {
    failed_ = true;
    (void)Close();
  }
}

// Chooses the muxer and allocates its context, without touching the disk. It works once per job: a
// second call is refused because the context already exists.
bool FfmpegEncodeJob::SetupContainer(const char* path) {
  if (notReady_ || formatContext_ || !path)
    return false;
  path_ = path;
  const size_t slash = path_.find_last_of("/\\");
  // The folder is kept for the free space check. "out/a.mp4" gives "out", "/a.mp4" gives "/"
  // because the added one keeps the root's slash, and a bare name gives ".".
  outputFolder_ = slash == std::string::npos ? "." : path_.substr(0, slash + (slash == 0));
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  if (!api.av_guess_format || !api.avformat_alloc_output_context2)
    return false;
  // A null name lets FFmpeg choose by the path's extension; the cases below fix the muxer where
  // the extension would not be enough. DivX and Xvid exports are guessed from ".avi", whatever the
  // path ends in.
  const char* name = nullptr;
  const char* fileName = path;
  if (pspOutput_)
    name = "psp";
  else if (ipodOutput_)
    name = "ipod";
  else if (videoCodecId_ == kCodecMpeg1Video)
    name = "mpeg";
  else if (videoCodecId_ == kCodecMpeg2Video)
    name = "dvd";
  if (settings_.containerId == kContainerDivxAvi || settings_.containerId == kContainerXvidAvi)
    fileName = ".avi";
  outputFormat_ = api.av_guess_format(name, fileName, nullptr);
  if (!outputFormat_)
    return false;
  AVFormatContext* context = nullptr;
  if (api.avformat_alloc_output_context2(&context, outputFormat_, nullptr, nullptr) < 0 || !context)
    return false;
  formatContext_ = context;
  return true;
}

AVRational FfmpegEncodeJob::GetVideoStreamTimeBase() const {
  return videoStream_ ? videoStream_->time_base : AVRational{0, 1};
}

// The order of the steps matters. Default rates come from the source's size before it is forced or
// rounded, the time base from the final frame rate, and the encoder is opened after all its
// options are set, because FFmpeg reads them at opening. The scaler comes last, when size, pixel
// format and matrix are settled.
bool FfmpegEncodeJob::AddVideoStream(const VideoFrameDescription& frameFormat,
                                     int passMode,
                                     char** passData) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  if (!formatContext_ || videoStream_ || !api.avformat_new_stream || !api.avcodec_alloc_context3)
    return false;
  videoFormat_ = frameFormat.format;
  frameRate_ = frameFormat.frameRate > 0 ? frameFormat.frameRate : kDefaultFrameRate;
  passMode_ = passMode;
  const AVCodec* codec = FindEncoder(videoCodecId_);
  if (!codec)
    return false;
  videoStream_ = api.avformat_new_stream(formatContext_, nullptr);
  videoContext_ = videoStream_ ? api.avcodec_alloc_context3(codec) : nullptr;
  if (!videoContext_)
    return false;
  AVCodecContext* c = videoContext_;
  const bool divx =
      settings_.containerId == kContainerDivxAvi || settings_.containerId == kContainerXvidAvi;
  c->codec_id = codec->id;
  c->codec_type = AVMEDIA_TYPE_VIDEO;
  if (divx)
    c->profile = FF_PROFILE_MPEG4_ADVANCED_SIMPLE;

  const int processors = UsableProcessorCount();
  {
    // The count of open codecs is shared by the process, so it is read under the library's mutex.
    std::lock_guard<std::recursive_mutex> library(FfmpegLibraryMutex);
    c->thread_count = FfmpegDecoderThreadCount(codec->id, GetAvailableMemory(), processors,
                                               GetFfmpegOpenCodecCount(),
                                               LThread::GetThreadPriority(pthread_self()));
  }

  int32_t width = videoFormat_.width;
  int32_t height = videoFormat_.height;
  if (useDefaultRates_) {
    GetDefaultVideoBitRate(videoCodecId_, width, height, qualityLevel_, &videoBitRateKbps_,
                           &videoMaxRateKbps_, frameRate_);
  }
  const DeviceProfile* profile = divx ? GetDeviceProfile(settings_) : nullptr;
  // Bit-rate control. For 1000 kbps and no maximum, the maximum becomes 2000 kbps and the buffer
  // 700000 bits, or 1500000 when a two-pass mode is set, and it starts three quarters full: 525000
  // bits in the first case.
  if (!useQuality_) {
    c->bit_rate = int64_t(videoBitRateKbps_) * 1000;
    c->rc_min_rate = 0;
    if (videoMaxRateKbps_ < videoBitRateKbps_)
      videoMaxRateKbps_ = videoBitRateKbps_ * 2;
    c->rc_max_rate = int64_t(videoMaxRateKbps_) * 1000;
    // The tolerance is an int while the rate has 64 bits, so it is cut to the largest int.
    c->bit_rate_tolerance = int(std::min<int64_t>(c->rc_max_rate, INT32_MAX));
    if (profile)
      c->rc_buffer_size = int(profile->bufferKiloBytes * 1000);
    else
      c->rc_buffer_size = int(double(c->bit_rate) * (passMode != 0 ? 1.5 : 0.7));
    if (c->rc_initial_buffer_occupancy == 0)
      c->rc_initial_buffer_occupancy = c->rc_buffer_size * 3 / 4;
  } else if (videoCodecId_ == kCodecVp8 || videoCodecId_ == kCodecVp9) {
    // Opens the whole quantiser range and leaves the choice to the "crf" option set in
    // OpenVideoEncoder. VP9 needs a bit rate of 0 for pure constant quality; VP8 needs a real one
    // beside its crf, and gets the default maximum for the size.
    c->qmin = 0;
    c->qmax = 63;
    if (videoCodecId_ == kCodecVp8) {
      if (useDefaultRates_)
        GetDefaultVideoBitRate(videoCodecId_, width, height, qualityLevel_, &videoBitRateKbps_,
                               &videoMaxRateKbps_, frameRate_);
      c->bit_rate = int64_t(videoMaxRateKbps_) * 1000;
    } else {
      c->bit_rate = 0;
    }
  } else {
    // The quality value is a quantiser, which FFmpeg expects multiplied by its lambda factor: 3
    // becomes 354.
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = int(qualityValue_) * kLambdaPerQuantiser;
  }

  if (dvdMode_) {
    // Replaces the buffer size computed above. The mux rate is an option of the muxer's private
    // data, hence the search through the children.
    c->rc_buffer_size = kDvdRcBuffer;
    if (api.av_opt_set_int) {
      api.av_opt_set_int(formatContext_, "muxrate", kDvdMuxRate, AV_OPT_SEARCH_CHILDREN);
    }
    formatContext_->packet_size = kDvdPacketSize;
  }

  LRational aspect = videoFormat_.aspect;
  // A forced size replaces the source's shape, so the pixels are declared square.
  if (forcedWidth_ && forcedHeight_) {
    width = int32_t(forcedWidth_);
    height = int32_t(forcedHeight_);
    aspect = {1, 1};
  }
  // DVD and DV allow just two pictures: 720x576 at 25 frames per second or 720x480 at 30000/1001.
  // The wide or normal shape is carried by the pixel aspect alone. This comes after the forced
  // size so that it wins.
  if (dvdMode_ || dvOutput_) {
    width = kDvWidth;
    height = dvdPal_ ? kPalHeight : kNtscHeight;
    frameRate_ = dvdPal_ ? 25.0 : 30000.0 / 1001.0;
    const AVRational sar = JobSampleAspect(dvdWide_ ? 16 : 4, dvdWide_ ? 9 : 3, width, height);
    aspect = {sar.num, sar.den};
  }
  if (videoCodecId_ == kCodecFlv1 && frameRate_ >= 256)
    frameRate_ = kFlvMaxFrameRate;
  if (videoCodecId_ == kCodecAmv && settings_.amvFrameRate > 0)
    frameRate_ = settings_.amvFrameRate;
  const bool avi = IsFormat(outputFormat_, "avi");
  // These formats get square pixels, so the picture itself is stretched, and by growing one side
  // rather than shrinking the other: 720x576 at 16:15 becomes 768x576, and 720x480 at 8:9 becomes
  // 720x540.
  if (IsFormat(outputFormat_, "flv") || avi || IsFormat(outputFormat_, "amv")) {
    if (aspect.num > 0 && aspect.den > 0 && aspect.num != aspect.den) {
      if (aspect.num > aspect.den)
        width = int32_t(int64_t(width) * aspect.num / aspect.den);
      else
        height = int32_t(int64_t(height) * aspect.den / aspect.num);
    }
    aspect = {1, 1};
  }
  // The size forced for a PSP by ReadSettings, 480x272, gives way to 320x240 here.
  if (pspOutput_) {
    width = 320;
    height = 240;
    aspect = {1, 1};
    frameRate_ = 30000.0 / 1001.0;
  }
  if (IsFormat(outputFormat_, "rm")) {
    aspect = {1, 1};
    width &= ~3;
    height &= ~3;
  }
  // Rounds to sizes the codec is given: MPEG-2 outside DVD goes down to a multiple of 16 in width
  // and up to an even height, so 1366x767 becomes 1360x768. MPEG-4 and H.264 go up to even on both
  // sides; WMV2 and HuffYUV only in width.
  if (videoCodecId_ == kCodecMpeg2Video && !dvdMode_) {
    width &= ~15;
    height = (height + 1) & ~1;
  } else if (videoCodecId_ == kCodecMpeg4 || videoCodecId_ == kCodecH264) {
    width = (width + 1) & ~1;
    height = (height + 1) & ~1;
  } else if (videoCodecId_ == kCodecWmv2 || videoCodecId_ == kCodecHuffYuv) {
    width = (width + 1) & ~1;
  }
  // The device profile has the last word on size and frame rate, so it must follow the rounding
  // and precede everything derived from them.
  if (divx) {
    ExportVideoFormat fitted;
    fitted.width = width;
    fitted.height = height;
    fitted.frameRate = frameRate_;
    ApplyVideoDeviceProfile(&fitted, &settings_);
    width = fitted.width;
    height = fitted.height;
    frameRate_ = fitted.frameRate;
  }
  if (width <= 0 || height <= 0)
    return false;
  c->width = width;
  c->height = height;
  // An aspect with a term of 256 or more, like an empty or an equal one, is written as square
  // pixels.
  if (aspect.num > 0 && aspect.den > 0 && aspect.num != aspect.den && aspect.num < 256 &&
      aspect.den < 256) {
    c->sample_aspect_ratio = {aspect.num, aspect.den};
  } else {
    c->sample_aspect_ratio = {1, 1};
  }
  videoStream_->sample_aspect_ratio = c->sample_aspect_ratio;

  // FFmpeg's other encoders refuse four motion vectors outright.
  c->flags |= TakesFourMotionVectors(codec->id) ? kBaseCodecFlags : AV_CODEC_FLAG_UNALIGNED;
  // The first pass hands its zeroed statistics buffer to the caller through passData, and the
  // caller gives it back for the second pass, which reads it as stats_in. A second pass without
  // that buffer runs as a plain encode.
  if (passMode == 1) {
    c->flags |= AV_CODEC_FLAG_PASS1;
    if (passData) {
      *passData = static_cast<char*>(calloc(kPassStatisticsBytes, 1));
      passData_ = passData;
    }
  } else if (passMode == 2 && passData && *passData) {
    c->flags |= AV_CODEC_FLAG_PASS2;
    c->stats_in = *passData;
  }
  if (dvdMode_ && settings_.dvdAddMuxerFlags)
    c->flags |= kInterlacedFlags;

  c->time_base = JobTimeBase(frameRate_, videoCodecId_ == kCodecMpeg4, codec->supported_framerates);
  // The frame rate is the time base turned over: 1001/30000 gives 30000/1001.
  c->framerate = {c->time_base.den, c->time_base.num};

  if (!useQuality_) {
    if (videoCodecId_ == kCodecHuffYuv)
      c->rc_buffer_size = width * height * 4;
    const double frameSeconds = double(c->time_base.num) / c->time_base.den;
    // FFmpeg refuses a buffer too small for one average frame. Device profiles fix the buffer, so
    // there the bit rate gives way; otherwise the buffer grows. At 1 frame per second and 1000
    // kbps, the 700000 bits from above are raised to 1000000.
    if (divx) {
      const int64_t most = int64_t(c->rc_buffer_size / frameSeconds);
      if (c->bit_rate > most)
        c->bit_rate = most;
    } else if (c->rc_buffer_size < c->bit_rate / frameRate_) {
      c->rc_buffer_size = int(c->bit_rate / frameRate_);
    }
    if (!divx && c->bit_rate_tolerance < c->bit_rate / frameRate_)
      c->bit_rate_tolerance = int(c->bit_rate / frameRate_);
  }

  sourcePixelFormat_ =
      AvPixelFormatFromFfmpeg2Number(ImageFormatToFfmpegPixelFormat(videoFormat_.formatId));
  // A format FFmpeg has no pixel format for reaches it as BGRA, converted by the image library.
  framesToBgra_ = sourcePixelFormat_ == AV_PIX_FMT_NONE &&
                  GetImageConverter(videoFormat_.formatId, kImageFormatBgra32) != nullptr;
  if (framesToBgra_)
    sourcePixelFormat_ = AV_PIX_FMT_BGRA;
  if (sourcePixelFormat_ == AV_PIX_FMT_NONE)
    return false;
  // Starts from the encoder's first format and switches to the source's when the encoder lists it,
  // which saves the scaler. MPEG-2 and DV keep the first one whatever the source is.
  c->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
  if (videoCodecId_ != kCodecMpeg2Video && videoCodecId_ != kCodecDvVideo &&
      Lists(codec->pix_fmts, sourcePixelFormat_))
    c->pix_fmt = sourcePixelFormat_;

  // Both DVD values are about 0.6 seconds: 15 frames at 25 per second, 18 at 29.97.
  if (dvdMode_)
    c->gop_size = dvdPal_ ? 15 : 18;
  else if (videoCodecId_ == kCodecRv10 || videoCodecId_ == kCodecRv20)
    c->gop_size = 1;
  else if (videoCodecId_ == kCodecMpeg4)
    c->gop_size = 300;
  else
    c->gop_size = 12;
  if (videoCodecId_ == kCodecMpeg1Video)
    c->mb_decision = FF_MB_DECISION_RD;
  if (videoCodecId_ == kCodecMpeg2Video)
    c->max_b_frames = 2;

  if (!OpenVideoEncoder(codec))
    return false;

  // Frames keep the source's format at the codec's size; a scaler turns them into the codec's.
  sinkFormat_ = LImageFormat::Make(videoFormat_.formatId, width, height);
  sinkFormat_.aspect = {c->sample_aspect_ratio.num, c->sample_aspect_ratio.den};
  sourceFrame_ = api.av_frame_alloc ? api.av_frame_alloc() : nullptr;
  packet_ = api.av_packet_alloc ? api.av_packet_alloc() : nullptr;
  if (!sourceFrame_ || !packet_)
    return false;
  // When the formats agree there is neither scaler nor converted frame, so both pointers stay
  // null.
  if (sourcePixelFormat_ != c->pix_fmt) {
    if (!api.sws_getContext || !api.av_frame_get_buffer)
      return false;
    scaler_ = api.sws_getContext(width, height, sourcePixelFormat_, width, height, c->pix_fmt,
                                 SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    convertedFrame_ = api.av_frame_alloc();
    if (!scaler_ || !convertedFrame_)
      return false;
    // Pictures of HD size are BT.709 (their stream is tagged so): RGB becomes YUV with its matrix.
    if (c->colorspace == AVCOL_SPC_BT709 && !IsYuvImageFormat(videoFormat_.formatId) &&
        api.sws_setColorspaceDetails && api.sws_getCoefficients)
      api.sws_setColorspaceDetails(scaler_, api.sws_getCoefficients(SWS_CS_ITU709), 1,
                                   api.sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
    // av_frame_get_buffer works out the allocation from these three fields, so they must be set
    // before it.
    convertedFrame_->format = c->pix_fmt;
    convertedFrame_->width = width;
    convertedFrame_->height = height;
    if (api.av_frame_get_buffer(convertedFrame_, 0) < 0)
      return false;
  }
  return true;
}

bool FfmpegEncodeJob::OpenVideoEncoder(const AVCodec* codec) {
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  AVCodecContext* c = videoContext_;
  // Such containers keep the codec's headers outside the packets, and the encoder must know that
  // before it is opened.
  if (outputFormat_->flags & AVFMT_GLOBALHEADER)
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // At stricter levels FFmpeg's AMV encoder refuses heights that aren't a multiple of 16, such as
  // 120.
  if (videoCodecId_ == kCodecAmv)
    c->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
  AVDictionary* options = nullptr;
  if ((videoCodecId_ == kCodecVp8 || videoCodecId_ == kCodecVp9) && api.av_dict_set) {
    const int processors = UsableProcessorCount();
    api.av_dict_set(&options, "quality", fastEncode_ ? "realtime" : "good", 0);
    // Fast encoding uses one step per processor up to 8: 4 processors give 4, 16 give 8. Normal
    // encoding stays at 1.
    const int cpuUsed = fastEncode_ ? std::min(processors, 8) : 1;
    api.av_dict_set(&options, "cpu-used", std::to_string(cpuUsed).c_str(), 0);
    if (useQuality_)
      api.av_dict_set(&options, "crf", std::to_string(qualityValue_).c_str(), 0);
  }
  // Tags the context before opening so that the encoder writes the tag; AddVideoStream reads the
  // same colour space afterwards to set up the scaler's matrix.
  TagYuvMatrix(c);
  std::lock_guard<std::recursive_mutex> library(FfmpegLibraryMutex);
  const int opened = api.avcodec_open2(c, codec, &options);
  // FFmpeg leaves the options it didn't use in the dictionary, so it is freed whether opening
  // worked or not.
  if (api.av_dict_free)
    api.av_dict_free(&options);
  if (opened < 0) {
    api.avcodec_free_context(&videoContext_);
    return false;
  }
  AddFfmpegOpenCodecs(1);
  // This is a request: the muxer may replace the stream's time base when Begin writes the header,
  // so times must be scaled to the stream's value and not to the encoder's.
  videoStream_->time_base = c->time_base;
  return true;
}

bool FfmpegEncodeJob::AddSoundStream(int32_t rateHz, int32_t channels) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  if (!formatContext_ || !outputFormat_ || audioStream_ || !api.avformat_new_stream)
    return false;
  JobSoundFormat format;
  format.rateHz = rateHz > 0 ? rateHz : 44100;
  format.channels = channels > 0 ? channels : 1;
  format.kbps = audioBitRateKbps_;
  // Three steps in order: the limit lowers the source's count, a count fixed by the container
  // replaces it, and the codec's rules adjust the result. After that, codecs other than AAC, AC-3,
  // Vorbis and PCM are held to stereo.
  if (channelLimit_ > 0 && format.channels > channelLimit_)
    format.channels = channelLimit_;
  if (channels_ > 0)
    format.channels = channels_;
  format = AdjustJobSoundFormat(audioCodecId_, outputFormat_->name, dvdMode_, int32_t(sampleRate_),
                                format);
  if (format.channels > 2 && audioCodecId_ != kCodecAac && audioCodecId_ != kCodecAc3 &&
      audioCodecId_ != kCodecVorbis && audioCodecId_ != kCodecPcmS16le)
    format.channels = 2;
  soundRate_ = format.rateHz;
  soundChannels_ = format.channels;
  audioBitRateKbps_ = format.kbps;

  const AVCodec* codec = FindEncoder(audioCodecId_);
  // These three codecs may lack an FFmpeg encoder because OpenOwnAudioEncoder has its own for
  // them; the context then only describes the stream.
  if (!codec && audioCodecId_ != kCodecAmrNb && audioCodecId_ != kCodecMp3 &&
      audioCodecId_ != kCodecAac)
    return false;
  // The stream joins the file only once its encoder is open: a sound stream that fails leaves a
  // file of video alone.
  audioContext_ = api.avcodec_alloc_context3(codec);
  if (!audioContext_)
    return false;
  AVCodecContext* c = audioContext_;
  c->codec_type = AVMEDIA_TYPE_AUDIO;
  c->codec_id = AvCodecIdFromFfmpeg2Number(audioCodecId_);
  // The setting is taken as the rate of a stereo pair: 128 kbps gives 64000 bits per second for
  // mono, 128000 for stereo and 384000 for six channels.
  c->bit_rate = int64_t(audioBitRateKbps_) * 1000 / 2 * format.channels;
  c->rc_min_rate = c->rc_max_rate = c->bit_rate;
  c->sample_rate = format.rateHz;
  c->time_base = {1, format.rateHz};
  if (api.av_channel_layout_default)
    api.av_channel_layout_default(&c->ch_layout, format.channels);
  if (audioCodecId_ == kCodecVorbis) {
    // FFmpeg marks its built-in Vorbis encoder as experimental and won't open it without this.
    c->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    if (audioQualityValue_ != kNoQualityValue) {
      c->flags |= AV_CODEC_FLAG_QSCALE;
      c->global_quality = int(audioQualityValue_) * kLambdaPerQuantiser;
    }
  }
  if (outputFormat_->flags & AVFMT_GLOBALHEADER)
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

  if (!codec) {
    if (!OpenOwnAudioEncoder(int32_t(audioBitRateKbps_))) {
      ownEncoder_.reset();
      api.avcodec_free_context(&audioContext_);
      return false;
    }
  } else {
    // Takes signed 16-bit samples when the encoder lists them, otherwise its first format.
    c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f) {
      if (*f == AV_SAMPLE_FMT_S16)
        c->sample_fmt = AV_SAMPLE_FMT_S16;
    }
    AVDictionary* options = nullptr;
    // frameRate_ is set by AddVideoStream, so the video stream has to be added first. At 16 frames
    // per second each packet takes 22050 / 16 = 1378 samples, the fraction dropped.
    if (audioCodecId_ == kCodecAdpcmImaAmv && api.av_dict_set && frameRate_ > 0) {
      // The AMV muxer takes one video frame's sound per packet.
      samplesPerVideoFrame_ = int32_t(kAmvAudioRate / frameRate_);
      api.av_dict_set(&options, "block_size", std::to_string(samplesPerVideoFrame_).c_str(), 0);
    }
    std::lock_guard<std::recursive_mutex> library(FfmpegLibraryMutex);
    const int opened = api.avcodec_open2(c, codec, &options);
    if (api.av_dict_free)
      api.av_dict_free(&options);
    if (opened < 0) {
      api.avcodec_free_context(&audioContext_);
      return false;
    }
    AddFfmpegOpenCodecs(1);
    audioOpened_ = true;
    frameSamples_ = c->frame_size > 0 ? c->frame_size : kUnfixedFrameSamples;
  }
  audioStream_ = api.avformat_new_stream(formatContext_, nullptr);
  if (!audioStream_) {
    ownEncoder_.reset();
    std::lock_guard<std::recursive_mutex> library(FfmpegLibraryMutex);
    // The count of open codecs is lowered only if this context had raised it; an encoder of the
    // program's own never did.
    if (audioOpened_ && api.avcodec_close(audioContext_) >= 0)
      AddFfmpegOpenCodecs(-1);
    audioOpened_ = false;
    api.avcodec_free_context(&audioContext_);
    return false;
  }
  audioStream_->time_base = c->time_base;
  nextFrameLength_ = frameSamples_;
  return true;
}

// Starts the program's own encoder for the codec and copies its frame size, sample format and
// header into the context, so that Begin can describe the stream as if FFmpeg had encoded it. On
// false the caller drops both encoder and context.
bool FfmpegEncodeJob::OpenOwnAudioEncoder(int32_t kbps) {
  AVCodecContext* c = audioContext_;
  switch (audioCodecId_) {
    case kCodecMp3: {
      bool failed = true;
      // The constructor reports its result through the flag, which starts as failed.
      ownEncoder_ = std::make_unique<Mp3EncoderThread>(
          this, soundRate_, soundChannels_, kbps, Mp3StreamEncoder::SettingsForKbps(kbps), &failed);
      if (failed)
        return false;
      break;
    }
    case kCodecAmrNb: {
      // The process is handed to its thread object only once it has started; a failed start ends
      // it with this scope.
      auto process = std::make_unique<AmrEncoderProcess>();
      if (!process->Start(kbps))
        return false;
      ownEncoder_ = std::make_unique<CodecProcessThread>(std::move(process), this);
      break;
    }
    case kCodecAac: {
      auto process = std::make_unique<AacEncoderProcess>();
      if (!process->Start(soundRate_, soundChannels_, kbps, false))
        return false;
      ownEncoder_ = std::make_unique<CodecProcessThread>(std::move(process), this);
      break;
    }
    default:
      return false;
  }
  frameSamples_ = ownEncoder_->GetFrameSamples();
  ownSampleFormat_ = ownEncoder_->GetSampleFormat();
  c->frame_size = frameSamples_;
  uint8_t header[kCodecHeaderBytes] = {};
  const size_t headerBytes = ownEncoder_->MakeHeader(header);
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  if (headerBytes > 0 && api.av_malloc) {
    // The context frees this buffer with FFmpeg's allocator, so it must come from av_malloc.
    // FFmpeg's readers may run past the header's end, hence the zeroed padding.
    c->extradata = static_cast<uint8_t*>(api.av_malloc(headerBytes + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!c->extradata)
      return false;
    memset(c->extradata, 0, headerBytes + AV_INPUT_BUFFER_PADDING_SIZE);
    memcpy(c->extradata, header, headerBytes);
    c->extradata_size = int(headerBytes);
  }
  return ownSampleFormat_ >= 0 && ownSampleFormat_ <= 3;
}

void FfmpegEncodeJob::AddSubtitleTrack(FfmpegSubtitleTrack track) {
  // Streams can't be added once the header is written, so a late track is dropped.
  if (begun_)
    return;
  SubtitleStream stream;
  stream.track = std::move(track);
  subtitles_.push_back(std::move(stream));
}

// Adds the subtitle streams, copies the encoders' parameters, opens the output and writes the
// header. Any failure marks the job failed and abandons the output, so a half-written file doesn't
// take the path's place. It can succeed only once.
bool FfmpegEncodeJob::Begin() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  if (!formatContext_ || !outputFormat_ || begun_ || closed_ || !api.avformat_write_header ||
      !api.avcodec_parameters_from_context)
    return false;
  bool ok = true;
  for (SubtitleStream& sub : subtitles_) {
    sub.stream = api.avformat_new_stream(formatContext_, nullptr);
    // Subtitles are laid out on the encoded picture's size, or 0 by 0 when there is no video.
    sub.context = sub.stream ? OpenSubtitleCodec(sub.track.kind, sub.track.header,
                                                 videoContext_ ? videoContext_->width : 0,
                                                 videoContext_ ? videoContext_->height : 0)
                             : nullptr;
    if (!sub.context) {
      ok = false;
      break;
    }
    if (!sub.track.title.empty())
      api.av_dict_set(&sub.stream->metadata, "title", sub.track.title.c_str(), 0);
    sub.stream->time_base = kJobMilliseconds;
    if (api.avcodec_parameters_from_context(sub.stream->codecpar, sub.context) < 0) {
      ok = false;
      break;
    }
  }
  if (!subtitles_.empty())
    subtitleBuffer_.resize(kSubtitleBufferBytes);
  const bool avi = IsFormat(outputFormat_, "avi");
  if (ok && videoContext_) {
    ok = api.avcodec_parameters_from_context(videoStream_->codecpar, videoContext_) >= 0;
    // A tag of 0 lets the muxer choose its own. AVI gets an explicit code: plain MPEG-4 is XVID
    // and the DivX container DIVX. It is set after the parameters are copied, since the copy would
    // overwrite it.
    uint32_t tag = 0;
    if (avi) {
      switch (videoCodecId_) {
        case kCodecH263:
          tag = MKTAG('H', '2', '6', '3');
          break;
        case kCodecHuffYuv:
          tag = MKTAG('H', 'F', 'Y', 'U');
          break;
        case kCodecH264:
          tag = MKTAG('H', '2', '6', '4');
          break;
        default:
          tag = settings_.containerId == kContainerDivxAvi ? MKTAG('D', 'I', 'V', 'X')
                                                           : MKTAG('X', 'V', 'I', 'D');
      }
    }
    videoStream_->codecpar->codec_tag = tag;
  }
  if (ok && audioContext_) {
    ok = api.avcodec_parameters_from_context(audioStream_->codecpar, audioContext_) >= 0;
    if (!avi)
      audioStream_->codecpar->codec_tag = 0;
  }
  // DVD output goes through the job's own writer, so it is tested before the ordinary file. A
  // format flagged as needing no file opens nothing.
  if (ok && dvdMode_) {
    ok = OpenDvdOutput();
    outputOpened_ = ok;
  } else if (ok && !(outputFormat_->flags & AVFMT_NOFILE)) {
    // The muxer writes to a temporary path, and the context must carry that name too, because that
    // is the file it opens again.
    ok = output_.Create(path_.c_str(), 0666) && SetOutputUrl(formatContext_, output_.TempPath()) &&
         api.avio_open &&
         api.avio_open(&formatContext_->pb, formatContext_->url, AVIO_FLAG_WRITE) >= 0;
    outputOpened_ = ok;
  }
  if (ok) {
    AVDictionary* options = nullptr;
    if (videoCodecId_ == kCodecMpeg4 && IsFormat(outputFormat_, "mp4"))
      api.av_dict_set(&options, "movflags", "faststart", 0);
    ok = api.avformat_write_header(formatContext_, &options) >= 0;
    api.av_dict_free(&options);
  }
  // The encoder's thread may deliver at once, but WriteAudioPacket needs lock_, held here until
  // begun_ is set, so its first packets wait instead of being dropped.
  if (ok && ownEncoder_)
    ownEncoder_->Start(kOwnEncoderPriority);
  if (ok && audioContext_) {
    if (samplesPerVideoFrame_ > 0)
      nextFrameLength_ = AmvFirstFrameLength(audioClock_, frameSamples_, samplesPerVideoFrame_);
    // Room for one frame and one more video frame's worth of samples, counted as floats, the
    // widest sample used: 1024 stereo samples need 8192 bytes.
    converted_.resize(size_t(frameSamples_ + samplesPerVideoFrame_) * soundChannels_ *
                      sizeof(float));
  }
  // Must follow the header, which may change the video stream's time base that the delay is scaled
  // to.
  if (ok)
    PlaceSoundDelay(avi);
  if (!ok) {
    failed_ = true;
    // The output is closed before it is abandoned, so nothing still writes to it.
    if (outputOpened_)
      (void)CloseOutputContext();
    outputOpened_ = false;
    output_.Abandon();
    if (dvdOutput_)
      dvdOutput_->Abandon();
    return false;
  }
  begun_ = true;
  if (leadInSilence_ > 0) {
    // Encoded only after begun_ is set, since WritePacket refuses anything earlier.
    const std::vector<float> silence(size_t(leadInSilence_) * size_t(soundChannels_), 0.0f);
    EncodeSound(silence.data(), leadInSilence_);
  }
  return !failed_;
}

// Makes up for the samples an encoder puts before the real sound, so that picture and sound stay
// together. It either leaves the packets starting before 0, starts the streams later, or, for AVI,
// moves the picture by whole frames. The program's own encoders are left alone.
void FfmpegEncodeJob::PlaceSoundDelay(bool avi) {
  if (!audioContext_ || ownEncoder_)
    return;
  // FFmpeg's AC-3 encoder leaves its delay out of its packets' times; the others start them
  // before 0 by theirs.
  const int64_t unreported =
      audioContext_->codec_id == AV_CODEC_ID_AC3 && audioContext_->initial_padding == 0
          ? FfmpegAc3Encoder::kAc3EncoderDelaySamples
          : 0;
  const int64_t delay = audioContext_->initial_padding + unreported;
  soundTimeShift_ = -unreported;
  if (delay <= 0 || (outputFormat_->flags & AVFMT_TS_NEGATIVE))
    return;
  // The format cannot start the sound before 0: every stream starts later by the delay.
  soundTimeShift_ = audioContext_->initial_padding;
  if (!videoContext_ || !videoStream_)
    return;
  if (!avi) {
    // The delay in samples becomes ticks of the video stream: 1024 samples at 48000 Hz are 21
    // ticks of 1/1000.
    videoStreamShift_ = FfmpegLibrary::Instance()->api.av_rescale_q(delay, {1, soundRate_},
                                                                    videoStream_->time_base);
    return;
  }
  // AVI plays its sound from the first chunk on and its frames from the first frame: the picture
  // starts whole frames later (the time base is one frame), and silence before the sound fills
  // the rest of those frames.
  const AVRational frame = videoContext_->time_base;
  if (frame.num <= 0 || frame.den <= 0)
    return;
  // For 1024 samples of delay at 48000 Hz and 25 frames per second, a frame lasts 1920 samples:
  // the picture starts 1 frame later and 896 samples of silence fill the rest.
  const double frameSamples = double(soundRate_) * frame.num / frame.den;
  const auto frames = int64_t(std::ceil(double(delay) / frameSamples));
  aviVideoLeadTicks_ = frames;
  leadInSilence_ = std::llround(double(frames) * frameSamples) - delay;
}

// The pointer is kept, not the table, and OpenDvdOutput passes it on, so this has to be called
// before Begin and the table must outlive the writing.
void FfmpegEncodeJob::SetDvdVobuTable(std::vector<DvdVobuRecord>* table, int64_t endTimeMs) {
  dvdTable_ = table;
  dvdEndTimeMs_ = endTimeMs;
}

// Puts a DvdPackOutput behind the muxer in place of a file. There is a write callback but no seek,
// so the muxer can only append.
bool FfmpegEncodeJob::OpenDvdOutput() {
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  if (!api.av_malloc || !api.av_free || !api.avio_alloc_context || !api.avio_flush ||
      !api.avio_close)
    return false;
  dvdOutput_ = std::make_unique<DvdPackOutput>(settings_, path_);
  dvdOutput_->SetVobuTable(dvdTable_);
  auto* buffer = static_cast<unsigned char*>(api.av_malloc(kDvdPacketSize));
  if (!buffer)
    return false;
  AVIOContext* io = api.avio_alloc_context(buffer, kDvdPacketSize, 1, dvdOutput_.get(), nullptr,
                                           &DvdPackOutput::WriteCallback, nullptr);
  // The buffer belongs to the I/O context once that exists; until then it must be freed here.
  if (!io) {
    api.av_free(buffer);
    return false;
  }
  formatContext_->pb = io;
  formatContext_->flags |= AVFMT_FLAG_CUSTOM_IO;
  return true;
}

bool FfmpegEncodeJob::CloseOutputContext() {
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  if (!dvdOutput_)
    return api.avio_closep(&formatContext_->pb) >= 0;
  // The custom output has no file of its own: its last packs go to the parts first.
  AVIOContext* io = formatContext_->pb;
  api.avio_flush(io);
  // The error is read after the flush, which may cause it, and before avio_close frees the
  // context.
  const bool ok = io->error >= 0;
  // avio_close treats the opaque pointer as a protocol handle of its own and closes it; cleared,
  // the pack output is left to its owner.
  io->opaque = nullptr;
  api.avio_close(io);
  formatContext_->pb = nullptr;
  return ok;
}

// Passes one packet to the muxer, or flushes the queue when the packet is null. It returns
// FFmpeg's result, or -1 before Begin. The mutex is recursive because callers such as
// WriteAudioPacket already hold it.
int FfmpegEncodeJob::WritePacket(AVPacket* packet) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const FfmpegLibrary* library = FfmpegLibrary::Instance();
  if (!formatContext_ || !begun_)
    return -1;
  // Always through the interleaving queue: 5.1's muxers (ASF first) abort on packets of two
  // streams that come out of order, which the pipeline's video and sound threads cannot avoid.
  auto* write = library->api.av_interleaved_write_frame;
  if (!write)
    return -1;
  if (!dvdOutput_)
    return write(formatContext_, packet);
  // The muxer takes the packet over: what it was is read first.
  const bool referencePicture = packet && videoStream_ &&
                                packet->stream_index == videoStream_->index &&
                                !(packet->flags & AV_PKT_FLAG_KEY);
  const uint32_t packsBefore = dvdOutput_->PackCount();
  const int result = write(formatContext_, packet);
  // A picture that isn't a key frame is noted only if this write added packs.
  if (referencePicture && dvdOutput_->PackCount() != packsBefore)
    dvdOutput_->NoteReferencePicture();
  return result;
}

// Separates a refused packet, which the export survives, from an output that can take no more:
// either the I/O context holds an error, or the folder has less than 100 KiB free.
bool FfmpegEncodeJob::OutputIsBroken(int result) const {
  if (result >= 0)
    return false;
  if (formatContext_ && formatContext_->pb && formatContext_->pb->error < 0)
    return true;
  FreeSpaceFunction function = freeSpaceFunction.load();
  const uint64_t free =
      function ? function(outputFolder_.c_str()) : FileSystemFreeSpace(outputFolder_.c_str());
  return free < kMinimumFreeBytes;
}

// Takes one encoded frame from the program's own encoders. Its time isn't passed in but counted,
// so each call must bring exactly one frame, in order.
void FfmpegEncodeJob::WriteAudioPacket(const uint8_t* bytes, size_t length) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  if (!audioStream_ || !begun_ || !api.av_packet_alloc)
    return;
  AVPacket* packet = api.av_packet_alloc();
  if (!packet)
    return;
  // The packet only borrows the bytes. Without a reference-counted buffer the muxer copies them,
  // so the caller's memory need last only for this call.
  packet->data = const_cast<uint8_t*>(bytes);
  packet->size = int(length);
  // The clock counts samples: for frames of 1152 at 44100 Hz the third packet starts at sample
  // 2304, which is 52 in a time base of 1/1000.
  packet->pts = packet->dts =
      api.av_rescale_q(audioClock_, {1, soundRate_}, audioStream_->time_base);
  packet->duration = api.av_rescale_q(frameSamples_, {1, soundRate_}, audioStream_->time_base);
  packet->flags = AV_PKT_FLAG_KEY;
  packet->stream_index = audioStream_->index;
  const int result = WritePacket(packet);
  if (OutputIsBroken(result))
    failed_ = true;
  packet->data = nullptr;
  packet->size = 0;
  api.av_packet_free(&packet);
  // Moves on even after a failed write, so the packets that follow keep their proper times.
  audioClock_ += frameSamples_;
}

// Called once by each sink. With two of them, the first gets only the state so far, and the second
// closes the file and gets the result of that.
bool FfmpegEncodeJob::FinishSink() {
  if (--openSinks_ > 0)
    return !failed_;
  return Close();
}
