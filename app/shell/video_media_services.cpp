/*
 * Answers the dictation load's media questions by passing them to the program's video and sound
 * code. The object keeps no state: sources are opened as locals and closed on return, so a caller
 * learns only the outcome. InstallAtStartUp has to run before a load can reach these methods
 * through DictationMediaServices.
 */
#include "app/shell/video_media_services.h"

#include "audio/stream/sound_source.h"
#include "core/files/path.h"
#include "core/threads/wait_interface.h"
#include "video/convert/probe_with_conversion.h"
#include "video/open/media_open.h"
#include "video/open/video_frame_index_builder.h"
#include "video/source/video_source.h"

bool VideoMediaServices::IsVideoFile(const char* path) {
  char extension[kPathSize];
  // A null path or one without an extension stops here as not video.
  return path && PathGetExtension(extension, path) && IsVideoFileExtension(extension);
}

bool VideoMediaServices::EnsureFfmpeg(LWaitInterface* wait) {
  char path[kPathSize];
  return EnsureFfmpegInstalled(wait, nullptr, path);
}

bool VideoMediaServices::OpenVideo(LWaitInterface* wait, const char* path) {
  LVideoSource video;
  OpenVideoSourceOnly(&video, wait, path, true);
  return !video.HasError();
}

bool VideoMediaServices::HasPicture(const char* path) {
  return MediaFileHasPicture(path);
}

bool VideoMediaServices::HoldsNoSound(const char* path) {
  return MediaFileHoldsNoSound(path);
}

int VideoMediaServices::Probe(LWaitInterface* wait, const char* path) {
  // A video that cannot be indexed is converted into an indexed copy beside it, which the main
  // window's picture side then finds and shows.
  char indexedPath[kPathSize];
  return static_cast<int>(ProbeRecordMediaFile(wait, path, indexedPath, nullptr));
}

int VideoMediaServices::ExtractAudio(LWaitInterface* wait,
                                     const char* mediaPath,
                                     const char* wavPath) {
  LSoundSource sound;
  OpenSoundSourceOnly(&sound, wait, mediaPath, -1);
  // An unusable source means 1 if the user cancelled, otherwise 2; without a wait it is 2.
  if (sound.GetStatus() != kSourceUsable)
    return wait && wait->IsCancelled() ? 1 : 2;
  return ExtractAudioTrack(wait, &sound, wavPath);
}

void VideoMediaServices::InstallAtStartUp() {
  // Static, so the installed pointer stays valid after this returns.
  static VideoMediaServices services;
  DictationMediaServices::Install(&services);
}
