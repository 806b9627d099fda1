#pragma once

#include <cstdint>

#include "video/swf/swf_bytes.h"

// The sound format of a sound definition or of the stream blocks after a stream head: the SWF
// codes for compression (format), rate, sample size and mono/stereo type.
struct SwfSoundFormat {
  uint8_t format = 0;
  uint8_t rate = 0;
  uint8_t size = 0;
  uint8_t type = 0;
};

// The sound bytes of a DefineSound or SoundStreamBlock record with the format fields of its record.
// MP3 data starts with its seek samples (a stream block's with its sample count first); every other
// format is kept as raw bytes.
class SwfSoundData {
 public:
  enum Kind : uint8_t { kUncompressed = 0, kAdpcm = 1, kMp3 = 2, kOther = 6 };
  enum class Owner { kDefineSound, kStreamBlock };

  SwfSoundData(const SwfSoundFormat& format, Owner owner);

  // Takes `length` bytes from `cursor`; false when they are not all there.
  [[nodiscard]] bool Read(SwfCursor& cursor, uint64_t length);
  void Write(SwfWriter& writer) const;
  Kind GetKind() const { return kind_; }

  const SwfSoundFormat& Format() const { return format_; }
  uint16_t SampleCount() const { return sampleCount_; }
  uint16_t SeekSamples() const { return seekSamples_; }
  const SwfBytes& Data() const { return data_; }

 private:
  SwfSoundFormat format_;
  Owner owner_;
  Kind kind_;
  uint16_t sampleCount_ = 0;  // MP3 stream blocks only
  uint16_t seekSamples_ = 0;  // MP3 only
  SwfBytes data_;
};
