#include "video/media/ffmpeg_sound_source.h"

#include <cstring>

#include "video/media/ffmpeg_media_file.h"

FfmpegSoundSource::FfmpegSoundSource(FfmpegMediaFile* file,
                                     int32_t rateHz,
                                     uint8_t channels,
                                     float maxAmplitude)
    : LSoundSourceBase(rateHz, channels, maxAmplitude), file_(file) {}

void FfmpegSoundSource::Read(float* out, int64_t frames) {
  memset(out, 0, size_t(frames) * channels_ * sizeof(float));
}
