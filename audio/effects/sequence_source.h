#pragma once

#include <cstdint>

#include "audio/stream/sound_source.h"
#include "audio/stream/sound_source_base.h"
#include "core/text/containers.h"

// One entry of a sequence: a source, or, when the source is missing or unusable, a silent gap.
struct LSequenceItem {
  LSoundSource source;
  int64_t gapMs = 0;
};

// Plays a list of sources and silent gaps one after another as one continuous source: a recording
// made of several parts with pauses between them. Every source is conformed to the sequence's rate
// and channel count when it is entered; a failed or missing source counts as its gap, so the
// sequence itself always reads. Owned through LSoundSource handles; one reading thread.
class LSequenceSource : public LSoundSourceBase {
 public:
  // Copies `items` (`count` entries); starts at the first one, position 0.
  LSequenceSource(const LSequenceItem* items,
                  uint64_t count,
                  int32_t rateHz,
                  uint8_t channels,
                  float maxAmplitude);

  void Read(float* out, int64_t frames) override;
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override;
  void Seek(int64_t frame) override;
  bool IsGrowing() override;
  void Sleep(uint32_t ms) override;

 private:
  struct Item {
    LSoundSource source;
    int64_t gapMs = 0;
    // The source conformed to the sequence's format, made on first use.
    LSoundSource conformed;
    bool isConformed = false;
  };

  bool IsUsable(const Item& item) const;
  // The item's source in the sequence's format (only for usable items).
  LSoundSource& Conformed(Item& item);
  int64_t GapFrames(const Item& item) const;
  // Frames the item plays for: its conformed source's length, or its gap.
  int64_t ItemFrames(Item& item);
  // Makes the next item the current one.
  void EnterNextItem();

  LVector<Item> items_;
  uint64_t nextItem_ = 0;
  // The current item's source, when the current item is one.
  Item* current_ = nullptr;
  int64_t gapLeft_ = 0;
  int64_t position_ = 0;
};
