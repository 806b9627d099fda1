#pragma once

#include "audio/processes/audio_encoder_thread.h"
#include "audio/processes/mp3_stream_encoder.h"

// The export's threaded MP3 encoder: encodes on the caller's thread as samples come and hands
// every packet to its owner at once. Its own thread has nothing to do. Samples are 32-bit floats,
// interleaved; there is no codec configuration.
class Mp3EncoderThread : public AudioEncoderThread {
 public:
  static constexpr int kFrameSamples = 1152;

  // `owner` outlives this object. `failed` (may be null) tells whether the encoder could not be
  // set up.
  Mp3EncoderThread(AudioPacketWriter* owner,
                   int32_t rateHz,
                   int channels,
                   int kbps,
                   const Mp3EncoderSettings& settings,
                   bool* failed,
                   LameFunctions* lame = nullptr);
  ~Mp3EncoderThread() override;

  void Run() override {}
  int GetFrameSamples() override { return kFrameSamples; }
  size_t MakeHeader(uint8_t*) override { return 0; }
  int GetSampleFormat() override { return kCodecSampleFloat; }
  // `bytes` of float samples: bytes / (channels x 4) frames.
  bool Write(const uint8_t* samples, size_t bytes) override;
  void Finish() override;
  bool IsFinished() override { return finished_; }

 private:
  void PassPackets();

  AudioPacketWriter* owner_;
  int channels_;
  Mp3StreamEncoder stream_;
  EncodedAudioPacket packet_;
  bool finished_ = false;
};
