/*
 * Builds and frees lists of ready-made chunks, each owning a private copy of its data, so the
 * caller's buffer may go away after the call.
 */
#include "core/chunks/prepared_chunk.h"

#include <cstring>

#include "core/memory/memory.h"

LPreparedChunk* AppendPreparedChunk(LPreparedList& list,
                                    uint16_t tag,
                                    uint16_t type,
                                    const void* data,
                                    uint64_t length,
                                    int32_t order) {
  uint8_t* bytes = nullptr;
  if (length > 0) {
    // The bytes are allocated before the node is made or linked, so a failure here leaves the list
    // as it was.
    bytes = NewArrayNoThrow(length);
    if (!bytes)
      return nullptr;
    memcpy(bytes, data, length);
  }
  auto* chunk = new LPreparedChunk;
  chunk->tag = tag;
  chunk->type = type;
  chunk->data = bytes;
  chunk->length = length;
  chunk->order = order;
  LPreparedChunk** link = &list.head;
  while (*link)
    link = &(*link)->next;
  *link = chunk;
  return chunk;
}

void ClearPreparedList(LPreparedList& list) {
  list.Clear();
}
