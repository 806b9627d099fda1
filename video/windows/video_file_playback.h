#pragma once

#include <string>

#include "audio/stream/sound_source.h"
#include "video/source/video_source.h"

class LWaitInterface;

// What ConvertVideoFileForPlayback opens: the picture, the sound, or both.
struct VideoPlaybackRequest {
  std::string path;
  LVideoSource* video = nullptr;
  LSoundSource* sound = nullptr;
  bool wantVideo = true;
  bool wantSoundToo = true;
};

// Opens `request.path` for playing under `progress` (shows "Converting video file..." and the
// file's name): only the sound (best stream) when no video is wanted, only the video when the
// sound is not, else both. 1 when the user cancelled, 2 when what was opened is unusable (a
// picture in error, or no usable sound when only the sound was asked for), else 0. Any thread.
[[nodiscard]] int ConvertVideoFileForPlayback(LWaitInterface* progress,
                                              const VideoPlaybackRequest& request);
