#pragma once

#include <cstdint>

#include "audio/cache/cache_file_reader_base.h"
#include "audio/stream/sound_source.h"

// A source for an ".aud" cache file opened by path (the open-by-extension dispatcher's reader for
// ".aud"). Its length is fixed when it opens. A file that cannot be opened gives status
// kSourceCannotOpen and reads as silence. Owned through LSoundSource handles; one reading thread.
class CachedAudFileSource : public CacheFileReaderBase {
 public:
  CachedAudFileSource(int32_t rateHz, uint8_t channels, const char* path);
};

// Reads the format from the file beside `path` named `path` + "info" and returns a
// CachedAudFileSource; without both format records a silent source with status kSourceNoCacheInfo.
LSoundSource OpenCachedAudFile(const char* path);
