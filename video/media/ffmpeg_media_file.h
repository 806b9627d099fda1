#pragma once

#include <cstdint>

#include "audio/open/ffmpeg_media_interface.h"
#include "audio/stream/sound_source.h"
#include "core/text/containers.h"
#include "video/media/ffmpeg_input_file.h"
#include "video/media/sound_component_decoder.h"

class LWaitInterface;

// The counted media file that serves a video source and a sound source of one file at the same
// time, and the audio engine's FFmpeg media (FfmpegAudioMedia). Here: choosing the sound stream and
// setting up its decoder, FFmpeg's own or a codec component's. Created with one reference.
class FfmpegMediaFile : public FfmpegInputFile, public FfmpegAudioMedia {
 public:
  // The sample buffer's size in bytes.
  static constexpr uint64_t kSampleBufferBytes = 4297729;

  FfmpegMediaFile() = default;
  ~FfmpegMediaFile() override;

  bool Open(const char* path) override { return FfmpegInputFile::Open(path); }

  // The sound stream for `streamChoice`: -1 lets FFmpeg choose (related to the best video
  // stream); otherwise the first audio stream whose id is the choice, else the choice-th audio
  // stream (from 0), else the first, counting only complete streams (decoder parameters with
  // channels and a rate) when `requireComplete` is set, and any audio stream last. -1 for none.
  int FindAudioStream(int streamChoice, bool requireComplete) const;
  // Opens FFmpeg's decoder for the chosen sound stream; when FFmpeg has none, names the codec
  // component for AC-3 ("a52dec3"), AAC ("aacdec3") or AMR-NB ("amrdec2") in `componentName`
  // (260 bytes). False when a sound decoder is open already, there is no sound stream, or neither
  // road decodes it.
  [[nodiscard]] bool CheckStreamDecoder(int32_t streamChoice, char* componentName) override;
  // CheckStreamDecoder, then installs the named component (may download, with `progress`).
  [[nodiscard]] bool InstallStreamDecoder(LWaitInterface* progress, int streamChoice);
  // Opens the sound stream's decoder (FFmpeg's, else the codec component's) and makes the sound
  // source over it; the silent source on failure.
  LSoundSource OpenSoundStream(int streamChoice);

  // The media interface's packet reading and start skip.
  [[nodiscard]] bool ReadNext() override;
  void SetAudioStartSkip(int64_t samples) override { audioStartSkip_ = samples; }
  int64_t GetAudioStartSkip() const { return audioStartSkip_; }

  // Frame delivery and seeking of the player's video source.
  bool ReadFrame(VideoFrame* frame) override;
  bool Seek(int64_t ms) override;
  bool DecodeNextFrame() override;

  int32_t GetSampleRate() const { return sampleRate_; }
  uint8_t GetChannelCount() const { return channels_; }
  uint64_t GetChannelLayout() const { return channelLayout_; }
  int GetSoundStreamIndex() const { return soundStreamIndex_; }
  AVCodecContext* GetSoundContext() const { return soundContext_; }
  const SoundComponentDecoder* GetComponentDecoder() const { return componentDecoder_.Get(); }

 private:
  // Opens FFmpeg's decoder for stream `index` into soundContext_; false when it has none.
  bool OpenFfmpegSoundDecoder(int index);
  // Starts the codec component for stream `index`; false when the codec has none or it fails.
  bool StartComponentDecoder(int index);

  AVCodecContext* soundContext_ = nullptr;
  LPtr<SoundComponentDecoder> componentDecoder_;
  // The decoded-sample store: its capacity, bytes, and what was written and read.
  struct SampleBuffer {
    uint64_t capacity = 0;
    LArray<uint8_t> data;
    int64_t written = 0;
    int64_t read = 0;
  } samples_;
  int32_t sampleRate_ = 44100;
  uint8_t channels_ = 1;
  uint64_t channelLayout_ = 0;
  int64_t soundStartOffsetUs_ = 0;
  int soundStreamIndex_ = -1;
  int64_t audioStartSkip_ = 0;
};
