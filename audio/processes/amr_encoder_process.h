#pragma once

#include "audio/processes/codec_pipe.h"

// One AMR-NB mode: the bit rate, the word the tool takes, and the bytes of one stored frame
// (its one-byte header included).
struct AmrMode {
  int bitRate;
  const char* word;
  int index;
  int frameBytes;
};

// The AMR-NB encoder tool "amrenc3x64", run as `amrenc3x64 MODE - -`: 16-bit PCM at 8000 Hz mono
// in; the AMR file header ("#!AMR\n") and fixed-size frames of the mode out.
class AmrEncoderProcess : public CodecPipe {
 public:
  static constexpr char kToolName[] = "amrenc3x64";
  static constexpr size_t kFileHeaderBytes = 6;

  // The mode of `bitRate`; a rate that is not one of the eight modes' gives MR74.
  static const AmrMode& ModeForBitRate(int bitRate);

  // Starts the tool for `bitRate`; false unless it was found and started.
  [[nodiscard]] bool Start(int bitRate);

  int GetFrameSamples() const override { return 160; }
  size_t ReadPacket(uint8_t* out, size_t capacity) override;
  size_t MakeHeader(uint8_t* out) const override;
  size_t ReadPacketBlocking(uint8_t* out, size_t capacity) override;
  size_t FrameBytes() const { return frameBytes_; }

 private:
  // Reads and drops the file header; false (pipes closed) when it did not come whole.
  bool SkipFileHeader();

  bool headerRead_ = false;
  int modeIndex_ = 4;
  size_t frameBytes_ = 20;
};
