#pragma once

#include <cstdint>

#include "core/chunks/prepared_chunk.h"
#include "core/text/containers.h"

// One piece of edited audio: `lengthFrames` frames of cache entry `id` from `startFrame` on,
// scaled by `gain`, or silence when the id is kCacheSilenceId. While a block exists it holds one
// reference on its id in the shared LSoundCache. The attachments belong to the editing layer that
// made the block; they are copied and freed with it. A node of one CacheBlockList, which owns it.
struct CacheBlock {
  // Takes a reference on `id`.
  CacheBlock(uint16_t id, int64_t lengthFrames, float gain, int64_t startFrame);
  // A deep copy, attachments included, with its own reference; not linked into any list.
  CacheBlock(const CacheBlock& other);
  CacheBlock& operator=(const CacheBlock&) = delete;
  // Frees the attachments and releases the reference.
  ~CacheBlock();

  CacheBlock* next = nullptr;
  uint16_t id;
  int64_t lengthFrames;
  float gain;
  int64_t startFrame;
  LPreparedList attachments;
};

// Edited audio as a chain of blocks played one after another: its length is the sum of the block
// lengths. Copies are deep (each block copied with its own reference). Owned by its creator; one
// thread at a time.
class CacheBlockList {
 public:
  CacheBlockList() = default;
  CacheBlockList(const CacheBlockList& other);
  CacheBlockList& operator=(const CacheBlockList& other);
  ~CacheBlockList();

  // Frees every block, releasing its reference.
  void ClearBlocks();
  int64_t GetTotalLength() const;
  // Links `block` (which the list takes over) in before `position` when that is in the chain;
  // at the head when `position` is null, the head, or not in the chain.
  void InsertBefore(CacheBlock* block, CacheBlock* position);
  // Links `block` (which the list takes over) in at the end of the chain.
  void Append(CacheBlock* block);
  // Inserts copies of `clip`'s blocks at frame `startFrame`: a block that the frame falls inside is
  // split around them; a frame past the end is reached with a silence block first; a negative frame
  // puts them at the head followed by that much silence.
  void InsertClip(int64_t startFrame, const CacheBlockList& clip);
  // Replaces the chain by a copy of `block` and sets the format.
  void SetSingleBlock(const CacheBlock& block, int32_t rateHz, uint8_t channels);

  CacheBlock* Head() const { return blocks_.head; }

  LPreparedList attachments;
  int32_t rateHz = 44100;
  uint8_t channels = 1;
  uint8_t flag = 0;  // cleared on copy

 private:
  void CopyFrom(const CacheBlockList& other);

  LList<CacheBlock> blocks_;
};

// Appends copies of the chunks of `from` to `to`, in order.
void CopyPreparedList(const LPreparedList& from, LPreparedList& to);
