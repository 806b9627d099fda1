#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "audio/processes/audio_encoder_stream.h"
#include "export/output/stream_encoder.h"

// A sound stream of the audio engine (MP3, AAC, AC-3, LPCM) as the sound encoder of an export
// output. Each block is driven to the end (prepared, written until the stream takes it whole, its
// packets gathered) and its packets wait here until taken: times in samples, time base 1/the
// stream's rate. With `mp3Frames`, the stream's bytes are cut into whole MP3 frames, one a packet,
// as the MP4 and MOV sound tracks count one frame per sample, and LAME's tag frame is left out.
// `primingSamples` are the samples that the decoded stream has before the input's first one
// (for MP3 frames LAME's and the decoder's delays, whatever is given). Owned by its output file.
class SoundStreamEncoder : public StreamEncoder {
 public:
  SoundStreamEncoder(std::unique_ptr<AudioEncoderStream> stream,
                     bool mp3Frames,
                     int64_t primingSamples = 0);

  AudioEncoderStream& Stream() { return *stream_; }

  bool EncodeSamples(const float* samples, int64_t frames) override;
  // Encodes `frames` of silence of `channels` before the input, which do not count as played.
  bool EncodeLeadInSilence(int64_t frames, int channels);
  bool HasPendingOutput() override;
  bool TakeNextPacket(EncodedPacket* packet) override;
  // The priming leads, the input's frames play.
  bool GetPlayedRange(int64_t* leadingSamples, int64_t* playedSamples) override;

 private:
  // Moves the stream's ready packets into the queue.
  void GatherPackets();
  void Queue(const uint8_t* data, uint64_t size, int64_t timeSamples, bool keyFrame);
  // Cuts the whole MP3 frames from the front of the pending bytes.
  void QueueMp3Frames();

  std::unique_ptr<AudioEncoderStream> stream_;
  const bool mp3Frames_;
  const int64_t primingSamples_;
  bool ended_ = false;
  EncodedAudioPacket audioPacket_;
  std::deque<EncodedPacket> ready_;
  std::vector<uint8_t> mp3Bytes_;
  int64_t mp3TimeSamples_ = 0;
  bool frameSeen_ = false;
  int64_t inputFrames_ = 0;
};
