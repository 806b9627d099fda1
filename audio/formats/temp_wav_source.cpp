/*
 * Wraps the reader of a converter's WAV file so that the file lives only as long as the source.
 * Calls are forwarded to the held source; when that is the shared silence, reads give zeros and
 * the length is 0.
 */
#include "audio/formats/temp_wav_source.h"

#include <unistd.h>

#include <cstring>

#include "audio/formats/wav_reader.h"
#include "audio/stream/silence_source.h"

LTempWavSource::LTempWavSource(const LSoundSource& held, const char* path)
    : LSoundSourceBase(held.GetRate(), held.GetChannels(), kDefaultMaxAmplitude),
      held_(held),
      hasHeld_(held.Get() != LSilenceSource::Shared()),
      path_(path) {
  if (!hasHeld_) {
    rate_ = kDefaultSourceRateHz;
    channels_ = kDefaultSourceChannels;
  }
  // Copied in both cases, so a failed open still shows its reason through this source.
  status_ = held.GetStatus();
}

LTempWavSource::~LTempWavSource() {
  // Members are destroyed only after this body, so without the reset the file would be unlinked
  // while this handle still held its reader.
  held_.Reset();
  if (!path_.IsEmpty())
    unlink(path_.c_str());
}

void LTempWavSource::Read(float* out, int64_t frames) {
  if (hasHeld_) {
    held_->Read(out, frames);
  } else if (frames > 0) {
    // All-zero bytes are 0.0f. The check on frames keeps a negative count from becoming a huge
    // size_t.
    memset(out, 0, size_t(frames) * channels_ * sizeof(float));
  }
}

int64_t LTempWavSource::GetPosition() {
  return held_->GetPosition();
}

int64_t LTempWavSource::GetLength() {
  return hasHeld_ ? held_->GetLength() : 0;
}

void LTempWavSource::Seek(int64_t frame) {
  held_->Seek(frame);
}

bool LTempWavSource::IsGrowing() {
  return held_->IsGrowing();
}

void LTempWavSource::Sleep(uint32_t ms) {
  held_->Sleep(ms);
}

// The path is stored even when the WAV does not open, so the caller gives up the file either way.
LSoundSource OpenTempWavFile(const char* path) {
  return MakeSource<LTempWavSource>(OpenWavFile(path), path);
}
