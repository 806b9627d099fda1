/*
 * Works out from the container, the codecs and the need flags which components must be present,
 * and ensures them one after another, stopping at the first that fails. AVI has a check of its own
 * because its choices sit in separate settings; the other containers go by the filled stream
 * parameters. Where FFmpeg is ensured, that comes before the questions about its encoders, since
 * an encoder it offers makes a separate sound component needless.
 */
#include "export/output/export_components.h"

#include "core/components/component_install.h"
#include "core/components/components.h"
#include "core/files/path.h"
#include "export/output/export_sound_format.h"
#include "export/output/writer_selection.h"
#include "export/settings/encoder_availability.h"
#include "export/settings/export_codecs.h"
#include "export/settings/output_stream_params.h"
#include "platform/result/operation_result.h"

namespace {

constexpr uint32_t kNoContainer = UINT32_MAX;  // the settings' -1

int Ensured(LWaitInterface* progress, const char* name) {
  return EnsureExportComponent(progress, name) ? kResultDone : kResultFailed;
}

// The component that the sound codec still needs, or null when it is ready.
const char* MissingSoundComponent(uint32_t audioCodec) {
  char path[kPathSize];
  switch (audioCodec) {
    case kCodecAmrNb:
      return IsFfmpegEncoderAvailable(kCodecAmrNb) ? nullptr : kAmrComponentName;
    case kCodecMp3:
      return IsFfmpegEncoderAvailable(kCodecMp3) ? nullptr : kMp3ComponentName;
    case kCodecAac:
      // AAC is looked up as a component file, and FFmpeg is not asked for an encoder as it is for
      // the other three codecs.
      return GetComponentPath(kAacComponentName, path) ? nullptr : kAacComponentName;
    case kCodecAc3:
      return IsFfmpegEncoderAvailable(kCodecAc3) ? nullptr : kAc3ComponentName;
    default:
      return nullptr;
  }
}

int CheckGeneralContainer(LWaitInterface* progress,
                          const ExportSettings& settings,
                          uint32_t needFlags) {
  if (needFlags & kNeedFfmpeg) {
    if (!EnsureExportComponent(progress, kFfmpegComponentName))
      return kResultFailed;
    // Looks again because ensuring FFmpeg can take a while: a cancel made meanwhile ends the check
    // here, before another component is asked for.
    if (progress->IsCancelled())
      return kResultCancelled;
  }
  OutputStreamParams params = PresetOutputStreamParams();
  if (!GetOutputStreamParams(settings, &params))
    return kResultFailed;
  const bool sound = needFlags & kNeedSound;
  if ((needFlags & kNeedVideo) && params.videoCodec == kCodecH264) {
    const bool ensured = EnsureExportComponent(progress, kX264ComponentName);
    // Leaves with the x264 result when there is no sound to look after or x264 failed, so a sound
    // component is not fetched for an export that cannot go on.
    if (!sound || !ensured)
      return ensured ? kResultDone : kResultFailed;
  } else if (!sound) {
    return kResultDone;
  }
  const char* missing = MissingSoundComponent(params.audioCodec);
  return missing ? Ensured(progress, missing) : kResultDone;
}

int CheckAvi(LWaitInterface* progress, const ExportSettings& settings, uint32_t needFlags) {
  if (settings.aviCompressorSource != 0)
    return kResultDone;
  const bool sound = needFlags & kNeedSound;
  // Without sound, the other video choices ask for nothing here; NeedsFfmpegComponent reports what
  // their video needs.
  if (settings.aviVideoChoice != kAviVideoH264) {
    if (!sound)
      return kResultDone;
    if (!EnsureExportComponent(progress, kFfmpegComponentName))
      return kResultFailed;
    if (IsFfmpegEncoderAvailable(kCodecMp3))
      return kResultDone;
  } else {
    // This branch does not ask FFmpeg for an MP3 encoder, so H.264 with sound goes on to the MP3
    // component.
    if ((needFlags & kNeedVideo) && !EnsureExportComponent(progress, kX264ComponentName))
      return kResultFailed;
    if (!sound)
      return kResultDone;
  }
  return Ensured(progress, kMp3ComponentName);
}

}  // namespace

bool EnsureExportComponent(LWaitInterface* progress, const char* name) {
  char path[kPathSize];
  return EnsureComponentInstalled(progress, name, path);
}

int CheckExportComponents(LWaitInterface* progress,
                          const ExportSettings& settings,
                          uint32_t needFlags) {
  if (progress->IsCancelled())
    return kResultCancelled;
  if (settings.containerId == kNoContainer)
    return kResultDone;
  if (settings.containerId != kContainerAvi)
    return CheckGeneralContainer(progress, settings, needFlags);
  return CheckAvi(progress, settings, needFlags);
}

bool CanUseOwnWriters(const ExportSettings& settings) {
  return SelectContainerWriter(settings).kind != kWriterKindNone;
}

bool NeedsFfmpegComponent(const ExportSettings& settings) {
  if (settings.containerId == kContainerAsf)
    return true;
  OutputStreamParams params = PresetOutputStreamParams();
  if (!GetOutputStreamParams(settings, &params))
    return false;
  // Tested before the container, so MPEG-4 video needs FFmpeg even where the own MP4 or MOV writer
  // takes the settings.
  if (params.videoCodec == kCodecMpeg4)
    return true;
  if (settings.containerId == kContainerMp4)
    return !UsesOwnMp4Writer(settings);
  if (settings.containerId == kContainerMov)
    return !UsesOwnMovWriter(settings);
  if (settings.containerId != kContainerAvi)
    return true;
  return settings.aviVideoChoice != kAviVideoH264;
}
