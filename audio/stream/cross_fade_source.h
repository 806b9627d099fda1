#pragma once

#include <cstdint>
#include <memory>

#include "audio/stream/sound_source.h"

// The player's crossfade: a history ring of the audio most recently delivered through its stage,
// and the flag that makes the next block fade from that history to the new rendering. Wrap puts an
// LCrossFadeStage around the player's chain; after the stage is seeked back, setting the flag makes
// the next Read blend the audio already rendered for those frames into the fresh audio, so a change
// of speed does not click. Owned by the player, which must keep it alive as long as any stage made
// by Wrap lives; used under the player's lock.
class LCrossFadeSource {
 public:
  // Samples in the history ring (8 MiB of floats); a power of two so indices wrap with a mask.
  static constexpr uint64_t kHistorySamples = uint64_t{1} << 21;

  // The history ring is mapped by the first Wrap: a player that never plays holds none. Its pages
  // come zeroed from the system as the stage first writes or reads them, so that neither Wrap nor
  // Clear (which the window's thread calls as playing starts and stops) touches 8 MiB.
  LCrossFadeSource();
  ~LCrossFadeSource();
  LCrossFadeSource(const LCrossFadeSource&) = delete;
  LCrossFadeSource& operator=(const LCrossFadeSource&) = delete;

  // Zeroes the history ring (hands its pages back) and its write index.
  void Clear();
  // Non-zero: the next Read of the stage fades from the history to the new audio.
  void SetActive(int32_t active) { active_ = active; }
  int32_t IsActive() const { return active_; }
  // A new crossfade stage around `source`; the shared silent source when memory is short for the
  // history ring.
  LSoundSource Wrap(const LSoundSource& source);
  // The history ring, null before the first Wrap.
  const float* HistoryForTesting() const { return history_.get(); }

 private:
  friend class LCrossFadeStage;

  struct UnmapHistory {
    void operator()(float* ring) const;
  };

  int32_t active_ = 0;
  std::unique_ptr<float[], UnmapHistory> history_;
  // False while the ring holds only zeroes, so that a clear of an unused ring touches no memory.
  bool historyWritten_ = false;
  // Next sample of the ring to write, 0 .. kHistorySamples - 1.
  uint64_t historyIndex_ = 0;
};
