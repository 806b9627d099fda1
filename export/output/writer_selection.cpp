/*
 * Settings are turned into a writer choice by rules tried in a fixed order, and the first match
 * returns. Most rules judge the codecs by the stream parameters derived from the settings, so
 * containers that keep their codecs in separate fields pass through the same tests. The order
 * matters because the general H.264 rule would also take outputs that the earlier rules claim.
 */
#include "export/output/writer_selection.h"

#include <algorithm>

#include "export/settings/export_codecs.h"
#include "export/settings/output_stream_params.h"

namespace {

// The movie header takes this many bytes per expected frame, plus a fixed part.
constexpr uint64_t kMoovReservePerFrame = 36;
constexpr uint64_t kMoovReserveBase = 2000;

OutputStreamParams ParamsOf(const ExportSettings& settings) {
  OutputStreamParams params;
  // On failure a new default set is returned, so values the call may have filled in before failing
  // are not used.
  if (!GetOutputStreamParams(settings, &params))
    return OutputStreamParams{};
  return params;
}

bool IsMp3OrAac(uint32_t codec) {
  return codec == kCodecMp3 || codec == kCodecAac;
}

bool IsBlurayStreamPair(const ExportSettings& settings) {
  const OutputStreamParams params = ParamsOf(settings);
  if (settings.blurayHd)
    return params.videoCodec == kCodecH264 && params.audioCodec == kCodecPcmBluray;
  return params.videoCodec == kCodecMpeg2Video && params.audioCodec == kCodecAc3;
}

uint32_t MoovReserve(const ExportSettings& settings) {
  // An unknown frame count reserves nothing, not even the fixed part.
  if (settings.expectedFrameCount == 0)
    return 0;
  // Computed in 64 bits and then capped, so a huge count cannot wrap to a small reserve: 100
  // frames give 36 x 100 + 2000 = 5600 bytes.
  const uint64_t bytes = kMoovReservePerFrame * settings.expectedFrameCount + kMoovReserveBase;
  return uint32_t(std::min<uint64_t>(bytes, UINT32_MAX));
}

WriterSelection Selected(WriterType type, int32_t kind) {
  WriterSelection selection;
  selection.type = type;
  selection.kind = kind;
  return selection;
}

}  // namespace

bool UsesOwnMp4Writer(const ExportSettings& settings) {
  if (settings.containerId != kContainerMp4)
    return false;
  const OutputStreamParams params = ParamsOf(settings);
  return IsMp3OrAac(params.audioCodec) &&
         (params.videoCodec == kCodecH264 || params.videoCodec == kCodecHevc);
}

bool UsesOwnMovWriter(const ExportSettings& settings) {
  if (settings.containerId != kContainerMov)
    return false;
  const OutputStreamParams params = ParamsOf(settings);
  return IsMp3OrAac(params.audioCodec) &&
         (params.videoCodec == kCodecHevc || params.videoCodec == kCodecMpeg4 ||
          params.videoCodec == kCodecH264);
}

bool IsH264Output(const ExportSettings& settings) {
  return ParamsOf(settings).videoCodec == kCodecH264;
}

WriterSelection SelectContainerWriter(const ExportSettings& settings) {
  // A Blu-ray export with another codec pair falls through; with H.264 video it reaches the FFmpeg
  // muxer rule below.
  if (settings.containerId == kContainerBluray && IsBlurayStreamPair(settings))
    return Selected(WriterType::kM2ts, kWriterKindM2ts);
  // AVI is decided from its own settings fields, not from the stream parameters.
  if (settings.containerId == kContainerAvi && settings.aviCompressorSource == 0 &&
      settings.aviVideoChoice == kAviVideoH264)
    return Selected(WriterType::kAvi, kWriterKindAvi);
  if (UsesOwnMp4Writer(settings) || UsesOwnMovWriter(settings)) {
    WriterSelection selection =
        Selected(settings.containerId == kContainerMp4 ? WriterType::kMp4 : WriterType::kMov,
                 kWriterKindMp4Family);
    selection.moovReserve = MoovReserve(settings);
    return selection;
  }
  // Has to stay after the M2TS, AVI, MP4 and MOV rules, or it would take their H.264 exports.
  if (IsH264Output(settings))
    return Selected(WriterType::kFfmpegMuxer, kWriterKindMp4Family);
  if (settings.containerId == kContainerDvd && ParamsOf(settings).videoCodec == kCodecMpeg2Video)
    return Selected(WriterType::kVob, kWriterKindVob);
  return WriterSelection{};
}
