#pragma once

#include <cstddef>
#include <cstdint>

#include "core/crypto/blowfish_tables.h"

// The Blowfish block cipher (16 rounds, the published algorithm), used to scramble stored
// settings values. One object is one key schedule; its owner uses it from one thread at a time.
//
// Buffers are enciphered block by block (ECB). Each 8-byte block is read as two 32-bit words with
// their first byte least significant (bytes 0-3 the left word, 4-7 the right), which differs from
// the big-endian reading of the published test vectors; stored values depend on this order.
class Blowfish {
 public:
  static constexpr size_t kBlockBytes = 8;

  // The key schedule of a NUL-terminated key text. An empty text leaves the schedule untouched.
  void SetKey(const char* key);
  // The same for `length` key bytes, which may include NULs.
  void SetKeyBytes(const uint8_t* key, size_t length);

  void EncryptBlock(uint32_t* left, uint32_t* right) const;
  void DecryptBlock(uint32_t* left, uint32_t* right) const;

  // ECB in place over `length` bytes in 8-byte steps; `length` must be a multiple of 8 (bytes of
  // an incomplete last block are left as they are).
  void EncryptBuffer(uint8_t* bytes, size_t length) const;
  void DecryptBuffer(uint8_t* bytes, size_t length) const;

 private:
  uint32_t Round(uint32_t x) const;

  uint32_t p_[kBlowfishRounds + 2] = {};
  uint32_t s_[4][256] = {};
};
