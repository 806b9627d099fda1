#pragma once

#include <cstdint>

#include "audio/stream/sound_source.h"
#include "audio/stream/sound_source_base.h"
#include "core/text/short_string.h"

// A WAV file that a converter wrote for one use: the source reads it through the source it holds
// and deletes the file when it is destroyed. Rate and channels are the held source's (44100 Hz,
// mono without one), the maximum amplitude 16.0, the status the held source's. Owned through
// LSoundSource handles; read by one thread at a time.
class LTempWavSource : public LSoundSourceBase {
 public:
  LTempWavSource(const LSoundSource& held, const char* path);
  ~LTempWavSource() override;

  void Read(float* out, int64_t frames) override;
  int64_t GetPosition() override;
  int64_t GetLength() override;
  void Seek(int64_t frame) override;
  bool IsGrowing() override;
  void Sleep(uint32_t ms) override;

 private:
  LSoundSource held_;
  bool hasHeld_;
  LShortString path_;
};

// Opens the WAV file at `path` as a temporary WAV source.
LSoundSource OpenTempWavFile(const char* path);
