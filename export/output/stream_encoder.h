#pragma once

#include "export/output/encoded_packet.h"

// A video, sound or subtitle encoder whose packets go to a container writer of the program's own.
// Owned by the VideoOutputFile it feeds; used by one thread at a time.
class StreamEncoder {
 public:
  StreamEncoder() = default;
  StreamEncoder(const StreamEncoder&) = delete;
  StreamEncoder& operator=(const StreamEncoder&) = delete;
  virtual ~StreamEncoder() = default;

  // True while the encoder may still hold packets (frames it has taken but not yet handed out).
  virtual bool HasPendingOutput() = 0;
  // Fills `packet` with the next encoded packet; false when there is none.
  virtual bool TakeNextPacket(EncodedPacket* packet) = 0;
};
