/*
 * Works out the numbers an FFmpeg encode job needs (sample aspect, codec time base, sound format,
 * AMV sound frame lengths), converts float samples and patches subtitle bytes. The functions keep
 * no state between calls. The two that return fractions call into the loaded FFmpeg library and
 * fall back to fixed values when its function pointer is null. The AMV pair takes turns with the
 * encoding: one gives the length that opens a block, the other needs the clock as it stands after
 * the frame before.
 */
#include "export/job/ffmpeg_job_rules.h"

#include <cmath>
#include <cstring>

#include "audio/codecs/sample_conversions.h"
#include "audio/formats/pcm_format.h"
#include "export/output/export_sound_format.h"
#include "export/settings/export_codecs.h"
#include "video/ffmpeg/ffmpeg_library.h"

namespace {

constexpr int32_t kAspectTermLimit = 256;
constexpr int kTimeBaseLimit = 1001000;
constexpr int kMpeg4TimeBaseLimit = 65535;
constexpr int32_t kDvdRateHz = 48000;
constexpr int32_t kLowMp3RateHz = 24000;
constexpr uint32_t kLowMp3MaxKbps = 160;
constexpr uint32_t kMp2MonoMaxKbps = 192;
constexpr int32_t kAmrRateHz = 8000;

// FLV's MP3 rates, and the upper bound (exclusive) of the source rates each takes.
int32_t SnapFlvMp3Rate(int32_t rate) {
  // The bounds lie one above the rate itself, so 11025 stays 11025 while 11026 already goes up to
  // 22050.
  if (rate < 11026)
    return 11025;
  if (rate < 22051)
    return 22050;
  return 44100;
}

}  // namespace

AVRational JobSampleAspect(int32_t dispNum, int32_t dispDen, int32_t width, int32_t height) {
  AVRational aspect = {1, 1};
  // Cross-multiplying compares the two shapes without a division: 4:3 at 640x480 gives 4 x 480 = 3
  // x 640, so the pixels are square. The 64-bit products cannot overflow from 32-bit terms.
  if (dispNum == 0 || dispDen == 0 || width <= 0 || height <= 0 ||
      int64_t(dispNum) * height == int64_t(dispDen) * width)
    return aspect;
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  if (!api.av_reduce)
    return aspect;
  api.av_reduce(&aspect.num, &aspect.den, int64_t(dispNum) * height, int64_t(dispDen) * width,
                INT32_MAX);
  // This test has to follow the reduction: 4:3 at 720x480 starts as 1920:2160, which would fail
  // it, and passes as 8:9. A ratio that comes out negative ends as 1:1 too.
  if (aspect.num >= kAspectTermLimit || aspect.den >= kAspectTermLimit || aspect.num <= 0 ||
      aspect.den <= 0)
    return {1, 1};
  return aspect;
}

AVRational JobTimeBase(double frameRate, bool mpeg4, const AVRational* supported) {
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  if (frameRate <= 0)
    frameRate = 30.0;
  AVRational timeBase = {1, 30};
  if (api.av_d2q) {
    timeBase = api.av_d2q(1.0 / frameRate, kTimeBaseLimit);
    // MPEG-4 keeps its time resolution in 16 bits, so a larger denominator is approximated again
    // under the smaller limit: 29.123456 fps becomes 81/2359.
    if (mpeg4 && timeBase.den > kMpeg4TimeBaseLimit)
      timeBase = api.av_d2q(1.0 / frameRate, kMpeg4TimeBaseLimit);
  }
  if (supported && supported[0].num != 0) {
    // Exact first, then the nearest rate.
    const AVRational* best = nullptr;
    double bestDistance = 0;
    for (const AVRational* rate = supported; rate->num != 0 && rate->den != 0; ++rate) {
      // A listed rate is frames per second and the time base seconds per frame, so equality is
      // tested crosswise: 25/1 against 1/25 gives 1 x 25 == 25 x 1.
      if (int64_t(rate->den) * timeBase.den == int64_t(rate->num) * timeBase.num) {
        best = rate;
        break;
      }
      // 29.97 fps arrives as 100/2997, which equals no 30000/1001 entry but lies about 0.00003
      // from it, so the result is 1001/30000. At equal distances the earlier entry stays.
      const double distance = std::fabs(double(rate->num) / rate->den - frameRate);
      if (!best || distance < bestDistance) {
        best = rate;
        bestDistance = distance;
      }
    }
    if (best)
      timeBase = {best->den, best->num};
  }
  if (timeBase.den == 0)
    timeBase.den = 1;
  // For an extremely high rate 1 / rate rounds to 0, which would be no time step at all; 30 fps
  // stands in.
  if (timeBase.num == 0)
    timeBase = {1, 30};
  return timeBase;
}

JobSoundFormat AdjustJobSoundFormat(uint32_t codec,
                                    const char* formatName,
                                    bool dvdMode,
                                    int32_t configuredRate,
                                    JobSoundFormat format) {
  const bool flv = formatName && strcmp(formatName, "flv") == 0;
  const bool swf = formatName && strcmp(formatName, "swf") == 0;
  if (dvdMode)
    format.rateHz = kDvdRateHz;
  // The snap runs before the low-rate limit below, which therefore sees the new rate: 16000 Hz at
  // 192 kbit/s becomes 22050 Hz at 160.
  if (flv && codec == kCodecMp3)
    format.rateHz = SnapFlvMp3Rate(format.rateHz);
  if (codec == kCodecMp3 && format.rateHz <= kLowMp3RateHz && format.kbps > kLowMp3MaxKbps)
    format.kbps = kLowMp3MaxKbps;
  if (configuredRate >= 1)
    format.rateHz = configuredRate;
  // This follows the configured rate, so that one is brought to a rate of the AAC table as well.
  if (codec == kCodecAac)
    format.rateHz = SnapAacSampleRate(format.rateHz);

  switch (codec) {
    case kCodecMp2:
      if (format.channels == 1 && format.kbps > kMp2MonoMaxKbps)
        format.kbps = kMp2MonoMaxKbps;
      break;
    case kCodecMp3:
      // Channels are cut first because the bit-rate floors below know just mono and stereo.
      if (format.channels > 2)
        format.channels = 2;
      if (swf) {
        const bool low = format.rateHz < 22051;
        format.rateHz = low ? 22050 : 44100;
        const uint32_t floor = low ? (format.channels == 1 ? 32 : 48)  //
                                   : (format.channels == 1 ? 64 : 112);
        if (format.kbps < floor)
          format.kbps = floor;
      }
      break;
    case kCodecAac: {
      // At 8000 Hz mono the ceiling is 8000 x 1 x 4.5 / 1000 = 36 kbit/s. It is taken from the
      // snapped rate.
      const uint32_t most = uint32_t(double(format.rateHz) * format.channels * 4.5 / 1000.0);
      if (format.kbps > most)
        format.kbps = most;
      break;
    }
    case kCodecVorbis:
      format.channels = 2;
      break;
    case kCodecAmrNb:
      format.channels = 1;
      format.rateHz = kAmrRateHz;
      break;
    default:
      break;
  }
  return format;
}

int32_t AmvFirstFrameLength(int64_t audioClock, int32_t frameSize, int32_t samplesPerVideoFrame) {
  if (samplesPerVideoFrame <= 0)
    return frameSize;
  // A lengthened frame ends on a video frame boundary. With clock 1000, f = 1000 and v = 1470, r
  // is 530 and 530 + 1000 passes 1470, so the length is 1000 - 530 + 1470 = 1940 and the clock
  // reaches 2940 = 2 x 1470.
  const int32_t r = int32_t((audioClock + frameSize) % samplesPerVideoFrame);
  if (r == 0 || r + frameSize <= samplesPerVideoFrame)
    return frameSize;
  return frameSize - r + samplesPerVideoFrame;
}

int32_t AmvNextFrameLength(int64_t audioClock,
                           int32_t frameSize,
                           int32_t samplesPerVideoFrame,
                           int32_t previous) {
  if (samplesPerVideoFrame <= 0)
    return frameSize;
  const int32_t r = int32_t((audioClock + frameSize) % samplesPerVideoFrame);
  if (r == 0 || r + frameSize <= samplesPerVideoFrame)
    return frameSize;
  return samplesPerVideoFrame - r + previous;
}

int64_t ConvertFloatToEncoderSamples(uint8_t* out,
                                     const float* in,
                                     int64_t count,
                                     AVSampleFormat format) {
  if (count <= 0)
    return 0;
  // Planar and packed variants share a case, since just the sample type matters here. `count`
  // covers the samples of all channels together, and splitting them into planes is left to the
  // caller.
  switch (format) {
    case AV_SAMPLE_FMT_U8:
    case AV_SAMPLE_FMT_U8P:
      FloatToUnsigned8Pcm(in, out, uint64_t(count));
      return count;
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S16P:
      ConvertFloatToInt16(in, reinterpret_cast<int16_t*>(out), uint64_t(count));
      return count;
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S32P:
      ConvertFloatToInt32(in, out, uint64_t(count));
      return count;
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_FLTP:
      memcpy(out, in, size_t(count) * sizeof(float));
      return count;
    default:
      return 0;
  }
}

bool PatchDvdSubtitleContrast(uint8_t* bytes, size_t size) {
  static constexpr uint8_t kContrast[] = {0x03, 0x03, 0x7F, 0x04, 0xF0, 0x00};
  // Adding to i, instead of subtracting from size, keeps the unsigned bound from wrapping when the
  // buffer is shorter than the pattern.
  for (size_t i = 0; i + sizeof(kContrast) <= size; ++i) {
    if (memcmp(bytes + i, kContrast, sizeof(kContrast)) == 0) {
      bytes[i + 4] = 0xF8;
      bytes[i + 5] = 0x80;
      return true;
    }
  }
  return false;
}
