#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/codecs/lame_functions.h"
#include "audio/codecs/mp3_encoder_settings.h"
#include "audio/stream/sound_sink.h"
#include "audio/stream/sound_sink_base.h"

// A sink that encodes what is written into it as MP3 with the encoder component's library. With
// an output path the frames go to that file, which is held under an exclusive lock; without one
// the encoded bytes are kept until TakeEncoded collects them (the export's stream encoders). The
// sink's rate is the MP3 rate chosen from the input rate and the bit rates, and its channels are
// at most 2, so producers conform to it. Any failure (library missing, file not locked, a failed
// encode, write or flush) sets the error flag; the encoder tail is flushed and the file closed in
// Finish, or by the destructor when nobody finished. Owned through LSoundSink handles; one thread.
class Mp3FileWriter : public LSoundSinkBase {
 public:
  static constexpr size_t kOutputBytes = 32768;
  static constexpr int kLockTimeoutMs = 1000;

  // Loads the installed encoder component and sets up the encoder. `path` null or empty: no file.
  Mp3FileWriter(const char* path,
                const Mp3EncoderSettings& settings,
                int32_t rateHz,
                uint8_t channels);
  // The same with a function table of the caller's.
  Mp3FileWriter(LameFunctions lame,
                const char* path,
                const Mp3EncoderSettings& settings,
                int32_t rateHz,
                uint8_t channels);
  ~Mp3FileWriter() override;

  void Write(const float* in, int64_t frames) override;
  [[nodiscard]] bool Finish() override;

  // The output rate for input at `rateHz` with these settings.
  static int32_t ChooseOutputRate(int32_t rateHz, const Mp3EncoderSettings& settings);
  // The LAME channel mode these settings give for `channels` (1: mono, mode 3).
  static int ChooseMode(uint8_t channels, const Mp3EncoderSettings& settings);

  bool IsFailed() const { return failed_; }
  // Bytes encoded without a file and not collected yet.
  size_t PendingBytes() const { return pending_.size(); }
  // Moves up to `capacity` of the pending bytes into `out`; the count moved.
  size_t TakeEncoded(uint8_t* out, size_t capacity);

 private:
  // Opens and locks the output; false when it cannot be locked.
  bool OpenOutput(const char* path);
  void SetUp(const Mp3EncoderSettings& settings, int32_t rateHz);
  // Encodes a piece of interleaved stereo (or native-channel) frames; false on an encoder error.
  bool EncodePiece(const float* in, int64_t frames);
  // Hands `bytes` of the output buffer on: to the file, or to the pending bytes.
  void Deliver(size_t bytes);
  void Fail();

  LameFunctions lame_;
  lame_global_flags* handle_ = nullptr;
  bool failed_ = false;
  bool finished_ = false;
  bool hasPath_ = false;
  std::unique_ptr<uint8_t[]> output_;
  std::vector<float> stereo_;
  std::vector<uint8_t> pending_;
};
