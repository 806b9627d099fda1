#pragma once

#include "dictation/load/media_services.h"

// The media services the program installs at start-up: a file is video by its extension, the
// FFmpeg component is installed through the load's wait, the picture opens through the video
// openers (entry checks, rotation), and the sound is opened alone and written to the record's WAV
// file. Stateless; any thread (the load calls it on its worker thread).
class VideoMediaServices final : public DictationMediaServices {
 public:
  bool IsVideoFile(const char* path) override;
  bool EnsureFfmpeg(LWaitInterface* wait) override;
  bool OpenVideo(LWaitInterface* wait, const char* path) override;
  bool HasPicture(const char* path) override;
  bool HoldsNoSound(const char* path) override;
  // Builds the file's frame index: 0 when it was built, 1 when cancelled, 2 when it could not be
  // (the load then takes the sound with a second, plain audio load). The index is kept for the
  // picture side, which then opens the file without reading it again.
  int Probe(LWaitInterface* wait, const char* path) override;
  int ExtractAudio(LWaitInterface* wait, const char* mediaPath, const char* wavPath) override;

  // Installs the program's one object (main thread, at start-up).
  static void InstallAtStartUp();
};
