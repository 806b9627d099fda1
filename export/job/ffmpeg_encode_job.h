#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/processes/audio_encoder_thread.h"
#include "core/files/replacement_file.h"
#include "core/text/pointers.h"
#include "export/dvd/dvd_pack_output.h"
#include "export/encoders/ffmpeg_mpeg4_encoder.h"
#include "export/settings/export_settings.h"
#include "export/subtitles/subtitle_tracks.h"
#include "image/buffer/image_buffer.h"
#include "platform/ffmpeg/ffmpeg_api.h"

// One cue of a subtitle track, in time order within its track.
struct FfmpegSubtitleCue {
  int64_t startMs = 0;
  int64_t endMs = 0;
  uint32_t marginLeft = 0;
  uint32_t marginRight = 0;
  uint32_t marginTop = 0;
  uint32_t marginBottom = 0;
  std::string text;  // the text, or for SSA the event line after its time fields
  // The bitmap of kind 1: one byte (a palette index 0-3) a pixel.
  std::vector<uint8_t> pixels;
  int32_t bitmapWidth = 0;
  int32_t bitmapHeight = 0;
  bool sent = false;
};

// A subtitle track the job writes as a stream of its own.
struct FfmpegSubtitleTrack {
  int32_t kind = kSubtitleText;
  std::string title;
  std::string header;  // the codec header (SSA's script header); "" takes a default
  std::vector<FfmpegSubtitleCue> cues;
};

// Video-frame answers of EncodeVideoFrame's output check (a seam for tests).
using FreeSpaceFunction = uint64_t (*)(const char* folder);

// Encodes a whole export through FFmpeg's encoders and muxers when the program's own writers do
// not serve: one video stream, an optional sound stream and subtitle streams, written into a
// temporary file beside the path that a completed Close renames over it (DVD: into the numbered
// parts of a DvdPackOutput in the path's folder, committed the same way). Counted: the video and
// sound sinks hold it. The pipeline's thread feeds frames, the sound sink's caller sound; every
// muxer write goes through WritePacket under the job's lock, also from an own audio encoder's
// pump thread.
class FfmpegEncodeJob : public LRefCounted, public AudioPacketWriter {
 public:
  // The first pass's statistics buffer, as handed out (it grows when they outgrow it).
  static constexpr size_t kPassStatisticsBytes = 30720;

  explicit FfmpegEncodeJob(const ExportSettings& settings);
  ~FfmpegEncodeJob() override;

  bool IsReady() const { return !notReady_; }

  // Chooses the muxer for `path` and makes the format context. False when not ready, already set
  // up, or FFmpeg refuses.
  [[nodiscard]] bool SetupContainer(const char* path);
  // The video stream for frames of `frameFormat`. `passMode` 0 single pass; 1 first pass, which
  // writes no video packets: *passData gets a statistics buffer at once (malloc'd, the caller frees
  // it), filled with the rate statistics when the job closes (grown, and *passData moved, when
  // they outgrow it: `passData` must stay valid until then); 2 second pass, from *passData (the
  // first pass's text). False on failure.
  [[nodiscard]] bool AddVideoStream(const VideoFrameDescription& frameFormat,
                                    int passMode,
                                    char** passData);
  // The sound stream for a source of `rateHz` and `channels`. False on failure.
  [[nodiscard]] bool AddSoundStream(int32_t rateHz, int32_t channels);
  // A subtitle track, before Begin.
  void AddSubtitleTrack(FfmpegSubtitleTrack track);
  // DVD: the caller's table of video object units, filled as the packs are written and complete
  // after Close; the last unit ends at `endTimeMs` (below 0: one frame after the last frame).
  // Before Begin. The table must outlive the job's output.
  void SetDvdVobuTable(std::vector<DvdVobuRecord>* table, int64_t endTimeMs);
  // Opens the output and writes the header. False (the output closed) on failure.
  [[nodiscard]] bool Begin();

  // One frame shown at `timeMs` (the first, when later than 0, is also encoded at 0). False when it
  // failed: the export fails.
  [[nodiscard]] bool EncodeVideoFrame(const LImageBuffer& frame, int64_t timeMs);
  // The cues of track `index` due at `timeMs`.
  void EncodeSubtitles(size_t index, int64_t timeMs);
  // `frames` interleaved float frames of the sound stream's channels.
  void EncodeSound(const float* samples, int64_t frames);

  // Writes a packet under the lock; the muxer's result.
  int WritePacket(AVPacket* packet);
  // An own audio encoder's packet: stamped with the sound clock, which advances by one frame.
  void WriteAudioPacket(const uint8_t* bytes, size_t length) override;

  // Flushes the encoders, writes the trailer and closes the output: the path gets the file only
  // when everything was written. True then. Later calls give the same answer.
  [[nodiscard]] bool Close();

  // The number of sinks that will finish the job; the last Finish closes it.
  void SetSinkCount(int32_t count) { openSinks_ = count; }
  [[nodiscard]] bool FinishSink();
  size_t SubtitleTrackCount() const { return subtitles_.size(); }

  // What the streams came out as, for the sinks and for tests.
  AVCodecContext* GetVideoContext() const { return videoContext_; }
  AVCodecContext* GetAudioContext() const { return audioContext_; }
  AVRational GetVideoStreamTimeBase() const;
  int GetVideoStreamIndex() const { return videoStream_ ? videoStream_->index : -1; }
  const LImageFormat& GetSinkFormat() const { return sinkFormat_; }
  double GetFrameRate() const { return frameRate_; }
  int32_t GetSoundRate() const { return soundRate_; }
  int32_t GetSoundChannels() const { return soundChannels_; }
  bool UsesOwnAudioEncoder() const { return ownEncoder_ != nullptr; }
  bool HasFailed() const { return failed_; }

  // Makes FFmpeg's encoder of `codec` (a settings number; 0 none) look missing, so that the own
  // encoders' roads are taken.
  static void HideFfmpegEncoderForTesting(uint32_t codec);
  // Replaces the free-space answer for the output's folder (null: the file system's).
  static void SetFreeSpaceForTesting(FreeSpaceFunction function);

 private:
  struct SubtitleStream {
    FfmpegSubtitleTrack track;
    AVCodecContext* context = nullptr;
    AVStream* stream = nullptr;
  };

  void ReadSettings();
  bool OpenVideoEncoder(const AVCodec* codec);
  // DVD: FFmpeg writes its packs through a custom output into the split parts.
  bool OpenDvdOutput();
  // Closes the file output or the DVD's custom output; false when that failed.
  bool CloseOutputContext();
  bool OpenOwnAudioEncoder(int32_t kbps);
  bool EncodeOneFrame(const LImageBuffer& frame, int64_t timeMs);
  bool ReceiveVideoPackets();
  // The first pass's statistics into the caller's buffer; false when it could not grow.
  bool HandOverPassStatistics();
  bool WriteVideoPacket(AVPacket* packet);
  bool EncodeSoundFrame(const float* samples, int32_t frameSamples);
  bool ReceiveAudioPackets();
  bool OutputIsBroken(int result) const;
  // The sound encoder's delay (the samples its decoded stream has before the first input sample)
  // placed: the sound's times start before 0 by it where the format allows that, otherwise every
  // stream starts later by it (in AVI by whole frames of the picture).
  void PlaceSoundDelay(bool avi);
  void CloseCodecs();
  void FreeAll();

  ExportSettings settings_;
  std::string path_;
  std::string outputFolder_;
  const AVOutputFormat* outputFormat_ = nullptr;
  AVFormatContext* formatContext_ = nullptr;
  ReplacementFile output_;
  bool outputOpened_ = false;
  LImageFormat videoFormat_;
  LImageFormat sinkFormat_;
  double frameRate_ = 30.0;
  bool begun_ = false;
  bool notReady_ = true;
  bool closed_ = false;
  bool closeResult_ = false;
  bool failed_ = false;

  uint32_t videoCodecId_ = 0;
  uint32_t audioCodecId_ = 0;
  uint32_t videoBitRateKbps_ = 0;
  uint32_t videoMaxRateKbps_ = 0;
  uint32_t audioBitRateKbps_ = 0;
  uint32_t sampleRate_ = 0;
  uint8_t channels_ = 0;
  uint8_t channelLimit_ = 0;
  bool useQuality_ = false;
  uint32_t qualityValue_ = 0;
  uint32_t qualityLevel_ = 0;
  uint32_t audioQualityValue_ = 0xFFFFFFFF;
  bool useDefaultRates_ = false;
  bool fastEncode_ = false;
  uint32_t forcedWidth_ = 0;
  uint32_t forcedHeight_ = 0;
  bool pspOutput_ = false;
  bool ipodOutput_ = false;
  bool dvdMode_ = false;
  bool dvdPal_ = false;
  bool dvdWide_ = false;
  bool dvOutput_ = false;
  std::unique_ptr<DvdPackOutput> dvdOutput_;
  std::vector<DvdVobuRecord>* dvdTable_ = nullptr;
  int64_t dvdEndTimeMs_ = -1;
  int passMode_ = 0;
  char** passData_ = nullptr;   // where the first pass's statistics go
  std::string passStatistics_;  // what the encoder reported on the first pass so far

  AVStream* videoStream_ = nullptr;
  AVCodecContext* videoContext_ = nullptr;
  AVFrame* sourceFrame_ = nullptr;
  AVFrame* convertedFrame_ = nullptr;
  SwsContext* scaler_ = nullptr;
  AVPixelFormat sourcePixelFormat_ = AV_PIX_FMT_NONE;
  bool framesToBgra_ = false;   // the frames' format has no FFmpeg pixel format
  LImageBuffer bgraFrame_;      // each frame converted, then
  LImageBuffer matrixChanged_;  // a frame rewritten in the stream's tagged matrix

  AVPacket* packet_ = nullptr;
  bool firstFrame_ = true;
  int64_t lastFrameMs_ = -1;

  AVStream* audioStream_ = nullptr;
  AVCodecContext* audioContext_ = nullptr;
  bool audioOpened_ = false;  // by FFmpeg: an own encoder's context is never opened
  AVFrame* audioFrame_ = nullptr;
  int32_t soundRate_ = 0;
  int32_t soundChannels_ = 0;
  int32_t frameSamples_ = 0;  // the codec's frame size
  int32_t nextFrameLength_ = 0;
  int32_t samplesPerVideoFrame_ = 0;  // AMV
  std::vector<float> pending_;        // interleaved, fewer than one frame
  std::vector<uint8_t> converted_;
  int64_t audioClock_ = 0;         // samples encoded
  int64_t aviVideoLeadTicks_ = 0;  // added to the video's times (codec time base)
  int64_t videoStreamShift_ = 0;   // added to the video's times (stream time base)
  int64_t soundTimeShift_ = 0;     // added to the sound's times (codec time base)
  int64_t leadInSilence_ = 0;      // samples of silence encoded before the sound
  std::unique_ptr<AudioEncoderThread> ownEncoder_;
  int ownSampleFormat_ = 0;

  std::vector<SubtitleStream> subtitles_;
  std::vector<uint8_t> subtitleBuffer_;

  int32_t openSinks_ = 0;
  std::recursive_mutex lock_;
};
