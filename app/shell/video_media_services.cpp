#include "app/shell/video_media_services.h"

#include "audio/stream/sound_source.h"
#include "core/files/path.h"
#include "core/threads/wait_interface.h"
#include "video/media/video_frame_index.h"
#include "video/open/media_open.h"
#include "video/open/video_frame_index_builder.h"
#include "video/source/video_source.h"

bool VideoMediaServices::IsVideoFile(const char* path) {
  char extension[kPathSize];
  return path && PathGetExtension(extension, path) && IsVideoFileExtension(extension);
}

bool VideoMediaServices::EnsureFfmpeg(LWaitInterface* wait) {
  char path[kPathSize];
  return EnsureFfmpegInstalled(wait, nullptr, path);
}

bool VideoMediaServices::OpenVideo(const char* path) {
  LVideoSource video;
  OpenVideoSourceOnly(&video, nullptr, path, true);
  return !video.HasError();
}

int VideoMediaServices::Probe(LWaitInterface* wait, const char* path) {
  VideoFrameIndex index;
  return static_cast<int>(BuildAndKeepVideoFrameIndex(wait, path, &index));
}

int VideoMediaServices::ExtractAudio(LWaitInterface* wait,
                                     const char* mediaPath,
                                     const char* wavPath) {
  LSoundSource sound;
  OpenSoundSourceOnly(&sound, wait, mediaPath, -1);
  if (sound.GetStatus() != kSourceUsable)
    return wait && wait->IsCancelled() ? 1 : 2;
  return ExtractAudioTrack(wait, &sound, wavPath);
}

void VideoMediaServices::InstallAtStartUp() {
  static VideoMediaServices services;
  DictationMediaServices::Install(&services);
}
