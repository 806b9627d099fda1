/*
 * Adapts FfmpegMediaFile to the audio engine's decoder interface: files made here come back as the
 * base type and are cast to ask for their sound stream or start skip.
 */
#include "video/media/ffmpeg_video_decoder.h"

#include "core/components/component_install.h"
#include "core/files/path.h"
#include "video/media/ffmpeg_media_file.h"

namespace {

// Every media file this decoder hands out is an FfmpegMediaFile.
FfmpegMediaFile* MediaFileOf(FfmpegAudioMedia* media) {
  // The cast is unchecked, so a media object of another type must not reach it.
  return static_cast<FfmpegMediaFile*>(media);
}

}  // namespace

bool FfmpegVideoDecoder::ComponentName(LWaitInterface* wait) {
  char path[kPathSize];
  return EnsureComponentInstalled(wait, kFfmpegComponentName, path);
}

FfmpegAudioMedia* FfmpegVideoDecoder::CreateMediaFile() {
  return new FfmpegMediaFile;
}

void FfmpegVideoDecoder::Open(LSoundSource* out, FfmpegAudioMedia* media, int32_t streamIndex) {
  *out = media ? MediaFileOf(media)->OpenSoundStream(streamIndex) : LSoundSource();
}

int64_t FfmpegVideoDecoder::GetAudioStartSkip(FfmpegAudioMedia* media) {
  return media ? MediaFileOf(media)->GetAudioStartSkip() : 0;
}

void RegisterFfmpegVideoDecoder() {
  // Static storage keeps the decoder alive after this returns, as its address is what gets
  // registered.
  static FfmpegVideoDecoder decoder;
  RegisterFfmpegDecoder(&decoder);
}
