#pragma once

#include <cstdint>

#include "core/text/containers.h"

// A chunk made ready before a file is written (for example one carried over from an earlier
// file): its tag, value type and data bytes, and `order`, its 0-based position among the children
// of the group it goes into. A writer interleaves such chunks with the chunks it writes anew. A
// node owns its data bytes; lists of nodes (LPreparedList) own their nodes.
struct LPreparedChunk {
  LPreparedChunk() = default;
  LPreparedChunk(const LPreparedChunk&) = delete;
  LPreparedChunk& operator=(const LPreparedChunk&) = delete;
  ~LPreparedChunk() { delete[] data; }

  uint16_t tag = 0;
  uint16_t type = 0;
  uint8_t* data = nullptr;  // new[] bytes, owned
  uint64_t length = 0;
  int32_t order = 0;
  LPreparedChunk* next = nullptr;
};

using LPreparedList = LList<LPreparedChunk>;

// A new prepared chunk holding a copy of `length` bytes of `data`, appended at the end of `list`.
// Returns it, or null when its memory could not be had.
LPreparedChunk* AppendPreparedChunk(LPreparedList& list,
                                    uint16_t tag,
                                    uint16_t type,
                                    const void* data,
                                    uint64_t length,
                                    int32_t order);

// Frees every prepared chunk with its data bytes, front to back; the list is empty afterwards.
void ClearPreparedList(LPreparedList& list);
