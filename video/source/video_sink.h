#pragma once

#include <atomic>
#include <cstdint>

#include "image/buffer/image_buffer.h"
#include "image/format/image_format.h"

// The counted receiver of video frames that the export's sinks derive from. Its error byte has the
// place and meaning of a source's error. Held through LVideoSink: a new sink has count 0.
class LVideoSinkBase {
 public:
  LVideoSinkBase() = default;
  LVideoSinkBase(const LVideoSinkBase&) = delete;
  LVideoSinkBase& operator=(const LVideoSinkBase&) = delete;
  virtual ~LVideoSinkBase() = default;

  virtual bool HasError() const { return error_ != 0; }
  virtual uint8_t GetError() const { return error_; }
  // Takes one frame shown at `timeMs`; true when it was taken.
  virtual bool WriteFrame(const LImageBuffer& frame, int64_t timeMs) = 0;
  // Passes a value on to what the sink writes into (an export's writer takes it as the movie's
  // duration in milliseconds). Does nothing here.
  virtual void SetValue(int64_t value);
  // Completes what the sink writes when no more frames come. True when everything written is whole
  // and the error is clear; a caller checks it before it reports an output as written. Here: the
  // error alone.
  [[nodiscard]] virtual bool Finish();

  // The frames' format and rate that the sink takes.
  const LImageFormat& GetFormat() const { return format_; }
  double GetFrameRate() const { return frameRate_; }

  void Retain() { refCount_.fetch_add(1, std::memory_order_seq_cst); }
  // Deletes the sink when the count reaches 0.
  void ReleaseReference();

 protected:
  uint8_t error_ = 0;
  LImageFormat format_;
  double frameRate_ = 30.0;
  double secondRate_ = 30.0;

 private:
  std::atomic<int32_t> refCount_{0};
};

// The handle of a frame sink: holds one counted LVideoSinkBase and passes frames to it.
class LVideoSink {
 public:
  // A new null sink (it takes no frame) carrying error `code`.
  explicit LVideoSink(uint8_t code);
  // Takes `sink` (non-null, fresh or already held) and retains it.
  explicit LVideoSink(LVideoSinkBase* sink);
  LVideoSink(const LVideoSink& other);
  LVideoSink& operator=(const LVideoSink& other);
  virtual ~LVideoSink();

  // Releases the sink and holds a new null sink of code 2.
  void Reset();
  // Passes the frame on to the held sink's WriteFrame.
  virtual bool WriteFrame(const LImageBuffer& frame, int64_t timeMs);

  LVideoSinkBase* Get() const { return sink_; }

  // The message for a sink error `code` into `text` (260 bytes): 9 names the "x264enc5" component's
  // installed path, 8 is running out of memory, any other code "Unknown error.".
  static void GetErrorText(int32_t code, char* text);

 private:
  LVideoSinkBase* sink_;
};
