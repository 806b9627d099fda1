// The tagged chunk reader over arbitrary bytes: walk every group to a bounded depth, reading the
// values, and load the effects' records from each group of the root.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "audio/effects/amplify_effect.h"
#include "audio/effects/compressor_effect.h"
#include "audio/effects/low_pass_effect.h"
#include "core/chunks/chunk_iterator.h"
#include "core/chunks/tagged_chunk_reader.h"

namespace {

constexpr int kMaxDepth = 16;

// Recurses into a group only while depth is below 16; a group met at depth 16 is handled like a
// value, so nested input cannot exhaust the stack.
void Walk(LTaggedChunkReader& reader, ChunkIterator& it, int depth) {
  for (; it.Valid(); it.Advance()) {
    const ChunkHeader header = it.Current();
    if (header.type == kChunkTypeGroup && depth < kMaxDepth) {
      ChunkIterator children(reader, header);
      Walk(reader, children, depth + 1);
    } else if (header.tag & 1) {
      // The low bit of the tag decides, not the chunk's type, so floats are also asked of chunks
      // of other types.
      it.ReadFloat();
    } else {
      it.SkipData();
    }
  }
}

// The index counts all root chunks, not just groups: with a value at 0 and a group at 1, asking
// for 0 loads nothing. Rewinds first because earlier readers share the descriptor's offset.
template <typename E>
void LoadEffect(int fd, uint32_t type, int64_t group) {
  LTaggedChunkReader reader;
  if (lseek(fd, 0, SEEK_SET) != 0 || !reader.Open(fd, type))
    return;
  for (ChunkIterator root(reader); root.Valid(); root.Advance()) {
    if (root.Index() == group && root.Current().type == kChunkTypeGroup) {
      ChunkIterator record(reader, root.Current());
      E effect;
      effect.Load(record);
      return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10)
    return 0;
  int fd = memfd_create("fuzz", 0);
  if (fd < 0)
    return 0;
  if (write(fd, data, size) == static_cast<ssize_t>(size)) {
    uint32_t type;
    // The type comes from the input's own bytes 6 to 9, hence the minimum size of 10.
    memcpy(&type, data + 6, sizeof type);
    LTaggedChunkReader reader;
    // The write left the offset at the end.
    lseek(fd, 0, SEEK_SET);
    if (reader.Open(fd, type)) {
      ChunkIterator root(reader);
      Walk(reader, root, 0);
    }
    LoadEffect<AmplifyEffect>(fd, type, 0);
    LoadEffect<CompressorEffect>(fd, type, 0);
    LoadEffect<LowPassEffect>(fd, type, 1);
  }
  close(fd);
  return 0;
}
