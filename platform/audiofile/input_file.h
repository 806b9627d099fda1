#pragma once

#include <cstdint>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include "platform/audiofile/ext_audio_file.h"

struct AVAudioFifo;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace audiofile {

// A file opened for reading: the first audio stream, decoded and converted to planar float at
// the stream's own rate and channel count, delivered in frame-exact positions counted from the
// first sample the decoder gives out (codec priming already removed) up to the length the
// container records (codec padding after it is not delivered). Owned by its File handle;
// one thread at a time.
class InputFile {
 public:
  static Status Open(const char* path, InputFile** file);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const audiotypes::StreamDescription& FileFormat() const { return fileFormat_; }
  Status SetClientFormat(const audiotypes::StreamDescription& format);
  // The length, made exact up to kLengthLookAheadFrames past the position by decoding ahead.
  int64_t LengthFrames();
  Status Read(uint32_t* frames, BufferList* buffers);
  Status Seek(int64_t frame);

 private:
  // A forward seek this short decodes on instead of seeking in the file.
  static constexpr int64_t kDecodeOnFrames = 32768;
  // A seek lands this far before its target, so that the decoder has settled when it gets there.
  static constexpr int64_t kSeekPrerollFrames = 4096;
  // How far ahead of the position LengthFrames decodes: the most frames a read asks for.
  static constexpr int64_t kLengthLookAheadFrames = 8192;

  InputFile() = default;
  Status Init(const char* path);
  Status FindLength();
  // Sums the durations of all packets of the stream; false when a packet has none.
  bool CountPacketFrames(int64_t* frames);
  // Moves the demuxer to the stream's first packet.
  Status SeekToStart();
  // Decodes one more frame into the FIFO, or marks the end of the stream.
  Status DecodeStep();
  Status AddFrame(AVFrame* frame);
  Status ConfigureConverter(const AVFrame* frame);
  // Frames from the first sample to `frame`'s first sample by its timestamp; false without one.
  bool FrameStart(const AVFrame* frame, int64_t* start) const;
  // Moves the demuxer to `frame` minus the preroll (the file's start when that is not positive)
  // and empties the decoder. The next decoded frame sets the decode position by its timestamp.
  Status Reposition(int64_t frame);
  // Decodes and drops samples until the next one delivered is `frame` (or the stream ends).
  Status DecodeUpTo(int64_t frame);
  int64_t Position() const;
  // For a codec with a fixed size per sample, the frames the file's bytes can hold from the first
  // packet on; -1 when that cannot be told.
  int64_t FramesTheFileHolds() const;

  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  SwrContext* converter_ = nullptr;
  AVAudioFifo* fifo_ = nullptr;
  void** channelData_ = nullptr;   // one pointer per channel, for FIFO transfers
  uint8_t** converted_ = nullptr;  // planar float out of the converter
  int convertedCapacity_ = 0;
  AVChannelLayout layout_{};
  // What the converter was set up for.
  AVChannelLayout converterLayout_{};
  int converterFormat_ = AV_SAMPLE_FMT_NONE;
  int converterRateHz_ = 0;

  int streamIndex_ = -1;
  int32_t rateHz_ = 0;
  uint32_t channels_ = 0;
  audiotypes::StreamDescription fileFormat_;
  bool clientFormatSet_ = false;
  int64_t lengthFrames_ = 0;
  int64_t originPts_ = 0;  // timestamp of the first sample, in the stream's time base
  bool originKnown_ = false;
  int64_t firstPacketPts_ = 0;  // of the stream's first packet, before any priming is dropped
  bool firstPacketKnown_ = false;
  int64_t firstPacketPos_ = -1;
  bool packetsTrim_ = false;  // packets carry samples for the decoder to drop  // file offset of
                              // the stream's first packet (-1: not known)
  // Frame index just after the last sample put in the FIFO.
  int64_t decodedFrames_ = 0;
  // Frame index just after the last sample the decoder gave out, once it has reached the end of
  // the stream; -1 before.
  int64_t soundEnd_ = -1;
  // While positive, samples before this frame index are dropped.
  int64_t dropBefore_ = 0;
  // The next decoded frame takes its position from its timestamp (after a reposition).
  bool resync_ = false;
  bool rewound_ = false;  // the reposition went to the file's start
  bool draining_ = false;
  bool ended_ = false;
};

}  // namespace audiofile
