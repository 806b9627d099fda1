#pragma once

#include <cstdint>

#include "audio/stream/sound_source_base.h"
#include "core/text/pointers.h"

class FfmpegMediaFile;

// The source that serves the decoded sound of an FFmpeg media file's sound stream at the stream's
// rate and channel count. It holds a reference to its file. Sound decoding comes with the media
// file's sample ring; until then it reads as silence of length 0.
class FfmpegSoundSource : public LSoundSourceBase {
 public:
  FfmpegSoundSource(FfmpegMediaFile* file, int32_t rateHz, uint8_t channels, float maxAmplitude);

  void Read(float* out, int64_t frames) override;
  int64_t GetPosition() override { return 0; }
  int64_t GetLength() override { return 0; }

  FfmpegMediaFile* GetFile() const { return file_.Get(); }

 private:
  LCountedPtr<FfmpegMediaFile> file_;
};
