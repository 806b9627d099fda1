#pragma once

#include "platform/ffmpeg/ffmpeg_api.h"

namespace audiofile {

// The FFmpeg entry points the audio files call: Debian's libraries, opened on first use.
inline const ffmpeg::Api& Ff() {
  return ffmpeg::SystemApi();
}

// True when every entry point was found; opening and creating files fail clearly otherwise.
inline bool FfmpegAvailable() {
  static const bool available = ffmpeg::SystemApi().IsComplete();
  return available;
}

}  // namespace audiofile
