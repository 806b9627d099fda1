#pragma once

#include "audio/processes/codec_process.h"

// The AMR-NB decoder tool "amrdec2", run as `amrdec2 -x - -`: AMR file data in (the file header,
// then frames each led by its header byte); 160 16-bit samples at 8000 Hz out for each frame.
class AmrDecoderProcess : public CodecProcess {
 public:
  static constexpr char kToolName[] = "amrdec2";
  static constexpr size_t kFrameSamples = 160;
  static constexpr size_t kDecodedFrameBytes = kFrameSamples * 2;

  // The stored size of a frame whose header byte is `header` (header included); 1 for the types
  // without speech data.
  static size_t FrameBytes(uint8_t header);
  // The bytes of the whole frames at the start of `data` and, in `frames`, their count. A cut last
  // frame is left out: the tool would wait for the rest of it and answer nothing.
  static size_t WholeFrames(const uint8_t* data, size_t size, size_t* frames);

  // Closes an earlier tool and starts a new one. False unless it started.
  [[nodiscard]] bool Start();
  // Sends the whole encoded frames of `data` (the file header first, once; a cut last frame is
  // dropped, as the file decoder drops it); they are counted so that Read knows how much decoded
  // audio to wait for. False when the pipe is closed or broken.
  [[nodiscard]] bool Write(const uint8_t* data, size_t size);
  // Reads the decoded audio of every frame written so far into `out` (`capacity` bytes; as many
  // whole frames as fit), waiting for each. The bytes read; fewer when the tool ended early.
  size_t Read(uint8_t* out, size_t capacity);
  size_t PendingFrames() const { return pendingFrames_; }

 private:
  bool headerWritten_ = false;
  size_t pendingFrames_ = 0;
};
