#pragma once

#include <cstdint>

#include "audio/stream/filter_source.h"

// The scrub source: plays a short window of another source over and over, fading in over its
// first and out over its last fadeLength frames, until the player is stopped. Positions are those
// of the inner source. The player window moves the window while it plays: under the player's lock
// it writes start, fadeOutStart and inFadeIn and seeks the inner source. Owned through
// LSoundSource handles; read by the player's fill thread under the player's lock.
class ExcerptStream : public LFilterSource {
 public:
  // The window is max(rate / 10, shortestLength) frames long and starts at
  // max(centreFrame - length / 2, 0).
  ExcerptStream(const LSoundSource& source, int64_t centreFrame, int64_t shortestLength);

  void Read(float* out, int64_t frames) override;
  // The excerpt never ends by itself.
  int64_t GetLength() override;
  // A frame outside the window goes to its start.
  void Seek(int64_t frame) override;

  LSoundSource& Input() { return input_; }

  int64_t length = 0;        // frames of the window
  int64_t start = 0;         // first frame of the window
  int64_t fadeLength = 0;    // frames of each fade
  int64_t fadeOutStart = 0;  // where the fade-out begins: start + length - fadeLength
  float fadeStep = 0;        // gain change per frame of a fade
  bool inFadeIn = false;     // the fade-in still applies to the frames read next

 private:
  // Where the window ends: its length, or the end of the inner source if that comes first.
  int64_t WindowEnd();
};
