#pragma once

#include <cstdint>

#include "audio/cache/cache_file_reader_base.h"

// Reads the ".aud" file of one cache entry for a block, scaling by the block's gain (exactly 1.0
// passes the stored samples bit for bit). A file that cannot be opened reads as silence with
// length 0. Made by CacheBlockSource; owned through LSoundSource handles; one reading thread.
class CacheBlockReader : public CacheFileReaderBase {
 public:
  CacheBlockReader(int32_t rateHz, uint8_t channels, const char* path, float gain)
      : CacheFileReaderBase(rateHz, channels, path, gain) {}
};
