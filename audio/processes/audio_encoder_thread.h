#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "audio/processes/codec_pipe.h"
#include "core/threads/thread.h"

// Where a threaded audio encoder delivers its packets: the media export's output
// (its FfmpegEncoder appends each packet to the file being written).
class AudioPacketWriter {
 public:
  virtual ~AudioPacketWriter() = default;
  virtual void WriteAudioPacket(const uint8_t* packet, size_t size) = 0;
};

// The media export's interface to an audio encoder that runs on a thread of its own. The export
// stores GetSampleFormat as its audio stream's format and hands Write samples in that format
// (the byte count being samples x 1, 2, 4 or 4 bytes for formats 0-3).
class AudioEncoderThread : public LThread {
 public:
  virtual int GetFrameSamples() = 0;
  // The codec configuration into `out` (kCodecHeaderBytes bytes); its size, 0 for none.
  virtual size_t MakeHeader(uint8_t* out) = 0;
  virtual int GetSampleFormat() = 0;
  virtual bool Write(const uint8_t* samples, size_t bytes) = 0;
  // Ends the input; the remaining packets follow.
  virtual void Finish() = 0;
  virtual bool IsFinished() = 0;
};

// An encoder tool process on a thread: the owner writes samples, the thread body reads the tool's
// packets and passes each to `writer` until the tool's output ends. Finish ends the tool's input;
// IsFinished is true once its output is drained.
class CodecProcessThread : public AudioEncoderThread {
 public:
  // `pipe` is a started encoder; `writer` outlives this object.
  CodecProcessThread(std::unique_ptr<CodecPipe> pipe, AudioPacketWriter* writer);
  // Ends the tool's input, waits for the thread to deliver what remains, then closes the pipes.
  ~CodecProcessThread() override;

  void Run() override;
  int GetFrameSamples() override { return pipe_->GetFrameSamples(); }
  size_t MakeHeader(uint8_t* out) override { return static_cast<uint16_t>(pipe_->MakeHeader(out)); }
  int GetSampleFormat() override { return pipe_->GetSampleFormat(); }
  bool Write(const uint8_t* samples, size_t bytes) override { return pipe_->Write(samples, bytes); }
  void Finish() override { pipe_->Close(); }
  bool IsFinished() override { return pipe_->IsOutputDrained(); }

 private:
  std::unique_ptr<CodecPipe> pipe_;
  AudioPacketWriter* writer_;
};
