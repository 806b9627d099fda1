/*
 * Keeps edited audio as a singly linked chain of blocks. Each block takes a cache reference when
 * constructed and releases it when destroyed, so copying or deleting nodes keeps the counts right
 * without further calls. The editing methods only relink nodes and adjust frame numbers; no
 * samples are touched.
 */
#include "audio/cache/cache_block_list.h"

#include "audio/cache/sound_cache.h"

// The silence id is counted like the others, here and in the destructor.
CacheBlock::CacheBlock(uint16_t blockId, int64_t length, float blockGain, int64_t start)
    : id(blockId), lengthFrames(length), gain(blockGain), startFrame(start) {
  LSoundCache::Shared().AddRef(id);
}

// `next` keeps its null default, since a copied link would tie the new node into the other list's
// chain.
CacheBlock::CacheBlock(const CacheBlock& other)
    : id(other.id),
      lengthFrames(other.lengthFrames),
      gain(other.gain),
      startFrame(other.startFrame) {
  LSoundCache::Shared().AddRef(id);
  CopyPreparedList(other.attachments, attachments);
}

CacheBlock::~CacheBlock() {
  ClearPreparedList(attachments);
  LSoundCache::Shared().Release(id);
}

void CopyPreparedList(const LPreparedList& from, LPreparedList& to) {
  for (const LPreparedChunk* chunk = from.head; chunk; chunk = chunk->next) {
    // When a chunk cannot be appended the copy ends there, and `to` keeps the chunks before it.
    if (!AppendPreparedChunk(to, chunk->tag, chunk->type, chunk->data, chunk->length, chunk->order))
      return;
  }
}

CacheBlockList::CacheBlockList(const CacheBlockList& other) {
  CopyFrom(other);
}

CacheBlockList& CacheBlockList::operator=(const CacheBlockList& other) {
  // Assigning a list to itself would otherwise free the blocks before they are copied.
  if (this != &other) {
    ClearBlocks();
    ClearPreparedList(attachments);
    CopyFrom(other);
  }
  return *this;
}

CacheBlockList::~CacheBlockList() {
  ClearBlocks();
  ClearPreparedList(attachments);
}

// Expects no blocks and no attachments here: the head is overwritten, not freed.
void CacheBlockList::CopyFrom(const CacheBlockList& other) {
  rateHz = other.rateHz;
  channels = other.channels;
  flag = 0;
  CopyPreparedList(other.attachments, attachments);
  CacheBlock* tail = nullptr;
  for (const CacheBlock* block = other.blocks_.head; block; block = block->next) {
    CacheBlock* copy = new CacheBlock(*block);
    if (tail)
      tail->next = copy;
    else
      blocks_.head = copy;
    tail = copy;
  }
}

void CacheBlockList::ClearBlocks() {
  blocks_.Clear();
}

int64_t CacheBlockList::GetTotalLength() const {
  int64_t total = 0;
  for (const CacheBlock* block = blocks_.head; block; block = block->next)
    total += block->lengthFrames;
  return total;
}

void CacheBlockList::InsertBefore(CacheBlock* block, CacheBlock* position) {
  if (!block)
    return;
  if (position && position != blocks_.head) {
    for (CacheBlock* node = blocks_.head; node; node = node->next) {
      // The chain has no back links, so the node before `position` has to be searched for.
      if (node->next == position) {
        block->next = position;
        node->next = block;
        return;
      }
    }
  }
  blocks_.PushFront(block);
}

void CacheBlockList::Append(CacheBlock* block) {
  CacheBlock** link = &blocks_.head;
  while (*link)
    link = &(*link)->next;
  block->next = nullptr;
  *link = block;
}

void CacheBlockList::InsertClip(int64_t startFrame, const CacheBlockList& clip) {
  int64_t start = startFrame;
  CacheBlock** link = &blocks_.head;
  // A start on a block boundary moves on to the next block with 0 left, so nothing is split. A
  // negative start never enters the loop and stays at the head.
  while (*link && start >= (*link)->lengthFrames) {
    start -= (*link)->lengthFrames;
    link = &(*link)->next;
  }
  // Links `block` in at `link` and moves `link` past it.
  auto put = [&link](CacheBlock* block) {
    block->next = *link;
    *link = block;
    link = &block->next;
  };
  CacheBlock* tail = nullptr;
  if (!*link && start > 0) {
    put(new CacheBlock(kCacheSilenceId, start, 1.0f, 0));
    start = 0;
  } else if (*link && start > 0) {
    CacheBlock* head = *link;
    // Copied before the head is shortened. Cutting a 100-frame block at 40 leaves 40 frames in the
    // head and gives the tail 60, starting 40 frames later in the entry.
    tail = new CacheBlock(*head);
    tail->lengthFrames -= start;
    tail->startFrame += start;
    head->lengthFrames = start;
    link = &head->next;
  }
  // `clip` must be another list: with a split in this one, the loop would run onto the copies it
  // has just linked in.
  for (const CacheBlock* block = clip.Head(); block; block = block->next)
    put(new CacheBlock(*block));
  if (tail)
    put(tail);
  else if (start < 0)
    put(new CacheBlock(kCacheSilenceId, -start, 1.0f, 0));
}

void CacheBlockList::SetSingleBlock(const CacheBlock& block, int32_t rate, uint8_t channelCount) {
  // Copy first: `block` may be a node of this very list.
  CacheBlock* copy = new CacheBlock(block);
  // The copy already holds its reference, so clearing cannot drop the last one on its id.
  ClearBlocks();
  blocks_.PushFront(copy);
  rateHz = rate;
  channels = channelCount;
}
