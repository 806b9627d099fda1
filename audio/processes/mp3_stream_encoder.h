#pragma once

#include "audio/codecs/mp3_file_writer.h"
#include "audio/processes/audio_encoder_stream.h"

// The export's MP3 stream: an MP3 writer without a file whose encoded bytes become packets of at
// most 32,768 bytes. The stream's rate is the MP3 rate the writer chose. One thread.
class Mp3StreamEncoder : public AudioEncoderStream {
 public:
  static constexpr size_t kMaxPacketBytes = Mp3FileWriter::kOutputBytes;

  // Constant bit rate `kbps` (mono below 25 kbps). `failed` (may be null) tells whether the
  // encoder could not be set up.
  Mp3StreamEncoder(int32_t rateHz, int channels, int kbps, bool* failed);
  // With the caller's settings and, when given, its own function table.
  Mp3StreamEncoder(int32_t rateHz,
                   int channels,
                   int kbps,
                   const Mp3EncoderSettings& settings,
                   bool* failed,
                   LameFunctions* lame = nullptr);

  // The settings of a constant-rate stream at `kbps`.
  static Mp3EncoderSettings SettingsForKbps(int kbps);

  [[nodiscard]] bool Write(const float* samples, int64_t frames) override;
  [[nodiscard]] bool Finish() override;
  bool GetPacket(EncodedAudioPacket* packet) override;

  Mp3FileWriter& Writer() { return *writer_; }

 private:
  LSoundSink sink_;
  Mp3FileWriter* writer_;
};
