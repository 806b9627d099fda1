/*
 * Passes AMR frames to a decoder process and reads back a fixed amount of audio for each. Write
 * adds the frames it finds to pendingFrames_, and Read takes one off per decoded frame, so it
 * waits only for audio that is owed.
 */
#include "audio/processes/amr_decoder_process.h"

#include "audio/processes/codec_pipe.h"

namespace {

// Speech bytes of frame types 0-8 (MR475 ... MR122, then the comfort-noise frame).
constexpr uint8_t kSpeechBytes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t kFileHeader[] = {'#', '!', 'A', 'M', 'R', '\n'};

}  // namespace

size_t AmrDecoderProcess::FrameBytes(uint8_t header) {
  // Bits 3-6 of the header byte are the frame type: 0x3C gives type 7, so 1 + 31 = 32 bytes.
  return 1 + kSpeechBytes[header >> 3 & 15];
}

size_t AmrDecoderProcess::WholeFrames(const uint8_t* data, size_t size, size_t* frames) {
  size_t at = 0;
  *frames = 0;
  // With 70 bytes of 32-byte frames, two fit and the result is 64; the last 6 bytes are left out.
  while (at < size && FrameBytes(data[at]) <= size - at) {
    at += FrameBytes(data[at]);
    ++*frames;
  }
  return at;
}

bool AmrDecoderProcess::Start() {
  headerWritten_ = false;
  pendingFrames_ = 0;
  LCommandArgs arguments;
  for (const char* argument : {"-x", "-", "-"})
    arguments.Add(argument);
  return StartTool(kToolName, arguments);
}

bool AmrDecoderProcess::Write(const uint8_t* data, size_t size) {
  if (!headerWritten_) {
    if (!CodecPipe::WriteAll(writeFd_, kFileHeader, sizeof kFileHeader))
      return false;
    headerWritten_ = true;
  }
  size_t frames = 0;
  // A cut frame is not carried over to the next call, so `data` must begin at a frame's header
  // byte each time.
  const size_t whole = WholeFrames(data, size, &frames);
  pendingFrames_ += frames;
  return whole == 0 || CodecPipe::WriteAll(writeFd_, data, whole);
}

size_t AmrDecoderProcess::Read(uint8_t* out, size_t capacity) {
  size_t done = 0;
  while (pendingFrames_ > 0 && capacity - done >= kDecodedFrameBytes) {
    size_t n = ReadFully(out + done, kDecodedFrameBytes);
    done += n;
    if (n != kDecodedFrameBytes) {
      ClosePipes();
      // No more audio will come, so later calls return at once instead of waiting for it.
      pendingFrames_ = 0;
      break;
    }
    --pendingFrames_;
  }
  return done;
}
