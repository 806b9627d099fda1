#pragma once

#include <cstdint>

#include "export/output/encoded_packet.h"

class LImageBuffer;

// A video, sound or subtitle encoder whose packets go to a container writer of the program's own.
// Owned by the VideoOutputFile it feeds; used by one thread at a time. Input goes in with
// EncodeFrame or EncodeSamples, after which the caller takes every packet the encoder has; once
// the input is over, HasPendingOutput ends it and the delayed packets follow.
class StreamEncoder {
 public:
  StreamEncoder() = default;
  StreamEncoder(const StreamEncoder&) = delete;
  StreamEncoder& operator=(const StreamEncoder&) = delete;
  virtual ~StreamEncoder() = default;

  // Encodes one frame shown at `timeMs`; false when the encoder refused it or failed. Encoders of
  // sound refuse every frame.
  virtual bool EncodeFrame(const LImageBuffer& frame, int64_t timeMs);
  // Encodes `frames` interleaved float frames; false when the encoder failed. Encoders of video
  // refuse every block.
  virtual bool EncodeSamples(const float* samples, int64_t frames);

  // Ends the input (no frame or block may follow) and tells whether the encoder may still hold
  // packets.
  virtual bool HasPendingOutput() = 0;
  // Fills `packet` with the next encoded packet; false when there is none.
  virtual bool TakeNextPacket(EncodedPacket* packet) = 0;

  // The samples at the start of the packets that only prime the decoder (known from the start)
  // and the number that play after them (the input's length, once the input is over; -1 before),
  // in the packets' time base. False when the packets play whole.
  virtual bool GetPlayedRange(int64_t* leadingSamples, int64_t* playedSamples);
};
