#pragma once

// Helpers shared by the reader tests of this folder (not part of the library).

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "audio/stream/sound_source.h"
#include "tests/support/read_frames.h"

namespace tarvel::test {

// Little-endian builder for hand-made RIFF and big-endian builder for AIFF/AU test files.
class ByteWriter {
 public:
  ByteWriter& Text(const char* text) {
    bytes_.insert(bytes_.end(), text, text + strlen(text));
    return *this;
  }
  ByteWriter& U8(uint32_t v) {
    bytes_.push_back(uint8_t(v));
    return *this;
  }
  ByteWriter& LE16(uint32_t v) { return U8(v).U8(v >> 8); }
  ByteWriter& LE32(uint32_t v) { return LE16(v).LE16(v >> 16); }
  ByteWriter& BE16(uint32_t v) { return U8(v >> 8).U8(v); }
  ByteWriter& BE32(uint32_t v) { return BE16(v >> 16).BE16(v); }
  ByteWriter& Bytes(const std::vector<uint8_t>& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
  }
  // A little-endian RIFF chunk with its pad byte.
  ByteWriter& Chunk(const char* id, const std::vector<uint8_t>& body) {
    Text(id).LE32(uint32_t(body.size())).Bytes(body);
    if (body.size() % 2)
      U8(0);
    return *this;
  }
  const std::vector<uint8_t>& Get() const { return bytes_; }
  size_t Size() const { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};

// A "fmt " body of `bytes` bytes (16 or more, zero-padded) with the usual fields.
inline std::vector<uint8_t> FmtBody(uint16_t tag,
                                    uint16_t channels,
                                    uint32_t rateHz,
                                    uint16_t bits,
                                    size_t bytes = 16) {
  uint16_t blockAlign = uint16_t(channels * ((bits + 7) / 8));
  ByteWriter w;
  w.LE16(tag).LE16(channels).LE32(rateHz).LE32(rateHz * blockAlign).LE16(blockAlign).LE16(bits);
  std::vector<uint8_t> body = w.Get();
  body.resize(bytes, 0);
  return body;
}

}  // namespace tarvel::test
