#pragma once

#include <cstdint>

#include "audio/stream/sound_sink_base.h"

class LRawFileSink;

// Header phases the header callback is called with.
inline constexpr int32_t kRawHeaderOpen = 0;   // at open: write the provisional header, if any
inline constexpr int32_t kRawHeaderFinal = 1;  // at close: write the final header

// Writes the sink's header at the file's current offset (0) for `phase` and returns its size in
// bytes. `context` is the pointer given at construction. The open phase runs inside the base
// constructor, before a derived format's members exist, so the callback may use only the base
// sink and what `context` points to (which must outlive the sink), never the derived object.
using RawHeaderCallback = int64_t (*)(LRawFileSink* sink, int32_t phase, void* context);

// Base of the sinks that write samples after an optional fixed-size header (raw files, G.711 WAV
// files): it owns the file, places a continued write after the header, cuts the file on Truncate
// and has the header rewritten when it closes. Each format supplies Write, which writes whole
// frames at the descriptor's offset and counts them in framesWritten_. Owned through LSoundSink
// handles; written by one thread at a time.
class LRawFileSink : public LSoundSinkBase {
 public:
  ~LRawFileSink() override;

  // Cuts the file after `frames` frames when that is not after the current frame.
  void Truncate(int64_t frames) override;
  // Rewrites the header (final phase) and closes the file; true when both worked and the error flag
  // is clear. Formats whose header callback reads their own fields call this from their destructor,
  // while those fields still exist; later calls give the same answer.
  [[nodiscard]] bool Finish() override;

  int64_t GetHeaderBytes() const { return headerBytes_; }
  uint32_t GetFrameBytes() const { return frameBytes_; }

 protected:
  // Creates (or empties) the file at `path`; the error flag is set when it cannot be opened. A
  // positive `startFrame` places the next write at that frame, as far as the file reaches. A null
  // `header` means no header.
  LRawFileSink(const char* path,
               int32_t rateHz,
               uint8_t channels,
               uint32_t bytesPerSample,
               int64_t startFrame,
               RawHeaderCallback header,
               void* context);

 private:
  RawHeaderCallback header_;
  void* context_;
  int64_t headerBytes_ = 0;
  uint32_t frameBytes_;
};
