#pragma once

#include <cstdint>

#include "core/text/containers.h"
#include "core/text/long_string.h"

// Node types of the generic owned lists. Each list is an LList: it owns its nodes, and Clear (or
// the list's destructor) frees them from the head on; what a node owns goes with it, through its
// members' own clean-up.

// A block of bytes with its size.
struct BlockListNode {
  LArray<uint8_t> buffer;
  uint64_t size = 0;
  BlockListNode* next = nullptr;
};
using BlockList = LList<BlockListNode>;

// Two texts, such as a name and its value.
struct StringPairNode {
  StringPairNode* next = nullptr;
  LLongString first;
  LLongString second;
};
using StringPairNodeList = LList<StringPairNode>;

// A byte array whose size its owner knows.
struct BufferNode {
  BufferNode* next = nullptr;
  LArray<uint8_t> data;
};
using BufferNodeList = LList<BufferNode>;
