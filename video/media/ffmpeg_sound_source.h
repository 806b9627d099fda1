#pragma once

#include <cstdint>

#include "audio/stream/sound_source_base.h"
#include "core/text/pointers.h"

class FfmpegMediaFile;

// The source that plays the decoded sound of an FFmpeg media file's sound stream at the stream's
// rate and channel count. It holds a reference to its file. Its length is the end of what is
// decoded so far and grows while sound remains (IsGrowing). One thread at a time (the player's).
class FfmpegSoundSource : public LSoundSourceBase {
 public:
  FfmpegSoundSource(FfmpegMediaFile* file, int32_t rateHz, uint8_t channels, float maxAmplitude);

  void Read(float* out, int64_t frames) override;
  int64_t GetPosition() override { return start_ + rendered_; }
  int64_t GetLength() override;
  void Seek(int64_t frame) override;
  bool IsGrowing() override;

  FfmpegMediaFile* GetFile() const { return file_.Get(); }

 private:
  LCountedPtr<FfmpegMediaFile> file_;
  int64_t rendered_ = 0;  // frames handed out since the last seek
  int64_t start_ = 0;     // the frame of the last seek
};
