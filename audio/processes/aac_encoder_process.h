#pragma once

#include "audio/processes/codec_pipe.h"

// The AAC encoder tool "aacenc4", run as `aacenc4 -C CH -R RATE -b KBPS [-r] -X -Z -o - -`:
// 16-bit little-endian PCM in; raw AAC packets out, each after its length as a 32-bit
// little-endian integer. After a framing error the process keeps an error flag and gives no more
// packets.
class AacEncoderProcess : public CodecPipe {
 public:
  static constexpr char kToolName[] = "aacenc4";
  static constexpr int kMaxKbps = 320;

  // The tool's arguments after its path (7 channels are passed as 6, the bit rate is cut to 320).
  static void BuildArguments(LCommandArgs* out, int rate, int channels, int kbps, bool option);
  // The two-byte AudioSpecificConfig (AAC LC) of `rate` and `channels` into `out`.
  static void WriteAudioSpecificConfig(uint8_t* out, int rate, int channels);

  // Starts the tool; false unless it was found and started.
  [[nodiscard]] bool Start(int rate, int channels, int kbps, bool option);

  int GetFrameSamples() const override { return 1024; }
  size_t ReadPacket(uint8_t* out, size_t capacity) override;
  size_t MakeHeader(uint8_t* out) const override;
  size_t ReadPacketBlocking(uint8_t* out, size_t capacity) override;
  bool HasError() const { return error_; }

 private:
  // Reads one length prefix; false (pipes closed, error set) when it did not come whole.
  bool ReadLength(int32_t* length);
  void Fail();

  int32_t pendingLength_ = 0;
  bool error_ = false;
  int rate_ = 0;
  int channels_ = 0;
};
