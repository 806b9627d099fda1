#pragma once

#include "audio/open/ffmpeg_media_interface.h"

// The audio engine's FFmpeg decoder over this subsystem's media files: the FFmpeg component
// installed on demand, a new FfmpegMediaFile for each file, its sound stream as a source, and the
// start skip by codec. Stateless; any thread.
class FfmpegVideoDecoder : public FfmpegDecoder {
 public:
  bool ComponentName(LWaitInterface* wait) override;
  FfmpegAudioMedia* CreateMediaFile() override;
  void Open(LSoundSource* out, FfmpegAudioMedia* media, int32_t streamIndex) override;
  int64_t GetAudioStartSkip(FfmpegAudioMedia* media) override;
};

// Makes the process's one FfmpegVideoDecoder the audio engine's FFmpeg decoder.
void RegisterFfmpegVideoDecoder();
