#pragma once

#include "dictation/load/media_services.h"

// The media services the program installs at start-up until the video subsystem's display player
// brings its own: FFmpeg counts as present when the lazy FFmpeg loader opens Debian's libraries, a
// file is video by its extension (the file types the store knows as video), and a video file's
// sound is decoded through the sound-file opener's FFmpeg route into the record's WAV file. The
// picture is left to the player's video side. Stateless; any thread.
class SoundOnlyMediaServices final : public DictationMediaServices {
 public:
  bool IsVideoFile(const char* path) override;
  bool EnsureFfmpeg(LWaitInterface* wait) override;
  // True when the file is there to read: the picture itself is opened by the player.
  bool OpenVideo(const char* path) override;
  // 0: the load needs no second, plain audio load.
  int Probe(LWaitInterface* wait, const char* path) override;
  int ExtractAudio(LWaitInterface* wait, const char* mediaPath, const char* wavPath) override;

  // Installs the program's one object (main thread, at start-up).
  static void InstallAtStartUp();
};
