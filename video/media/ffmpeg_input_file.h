#pragma once

#include <cstdint>

#include "core/text/pointers.h"
#include "image/buffer/image_buffer.h"
#include "image/format/image_format.h"
#include "platform/ffmpeg/ffmpeg_api.h"
#include "video/source/video_source.h"

class FfmpegVideoSource;

// The errors of the source that OpenVideoStream gives for a picture it refuses: protected content,
// and pictures of more pixels than the program decodes (DecodedPixelLimit).
inline constexpr uint8_t kVideoErrorProtected = 10;
inline constexpr uint8_t kVideoErrorPictureTooLarge = 11;

// A media file decoded through FFmpeg: opens the file with FFmpeg's demuxer, chooses the video
// stream, opens its decoder, sets up the conversion of decoded pictures into the program's image
// formats, and turns packets into frames with continuous times. FfmpegMediaFile (pictures and
// sound for the players) and FfmpegFrameReader (the preview's indexed reader) derive from it.
//
// Counted (LRefCounted; a virtual base, shared with the audio engine's media interface): created
// with one reference, held by its owner and by the sources it makes. Opened on the caller's
// thread; afterwards used by one thread at a time.
class FfmpegInputFile : public virtual LRefCounted {
 public:
  FfmpegInputFile();
  ~FfmpegInputFile() override;

  // Opens `path`. False when a file is already open, FfmpegCanOpenFile refuses the path, FFmpeg
  // cannot open it or read its streams, or an SWF file's header or video stream is missing.
  [[nodiscard]] virtual bool Open(const char* path);

  // Opens the best video stream's decoder and makes the source that serves its frames; the shared
  // error source on failure, an LVideoErrorSource with code kVideoErrorProtected for protected
  // content and kVideoErrorPictureTooLarge, of the announced size, for pictures the stream
  // announces larger than DecodedPixelLimit.
  LVideoSource OpenVideoStream();

  // Decodes the first frame and fixes the output format from it; true for a file without video.
  [[nodiscard]] bool PrimeDecoder();

  // Fills `frame` with the next frame and its time (slot 3), within `limitMs` of decoding time
  // where the class keeps a budget (kNoLimit: none); false at the end or on failure.
  [[nodiscard]] virtual bool ReadFrame(LWaitInterface* owner,
                                       VideoFrame* frame,
                                       uint32_t limitMs) = 0;
  [[nodiscard]] bool ReadFrame(VideoFrame* frame) { return ReadFrame(nullptr, frame, kNoLimit); }
  static constexpr uint32_t kNoLimit = 0xffffffffu;
  // Makes the next ReadFrame deliver the frame shown at `ms` (slot 4).
  [[nodiscard]] virtual bool Seek(int64_t ms) = 0;
  // Decodes until a frame is ready (slot 5); false at the end of the stream.
  [[nodiscard]] virtual bool DecodeNextFrame() = 0;
  // Answers a KeyFrameQuery; false when the file does not know where its key frames lie.
  [[nodiscard]] virtual bool FindKeyFrame(KeyFrameQuery* query) {
    (void)query;
    return false;
  }

  AVFormatContext* GetFormatContext() const { return format_; }
  AVCodecContext* GetVideoContext() const { return videoContext_; }
  int GetVideoStreamIndex() const { return videoStreamIndex_; }
  const LImageFormat& GetOutputFormat() const { return outputFormat_; }
  // Whether decoded pictures pass through the conversion step.
  bool ConvertsPictures() const { return scaler_ != nullptr; }
  int64_t GetDurationMs() const { return durationMs_; }
  double GetFrameRate() const { return frameRate_; }
  int64_t GetCurrentTimeMs() const { return currentTimeMs_; }

  // The video source forgets this file (its destructor), so that priming never touches it.
  void ForgetVideoSource(FfmpegVideoSource* source);

 protected:
  // Decodes (or, without `decode`, only times) one packet of the video stream; see the .cpp for
  // the time repair. `forcedDts` (>= 0) replaces the packet's decoding time. Returns the decoder's
  // result (bytes used, 0 when the packet must be sent again; negative on error or when the packet
  // is not decoded). *gotPicture is set when a picture became the current frame.
  int DecodePacket(AVPacket* packet, bool repair, bool decode, int* gotPicture, int64_t forcedDts);
  // Makes `picture` (just decoded) the current frame when decoding was asked for: the base
  // converts it when a conversion is set up. False when the conversion fails.
  virtual bool DeliverPicture(AVFrame* picture);
  // The picture decoding delivered last (the converted picture when there is a conversion).
  AVFrame* CurrentFrame() const { return currentFrame_; }
  // A codec context over stream `index`'s parameters (not opened), or null.
  AVCodecContext* MakeCodecContext(int index) const;
  // Closes and frees a codec context; an open one is taken off FfmpegOpenCodecCount.
  static void FreeCodecContext(AVCodecContext** context, bool opened);

  AVFormatContext* format_ = nullptr;
  bool endOfStream_ = false;
  bool frameReady_ = false;
  bool seekInProgress_ = false;

  AVCodecContext* videoContext_ = nullptr;
  int videoStreamIndex_ = -1;

  AVFrame* frames_[2] = {nullptr, nullptr};
  int currentSlot_ = 0;
  int previousSlot_ = 1;
  AVFrame* currentFrame_ = nullptr;
  AVFrame* decodedPicture_ = nullptr;  // the decoded picture behind the current frame

  uint8_t* pictureBuffer_ = nullptr;  // av_malloc'ed
  AVFrame* pictureFrame_ = nullptr;
  AVFrame* extraFrames_[2] = {nullptr, nullptr};  // for the derived classes
  SwsContext* scaler_ = nullptr;
  SwsContext* secondScaler_ = nullptr;  // for the derived classes

  int64_t currentTimeUs_;
  int64_t expectedTimeUs_;
  int64_t currentTimeMs_ = 0;
  int64_t referenceTimeMs_;  // pictures before it are not delivered
  int64_t runningOffsetUs_ = 0;
  bool firstPictureTimed_ = false;
  // While seekInProgress_: the seek time, the last picture decoded at or before it and the first
  // one after it (each in a decoded-frame slot, which the alternation keeps intact), with times.
  int64_t seekTargetMs_ = 0;
  AVFrame* targetPicture_ = nullptr;
  int64_t targetPictureMs_ = 0;
  AVFrame* afterPicture_ = nullptr;
  int64_t afterPictureMs_ = 0;
  bool decoderGaveFrame_ = false;  // the last DecodePacket had a picture out of the decoder

  LImageFormat outputFormat_;
  int32_t decoderWidthLimit_ = 0;
  int32_t decoderHeightLimit_ = 0;

  int64_t durationMs_ = 0;
  double frameRate_ = 30.0;
  int64_t startOffsetUs_ = 0;

  FfmpegVideoSource* videoSource_ = nullptr;  // not owned; dropped after priming

  // Makes scaler_ convert pictures of `width` x `height` in `format` to `toWidth` x `toHeight` in
  // the picture frame's format, unless it already does: a picture of another size or layout than
  // the one before (a stream that changes size, or a damaged one) would otherwise be read past its
  // planes. False, with the converter kept, when FFmpeg makes none.
  bool FitScaler(int width, int height, AVPixelFormat format, int toWidth, int toHeight);

 private:
  // What scaler_ converts from and to (FitScaler).
  struct ScalerShape {
    int width = 0;
    int height = 0;
    AVPixelFormat format = AV_PIX_FMT_NONE;
    int toWidth = 0;
    int toHeight = 0;
    bool operator==(const ScalerShape&) const = default;
  };

  // Steps of OpenVideoStream after the decoder is open; false on failure.
  bool SetUpOutput(AVStream* stream);
  // Tells the picture converter (scaler_) the stream's colour matrix and range.
  void SetScalerColour(const AVCodecContext* context, int width, int height);
  // Converts the decoded `frame` into the picture frame.
  bool ConvertToPictureFrame(const AVFrame* frame);
  void CloseVideo();

  ScalerShape scalerShape_;
};
