#pragma once

#include <cstdint>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "platform/audiofile/ext_audio_file.h"
#include "platform/audiofile/output_formats.h"

struct AVAudioFifo;
struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;

namespace audiofile {

// A file being written: planar float frames from the caller go through a FIFO into the encoder
// in the encoder's frame size, and its packets into the muxer. The encoder is opened, and the
// header written, at the first Write (or at Finish for an empty file), so that the encoder
// settings made before then apply. The first failure sticks and is returned by every later call.
// Owned by its File handle; one thread at a time.
class OutputFile {
 public:
  static Status Create(const char* path,
                       uint32_t fileType,
                       const audiotypes::StreamDescription& format,
                       uint32_t flags,
                       OutputFile** file);
  // Closes the file as Finish does when Finish has not run.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const audiotypes::StreamDescription& FileFormat() const { return fileFormat_; }
  Status SetClientFormat(const audiotypes::StreamDescription& format);
  Status GetApplicableBitRates(BitRateRange* ranges, uint32_t* count) const;
  Status SetBitRateControlMode(uint32_t mode);
  Status SetVbrQuality(uint32_t quality);
  Status SetBitRate(uint32_t bitsPerSecond);
  Status Write(uint32_t frames, const BufferList* buffers);
  // Encodes what is buffered, drains the encoder, writes the trailer and closes the file. kOk
  // only when all of that, and everything before, succeeded.
  Status Finish();

 private:
  // Frames per encoder call for encoders that take any frame size (PCM).
  static constexpr int kAnySizeChunkFrames = 4096;

  OutputFile() = default;
  Status Init(const char* path, uint32_t fileType, const audiotypes::StreamDescription& format);
  // Sets rate, layout, sample format and the bit-rate settings on `context`.
  void Configure(AVCodecContext* context) const;
  Status Start();
  Status EncodeBuffered(bool all);
  // Sends `frame` (null: drain) and writes every packet the encoder gives back.
  Status Encode(AVFrame* frame);
  Status Fail(Status status);

  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVStream* stream_ = nullptr;
  const AVCodec* encoder_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  SwrContext* converter_ = nullptr;
  AVAudioFifo* fifo_ = nullptr;
  void** channelData_ = nullptr;  // one pointer per channel, for FIFO transfers
  uint8_t** convertedData_ = nullptr;
  int convertedCapacity_ = 0;
  AVChannelLayout layout_{};
  OutputChoice choice_;
  int sampleFormat_ = -1;

  audiotypes::StreamDescription fileFormat_;
  int32_t rateHz_ = 0;
  uint32_t channels_ = 0;
  int frameSize_ = kAnySizeChunkFrames;
  int64_t nextPts_ = 0;
  bool clientFormatSet_ = false;
  bool ready_ = false;  // Init went through: there is a file to finish
  bool started_ = false;
  bool headerWritten_ = false;
  bool finished_ = false;
  Status failure_ = kOk;

  bool bitRateModeSet_ = false;
  uint32_t bitRateMode_ = kBitRateModeConstant;
  uint32_t vbrQuality_ = 0;
  uint32_t bitRate_ = 0;  // 0: the encoder's default
};

}  // namespace audiofile
