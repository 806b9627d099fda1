#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "audio/open/ffmpeg_media_interface.h"
#include "audio/stream/sound_source.h"
#include "core/text/containers.h"
#include "platform/testing/scoped_restore.h"
#include "video/media/ffmpeg_input_file.h"
#include "video/media/ffmpeg_packet_queue.h"
#include "video/media/sound_component_decoder.h"

class LWaitInterface;

// What DecodeNextFrame reports of a packet instead of decoding it (the frame index's walk).
struct PacketInfo {
  int64_t pts = 0;
  int64_t dts = 0;
  int32_t timeBaseNum = 0;
  int32_t timeBaseDen = 0;
  int32_t flags = 0;
  const uint8_t* data = nullptr;
  int32_t size = 0;
};

// The counted media file through which the players show the pictures and play the sound of one
// file: one reader feeds a video and a sound packet queue; pictures are decoded with a time budget
// and frame-exact seeking; sound is decoded (by FFmpeg or a codec component) into a ring of float
// samples, with silence where the stream has gaps. It is also the audio engine's FFmpeg media
// (FfmpegAudioMedia). Created with one reference; its video and sound sources each hold one.
//
// The video presenter's thread (pictures) and the sound player's thread (samples) use one file at
// the same time: readLock_ serialises reading the file, the queue locks guard the queues, and
// decodeLock_ is held by Seek and by the sound side while it changes the ring.
class FfmpegMediaFile : public FfmpegInputFile, public FfmpegAudioMedia {
 public:
  // The sample ring's size in bytes.
  static constexpr uint64_t kSampleBufferBytes = 4297729;
  // Gives the sample ring of the files whose sound opens afterwards `bytes`, until the returned
  // restorer runs: tests reach the ring's wrap with little sound, and a fuzz target's many small
  // files cost a sanitizer build less to map, poison and unmap.
  static ScopedRestore SetSampleBufferBytesForTesting(uint64_t bytes);

  FfmpegMediaFile() = default;
  ~FfmpegMediaFile() override;

  bool Open(const char* path) override { return FfmpegInputFile::Open(path); }

  // --- Sound stream choice and decoder set-up (ffmpeg_media_file.cpp) ---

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
  // Samples to drop at the very start of the decoded sound: 1105 per channel for MP3, 8200 for
  // WMA version 2, else 0.
  int64_t GetAudioStartSkip() const;
  void SetAudioStartSkip(int64_t samples) override { audioStartSkip_ = samples; }

  // --- Packets and pictures (ffmpeg_media_video.cpp) ---

  // Reads one packet into the queue of its stream; false at the end of the file.
  [[nodiscard]] bool ReadPacket();
  bool ReadNext() override { return ReadPacket(); }
  void ClearPacketQueues();

  // Decodes until a picture is ready, within `limitMs` of the clock (-1: no limit), or, with
  // `keyFramesOnly`, only key frames. With `info` the next packet is described instead of decoded.
  [[nodiscard]] bool DecodeNextFrame(int64_t limitMs, bool keyFramesOnly, PacketInfo* info);
  bool DecodeNextFrame() override { return DecodeNextFrame(-1, false, nullptr); }
  // Hands out the next picture (borrowing the decoder's planes) with its time.
  bool ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) override;
  using FfmpegInputFile::ReadFrame;
  // Makes the next ReadFrame hand out the picture shown at `ms`, and the sound continue from `ms`.
  bool Seek(int64_t ms) override;
  // The time of the picture to hand out and one frame's duration, in milliseconds.
  int64_t GetCurrentFrameMs() const { return currentTimeMs_; }
  int64_t GetFrameDurationMs() const;

  // --- Sound (ffmpeg_media_sound.cpp) ---

  // Decodes sound ahead (up to half a second, or `wantedFrames`) and answers the interleaved
  // samples available: the ring's plus the silence still owed.
  int64_t FillSoundBuffer(int64_t wantedFrames);
  // Writes `frames` frames of interleaved samples to `destination`.
  void ReadSound(float* destination, int64_t frames);
  bool HasMoreSound() const { return !soundEnded_; }
  // Seeks a file without a video stream to `ms`.
  [[nodiscard]] bool SeekSound(int64_t ms);

  int32_t GetSampleRate() const { return sampleRate_; }
  uint8_t GetChannelCount() const { return channels_; }
  uint64_t GetChannelLayout() const { return channelLayout_; }
  int GetSoundStreamIndex() const { return soundStreamIndex_; }
  AVCodecContext* GetSoundContext() const { return soundContext_; }
  const SoundComponentDecoder* GetComponentDecoder() const { return componentDecoder_.Get(); }
  // Samples that did not fit into the ring (none in normal use).
  int64_t GetRefusedSamples() const { return refusedSamples_; }

 protected:
  bool DeliverPicture(AVFrame* picture) override;

 private:
  // ffmpeg_media_file.cpp
  bool OpenFfmpegSoundDecoder(int index);
  bool StartComponentDecoder(int index);

  // ffmpeg_media_video.cpp
  bool ConvertPicture();
  // Turns deinterlacing on: every picture from now on is deinterlaced.
  void SetUpDeinterlace();
  // Makes the deinterlace picture's buffer hold a picture of `format` and this size; false when
  // it cannot.
  bool FitDeinterlaceBuffer(AVPixelFormat format, int width, int height);
  void EndSeek();

  // ffmpeg_media_sound.cpp
  void TimeSoundPacket(AVPacket* packet);
  void DecodeSoundPacket(AVPacket* packet);
  bool DrainSound();
  bool DecodeWithComponent(AVPacket* packet);
  // Puts `frames` frames of silence into the ring (what does not fit is owed).
  void InsertSilence(int64_t frames);
  // Converts `count` interleaved samples of `bytes` to float and stores them; false when they do
  // not fit the ring.
  bool StoreSamples(const uint8_t* bytes, int64_t count, AVSampleFormat format);
  uint64_t RingFilledBytes() const;
  uint64_t RingFreeBytes() const;
  // The sound's sample frame at `ms` (rate × ms / 1000, truncated); 0 without a ring.
  int64_t SampleFrameAt(int64_t ms) const;
  // A seek time, held within about 31 years either way: farther than any file lasts, yet in
  // microseconds and in stream units still a 64-bit number (a damaged duration, sought by half,
  // would overflow the time arithmetic).
  static int64_t HeldSeekMs(int64_t ms);
  void EmptyRing() { ringRead_ = ringWrite_.load(); }
  // Interleaves the planes of `frame` into componentOutput_; its byte count, or -1.
  int64_t Interleave(const AVFrame* frame, AVSampleFormat packedFormat);

  std::recursive_mutex readLock_;
  std::recursive_mutex videoQueueLock_;
  std::recursive_mutex soundQueueLock_;
  std::recursive_mutex decodeLock_;

  FfmpegPacketQueue videoQueue_;
  FfmpegPacketQueue soundQueue_;
  AVPacket* videoPacket_ = nullptr;
  bool videoPacketReported_ = false;  // described by DecodeNextFrame, freed at its next call
  AVPacket* soundPacket_ = nullptr;

  bool videoEnded_ = false;
  // Read by the sound player's thread without the decode lock (HasMoreSound) while a seek on
  // another thread clears it.
  std::atomic<bool> soundEnded_{false};
  std::atomic<bool> endOfFile_{false};  // set by whichever thread reads the last packet
  bool timeRepair_ = true;

  // Pictures: the private picture of a layout change, the deinterlaced picture, and the line
  // sizes the layout was set up for.
  uint8_t* layoutBuffer_ = nullptr;
  int layoutBufferBytes_ = 0;
  AVFrame* layoutFrame_ = nullptr;
  uint8_t* deinterlaceBuffer_ = nullptr;
  AVFrame* deinterlaceFrame_ = nullptr;
  int rememberedLineSizes_[4] = {0, 0, 0, 0};
  bool lineSizesRemembered_ = false;

  // Sound.
  AVCodecContext* soundContext_ = nullptr;
  LPtr<SoundComponentDecoder> componentDecoder_;
  // Only the bytes between the read and the write position are ever read, so the ring is not
  // zeroed: its 4 MB cost only the pages the sound fills.
  LArray<uint8_t> ring_;
  uint64_t ringSize_ = 0;
  // Changed under decodeLock_; atomic because the picture side peeks at the free space without it
  // (to stop reading packets before the sound ring would overflow).
  std::atomic<uint64_t> ringRead_ = 0;
  std::atomic<uint64_t> ringWrite_ = 0;
  int32_t sampleRate_ = 44100;
  uint8_t channels_ = 1;
  uint64_t channelLayout_ = 0;
  int64_t soundStartOffsetUs_ = 0;
  int64_t timeCorrectionUs_ = 0;
  int soundStreamIndex_ = -1;
  LVector<float> scratch_;
  uint8_t* componentOutput_ = nullptr;  // av_fast_realloc'ed
  unsigned componentOutputBytes_ = 0;
  int64_t samplePosition_ = 0;
  int64_t samplesToSkip_ = 0;
  int64_t silenceDebt_ = 0;
  // Where the last seek aimed, in microseconds on the time line of the sound packets (which are
  // shifted by the start offset).
  int64_t seekStampUs_ = 0;
  bool firstPacketSeen_ = false;
  // The position (in frames) the first-packet rule saw last, and that of a first packet that gave
  // no sound, which the next packet's rule starts from.
  int64_t ruledPacketPos_ = AV_NOPTS_VALUE;
  bool hasEmptyFirstPacket_ = false;
  int64_t emptyFirstPacketPos_ = 0;
  bool decodingStarted_ = false;
  bool startSkipApplied_ = false;
  int64_t lastSoundTimeUs_ = AV_NOPTS_VALUE;
  int64_t nextSoundTimeUs_ = AV_NOPTS_VALUE;
  int64_t packetEndUs_ = AV_NOPTS_VALUE;  // the end of the latest sound packet (its duration)
  int64_t audioStartSkip_ = 0;
  int64_t refusedSamples_ = 0;
};
