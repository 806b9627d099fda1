#pragma once

#include <cstdint>

#include "audio/stream/sound_sink_base.h"
#include "core/text/pointers.h"
#include "export/encoders/ffmpeg_mpeg4_encoder.h"
#include "export/output/video_output_file.h"
#include "video/source/video_sink.h"

// The export pipeline's video sink over an output file of the program's own: each frame goes to
// the output's video encoder and every packet the encoder has then goes to the writer. The first
// write the writer refuses sets error 2, and every later frame is refused. Holds the output; its
// finish step drains the encoder and, as the last sink of the output, finishes the file. One
// pipeline thread.
class OutputFileVideoSink : public LVideoSinkBase {
 public:
  OutputFileVideoSink(LCountedPtr<VideoOutputFile> output,
                      const VideoFrameDescription& frameFormat);

  bool WriteFrame(const LImageBuffer& frame, int64_t timeMs) override;
  // To the writer's SetValue.
  void SetValue(int64_t value) override;
  [[nodiscard]] bool Finish() override;

 private:
  bool Encode(const LImageBuffer& frame, int64_t timeMs);

  LCountedPtr<VideoOutputFile> output_;
  bool firstFrame_ = true;
  bool finished_ = false;
  bool finishResult_ = false;
};

// The export pipeline's sound sink over an output file of the program's own: each block goes to
// the output's sound encoder and its packets to the writer. A refused write sets the error flag;
// later blocks are discarded. Holds the output; its finish step drains the encoder into the
// writer and, as the last sink of the output, finishes the file. One pipeline thread.
class OutputFileAudioSink : public LSoundSinkBase {
 public:
  OutputFileAudioSink(LCountedPtr<VideoOutputFile> output, int32_t rateHz, uint8_t channels);

  void Write(const float* in, int64_t frames) override;
  [[nodiscard]] bool Finish() override;

 private:
  LCountedPtr<VideoOutputFile> output_;
  bool finished_ = false;
  bool finishResult_ = false;
};
