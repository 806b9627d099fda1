#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/processes/codec_process.h"

// Sample formats numbered as FFmpeg numbers them (the media export stores this number).
enum CodecSampleFormat : int {
  kCodecSampleU8 = 0,
  kCodecSampleS16 = 1,
  kCodecSampleS32 = 2,
  kCodecSampleFloat = 3,
};

// The bytes a codec configuration header may take (MakeHeader's buffer).
inline constexpr size_t kCodecHeaderBytes = 18;

// An encoder tool process as the media export drives it: raw samples in with Write, encoded
// packets out with ReadPacket (never blocks, so writing and reading interleave on one thread
// without a full pipe stalling either side) and, after Close, ReadPacketBlocking until it answers
// 0.
class CodecPipe : public CodecProcess {
 public:
  // Samples per channel of one frame the tool encodes at a time.
  virtual int GetFrameSamples() const = 0;
  // The format Write takes; both tools take 16-bit PCM.
  virtual int GetSampleFormat() const { return kCodecSampleS16; }
  // Writes all bytes to the tool's input; false when the pipe is closed or broken.
  virtual bool Write(const uint8_t* data, size_t size);
  // One complete packet into `out` (`capacity` bytes): its size, or 0 when none is complete yet.
  virtual size_t ReadPacket(uint8_t* out, size_t capacity) = 0;
  // The codec configuration the container needs, written into `out` (kCodecHeaderBytes bytes,
  // zeroed first); its size, 0 when the codec has none.
  virtual size_t MakeHeader(uint8_t* out) const = 0;
  // One packet, waiting for it: its size, or 0 at the end of the output or on an error.
  virtual size_t ReadPacketBlocking(uint8_t* out, size_t capacity) = 0;

  // Writes `size` bytes to `fd`, retrying on EINTR. False on an error, when write returns 0 or for
  // a null buffer; true for size 0. A reader that is gone gives false, not SIGPIPE.
  [[nodiscard]] static bool WriteAll(int fd, const uint8_t* data, size_t size);
};
