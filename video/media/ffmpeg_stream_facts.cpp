/*
 * Answers questions about a stream by trying its possible sources in order of preference and
 * taking the first usable one. The stream getters start with StreamAt, whose null sends them to
 * their default, and a ratio with a zero part counts as unset, which moves them to the next
 * source. FFmpeg functions are reached through FfmpegLibrary's pointers, which are tested before
 * each call. The two colour helpers need no stream and read enum fields through FieldNumber.
 */
#include "video/media/ffmpeg_stream_facts.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <type_traits>

#include "image/format/pixel_formats.h"
#include "video/ffmpeg/ffmpeg_library.h"
#include "video/source/video_frame.h"

extern "C" {
#include <libavutil/rational.h>
}

namespace {

const AVStream* StreamAt(AVFormatContext* format, int index) {
  if (!format || index < 0 || unsigned(index) >= format->nb_streams)
    return nullptr;
  return format->streams[index];
}

LRational Reduced(int64_t num, int64_t den) {
  const int64_t divisor = std::gcd(num, den);
  // The divisor is zero just when both parts are, and dividing by it would trap. Otherwise 128:90
  // has divisor 2 and becomes 64:45.
  if (divisor == 0)
    return {0, 0};
  return {int32_t(num / divisor), int32_t(den / divisor)};
}

// The number an FFmpeg enum field holds, whether or not the enum names it: reading a value the
// enum does not name as the enum is undefined.
template <typename Enum>
int FieldNumber(const Enum& field) {
  std::underlying_type_t<Enum> number;
  memcpy(&number, &field, sizeof number);
  return int(number);
}

}  // namespace

int GetStreamRotation(AVFormatContext* format, int index) {
  const AVStream* stream = StreamAt(format, index);
  if (!stream)
    return 0;
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  char text[32] = "";
  const AVDictionaryEntry* entry =
      api.av_dict_get ? api.av_dict_get(stream->metadata, "rotate", nullptr, AV_DICT_MATCH_CASE)
                      : nullptr;
  // An entry with a value settles the matter even when it matches no quarter turn: the matrix is
  // then not consulted.
  if (entry && entry->value) {
    snprintf(text, sizeof text, "%s", entry->value);
  } else if (api.av_stream_get_side_data && api.av_display_rotation_get) {
    size_t size = 0;
    const uint8_t* matrix = api.av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (matrix && size >= 9 * sizeof(int32_t)) {
      // FFmpeg reports the angle counterclockwise, hence the minus: 90 becomes -90, then 270 after
      // the wrap below.
      double angle = -api.av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
      if (angle < 0)
        angle += 360;
      // A matrix without a usable angle gives NaN, which leaves the text empty and so the result
      // 0.
      if (!std::isnan(angle))
        snprintf(text, sizeof text, "%g", angle);
    }
  }
  // The match is on exact text, so "90.0" or "-90" gives 0, while a matrix angle of 90.0000001
  // passes because "%g" prints it as "90".
  for (int turn : {90, 180, 270}) {
    char expected[8];
    snprintf(expected, sizeof expected, "%d", turn);
    if (strcmp(text, expected) == 0)
      return turn;
  }
  return 0;
}

LRational GetStreamAspect(AVFormatContext* format, int index, const AVCodecContext* codec) {
  const AVStream* stream = StreamAt(format, index);
  if (!stream)
    return {0, 0};
  AVRational aspect = stream->sample_aspect_ratio;
  if (aspect.num == 0 || aspect.den == 0) {
    if (!codec)
      return {0, 0};
    aspect = codec->sample_aspect_ratio;
    if (aspect.num == 0 || aspect.den == 0)
      return {1, 1};
  }
  return Reduced(aspect.num, aspect.den);
}

int64_t GetStreamDurationMs(AVFormatContext* format, int index) {
  const AVStream* stream = StreamAt(format, index);
  if (!stream)
    return 0;
  const int64_t duration = stream->duration;
  if (duration != 0 && duration != AV_NOPTS_VALUE) {
    const AVRational base = stream->time_base;
    const FfmpegLibrary& lib = *FfmpegLibrary::Instance();
    // Widening to 64 bits first keeps the product from overflowing int. With a base of 1/90000,
    // 90001 ticks are 1000.01 ms, which rounds up to 1001.
    if (base.num != 0 && base.den != 0 && lib.av_rescale_rnd)
      return lib.av_rescale_rnd(duration, int64_t(base.num) * 1000, base.den, AV_ROUND_UP);
    return int64_t(double(duration) * 1000 * 1e-6);
  }
  if (format->duration == AV_NOPTS_VALUE)
    return kVideoLengthUnknown;
  // The file's duration counts microseconds, and the cast drops the fraction: 2500900 gives 2500
  // ms.
  return int64_t(double(format->duration) * 1000 * 1e-6);
}

double GetStreamFrameRate(AVFormatContext* format, int index, const AVCodecContext* codec) {
  const AVStream* stream = StreamAt(format, index);
  if (!stream)
    return 30.0;
  const AVRational base = stream->time_base;
  // For AVI the time base goes before the reported rates: 1001/30000 gives about 29.97.
  if (format->iformat && format->iformat->name && strcmp(format->iformat->name, "avi") == 0 &&
      base.num != 0 && base.den != 0)
    return double(base.den) / base.num;
  for (const AVRational rate : {stream->avg_frame_rate, stream->r_frame_rate}) {
    if (rate.num != 0 && rate.den != 0)
      return double(rate.num) / rate.den;
  }
  if (codec && codec->time_base.num != 0 && codec->time_base.den != 0)
    return double(codec->time_base.den) / codec->time_base.num;
  return 30.0;
}

YuvMatrix YuvMatrixOfColourSpace(const AVColorSpace& space) {
  switch (FieldNumber(space)) {
    case AVCOL_SPC_BT709:
      return YuvMatrix::kBt709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
      return YuvMatrix::kBt601;
    default:
      return YuvMatrix::kUnspecified;
  }
}

int32_t ImageFormatForColourRange(int32_t formatId, const AVColorRange& range) {
  if (formatId == kImageFormatYuv420 && FieldNumber(range) == AVCOL_RANGE_JPEG)
    return kImageFormatYuvj420;
  return formatId;
}
