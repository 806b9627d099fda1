#include "video/media/ffmpeg_sound_source.h"

#include "audio/stream/sound_time.h"
#include "video/media/ffmpeg_media_file.h"

FfmpegSoundSource::FfmpegSoundSource(FfmpegMediaFile* file,
                                     int32_t rateHz,
                                     uint8_t channels,
                                     float maxAmplitude)
    : LSoundSourceBase(rateHz, channels, maxAmplitude), file_(file) {}

void FfmpegSoundSource::Read(float* out, int64_t frames) {
  if (!file_)
    return;
  file_->ReadSound(out, frames);
  rendered_ += frames;
}

int64_t FfmpegSoundSource::GetLength() {
  if (!file_ || channels_ == 0)
    return 0;
  return file_->FillSoundBuffer(0) / channels_ + start_ + rendered_;
}

void FfmpegSoundSource::Seek(int64_t frame) {
  // A seek to where the source stands before anything was read changes nothing; the file is not
  // sought, as decoders restart poorly after a flush (AAC's first frame lacks its overlap).
  if (!file_ || (rendered_ == 0 && frame == start_))
    return;
  start_ = frame;
  rendered_ = 0;
  if (rate_ >= 1)
    (void)file_->Seek(FramesToMs(frame, rate_));
}

bool FfmpegSoundSource::IsGrowing() {
  return file_ && file_->HasMoreSound();
}
