#include "core/text/node_lists.h"

#include <gtest/gtest.h>

namespace {

// The lists own their nodes and everything in them; leaks or double frees show under the
// sanitizers.
TEST(NodeLists, ClearFreesNodesWithWhatTheyOwn) {
  BlockList blocks;
  StringPairNodeList pairs;
  BufferNodeList buffers;
  for (int i = 0; i < 5; ++i) {
    auto* block = new BlockListNode;
    block->size = 64;
    EXPECT_TRUE(block->buffer.Allocate(block->size));
    blocks.PushFront(block);

    auto* pair = new StringPairNode;
    pair->first.AssignCString("name");
    pair->second.Append("value");
    pairs.PushFront(pair);

    auto* buffer = new BufferNode;
    EXPECT_TRUE(buffer->data.Allocate(16));
    buffers.PushFront(buffer);
  }
  EXPECT_EQ(blocks.head->size, 64u);
  EXPECT_STREQ(pairs.head->next->second.c_str(), "value");
  blocks.Clear();
  pairs.Clear();
  EXPECT_TRUE(blocks.IsEmpty());
  EXPECT_TRUE(pairs.IsEmpty());
  // `buffers` is left to its destructor.
}

}  // namespace
