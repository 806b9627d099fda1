/*
 * Turns a decoded video source and the export settings into a chain of frame filters and an opened
 * output that takes the chain's frames. The chain grows in a fixed order, each stage wrapping the
 * one before: geometry and forced rate, the disc formats' standard frame, the settings' rate, then
 * opening the output. Only after that can frames be converted to the format and rate that the
 * opened sink reports. The video sink is set to kSinkFailed before an opener runs, so a path that
 * opens nothing ends as a failure. Errors of the opening step go to the progress object as text.
 */
#include "export/pipeline/export_pipeline.h"

#include <cstring>
#include <numeric>
#include <vector>

#include "core/threads/wait_interface.h"
#include "export/output/export_output.h"
#include "export/output/stream_openers.h"
#include "export/pipeline/frame_rate_conversion_source.h"
#include "export/settings/output_stream_params.h"
#include "video/filters/converting_video_source.h"
#include "video/filters/frame_copy_source.h"
#include "video/source/gif_sequence_writer.h"

namespace {

constexpr double kDefaultCompressorRate = 30.0;
// Stands in for a settings rate of 0 before the output opens. The chain then already reports 10,
// so the compressor default of 30 applies only to a chain that reports rate 0 itself.
constexpr double kDefaultSettingsRate = 10.0;
// The silent sound track of PSP-flagged MP4 and iPod exports without sound.
constexpr int32_t kPspSoundRateHz = 24000;
constexpr int32_t kPspSoundChannels = 2;
// Counted per channel: 8192 frames at 24000 Hz last about 0.34 seconds and take 16384 floats in
// stereo.
constexpr int64_t kPspSilenceFrames = 8192;
// The largest image format id GIF output keeps; others become format 0.
constexpr int32_t kLastGifFormatId = 7;

constexpr int32_t kDvdWidth = 720;
constexpr int32_t kNtscHeight = 480;
constexpr int32_t kPalHeight = 576;
constexpr int32_t kBlurayHeight = 1080;
constexpr int32_t kBlurayFullWidth = 1920;
constexpr int32_t kBlurayNarrowWidth = 1440;

// The animated GIF output: the image library's GIF writer taking frames of the prepared format.
class GifExportSink : public GifSequenceWriter {
 public:
  GifExportSink(const VideoFrameDescription& description, const char* path)
      : GifSequenceWriter(description.format.formatId, path) {
    const int32_t id =
        description.format.formatId > kLastGifFormatId ? 0 : description.format.formatId;
    // BuildVideoExportPipeline reads this format back from the opened sink and converts the chain
    // to it, so the id and size set here decide what frames the writer receives.
    format_ = LImageFormat::Make(id, description.format.width, description.format.height);
    frameRate_ = description.frameRate;
  }
};

// The divisor is 0 only for 0:0, which becomes 1:1 instead of dividing by zero. For a wide PAL
// frame, 16 * 576 = 9216 over 9 * 720 = 6480 has the divisor 144 and gives 64:45.
LRational ReducedRatio(int64_t num, int64_t den) {
  const int64_t divisor = std::gcd(num, den);
  if (divisor == 0)
    return LRational{1, 1};
  return LRational{int32_t(num / divisor), int32_t(den / divisor)};
}

bool IsPspMp4(const ExportSettings& settings) {
  return settings.containerId == kContainerMp4 && settings.mp4Psp;
}

// Reads ipodPsp for whatever is not MP4, so the caller must have narrowed the container to MP4 or
// iPod first.
bool PspFlagOf(const ExportSettings& settings) {
  return settings.containerId == kContainerMp4 ? settings.mp4Psp != 0 : settings.ipodPsp != 0;
}

// These containers go to the encoder output with or without sound. MP4 and iPod are left out
// because their silent case differs, AVI and animated GIF because they have openers of their own.
bool UsesGeneralOutput(uint32_t container) {
  switch (container) {
    case kContainerAsf:
    case kContainerMpegProgram:
    case kContainerMobile:
    case kContainerMov:
    case kContainerFlv:
    case kContainerDvd:
    case kContainerGeneral9:
    case kContainerGeneral10:
    case kContainerDv:
    case kContainerBluray:
    case kContainerMatroska:
    case kContainerOgg:
    case kContainerWebm:
    case kContainerDivxAvi:
    case kContainerXvidAvi:
    case kContainerAmv:
      return true;
    default:
      return false;
  }
}

// Containers whose frames are always rate-converted to the sink's rate after opening.
bool ConvertsToSinkRate(const ExportSettings& settings) {
  const uint32_t c = settings.containerId;
  return settings.useRateConversion || c == kContainerMpegProgram || c == kContainerGeneral9 ||
         c == kContainerGeneral10 || c == kContainerDv || IsPspMp4(settings);
}

// Containers whose frame rate is the settings' own before opening.
bool TakesSettingsRate(const ExportSettings& settings) {
  // This is the exact opposite of ConvertsToSinkRate except for animated GIF, which is left out
  // here as well. A source is therefore not resampled once to the settings' rate and again by the
  // container's rule.
  const uint32_t c = settings.containerId;
  return !settings.useRateConversion && c != kContainerMpegProgram && c != kContainerGeneral9 &&
         c != kContainerGeneral10 && c != kContainerAnimatedGif && c != kContainerDv &&
         !IsPspMp4(settings);
}

VideoFrameDescription DescriptionOf(const LVideoSource& source) {
  VideoFrameDescription description;
  description.format = source.Get()->GetFormat();
  description.frameRate = source.Get()->GetFrameRate();
  return description;
}

// `source` delivered in `format`'s id and size: converted to the pixel format first, then
// stretched, or for `keepAspect` fitted, to the size.
LVideoSource ConvertTo(const LVideoSource& source, const LImageFormat& format, bool keepAspect) {
  // A sink that reports no valid format takes the frames as they come.
  if (!format.IsValid())
    return source;
  LVideoSource converted = source;
  if (converted.Get()->GetFormat().formatId != format.formatId)
    converted = MakeScaledSource(converted, format.formatId);
  const LImageFormat& have = converted.Get()->GetFormat();
  if (have.width == format.width && have.height == format.height)
    return converted;
  if (keepAspect)
    return LVideoSource::MakeResized(converted, format.width, format.height, true);
  VideoStageDescription description{format, converted.Get()->GetFrameRate(),
                                    converted.Get()->GetNominalFrameRate()};
  // Id and size come from the sink, but the pixel aspect stays that of the incoming frames.
  // Without this line the aspect given to a DVD or DV frame would be replaced by the one in the
  // sink's format.
  description.format.aspect = have.aspect;
  return LVideoSource::Make<FrameCopySource>(converted, description);
}

void ReportSinkError(LWaitInterface* progress, const ExportSettings& settings, uint8_t code) {
  if (!progress)
    return;
  // Only the plain failure code gets the fixed compressor message; other codes of the same AVI
  // export still report their own text.
  if (code == kSinkFailed && settings.containerId == kContainerAvi &&
      settings.aviCompressorSource != 0) {
    progress->ReportMessage(kUnusableCompressorMessage);
    return;
  }
  char text[260] = {};
  LVideoSink::GetErrorText(code, text);
  progress->ReportMessage(text);
}

}  // namespace

LVideoSource PrepareExportSource(const LVideoSource& source,
                                 const ExportSettings& settings,
                                 VideoFrameDescription* target) {
  if (source.HasError()) {
    *target = VideoFrameDescription{};
    return LVideoSource();
  }
  LVideoSource prepared = source;
  // A copy, because it holds the wanted size while `prepared` is replaced by further stages.
  LImageFormat format = prepared.Get()->GetFormat();
  if (settings.resize) {
    format.Set(format.formatId, int32_t(settings.outputWidth), int32_t(settings.outputHeight));
  }
  if (settings.forceOutputRate) {
    // The rate stage sits below the scaler, so source frames it drops are never scaled.
    prepared = WithFrameRate(prepared, 0, settings.outputRate);
    const LImageFormat& again = prepared.Get()->GetFormat();
    if (!settings.resize)
      format = again;
  }
  const LImageFormat& have = prepared.Get()->GetFormat();
  const bool sizesKnown =
      have.width > 0 && have.height > 0 && format.width > 0 && format.height > 0;
  // Comparing the two terms instead of testing for 1:1 lets 2:2 and 0:0 count as square too.
  const bool square = have.aspect.num == have.aspect.den;
  // Frames of unknown size are passed on unscaled. A 720x576 source with 64:45 pixels goes through
  // the scaler even without `resize`, although its size already matches, because its pixels are
  // not square.
  if (sizesKnown && (!square || have.width != format.width || have.height != format.height)) {
    prepared = LVideoSource::CreateScaled(prepared, format.width, format.height, 0);
    prepared.Get()->SetPixelAspect(LRational{1, 1});
  }
  *target = DescriptionOf(prepared);
  return prepared;
}

// The three outputs are written only when the answer is true; for other containers the caller's
// values stay as they were.
bool StandardExportFrame(const ExportSettings& settings,
                         LImageFormat* frame,
                         int32_t* fitWidth,
                         int32_t* fitHeight) {
  const uint32_t c = settings.containerId;
  if (c == kContainerBluray) {
    frame->Set(frame->formatId, settings.blurayFullWidth ? kBlurayFullWidth : kBlurayNarrowWidth,
               kBlurayHeight);
    *fitWidth = 0;
    *fitHeight = 0;
    return true;
  }
  if (c != kContainerDvd && c != kContainerDv)
    return false;
  const bool pal = c == kContainerDvd ? settings.dvdPal != 0 : settings.dvPal != 0;
  const bool wide = c == kContainerDvd ? settings.dvdWide != 0 : settings.dvWide != 0;
  // The box widths follow from this height: 576 * 16 / 9 = 1024, 576 * 4 / 3 = 768 and 480 * 4 / 3
  // = 640. 480 * 16 / 9 is 853.3, taken up to the even 854.
  const int32_t height = pal ? kPalHeight : kNtscHeight;
  // The box of square pixels with the picture's display aspect at the standard height.
  *fitHeight = height;
  *fitWidth = wide ? (pal ? 1024 : 854) : (pal ? 768 : 640);
  frame->Set(frame->formatId, kDvdWidth, height);
  const int64_t aspectNum = wide ? 16 : 4;
  const int64_t aspectDen = wide ? 9 : 3;
  // Pixel aspect is display aspect times height over width. For a 4:3 NTSC picture, 4 * 480 = 1920
  // over 3 * 720 = 2160 reduces to 8:9.
  frame->aspect = ReducedRatio(aspectNum * height, aspectDen * kDvdWidth);
  return true;
}

// The container picks one opener, and the video sink's error code afterwards decides the answer. A
// sound sink that failed on its own does not turn the answer to false.
bool OpenVideoCompressor(LWaitInterface* progress,
                         const VideoFrameDescription& videoFormat,
                         int32_t sampleRate,
                         int32_t channels,
                         const char* path,
                         LVideoSink* sink,
                         LSoundSink* soundSink,
                         const ExportSettings& settings) {
  VideoFrameDescription format = videoFormat;
  if (format.frameRate == 0)
    format.frameRate = kDefaultCompressorRate;
  *sink = LVideoSink(kSinkFailed);
  // An id past the last known one is refused before an opener sees the path.
  if (settings.containerId > kLastContainerId) {
    ReportSinkError(progress, settings, kSinkFailed);
    return false;
  }
  const bool hasSound = soundSink && channels > 0;
  const uint32_t c = settings.containerId;
  // For AVI the channel count only chooses between the two openers; neither it nor the sample rate
  // is passed on.
  if (c == kContainerAvi) {
    if (hasSound)
      CreateEncoderOutputFor(progress, path, format, settings, sink, soundSink);
    else
      *sink = CreateForOutput(progress, path, format, settings);
  } else if (UsesGeneralOutput(c) || ((c == kContainerMp4 || c == kContainerIpod) && hasSound)) {
    if (hasSound)
      CreateEncoderOutput(progress, path, format, sampleRate, channels, settings, sink, soundSink);
    else
      *sink = CreateFfmpegEncoder(progress, path, format, settings);
  } else if (c == kContainerMp4 || c == kContainerIpod) {
    // Reached only without sound of the caller's own. A null `soundSink` leaves the flag without
    // effect and gives a video-only output.
    if (PspFlagOf(settings) && soundSink) {
      CreateEncoderOutput(progress, path, format, kPspSoundRateHz, kPspSoundChannels, settings,
                          sink, soundSink);
      if (!(*soundSink)->HasError()) {
        // Sized by the channel count the opened sink reports, not by the one asked for, since
        // Write reads that many floats per frame.
        const std::vector<float> silence(
            size_t(kPspSilenceFrames) * std::max<int>(1, (*soundSink)->GetChannels()), 0.0f);
        (*soundSink)->Write(silence.data(), kPspSilenceFrames);
      }
    } else {
      *sink = CreateFfmpegEncoder(progress, path, format, settings);
    }
  } else if (c == kContainerAnimatedGif) {
    *sink = LVideoSink(new GifExportSink(format, path));
  }
  // A container that matched no branch above still has the kSinkFailed set at the start and is
  // reported here.
  const uint8_t error = sink->Get()->GetError();
  if (error == 0)
    return true;
  ReportSinkError(progress, settings, error);
  return false;
}

// All stages are built on `current`, and `*source` is replaced only on success, so after a failure
// the caller still holds its own source.
bool BuildVideoExportPipeline(LWaitInterface* progress,
                              LVideoSource* source,
                              int32_t sampleRate,
                              int32_t channels,
                              const char* path,
                              LVideoSink* sink,
                              LSoundSink* soundSink,
                              const ExportSettings& settings,
                              bool useSettingsRate) {
  *sink = LVideoSink(kSinkFailed);
  if (source->HasError())
    return false;
  VideoFrameDescription prepared;
  LVideoSource current = PrepareExportSource(*source, settings, &prepared);
  if (current.HasError())
    return false;

  LImageFormat standard = current.Get()->GetFormat();
  int32_t fitWidth = 0;
  int32_t fitHeight = 0;
  if (StandardExportFrame(settings, &standard, &fitWidth, &fitHeight)) {
    // The picture is fitted while pixels are square and then squeezed to the stored width. For
    // wide PAL, the 1024x576 box becomes 720x576, and 720 * 64 / 45 = 1024 restores the width on
    // display.
    if (fitWidth > 0)
      current = LVideoSource::MakeResized(current, fitWidth, fitHeight, true);
    current = LVideoSource::CreateScaled(current, standard.width, standard.height, 0);
    if (current.HasError())
      return false;
    current.Get()->SetPixelAspect(standard.aspect);
  }

  // Has to come before opening, because the output is opened with the rate that the chain reports
  // at that point.
  if (useSettingsRate && TakesSettingsRate(settings)) {
    const double rate =
        settings.videoRate.frameRate == 0 ? kDefaultSettingsRate : settings.videoRate.frameRate;
    current = WithFrameRate(current, 0, rate);
  }

  if (!OpenVideoCompressor(progress, DescriptionOf(current), sampleRate, channels, path, sink,
                           soundSink, settings))
    return false;

  const LVideoSinkBase* output = sink->Get();
  // GIF frames of another size are fitted with their proportions kept; for other containers the
  // sink's size is filled by stretching.
  const bool keepAspect = settings.containerId == kContainerAnimatedGif;
  current = ConvertTo(current, output->GetFormat(), keepAspect);

  const double sinkRate = output->GetFrameRate();
  // `forceOutputRate` holds back only the H.264 case, whose source already runs at outputRate. The
  // containers of ConvertsToSinkRate follow the sink's rate even then.
  if (ConvertsToSinkRate(settings) || (!settings.forceOutputRate && IsH264Export(settings)))
    current = WithFrameRate(current, 0, sinkRate);
  if (current.HasError())
    return false;
  *source = current;
  return true;
}
