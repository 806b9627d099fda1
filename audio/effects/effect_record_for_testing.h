#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <functional>

#include "audio/effects/effect.h"
#include "core/chunks/chunk_iterator.h"
#include "core/chunks/tagged_chunk_reader.h"
#include "core/chunks/tagged_chunk_writer.h"

// Test helpers: a tagged chunk file in memory holding one effect record (a group with tag 1).
namespace effect_testing {

inline constexpr uint32_t kFileType = 0x45464658;
inline constexpr uint16_t kRecordTag = 1;

// Writes a file whose record group `write` fills, then reads the record with `read`.
inline bool WriteThenRead(const std::function<void(LTaggedChunkWriter&)>& write,
                          const std::function<void(ChunkIterator&)>& read) {
  int fd = memfd_create("effect", 0);
  if (fd < 0)
    return false;
  LTaggedChunkWriter writer;
  writer.Open(fd, kFileType, 0);
  writer.BeginGroup(kRecordTag);
  write(writer);
  writer.EndGroup(kRecordTag);
  writer.EndGroup(kRootChunkTag);
  bool ok = writer.Ok() && lseek(fd, 0, SEEK_SET) == 0;
  LTaggedChunkReader reader;
  ok = ok && reader.Open(fd, kFileType);
  if (ok) {
    ChunkIterator root(reader);
    ok = root.Valid() && root.Current().tag == kRecordTag;
    if (ok) {
      ChunkIterator record(reader, root.Current());
      read(record);
    }
  }
  ok = ok && reader.Ok();
  close(fd);
  return ok;
}

// Saves `from` and loads the record into `to`.
inline bool SaveAndLoad(Effect& from, Effect& to) {
  return WriteThenRead([&](LTaggedChunkWriter& w) { from.Save(w); },
                       [&](ChunkIterator& it) { to.Load(it); });
}

}  // namespace effect_testing
