#pragma once

#include "audio/processes/codec_process.h"

// A decoder tool that speaks length-prefixed messages both ways: each message is its size as a
// 32-bit big-endian integer, then that many bytes. Encoded packets go in, decoded audio comes out.
class PipeFd : public CodecProcess {
 public:
  // Writes one message; nothing (true) for size 0. False when the pipe is closed or broken.
  [[nodiscard]] bool WriteFramed(const uint8_t* data, size_t size);
  // Reads one message into `out` (`capacity` bytes) and returns its size. 0 (pipes closed) when
  // the length did not come whole, is larger than `capacity`, or the message was cut short.
  size_t ReadFramed(uint8_t* out, size_t capacity);
};

// The AAC decoder tool "aacdec3", run as `aacdec3 -s RATE -l LENGTH -d -w -`: framed raw AAC
// packets in, framed 16-bit PCM out.
class AacDecoderProcess : public PipeFd {
 public:
  static constexpr char kToolName[] = "aacdec3";

  // Starts the tool for a stream of `sampleRate` Hz; `lengthValue` is passed through to it. True
  // when it started and has written nothing yet.
  [[nodiscard]] bool Start(int sampleRate, int lengthValue);
  // The rate of the decoded audio: twice the stream's rate at 24000 Hz or less (the SBR layer
  // doubles it), else the stream's rate.
  static int DecodedRate(int sampleRate) {
    return sampleRate <= 24000 ? sampleRate * 2 : sampleRate;
  }
};

// The AC-3 decoder tool "a52dec3", run as `a52dec3 -o raw`: framed AC-3 frames in, framed raw
// 16-bit PCM out.
class Ac3DecoderProcess : public PipeFd {
 public:
  static constexpr char kToolName[] = "a52dec3";

  [[nodiscard]] bool Start();
};
