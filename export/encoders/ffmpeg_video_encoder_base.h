#pragma once

#include <cstdint>

#include "platform/ffmpeg/ffmpeg_api.h"

#include "image/buffer/image_buffer.h"

// Packet flags of FfmpegVideoEncoderBase: an I picture gives exactly kVideoPacketKey.
inline constexpr int32_t kVideoPacketKey = 1;
inline constexpr int32_t kVideoPacketP = 2;
inline constexpr int32_t kVideoPacketB = 4;

// One packet of an FFmpeg video encoder. `data` stays the encoder's until its next call.
struct FfmpegVideoPacket {
  int64_t timeStamp = 0;           // the coded frame's time stamp plus 1
  int64_t lastInputTimeStamp = 0;  // of the last frame given to the encoder
  int32_t timeBaseNum = 0;
  int32_t timeBaseDen = 0;
  const uint8_t* data = nullptr;
  int64_t size = 0;
  int32_t flags = 0;
};

// Tags the stream of `context` (its size set) with the colour matrix its frames are made with:
// BT.709, with its primaries and transfer, for pictures of HD size; SD pictures stay untagged,
// which players read as BT.601.
void TagYuvMatrix(AVCodecContext* context);

// `image` with the samples of the matrix the stream of `context` is tagged with (BT.601 when
// untagged): itself when its samples are made so or it is no planar 4:2:0 picture, else its copy
// in `scratch` rewritten in that matrix; null when the copy fails.
const LImageBuffer* InTaggedYuvMatrix(const LImageBuffer& image,
                                      const AVCodecContext* context,
                                      LImageBuffer* scratch);

// The base of the own writers' FFmpeg video encoders: frames in with Encode, packets out with
// GetPacket, delayed frames after StartFlushing. Derived classes set up and open the codec
// context; the base owns it from then on. One thread.
class FfmpegVideoEncoderBase {
 public:
  FfmpegVideoEncoderBase();
  FfmpegVideoEncoderBase(const FfmpegVideoEncoderBase&) = delete;
  FfmpegVideoEncoderBase& operator=(const FfmpegVideoEncoderBase&) = delete;
  // Closes the codec (lowering the open-codec count) and frees the frame and the buffers.
  virtual ~FfmpegVideoEncoderBase();

  // Encodes `image` shown at `timeMs`, its samples in the stream's tagged matrix
  // (InTaggedYuvMatrix). A frame whose time stamp in the codec's time base is not after the last
  // encoded one is dropped with success. False when flushing, without an open codec,
  // for an invalid image or one whose size differs from the codec's, or on an encoder error.
  virtual bool Encode(const LImageBuffer& image, int64_t timeMs);
  // From now on GetPacket takes the encoder's delayed frames.
  virtual void StartFlushing();
  // The waiting packet; false when there is none.
  virtual bool GetPacket(FfmpegVideoPacket* packet);

  AVCodecContext* GetCodecContext() const { return context_; }

 protected:
  // Takes `context`, opened with avcodec_open2 and counted in the open-codec count.
  void AdoptOpenContext(AVCodecContext* context);

 private:
  // Encodes `frame` (null: a delayed frame) into the pending packet.
  bool EncodePending(const AVFrame* frame);

  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  int64_t lastTimeStamp_ = INT64_MIN;
  bool flushing_ = false;
  int32_t pendingSize_ = 0;
  uint8_t* outputBuffer_ = nullptr;
  size_t outputSize_ = 0;
  LImageBuffer matrixChanged_;  // a frame rewritten in the stream's matrix
};
